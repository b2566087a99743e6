#include "core/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "support/child_process.h"
#endif

namespace tarvik {
namespace {

constexpr int kWorkers = 4;

TEST(WorkerThreads, EveryWorkerRunsOnceAndAllAreToldTheSameNumber) {
  std::array<std::atomic<int>, kWorkers> runs{};
  std::array<std::atomic<int>, kWorkers> told{};
  std::thread::id calling = std::this_thread::get_id();
  std::atomic<bool> worker_zero_on_the_calling_thread = false;
  RunOnWorkers(kWorkers, [&](int worker, int workers) {
    ++runs[static_cast<std::size_t>(worker)];
    told[static_cast<std::size_t>(worker)] = workers;
    if (worker == 0) worker_zero_on_the_calling_thread = std::this_thread::get_id() == calling;
  });
  int workers = told[0];
  ASSERT_GE(workers, 1);
  EXPECT_TRUE(worker_zero_on_the_calling_thread);
  for (int worker = 0; worker < kWorkers; ++worker) {
    SCOPED_TRACE("worker " + std::to_string(worker));
    EXPECT_EQ(runs[static_cast<std::size_t>(worker)], worker < workers ? 1 : 0);
    if (worker < workers) {
      EXPECT_EQ(told[static_cast<std::size_t>(worker)], workers);
    }
  }
}

// Tells, as the thread that holds it ends, that it has: its worker has returned, and
// RunOnWorkers has noted how.
struct ThreadEnd {
  std::atomic<bool>* ended = nullptr;
  ~ThreadEnd() {
    if (ended == nullptr) return;
    ended->store(true);
    ended->notify_all();
  }
};
thread_local ThreadEnd thread_end;

// Worker 1, a thread of its own, fails first; the workers `later` fail only once its thread
// has ended. The failure thrown again is worker 1's, whichever fail after it. (MinGW's threads
// destroy a thread's thread_local objects only once it is joined, so the later workers would
// wait for ever: there the test is not run.)
#ifndef _WIN32
TEST(WorkerThreads, TheFirstFailureIsThrownAgain) {
  struct Case {
    const char* what;
    std::vector<int> later;
  };
  const Case cases[] = {
      {"then the calling thread", {0}},
      {"then the other threads", {2, 3}},
      {"then every other worker", {0, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("a thread fails first, ") + c.what);
    std::atomic<bool> first_ended = false;
    std::atomic<int> workers_told = 0;
    std::string thrown;
    try {
      RunOnWorkers(kWorkers, [&](int worker, int workers) {
        workers_told = workers;
        if (workers < 2) return;  // no thread of its own for worker 1
        if (worker == 1) {
          thread_end.ended = &first_ended;
          throw std::runtime_error("first");
        }
        if (std::find(c.later.begin(), c.later.end(), worker) == c.later.end()) return;
        first_ended.wait(false);
        throw std::runtime_error("later");
      });
    } catch (const std::runtime_error& error) {
      thrown = error.what();
    }
    if (workers_told < 2) GTEST_SKIP() << "no thread could be started";
    EXPECT_EQ(thrown, "first");
  }
}

// The address space this process takes now, in bytes.
std::uint64_t AddressSpaceTaken() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The address space a thread's stack takes.
std::uint64_t ThreadStackSize() {
  pthread_attr_t attributes;
  std::size_t size = 0;
  ::pthread_getattr_default_np(&attributes);
  ::pthread_attr_getstacksize(&attributes, &size);
  ::pthread_attr_destroy(&attributes);
  return size;
}

// In a process whose address space has room for the stacks of two threads more and little else,
// 64 workers are asked for: the system starts a few threads, and those and the calling thread
// share the work, each worker once, all told how many there are.
TEST(WorkersUnderASmallAddressSpace, TheThreadsThatStartShareTheWork) {
  constexpr int kAsked = 64;
  constexpr std::uint64_t kRoomBesideTheStacks = 4 * 1024 * 1024;
  std::string problem = testing::RunInChild([&]() -> std::string {
    std::array<std::atomic<int>, kAsked> runs{};
    std::array<std::atomic<int>, kAsked> told{};
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        AddressSpaceTaken() + 2 * ThreadStackSize() + kRoomBesideTheStacks;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return "the address space cannot be limited";
    RunOnWorkers(kAsked, [&](int worker, int workers) {
      ++runs[static_cast<std::size_t>(worker)];
      told[static_cast<std::size_t>(worker)] = workers;
    });
    int workers = told[0];
    if (workers < 1 || workers >= kAsked) return "workers: " + std::to_string(workers);
    for (int worker = 0; worker < kAsked; ++worker) {
      int expected_runs = worker < workers ? 1 : 0;
      if (runs[static_cast<std::size_t>(worker)] != expected_runs) {
        return "worker " + std::to_string(worker) + " ran " +
               std::to_string(runs[static_cast<std::size_t>(worker)]) + " times";
      }
      if (worker < workers && told[static_cast<std::size_t>(worker)] != workers) {
        return "worker " + std::to_string(worker) + " was told another number";
      }
    }
    return "";
  });
  EXPECT_EQ(problem, "");
}

#endif

}  // namespace
}  // namespace tarvik
