/*
 * Holds two constant tables joined by nothing but the control's name: one says where a control
 * goes, the other how it looks. PlaceOf and LookOf search them for that name, so a renamed control
 * must change in both tables and at every lookup. Places count from the control's container, and
 * PixelsOf turns them into pixels by dividing by 15. Row order and tab order are separate things.
 */
#pragma once
// The window's design: every control with its container, place and size in twips, tab
// position, text, colours and font. The window is built from these tables.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik::window {

// Positions and sizes are in twips, 15 to a device-independent pixel.
inline constexpr int kTwipsPerPixel = 15;

// The design's client area, and the frame around it that the window's outer height counts.
inline constexpr int kClientWidthTwips = 6990;
// All three frame values are whole pixels, 330 / 15 = 22 and 45 / 15 = 3, so PixelsOf loses
// nothing on them.
inline constexpr int kFrameTopTwips = 330;
inline constexpr int kFrameSideTwips = 45;
inline constexpr int kFrameBottomTwips = 45;

// What a control's left and top are measured from. CheckBackup at 180, 1600 in FrameSettings,
// itself at 3530, 1620 in the window, lies at 3710, 3220 of the window.
enum class Container { kWindow, kFrameSettings, kFrameAttributes };

// Lies outside the tab positions 0 to 18, which the table gives out once each.
inline constexpr int kNoTabStop = -1;

struct ControlPlace {
  // The lookup key, compared whole and with case; the index in "OptionAttributes(0)" is part of
  // it. Of two rows with one name, PlaceOf would find only the first.
  std::string_view name;
  Container container;
  int left;
  int top;
  int width;
  int height;
  // Independent of the row order: OptionAttributes(3) stands before OptionAttributes(0) in the
  // table, yet has tab position 9 against its 6.
  int tab;
};

// In the order in which the window creates them; a frame before the controls it holds.
inline constexpr std::array<ControlPlace, 35> kControlPlaces{{
    {"FrameSettings", Container::kWindow, 3530, 1620, 3390, 2160, kNoTabStop},
    {"CheckShowProgressCurrent", Container::kFrameSettings, 180, 1160, 3015, 255, 10},
    {"CheckBackup", Container::kFrameSettings, 180, 1600, 2055, 255, 12},
    {"CheckUpdateDataFile", Container::kFrameSettings, 180, 1380, 2535, 255, 11},
    {"OptionAttributes(3)", Container::kFrameSettings, 180, 930, 2655, 195, 9},
    {"OptionAttributes(2)", Container::kFrameSettings, 180, 720, 2535, 195, 8},
    {"OptionAttributes(1)", Container::kFrameSettings, 180, 510, 2655, 195, 7},
    {"OptionAttributes(0)", Container::kFrameSettings, 180, 300, 2775, 195, 6},
    {"CheckAlwaysOnTop", Container::kFrameSettings, 180, 1830, 1340, 255, 13},
    {"btnExit", Container::kWindow, 5820, 4710, 1100, 600, 18},
    {"btnAbout", Container::kWindow, 4740, 4710, 1100, 600, 17},
    {"btnHelp", Container::kWindow, 3660, 4710, 1100, 600, 16},
    {"btnInsert", Container::kWindow, 1860, 4710, 1815, 600, 15},
    {"btnExtract", Container::kWindow, 60, 4710, 1815, 600, 14},
    {"FrameAttributes", Container::kWindow, 60, 1620, 3390, 2160, kNoTabStop},
    {"TextInputAttributes", Container::kFrameAttributes, 120, 1920, 1920, 285, 5},
    {"ComboVersion", Container::kFrameAttributes, 1280, 970, 1920, 315, 4},
    {"ComboPlatform", Container::kFrameAttributes, 1280, 280, 1920, 315, 2},
    {"ComboLanguage", Container::kFrameAttributes, 1280, 630, 1920, 315, 3},
    {"LabelInformation", Container::kFrameAttributes, 1275, 1660, 2055, 420, kNoTabStop},
    {"LabelInformationLabel", Container::kFrameAttributes, 60, 1660, 1155, 255, kNoTabStop},
    {"LabelAttributesString", Container::kFrameAttributes, 1280, 1360, 1700, 255, kNoTabStop},
    {"LabelAttributesStringLabel", Container::kFrameAttributes, 60, 1360, 1155, 255, kNoTabStop},
    {"LabelPlatform", Container::kFrameAttributes, 60, 340, 1155, 255, kNoTabStop},
    {"LabelLanguage", Container::kFrameAttributes, 60, 680, 1155, 255, kNoTabStop},
    {"LabelVersion", Container::kFrameAttributes, 60, 1020, 1155, 255, kNoTabStop},
    {"btnBrowse", Container::kWindow, 60, 3855, 340, 300, 0},
    {"ProgressAll", Container::kWindow, 60, 4440, 6855, 195, kNoTabStop},
    {"TextFilename", Container::kWindow, 465, 3855, 6450, 290, 1},
    {"ProgressCurrent", Container::kWindow, 60, 4200, 6855, 195, kNoTabStop},
    {"LabelInfo", Container::kWindow, 120, 5300, 6375, 240, kNoTabStop},
    {"Image1", Container::kWindow, 60, 60, 1830, 1530, kNoTabStop},
    {"Logo", Container::kWindow, 1800, 240, 5175, 1215, kNoTabStop},
    {"About", Container::kWindow, 2160, 180, 4575, 1380, kNoTabStop},
    {"Help", Container::kWindow, 2160, 180, 4575, 1380, kNoTabStop},
}};

