#pragma once
// The window's logic, apart from any toolkit: the start-up, the handlers of every control, the
// options a command takes from the controls, the busy sequence and the pacing of paints. It
// keeps what each control shows, tells its View every change, and is the seam and the
// attributes panel for the commands it runs. A front end forwards what the user did to the
// handlers below (named after the control and the event).

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "attributes/attributes_state.h"
#include "attributes/panel.h"
#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "core/ui.h"
#include "settings/settings_store.h"
#include "window/view.h"

namespace tarvik::window {

class WindowLogic final : public Ui, public AttributesPanel {
 public:
  // `program_directory` is the root of the extracted tree.
  WindowLogic(View& view, SettingsStore& store, std::filesystem::path program_directory);

  // The controls as the layout table shows them, before any handler runs.
  void ShowInitialStates();
  // The start-up: the texts of the info panels, then the stored values.
  void Load();

  // How often changes of the status line and the bars are painted while they come faster;
  // about one frame of the screen, and zero to paint every single change.
  static constexpr std::chrono::milliseconds kPaintInterval{16};
  void SetPaintInterval(std::chrono::nanoseconds interval) { paint_interval_ = interval; }
  // A paint that PaintLater put off.
  void PaintPending();

  // Handlers of what the user did.
  void ExtractButtonClick();
  void CreateButtonClick();
  void BrowseButtonClick();
  void AboutButtonClick();
  void HelpButtonClick();
  void ExitButtonClick();
  void FileNameBoxChange(const std::string& text);
  void FileNameBoxGotFocus();
  void FileNameBoxKeyDown();
  // A check box the user clicked is now in `state`.
  void CheckBoxClick(CheckBox box, CheckState state);
  // Every click on an option button, also on the one already selected.
  void AttributesOptionClick(int option);
  // The user chose entry `index` of a list (also the one already selected).
  void ListClick(AttributeList list, int index);
  void AttributesStringLabelClick();
  void AttributesEditorChange(const std::string& text);
  // On Enter's release and when the editor loses the focus, before a clicked control acts.
  void AttributesEditorCommit();

  // What the controls hold.
  CheckState CheckStateOf(CheckBox box) const;
  bool OptionSelected(int option) const { return option == option_; }
  const std::string& file_name() const { return filename_; }
  const std::string& Status() const { return status_; }
  const AttributesState& attributes_state() const { return attributes_; }
  const std::filesystem::path& ProgramDirectory() const { return program_directory_; }
  bool busy() const { return busy_; }

  // The seam.
  void ShowStatus(const std::string& message, const std::string& cause = {}) override;
  ProgressBar& Progress(Bar bar) override;
  void SetBusy(bool busy) override;
  Answer AskOkCancel(const std::string& title, const std::string& text) override;
  Answer AskYesNo(const std::string& title, const std::string& text) override;
  void WorkBegins() override;

  // The attributes panel.
  ListSelection Selection(AttributeList list) const override;
  std::string AttributesCaption() const override { return attributes_caption_; }
  void SetAttributesCaption(const std::string& caption) override;
  void SetInformationCaption(const std::string& caption) override;

 private:
  void SetFilename(const std::string& text);
  void SetCheckState(CheckBox box, CheckState state);
  void SelectOption(int option);
  void FillList(AttributeList list);
  void SelectListEntry(AttributeList list, int index);
  void CheckBoxChanged(CheckBox box);
  void ApplyUpdateMode();
  void ApplyProgressLayout();
  void StoreCheckBox(CheckBox box);
  void ShowTreeFolder(const std::vector<std::string>& findings = {});
  void ShowChange();
  void PaintChanges();
  ExtractOptions ExtractOptionsOfControls() const;
  RebuildOptions RebuildOptionsOfControls() const;

  View& view_;
  SettingsStore& store_;
  std::filesystem::path program_directory_;
  AttributesState attributes_;
  ProgressBar progress_all_;
  ProgressBar progress_current_;

  // What the controls hold. The lists by AttributeList, the check boxes by CheckBox.
  std::string filename_;
  std::string status_;
  std::string status_tooltip_;
  std::array<CheckState, 4> check_states_{};
  int option_ = 0;
  std::array<int, 3> list_selected_{-1, -1, -1};
  std::array<int, 2> progress_steps_{};
  std::string attributes_caption_;
  std::string editor_text_;

  // The file-open dialog's initial directory and file name, kept from one use to the next.
  std::string dialog_directory_;
  std::string dialog_file_name_;

  std::chrono::nanoseconds paint_interval_ = kPaintInterval;
  std::chrono::nanoseconds last_paint_{};
  bool paint_waiting_ = false;
  bool busy_ = false;
};

}  // namespace tarvik::window
