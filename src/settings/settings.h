#pragma once
// The seven per-user values kept between runs: their names, their text forms and what
// stands when one is missing or unreadable. Integers are stored as the decimal text of a
// 16-bit integer, the two path values as the text itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace tarvik {

inline constexpr std::string_view kSettingLastDirectory = "Last directory";
inline constexpr std::string_view kSettingLastFilename = "Last filename";
inline constexpr std::string_view kSettingAttributesOption = "Attributes option";
inline constexpr std::string_view kSettingShowProgress = "Show progress per file";
inline constexpr std::string_view kSettingUpdateDataFile = "Update existing master data file";
inline constexpr std::string_view kSettingBackup = "Backup";
inline constexpr std::string_view kSettingAlwaysOnTop = "Always on top";

// The option button selected when no valid "Attributes option" is stored: "Attributes
// depend on operation". The options are numbered 0 to 3.
inline constexpr int kDefaultAttributesOption = 2;
inline constexpr int kAttributesOptionCount = 4;

// The four check boxes of the Settings frame.
enum class CheckBox { kShowProgress, kUpdateDataFile, kBackup, kAlwaysOnTop };
// The states a check box takes: unchecked, checked, and dimmed (given from code only). Each is
// stored as its number.
enum class CheckState { kUnchecked = 0, kChecked = 1, kDimmed = 2 };

// The option button "Use new attributes from left pane".
inline constexpr int kOptionNewAttributes = 3;

// The check boxes of the Settings frame, each with its value name and the value it has when
// nothing valid is stored, in the order the start restores them.
struct CheckBoxSetting {
  CheckBox box;
  std::string_view name;
  CheckState default_state;
};
inline constexpr std::array<CheckBoxSetting, 4> kCheckBoxSettings = {{
    {CheckBox::kShowProgress, kSettingShowProgress, CheckState::kUnchecked},
    {CheckBox::kUpdateDataFile, kSettingUpdateDataFile, CheckState::kChecked},
    {CheckBox::kBackup, kSettingBackup, CheckState::kChecked},
    {CheckBox::kAlwaysOnTop, kSettingAlwaysOnTop, CheckState::kUnchecked},
}};

// The row of a check box in kCheckBoxSettings.
const CheckBoxSetting& SettingOf(CheckBox box);

// The stored text; none when it is missing or can't be read.
std::optional<std::string> ReadSetting(SettingsStore& store, std::string_view name);
// Deletes the value, then writes it; a failure of either step is ignored, and a failed delete
// does not stop the write.
void StoreSetting(SettingsStore& store, std::string_view name, std::string_view value);
// Stores a number as its decimal text, the same way.
void StoreSetting(SettingsStore& store, std::string_view name, int value);

// The value of a text that is a 16-bit integer in decimal, an optional "-" and digits and
// nothing else; none for any other text and for a number outside -32768..32767.
std::optional<std::int16_t> ToInteger16(std::string_view text);

// The stored option number, 0 to 3; none when it is missing, not a number or out of range.
std::optional<int> ReadAttributesOption(SettingsStore& store);
// A stored check box state, 0, 1 or 2; none when missing, not a number or out of range.
std::optional<CheckState> ReadCheckState(SettingsStore& store, std::string_view name);
// Stores a check box state as its number.
void StoreCheckState(SettingsStore& store, std::string_view name, CheckState state);

// The last master data file path: the directory, the path separator, the file name. None
// unless both values can be read.
std::optional<std::string> ReadMasterPath(SettingsStore& store);
// Splits the path at its last separator and stores both parts: deletes the directory, deletes
// the name, writes the directory, writes the name, each step ignoring its failure. A path
// without a separator is not stored, since it could not be put back together.
void StoreMasterPath(SettingsStore& store, std::string_view path);

}  // namespace tarvik
