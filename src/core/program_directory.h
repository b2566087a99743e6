#pragma once
// The program directory: the root of the extracted tree when no other folder is named.

#include <filesystem>
#include <string_view>

#include "io/error.h"

namespace tarvik {

// The name of the program directory inside the user's data folder.
inline constexpr std::string_view kDataFolderName = "Tarvik";

// Whether a folder belongs to the system, as the folder of an installed copy does: below /usr
// or /opt, or the bin folder of the prefix the build was configured to install into. The
// package manager owns such folders; nothing is ever written below them.
bool IsSystemFolder(const std::filesystem::path& folder,
                    const std::filesystem::path& installed_bin_folder);

// Whether `folder` is `root` or lies below it, its names compared as the platform's file
// system compares them (without regard to case on Windows).
bool IsFolderWithin(const std::filesystem::path& folder, const std::filesystem::path& root);

// The user's data folder on Linux: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; none (an empty path) without either.
std::filesystem::path UserDataFolder(std::string_view xdg_data_home, std::string_view home);

// The folder that holds the executable, while it is a folder of the user's own that the user
// may write (a copy in a folder of one's own). A copy in a folder of the system (on Windows:
// Program Files, or the user's own folder of installed programs), or in one the user may not
// write, writes into Tarvik in the user's data folder instead (UserDataFolder on Linux,
// %LOCALAPPDATA% on Windows). Without one, a copy of one's own keeps the executable's folder
// (and writing there fails with its cause); a copy in a folder of the system has no program
// directory at all (an empty path), and a command needs --tree.
std::filesystem::path ChooseProgramDirectory(const std::filesystem::path& executable_folder,
                                             bool in_system_folder, bool executable_folder_writable,
                                             const std::filesystem::path& user_data_folder);

// The failure of a command that has no tree folder (ChooseProgramDirectory gave none).
Error NoTreeFolder();

// Fails unless `tree` names a folder that exists (a link given as the tree is followed):
// status and the rebuild read a tree, and check for it before they touch any file.
Status CheckTreeFolder(const std::filesystem::path& tree);

// Makes the tree folder, with the folders above it that are missing; an extraction does so
// only once it is about to write.
Status MakeTreeFolder(const std::filesystem::path& tree);

}  // namespace tarvik
