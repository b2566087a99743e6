/*
 * Wraps the Win32 calls that open and inspect files, and turns their failures into the file
 * layer's errors. LookAt passes the fault point, opens the path for its attributes, lets InfoOf
 * fill the entry from the handle, and closes it again. A failed call's code goes through
 * OperationError, which joins the path as UTF-8, the system's own message and the ErrorKind from
 * the table. The code has to be fetched right after the failing call, since a later system call
 * may replace it.
 */
#include "io/windows_calls.h"

#include <utility>

#include "io/failures.h"

namespace tarvik {
namespace windows {
namespace {

// Every open file lets other programs read, write, rename and delete it, as files on Linux
// do: a rebuild may then give the master data file a new name while it is open.
constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

// A reparse point is seen only where links are not followed.
EntryKind KindOf(DWORD attributes) {
  // Tested before the directory bit, because a junction or directory link carries both and has to
  // count as a link.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kDirectory;
  return EntryKind::kRegularFile;
}

}  // namespace

std::string Utf8FromUtf16(std::wstring_view wide) {
  // WideCharToMultiByte fails on a length of zero, so empty text is answered here.
  if (wide.empty()) return {};
  // The first call only measures. As the length is passed explicitly, the size counts no
  // terminating null, and the string is exactly as long as the text.
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

std::string PathText(const fs::path& path) { return Utf8FromUtf16(path.native()); }

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the cast pointer, so LocalFree has to release it. IGNORE_INSERTS leaves placeholders
  // such as %1 alone, as no arguments are passed for them.
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message = length > 0 ? Utf8FromUtf16({buffer, length}) : std::string();
  if (buffer != nullptr) ::LocalFree(buffer);
  // The closing full stop goes too, since OperationError continues the sentence: "Access is denied
  // (system error 5)".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

ErrorKind KindOfSystemError(DWORD code) { return KindOfCode(kSystemErrorKinds, code); }

Error OperationError(const fs::path& path, FileOp op, DWORD code) {
  return Error{PathText(path),
               std::string(FileOpName(op)) + " failed: " + SystemMessage(code) + " (system error " +
                   std::to_string(code) + ")",
               KindOfSystemError(code)};
}

HANDLE AsHandle(File::Handle handle) { return reinterpret_cast<HANDLE>(handle); }
File::Handle FromHandle(HANDLE handle) {
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
  return handle == INVALID_HANDLE_VALUE ? File::kNoHandle : reinterpret_cast<File::Handle>(handle);
}

HANDLE OpenHandle(const fs::path& path, DWORD access, DWORD how, DWORD flags) {
  return ::CreateFileW(path.c_str(), access, kShareEverything, nullptr, how,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

HANDLE OpenForLooking(const fs::path& path, bool follow) {
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return OpenHandle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, flags);
}

bool IsMissingError(DWORD code) {
  // Wider than kNotFound in the table: a name Windows cannot hold, or a network path it cannot
  // find, also means that nothing stands there.
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::uint64_t LengthOf(const BY_HANDLE_FILE_INFORMATION& info) {
  // Widened before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low 5 give
  // 4294967301.
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

Result<EntryInfo> InfoOf(HANDLE handle, const fs::path& path) {
  EntryInfo entry;
  entry.kind = EntryKind::kOther;
  // Asked first, because the information call below serves only disk files; anything else keeps
  // the default length and identity.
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
    // Nothing at the path is an answer, not a failure: the caller gets a default EntryInfo.
    if (IsMissingError(code)) return EntryInfo{};
    return OperationError(path, FileOp::kStat, code);
  }
  // Kept in a variable so that the handle is closed whether InfoOf succeeded or failed.
  auto entry = InfoOf(handle, path);
  ::CloseHandle(handle);
  return entry;
}

}  // namespace windows

Error InjectedError(const fs::path& path, FileOp op) {
  // Takes the same route as a real device error, so its kind is kInputOutput.
  return windows::OperationError(path, op, ERROR_IO_DEVICE);
}

}  // namespace tarvik
