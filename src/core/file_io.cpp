#include "core/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/fault_injection.h"

namespace tarvik {
namespace {

Error OperationError(const std::string& path, FileOp op, int error_number) {
  return Error{path, std::string(FileOpName(op)) + " failed: " + std::strerror(error_number)};
}

// The failure that an injected fault stands for: an input/output error of the disk.
Error InjectedError(const std::string& path, FileOp op) { return OperationError(path, op, EIO); }

Error SystemErrorOf(const std::string& path, FileOp op) { return OperationError(path, op, errno); }

Error EndOfFileError(const std::string& path) {
  return Error{path, "the file ends before the data it should hold"};
}

Result<EntryInfo> InfoFromStat(int result, const struct stat& info, const std::string& path) {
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
                  const std::string& path) {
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

// open(2), tried again when a signal interrupts it; -1 with errno set on a failure.
int OpenDescriptor(const std::string& path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// Whether the kernel's copy call failed because it does not serve these two files (on two
// file systems, or on one it cannot copy within) rather than because the disk failed: the
// copy then goes through a buffer.
bool KernelCopyUnavailable(int error_number) {
  return error_number == EXDEV || error_number == ENOSYS || error_number == EINVAL ||
         error_number == EOPNOTSUPP || error_number == EBADF;
}

}  // namespace

Result<File> File::Open(std::string path, int flags) {
  if (InjectedFault(FileOp::kOpen)) return InjectedError(path, FileOp::kOpen);
  int descriptor = OpenDescriptor(path, flags);
  if (descriptor < 0) return SystemErrorOf(path, FileOp::kOpen);
  // A file created anew starts empty, and the system refuses to open a directory for
  // writing. Opening a directory for reading succeeds, but a directory is no file here.
  if ((flags & O_ACCMODE) != O_RDONLY) return File(descriptor, std::move(path), 0);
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
  return File(descriptor, std::move(path), static_cast<std::uint64_t>(info.st_size));
}

Result<File> File::OpenForReading(std::string path) { return Open(std::move(path), O_RDONLY); }

Result<File> File::Create(std::string path) {
  return Open(std::move(path), O_WRONLY | O_CREAT | O_TRUNC);
}

Result<File> File::OpenForOverwrite(std::string path) {
  if (InjectedFault(FileOp::kOpen)) return InjectedError(path, FileOp::kOpen);
  // A file made here is new and empty; only a file that was there has old bytes to know of.
  // A file removed between the two calls is made on the second round.
  constexpr int kRounds = 2;
  for (int round = 1;; ++round) {
    int descriptor = OpenDescriptor(path, O_WRONLY | O_CREAT | O_EXCL);
    if (descriptor >= 0) return File(descriptor, std::move(path), 0);
    if (errno != EEXIST) return SystemErrorOf(path, FileOp::kOpen);
    descriptor = OpenDescriptor(path, O_WRONLY);
    if (descriptor >= 0) {
      File existing(descriptor, std::move(path), 0);
      TARVIK_ASSIGN(length, existing.Length());
      existing.length_when_opened_ = length;
      return existing;
    }
    if (errno != ENOENT || round == kRounds) return SystemErrorOf(path, FileOp::kOpen);
  }
}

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

Status File::ReadExact(std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    TARVIK_ASSIGN(count, ReadSome(buffer));
    if (count == 0) return EndOfFileError(path_);
    buffer = buffer.subspan(count);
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

Status File::CutBehindPosition() {
  if (length_when_opened_ == 0) return {};
  if (InjectedFault(FileOp::kTruncate)) return InjectedError(path_, FileOp::kTruncate);
  off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
  if (position < 0) return SystemErrorOf(path_, FileOp::kTruncate);
  if (static_cast<std::uint64_t>(position) >= length_when_opened_) return {};
  while (::ftruncate(descriptor_, position) != 0) {
    if (errno != EINTR) return SystemErrorOf(path_, FileOp::kTruncate);
  }
  return {};
}

Status File::StartWriteBack(std::uint64_t offset, std::uint64_t length) {
  if (InjectedFault(FileOp::kWriteBack)) return InjectedError(path_, FileOp::kWriteBack);
  if (::sync_file_range(descriptor_, static_cast<off_t>(offset), static_cast<off_t>(length),
                        SYNC_FILE_RANGE_WRITE) == 0) {
    return {};
  }
  // Only a hint: a system or file that does not take it leaves the work to Sync.
  if (errno == ENOSYS || errno == EINVAL || errno == ESPIPE || errno == EOPNOTSUPP) return {};
  return SystemErrorOf(path_, FileOp::kWriteBack);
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

Result<std::size_t> Copier::MoveBlock(File& from, std::uint64_t from_offset, File& to,
                                      std::size_t block) {
  auto offset = static_cast<off_t>(from_offset);
  while (kernel_copy_ && (block >= kSmallBlock || !small_blocks_through_buffer_)) {
    ssize_t moved = ::copy_file_range(from.descriptor_, &offset, to.descriptor_, nullptr, block, 0);
    if (moved >= 0) return static_cast<std::size_t>(moved);
    if (KernelCopyUnavailable(errno)) {
      kernel_copy_ = false;
    } else if (errno != EINTR) {
      return SystemErrorOf(to.path_, FileOp::kWrite);
    }
  }
  if (!buffer_) buffer_.reset(new std::uint8_t[kCopyBlockSize]);  // not zero-filled
  for (;;) {
    ssize_t read = ::pread(from.descriptor_, buffer_.get(), block, offset);
    if (read >= 0) {
      TARVIK_TRY(
          WriteAllTo(to.descriptor_, buffer_.get(), static_cast<std::size_t>(read), to.path_));
      return static_cast<std::size_t>(read);
    }
    if (errno != EINTR) return SystemErrorOf(from.path_, FileOp::kRead);
  }
}

Status Copier::Copy(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
                    const CopyObserver& observer) {
  std::uint64_t copied = 0;
  while (copied < length) {
    if (InjectedFault(FileOp::kRead)) return InjectedError(from.path_, FileOp::kRead);
    if (InjectedFault(FileOp::kWrite)) return InjectedError(to.path_, FileOp::kWrite);
    auto block = static_cast<std::size_t>(std::min<std::uint64_t>(length - copied, kCopyBlockSize));
    TARVIK_ASSIGN(moved, MoveBlock(from, from_offset + copied, to, block));
    if (moved == 0) return EndOfFileError(from.path_);
    copied += moved;
    if (observer) observer(copied);
  }
  return {};
}

Status CopyRange(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
                 const CopyObserver& observer) {
  return Copier().Copy(from, from_offset, to, length, observer);
}

Status CopyWholeFile(const fs::path& from, const fs::path& to) {
  TARVIK_ASSIGN(source, File::OpenForReading(from.native()));
  TARVIK_ASSIGN(length, source.Length());
  TARVIK_ASSIGN(copy, File::Create(to.native()));
  TARVIK_TRY(CopyRange(source, 0, copy, length));
  TARVIK_TRY(copy.Sync());
  return copy.Close();
}

SequentialReader::SequentialReader(File& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size) {}

Status SequentialReader::ReadExact(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (begin_ == end_) {
      TARVIK_ASSIGN(count, file_.ReadSome(buffer_));
      if (count == 0) return EndOfFileError(file_.path());
      begin_ = 0;
      end_ = count;
    }
    std::size_t take = std::min(bytes.size(), end_ - begin_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), take, bytes.begin());
    begin_ += take;
    bytes = bytes.subspan(take);
  }
  return {};
}

Result<EntryInfo> StatEntry(const std::string& path) {
  if (InjectedFault(FileOp::kStat)) return InjectedError(path, FileOp::kStat);
  struct stat info {};
  int result = ::stat(path.c_str(), &info);
  return InfoFromStat(result, info, path);
}

Result<EntryInfo> StatEntryNoFollow(const std::string& path) {
  if (InjectedFault(FileOp::kStat)) return InjectedError(path, FileOp::kStat);
  struct stat info {};
  int result = ::lstat(path.c_str(), &info);
  return InfoFromStat(result, info, path);
}

Result<std::vector<std::string>> ListDirectory(const fs::path& directory) {
  if (InjectedFault(FileOp::kList)) return InjectedError(directory.native(), FileOp::kList);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return SystemErrorOf(directory.native(), FileOp::kList);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  int error_number = errno;
  ::closedir(listing);
  if (error_number != 0) return OperationError(directory.native(), FileOp::kList, error_number);
  return names;
}

Status MakeDirectory(const fs::path& path) {
  if (InjectedFault(FileOp::kMakeDirectory))
    return InjectedError(path.native(), FileOp::kMakeDirectory);
  if (::mkdir(path.c_str(), 0777) != 0) return SystemErrorOf(path.native(), FileOp::kMakeDirectory);
  return {};
}

Status RemoveFile(const fs::path& path) {
  if (InjectedFault(FileOp::kRemove)) return InjectedError(path.native(), FileOp::kRemove);
  if (::unlink(path.c_str()) != 0) return SystemErrorOf(path.native(), FileOp::kRemove);
  return {};
}

Status RenameFile(const fs::path& from, const fs::path& to) {
  if (InjectedFault(FileOp::kRename)) return InjectedError(from.native(), FileOp::kRename);
  if (::rename(from.c_str(), to.c_str()) != 0) return SystemErrorOf(from.native(), FileOp::kRename);
  return {};
}

Status LinkFile(const fs::path& existing, const fs::path& link) {
  if (InjectedFault(FileOp::kLink)) return InjectedError(link.native(), FileOp::kLink);
  if (::link(existing.c_str(), link.c_str()) != 0)
    return SystemErrorOf(link.native(), FileOp::kLink);
  return {};
}

Status SyncDirectory(const fs::path& directory) {
  if (InjectedFault(FileOp::kFlush)) return InjectedError(directory.native(), FileOp::kFlush);
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return SystemErrorOf(directory.native(), FileOp::kFlush);
  int result = ::fsync(descriptor);
  int error_number = errno;
  ::close(descriptor);
  if (result != 0) return OperationError(directory.native(), FileOp::kFlush, error_number);
  return {};
}

}  // namespace tarvik
