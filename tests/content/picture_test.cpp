// The PCX decoder: what a picture of the game's form decodes to, and each way of being another.

#include "content/picture.h"

#include <gtest/gtest.h>

#include "support/content_fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::PcxFixture;

TEST(PcxDecoderTest, GivesEveryPixelWithoutTheLinesPaddingAndThePalette) {
  // Each line carries 5 pixels and one padding byte, so the 3 × 6 = 18 bytes of the lines must
  // come out as 15 pixels.
  PcxFixture fixture;  // 5 × 3 pixels in lines of 6 bytes
  DecodedPicture picture = DecodePcx(fixture.Build());
  ASSERT_EQ(picture.fault, PictureFault::kNone);
  EXPECT_EQ(picture.header.width, 5u);
  EXPECT_EQ(picture.header.height, 3u);
  Bytes expected;
  for (int y = 0; y < 3; ++y) {
    // x / 3 is 0 for the first three pixels and 1 for the last two, so the line at y = 2 reads 2,
    // 2, 2, 0x53, 0x53.
    for (int x = 0; x < 5; ++x) expected.push_back(static_cast<std::uint8_t>((x / 3) * 0x51 + y));
  }
  EXPECT_EQ(picture.pixels, expected);
  EXPECT_EQ(picture.palette[0], 0);
  EXPECT_EQ(picture.palette[1], 7);
  // Palette byte i is i × 7 kept to 8 bits: 767 × 7 = 5369, and 5369 - 20 × 256 = 249. Index 767
  // is the last of the 256 × 3 bytes.
  EXPECT_EQ(picture.palette[767], static_cast<std::uint8_t>(767 * 7));
}

TEST(PcxDecoderTest, TakesAWindowThatDoesNotStartAtTheOrigin) {
  // The writes below set the low bytes of 16-bit little-endian fields. Both ends of the window are
  // inclusive: 14 - 10 + 1 = 5 and 22 - 20 + 1 = 3.
  Bytes bytes = PcxFixture{}.Build();
  // The window from (10, 20) to (14, 22): still 5 × 3.
  bytes[4] = 10;
  bytes[6] = 20;
  bytes[8] = 14;
  bytes[10] = 22;
  DecodedPicture picture = DecodePcx(bytes);
  EXPECT_EQ(picture.fault, PictureFault::kNone);
  EXPECT_EQ(picture.pixels.size(), 15u);
}

struct FaultCase {
  std::string name;
  Bytes bytes;
  PictureFault fault;
  friend void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }
};

class PcxFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PcxFaultTest, NamesTheFirstWayThePictureIsOfAnotherForm) {
  DecodedPicture picture = DecodePcx(GetParam().bytes);
  EXPECT_EQ(picture.fault, GetParam().fault);
  // A faulted picture must hand out no pixels, so that nobody takes half-decoded lines for a whole
  // picture.
  if (picture.fault != PictureFault::kNone) {
    EXPECT_TRUE(picture.pixels.empty());
  }
}

// Works on a copy, so kGood stays whole for the other rows. at + count must not exceed the size.
Bytes Without(Bytes bytes, std::size_t at, std::size_t count) {
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
  return bytes;
}

// Inserts and does not replace: the later bytes move back by one. OtherFirstByte removes a byte
// first to keep the length.
Bytes WithByteAt(Bytes bytes, std::size_t at, std::uint8_t byte) {
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), byte);
  return bytes;
}

Bytes WithWindow(std::uint16_t x_max) {
  Bytes bytes = PcxFixture{}.Build();
  bytes[4] = 9;  // x_min 9 beyond x_max
  // Stores the low byte alone, so x_max must stay below 256. Given 4, the window runs from 9 to 4,
  // and 4 - 9 + 1 would be a width of -4.
  bytes[8] = static_cast<std::uint8_t>(x_max);
  return bytes;
}

const Bytes kGood = PcxFixture{}.Build();
// The place of the palette marker, 1 + 256 × 3 = 769 bytes from the end. kGood has to be defined
// first, as objects of one file are initialised in the order of their definitions.
const std::size_t kPaletteAt = kGood.size() - 769;

INSTANTIATE_TEST_SUITE_P(
    Faults, PcxFaultTest,
    ::testing::Values(
        FaultCase{"GameForm", kGood, PictureFault::kNone},
        FaultCase{"Empty", {}, PictureFault::kNotPcx},
        FaultCase{"ShorterThanTheHeader", Bytes(kGood.begin(), kGood.begin() + 127),
                  PictureFault::kNotPcx},
        FaultCase{"OtherFirstByte", WithByteAt(Without(kGood, 0, 1), 0, 0x0B),
                  PictureFault::kNotPcx},
        FaultCase{"WindowEndsBeforeItStarts", WithWindow(4), PictureFault::kNotPcx},
        FaultCase{"Version28", PcxFixture{.version = 3}.Build(), PictureFault::kOtherVersion},
        FaultCase{"NoEncoding", PcxFixture{.encoding = 0}.Build(), PictureFault::kNotRunLength},
        FaultCase{"RgbaPlanes", PcxFixture{.planes = 4}.Build(), PictureFault::kNotIndexed},
        FaultCase{"SixteenColours", PcxFixture{.bits_per_pixel = 1, .planes = 4}.Build(),
                  PictureFault::kNotIndexed},
        FaultCase{"LinesShorterThanTheWidth", PcxFixture{.bytes_per_line = 4}.Build(),
                  PictureFault::kShortLines},
        FaultCase{"NoPalette", PcxFixture{.palette = false}.Build(), PictureFault::kNoPalette},
        FaultCase{"PaletteMarkerChanged",
                  [] {
                    Bytes bytes = kGood;
                    bytes[kPaletteAt] = 0x0D;
                    return bytes;
                  }(),
                  PictureFault::kNoPalette},
        FaultCase{"RunsCutShort", Without(kGood, kPaletteAt - 2, 2), PictureFault::kPixelsCutShort},
        FaultCase{"RunCountWithoutItsByte",
                  [] {
                    // Strips the run data between header and palette, then leaves a single count
                    // byte there. 0xC5 asks for 0xC5 - 0xC0 = 5 copies of a byte that does not
                    // come, and the decoder must not take the palette marker for it.
                    Bytes bytes = Without(kGood, 128, kPaletteAt - 128);
                    return WithByteAt(bytes, 128, 0xC5);
                  }(),
                  PictureFault::kPixelsCutShort},
        FaultCase{"AByteBetweenPixelsAndPalette", WithByteAt(kGood, kPaletteAt, 0x01),
                  PictureFault::kPixelsOverrun},
        // The last line ends in one padding byte: a run of two there overruns it.
        FaultCase{"ARunPastTheLastLine",
                  [] {
                    // The inserted 0xC2 makes the last data byte the value of a run of two, where
                    // the line has room for one.
                    Bytes bytes = WithByteAt(kGood, kPaletteAt - 1, 0xC2);
                    return bytes;
                  }(),
                  PictureFault::kPixelsOverrun},
        FaultCase{"LinesMoreThanTheDataCanHold",
                  [] {
                    Bytes bytes = kGood;
                    // At 6 bytes a line the header now claims 65,536 × 6 = 393,216 bytes of lines.
                    // The outcome must be the ordinary fault for missing data, however large the
                    // claim.
                    bytes[10] = 0xFF;  // 65,536 lines from a few bytes
                    bytes[11] = 0xFF;
                    return bytes;
                  }(),
                  PictureFault::kPixelsCutShort}));

}  // namespace
}  // namespace tarvik
