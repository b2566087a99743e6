// Extract and Create/Update run from their buttons on a small master data file: the status
// line and the bars repaint while the command runs, the window is busy meanwhile, and a
// failure shows its message with the cause as the status line's tooltip.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QWindow>
#include <functional>

#include "io/fault_injection.h"
#include "window/qt/widgets.h"
#include "window_fixture.h"

using namespace tarvik;
using namespace tarvik::window;
using namespace tarvik::window::testing;
using tarvik::testing::FilesBelow;
using tarvik::testing::MasterFixture;
using tarvik::testing::ReadBytes;
using tarvik::testing::WriteBytes;

namespace {

// Three records; the second one large enough for several per-file advances.
MasterFixture SmallMaster() {
  MasterFixture master;
  master.records = {
      {"QUEEN.JAS", "jas data"}, {"020001P2.SB", std::string(9000, 's')}, {"ROOMDATA", "rooms"}};
  return master;
}

// What the screen showed while a command ran (the window disabled): every text the status
// line painted, once per change, and every value the overall bar painted.
class PaintLog : public QObject {
 public:
  PaintLog(QLabel& status, QProgressBar& all, QWidget& window)
      : status_(status), all_(all), window_(window) {
    status.installEventFilter(this);
    all.installEventFilter(this);
  }
  QStringList statuses;
  QList<int> all_values;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || window_.isEnabled()) return false;
    if (watched == &status_ && (statuses.isEmpty() || statuses.last() != status_.text())) {
      statuses << status_.text();
    }
    if (watched == &all_) all_values << all_.value();
    return false;
  }

 private:
  QLabel& status_;
  QProgressBar& all_;
  QWidget& window_;
};

// The window paints every change at once unless told otherwise, so that the tests see each.
struct CommandUi {
  explicit CommandUi(StoredValues stored = {}) : ui(std::move(stored)) {
    ui.window().logic().SetPaintInterval({});
    master = masters / "QUEEN.1C";
    WriteBytes(master, SmallMaster().Build());
    ui.Find<QLineEdit>("file_name_box")->setText(QString::fromStdString(master.string()));
  }
  QLabel& Status() { return *ui.Find<QLabel>("status_line"); }
  void Press(const char* button) { Click(*ui.Find<QPushButton>(button)); }
  bool Idle() { return ui.window().isEnabled() && QApplication::overrideCursor() == nullptr; }
  QString TreeFolderTooltip() {
    return "Tree folder: " + QString::fromStdString(ui.tree().path().string());
  }

  TempDir masters;
  std::filesystem::path master;
  WindowUnderTest ui;
};

// Acts once in the middle of a command: at the first file operation after the status line
// began to show `status`. Fails no operation.
class WhileStatusShows : public FaultPlan {
 public:
  WhileStatusShows(QLabel& status_line, QString status, std::function<void()> act)
      : status_line_(status_line), status_(std::move(status)), act_(std::move(act)) {}
  bool ShouldFail(FileOp) override {
    if (!acted_ && status_line_.text().startsWith(status_)) {
      acted_ = true;
      act_();
    }
    return false;
  }
  bool acted() const { return acted_; }

 private:
  QLabel& status_line_;
  QString status_;
  std::function<void()> act_;
  bool acted_ = false;
};

// Input as the window system queues it for the window: mouse events at a control's middle
// in the window's own coordinates, keys for the control that has the focus.
void QueueMouse(QWidget& window, QWidget& control, QEvent::Type type, Qt::MouseButtons held) {
  QPointF place = control.mapTo(&window, control.rect().center());
  QCoreApplication::postEvent(
      window.windowHandle(),
      new QMouseEvent(type, place, window.mapToGlobal(place), Qt::LeftButton, held, {}));
}

void QueueClick(QWidget& window, QWidget& control) {
  QueueMouse(window, control, QEvent::MouseButtonPress, Qt::LeftButton);
  QueueMouse(window, control, QEvent::MouseButtonRelease, Qt::NoButton);
}

// The second half of a double click whose first click started the command.
void QueueSecondClick(QWidget& window, QWidget& control) {
  QueueMouse(window, control, QEvent::MouseButtonPress, Qt::LeftButton);
  QueueMouse(window, control, QEvent::MouseButtonDblClick, Qt::LeftButton);
  QueueMouse(window, control, QEvent::MouseButtonRelease, Qt::NoButton);
}

void QueueSpaceKey(QWidget& window) {
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QCoreApplication::postEvent(window.windowHandle(),
                                new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, " "));
  }
}

