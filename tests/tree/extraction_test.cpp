#include "tree/extraction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "commands/extract_command.h"
#include "format/master_path.h"
#include "io/fault_injection.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"
#include "tree/parallel_extraction.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::FilesBelow;
using testing::FixtureRecord;
using testing::MasterFixture;
using testing::ReadText;
using testing::RecordingUi;
using testing::TempDir;
using testing::WriteBytes;

using Strings = std::vector<std::string>;

class ExtractionTest : public ::testing::Test {
 protected:
  ExtractionTest() {
    options.tree = work / "tree";
    fs::create_directory(work / "tree");
    options.master_path = (work / "QUEEN.1C").string();
  }

  Status Extract(const MasterFixture& fixture) { return Extract(fixture.Build()); }
  Status Extract(const Bytes& master) {
    WriteBytes(options.master_path, master);
    BeginBusy(ui);
    return ExtractAll(ui, state, options);
  }
  fs::path Tree() const { return work / "tree"; }
  // Everything in the work folder besides the tree and the master data file.
  Strings FilesOutsideTheTree() const {
    Strings outside;
    for (const std::string& file : FilesBelow(work.path())) {
      if (file.rfind("tree/", 0) != 0 && file != "QUEEN.1C") outside.push_back(file);
    }
    return outside;
  }

  TempDir work;
  RecordingUi ui;
  ExtractOptions options;
  TableState state;
};

TEST_F(ExtractionTest, WritesEveryRecordIntoItsTypeFolder) {
  MasterFixture fixture;
  fixture.records = {
      {"QUEEN.JAS", "jas data"}, {"ROOMDATA", "rooms"}, {"ROOM.", "root"}, {"E.SB", ""}};
  ASSERT_TRUE(Extract(fixture));

#ifdef _WIN32
  const std::string room = "ROOM";  // Windows drops the trailing dot, on writing and reading
#else
  const std::string room = "ROOM.";
#endif
  EXPECT_EQ(FilesBelow(Tree()), (Strings{"DATA/ROOMDATA", "JAS/QUEEN.JAS", room, "SB/E.SB"}));
  EXPECT_EQ(ReadText(Tree() / "JAS" / "QUEEN.JAS"), "jas data");
  EXPECT_EQ(ReadText(Tree() / "ROOM."), "root");
  EXPECT_EQ(fs::file_size(Tree() / "SB" / "E.SB"), 0u);
  EXPECT_EQ(
      ui.EventsStartingWith("status "),
      (Strings{"Checking file structure...", "Extracting QUEEN.JAS...", "Extracting ROOMDATA...",
               "Extracting ROOM....", "Extracting E.SB...", "Data files are extracted"}));
  EXPECT_EQ(ui.EventsStartingWith("ProgressAll."),
            (Strings{"Max 4", "Value 1", "Value 2", "Value 3", "Value 4", "Value 0.0001"}));
  EXPECT_TRUE(ui.EventsStartingWith("ProgressCurrent.").empty());
  EXPECT_EQ(ui.events.back(), "busy end");
  EXPECT_EQ(state.number_of_files, 4);
  EXPECT_EQ(state.header_id, "QTBL");
}

TEST_F(ExtractionTest, CopiesTheBytesAtTheRecordedOffset) {
  MasterFixture fixture;
  std::string area(200, '.');
  for (int i = 0; i < 10; ++i) area[100 - 36 + i] = static_cast<char>('0' + i);
  fixture.records = {{"QUEEN.JAS", "", 1, 100, 10}};
  fixture.trailer = area;  // offset 100 lies 64 bytes into it: 15 + 21 = 36 bytes before it
  ASSERT_TRUE(Extract(fixture));
  EXPECT_EQ(ReadText(Tree() / "JAS" / "QUEEN.JAS"), "0123456789");
}

