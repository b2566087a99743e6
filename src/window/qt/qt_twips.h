#pragma once
// Places and sizes of Qt widgets in twips.

#include "window/twips.h"

class QWidget;

namespace tarvik::window {

// Moves a control to `top` twips from its container's top; its left, width and height stay.
void SetTopTwips(QWidget& control, float top);
float TopTwips(const QWidget& control);

// Sets the window's client area so that its outer height, title bar and borders counted, is
// `outer_height` twips; the width is the client width.
void SetOuterHeightTwips(QWidget& window, float outer_height);
float OuterHeightTwips(const QWidget& window);

}  // namespace tarvik::window
