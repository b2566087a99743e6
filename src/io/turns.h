#pragma once
// A few turns that threads take and give back: at most so many threads hold one at a time, the
// others wait until one is given back. A turn free is taken with one atomic step; a thread that
// finds none looks again a few times, letting others run, and then sleeps on a condition
// variable until one is given back. Not the standard library's counting semaphore: that of this
// tool chain (libstdc++ 12) can lose the wake-up of a sleeping thread when more than one turn is
// free, and leave it waiting for ever.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace tarvik {

// A counting semaphore: Take waits for one of `count` turns, GiveBack returns it.
class Turns {
 public:
  explicit Turns(int count) : free_(count) {}
  Turns(const Turns&) = delete;
  Turns& operator=(const Turns&) = delete;

  // Takes a turn, waiting while none is free. Whether it had to wait.
  bool Take() {
    if (TryTake()) return false;
    // A turn is held briefly: being woken costs more than looking again.
    for (int look = 0; look < kLooksBeforeSleeping; ++look) {
      std::this_thread::yield();
      if (TryTake()) return true;
    }
    std::unique_lock lock(mutex_);
    // Counted before the look that precedes the sleep, so that a turn given back after that
    // look finds the sleeper counted and wakes it.
    sleeping_.fetch_add(1);
    given_back_.wait(lock, [this] { return TryTake(); });
    sleeping_.fetch_sub(1);
    return true;
  }

  void GiveBack() {
    free_.fetch_add(1);
    if (sleeping_.load() == 0) return;
    // Taken so that the wake-up cannot come between a sleeper's look and its sleep.
    { std::lock_guard lock(mutex_); }
    given_back_.notify_one();
  }

 private:
  static constexpr int kLooksBeforeSleeping = 8;

  bool TryTake() {
    int free = free_.load();
    while (free > 0) {
      if (free_.compare_exchange_weak(free, free - 1)) return true;
    }
    return false;
  }

  std::atomic<int> free_;
  std::atomic<int> sleeping_ = 0;
  std::mutex mutex_;
  std::condition_variable given_back_;
};

// One of the turns, held from here to its end or its GiveBack; none where there are no turns.
class Turn {
 public:
  explicit Turn(Turns* turns) : turns_(turns), waited_(turns_ != nullptr && turns_->Take()) {}
  ~Turn() { GiveBack(); }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

  void GiveBack() {
    if (turns_ != nullptr) std::exchange(turns_, nullptr)->GiveBack();
  }
  // Whether the turn had to be waited for.
  bool waited() const { return waited_; }

 private:
  Turns* turns_;
  bool waited_;
};

}  // namespace tarvik
