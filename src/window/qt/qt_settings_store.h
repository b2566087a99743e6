#pragma once
// The per-user values in the platform's own place: the registry key
// HKEY_CURRENT_USER\Software\Wendlemar\Tarvik on Windows, Wendlemar/Tarvik.conf in the
// user's configuration folder (~/.config) elsewhere. Only this class touches QSettings.

#include <QSettings>
#include <optional>

#include "settings/settings_store.h"

namespace tarvik {

inline constexpr char kSettingsOrganization[] = "Wendlemar";
inline constexpr char kSettingsApplication[] = "Tarvik";

// Every write reaches the disk before it returns, and every read first takes in what another
// run of the tool may have written since. A settings file that is there but is no regular
// file (a FIFO, a device, also through a link) is never read or written: the store then
// keeps nothing, the window runs on its defaults, and one line on stderr says so.
class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore();

  std::optional<std::string> Read(std::string_view name) override;
  bool Delete(std::string_view name) override;
  bool Write(std::string_view name, std::string_view value) override;

 private:
  // Writes what is pending and takes in what changed on the disk; false on a failure.
  bool Sync();

  std::optional<QSettings> settings_;
};

}  // namespace tarvik
