#include "core/program_directory.h"

#include <algorithm>
#include <array>

#include "io/file_io.h"

namespace tarvik {
namespace {

// The folders whose every subfolder belongs to the system.
constexpr std::array<std::string_view, 2> kSystemFolders = {"/usr", "/opt"};

bool IsBelow(const std::filesystem::path& folder, const std::filesystem::path& root) {
  return std::mismatch(root.begin(), root.end(), folder.begin(), folder.end()).first == root.end();
}

}  // namespace

bool IsSystemFolder(const std::filesystem::path& folder,
                    const std::filesystem::path& installed_bin_folder) {
  std::filesystem::path normal = folder.lexically_normal();
  for (std::string_view system_folder : kSystemFolders) {
    if (IsBelow(normal, std::filesystem::path(system_folder))) return true;
  }
  return !installed_bin_folder.empty() && normal == installed_bin_folder.lexically_normal();
}

Error NoTreeFolder() {
  return Error{"",
               "there is no folder for the tree: this copy lies in a folder of the system, and "
               "neither XDG_DATA_HOME nor HOME names a data folder of the user's; name one with "
               "--tree",
               ErrorKind::kNotFound};
}

Status CheckTreeFolder(const std::filesystem::path& tree) {
  if (tree.empty()) return NoTreeFolder();
  TARVIK_ASSIGN(entry, StatEntry(tree));
  if (entry.kind == EntryKind::kMissing) {
    return Error{TextOfPath(tree), "no such folder", ErrorKind::kNotFound};
  }
  if (entry.kind != EntryKind::kDirectory) {
    return Error{TextOfPath(tree), "not a folder", ErrorKind::kOther};
  }
  return {};
}

Status MakeTreeFolder(const std::filesystem::path& tree) { return MakeDirectoryAndParents(tree); }

std::filesystem::path ChooseProgramDirectory(const std::filesystem::path& executable_folder,
                                             bool in_system_folder, bool executable_folder_writable,
                                             std::string_view xdg_data_home,
                                             std::string_view home) {
  if (!in_system_folder && executable_folder_writable) return executable_folder;
  std::filesystem::path data_home(xdg_data_home);
  if (data_home.is_absolute()) return data_home / kDataFolderName;
  std::filesystem::path home_folder(home);
  if (home_folder.is_absolute()) return home_folder / ".local" / "share" / kDataFolderName;
  return in_system_folder ? std::filesystem::path() : executable_folder;
}

}  // namespace tarvik
