/*
 * Wraps the system's file calls so that a failure comes back as an Error naming the path and the
 * operation. A File owns one descriptor: the open functions make it, a move hands it on, and Close
 * or the destructor gives it up. What Describe records at opening (length, links, identity,
 * ownership) steers later steps, such as refusing a kept file or cutting off old bytes. Many
 * operations ask InjectedFault before their system call, so that a chosen step can be made to
 * fail. Copier moves bytes between two Files, and the functions on paths handle looking, listing,
 * renaming and removing. Data that must survive a crash needs Sync before Close, and a new name
 * needs SyncDirectory as well.
 */
#include "core/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/fault_injection.h"

namespace tarvik {
namespace {

Error OperationError(const fs::path& path, FileOp op, int error_number) {
  return Error{path.string(),
               std::string(FileOpName(op)) + " failed: " + std::strerror(error_number)};
}

// The value of the code is read as an errno number, which holds for the errors std::filesystem
// reports on this system.
Error OperationError(const fs::path& path, FileOp op, const std::error_code& error) {
  return OperationError(path, op, error.value());
}

// The failure that an injected fault stands for: an input/output error of the disk.
Error InjectedError(const fs::path& path, FileOp op) { return OperationError(path, op, EIO); }

// Reads errno, so it must be called before any other call can change it.
Error SystemErrorOf(const fs::path& path, FileOp op) { return OperationError(path, op, errno); }

Error EndOfFileError(const fs::path& path) {
  return Error{path.string(), "the file ends before the data it should hold"};
}

Error NotARegularFile(const fs::path& path) { return Error{path.string(), "not a regular file"}; }

// An inode number is unique only within its file system, so the device belongs to the identity.
// Two paths that lead to one file give the same pair.
FileIdentity IdentityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

Error KeptFileError(const fs::path& path, const std::string& what) {
  return Error{path.string(), "this is " + what + ", which is left as it is"};
}

// Expects errno as the stat call left it. A missing entry is an answer here, not a failure;
// ENOTDIR counts as missing too, as for "a/b" when "a" is a file.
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
  } else if (S_ISLNK(info.st_mode)) {
    // Reached only after lstat, as stat and fstat describe what a link leads to.
    entry.kind = EntryKind::kLink;
  } else {
    entry.kind = EntryKind::kOther;
  }
  entry.length = static_cast<std::uint64_t>(info.st_size);
  entry.identity = IdentityOf(info);
  return entry;
}

// `mode` matters only when the call creates a file, and the process's umask still takes bits away
// from it. O_CLOEXEC keeps the descriptor from passing to a program started later.
int OpenDescriptor(const fs::path& path, int flags, std::uint32_t mode) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// What opening without following links says when a symbolic link stands at the path.
constexpr char kLinkInTheWay[] =
    "open failed: a link stands there, and nothing is written through a link";

// Writes every byte, going on after a partial write.
Status WriteAllTo(int descriptor, const std::uint8_t* bytes, std::size_t count,
                  const fs::path& path) {
  while (count > 0) {
    ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemErrorOf(path, FileOp::kWrite);
    }
    // If 60 of 100 bytes were taken, the next call begins at byte 60 and asks for 40.
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return {};
}

// Whether the kernel's copy call failed because it does not serve these two files (on two
// file systems, or on one it cannot copy within) rather than because the disk failed: the
// copy then goes through a buffer.
bool KernelCopyUnavailable(int error_number) {
  return error_number == EXDEV || error_number == ENOSYS || error_number == EINVAL ||
         error_number == EOPNOTSUPP || error_number == EBADF;
}

}  // namespace

void KeptFiles::Add(FileIdentity identity, std::string what) {
  files_.emplace_back(identity, std::move(what));
}

// Null means that the file is not kept. Otherwise the pointer leads to the text stored in this
// list, so it must not outlive it.
const std::string* KeptFiles::Find(FileIdentity identity) const {
  for (const auto& [kept, what] : files_) {
    if (kept == identity) return &what;
  }
  return nullptr;
}

