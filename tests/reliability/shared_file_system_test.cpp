// The tool on a file system that other programs and a second run of the tool share: two runs
// at once, links and special files where files are expected, the tool's own files standing
// where it writes, and output that is not a terminal's friend. One table per kind of hazard;
// every row is a real file system situation (real links, FIFOs, device nodes made here, a
// tmpfs mounted here, the real program as a second process), and what must happen or not.
// A link or a second run is put in place at a fixed point of the run, through the file
// layer's fault-injection point.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "cli/command_line.h"
#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "io/fault_injection.h"
#include "io/path_text.h"
#include "reliability/allocation_limit.h"
#include "reliability/sweep_support.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik::testing {
namespace {

constexpr std::uint32_t kNobody = 65534;
constexpr const char* kUnshare = "/usr/bin/unshare";
constexpr const char* kTrue = "/bin/true";
constexpr const char* kMove = "/bin/mv";

// Runs `action` once, right before the first file-layer call of kind `op` (any kind when not
// given) that comes after a call of kind `after` (or from the start when not given), or with
// `passed` before the one after `passed` such calls.
class ActBefore : public FaultPlan {
 public:
  ActBefore(std::optional<FileOp> op, std::optional<FileOp> after, std::function<void()> action,
            int passed = 0)
      : op_(op), after_(after), action_(std::move(action)), passed_(passed) {}
  bool ShouldFail(FileOp op) override {
    if (!done_ && (!after_ || after_seen_) && (!op_ || op == *op_) && passed_-- == 0) {
      done_ = true;
      action_();
    }
    if (after_ && op == *after_) after_seen_ = true;
    return false;
  }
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
  bool ShouldFail(FileOp op) override {
    if (next_ < steps_.size()) {
      const Step& step = steps_[next_];
      if ((!step.op || op == *step.op) && (!step.ready || step.ready(previous_))) {
        ++next_;
        step.action();
      }
    }
    previous_ = op;
    return false;
  }
  // How many of the steps were taken.
  std::size_t taken() const { return next_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::optional<FileOp> previous_;
};

// The folder named `name` below `tree`, wherever a command made it (not through a link).
std::optional<fs::path> FolderBelow(const fs::path& tree, const std::string& name) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(tree, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename() == name && entry->is_directory() && !entry->is_symlink()) {
      return entry->path();
    }
  }
  return std::nullopt;
}

// Whether this process holds `folder` open: one of its descriptors is that very folder.
bool HeldOpen(const fs::path& folder) {
  constexpr int kDescriptorsLookedAt = 1024;
  struct stat wanted {};
  if (::lstat(folder.c_str(), &wanted) != 0) return false;
  for (int descriptor = 0; descriptor < kDescriptorsLookedAt; ++descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && info.st_dev == wanted.st_dev &&
        info.st_ino == wanted.st_ino) {
      return true;
    }
  }
  return false;
}

MasterFixture Fixture(const std::string& jas = "jas bytes", const std::string& dat = "room bytes") {
  MasterFixture master;
  master.records = {{"QUEEN.JAS", jas}, {"ROOM.DAT", dat}};
  return master;
}

// The master data file and its tree in a folder of their own, and beside it a folder "outside"
// that nothing may write into.
class Site {
 public:
  Site() {
    fs::create_directories(tree());
    fs::create_directories(outside());
    WriteBytes(master(), old_master);
  }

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
  void WriteTree(const MasterFixture& edited) const {
    for (const FixtureRecord& record : edited.records) {
      fs::path folder = tree() / record.name.substr(record.name.rfind('.') + 1);
      fs::create_directories(folder);
      WriteBytes(folder / record.name, ToBytes(record.data));
    }
  }

  Status Extract(RecordingUi& ui, const fs::path& master_path) const {
    // Tree files that differ from their entries are overwritten: each row is about what the
    // writing of the tree does.
    ExtractOptions options;
    options.master_path = master_path.string();
    options.tree = tree();
    options.changed_files = ChangedTreeFiles::kOverwrite;
    return ExtractCommand(ui, options).status();
  }
  Status Extract(RecordingUi& ui) const { return Extract(ui, master()); }

  Status Rebuild(RecordingUi& ui, bool update, bool backup, const fs::path& master_path) const {
    RebuildOptions options;
    options.master_path = master_path.string();
    options.tree = tree();
    options.update = update;
    options.backup = backup;
    RebuildState state;
    return RebuildCommand(ui, state, options);
  }
  Status Rebuild(RecordingUi& ui, bool update, bool backup) const {
    return Rebuild(ui, update, backup, master());
  }

  const Bytes old_master = Fixture().Build();
  const MasterFixture edited = Fixture("jas bytes, edited and longer");

 private:
  TempDir base_;
};

ProgramRun RunTarvik(const std::vector<std::string>& args, const ProgramOptions& options = {}) {
  return RunProgram(TARVIK_EXECUTABLE, args, options);
}

// Runs `command` with the fault plan installed.
Status WithPlan(FaultPlan& plan, const std::function<Status()>& command) {
  ScopedFaultPlan installed(plan);
  return command();
}

std::string ExpectFailedWith(const Status& outcome, const std::string& reason) {
  if (outcome) return "the command succeeded";
  return Expect(outcome.error().Describe().find(reason) != std::string::npos,
                "the cause \"" + outcome.error().Describe() + "\" does not say \"" + reason + "\"");
}

std::string ExpectProgramFailedWith(const ProgramRun& run, int exit_code,
                                    const std::string& reason) {
  if (run.ran_too_long) return "the program still ran at its time limit";
  if (run.exit_code != exit_code) {
    return "the program ended with " + std::to_string(run.exit_code.value_or(-1)) + ": " + run.err;
  }
  return Expect(run.err.find(reason) != std::string::npos,
                "the error output \"" + run.err + "\" does not say \"" + reason + "\"");
}

std::string ExpectBytes(const fs::path& file, const Bytes& bytes) {
  if (!fs::is_regular_file(fs::symlink_status(file))) return file.string() + " is no regular file";
  return Expect(ReadBytes(file) == bytes, file.string() + " does not hold the bytes it should");
}

std::string ExpectText(const fs::path& file, const std::string& text) {
  return ExpectBytes(file, ToBytes(text));
}

std::string First(std::initializer_list<std::string> problems) {
  for (const std::string& problem : problems) {
    if (!problem.empty()) return problem;
  }
  return "";
}

// A tmpfs mounted in a folder of a test, unmounted when the object goes.
class MountedTmpfs {
 public:
  MountedTmpfs(const fs::path& folder, const std::string& size) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~MountedTmpfs() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

constexpr const char* kCannotMount = "skip: no tmpfs can be mounted here";

// Fills the file system of `folder` to the last byte.
void Fill(const fs::path& folder) {
  int descriptor = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  std::vector<char> block(4096, 'x');
  while (::write(descriptor, block.data(), block.size()) > 0) {
  }
  while (::write(descriptor, block.data(), 1) > 0) {
  }
  ::close(descriptor);
}

struct HazardRow {
  std::string name;
  // Sets up the situation, runs the command and answers what went wrong (empty: nothing).
  std::function<std::string(const Site&)> run;
};

std::string RowName(const ::testing::TestParamInfo<HazardRow>& info) { return info.param.name; }
void PrintTo(const HazardRow& row, std::ostream* out) { *out << row.name; }

class Hazard : public ::testing::TestWithParam<HazardRow> {};

TEST_P(Hazard, IsMetSafely) {
  Site site;
  std::string problem;
  try {
    problem = GetParam().run(site);
  } catch (const std::exception& error) {
    problem = std::string("threw ") + typeid(error).name() + ": " + error.what();
  }
  if (problem.rfind("skip:", 0) == 0) GTEST_SKIP() << problem;
  EXPECT_EQ(problem, "");
}

// Two runs at once.

std::string SecondUpdateWhileAnUpdateRuns(const Site& site) {
  site.WriteTree(site.edited);
  ProgramRun second;
  ActBefore plan(FileOp::kWrite, std::nullopt, [&] {
    second =
        RunTarvik({"create", site.master().string(), "--tree", site.tree().string(), "--update"});
  });
  RecordingUi ui;
  Status first = WithPlan(plan, [&] { return site.Rebuild(ui, true, true); });
  return First(
      {ExpectProgramFailedWith(second, kExitFailure, "another rebuild of this file is running"),
       first ? "" : "the first update failed: " + first.error().Describe(),
       ExpectBytes(site.master(), site.edited.Build()),
       ExpectBytes(site.Beside(site.master(), ".BAK"), site.old_master)});
}

std::string ExtractionWhileAnUpdateReplacesTheMaster(const Site& site) {
  // Another program puts a file of the same table but other data in place of the master
  // right after the extraction opened it.
  fs::path replacement = site.work() / "replacement";
  WriteBytes(replacement, Fixture("JAS BYTES", "ROOM BYTES").Build());
  ActBefore plan(std::nullopt, FileOp::kOpen, [&] { fs::rename(replacement, site.master()); });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First({outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectText(site.tree() / "JAS" / "QUEEN.JAS", "jas bytes"),
                ExpectText(site.tree() / "DAT" / "ROOM.DAT", "room bytes")});
}

// The refusal of a second extraction into a tree that another one writes.
constexpr const char* kTreeLocked = "another extraction of this tree is running";

// Whether this system starts a program in a PID namespace of its own (as PID 1 there).
bool RunsInAPidNamespace() {
  ProgramRun probe = RunProgram(kUnshare, {"--pid", "--fork", "--", kTrue});
  return probe.exit_code == kExitSuccess;
}

// A second extraction of another master, started by `starter` (the program, or a program that
// starts it in another PID namespace), while the first one writes the tree, right before its
// first write: the second refuses at once and takes nothing of the first's away; the first
// puts every file in place.
std::string SecondExtractionWhileAnExtractionWrites(const Site& site,
                                                    std::vector<std::string> starter) {
  fs::path other = site.work() / "OTHER.1C";
  WriteBytes(other, Fixture("other jas", "other room").Build());
  std::string program = starter.front();
  std::vector<std::string> args(starter.begin() + 1, starter.end());
  args.insert(args.end(), {"extract", other.string(), "--tree", site.tree().string(), "--overwrite",
                           "--jobs", "1"});
  ProgramRun second;
  ActBefore plan(FileOp::kWrite, std::nullopt, [&] { second = RunProgram(program, args); });
  RecordingUi ui;
  Status first = WithPlan(plan, [&] { return site.Extract(ui); });
  return First({ExpectProgramFailedWith(second, kExitFailure, kTreeLocked),
                first ? "" : "the first extraction failed: " + first.error().Describe(),
                ExpectText(site.tree() / "JAS" / "QUEEN.JAS", "jas bytes"),
                ExpectText(site.tree() / "DAT" / "ROOM.DAT", "room bytes")});
}

std::string SecondExtractionIntoAFreshTree(const Site& site) {
  return SecondExtractionWhileAnExtractionWrites(site, {TARVIK_EXECUTABLE});
}

std::string SecondExtractionOverwritingTheTree(const Site& site) {
  site.WriteTree(Fixture("the user's jas", "the user's room"));
  return SecondExtractionWhileAnExtractionWrites(site, {TARVIK_EXECUTABLE});
}

std::string SecondExtractionInAnotherPidNamespace(const Site& site) {
  if (!RunsInAPidNamespace()) return "skip: no PID namespace can be made here";
  site.WriteTree(Fixture("the user's jas", "the user's room"));
  return SecondExtractionWhileAnExtractionWrites(
      site, {kUnshare, "--pid", "--fork", "--", TARVIK_EXECUTABLE});
}

// Another program renames a regular file of its own onto <master>.TEMP right before the update
// closes the new file it wrote there: that file is not put in place of the master.
std::string TempReplacedByAnotherFile(const Site& site) {
  site.WriteTree(site.edited);
  fs::path other = site.work() / "other";
  WriteBytes(other, ToBytes("another program's file"));
  fs::path temp = site.Beside(site.master(), ".TEMP");
  // The new file's close is the first after its flush to the disk.
  ActBefore plan(FileOp::kClose, FileOp::kFlush, [&] { fs::rename(other, temp); });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, true, false); });
  return First({plan.done() ? "" : "the file was never renamed onto the .TEMP",
                ExpectFailedWith(outcome, "no longer the file this run wrote"),
                ExpectBytes(site.master(), site.old_master),
                ExpectText(temp, "another program's file")});
}

