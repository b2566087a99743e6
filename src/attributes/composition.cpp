/*
 * Translates between the panel's list selections and the short codes that make up an attributes
 * string, and tests whether a text may serve as one. Languages are looked up by name or letter in
 * one table, while platforms and versions are picked by list index from arrays in the header.
 * ComposeAttributes joins the three parts in the shared state and then hands the result to the
 * panel.
 */
#include "attributes/composition.h"

#include <algorithm>
#include <string>

namespace tarvik {
namespace {

struct Language {
  std::string_view name;
  std::string_view letter;
};

// Every language the attributes string can name, looked up in this order.
constexpr std::array<Language, 35> kLanguages = {{
    {"Afrikaans", "A"},  {"Arabic", "a"},    {"Brazilian Portugese", "B"},
    {"Bulgarian", "b"},  {"Chinese", "C"},   {"Croatian", "c"},
    {"Danish", "D"},     {"Dutch", "d"},     {"English", "E"},
    {"Estonian", "e"},   {"Finnish", "f"},   {"French", "F"},
    {"German", "G"},     {"Greek", "g"},     {"Hebrew", "H"},
    {"Hungarian", "h"},  {"Italian", "I"},   {"Japanese", "J"},
    {"Korean", "K"},     {"Kurdish", "k"},   {"Latvian", "L"},
    {"Lithuanian", "l"}, {"Moroccan", "M"},  {"Norwegian", "N"},
    {"Polish", "P"},     {"Portugese", "p"}, {"Romanian", "r"},
    {"Russian", "R"},    {"Serbian", "s"},   {"Spanish", "S"},
    {"Thai", "T"},       {"Turkish", "t"},   {"Ukrainian", "U"},
    {"Vietnamese", "V"}, {"Welsh", "W"},
}};

// An index outside the array, such as the -1 of a list without a selection, gives an empty view,
// so that part adds nothing to the composed string.
template <std::size_t N>
std::string_view EntryAt(const std::array<std::string_view, N>& entries, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) return {};
  return entries[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<std::string_view> LanguageLetter(std::string_view language) {
  auto found = std::find_if(kLanguages.begin(), kLanguages.end(),
                            [language](const Language& row) { return row.name == language; });
  if (found == kLanguages.end()) return std::nullopt;
  return found->letter;
}

std::optional<std::string_view> LanguageName(std::string_view letter) {
  // The comparison must keep case, since many letters differ only by it: "G" is German and "g" is
  // Greek.
  auto found = std::find_if(kLanguages.begin(), kLanguages.end(),
                            [letter](const Language& row) { return row.letter == letter; });
  if (found == kLanguages.end()) return std::nullopt;
  return found->name;
}

Status CheckAttributesText(std::string_view text) {
  constexpr char kFirstPrintable = ' ';
  constexpr char kLastPrintable = '~';
  if (text.size() != kAttributesLength) {
    return Error{
        "", "an attributes string has exactly five characters, not " + std::to_string(text.size()),
        ErrorKind::kFormat};
  }
  for (char c : text) {
    // The length above counts bytes, so a four-character text with one two-byte UTF-8 letter gets
    // this far. It fails here whether char is signed or not: such bytes are either negative or
    // above '~'.
    if (c < kFirstPrintable || c > kLastPrintable) {
      return Error{"", "an attributes string holds printable ASCII characters only",
                   ErrorKind::kFormat};
    }
  }
  return {};
}

std::string_view PlatformLetter(int index) { return EntryAt(kPlatformLetters, index); }

std::string_view VersionSuffix(int index) { return EntryAt(kVersionSuffixes, index); }

void ComposeAttributes(AttributesPanel& panel, AttributesState& state) {
  std::string& attributes = state.attributes_string;
  if (auto letter = LanguageLetter(panel.Selection(AttributeList::kLanguage).text)) {
    attributes = *letter;
  }
  // The language letter is already in place, so the platform goes before it and the version after
  // it: "E" becomes "CE" for index 1, then "CEM10" for version index 1.
  attributes.insert(0, PlatformLetter(panel.Selection(AttributeList::kPlatform).index));
  attributes.append(VersionSuffix(panel.Selection(AttributeList::kVersion).index));
  // This comes last because setting the caption runs the label's change handling, which describes
  // the string held in the state.
  panel.SetAttributesCaption(attributes);
}

}  // namespace tarvik
