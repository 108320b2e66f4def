// Delayed work on one thread of its own: used for answers that a fault
// delays, so the MQTT arrival callback never sleeps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace ttusim {

class Scheduler {
 public:
  using Clock = std::chrono::steady_clock;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler &) = delete;
  Scheduler &operator=(const Scheduler &) = delete;

  // Runs fn on the scheduler thread once delay has passed. Jobs due at the
  // same time run in the order they were added. Ignored after stop().
  void after(std::chrono::milliseconds delay, std::function<void()> fn);

  // Ends the thread; jobs not yet due are discarded. Idempotent.
  void stop();

  // Jobs waiting to run.
  size_t pending() const;

 private:
  struct Job {
    Clock::time_point due;
    uint64_t seq;
    std::function<void()> fn;
  };
  struct Later {
    bool operator()(const Job &a, const Job &b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };

  void run();

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::priority_queue<Job, std::vector<Job>, Later> jobs_;
  uint64_t seq_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ttusim
