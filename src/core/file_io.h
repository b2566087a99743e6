#pragma once
// File operations of the core. Every call passes the fault-injection point first and keeps
// the path and the operating system's reason when it fails.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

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

// Data is moved in blocks of this size (or by the kernel's copy call in pieces of it).
inline constexpr std::size_t kCopyBlockSize = 1 << 20;

// Called after every block of a copy with the number of bytes copied so far.
using CopyObserver = std::function<void(std::uint64_t copied)>;

enum class EntryKind { kMissing, kRegularFile, kDirectory, kOther };

struct EntryInfo {
  EntryKind kind = EntryKind::kMissing;
  std::uint64_t length = 0;
};

class File {
 public:
  // Opens an existing file for reading; never creates one.
  static Result<File> OpenForReading(const fs::path& path);
  // Opens whatever stands at `path` for reading without waiting (a pipe does not block) and
  // tells what it is: none for a path where nothing stands, a File for a regular file (a
  // link to one counts), only the kind for anything else.
  struct Opened;
  static Result<Opened> OpenEntryForReading(const fs::path& path);
  // Creates the file anew for writing: an existing file of that name loses its content.
  static Result<File> Create(const fs::path& path);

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

  const fs::path& path() const { return path_; }
  bool is_open() const { return descriptor_ != kNoHandle; }

  // Reads up to buffer.size() bytes at the current position; 0 means the end of the file.
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer);
  // Reads exactly buffer.size() bytes at the current position; the end of the file is a failure.
  Status ReadExact(std::span<std::uint8_t> buffer);
  // Reads exactly buffer.size() bytes at `offset`, leaving the current position alone; the
  // end of the file is a failure.
  Status ReadExactAt(std::uint64_t offset, std::span<std::uint8_t> buffer);
  Status WriteAll(std::span<const std::uint8_t> bytes);
  Result<std::uint64_t> Length();
  // The length the file had when it was opened, known without asking the system again.
  std::uint64_t LengthWhenOpened() const { return length_when_opened_; }
  // Flushes the written data to the disk.
  Status Sync();
  // Closes the file; a failure here can mean written data did not reach the file.
  Status Close();

 private:
  File(Handle descriptor, fs::path path, std::uint64_t length)
      : descriptor_(descriptor), path_(std::move(path)), length_when_opened_(length) {}
  static Result<File> Open(const fs::path& path, int flags);

  friend Status CopyRange(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
                          const CopyObserver& observer);

  Handle descriptor_ = kNoHandle;
  fs::path path_;
  std::uint64_t length_when_opened_ = 0;
};

struct File::Opened {
  EntryInfo info;
  std::optional<File> file;
};

// Copies `length` bytes of `from`, starting at `from_offset`, to the current position of `to`.
// Leaves the read position of `from` alone. Fails when `from` ends early.
Status CopyRange(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
                 const CopyObserver& observer = {});

// Creates `to` anew holding every byte of `from`, and flushes it to the disk.
Status CopyWholeFile(const fs::path& from, const fs::path& to);

// Reads a file strictly in sequence through a buffer of its own.
class SequentialReader {
 public:
  explicit SequentialReader(File& file, std::size_t buffer_size = 64 * 1024);
  // Reads exactly bytes.size() bytes; the end of the file is a failure.
  Status ReadExact(std::span<std::uint8_t> bytes);

 private:
  File& file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Looks at a path without opening it (following symbolic links). A path that is not there
// answers kMissing; other failures are errors.
Result<EntryInfo> StatEntry(const fs::path& path);
// Like StatEntry, but a symbolic link is not followed and counts as kOther.
Result<EntryInfo> StatEntryNoFollow(const fs::path& path);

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

Status MakeDirectory(const fs::path& path);
Status RemoveFile(const fs::path& path);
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
