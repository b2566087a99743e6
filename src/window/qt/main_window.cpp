#include "window/qt/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QWindow>

#include "core/printable_text.h"
#include "window/qt/qt_text.h"

namespace tarvik::window {
namespace {

// Focus that moves between the window's controls, not focus that comes and goes with the
// window's activation or a popup menu.
bool MovesFocus(const QEvent& event) {
  Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool IsPress(const QEvent& event) {
  return event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick;
}

bool IsEnter(const QEvent& event) {
  int key = static_cast<const QKeyEvent&>(event).key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A tooltip that shows the cause as it is, line by line: Qt takes a tooltip that looks like
// markup for rich text, so such a cause is escaped and given as rich text itself.
QString PlainTooltip(const std::string& cause) {
  QString text = ToQString(PrintableLines(cause));
  if (!Qt::mightBeRichText(text)) return text;
  return "<qt>" + text.toHtmlEscaped().replace('\n', "<br>") + "</qt>";
}

// The message box shows lines joined by the platform's line break.
QString DisplayText(const std::string& text) {
  QString shown = ToQString(text);
  shown.replace("\r\n", "\n");
  return shown;
}

}  // namespace

MainWindow::MainWindow(SettingsStore& store, std::filesystem::path program_directory,
                       QWidget* parent)
    : QWidget(parent),
      c_(BuildControls(*this)),
      check_boxes_{c_.show_progress_check_box, c_.update_master_check_box, c_.backup_check_box,
                   c_.always_on_top_check_box},
      lists_{c_.platform_list, c_.language_list, c_.version_list},
      logic_(*this, store, std::move(program_directory)) {
  logic_.ShowInitialStates();
  ConnectHandlers();
  logic_.Load();
  c_.browse_button->setFocus();
}

MainWindow::~MainWindow() {
  if (busy_) QApplication::restoreOverrideCursor();
}

void MainWindow::ShowCentred() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  QSize outer(width() + 2 * PixelsOf(kFrameSideTwips),
              height() + PixelsOf(kFrameTopTwips + kFrameBottomTwips));
  if (screen) {
    QPoint centre = screen->availableGeometry().center();
    move(centre - QPoint(outer.width() / 2, outer.height() / 2));
  }
  show();
}

// What the user does reaches the logic; what the logic shows is set with the controls'
// signals blocked, so that it does not come back as the user's doing.
void MainWindow::ConnectHandlers() {
  WindowLogic& logic = logic_;
  connect(c_.extract_button, &QPushButton::clicked, this, [&logic] { logic.ExtractButtonClick(); });
  connect(c_.create_button, &QPushButton::clicked, this, [&logic] { logic.CreateButtonClick(); });
  connect(c_.browse_button, &QPushButton::clicked, this, [&logic] { logic.BrowseButtonClick(); });
  connect(c_.about_button, &QPushButton::clicked, this, [&logic] { logic.AboutButtonClick(); });
  connect(c_.help_button, &QPushButton::clicked, this, [&logic] { logic.HelpButtonClick(); });
  connect(c_.exit_button, &QPushButton::clicked, this, [&logic] { logic.ExitButtonClick(); });

  connect(c_.file_name_box, &QLineEdit::textChanged, this,
          [&logic](const QString& text) { logic.FileNameBoxChange(text.toStdString()); });
  c_.file_name_box->installEventFilter(this);

  for (CheckBox box : {CheckBox::kShowProgress, CheckBox::kUpdateDataFile, CheckBox::kBackup,
                       CheckBox::kAlwaysOnTop}) {
    CheckBoxControl* control = &CheckBoxOf(box);
    connect(control, &QCheckBox::stateChanged, this,
            [&logic, box, control] { logic.CheckBoxClick(box, control->State()); });
  }
  // Every click on an option button, also on the one already selected.
  for (int option = 0; option < static_cast<int>(c_.attribute_options.size()); ++option) {
    connect(c_.attribute_options[static_cast<std::size_t>(option)], &QRadioButton::clicked, this,
            [&logic, option] { logic.AttributesOptionClick(option); });
  }
  // A list's Click: a changed selection, and the user's choice of the entry already selected.
  for (AttributeList list :
       {AttributeList::kPlatform, AttributeList::kLanguage, AttributeList::kVersion}) {
    auto click = [&logic, list](int index) { logic.ListClick(list, index); };
    connect(&ListOf(list), &QComboBox::currentIndexChanged, this, click);
    connect(&ListOf(list), &QComboBox::activated, this, click);
  }

  connect(c_.attributes_string_label, &ClickableLabel::Clicked, this,
          [&logic] { logic.AttributesStringLabelClick(); });
  connect(c_.attributes_string_label, &ClickableLabel::DoubleClicked, this,
          [&logic] { logic.AttributesStringLabelClick(); });
  connect(c_.attributes_editor, &QLineEdit::textChanged, this,
          [&logic](const QString& text) { logic.AttributesEditorChange(text.toStdString()); });
  c_.attributes_editor->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == c_.file_name_box) {
    if (event->type() == QEvent::KeyPress) logic_.FileNameBoxKeyDown();
    if (event->type() == QEvent::FocusIn && MovesFocus(*event)) logic_.FileNameBoxGotFocus();
  } else if (watched == c_.attributes_editor) {
    if (event->type() == QEvent::KeyRelease && IsEnter(*event)) {
      logic_.AttributesEditorCommit();
    }
    if (event->type() == QEvent::FocusOut && MovesFocus(*event)) {
      logic_.AttributesEditorCommit();
    }
    if (IsPress(*event) && c_.attributes_string_label->EndsDoubleClickOnLabel(
                               static_cast<const QMouseEvent&>(*event))) {
      // The editor opened on the first click and now covers the label: the second click
      // belongs to the label, and its double click opens the editor as a single click does.
      if (event->type() == QEvent::MouseButtonDblClick) logic_.AttributesStringLabelClick();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

CheckBoxControl& MainWindow::CheckBoxOf(CheckBox box) const {
  return *check_boxes_.at(static_cast<std::size_t>(box));
}

QComboBox& MainWindow::ListOf(AttributeList list) const {
  return *lists_.at(static_cast<std::size_t>(list));
}

QProgressBar& MainWindow::BarOf(Bar bar) const {
  return bar == Bar::kAll ? *c_.overall_bar : *c_.current_file_bar;
}

// The view.

void MainWindow::ShowInfoTexts(const std::string& help, const std::string& about) {
  c_.help_panel->setText(ToQString(help));
  c_.about_panel->setText(ToQString(about));
}

void MainWindow::ShowInfoPanel(InfoPanel panel) {
  c_.help_panel->setVisible(panel == InfoPanel::kHelp);
  c_.about_panel->setVisible(panel == InfoPanel::kAbout);
  c_.logo_panel->setVisible(panel == InfoPanel::kLogo);
}

void MainWindow::ShowFilename(const std::string& text) {
  QSignalBlocker quiet(c_.file_name_box);
  c_.file_name_box->setText(ToQString(text));
}

void MainWindow::FocusFilename() { c_.file_name_box->setFocus(Qt::OtherFocusReason); }

void MainWindow::ShowStatus(const std::string& text, const std::string& tooltip) {
  QString shown_tooltip = PlainTooltip(tooltip);
  if (c_.status_line->toolTip() != shown_tooltip) c_.status_line->setToolTip(shown_tooltip);
  QString shown = ToQString(PrintableText(text));
  if (c_.status_line->text() != shown) c_.status_line->setText(shown);
}

void MainWindow::ShowCheckState(CheckBox box, CheckState state) {
  QSignalBlocker quiet(CheckBoxOf(box));
  CheckBoxOf(box).SetState(state);
}

void MainWindow::ShowOptionSelected(int option) {
  QRadioButton& button = *c_.attribute_options.at(static_cast<std::size_t>(option));
  QSignalBlocker quiet(button);
  button.setChecked(true);
}

void MainWindow::FillList(AttributeList list, const std::vector<std::string_view>& entries) {
  QComboBox& combo = ListOf(list);
  QSignalBlocker quiet(combo);
  combo.clear();
  for (std::string_view entry : entries) combo.addItem(ToQString(entry));
  combo.setCurrentIndex(-1);
}

void MainWindow::ShowListSelected(AttributeList list, int index) {
  QComboBox& combo = ListOf(list);
  QSignalBlocker quiet(combo);
  combo.setCurrentIndex(index);
}

void MainWindow::ShowAttributesCaption(const std::string& caption) {
  c_.attributes_string_label->setText(ToQString(caption));
}

void MainWindow::ShowInformationCaption(const std::string& caption) {
  c_.information_label->setText(ToQString(caption));
}

void MainWindow::OpenAttributesEditor(const std::string& text, int caret) {
  QLineEdit& editor = *c_.attributes_editor;
  editor.move(c_.attributes_string_label->pos());
  {
    QSignalBlocker quiet(editor);
    editor.setText(ToQString(text));
  }
  editor.show();
  editor.raise();
  editor.setFocus(Qt::MouseFocusReason);
  editor.setCursorPosition(caret);
}

void MainWindow::CloseAttributesEditor() { c_.attributes_editor->hide(); }

void MainWindow::ShowUpdateMode(const UpdateModeLook& look) {
  c_.create_button->setText(ToQString(look.insert_caption));
  c_.backup_check_box->setVisible(look.backup_visible);
  c_.update_master_check_box->setToolTip(ToQString(look.update_tooltip));
}

void MainWindow::ShowProgressLayout(const ProgressLayout& layout) {
  SetTopTwips(*c_.overall_bar, layout.all_top);
  c_.current_file_bar->setVisible(layout.current_visible);
  for (QWidget* button :
       {c_.extract_button, c_.create_button, c_.about_button, c_.help_button, c_.exit_button}) {
    SetTopTwips(*button, layout.buttons_top);
  }
  SetTopTwips(*c_.status_line, layout.status_top);
  SetOuterHeightTwips(*this, layout.outer_height);
}

// The bar's view takes the step without painting it; PaintNow paints it.
void MainWindow::ShowProgressStep(Bar bar, int step) {
  QProgressBar& view = BarOf(bar);
  view.setUpdatesEnabled(false);
  view.setValue(step);
  view.setUpdatesEnabled(true);
}

void MainWindow::PaintNow(bool busy) {
  if (!isVisible()) return;
  if (busy) HandleEventsWhileBusy();
  QEvent paint_now(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(this, &paint_now);
}

void MainWindow::PaintLater() {
  QMetaObject::invokeMethod(
      this, [this] { logic_.PaintPending(); }, Qt::QueuedConnection);
}

// While a command runs, the window still answers the window system at each paint: parts that
// another window uncovered are painted again. The input gate drops the user's input meanwhile.
void MainWindow::HandleEventsWhileBusy() {
  if (handling_events_) return;
  handling_events_ = true;
  QCoreApplication::processEvents();
  handling_events_ = false;
}

void MainWindow::EnterBusy() {
  busy_ = true;
  input_gate_.Shut();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  focus_before_busy_ = focusWidget();
  setEnabled(false);
}

void MainWindow::LeaveBusy() {
  // Clicks and keys given while the command ran are still on their way from the window
  // system; they are fetched and dropped before the window takes input again.
  QGuiApplication::sync();
  HandleEventsWhileBusy();
  input_gate_.Open();
  setEnabled(true);
  // The control that had the focus gets it back, as after a switch between windows.
  if (focus_before_busy_ && focus_before_busy_->isVisible()) {
    focus_before_busy_->setFocus(Qt::ActiveWindowFocusReason);
  }
  QApplication::restoreOverrideCursor();
  busy_ = false;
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

// The window is disabled while a command runs; a question stands over it as a window of its
// own, so that it is not disabled with it. It has no icon, as every question of the tool.
Answer MainWindow::Ask(const std::string& title, const std::string& text, QuestionButtons buttons) {
  bool ok_cancel = buttons == QuestionButtons::kOkCancel;
  QMessageBox box(
      QMessageBox::NoIcon, ToQString(title), DisplayText(text),
      ok_cancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No);
  box.setObjectName("Warning");
  box.setWindowModality(Qt::ApplicationModal);
  box.winId();
  if (QWindow* own = windowHandle()) box.windowHandle()->setTransientParent(own);
  auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
  if (ok_cancel) return answer == QMessageBox::Ok ? Answer::kOk : Answer::kCancel;
  return answer == QMessageBox::Yes ? Answer::kYes : Answer::kNo;
}

std::optional<std::string> MainWindow::ChooseFile(const OpenDialog& dialog) {
  QFileDialog& open = *c_.open_dialog;
  if (!dialog.directory.empty()) open.setDirectory(ToQString(dialog.directory));
  open.setWindowTitle(ToQString(dialog.title));
  open.setNameFilter(ToQString(dialog.filter_name) + " (*)");
  open.setFileMode(QFileDialog::ExistingFile);
  open.setAcceptMode(QFileDialog::AcceptOpen);
  if (!dialog.file_name.empty()) open.selectFile(ToQString(dialog.file_name));
  std::optional<std::string> chosen;
  if (open.exec() == QDialog::Accepted && !open.selectedFiles().isEmpty()) {
    chosen = QDir::toNativeSeparators(open.selectedFiles().constFirst()).toStdString();
  }
  // The completion of a typed file name is a window of its own, which the dialog leaves
  // open when Enter takes the name; nothing of the dialog stays once it has closed.
  for (QCompleter* completer : open.findChildren<QCompleter*>()) {
    if (completer->popup()) completer->popup()->hide();
  }
  return chosen;
}

void MainWindow::Close() { close(); }

}  // namespace tarvik::window
