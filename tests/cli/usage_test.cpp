// The command line's own words: usage errors, help and version, and every way of writing the
// options of the commands.

#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tarvik {
namespace {

using testing::FilesBelow;

// Checks the command line's answers to wrong words, to requests for help or the version, and to
// the various spellings of the tree option. Three tables feed parameterized tests: a row holds the
// words passed to Run and the text expected back, and its name becomes part of the test's name.
// The tests compare the exit status and the captured out and err, and the table-driven ones also
// look into the program's folder, so that a run that wrote there by mistake is noticed. Plain
// tests cover what doesn't fit a table, such as a master whose name begins with a dash.
struct UsageErrorCase {
  // Ends up in the test's name through the lambda of the instantiation, so it must be unique
  // within the table and hold only letters, digits and underscores.
  std::string name;
  // The words after the program's name, which isn't among them; an empty list is a bare call, as
  // in the row no_command.
  std::vector<std::string> args;
  std::string message;  // the whole of stderr
  // GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
  // failure would show the bytes of the struct instead of the row's name.
  friend void PrintTo(const UsageErrorCase& row, std::ostream* out) { *out << row.name; }
};

// Run, out, err and work come from CommandLineTest, the row from WithParamInterface. TestWithParam
// would not do here, because it brings a second ::testing::Test base of its own.
class UsageErrorTest : public CommandLineTest,
                       public ::testing::WithParamInterface<UsageErrorCase> {};

TEST_P(UsageErrorTest, NamesTheProblemPointsToTheHelpAndExitsWithTwo) {
  EXPECT_EQ(Run(GetParam().args), kExitUsage);
  // The comparison is exact, so a second message, a lost newline or the help of the wrong command
  // fails the row, not just a wrong first line.
  EXPECT_EQ(err.str(), GetParam().message);
  // The complaint belongs on stderr alone, so that a caller who reads stdout through a pipe never
  // takes it for a result.
  EXPECT_EQ(out.str(), "");
  // A refused command line leaves no file in the program's folder, even where the words before the
  // faulty one were in order.
  EXPECT_TRUE(FilesBelow(work / "program").empty());
}

// Builds the two lines that a usage error prints. Problem("unknown option -q") gives "tarvik:
// unknown option -q", then "Try 'tarvik --help'.", each with its newline. The default help suits
// errors met before a command is known; rows about a command's own words pass that command's help
// instead.
std::string Problem(const std::string& text, const std::string& help = "tarvik --help") {
  return "tarvik: " + text + "\nTry '" + help + "'.\n";
}

// Rows pin which problem is named when several words are involved. In "-qx" the q is a known
// switch of extract, so the message names -x; status knows -q but not -v, so "-qv" is an unknown
// option there and a clash of two options for extract. The attribute strings "CE\tM1" and
// "CEM1\xE9" have five characters each, so they pass the length check and reach the one for
// printable ASCII, while "CEM1" and "CEM100" stop at the length.
INSTANTIATE_TEST_SUITE_P(
    Words, UsageErrorTest,
    ::testing::Values(
        UsageErrorCase{"no_command", {}, Problem("no command given")},
        UsageErrorCase{"unknown_command", {"frobnicate"}, Problem("unknown command frobnicate")},
        UsageErrorCase{"unknown_program_option", {"--bogus"}, Problem("unknown option --bogus")},
        UsageErrorCase{
            "option_before_the_command", {"-q", "extract", "a"}, Problem("unknown option -q")},
        UsageErrorCase{"version_with_an_operand",
                       {"--version", "x"},
                       Problem("--version takes no operand, got x")},
        UsageErrorCase{
            "extract_without_master",
            {"extract"},
            Problem("extract takes one master data file, got none", "tarvik extract --help")},
        UsageErrorCase{"status_two_masters",
                       {"status", "a", "b"},
                       Problem("status takes one master data file, got 2", "tarvik status --help")},
        UsageErrorCase{
            "verify_without_master",
            {"verify"},
            Problem("verify takes one master data file, got none", "tarvik verify --help")},
        UsageErrorCase{"diff_of_one_master",
                       {"diff", "a"},
                       Problem("diff takes two master data files, got 1", "tarvik diff --help")},
        UsageErrorCase{
            "diff_extract_into_an_empty_name",
            {"diff", "a", "b", "--extract", ""},
            Problem("option --extract needs DIR, not an empty name", "tarvik diff --help")},
        UsageErrorCase{"diff_has_no_tree",
                       {"diff", "a", "b", "--tree", "t"},
                       Problem("unknown option --tree", "tarvik diff --help")},
        UsageErrorCase{"verify_has_no_strict",
                       {"verify", "a", "--strict"},
                       Problem("unknown option --strict", "tarvik verify --help")},
        UsageErrorCase{"create_attributes_without_its_value",
                       {"create", "a", "--attributes"},
                       Problem("option --attributes needs XXXXX", "tarvik create --help")},
        UsageErrorCase{"create_attributes_of_four",
                       {"create", "a", "--attributes", "CEM1"},
                       Problem("--attributes: an attributes string has exactly five "
                               "characters, not 4",
                               "tarvik create --help")},
        UsageErrorCase{"create_attributes_of_six",
                       {"create", "a", "--attributes=CEM100"},
                       Problem("--attributes: an attributes string has exactly five "
                               "characters, not 6",
                               "tarvik create --help")},
        UsageErrorCase{"create_attributes_with_a_control_byte",
                       {"create", "a", "--attributes", "CE\tM1"},
                       Problem("--attributes: an attributes string holds printable ASCII "
                               "characters only",
                               "tarvik create --help")},
        UsageErrorCase{"create_attributes_beyond_ascii",
                       {"create", "a", "--attributes", "CEM1\xE9"},
                       Problem("--attributes: an attributes string holds printable ASCII "
                               "characters only",
                               "tarvik create --help")},
        UsageErrorCase{"extract_tree_without_its_value",
                       {"extract", "a", "--tree"},
                       Problem("option --tree needs DIR", "tarvik extract --help")},
        UsageErrorCase{"extract_short_tree_without_its_value",
                       {"extract", "a", "-C"},
                       Problem("option -C needs DIR", "tarvik extract --help")},
        UsageErrorCase{
            "extract_empty_tree",
            {"extract", "a", "--tree", ""},
            Problem("option --tree needs DIR, not an empty name", "tarvik extract --help")},
        UsageErrorCase{
            "extract_empty_tree_after_equals",
            {"extract", "a", "--tree="},
            Problem("option --tree needs DIR, not an empty name", "tarvik extract --help")},
        UsageErrorCase{"extract_unknown_option",
                       {"extract", "a", "--bogus"},
                       Problem("unknown option --bogus", "tarvik extract --help")},
        UsageErrorCase{"extract_unknown_short_option_in_a_group",
                       {"extract", "-qx", "a"},
                       Problem("unknown option -x", "tarvik extract --help")},
        UsageErrorCase{"extract_option_of_another_command",
                       {"extract", "a", "--update"},
                       Problem("unknown option --update", "tarvik extract --help")},
        UsageErrorCase{
            "extract_quiet_and_verbose",
            {"extract", "-qv", "a"},
            Problem("--quiet and --verbose exclude each other", "tarvik extract --help")},
        UsageErrorCase{"create_no_backup_without_update",
                       {"create", "a", "--no-backup"},
                       Problem("--no-backup needs --update", "tarvik create --help")},
        UsageErrorCase{"create_force_without_partial",
                       {"create", "a", "--force"},
                       Problem("--force needs --partial", "tarvik create --help")},
        UsageErrorCase{
            "extract_to_stdout_with_overwrite",
            {"extract", "-O", "a", "--overwrite"},
            Problem("--to-stdout and --overwrite exclude each other", "tarvik extract --help")},
        UsageErrorCase{
            "extract_to_stdout_with_jobs",
            {"extract", "--to-stdout", "a", "-j", "2"},
            Problem("--to-stdout and --jobs exclude each other", "tarvik extract --help")},
        UsageErrorCase{"extract_pictures_in_an_unknown_form",
                       {"extract", "a", "--pictures=gif"},
                       Problem("--pictures takes png, got gif", "tarvik extract --help")},
        UsageErrorCase{
            "extract_to_stdout_pictures",
            {"extract", "-O", "a", "--pictures", "png"},
            Problem("--to-stdout and --pictures exclude each other", "tarvik extract --help")},
        UsageErrorCase{
            "extract_to_stdout_quiet",
            {"extract", "-qO", "a"},
            Problem("--to-stdout and --quiet exclude each other", "tarvik extract --help")},
        UsageErrorCase{
            "extract_to_stdout_verbose",
            {"extract", "-Ov", "a"},
            Problem("--to-stdout and --verbose exclude each other", "tarvik extract --help")},
        UsageErrorCase{"status_quiet_has_no_verbose",
                       {"status", "-qv", "a"},
                       Problem("unknown option -v", "tarvik status --help")},
        UsageErrorCase{
            "create_without_master",
            {"create"},
            Problem("create takes one master data file, got none", "tarvik create --help")},
        UsageErrorCase{"create_two_masters",
                       {"create", "a", "b"},
                       Problem("create takes one master data file, got 2", "tarvik create --help")},
        UsageErrorCase{"create_tree_without_its_value",
                       {"create", "a", "--tree"},
                       Problem("option --tree needs DIR", "tarvik create --help")},
        UsageErrorCase{"create_unknown_switch",
                       {"create", "a", "--backup"},
                       Problem("unknown option --backup", "tarvik create --help")},
        UsageErrorCase{"create_switch_given_a_value",
                       {"create", "a", "--update=yes"},
                       Problem("option --update takes no value", "tarvik create --help")},
        UsageErrorCase{"list_without_master",
                       {"list"},
                       Problem("list takes one master data file, got none", "tarvik list --help")},
        UsageErrorCase{
            "list_quiet", {"list", "a", "-q"}, Problem("unknown option -q", "tarvik list --help")},
        UsageErrorCase{
            "help_of_an_unknown_command", {"help", "nope"}, Problem("unknown command nope")},
        UsageErrorCase{"help_of_two_commands",
                       {"help", "extract", "list"},
                       Problem("help takes at most one command, got 2", "tarvik help --help")},
        UsageErrorCase{"program_help_of_two_commands",
                       {"--help", "extract", "list"},
                       Problem("help takes at most one command, got 2", "tarvik help --help")}),
    [](const auto& info) { return info.param.name; });

struct HelpCase {
  std::string name;
  std::vector<std::string> args;
  // Compared without its newline. The rest of the help text is left open, so its wording can
  // change without touching the table.
  std::string first_line;
  friend void PrintTo(const HelpCase& row, std::ostream* out) { *out << row.name; }
};

// Built like UsageErrorTest: the command line fixture plus a row.
class HelpTest : public CommandLineTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpTest, ShowsTheHelpOnStdoutAndExitsWithZero) {
  EXPECT_EQ(Run(GetParam().args), kExitSuccess);
  // Cuts the output at its first newline. If there were none, find would give npos and substr the
  // whole text, so one unbroken line would still be compared in full.
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')), GetParam().first_line);
  // Help that was asked for is a result, not an error: it goes to stdout, and stderr stays empty.
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(FilesBelow(work / "program").empty());
}

