#pragma once
// The second point that the file layer passes: after every call that changed the disk, what it
// changed. A test installs an observer here that keeps the changes of a command in order, and
// works out from them every state a power cut could have left the disk in. Nothing is told
// while no observer is installed, which is always so outside the tests. The POSIX file layer
// tells every change it makes; the Windows one tells none, as the power-cut tests run on
// Linux.

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

enum class DiskChangeKind {
  kCreate,         // a file opened with creation: made empty when it was not there
  kCreateUnnamed,  // a file made empty without a name in a folder, gone unless a kLink names it
  kMakeFolder,     // a folder made
  kWrite,          // bytes written into a file at an offset
  kTruncate,       // a file's length set (cut or lengthened with zeros)
  kFlushFile,      // a file's data and length flushed to the disk
  kFlushFolder,    // a folder's names flushed to the disk
  kRename,         // a name given to the entry of another, replacing what had that name
  kExchange,       // two entries that swap their names
  kLink,           // a name given to a file: a second one, or the first of one without a name
  kRemove,         // a name removed
};

struct DiskChange {
  DiskChangeKind kind;
  // The entry changed, or for kRename and kLink the one that gets a name. A file without a name
  // is told by a name in its folder that no entry ever has, until a kLink gives it one.
  std::string_view path;
  // kRename and kLink: the name given; kExchange: the other entry.
  std::string_view new_name = {};
  // kWrite: where the bytes went; kTruncate: the new length.
  std::uint64_t offset = 0;
  // kWrite: the bytes written.
  std::span<const std::uint8_t> bytes = {};
};

class DiskChangeObserver {
 public:
  virtual ~DiskChangeObserver() = default;
  virtual void Changed(const DiskChange& change) = 0;
};

// Installs an observer for the current thread (nullptr: none). Tests only. An observer that
// threads started by the command share is told their changes from each of them.
void SetDiskChangeObserver(DiskChangeObserver* observer);
// The observer installed for the current thread, which a thread it starts installs too.
DiskChangeObserver* InstalledDiskChangeObserver();

// Whether an observer is installed: the file layer asks before it works out what only an
// observer needs (where a write lands, the bytes a kernel copy moved).
bool ObservingDiskChanges();

// Tells the installed observer, if there is one.
void TellDiskChange(const DiskChange& change);

// Installs an observer for the lifetime of the object.
class ScopedDiskChangeObserver {
 public:
  explicit ScopedDiskChangeObserver(DiskChangeObserver& observer) {
    SetDiskChangeObserver(&observer);
  }
  ~ScopedDiskChangeObserver() { SetDiskChangeObserver(nullptr); }
  ScopedDiskChangeObserver(const ScopedDiskChangeObserver&) = delete;
  ScopedDiskChangeObserver& operator=(const ScopedDiskChangeObserver&) = delete;
};

}  // namespace tarvik
