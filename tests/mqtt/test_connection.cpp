// The connection: subscriptions made again after a broker restart, publish
// results, trans mode both ways, calls before the start, and the end on
// MQTT_Disconnect with requests outstanding.
#include <atomic>
#include <thread>

#include "mqtt_fixture.h"
#include "tasks.h"

namespace mqtttest {
namespace {

using Connection = MqttTest;
using ttu::mqtt::JobCount;

TEST_F(Connection, BrokerRestartReconnectsAndSubscribesEveryFilterAgain) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  MQTT_AddOnEventCb(RecordEvent);
  ASSERT_EQ(MQTT_AddSubscribe("+/notify/event/*/frame_ctrl/#", 0), 0);
  peer.reset();
  broker.stop();
  ASSERT_TRUE(WaitUntil([] { return MQTT_GetConnectionStatus() == 0; }, seconds(10)));
  // Added while the broker is away: refused now, subscribed on reconnection.
  EXPECT_NE(MQTT_AddSubscribe("+/notify/event/*/late", 0), 0);
  EXPECT_NE(mqtt_publish("app1/x/JSON/get/request/y", 0, "{}", 2), 0);
  broker.start();
  ASSERT_TRUE(WaitUntil([] { return MQTT_GetConnectionStatus() == 1; }, seconds(15)));
  peer = std::make_unique<ttutest::Peer>(broker.address(), "test-peer-2");
  peer->publish("app2/app1/JSON/notify/event/own", R"({"token":"1"})");
  peer->publish("app2/notify/event/*/frame_ctrl", R"({"token":"2"})");
  peer->publish("app2/notify/event/*/late", R"({"token":"3"})");
  ASSERT_TRUE(FlushPeer());
  const auto events = Recorder::Get().of("event");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].topic, "app2/app1/JSON/notify/event/own");
  EXPECT_EQ(events[1].tag4, "frame_ctrl");
  EXPECT_EQ(events[2].tag4, "late");
  // Requests work again (ttusim reconnects on its own).
  ASSERT_TRUE(sim.waitFor("ttusim reconnected", seconds(10)));
  cJSON *got = nullptr;
  EXPECT_EQ(MQTT_RequestAndWaitResponse("app1/get/request/esdk/deviceInfo", 0, "123", nullptr,
                                        GetJsonData_DoResponseJob, &got, 3000, nullptr, nullptr, 0),
            1);
  cJSON_Delete(got);
}

TEST_F(Connection, PublishReportsRefusedMessages) {
  Start();
  EXPECT_EQ(mqtt_publish("app1/x/JSON/get/request/y", 0, "{}", 2), 0);
  EXPECT_EQ(mqtt_publish("app1/x/JSON/get/request/y", 1, "{}", 2), 0);
  // The client library refuses a topic that is not UTF-8: nothing is sent.
  EXPECT_EQ(mqtt_publish("app1/\xff\xfe/bad", 0, "{}", 2), MQTTCLIENT_BAD_UTF8_STRING);
  EXPECT_NE(mqtt_publish(nullptr, 0, "{}", 2), 0);
}

// The receive thread reads a QoS 1 acknowledgement; a request callback that
// is publishing an answer at that moment must not hold it up.
std::atomic<bool> g_inCallback{false};

int AnswerAfterAWhile(const TTitleDef *, cJSON *) {
  g_inCallback = true;
  std::this_thread::sleep_for(milliseconds(100));
  PublishTTUResponseOK("app1/peer/JSON/get/response/x", 0, "1", 0, "OK");
  return 1;
}

TEST_F(Connection, QosOnePublishDoesNotStallAgainstACallbackPublishing) {
  Start();
  MQTT_AddOnRequestCb(AnswerAfterAWhile);
  peer->publish("peer/app1/JSON/get/request/x", R"({"token":"1"})");
  ASSERT_TRUE(WaitUntil([] { return g_inCallback.load(); }, seconds(5)));
  auto t0 = steady_clock::now();
  EXPECT_EQ(mqtt_publish("app1/peer/JSON/report/notification/y", 1, "{}", 2), 0);
  EXPECT_LT(MsSince(t0), 2000);  // the acknowledgement's wait limit is 3 s
}

