#pragma once
// The recording file layer of the power-cut tests: what a folder holds, taken as an image of
// its entries, and every change a command makes to the disk below it, in order, as the file
// layer tells them. From the image and the log the crash states are worked out.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io/disk_changes.h"
#include "support/fixtures.h"

namespace tarvik::testing {

// One file, folder or symbolic link of an image; two names of one file (hard links) share one.
struct DiskNode {
  enum class Kind { kFile, kFolder, kSymlink };
  Kind kind = Kind::kFile;
  Bytes data;          // kFile
  std::string target;  // kSymlink, as the link holds it
};

// What a folder holds: every entry below it by its path relative to it ("work/QUEEN.1C"), with
// the node it names. The folder itself is the path "".
struct DiskImage {
  std::vector<DiskNode> nodes;
  std::map<std::string, std::size_t> names;

  // The node of an entry, or none.
  std::optional<std::size_t> Find(const std::string& name) const;
  // The bytes of the file an entry names, a symbolic link followed; none when it names none.
  std::optional<Bytes> FileBytes(const std::string& name) const;
};

// The image of what `root` holds now: regular files, folders and symbolic links (anything else
// is refused).
DiskImage ReadImage(const fs::path& root);

// Makes the entries of `image` in the empty folder `root`: hard links where a node has several
// names, symbolic links as they were.
void WriteImage(const DiskImage& image, const fs::path& root);

// A text that two images share exactly when they hold the same entries, links and bytes.
std::string ImageKey(const DiskImage& image);

// The parent of an entry's path, "" for an entry right in the folder.
std::string ParentOf(const std::string& name);

// One change of the disk as the file layer told it, its paths relative to the logged folder.
struct LoggedChange {
  DiskChangeKind kind;
  std::string path;
  std::string new_name;
  std::uint64_t offset = 0;
  Bytes bytes;
};

std::string DescribeChange(const LoggedChange& change);

// Keeps every change below `root` while it is installed (ScopedDiskChangeObserver), with the
// image of `root` taken when it is made. A change outside `root` is noted apart.
class DiskLog : public DiskChangeObserver {
 public:
  explicit DiskLog(const fs::path& root);

  // Leaves out of the log the first flush of kind `kind` whose path ends in `ending`, as if the
  // command never made it: the switch that shows the crash check catches a missing flush.
  void OmitFlush(DiskChangeKind kind, std::string ending);

  void Changed(const DiskChange& change) override;

  const DiskImage& start() const { return start_; }
  const std::vector<LoggedChange>& changes() const { return changes_; }
  const std::vector<std::string>& outside() const { return outside_; }

 private:
  // The path relative to the root, or none when it lies outside.
  std::optional<std::string> Relative(std::string_view path) const;

  fs::path root_;
  DiskImage start_;
  std::vector<LoggedChange> changes_;
  std::vector<std::string> outside_;
  std::optional<std::pair<DiskChangeKind, std::string>> omitted_;
  // The threads of one command tell their changes one at a time.
  std::mutex mutex_;
};

}  // namespace tarvik::testing
