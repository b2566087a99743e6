#pragma once
// Names as they are printed: a name from a table or a folder may hold any byte, and a
// control byte printed as it is could move the cursor or change the terminal's state.

#include <string>
#include <string_view>

namespace tarvik {

// The name with every control byte (0 to 31, and 127) written as \xNN in upper-case
// hexadecimal and every backslash doubled, so that the text shows each byte and can be read
// back without doubt. Other bytes are kept.
std::string PrintableName(std::string_view name);

}  // namespace tarvik