TEST_F(ExtractionTest, UsesExistingEntriesIgnoringCaseAndReplacesTheirContent) {
  fs::create_directory(Tree() / "jas");
  WriteBytes(Tree() / "jas" / "queen.jas", Bytes(5000, 'x'));
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "first"}, {"QUEEN.JAS", "second"}};
  ASSERT_TRUE(Extract(fixture));
  EXPECT_EQ(FilesBelow(Tree()), (Strings{"jas/queen.jas"}));
  EXPECT_EQ(ReadText(Tree() / "jas" / "queen.jas"), "second");
}

TEST_F(ExtractionTest, EmptyTableEndsAsExtractedWithNothingWritten) {
  ASSERT_TRUE(Extract(MasterFixture{}));
  EXPECT_TRUE(FilesBelow(Tree()).empty());
  EXPECT_EQ(ui.status, "Data files are extracted");
  EXPECT_EQ(ui.EventsStartingWith("ProgressAll."), (Strings{"Max 0"}));
}

TEST_F(ExtractionTest, PerFileProgressAdvancesEvery4000Bytes) {
  options.file_progress = FileProgress::kAdvancing;
  MasterFixture fixture;
  fixture.records = {
      {"A.JAS", std::string(9000, 'a')}, {"B.JAS", ""}, {"C.JAS", std::string(3999, 'c')}};
  ASSERT_TRUE(Extract(fixture));
  EXPECT_EQ(ui.EventsStartingWith("ProgressCurrent."),
            (Strings{"Max 9000", "Value 4000", "Value 8000", "Value 0.0001",  // A.JAS
                     "Max 0",                                                 // B.JAS: Min refused
                     "Max 3999", "Value 0.0001"}));
  EXPECT_EQ(ui.EventsStartingWith("ProgressAll.Value"), (Strings{" 1", " 2", " 3", " 0.0001"}));
}

TEST_F(ExtractionTest, PerFileProgressCountsAcrossCopyBlocks) {
  options.file_progress = FileProgress::kAdvancing;
  std::size_t size = 2 * kCopyBlockSize + 12345;
  MasterFixture fixture;
  fixture.records = {{"BIG.DAT", std::string(size, 'b')}};
  ASSERT_TRUE(Extract(fixture));
  Strings values = ui.EventsStartingWith("ProgressCurrent.Value ");
  ASSERT_EQ(values.size(), size / 4000 + 1);
  EXPECT_EQ(values[0], "4000");
  EXPECT_EQ(values[values.size() - 2], std::to_string(size / 4000 * 4000));
  EXPECT_EQ(values.back(), "0.0001");
  EXPECT_EQ(fs::file_size(Tree() / "DAT" / "BIG.DAT"), size);
}

TEST_F(ExtractionTest, ThePerFileBarNeverRunsAheadOfTheBytesWritten) {
  options.file_progress = FileProgress::kAdvancing;
  std::size_t size = 2 * kCopyBlockSize + 12345;
  MasterFixture fixture;
  fixture.records = {{"BIG.DAT", std::string(size, 'b')}};
  // Every value the bar takes, with the length the output file has at that moment, wherever
  // below the tree it is written before it takes its place.
  std::vector<std::pair<float, std::uintmax_t>> shown;
  ui.Progress(Bar::kCurrent).SetListener([&](const ProgressBar& bar, ProgressBar::Change change) {
    std::uintmax_t length = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Tree())) {
      if (entry.path().filename() == "BIG.DAT") length = entry.file_size();
    }
    if (change == ProgressBar::Change::kValue) shown.emplace_back(bar.Value(), length);
  });
  ASSERT_TRUE(Extract(fixture));
  ASSERT_EQ(shown.size(), size / 4000 + 1);
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    EXPECT_EQ(shown[i].first, static_cast<float>(4000 * (i + 1)));
    EXPECT_LE(shown[i].first, static_cast<float>(shown[i].second)) << "value " << i + 1;
  }
}

TEST_F(ExtractionTest, ProgressPerFileIsReadOnlyWhenTicked) {
  options.file_progress = FileProgress::kLengthOnly;
  MasterFixture fixture;
  fixture.records = {{"A.JAS", std::string(9000, 'a')}};
  ASSERT_TRUE(Extract(fixture));
  EXPECT_TRUE(ui.EventsStartingWith("ProgressCurrent.").empty());
}

