// The file layer on Windows: the same interface as on Linux over the wide-character calls of
// the system. Paths reach the system as UTF-16 (the native form of a path here); names and
// reasons come back as UTF-8. Each difference from the Linux layer is one small function.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "io/fault_injection.h"
#include "io/file_io.h"
#include "io/file_io_shared.h"

namespace tarvik {
namespace {

// Every open file lets other programs read, write, rename and delete it, as files on Linux
// do: a rebuild may then give the master data file a new name while it is open.
constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

std::string Utf8FromUtf16(std::wstring_view wide) {
  if (wide.empty()) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

// Bytes that are not UTF-8 become U+FFFD: a name of such bytes is refused before it is used
// as a path (CheckTreeName), and a text from the system is UTF-8 already.
std::wstring Utf16FromUtf8(std::string_view text) {
  if (text.empty()) return {};
  int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string PathText(const fs::path& path) { return Utf8FromUtf16(path.native()); }

// The system's own text for an error code, without its closing line break.
std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message = length > 0 ? Utf8FromUtf16({buffer, length}) : std::string();
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

// The kind of failure each Windows error code stands for; any other is kOther.
constexpr std::pair<DWORD, ErrorKind> kSystemErrorKinds[] = {
    {ERROR_FILE_NOT_FOUND, ErrorKind::kNotFound},
    {ERROR_PATH_NOT_FOUND, ErrorKind::kNotFound},
    {ERROR_FILE_EXISTS, ErrorKind::kExists},
    {ERROR_ALREADY_EXISTS, ErrorKind::kExists},
    {ERROR_ACCESS_DENIED, ErrorKind::kNoPermission},
    {ERROR_WRITE_PROTECT, ErrorKind::kReadOnly},
    {ERROR_DISK_FULL, ErrorKind::kNoSpace},
    {ERROR_HANDLE_DISK_FULL, ErrorKind::kNoSpace},
    {ERROR_SHARING_VIOLATION, ErrorKind::kLocked},
    {ERROR_LOCK_VIOLATION, ErrorKind::kLocked},
    {ERROR_NOT_ENOUGH_MEMORY, ErrorKind::kOutOfMemory},
    {ERROR_OUTOFMEMORY, ErrorKind::kOutOfMemory},
    {ERROR_IO_DEVICE, ErrorKind::kInputOutput},
    {ERROR_CRC, ErrorKind::kInputOutput},
};

ErrorKind KindOfSystemError(DWORD code) { return KindOfCode(kSystemErrorKinds, code); }

Error OperationError(const fs::path& path, FileOp op, DWORD code) {
  return Error{PathText(path),
               std::string(FileOpName(op)) + " failed: " + SystemMessage(code) + " (system error " +
                   std::to_string(code) + ")",
               KindOfSystemError(code)};
}

Error NotARegularFile(const fs::path& path) {
  return Error{PathText(path), "not a regular file", ErrorKind::kNotARegularFile};
}

HANDLE AsHandle(File::Handle handle) { return reinterpret_cast<HANDLE>(handle); }
File::Handle FromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? File::kNoHandle : reinterpret_cast<File::Handle>(handle);
}

// Opens `path` for the given access. `how` is the creation disposition (OPEN_EXISTING,
// OPEN_ALWAYS, CREATE_NEW); `flags` adds FILE_FLAG_* and FILE_ATTRIBUTE_* values.
HANDLE OpenHandle(const fs::path& path, DWORD access, DWORD how, DWORD flags = 0) {
  return ::CreateFileW(path.c_str(), access, kShareEverything, nullptr, how,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// Opens what stands at `path` only to look at it: a directory too, never a device's data,
// and with `follow` false a reparse point (a link, a junction) itself instead of its target.
HANDLE OpenForLooking(const fs::path& path, bool follow) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return OpenHandle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, flags);
}

bool IsMissingError(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::uint64_t LengthOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

// A reparse point is seen only where links are not followed.
EntryKind KindOf(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kDirectory;
  return EntryKind::kRegularFile;
}

// What an open handle is. A character device (NUL, CON) or a pipe has no file information
// and counts as kOther, as a device does on Linux.
Result<EntryInfo> InfoOf(HANDLE handle, const fs::path& path) {
  EntryInfo entry;
  entry.kind = EntryKind::kOther;
  if (::GetFileType(handle) != FILE_TYPE_DISK) return entry;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
    DWORD code = ::GetLastError();
    return OperationError(path, FileOp::kStat, code);
  }
  entry.kind = KindOf(info.dwFileAttributes);
  entry.length = LengthOf(info);
  entry.identity = IdentityOf(info);
  return entry;
}

Result<EntryInfo> LookAt(const fs::path& path, bool follow) {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, path));
  HANDLE handle = OpenForLooking(path, follow);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    if (IsMissingError(code)) return EntryInfo{};
    return OperationError(path, FileOp::kStat, code);
  }
  auto entry = InfoOf(handle, path);
  ::CloseHandle(handle);
  return entry;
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

// Hidden and system files are no ordinary files for a listing of ordinary files.
bool IsOrdinaryFile(const WIN32_FIND_DATAW& found) {
  constexpr DWORD kNotOrdinary =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (found.dwFileAttributes & kNotOrdinary) == 0;
}

bool IsDotEntry(std::wstring_view name) { return name == L"." || name == L".."; }

// A path from the system's final path of a file ("\\?\C:\..." or "\\?\UNC\server\...") in
// the form a user types it.
std::wstring WithoutLongPathPrefix(std::wstring path) {
  constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kPrefix = L"\\\\?\\";
  if (path.starts_with(kUncPrefix)) return L"\\\\" + path.substr(kUncPrefix.size());
  if (path.starts_with(kPrefix)) return path.substr(kPrefix.size());
  return path;
}

}  // namespace