// Every open is non-blocking, so that a FIFO or a device never holds the tool up; what is not
// a regular file is closed again at once.
Result<File> File::Open(const fs::path& path, int flags, std::uint32_t mode) {
  if (InjectedFault(FileOp::kOpen)) return InjectedError(path, FileOp::kOpen);
  int descriptor = OpenDescriptor(path, flags | O_NONBLOCK, mode);
  if (descriptor < 0) {
    // Without O_NOFOLLOW the same error number means too long a chain of links, so the flag is
    // tested as well.
    if (errno == ELOOP && (flags & O_NOFOLLOW) != 0) {
      return Error{path.string(), kLinkInTheWay};
    }
    // A non-blocking open for writing gives ENXIO on a FIFO that nobody reads, and EISDIR on a
    // directory.
    if (errno == ENXIO || errno == EISDIR) return NotARegularFile(path);
    return SystemErrorOf(path, FileOp::kOpen);
  }
  // The File owns the descriptor before Describe runs, so a refusal there closes it on the way
  // out.
  File file(descriptor, path);
  TARVIK_TRY(file.Describe());
  return file;
}

Status File::Describe() {
  struct stat info {};
  // Asks the open descriptor, not the path, so the facts belong to this very file even if the name
  // is given to another one meanwhile.
  if (::fstat(descriptor_, &info) != 0) return SystemErrorOf(path_, FileOp::kStat);
  if (!S_ISREG(info.st_mode)) return NotARegularFile(path_);
  length_when_opened_ = static_cast<std::uint64_t>(info.st_size);
  link_count_ = static_cast<std::uint64_t>(info.st_nlink);
  identity_ = IdentityOf(info);
  // The mask keeps the permission, set-id and sticky bits and drops the file type.
  ownership_ =
      FileOwnership{static_cast<std::uint32_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
  return {};
}

Result<File> File::OpenForReading(const fs::path& path) { return Open(path, O_RDONLY); }

Result<File> File::OpenForWriting(const fs::path& path, const KeptFiles& kept) {
  // O_TRUNC is left out on purpose: the file must be known not to be a kept one before a byte of
  // it is lost. The caller therefore gets the old content and either empties the file, as Create
  // does, or overwrites it and calls CutBehindPosition.
  auto opened = Open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY);
  // A symbolic link of that name goes, and a new file takes its place.
  if (!opened && opened.error().reason == kLinkInTheWay) {
    // Removes the link and leaves its target alone. The exclusive creation then fails if something
    // else has taken the name in between.
    TARVIK_TRY(RemoveFile(path));
    return CreateExclusive(path);
  }
  if (!opened) return opened.error();
  File file = std::move(opened.value());
  // Only now, with the file open and known, may it lose its content.
  if (const std::string* what = kept.Find(file.identity())) return KeptFileError(path, *what);
  // A file with a second name elsewhere (a hard link) keeps its bytes there: this name gets
  // a file of its own.
  if (file.link_count_ > 1) {
    (void)file.Close();  // nothing was written to it
    TARVIK_TRY(RemoveFile(path));
    return CreateExclusive(path);
  }
  return file;
}

Result<File> File::Create(const fs::path& path, const KeptFiles& kept) {
  TARVIK_ASSIGN(file, OpenForWriting(path, kept));
  if (file.length_when_opened_ > 0 && ::ftruncate(file.descriptor_, 0) != 0) {
    return SystemErrorOf(path, FileOp::kWrite);
  }
  // Nothing old is left behind the position now, so a later CutBehindPosition returns at once.
  file.length_when_opened_ = 0;
  return file;
}

