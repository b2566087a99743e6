/*
 * Decides whether an attributes string is among the known combinations and words the warning for
 * one that is not. The panel's check asks the user through the Ui and keeps the answer in the
 * state, while SupportWarningLineFor builds its line from the string alone, turning each code back
 * into a list entry or language name.
 */
#include "attributes/support_check.h"

#include <algorithm>
#include <array>

#include "attributes/composition.h"

namespace tarvik {
namespace {

// The known combinations, one after the other with nothing between them.
constexpr std::string_view kKnownCombinations =
    "PEM10CEM10PFM10CFM10PGM10CGM10PIM10CIM10CSM10CHM10PE100"
    "PEintCBM10PB100PBintCRM10PR100PRintCgM10Pg100Pgint";
// Catches at compile time a combination added or mistyped with a wrong length, which would shift
// every later one off its five-character slot. The count of 21 must change with the list.
static_assert(kKnownCombinations.size() == 21 * kAttributesLength);

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

bool IsKnownCombination(std::string_view attributes) {
  std::size_t count = kKnownCombinations.size() / kAttributesLength;
  for (std::size_t k = 0; k < count; ++k) {
    // Steps go by whole slots, so "M10CE", which spans the first two entries, is not taken as
    // known. A string of another length equals no slot.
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
  // The break goes before each line but the first, so the text does not end with one.
  for (std::size_t i = 1; i < lines.size(); ++i) text.append(kLineBreak).append(lines[i]);
  return text;
}

namespace {

// The entry of `entries` whose code in `codes` is `code`, or the code itself.
template <std::size_t N>
std::string EntryNamed(const std::array<std::string_view, N>& entries,
                       const std::array<std::string_view, N>& codes, std::string_view code) {
  // Entries and codes are paired by index, and the shared N makes the compiler refuse arrays of
  // different lengths.
  for (std::size_t i = 0; i < N; ++i) {
    if (codes[i] == code) return std::string(entries[i]);
  }
  return std::string(code);
}

}  // namespace

std::string SupportWarningLineFor(std::string_view attributes) {
  std::string_view platform = attributes.substr(0, 1);
  // substr throws when its start lies beyond the end, so the start is held to the size. A string
  // that is too short then gives empty parts.
  std::string_view language = attributes.substr(std::min<std::size_t>(1, attributes.size()), 1);
  // All that follows the second character counts as the version: "PSM10" splits into "P", "S" and
  // "M10", named PC Floppy, Spanish and Full game.
  std::string_view version = attributes.substr(std::min<std::size_t>(2, attributes.size()));
  return "ScummVM does not support " + std::string(attributes) + " (platform " +
         EntryNamed(kPlatformEntries, kPlatformLetters, platform) + ", language " +
         std::string(LanguageName(language).value_or(language)) + ", version " +
         EntryNamed(kVersionEntries, kVersionSuffixes, version) + ")";
}

void CheckAttributesSupported(const AttributesPanel& panel, Ui& ui, AttributesState& state) {
  // Clearing first keeps an answer from an earlier check from standing when the combination is
  // known and nothing is asked.
  state.supported_by_scummvm.reset();
  if (IsKnownCombination(panel.AttributesCaption())) return;
  // The names come from the lists, while the test above reads the caption. After typing, the two
  // can differ, because the lists do not follow the typed text.
  std::string text = SupportWarningText(panel.Selection(AttributeList::kPlatform).text,
                                        panel.Selection(AttributeList::kLanguage).text,
                                        panel.Selection(AttributeList::kVersion).text);
  state.supported_by_scummvm = ui.AskOkCancel(std::string(kWarningTitle), text);
}

}  // namespace tarvik
