// Extraction over a tree that exists already: a tree file that holds its entry's bytes is
// left as it is, one that holds other bytes is overwritten only when the request says so (or
// the user answers Yes), and patterns choose the entries.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "commands/extract_command.h"
#include "format/messages.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::FilesBelow;
using testing::MasterFixture;
using testing::ReadText;
using testing::RecordingUi;
using testing::TempDir;
using testing::ToBytes;
using testing::WriteBytes;
using Strings = std::vector<std::string>;
using Tree = std::map<std::string, std::string>;

// Runs ExtractCommand over trees that were extracted once and then edited, emptied, moved or
// littered, and checks which files it writes, what it asks and what it reports. FourRecords gives
// most tests their master, OptionsOf turns a Choice into the command's options, and RecordingUi
// supplies prepared answers and keeps the events. The main table goes through CheckCase, which
// extracts, edits, sets the time stamps back and extracts again, so that stamps show rewritten
// files and snapshots show their bytes. Later tests cover the list of changed files, the report to
// the caller, records sharing a file, patterns, leftover work files and a tree replaced during the
// question.
MasterFixture FourRecords() {
  MasterFixture fixture;
  // In the tree these become JAS/QUEEN.JAS, JAS/QUEEN2.JAS, SB/020001P2.SB and DATA/ROOMDATA: the
  // extension names the folder, and the name without one goes to DATA. The expected lists below
  // depend on these names, on their order and on the contents being different.
  fixture.records = {{"QUEEN.JAS", "jas data"},
                     {"QUEEN2.JAS", "second"},
                     {"020001P2.SB", std::string(9000, 's')},
                     {"ROOMDATA", "room data"}};
  return fixture;
}

// Every file of the tree with its content.
Tree ReadTree(const fs::path& root) {
  Tree tree;
  // The key is the path below the root, such as "JAS/QUEEN.JAS", so snapshots of trees in
  // different places can be compared. Time stamps are no part of a snapshot.
  for (const std::string& file : FilesBelow(root)) tree[file] = ReadText(root / file);
  return tree;
}

// Sets the stamp back by 24 * 365 = 8760 hours, far enough that neither the clock's resolution nor
// the speed of the test matters when FilesRewritten compares.
void MakeOld(const fs::path& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
}

// Answers the files stamped after `before`. Files created since count as well, so a missing file
// that was written again is in the list. It works only if MakeOld has been applied to the files
// that were there already.
std::vector<std::string> FilesRewritten(const fs::path& root, fs::file_time_type before) {
  std::vector<std::string> rewritten;
  for (const std::string& file : FilesBelow(root)) {
    if (fs::last_write_time(root / file) > before) rewritten.push_back(file);
  }
  return rewritten;
}

// The patterns of a row and what the command does with changed tree files; the tree is the
// row's own.
struct Choice {
  // An empty list chooses every record; several patterns choose the records that match at least
  // one.
  Strings patterns;
  ChangedTreeFiles changed_files = ChangedTreeFiles::kAsk;
};

// With a default Choice this is a plain extraction of all records by one thread; the first
// extraction in many tests is made that way.
ExtractOptions OptionsOf(const std::string& master, const fs::path& tree, const Choice& choice,
                         int jobs = 1) {
  ExtractOptions options;
  options.master_path = master;
  options.tree = tree;
  options.jobs = jobs;
  options.patterns = choice.patterns;
  options.changed_files = choice.changed_files;
  return options;
}

struct OverwriteCase {
  std::string name;
  // Applied to a freshly extracted tree, before the stamps are set back, so the edit itself
  // doesn't count as a rewrite.
  std::function<void(const fs::path& tree)> edit;
  Choice choice;
  // Handed to the RecordingUi before the second run; rows that expect no question leave it empty.
  std::deque<Answer> answers{};
  // What the command must do.
  bool asks = false;
  // Tells whether the command succeeds, which isn't the same as whether files were written:
  // answering No counts as success, while kKeep with a changed file in the way fails.
  bool succeeds = true;
  std::string status = "Data files are extracted";
  Strings rewritten = {};  // the tree files written anew, the others keep their time stamps
  std::map<std::string, std::string> left = {};  // tree files that keep the user's bytes
  // A part of the cause shown by the UI; when empty, the cause isn't checked.
  std::string cause_contains{};
  friend void PrintTo(const OverwriteCase& row, std::ostream* out) { *out << row.name; }
};

