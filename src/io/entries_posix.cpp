// Entries on POSIX systems, looked at, listed, made, removed, renamed and linked by the
// system's own calls.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "io/disk_changes.h"
#include "io/entries.h"
#include "io/failures.h"
#include "io/fault_injection.h"
#include "io/folder.h"
#include "io/posix_calls.h"

namespace tarvik {

using posix::InfoOfStat;
using posix::NothingThere;
using posix::OpenDescriptor;
using posix::OperationError;
using posix::Place;
using posix::PlaceIn;
using posix::PlaceOf;

Result<EntryInfo> StatEntry(const fs::path& path) { return StatEntryText(TextOfPath(path)); }

Result<EntryInfo> StatEntryText(const std::string& path, const Folder* within) {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, path));
  struct stat info {};
  Place place = PlaceOf(path, within);
  if (::fstatat(place.folder, place.name, &info, 0) == 0) return InfoOfStat(info);
  int error_number = errno;
  if (NothingThere(error_number)) return EntryInfo{};
  return OperationError(PathFromText(path), FileOp::kStat, error_number);
}

Result<EntryInfo> StatEntryNoFollow(const fs::path& path) {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, path));
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return InfoOfStat(info);
  int error_number = errno;
  if (NothingThere(error_number)) return EntryInfo{};
  return OperationError(path, FileOp::kStat, error_number);
}

Result<fs::path> ResolveLinks(const fs::path& path) {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, path));
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    int error_number = errno;
    return OperationError(path, FileOp::kStat, error_number);
  }
  return fs::path(resolved);
}

std::optional<std::string> ListedOrdinaryFileName(const fs::path& path) {
  constexpr char kHiddenNamePrefix = '.';
  std::string name = path.filename().string();
  if (name.empty() || name.front() == kHiddenNamePrefix) return std::nullopt;
  auto info = StatEntry(path);
  if (!info.ok() || info->kind != EntryKind::kRegularFile) return std::nullopt;
  return name;
}

bool SameFileName(std::string_view a, std::string_view b) { return a == b; }

namespace {

// The names of an open listing, which this closes.
Result<std::vector<std::string>> ReadListing(DIR* listing, const fs::path& directory) {
  std::vector<std::string> names;
  // readdir answers no entry both at the end and when it fails; only errno, cleared before
  // each call, tells them apart.
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  int error_number = errno;
  ::closedir(listing);
  if (error_number != 0) return OperationError(directory, FileOp::kList, error_number);
  return names;
}

}  // namespace

// Read with readdir rather than std::filesystem's directory iterator, which builds a path
// object for every entry: for the thousands of files of a tree that is most of what a status
// or a rebuild does besides reading the files.
Result<std::vector<std::string>> ListDirectory(const fs::path& directory) {
  TARVIK_TRY(PassFaultPoint(FileOp::kList, directory));
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) {
    int error_number = errno;
    return OperationError(directory, FileOp::kList, error_number);
  }
  return ReadListing(listing, directory);
}

// The listing reads a second open description of the folder, with a position of its own.
Result<std::vector<std::string>> ListDirectory(const Folder& folder) {
  fs::path directory = PathFromText(folder.path());
  TARVIK_TRY(PassFaultPoint(FileOp::kList, directory));
  int descriptor = OpenDescriptor(PlaceIn(folder, "."), O_RDONLY | O_DIRECTORY, 0);
  DIR* listing = descriptor < 0 ? nullptr : ::fdopendir(descriptor);
  if (listing == nullptr) {
    int error_number = errno;
    if (descriptor >= 0) ::close(descriptor);
    return OperationError(directory, FileOp::kList, error_number);
  }
  return ReadListing(listing, directory);
}

Status MakeDirectory(const fs::path& path) {
  TARVIK_TRY(PassFaultPoint(FileOp::kMakeDirectory, path));
  std::error_code error;
  // A directory that is there already is not made: that is the failure "File exists", as it
  // is for any other entry of that name.
  if (!fs::create_directory(path, error) && !error) {
    error = std::make_error_code(std::errc::file_exists);
  }
  if (error) return OperationError(path, FileOp::kMakeDirectory, error);
  TellDiskChange({DiskChangeKind::kMakeFolder, path.native()});
  return {};
}

bool MayWriteInto(const fs::path& directory) {
  if (InjectedFault(FileOp::kStat)) return false;
  return ::access(directory.c_str(), W_OK) == 0;
}

