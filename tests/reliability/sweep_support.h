#pragma once
// What the fault, kill and environment sweeps share: counting and sweeping file-layer calls,
// a site made ready for a rebuild, and the checks of what a rebuild left behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "io/fault_injection.h"

namespace tarvik::testing {

// No problem when `holds`, else `problem`.
inline std::string Expect(bool holds, const std::string& problem) { return holds ? "" : problem; }

// The number of file-layer calls that `run` makes when nothing fails.
std::uint64_t CountCalls(const std::function<void()>& run);

// The calls that the master path check of a command makes before anything else.
std::uint64_t PathCheckCalls(const MasterSite& site);

struct FaultPoint {
  std::uint64_t call;  // 1-based
  bool sticky;         // this call and every later one fail
};

// Runs `check` for every call from 1 to `calls`, once and sticky, and gathers what it
// answers, each with the fault that caused it.
std::vector<std::string> Sweep(std::uint64_t calls,
                               const std::function<std::string(const FaultPoint&)>& check);

// The status line and cause of a command that failed; a failure inside the path check makes
// the command answer that the file does not exist.
std::string CheckFailureShown(const Status& outcome, const RecordingUi& ui, bool in_path_check);

// What lies beside the master data file and in its tree before a rebuild.
struct RebuildSetup {
  bool earlier_backup = false;    // a .BAK from an earlier update
  bool earlier_original = false;  // a .ORIG from an earlier update
  bool earlier_new = false;       // a .NEW from an earlier rebuild
  bool partial = false;           // only the changed tree file is left: a partial tree
};

// Extracts the site's master data file and lengthens its first tree file, so that a rebuild
// writes another file, and lays out the rest of `setup`. Answers what the rebuild must write.
Bytes PrepareRebuild(const MasterSite& site, const RebuildSetup& setup = {});

inline const Bytes kEarlierBackup = ToBytes("an earlier backup");
inline const Bytes kEarlierOriginal = ToBytes("the first original, from an earlier update");
inline const Bytes kEarlierNew = ToBytes("the new file of an earlier rebuild");

// An extraction swept over: which master data file, with per-file progress or not, into a
// fresh tree or over one whose every file the user edited.
struct ExtractionRow {
  std::string name;
  std::string master;  // one of ValidMasters, kSeveralBlocks or kSpareSizes
  bool show_progress;
  bool over_edited_tree = false;  // the tree holds an earlier extraction, every file edited
  int jobs = 1;                   // threads that write the tree files
  friend void PrintTo(const ExtractionRow& row, std::ostream* out) { *out << row.name; }
};

// A master data file with an entry of several copy blocks, so that a failure can come in the
// middle of its file.
inline constexpr const char* kSeveralBlocks = "several-blocks";
// A master data file whose files in one folder are long and short in turn, so that an
// extraction over its edited tree keeps several spares.
inline constexpr const char* kSpareSizes = "spare-sizes";

// The extractions that the fault and kill sweeps run.
std::vector<ExtractionRow> ExtractionRows();
Bytes ExtractionMaster(const ExtractionRow& row);

// Extracts the site's master data file and gives every tree file other bytes: more, fewer or
// as many, in turn. Answers the tree as it then stands.
TreeFiles ExtractAndEditEveryFile(const MasterSite& site);

// Runs the row's extraction on `site` through `ui`; over an edited tree the question about the
// changed files is answered Yes, so that the extraction writes over them.
Status ExtractRow(const MasterSite& site, const ExtractionRow& row, RecordingUi& ui);

// A rebuild swept over: which master data file, in which mode, over an earlier backup or not.
struct RebuildRow {
  std::string name;
  std::string master;  // one of ValidMasters
  RebuildMode mode;
  bool earlier_backup;
  bool earlier_original = false;
  bool earlier_new = false;
  // false: the master's file system makes no hard links, so the backups are copied.
  bool hard_links = true;
  RebuildSetup Setup() const {
    return {earlier_backup, earlier_original, earlier_new, mode.partial};
  }
  friend void PrintTo(const RebuildRow& row, std::ostream* out) { *out << row.name; }
};

// The file system of a row: without hard links every link is refused, as such a file system
// refuses it; every other call goes to `plan` (none: it succeeds).
class RowFileSystem : public FaultPlan {
 public:
  RowFileSystem(bool hard_links, FaultPlan* plan) : hard_links_(hard_links), plan_(plan) {}
  bool ShouldFail(FileOp op) override {
    if (!hard_links_ && op == FileOp::kLink) return true;
    return plan_ != nullptr && plan_->ShouldFail(op);
  }

 private:
  bool hard_links_;
  FaultPlan* plan_;
};

// Runs the row's rebuild on `site` on the row's file system, the calls going to `plan`.
Status RunRebuild(const RebuildRow& row, const MasterSite& site, RecordingUi& ui,
                  FaultPlan* plan = nullptr);

// A rebuild of a row's master data file, prepared and run once without faults: what it
// writes and how many file-layer calls it makes (none when it failed).
struct CountedRebuild {
  Bytes rebuilt;
  std::uint64_t calls;
};
CountedRebuild CountRebuild(const RebuildRow& row);

// The rebuilds that the fault and kill sweeps run: create and update, with and without per-file
// progress and backup.
std::vector<RebuildRow> RebuildRows();

// What a sweep over a rebuild row starts from: the row's master data file, and what one run
// without faults writes and how many file-layer calls it makes.
class RebuildSweep : public ::testing::TestWithParam<RebuildRow> {
 protected:
  void SetUp() override;

  const RebuildRow& row() const { return GetParam(); }
  // Prepares a site of the row's master data file for the rebuild, as the counted run was.
  void Prepare(const MasterSite& site) const;
  // A rerun of the rebuild on `site` finishes the job; empty text when it does, else why not.
  std::string CheckRerunFinishes(const MasterSite& site) const;

  Bytes master_;
  Bytes rebuilt_;
  std::uint64_t calls_ = 0;
};

// What a rebuild that succeeded must have left: the new file (or the master data file replaced,
// with `master_before` as its backup when one is kept) holding `rebuilt`, and no work file
// (.TEMP, .NEW.TEMP, .BAK.TEMP, .ORIG.TEMP). An update with backup leaves a .ORIG: the
// earlier one when there was one, else the site's first master data file.
std::string CheckRebuilt(const MasterSite& site, RebuildMode mode, const Bytes& rebuilt,
                         const Bytes& master_before, bool earlier_original = false);

// What a rebuild that failed, or was ended from outside, may have left: the master data
// file with its old bytes (with `may_be_new`, the rebuilt ones), a .BAK that is the old
// master data file or the earlier backup, a .ORIG that is the earlier one, untouched,
// or none or the site's first master data file when there was none, and a .NEW that is whole:
// the earlier one, which stays, or none when there was none, or the rebuilt file.
std::string CheckOldKept(const MasterSite& site, const Bytes& rebuilt, bool may_be_new,
                         bool earlier_original = false, bool earlier_new = false);

// The .ORIG as CheckOldKept and CheckRebuilt hold it; with `must_exist` it has to be there.
std::string CheckOriginal(const MasterSite& site, bool earlier_original, bool must_exist);

}  // namespace tarvik::testing
