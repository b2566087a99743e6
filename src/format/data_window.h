#pragma once
// Parts of a file read at explicit positions through a window: the packed files of a master
// data file mostly follow each other, so that one read brings in many small ones.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/master_file.h"
#include "io/error.h"
#include "io/file.h"

namespace tarvik {

// Bytes are compared in blocks small enough that both stay in the processor's cache between the
// read and the comparison; most packed files take one block.
inline constexpr std::size_t kComparisonBlockSize = 64 * 1024;

class DataWindow {
 public:
  // A read that goes on where the window ends, and the first one, takes in this much of the
  // file at once; a jump elsewhere reads only what is asked for.
  static constexpr std::size_t kWindowSize = 1 << 20;

  explicit DataWindow(File& file) : file_(file) {}

  // The `length` bytes of the file at `offset`: from the window, or read anew. Valid until the
  // next call. The end of the file before them is a failure.
  Result<std::span<const std::uint8_t>> Bytes(std::uint64_t offset, std::size_t length);

 private:
  File& file_;
  std::vector<std::uint8_t> window_;
  std::uint64_t window_offset_ = 0;
  std::size_t window_length_ = 0;
  bool read_before_ = false;
};

// Whether two records hold the same bytes, each read through its window: another length says so
// without a read.
Result<bool> SameEntry(DataWindow& a, const TableRecord& record_a, DataWindow& b,
                       const TableRecord& record_b);

}  // namespace tarvik