Status RemoveFile(const fs::path& path) { return RemoveFileText(TextOfPath(path)); }

Status RemoveFileText(const std::string& path, const Folder* within) {
  TARVIK_TRY(PassFaultPoint(FileOp::kRemove, path));
  // unlink, not std::filesystem::remove: that one would also remove an empty directory
  // standing in the file's place, and answer a file that is not there as removed.
  Place place = PlaceOf(path, within);
  if (::unlinkat(place.folder, place.name, 0) != 0) {
    int error_number = errno;
    return OperationError(PathFromText(path), FileOp::kRemove, error_number);
  }
  if (ObservingDiskChanges()) {
    const char* name = within != nullptr ? within->NameWithin(path) : nullptr;
    TellDiskChange({DiskChangeKind::kRemove, name != nullptr ? within->DiskPathOf(name) : path});
  }
  return {};
}

namespace {

// Whether this process may write the `what` ("file", "folder") at `path`: the system allows it
// `access` for this user, and not every write permission bit is off (which the superuser would
// pass over).
Status CheckMayWrite(const fs::path& path, std::string_view what, int access) {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, path));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    int error_number = errno;
    return OperationError(path, FileOp::kStat, error_number);
  }
  std::string the = "the " + std::string(what);
  if ((info.st_mode & 0222) == 0) {
    return Error{path.string(), the + " is read-only", ErrorKind::kReadOnly};
  }
  if (::faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) != 0) {
    int error_number = errno;
    return Error{path.string(), the + " may not be written: " + std::strerror(error_number),
                 KindOfErrno(error_number)};
  }
  return {};
}

}  // namespace

Status CheckWritable(const fs::path& path) { return CheckMayWrite(path, "file", W_OK); }

Status CheckFolderWritable(const fs::path& folder) {
  return CheckMayWrite(folder, "folder", W_OK | X_OK);
}

Status RenameFile(const fs::path& from, const fs::path& to) {
  TARVIK_TRY(PassFaultPoint(FileOp::kRename, from));
  std::error_code error;
  fs::rename(from, to, error);
  if (error) return OperationError(from, FileOp::kRename, error);
  TellDiskChange({DiskChangeKind::kRename, from.native(), to.native()});
  return {};
}

Status RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  TARVIK_TRY(PassFaultPoint(FileOp::kRename, from));
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    TellDiskChange({DiskChangeKind::kRename, from.native(), to.native()});
    return {};
  }
  int rename_error = errno;
  if (rename_error != EINVAL && rename_error != ENOSYS) {
    return OperationError(from, FileOp::kRename, rename_error);
  }
  // A file system that cannot rename without replacing: a hard link gives the name only
  // when it is free, then the first name goes; without hard links either, the name is
  // looked at first.
  if (::link(from.c_str(), to.c_str()) == 0) {
    TellDiskChange({DiskChangeKind::kLink, from.native(), to.native()});
    if (::unlink(from.c_str()) != 0) {
      int unlink_error = errno;
      return OperationError(from, FileOp::kRename, unlink_error);
    }
    TellDiskChange({DiskChangeKind::kRemove, from.native()});
    return {};
  }
  int link_error = errno;
  if (link_error == EEXIST) return OperationError(to, FileOp::kRename, link_error);
  struct stat existing {};
  if (::lstat(to.c_str(), &existing) == 0) return OperationError(to, FileOp::kRename, EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    int error_number = errno;
    return OperationError(from, FileOp::kRename, error_number);
  }
  TellDiskChange({DiskChangeKind::kRename, from.native(), to.native()});
  return {};
}

Status LinkFile(const fs::path& existing, const fs::path& link) {
  TARVIK_TRY(PassFaultPoint(FileOp::kLink, link));
  std::error_code error;
  fs::create_hard_link(existing, link, error);
  if (error) return OperationError(link, FileOp::kLink, error);
  TellDiskChange({DiskChangeKind::kLink, existing.native(), link.native()});
  return {};
}

Status SyncDirectory(const fs::path& directory) {
  TARVIK_TRY(PassFaultPoint(FileOp::kFlush, directory));
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    int error_number = errno;
    return OperationError(directory, FileOp::kFlush, error_number);
  }
  int result = ::fsync(descriptor);
  int error_number = errno;
  ::close(descriptor);
  if (result != 0) return OperationError(directory, FileOp::kFlush, error_number);
  TellDiskChange({DiskChangeKind::kFlushFolder, directory.native()});
  return {};
}

}  // namespace tarvik
