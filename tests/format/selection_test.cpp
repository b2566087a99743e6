/*
 * Checks the choosing of packed files by wildcard patterns: single patterns against single texts,
 * lists of patterns against a table of records, and patterns made from a literal text. Outside
 * Windows the matcher is also held against the C library's fnmatch over a grid of patterns and
 * names. Literal patterns are fed back into the same matcher, so its escapes and theirs have to
 * change together.
 */
#include "format/selection.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fnmatch.h>
#endif

namespace tarvik {
namespace {

struct PatternCase {
  std::string name;
  std::string pattern;
  std::string text;
  bool matches;
  friend void PrintTo(const PatternCase& row, std::ostream* out) { *out << row.name; }
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, MatchesTheWholeTextWithoutRegardToCase) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
}

// Wildcards stop at the slash: J* can take JAS but not what follows it. *A*S needs repeated tries,
// as the first star has to grow to QUEEN.J before the A fits, and the second then takes nothing.
// In []]X the first ] is a member and the second closes the set; [AB is never closed, so its
// bracket stands for itself.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternTest,
    ::testing::Values(PatternCase{"ExactName", "QUEEN.JAS", "QUEEN.JAS", true},
                      PatternCase{"OtherCase", "queen.jas", "QUEEN.JAS", true},
                      PatternCase{"PartOfTheNameIsNotEnough", "QUEEN", "QUEEN.JAS", false},
                      PatternCase{"StarTakesAnyRun", "*.SB", "020001P2.SB", true},
                      PatternCase{"StarTakesNothing", "QUEEN*.JAS", "QUEEN.JAS", true},
                      PatternCase{"StarStopsAtTheFolder", "J*", "JAS/QUEEN.JAS", false},
                      PatternCase{"StarInsideTheFolder", "JAS/*", "JAS/QUEEN.JAS", true},
                      PatternCase{"StarBacktracks", "*A*S", "QUEEN.JAS", true},
                      PatternCase{"TwoStarsInARow", "**.JAS", "QUEEN.JAS", true},
                      PatternCase{"QuestionMarkOneCharacter", "QUEEN?.JAS", "QUEEN2.JAS", true},
                      PatternCase{"QuestionMarkNotNone", "QUEEN?.JAS", "QUEEN.JAS", false},
                      PatternCase{"QuestionMarkNotTheFolder", "JAS?QUEEN.JAS", "JAS/QUEEN.JAS",
                                  false},
                      PatternCase{"SetOfCharacters", "QUEEN[12].JAS", "QUEEN2.JAS", true},
                      PatternCase{"SetMisses", "QUEEN[12].JAS", "QUEEN3.JAS", false},
                      PatternCase{"RangeIgnoresCase", "[a-c]*", "BAT.SAM", true},
                      PatternCase{"NegatedSet", "[!0-9]*", "QUEEN.JAS", true},
                      PatternCase{"NegatedSetMisses", "[^0-9]*", "020001P2.SB", false},
                      PatternCase{"BracketClosingFirstIsLiteral", "[]]X", "]X", true},
                      PatternCase{"UnclosedBracketIsLiteral", "[AB", "[AB", true},
                      PatternCase{"BackslashTakesTheNextAsItIs", "\\*.JAS", "*.JAS", true},
                      PatternCase{"EscapedStarIsNoWildcard", "\\*.JAS", "Q.JAS", false},
                      PatternCase{"EmptyPatternOnlyEmpty", "", "", true},
                      PatternCase{"TrailingStarsTakeTheRest", "ROOM**", "ROOMDATA", true},
                      PatternCase{"TrailingStarTakesNothing", "QUEEN.JAS*", "QUEEN.JAS", true}),
    [](const auto& info) { return info.param.name; });

TEST(SelectRecordsTest, ChoosesByNameOrTypeAndNamesEveryPatternThatMatchesNothing) {
  std::vector<TableRecord> records = {
      {"QUEEN.JAS"}, {"020001P2.SB"}, {"ROOMDATA"}, {"queen2.jas"}, {"ROOM."}};
  struct Case {
    std::vector<std::string> patterns;
    std::vector<bool> selected;
  };
  // No pattern at all chooses everything. Several patterns add up: *.SB and QUEEN.JAS together set
  // the first two flags. A pattern may name the file alone or the type and the file with a slash
  // between them.
  for (const Case& c : std::vector<Case>{
           {{}, {true, true, true, true, true}},
           {{"JAS/*"}, {true, false, false, true, false}},
           {{"data/roomdata"}, {false, false, true, false, false}},
           {{"*.SB", "QUEEN.JAS"}, {true, true, false, false, false}},
           {{"ROOM."}, {false, false, false, false, true}},
       }) {
    auto selected = SelectRecords(records, c.patterns);
    ASSERT_TRUE(selected) << selected.error().Describe();
    EXPECT_EQ(*selected, c.selected) << ::testing::PrintToString(c.patterns);
  }

  // A pattern without a match fails the whole selection, even though *.SB found its record, and
  // only the one that missed is named.
  auto one = SelectRecords(records, {"*.SB", "NOPE*"});
  ASSERT_FALSE(one);
  EXPECT_EQ(one.error().reason, "no packed file matches \"NOPE*\"");
  // With two misses the message turns to the plural and lists them in the order given. The control
  // byte is written out as an escape, so the message itself stays printable.
  auto two = SelectRecords(records, {"A", "B\x01"});
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().reason, "no packed file matches the patterns \"A\", \"B\\x01\"");
}

