// Entries on Windows, looked at, listed, made, removed, renamed and linked by the wide-character
// calls of the system.

#include "io/entries.h"
#include "io/failures.h"
#include "io/fault_injection.h"
#include "io/folder.h"
#include "io/windows_calls.h"

namespace tarvik {

using windows::KindOfSystemError;
using windows::LookAt;
using windows::OpenForLooking;
using windows::OpenHandle;
using windows::OperationError;
using windows::PathText;
using windows::SystemMessage;
using windows::Utf8FromUtf16;

namespace {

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

Result<EntryInfo> StatEntry(const fs::path& path) { return LookAt(path, true); }

Result<EntryInfo> StatEntryText(const std::string& path, const Folder* /*within*/) {
  return StatEntry(PathFromText(path));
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

}  // namespace tarvik
