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
  return SyncDirectory(FolderOf(master));
}

}  // namespace tarvik
