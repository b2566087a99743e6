// Held folders on Windows, where a folder is its path alone.

#include <utility>

#include "io/entries.h"
#include "io/failures.h"
#include "io/folder.h"
#include "io/windows_calls.h"

namespace tarvik {

using windows::LookAt;
using windows::OperationError;

namespace {

// Whether a folder stands at `path` (as text), by a look that follows a link or not.
Status CheckFolderAt(const std::string& path, bool follow) {
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  TARVIK_ASSIGN(entry, LookAt(PathFromText(path), follow));
  switch (entry.kind) {
    case EntryKind::kDirectory:
      return {};
    case EntryKind::kMissing:
      return Error{path, kNoSuchFolder, ErrorKind::kNotFound};
    case EntryKind::kLink:
      return Error{path, kFolderIsALink, ErrorKind::kLinkInTheWay};
    default:
      return Error{path, kNotAFolder, ErrorKind::kOther};
  }
}

}  // namespace

// No folder is held here: its files are reached by their whole paths (see Folder), once a look
// found a folder there. A link where none may stand is refused all the same.
Result<Folder> Folder::Hold(std::string path) {
  TARVIK_TRY(CheckFolderAt(path, true));
  return Folder(File::kNoHandle, std::move(path));
}

Result<Folder> Folder::HoldWithin(const Folder& parent, std::string_view name) {
  std::string path = parent.PathOf(name);
  TARVIK_TRY(CheckFolderAt(path, false));
  return Folder(File::kNoHandle, std::move(path));
}

// No file system of this system is told to be held in memory.
bool Folder::InMemory() const { return false; }

// Every folder here is its path alone, reached by its whole path.
Folder Folder::Absent(std::string path) {
  Folder folder(File::kNoHandle, std::move(path));
  folder.exists_ = false;
  return folder;
}

Result<EntryInfo> StatWithinNoFollow(const Folder& folder, std::string_view name) {
  return LookAt(PathFromText(folder.PathOf(name)), false);
}

Status MakeDirectoryWithin(const Folder& folder, std::string_view name) {
  return MakeDirectory(PathFromText(folder.PathOf(name)));
}

Status RemoveWithin(const Folder& folder, std::string_view name, bool is_folder) {
  fs::path path = PathFromText(folder.PathOf(name));
  if (!is_folder) return RemoveFile(path);
  TARVIK_TRY(PassFaultPoint(FileOp::kRemove, path));
  if (!::RemoveDirectoryW(path.c_str())) {
    DWORD code = ::GetLastError();
    return OperationError(path, FileOp::kRemove, code);
  }
  return {};
}

Status RenameWithin(const Folder& from, std::string_view from_name, const Folder& to,
                    std::string_view to_name, bool replace) {
  fs::path from_path = PathFromText(from.PathOf(from_name));
  fs::path to_path = PathFromText(to.PathOf(to_name));
  return replace ? RenameFile(from_path, to_path) : RenameWithoutReplacing(from_path, to_path);
}

// The system has no call that swaps two names.
Result<bool> ExchangeWithin(const Folder& /*folder*/, std::string_view /*a*/,
                            std::string_view /*b*/) {
  return false;
}

}  // namespace tarvik
