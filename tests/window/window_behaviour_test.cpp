// The window's behaviours, driven through its controls: the progress layout, the info
// panels, the file-name box and its store, Browse, the attributes editor, the options and
// the topmost switch.

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <algorithm>

#include "window/layout.h"
#include "window/qt/widgets.h"
#include "window_fixture.h"

using namespace tarvik;
using namespace tarvik::window;
using namespace tarvik::window::testing;
using tarvik::testing::ToBytes;
using tarvik::testing::WriteBytes;

namespace {

constexpr int kHalfPixel = kTwipsPerPixel / 2;

bool NearTwips(const QWidget& control, int top) {
  return std::abs(TopTwips(control) - top) <= kHalfPixel;
}

QLabel& StatusLine(WindowUnderTest& ui) { return *ui.Find<QLabel>("status_line"); }

// Picks `path` in the file-open dialog, or cancels it when `path` is empty.
void AnswerFileDialog(const QString& path, QString* title = nullptr) {
  AnswerNextDialog([path, title](QWidget& dialog) {
    auto& files = dynamic_cast<QFileDialog&>(dialog);
    if (title) *title = files.windowTitle();
    if (path.isEmpty()) {
      files.reject();
      return;
    }
    // Typed into the dialog's file-name box, as a user may; then Open.
    auto* typed = files.findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(typed);
    typed->setText(path);
    static_cast<QDialog&>(files).accept();
  });
}

}  // namespace

class WindowBehaviourTest : public QObject {
  Q_OBJECT

 private slots:
  void ProgressLayoutTallAndShort();
  void AboutEmptiesTheStatusLineAndHelpDoesNot();
  void FocusOnTheFileNameBoxShowsTheLogo();
  void AnyKeyInTheFileNameBoxEmptiesTheStatusLine();
  void TypingAPathStoresEveryExistingFileOnTheWay();
  void TextsThatNameNoFileStoreNothing_data();
  void TextsThatNameNoFileStoreNothing();
  void BrowseChooseThenCancelKeepsTheChoice();
  void BrowseCancelAtFirstUseEmptiesTheBox();
  void EditorOpensOverTheLabel();
  void DoubleClickOpensTheEditorAsAClickDoes();
  void EditorCommitsOnEnter();
  void EditorCommitsWhenTheFocusMoves();
  void EditorTakesAnyFiveCharacters();
  void ListSelectionReplacesACommittedString();
  void OptionClickStoresItsNumber();
  void ClickOnTheSelectedOptionStoresItAgain_data();
  void ClickOnTheSelectedOptionStoresItAgain();
  void CheckBoxClicksStoreTheirValues();
  void TopmostSwitchKeepsThePlace();
  void ExitClosesTheWindow();
};

void WindowBehaviourTest::ProgressLayoutTallAndShort() {
  WindowUnderTest ui;
  auto* show_progress = ui.Find<CheckBoxControl>("show_progress_check_box");
  auto* all = ui.Find<QProgressBar>("overall_bar");
  auto* current = ui.Find<QProgressBar>("current_file_bar");
  const char* buttons[] = {"extract_button", "create_button", "help_button", "about_button",
                           "exit_button"};
  struct Layout {
    CheckState state;
    bool current_visible;
    int all_top, buttons_top, status_top, outer_height;
  };
  const Layout layouts[] = {{CheckState::kChecked, true, 4440, 4710, 5300, 5880},
                            {CheckState::kUnchecked, false, 4200, 4470, 5060, 5640}};
  for (const Layout& layout : layouts) {
    Click(*show_progress);
    QCOMPARE(show_progress->State(), layout.state);
    QCOMPARE(current->isVisible(), layout.current_visible);
    QVERIFY(NearTwips(*current, 4200));
    QVERIFY(NearTwips(*all, layout.all_top));
    for (const char* button : buttons)
      QVERIFY2(NearTwips(*ui.Find<QWidget>(button), layout.buttons_top), button);
    QVERIFY(NearTwips(StatusLine(ui), layout.status_top));
    QCOMPARE(OuterHeightTwips(ui.window()), static_cast<float>(layout.outer_height));
    QCOMPARE(ui.store().values.at("Show progress per file"),
             std::to_string(static_cast<int>(layout.state)));
  }
}

