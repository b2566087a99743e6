/*
 * Runs the table reader, the "list" command, the extraction and the rebuild on one master data
 * file and compares each with a second answer, taken from the buffer decoders or from the Predict
 * functions. MasterSite holds the folders for this: its constructor lays out the file and an empty
 * tree, Extract and Rebuild run the commands through a RecordingUi, and its Check methods then
 * look at the disk. Problems travel as text, and FirstProblem picks the one to report. The rebuild
 * check depends on its order: extract, restore the master data file, read the tree, rebuild beside
 * the file, then update in place.
 */
#include "fuzz/checks.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "cli/command_line.h"
#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "format/master_file.h"
#include "format/messages.h"
#include "format/table_reader.h"
#include "tree/tree_index.h"

namespace tarvik::testing {
namespace {

// How many threads write the tree files in the second extraction of each check.
constexpr int kThreadsChecked = 4;

// The table decoded from the buffer alone; nothing when the reader must refuse it.
std::optional<MasterTable> DecodeBuffer(std::span<const std::uint8_t> bytes) {
  // The sizes are tested before each slice, because first() and subspan() on a span do not check
  // their bounds.
  if (bytes.size() < kHeaderSize) return std::nullopt;
  auto header = DecodeHeader(bytes.first<kHeaderSize>());
  if (!header) return std::nullopt;
  auto count = static_cast<std::uint64_t>(header->file_count);
  // DataAreaOffset(n) is where a table of n records ends. The table must fit whole, but the data
  // behind it is not looked at here.
  if (bytes.size() < DataAreaOffset(count)) return std::nullopt;
  MasterTable table{*header, {}};
  for (std::uint64_t i = 0; i < count; ++i) {
    // Record i starts where a table of i records would end, so the same function gives its offset:
    // record 0 lies at DataAreaOffset(0).
    table.records.push_back(DecodeRecord(bytes.subspan(DataAreaOffset(i)).first<kRecordSize>()));
  }
  return table;
}

bool SameRecord(const TableRecord& a, const TableRecord& b) {
  return a.name == b.name && a.bundle_byte == b.bundle_byte && a.offset == b.offset &&
         a.size == b.size;
}

std::string CompareTables(const MasterTable& read, const MasterTable& decoded) {
  if (read.header.identifier != decoded.header.identifier ||
      read.header.header_bytes != decoded.header.header_bytes ||
      read.header.file_count != decoded.header.file_count) {
    return "the header read from the file differs from the one in the buffer";
  }
  // With both end iterators given, std::equal also compares the lengths, so a missing or
  // additional record counts as a difference.
  if (!std::equal(read.records.begin(), read.records.end(), decoded.records.begin(),
                  decoded.records.end(), SameRecord)) {
    return "the records read from the file differ from those in the buffer";
  }
  return {};
}

// Only the presence of `decoded` matters here: it decides which exit status is expected. The
// listing itself is not compared.
std::string CheckListCommand(const fs::path& file, const std::optional<MasterTable>& decoded) {
  std::ostringstream out;
  std::ostringstream err;
  int exit_status = RunCommandLine({"list", file.string()}, {out, err, file.parent_path()});
  if (exit_status != (decoded ? kExitSuccess : kExitFailure)) {
    return "list ended with " + std::to_string(exit_status) + ": " + err.str();
  }
  // A failure is one line on the error output, "tarvik: CAUSE".
  std::string said = err.str();
  // Both halves are needed: the prefix alone would let a message of several lines pass, and the
  // count of line ends alone would let any single line pass.
  if (!decoded &&
      (!said.starts_with("tarvik: ") || std::count(said.begin(), said.end(), '\n') != 1)) {
    return "list said " + said;
  }
  return {};
}

std::string Describe(const Status& outcome) {
  return outcome ? "success" : "failure (" + outcome.error().Describe() + ")";
}

// Extracting a rebuilt master data file gives the tree it was built from, when the extraction
// takes each of its records.
std::string CheckRoundTrip(const Bytes& rebuilt, std::span<const std::uint8_t> master,
                           const TreeFiles& tree) {
  // The header is dereferenced unchecked, so `master` must be one whose rebuild has succeeded as
  // predicted. CheckRebuild calls this only after that point.
  auto count = static_cast<std::uint64_t>(DecodeHeader(master.first<kHeaderSize>())->file_count);
  for (std::uint64_t i = 0; i < count; ++i) {
    // One record with another bundle byte ends the check without a problem, since the extracted
    // tree then need not match.
    if (master[DataAreaOffset(i) + kBundleByteOffset] != kBundleByte) return {};
  }
  // A site of its own starts with an empty tree, so no file of the first extraction can hide one
  // that this extraction fails to write.
  MasterSite again(rebuilt);
  RecordingUi ui;
  Status extracted = again.Extract(ui);
  if (!extracted) return "the rebuilt master data file does not extract: " + Describe(extracted);
  return ReadTreeFiles(again.tree()) == tree ? "" : "the rebuilt file extracts to another tree";
}

// Every entry below `folder` (relative path), with what it is.
std::map<std::string, fs::file_type> EntriesBelow(const fs::path& folder) {
  std::map<std::string, fs::file_type> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // symlink_status() reports a link as a link and not as its target, which lets
    // CheckNothingElseWritten refuse it. generic_string() joins the parts with "/" on every
    // platform, as the names compared there expect.
    entries[fs::relative(entry.path(), folder).generic_string()] = entry.symlink_status().type();
  }
  return entries;
}

// Whether a path of the tree lies in a work file of an extraction, which a failure may leave
// when it cannot remove it and the next extraction removes.
bool InWorkFile(const std::string& path) {
  // Each part of the path is tested and not just the last, so a file inside a folder with the
  // prefix counts as well.
  for (const auto& part : fs::path(path)) {
    if (part.string().starts_with(kWorkFilePrefix)) return true;
  }
  return false;
}

// Whether `found` is a tree that an extraction over `before` may leave when it stopped: every
// file holds its old bytes or the whole bytes of one of the writes to it, a file that was
// there is there still, and nothing else is there but work files.
bool EachFileOldOrWhole(const std::map<std::string, Bytes>& found,
                        const std::vector<ExpectedExtraction::Write>& writes,
                        const TreeFiles& before) {
  // Losses are looked for first, because the loop over `found` cannot notice a path that is no
  // longer there.
  for (const auto& [path, bytes] : before) {
    if (!found.contains(path)) return false;
  }
  for (const auto& file : found) {
    const std::string& path = file.first;
    if (InWorkFile(path)) continue;
    auto old = before.find(path);
    if (old != before.end() && old->second == file.second) continue;
    // A path may be written more than once, and the bytes of any of its writes will do. Say A held
    // "12" and is written as "345": "12" and "345" pass, "34" does not. A path that is neither old
    // nor written matches nothing and fails too.
    bool whole = std::any_of(writes.begin(), writes.end(), [&](const auto& write) {
      return write.path == path && write.bytes == file.second;
    });
    if (!whole) return false;
  }
  return true;
}

// Gives names and sizes only. If both lists in a message look the same, the trees differ in the
// bytes of some file.
std::string ListFiles(const std::map<std::string, Bytes>& files) {
  std::string text;
  for (const auto& [name, bytes] : files)
    text += " " + name + "(" + std::to_string(bytes.size()) + ")";
  return text.empty() ? " nothing" : text;
}

}  // namespace

