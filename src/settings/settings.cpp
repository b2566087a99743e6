/*
 * Keeps settings as text under names in a store and turns them back into typed values. Numbers and
 * check states pass through one strict parser and a range check, so a damaged entry reads the same
 * as a missing one and the caller has a single case to handle. The master file's path is held as
 * two entries, split on storing and joined again on reading.
 */
#include "settings/settings.h"

#include <algorithm>
#include <charconv>

#include "io/path_separator.h"

namespace tarvik {
namespace {

// A stored number within first..last; none when missing, not a number or out of range.
std::optional<int> ReadNumberWithin(SettingsStore& store, std::string_view name, int first,
                                    int last) {
  std::optional<std::string> text = ReadSetting(store, name);
  if (!text) return std::nullopt;
  std::optional<std::int16_t> number = ToInteger16(*text);
  if (!number || *number < first || *number > last) return std::nullopt;
  return *number;
}

}  // namespace

// The box must have a row in kCheckBoxSettings, because the search result is dereferenced as it
// is.
const CheckBoxSetting& SettingOf(CheckBox box) {
  return *std::find_if(kCheckBoxSettings.begin(), kCheckBoxSettings.end(),
                       [box](const CheckBoxSetting& row) { return row.box == box; });
}

std::optional<std::string> ReadSetting(SettingsStore& store, std::string_view name) {
  return store.Read(name);
}

void StoreSetting(SettingsStore& store, std::string_view name, std::string_view value) {
  store.Delete(name);
  store.Write(name, value);
}

void StoreSetting(SettingsStore& store, std::string_view name, int value) {
  StoreSetting(store, name, std::to_string(value));
}

std::optional<std::int16_t> ToInteger16(std::string_view text) {
  std::int16_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // The number must fill the whole text: "12" gives 12, while "12 ", "+12" and an empty text give
  // none, as does "40000", which overflows 16 bits.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<int> ReadAttributesOption(SettingsStore& store) {
  return ReadNumberWithin(store, kSettingAttributesOption, 0, kAttributesOptionCount - 1);
}

std::optional<CheckState> ReadCheckState(SettingsStore& store, std::string_view name) {
  // The range check makes the cast below valid, so kUnchecked and kDimmed must stay the lowest and
  // highest states.
  std::optional<int> number = ReadNumberWithin(
      store, name, static_cast<int>(CheckState::kUnchecked), static_cast<int>(CheckState::kDimmed));
  if (!number) return std::nullopt;
  return static_cast<CheckState>(*number);
}

void StoreCheckState(SettingsStore& store, std::string_view name, CheckState state) {
  StoreSetting(store, name, static_cast<int>(state));
}

std::optional<std::string> ReadMasterPath(SettingsStore& store) {
  std::optional<std::string> directory = ReadSetting(store, kSettingLastDirectory);
  if (!directory) return std::nullopt;
  std::optional<std::string> name = ReadSetting(store, kSettingLastFilename);
  if (!name) return std::nullopt;
  return *directory + kPathSeparator + *name;
}

void StoreMasterPath(SettingsStore& store, std::string_view path) {
  std::size_t separator = path.find_last_of(kPathSeparators);
  // A bare file name leaves both stored entries as they were.
  if (separator == std::string_view::npos) return;
  store.Delete(kSettingLastDirectory);
  store.Delete(kSettingLastFilename);
  store.Write(kSettingLastDirectory, path.substr(0, separator));
  store.Write(kSettingLastFilename, path.substr(separator + 1));
}

}  // namespace tarvik