void WindowBehaviourTest::AboutEmptiesTheStatusLineAndHelpDoesNot() {
  WindowUnderTest ui;
  auto panels = [&ui] {
    return QString("%1%2%3")
        .arg(ui.Find<QLabel>("logo_panel")->isVisible())
        .arg(ui.Find<QLabel>("about_panel")->isVisible())
        .arg(ui.Find<QLabel>("help_panel")->isVisible());
  };
  ui.window().logic().ShowStatus("Data files are extracted", "");
  Click(*ui.Find<QPushButton>("help_button"));
  QCOMPARE(panels(), QString("001"));
  QCOMPARE(StatusLine(ui).text(), QString("Data files are extracted"));
  Click(*ui.Find<QPushButton>("about_button"));
  QCOMPARE(panels(), QString("010"));
  QCOMPARE(StatusLine(ui).text(), QString());
}

void WindowBehaviourTest::FocusOnTheFileNameBoxShowsTheLogo() {
  WindowUnderTest ui;
  Click(*ui.Find<QPushButton>("help_button"));
  QVERIFY(ui.Find<QLabel>("help_panel")->isVisible());
  Click(*ui.Find<QLineEdit>("file_name_box"));
  QVERIFY(ui.Find<QLabel>("logo_panel")->isVisible());
  QVERIFY(!ui.Find<QLabel>("help_panel")->isVisible());
}

void WindowBehaviourTest::AnyKeyInTheFileNameBoxEmptiesTheStatusLine() {
  WindowUnderTest ui;
  auto* box = ui.Find<QLineEdit>("file_name_box");
  Click(*box);
  for (Qt::Key key : {Qt::Key_Left, Qt::Key_A, Qt::Key_Shift}) {
    ui.window().logic().ShowStatus("The file can't be read", "/x: no such file");
    QTest::keyClick(box, key);
    QCOMPARE(StatusLine(ui).text(), QString());
    QCOMPARE(StatusLine(ui).toolTip(), QString());
  }
}

// With QUEEN.1 and QUEEN.1C side by side, typing the path of QUEEN.1C stores QUEEN.1 on the
// way, then QUEEN.1C; each as typed.
void WindowBehaviourTest::TypingAPathStoresEveryExistingFileOnTheWay() {
  TempDir masters;
  WriteBytes(masters / "QUEEN.1", ToBytes("QTBL"));
  WriteBytes(masters / "QUEEN.1C", ToBytes("QTBL"));
  WindowUnderTest ui;
  auto* box = ui.Find<QLineEdit>("file_name_box");
  Click(*box);
  QTest::keyClicks(box, QString::fromStdString((masters / "QUEEN.1C").string()));

  std::vector<std::string> names;
  for (const std::string& entry : ui.log()) {
    if (entry.rfind("write Last filename=", 0) == 0) names.push_back(entry.substr(20));
  }
  QCOMPARE(names, (std::vector<std::string>{"QUEEN.1", "QUEEN.1C"}));
  QCOMPARE(ui.store().values.at("Last directory"), masters.path().string());
  // The status line is not touched by the store; the box's keys empty it.
  QCOMPARE(StatusLine(ui).text(), QString());
}

void WindowBehaviourTest::TextsThatNameNoFileStoreNothing_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("ending in the separator") << "$DIR/";
  QTest::newRow("without a separator") << "QUEEN.1C";
  QTest::newRow("two characters") << "/Q";
  QTest::newRow("a missing file") << "$DIR/QUEEN.2";
  QTest::newRow("a directory") << "$DIR/JAS";
  QTest::newRow("a hidden file") << "$DIR/.QUEEN";
}

void WindowBehaviourTest::TextsThatNameNoFileStoreNothing() {
  QFETCH(QString, text);
  TempDir masters;
  WriteBytes(masters / ".QUEEN", ToBytes("QTBL"));
  std::filesystem::create_directory(masters / "JAS");
  WindowUnderTest ui;
  ui.Find<QLineEdit>("file_name_box")->setText(text.replace("$DIR", masters.path().c_str()));
  QVERIFY(!ui.store().values.contains("Last directory"));
  QVERIFY(!ui.store().values.contains("Last filename"));
}

