#pragma once
// The progress layout: where the overall bar, the button row and the status line go, and how
// tall the window is, with or without the per-file bar. All in twips.

#include "settings/settings.h"

namespace tarvik::window {

// The fixed distances of the layout.
inline constexpr float kCurrentToAllTwips = 240;
inline constexpr float kAllToButtonsTwips = 270;
inline constexpr float kButtonsToStatusTwips = 590;
inline constexpr float kStatusToOuterBottomTwips = 340;

struct ProgressLayout {
  bool current_visible;
  float all_top;
  float buttons_top;
  float status_top;
  float outer_height;  // title bar and borders included
};

// The layout for the state of "Show progress per file (slower)": unchecked gives the short
// layout, checked or dimmed the tall one. Computed from where the per-file bar stands and how
// tall the status line is.
ProgressLayout ComputeProgressLayout(CheckState show_progress, float current_top,
                                     float status_height);

}  // namespace tarvik::window