// How often the window went busy: each command disables it once.
class BusyCount : public QObject {
 public:
  explicit BusyCount(QWidget& window) : window_(window) { window.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange && !window_.isEnabled()) ++count;
    return false;
  }

 private:
  QWidget& window_;
};

// A close request comes from the window system to its window (kCloseRequest), from a call of
// close() on the window itself (kCloseCall), or from a quit request that closes every window
// (kCloseAllWindows).
enum class Input { kClick, kSecondClick, kSpaceKey, kCloseRequest, kCloseCall, kCloseAllWindows };

// What a question box showed while the command waited for its answer.
struct AnsweredQuestion {
  QString title;
  QString text;
  QList<QMessageBox::StandardButton> buttons;
  bool icon = true;
  bool busy_meanwhile = false;  // the window disabled, the box not

  // Titled "Warning", without an icon, with exactly these two buttons.
  bool IsWarningWith(QMessageBox::StandardButton first, QMessageBox::StandardButton second) const {
    return title == "Warning" && !icon && buttons.size() == 2 && buttons.contains(first) &&
           buttons.contains(second);
  }
};

// Answers the next question box with `answer`, noting in `seen` what it showed.
void AnswerNextQuestion(CommandUi& run, QMessageBox::StandardButton answer,
                        AnsweredQuestion& seen) {
  AnswerNextDialog([&run, answer, &seen](QWidget& dialog) {
    auto& box = dynamic_cast<QMessageBox&>(dialog);
    seen.title = box.windowTitle();
    seen.text = box.text();
    seen.icon = box.icon() != QMessageBox::NoIcon;
    for (QAbstractButton* button : box.buttons()) seen.buttons << box.standardButton(button);
    seen.busy_meanwhile = !run.ui.window().isEnabled() && box.isEnabled();
    box.button(answer)->click();
  });
}

const std::vector<std::string> kExtractedTree = {"DATA/ROOMDATA", "JAS/QUEEN.JAS",
                                                 "SB/020001P2.SB"};

}  // namespace

Q_DECLARE_METATYPE(Input)

class WindowCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void ExtractFromTheButton_data();
  void ExtractFromTheButton();
  void ChangesFasterThanFramesArePaintedTogether();
  void ExtractOfAMissingFile();
  void ExtractOfABrokenFileShowsTheCause();
  void NamesInTheStatusLineStayText_data();
  void NamesInTheStatusLineStayText();
  void ExtractAsksAboutUnknownAttributes();
  void ExtractSeesTheStringTypedBeforeTheClick();
  void ExtractAsksBeforeItOverwritesChangedFiles();
  void TheSupportCheckComesBeforeTheQuestionAboutChangedFiles();
  void CreateAndUpdateFromTheButton();
  void InputGivenWhileBusyIsDropped_data();
  void InputGivenWhileBusyIsDropped();
  void UncoveredPartsArePaintedWhileBusy();
};

void WindowCommandTest::ExtractFromTheButton_data() {
  QTest::addColumn<QString>("show_progress");
  QTest::newRow("per-file progress off") << "0";
  QTest::newRow("per-file progress on") << "1";
}

void WindowCommandTest::ExtractFromTheButton() {
  QFETCH(QString, show_progress);
  CommandUi run(StoredValues{{"Show progress per file", show_progress.toStdString()}});
  auto* all = run.ui.Find<QProgressBar>("overall_bar");
  auto* current = run.ui.Find<QProgressBar>("current_file_bar");
  PaintLog painted(run.Status(), *all, run.ui.window());
  QList<int> current_values;
  connect(current, &QProgressBar::valueChanged, [&](int value) { current_values << value; });
  run.Press("help_button");

  run.Press("extract_button");
  QCOMPARE(run.Status().text(), QString("Data files are extracted"));
  QCOMPARE(run.Status().toolTip(), run.TreeFolderTooltip());
  QCOMPARE(FilesBelow(run.ui.tree().path()), kExtractedTree);
  QCOMPARE(ReadBytes(run.ui.tree() / "SB" / "020001P2.SB").size(), 9000u);
  QVERIFY(run.ui.Find<QLabel>("logo_panel")->isVisible());
  QVERIFY(run.Idle());

  // Every message showed while the command ran, and the overall bar grew record by record.
  QCOMPARE(painted.statuses, QStringList({"", "Checking file structure...",
                                          "Extracting QUEEN.JAS...", "Extracting 020001P2.SB...",
                                          "Extracting ROOMDATA...", "Data files are extracted"}));
  QVERIFY(std::is_sorted(painted.all_values.begin(), painted.all_values.end() - 1));
  QVERIFY(painted.all_values.contains(kProgressSteps));  // all three records
  // The bars' final values: Max the record count, Value back at Min.
  ProgressBar& all_model = run.ui.window().logic().Progress(Bar::kAll);
  QCOMPARE(all_model.Max(), 3.0f);
  QCOMPARE(all_model.Value(), all_model.Min());
  QCOMPARE(all->value(), 0);
  // The per-file bar moved only with per-file progress, and ends empty.
  QCOMPARE(current_values.isEmpty(), show_progress == "0");
  QCOMPARE(current->value(), 0);
}

