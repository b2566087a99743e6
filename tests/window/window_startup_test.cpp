// The start-up over every kind of stored value: what the controls show afterwards and what
// the store holds.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "window/layout.h"
#include "window/qt/widgets.h"
#include "window_fixture.h"

using namespace tarvik;
using namespace tarvik::window;
using namespace tarvik::window::testing;

namespace {

// Stands for the master file directory in the table below. The real directory is a temporary one
// known only while a test runs, so the table keeps this mark and WithDirectory() puts the real
// path in.
constexpr char kDirectoryMark[] = "$DIR";

// One start of the window: "stored" goes into the store before the window is built, and the
// remaining fields are what must be found afterwards.
struct StartCase {
  const char* name;
  StoredValues stored;
  // What the controls show after the start.
  const char* filename;
  // Index from 0 to 3 of the one option that must be selected; the other three must not be.
  int option;
  // Each number is a CheckState cast to int, with 2 for a dimmed box. The order has to match the
  // "boxes" array in RestoresWhatIsStored().
  std::array<int, 4> checks;  // show progress, update, backup, always on top
  // What the store holds after the start.
  StoredValues after;
};

// An empty store gains just this entry. It must stay above kStartCases, which copies it while
// being initialised, and objects in one source file are initialised from top to bottom.
const StoredValues kFirstRunAfter = {{"Show progress per file", "0"}};

// Option 2 and the checks {0, 1, 1, 0} are the defaults. A stored value that can't be used leaves
// its control at the default and stays in the store untouched: "Backup" = "yes" still shows 1 and
// is still "yes" afterwards. "Show progress per file" differs, since "many" is replaced by "0",
// and a row without that value gains it as "0". The file name box stays empty unless both the
// directory and the file name are stored.
const StartCase kStartCases[] = {
    {"first run", {}, "", 2, {0, 1, 1, 0}, kFirstRunAfter},
    {"always on top 1",
     {{"Always on top", "1"}},
     "",
     2,
     {0, 1, 1, 1},
     {{"Always on top", "1"}, {"Show progress per file", "0"}}},
    {"show progress 1",
     {{"Show progress per file", "1"}},
     "",
     2,
     {1, 1, 1, 0},
     {{"Show progress per file", "1"}}},
    {"show progress 2 (dimmed)",
     {{"Show progress per file", "2"}},
     "",
     2,
     {2, 1, 1, 0},
     {{"Show progress per file", "2"}}},
    {"update 2 (dimmed)",
     {{"Update existing master data file", "2"}},
     "",
     2,
     {0, 2, 1, 0},
     {{"Update existing master data file", "2"}, {"Show progress per file", "0"}}},
    {"update 0",
     {{"Update existing master data file", "0"}},
     "",
     2,
     {0, 0, 1, 0},
     {{"Update existing master data file", "0"}, {"Show progress per file", "0"}}},
    {"always on top 2 (dimmed)",
     {{"Always on top", "2"}},
     "",
     2,
     {0, 1, 1, 2},
     {{"Always on top", "2"}, {"Show progress per file", "0"}}},
    {"backup not a number",
     {{"Backup", "yes"}},
     "",
     2,
     {0, 1, 1, 0},
     {{"Backup", "yes"}, {"Show progress per file", "0"}}},
    {"backup 0",
     {{"Backup", "0"}},
     "",
     2,
     {0, 1, 0, 0},
     {{"Backup", "0"}, {"Show progress per file", "0"}}},
    {"show progress not a number",
     {{"Show progress per file", "many"}},
     "",
     2,
     {0, 1, 1, 0},
     kFirstRunAfter},
    {"check box value 3",
     {{"Always on top", "3"}},
     "",
     2,
     {0, 1, 1, 0},
     {{"Always on top", "3"}, {"Show progress per file", "0"}}},
    {"option 7",
     {{"Attributes option", "7"}},
     "",
     2,
     {0, 1, 1, 0},
     {{"Attributes option", "7"}, {"Show progress per file", "0"}}},
    {"option 3 (disabled)",
     {{"Attributes option", "3"}},
     "",
     3,
     {0, 1, 1, 0},
     {{"Attributes option", "3"}, {"Show progress per file", "0"}}},
    {"option 0 (disabled)",
     {{"Attributes option", "0"}},
     "",
     0,
     {0, 1, 1, 0},
     {{"Attributes option", "0"}, {"Show progress per file", "0"}}},
    {"only the directory",
     {{"Last directory", "$DIR"}},
     "",
     2,
     {0, 1, 1, 0},
     {{"Last directory", "$DIR"}, {"Show progress per file", "0"}}},
    {"only the file name",
     {{"Last filename", "QUEEN.1C"}},
     "",
     2,
     {0, 1, 1, 0},
     {{"Last filename", "QUEEN.1C"}, {"Show progress per file", "0"}}},
    {"path of an existing file",
     {{"Last directory", "$DIR"}, {"Last filename", "QUEEN.1C"}},
     "$DIR/QUEEN.1C",
     2,
     {0, 1, 1, 0},
     {{"Last directory", "$DIR"}, {"Last filename", "QUEEN.1C"}, {"Show progress per file", "0"}}},
    {"path of a file that is gone",
     {{"Last directory", "$DIR"}, {"Last filename", "GONE.1C"}},
     "$DIR/GONE.1C",
     2,
     {0, 1, 1, 0},
     {{"Last directory", "$DIR"}, {"Last filename", "GONE.1C"}, {"Show progress per file", "0"}}},
};

// Replaces the first mark and returns text without one unchanged. With the directory "/tmp/a",
// "$DIR/QUEEN.1C" becomes "/tmp/a/QUEEN.1C".
std::string WithDirectory(std::string text, const std::string& directory) {
  if (auto at = text.find(kDirectoryMark); at != std::string::npos) {
    // strlen gives 4, the mark without its terminating zero; sizeof would give 5 and swallow the
    // slash that follows.
    text.replace(at, std::strlen(kDirectoryMark), directory);
  }
  return text;
}

// Fills in the values only; the names are copied as they are. The inner call picks the string
// overload above.
StoredValues WithDirectory(const StoredValues& values, const std::string& directory) {
  StoredValues result;
  for (const auto& [name, value] : values) result[name] = WithDirectory(value, directory);
  return result;
}

// Picks the log entries of the form "write <name>=<value>", in log order. The "=" in the prefix
// keeps a longer name that starts with the same words from matching.
std::vector<std::string> Writes(const std::vector<std::string>& log, const std::string& name) {
  std::vector<std::string> writes;
  for (const std::string& entry : log) {
    if (entry.rfind("write " + name + "=", 0) == 0) writes.push_back(entry);
  }
  return writes;
}

}  // namespace

