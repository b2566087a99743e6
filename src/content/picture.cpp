#include "content/picture.h"

#include <algorithm>

namespace tarvik {
namespace {

std::uint16_t LittleEndian16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// The first fault of a header against the game's form.
PictureFault HeaderFault(const PcxHeader& header) {
  if (header.version != kPcxVersion30) return PictureFault::kOtherVersion;
  if (header.encoding != kPcxRunLength) return PictureFault::kNotRunLength;
  if (header.bits_per_pixel != 8 || header.planes != 1) return PictureFault::kNotIndexed;
  if (header.bytes_per_line < header.width) return PictureFault::kShortLines;
  return PictureFault::kNone;
}

// Decodes the runs of `data` into `lines`, which holds as many bytes as every line with its
// padding; the fault when they give fewer bytes or do not end at the end of `data`.
PictureFault DecodeRuns(std::span<const std::uint8_t> data, std::span<std::uint8_t> lines) {
  std::size_t at = 0;
  std::size_t written = 0;
  while (written < lines.size()) {
    if (at == data.size()) return PictureFault::kPixelsCutShort;
    std::uint8_t byte = data[at++];
    std::size_t count = 1;
    if ((byte & kPcxRunMarker) == kPcxRunMarker) {
      if (at == data.size()) return PictureFault::kPixelsCutShort;
      count = byte & kPcxRunCountMask;
      byte = data[at++];
    }
    if (count > lines.size() - written) return PictureFault::kPixelsOverrun;
    std::fill_n(lines.begin() + static_cast<std::ptrdiff_t>(written), count, byte);
    written += count;
  }
  return at == data.size() ? PictureFault::kNone : PictureFault::kPixelsOverrun;
}

}  // namespace

std::optional<PcxHeader> ReadPcxHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPcxHeaderSize || bytes[0] != kPcxManufacturer) return std::nullopt;
  std::uint16_t x_min = LittleEndian16(bytes, kPcxXMinOffset);
  std::uint16_t y_min = LittleEndian16(bytes, kPcxYMinOffset);
  std::uint16_t x_max = LittleEndian16(bytes, kPcxXMaxOffset);
  std::uint16_t y_max = LittleEndian16(bytes, kPcxYMaxOffset);
  if (x_max < x_min || y_max < y_min) return std::nullopt;
  PcxHeader header;
  header.version = bytes[kPcxVersionOffset];
  header.encoding = bytes[kPcxEncodingOffset];
  header.bits_per_pixel = bytes[kPcxBitsPerPixelOffset];
  header.planes = bytes[kPcxPlanesOffset];
  header.width = static_cast<std::uint32_t>(x_max - x_min) + 1;
  header.height = static_cast<std::uint32_t>(y_max - y_min) + 1;
  header.bytes_per_line = LittleEndian16(bytes, kPcxBytesPerLineOffset);
  return header;
}

DecodedPicture DecodePcx(std::span<const std::uint8_t> bytes) {
  DecodedPicture picture;
  std::optional<PcxHeader> header = ReadPcxHeader(bytes);
  if (!header) {
    picture.fault = PictureFault::kNotPcx;
    return picture;
  }
  picture.header = *header;
  picture.fault = HeaderFault(*header);
  if (picture.fault != PictureFault::kNone) return picture;
  if (bytes.size() < kPcxHeaderSize + kPaletteTrailerSize ||
      bytes[bytes.size() - kPaletteTrailerSize] != kPaletteMarker) {
    picture.fault = PictureFault::kNoPalette;
    return picture;
  }
  std::span<const std::uint8_t> data =
      bytes.subspan(kPcxHeaderSize, bytes.size() - kPcxHeaderSize - kPaletteTrailerSize);
  // A run gives at most 63 bytes from two: more lines than that cannot be in the data, and
  // are not made room for.
  std::uint64_t line_bytes = std::uint64_t{header->bytes_per_line} * header->height;
  if (line_bytes > std::uint64_t{kPcxRunCountMask} * data.size()) {
    picture.fault = PictureFault::kPixelsCutShort;
    return picture;
  }
  std::vector<std::uint8_t> lines(static_cast<std::size_t>(line_bytes));
  picture.fault = DecodeRuns(data, lines);
  if (picture.fault != PictureFault::kNone) return picture;

  picture.pixels.resize(std::size_t{header->width} * header->height);
  for (std::size_t line = 0; line < header->height; ++line) {
    std::copy_n(lines.begin() + static_cast<std::ptrdiff_t>(line * header->bytes_per_line),
                header->width,
                picture.pixels.begin() + static_cast<std::ptrdiff_t>(line * header->width));
  }
  std::copy(bytes.end() - kPaletteSize, bytes.end(), picture.palette.begin());
  return picture;
}

}  // namespace tarvik