// Eighteen bytes against the eight of "jas data", so this edit changes the size too; the row
// ASameSizeChangeIsKept covers an edit that doesn't.
const std::string kEdited = "edited by the user";

void EditQueen(const fs::path& tree) { WriteBytes(tree / "JAS" / "QUEEN.JAS", ToBytes(kEdited)); }

class ChangedTreeFilesTest : public ::testing::TestWithParam<OverwriteCase> {};

// The case's run, with `jobs` threads comparing and writing the tree files.
void CheckCase(const OverwriteCase& c, int jobs) {
  // Both thread counts run within one test, so a failure needs this note to tell which run it came
  // from.
  SCOPED_TRACE("jobs " + std::to_string(jobs));
  TempDir work;
  fs::path tree = work / "tree";
  fs::create_directory(tree);
  MasterFixture fixture = FourRecords();
  WriteBytes(work / "QUEEN.1C", fixture.Build());
  {
    // A UI of its own, so that the events of the first extraction don't mix with those checked
    // below.
    RecordingUi first;
    ASSERT_TRUE(ExtractCommand(first, OptionsOf((work / "QUEEN.1C").string(), tree, {})));
  }
  // Taken before the edit: these are the master's bytes, which rewritten files must hold again.
  Tree extracted = ReadTree(tree);
  c.edit(tree);
  // Must come after the edit and before the second run. Earlier, the edited file would have a
  // fresh stamp and look rewritten; later, the stamps of the second run would be lost.
  for (const std::string& file : FilesBelow(tree)) MakeOld(tree / file);
  // One hour ago lies between the year-old stamps and anything the second run writes, with a wide
  // margin on both sides.
  auto before = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // The tree as the user left it, which a run that keeps changed files must not alter in any way.
  Tree edited = ReadTree(tree);

  RecordingUi ui;
  ui.answers = c.answers;
  // Puts a known text into the status, so that a run that never sets it would show "before" and
  // not an empty string.
  ui.ShowStatus("before", "");
  Status outcome =
      ExtractCommand(ui, OptionsOf((work / "QUEEN.1C").string(), tree, c.choice, jobs)).status();

  EXPECT_EQ(outcome.ok(), c.succeeds) << (outcome ? "" : outcome.error().Describe());
  EXPECT_EQ(ui.status, c.status);
  // The busy state has to end on the failing paths as well as on success.
  EXPECT_FALSE(ui.busy);
  // Compares two truth values, so a question that wasn't expected fails the row just as a missing
  // one does.
  EXPECT_EQ(!ui.EventsStartingWith("ask yes/no Warning\n").empty(), c.asks);
  if (!c.cause_contains.empty()) {
    EXPECT_NE(ui.cause.find(c.cause_contains), std::string::npos) << ui.cause;
  }
  // Bytes alone can't show that an unchanged file was left untouched, because writing the same
  // bytes gives the same content; the stamps can.
  EXPECT_EQ(FilesRewritten(tree, before), c.rewritten);
  for (const auto& [file, content] : ReadTree(tree)) {
    // A file named in `left` must hold the user's bytes, and another one from the first extraction
    // the master's. This loop sees just the files that exist, so one that is missing is caught by
    // the other checks.
    bool keeps_edit = c.left.contains(file);
    EXPECT_EQ(content, keeps_edit ? c.left.at(file)
                                  : (extracted.contains(file) ? extracted.at(file) : content))
        << file;
  }
  // Keeping changed files is all or nothing. When one is in the way, a missing file isn't written
  // either: in the row AChangedFileIsKept the deleted DATA/ROOMDATA stays absent, which the
  // comparison with `edited` proves.
  if (!c.succeeds || c.status == kMessageChangedFilesKept) {
    EXPECT_EQ(ReadTree(tree), edited) << "nothing may be written";
    EXPECT_EQ(ui.EventsStartingWith("work begins"), Strings{});
  }
}

TEST_P(ChangedTreeFilesTest, KeepsEveryEditUnlessTold) {
  // One thread and four must give the same result. A failed ASSERT returns from CheckCase alone,
  // so the second count still runs.
  for (int jobs : {1, 4}) CheckCase(GetParam(), jobs);
}

