/*
 * Writes small master data files to a temporary folder, runs VerifyMaster on them and compares its
 * report line by line. Each table row starts from the same two-record file and carries a function
 * that damages the fixture before its bytes are built, so the expected offsets and counts follow
 * from that one base layout. The parameterised test also holds the file's bytes and the folder's
 * contents against what was there before, as a check must leave both alone. Files that cannot be
 * read as master data at all are tested apart: there the call returns an error instead of a
 * report.
 */
#include "commands/verify.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fixtures.h"

namespace tarvik {
namespace {

// A backslash in a printed line: doubled, unless it separates the names of a path (Windows).
#ifdef _WIN32
constexpr const char* kShownBackslash = "\\";
#else
constexpr const char* kShownBackslash = "\\\\";
#endif

using testing::MasterFixture;
using testing::TempDir;
using testing::ToBytes;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

// Two records laid out as a rebuild lays them out: data right behind the table (at 57).
MasterFixture TwoRecords() {
  MasterFixture fixture;
  // The four zero bytes are added by count, since a string literal turned into std::string would
  // end at its first zero. Rows that change the attributes overwrite the first five bytes.
  fixture.header_bytes = ToBytes(std::string("CEM10") + std::string(4, '\0'));
  // "jas" fills bytes 57 to 59 and "room data" bytes 60 to 68, so the file ends at 69. The numbers
  // in the expected lines rest on these lengths: a size of 10 for ROOMDATA gives 60 + 10 = 70, one
  // past the end.
  fixture.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}};
  return fixture;
}

struct VerifyCase {
  std::string name;
  std::function<void(MasterFixture&)> damage;
  Strings lines_after_data;  // every line behind the "data" line
  // Counts records, not report lines: the one line for records 3 to 40 stands for 38 of them.
  std::size_t not_extractable = 0;
  std::string attributes_line = "attributes\tCEM10\tOriginal game (CD-Rom)\tsupported by ScummVM";
  friend void PrintTo(const VerifyCase& row, std::ostream* out) { *out << row.name; }
};

class VerifyTest : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyTest, ReportsWhatItFindsAndWritesNothing) {
  const VerifyCase& c = GetParam();
  MasterFixture fixture = TwoRecords();
  c.damage(fixture);
  TempDir work;
  testing::Bytes bytes = fixture.Build();
  WriteBytes(work / "Q.1C", bytes);

  auto report = VerifyMaster(work / "Q.1C");
  ASSERT_TRUE(report) << report.error().Describe();
  ASSERT_GE(report->lines.size(), 3u);
  EXPECT_EQ(report->lines[0], c.attributes_line);
  // A set count overrides the number of records the fixture holds, so TableEndsEarly expects 40
  // here although two entries exist.
  EXPECT_EQ(report->lines[1],
            "records\t" + std::to_string(fixture.count.value_or(fixture.records.size())));
  EXPECT_EQ(Strings(report->lines.begin() + 3, report->lines.end()), c.lines_after_data);
  EXPECT_EQ(report->not_extractable, c.not_extractable);
  EXPECT_EQ(report->every_record_extractable(), c.not_extractable == 0);
  EXPECT_EQ(testing::ReadBytes(work / "Q.1C"), bytes);
  EXPECT_EQ(testing::FilesBelow(work.path()), Strings{"Q.1C"});
}

const std::string kByteForByte =
    "layout\ta rebuild from an unchanged tree writes this file byte for byte";

