// The window's logic against a recording view: the start-up, the handlers of the controls, the
// busy sequence and the paint pacing, without any toolkit or display.

#include "window/window_logic.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include "support/content_fixtures.h"
#include "support/fixtures.h"
#include "support/memory_settings_store.h"

namespace tarvik::window {
namespace {

using testing::MasterFixture;
using testing::TempDir;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

// NameOf picks entries by the enumerator's number, so the order here has to follow the values of
// Bar. The same holds for the three tables below and their enums: a reordered enum would log the
// wrong names.
constexpr const char* kBarNames[] = {"All", "Current"};
constexpr const char* kListNames[] = {"Platform", "Language", "Version"};
constexpr const char* kPanelNames[] = {"Logo", "About", "Help"};
constexpr const char* kBoxNames[] = {"ShowProgress", "UpdateDataFile", "Backup", "AlwaysOnTop"};

// The value is used as an index with no range check, so each enumerator passed needs an entry in
// its table. The result is a std::string, which lets the callers join it to literals with +.
std::string NameOf(const char* const* names, auto value) {
  return names[static_cast<std::size_t>(value)];
}

// Every call of the logic as one line of text; the dialog and the questions answer from
// queues a row fills.
class RecordingView : public View {
 public:
  // The view only appends here. Tests remember the size as a mark and later look at what came
  // after it, so clearing the list in between would make those marks point past the new events.
  Strings events;
  // An entry of nullopt is a cancelled dialog, and so is an empty queue. The nullopt is there to
  // spell out a cancel that follows a chosen file.
  std::deque<std::optional<std::string>> chosen_files;
  std::deque<Answer> answers;

