// Paths and their text on Windows, where a path is UTF-16.

#include "io/path_text.h"
#include "io/windows_calls.h"

namespace tarvik {

using windows::PathText;

namespace {

// Bytes that are not UTF-8 become U+FFFD: a name of such bytes is refused before it is used
// as a path (CheckTreeName), and a text from the system is UTF-8 already.
std::wstring Utf16FromUtf8(std::string_view text) {
  if (text.empty()) return {};
  int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

}  // namespace

fs::path PathFromText(std::string_view text) { return fs::path(Utf16FromUtf8(text)); }
std::string TextOfPath(const fs::path& path) { return PathText(path); }

}  // namespace tarvik
