// File on Windows: a handle, read and written at offsets by OVERLAPPED positions.

#include <algorithm>
#include <utility>

#include "io/copier.h"
#include "io/failures.h"
#include "io/file.h"
#include "io/folder.h"
#include "io/windows_calls.h"

namespace tarvik {

using windows::AsHandle;
using windows::FromHandle;
using windows::IdentityOf;
using windows::InfoOf;
using windows::IsMissingError;
using windows::LengthOf;
using windows::LookAt;
using windows::OpenHandle;
using windows::OperationError;
using windows::PathText;

namespace {

// File::Open's `flags` here: a creation disposition (OPEN_EXISTING, OPEN_ALWAYS, CREATE_NEW)
// with these bits.
constexpr int kDispositionBits = 0xFF;
constexpr int kForWriting = 0x100;
constexpr int kNoFollow = 0x200;

// The rebuild lock is one byte far behind the end of any master data file, so that it keeps
// a second rebuild out but no reader of the file's bytes.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0;

// The permission bits a file has here: all write bits, or none for a read-only file.
constexpr std::uint32_t kWritableMode = 0666;
constexpr std::uint32_t kReadOnlyMode = 0444;
constexpr std::uint32_t kWriteBits = 0222;

Error NotARegularFile(const fs::path& path) {
  return Error{PathText(path), "not a regular file", ErrorKind::kNotARegularFile};
}

// Reads at an explicit offset into `read` bytes, 0 at the end of the file; answers the system's
// error code, ERROR_SUCCESS when the read went well. On a handle opened for plain (not
// overlapped) use this moves the file pointer as well.
DWORD ReadAt(HANDLE handle, std::uint64_t offset, std::uint8_t* buffer, DWORD count, DWORD& read) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (::ReadFile(handle, buffer, count, &read, &position)) return ERROR_SUCCESS;
  DWORD code = ::GetLastError();
  if (code != ERROR_HANDLE_EOF) return code;
  read = 0;
  return ERROR_SUCCESS;
}

// Puts the file pointer of `handle` into `position`; answers the system's error code,
// ERROR_SUCCESS when it has it.
DWORD GetFilePointer(HANDLE handle, LARGE_INTEGER& position) {
  LARGE_INTEGER zero{};
  if (::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return ERROR_SUCCESS;
  return ::GetLastError();
}

}  // namespace

// Nothing blocks on opening here: a device or pipe opens at once or fails, and what is not a
// regular file on a disk is closed again at once.
Result<File> File::Open(const fs::path& path, int flags, std::uint32_t mode) {
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  bool writing = (flags & kForWriting) != 0;
  bool no_follow = (flags & kNoFollow) != 0;
  DWORD attributes = (mode & kWriteBits) == 0 ? FILE_ATTRIBUTE_READONLY : 0;
  HANDLE handle = OpenHandle(path, writing ? GENERIC_WRITE | FILE_READ_ATTRIBUTES : GENERIC_READ,
                             static_cast<DWORD>(flags & kDispositionBits),
                             attributes | (no_follow ? FILE_FLAG_OPEN_REPARSE_POINT : 0));
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    // The system refuses to open a directory as a file with "access denied"; say what it is.
    auto info = LookAt(path, true);
    if (info.ok() && info->kind == EntryKind::kDirectory) return NotARegularFile(path);
    return OperationError(path, FileOp::kOpen, code);
  }
  File file(FromHandle(handle), TextOfPath(path));
  if (no_follow) {
    auto info = InfoOf(handle, path);
    if (info.ok() && info->kind == EntryKind::kLink)
      return Error{PathText(path), kLinkInTheWay, ErrorKind::kLinkInTheWay};
  }
  TARVIK_TRY(file.Describe());
  return file;
}

// The folder a path lies in is held nowhere here (see Folder): every call takes the whole path.
Result<File> File::Open(std::string path, int flags, std::uint32_t mode, const Folder* /*within*/) {
  return Open(PathFromText(path), flags, mode);
}

Status File::Describe() {
  HANDLE handle = AsHandle(descriptor_);
  if (::GetFileType(handle) != FILE_TYPE_DISK) return NotARegularFile(path());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
    DWORD code = ::GetLastError();
    return OperationError(path(), FileOp::kStat, code);
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NotARegularFile(path());
  length_when_opened_ = LengthOf(info);
  link_count_ = info.nNumberOfLinks;
  identity_ = IdentityOf(info);
  bool read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  ownership_ = FileOwnership{read_only ? kReadOnlyMode : kWritableMode, 0, 0};
  return {};
}

