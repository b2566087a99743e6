// File on POSIX systems: a descriptor, read and written at offsets, and the kernel's copy call.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "io/disk_changes.h"
#include "io/failures.h"
#include "io/file.h"
#include "io/folder.h"
#include "io/posix_calls.h"

namespace tarvik {

using posix::IdentityOf;
using posix::InfoOfStat;
using posix::InjectedErrorNumber;
using posix::NothingThere;
using posix::OpenDescriptor;
using posix::OperationError;
using posix::Place;
using posix::PlaceIn;
using posix::PlaceOf;
using posix::RetryOnInterrupt;

namespace {

// The unit of stat's st_blocks, whatever the file system's own block.
constexpr std::uint64_t kStatBlockSize = 512;

Error NotARegularFile(const fs::path& path) {
  return Error{path.string(), "not a regular file", ErrorKind::kNotARegularFile};
}

// Where the next write to the open file lands; asked only for an observer of disk changes.
std::uint64_t PositionOf(int descriptor) {
  off_t position = ::lseek(descriptor, 0, SEEK_CUR);
  return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

// Whether the kernel's copy call failed because it does not serve these two files (on two
// file systems, or on one it cannot copy within) rather than because the disk failed: the
// copy then goes through a buffer.
bool KernelCopyUnavailable(int error_number) {
  return error_number == EXDEV || error_number == ENOSYS || error_number == EINVAL ||
         error_number == EOPNOTSUPP || error_number == EBADF;
}

// Whether making a file without a name failed only because the folder's file system does not
// offer it: it says so (EOPNOTSUPP), or a kernel older than the flag takes it for a folder's
// open (EISDIR), or refuses the flags (EINVAL).
bool UnnamedFilesRefused(int error_number) {
  return error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL;
}

// The name that only a disk change observer knows a file without a name by, in its folder: no
// entry has it (no name of the tree begins with a control character).
std::string UnnamedFileName(int descriptor) { return "\x01unnamed-" + std::to_string(descriptor); }

// The folder itself, as a name within it.
const std::string kThisFolder = ".";

}  // namespace

Result<std::optional<File>> File::CreateUnnamedWithin(const Folder& folder, std::string path) {
  int descriptor = -1;
  int error_number = 0;
  if (InjectedFaultAt(FileOp::kCreateUnnamed, path)) {
    error_number = InjectedErrorNumber(FileOp::kCreateUnnamed);
  } else {
    descriptor =
        OpenDescriptor(PlaceIn(folder, kThisFolder), O_TMPFILE | O_WRONLY | O_NOCTTY, 0666);
    error_number = errno;
  }
  if (descriptor < 0) {
    if (UnnamedFilesRefused(error_number)) return std::optional<File>();
    return OperationError(PathFromText(path), FileOp::kCreateUnnamed, error_number);
  }
  File file(descriptor, std::move(path));
  if (ObservingDiskChanges()) {
    file.disk_path_ = folder.DiskPathOf(UnnamedFileName(descriptor));
    TellDiskChange({DiskChangeKind::kCreateUnnamed, file.disk_path_});
  }
  return std::optional<File>(std::move(file));
}

// Named through its entry in /proc, which any process may link from; where /proc is not there,
// through the handle itself, which older kernels allow only to a process that may look up any
// path.
Status File::LinkWithin(const Folder& folder, std::string_view name) {
  std::string name_text(name);
  TARVIK_TRY(PassFaultPoint(FileOp::kLink, folder.PathOf(name)));
  Place place = PlaceIn(folder, name_text);
  std::string own_entry = "/proc/self/fd/" + std::to_string(descriptor_);
  int result = ::linkat(AT_FDCWD, own_entry.c_str(), place.folder, place.name, AT_SYMLINK_FOLLOW);
  if (result != 0 && errno == ENOENT) {
    result = ::linkat(descriptor_, "", place.folder, place.name, AT_EMPTY_PATH);
  }
  if (result != 0) {
    int error_number = errno;
    return OperationError(PathFromText(folder.PathOf(name)), FileOp::kLink, error_number);
  }
  if (ObservingDiskChanges()) {
    std::string named = folder.DiskPathOf(name);
    TellDiskChange({DiskChangeKind::kLink, DiskPath(), named});
    disk_path_ = std::move(named);
  }
  return {};
}

// Every open is non-blocking, so that a FIFO or a device never holds the tool up; what is not
// a regular file is closed again at once.
Result<File> File::Open(const fs::path& path, int flags, std::uint32_t mode) {
  return Open(TextOfPath(path), flags, mode);
}

Result<File> File::Open(std::string path, int flags, std::uint32_t mode, const Folder* within) {
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  int descriptor = OpenDescriptor(PlaceOf(path, within), flags | O_NONBLOCK, mode);
  if (descriptor < 0) {
    int error_number = errno;
    if (error_number == ELOOP && (flags & O_NOFOLLOW) != 0) {
      return Error{path, kLinkInTheWay, ErrorKind::kLinkInTheWay};
    }
    if (error_number == ENXIO || error_number == EISDIR) return NotARegularFile(PathFromText(path));
    return OperationError(PathFromText(path), FileOp::kOpen, error_number);
  }
  File file(descriptor, std::move(path));
  TARVIK_TRY(file.Describe());
  file.NoteDiskPath(within);
  if ((flags & O_CREAT) != 0) TellDiskChange({DiskChangeKind::kCreate, file.DiskPath()});
  return file;
}

Status File::Describe() {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) {
    int error_number = errno;
    return OperationError(path(), FileOp::kStat, error_number);
  }
  if (!S_ISREG(info.st_mode)) return NotARegularFile(path());
  length_when_opened_ = static_cast<std::uint64_t>(info.st_size);
  allocated_when_opened_ = static_cast<std::uint64_t>(info.st_blocks) * kStatBlockSize;
  allocation_unit_ = static_cast<std::uint64_t>(std::max<blksize_t>(info.st_blksize, 1));
  link_count_ = static_cast<std::uint64_t>(info.st_nlink);
  identity_ = IdentityOf(info);
  ownership_ =
      FileOwnership{static_cast<std::uint32_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
  return {};
}

Result<File> File::OpenForReading(const fs::path& path) { return Open(path, O_RDONLY); }

Result<File> File::OpenForReadingText(std::string path, const Folder* within) {
  return Open(std::move(path), O_RDONLY, 0666, within);
}

Result<File> File::OpenToReplace(std::string path, const Folder* within) {
  return Open(std::move(path), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY, 0666, within);
}

Status File::Truncate() {
  if (::ftruncate(descriptor_, 0) != 0) {
    int error_number = errno;
    return OperationError(path(), FileOp::kWrite, error_number);
  }
  TellDiskChange({DiskChangeKind::kTruncate, DiskPath(), {}, 0});
  return {};
}

void File::Release(Handle handle) { ::close(handle); }

Result<File> File::OpenForOverwrite(const fs::path& path, const KeptFiles& kept) {
  return OpenForOverwrite(TextOfPath(path), kept, nullptr);
}

Result<File> File::OpenForOverwrite(std::string path, const KeptFiles& kept, const Folder* within) {
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  // A file made here is new, empty and regular: one call, as for a fresh tree, and nothing
  // to look at. Only an entry that stood there is opened as Create opens it.
  int descriptor =
      OpenDescriptor(PlaceOf(path, within),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (descriptor >= 0) {
    File file(descriptor, std::move(path));
    file.NoteDiskPath(within);
    TellDiskChange({DiskChangeKind::kCreate, file.DiskPath()});
    return file;
  }
  int error_number = errno;
  if (error_number != EEXIST)
    return OperationError(PathFromText(path), FileOp::kOpen, error_number);
  return OpenForWriting(std::move(path), kept, within);
}

Result<File> File::CreateExclusive(const fs::path& path, std::uint32_t mode) {
  return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

Result<File> File::CreateExclusiveText(std::string path, const Folder* within) {
  return Open(std::move(path), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666, within);
}

Result<File::Opened> File::OpenEntryForReading(std::string path, const Folder* within) {
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  Place place = PlaceOf(path, within);
  int descriptor = OpenDescriptor(place, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (descriptor < 0) {
    int error_number = errno;
    if (NothingThere(error_number)) return Opened{};
    // A socket cannot be opened at all: it is looked at instead, and is no regular file either.
    struct stat info {};
    if (error_number == ENXIO && ::fstatat(place.folder, place.name, &info, 0) == 0) {
      return Opened{InfoOfStat(info), std::nullopt};
    }
    return OperationError(PathFromText(path), FileOp::kOpen, error_number);
  }
  File file(descriptor, std::move(path));
  if (file.Describe()) {
    EntryInfo info{EntryKind::kRegularFile, file.length_when_opened_, file.identity_};
    return Opened{info, std::move(file)};
  }
  // No regular file, or no look at it: what stands there, once more.
  struct stat info {};
  if (::fstat(file.descriptor_, &info) == 0) return Opened{InfoOfStat(info), std::nullopt};
  int error_number = errno;
  if (NothingThere(error_number)) return Opened{EntryInfo{}, std::nullopt};
  return OperationError(file.path(), FileOp::kStat, error_number);
}

Result<bool> File::TryLockExclusive() {
  TARVIK_TRY(PassFaultPoint(FileOp::kLock, path_));
  if (RetryOnInterrupt([&] { return ::flock(descriptor_, LOCK_EX | LOCK_NB); }) == 0) return true;
  int error_number = errno;
  if (error_number == EWOULDBLOCK) return false;
  return OperationError(path(), FileOp::kLock, error_number);
}

Status File::TakeOwnership(const FileOwnership& ownership) {
  TARVIK_TRY(PassFaultPoint(FileOp::kOwnership, path_));
  // Setting the owner is the superuser's right, and a group only the owner's own ones; where
  // the process may not, the file stays the process's.
  if (::fchown(descriptor_, ownership.owner, ownership.group) != 0) {
    int error_number = errno;
    if (error_number != EPERM) return OperationError(path(), FileOp::kOwnership, error_number);
  }
  if (::fchmod(descriptor_, static_cast<mode_t>(ownership.mode)) != 0) {
    int error_number = errno;
    return OperationError(path(), FileOp::kOwnership, error_number);
  }
  ownership_ = ownership;
  return {};
}

Result<std::size_t> File::ReadOnceAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  ssize_t count = RetryOnInterrupt([&] {
    return ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
  });
  if (count >= 0) return static_cast<std::size_t>(count);
  int error_number = errno;
  return OperationError(path(), FileOp::kRead, error_number);
}

Status File::WriteEveryByte(std::span<const std::uint8_t> bytes) {
  bool observed = ObservingDiskChanges();
  std::uint64_t start = observed ? PositionOf(descriptor_) : 0;
  for (std::span<const std::uint8_t> left = bytes; !left.empty();) {
    ssize_t written =
        RetryOnInterrupt([&] { return ::write(descriptor_, left.data(), left.size()); });
    if (written < 0) {
      int error_number = errno;
      return OperationError(path(), FileOp::kWrite, error_number);
    }
    left = left.subspan(static_cast<std::size_t>(written));
  }
  if (observed) TellDiskChange({DiskChangeKind::kWrite, DiskPath(), {}, start, bytes});
  return {};
}

Status File::WriteEveryByteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  Turn turn(write_turns_.get());
  std::uint64_t at = offset;
  for (std::span<const std::uint8_t> left = bytes; !left.empty();) {
    ssize_t written = RetryOnInterrupt(
        [&] { return ::pwrite(descriptor_, left.data(), left.size(), static_cast<off_t>(at)); });
    if (written < 0) {
      int error_number = errno;
      return OperationError(path(), FileOp::kWrite, error_number);
    }
    left = left.subspan(static_cast<std::size_t>(written));
    at += static_cast<std::uint64_t>(written);
  }
  TellDiskChange({DiskChangeKind::kWrite, DiskPath(), {}, offset, bytes});
  return {};
}

void File::TellCopied(std::uint64_t from_offset, const File& to, std::uint64_t to_offset,
                      std::size_t length) {
  std::vector<std::uint8_t> copied(length);
  std::size_t read = 0;
  while (read < length) {
    auto count = ReadOnceAt(from_offset + read, {copied.data() + read, length - read});
    if (!count || *count == 0) break;
    read += *count;
  }
  copied.resize(read);
  TellDiskChange({DiskChangeKind::kWrite, to.DiskPath(), {}, to_offset, copied});
}

Result<std::optional<std::size_t>> File::CopyByKernel(std::uint64_t offset, File& to,
                                                      std::optional<std::uint64_t> to_offset,
                                                      std::size_t length) {
  auto from_offset = static_cast<off_t>(offset);
  bool observed = ObservingDiskChanges();
  std::uint64_t written_at = to_offset ? *to_offset : observed ? PositionOf(to.descriptor_) : 0;
  auto at = static_cast<off_t>(written_at);
  Turn turn(to.write_turns_.get());
  ssize_t moved = RetryOnInterrupt([&] {
    return ::copy_file_range(descriptor_, &from_offset, to.descriptor_, to_offset ? &at : nullptr,
                             length, 0);
  });
  turn.GiveBack();
  if (moved >= 0) {
    if (observed && moved > 0) TellCopied(offset, to, written_at, static_cast<std::size_t>(moved));
    return std::optional<std::size_t>(static_cast<std::size_t>(moved));
  }
  int error_number = errno;
  if (KernelCopyUnavailable(error_number)) return std::optional<std::size_t>();
  return OperationError(to.path(), FileOp::kWrite, error_number);
}

Result<std::uint64_t> File::Length() {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, path_));
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) {
    int error_number = errno;
    return OperationError(path(), FileOp::kStat, error_number);
  }
  return static_cast<std::uint64_t>(info.st_size);
}