TEST_F(ExtractionTest, ExtractsTheLargestTable) {
  TARVIK_SKIP_MANY_FILES_UNDER_WINE();
  ASSERT_TRUE(Extract(testing::LargestTable()));
  EXPECT_EQ(ui.status, "Data files are extracted");
  EXPECT_EQ(FilesBelow(Tree()).size(), 32767u);
}

// Ways in which a master data file cannot be read, each with what the tree holds after.
struct FailureCase {
  const char* name;
  std::function<Bytes()> master;
  Strings tree_after;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

MasterFixture WithRecords(std::vector<FixtureRecord> records) {
  MasterFixture fixture;
  fixture.records = std::move(records);
  return fixture;
}

Bytes Truncated(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

const FailureCase kFailures[] = {
    {"NotQtbl",
     [] {
       MasterFixture f;
       f.identifier = "QTBX";
       return f.Build();
     },
     {}},
    {"LowerCaseQtbl",
     [] {
       MasterFixture f;
       f.identifier = "qtbl";
       return f.Build();
     },
     {}},
    {"CountOf32768",
     [] {
       MasterFixture f;
       f.count = 0x8000;
       return f.Build();
     },
     {}},
    {"HeaderCutShort", [] { return Truncated(MasterFixture{}.Build(), 14); }, {}},
    {"TableCutShort",
     [] {
       return Truncated(WithRecords({{"A.JAS", ""}, {"B.JAS", ""}}).Build(), 15 + 21 + 20);
     },
     {"JAS/A.JAS"}},
    {"NameWithoutFiletype",
     [] {
       return WithRecords({{"A.JAS", "a"}, {"B.SB", "b"}, {"ABC", "c"}}).Build();
     },
     {"JAS/A.JAS", "SB/B.SB"}},
    {"EmptyName",
     [] {
       return WithRecords({{"", "c"}}).Build();
     },
     {}},
    {"BackslashName",
     [] {
       return WithRecords({{"..\\X.BAT", "evil"}}).Build();
     },
     {}},
    {"SlashName",
     [] {
       return WithRecords({{"../X.BAT", "evil"}}).Build();
     },
     {}},
    {"DotDotName",
     [] {
       return WithRecords({{"..", "evil"}}).Build();
     },
     {}},
    {"DotName",
     [] {
       return WithRecords({{".", "evil"}}).Build();
     },
     {}},
    {"BundleByteNot1",
     [] {
       return WithRecords({{"A.JAS", "a"}, {"B.JAS", "b", 2}}).Build();
     },
     {"JAS/A.JAS"}},
    {"DataPastTheEnd",
     [] {
       return WithRecords({{"A.JAS", "a"}, {"B.JAS", "", 1, 30, 100}}).Build();
     },
     {"JAS/A.JAS"}},
    {"DataPastPosition2147483647",
     [] {
       return WithRecords({{"A.JAS", "", 1, 2147483640u, 8}}).Build();
     },
     {}},
    {"SizeOf4294967295",
     [] {
       return WithRecords({{"A.JAS", "", 1, 36, 4294967295u}}).Build();
     },
     {}},
#ifdef _WIN32
    // Names that Windows reads as a drive, a stream of another file or a device.
    {"DriveRelativeName",
     [] {
       return WithRecords({{"C:X.BAT", "evil"}}).Build();
     },
     {}},
    {"StreamName",
     [] {
       return WithRecords({{"A.JAS", "a"}, {"A.JAS:evil", "evil"}}).Build();
     },
     {"JAS/A.JAS"}},
    {"DeviceName",
     [] {
       return WithRecords({{"NUL.JAS", "evil"}}).Build();
     },
     {}},
    {"ConsoleName",
     [] {
       return WithRecords({{"con.sb", "evil"}}).Build();
     },
     {}},
#endif
};

// Makes `folder` the current folder while it lives, so that a file written to a relative
// place would show up in it.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

class ExtractionFailure : public ExtractionTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExtractionFailure, EndsWithTheOneMessageAndWritesNothingOutsideTheTree) {
  Bytes master = GetParam().master();
  CurrentFolder current(work.path());
  Status outcome = Extract(master);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(ui.status, "The file can't be read");
  EXPECT_FALSE(ui.cause.empty());
  EXPECT_EQ(ui.cause, outcome.error().Describe());
  EXPECT_EQ(FilesBelow(Tree()), GetParam().tree_after);
  EXPECT_TRUE(FilesOutsideTheTree().empty());
  EXPECT_EQ(testing::ReadBytes(options.master_path), master);  // the master data file stays
  EXPECT_FLOAT_EQ(ui.Progress(Bar::kAll).Value(), ui.Progress(Bar::kAll).Min());
  EXPECT_EQ(ui.events.back(), "busy end");
}

// Threads check and place every record by the rule one thread does: the same failure, told in
// the same events, with the same files in the tree.
TEST_P(ExtractionFailure, FailsOnThreadsAsOnOne) {
  Bytes master = GetParam().master();
  Status serial = Extract(master);
  ASSERT_FALSE(serial);
  Strings serial_events = ui.events;

  options.tree = work / "threads";
  options.jobs = 4;
  fs::create_directory(options.tree);
  ui.events.clear();
  Status threaded = Extract(master);
  ASSERT_FALSE(threaded);
  EXPECT_EQ(threaded.error().Describe(), serial.error().Describe());
  EXPECT_EQ(ui.events, serial_events);
  EXPECT_EQ(FilesBelow(options.tree), GetParam().tree_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractionFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return info.param.name; });

// Entries at the end of a sparse master data file of 2^31 bytes, which its end-of-file check
// lets pass: only the last position a signed 32-bit value holds stops the second one.
struct PositionLimitCase {
  const char* name;
  std::uint32_t offset;
  bool extracted;
  friend void PrintTo(const PositionLimitCase& c, std::ostream* os) { *os << c.name; }
};

class PositionLimit : public ExtractionTest,
                      public ::testing::WithParamInterface<PositionLimitCase> {};

TEST_P(PositionLimit, HoldsForAnEntryOfEightBytes) {
  constexpr std::uint32_t kSize = 8;
  WriteBytes(options.master_path,
             WithRecords({{"A.JAS", "", 1, GetParam().offset, kSize}}).Build());
  fs::resize_file(options.master_path, std::uintmax_t{1} << 31);
  BeginBusy(ui);
  Status outcome = ExtractAll(ui, state, options);
  EXPECT_EQ(outcome.ok(), GetParam().extracted) << ui.cause;
  if (GetParam().extracted) {
    EXPECT_EQ(testing::ReadBytes(Tree() / "JAS" / "A.JAS"), Bytes(kSize, 0));
  } else {
    EXPECT_EQ(ui.status, "The file can't be read");
    EXPECT_NE(ui.cause.find("2147483647"), std::string::npos) << ui.cause;
    EXPECT_TRUE(FilesBelow(Tree()).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionLimit,
    ::testing::Values(PositionLimitCase{"EndsAtPosition2147483647", 2147483647u - 8, true},
                      PositionLimitCase{"EndsOneBehindIt", 2147483648u - 8, false}),
    [](const auto& info) { return info.param.name; });

// The master data file is the user's: a failure leaves even an empty one where it is.
TEST_F(ExtractionTest, AnEmptyMasterDataFileFailsAndStays) {
  ASSERT_FALSE(Extract(Bytes{}));
  EXPECT_EQ(ui.status, "The file can't be read");
  EXPECT_TRUE(fs::exists(options.master_path));
}

TEST_F(ExtractionTest, AMissingMasterDataFileFailsWithItsCause) {
  options.master_path = (work / "NOWHERE.1C").string();
  BeginBusy(ui);
  ASSERT_FALSE(ExtractAll(ui, state, options));
  EXPECT_EQ(ui.status, "The file can't be read");
  EXPECT_NE(ui.cause.find("NOWHERE.1C"), std::string::npos);
  EXPECT_NE(ui.cause.find(testing::kReasonNoSuchFile), std::string::npos);
}

TEST_F(ExtractionTest, APlainFileNamedLikeTheTypeFails) {
  WriteBytes(Tree() / "JAS", Bytes{'k', 'e', 'e', 'p'});
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "data"}};
  ASSERT_FALSE(Extract(fixture));
  EXPECT_EQ(ui.status, "The file can't be read");
  EXPECT_EQ(ReadText(Tree() / "JAS"), "keep");
}

// A master of many records in a few types, with names alike but for case (one tree file, the
// later record's bytes) and an empty record: enough for every thread to take several runs.
MasterFixture ManyRecords() {
  MasterFixture fixture;
  const char* const types[] = {"SB", "JAS", "DAT", "ACT"};
  for (int i = 0; i < 700; ++i) {
    std::string name = "F" + std::to_string(1000 + i) + "." + types[i % 4];
    fixture.records.push_back({name, std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26)});
  }
  fixture.records.push_back({"f1005.jas", "the later of two alike"});
  fixture.records.push_back({"EMPTY.SB", ""});
  return fixture;
}

