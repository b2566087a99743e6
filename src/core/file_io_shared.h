#pragma once
// What the file layers of every platform share.

#include "core/file_io.h"

namespace tarvik {

// What opening without following links says when a link stands at the path.
inline constexpr char kLinkInTheWay[] =
    "open failed: a link stands there, and nothing is written through a link";

Error EndOfFileError(const fs::path& path);
Error KeptFileError(const fs::path& path, const std::string& what);

}  // namespace tarvik
