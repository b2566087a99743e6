#include "core/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace tarvik {
namespace {

// Enough for the exception and for the failure path's messages.
constexpr std::size_t kReserveSize = 64 * 1024;

void* reserve = nullptr;

// Called by every allocation that fails: the reserve goes back, and the allocation fails.
void GiveBackTheReserve() {
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

bool KeepMemoryReserve() {
  if (reserve == nullptr) reserve = std::malloc(kReserveSize);
  if (reserve == nullptr) return false;
  std::set_new_handler(GiveBackTheReserve);
  return true;
}

}  // namespace tarvik
