#pragma once
// Text from a file (a record's name, a cause that holds one) made safe to show: control
// bytes would move a terminal's cursor, clear its screen or hide the lines around them.

#include <string>
#include <string_view>

namespace tarvik {

// The text with every control byte, every byte that is not part of a well-formed UTF-8
// character and every control character of UTF-8 written as \xNN (two hex digits per byte).
std::string PrintableText(std::string_view text);

}  // namespace tarvik
