#include "attributes/composition.h"

#include <gtest/gtest.h>

#include "attributes/description.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::RecordingUi;
using Strings = std::vector<std::string>;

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

void Select(RecordingUi& ui, AttributeList list, ListSelection selection) {
  ui.lists.at(static_cast<std::size_t>(list)) = std::move(selection);
}

// Every language of the table, through the language list, between "PC CD-Rom" and
// "Full game".
struct LanguageCase {
  std::string name;
  std::string letter;
};

class LanguageLetterTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageLetterTest, ComposesTheLanguageLetterWithCase) {
  RecordingUi ui;
  OperationState state;
  state.AttributesString = "old";
  Select(ui, AttributeList::kPlatform, Entry(AttributeList::kPlatform, 1));
  Select(ui, AttributeList::kLanguage, {0, GetParam().name});
  Select(ui, AttributeList::kVersion, Entry(AttributeList::kVersion, 1));

  ComposeAttributes(ui, state);
  EXPECT_EQ(state.AttributesString, "C" + GetParam().letter + "M10");
  EXPECT_EQ(ui.attributes_caption, state.AttributesString);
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
      std::erase(name, ' ');
      return name;
    });

TEST(LanguageLetter, NamesMatchWholeAndWithCaseOnly) {
  for (std::string_view text : {"english", "ENGLISH", "English ", " English", "Engl", "", "E"}) {
    EXPECT_EQ(LanguageLetter(text), std::nullopt) << text;
  }
}

// Every entry of the three lists as the window fills them.
struct CompositionCase {
  std::string name;
  int platform;
  int language;
  int version;
  std::string attributes;
};

class CompositionTest : public ::testing::TestWithParam<CompositionCase> {};

TEST_P(CompositionTest, ComposesPlatformLanguageAndVersion) {
  const CompositionCase& c = GetParam();
  RecordingUi ui;
  OperationState state;
  state.AttributesString = "PFM10";  // a committed typed string is replaced
  Select(ui, AttributeList::kPlatform, Entry(AttributeList::kPlatform, c.platform));
  Select(ui, AttributeList::kLanguage, Entry(AttributeList::kLanguage, c.language));
  Select(ui, AttributeList::kVersion, Entry(AttributeList::kVersion, c.version));

  ComposeAttributes(ui, state);
  EXPECT_EQ(state.AttributesString, c.attributes);
  EXPECT_EQ(ui.events, Strings{"attributes " + c.attributes});
}

// Platform 0 "Amiga", 1 "PC CD-Rom", 2 "PC Floppy"; version 0 "Demo", 1 "Full game",
// 2 "Interview"; languages as listed, 0 "Brazilian Portugese" to 8 "Spanish".
INSTANTIATE_TEST_SUITE_P(
    ListEntries, CompositionTest,
    ::testing::Values(CompositionCase{"Defaults", 1, 1, 1, "CEM10"},
                      CompositionCase{"FloppyGreekDemo", 2, 4, 0, "Pg100"},
                      CompositionCase{"FloppyRussianInterview", 2, 7, 2, "PRint"},
                      CompositionCase{"AmigaEnglishFullGame", 0, 1, 1, "aEM10"},
                      CompositionCase{"CdRomBrazilianFullGame", 1, 0, 1, "CBM10"},
                      CompositionCase{"CdRomFrench", 1, 2, 1, "CFM10"},
                      CompositionCase{"FloppyGerman", 2, 3, 1, "PGM10"},
                      CompositionCase{"CdRomHebrew", 1, 5, 1, "CHM10"},
                      CompositionCase{"FloppyItalian", 2, 6, 1, "PIM10"},
                      CompositionCase{"CdRomSpanish", 1, 8, 1, "CSM10"}),
    [](const ::testing::TestParamInfo<CompositionCase>& info) { return info.param.name; });

TEST(ComposeAttributes, StartUpPassesThroughThreeValues) {
  RecordingUi ui;
  OperationState state;
  ui.on_attributes_caption_changed = [&] { ShowAttributesDescription(ui, state); };

  Select(ui, AttributeList::kVersion, Entry(AttributeList::kVersion, 1));
  ComposeAttributes(ui, state);
  EXPECT_EQ(state.AttributesString, "M10");
  Select(ui, AttributeList::kPlatform, Entry(AttributeList::kPlatform, 1));
  ComposeAttributes(ui, state);
  EXPECT_EQ(state.AttributesString, "CM10M10");
  Select(ui, AttributeList::kLanguage, Entry(AttributeList::kLanguage, 1));
  ComposeAttributes(ui, state);
  EXPECT_EQ(state.AttributesString, "CEM10");

  EXPECT_EQ(ui.events,
            (Strings{"attributes M10", "information Invalid platform byte", "attributes CM10M10",
                     "information -", "attributes CEM10", "information Original game (CD-Rom)"}));
}

// Selections the window's lists don't give when filled, and a language text that matches no
// row: the old content stays where the letter would go.
struct OddSelectionCase {
  std::string name;
  std::string before;
  ListSelection platform;
  ListSelection language;
  ListSelection version;
  std::string attributes;
};

class OddSelectionTest : public ::testing::TestWithParam<OddSelectionCase> {};

TEST_P(OddSelectionTest, KeepsTheOldContentAndAddsOnlyWhatIsSelected) {
  const OddSelectionCase& c = GetParam();
  RecordingUi ui;
  OperationState state;
  state.AttributesString = c.before;
  Select(ui, AttributeList::kPlatform, c.platform);
  Select(ui, AttributeList::kLanguage, c.language);
  Select(ui, AttributeList::kVersion, c.version);

  ComposeAttributes(ui, state);
  EXPECT_EQ(state.AttributesString, c.attributes);
  EXPECT_EQ(ui.attributes_caption, c.attributes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddSelectionTest,
    ::testing::Values(
        OddSelectionCase{"NothingSelectedKeepsAll", "CEM10", {}, {}, {}, "CEM10"},
        OddSelectionCase{"NothingSelectedFromEmpty", "", {}, {}, {}, ""},
        OddSelectionCase{"LanguageInWrongCase",
                         "M10",
                         {1, "PC CD-Rom"},
                         {1, "english"},
                         {1, "Full game"},
                         "CM10M10"},
        OddSelectionCase{
            "TypedStringGrows", "PFM10", {2, "PC Floppy"}, {}, {0, "Demo"}, "PPFM10100"},
        OddSelectionCase{"PlatformIndexOutsideTheList",
                         "",
                         {3, "Atari"},
                         {1, "English"},
                         {1, "Full game"},
                         "EM10"},
        OddSelectionCase{
            "VersionIndexOutsideTheList", "", {0, "Amiga"}, {1, "English"}, {3, "Other"}, "aE"},
        OddSelectionCase{"OnlyLanguageSelected", "CEM10", {}, {4, "Greek"}, {}, "g"},
        OddSelectionCase{"PlatformTakenByIndexNotText",
                         "",
                         {2, "PC CD-Rom"},
                         {1, "English"},
                         {1, "Demo"},
                         "PEM10"}),
    [](const ::testing::TestParamInfo<OddSelectionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
