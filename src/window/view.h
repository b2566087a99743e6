#pragma once
// What the window's logic tells a front end to show and asks it to do: one call per change of
// one control, in the words of the window's controls. A front end (Qt, Win32) draws the
// controls of the layout table and implements this; tests implement it as a recording fake.
// A call made by the logic never comes back to the logic as an event: a front end gives the
// logic only what the user did.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/panel.h"
#include "core/ui.h"
#include "settings/settings.h"
#include "window/progress_layout.h"
#include "window/texts.h"

namespace tarvik::window {

enum class InfoPanel { kLogo, kAbout, kHelp };

// The buttons of a question.
enum class QuestionButtons { kOkCancel, kYesNo };

// What the file-open dialog starts with; it answers the full path of the file chosen, or none
// when the user cancelled.
struct OpenDialog {
  std::string directory;  // empty: the dialog's own choice
  std::string file_name;  // the name part of the file chosen last, or empty
  std::string_view title;
  std::string_view filter_name;
};

class View {
 public:
  virtual ~View() = default;

  virtual void ShowInfoTexts(const std::string& help, const std::string& about) = 0;
  virtual void ShowInfoPanel(InfoPanel panel) = 0;
  virtual void ShowFilename(const std::string& text) = 0;
  virtual void FocusFilename() = 0;
  virtual void ShowStatus(const std::string& text, const std::string& tooltip) = 0;
  virtual void ShowCheckState(CheckBox box, CheckState state) = 0;
  virtual void ShowOptionSelected(int option) = 0;
  // Clears the list and fills it with `entries`, selecting none.
  virtual void FillList(AttributeList list, const std::vector<std::string_view>& entries) = 0;
  virtual void ShowListSelected(AttributeList list, int index) = 0;
  virtual void ShowAttributesCaption(const std::string& caption) = 0;
  virtual void ShowInformationCaption(const std::string& caption) = 0;
  // The editor of the attributes string, over its label, with `text` and the caret behind the
  // `caret`-th character, and the focus.
  virtual void OpenAttributesEditor(const std::string& text, int caret) = 0;
  virtual void CloseAttributesEditor() = 0;
  virtual void ShowUpdateMode(const UpdateModeLook& look) = 0;
  virtual void ShowProgressLayout(const ProgressLayout& layout) = 0;
  // The bar's view shows `step` of kProgressSteps, without painting it yet.
  virtual void ShowProgressStep(Bar bar, int step) = 0;
  // Paints what changed at once; while busy it also lets the window system's own events (an
  // uncovered part, a move) be handled, and drops the user's input.
  virtual void PaintNow(bool busy) = 0;
  // Has the logic's PaintPending run once the window's event loop runs again.
  virtual void PaintLater() = 0;
  // Busy: the hourglass pointer, the user's input dropped, the window disabled. Not busy: the
  // input given meanwhile dropped, the window enabled, the focus back where it was.
  virtual void EnterBusy() = 0;
  virtual void LeaveBusy() = 0;
  virtual void SetTopmost(bool topmost) = 0;
  // A modal question titled `title`, over the window even while the window is disabled.
  virtual Answer Ask(const std::string& title, const std::string& text,
                     QuestionButtons buttons) = 0;
  virtual std::optional<std::string> ChooseFile(const OpenDialog& dialog) = 0;
  virtual void Close() = 0;
};

// The steps of a bar's view onto which the model's Min..Max is mapped.
inline constexpr int kProgressSteps = 10000;

}  // namespace tarvik::window
