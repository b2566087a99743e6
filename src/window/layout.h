#pragma once
// The window's controls, one row each: its name, what it is, its container, place and size in
// twips, tab position, text, colours and font. The window is built from this table, and the
// code finds a control by its name here.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "window/texts.h"
#include "window/twips.h"

namespace tarvik::window {

enum class Container { kWindow, kSettingsFrame, kAttributesFrame };

// What a control is; each front end makes its own control of each kind.
enum class ControlKind {
  kFrame,
  kCheckBox,
  kOption,  // one of a group of option buttons, of which one is selected
  kButton,
  kEdit,  // a one-line text box
  kList,  // a drop-down list that cannot be typed into
  kLabel,
  kProgress,
  kPicture,
};

// Lies outside the tab positions in use, which run from 0 (btnBrowse) to 18 (btnExit). Frames,
// labels and progress bars carry it.
inline constexpr int kNoTabStop = -1;

// Colours as 0xRRGGBB.
using Colour = std::uint32_t;
// Red is the high byte and blue the low one: here red 0x80, green 0x80, blue 0xFF. Read in the
// opposite order, the same number would be a light red. It is the background of the frames and of
// the labels, check boxes and option buttons in them, so these blend together.
inline constexpr Colour kWindowBlue = 0x8080FF;
// Sets off the command buttons, the lists and the file name field from kWindowBlue; the logo uses
// it as its text colour instead.
inline constexpr Colour kLightBlue = 0xC0C0FF;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kFilenameText = 0x000040;
inline constexpr Colour kNavy = 0x000080;
// The two sides of a sunken or etched edge.
inline constexpr Colour kEdgeShadow = 0x808080;
inline constexpr Colour kEdgeLight = 0xFFFFFF;

// The sizes are in points, the table's places in twips, and a point is 20 twips.
enum class FontKind {
  kDefault,  // the window's dialog font
  kBold,     // "MS Sans Serif", 8.25 points, bold
  // 48 points are 960 twips, which fits the Logo row's height of 1215; a larger font needs a
  // taller row.
  kLogo,     // "Book Antiqua", 48 points, bold
  kInfo,     // "MS Reference Sans Serif", 8.25 points
};

// kRight serves the captions beside the lists: LabelPlatform ends at 60 + 1155 = 1215, just short
// of ComboPlatform at 1280, so the text sits next to its list.
enum class Alignment { kLeft, kRight, kCentre };

// Rows fill this by position, so a new field belongs at the end, with a default, or the existing
// rows change meaning.
struct ControlLook {
  // A view of a string literal, which lives as long as the program. It is empty where the row
  // gives no initial text, as for LabelInfo, whose text ShowStatus() sets.
  std::string_view text;
  // Empty means that the row names no colour, as for btnBrowse and Image1; this differs from
  // kBlack, which is a colour of value 0.
  std::optional<Colour> background;
  std::optional<Colour> foreground;
  FontKind font;
  Alignment alignment = Alignment::kLeft;
};

struct ControlRow {
  std::string_view name;
  // The control's name on the form the window was first laid out as, kept for reference only.
  std::string_view form_name;
  ControlKind kind;
  Container container;
  // Measured from the container's own corner, as is top. ComboVersion at 1280, 970 in
  // FrameAttributes, which is at 60, 1620, therefore lies at 1340, 2590 in the window; moving a
  // frame moves its controls with it.
  int left;
  int top;
  // The right edge is left + width: btnExtract ends at 60 + 1815 = 1875, 15 twips past the start
  // of btnInsert at 1860. Widening a button in that row covers more of its neighbour.
  int width;
  int height;
  // Independent of the row order: OptionAttributes(3) comes before OptionAttributes(0) in the
  // table but has position 9 against 6. Each position from 0 to 18 is used once, so a control
  // inserted in between shifts the later ones.
  int tab;
  // None for the progress bars, which take the platform's look.
  std::optional<ControlLook> look;
};

// In the order in which the window creates them; a frame before the controls it holds.
// clang-format off
inline constexpr std::array<ControlRow, 35> kControls{{
    {"settings_frame", "FrameSettings", ControlKind::kFrame,
     Container::kWindow, 3530, 1620, 3390, 2160, kNoTabStop,
     {{"Settings", kWindowBlue, {}, FontKind::kDefault}}},
    {"show_progress_check_box", "CheckShowProgress", ControlKind::kCheckBox,
     Container::kSettingsFrame, 180, 1160, 3015, 255, 10,
     {{"Show progress per file (slower)", kWindowBlue, {}, FontKind::kDefault}}},
    {"backup_check_box", "CheckBackup", ControlKind::kCheckBox,
     Container::kSettingsFrame, 180, 1600, 2055, 255, 12,
     {{"Backup master data file", kWindowBlue, {}, FontKind::kDefault}}},
    {"update_master_check_box", "CheckUpdateDataFile", ControlKind::kCheckBox,
     Container::kSettingsFrame, 180, 1380, 2535, 255, 11,
     {{"Update existing master data file", kWindowBlue, {}, FontKind::kDefault}}},
    {"new_attributes_option", "OptionAttributes(3)", ControlKind::kOption,
     Container::kSettingsFrame, 180, 930, 2655, 195, 9,
     {{"Use new attributes from left pane", kWindowBlue, {}, FontKind::kDefault}}},
    {"attributes_by_operation_option", "OptionAttributes(2)", ControlKind::kOption,
     Container::kSettingsFrame, 180, 720, 2535, 195, 8,
     {{"Attributes depend on operation", kWindowBlue, {}, FontKind::kDefault}}},
    {"attributes_from_jas_option", "OptionAttributes(1)", ControlKind::kOption,
     Container::kSettingsFrame, 180, 510, 2655, 195, 7,
     {{"Get attributes from file queen.jas", kWindowBlue, {}, FontKind::kDefault}}},
    {"attributes_from_master_option", "OptionAttributes(0)", ControlKind::kOption,
     Container::kSettingsFrame, 180, 300, 2775, 195, 6,
     {{"Get attributes from master data file", kWindowBlue, {}, FontKind::kDefault}}},
    {"always_on_top_check_box", "CheckAlwaysOnTop", ControlKind::kCheckBox,
     Container::kSettingsFrame, 180, 1830, 1340, 255, 13,
     {{"Always on top", kWindowBlue, {}, FontKind::kDefault}}},
    {"exit_button", "btnExit", ControlKind::kButton,
     Container::kWindow, 5820, 4710, 1100, 600, 18,
     {{"Exit", kLightBlue, {}, FontKind::kBold}}},
    {"about_button", "btnAbout", ControlKind::kButton,
     Container::kWindow, 4740, 4710, 1100, 600, 17,
     {{"About", kLightBlue, {}, FontKind::kBold}}},
    {"help_button", "btnHelp", ControlKind::kButton,
     Container::kWindow, 3660, 4710, 1100, 600, 16,
     {{"Help", kLightBlue, {}, FontKind::kBold}}},
    {"create_button", "btnInsert", ControlKind::kButton,
     Container::kWindow, 1860, 4710, 1815, 600, 15,
     {{"Create new master data file", kLightBlue, {}, FontKind::kBold}}},
    {"extract_button", "btnExtract", ControlKind::kButton,
     Container::kWindow, 60, 4710, 1815, 600, 14,
     {{"Extract data files from master file", kLightBlue, {}, FontKind::kBold}}},
    {"attributes_frame", "FrameAttributes", ControlKind::kFrame,
     Container::kWindow, 60, 1620, 3390, 2160, kNoTabStop,
     {{"New attributes", kWindowBlue, {}, FontKind::kDefault}}},
    {"attributes_editor", "TextInputAttributes", ControlKind::kEdit,
     Container::kAttributesFrame, 120, 1920, 1920, 285, 5,
     {{"Input attributes here", kWindowBlue, {}, FontKind::kBold}}},
    {"version_list", "ComboVersion", ControlKind::kList,
     Container::kAttributesFrame, 1280, 970, 1920, 315, 4,
     {{"", kLightBlue, kBlack, FontKind::kDefault}}},
    {"platform_list", "ComboPlatform", ControlKind::kList,
     Container::kAttributesFrame, 1280, 280, 1920, 315, 2,
     {{"", kLightBlue, kBlack, FontKind::kDefault}}},
    {"language_list", "ComboLanguage", ControlKind::kList,
     Container::kAttributesFrame, 1280, 630, 1920, 315, 3,
     {{"", kLightBlue, kBlack, FontKind::kDefault}}},
    {"information_label", "LabelInformation", ControlKind::kLabel,
     Container::kAttributesFrame, 1275, 1660, 2055, 420, kNoTabStop,
     {{"Official translation", kWindowBlue, {}, FontKind::kBold}}},
    {"information_heading", "LabelInformationLabel", ControlKind::kLabel,
     Container::kAttributesFrame, 60, 1660, 1155, 255, kNoTabStop,
     {{"Information:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"attributes_string_label", "LabelAttributesString", ControlKind::kLabel,
     Container::kAttributesFrame, 1280, 1360, 1700, 255, kNoTabStop,
     {{"CEM10", kWindowBlue, {}, FontKind::kBold}}},
    {"attributes_string_heading", "LabelAttributesStringLabel", ControlKind::kLabel,
     Container::kAttributesFrame, 60, 1360, 1155, 255, kNoTabStop,
     {{"Attributes string:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"platform_heading", "LabelPlatform", ControlKind::kLabel,
     Container::kAttributesFrame, 60, 340, 1155, 255, kNoTabStop,
     {{"Platform:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"language_heading", "LabelLanguage", ControlKind::kLabel,
     Container::kAttributesFrame, 60, 680, 1155, 255, kNoTabStop,
     {{"Language:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"version_heading", "LabelVersion", ControlKind::kLabel,
     Container::kAttributesFrame, 60, 1020, 1155, 255, kNoTabStop,
     {{"Version:", kWindowBlue, {}, FontKind::kDefault, Alignment::kRight}}},
    {"browse_button", "btnBrowse", ControlKind::kButton,
     Container::kWindow, 60, 3855, 340, 300, 0,
     {{"", {}, {}, FontKind::kDefault}}},
    {"overall_bar", "ProgressAll", ControlKind::kProgress,
     Container::kWindow, 60, 4440, 6855, 195, kNoTabStop, {}},
    {"file_name_box", "TextFilename", ControlKind::kEdit,
     Container::kWindow, 465, 3855, 6450, 290, 1,
     {{"", kLightBlue, kFilenameText, FontKind::kDefault}}},
    {"current_file_bar", "ProgressCurrent", ControlKind::kProgress,
     Container::kWindow, 60, 4200, 6855, 195, kNoTabStop, {}},
    {"status_line", "LabelInfo", ControlKind::kLabel,
     Container::kWindow, 120, 5300, 6375, 240, kNoTabStop,
     {{"", kWindowBlue, kBlack, FontKind::kDefault}}},
    {"title_picture", "Image1", ControlKind::kPicture,
     Container::kWindow, 60, 60, 1830, 1530, kNoTabStop,
     {{"", {}, {}, FontKind::kDefault}}},
    {"logo_panel", "Logo", ControlKind::kLabel,
     Container::kWindow, 1800, 240, 5175, 1215, kNoTabStop,
     {{"TARVIK", kWindowBlue, kLightBlue, FontKind::kLogo, Alignment::kCentre}}},
    {"about_panel", "About", ControlKind::kLabel,
     Container::kWindow, 2160, 180, 4575, 1380, kNoTabStop,
     {{"About", kWindowBlue, kNavy, FontKind::kInfo}}},
    {"help_panel", "Help", ControlKind::kLabel,
     Container::kWindow, 2160, 180, 4575, 1380, kNoTabStop,
     {{"Help", kWindowBlue, kNavy, FontKind::kInfo}}},
}};
// clang-format on

// The check boxes' controls by CheckBox, and the lists' by AttributeList.
inline constexpr std::array<std::string_view, 4> kCheckBoxControls = {
    "show_progress_check_box", "update_master_check_box", "backup_check_box",
    "always_on_top_check_box"};
inline constexpr std::array<std::string_view, 3> kListControls = {"platform_list", "language_list",
                                                                  "version_list"};
// The option buttons by number.
inline constexpr std::array<std::string_view, 4> kOptionControls = {
    "attributes_from_master_option", "attributes_from_jas_option", "attributes_by_operation_option",
    "new_attributes_option"};

// The controls that start disabled: the option buttons that only a stored setting selects.
inline constexpr std::array<std::string_view, 3> kDisabledControls = {
    "attributes_from_master_option", "attributes_from_jas_option", "new_attributes_option"};

// The tooltips the controls start with.
struct ControlTooltip {
  std::string_view name;
  std::string_view text;
};
inline constexpr std::array<ControlTooltip, 2> kControlTooltips = {{
    {"attributes_by_operation_option", kOptionTooltip2},
    {"new_attributes_option", kOptionTooltip3},
}};

// The row of the named control.
const ControlRow& RowOf(std::string_view name);

}  // namespace tarvik::window
