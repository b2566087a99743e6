// The rebuild from a partial tree: a record whose tree file is missing keeps its own bytes of
// the master data file, checked as an extraction checks them; everything else is the rebuild.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "io/copier.h"
#include "rebuild/rebuild_fixture.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::FixtureRecord;
using testing::MasterFixture;
using testing::ReadBytes;
using testing::RebuildTest;
using testing::WithRecords;
using testing::WriteBytes;

using Records = std::vector<FixtureRecord>;
using Strings = std::vector<std::string>;

// A master whose data lie right behind the table, in table order, as a rebuild writes them.
MasterFixture FiveRecords() {
  return WithRecords({{"QUEEN.JAS", "jas data"},
                      {"ROOMDATA", std::string(3 * kCopyBlockSize + 11, 'r')},
                      {"EMPTY.SB", ""},
                      {"ROOM.", "root"},
                      {"020001P2.SB", "sb data"}});
}

MasterFixture Edited(MasterFixture fixture, std::size_t record, std::string data) {
  fixture.records[record].data = std::move(data);
  return fixture;
}

// A master whose two records' data lie in the other order than the table's, and a record that
// shares the data of another: a rebuild lays each record's bytes out anew, in table order.
MasterFixture DataInAnotherOrder() {
  constexpr std::uint32_t kDataArea = 15 + 3 * 21;
  MasterFixture fixture = WithRecords({{"A.JAS", "", 1, kDataArea + 2, 3},
                                       {"B.JAS", "", 1, kDataArea, 2},
                                       {"C.JAS", "", 1, kDataArea + 2, 3}});
  fixture.trailer = "bbaaa";
  return fixture;
}

MasterFixture WithRecordOutside(std::uint8_t bundle_byte, std::uint32_t offset,
                                std::uint32_t size) {
  MasterFixture fixture = WithRecords({{"OK.JAS", "ok"}, {"FAR.JAS", "", bundle_byte}});
  fixture.records[1].offset = offset;
  fixture.records[1].size = size;
  return fixture;
}

struct PartialCase {
  std::string name;
  MasterFixture master;
  Records tree;
  bool update = false;
  // What the new file holds; none when the rebuild fails with `cause` in its cause.
  std::optional<MasterFixture> rebuilt;
  std::string cause = {};
  bool partial = true;
  friend void PrintTo(const PartialCase& c, std::ostream* os) { *os << c.name; }
};

class PartialRebuild : public testing::RebuildCaseWithJobs<PartialCase> {};

