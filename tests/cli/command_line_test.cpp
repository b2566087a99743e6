/*
 * Runs the command line inside the test process through the fixture's Run and compares the exit
 * status, the text on both streams and the files left on disk with what is expected. Many tests
 * first extract the two-record master into a tree, change files there and then run the command
 * under test, so the order of runs within a test matters. Run empties both streams before it
 * starts a command, so an expectation sees the latest command alone. TalkTest and PowerCutTest
 * each put a table of cases through one test body, which replaces placeholders in the expected
 * text with the paths of the temporary folder.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tarvik {
namespace {

using testing::FilesBelow;
using testing::ReadText;
using testing::WriteBytes;

// With no --tree, the tree falls back to the folder the fixture passes in its context,
// work/program. The result line belongs on stdout and the tree's path on stderr, so the two are
// checked apart.
TEST_F(CommandLineTest, ExtractWritesTheTreeBesideTheProgramByDefault) {
  ASSERT_EQ(Run({"extract", Master()}), kExitSuccess);
  EXPECT_EQ(out.str(), "Data files are extracted\n");
  EXPECT_EQ(err.str(), "The tree is " + (work / "program").string() + "\n");
  EXPECT_EQ(ReadText(work / "program" / "DATA" / "ROOMDATA"), "room data");
}

// Neither work/new nor work/new/tree exists beforehand, so the extraction has to create both
// levels.
TEST_F(CommandLineTest, ExtractWritesIntoTheTreeGivenAndCreatesIt) {
  ASSERT_EQ(Run({"extract", Master(), "--tree", (work / "new" / "tree").string()}), kExitSuccess);
  // The expected list is in name order, DATA before JAS, although the master's table holds
  // QUEEN.JAS first.
  EXPECT_EQ(FilesBelow(work / "new" / "tree"),
            (std::vector<std::string>{"DATA/ROOMDATA", "JAS/QUEEN.JAS"}));
  // The fixture has made this folder, so an empty list means that --tree replaces the default
  // place and nothing went to both.
  EXPECT_TRUE(FilesBelow(work / "program").empty());
}

TEST_F(CommandLineTest, ExtractReportsTheMessageAndTheCauseOnFailure) {
  // The text is longer than the four-byte mark, so it is the wrong mark that gets reported. An
  // empty file is refused with another message, about its length.
  WriteBytes(work / "BAD.1C", testing::ToBytes("NOPE and more bytes"));
  ASSERT_EQ(Run({"extract", (work / "BAD.1C").string()}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "tarvik: " + (work / "BAD.1C").string() +
                           ": not a master data file: it does not begin with \"QTBL\"\n");

  // Run has emptied err, so the comparison also shows that nothing from the first failure is left
  // in it.
  ASSERT_EQ(Run({"extract", (work / "MISSING.1C").string()}), kExitFailure);
  EXPECT_EQ(err.str(), "tarvik: " + (work / "MISSING.1C").string() + ": no such file\n");
}

// A master data file the user gave is only read: a command that fails on it leaves it where it
// is, an empty one and a read-only one included.
TEST_F(CommandLineTest, AFailedCommandKeepsTheEmptyMasterItWasGiven) {
  // All three run without --tree and so use the fixture's empty program folder. The last one
  // matters most, because --update is the switch that replaces the master.
  const std::vector<std::string> commands[] = {{"extract"}, {"create"}, {"create", "--update"}};
  for (const std::vector<std::string>& command : commands) {
    for (bool read_only : {false, true}) {
      SCOPED_TRACE(command.back() + (read_only ? " read-only" : ""));
      // The pointer difference gives the row's index, which works only while command is a
      // reference into the array; a copy would have an unrelated address. The names run from 0W.1C
      // and 0R.1C to 2R.1C, so no round meets the read-only file of an earlier one.
      fs::path empty =
          work / (std::to_string(&command - &commands[0]) + (read_only ? "R" : "W") + ".1C");
      WriteBytes(empty, {});
      // The permissions come after the write, since a file that is already read-only could not be
      // opened for writing.
      if (read_only) fs::permissions(empty, fs::perms::owner_read | fs::perms::group_read);
      // The row is const and is used for both rounds, so the master is appended to a copy.
      std::vector<std::string> args = command;
      args.push_back(empty.string());
      EXPECT_EQ(Run(args), kExitFailure);
      EXPECT_TRUE(fs::exists(empty));
    }
  }
}

// A round trip: a tree that nobody changed must pack into the same bytes it came from.
TEST_F(CommandLineTest, CreateRebuildsFromTheTreeBesideTheProgram) {
  ASSERT_EQ(Run({"extract", Master()}), kExitSuccess);
  ASSERT_EQ(Run({"create", Master()}), kExitSuccess);
  // Only the line of create is here, as the extraction's line was cleared when the second Run
  // began.
  EXPECT_EQ(out.str(), "The new master data file is created\n");
  EXPECT_EQ(err.str(), "");
  // Without --update the result goes to a file with .NEW added to the master's whole name, and the
  // master stays to be compared with.
  EXPECT_EQ(ReadText(Master() + ".NEW"), ReadText(Master()));
}

// The update switches and the files they leave beside the master data file.
TEST_F(CommandLineTest, CreateWithUpdateReplacesTheMasterAndKeepsABackupUnlessTold) {
  // The switches go behind the master and --tree. The status has no line end, which the loop adds,
  // and the files are listed in the name order that FilesBelow returns.
  struct Case {
    std::vector<std::string> switches;
    std::string status;
    std::vector<std::string> files;
  };
  // A plain create leaves a .NEW file, while the updates leave none. The last row gives shortened
  // long options in reverse order and must act like --update --no-backup in the row before the -u
  // one.
  const Case cases[] = {
      {{}, "The new master data file is created", {"QUEEN.1C", "QUEEN.1C.NEW"}},
      {{"--update"},
       "The master data file is updated",
       {"QUEEN.1C", "QUEEN.1C.BAK", "QUEEN.1C.ORIG"}},
      {{"--update", "--no-backup"}, "The master data file is updated", {"QUEEN.1C"}},
      {{"-u"}, "The master data file is updated", {"QUEEN.1C", "QUEEN.1C.BAK", "QUEEN.1C.ORIG"}},
      {{"--no-b", "--upd"}, "The master data file is updated", {"QUEEN.1C"}},
  };
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  // The edit makes the rebuilt master differ from the original, so the search at the end of the
  // loop can tell which file was really rebuilt.
  WriteBytes(work / "tree" / "DATA" / "ROOMDATA", testing::ToBytes("edited room data"));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.switches));
    // Each case has its own folder, run0 to run4. In a shared one, the .NEW, .BAK and .ORIG files
    // of one case would turn up in the list of the next.
    fs::path place = work / ("run" + std::to_string(&c - cases));
    fs::create_directory(place);
    // The commands work on a copy, so the fixture's master stays as it was for the cases that
    // follow.
    fs::copy_file(Master(), place / "QUEEN.1C");
    std::vector<std::string> args = {"create", (place / "QUEEN.1C").string(), "--tree", tree};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    ASSERT_EQ(Run(args), kExitSuccess) << err.str();
    EXPECT_EQ(out.str(), c.status + "\n");
    EXPECT_EQ(FilesBelow(place), c.files);
    // Only the row without switches ends its list with the .NEW file. In the others the rebuilt
    // bytes have taken the master's own name.
    std::string rebuilt = c.files.back() == "QUEEN.1C.NEW" ? "QUEEN.1C.NEW" : "QUEEN.1C";
    // The packed bytes stand in the master as they are, so a plain text search finds the edit.
    EXPECT_NE(ReadText(place / rebuilt).find("edited room data"), std::string::npos);
  }
}

TEST_F(CommandLineTest, CreateReportsTheMessageAndTheCauseOnFailure) {
  std::string tree = (work / "empty tree").string();
  // The folder has to exist: a missing one is reported as a missing folder and not as a missing
  // file in it.
  fs::create_directory(tree);
  // Read before the command, because --update would put another file in this one's place if the
  // failure came too late.
  std::string master = ReadText(Master());
  ASSERT_EQ(Run({"create", Master(), "--tree", tree, "--update"}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  // Both files are missing, and the one named is the first in the table's order, not the first by
  // name.
  EXPECT_EQ(err.str(), "tarvik: " + (fs::path(tree) / "JAS" / "QUEEN.JAS").string() +
                           ": the extracted file is missing\n");
  EXPECT_EQ(ReadText(Master()), master);

  // This run uses the empty program folder as its tree, yet the message names the master. A
  // missing master is therefore reported ahead of missing tree files.
  ASSERT_EQ(Run({"create", (work / "MISSING.1C").string()}), kExitFailure);
  EXPECT_EQ(err.str(), "tarvik: " + (work / "MISSING.1C").string() + ": no such file\n");
}

TEST_F(CommandLineTest, ListPrintsOneLinePerRecord) {
  ASSERT_EQ(Run({"list", Master()}), kExitSuccess);
  // The fields are name, type, offset and size, separated by tabs. The data lie back to back:
  // QUEEN.JAS starts at 57 and has 3 bytes, so ROOMDATA starts at 60.
  EXPECT_EQ(out.str(), "QUEEN.JAS\tJAS\t57\t3\nROOMDATA\tDATA\t60\t9\n");
}

TEST_F(CommandLineTest, ListLongShowsAHeaderSizesForPeopleAndATotal) {
  // The total is the sum of the record sizes, 3 + 9 = 12, without the table in front of the data.
  // Names are padded on the right and numbers on the left, so a change of column width breaks this
  // text.
  const std::string table =
      "Name       Type      Offset        Size\n"
      "QUEEN.JAS  JAS           57           3  3 B\n"
      "ROOMDATA   DATA          60           9  9 B\n"
      "2 records, 12 bytes (12 B)\n";
  // The last spelling is a shortened --long. The option stands before the master here, while the
  // next test puts it behind.
  for (const char* option : {"--long", "-l", "--lo"}) {
    ASSERT_EQ(Run({"list", option, Master()}), kExitSuccess) << option;
    EXPECT_EQ(out.str(), table);
    EXPECT_EQ(err.str(), "");
  }
}

TEST_F(CommandLineTest, ListReportsAFileThatIsNoMaster) {
  WriteBytes(work / "BAD.1C", testing::ToBytes("NOPE and more bytes"));
  // --plain is only a label for the round without an option. It is never passed to the command.
  for (const char* option : {"--plain", "--long"}) {
    std::vector<std::string> args = {"list", (work / "BAD.1C").string()};
    // The conversion to std::string makes this a comparison of text; two const char pointers would
    // be compared by address.
    if (std::string(option) == "--long") args.push_back(option);
    ASSERT_EQ(Run(args), kExitFailure) << option;
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "tarvik: " + (work / "BAD.1C").string() +
                             ": not a master data file: it does not begin with \"QTBL\"\n");
  }
}

// What -q and -v do to the output of the commands that write files.
struct TalkCase {
  // The name becomes the end of the test's name, for which GoogleTest wants unique names of
  // letters, digits and underscores.
  std::string name;
  std::vector<std::string> args;  // the master and --tree follow
  std::string out;
  bool tree_line;  // whether stderr names the tree
  // What stderr says before that: the update's names ("MASTER" for the master's path), or that
  // the extraction found nothing to write.
  std::string said = "";
  // GoogleTest finds this function through the argument's type and prints the row's name. Without
  // it, a failure would show the struct as raw bytes.
  friend void PrintTo(const TalkCase& row, std::ostream* out) { *out << row.name; }
};

// Both bases are needed: the first brings the master, the streams and Run, the second GetParam.
class TalkTest : public CommandLineTest, public ::testing::WithParamInterface<TalkCase> {};

TEST_P(TalkTest, PrintsWhatTheOptionsAskFor) {
  std::string tree = (work / "tree").string();
  // This run gives create a tree to pack. It also means that the extract rows find every file in
  // place already, hence their text about nothing being written.
  ASSERT_EQ(Run({"extract", "-q", Master(), "--tree", tree}), kExitSuccess);
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {Master(), "--tree", tree});
  ASSERT_EQ(Run(args), kExitSuccess) << err.str();
  EXPECT_EQ(out.str(), GetParam().out);
  std::string said = GetParam().said;
  // Replaces each placeholder in turn. The update row has three: the master itself, its .BAK and
  // its .ORIG.
  for (auto at = said.find("MASTER"); at != std::string::npos; at = said.find("MASTER", at)) {
    said.replace(at, 6, Master());
    // The search goes on behind the inserted path. If it started at the path again, a folder name
    // with MASTER in it would be replaced without end.
    at += Master().size();
  }
  // The line that names the tree comes last on stderr, behind the report about the files.
  EXPECT_EQ(err.str(), said + (GetParam().tree_line ? "The tree is " + tree + "\n" : ""));
}

const std::string kNothingWritten =
    "Nothing was written: the tree already holds the packed files\n";

// Table order, which the verbose forms of both extract and create follow.
const std::string kBothEntries = "JAS/QUEEN.JAS\nDATA/ROOMDATA\n";

// -v names the files an extraction writes, and only those: into a fresh tree every file,
// over a tree with one file edited only that one.
TEST_F(CommandLineTest, VerboseExtractionNamesTheFilesWritten) {
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", "-v", Master(), "--tree", tree}), kExitSuccess);
  EXPECT_EQ(out.str(), kBothEntries + "Data files are extracted\n");
  WriteBytes(work / "tree" / "DATA" / "ROOMDATA", testing::ToBytes("edited"));
  // --overwrite is needed because the edited file would otherwise stop the extraction. QUEEN.JAS
  // still holds its packed bytes, so it is neither written nor named.
  ASSERT_EQ(Run({"extract", "-v", "--overwrite", Master(), "--tree", tree}), kExitSuccess);
  EXPECT_EQ(out.str(), "DATA/ROOMDATA\nData files are extracted\n");
}

// Quiet rows expect both streams to be empty, so -q also drops the tree's path and the note that
// nothing was written. The last row joins -u and -v in one word, and its stderr text lists what
// the update replaced and kept.
INSTANTIATE_TEST_SUITE_P(
    Options, TalkTest,
    ::testing::Values(
        TalkCase{"extract", {"extract"}, "Data files are extracted\n", true, kNothingWritten},
        TalkCase{"extract_quiet", {"extract", "-q"}, "", false},
        TalkCase{"extract_quiet_long", {"extract", "--quiet"}, "", false},
        TalkCase{"extract_verbose",
                 {"extract", "-v"},
                 "Data files are extracted\n",  // both hold their bytes already
                 true,
                 kNothingWritten},
        TalkCase{"extract_verbose_long",
                 {"extract", "--verbose"},
                 "Data files are extracted\n",  // both hold their bytes already
                 true,
                 kNothingWritten},
        TalkCase{"create", {"create"}, "The new master data file is created\n", false},
        TalkCase{"create_quiet", {"create", "-q"}, "", false},
        TalkCase{"create_verbose",
                 {"create", "-v"},
                 kBothEntries + "The new master data file is created\n",
                 false},
        TalkCase{"update_verbose",
                 {"create", "-uv"},
                 kBothEntries + "The master data file is updated\n",
                 false,
                 "MASTER updated; backup MASTER.BAK; first original kept as "
                 "MASTER.ORIG\n"}),
    [](const auto& info) { return info.param.name; });

// Quiet drops the reports of success only; the message about a failure still goes to stderr.
TEST_F(CommandLineTest, QuietStillReportsAFailure) {
  ASSERT_EQ(Run({"extract", "-q", (work / "MISSING.1C").string()}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "tarvik: " + (work / "MISSING.1C").string() + ": no such file\n");
  // Nothing creates this folder despite its name, so the message is about a missing folder.
  ASSERT_EQ(Run({"create", "-q", Master(), "--tree", (work / "empty").string()}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "tarvik: " + (work / "empty").string() + ": no such folder\n");
}

// The modder's commands on the fixture's two records: QUEEN.JAS (3 bytes), ROOMDATA (9).
TEST_F(CommandLineTest, StatusNamesTheChangesAndEndsWithTheCounts) {
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  ASSERT_EQ(Run({"status", Master(), "--tree", tree}), kExitSuccess);
  // A tree without differences prints only the counts and ends with success.
  EXPECT_EQ(out.str(), "0 changed, 0 missing, 0 extra, 2 unchanged\n");

  // Four bytes in place of the packed three, which gives the \"3 -> 4 bytes\" below.
  WriteBytes(work / "tree" / "JAS" / "QUEEN.JAS", testing::ToBytes("JAS!"));
  fs::remove(work / "tree" / "DATA" / "ROOMDATA");
#ifdef _WIN32
  // A Windows file system holds no control character in a name.
  const std::string extra_name = "NEW FILE", extra_shown = "NEW FILE";
#else
  // The tab has to come out as \\x09, since a raw one would look like another field in the
  // tab-separated line.
  const std::string extra_name = "NEW\tFILE", extra_shown = "NEW\\x09FILE";
#endif
  WriteBytes(work / "tree" / "DATA" / extra_name, testing::ToBytes("x"));
  // Changed and missing records come first in table order, then the extra file, then the counts.
  // The exit status for differences is not the one for trouble further down, so a script can tell
  // the two apart.
  ASSERT_EQ(Run({"status", Master(), "--tree", tree}), kExitDiffers);
  EXPECT_EQ(out.str(),
            "changed\tJAS/QUEEN.JAS\t3 -> 4 bytes\n"
            "missing\tDATA/ROOMDATA\n"
            "extra\tDATA/" +
                extra_shown +
                "\n"
                "1 changed, 1 missing, 1 extra, 0 unchanged\n");
  EXPECT_EQ(err.str(), "");

  // The tree still differs here, but a master that cannot be read decides the exit status, and no
  // partial report reaches stdout.
  WriteBytes(work / "BAD.1C", testing::ToBytes("NOPE and more bytes"));
  ASSERT_EQ(Run({"status", (work / "BAD.1C").string(), "--tree", tree}), kExitTrouble);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "tarvik: " + (work / "BAD.1C").string() +
                           ": not a master data file: it does not begin with \"QTBL\"\n");
}

TEST_F(CommandLineTest, ExtractKeepsAChangedFileUnlessToldAndTakesPatterns) {
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  // One file is changed and the other removed, to show that the extraction treats them
  // differently.
  WriteBytes(work / "tree" / "JAS" / "QUEEN.JAS", testing::ToBytes("my edit"));
  fs::remove(work / "tree" / "DATA" / "ROOMDATA");

  // Only the changed file counts as one that would be overwritten. The removed one has nothing to
  // lose.
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "tarvik: " + tree +
                ": 1 file differs from the master data file and would be overwritten:\n"
                "JAS/QUEEN.JAS\n"
                "Nothing was written. Add --overwrite to replace them with the packed files.\n");
  // The missing ROOMDATA was not put back either: one changed file stops the whole extraction
  // before its first write.
  EXPECT_EQ(FilesBelow(work / "tree"), std::vector<std::string>{"JAS/QUEEN.JAS"});

  // A pattern that leaves the changed file out extracts the rest.
  ASSERT_EQ(Run({"extract", Master(), "DATA/*", "--tree", tree}), kExitSuccess);
  EXPECT_EQ(ReadText(work / "tree" / "DATA" / "ROOMDATA"), "room data");
  EXPECT_EQ(ReadText(work / "tree" / "JAS" / "QUEEN.JAS"), "my edit");

  // With --overwrite the same command goes through, and the edit gives way to the packed bytes.
  ASSERT_EQ(Run({"extract", Master(), "--overwrite", "--tree", tree}), kExitSuccess);
  EXPECT_EQ(ReadText(work / "tree" / "JAS" / "QUEEN.JAS"), "jas");

  // A pattern without a match is a failure, not an extraction of zero files, so a mistyped pattern
  // does not pass unnoticed.
  ASSERT_EQ(Run({"extract", Master(), "*.SB", "--tree", tree}), kExitFailure);
  EXPECT_EQ(err.str(), "tarvik: " + Master() + ": no packed file matches \"*.SB\"\n");
}

TEST_F(CommandLineTest, ListTakesPatterns) {
  ASSERT_EQ(Run({"list", Master(), "data/*"}), kExitSuccess);
  EXPECT_EQ(out.str(), "ROOMDATA\tDATA\t60\t9\n");
  // Patterns without a folder match the bare name. A record is listed if one of the patterns fits
  // it.
  ASSERT_EQ(Run({"list", Master(), "*.JAS", "ROOM*"}), kExitSuccess);
  EXPECT_EQ(out.str(), "QUEEN.JAS\tJAS\t57\t3\nROOMDATA\tDATA\t60\t9\n");
  // With more than one pattern the message changes to the plural and quotes them all.
  ASSERT_EQ(Run({"list", Master(), "NOTHING", "ALSO?"}), kExitFailure);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "tarvik: " + Master() +
                           ": no packed file matches the patterns \"NOTHING\", \"ALSO?\"\n");
}

TEST_F(CommandLineTest, VerifyReportsAndAnswersWhetherEveryRecordCanBeExtracted) {
  ASSERT_EQ(Run({"verify", Master()}), kExitSuccess);
  // The zero bytes of the attributes are printed as escapes, to keep the line readable. Both byte
  // counts are 12, which means the entries account for all the data behind the table. Unknown
  // attributes are reported without failing the command.
  EXPECT_EQ(out.str(),
            "attributes\t\\x00\\x00\\x00\\x00\\x00\tInvalid platform byte\tnot among the "
            "combinations ScummVM supports\n"
            "records\t2\n"
            "data\t12 bytes in the entries, 12 bytes behind the table\n"
            "layout\ta rebuild from an unchanged tree writes this file byte for byte\n"
            "Every record can be extracted\n");

  testing::MasterFixture damaged;
  // The first record's entry lets its data run past the end of the file. ABC has no extension to
  // take a type from; ROOMDATA has none either but is known as DATA.
  damaged.records = {{"QUEEN.JAS", "jas", 1, {}, 100}, {"ABC", "x"}};
  WriteBytes(work / "DAMAGED.1C", damaged.Build());
  ASSERT_EQ(Run({"verify", (work / "DAMAGED.1C").string()}), kExitFailure);
  // Both records must be reported, one behind the other, so the check goes on after the first bad
  // one. Records are numbered from 1.
  EXPECT_NE(out.str().find("cannot extract\trecord 1 (QUEEN.JAS)\tthe data of QUEEN.JAS runs "
                           "past the end of the file\n"
                           "cannot extract\trecord 2 (ABC)\tthe name \"ABC\" has no file type\n"),
            std::string::npos)
      << out.str();
  // The line end in front ties the number to the start of its line, so that a count such as 12
  // would not match.
  EXPECT_NE(out.str().find("\n2 records cannot be extracted\n"), std::string::npos);
}

TEST_F(CommandLineTest, CreateWritesTheAttributesGivenAndWarnsAboutAnUnknownOne) {
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  // Kept as the base of the expected bytes: the whole file is compared, which shows that the
  // option changes the attributes and nothing else.
  testing::Bytes old_master = testing::ReadBytes(Master());
  ASSERT_EQ(Run({"create", Master(), "--tree", tree, "--attributes", "PFM10"}), kExitSuccess);
  EXPECT_EQ(err.str(), "");
  testing::Bytes expected = old_master;
  // The five characters replace bytes 4 to 8, right behind the four-byte mark QTBL.
  std::copy_n("PFM10", 5, expected.begin() + 4);
  EXPECT_EQ(testing::ReadBytes(Master() + ".NEW"), expected);

  // An unsupported combination brings a warning, not a failure. The file is still written, over
  // the .NEW of the run before.
  ASSERT_EQ(Run({"create", Master(), "--tree", tree, "--attributes", "CXM10"}), kExitSuccess);
  EXPECT_EQ(err.str(),
            "tarvik: warning: ScummVM does not support CXM10 (platform PC CD-Rom, language X, "
            "version Full game)\n");
  EXPECT_EQ(out.str(), "The new master data file is created\n");
  std::copy_n("CXM10", 5, expected.begin() + 4);
  EXPECT_EQ(testing::ReadBytes(Master() + ".NEW"), expected);
}

// After a crash or a power cut: ROOMDATA (9 bytes in the master) left empty in the tree, and what
// each command says of it. `{master}` and `{tree}` in the texts stand for the paths, `{tree?}` for
// the tree as a shell word.
struct PowerCutCase {
  // Also the end of the test's name, so it has to be unique and free of spaces.
  std::string name;
  std::vector<std::string> args;  // the master and --tree follow
  // The rows are filled by position, so each must give this value, in spite of its default, to
  // reach the exit status behind it.
  bool edit_queen = false;        // JAS/QUEEN.JAS edited too
  int exit_status;
  std::string out;
  std::string err;
  // Only the last row changes this, to get a tree whose path has a space in it.
  std::string tree_name = "tree";
  friend void PrintTo(const PowerCutCase& row, std::ostream* out) { *out << row.name; }
};

class PowerCutTest : public CommandLineTest, public ::testing::WithParamInterface<PowerCutCase> {
 protected:
  // Takes the text by value and returns it with the placeholders replaced. The paths are known
  // only once the fixture has its temporary folder, so the table itself cannot hold them.
  std::string Filled(std::string text, const std::string& tree) const {
    auto replace = [&](const std::string& from, const std::string& to) {
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        // Steps over the inserted path, so that its own characters are not searched again.
        at += to.size();
      }
    };
#ifdef _WIN32
    std::string quoted_tree = "\"" + tree + "\"";
#else
    std::string quoted_tree = "'" + tree + "'";
#endif
    // The path is quoted only if it has a space: \"my tree\" gets quotes, \"tree\" does not.
    // {tree} does not occur inside {tree?}, so neither replacement disturbs the other.
    replace("{tree?}", tree.find(' ') == std::string::npos ? tree : quoted_tree);
    replace("{tree}", tree);
    replace("{master}", Master());
    return text;
  }
};

const std::string kRoomdataLost =
    "empty\tDATA/ROOMDATA\tits record holds 9 bytes; likely lost in a crash or power cut, not an "
    "edit\n";
// Shared by create with and without --update and --partial, so all three must refuse in the same
// words. The suggestion keeps the word PATTERN, while the refusal of extract names the lost file.
const std::string kCreateRefused =
    "tarvik: {tree}: 1 file of the tree is empty, but its record holds bytes in the master data "
    "file; likely lost in a crash or power cut, not an edit:\n"
    "DATA/ROOMDATA\n"
    "Nothing was written. To take their packed bytes back, give the files above as PATTERNs:\n"
    "  tarvik extract {master} --tree {tree?} PATTERN... --overwrite\n"
    "or add --allow-empty to pack them empty.\n";
const std::string kNothingExtracted =
    "Nothing was written. Add --overwrite to replace them with the packed files.\n";

TEST_P(PowerCutTest, SaysWhatALostFileIsAndHowToGoOn) {
  const PowerCutCase& c = GetParam();
  std::string tree = (work / c.tree_name).string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  // The file is emptied, not removed: a removed one would be reported as missing.
  WriteBytes(work / c.tree_name / "DATA" / "ROOMDATA", {});
  // Two bytes against the packed three, hence \"3 -> 2 bytes\" in the row for status beside an
  // edit.
  if (c.edit_queen) WriteBytes(work / c.tree_name / "JAS" / "QUEEN.JAS", testing::ToBytes("my"));
  std::string master = ReadText(Master());
  std::vector<std::string> args = c.args;
  // The insertion goes right behind the command, so create --update becomes create, master,
  // --tree, tree, --update. A row must therefore have at least its command.
  args.insert(args.begin() + 1, {Master(), "--tree", tree});
  EXPECT_EQ(Run(args), c.exit_status);
  EXPECT_EQ(out.str(), Filled(c.out, tree));
  EXPECT_EQ(err.str(), Filled(c.err, tree));
  // Holds for every row: the updates are refused, and create --allow-empty writes its result to
  // the .NEW file.
  EXPECT_EQ(ReadText(Master()), master);
}

// The lost file has its own count in the status line and is not among the changed ones; the status
// lines of trees without a lost file have no such count. For extract, the wording depends on
// whether the lost file is the only one that differs: \"It is empty\" or \"Of them, 1 is empty\".
INSTANTIATE_TEST_SUITE_P(
    Commands, PowerCutTest,
    ::testing::Values(
        PowerCutCase{"status",
                     {"status"},
                     false,
                     kExitDiffers,
                     kRoomdataLost + "0 changed, 1 empty, 0 missing, 0 extra, 1 unchanged\n",
                     ""},
        PowerCutCase{"status_beside_an_edit",
                     {"status"},
                     true,
                     kExitDiffers,
                     "changed\tJAS/QUEEN.JAS\t3 -> 2 bytes\n" + kRoomdataLost +
                         "1 changed, 1 empty, 0 missing, 0 extra, 0 unchanged\n",
                     ""},
        PowerCutCase{"create", {"create"}, false, kExitFailure, "", kCreateRefused},
        PowerCutCase{"update", {"create", "--update"}, false, kExitFailure, "", kCreateRefused},
        PowerCutCase{"partial_update",
                     {"create", "--update", "--partial"},
                     false,
                     kExitFailure,
                     "",
                     kCreateRefused},
        PowerCutCase{"create_allowing_empty_files",
                     {"create", "--allow-empty"},
                     false,
                     kExitSuccess,
                     "The new master data file is created\n",
                     ""},
        PowerCutCase{"extract",
                     {"extract"},
                     false,
                     kExitFailure,
                     "",
                     "tarvik: {tree}: 1 file differs from the master data file and would be "
                     "overwritten:\n"
                     "DATA/ROOMDATA\n" +
                         kNothingExtracted +
                         "It is empty, but its record holds bytes: likely lost in a crash or "
                         "power cut, not an edit.\n"
                         "To take its packed bytes back:\n"
                         "  tarvik extract {master} --tree {tree?} DATA/ROOMDATA --overwrite\n"},
        PowerCutCase{"extract_beside_an_edit",
                     {"extract"},
                     true,
                     kExitFailure,
                     "",
                     "tarvik: {tree}: 2 files differ from the master data file and would be "
                     "overwritten:\n"
                     "JAS/QUEEN.JAS\n"
                     "DATA/ROOMDATA\n" +
                         kNothingExtracted +
                         "Of them, 1 is empty, but its record holds bytes: likely lost in a crash "
                         "or power cut, not an edit:\n"
                         "DATA/ROOMDATA\n"
                         "To take its packed bytes back:\n"
                         "  tarvik extract {master} --tree {tree?} DATA/ROOMDATA --overwrite\n"},
        PowerCutCase{"extract_into_a_tree_with_a_space_in_its_name",
                     {"extract"},
                     false,
                     kExitFailure,
                     "",
                     "tarvik: {tree}: 1 file differs from the master data file and would be "
                     "overwritten:\n"
                     "DATA/ROOMDATA\n" +
                         kNothingExtracted +
                         "It is empty, but its record holds bytes: likely lost in a crash or "
                         "power cut, not an edit.\n"
                         "To take its packed bytes back:\n"
                         "  tarvik extract {master} --tree {tree?} DATA/ROOMDATA --overwrite\n",
                     "my tree"}),
    [](const auto& info) { return info.param.name; });

// The command the refusal suggests takes the lost file's bytes back and keeps the edit; then
// the rebuild goes on.
TEST_F(CommandLineTest, TheSuggestedExtractionTakesTheLostBytesBackAndKeepsTheEdit) {
  std::string tree = (work / "tree").string();
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitSuccess);
  WriteBytes(work / "tree" / "DATA" / "ROOMDATA", {});
  WriteBytes(work / "tree" / "JAS" / "QUEEN.JAS", testing::ToBytes("my edit"));
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree}), kExitFailure);
  // Takes the last suggestion on stderr and cuts off its indent of two spaces. The line end stays
  // and is part of the comparison below.
  std::string suggested = err.str().substr(err.str().rfind("  tarvik extract ") + 2);
  ASSERT_EQ(suggested,
            "tarvik extract " + Master() + " --tree " + tree + " DATA/ROOMDATA --overwrite\n");

  // The arguments are those of the suggested line, given as a list because no shell takes part
  // here. Naming the one file keeps --overwrite away from the edited QUEEN.JAS.
  ASSERT_EQ(Run({"extract", Master(), "--tree", tree, "DATA/ROOMDATA", "--overwrite"}),
            kExitSuccess);
  EXPECT_EQ(ReadText(work / "tree" / "DATA" / "ROOMDATA"), "room data");
  EXPECT_EQ(ReadText(work / "tree" / "JAS" / "QUEEN.JAS"), "my edit");
  // No emptied file is left, so create works without --allow-empty.
  ASSERT_EQ(Run({"create", Master(), "--tree", tree}), kExitSuccess) << err.str();
}

TEST_F(CommandLineTest, CreateHelpNamesAllowEmpty) {
  ASSERT_EQ(Run({"create", "--help"}), kExitSuccess);
  EXPECT_NE(out.str().find("--allow-empty"), std::string::npos) << out.str();
  // These texts include line ends of the help, so wrapping it differently breaks the test even if
  // the words stay the same.
  EXPECT_NE(out.str().find("pack empty tree files whose records hold bytes, empty\n"),
            std::string::npos);
  EXPECT_NE(out.str().find("stops\nit before anything is written, unless --allow-empty is given"),
            std::string::npos);
}

}  // namespace
}  // namespace tarvik
