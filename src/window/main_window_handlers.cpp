// The window's start-up and the handlers of its controls: the member functions of MainWindow
// that the controls' signals run.

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

#include "attributes/composition.h"
#include "attributes/description.h"
#include "attributes/panel.h"
#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "format/master_path.h"
#include "settings/settings.h"
#include "window/main_window.h"
#include "window/progress_layout.h"
#include "window/qt_text.h"
#include "window/texts.h"

namespace tarvik::window {
namespace {

// The per-file progress that the box "Show progress per file" stands for: ticked, the bar
// advances through each file; dimmed, it shows each file's length only.
FileProgress FileProgressOf(int check_value) {
  switch (check_value) {
    case kChecked:
      return FileProgress::kAdvancing;
    case kDimmed:
      return FileProgress::kLengthOnly;
    default:
      return FileProgress::kNone;
  }
}

}  // namespace

// The start-up: the texts of the info panels, then the stored values, each step from the path
// on passed over when its value is missing or unreadable.
void MainWindow::Load() {
  c_.Help->setText(HelpText());
  c_.About->setText(AboutText(windowTitle()));
  if (auto path = ReadMasterPath(store_)) c_.TextFilename->setText(ToQString(*path));
  FillList(*c_.ComboVersion, kVersionEntries);
  FillList(*c_.ComboPlatform, kPlatformEntries);
  FillList(*c_.ComboLanguage, kLanguageEntries);
  if (auto option = ReadAttributesOption(store_)) SelectOption(*option);
  for (const CheckBoxSetting& setting : kCheckBoxSettings) {
    if (auto value = ReadCheckValue(store_, setting.name)) {
      CheckBoxOf(setting.box).SetValue(*value);
    }
  }
  ApplyUpdateMode();
  CheckShowProgressCurrentClick();
}

// Clears and fills a list without selecting anything, then selects its second entry, which
// runs the list's Click.
void MainWindow::FillList(QComboBox& list, const auto& entries) {
  {
    QSignalBlocker quiet(list);
    list.clear();
    for (std::string_view entry : entries) list.addItem(ToQString(entry));
    list.setCurrentIndex(-1);
  }
  list.setCurrentIndex(1);
}

// A command's options are read from the controls once, at its start: while it runs the window
// takes no input, so they stay as read.
ExtractOptions MainWindow::ExtractOptionsOfControls() const {
  ExtractOptions options;
  options.tree = ProgramDirectory();
  options.file_progress = FileProgressOf(CheckValue(CheckBox::kShowProgressCurrent));
  options.check_new_attributes = OptionSelected(kOptionNewAttributes);
  return options;
}

RebuildOptions MainWindow::RebuildOptionsOfControls() const {
  RebuildOptions options;
  options.tree = ProgramDirectory();
  options.update = CheckValue(CheckBox::kUpdateDataFile) == kChecked;
  options.backup = CheckValue(CheckBox::kBackup) == kChecked;
  options.file_progress = FileProgressOf(CheckValue(CheckBox::kShowProgressCurrent));
  return options;
}

void MainWindow::BtnExtractClick() {
  auto extracted = ExtractCommand(*this, attributes_, ExtractOptionsOfControls());
  if (extracted && *extracted == ExtractEnd::kExtracted) ShowTreeFolder();
}

void MainWindow::BtnInsertClick() {
  RebuildState rebuild;
  if (RebuildCommand(*this, rebuild, RebuildOptionsOfControls())) ShowTreeFolder();
}

// The status line keeps the command's message; its tooltip says where the tree lies.
void MainWindow::ShowTreeFolder() {
  QString folder = QDir::toNativeSeparators(QString::fromStdString(ProgramDirectory().string()));
  ShowStatus(c_.LabelInfo->text().toStdString(),
             std::string(kTreeFolderTooltip) + folder.toStdString());
}

// The file-open sequence; the dialog keeps its initial directory and its file name from one
// use to the next, so a Cancel puts back the file chosen last, or empties the box.
void MainWindow::BtnBrowseClick() {
  ShowInfoPanel(InfoPanel::kLogo);
  if (auto directory = ReadSetting(store_, kSettingLastDirectory)) {
    dialog_directory_ = ToQString(*directory);
  }
  if (!dialog_directory_.isEmpty()) c_.CD1->setDirectory(dialog_directory_);
  c_.CD1->setWindowTitle(ToQString(kDialogTitle));
  c_.CD1->setNameFilter(ToQString(kDialogFilter));
  c_.CD1->setFileMode(QFileDialog::ExistingFile);
  c_.CD1->setAcceptMode(QFileDialog::AcceptOpen);
  if (!dialog_file_name_.isEmpty()) c_.CD1->selectFile(QFileInfo(dialog_file_name_).fileName());
  if (c_.CD1->exec() == QDialog::Accepted && !c_.CD1->selectedFiles().isEmpty()) {
    dialog_file_name_ = QDir::toNativeSeparators(c_.CD1->selectedFiles().constFirst());
  }
  // The completion of a typed file name is a window of its own, which the dialog leaves
  // open when Enter takes the name; nothing of the dialog stays once it has closed.
  for (QCompleter* completer : c_.CD1->findChildren<QCompleter*>()) {
    if (completer->popup()) completer->popup()->hide();
  }
  c_.TextFilename->setText(dialog_file_name_);
  c_.TextFilename->setFocus(Qt::OtherFocusReason);
  ShowStatus("", "");
}

void MainWindow::BtnAboutClick() {
  ShowInfoPanel(InfoPanel::kAbout);
  ShowStatus("", "");
}

void MainWindow::BtnHelpClick() { ShowInfoPanel(InfoPanel::kHelp); }

void MainWindow::BtnExitClick() { close(); }

// Stores the path whenever the box names an existing file, as typed.
void MainWindow::TextFilenameChange() {
  std::string path = MasterPath();
  if (CheckMasterPath(path) != PathCheck::kFound) return;
  StoreMasterPath(store_, path);
}

void MainWindow::TextFilenameGotFocus() { ShowInfoPanel(InfoPanel::kLogo); }

void MainWindow::TextFilenameKeyDown() { ShowStatus("", ""); }

void MainWindow::CheckShowProgressCurrentClick() {
  ApplyProgressLayout();
  StoreCheckValue(CheckBox::kShowProgressCurrent);
}

void MainWindow::CheckUpdateDataFileClick() {
  ApplyUpdateMode();
  StoreCheckValue(CheckBox::kUpdateDataFile);
}

void MainWindow::CheckBackupClick() { StoreCheckValue(CheckBox::kBackup); }

void MainWindow::CheckAlwaysOnTopClick() {
  SetTopmost(CheckValue(CheckBox::kAlwaysOnTop) == kChecked);
  StoreCheckValue(CheckBox::kAlwaysOnTop);
}

// Selecting an option button in code runs the group's Click when it was not selected yet.
void MainWindow::SelectOption(int index) {
  QRadioButton& option = *c_.OptionAttributes[static_cast<std::size_t>(index)];
  if (option.isChecked()) return;
  option.setChecked(true);
  OptionAttributesClick();
}

void MainWindow::OptionAttributesClick() { StoreAttributesOption(*this, store_); }

void MainWindow::ComboClick() { ComposeAttributes(*this, attributes_); }

void MainWindow::LabelAttributesStringChange() { ShowAttributesDescription(*this, attributes_); }

// Opens the editor over the label, with the label's caption and the caret behind it.
void MainWindow::LabelAttributesStringClick() {
  QLineEdit& editor = *c_.TextInputAttributes;
  editor.move(c_.LabelAttributesString->pos());
  editor.setText(c_.LabelAttributesString->text());
  editor.show();
  editor.raise();
  editor.setFocus(Qt::MouseFocusReason);
  editor.setCursorPosition(static_cast<int>(kAttributesLength));
}

void MainWindow::TextInputAttributesChange() {
  SetAttributesCaption(c_.TextInputAttributes->text().toStdString());
}

// On Enter's release and when the editor loses the focus, before a clicked control acts.
void MainWindow::TextInputAttributesCommit() {
  SetAttributesCaption(c_.TextInputAttributes->text().toStdString());
  c_.TextInputAttributes->hide();
  CommitAttributesCaption(*this, attributes_);
}

void MainWindow::ApplyUpdateMode() {
  UpdateModeLook look = UpdateModeFor(CheckValue(CheckBox::kUpdateDataFile));
  c_.btnInsert->setText(ToQString(look.insert_caption));
  c_.CheckBackup->setVisible(look.backup_visible);
  c_.CheckUpdateDataFile->setToolTip(ToQString(look.update_tooltip));
}

void MainWindow::ApplyProgressLayout() {
  ProgressLayout layout =
      ComputeProgressLayout(CheckValue(CheckBox::kShowProgressCurrent),
                            TopTwips(*c_.ProgressCurrent), HeightTwips(*c_.LabelInfo));
  SetTopTwips(*c_.ProgressAll, layout.all_top);
  c_.ProgressCurrent->setVisible(layout.current_visible);
  for (QWidget* button : {c_.btnExtract, c_.btnInsert, c_.btnAbout, c_.btnHelp, c_.btnExit}) {
    SetTopTwips(*button, layout.buttons_top);
  }
  SetTopTwips(*c_.LabelInfo, layout.status_top);
  SetOuterHeightTwips(*this, layout.outer_height);
}

// Keeps the window above all others, or makes it an ordinary window again, without moving,
// resizing or activating it.
void MainWindow::SetTopmost(bool topmost) {
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
  bool shown = isVisible();
  bool active = isActiveWindow();
  QPoint place = pos();
  // A change of the window's flags hides it; it comes back where it was, as active as before.
  setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  if (!shown) return;
  move(place);
  setAttribute(Qt::WA_ShowWithoutActivating, !active);
  show();
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  if (active) activateWindow();
}

void MainWindow::StoreCheckValue(CheckBox box) {
  StoreSetting(store_, SettingOf(box).name, CheckValue(box));
}

}  // namespace tarvik::window
