#pragma once
// Text cut into its fields.

#include <string_view>
#include <vector>

namespace tarvik {

// The fields of `text` between the `separator`s, empty ones included: one field for a text
// without a separator, and one more than there are separators.
inline std::vector<std::string_view> FieldsOf(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    std::size_t at = text.find(separator, from);
    fields.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) return fields;
    from = at + 1;
  }
}

}  // namespace tarvik
