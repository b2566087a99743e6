// Rebuilds that fail: the one message, and the master data file left whole.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "format/master_file.h"
#include "rebuild/rebuild_fixture.h"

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
using testing::RecordingUi;
using testing::TempDir;
using testing::ThreeRecords;
using testing::WithRecords;
using testing::WriteBytes;

using Strings = std::vector<std::string>;

// Ways a rebuild fails; each ends with "The file can't be read" and leaves the master data
// file as it was, unless it was empty. An older <master>.NEW stays as it was, and nothing of the
// new file is left: <master>.NEW.TEMP or <master>.TEMP held what was written up to the failure
// when it was removed.
struct FailureCase {
  const char* name;
  std::function<void(RebuildTest&)> prepare;
  // What the new file held up to the failure (none: it was never created).
  std::function<std::optional<Bytes>(const RebuildTest&)> temp_file;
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
     [](const RebuildTest&) { return Bytes{}; }},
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
  const Bytes older_new = testing::ToBytes("the new file of an earlier rebuild");
  WriteBytes(New(), older_new);
  for (int mode : {kCreate, kUpdate}) {
    SCOPED_TRACE(mode == kCreate ? "create" : "update");
    options.update = mode == kUpdate;
    FailOperations plan(GetParam().faults);
    FileAsWritten written(mode == kCreate ? New() + ".TEMP" : Temp());
    Status outcome = Rebuild(plan, written);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(ui.status, "The file can't be read");
    EXPECT_EQ(ui.cause, outcome.error().Describe());
    EXPECT_FALSE(ui.cause.empty());
    EXPECT_FLOAT_EQ(ui.Progress(Bar::kAll).Value(), ui.Progress(Bar::kAll).Min());
    EXPECT_EQ(ui.events.back(), "busy end");

    EXPECT_EQ(ReadBytes(Master()), old_master);  // even an empty one stays
    EXPECT_EQ(ReadBytes(New()), older_new);
    EXPECT_FALSE(fs::exists(New() + ".TEMP"));
    EXPECT_FALSE(fs::exists(Temp()));
    if (testing::kDiskChangesTold) {
      EXPECT_EQ(written.removed_holding(), GetParam().temp_file(*this));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RebuildFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return info.param.name; });

// Eight records of other lengths in three type folders, so that four workers share them.
MasterFixture EightRecords() {
  return WithRecords({{"A.JAS", "aaaa"},
                      {"B.DAT", std::string(300, 'b')},
                      {"C.SB", "cc"},
                      {"D.JAS", std::string(5000, 'd')},
                      {"E.DAT", "eeeeeee"},
                      {"F.SB", std::string(70000, 'f')},
                      {"G.JAS", "gg"},
                      {"H.DAT", "h"}});
}

// The start of the file that a rebuild of `fixture` from its own tree writes, up to the record
// `record`: header, table and every record before it.
Bytes UpTo(const MasterFixture& fixture, std::size_t record) {
  Bytes whole = fixture.Build();
  std::size_t length = DataAreaOffset(fixture.records.size());
  for (std::size_t i = 0; i < record; ++i) length += fixture.records[i].data.size();
  return Prefix(whole, length);
}

// The names in the status lines "Inserting NAME..." that the rebuild showed, in turn.
Strings InsertedNames(const RecordingUi& ui) {
  Strings names;
  for (const std::string& named : ui.EventsStartingWith("status Inserting ")) {
    names.push_back(named.substr(0, named.size() - std::string_view("...").size()));
  }
  return names;
}

Strings NamesUpTo(const MasterFixture& fixture, std::size_t record) {
  Strings names;
  for (std::size_t i = 0; i <= record; ++i) names.push_back(fixture.records[i].name);
  return names;
}

// Lengthens the tree file at `path` when the append pass opens it, after the table gave it its
// length, whichever thread opens it.
class GrowsWhenOpened : public FaultPlan {
 public:
  explicit GrowsWhenOpened(fs::path path) : path_(std::move(path)) {}
  bool ShouldFail(FileOp /*op*/) override { return false; }
  bool ShouldFailOn(FileOp op, std::string_view path) override {
    if (op == FileOp::kOpen && fs::path(path) == path_) {
      Bytes grown = ReadBytes(path_);
      grown.push_back('+');
      WriteBytes(path_, grown);
    }
    return false;
  }

 private:
  fs::path path_;
};

// Fails the first read of two tree files, the later one in table order first: the read of the
// earlier one waits until the later one has failed on another thread. (The wait gives up after
// a while, so that a pass that reads both on one thread fails the test instead of hanging it.)
class TwoFailingReads : public FaultPlan {
 public:
  TwoFailingReads(fs::path earlier, fs::path later)
      : earlier_(std::move(earlier)), later_(std::move(later)) {}
  bool ShouldFail(FileOp /*op*/) override { return false; }
  bool ShouldFailOn(FileOp op, std::string_view path) override {
    if (op != FileOp::kRead) return false;
    std::unique_lock lock(mutex_);
    if (fs::path(path) == later_) {
      later_failed_ = true;
      failed_.notify_all();
      return true;
    }
    if (fs::path(path) != earlier_) return false;
    failed_.wait_for(lock, std::chrono::seconds(30), [this] { return later_failed_; });
    return true;
  }

