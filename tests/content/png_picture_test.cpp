// The pictures' other forms: PCX written back in the game's form, an indexed PNG of a picture,
// and a PNG as an editor saves it mapped back onto the original's palette.

#include "content/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content/picture.h"
#include "content/tree_form.h"
#include "support/content_fixtures.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace tarvik {
namespace {

using testing::Bytes;
using testing::PcxFixture;

// A picture of `width` × `height` whose pixels `pixel` gives, on the fixture's palette.
DecodedPicture Picture(std::uint32_t width, std::uint32_t height,
                       std::uint8_t (*pixel)(std::uint32_t x, std::uint32_t y)) {
  // Starts from the decoded fixture to take over its palette and remaining header fields; size,
  // line length and pixels are replaced below.
  DecodedPicture picture = DecodePcx(PcxFixture{}.Build());
  picture.header.width = width;
  picture.header.height = height;
  // Rounds the width up to an even number, as PCX lines have an even length: 7 gives 8, 130 stays
  // 130.
  picture.header.bytes_per_line = static_cast<std::uint16_t>(width + (width & 1));
  picture.pixels.clear();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) picture.pixels.push_back(pixel(x, y));
  }
  return picture;
}

struct PictureCase {
  std::string name;
  DecodedPicture picture;
  friend void PrintTo(const PictureCase& row, std::ostream* out) { *out << row.name; }
};

// A PCX count byte holds at most 63, so 130 equal pixels need at least three of them. 0xC5 has
// both top bits set, as a count byte does, and would be read as one if it were written without a
// count before it.
const std::vector<PictureCase> kPictures = {
    {"OnePixel", Picture(1, 1, [](std::uint32_t, std::uint32_t) -> std::uint8_t { return 9; })},
    {"OddWidthSoLinesArePadded", DecodePcx(PcxFixture{}.Build())},
    // Runs longer than one count byte holds, of a byte that needs a count even alone.
    {"LongRunsOfHighBytes",
     Picture(130, 2, [](std::uint32_t, std::uint32_t) -> std::uint8_t { return 0xC5; })},
    // Runs longer than a deflate match, lines far apart that repeat the one above.
    {"WideLinesLikeTheOneAbove", Picture(700, 4,
                                         [](std::uint32_t x, std::uint32_t y) {
                                           // 300 equal pixels exceed the longest deflate match of
                                           // 258 bytes. From x = 300 on the value depends on x
                                           // alone, so that part of each line repeats the line
                                           // above.
                                           return static_cast<std::uint8_t>(x < 300 ? y : x % 7);
                                         })},
    {"NoTwoNeighboursAlike", Picture(7, 4,
                                     [](std::uint32_t x, std::uint32_t y) {
                                       return static_cast<std::uint8_t>(x * 37 + y * 101 + 0xBE);
                                     })},
};

class PictureFormsTest : public ::testing::TestWithParam<PictureCase> {};

// EncodePcx gets no original record here, so it has to build a whole header from the picture
// alone.
TEST_P(PictureFormsTest, PcxWrittenBackDecodesToThePicture) {
  const DecodedPicture& picture = GetParam().picture;
  Bytes pcx = EncodePcx(picture);
  DecodedPicture decoded = DecodePcx(pcx);
  ASSERT_EQ(decoded.fault, PictureFault::kNone);
  EXPECT_EQ(decoded.header.width, picture.header.width);
  EXPECT_EQ(decoded.header.height, picture.header.height);
  EXPECT_EQ(decoded.header.bytes_per_line, picture.header.bytes_per_line);
  EXPECT_EQ(decoded.pixels, picture.pixels);
  EXPECT_EQ(decoded.palette, picture.palette);
}

