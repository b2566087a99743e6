#pragma once
// An open file: opened and created by the rules of the file layer, read at offsets, written,
// cut, flushed and locked. Every call passes the fault-injection point first and keeps the path
// and the operating system's reason when it fails.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "io/entry_info.h"
#include "io/error.h"
#include "io/kept_files.h"
#include "io/path_text.h"
#include "io/turns.h"

namespace tarvik {

// Whether a file can be made without a name in a held folder and given its name once it is
// whole (File::CreateUnnamedWithin): on Linux, where the file system offers it; on Windows never.
#ifdef _WIN32
inline constexpr bool kFilesCanBeMadeUnnamed = false;
#else
inline constexpr bool kFilesCanBeMadeUnnamed = true;
#endif

// The owner, group and permission bits of a file. On Windows only the write bits mean
// something: none of them is the read-only attribute.
struct FileOwnership {
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

class Folder;

class File {
 public:
  // Opens an existing regular file for reading (through a link); never creates one and never
  // waits: anything else, a FIFO or a device, is refused as "not a regular file".
  static Result<File> OpenForReading(const fs::path& path);
  // The same for a path given as text, for the many files of the tree: where paths are their
  // text, no path object is made unless the open fails. A path that lies right in the held
  // folder `within` (as its PathOf gives it) is opened by its last name from there.
  static Result<File> OpenForReadingText(std::string path, const Folder* within = nullptr);
  // Creates the file anew for writing: an existing regular file of that name loses its
  // content. A link of that name (symbolic, or a file with a second name) is replaced by a
  // regular file, never written through; anything else that is not a regular file is
  // refused, and so is a file in `kept`.
  static Result<File> Create(const fs::path& path, const KeptFiles& kept = {});
  // Opens the file for writing from its first byte as Create does, but an existing file keeps
  // its old bytes until they are written over, so that nothing is given back to the file
  // system only to be taken again; CutBehindPosition then ends the file where the new bytes
  // end. A missing file is created exclusively.
  static Result<File> OpenForOverwrite(const fs::path& path, const KeptFiles& kept = {});
  // The same for a path given as text, which a new file is created at from the held folder
  // `within` when the path lies right in it (see OpenForReadingText).
  static Result<File> OpenForOverwrite(std::string path, const KeptFiles& kept,
                                       const Folder* within);
  // Creates a file that is not there yet, with the permission bits `mode` (less the umask).
  // Fails when any entry of that name stands there, a link included.
  static Result<File> CreateExclusive(const fs::path& path, std::uint32_t mode = 0666);
  // The same for a path given as text, created from the held folder `within` when the path
  // lies right in it (see OpenForReadingText).
  static Result<File> CreateExclusiveText(std::string path, const Folder* within);
  // Opens the regular file at `path` (as text, `within` as for OpenForReadingText) for writing
  // as it stands: nothing is created, emptied or followed. None when nothing stands there, or a
  // link does (a rename replaces the link itself, and nothing is written through it); a FIFO,
  // a socket, a device or a folder is refused as "not a regular file".
  static Result<std::optional<File>> OpenExistingToReplace(std::string path, const Folder* within);
  // Opens whatever stands at `path` (as text) for reading without waiting (a pipe does not
  // block) and tells what it is: none for a path where nothing stands, a File for a regular
  // file (a link to one counts), only the kind for anything else. `within` as for
  // OpenForReadingText.
  struct Opened;
  static Result<Opened> OpenEntryForReading(std::string path, const Folder* within = nullptr);
  // Makes a new, empty file for writing in the held folder `folder` without giving it a name:
  // nobody sees it until LinkWithin names it, and it goes with its last handle when it never
  // gets one (a kill included). Its failures name `path`, the path it is to have. None where the
  // folder's file system makes no file without a name (and everywhere on Windows).
  static Result<std::optional<File>> CreateUnnamedWithin(const Folder& folder, std::string path);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

#ifdef _WIN32
  using Handle = std::intptr_t;  // the system's HANDLE
#else
  using Handle = int;  // a file descriptor
#endif
  static constexpr Handle kNoHandle = -1;

  fs::path path() const { return PathFromText(path_); }
  // The file's failures name `path` (as text) from now on, wherever the file lies.
  void ShowAs(std::string path);
  // A rename moved the file to the entry `name` of `folder`: it lies there, and its failures name
  // it so.
  void MovedTo(const Folder& folder, std::string_view name);
  bool is_open() const { return descriptor_ != kNoHandle; }

  // Every read is made at its own offset and never depends on the file's current position,
  // which another thread reading or writing the same open file may move meanwhile (on Windows
  // a read at an offset moves it).

