#pragma once
// What the file layers of every platform share.

#include "io/fault_injection.h"
#include "io/file_io.h"

namespace tarvik {

// What opening without following links says when a link stands at the path.
inline constexpr char kLinkInTheWay[] =
    "open failed: a link stands there, and nothing is written through a link";

// What holding a type folder without following links says when a link stands there.
inline constexpr char kFolderIsALink[] =
    "the folder is a link; extraction writes nothing through a link";

// The failure that an injected fault gives: the platform's input/output error.
Error InjectedError(const fs::path& path, FileOp op);
Error EndOfFileError(const fs::path& path);
Error KeptFileError(const fs::path& path, const std::string& what);

}  // namespace tarvik
