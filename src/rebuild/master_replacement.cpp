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

Status ReplaceMasterFile(const std::filesystem::path& master,
                         const std::filesystem::path& replacement,
                         const std::filesystem::path& backup, bool keep_backup) {
  if (keep_backup) TARVIK_TRY(MakeBackup(master, backup));
  TARVIK_TRY(RenameFile(replacement, master));
  Status flushed = SyncDirectory(FolderOf(master));
  if (!flushed) {
    return Error{flushed.error().path, flushed.error().reason +
                                           "; the new master data file has its name, but whether "
                                           "that reached the disk is not known"};
  }
  return {};
}

}  // namespace tarvik
