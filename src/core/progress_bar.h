#pragma once
// The model behind each of the window's two progress bars.

#include <functional>

namespace tarvik {

class ProgressBar {
 public:
  enum class Change { kMax, kValue };
  using Listener = std::function<void(const ProgressBar&, Change)>;

  static constexpr float kStartMin = 0.0001f;
  static constexpr float kStartMax = 100.0f;

  float Min() const { return min_; }
  float Max() const { return max_; }
  float Value() const { return value_; }

  // Accepts any maximum of 0 or more, 0 included (an empty table, an empty file), even
  // below Min; refuses a negative or undefined one. A value above the new maximum comes down
  // to it. Answers whether the bar took the maximum.
  bool SetMax(float max);
  // Refuses a value outside Min..Max, which then is not shown. Answers whether it was taken.
  bool SetValue(float value);

  // Adds `step` to the value, as "Value becomes Value + step"; a bar that stands at Min
  // counts from 0, so that the values run step, 2 x step, ... and the last one can reach Max
  // exactly. A value the bar refuses is not shown. Answers whether it was taken.
  bool Advance(float step);

  // Called after every change that the bar took, so that a view can repaint.
  void SetListener(Listener listener) { listener_ = std::move(listener); }

 private:
  void Changed(Change change) const {
    if (listener_) listener_(*this, change);
  }

  float min_ = kStartMin;
  float max_ = kStartMax;
  float value_ = kStartMin;
  Listener listener_;
};

}  // namespace tarvik
