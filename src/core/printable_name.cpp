/*
 * Escapes a name byte by byte in one pass without decoding UTF-8, so multi-byte characters pass
 * through untouched.
 */
#include "core/printable_name.h"

namespace tarvik {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

}  // namespace

std::string PrintableName(std::string_view name) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(name.size());
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and test as control bytes.
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte < kFirstPrintable || byte == kDelete) {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace tarvik
