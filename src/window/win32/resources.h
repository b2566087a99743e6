#pragma once
// The numbers of the window's resources (its icon and pictures), shared by the resource script
// and the code that loads them.

#define TARVIK_ICON_RESOURCE 1
#define TARVIK_TITLE_PICTURE_RESOURCE 2
#define TARVIK_BROWSE_RESOURCE 3

#ifdef __cplusplus
namespace tarvik::window {
inline constexpr int kIconResource = TARVIK_ICON_RESOURCE;
inline constexpr int kTitlePictureResource = TARVIK_TITLE_PICTURE_RESOURCE;
inline constexpr int kBrowseResource = TARVIK_BROWSE_RESOURCE;
}  // namespace tarvik::window
#endif
