#pragma once
// Putting an updated master data file in place of the old one, so that at every moment,
// a crash or a kill included, the master data file is whole: either the old one or the new.

#include <filesystem>

#include "core/error.h"

namespace tarvik {

// Replaces `master` by `replacement` (a complete file in the same folder, already flushed
// to the disk). With `keep_backup` the old master data file first gets the name `backup`
// too (a hard link, or a copy where the file system has none), replacing an older backup,
// while the master stays in place. Then `replacement` takes the name `master` in one step
// and the folder is flushed. On a failure before that step the master keeps its old bytes
// and `replacement` stays; a failed flush of the folder is reported too, although the new
// file already has its name.
Status ReplaceMasterFile(const std::filesystem::path& master,
                         const std::filesystem::path& replacement,
                         const std::filesystem::path& backup, bool keep_backup);

}  // namespace tarvik
