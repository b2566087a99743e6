#pragma once
// Putting an updated master data file in place of the old one, so that at every moment,
// a crash or a kill included, the master data file is whole: either the old one or the new.

#include <filesystem>

#include "core/error.h"

namespace tarvik {

// The names kept beside the master data file while it is replaced.
struct ReplacementNames {
  std::filesystem::path replacement;    // the complete new file, already flushed to the disk
  std::filesystem::path backup;         // the file before this update (.BAK)
  std::filesystem::path original;       // the file before its first update (.ORIG)
  std::filesystem::path original_copy;  // where .ORIG is copied to before it gets its name
};

// Replaces `master` by `names.replacement` (in the same folder). With `keep_backup` the old
// master data file first gets the name `names.original` too, unless a file of that name
// exists (it is never replaced), and then the name `names.backup`, replacing an older
// backup; each is a hard link, or a flushed copy where the file system has none, and the
// master stays in place meanwhile. Then the replacement takes the name `master` in one step
// and the folder is flushed. On a failure before that step the master keeps its old bytes
// and the replacement stays; a failed flush of the folder is reported too, although the new
// file already has its name.
Status ReplaceMasterFile(const std::filesystem::path& master, const ReplacementNames& names,
                         bool keep_backup);

// Gives `master` as it is now the name `original` as well, unless a file of that name exists:
// a hard link, or else a flushed copy written as `copy` first and then given the name in one
// step, so that `original` never holds part of a file. An existing `original` is left as it is.
Status KeepFirstOriginal(const std::filesystem::path& master, const std::filesystem::path& original,
                         const std::filesystem::path& copy);

}  // namespace tarvik
