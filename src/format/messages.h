#pragma once
// The status-line texts of the Extract command, and those that the Create command shares.

#include <string_view>

namespace tarvik {

inline constexpr std::string_view kMessageFileDoesntExist = "The file doesn't exist.";
inline constexpr std::string_view kMessageFileCantBeRead = "The file can't be read";
inline constexpr std::string_view kMessageCheckingStructure = "Checking file structure...";
inline constexpr std::string_view kMessageDataFilesExtracted = "Data files are extracted";
// An extraction that would overwrite changed tree files and was told not to.
inline constexpr std::string_view kMessageChangedFilesKept =
    "Nothing is extracted: files of the tree were changed";

}  // namespace tarvik
