#pragma once
// The attributes panel's state, under the names the panel's handling uses; the window keeps it
// for the whole run.

#include <optional>
#include <string>

#include "core/ui.h"

namespace tarvik {

struct AttributesState {
  // The five-character attributes string and its description, as last composed or typed.
  std::string attributes_string;
  std::string information_string;
  // The answer of the last support check: none when it asked nothing.
  std::optional<Answer> supported_by_scummvm;
};

}  // namespace tarvik
