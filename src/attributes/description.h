#pragma once
// The description of an attributes string, shown under it in the attributes panel
// ("Original game (CD-Rom)", "Fan Greek translation (Floppy)").

#include <string>
#include <string_view>

#include "attributes/attributes_state.h"
#include "attributes/panel.h"

namespace tarvik {

inline constexpr std::string_view kDescriptionInvalidPlatform = "Invalid platform byte";
inline constexpr std::string_view kDescriptionUnknown = "-";

// The description of a string that equals a known one exactly; otherwise "-" when it begins
// with a platform letter ("a", "C", "P", with case) and "Invalid platform byte" when it does
// not, the empty string included.
std::string DescribeAttributes(std::string_view attributes);

// Sets information_string to the description of attributes_string.
void DescribeAttributes(AttributesState& state);

// What a change of the attributes string's label does: describes attributes_string and shows
// the description in the information label.
void ShowAttributesDescription(AttributesPanel& panel, AttributesState& state);

}  // namespace tarvik
