// A rebuild or an extraction ended from outside at many points. Afterwards the master data
// file is whole, either its old bytes or the new ones, no .BAK holds anything but the old master
// data file or the earlier backup, a .NEW is the earlier one or the whole new file, no tree file
// holds a part of its bytes (each its old bytes or its whole new ones), and a rerun finishes the
// job.
//
// Two sweeps each: the process ends right before each of its file-layer calls in turn (a child
// process of the test, so every point between two calls is tried), and the real program is
// killed while it works on a large master data file: "tarvik create --update" at points spread
// over the time a run takes and at sizes of the growing .TEMP, from a whole tree and from a
// partial one, "tarvik extract" at points spread over the time and while its work files are
// there.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>

#include "fuzz/seed_corpus.h"
#include "io/fault_injection.h"
#include "reliability/sweep_support.h"
#include "support/child_process.h"
#include "tree/tree_index.h"

namespace tarvik::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Ends the process right before its Nth file-layer call, as a kill at that moment would. The
// calls of several threads are counted in the order they come.
class ExitAtCall : public FaultPlan {
 public:
  explicit ExitAtCall(std::uint64_t call) : call_(call) {}
  bool ShouldFail(FileOp /*op*/) override {
    if (++calls_ == call_) ::_exit(0);
    return false;
  }

 private:
  std::uint64_t call_;
  std::atomic<std::uint64_t> calls_ = 0;
};

class EndedBeforeEveryCall : public RebuildSweep {};

TEST_P(EndedBeforeEveryCall, LeavesTheMasterDataFileWholeAndARerunFinishes) {
  ASSERT_GT(calls_, 0u);

  std::vector<std::string> problems;
  for (std::uint64_t call = 1; call <= calls_; ++call) {
    MasterSite site(master_);
    Prepare(site);
    std::string answer = RunInChild([&]() -> std::string {
      ExitAtCall plan(call);
      RecordingUi ui;
      (void)RunRebuild(row(), site, ui, &plan);
      return "the rebuild ran to its end";
    });
    std::string problem =
        FirstProblem({answer, CheckOldKept(site, rebuilt_, row().mode.update,
                                           row().earlier_original, row().earlier_new)});
    if (problem.empty()) problem = CheckRerunFinishes(site);
    if (!problem.empty())
      problems.push_back("before call " + std::to_string(call) + ": " + problem);
  }
  EXPECT_EQ(problems, std::vector<std::string>{}) << calls_ << " points tried";
  RecordProperty("points_tried", static_cast<int>(calls_));
}

INSTANTIATE_TEST_SUITE_P(Rebuild, EndedBeforeEveryCall, ::testing::ValuesIn(RebuildRows()),
                         [](const auto& info) { return info.param.name; });

class ExtractionEndedBeforeEveryCall : public ::testing::TestWithParam<ExtractionRow> {};

TEST_P(ExtractionEndedBeforeEveryCall, LeavesNoTreeFileInPartsAndARerunFinishes) {
  const ExtractionRow& row = GetParam();
  Bytes master = ExtractionMaster(row);
  ExpectedExtraction expected = PredictExtraction(master);
  MasterSite counted(master);
  if (row.over_edited_tree) ExtractAndEditEveryFile(counted);
  RecordingUi counted_ui;
  std::uint64_t calls = CountCalls([&] { ASSERT_TRUE(ExtractRow(counted, row, counted_ui)); });
  ASSERT_GT(calls, 0u);

  std::vector<std::string> problems;
  for (std::uint64_t call = 1; call <= calls; ++call) {
    MasterSite site(master);
    TreeFiles before = row.over_edited_tree ? ExtractAndEditEveryFile(site) : TreeFiles{};
    std::string answer = RunInChild([&]() -> std::string {
      ExitAtCall plan(call);
      ScopedFaultPlan installed(plan);
      RecordingUi ui;
      (void)ExtractRow(site, row, ui);
      return "the extraction ran to its end";
    });
    std::string problem =
        FirstProblem({answer, site.CheckMasterKept(), site.CheckTree(expected, true, before)});
    if (problem.empty()) {
      // A tree file that holds the whole bytes of an earlier record of its name differs from
      // its entry, and so does one left as the user edited it.
      RecordingUi rerun_ui;
      rerun_ui.answers = {Answer::kYes};
      Status rerun = site.Extract(rerun_ui, row.show_progress);
      problem =
          rerun ? site.CheckTree(expected) : "the next run failed: " + rerun.error().Describe();
    }
    if (!problem.empty()) {
      problems.push_back("before call " + std::to_string(call) + ": " + problem);
    }
  }
  EXPECT_EQ(problems, std::vector<std::string>{}) << calls << " points tried";
  RecordProperty("points_tried", static_cast<int>(calls));
}

INSTANTIATE_TEST_SUITE_P(Extraction, ExtractionEndedBeforeEveryCall,
                         ::testing::ValuesIn(ExtractionRows()),
                         [](const auto& info) { return info.param.name; });

