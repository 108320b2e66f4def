// Request exchanges of the data-center client against ttusim over a real
// broker: answers, time-outs, foreign tokens, trans mode, reconnection,
// serialisation and shutdown.
#include <atomic>
#include <thread>

#include "dbc/client.h"
#include "dbc_fixture.h"
#include "ttuapp/mqtt.h"

namespace ttutest {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

TEST_F(DbcTest, VersionReturnsSimulatorValues) {
  Start({"--version", "2.3.4", "--compatible", "2.0"});
  TDbcVersion v;
  memset(&v, 0, sizeof v);
  auto t0 = Clock::now();
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  EXPECT_LT(ElapsedMs(t0), 1000);  // ends with the answer, not the time-out
  EXPECT_STREQ(v.szVersion, "2.3.4");
  EXPECT_STREQ(v.szCompatible, "2.0");
}

TEST_F(DbcTest, LongVersionFillsFieldWithoutTerminator) {
  Start({"--version", "ABCDEFGHIJKLMNOPQRST"});
  TDbcVersion v;
  memset(&v, 0, sizeof v);
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  EXPECT_EQ(std::string(v.szVersion, 16), "ABCDEFGHIJKLMNOP");
  EXPECT_STREQ(v.szCompatible, "1.0");  // the next field is intact
}

TEST_F(DbcTest, DroppedAnswerTimesOut) {
  Start({"--fault", "version:drop"});
  TDbcVersion v;
  memset(&v, 0x5A, sizeof v);
  testing::internal::CaptureStdout();
  auto t0 = Clock::now();
  EXPECT_EQ(DBC_get_version(&v, 300), -2);
  const long long ms = ElapsedMs(t0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[app1] DBC_get_version() error!\n"),
            std::string::npos);
  EXPECT_GE(ms, 290);
  EXPECT_LT(ms, 1500);
  EXPECT_EQ(static_cast<unsigned char>(v.szVersion[0]), 0x5A);
}

TEST_F(DbcTest, ZeroTimeoutReturnsAtOnceAndLeavesRecord) {
  Start({"--fault", "version:delay=200"});
  TDbcVersion v;
  memset(&v, 0x5A, sizeof v);
  auto t0 = Clock::now();
  EXPECT_EQ(DBC_get_version(&v, 0), 0);
  EXPECT_LT(ElapsedMs(t0), 150);
  testing::internal::CaptureStdout();
  std::this_thread::sleep_for(milliseconds(600));  // the late answer finds nobody waiting
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "default s_database_version_handler process "),
            std::string::npos);
  EXPECT_EQ(static_cast<unsigned char>(v.szVersion[0]), 0x5A);
}

TEST_F(DbcTest, ForeignTokenNeitherEndsWaitNorTouchesRecord) {
  Start({"--fault", "version:token"});
  TDbcVersion v;
  memset(&v, 0x5A, sizeof v);
  auto t0 = Clock::now();
  EXPECT_EQ(DBC_get_version(&v, 400), -2);
  EXPECT_GE(ElapsedMs(t0), 390);
  EXPECT_EQ(static_cast<unsigned char>(v.szVersion[0]), 0x5A);
  EXPECT_EQ(static_cast<unsigned char>(v.szCompatible[15]), 0x5A);
}

TEST_F(DbcTest, StaleAnswerIgnoredUntilOwnArrives) {
  Start({"--version", "9.9", "--fault", "version:stale=100"});
  TDbcVersion v;
  memset(&v, 0, sizeof v);
  auto t0 = Clock::now();
  ASSERT_EQ(DBC_get_version(&v, 3000), 0);
  EXPECT_LT(ElapsedMs(t0), 2000);
  EXPECT_STREQ(v.szVersion, "9.9");
}

TEST_F(DbcTest, LateAnswerOfTimedOutCallDoesNotCorruptNextCall) {
  Start({"--version", "1.1", "--fault", "version:delay=400:1"});
  TDbcVersion first, second;
  memset(&first, 0x5A, sizeof first);
  memset(&second, 0, sizeof second);
  EXPECT_EQ(DBC_get_version(&first, 100), -2);
  // The second call runs while the first call's answer arrives late.
  ASSERT_EQ(DBC_get_version(&second, 2000), 0);
  EXPECT_STREQ(second.szVersion, "1.1");
  EXPECT_EQ(static_cast<unsigned char>(first.szVersion[0]), 0x5A);
}

