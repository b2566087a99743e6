#pragma once
// A few turns that threads take and give back: at most so many threads hold one at a time, the
// others wait asleep until one is given back. Built on a mutex and a condition variable: the
// standard library's counting semaphore of this tool chain (libstdc++ 12) can lose the wake-up
// of a waiting thread when more than one turn is free, and leave it waiting for ever.

#include <condition_variable>
#include <mutex>
#include <utility>

namespace tarvik {

class Turns {
 public:
  explicit Turns(int count) : free_(count) {}
  Turns(const Turns&) = delete;
  Turns& operator=(const Turns&) = delete;

  // Takes a turn, waiting asleep while none is free. Whether it had to wait.
  bool Take() {
    std::unique_lock lock(mutex_);
    bool waits = free_ == 0;
    given_back_.wait(lock, [this] { return free_ > 0; });
    --free_;
    return waits;
  }
  void GiveBack() {
    {
      std::lock_guard lock(mutex_);
      ++free_;
    }
    given_back_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable given_back_;
  int free_;  // guarded by mutex_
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