// With changes coming faster than the paint interval, the screen shows the state at the
// start and the end of the command; the bars' views follow their models at each paint.
void WindowCommandTest::ChangesFasterThanFramesArePaintedTogether() {
  CommandUi run(StoredValues{{"Show progress per file", "1"}});
  run.ui.window().logic().SetPaintInterval(std::chrono::hours(1));
  auto* all = run.ui.Find<QProgressBar>("overall_bar");
  PaintLog painted(run.Status(), *all, run.ui.window());
  run.Press("extract_button");
  QCOMPARE(painted.statuses, QStringList({"", "Data files are extracted"}));
  QCOMPARE(painted.all_values.last(), 0);
  QCOMPARE(all->value(), 0);
  QVERIFY(run.Idle());

  // A change that waits for its paint gets it when the event loop runs again.
  run.ui.window().logic().Progress(Bar::kAll).SetValue(1.5f);
  QTRY_COMPARE(all->value(), kProgressSteps / 2);
}

void WindowCommandTest::ExtractOfAMissingFile() {
  CommandUi run;
  std::string missing = (run.masters / "QUEEN.2").string();
  run.ui.Find<QLineEdit>("file_name_box")->setText(QString::fromStdString(missing));
  run.Press("about_button");
  run.Press("extract_button");
  QCOMPARE(run.Status().text(), QString("The file doesn't exist."));
  QVERIFY(run.Status().toolTip().contains(QString::fromStdString(missing)));
  QVERIFY(run.ui.Find<QLabel>("about_panel")->isVisible());  // the panel shown before stays
  QVERIFY(FilesBelow(run.ui.tree().path()).empty());
  QVERIFY(run.Idle());
}

void WindowCommandTest::ExtractOfABrokenFileShowsTheCause() {
  CommandUi run;
  MasterFixture broken = SmallMaster();
  broken.identifier = "QTBX";
  WriteBytes(run.master, broken.Build());
  run.Press("extract_button");
  QCOMPARE(run.Status().text(), QString("The file can't be read"));
  QVERIFY(run.Status().toolTip().contains(QString::fromStdString(run.master.string())));
  QVERIFY(run.Idle());
  // A key in the file-name box empties the status line, and its tooltip goes with it.
  QTest::keyClick(run.ui.Find<QLineEdit>("file_name_box"), Qt::Key_End);
  QCOMPARE(run.Status().toolTip(), QString());
}

// A record's name that looks like markup is shown as the characters it has, in the status line
// and in the cause on its tooltip alike; control bytes are shown escaped.
void WindowCommandTest::NamesInTheStatusLineStayText_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("shown");
  QTest::newRow("a tag, the name without a file type") << "<b>"
                                                       << "<b>";
  QTest::newRow("a heading, the name with slashes") << "<h1>X</h1>"
                                                    << "<h1>X</h1>";
  QTest::newRow("an escape byte") << "\x1b[H"
                                  << "\\x1b[H";
}

void WindowCommandTest::NamesInTheStatusLineStayText() {
  QFETCH(QString, name);
  QFETCH(QString, shown);
  CommandUi run;
  MasterFixture master;
  master.records = {{name.toStdString(), "data"}};
  WriteBytes(run.master, master.Build());
  run.Press("extract_button");
  QCOMPARE(run.Status().text(), QString("The file can't be read"));
  QCOMPARE(run.Status().textFormat(), Qt::PlainText);
  QString tooltip = run.Status().toolTip();
  QTextDocument shown_tooltip;
  if (Qt::mightBeRichText(tooltip)) {
    shown_tooltip.setHtml(tooltip);
  } else {
    shown_tooltip.setPlainText(tooltip);
  }
  QVERIFY2(shown_tooltip.toPlainText().contains(shown), qPrintable(shown_tooltip.toPlainText()));
  QVERIFY(!shown_tooltip.toPlainText().contains(QChar(0x1b)));
}

