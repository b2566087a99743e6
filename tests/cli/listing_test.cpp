/*
 * Checks how sizes and the long table are written out, comparing the whole text so that spacing
 * and wording count. The size cases pair a byte count with its text. The table tests print a
 * MasterTable to a string stream, once with a single record and once with none.
 */
#include <gtest/gtest.h>

#include "cli/table_listing.h"

namespace tarvik {
namespace {

struct SizeCase {
  std::string name;
  std::uint64_t bytes;
  std::string text;
  friend void PrintTo(const SizeCase& row, std::ostream* out) { *out << row.name; }
};

class HumanReadableSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HumanReadableSizeTest, UsesTheLargestUnitReached) {
  EXPECT_EQ(HumanReadableSize(GetParam().bytes), GetParam().text);
}

// The unit is chosen before rounding: 1048575 is still below a mebibyte and gives "1024.0 KiB".
// TiB is the last unit, so 3 * 1024 TiB stays "3072.0 TiB".
INSTANTIATE_TEST_SUITE_P(
    Sizes, HumanReadableSizeTest,
    ::testing::Values(SizeCase{"nothing", 0, "0 B"}, SizeCase{"below_a_kibibyte", 1023, "1023 B"},
                      SizeCase{"one_kibibyte", 1024, "1.0 KiB"},
                      SizeCase{"one_and_a_half_kibibytes", 1536, "1.5 KiB"},
                      SizeCase{"just_below_a_mebibyte", 1048575, "1024.0 KiB"},
                      SizeCase{"one_mebibyte", 1048576, "1.0 MiB"},
                      SizeCase{"game_sized", 54000000, "51.5 MiB"},
                      SizeCase{"largest_offset", 2147483647, "2.0 GiB"},
                      SizeCase{"a_sum_of_large_files", 5ull << 40, "5.0 TiB"},
                      SizeCase{"beyond_the_last_unit", 3ull << 50, "3072.0 TiB"}),
    [](const auto& info) { return info.param.name; });

// The eleven characters of the name set the column's width, and the header is padded to match.
TEST(LongTable, WidensTheNameColumnAndCountsOneRecordAsOne) {
  MasterTable table;
  table.records = {{"020001P2.SB", 1, 36, 3000}};
  std::ostringstream out;
  PrintLongTable(out, table);
  EXPECT_EQ(out.str(),
            "Name         Type      Offset        Size\n"
            "020001P2.SB  SB            36        3000  2.9 KiB\n"
            "1 record, 3000 bytes (2.9 KiB)\n");
}

TEST(LongTable, AnEmptyTableHasAHeaderAndATotal) {
  std::ostringstream out;
  PrintLongTable(out, MasterTable{});
  EXPECT_EQ(out.str(),
            "Name  Type      Offset        Size\n"
            "0 records, 0 bytes (0 B)\n");
}

}  // namespace
}  // namespace tarvik
