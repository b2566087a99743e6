/*
 * Serves reads of an exact length from a buffer that is refilled from the file only once it has
 * run empty.
 */
#include "io/sequential_reader.h"

#include <algorithm>

#include "io/failures.h"

namespace tarvik {

SequentialReader::SequentialReader(File& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size) {}

Status SequentialReader::ReadExact(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (begin_ == end_) {
      TARVIK_ASSIGN(count, file_.ReadSomeAt(next_offset_, buffer_));
      if (count == 0) return EndOfFileError(file_.path());
      next_offset_ += count;
      begin_ = 0;
      end_ = count;
    }
    // A request may span refills: with 10 bytes buffered and 25 asked, 10 are copied now and 15
    // after the next read.
    std::size_t take = std::min(bytes.size(), end_ - begin_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), take, bytes.begin());
    begin_ += take;
    bytes = bytes.subspan(take);
  }
  return {};
}

}  // namespace tarvik
