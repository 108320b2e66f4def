// Measures how fast SOE records raised by a producer thread reach ttusim
// through the forwarding task "t_saveSoe" (one exchange per record), next to
// the rate of a raw Paho request/response round trip of the same size
// through the same private broker, in the same run. Every round runs once
// with the SOE journal closed and once with it open (the journal is opened
// and closed between the two, so both use the same task, broker and
// ttusim), giving the add rate with and without the journal and the
// forwarding rate with it against the rate without.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "dbc/realtime.h"
#include "hdb/soe_journal.h"
#include "ttuapp/dbc.h"
#include "ttuapp/hdb.h"

using namespace ttubench;

namespace {

TSoe Record(int i, uint8_t kind = SOE_KIND_DI_EVT) {
  TSoe s;
  memset(&s, 0, sizeof s);
  s.kind = kind;
  Osl_Get_Real_Clock(&s.clock);
  snprintf(s.dev, sizeof s.dev, "bench_%d", i % 8);
  snprintf(s.name, sizeof s.name, "yx%d", i);
  s.value = static_cast<uint8_t>(i & 1);
  if (kind == SOE_KIND_ACTION) {
    s.extCount = SOE_EXT_MAX;
    for (int e = 0; e < SOE_EXT_MAX; ++e) {
      snprintf(s.ext[e].name, sizeof s.ext[e].name, "x%d", e);
      snprintf(s.ext[e].val, sizeof s.ext[e].val, "%d", i * e);
      s.ext[e].clock = s.clock;
    }
  }
  return s;
}

int Unread() {
  return RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT) +
         RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_ACTION);
}

// True once the forwarding task has had every record answered: it marks a
// record read only after its exchange, so the ZXDB reader then has nothing
// unread. (Polled, so that no extra subscriber of the answers adds work to
// the broker in the measured path.)
bool WaitForwarded(std::chrono::seconds timeout) {
  const auto end = Clock::now() + timeout;
  while (Unread() > 0) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return true;
}

// Bursts of `burst` records raised at once by a producer thread; the clock
// runs from the first record of a burst until ttusim has answered its last.
// *addRate receives the rate at which the producer's adds returned.
double BurstRate(int rounds, int burst, double *addRate = nullptr,
                 uint8_t kind = SOE_KIND_DI_EVT) {
  double total = 0, adding = 0;
  static int raised = 0;
  int count = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    std::thread producer([&] {
      const auto a0 = Clock::now();
      for (int i = 0; i < burst; ++i) {
        TSoe s = Record(raised + i, kind);
        RTDB_SOE_AddSoeItem(&s);
      }
      adding += Seconds(Clock::now() - a0);
    });
    producer.join();
    if (!WaitForwarded(std::chrono::seconds(30))) return -1;
    total += Seconds(Clock::now() - t0);
    raised += burst;
    count += burst;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the task goes idle between bursts
  }
  if (addRate) *addRate = count / adding;
  return count / total;
}

