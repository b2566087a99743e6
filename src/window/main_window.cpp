#include "window/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/printable_text.h"
#include "settings/settings.h"
#include "window/layout.h"
#include "window/qt_text.h"

namespace tarvik::window {
namespace {

// The time that paces the paints. Changes can come by the hundred thousand, so the clock is
// the coarse one where there is one: a few milliseconds of resolution are enough for frames.
std::chrono::nanoseconds PaceNow() {
#ifdef CLOCK_MONOTONIC_COARSE
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
#else
  return std::chrono::steady_clock::now().time_since_epoch();
#endif
}

// The step of a bar's view that shows the model's value within Min..Max.
int StepsOf(const ProgressBar& model) {
  float span = model.Max() - model.Min();
  long steps = 0;
  if (span > 0) steps = std::lround((model.Value() - model.Min()) / span * kProgressSteps);
  return static_cast<int>(std::clamp(steps, 0L, static_cast<long>(kProgressSteps)));
}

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

// A tooltip that shows the cause as it is: Qt takes a tooltip that looks like markup for rich
// text, so such a cause is escaped and given as rich text itself.
QString PlainTooltip(const std::string& cause) {
  QString text = ToQString(PrintableText(cause));
  if (!Qt::mightBeRichText(text)) return text;
  return "<qt>" + text.toHtmlEscaped() + "</qt>";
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
      check_boxes_{c_.CheckShowProgressCurrent, c_.CheckUpdateDataFile, c_.CheckBackup,
                   c_.CheckAlwaysOnTop},
      lists_{c_.ComboPlatform, c_.ComboLanguage, c_.ComboVersion},
      store_(store),
      program_directory_(std::move(program_directory)) {
  ShowInitialStates();
  ConnectProgressBars();
  ConnectHandlers();
  Load();
  c_.btnBrowse->setFocus();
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

// The check boxes and option buttons as they stand when no setting is stored, before their
// handlers are connected.
void MainWindow::ShowInitialStates() {
  for (const CheckBoxSetting& setting : kCheckBoxSettings) {
    CheckBoxOf(setting.box).SetValue(setting.default_value);
  }
  c_.OptionAttributes[kDefaultAttributesOption]->setChecked(true);
}

void MainWindow::ConnectProgressBars() {
  for (ProgressBar* model : {&progress_all_, &progress_current_}) {
    model->SetListener([this](const ProgressBar&, ProgressBar::Change) { ShowChange(); });
  }
  ShowProgressValues();
}

void MainWindow::ConnectHandlers() {
  connect(c_.btnExtract, &QPushButton::clicked, this, &MainWindow::BtnExtractClick);
  connect(c_.btnInsert, &QPushButton::clicked, this, &MainWindow::BtnInsertClick);
  connect(c_.btnBrowse, &QPushButton::clicked, this, &MainWindow::BtnBrowseClick);
  connect(c_.btnAbout, &QPushButton::clicked, this, &MainWindow::BtnAboutClick);
  connect(c_.btnHelp, &QPushButton::clicked, this, &MainWindow::BtnHelpClick);
  connect(c_.btnExit, &QPushButton::clicked, this, &MainWindow::BtnExitClick);

  connect(c_.TextFilename, &QLineEdit::textChanged, this, &MainWindow::TextFilenameChange);
  c_.TextFilename->installEventFilter(this);

  connect(c_.CheckShowProgressCurrent, &QCheckBox::stateChanged, this,
          &MainWindow::CheckShowProgressCurrentClick);
  connect(c_.CheckUpdateDataFile, &QCheckBox::stateChanged, this,
          &MainWindow::CheckUpdateDataFileClick);
  connect(c_.CheckBackup, &QCheckBox::stateChanged, this, &MainWindow::CheckBackupClick);
  connect(c_.CheckAlwaysOnTop, &QCheckBox::stateChanged, this, &MainWindow::CheckAlwaysOnTopClick);

  // Every click on an option button, also on the one already selected.
  for (QRadioButton* option : c_.OptionAttributes) {
    connect(option, &QRadioButton::clicked, this, &MainWindow::OptionAttributesClick);
  }
  // A list's Click: a changed selection, from code or from the user, and the user's choice
  // of the entry already selected.
  for (QComboBox* list : {c_.ComboPlatform, c_.ComboLanguage, c_.ComboVersion}) {
    connect(list, &QComboBox::currentIndexChanged, this, &MainWindow::ComboClick);
    connect(list, &QComboBox::activated, this, &MainWindow::ComboClick);
  }

  connect(c_.LabelAttributesString, &ClickableLabel::Clicked, this,
          &MainWindow::LabelAttributesStringClick);
  connect(c_.LabelAttributesString, &ClickableLabel::DoubleClicked, this,
          &MainWindow::LabelAttributesStringClick);
  connect(c_.TextInputAttributes, &QLineEdit::textChanged, this,
          &MainWindow::TextInputAttributesChange);
  c_.TextInputAttributes->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == c_.TextFilename) {
    if (event->type() == QEvent::KeyPress) TextFilenameKeyDown();
    if (event->type() == QEvent::FocusIn && MovesFocus(*event)) TextFilenameGotFocus();
  } else if (watched == c_.TextInputAttributes) {
    if (event->type() == QEvent::KeyRelease && IsEnter(*event)) TextInputAttributesCommit();
    if (event->type() == QEvent::FocusOut && MovesFocus(*event)) TextInputAttributesCommit();
    if (IsPress(*event) &&
        c_.LabelAttributesString->EndsDoubleClickOnLabel(static_cast<const QMouseEvent&>(*event))) {
      // The editor opened on the first click and now covers the label: the second click
      // belongs to the label, and its double click opens the editor as a single click does.
      if (event->type() == QEvent::MouseButtonDblClick) LabelAttributesStringClick();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The seam.

std::string MainWindow::MasterPath() const { return c_.TextFilename->text().toStdString(); }

void MainWindow::ShowStatus(const std::string& message, const std::string& cause) {
  QString tooltip = PlainTooltip(cause);
  if (c_.LabelInfo->toolTip() != tooltip) c_.LabelInfo->setToolTip(tooltip);
  QString text = ToQString(PrintableText(message));
  if (c_.LabelInfo->text() == text) return;
  c_.LabelInfo->setText(text);
  ShowChange();
}

// The bars' views take the models' values without painting them; PaintChanges paints them.
void MainWindow::ShowProgressValues() {
  for (auto [view, model] : {std::pair{c_.ProgressAll, &progress_all_},
                             std::pair{c_.ProgressCurrent, &progress_current_}}) {
    int steps = StepsOf(*model);
    if (view->value() == steps) continue;
    view->setUpdatesEnabled(false);
    view->setValue(steps);
    view->setUpdatesEnabled(true);
  }
}

// The status line's Change and the bars' changes are painted at once, so that what a long
// command writes shows while it runs. Changes that come faster than the screen shows them
// are painted together, once a frame's time has passed since the last paint, and when the
// command ends; the bars' views follow their models at each paint.
void MainWindow::ShowChange() {
  if (PaceNow() - last_paint_ >= paint_interval_) {
    PaintChanges();
    return;
  }
  // A change that waits is painted with the next one, at the end of the command, or at the
  // latest when the window's event loop runs again.
  if (paint_waiting_) return;
  paint_waiting_ = true;
  QMetaObject::invokeMethod(this, &MainWindow::PaintChanges, Qt::QueuedConnection);
}

void MainWindow::PaintChanges() {
  paint_waiting_ = false;
  last_paint_ = PaceNow();
  ShowProgressValues();
  if (!isVisible()) return;
  if (busy_) HandleEventsWhileBusy();
  QEvent paint_now(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(this, &paint_now);
}

// While a command runs, the window still answers the window system at each paint: parts that
// another window uncovered are painted again. The input gate drops the user's input meanwhile.
void MainWindow::HandleEventsWhileBusy() {
  if (handling_events_) return;
  handling_events_ = true;
  QCoreApplication::processEvents();
  handling_events_ = false;
}

ProgressBar& MainWindow::Progress(Bar bar) {
  return bar == Bar::kAll ? progress_all_ : progress_current_;
}

CheckBoxControl& MainWindow::CheckBoxOf(CheckBox box) const {
  return *check_boxes_.at(static_cast<std::size_t>(box));
}

int MainWindow::CheckValue(CheckBox box) const { return CheckBoxOf(box).Value(); }

ListSelection MainWindow::Selection(AttributeList list) const {
  const QComboBox* combo = lists_.at(static_cast<std::size_t>(list));
  return {combo->currentIndex(), combo->currentText().toStdString()};
}

std::string MainWindow::AttributesCaption() const {
  return c_.LabelAttributesString->text().toStdString();
}

void MainWindow::SetAttributesCaption(const std::string& caption) {
  c_.LabelAttributesString->setText(ToQString(caption));
  LabelAttributesStringChange();
}

void MainWindow::SetInformationCaption(const std::string& caption) {
  c_.LabelInformation->setText(ToQString(caption));
}

bool MainWindow::OptionSelected(int index) const {
  if (index < 0 || index >= static_cast<int>(c_.OptionAttributes.size())) return false;
  return c_.OptionAttributes[static_cast<std::size_t>(index)]->isChecked();
}

void MainWindow::ShowInfoPanel(InfoPanel panel) {
  c_.Help->setVisible(panel == InfoPanel::kHelp);
  c_.About->setVisible(panel == InfoPanel::kAbout);
  c_.Logo->setVisible(panel == InfoPanel::kLogo);
}

void MainWindow::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    input_gate_.Shut();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    focus_before_busy_ = focusWidget();
    setEnabled(false);
    PaintChanges();
    return;
  }
  PaintChanges();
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
}

// The window is disabled while a command runs; a question stands over it as a window of its
// own, so that it is not disabled with it. It has no icon, as every question of the tool.
QMessageBox::StandardButton MainWindow::Ask(const std::string& title, const std::string& text,
                                            QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::NoIcon, ToQString(title), DisplayText(text), buttons);
  box.setObjectName("Warning");
  box.setWindowModality(Qt::ApplicationModal);
  box.winId();
  if (QWindow* own = windowHandle()) box.windowHandle()->setTransientParent(own);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

int MainWindow::AskOkCancel(const std::string& title, const std::string& text) {
  return Ask(title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok ? kAnswerOk
                                                                                    : kAnswerCancel;
}

int MainWindow::AskYesNo(const std::string& title, const std::string& text) {
  return Ask(title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes ? kAnswerYes
                                                                                  : kAnswerNo;
}

}  // namespace tarvik::window
