// A mod made by `diff --extract`, put by a partial update into masters that hold what it was
// made from, what it brings, or something else: its manifest decides before anything is written.

#include "commands/mod_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "commands/master_diff.h"
#include "commands/rebuild_command.h"
#include "io/copier.h"
#include "io/path_text.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::FilesBelow;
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
                     {"020001P2.SB", "sb data"}};
  return fixture;
}

MasterFixture Edited(const Edit& edit) {
  MasterFixture game = Game();
  edit(game);
  return game;
}

void Unchanged(MasterFixture&) {}

Edit Both(Edit first, Edit second) {
  return [=](MasterFixture& game) {
    first(game);
    second(game);
  };
}

Edit SetRecord(std::size_t index, std::string data) {
  return [=](MasterFixture& game) { game.records[index].data = data; };
}

Edit SetAttributes(std::string attributes) {
  return
      [=](MasterFixture& game) { std::copy_n(attributes.begin(), 5, game.header_bytes.begin()); };
}

// A work folder: the mods made from Game() and the master they are put into.
class ModBench {
 public:
  // The mod `name` from Game() to Game() edited by `edit`, made by diff --extract.
  fs::path MakeMod(const std::string& name, const Edit& edit) {
    WriteBytes(work / "OLD.1C", Game().Build());
    WriteBytes(work / (name + ".1C"), Edited(edit).Build());
    fs::path mod = work / name;
    RecordingUi ui;
    auto diff = DiffCommand(ui, {work / "OLD.1C", work / (name + ".1C"), mod});
    EXPECT_TRUE(diff) << diff.error().Describe();
    return mod;
  }

  Result<PartialRebuildOutcome> Apply(const fs::path& mod, bool force = false,
                                      const std::string& attributes = {}) {
    RebuildOptions options;
    options.master_path = TextOfPath(target());
    options.tree = mod;
    options.update = true;
    options.backup = false;
    options.partial = true;
    options.attributes = attributes;
    RebuildState state;
    return PartialRebuildCommand(ui, state, options, force);
  }

  fs::path target() const { return work / "TARGET.1C"; }

  TempDir work;
  RecordingUi ui;
};

struct ApplyCase {
  std::string name;
  Edit mod;     // what the mod does to Game()
  Edit target;  // the master it is put into, from Game()
  ModFit fit;
  Strings conflicts;  // as the command line names them, the mod being "mod"
  // What the master holds afterwards, from Game(); none: as before, nothing written.
  std::optional<Edit> result;
  bool force = false;
  std::string attributes = {};  // given as --attributes
  friend void PrintTo(const ApplyCase& row, std::ostream* out) { *out << row.name; }
};

class ModApplyTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ModApplyTest, ChecksTheMasterBeforeItWrites) {
  const ApplyCase& c = GetParam();
  ModBench bench;
  fs::path mod = bench.MakeMod("mod", c.mod);
  testing::Bytes before = Edited(c.target).Build();
  WriteBytes(bench.target(), before);

  auto outcome = bench.Apply(mod, c.force, c.attributes);
  ASSERT_TRUE(outcome) << outcome.error().Describe();
  EXPECT_TRUE(outcome->has_manifest);
  EXPECT_EQ(outcome->check.fit, c.fit);
  Strings lines;
  for (const ModConflict& conflict : outcome->check.conflicts) {
    lines.push_back(ConflictLine("mod", conflict));
  }
  EXPECT_EQ(lines, c.conflicts);
  EXPECT_EQ(outcome->written, c.result.has_value());
  EXPECT_EQ(ReadBytes(bench.target()), c.result ? Edited(*c.result).Build() : before);
  // Nothing beside the master, not even a work file, when nothing is written.
  Strings files = FilesBelow(bench.work.path());
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& file) { return file.starts_with("TARGET"); }),
            1);
}

const Edit kMine = SetRecord(0, "mine");
const Edit kTheirs = SetRecord(0, "theirs");
const Edit kTranslated = Both(SetRecord(3, "sb data, translated"), SetAttributes("CXM10"));

