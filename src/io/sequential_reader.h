#pragma once
// Reading a file strictly in sequence through a buffer of its own.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "io/error.h"
#include "io/file.h"

namespace tarvik {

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

}  // namespace tarvik
