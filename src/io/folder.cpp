// The parts of Folder that are the same on every platform: its path and the paths of its
// entries.

#include "io/folder.h"

#include <utility>

#include "io/path_separator.h"

namespace tarvik {

Folder::Folder(File::Handle handle, std::string path)
    : handle_(handle), path_(std::move(path)), prefix_(path_) {
  // Names are appended to this prefix as they stand: with '/' as the separator, "a" becomes "a/"
  // and "/" stays "/". An empty path gets none, since the relative name "x" would then turn into
  // "/x".
  if (!prefix_.empty() && kPathSeparators.find(prefix_.back()) == std::string_view::npos) {
    prefix_ += kPathSeparator;
  }
}

// The other folder is left without a handle, so its destructor does not release the descriptor
// that now belongs here.
Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, File::kNoHandle)),
      path_(std::move(other.path_)),
      prefix_(std::move(other.prefix_)),
      disk_prefix_(std::move(other.disk_prefix_)),
      exists_(other.exists_) {}

Folder::~Folder() {
  if (handle_ != File::kNoHandle) File::Release(handle_);
}

void Folder::ShowAs(std::string path) {
  if (handle_ == File::kNoHandle) return;
  Folder shown(File::kNoHandle, std::move(path));
  // Set by the first call alone: a second one would otherwise take the shown prefix for the place
  // on the disk.
  if (disk_prefix_.empty()) disk_prefix_ = prefix_;
  path_ = std::move(shown.path_);
  prefix_ = std::move(shown.prefix_);
}

std::string Folder::DiskPathOf(std::string_view name) const {
  return std::string(disk_prefix_.empty() ? prefix_ : disk_prefix_).append(name);
}

std::string Folder::PathOf(std::string_view name) const {
  std::string path;
  path.reserve(prefix_.size() + name.size());
  path.append(prefix_).append(name);
  return path;
}

const char* Folder::NameWithin(const std::string& path) const {
  if (handle_ == File::kNoHandle || path.size() <= prefix_.size() ||
      std::string_view(path).substr(0, prefix_.size()) != prefix_) {
    return nullptr;
  }
  // Points into `path`, so it lasts no longer than that text. With the prefix "a/b/", "a/b/c"
  // gives "c".
  return path.c_str() + prefix_.size();
}

}  // namespace tarvik
