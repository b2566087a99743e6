/*
 * Checks what happens when a typed attributes string is committed. The fixture starts from a
 * consistent panel, and Commit imitates the editor by putting the text into the caption before
 * running CommitAttributesCaption. Five characters are taken as they are, and any other length is
 * replaced by a string composed from the lists. The description hangs on the committed string in
 * the state, so typing alone does not change it.
 */
#include "attributes/panel.h"

#include <gtest/gtest.h>

#include "attributes/description.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::RecordingUi;

// The panel at its start: "PC CD-Rom", "English", "Full game" selected and "CEM10" committed.
class PanelTest : public ::testing::Test {
 protected:
  PanelTest() {
    ui.lists = {ListSelection{1, "PC CD-Rom"}, ListSelection{1, "English"},
                ListSelection{1, "Full game"}};
    // The hook has to be set, and the member filled, before the first caption change below. That
    // change then shows the description of "CEM10"; with an empty member it would show "Invalid
    // platform byte".
    ui.on_attributes_caption_changed = [this] { ShowAttributesDescription(ui, state); };
    state.attributes_string = "CEM10";
    ui.SetAttributesCaption("CEM10");
  }

  // The commit of `typed`, as the editor runs it: the text into the label, then the rest.
  void Commit(const std::string& typed) {
    // This already triggers the hook, but the member still holds the old string, so the old
    // description is shown again.
    ui.SetAttributesCaption(typed);
    CommitAttributesCaption(ui, state);
  }

  RecordingUi ui;
  AttributesState state;
};

struct CommitCase {
  const char* name;
  std::string typed;
  std::string committed;
  std::string description;
  friend void PrintTo(const CommitCase& row, std::ostream* out) { *out << row.name; }
};

// PanelTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class CommitTest : public PanelTest, public ::testing::WithParamInterface<CommitCase> {};

// Only the length decides, not the meaning: "cem10" is kept although its platform letter is
// invalid. "PFM100" has six characters, so the lists give "C" + "E" + "M10" = "CEM10".
TEST_P(CommitTest, TakesFiveCharactersAndRecomposesAnyOtherLength) {
  const CommitCase& row = GetParam();
  Commit(row.typed);
  EXPECT_EQ(state.attributes_string, row.committed);
  EXPECT_EQ(ui.attributes_caption, row.committed);
  EXPECT_EQ(state.information_string, row.description);
  EXPECT_EQ(ui.information_caption, row.description);
  // The lists never move to match a typed string.
  EXPECT_EQ(ui.lists[0].index, 1);

  // A second commit right after the first (Enter, then the loss of focus) changes nothing.
  Commit(ui.attributes_caption);
  // The caption now holds the committed string, which has five characters in every row, so the
  // second commit takes it unchanged.
  EXPECT_EQ(state.attributes_string, row.committed);
  EXPECT_EQ(ui.information_caption, row.description);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, CommitTest,
    ::testing::Values(CommitCase{"Known", "PFM10", "PFM10", "Official French translation (Floppy)"},
                      CommitCase{"LowerCase", "cem10", "cem10", "Invalid platform byte"},
                      CommitCase{"Amiga", "aEM10", "aEM10", "-"},
                      CommitCase{"FiveGreekLetters", "P\u03b3\u03bb\u03ce\u03c3",
                                 "P\u03b3\u03bb\u03ce\u03c3", "-"},
                      CommitCase{"FourCharacters", "CEM1", "CEM10", "Original game (CD-Rom)"},
                      CommitCase{"Empty", "", "CEM10", "Original game (CD-Rom)"},
                      CommitCase{"SixCharacters", "PFM100", "CEM10", "Original game (CD-Rom)"},
                      CommitCase{"FiveBytesFourCharacters", "P\u03b3EM", "CEM10",
                                 "Original game (CD-Rom)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, DescriptionFollowsOnlyTheCommittedString) {
  ui.SetAttributesCaption("PFM1");
  ui.SetAttributesCaption("PFM10");
  // The caption already reads "PFM10", but the member is still "CEM10".
  EXPECT_EQ(ui.information_caption, "Original game (CD-Rom)");
  CommitAttributesCaption(ui, state);
  EXPECT_EQ(ui.information_caption, "Official French translation (Floppy)");
}

TEST(CharacterCountTest, CountsCharactersNotBytes) {
  EXPECT_EQ(CharacterCount(""), 0u);
  EXPECT_EQ(CharacterCount("CEM10"), 5u);
  EXPECT_EQ(CharacterCount("\u03b3\u03bb\u03ce"), 3u);
  EXPECT_EQ(CharacterCount("a\U0001F600b"), 3u);
}

}  // namespace
}  // namespace tarvik
