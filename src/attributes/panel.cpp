/*
 * Settles what was typed as the attributes string: keeps it or composes a new one, then stores and
 * describes it.
 */
#include "attributes/panel.h"

#include <algorithm>

#include "attributes/composition.h"
#include "attributes/description.h"

namespace tarvik {

std::size_t CharacterCount(std::string_view text) {
  // Every byte but a continuation byte (10xxxxxx) begins a character.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

void CommitAttributesCaption(AttributesPanel& panel, AttributesState& state) {
  if (CharacterCount(panel.AttributesCaption()) != kAttributesLength) {
    ComposeAttributes(panel, state);
  }
  // The caption is read again here, since composing may have replaced it.
  state.attributes_string = panel.AttributesCaption();
  ShowAttributesDescription(panel, state);
}

}  // namespace tarvik