std::string CheckDecoding(std::span<const std::uint8_t> bytes, const fs::path& scratch_file) {
  WriteBytes(scratch_file, Bytes(bytes.begin(), bytes.end()));
  auto read = ReadMasterTable(scratch_file);
  auto decoded = DecodeBuffer(bytes);
  // Past this point both sides agree, so `decoded` holds a table whenever `read` does and can be
  // dereferenced below.
  if (read.ok() != decoded.has_value()) {
    return std::string("the table reader ") + (read ? "took" : "refused") +
           " a file that the decoders " + (decoded ? "take" : "refuse") +
           (read ? "" : ": " + read.error().Describe());
  }
  // A refusal has to name both the file and the reason.
  if (!read && (read.error().path.empty() || read.error().reason.empty())) {
    return "a refusal without its cause";
  }
  if (read) {
    if (auto difference = CompareTables(*read, *decoded); !difference.empty()) return difference;
  }
  return CheckListCommand(scratch_file, decoded);
}

// `work_` is made from `base_`, so `base_` has to stay declared before it. The master is copied,
// so the site does not depend on the caller's buffer and can compare with the first bytes later.
MasterSite::MasterSite(std::span<const std::uint8_t> master)
    : work_(base_ / "work"), master_(master.begin(), master.end()) {
  // Creating the tree folder also creates the work folder above it, which the master data file is
  // then written into.
  fs::create_directories(tree());
  WriteBytes(master_path(), master_);
}

void MasterSite::RestoreMaster() const { WriteBytes(master_path(), master_); }

// Runs the command on this site's own paths and passes on only its status. Nothing is reset
// beforehand, so a second call works over the tree that the first one left.
Status MasterSite::Extract(RecordingUi& ui, bool show_progress, int jobs) const {
  ExtractOptions options;
  options.master_path = master_path().string();
  options.tree = tree();
  options.file_progress = show_progress ? FileProgress::kAdvancing : FileProgress::kNone;
  options.jobs = jobs;
  AttributesState state;
  return ExtractCommand(ui, options).status();
}

