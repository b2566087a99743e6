#pragma once
// Putting a rebuilt master data file in place: an update's new file in place of the old one, so
// that at every moment, a crash, a kill or a power cut included, the master data file is whole,
// either the old one or the new; and the new file of create mode under its name <master>.NEW,
// which likewise holds either an older .NEW or the whole new file.

#include <filesystem>

#include "io/entry_info.h"
#include "io/error.h"
#include "io/file.h"
#include "io/kept_files.h"

namespace tarvik {

// What the replacement works with.
struct Replacement {
  // The file replaced: the master data file, or the file its link leads to.
  std::filesystem::path master;
  // The complete new file, on the master's file system, already flushed to the disk; and
  // the file that this run wrote there, which is the only one put in place.
  std::filesystem::path replacement;
  FileIdentity written;
  // The old master data file's backup, and where it is linked or copied to before it gets that
  // name.
  std::filesystem::path backup;
  std::filesystem::path backup_copy;
  // The master before its first update (.ORIG), and where it is copied to before it gets
  // that name on a file system without hard links.
  std::filesystem::path original;
  std::filesystem::path original_copy;
  bool keep_backup = true;
  // The files that the rebuild read; a backup of that name is not deleted.
  const KeptFiles& kept;
  // The master data file as the rebuild holds it open (and locked): the file that the backups
  // are made of and that the new file replaces. It is closed right before the new file takes
  // its name where the system cannot replace an open file.
  File& open_master;
};

// Whether an update of `master`, with its work file `work_file`, may begin; asked before
// anything is written. The folders of both must be writable: a folder without write permission
// for anyone is refused, even where the superuser could write into it, as a read-only master
// is. With `keep_backup`, a .ORIG (`original`) that stands there must be a regular file: a link
// or a special file in its place is refused, named, since the first original is kept nowhere
// else.
Status CheckUpdatePossible(const std::filesystem::path& master,
                           const std::filesystem::path& work_file,
                           const std::filesystem::path& original, bool keep_backup);

// Replaces the master by the replacement. A master that this process may not write, or that
// is read-only, is not replaced. With `keep_backup` the old master data file first gets the
// name `original` too, unless a file of that name exists (it is never replaced), then the
// name `backup` (a hard link, or a flushed copy where the file system has none, made under the
// name `backup_copy` and then renamed over an older backup, which stays until then), while the
// master stays in place; these names are flushed to the disk before the next step. Both are
// the file the rebuild opened and read (`open_master`): a link made by the master's name is
// looked at before and after, and where that name leads to another file, the file read is
// copied from the open file instead. Then the replacement takes the name of the master in one
// step and the folders are flushed, unless the master's name no longer leads to the file read
// (another program put a file of its own there): that file is left as it is and the update
// fails, saying so. On a failure before that step the master keeps its old bytes and the
// replacement stays; a failed flush of the folder is reported too, although the new file
// already has its name.
Status ReplaceMasterFile(const Replacement& files);

// Gives the complete new file `written_file` (this run's file `written`, already flushed) the
// name `new_file` in one step, replacing an older file of that name unless it is one of `kept`,
// and flushes the folder. A failed flush is reported, although the file already has its name.
Status PutNewFileInPlace(const std::filesystem::path& written_file, FileIdentity written,
                         const std::filesystem::path& new_file, const KeptFiles& kept);

}  // namespace tarvik
