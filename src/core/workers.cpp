#include "core/workers.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "io/disk_changes.h"
#include "io/fault_injection.h"

namespace tarvik {

constexpr int kMostDefaultJobs = 4;

int DefaultJobs() {
  int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors, 1, kMostDefaultJobs);
}

void RunOnWorkers(int count, const std::function<void(int worker)>& work) {
  std::mutex mutex;
  std::exception_ptr first_exception;
  auto run = [&](int worker) {
    try {
      work(worker);
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!first_exception) first_exception = std::current_exception();
    }
  };
  FaultPlan* plan = InstalledFaultPlan();
  DiskChangeObserver* observer = InstalledDiskChangeObserver();
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(std::max(count - 1, 0)));
  for (int worker = 1; worker < count; ++worker) {
    threads.emplace_back([&run, plan, observer, worker] {
      SetFaultPlan(plan);
      SetDiskChangeObserver(observer);
      run(worker);
    });
  }
  run(0);
  for (std::thread& thread : threads) thread.join();
  if (first_exception) std::rethrow_exception(first_exception);
}

}  // namespace tarvik
