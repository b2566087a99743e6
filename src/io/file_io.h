#pragma once
// File operations of the core. Every call passes the fault-injection point first and keeps
// the path and the operating system's reason when it fails.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/error.h"
#include "io/turns.h"

namespace tarvik {

namespace fs = std::filesystem;

// The path that a text in UTF-8 names. Paths are kept as UTF-8 text by the tool (names from a
// listing, typed paths, arguments); this is the one way from such a text to a path, on every
// platform. A path's text is TextOfPath.
fs::path PathFromText(std::string_view text);
std::string TextOfPath(const fs::path& path);

// Whether the file system tells names apart that differ only in case: on Linux it does; on
// Windows a path in any case opens the same file.
#ifdef _WIN32
inline constexpr bool kNamesTellCaseApart = false;
#else
inline constexpr bool kNamesTellCaseApart = true;
#endif

// Whether a file that is open may be replaced by a rename: on Linux it may; on Windows the
// system refuses to replace a file that any program holds open.
#ifdef _WIN32
inline constexpr bool kOpenFilesCanBeReplaced = false;
#else
inline constexpr bool kOpenFilesCanBeReplaced = true;
#endif

// Whether a file can be made without a name in a held folder and given its name once it is
// whole (File::CreateUnnamedWithin): on Linux, where the file system offers it; on Windows never.
#ifdef _WIN32
inline constexpr bool kFilesCanBeMadeUnnamed = false;
#else
inline constexpr bool kFilesCanBeMadeUnnamed = true;
#endif

// Data is moved in blocks of this size (or by the kernel's copy call in pieces of it).
inline constexpr std::size_t kCopyBlockSize = 1 << 20;

// Called after every block of a copy with the number of bytes copied so far.
using CopyObserver = std::function<void(std::uint64_t copied)>;

// Which file a name stands for on the disk: its device and inode numbers (on Windows the
// volume's serial number and the file's index). Two names, or a
// name and an open file, are the same file exactly when their identities are equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Files that an operation reads and must therefore never create anew, truncate or delete:
// the master data file, the tree files a rebuild takes in. Each with what it is, for the cause:
// `what` followed by `name` ("the tree file of " and the record's name). The text is put
// together only when a cause is given, not for each of the thousands of files a rebuild reads.
class KeptFiles {
 public:
  void Add(FileIdentity identity, std::string_view what, std::string name = {});
  // What the kept file with this identity is, or none when it is none of them.
  std::optional<std::string> Find(FileIdentity identity) const;
  // Fails, naming what it is, when the file at `path` with this identity is a kept file.
  Status Check(FileIdentity identity, const std::string& path) const;

 private:
  struct Kept {
    FileIdentity identity;
    std::string_view what;  // text that lasts as long as the program
    std::string name;
  };
  std::vector<Kept> files_;
};

// The owner, group and permission bits of a file. On Windows only the write bits mean
// something: none of them is the read-only attribute.
struct FileOwnership {
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// kLink only where links are not followed; kOther is a FIFO, a device, a socket.
enum class EntryKind { kMissing, kRegularFile, kDirectory, kLink, kOther };

struct EntryInfo {
  EntryKind kind = EntryKind::kMissing;
  std::uint64_t length = 0;
  FileIdentity identity;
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

// A folder held open, so that the files right in it are looked at and opened by their own
// names: the system walks only that last name instead of the whole path every time, and the
// files are those of this very folder even when another program gives its name to something
// else meanwhile. A folder that cannot be held (missing, no folder, not readable) fails with
// its cause: its files are never reached by their whole paths instead. Only where the platform
// holds no folder (Windows) is a folder its path alone.
class Folder {
 public:
  // Holds the folder at `path` (as text), through a link to it. Nothing there is kNotFound.
  static Result<Folder> Hold(std::string path);
  // Holds the folder `name` right in the held folder `parent`, never through a link: a link
  // there fails (kLinkInTheWay), and so does anything else that is no folder; nothing there is
  // kNotFound.
  static Result<Folder> HoldWithin(const Folder& parent, std::string_view name);
  // A folder that is not there: every look into it finds nothing, and nothing in it is ever
  // reached by its whole path.
  static Folder Absent(std::string path);

  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) = delete;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  const std::string& path() const { return path_; }
  // False for a folder that is not there (Absent).
  bool exists() const { return exists_; }
  // The path of the entry `name` right in this folder, as text.
  std::string PathOf(std::string_view name) const;
  // Where the folder is held (not its path alone), its files are shown under `path` from now
  // on, wherever the folder itself lies.
  void ShowAs(std::string path);
  // The path where the entry `name` right in this folder lies, whatever path it is shown
  // under: the one a disk change observer is told.
  std::string DiskPathOf(std::string_view name) const;
  // The name, relative to the held folder, by which a call finds `path`; none when the folder
  // is not held or the path does not begin with the folder's path.
  const char* NameWithin(const std::string& path) const;
  File::Handle handle() const { return handle_; }
  // Whether the folder lies on a file system held in memory (a tmpfs or a ramfs), where a file
  // is made without any bookkeeping on a disk. False where that cannot be told.
  bool InMemory() const;

