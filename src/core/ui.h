#pragma once
// The seam between the operations and the window: what a command shows (status line, bars,
// panels) and asks (questions). The Qt window implements it, the command line implements it
// for a terminal, and tests implement it as a recording fake. A command's options come as a
// value made at its start, not through the seam.

#include <string>

#include "core/progress_bar.h"

namespace tarvik {

enum class Bar { kAll, kCurrent };

// How the bar of the current file follows each file of a command: not at all, with its length
// only (the box "Show progress per file" dimmed), or advancing through it (the box ticked).
enum class FileProgress { kNone, kLengthOnly, kAdvancing };

enum class CheckBox { kShowProgressCurrent, kUpdateDataFile, kBackup, kAlwaysOnTop };

// Check box values.
inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;
inline constexpr int kDimmed = 2;

enum class InfoPanel { kLogo, kAbout, kHelp };

enum class AttributeList { kPlatform, kLanguage, kVersion };

// The entry selected in a drop-down list; index -1 and empty text when none is.
struct ListSelection {
  int index = -1;
  std::string text;
};

// The option button "Use new attributes from left pane".
inline constexpr int kOptionNewAttributes = 3;

// Answers of the OK/Cancel question.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
// Answers of the Yes/No question.
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

class Ui {
 public:
  virtual ~Ui() = default;

  // The text of the file-name box, read at the moment it is needed.
  virtual std::string MasterPath() const = 0;
  // Writes the status line and repaints it at once; `cause` (path and reason of a failure)
  // goes with it, for a tooltip or a second line.
  virtual void ShowStatus(const std::string& message, const std::string& cause = {}) = 0;
  virtual ProgressBar& Progress(Bar bar) = 0;

  // The attributes panel.
  virtual ListSelection Selection(AttributeList list) const = 0;
  virtual std::string AttributesCaption() const = 0;
  // Sets the caption of the attributes string's label; runs that label's change handling.
  virtual void SetAttributesCaption(const std::string& caption) = 0;
  virtual void SetInformationCaption(const std::string& caption) = 0;
  virtual bool OptionSelected(int index) const = 0;

  // Shows one of the three info panels and hides the other two.
  virtual void ShowInfoPanel(InfoPanel panel) = 0;
  // Busy: the hourglass pointer and the window disabled; not busy: both undone.
  virtual void SetBusy(bool busy) = 0;
  // A modal question with OK and Cancel; answers kAnswerOk or kAnswerCancel.
  virtual int AskOkCancel(const std::string& title, const std::string& text) = 0;
  // A modal question with Yes and No; answers kAnswerYes or kAnswerNo.
  virtual int AskYesNo(const std::string& title, const std::string& text) = 0;
  // A file of the tree was written (extraction; not one left as it was) or appended to the new
  // master (rebuild).
  virtual void EntryDone(const std::string& /*filetype*/, const std::string& /*filename*/) {}
};

// Enters the busy state.
void BeginBusy(Ui& ui);
// Leaves the busy state. Callers close their files before (they close with their scope).
void EndBusy(Ui& ui);

}  // namespace tarvik
