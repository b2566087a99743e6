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

// Decodes the runs of `data` into `lines`, `length` bytes of every line with its padding, or
// with no `lines` only follows them; the fault when they give fewer bytes or do not end at the
// end of `data`.
PictureFault DecodeRuns(std::span<const std::uint8_t> data, std::size_t length,
                        std::uint8_t* lines) {
  std::size_t at = 0;
  std::size_t written = 0;
  while (written < length) {
    if (at == data.size()) return PictureFault::kPixelsCutShort;
    std::uint8_t byte = data[at++];
    std::size_t count = 1;
    if ((byte & kPcxRunMarker) == kPcxRunMarker) {
      if (at == data.size()) return PictureFault::kPixelsCutShort;
      count = byte & kPcxRunCountMask;
      byte = data[at++];
    }
    if (count > length - written) return PictureFault::kPixelsOverrun;
    if (lines != nullptr) std::fill_n(lines + written, count, byte);
    written += count;
  }
  return at == data.size() ? PictureFault::kNone : PictureFault::kPixelsOverrun;
}

void PutLittleEndian16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

constexpr std::uint16_t kDefaultDpi = 72;

// The header of a picture of `width` × `height` pixels in lines of `bytes_per_line`: the fields
// of `original` where it is a header, the window moved to its origin when it is of this size.
std::vector<std::uint8_t> EncodeHeader(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t bytes_per_line,
                                       std::span<const std::uint8_t> original) {
  std::vector<std::uint8_t> header(kPcxHeaderSize, 0);
  std::uint32_t x_min = 0;
  std::uint32_t y_min = 0;
  std::optional<PcxHeader> old = ReadPcxHeader(original);
  if (old) {
    std::copy_n(original.begin(), kPcxHeaderSize, header.begin());
    if (old->width == width && old->height == height) {
      x_min = LittleEndian16(original, kPcxXMinOffset);
      y_min = LittleEndian16(original, kPcxYMinOffset);
    }
  } else {
    PutLittleEndian16(header, kPcxDpiOffset, kDefaultDpi);
    PutLittleEndian16(header, kPcxDpiOffset + 2, kDefaultDpi);
    header[kPcxPaletteInfoOffset] = 1;
  }
  header[0] = kPcxManufacturer;
  header[kPcxVersionOffset] = kPcxVersion30;
  header[kPcxEncodingOffset] = kPcxRunLength;
  header[kPcxBitsPerPixelOffset] = 8;
  PutLittleEndian16(header, kPcxXMinOffset, x_min);
  PutLittleEndian16(header, kPcxYMinOffset, y_min);
  PutLittleEndian16(header, kPcxXMaxOffset, x_min + width - 1);
  PutLittleEndian16(header, kPcxYMaxOffset, y_min + height - 1);
  header[kPcxPlanesOffset] = 1;
  PutLittleEndian16(header, kPcxBytesPerLineOffset, bytes_per_line);
  return header;
}

// The length of each line: the original's where it holds the width, else the width made even,
// as PCX lines are.
std::uint32_t LineLength(std::uint32_t width, std::span<const std::uint8_t> original) {
  std::optional<PcxHeader> old = ReadPcxHeader(original);
  if (old && old->width == width && old->bytes_per_line >= width) return old->bytes_per_line;
  return width + (width & 1);
}

// One line as PCX encodes it: runs of equal bytes as a count byte and the byte, a single byte
// that cannot be taken for a count as it is.
void EncodeLine(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out) {
  for (std::size_t at = 0; at < line.size();) {
    std::size_t run = 1;
    while (at + run < line.size() && run < kPcxLongestRun && line[at + run] == line[at]) ++run;
    if (run > 1 || (line[at] & kPcxRunMarker) == kPcxRunMarker) {
      out.push_back(static_cast<std::uint8_t>(kPcxRunMarker | run));
    }
    out.push_back(line[at]);
    at += run;
  }
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const DecodedPicture& picture,
                                    std::span<const std::uint8_t> original_header) {
  std::uint32_t width = picture.header.width;
  std::uint32_t height = picture.header.height;
  std::uint32_t bytes_per_line = LineLength(width, original_header);
  std::vector<std::uint8_t> out = EncodeHeader(width, height, bytes_per_line, original_header);
  out.reserve(kPcxHeaderSize + picture.pixels.size() + picture.pixels.size() / 2 +
              kPaletteTrailerSize);
  std::vector<std::uint8_t> line(bytes_per_line, 0);
  for (std::size_t y = 0; y < height; ++y) {
    std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * width), width,
                line.begin());
    EncodeLine(line, out);
  }
  out.push_back(kPaletteMarker);
  out.insert(out.end(), picture.palette.begin(), picture.palette.end());
  return out;
}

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

namespace {

// DecodePcx; with `pixels` false the runs are only followed, and no pixel or palette is kept.
DecodedPicture Decode(std::span<const std::uint8_t> bytes, bool pixels) {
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
  if (!pixels) {
    picture.fault = DecodeRuns(data, static_cast<std::size_t>(line_bytes), nullptr);
    return picture;
  }
  std::vector<std::uint8_t> lines(static_cast<std::size_t>(line_bytes));
  picture.fault = DecodeRuns(data, lines.size(), lines.data());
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

}  // namespace

DecodedPicture DecodePcx(std::span<const std::uint8_t> bytes) { return Decode(bytes, true); }

PictureFault PcxFault(std::span<const std::uint8_t> bytes) { return Decode(bytes, false).fault; }

}  // namespace tarvik
