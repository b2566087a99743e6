#pragma once
// The tool's UTF-8 text as the UTF-16 of the Windows calls, and back.

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// Bytes that are not UTF-8 become U+FFFD, as the other platforms take them. None for a text
// too long for the calls.
std::optional<std::wstring> Utf16FromUtf8(std::string_view text);

// None for units that are not valid UTF-16 (a lone surrogate), which no UTF-8 text stands for.
// The file layer's conversion of names replaces such units instead; this one is strict.
std::optional<std::string> Utf8FromUtf16(std::wstring_view wide);

}  // namespace tarvik
