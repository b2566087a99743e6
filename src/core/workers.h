#pragma once
// A command's work shared among a few threads.

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace tarvik {

// How many threads a command shares its work among when it is not told: the smaller of 4
// and the processors there are. More only queue on the locks of the folders and files.
int DefaultJobs();

// Runs `work(worker, workers)` for each worker from 0 to `workers - 1` at once, worker 0 on the
// calling thread, and returns when every one has returned. `workers` is `count`, or fewer where
// the system starts no more threads (out of memory, or of threads): as few as one, the calling
// thread alone; every worker is told the same number, before any starts. Each thread started
// carries the caller's fault plan and disk change observer, so that a test sees its file
// operations as the caller's. An exception that ends a worker is thrown again here once all
// have ended (the first, when several end so).
void RunOnWorkers(int count, const std::function<void(int worker, int workers)>& work);

// The items 0 to count - 1, handed to threads in runs of neighbours, in order: each call
// answers the next run [begin, end), none once every item was handed out.
class RunsInOrder {
 public:
  RunsInOrder(std::size_t count, std::size_t run_length) : count_(count), length_(run_length) {}
  std::optional<std::pair<std::size_t, std::size_t>> Next() {
    std::size_t begin = next_.fetch_add(length_);
    if (begin >= count_) return std::nullopt;
    return std::pair{begin, std::min(begin + length_, count_)};
  }

 private:
  std::size_t count_;
  std::size_t length_;
  std::atomic<std::size_t> next_ = 0;
};

// The first item, in order, whose work failed, as threads find failures in any order.
class FirstFailure {
 public:
  // Item `item` failed.
  void Note(std::size_t item) {
    std::size_t first = first_.load();
    while (item < first && !first_.compare_exchange_weak(first, item)) {
    }
  }
  // Whether an item before `item` failed: its work is not to be started.
  bool Before(std::size_t item) const { return first_.load() < item; }
  std::optional<std::size_t> item() const {
    std::size_t first = first_.load();
    return first == kNone ? std::nullopt : std::optional(first);
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::atomic<std::size_t> first_ = kNone;
};

}  // namespace tarvik