 private:
  fs::path earlier_;
  fs::path later_;
  std::mutex mutex_;
  std::condition_variable failed_;
  bool later_failed_ = false;
};

class FailureOfEightRecords : public RebuildTest {
 protected:
  // Runs the rebuild of EightRecords in each mode under the plan that `plan_for` makes, after
  // a fresh tree and an older .NEW, and checks that it fails at `record` with `reason`: the
  // status lines name every record up to it, the master data file and the older .NEW stay, and
  // the new file, which held the new file up to that record, is removed.
  void ExpectFailureAt(std::size_t record, const std::string& reason,
                       const std::function<std::unique_ptr<FaultPlan>()>& plan_for) {
    MasterFixture fixture = EightRecords();
    const Bytes older_new = testing::ToBytes("the new file of an earlier rebuild");
    for (int mode : {kCreate, kUpdate}) {
      SCOPED_TRACE(mode == kCreate ? "create" : "update");
      options.update = mode == kUpdate;
      fs::remove_all(Tree());
      fs::remove(Temp());
      Prepare(fixture);
      WriteBytes(New(), older_new);
      ui.events.clear();
      std::unique_ptr<FaultPlan> plan = plan_for();
      FileAsWritten written(mode == kCreate ? New() + ".TEMP" : Temp());
      Status outcome = Rebuild(*plan, written);
      ASSERT_FALSE(outcome);
      EXPECT_EQ(ui.status, "The file can't be read");
      EXPECT_EQ(fs::path(outcome.error().path), TreeFileOf(fixture, record));
      EXPECT_NE(outcome.error().reason.find(reason), std::string::npos) << outcome.error().reason;
      EXPECT_EQ(InsertedNames(ui), NamesUpTo(fixture, record));
      EXPECT_EQ(ReadBytes(Master()), old_master);
      EXPECT_EQ(ReadBytes(New()), older_new);
      EXPECT_FALSE(fs::exists(New() + ".TEMP"));
      EXPECT_FALSE(fs::exists(Temp()));
      if (testing::kDiskChangesTold) {
        EXPECT_EQ(written.removed_holding(), UpTo(fixture, record));
      }
    }
  }

  fs::path TreeFileOf(const MasterFixture& fixture, std::size_t record) const {
    return testing::TreePathOf(Tree(), fixture.records[record].name);
  }
};

class FailureWithJobs : public FailureOfEightRecords, public ::testing::WithParamInterface<int> {
 public:
  FailureWithJobs() { options.jobs = GetParam(); }
};

// A tree file that changes between the table pass and its copy fails the rebuild at its
// record, whoever copies it; the records behind it, which other workers may have copied, are
// not left in the new file.
TEST_P(FailureWithJobs, ATreeFileChangedInTheMiddleFailsAtItsRecord) {
  ExpectFailureAt(3, "the file changed during the rebuild: it holds 5001 bytes", [this] {
    return std::make_unique<GrowsWhenOpened>(TreeFileOf(EightRecords(), 3));
  });
}

// Two workers fail at once, the one later in table order first: the failure reported is the
// earlier record's, and the new file ends before it.
TEST_F(FailureOfEightRecords, TwoWorkersFailingAtOnceReportTheEarlierRecord) {
  options.jobs = testing::kFourJobs;
  ExpectFailureAt(2, "read failed", [this] {
    MasterFixture fixture = EightRecords();
    return std::make_unique<TwoFailingReads>(TreeFileOf(fixture, 2), TreeFileOf(fixture, 6));
  });
}

INSTANTIATE_TEST_SUITE_P(Jobs, FailureWithJobs, testing::EveryJobCount(), testing::JobsTestName);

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
      EditingUi editing;
      RebuildOptions editing_options;
      editing_options.master_path = (place / "QUEEN.1C").string();
      editing_options.tree = place / "tree";
      editing_options.update = mode == kUpdate;
      MasterFixture fixture = ThreeRecords();
      WriteBytes(editing_options.master_path, fixture.Build());
      testing::WriteTree(place / "tree", fixture.records);
      editing.when = "Inserting ROOMDATA...";
      editing.edit = [&] { change.apply(place / "tree" / "DATA" / "ROOMDATA"); };

      Status outcome = RebuildCommand(editing, state, editing_options);
      ASSERT_FALSE(outcome);
      EXPECT_EQ(editing.status, "The file can't be read");
      EXPECT_NE(outcome.error().reason.find(change.reason), std::string::npos)
          << outcome.error().reason;
      EXPECT_EQ(ReadBytes(editing_options.master_path), fixture.Build());
    }
  }
}

