/*
 * Widens getpid's signed result to the unsigned 64-bit number callers expect.
 */
#include <unistd.h>

#include "io/process.h"

namespace tarvik {

std::uint64_t ThisProcessNumber() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace tarvik