// QtTest runs the private slots as tests and calls the slot with the suffix _data first to get the
// rows for its namesake. Each test builds its own window and store, so none depends on what
// another left behind.
class WindowStartupTest : public QObject {
  Q_OBJECT

 private slots:
  void RestoresWhatIsStored_data();
  void RestoresWhatIsStored();
  void ReadsTheValuesInItsOrder();
  void ComposesTheAttributesFromTheLists();
  void HelpAndAboutTexts();
  void UpdateModeFollowsItsCheckBox_data();
  void UpdateModeFollowsItsCheckBox();
};

// Passes only the index of each case, because an int can be a test column without registering
// StartCase as a meta type. The case name labels the row in the test output.
void WindowStartupTest::RestoresWhatIsStored_data() {
  QTest::addColumn<int>("row");
  for (std::size_t row = 0; row < std::size(kStartCases); ++row) {
    QTest::newRow(kStartCases[row].name) << static_cast<int>(row);
  }
}

void WindowStartupTest::RestoresWhatIsStored() {
  QFETCH(int, row);
  const StartCase& expected = kStartCases[row];
  // Declared before the window so that it is destroyed after it, and the directory exists for as
  // long as the window does. QUEEN.1C is created here and GONE.1C is not, which is what sets the
  // last two rows of the table apart.
  TempDir masters;
  tarvik::testing::WriteBytes(masters / "QUEEN.1C", tarvik::testing::ToBytes("QTBL"));
  std::string directory = masters.path().string();

  WindowUnderTest ui(WithDirectory(expected.stored, directory));

  QCOMPARE(ui.Find<QLineEdit>("file_name_box")->text().toStdString(),
           WithDirectory(expected.filename, directory));
  // Looks at all four options, so a second one selected by mistake fails too.
  for (int option = 0; option < 4; ++option) {
    QCOMPARE(ui.window().logic().OptionSelected(option), option == expected.option);
  }
  const char* boxes[] = {"show_progress_check_box", "update_master_check_box", "backup_check_box",
                         "always_on_top_check_box"};
  for (std::size_t box = 0; box < 4; ++box) {
    QCOMPARE(static_cast<int>(ui.Find<CheckBoxControl>(boxes[box])->State()), expected.checks[box]);
  }
  // Only the value 1 keeps the window on top; any value but 0 gives the tall layout.
  QCOMPARE(ui.window().windowFlags().testFlag(Qt::WindowStaysOnTopHint), expected.checks[3] == 1);
  QVERIFY(ui.window().isVisible());
  // A dimmed box counts as well: the row with the value 2 expects the progress bar and 5880 twips,
  // the same as the value 1.
  bool tall = expected.checks[0] != 0;
  QCOMPARE(ui.Find<QProgressBar>("current_file_bar")->isVisible(), tall);
  QCOMPARE(OuterHeightTwips(ui.window()), tall ? 5880.0f : 5640.0f);

  // Compares the complete contents, so an entry too many fails just like a missing or changed one.
  QCOMPARE(ui.store().values, WithDirectory(expected.after, directory));
  // A restored path that still names a file is stored again; one that doesn't is not.
  bool found = std::string(expected.name) == "path of an existing file";
  // The log is needed here because storing the same file name again leaves the store looking
  // exactly as before.
  QCOMPARE(Writes(ui.log(), "Last filename").size(), found ? 1u : 0u);
}

