/*
 * Turns paths and held folders into the pair of folder descriptor and name that calls such as
 * openat take, and turns the system's answers into the program's own entries and errors. PlaceOf
 * and PlaceIn choose the pair, OpenDescriptor opens it, and InfoOfStat and OperationError
 * translate results. A Place borrows the caller's text, so that text must outlive it.
 */
#include "io/posix_calls.h"

#include <fcntl.h>

#include <cstring>

#include "io/failures.h"
#include "io/folder.h"

namespace tarvik {
namespace posix {
namespace {

// The place of nothing: a call there finds no entry (an empty name is no name), for the files
// of a folder that is not there.
constexpr Place kNowhere = {AT_FDCWD, ""};

}  // namespace

Error OperationError(const fs::path& path, FileOp op, int error_number) {
  return Error{path.string(),
               std::string(FileOpName(op)) + " failed: " + std::strerror(error_number),
               KindOfErrno(error_number)};
}

Error OperationError(const fs::path& path, FileOp op, const std::error_code& error) {
  return OperationError(path, op, error.value());
}

FileIdentity IdentityOf(const struct stat& info) {
  // An inode number is unique only within its file system, so the device number goes with it.
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

EntryInfo InfoOfStat(const struct stat& info) {
  EntryInfo entry;
  if (S_ISREG(info.st_mode)) {
    entry.kind = EntryKind::kRegularFile;
  } else if (S_ISDIR(info.st_mode)) {
    entry.kind = EntryKind::kDirectory;
  } else if (S_ISLNK(info.st_mode)) {
    entry.kind = EntryKind::kLink;
  } else {
    entry.kind = EntryKind::kOther;
  }
  entry.length = static_cast<std::uint64_t>(info.st_size);
  entry.identity = IdentityOf(info);
  return entry;
}

bool NothingThere(int error_number) { return error_number == ENOENT || error_number == ENOTDIR; }

Place PlaceOf(const std::string& path, const Folder* within) {
  // Tested before the name: NameWithin also gives null for a folder without a handle, and the
  // whole path would then be used from the working directory.
  if (within != nullptr && within->handle() == File::kNoHandle) return kNowhere;
  const char* name = within != nullptr ? within->NameWithin(path) : nullptr;
  if (name != nullptr) return {within->handle(), name};
  return {AT_FDCWD, path.c_str()};
}

Place PlaceIn(const Folder& folder, const std::string& name) {
  if (folder.handle() == File::kNoHandle) return kNowhere;
  return {folder.handle(), name.c_str()};
}

int OpenDescriptor(Place place, int flags, std::uint32_t mode) {
  return RetryOnInterrupt([&] {
    // O_CLOEXEC is added for every caller, so that a program started by exec does not inherit the
    // descriptor.
    return ::openat(place.folder, place.name, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  });
}

int OpenDescriptor(const char* path, int flags, std::uint32_t mode) {
  return OpenDescriptor(Place{AT_FDCWD, path}, flags, mode);
}

int InjectedErrorNumber(FileOp op) {
  int reason = InjectedReason(op);
  // A reason of 0 would read as success in the error text, so EIO takes its place.
  return reason != 0 ? reason : EIO;
}

}  // namespace posix

Error InjectedError(const fs::path& path, FileOp op) {
  return posix::OperationError(path, op, posix::InjectedErrorNumber(op));
}

}  // namespace tarvik
