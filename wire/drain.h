// Work in progress on a connection (arrivals being handled, calls using the
// client) that a teardown can close and wait for: both connections end by
// closing it, waiting until nothing is inside, and only then disconnecting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace ttu::wire {

class Drain {
 public:
  explicit Drain(bool open = true) : open_(open) {}
  Drain(const Drain &) = delete;
  Drain &operator=(const Drain &) = delete;

  // Enters unless closed; true when entered (the caller then calls Leave).
  bool Enter() {
    inside_.fetch_add(1);
    if (open_.load()) return true;
    Leave();
    return false;
  }

  void Leave() {
    // The last one out after a close wakes the teardown. The count and the
    // flag are sequentially consistent, so either the waiter sees zero or
    // the leaver sees the close.
    if (inside_.fetch_sub(1) == 1 && !open_.load()) {
      std::lock_guard<std::mutex> g(mu_);
      idle_.notify_all();
    }
  }

  // New entries are refused from now on; those inside stay until they leave.
  void Close() { open_.store(false); }
  void Open() { open_.store(true); }
  bool IsOpen() const { return open_.load(); }

  // Blocks until nothing is inside (after Close, nothing enters again).
  void WaitIdle() {
    std::unique_lock<std::mutex> g(mu_);
    idle_.wait(g, [this] { return inside_.load() == 0; });
  }

  int Inside() const { return inside_.load(); }

  // Holds an entry for a scope.
  class Ticket {
   public:
    explicit Ticket(Drain &d) : d_(d), in_(d.Enter()) {}
    ~Ticket() {
      if (in_) d_.Leave();
    }
    Ticket(const Ticket &) = delete;
    Ticket &operator=(const Ticket &) = delete;
    explicit operator bool() const { return in_; }

   private:
    Drain &d_;
    bool in_;
  };

 private:
  std::atomic<int> inside_{0};
  std::atomic<bool> open_;
  std::mutex mu_;
  std::condition_variable idle_;
};

}  // namespace ttu::wire
