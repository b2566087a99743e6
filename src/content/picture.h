#pragma once
// The game's pictures: ZSoft PCX files. A PCX file is a 128-byte header, the pixels run-length
// encoded line by line (each line `bytes_per_line` bytes for each plane, padding included), and
// for 8-bit pictures of one plane (version 3.0, version byte 5) the palette behind them: the
// marker byte 0x0C and 256 colours of three bytes (red, green, blue).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik {

inline constexpr std::size_t kPcxHeaderSize = 128;
inline constexpr std::uint8_t kPcxManufacturer = 0x0A;  // the first byte of every PCX file
inline constexpr std::size_t kPcxVersionOffset = 1;
inline constexpr std::size_t kPcxEncodingOffset = 2;
inline constexpr std::size_t kPcxBitsPerPixelOffset = 3;
inline constexpr std::size_t kPcxXMinOffset = 4;  // four little-endian 16-bit values: the
inline constexpr std::size_t kPcxYMinOffset = 6;  // window of the picture, its last pixel
inline constexpr std::size_t kPcxXMaxOffset = 8;  // included
inline constexpr std::size_t kPcxYMaxOffset = 10;
inline constexpr std::size_t kPcxDpiOffset = 12;  // horizontal and vertical, 16 bits each
inline constexpr std::size_t kPcxPlanesOffset = 65;
inline constexpr std::size_t kPcxBytesPerLineOffset = 66;  // little-endian 16 bits
inline constexpr std::size_t kPcxPaletteInfoOffset = 68;   // 1: the palette holds colours

inline constexpr std::uint8_t kPcxVersion30 = 5;     // "3.0": may carry a 256-colour palette
inline constexpr std::uint8_t kPcxRunLength = 1;     // the only encoding PCX defines
inline constexpr std::uint8_t kPcxRunMarker = 0xC0;  // the two high bits mark a run's count
inline constexpr std::uint8_t kPcxRunCountMask = 0x3F;
// The longest run one count byte gives.
inline constexpr std::size_t kPcxLongestRun = kPcxRunCountMask;
// The widest and highest picture a header holds: its lines' length, even, is 16 bits.
inline constexpr std::uint32_t kPcxLargestSide = 0xFFFE;

inline constexpr std::uint8_t kPaletteMarker = 0x0C;
inline constexpr std::size_t kPaletteSize = 768;
// The marker and the palette, the last bytes of the file.
inline constexpr std::size_t kPaletteTrailerSize = 1 + kPaletteSize;

// What the header says.
struct PcxHeader {
  std::uint8_t version = 0;
  std::uint8_t encoding = 0;
  std::uint8_t bits_per_pixel = 0;
  std::uint8_t planes = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bytes_per_line = 0;
};

// Why bytes are not a picture of the game's form, the first way found.
enum class PictureFault {
  kNone,
  kNotPcx,          // too short for the header, or not a PCX header at all
  kOtherVersion,    // not version 3.0
  kNotRunLength,    // encoding other than RLE
  kNotIndexed,      // other than 8 bits per pixel in one plane
  kShortLines,      // bytes_per_line less than the width
  kPixelsCutShort,  // the run-length data ends before every line is whole
  kPixelsOverrun,   // a run reaches past the lines, or data lies between them and the palette
  kNoPalette,       // no marker and 768 palette bytes at the end
};

// A picture decoded: its header, and where it has the game's form (fault kNone) its pixels, one
// palette index each, line by line without padding, and its palette.
struct DecodedPicture {
  PcxHeader header;
  PictureFault fault = PictureFault::kNone;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, kPaletteSize> palette{};
};

// The header of a PCX file; none when the bytes do not begin with one (too short, another first
// byte, a window whose end lies before its start).
std::optional<PcxHeader> ReadPcxHeader(std::span<const std::uint8_t> bytes);

// Decodes a PCX file of the game's form: version 3.0, RLE, 8 bits in one plane, runs that give
// exactly height lines of bytes_per_line bytes and end where the palette's marker stands.
DecodedPicture DecodePcx(std::span<const std::uint8_t> bytes);
// The fault DecodePcx finds, without the room for the pixels.
PictureFault PcxFault(std::span<const std::uint8_t> bytes);

// A PCX file of the game's form holding `picture`'s pixels (width × height palette indices, line
// by line) and palette: version 3.0, RLE, 8 bits in one plane, each line encoded by itself and
// padded with zeros to an even length, the palette behind the marker. The header's other fields
// (resolution, the 16-colour palette, screen size, the window's origin and the line length when
// they still fit the picture's size) come from `original_header`, the first 128 bytes of the
// picture it replaces, where given. The picture's width and height are at most kPcxLargestSide.
std::vector<std::uint8_t> EncodePcx(const DecodedPicture& picture,
                                    std::span<const std::uint8_t> original_header = {});

}  // namespace tarvik
