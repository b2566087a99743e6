#pragma once
// Whether a typed master data file path names a file that exists, judged by a listing of
// the path as the file system stores it.

#include <string>
#include <string_view>

#include "io/error.h"
#include "io/kept_files.h"
#include "io/path_separator.h"

namespace tarvik {

enum class PathCheck { kSkipped, kFound, kMissing };

// kSkipped for a path of 2 characters or fewer, one that ends in a separator or has none;
// kFound when the listing of the path finds an ordinary file (not a directory, not hidden
// or system) under its name part; kMissing otherwise, also when the listing fails. Never
// opens the file.
PathCheck CheckMasterPath(std::string_view path);

// Whether a listing of `path` finds an ordinary file under the path's name part.
bool ListsAsOrdinaryFile(std::string_view path);

// Deletes the file at `path` when it lists as an ordinary file and is empty, and is none of
// `kept`; an empty <master>.NEW left by a failed command goes this way. Any failure leaves it
// be.
void DeleteIfEmpty(std::string_view path, const KeptFiles& kept = {});

}  // namespace tarvik
