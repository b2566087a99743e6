#include "rebuild/master_replacement.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// A backup of that name that already is the master data file (a second name of it that an
// interrupted update left) is the backup wanted. A link or an older backup gives way.
Status MakeBackup(const Replacement& files) {
  TARVIK_ASSIGN(master, StatEntry(files.master));
  TARVIK_ASSIGN(existing, StatEntryNoFollow(files.backup));
  if (existing.kind == EntryKind::kRegularFile && existing.identity == master.identity) return {};
  if (auto what = files.kept.Find(existing.identity);
      what && existing.kind == EntryKind::kRegularFile) {
    return Error{files.backup.string(), "this is " + *what + ", which is left as it is",
                 ErrorKind::kExists};
  }
  if (existing.kind != EntryKind::kMissing) TARVIK_TRY(RemoveFile(files.backup));
  Status linked = LinkFile(files.master, files.backup);
  if (linked) return {};
  // Something that took the name meanwhile is neither written through nor replaced.
  TARVIK_ASSIGN(now, StatEntryNoFollow(files.backup));
  if (now.kind != EntryKind::kMissing) return linked;
  return CopyWholeFile(files.master, files.backup);  // a file system without hard links
}

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

Status CheckMasterWritable(const Replacement& files) {
  Status writable = CheckWritable(files.master);
  if (writable) return {};
  return Error{writable.error().path,
               writable.error().reason + "; it keeps its bytes, and the new data stays in " +
                   files.replacement.string(),
               writable.error().kind};
}

}  // namespace

Status KeepFirstOriginal(const std::filesystem::path& master, const std::filesystem::path& original,
                         const std::filesystem::path& copy) {
  TARVIK_ASSIGN(existing, StatEntryNoFollow(original));
  if (existing.kind != EntryKind::kMissing) return {};
  if (LinkFile(master, original)) return {};
  // No hard link here: a whole, flushed copy takes the name, or nothing does.
  TARVIK_ASSIGN(leftover, StatEntryNoFollow(copy));
  if (leftover.kind != EntryKind::kMissing) TARVIK_TRY(RemoveFile(copy));
  if (Status copied = CopyWholeFile(master, copy); !copied) {
    (void)RemoveFile(copy);  // part of a file: of no use
    return copied;
  }
  Status named = RenameWithoutReplacing(copy, original);
  if (!named) {
    (void)RemoveFile(copy);  // of no use without its name
    TARVIK_ASSIGN(now, StatEntryNoFollow(original));
    if (now.kind != EntryKind::kMissing) return {};  // another update kept it meanwhile
    return named;
  }
  return {};
}

Status ReplaceMasterFile(const Replacement& files) {
  TARVIK_TRY(CheckMasterWritable(files));
  if (files.keep_backup) {
    TARVIK_TRY(KeepFirstOriginal(files.master, files.original, files.original_copy));
    TARVIK_TRY(MakeBackup(files));
  }
  TARVIK_TRY(CheckStillTheFile(files.replacement, files.written));
  if (!kOpenFilesCanBeReplaced && files.open_master != nullptr) {
    (void)files.open_master->Close();  // only read from: nothing of it is lost
  }
  TARVIK_TRY(RenameFile(files.replacement, files.master));
  Status flushed = SyncDirectory(FolderOf(files.master));
  if (flushed && FolderOf(files.replacement) != FolderOf(files.master)) {
    flushed = SyncDirectory(FolderOf(files.replacement));
  }
  if (!flushed) {
    return Error{flushed.error().path,
                 flushed.error().reason +
                     "; the new master data file has its name, but whether "
                     "that reached the disk is not known",
                 flushed.error().kind};
  }
  return {};
}

}  // namespace tarvik
