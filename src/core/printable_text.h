#pragma once
// Text from a file (a record's name, a cause that holds one) made safe to show: control
// bytes would move a terminal's cursor, clear its screen or hide the lines around them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The text with every control byte, every byte that is not part of a well-formed UTF-8
// character and every control character of UTF-8 written as \xNN (two hex digits per byte),
// and a backslash written as \\, so that one typed in a name never reads like an escaped
// byte. Where a backslash separates the names of a path (Windows), it stays as it is.
std::string PrintableText(std::string_view text);

// A text of several lines for a window (a tooltip), where no terminal reads it: the control
// bytes within each line escaped as PrintableText does, the lines kept apart by real line
// breaks, and a backslash as it is.
std::string PrintableLines(std::string_view text);

// Names for people, one on each line (joined by `line_break`): the first `shown` of them, then
// "and N more" for the rest, so that a list of thousands stays readable.
std::string ListOfNames(const std::vector<std::string>& names, std::string_view line_break,
                        std::size_t shown);

}  // namespace tarvik
