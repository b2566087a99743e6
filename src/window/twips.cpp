/*
 * Converts between the layout's twips and the whole pixels of Qt's widgets; setting rounds to the
 * nearest pixel, so a value read back may differ slightly.
 */
#include "window/twips.h"

#include <QWidget>
#include <cmath>

namespace tarvik::window {

int PixelsOf(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

double TwipsOf(int pixels) { return static_cast<double>(pixels) * kTwipsPerPixel; }

void SetTopTwips(QWidget& control, float top) { control.move(control.x(), PixelsOf(top)); }

float TopTwips(const QWidget& control) { return static_cast<float>(TwipsOf(control.y())); }

float HeightTwips(const QWidget& control) { return static_cast<float>(TwipsOf(control.height())); }

void SetOuterHeightTwips(QWidget& window, float outer_height) {
  // Qt's fixed size leaves out the title bar and borders, so the frame's share comes off first;
  // OuterHeightTwips adds it again.
  int client_height = PixelsOf(outer_height - kFrameTopTwips - kFrameBottomTwips);
  window.setFixedSize(PixelsOf(kClientWidthTwips), client_height);
}

float OuterHeightTwips(const QWidget& window) {
  return static_cast<float>(TwipsOf(window.height()) + kFrameTopTwips + kFrameBottomTwips);
}

}  // namespace tarvik::window
