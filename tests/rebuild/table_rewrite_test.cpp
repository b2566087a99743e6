/*
 * Checks how the new file's table is made: the reading of hexadecimal digits, the four-byte
 * encoding of offsets and sizes, and the rewriting of whole records. The record tests write an old
 * file and a tree to a temporary directory, then run the records in table order through one shared
 * state. That order matters, since each offset follows from the previous record's offset and size,
 * and the first from the number of records. When a record fails, the bytes already laid down stay
 * in the new table, and the tests measure them to see at which field the rewrite stopped.
 */
#include "rebuild/table_rewrite.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "format/master_file.h"
#include "io/file.h"
#include "io/sequential_reader.h"
#include "rebuild/tree_fixture.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::FixtureRecord;
using testing::MasterFixture;
using testing::TempDir;
using testing::WriteBytes;

struct HexCase {
  const char* name;
  const char* digits;
  // True reads the digits as a signed 16-bit number, so FFFF is -1. False reads them as 32 bits
  // wide, so FFFF is 65535.
  bool to_integer;
  std::optional<int> expected;  // none: a failure
  friend void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }
};

class HexToDecTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToDecTest, ReadsTheDigitsInTheChosenWidth) {
  auto value = HexToDec(GetParam().digits, GetParam().to_integer);
  // This has to be an ASSERT: if only one side had a value, going on would read an expected value
  // that isn't there.
  ASSERT_EQ(value.ok(), GetParam().expected.has_value());
  if (value.ok()) {
    EXPECT_EQ(*value, *GetParam().expected);
  }
}