// Another program (a second update that finished first) renames a newer master, with other
// attributes (header bytes 4 to 8), onto the master's name between the update's open of it and
// its lock. The update fails or works on the newer master, never on the one it opened first,
// whose stale header and table would undo the newer one.
std::string MasterReplacedBetweenItsOpenAndItsLock(const Site& site) {
  site.WriteTree(site.edited);
  MasterFixture newer = Fixture();
  newer.header_bytes = {'N', 'E', 'W', 'E', 'R', 0, 0, 0, 0};
  fs::path replacement = site.work() / "newer";
  WriteBytes(replacement, newer.Build());
  ActBefore plan(FileOp::kLock, std::nullopt, [&] { fs::rename(replacement, site.master()); });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, true, false); });
  MasterFixture updated = site.edited;
  updated.header_bytes = newer.header_bytes;
  return First({plan.done() ? "" : "the master was never replaced",
                ExpectBytes(site.master(), outcome ? updated.Build() : newer.Build())});
}

INSTANTIATE_TEST_SUITE_P(
    TwoRunsAtOnce, Hazard,
    ::testing::Values(
        HazardRow{"SecondUpdateWhileAnUpdateRuns", SecondUpdateWhileAnUpdateRuns},
        HazardRow{"ExtractionWhileAnUpdateReplacesTheMaster",
                  ExtractionWhileAnUpdateReplacesTheMaster},
        HazardRow{"SecondExtractionIntoAFreshTree", SecondExtractionIntoAFreshTree},
        HazardRow{"SecondExtractionOverwritingTheTree", SecondExtractionOverwritingTheTree},
        HazardRow{"SecondExtractionInAnotherPidNamespace", SecondExtractionInAnotherPidNamespace},
        HazardRow{"TempReplacedByAnotherFile", TempReplacedByAnotherFile},
        HazardRow{"MasterReplacedBetweenItsOpenAndItsLock",
                  MasterReplacedBetweenItsOpenAndItsLock}),
    RowName);

// Other programs that write the tree while an extraction writes it.

// Runs `action` with the path of the first file-layer call of kind `op` on a work name that
// ends in `ending`, right before that call, whichever thread makes it.
class ActOnWorkName : public FaultPlan {
 public:
  ActOnWorkName(FileOp op, std::string ending, std::function<void(const std::string& path)> action)
      : op_(op), ending_(std::move(ending)), action_(std::move(action)) {}
  bool ShouldFail(FileOp) override { return false; }
  bool ShouldFailOn(FileOp op, std::string_view path) override {
    std::lock_guard lock(mutex_);
    if (!done_ && op == op_ && path.find("/.tarvik-") != std::string_view::npos &&
        path.ends_with(ending_)) {
      done_ = true;
      action_(std::string(path));
    }
    return false;
  }
  bool done() const {
    std::lock_guard lock(mutex_);
    return done_;
  }

 private:
  FileOp op_;
  std::string ending_;
  std::function<void(const std::string& path)> action_;
  mutable std::mutex mutex_;
  bool done_ = false;
};

// Every tree file of `master`'s records, at TYPE/NAME, holds that record's bytes; or, where
// `other` is given, that of `other`'s record of the same name.
std::string ExpectTreeOf(const Site& site, const MasterFixture& master,
                         const MasterFixture* other = nullptr) {
  for (std::size_t i = 0; i < master.records.size(); ++i) {
    const std::string& name = master.records[i].name;
    fs::path file = site.tree() / name.substr(name.rfind('.') + 1) / name;
    if (!fs::is_regular_file(fs::symlink_status(file))) return file.string() + " is missing";
    Bytes bytes = ReadBytes(file);
    if (bytes == ToBytes(master.records[i].data)) continue;
    if (other != nullptr && bytes == ToBytes(other->records[i].data)) continue;
    return file.string() + " holds bytes that are not its record's";
  }
  return "";
}

// The work names left in the tree, other than `planted`.
std::string ExpectNoWorkNamesBut(const Site& site, const std::vector<fs::path>& planted) {
  for (const auto& entry : fs::recursive_directory_iterator(site.tree())) {
    if (!entry.path().filename().string().starts_with(".tarvik-")) continue;
    bool was_planted = false;
    for (const fs::path& thing : planted) {
      was_planted = was_planted || entry.path() == thing || entry.path().parent_path() == thing;
    }
    if (!was_planted) return "a work name is left: " + entry.path().string();
  }
  return "";
}

// Records of the type JAS, the folder of a tree extracted before, and of DAT, new to the tree.
MasterFixture TwoFolders(const std::string& data) {
  MasterFixture master;
  for (const char* name : {"A.JAS", "B.JAS", "C.JAS", "ROOM.DAT", "HALL.DAT"}) {
    master.records.push_back({name, std::string(name) + " " + data});
  }
  return master;
}

// Another program saves A.JAS the usual editor way (its own file renamed over the name) right
// after the extraction opened the old A.JAS to replace it: the other program's file is never put
// under another record's name, as it was when the old A.JAS served as B.JAS's spare.
std::string EditorSavesATreeFileMeanwhile(const Site& site) {
  MasterFixture master = TwoFolders("bytes");
  WriteBytes(site.master(), master.Build());
  site.WriteTree(TwoFolders("as the user changed them"));
  fs::path saved = site.work() / "editor's save";
  WriteBytes(saved, ToBytes("the editor's A.JAS"));
  fs::path a = site.tree() / "JAS" / "A.JAS";
  ActOnWorkName plan(FileOp::kRename, ".tmp", [&](const std::string&) {
    ProgramRun moved = RunProgram(kMove, {saved.string(), a.string()});
    if (moved.exit_code != kExitSuccess) ADD_FAILURE() << "mv failed: " << moved.err;
  });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First({plan.done() ? "" : "the editor never saved",
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectTreeOf(site, master), ExpectNoWorkNamesBut(site, {})});
}

// Two extractions of different masters into one tree at once, each as PID 1 of a PID namespace
// of its own, in a few rounds: whichever writes, every tree file holds the whole bytes of its
// record in one of the masters, and one that does not write refuses.
std::string TwoExtractionsAsPidOneOfTheirNamespaces(const Site& site) {
  if (!RunsInAPidNamespace()) return "skip: no PID namespace can be made here";
  constexpr int kRecords = 3000;
  constexpr int kRounds = 3;
  std::array<MasterFixture, 2> masters;
  std::array<fs::path, 2> paths = {site.work() / "FIRST.1C", site.work() / "SECOND.1C"};
  for (std::size_t m = 0; m < masters.size(); ++m) {
    for (int i = 0; i < kRecords; ++i) {
      std::string name = std::to_string(i) + ".JAS";
      masters[m].records.push_back({name, name + " of master " + std::to_string(m)});
    }
    WriteBytes(paths[m], masters[m].Build());
  }
  for (int round = 0; round < kRounds; ++round) {
    std::array<pid_t, 2> runs{};
    for (std::size_t m = 0; m < runs.size(); ++m) {
      runs[m] = StartProgram(
          kUnshare, {"--pid", "--fork", "--", TARVIK_EXECUTABLE, "extract", paths[m].string(),
                     "--tree", site.tree().string(), "--overwrite", "--jobs", "1"});
    }
    int succeeded = 0;
    for (pid_t run : runs) {
      int status = WaitForProgram(run);
      if (!WIFEXITED(status)) return "an extraction was ended by a signal";
      if (WEXITSTATUS(status) == kExitSuccess)
        ++succeeded;
      else if (WEXITSTATUS(status) != kExitFailure)
        return "an extraction ended otherwise";
    }
    std::string problem =
        First({Expect(succeeded > 0, "neither extraction wrote the tree"),
               ExpectTreeOf(site, masters[0], &masters[1]), ExpectNoWorkNamesBut(site, {})});
    if (!problem.empty()) return "round " + std::to_string(round) + ": " + problem;
  }
  return "";
}

// What another program plants at a work name right before the extraction makes it.
struct Planting {
  std::string what;
  std::function<void(const fs::path& at, const Site& site)> plant;
  // Whether the planted thing is as it was planted.
  std::function<std::string(const fs::path& at, const Site& site)> unchanged;
};

const std::vector<Planting>& Plantings() {
  static const std::vector<Planting> plantings = {
      {"file", [](const fs::path& at, const Site&) { WriteBytes(at, ToBytes("planted")); },
       [](const fs::path& at, const Site&) { return ExpectText(at, "planted"); }},
      {"link",
       [](const fs::path& at, const Site& site) {
         WriteBytes(site.victim(), ToBytes("victim bytes"));
         fs::create_symlink(site.victim(), at);
       },
       [](const fs::path& at, const Site& site) {
         return First({Expect(fs::is_symlink(at), "the link is gone"),
                       ExpectText(site.victim(), "victim bytes")});
       }},
      {"fifo", [](const fs::path& at, const Site&) { ::mkfifo(at.c_str(), 0644); },
       [](const fs::path& at, const Site&) {
         return Expect(fs::is_fifo(fs::symlink_status(at)), "the FIFO is gone");
       }},
      {"folder",
       [](const fs::path& at, const Site&) {
         fs::create_directories(at / "inside");
         WriteBytes(at / "inside" / "file", ToBytes("planted"));
       },
       [](const fs::path& at, const Site&) {
         return ExpectText(at / "inside" / "file", "planted");
       }},
  };
  return plantings;
}

