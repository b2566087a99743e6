#pragma once
// Paths and their text: the one way from a text in UTF-8 to a path and back, on every platform.

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik {

namespace fs = std::filesystem;

// The path that a text in UTF-8 names. Paths are kept as UTF-8 text by the tool (names from a
// listing, typed paths, arguments); this is the one way from such a text to a path, on every
// platform. A path's text is TextOfPath.
fs::path PathFromText(std::string_view text);
std::string TextOfPath(const fs::path& path);

}  // namespace tarvik