// Every file of the tree below `root` with its bytes.
std::map<std::string, std::string> TreeContents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const std::string& file : FilesBelow(root)) contents[file] = ReadText(root / file);
  return contents;
}

TEST_F(ExtractionTest, ThreadsWriteTheSameTreeAndTellTheRecordsInTableOrder) {
  Status serial = Extract(ManyRecords());
  ASSERT_TRUE(serial) << serial.error().Describe();
  auto serial_events = ui.events;
  auto serial_tree = TreeContents(Tree());

  options.tree = work / "threads";
  options.jobs = 4;
  fs::create_directory(options.tree);
  ui.events.clear();
  Status threaded = Extract(ManyRecords());
  ASSERT_TRUE(threaded) << threaded.error().Describe();
  EXPECT_EQ(ui.events, serial_events);
  EXPECT_EQ(TreeContents(work / "threads"), serial_tree);
  EXPECT_EQ(TreeContents(work / "threads").at("JAS/F1005.JAS"), "the later of two alike");
}

// Holds the first open of the tree file at `path` for a while, long enough for the other threads
// to write every later file: a record that shares its tree file with an earlier one the threads
// have already taken is to be written only once that one is, so that its bytes are the ones
// that stand.
class HoldTheFirstOpen : public FaultPlan {
 public:
  explicit HoldTheFirstOpen(std::string path) : path_(std::move(path)) {}
  bool ShouldFail(FileOp /*op*/) override { return false; }
  bool ShouldFailOn(FileOp op, std::string_view path) override {
    if (op == FileOp::kOpen && path == path_ && !held_.exchange(true)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return false;
  }

 private:
  std::string path_;
  std::atomic<bool> held_ = false;
};

TEST_F(ExtractionTest, ARecordSharingItsTreeFileWithOneTheThreadsTookIsWrittenAfterIt) {
  options.jobs = 4;
  // F1005.JAS is in the first run of records, which the threads take while the rest of the
  // table is read; f1005.jas is read hundreds of records later.
  HoldTheFirstOpen hold((Tree() / "JAS" / "F1005.JAS").string());
  ScopedFaultPlan plan(hold);
  Status outcome = Extract(ManyRecords());
  ASSERT_TRUE(outcome) << outcome.error().Describe();
  EXPECT_EQ(ReadText(Tree() / "JAS" / "F1005.JAS"), "the later of two alike");
}

// Two records that cannot be extracted, far apart in the table: whatever the number of
// threads, the first in table order is the failure, the records before it are written and
// told, and nothing of the failing one is in the tree. A tree file that cannot be written fails
// on a writing thread; a name that cannot be a tree file fails while the table is read, after
// the threads have taken the first runs.
TEST_F(ExtractionTest, TheFirstFailureInTableOrderIsTheOneReported) {
  struct Case {
    const char* what;
    std::string first_failing;
    std::string second_failing;
    bool folders_in_the_way;
  };
  const Case cases[] = {
      {"folders stand where the files go", "F1100.SB", "F1600.SB", true},
      {"names that would leave their folder", "F11/00.SB", "F16/00.SB", false},
  };
  for (const Case& c : cases) {
    for (int jobs : {1, 4}) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      options.tree = work / (std::string(c.folders_in_the_way ? "folders" : "names") + "-" +
                             std::to_string(jobs));
      options.jobs = jobs;
      fs::create_directories(options.tree / "SB");
      if (c.folders_in_the_way) {
        fs::create_directories(options.tree / "SB" / c.first_failing);
        fs::create_directories(options.tree / "SB" / c.second_failing);
      }
      ui.events.clear();
      MasterFixture fixture;
      for (int i = 0; i < 700; ++i) {
        std::string name = "F" + std::to_string(1000 + i) + ".SB";
        if (!c.folders_in_the_way && i == 100) name = c.first_failing;
        if (!c.folders_in_the_way && i == 600) name = c.second_failing;
        fixture.records.push_back({name, "sb"});
      }
      Status outcome = Extract(fixture);
      ASSERT_FALSE(outcome);
      EXPECT_NE(outcome.error().Describe().find(c.first_failing), std::string::npos)
          << outcome.error().Describe();
      // The status line names each record before it, and the failing one last.
      auto told = ui.EventsStartingWith("status Extracting ");
      ASSERT_EQ(told.size(), 101u);
      EXPECT_EQ(told[99], "F1099.SB...");
      EXPECT_EQ(told.back(), c.first_failing + "...");
      EXPECT_EQ(ReadText(options.tree / "SB" / "F1099.SB"), "sb");
      if (c.folders_in_the_way) {
        EXPECT_TRUE(fs::is_directory(options.tree / "SB" / c.first_failing));
      }
    }
  }
}