TEST_F(Connection, EndWithRequestsOutstanding) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","drop":true})");
  constexpr int kThreads = 4;
  std::atomic<int> finished{0};
  int results[kThreads];
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      Json req(cJSON_CreateObject());
      cJSON_AddNumberToObject(req.get(), "token", GetTokenValue());
      cJSON *got = nullptr;
      results[i] = MQTT_SendRequestJsonData("app1/peer/JSON/get/request/q", 0, req.get(), &got,
                                            20000);
      cJSON_Delete(got);
      finished.fetch_add(1);
    });
  ASSERT_TRUE(WaitUntil([] { return JobCount() == kThreads; }, seconds(3)));
  // An asynchronous job still listed at the end is freed without its callback.
  ASSERT_EQ(MQTT_RequestAsync("app1/peer/JSON/get/request/q", 0, "left", nullptr, nullptr, nullptr,
                              20000, nullptr, nullptr, 0),
            1);
  const auto t0 = steady_clock::now();
  MQTT_Disconnect();
  for (auto &t : threads) t.join();
  EXPECT_LT(MsSince(t0), 3000);
  for (int r : results) EXPECT_EQ(r, 0);
  ASSERT_TRUE(WaitUntil([] { return ttu::mqtt::CurrentPhase() == ttu::mqtt::kEnded; }, seconds(15)));
  EXPECT_EQ(g_SemJobList, nullptr);
  EXPECT_EQ(g_SemMQTT, nullptr);
  EXPECT_EQ(MQTT_GetConnectionStatus(), 0);
  EXPECT_EQ(JobCount(), 0);

  // Afterwards every call fails at once.
  Json req(cJSON_CreateObject());
  cJSON_AddStringToObject(req.get(), "token", "after");
  const auto t1 = steady_clock::now();
  EXPECT_EQ(MQTT_SendRequestJsonData("app1/peer/JSON/get/request/q", 0, req.get(), nullptr, 5000), 0);
  EXPECT_EQ(MQTT_RequestAndWaitResponse("a/b/JSON/get/request/c", 0, "x", nullptr, nullptr, nullptr,
                                        5000, nullptr, nullptr, 0),
            0);
  EXPECT_EQ(MQTT_RequestAsync("a/b/JSON/get/request/c", 0, "x", nullptr, nullptr, nullptr, 5000,
                              nullptr, nullptr, 0),
            0);
  EXPECT_LT(MsSince(t1), 100);
  EXPECT_NE(mqtt_publish("a/b", 0, "x", 1), 0);
  EXPECT_NE(MQTT_AddSubscribe("a/#", 0), 0);
  EXPECT_EQ(OnMqttResponse("a/b", req.get()), 0);
  MQTT_ProcessTimeout();
  MQTT_Disconnect();  // harmless now
}

// The task sleeps while nothing is due; the request wakes it.
TEST_F(Connection, DisconnectEndsTheIdleTaskWithinASecond) {
  Start();
  std::this_thread::sleep_for(milliseconds(300));
  const auto t0 = steady_clock::now();
  MQTT_Disconnect();
  ASSERT_TRUE(WaitUntil([] { return ttu::mqtt::CurrentPhase() == ttu::mqtt::kEnded; }, seconds(5)));
  EXPECT_LT(MsSince(t0), 1000);
}

// MQTT_Disconnect_wait returns once the task, the client and the locks are
// gone; a callback still running holds the end up (0 at the time-out).
TEST_F(Connection, DisconnectWaitReturnsWithTheTaskGone) {
  Start();
  const auto t0 = steady_clock::now();
  ASSERT_EQ(MQTT_Disconnect_wait(3000), 1);
  EXPECT_LT(MsSince(t0), 1000);
  EXPECT_EQ(ttu::mqtt::CurrentPhase(), ttu::mqtt::kEnded);
  EXPECT_FALSE(ttutest::TaskListed("t_MQTT"));
  EXPECT_EQ(g_SemMQTT, nullptr);
  EXPECT_EQ(g_SemJobList, nullptr);
  EXPECT_EQ(MQTT_Disconnect_wait(0), 1);
}

std::atomic<bool> g_slowEntered{false};
int SlowRequest(const TTitleDef *, cJSON *) {
  g_slowEntered = true;
  std::this_thread::sleep_for(milliseconds(800));
  return 1;
}

TEST_F(Connection, DisconnectWaitTimesOutWhileACallbackRuns) {
  Start();
  MQTT_AddOnRequestCb(SlowRequest);
  peer->publish("peer/app1/JSON/get/request/slow", R"({"token":"1"})");
  ASSERT_TRUE(WaitUntil([] { return g_slowEntered.load(); }, seconds(5)));
  auto t0 = steady_clock::now();
  EXPECT_EQ(MQTT_Disconnect_wait(100), 0);
  EXPECT_LT(MsSince(t0), 500);
  EXPECT_TRUE(ttutest::TaskListed("t_MQTT"));
  t0 = steady_clock::now();
  EXPECT_EQ(MQTT_Disconnect_wait(3000), 1);
  EXPECT_LT(MsSince(t0), 1500);
  EXPECT_FALSE(ttutest::TaskListed("t_MQTT"));
}