  // Reads up to buffer.size() bytes at `offset`; 0 means the end of the file.
  Result<std::size_t> ReadSomeAt(std::uint64_t offset, std::span<std::uint8_t> buffer);
  // Reads exactly buffer.size() bytes at `offset`; the end of the file is a failure.
  Status ReadExactAt(std::uint64_t offset, std::span<std::uint8_t> buffer);
  Status WriteAll(std::span<const std::uint8_t> bytes);
  // Writes every byte at `offset`, leaving the current position alone, so that several threads
  // may write their own parts of one file at once.
  Status WriteAllAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  Result<std::uint64_t> Length();
  // The length the file had when it was opened, known without asking the system again.
  std::uint64_t LengthWhenOpened() const { return length_when_opened_; }
  // How many names the file had when it was opened (a file with a second name elsewhere, a
  // hard link, has more than one).
  std::uint64_t LinkCountWhenOpened() const { return link_count_; }
  FileIdentity identity() const { return identity_; }
  const FileOwnership& ownership() const { return ownership_; }
  // The disk space the file took when it was opened, in bytes, and the unit the file system
  // gives space in: a cut to a length within the same units gives none back.
  std::uint64_t AllocatedWhenOpened() const { return allocated_when_opened_; }
  std::uint64_t AllocationUnit() const { return allocation_unit_; }
  // Gives a file made by CreateUnnamedWithin the name `name` in `folder` (the folder it was made
  // in), in one step, with all it holds. A name that is taken stays as it is: kExists.
  Status LinkWithin(const Folder& folder, std::string_view name);
  // Takes an exclusive lock on the file without waiting; false when another open file holds
  // one. The lock ends when the file is closed.
  Result<bool> TryLockExclusive();
  // Gives the file `ownership`: the owner and group where the process may set them, then
  // the permission bits.
  Status TakeOwnership(const FileOwnership& ownership);
  // Truncates the file at its current position (ftruncate; SetEndOfFile on Windows).
  // Cuts off what the file held behind the current position when it was opened (the tail of
  // an overwritten file's old bytes). Asks the system nothing for a file that was empty.
  Status CutBehindPosition();
  // Ends the file at `length` bytes: what lies behind goes, and a shorter file is lengthened
  // with zeros. The current position stays where it is.
  Status CutAt(std::uint64_t length);
  // Lets the disk start writing `length` bytes from `offset` without waiting for them, so
  // that a later Sync has less to wait for. Does nothing where the system does not offer it.
  Status StartWriteBack(std::uint64_t offset, std::uint64_t length);
  // Flushes the written data to the disk.
  Status Sync();
  // Closes the file; a failure here can mean written data did not reach the file.
  Status Close();
  // Lets at most kMostWritingThreads threads write the file at once from now on, the others
  // waiting asleep, for a file that several threads write, each at its own places: the system
  // lets one write at a time (it takes the file's lock for each write), and a thread that finds
  // the lock taken spins on it while the holder copies its bytes. The second is ready to write
  // when the first is done.
  static constexpr int kMostWritingThreads = 2;
  void LimitWritingThreads();

 private:
  File(Handle descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
  // Opens `path` with `flags`; keeps the file only when it is a regular file.
  static Result<File> Open(const fs::path& path, int flags, std::uint32_t mode = 0666);
  static Result<File> Open(std::string path, int flags, std::uint32_t mode = 0666,
                           const Folder* within = nullptr);
  // Takes in what the open file is: its length, identity and ownership.
  Status Describe();
  // Opens an existing regular file for writing, or replaces a link of that name by a new
  // file, as Create and OpenForOverwrite do before they differ. `within` as for
  // OpenForReadingText, for every call on the way.
  static Result<File> OpenForWriting(std::string path, const KeptFiles& kept, const Folder* within);
  // Opens `path` for writing without following a link, creating the file when it is not
  // there; what stands there keeps its content.
  static Result<File> OpenToReplace(std::string path, const Folder* within);
  // Empties the open file.
  Status Truncate();
  // Closes a handle of the system without asking how that went.
  static void Release(Handle handle);

  // The platform's own calls that the copier and WriteAll are built on (ReadExactAt too, on
  // Linux). None of them passes the fault-injection point: their callers pass it once for each
  // block.

  // Reads up to buffer.size() bytes at `offset` in one call; 0 means the end of the file.
  Result<std::size_t> ReadOnceAt(std::uint64_t offset, std::span<std::uint8_t> buffer);
  // Writes every byte at the current position, going on after a partial write.
  Status WriteEveryByte(std::span<const std::uint8_t> bytes);
  // Writes every byte at `offset`, going on after a partial write. The current position is not
  // used (on Windows the write moves it), so that several threads may write one file at once,
  // each its own part.
  Status WriteEveryByteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Copies up to `length` bytes from `offset` to `to` by the kernel's copy call, in one call:
  // to `to_offset`, or with none to the current position of `to`. None when that call does not
  // serve these two files (on two file systems, on one it cannot copy within, or on a platform
  // where there is none).
  Result<std::optional<std::size_t>> CopyByKernel(std::uint64_t offset, File& to,
                                                  std::optional<std::uint64_t> to_offset,
                                                  std::size_t length);
  // Tells the observer of disk changes the `length` bytes that the kernel copied from
  // `from_offset` of this file to `to_offset` of `to`, read back from here (Linux only).
  void TellCopied(std::uint64_t from_offset, const File& to, std::uint64_t to_offset,
                  std::size_t length);

  friend class Copier;
  friend class Folder;
  friend class FolderLock;

  // Where the file lies, for a disk change observer.
  const std::string& DiskPath() const { return disk_path_.empty() ? path_ : disk_path_; }
  // Notes where a file opened by `path_` from `within` lies, when an observer looks on.
  void NoteDiskPath(const Folder* within);

  Handle descriptor_ = kNoHandle;
  std::string path_;  // as text, made a path only for a failure's cause
  // Where the file lies, when it is shown under another path and a disk change observer looks
  // on (empty: at path_).
  std::string disk_path_;
  // The turns to write, where only so many threads write at once (see LimitWritingThreads).
  std::unique_ptr<Turns> write_turns_;
  std::uint64_t length_when_opened_ = 0;
  std::uint64_t allocated_when_opened_ = 0;
  std::uint64_t allocation_unit_ = 1;
  std::uint64_t link_count_ = 0;
  FileIdentity identity_;
  FileOwnership ownership_;
};

struct File::Opened {
  EntryInfo info;
  std::optional<File> file;
};

}  // namespace tarvik
