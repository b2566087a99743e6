// Update: the master data file replaced, its .TEMP, .BAK and .ORIG, and the last steps failing.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "rebuild/rebuild_fixture.h"
#include "settings/settings.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::FailOperations;
using testing::FileAsWritten;
using testing::FixtureRecord;
using testing::kCreate;
using testing::kUpdate;
using testing::MasterFixture;
using testing::ReadBytes;
using testing::RebuildTest;
using testing::ThreeRecords;
using testing::WithRecords;
using testing::WriteBytes;

using Strings = std::vector<std::string>;

// Update mode: which files stand afterwards, and what each one holds.
struct UpdateCase {
  const char* name;
  CheckState backup;
  bool older_backup;  // a <master>.BAK from an earlier rebuild
  friend void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateTest : public testing::RebuildCaseWithJobs<UpdateCase> {};

TEST_P(UpdateTest, ReplacesTheMasterAndKeepsExactlyTheRightFiles) {
  options.update = true;
  options.backup = TestCase().backup == CheckState::kChecked;
  MasterFixture edited = ThreeRecords();
  edited.records[0].data = "edited jas data";
  Prepare(ThreeRecords(), edited.records);
  Bytes older_backup = testing::ToBytes("an older backup");
  if (TestCase().older_backup) WriteBytes(Backup(), older_backup);
  WriteBytes(Temp(), testing::ToBytes("left by an interrupted update"));

  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ui.status, "The master data file is updated");
  EXPECT_EQ(ReadBytes(Master()), edited.Build());
  bool backup_stands = TestCase().backup == CheckState::kChecked || TestCase().older_backup;
  Strings expected_files =
      backup_stands ? Strings{"QUEEN.1C", "QUEEN.1C.BAK"} : Strings{"QUEEN.1C"};
  // The first update with backup keeps the master data file as it was also as .ORIG.
  if (TestCase().backup == CheckState::kChecked) expected_files.push_back("QUEEN.1C.ORIG");
  EXPECT_EQ(FilesBesideTheTree(), expected_files);
  if (TestCase().backup == CheckState::kChecked) {
    EXPECT_EQ(ReadBytes(Backup()), old_master);
    EXPECT_EQ(ReadBytes(Original()), old_master);
  }
  if (TestCase().backup != CheckState::kChecked && TestCase().older_backup) {
    EXPECT_EQ(ReadBytes(Backup()), older_backup);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UpdateTest,
    ::testing::Combine(
        ::testing::Values(UpdateCase{"WithBackup", CheckState::kChecked, false},
                          UpdateCase{"WithBackupReplacingAnOlderOne", CheckState::kChecked, true},
                          UpdateCase{"WithoutBackup", CheckState::kUnchecked, false},
                          UpdateCase{"WithoutBackupLeavingAnOlderOne", CheckState::kUnchecked,
                                     true},
                          UpdateCase{"DimmedBackupBoxKeepsNone", CheckState::kDimmed, false}),
        testing::EveryJobCount()),
    testing::CaseWithJobsName<UpdateCase>);

// A work file that an earlier run left where the new file goes, longer than the new one: a
// regular file, or a link to a file outside that the user may write.
struct LeftoverCase {
  const char* name;
  int mode;
  bool symbolic_link;
  friend void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }
};

class Leftover : public RebuildTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(Leftover, IsDeletedBeforeTheNewFileIsCreated) {
  if (GetParam().symbolic_link && testing::RunningUnderWine()) {
    GTEST_SKIP() << "Wine makes no symbolic links";
  }
  bool update = GetParam().mode == kUpdate;
  options.update = GetParam().mode == kUpdate;
  MasterFixture edited = ThreeRecords();
  edited.records[0].data = "edited jas data";
  Prepare(ThreeRecords(), edited.records);
  fs::path work_file = update ? Temp() : New();
  Bytes leftover(4 * edited.Build().size(), 'x');
  // The leftover's bytes under another name: a second name of the leftover sees whether it was
  // deleted or written over, the target of a link whether anything was written through it.
  fs::path other_name = work / "other name";
  WriteBytes(other_name, leftover);
  if (GetParam().symbolic_link) {
    fs::create_symlink(other_name, work_file);
  } else {
    fs::create_hard_link(other_name, work_file);
  }

