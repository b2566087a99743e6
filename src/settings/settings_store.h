#pragma once
// Where the per-user values live between runs: named text values that can be read, deleted
// and written. The window uses the platform's store.

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, read afresh; none when the value is missing or can't be read.
  virtual std::optional<std::string> Read(std::string_view name) = 0;
  // Removes the value; false when it was not there or could not be removed.
  virtual bool Delete(std::string_view name) = 0;
  // Stores the value as text, at once; false when it could not be stored.
  virtual bool Write(std::string_view name, std::string_view value) = 0;
};

}  // namespace tarvik