// Plants `planting` at the first work name of kind `op` (the spare file, or the work folder of
// the new type folders) that an extraction with `jobs` threads makes, right before it makes it:
// the extraction takes another name, writes every file, and leaves the planted thing alone and
// nothing of its own behind.
std::string PlantedAtAWorkName(const Site& site, const Planting& planting, FileOp op,
                               const std::string& ending, int jobs) {
  MasterFixture master = TwoFolders("bytes");
  WriteBytes(site.master(), master.Build());
  site.WriteTree(TwoFolders("as the user changed them"));
  fs::remove_all(site.tree() / "DAT");
  fs::path planted;
  ActOnWorkName plan(op, ending, [&](const std::string& path) {
    planted = PathFromText(path);
    planting.plant(planted, site);
  });
  RecordingUi ui;
  ExtractOptions options;
  options.master_path = site.master().string();
  options.tree = site.tree();
  options.changed_files = ChangedTreeFiles::kOverwrite;
  options.jobs = jobs;
  Status outcome = WithPlan(plan, [&] { return ExtractCommand(ui, options).status(); });
  return First({plan.done() ? "" : "nothing was planted",
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectTreeOf(site, master), planting.unchanged(planted, site),
                ExpectNoWorkNamesBut(site, {planted})});
}

std::vector<HazardRow> PlantedAtWorkNames() {
  std::vector<HazardRow> rows;
  for (const Planting& planting : Plantings()) {
    for (int jobs : {1, 8}) {
      std::string suffix = planting.what + "_jobs_" + std::to_string(jobs);
      rows.push_back({"SpareName_" + suffix, [&planting, jobs](const Site& site) {
                        return PlantedAtAWorkName(site, planting, FileOp::kOpen, ".tmp", jobs);
                      }});
      rows.push_back({"WorkFolder_" + suffix, [&planting, jobs](const Site& site) {
                        return PlantedAtAWorkName(site, planting, FileOp::kMakeDirectory, ".new",
                                                  jobs);
                      }});
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(OtherWritersInTheTree, Hazard,
                         ::testing::Values(HazardRow{"EditorSavesATreeFileMeanwhile",
                                                     EditorSavesATreeFileMeanwhile},
                                           HazardRow{"TwoExtractionsAsPidOneOfTheirNamespaces",
                                                     TwoExtractionsAsPidOneOfTheirNamespaces}),
                         RowName);

INSTANTIATE_TEST_SUITE_P(PlantedAtWorkNames, Hazard, ::testing::ValuesIn(PlantedAtWorkNames()),
                         RowName);

// The master replaced by another program while an update runs.

// When another program renames a file of its own onto the master's name during an update, and
// what the update starts from.
struct ReplacedMasterCase {
  // Right before the first file-layer call of kind `op` after one of kind `after` (from the
  // start when none), with `once_whole` the first at which the new file is whole.
  FileOp op;
  std::optional<FileOp> after;
  bool once_whole = false;
  bool partial = true;
  bool backup = true;
  // An earlier update left the game's original as .ORIG and an older .BAK.
  bool later = false;
};

// The update fails before the new file takes the master's name: the other program's file keeps
// that name, the file the update read is kept as .BAK (and as .ORIG at the first update), never
// the other program's file, and the new data stays in the .TEMP.
std::string MasterReplacedDuringAnUpdate(const Site& site, const ReplacedMasterCase& row) {
  if (row.partial) {
    // Only the edited file is in the tree: the rest is read from the master data file.
    fs::create_directories(site.tree() / "JAS");
    WriteBytes(site.tree() / "JAS" / "QUEEN.JAS", ToBytes("jas bytes, edited and longer"));
  } else {
    site.WriteTree(site.edited);
  }
  fs::path original = site.Beside(site.master(), ".ORIG");
  fs::path backup = site.Beside(site.master(), ".BAK");
  Bytes game = row.later ? Fixture("the game's jas", "the game's room").Build() : site.old_master;
  if (row.later) {
    WriteBytes(original, game);
    WriteBytes(backup, ToBytes("an older backup"));
  }
  fs::path other = site.work() / "other";
  WriteBytes(other, ToBytes("another program's file"));
  fs::path temp = site.Beside(site.master(), ".TEMP");
  std::vector<Step> steps;
  if (row.after) steps.push_back({row.after, {}, [] {}});
  steps.push_back({row.op,
                   [&](std::optional<FileOp>) {
                     return !row.once_whole ||
                            (fs::exists(temp) && fs::file_size(temp) == site.edited.Build().size());
                   },
                   [&] { fs::rename(other, site.master()); }});
  ActInTurn plan(steps);
  RebuildOptions options;
  options.master_path = site.master().string();
  options.tree = site.tree();
  options.update = true;
  options.backup = row.backup;
  options.partial = row.partial;
  RecordingUi ui;
  RebuildState state;
  Status outcome = WithPlan(plan, [&] { return RebuildCommand(ui, state, options); });
  return First(
      {plan.taken() == steps.size() ? "" : "the master was never replaced",
       ExpectFailedWith(outcome,
                        "the master data file was replaced by another program while this "
                        "update ran"),
       ExpectText(site.master(), "another program's file"),
       row.backup ? ExpectBytes(original, game) : Expect(!fs::exists(original), "a .ORIG was made"),
       row.backup ? ExpectBytes(backup, site.old_master)
                  : Expect(!fs::exists(backup), "a .BAK was made"),
       ExpectBytes(temp, site.edited.Build()),
       Expect(!fs::exists(site.Beside(site.master(), ".BAK.TEMP")), "a .BAK.TEMP is left"),
       Expect(!fs::exists(site.Beside(site.master(), ".ORIG.TEMP")), "a .ORIG.TEMP is left")});
}

HazardRow ReplacedMasterRow(std::string name, ReplacedMasterCase row) {
  return {std::move(name),
          [row](const Site& site) { return MasterReplacedDuringAnUpdate(site, row); }};
}

INSTANTIATE_TEST_SUITE_P(
    MasterReplacedDuringAnUpdate, Hazard,
    ::testing::Values(
        // The first link is the .ORIG's at a first update, the .BAK's work name's at a later one.
        ReplacedMasterRow("FirstPartialUpdateBeforeTheOriginalIsLinked",
                          {.op = FileOp::kLink, .after = std::nullopt}),
        ReplacedMasterRow("LaterPartialUpdateBeforeTheBackupIsLinked",
                          {.op = FileOp::kLink, .after = std::nullopt, .later = true}),
        ReplacedMasterRow("FirstPartialUpdateWhileTheNewFileIsWritten",
                          {.op = FileOp::kWrite, .after = std::nullopt}),
        // The first rename gives the backup its name; the flush of the backups' names follows.
        ReplacedMasterRow(
            "LaterUpdateOnceTheBackupHasItsName",
            {.op = FileOp::kFlush, .after = FileOp::kRename, .partial = false, .later = true}),
        ReplacedMasterRow("UpdateWithoutBackupOnceTheNewFileIsWhole", {.op = FileOp::kStat,
                                                                       .after = std::nullopt,
                                                                       .once_whole = true,
                                                                       .partial = false,
                                                                       .backup = false})),
    RowName);

// Links and special files.

// A link to the victim outside is put at the work file `suffix` between its deletion (of a
// leftover) and its creation; the victim keeps its bytes and the master its old ones.
std::string LinkPlantedAtWorkFile(const Site& site, const std::string& suffix, bool update) {
  site.WriteTree(site.edited);
  fs::path work_file = site.Beside(site.master(), suffix);
  WriteBytes(work_file, ToBytes("a leftover"));
  WriteBytes(site.victim(), ToBytes("victim bytes"));
  ActBefore plan(FileOp::kOpen, FileOp::kRemove,
                 [&] { fs::create_symlink(site.victim(), work_file); });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, update, false); });
  return First(
      {plan.done() ? "" : "the link was never planted", ExpectText(site.victim(), "victim bytes"),
       ExpectBytes(site.master(), site.old_master), ExpectFailedWith(outcome, "File exists")});
}

// Another program puts a link to the victim in place of the older backup right before the new
// one is linked in under its work name (the second link, after the first original's): the new
// backup takes the name, and the link gives way.
std::string LinkPlantedAtBackup(const Site& site) {
  site.WriteTree(site.edited);
  fs::path backup = site.Beside(site.master(), ".BAK");
  WriteBytes(backup, ToBytes("an older backup"));
  WriteBytes(site.victim(), ToBytes("victim bytes"));
  ActBefore plan(FileOp::kLink, FileOp::kLink, [&] {
    fs::remove(backup);
    fs::create_symlink(site.victim(), backup);
  });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, true, true); });
  return First(
      {plan.done() ? "" : "the link was never planted", ExpectText(site.victim(), "victim bytes"),
       outcome ? "" : "the update failed: " + outcome.error().Describe(),
       ExpectBytes(site.master(), site.edited.Build()), ExpectBytes(backup, site.old_master)});
}

// A link to the victim is put at the backup's work name between the removal of a leftover of
// that name and the link made there: the update fails, and nothing is written through it.
std::string LinkPlantedAtBackupCopy(const Site& site) {
  site.WriteTree(site.edited);
  fs::path copy = site.Beside(site.master(), ".BAK.TEMP");
  WriteBytes(copy, ToBytes("a leftover"));
  WriteBytes(site.victim(), ToBytes("victim bytes"));
  ActBefore plan(FileOp::kLink, FileOp::kRemove, [&] { fs::create_symlink(site.victim(), copy); });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, true, true); });
  return First({plan.done() ? "" : "the link was never planted",
                ExpectText(site.victim(), "victim bytes"),
                ExpectBytes(site.master(), site.old_master), ExpectFailedWith(outcome, "exists")});
}

