#pragma once
// A settings store in memory for tests: it keeps a log of every access and can be told to fail.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_store.h"

namespace tarvik {

// A store in memory that keeps a log of every access and can be told to fail.
class MemorySettingsStore : public SettingsStore {
 public:
  std::map<std::string, std::string, std::less<>> values;
  bool fail_reads = false;
  bool fail_deletes = false;
  bool fail_writes = false;
  // "read NAME", "delete NAME", "write NAME=VALUE", in the order they came, failed ones too.
  std::vector<std::string> log;

  std::optional<std::string> Read(std::string_view name) override;
  bool Delete(std::string_view name) override;
  bool Write(std::string_view name, std::string_view value) override;
};

}  // namespace tarvik
