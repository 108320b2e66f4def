// SOE records survive the app being killed: an app (this test program run
// again in a child process) raises records while the broker is away, is
// killed with SIGKILL, and is started again with the same journal; once the
// broker is back every record reaches ttusim's data center once, in order,
// and a further restart sends nothing. Also: producers on several threads
// journal while the forwarding task marks records sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hdb/soe_journal.h"
#include "tests/dbc/dbc_fixture.h"
#include "tests/hdb/soe_helpers.h"

namespace {

using namespace soetest;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char *kAppEnv = "TTUTEST_SOE_JOURNAL_APP";
constexpr const char *kAppName = "journalApp";

// ---- The app of the child process ----

// Settings "<journal>|<broker address>|<records to raise>". The app raises
// the records, then reports its state until it is killed: "connected" once
// its data-center client is up, "pending N" whenever the number of journal
// rows changes.
class JournalApp : public testing::Test {
  void TestBody() override {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::stringstream in(getenv(kAppEnv));
    std::string journal, broker, count;
    std::getline(in, journal, '|');
    std::getline(in, broker, '|');
    std::getline(in, count, '|');
    TDbcInitParam p;
    memset(&p, 0, sizeof p);
    snprintf(p.szIpAddr, sizeof p.szIpAddr, "%s", broker.c_str());
    snprintf(p.szAppName, sizeof p.szAppName, "%s", kAppName);
    DBC_mqtt_init(&p);
    ASSERT_EQ(RDB_SOE_SetJournal(journal.c_str()), 1);
    ASSERT_EQ(RDB_SOE_Init(0), 1);
    const int n = atoi(count.c_str());
    for (int i = 0; i < n; ++i) {
      TSoe s = Di("jdev", "r" + std::to_string(i), i & 1, i);
      ASSERT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
    }
    printf("raised %d\n", n);
    int pending = -1;
    bool connected = false;
    for (;;) {
      if (!connected && DBC_get_runningstate() == 1) printf("connected\n");
      connected = DBC_get_runningstate() == 1;
      const int now = ttu::hdb::Journal().Pending();
      if (now != pending) printf("pending %d\n", pending = now);
      std::this_thread::sleep_for(milliseconds(10));
    }
  }
};

// Registered only in the child, so that the suite never lists it.
const bool g_appRegistered = [] {
  if (getenv(kAppEnv))
    testing::RegisterTest("SoeJournalApp", "Run", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test * { return new JournalApp; });
  return true;
}();

// Starts this program as the app (through the emulator in a cross build).
void StartApp(ttutest::Process &app, const std::string &journal, const std::string &broker,
              int count) {
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::vector<std::string> args = {std::string(kAppEnv) + "=" + journal + "|" + broker + "|" +
                                   std::to_string(count)};
#ifdef TTUTEST_EMULATOR
  args.push_back(TTUTEST_EMULATOR);
#endif
  args.push_back(self);
  args.push_back("--gtest_filter=SoeJournalApp.Run");
  app.start("/usr/bin/env", args);
}

// ---- The test ----

class SoeJournalRestart : public testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "soerestart.XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir = t;
    journal = dir + "/soe.db";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // setSOE requests ttusim has received.
  int SoeRequestsReceived() {
    ttutest::Peer p(broker.address(), "stats-peer");
    p.subscribe("ttusim/control/ack");
    p.publish("ttusim/control", R"({"cmd":"stats"})");
    ttutest::Message m;
    if (!p.waitFor("ttusim/control/ack", &m, seconds(5))) return -1;
    cJSON *ack = cJSON_Parse(m.payload.c_str());
    const cJSON *s = cJSON_GetObjectItem(cJSON_GetObjectItem(ack, "services"), "dataCenter/setSOE");
    const cJSON *n = cJSON_GetObjectItem(s, "received");
    const int received = cJSON_IsNumber(n) ? n->valueint : -1;
    cJSON_Delete(ack);
    return received;
  }

  // The names of the records ttusim stores with times second from..to of
  // the records raised, in the order stored.
  std::vector<std::string> Stored(int from, int to) {
    auto q = std::make_unique<TDbcSoeQueryList>();
    memset(q.get(), 0, sizeof *q);
    snprintf(q->szStartTime, sizeof q->szStartTime, "2024-01-02T03:%02d:%02d", from / 60, from % 60);
    snprintf(q->szEndTime, sizeof q->szEndTime, "2024-01-02T03:%02d:%02d", to / 60, to % 60);
    q->szTotal[0] = '1';
    auto list = std::make_unique<TDbcSoeList>();
    memset(list.get(), 0, sizeof *list);
    if (DBC_get_SOE1(q.get(), list.get(), 2000) != 0) return {"<query failed>"};
    std::vector<std::string> out;
    for (int i = 0; i < list->nCount; ++i)
      out.push_back(std::string(list->events[i].szDev) + "/" + list->events[i].szEvent);
    return out;
  }

