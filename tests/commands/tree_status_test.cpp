// The tree held against the master data file after an extraction and the user's edits.

#include "commands/tree_status.h"

#include <gtest/gtest.h>

#include <functional>

#include "commands/extract_command.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::MasterFixture;
using testing::RecordingUi;
using testing::TempDir;
using testing::ToBytes;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

// A master data file beside a tree extracted from it.
class ExtractedSite {
 public:
  explicit ExtractedSite(const MasterFixture& fixture) {
    fs::create_directory(tree());
    WriteBytes(master(), fixture.Build());
    RecordingUi ui;
    ExtractOptions options;
    options.master_path = master().string();
    options.tree = tree();
    if (!ExtractCommand(ui, options)) throw std::runtime_error("the fixture does not extract");
  }
  fs::path master() const { return work / "QUEEN.1C"; }
  fs::path tree() const { return work / "tree"; }

  // The lines the status command prints: every difference, then the summary.
  Strings Lines(bool partial = false) const {
    auto status = CompareTreeWithMaster(master(), tree(), partial);
    if (!status) return {"failed: " + status.error().Describe()};
    return StatusLines(*status);
  }

  TempDir work;
};

MasterFixture FiveRecords() {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "jas data"},
                     {"QUEEN2.JAS", "second"},
                     {"BAT.SAM", "bat"},
                     {"ROOMDATA", "room data"},
                     {"ROOM.", "root"}};
  return fixture;
}

#ifdef _WIN32
constexpr bool kMakesSymbolicLinks = false;  // Wine makes none
#else
constexpr bool kMakesSymbolicLinks = true;
#endif

struct StatusCase {
  std::string name;
  std::function<void(const fs::path& tree)> edit;
  Strings lines;
  bool partial = false;  // the tree is a partial one
  friend void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }
};

class TreeStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(TreeStatusTest, NamesEveryDifferenceOnceAndCountsTheRest) {
  ExtractedSite site(FiveRecords());
  GetParam().edit(site.tree());
  EXPECT_EQ(site.Lines(GetParam().partial), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TreeStatusTest,
    ::testing::Values(
        StatusCase{
            "Unchanged", [](const fs::path&) {}, {"0 changed, 0 missing, 0 extra, 5 unchanged"}},
        StatusCase{"Edited",
                   [](const fs::path& tree) {
                     WriteBytes(tree / "JAS" / "QUEEN2.JAS", ToBytes("second, longer"));
                   },
                   {"changed\tJAS/QUEEN2.JAS\t6 -> 14 bytes",
                    "1 changed, 0 missing, 0 extra, 4 unchanged"}},
        StatusCase{
            "SameSizeChange",
            [](const fs::path& tree) { WriteBytes(tree / "SAM" / "BAT.SAM", ToBytes("cat")); },
            {"changed\tSAM/BAT.SAM\t3 -> 3 bytes", "1 changed, 0 missing, 0 extra, 4 unchanged"}},
        StatusCase{"EmptiedFileInTheRoot",
                   [](const fs::path& tree) { WriteBytes(tree / "ROOM.", {}); },
                   {"empty\tROOM.\tits record holds 4 bytes; likely lost in a crash or power cut, "
                    "not an edit",
                    "0 changed, 1 empty, 0 missing, 0 extra, 4 unchanged"}},
        // An empty file whose record holds bytes is no edit: it is listed and counted apart.
        StatusCase{"EmptiedFileBesideAnEdit",
                   [](const fs::path& tree) {
                     WriteBytes(tree / "JAS" / "QUEEN2.JAS", ToBytes("second, longer"));
                     WriteBytes(tree / "SAM" / "BAT.SAM", {});
                   },
                   {"changed\tJAS/QUEEN2.JAS\t6 -> 14 bytes",
                    "empty\tSAM/BAT.SAM\tits record holds 3 bytes; likely lost in a crash or power "
                    "cut, not an edit",
                    "1 changed, 1 empty, 0 missing, 0 extra, 3 unchanged"}},
        StatusCase{"Missing",
                   [](const fs::path& tree) { fs::remove(tree / "SAM" / "BAT.SAM"); },
                   {"missing\tSAM/BAT.SAM", "0 changed, 1 missing, 0 extra, 4 unchanged"}},
        // As many entries in the folder as before, but one of them no record's file.
        StatusCase{"Renamed",
                   [](const fs::path& tree) {
                     fs::rename(tree / "SAM" / "BAT.SAM", tree / "SAM" / "BAT2.SAM");
                   },
                   {"missing\tSAM/BAT.SAM", "extra\tSAM/BAT2.SAM",
                    "0 changed, 1 missing, 1 extra, 4 unchanged"}},
        StatusCase{
            "FolderInPlaceOfTheFile",
            [](const fs::path& tree) {
              fs::remove(tree / "SAM" / "BAT.SAM");
              fs::create_directory(tree / "SAM" / "BAT.SAM");
            },
            {"changed\tSAM/BAT.SAM\tnot a file", "1 changed, 0 missing, 0 extra, 4 unchanged"}},
        // Only regular files of the type folders count; the root holds the program.
        StatusCase{"Extra",
                   [](const fs::path& tree) {
                     WriteBytes(tree / "JAS" / "NEWFILE.JAS", ToBytes("new"));
                     WriteBytes(tree / "JAS" / ".hidden", ToBytes("swap"));
                     WriteBytes(tree / "tarvik", ToBytes("the program"));
                     fs::create_directory(tree / "JAS" / "SUBFOLDER");
                     if (kMakesSymbolicLinks) {
                       fs::create_symlink("QUEEN.JAS", tree / "JAS" / "LINK.JAS");
                     }
                   },
                   {"extra\tJAS/.hidden", "extra\tJAS/NEWFILE.JAS",
                    "0 changed, 0 missing, 2 extra, 5 unchanged"}},
        StatusCase{"FolderInAnotherCase",
                   [](const fs::path& tree) { fs::rename(tree / "JAS", tree / "jas"); },
                   {"0 changed, 0 missing, 0 extra, 5 unchanged"}},
        // A partial tree: only its files are held against the master, the others are kept.
        StatusCase{"PartialEmptyTree",
                   [](const fs::path& tree) {
                     fs::remove_all(tree);
                     fs::create_directory(tree);
                   },
                   {"0 changed, 5 kept, 0 extra, 0 unchanged"},
                   true},
        StatusCase{
            "PartialTreeOfAChangedAndAnUnchangedFile",
            [](const fs::path& tree) {
              fs::remove_all(tree / "SAM");
              fs::remove(tree / "ROOM.");
              fs::remove(tree / "JAS" / "QUEEN.JAS");
              WriteBytes(tree / "JAS" / "QUEEN2.JAS", ToBytes("second, longer"));
            },
            {"changed\tJAS/QUEEN2.JAS\t6 -> 14 bytes", "1 changed, 3 kept, 0 extra, 1 unchanged"},
            true},
        StatusCase{"PartialTreeWithAnEmptiedFile",
                   [](const fs::path& tree) {
                     fs::remove_all(tree / "JAS");
                     WriteBytes(tree / "DATA" / "ROOMDATA", {});
                   },
                   {"empty\tDATA/ROOMDATA\tits record holds 9 bytes; likely lost in a crash or "
                    "power cut, not an edit",
                    "0 changed, 1 empty, 2 kept, 0 extra, 2 unchanged"},
                   true},
        StatusCase{"PartialTreeWithAnExtraFile",
                   [](const fs::path& tree) {
                     fs::remove_all(tree / "DATA");
                     WriteBytes(tree / "JAS" / "NEWFILE.JAS", ToBytes("new"));
                   },
                   {"extra\tJAS/NEWFILE.JAS", "0 changed, 1 kept, 1 extra, 4 unchanged"},
                   true}),
    [](const auto& info) { return info.param.name; });

// Edits that make what a Windows file system cannot hold, two names that differ only in case
// or a control character in a name: the Windows build leaves them out.
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(
    LinuxFileSystemEdits, TreeStatusTest,
    ::testing::Values(
        // The exact name is used first: a twin in another case is left out by a rebuild.
        StatusCase{"TwinInAnotherCaseInTheTree",
                   [](const fs::path& tree) {
                     WriteBytes(tree / "JAS" / "queen.jas", ToBytes("jas data"));
                   },
                   {"extra\tJAS/queen.jas", "0 changed, 0 missing, 1 extra, 5 unchanged"}},
        StatusCase{
            "ControlBytesInAnExtraName",
            [](const fs::path& tree) { WriteBytes(tree / "SAM" / "A\x1b[2J.SAM", ToBytes("x")); },
            {"extra\tSAM/A\\x1b[2J.SAM", "0 changed, 0 missing, 1 extra, 5 unchanged"}}),
    [](const auto& info) { return info.param.name; });
#endif

// An empty record whose tree file is empty is no finding; a record of thousands of bytes whose
// file was emptied is told in a modder's words, the size grouped by thousands. The status
// answers a difference as for any other.
TEST(TreeStatusOfEmptyFiles, TellsALostFileFromAnEmptyRecord) {
  MasterFixture fixture;
  fixture.records = {{"X.SB", std::string(7001, 'x')}, {"EMPTY.SB", ""}, {"BIG.SB", ""}};
  fixture.records[2].data = std::string(1234567, 'b');
  ExtractedSite site(fixture);
  EXPECT_EQ(site.Lines(), Strings{"0 changed, 0 missing, 0 extra, 3 unchanged"});
  WriteBytes(site.tree() / "SB" / "X.SB", {});
  WriteBytes(site.tree() / "SB" / "BIG.SB", {});
  auto status = CompareTreeWithMaster(site.master(), site.tree());
  ASSERT_TRUE(status) << status.error().Describe();
  EXPECT_EQ(StatusLines(*status),
            (Strings{"empty\tSB/X.SB\tits record holds 7,001 bytes; likely lost in a crash or "
                     "power cut, not an edit",
                     "empty\tSB/BIG.SB\tits record holds 1,234,567 bytes; likely lost in a crash "
                     "or power cut, not an edit",
                     "0 changed, 2 empty, 0 missing, 0 extra, 1 unchanged"}));
  EXPECT_EQ(status->empty, 2u);
  EXPECT_EQ(status->changed, 0u);
}

// A tree named with a "/" at its end is the same tree: its files are not taken for extra ones.
TEST(TreeStatusOfATreeNamedWithASlashAtItsEnd, FindsEveryFileUnchanged) {
  ExtractedSite site(FiveRecords());
  auto status = CompareTreeWithMaster(site.master(), site.tree().string() + "/");
  ASSERT_TRUE(status) << status.error().Describe();
  EXPECT_EQ(DescribeTreeStatus(*status), "0 changed, 0 missing, 0 extra, 5 unchanged");
}

// Two records whose names differ only in case extract into one tree file; the later one's
// bytes stand there, and the file is reported once.
TEST(TreeStatusOfTwins, ReportsASharedFileOnceWithTheRecordThatWins) {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "first"}, {"ROOMDATA", "rooms"}, {"queen.jas", "second"}};
  ExtractedSite site(fixture);
  EXPECT_EQ(site.Lines(), Strings{"0 changed, 0 missing, 0 extra, 2 unchanged"});
  WriteBytes(site.tree() / "JAS" / "QUEEN.JAS", ToBytes("edited"));
  EXPECT_EQ(site.Lines(),
            (Strings{"changed\tjas/queen.jas\t6 -> 6 bytes\tshared by records 1 3; record 3 wins",
                     "1 changed, 0 missing, 0 extra, 1 unchanged"}));
}

