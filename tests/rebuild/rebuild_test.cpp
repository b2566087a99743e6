#include <gtest/gtest.h>

#include <map>

#include "commands/rebuild_command.h"
#include "format/extraction.h"
#include "format/master_file.h"
#include "io/fault_injection.h"
#include "rebuild/tree_fixture.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::FailOperations;
using testing::FilesBelow;
using testing::FixtureRecord;
using testing::MasterFixture;
using testing::ReadBytes;
using testing::RecordingUi;
using testing::TempDir;
using testing::WriteBytes;

using Strings = std::vector<std::string>;

constexpr int kCreate = 0;
constexpr int kUpdate = 1;

MasterFixture WithRecords(std::vector<FixtureRecord> records) {
  MasterFixture fixture;
  fixture.header_bytes = {'C', 'E', 'M', '1', '0', 0, 0xFF, 7, 1};
  fixture.records = std::move(records);
  return fixture;
}

// Three small records; the tree is written from them unless a test edits it.
MasterFixture ThreeRecords() {
  return WithRecords({{"QUEEN.JAS", "jas data"}, {"ROOMDATA", "rooms"}, {"ROOM.", "root"}});
}

class RebuildTest : public ::testing::Test {
 public:
  RebuildTest() : ui(work / "tree") {
    fs::create_directory(Tree());
    ui.master_path = Master();
    ui.SetCheck(CheckBox::kShowProgressCurrent, kUnchecked);
    ui.SetCheck(CheckBox::kUpdateDataFile, kCreate);
    ui.SetCheck(CheckBox::kBackup, kChecked);
  }

  // Writes the master data file of `fixture` and a tree that holds `tree_records`.
  void Prepare(const MasterFixture& fixture, const std::vector<FixtureRecord>& tree_records) {
    old_master = fixture.Build();
    WriteBytes(Master(), old_master);
    testing::WriteTree(Tree(), tree_records);
  }
  void Prepare(const MasterFixture& fixture) { Prepare(fixture, fixture.records); }

  Status Rebuild() { return RebuildCommand(ui, state); }
  Status Rebuild(FaultPlan& plan) {
    ScopedFaultPlan scoped(plan);
    return Rebuild();
  }

  fs::path Tree() const { return work / "tree"; }
  std::string Master() const { return (work / "QUEEN.1C").string(); }
  std::string New() const { return Master() + ".NEW"; }
  std::string Temp() const { return Master() + ".TEMP"; }
  std::string Backup() const { return Master() + ".BAK"; }
  std::string Original() const { return Master() + ".ORIG"; }
  // The files beside the tree.
  Strings FilesBesideTheTree() const {
    Strings beside;
    for (const std::string& file : FilesBelow(work.path())) {
      if (file.rfind("tree/", 0) != 0) beside.push_back(file);
    }
    return beside;
  }

  TempDir work;
  RecordingUi ui;
  OperationState state;
  Bytes old_master;
};

TEST_F(RebuildTest, ExtractThenCreateGivesTheSameFileByteForByte) {
  std::string zero_inside("QU\0EEN.JAS", 10);
  MasterFixture fixture = WithRecords({{zero_inside, "jas data"},
                                       {"ROOMDATA", std::string(3 * kCopyBlockSize + 7, 'r')},
                                       {"EMPTY.SB", ""},
                                       {"ROOM.", "root"},
                                       {"room.abcde", "lower case"}});
  old_master = fixture.Build();
  WriteBytes(Master(), old_master);
  BeginBusy(ui);
  ASSERT_TRUE(ExtractAll(ui, state));

  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), old_master);
  EXPECT_EQ(ReadBytes(Master()), old_master);
  EXPECT_EQ(FilesBesideTheTree(), (Strings{"QUEEN.1C", "QUEEN.1C.NEW"}));
  EXPECT_EQ(ui.status, "The new master data file is created");
}

TEST_F(RebuildTest, RebuildsTheLargestTable) {
  TARVIK_SKIP_MANY_FILES_UNDER_WINE();
  Prepare(testing::LargestTable());
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), old_master);
}

TEST_F(RebuildTest, FindsTreeFilesWhoseCaseDiffersFromTheTable) {
  Prepare(ThreeRecords());
  fs::rename(Tree() / "JAS", Tree() / "jas");
  fs::rename(Tree() / "jas" / "QUEEN.JAS", Tree() / "jas" / "Queen.jas");
  fs::rename(Tree() / "DATA" / "ROOMDATA", Tree() / "DATA" / "roomdata");

  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), old_master);
}