Result<File> File::OpenForOverwrite(const fs::path& path, const KeptFiles& kept) {
  if (InjectedFault(FileOp::kOpen)) return InjectedError(path, FileOp::kOpen);
  // A file made here is new, empty and regular: one call, as for a fresh tree, and nothing
  // to look at. Only an entry that stood there is opened as Create opens it.
  int descriptor =
      OpenDescriptor(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  // Describe is skipped for a new file, so the recorded length, link count, identity and ownership
  // stay as the constructor sets them.
  if (descriptor >= 0) return File(descriptor, path);
  // With O_EXCL a symbolic link at the path also gives EEXIST, even a dangling one, so links reach
  // OpenForWriting and are replaced there.
  if (errno != EEXIST) return SystemErrorOf(path, FileOp::kOpen);
  return OpenForWriting(path, kept);
}

Result<File> File::CreateExclusive(const fs::path& path, std::uint32_t mode) {
  return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

// Opens first and looks at the open file, so the entry described is the one that will be read. A
// path with nothing there gives an empty Opened; something other than a regular file gives its
// description without a File.
Result<File::Opened> File::OpenEntryForReading(const fs::path& path) {
  if (InjectedFault(FileOp::kOpen)) return InjectedError(path, FileOp::kOpen);
  int descriptor = OpenDescriptor(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (descriptor < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Opened{};
    return SystemErrorOf(path, FileOp::kOpen);
  }
  File file(descriptor, path);
  // A directory can be opened for reading too, so a successful open does not yet prove a regular
  // file.
  if (file.Describe()) {
    EntryInfo info{EntryKind::kRegularFile, file.length_when_opened_, file.identity_};
    return Opened{info, std::move(file)};
  }
  // No regular file, or no look at it: what stands there, once more.
  struct stat info {};
  auto entry = InfoFromStat(::fstat(file.descriptor_, &info), info, path);
  if (!entry) return entry.error();
  return Opened{*entry, std::nullopt};
}

// The source is left with -1, so its destructor cannot close a descriptor that now belongs to this
// File.
File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      length_when_opened_(other.length_when_opened_),
      link_count_(other.link_count_),
      identity_(other.identity_),
      ownership_(other.ownership_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // An error from this close is dropped; call Close on the old file first where its outcome
    // matters. The self-move test above keeps this line from closing the descriptor it is about to
    // keep.
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
    length_when_opened_ = other.length_when_opened_;
    link_count_ = other.link_count_;
    identity_ = other.identity_;
    ownership_ = other.ownership_;
  }
  return *this;
}

// False means that the lock is held elsewhere, which is no error. The lock belongs to the open
// file and goes when its last descriptor is closed.
Result<bool> File::TryLockExclusive() {
  if (InjectedFault(FileOp::kLock)) return InjectedError(path_, FileOp::kLock);
  for (;;) {
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return SystemErrorOf(path_, FileOp::kLock);
  }
}

Status File::TakeOwnership(const FileOwnership& ownership) {
  if (InjectedFault(FileOp::kOwnership)) return InjectedError(path_, FileOp::kOwnership);
  // Setting the owner is the superuser's right, and a group only the owner's own ones; where
  // the process may not, the file stays the process's.
  if (::fchown(descriptor_, ownership.owner, ownership.group) != 0 && errno != EPERM) {
    return SystemErrorOf(path_, FileOp::kOwnership);
  }
  // The mode comes after the owner, since a change of owner can clear the set-user and set-group
  // bits.
  if (::fchmod(descriptor_, static_cast<mode_t>(ownership.mode)) != 0) {
    return SystemErrorOf(path_, FileOp::kOwnership);
  }
  ownership_ = ownership;
  return {};
}

File::~File() {
  // A destructor cannot report a failed close, so a writer calls Close itself to learn of one.
  if (descriptor_ >= 0) ::close(descriptor_);
}

// May give fewer bytes than asked for; 0 for a non-empty buffer means the end of the file.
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

// Reads at a given offset without moving the file's position, so it can be mixed with ReadSome and
// ReadExact on the same File.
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

// Asks the system anew, whereas `length_when_opened_` stays at its value from the opening.
Result<std::uint64_t> File::Length() {
  if (InjectedFault(FileOp::kStat)) return InjectedError(path_, FileOp::kStat);
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) return SystemErrorOf(path_, FileOp::kStat);
  return static_cast<std::uint64_t>(info.st_size);
}

// Drops what an overwritten file still holds past the new data. A file that had 1000 bytes and got
// 600 is cut to 600; one that got 1200 needs no cut. It takes the position as the end of the new
// data, so it must be called after the last write and before anything moves the position.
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
  // Starts writing the range to disk without waiting for it, and leaves the file's metadata out.
  // It spreads the work but makes nothing durable.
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
  // The descriptor is given up before anything can fail, so neither a second Close nor the
  // destructor closes it again. EINTR counts as closed: Linux has released the descriptor by then,
  // and another try could hit a file opened since.
  int descriptor = std::exchange(descriptor_, -1);
  if (InjectedFault(FileOp::kClose)) {
    ::close(descriptor);
    return InjectedError(path_, FileOp::kClose);
  }
  if (::close(descriptor) != 0 && errno != EINTR) return SystemErrorOf(path_, FileOp::kClose);
  return {};
}