Status File::CutBehindPosition() {
  if (length_when_opened_ == 0) return {};
  TARVIK_TRY(PassFaultPoint(FileOp::kTruncate, path_));
  off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
  if (position < 0) {
    int error_number = errno;
    return OperationError(path(), FileOp::kTruncate, error_number);
  }
  if (static_cast<std::uint64_t>(position) >= length_when_opened_) return {};
  if (RetryOnInterrupt([&] { return ::ftruncate(descriptor_, position); }) != 0) {
    int error_number = errno;
    return OperationError(path(), FileOp::kTruncate, error_number);
  }
  TellDiskChange({DiskChangeKind::kTruncate, DiskPath(), {}, static_cast<std::uint64_t>(position)});
  return {};
}

Status File::CutAt(std::uint64_t length) {
  TARVIK_TRY(PassFaultPoint(FileOp::kTruncate, path_));
  if (RetryOnInterrupt([&] { return ::ftruncate(descriptor_, static_cast<off_t>(length)); }) != 0) {
    int error_number = errno;
    return OperationError(path(), FileOp::kTruncate, error_number);
  }
  TellDiskChange({DiskChangeKind::kTruncate, DiskPath(), {}, length});
  return {};
}

Status File::StartWriteBack(std::uint64_t offset, std::uint64_t length) {
  TARVIK_TRY(PassFaultPoint(FileOp::kWriteBack, path_));
  if (::sync_file_range(descriptor_, static_cast<off_t>(offset), static_cast<off_t>(length),
                        SYNC_FILE_RANGE_WRITE) == 0) {
    return {};
  }
  int error_number = errno;
  // Only a hint: a system or file that does not take it leaves the work to Sync.
  if (error_number == ENOSYS || error_number == EINVAL || error_number == ESPIPE ||
      error_number == EOPNOTSUPP) {
    return {};
  }
  return OperationError(path(), FileOp::kWriteBack, error_number);
}