TEST_P(PartialRebuild, TakesTheTreeFilesThereAndTheMastersBytesForTheOthers) {
  const PartialCase& c = TestCase();
  options.partial = c.partial;
  options.update = c.update;
  // A tree file emptied on purpose is packed empty; the refusal of such files has its own tests.
  options.allow_empty = true;
  Prepare(c.master, c.tree);
  Status outcome = Rebuild();
  if (!c.rebuilt) {
    ASSERT_FALSE(outcome);
    EXPECT_EQ(ui.status, "The file can't be read");
    EXPECT_NE(ui.cause.find(c.cause), std::string::npos) << ui.cause;
    // A kept record's bytes are the master data file's: the cause names it.
    if (c.partial) {
      EXPECT_NE(ui.cause.find(Master()), std::string::npos) << ui.cause;
    }
    EXPECT_EQ(ReadBytes(Master()), old_master);
    EXPECT_FALSE(fs::exists(Backup()));
    return;
  }
  ASSERT_TRUE(outcome) << outcome.error().Describe();
  EXPECT_EQ(ReadBytes(c.update ? Master() : New()), c.rebuilt->Build());
  if (c.update) {
    EXPECT_EQ(ReadBytes(Backup()), old_master);
    EXPECT_FALSE(fs::exists(Temp()));
  } else {
    EXPECT_EQ(ReadBytes(Master()), old_master);
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, PartialRebuild,
                         ::testing::Combine(
                             ::testing::Values(PartialCase{"EmptyTreeGivesTheMasterByteForByte",
                                                           FiveRecords(),
                                                           {},
                                                           false,
                                                           FiveRecords()},
                                               PartialCase{"EmptyTreeUpdatesToTheSameBytes",
                                                           FiveRecords(),
                                                           {},
                                                           true,
                                                           FiveRecords()},
                                               PartialCase{"OneChangedFile",
                                                           FiveRecords(),
                                                           {{"ROOM.", "root, edited and longer"}},
                                                           false,
                                                           Edited(FiveRecords(), 3,
                                                                  "root, edited and longer")},
                                               PartialCase{"OneChangedFileOnUpdate",
                                                           FiveRecords(),
                                                           {{"QUEEN.JAS", ""}},
                                                           true,
                                                           Edited(FiveRecords(), 0, "")},
                                               // Small tree files gathered for the new file,
                                               // between runs of kept records.
                                               PartialCase{
                                                   "ChangedFilesBetweenKeptRecords",
                                                   FiveRecords(),
                                                   {{"EMPTY.SB", "now some"},
                                                    {"020001P2.SB", "sb"}},
                                                   true,
                                                   Edited(Edited(FiveRecords(), 2, "now some"), 4,
                                                          "sb")},
                                               // The layout of the rebuild, not the master's: every
                                               // record's bytes anew, behind the table, a record
                                               // sharing another's data with its own copy of them.
                                               PartialCase{"DataInAnotherOrderAndShared",
                                                           DataInAnotherOrder(),
                                                           {},
                                                           false,
                                                           WithRecords({{"A.JAS", "aaa"},
                                                                        {"B.JAS", "bb"},
                                                                        {"C.JAS", "aaa"}})},
                                               PartialCase{"GapBeforeTheDataAndBytesBehindThem",
                                                           [] {
                                                             MasterFixture gapped =
                                                                 WithRecords({{"A.JAS", "", 1,
                                                                               15 + 21 + 4, 3}});
                                                             gapped.trailer = "....aaa and more";
                                                             return gapped;
                                                           }(),
                                                           {},
                                                           false,
                                                           WithRecords({{"A.JAS", "aaa"}})},
                                               // Records whose names are alike but for case share
                                               // one tree file: there, it is the bytes of each;
                                               // missing, each keeps its own.
                                               PartialCase{"SharedTreeFileMissing",
                                                           WithRecords({{"a.jas", "first"},
                                                                        {"A.JAS", "second"},
                                                                        {"B.JAS", "b"}}),
                                                           {{"B.JAS", "b, edited"}},
                                                           false,
                                                           WithRecords({{"a.jas", "first"},
                                                                        {"A.JAS", "second"},
                                                                        {"B.JAS", "b, edited"}})},
                                               PartialCase{"SharedTreeFileThere",
                                                           WithRecords({{"a.jas", "first"},
                                                                        {"A.JAS", "second"},
                                                                        {"B.JAS", "b"}}),
                                                           {{"A.JAS", "both"}},
                                                           false,
                                                           WithRecords({{"a.jas", "both"},
                                                                        {"A.JAS", "both"},
                                                                        {"B.JAS", "b"}})},
                                               // A kept record is checked as an extraction checks
                                               // it.
                                               PartialCase{"KeptRecordRunningPastTheEnd",
                                                           WithRecordOutside(1, 15 + 2 * 21, 10),
                                                           {},
                                                           true,
                                                           std::nullopt,
                                                           "the data of FAR.JAS runs past the end "
                                                           "of the file"},
                                               PartialCase{"KeptRecordEndingBehindTheLastPosition",
                                                           WithRecordOutside(1, 0x7FFFFFF0, 0x20),
                                                           {},
                                                           false,
                                                           std::nullopt,
                                                           "the data of FAR.JAS ends behind "
                                                           "position 2147483647"},
                                               PartialCase{"KeptRecordWithAnotherBundleByte",
                                                           WithRecordOutside(2, 15 + 2 * 21, 2),
                                                           {},
                                                           true,
                                                           std::nullopt,
                                                           "the record FAR.JAS has the bundle byte "
                                                           "2 instead of 1"},
                                               PartialCase{"RecordOutsideTheMasterTakenFromTheTree",
                                                           WithRecordOutside(1, 0x7FFFFFF0, 0x20),
                                                           {{"FAR.JAS", "far"}},
                                                           false,
                                                           WithRecords({{"OK.JAS", "ok"},
                                                                        {"FAR.JAS", "far"}})},
                                               PartialCase{"WithoutPartialAMissingFileFails",
                                                           FiveRecords(),
                                                           {{"QUEEN.JAS", "jas data"}},
                                                           true,
                                                           std::nullopt,
                                                           "the extracted file is missing",
                                                           false}),
                             testing::EveryJobCount()),
                         testing::CaseWithJobsName<PartialCase>);

class PartialRebuildWithJobs : public testing::RebuildWithJobs {};

// The tree files are found without regard to case, their folders too, as from a whole tree.
TEST_P(PartialRebuildWithJobs, FindsPartialTreeFilesWhoseCaseDiffersFromTheTable) {
  options.partial = true;
  Prepare(FiveRecords(), {{"QUEEN.JAS", "jas, edited"}, {"020001P2.SB", "sb, edited"}});
  fs::rename(Tree() / "JAS", Tree() / "jas");
  fs::rename(Tree() / "jas" / "QUEEN.JAS", Tree() / "jas" / "Queen.jas");
  fs::rename(Tree() / "SB" / "020001P2.SB", Tree() / "SB" / "020001p2.sb");
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()),
            Edited(Edited(FiveRecords(), 0, "jas, edited"), 4, "sb, edited").Build());
}

