// Create and rebuild: the new file from the tree, byte for byte, and what the seam is told.

#include <gtest/gtest.h>

#include <map>

#include "commands/extract_command.h"
#include "format/master_file.h"
#include "io/copier.h"
#include "rebuild/rebuild_fixture.h"
#include "tree/extraction.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::ExtractionInto;
using testing::FilesBelow;
using testing::FixtureRecord;
using testing::kCreate;
using testing::kUpdate;
using testing::MasterFixture;
using testing::ReadBytes;
using testing::RebuildTest;
using testing::RebuildWithJobs;
using testing::TempDir;
using testing::ThreeRecords;
using testing::WithRecords;
using testing::WriteBytes;

using Strings = std::vector<std::string>;

// The round trip runs through the real extraction, so the tree has the names and places the
// extraction gives, not those a fixture would write.
TEST_P(RebuildWithJobs, ExtractThenCreateGivesTheSameFileByteForByte) {
  // The length is passed because the name holds a zero byte. Without it the string would end after
  // "QU", while all ten bytes must come back in the new table.
  std::string zero_inside("QU\0EEN.JAS", 10);
  // The records cover the copy paths: three full blocks with seven bytes left over, an empty file,
  // a name with nothing after its dot, and a lower-case name with a five-letter type.
  MasterFixture fixture = WithRecords({{zero_inside, "jas data"},
                                       {"ROOMDATA", std::string(3 * kCopyBlockSize + 7, 'r')},
                                       {"EMPTY.SB", ""},
                                       {"ROOM.", "root"},
                                       {"room.abcde", "lower case"}});
  old_master = fixture.Build();
  WriteBytes(Master(), old_master);
  BeginBusy(ui);
  ASSERT_TRUE(ExtractAll(ui, state, ExtractionInto(Master(), Tree())));

  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), old_master);
  EXPECT_EQ(ReadBytes(Master()), old_master);
  // The list is exact, so a work file left beside the tree would fail here too.
  EXPECT_EQ(FilesBesideTheTree(), (Strings{"QUEEN.1C", "QUEEN.1C.NEW"}));
  EXPECT_EQ(ui.status, "The new master data file is created");
}

TEST_P(RebuildWithJobs, RebuildsTheLargestTable) {
  TARVIK_SKIP_MANY_FILES_UNDER_WINE();
  Prepare(testing::LargestTable());
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), old_master);
}

TEST_P(RebuildWithJobs, FindsTreeFilesWhoseCaseDiffersFromTheTable) {
  Prepare(ThreeRecords());
  // The directory is renamed first, so the next line must already reach the file through "jas".
  fs::rename(Tree() / "JAS", Tree() / "jas");
  fs::rename(Tree() / "jas" / "QUEEN.JAS", Tree() / "jas" / "Queen.jas");
  fs::rename(Tree() / "DATA" / "ROOMDATA", Tree() / "DATA" / "roomdata");

  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), old_master);
}

TEST_P(RebuildWithJobs, AnEditedTreeMovesTheLaterOffsets) {
  MasterFixture fixture = WithRecords({{"A.JAS", "aaaa"},
                                       {"GROWN.JAS", "grow"},
                                       {"B.JAS", "bbbb"},
                                       {"SHRUNK.SB", "shrink me"},
                                       {"EMPTIED.SB", "empty me"},
                                       {"C.DAT", "cccc"}});
  // The copy serves twice: its records are written as the tree, and its Build() gives the file
  // that the rebuild should produce from the old table.
  MasterFixture edited = fixture;
  // Fifteen bytes replace four, so B.JAS and SHRUNK.SB begin 11 bytes later. With SHRUNK.SB down
  // from nine bytes to three, EMPTIED.SB moves by 5, and with its own eight bytes gone, C.DAT ends
  // up 3 bytes earlier than before.
  edited.records[1].data = "grown by eleven";
  edited.records[3].data = "shr";
  edited.records[4].data = "";
  Prepare(fixture, edited.records);
  // The emptied file is packed empty, as the rebuild is told to.
  options.allow_empty = true;

  ASSERT_TRUE(Rebuild());
  Bytes rebuilt = ReadBytes(New());
  EXPECT_EQ(rebuilt, edited.Build());
  EXPECT_EQ(rebuilt.size(), old_master.size() + 11 - 6 - 8);
  EXPECT_EQ(ReadBytes(Master()), old_master);
}

TEST_P(RebuildWithJobs, DataAreaBeginsBehindTheTableWhateverTheOldFirstOffset) {
  // The old file keeps a gap of 100 bytes between its table and its data.
  MasterFixture gapped =
      WithRecords({{"A.JAS", "", 1, 36 + 21 + 100, 3}, {"B.JAS", "", 1, 160, 2}});
  // The table of two records ends at 36 + 21 = 57. The filler takes bytes 57 to 156, so "aaa"
  // stands at 157 and "bb" at 160, as the two records above say.
  gapped.trailer = std::string(100, '.') + "aaabb";
  Prepare(gapped, {{"A.JAS", "aaa"}, {"B.JAS", "bb"}});

  ASSERT_TRUE(Rebuild());
  // The expected file has no gap: A.JAS begins at 57 and B.JAS at 60. Carrying over the old first
  // offset would give 157 instead.
  EXPECT_EQ(ReadBytes(New()), WithRecords({{"A.JAS", "aaa"}, {"B.JAS", "bb"}}).Build());
}

