#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::FilesBelow;
using testing::MasterFixture;
using testing::ReadText;
using testing::TempDir;
using testing::WriteBytes;

class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() {
    fs::create_directory(work / "program");
    MasterFixture fixture;
    fixture.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}};
    WriteBytes(Master(), fixture.Build());
  }

  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    CommandLineContext context{out, err, work / "program", false};
    return RunCommandLine(args, context);
  }
  std::string Master() const { return (work / "QUEEN.1C").string(); }

  TempDir work;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(CommandLineTest, ExtractWritesTheTreeBesideTheProgramByDefault) {
  ASSERT_EQ(Run({"extract", Master()}), kExitSuccess);
  EXPECT_EQ(out.str(), "Data files are extracted\n");
  EXPECT_EQ(err.str(), "");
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
      {{"--update"},
       "The master data file is updated",
       {"QUEEN.1C", "QUEEN.1C.BAK", "QUEEN.1C.ORIG"}},
      {{"--update", "--no-backup"}, "The master data file is updated", {"QUEEN.1C"}},
      {{"--no-backup"}, "The new master data file is created", {"QUEEN.1C", "QUEEN.1C.NEW"}},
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

TEST_F(CommandLineTest, UsageErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  for (const Case& c : std::vector<Case>{{{}, kExitUsage},
                                         {{"frobnicate"}, kExitUsage},
                                         {{"extract"}, kExitUsage},
                                         {{"extract", "a", "--overwrite", "--tree"}, kExitUsage},
                                         {{"extract", "a", "--tree"}, kExitUsage},
                                         {{"extract", "a", "--bogus"}, kExitUsage},
                                         {{"create"}, kExitUsage},
                                         {{"create", "a", "b"}, kExitUsage},
                                         {{"create", "a", "--tree"}, kExitUsage},
                                         {{"create", "a", "--backup"}, kExitUsage},
                                         {{"create", "a", "--attributes"}, kExitUsage},
                                         {{"create", "a", "--attributes", "CEM1"}, kExitUsage},
                                         {{"create", "a", "--attributes", "CEM100"}, kExitUsage},
                                         {{"create", "a", "--attributes", "CE\tM1"}, kExitUsage},
                                         {{"create", "a", "--attributes", "CEM1\xE9"}, kExitUsage},
                                         {{"list"}, kExitUsage},
                                         {{"status"}, kExitUsage},
                                         {{"status", "a", "b"}, kExitUsage},
                                         {{"verify"}, kExitUsage},
                                         {{"verify", "a", "--tree", "t"}, kExitUsage},
                                         {{"--help"}, kExitSuccess}}) {
    EXPECT_EQ(Run(c.args), c.status) << ::testing::PrintToString(c.args);
  }
  EXPECT_NE(out.str().find("tarvik extract MASTER"), std::string::npos);
  EXPECT_NE(out.str().find("tarvik create MASTER [--tree DIR] [--update] [--no-backup]"),
            std::string::npos);
}

}  // namespace
}  // namespace tarvik
