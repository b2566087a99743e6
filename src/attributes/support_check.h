#pragma once
// The check that the attributes string is one of the combinations known to work, with a
// warning that asks the user to confirm any other.

#include <string>
#include <string_view>

#include "attributes/attributes_state.h"
#include "attributes/panel.h"
#include "core/ui.h"

namespace tarvik {

inline constexpr std::string_view kWarningTitle = "Warning";

// Whether `attributes` equals one of the known combinations exactly, with case.
bool IsKnownCombination(std::string_view attributes);

// The warning's six lines, joined by carriage return and line feed, naming the three lists'
// texts.
std::string SupportWarningText(std::string_view platform, std::string_view language,
                               std::string_view version);

// The one-line warning of the command line for an attributes string given as text, "ScummVM does
// not support CXM10 (platform PC CD-Rom, language X, version Full game)": each part named by
// the list entry that composes it, or shown as it stands where no entry does.
std::string SupportWarningLineFor(std::string_view attributes);

// Sets supported_by_scummvm to none, then, when the attributes string's label shows no known
// combination, asks OK/Cancel with the warning through `ui` and keeps the answer there.
void CheckAttributesSupported(const AttributesPanel& panel, Ui& ui, AttributesState& state);

}  // namespace tarvik