// How a record fails in a threaded extraction whose threads are held.
enum class Failing {
  kFolderInTheWay,           // a folder stands where its file goes: its write fails
  kOutOfMemoryWhileReading,  // the calling thread runs out of memory as it places it
  kOutOfMemoryWhileWriting,  // a writing thread runs out of memory as it takes it up
};

// Holds the threads of a threaded extraction in the order a failure is to meet them in: no
// writing thread looks at a record from `held_from` on before a failure is noted, and none at
// the failing record before the calling thread has placed every record, so that the threads
// hold runs behind that one when it fails. Out of memory is thrown where the row says. A hold
// gives up after a while, and with it every later one, so that an extraction that never notes
// the failure fails the test instead of hanging it.
class HoldBehindTheFailure : public ExtractionPace {
 public:
  HoldBehindTheFailure(std::size_t records, std::size_t failing, std::size_t held_from, Failing how)
      : records_(records), failing_(failing), held_from_(held_from), how_(how) {}

  void Placed(std::size_t job) override {
    {
      std::lock_guard lock(mutex_);
      placed_ = job + 1;
    }
    changed_.notify_all();
    if (how_ == Failing::kOutOfMemoryWhileReading && job == failing_) throw std::bad_alloc();
  }
  void Starting(std::size_t job) override {
    std::unique_lock lock(mutex_);
    if (job == failing_) {
      if (!Wait(lock, [this] { return placed_ == records_; })) gave_up_ = "every record placed";
      if (how_ == Failing::kOutOfMemoryWhileWriting) throw std::bad_alloc();
    }
    if (job < held_from_) return;
    ++looked_behind_;
    if (!Wait(lock, [this] { return noted_ || !gave_up_.empty(); })) gave_up_ = "the failure noted";
  }
  void FailureNoted() noexcept override {
    {
      std::lock_guard lock(mutex_);
      noted_ = true;
    }
    changed_.notify_all();
  }

