/*
 * Converts between twips and pixels, rounding halves away from zero: 22.5 twips give 2 pixels.
 */
#include "window/twips.h"

#include <cmath>

namespace tarvik::window {

int PixelsOf(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

double TwipsOf(int pixels) { return static_cast<double>(pixels) * kTwipsPerPixel; }

}  // namespace tarvik::window