// The status line, the overall bar and the per-file bar follow the records as in a rebuild from
// the whole tree, whether a record's bytes come from its file or from the master data file.
TEST_P(PartialRebuildWithJobs, ShowsTheSameProgressAsFromTheWholeTree) {
  for (FileProgress progress : {FileProgress::kNone, FileProgress::kAdvancing}) {
    SCOPED_TRACE(static_cast<int>(progress));
    options.file_progress = progress;
    Prepare(FiveRecords());
    ui.events.clear();
    options.partial = false;
    ASSERT_TRUE(Rebuild());
    Strings whole_tree = ui.events;

    fs::remove_all(Tree());
    fs::create_directory(Tree());
    ui.events.clear();
    options.partial = true;
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(ui.events, whole_tree);
    EXPECT_EQ(ReadBytes(New()), old_master);
  }
}

// How many reads of data a rebuild from an empty tree makes of `fixture`.
int ReadsOfAnEmptyPartialTree(RebuildTest& test, const MasterFixture& fixture) {
  test.options.partial = true;
  test.Prepare(fixture, {});
  testing::FailOperations counted({});
  EXPECT_TRUE(test.Rebuild(counted));
  EXPECT_EQ(ReadBytes(test.New()), test.old_master);
  return counted.Seen(FileOp::kRead);
}

// The records that keep their bytes and lie end to end in the master data file are copied by
// one copy: as many reads for forty records as for one record of all their bytes.
TEST_F(RebuildTest, CopiesKeptRecordsThatLieEndToEndInOnePiece) {
  Records forty;
  for (int i = 0; i < 40; ++i) {
    forty.push_back({"F" + std::to_string(i) + ".JAS", std::string(100 + i, 'a' + i % 26)});
  }
  std::string all;
  for (const FixtureRecord& record : forty) all += record.data;
  int reads_of_forty = ReadsOfAnEmptyPartialTree(*this, WithRecords(forty));
  int reads_of_one = ReadsOfAnEmptyPartialTree(*this, WithRecords({{"ALL.JAS", all}}));
  EXPECT_EQ(reads_of_forty, reads_of_one);
}

// With the tree on a file system of its own the kernel's copy refuses its files; the master
// data file's bytes still come out whole, in their places between them.
TEST_P(PartialRebuildWithJobs, RebuildsAPartialTreeOnAnotherFileSystem) {
  testing::OwnTmpfs tree_file_system(Tree());
  if (!tree_file_system.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  options.partial = true;
  options.update = true;
  Prepare(FiveRecords(), {{"QUEEN.JAS", "jas, edited"}, {"ROOM.", std::string(70000, 'o')}});
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(Master()),
            Edited(Edited(FiveRecords(), 0, "jas, edited"), 3, std::string(70000, 'o')).Build());
}

// Fills the file system of `folder` with the file `filler` but for about `left` bytes.
void FillBut(const fs::path& filler, std::uintmax_t left) {
  {
    std::ofstream out(filler, std::ios::binary);
    std::string block(64 * 1024, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  fs::resize_file(filler, fs::file_size(filler) - left);
}

// A full disk in the middle of the copy of the master's bytes: the master data file keeps its
// old bytes, and once there is room the same update succeeds.
TEST_P(PartialRebuildWithJobs, APartialUpdateOntoAFullDiskKeepsTheMasterDataFile) {
  fs::path disk = work / "disk";
  testing::OwnTmpfs small_disk(disk, "16m");
  if (!small_disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  options.master_path = (disk / "QUEEN.1C").string();
  MasterFixture fixture =
      WithRecords({{"A.JAS", "a"}, {"BIG.DAT", std::string(5 * kCopyBlockSize, 'b')}});
  old_master = fixture.Build();
  WriteBytes(disk / "QUEEN.1C", old_master);
  testing::WriteTree(Tree(), {{"A.JAS", "a, edited"}});
  FillBut(disk / "filler", 2 * kCopyBlockSize);
  options.partial = true;
  options.update = true;

  Status outcome = Rebuild();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ErrorKind::kNoSpace) << outcome.error().Describe();
  EXPECT_EQ(ReadBytes(disk / "QUEEN.1C"), old_master);
  EXPECT_FALSE(fs::exists(disk / "QUEEN.1C.BAK"));

  fs::remove(disk / "filler");
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(disk / "QUEEN.1C"), Edited(fixture, 0, "a, edited").Build());
  EXPECT_EQ(ReadBytes(disk / "QUEEN.1C.BAK"), old_master);
  EXPECT_FALSE(fs::exists(disk / "QUEEN.1C.TEMP"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, PartialRebuildWithJobs, testing::EveryJobCount(),
                         testing::JobsTestName);

}  // namespace
}  // namespace tarvik