// Shared by the rows that ask for help without naming a command, so that "--help", "-h" and "help"
// are held to the same first line.
const std::string kOverview = "Usage: tarvik [COMMAND [OPTION...] OPERAND...]";

// Several rows show that a request for help wins over the other words. "status --help a b" has two
// masters, which without --help is a usage error, yet it prints the help of status and succeeds.
// Likewise "create a --update --help" prints help instead of starting a rebuild. "--help create"
// and "help extract" show that the command may follow either form.
INSTANTIATE_TEST_SUITE_P(
    Words, HelpTest,
    ::testing::Values(
        HelpCase{"program_help", {"--help"}, kOverview},
        HelpCase{"program_help_short", {"-h"}, kOverview},
        HelpCase{"help_command", {"help"}, kOverview},
        HelpCase{"extract_help",
                 {"extract", "--help"},
                 "Usage: tarvik extract [OPTION...] MASTER [PATTERN...]"},
        HelpCase{"extract_help_short",
                 {"extract", "-h"},
                 "Usage: tarvik extract [OPTION...] MASTER [PATTERN...]"},
        HelpCase{"help_extract",
                 {"help", "extract"},
                 "Usage: tarvik extract [OPTION...] MASTER [PATTERN...]"},
        HelpCase{"program_help_of_create",
                 {"--help", "create"},
                 "Usage: tarvik create [OPTION...] MASTER"},
        HelpCase{"create_help_among_other_words",
                 {"create", "a", "--update", "--help"},
                 "Usage: tarvik create [OPTION...] MASTER"},
        HelpCase{"help_before_a_wrong_count",
                 {"status", "--help", "a", "b"},
                 "Usage: tarvik status [OPTION...] MASTER"},
        HelpCase{"list_help", {"list", "-h"}, "Usage: tarvik list [OPTION...] MASTER [PATTERN...]"},
        HelpCase{"verify_help", {"verify", "-h"}, "Usage: tarvik verify [OPTION...] MASTER"},
        HelpCase{"help_help", {"help", "help"}, "Usage: tarvik help [OPTION...] [COMMAND]"}),
    [](const auto& info) { return info.param.name; });

