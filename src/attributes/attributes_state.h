#pragma once
// The attributes panel's state, under the names the panel's handling uses; the window keeps it
// for the whole run.

#include <cstdint>
#include <string>

namespace tarvik {

struct AttributesState {
  // The five-character attributes string and its description, as last composed or typed.
  std::string AttributesString;
  std::string InformationString;
  // The answer of the last support check: 0 when it asked nothing, else the question's answer.
  std::int16_t SupportedByScummVM = 0;
};

}  // namespace tarvik