// Moves up to `block` bytes and returns how many, 0 at the end of the source. The source is read
// at an offset of its own, while the target is written at its current position, so successive
// blocks follow each other there.
Result<std::size_t> Copier::MoveBlock(File& from, std::uint64_t from_offset, File& to,
                                      std::size_t block) {
  auto offset = static_cast<off_t>(from_offset);
  while (kernel_copy_ && (block >= kSmallBlock || !small_blocks_through_buffer_)) {
    ssize_t moved = ::copy_file_range(from.descriptor_, &offset, to.descriptor_, nullptr, block, 0);
    if (moved >= 0) return static_cast<std::size_t>(moved);
    if (KernelCopyUnavailable(errno)) {
      // Remembered for the life of this Copier, so later blocks go straight to the buffer. The
      // failed call moved nothing, and `offset` still holds for the read below.
      kernel_copy_ = false;
    } else if (errno != EINTR) {
      return SystemErrorOf(to.path_, FileOp::kWrite);
    }
  }
  // Made at the first block that needs it and then reused. It holds kCopyBlockSize bytes, so
  // `block` must not be larger; Copy sees to that.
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
    // A block may come back short. The next round starts from the bytes really moved, not from the
    // size asked for.
    TARVIK_ASSIGN(moved, MoveBlock(from, from_offset + copied, to, block));
    // The source ended before `length` bytes were copied. That is a failure, as the target would
    // be shorter than promised.
    if (moved == 0) return EndOfFileError(from.path_);
    copied += moved;
    // The observer gets the running total, not the size of the last block, and is never called for
    // a length of 0.
    if (observer) observer(copied);
  }
  return {};
}

Status CopyRange(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
                 const CopyObserver& observer) {
  // Uses a Copier for this one call. For many files, one shared Copier keeps its buffer and what
  // it learned about the kernel's copy.
  return Copier().Copy(from, from_offset, to, length, observer);
}

// The target must not exist yet. The length is taken once, so bytes added to the source during the
// copy are left out, and the copy is flushed before success is reported.
Status CopyWholeFile(const fs::path& from, const fs::path& to) {
  TARVIK_ASSIGN(source, File::OpenForReading(from));
  TARVIK_ASSIGN(length, source.Length());
  TARVIK_ASSIGN(copy, File::CreateExclusive(to, source.ownership().mode));
  TARVIK_TRY(CopyRange(source, 0, copy, length));
  TARVIK_TRY(copy.Sync());
  return copy.Close();
}

// Keeps a reference to the file, which must outlive the reader. The buffer runs ahead of what was
// handed out, so other reads through the file's position would lose bytes in between.
SequentialReader::SequentialReader(File& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size) {}

Status SequentialReader::ReadExact(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // Refills only when the buffer is used up. With 4 bytes left and 10 wanted, it hands out the
    // 4, reads again and hands out 6 more.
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

// Follows links, so a link whose target is gone counts as missing, while StatEntryNoFollow reports
// the link itself.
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

Result<fs::path> ResolveLinks(const fs::path& path) {
  if (InjectedFault(FileOp::kStat)) return InjectedError(path, FileOp::kStat);
  char resolved[PATH_MAX];
  // Every part of the path must exist, or this fails.
  if (::realpath(path.c_str(), resolved) == nullptr) return SystemErrorOf(path, FileOp::kStat);
  return fs::path(resolved);
}

// Read with readdir rather than std::filesystem's directory iterator, which builds a path
// object for every entry: for the thousands of files of a tree that is most of what a status
// or a rebuild does besides reading the files.
Result<std::vector<std::string>> ListDirectory(const fs::path& directory) {
  if (InjectedFault(FileOp::kList)) return InjectedError(directory, FileOp::kList);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return SystemErrorOf(directory, FileOp::kList);
  std::vector<std::string> names;
  // readdir returns null both at the end and on a failure, and only errno tells them apart, so it
  // is cleared first.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Saved before closedir can change it.
  int error_number = errno;
  ::closedir(listing);
  if (error_number != 0) return OperationError(directory, FileOp::kList, error_number);
  return names;
}

Status MakeDirectory(const fs::path& path) {
  if (InjectedFault(FileOp::kMakeDirectory)) return InjectedError(path, FileOp::kMakeDirectory);
  std::error_code error;
  // A directory that is there already is not made: that is the failure "File exists", as it
  // is for any other entry of that name.
  if (!fs::create_directory(path, error) && !error) {
    error = std::make_error_code(std::errc::file_exists);
  }
  if (error) return OperationError(path, FileOp::kMakeDirectory, error);
  return {};
}

// Makes the directory first and looks only after a failure, so one that another process makes at
// the same moment is accepted. A link to a directory is not, and the error returned is that of the
// making.
Status MakeDirectoryUnlessThere(const fs::path& path) {
  Status made = MakeDirectory(path);
  if (made) return made;
  auto there = StatEntryNoFollow(path);
  return there.ok() && there->kind == EntryKind::kDirectory ? Status() : made;
}

bool MayWriteInto(const fs::path& directory) {
  if (InjectedFault(FileOp::kStat)) return false;
  return ::access(directory.c_str(), W_OK) == 0;
}

Status RemoveFile(const fs::path& path) {
  if (InjectedFault(FileOp::kRemove)) return InjectedError(path, FileOp::kRemove);
  // unlink, not std::filesystem::remove: that one would also remove an empty directory
  // standing in the file's place, and answer a file that is not there as removed.
  if (::unlink(path.c_str()) != 0) return SystemErrorOf(path, FileOp::kRemove);
  return {};
}

// Only a kept file is reported as an error. An entry that is missing, cannot be looked at or
// cannot be removed still gives success, so this serves cleaning up and is no proof that the name
// is free.
Status RemoveUnlessKept(const fs::path& path, const KeptFiles& kept) {
  auto entry = StatEntryNoFollow(path);
  if (!entry || entry->kind == EntryKind::kMissing) return {};
  if (const std::string* what = kept.Find(entry->identity)) return KeptFileError(path, *what);
  (void)RemoveFile(path);
  return {};
}

// Compares the identity noted earlier with what the name holds now. Links are not followed, so
// even a link to the right file is refused.
Status CheckStillTheFile(const fs::path& path, FileIdentity identity) {
  TARVIK_ASSIGN(entry, StatEntryNoFollow(path));
  if (entry.kind == EntryKind::kRegularFile && entry.identity == identity) return {};
  return Error{path.string(),
               "this is no longer the file this run wrote (another program replaced or removed "
               "it), so it is not put in place"};
}

Status CheckWritable(const fs::path& path) {
  if (InjectedFault(FileOp::kStat)) return InjectedError(path, FileOp::kStat);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return SystemErrorOf(path, FileOp::kStat);
  // Tested apart from the access check below, which the superuser passes even when no write bit is
  // set.
  if ((info.st_mode & 0222) == 0) return Error{path.string(), "the file is read-only"};
  // AT_EACCESS asks for the effective user, the one whose rights count when the file is opened.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return Error{path.string(),
                 std::string("the file may not be written: ") + std::strerror(errno)};
  }
  return {};
}