const Choice kAsk{};
const Choice kKeep{{}, ChangedTreeFiles::kKeep};
const Choice kOverwrite{{}, ChangedTreeFiles::kOverwrite};

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedTreeFilesTest,
    ::testing::Values(
        OverwriteCase{"UnchangedTreeIsLeftAsItIs", [](const fs::path&) {}, kKeep},
        OverwriteCase{"AMissingFileIsWrittenWithoutAQuestion",
                      [](const fs::path& tree) { fs::remove(tree / "DATA" / "ROOMDATA"); },
                      kAsk,
                      {},
                      false,
                      true,
                      "Data files are extracted",
                      {"DATA/ROOMDATA"}},
        OverwriteCase{"AChangedFileIsKept",
                      [](const fs::path& tree) {
                        // Combines a changed file with a missing one, to show that the first stops
                        // the writing of the second.
                        EditQueen(tree);
                        fs::remove(tree / "DATA" / "ROOMDATA");
                      },
                      kKeep,
                      {},
                      false,
                      false,
                      std::string(kMessageChangedFilesKept),
                      {},
                      {{"JAS/QUEEN.JAS", kEdited}},
                      "1 file differs from the master data file and would be overwritten:\n"
                      "JAS/QUEEN.JAS"},
        OverwriteCase{"ASameSizeChangeIsKept",
                      [](const fs::path& tree) {
                        // Six bytes like "second", so the size can't give the change away and the
                        // contents have to be compared.
                        WriteBytes(tree / "JAS" / "QUEEN2.JAS", ToBytes("SECOND"));
                      },
                      kKeep,
                      {},
                      false,
                      false,
                      std::string(kMessageChangedFilesKept),
                      {},
                      {{"JAS/QUEEN2.JAS", "SECOND"}},
                      "JAS/QUEEN2.JAS"},
        OverwriteCase{"AChangedFileIsOverwrittenWhenTold",
                      EditQueen,
                      kOverwrite,
                      {},
                      false,
                      true,
                      "Data files are extracted",
                      {"JAS/QUEEN.JAS"}},
        OverwriteCase{"NoLeavesEverythingAsItWasAndSaysWhy",
                      EditQueen,
                      kAsk,
                      {Answer::kNo},
                      true,
                      true,
                      std::string(kMessageChangedFilesKept),
                      {},
                      {{"JAS/QUEEN.JAS", kEdited}},
                      "1 file differs from the master data file and would be overwritten:\n"
                      "JAS/QUEEN.JAS"},
        OverwriteCase{"YesOverwrites",
                      EditQueen,
                      kAsk,
                      {Answer::kYes},
                      true,
                      true,
                      "Data files are extracted",
                      {"JAS/QUEEN.JAS"}},
        OverwriteCase{"PatternsLeaveTheOtherEntriesAlone",
                      [](const fs::path& tree) {
                        // This edit lies outside the patterns, so it neither stops the run nor is
                        // overwritten. "*.SB" brings back the file removed next, and "roomdata"
                        // matches ROOMDATA despite its case but finds it unchanged, so
                        // SB/020001P2.SB is the one file rewritten.
                        EditQueen(tree);
                        fs::remove(tree / "SB" / "020001P2.SB");
                      },
                      {{"*.SB", "roomdata"}, ChangedTreeFiles::kKeep},
                      {},
                      false,
                      true,
                      "Data files are extracted",
                      {"SB/020001P2.SB"},
                      {{"JAS/QUEEN.JAS", kEdited}}},
        OverwriteCase{"AChangeOutsideThePatternsStopsNothing",
                      EditQueen,
                      {{"JAS/QUEEN2.JAS"}, ChangedTreeFiles::kKeep},
                      {},
                      false,
                      true,
                      "Data files are extracted",
                      {},
                      {{"JAS/QUEEN.JAS", kEdited}}},
        OverwriteCase{"APatternThatMatchesNothingFails",
                      [](const fs::path&) {},
                      {{"JAS/*", "*.XYZ"}, ChangedTreeFiles::kOverwrite},
                      {},
                      false,
                      false,
                      "The file can't be read",
                      {},
                      {},
                      "no packed file matches \"*.XYZ\""}),
    [](const auto& info) { return info.param.name; });

