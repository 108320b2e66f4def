// Scheduler thread: a time-ordered queue drained by one worker.
#include "scheduler.h"

namespace ttusim {

// thread_ is the last member declared, so the mutex, queue and flags that run() uses exist before
// the thread starts.
Scheduler::Scheduler() : thread_([this] { run(); }) {}

Scheduler::~Scheduler() { stop(); }

void Scheduler::after(std::chrono::milliseconds delay, std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (stopping_) return;
    jobs_.push(Job{Clock::now() + delay, seq_++, std::move(fn)});
  }
  cv_.notify_one();
}

void Scheduler::stop() {
  {
    std::lock_guard<std::mutex> g(mu_);
    stopping_ = true;
    jobs_ = {};
  }
  cv_.notify_one();
  // A job may call stop() itself, and a thread cannot join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

size_t Scheduler::pending() const {
  std::lock_guard<std::mutex> g(mu_);
  return jobs_.size();
}

void Scheduler::run() {
  std::unique_lock<std::mutex> lk(mu_);
  while (!stopping_) {
    if (jobs_.empty()) {
      cv_.wait(lk);
      continue;
    }
    auto due = jobs_.top().due;
    if (Clock::now() < due) {
      // The wait may end early because a sooner job was added, so the loop looks at the top again.
      cv_.wait_until(lk, due);
      continue;
    }
    // priority_queue::top is const; the job is copied out before pop.
    std::function<void()> fn = std::move(const_cast<Job &>(jobs_.top()).fn);
    jobs_.pop();
    // Unlocked while the job runs, so it can call after() or stop() without deadlock.
    lk.unlock();
    fn();
    lk.lock();
  }
}

}  // namespace ttusim
