#pragma once
// The seam for the command line: the status line and the overall bar show on the terminal while
// it is one.

#include <array>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "core/ui.h"

namespace tarvik {

// What the terminal of the running status allows: lines of at most `columns` characters (no
// limit when 0), and escape sequences to clear a line.
struct TerminalShape {
  std::size_t columns = 0;
  bool escapes = true;
};

class TerminalUi : public Ui {
 public:
  // The terminal line is redrawn at most this often, so that showing progress costs nothing.
  static constexpr std::chrono::milliseconds kRepaintInterval{100};

  // `progress_stream` shows the running status when `show_progress`; `entry_stream`, when
  // given, gets one line for every file written or inserted.
  TerminalUi(std::ostream& progress_stream, bool show_progress,
             std::ostream* entry_stream = nullptr, TerminalShape shape = {});

  const std::string& status() const { return status_; }
  const std::string& cause() const { return cause_; }
  // How many files were written or inserted, shown or not.
  std::size_t entries_done() const { return entries_done_; }

  void ShowStatus(const std::string& message, const std::string& cause) override;
  ProgressBar& Progress(Bar bar) override;
  void SetBusy(bool busy) override;
  // The command line asks nothing: its options say what to do with changed tree files, and it
  // checks no attributes of a panel.
  Answer AskOkCancel(const std::string&, const std::string&) override { return Answer::kCancel; }
  Answer AskYesNo(const std::string&, const std::string&) override { return Answer::kNo; }
  void EntryDone(const std::string& filetype, const std::string& filename) override;

 private:
  void Repaint(bool force);
  void ClearProgressLine();

  std::ostream& progress_stream_;
  bool show_progress_;
  std::ostream* entry_stream_;
  TerminalShape shape_;
  // The characters of the line drawn last, which a terminal without escapes overwrites.
  std::size_t drawn_ = 0;
  std::string status_;
  std::string cause_;
  ProgressBar all_;
  ProgressBar current_;
  std::chrono::steady_clock::time_point last_repaint_{};
  bool line_open_ = false;
  std::size_t entries_done_ = 0;
};

}  // namespace tarvik
