#include "rebuild/rebuild.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/printable_text.h"
#include "format/master_file.h"
#include "format/table_reader.h"
#include "io/file_io.h"
#include "rebuild/append_pass.h"
#include "rebuild/master_replacement.h"
#include "rebuild/rebuild_files.h"
#include "rebuild/table_rewrite.h"
#include "tree/tree_index.h"

namespace tarvik {
namespace {

// The header copied as read, then the table pass: every record rewritten with the length of
// its tree file (in a partial rebuild, of its own bytes in the master data file, which is
// `master_length` bytes long, when its tree file is missing); a record that the tree's note of
// forms holds in another form takes the bytes made from its file in that form. `new_head`
// receives the bytes, also those laid down before a failure.
Status LayHeaderAndTable(Ui& ui, RebuildState& state, File& master, SequentialReader& old_file,
                         std::vector<std::uint8_t>& new_head, TreeIndex& tree,
                         std::vector<RecordToAppend>& to_append, KeptFiles& read_files,
                         std::vector<RecordOfEmptyFile>& empty_tree_files,
                         const RebuildOptions& options, std::uint64_t master_length) {
  TARVIK_ASSIGN(header, ReadHeader(old_file, new_head));
  if (!options.attributes.empty()) {
    std::copy_n(options.attributes.begin(), kAttributesSize,
                new_head.begin() + static_cast<std::ptrdiff_t>(kAttributesOffset));
  }
  state.header_id = header.identifier;
  state.number_of_files = header.file_count;
  if (!ui.Progress(Bar::kAll).SetMax(static_cast<float>(state.number_of_files))) {
    return Error{"", "the progress bar refused the record count"};
  }
  new_head.reserve(DataAreaOffset(state.number_of_files));
  to_append.reserve(static_cast<std::size_t>(state.number_of_files));
  TableRewrite rewrite{old_file, new_head, tree, to_append, &read_files};
  if (options.partial) rewrite.partial_master_length = master_length;
  rewrite.master = &master;
  rewrite.master_length = master_length;
  if (!options.allow_empty) rewrite.empty_tree_files = &empty_tree_files;
  // Counted in an int: a 16-bit count would wrap after record 32767 and never end.
  for (int record = 1; record <= state.number_of_files; ++record) {
    state.current_file = static_cast<std::int16_t>(record);
    TARVIK_TRY(RewriteTableRecord(rewrite, state));
  }
  return {};
}

// The empty tree files whose records hold bytes, by the TYPE/NAME of the record that wins each
// (the last of those that share it, whose bytes an extraction leaves there), in table order of
// the winners. A file empty as extracted is none of them.
std::vector<std::string> EmptiedTreeFiles(const std::vector<RecordOfEmptyFile>& empty_files) {
  std::vector<std::string> names;
  std::unordered_set<std::string_view> seen;
  for (auto record = empty_files.rbegin(); record != empty_files.rend(); ++record) {
    if (seen.insert(record->tree_file).second && record->old_size > 0) {
      names.push_back(record->name);
    }
  }
  std::reverse(names.begin(), names.end());
  return names;
}

// The refusal of tree files that are empty while their records hold bytes, named as the tree
// shows them.
Error EmptyTreeFiles(const std::filesystem::path& tree, const std::vector<std::string>& names) {
  bool one = names.size() == 1;
  return Error{TextOfPath(tree),
               std::to_string(names.size()) +
                   (one ? " file of the tree is empty, but its record holds bytes"
                        : " files of the tree are empty, but their records hold bytes") +
                   " in the master data file; likely lost in a crash or power cut, not " +
                   (one ? "an edit" : "edits") + ":\n" +
                   ListOfNames(names, "\n", kEmptyTreeFilesNamed),
               ErrorKind::kTreeFilesEmpty};
}

// What one rebuild holds from its start to its end: the master data file, open and locked,
// the files it reads, and the identity of the new file it wrote.
struct RunningRebuild {
  RebuildFiles files;
  File master;
  KeptFiles& kept;
  FileIdentity written = {};
};

// Creates the file to be written anew, exclusively: an older file of that name goes first,
// unless it is one that the rebuild reads. The .NEW that it is to replace in create mode must
// not be one either. In update mode it gets the master's permission bits from the start, so
// that it is never readable by more users than the master.
Result<File> CreateNewDatafile(const RunningRebuild& run, bool update) {
  if (!update) TARVIK_TRY(CheckNotKept(run.files.new_datafile, run.kept));
  TARVIK_TRY(RemoveUnlessKept(run.files.written, run.kept));
  return File::CreateExclusive(run.files.written,
                               update ? run.master.ownership().mode & 0777 : 0666);
}

// Writes the new file whole: header, table, data, flushed to the disk before it is closed. In
// update mode it takes the master's owner and permission bits.
Status WriteNewDatafile(Ui& ui, RebuildState& state, RunningRebuild& run,
                        const RebuildOptions& options) {
  const std::string& master = options.master_path;
  run.kept.Add(run.master.identity(), "the master data file");
  // Header and table are laid down in memory, before the new file is created, so that it is
  // known which tree files are read; they are written in one piece, also when the table pass
  // fails: what was copied up to the failure is written before the new file goes again.
  SequentialReader old_reader(run.master);
  std::vector<std::uint8_t> new_head;
  TreeIndex tree(options.tree);
  std::vector<RecordToAppend> to_append;
  std::vector<RecordOfEmptyFile> empty_tree_files;
  Status laid =
      LayHeaderAndTable(ui, state, run.master, old_reader, new_head, tree, to_append, run.kept,
                        empty_tree_files, options, run.master.LengthWhenOpened());
  // Empty tree files are refused only once the table pass found every file, and before the
  // new file is created: nothing is written or removed.
  if (laid) {
    std::vector<std::string> emptied = EmptiedTreeFiles(empty_tree_files);
    if (!emptied.empty()) return EmptyTreeFiles(options.tree, emptied);
  }
  TARVIK_ASSIGN(new_file, CreateNewDatafile(run, options.update));
  run.written = new_file.identity();
  Status written = new_file.WriteAll(new_head);
  if (!laid) return WithPath(laid.error(), master);
  TARVIK_TRY(written);

  TARVIK_TRY(
      AppendTreeFiles(ui, state, new_head.size(), to_append, {run.master, new_file}, options));
  if (options.update) TARVIK_TRY(new_file.TakeOwnership(run.master.ownership()));
  TARVIK_TRY(new_file.Sync());
  return new_file.Close();
}

// Removes the file that this run wrote, unless its name now leads to another file (which
// another program put there, and which stays) or none was created.
void RemoveWrittenFile(const RunningRebuild& run) {
  if (run.written != FileIdentity{} && CheckStillTheFile(run.files.written, run.written)) {
    (void)RemoveFile(run.files.written);
  }
}

// The end of create mode: the whole new file takes the name <master>.NEW. On a failure on the
// way the file written, part of one or a whole one without its name, is of no use and goes.
Status FinishNewFile(Status written, const RunningRebuild& run) {
  if (written) {
    written = PutNewFileInPlace(run.files.written, run.written, run.files.new_datafile, run.kept);
  }
  if (!written) RemoveWrittenFile(run);
  return written;
}

// The end of update mode: the whole new file takes the master's place. Part of a new file, which
// a failure of its writing leaves, is of no use and goes, so that a full disk is not left full;
// a whole one whose taking of the master's place fails stays, holding the new data.
Status FinishUpdate(Status written, RunningRebuild& run, const RebuildOptions& options) {
  if (!written) {
    RemoveWrittenFile(run);
    return written;
  }
  return ReplaceMasterFile(Replacement{
      run.files.target, run.files.written, run.written, run.files.backup, run.files.backup_copy,
      run.files.original, run.files.original_copy, options.backup, run.kept, run.master});
}

}  // namespace

Status Rebuild(Ui& ui, RebuildState& state, const RebuildOptions& options, KeptFiles& kept) {
  const std::string& master = options.master_path;
  TARVIK_ASSIGN(files, PlanRebuildFiles(master, options.update));
  state.new_data_file = TextOfPath(files.new_datafile);
  if (options.update) {
    TARVIK_TRY(CheckUpdatePossible(files.target, files.written, files.original, options.backup));
  }
  TARVIK_ASSIGN(master_file, OpenAndLockMaster(master));
  RunningRebuild run{std::move(files), std::move(master_file), kept};
  Status written = WriteNewDatafile(ui, state, run, options);
  if (!options.update) return FinishNewFile(std::move(written), run);
  return FinishUpdate(std::move(written), run, options);
}

}  // namespace tarvik
