// Held folders on POSIX systems: a descriptor of the folder, and the calls made from it.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <utility>

#include "io/disk_changes.h"
#include "io/failures.h"
#include "io/folder.h"
#include "io/posix_calls.h"

namespace tarvik {

using posix::InfoOfStat;
using posix::NothingThere;
using posix::OpenDescriptor;
using posix::OperationError;
using posix::Place;
using posix::PlaceIn;

namespace {

// The kinds of file system (statfs's f_type) held in memory: tmpfs and ramfs.
constexpr std::uint64_t kMemoryFileSystems[] = {0x01021994, 0x858458f6};

// Why the folder at `path` could not be held, from the system's reason and, for a reason that
// says only that it is no folder, what stands there (`at`, not followed).
Error FolderNotHeld(std::string path, int error_number, Place at) {
  // ENOTDIR counts as nothing there too, but after an open with O_DIRECTORY it may mean that a
  // file or a link stands at the name, so it goes on to the look below.
  if (NothingThere(error_number) && error_number != ENOTDIR) {
    return Error{std::move(path), kNoSuchFolder, ErrorKind::kNotFound};
  }
  // Refused without following, a link looks like no folder at all.
  if (error_number == ENOTDIR || error_number == ELOOP) {
    struct stat info {};
    // This call may overwrite errno, but the cause came in as error_number: when the look fails
    // too, the reason of the open is what gets reported.
    if (::fstatat(at.folder, at.name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(info.st_mode)) {
        return Error{std::move(path), kFolderIsALink, ErrorKind::kLinkInTheWay};
      }
      return Error{std::move(path), kNotAFolder, ErrorKind::kOther};
    }
  }
  return OperationError(PathFromText(path), FileOp::kOpen, error_number);
}

}  // namespace

Result<Folder> Folder::Hold(std::string path) {
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  int descriptor = OpenDescriptor(path.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (descriptor < 0) {
    int error_number = errno;
    // `path` is copied here, not moved: the Place points into its characters and is still read
    // inside the call.
    return FolderNotHeld(path, error_number, Place{AT_FDCWD, path.c_str()});
  }
  return Folder(descriptor, std::move(path));
}

Result<Folder> Folder::HoldWithin(const Folder& parent, std::string_view name) {
  std::string path = parent.PathOf(name);
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  // A string_view need not end in a zero byte, which the system call relies on. This copy does,
  // and it must outlive `place`, which points into it.
  std::string name_text(name);
  Place place = PlaceIn(parent, name_text);
  int descriptor = OpenDescriptor(place, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
  if (descriptor < 0) {
    int error_number = errno;
    // `path` can be moved here, because `place` points into name_text instead.
    return FolderNotHeld(std::move(path), error_number, place);
  }
  return Folder(descriptor, std::move(path));
}

Folder Folder::Absent(std::string path) {
  // Without a handle, PlaceIn and PlaceOf give a place with an empty name, for which the system
  // answers ENOENT. So a look finds a missing entry, while making or removing one fails.
  Folder folder(File::kNoHandle, std::move(path));
  folder.exists_ = false;
  return folder;
}

bool Folder::InMemory() const {
  struct statfs system {};
  if (handle_ == File::kNoHandle || ::fstatfs(handle_, &system) != 0) return false;
  auto kind = static_cast<std::uint64_t>(system.f_type);
  return std::find(std::begin(kMemoryFileSystems), std::end(kMemoryFileSystems), kind) !=
         std::end(kMemoryFileSystems);
}

Result<EntryInfo> StatWithinNoFollow(const Folder& folder, std::string_view name) {
  std::string name_text(name);
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, folder.PathOf(name)));
  struct stat info {};
  Place place = PlaceIn(folder, name_text);
  if (::fstatat(place.folder, place.name, &info, AT_SYMLINK_NOFOLLOW) == 0) return InfoOfStat(info);
  // Taken at once, since building the path and the error text below may change errno.
  int error_number = errno;
  if (NothingThere(error_number)) return EntryInfo{};
  return OperationError(PathFromText(folder.PathOf(name)), FileOp::kStat, error_number);
}

Status MakeDirectoryWithin(const Folder& folder, std::string_view name) {
  std::string name_text(name);
  TARVIK_TRY(PassFaultPoint(FileOp::kMakeDirectory, folder.PathOf(name)));
  Place place = PlaceIn(folder, name_text);
  // The umask of the process takes its bits away from 0777: with 022 the folder gets 0755.
  if (::mkdirat(place.folder, place.name, 0777) == 0) {
    // Told only after success, and with the disk path: after ShowAs, PathOf would name the shown
    // place.
    TellDiskChange({DiskChangeKind::kMakeFolder, folder.DiskPathOf(name)});
    return {};
  }
  int error_number = errno;
  return OperationError(PathFromText(folder.PathOf(name)), FileOp::kMakeDirectory, error_number);
}

Status RemoveWithin(const Folder& folder, std::string_view name, bool is_folder) {
  std::string name_text(name);
  TARVIK_TRY(PassFaultPoint(FileOp::kRemove, folder.PathOf(name)));
  Place place = PlaceIn(folder, name_text);
  // AT_REMOVEDIR makes this act as rmdir, which fails on a folder that still has entries; without
  // the flag a folder is refused.
  if (::unlinkat(place.folder, place.name, is_folder ? AT_REMOVEDIR : 0) == 0) {
    TellDiskChange({DiskChangeKind::kRemove, folder.DiskPathOf(name)});
    return {};
  }
  int error_number = errno;
  return OperationError(PathFromText(folder.PathOf(name)), FileOp::kRemove, error_number);
}

Status RenameWithin(const Folder& from, std::string_view from_name, const Folder& to,
                    std::string_view to_name, bool replace) {
  std::string from_text(from_name);
  std::string to_text(to_name);
  TARVIK_TRY(PassFaultPoint(FileOp::kRename, from.PathOf(from_name)));
  Place source = PlaceIn(from, from_text);
  Place target = PlaceIn(to, to_text);
  auto rename = [&](unsigned flags) {
    return ::renameat2(source.folder, source.name, target.folder, target.name, flags);
  };
  // RENAME_NOREPLACE has the kernel check the name and rename in one step, failing with EEXIST
  // when the name is taken.
  int result = rename(replace ? 0 : RENAME_NOREPLACE);
  // A file system that cannot refuse a taken name by itself: the name is looked at first.
  if (result != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
    struct stat info {};
    if (::fstatat(target.folder, target.name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      // `result` is still not 0, so the failure path below reports this errno: a taken name,
      // rather than the EINVAL or ENOSYS of the first call.
      errno = EEXIST;
    } else {
      // EINVAL can have another cause, such as a folder moved into itself. This plain rename then
      // fails as well, and its errno is the one reported.
      result = rename(0);
    }
  }
  if (result == 0) {
    TellDiskChange({DiskChangeKind::kRename, from.DiskPathOf(from_name), to.DiskPathOf(to_name)});
    return {};
  }
  int error_number = errno;
  return OperationError(PathFromText(from.PathOf(from_name)), FileOp::kRename, error_number);
}

Result<bool> ExchangeWithin(const Folder& folder, std::string_view a, std::string_view b) {
  std::string a_text(a);
  std::string b_text(b);
  TARVIK_TRY(PassFaultPoint(FileOp::kRename, folder.PathOf(a)));
  Place first = PlaceIn(folder, a_text);
  Place second = PlaceIn(folder, b_text);
  // Both names must exist for a swap: a missing one gives ENOENT, which is returned as an error
  // and not as false.
  if (::renameat2(first.folder, first.name, second.folder, second.name, RENAME_EXCHANGE) == 0) {
    TellDiskChange({DiskChangeKind::kExchange, folder.DiskPathOf(a), folder.DiskPathOf(b)});
    return true;
  }
  int error_number = errno;
  // These stand for a swap that is not supported, which is an answer for the caller and not a
  // failure.
  if (error_number == EINVAL || error_number == ENOSYS || error_number == EOPNOTSUPP) return false;
  return OperationError(PathFromText(folder.PathOf(a)), FileOp::kRename, error_number);
}

}  // namespace tarvik