#ifndef _WIN32
// The matcher gives what the C library's fnmatch gives with FNM_CASEFOLD and FNM_PATHNAME in
// the C locale, for every pattern of the list against every name: classes, ranges taken in
// lower case, negation, "]" and "-" as members, escapes, an unclosed "[", the separator.
TEST(MatchesPattern, MatchesWhatFnmatchMatches) {
  const char* names[] = {"QUEEN.JAS", "queen.jas", "JAS/QUEEN.JAS", "020001P2.SB", "ROOM.", "_X.SB",
                         "Z.JAS",     "a[b].SB",   "A-B.SB",        "x/y",         "\\x",   "].SB",
                         "!.SB",      "1.SB",      " SPACE.SB",     "\xc3\xa4.SB", "^A",    "",
                         "[",         "a/"};
  // Taken in lower case, [Z-a] runs backwards from z to a, although Z (90) comes before a (97) in
  // ASCII. [[:bogus:]] names no known class, and the slash inside a set meets the rule that only a
  // literal slash matches a separator.
  const char* patterns[] = {"*",
                            "*.JAS",
                            "[[:alpha:]]*.JAS",
                            "[Z-a]*",
                            "[a-z]*",
                            "[A-Z]*",
                            "[!a-z]*",
                            "[^Q]*",
                            "[]]*",
                            "[!]]*",
                            "[a-]*",
                            "*[[:digit:]]*",
                            "[[:upper:]]*",
                            "[[:lower:]]*",
                            "[[:punct:]]*",
                            "[[:space:]]*",
                            "[[:xdigit:]]*",
                            "[[:bogus:]]*",
                            "JAS/*",
                            "*/*",
                            "?",
                            "???.*",
                            "QUEEN.JAS*",
                            "\\Q*",
                            "[\\]]*",
                            "[",
                            "[a",
                            "*[",
                            "JAS?QUEEN.JAS",
                            "[/]*",
                            "*[/]*",
                            "[.]*",
                            "[[:alnum:]_]*",
                            "[!-]*",
                            "[A-Za-z0-9]*.SB",
                            "*.[Ss][Bb]",
                            "[\\x]*",
                            "a/*",
                            "*/",
                            "[[:alpha:][:digit:]]*"};
  for (const char* pattern : patterns) {
    for (const char* name : names) {
      // fnmatch returns 0 for a match. Its classes and case folding follow the process's locale,
      // which is the C locale as long as nothing calls setlocale.
      bool by_fnmatch = ::fnmatch(pattern, name, FNM_CASEFOLD | FNM_PATHNAME) == 0;
      EXPECT_EQ(MatchesPattern(pattern, name), by_fnmatch)
          << "pattern \"" << pattern << "\", name \"" << name << "\"";
    }
  }
}
#endif

// A literal pattern chooses the record it was made from and not one whose name differs where the
// name holds a character that patterns give a meaning.
TEST(LiteralPattern, MatchesItsTextAndNotItsLookAlikes) {
  struct Case {
    std::string text;
    std::string pattern;
    // For the rows with a backslash in the pattern, these are texts it would match if the escape
    // were left out: SB/A*B.SB as it stands would take both SB/AXB.SB and SB/AB.SB.
    std::vector<std::string> not_matched;
  };
  // Only the opening bracket needs a backslash, since a ] outside a set is literal. The ? put in
  // for an unprintable byte is a real wildcard, so SB/A?.SB takes SB/AX.SB as well; the
  // look-alikes of that row therefore have no character or two in its place.
  const Case cases[] = {
      {"JAS/QUEEN.JAS", "JAS/QUEEN.JAS", {"JAS/QUEEN2.JAS", "JAS/QUEEN.JA"}},
      {"SB/A*B.SB", "SB/A\\*B.SB", {"SB/AXB.SB", "SB/AB.SB"}},
      {"SB/A?.SB", "SB/A\\?.SB", {"SB/AB.SB"}},
      {"SB/[AB].SB", "SB/\\[AB].SB", {"SB/A.SB"}},
      {"SB/A\\B.SB", "SB/A\\\\B.SB", {"SB/AB.SB"}},
      // A byte no terminal shows stands as one character.
      {"SB/A\x1b.SB", "SB/A?.SB", {"SB/A.SB", "SB/AXY.SB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LiteralPattern(c.text), c.pattern);
    EXPECT_TRUE(MatchesPattern(LiteralPattern(c.text), c.text));
    for (const std::string& other : c.not_matched) {
      EXPECT_FALSE(MatchesPattern(LiteralPattern(c.text), other)) << other;
    }
  }
}

}  // namespace
}  // namespace tarvik
