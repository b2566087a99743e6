#include "rebuild/master_replacement.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "io/copier.h"
#include "io/entries.h"
#include "io/path_text.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Flushes the folders that hold `files`, each once, so that the names changed in them reach
// the disk.
Status FlushFoldersOf(std::initializer_list<fs::path> files) {
  std::vector<fs::path> flushed;
  for (const fs::path& file : files) {
    fs::path folder = FolderOf(file);
    if (std::find(flushed.begin(), flushed.end(), folder) != flushed.end()) continue;
    TARVIK_TRY(SyncDirectory(folder));
    flushed.push_back(folder);
  }
  return {};
}

// Gives `from` the name `to` in one step and flushes the folders of both. A failed flush comes
// after `what` has its name, and the cause says so.
Status RenameAndFlush(const fs::path& from, const fs::path& to, std::string_view what) {
  TARVIK_TRY(RenameFile(from, to));
  Status flushed = FlushFoldersOf({to, from});
  if (!flushed) {
    return Error{flushed.error().path,
                 flushed.error().reason + "; " + std::string(what) +
                     " has its name, but whether that reached the disk is not known",
                 flushed.error().kind};
  }
  return {};
}

// Creates `copy`, which must not be there yet, as a whole copy of the open `master` flushed to
// the disk; nothing stays under that name when that fails.
Status WholeCopy(File& master, const fs::path& copy) {
  Status copied = CopyWholeFile(master, copy);
  if (!copied) (void)RemoveFile(copy);  // part of a file: of no use
  return copied;
}

// Whether a first original stands at `original`: a regular file; false when nothing does.
// Anything else there (a link, to a file or to nothing, a FIFO, a folder) is refused, named.
Result<bool> FirstOriginalThere(const fs::path& original) {
  TARVIK_ASSIGN(existing, StatEntryNoFollow(original));
  if (existing.kind == EntryKind::kMissing) return false;
  if (existing.kind == EntryKind::kRegularFile) return true;
  return Error{TextOfPath(original),
               "not a regular file but a link or a special file, where the master data file as "
               "it was before its first update is kept; nothing is updated",
               ErrorKind::kNotARegularFile};
}

// Whether `entry` is the file that the update opened and read: the master data file it holds.
bool IsTheFileRead(const EntryInfo& entry, const Replacement& files) {
  return entry.kind == EntryKind::kRegularFile && entry.identity == files.open_master.identity();
}

// Gives the file that the update read the second name `name`, which is not there yet, by a
// hard link. A link is made by a name, the master's, on every platform, and that name may lead
// to a file that another program put there meanwhile: it is looked at right before, and the
// link right after it is made. False, with no link left, when either is another file, or when
// the file system has no hard links: the file read is then copied from the open file.
Result<bool> LinkTheFileRead(const Replacement& files, const fs::path& name) {
  TARVIK_ASSIGN(master, StatEntryNoFollow(files.master));
  if (!IsTheFileRead(master, files)) return false;
  if (!LinkFile(files.master, name)) return false;
  auto linked = StatEntryNoFollow(name);
  if (linked && IsTheFileRead(*linked, files)) return true;
  // Another program's file, which keeps its own name; or a link not known to be the right one.
  Status removed = RemoveFile(name);
  if (!linked) return linked.error();
  TARVIK_TRY(removed);
  return false;
}

// Gives the master as the update read it the name `original` as well, unless a file of that
// name exists: a hard link, or else a flushed copy written under the name `original_copy` first
// and then given the name in one step, so that `original` never holds part of a file. An
// existing `original` is left as it is.
Status KeepFirstOriginal(const Replacement& files) {
  TARVIK_ASSIGN(there, FirstOriginalThere(files.original));
  if (there) return {};
  TARVIK_ASSIGN(linked, LinkTheFileRead(files, files.original));
  if (linked) return {};
  // No hard link of the file read here: a whole, flushed copy of it takes the name, or nothing
  // does.
  TARVIK_TRY(RemoveUnlessKept(files.original_copy, files.kept));
  TARVIK_TRY(WholeCopy(files.open_master, files.original_copy));
  Status named = RenameWithoutReplacing(files.original_copy, files.original);
  if (!named) {
    (void)RemoveFile(files.original_copy);  // of no use without its name
    TARVIK_ASSIGN(now, FirstOriginalThere(files.original));
    if (now) return {};  // another update kept it meanwhile
    return named;
  }
  return {};
}