TEST_P(RebuildWithJobs, ReportsEachStepOnTheSeam) {
  Prepare(ThreeRecords());
  ASSERT_TRUE(Rebuild());
  // The whole list is compared in order, so with any number of jobs the files must be reported in
  // table order, each status before its count. "ROOM...." is the name ROOM. with its own dot,
  // followed by the three dots of the message.
  EXPECT_EQ(ui.events, (Strings{"busy begin", "work begins", "ProgressAll.Max 3",
                                "status Inserting QUEEN.JAS...", "ProgressAll.Value 1",
                                "status Inserting ROOMDATA...", "ProgressAll.Value 2",
                                "status Inserting ROOM....", "ProgressAll.Value 3",
                                "status The new master data file is created",
                                "ProgressAll.Value 0.0001", "busy end"}));
  EXPECT_EQ(state.new_data_file, New());
  EXPECT_EQ(state.header_id, "QTBL");
  EXPECT_EQ(state.number_of_files, 3);
}

TEST_F(RebuildTest, PerFileProgressFollowsEachFile) {
  options.file_progress = FileProgress::kAdvancing;
  Prepare(WithRecords({{"A.JAS", std::string(200, 'a')}, {"B.JAS", ""}, {"C.JAS", "c"}}));
  ASSERT_TRUE(Rebuild());
  Strings current = ui.EventsStartingWith("ProgressCurrent.");
  // A.JAS gives its Max, 100 values and the closing value; the empty B.JAS gives its Max alone;
  // C.JAS gives its Max and the closing value. That makes 105 events. The count is asserted first
  // because the indexes below rely on it.
  ASSERT_EQ(current.size(), 1 + 100 + 1 + 1 + 2u);
  EXPECT_EQ(current[0], "Max 200");
  EXPECT_EQ(current[100], "Value 200");
  EXPECT_EQ(Strings(current.begin() + 101, current.end()),
            (Strings{"Value 0.0001", "Max 0", "Max 1", "Value 0.0001"}));
  EXPECT_EQ(ReadBytes(New()), old_master);
}

TEST_F(RebuildTest, ADimmedPerFileBoxSetsEachLengthWithoutAdvancing) {
  options.file_progress = FileProgress::kLengthOnly;
  Prepare(WithRecords({{"A.JAS", std::string(200, 'a')}, {"C.JAS", "c"}}));
  ASSERT_TRUE(Rebuild());
  // Each file still sets its length and ends with the closing value, but no value in between is
  // reported, even for the 200 bytes of A.JAS.
  EXPECT_EQ(ui.EventsStartingWith("ProgressCurrent."),
            (Strings{"Max 200", "Value 0.0001", "Max 1", "Value 0.0001"}));
  EXPECT_EQ(ReadBytes(New()), old_master);
}

TEST_P(RebuildWithJobs, TwoRebuildsInOneRunGiveTheSameResult) {
  MasterFixture fixture = ThreeRecords();
  // The tree differs from the old table in sizes, so the second run gives the same bytes only if
  // it starts again from the old master and replaces the first result.
  Prepare(fixture, {{"QUEEN.JAS", "longer jas data"}, {"ROOMDATA", ""}, {"ROOM.", "root"}});
  options.allow_empty = true;
  ASSERT_TRUE(Rebuild());
  Bytes first = ReadBytes(New());
  Strings first_events = ui.events;
  // The seam keeps adding to one list. Without this the second run's events would follow the first
  // run's, and the comparison below would fail.
  ui.events.clear();
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), first);
  EXPECT_EQ(ui.events, first_events);
}

TEST_P(RebuildWithJobs, AnEmptyTableGivesTheHeaderAlone) {
  for (int mode : {kCreate, kUpdate}) {
    options.update = mode == kUpdate;
    Prepare(WithRecords({}));
    ASSERT_TRUE(Rebuild());
    // Create mode leaves its result beside the master, while update mode puts it under the
    // master's own name.
    std::string rebuilt = mode == kCreate ? New() : Master();
    EXPECT_EQ(ReadBytes(rebuilt), old_master);
    EXPECT_EQ(old_master.size(), kHeaderSize);
  }
}

TEST_F(RebuildTest, AMasterPathThatNamesNoFileTouchesNothing) {
  // Nothing is prepared before this, so the working directory has neither a master nor a tree. The
  // run must end its busy state even though it fails at the start.
  options.master_path = (work / "NOWHERE.1C").string();
  ASSERT_FALSE(Rebuild());
  EXPECT_EQ(ui.events,
            (Strings{"busy begin", "work begins", "status The file doesn't exist.", "busy end"}));
  EXPECT_TRUE(FilesBesideTheTree().empty());
}

