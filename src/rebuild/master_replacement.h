#pragma once
// Putting an updated master data file in place of the old one, so that at every moment,
// a crash or a kill included, the master data file is whole: either the old one or the new.

#include <filesystem>

#include "io/error.h"
#include "io/file_io.h"

namespace tarvik {

// What the replacement works with.
struct Replacement {
  // The file replaced: the master data file, or the file its link leads to.
  std::filesystem::path master;
  // The complete new file, on the master's file system, already flushed to the disk; and
  // the file that this run wrote there, which is the only one put in place.
  std::filesystem::path replacement;
  FileIdentity written;
  std::filesystem::path backup;
  // The master before its first update (.ORIG), and where it is copied to before it gets
  // that name on a file system without hard links.
  std::filesystem::path original;
  std::filesystem::path original_copy;
  bool keep_backup = true;
  // The files that the rebuild read; a backup of that name is not deleted.
  const KeptFiles& kept;
  // The master data file as the rebuild holds it open (and locked), closed right before the
  // new file takes its name where the system cannot replace an open file.
  File* open_master = nullptr;
};

// Replaces the master by the replacement. A master that this process may not write, or that
// is read-only, is not replaced. With `keep_backup` the old master data file first gets the
// name `original` too, unless an entry of that name exists (it is never replaced), then the
// name `backup` (a hard link, or a copy where the file system has none), replacing an
// older backup, while the master stays in place. Then the replacement takes the name of the
// master in one step and the folders are flushed. On a failure before that step the master
// keeps its old bytes and the replacement stays; a failed flush of the folder is reported
// too, although the new file already has its name.
Status ReplaceMasterFile(const Replacement& files);

// Gives `master` as it is now the name `original` as well, unless an entry of that name exists:
// a hard link, or else a flushed copy written as `copy` first and then given the name in one
// step, so that `original` never holds part of a file. An existing `original` is left as it is.
Status KeepFirstOriginal(const std::filesystem::path& master, const std::filesystem::path& original,
                         const std::filesystem::path& copy);

}  // namespace tarvik
