#include "attributes/support_check.h"

#include <array>

#include "attributes/composition.h"

namespace tarvik {
namespace {

// The known combinations, one after the other with nothing between them.
constexpr std::string_view kKnownCombinations =
    "PEM10CEM10PFM10CFM10PGM10CGM10PIM10CIM10CSM10CHM10PE100"
    "PEintCBM10PB100PBintCRM10PR100PRintCgM10Pg100Pgint";
static_assert(kKnownCombinations.size() == 21 * kAttributesLength);

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

bool IsKnownCombination(std::string_view attributes) {
  std::size_t count = kKnownCombinations.size() / kAttributesLength;
  for (std::size_t k = 0; k < count; ++k) {
    if (kKnownCombinations.substr(k * kAttributesLength, kAttributesLength) == attributes) {
      return true;
    }
  }
  return false;
}

std::string SupportWarningText(std::string_view platform, std::string_view language,
                               std::string_view version) {
  const std::array<std::string, 6> lines = {
      "This combination of attributes is not officially supported by ScummVM.",
      "Are you sure you want to update the attributes with these values?",
      "",
      "Platform:\t  " + std::string(platform),
      "Language: " + std::string(language),
      "Version: \t  " + std::string(version),
  };
  std::string text = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) text.append(kLineBreak).append(lines[i]);
  return text;
}

void CheckAttributesSupported(Ui& ui, OperationState& state) {
  state.SupportedByScummVM = 0;
  if (IsKnownCombination(ui.AttributesCaption())) return;
  std::string text = SupportWarningText(ui.Selection(AttributeList::kPlatform).text,
                                        ui.Selection(AttributeList::kLanguage).text,
                                        ui.Selection(AttributeList::kVersion).text);
  state.SupportedByScummVM =
      static_cast<std::int16_t>(ui.AskOkCancel(std::string(kWarningTitle), text));
}

}  // namespace tarvik
