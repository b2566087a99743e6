/*
 * Checks the byte-level reading and writing of a master file's tables and the rules for the names
 * in them. Headers and records are laid out by hand as raw bytes, so the expected values follow
 * from the layout alone. The name checks cover the filetype cut from a name's end and the names
 * accepted for a tree, which depend on the platform.
 */
#include "format/master_file.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;

// Sets rising marker bytes from 0xA0 and the count's two bytes, high one first; whatever is not
// set stays zero. The identifier is copied to the front unchecked, so it must fit into
// kHeaderSize.
std::array<std::uint8_t, kHeaderSize> HeaderOf(const std::string& identifier, std::uint8_t high,
                                               std::uint8_t low) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  std::copy(identifier.begin(), identifier.end(), bytes.begin());
  for (std::size_t i = 0; i < kHeaderBytesSize; ++i) bytes[kHeaderBytesOffset + i] = 0xA0 + i;
  bytes[kFileCountOffset] = high;
  bytes[kFileCountOffset + 1] = low;
  return bytes;
}

struct HeaderCase {
  const char* name;
  std::string identifier;
  std::uint8_t high, low;
  int expected_count;  // -1: refused
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

class DecodeHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DecodeHeaderTest, ReadsTheCountOrRefuses) {
  const HeaderCase& c = GetParam();
  auto header = DecodeHeader(HeaderOf(c.identifier, c.high, c.low));
  if (c.expected_count < 0) {
    EXPECT_FALSE(header.ok());
    return;
  }
  ASSERT_TRUE(header.ok()) << header.error().reason;
  EXPECT_EQ(header->file_count, c.expected_count);
  EXPECT_EQ(header->header_bytes[0], 0xA0);
  // Byte 8 was set to 0xA0 + 8, so a copy from a wrong offset or one that is too short shows here.
  EXPECT_EQ(header->header_bytes[8], 0xA8);
}

// The limit is the largest signed 16-bit value: 0x7F 0xFF gives 127 * 256 + 255 = 32767 and
// passes, while 0x80 0x00, one more, is refused. The identifier must match in case as well.
INSTANTIATE_TEST_SUITE_P(Counts, DecodeHeaderTest,
                         ::testing::Values(HeaderCase{"Empty", "QTBL", 0, 0, 0},
                                           HeaderCase{"Small", "QTBL", 1, 2, 258},
                                           HeaderCase{"Largest", "QTBL", 0x7F, 0xFF, 32767},
                                           HeaderCase{"FirstByte128", "QTBL", 0x80, 0x00, -1},
                                           HeaderCase{"FirstByte255", "QTBL", 0xFF, 0xFF, -1},
                                           HeaderCase{"LowerCaseIdentifier", "qtbl", 0, 1, -1},
                                           HeaderCase{"OtherIdentifier", "QTBX", 0, 1, -1}),
                         [](const auto& info) { return info.param.name; });

TEST(DecodeRecord, SkipsZeroBytesWhereverTheyStandAndReadsBigEndian) {
  // Twelve name bytes, one bundle byte and two four-byte numbers. The zero between U and E must be
  // dropped without ending the name, and 0x012C is 1 * 256 + 44 = 300. The span below covers
  // kRecordSize bytes, so the list may not be shorter.
  Bytes bytes = {'Q',  'U',  0,    'E',  'E', 'N', '.', 'J', 'A', 'S', 0, 0,  // name
                 7,                                                           // bundle
                 0x00, 0x00, 0x01, 0x2C,                                      // offset 300
                 0xFF, 0xFF, 0xFF, 0xFF};                                     // size
  TableRecord record =
      DecodeRecord(std::span<const std::uint8_t, kRecordSize>(bytes.data(), kRecordSize));
  EXPECT_EQ(record.name, "QUEEN.JAS");
  EXPECT_EQ(record.bundle_byte, 7);
  EXPECT_EQ(record.offset, 300u);
  EXPECT_EQ(record.size, 4294967295u);
}