INSTANTIATE_TEST_SUITE_P(
    Masters, ModApplyTest,
    ::testing::Values(
        ApplyCase{"AppliesCleanly", kMine, Unchanged, ModFit::kApplies, {}, kMine},
        // The new master's attributes string comes with the mod: the round trip gives NEW.
        ApplyCase{
            "CarriesTheAttributes", kTranslated, Unchanged, ModFit::kApplies, {}, kTranslated},
        ApplyCase{"GivenAttributesWin",
                  kTranslated,
                  Unchanged,
                  ModFit::kApplies,
                  {},
                  Both(kTranslated, SetAttributes("CEM11")),
                  false,
                  "CEM11"},
        ApplyCase{
            "AlreadyApplied", kTranslated, kTranslated, ModFit::kAlreadyApplied, {}, std::nullopt},
        // The records hold the mod's bytes, but the attributes string is the old one.
        ApplyCase{"OnlyTheAttributesToGo",
                  kTranslated,
                  SetRecord(3, "sb data, translated"),
                  ModFit::kApplies,
                  {},
                  kTranslated},
        ApplyCase{"ChangedBySomethingElse",
                  kMine,
                  kTheirs,
                  ModFit::kConflicts,
                  {"mod: JAS/QUEEN.JAS was changed by something else since this mod was made"},
                  std::nullopt},
        ApplyCase{"ForcedOverAConflict",
                  kMine,
                  kTheirs,
                  ModFit::kConflicts,
                  {"mod: JAS/QUEEN.JAS was changed by something else since this mod was made"},
                  kMine,
                  true},
        ApplyCase{"PartlyApplied",
                  Both(kMine, SetRecord(3, "sb mine")),
                  kMine,
                  ModFit::kConflicts,
                  {"mod: JAS/QUEEN.JAS holds this mod's bytes already, but other records of "
                   "the mod do not"},
                  std::nullopt},
        ApplyCase{"RecordNotInTheMaster",
                  SetRecord(3, "sb mine"),
                  [](MasterFixture& game) { game.records.pop_back(); },
                  ModFit::kConflicts,
                  {"mod: SB/020001P2.SB is not in the master data file"},
                  std::nullopt},
        // A partial rebuild keeps the master's table: records added or removed are refused,
        // and with --force the changed ones alone go in.
        ApplyCase{"AddsARecord",
                  Both(kMine,
                       [](MasterFixture& game) {
                         game.records.push_back({"NEW.SB", "new"});
                       }),
                  Unchanged,
                  ModFit::kConflicts,
                  {"mod: SB/NEW.SB is added by this mod, but a partial rebuild keeps the "
                   "master's table and cannot add it"},
                  std::nullopt},
        ApplyCase{
            "RemovesARecord",
            Both(kMine, [](MasterFixture& game) { game.records.erase(game.records.begin() + 2); }),
            Unchanged,
            ModFit::kConflicts,
            {"mod: SB/EMPTY.SB is removed by this mod, but a partial rebuild keeps the "
             "master's table and cannot remove it"},
            std::nullopt},
        ApplyCase{
            "RemovesARecordForced",
            Both(kMine, [](MasterFixture& game) { game.records.erase(game.records.begin() + 2); }),
            Unchanged,
            ModFit::kConflicts,
            {"mod: SB/EMPTY.SB is removed by this mod, but a partial rebuild keeps the "
             "master's table and cannot remove it"},
            kMine,
            true},
        // The new master itself holds what the mod adds, and not what it removes.
        ApplyCase{"AddsAndRemovesAlreadyApplied",
                  [](MasterFixture& game) {
                    game.records.erase(game.records.begin() + 2);
                    game.records.push_back({"NEW.SB", "new"});
                  },
                  [](MasterFixture& game) {
                    game.records.erase(game.records.begin() + 2);
                    game.records.push_back({"NEW.SB", "new"});
                  },
                  ModFit::kAlreadyApplied,
                  {},
                  std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Two mods of different records go in one after the other, in either order, and give one
// master; of two mods of one record the second is refused.
TEST(TwoMods, OfDifferentRecordsGiveOneMasterInEitherOrder) {
  const Edit first = SetRecord(0, "first mod");
  const Edit second = SetRecord(3, "second mod");
  std::vector<testing::Bytes> results;
  for (bool first_first : {true, false}) {
    SCOPED_TRACE(first_first);
    ModBench bench;
    fs::path a = bench.MakeMod("a", first);
    fs::path b = bench.MakeMod("b", second);
    WriteBytes(bench.target(), Game().Build());
    for (const fs::path& mod : first_first ? std::vector{a, b} : std::vector{b, a}) {
      auto outcome = bench.Apply(mod);
      ASSERT_TRUE(outcome) << outcome.error().Describe();
      EXPECT_TRUE(outcome->written);
    }
    results.push_back(ReadBytes(bench.target()));
  }
  EXPECT_EQ(results[0], Edited(Both(first, second)).Build());
  EXPECT_EQ(results[1], results[0]);
}

TEST(TwoMods, OfOneRecordRefuseTheSecond) {
  ModBench bench;
  fs::path a = bench.MakeMod("a", SetRecord(0, "first mod"));
  fs::path b = bench.MakeMod("b", SetRecord(0, "second mod"));
  WriteBytes(bench.target(), Game().Build());
  ASSERT_TRUE(bench.Apply(a));
  auto second = bench.Apply(b);
  ASSERT_TRUE(second) << second.error().Describe();
  EXPECT_FALSE(second->written);
  ASSERT_EQ(second->check.conflicts.size(), 1u);
  EXPECT_EQ(second->check.conflicts[0].path, "JAS/QUEEN.JAS");
  EXPECT_EQ(ReadBytes(bench.target()), Edited(SetRecord(0, "first mod")).Build());
  EXPECT_EQ(bench.ui.status, kMessageModConflicts);
}

// A partial tree made by hand has no manifest and goes in unchecked, as it always did.
TEST(PartialTreeWithoutManifest, GoesInUnchecked) {
  ModBench bench;
  WriteBytes(bench.target(), Edited(kTheirs).Build());
  fs::create_directories(bench.work / "hand" / "JAS");
  WriteBytes(bench.work / "hand" / "JAS" / "QUEEN.JAS", ToBytes("mine"));
  auto outcome = bench.Apply(bench.work / "hand");
  ASSERT_TRUE(outcome) << outcome.error().Describe();
  EXPECT_FALSE(outcome->has_manifest);
  EXPECT_TRUE(outcome->written);
  EXPECT_EQ(ReadBytes(bench.target()), Edited(kMine).Build());
}

// status --partial's line, of each way a mod stands.
TEST(ModFitLine, SaysHowTheModStandsAndWhere) {
  EXPECT_EQ(ModFitLine({ModFit::kApplies, {}}), "The mod applies cleanly");
  EXPECT_EQ(ModFitLine({ModFit::kAlreadyApplied, {}}), "The mod is already applied");
  EXPECT_EQ(ModFitLine({ModFit::kConflicts, {{"JAS/QUEEN.JAS", "x"}, {"SB/A.SB", "y"}}}),
            "The mod conflicts at JAS/QUEEN.JAS, SB/A.SB");
}

}  // namespace
}  // namespace tarvik