  // What a hold waited for in vain, if it did.
  std::string gave_up() {
    std::lock_guard lock(mutex_);
    return gave_up_;
  }
  // How often a thread looked at a record from `held_from` on.
  int looked_behind() {
    std::lock_guard lock(mutex_);
    return looked_behind_;
  }

 private:
  template <class Condition>
  bool Wait(std::unique_lock<std::mutex>& lock, Condition condition) {
    return changed_.wait_for(lock, std::chrono::seconds(30), condition);
  }

  std::size_t records_;
  std::size_t failing_;
  std::size_t held_from_;
  Failing how_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t placed_ = 0;
  bool noted_ = false;
  int looked_behind_ = 0;
  std::string gave_up_;
};

struct HeldThreadsCase {
  const char* name;
  Failing how;
  std::size_t failing;    // the record that fails
  std::size_t held_from;  // the first record no thread may start once the failure is noted
  const char* cause;      // in the failure's description
  bool every_record_before_written;
  friend void PrintTo(const HeldThreadsCase& row, std::ostream* out) { *out << row.name; }
};

const HeldThreadsCase kHeldThreadsCases[] = {
    {"AFileThatCannotBeWritten", Failing::kFolderInTheWay, 100, 101, "F1100.SB", true},
    {"OutOfMemoryWhileReading", Failing::kOutOfMemoryWhileReading, 300, 1, "out of memory", false},
    {"OutOfMemoryOnAWritingThread", Failing::kOutOfMemoryWhileWriting, 100, 101, "out of memory",
     false},
};