// Extraction and layout are judged apart: a bad bundle byte or name blocks the extraction of one
// record and still expects the byte-for-byte line. The attribute rows copy five bytes by count,
// which also carries the zero byte in the middle of one of them. Row names become test names, so
// they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, VerifyTest,
    ::testing::Values(
        VerifyCase{"Whole", [](MasterFixture&) {}, {kByteForByte}},
        VerifyCase{"UnsupportedAttributes",
                   [](MasterFixture& f) { std::copy_n("PSM10", 5, f.header_bytes.begin()); },
                   {kByteForByte},
                   0,
                   "attributes\tPSM10\tOfficial Spanish translation (Floppy)\tnot among the "
                   "combinations ScummVM supports"},
        VerifyCase{"ControlBytesInTheAttributes",
                   [](MasterFixture& f) { std::copy_n("\x1b\x00M10", 5, f.header_bytes.begin()); },
                   {kByteForByte},
                   0,
                   "attributes\t\\x1b\\x00M10\tInvalid platform byte\tnot among the combinations "
                   "ScummVM supports"},
        VerifyCase{"DataPastTheEnd",
                   [](MasterFixture& f) { f.records[1].size = 10; },
                   {"cannot extract\trecord 2 (ROOMDATA)\tthe data of ROOMDATA runs past the end "
                    "of the file",
                    "layout\ta rebuild changes the layout: the file ends at offset 69, before the "
                    "end of its data at 70"},
                   1},
        VerifyCase{"DataBehindTheLastPosition",
                   [](MasterFixture& f) {
                     // 2147483646 + 2 = 2147483648, one beyond the highest position and too large
                     // for a signed 32-bit sum.
                     f.records[0].offset = 2147483646;
                     f.records[0].size = 2;
                   },
                   {"cannot extract\trecord 1 (QUEEN.JAS)\tthe data of QUEEN.JAS ends behind "
                    "position 2147483647",
                    "layout\ta rebuild changes the layout: record 1 (QUEEN.JAS) begins at offset "
                    "2147483646, a rebuild puts it at 57"},
                   1},
        VerifyCase{"BundleByteNotOne",
                   [](MasterFixture& f) { f.records[0].bundle_byte = 0; },
                   {"cannot extract\trecord 1 (QUEEN.JAS)\tthe record QUEEN.JAS has the bundle "
                    "byte 0 instead of 1",
                    kByteForByte},
                   1},
        VerifyCase{
            "NameWithoutAFileType",
            [](MasterFixture& f) { f.records[0].name = "ABC"; },
            {"cannot extract\trecord 1 (ABC)\tthe name \"ABC\" has no file type", kByteForByte},
            1},
        VerifyCase{"NameThatLeavesItsFolder",
                   [](MasterFixture& f) { f.records[1].name = "../EVIL.BAT"; },
                   {std::string("cannot extract\trecord 2 (../EVIL.BAT)\ta name with \"") +
                        kShownBackslash + "\" or \"/\" would leave its folder",
                    kByteForByte},
                   1},
        VerifyCase{"TableEndsEarly",
                   [](MasterFixture& f) {
                     // The table claims 40 entries and holds two, so 40 - 2 = 38 records are
                     // missing. No layout line is expected in that case.
                     f.count = 40;
                     f.records[1].data.clear();
                   },
                   {"cannot extract\trecords 3 to 40\tthe table ends early: the file holds 2 of "
                    "its 40 records"},
                   38},
        VerifyCase{"RecordsThatShareATreeFile",
                   [](MasterFixture& f) {
                     // Differs from record 1 in the case of its name and in its bytes. The names
                     // still meet in one tree file, the later record wins it, and a rebuild would
                     // give record 1 "JAS" in place of "jas".
                     f.records.push_back({"queen.jas", "JAS"});
                   },
                   {"note\trecords 1, 3 share the tree file jas/queen.jas: an extraction leaves "
                    "record 3 there, and a rebuild packs that file for each of them",
                    "layout\ta rebuild changes the file: record 1 (QUEEN.JAS) gets the bytes of "
                    "record 3 (queen.jas), which shares its tree file"}},
        VerifyCase{"RecordsThatShareATreeFileWithTheSameBytes",
                   [](MasterFixture& f) {
                     // With equal bytes the shared tree file stays a note: a rebuild packs the
                     // same "jas" for both records.
                     f.records.push_back({"QUEEN.JAS", "jas"});
                   },
                   {"note\trecords 1, 3 share the tree file JAS/QUEEN.JAS: an extraction leaves "
                    "record 3 there, and a rebuild packs that file for each of them",
                    kByteForByte}},
        VerifyCase{"OverlappingData",
                   [](MasterFixture& f) {
                     // Record 1 covers bytes 57 to 59 and record 2 now begins at 58, so bytes 58
                     // and 59 belong to both.
                     f.records[1].offset = 58;
                     f.trailer = "room";
                   },
                   {"note\tthe data of record 1 (QUEEN.JAS) and record 2 (ROOMDATA) overlap",
                    "layout\ta rebuild changes the layout: record 2 (ROOMDATA) begins at offset "
                    "58, a rebuild puts it at 60"}},
        VerifyCase{"BytesBehindTheLastEntry",
                   [](MasterFixture& f) { f.trailer = "xyz"; },
                   {"layout\ta rebuild changes the layout: 3 bytes behind the last entry, from "
                    "offset 69, are left out"}},
        VerifyCase{"DataOutOfTableOrder",
                   [](MasterFixture& f) {
                     // Offsets and data change places together, so each record keeps its content:
                     // the file holds "room data" at 57 to 65 and "jas" at 66 to 68, and record 1
                     // still points at "jas". The sizes are set by hand because the data strings
                     // no longer sit with their own records.
                     f.records[0].offset = 66;
                     f.records[1].offset = 57;
                     std::swap(f.records[0].data, f.records[1].data);
                     f.records[0].size = 3;
                     f.records[1].size = 9;
                   },
                   {"layout\ta rebuild changes the layout: record 1 (QUEEN.JAS) begins at offset "
                    "66, a rebuild puts it at 57"}}),
    [](const auto& info) { return info.param.name; });

TEST(VerifyRefuses, AFileThatIsNoMasterDataFile) {
  TempDir work;
  for (const std::string& content :
       {std::string("QTB"), std::string("QTBX") + std::string(20, 'x')}) {
    WriteBytes(work / "Q.1C", ToBytes(content));
    auto report = VerifyMaster(work / "Q.1C");
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().path, (work / "Q.1C").string());
  }
  // A file that is not there must come back as an error value as well; an exception would fail the
  // test.
  EXPECT_FALSE(VerifyMaster(work / "MISSING.1C"));
}

}  // namespace
}  // namespace tarvik
