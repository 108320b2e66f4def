// What the library's stopping calls need of the task list beyond the
// exported calls: waiting until a task started by Osl_TaskSpawn has ended.
#pragma once

#include <chrono>

#include "ttuapp/osl.h"

namespace ttu::osl {

// Waits until the task's function has returned and its entry has left
// g_TaskList, or until the deadline; true when it has. A null task counts as
// ended. The thread itself is gone a few instructions later (it is detached).
bool WaitTaskEnded(const OslTaskEntry *task, std::chrono::steady_clock::time_point deadline);

// The deadline of a stopping call's time-out in milliseconds; 0 or less
// gives now (the state is looked at once, without waiting).
inline std::chrono::steady_clock::time_point DeadlineAfter(int timeoutMs) {
  return std::chrono::steady_clock::now() +
         std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
}

}  // namespace ttu::osl