// Looks for each synopsis anywhere in the text, so the order and layout of the overview are free.
// The synopses leave out the "[OPTION...]" that the commands' own help has after the command's
// name.
TEST_F(CommandLineTest, OverviewShowsEveryCommandWithItsOperands) {
  ASSERT_EQ(Run({"--help"}), kExitSuccess);
  for (const char* synopsis : {"extract MASTER [PATTERN...]", "create MASTER", "status MASTER",
                               "verify MASTER", "list MASTER [PATTERN...]", "help [COMMAND]"}) {
    // The streamed synopsis tells which turn of the loop failed, since the check itself would show
    // just two positions.
    EXPECT_NE(out.str().find(synopsis), std::string::npos) << synopsis;
  }
}

// Takes create as the sample, because it has options with a short and a long form, one with a long
// form alone (--no-backup) and one with a value (--tree DIR).
TEST_F(CommandLineTest, CommandHelpShowsEveryFormOfItsOptions) {
  ASSERT_EQ(Run({"create", "--help"}), kExitSuccess);
  for (const char* forms : {"-C, --tree DIR", "-u, --update", "--no-backup", "-q, --quiet",
                            "-v, --verbose", "-h, --help"}) {
    // The forms are matched as one string, so the short form, the comma and the long form must
    // stand together on a line in that order.
    EXPECT_NE(out.str().find(forms), std::string::npos) << forms;
  }
}

