#include "core/printable_text.h"

#include <algorithm>
#include <cstdint>

#include "io/path_separator.h"

namespace tarvik {
namespace {

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;
constexpr char32_t kLastUtf8ControlCharacter = 0x9F;
constexpr std::uint8_t kBackslash = '\\';
// Where a backslash separates the names of a path (Windows), a path shows it as it is.
constexpr bool kBackslashSeparatesNames = kPathSeparators.find('\\') != std::string_view::npos;

void AppendEscaped(std::string& out, std::uint8_t byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// The length of the well-formed UTF-8 character that starts `text` and is no control
// character, or 0.
std::size_t PrintableCharacterLength(std::string_view text) {
  auto lead = static_cast<std::uint8_t>(text[0]);
  // Leads 0x80 to 0xC1 give 0; those above 0xF4 come out as 3 and are refused on the next line.
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
  // The mask keeps the lead's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  char32_t character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto follow = static_cast<std::uint8_t>(text[i]);
    if ((follow & 0xC0) != 0x80) return 0;
    character = character << 6 | (follow & 0x3F);
  }
  // Smallest value allowed per length: E0 80 80 decodes to 0, below 0x800, and is refused as
  // overlong.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  bool well_formed = character >= kShortest[length] && character <= 0x10FFFF &&
                     !(character >= 0xD800 && character <= 0xDFFF);
  return well_formed && character > kLastUtf8ControlCharacter ? length : 0;
}

// Appends `text` with its control bytes and bytes of no well-formed character escaped, and
// with `double_backslashes` every backslash doubled.
void AppendPrintable(std::string& out, std::string_view text, bool double_backslashes) {
  while (!text.empty()) {
    auto byte = static_cast<std::uint8_t>(text[0]);
    std::size_t taken = 1;
    if (byte == kBackslash && double_backslashes) {
      // Doubled, so that a backslash in a name never reads like the start of an escape.
      out += "\\\\";
    } else if (byte >= kFirstPrintable && byte < kDelete) {
      out += static_cast<char>(byte);
    } else if (std::size_t length = byte > kDelete ? PrintableCharacterLength(text) : 0) {
      out.append(text.substr(0, length));
      taken = length;
    } else {
      AppendEscaped(out, byte);
    }
    text.remove_prefix(taken);
  }
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendPrintable(out, text, !kBackslashSeparatesNames);
  return out;
}

std::string PrintableLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    std::size_t line_break = text.find('\n');
    AppendPrintable(out, text.substr(0, line_break), false);
    if (line_break == std::string_view::npos) return out;
    out += '\n';
    text.remove_prefix(line_break + 1);
  }
}

std::string ListOfNames(const std::vector<std::string>& names, std::string_view line_break,
                        std::size_t shown) {
  std::string list;
  std::size_t named = std::min(names.size(), shown);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) list += line_break;
    list += names[i];
  }
  if (names.size() > named) {
    list.append(line_break).append("and " + std::to_string(names.size() - named) + " more");
  }
  return list;
}

}  // namespace tarvik