// An update with backup, where `place` puts something that is no regular file at <master>.ORIG:
// it fails before anything is written, naming the .ORIG, which stays as it is.
std::string OriginalThatIsNoFile(const Site& site,
                                 const std::function<void(const fs::path&)>& place) {
  site.WriteTree(site.edited);
  fs::path original = site.Beside(site.master(), ".ORIG");
  place(original);
  fs::file_status before = fs::symlink_status(original);
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, true);
  return First({ExpectFailedWith(outcome, original.string() + ": not a regular file"),
                ExpectBytes(site.master(), site.old_master),
                Expect(fs::symlink_status(original).type() == before.type(), "the .ORIG changed"),
                Expect(!fs::exists(site.Beside(site.master(), ".TEMP")), "a .TEMP was written"),
                Expect(!fs::exists(site.Beside(site.master(), ".BAK")), "a .BAK was made"),
                fs::exists(site.victim()) ? ExpectText(site.victim(), "victim bytes") : ""});
}

std::string TypeFolderLinkedOutOfTheTree(const Site& site) {
  fs::create_directories(site.outside() / "folder");
  fs::create_directory_symlink(site.outside() / "folder", site.tree() / "DAT");
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({Expect(fs::is_empty(site.outside() / "folder"), "a file was written outside"),
                ExpectFailedWith(outcome, "the folder is a link")});
}

// Another program moves the folder `folder` to "moved" in the tree and puts a link to the
// folder "folder" outside in its place.
void SwapForALinkOutside(const Site& site, const fs::path& folder) {
  fs::rename(folder, site.tree() / "moved");
  fs::create_directory_symlink(site.outside() / "folder", folder);
}

// Once the extraction holds the type folder JAS, wherever in the tree it made it, another
// program swaps it for a link to a folder outside: the file goes into the folder held.
std::string TypeFolderSwappedForALinkDuringTheExtraction(const Site& site) {
  fs::create_directories(site.outside() / "folder");
  fs::path jas;
  ActInTurn plan({{FileOp::kOpen,
                   [&](std::optional<FileOp>) {
                     auto folder = FolderBelow(site.tree(), "JAS");
                     if (folder) jas = *folder;
                     return folder && HeldOpen(*folder);
                   },
                   [&] { SwapForALinkOutside(site, jas); }}});
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First({plan.taken() == 1 ? "" : "the folder was never swapped",
                Expect(fs::is_empty(site.outside() / "folder"), "a file was written outside"),
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectText(site.tree() / "moved" / "QUEEN.JAS", "jas bytes")});
}

// A master data file of the one record QUEEN.JAS, and a tree whose JAS/QUEEN.JAS the user
// edited; a folder outside holds a file of that name too.
void PrepareOneEditedFile(const Site& site) {
  MasterFixture one_record;
  one_record.records = {{"QUEEN.JAS", "jas bytes"}};
  WriteBytes(site.master(), one_record.Build());
  fs::create_directories(site.tree() / "JAS");
  WriteBytes(site.tree() / "JAS" / "QUEEN.JAS", ToBytes("edited bytes"));
  fs::create_directories(site.outside() / "folder");
  WriteBytes(site.outside() / "folder" / "QUEEN.JAS", ToBytes("victim bytes"));
}

// Whether the extraction has come to the record `name` (the look at the tree before is over).
bool Extracting(const RecordingUi& ui, const std::string& name) {
  return ui.status == "Extracting " + name + "...";
}

// The same over a tree that holds the file already: once the extraction holds the folder JAS,
// it is moved away and a link to a folder outside, holding a file of that name, takes its
// place. The file written over is the one in the folder held.
std::string TypeFolderSwappedForALinkDuringAReextraction(const Site& site) {
  PrepareOneEditedFile(site);
  fs::path jas = site.tree() / "JAS";
  RecordingUi ui;
  ActInTurn plan(
      {{FileOp::kOpen,
        [&](std::optional<FileOp>) { return Extracting(ui, "QUEEN.JAS") && HeldOpen(jas); },
        [&] { SwapForALinkOutside(site, jas); }}});
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First({plan.taken() == 1 ? "" : "the folder was never swapped",
                ExpectText(site.outside() / "folder" / "QUEEN.JAS", "victim bytes"),
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectText(site.tree() / "moved" / "QUEEN.JAS", "jas bytes")});
}

// Another program moves the type folder JAS away at the moment between the look that found it
// (right after a call of kind `look`) and its hold, and puts a link to a folder outside in its
// place right after: the hold fails, and nothing is reached by a path through the link. In a
// re-extraction that moment comes while the tree is compared, which finds no folder JAS; the
// extraction then holds the entry standing there and refuses it as the link it is.
std::string TypeFolderMovedAwayBeforeItsHold(const Site& site, bool reextraction) {
  if (reextraction) PrepareOneEditedFile(site);
  fs::create_directories(site.outside() / "folder");
  FileOp look = reextraction ? FileOp::kList : FileOp::kMakeDirectory;
  fs::path jas;
  RecordingUi ui;
  ActInTurn plan(
      {{FileOp::kOpen,
        [&](std::optional<FileOp> previous) {
          auto folder = FolderBelow(site.tree(), "JAS");
          if (folder) jas = *folder;
          return (reextraction || Extracting(ui, "QUEEN.JAS")) && previous == look && folder &&
                 !HeldOpen(*folder);
        },
        [&] { fs::rename(jas, site.tree() / "moved"); }},
       {FileOp::kOpen, {}, [&] { fs::create_directory_symlink(site.outside() / "folder", jas); }}});
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First(
      {plan.taken() >= 1 ? "" : "the folder was never moved",
       ExpectFailedWith(outcome,
                        reextraction ? "JAS: the folder is a link" : "JAS: no such folder"),
       reextraction ? ExpectText(site.outside() / "folder" / "QUEEN.JAS", "victim bytes")
                    : Expect(fs::is_empty(site.outside() / "folder"), "a file was written outside"),
       reextraction ? ExpectText(site.tree() / "moved" / "QUEEN.JAS", "edited bytes") : ""});
}

// Another program moves the tree's root away once the extraction wrote the first record's file
// and puts a link to a folder outside in its place: the rest goes into the root held.
std::string TreeRootSwappedForALinkDuringAnExtraction(const Site& site, bool reextraction) {
  fs::path outside_root = site.outside() / "root";
  fs::create_directories(outside_root / "DAT");
  if (reextraction) {
    // Both files edited, so that both are written again.
    site.WriteTree(Fixture("jas, edited", "room, edited"));
    WriteBytes(outside_root / "DAT" / "ROOM.DAT", ToBytes("victim bytes"));
  }
  fs::path moved = site.base() / "tree-moved";
  RecordingUi ui;
  ActInTurn plan({{std::nullopt, [&](std::optional<FileOp>) { return Extracting(ui, "ROOM.DAT"); },
                   [&] {
                     fs::rename(site.tree(), moved);
                     fs::create_directory_symlink(outside_root, site.tree());
                   }}});
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First({plan.taken() == 1 ? "" : "the root was never swapped",
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                reextraction ? ExpectText(outside_root / "DAT" / "ROOM.DAT", "victim bytes")
                             : Expect(fs::is_empty(outside_root / "DAT"), "a file went outside"),
                Expect(FilesBelow(outside_root).size() == (reextraction ? 1 : 0),
                       "a file was written outside"),
                ExpectText(moved / "JAS" / "QUEEN.JAS", "jas bytes"),
                ExpectText(moved / "DAT" / "ROOM.DAT", "room bytes")});
}

// The tree file QUEEN.JAS is a second name of a file outside the tree: a symbolic link, or
// with `hard`, a hard link. The file of the next record in its folder, KING.JAS, is written
// into a spare that is never the outside file.
std::string TreeFileLinkedOutOfTheTree(const Site& site, bool hard) {
  MasterFixture master = Fixture();
  master.records.insert(master.records.begin() + 1, {"KING.JAS", "king bytes"});
  WriteBytes(site.master(), master.Build());
  fs::create_directories(site.tree() / "JAS");
  WriteBytes(site.tree() / "JAS" / "KING.JAS", ToBytes("the user's king"));
  WriteBytes(site.victim(), ToBytes("victim bytes"));
  if (hard) {
    fs::create_hard_link(site.victim(), site.tree() / "JAS" / "QUEEN.JAS");
  } else {
    fs::create_symlink(site.victim(), site.tree() / "JAS" / "QUEEN.JAS");
  }
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({ExpectText(site.victim(), "victim bytes"),
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectText(site.tree() / "JAS" / "QUEEN.JAS", "jas bytes"),
                ExpectText(site.tree() / "JAS" / "KING.JAS", "king bytes")});
}

// The tree file QUEEN.JAS is a link to a FIFO outside the tree: the link is replaced by the
// record's file, and the FIFO is neither opened nor waited on.
std::string TreeFileLinkedToAFifoOutside(const Site& site) {
  fs::create_directories(site.tree() / "JAS");
  fs::path fifo = site.outside() / "fifo";
  ::mkfifo(fifo.c_str(), 0644);
  fs::create_symlink(fifo, site.tree() / "JAS" / "QUEEN.JAS");
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectText(site.tree() / "JAS" / "QUEEN.JAS", "jas bytes"),
                Expect(fs::is_fifo(fifo), "the FIFO is gone")});
}

// The command `words` (with "fifo" for the FIFO's name) run on a FIFO in the work folder.
std::string FifoAsMaster(const Site& site, std::vector<std::string> words) {
  ::mkfifo((site.work() / "fifo").c_str(), 0644);
  ProgramRun run = RunTarvik(
      words, {.working_directory = site.work(), .time_limit = std::chrono::milliseconds(5000)});
  return ExpectProgramFailedWith(run, kExitFailure, "not a regular file");
}

std::string FifoAsTreeFile(const Site& site) {
  fs::create_directories(site.tree() / "JAS");
  fs::path fifo = site.tree() / "JAS" / "QUEEN.JAS";
  ::mkfifo(fifo.c_str(), 0644);
  ProgramRun run = RunTarvik({"extract", site.master().string(), "--tree", site.tree().string()},
                             {.time_limit = std::chrono::milliseconds(5000)});
  return First({ExpectProgramFailedWith(run, kExitFailure, "not a regular file"),
                Expect(fs::is_fifo(fifo), "the FIFO is gone")});
}

std::string DeviceNodeAsTreeFile(const Site& site) {
  fs::create_directories(site.tree() / "JAS");
  fs::path node = site.tree() / "JAS" / "QUEEN.JAS";
  // A device like the null device, made here for this test.
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return "skip: no mknod here";
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({ExpectFailedWith(outcome, "not a regular file"),
                Expect(fs::is_character_file(node), "the device node is gone")});
}

// Binds a socket at `path`, as a program that serves others does; the socket stays there.
bool MakeSocket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(descriptor);
  return bound;
}