// Every file operation of a rebuild made to fail in turn, in each mode: the master data
// file is always whole, old or new, and success is reported only with the new data in place.
class FailureAnywhere : public testing::RebuildCaseWithJobs<int> {};

TEST_P(FailureAnywhere, LeavesTheMasterWhole) {
  bool update = TestCase() != 0;
  options.update = update;
  options.backup = TestCase() == 2;
  MasterFixture edited = ThreeRecords();
  edited.records[0].data = std::string(3000, 'j');
  Prepare(ThreeRecords(), edited.records);
  Bytes new_master = edited.Build();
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
      // A failure of its writing removes the .TEMP: one that is left is the whole new file,
      // which only failed to take the master's place.
      if (update && fs::exists(Temp())) {
        EXPECT_EQ(ReadBytes(Temp()), new_master);
      }
      // A .NEW is the whole new file or none: only the flush of its folder failed.
      if (!update && fs::exists(New())) {
        EXPECT_EQ(ReadBytes(New()), new_master);
      }
    }
    if (plan.calls() < call) break;  // the run passed every operation without a fault
  }
}

const char* const kModeNames[] = {"Create", "Update", "UpdateWithBackup"};

INSTANTIATE_TEST_SUITE_P(Modes, FailureAnywhere,
                         ::testing::Combine(::testing::Values(0, 1, 2), testing::EveryJobCount()),
                         [](const auto& info) {
                           return std::string(kModeNames[std::get<0>(info.param)]) + "_" +
                                  testing::JobCountName(std::get<1>(info.param));
                         });

// Tree files of 0 bytes whose records hold bytes, as a crash or a power cut during an extraction
// leaves the files being written: the rebuild stops at them before it writes or removes a file,
// unless it is told to pack them empty. A file empty as it was extracted is none of them.
struct EmptyTreeFileCase {
  const char* name;
  MasterFixture master;
  std::vector<FixtureRecord> tree;
  bool update = false;
  bool partial = false;
  bool allow_empty = false;
  // The cause's reason when the rebuild stops at empty files; none when it packs the tree, and
  // the new file is then `rebuilt`.
  std::optional<std::string> refusal;
  std::optional<MasterFixture> rebuilt = std::nullopt;
  friend void PrintTo(const EmptyTreeFileCase& c, std::ostream* os) { *os << c.name; }
};

class EmptyTreeFiles : public RebuildTest,
                       public ::testing::WithParamInterface<EmptyTreeFileCase> {};

TEST_P(EmptyTreeFiles, StopTheRebuildBeforeAnythingIsWrittenUnlessAllowed) {
  const EmptyTreeFileCase& c = GetParam();
  options.update = c.update;
  options.partial = c.partial;
  options.allow_empty = c.allow_empty;
  Prepare(c.master, c.tree);
  // Work files of an earlier run, which a rebuild that writes would remove or replace.
  WriteBytes(New(), {});
  WriteBytes(Temp(), testing::ToBytes("left by a kill"));
  Strings beside_before = FilesBesideTheTree();

  Status outcome = Rebuild();
  EXPECT_FALSE(ui.busy);
  if (c.refusal) {
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, ErrorKind::kTreeFilesEmpty);
    EXPECT_EQ(ui.status, "Nothing is written: files of the tree are empty");
    EXPECT_EQ(ui.cause, Tree().string() + ": " + *c.refusal);
    EXPECT_EQ(ReadBytes(Master()), old_master);
    EXPECT_EQ(FilesBesideTheTree(), beside_before);
    EXPECT_EQ(ReadBytes(New()), Bytes{});
    EXPECT_EQ(testing::ReadText(Temp()), "left by a kill");
    return;
  }
  ASSERT_TRUE(outcome) << outcome.error().Describe();
  EXPECT_EQ(ReadBytes(c.update ? Master() : New()), c.rebuilt->Build());
}

MasterFixture PowerCutGame() {
  return WithRecords({{"QUEEN.JAS", "jas data"},
                      {"X.SB", std::string(7001, 'x')},
                      {"EMPTY.SB", ""},
                      {"ROOMDATA", "rooms"}});
}

MasterFixture EmptiedIn(MasterFixture fixture, std::initializer_list<std::size_t> records) {
  for (std::size_t record : records) fixture.records[record].data.clear();
  return fixture;
}

MasterFixture AllEmptied(MasterFixture fixture) {
  for (FixtureRecord& record : fixture.records) record.data.clear();
  return fixture;
}