std::string MasterSite::CheckNothingElseWritten() const {
  // These names are allowed but not required. They are relative to the outer folder, so the work
  // folder itself has to be listed too.
  const std::set<std::string> beside_tree = {"work",
                                             "work/" + master_path().filename().string(),
                                             "work/" + new_path().filename().string(),
                                             "work/" + new_temp_path().filename().string(),
                                             "work/" + temp_path().filename().string(),
                                             "work/" + backup_path().filename().string(),
                                             "work/" + backup_copy_path().filename().string(),
                                             "work/" + original_path().filename().string(),
                                             "work/" + original_copy_path().filename().string()};
  for (const auto& [name, type] : EntriesBelow(base_.path())) {
    // The slash in the prefix matters: "work/tree/A" is in the tree, while "work/tree2" is not and
    // gets reported.
    bool in_tree = name == "work/tree" || name.starts_with("work/tree/");
    if (!in_tree && !beside_tree.contains(name))
      return "something was written outside the tree: " + name;
    if (type != fs::file_type::regular && type != fs::file_type::directory) {
      return "something that is neither a file nor a folder: " + name;
    }
  }
  return {};
}

// Without `partial` the tree must equal `expected.files` exactly, and `before` is not used. With
// it, the writes and `before` decide, though the message still lists `expected.files`.
std::string MasterSite::CheckTree(const ExpectedExtraction& expected, bool partial,
                                  const TreeFiles& before) const {
  if (auto problem = CheckNothingElseWritten(); !problem.empty()) return problem;
  TreeFiles found = ReadTreeFiles(tree());
  if (partial ? EachFileOldOrWhole(found, expected.writes, before) : found == expected.files) {
    return {};
  }
  return "the tree holds" + ListFiles(found) + " instead of" + ListFiles(expected.files);
}

std::string MasterSite::CheckMasterKept() const {
  // Tested first so that a missing file is told apart from a changed one, and is not read.
  if (!fs::exists(master_path())) return "the master data file is gone";
  return ReadBytes(master_path()) == master_ ? "" : "the master data file was changed";
}

Status MasterSite::Rebuild(RecordingUi& ui, RebuildMode mode) const {
  RebuildOptions options;
  options.master_path = master_path().string();
  options.tree = tree();
  options.update = mode.update;
  options.backup = mode.backup;
  options.file_progress = mode.show_progress ? FileProgress::kAdvancing : FileProgress::kNone;
  options.partial = mode.partial;
  options.jobs = mode.jobs;
  RebuildState state;
  return RebuildCommand(ui, state, options);
}

// Takes the outcome as given and checks only what the user was shown for it, so a failure that is
// properly reported passes. Callers have to compare success or failure with the prediction
// themselves.
std::string CheckOutcomeShown(const Status& outcome, RecordingUi& ui,
                              std::string_view success_message) {
  std::string_view expected = outcome ? success_message : kMessageFileCantBeRead;
  if (ui.status != expected) return "status \"" + ui.status + "\" after " + Describe(outcome);
  if (!outcome && ui.cause != outcome.error().Describe()) return "the cause is not shown";
  if (ui.busy) return "the busy state was not left";
  const ProgressBar& all = ui.Progress(Bar::kAll);
  // Back at Min; a bar whose Max (0 for an empty table) lies below Min stands at Max.
  if (all.Value() != std::min(all.Min(), all.Max())) return "ProgressAll is not back at Min";
  return {};
}

namespace {

std::string CheckExtractionWith(std::span<const std::uint8_t> master, bool show_progress,
                                int jobs) {
  MasterSite site(master);
  RecordingUi ui;
  Status outcome = site.Extract(ui, show_progress, jobs);
  // The prediction comes from the bytes alone and does not look at the site. CheckTree is held
  // against it after a failure as well, so `expected.files` also says what a failed extraction
  // leaves.
  ExpectedExtraction expected = PredictExtraction(master);
  if (outcome.ok() != expected.succeeds) {
    return "the extraction ended in " + Describe(outcome) + " where it should " +
           (expected.succeeds ? "succeed" : "fail");
  }
  return FirstProblem({CheckOutcomeShown(outcome, ui, kMessageDataFilesExtracted),
                       site.CheckTree(expected), site.CheckMasterKept()});
}

}  // namespace

