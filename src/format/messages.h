#pragma once
// The status-line texts of the Extract and Create commands.

#include <string_view>

namespace tarvik {

inline constexpr std::string_view kMessageFileDoesntExist = "The file doesn't exist.";
inline constexpr std::string_view kMessageFileCantBeRead = "The file can't be read";
inline constexpr std::string_view kMessageCheckingStructure = "Checking file structure...";
inline constexpr std::string_view kMessageDataFilesExtracted = "Data files are extracted";
inline constexpr std::string_view kMessageNewMasterCreated = "The new master data file is created";
inline constexpr std::string_view kMessageMasterUpdated = "The master data file is updated";
// An extraction that would overwrite changed tree files and was told not to.
inline constexpr std::string_view kMessageChangedFilesKept =
    "Nothing is extracted: files of the tree were changed";

}  // namespace tarvik