// A master of `count` records of one byte each, F00.JAS, F01.JAS, ...
MasterFixture OneByteRecords(int count) {
  std::vector<FixtureRecord> records;
  for (int i = 0; i < count; ++i) {
    records.push_back({(i < 10 ? "F0" : "F") + std::to_string(i) + ".JAS", "b"});
  }
  return WithRecords(records);
}

// The names the cause lists for OneByteRecords(25) emptied: the first 20, then a count.
std::string FirstTwentyOfTwentyFive() {
  std::string names;
  for (int i = 0; i < 20; ++i) names += "\nJAS/" + OneByteRecords(25).records[i].name;
  return names + "\nand 5 more";
}

constexpr char kOneEmptied[] =
    "1 file of the tree is empty, but its record holds bytes in the master data file; likely "
    "lost in a crash or power cut, not an edit:\n";
constexpr char kSeveralEmptied[] =
    " files of the tree are empty, but their records hold bytes in the master data file; likely "
    "lost in a crash or power cut, not edits:";

const EmptyTreeFileCase kEmptyTreeFileCases[] = {
    {"CreateStops", PowerCutGame(), EmptiedIn(PowerCutGame(), {1}).records, false, false, false,
     std::string(kOneEmptied) + "SB/X.SB"},
    {"UpdateStops", PowerCutGame(), EmptiedIn(PowerCutGame(), {1}).records, true, false, false,
     std::string(kOneEmptied) + "SB/X.SB"},
    {"PartialUpdateStops",
     PowerCutGame(),
     {{"X.SB", ""}},
     true,
     true,
     false,
     std::string(kOneEmptied) + "SB/X.SB"},
    {"TwoNamedInTableOrder", PowerCutGame(), EmptiedIn(PowerCutGame(), {3, 0}).records, false,
     false, false, "2" + std::string(kSeveralEmptied) + "\nJAS/QUEEN.JAS\nDATA/ROOMDATA"},
    {"ManyNamedUpToTwentyAndCounted", OneByteRecords(25), AllEmptied(OneByteRecords(25)).records,
     false, false, false, "25" + std::string(kSeveralEmptied) + FirstTwentyOfTwentyFive()},
    {"CreateAllowedPacksItEmpty", PowerCutGame(), EmptiedIn(PowerCutGame(), {1}).records, false,
     false, true, std::nullopt, EmptiedIn(PowerCutGame(), {1})},
    {"UpdateAllowedPacksItEmpty", PowerCutGame(), EmptiedIn(PowerCutGame(), {1, 3}).records, true,
     false, true, std::nullopt, EmptiedIn(PowerCutGame(), {1, 3})},
    {"PartialUpdateAllowedPacksItEmpty",
     PowerCutGame(),
     {{"X.SB", ""}},
     true,
     true,
     true,
     std::nullopt,
     EmptiedIn(PowerCutGame(), {1})},
    {"EmptyRecordWithAnEmptyFileIsNoFinding", PowerCutGame(), PowerCutGame().records, false, false,
     false, std::nullopt, PowerCutGame()},
    {"ShortenedFileIsAnEdit",
     PowerCutGame(),
     {{"QUEEN.JAS", "j"}, {"X.SB", "x"}, {"EMPTY.SB", ""}, {"ROOMDATA", "rooms"}},
     false,
     false,
     false,
     std::nullopt,
     WithRecords({{"QUEEN.JAS", "j"}, {"X.SB", "x"}, {"EMPTY.SB", ""}, {"ROOMDATA", "rooms"}})},
    // Records alike but for case share one tree file, which holds the last one's bytes.
    {"SharedFileEmptyAsTheLastRecordIs",
     WithRecords({{"QUEEN.JAS", "first"}, {"queen.jas", ""}}),
     {{"QUEEN.JAS", ""}},
     false,
     false,
     false,
     std::nullopt,
     WithRecords({{"QUEEN.JAS", ""}, {"queen.jas", ""}})},
    {"SharedFileEmptyWhereTheLastRecordHoldsBytes",
     WithRecords({{"QUEEN.JAS", ""}, {"queen.jas", "second"}}),
     {{"QUEEN.JAS", ""}},
     false,
     false,
     false,
     std::string(kOneEmptied) + "jas/queen.jas"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EmptyTreeFiles, ::testing::ValuesIn(kEmptyTreeFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing tree file stops the table pass first, as a missing file always does; the empty
// file before it is not what the rebuild reports.
TEST_F(RebuildTest, AMissingTreeFileIsReportedBeforeEmptyOnes) {
  Prepare(PowerCutGame(), {{"QUEEN.JAS", "jas data"}, {"X.SB", ""}, {"EMPTY.SB", ""}});
  ASSERT_FALSE(Rebuild());
  EXPECT_EQ(ui.status, "The file can't be read");
  EXPECT_NE(ui.cause.find("ROOMDATA: the extracted file is missing"), std::string::npos)
      << ui.cause;
}

}  // namespace
}  // namespace tarvik
