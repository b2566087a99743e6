/*
 * Checks the question asked before attributes outside a fixed list of combinations are used. Every
 * test sets up a panel with the same list selections and a caption of its own, so the caption
 * alone decides whether a warning appears. The answer goes into the state, where an empty optional
 * means that nothing was asked. The last test pins the wording of the warning.
 */
#include "attributes/support_check.h"

#include <gtest/gtest.h>

#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::RecordingUi;
using Strings = std::vector<std::string>;

// A panel showing "PC Floppy", "Spanish", "Full game" whose label shows `caption`.
RecordingUi PanelShowing(const std::string& caption) {
  // The selections spell "PSM10" and mostly disagree with the caption, which shows which of the
  // two a result came from.
  RecordingUi ui;
  ui.lists = {ListSelection{2, "PC Floppy"}, ListSelection{8, "Spanish"},
              ListSelection{1, "Full game"}};
  ui.attributes_caption = caption;
  return ui;
}

class KnownCombinationTest : public ::testing::TestWithParam<std::string> {};

TEST_P(KnownCombinationTest, AsksNothingAndResetsTheAnswer) {
  RecordingUi ui = PanelShowing(GetParam());
  AttributesState state;
  // Without the reset, this old refusal would pass for the answer to the present check.
  state.supported_by_scummvm = Answer::kCancel;  // left by an earlier check
  // The recorder is both the dialog seam and the attributes panel, hence passed twice.
  CheckAttributesSupported(ui, ui, state);
  EXPECT_EQ(state.supported_by_scummvm, std::nullopt);
  EXPECT_TRUE(ui.events.empty());
}

INSTANTIATE_TEST_SUITE_P(All, KnownCombinationTest,
                         ::testing::Values("PEM10", "CEM10", "PFM10", "CFM10", "PGM10", "CGM10",
                                           "PIM10", "CIM10", "CSM10", "CHM10", "PE100", "PEint",
                                           "CBM10", "PB100", "PBint", "CRM10", "PR100", "PRint",
                                           "CgM10", "Pg100", "Pgint"),
                         [](const auto& info) { return info.param; });

// Strings outside the list: the five described ones, other cases and lengths, and five
// characters that stand in the joined list across two entries.
class UnknownCombinationTest : public ::testing::TestWithParam<std::string> {};

// Entries are compared whole and with case. "10CEM" is the end of "PEM10" and the start of
// "CEM10", so a plain search in the joined text would wrongly find it.
TEST_P(UnknownCombinationTest, AsksAndKeepsEachAnswer) {
  for (Answer answer : {Answer::kOk, Answer::kCancel}) {
    RecordingUi ui = PanelShowing(GetParam());
    ui.answers = {answer};
    AttributesState state;
    CheckAttributesSupported(ui, ui, state);
    EXPECT_EQ(state.supported_by_scummvm, answer);
    // ASSERT leaves the test here if nothing was asked, before events[0] is read.
    ASSERT_EQ(ui.events.size(), 1u);
    // The event is the title, a line break and the text; cutting at the first break leaves the
    // title.
    EXPECT_EQ(ui.events[0].substr(0, ui.events[0].find('\n')), "ask Warning");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnknownCombinationTest,
                         ::testing::Values("PSM10", "PHM10", "PBM10", "PgM10", "PRM10", "aEM10",
                                           "pem10", "cEM10", "CEM1", "CEM10x", "CM10M10", "",
                                           "10CEM", "M10PF", "0PEM1"),
                         [](const auto& info) {
                           // The index keeps names unique, and "Empty" stands for the empty
                           // caption, which gives "11_Empty".
                           return std::to_string(info.index) + "_" +
                                  (info.param.empty() ? std::string("Empty") : info.param);
                         });

// The caption says Russian, yet the warning names Spanish, the language selected in the list.
TEST(CheckAttributesSupported, WarnsWithTheListsTextsNotTheString) {
  RecordingUi ui = PanelShowing("PRM10");
  ui.answers = {Answer::kOk};
  AttributesState state;
  CheckAttributesSupported(ui, ui, state);
  EXPECT_EQ(ui.events,
            Strings{"ask Warning\n"
                    "This combination of attributes is not officially supported by ScummVM.\r\n"
                    "Are you sure you want to update the attributes with these values?\r\n"
                    "\r\n"
                    "Platform:\t  PC Floppy\r\n"
                    "Language: Spanish\r\n"
                    "Version: \t  Full game"});
}

}  // namespace
}  // namespace tarvik