Status File::Sync() {
  TARVIK_TRY(PassFaultPoint(FileOp::kFlush, path_));
  if (::fsync(descriptor_) != 0) {
    int error_number = errno;
    return OperationError(path(), FileOp::kFlush, error_number);
  }
  TellDiskChange({DiskChangeKind::kFlushFile, DiskPath()});
  return {};
}

Status File::Close() {
  if (descriptor_ < 0) return {};
  int descriptor = std::exchange(descriptor_, -1);
  if (Status fault = PassFaultPoint(FileOp::kClose, path_); !fault) {
    ::close(descriptor);
    return fault;
  }
  // A close interrupted by a signal has closed the file all the same.
  if (::close(descriptor) != 0) {
    int error_number = errno;
    if (error_number != EINTR) return OperationError(path(), FileOp::kClose, error_number);
  }
  return {};
}

Result<std::optional<File>> File::OpenExistingToReplace(std::string path, const Folder* within) {
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  int descriptor =
      OpenDescriptor(PlaceOf(path, within), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
  if (descriptor < 0) {
    int error_number = errno;
    if (NothingThere(error_number) || error_number == ELOOP) return std::optional<File>();
    if (error_number == ENXIO || error_number == EISDIR) return NotARegularFile(PathFromText(path));
    return OperationError(PathFromText(path), FileOp::kOpen, error_number);
  }
  File file(descriptor, std::move(path));
  TARVIK_TRY(file.Describe());
  return std::optional<File>(std::move(file));
}

}  // namespace tarvik
