#pragma once
// The program directory: the root of the extracted tree when no other folder is named.

#include <filesystem>
#include <string_view>

namespace tarvik {

// The name of the program directory inside the user's data folder.
inline constexpr std::string_view kDataFolderName = "Tarvik";

// The folder that holds the executable, while the user may write there (a copy in a folder
// of one's own). An installed copy (/usr/bin) writes into Tarvik in the user's data folder
// instead: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share. Without
// either, the executable's folder stays, and writing there fails with its cause.
std::filesystem::path ChooseProgramDirectory(const std::filesystem::path& executable_folder,
                                             bool executable_folder_writable,
                                             std::string_view xdg_data_home, std::string_view home);

}  // namespace tarvik
