#include "core/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tarvik {
namespace {

// Enough for the exception and for the failure path's messages.
constexpr std::size_t kReserveSize = 64 * 1024;

// Taken by one exchange, so that of the threads whose allocations fail at once only the first
// frees it, and every other finds none.
std::atomic<void*> reserve = nullptr;

// Called by every allocation that fails, on any thread: the reserve goes back, once, and the
// allocation fails.
void GiveBackTheReserve() {
  std::free(reserve.exchange(nullptr));
  throw std::bad_alloc();
}

}  // namespace

bool KeepMemoryReserve() {
  if (reserve.load() == nullptr) reserve.store(std::malloc(kReserveSize));
  if (reserve.load() == nullptr) return false;
  std::set_new_handler(GiveBackTheReserve);
  return true;
}

}  // namespace tarvik