std::string CheckExtraction(std::span<const std::uint8_t> master, bool show_progress) {
  std::string problem = CheckExtractionWith(master, show_progress, 1);
  // The run with several threads is made only without per-file progress, and only when the run
  // with one thread found nothing.
  if (!problem.empty() || show_progress) return problem;
  // Threads that write the files give the same tree and the same end.
  problem = CheckExtractionWith(master, false, kThreadsChecked);
  return problem.empty() ? "" : "with " + std::to_string(kThreadsChecked) + " threads: " + problem;
}

// The whole list is built before this is entered, so every check in it has already run, even those
// behind the first problem. An expression that is valid only when an earlier one found nothing
// must not go into the same list.
std::string FirstProblem(std::initializer_list<std::string> problems) {
  for (const std::string& problem : problems) {
    if (!problem.empty()) return problem;
  }
  return {};
}

namespace {

// A partial rebuild from an empty tree: every record keeps its own bytes of `master`.
std::string CheckPartialRebuild(std::span<const std::uint8_t> master) {
  MasterSite site(master);
  std::optional<Bytes> expected = PredictRebuild(master, {}, true);
  RecordingUi ui;
  // With `update` left false the result goes to new_path(), which is why the master data file must
  // be unchanged afterwards.
  Status created = site.Rebuild(ui, {.partial = true});
  if (created.ok() != expected.has_value()) {
    return "the partial rebuild ended in " + Describe(created) + " where it should " +
           (expected ? "succeed" : "fail");
  }
  std::string problem = FirstProblem({CheckOutcomeShown(created, ui, kMessageNewMasterCreated),
                                      site.CheckMasterKept(), site.CheckNothingElseWritten()});
  // A failure that was predicted ends here, as there is no new file to compare.
  if (!problem.empty() || !created) return problem;
  if (ReadBytes(site.new_path()) != *expected) {
    return "the master data file rebuilt from an empty partial tree is not as laid out";
  }
  return {};
}

}  // namespace

// Expects no particular result from the extraction, since the prediction is made from whatever
// tree is found on disk afterwards.
std::string CheckRebuild(std::span<const std::uint8_t> master) {
  MasterSite site(master);
  RecordingUi extraction_ui;
  (void)site.Extract(extraction_ui);
  // The rebuild must start from the same bytes that PredictRebuild is given below.
  site.RestoreMaster();  // an empty one went with the failed extraction
  // Read before the rebuild, because this copy feeds the prediction and later shows whether the
  // rebuild changed the tree.
  TreeFiles tree = ReadTreeFiles(site.tree());
  std::optional<Bytes> expected = PredictRebuild(master, tree);

  RecordingUi ui;
  Status created = site.Rebuild(ui, {});
  if (created.ok() != expected.has_value()) {
    return "the rebuild ended in " + Describe(created) + " where it should " +
           (expected ? "succeed" : "fail");
  }
  // exists() has to come first: file_size() throws on a missing file, which is normal after a
  // failed rebuild.
  bool empty_new_file = fs::exists(site.new_path()) && fs::file_size(site.new_path()) == 0;
  std::string problem =
      FirstProblem({CheckOutcomeShown(created, ui, kMessageNewMasterCreated),
                    site.CheckMasterKept(), site.CheckNothingElseWritten(),
                    ReadTreeFiles(site.tree()) == tree ? "" : "the rebuild changed the tree",
                    empty_new_file ? "an empty .NEW was left" : ""});
  if (!problem.empty() || !created) return problem;
  if (ReadBytes(site.new_path()) != *expected) return "the new master data file is not as laid out";
  if (!ReadMasterTable(site.new_path())) return "the new master data file cannot be read again";

  RecordingUi update_ui;
  // Tree and master are still those of the first rebuild, so the updated file must hold the same
  // `expected` bytes. CheckMasterKept is not asked this time, because the master is meant to be
  // replaced.
  Status updated = site.Rebuild(update_ui, {.update = true, .backup = true, .show_progress = true});
  problem = FirstProblem({CheckOutcomeShown(updated, update_ui, kMessageMasterUpdated),
                          fs::exists(site.temp_path()) ? "the update left its .TEMP" : ""});
  if (!problem.empty()) return problem;
  // A failed update that was properly reported gets past the checks above, so the comparisons of
  // the master and its backup are what test the update's result.
  if (ReadBytes(site.master_path()) != *expected) {
    return "the updated master data file is not as laid out";
  }
  // site.master() is the copy kept in memory since the constructor, so the replaced file does not
  // affect it.
  if (ReadBytes(site.backup_path()) != site.master()) {
    return "the backup is not the old master data file";
  }
  return FirstProblem({CheckRoundTrip(*expected, master, tree), CheckPartialRebuild(master)});
}

}  // namespace tarvik::testing
