/*
 * Serves parts of a file from a buffer that is refilled when a request isn't wholly inside it, and
 * compares two entries through such buffers. Reading on in sequence fills the buffer ahead; a jump
 * reads only what was asked.
 */
#include "format/data_window.h"

#include <algorithm>
#include <cstring>

namespace tarvik {
namespace {

// Whether the `size` bytes at `offset_a` of one window's file equal those at `offset_b` of
// another's, compared block by block.
Result<bool> SameBytes(DataWindow& a, std::uint64_t offset_a, DataWindow& b, std::uint64_t offset_b,
                       std::uint64_t size) {
  for (std::uint64_t done = 0; done < size;) {
    auto block =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kComparisonBlockSize));
    // The two windows must be different objects, since a second call on the same one could
    // overwrite the bytes of the first.
    TARVIK_ASSIGN(first, a.Bytes(offset_a + done, block));
    TARVIK_ASSIGN(second, b.Bytes(offset_b + done, block));
    if (std::memcmp(first.data(), second.data(), block) != 0) return false;
    done += block;
  }
  return true;
}

}  // namespace

Result<std::span<const std::uint8_t>> DataWindow::Bytes(std::uint64_t offset, std::size_t length) {
  bool in_window = offset >= window_offset_ && offset - window_offset_ + length <= window_length_;
  if (!in_window) {
    // With a window of bytes 0 to 1048575, a request at 1048576 reads ahead, while 100 bytes at
    // 1048570 straddle the end and are read alone.
    bool goes_on = !read_before_ || offset == window_offset_ + window_length_;
    std::uint64_t rest = file_.LengthWhenOpened() > offset ? file_.LengthWhenOpened() - offset : 0;
    std::size_t ahead =
        goes_on ? static_cast<std::size_t>(std::min<std::uint64_t>(rest, kWindowSize)) : 0;
    std::size_t wanted = std::max(length, ahead);
    window_.resize(std::max(window_.size(), wanted));
    // If the read fails, the length stays 0, so half-read bytes are never served later.
    window_length_ = 0;  // nothing valid while it is read
    TARVIK_TRY(file_.ReadExactAt(offset, std::span(window_.data(), wanted)));
    window_offset_ = offset;
    window_length_ = wanted;
    read_before_ = true;
  }
  return std::span<const std::uint8_t>(window_.data() + (offset - window_offset_), length);
}

Result<bool> SameEntry(DataWindow& a, const TableRecord& record_a, DataWindow& b,
                       const TableRecord& record_b) {
  if (record_a.size != record_b.size) return false;
  return SameBytes(a, record_a.offset, b, record_b.offset, record_a.size);
}

}  // namespace tarvik