// Colours as 0xRRGGBB.
using Colour = std::uint32_t;
// The byte order matters: read with red and blue swapped, this would be a light red. The top byte
// is zero, so code that takes it for alpha would see a transparent colour.
inline constexpr Colour kWindowBlue = 0x8080FF;
inline constexpr Colour kLightBlue = 0xC0C0FF;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kFilenameText = 0x000040;
inline constexpr Colour kNavy = 0x000080;
// The two sides of a sunken or etched edge.
inline constexpr Colour kEdgeShadow = 0x808080;
inline constexpr Colour kEdgeLight = 0xFFFFFF;

// A row names its font by kind instead of holding a font object, which keeps the table a
// compile-time constant.
enum class FontKind {
  kDefault,  // the window's dialog font
  kBold,     // "MS Sans Serif", 8.25 points, bold
  kLogo,     // "Book Antiqua", 48 points, bold
  kInfo,     // "MS Reference Sans Serif", 8.25 points
};

enum class Alignment { kLeft, kRight, kCentre };

struct ControlLook {
  std::string_view name;
  std::string_view text;
  // Empty means that the row sets no colour. Zero couldn't stand for that, because it is kBlack,
  // which ComboVersion asks for as its text colour.
  std::optional<Colour> background;
  std::optional<Colour> foreground;
  FontKind font;
  // Stays last: a braced row can leave out only trailing members, and most rows rely on this
  // default.
  Alignment alignment = Alignment::kLeft;
};

// Two rows fewer than kControlPlaces, for ProgressAll and ProgressCurrent. The size goes with the
// row count: a row too many does not compile, while a row too few leaves an empty one at the end.
inline constexpr std::array<ControlLook, 33> kControlLooks{{
    {"FrameSettings", "Settings", kWindowBlue, {}, FontKind::kDefault},
    {"CheckShowProgressCurrent",
     "Show progress per file (slower)",
     kWindowBlue,
     {},
     FontKind::kDefault},
    {"CheckBackup", "Backup master data file", kWindowBlue, {}, FontKind::kDefault},
    {"CheckUpdateDataFile",
     "Update existing master data file",
     kWindowBlue,
     {},
     FontKind::kDefault},
    {"OptionAttributes(3)",
     "Use new attributes from left pane",
     kWindowBlue,
     {},
     FontKind::kDefault},
    {"OptionAttributes(2)", "Attributes depend on operation", kWindowBlue, {}, FontKind::kDefault},
    {"OptionAttributes(1)",
     "Get attributes from file queen.jas",
     kWindowBlue,
     {},
     FontKind::kDefault},
    {"OptionAttributes(0)",
     "Get attributes from master data file",
     kWindowBlue,
     {},
     FontKind::kDefault},
    {"CheckAlwaysOnTop", "Always on top", kWindowBlue, {}, FontKind::kDefault},
    {"btnExit", "Exit", kLightBlue, {}, FontKind::kBold},
    {"btnAbout", "About", kLightBlue, {}, FontKind::kBold},
    {"btnHelp", "Help", kLightBlue, {}, FontKind::kBold},
    {"btnInsert", "Create new master data file", kLightBlue, {}, FontKind::kBold},
    {"btnExtract", "Extract data files from master file", kLightBlue, {}, FontKind::kBold},
    {"FrameAttributes", "New attributes", kWindowBlue, {}, FontKind::kDefault},
    {"TextInputAttributes", "Input attributes here", kWindowBlue, {}, FontKind::kBold},
    {"ComboVersion", "", kLightBlue, kBlack, FontKind::kDefault},
    {"ComboPlatform", "", kLightBlue, kBlack, FontKind::kDefault},
    {"ComboLanguage", "", kLightBlue, kBlack, FontKind::kDefault},
    {"LabelInformation", "Official translation", kWindowBlue, {}, FontKind::kBold},
    {"LabelInformationLabel",
     "Information:",
     kWindowBlue,
     {},
     FontKind::kDefault,
     Alignment::kRight},
    {"LabelAttributesString", "CEM10", kWindowBlue, {}, FontKind::kBold},
    {"LabelAttributesStringLabel",
     "Attributes string:",
     kWindowBlue,
     {},
     FontKind::kDefault,
     Alignment::kRight},
    {"LabelPlatform", "Platform:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight},
    {"LabelLanguage", "Language:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight},
    {"LabelVersion", "Version:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight},
    {"btnBrowse", "", {}, {}, FontKind::kDefault},
    {"TextFilename", "", kLightBlue, kFilenameText, FontKind::kDefault},
    {"LabelInfo", "", kWindowBlue, kBlack, FontKind::kDefault},
    {"Image1", "", {}, {}, FontKind::kDefault},
    {"Logo", "TARVIK", kWindowBlue, kLightBlue, FontKind::kLogo, Alignment::kCentre},
    {"About", "About", kWindowBlue, kNavy, FontKind::kInfo},
    {"Help", "Help", kWindowBlue, kNavy, FontKind::kInfo},
}};

// The row of the named control. Every control has a place; the progress bars have no look.
const ControlPlace& PlaceOf(std::string_view name);
// Null for a name without a row, such as ProgressAll, so callers must test the result; PlaceOf
// throws std::logic_error instead. Both lead into constant tables, so what they return stays valid
// for the whole run.
const ControlLook* LookOf(std::string_view name);

// Twips to device-independent pixels, to the nearest pixel.
int PixelsOf(double twips);
// The way back is exact only for multiples of 15: 3530 twips become 235 pixels, and these give
// 3525 twips.
double TwipsOf(int pixels);

}  // namespace tarvik::window