TEST(ChangedTreeFilesList, NamesTwentyAndCountsTheRest) {
  Strings names;
  // Three names more than the list shows, so the tail must read "and 3 more".
  for (int i = 1; i <= 23; ++i) names.push_back("JAS/F" + std::to_string(i) + ".JAS");
  std::string list = ChangedFilesList(names, "\n");
  // Nineteen separators between the twenty names and one before the tail; the list doesn't end
  // with a separator.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 20);
  EXPECT_NE(list.find("JAS/F20.JAS\nand 3 more"), std::string::npos) << list;
  EXPECT_EQ(list.find("F21"), std::string::npos);
  // A short list has no tail, and the separator is the caller's: "\n" for the cause, "\r\n" for
  // the question.
  EXPECT_EQ(ChangedFilesList({names[0], names[1]}, "\r\n"), "JAS/F1.JAS\r\nJAS/F2.JAS");
}

// The files in an extraction's way, told to the caller: the changed ones, and apart those of
// 0 bytes whose records hold bytes, each with a pattern that chooses it alone.
struct InTheWayCase {
  std::string name;
  std::function<void(const fs::path& tree)> edit;
  Choice choice;
  std::deque<Answer> answers{};
  // The emptied files are in this list too; `empty` repeats them, it doesn't take them out.
  Strings changed = {};
  Strings empty = {};
  // Patterns that could be given to another extraction to restore just those files; for these
  // records they equal the paths.
  Strings empty_patterns = {};
  friend void PrintTo(const InTheWayCase& row, std::ostream* out) { *out << row.name; }
};

class TreeFilesInTheWayTest : public ::testing::TestWithParam<InTheWayCase> {};

TEST_P(TreeFilesInTheWayTest, NamesTheEmptyFilesApart) {
  const InTheWayCase& c = GetParam();
  TempDir work;
  fs::path tree = work / "tree";
  WriteBytes(work / "QUEEN.1C", FourRecords().Build());
  RecordingUi first;
  // The tree folder isn't made beforehand here, so the extraction creates it.
  ASSERT_TRUE(ExtractCommand(first, OptionsOf((work / "QUEEN.1C").string(), tree, {})));
  c.edit(tree);

  RecordingUi ui;
  ui.answers = c.answers;
  // Filled in by the command through a pointer. The result is dropped on purpose: it fails under
  // kKeep and succeeds after No, and this test is about the lists alone.
  TreeFilesInTheWay in_the_way;
  (void)ExtractCommand(ui, OptionsOf((work / "QUEEN.1C").string(), tree, c.choice), std::nullopt,
                       &in_the_way);
  // The lists follow the order of the records and not of the alphabet: JAS, SB, then DATA.
  EXPECT_EQ(in_the_way.changed, c.changed);
  EXPECT_EQ(in_the_way.empty, c.empty);
  EXPECT_EQ(in_the_way.empty_patterns, c.empty_patterns);
}

// The record holds 9000 bytes, so an empty file in its place differs from the entry and counts as
// emptied.
void EmptySb(const fs::path& tree) { WriteBytes(tree / "SB" / "020001P2.SB", {}); }

// Rows that end by writing over the file expect three empty lists, whether the user answered Yes
// or kOverwrite asked for it beforehand.
INSTANTIATE_TEST_SUITE_P(
    Trees, TreeFilesInTheWayTest,
    ::testing::Values(
        InTheWayCase{
            "OnlyAnEditInTheWay", EditQueen, {{}, ChangedTreeFiles::kKeep}, {}, {"JAS/QUEEN.JAS"}},
        InTheWayCase{"OnlyAnEmptiedFileInTheWay",
                     EmptySb,
                     {{}, ChangedTreeFiles::kKeep},
                     {},
                     {"SB/020001P2.SB"},
                     {"SB/020001P2.SB"},
                     {"SB/020001P2.SB"}},
        InTheWayCase{"AnEditAndAnEmptiedFile",
                     [](const fs::path& tree) {
                       EditQueen(tree);
                       EmptySb(tree);
                       WriteBytes(tree / "DATA" / "ROOMDATA", {});
                     },
                     {{}, ChangedTreeFiles::kKeep},
                     {},
                     {"JAS/QUEEN.JAS", "SB/020001P2.SB", "DATA/ROOMDATA"},
                     {"SB/020001P2.SB", "DATA/ROOMDATA"},
                     {"SB/020001P2.SB", "DATA/ROOMDATA"}},
        // Only the records the patterns choose can be in the way.
        InTheWayCase{"APatternLeavesTheEmptiedFileOut",
                     [](const fs::path& tree) {
                       EditQueen(tree);
                       EmptySb(tree);
                     },
                     {{"JAS/*"}, ChangedTreeFiles::kKeep},
                     {},
                     {"JAS/QUEEN.JAS"}},
        InTheWayCase{"TheQuestionAnsweredNo",
                     EmptySb,
                     {{}, ChangedTreeFiles::kAsk},
                     {Answer::kNo},
                     {"SB/020001P2.SB"},
                     {"SB/020001P2.SB"},
                     {"SB/020001P2.SB"}},
        // Files written over were in no way.
        InTheWayCase{
            "TheQuestionAnsweredYes", EmptySb, {{}, ChangedTreeFiles::kAsk}, {Answer::kYes}},
        InTheWayCase{"Overwrite", EmptySb, {{}, ChangedTreeFiles::kOverwrite}}),
    [](const auto& info) { return info.param.name; });