  void ShowInfoTexts(const std::string&, const std::string&) override { Log("info texts"); }
  void ShowInfoPanel(InfoPanel panel) override { Log("panel " + NameOf(kPanelNames, panel)); }
  void ShowFilename(const std::string& text) override { Log("filename " + text); }
  void FocusFilename() override { Log("focus filename"); }
  // The separator and tooltip are added only when there is a tooltip. An emptied status line is
  // therefore logged as "status " with the trailing space, which the rows have to spell exactly.
  void ShowStatus(const std::string& text, const std::string& tooltip) override {
    Log("status " + text + (tooltip.empty() ? "" : " | " + tooltip));
  }
  // The state is logged as its number: 0 for unchecked, 1 for checked and 2 for dimmed, the same
  // numbers the settings hold.
  void ShowCheckState(CheckBox box, CheckState state) override {
    Log("check " + NameOf(kBoxNames, box) + "=" + std::to_string(static_cast<int>(state)));
  }
  void ShowOptionSelected(int option) override { Log("option " + std::to_string(option)); }
  // The number of entries is logged but not their texts, so a changed entry goes unnoticed here
  // while an added or dropped one shows.
  void FillList(AttributeList list, const std::vector<std::string_view>& entries) override {
    Log("fill " + NameOf(kListNames, list) + " " + std::to_string(entries.size()));
  }
  void ShowListSelected(AttributeList list, int index) override {
    Log("select " + NameOf(kListNames, list) + " " + std::to_string(index));
  }
  void ShowAttributesCaption(const std::string& caption) override { Log("caption " + caption); }
  void ShowInformationCaption(const std::string& caption) override {
    Log("information " + caption);
  }
  void OpenAttributesEditor(const std::string& text, int caret) override {
    Log("editor open " + text + " " + std::to_string(caret));
  }
  void CloseAttributesEditor() override { Log("editor close"); }
  // The sign at the end tells whether the backup box is visible: " +" when it is, " -" when it is
  // hidden.
  void ShowUpdateMode(const UpdateModeLook& look) override {
    Log("update mode " + std::string(look.insert_caption) + (look.backup_visible ? " +" : " -"));
  }
  // The four numbers are, in order, the tops of the overall bar, the buttons and the status line,
  // then the outer height. Each is cut to a whole number, so a difference in the fraction would
  // not show in the log.
  void ShowProgressLayout(const ProgressLayout& layout) override {
    Log("layout " + std::string(layout.current_visible ? "tall " : "short ") +
        std::to_string(static_cast<int>(layout.all_top)) + " " +
        std::to_string(static_cast<int>(layout.buttons_top)) + " " +
        std::to_string(static_cast<int>(layout.status_top)) + " " +
        std::to_string(static_cast<int>(layout.outer_height)));
  }
  void ShowProgressStep(Bar bar, int step) override {
    Log("step " + NameOf(kBarNames, bar) + " " + std::to_string(step));
  }
  // The busy flag is logged because the two paints mean different things in the busy sequence:
  // "paint busy" after entering, plain "paint" just before leaving.
  void PaintNow(bool busy) override { Log(busy ? "paint busy" : "paint"); }
  void PaintLater() override { Log("paint later"); }
  void EnterBusy() override { Log("busy enter"); }
  void LeaveBusy() override { Log("busy leave"); }
  void SetTopmost(bool topmost) override { Log(topmost ? "topmost on" : "topmost off"); }
  // The title and the kind of buttons are logged, the wording of the question is not. The call is
  // logged before the answer is looked up, so a question with no answer queued is recorded too.
  Answer Ask(const std::string& title, const std::string&, QuestionButtons buttons) override {
    bool ok_cancel = buttons == QuestionButtons::kOkCancel;
    Log("ask " + title + (ok_cancel ? " OK/Cancel" : " Yes/No"));
    // With no answer queued the question is refused, in the form its buttons allow: Cancel for
    // OK/Cancel, No for Yes/No. A test must queue an answer to let a command go on.
    Answer none = ok_cancel ? Answer::kCancel : Answer::kNo;
    if (answers.empty()) return none;
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // The log shows what the dialog would start with: folder, file name, title and filter. Empty
  // parts leave their separators, so a start with neither folder nor name reads "dialog  |  |
  // ...".
  std::optional<std::string> ChooseFile(const OpenDialog& dialog) override {
    Log("dialog " + dialog.directory + " | " + dialog.file_name + " | " +
        std::string(dialog.title) + " | " + std::string(dialog.filter_name));
    std::optional<std::string> chosen;
    if (!chosen_files.empty()) {
      chosen = chosen_files.front();
      chosen_files.pop_front();
    }
    return chosen;
  }
  void Close() override { Log("close"); }

 private:
  void Log(std::string event) { events.push_back(std::move(event)); }
};

// The logic over a recording view and a store in memory, started with the values given; a
// master data file QUEEN.1C with one record lies in its work folder.
struct LogicUnderTest {
  // By the time this body runs, the member initialisers have already built the logic over an empty
  // store. The stored values are put in before Load, which is where they take effect.
  explicit LogicUnderTest(std::map<std::string, std::string, std::less<>> stored = {}) {
    store.values = std::move(stored);
    MasterFixture fixture;
    fixture.records = {{.name = "QUEEN.JAS", .data = "jas"}};
    WriteBytes(Master(), fixture.Build());
    // An empty initialiser is an interval of zero, so putting off paints within a frame plays no
    // part unless a test sets a longer interval, as ChangesWithinAFrameArePaintedTogether does.
    logic.SetPaintInterval({});
    // The laid-out states come first and Load then changes them to what is stored. Stored option 1
    // thus gives "option 2" followed by "option 1" in the log.
    logic.ShowInitialStates();
    logic.Load();
  }
  std::string Master() const { return (work / "QUEEN.1C").string(); }
  std::string Work() const { return work.path().string(); }

  // The events since `from` that begin with one of `prefixes` (all when there is none).
  Strings EventsSince(std::size_t from, const Strings& prefixes) const {
    Strings found;
    for (std::size_t i = from; i < view.events.size(); ++i) {
      const std::string& event = view.events[i];
      bool wanted = prefixes.empty();
      // Searching backwards from position 0 can match only at the start of the event, so this is a
      // test for a prefix. "paint" therefore also takes in "paint busy" and "paint later".
      for (const std::string& prefix : prefixes) wanted |= event.rfind(prefix, 0) == 0;
      if (wanted) found.push_back(event);
    }
    return found;
  }

