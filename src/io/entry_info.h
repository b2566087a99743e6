#pragma once
// What stands at a name on the disk: its kind, its length and which file it is.

#include <cstdint>

namespace tarvik {

// Which file a name stands for on the disk: its device and inode numbers (on Windows the
// volume's serial number and the file's index). Two names, or a
// name and an open file, are the same file exactly when their identities are equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// kLink only where links are not followed; kOther is a FIFO, a device, a socket.
enum class EntryKind { kMissing, kRegularFile, kDirectory, kLink, kOther };

struct EntryInfo {
  EntryKind kind = EntryKind::kMissing;
  std::uint64_t length = 0;
  FileIdentity identity;
};

}  // namespace tarvik
