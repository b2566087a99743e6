#include "cli/command_line.h"

#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tarvik {
namespace {

using testing::FilesBelow;
using testing::ReadText;
using testing::WriteBytes;

TEST_F(CommandLineTest, ExtractWritesTheTreeBesideTheProgramByDefault) {
  ASSERT_EQ(Run({"extract", Master()}), kExitSuccess);
  EXPECT_EQ(out.str(), "Data files are extracted\n");
  EXPECT_EQ(err.str(), "The tree is " + (work / "program").string() + "\n");
  EXPECT_EQ(ReadText(work / "program" / "DATA" / "ROOMDATA"), "room data");
}

TEST_F(CommandLineTest, ExtractWritesIntoTheTreeGivenAndCreatesIt) {
  ASSERT_EQ(Run({"extract", Master(), "--tree", (work / "new" / "tree").string()}), kExitSuccess);
  EXPECT_EQ(FilesBelow(work / "new" / "tree"),
            (std::vector<std::string>{"DATA/ROOMDATA", "JAS/QUEEN.JAS"}));
  EXPECT_TRUE(FilesBelow(work / "program").empty());
}

TEST_F(CommandLineTest, ExtractReportsTheMessageAndTheCauseOnFailure) {
  WriteBytes(work / "BAD.1C", testing::ToBytes("NOPE and more bytes"));
  ASSERT_EQ(Run({"extract", (work / "BAD.1C").string()}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "The file can't be read\n" + (work / "BAD.1C").string() +
                           ": not a master data file: it does not begin with \"QTBL\"\n");

  ASSERT_EQ(Run({"extract", (work / "MISSING.1C").string()}), kExitFailure);
  EXPECT_EQ(err.str().substr(0, err.str().find('\n')), "The file doesn't exist.");
}

TEST_F(CommandLineTest, CreateRebuildsFromTheTreeBesideTheProgram) {
  ASSERT_EQ(Run({"extract", Master()}), kExitSuccess);
  ASSERT_EQ(Run({"create", Master()}), kExitSuccess);
  EXPECT_EQ(out.str(), "The new master data file is created\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(ReadText(Master() + ".NEW"), ReadText(Master()));
}

// The update switches and the files they leave beside the master data file.
TEST_F(CommandLineTest, CreateWithUpdateReplacesTheMasterAndKeepsABackupUnlessTold) {
  struct Case {
    std::vector<std::string> switches;
    std::string status;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{}, "The new master data file is created", {"QUEEN.1C", "QUEEN.1C.NEW"}},
      {{"--update"}, "The master data file is updated", {"QUEEN.1C", "QUEEN.1C.BAK"}},
      {{"--update", "--no-backup"}, "The master data file is updated", {"QUEEN.1C"}},
      {{"--no-backup"}, "The new master data file is created", {"QUEEN.1C", "QUEEN.1C.NEW"}},
      {{"-u"}, "The master data file is updated", {"QUEEN.1C", "QUEEN.1C.BAK"}},
      {{"--no-b", "--upd"}, "The master data file is updated", {"QUEEN.1C"}},
  };
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  WriteBytes(work / "tree" / "DATA" / "ROOMDATA", testing::ToBytes("edited room data"));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.switches));
    fs::path place = work / ("run" + std::to_string(&c - cases));
    fs::create_directory(place);
    fs::copy_file(Master(), place / "QUEEN.1C");
    std::vector<std::string> args = {"create", (place / "QUEEN.1C").string(), "--tree", tree};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    ASSERT_EQ(Run(args), kExitSuccess) << err.str();
    EXPECT_EQ(out.str(), c.status + "\n");
    EXPECT_EQ(FilesBelow(place), c.files);
    std::string rebuilt = c.files.back() == "QUEEN.1C.NEW" ? "QUEEN.1C.NEW" : "QUEEN.1C";
    EXPECT_NE(ReadText(place / rebuilt).find("edited room data"), std::string::npos);
  }
}

