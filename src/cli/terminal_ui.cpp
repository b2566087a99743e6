#include "cli/terminal_ui.h"

#include "core/printable_text.h"

namespace tarvik {

TerminalUi::TerminalUi(std::string master_path, std::ostream& progress_stream, bool show_progress,
                       std::ostream* entry_stream)
    : master_path_(std::move(master_path)),
      progress_stream_(progress_stream),
      show_progress_(show_progress),
      entry_stream_(entry_stream) {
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
  if (entry_stream_ == nullptr) return;
  ClearProgressLine();  // the next repaint draws it again below the entry's line
  *entry_stream_ << PrintableText(filetype) << '/' << PrintableText(filename) << '\n';
}

void TerminalUi::ClearProgressLine() {
  if (!line_open_) return;
  progress_stream_ << "\r\033[K" << std::flush;
  line_open_ = false;
}

void TerminalUi::Repaint(bool force) {
  if (!show_progress_) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && now - last_repaint_ < kRepaintInterval) return;
  last_repaint_ = now;
  progress_stream_ << "\r\033[K" << PrintableText(status_);
  if (all_.Max() >= 1 && all_.Value() >= 1) {
    progress_stream_ << " (" << static_cast<long>(all_.Value()) << "/"
                     << static_cast<long>(all_.Max()) << ")";
  }
  progress_stream_ << std::flush;
  line_open_ = true;
}

}  // namespace tarvik
