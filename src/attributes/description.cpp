/*
 * Turns an attributes string into the text shown under it. The lookup compares the whole string
 * with a fixed table and falls back on its first character when no row matches. The overload on
 * the state stores that text beside the string, and ShowAttributesDescription passes the stored
 * text on to the panel.
 */
#include "attributes/description.h"

#include <algorithm>
#include <array>

#include "attributes/composition.h"

namespace tarvik {
namespace {

// Both views point at string literals, so the rows own nothing and stay valid for the whole run.
struct Description {
  std::string_view attributes;
  std::string_view text;
};

// Every described attributes string, compared in this order.
constexpr std::array<Description, 26> kDescriptions = {{
    {"PEM10", "Original game (Floppy)"},
    {"CEM10", "Original game (CD-Rom)"},
    {"PE100", "Original Demo"},
    {"PEint", "Original Interview"},
    {"PFM10", "Official French translation (Floppy)"},
    {"CFM10", "Official French translation (CD-Rom)"},
    {"PGM10", "Official German translation (Floppy)"},
    {"CGM10", "Official German translation (CD-Rom)"},
    {"PIM10", "Official Italian translation (Floppy)"},
    {"CIM10", "Official Italian translation (CD-Rom)"},
    {"PSM10", "Official Spanish translation (Floppy)"},
    {"CSM10", "Official Spanish translation (CD-Rom)"},
    {"CHM10", "Official Hebrew translation (CD-Rom)"},
    {"PHM10", "Official Hebrew translation (Floppy)"},
    {"CBM10", "Fan Brazilian Portugese translation (CD-Rom)"},
    {"PBM10", "Fan Brazilian Portugese translation (Floppy)"},
    {"PB100", "Fan Brazilian Portugese Demo translation"},
    {"PBint", "Fan Brazilian Portugese Interview translation"},
    {"CgM10", "Fan Greek translation (CD-Rom)"},
    {"PgM10", "Fan Greek translation (Floppy)"},
    {"Pg100", "Fan Greek Demo translation"},
    {"Pgint", "Fan Greek Interview translation"},
    {"CRM10", "Fan Russian translation (CD-Rom)"},
    {"PRM10", "Fan Russian translation (Floppy)"},
    {"PR100", "Fan Russian Demo translation"},
    {"PRint", "Fan Russian Interview translation"},
}};

bool BeginsWithPlatformLetter(std::string_view attributes) {
  // On an empty string substr(0, 1) gives an empty view and does not throw, because position 0 is
  // still within range.
  std::string_view first = attributes.substr(0, 1);
  return !first.empty() && std::find(kPlatformLetters.begin(), kPlatformLetters.end(), first) !=
                               kPlatformLetters.end();
}

}  // namespace

std::string DescribeAttributes(std::string_view attributes) {
  // Only a full match with case counts: "CgM10" finds the Greek row, while "CGM10" finds the
  // German one.
  auto found =
      std::find_if(kDescriptions.begin(), kDescriptions.end(),
                   [attributes](const Description& row) { return row.attributes == attributes; });
  if (found != kDescriptions.end()) return std::string(found->text);
  // Only the first character decides here: "CXM10" gives "-", and "XEM10" gives "Invalid platform
  // byte". "aEM10" also gives "-", as "a" is a platform letter but no row begins with it.
  return std::string(BeginsWithPlatformLetter(attributes) ? kDescriptionUnknown
                                                          : kDescriptionInvalidPlatform);
}

void DescribeAttributes(AttributesState& state) {
  state.information_string = DescribeAttributes(state.attributes_string);
}

void ShowAttributesDescription(AttributesPanel& panel, AttributesState& state) {
  // The text must be refreshed first, since the caption is set from information_string and would
  // otherwise show the previous description.
  DescribeAttributes(state);
  panel.SetInformationCaption(state.information_string);
}

}  // namespace tarvik