// The reads come in the order of the start-up: the path, then the option, then the four
// check boxes from the top down.
void WindowStartupTest::ReadsTheValuesInItsOrder() {
  // The path names no existing file, so it is read but not stored again, which keeps the list of
  // writes checked below down to one entry.
  WindowUnderTest ui(StoredValues{{"Last directory", "/nowhere"}, {"Last filename", "Q.1"}});
  std::vector<std::string> reads;
  for (const std::string& entry : ui.log()) {
    if (entry.rfind("read ", 0) == 0) reads.push_back(entry);
  }
  // The lists are compared whole, so a value read twice or an additional read fails as well as a
  // changed order.
  std::vector<std::string> expected = {"read Last directory",
                                       "read Last filename",
                                       "read Attributes option",
                                       "read Show progress per file",
                                       "read Update existing master data file",
                                       "read Backup",
                                       "read Always on top"};
  QCOMPARE(reads, expected);
  // Nothing else than "Show progress per file" is written at a start with the defaults.
  std::vector<std::string> writes;
  for (const std::string& entry : ui.log()) {
    if (entry.rfind("write ", 0) == 0) writes.push_back(entry);
  }
  QCOMPARE(writes, std::vector<std::string>{"write Show progress per file=0"});
}

void WindowStartupTest::ComposesTheAttributesFromTheLists() {
  WindowUnderTest ui;
  // Collects the texts in the order shown, so the comparisons fix the order of the entries and not
  // just their presence.
  auto entries = [](QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
    return texts;
  };
  // The parentheses around the braces keep the preprocessor from taking the commas in the list as
  // further arguments of QCOMPARE.
  QCOMPARE(entries(ui.Find<QComboBox>("version_list")),
           QStringList({"Demo", "Full game", "Interview"}));
  QCOMPARE(entries(ui.Find<QComboBox>("platform_list")),
           QStringList({"Amiga", "PC CD-Rom", "PC Floppy"}));
  QCOMPARE(entries(ui.Find<QComboBox>("language_list")),
           QStringList({"Brazilian Portugese", "English", "French", "German", "Greek", "Hebrew",
                        "Italian", "Russian", "Spanish"}));
  // Index 1 is the second entry: "Full game", "PC CD-Rom" and "English". The attributes string and
  // the information text below belong to this combination.
  for (const char* list : {"version_list", "platform_list", "language_list"}) {
    QCOMPARE(ui.Find<QComboBox>(list)->currentIndex(), 1);
  }
  QCOMPARE(ui.window().logic().attributes_state().attributes_string, std::string("CEM10"));
  QCOMPARE(ui.Find<QLabel>("attributes_string_label")->text(), QString("CEM10"));
  QCOMPARE(ui.Find<QLabel>("information_label")->text(), QString("Original game (CD-Rom)"));
}

