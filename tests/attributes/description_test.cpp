/*
 * Checks the description that belongs to an attributes string, and the step that shows it on the
 * panel. The table cases call DescribeAttributes directly, first with strings that have a text of
 * their own, then with strings that fall back to one of two general texts. The last test goes
 * through ShowAttributesDescription, which takes the string from the state, stores the description
 * there and passes it to the panel.
 */
#include "attributes/description.h"

#include <gtest/gtest.h>

#include "support/recording_ui.h"

namespace tarvik {
namespace {

// A row of two values leaves `name` empty, which is enough when the string itself can serve as a
// test name.
struct DescriptionCase {
  std::string attributes;
  std::string description;
  // The row's name where the attributes string is not one (spaces, nothing).
  std::string name = {};

  // GoogleTest refuses an empty name or one with spaces, so "CEM10 " runs as "TrailingSpace" and
  // "" as "Empty". The other rows are named by their string, which must then be unique within its
  // suite; "PGM10" and "PgM10" differ by case and can stand side by side.
  std::string RowName() const { return name.empty() ? attributes : name; }
  friend void PrintTo(const DescriptionCase& row, std::ostream* out) { *out << row.RowName(); }
};

// The same name labels the case and, through PrintTo, its value in a failure message.
std::string RowName(const ::testing::TestParamInfo<DescriptionCase>& info) {
  return info.param.RowName();
}

class DescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

// The whole string has to match a row, with case and length. "CEM10" is the original game on
// CD-Rom, while "CEM1" and "Cem10" match nothing and get "-" for their valid first letter "C".
// "cEM10" fails at that first letter and gets "Invalid platform byte", as does the empty string,
// which has none.
TEST_P(DescriptionTest, DescribesTheString) {
  EXPECT_EQ(DescribeAttributes(GetParam().attributes), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    KnownStrings, DescriptionTest,
    ::testing::Values(DescriptionCase{"PEM10", "Original game (Floppy)"},
                      DescriptionCase{"CEM10", "Original game (CD-Rom)"},
                      DescriptionCase{"PE100", "Original Demo"},
                      DescriptionCase{"PEint", "Original Interview"},
                      DescriptionCase{"PFM10", "Official French translation (Floppy)"},
                      DescriptionCase{"CFM10", "Official French translation (CD-Rom)"},
                      DescriptionCase{"PGM10", "Official German translation (Floppy)"},
                      DescriptionCase{"CGM10", "Official German translation (CD-Rom)"},
                      DescriptionCase{"PIM10", "Official Italian translation (Floppy)"},
                      DescriptionCase{"CIM10", "Official Italian translation (CD-Rom)"},
                      DescriptionCase{"PSM10", "Official Spanish translation (Floppy)"},
                      DescriptionCase{"CSM10", "Official Spanish translation (CD-Rom)"},
                      DescriptionCase{"CHM10", "Official Hebrew translation (CD-Rom)"},
                      DescriptionCase{"PHM10", "Official Hebrew translation (Floppy)"},
                      DescriptionCase{"CBM10", "Fan Brazilian Portugese translation (CD-Rom)"},
                      DescriptionCase{"PBM10", "Fan Brazilian Portugese translation (Floppy)"},
                      DescriptionCase{"PB100", "Fan Brazilian Portugese Demo translation"},
                      DescriptionCase{"PBint", "Fan Brazilian Portugese Interview translation"},
                      DescriptionCase{"CgM10", "Fan Greek translation (CD-Rom)"},
                      DescriptionCase{"PgM10", "Fan Greek translation (Floppy)"},
                      DescriptionCase{"Pg100", "Fan Greek Demo translation"},
                      DescriptionCase{"Pgint", "Fan Greek Interview translation"},
                      DescriptionCase{"CRM10", "Fan Russian translation (CD-Rom)"},
                      DescriptionCase{"PRM10", "Fan Russian translation (Floppy)"},
                      DescriptionCase{"PR100", "Fan Russian Demo translation"},
                      DescriptionCase{"PRint", "Fan Russian Interview translation"}),
    RowName);

// Strings in no row: "-" behind a platform letter, compared with case, else
// "Invalid platform byte".
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, DescriptionTest,
    ::testing::Values(DescriptionCase{"aEM10", "-"}, DescriptionCase{"agM10", "-"},
                      DescriptionCase{"CEM1", "-"}, DescriptionCase{"CEM10 ", "-", "TrailingSpace"},
                      DescriptionCase{"CM10M10", "-"}, DescriptionCase{"P", "-"},
                      DescriptionCase{"Cem10", "-"},
                      DescriptionCase{"M10", "Invalid platform byte"},
                      DescriptionCase{"cEM10", "Invalid platform byte"},
                      DescriptionCase{"pem10", "Invalid platform byte"},
                      DescriptionCase{"AEM10", "Invalid platform byte"},
                      DescriptionCase{" CEM10", "Invalid platform byte", "LeadingSpace"},
                      DescriptionCase{"", "Invalid platform byte", "Empty"}),
    RowName);

TEST(ShowAttributesDescription, DescribesTheMemberNotTheCaption) {
  testing::RecordingUi ui;
  // Set as a plain field, not through SetAttributesCaption, so the recorder logs no "attributes"
  // event. The two strings differ so that the source shows: "PFM1" would be described as "-",
  // "PFM10" as the French floppy version.
  ui.attributes_caption = "PFM1";  // typed, not yet committed
  AttributesState state;
  state.attributes_string = "PFM10";
  ShowAttributesDescription(ui, state);
  // The description is kept in the state as well as shown; both have to agree.
  EXPECT_EQ(state.information_string, "Official French translation (Floppy)");
  // A single event: showing a description leaves the attributes caption alone.
  EXPECT_EQ(ui.events,
            std::vector<std::string>{"information Official French translation (Floppy)"});
}

}  // namespace
}  // namespace tarvik
