// Two master data files held against each other, and the partial tree of their differences,
// which a partial rebuild puts into a copy of the old one.

#include "commands/master_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "commands/mod_manifest.h"
#include "commands/rebuild_command.h"
#include "io/copier.h"
#include "io/path_text.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::FilesBelow;
using testing::FixtureRecord;
using testing::MasterFixture;
using testing::ReadBytes;
using testing::RecordingUi;
using testing::TempDir;
using testing::ToBytes;
using testing::WriteBytes;
using Strings = std::vector<std::string>;
using Edit = std::function<void(MasterFixture&)>;

MasterFixture Game() {
  MasterFixture fixture;
  fixture.header_bytes = ToBytes(std::string("CEM10") + std::string(4, '\0'));
  fixture.records = {{"QUEEN.JAS", "jas data"},
                     {"ROOMDATA", std::string(2 * kCopyBlockSize + 5, 'r')},
                     {"EMPTY.SB", ""},
                     {"ROOM.", "root"},
                     {"020001P2.SB", "sb data"}};
  return fixture;
}

// The records of Game() laid out otherwise: their data in another order than the table's, with
// bytes of no record between and behind them.
MasterFixture AnotherLayout() {
  MasterFixture game = Game();
  constexpr std::uint32_t kBehindTable = 15 + 5 * 21;
  std::string area;
  auto place = [&](std::size_t i) {
    game.records[i].offset = kBehindTable + static_cast<std::uint32_t>(area.size());
    game.records[i].size = static_cast<std::uint32_t>(game.records[i].data.size());
    area += game.records[i].data;
    game.records[i].data.clear();
  };
  for (std::size_t i : {1, 3, 4}) place(i);
  area += "..........";
  for (std::size_t i : {0, 2}) place(i);
  game.trailer = area + "bytes of no record";
  return game;
}

// OLD.1C and NEW.1C side by side: the old one as `old_fixture`, the new one edited from it.
class TwoMasters {
 public:
  TwoMasters(const MasterFixture& old_fixture, const Edit& edit) : new_fixture(old_fixture) {
    edit(new_fixture);
    WriteBytes(old_master(), old_fixture.Build());
    WriteBytes(new_master(), new_fixture.Build());
  }
  explicit TwoMasters(const Edit& edit) : TwoMasters(Game(), edit) {}

  fs::path old_master() const { return work / "OLD.1C"; }
  fs::path new_master() const { return work / "NEW.1C"; }
  fs::path mod() const { return work / "mod"; }

  Result<MasterDiff> Diff(bool extract = false) {
    return DiffCommand(ui, {old_master(), new_master(), extract ? mod() : fs::path()});
  }

  TempDir work;
  MasterFixture new_fixture;
  RecordingUi ui;
};

struct DiffCase {
  std::string name;
  Edit edit;
  Strings lines;
  friend void PrintTo(const DiffCase& row, std::ostream* out) { *out << row.name; }
};

class MasterDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(MasterDiffTest, NamesEveryDifferenceOnceAndCountsTheRest) {
  TwoMasters masters(GetParam().edit);
  auto diff = masters.Diff();
  ASSERT_TRUE(diff) << diff.error().Describe();
  EXPECT_EQ(DiffLines(*diff), GetParam().lines);
  EXPECT_EQ(diff->equal(), GetParam().lines.size() == 1);
  EXPECT_EQ(FilesBelow(masters.work.path()), (Strings{"NEW.1C", "OLD.1C"}));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, MasterDiffTest,
    ::testing::Values(
        DiffCase{
            "Identical", [](MasterFixture&) {}, {"0 changed, 0 added, 0 removed, 5 unchanged"}},
        DiffCase{"Grown",
                 [](MasterFixture& game) { game.records[0].data = "jas data, longer"; },
                 {"changed\tJAS/QUEEN.JAS\t8 -> 16 bytes",
                  "1 changed, 0 added, 0 removed, 4 unchanged"}},
        // The same length, one byte other in the last block of a file of several.
        DiffCase{"SameSizeChangeAtTheEnd",
                 [](MasterFixture& game) { game.records[1].data.back() = 'R'; },
                 {"changed\tDATA/ROOMDATA\t2097157 -> 2097157 bytes",
                  "1 changed, 0 added, 0 removed, 4 unchanged"}},
        DiffCase{"Emptied",
                 [](MasterFixture& game) { game.records[3].data.clear(); },
                 {"changed\tROOM.\t4 -> 0 bytes", "1 changed, 0 added, 0 removed, 4 unchanged"}},
        DiffCase{"Added",
                 [](MasterFixture& game) {
                   game.records.push_back({"NEW.SB", "new"});
                 },
                 {"added\tSB/NEW.SB", "0 changed, 1 added, 0 removed, 5 unchanged"}},
        DiffCase{"Removed",
                 [](MasterFixture& game) { game.records.erase(game.records.begin() + 2); },
                 {"removed\tSB/EMPTY.SB", "0 changed, 0 added, 1 removed, 4 unchanged"}},
        DiffCase{"Renamed",
                 [](MasterFixture& game) { game.records[4].name = "020001P3.SB"; },
                 {"removed\tSB/020001P2.SB", "added\tSB/020001P3.SB",
                  "0 changed, 1 added, 1 removed, 4 unchanged"}},
        // A table's names are told apart by case, as the game looks them up.
        DiffCase{"RenamedInAnotherCase",
                 [](MasterFixture& game) { game.records[0].name = "queen.jas"; },
                 {"removed\tJAS/QUEEN.JAS", "added\tjas/queen.jas",
                  "0 changed, 1 added, 1 removed, 4 unchanged"}},
        DiffCase{"SecondRecordOfAName",
                 [](MasterFixture& game) {
                   game.records.push_back({"QUEEN.JAS", "another"});
                 },
                 {"added\tJAS/QUEEN.JAS\trecord 2 of that name",
                  "0 changed, 1 added, 0 removed, 5 unchanged"}},
        DiffCase{"Attributes",
                 [](MasterFixture& game) { std::copy_n("CXM10", 5, game.header_bytes.begin()); },
                 {"attributes\tCEM10 -> CXM10", "0 changed, 0 added, 0 removed, 5 unchanged"}},
        DiffCase{
            "OtherHeaderBytes",
            [](MasterFixture& game) { game.header_bytes[8] = 0xA7; },
            {"header\t00 00 00 00 -> 00 00 00 A7", "0 changed, 0 added, 0 removed, 5 unchanged"}},
        DiffCase{"Reordered",
                 [](MasterFixture& game) { std::swap(game.records[0], game.records[3]); },
                 {"order\tthe records of both files stand in another order in the table",
                  "0 changed, 0 added, 0 removed, 5 unchanged"}},
        // Where the data lie, and bytes of no record, are no difference.
        DiffCase{"OtherLayout",
                 [](MasterFixture& game) { game = AnotherLayout(); },
                 {"0 changed, 0 added, 0 removed, 5 unchanged"}}),
    [](const auto& info) { return info.param.name; });

