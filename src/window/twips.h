#pragma once
// Twips, the unit the window's places and sizes are given in, and the window's frame in it.

class QWidget;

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

// Moves a control to `top` twips from its container's top; its left, width and height stay.
void SetTopTwips(QWidget& control, float top);
float TopTwips(const QWidget& control);
float HeightTwips(const QWidget& control);

// Sets the window's client area so that its outer height, title bar and borders counted, is
// `outer_height` twips; the width is the client width above.
void SetOuterHeightTwips(QWidget& window, float outer_height);
float OuterHeightTwips(const QWidget& window);

}  // namespace tarvik::window
