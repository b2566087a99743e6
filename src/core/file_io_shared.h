#pragma once
// What the file layers of every platform share.

#include "core/file_io.h"

namespace tarvik {

Error EndOfFileError(const fs::path& path);

}  // namespace tarvik