  // Members are built in the order they are declared. The logic is given the view, the store and
  // the tree's path, so it has to stay last; it is then also destroyed first, while the others
  // still exist.
  TempDir work;
  TempDir tree;
  MemorySettingsStore store;
  RecordingView view;
  WindowLogic logic{view, store, tree.path()};
};

// A row: what is stored at the start, what the user does once the window has started, and
// what the view is told meanwhile (the events that begin with the prefixes given) and what the
// store is asked (none: not checked). `{work}` in a text stands for the work folder,
// `{master}` for the master data file in it.
struct BehaviourCase {
  const char* name;
  std::map<std::string, std::string, std::less<>> stored;
  std::function<void(LogicUnderTest&)> act;
  // These choose which events are compared. An empty list compares all of them, so a row with both
  // lists empty, such as BackupOnlyStores, demands that the view is told nothing.
  Strings prefixes;
  Strings view_events;
  // An empty Strings{} is a check of its own: the store must not have been touched at all. Only
  // nullopt leaves the log unchecked.
  std::optional<Strings> store_log;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
  // messages in place of the raw bytes of the struct.
  friend void PrintTo(const BehaviourCase& row, std::ostream* out) { *out << row.name; }
};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // The search goes on after the inserted text. Without this step a replacement that contains
    // the marker itself would be found again and the loop would not end. The marker must not be
    // empty, since an empty text is found at any position.
    at += to.size();
  }
}

std::string WithPlaces(std::string text, const LogicUnderTest& under_test) {
  ReplaceAll(text, "{master}", under_test.Master());
  ReplaceAll(text, "{work}", under_test.Work());
  return text;
}

class Behaviour : public ::testing::TestWithParam<BehaviourCase> {};

TEST_P(Behaviour, ShowsAndStoresWhatTheWindowDoes) {
  const BehaviourCase& row = GetParam();
  LogicUnderTest under_test(row.stored);
  // The start-up has already filled the view's events and the store's log. The events are skipped
  // by this mark and the log is cleared, so the row sees just what its action caused.
  std::size_t from = under_test.view.events.size();
  under_test.store.log.clear();
  row.act(under_test);
  Strings expected;
  // The places can be filled in only now, because the temporary folders got their names when the
  // logic under test was built, long after the rows were written down.
  for (const std::string& event : row.view_events) {
    expected.push_back(WithPlaces(event, under_test));
  }
  EXPECT_EQ(under_test.EventsSince(from, row.prefixes), expected);
  if (row.store_log) {
    Strings expected_log;
    for (const std::string& line : *row.store_log) {
      expected_log.push_back(WithPlaces(line, under_test));
    }
    EXPECT_EQ(under_test.store.log, expected_log);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Window, Behaviour,
    ::testing::Values(
        // The handlers of the buttons and the file-name box.
        BehaviourCase{"AboutEmptiesTheStatusLine",
                      {},
                      [](LogicUnderTest& t) {
                        // A text is shown first so that the emptying can be seen. The expected
                        // "status " at the end is that empty text, and it comes after the panel
                        // has changed.
                        t.logic.ShowStatus("Data files are extracted");
                        t.logic.AboutButtonClick();
                      },
                      {"panel", "status"},
                      {"status Data files are extracted", "panel About", "status "},
                      Strings{}},
        BehaviourCase{"HelpKeepsTheStatusLine",
                      {},
                      [](LogicUnderTest& t) {
                        t.logic.ShowStatus("Data files are extracted");
                        t.logic.HelpButtonClick();
                      },
                      {"panel", "status"},
                      {"status Data files are extracted", "panel Help"},
                      Strings{}},
        BehaviourCase{"ExitClosesAndStoresNothing",
                      {},
                      [](LogicUnderTest& t) { t.logic.ExitButtonClick(); },
                      {},
                      {"close"},
                      Strings{}},
        BehaviourCase{"AnyKeyInTheFileNameBoxEmptiesTheStatusLine",
                      {},
                      [](LogicUnderTest& t) {
                        t.logic.ShowStatus("The file doesn't exist.");
                        t.logic.FileNameBoxKeyDown();
                      },
                      {"status"},
                      {"status The file doesn't exist.", "status "},
                      Strings{}},
        BehaviourCase{"TheFileNameBoxShowsTheLogoOnFocus",
                      {},
                      [](LogicUnderTest& t) {
                        t.logic.HelpButtonClick();
                        t.logic.FileNameBoxGotFocus();
                      },
                      {"panel"},
                      {"panel Help", "panel Logo"},
                      Strings{}},
        BehaviourCase{"ATypedPathIsStoredOnlyWhileItNamesAFile",
                      {},
                      [](LogicUnderTest& t) {
                        // Of the four texts only the second reaches the store. The first lacks the
                        // last character (QUEEN.1), the third names a folder and "Q" names no
                        // file. Each value is stored as delete then write, with both deletes ahead
                        // of both writes.
                        t.logic.FileNameBoxChange(t.Master().substr(0, t.Master().size() - 1));
                        t.logic.FileNameBoxChange(t.Master());
                        t.logic.FileNameBoxChange(t.Work() + "/");
                        t.logic.FileNameBoxChange("Q");
                      },
                      {"status"},
                      {},
                      Strings{"delete Last directory", "delete Last filename",
                              "write Last directory={work}", "write Last filename=QUEEN.1C"}},
        // Browse: the dialog's start, and its file name kept from one use to the next.
        BehaviourCase{"BrowseCancelledAtTheFirstUseEmptiesTheBox",
                      {{"Last directory", "/nowhere"}, {"Last filename", "Q.1C"}},
                      [](LogicUnderTest& t) {
                        // The help panel is opened first so that Browse's return to the logo
                        // shows. The stored folder opens the dialog but the stored name Q.1C does
                        // not, and no file is queued, so the dialog counts as cancelled and the
                        // box is emptied.
                        t.logic.HelpButtonClick();
                        t.logic.BrowseButtonClick();
                      },
                      {"panel", "dialog", "filename", "focus", "status"},
                      {"panel Help", "panel Logo",
                       "dialog /nowhere |  | Select ScummVM master data file | All files",
                       "filename ", "focus filename"},
                      Strings{"read Last directory"}},
        BehaviourCase{
            "BrowseCancelledLaterPutsBackTheFileChosenBefore",
            {},
            [](LogicUnderTest& t) {
              // The first use takes the master data file, the second is cancelled. The second
              // dialog starts in the chosen file's folder with its name filled in. No second
              // "filename" event follows, as the box already shows that path.
              t.view.chosen_files = {t.Master(), std::nullopt};
              t.logic.BrowseButtonClick();
              t.logic.ShowStatus("x");
              t.logic.BrowseButtonClick();
            },
            {"dialog", "filename"},
            {"dialog  |  | Select ScummVM master data file | All files", "filename {master}",
             "dialog {work} | QUEEN.1C | Select ScummVM master data file | All files"},
            std::nullopt},
        // The check boxes of the Settings frame, each with its handling and its store.
        BehaviourCase{"UncheckingProgressPerFileGivesTheShortLayout",
                      {},
                      [](LogicUnderTest& t) {
                        // The box starts unchecked, so it is ticked first to give a change in both
                        // directions. Without the per-file bar each of the four measures is 240
                        // smaller: 4440 becomes 4200, and 5880 becomes 5640.
                        t.logic.CheckBoxClick(CheckBox::kShowProgress, CheckState::kChecked);
                        t.logic.CheckBoxClick(CheckBox::kShowProgress, CheckState::kUnchecked);
                      },
                      {"layout"},
                      {"layout tall 4440 4710 5300 5880", "layout short 4200 4470 5060 5640"},
                      Strings{"delete Show progress per file", "write Show progress per file=1",
                              "delete Show progress per file", "write Show progress per file=0"}},
        BehaviourCase{"TheUpdateModeFollowsItsBox",
                      {},
                      [](LogicUnderTest& t) {
                        // This box starts checked, so it is unticked first. Creating a new file
                        // hides the backup box (" -") and updating shows it again (" +").
                        t.logic.CheckBoxClick(CheckBox::kUpdateDataFile, CheckState::kUnchecked);
                        t.logic.CheckBoxClick(CheckBox::kUpdateDataFile, CheckState::kChecked);
                      },
                      {"update mode"},
                      {"update mode Create new master data file -",
                       "update mode Update existing master data file +"},
                      Strings{"delete Update existing master data file",
                              "write Update existing master data file=0",
                              "delete Update existing master data file",
                              "write Update existing master data file=1"}},
        BehaviourCase{"BackupOnlyStores",
                      {},
                      [](LogicUnderTest& t) {
                        t.logic.CheckBoxClick(CheckBox::kBackup, CheckState::kUnchecked);
                      },
                      {},
                      {},
                      Strings{"delete Backup", "write Backup=0"}},
        BehaviourCase{"AlwaysOnTopSwitchesAndStores",
                      {},
                      [](LogicUnderTest& t) {
                        t.logic.CheckBoxClick(CheckBox::kAlwaysOnTop, CheckState::kChecked);
                        t.logic.CheckBoxClick(CheckBox::kAlwaysOnTop, CheckState::kUnchecked);
                      },
                      {},
                      {"topmost on", "topmost off"},
                      Strings{"delete Always on top", "write Always on top=1",
                              "delete Always on top", "write Always on top=0"}},
        // The option buttons store their number on every click, the selected one's too;
        // failures of the store are ignored.
        BehaviourCase{"AnOptionClickStoresItsNumber",
                      {{"Attributes option", "7"}},
                      [](LogicUnderTest& t) {
                        // Clicking 0 twice stores it twice, since a click on the option already
                        // selected is not filtered out.
                        t.logic.AttributesOptionClick(0);
                        t.logic.AttributesOptionClick(0);
                        // From here deletes fail, yet the write of 3 is still tried. Once writes
                        // fail too, the click on 1 still makes both attempts, and the view is told
                        // nothing of either failure.
                        t.store.fail_deletes = true;
                        t.logic.AttributesOptionClick(3);
                        t.store.fail_writes = true;
                        t.logic.AttributesOptionClick(1);
                      },
                      {},
                      {},
                      Strings{"delete Attributes option", "write Attributes option=0",
                              "delete Attributes option", "write Attributes option=0",
                              "delete Attributes option", "write Attributes option=3",
                              "delete Attributes option", "write Attributes option=1"}},
        // The attributes panel: lists, label and editor.
        BehaviourCase{"AListChoiceComposesTheString",
                      {},
                      [](LogicUnderTest& t) {
                        // The start string is CEM10. Platform entry 2 replaces the first character
                        // with P, then language entry 4 replaces the second with g; the M10 from
                        // the version stays as it was.
                        t.logic.ListClick(AttributeList::kPlatform, 2);
                        t.logic.ListClick(AttributeList::kLanguage, 4);
                      },
                      {"caption"},
                      {"caption PEM10", "caption PgM10"},
                      Strings{}},
        BehaviourCase{"TheEditorOpensOverTheLabelAndCommitsFiveCharacters",
                      {},
                      [](LogicUnderTest& t) {
                        // The editor opens with the label's text and the caret at 5, behind the
                        // last character of CEM10. PFM10 has the required five characters, so the
                        // commit keeps it and closes the editor.
                        t.logic.AttributesStringLabelClick();
                        t.logic.AttributesEditorChange("PFM10");
                        t.logic.AttributesEditorCommit();
                      },
                      {"editor", "caption"},
                      {"editor open CEM10 5", "caption CEM10", "caption PFM10", "caption PFM10",
                       "editor close"},
                      Strings{}},
        BehaviourCase{"AnotherLengthIsComposedAfresh",
                      {},
                      [](LogicUnderTest& t) {
                        // PF is shown while it is being typed, but with two characters it cannot
                        // stand after the commit. The string is then built again from the lists,
                        // which were not touched, and comes back as CEM10.
                        t.logic.AttributesStringLabelClick();
                        t.logic.AttributesEditorChange("PF");
                        t.logic.AttributesEditorCommit();
                      },
                      {"caption", "information"},
                      {"caption CEM10", "information Original game (CD-Rom)", "caption PF",
                       "information Original game (CD-Rom)", "caption PF",
                       "information Original game (CD-Rom)", "caption CEM10",
                       "information Original game (CD-Rom)", "information Original game (CD-Rom)"},
                      Strings{}},
        // The commands: busy around them, the logo once their work begins, the tree's folder
        // in the status line's tooltip after one that succeeded.
        BehaviourCase{
            "ExtractOfAMissingFileSaysSoAndShowsNoLogo",
            {},
            [](LogicUnderTest& t) {
              // Help is opened first so that a switch to the logo would be visible. None comes,
              // because Extract finds the file missing before its work begins.
              t.logic.HelpButtonClick();
              t.logic.FileNameBoxChange(t.Work() + "/NOWHERE.1C");
              t.logic.ExtractButtonClick();
            },
            {"busy", "panel", "status"},
            {"panel Help", "busy enter",
             "status The file doesn't exist. | {work}/NOWHERE.1C: no such file", "busy leave"},
            std::nullopt},
        BehaviourCase{
            "UpdateShowsTheLogoFirst",
            {},
            [](LogicUnderTest& t) {
              // The same steps as in the row before, but here "panel Logo" is expected between
              // entering busy and the message: this command shows the logo before it finds that
              // the file is missing.
              t.logic.HelpButtonClick();
              t.logic.FileNameBoxChange(t.Work() + "/NOWHERE.1C");
              t.logic.CreateButtonClick();
            },
            {"busy", "panel", "status"},
            {"panel Help", "busy enter", "panel Logo",
             "status The file doesn't exist. | {work}/NOWHERE.1C: no such file", "busy leave"},
            std::nullopt},
        BehaviourCase{"ExtractWithNewAttributesAsksFirst",
                      {{"Attributes option", "3"}},
                      [](LogicUnderTest& t) {
                        // Option 3 together with a choice in the list brings up the warning. No
                        // answer is queued, so the view replies Cancel and the command leaves busy
                        // without having shown the logo.
                        t.logic.ListClick(AttributeList::kPlatform, 0);
                        t.logic.FileNameBoxChange(t.Master());
                        t.logic.ExtractButtonClick();
                      },
                      {"busy", "ask", "panel"},
                      {"busy enter", "ask Warning OK/Cancel", "busy leave"},
                      std::nullopt}),
    [](const ::testing::TestParamInfo<BehaviourCase>& info) { return info.param.name; });

TEST(WindowLogicStart, NothingStoredLeavesTheLaidOutStates) {
  LogicUnderTest t;
  // Counting from event 0 takes in the start-up itself. The update mode and the layout each appear
  // once, although no box was changed by a stored value.
  EXPECT_EQ(
      t.EventsSince(0, {"check", "option", "update mode", "layout", "topmost"}),
      (Strings{"check ShowProgress=0", "check UpdateDataFile=1", "check Backup=1",
               "check AlwaysOnTop=0", "option 2", "update mode Update existing master data file +",
               "layout short 4200 4470 5060 5640"}));
  EXPECT_EQ(t.logic.AttributesCaption(), "CEM10");
  EXPECT_EQ(t.logic.attributes_state().attributes_string, "CEM10");
  EXPECT_EQ(t.logic.Selection(AttributeList::kLanguage).text, "English");
  // Starting is not a mere read of the store: even with nothing stored, it ends by writing the
  // state of the progress box.
  EXPECT_EQ(t.store.log.back(), "write Show progress per file=0");
}

// Stored values set the controls from code, which runs their handling when they change; a
// dimmed box (2) counts as not 0 for the layout and as not 1 for the update mode and the top.
TEST(WindowLogicStart, StoredValuesRunTheHandlingOfTheControlsTheyChange) {
  LogicUnderTest t({{"Show progress per file", "2"},
                    {"Update existing master data file", "2"},
                    {"Backup", "1"},
                    {"Always on top", "2"},
                    {"Attributes option", "1"}});
  // The update mode and the layout come twice: first when the stored values change their boxes,
  // then once more at the end of the start-up. Backup was stored as 1, its laid-out state.
  EXPECT_EQ(
      t.EventsSince(0, {"option", "layout", "update mode", "topmost"}),
      (Strings{"option 2", "option 1", "layout tall 4440 4710 5300 5880",
               "update mode Create new master data file -", "topmost off",
               "update mode Create new master data file -", "layout tall 4440 4710 5300 5880"}));
  EXPECT_TRUE(t.logic.OptionSelected(1));
  EXPECT_EQ(t.logic.CheckStateOf(CheckBox::kBackup), CheckState::kChecked);
}

TEST(WindowLogicStart, ARestoredPathThatNamesAFileIsStoredAgain) {
  // LogicUnderTest does not fit here, because it takes the stored values before its work folder
  // exists, and this test has to store that folder's path. The parts are therefore set up by hand
  // in the same order.
  TempDir work;
  WriteBytes(work / "QUEEN.1C", testing::ToBytes("x"));
  MemorySettingsStore store;
  store.values = {{"Last directory", work.path().string()}, {"Last filename", "QUEEN.1C"}};
  RecordingView view;
  TempDir tree;
  WindowLogic logic(view, store, tree.path());
  logic.ShowInitialStates();
  logic.Load();
  EXPECT_EQ(logic.file_name(), (work / "QUEEN.1C").string());
  // The two reads put the path together, and setting the box with it runs the same storing as
  // typing does: two deletes, two writes. The seventh entry shows that loading then goes on to the
  // options. Later entries are not compared.
  EXPECT_EQ(Strings(store.log.begin(), store.log.begin() + 7),
            (Strings{"read Last directory", "read Last filename", "delete Last directory",
                     "delete Last filename", "write Last directory=" + work.path().string(),
                     "write Last filename=QUEEN.1C", "read Attributes option"}));
}

// The command's options come from the controls: the path in the box, the tree, the modes.
TEST(WindowLogicCommands, ExtractAndCreateTakeTheControlsAndNameTheTreeFolder) {
  LogicUnderTest t;
  t.logic.FileNameBoxChange(t.Master());
  // With the box unticked, Create writes a new file next to the master data file, under its name
  // with .NEW added, instead of updating it.
  t.logic.CheckBoxClick(CheckBox::kUpdateDataFile, CheckState::kUnchecked);
  t.logic.ExtractButtonClick();
  EXPECT_EQ(t.logic.Status(), "Data files are extracted");
  // The status with the folder in its tooltip is the very last event, so it comes after busy has
  // been left.
  EXPECT_EQ(t.view.events.back(),
            "status Data files are extracted | Tree folder: " + t.tree.path().string());
  // The record is extracted below a folder named after its extension, so QUEEN.JAS lands in JAS.
  // Create reads this tree, which is why Extract has to run first.
  EXPECT_TRUE(std::filesystem::exists(t.tree / "JAS" / "QUEEN.JAS"));
  t.logic.CreateButtonClick();
  EXPECT_EQ(t.logic.Status(), "The new master data file is created");
  EXPECT_TRUE(std::filesystem::exists(t.Master() + ".NEW"));
}

// A picture saved by an image editor in a form the game does not read: Create writes the file
// and the status line's tooltip names the picture and what is wrong, below the tree's folder.
TEST(WindowLogicCommands, CreateNamesThePicturesAndSoundsOutOfFormInTheTooltip) {
  LogicUnderTest t;
  MasterFixture fixture;
  fixture.records = {{.name = "B1.PCX", .data = testing::AsText(testing::PcxFixture{}.Build())}};
  // This replaces the master data file the constructor wrote, at the same path, so the file holds
  // one picture instead of QUEEN.JAS. It has to happen before Extract reads it.
  WriteBytes(t.Master(), fixture.Build());
  t.logic.FileNameBoxChange(t.Master());
  t.logic.CheckBoxClick(CheckBox::kUpdateDataFile, CheckState::kUnchecked);
  t.logic.ExtractButtonClick();
  // The extracted picture is overwritten between the two commands, as an edit by the user would
  // do. Before Extract there would be no PCX folder in the tree, and Extract would bring out the
  // record's own picture.
  WriteBytes(t.tree / "PCX" / "B1.PCX", testing::PcxFixture{.planes = 4}.Build());
  t.logic.CreateButtonClick();
  EXPECT_EQ(t.logic.Status(), "The new master data file is created");
  // A doubtful picture is a warning, not a failure: the status text is the usual one for success,
  // and the warning follows the tree's folder in the tooltip. The picture is named relative to the
  // tree.
  EXPECT_EQ(t.view.events.back(),
            "status The new master data file is created | Tree folder: " + t.tree.path().string() +
                "\nWarning: files of the tree may not be in the game's form:\nPCX/B1.PCX: 24-bit "
                "picture with 4 planes; the game's pictures are 8-bit with a 256-colour palette");
  EXPECT_TRUE(std::filesystem::exists(t.Master() + ".NEW"));
}

// The box "Show progress per file" dimmed: the per-file bar takes each file's length (3 bytes,
// the one record's), ticked it advances through it too, and unticked it is left alone.
TEST(WindowLogicCommands, TheDimmedProgressBoxShowsEachFilesLength) {
  for (CheckState box : {CheckState::kUnchecked, CheckState::kDimmed, CheckState::kChecked}) {
    SCOPED_TRACE(static_cast<int>(box));
    // Each state gets its own logic, store and folders, so a maximum left on the bar by one round
    // cannot pass for the result of the next.
    LogicUnderTest t;
    t.logic.FileNameBoxChange(t.Master());
    t.logic.CheckBoxClick(CheckBox::kUpdateDataFile, CheckState::kUnchecked);
    t.logic.CheckBoxClick(CheckBox::kShowProgress, box);
    t.logic.ExtractButtonClick();
    // The maximum is read after Extract and before Create, so the comparison below is about Create
    // alone.
    float laid_out = t.logic.Progress(Bar::kCurrent).Max();
    t.logic.CreateButtonClick();
    ASSERT_EQ(t.logic.Status(), "The new master data file is created");
    // The record's data is "jas", so the dimmed and the ticked box both give a maximum of 3.
    // Unticked, the bar must still have the maximum it had before Create.
    EXPECT_EQ(t.logic.Progress(Bar::kCurrent).Max(),
              box == CheckState::kUnchecked ? laid_out : 3.0F);
  }
}

// A tree file left empty by a crash stops Create and Update before anything is written; the
// status line says so and its tooltip names the file.
TEST(WindowLogicCommands, CreateStopsAtAnEmptiedTreeFileAndSaysWhy) {
  for (CheckState update : {CheckState::kUnchecked, CheckState::kChecked}) {
    SCOPED_TRACE(static_cast<int>(update));
    LogicUnderTest t;
    t.logic.FileNameBoxChange(t.Master());
    t.logic.CheckBoxClick(CheckBox::kUpdateDataFile, update);
    t.logic.ExtractButtonClick();
    // The tree file now has 0 bytes while its record in the master data file has 3. That
    // difference is what the refusal goes by and what its message reports.
    WriteBytes(t.tree / "JAS" / "QUEEN.JAS", {});
    // Read after the tree file is emptied and before Create runs, as the reference for showing
    // that the master data file is left byte for byte as it was.
    testing::Bytes master = testing::ReadBytes(t.Master());
    t.logic.CreateButtonClick();
    EXPECT_EQ(t.logic.Status(), "Nothing is written: files of the tree are empty");
    // After a success the status with the tree's folder would follow busy. Here nothing follows,
    // as the refusal was already shown while busy.
    EXPECT_EQ(t.view.events.back(), "busy leave");
    Strings refusals = t.EventsSince(0, {"status Nothing is written"});
    // Exactly one refusal is expected. The check has to stop the test when it fails, because the
    // next lines use the first element.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("1 file of the tree is empty, but its record holds bytes in the "
                               "master data file; likely lost in a crash or power cut, not an "
                               "edit:\nJAS/QUEEN.JAS"),
              std::string::npos)
        << refusals[0];
    EXPECT_EQ(testing::ReadBytes(t.Master()), master);
    // Both names are looked for in both modes: .NEW is what Create writes with the update box
    // unticked, and the backup box is ticked from the start.
    EXPECT_FALSE(std::filesystem::exists(t.Master() + ".NEW"));
    EXPECT_FALSE(std::filesystem::exists(t.Master() + ".BAK"));
  }
}