// With option 3 stored, a string outside the known list asks first; while the question is
// open the window is busy. Cancel leaves everything as before, OK extracts.
void WindowCommandTest::ExtractAsksAboutUnknownAttributes() {
  CommandUi run(StoredValues{{"Attributes option", "3"}});
  run.ui.Find<QComboBox>("platform_list")->setCurrentIndex(0);  // "aEM10"
  run.ui.window().logic().ShowStatus("before", "");
  for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
    AnsweredQuestion seen;
    AnswerNextQuestion(run, answer, seen);
    run.Press("extract_button");
    QVERIFY(seen.IsWarningWith(QMessageBox::Ok, QMessageBox::Cancel));
    const QString& text = seen.text;
    bool busy_meanwhile = seen.busy_meanwhile;
    QVERIFY(
        text.startsWith("This combination of attributes is not officially supported by "
                        "ScummVM.\nAre you sure"));
    QVERIFY(text.contains("Platform:\t  Amiga"));
    QVERIFY(busy_meanwhile);
    QVERIFY(run.Idle());
    if (answer == QMessageBox::Cancel) {
      QCOMPARE(run.Status().text(), QString("before"));
      QCOMPARE(run.Status().toolTip(), QString());
      QVERIFY(FilesBelow(run.ui.tree().path()).empty());
    } else {
      QCOMPARE(run.Status().text(), QString("Data files are extracted"));
      QCOMPARE(FilesBelow(run.ui.tree().path()), kExtractedTree);
    }
  }
  // After a click on option 2 the question is no longer asked.
  Click(*run.ui.Find<QWidget>("attributes_by_operation_option"));
  std::filesystem::remove_all(run.ui.tree() / "JAS");
  run.Press("extract_button");
  QCOMPARE(run.Status().text(), QString("Data files are extracted"));
}

// The editor's commit runs when the click on Extract takes its focus, so the check sees the
// typed string: "PSM10" is described but not in the known list.
void WindowCommandTest::ExtractSeesTheStringTypedBeforeTheClick() {
  CommandUi run(StoredValues{{"Attributes option", "3"}});
  TypeAttributes(run.ui, "PSM10", false);
  bool asked = false;
  AnswerNextDialog([&](QWidget& dialog) {
    asked = true;
    dynamic_cast<QMessageBox&>(dialog).button(QMessageBox::Cancel)->click();
  });
  run.Press("extract_button");
  QVERIFY(asked);
  QCOMPARE(run.ui.window().logic().attributes_state().attributes_string, std::string("PSM10"));
  QCOMPARE(run.ui.Find<QLabel>("information_label")->text(),
           QString("Official Spanish translation (Floppy)"));
}

// A tree file the user changed: a question lists it and asks whether to overwrite it. No
// leaves everything as before the click, Yes extracts.
void WindowCommandTest::ExtractAsksBeforeItOverwritesChangedFiles() {
  CommandUi run;
  run.Press("extract_button");
  QCOMPARE(run.Status().text(), QString("Data files are extracted"));
  std::filesystem::path edited = run.ui.tree() / "JAS" / "QUEEN.JAS";
  WriteBytes(edited, tarvik::testing::ToBytes("my edit"));
  run.Press("about_button");
  run.ui.window().logic().ShowStatus("before", "");

  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    AnsweredQuestion seen;
    AnswerNextQuestion(run, answer, seen);
    run.Press("extract_button");
    QVERIFY(seen.IsWarningWith(QMessageBox::Yes, QMessageBox::No));
    bool busy_meanwhile = seen.busy_meanwhile;
    QVERIFY(
        seen.text.startsWith("These files of the tree differ from the master data file:\n\n"
                             "JAS/QUEEN.JAS\n"));
    QVERIFY(busy_meanwhile);
    QVERIFY(run.Idle());
    if (answer == QMessageBox::No) {
      // Nothing is extracted, and the status line says why, the tooltip naming the files; the
      // tree's place is told after an extraction only.
      QCOMPARE(run.Status().text(),
               QString("Nothing is extracted: files of the tree were changed"));
      QVERIFY(run.Status().toolTip().contains("JAS/QUEEN.JAS"));
      QVERIFY(!run.Status().toolTip().contains("Tree folder: "));
      QCOMPARE(tarvik::testing::ReadText(edited), std::string("my edit"));
      QVERIFY(run.ui.Find<QLabel>("about_panel")->isVisible());
    } else {
      QCOMPARE(run.Status().text(), QString("Data files are extracted"));
      QCOMPARE(tarvik::testing::ReadText(edited), std::string("jas data"));
    }
  }
}

