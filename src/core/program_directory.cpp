/*
 * Settles which folder holds the tree, then checks it or makes it. The choice rests on the
 * arguments alone: the caller passes in whether the executable's folder is a system one and
 * writable, and the user's data folder. An empty path stands for "no folder" throughout, and
 * CheckTreeFolder turns it into the NoTreeFolder failure.
 */
#include "core/program_directory.h"

#include <algorithm>
#include <array>

#include "io/entries.h"
#include "io/entry_info.h"
#include "io/path_text.h"

namespace tarvik {
namespace {

// The folders whose every subfolder belongs to the system.
constexpr std::array<std::string_view, 2> kSystemFolders = {"/usr", "/opt"};

}  // namespace

bool IsFolderWithin(const std::filesystem::path& folder, const std::filesystem::path& root) {
  std::filesystem::path normal_folder = folder.lexically_normal();
  std::filesystem::path normal_root = root.lexically_normal();
  auto same_name = [](const std::filesystem::path& a, const std::filesystem::path& b) {
    return SameFileName(TextOfPath(a), TextOfPath(b));
  };
  // A root given with a closing separator has an empty last name, which any folder matches.
  if (!normal_root.has_filename()) normal_root = normal_root.parent_path();
  // Whole names are compared, not characters: "/usr/local" lies within "/usr", but "/usrlocal"
  // does not. A folder shorter than the root ends the walk early and is not within it.
  return std::mismatch(normal_root.begin(), normal_root.end(), normal_folder.begin(),
                       normal_folder.end(), same_name)
             .first == normal_root.end();
}

bool IsSystemFolder(const std::filesystem::path& folder,
                    const std::filesystem::path& installed_bin_folder) {
  for (std::string_view system_folder : kSystemFolders) {
    if (IsFolderWithin(folder, std::filesystem::path(system_folder))) return true;
  }
  // Only the bin folder itself counts here, not the folders below it; an empty path means there is
  // none to compare.
  return !installed_bin_folder.empty() &&
         folder.lexically_normal() == installed_bin_folder.lexically_normal();
}

Error NoTreeFolder() {
  return Error{"",
               "there is no folder for the tree: this copy lies in a folder of the system, and "
               "neither XDG_DATA_HOME nor HOME names a data folder of the user's; name one with "
               "--tree",
               ErrorKind::kNotFound};
}

Status CheckTreeFolder(const std::filesystem::path& tree) {
  // Tested before the path is looked up, so that the user is told to give --tree.
  if (tree.empty()) return NoTreeFolder();
  TARVIK_ASSIGN(entry, StatEntry(tree));
  // A missing path arrives as a kind of entry, not as a failed call, so it needs its own error.
  if (entry.kind == EntryKind::kMissing) {
    return Error{TextOfPath(tree), "no such folder", ErrorKind::kNotFound};
  }
  if (entry.kind != EntryKind::kDirectory) {
    return Error{TextOfPath(tree), "not a folder", ErrorKind::kOther};
  }
  return {};
}

Status MakeTreeFolder(const std::filesystem::path& tree) { return MakeDirectoryAndParents(tree); }

std::filesystem::path UserDataFolder(std::string_view xdg_data_home, std::string_view home) {
  std::filesystem::path data_home(xdg_data_home);
  // A relative or empty value is passed over: with "data" and "/home/u" the result is
  // "/home/u/.local/share".
  if (data_home.is_absolute()) return data_home;
  std::filesystem::path home_folder(home);
  if (home_folder.is_absolute()) return home_folder / ".local" / "share";
  return {};
}

std::filesystem::path ChooseProgramDirectory(const std::filesystem::path& executable_folder,
                                             bool in_system_folder, bool executable_folder_writable,
                                             const std::filesystem::path& user_data_folder) {
  // Being a system folder outweighs being writable, so a copy in /usr/bin run with the right to
  // write there still uses the data folder.
  if (!in_system_folder && executable_folder_writable) return executable_folder;
  if (!user_data_folder.empty()) return user_data_folder / kDataFolderName;
  return in_system_folder ? std::filesystem::path() : executable_folder;
}

}  // namespace tarvik
