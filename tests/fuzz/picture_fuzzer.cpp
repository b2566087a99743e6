// Fuzz harness: any bytes, decoded as a PCX picture and checked as the edit of another, and
// read as a PNG picture.

#include <cstddef>
#include <cstdint>

#include "fuzz/content_checks.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvik::testing::StopOnProblem(tarvik::testing::CheckPictureDecoding({data, size}));
  tarvik::testing::StopOnProblem(tarvik::testing::CheckPngReading({data, size}));
  return 0;
}