// The support check comes first: its Cancel ends the command before the tree is looked at.
void WindowCommandTest::TheSupportCheckComesBeforeTheQuestionAboutChangedFiles() {
  CommandUi run(StoredValues{{"Attributes option", "3"}});
  run.ui.Find<QComboBox>("platform_list")->setCurrentIndex(0);  // "aEM10"
  std::filesystem::path edited = run.ui.tree() / "JAS" / "QUEEN.JAS";
  std::filesystem::create_directories(edited.parent_path());
  WriteBytes(edited, tarvik::testing::ToBytes("my edit"));
  QStringList asked;
  AnswerNextDialog([&](QWidget& dialog) {
    auto& box = dynamic_cast<QMessageBox&>(dialog);
    asked << box.text().section('\n', 0, 0);
    box.button(QMessageBox::Cancel)->click();
  });
  run.Press("extract_button");
  QCOMPARE(asked, QStringList({"This combination of attributes is not officially supported by "
                               "ScummVM."}));
  QCOMPARE(tarvik::testing::ReadText(edited), std::string("my edit"));
  QVERIFY(run.Idle());
}

void WindowCommandTest::CreateAndUpdateFromTheButton() {
  CommandUi run(StoredValues{{"Update existing master data file", "0"}});
  tarvik::testing::Bytes original = ReadBytes(run.master);
  run.Press("extract_button");
  QCOMPARE(run.ui.Find<QPushButton>("create_button")->text(),
           QString("Create new master data file"));
  PaintLog painted(run.Status(), *run.ui.Find<QProgressBar>("overall_bar"), run.ui.window());
  run.Press("about_button");

  run.Press("create_button");
  QCOMPARE(run.Status().text(), QString("The new master data file is created"));
  QCOMPARE(run.Status().toolTip(), run.TreeFolderTooltip());
  QCOMPARE(ReadBytes(run.master.string() + ".NEW"), original);
  QVERIFY(painted.statuses.contains("Inserting 020001P2.SB..."));
  QVERIFY(run.ui.Find<QLabel>("logo_panel")->isVisible());
  QCOMPARE(run.ui.window().logic().Progress(Bar::kAll).Value(),
           run.ui.window().logic().Progress(Bar::kAll).Min());
  QVERIFY(run.Idle());

  // Update mode, with the backup kept.
  Click(*run.ui.Find<QWidget>("update_master_check_box"));
  QCOMPARE(run.ui.Find<QPushButton>("create_button")->text(),
           QString("Update existing master data file"));
  WriteBytes(run.ui.tree() / "DATA" / "ROOMDATA", tarvik::testing::ToBytes("more rooms"));
  run.Press("create_button");
  QCOMPARE(run.Status().text(), QString("The master data file is updated"));
  QCOMPARE(run.Status().toolTip(), run.TreeFolderTooltip());
  QCOMPARE(ReadBytes(run.master.string() + ".BAK"), original);
  QCOMPARE(ReadBytes(run.master).size(), original.size() + 5);
  QVERIFY(run.Idle());

  // A missing tree file fails with the cause as the tooltip; the master keeps its bytes.
  tarvik::testing::Bytes updated = ReadBytes(run.master);
  std::filesystem::remove(run.ui.tree() / "JAS" / "QUEEN.JAS");
  run.Press("create_button");
  QCOMPARE(run.Status().text(), QString("The file can't be read"));
  QVERIFY(run.Status().toolTip().contains("QUEEN.JAS"));
  QCOMPARE(ReadBytes(run.master), updated);
  QVERIFY(run.Idle());
}

// Clicks, keys and a close request that come while a command runs do nothing, then or later:
// the command runs once, the window stays open (a call of close() answers that it did not
// close), and it takes input again once it is done.
// Update with a backup and an edited tree file: a double click on the button updates once,
// so the backup holds the master data file as it was before.
void WindowCommandTest::InputGivenWhileBusyIsDropped_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("status_meanwhile");
  QTest::addColumn<Input>("input");
  QTest::addColumn<QString>("target");
  QTest::newRow("click on Exit during Extract") << "extract_button"
                                                << "Extracting " << Input::kClick << "exit_button";
  QTest::newRow("click on Extract during Extract")
      << "extract_button"
      << "Extracting " << Input::kClick << "extract_button";
  QTest::newRow("space key during Extract") << "extract_button"
                                            << "Extracting " << Input::kSpaceKey << "";
  QTest::newRow("close request during Extract") << "extract_button"
                                                << "Extracting " << Input::kCloseRequest << "";
  QTest::newRow("close() on the window during Extract") << "extract_button"
                                                        << "Extracting " << Input::kCloseCall << "";
  QTest::newRow("quit request closing all windows during Extract")
      << "extract_button"
      << "Extracting " << Input::kCloseAllWindows << "";
  QTest::newRow("click on Help during Update") << "create_button"
                                               << "Inserting " << Input::kClick << "help_button";
  QTest::newRow("double click on Update") << "create_button"
                                          << "Inserting " << Input::kSecondClick << "create_button";
}

