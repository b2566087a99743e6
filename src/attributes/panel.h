#pragma once
// The attributes panel's own rules: the commit of a string typed over the attributes
// string's label, and the store of the selected attributes option.

#include <cstddef>
#include <string_view>

#include "attributes/attributes_state.h"
#include "core/ui.h"
#include "settings/settings_store.h"

namespace tarvik {

// How many characters (not bytes) a text in UTF-8 holds.
std::size_t CharacterCount(std::string_view text);

// The commit's steps after the typed text is in the label and the box is hidden: a caption
// of any length other than 5 characters is replaced by a fresh composition from the lists;
// then AttributesString takes the caption, and it is described and shown. Any five
// characters are taken as they are, and the lists do not move to match them.
void CommitAttributesCaption(Ui& ui, AttributesState& state);

// The option that counts as selected: the first of 0, 1 and 2 that is, else 3.
int SelectedAttributesOption(const Ui& ui);
// Stores that option under "Attributes option"; failures are ignored.
void StoreAttributesOption(const Ui& ui, SettingsStore& store);

}  // namespace tarvik
