#include "window/win32/registry_settings_store.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "window/win32/utf16.h"

namespace tarvik {
namespace {

struct KeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using KeyHandle = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// A value may change between the read of its size and the read of its data (another run of
// the tool writes it); the read then starts over, this many times at most.
constexpr int kReadAttempts = 4;

// A UTF-8 text as a name for the registry calls, which end a name at its first NUL; none for
// a text that holds a NUL, and for the empty text, which would name the key's unnamed value.
std::optional<std::wstring> RegistryName(std::string_view text) {
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  return Utf16FromUtf8(text);
}

// The key below HKEY_CURRENT_USER opened for `access`; none when it is missing or may not be
// opened so. An empty path (no usable key path) opens nothing.
KeyHandle OpenKey(const std::wstring& path, REGSAM access) {
  HKEY key = nullptr;
  if (path.empty() ||
      ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return KeyHandle(key);
}

// The key opened for setting values, created with the keys above it when missing.
KeyHandle CreateKeyForWriting(const std::wstring& path) {
  HKEY key = nullptr;
  if (path.empty() ||
      ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return KeyHandle(key);
}

// The UTF-16 units of a REG_SZ value as the registry holds them, a trailing odd byte left
// out; none when the value is missing, of another type or can't be read. The bytes need not
// end in a NUL: nothing is read past the size the registry reports.
std::optional<std::wstring> ReadStringUnits(HKEY key, const std::wstring& name) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
      return std::nullopt;
    }
    std::vector<BYTE> bytes(size);
    DWORD filled = size;
    LONG status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes.data(), &filled);
    if (status == ERROR_MORE_DATA) continue;  // it grew since its size was read
    if (status != ERROR_SUCCESS || type != REG_SZ || filled > size) return std::nullopt;
    std::wstring units(filled / sizeof(wchar_t), L'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * sizeof(wchar_t));
    return units;
  }
  return std::nullopt;
}

// A REG_SZ text ends at its first NUL, or at the end of its data when it has none.
std::wstring_view UpToFirstNul(std::wstring_view units) {
  return units.substr(0, units.find(L'\0'));
}

}  // namespace

RegistrySettingsStore::RegistrySettingsStore(std::string_view key_path) {
  // A path that names no key below HKEY_CURRENT_USER leaves key_path_ empty, and every access
  // fails: the empty path would name HKEY_CURRENT_USER itself.
  if (std::optional<std::wstring> path = RegistryName(key_path)) key_path_ = std::move(*path);
}

std::optional<std::string> RegistrySettingsStore::Read(std::string_view name) {
  std::optional<std::wstring> value_name = RegistryName(name);
  if (!value_name) return std::nullopt;
  KeyHandle key = OpenKey(key_path_, KEY_QUERY_VALUE);
  if (!key) return std::nullopt;
  std::optional<std::wstring> units = ReadStringUnits(key.get(), *value_name);
  if (!units) return std::nullopt;
  return Utf8FromUtf16(UpToFirstNul(*units));
}

bool RegistrySettingsStore::Delete(std::string_view name) {
  std::optional<std::wstring> value_name = RegistryName(name);
  if (!value_name) return false;
  KeyHandle key = OpenKey(key_path_, KEY_SET_VALUE);
  return key && ::RegDeleteValueW(key.get(), value_name->c_str()) == ERROR_SUCCESS;
}

// The registry shows a value to every program once RegSetValueExW returns and writes its hive
// to the disk by itself; RegFlushKey would only add a disk write to each change.
bool RegistrySettingsStore::Write(std::string_view name, std::string_view value) {
  std::optional<std::wstring> value_name = RegistryName(name);
  // A text with a NUL in it would read back cut short, so it is not stored at all.
  if (!value_name || value.find('\0') != std::string_view::npos) return false;
  std::optional<std::wstring> text = Utf16FromUtf8(value);
  constexpr std::size_t kLongestText = std::numeric_limits<DWORD>::max() / sizeof(wchar_t) - 1;
  if (!text || text->size() > kLongestText) return false;
  KeyHandle key = CreateKeyForWriting(key_path_);
  if (!key) return false;
  const auto bytes = static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t));  // with the NUL
  return ::RegSetValueExW(key.get(), value_name->c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text->c_str()), bytes) == ERROR_SUCCESS;
}

}  // namespace tarvik
