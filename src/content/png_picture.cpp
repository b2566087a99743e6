/*
 * Turns palette pictures into indexed PNG files and PNG files back into palette pictures.
 * EncodePng puts a filter byte before each line of indices, has the lines deflated and wraps the
 * result in chunks. The way back has two steps: DecodePng checks the file and lets stb_image
 * expand it to three bytes a pixel, then ShowsPicture compares those colours with an original
 * picture, or MapOntoPalette gives each of them an index of the original's palette. Colours travel
 * between the helpers as 0xRRGGBB numbers, whether they come from a palette or from pixels.
 */
#include "content/png_picture.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "content/deflate.h"

// Debian's stb (libstb-dev), built here and private to this file: stb_image reads every PNG.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace tarvik {
namespace {

// Bytes of a colour both in a palette and in decoded pixels, which is why ColourAt serves for
// either.
constexpr std::size_t kChannels = 3;

// IHDR's fields behind width and height.
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kIndexedColour = 3;
constexpr std::uint8_t kDeflate = 0;
// Filter method 0, under which every line carries its own filter byte; DeflatedLines relies on
// that.
constexpr std::uint8_t kAdaptiveFilters = 0;
constexpr std::uint8_t kNoInterlace = 0;
// The filter byte in front of each line: none.
constexpr std::uint8_t kNoFilter = 0;

// The CRC-32 of PNG's chunks (and zlib's, gzip's), four bytes a step: table k holds what a
// byte does to the CRC k bytes further on.
std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  static const std::array<std::array<std::uint32_t, 256>, 4> kTables = [] {
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // The CRC runs low bit first, so the polynomial is bit-reversed and the register shifts
      // right.
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      tables[0][n] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
      for (std::uint32_t n = 0; n < 256; ++n) {
        // Moves the entry of the table before one zero byte further.
        tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
      }
    }
    return tables;
  }();
  std::size_t at = 0;
  for (; at + 4 <= bytes.size(); at += 4) {
    // Built with shifts, so the first byte lands in the low bits whatever the machine's byte
    // order.
    crc ^= std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
    // The first byte still has three bytes behind it in this step and takes table 3; the last has
    // none and takes table 0.
    crc = kTables[3][crc & 0xFF] ^ kTables[2][crc >> 8 & 0xFF] ^ kTables[1][crc >> 16 & 0xFF] ^
          kTables[0][crc >> 24];
  }
  // The zero to three bytes left over: IHDR's type and data, 17 bytes, make four steps above and
  // one here.
  for (; at < bytes.size(); ++at) crc = kTables[0][(crc ^ bytes[at]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Where the first chunk's width and height stand, and where they end.
constexpr std::size_t kIhdrWidthOffset = 16;
// Eight bytes of signature, four of chunk length and four of type put the width at 16, the height
// at 20 and the end at 24.
constexpr std::size_t kIhdrEnd = kIhdrWidthOffset + 8;

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16 |
         std::uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift & 0xFF));
  }
}

// Appends a chunk of `type` holding `data`, with its length and CRC.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              std::span<const std::uint8_t> data) {
  // The length counts the data alone, neither the type nor the CRC.
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // Taken only after both inserts, since growing `out` may move its bytes. The CRC is worked out
  // before PutBigEndian32 appends to `out` again.
  std::span<const std::uint8_t> crc_bytes(out.data() + type_at, type.size() + data.size());
  PutBigEndian32(out, Crc32Of(crc_bytes, 0xFFFFFFFFu) ^ 0xFFFFFFFFu);
}

std::vector<std::uint8_t> HeaderChunkData(const PcxHeader& header) {
  std::vector<std::uint8_t> data;
  PutBigEndian32(data, header.width);
  PutBigEndian32(data, header.height);
  data.insert(data.end(), {kBitDepth, kIndexedColour, kDeflate, kAdaptiveFilters, kNoInterlace});
  return data;
}

// The lines of pixels, each behind its filter byte, deflated as a zlib stream: a picture is
// mostly runs of one index and lines like the one above.
std::vector<std::uint8_t> DeflatedLines(const DecodedPicture& picture) {
  std::size_t width = picture.header.width;
  std::vector<std::uint8_t> lines;
  lines.reserve((width + 1) * picture.header.height);
  for (std::size_t y = 0; y < picture.header.height; ++y) {
    lines.push_back(kNoFilter);
    auto line = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * width);
    lines.insert(lines.end(), line, line + static_cast<std::ptrdiff_t>(width));
  }
  // With the filter byte a line takes width + 1 bytes, so that is how far back the same column of
  // the line above lies.
  return DeflateRuns(lines, width + 1);
}

std::uint32_t ColourAt(std::span<const std::uint8_t> rgb, std::size_t pixel) {
  std::size_t at = pixel * kChannels;
  return std::uint32_t{rgb[at]} << 16 | std::uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
}

std::uint32_t PaletteColour(const DecodedPicture& picture, std::size_t index) {
  return ColourAt(picture.palette, index);
}

// The sum of the squared differences of the three channels; without the root the order of
// distances stays the same. 0x102030 and 0x112233 differ by 1, 2 and 3, which gives 14. The
// largest sum, 3 × 255², fits an int easily.
int Distance(std::uint32_t a, std::uint32_t b) {
  int distance = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int difference = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    distance += difference * difference;
  }
  return distance;
}

// The palette's entries by colour, the first of each, and the nearest entry of every other
// colour asked for, found once.
class PaletteLookup {
 public:
  explicit PaletteLookup(const DecodedPicture& picture) : picture_(picture) {
    // Runs from the last entry down to 0, so that of entries with one colour the lowest index is
    // written last and stays.
    for (std::size_t index = kPaletteSize / kChannels; index-- > 0;) {
      first_[PaletteColour(picture, index)] = static_cast<std::uint8_t>(index);
    }
  }

