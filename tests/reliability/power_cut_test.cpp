// A power cut at every point of a command. The file layer's changes of the disk are logged
// during one real run; from the log come every state that the disk may be left in after a cut,
// under the ordered model (ext4's default) and the weak one (only what POSIX promises), each
// made in a folder of its own. In every state of an update the master data file holds its old
// or its new bytes, a .BAK the file it claims to be and a .ORIG the very first original; a .NEW
// is whole; and a second run from that state succeeds and ends with the new file. After an
// extraction cut short, a second run of it gives the whole tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <set>

#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "io/disk_changes.h"
#include "io/fault_injection.h"
#include "reliability/crash_states.h"
#include "reliability/disk_log.h"
#include "reliability/sweep_support.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik::testing {
namespace {

// The names of a site, relative to its folder.
constexpr char kWork[] = "work";
constexpr char kMaster[] = "work/QUEEN.1C";
constexpr char kTree[] = "work/tree";
constexpr char kGames[] = "games";

std::string Beside(const std::string& suffix) { return std::string(kMaster) + suffix; }

const char* const kWorkFileSuffixes[] = {".TEMP", ".NEW.TEMP", ".BAK.TEMP", ".ORIG.TEMP"};

// A master data file of two records in two type folders, each of more than one block.
MasterFixture Master() {
  MasterFixture master;
  std::string jas(1100, '\0');
  for (std::size_t i = 0; i < jas.size(); ++i) jas[i] = static_cast<char>('a' + i % 23);
  master.records = {{"QUEEN.JAS", jas}, {"ROOM.DAT", std::string(700, 'r')}};
  return master;
}

// Five small records, each in a type folder of its own: more changes of names than every
// subset of them is tried for.
MasterFixture ManyTypes() {
  MasterFixture master;
  for (const char* name : {"A.JAS", "B.DAT", "C.SB", "D.ACT", "E.BBK"})
    master.records.push_back({name, std::string(40, name[0])});
  return master;
}

enum class Command { kUpdate, kUpdateWithoutBackup, kCreate, kExtract, kExtractOverwriting };

bool IsRebuild(Command command) {
  return command != Command::kExtract && command != Command::kExtractOverwriting;
}

struct PowerCutRow {
  std::string name;
  Command command;
  // Lays down what stands in the site's folder before the run.
  std::function<void(const fs::path& root)> prepare;
  bool hard_links = true;
  bool partial = false;  // a rebuild from a partial tree
  int jobs = 1;          // the command's worker threads, whose changes the log takes in turn
  friend void PrintTo(const PowerCutRow& row, std::ostream* out) { *out << row.name; }
};

// Runs the row's command on the site in `root`, on the row's file system. An extraction asks
// before it overwrites a changed tree file, and is told yes.
Status RunCommand(const PowerCutRow& row, const fs::path& root) {
  RecordingUi ui;
  std::string master = (root / kMaster).string();
  RowFileSystem file_system(row.hard_links, nullptr);
  ScopedFaultPlan installed(file_system);
  if (IsRebuild(row.command)) {
    RebuildOptions options;
    options.master_path = master;
    options.tree = root / kTree;
    options.update = row.command != Command::kCreate;
    options.backup = row.command == Command::kUpdate;
    options.partial = row.partial;
    options.jobs = row.jobs;
    RebuildState state;
    return RebuildCommand(ui, state, options);
  }
  ExtractOptions options;
  options.master_path = master;
  options.tree = root / kTree;
  options.changed_files = row.command == Command::kExtractOverwriting ? ChangedTreeFiles::kOverwrite
                                                                      : ChangedTreeFiles::kAsk;
  options.jobs = row.jobs;
  ui.answers = {Answer::kYes};
  return ExtractCommand(ui, options).status();
}

// The site's master data file, and its tree extracted and the first file edited (`edit` more
// bytes behind it), so that an update writes another file.
void MasterAndEditedTree(const fs::path& root, const std::string& edit = "+") {
  fs::create_directories(root / kWork);
  if (!fs::exists(root / kMaster)) WriteBytes(root / kMaster, Master().Build());
  PowerCutRow extraction{"", Command::kExtractOverwriting, {}};
  if (!RunCommand(extraction, root)) throw std::runtime_error("the site does not extract");
  fs::path jas = root / kTree / "JAS" / "QUEEN.JAS";
  Bytes bytes = ReadBytes(jas);
  bytes.insert(bytes.end(), edit.begin(), edit.end());
  WriteBytes(jas, bytes);
}

// An update of the site that came before, with backup: the master replaced, its first original
// as .ORIG and .BAK; then the tree edited once more.
void AnEarlierUpdate(const fs::path& root, bool hard_links) {
  MasterAndEditedTree(root);
  PowerCutRow update{"", Command::kUpdate, {}, hard_links};
  if (!RunCommand(update, root)) throw std::runtime_error("the earlier update failed");
  MasterAndEditedTree(root, "++");
}

// The site's tree extracted, and every file of it given other bytes: fewer, and more.
void EveryTreeFileEdited(const fs::path& root) {
  MasterAndEditedTree(root);
  WriteBytes(root / kTree / "JAS" / "QUEEN.JAS", Bytes(600, 'x'));
  WriteBytes(root / kTree / "DAT" / "ROOM.DAT", Bytes(900, 'y'));
}

void MasterThroughALink(const fs::path& root) {
  fs::create_directories(root / kGames);
  fs::create_directories(root / kWork);
  WriteBytes(root / kGames / "QUEEN.1C", Master().Build());
  fs::create_symlink("../games/QUEEN.1C", root / kMaster);
  MasterAndEditedTree(root);
}

const PowerCutRow kRows[] = {
    {"FirstUpdateWithBackup", Command::kUpdate,
     [](const fs::path& root) { MasterAndEditedTree(root); }},
    {"LaterUpdateWithBackup", Command::kUpdate,
     [](const fs::path& root) { AnEarlierUpdate(root, true); }},
    {"UpdateWithoutBackup", Command::kUpdateWithoutBackup,
     [](const fs::path& root) {
       MasterAndEditedTree(root);
       WriteBytes(root / Beside(".BAK"), ToBytes("a backup of an earlier update"));
     }},
    {"UpdateThroughALink", Command::kUpdate, MasterThroughALink},
    {"FirstUpdateWithoutHardLinks", Command::kUpdate,
     [](const fs::path& root) { MasterAndEditedTree(root); }, false},
    {"LaterUpdateWithoutHardLinks", Command::kUpdate,
     [](const fs::path& root) { AnEarlierUpdate(root, false); }, false},
    // The second record keeps its bytes: the kernel copies them from the old master.
    {"PartialUpdateWithBackup", Command::kUpdate,
     [](const fs::path& root) {
       MasterAndEditedTree(root);
       fs::remove_all(root / kTree / "DAT");
     },
     true, true},
    // Each record copied into its place by a worker of its own.
    {"FirstUpdateWithBackupOnFourJobs", Command::kUpdate,
     [](const fs::path& root) { MasterAndEditedTree(root); }, true, false, 4},
    {"CreateOverAnOlderNew", Command::kCreate,
     [](const fs::path& root) {
       MasterAndEditedTree(root);
       WriteBytes(root / Beside(".NEW"), ToBytes("the new file of an earlier rebuild"));
     }},
    {"ExtractionIntoAFreshTree", Command::kExtract,
     [](const fs::path& root) {
       fs::create_directories(root / kWork);
       WriteBytes(root / kMaster, Master().Build());
     }},
    {"ReextractionOverAnEditedTree", Command::kExtractOverwriting, EveryTreeFileEdited},
    {"ExtractionOfManyTypes", Command::kExtract,
     [](const fs::path& root) {
       fs::create_directories(root / kWork);
       WriteBytes(root / kMaster, ManyTypes().Build());
     }},
    // Threads make each new file without a name and name it by a link once it is whole.
    {"ExtractionIntoAFreshTreeOnFourJobs", Command::kExtract,
     [](const fs::path& root) {
       fs::create_directories(root / kWork);
       WriteBytes(root / kMaster, Master().Build());
     },
     true, false, 4},
    {"ExtractionIntoHeldFoldersOnFourJobs", Command::kExtract,
     [](const fs::path& root) {
       fs::create_directories(root / kTree / "JAS");
       fs::create_directories(root / kTree / "DAT");
       WriteBytes(root / kMaster, Master().Build());
     },
     true, false, 4},
    {"ReextractionOverAnEditedTreeOnFourJobs", Command::kExtractOverwriting, EveryTreeFileEdited,
     true, false, 4},
};

std::string Size(const std::optional<Bytes>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : "none";
}

// The files and folders of the tree, each folder without bytes.
std::map<std::string, std::optional<Bytes>> TreeOf(const DiskImage& image) {
  std::map<std::string, std::optional<Bytes>> tree;
  for (const auto& [name, node] : image.names) {
    if (!name.starts_with(std::string(kTree) + "/")) continue;
    const DiskNode& entry = image.nodes[node];
    tree[name] =
        entry.kind == DiskNode::Kind::kFile ? std::optional<Bytes>(entry.data) : std::nullopt;
  }
  return tree;
}

// What the recorded run started from and ended with.
struct RecordedRun {
  DiskImage before;
  DiskImage after;
  std::vector<LoggedChange> changes;
  std::optional<Bytes> Before(const std::string& name) const { return before.FileBytes(name); }
  std::optional<Bytes> After(const std::string& name) const { return after.FileBytes(name); }
};

// What a state left by a power cut during an update must hold.
std::string CheckUpdateState(const PowerCutRow& row, const RecordedRun& run,
                             const DiskImage& state) {
  auto master = state.FileBytes(kMaster);
  Bytes old = *run.Before(kMaster);
  Bytes rebuilt = *run.After(kMaster);
  if (!master) return "the master data file is gone";
  if (*master != old && *master != rebuilt) {
    return "the master data file holds " + Size(master) + " of neither the old nor the new file";
  }
  if (auto link = run.before.Find(kMaster);
      run.before.nodes[*link].kind == DiskNode::Kind::kSymlink &&
      state.nodes[*state.Find(kMaster)].kind != DiskNode::Kind::kSymlink) {
    return "the master data file's link is no longer a link";
  }
  bool replaced = *master == rebuilt;
  auto backup = state.FileBytes(Beside(".BAK"));
  auto earlier_backup = run.Before(Beside(".BAK"));
  auto original = state.FileBytes(Beside(".ORIG"));
  auto earlier_original = run.Before(Beside(".ORIG"));
  if (row.command == Command::kUpdateWithoutBackup) {
    return FirstProblem(
        {Expect(backup == earlier_backup, "an update without backup changed the .BAK"),
         Expect(original == earlier_original, "an update without backup made a .ORIG")});
  }
  auto first_original = run.After(Beside(".ORIG"));
  return FirstProblem(
      {Expect(!original || original == first_original,
              "a .ORIG of " + Size(original) + ", other bytes than the first original"),
       Expect(original || !(replaced || earlier_original),
              "the master data file is new, and the first original has no name left"),
       Expect(!backup || backup == old || backup == earlier_backup,
              "a .BAK of " + Size(backup) + ", neither the old master nor the earlier backup"),
       Expect(!replaced || backup == old, "the master data file is new, and .BAK is not the old"),
       Expect(backup || !earlier_backup, "the earlier .BAK is gone")});
}

std::string CheckCreateState(const RecordedRun& run, const DiskImage& state) {
  auto new_file = state.FileBytes(Beside(".NEW"));
  auto older = run.Before(Beside(".NEW"));
  return FirstProblem(
      {Expect(state.FileBytes(kMaster) == run.Before(kMaster),
              "create changed the master data file"),
       Expect(new_file || !older, "the older .NEW is gone"),
       Expect(!new_file || new_file == older || new_file == run.After(Beside(".NEW")),
              "a .NEW of " + Size(new_file) + ", neither whole nor the older one")});
}

// What a second run from `state` must end with.
std::string CheckSecondRun(const PowerCutRow& row, const RecordedRun& run, const DiskImage& state,
                           const DiskImage& end) {
  for (const char* suffix : kWorkFileSuffixes) {
    if (end.Find(Beside(suffix))) return std::string("the second run left ") + suffix;
  }
  switch (row.command) {
    case Command::kUpdate:
      return FirstProblem({Expect(end.FileBytes(kMaster) == run.After(kMaster),
                                  "the second run did not end with the new file"),
                           Expect(end.FileBytes(Beside(".ORIG")) == run.After(Beside(".ORIG")),
                                  "after the second run the .ORIG is not the first original"),
                           Expect(end.FileBytes(Beside(".BAK")) == state.FileBytes(kMaster),
                                  "after the second run the .BAK is not the master it replaced")});
    case Command::kUpdateWithoutBackup:
      return Expect(end.FileBytes(kMaster) == run.After(kMaster),
                    "the second run did not end with the new file");
    case Command::kCreate:
      return Expect(end.FileBytes(Beside(".NEW")) == run.After(Beside(".NEW")),
                    "the second run did not end with the new file");
    case Command::kExtract:
    case Command::kExtractOverwriting:
      return Expect(TreeOf(end) == TreeOf(run.after), "the second run did not give the whole tree");
  }
  return {};
}

std::string Describe(const DiskImage& state) {
  std::string text;
  for (const auto& [name, node] : state.names) {
    const DiskNode& entry = state.nodes[node];
    text += " " + name;
    if (entry.kind == DiskNode::Kind::kFile) text += "(" + std::to_string(entry.data.size()) + ")";
    if (entry.kind == DiskNode::Kind::kSymlink) text += "->" + entry.target;
  }
  return text;
}

// Records one run of the row's command, with `omit` (a kind and the end of a path) left out of
// the log when given.
RecordedRun Record(const PowerCutRow& row, const fs::path& root,
                   std::optional<std::pair<DiskChangeKind, std::string>> omit = std::nullopt) {
  row.prepare(root);
  DiskLog log(root);
  if (omit) log.OmitFlush(omit->first, omit->second);
  Status outcome;
  {
    ScopedDiskChangeObserver observed(log);
    outcome = RunCommand(row, root);
  }
  if (!outcome) throw std::runtime_error("the recorded run failed: " + outcome.error().Describe());
  if (!log.outside().empty()) throw std::runtime_error("a change outside: " + log.outside()[0]);
  return RecordedRun{log.start(), ReadImage(root), log.changes()};
}

struct Checked {
  std::size_t states = 0;
  std::vector<std::string> problems;
};

// Makes every state of the recorded run under `model` in a folder of its own and checks it and a
// second run from it.
Checked CheckEveryState(const PowerCutRow& row, const RecordedRun& run, CrashModel model) {
  std::vector<DiskImage> states = CrashStates(run.before, run.changes, model);
  Checked checked{states.size(), {}};
  for (const DiskImage& state : states) {
    std::string problem;
    if (row.command == Command::kCreate) {
      problem = CheckCreateState(run, state);
    } else if (IsRebuild(row.command)) {
      problem = CheckUpdateState(row, run, state);
    }
    if (problem.empty()) {
      TempDir scratch;
      WriteImage(state, scratch.path());
      Status second = RunCommand(row, scratch.path());
      problem = second ? CheckSecondRun(row, run, state, ReadImage(scratch.path()))
                       : "the second run failed: " + second.error().Describe();
    }
    if (!problem.empty()) checked.problems.push_back(problem + " in the state" + Describe(state));
  }
  return checked;
}

std::string LogText(const RecordedRun& run) {
  std::string text;
  for (const LoggedChange& change : run.changes) text += "\n  " + DescribeChange(change);
  return text;
}

std::string Summary(const Checked& checked) {
  std::string text = std::to_string(checked.problems.size()) + " of " +
                     std::to_string(checked.states) + " states fail";
  for (std::size_t i = 0; i < checked.problems.size() && i < 5; ++i) {
    text += "\n  " + checked.problems[i];
  }
  return text;
}

class PowerCut : public ::testing::TestWithParam<std::tuple<PowerCutRow, CrashModel>> {};

TEST_P(PowerCut, EveryStateKeepsEachFileWholeAndASecondRunFinishes) {
  const auto& [row, model] = GetParam();
  TempDir recorded;
  RecordedRun run = Record(row, recorded.path());
  auto start = std::chrono::steady_clock::now();
  Checked checked = CheckEveryState(row, run, model);
  auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::cout << row.name << ", " << CrashModelName(model) << " model: " << checked.states
            << " crash states from " << run.changes.size() << " changes of the disk, checked in "
            << taken.count() << " ms\n";
  RecordProperty("crash_states", static_cast<int>(checked.states));
  EXPECT_TRUE(checked.problems.empty()) << Summary(checked) << "\nThe log:" << LogText(run);
}

INSTANTIATE_TEST_SUITE_P(Commands, PowerCut,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(CrashModel::kOrdered,
                                                              CrashModel::kWeak)),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "_" +
                                  (std::get<1>(info.param) == CrashModel::kOrdered ? "Ordered"
                                                                                   : "Weak");
                         });