Status RenameFile(const fs::path& from, const fs::path& to) {
  if (InjectedFault(FileOp::kRename)) return InjectedError(from, FileOp::kRename);
  std::error_code error;
  // A file already at `to` is replaced in one step, so the name never stands empty in between.
  fs::rename(from, to, error);
  if (error) return OperationError(from, FileOp::kRename, error);
  return {};
}

Status RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (InjectedFault(FileOp::kRename)) return InjectedError(from, FileOp::kRename);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL comes from a file system that does not know the flag and ENOSYS from a kernel without
  // the call. Other errors, EEXIST among them, are final.
  if (errno != EINVAL && errno != ENOSYS) return SystemErrorOf(from, FileOp::kRename);
  // A file system that cannot rename without replacing: a hard link gives the name only
  // when it is free, then the first name goes; without hard links either, the name is
  // looked at first.
  if (::link(from.c_str(), to.c_str()) == 0) {
    // If this fails, the file stands under both names.
    if (::unlink(from.c_str()) != 0) return SystemErrorOf(from, FileOp::kRename);
    return {};
  }
  if (errno == EEXIST) return SystemErrorOf(to, FileOp::kRename);
  struct stat existing {};
  // lstat, so that a dangling link counts as a taken name too.
  if (::lstat(to.c_str(), &existing) == 0) return OperationError(to, FileOp::kRename, EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return SystemErrorOf(from, FileOp::kRename);
  return {};
}

// Both names lead to one file afterwards, and its link count is above 1. A later OpenForWriting on
// either name therefore puts a new file there and leaves the bytes under the other.
Status LinkFile(const fs::path& existing, const fs::path& link) {
  if (InjectedFault(FileOp::kLink)) return InjectedError(link, FileOp::kLink);
  std::error_code error;
  fs::create_hard_link(existing, link, error);
  if (error) return OperationError(link, FileOp::kLink, error);
  return {};
}

// Creating, renaming and removing change the directory, not the file, so a flush of the file alone
// does not make them last.
Status SyncDirectory(const fs::path& directory) {
  if (InjectedFault(FileOp::kFlush)) return InjectedError(directory, FileOp::kFlush);
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return SystemErrorOf(directory, FileOp::kFlush);
  int result = ::fsync(descriptor);
  // Kept before close can overwrite it.
  int error_number = errno;
  ::close(descriptor);
  if (result != 0) return OperationError(directory, FileOp::kFlush, error_number);
  return {};
}

}  // namespace tarvik