TEST_F(Connection, EndWhileTheBrokerIsAway) {
  Start();
  broker.stop();
  ASSERT_TRUE(WaitUntil([] { return MQTT_GetConnectionStatus() == 0; }, seconds(10)));
  std::this_thread::sleep_for(milliseconds(300));  // into the pause between attempts
  const auto t0 = steady_clock::now();
  MQTT_Disconnect();
  EXPECT_TRUE(WaitUntil([] { return ttu::mqtt::CurrentPhase() == ttu::mqtt::kEnded; }, seconds(5)));
  EXPECT_LT(MsSince(t0), 1000);
}

std::atomic<int> g_floods{0};
int CountFlood(const char *, cJSON *) {
  ++g_floods;
  return 1;
}

// Messages of several MB keep arriving while the framework ends, with the
// data-center client connected too (so the client library's receive thread
// keeps running past the disconnect): nothing the receive thread is using
// may be freed under it, which ASan would show.
TEST_F(Connection, EndWhileLargeArrivalsKeepComing) {
  Start();
  TDbcInitParam dc = InitParam(broker.address(), "dcApp");
  DBC_mqtt_init(&dc);
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(10)));
  MQTT_SetMqttArrivedUserCb(CountFlood);
  const std::string big = R"({"token":"flood","body":[")" + std::string(4 << 20, 'x') + R"("]})";
  std::atomic<bool> stop{false};
  std::thread publisher([&] {
    while (!stop) {
      peer->publish("peer/app1/JSON/get/request/flood", big);
      std::this_thread::sleep_for(milliseconds(15));
    }
  });
  ASSERT_TRUE(
      WaitUntil([] { return ttu::mqtt::Users().Inside() > 0 && g_floods > 0; }, seconds(10)));
  MQTT_Disconnect();
  EXPECT_TRUE(
      WaitUntil([] { return ttu::mqtt::CurrentPhase() == ttu::mqtt::kEnded; }, seconds(30)));
  stop = true;
  publisher.join();
  TDbcVersion v;
  EXPECT_EQ(DBC_get_version(&v, 5000), 0);  // the other connection is untouched
}

TEST(ConnectionBeforeStart, DisconnectWaitReturnsAtOnce) {
  const auto t0 = steady_clock::now();
  EXPECT_EQ(MQTT_Disconnect_wait(2000), 1);
  EXPECT_LT(MsSince(t0), 100);
  EXPECT_EQ(ttu::mqtt::CurrentPhase(), ttu::mqtt::kNotStarted);
}

TEST(ConnectionBeforeStart, CallsFailAndInitRunsOnce) {
  Json req(cJSON_CreateObject());
  cJSON_AddStringToObject(req.get(), "token", "early");
  EXPECT_EQ(MQTT_SendRequestJsonData("a/b/JSON/get/request/c", 0, req.get(), nullptr, 1000), 0);
  EXPECT_NE(mqtt_publish("a/b", 0, "x", 1), 0);
  EXPECT_EQ(MQTT_GetConnectionStatus(), 0);
  EXPECT_EQ(MQTT_Init(nullptr), nullptr);
  TDbcInitParam p;
  memset(&p, 0, sizeof p);
  snprintf(p.szIpAddr, sizeof p.szIpAddr, "tcp://127.0.0.1:1");  // nobody there
  memset(p.szAppName, 'n', sizeof p.szAppName);                   // 64 characters, unterminated
  testing::internal::CaptureStdout();
  ASSERT_NE(MQTT_Init(&p), nullptr);
  EXPECT_EQ(MQTT_Init(&p), nullptr);
  EXPECT_EQ(std::string(GetThisAppName()), std::string(63, 'n'));
  EXPECT_STREQ(THIS_APP_ADDRESS, "tcp://127.0.0.1:1");
  std::this_thread::sleep_for(milliseconds(300));
  MQTT_Disconnect();
  EXPECT_TRUE(WaitUntil([] { return ttu::mqtt::CurrentPhase() == ttu::mqtt::kEnded; }, seconds(5)));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("MGNT Failed to connect, return code"), std::string::npos) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;  // its own name
}