std::string SocketAsTreeFile(const Site& site) {
  fs::create_directories(site.tree() / "JAS");
  fs::path socket = site.tree() / "JAS" / "QUEEN.JAS";
  if (!MakeSocket(socket)) return "skip: no socket can be made here";
  ProgramRun run = RunTarvik({"extract", site.master().string(), "--tree", site.tree().string()});
  return First({ExpectProgramFailedWith(run, kExitFailure, "not a regular file"),
                Expect(fs::is_socket(socket), "the socket is gone")});
}

// Status over an unchanged tree where a FIFO, or with `socket` a socket, stands in the place of
// the tree file QUEEN.JAS: that file is changed, "not a file", and the rest compared.
std::string SpecialFileInTheTreeForStatus(const Site& site, bool socket) {
  site.WriteTree(Fixture());
  fs::path special = site.tree() / "JAS" / "QUEEN.JAS";
  fs::remove(special);
  if (socket ? !MakeSocket(special) : ::mkfifo(special.c_str(), 0644) != 0) {
    return "skip: the special file cannot be made here";
  }
  ProgramRun run = RunTarvik({"status", site.master().string(), "--tree", site.tree().string()},
                             {.time_limit = std::chrono::milliseconds(5000)});
  return First(
      {Expect(run.exit_code == kExitDiffers,
              "status ended with " + std::to_string(run.exit_code.value_or(-1)) + ": " + run.err),
       Expect(run.out == "changed\tJAS/QUEEN.JAS\tnot a file\n"
                         "1 changed, 0 missing, 0 extra, 1 unchanged\n",
              "status said " + run.out)});
}

// The type folder DAT is a link to a folder outside, which holds a file of its record's name.
void LinkTypeFolderOutOfTheTree(const Site& site) {
  site.WriteTree(site.edited);
  fs::remove_all(site.tree() / "DAT");
  fs::create_directories(site.outside() / "folder");
  WriteBytes(site.outside() / "folder" / "ROOM.DAT", ToBytes("outside bytes"));
  fs::create_directory_symlink(site.outside() / "folder", site.tree() / "DAT");
}

// The new master data file, if one was left, holds nothing read from a file outside the tree.
std::string NothingReadFromOutside(const Site& site) {
  fs::path written = site.Beside(site.master(), ".NEW");
  if (!fs::exists(written)) return "";
  Bytes bytes = ReadBytes(written);
  Bytes outside = ToBytes("outside bytes");
  return Expect(
      std::search(bytes.begin(), bytes.end(), outside.begin(), outside.end()) == bytes.end(),
      "the new master data file holds bytes read from outside the tree");
}

std::string TypeFolderLinkedOutOfTheTreeForTheRebuild(const Site& site) {
  LinkTypeFolderOutOfTheTree(site);
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, false, false);
  return First(
      {ExpectFailedWith(outcome, "DAT: the folder is a link"), NothingReadFromOutside(site)});
}

std::string TypeFolderLinkedOutOfTheTreeForStatus(const Site& site) {
  LinkTypeFolderOutOfTheTree(site);
  ProgramRun run = RunTarvik({"status", site.master().string(), "--tree", site.tree().string()});
  return ExpectProgramFailedWith(run, kExitTrouble, "DAT: the folder is a link");
}

// Another program moves the type folder JAS away right before the rebuild holds it, and puts a
// link to a folder outside, holding a file of its record's name, in its place right after: the
// file is missing, and nothing outside is read.
std::string TypeFolderMovedAwayBeforeTheRebuildHoldsIt(const Site& site) {
  site.WriteTree(site.edited);
  fs::create_directories(site.outside() / "folder");
  WriteBytes(site.outside() / "folder" / "QUEEN.JAS", ToBytes("outside bytes"));
  fs::path jas = site.tree() / "JAS";
  // Once the master is locked, the rebuild's look at the tree comes next.
  ActInTurn plan(
      {{FileOp::kLock, {}, [] {}},
       {FileOp::kOpen,
        [&](std::optional<FileOp>) { return fs::is_directory(jas) && !HeldOpen(jas); },
        [&] { fs::rename(jas, site.tree() / "moved"); }},
       {FileOp::kStat, {}, [&] { fs::create_directory_symlink(site.outside() / "folder", jas); }}});
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, false, false); });
  return First({plan.taken() == 3 ? "" : "the folder was never swapped",
                ExpectFailedWith(outcome, "the extracted file is missing"),
                NothingReadFromOutside(site)});
}

// Another program moves the tree's root away once the rebuild holds the type folder JAS, and
// puts a link to a folder outside, holding other files of the records' names, in its place: the
// rebuild reads on from the root held.
std::string TreeRootSwappedForALinkDuringTheRebuild(const Site& site) {
  site.WriteTree(site.edited);
  fs::path outside_root = site.outside() / "root";
  for (const char* file : {"JAS/QUEEN.JAS", "DAT/ROOM.DAT"}) {
    fs::create_directories((outside_root / file).parent_path());
    WriteBytes(outside_root / file, ToBytes("outside bytes"));
  }
  ActInTurn plan(
      {{std::nullopt, [&](std::optional<FileOp>) { return HeldOpen(site.tree() / "JAS"); },
        [&] {
          fs::rename(site.tree(), site.base() / "tree-moved");
          fs::create_directory_symlink(outside_root, site.tree());
        }}});
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, false, false); });
  return First({plan.taken() == 1 ? "" : "the root was never swapped",
                outcome ? "" : "the rebuild failed: " + outcome.error().Describe(),
                ExpectBytes(site.Beside(site.master(), ".NEW"), site.edited.Build())});
}

// An update through a link `link` to the master data file `real`; the work files go to
// `<work_base>.TEMP` and `.BAK`.
std::string UpdateThroughALink(const Site& site, const fs::path& real, const fs::path& work_base) {
  site.WriteTree(site.edited);
  fs::remove(site.master());
  fs::create_directories(real.parent_path());
  WriteBytes(real, site.old_master);
  fs::create_symlink(real, site.master());
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, true);
  return First({outcome ? "" : "the update failed: " + outcome.error().Describe(),
                Expect(fs::is_symlink(site.master()), "the link is no longer a link"),
                ExpectBytes(real, site.edited.Build()),
                ExpectBytes(site.Beside(work_base, ".BAK"), site.old_master),
                Expect(!fs::exists(site.Beside(work_base, ".TEMP")), "a .TEMP is left")});
}

std::string MasterReachedThroughALink(const Site& site) {
  fs::path real = site.base() / "games" / "QUEEN.1C";
  return UpdateThroughALink(site, real, site.master());
}

std::string MasterReachedThroughALinkToAnotherFileSystem(const Site& site) {
  MountedTmpfs games(site.base() / "games", "1m");
  if (!games.mounted()) return kCannotMount;
  fs::path real = site.base() / "games" / "QUEEN.1C";
  return UpdateThroughALink(site, real, real);
}

INSTANTIATE_TEST_SUITE_P(
    LinksAndSpecialFiles, Hazard,
    ::testing::Values(
        HazardRow{"LinkPlantedAtTemp",
                  [](const Site& site) { return LinkPlantedAtWorkFile(site, ".TEMP", true); }},
        HazardRow{"LinkPlantedAtNew",
                  [](const Site& site) { return LinkPlantedAtWorkFile(site, ".NEW.TEMP", false); }},
        HazardRow{"LinkPlantedAtBackup", LinkPlantedAtBackup},
        HazardRow{"LinkPlantedAtBackupCopy", LinkPlantedAtBackupCopy},
        HazardRow{"OriginalIsALinkToAnotherFile",
                  [](const Site& site) {
                    return OriginalThatIsNoFile(site, [&](const fs::path& original) {
                      WriteBytes(site.victim(), ToBytes("victim bytes"));
                      fs::create_symlink(site.victim(), original);
                    });
                  }},
        HazardRow{"OriginalIsALinkToNothing",
                  [](const Site& site) {
                    return OriginalThatIsNoFile(site, [&](const fs::path& original) {
                      fs::create_symlink(site.outside() / "nothing", original);
                    });
                  }},
        HazardRow{"OriginalIsAFifo",
                  [](const Site& site) {
                    return OriginalThatIsNoFile(
                        site, [](const fs::path& original) { ::mkfifo(original.c_str(), 0644); });
                  }},
        HazardRow{"TypeFolderLinkedOutOfTheTree", TypeFolderLinkedOutOfTheTree},
        HazardRow{"TypeFolderSwappedForALinkDuringTheExtraction",
                  TypeFolderSwappedForALinkDuringTheExtraction},
        HazardRow{"TypeFolderSwappedForALinkDuringAReextraction",
                  TypeFolderSwappedForALinkDuringAReextraction},
        HazardRow{"TypeFolderMovedAwayBeforeItsHoldInAFreshTree",
                  [](const Site& site) { return TypeFolderMovedAwayBeforeItsHold(site, false); }},
        HazardRow{"TypeFolderMovedAwayBeforeItsHoldInAReextraction",
                  [](const Site& site) { return TypeFolderMovedAwayBeforeItsHold(site, true); }},
        HazardRow{"TreeRootSwappedForALinkDuringAFreshExtraction",
                  [](const Site& site) {
                    return TreeRootSwappedForALinkDuringAnExtraction(site, false);
                  }},
        HazardRow{
            "TreeRootSwappedForALinkDuringAReextraction",
            [](const Site& site) { return TreeRootSwappedForALinkDuringAnExtraction(site, true); }},
        HazardRow{"TreeFileLinkedOutOfTheTree",
                  [](const Site& site) { return TreeFileLinkedOutOfTheTree(site, false); }},
        HazardRow{"TreeFileHardLinkedOutOfTheTree",
                  [](const Site& site) { return TreeFileLinkedOutOfTheTree(site, true); }},
        HazardRow{"TreeFileLinkedToAFifoOutside", TreeFileLinkedToAFifoOutside},
        HazardRow{"FifoAsMasterOfList",
                  [](const Site& site) {
                    return FifoAsMaster(site, {"list", "fifo"});
                  }},
        HazardRow{"FifoAsMasterOfExtract",
                  [](const Site& site) {
                    return FifoAsMaster(site, {"extract", "fifo", "--tree", "tree"});
                  }},
        HazardRow{"FifoAsMasterOfCreate",
                  [](const Site& site) {
                    return FifoAsMaster(site, {"create", "fifo", "--tree", "tree", "--update"});
                  }},
        HazardRow{"FifoAsTreeFile", FifoAsTreeFile},
        HazardRow{"DeviceNodeAsTreeFile", DeviceNodeAsTreeFile},
        HazardRow{"SocketAsTreeFile", SocketAsTreeFile},
        HazardRow{"FifoInTheTreeForStatus",
                  [](const Site& site) { return SpecialFileInTheTreeForStatus(site, false); }},
        HazardRow{"SocketInTheTreeForStatus",
                  [](const Site& site) { return SpecialFileInTheTreeForStatus(site, true); }},
        HazardRow{"TypeFolderLinkedOutOfTheTreeForTheRebuild",
                  TypeFolderLinkedOutOfTheTreeForTheRebuild},
        HazardRow{"TypeFolderLinkedOutOfTheTreeForStatus", TypeFolderLinkedOutOfTheTreeForStatus},
        HazardRow{"TypeFolderMovedAwayBeforeTheRebuildHoldsIt",
                  TypeFolderMovedAwayBeforeTheRebuildHoldsIt},
        HazardRow{"TreeRootSwappedForALinkDuringTheRebuild",
                  TreeRootSwappedForALinkDuringTheRebuild},
        HazardRow{"MasterReachedThroughALink", MasterReachedThroughALink},
        HazardRow{"MasterReachedThroughALinkToAnotherFileSystem",
                  MasterReachedThroughALinkToAnotherFileSystem}),
    RowName);