TEST_P(PictureFormsTest, PngShowsThePictureInThePalettesColours) {
  const DecodedPicture& picture = GetParam().picture;
  Bytes png = EncodePng(picture);
  // An indexed PNG of 8 bits: colour type 3 in IHDR, right behind the signature.
  ASSERT_GT(png.size(), 33u);
  EXPECT_TRUE(std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin()));
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 3);
  PngColours colours = DecodePng(png);
  ASSERT_EQ(colours.fault, "");
  EXPECT_TRUE(ShowsPicture(colours, picture));
  for (std::size_t pixel = 0; pixel < picture.pixels.size(); ++pixel) {
    // A pixel is an index into the palette, whose entries take three bytes: index 9 starts at byte
    // 27.
    std::size_t entry = picture.pixels[pixel] * 3u;
    ASSERT_EQ(colours.rgb[pixel * 3], picture.palette[entry]) << "pixel " << pixel;
    ASSERT_EQ(colours.rgb[pixel * 3 + 2], picture.palette[entry + 2]) << "pixel " << pixel;
  }
  // The way back must give the same indices, not just the same colours. Red is 21 × index modulo
  // 256 in the fixture's palette, which differs for all 256 indices, so each colour has one exact
  // entry and nothing is approximated.
  MappedPicture mapped = MapOntoPalette(colours, picture);
  EXPECT_EQ(mapped.nearest, 0u);
  EXPECT_EQ(mapped.picture.pixels, picture.pixels);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureFormsTest, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return info.param.name; });

TEST(PcxEncoderTest, KeepsTheOriginalsHeaderFieldsAndWindowWhereTheSizeHolds) {
  Bytes original = PcxFixture{}.Build();
  original[4] = 10;  // the window from (10, 20) to (14, 22)
  original[6] = 20;
  original[8] = 14;
  original[10] = 22;
  original[12] = 0x2C;  // 300 dpi
  original[13] = 0x01;
  original[16] = 0x77;   // the 16-colour palette
  original[100] = 0x55;  // the filler
  DecodedPicture picture = DecodePcx(original);
  Bytes same_size = EncodePcx(picture, original);
  // At the same size the whole 128-byte header is kept, the shifted window included.
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 128, same_size.begin()));

  DecodedPicture wider =
      Picture(9, 3, [](std::uint32_t x, std::uint32_t) { return static_cast<std::uint8_t>(x); });
  // At another size the old window no longer fits: it becomes 0 to 8 for a width of 9, with lines
  // of 10 bytes. Resolution, 16-colour palette and filler still come from the original.
  Bytes other_size = EncodePcx(wider, original);
  DecodedPicture decoded = DecodePcx(other_size);
  EXPECT_EQ(decoded.header.width, 9u);
  EXPECT_EQ(decoded.header.bytes_per_line, 10u);
  EXPECT_EQ(other_size[4], 0);  // the window starts at the origin
  EXPECT_EQ(other_size[8], 8);
  EXPECT_EQ(other_size[12], 0x2C);
  EXPECT_EQ(other_size[16], 0x77);
  EXPECT_EQ(other_size[100], 0x55);
}

// A PNG as an image editor saves it: true colour, three bytes a pixel.
Bytes TrueColourPng(std::uint32_t width, std::uint32_t height, const Bytes& rgb) {
  Bytes out;
  // The callback captures nothing, because stb takes a plain function pointer; the vector travels
  // as the context pointer. Appending works whether the data comes in one piece or in several. The
  // last argument is the distance between rows, width × 3, as the rows have no padding.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<const std::uint8_t*>(data);
        static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes,
                                             bytes + size);
      },
      &out, static_cast<int>(width), static_cast<int>(height), 3, rgb.data(),
      static_cast<int>(width * 3));
  return out;
}

// The colours a picture shows, three bytes a pixel.
Bytes ColoursOf(const DecodedPicture& picture) {
  Bytes rgb;
  for (std::uint8_t index : picture.pixels) {
    rgb.insert(rgb.end(), picture.palette.begin() + index * 3,
               picture.palette.begin() + index * 3 + 3);
  }
  return rgb;
}

// FindTreeForm gives null for a pair it does not know, as for sounds and png below, so this
// dereference needs the row to exist.
const TreeFormRow& PngForm() { return *FindTreeForm("pictures", "png"); }

TEST(PngFormTest, HoldsPicturesOfTheGamesFormOnly) {
  EXPECT_TRUE(PngForm().holds(PcxFixture{}.Build()));
  EXPECT_FALSE(PngForm().holds(PcxFixture{.planes = 3}.Build()));
  EXPECT_FALSE(PngForm().holds(testing::MpegFixture{}.Build()));
  EXPECT_FALSE(PngForm().holds({}));
  // Compared by address: both lookups must lead to the same row, not to equal copies of it.
  EXPECT_EQ(TreeFormNamed("png"), &PngForm());
  EXPECT_EQ(FindTreeForm("sounds", "png"), nullptr);
}

