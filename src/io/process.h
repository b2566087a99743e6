#pragma once
// What the system says of this process.

#include <cstdint>

namespace tarvik {

// The number of this process.
std::uint64_t ThisProcessNumber();

}  // namespace tarvik
