// Fuzz harness: any bytes, read as a master data file by the table reader and the decoders.

#include <cstddef>
#include <cstdint>

#include "fuzz/checks.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvik::testing;
  static TempDir scratch;
  StopOnProblem(CheckDecoding({data, size}, scratch / MasterSite::kMasterName));
  return 0;
}
