#pragma once
// A meeting point between a test and the threads it drives: code under test passes the gate (counted)
// and waits while it is closed; the test waits until a number of passes have arrived, then opens it.
// An explicit signal, so threaded tests never sleep to wait.

#include <condition_variable>
#include <mutex>

namespace rex::testing {

class Gate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  // Counts the arrival, then waits while the gate is closed.
  void Pass() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  // Waits until `count` passes have arrived (the open gate lets them through at once).
  void WaitArrived(int count) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return arrived_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int arrived_ = 0;
  bool open_ = true;
};

}  // namespace rex::testing
