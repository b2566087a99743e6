/*
 * Refuses numbers outside the bar's limits, and calls the listener only once the new state is
 * stored.
 */
#include "core/progress_bar.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

bool ProgressBar::SetMax(float max) {
  if (!std::isfinite(max) || max < 0.0f) return false;
  max_ = max;
  value_ = std::min(value_, max_);
  Changed(Change::kMax);
  return true;
}

bool ProgressBar::SetValue(float value) {
  // Written in the negative so that NaN is refused too.
  if (!(value >= min_ && value <= max_)) return false;
  value_ = value;
  Changed(Change::kValue);
  return true;
}

bool ProgressBar::Advance(float step) {
  float origin = value_ == min_ ? 0.0f : value_;
  return SetValue(origin + step);
}

}  // namespace tarvik
