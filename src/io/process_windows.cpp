/*
 * Widens the system's 32-bit process id to the shared 64-bit type.
 */
#include "io/process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tarvik {

std::uint64_t ThisProcessNumber() { return ::GetCurrentProcessId(); }

}  // namespace tarvik