 private:
  Folder(File::Handle handle, std::string path);

  File::Handle handle_ = File::kNoHandle;
  std::string path_;
  std::string prefix_;  // the path and, unless it ends in one, a separator
  // The prefix of where the folder lies, once it is shown under another path.
  std::string disk_prefix_;
  bool exists_ = true;
};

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

// Copies data from file to file for one command: with the kernel's copy call while it serves
// these files, else through one buffer of kCopyBlockSize bytes, made at the first need and
// never zero-filled. Once the kernel refuses (files on two file systems, or one it cannot copy
// within) the rest of the command's copies go straight through the buffer.
class Copier {
 public:
  // A block shorter than this may go through the buffer even where the kernel's copy serves.
  static constexpr std::size_t kSmallBlock = 64 * 1024;
  // How blocks under kSmallBlock are copied where the kernel's copy serves the files. For many
  // small pieces the system calls cost more than moving the bytes, so one call does for many.
  enum class SmallBlocks {
    kByTheKernel,  // as every other block
    // Many small pieces of one large file, one behind the other (an extraction): one read
    // fills the buffer with up to kCopyBlockSize bytes of the source, and each piece is
    // written from there; so is every block where the kernel's copy does not serve.
    kFromOneRead,
    // Many small files into one (a rebuild): each is read into the buffer, which is written to
    // its destination in one piece when it is full, before any other block, and at Flush.
    kGathered,
  };
  explicit Copier(SmallBlocks small_blocks = SmallBlocks::kByTheKernel)
      : small_blocks_(small_blocks) {}

  // Copies `length` bytes of `from`, starting at `from_offset`, to the current position of
  // `to`. Leaves the read position of `from` alone. Fails when `from` ends early. Gathered
  // bytes reach `to` only at the next copy of another kind, to another file or to another
  // place in it, or at Flush.
  Status Copy(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
              const CopyObserver& observer = {});
  // The same, written at `to_offset` of `to` and on from there, not at its current position:
  // several copiers, one for each thread, may write their own parts of one file at once.
  Status CopyTo(File& from, std::uint64_t from_offset, File& to, std::uint64_t to_offset,
                std::uint64_t length, const CopyObserver& observer = {});
  // Writes the gathered bytes to their file. Whoever copies with kGathered calls it before
  // anything else writes to, flushes or closes that file, also after a failed copy, so that
  // the file holds every byte copied up to the failure.
  Status Flush();

 private:
  // Where in the file the bytes of a block go: at an offset, or with none at its current
  // position.
  using Place = std::optional<std::uint64_t>;

  // Copy and CopyTo: the blocks go to `at` and on, or with none to the current position.
  Status CopyBlocks(File& from, std::uint64_t from_offset, File& to, Place at, std::uint64_t length,
                    const CopyObserver& observer);
  // Moves up to `block` bytes; answers how many, 0 at the end of `from`.
  Result<std::size_t> MoveBlock(File& from, std::uint64_t from_offset, File& to, Place at,
                                std::size_t block);
  // The same, written from the part of `from` that the buffer holds (read anew when the block
  // lies outside it).
  Result<std::size_t> MoveFromWindow(File& from, std::uint64_t from_offset, File& to, Place at,
                                     std::size_t block);
  // The same for a small block, read into the buffer behind the bytes gathered for `to`.
  Result<std::size_t> GatherSmallBlock(File& from, std::uint64_t from_offset, File& to, Place at,
                                       std::size_t block);
  // Whether a block for `at` of `to` goes right behind the bytes gathered so far.
  bool GoesBehindGathered(const File& to, Place at) const;
  static Status WriteBlock(File& to, Place at, std::span<const std::uint8_t> bytes);

  SmallBlocks small_blocks_;
  bool kernel_copy_ = true;
  std::unique_ptr<std::uint8_t[]> buffer_;
  // The part of a file that the buffer holds: none while its length is 0.
  struct Window {
    File::Handle handle = File::kNoHandle;
    FileIdentity identity;
    std::uint64_t offset = 0;
    std::size_t length = 0;
  };
  Window window_;
  // The file that the bytes gathered in the buffer are for, where in it they go, and how many
  // there are.
  File* gathered_for_ = nullptr;
  Place gathered_at_;
  std::size_t gathered_ = 0;
};

// One copy as Copier::Copy makes it, for a command that copies only once.
Status CopyRange(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
                 const CopyObserver& observer = {});

// Creates `to`, which must not be there yet, holding every byte of the open file `from` (read
// from its first byte to its end as it is now, whatever name leads to it: none, too, once
// another program put a file of its own in its place) and with its permission bits, and
// flushes it to the disk.
Status CopyWholeFile(File& from, const fs::path& to);

// Reads a file strictly in sequence from its first byte through a buffer of its own. It keeps
// its own offset, so other threads may read the same open file meanwhile.
class SequentialReader {
 public:
  explicit SequentialReader(File& file, std::size_t buffer_size = 64 * 1024);
  // Reads exactly bytes.size() bytes; the end of the file is a failure.
  Status ReadExact(std::span<std::uint8_t> bytes);

