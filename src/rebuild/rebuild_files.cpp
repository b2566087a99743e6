#include "rebuild/rebuild_files.h"

#include "io/entries.h"
#include "io/entry_info.h"
#include "io/path_text.h"
#include "rebuild/rebuild.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// A lock may be taken on a file that another rebuild has just put aside; the path is then
// opened again, as often as this.
constexpr int kLockAttempts = 3;

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The path that the work files' suffixes are appended to.
Result<fs::path> WorkFileBase(const fs::path& master, const fs::path& target) {
  if (target == master) return master;
  TARVIK_ASSIGN(folder, StatEntry(FolderOf(master)));
  TARVIK_ASSIGN(file, StatEntry(target));
  return folder.identity.device == file.identity.device ? master : target;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path with_suffix = path;
  with_suffix += PathFromText(suffix);
  return with_suffix;
}

// The files of a rebuild that replaces `target` (update) or writes beside it, their names the
// path `base` with the suffixes appended.
RebuildFiles FilesAt(const fs::path& target, const fs::path& base, bool update) {
  fs::path new_datafile = WithSuffix(base, update ? kTempSuffix : kNewSuffix);
  return RebuildFiles{target,
                      new_datafile,
                      update ? new_datafile : WithSuffix(base, kNewTempSuffix),
                      WithSuffix(base, kBackupSuffix),
                      WithSuffix(base, kBackupCopySuffix),
                      WithSuffix(base, kOriginalSuffix),
                      WithSuffix(base, kOriginalCopySuffix)};
}

}  // namespace

Result<RebuildFiles> PlanRebuildFiles(const std::string& master, bool update) {
  fs::path typed = PathFromText(master);
  if (!update) return FilesAt(typed, typed, false);
  fs::path target = typed;
  TARVIK_ASSIGN(entry, StatEntryNoFollow(typed));
  if (entry.kind == EntryKind::kLink) {
    TARVIK_ASSIGN(resolved, ResolveLinks(typed));
    target = resolved;
  }
  TARVIK_ASSIGN(base, WorkFileBase(typed, target));
  return FilesAt(target, base, true);
}

Result<File> OpenAndLockMaster(const std::string& master) {
  for (int attempt = 1;; ++attempt) {
    TARVIK_ASSIGN(file, File::OpenForReading(PathFromText(master)));
    TARVIK_ASSIGN(locked, file.TryLockExclusive());
    if (!locked) {
      return Error{master,
                   "another rebuild of this file is running (tarvik create); it was "
                   "left alone, try again once it has ended",
                   ErrorKind::kLocked};
    }
    // The path still names the locked file, unless another rebuild replaced it meanwhile.
    TARVIK_ASSIGN(now, StatEntry(PathFromText(master)));
    if (now.kind == EntryKind::kRegularFile && now.identity == file.identity()) return file;
    if (attempt == kLockAttempts) {
      return Error{master, "another program keeps replacing this file"};
    }
  }
}

}  // namespace tarvik