// The tool's own files.

std::string MasterInTheTreeAtItsRecordsPlace(const Site& site) {
  fs::path inside = site.tree() / "JAS" / "QUEEN.JAS";
  fs::create_directories(inside.parent_path());
  WriteBytes(inside, site.old_master);
  RecordingUi ui;
  Status outcome = site.Extract(ui, inside);
  return First(
      {ExpectBytes(inside, site.old_master), ExpectFailedWith(outcome, "the master data file")});
}

std::string NewDatafileIsATreeFile(const Site& site) {
  // The master lies in the tree's folder NEW, where the tree file of its record Q.1C.NEW is
  // the master's own .NEW.
  MasterFixture master;
  master.records = {{"Q.1C.NEW", "tree file bytes"}, {"ROOM.DAT", "room bytes"}};
  fs::path master_path = site.tree() / "NEW" / "Q.1C";
  fs::create_directories(master_path.parent_path());
  WriteBytes(master_path, master.Build());
  site.WriteTree(master);
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, false, false, master_path);
  return First({ExpectText(site.tree() / "NEW" / "Q.1C.NEW", "tree file bytes"),
                ExpectFailedWith(outcome, "the tree file of Q.1C.NEW")});
}

std::string ReadOnlyMaster(const Site& site) {
  site.WriteTree(site.edited);
  fs::permissions(site.master(), fs::perms(0444));
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, false);
  return First({ExpectFailedWith(outcome, "read-only"), ExpectBytes(site.master(), site.old_master),
                ExpectBytes(site.Beside(site.master(), ".TEMP"), site.edited.Build())});
}

std::string MasterTheUserMayNotWrite(const Site& site) {
  site.WriteTree(site.edited);
  // Another user's master in a folder that everyone may write.
  for (const fs::path& folder : {site.base(), site.work()})
    fs::permissions(folder, fs::perms(0777));
  fs::permissions(site.master(), fs::perms(0644));
  std::string answer = RunInChild([&]() -> std::string {
    if (!DropSuperuserRights()) return "skip: cannot give up the superuser's rights";
    RecordingUi ui;
    return ExpectFailedWith(site.Rebuild(ui, true, false), "may not be written");
  });
  return First({answer, ExpectBytes(site.master(), site.old_master)});
}

// An update of a master in a folder that no one may write (chmod 555), as the superuser, who
// could: refused before anything is written, as a read-only master is. With `through_a_link`
// the master is a link, and the folder of the file it leads to is the one read-only.
std::string UpdateInAReadOnlyFolder(const Site& site, bool through_a_link) {
  site.WriteTree(site.edited);
  fs::path real = site.master();
  if (through_a_link) {
    real = site.base() / "games" / "QUEEN.1C";
    fs::create_directories(real.parent_path());
    fs::rename(site.master(), real);
    fs::create_symlink(real, site.master());
  }
  fs::permissions(real.parent_path(), fs::perms(0555));
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, true);
  fs::permissions(real.parent_path(), fs::perms(0755));
  return First(
      {ExpectFailedWith(outcome, real.parent_path().string() + ": the folder is read-only"),
       ExpectBytes(real, site.old_master),
       Expect(!fs::exists(site.Beside(site.master(), ".TEMP")), "a .TEMP was written"),
       Expect(!fs::exists(site.Beside(site.master(), ".BAK")), "a .BAK was made"),
       Expect(!fs::exists(site.Beside(site.master(), ".ORIG")), "a .ORIG was made")});
}

std::string UpdateKeepsModeAndOwner(const Site& site) {
  site.WriteTree(site.edited);
  fs::permissions(site.master(), fs::perms(0600));
  if (::chown(site.master().c_str(), kNobody, kNobody) != 0)
    return "skip: cannot give the file away";
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, true);
  struct stat info {};
  ::stat(site.master().c_str(), &info);
  return First({outcome ? "" : "the update failed: " + outcome.error().Describe(),
                ExpectBytes(site.master(), site.edited.Build()),
                Expect((info.st_mode & 07777) == 0600, "the mode changed"),
                Expect(info.st_uid == kNobody && info.st_gid == kNobody, "the owner changed")});
}

INSTANTIATE_TEST_SUITE_P(
    ToolsOwnFiles, Hazard,
    ::testing::Values(
        HazardRow{"MasterInTheTreeAtItsRecordsPlace", MasterInTheTreeAtItsRecordsPlace},
        HazardRow{"NewDatafileIsATreeFile", NewDatafileIsATreeFile},
        HazardRow{"ReadOnlyMaster", ReadOnlyMaster},
        HazardRow{"MasterTheUserMayNotWrite", MasterTheUserMayNotWrite},
        HazardRow{"UpdateInAFolderReadOnlyForEveryone",
                  [](const Site& site) { return UpdateInAReadOnlyFolder(site, false); }},
        HazardRow{"UpdateThroughALinkIntoAFolderReadOnlyForEveryone",
                  [](const Site& site) { return UpdateInAReadOnlyFolder(site, true); }},
        HazardRow{"UpdateKeepsModeAndOwner", UpdateKeepsModeAndOwner}),
    RowName);

// Full disks: a tmpfs mounted here, filled up to `free` bytes, holding the master data file,
// an older .NEW, .BAK and .ORIG; the tree lies on the disk.

constexpr std::size_t kLargeEntry = 64 * 1024;

struct FullDisk {
  fs::path master;
  Bytes rebuilt;
};

// The master data file of one large entry on a tmpfs with its older work files, the edited tree
// beside it, and the disk filled but for `free` bytes. None when no tmpfs can be mounted.
std::optional<FullDisk> OntoAFullDisk(const Site& site, MountedTmpfs& disk, std::size_t free) {
  if (!disk.mounted()) return std::nullopt;
  MasterFixture master = Fixture(std::string(kLargeEntry, 'j'));
  MasterFixture edited = Fixture(std::string(kLargeEntry + 100, 'J'));
  fs::path path = site.base() / "disk" / "QUEEN.1C";
  WriteBytes(path, master.Build());
  for (const char* suffix : {".NEW", ".BAK", ".ORIG"})
    WriteBytes(site.Beside(path, suffix), ToBytes(std::string("an older ") + suffix));
  site.WriteTree(edited);
  Fill(site.base() / "disk");
  fs::path filler = site.base() / "disk" / "filler";
  fs::resize_file(filler, fs::file_size(filler) - free);
  return FullDisk{path, edited.Build()};
}

// The older work files and the master as they were, and no work file of this run left.
std::string ExpectOlderFilesKept(const Site& site, const FullDisk& disk) {
  return First({ExpectBytes(disk.master, Fixture(std::string(kLargeEntry, 'j')).Build()),
                ExpectText(site.Beside(disk.master, ".NEW"), "an older .NEW"),
                ExpectText(site.Beside(disk.master, ".BAK"), "an older .BAK"),
                ExpectText(site.Beside(disk.master, ".ORIG"), "an older .ORIG"),
                Expect(!fs::exists(site.Beside(disk.master, ".NEW.TEMP")), "a .NEW.TEMP is left"),
                Expect(!fs::exists(site.Beside(disk.master, ".BAK.TEMP")), "a .BAK.TEMP is left")});
}

// The same, and no part of a new file left either: the disk is as full as before the run.
std::string ExpectNoWorkFileLeft(const Site& site, const FullDisk& disk) {
  return First({ExpectOlderFilesKept(site, disk),
                Expect(!fs::exists(site.Beside(disk.master, ".TEMP")), "a .TEMP is left")});
}

// The new file of create mode does not fit: the older .NEW stays whole.
std::string NewOntoAFullDisk(const Site& site) {
  MountedTmpfs mounted(site.base() / "disk", "1m");
  auto disk = OntoAFullDisk(site, mounted, kLargeEntry / 4);
  if (!disk) return kCannotMount;
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, false, false, disk->master);
  return First({ExpectFailedWith(outcome, "No space left"), ExpectNoWorkFileLeft(site, *disk)});
}

// On a file system without hard links the update's new file fits, the copy of the old master
// for its backup does not: the older .BAK stays whole, and so does the master.
std::string BackupCopyOntoAFullDisk(const Site& site) {
  MountedTmpfs mounted(site.base() / "disk", "1m");
  auto disk = OntoAFullDisk(site, mounted, kLargeEntry + kLargeEntry / 2);
  if (!disk) return kCannotMount;
  RowFileSystem without_hard_links(false, nullptr);
  RecordingUi ui;
  Status outcome =
      WithPlan(without_hard_links, [&] { return site.Rebuild(ui, true, true, disk->master); });
  // The new file is whole: it stays, holding the new data.
  return First({ExpectFailedWith(outcome, "No space left"), ExpectOlderFilesKept(site, *disk),
                ExpectBytes(site.Beside(disk->master, ".TEMP"), disk->rebuilt)});
}

// The new file of an update does not fit: the master keeps its bytes, and the part of the new
// file that was written goes, so that the disk is not left full.
std::string UpdateOntoAFullDisk(const Site& site, bool backup) {
  MountedTmpfs mounted(site.base() / "disk", "1m");
  auto disk = OntoAFullDisk(site, mounted, kLargeEntry / 4);
  if (!disk) return kCannotMount;
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, backup, disk->master);
  return First({ExpectFailedWith(outcome, "No space left"), ExpectNoWorkFileLeft(site, *disk)});
}

