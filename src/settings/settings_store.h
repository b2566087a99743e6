#pragma once
// Where the per-user values live between runs: named text values that can be read, deleted
// and written. The window uses the platform's store; tests use the one in memory.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
