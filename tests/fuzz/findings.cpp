#include "fuzz/findings.h"

#include <sstream>

namespace tarvik::testing {
namespace {

// Bytes from their hexadecimal form, "51 54 42 4C".
Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  std::istringstream in(hex);
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

}  // namespace

std::vector<Finding> FuzzFindings() {
  return {
      // The per-file progress counter of an entry lived in a block that had ended when the
      // copy called the observer (AddressSanitizer: stack-use-after-scope). Any entry that is
      // not empty, copied with per-file progress, showed it.
      {"ProgressCounterOutlivedItsBlock", Harness::kExtract,
       FromHex("51 54 42 4C 43 45 4D 31 30 01 02 03 04 00 01 51 55 45 45 4E 2E 4A 41 53 00 00 "
               "00 01 00 00 00 24 00 00 00 08 6A 61 73 20 64 61 74 61"),
       true},
  };
}

}  // namespace tarvik::testing