TEST(PngFormTest, AnUnchangedPictureKeepsTheMastersBytesInEitherPngForm) {
  Bytes record = PcxFixture{}.Build();
  record[100] = 0x42;  // a header byte no encoder would write so
  DecodedPicture picture = DecodePcx(record);
  // First comes the indexed PNG that to_tree writes, then the same colours at three bytes a pixel,
  // where no indices are left. Both must be recognised as unchanged and give back the record
  // itself, byte 100 included.
  for (const Bytes& png :
       {PngForm().to_tree(record),
        TrueColourPng(picture.header.width, picture.header.height, ColoursOf(picture))}) {
    EXPECT_TRUE(PngForm().shows(png, record));
    FormConversion back = PngForm().from_tree("PCX/B1.PCX", png, record);
    EXPECT_EQ(back.refusal, "");
    EXPECT_TRUE(back.findings.empty());
    EXPECT_EQ(back.bytes, record);
  }
}

// Palette entries 0 and 5 of one colour: the picture uses both.
Bytes RecordWithTwinColours() {
  Bytes record = PcxFixture{}.Build();
  // The colours are the last 768 bytes, behind the marker. Entry 5 starts 5 × 3 = 15 bytes in and
  // receives the three bytes of entry 0.
  std::size_t palette = record.size() - 768;
  std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(palette), 3,
              record.begin() + static_cast<std::ptrdiff_t>(palette + 15));
  DecodedPicture picture = DecodePcx(record);
  // Pixels 0 and 1 now look alike but have the indices 5 and 0. The colours alone cannot tell them
  // apart, so keeping both takes a look at the original pixels.
  picture.pixels[0] = 5;
  picture.pixels[1] = 0;
  return EncodePcx(picture, record);
}

struct EditCase {
  std::string name;
  // Changes the colours of the record's picture, as an editor would.
  void (*edit)(Bytes& rgb, const DecodedPicture& original);
  // The pixel checked, and its index once mapped back.
  std::size_t pixel;
  std::uint8_t index;
  // The number of findings, not their words: 1 where the colour had to be approximated.
  std::size_t findings;
  friend void PrintTo(const EditCase& row, std::ostream* out) { *out << row.name; }
};

// The pixel must lie within rgb: pixel 7 sets bytes 21 to 23.
void SetColour(Bytes& rgb, std::size_t pixel, std::uint8_t red, std::uint8_t green,
               std::uint8_t blue) {
  rgb[pixel * 3] = red;
  rgb[pixel * 3 + 1] = green;
  rgb[pixel * 3 + 2] = blue;
}

// Every row edits pixel 7, which is x = 2 in the line at y = 1 and had the index 1. The second row
// looks at pixel 0 instead: a plain search from the first entry would give it 0, not its own 5.
// The third colour is one off entry 9 in each channel, so it takes that entry and earns a finding.
const std::vector<EditCase> kEdits = {
    // Entry 9 of the fixture's palette is (189, 196, 203).
    {"PaletteColourTakesItsEntry",
     [](Bytes& rgb, const DecodedPicture&) { SetColour(rgb, 7, 189, 196, 203); }, 7, 9, 0},
    {"PixelsLeftAloneKeepTheirTwinEntry",
     [](Bytes& rgb, const DecodedPicture&) { SetColour(rgb, 7, 189, 196, 203); }, 0, 5, 0},
    {"OtherColourTakesTheNearestWithAFinding",
     [](Bytes& rgb, const DecodedPicture&) { SetColour(rgb, 7, 190, 195, 204); }, 7, 9, 1},
};

class PngEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(PngEditTest, MapsTheEditedColoursOntoTheOriginalsPalette) {
  Bytes record = RecordWithTwinColours();
  DecodedPicture original = DecodePcx(record);
  Bytes rgb = ColoursOf(original);
  GetParam().edit(rgb, original);
  Bytes png = TrueColourPng(original.header.width, original.header.height, rgb);
  // A single changed pixel is enough for the PNG to count as edited.
  EXPECT_FALSE(PngForm().shows(png, record));
  FormConversion back = PngForm().from_tree("PCX/B1.PCX", png, record);
  ASSERT_EQ(back.refusal, "");
  EXPECT_EQ(back.findings.size(), GetParam().findings);
  DecodedPicture written = DecodePcx(back.bytes);
  ASSERT_EQ(written.fault, PictureFault::kNone);
  EXPECT_EQ(written.palette, original.palette);
  EXPECT_EQ(written.pixels[GetParam().pixel], GetParam().index);
  // Every other pixel keeps its index.
  for (std::size_t pixel = 0; pixel < original.pixels.size(); ++pixel) {
    // 7 is the pixel that the rows of kEdits change; a row that edits another one needs this
    // condition changed with it.
    if (pixel != 7) {
      EXPECT_EQ(written.pixels[pixel], original.pixels[pixel]) << pixel;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, PngEditTest, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return info.param.name; });

TEST(PngFormTest, APictureOfAnotherSizeIsWrittenAtItsSizeWithAFinding) {
  Bytes record = PcxFixture{}.Build();
  Bytes rgb;
  // The sixteen pixels have a colour the palette holds, so no approximation is reported and the
  // size remains the single finding.
  for (int pixel = 0; pixel < 8 * 2; ++pixel) rgb.insert(rgb.end(), {0, 7, 14});  // entry 0
  FormConversion back = PngForm().from_tree("PCX/B1.PCX", TrueColourPng(8, 2, rgb), record);
  ASSERT_EQ(back.refusal, "");
  ASSERT_EQ(back.findings.size(), 1u);
  EXPECT_NE(back.findings[0].find("8 × 2 pixels, the original has 5 × 3 pixels"), std::string::npos)
      << back.findings[0];
  DecodedPicture written = DecodePcx(back.bytes);
  EXPECT_EQ(written.fault, PictureFault::kNone);
  EXPECT_EQ(written.header.width, 8u);
}

struct BadPngCase {
  std::string name;
  Bytes bytes;
  std::string fault;  // a part of the refusal
  friend void PrintTo(const BadPngCase& row, std::ostream* out) { *out << row.name; }
};

// Meant for shortening: a length beyond the size would add zero bytes instead.
Bytes Cut(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// The PNG of the fixture claiming another size in its header.
Bytes ClaimingSize(std::uint32_t width, std::uint32_t height) {
  Bytes png = EncodePng(DecodePcx(PcxFixture{}.Build()));
  // The width stands at byte 16, behind the 8-byte signature and the chunk's length and type, and
  // the height at byte 20. Both are big-endian, so 70000 = 0x00011170 is written as 00 01 11 70.
  // The chunk's checksum is left as it was.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  return png;
}

// Has to stand before kBadPngs, whose rows copy it while the objects of this file are initialised
// in order.
const Bytes kGoodPng = EncodePng(DecodePcx(PcxFixture{}.Build()));

// The closing IEND chunk takes 12 bytes, so a cut of 20 reaches 8 bytes into what stands before
// it. The huge size claims 70000 × 70000 = 4.9 billion pixels over the data of a 5 × 3 picture,
// and the refusal must name the size, not unreadable data.
const std::vector<BadPngCase> kBadPngs = {
    {"PcxBytes", PcxFixture{}.Build(), "not a PNG picture"},
    {"Empty", {}, "not a PNG picture"},
    {"OnlyTheSignature", Cut(kGoodPng, 8), "cannot be read"},
    {"CutInItsPixels", Cut(kGoodPng, kGoodPng.size() - 20), "cannot be read"},
    {"HugeClaimedSize", ClaimingSize(70000, 70000), "larger than any the game shows"},
};

class BadPngTest : public ::testing::TestWithParam<BadPngCase> {};

TEST_P(BadPngTest, IsRefusedNamingTheFileAndWhy) {
  FormConversion back = PngForm().from_tree("PCX/B1.PCX", GetParam().bytes, PcxFixture{}.Build());
  EXPECT_TRUE(back.bytes.empty());
  // rfind from position 0 can match at the start alone, so this tests that the refusal begins with
  // the file's name.
  EXPECT_EQ(back.refusal.rfind("PCX/B1.PCX: ", 0), 0u) << back.refusal;
  EXPECT_NE(back.refusal.find(GetParam().fault), std::string::npos) << back.refusal;
  // Bytes that cannot be read as a PNG count as not showing the picture.
  EXPECT_FALSE(PngForm().shows(GetParam().bytes, PcxFixture{}.Build()));
}

INSTANTIATE_TEST_SUITE_P(Files, BadPngTest, ::testing::ValuesIn(kBadPngs),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