void WindowBehaviourTest::BrowseChooseThenCancelKeepsTheChoice() {
  TempDir masters;
  WriteBytes(masters / "QUEEN.1C", ToBytes("QTBL"));
  std::string chosen = (masters / "QUEEN.1C").string();
  WindowUnderTest ui;
  auto* box = ui.Find<QLineEdit>("file_name_box");
  ui.window().logic().ShowStatus("Data files are extracted", "");
  Click(*ui.Find<QPushButton>("help_button"));

  QString title;
  AnswerFileDialog(QString::fromStdString(chosen), &title);
  Click(*ui.Find<QPushButton>("browse_button"));
  QCOMPARE(title, QString("Select ScummVM master data file"));
  QCOMPARE(box->text().toStdString(), chosen);
  QCOMPARE(ui.store().values.at("Last filename"), std::string("QUEEN.1C"));
  QVERIFY(ui.Find<QLabel>("logo_panel")->isVisible());
  QCOMPARE(StatusLine(ui).text(), QString());
  QCOMPARE(ui.window().focusWidget(), box);
  auto* dialog = ui.Find<QFileDialog>("open_dialog");
  QCOMPARE(dialog->nameFilters(), QStringList({"All files (*)"}));

  box->setText("/somewhere/else.1c");
  AnswerFileDialog("");
  Click(*ui.Find<QPushButton>("browse_button"));
  QCOMPARE(box->text().toStdString(), chosen);
  // The dialog opened in the stored directory.
  QCOMPARE(dialog->directory().absolutePath().toStdString(), masters.path().string());
}

void WindowBehaviourTest::BrowseCancelAtFirstUseEmptiesTheBox() {
  TempDir masters;
  WriteBytes(masters / "QUEEN.1C", ToBytes("QTBL"));
  WindowUnderTest ui(
      StoredValues{{"Last directory", masters.path().string()}, {"Last filename", "QUEEN.1C"}});
  QVERIFY(!ui.Find<QLineEdit>("file_name_box")->text().isEmpty());
  std::size_t writes_before = ui.log().size();
  AnswerFileDialog("");
  Click(*ui.Find<QPushButton>("browse_button"));
  QCOMPARE(ui.Find<QLineEdit>("file_name_box")->text(), QString());
  for (std::size_t i = writes_before; i < ui.log().size(); ++i) {
    QVERIFY2(ui.log()[i].rfind("read ", 0) == 0, ui.log()[i].c_str());
  }
}

void WindowBehaviourTest::EditorOpensOverTheLabel() {
  WindowUnderTest ui;
  auto* label = ui.Find<QLabel>("attributes_string_label");
  auto* editor = ui.Find<QLineEdit>("attributes_editor");
  Click(*label);
  QVERIFY(editor->isVisible());
  QCOMPARE(editor->pos(), label->pos());
  QCOMPARE(editor->size(), QSize(128, 19));  // its own size: 1920 x 285 twips
  QCOMPARE(editor->text(), QString("CEM10"));
  QCOMPARE(editor->cursorPosition(), 5);
  QCOMPARE(QApplication::focusWidget(), editor);
  // It takes at most five characters.
  QTest::keyClicks(editor, "XY");
  QCOMPARE(editor->text(), QString("CEM10"));
}

// A double click on the string, given to the window as the mouse gives it: its second click
// lands in the editor that the first one opened. The editor opens as for a single click,
// with the caret behind the fifth character and nothing selected, so a key adds to the
// string instead of replacing it. A double click inside the open editor still selects.
void WindowBehaviourTest::DoubleClickOpensTheEditorAsAClickDoes() {
  WindowUnderTest ui;
  auto* label = ui.Find<QLabel>("attributes_string_label");
  auto* editor = ui.Find<QLineEdit>("attributes_editor");
  QWindow* window = ui.window().windowHandle();
  QPoint on_label = label->mapTo(&ui.window(), QPoint(8, label->height() / 2));
  QTest::mouseDClick(window, Qt::LeftButton, {}, on_label);
  QVERIFY(editor->isVisible());
  QCOMPARE(QApplication::focusWidget(), editor);
  QCOMPARE(editor->selectedText(), QString());
  QCOMPARE(editor->cursorPosition(), 5);
  QTest::keyClick(editor, Qt::Key_Backspace);
  QCOMPARE(editor->text(), QString("CEM1"));

  // Later, in the open editor, a double click is the editor's own.
  QTest::keyClicks(editor, "0");
  QTest::mouseDClick(window, Qt::LeftButton, {}, on_label);
  QCOMPARE(editor->selectedText(), QString("CEM10"));
}

