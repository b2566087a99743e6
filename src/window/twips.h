#pragma once
// Twips, the unit the window's places and sizes are given in, and the window's frame in it.

namespace tarvik::window {

// Positions and sizes are in twips, 15 to a device-independent pixel.
inline constexpr int kTwipsPerPixel = 15;

// The width of the window's client area, and the title bar and borders around it that the
// window's outer height counts.
inline constexpr int kClientWidthTwips = 6990;
inline constexpr int kFrameTopTwips = 330;
inline constexpr int kFrameSideTwips = 45;
inline constexpr int kFrameBottomTwips = 45;

// Twips to device-independent pixels, to the nearest pixel, and back.
int PixelsOf(double twips);
double TwipsOf(int pixels);

// The height of the client area, in twips, of a window whose outer height is `outer_height`.
inline float ClientHeightTwips(float outer_height) {
  return outer_height - kFrameTopTwips - kFrameBottomTwips;
}

}  // namespace tarvik::window
