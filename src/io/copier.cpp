// The copier's way of moving data, the same on every platform: when the kernel's copy call
// serves, when a block goes through the buffer, what one read of the source brings in and what
// is gathered for one file. The system is reached only through the File's own calls for it
// (ReadOnceAt, WriteEveryByte, CopyByKernel), which each platform's file layer provides.

#include "io/copier.h"

#include <algorithm>
#include <utility>

#include "io/failures.h"

namespace tarvik {

Status Copier::Copy(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
                    const CopyObserver& observer) {
  return CopyBlocks(from, from_offset, to, std::nullopt, length, observer);
}

Status Copier::CopyTo(File& from, std::uint64_t from_offset, File& to, std::uint64_t to_offset,
                      std::uint64_t length, const CopyObserver& observer) {
  return CopyBlocks(from, from_offset, to, to_offset, length, observer);
}

Status Copier::CopyBlocks(File& from, std::uint64_t from_offset, File& to, Place at,
                          std::uint64_t length, const CopyObserver& observer) {
  std::uint64_t copied = 0;
  while (copied < length) {
    TARVIK_TRY(PassFaultPoint(FileOp::kRead, from.path_));
    TARVIK_TRY(PassFaultPoint(FileOp::kWrite, to.path_));
    auto block = static_cast<std::size_t>(std::min<std::uint64_t>(length - copied, kCopyBlockSize));
    Place block_at = at ? Place(*at + copied) : std::nullopt;
    TARVIK_ASSIGN(moved, MoveBlock(from, from_offset + copied, to, block_at, block));
    if (moved == 0) return EndOfFileError(from.path());
    copied += moved;
    if (observer) observer(copied);
  }
  return {};
}

Status Copier::Flush() {
  if (gathered_ == 0) return {};
  std::size_t count = std::exchange(gathered_, 0);
  return WriteBlock(*gathered_for_, gathered_at_, {buffer_.get(), count});
}

Status Copier::WriteBlock(File& to, Place at, std::span<const std::uint8_t> bytes) {
  return at ? to.WriteEveryByteAt(*at, bytes) : to.WriteEveryByte(bytes);
}

bool Copier::GoesBehindGathered(const File& to, Place at) const {
  if (gathered_for_ != &to) return false;
  if (!gathered_at_ || !at) return !gathered_at_ && !at;
  return *gathered_at_ + gathered_ == *at;
}

Result<std::size_t> Copier::MoveBlock(File& from, std::uint64_t from_offset, File& to, Place at,
                                      std::size_t block) {
  bool small = small_blocks_ != SmallBlocks::kByTheKernel && block < kSmallBlock;
  // Bytes gathered earlier come first, and only bytes for one stretch of one file are gathered
  // at a time.
  if (!small || !GoesBehindGathered(to, at)) TARVIK_TRY(Flush());
  if (kernel_copy_ && !small) {
    TARVIK_ASSIGN(moved, from.CopyByKernel(from_offset, to, at, block));
    if (moved) return *moved;
    kernel_copy_ = false;  // for the rest of the command's copies
  }
  if (!buffer_) buffer_.reset(new std::uint8_t[kCopyBlockSize]);  // not zero-filled
  // Where the kernel's copy does not serve, every block of one large file is written from the
  // part of it that one read brought in.
  if (small_blocks_ == SmallBlocks::kFromOneRead) {
    return MoveFromWindow(from, from_offset, to, at, block);
  }
  if (small) return GatherSmallBlock(from, from_offset, to, at, block);
  window_.length = 0;  // the buffer takes other bytes now
  TARVIK_ASSIGN(read, from.ReadOnceAt(from_offset, {buffer_.get(), block}));
  TARVIK_TRY(WriteBlock(to, at, {buffer_.get(), read}));
  return read;
}

Result<std::size_t> Copier::MoveFromWindow(File& from, std::uint64_t from_offset, File& to,
                                           Place at, std::size_t block) {
  bool in_window = window_.length > 0 && window_.handle == from.descriptor_ &&
                   window_.identity == from.identity_ && from_offset >= window_.offset &&
                   from_offset - window_.offset + block <= window_.length;
  if (!in_window) {
    window_.length = 0;
    TARVIK_ASSIGN(read, from.ReadOnceAt(from_offset, {buffer_.get(), kCopyBlockSize}));
    window_ = Window{from.descriptor_, from.identity_, from_offset, read};
  }
  std::uint64_t skipped = from_offset - window_.offset;
  std::size_t moved = skipped >= window_.length
                          ? 0
                          : std::min(block, window_.length - static_cast<std::size_t>(skipped));
  TARVIK_TRY(WriteBlock(to, at, {buffer_.get() + skipped, moved}));
  return moved;
}

Result<std::size_t> Copier::GatherSmallBlock(File& from, std::uint64_t from_offset, File& to,
                                             Place at, std::size_t block) {
  if (gathered_ + block > kCopyBlockSize) TARVIK_TRY(Flush());
  TARVIK_ASSIGN(read, from.ReadOnceAt(from_offset, {buffer_.get() + gathered_, block}));
  if (gathered_ == 0) gathered_at_ = at;
  gathered_for_ = &to;
  gathered_ += read;
  return read;
}

Status CopyRange(File& from, std::uint64_t from_offset, File& to, std::uint64_t length,
                 const CopyObserver& observer) {
  return Copier().Copy(from, from_offset, to, length, observer);
}

Status CopyWholeFile(File& from, const fs::path& to) {
  TARVIK_ASSIGN(length, from.Length());
  TARVIK_ASSIGN(copy, File::CreateExclusive(to, from.ownership().mode));
  TARVIK_TRY(CopyRange(from, 0, copy, length));
  TARVIK_TRY(copy.Sync());
  return copy.Close();
}

}  // namespace tarvik
