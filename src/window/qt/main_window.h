#pragma once
// The window in Qt Widgets: the controls of the layout table, drawn as the window's logic says
// and forwarding what the user does to it.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <string>

#include "settings/settings_store.h"
#include "window/qt/controls.h"
#include "window/qt/input_gate.h"
#include "window/view.h"
#include "window/window_logic.h"

namespace tarvik::window {

class MainWindow final : public QWidget, public View {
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
  WindowLogic& logic() { return logic_; }
  const WindowLogic& logic() const { return logic_; }

  // The view.
  void ShowInfoTexts(const std::string& help, const std::string& about) override;
  void ShowInfoPanel(InfoPanel panel) override;
  void ShowFilename(const std::string& text) override;
  void FocusFilename() override;
  void ShowStatus(const std::string& text, const std::string& tooltip) override;
  void ShowCheckState(CheckBox box, CheckState state) override;
  void ShowOptionSelected(int option) override;
  void FillList(AttributeList list, const std::vector<std::string_view>& entries) override;
  void ShowListSelected(AttributeList list, int index) override;
  void ShowAttributesCaption(const std::string& caption) override;
  void ShowInformationCaption(const std::string& caption) override;
  void OpenAttributesEditor(const std::string& text, int caret) override;
  void CloseAttributesEditor() override;
  void ShowUpdateMode(const UpdateModeLook& look) override;
  void ShowProgressLayout(const ProgressLayout& layout) override;
  void ShowProgressStep(Bar bar, int step) override;
  void PaintNow(bool busy) override;
  void PaintLater() override;
  void EnterBusy() override;
  void LeaveBusy() override;
  void SetTopmost(bool topmost) override;
  Answer Ask(const std::string& title, const std::string& text, QuestionButtons buttons) override;
  std::optional<std::string> ChooseFile(const OpenDialog& dialog) override;
  void Close() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectHandlers();
  void HandleEventsWhileBusy();
  CheckBoxControl& CheckBoxOf(CheckBox box) const;
  QComboBox& ListOf(AttributeList list) const;
  QProgressBar& BarOf(Bar bar) const;

  Controls c_;
  // The check boxes by CheckBox, the lists by AttributeList.
  std::array<CheckBoxControl*, 4> check_boxes_;
  std::array<QComboBox*, 3> lists_;
  WindowLogic logic_;

  bool busy_ = false;
  bool handling_events_ = false;
  InputGate input_gate_{*this};
  QPointer<QWidget> focus_before_busy_;
};

}  // namespace tarvik::window