// Both spellings must print the same single line. The expected number comes from the macro
// TARVIK_PROJECT_VERSION, so a new project version needs no change here.
TEST_F(CommandLineTest, VersionComesFromTheProjectVersion) {
  for (const char* option : {"--version", "-V"}) {
    ASSERT_EQ(Run({option}), kExitSuccess) << option;
    // An exact match on the second pass too means that Run has to start with empty streams; output
    // piling up from "--version" would fail "-V".
    EXPECT_EQ(out.str(), std::string("tarvik ") + TARVIK_PROJECT_VERSION + "\n");
    EXPECT_EQ(err.str(), "");
  }
}

// Every way of naming the tree of an extraction: the files land in it and nowhere else.
struct TreeFormCase {
  std::string name;
  std::vector<std::string> args;  // "MASTER" and "TREE" stand for the paths
  // What stdout must hold, compared exactly; it is empty for the row that groups -q with -C.
  std::string out;
  friend void PrintTo(const TreeFormCase& row, std::ostream* out) { *out << row.name; }
};

// Built like UsageErrorTest, with a row that names the tree in one of the accepted ways.
class TreeFormTest : public CommandLineTest, public ::testing::WithParamInterface<TreeFormCase> {};

// Turns the row's placeholders into real paths first, because the temporary folder isn't known
// when the table is written.
TEST_P(TreeFormTest, ExtractsIntoTheTreeNamed) {
  std::vector<std::string> args;
  for (const std::string& word : GetParam().args) {
    std::string tree = (work / "tree").string();
    // Whole words are replaced here: "MASTER" by the master's path and "TREE" by the tree's. Other
    // words pass through unchanged, including "elsewhere" and "--".
    args.push_back(word == "MASTER" ? Master() : word == "TREE" ? tree : word);
    // Handles a placeholder joined to its option. The test is case-sensitive, so the option
    // "--tree" by itself is left alone.
    if (word.ends_with("TREE") && word != "TREE") {
      // Drops the four letters of TREE and appends the path: "--tree=TREE" keeps "--tree=" and
      // "-CTREE" keeps "-C".
      args.back() = word.substr(0, word.size() - 4) + tree;
    }
  }
  // Stops here on failure and shows stderr, since the checks of the tree would mean nothing after
  // a refused command.
  ASSERT_EQ(Run(args), kExitSuccess) << err.str();
  EXPECT_EQ(out.str(), GetParam().out);
  // The full list is compared, so a missing file and a stray one both fail.
  EXPECT_EQ(FilesBelow(work / "tree"),
            (std::vector<std::string>{"DATA/ROOMDATA", "JAS/QUEEN.JAS"}));
  // A file here would mean that the extraction also wrote beside the program instead of keeping to
  // the tree named.
  EXPECT_TRUE(FilesBelow(work / "program").empty());
}

