#include "cli/terminal_ui.h"

#include <algorithm>

#include "core/printable_text.h"

namespace tarvik {
namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The characters of UTF-8 text (the printable text of the status line is well-formed).
std::size_t CharacterCount(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char byte) { return !IsContinuationByte(byte); }));
}

// Cuts `text` behind its first `most` characters; answers how many it keeps.
std::size_t CutToCharacters(std::string& text, std::size_t most) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (IsContinuationByte(text[at])) continue;
    if (characters == most) {
      text.resize(at);
      return characters;
    }
    ++characters;
  }
  return characters;
}

}  // namespace

TerminalUi::TerminalUi(std::ostream& progress_stream, bool show_progress,
                       std::ostream* entry_stream, TerminalShape shape)
    : progress_stream_(progress_stream),
      show_progress_(show_progress),
      entry_stream_(entry_stream),
      shape_(shape) {
  all_.SetListener([this](const ProgressBar&, ProgressBar::Change) { Repaint(false); });
}

void TerminalUi::ShowStatus(const std::string& message, const std::string& cause) {
  status_ = message;
  cause_ = cause;
  Repaint(false);
}

ProgressBar& TerminalUi::Progress(Bar bar) { return bar == Bar::kAll ? all_ : current_; }

void TerminalUi::SetBusy(bool busy) {
  if (!busy) ClearProgressLine();
}

void TerminalUi::EntryDone(const std::string& filetype, const std::string& filename) {
  ++entries_done_;
  if (entry_stream_ == nullptr) return;
  ClearProgressLine();  // the next repaint draws it again below the entry's line
  *entry_stream_ << PrintableText(filetype) << '/' << PrintableText(filename) << '\n';
}

void TerminalUi::ClearProgressLine() {
  if (!line_open_) return;
  if (shape_.escapes) {
    progress_stream_ << "\r\033[K";
  } else {
    progress_stream_ << '\r' << std::string(drawn_, ' ') << '\r';
  }
  progress_stream_ << std::flush;
  line_open_ = false;
  drawn_ = 0;
}

void TerminalUi::Repaint(bool force) {
  if (!show_progress_) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && now - last_repaint_ < kRepaintInterval) return;
  last_repaint_ = now;
  std::string line = PrintableText(status_);
  if (all_.Max() >= 1 && all_.Value() >= 1) {
    line += " (" + std::to_string(static_cast<long>(all_.Value())) + "/" +
            std::to_string(static_cast<long>(all_.Max())) + ")";
  }
  // One column stays free, so that the line never wraps onto the next row.
  std::size_t shown =
      shape_.columns > 0 ? CutToCharacters(line, shape_.columns - 1) : CharacterCount(line);
  progress_stream_ << '\r' << (shape_.escapes ? "\033[K" : "") << line;
  // Without escapes, what is left of a longer line before is written over with spaces.
  if (!shape_.escapes && shown < drawn_) progress_stream_ << std::string(drawn_ - shown, ' ');
  progress_stream_ << std::flush;
  drawn_ = shown;
  line_open_ = true;
}

}  // namespace tarvik