// The threads of an extraction into type folders that the tree holds, empty, make every tree
// file without a name, write it whole and then name it: in the log a link is the step that gives
// each its name, no tree file is created under a name, and nothing is written to a file once it has
// its name.
TEST(DiskLogOfThreads, HasEachNewFileNamedByALinkOnceItIsWhole) {
  const PowerCutRow& row = *std::find_if(
      std::begin(kRows), std::end(kRows),
      [](const PowerCutRow& r) { return r.name == "ExtractionIntoHeldFoldersOnFourJobs"; });
  TempDir recorded;
  RecordedRun run = Record(row, recorded.path());
  std::set<std::string> unnamed;
  std::set<std::string> named;
  for (const LoggedChange& change : run.changes) {
    switch (change.kind) {
      case DiskChangeKind::kCreateUnnamed:
        unnamed.insert(change.path);
        break;
      case DiskChangeKind::kCreate:
        ADD_FAILURE() << "a file created under a name: " << change.path;
        break;
      case DiskChangeKind::kWrite:
        EXPECT_TRUE(unnamed.contains(change.path)) << "written once named: " << change.path;
        break;
      case DiskChangeKind::kLink:
        EXPECT_EQ(unnamed.erase(change.path), 1u) << "a link of a named file: " << change.path;
        named.insert(change.new_name);
        break;
      default:
        break;
    }
  }
  std::set<std::string> tree_files;
  for (const auto& [name, bytes] : TreeOf(run.after)) {
    if (bytes) tree_files.insert(name);
  }
  EXPECT_EQ(named, tree_files);
}

