#include "core/memory_reserve.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstddef>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace tarvik {
namespace {

// More than any system gives one allocation: it always fails. Read at run time, so that the
// compiler leaves the allocation in.
volatile std::size_t never_given = std::size_t{1} << 46;

// Allocations that fail on many threads at once, round after round, with the reserve kept
// anew between rounds: it goes back once each round, and never twice (which ends the process
// with "double free or corruption"). In a child, whose new-handler the test program does not
// share.
TEST(MemoryReserve, IsGivenBackOnceWhenAllocationsFailOnManyThreadsAtOnce) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 2000;
  std::string problem = testing::RunInChild([]() -> std::string {
    std::barrier rounds(kThreads + 1);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round) {
          rounds.arrive_and_wait();
          try {
            ::operator delete(::operator new(never_given));
          } catch (const std::bad_alloc&) {
            // as it should
          }
          rounds.arrive_and_wait();
        }
      });
    }
    bool kept = true;
    for (int round = 0; round < kRounds; ++round) {
      kept = KeepMemoryReserve() && kept;
      rounds.arrive_and_wait();
      rounds.arrive_and_wait();
    }
    for (std::thread& thread : threads) thread.join();
    return kept ? "" : "the reserve could not be kept";
  });
  EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace tarvik
