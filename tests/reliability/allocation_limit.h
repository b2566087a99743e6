#pragma once
// Running out of memory on demand: while a limit is set, every allocation of at least that
// many bytes in this test program fails with std::bad_alloc, as a small address space makes
// the large blocks of a command fail first.

#include <cstddef>

namespace tarvik::testing {

class ScopedAllocationLimit {
 public:
  explicit ScopedAllocationLimit(std::size_t smallest_refused);
  ~ScopedAllocationLimit();
  ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
  ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;
};

}  // namespace tarvik::testing
