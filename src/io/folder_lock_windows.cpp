// The lock of a held folder on Windows: a file in it that one run alone holds open.

#include <string>

#include "io/failures.h"
#include "io/folder.h"
#include "io/folder_lock.h"
#include "io/path_text.h"
#include "io/windows_calls.h"

namespace tarvik {

using windows::FromHandle;
using windows::OperationError;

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

}  // namespace tarvik