void WindowCommandTest::InputGivenWhileBusyIsDropped() {
  QFETCH(QString, command);
  QFETCH(QString, status_meanwhile);
  QFETCH(Input, input);
  QFETCH(QString, target);
  CommandUi run(StoredValues{{"Update existing master data file", "1"}, {"Backup", "1"}});
  tarvik::testing::Bytes original = ReadBytes(run.master);
  if (command == "create_button") {
    run.Press("extract_button");
    WriteBytes(run.ui.tree() / "DATA" / "ROOMDATA", tarvik::testing::ToBytes("more rooms"));
  }
  QWidget& window = run.ui.window();
  // What close() answers: whether the window closed. A quit request that closes every window
  // asks each one again for as long as it says so and stays open.
  bool closed = false;
  WhileStatusShows queue_input(run.Status(), status_meanwhile, [&] {
    switch (input) {
      case Input::kClick:
        QueueClick(window, *run.ui.Find<QWidget>(qPrintable(target)));
        break;
      case Input::kSecondClick:
        QueueSecondClick(window, *run.ui.Find<QWidget>(qPrintable(target)));
        break;
      case Input::kSpaceKey:
        QueueSpaceKey(window);
        break;
      case Input::kCloseRequest:
        QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
        break;
      case Input::kCloseCall:
        closed = window.close();
        break;
      case Input::kCloseAllWindows:
        QApplication::closeAllWindows();
        break;
    }
  });
  BusyCount busy(window);
  {
    ScopedFaultPlan during(queue_input);
    run.Press(qPrintable(command));
  }
  QVERIFY(queue_input.acted());
  QCoreApplication::processEvents();  // anything still waiting would act now

  QCOMPARE(busy.count, 1);
  QVERIFY(window.isVisible());
  QVERIFY(!closed);
  QVERIFY(run.ui.Find<QLabel>("logo_panel")->isVisible());
  QVERIFY(run.Idle());
  if (command == "create_button") {
    QCOMPARE(run.Status().text(), QString("The master data file is updated"));
    QCOMPARE(ReadBytes(run.master.string() + ".BAK"), original);
    QCOMPARE(ReadBytes(run.master).size(), original.size() + 5);
  } else {
    QCOMPARE(run.Status().text(), QString("Data files are extracted"));
  }
  // Once the command is done, the window takes clicks again.
  run.Press("help_button");
  QVERIFY(run.ui.Find<QLabel>("help_panel")->isVisible());
}

// A part of the window that another window uncovers while a command runs is painted again
// before the command ends, not only when it is done.
void WindowCommandTest::UncoveredPartsArePaintedWhileBusy() {
  CommandUi run(StoredValues{{"Show progress per file", "1"}});
  QWindow* window = run.ui.window().windowHandle();
  QRect uncovered = run.ui.Find<QWidget>("settings_frame")->geometry();
  QString exposed_while;
  struct ExposeLog : QObject {
    std::function<void()> on_expose;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Expose) on_expose();
      return false;
    }
  } log;
  log.on_expose = [&] {
    if (!run.ui.window().isEnabled()) exposed_while = run.Status().text();
  };
  window->installEventFilter(&log);
  WhileStatusShows uncover(run.Status(), "Extracting QUEEN.JAS", [&] {
    QCoreApplication::postEvent(window, new QExposeEvent(QRegion(uncovered)));
  });
  {
    ScopedFaultPlan during(uncover);
    run.Press("extract_button");
  }
  QVERIFY(uncover.acted());
  QVERIFY2(exposed_while.startsWith("Extracting "), qPrintable(exposed_while));
  QCOMPARE(run.Status().text(), QString("Data files are extracted"));
}

TARVIK_WINDOW_TEST_MAIN(WindowCommandTest)
#include "window_command_test.moc"