// What extract prints on success without -q; the quiet row expects an empty string in its place.
const std::string kExtracted = "Data files are extracted\n";

// "--tr" is accepted as a shortened "--tree", and in "-qC TREE" the C that ends the group takes
// the next word as its value. When the tree is named twice, the later one counts: the row gives
// "elsewhere" first and expects the files in the tree named last.
INSTANTIATE_TEST_SUITE_P(
    Forms, TreeFormTest,
    ::testing::Values(
        TreeFormCase{"tree_as_next_word", {"extract", "MASTER", "--tree", "TREE"}, kExtracted},
        TreeFormCase{"tree_after_equals", {"extract", "MASTER", "--tree=TREE"}, kExtracted},
        TreeFormCase{"short_tree", {"extract", "MASTER", "-C", "TREE"}, kExtracted},
        TreeFormCase{"short_tree_joined", {"extract", "-CTREE", "MASTER"}, kExtracted},
        TreeFormCase{"tree_before_master", {"extract", "--tree", "TREE", "MASTER"}, kExtracted},
        TreeFormCase{"tree_shortened", {"extract", "MASTER", "--tr", "TREE"}, kExtracted},
        TreeFormCase{"last_tree_wins",
                     {"extract", "MASTER", "-C", "elsewhere", "--tree", "TREE"},
                     kExtracted},
        TreeFormCase{"quiet_grouped_with_tree", {"extract", "-qC", "TREE", "MASTER"}, ""},
        TreeFormCase{
            "master_after_double_dash", {"extract", "-C", "TREE", "--", "MASTER"}, kExtracted}),
    [](const auto& info) { return info.param.name; });

// A master whose name begins with a dash is read as one after "--".
TEST_F(CommandLineTest, DoubleDashLetsAMasterBeginWithADash) {
  // The name must begin with a dash as typed, which an absolute path can't do. Hence the copy in
  // the work folder and the change into that folder below.
  fs::path dashed = work / "-odd.1c";
  fs::copy_file(Master(), dashed);
  // The current folder belongs to the whole process, so it is remembered here and put back before
  // the checks; later tests would otherwise run inside this test's temporary folder.
  fs::path before = fs::current_path();
  fs::current_path(work.path());
  int status = Run({"list", "--", "-odd.1c"});
  // Without "--" the word is read as a group of short options, and its first letter, o, is one
  // that list doesn't have.
  int refused = Run({"list", "-odd.1c"});
  fs::current_path(before);
  EXPECT_EQ(status, kExitSuccess);
  EXPECT_EQ(refused, kExitUsage);
  // This is the message of the second run alone, so the run with "--" must have left nothing on
  // stderr.
  EXPECT_EQ(err.str(), "tarvik: unknown option -o\nTry 'tarvik list --help'.\n");
}

}  // namespace
}  // namespace tarvik