// A producer that keeps raising records, never letting more than `window`
// wait, until `count` have been answered.
double SteadyRate(int count, int window) {
  const auto t0 = Clock::now();
  std::thread producer([&] {
    for (int i = 0; i < count;) {
      if (Unread() >= window) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
      TSoe s = Record(1000000 + i++);
      RTDB_SOE_AddSoeItem(&s);
    }
  });
  producer.join();
  if (!WaitForwarded(std::chrono::seconds(60))) return -1;
  return count / Seconds(Clock::now() - t0);
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 20;
  const int burst = 100;  // fewer than the 127 records a DI_EVT queue keeps
  SimBroker lab({"--quiet"});
  RawPair raw(lab.address(), "bench/request", "bench/response");
  // The same request sent raw to ttusim's SOE store: the floor of any
  // client's SOE exchange against ttusim.
  RawRequester rawSim(lab.address(), "bench-sim-requester",
                      "benchRaw/dataCenter/JSON/set/request/SOE",
                      "dataCenter/benchRaw/JSON/set/response/SOE");

  // The task prints a line per record; keep the console for the results.
  fflush(stdout);
  const int console = dup(1);
  const int devnull = open("/dev/null", O_WRONLY);
  dup2(devnull, 1);

  if (!StartDbc(lab.address(), "benchSoe") || RDB_SOE_Init(0) != 1) {
    dup2(console, 1);
    fprintf(stderr, "data-center client or SOE database did not start\n");
    return 1;
  }

  // The raw round trip carries a request of the size a queued record has.
  TSoe sample = Record(12345);
  char *body = s_make_set_DISOE_json_string(&sample, "1700000000_1234567890",
                                            "2024-01-02T03:04:05.678+0800");
  const std::string payload = body;
  cJSON_free(body);

  // The journal is opened and closed between the halves of each round; it
  // never holds a record when it is closed, so nothing is restored.
  char dir[] = "/tmp/benchsoe.XXXXXX";
  const std::string journalPath = std::string(mkdtemp(dir) ? dir : "/tmp") + "/soe.db";
  ttu::hdb::SoeJournal &journal = ttu::hdb::Journal();
  int failures = 0;
  auto openJournal = [&] {
    if (!journal.Open(journalPath, [&](const TSoe &, int64_t) -> int64_t {
          ++failures;
          return 0;
        }))
      ++failures;
  };

  for (int w = 0; w < 100; ++w) failures += raw.RoundTrip(payload) ? 0 : 1;  // warm-up
  if (BurstRate(2, burst) < 0) ++failures;
  openJournal();
  if (BurstRate(2, burst) < 0) ++failures;
  journal.Close();

  std::vector<double> rawRates, simRates, burstRates, steadyRates, addRates;
  std::vector<double> jColdAddRates, jBurstRates, jSteadyRates, jAddRates, jActionAddRates, burstRatios,
      steadyRatios, addRatios;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    for (int i = 0; i < burst; ++i) failures += raw.RoundTrip(payload) ? 0 : 1;
    rawRates.push_back(burst / Seconds(Clock::now() - t0));
    t0 = Clock::now();
    for (int i = 0; i < burst; ++i) failures += rawSim.RoundTrip(payload) ? 0 : 1;
    simRates.push_back(burst / Seconds(Clock::now() - t0));
    double adds = 0, jAdds = 0, jActionAdds = 0, jColdAdds = 0;
    const double b = BurstRate(1, burst, &adds);
    const double s = SteadyRate(burst, 64);
    // The first records after opening grow a new WAL file; measured apart.
    openJournal();
    if (BurstRate(1, burst, &jColdAdds) < 0) ++failures;
    jColdAddRates.push_back(jColdAdds);
    const double jb = BurstRate(1, burst, &jAdds);
    const double js = SteadyRate(burst, 64);
    if (BurstRate(1, burst, &jActionAdds, SOE_KIND_ACTION) < 0) ++failures;
    if (journal.Pending() != 0) ++failures;
    journal.Close();
    if (b < 0 || s < 0 || jb < 0 || js < 0) ++failures;
    burstRates.push_back(b);
    steadyRates.push_back(s);
    addRates.push_back(adds);
    jBurstRates.push_back(jb);
    jSteadyRates.push_back(js);
    jAddRates.push_back(jAdds);
    jActionAddRates.push_back(jActionAdds);
    burstRatios.push_back(jb / b);
    steadyRatios.push_back(js / s);
    addRatios.push_back(jAdds / adds);
  }
  unlink(journalPath.c_str());
  unlink((journalPath + "-wal").c_str());
  rmdir(dir);

  fflush(stdout);
  dup2(console, 1);
  auto median = [](const std::vector<double> &v) { return Percentile(v, 0.5); };
  const double rawRate = median(rawRates), simRate = median(simRates),
               burstRate = median(burstRates), steadyRate = median(steadyRates);
  printf("SOE forwarding benchmark, %d rounds of %d records, broker %s, request %zu bytes\n",
         rounds, burst, lab.address().c_str(), payload.size());
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "raw Paho request/response", rawRate, 1e6 / rawRate);
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "raw Paho request to ttusim's SOE store", simRate,
         1e6 / simRate);
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "t_saveSoe, bursts of 100 records", burstRate,
         1e6 / burstRate);
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "t_saveSoe, steady producer (<= 64 waiting)",
         steadyRate, 1e6 / steadyRate);
  const double worst = rawRate / std::min(burstRate, steadyRate);
  printf("factor raw/forwarding = %.2f bursts, %.2f steady (target <= 1.50: %s)\n",
         rawRate / burstRate, rawRate / steadyRate, worst <= 1.5 ? "met" : "missed");
  const double jAdds = median(jAddRates), jActionAdds = median(jActionAddRates);
  printf("\nWith the SOE journal (%s, WAL, synchronous=NORMAL):\n", journalPath.c_str());
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "adds, DI_EVT, no journal", median(addRates),
         1e6 / median(addRates));
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "adds, DI_EVT, journal", jAdds, 1e6 / jAdds);
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "adds, ACTION (16 values), journal", jActionAdds,
         1e6 / jActionAdds);
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "adds, DI_EVT, first 100 after opening",
         median(jColdAddRates), 1e6 / median(jColdAddRates));
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "t_saveSoe, bursts of 100 records, journal",
         median(jBurstRates), 1e6 / median(jBurstRates));
  printf("%-44s %8.0f /s  (%6.1f us each)\n", "t_saveSoe, steady producer, journal",
         median(jSteadyRates), 1e6 / median(jSteadyRates));
  const double burstRatio = median(burstRatios), steadyRatio = median(steadyRatios);
  printf("adds with journal = %.0f /s, %.2f x without (target >= 5000 /s: %s)\n", jAdds,
         median(addRatios), std::min(jAdds, jActionAdds) >= 5000 ? "met" : "missed");
  printf("forwarding with/without journal = %.2f bursts, %.2f steady (target >= 0.80: %s)\n",
         burstRatio, steadyRatio, std::min(burstRatio, steadyRatio) >= 0.8 ? "met" : "missed");
  printf("failures: %d\n", failures);
  StopDbc();
  return failures == 0 ? 0 : 1;
}