// Both connections use their app's name as client id: the same name for
// both makes the broker close each in turn, which one line says; the names
// stay as given.
TEST(ConnectionBeforeStart, SameNameAsTheDataCenterClientWarnsOnce) {
  DBC_set_appname("twin");
  TDbcInitParam p = InitParam("tcp://127.0.0.1:1", "twin");
  testing::internal::CaptureStdout();
  ASSERT_NE(MQTT_Init(&p), nullptr);
  std::this_thread::sleep_for(milliseconds(100));
  MQTT_Disconnect();
  EXPECT_TRUE(WaitUntil([] { return ttu::mqtt::CurrentPhase() == ttu::mqtt::kEnded; }, seconds(5)));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string line =
      "MQTT_Init: warning: app name twin is the data-center client's too; the two connections "
      "will close each other\n";
  const size_t at = out.find(line);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("warning", at + line.size()), std::string::npos) << out;  // once
  EXPECT_STREQ(GetThisAppName(), "twin");
  EXPECT_STREQ(DBC_APP_NAME, "twin");
}

// Trans mode: user and terminal ids lead every topic on the wire; the
// framework adds them when publishing and strips them on arrival.
TEST_F(Connection, TransModeBothWays) {
  DBC_SetRunMode(1);
  transPrefix = "USERID/TTUID/";
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  MQTT_AddOnEventCb(RecordEvent);
  MQTT_SetMqttArrivedUserCb(RecordHook);
  peer->subscribe("USERID/TTUID/#");

  // A request goes out prefixed and its prefixed answer completes the job.
  Control(R"({"cmd":"respond","topic":"USERID/TTUID/app1/peer/JSON/get/request/q","prefixLevels":2,)"
          R"("json":{"v":3}})");
  cJSON *req = cJSON_CreateObject();
  cJSON_AddNumberToObject(req, "token", 99);
  cJSON *got = nullptr;
  ASSERT_EQ(MQTT_SendRequestJsonData("app1/peer/JSON/get/request/q", 0, req, &got, 2000), 1)
      << sim.output();
  cJSON_Delete(req);
  Json answer(got);
  EXPECT_EQ(cJSON_GetObjectItem(answer.get(), "v")->valueint, 3);
  Message m;
  EXPECT_TRUE(peer->waitFor("USERID/TTUID/app1/peer/JSON/get/request/q", &m, seconds(2)));

  // A keep-alive probe is answered prefixed, with its token, and reaches no callback.
  Control(R"({"cmd":"keepalive","app":"app1","token":7,"prefix":"USERID/TTUID"})");
  ASSERT_TRUE(peer->waitFor("USERID/TTUID/app1/OS-system/JSON/response/keepAlive", &m, seconds(5)));
  EXPECT_EQ(cJSON_GetObjectItem(Parse(m.payload).get(), "token")->valueint, 7);

  // Arrivals lose their first two levels. Filters added by the app are
  // subscribed under the two levels too; a topic without them is dropped.
  ASSERT_EQ(MQTT_AddSubscribe("solo/+", 0), 0);
  ASSERT_EQ(mqtt_subscribe("bare", 0), 0);
  peer->publish("USERID/TTUID/app2/app1/JSON/get/request/x", R"({"token":"r"})");
  peer->publish("USERID/TTUID/solo/x", "\x01\x02\x03");
  peer->publish("bare", "\x01\x02\x03");
  ASSERT_TRUE(FlushPeer());
  EXPECT_TRUE(Recorder::Get().waitFor("request", "app2/app1/JSON/get/request/x", seconds(1)));
  EXPECT_TRUE(Recorder::Get().waitFor("hook", "OS-system/app1/JSON/request/keepAlive", seconds(1)));
  EXPECT_TRUE(Recorder::Get().waitFor("hook", "solo/x", seconds(1)));
  for (const Seen &s : Recorder::Get().of("hook")) EXPECT_NE(s.topic, "bare");
  for (const Seen &s : Recorder::Get().of("request"))
    EXPECT_EQ(s.topic.find("keepAlive"), std::string::npos) << s.topic;
  EXPECT_TRUE(Recorder::Get().of("event").empty());

  // The publish trace shows the topic as sent.
  g_nMqttDebugLevel = 3;
  testing::internal::CaptureStdout();
  mqtt_publish("x/y/z", 0, "payload", 7);
  peer->publish("USERID/TTUID/app2/app1/JSON/get/request/traced", "{}");
  Recorder::Get().waitFor("request", "app2/app1/JSON/get/request/traced", seconds(5));
  const std::string out = testing::internal::GetCapturedStdout();
  g_nMqttDebugLevel = 0;
  EXPECT_NE(out.find("topic:USERID/TTUID/x/y/z\nmessage:payload\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Message arrived\n     topic: app2/app1/JSON/get/request/traced\n{}\n"),
            std::string::npos)
      << out;
  DBC_SetRunMode(0);
}

}  // namespace
}  // namespace mqtttest
