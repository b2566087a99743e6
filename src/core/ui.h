#pragma once
// The seam between the commands and a front end, that is the one interface through which a
// command reaches the user: what it shows (status line, bars) and asks (questions). The window's
// logic implements it, the command line implements it for a terminal, and tests implement it as a
// recording fake. A command's options (the master path among them) come as a value made at its
// start, not through the seam, and nothing of a window's shape crosses it.

#include <string>

#include "core/progress_bar.h"

namespace tarvik {

enum class Bar { kAll, kCurrent };

// How the bar of the current file follows each file of a command: not at all, with its length
// only (the box "Show progress per file" dimmed), or advancing through it (the box ticked).
enum class FileProgress { kNone, kLengthOnly, kAdvancing };

// The answer to a question: kOk or kCancel to one with OK and Cancel, kYes or kNo to one with
// Yes and No.
enum class Answer { kOk, kCancel, kYes, kNo };

class Ui {
 public:
  virtual ~Ui() = default;

  // Writes the status line and repaints it at once; `cause` (path and reason of a failure)
  // goes with it, for a tooltip or a second line.
  virtual void ShowStatus(const std::string& message, const std::string& cause = {}) = 0;
  virtual ProgressBar& Progress(Bar bar) = 0;

  // Busy: the hourglass pointer and the window disabled; not busy: both undone.
  virtual void SetBusy(bool busy) = 0;
  // A modal question with OK and Cancel; answers Answer::kOk or Answer::kCancel.
  virtual Answer AskOkCancel(const std::string& title, const std::string& text) = 0;
  // A modal question with Yes and No; answers Answer::kYes or Answer::kNo.
  virtual Answer AskYesNo(const std::string& title, const std::string& text) = 0;
  // The command has passed its checks and questions and begins to read and write (a rebuild
  // at once, an extraction once the tree is held and its question answered); the window shows
  // its logo from here on.
  virtual void WorkBegins() {}
  // A file of the tree was written (extraction; not one left as it was) or appended to the new
  // master (rebuild).
  virtual void EntryDone(const std::string& /*filetype*/, const std::string& /*filename*/) {}
};

// Enters the busy state.
void BeginBusy(Ui& ui);
// Leaves the busy state. Callers close their files before (they close with their scope).
void EndBusy(Ui& ui);

}  // namespace tarvik
