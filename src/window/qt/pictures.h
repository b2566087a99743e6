#pragma once
// The window's three pictures, drawn in code: the window icon, the picture in the top left
// corner and the Browse button's folder.

#include <QColor>
#include <QIcon>
#include <QImage>

namespace tarvik::window {

inline constexpr int kTitlePictureWidth = 120;
inline constexpr int kTitlePictureHeight = 100;
inline constexpr int kBrowseWidth = 17;
inline constexpr int kBrowseHeight = 14;

// Two images, 32 x 32 and 16 x 16, 32 bits per pixel.
QIcon WindowIcon();
// The window icon's picture, `size` x `size`, 32 bits per pixel with transparency.
QImage IconImage(int size);
// An island with a seaplane over the sea at dusk, 120 x 100, 24 bits per pixel.
QImage TitlePicture();
// An open folder on the button's face colour, 17 x 14, 24 bits per pixel.
QImage BrowsePicture(const QColor& face);

}  // namespace tarvik::window
