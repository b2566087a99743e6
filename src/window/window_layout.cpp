/*
 * Finds design rows by control name, converts between twips and pixels, and stacks the progress
 * bars, buttons and status line so that each top follows from the one above.
 */
#include "window/window_layout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "window/progress_layout.h"

namespace tarvik::window {

const ControlPlace& PlaceOf(std::string_view name) {
  auto row = std::find_if(kControlPlaces.begin(), kControlPlaces.end(),
                          [name](const ControlPlace& place) { return place.name == name; });
  // A missing place ends in an exception, since a returned reference must have a row behind it.
  if (row == kControlPlaces.end()) throw std::logic_error("no place for " + std::string(name));
  return *row;
}

const ControlLook* LookOf(std::string_view name) {
  auto row = std::find_if(kControlLooks.begin(), kControlLooks.end(),
                          [name](const ControlLook& look) { return look.name == name; });
  return row == kControlLooks.end() ? nullptr : &*row;
}

int PixelsOf(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

double TwipsOf(int pixels) { return static_cast<double>(pixels) * kTwipsPerPixel; }

ProgressLayout ComputeProgressLayout(int show_progress_value, float current_top,
                                     float status_height) {
  ProgressLayout layout{};
  layout.current_visible = show_progress_value != 0;
  // Hidden, the current bar gives up its place: the other bar takes its top, and all below moves
  // up by kCurrentToAllTwips, the outer height included.
  layout.all_top = layout.current_visible ? current_top + kCurrentToAllTwips : current_top;
  layout.buttons_top = layout.all_top + kAllToButtonsTwips;
  layout.status_top = layout.buttons_top + kButtonsToStatusTwips;
  layout.outer_height = layout.status_top + status_height + kStatusToOuterBottomTwips;
  return layout;
}

}  // namespace tarvik::window
