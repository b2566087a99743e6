#include "core/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/fault_injection.h"
#include "core/file_io_shared.h"

namespace tarvik {
namespace {}  // namespace

// A path here is its bytes as they are: no conversion.
fs::path PathFromText(std::string_view text) { return fs::path(text); }
std::string TextOfPath(const fs::path& path) { return path.string(); }

namespace {

Error OperationError(const fs::path& path, FileOp op, int error_number) {
  return Error{path.string(),
               std::string(FileOpName(op)) + " failed: " + std::strerror(error_number)};
}

// The failure that an injected fault stands for: an input/output error of the disk.
Error InjectedError(const fs::path& path, FileOp op) { return OperationError(path, op, EIO); }

Error SystemErrorOf(const fs::path& path, FileOp op) { return OperationError(path, op, errno); }

Result<EntryInfo> InfoFromStat(int result, const struct stat& info, const fs::path& path) {
  if (result != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return EntryInfo{};
    return SystemErrorOf(path, FileOp::kStat);
  }
  EntryInfo entry;
  if (S_ISREG(info.st_mode)) {
    entry.kind = EntryKind::kRegularFile;
  } else if (S_ISDIR(info.st_mode)) {
    entry.kind = EntryKind::kDirectory;
  } else {
    entry.kind = EntryKind::kOther;
  }
  entry.length = static_cast<std::uint64_t>(info.st_size);
  return entry;
}

// Writes every byte, going on after a partial write.
Status WriteAllTo(int descriptor, const std::uint8_t* bytes, std::size_t count,
                  const fs::path& path) {
  while (count > 0) {
    ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemErrorOf(path, FileOp::kWrite);
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return {};
}

// The kernel's copy call; answers false when it does not serve these two files, so that
// the caller copies through a buffer instead.
bool KernelCopyUnavailable(int error_number) {
  return error_number == EXDEV || error_number == ENOSYS || error_number == EINVAL ||
         error_number == EOPNOTSUPP || error_number == EBADF;
}

}  // namespace

Result<File> File::Open(const fs::path& path, int flags) {
  if (InjectedFault(FileOp::kOpen)) return InjectedError(path, FileOp::kOpen);
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return SystemErrorOf(path, FileOp::kOpen);
  // A file created anew starts empty, and the system refuses to open a directory for
  // writing. Opening a directory for reading succeeds, but a directory is no file here.
  if ((flags & O_ACCMODE) != O_RDONLY) return File(descriptor, path, 0);
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) {
    Error error = SystemErrorOf(path, FileOp::kStat);
    ::close(descriptor);
    return error;
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(descriptor);
    return OperationError(path, FileOp::kOpen, EISDIR);
  }
  return File(descriptor, path, static_cast<std::uint64_t>(info.st_size));
}

Result<File> File::OpenForReading(const fs::path& path) { return Open(path, O_RDONLY); }

Result<File::Opened> File::OpenEntryForReading(const fs::path& path) {
  if (InjectedFault(FileOp::kOpen)) return InjectedError(path, FileOp::kOpen);
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Opened{};
    return SystemErrorOf(path, FileOp::kOpen);
  }
  struct stat info {};
  int result = ::fstat(descriptor, &info);
  auto entry = InfoFromStat(result, info, path);
  if (!entry || entry->kind != EntryKind::kRegularFile) {
    ::close(descriptor);
    if (!entry) return entry.error();
    return Opened{*entry, std::nullopt};
  }
  return Opened{*entry, File(descriptor, path, entry->length)};
}

Result<File> File::Create(const fs::path& path) { return Open(path, O_WRONLY | O_CREAT | O_TRUNC); }

File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      length_when_opened_(other.length_when_opened_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
    length_when_opened_ = other.length_when_opened_;
  }
  return *this;
}

File::~File() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Result<std::size_t> File::ReadSome(std::span<std::uint8_t> buffer) {
  if (InjectedFault(FileOp::kRead)) return InjectedError(path_, FileOp::kRead);
  for (;;) {
    ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return SystemErrorOf(path_, FileOp::kRead);
  }
}

Status File::ReadExactAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    if (InjectedFault(FileOp::kRead)) return InjectedError(path_, FileOp::kRead);
    ssize_t count = ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return SystemErrorOf(path_, FileOp::kRead);
    if (count == 0) return EndOfFileError(path_);
    offset += static_cast<std::uint64_t>(count);
    buffer = buffer.subspan(static_cast<std::size_t>(count));
  }
  return {};
}

Status File::WriteAll(std::span<const std::uint8_t> bytes) {
  if (InjectedFault(FileOp::kWrite)) return InjectedError(path_, FileOp::kWrite);
  return WriteAllTo(descriptor_, bytes.data(), bytes.size(), path_);
}

Result<std::uint64_t> File::Length() {
  if (InjectedFault(FileOp::kStat)) return InjectedError(path_, FileOp::kStat);
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) return SystemErrorOf(path_, FileOp::kStat);
  return static_cast<std::uint64_t>(info.st_size);
}

Status File::Sync() {
  if (InjectedFault(FileOp::kFlush)) return InjectedError(path_, FileOp::kFlush);
  if (::fsync(descriptor_) != 0) return SystemErrorOf(path_, FileOp::kFlush);
  return {};
}

