// Fuzz harness: any bytes, extracted as a master data file and rebuilt from the tree that
// gives, as a new file and then in its place; the result is extracted again.

#include <cstddef>
#include <cstdint>

#include "fuzz/checks.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvik::testing::StopOnProblem(tarvik::testing::CheckRebuild({data, size}));
  return 0;
}
