/*
 * Feeds lists of words to the argument parser and compares what comes back: either the operands
 * and options, or one usage problem with its exact text. The rows share one option table, in which
 * an empty third field marks a switch and a filled one names the value that the option needs.
 * Operands keep their order wherever options stand between them, and options are gathered under
 * their long names.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <variant>

namespace tarvik {
namespace {

// A table of options with every shape the parser meets: a value with and without a short
// form, switches, and long names that begin alike.
const std::vector<OptionRow> kOptions = {
    {"tree", 'C', "DIR", ""}, {"tree-depth", 0, "N", ""}, {"quiet", 'q', "", ""},
    {"verbose", 'v', "", ""}, {"version", 'V', "", ""},   {"update", 'u', "", ""},
};

struct ParseCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> operands;
  // The key is the long name even when the short form was typed, so -C t is stored under "tree". A
  // switch is stored with an empty text, which is also what --tree= gives, so presence in the map
  // is what tells that an option was used.
  std::map<std::string, std::string, std::less<>> options;
  std::string problem;  // empty: the words are read without a usage error
  friend void PrintTo(const ParseCase& row, std::ostream* out) { *out << row.name; }
};

class ParseArgumentsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseArgumentsTest, ReadsOperandsAndOptionsOrNamesTheProblem) {
  const ParseCase& c = GetParam();
  auto parsed = ParseArguments(c.args, kOptions);
  // A row with a problem ends here, so its operands and options aren't compared. That is why the
  // row for "a --bogus" can leave its operand out.
  if (!c.problem.empty()) {
    ASSERT_TRUE(std::holds_alternative<UsageProblem>(parsed));
    EXPECT_EQ(std::get<UsageProblem>(parsed).text, c.problem);
    return;
  }
  // The streamed text is evaluated just when the assertion fails, which is when the result holds a
  // UsageProblem; on success the get would throw.
  ASSERT_TRUE(std::holds_alternative<Arguments>(parsed)) << std::get<UsageProblem>(parsed).text;
  EXPECT_EQ(std::get<Arguments>(parsed).operands, c.operands);
  EXPECT_EQ(std::get<Arguments>(parsed).options, c.options);
}

// A long name may be cut short while one option still fits: --verb gives verbose, but --ver fits
// verbose and version and is refused. --tree is an exact name, so tree-depth doesn't make it
// ambiguous. In a group, the first option that takes a value uses up the rest of the word: -qCt is
// quiet, then tree with the value t. Messages spell out the full name, as --tree-d shows.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseArgumentsTest,
    ::testing::Values(
        ParseCase{"operands_only", {"a", "b"}, {"a", "b"}, {}, ""},
        ParseCase{"value_as_next_word", {"a", "--tree", "t"}, {"a"}, {{"tree", "t"}}, ""},
        ParseCase{"value_after_equals", {"--tree=t", "a"}, {"a"}, {{"tree", "t"}}, ""},
        ParseCase{"value_holding_equals", {"--tree=t=u"}, {}, {{"tree", "t=u"}}, ""},
        ParseCase{"empty_value_after_equals", {"--tree="}, {}, {{"tree", ""}}, ""},
        ParseCase{"short_value_as_next_word", {"-C", "t", "a"}, {"a"}, {{"tree", "t"}}, ""},
        ParseCase{"short_value_joined", {"-Ct", "a"}, {"a"}, {{"tree", "t"}}, ""},
        ParseCase{"value_that_looks_like_an_option", {"-C", "-q"}, {}, {{"tree", "-q"}}, ""},
        ParseCase{"switches_grouped", {"-qu", "a"}, {"a"}, {{"quiet", ""}, {"update", ""}}, ""},
        ParseCase{"group_ending_in_a_value", {"-qCt"}, {}, {{"quiet", ""}, {"tree", "t"}}, ""},
        ParseCase{"options_among_operands",
                  {"a", "-q", "b", "--update", "c"},
                  {"a", "b", "c"},
                  {{"quiet", ""}, {"update", ""}},
                  ""},
        ParseCase{"last_value_wins", {"-C", "t", "--tree", "u"}, {}, {{"tree", "u"}}, ""},
        ParseCase{
            "shortened_long_name", {"--upd", "--verb"}, {}, {{"update", ""}, {"verbose", ""}}, ""},
        ParseCase{"exact_name_beats_longer_one", {"--tree", "t"}, {}, {{"tree", "t"}}, ""},
        ParseCase{"double_dash_ends_options",
                  {"-q", "--", "-odd.1c", "--tree"},
                  {"-odd.1c", "--tree"},
                  {{"quiet", ""}},
                  ""},
        ParseCase{"single_dash_is_an_operand", {"-"}, {"-"}, {}, ""},
        ParseCase{"empty_operand", {""}, {""}, {}, ""},
        ParseCase{"unknown_long", {"a", "--bogus"}, {}, {}, "unknown option --bogus"},
        ParseCase{"unknown_long_with_value", {"--bogus=1"}, {}, {}, "unknown option --bogus"},
        ParseCase{"unknown_short", {"-x"}, {}, {}, "unknown option -x"},
        ParseCase{"unknown_short_in_a_group", {"-qx"}, {}, {}, "unknown option -x"},
        ParseCase{"unknown_first_word", {"--bogus", "a"}, {}, {}, "unknown option --bogus"},
        ParseCase{"long_without_its_value", {"a", "--tree"}, {}, {}, "option --tree needs DIR"},
        ParseCase{"short_without_its_value", {"a", "-C"}, {}, {}, "option -C needs DIR"},
        ParseCase{"group_without_its_value", {"-qC"}, {}, {}, "option -C needs DIR"},
        ParseCase{
            "shortened_without_its_value", {"--tree-d"}, {}, {}, "option --tree-depth needs N"},
        ParseCase{
            "switch_given_a_value", {"--update=yes"}, {}, {}, "option --update takes no value"},
        ParseCase{"ambiguous_shortening",
                  {"--ver"},
                  {},
                  {},
                  "option --ver is ambiguous: --verbose --version"}),
    [](const auto& info) { return info.param.name; });

// The parser keeps no state from one command line to the next.
TEST(ParseArgumentsAgain, ReadsEveryCommandLineAfresh) {
  // The q in this group is valid and comes before the unknown x, so a parser that kept its options
  // between calls would report quiet in the second result.
  ASSERT_TRUE(std::holds_alternative<UsageProblem>(ParseArguments({"-qx"}, kOptions)));
  auto parsed = ParseArguments({"-u", "a"}, kOptions);
  ASSERT_TRUE(std::holds_alternative<Arguments>(parsed));
  EXPECT_EQ(std::get<Arguments>(parsed).operands, std::vector<std::string>{"a"});
  EXPECT_TRUE(std::get<Arguments>(parsed).Has("update"));
  EXPECT_FALSE(std::get<Arguments>(parsed).Has("quiet"));
}

}  // namespace
}  // namespace tarvik