void WindowStartupTest::HelpAndAboutTexts() {
  WindowUnderTest ui;
  QCOMPARE(ui.Find<QLabel>("help_panel")->text(),
           QString("Type the full path for the ScummVM master data file.\n"
                   "Press the \"Extract\" button and the files will be\n"
                   "created in subdirectories. After editing them, press\n"
                   "the \"Create\" button and a second master data\n"
                   "file with .NEW at the end of its name will be created\n"
                   "in the same directory."));
  QStringList about = ui.Find<QLabel>("about_panel")->text().split('\n');
  // Has to come before the lines are indexed: a failed QCOMPARE leaves the function, so a shorter
  // text can't lead to an access past the end. split() keeps empty parts, so the empty sixth one
  // means the text ends with a line break.
  QCOMPARE(about.size(), 6);
  QCOMPARE(about[0], QString("Tarvik data files extractor and inserter v.0.9.1"));
  QCOMPARE(about[1], QString("by Wendlemar."));
  QCOMPARE(about[2], QString("Tarvik can extract the data files that are inside a ScummVM "
                             "master data file or create it from them."));
  QCOMPARE(about[3], QString());
  // The notice names the year of first publication, which stays as the calendar moves on.
  QCOMPARE(about[4], QString("Copyright (C) 2026 Wendlemar"));
  QCOMPARE(about[5], QString());
}

// Only the value 1 gives the update mode with the backup box in view. The dimmed value 2 behaves
// like 0 here. Column names and types must match the QFETCH lines in the test.
void WindowStartupTest::UpdateModeFollowsItsCheckBox_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("backup_visible");
  QTest::addColumn<QString>("tooltip");
  const QString update_tip = "The master data file will be updated";
  const QString create_tip =
      "A new master data file, named as the original with the extension \".new\" will be "
      "created in the same directory";
  QTest::newRow("checked") << "1"
                           << "Update existing master data file" << true << update_tip;
  QTest::newRow("unchecked") << "0"
                             << "Create new master data file" << false << create_tip;
  QTest::newRow("dimmed") << "2"
                          << "Create new master data file" << false << create_tip;
}

void WindowStartupTest::UpdateModeFollowsItsCheckBox() {
  QFETCH(QString, stored);
  QFETCH(QString, caption);
  QFETCH(bool, backup_visible);
  QFETCH(QString, tooltip);
  WindowUnderTest ui(StoredValues{{"Update existing master data file", stored.toStdString()}});
  auto* update = ui.Find<CheckBoxControl>("update_master_check_box");
  QCOMPARE(ui.Find<QPushButton>("create_button")->text(), caption);
  // isVisible() is true only if the window itself is shown too, so this relies on the window being
  // open after the start.
  QCOMPARE(ui.Find<QWidget>("backup_check_box")->isVisible(), backup_visible);
  QCOMPARE(update->toolTip(), tooltip);

  // A click switches to the other mode and stores it.
  Click(*update);
  // The mode is taken from the box after the click, not from the row, so the test doesn't
  // prescribe which state follows a dimmed one. It requires the caption, the backup box and the
  // store to agree with whatever state results.
  bool now_update = update->State() == CheckState::kChecked;
  QCOMPARE(
      ui.Find<QPushButton>("create_button")->text(),
      QString(now_update ? "Update existing master data file" : "Create new master data file"));
  QCOMPARE(ui.Find<QWidget>("backup_check_box")->isVisible(), now_update);
  // Checked straight after the click, so the new state must be stored at once and not only when
  // the window closes. at() throws if the entry is missing.
  QCOMPARE(ui.store().values.at("Update existing master data file"),
           std::to_string(static_cast<int>(update->State())));
}

// The moc output is included at the end because the Q_OBJECT class is defined in this source file,
// and the generated code needs that definition before it.
TARVIK_WINDOW_TEST_MAIN(WindowStartupTest)
#include "window_startup_test.moc"
