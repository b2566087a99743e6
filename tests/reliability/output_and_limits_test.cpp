// What the program writes out, and runs that come short of room: control bytes in names and
// causes shown escaped, output onto a full disk, every large allocation refused, a small
// address space, a full disk under the tree, and the threads of an extraction under those
// limits.

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <sstream>

#include "cli/command_line.h"
#include "commands/extract_command.h"
#include "core/exit_status.h"
#include "reliability/allocation_limit.h"
#include "reliability/shared_file_system.h"

namespace tarvik::testing {
namespace {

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
