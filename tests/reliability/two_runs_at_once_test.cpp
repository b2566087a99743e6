// Two runs of the tool at once, and other programs that write the master or the tree while a
// run works on it: a second update, a second extraction (also from another PID namespace), an
// editor's save, something planted at a work name, the master replaced during an update. A
// second run or another program's step is put in place at a fixed point of the run, through
// the file layer's fault-injection point.

#include <sys/wait.h>

#include <array>
#include <mutex>
#include <optional>

#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "core/exit_status.h"
#include "io/path_text.h"
#include "reliability/shared_file_system.h"

namespace tarvik::testing {
namespace {

constexpr const char* kUnshare = "/usr/bin/unshare";
constexpr const char* kTrue = "/bin/true";
constexpr const char* kMove = "/bin/mv";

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

}  // namespace
}  // namespace tarvik::testing
