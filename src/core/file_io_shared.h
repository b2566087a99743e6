#pragma once
// What the file layers of every platform share.

#include "core/file_io.h"

namespace tarvik {

Error EndOfFileError(const fs::path& path);
Error KeptFileError(const fs::path& path, const std::string& what);

}  // namespace tarvik