TEST_F(RebuildTest, AnEditedTreeMovesTheLaterOffsets) {
  MasterFixture fixture = WithRecords({{"A.JAS", "aaaa"},
                                       {"GROWN.JAS", "grow"},
                                       {"B.JAS", "bbbb"},
                                       {"SHRUNK.SB", "shrink me"},
                                       {"EMPTIED.SB", "empty me"},
                                       {"C.DAT", "cccc"}});
  MasterFixture edited = fixture;
  edited.records[1].data = "grown by eleven";
  edited.records[3].data = "shr";
  edited.records[4].data = "";
  Prepare(fixture, edited.records);

  ASSERT_TRUE(Rebuild());
  Bytes rebuilt = ReadBytes(New());
  EXPECT_EQ(rebuilt, edited.Build());
  EXPECT_EQ(rebuilt.size(), old_master.size() + 11 - 6 - 8);
  EXPECT_EQ(ReadBytes(Master()), old_master);
}

TEST_F(RebuildTest, DataAreaBeginsBehindTheTableWhateverTheOldFirstOffset) {
  // The old file keeps a gap of 100 bytes between its table and its data.
  MasterFixture gapped =
      WithRecords({{"A.JAS", "", 1, 36 + 21 + 100, 3}, {"B.JAS", "", 1, 160, 2}});
  gapped.trailer = std::string(100, '.') + "aaabb";
  Prepare(gapped, {{"A.JAS", "aaa"}, {"B.JAS", "bb"}});

  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), WithRecords({{"A.JAS", "aaa"}, {"B.JAS", "bb"}}).Build());
}

TEST_F(RebuildTest, ReportsEachStepOnTheSeam) {
  Prepare(ThreeRecords());
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ui.events, (Strings{"busy begin", "panel Logo", "ProgressAll.Max 3",
                                "status Inserting QUEEN.JAS...", "ProgressAll.Value 1",
                                "status Inserting ROOMDATA...", "ProgressAll.Value 2",
                                "status Inserting ROOM....", "ProgressAll.Value 3",
                                "status The new master data file is created",
                                "ProgressAll.Value 0.0001", "busy end"}));
  EXPECT_EQ(state.NewDatafile, New());
  EXPECT_EQ(state.HeaderID, "QTBL");
  EXPECT_EQ(state.NumberOfFiles, 3);
}

TEST_F(RebuildTest, PerFileProgressFollowsEachFile) {
  ui.SetCheck(CheckBox::kShowProgressCurrent, kChecked);
  Prepare(WithRecords({{"A.JAS", std::string(200, 'a')}, {"B.JAS", ""}, {"C.JAS", "c"}}));
  ASSERT_TRUE(Rebuild());
  Strings current = ui.EventsStartingWith("ProgressCurrent.");
  ASSERT_EQ(current.size(), 1 + 100 + 1 + 1 + 2u);
  EXPECT_EQ(current[0], "Max 200");
  EXPECT_EQ(current[100], "Value 200");
  EXPECT_EQ(Strings(current.begin() + 101, current.end()),
            (Strings{"Value 0.0001", "Max 0", "Max 1", "Value 0.0001"}));
  EXPECT_EQ(ReadBytes(New()), old_master);
}

TEST_F(RebuildTest, ADimmedPerFileBoxSetsEachLengthWithoutAdvancing) {
  ui.SetCheck(CheckBox::kShowProgressCurrent, kDimmed);
  Prepare(WithRecords({{"A.JAS", std::string(200, 'a')}, {"C.JAS", "c"}}));
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ui.EventsStartingWith("ProgressCurrent."),
            (Strings{"Max 200", "Value 0.0001", "Max 1", "Value 0.0001"}));
  EXPECT_EQ(ReadBytes(New()), old_master);
}

TEST_F(RebuildTest, TwoRebuildsInOneRunGiveTheSameResult) {
  MasterFixture fixture = ThreeRecords();
  Prepare(fixture, {{"QUEEN.JAS", "longer jas data"}, {"ROOMDATA", ""}, {"ROOM.", "root"}});
  ASSERT_TRUE(Rebuild());
  Bytes first = ReadBytes(New());
  Strings first_events = ui.events;
  ui.events.clear();
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), first);
  EXPECT_EQ(ui.events, first_events);
}

