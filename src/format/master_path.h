#pragma once
// Whether a typed master data file path names a file that exists, judged by a listing of
// the path as the file system stores it.

#include <string>
#include <string_view>

#include "core/error.h"
#include "core/file_io.h"
#include "core/ui.h"

namespace tarvik {

enum class PathCheck { kSkipped, kFound, kMissing };

// The platform's path separator.
inline constexpr char kPathSeparator = '/';

// kSkipped for a path of 2 characters or fewer, one that ends in the separator or has none;
// kFound when the listing of the path finds an ordinary file (not a directory, not hidden)
// of its name; kMissing otherwise, also when the listing fails. Never opens the file.
PathCheck CheckMasterPath(std::string_view path);

// The start of the Extract and Create commands: a path that the check answers kMissing ends
// the command with "The file doesn't exist." and leaves the busy state; the failure keeps
// the cause. Any other answer lets the command go on.
Status EndIfMasterMissing(Ui& ui, const std::string& path);

// Whether a listing of `path` finds an ordinary file there: a regular file (a link to one
// counts) whose name does not begin with "." (hidden on this platform).
bool ListsAsOrdinaryFile(std::string_view path);

// Deletes the file at `path` when it lists as an ordinary file and is empty, and is none of
// `kept`; a master data file left empty by a failed command goes this way. Any failure
// leaves it be.
void DeleteIfEmpty(std::string_view path, const KeptFiles& kept = {});

}  // namespace tarvik