class FirstFailureWithHeldThreads : public ExtractionTest,
                                    public ::testing::WithParamInterface<HeldThreadsCase> {};

// Once a failure is noted, no thread starts a record behind it: the threads, held until then
// with runs behind it in hand, write none of them. After an exception nothing behind the
// first record is started.
TEST_P(FirstFailureWithHeldThreads, NoThreadStartsARecordBehindIt) {
  const HeldThreadsCase& c = GetParam();
  constexpr std::size_t kRecords = 700;
  for (int jobs : {4, 8}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    options.tree = work / ("jobs-" + std::to_string(jobs));
    options.jobs = jobs;
    fs::create_directories(options.tree / "SB");
    MasterFixture fixture;
    for (std::size_t i = 0; i < kRecords; ++i) {
      fixture.records.push_back({"F" + std::to_string(1000 + i) + ".SB", "sb"});
    }
    const fs::path failing_file = options.tree / "SB" / fixture.records[c.failing].name;
    if (c.how == Failing::kFolderInTheWay) fs::create_directories(failing_file);

    HoldBehindTheFailure hold(kRecords, c.failing, c.held_from, c.how);
    Status outcome;
    {
      ScopedExtractionPace pace(hold);
      outcome = Extract(fixture);
    }
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.error().Describe().find(c.cause), std::string::npos)
        << outcome.error().Describe();
    EXPECT_EQ(hold.gave_up(), "") << "the hold waited in vain for " << hold.gave_up();
    EXPECT_GT(hold.looked_behind(), 0) << "no thread came to a record behind the failing one";
    Strings written_behind;
    for (std::size_t i = c.held_from; i < kRecords; ++i) {
      const fs::path file = options.tree / "SB" / fixture.records[i].name;
      if (fs::is_regular_file(file)) written_behind.push_back(fixture.records[i].name);
    }
    EXPECT_EQ(written_behind, Strings{});
    if (c.every_record_before_written) {
      for (std::size_t i = 0; i < c.failing; ++i) {
        EXPECT_EQ(ReadText(options.tree / "SB" / fixture.records[i].name), "sb");
      }
      EXPECT_TRUE(fs::is_directory(failing_file));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FirstFailureWithHeldThreads, ::testing::ValuesIn(kHeldThreadsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtractionTest, RepeatingTheCommandGivesTheSameResult) {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "data"}, {"ROOMDATA", "x"}};
  ASSERT_TRUE(Extract(fixture));
  auto first = ui.events;
  ui.events.clear();
  ASSERT_TRUE(Extract(fixture));
  EXPECT_EQ(ui.events, first);
}

}  // namespace
}  // namespace tarvik
