#pragma once
// The attributes panel: the three lists, the attributes string's label and the information
// label, as the panel's rules see them, and the panel's own rules over them.

#include <cstddef>
#include <string>
#include <string_view>

#include "attributes/attributes_state.h"

namespace tarvik {

enum class AttributeList { kPlatform, kLanguage, kVersion };

// The entry selected in a drop-down list; index -1 and empty text when none is.
struct ListSelection {
  int index = -1;
  std::string text;
};

// What the panel's rules read from the panel and show on it. The window's logic implements it.
class AttributesPanel {
 public:
  virtual ~AttributesPanel() = default;

  virtual ListSelection Selection(AttributeList list) const = 0;
  virtual std::string AttributesCaption() const = 0;
  // Sets the caption of the attributes string's label; runs that label's change handling.
  virtual void SetAttributesCaption(const std::string& caption) = 0;
  virtual void SetInformationCaption(const std::string& caption) = 0;
};

// How many characters (not bytes) a text in UTF-8 holds.
std::size_t CharacterCount(std::string_view text);

// The commit's steps after the typed text is in the label and the box is hidden: a caption
// of any length other than 5 characters is replaced by a fresh composition from the lists;
// then attributes_string takes the caption, and it is described and shown. Any five
// characters are taken as they are, and the lists do not move to match them.
void CommitAttributesCaption(AttributesPanel& panel, AttributesState& state);

}  // namespace tarvik
