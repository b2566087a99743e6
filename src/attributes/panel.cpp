/*
 * Settles a typed attributes caption into the shared state and remembers which attributes option
 * is selected. A commit reads the label, composes afresh if the length is wrong, and ends with the
 * description.
 */
#include "attributes/panel.h"

#include <algorithm>

#include "attributes/composition.h"
#include "attributes/description.h"
#include "settings/settings.h"

namespace tarvik {

std::size_t CharacterCount(std::string_view text) {
  // Every byte but a continuation byte (10xxxxxx) begins a character.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    // "é" is C3 A9 in UTF-8: C3 masks to C0 and counts, A9 masks to 80 and does not, so two bytes
    // make one character.
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

void CommitAttributesCaption(Ui& ui, AttributesState& state) {
  if (CharacterCount(ui.AttributesCaption()) != kAttributesLength) ComposeAttributes(ui, state);
  // The caption is read again because ComposeAttributes may just have replaced it.
  state.AttributesString = ui.AttributesCaption();
  ShowAttributesDescription(ui, state);
}

int SelectedAttributesOption(const Ui& ui) {
  for (int index = 0; index < kOptionNewAttributes; ++index) {
    if (ui.OptionSelected(index)) return index;
  }
  return kOptionNewAttributes;
}

void StoreAttributesOption(const Ui& ui, SettingsStore& store) {
  StoreSetting(store, kSettingAttributesOption, SelectedAttributesOption(ui));
}

}  // namespace tarvik
