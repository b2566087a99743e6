#pragma once
// Copying data from file to file, by the kernel's copy call where it serves or through a buffer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "io/entry_info.h"
#include "io/error.h"
#include "io/file.h"
#include "io/path_text.h"

namespace tarvik {

// Data is moved in blocks of this size (or by the kernel's copy call in pieces of it).
inline constexpr std::size_t kCopyBlockSize = 1 << 20;

// Called after every block of a copy with the number of bytes copied so far.
using CopyObserver = std::function<void(std::uint64_t copied)>;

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

}  // namespace tarvik