TEST_F(DbcTest, ControlTopicFaultsApplyAtRunTime) {
  Start();
  TDbcVersion v;
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  Control(R"({"cmd":"fault","service":"version","mode":"drop"})");
  EXPECT_EQ(DBC_get_version(&v, 200), -2);
  Control(R"({"cmd":"fault","service":"version","mode":"none"})");
  EXPECT_EQ(DBC_get_version(&v, 2000), 0);
}

TEST_F(DbcTest, TransModeAddsAndStripsUserAndTerminal) {
  DBC_SetRunMode(1);
  Start();
  Peer sniffer(broker.address(), "sniffer");
  sniffer.subscribe("#");
  TDbcVersion v;
  memset(&v, 0, sizeof v);
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  EXPECT_STREQ(v.szVersion, "1.0.0");
  EXPECT_TRUE(sniffer.waitFor("USERID/TTUID/app1/dataCenter/JSON/get/request/version", nullptr,
                              seconds(2)));
  EXPECT_TRUE(sniffer.waitFor("USERID/TTUID/dataCenter/app1/JSON/get/response/version", nullptr,
                              seconds(2)));
}

TEST_F(DbcTest, TransModeDropsTopicsWithoutPrefix) {
  DBC_SetRunMode(1);
  Start();
  // Published as a terminal would without the two levels: "x/y" has one "/".
  Peer peer(broker.address(), "peer");
  TDbcVersion v;
  memset(&v, 0x5A, sizeof v);
  testing::internal::CaptureStdout();
  peer.publish("x/app1", R"({"token":"1"})");
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(DbcTest, DebugBitsTracePublishesAndArrivals) {
  testing::internal::CaptureStdout();
  Start({}, "app1", 3);
  TDbcVersion v;
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("topic:app1/dataCenter/JSON/get/request/version\nmessage:{"),
            std::string::npos);
  EXPECT_NE(out.find("Message arrived\n     topic: dataCenter/app1/JSON/get/response/version\n"),
            std::string::npos);
  EXPECT_NE(out.find("VELM DBC VERSION: SCU 2.0.7 (Build Time: "), std::string::npos);
  EXPECT_NE(out.find("mqtt connect to " + broker.address() + " success. \n"), std::string::npos);
}

TEST_F(DbcTest, TwoThreadsAreSerialisedAndBothSucceed) {
  Start({"--fault", "version:delay=200"});
  std::atomic<int> ok{0};
  auto t0 = Clock::now();
  auto call = [&] {
    TDbcVersion v;
    memset(&v, 0, sizeof v);
    if (DBC_get_version(&v, 3000) == 0 && strcmp(v.szVersion, "1.0.0") == 0) ++ok;
  };
  std::thread a(call), b(call);
  a.join();
  b.join();
  EXPECT_EQ(ok.load(), 2);
  EXPECT_GE(ElapsedMs(t0), 390);  // one exchange after the other
}

TEST_F(DbcTest, BrokerRestartReconnectsAndResubscribes) {
  Start();
  TDbcVersion v;
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  broker.stop();
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 0; }, seconds(5)));
  auto t0 = Clock::now();
  const int rc = DBC_get_version(&v, 300);
  EXPECT_TRUE(rc == -1 || rc == -2) << rc;
  EXPECT_LT(ElapsedMs(t0), 1500);
  broker.start();
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(15)));
  // ttusim reconnects on its own; the client's subscription must be back too.
  ASSERT_TRUE(WaitUntil([&] { return DBC_get_version(&v, 500) == 0; }, seconds(15)));
}

TEST_F(DbcTest, DisconnectEndsTaskAndLaterCallsFail) {
  Start();
  TDbcVersion v;
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  DBC_disconnect();
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 0; }, seconds(4)));
  EXPECT_EQ(DBC_get_version(&v, 200), -1);
  // The client can be started again after the task has ended.
  std::this_thread::sleep_for(milliseconds(200));
  TDbcInitParam p = InitParam(broker.address(), "app1");
  DBC_mqtt_init(&p);
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(10)));
  EXPECT_EQ(DBC_get_version(&v, 2000), 0);
}