// Changes that come faster than a frame are painted together: one paint put off for all of
// them, the bars' views following their models at the paint.
TEST(WindowLogicPaints, ChangesWithinAFrameArePaintedTogether) {
  LogicUnderTest t;
  // A hundred years of 365 days, so the frame cannot run out during the test. That is about
  // 3.15e18 nanoseconds, which still fits a signed 64-bit count (about 9.22e18).
  t.logic.SetPaintInterval(std::chrono::hours(24 * 365 * 100));
  t.logic.SetBusy(true);
  // The mark is set after busy has been entered, so the events of entering it do not appear in the
  // lists below.
  std::size_t from = t.view.events.size();
  t.logic.ShowStatus("one");
  t.logic.Progress(Bar::kAll).SetMax(2);
  t.logic.Progress(Bar::kAll).SetValue(1);
  t.logic.ShowStatus("two");
  // Four changes give a single request for a later paint, made by the first of them. No step is
  // logged either: the bar's model has moved, but its view has not been told.
  EXPECT_EQ(t.EventsSince(from, {"paint", "step"}), Strings{"paint later"});
  t.logic.PaintPending();
  t.logic.SetBusy(false);
  // At the paint the bar's value 1 of 2 reaches the view as step 5000, ahead of the paint that
  // shows it. Leaving busy then paints once more, without the busy flag, before "busy leave".
  EXPECT_EQ(t.EventsSince(from, {"paint", "step", "busy"}),
            (Strings{"paint later", "step All 5000", "paint busy", "paint", "busy leave"}));
}

TEST(WindowLogicPaints, BusyIsEnteredAndLeftOnceWithAPaintInside) {
  LogicUnderTest t;
  std::size_t from = t.view.events.size();
  // Busy is a switch and not a count: the second true changes nothing, the first false already
  // leaves, and the second false is ignored. With no prefixes given, any extra event would fail
  // the comparison.
  t.logic.SetBusy(true);
  t.logic.SetBusy(true);
  t.logic.SetBusy(false);
  t.logic.SetBusy(false);
  EXPECT_EQ(t.EventsSince(from, {}), (Strings{"busy enter", "paint busy", "paint", "busy leave"}));
}

}  // namespace
}  // namespace tarvik::window
