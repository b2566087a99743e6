#pragma once
// What the tests of the tool on a shared file system have in common: a site of a master data
// file, its tree and a folder outside that nothing may write into; one parameterized test whose
// rows, one table per kind of hazard, set up a situation, run a command and answer what went
// wrong; fault plans that act at a fixed point of a run, as another program would; and the
// checks the rows make. Every row is a real file system situation (real links, FIFOs, device
// nodes made here, a tmpfs mounted here, the real program as a second process).

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "io/fault_injection.h"
#include "reliability/sweep_support.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik::testing {

// Runs `action` once, right before the first file-layer call of kind `op` (any kind when not
// given) that comes after a call of kind `after` (or from the start when not given), or with
// `passed` before the one after `passed` such calls.
class ActBefore : public FaultPlan {
 public:
  ActBefore(std::optional<FileOp> op, std::optional<FileOp> after, std::function<void()> action,
            int passed = 0)
      : op_(op), after_(after), action_(std::move(action)), passed_(passed) {}
  bool ShouldFail(FileOp op) override;
  bool done() const { return done_; }

 private:
  std::optional<FileOp> op_;
  std::optional<FileOp> after_;
  std::function<void()> action_;
  int passed_;
  bool after_seen_ = false;
  bool done_ = false;
};

// Runs each step's action once, in turn: right before the first file-layer call of the step's
// kind (any kind when not given), after the step before it, at which the step's condition
// holds; the condition is told the kind of the call before.
struct Step {
  std::optional<FileOp> op;
  std::function<bool(std::optional<FileOp> previous)> ready;
  std::function<void()> action;
};

class ActInTurn : public FaultPlan {
 public:
  explicit ActInTurn(std::vector<Step> steps) : steps_(std::move(steps)) {}
  bool ShouldFail(FileOp op) override;
  // How many of the steps were taken.
  std::size_t taken() const { return next_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::optional<FileOp> previous_;
};

// A master data file of QUEEN.JAS and ROOM.DAT with these bytes.
MasterFixture Fixture(const std::string& jas = "jas bytes", const std::string& dat = "room bytes");

// The master data file and its tree in a folder of their own, and beside it a folder "outside"
// that nothing may write into.
class Site {
 public:
  Site();

  fs::path work() const { return base_.path() / "work"; }
  fs::path tree() const { return work() / "tree"; }
  fs::path outside() const { return base_.path() / "outside"; }
  fs::path base() const { return base_.path(); }
  fs::path master() const { return work() / "QUEEN.1C"; }
  fs::path Beside(const fs::path& file, const std::string& suffix) const {
    return fs::path(file.string() + suffix);
  }
  fs::path victim() const { return outside() / "victim"; }

  // Puts the tree files of `master` into the tree, as an edit after an extraction leaves them.
  void WriteTree(const MasterFixture& edited) const;

  // Tree files that differ from their entries are overwritten: each row is about what the
  // writing of the tree does.
  Status Extract(RecordingUi& ui, const fs::path& master_path) const;
  Status Extract(RecordingUi& ui) const { return Extract(ui, master()); }

  Status Rebuild(RecordingUi& ui, bool update, bool backup, const fs::path& master_path) const;
  Status Rebuild(RecordingUi& ui, bool update, bool backup) const {
    return Rebuild(ui, update, backup, master());
  }

  const Bytes old_master = Fixture().Build();
  const MasterFixture edited = Fixture("jas bytes, edited and longer");

 private:
  TempDir base_;
};

// The real program, run to its end with `args`.
ProgramRun RunTarvik(const std::vector<std::string>& args, const ProgramOptions& options = {});

// Runs `command` with the fault plan installed.
Status WithPlan(FaultPlan& plan, const std::function<Status()>& command);

// What is wrong with a command's outcome that should have failed with a cause naming `reason`.
std::string ExpectFailedWith(const Status& outcome, const std::string& reason);
// The same for a run of the program, which should have ended with `exit_code`.
std::string ExpectProgramFailedWith(const ProgramRun& run, int exit_code,
                                    const std::string& reason);
// What is wrong with `file`, which should be a regular file holding `bytes` (or `text`).
std::string ExpectBytes(const fs::path& file, const Bytes& bytes);
std::string ExpectText(const fs::path& file, const std::string& text);
// The first of the problems that is one (not empty); empty when none is.
std::string First(std::initializer_list<std::string> problems);

// A tmpfs mounted in a folder of a test, unmounted when the object goes.
class MountedTmpfs {
 public:
  MountedTmpfs(const fs::path& folder, const std::string& size);
  ~MountedTmpfs();
  MountedTmpfs(const MountedTmpfs&) = delete;
  MountedTmpfs& operator=(const MountedTmpfs&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

inline constexpr const char* kCannotMount = "skip: no tmpfs can be mounted here";

// Fills the file system of `folder` to the last byte.
void Fill(const fs::path& folder);

struct HazardRow {
  std::string name;
  // Sets up the situation, runs the command and answers what went wrong (empty: nothing). An
  // answer that begins with "skip:" says why the situation cannot be made here.
  std::function<std::string(const Site&)> run;
};

std::string RowName(const ::testing::TestParamInfo<HazardRow>& info);
void PrintTo(const HazardRow& row, std::ostream* out);

// Each kind of hazard instantiates this test with its table of rows.
class Hazard : public ::testing::TestWithParam<HazardRow> {};

}  // namespace tarvik::testing