TEST(TreeStatusOfDamagedMasters, FailsWithTheCause) {
  struct Case {
    std::string name;
    MasterFixture fixture;
    std::string reason;
  };
  MasterFixture not_a_master = FiveRecords();
  not_a_master.identifier = "QTBX";
  MasterFixture no_file_type = FiveRecords();
  no_file_type.records.push_back({"ABC", "x"});
  MasterFixture past_the_end = FiveRecords();
  past_the_end.records[1].size = 1000;
  MasterFixture cut_table = FiveRecords();
  cut_table.count = 9;
  for (const Case& c : std::vector<Case>{
           {"NotAMaster", not_a_master, "does not begin with \"QTBL\""},
           {"NoFileType", no_file_type, "record 6 (ABC) cannot be extracted: the name"},
           {"PastTheEnd", past_the_end, "record 2 (QUEEN2.JAS) cannot be extracted: the data"},
           {"TableEndsEarly", cut_table, "the table ends early"},
       }) {
    SCOPED_TRACE(c.name);
    TempDir work;
    WriteBytes(work / "Q.1C", c.fixture.Build());
    auto status = CompareTreeWithMaster(work / "Q.1C", work.path());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().path, (work / "Q.1C").string());
    EXPECT_NE(status.error().reason.find(c.reason), std::string::npos) << status.error().reason;
  }
}

}  // namespace
}  // namespace tarvik