Error InjectedError(const fs::path& path, FileOp op) {
  return OperationError(path, op, ERROR_IO_DEVICE);
}

fs::path PathFromText(std::string_view text) { return fs::path(Utf16FromUtf8(text)); }
std::string TextOfPath(const fs::path& path) { return PathText(path); }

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

Result<EntryInfo> StatEntry(const fs::path& path) { return LookAt(path, true); }

Result<EntryInfo> StatEntryText(const std::string& path, const Folder* /*within*/) {
  return StatEntry(PathFromText(path));
}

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

// A folder holds no lock here: the lock is a file in it that this run alone may open. The
// system removes it when its handle closes, also when the process is ended; after a power
// cut it may stay, empty, and is opened again by the next run.
Result<std::optional<FolderLock>> FolderLock::TryTake(const Folder& folder) {
  std::string path = folder.PathOf(kFolderLockName);
  TARVIK_TRY(PassFaultPoint(FileOp::kLock, path));
  HANDLE handle =
      ::CreateFileW(PathFromText(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    return std::optional<FolderLock>(FolderLock(FromHandle(handle)));
  }
  DWORD code = ::GetLastError();
  // The lock file that another run holds.
  if (code == ERROR_SHARING_VIOLATION) return std::optional<FolderLock>();
  return OperationError(PathFromText(path), FileOp::kLock, code);
}

// No file system of this system is told to be held in memory.
bool Folder::InMemory() const { return false; }

// Every folder here is its path alone, reached by its whole path.
Folder Folder::Absent(std::string path) {
  Folder folder(File::kNoHandle, std::move(path));
  folder.exists_ = false;
  return folder;
}

Result<EntryInfo> StatEntryNoFollow(const fs::path& path) { return LookAt(path, false); }

Result<fs::path> ResolveLinks(const fs::path& path) {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, path));
  HANDLE handle = OpenForLooking(path, true);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    return OperationError(path, FileOp::kStat, code);
  }
  std::wstring resolved(MAX_PATH, L'\0');
  DWORD length = 0;
  DWORD code = ERROR_SUCCESS;
  for (;;) {
    length = ::GetFinalPathNameByHandleW(handle, resolved.data(),
                                         static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
    if (length == 0) code = ::GetLastError();
    if (length < resolved.size()) break;
    resolved.resize(length + 1);
  }
  ::CloseHandle(handle);
  if (length == 0) return OperationError(path, FileOp::kStat, code);
  resolved.resize(length);
  return fs::path(WithoutLongPathPrefix(std::move(resolved)));
}

std::optional<std::string> ListedOrdinaryFileName(const fs::path& path) {
  // It looks at one path, as StatEntry does on Linux, and passes the same point.
  if (InjectedFault(FileOp::kStat)) return std::nullopt;
  WIN32_FIND_DATAW found{};
  HANDLE listing =
      ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> name;
  do {
    if (IsOrdinaryFile(found)) name = Utf8FromUtf16(found.cFileName);
  } while (!name && ::FindNextFileW(listing, &found));
  ::FindClose(listing);
  return name;
}

