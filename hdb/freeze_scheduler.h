// The freeze scheduler behind "t_autoTask", with its clock replaceable so
// that tests can run it through minutes without waiting for them.
#pragma once

#include <cstdint>

#include "ttuapp/hdb.h"

namespace ttu::hdb {

// Wall-clock time and sleeping, in milliseconds since the epoch.
class FreezeClock {
 public:
  virtual ~FreezeClock() = default;
  virtual int64_t NowMs() = 0;
  // Sleeps until the clock reads at least t; false ends the scheduler.
  virtual bool SleepUntilMs(int64_t t) = 0;
};

// The system clock; its sleep notices the clock being set meanwhile.
FreezeClock &SystemFreezeClock();

// How many missed minutes a pass looks back over at most.
constexpr int64_t kCatchUpMinutes = 1440;

// True when the task is due in one of the minutes first..last (minute
// numbers since the epoch, each checked at its first second with
// IsTimeExpire).
bool DueInMinutes(const TFrzTask &task, int64_t first, int64_t last);

// The scheduler loop: at each minute boundary it freezes every enabled task
// that is due in a minute since the previous pass (refreshing first when
// update is set), each at most once per pass. Returns when there is no task
// table or when the clock's sleep says so.
void RunFreezeScheduler(int update, FreezeClock &clock);

}  // namespace ttu::hdb