// A master data file of some megabytes, so that a kill can come while it is written.
Bytes LargeMaster() {
  constexpr int kRecords = 48;
  constexpr std::size_t kRecordLength = 128 * 1024;
  MasterFixture fixture;
  for (int i = 0; i < kRecords; ++i) {
    std::string data(kRecordLength + static_cast<std::size_t>(i) * 101, '\0');
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>(k * 7 + i);
    fixture.records.push_back({std::string("F").append(std::to_string(i)).append(".DAT"), data});
  }
  return fixture.Build();
}

struct KillPoint {
  enum Kind { kByTime, kBySize, kWhenReplaced };
  Kind kind;
  int index;
  int count;

  std::string Describe() const {
    std::string place = std::to_string(index) + "/" + std::to_string(count);
    switch (kind) {
      case kByTime:
        return "at " + place + " of the time of a run";
      case kBySize:
        return "at " + place + " of the .TEMP written";
      case kWhenReplaced:
        return "right after the replacement";
    }
    return {};
  }
};

constexpr int kTimePoints = 40;
constexpr int kSizePoints = 20;
constexpr int kReplacedPoints = 5;

// An update killed: with or without backup, from a whole tree or a partial one.
struct KilledUpdateRow {
  std::string name;
  bool backup;
  bool partial;
  friend void PrintTo(const KilledUpdateRow& row, std::ostream* out) { *out << row.name; }
};

class KilledUpdate : public ::testing::TestWithParam<KilledUpdateRow> {
 protected:
  KilledUpdate()
      : site_(LargeMaster()), rebuilt_(PrepareRebuild(site_, {.partial = GetParam().partial})) {}

  // Starts "tarvik create MASTER --tree TREE --update", without backup and with a partial tree
  // when told.
  pid_t StartUpdate() const {
    std::vector<std::string> args = {"create", site_.master_path().string(), "--tree",
                                     site_.tree().string(), "--update"};
    if (!GetParam().backup) args.push_back("--no-backup");
    if (GetParam().partial) args.push_back("--partial");
    return StartProgram(TARVIK_EXECUTABLE, args);
  }

  // Runs an update to its end; answers how long it took and what went wrong.
  std::pair<Clock::duration, std::string> RunToTheEnd() const {
    Bytes master_before = ReadBytes(site_.master_path());
    auto start = Clock::now();
    int status = WaitForProgram(StartUpdate());
    auto taken = Clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {taken, "the rerun failed"};
    return {taken, CheckRebuilt(site_, {.update = true, .backup = GetParam().backup}, rebuilt_,
                                master_before)};
  }

  // The length of the .TEMP, 0 while there is none.
  std::uintmax_t TempSize() const {
    std::error_code missing;
    std::uintmax_t size = fs::file_size(site_.temp_path(), missing);
    return missing ? 0 : size;
  }

  // Waits until `reached` answers true, or the program has ended; answers whether it still
  // runs.
  static bool WaitUntil(pid_t pid, const std::function<bool()>& reached) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      if (reached()) return true;
      if (EndedProgram(pid)) return false;
    }
    return true;
  }

  MasterSite site_;
  Bytes rebuilt_;
};

TEST_P(KilledUpdate, LeavesTheMasterDataFileOldOrNewAndARerunFinishes) {
  auto [last_run, first_problem] = RunToTheEnd();
  ASSERT_EQ(first_problem, "");

  // Points by time, spread a little beyond the length of the run before; by size of the
  // growing .TEMP; and right after the .TEMP took the master data file's name.
  std::vector<KillPoint> points;
  for (int i = 0; i < kTimePoints; ++i) points.push_back({KillPoint::kByTime, i, kTimePoints});
  for (int i = 1; i <= kSizePoints; ++i) points.push_back({KillPoint::kBySize, i, kSizePoints});
  for (int i = 0; i < kReplacedPoints; ++i) points.push_back({KillPoint::kWhenReplaced, i, 1});

  std::vector<std::string> problems;
  int killed_with_old = 0;
  int killed_with_new = 0;
  for (const KillPoint& point : points) {
    site_.RestoreMaster();
    // The rerun before left the new bytes there. The .BAK is a second name of the file that
    // .ORIG names too: it is replaced, not written into.
    fs::remove(site_.backup_path());
    WriteBytes(site_.backup_path(), kEarlierBackup);
    pid_t pid = StartUpdate();
    bool running = true;
    switch (point.kind) {
      case KillPoint::kByTime:
        std::this_thread::sleep_for(last_run * 12 * point.index / (10 * point.count));
        break;
      case KillPoint::kBySize:
        running = WaitUntil(
            pid, [&] { return TempSize() >= rebuilt_.size() * point.index / point.count; });
        break;
      case KillPoint::kWhenReplaced:
        running = WaitUntil(pid, [&] {
          return TempSize() == 0 && fs::file_size(site_.master_path()) == rebuilt_.size();
        });
        break;
    }
    bool killed = running && !EndedProgram(pid) && ::kill(pid, SIGKILL) == 0;
    WaitForProgram(pid);

    std::string problem = CheckOldKept(site_, rebuilt_, true);
    if (problem.empty() && killed) {
      (ReadBytes(site_.master_path()) == site_.master() ? killed_with_old : killed_with_new)++;
    }
    std::string rerun_problem;
    std::tie(last_run, rerun_problem) = RunToTheEnd();
    problem = FirstProblem({problem, rerun_problem});
    if (!problem.empty()) problems.push_back(point.Describe() + ": " + problem);
  }
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_GE(killed_with_old, kSizePoints / 2) << "too few kills came while the update ran";
  RecordProperty("killed_with_old", killed_with_old);
  RecordProperty("killed_with_new", killed_with_new);
  std::cout << points.size() << " kill points: " << killed_with_old << " left the old file, "
            << killed_with_new << " the new one, the rest came after the end\n";
}

