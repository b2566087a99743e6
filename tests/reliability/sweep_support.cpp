/*
 * Builds extraction and rebuild scenarios for tests that make file-layer calls fail, and checks
 * what is left on disk afterwards. A scenario row picks a master data file and options; a run
 * without faults counts its calls, and Sweep then hands each call number to a caller's check. The
 * rebuild side predicts the right output before any rebuild runs, so the checks compare whole
 * files byte for byte. Checks answer with text, empty when all is well, while a site that can't be
 * set up throws. Setup must finish before a fault plan is installed, or its own calls would be
 * counted too.
 */
#include "reliability/sweep_support.h"

#include "format/master_path.h"
#include "format/messages.h"
#include "fuzz/seed_corpus.h"
#include "io/copier.h"
#include "io/fault_injection.h"
#include "io/path_text.h"

namespace tarvik::testing {

std::uint64_t CountCalls(const std::function<void()>& run) {
  // Calls are numbered from 1, so 0 names no call to fail and the plan only counts.
  FailAtCall counter(0);
  ScopedFaultPlan installed(counter);
  run();
  return counter.calls();
}

// The result of the check is dropped, as only its calls matter. With a count of 2, a fault at call
// 1 or 2 falls inside the path check and one at call 3 after it, which is the distinction
// CheckFailureShown takes as in_path_check.
std::uint64_t PathCheckCalls(const MasterSite& site) {
  return CountCalls([&] { CheckMasterPath(site.master_path().string()); });
}

std::vector<std::string> Sweep(std::uint64_t calls,
                               const std::function<std::string(const FaultPoint&)>& check) {
  std::vector<std::string> problems;
  // Zero calls runs no check and gives an empty list, the same answer as a sweep without problems.
  for (std::uint64_t call = 1; call <= calls; ++call) {
    for (bool sticky : {false, true}) {
      std::string problem = check({call, sticky});
      if (!problem.empty()) {
        // A single fault at call 3 reads "call 3: ..." and a sticky one "call 3 on: ...".
        problems.push_back("call " + std::to_string(call) + (sticky ? " on" : "") + ": " + problem);
      }
    }
  }
  return problems;
}

std::vector<ExtractionRow> ExtractionRows() {
  // The fields are positional: name, master, show_progress, over_edited_tree, jobs. A row that
  // sets jobs must therefore spell out over_edited_tree as well.
  return {
      {"OneEntry", "one-entry", false},
      {"EveryKindOfName", "every-kind-of-name", false},
      {"NamesAlikeButForCase", "names-alike-but-for-case", false},
      {"PerFileProgress", "per-file-progress", true},
      {"EveryKindOfNameOverAnEditedTree", "every-kind-of-name", false, true},
      {"NamesAlikeOverAnEditedTree", "names-alike-but-for-case", false, true},
      {"PerFileProgressOverAnEditedTree", "per-file-progress", true, true},
      {"SeveralBlocksOverAnEditedTree", kSeveralBlocks, false, true},
      // Four threads write the files: each still whole or not there, the failure in table order.
      {"EveryKindOfNameWithThreads", "every-kind-of-name", false, false, 4},
      {"NamesAlikeOverAnEditedTreeWithThreads", "names-alike-but-for-case", false, true, 4},
      {"SeveralBlocksOverAnEditedTreeWithThreads", kSeveralBlocks, false, true, 4},
      // Files long and short in one folder: the folder keeps several spares, and each file
      // takes the one whose disk space it fills.
      {"SparesOfEverySizeOverAnEditedTree", kSpareSizes, false, true},
      {"SparesOfEverySizeOverAnEditedTreeWithThreads", kSpareSizes, false, true, 4},
  };
}

Bytes ExtractionMaster(const ExtractionRow& row) {
  if (row.master == kSpareSizes) {
    MasterFixture fixture;
    for (std::size_t i = 0; i < 6; ++i) {
      // F0, F2 and F4 get 12298 bytes, F1, F3 and F5 get 10. Each is filled with its own letter
      // from 'a' to 'f', so content that lands in the wrong file shows.
      std::size_t length = i % 2 == 0 ? 3 * 4096 + 10 : 10;
      fixture.records.push_back({"F" + std::to_string(i) + ".JAS", std::string(length, 'a' + i)});
    }
    return fixture.Build();
  }
  if (row.master != kSeveralBlocks) return ValidMaster(row.master);
  MasterFixture fixture;
  // Two full copy blocks and a short third one of 100 bytes.
  std::string big(2 * kCopyBlockSize + 100, '\0');
  // i * 7 alone repeats every 256 bytes, so blocks at multiples of 4096 would look alike. The i /
  // 4093 term shifts the pattern: byte 0 is 0, but byte 4096 is 1.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4093);
  fixture.records = {{"BIG.DAT", big}, {"S.DAT", "s"}};
  return fixture.Build();
}

TreeFiles ExtractAndEditEveryFile(const MasterSite& site) {
  RecordingUi ui;
  if (!site.Extract(ui)) throw std::runtime_error("the site's master data file does not extract");
  std::size_t index = 0;
  for (const std::string& file : FilesBelow(site.tree())) {
    Bytes bytes = ReadBytes(site.tree() / file);
    // Inverting changes the value of every byte, so even the files that keep their length no
    // longer match the master.
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(~byte);
    switch (index++ % 3) {
      case 0:
        bytes.insert(bytes.end(), 5000, '+');
        break;
      case 1:
        bytes = ToBytes("~");
        break;
      default:  // the same length
        break;
    }
    WriteBytes(site.tree() / file, bytes);
  }
  return ReadTreeFiles(site.tree());
}

Status ExtractRow(const MasterSite& site, const ExtractionRow& row, RecordingUi& ui) {
  // The answer has to be in place before Extract runs, since the question comes up during the run.
  if (row.over_edited_tree) ui.answers = {Answer::kYes};
  return site.Extract(ui, row.show_progress, row.jobs);
}

// `outcome` must hold an error, as its description is compared with the cause shown. The first
// mismatch is the one reported.
std::string CheckFailureShown(const Status& outcome, const RecordingUi& ui, bool in_path_check) {
  std::string_view message = in_path_check ? kMessageFileDoesntExist : kMessageFileCantBeRead;
  if (ui.status != message) return "status \"" + ui.status + "\"";
  if (ui.cause != outcome.error().Describe()) return "the cause is not shown";
  if (ui.busy) return "the busy state was not left";
  return {};
}

Bytes PrepareRebuild(const MasterSite& site, const RebuildSetup& setup) {
  RecordingUi ui;
  if (!site.Extract(ui)) throw std::runtime_error("the site's master data file does not extract");
  std::vector<std::string> files = FilesBelow(site.tree());
  // A tree without files is left as extracted, and the rebuild is then predicted from that.
  if (!files.empty()) {
    Bytes first = ReadBytes(site.tree() / PathFromText(files.front()));
    first.push_back('+');
    WriteBytes(site.tree() / PathFromText(files.front()), first);
  }
  if (setup.partial) {
    // Starts at 1 to spare files.front(), the file just lengthened.
    for (std::size_t i = 1; i < files.size(); ++i) fs::remove(site.tree() / PathFromText(files[i]));
  }
  if (setup.earlier_backup) WriteBytes(site.backup_path(), kEarlierBackup);
  if (setup.earlier_original) WriteBytes(site.original_path(), kEarlierOriginal);
  if (setup.earlier_new) WriteBytes(site.new_path(), kEarlierNew);
  // The tree is read only now, after the edit and the removals, so that the prediction sees
  // exactly what the rebuild will see.
  auto rebuilt = PredictRebuild(site.master(), ReadTreeFiles(site.tree()), setup.partial);
  if (!rebuilt) throw std::runtime_error("the site's tree does not rebuild");
  return *rebuilt;
}

std::string CheckOriginal(const MasterSite& site, bool earlier_original, bool must_exist) {
  if (!fs::exists(site.original_path())) {
    // An earlier .ORIG has to survive whatever `must_exist` says; that flag only matters when
    // there was none before.
    if (earlier_original) return "the earlier .ORIG is gone";
    return must_exist ? "no .ORIG was kept" : "";
  }
  Bytes original = ReadBytes(site.original_path());
  if (earlier_original) return original == kEarlierOriginal ? "" : "the earlier .ORIG was replaced";
  return original == site.master() ? "" : "a .ORIG of other bytes than the first master data file";
}

std::string CheckRebuilt(const MasterSite& site, RebuildMode mode, const Bytes& rebuilt,
                         const Bytes& master_before, bool earlier_original) {
  std::string original = CheckOriginal(site, earlier_original, mode.update && mode.backup);
  if (!original.empty()) return original;
  for (const fs::path& work_file : {site.temp_path(), site.new_temp_path(), site.backup_copy_path(),
                                    site.original_copy_path()}) {
    // symlink_status doesn't follow links, so a leftover link whose target is gone still counts as
    // left.
    if (fs::exists(fs::symlink_status(work_file)))
      return work_file.filename().string() + " was left";
  }
  if (!mode.update) {
    if (!fs::exists(site.new_path()) || ReadBytes(site.new_path()) != rebuilt) {
      return "the new file is not the rebuilt master data file";
    }
    return site.CheckMasterKept();
  }
  if (ReadBytes(site.master_path()) != rebuilt) return "the master data file was not replaced";
  // Compared with `master_before`, not site.master(): when a run ended after replacing the master,
  // the rerun starts from the rebuilt bytes and backs those up, while the .ORIG still holds the
  // first master.
  if (mode.backup && ReadBytes(site.backup_path()) != master_before) {
    return "the backup is not the master data file as it was";
  }
  // A missing .BAK passes here; one that exists must be the earlier backup, untouched.
  if (!mode.backup && fs::exists(site.backup_path()) &&
      ReadBytes(site.backup_path()) != kEarlierBackup) {
    return "an update without backup changed the .BAK";
  }
  return {};
}

// Unlike CheckRebuilt, this doesn't look for work files, so an interrupted run may leave them.
// CheckRerunFinishes then demands that the next run clears them.
std::string CheckOldKept(const MasterSite& site, const Bytes& rebuilt, bool may_be_new,
                         bool earlier_original, bool earlier_new) {
  if (!fs::exists(site.master_path())) return "the master data file is gone";
  std::string original = CheckOriginal(site, earlier_original, false);
  if (!original.empty()) return original;
  Bytes master = ReadBytes(site.master_path());
  if (master != site.master() && !(may_be_new && master == rebuilt)) {
    // The size helps tell a cut-off file from a complete one with wrong content.
    return "the master data file holds " + std::to_string(master.size()) + " bytes of neither";
  }
  if (fs::exists(site.backup_path())) {
    Bytes backup = ReadBytes(site.backup_path());
    if (backup != site.master() && backup != kEarlierBackup) return "a .BAK of other bytes";
  }
  if (!fs::exists(site.new_path())) return earlier_new ? "the earlier .NEW is gone" : "";
  Bytes new_file = ReadBytes(site.new_path());
  if (new_file != rebuilt && !(earlier_new && new_file == kEarlierNew)) {
    return "a .NEW of " + std::to_string(new_file.size()) + " bytes, neither whole nor the earlier";
  }
  return {};
}

Status RunRebuild(const RebuildRow& row, const MasterSite& site, RecordingUi& ui, FaultPlan* plan) {
  // A link refused by the row's file system never reaches `plan`, so it is missing from the count
  // and from the swept call numbers alike, and the two stay in step.
  RowFileSystem file_system(row.hard_links, plan);
  ScopedFaultPlan installed(file_system);
  return site.Rebuild(ui, row.mode);
}

CountedRebuild CountRebuild(const RebuildRow& row) {
  MasterSite site(ValidMaster(row.master));
  // Runs before the counter is in use, so the calls of the setup are not counted.
  Bytes rebuilt = PrepareRebuild(site, row.Setup());
  RecordingUi ui;
  FailAtCall counter(0);
  bool succeeded = RunRebuild(row, site, ui, &counter).ok();
  return {rebuilt, succeeded ? counter.calls() : 0};
}

// Makes the counted run on a site of its own, so a test starts from a new site built from master_
// and passed to Prepare.
void RebuildSweep::SetUp() {
  master_ = ValidMaster(row().master);
  CountedRebuild counted = CountRebuild(row());
  rebuilt_ = std::move(counted.rebuilt);
  calls_ = counted.calls;
}

// The predicted bytes are dropped because rebuilt_ already holds them, from the same master and
// setup.
void RebuildSweep::Prepare(const MasterSite& site) const { PrepareRebuild(site, row().Setup()); }

std::string RebuildSweep::CheckRerunFinishes(const MasterSite& site) const {
  // Must be read before the rerun, which may replace the master. No plan is passed below, so
  // nothing fails but the links that the row refuses.
  Bytes master_before = ReadBytes(site.master_path());
  RecordingUi rerun_ui;
  Status rerun = RunRebuild(row(), site, rerun_ui);
  if (!rerun) return "the next run failed: " + rerun.error().Describe();
  return CheckRebuilt(site, row().mode, rebuilt_, master_before, row().earlier_original);
}

std::vector<RebuildRow> RebuildRows() {
  // After the mode come four positional flags: earlier_backup, earlier_original, earlier_new,
  // hard_links. Flags left out take their defaults, so a row without hard links has to write all
  // four.
  return {
      {"Create", "every-kind-of-name", {}, false},
      {"CreateOverAnEarlierNew", "every-kind-of-name", {}, false, false, true},
      {"CreateWithPerFileProgress", "per-file-progress", {.show_progress = true}, false},
      {"UpdateWithBackup", "every-kind-of-name", {.update = true, .backup = true}, false},
      {"UpdateWithBackupOverAnEarlierOne",
       "names-alike-but-for-case",
       {.update = true, .backup = true, .show_progress = true},
       true},
      {"UpdateWithoutBackup", "one-entry", {.update = true, .backup = false}, true},
      {"UpdateWithBackupBesideAnEarlierOriginal",
       "every-kind-of-name",
       {.update = true, .backup = true},
       true,
       true},
      {"UpdateWithBackupWithoutHardLinks",
       "every-kind-of-name",
       {.update = true, .backup = true},
       false,
       false,
       false,
       false},
      {"UpdateWithBackupOverAnEarlierOneWithoutHardLinks",
       "names-alike-but-for-case",
       {.update = true, .backup = true},
       true,
       false,
       false,
       false},
      // A partial tree of one changed file: every other record keeps its bytes of the master.
      {"PartialCreate", "every-kind-of-name", {.partial = true}, false},
      {"PartialUpdateWithBackup",
       "names-alike-but-for-case",
       {.update = true, .backup = true, .partial = true},
       true},
      {"PartialUpdateWithPerFileProgress",
       "per-file-progress",
       {.update = true, .backup = false, .show_progress = true, .partial = true},
       true},
      // The records shared among four worker threads, whose calls fail in turn in the order
      // they come.
      {"CreateOnFourJobs", "every-kind-of-name", {.jobs = 4}, false},
      {"UpdateWithBackupOnFourJobs",
       "every-kind-of-name",
       {.update = true, .backup = true, .jobs = 4},
       true},
      {"PartialUpdateWithBackupOnFourJobs",
       "names-alike-but-for-case",
       {.update = true, .backup = true, .partial = true, .jobs = 4},
       true},
  };
}

}  // namespace tarvik::testing
