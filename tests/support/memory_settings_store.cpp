/*
 * Serves settings from a map that a test can fill or inspect directly; a raised fail flag makes
 * the matching call report failure and leaves the map unchanged.
 */
#include "support/memory_settings_store.h"

namespace tarvik {

std::optional<std::string> MemorySettingsStore::Read(std::string_view name) {
  log.push_back("read " + std::string(name));
  auto found = values.find(name);
  if (fail_reads || found == values.end()) return std::nullopt;
  return found->second;
}

bool MemorySettingsStore::Delete(std::string_view name) {
  log.push_back("delete " + std::string(name));
  auto found = values.find(name);
  // A missing name gives the same false as a forced failure.
  if (fail_deletes || found == values.end()) return false;
  values.erase(found);
  return true;
}

bool MemorySettingsStore::Write(std::string_view name, std::string_view value) {
  log.push_back("write " + std::string(name) + "=" + std::string(value));
  if (fail_writes) return false;
  values.insert_or_assign(std::string(name), std::string(value));
  return true;
}

}  // namespace tarvik