// A flush left out of the log, as if the command did not make it: the weak model's check finds
// the states it leaves open; the ordered model keeps those orders by itself.
struct RemovedFlushRow {
  std::string name;
  std::string run;  // the name of a row of kRows
  DiskChangeKind kind;
  std::string ending;
  friend void PrintTo(const RemovedFlushRow& row, std::ostream* out) { *out << row.name; }
};

const RemovedFlushRow kRemovedFlushes[] = {
    {"TheNewMasterDataFile", "UpdateWithoutBackup", DiskChangeKind::kFlushFile, "QUEEN.1C.TEMP"},
    {"TheFolderBeforeTheRename", "FirstUpdateWithBackup", DiskChangeKind::kFlushFolder, kWork},
    {"TheNewFileOfCreate", "CreateOverAnOlderNew", DiskChangeKind::kFlushFile, "QUEEN.1C.NEW.TEMP"},
};

class RemovedFlush : public ::testing::TestWithParam<RemovedFlushRow> {};

TEST_P(RemovedFlush, FailsTheWeakModelsCheckOnly) {
  const RemovedFlushRow& removed = GetParam();
  const PowerCutRow& row =
      *std::find_if(std::begin(kRows), std::end(kRows),
                    [&](const PowerCutRow& r) { return r.name == removed.run; });
  TempDir recorded;
  RecordedRun run = Record(row, recorded.path(), std::pair(removed.kind, removed.ending));
  Checked weak = CheckEveryState(row, run, CrashModel::kWeak);
  Checked ordered = CheckEveryState(row, run, CrashModel::kOrdered);
  std::cout << row.name << " without the flush of " << removed.ending << ": " << Summary(weak)
            << " under the weak model\n";
  EXPECT_FALSE(weak.problems.empty());
  EXPECT_TRUE(ordered.problems.empty()) << Summary(ordered);
}

INSTANTIATE_TEST_SUITE_P(Flushes, RemovedFlush, ::testing::ValuesIn(kRemovedFlushes),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik::testing
