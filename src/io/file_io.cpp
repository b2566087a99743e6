#include "io/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "io/disk_changes.h"
#include "io/fault_injection.h"
#include "io/file_io_shared.h"

namespace tarvik {

// A path here is its bytes as they are: no conversion.
fs::path PathFromText(std::string_view text) { return fs::path(text); }
std::string TextOfPath(const fs::path& path) { return path.string(); }

namespace {

// The unit of stat's st_blocks, whatever the file system's own block.
constexpr std::uint64_t kStatBlockSize = 512;

// The kinds of file system (statfs's f_type) held in memory: tmpfs and ramfs.
constexpr std::uint64_t kMemoryFileSystems[] = {0x01021994, 0x858458f6};

Error OperationError(const fs::path& path, FileOp op, int error_number) {
  return Error{path.string(),
               std::string(FileOpName(op)) + " failed: " + std::strerror(error_number),
               KindOfErrno(error_number)};
}

Error OperationError(const fs::path& path, FileOp op, const std::error_code& error) {
  return OperationError(path, op, error.value());
}

Error NotARegularFile(const fs::path& path) {
  return Error{path.string(), "not a regular file", ErrorKind::kNotARegularFile};
}

FileIdentity IdentityOf(const struct stat& info) {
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

// Whether a call failed only because nothing stands at the path: no entry of that name, or a
// part of the path that is no folder.
bool NothingThere(int error_number) { return error_number == ENOENT || error_number == ENOTDIR; }

// Where a call finds `path`: by its last name from the held folder `within` when the path
// lies right in it, else by the whole path.
struct Place {
  int folder;
  const char* name;
};

// The place of nothing: a call there finds no entry (an empty name is no name), for the files
// of a folder that is not there.
constexpr Place kNowhere = {AT_FDCWD, ""};

Place PlaceOf(const std::string& path, const Folder* within) {
  if (within != nullptr && within->handle() == File::kNoHandle) return kNowhere;
  const char* name = within != nullptr ? within->NameWithin(path) : nullptr;
  if (name != nullptr) return {within->handle(), name};
  return {AT_FDCWD, path.c_str()};
}

// The entry `name` right in the held folder.
Place PlaceIn(const Folder& folder, const std::string& name) {
  if (folder.handle() == File::kNoHandle) return kNowhere;
  return {folder.handle(), name.c_str()};
}

// Makes the system call `call` again for as long as a signal interrupts it before it has done
// anything (it fails with EINTR); answers what the last call answered, errno as it left it.
template <class Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

int OpenDescriptor(Place place, int flags, std::uint32_t mode) {
  return RetryOnInterrupt([&] {
    return ::openat(place.folder, place.name, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  });
}

int OpenDescriptor(const char* path, int flags, std::uint32_t mode) {
  return OpenDescriptor(Place{AT_FDCWD, path}, flags, mode);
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

// An injected failure gives the reason the plan names, else the input/output error.
int InjectedErrorNumber(FileOp op) {
  int reason = InjectedReason(op);
  return reason != 0 ? reason : EIO;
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

Error InjectedError(const fs::path& path, FileOp op) {
  return OperationError(path, op, InjectedErrorNumber(op));
}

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

namespace {

// Why the folder at `path` could not be held, from the system's reason and, for a reason that
// says only that it is no folder, what stands there (`at`, not followed).
Error FolderNotHeld(std::string path, int error_number, Place at) {
  if (NothingThere(error_number) && error_number != ENOTDIR) {
    return Error{std::move(path), kNoSuchFolder, ErrorKind::kNotFound};
  }
  // Refused without following, a link looks like no folder at all.
  if (error_number == ENOTDIR || error_number == ELOOP) {
    struct stat info {};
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
    return FolderNotHeld(path, error_number, Place{AT_FDCWD, path.c_str()});
  }
  return Folder(descriptor, std::move(path));
}

Result<Folder> Folder::HoldWithin(const Folder& parent, std::string_view name) {
  std::string path = parent.PathOf(name);
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  std::string name_text(name);
  Place place = PlaceIn(parent, name_text);
  int descriptor = OpenDescriptor(place, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
  if (descriptor < 0) {
    int error_number = errno;
    return FolderNotHeld(std::move(path), error_number, place);
  }
  return Folder(descriptor, std::move(path));
}

// The lock is the system's lock of a descriptor of its own for the folder: it ends with that
// descriptor, not with the folder's, which other calls share.
Result<std::optional<FolderLock>> FolderLock::TryTake(const Folder& folder) {
  TARVIK_TRY(PassFaultPoint(FileOp::kLock, folder.path()));
  int descriptor = OpenDescriptor(Place{folder.handle(), "."}, O_RDONLY | O_DIRECTORY, 0);
  if (descriptor < 0) {
    int error_number = errno;
    return OperationError(PathFromText(folder.path()), FileOp::kLock, error_number);
  }
  FolderLock lock(descriptor);
  if (RetryOnInterrupt([&] { return ::flock(descriptor, LOCK_EX | LOCK_NB); }) == 0) {
    return std::optional<FolderLock>(std::move(lock));
  }
  int error_number = errno;
  if (error_number == EWOULDBLOCK) return std::optional<FolderLock>();
  return OperationError(PathFromText(folder.path()), FileOp::kLock, error_number);
}

Folder Folder::Absent(std::string path) {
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

Result<EntryInfo> StatWithinNoFollow(const Folder& folder, std::string_view name) {
  std::string name_text(name);
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, folder.PathOf(name)));
  struct stat info {};
  Place place = PlaceIn(folder, name_text);
  if (::fstatat(place.folder, place.name, &info, AT_SYMLINK_NOFOLLOW) == 0) return InfoOfStat(info);
  int error_number = errno;
  if (NothingThere(error_number)) return EntryInfo{};
  return OperationError(PathFromText(folder.PathOf(name)), FileOp::kStat, error_number);
}

Status MakeDirectoryWithin(const Folder& folder, std::string_view name) {
  std::string name_text(name);
  TARVIK_TRY(PassFaultPoint(FileOp::kMakeDirectory, folder.PathOf(name)));
  Place place = PlaceIn(folder, name_text);
  if (::mkdirat(place.folder, place.name, 0777) == 0) {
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
  int result = rename(replace ? 0 : RENAME_NOREPLACE);
  // A file system that cannot refuse a taken name by itself: the name is looked at first.
  if (result != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
    struct stat info {};
    if (::fstatat(target.folder, target.name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
    } else {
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
  if (::renameat2(first.folder, first.name, second.folder, second.name, RENAME_EXCHANGE) == 0) {
    TellDiskChange({DiskChangeKind::kExchange, folder.DiskPathOf(a), folder.DiskPathOf(b)});
    return true;
  }
  int error_number = errno;
  if (error_number == EINVAL || error_number == ENOSYS || error_number == EOPNOTSUPP) return false;
  return OperationError(PathFromText(folder.PathOf(a)), FileOp::kRename, error_number);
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

std::uint64_t ThisProcessNumber() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace tarvik
