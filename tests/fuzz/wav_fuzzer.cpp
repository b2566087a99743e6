// Fuzz harness: any bytes, read as a WAV file and, where short, encoded as the game's sound.

#include <cstddef>
#include <cstdint>

#include "fuzz/content_checks.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvik::testing::StopOnProblem(tarvik::testing::CheckWavReading({data, size}));
  return 0;
}
