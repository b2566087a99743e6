#pragma once
// The tool's window: its controls, the seam through which the operations reach them, and the
// handlers of its controls, named after the control and the event (main_window_handlers.cpp).

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "core/ui.h"
#include "settings/settings_store.h"
#include "window/controls.h"
#include "window/input_gate.h"

namespace tarvik::window {

class MainWindow final : public QWidget, public Ui {
  Q_OBJECT

 public:
  // Builds the window and runs its start-up; `program_directory` is the root of the
  // extracted tree. Show the window with ShowCentred().
  MainWindow(SettingsStore& store, std::filesystem::path program_directory,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // Shows the window in the middle of its screen.
  void ShowCentred();

  const Controls& controls() const { return c_; }

  // How often changes of the status line and the bars are painted while they come faster;
  // about one frame of the screen, and zero to paint every single change.
  static constexpr std::chrono::milliseconds kPaintInterval{16};
  void SetPaintInterval(std::chrono::nanoseconds interval) { paint_interval_ = interval; }
  const AttributesState& attributes_state() const { return attributes_; }

  // The seam.
  std::string MasterPath() const override;
  void ShowStatus(const std::string& message, const std::string& cause) override;
  ProgressBar& Progress(Bar bar) override;
  ListSelection Selection(AttributeList list) const override;
  std::string AttributesCaption() const override;
  void SetAttributesCaption(const std::string& caption) override;
  void SetInformationCaption(const std::string& caption) override;
  bool OptionSelected(int index) const override;
  void ShowInfoPanel(InfoPanel panel) override;
  void SetBusy(bool busy) override;
  int AskOkCancel(const std::string& title, const std::string& text) override;
  int AskYesNo(const std::string& title, const std::string& text) override;

  // The value of a check box of the Settings frame: kUnchecked, kChecked or kDimmed.
  int CheckValue(CheckBox box) const;
  // The root of the extracted tree.
  std::filesystem::path ProgramDirectory() const { return program_directory_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectHandlers();
  void ConnectProgressBars();
  void ShowInitialStates();
  void Load();
  void FillList(QComboBox& list, const auto& entries);
  QMessageBox::StandardButton Ask(const std::string& title, const std::string& text,
                                  QMessageBox::StandardButtons buttons);

  // Handlers.
  void BtnExtractClick();
  void BtnInsertClick();
  void BtnBrowseClick();
  void BtnAboutClick();
  void BtnHelpClick();
  void BtnExitClick();
  void TextFilenameChange();
  void TextFilenameGotFocus();
  void TextFilenameKeyDown();
  void CheckShowProgressCurrentClick();
  void CheckUpdateDataFileClick();
  void CheckBackupClick();
  void CheckAlwaysOnTopClick();
  void SelectOption(int index);
  void OptionAttributesClick();
  void ComboClick();
  void LabelAttributesStringChange();
  void LabelAttributesStringClick();
  void TextInputAttributesChange();
  void TextInputAttributesCommit();

  void ShowProgressValues();
  void ShowChange();
  void PaintChanges();
  void HandleEventsWhileBusy();
  void ShowTreeFolder();
  void ApplyUpdateMode();
  void ApplyProgressLayout();
  void SetTopmost(bool topmost);
  void StoreCheckValue(CheckBox box);
  ExtractOptions ExtractOptionsOfControls() const;
  RebuildOptions RebuildOptionsOfControls() const;
  CheckBoxControl& CheckBoxOf(CheckBox box) const;

  Controls c_;
  // The check boxes by CheckBox, the lists by AttributeList.
  std::array<CheckBoxControl*, 4> check_boxes_;
  std::array<QComboBox*, 3> lists_;
  SettingsStore& store_;
  std::filesystem::path program_directory_;
  AttributesState attributes_;
  ProgressBar progress_all_;
  ProgressBar progress_current_;

  // The file-open dialog's initial directory and file name, kept from one use to the next.
  QString dialog_directory_;
  QString dialog_file_name_;

  std::chrono::nanoseconds paint_interval_ = kPaintInterval;
  std::chrono::nanoseconds last_paint_{};
  bool paint_waiting_ = false;

  bool busy_ = false;
  bool handling_events_ = false;
  InputGate input_gate_{*this};
  QPointer<QWidget> focus_before_busy_;
};

}  // namespace tarvik::window