 private:
  File& file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t next_offset_ = 0;  // of the file's byte behind those in the buffer
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Looks at a path without opening it (following symbolic links). A path that is not there
// answers kMissing; other failures are errors.
Result<EntryInfo> StatEntry(const fs::path& path);
// The same for a path given as text, looked at from the held folder `within` when it lies right
// in it (see File::OpenForReadingText).
Result<EntryInfo> StatEntryText(const std::string& path, const Folder* within = nullptr);
// Like StatEntry, but a symbolic link is not followed and counts as kLink.
Result<EntryInfo> StatEntryNoFollow(const fs::path& path);
// The path with every link in it resolved: the file the path leads to in the end.
Result<fs::path> ResolveLinks(const fs::path& path);

// The stored name of the ordinary file that a listing of `path`, as given, finds: a file that
// is not a directory and not hidden or system, or nothing. On Windows the listing gives the
// name as stored (its case, its long form) and matches a path with wildcards as a pattern;
// on Linux a regular file (a link to one counts) whose name does not begin with "." is
// listed under the name the path gives.
std::optional<std::string> ListedOrdinaryFileName(const fs::path& path);
// Whether two names of files name the same file in one folder of this platform's file
// system: exactly on Linux, without regard to case on Windows.
bool SameFileName(std::string_view a, std::string_view b);

// Names in a directory, without "." and "..".
Result<std::vector<std::string>> ListDirectory(const fs::path& directory);
// The same for a held folder.
Result<std::vector<std::string>> ListDirectory(const Folder& folder);

// Calls on the entry `name` right in a held folder, by that name from the folder (see Folder).

// What stands there, a link itself rather than what it leads to; kMissing for nothing.
Result<EntryInfo> StatWithinNoFollow(const Folder& folder, std::string_view name);
// Makes a folder of that name; any entry of that name standing there is kExists.
Status MakeDirectoryWithin(const Folder& folder, std::string_view name);
// Removes the entry: a file or a link (never what it leads to), or with `is_folder` an empty
// folder.
Status RemoveWithin(const Folder& folder, std::string_view name, bool is_folder = false);
// Gives the entry `from_name` of `from` the name `to_name` in `to` (a folder on the same file
// system), in one step. With `replace` an entry of that name is replaced (a folder only by a
// folder, and only when it is empty); without, a name that is taken fails as kExists.
Status RenameWithin(const Folder& from, std::string_view from_name, const Folder& to,
                    std::string_view to_name, bool replace);
// Swaps the entries `a` and `b` in one step, both staying: each takes the other's name. False,
// with nothing changed, where the file system cannot swap two names.
Result<bool> ExchangeWithin(const Folder& folder, std::string_view a, std::string_view b);

// The number of this process.
std::uint64_t ThisProcessNumber();

Status MakeDirectory(const fs::path& path);
// Creates the directory; one that another process created meanwhile serves as well.
Status MakeDirectoryUnlessThere(const fs::path& path);
// Creates the directory and each folder above it that is not there yet, outermost first.
Status MakeDirectoryAndParents(const fs::path& path);
Status RemoveFile(const fs::path& path);
// The same for a path given as text, removed from the held folder `within` when it lies right
// in it (see File::OpenForReadingText).
Status RemoveFileText(const std::string& path, const Folder* within = nullptr);
// Removes the entry `path` (a link itself, never what it points to) when there is one. A file
// in `kept` is refused and stays; a failure to remove is no failure of the caller's, who
// finds the name still taken when it creates the file exclusively.
Status RemoveUnlessKept(const fs::path& path, const KeptFiles& kept);
// Fails when the entry `path` (a link itself, not what it points to) is a file in `kept`, which
// a name given by a rename must not take; nothing there, or a look that fails, passes.
Status CheckNotKept(const fs::path& path, const KeptFiles& kept);
// Fails unless `path` is still the file `identity`: a work file is only renamed or replaced
// by the run that created it.
Status CheckStillTheFile(const fs::path& path, FileIdentity identity);
// Whether this process may write the file: it allows it to this user, and it is not
// read-only for everyone (which the superuser would pass over).
Status CheckWritable(const fs::path& path);
// The same for a folder, which files are created in, renamed in and removed from: this user may
// write it, and it is not read-only for everyone. On Windows the read-only attribute of a folder
// keeps nothing from being written into it, and only the look at it is made.
Status CheckFolderWritable(const fs::path& folder);
// Gives `from` the name `to` in one step, replacing a file named `to`.
Status RenameFile(const fs::path& from, const fs::path& to);
// Gives `from` the name `to` in one step; fails when a file named `to` exists already, and
// never replaces it.
Status RenameWithoutReplacing(const fs::path& from, const fs::path& to);
// Gives the file `existing` the second name `link` (a hard link).
Status LinkFile(const fs::path& existing, const fs::path& link);
// Whether this user may create files in `directory` (false also on a read-only file system).
bool MayWriteInto(const fs::path& directory);

// Flushes a directory, so that the names created or changed in it reach the disk.
Status SyncDirectory(const fs::path& directory);

}  // namespace tarvik
