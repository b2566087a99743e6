// Fuzz harness: any bytes, extracted as a master data file into a fresh tree, without and
// with per-file progress.

#include <cstddef>
#include <cstdint>

#include "fuzz/checks.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvik::testing;
  StopOnProblem(CheckExtraction({data, size}, false));
  StopOnProblem(CheckExtraction({data, size}, true));
  return 0;
}