// The question names the files, as the table has them, whatever the tree's case.
TEST(ChangedTreeFilesQuestion, ListsTheChangedFilesAndAsksBeforeAnythingIsWritten) {
  TempDir work;
  fs::path tree = work / "tree";
  MasterFixture fixture;
  // Two records more than the question names, so that its text has the tail "and 2 more".
  for (int i = 1; i <= 22; ++i) fixture.records.push_back({"F" + std::to_string(i) + ".JAS", "x"});
  WriteBytes(work / "Q.1C", fixture.Build());
  // Folder and files are in lower case while the records are in upper case; the question must
  // still say JAS/F1.JAS.
  fs::create_directories(tree / "jas");
  for (int i = 1; i <= 22; ++i)
    WriteBytes(tree / "jas" / ("f" + std::to_string(i) + ".jas"), ToBytes("y"));

  RecordingUi ui;
  // No answer is prepared, and the checks below find the run ended as after No: it succeeds and
  // f1.jas still holds "y".
  ASSERT_TRUE(ExtractCommand(ui, OptionsOf((work / "Q.1C").string(), tree, {})));
  Strings asked = ui.EventsStartingWith("ask yes/no Warning\n");
  // One question covers the 22 files together.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].substr(0, asked[0].find("JAS/F1.JAS")),
            "These files of the tree differ from the master data file:\r\n\r\n");
  EXPECT_NE(asked[0].find("JAS/F20.JAS\r\nand 2 more\r\n\r\nOverwrite them"), std::string::npos);
  EXPECT_EQ(ui.events.back(), "busy end");
  EXPECT_EQ(testing::ReadText(tree / "jas" / "f1.jas"), "y");
}

// Records that share one tree file (names alike but for case): the later one's bytes stand
// there, and a second extraction over that tree asks nothing.
TEST(ChangedTreeFilesTwins, ASharedFileHoldingTheWinnersBytesIsNoChange) {
  TempDir work;
  fs::path tree = work / "tree";
  fs::create_directory(tree);
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "first"}, {"queen.jas", "second"}};
  WriteBytes(work / "Q.1C", fixture.Build());
  // The first run writes the shared file, the second meets it. With kKeep the second would fail if
  // the file were held against "first", the bytes of the record that lost.
  for (int run = 0; run < 2; ++run) {
    RecordingUi ui;
    ASSERT_TRUE(ExtractCommand(
        ui, OptionsOf((work / "Q.1C").string(), tree, {{}, ChangedTreeFiles::kKeep})));
    // The file has the name of the first record but, as the next check shows, the bytes of the
    // second.
    EXPECT_EQ(FilesBelow(tree), Strings{"JAS/QUEEN.JAS"});
    EXPECT_EQ(ReadText(tree / "JAS" / "QUEEN.JAS"), "second");
  }
}