// The program itself, with or without --update, on a full disk.
std::string ProgramOntoAFullDisk(const Site& site, bool update) {
  MountedTmpfs mounted(site.base() / "disk", "1m");
  auto disk = OntoAFullDisk(site, mounted, kLargeEntry / 4);
  if (!disk) return kCannotMount;
  std::vector<std::string> words = {"create", disk->master.string(), "--tree",
                                    site.tree().string()};
  if (update) words.emplace_back("--update");
  ProgramRun run = RunTarvik(words);
  return First({ExpectProgramFailedWith(run, kExitFailure, "No space left"),
                ExpectNoWorkFileLeft(site, *disk)});
}

// Fails the first write to the new file, right after another program put a file of its own
// at the new file's name: the file that the rebuild wrote is then no longer at that name.
class ReplacedBeforeAFailedWrite : public FaultPlan {
 public:
  ReplacedBeforeAFailedWrite(fs::path written, fs::path aside)
      : written_(std::move(written)), aside_(std::move(aside)) {}
  bool ShouldFail(FileOp) override { return false; }
  bool ShouldFailOn(FileOp op, std::string_view path) override {
    if (done_ || op != FileOp::kWrite || fs::path(path) != written_) return false;
    done_ = true;
    fs::rename(written_, aside_);
    WriteBytes(written_, ToBytes("another program's file"));
    return true;
  }
  bool done() const { return done_; }

 private:
  fs::path written_;
  fs::path aside_;
  bool done_ = false;
};

// Another program's file at the name of the new file when the writing fails is left alone.
std::string OtherFileAtTheWrittenNameOnAFailure(const Site& site, bool update) {
  site.WriteTree(site.edited);
  fs::path written = site.Beside(site.master(), update ? ".TEMP" : ".NEW.TEMP");
  ReplacedBeforeAFailedWrite plan(written, site.outside() / "put aside");
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, update, true); });
  return First({Expect(plan.done(), "the new file was never written"),
                Expect(!outcome, "the rebuild succeeded"),
                ExpectBytes(site.master(), site.old_master),
                ExpectText(written, "another program's file"),
                Expect(!fs::exists(site.Beside(site.master(), ".NEW")), "a .NEW was made")});
}

INSTANTIATE_TEST_SUITE_P(
    FullDisks, Hazard,
    ::testing::Values(HazardRow{"NewOntoAFullDisk", NewOntoAFullDisk},
                      HazardRow{"BackupCopyOntoAFullDisk", BackupCopyOntoAFullDisk},
                      HazardRow{"UpdateOntoAFullDisk",
                                [](const Site& site) { return UpdateOntoAFullDisk(site, true); }},
                      HazardRow{"UpdateWithoutBackupOntoAFullDisk",
                                [](const Site& site) { return UpdateOntoAFullDisk(site, false); }},
                      HazardRow{"ProgramCreateOntoAFullDisk",
                                [](const Site& site) { return ProgramOntoAFullDisk(site, false); }},
                      HazardRow{"ProgramUpdateOntoAFullDisk",
                                [](const Site& site) { return ProgramOntoAFullDisk(site, true); }},
                      HazardRow{"OtherFileAtTheTempNameOnAFailedUpdate",
                                [](const Site& site) {
                                  return OtherFileAtTheWrittenNameOnAFailure(site, true);
                                }},
                      HazardRow{"OtherFileAtTheNewTempNameOnAFailedCreate",
                                [](const Site& site) {
                                  return OtherFileAtTheWrittenNameOnAFailure(site, false);
                                }}),
    RowName);

// Output.

// A master whose first record is named `name`, in the work folder.
fs::path MasterNamed(const Site& site, const std::string& name) {
  MasterFixture master;
  master.records = {{name, "data"}};
  fs::path path = site.work() / "NAMED.1C";
  WriteBytes(path, master.Build());
  return path;
}

std::string ControlBytesInAListedName(const Site& site) {
  ProgramRun run = RunTarvik({"list", MasterNamed(site, "A\x1b[2JB.JAS").string()});
  return First({Expect(run.exit_code == kExitSuccess, "list failed: " + run.err),
                Expect(run.out.find('\x1b') == std::string::npos, "a raw escape byte was printed"),
                Expect(run.out.find("A\\x1b[2JB.JAS") != std::string::npos,
                       "the name is not shown escaped: " + run.out)});
}

std::string BackslashInAListedName(const Site& site) {
  ProgramRun run = RunTarvik({"list", MasterNamed(site, "A\\x1bB.JAS").string()});
  return First({Expect(run.exit_code == kExitSuccess, "list failed: " + run.err),
                Expect(run.out.find("A\\\\x1bB.JAS") != std::string::npos,
                       "the backslash is not shown doubled: " + run.out)});
}

std::string ControlBytesInACause(const Site& site) {
  // A name without a file type: the cause names it.
  ProgramRun run =
      RunTarvik({"extract", MasterNamed(site, "\x1b[H").string(), "--tree", site.tree().string()});
  return First(
      {ExpectProgramFailedWith(run, kExitFailure, "\\x1b[H"),
       Expect(run.err.find('\x1b') == std::string::npos, "a raw escape byte was printed")});
}

std::string OutputOntoAFullDisk(const Site& site, const std::vector<std::string>& words) {
  MountedTmpfs disk(site.base() / "disk", "64k");
  if (!disk.mounted()) return kCannotMount;
  Fill(site.base() / "disk");
  ProgramRun run = RunTarvik(words, {.output_file = site.base() / "disk" / "out"});
  return ExpectProgramFailedWith(run, kExitFailure, "the output cannot be written");
}

// The command line run in this process with every allocation of a large block refused.
std::string OutOfMemory(const Site& site, std::vector<std::string> words) {
  site.WriteTree(site.edited);
  for (std::string& word : words) {
    if (word == "MASTER") word = site.master().string();
    if (word == "TREE") word = site.tree().string();
  }
  std::ostringstream out;
  std::ostringstream err;
  int exit_status;
  {
    ScopedAllocationLimit limit(64 * 1024);
    exit_status = RunCommandLine(words, {out, err, site.tree(), false});
  }
  return First(
      {Expect(exit_status == kExitFailure, "the command ended with " + std::to_string(exit_status)),
       Expect(err.str().find("out of memory") != std::string::npos,
              "the cause is not \"out of memory\": " + err.str()),
       ExpectBytes(site.master(), site.old_master)});
}

// The command `words` run as a program under ever larger limits of its address space, from the
// smallest at which it starts at all: it succeeds, or fails with exit status 1 and the cause
// "out of memory" (or the system's "Cannot allocate memory" for a call that ran out); it never
// aborts.
std::string UnderASmallAddressSpace(const Site& site, std::vector<std::string> words) {
  constexpr std::uint64_t kStep = 8 * 1024;
  constexpr std::uint64_t kRange = 1024 * 1024;
  site.WriteTree(Fixture());
  for (std::string& word : words) {
    if (word == "MASTER") word = site.master().string();
    if (word == "TREE") word = site.tree().string();
  }
  auto run_under = [&](std::uint64_t limit) { return RunTarvik(words, {.address_space = limit}); };
  // The loader exits with 127 when the program's libraries do not fit.
  auto started = [](const ProgramRun& run) { return run.exit_code != 127; };
  std::uint64_t too_small = 1024 * 1024;
  std::uint64_t enough = 256 * 1024 * 1024;
  if (!started(run_under(enough))) return "the program does not start in 256 MiB";
  while (enough - too_small > kStep) {
    std::uint64_t middle = too_small + (enough - too_small) / 2;
    (started(run_under(middle)) ? enough : too_small) = middle;
  }
  for (std::uint64_t limit = enough; limit < enough + kRange; limit += kStep) {
    ProgramRun run = run_under(limit);
    bool out_of_memory = run.err.find("out of memory") != std::string::npos ||
                         run.err.find("Cannot allocate memory") != std::string::npos;
    if (!started(run) || run.exit_code == kExitSuccess ||
        (run.exit_code == kExitFailure && out_of_memory)) {
      continue;
    }
    return "in " + std::to_string(limit / 1024) + " KiB it ended " +
           (run.exit_code ? "with " + std::to_string(*run.exit_code) : std::string("by a signal")) +
           ": " + run.err;
  }
  return "";
}

std::string EmptyTreeOption(const Site& site) {
  fs::path current = site.base() / "current";
  fs::create_directories(current);
  ProgramRun run =
      RunTarvik({"extract", site.master().string(), "--tree", ""}, {.working_directory = current});
  return First({Expect(run.exit_code == kExitUsage, "the command did not end as a usage error"),
                Expect(fs::is_empty(current), "files were written into the current folder")});
}

INSTANTIATE_TEST_SUITE_P(
    Output, Hazard,
    ::testing::Values(
        HazardRow{"ControlBytesInAListedName", ControlBytesInAListedName},
        HazardRow{"ControlBytesInACause", ControlBytesInACause},
        HazardRow{"ListOntoAFullDisk",
                  [](const Site& site) {
                    return OutputOntoAFullDisk(site, {"list", site.master().string()});
                  }},
        HazardRow{"HelpOntoAFullDisk",
                  [](const Site& site) { return OutputOntoAFullDisk(site, {"--help"}); }},
        HazardRow{"OutOfMemoryInList",
                  [](const Site& site) {
                    return OutOfMemory(site, {"list", "MASTER"});
                  }},
        HazardRow{
            "OutOfMemoryInExtract",
            [](const Site& site) {
              return OutOfMemory(site, {"extract", "MASTER", "--tree", "TREE", "--overwrite"});
            }},
        HazardRow{"OutOfMemoryInUpdate",
                  [](const Site& site) {
                    return OutOfMemory(site, {"create", "MASTER", "--tree", "TREE", "--update"});
                  }},
        HazardRow{"ListUnderASmallAddressSpace",
                  [](const Site& site) {
                    return UnderASmallAddressSpace(site, {"list", "MASTER"});
                  }},
        HazardRow{"VerifyUnderASmallAddressSpace",
                  [](const Site& site) {
                    return UnderASmallAddressSpace(site, {"verify", "MASTER"});
                  }},
        HazardRow{"CreateUnderASmallAddressSpace",
                  [](const Site& site) {
                    return UnderASmallAddressSpace(site, {"create", "MASTER", "--tree", "TREE"});
                  }},
        // Where the system starts fewer threads than asked, the command works with those.
        HazardRow{"ExtractUnderASmallAddressSpace",
                  [](const Site& site) {
                    return UnderASmallAddressSpace(
                        site, {"extract", "MASTER", "--tree", "TREE", "--overwrite"});
                  }},
        HazardRow{"BackslashInAListedName", BackslashInAListedName},
        HazardRow{"EmptyTreeOption", EmptyTreeOption}),
    RowName);

// A full disk under the tree.

// The names below `tree` that are work files of an extraction.
std::string NoWorkFilesIn(const fs::path& tree) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(tree, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (name.starts_with(".tarvik-")) return "a work file is left: " + entry->path().string();
  }
  return "";
}