bool SameFileName(std::string_view a, std::string_view b) {
  std::wstring wide_a = PathFromText(a).native();
  std::wstring wide_b = PathFromText(b).native();
  return ::CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                                static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

Result<std::vector<std::string>> ListDirectory(const fs::path& directory) {
  TARVIK_TRY(PassFaultPoint(FileOp::kList, directory));
  WIN32_FIND_DATAW found{};
  fs::path pattern = directory / L"*";
  HANDLE listing = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                      FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    return OperationError(directory, FileOp::kList, code);
  }
  std::vector<std::string> names;
  do {
    if (!IsDotEntry(found.cFileName)) names.push_back(Utf8FromUtf16(found.cFileName));
  } while (::FindNextFileW(listing, &found));
  DWORD code = ::GetLastError();
  ::FindClose(listing);
  if (code != ERROR_NO_MORE_FILES) return OperationError(directory, FileOp::kList, code);
  return names;
}

Result<std::vector<std::string>> ListDirectory(const Folder& folder) {
  return ListDirectory(PathFromText(folder.path()));
}

Status MakeDirectory(const fs::path& path) {
  TARVIK_TRY(PassFaultPoint(FileOp::kMakeDirectory, path));
  if (!::CreateDirectoryW(path.c_str(), nullptr)) {
    DWORD code = ::GetLastError();
    return OperationError(path, FileOp::kMakeDirectory, code);
  }
  return {};
}

// Windows keeps no write right of a folder that could be asked for alone: a file of its own,
// created anew and gone again when closed, answers it.
bool MayWriteInto(const fs::path& directory) {
  if (InjectedFault(FileOp::kStat)) return false;
  fs::path probe = directory / (L".tarvik-write-probe-" + std::to_wstring(::GetCurrentProcessId()));
  HANDLE handle = OpenHandle(probe, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

Status CheckWritable(const fs::path& path) {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, path));
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = ::GetLastError();
    return OperationError(path, FileOp::kStat, code);
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Error{PathText(path), "the file is read-only", ErrorKind::kReadOnly};
  }
  HANDLE handle = OpenHandle(path, GENERIC_WRITE, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    return Error{PathText(path), "the file may not be written: " + SystemMessage(code),
                 KindOfSystemError(code)};
  }
  ::CloseHandle(handle);
  return {};
}

Status RemoveFile(const fs::path& path) {
  TARVIK_TRY(PassFaultPoint(FileOp::kRemove, path));
  if (!::DeleteFileW(path.c_str())) {
    DWORD code = ::GetLastError();
    return OperationError(path, FileOp::kRemove, code);
  }
  return {};
}

Status RemoveFileText(const std::string& path, const Folder* /*within*/) {
  return RemoveFile(PathFromText(path));
}

// Replaces `to` in one step; the new name is on the disk when this returns.
Status RenameFile(const fs::path& from, const fs::path& to) {
  TARVIK_TRY(PassFaultPoint(FileOp::kRename, from));
  if (!::MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD code = ::GetLastError();
    return OperationError(from, FileOp::kRename, code);
  }
  return {};
}

// Without MOVEFILE_REPLACE_EXISTING the system refuses a name that is taken.
Status RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  TARVIK_TRY(PassFaultPoint(FileOp::kRename, from));
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    DWORD code = ::GetLastError();
    return OperationError(code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? to : from,
                          FileOp::kRename, code);
  }
  return {};
}

Status CheckFolderWritable(const fs::path& folder) {
  TARVIK_TRY(PassFaultPoint(FileOp::kStat, folder));
  if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    DWORD code = ::GetLastError();
    return OperationError(folder, FileOp::kStat, code);
  }
  return {};
}

Status LinkFile(const fs::path& existing, const fs::path& link) {
  TARVIK_TRY(PassFaultPoint(FileOp::kLink, link));
  if (!::CreateHardLinkW(link.c_str(), existing.c_str(), nullptr)) {
    DWORD code = ::GetLastError();
    return OperationError(link, FileOp::kLink, code);
  }
  return {};
}

// A folder on Windows is not flushed by itself: the rename that changes a name in it writes
// through to the disk (RenameFile). The fault-injection point stays, as on Linux.
Status SyncDirectory(const fs::path& directory) {
  TARVIK_TRY(PassFaultPoint(FileOp::kFlush, directory));
  return {};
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

Result<std::optional<File>> File::OpenExistingToReplace(std::string path, const Folder* within) {
  auto opened = Open(std::move(path), OPEN_EXISTING | kForWriting | kNoFollow, 0666, within);
  if (opened) return std::optional<File>(std::move(opened.value()));
  ErrorKind kind = opened.error().kind;
  if (kind == ErrorKind::kNotFound || kind == ErrorKind::kLinkInTheWay) {
    return std::optional<File>();
  }
  return opened.error();
}

std::uint64_t ThisProcessNumber() { return ::GetCurrentProcessId(); }

}  // namespace tarvik
