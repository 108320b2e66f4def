// Producers and readers of the SOE queues on several threads at once (run
// under ThreadSanitizer too): every reader sees each producer's records in
// the order they were added, with drops only where the ring is full.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/hdb/soe_helpers.h"

namespace {

using namespace soetest;

constexpr int kProducers = 3;
constexpr int kPerProducer = 3000;

// Producer p names its records "p:i"; the value carries nothing.
bool Parse(const TSoe &s, int *producer, int *seq) {
  return sscanf(s.name, "%d:%d", producer, seq) == 2;
}

TEST(SoeQueueConcurrency, ProducersAndReadersOnSeveralThreads) {
  ASSERT_EQ(RDB_SOE_Init(1), 1);
  std::atomic<int> producing{kProducers};
  std::atomic<int> failures{0};

  auto producer = [&](int p) {
    for (int i = 0; i < kPerProducer; ++i) {
      TSoe s = i % 3 == 0   ? Action("dev", std::to_string(p) + ":" + std::to_string(i), 1, 2)
               : i % 7 == 0 ? Union(static_cast<uint16_t>(i), cJSON_CreateObject())
                            : Di("dev", std::to_string(p) + ":" + std::to_string(i), i & 1);
      if (RTDB_SOE_AddSoeItem(&s) != 1) ++failures;
    }
    --producing;
  };

  // Each reader follows one queue and checks per-producer order.
  auto reader = [&](int queue, const char *name) {
    const uint16_t h = RTDB_SOE_OpenDatabase(name);
    std::map<int, int> last;
    TSoe s;
    int read = 0;
    for (;;) {
      const bool done = producing.load() == 0;
      bool any = false;
      while (RTDB_SOE_GetNextSoeItem(h, queue, &s)) {
        any = true;
        ++read;
        int p, seq;
        if (s.kind == SOE_KIND_UNION) continue;
        if (!Parse(s, &p, &seq) || (last.count(p) && seq <= last[p])) ++failures;
        last[p] = seq;
      }
      RTDB_SOE_GetUnreadSoeCount(h, queue);
      TSoeQueue_GetNewestEvent(&g_SOE_DB.queues[queue], h, &s);
      if (done && !any) break;
      std::this_thread::yield();
    }
    if (read == 0) ++failures;
  };

  // Readers that come and go while records are added.
  auto churn = [&] {
    while (producing.load() > 0) {
      const uint16_t h = RTDB_SOE_OpenDatabase("churn");
      TSoe s;
      RTDB_SOE_GetNextSoeItem(h, SOE_QUEUE_ALL, &s);
      RTDB_SOE_CloseDatabase(h);
    }
  };

  std::vector<std::thread> threads;
  threads.emplace_back(reader, SOE_QUEUE_DI_EVT, "di");
  threads.emplace_back(reader, SOE_QUEUE_ACTION, "action");
  threads.emplace_back(reader, SOE_QUEUE_ALL, "all");
  threads.emplace_back(churn);
  for (int p = 0; p < kProducers; ++p) threads.emplace_back(producer, p);
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