TEST(BigEndian32, RoundTripsTheWholeRange) {
  for (std::uint32_t value : {0u, 4660u, 2147483647u, 2147483648u, 4294967295u}) {
    Bytes bytes;
    testing::PutBigEndian32(bytes, value);
    EXPECT_EQ(ReadBigEndian32(std::span<const std::uint8_t, 4>(bytes.data(), 4)), value);
    std::array<std::uint8_t, 4> written{};
    WriteBigEndian32(value, written);
    EXPECT_EQ(Bytes(written.begin(), written.end()), bytes) << value;
  }
  // The loop holds reader and writer only against PutBigEndian32. 4660 is 0x1234, and this pins
  // the helper's own byte order; without it all three could be reversed together unnoticed.
  Bytes bytes;
  testing::PutBigEndian32(bytes, 4660);
  EXPECT_EQ(bytes, (Bytes{0, 0, 0x12, 0x34}));
}

struct FiletypeCase {
  const char* name;
  std::string filename;
  // No value means that the name has no filetype, which is not the same as an empty one: ABC has
  // none, ROOM. has the empty one.
  std::optional<std::string> filetype;
  friend void PrintTo(const FiletypeCase& c, std::ostream* os) { *os << c.name; }
};

class FiletypeTest : public ::testing::TestWithParam<FiletypeCase> {};

TEST_P(FiletypeTest, TakesAtMostFourCharactersBehindTheLastDot) {
  const std::string& filename = GetParam().filename;
  EXPECT_EQ(FiletypeOf(filename), GetParam().filetype);
  // The part is the name's own end.
  std::optional<std::string_view> part = FiletypePart(filename);
  ASSERT_EQ(part.has_value(), GetParam().filetype.has_value());
  if (part) {
    EXPECT_EQ(*part, *GetParam().filetype);
    EXPECT_EQ(part->data() + part->size(), filename.data() + filename.size());
  }
}

// The rows agree with one rule: of the last four characters take what follows the dot, or all four
// if no dot is among them. ROOM.ABCDE ends in BCDE, so its dot lies too far back to count; a
// shorter name without a dot gives nothing.
INSTANTIATE_TEST_SUITE_P(Names, FiletypeTest,
                         ::testing::Values(FiletypeCase{"Usual", "QUEEN.JAS", "JAS"},
                                           FiletypeCase{"OneLetter", "A.B", "B"},
                                           FiletypeCase{"FourLetters", "ROOM.ABCD", "ABCD"},
                                           FiletypeCase{"FiveLetters", "ROOM.ABCDE", "BCDE"},
                                           FiletypeCase{"NoDot", "ROOMDATA", "DATA"},
                                           FiletypeCase{"TrailingDot", "ROOM.", ""},
                                           FiletypeCase{"CaseKept", "queen.Jas", "Jas"},
                                           FiletypeCase{"FourWithoutDot", "ABCD", "ABCD"},
                                           FiletypeCase{"ThreeWithoutDot", "ABC", std::nullopt},
                                           FiletypeCase{"Empty", "", std::nullopt}),
                         [](const auto& info) { return info.param.name; });

TEST(CheckTreeName, RefusesNamesThatLeaveTheirFolder) {
  std::vector<std::string> bad = {".", "..", "..\\X.BAT", "../X.BAT", "A/B.JAS"};
  // Dots are refused only where they make up the whole of "." or "..", and CONSOLE and NULL merely
  // begin like the devices CON and NUL.
  std::vector<std::string> good = {"QUEEN.JAS", "...", ".JAS", "ROOM.", "CONSOLE.JAS", "NULL"};
  // Names that Windows reads as a drive, a stream of another file or a device.
  std::vector<std::string> windows_only = {"C:X.BAT",
                                           "A.JAS:more",
                                           "NUL",
                                           "nul.jas",
                                           "CON",
                                           "COM1.SB",
                                           "LPT9",
                                           "AUX .JAS",
                                           "CONOUT$",
                                           "A\xff.JAS",
                                           "A?.JAS",
                                           "A\x01.JAS",
                                           "QUEE\xC1\xB4JAS",
                                           "A\xC3\xA9JAS",
                                           "QUEEN.JAS "};
#ifdef _WIN32
  // The same names change sides with the platform, so other systems must accept them and not just
  // leave them unchecked.
  bad.insert(bad.end(), windows_only.begin(), windows_only.end());
#else
  good.insert(good.end(), windows_only.begin(), windows_only.end());
#endif
  for (const std::string& name : bad) EXPECT_FALSE(CheckTreeName(name)) << name;
  for (const std::string& name : good) EXPECT_TRUE(CheckTreeName(name)) << name;
}

}  // namespace
}  // namespace tarvik
