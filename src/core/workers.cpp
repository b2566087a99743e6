/*
 * Runs one piece of work on several threads, the caller's among them. Started threads wait at a
 * gate until the number of workers is settled, and the first exception caught is kept until all
 * have been joined.
 */
#include "core/workers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "io/disk_changes.h"
#include "io/fault_injection.h"

namespace tarvik {

constexpr int kMostDefaultJobs = 4;

int DefaultJobs() {
  // The library may answer 0 when it can't tell the number; the clamp makes that 1.
  int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors, 1, kMostDefaultJobs);
}

void RunOnWorkers(int count, const std::function<void(int worker, int workers)>& work) {
  std::mutex mutex;
  std::exception_ptr first_exception;
  // The threads wait until every start was tried, so that each knows how many work.
  std::condition_variable gate;
  bool open = false;
  int workers = 1;
  auto run = [&](int worker) {
    try {
      work(worker, workers);
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is kept here, under
      // the lock that the workers share.
      std::lock_guard lock(mutex);
      if (!first_exception) first_exception = std::current_exception();
    }
  };
  FaultPlan* plan = InstalledFaultPlan();
  DiskChangeObserver* observer = InstalledDiskChangeObserver();
  std::vector<std::thread> threads;
  for (int worker = 1; worker < count; ++worker) {
    try {
      threads.emplace_back([&, plan, observer, worker] {
        SetFaultPlan(plan);
        SetDiskChangeObserver(observer);
        {
          std::unique_lock lock(mutex);
          gate.wait(lock, [&open] { return open; });
        }
        run(worker);
      });
    } catch (const std::system_error&) {
      break;  // the work is shared among those that started
    } catch (const std::bad_alloc&) {
      break;
    }
    // Counted only after a successful start, and the loop stops at the first failure, so worker
    // numbers run without a gap.
    ++workers;
  }
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  gate.notify_all();
  run(0);
  for (std::thread& thread : threads) thread.join();
  if (first_exception) std::rethrow_exception(first_exception);
}

}  // namespace tarvik
