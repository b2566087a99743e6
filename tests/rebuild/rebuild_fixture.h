#pragma once
// The fixture of the rebuild tests: a master data file and its tree in a temporary folder,
// the recording seam pointed at them, and the rebuild run over them.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "commands/rebuild_command.h"
#include "io/disk_changes.h"
#include "io/fault_injection.h"
#include "rebuild/tree_fixture.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"
#include "tree/extraction.h"

namespace tarvik::testing {

// The Update box's two states: create <master>.NEW, or update the master data file.
inline constexpr int kCreate = 0;
inline constexpr int kUpdate = 1;

inline MasterFixture WithRecords(std::vector<FixtureRecord> records) {
  MasterFixture fixture;
  fixture.header_bytes = {'C', 'E', 'M', '1', '0', 0, 0xFF, 7, 1};
  fixture.records = std::move(records);
  return fixture;
}

// Three small records; the tree is written from them unless a test edits it.
inline MasterFixture ThreeRecords() {
  return WithRecords({{"QUEEN.JAS", "jas data"}, {"ROOMDATA", "rooms"}, {"ROOM.", "root"}});
}

// The options of an extraction of `master` into `tree`, as the window starts.
inline ExtractOptions ExtractionInto(const std::string& master, const fs::path& tree) {
  ExtractOptions options;
  options.master_path = master;
  options.tree = tree;
  return options;
}

// Follows one file through the changes that a command tells, from whichever thread: the bytes
// written into it since it was created, and what it held when its name was removed. A rebuild
// removes the part of a new file that a failure leaves; this shows what it had written.
// Whether the file layer tells its disk changes, so that FileAsWritten sees the bytes: the
// POSIX one tells every change, the Windows one none.
#ifdef _WIN32
inline constexpr bool kDiskChangesTold = false;
#else
inline constexpr bool kDiskChangesTold = true;
#endif

class FileAsWritten : public DiskChangeObserver {
 public:
  explicit FileAsWritten(fs::path path) : path_(std::move(path)) {}
  void Changed(const DiskChange& change) override {
    std::lock_guard lock(mutex_);
    if (fs::path(change.path) != path_) return;
    switch (change.kind) {
      case DiskChangeKind::kCreate:
        bytes_.clear();
        removed_holding_.reset();
        break;
      case DiskChangeKind::kWrite: {
        std::size_t end = static_cast<std::size_t>(change.offset) + change.bytes.size();
        if (bytes_.size() < end) bytes_.resize(end);
        std::copy(change.bytes.begin(), change.bytes.end(),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(change.offset));
        break;
      }
      case DiskChangeKind::kTruncate:
        bytes_.resize(static_cast<std::size_t>(change.offset));
        break;
      case DiskChangeKind::kRemove:
        removed_holding_ = bytes_;
        break;
      default:
        break;
    }
  }
  // What the file held when its name was removed; none when it was not removed.
  std::optional<Bytes> removed_holding() const {
    std::lock_guard lock(mutex_);
    return removed_holding_;
  }

 private:
  fs::path path_;
  mutable std::mutex mutex_;
  Bytes bytes_;
  std::optional<Bytes> removed_holding_;
};

class RebuildTest : public ::testing::Test {
 public:
  RebuildTest() {
    fs::create_directory(Tree());
    options.master_path = Master();
    options.tree = Tree();
  }

  // Writes the master data file of `fixture` and a tree that holds `tree_records`.
  void Prepare(const MasterFixture& fixture, const std::vector<FixtureRecord>& tree_records) {
    old_master = fixture.Build();
    WriteBytes(Master(), old_master);
    testing::WriteTree(Tree(), tree_records);
  }
  void Prepare(const MasterFixture& fixture) { Prepare(fixture, fixture.records); }

  Status Rebuild() { return RebuildCommand(ui, state, options); }
  Status Rebuild(FaultPlan& plan) {
    ScopedFaultPlan scoped(plan);
    return Rebuild();
  }
  // The same, the changes told to `observer`.
  Status Rebuild(FaultPlan& plan, DiskChangeObserver& observer) {
    ScopedDiskChangeObserver observed(observer);
    return Rebuild(plan);
  }

  fs::path Tree() const { return work / "tree"; }
  std::string Master() const { return (work / "QUEEN.1C").string(); }
  std::string New() const { return Master() + ".NEW"; }
  std::string Temp() const { return Master() + ".TEMP"; }
  std::string Backup() const { return Master() + ".BAK"; }
  std::string Original() const { return Master() + ".ORIG"; }
  // The files beside the tree.
  std::vector<std::string> FilesBesideTheTree() const {
    std::vector<std::string> beside;
    for (const std::string& file : FilesBelow(work.path())) {
      if (file.rfind("tree/", 0) != 0) beside.push_back(file);
    }
    return beside;
  }

  TempDir work;
  RecordingUi ui;
  // As the window starts: create mode, with backup, without per-file progress.
  RebuildOptions options;
  RebuildState state;
  Bytes old_master;
};

// The tests of what a rebuild writes run with the append pass on one thread and shared among
// four workers: both write the same bytes and tell the same.
inline constexpr int kOneJob = 1;
inline constexpr int kFourJobs = 4;
inline auto EveryJobCount() { return ::testing::Values(kOneJob, kFourJobs); }
inline std::string JobCountName(int jobs) { return jobs == kOneJob ? "OneJob" : "FourJobs"; }

// A rebuild test run once for each job count.
class RebuildWithJobs : public RebuildTest, public ::testing::WithParamInterface<int> {
 public:
  RebuildWithJobs() { options.jobs = GetParam(); }
};

inline std::string JobsTestName(const ::testing::TestParamInfo<int>& info) {
  return JobCountName(info.param);
}

// A table of rebuild cases, each case run once for each job count.
template <class Case>
class RebuildCaseWithJobs : public RebuildTest,
                            public ::testing::WithParamInterface<std::tuple<Case, int>> {
 public:
  RebuildCaseWithJobs() { options.jobs = std::get<1>(this->GetParam()); }
  const Case& TestCase() const { return std::get<0>(this->GetParam()); }
};

// The name of a case of such a table: the case's name and the job count.
template <class Case>
std::string CaseWithJobsName(const ::testing::TestParamInfo<std::tuple<Case, int>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + JobCountName(std::get<1>(info.param));
}

}  // namespace tarvik::testing
