// The SOE forwarding task and receiving mode against ttusim over a real
// broker: records reach the data center in order, survive a broker outage,
// are sent again after no answer but not after a refusal; receiving mode
// subscribes at once when the client is already connected.
#include <memory>
#include <string>
#include <vector>

#include "tests/dbc/dbc_fixture.h"
#include "tests/hdb/soe_helpers.h"

namespace ttutest {
namespace {

using namespace soetest;
using std::chrono::milliseconds;
using std::chrono::seconds;

class SoeForward : public DbcTest {
 protected:
  // The records ttusim holds whose time lies in 03:00:<from>..03:00:<to>,
  // as "dev/event", in the order stored.
  std::vector<std::string> Stored(int from, int to) {
    auto q = std::make_unique<TDbcSoeQueryList>();
    memset(q.get(), 0, sizeof *q);
    snprintf(q->szStartTime, sizeof q->szStartTime, "2024-01-02T03:00:%02d", from);
    snprintf(q->szEndTime, sizeof q->szEndTime, "2024-01-02T03:00:%02d", to);
    q->szTotal[0] = '1';
    auto list = std::make_unique<TDbcSoeList>();
    memset(list.get(), 0, sizeof *list);
    std::vector<std::string> out;
    if (DBC_get_SOE1(q.get(), list.get(), 2000) != 0) return {"<query failed>"};
    for (int i = 0; i < list->nCount; ++i)
      out.push_back(std::string(list->events[i].szDev) + "/" + list->events[i].szEvent);
    return out;
  }

  // Requests ttusim received for its SOE store, from the stats command.
  int SoeRequestsReceived() {
    Peer p(broker.address(), "stats-peer");
    p.subscribe("ttusim/control/ack");
    p.publish("ttusim/control", R"({"cmd":"stats"})");
    Message m;
    if (!p.waitFor("ttusim/control/ack", &m, seconds(5))) return -1;
    Json ack(cJSON_Parse(m.payload.c_str()));
    const cJSON *s = cJSON_GetObjectItem(cJSON_GetObjectItem(ack.get(), "services"), "dataCenter/setSOE");
    const cJSON *n = cJSON_GetObjectItem(s, "received");
    return cJSON_IsNumber(n) ? n->valueint : -1;
  }

  static void Raise(const std::vector<TSoe> &records) {
    for (const TSoe &s : records) ASSERT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
  }
};

std::vector<std::string> Expected(const char *dev, const char *prefix, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(std::string(dev) + "/" + prefix + std::to_string(i));
  return v;
}

TEST_F(SoeForward, SendsDiAndActionRecordsWithTheirLines) {
  Start();
  testing::internal::CaptureStdout();
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  TSoe di = Di("sw_1", "yx1", 1, 1);
  TSoe act = Action("sw_2", "op", 0, 2);
  act.clock = Clock(2);
  Raise({di, act});
  std::vector<std::string> stored;
  WaitUntil([&] { return (stored = Stored(0, 59)).size() == 2; }, seconds(5));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stored, (std::vector<std::string>{"sw_1/yx1", "sw_2/op"}));
  EXPECT_NE(out.find("Save DI Soe: dev=sw_1 name=yx1 state=1 \n"), std::string::npos) << out;
  EXPECT_NE(out.find("Save Act Soe: dev=sw_2 name=op state=0 \n"), std::string::npos) << out;
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT), 0);
}

TEST_F(SoeForward, NothingIsLostWhileTheBrokerIsDown) {
  Start();
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  broker.stop();
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 0; }, seconds(5)));
  std::vector<TSoe> records;
  for (int i = 0; i < 50; ++i) records.push_back(Di("yx_dev", "yx" + std::to_string(i), i & 1, i));
  Raise(records);
  std::this_thread::sleep_for(seconds(3));
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT), 50);  // all kept
  broker.start();
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(15)));
  ASSERT_TRUE(WaitUntil(
      [] { return RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT) == 0; },
      seconds(30)));
  // In order and once each (the two windows keep each answer within a list's capacity).
  EXPECT_EQ(Stored(0, 24), Expected("yx_dev", "yx", 0, 24));
  EXPECT_EQ(Stored(25, 49), Expected("yx_dev", "yx", 25, 49));
}

// The client is pushed off the broker by a connection with its client id
// (broker and ttusim stay up); the records raised meanwhile wait, and go out
// as soon as the client is connected again, without a pass to wait for.
TEST_F(SoeForward, RecordsRaisedWhileDisconnectedGoOutWithinASecondOfTheReconnection) {
  Start();
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  auto impostor = std::make_unique<Peer>(broker.address(), "app1");
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 0; }, seconds(5)));
  Raise({Di("gone", "r0", 1, 0), Action("gone", "a1", 0, 1), Di("gone", "r2", 0, 2)});
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT), 2);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_ACTION), 1);
  impostor.reset();  // the client's next attempt (3 s after the loss) succeeds
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(10)));
  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil(
      [] {
        return RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT) == 0 &&
               RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_ACTION) == 0;
      },
      seconds(5)));
  EXPECT_LT(ElapsedMs(back), 1000);
  // The DI_EVT queue goes first, then ACTION.
  EXPECT_EQ(Stored(0, 59), (std::vector<std::string>{"gone/r0", "gone/r2", "gone/a1"}));
}

TEST_F(SoeForward, UnansweredRecordIsSentAgainInOrder) {
  Start({"--fault", "setSOE:drop:2"});
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  Raise({Di("d", "r0", 1, 0), Di("d", "r1", 1, 1), Di("d", "r2", 1, 2)});
  std::vector<std::string> stored;
  WaitUntil([&] { return (stored = Stored(0, 59)).size() >= 3; }, seconds(10));
  EXPECT_EQ(stored, Expected("d", "r", 0, 2));
  EXPECT_EQ(SoeRequestsReceived(), 5);  // r0 twice unanswered, then once each
}

TEST_F(SoeForward, RefusedRecordIsNotSentAgain) {
  Start({"--fault", "setSOE:status:1"});
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  Raise({Di("d", "r0", 1, 0), Di("d", "r1", 1, 1), Di("d", "r2", 1, 2)});
  ASSERT_TRUE(WaitUntil([&] { return SoeRequestsReceived() == 3; }, seconds(5)));
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(SoeRequestsReceived(), 3);
  // ttusim stored r0 before the fault turned its answer into a refusal.
  EXPECT_EQ(Stored(0, 59), Expected("d", "r", 0, 2));
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT), 0);
}

TEST_F(SoeForward, ReceivingModeSubscribesWhenTheClientIsAlreadyConnected) {
  Start();
  EXPECT_EQ(__atomic_load_n(&g_bSetSoeSub, __ATOMIC_ACQUIRE), 0);
  ASSERT_EQ(RDB_SOE_Init(1), 1);
  EXPECT_EQ(__atomic_load_n(&g_bSetSoeSubReq, __ATOMIC_ACQUIRE), 1);
  EXPECT_EQ(__atomic_load_n(&g_bSetSoeSub, __ATOMIC_ACQUIRE), 1);  // subscribed now
}

}  // namespace
}  // namespace ttutest
