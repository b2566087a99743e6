#include "window/progress_layout.h"

namespace tarvik::window {

ProgressLayout ComputeProgressLayout(CheckState show_progress, float current_top,
                                     float status_height) {
  ProgressLayout layout{};
  layout.current_visible = show_progress != CheckState::kUnchecked;
  layout.all_top = layout.current_visible ? current_top + kCurrentToAllTwips : current_top;
  layout.buttons_top = layout.all_top + kAllToButtonsTwips;
  layout.status_top = layout.buttons_top + kButtonsToStatusTwips;
  layout.outer_height = layout.status_top + status_height + kStatusToOuterBottomTwips;
  return layout;
}

}  // namespace tarvik::window
