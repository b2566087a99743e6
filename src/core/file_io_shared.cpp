// The parts of the file layer that are the same on every platform: they are built on the
// platform's File and touch the system only through it.

#include "core/file_io_shared.h"

#include <algorithm>

namespace tarvik {

Error EndOfFileError(const fs::path& path) {
  return Error{TextOfPath(path), "the file ends before the data it should hold"};
}

Status File::ReadExact(std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    TARVIK_ASSIGN(count, ReadSome(buffer));
    if (count == 0) return EndOfFileError(path_);
    buffer = buffer.subspan(count);
  }
  return {};
}

Status CopyWholeFile(const fs::path& from, const fs::path& to) {
  TARVIK_ASSIGN(source, File::OpenForReading(from));
  TARVIK_ASSIGN(length, source.Length());
  TARVIK_ASSIGN(copy, File::Create(to));
  TARVIK_TRY(CopyRange(source, 0, copy, length));
  TARVIK_TRY(copy.Sync());
  return copy.Close();
}

SequentialReader::SequentialReader(File& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size) {}

Status SequentialReader::ReadExact(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (begin_ == end_) {
      TARVIK_ASSIGN(count, file_.ReadSome(buffer_));
      if (count == 0) return EndOfFileError(file_.path());
      begin_ = 0;
      end_ = count;
    }
    std::size_t take = std::min(bytes.size(), end_ - begin_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), take, bytes.begin());
    begin_ += take;
    bytes = bytes.subspan(take);
  }
  return {};
}

}  // namespace tarvik
