#pragma once
// The window's own texts: its caption, the Help and About texts, the update mode's captions
// and tooltips, the option buttons' tooltips and the file-open dialog's title and filter.

#include <string>
#include <string_view>

#include "core/version.h"
#include "settings/settings.h"

namespace tarvik::window {

inline constexpr std::string_view kWindowCaption =
    " Tarvik data files extractor and inserter v." TARVIK_VERSION_TEXT " - Wendlemar";

// Lines of the Help and About texts are joined by a line feed; a front end whose labels break
// lines otherwise gives them its own.
inline constexpr std::string_view kLineBreak = "\n";

std::string HelpText();
// Lines 1 and 2 come from the window caption: its leading blank dropped, " - " becoming a
// line break and "by ", and a full stop behind.
std::string AboutText(std::string_view caption);

// What the update mode shows, by the state of "Update existing master data file".
struct UpdateModeLook {
  std::string_view insert_caption;
  bool backup_visible;
  std::string_view update_tooltip;
};
UpdateModeLook UpdateModeFor(CheckState update);

inline constexpr std::string_view kOptionTooltip2 =
    "The file queen.jas will get the attributes of the master data file and reverse, "
    "depending on which file you create";
inline constexpr std::string_view kOptionTooltip3 =
    "Update the attributes of queen.jas or the master data file with the ones on the left";

// The status line's tooltip after Extract and Create/Update, before the tree's folder.
inline constexpr std::string_view kTreeFolderTooltip = "Tree folder: ";
// Behind it, above the findings of the content checks of a Create/Update.
inline constexpr std::string_view kFormFindingsTooltip =
    "Warning: files of the tree may not be in the game's form:";

inline constexpr std::string_view kDialogTitle = "Select ScummVM master data file";
// One entry described as All files, matching every file.
inline constexpr std::string_view kDialogFilterName = "All files";

}  // namespace tarvik::window
