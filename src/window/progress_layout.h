#pragma once
// The progress layout: where the overall bar, the button row and the status line go, and how
// tall the window is, with or without the per-file bar. All in twips.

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

// The layout for the value of "Show progress per file (slower)": 0 gives the short layout,
// any other value the tall one. Computed from where the per-file bar stands and how tall
// the status line is.
ProgressLayout ComputeProgressLayout(int show_progress_value, float current_top,
                                     float status_height);

}  // namespace tarvik::window
