#pragma once
// The per-user values on Windows: REG_SZ values in one key below HKEY_CURRENT_USER, by default
// HKEY_CURRENT_USER\Software\Wendlemar\Tarvik. Only this class touches the registry; the
// Windows headers stay in its .cpp.

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace tarvik {

// The key of the values below HKEY_CURRENT_USER.
inline constexpr std::string_view kRegistrySettingsKey = "Software\\Wendlemar\\Tarvik";

// Every access opens the key afresh, so a read sees what another run of the tool (or a
// registry editor) wrote a moment before, and a write is in the registry when it returns.
// Writing creates the key path when it is missing. Only a value of the type REG_SZ whose
// text is valid UTF-16 is read; any other value reads as missing. A key that cannot be opened
// or created fails every access: the window then runs on its defaults.
class RegistrySettingsStore : public SettingsStore {
 public:
  // `key_path`: the key below HKEY_CURRENT_USER, in UTF-8, its parts joined by "\".
  explicit RegistrySettingsStore(std::string_view key_path = kRegistrySettingsKey);

  std::optional<std::string> Read(std::string_view name) override;
  bool Delete(std::string_view name) override;
  bool Write(std::string_view name, std::string_view value) override;

 private:
  std::wstring key_path_;
};

}  // namespace tarvik
