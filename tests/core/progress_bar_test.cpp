/*
 * Pins down the rules of ProgressBar: a value is taken only from Min to Max, a refused one changes
 * nothing, and the listener hears of changes that took effect. Advance keeps a count that starts
 * at zero although the bar itself starts at Min, slightly above zero.
 */
#include "core/progress_bar.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(ProgressBar, StartsAtItsLaidOutRange) {
  ProgressBar bar;
  EXPECT_FLOAT_EQ(bar.Min(), 0.0001f);
  EXPECT_FLOAT_EQ(bar.Max(), 100.0f);
  EXPECT_FLOAT_EQ(bar.Value(), bar.Min());
}

struct ValueCase {
  const char* name;
  float max;
  float value;
  // Both the result expected from SetValue and the choice between the new and the old value
  // afterwards.
  bool taken;
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class ProgressBarValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ProgressBarValue, RefusesValuesOutsideMinToMax) {
  ProgressBar bar;
  ASSERT_TRUE(bar.SetMax(GetParam().max));
  float before = bar.Value();
  EXPECT_EQ(bar.SetValue(GetParam().value), GetParam().taken);
  EXPECT_FLOAT_EQ(bar.Value(), GetParam().taken ? GetParam().value : before);
}

// Zero is refused because Min is 0.0001. With a Max of 0 even Min lies above the range, so such a
// bar cannot be set back to Min.
INSTANTIATE_TEST_SUITE_P(Rules, ProgressBarValue,
                         ::testing::Values(ValueCase{"AtMax", 3, 3, true},
                                           ValueCase{"AboveMax", 3, 3.5f, false},
                                           ValueCase{"AtMin", 3, 0.0001f, true},
                                           ValueCase{"Zero", 3, 0, false},
                                           ValueCase{"Negative", 3, -1, false},
                                           ValueCase{"MinAboveAnEmptyMax", 0, 0.0001f, false}),
                         [](const auto& info) { return info.param.name; });

TEST(ProgressBar, AcceptsAMaxOfZeroAndRefusesANegativeOne) {
  ProgressBar bar;
  EXPECT_TRUE(bar.SetMax(0));
  EXPECT_FLOAT_EQ(bar.Max(), 0);
  // The refused call must leave the Max of 0 from before in place.
  EXPECT_FALSE(bar.SetMax(-1));
  EXPECT_FLOAT_EQ(bar.Max(), 0);
}

TEST(ProgressBar, TellsItsListenerWhatChanged) {
  ProgressBar bar;
  std::vector<ProgressBar::Change> changes;
  bar.SetListener(
      [&](const ProgressBar&, ProgressBar::Change change) { changes.push_back(change); });
  bar.SetMax(10);
  bar.SetValue(5);
  bar.SetValue(50);  // refused: not shown, nothing to repaint
  EXPECT_EQ(changes, (std::vector{ProgressBar::Change::kMax, ProgressBar::Change::kValue}));
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// Counting from Value would give 1.0001 after the first step; the exact comparisons below rule
// that out.
TEST(ProgressBar, AdvancesCountFromZeroWhileTheBarStandsAtMin) {
  ProgressBar bar;
  ASSERT_TRUE(bar.SetMax(3));
  std::vector<float> values;
  for (int i = 0; i < 4; ++i) {
    bar.Advance(1);
    values.push_back(bar.Value());
  }
  EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 3}));  // the fourth would pass Max: not shown
  // Setting the bar to Min also starts the count again, otherwise the next step would go on from
  // the first run.
  bar.SetValue(bar.Min());
  bar.Advance(1);
  EXPECT_EQ(bar.Value(), 1);  // a second run counts the same
}

}  // namespace
}  // namespace tarvik
