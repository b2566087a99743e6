#pragma once
// Text from a file (a record's name, a cause that holds one) made safe to show: control
// bytes would move a terminal's cursor, clear its screen or hide the lines around them.

#include <string>
#include <string_view>

namespace tarvik {

// The text with every control byte, every byte that is not part of a well-formed UTF-8
// character and every control character of UTF-8 written as \xNN (two hex digits per byte),
// and a backslash written as \\, so that one typed in a name never reads like an escaped
// byte. Where a backslash separates the names of a path (Windows), it stays as it is.
std::string PrintableText(std::string_view text);

}  // namespace tarvik
