#include "rebuild/master_replacement.h"

#include "core/file_io.h"

namespace tarvik {
namespace {

Status MakeBackup(const std::filesystem::path& master, const std::filesystem::path& backup) {
  TARVIK_ASSIGN(existing, StatEntryNoFollow(backup));
  if (existing.kind != EntryKind::kMissing) TARVIK_TRY(RemoveFile(backup));
  if (LinkFile(master, backup)) return {};
  return CopyWholeFile(master, backup);  // a file system without hard links
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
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

Status ReplaceMasterFile(const std::filesystem::path& master, const ReplacementNames& names,
                         bool keep_backup) {
  if (keep_backup) {
    TARVIK_TRY(KeepFirstOriginal(master, names.original, names.original_copy));
    TARVIK_TRY(MakeBackup(master, names.backup));
  }
  TARVIK_TRY(RenameFile(names.replacement, master));
  Status flushed = SyncDirectory(FolderOf(master));
  if (!flushed) {
    return Error{flushed.error().path, flushed.error().reason +
                                           "; the new master data file has its name, but whether "
                                           "that reached the disk is not known"};
  }
  return {};
}

}  // namespace tarvik
