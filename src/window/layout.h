#pragma once
// The window's controls, one row each: its container, place and size in twips, tab position,
// text, colours and font. The window is built from this table.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "window/texts.h"
#include "window/twips.h"

namespace tarvik::window {

enum class Container { kWindow, kFrameSettings, kFrameAttributes };

inline constexpr int kNoTabStop = -1;

// Colours as 0xRRGGBB.
using Colour = std::uint32_t;
inline constexpr Colour kWindowBlue = 0x8080FF;
inline constexpr Colour kLightBlue = 0xC0C0FF;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kFilenameText = 0x000040;
inline constexpr Colour kNavy = 0x000080;
// The two sides of a sunken or etched edge.
inline constexpr Colour kEdgeShadow = 0x808080;
inline constexpr Colour kEdgeLight = 0xFFFFFF;

enum class FontKind {
  kDefault,  // the window's dialog font
  kBold,     // "MS Sans Serif", 8.25 points, bold
  kLogo,     // "Book Antiqua", 48 points, bold
  kInfo,     // "MS Reference Sans Serif", 8.25 points
};

enum class Alignment { kLeft, kRight, kCentre };

struct ControlLook {
  std::string_view text;
  std::optional<Colour> background;
  std::optional<Colour> foreground;
  FontKind font;
  Alignment alignment = Alignment::kLeft;
};

struct ControlRow {
  std::string_view name;
  Container container;
  int left;
  int top;
  int width;
  int height;
  int tab;
  // None for the progress bars, which take the platform's look.
  std::optional<ControlLook> look;
};

// In the order in which the window creates them; a frame before the controls it holds.
// clang-format off
inline constexpr std::array<ControlRow, 35> kControls{{
    {"FrameSettings", Container::kWindow, 3530, 1620, 3390, 2160, kNoTabStop,
     {{"Settings", kWindowBlue, {}, FontKind::kDefault}}},
    {"CheckShowProgressCurrent", Container::kFrameSettings, 180, 1160, 3015, 255, 10,
     {{"Show progress per file (slower)", kWindowBlue, {}, FontKind::kDefault}}},
    {"CheckBackup", Container::kFrameSettings, 180, 1600, 2055, 255, 12,
     {{"Backup master data file", kWindowBlue, {}, FontKind::kDefault}}},
    {"CheckUpdateDataFile", Container::kFrameSettings, 180, 1380, 2535, 255, 11,
     {{"Update existing master data file", kWindowBlue, {}, FontKind::kDefault}}},
    {"OptionAttributes(3)", Container::kFrameSettings, 180, 930, 2655, 195, 9,
     {{"Use new attributes from left pane", kWindowBlue, {}, FontKind::kDefault}}},
    {"OptionAttributes(2)", Container::kFrameSettings, 180, 720, 2535, 195, 8,
     {{"Attributes depend on operation", kWindowBlue, {}, FontKind::kDefault}}},
    {"OptionAttributes(1)", Container::kFrameSettings, 180, 510, 2655, 195, 7,
     {{"Get attributes from file queen.jas", kWindowBlue, {}, FontKind::kDefault}}},
    {"OptionAttributes(0)", Container::kFrameSettings, 180, 300, 2775, 195, 6,
     {{"Get attributes from master data file", kWindowBlue, {}, FontKind::kDefault}}},
    {"CheckAlwaysOnTop", Container::kFrameSettings, 180, 1830, 1340, 255, 13,
     {{"Always on top", kWindowBlue, {}, FontKind::kDefault}}},
    {"btnExit", Container::kWindow, 5820, 4710, 1100, 600, 18,
     {{"Exit", kLightBlue, {}, FontKind::kBold}}},
    {"btnAbout", Container::kWindow, 4740, 4710, 1100, 600, 17,
     {{"About", kLightBlue, {}, FontKind::kBold}}},
    {"btnHelp", Container::kWindow, 3660, 4710, 1100, 600, 16,
     {{"Help", kLightBlue, {}, FontKind::kBold}}},
    {"btnInsert", Container::kWindow, 1860, 4710, 1815, 600, 15,
     {{"Create new master data file", kLightBlue, {}, FontKind::kBold}}},
    {"btnExtract", Container::kWindow, 60, 4710, 1815, 600, 14,
     {{"Extract data files from master file", kLightBlue, {}, FontKind::kBold}}},
    {"FrameAttributes", Container::kWindow, 60, 1620, 3390, 2160, kNoTabStop,
     {{"New attributes", kWindowBlue, {}, FontKind::kDefault}}},
    {"TextInputAttributes", Container::kFrameAttributes, 120, 1920, 1920, 285, 5,
     {{"Input attributes here", kWindowBlue, {}, FontKind::kBold}}},
    {"ComboVersion", Container::kFrameAttributes, 1280, 970, 1920, 315, 4,
     {{"", kLightBlue, kBlack, FontKind::kDefault}}},
    {"ComboPlatform", Container::kFrameAttributes, 1280, 280, 1920, 315, 2,
     {{"", kLightBlue, kBlack, FontKind::kDefault}}},
    {"ComboLanguage", Container::kFrameAttributes, 1280, 630, 1920, 315, 3,
     {{"", kLightBlue, kBlack, FontKind::kDefault}}},
    {"LabelInformation", Container::kFrameAttributes, 1275, 1660, 2055, 420, kNoTabStop,
     {{"Official translation", kWindowBlue, {}, FontKind::kBold}}},
    {"LabelInformationLabel", Container::kFrameAttributes, 60, 1660, 1155, 255, kNoTabStop,
     {{"Information:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"LabelAttributesString", Container::kFrameAttributes, 1280, 1360, 1700, 255, kNoTabStop,
     {{"CEM10", kWindowBlue, {}, FontKind::kBold}}},
    {"LabelAttributesStringLabel", Container::kFrameAttributes, 60, 1360, 1155, 255, kNoTabStop,
     {{"Attributes string:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"LabelPlatform", Container::kFrameAttributes, 60, 340, 1155, 255, kNoTabStop,
     {{"Platform:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"LabelLanguage", Container::kFrameAttributes, 60, 680, 1155, 255, kNoTabStop,
     {{"Language:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"LabelVersion", Container::kFrameAttributes, 60, 1020, 1155, 255, kNoTabStop,
     {{"Version:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"btnBrowse", Container::kWindow, 60, 3855, 340, 300, 0, {{"", {}, {}, FontKind::kDefault}}},
    {"ProgressAll", Container::kWindow, 60, 4440, 6855, 195, kNoTabStop, {}},
    {"TextFilename", Container::kWindow, 465, 3855, 6450, 290, 1,
     {{"", kLightBlue, kFilenameText, FontKind::kDefault}}},
    {"ProgressCurrent", Container::kWindow, 60, 4200, 6855, 195, kNoTabStop, {}},
    {"LabelInfo", Container::kWindow, 120, 5300, 6375, 240, kNoTabStop,
     {{"", kWindowBlue, kBlack, FontKind::kDefault}}},
    {"Image1", Container::kWindow, 60, 60, 1830, 1530, kNoTabStop,
     {{"", {}, {}, FontKind::kDefault}}},
    {"Logo", Container::kWindow, 1800, 240, 5175, 1215, kNoTabStop,
     {{"TARVIK", kWindowBlue, kLightBlue, FontKind::kLogo, Alignment::kCentre}}},
    {"About", Container::kWindow, 2160, 180, 4575, 1380, kNoTabStop,
     {{"About", kWindowBlue, kNavy, FontKind::kInfo}}},
    {"Help", Container::kWindow, 2160, 180, 4575, 1380, kNoTabStop,
     {{"Help", kWindowBlue, kNavy, FontKind::kInfo}}},
}};
// clang-format on

// The check boxes' controls by CheckBox, and the lists' by AttributeList.
inline constexpr std::array<std::string_view, 4> kCheckBoxControls = {
    "CheckShowProgressCurrent", "CheckUpdateDataFile", "CheckBackup", "CheckAlwaysOnTop"};
inline constexpr std::array<std::string_view, 3> kListControls = {"ComboPlatform", "ComboLanguage",
                                                                  "ComboVersion"};
// The option buttons by number.
inline constexpr std::array<std::string_view, 4> kOptionControls = {
    "OptionAttributes(0)", "OptionAttributes(1)", "OptionAttributes(2)", "OptionAttributes(3)"};

// The controls that start disabled: the option buttons that only a stored setting selects.
inline constexpr std::array<std::string_view, 3> kDisabledControls = {
    "OptionAttributes(0)", "OptionAttributes(1)", "OptionAttributes(3)"};

// The tooltips the controls start with.
struct ControlTooltip {
  std::string_view name;
  std::string_view text;
};
inline constexpr std::array<ControlTooltip, 2> kControlTooltips = {{
    {"OptionAttributes(2)", kOptionTooltip2},
    {"OptionAttributes(3)", kOptionTooltip3},
}};

// The row of the named control.
const ControlRow& RowOf(std::string_view name);

}  // namespace tarvik::window