  // The entry of `colour`, and whether the palette holds it.
  std::pair<std::uint8_t, bool> Find(std::uint32_t colour) {
    if (auto found = first_.find(colour); found != first_.end()) return {found->second, true};
    // The 0 only holds the place: a colour asked for the first time is searched for on the next
    // line, a repeated one is not.
    auto [nearest, added] = nearest_.try_emplace(colour, 0);
    if (added) nearest->second = Nearest(colour);
    return {nearest->second, false};
  }

 private:
  std::uint8_t Nearest(std::uint32_t colour) const {
    std::size_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (std::size_t index = 0; index < kPaletteSize / kChannels; ++index) {
      int distance = Distance(colour, PaletteColour(picture_, index));
      // Strictly less, so among equally near entries the lowest index wins.
      if (distance < best_distance) {
        best = index;
        best_distance = distance;
      }
    }
    return static_cast<std::uint8_t>(best);
  }

  // Held by reference: the picture must outlive the lookup.
  const DecodedPicture& picture_;
  std::unordered_map<std::uint32_t, std::uint8_t> first_;
  std::unordered_map<std::uint32_t, std::uint8_t> nearest_;
};

}  // namespace

std::vector<std::uint8_t> EncodePng(const DecodedPicture& picture) {
  std::vector<std::uint8_t> idat = DeflatedLines(picture);
  std::vector<std::uint8_t> out(kPngSignature.begin(), kPngSignature.end());
  // Each of the four chunks adds 12 bytes (length, type, CRC) to its data; IHDR's data is 13
  // bytes, IEND's none.
  out.reserve(out.size() + 3 * 12 + 13 + kPaletteSize + idat.size() + 12);
  // PNG wants IHDR first, the palette before the pixel data and IEND last.
  PutChunk(out, "IHDR", HeaderChunkData(picture.header));
  PutChunk(out, "PLTE", picture.palette);
  PutChunk(out, "IDAT", idat);
  PutChunk(out, "IEND", {});
  return out;
}

PngColours DecodePng(std::span<const std::uint8_t> bytes) {
  PngColours png;
  if (bytes.size() < kPngSignature.size() ||
      !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
    png.fault = "not a PNG picture (no PNG signature at its start)";
    return png;
  }
  // stb_image takes the length as an int.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    png.fault = "too large a PNG file";
    return png;
  }
  // The size that IHDR, the first chunk, claims decides before anything is made room for.
  if (bytes.size() >= kIhdrEnd) {
    // In 64 bits the product cannot wrap. 4096 × 4096 is exactly the limit and passes.
    std::uint64_t claimed_width = BigEndian32(bytes, kIhdrWidthOffset);
    std::uint64_t claimed_height = BigEndian32(bytes, kIhdrWidthOffset + 4);
    if (claimed_width > kPcxLargestSide || claimed_height > kPcxLargestSide ||
        claimed_width * claimed_height > kLargestPngPixels) {
      png.fault = "a picture of " + std::to_string(claimed_width) + " × " +
                  std::to_string(claimed_height) + " pixels, larger than any the game shows";
      return png;
    }
  }
  int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // Asking for kChannels makes stb_image convert grey, indexed and alpha pictures to three bytes a
  // pixel; `channels` receives the file's own count.
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, kChannels),
      &stbi_image_free);
  if (!pixels) {
    png.fault = std::string("a PNG file that cannot be read (") + stbi_failure_reason() + ")";
    return png;
  }
  png.width = static_cast<std::uint32_t>(width);
  png.height = static_cast<std::uint32_t>(height);
  png.rgb.assign(pixels.get(), pixels.get() + std::size_t{png.width} * png.height * kChannels);
  return png;
}

// Compares colours, not indices, so two palette entries of one colour count as equal. The size is
// checked first, which keeps the loop within `rgb`.
bool ShowsPicture(const PngColours& png, const DecodedPicture& original) {
  if (!png.fault.empty() || png.width != original.header.width ||
      png.height != original.header.height) {
    return false;
  }
  for (std::size_t pixel = 0; pixel < original.pixels.size(); ++pixel) {
    if (ColourAt(png.rgb, pixel) != PaletteColour(original, original.pixels[pixel])) return false;
  }
  return true;
}

MappedPicture MapOntoPalette(const PngColours& png, const DecodedPicture& original) {
  MappedPicture mapped;
  DecodedPicture& picture = mapped.picture;
  picture.header = original.header;
  picture.header.width = png.width;
  picture.header.height = png.height;
  picture.palette = original.palette;
  picture.pixels.resize(std::size_t{png.width} * png.height);
  // Only at equal size does a pixel number mean the same place in both pictures and stay within
  // the original's pixels.
  bool same_size = png.width == original.header.width && png.height == original.header.height;
  PaletteLookup lookup(original);
  for (std::size_t pixel = 0; pixel < picture.pixels.size(); ++pixel) {
    std::uint32_t colour = ColourAt(png.rgb, pixel);
    if (same_size && PaletteColour(original, original.pixels[pixel]) == colour) {
      picture.pixels[pixel] = original.pixels[pixel];
      continue;
    }
    auto [index, held] = lookup.Find(colour);
    picture.pixels[pixel] = index;
    // Counts pixels, not colours: one foreign colour on ten pixels adds ten.
    if (!held) ++mapped.nearest;
  }
  return mapped;
}

}  // namespace tarvik