// Windows makes no file without a name: every new file is made under a work name.
Result<std::optional<File>> File::CreateUnnamedWithin(const Folder& /*folder*/,
                                                      std::string /*path*/) {
  return std::optional<File>();
}

Status File::LinkWithin(const Folder& folder, std::string_view name) {
  return Error{folder.PathOf(name), "no file without a name is made here", ErrorKind::kOther};
}

Result<File> File::OpenForReading(const fs::path& path) { return Open(path, OPEN_EXISTING); }

Result<File> File::OpenForReadingText(std::string path, const Folder* within) {
  return Open(std::move(path), OPEN_EXISTING, 0666, within);
}

Result<File> File::OpenToReplace(std::string path, const Folder* /*within*/) {
  return Open(PathFromText(path), OPEN_ALWAYS | kForWriting | kNoFollow);
}

Status File::Truncate() {
  LARGE_INTEGER start{};
  HANDLE handle = AsHandle(descriptor_);
  if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
    DWORD code = ::GetLastError();
    return OperationError(path(), FileOp::kWrite, code);
  }
  return {};
}

void File::Release(Handle handle) { ::CloseHandle(AsHandle(handle)); }

// Opening with OPEN_ALWAYS creates a missing file in the same call, so a new file and an
// existing one take the one way of Create.
Result<File> File::OpenForOverwrite(const fs::path& path, const KeptFiles& kept) {
  return OpenForWriting(TextOfPath(path), kept, nullptr);
}

Result<File> File::OpenForOverwrite(std::string path, const KeptFiles& kept, const Folder* within) {
  return OpenForWriting(std::move(path), kept, within);
}

Result<File> File::CreateExclusive(const fs::path& path, std::uint32_t mode) {
  return Open(path, CREATE_NEW | kForWriting | kNoFollow, mode);
}

Result<File> File::CreateExclusiveText(std::string path, const Folder* /*within*/) {
  return CreateExclusive(PathFromText(path));
}

Result<File::Opened> File::OpenEntryForReading(std::string path_text, const Folder* /*within*/) {
  fs::path path = PathFromText(path_text);
  TARVIK_TRY(PassFaultPoint(FileOp::kOpen, path));
  HANDLE handle = OpenHandle(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    if (IsMissingError(code)) return Opened{};
    return OperationError(path, FileOp::kOpen, code);
  }
  File file(FromHandle(handle), std::move(path_text));
  TARVIK_ASSIGN(entry, InfoOf(handle, path));
  if (entry.kind != EntryKind::kRegularFile) return Opened{entry, std::nullopt};
  TARVIK_TRY(file.Describe());
  return Opened{entry, std::move(file)};
}

Result<bool> File::TryLockExclusive() {
  TARVIK_TRY(PassFaultPoint(FileOp::kLock, path_));
  OVERLAPPED place{};
  place.Offset = kLockOffsetLow;
  place.OffsetHigh = kLockOffsetHigh;
  if (::LockFileEx(AsHandle(descriptor_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                   0, &place)) {
    return true;
  }
  DWORD code = ::GetLastError();
  if (code == ERROR_LOCK_VIOLATION) return false;
  return OperationError(path(), FileOp::kLock, code);
}

// Windows keeps owners in access lists that a copy inherits from its folder; what a file
// takes from another here is whether it is read-only.
Status File::TakeOwnership(const FileOwnership& ownership) {
  TARVIK_TRY(PassFaultPoint(FileOp::kOwnership, path_));
  FILE_BASIC_INFO basic{};
  HANDLE handle = AsHandle(descriptor_);
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    DWORD code = ::GetLastError();
    return OperationError(path(), FileOp::kOwnership, code);
  }
  if ((ownership.mode & kWriteBits) == 0) {
    basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
  } else {
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  }
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) {
    DWORD code = ::GetLastError();
    return OperationError(path(), FileOp::kOwnership, code);
  }
  ownership_ = ownership;
  return {};
}

// One call reads at its own offset (an OVERLAPPED offset on a handle opened for plain use):
// the read moves the handle's file pointer, which no read here depends on, so that threads
// reading one open file never disturb each other. The system makes the calls on one handle
// one after the other; each is a copy out of the file cache for the sizes read here.
Result<std::size_t> File::ReadOnceAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  DWORD count = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), kCopyBlockSize));
  DWORD read = 0;
  DWORD code = ReadAt(AsHandle(descriptor_), offset, buffer.data(), count, read);
  if (code != ERROR_SUCCESS) return OperationError(path(), FileOp::kRead, code);
  return static_cast<std::size_t>(read);
}

