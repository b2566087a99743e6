/*
 * Converts widget geometry between pixels and twips; a value set and read back comes out in whole
 * pixels, that is, in steps of 15 twips.
 */
#include "window/qt/qt_twips.h"

#include <QWidget>

namespace tarvik::window {

void SetTopTwips(QWidget& control, float top) { control.move(control.x(), PixelsOf(top)); }

float TopTwips(const QWidget& control) { return static_cast<float>(TwipsOf(control.y())); }

void SetOuterHeightTwips(QWidget& window, float outer_height) {
  window.setFixedSize(PixelsOf(kClientWidthTwips), PixelsOf(ClientHeightTwips(outer_height)));
}

float OuterHeightTwips(const QWidget& window) {
  // A client area 400 pixels high gives 6000 + 330 + 45 = 6375.
  return static_cast<float>(TwipsOf(window.height()) + kFrameTopTwips + kFrameBottomTwips);
}

}  // namespace tarvik::window
