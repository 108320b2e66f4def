// Freeze tasks: the table of up to eight tasks (an entry is counted only
// once it is complete, so the scheduler never sees one half-built), the
// period units and due rule, the refresh of a task's report data from the
// data center, and the scheduler "t_autoTask", which wakes at every minute
// boundary and also checks the minutes a long pass has run over.
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "hdb/freeze_scheduler.h"
#include "hdb/freeze_tasks.h"
#include "hdb/hooks.h"
#include "ttuapp/dbc.h"
#include "wire/lists.h"
#include "wire/text.h"

extern "C" {
TTU_API TTaskDeal *g_pTaskDeal = nullptr;
}

namespace ttu::hdb {

namespace {

TTaskDeal *Table() { return __atomic_load_n(&g_pTaskDeal, __ATOMIC_ACQUIRE); }

int Count(TTaskDeal *deal) {
  const int n = __atomic_load_n(&deal->count, __ATOMIC_ACQUIRE);
  return std::min(n, HDB_FRZ_TASKS_MAX);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

struct CallocFree {
  void operator()(void *p) const { free(p); }
};

// Reads the device's points in requests of at most the record's point
// capacity and stores the answered values into the matching data items.
void RefreshDevice(const TOperateFunc &hooks, TRptDevItem *item) {
  TRptDataItem **items = item->dataItems;
  const int32_t count = item->tagCount;
  if (count <= 0 || !items) return;
  const std::string name = DevName(hooks, item->devInst, sizeof(TDbcRtDev::szValue));
  if (name.empty()) return;
  // About 180 KB each: on the heap, not on the scheduler's stack.
  std::unique_ptr<TDbcRtData, CallocFree> req(static_cast<TDbcRtData *>(calloc(1, sizeof(TDbcRtData))));
  std::unique_ptr<TDbcRtData, CallocFree> out(static_cast<TDbcRtData *>(calloc(1, sizeof(TDbcRtData))));
  if (!req || !out) return;
  for (int32_t first = 0; first < count; first += DBC_RT_POINTS_MAX) {
    const int32_t n = std::min<int32_t>(count - first, DBC_RT_POINTS_MAX);
    memset(req.get(), 0, sizeof(TDbcRtData));
    memset(out.get(), 0, sizeof(TDbcRtData));
    req->nCount = 1;
    TDbcRtDev &dev = req->devs[0];
    CopyTerminated(dev.szKey, "dev");
    CopyField(dev.szValue, name.c_str());
    CopyTerminated(dev.szTotalCall, "0");
    dev.nCount = n;
    for (int32_t i = 0; i < n; ++i) {
      const TRptDataItem *data = items[first + i];
      if (data) CopyField(dev.points[i].szName, TagText(hooks, data->def).c_str());
    }
    if (DBC_get_realtimedata_mask(req.get(), out.get(), 0, DBC_GetGlobalTimeout()) != 0) return;
    if (out->nCount < 1) continue;
    const TDbcRtDev &answer = out->devs[0];
    const int points = wire::Clamp(answer.nCount, DBC_RT_POINTS_MAX);
    for (int p = 0; p < points; ++p) {
      // Answer fields may be full without a terminator.
      const std::string point = FieldText(answer.points[p].szName);
      TRptDataItem *data = HDB_GetRptDataItem(item, point.c_str());
      if (data) hooks.setMeasItemValue(data, FieldText(answer.points[p].szVal).c_str());
    }
  }
}

void RunPass(int update, int64_t first, int64_t last) {
  TTaskDeal *deal = Table();
  if (!deal) return;
  const int n = Count(deal);
  for (int i = 0; i < n; ++i) {
    TFrzTask task;
    memcpy(&task, &deal->entries[i].task, sizeof task);
    if (!task.enable || !DueInMinutes(task, first, last)) continue;
    const std::string name = FieldText(task.name);
    if (update) HDB_Update_Freeze_Data(name.c_str());
    HDB_Freeze_Task(name.c_str());
  }
}

class SystemClock : public FreezeClock {
 public:
  int64_t NowMs() override {
    OslTime t;
    Osl_Get_Real_Time(&t);
    return static_cast<int64_t>(t.seconds) * 1000 + t.microseconds / 1000;
  }
  // Sleeps on a timer of the real-time clock set to t, which the system
  // cancels when the clock is set: the scheduler then looks at the new time
  // at once (a clock set forward past t ends the sleep anyway).
  bool SleepUntilMs(int64_t t) override {
    const int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    if (timer < 0) return SleepInSteps(t);
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(t / 1000);
    at.it_value.tv_nsec = static_cast<long>(t % 1000) * 1000000;
    if (timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr) != 0) {
      close(timer);
      return SleepInSteps(t);
    }
    // Set before the timer was: a clock set back meanwhile is seen here.
    if (!SetBack(t)) {
      uint64_t expirations;
      while (read(timer, &expirations, sizeof expirations) < 0 && errno == EINTR) {
      }
    }
    close(timer);
    return true;
  }

 private:
  // Over a minute to wait: the clock was set back since t was chosen.
  bool SetBack(int64_t t) { return t - NowMs() > 61000; }

  // Without such timers: steps of at most a second, so that a clock set
  // meanwhile is seen; a clock set back by more than a minute ends the sleep.
  bool SleepInSteps(int64_t t) {
    for (;;) {
      const int64_t remaining = t - NowMs();
      if (remaining <= 0 || SetBack(t)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(remaining, 1000)));
    }
  }
};

}  // namespace

