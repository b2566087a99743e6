/*
 * Replaces the global operator new and delete with versions over malloc and free, so that one
 * atomic threshold, set and cleared by a scope object, decides which requests throw.
 */
#include "reliability/allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tarvik::testing {
namespace {

// 0: no limit.
std::atomic<std::size_t> smallest_refused_size{0};

void* Allocate(std::size_t size) {
  std::size_t limit = smallest_refused_size.load(std::memory_order_relaxed);
  // With a limit of 1024, a request for 1023 bytes goes through and one for 1024 throws.
  if (limit != 0 && size >= limit) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhaustion here.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

ScopedAllocationLimit::ScopedAllocationLimit(std::size_t smallest_refused) {
  smallest_refused_size = smallest_refused;
}

// Scopes don't nest: an inner one's end lifts the limit altogether.
ScopedAllocationLimit::~ScopedAllocationLimit() { smallest_refused_size = 0; }

}  // namespace tarvik::testing

void* operator new(std::size_t size) { return tarvik::testing::Allocate(size); }
void* operator new[](std::size_t size) { return tarvik::testing::Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