// The master as the update read it under the name `backup`. It gets the name `backup_copy`
// first (a hard link, or a flushed copy where there is none of the file read) and is then
// renamed over an older backup, which stays whole until then; a link at `backup` gives way and
// is never written through. A backup, or a `backup_copy`, that already is the file read (a
// second name of it that an interrupted update left) is the one wanted.
Status MakeBackup(const Replacement& files) {
  TARVIK_ASSIGN(existing, StatEntryNoFollow(files.backup));
  if (IsTheFileRead(existing, files)) return {};
  if (auto what = files.kept.Find(existing.identity);
      what && existing.kind == EntryKind::kRegularFile) {
    return Error{files.backup.string(), "this is " + *what + ", which is left as it is",
                 ErrorKind::kExists};
  }
  TARVIK_ASSIGN(copy, StatEntryNoFollow(files.backup_copy));
  if (!IsTheFileRead(copy, files)) {
    TARVIK_TRY(RemoveUnlessKept(files.backup_copy, files.kept));
    TARVIK_ASSIGN(linked, LinkTheFileRead(files, files.backup_copy));
    if (!linked) TARVIK_TRY(WholeCopy(files.open_master, files.backup_copy));
  }
  Status named = RenameFile(files.backup_copy, files.backup);
  if (!named) (void)RemoveFile(files.backup_copy);  // of no use without its name
  return named;
}

// Fails unless the master's name still leads to the file that the update read: a file that
// another program put there meanwhile keeps the name and is not thrown away without a word.
Status CheckMasterIsTheFileRead(const Replacement& files) {
  TARVIK_ASSIGN(master, StatEntryNoFollow(files.master));
  if (IsTheFileRead(master, files)) return {};
  std::string read_file_kept =
      files.keep_backup ? ", the file this update read is kept as " + TextOfPath(files.backup) : "";
  return Error{TextOfPath(files.master),
               "the master data file was replaced by another program while this update ran; "
               "that file is left as it is" +
                   read_file_kept + ", and the new data stays in " + TextOfPath(files.replacement)};
}

Status CheckMasterWritable(const Replacement& files) {
  Status writable = CheckWritable(files.master);
  if (writable) return {};
  return Error{writable.error().path,
               writable.error().reason + "; it keeps its bytes, and the new data stays in " +
                   files.replacement.string(),
               writable.error().kind};
}

Status CheckFolderOfMasterWritable(const fs::path& file) {
  Status writable = CheckFolderWritable(FolderOf(file));
  if (writable) return {};
  return Error{writable.error().path,
               writable.error().reason +
                   "; nothing is written into it, and the master data file keeps its bytes",
               writable.error().kind};
}

}  // namespace

Status CheckUpdatePossible(const fs::path& master, const fs::path& work_file,
                           const fs::path& original, bool keep_backup) {
  TARVIK_TRY(CheckFolderOfMasterWritable(master));
  if (FolderOf(work_file) != FolderOf(master)) TARVIK_TRY(CheckFolderOfMasterWritable(work_file));
  if (keep_backup) TARVIK_TRY(FirstOriginalThere(original).status());
  return {};
}

Status ReplaceMasterFile(const Replacement& files) {
  TARVIK_TRY(CheckMasterWritable(files));
  if (files.keep_backup) {
    TARVIK_TRY(KeepFirstOriginal(files));
    TARVIK_TRY(MakeBackup(files));
    // The names of the old file reach the disk before its own name goes to the new one:
    // flushed together, a power cut could keep the rename and lose them.
    TARVIK_TRY(FlushFoldersOf({files.original, files.backup}));
  }
  TARVIK_TRY(CheckStillTheFile(files.replacement, files.written));
  TARVIK_TRY(CheckMasterIsTheFileRead(files));
  if (!kOpenFilesCanBeReplaced) {
    (void)files.open_master.Close();  // only read from: nothing of it is lost
  }
  return RenameAndFlush(files.replacement, files.master, "the new master data file");
}

Status PutNewFileInPlace(const fs::path& written_file, FileIdentity written,
                         const fs::path& new_file, const KeptFiles& kept) {
  TARVIK_TRY(CheckNotKept(new_file, kept));
  TARVIK_TRY(CheckStillTheFile(written_file, written));
  return RenameAndFlush(written_file, new_file, "the new file");
}

}  // namespace tarvik