// Progress and messages follow the chosen entries only.
TEST(ChangedTreeFilesPatterns, ProgressAndMessagesCountTheChosenEntries) {
  TempDir work;
  fs::path tree = work / "tree";
  fs::create_directory(tree);
  WriteBytes(work / "Q.1C", FourRecords().Build());
  RecordingUi ui;
  ASSERT_TRUE(ExtractCommand(
      ui, OptionsOf((work / "Q.1C").string(), tree, {{"jas/*"}, ChangedTreeFiles::kKeep})));
  EXPECT_EQ(FilesBelow(tree), (Strings{"JAS/QUEEN.JAS", "JAS/QUEEN2.JAS"}));
  // EventsStartingWith answers what follows the prefix, hence the bare names. The pattern is in
  // lower case and still chooses both JAS records.
  EXPECT_EQ(ui.EventsStartingWith("status Extracting "),
            (Strings{"QUEEN.JAS...", "QUEEN2.JAS..."}));
  // The maximum is 2, the number of chosen records, and not the 4 of the master; otherwise the
  // progress would stop halfway.
  EXPECT_EQ(ui.EventsStartingWith("ProgressAll."),
            (Strings{"Max 2", "Value 1", "Value 2", "Value 0.0001"}));
}

// The tree of FourRecords as a first extraction writes it into `tree`, from `master`.
Tree ExtractFirst(const fs::path& master, const fs::path& tree) {
  WriteBytes(master, FourRecords().Build());
  RecordingUi first;
  // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be used in a
  // function that answers a Tree.
  EXPECT_TRUE(ExtractCommand(first, OptionsOf(master.string(), tree, {})));
  return ReadTree(tree);
}

// A process number that no running process has: above the highest that Linux gives, and odd,
// as no number of a Windows process is.
constexpr std::uint64_t kNoSuchProcess = 4'194'305;

// An extraction over a tree lists its folders once, to compare the files; the work files that
// an ended extraction left there are removed all the same.
TEST(ChangedTreeFilesWorkFiles, TheNextExtractionRemovesWhatAnEndedOneLeft) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    TempDir work;
    fs::path tree = work / "tree";
    Tree extracted = ExtractFirst(work / "Q.1C", tree);
    // Gives ".tarvik-4194305-1", the name of work files whose process no longer runs.
    std::string left = ".tarvik-" + std::to_string(kNoSuchProcess) + "-1";
    // Leftovers are placed at two levels, a file inside a type folder and a folder with content at
    // the root, so the cleaning has to look in both.
    WriteBytes(tree / "JAS" / (left + ".tmp"), ToBytes("half"));
    fs::create_directories(tree / (left + ".new") / "SB");
    WriteBytes(tree / (left + ".new") / "SB" / "020001P2.SB", ToBytes("half"));

    RecordingUi ui;
    // The tree still matches the master, so kKeep finds nothing in its way and the run succeeds;
    // the leftovers don't count as changed files.
    ASSERT_TRUE(ExtractCommand(ui, OptionsOf((work / "Q.1C").string(), tree, kKeep, jobs)));
    EXPECT_FALSE(fs::exists(tree / "JAS" / (left + ".tmp")));
    EXPECT_FALSE(fs::exists(tree / (left + ".new")));
    // Nothing but the leftovers is gone, and the record's own SB/020001P2.SB wasn't replaced by
    // the "half" of the work folder.
    EXPECT_EQ(ReadTree(tree), extracted);
  }
}

// The tree folder replaced while the question about the changed files waits: every file is
// written into the folder that stands at the tree's path when the user answers, those the
// comparison found unchanged too, and the one moved away keeps the user's edit.
TEST(ChangedTreeFilesQuestion, AnAnswerAfterTheTreeFolderWasReplacedWritesIntoTheNewOne) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    TempDir work;
    fs::path tree = work / "tree";
    Tree extracted = ExtractFirst(work / "Q.1C", tree);
    // Without a changed file there would be no question, and the swap below would never happen.
    EditQueen(tree);

    RecordingUi ui;
    ui.answers = {Answer::kYes};
    // Runs while the question is open, after the comparison: the result of comparing the old
    // folder is then out of date for the empty one put in its place.
    ui.on_question = [&] {
      fs::rename(tree, work / "moved");
      fs::create_directory(tree);
    };
    ASSERT_TRUE(ExtractCommand(ui, OptionsOf((work / "Q.1C").string(), tree, kAsk, jobs)));
    // Four files are expected, though three were found unchanged before the question; skipping
    // those would leave the new folder with QUEEN.JAS alone.
    EXPECT_EQ(ReadTree(tree), extracted);
    // Shows that the writing followed the path and not the folder that was compared, which still
    // exists under its new name.
    EXPECT_EQ(ReadText(work / "moved" / "JAS" / "QUEEN.JAS"), kEdited);
  }
}

}  // namespace
}  // namespace tarvik
