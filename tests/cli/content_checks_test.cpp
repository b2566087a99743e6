// What status, verify --tree and create print of a picture saved by an image editor in a form the
// game does not read, and what create --strict does.

#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "core/exit_status.h"
#include "support/content_fixtures.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::PcxFixture;

// The rows wrap this array in std::string, because two character arrays cannot be joined with +.
constexpr char kFinding[] =
    "PCX/B1.PCX: 24-bit picture with 4 planes; the game's pictures are 8-bit with a 256-colour "
    "palette";

struct PrintCase {
  std::string name;
  std::vector<std::string> args;  // the master and --tree follow
  int exit_status;
  std::string out;
  std::string err;
  // Whether a .NEW file stands beside the master afterwards, which separates a warning from a
  // refusal.
  bool writes_new_master;
  friend void PrintTo(const PrintCase& row, std::ostream* out) { *out << row.name; }
};

// Like the fixture of the other command tests, but with a picture among the records and the
// temporary folder itself as the program's folder. Each Run clears both streams.
class ContentChecksPrintTest : public ::testing::TestWithParam<PrintCase> {
 protected:
  ContentChecksPrintTest() {
    testing::MasterFixture fixture;
    // The picture packed here is the default one, in the form the game reads, so the finding can
    // come only from the tree.
    fixture.records = {{"B1.PCX", testing::AsText(PcxFixture{}.Build())}, {"QUEEN.JAS", "jas"}};
    testing::WriteBytes(work / "QUEEN.1C", fixture.Build());
  }
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    CommandLineContext context{out, err, work.path(), false};
    return RunCommandLine(args, context);
  }
  testing::TempDir work;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_P(ContentChecksPrintTest, NamesTheFileAndWhatIsWrong) {
  std::string master = (work / "QUEEN.1C").string();
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", master, "--tree", tree}), kExitSuccess);
  // Replaces the good picture after the extraction, so the file is both changed, from 912 to 957
  // bytes, and in the wrong form.
  testing::WriteBytes(work / "tree" / "PCX" / "B1.PCX", PcxFixture{.planes = 4}.Build());
  std::vector<std::string> args = GetParam().args;
  // The master goes behind the command and --tree to the end, so --strict stands between them.
  args.insert(args.begin() + 1, master);
  args.insert(args.end(), {"--tree", tree});
  EXPECT_EQ(Run(args), GetParam().exit_status);
  EXPECT_EQ(out.str(), GetParam().out);
  EXPECT_EQ(err.str(), GetParam().err);
  EXPECT_EQ(fs::exists(master + ".NEW"), GetParam().writes_new_master);
}

// Verify counts the master's bytes, 912 + 3 = 915, and succeeds, as the finding concerns the tree
// and not the records. Create packs the file with a warning on stderr. With --strict the same
// finding becomes the error, and no new master is written.
INSTANTIATE_TEST_SUITE_P(
    Commands, ContentChecksPrintTest,
    ::testing::Values(
        PrintCase{"Status",
                  {"status"},
                  kExitDiffers,
                  "changed\tPCX/B1.PCX\t912 -> 957 bytes\nform\t" + std::string(kFinding) +
                      "\n1 changed, 0 missing, 0 extra, 1 unchanged\n",
                  "",
                  false},
        PrintCase{"Verify",
                  {"verify"},
                  kExitSuccess,
                  "attributes\t\\x00\\x00\\x00\\x00\\x00\tInvalid platform byte\tnot among the "
                  "combinations ScummVM supports\nrecords\t2\ndata\t915 bytes in the entries, 915 "
                  "bytes behind the table\nlayout\ta rebuild from an unchanged tree writes this "
                  "file byte for byte\nform\t" +
                      std::string(kFinding) + "\nEvery record can be extracted\n",
                  "",
                  false},
        PrintCase{"CreateWarns",
                  {"create"},
                  kExitSuccess,
                  "The new master data file is created\n",
                  "tarvik: warning: " + std::string(kFinding) + "\n",
                  true},
        PrintCase{"CreateStrictRefuses",
                  {"create", "--strict"},
                  kExitFailure,
                  "",
                  "tarvik: " + std::string(kFinding) +
                      "\nNothing was written: files of the tree are not in the game's form. "
                      "Without --strict they are packed as they are.\n",
                  false}));

}  // namespace
}  // namespace tarvik