void WindowBehaviourTest::EditorCommitsOnEnter() {
  WindowUnderTest ui;
  auto* label = ui.Find<QLabel>("attributes_string_label");
  auto* information = ui.Find<QLabel>("information_label");
  auto* editor = ui.Find<QLineEdit>("attributes_editor");
  QTest::mouseDClick(label, Qt::LeftButton);
  QVERIFY(editor->isVisible());
  editor->selectAll();
  // While typing, the label follows each key and the description stays.
  QTest::keyClicks(editor, "PFM1");
  QCOMPARE(label->text(), QString("PFM1"));
  QCOMPARE(information->text(), QString("Original game (CD-Rom)"));
  QTest::keyClicks(editor, "0");
  QCOMPARE(information->text(), QString("Original game (CD-Rom)"));

  QTest::keyClick(editor, Qt::Key_Return);
  QVERIFY(!editor->isVisible());
  QCOMPARE(ui.window().logic().attributes_state().attributes_string, std::string("PFM10"));
  QCOMPARE(information->text(), QString("Official French translation (Floppy)"));
  // The lists keep their selections.
  QCOMPARE(ui.Find<QComboBox>("platform_list")->currentText(), QString("PC CD-Rom"));
}

// Four characters left, or none, and a click elsewhere: the typed text goes and the string
// is composed from the lists again, before the clicked control acts.
void WindowBehaviourTest::EditorCommitsWhenTheFocusMoves() {
  WindowUnderTest ui;
  auto* label = ui.Find<QLabel>("attributes_string_label");
  auto* editor = ui.Find<QLineEdit>("attributes_editor");
  auto* elsewhere = ui.Find<QWidget>("help_button");
  for (bool emptied : {false, true}) {
    TypeAttributes(ui, "PFM10");
    QCOMPARE(ui.window().logic().attributes_state().attributes_string, std::string("PFM10"));

    Click(*label);
    if (emptied) editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(label->text(), QString(emptied ? "" : "PFM1"));
    Click(*elsewhere);
    QVERIFY(!editor->isVisible());
    QCOMPARE(label->text(), QString("CEM10"));
    QCOMPARE(ui.window().logic().attributes_state().attributes_string, std::string("CEM10"));
    QCOMPARE(ui.Find<QLabel>("information_label")->text(), QString("Original game (CD-Rom)"));
    QVERIFY(ui.Find<QLabel>("help_panel")->isVisible());
  }
}

void WindowBehaviourTest::EditorTakesAnyFiveCharacters() {
  WindowUnderTest ui;
  TypeAttributes(ui, "cem10");
  QCOMPARE(ui.window().logic().attributes_state().attributes_string, std::string("cem10"));
  QCOMPARE(ui.Find<QLabel>("information_label")->text(), QString("Invalid platform byte"));
  // Five letters of a script beyond ASCII count as five characters.
  TypeAttributes(ui, QString::fromUtf8("Pγλώσ"));
  QCOMPARE(ui.window().logic().attributes_state().attributes_string, std::string("Pγλώσ"));
  QCOMPARE(ui.Find<QLabel>("information_label")->text(), QString("-"));
}

void WindowBehaviourTest::ListSelectionReplacesACommittedString() {
  WindowUnderTest ui;
  TypeAttributes(ui, "PRint");
  auto* platform = ui.Find<QComboBox>("platform_list");
  platform->setCurrentIndex(2);
  QCOMPARE(ui.window().logic().attributes_state().attributes_string, std::string("PEM10"));
  QCOMPARE(ui.Find<QLabel>("information_label")->text(), QString("Original game (Floppy)"));
  // The user's choice of the entry already selected composes afresh too.
  TypeAttributes(ui, "PRint");
  emit platform->activated(2);
  QCOMPARE(ui.window().logic().attributes_state().attributes_string, std::string("PEM10"));
}

