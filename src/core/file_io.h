#pragma once
// File operations of the core. Every call passes the fault-injection point first and keeps
// the path and the operating system's reason when it fails.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"

namespace tarvik {

namespace fs = std::filesystem;

// Data is moved in blocks of this size (or by the kernel's copy call in pieces of it).
inline constexpr std::size_t kCopyBlockSize = 1 << 20;

// Called after every block of a copy with the number of bytes copied so far.
using CopyObserver = std::function<void(std::uint64_t copied)>;

// A file opened through this layer. Its path is kept as text, the way the system takes it.
class File {
 public:
  // Opens an existing file for reading; never creates one.
  static Result<File> OpenForReading(std::string path);
  // Creates the file anew for writing: an existing file of that name loses its content.
  static Result<File> Create(std::string path);
  // Opens the file for writing from its first byte, creating it when it is not there. An
  // existing file keeps its old bytes until they are written over, so that nothing is given
  // back to the file system only to be taken again; CutBehindPosition then ends the file where
  // the new bytes end.
  static Result<File> OpenForOverwrite(std::string path);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  const std::string& path() const { return path_; }
  bool is_open() const { return descriptor_ >= 0; }

  // Reads up to buffer.size() bytes at the current position; 0 means the end of the file.
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer);
  // Reads exactly buffer.size() bytes at the current position; the end of the file is a failure.
  Status ReadExact(std::span<std::uint8_t> buffer);
  Status WriteAll(std::span<const std::uint8_t> bytes);
  Result<std::uint64_t> Length();
  // The length the file had when it was opened, known without asking the system again.
  std::uint64_t LengthWhenOpened() const { return length_when_opened_; }
  // Cuts off what the file held behind the current position when it was opened (the tail of
  // an overwritten file's old bytes). Asks the system nothing for a file that was empty.
  Status CutBehindPosition();
  // Lets the disk start writing `length` bytes from `offset` without waiting for them, so
  // that a later Sync has less to wait for. Does nothing where the system does not offer it.
  Status StartWriteBack(std::uint64_t offset, std::uint64_t length);
  // Flushes the written data to the disk.
  Status Sync();
  // Closes the file; a failure here can mean written data did not reach the file.
  Status Close();

 private:
  File(int descriptor, std::string path, std::uint64_t length)
      : descriptor_(descriptor), path_(std::move(path)), length_when_opened_(length) {}
  static Result<File> Open(std::string path, int flags);

  friend class Copier;

  int descriptor_ = -1;
  std::string path_;
  std::uint64_t length_when_opened_ = 0;
};

// Copies data from file to file for one command: with the kernel's copy call while it serves
// these files, else through one buffer of kCopyBlockSize bytes, made at the first need and
// never zero-filled. Once the kernel refuses (files on two file systems, or one it cannot copy
// within) the rest of the command's copies go straight through the buffer.
class Copier {
 public:
  // A block shorter than this may go through the buffer even where the kernel's copy serves.
  static constexpr std::size_t kSmallBlock = 64 * 1024;
  // With `small_blocks_through_buffer`, blocks under kSmallBlock are read and written through
  // the buffer: where many small pieces of one large file are copied out, one read and one
  // write cost less than the kernel's copy of each.
  explicit Copier(bool small_blocks_through_buffer = false)
      : small_blocks_through_buffer_(small_blocks_through_buffer) {}

  // Copies `length` bytes of `from`, starting at `from_offset`, to the current position of
  // `to`. Leaves the read position of `from` alone. Fails when `from` ends early.
  Status Copy(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
              const CopyObserver& observer = {});

 private:
  // Moves up to `block` bytes; answers how many, 0 at the end of `from`.
  Result<std::size_t> MoveBlock(File& from, std::uint64_t from_offset, File& to, std::size_t block);

  bool small_blocks_through_buffer_;
  bool kernel_copy_ = true;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

// One copy as Copier::Copy makes it, for a command that copies only once.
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

enum class EntryKind { kMissing, kRegularFile, kDirectory, kOther };

struct EntryInfo {
  EntryKind kind = EntryKind::kMissing;
  std::uint64_t length = 0;
};

// Looks at a path without opening it (following symbolic links). A path that is not there
// answers kMissing; other failures are errors.
Result<EntryInfo> StatEntry(const std::string& path);
// Like StatEntry, but a symbolic link is not followed and counts as kOther.
Result<EntryInfo> StatEntryNoFollow(const std::string& path);

// Names in a directory, without "." and "..".
Result<std::vector<std::string>> ListDirectory(const fs::path& directory);

Status MakeDirectory(const fs::path& path);
Status RemoveFile(const fs::path& path);
// Gives `from` the name `to` in one step, replacing a file named `to`.
Status RenameFile(const fs::path& from, const fs::path& to);
// Gives the file `existing` the second name `link` (a hard link).
Status LinkFile(const fs::path& existing, const fs::path& link);
// Flushes a directory, so that the names created or changed in it reach the disk.
Status SyncDirectory(const fs::path& directory);

}  // namespace tarvik
