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

// The modder's commands on the fixture's two records: QUEEN.JAS (3 bytes), ROOMDATA (9).
TEST_F(CommandLineTest, StatusNamesTheChangesAndEndsWithTheCounts) {
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  ASSERT_EQ(Run({"status", Master(), "--tree", tree}), kExitSuccess);
  EXPECT_EQ(out.str(), "0 changed, 0 missing, 0 extra, 2 unchanged\n");

  WriteBytes(work / "tree" / "JAS" / "QUEEN.JAS", testing::ToBytes("JAS!"));
  fs::remove(work / "tree" / "DATA" / "ROOMDATA");
  WriteBytes(work / "tree" / "DATA" / "NEW\tFILE", testing::ToBytes("x"));
  ASSERT_EQ(Run({"status", Master(), "--tree", tree}), kExitSuccess);
  EXPECT_EQ(out.str(),
            "changed\tJAS/QUEEN.JAS\t3 -> 4 bytes\n"
            "missing\tDATA/ROOMDATA\n"
            "extra\tDATA/NEW\\x09FILE\n"
            "1 changed, 1 missing, 1 extra, 0 unchanged\n");
  EXPECT_EQ(err.str(), "");

  WriteBytes(work / "BAD.1C", testing::ToBytes("NOPE and more bytes"));
  ASSERT_EQ(Run({"status", (work / "BAD.1C").string(), "--tree", tree}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "The file can't be read\n" + (work / "BAD.1C").string() +
                           ": not a master data file: it does not begin with \"QTBL\"\n");
}

TEST_F(CommandLineTest, ExtractKeepsAChangedFileUnlessToldAndTakesPatterns) {
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  WriteBytes(work / "tree" / "JAS" / "QUEEN.JAS", testing::ToBytes("my edit"));
  fs::remove(work / "tree" / "DATA" / "ROOMDATA");

  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "Nothing is extracted: files of the tree were changed\n" + tree +
                ": 1 file differs from the master data file and would be overwritten:\n"
                "JAS/QUEEN.JAS\n"
                "Nothing was written. Add --overwrite to replace them with the packed files.\n");
  EXPECT_EQ(FilesBelow(work / "tree"), std::vector<std::string>{"JAS/QUEEN.JAS"});

  // A pattern that leaves the changed file out extracts the rest.
  ASSERT_EQ(Run({"extract", Master(), "DATA/*", "--tree", tree}), kExitSuccess);
  EXPECT_EQ(ReadText(work / "tree" / "DATA" / "ROOMDATA"), "room data");
  EXPECT_EQ(ReadText(work / "tree" / "JAS" / "QUEEN.JAS"), "my edit");

  ASSERT_EQ(Run({"extract", Master(), "--overwrite", "--tree", tree}), kExitSuccess);
  EXPECT_EQ(ReadText(work / "tree" / "JAS" / "QUEEN.JAS"), "jas");

  ASSERT_EQ(Run({"extract", Master(), "*.SB", "--tree", tree}), kExitFailure);
  EXPECT_EQ(err.str(),
            "The file can't be read\n" + Master() + ": no packed file matches \"*.SB\"\n");
}

TEST_F(CommandLineTest, ListTakesPatterns) {
  ASSERT_EQ(Run({"list", Master(), "data/*"}), kExitSuccess);
  EXPECT_EQ(out.str(), "ROOMDATA\tDATA\t60\t9\n");
  ASSERT_EQ(Run({"list", Master(), "*.JAS", "ROOM*"}), kExitSuccess);
  EXPECT_EQ(out.str(), "QUEEN.JAS\tJAS\t57\t3\nROOMDATA\tDATA\t60\t9\n");
  ASSERT_EQ(Run({"list", Master(), "NOTHING", "ALSO?"}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "The file can't be read\n" + Master() +
                           ": no packed file matches the patterns \"NOTHING\", \"ALSO?\"\n");
}

TEST_F(CommandLineTest, VerifyReportsAndAnswersWhetherEveryRecordCanBeExtracted) {
  ASSERT_EQ(Run({"verify", Master()}), kExitSuccess);
  EXPECT_EQ(out.str(),
            "attributes\t\\x00\\x00\\x00\\x00\\x00\tInvalid platform byte\tnot among the "
            "combinations ScummVM supports\n"
            "records\t2\n"
            "data\t12 bytes in the entries, 12 bytes behind the table\n"
            "layout\ta rebuild from an unchanged tree writes this file byte for byte\n"
            "Every record can be extracted\n");

  MasterFixture damaged;
  damaged.records = {{"QUEEN.JAS", "jas", 1, {}, 100}, {"ABC", "x"}};
  WriteBytes(work / "DAMAGED.1C", damaged.Build());
  ASSERT_EQ(Run({"verify", (work / "DAMAGED.1C").string()}), kExitFailure);
  EXPECT_NE(out.str().find("cannot extract\trecord 1 (QUEEN.JAS)\tthe data of QUEEN.JAS runs "
                           "past the end of the file\n"
                           "cannot extract\trecord 2 (ABC)\tthe name \"ABC\" has no file type\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("\n2 records cannot be extracted\n"), std::string::npos);
}

TEST_F(CommandLineTest, CreateWritesTheAttributesGivenAndWarnsAboutAnUnknownOne) {
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  testing::Bytes old_master = testing::ReadBytes(Master());
  ASSERT_EQ(Run({"create", Master(), "--tree", tree, "--attributes", "PFM10"}), kExitSuccess);
  EXPECT_EQ(err.str(), "");
  testing::Bytes expected = old_master;
  std::copy_n("PFM10", 5, expected.begin() + 4);
  EXPECT_EQ(testing::ReadBytes(Master() + ".NEW"), expected);

  ASSERT_EQ(Run({"create", Master(), "--tree", tree, "--attributes", "CXM10"}), kExitSuccess);
  EXPECT_EQ(err.str(),
            "This combination of attributes is not officially supported by ScummVM.\n"
            "Are you sure you want to update the attributes with these values?\n"
            "\n"
            "Platform:\t  PC CD-Rom\n"
            "Language: X\n"
            "Version: \t  Full game\n");
  EXPECT_EQ(out.str(), "The new master data file is created\n");
  std::copy_n("CXM10", 5, expected.begin() + 4);
  EXPECT_EQ(testing::ReadBytes(Master() + ".NEW"), expected);
}

}  // namespace
}  // namespace tarvik