TEST_F(CommandLineTest, CreateReportsTheMessageAndTheCauseOnFailure) {
  std::string tree = (work / "empty tree").string();
  fs::create_directory(tree);
  std::string master = ReadText(Master());
  ASSERT_EQ(Run({"create", Master(), "--tree", tree, "--update"}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "The file can't be read\n" + tree + "/JAS/QUEEN.JAS: the extracted file is missing\n");
  EXPECT_EQ(ReadText(Master()), master);

  ASSERT_EQ(Run({"create", (work / "MISSING.1C").string()}), kExitFailure);
  EXPECT_EQ(err.str().substr(0, err.str().find('\n')), "The file doesn't exist.");
}

TEST_F(CommandLineTest, ListPrintsOneLinePerRecord) {
  ASSERT_EQ(Run({"list", Master()}), kExitSuccess);
  EXPECT_EQ(out.str(), "QUEEN.JAS\tJAS\t57\t3\nROOMDATA\tDATA\t60\t9\n");
}

TEST_F(CommandLineTest, ListLongShowsAHeaderSizesForPeopleAndATotal) {
  const std::string table =
      "Name       Type      Offset        Size\n"
      "QUEEN.JAS  JAS           57           3  3 B\n"
      "ROOMDATA   DATA          60           9  9 B\n"
      "2 records, 12 bytes (12 B)\n";
  for (const char* option : {"--long", "-l", "--lo"}) {
    ASSERT_EQ(Run({"list", option, Master()}), kExitSuccess) << option;
    EXPECT_EQ(out.str(), table);
    EXPECT_EQ(err.str(), "");
  }
}

TEST_F(CommandLineTest, ListReportsAFileThatIsNoMaster) {
  WriteBytes(work / "BAD.1C", testing::ToBytes("NOPE and more bytes"));
  for (const char* option : {"--plain", "--long"}) {
    std::vector<std::string> args = {"list", (work / "BAD.1C").string()};
    if (std::string(option) == "--long") args.push_back(option);
    ASSERT_EQ(Run(args), kExitFailure) << option;
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().substr(0, err.str().find('\n')), "The file can't be read");
  }
}

// What -q and -v do to the output of the commands that write files.
struct TalkCase {
  std::string name;
  std::vector<std::string> args;  // the master and --tree follow
  std::string out;
  bool tree_line;  // whether stderr names the tree
};

class TalkTest : public CommandLineTest, public ::testing::WithParamInterface<TalkCase> {};

TEST_P(TalkTest, PrintsWhatTheOptionsAskFor) {
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", "-q", Master(), "--tree", tree}), kExitSuccess);
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {Master(), "--tree", tree});
  ASSERT_EQ(Run(args), kExitSuccess) << err.str();
  EXPECT_EQ(out.str(), GetParam().out);
  EXPECT_EQ(err.str(), GetParam().tree_line ? "The tree is " + tree + "\n" : "");
}

const std::string kBothEntries = "JAS/QUEEN.JAS\nDATA/ROOMDATA\n";

INSTANTIATE_TEST_SUITE_P(
    Options, TalkTest,
    ::testing::Values(TalkCase{"extract", {"extract"}, "Data files are extracted\n", true},
                      TalkCase{"extract_quiet", {"extract", "-q"}, "", false},
                      TalkCase{"extract_quiet_long", {"extract", "--quiet"}, "", false},
                      TalkCase{"extract_verbose",
                               {"extract", "-v"},
                               kBothEntries + "Data files are extracted\n",
                               true},
                      TalkCase{"extract_verbose_long",
                               {"extract", "--verbose"},
                               kBothEntries + "Data files are extracted\n",
                               true},
                      TalkCase{
                          "create", {"create"}, "The new master data file is created\n", false},
                      TalkCase{"create_quiet", {"create", "-q"}, "", false},
                      TalkCase{"create_verbose",
                               {"create", "-v"},
                               kBothEntries + "The new master data file is created\n",
                               false},
                      TalkCase{"update_verbose",
                               {"create", "-uv"},
                               kBothEntries + "The master data file is updated\n",
                               false}),
    [](const auto& info) { return info.param.name; });

TEST_F(CommandLineTest, QuietStillReportsAFailure) {
  ASSERT_EQ(Run({"extract", "-q", (work / "MISSING.1C").string()}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().substr(0, err.str().find('\n')), "The file doesn't exist.");
  ASSERT_EQ(Run({"create", "-q", Master(), "--tree", (work / "empty").string()}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().substr(0, err.str().find('\n')), "The file can't be read");
}

}  // namespace
}  // namespace tarvik
