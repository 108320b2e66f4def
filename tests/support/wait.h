// Test support: polling for a condition with a generous bound.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ttutest {

// Polls cond every 2 ms until it holds or the time-out has passed; the
// result is cond's last value.
inline bool WaitUntil(const std::function<bool()> &cond, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return cond();
}

}  // namespace ttutest
