// Paths and their text on POSIX systems, where a path is its bytes.

#include "io/path_text.h"

namespace tarvik {

// A path here is its bytes as they are: no conversion.
fs::path PathFromText(std::string_view text) { return fs::path(text); }
std::string TextOfPath(const fs::path& path) { return path.string(); }

}  // namespace tarvik
