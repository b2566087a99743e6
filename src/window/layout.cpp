/*
 * Finds a control's row in the layout table by a linear search for its exact name.
 */
#include "window/layout.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tarvik::window {

const ControlRow& RowOf(std::string_view name) {
  auto row = std::find_if(kControls.begin(), kControls.end(),
                          [name](const ControlRow& control) { return control.name == name; });
  // An unknown name is a mistake in the program, so it throws rather than returning a placeholder
  // row.
  if (row == kControls.end()) throw std::logic_error("no row for " + std::string(name));
  return *row;
}

}  // namespace tarvik::window
