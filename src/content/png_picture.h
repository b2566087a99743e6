#pragma once
// The game's pictures as PNG files, for image editors that write no PCX of the game's form: an
// indexed PNG (colour type 3, 8 bits) with the picture's own palette, and back from whatever PNG
// an editor saves, its colours mapped onto the original picture's palette. A PNG file is the
// signature and chunks, each a 32-bit big-endian length, a four-letter type, the data and the
// CRC-32 of type and data: IHDR (size and form), PLTE (the palette), IDAT (the lines, each
// behind a filter byte, deflated as one zlib stream) and IEND.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "content/picture.h"

namespace tarvik {

inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                              '\r', '\n', 0x1A, '\n'};

// An indexed PNG of the picture's pixels and its 256-colour palette.
std::vector<std::uint8_t> EncodePng(const DecodedPicture& picture);

// Pictures larger than this are not read: no picture of the game comes near it, and a PNG's
// header may claim any size.
inline constexpr std::uint64_t kLargestPngPixels = 16 << 20;

// The colours of a PNG file, three bytes a pixel (red, green, blue) line by line; transparency
// is dropped, as the game's pictures have none. `fault` says why the file could not be read,
// empty when it was.
struct PngColours {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
  std::string fault;
};

// Reads a PNG file of any colour type and bit depth.
PngColours DecodePng(std::span<const std::uint8_t> bytes);

// Whether the PNG shows exactly `original`'s picture: its size, and at every pixel the colour
// that the original's palette gives its index there.
bool ShowsPicture(const PngColours& png, const DecodedPicture& original);

// A PNG's colours as a picture on `original`'s palette, and how many pixels had a colour the
// palette does not hold.
struct MappedPicture {
  DecodedPicture picture;
  std::size_t nearest = 0;
};

// Maps every pixel onto `original`'s palette: to the original's index at that pixel where its
// colour is still that one (so that an edit keeps the indices of what it left alone, even of a
// colour the palette holds twice), else to the first entry of its colour, else to the entry
// nearest to it (red, green and blue as a point in space), which `nearest` counts. The picture
// has the PNG's size and the original's palette.
MappedPicture MapOntoPalette(const PngColours& png, const DecodedPicture& original);

}  // namespace tarvik