TTaskDealEntry *FindFreezeEntry(const char *name) {
  TTaskDeal *deal = Table();
  if (!deal || !name) return nullptr;
  const int n = Count(deal);
  for (int i = 0; i < n; ++i)
    if (FieldEquals(deal->entries[i].task.name, name)) return &deal->entries[i];
  return nullptr;
}

FreezeClock &SystemFreezeClock() {
  static SystemClock *clock = new SystemClock;
  return *clock;
}

bool DueInMinutes(const TFrzTask &task, int64_t first, int64_t last) {
  const OslClock start = task.startTime;
  first = std::max(first, last - kCatchUpMinutes + 1);
  for (int64_t m = first; m <= last; ++m)
    if (IsTimeExpire(static_cast<uint32_t>(m * 60), &start, task.periodValue, task.periodUnit))
      return true;
  return false;
}

void RunFreezeScheduler(int update, FreezeClock &clock) {
  if (!Table()) return;
  bool checked = false;
  int64_t last = 0;  // the minute of the previous pass
  for (;;) {
    const int64_t minute = FloorDiv(clock.NowMs(), 60000);
    if (!checked || minute != last) {
      // After a pass that ran over minute boundaries, the minutes it missed
      // are checked too; after the clock went back, the current one only.
      const int64_t first = checked && minute > last ? last + 1 : minute;
      RunPass(update, first, minute);
      checked = true;
      last = minute;
    }
    if (!clock.SleepUntilMs((minute + 1) * 60000)) return;
  }
}

}  // namespace ttu::hdb

extern "C" {

TTU_API int HDB_FRZ_TASK_Add(const TFrzTask *task) {
  static std::mutex mu;
  std::lock_guard<std::mutex> g(mu);
  if (!task) return 0;
  TTaskDeal *deal = ttu::hdb::Table();
  if (!deal) {
    deal = static_cast<TTaskDeal *>(calloc(1, sizeof(TTaskDeal)));
    if (!deal) return 0;
    __atomic_store_n(&g_pTaskDeal, deal, __ATOMIC_RELEASE);
  }
  const int n = ttu::hdb::Count(deal);
  if (n >= HDB_FRZ_TASKS_MAX) return 0;
  TTaskDealEntry &entry = deal->entries[n];
  memcpy(&entry.task, task, sizeof(TFrzTask));
  entry.rptData = HDB_CreateRptData(task);
  createTaskFrzDbFile(ttu::FieldText(entry.task.name).c_str());
  // Counted last: readers see the entry complete or not at all.
  __atomic_store_n(&deal->count, static_cast<uint8_t>(n + 1), __ATOMIC_RELEASE);
  return 1;
}

TTU_API TFrzTask *HDB_GetFrzTaskItem(const char *name) {
  TTaskDealEntry *entry = ttu::hdb::FindFreezeEntry(name);
  return entry ? &entry->task : nullptr;
}

TTU_API OslTaskEntry *HDB_StartFreezeTask(int update) {
  return Osl_TaskSpawn("t_autoTask", 99, 8192, TaskEntry_FrzTask,
                       reinterpret_cast<void *>(static_cast<intptr_t>(update)));
}

TTU_API void *TaskEntry_FrzTask(void *update) {
  ttu::hdb::RunFreezeScheduler(static_cast<int>(reinterpret_cast<intptr_t>(update)),
                               ttu::hdb::SystemFreezeClock());
  return nullptr;
}

TTU_API uint32_t GetPeriodMinute(uint8_t, uint8_t periodUnit) {
  switch (periodUnit) {
    case 3: return 60;
    case 4: return 1440;
    case 5: return 43200;
    default: return 1;  // units 1 and 2, and any other
  }
}

TTU_API int IsTimeExpire(uint32_t now, const OslClock *start, uint8_t periodValue,
                         uint8_t periodUnit) {
  if (!start || periodValue == 0 || periodUnit == 0) return 0;
  const uint32_t elapsed = now - static_cast<uint32_t>(Osl_CLOCK2SEC(start));
  return (elapsed / 60) % GetPeriodMinute(periodValue, periodUnit) == 0;
}

TTU_API int HDB_Update_Freeze_Data(const char *name) {
  TTaskDealEntry *entry = ttu::hdb::FindFreezeEntry(name);
  if (!entry) return 0;
  TRptData *rpt = entry->rptData;
  if (!rpt || !rpt->m_pRptDevItems) return 1;
  const TOperateFunc hooks = ttu::hdb::Hooks();
  TRptDevItem **items = rpt->m_pRptDevItems;
  for (int32_t i = 0; i < rpt->m_nRptDevItemCount; ++i)
    if (items[i]) ttu::hdb::RefreshDevice(hooks, items[i]);
  return 1;
}

}  // extern "C"