// In either width the result must fit in -32768 to 32767. Read as 32 bits, FFFF8000 is -32768 and
// passes, while FFFF is 65535 and fails. Nine digits fail even when their value is just 1, and so
// does an empty string.
INSTANTIATE_TEST_SUITE_P(
    Digits, HexToDecTest,
    ::testing::Values(HexCase{"Zero", "00", false, 0}, HexCase{"Byte7F", "7F", false, 127},
                      HexCase{"ByteFF", "FF", false, 255}, HexCase{"ByteA0", "A0", false, 160},
                      HexCase{"LowerCase", "ff", false, 255},
                      HexCase{"Largest16Bit", "7FFF", false, 32767},
                      HexCase{"FFFFAs32BitOverflows", "FFFF", false, std::nullopt},
                      HexCase{"FFFFAs16BitIsMinusOne", "FFFF", true, -1},
                      HexCase{"8000As16Bit", "8000", true, -32768},
                      HexCase{"FFFF8000As32Bit", "FFFF8000", false, -32768},
                      HexCase{"AboveFFFFAs32Bit", "10000", true, std::nullopt},
                      HexCase{"NineDigits", "000000001", false, std::nullopt},
                      HexCase{"Empty", "", false, std::nullopt},
                      HexCase{"NotADigit", "0G", false, std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct EncodeCase {
  const char* name;
  std::uint64_t value;
  // No value means that the encoding must fail.
  std::optional<std::array<std::uint8_t, 4>> bytes;
  friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
};

class EncodeTableValueTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTableValueTest, WritesBigEndianUpTo2147483647) {
  auto bytes = EncodeTableValue(GetParam().value);
  ASSERT_EQ(bytes.ok(), GetParam().bytes.has_value());
  if (bytes.ok()) {
    EXPECT_EQ(*bytes, *GetParam().bytes);
  }
}

// 4660 is hexadecimal 1234 and 300 is 012C, so the high byte comes first. From 2147483648 on the
// top bit would be set, and the encoding fails instead of writing it.
INSTANTIATE_TEST_SUITE_P(
    Values, EncodeTableValueTest,
    ::testing::Values(
        EncodeCase{"Zero", 0, std::array<std::uint8_t, 4>{0, 0, 0, 0}},
        EncodeCase{"Value4660", 4660, std::array<std::uint8_t, 4>{0x00, 0x00, 0x12, 0x34}},
        EncodeCase{"Value300", 300, std::array<std::uint8_t, 4>{0x00, 0x00, 0x01, 0x2C}},
        EncodeCase{"Largest", 2147483647, std::array<std::uint8_t, 4>{0x7F, 0xFF, 0xFF, 0xFF}},
        EncodeCase{"Value2147483648", 2147483648, std::nullopt},
        EncodeCase{"Value4294967295", 4294967295, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The four bytes are those that the value's eight hexadecimal digits give pair by pair,
// across the range the table holds.
TEST(EncodeTableValue, GivesWhatTheHexadecimalDigitsGivePairByPair) {
  std::vector<std::uint64_t> values = {
      0, 0xFF, 0x100, 0xFFFF, 0x10000, 0xFFFFFF, kLastDataPosition};
  // Bits 0 to 30 give every power of two in the range and the number just below it, where a carry
  // changes several bytes at once. Bit 31 would already lie outside the range.
  for (int bit = 0; bit < 31; ++bit) {
    values.push_back(std::uint64_t{1} << bit);
    values.push_back((std::uint64_t{1} << bit) - 1);
  }
  // The step divides the range into 997 parts, which gives 998 evenly spaced values from 0 to near
  // the upper end.
  for (std::uint64_t value = 0; value <= kLastDataPosition; value += kLastDataPosition / 997) {
    values.push_back(value);
  }
  for (std::uint64_t value : values) {
    // Eight digits and the closing zero. The padding to eight matters, since 300 must become
    // "0000012C" to give the pairs 00, 00, 01 and 2C.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(value));
    std::array<std::uint8_t, 4> expected{};
    for (std::size_t pair = 0; pair < expected.size(); ++pair) {
      // A pair is at most FF, or 255, so it never meets the 16-bit limit of HexToDec. This keeps
      // the expected bytes independent of the encoder under test.
      auto byte = HexToDec(std::string_view(digits + 2 * pair, 2), false);
      ASSERT_TRUE(byte.ok()) << digits;
      expected[pair] = static_cast<std::uint8_t>(*byte);
    }
    auto bytes = EncodeTableValue(value);
    ASSERT_TRUE(bytes.ok()) << value;
    EXPECT_EQ(*bytes, expected) << value;
  }
}

// Rewrites the whole table of `fixture` against the tree in `tree`, as the rebuild's table
// pass does, and gives the new header-less table bytes.
class RewriteTest : public ::testing::Test {
 protected:
  Status RewriteAll(const MasterFixture& fixture) {
    WriteBytes(work / "old", fixture.Build());
    auto file = File::OpenForReading(work / "old");
    if (!file) return file.error();
    SequentialReader reader(*file);
    std::array<std::uint8_t, kHeaderSize> header{};
    // The header is read only to move the reader to the first table record.
    TARVIK_TRY(reader.ReadExact(header));
    // Some tests call this twice. A state or table kept from the earlier call would shift the
    // offsets and the byte counts, so both start afresh.
    state = RebuildState{};
    state.number_of_files = static_cast<std::int16_t>(fixture.records.size());
    new_table.clear();
    // The index is made anew in each call, after the test has written its tree, so it can't hold
    // entries from an earlier state of the tree.
    TreeIndex index(tree());
    std::vector<RecordToAppend> to_append;
    TableRewrite rewrite{reader, new_table, index, to_append};
    // The counter is the state's own field and starts at 1, so the rewrite can tell from it which
    // record it is on.
    for (state.current_file = 1; state.current_file <= state.number_of_files;
         ++state.current_file) {
      // A failure returns at once and leaves new_table as it is, with the failing record partly
      // laid down.
      TARVIK_TRY(RewriteTableRecord(rewrite, state));
    }
    return {};
  }
  fs::path tree() const { return work / "tree"; }
  // A tree file of `length` bytes that takes no room on the disk.
  void WriteSparse(const std::string& name, std::uint64_t length) {
    fs::path path = testing::TreePathOf(tree(), name);
    fs::create_directories(path.parent_path());
    WriteBytes(path, {});
    // The file is made empty and then extended, so a length near 2 GiB needs no data to be
    // written.
    fs::resize_file(path, length);
  }
  TableRecord RecordAt(std::size_t index) const {
    // The new table has no header in front, so record 0 starts at byte 0. The index must be that
    // of a record laid down in full.
    return DecodeRecord(std::span(new_table).subspan(kRecordSize * index).first<kRecordSize>());
  }

  TempDir work;
  RebuildState state;
  std::vector<std::uint8_t> new_table;
};

TEST_F(RewriteTest, CopiesNameAndBundleByteAndLaysTheTreeFilesEndToEnd) {
  std::string zero_inside("QU\0EEN.JAS", 10);
  MasterFixture fixture;
  fixture.records = {{zero_inside, "old", 7, 999, 3},  // any old offset and size
                     {"EMPTY.SB", "was not empty"},
                     {"ROOM.", "r"},
                     {"ROOMDATA", "data"}};
  // ROOMDATA is left out here because its file is written below under a lower-case path.
  testing::WriteTree(tree(), {{"QUEEN.JAS", "new jas"}, {"EMPTY.SB", ""}, {"ROOM.", "root"}});
  fs::create_directories(tree() / "data");  // found whatever its case
  WriteBytes(tree() / "data" / "roomdata", testing::ToBytes("room data"));

  ASSERT_TRUE(RewriteAll(fixture));
  Bytes old_master = fixture.Build();
  ASSERT_EQ(new_table.size(), 4 * kRecordSize);
  // Name field, zero bytes and their places included, and bundle byte as they were.
  EXPECT_TRUE(std::equal(new_table.begin(), new_table.begin() + kOffsetFieldOffset,
                         old_master.begin() + kHeaderSize));
  std::uint32_t data_area = DataAreaOffset(4);
  struct Expected {
    std::uint32_t offset, size;
  };
  // The sizes are those of the tree files, 7, 0, 4 and 9 bytes, not those of the old table. The
  // empty file takes no room, so ROOM. begins at the same offset as EMPTY.SB.
  const Expected expected[] = {
      {data_area, 7}, {data_area + 7, 0}, {data_area + 7, 4}, {data_area + 11, 9}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(RecordAt(i).offset, expected[i].offset) << i;
    EXPECT_EQ(RecordAt(i).size, expected[i].size) << i;
  }
  EXPECT_EQ(RecordAt(0).bundle_byte, 7);
  EXPECT_EQ(state.file_name, "ROOMDATA");
  EXPECT_EQ(state.file_type, "DATA");
  // After the last record the state describes that record itself, from which a following one would
  // get its offset: 11 + 9 = 20 bytes into the data area.
  EXPECT_EQ(state.previous_offset, data_area + 11);
  EXPECT_EQ(state.previous_size, 9);
}

TEST_F(RewriteTest, TheFirstOffsetIsWhereTheDataAreaBeginsWhateverTheOldOneSaid) {
  // The old offsets include 0, which points into the header, and the largest 32-bit number.
  // Neither may make the rewrite fail or reach the new table.
  for (std::uint32_t old_first_offset : {0u, 36u, 1000u, 4294967295u}) {
    MasterFixture fixture;
    fixture.records = {{"A.JAS", "a", 1, old_first_offset, 1}};
    testing::WriteTree(tree(), fixture.records);
    ASSERT_TRUE(RewriteAll(fixture));
    EXPECT_EQ(RecordAt(0).offset, DataAreaOffset(1)) << old_first_offset;
  }
}

TEST_F(RewriteTest, TheLargestSizeIsWrittenAndOneMoreFails) {
  MasterFixture fixture;
  fixture.records = {{"BIG.DAT", ""}};
  WriteSparse("BIG.DAT", 2147483647);
  ASSERT_TRUE(RewriteAll(fixture));
  // The size is the last field of a record, so the last four bytes of the table are the size of
  // BIG.DAT.
  EXPECT_EQ(Bytes(new_table.end() - 4, new_table.end()), (Bytes{0x7F, 0xFF, 0xFF, 0xFF}));

  WriteSparse("BIG.DAT", 2147483648);
  Status outcome = RewriteAll(fixture);
  ASSERT_FALSE(outcome);
  EXPECT_NE(outcome.error().reason.find("size of BIG.DAT"), std::string::npos);
}

TEST_F(RewriteTest, AnOffsetOf2147483648OrMoreFails) {
  MasterFixture fixture;
  fixture.records = {{"BIG.DAT", ""}, {"NEXT.DAT", ""}};
  // The data area for two records begins at 57, so this size is 2147483591. It fits in its own
  // field, and only the sum with 57 reaches 2147483648.
  WriteSparse("BIG.DAT", 2147483647 - DataAreaOffset(2) + 1);  // NEXT.DAT would begin at 2^31
  WriteSparse("NEXT.DAT", 0);
  Status outcome = RewriteAll(fixture);
  ASSERT_FALSE(outcome);
  EXPECT_NE(outcome.error().reason.find("offset of NEXT.DAT"), std::string::npos);
  EXPECT_EQ(new_table.size(), kRecordSize + kOffsetFieldOffset);  // name and bundle byte laid
}

// Records that cannot be rewritten, and how much of the failing record stays laid down.
struct RewriteFailure {
  const char* name;
  std::string record_name;
  bool write_tree_file;
  // The name field takes 12 bytes, the bundle byte one and the offset four, so 17 means that the
  // record stopped before its size.
  std::size_t bytes_laid;
  friend void PrintTo(const RewriteFailure& c, std::ostream* os) { *os << c.name; }
};

class RewriteFailureTest : public RewriteTest,
                           public ::testing::WithParamInterface<RewriteFailure> {};

TEST_P(RewriteFailureTest, FailsAndLeavesWhatWasLaidDown) {
  MasterFixture fixture;
  fixture.records = {{"FIRST.JAS", "1"}, {GetParam().record_name, "2"}};
  testing::WriteTree(tree(), {fixture.records[0]});
  if (GetParam().write_tree_file) testing::WriteTree(tree(), {fixture.records[1]});
  ASSERT_FALSE(RewriteAll(fixture));
  // The first record is complete, so anything beyond its length belongs to the failing one.
  EXPECT_EQ(new_table.size(), kRecordSize + GetParam().bytes_laid);
}

// ABC has no dot and stops right after the name field. The other names get as far as the offset
// and fail when the tree file's size is needed, including those with a slash, a backslash or two
// dots that would lead out of the tree.
INSTANTIATE_TEST_SUITE_P(Records, RewriteFailureTest,
                         ::testing::Values(RewriteFailure{"MissingTreeFile", "LAST.JAS", false, 17},
                                           RewriteFailure{"NameWithoutFiletype", "ABC", false, 12},
                                           RewriteFailure{"BackslashInName", "..\\X.BAT", false,
                                                          17},
                                           RewriteFailure{"SlashInName", "../X.BAT", false, 17},
                                           RewriteFailure{"DotDot", "..", false, 17}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RewriteTest, ADirectoryInPlaceOfTheFileFails) {
  MasterFixture fixture;
  fixture.records = {{"A.JAS", "a"}};
  // The name is found in the tree, but as a directory. The error must carry the full path of that
  // entry.
  fs::create_directories(tree() / "JAS" / "A.JAS");
  Status outcome = RewriteAll(fixture);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().path, (tree() / "JAS" / "A.JAS").string());
}

}  // namespace
}  // namespace tarvik
