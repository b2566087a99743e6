#include "core/printable_text.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct PrintableRow {
  std::string name;
  std::string text;
  std::string shown;
};

// Has to stand in the namespace of PrintableRow, where the test library finds it by argument
// lookup.
void PrintTo(const PrintableRow& row, std::ostream* out) { *out << row.name; }

class Printable : public ::testing::TestWithParam<PrintableRow> {};

// A backslash typed into a name, followed by what reads like an escaped byte.
#ifdef _WIN32
constexpr const char* kBackslashShown = "A\\x1bB";  // the separator of a path, as it is
#else
constexpr const char* kBackslashShown = "A\\\\x1bB";
#endif

TEST_P(Printable, ShowsControlBytesEscaped) {
  EXPECT_EQ(PrintableText(GetParam().text), GetParam().shown);
}

class PrintableLinesTest : public ::testing::TestWithParam<PrintableRow> {};

TEST_P(PrintableLinesTest, KeepsLineBreaksAndEscapesWithinLines) {
  EXPECT_EQ(PrintableLines(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Printable,
    ::testing::Values(PrintableRow{"PlainNameStays", "QUEEN.JAS", "QUEEN.JAS"},
                      PrintableRow{"EscapeSequence", "A\x1b[2JB", "A\\x1b[2JB"},
                      PrintableRow{"LineBreaksAndTabs", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
                      PrintableRow{"DeleteByte", "a\x7f", "a\\x7f"},
                      PrintableRow{"Backslash", "A\\x1bB", kBackslashShown},
                      PrintableRow{"WellFormedUtf8Stays", "\xc3\xbcn\xc3\xaf \xe2\x82\xac",
                                   "\xc3\xbcn\xc3\xaf \xe2\x82\xac"},
                      PrintableRow{"Utf8ControlCharacter",
                                   "a\xc2\x9b"
                                   "2J",
                                   "a\\xc2\\x9b2J"},
                      PrintableRow{"LoneByteOfLatin1", "caf\xe9", "caf\\xe9"},
                      PrintableRow{"EightBitControlByte",
                                   "\x9b"
                                   "2J",
                                   "\\x9b2J"},
                      PrintableRow{"OverlongEncoding", "\xc0\xaf", "\\xc0\\xaf"},
                      PrintableRow{"CutCharacterAtTheEnd", "a\xe2\x82", "a\\xe2\\x82"},
                      // U+D800, one half of a UTF-16 pair, is no character of its own.
                      PrintableRow{"SurrogateHalf", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      // U+110000, one past the last code point there is.
                      PrintableRow{"AboveTheLastCodePoint", "\xf4\x90\x80\x80",
                                   "\\xf4\\x90\\x80\\x80"}),
    [](const ::testing::TestParamInfo<PrintableRow>& info) { return info.param.name; });

// A cause of several lines for a window's tooltip: its line breaks stay, a backslash stays as
// it is, and only what would not show within a line is escaped.
INSTANTIATE_TEST_SUITE_P(
    Lines, PrintableLinesTest,
    ::testing::Values(PrintableRow{"LinesStayApart", "2 files differ:\nJAS/A.JAS\nJAS/B.JAS",
                                   "2 files differ:\nJAS/A.JAS\nJAS/B.JAS"},
                      PrintableRow{"ControlBytesInANameEscaped", "differ:\nA\x1b[2J.JAS\tB",
                                   "differ:\nA\\x1b[2J.JAS\\x09B"},
                      PrintableRow{"CarriageReturnEscaped", "a\r\nb", "a\\x0d\nb"},
                      PrintableRow{"BackslashAsItIs", "..\\X.BAT: no such file",
                                   "..\\X.BAT: no such file"},
                      PrintableRow{"EmptyLinesKept", "\n\n", "\n\n"}),
    [](const ::testing::TestParamInfo<PrintableRow>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