INSTANTIATE_TEST_SUITE_P(Rebuild, KilledUpdate,
                         ::testing::Values(KilledUpdateRow{"WithBackup", true, false},
                                           KilledUpdateRow{"WithoutBackup", false, false},
                                           KilledUpdateRow{"PartialTreeWithBackup", true, true}),
                         [](const auto& info) { return info.param.name; });

// Whether a work file of an extraction stands anywhere below `tree`.
bool WorkFileBelow(const fs::path& tree) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(tree, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with(kWorkFilePrefix)) return true;
  }
  return false;
}

constexpr int kExtractionTimePoints = 30;
constexpr int kWhileWorkFilesPoints = 10;

// "tarvik extract" of a large master data file killed again and again: into a fresh tree, or with
// the parameter over a tree whose every file the user edited (with --overwrite). After each
// kill every tree file holds its old bytes or its whole new ones, and a rerun finishes: into a
// fresh tree a plain "tarvik extract", which finds nothing it would have to overwrite.
class KilledExtraction : public ::testing::TestWithParam<bool> {
 protected:
  bool over_edited_tree() const { return GetParam(); }

  pid_t StartExtraction(const MasterSite& site) const {
    std::vector<std::string> args = {"extract", site.master_path().string(), "--tree",
                                     site.tree().string()};
    if (over_edited_tree()) args.push_back("--overwrite");
    return StartProgram(TARVIK_EXECUTABLE, args);
  }

  // A site of its own for every kill: the large master data file and the tree it starts from.
  std::pair<std::unique_ptr<MasterSite>, TreeFiles> FreshSite() const {
    auto site = std::make_unique<MasterSite>(master_);
    TreeFiles before = over_edited_tree() ? ExtractAndEditEveryFile(*site) : TreeFiles{};
    return {std::move(site), std::move(before)};
  }

  const Bytes master_ = LargeMaster();
  const ExpectedExtraction expected_ = PredictExtraction(master_);
};

TEST_P(KilledExtraction, LeavesNoTreeFileInPartsAndARerunFinishes) {
  Clock::duration last_run{};
  {
    auto [site, before] = FreshSite();
    auto start = Clock::now();
    int status = WaitForProgram(StartExtraction(*site));
    last_run = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(site->CheckTree(expected_), "");
  }

  std::vector<std::string> problems;
  int killed_while_running = 0;
  for (int point = 0; point < kExtractionTimePoints + kWhileWorkFilesPoints; ++point) {
    auto [site, before] = FreshSite();
    pid_t pid = StartExtraction(*site);
    bool running = true;
    if (point < kExtractionTimePoints) {
      std::this_thread::sleep_for(last_run * 12 * point / (10 * kExtractionTimePoints));
    } else {
      auto deadline = Clock::now() + std::chrono::seconds(20);
      while (Clock::now() < deadline && !WorkFileBelow(site->tree())) {
        if (EndedProgram(pid)) {
          running = false;
          break;
        }
      }
    }
    bool killed = running && !EndedProgram(pid) && ::kill(pid, SIGKILL) == 0;
    WaitForProgram(pid);
    if (killed) ++killed_while_running;

    std::string problem =
        FirstProblem({site->CheckMasterKept(), site->CheckTree(expected_, true, before)});
    if (problem.empty()) {
      int status = WaitForProgram(StartExtraction(*site));
      problem = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? site->CheckTree(expected_)
                                                              : "the rerun failed";
    }
    if (!problem.empty()) problems.push_back("kill " + std::to_string(point) + ": " + problem);
  }
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_GE(killed_while_running, kWhileWorkFilesPoints) << "too few kills came while it ran";
  RecordProperty("killed_while_running", killed_while_running);
}

INSTANTIATE_TEST_SUITE_P(Extraction, KilledExtraction, ::testing::Bool(), [](const auto& info) {
  return info.param ? "OverAnEditedTree" : "IntoAFreshTree";
});

}  // namespace
}  // namespace tarvik::testing
