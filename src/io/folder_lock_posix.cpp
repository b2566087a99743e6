// The lock of a held folder on POSIX systems: the system's lock of a descriptor.

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

#include "io/failures.h"
#include "io/folder.h"
#include "io/folder_lock.h"
#include "io/path_text.h"
#include "io/posix_calls.h"

namespace tarvik {

using posix::OpenDescriptor;
using posix::OperationError;
using posix::Place;
using posix::RetryOnInterrupt;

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

}  // namespace tarvik
