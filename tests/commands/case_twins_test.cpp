// Two names in a type folder that differ from the record's name, and from each other, only in
// case, with no file of the exact name: every command that looks the record up in the tree
// takes the first of them in byte order, so that extraction, status and rebuild agree on which
// file is the record's.

#include <gtest/gtest.h>

#include <functional>

#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "commands/tree_status.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::MasterFixture;
using testing::ReadBytes;
using testing::RecordingUi;
using testing::TempDir;
using testing::ToBytes;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

MasterFixture TwoRecords(const std::string& jas) {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", jas}, {"ROOMDATA", "rooms"}};
  return fixture;
}

// A master data file beside a tree whose folder JAS holds the twins "Queen.jas" (first in byte
// order) and "queen.JAS".
struct TwinsSite {
  TwinsSite() {
    WriteBytes(master(), TwoRecords("jas data").Build());
    fs::create_directories(tree() / "JAS");
    fs::create_directories(tree() / "DATA");
    WriteBytes(tree() / "JAS" / "Queen.jas", ToBytes("first twin"));
    WriteBytes(tree() / "JAS" / "queen.JAS", ToBytes("second twin"));
    WriteBytes(tree() / "DATA" / "ROOMDATA", ToBytes("rooms"));
  }
  fs::path master() const { return work / "QUEEN.1C"; }
  fs::path tree() const { return work / "tree"; }
  TempDir work;
};

struct TwinsCase {
  std::string name;
  // Runs the command over the site and answers what it found or made, as lines.
  std::function<Strings(const TwinsSite&)> run;
  Strings expected;
  friend void PrintTo(const TwinsCase& row, std::ostream* out) { *out << row.name; }
};

class CaseTwins : public ::testing::TestWithParam<TwinsCase> {};

TEST_P(CaseTwins, TheFirstNameInByteOrderIsTheRecordsFile) {
  TwinsSite site;
  if (!testing::TellsCaseApart(site.work.path())) GTEST_SKIP() << "names differ only in case here";
  EXPECT_EQ(GetParam().run(site), GetParam().expected);
}

// The extraction writes the entry over the first twin and leaves the second as it is.
Strings ExtractOverTwins(const TwinsSite& site) {
  RecordingUi ui;
  ExtractOptions options;
  options.master_path = site.master().string();
  options.tree = site.tree();
  options.changed_files = ChangedTreeFiles::kOverwrite;
  auto extracted = ExtractCommand(ui, options);
  if (!extracted) return {"failed: " + extracted.error().Describe()};
  return {testing::ReadText(site.tree() / "JAS" / "Queen.jas"),
          testing::ReadText(site.tree() / "JAS" / "queen.JAS")};
}

// The status holds the first twin against the entry; the second is a file no record names.
Strings StatusOfTwins(const TwinsSite& site) {
  auto status = CompareTreeWithMaster(site.master(), site.tree());
  if (!status) return {"failed: " + status.error().Describe()};
  return StatusLines(*status);
}

// The rebuild packs the first twin's bytes.
Strings RebuildFromTwins(const TwinsSite& site) {
  RecordingUi ui;
  RebuildOptions options;
  options.master_path = site.master().string();
  options.tree = site.tree();
  RebuildState state;
  Status rebuilt = RebuildCommand(ui, state, options);
  if (!rebuilt) return {"failed: " + rebuilt.error().Describe()};
  Bytes expected = TwoRecords("first twin").Build();
  return {ReadBytes(site.master().string() + ".NEW") == expected ? "the first twin's bytes"
                                                                 : "other bytes"};
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CaseTwins,
    ::testing::Values(TwinsCase{"Extraction", ExtractOverTwins, {"jas data", "second twin"}},
                      TwinsCase{"Status",
                                StatusOfTwins,
                                {"changed\tJAS/QUEEN.JAS\t8 -> 10 bytes", "extra\tJAS/queen.JAS",
                                 "1 changed, 0 missing, 1 extra, 1 unchanged"}},
                      TwinsCase{"Rebuild", RebuildFromTwins, {"the first twin's bytes"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