  ttutest::Broker broker;
  ttutest::Process sim;
  std::string dir, journal;
};

std::vector<std::string> Expected(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back("jdev/r" + std::to_string(i));
  return v;
}

TEST_F(SoeJournalRestart, RecordsOfAKilledAppReachTheDataCenterOnceInOrder) {
  ttutest::StartSim(sim, broker);
  broker.stop();

  // Raised while the broker is away, then killed.
  {
    ttutest::Process app;
    StartApp(app, journal, broker.address(), 100);
    ASSERT_TRUE(app.waitFor("raised 100", seconds(30))) << app.output();
    ASSERT_TRUE(app.waitFor("pending 100", seconds(5))) << app.output();
    EXPECT_EQ(app.stop(SIGKILL), 128 + SIGKILL);
  }

  // Started again; the broker comes back; all 100 are answered.
  {
    ttutest::Process app;
    StartApp(app, journal, broker.address(), 0);
    ASSERT_TRUE(app.waitFor("opened: 100 unsent records restored", seconds(30))) << app.output();
    broker.start();
    ASSERT_TRUE(app.waitFor("pending 0", seconds(60))) << app.output();
    EXPECT_EQ(app.stop(SIGKILL), 128 + SIGKILL);
    const std::string out = app.output();
    EXPECT_NE(out.find("Save DI Soe: dev=jdev name=r0 state=0 \n"), std::string::npos);
    EXPECT_NE(out.find("Save DI Soe: dev=jdev name=r99 state=1 \n"), std::string::npos);
  }
  EXPECT_EQ(SoeRequestsReceived(), 100);

  // A further restart has nothing to send.
  {
    ttutest::Process app;
    StartApp(app, journal, broker.address(), 0);
    ASSERT_TRUE(app.waitFor("opened: 0 unsent records restored", seconds(30))) << app.output();
    ASSERT_TRUE(app.waitFor("connected", seconds(30))) << app.output();
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(app.output().find("Save DI Soe"), std::string::npos) << app.output();
    app.stop(SIGKILL);
  }
  EXPECT_EQ(SoeRequestsReceived(), 100);

  // ttusim holds each record once, in the order raised.
  TDbcInitParam p;
  memset(&p, 0, sizeof p);
  snprintf(p.szIpAddr, sizeof p.szIpAddr, "%s", broker.address().c_str());
  snprintf(p.szAppName, sizeof p.szAppName, "checker");
  DBC_mqtt_init(&p);
  ASSERT_TRUE(ttutest::WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(10)));
  for (int from = 0; from < 100; from += 25) EXPECT_EQ(Stored(from, from + 24), Expected(from, from + 24));
}

// Three producers journal records while the task forwards and marks them
// sent (run under ThreadSanitizer too): each record is sent once and the
// journal ends empty.
TEST_F(SoeJournalRestart, ProducersOnSeveralThreadsWhileTheTaskForwards) {
  ttutest::StartSim(sim, broker, {"--quiet"});
  TDbcInitParam p;
  memset(&p, 0, sizeof p);
  snprintf(p.szIpAddr, sizeof p.szIpAddr, "%s", broker.address().c_str());
  snprintf(p.szAppName, sizeof p.szAppName, "journalProducers");
  DBC_mqtt_init(&p);
  ASSERT_TRUE(ttutest::WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(10)));
  ASSERT_EQ(RDB_SOE_SetJournal(journal.c_str()), 1);
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  constexpr int kProducers = 3, kEach = 100;
  std::atomic<int> forwarded{0};
  auto unread = [] {
    return RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT) +
           RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_ACTION);
  };
  auto producer = [&](int n) {
    for (int i = 0; i < kEach; ++i) {
      // Below the queues' limits, so that nothing is dropped.
      while (unread() > 100) std::this_thread::sleep_for(milliseconds(1));
      const std::string name = std::to_string(n) + ":" + std::to_string(i);
      TSoe s = i % 4 == 0 ? Action("dev", name, 1, 2) : i % 9 == 0 ? Union(1) : Di("dev", name, 1);
      if (s.kind != SOE_KIND_UNION) ++forwarded;
      EXPECT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
    }
  };
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int n = 0; n < kProducers; ++n) threads.emplace_back(producer, n);
  for (std::thread &t : threads) t.join();
  const bool drained = ttutest::WaitUntil(
      [] { return ttu::hdb::Journal().Pending() == 0; }, seconds(60));
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(drained) << ttu::hdb::Journal().Pending() << " left";
  EXPECT_EQ(unread(), 0);
  EXPECT_EQ(out.find("SOE journal full"), std::string::npos);
  EXPECT_EQ(SoeRequestsReceived(), forwarded.load());
}

}  // namespace