// With option 3 stored, the click on option 2 stores 2, and option 3 can't be chosen again.
void WindowBehaviourTest::OptionClickStoresItsNumber() {
  WindowUnderTest ui(StoredValues{{"Attributes option", "3"}});
  QVERIFY(ui.Find<QRadioButton>("new_attributes_option")->isChecked());
  Click(*ui.Find<QRadioButton>("attributes_by_operation_option"));
  QVERIFY(!ui.Find<QRadioButton>("new_attributes_option")->isChecked());
  QCOMPARE(ui.store().values.at("Attributes option"), std::string("2"));
  Click(*ui.Find<QRadioButton>("new_attributes_option"));
  QVERIFY(ui.Find<QRadioButton>("attributes_by_operation_option")->isChecked());
}

// Every click on option 2 writes 2, also while it is selected already; from the mouse and
// from the keyboard alike. The start-up with option 2 stored writes nothing.
void WindowBehaviourTest::ClickOnTheSelectedOptionStoresItAgain_data() {
  QTest::addColumn<bool>("by_keyboard");
  QTest::newRow("mouse") << false;
  QTest::newRow("space key") << true;
}

void WindowBehaviourTest::ClickOnTheSelectedOptionStoresItAgain() {
  QFETCH(bool, by_keyboard);
  WindowUnderTest ui(StoredValues{{"Attributes option", "2"}});
  auto written = [&ui] {
    return std::count(ui.log().begin(), ui.log().end(), "write Attributes option=2");
  };
  QCOMPARE(written(), 0);
  auto* option = ui.Find<QRadioButton>("attributes_by_operation_option");
  for (int clicks = 1; clicks <= 2; ++clicks) {
    if (by_keyboard) {
      option->setFocus();
      QTest::keyClick(option, Qt::Key_Space);
    } else {
      Click(*option);
    }
    QVERIFY(option->isChecked());
    QCOMPARE(written(), clicks);
  }
  // A value someone else stored meanwhile is put right by the next click.
  ui.store().values["Attributes option"] = "0";
  Click(*option);
  QCOMPARE(ui.store().values.at("Attributes option"), std::string("2"));
  // A failing store leaves the selection on screen and the value as it was.
  ui.store().values["Attributes option"] = "3";
  ui.store().fail_writes = true;
  ui.store().fail_deletes = true;
  Click(*option);
  QVERIFY(ui.window().logic().OptionSelected(2));
  QCOMPARE(ui.store().values.at("Attributes option"), std::string("3"));
}

void WindowBehaviourTest::CheckBoxClicksStoreTheirValues() {
  WindowUnderTest ui(StoredValues{{"Backup", "2"}});
  auto* backup = ui.Find<CheckBoxControl>("backup_check_box");
  QCOMPARE(backup->State(), CheckState::kDimmed);
  // A click never leads to the dimmed state: from it to checked, then unchecked, checked.
  for (CheckState expected : {CheckState::kChecked, CheckState::kUnchecked, CheckState::kChecked}) {
    Click(*backup);
    QCOMPARE(backup->State(), expected);
    QCOMPARE(ui.store().values.at("Backup"), std::to_string(static_cast<int>(expected)));
  }
}

void WindowBehaviourTest::TopmostSwitchKeepsThePlace() {
  WindowUnderTest ui;
  QPoint place = ui.window().pos();
  QSize size = ui.window().size();
  auto* on_top = ui.Find<CheckBoxControl>("always_on_top_check_box");
  for (bool topmost : {true, false}) {
    Click(*on_top);
    QCOMPARE(ui.window().windowFlags().testFlag(Qt::WindowStaysOnTopHint), topmost);
    QVERIFY(ui.window().isVisible());
    QCOMPARE(ui.window().pos(), place);
    QCOMPARE(ui.window().size(), size);
    QCOMPARE(ui.store().values.at("Always on top"), std::string(topmost ? "1" : "0"));
    QCOMPARE(ui.window().focusWidget(), on_top);
  }
}

void WindowBehaviourTest::ExitClosesTheWindow() {
  WindowUnderTest ui;
  std::size_t log_size = ui.log().size();
  Click(*ui.Find<QPushButton>("exit_button"));
  QVERIFY(!ui.window().isVisible());
  QCOMPARE(ui.log().size(), log_size);  // nothing is stored at exit
}

TARVIK_WINDOW_TEST_MAIN(WindowBehaviourTest)
#include "window_behaviour_test.moc"
