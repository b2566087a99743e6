// Turns among threads: at most so many hold one at a time, a thread that finds none free waits
// and goes on once one is given back.

#include "io/turns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

// Many threads taking and giving back two turns as fast as they can: never more than two hold
// one, and every thread comes to its end (a wake-up lost while a turn is free would leave one
// waiting for ever, as the standard library's counting semaphore of libstdc++ 12 did).
TEST(TurnsOfThreads, NeverMoreHoldersThanTurnsAndEveryThreadFinishes) {
  constexpr int kThreads = 8;
  constexpr int kTakes = 20'000;
  Turns turns(2);
  std::atomic<int> holding = 0;
  std::atomic<int> most = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int take = 0; take < kTakes; ++take) {
        Turn turn(&turns);
        int now = ++holding;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        --holding;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(most.load(), 2);
  EXPECT_GE(most.load(), 1);
}

// A turn taken while both are held waits until one is given back, and says that it waited.
TEST(TurnsOfThreads, ATakerWaitsWhileNoneIsFree) {
  Turns turns(2);
  Turn first(&turns);
  Turn second(&turns);
  EXPECT_FALSE(first.waited());
  EXPECT_FALSE(second.waited());
  std::atomic<bool> taken = false;
  bool third_waited = false;
  std::thread third([&] {
    Turn turn(&turns);
    third_waited = turn.waited();
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken.load()) << "a third turn was taken while two were held";
  second.GiveBack();
  third.join();
  EXPECT_TRUE(taken.load());
  EXPECT_TRUE(third_waited);
}

}  // namespace
}  // namespace tarvik