// With the tree on a file system of its own the kernel's copy call refuses every file; the
// extraction, a second one over the tree it made, and both rebuilds still come out byte for byte.
TEST_P(RebuildWithJobs, ExtractsAndRebuildsWithTheTreeOnAnotherFileSystem) {
  // The mount has to stand before the first extraction, or the files would land on the same file
  // system as the master.
  testing::OwnTmpfs tree_file_system(Tree());
  if (!tree_file_system.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  MasterFixture fixture = WithRecords({{"QUEEN.JAS", "jas data"},
                                       {"ROOMDATA", std::string(2 * kCopyBlockSize + 7, 'r')},
                                       {"EMPTY.SB", ""},
                                       {"ROOM.", "root"}});
  old_master = fixture.Build();
  WriteBytes(Master(), old_master);
  // The first pass creates the tree files and the second meets them already there. The file list
  // and the contents must be the same after both.
  for (int extraction = 1; extraction <= 2; ++extraction) {
    SCOPED_TRACE(extraction);
    BeginBusy(ui);
    ASSERT_TRUE(ExtractAll(ui, state, ExtractionInto(Master(), Tree())));
    EXPECT_EQ(FilesBelow(Tree()),
              (Strings{"DATA/ROOMDATA", "JAS/QUEEN.JAS", "ROOM.", "SB/EMPTY.SB"}));
    EXPECT_EQ(ReadBytes(Tree() / "DATA" / "ROOMDATA"), testing::ToBytes(fixture.records[1].data));
  }
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), old_master);
  // The update follows the create in the same fixture. The tree is unedited, so the new master and
  // its backup both equal the old file.
  options.update = true;
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(Master()), old_master);
  EXPECT_EQ(ReadBytes(Backup()), old_master);
}

// The attributes string of the new file: the five bytes given, every other byte as without.
struct AttributesCase {
  const char* name;
  std::string attributes;
  bool update;
  bool refused;
  // GoogleTest finds this friend through the argument's type and prints the case name in its
  // messages instead of the raw bytes of the struct.
  friend void PrintTo(const AttributesCase& c, std::ostream* os) { *os << c.name; }
};

class RebuildAttributes : public testing::RebuildCaseWithJobs<AttributesCase> {};

TEST_P(RebuildAttributes, WritesTheFiveBytesAndNothingElseDiffers) {
  const AttributesCase& c = TestCase();
  options.update = c.update;
  MasterFixture fixture = ThreeRecords();
  // The first five bytes are the old attributes. The four behind them are all different and not
  // zero, so a write that runs past the fifth byte, or clears the rest, shows in the comparison.
  fixture.header_bytes = testing::ToBytes("CEM10\x01\x02\x03\x04");
  Prepare(fixture);
  options.attributes = c.attributes;
  Status outcome = Rebuild();
  ASSERT_EQ(outcome.ok(), !c.refused);
  if (c.refused) {
    EXPECT_EQ(ui.status, "The file can't be read");
    EXPECT_EQ(ReadBytes(Master()), old_master);
    // A refusal must come before any file is made: neither a new file, a work file nor a backup
    // may stand beside the master.
    EXPECT_EQ(FilesBesideTheTree(), Strings{"QUEEN.1C"});
    return;
  }
  Bytes expected = old_master;
  // The attributes begin at byte 4, right behind the four-byte id "QTBL". "PFM10" thus replaces
  // bytes 4 to 8, and all else is expected as in the old file.
  std::copy(c.attributes.begin(), c.attributes.end(), expected.begin() + 4);
  EXPECT_EQ(ReadBytes(c.update ? Master() : New()), expected);
  if (c.update) {
    EXPECT_EQ(ReadBytes(Original()), old_master);  // the header as it was
  }
}

// Five characters from space to tilde are accepted, as "a ~!?" shows. A string of four is refused,
// and so are five bytes with a line feed or with the byte E9 among them. Each case runs with every
// job count.
INSTANTIATE_TEST_SUITE_P(
    Strings, RebuildAttributes,
    ::testing::Combine(::testing::Values(AttributesCase{"Known", "PFM10", false, false},
                                         AttributesCase{"NewTranslation", "CXM10", false, false},
                                         AttributesCase{"SpacesAndSigns", "a ~!?", false, false},
                                         AttributesCase{"OnUpdate", "PgM10", true, false},
                                         AttributesCase{"TheSameAsBefore", "CEM10", false, false},
                                         AttributesCase{"FourCharacters", "CEM1", false, true},
                                         AttributesCase{"ControlByte", "CE\nM1", true, true},
                                         AttributesCase{"NotAscii", "CEM1\xE9", false, true}),
                       testing::EveryJobCount()),
    testing::CaseWithJobsName<AttributesCase>);

INSTANTIATE_TEST_SUITE_P(Jobs, RebuildWithJobs, testing::EveryJobCount(), testing::JobsTestName);

}  // namespace
}  // namespace tarvik
