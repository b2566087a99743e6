#pragma once
// The files one rebuild works with: which file an update replaces, where its work files lie,
// and the lock that lets only one rebuild of a master data file run at a time.

#include <filesystem>
#include <string>

#include "io/error.h"
#include "io/file.h"

namespace tarvik {

struct RebuildFiles {
  // The file that the new data replaces: the master data file, or, when its path is a link,
  // the file that the link leads to (the link itself stays a link).
  std::filesystem::path target;
  // new_data_file: <master>.NEW in create mode, <master>.TEMP in update mode.
  std::filesystem::path new_datafile;
  // The file written: <master>.NEW.TEMP in create mode, which takes the name <master>.NEW when
  // whole, and <master>.TEMP in update mode.
  std::filesystem::path written;
  // <master>.BAK, and <master>.BAK.TEMP where it is linked or copied to first.
  std::filesystem::path backup;
  std::filesystem::path backup_copy;
  // <master>.ORIG, and <master>.ORIG.TEMP where it is copied to first.
  std::filesystem::path original;
  std::filesystem::path original_copy;
};

// The files of a rebuild of `master` (the path as typed). The suffixes are appended to the
// path as typed, unless it is a link whose folder lies on another file system than the file
// it leads to: an update's work files must lie on the file system of the file they replace,
// so they then lie beside that file.
Result<RebuildFiles> PlanRebuildFiles(const std::string& master, bool update);

// Opens the master data file for reading and locks it for the whole rebuild. A second rebuild
// of the same file, from this or another process, fails at once instead of waiting.
Result<File> OpenAndLockMaster(const std::string& master);

}  // namespace tarvik
