// A rebuild ended from outside at many points. Afterwards the master data file is whole,
// either its old bytes or the new ones, no .BAK holds anything but the old master data file or
// the earlier backup, a .NEW is the earlier one or the whole new file, and a rerun finishes the
// job.
//
// Two sweeps: the process ends right before each of its file-layer calls in turn (a child
// process of the test, so every point between two calls is tried), and the real program
// "tarvik create --update" is killed while it updates a large master data file, at points
// spread over the time a run takes and at sizes of the growing .TEMP, from a whole tree and
// from a partial one.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <tuple>

#include "fuzz/seed_corpus.h"
#include "io/fault_injection.h"
#include "reliability/sweep_support.h"
#include "support/child_process.h"

namespace tarvik::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Ends the process right before its Nth file-layer call, as a kill at that moment would.
class ExitAtCall : public FaultPlan {
 public:
  explicit ExitAtCall(std::uint64_t call) : call_(call) {}
  bool ShouldFail(FileOp /*op*/) override {
    if (++calls_ == call_) ::_exit(0);
    return false;
  }

 private:
  std::uint64_t call_;
  std::uint64_t calls_ = 0;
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

}  // namespace
}  // namespace tarvik::testing
