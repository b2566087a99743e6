/*
 * Passes a lock's handle between objects, so that one destructor alone releases it.
 */
#include "io/folder_lock.h"

#include <utility>

namespace tarvik {

FolderLock::FolderLock(FolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, File::kNoHandle)) {}

FolderLock::~FolderLock() {
  if (handle_ != File::kNoHandle) File::Release(handle_);
}

}  // namespace tarvik
