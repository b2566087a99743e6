/*
 * Checks how the attributes string is put together from the platform, language and version
 * selections, and what the panel is told about it. The parameterized cases run through
 * ComposeFrom, which loads three selections and an old string, composes once and hands back the
 * new string with the recorded events. The old string is an input too: where no language letter is
 * found, it stays in the letter's place. The last test therefore composes three times on one state
 * and follows how each result feeds the next.
 */
#include "attributes/composition.h"

#include <gtest/gtest.h>

#include "attributes/description.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::RecordingUi;
using Strings = std::vector<std::string>;

// Index and text come from the same row of the table, so they agree as they do after a real
// choice. Cases that need the two to disagree write the pair by hand.
ListSelection Entry(AttributeList list, int index) {
  switch (list) {
    case AttributeList::kPlatform:
      return {index, std::string(kPlatformEntries.at(index))};
    case AttributeList::kLanguage:
      return {index, std::string(kLanguageEntries.at(index))};
    case AttributeList::kVersion:
      return {index, std::string(kVersionEntries.at(index))};
  }
  return {};
}

// The enum's value is the slot in `lists`, so it has to match the platform, language, version
// order in which ComposeFrom fills them.
void Select(RecordingUi& ui, AttributeList list, ListSelection selection) {
  ui.lists.at(static_cast<std::size_t>(list)) = std::move(selection);
}

struct Composed {
  std::string attributes;
  Strings events;
};

// Composes from the three selections, with `before` in attributes_string.
Composed ComposeFrom(std::string before, ListSelection platform, ListSelection language,
                     ListSelection version) {
  // No caption hook is set on this recorder, so no description is shown and the log can be
  // compared as a whole with the one "attributes" entry.
  RecordingUi ui;
  ui.lists = {std::move(platform), std::move(language), std::move(version)};
  AttributesState state;
  state.attributes_string = std::move(before);
  ComposeAttributes(ui, state);
  return {state.attributes_string, ui.events};
}

// Every language of the table, through the language list, between "PC CD-Rom" and
// "Full game".
struct LanguageCase {
  std::string name;
  // Case carries meaning: "A" is Afrikaans, "a" is Arabic.
  std::string letter;
  friend void PrintTo(const LanguageCase& row, std::ostream* out) { *out << row.name; }
};

class LanguageLetterTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageLetterTest, ComposesTheLanguageLetterWithCase) {
  // Index 0 goes with every name, so the letter can come only from the text. "old" has to vanish,
  // because a letter was found: Danish gives "C" + "D" + "M10" = "CDM10".
  Composed composed = ComposeFrom("old", Entry(AttributeList::kPlatform, 1), {0, GetParam().name},
                                  Entry(AttributeList::kVersion, 1));
  EXPECT_EQ(composed.attributes, "C" + GetParam().letter + "M10");
  // One caption change for the whole composition, with the finished string; a partial string shown
  // on the way would add an entry.
  EXPECT_EQ(composed.events, Strings{"attributes " + composed.attributes});
}