Status File::Close() {
  if (descriptor_ < 0) return {};
  int descriptor = std::exchange(descriptor_, -1);
  if (InjectedFault(FileOp::kClose)) {
    ::close(descriptor);
    return InjectedError(path_, FileOp::kClose);
  }
  if (::close(descriptor) != 0 && errno != EINTR) return SystemErrorOf(path_, FileOp::kClose);
  return {};
}

Status CopyRange(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
                 const CopyObserver& observer) {
  bool kernel_copy = true;
  std::vector<std::uint8_t> buffer;
  std::uint64_t copied = 0;
  while (copied < length) {
    if (InjectedFault(FileOp::kRead)) return InjectedError(from.path_, FileOp::kRead);
    if (InjectedFault(FileOp::kWrite)) return InjectedError(to.path_, FileOp::kWrite);
    std::size_t block =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - copied, kCopyBlockSize));
    ssize_t moved = -1;
    if (kernel_copy) {
      auto offset = static_cast<off_t>(from_offset + copied);
      moved = ::copy_file_range(from.descriptor_, &offset, to.descriptor_, nullptr, block, 0);
      if (moved < 0 && KernelCopyUnavailable(errno)) kernel_copy = false;
      if (moved < 0 && errno == EINTR) continue;
    }
    if (!kernel_copy) {
      buffer.resize(kCopyBlockSize);
      moved =
          ::pread(from.descriptor_, buffer.data(), block, static_cast<off_t>(from_offset + copied));
      if (moved < 0 && errno == EINTR) continue;
      if (moved < 0) return SystemErrorOf(from.path_, FileOp::kRead);
      TARVIK_TRY(
          WriteAllTo(to.descriptor_, buffer.data(), static_cast<std::size_t>(moved), to.path_));
    }
    if (moved < 0) return SystemErrorOf(to.path_, FileOp::kWrite);
    if (moved == 0) return EndOfFileError(from.path_);
    copied += static_cast<std::uint64_t>(moved);
    if (observer) observer(copied);
  }
  return {};
}

Result<EntryInfo> StatEntry(const fs::path& path) {
  if (InjectedFault(FileOp::kStat)) return InjectedError(path, FileOp::kStat);
  struct stat info {};
  int result = ::stat(path.c_str(), &info);
  return InfoFromStat(result, info, path);
}

Result<EntryInfo> StatEntryNoFollow(const fs::path& path) {
  if (InjectedFault(FileOp::kStat)) return InjectedError(path, FileOp::kStat);
  struct stat info {};
  int result = ::lstat(path.c_str(), &info);
  return InfoFromStat(result, info, path);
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

Result<std::vector<std::string>> ListDirectory(const fs::path& directory) {
  if (InjectedFault(FileOp::kList)) return InjectedError(directory, FileOp::kList);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return SystemErrorOf(directory, FileOp::kList);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  int error_number = errno;
  ::closedir(listing);
  if (error_number != 0) return OperationError(directory, FileOp::kList, error_number);
  return names;
}

Status MakeDirectory(const fs::path& path) {
  if (InjectedFault(FileOp::kMakeDirectory)) return InjectedError(path, FileOp::kMakeDirectory);
  if (::mkdir(path.c_str(), 0777) != 0) return SystemErrorOf(path, FileOp::kMakeDirectory);
  return {};
}

bool MayWriteInto(const fs::path& directory) {
  if (InjectedFault(FileOp::kStat)) return false;
  return ::access(directory.c_str(), W_OK) == 0;
}

Status RemoveFile(const fs::path& path) {
  if (InjectedFault(FileOp::kRemove)) return InjectedError(path, FileOp::kRemove);
  if (::unlink(path.c_str()) != 0) return SystemErrorOf(path, FileOp::kRemove);
  return {};
}

Status RenameFile(const fs::path& from, const fs::path& to) {
  if (InjectedFault(FileOp::kRename)) return InjectedError(from, FileOp::kRename);
  if (::rename(from.c_str(), to.c_str()) != 0) return SystemErrorOf(from, FileOp::kRename);
  return {};
}

Status RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (InjectedFault(FileOp::kRename)) return InjectedError(from, FileOp::kRename);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return SystemErrorOf(from, FileOp::kRename);
  // A file system that cannot rename without replacing: a hard link gives the name only
  // when it is free, then the first name goes; without hard links either, the name is
  // looked at first.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) != 0) return SystemErrorOf(from, FileOp::kRename);
    return {};
  }
  if (errno == EEXIST) return SystemErrorOf(to, FileOp::kRename);
  struct stat existing {};
  if (::lstat(to.c_str(), &existing) == 0) return OperationError(to, FileOp::kRename, EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return SystemErrorOf(from, FileOp::kRename);
  return {};
}

Status LinkFile(const fs::path& existing, const fs::path& link) {
  if (InjectedFault(FileOp::kLink)) return InjectedError(link, FileOp::kLink);
  if (::link(existing.c_str(), link.c_str()) != 0) return SystemErrorOf(link, FileOp::kLink);
  return {};
}

Status SyncDirectory(const fs::path& directory) {
  if (InjectedFault(FileOp::kFlush)) return InjectedError(directory, FileOp::kFlush);
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return SystemErrorOf(directory, FileOp::kFlush);
  int result = ::fsync(descriptor);
  int error_number = errno;
  ::close(descriptor);
  if (result != 0) return OperationError(directory, FileOp::kFlush, error_number);
  return {};
}

}  // namespace tarvik