TEST_F(DbcTest, DisconnectWhileCallsAreRunningIsSafe) {
  Start({"--fault", "version:delay=20"});
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i)
    callers.emplace_back([&] {
      TDbcVersion v;
      while (!stop) {
        DBC_get_version(&v, 50);
        ++calls;
      }
    });
  std::this_thread::sleep_for(milliseconds(300));
  testing::internal::CaptureStdout();
  DBC_disconnect();
  EXPECT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 0; }, seconds(4)));
  std::this_thread::sleep_for(milliseconds(300));
  stop = true;
  for (auto &t : callers) t.join();
  testing::internal::GetCapturedStdout();
  EXPECT_GT(calls.load(), 3);
  TDbcVersion v;
  EXPECT_EQ(DBC_get_version(&v, 100), -1);
}

// A notification callback still running while the client is ended: the
// handle is destroyed only after the callback has returned (ASan shows it).
std::atomic<bool> g_callbackEntered{false};
std::atomic<bool> g_callbackLeft{false};

void SlowParamCallback(const char *, const char *) {
  g_callbackEntered = true;
  std::this_thread::sleep_for(milliseconds(600));
  g_callbackLeft = true;
}

TEST_F(DbcTest, DisconnectWaitsForANotificationBeingHandled) {
  DBC_SetParamNotifyFunPtr(SlowParamCallback);
  Start();
  Control(R"({"cmd":"notify","kind":"parameter","model":"m1","dev":"d1"})");
  ASSERT_TRUE(WaitUntil([] { return g_callbackEntered.load(); }, seconds(5)));
  DBC_disconnect();
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 0; }, seconds(4)));
  EXPECT_TRUE(WaitUntil([] { return g_callbackLeft.load(); }, seconds(2)));
  std::this_thread::sleep_for(milliseconds(300));  // the task ends after the callback
  TDbcVersion v;
  EXPECT_EQ(DBC_get_version(&v, 100), -1);
}

// The task sleeps while connected and between connection attempts; a
// disconnect request wakes it in either case and it has ended within a
// second. The loss itself is seen at once.
TEST_F(DbcTest, DisconnectEndsTheTaskWithinASecondConnectedOrNot) {
  Start();
  auto t0 = Clock::now();
  DBC_disconnect();
  ASSERT_TRUE(WaitUntil([] { return !TaskListed("t_dbcMQTT"); }, seconds(5)));
  EXPECT_LT(ElapsedMs(t0), 1000);

  TDbcInitParam p = InitParam(broker.address(), "app1");
  DBC_mqtt_init(&p);
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(10)));
  broker.stop();
  t0 = Clock::now();
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 0; }, seconds(5)));
  EXPECT_LT(ElapsedMs(t0), 2000);
  std::this_thread::sleep_for(milliseconds(500));  // into the pause before the next attempt
  t0 = Clock::now();
  DBC_disconnect();
  ASSERT_TRUE(WaitUntil([] { return !TaskListed("t_dbcMQTT"); }, seconds(5)));
  EXPECT_LT(ElapsedMs(t0), 1000);
  EXPECT_EQ(DBC_get_runningstate(), 0);
}

// Answers of several MB keep arriving while the client is ended, three
// times over, with the framework connected too (so the client library's
// receive thread keeps running past the disconnect): nothing the receive
// thread is using may be freed under it (the client library frees every
// message it still holds on disconnect), so under ASan a message parsed
// after its release would show.
TEST_F(DbcTest, DisconnectWhileLargeArrivalsKeepComing) {
  Start();
  TDbcInitParam fw = InitParam(broker.address(), "fwApp");
  ASSERT_NE(MQTT_Init(&fw), nullptr);
  Peer flood(broker.address(), "flood");
  const std::string big = R"({"token":"flood","body":[")" + std::string(4 << 20, 'x') + R"("]})";
  std::atomic<bool> stop{false};
  std::thread publisher([&] {
    while (!stop) {
      flood.publish("peer/app1/JSON/get/response/flood", big);
      std::this_thread::sleep_for(milliseconds(15));
    }
  });
  TDbcInitParam p = InitParam(broker.address(), "app1");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Disconnect while an arrival is being handled.
    ASSERT_TRUE(WaitUntil([] { return ttu::dbc::Client().arrivals.Inside() > 0; }, seconds(10)));
    DBC_disconnect();
    ASSERT_TRUE(WaitUntil([] { return !TaskListed("t_dbcMQTT"); }, seconds(20)));
    EXPECT_EQ(DBC_get_runningstate(), 0);
    DBC_mqtt_init(&p);
    ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(10)));
  }
  stop = true;
  publisher.join();
  TDbcVersion v;
  EXPECT_EQ(DBC_get_version(&v, 5000), 0);  // the last client still answers
  MQTT_Disconnect();
}

}  // namespace
}  // namespace ttutest