// The tree lies on a tmpfs of its own that is full to the last byte, and every tree file holds
// one byte the user typed in place of its record's data: the overwriting extraction fails, and
// every edit survives.
std::string ReextractionOntoAFullDisk(const Site& site) {
  MountedTmpfs disk(site.tree(), "1m");
  if (!disk.mounted()) return kCannotMount;
  WriteBytes(site.master(),
             Fixture(std::string(64 * 1024, 'j'), std::string(64 * 1024, 'r')).Build());
  site.WriteTree(Fixture("j", "r"));
  Fill(site.tree());
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({ExpectFailedWith(outcome, "No space left on device"),
                ExpectText(site.tree() / "JAS" / "QUEEN.JAS", "j"),
                ExpectText(site.tree() / "DAT" / "ROOM.DAT", "r"), NoWorkFilesIn(site.tree())});
}

// A fresh tree on a tmpfs with room for the first record's file but not for the second's: the
// extraction fails, the first file is there whole, and the second is not there at all.
std::string FreshExtractionOntoAFullDisk(const Site& site) {
  MountedTmpfs disk(site.tree(), "1m");
  if (!disk.mounted()) return kCannotMount;
  std::string jas(8 * 1024, 'j');
  WriteBytes(site.master(), Fixture(jas, std::string(256 * 1024, 'r')).Build());
  Fill(site.tree());
  fs::path filler = site.tree() / "filler";
  fs::resize_file(filler, fs::file_size(filler) - 64 * 1024);
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({ExpectFailedWith(outcome, "No space left on device"),
                ExpectText(site.tree() / "JAS" / "QUEEN.JAS", jas),
                Expect(!fs::exists(site.tree() / "DAT" / "ROOM.DAT"), "a part of ROOM.DAT is left"),
                NoWorkFilesIn(site.tree())});
}

INSTANTIATE_TEST_SUITE_P(
    FullDisk, Hazard,
    ::testing::Values(HazardRow{"ReextractionOntoAFullDisk", ReextractionOntoAFullDisk},
                      HazardRow{"FreshExtractionOntoAFullDisk", FreshExtractionOntoAFullDisk}),
    RowName);

// Threads that run out of memory, and the first failure of threads on a full disk.

// A master of `count` records in a few types, with names unlike but for case, a tenth of them
// of `large` bytes and the rest of a few hundred: enough runs of records for every thread of
// an extraction to take some, and to allocate as it writes them.
MasterFixture ManyRecords(int count, std::size_t large) {
  constexpr std::array<const char*, 4> kTypes = {"SB", "JAS", "DAT", "ACT"};
  constexpr int kLargeEvery = 10;
  constexpr std::size_t kSmallSizes = 500;
  MasterFixture master;
  for (int i = 0; i < count; ++i) {
    std::string name = "F" + std::to_string(10000 + i) + "." + kTypes[i % kTypes.size()];
    std::size_t size = i % kLargeEvery == 0 ? large : static_cast<std::size_t>(i) % kSmallSizes;
    master.records.push_back({name, std::string(size, static_cast<char>('a' + i % 26))});
  }
  return master;
}

// The tree file of `record` below `tree`.
fs::path TreeFileOf(const fs::path& tree, const FixtureRecord& record) {
  return tree / record.name.substr(record.name.rfind('.') + 1) / record.name;
}

// What is wrong with the tree below `tree` that an extraction of `master` wrote, finished or
// failed: a file that is not one of the records' whole, a work name left, or, when the
// extraction `finished`, a record's file that is not there.
std::string ExpectConsistentTree(const fs::path& tree, const MasterFixture& master, bool finished) {
  std::map<fs::path, const FixtureRecord*> records;
  for (const FixtureRecord& record : master.records) records[TreeFileOf(tree, record)] = &record;
  std::size_t found = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(tree, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (name.starts_with(".tarvik-")) return "a work name is left: " + entry->path().string();
    if (!entry->is_regular_file()) continue;
    auto record = records.find(entry->path());
    if (record == records.end()) return "a file no record writes: " + entry->path().string();
    if (ReadBytes(entry->path()) != ToBytes(record->second->data)) {
      return entry->path().string() + " does not hold its record's bytes whole";
    }
    ++found;
  }
  if (error) return "the tree cannot be listed: " + error.message();
  if (finished && found != records.size()) {
    return std::to_string(found) + " of " + std::to_string(records.size()) + " files are there";
  }
  return "";
}

// The smallest address space, from 1 MiB up to `most` bytes in steps of `step`, in which the
// program starts `words` at all: the loader exits with 127 where its libraries do not fit.
std::uint64_t SmallestAddressSpaceToStart(const std::vector<std::string>& words, std::uint64_t most,
                                          std::uint64_t step) {
  auto started = [&](std::uint64_t limit) {
    return RunTarvik(words, {.address_space = limit}).exit_code != 127;
  };
  std::uint64_t too_small = 1024 * 1024;
  while (most - too_small > step) {
    std::uint64_t middle = too_small + (most - too_small) / 2;
    (started(middle) ? most : too_small) = middle;
  }
  return most;
}

// An extraction of a master of a thousand records into a fresh tree, with `jobs` threads, under
// limits of its address space from the smallest at which the program starts to a few hundred
// MiB: each run succeeds, or fails with exit status 1 and the cause "out of memory"; none is
// ended by a signal or hangs; and the tree holds only whole files of records, no work name.
std::string ExtractionUnderASmallAddressSpace(const Site& site, int jobs) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // Beyond need by far: the extraction takes a fraction of a second.
  constexpr std::chrono::seconds kTimeLimit{120};
  const MasterFixture master = ManyRecords(1000, 2000);
  WriteBytes(site.master(), master.Build());
  auto words = [&](const fs::path& tree) {
    return std::vector<std::string>{"extract", site.master().string(), "--tree", tree.string(),
                                    "--jobs",  std::to_string(jobs)};
  };
  // A sanitizer's shadow memory takes more address space than any limit here leaves.
  if (RunTarvik({"--version"}, {.address_space = 512 * kMiB}).exit_code != kExitSuccess) {
    return "skip: the program does not run within a limit of its address space";
  }
  std::uint64_t enough = SmallestAddressSpaceToStart(words(site.tree()), 512 * kMiB, 256 * 1024);
  std::vector<std::uint64_t> limits;
  for (std::uint64_t above : {0, 1, 2, 4, 8, 16, 24, 32, 48, 64}) {
    limits.push_back(enough + above * kMiB);
  }
  for (std::uint64_t limit : {100, 150, 200, 300, 400, 500}) {
    if (limit * kMiB > limits.back()) limits.push_back(limit * kMiB);
  }
  for (std::size_t run_number = 0; run_number < limits.size(); ++run_number) {
    std::uint64_t limit = limits[run_number];
    fs::path tree = site.tree() / ("run-" + std::to_string(run_number));
    fs::create_directories(tree);
    ProgramRun run = RunTarvik(words(tree), {.time_limit = kTimeLimit, .address_space = limit});
    std::string in = "in " + std::to_string(limit / 1024) + " KiB: ";
    if (run.ran_too_long) return in + "the program still ran at its time limit";
    if (!run.exit_code) return in + "the program was ended by a signal: " + run.err;
    bool out_of_memory = run.err.find("out of memory") != std::string::npos ||
                         run.err.find("Cannot allocate memory") != std::string::npos;
    if (*run.exit_code != kExitSuccess && !(*run.exit_code == kExitFailure && out_of_memory)) {
      return in + "the program ended with " + std::to_string(*run.exit_code) + ": " + run.err;
    }
    std::string tree_problem = ExpectConsistentTree(tree, master, *run.exit_code == kExitSuccess);
    if (!tree_problem.empty()) return in + tree_problem;
  }
  return "";
}

// A fresh tree on a tmpfs too small for the records of a master: the extraction with `jobs`
// threads fails with "No space left on device", for a record whose file is not there; every
// record before it in table order has its file whole; and every file in the tree is a record's,
// whole. With one thread the failing record is the first that did not fit; with more, the
// files of later records take room too, and the failure is the first in table order of the
// records that failed.
std::string FirstFailureOnAFullDisk(const Site& site, int jobs) {
  const MasterFixture master = ManyRecords(1500, 20 * 1024);
  WriteBytes(site.master(), master.Build());
  for (const char* size : {"700k", "1m", "2m", "4m"}) {
    fs::path tree = site.tree() / size;
    MountedTmpfs disk(tree, size);
    if (!disk.mounted()) return kCannotMount;
    ExtractOptions options;
    options.master_path = site.master().string();
    options.tree = tree;
    options.jobs = jobs;
    RecordingUi ui;
    Status outcome = ExtractCommand(ui, options).status();
    std::string on = std::string("on ") + size + ": ";
    if (outcome) return on + "the extraction succeeded";
    if (outcome.error().Describe().find("No space left on device") == std::string::npos) {
      return on + "the cause is " + outcome.error().Describe();
    }
    auto failing = std::find_if(master.records.begin(), master.records.end(),
                                [&](const FixtureRecord& record) {
                                  return TreeFileOf(tree, record) == fs::path(outcome.error().path);
                                });
    if (failing == master.records.end()) {
      return on + "the failure names no record's file: " + outcome.error().Describe();
    }
    if (fs::exists(TreeFileOf(tree, *failing))) return on + "a part of the failing file is left";
    for (auto record = master.records.begin(); record != failing; ++record) {
      fs::path file = TreeFileOf(tree, *record);
      if (!fs::is_regular_file(file) || ReadBytes(file) != ToBytes(record->data)) {
        return on + "the failure names " + failing->name + ", and " + record->name +
               " before it is not there whole";
      }
    }
    std::string tree_problem = ExpectConsistentTree(tree, master, false);
    if (!tree_problem.empty()) return on + tree_problem;
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(
    Threads, Hazard,
    ::testing::Values(
        HazardRow{"ExtractionWith8JobsUnderASmallAddressSpace",
                  [](const Site& site) { return ExtractionUnderASmallAddressSpace(site, 8); }},
        HazardRow{"ExtractionWith64JobsUnderASmallAddressSpace",
                  [](const Site& site) { return ExtractionUnderASmallAddressSpace(site, 64); }},
        HazardRow{"FirstFailureWith1JobOnAFullDisk",
                  [](const Site& site) { return FirstFailureOnAFullDisk(site, 1); }},
        HazardRow{"FirstFailureWith8JobsOnAFullDisk",
                  [](const Site& site) { return FirstFailureOnAFullDisk(site, 8); }}),
    RowName);

}  // namespace
}  // namespace tarvik::testing
