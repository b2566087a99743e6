#include "core/program_directory.h"

namespace tarvik {

std::filesystem::path ChooseProgramDirectory(const std::filesystem::path& executable_folder,
                                             bool executable_folder_writable,
                                             std::string_view xdg_data_home,
                                             std::string_view home) {
  if (executable_folder_writable) return executable_folder;
  std::filesystem::path data_home(xdg_data_home);
  if (data_home.is_absolute()) return data_home / kDataFolderName;
  std::filesystem::path home_folder(home);
  if (home_folder.is_absolute()) return home_folder / ".local" / "share" / kDataFolderName;
  return executable_folder;
}

}  // namespace tarvik