INSTANTIATE_TEST_SUITE_P(
    AllLanguages, LanguageLetterTest,
    ::testing::Values(
        LanguageCase{"Afrikaans", "A"}, LanguageCase{"Arabic", "a"},
        LanguageCase{"Brazilian Portugese", "B"}, LanguageCase{"Bulgarian", "b"},
        LanguageCase{"Chinese", "C"}, LanguageCase{"Croatian", "c"}, LanguageCase{"Danish", "D"},
        LanguageCase{"Dutch", "d"}, LanguageCase{"English", "E"}, LanguageCase{"Estonian", "e"},
        LanguageCase{"Finnish", "f"}, LanguageCase{"French", "F"}, LanguageCase{"German", "G"},
        LanguageCase{"Greek", "g"}, LanguageCase{"Hebrew", "H"}, LanguageCase{"Hungarian", "h"},
        LanguageCase{"Italian", "I"}, LanguageCase{"Japanese", "J"}, LanguageCase{"Korean", "K"},
        LanguageCase{"Kurdish", "k"}, LanguageCase{"Latvian", "L"}, LanguageCase{"Lithuanian", "l"},
        LanguageCase{"Moroccan", "M"}, LanguageCase{"Norwegian", "N"}, LanguageCase{"Polish", "P"},
        LanguageCase{"Portugese", "p"}, LanguageCase{"Romanian", "r"}, LanguageCase{"Russian", "R"},
        LanguageCase{"Serbian", "s"}, LanguageCase{"Spanish", "S"}, LanguageCase{"Thai", "T"},
        LanguageCase{"Turkish", "t"}, LanguageCase{"Ukrainian", "U"},
        LanguageCase{"Vietnamese", "V"}, LanguageCase{"Welsh", "W"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) {
      std::string name = info.param.name;
      // GoogleTest accepts letters, digits and underscores in a case name, so "Brazilian
      // Portugese" has to become "BrazilianPortugese".
      std::erase(name, ' ');
      return name;
    });

// The text is neither trimmed nor folded nor matched by prefix, and a letter such as "E" is not a
// name. The result without a match is nullopt, which composition can tell from a letter and so
// keep the old content.
TEST(LanguageLetter, NamesMatchWholeAndWithCaseOnly) {
  for (std::string_view text : {"english", "ENGLISH", "English ", " English", "Engl", "", "E"}) {
    EXPECT_EQ(LanguageLetter(text), std::nullopt) << text;
  }
}

struct CompositionCase {
  std::string name;
  // The string before composing. It shows up in the result only where the language gives no
  // letter.
  std::string before;
  // Platform and version count by index, the language by text. That is why {2, "PC CD-Rom"} gives
  // "P" and {1, "Demo"} gives "M10".
  ListSelection platform;
  ListSelection language;
  ListSelection version;
  std::string attributes;
  friend void PrintTo(const CompositionCase& row, std::ostream* out) { *out << row.name; }
};

class CompositionTest : public ::testing::TestWithParam<CompositionCase> {};

// The result is the platform letter, then the language letter or else the old string, then the
// version's part. A typed "PFM10" without a language becomes "P" + "PFM10" + "100" = "PPFM10100".
// With only Greek selected the letter replaces "CEM10" and leaves "g". An index outside its list
// adds nothing, so version 3 ends in "aE".
TEST_P(CompositionTest, ComposesWhatIsSelected) {
  const CompositionCase& c = GetParam();
  Composed composed = ComposeFrom(c.before, c.platform, c.language, c.version);
  EXPECT_EQ(composed.attributes, c.attributes);
  // The caption is set even when the string stays as it was, as in the cases with nothing
  // selected.
  EXPECT_EQ(composed.events, Strings{"attributes " + c.attributes});
}

std::string CaseName(const ::testing::TestParamInfo<CompositionCase>& info) {
  return info.param.name;
}

// Every entry of the three lists as the window fills them; a committed typed string before
// is replaced.
CompositionCase FromEntries(std::string name, int platform, int language, int version,
                            std::string attributes) {
  return {std::move(name),
          "PFM10",
          Entry(AttributeList::kPlatform, platform),
          Entry(AttributeList::kLanguage, language),
          Entry(AttributeList::kVersion, version),
          std::move(attributes)};
}

// Platform 0 "Amiga", 1 "PC CD-Rom", 2 "PC Floppy"; version 0 "Demo", 1 "Full game",
// 2 "Interview"; languages as listed, 0 "Brazilian Portugese" to 8 "Spanish".
INSTANTIATE_TEST_SUITE_P(ListEntries, CompositionTest,
                         ::testing::Values(FromEntries("Defaults", 1, 1, 1, "CEM10"),
                                           FromEntries("FloppyGreekDemo", 2, 4, 0, "Pg100"),
                                           FromEntries("FloppyRussianInterview", 2, 7, 2, "PRint"),
                                           FromEntries("AmigaEnglishFullGame", 0, 1, 1, "aEM10"),
                                           FromEntries("CdRomBrazilianFullGame", 1, 0, 1, "CBM10"),
                                           FromEntries("CdRomFrench", 1, 2, 1, "CFM10"),
                                           FromEntries("FloppyGerman", 2, 3, 1, "PGM10"),
                                           FromEntries("CdRomHebrew", 1, 5, 1, "CHM10"),
                                           FromEntries("FloppyItalian", 2, 6, 1, "PIM10"),
                                           FromEntries("CdRomSpanish", 1, 8, 1, "CSM10")),
                         CaseName);

// Selections the window's lists don't give when filled, and a language text that matches no
// row: the old content stays where the letter would go.
// clang-format off
INSTANTIATE_TEST_SUITE_P(OddSelections, CompositionTest, ::testing::Values(
    //              name                           before   platform          language          version           result
    CompositionCase{"NothingSelectedKeepsAll",     "CEM10", {},               {},               {},               "CEM10"},
    CompositionCase{"NothingSelectedFromEmpty",    "",      {},               {},               {},               ""},
    CompositionCase{"LanguageInWrongCase",         "M10",   {1, "PC CD-Rom"}, {1, "english"},   {1, "Full game"}, "CM10M10"},
    CompositionCase{"TypedStringGrows",            "PFM10", {2, "PC Floppy"}, {},               {0, "Demo"},      "PPFM10100"},
    CompositionCase{"PlatformIndexOutsideTheList", "",      {3, "Atari"},     {1, "English"},   {1, "Full game"}, "EM10"},
    CompositionCase{"VersionIndexOutsideTheList",  "",      {0, "Amiga"},     {1, "English"},   {3, "Other"},     "aE"},
    CompositionCase{"OnlyLanguageSelected",        "CEM10", {},               {4, "Greek"},     {},               "g"},
    CompositionCase{"PlatformTakenByIndexNotText", "",      {2, "PC CD-Rom"}, {1, "English"},   {1, "Demo"},      "PEM10"}),
    CaseName);
// clang-format on

TEST(ComposeAttributes, StartUpPassesThroughThreeValues) {
  RecordingUi ui;
  AttributesState state;
  // Stands in for the panel's reaction to a new caption, so that every intermediate string is
  // described as well.
  ui.on_attributes_caption_changed = [&] { ShowAttributesDescription(ui, state); };

  // The language comes last on purpose: until it is selected, the old string is carried along.
  Select(ui, AttributeList::kVersion, Entry(AttributeList::kVersion, 1));
  ComposeAttributes(ui, state);
  EXPECT_EQ(state.attributes_string, "M10");
  Select(ui, AttributeList::kPlatform, Entry(AttributeList::kPlatform, 1));
  ComposeAttributes(ui, state);
  // "C" + the old "M10" + the version's "M10".
  EXPECT_EQ(state.attributes_string, "CM10M10");
  Select(ui, AttributeList::kLanguage, Entry(AttributeList::kLanguage, 1));
  ComposeAttributes(ui, state);
  // The language letter now takes the place of the old "CM10M10", which ends the doubling.
  EXPECT_EQ(state.attributes_string, "CEM10");

  // Each description directly follows its caption, because the hook runs inside the caption
  // change. The "-" after "CM10M10" also shows that the member is set before the caption: the
  // earlier "M10" would have been described as "Invalid platform byte" again.
  EXPECT_EQ(ui.events,
            (Strings{"attributes M10", "information Invalid platform byte", "attributes CM10M10",
                     "information -", "attributes CEM10", "information Original game (CD-Rom)"}));
}

}  // namespace
}  // namespace tarvik