  ASSERT_TRUE(Rebuild());
  fs::path result = update ? Master() : New();
  EXPECT_EQ(ReadBytes(result), edited.Build());
  EXPECT_FALSE(fs::is_symlink(result));
  EXPECT_EQ(ReadBytes(other_name), leftover);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Temp())));
}

INSTANTIATE_TEST_SUITE_P(Files, Leftover,
                         ::testing::Values(LeftoverCase{"RegularNewFile", kCreate, false},
                                           LeftoverCase{"RegularTempFile", kUpdate, false},
                                           LeftoverCase{"LinkAsNewFile", kCreate, true},
                                           LeftoverCase{"LinkAsTempFile", kUpdate, true}),
                         [](const auto& info) { return info.param.name; });

// A rebuild tells the disk to start writing every kWriteBackStep appended bytes, in either mode,
// since either flushes its new file. A failure there ends the update like a failed write: the
// master keeps its bytes.
class UpdateWithJobs : public testing::RebuildWithJobs {};

TEST_P(UpdateWithJobs, ARebuildLetsTheDiskStartWritingWhileItAppends) {
  std::string half(kWriteBackStep / 2 + 1, 'h');
  Prepare(WithRecords({{"A.DAT", half}, {"B.DAT", half}, {"C.DAT", half}}));
  struct Case {
    const char* name;
    int mode;
    bool fail;
    int write_backs;
  };
  for (Case c : {Case{"create", kCreate, false, 1}, Case{"update", kUpdate, false, 1},
                 Case{"failing update", kUpdate, true, 1}}) {
    SCOPED_TRACE(c.name);
    options.update = c.mode == kUpdate;
    FailOperations plan(c.fail ? std::vector<std::pair<FileOp, int>>{{FileOp::kWriteBack, 1}}
                               : std::vector<std::pair<FileOp, int>>{});
    Status outcome = Rebuild(plan);
    EXPECT_EQ(plan.Seen(FileOp::kWriteBack), c.write_backs);
    EXPECT_EQ(ReadBytes(Master()), old_master);
    if (c.fail) {
      ASSERT_FALSE(outcome);
      EXPECT_NE(ui.cause.find("start of write-back failed"), std::string::npos);
    } else {
      ASSERT_TRUE(outcome);
      EXPECT_EQ(ReadBytes(c.mode == kCreate ? New() : Backup()), old_master);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, UpdateWithJobs, testing::EveryJobCount(), testing::JobsTestName);

TEST_F(RebuildTest, AnEmptyMasterInUpdateModeStaysAndItsEmptyTempGoes) {
  options.update = true;
  WriteBytes(Master(), {});
  FailOperations no_faults({});
  FileAsWritten written(Temp());
  ASSERT_FALSE(Rebuild(no_faults, written));
  EXPECT_EQ(FilesBesideTheTree(), (Strings{"QUEEN.1C"}));
  if (testing::kDiskChangesTold) {
    EXPECT_EQ(written.removed_holding(), Bytes{});
  }
}

// The update's last steps failing one by one: what stands afterwards.
struct FinishCase {
  const char* name;
  CheckState backup;
  std::vector<std::pair<FileOp, int>> faults;
  bool updated;     // "The master data file is updated", the master holds the new data
  bool temp_stays;  // <master>.TEMP holds the new data
  std::optional<bool> backup_is_old;  // none: no <master>.BAK
  bool original_kept;                 // <master>.ORIG holds the old master data file
  // <master>.TEMP was removed, holding the new data: the failure came while it was written.
  bool temp_removed = false;
  friend void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateFinish : public RebuildTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(UpdateFinish, ReportsSuccessOnlyWhenTheMasterHoldsTheNewData) {
  const FinishCase& c = GetParam();
  options.update = true;
  options.backup = c.backup == CheckState::kChecked;
  MasterFixture edited = ThreeRecords();
  edited.records[1].data = "edited rooms";
  Prepare(ThreeRecords(), edited.records);
  Bytes new_master = edited.Build();

  FailOperations plan(c.faults);
  FileAsWritten written(Temp());
  Status outcome = Rebuild(plan, written);
  EXPECT_EQ(outcome.ok(), c.updated);
  EXPECT_EQ(ui.status, c.updated ? "The master data file is updated" : "The file can't be read");
  EXPECT_EQ(ReadBytes(Master()), c.updated ? new_master : old_master);
  ASSERT_EQ(fs::exists(Temp()), c.temp_stays);
  if (c.temp_stays) {
    EXPECT_EQ(ReadBytes(Temp()), new_master);
  }
  if (testing::kDiskChangesTold) {
    EXPECT_EQ(written.removed_holding(),
              c.temp_removed ? std::optional<Bytes>(new_master) : std::nullopt);
  }
  ASSERT_EQ(fs::exists(Backup()), c.backup_is_old.has_value());
  if (c.backup_is_old) {
    EXPECT_EQ(ReadBytes(Backup()), old_master);
  }
  ASSERT_EQ(fs::exists(Original()), c.original_kept);
  if (c.original_kept) {
    EXPECT_EQ(ReadBytes(Original()), old_master);
  }
  EXPECT_FALSE(fs::exists(Master() + ".ORIG.TEMP"));  // a copy without its name is removed
}

// Links: 1 <master>.ORIG, 2 <master>.BAK.TEMP. Flushes: 1 <master>.TEMP, then the copies where
// there are any (.ORIG first, then .BAK), then the folder before the rename and after it.
// Renames: the copy of .ORIG taking its name where there is one, .BAK.TEMP taking the name
// .BAK, then <master>.TEMP.
INSTANTIATE_TEST_SUITE_P(
    Steps, UpdateFinish,
    ::testing::Values(
        FinishCase{"Clean", CheckState::kChecked, {}, true, false, true, true},
        FinishCase{"TempCannotBeFlushed",
                   CheckState::kChecked,
                   {{FileOp::kFlush, 1}},
                   false,
                   false,
                   {},
                   false,
                   true},
        FinishCase{"NoHardLinksSoBothAreCopied",
                   CheckState::kChecked,
                   {{FileOp::kLink, 1}, {FileOp::kLink, 2}},
                   true,
                   false,
                   true,
                   true},
        FinishCase{"OriginalCopyFails",
                   CheckState::kChecked,
                   {{FileOp::kLink, 1}, {FileOp::kFlush, 2}},
                   false,
                   true,
                   {},
                   false},
        FinishCase{"OriginalCopyCannotTakeItsName",
                   CheckState::kChecked,
                   {{FileOp::kLink, 1}, {FileOp::kRename, 1}},
                   false,
                   true,
                   {},
                   false},
        FinishCase{"BackupCopyFails",
                   CheckState::kChecked,
                   {{FileOp::kLink, 2}, {FileOp::kFlush, 2}},
                   false,
                   true,
                   {},
                   true},
        FinishCase{"BackupCopyCannotTakeItsName",
                   CheckState::kChecked,
                   {{FileOp::kLink, 1}, {FileOp::kLink, 2}, {FileOp::kRename, 2}},
                   false,
                   true,
                   {},
                   true},
        FinishCase{"BackupCannotTakeItsName",
                   CheckState::kChecked,
                   {{FileOp::kRename, 1}},
                   false,
                   true,
                   {},
                   true},
        FinishCase{"FolderCannotBeFlushedBeforeTheRename",
                   CheckState::kChecked,
                   {{FileOp::kFlush, 2}},
                   false,
                   true,
                   true,
                   true},
        FinishCase{
            "RenameFails", CheckState::kChecked, {{FileOp::kRename, 2}}, false, true, true, true},
        FinishCase{"RenameFailsWithoutBackup",
                   CheckState::kUnchecked,
                   {{FileOp::kRename, 1}},
                   false,
                   true,
                   {},
                   false}),
    [](const auto& info) { return info.param.name; });

TEST_F(RebuildTest, AnOldBackupThatCannotBeReplacedStaysAndStopsTheUpdate) {
  options.update = true;
  MasterFixture edited = ThreeRecords();
  edited.records[2].data = "new root";
  Prepare(ThreeRecords(), edited.records);
  WriteBytes(Backup(), testing::ToBytes("older backup"));
  FailOperations plan({{FileOp::kRename, 1}});  // the new backup over the older one
  ASSERT_FALSE(Rebuild(plan));
  EXPECT_EQ(ReadBytes(Master()), old_master);
  EXPECT_EQ(testing::ReadText(Backup()), "older backup");
  EXPECT_FALSE(fs::exists(Backup() + ".TEMP"));
  EXPECT_EQ(ReadBytes(Temp()), edited.Build());
}

TEST_F(RebuildTest, AFolderThatCannotBeFlushedAfterTheRenameIsReported) {
  options.update = true;
  MasterFixture edited = ThreeRecords();
  edited.records[2].data = "new root";
  Prepare(ThreeRecords(), edited.records);
  FailOperations plan({{FileOp::kFlush, 3}});  // .TEMP, the folder before the rename, after it
  Status outcome = Rebuild(plan);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(ui.status, "The file can't be read");
  EXPECT_EQ(outcome.error().path, work.path().string());
  EXPECT_NE(outcome.error().reason.find("has its name"), std::string::npos);
  // The new file has its name; whether that reached the disk is not known.
  EXPECT_EQ(ReadBytes(Master()), edited.Build());
  EXPECT_FALSE(fs::exists(Temp()));
}

// Two updates with backup, one after the other: .BAK follows the file before each update,
// .ORIG keeps the file before the first and is never replaced.
struct OriginalCase {
  const char* name;
  CheckState first_backup;   // the Backup box at the first update
  CheckState second_backup;  // ... and at the second
  bool earlier_original;     // a .ORIG stands before the first update
  bool hard_links;           // false: the file system makes none, .ORIG is copied
  friend void PrintTo(const OriginalCase& c, std::ostream* os) { *os << c.name; }
};

class FirstOriginal : public RebuildTest, public ::testing::WithParamInterface<OriginalCase> {};

// Fails every hard link, as a file system without them does.
class NoHardLinks : public FaultPlan {
 public:
  bool ShouldFail(FileOp op) override { return op == FileOp::kLink; }
};

TEST_P(FirstOriginal, SurvivesEveryLaterUpdate) {
  const OriginalCase& c = GetParam();
  options.update = true;
  MasterFixture first = ThreeRecords();
  MasterFixture second = ThreeRecords();
  second.records[0].data = "second jas data";
  MasterFixture third = second;
  third.records[2].data = "third root";
  Prepare(first, second.records);
  Bytes earlier = testing::ToBytes("an original from an earlier update");
  if (c.earlier_original) WriteBytes(Original(), earlier);
  NoHardLinks no_links;

  auto update = [&](CheckState backup) {
    options.backup = backup == CheckState::kChecked;
    return c.hard_links ? Rebuild() : Rebuild(no_links);
  };
  ASSERT_TRUE(update(c.first_backup));
  testing::WriteTree(Tree(), third.records);
  ASSERT_TRUE(update(c.second_backup));
  EXPECT_EQ(ReadBytes(Master()), third.Build());

  // .ORIG: the earlier one, else the master before the first update that kept a backup.
  std::optional<Bytes> original;
  if (c.earlier_original) {
    original = earlier;
  } else if (c.first_backup == CheckState::kChecked) {
    original = first.Build();
  } else if (c.second_backup == CheckState::kChecked) {
    original = second.Build();
  }
  ASSERT_EQ(fs::exists(Original()), original.has_value());
  if (original) {
    EXPECT_EQ(ReadBytes(Original()), *original);
  }
  // .BAK: the master before the last update that kept one.
  if (c.second_backup == CheckState::kChecked) {
    EXPECT_EQ(ReadBytes(Backup()), second.Build());
  } else if (c.first_backup == CheckState::kChecked) {
    EXPECT_EQ(ReadBytes(Backup()), first.Build());
  } else {
    EXPECT_FALSE(fs::exists(Backup()));
  }
  EXPECT_FALSE(fs::exists(Master() + ".ORIG.TEMP"));
  EXPECT_FALSE(fs::exists(Temp()));
}

INSTANTIATE_TEST_SUITE_P(
    Updates, FirstOriginal,
    ::testing::Values(OriginalCase{"BothWithBackup", CheckState::kChecked, CheckState::kChecked,
                                   false, true},
                      OriginalCase{"BothWithBackupWithoutHardLinks", CheckState::kChecked,
                                   CheckState::kChecked, false, false},
                      OriginalCase{"OnlyTheSecondWithBackup", CheckState::kUnchecked,
                                   CheckState::kChecked, false, true},
                      OriginalCase{"OnlyTheFirstWithBackup", CheckState::kChecked,
                                   CheckState::kUnchecked, false, true},
                      OriginalCase{"NeitherWithBackup", CheckState::kUnchecked,
                                   CheckState::kUnchecked, false, true},
                      OriginalCase{"AnEarlierOriginalStays", CheckState::kChecked,
                                   CheckState::kChecked, true, true},
                      OriginalCase{"AnEarlierOriginalStaysWithoutHardLinks", CheckState::kChecked,
                                   CheckState::kChecked, true, false}),
    [](const auto& info) { return info.param.name; });

// Counts every file-layer call by its kind and fails none.
class CountCalls : public FaultPlan {
 public:
  bool ShouldFail(FileOp op) override {
    ++calls[std::string(FileOpName(op))];
    return false;
  }
  std::map<std::string, int> calls;
};

// An update with backup beside an existing .ORIG leaves it as it is: it makes the calls of the
// same update without a .ORIG, less the link that makes one; no second link, no copy.
TEST_F(RebuildTest, AnExistingOriginalIsNeitherLinkedNorCopiedAgain) {
  options.update = true;
  options.backup = true;
  MasterFixture edited = ThreeRecords();
  edited.records[1].data = "edited rooms";
  Prepare(ThreeRecords(), edited.records);
  CountCalls first;
  ASSERT_TRUE(Rebuild(first));
  ASSERT_EQ(ReadBytes(Original()), old_master);

  // The same update once more, now with the .ORIG the first one made.
  WriteBytes(Master(), old_master);
  fs::remove(Backup());
  CountCalls again;
  ASSERT_TRUE(Rebuild(again));
  EXPECT_EQ(ReadBytes(Original()), old_master);
  EXPECT_EQ(ReadBytes(Master()), edited.Build());
  std::map<std::string, int> expected = first.calls;
  // One link fewer, and the looks that go with it: at the master's name right before and at
  // the link right after.
  --expected[std::string(FileOpName(FileOp::kLink))];
  expected[std::string(FileOpName(FileOp::kStat))] -= 2;
  EXPECT_EQ(again.calls, expected);
}

// A copy of .ORIG that a crash left behind is replaced by the next update's copy.
TEST_F(RebuildTest, ACopyOfTheOriginalLeftByACrashIsReplaced) {
  options.update = true;
  MasterFixture edited = ThreeRecords();
  edited.records[1].data = "edited rooms";
  Prepare(ThreeRecords(), edited.records);
  WriteBytes(Master() + ".ORIG.TEMP", testing::ToBytes("half a copy"));
  NoHardLinks no_links;
  ASSERT_TRUE(Rebuild(no_links));
  EXPECT_EQ(ReadBytes(Original()), old_master);
  EXPECT_FALSE(fs::exists(Master() + ".ORIG.TEMP"));
}

// Another program moves the master data file aside while an update runs and puts a file of its
// own in its place, right before the `nth` file-layer call of kind `op`: the backups are the
// file the update read, and the other program's file keeps the master's name.
struct PutAsideCase {
  const char* name;
  FileOp op;
  int nth;
  bool hard_links;  // false: the file system makes none, .ORIG and .BAK are copied
  friend void PrintTo(const PutAsideCase& c, std::ostream* os) { *os << c.name; }
};

class MasterPutAside : public RebuildTest, public ::testing::WithParamInterface<PutAsideCase> {};

// Runs `action` right before the `nth` call of kind `op`, and fails every hard link unless the
// file system has them.
class ActBeforeCall : public FaultPlan {
 public:
  ActBeforeCall(const PutAsideCase& c, std::function<void()> action)
      : case_(c), action_(std::move(action)) {}
  bool ShouldFail(FileOp op) override {
    if (op == case_.op && ++seen_ == case_.nth) action_();
    return !case_.hard_links && op == FileOp::kLink;
  }
  bool done() const { return seen_ >= case_.nth; }

 private:
  const PutAsideCase& case_;
  std::function<void()> action_;
  int seen_ = 0;
};

TEST_P(MasterPutAside, BackupsAreTheFileReadAndTheOtherFileStays) {
  const PutAsideCase& c = GetParam();
  options.update = true;
  options.backup = true;
  MasterFixture edited = ThreeRecords();
  edited.records[1].data = "edited rooms";
  Prepare(ThreeRecords(), edited.records);
  fs::path other = work / "other";
  WriteBytes(other, testing::ToBytes("another program's file"));
  std::string aside = Master() + ".aside";
  ActBeforeCall plan(c, [&] {
    fs::rename(Master(), aside);
    fs::rename(other, Master());
  });
  Status outcome = Rebuild(plan);
  ASSERT_TRUE(plan.done());
  ASSERT_FALSE(outcome);
  EXPECT_NE(outcome.error().reason.find(
                "the master data file was replaced by another program while this update ran"),
            std::string::npos)
      << outcome.error().Describe();
  EXPECT_EQ(testing::ReadText(Master()), "another program's file");
  EXPECT_EQ(ReadBytes(aside), old_master);
  EXPECT_EQ(ReadBytes(Original()), old_master);
  EXPECT_EQ(ReadBytes(Backup()), old_master);
  EXPECT_EQ(ReadBytes(Temp()), edited.Build());
  EXPECT_FALSE(fs::exists(Master() + ".ORIG.TEMP"));
  EXPECT_FALSE(fs::exists(Master() + ".BAK.TEMP"));
}

// Links: 1 <master>.ORIG, 2 <master>.BAK.TEMP. Flushes: 1 <master>.TEMP, 2 the folder before the
// rename.
INSTANTIATE_TEST_SUITE_P(
    Moments, MasterPutAside,
    ::testing::Values(PutAsideCase{"BeforeTheOriginalIsLinked", FileOp::kLink, 1, true},
                      PutAsideCase{"BeforeTheBackupIsLinked", FileOp::kLink, 2, true},
                      PutAsideCase{"BeforeTheNewFileTakesItsName", FileOp::kFlush, 2, true},
                      PutAsideCase{"WithoutHardLinksBeforeTheOriginalIsCopied", FileOp::kLink, 1,
                                   false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
