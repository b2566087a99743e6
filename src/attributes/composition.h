#pragma once
// The attributes string: a platform letter, a language letter and a version suffix
// ("CEM10": PC CD-Rom, English, full game), composed from the three lists of the panel.

#include <array>
#include <optional>
#include <string_view>

#include "attributes/attributes_state.h"
#include "attributes/panel.h"
#include "io/error.h"

namespace tarvik {

// The length of a whole attributes string: platform letter, language letter, version suffix.
inline constexpr std::size_t kAttributesLength = 5;

// The entries of the three lists, index 0 first, as the window fills them.
inline constexpr std::array<std::string_view, 3> kPlatformEntries = {"Amiga", "PC CD-Rom",
                                                                     "PC Floppy"};
inline constexpr std::array<std::string_view, 9> kLanguageEntries = {"Brazilian Portugese",
                                                                     "English",
                                                                     "French",
                                                                     "German",
                                                                     "Greek",
                                                                     "Hebrew",
                                                                     "Italian",
                                                                     "Russian",
                                                                     "Spanish"};
inline constexpr std::array<std::string_view, 3> kVersionEntries = {"Demo", "Full game",
                                                                    "Interview"};

// What each platform entry puts in front of the string and each version entry appends,
// by the entry's index.
inline constexpr std::array<std::string_view, 3> kPlatformLetters = {"a", "C", "P"};
inline constexpr std::array<std::string_view, 3> kVersionSuffixes = {"100", "M10", "int"};

// The letter of a language name, matched exactly and with case; none for an unknown name.
std::optional<std::string_view> LanguageLetter(std::string_view language);

// The first language name whose letter this is; none for a letter of no language.
std::optional<std::string_view> LanguageName(std::string_view letter);

// Whether `text` can stand as an attributes string in a file: exactly five printable ASCII
// characters. Fails with the reason otherwise.
Status CheckAttributesText(std::string_view text);

// The platform letter or version suffix of a list index; empty for -1 (nothing selected)
// and any other index outside the list.
std::string_view PlatformLetter(int index);
std::string_view VersionSuffix(int index);

// Composes attributes_string from the lists' selections and shows it in the attributes
// string's label. A language text that names no language keeps the old content in place of
// the letter, so a list without a selection can leave a string of another length.
void ComposeAttributes(AttributesPanel& panel, AttributesState& state);

}  // namespace tarvik