TEST_F(RebuildTest, AnEmptyTableGivesTheHeaderAlone) {
  for (int mode : {kCreate, kUpdate}) {
    ui.SetCheck(CheckBox::kUpdateDataFile, mode);
    Prepare(WithRecords({}));
    ASSERT_TRUE(Rebuild());
    std::string rebuilt = mode == kCreate ? New() : Master();
    EXPECT_EQ(ReadBytes(rebuilt), old_master);
    EXPECT_EQ(old_master.size(), kHeaderSize);
  }
}

TEST_F(RebuildTest, AMasterPathThatNamesNoFileTouchesNothing) {
  ui.master_path = (work / "NOWHERE.1C").string();
  ASSERT_FALSE(Rebuild());
  EXPECT_EQ(ui.events,
            (Strings{"busy begin", "panel Logo", "status The file doesn't exist.", "busy end"}));
  EXPECT_TRUE(FilesBesideTheTree().empty());
}

// Update mode: which files stand afterwards, and what each one holds.
struct UpdateCase {
  const char* name;
  int backup;
  bool older_backup;  // a <master>.BAK from an earlier rebuild
  friend void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateTest : public RebuildTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateTest, ReplacesTheMasterAndKeepsExactlyTheRightFiles) {
  ui.SetCheck(CheckBox::kUpdateDataFile, kUpdate);
  ui.SetCheck(CheckBox::kBackup, GetParam().backup);
  MasterFixture edited = ThreeRecords();
  edited.records[0].data = "edited jas data";
  Prepare(ThreeRecords(), edited.records);
  Bytes older_backup = testing::ToBytes("an older backup");
  if (GetParam().older_backup) WriteBytes(Backup(), older_backup);
  WriteBytes(Temp(), testing::ToBytes("left by an interrupted update"));

  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ui.status, "The master data file is updated");
  EXPECT_EQ(ReadBytes(Master()), edited.Build());
  bool backup_stands = GetParam().backup == kChecked || GetParam().older_backup;
  Strings expected_files =
      backup_stands ? Strings{"QUEEN.1C", "QUEEN.1C.BAK"} : Strings{"QUEEN.1C"};
  // The first update with backup keeps the master data file as it was also as .ORIG.
  if (GetParam().backup == kChecked) expected_files.push_back("QUEEN.1C.ORIG");
  EXPECT_EQ(FilesBesideTheTree(), expected_files);
  if (GetParam().backup == kChecked) {
    EXPECT_EQ(ReadBytes(Backup()), old_master);
    EXPECT_EQ(ReadBytes(Original()), old_master);
  }
  if (GetParam().backup != kChecked && GetParam().older_backup) {
    EXPECT_EQ(ReadBytes(Backup()), older_backup);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UpdateTest,
    ::testing::Values(UpdateCase{"WithBackup", kChecked, false},
                      UpdateCase{"WithBackupReplacingAnOlderOne", kChecked, true},
                      UpdateCase{"WithoutBackup", kUnchecked, false},
                      UpdateCase{"WithoutBackupLeavingAnOlderOne", kUnchecked, true},
                      UpdateCase{"DimmedBackupBoxKeepsNone", kDimmed, false}),
    [](const auto& info) { return info.param.name; });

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
  ui.SetCheck(CheckBox::kUpdateDataFile, GetParam().mode);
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