TEST(MasterDiffOfDamagedMasters, FailsWithTheCause) {
  struct Case {
    std::string name;
    Edit damage;
    std::string cause;
  };
  const Case cases[] = {
      {"NoMaster", [](MasterFixture& game) { game.identifier = "QTBX"; },
       "NEW.1C: not a master data file: it does not begin with \"QTBL\""},
      {"TableEndsEarly",
       [](MasterFixture& game) {
         game.records.resize(1);
         game.count = 9;
       },
       "NEW.1C: the table ends early: the file holds 1 of its 9 records"},
      {"DataPastTheEnd", [](MasterFixture& game) { game.records[4].size = 900; },
       "NEW.1C: record 5 (020001P2.SB) cannot be extracted: the data of 020001P2.SB runs past "
       "the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoMasters masters(c.damage);
    auto diff = masters.Diff(true);
    ASSERT_FALSE(diff);
    EXPECT_NE(diff.error().Describe().find(c.cause), std::string::npos) << diff.error().Describe();
    EXPECT_FALSE(fs::exists(masters.mod()));
  }
}

// A mod made with `diff --extract` from OLD to NEW, put into a copy of OLD by a partial update.
struct ModCase {
  std::string name;
  Edit edit;
  Strings mod_files;  // what the partial tree holds
  // The copy then holds NEW byte for byte: both have the same table (names, order).
  bool same_table = true;
  MasterFixture old = Game();
  friend void PrintTo(const ModCase& row, std::ostream* out) { *out << row.name; }
};

class ModTest : public ::testing::TestWithParam<ModCase> {};

TEST_P(ModTest, PutIntoACopyOfTheOldFileGivesTheNewOne) {
  const ModCase& c = GetParam();
  TwoMasters masters(c.old, c.edit);
  auto diff = masters.Diff(true);
  ASSERT_TRUE(diff) << diff.error().Describe();
  EXPECT_EQ(masters.ui.status, "Data files are extracted");
  // The mod's files, and its manifest in the root.
  Strings expected_files = c.mod_files;
  expected_files.push_back(std::string(kModManifestName));
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(FilesBelow(masters.mod()), expected_files);

  fs::path copy = masters.work / "COPY.1C";
  fs::copy_file(masters.old_master(), copy);
  RecordingUi ui;
  RebuildOptions options;
  options.master_path = TextOfPath(copy);
  options.tree = masters.mod();
  options.update = true;
  options.partial = true;
  // A mod may empty a file: its partial tree then holds that file empty, packed as it stands.
  options.allow_empty = true;
  RebuildState state;
  ASSERT_TRUE(RebuildCommand(ui, state, options));
  if (c.same_table) {
    EXPECT_EQ(ReadBytes(copy), ReadBytes(masters.new_master()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mods, ModTest,
    ::testing::Values(
        ModCase{"OneChangedFile",
                [](MasterFixture& game) { game.records[4].data = "sb data, translated"; },
                {"SB/020001P2.SB"}},
        ModCase{
            "FilesOfEveryKindChanged",
            [](MasterFixture& game) {
              game.records[0].data.clear();
              game.records[1].data[kCopyBlockSize] = 'x';
              game.records[2].data = std::string(3 * kCopyBlockSize + 1, 'e');
              game.records[3].data = "toor";
            },
            {"DATA/ROOMDATA", "JAS/QUEEN.JAS", testing::StoredFileName("ROOM."), "SB/EMPTY.SB"}},
        // Records whose names are alike but for case share a tree file; changed alike, one
        // file gives both their bytes.
        ModCase{"NamesAlikeChangedAlike",
                [](MasterFixture& game) {
                  game.records[0].data = "both";
                  game.records[5].data = "both";
                },
                {"JAS/QUEEN.JAS"},
                true,
                [] {
                  MasterFixture twins = Game();
                  twins.records.push_back({"queen.jas", "second"});
                  return twins;
                }()},
        // A file only the new master has is in the mod; the old table has no record for it.
        ModCase{"Added",
                [](MasterFixture& game) {
                  game.records.push_back({"NEW.SB", "new"});
                },
                {"SB/NEW.SB"},
                false}),
    [](const auto& info) { return info.param.name; });

// The old file holds more records of one name than the new one: those behind the new file's
// last of that name are removed, and every line of that name says which of them it is, also
// where the new file has only one left.
struct OneNameCase {
  std::string name;
  std::size_t copies;  // records named QUEEN.JAS in the old file
  Edit edit;
  Strings expected;
};

class MasterDiffOfRecordsOfOneName : public ::testing::TestWithParam<OneNameCase> {};

TEST_P(MasterDiffOfRecordsOfOneName, NamesThoseTheNewFileNoLongerHas) {
  MasterFixture old_file = Game();
  const Strings data = {"second", "third"};
  for (std::size_t i = 1; i < GetParam().copies; ++i) {
    old_file.records.push_back({"QUEEN.JAS", data[i - 1]});
  }
  TwoMasters masters(old_file, GetParam().edit);
  auto diff = masters.Diff();
  ASSERT_TRUE(diff) << diff.error().Describe();
  EXPECT_EQ(DiffLines(*diff), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MasterDiffOfRecordsOfOneName,
    ::testing::Values(OneNameCase{"ThreeToTwo",
                                  3,
                                  [](MasterFixture& game) { game.records.pop_back(); },
                                  {"removed\tJAS/QUEEN.JAS\trecord 3 of that name",
                                   "0 changed, 0 added, 1 removed, 6 unchanged"}},
                      OneNameCase{"TwoToOne",
                                  2,
                                  [](MasterFixture& game) { game.records.pop_back(); },
                                  {"removed\tJAS/QUEEN.JAS\trecord 2 of that name",
                                   "0 changed, 0 added, 1 removed, 5 unchanged"}},
                      OneNameCase{"TwoToOneChanged",
                                  2,
                                  [](MasterFixture& game) {
                                    game.records.pop_back();
                                    game.records[0].data = "edited";
                                  },
                                  {"changed\tJAS/QUEEN.JAS\t8 -> 6 bytes\trecord 1 of that name",
                                   "removed\tJAS/QUEEN.JAS\trecord 2 of that name",
                                   "1 changed, 0 added, 1 removed, 4 unchanged"}}),
    [](const auto& info) { return info.param.name; });

// Two equal files make no mod: the folder is not made, and nothing is written.
TEST(ModOfEqualMasters, MakesNoFolder) {
  TwoMasters masters([](MasterFixture&) {});
  auto diff = masters.Diff(true);
  ASSERT_TRUE(diff) << diff.error().Describe();
  EXPECT_TRUE(diff->equal());
  EXPECT_FALSE(fs::exists(masters.mod()));
}

// Records of the new file that share a tree file but hold other bytes: no partial tree can give
// each its own, and nothing is written.
TEST(ModOfRecordsSharingATreeFile, IsRefusedWhenTheyHoldOtherBytes) {
  MasterFixture twins = Game();
  twins.records.push_back({"queen.jas", "second"});
  TwoMasters masters(twins, [](MasterFixture& game) { game.records[0].data = "edited"; });
  auto diff = masters.Diff(true);
  ASSERT_FALSE(diff);
  EXPECT_EQ(diff.error().Describe(),
            masters.new_master().string() +
                ": records 1 and 6 share the tree file JAS/QUEEN.JAS but hold other bytes: a "
                "partial tree cannot give each its own");
  EXPECT_FALSE(fs::exists(masters.mod()));
}

// A file of the mod's folder that holds other bytes is not written over: nothing is written.
TEST(ModIntoAFolderWithOtherBytes, WritesNothing) {
  TwoMasters masters([](MasterFixture& game) {
    game.records[0].data = "edited";
    game.records[4].data = "edited too";
  });
  fs::create_directories(masters.mod() / "JAS");
  WriteBytes(masters.mod() / "JAS" / "QUEEN.JAS", ToBytes("my own edit"));
  auto diff = masters.Diff(true);
  ASSERT_FALSE(diff);
  EXPECT_EQ(diff.error().kind, ErrorKind::kTreeFilesChanged);
  EXPECT_EQ(FilesBelow(masters.mod()), Strings{"JAS/QUEEN.JAS"});
  EXPECT_EQ(ReadBytes(masters.mod() / "JAS" / "QUEEN.JAS"), ToBytes("my own edit"));
}

}  // namespace
}  // namespace tarvik
