#pragma once
// The checks each fuzz harness makes on one input. The reliability tests run the same checks
// on saved inputs, truncations, mutations and faults, so a finding of either stays a test row.
// Every check answers what went wrong, as text, or empty text when all is well.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "fuzz/extraction_model.h"
#include "fuzz/rebuild_model.h"
#include "io/error.h"
#include "support/recording_ui.h"

namespace tarvik::testing {

// Reads `bytes` as a master data file twice, with the table reader from `scratch_file` (which
// it writes) and with the decoders from the buffer, and holds the two against each other;
// the command "list" must take or refuse it alike.
std::string CheckDecoding(std::span<const std::uint8_t> bytes, const fs::path& scratch_file);

// Extracts `master` into a fresh tree, with or without per-file progress, and holds the
// outcome, the status line, the tree and the folders around it against PredictExtraction.
std::string CheckExtraction(std::span<const std::uint8_t> master, bool show_progress);

// Extracts `master` into a fresh tree, whatever that gives, and rebuilds it from that tree:
// first a new file beside it, then in its place with a backup and per-file progress. Holds
// each against PredictRebuild, and extracts the rebuilt file again, which must give the same
// tree when every bundle byte is 1. Then rebuilds `master` from an empty partial tree, which
// must give what PredictRebuild gives for it.
std::string CheckRebuild(std::span<const std::uint8_t> master);

// The check boxes a rebuild reads.
struct RebuildMode {
  bool update = false;
  bool backup = true;
  bool show_progress = false;
  bool partial = false;
  int jobs = 1;  // the worker threads of the append pass
};

// A master data file and a tree side by side in a folder of their own, inside a second folder
// that holds nothing else: a file written anywhere but into the tree, or beside the master
// data file under one of the rebuild's names, shows.
class MasterSite {
 public:
  static constexpr const char* kMasterName = "QUEEN.1C";

  explicit MasterSite(std::span<const std::uint8_t> master);

  const fs::path& work() const { return work_; }
  fs::path master_path() const { return work_ / kMasterName; }
  fs::path new_path() const { return Beside(".NEW"); }
  fs::path temp_path() const { return Beside(".TEMP"); }
  fs::path new_temp_path() const { return Beside(".NEW.TEMP"); }
  fs::path backup_path() const { return Beside(".BAK"); }
  fs::path backup_copy_path() const { return Beside(".BAK.TEMP"); }
  fs::path original_path() const { return Beside(".ORIG"); }
  fs::path original_copy_path() const { return Beside(".ORIG.TEMP"); }
  fs::path tree() const { return work_ / "tree"; }
  const Bytes& master() const { return master_; }

  // Writes the master data file's first bytes again.
  void RestoreMaster() const;

  // Run the commands through `ui`, pointed at this site's master data file and tree.
  // With `jobs` threads writing the tree files.
  Status Extract(RecordingUi& ui, bool show_progress = false, int jobs = 1) const;
  Status Rebuild(RecordingUi& ui, RebuildMode mode) const;

  // What differs between the tree and `expected`, and anything found outside the tree. With
  // `partial`, the tree may be one that the extraction left when it stopped halfway, over the
  // files `before` it found there: each file holds its old bytes or the whole bytes of a write
  // to it, never a part of them, and work files it could not remove may be left.
  std::string CheckTree(const ExpectedExtraction& expected, bool partial = false,
                        const TreeFiles& before = {}) const;
  // Anything but the tree and the master data file with its rebuild's files in the folders.
  std::string CheckNothingElseWritten() const;
  // Whether the master data file holds its first bytes still, an empty one included.
  std::string CheckMasterKept() const;

 private:
  fs::path Beside(const char* suffix) const { return work_ / (std::string(kMasterName) + suffix); }

  TempDir base_;
  fs::path work_;
  Bytes master_;
};

// The status line and cause that `outcome` must have left, for a command whose failure
// message is the one of extraction and rebuild alike.
std::string CheckOutcomeShown(const Status& outcome, RecordingUi& ui,
                              std::string_view success_message);

// The first of `problems` that is not empty, or empty text.
std::string FirstProblem(std::initializer_list<std::string> problems);

}  // namespace tarvik::testing
