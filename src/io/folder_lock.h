#pragma once
// A lock on a held folder, so that one writer at a time works in it.

#include <optional>
#include <string_view>

#include "io/error.h"
#include "io/file.h"

namespace tarvik {

class Folder;

// An exclusive lock on a held folder, so that one writer at a time works in what it holds. It
// lasts until the object goes, and a process that ends, however it ends, gives it up; every
// run sees it, whatever its process number (another PID namespace included). On a folder the
// system can lock (POSIX) nothing is written for it; elsewhere (Windows) it is the file
// kFolderLockName in the folder, open for nobody else and removed by the system when closed.
class FolderLock {
 public:
  static constexpr std::string_view kFolderLockName = ".tarvik-tree.lock";

  // Takes the lock without waiting: none when another holds it.
  static Result<std::optional<FolderLock>> TryTake(const Folder& folder);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(File::Handle handle) : handle_(handle) {}

  File::Handle handle_ = File::kNoHandle;
};

}  // namespace tarvik