// Written in pieces of up to kCopyBlockSize bytes, the most one call takes here.
Status File::WriteEveryByte(std::span<const std::uint8_t> bytes) {
  HANDLE handle = AsHandle(descriptor_);
  while (!bytes.empty()) {
    DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kCopyBlockSize));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
      DWORD code = ::GetLastError();
      return OperationError(path(), FileOp::kWrite, code);
    }
    bytes = bytes.subspan(written);
  }
  return {};
}

// Written in pieces of up to kCopyBlockSize bytes, each at its offset; the file pointer moves.
Status File::WriteEveryByteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  Turn turn(write_turns_.get());
  HANDLE handle = AsHandle(descriptor_);
  while (!bytes.empty()) {
    DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kCopyBlockSize));
    DWORD written = 0;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!::WriteFile(handle, bytes.data(), piece, &written, &position)) {
      DWORD code = ::GetLastError();
      return OperationError(path(), FileOp::kWrite, code);
    }
    bytes = bytes.subspan(written);
    offset += written;
  }
  return {};
}

// The kernel copies nothing for this program here: every block goes through the copier's
// buffer.
Result<std::optional<std::size_t>> File::CopyByKernel(std::uint64_t /*offset*/, File& /*to*/,
                                                      std::optional<std::uint64_t> /*to_offset*/,
                                                      std::size_t /*length*/) {
  return std::optional<std::size_t>();
}

Result<std::uint64_t> File::Length() {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, path_));
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(AsHandle(descriptor_), &length)) {
    DWORD code = ::GetLastError();
    return OperationError(path(), FileOp::kStat, code);
  }
  return static_cast<std::uint64_t>(length.QuadPart);
}

Status File::CutBehindPosition() {
  if (length_when_opened_ == 0) return {};
  TARVIK_TRY(PassFaultPoint(FileOp::kTruncate, path_));
  HANDLE handle = AsHandle(descriptor_);
  LARGE_INTEGER position{};
  if (DWORD code = GetFilePointer(handle, position); code != ERROR_SUCCESS) {
    return OperationError(path(), FileOp::kTruncate, code);
  }
  if (static_cast<std::uint64_t>(position.QuadPart) >= length_when_opened_) return {};
  // The file ends where its position stands.
  if (!::SetEndOfFile(handle)) {
    DWORD code = ::GetLastError();
    return OperationError(path(), FileOp::kTruncate, code);
  }
  return {};
}

// The end of the file is set by its information, which leaves the file pointer alone.
Status File::CutAt(std::uint64_t length) {
  TARVIK_TRY(PassFaultPoint(FileOp::kTruncate, path_));
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFileInformationByHandle(AsHandle(descriptor_), FileEndOfFileInfo, &end, sizeof(end))) {
    DWORD code = ::GetLastError();
    return OperationError(path(), FileOp::kTruncate, code);
  }
  return {};
}

// Windows offers no call that starts the write-back of a range without waiting for it: the
// work is left to Sync.
Status File::StartWriteBack(std::uint64_t /*offset*/, std::uint64_t /*length*/) {
  TARVIK_TRY(PassFaultPoint(FileOp::kWriteBack, path_));
  return {};
}

Status File::Sync() {
  TARVIK_TRY(PassFaultPoint(FileOp::kFlush, path_));
  if (!::FlushFileBuffers(AsHandle(descriptor_))) {
    DWORD code = ::GetLastError();
    return OperationError(path(), FileOp::kFlush, code);
  }
  return {};
}

Status File::Close() {
  if (descriptor_ == kNoHandle) return {};
  HANDLE handle = AsHandle(std::exchange(descriptor_, kNoHandle));
  if (Status fault = PassFaultPoint(FileOp::kClose, path_); !fault) {
    ::CloseHandle(handle);
    return fault;
  }
  if (!::CloseHandle(handle)) {
    DWORD code = ::GetLastError();
    return OperationError(path(), FileOp::kClose, code);
  }
  return {};
}

Result<std::optional<File>> File::OpenExistingToReplace(std::string path, const Folder* within) {
  auto opened = Open(std::move(path), OPEN_EXISTING | kForWriting | kNoFollow, 0666, within);
  if (opened) return std::optional<File>(std::move(opened.value()));
  ErrorKind kind = opened.error().kind;
  if (kind == ErrorKind::kNotFound || kind == ErrorKind::kLinkInTheWay) {
    return std::optional<File>();
  }
  return opened.error();
}

}  // namespace tarvik