// Ways a rebuild fails; each ends with "The file can't be read" and leaves the master data
// file as it was, unless it was empty.
struct FailureCase {
  const char* name;
  std::function<void(RebuildTest&)> prepare;
  // What the failing operation leaves of <master>.NEW (none: the file is gone).
  std::function<std::optional<Bytes>(const RebuildTest&)> new_file;
  std::vector<std::pair<FileOp, int>> faults = {};
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class RebuildFailure : public RebuildTest, public ::testing::WithParamInterface<FailureCase> {};

Bytes Prefix(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// Prepares the three records, their header changed by `change`, and their tree.
std::function<void(RebuildTest&)> ThreeRecordsChanged(std::function<void(MasterFixture&)> change) {
  return [change](RebuildTest& t) {
    MasterFixture fixture = ThreeRecords();
    change(fixture);
    t.Prepare(fixture);
  };
}

const FailureCase kFailures[] = {
    {"MissingTreeFileForTheLastRecord",
     [](RebuildTest& t) {
       MasterFixture fixture = ThreeRecords();
       t.Prepare(fixture, {fixture.records[0], fixture.records[1]});
     },
     // identifier, header, count, all earlier records and the first 17 bytes of the last one
     [](const RebuildTest& t) { return Prefix(t.old_master, 15 + 21 * 2 + 17); }},
    {"NotQtbl", ThreeRecordsChanged([](MasterFixture& f) { f.identifier = "QTBX"; }),
     [](const RebuildTest&) { return testing::ToBytes("QTBX"); }},
    {"LowerCaseQtbl", ThreeRecordsChanged([](MasterFixture& f) { f.identifier = "qtbl"; }),
     [](const RebuildTest&) { return testing::ToBytes("qtbl"); }},
    {"CountOf32768", ThreeRecordsChanged([](MasterFixture& f) { f.count = 0x8000; }),
     [](const RebuildTest& t) { return Prefix(t.old_master, 15); }},
    {"NameWithoutFiletype",
     [](RebuildTest& t) {
       t.Prepare(WithRecords({{"A.JAS", "a"}, {"ABC", "c"}}), {{"A.JAS", "a"}});
     },
     [](const RebuildTest& t) { return Prefix(t.old_master, 15 + 21 + 12); }},
    {"BackslashInName",
     [](RebuildTest& t) {
       t.Prepare(WithRecords({{"..\\X.BAT", "evil"}}), {});
       fs::create_directories(t.Tree() / "BAT");
       WriteBytes(t.Tree() / "BAT" / "..\\X.BAT", {});
     },
     [](const RebuildTest& t) { return Prefix(t.old_master, 15 + 17); }},
    {"TreeEntryIsADirectory",
     [](RebuildTest& t) {
       t.Prepare(WithRecords({{"A.JAS", "a"}}), {});
       fs::create_directories(t.Tree() / "JAS" / "A.JAS");
     },
     [](const RebuildTest& t) { return Prefix(t.old_master, 15 + 17); }},
    {"SizeOf2147483648",
     [](RebuildTest& t) {
       t.Prepare(WithRecords({{"BIG.DAT", ""}}));
       fs::resize_file(t.Tree() / "DAT" / "BIG.DAT", 2147483648);
     },
     [](const RebuildTest& t) { return Prefix(t.old_master, 15 + 17); }},
    {"EmptyMaster",
     [](RebuildTest& t) {
       t.old_master = {};
       WriteBytes(t.Master(), {});
     },
     [](const RebuildTest&) { return std::nullopt; }},
    {"TreeFolderCannotBeListed",
     [](RebuildTest& t) {  // the root is listed to find the folder jas for the type JAS
       t.Prepare(ThreeRecords());
       fs::rename(t.Tree() / "JAS", t.Tree() / "jas");
     },
     [](const RebuildTest& t) { return Prefix(t.old_master, 15 + 12 + 1 + 4); },
     {{FileOp::kList, 1}}},
    {"TreeFileCannotBeOpenedInTheAppendPass",
     [](RebuildTest& t) { t.Prepare(ThreeRecords()); },
     // opened: the master, the folders of the three types (JAS, DATA, the root), <master>.NEW,
     // the first tree file, the second: refused
     [](const RebuildTest& t) { return Prefix(t.old_master, 15 + 21 * 3 + 8); },
     {{FileOp::kOpen, 7}}},
    {"NewFileCannotBeWritten",
     [](RebuildTest& t) { t.Prepare(ThreeRecords()); },
     [](const RebuildTest& t) { return Prefix(t.old_master, 15 + 21 * 3 + 8 + 5); },
     {{FileOp::kWrite, 4}}},
};

TEST_P(RebuildFailure, EndsWithTheOneMessageAndLeavesTheMaster) {
  GetParam().prepare(*this);
  FailOperations plan(GetParam().faults);
  Status outcome = Rebuild(plan);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(ui.status, "The file can't be read");
  EXPECT_EQ(ui.cause, outcome.error().Describe());
  EXPECT_FALSE(ui.cause.empty());
  EXPECT_FLOAT_EQ(ui.Progress(Bar::kAll).Value(), ui.Progress(Bar::kAll).Min());
  EXPECT_EQ(ui.events.back(), "busy end");

  if (old_master.empty()) {
    EXPECT_FALSE(fs::exists(Master()));  // an empty master data file is deleted
  } else {
    EXPECT_EQ(ReadBytes(Master()), old_master);
  }
  std::optional<Bytes> expected_new = GetParam().new_file(*this);
  ASSERT_EQ(fs::exists(New()), expected_new.has_value());
  if (expected_new) {
    EXPECT_EQ(ReadBytes(New()), *expected_new);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RebuildFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return info.param.name; });

// An update tells the disk to start writing every kWriteBackStep appended bytes; a create
// does not. A failure there ends the update like a failed write: the master keeps its bytes.
TEST_F(RebuildTest, AnUpdateLetsTheDiskStartWritingWhileItAppends) {
  std::string half(kWriteBackStep / 2 + 1, 'h');
  Prepare(WithRecords({{"A.DAT", half}, {"B.DAT", half}, {"C.DAT", half}}));
  struct Case {
    const char* name;
    int mode;
    bool fail;
    int write_backs;
  };
  for (Case c : {Case{"create", kCreate, false, 0}, Case{"update", kUpdate, false, 1},
                 Case{"failing update", kUpdate, true, 1}}) {
    SCOPED_TRACE(c.name);
    ui.SetCheck(CheckBox::kUpdateDataFile, c.mode);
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

// With the tree on a file system of its own the kernel's copy call refuses every file; the
// extraction, a second one over the tree it made, and both rebuilds still come out byte for byte.
TEST_F(RebuildTest, ExtractsAndRebuildsWithTheTreeOnAnotherFileSystem) {
  testing::OwnTmpfs tree_file_system(Tree());
  if (!tree_file_system.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  MasterFixture fixture = WithRecords({{"QUEEN.JAS", "jas data"},
                                       {"ROOMDATA", std::string(2 * kCopyBlockSize + 7, 'r')},
                                       {"EMPTY.SB", ""},
                                       {"ROOM.", "root"}});
  old_master = fixture.Build();
  WriteBytes(Master(), old_master);
  for (int extraction = 1; extraction <= 2; ++extraction) {
    SCOPED_TRACE(extraction);
    BeginBusy(ui);
    ASSERT_TRUE(ExtractAll(ui, state));
    EXPECT_EQ(FilesBelow(Tree()),
              (Strings{"DATA/ROOMDATA", "JAS/QUEEN.JAS", "ROOM.", "SB/EMPTY.SB"}));
    EXPECT_EQ(ReadBytes(Tree() / "DATA" / "ROOMDATA"), testing::ToBytes(fixture.records[1].data));
  }
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(New()), old_master);
  ui.SetCheck(CheckBox::kUpdateDataFile, kUpdate);
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(ReadBytes(Master()), old_master);
  EXPECT_EQ(ReadBytes(Backup()), old_master);
}

TEST_F(RebuildTest, AnEmptyMasterInUpdateModeIsDeletedAndItsEmptyTempStays) {
  ui.SetCheck(CheckBox::kUpdateDataFile, kUpdate);
  WriteBytes(Master(), {});
  ASSERT_FALSE(Rebuild());
  EXPECT_EQ(FilesBesideTheTree(), Strings{"QUEEN.1C.TEMP"});
}

// A test seam that changes the tree just before the rebuild appends a given record.
class EditingUi : public RecordingUi {
 public:
  using RecordingUi::RecordingUi;
  std::string when;
  std::function<void()> edit;
  void ShowStatus(const std::string& message, const std::string& cause) override {
    if (message == when) edit();
    RecordingUi::ShowStatus(message, cause);
  }
};

TEST_F(RebuildTest, ATreeFileChangedOrGoneAfterTheTablePassFails) {
  struct Change {
    const char* name;
    std::function<void(const fs::path&)> apply;
    const char* reason;
  };
  const Change changes[] = {
      {"Grown", [](const fs::path& p) { WriteBytes(p, testing::ToBytes("rooms and more")); },
       "changed"},
      {"Shrunk", [](const fs::path& p) { WriteBytes(p, testing::ToBytes("r")); }, "changed"},
      {"Gone", [](const fs::path& p) { fs::remove(p); }, testing::kReasonNoSuchFile},
  };
  for (const Change& change : changes) {
    for (int mode : {kCreate, kUpdate}) {
      SCOPED_TRACE(std::string(change.name) + (mode == kCreate ? " create" : " update"));
      TempDir place;
      EditingUi editing(place / "tree");
      editing.master_path = (place / "QUEEN.1C").string();
      editing.SetCheck(CheckBox::kUpdateDataFile, mode);
      MasterFixture fixture = ThreeRecords();
      WriteBytes(editing.master_path, fixture.Build());
      testing::WriteTree(place / "tree", fixture.records);
      editing.when = "Inserting ROOMDATA...";
      editing.edit = [&] { change.apply(place / "tree" / "DATA" / "ROOMDATA"); };

      Status outcome = RebuildCommand(editing, state);
      ASSERT_FALSE(outcome);
      EXPECT_EQ(editing.status, "The file can't be read");
      EXPECT_NE(outcome.error().reason.find(change.reason), std::string::npos)
          << outcome.error().reason;
      EXPECT_EQ(ReadBytes(editing.master_path), fixture.Build());
    }
  }
}

// The update's last steps failing one by one: what stands afterwards.
struct FinishCase {
  const char* name;
  int backup;
  std::vector<std::pair<FileOp, int>> faults;
  bool updated;     // "The master data file is updated", the master holds the new data
  bool temp_stays;  // <master>.TEMP holds the new data
  std::optional<bool> backup_is_old;  // none: no <master>.BAK
  bool original_kept;                 // <master>.ORIG holds the old master data file
  friend void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateFinish : public RebuildTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(UpdateFinish, ReportsSuccessOnlyWhenTheMasterHoldsTheNewData) {
  const FinishCase& c = GetParam();
  ui.SetCheck(CheckBox::kUpdateDataFile, kUpdate);
  ui.SetCheck(CheckBox::kBackup, c.backup);
  MasterFixture edited = ThreeRecords();
  edited.records[1].data = "edited rooms";
  Prepare(ThreeRecords(), edited.records);
  Bytes new_master = edited.Build();

  FailOperations plan(c.faults);
  Status outcome = Rebuild(plan);
  EXPECT_EQ(outcome.ok(), c.updated);
  EXPECT_EQ(ui.status, c.updated ? "The master data file is updated" : "The file can't be read");
  EXPECT_EQ(ReadBytes(Master()), c.updated ? new_master : old_master);
  ASSERT_EQ(fs::exists(Temp()), c.temp_stays);
  if (c.temp_stays) {
    EXPECT_EQ(ReadBytes(Temp()), new_master);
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

// Links: 1 <master>.ORIG, 2 <master>.BAK. Flushes: 1 <master>.TEMP, then the copies where
// there are any (.ORIG first, then .BAK), then the folder. Renames: the copy of .ORIG taking
// its name where there is one, then <master>.TEMP.
INSTANTIATE_TEST_SUITE_P(
    Steps, UpdateFinish,
    ::testing::Values(
        FinishCase{"Clean", kChecked, {}, true, false, true, true},
        FinishCase{"TempCannotBeFlushed", kChecked, {{FileOp::kFlush, 1}}, false, true, {}, false},
        FinishCase{"NoHardLinksSoBothAreCopied",
                   kChecked,
                   {{FileOp::kLink, 1}, {FileOp::kLink, 2}},
                   true,
                   false,
                   true,
                   true},
        FinishCase{"OriginalCopyFails",
                   kChecked,
                   {{FileOp::kLink, 1}, {FileOp::kFlush, 2}},
                   false,
                   true,
                   {},
                   false},
        FinishCase{"OriginalCopyCannotTakeItsName",
                   kChecked,
                   {{FileOp::kLink, 1}, {FileOp::kRename, 1}},
                   false,
                   true,
                   {},
                   false},
        FinishCase{"BackupCopyFails",
                   kChecked,
                   {{FileOp::kLink, 2}, {FileOp::kFlush, 2}},
                   false,
                   true,
                   true,
                   true},
        FinishCase{"RenameFails", kChecked, {{FileOp::kRename, 1}}, false, true, true, true},
        FinishCase{"RenameFailsWithoutBackup",
                   kUnchecked,
                   {{FileOp::kRename, 1}},
                   false,
                   true,
                   {},
                   false}),
    [](const auto& info) { return info.param.name; });

TEST_F(RebuildTest, AnOldBackupThatCannotBeRemovedStopsTheUpdate) {
  ui.SetCheck(CheckBox::kUpdateDataFile, kUpdate);
  MasterFixture edited = ThreeRecords();
  edited.records[2].data = "new root";
  Prepare(ThreeRecords(), edited.records);
  WriteBytes(Backup(), testing::ToBytes("older backup"));
  FailOperations plan({{FileOp::kRemove, 1}});  // the older backup: no .TEMP is left to remove
  ASSERT_FALSE(Rebuild(plan));
  EXPECT_EQ(ReadBytes(Master()), old_master);
  EXPECT_EQ(testing::ReadText(Backup()), "older backup");
  EXPECT_EQ(ReadBytes(Temp()), edited.Build());
}

TEST_F(RebuildTest, AFolderThatCannotBeFlushedAfterTheRenameIsReported) {
  ui.SetCheck(CheckBox::kUpdateDataFile, kUpdate);
  MasterFixture edited = ThreeRecords();
  edited.records[2].data = "new root";
  Prepare(ThreeRecords(), edited.records);
  FailOperations plan({{FileOp::kFlush, 2}});
  Status outcome = Rebuild(plan);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(ui.status, "The file can't be read");
  EXPECT_EQ(outcome.error().path, work.path().string());
  EXPECT_NE(outcome.error().reason.find("has its name"), std::string::npos);
  // The new file has its name; whether that reached the disk is not known.
  EXPECT_EQ(ReadBytes(Master()), edited.Build());
  EXPECT_FALSE(fs::exists(Temp()));
}

// Every file operation of a rebuild made to fail in turn, in each mode: the master data
// file is always whole, old or new, and success is reported only with the new data in place.
class FailureAnywhere : public RebuildTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailureAnywhere, LeavesTheMasterWhole) {
  bool update = GetParam() != 0;
  ui.SetCheck(CheckBox::kUpdateDataFile, update ? kUpdate : kCreate);
  ui.SetCheck(CheckBox::kBackup, GetParam() == 2 ? kChecked : kUnchecked);
  MasterFixture edited = ThreeRecords();
  edited.records[0].data = std::string(3000, 'j');
  Prepare(ThreeRecords(), edited.records);
  Bytes new_master = edited.Build();
  std::string written = update ? Temp() : New();

  for (std::uint64_t call = 1;; ++call) {
    SCOPED_TRACE("failing call " + std::to_string(call));
    WriteBytes(Master(), old_master);
    fs::remove(Temp());
    fs::remove(New());
    FailAtCall plan(call);
    Status outcome = Rebuild(plan);
    Bytes master = ReadBytes(Master());
    if (outcome) {
      EXPECT_EQ(master, update ? new_master : old_master);
      EXPECT_EQ(ui.status,
                update ? "The master data file is updated" : "The new master data file is created");
      if (!update) {
        EXPECT_EQ(ReadBytes(New()), new_master);
      }
    } else {
      EXPECT_TRUE(master == old_master || (update && master == new_master));
      EXPECT_NE(ui.status, "The master data file is updated");
      if (fs::exists(written)) {  // what was written is the start of the new file
        Bytes partial = ReadBytes(written);
        EXPECT_EQ(partial, Prefix(new_master, partial.size()));
      }
    }
    if (plan.calls() < call) break;  // the run passed every operation without a fault
  }
}

const char* const kModeNames[] = {"Create", "Update", "UpdateWithBackup"};

INSTANTIATE_TEST_SUITE_P(Modes, FailureAnywhere, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return kModeNames[info.param]; });

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// Two updates with backup, one after the other: .BAK follows the file before each update,
// .ORIG keeps the file before the first and is never replaced.
struct OriginalCase {
  const char* name;
  int first_backup;       // the Backup box at the first update
  int second_backup;      // ... and at the second
  bool earlier_original;  // a .ORIG stands before the first update
  bool hard_links;        // false: the file system makes none, .ORIG is copied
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
  ui.SetCheck(CheckBox::kUpdateDataFile, kUpdate);
  MasterFixture first = ThreeRecords();
  MasterFixture second = ThreeRecords();
  second.records[0].data = "second jas data";
  MasterFixture third = second;
  third.records[2].data = "third root";
  Prepare(first, second.records);
  Bytes earlier = testing::ToBytes("an original from an earlier update");
  if (c.earlier_original) WriteBytes(Original(), earlier);
  NoHardLinks no_links;

  auto update = [&](int backup) {
    ui.SetCheck(CheckBox::kBackup, backup);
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
  } else if (c.first_backup == kChecked) {
    original = first.Build();
  } else if (c.second_backup == kChecked) {
    original = second.Build();
  }
  ASSERT_EQ(fs::exists(Original()), original.has_value());
  if (original) {
    EXPECT_EQ(ReadBytes(Original()), *original);
  }
  // .BAK: the master before the last update that kept one.
  if (c.second_backup == kChecked) {
    EXPECT_EQ(ReadBytes(Backup()), second.Build());
  } else if (c.first_backup == kChecked) {
    EXPECT_EQ(ReadBytes(Backup()), first.Build());
  } else {
    EXPECT_FALSE(fs::exists(Backup()));
  }
  EXPECT_FALSE(fs::exists(Master() + ".ORIG.TEMP"));
  EXPECT_FALSE(fs::exists(Temp()));
}

INSTANTIATE_TEST_SUITE_P(
    Updates, FirstOriginal,
    ::testing::Values(
        OriginalCase{"BothWithBackup", kChecked, kChecked, false, true},
        OriginalCase{"BothWithBackupWithoutHardLinks", kChecked, kChecked, false, false},
        OriginalCase{"OnlyTheSecondWithBackup", kUnchecked, kChecked, false, true},
        OriginalCase{"OnlyTheFirstWithBackup", kChecked, kUnchecked, false, true},
        OriginalCase{"NeitherWithBackup", kUnchecked, kUnchecked, false, true},
        OriginalCase{"AnEarlierOriginalStays", kChecked, kChecked, true, true},
        OriginalCase{"AnEarlierOriginalStaysWithoutHardLinks", kChecked, kChecked, true, false}),
    [](const auto& info) { return info.param.name; });

// A copy of .ORIG that a crash left behind is replaced by the next update's copy.
TEST_F(RebuildTest, ACopyOfTheOriginalLeftByACrashIsReplaced) {
  ui.SetCheck(CheckBox::kUpdateDataFile, kUpdate);
  MasterFixture edited = ThreeRecords();
  edited.records[1].data = "edited rooms";
  Prepare(ThreeRecords(), edited.records);
  WriteBytes(Master() + ".ORIG.TEMP", testing::ToBytes("half a copy"));
  NoHardLinks no_links;
  ASSERT_TRUE(Rebuild(no_links));
  EXPECT_EQ(ReadBytes(Original()), old_master);
  EXPECT_FALSE(fs::exists(Master() + ".ORIG.TEMP"));
}

// The attributes string of the new file: the five bytes given, every other byte as without.
struct AttributesCase {
  const char* name;
  std::string attributes;
  bool update;
  bool refused;
  friend void PrintTo(const AttributesCase& c, std::ostream* os) { *os << c.name; }
};

class RebuildAttributes : public RebuildTest,
                          public ::testing::WithParamInterface<AttributesCase> {};

TEST_P(RebuildAttributes, WritesTheFiveBytesAndNothingElseDiffers) {
  const AttributesCase& c = GetParam();
  ui.SetCheck(CheckBox::kUpdateDataFile, c.update ? kUpdate : kCreate);
  MasterFixture fixture = ThreeRecords();
  fixture.header_bytes = testing::ToBytes("CEM10\x01\x02\x03\x04");
  Prepare(fixture);
  Status outcome = RebuildCommand(ui, state, {c.attributes});
  ASSERT_EQ(outcome.ok(), !c.refused);
  if (c.refused) {
    EXPECT_EQ(ui.status, "The file can't be read");
    EXPECT_EQ(ReadBytes(Master()), old_master);
    EXPECT_EQ(FilesBesideTheTree(), Strings{"QUEEN.1C"});
    return;
  }
  Bytes expected = old_master;
  std::copy(c.attributes.begin(), c.attributes.end(), expected.begin() + 4);
  EXPECT_EQ(ReadBytes(c.update ? Master() : New()), expected);
  if (c.update) {
    EXPECT_EQ(ReadBytes(Original()), old_master);  // the header as it was
  }
}

INSTANTIATE_TEST_SUITE_P(Strings, RebuildAttributes,
                         ::testing::Values(AttributesCase{"Known", "PFM10", false, false},
                                           AttributesCase{"NewTranslation", "CXM10", false, false},
                                           AttributesCase{"SpacesAndSigns", "a ~!?", false, false},
                                           AttributesCase{"OnUpdate", "PgM10", true, false},
                                           AttributesCase{"TheSameAsBefore", "CEM10", false, false},
                                           AttributesCase{"FourCharacters", "CEM1", false, true},
                                           AttributesCase{"ControlByte", "CE\nM1", true, true},
                                           AttributesCase{"NotAscii", "CEM1\xE9", false, true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
