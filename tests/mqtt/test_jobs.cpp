// Request jobs against ttusim's responder: answers within and after the
// time-out, token matching, asynchronous jobs and their time-out scan, A-XDR
// requests, many threads at once, callers that gave up, and testMqtt.
#include <atomic>

#include "mqtt_fixture.h"

namespace mqtttest {
namespace {

using Jobs = MqttTest;
using ttu::mqtt::JobCount;

constexpr const char *kQ = "app1/peer/JSON/get/request/q";

Json Request(const char *token) {
  Json j(cJSON_CreateObject());
  cJSON_AddStringToObject(j.get(), "token", token);
  cJSON_AddStringToObject(j.get(), "timestamp", "2024-01-02T03:04:05Z");
  return j;
}

double Answered(const Json &stats, const std::string &filter) {
  const cJSON *s = cJSON_GetObjectItem(cJSON_GetObjectItem(stats.get(), "services"),
                                       ("responder/" + filter).c_str());
  const cJSON *a = cJSON_GetObjectItem(s, "answered");
  return cJSON_IsNumber(a) ? a->valuedouble : -1;
}

TEST_F(Jobs, ResponseWithinTheTimeOutReturnsItsJson) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","delay":50,"json":{"v":1}})");
  Json req = Request("t-1");
  cJSON *got = nullptr;
  const auto t0 = steady_clock::now();
  ASSERT_EQ(MQTT_SendRequestJsonData(kQ, 0, req.get(), &got, 2000), 1) << sim.output();
  const long long ms = MsSince(t0);
  Json answer(got);
  EXPECT_EQ(Str(answer.get(), "token"), "t-1");
  EXPECT_EQ(cJSON_GetObjectItem(answer.get(), "v")->valueint, 1);
  EXPECT_GE(ms, 45);
  EXPECT_LT(ms, 1000);
  EXPECT_EQ(JobCount(), 0);
  // Without a cell the answer is only waited for.
  EXPECT_EQ(MQTT_SendRequestJsonData(kQ, 0, req.get(), nullptr, 2000), 1);
}

TEST_F(Jobs, LateResponseTimesOutAndIsDropped) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  MQTT_AddOnEventCb(RecordEvent);
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","delay":400})");
  Json req = Request("late");
  cJSON *got = nullptr;
  testing::internal::CaptureStdout();
  const auto t0 = steady_clock::now();
  const int r = MQTT_SendRequestJsonData(kQ, 0, req.get(), &got, 105);
  const long long ms = MsSince(t0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(got, nullptr);
  EXPECT_GE(ms, 100);  // 105 ms allow ten 10 ms steps
  EXPECT_LT(ms, 350);
  EXPECT_NE(out.find("Title:app1/peer/JSON/get/request/q token:late TIMEOUT!!!\n"), std::string::npos)
      << out;
  EXPECT_EQ(JobCount(), 0);
  // The response comes and goes: no job, no callback.
  ASSERT_TRUE(WaitUntil([&] { return Answered(Control(R"({"cmd":"stats"})"), kQ) == 1; },
                        seconds(5)));
  ASSERT_TRUE(FlushSim());
  EXPECT_EQ(Recorder::Get().all().size(), 1u);  // the sentinel only
  EXPECT_EQ(got, nullptr);
}

TEST_F(Jobs, TimeOutsBelowOneStepWaitForNothing) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","delay":100})");
  Json req = Request("short");
  for (int t : {0, 9, -5}) {
    const auto t0 = steady_clock::now();
    EXPECT_EQ(MQTT_SendRequestJsonData(kQ, 0, req.get(), nullptr, t), 0);
    EXPECT_LT(MsSince(t0), 20) << t;
  }
}

TEST_F(Jobs, RequestsWithoutTokenAreNotSent) {
  Start();
  peer->subscribe("app1/peer/#");
  Json noToken(cJSON_CreateObject());
  cJSON_AddStringToObject(noToken.get(), "timestamp", "x");
  Json badToken(cJSON_CreateObject());
  cJSON_AddTrueToObject(badToken.get(), "token");
  EXPECT_EQ(MQTT_SendRequestJsonData(kQ, 0, noToken.get(), nullptr, 1000), 0);
  EXPECT_EQ(MQTT_SendRequestJsonData(kQ, 0, badToken.get(), nullptr, 1000), 0);
  EXPECT_EQ(MQTT_SendRequestJsonData(kQ, 0, nullptr, nullptr, 1000), 0);
  PublishTTURequest("app1/peer/marker", 0, "m", nullptr);
  Message m;
  ASSERT_TRUE(peer->waitFor("app1/peer/marker", &m, seconds(5)));
  for (const Message &msg : peer->messages()) EXPECT_NE(msg.topic, kQ);
}

TEST_F(Jobs, NumberTokenMatchesNumberOrText) {
  Start();
  Json req(cJSON_CreateObject());
  cJSON_AddNumberToObject(req.get(), "token", 17);
  for (const char *answerToken : {"\"17\"", "17"}) {
    SCOPED_TRACE(answerToken);
    Control(std::string(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","token":)") +
            answerToken + "}");
    cJSON *got = nullptr;
    ASSERT_EQ(MQTT_SendRequestJsonData(kQ, 0, req.get(), &got, 2000), 1);
    cJSON_Delete(got);
  }
  // A response with another token leaves the job waiting.
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","token":"170"})");
  EXPECT_EQ(MQTT_SendRequestJsonData(kQ, 0, req.get(), nullptr, 300), 0);
}

// A job whose token is the start of another's is not taken by the other's
// response: both get their own answer.
int CopyAnswer(TJobNode *job) {
  *static_cast<std::string *>(GetTJobNodeJobArg(job)) = Str(GetTJobNodeJsonData(job), "who");
  return 1;
}

TEST_F(Jobs, TokensOneAndTwelveGetTheirOwnResponses) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/one","delay":400,)"
          R"("json":{"who":"one"}})");
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/twelve","delay":50,)"
          R"("json":{"who":"twelve"}})");
  std::string one, twelve;
  int r1 = -1;
  std::atomic<bool> firstDone{false};
  std::thread first([&] {
    r1 = MQTT_RequestAndWaitResponse("app1/peer/JSON/get/request/one", 0, "1", nullptr, CopyAnswer,
                                     &one, 3000, nullptr, nullptr, 0);
    firstDone = true;
  });
  ASSERT_TRUE(WaitUntil([] { return JobCount() == 1; }, seconds(2)));  // "1" is listed first
  const int r12 = MQTT_RequestAndWaitResponse("app1/peer/JSON/get/request/twelve", 0, "12", nullptr,
                                              CopyAnswer, &twelve, 3000, nullptr, nullptr, 0);
  EXPECT_EQ(r12, 1);
  EXPECT_EQ(twelve, "twelve");
  EXPECT_FALSE(firstDone.load());  // its answer is still on the way
  first.join();
  EXPECT_EQ(r1, 1);
  EXPECT_EQ(one, "one");
}

int ReturnSeven(TJobNode *job) { return GetTJobNodeJsonData(job) ? 7 : 0; }

TEST_F(Jobs, KeyValueRequestReturnsTheCallbacksResult) {
  Start();
  peer->subscribe("app1/peer/#");
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q"})");
  const char *keys[] = {"k1", "k2"};
  const char *values[] = {"v1", "v2"};
  EXPECT_EQ(MQTT_RequestAndWaitResponse(kQ, 0, "kv", "{\"b\":1}", ReturnSeven, nullptr, 2000, keys,
                                        values, 2),
            7);
  EXPECT_EQ(MQTT_RequestAndWaitResponse(kQ, 0, "nocb", nullptr, nullptr, nullptr, 2000, nullptr,
                                        nullptr, 0),
            1);
  Message m;
  ASSERT_TRUE(peer->waitFor(kQ, &m, seconds(2)));
  Json j = Parse(m.payload);
  EXPECT_EQ(Str(j.get(), "token"), "kv");
  EXPECT_EQ(Str(j.get(), "k2"), "v2");
}

std::atomic<int> g_asyncCalls{0};
std::string g_asyncJson;
int AsyncCallback(TJobNode *job) {
  g_asyncJson = Print(GetTJobNodeJsonData(job));
  g_asyncCalls.fetch_add(1);
  return 1;
}

TEST_F(Jobs, AsyncJobWithoutResponseIsRemovedByTheScanWithoutItsCallback) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","drop":true})");
  testing::internal::CaptureStdout();
  const auto t0 = steady_clock::now();
  ASSERT_EQ(MQTT_RequestAsync(kQ, 0, "async-1", nullptr, AsyncCallback, nullptr, 50, nullptr,
                              nullptr, 0),
            1);
  EXPECT_EQ(JobCount(), 1);
  ASSERT_TRUE(WaitUntil([] { return JobCount() == 0; }, seconds(3)));
  const long long ms = MsSince(t0);
  std::this_thread::sleep_for(milliseconds(100));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(ms, 50);  // six steps of 10 ms
  EXPECT_LT(ms, 1000);
  EXPECT_NE(out.find("MQTT request token:async-1 TIMEOUT!!!\n"), std::string::npos) << out;
  EXPECT_EQ(g_asyncCalls.load(), 0);
}

// A listed job's elapsed, -1 when it is not listed.
int Elapsed(const char *token) {
  ttu::mqtt::SemGuard g(g_SemJobList);
  const TJobNode *job = FindJobNode(token);
  return job ? job->elapsed : -1;
}

bool Async(const char *token, int timeoutMs) {
  return MQTT_RequestAsync(kQ, 0, token, nullptr, AsyncCallback, nullptr, timeoutMs, nullptr,
                           nullptr, 0) == 1;
}

// The task sleeps until the first time-out due; a job listed later with an
// earlier one must cut that sleep short.
TEST_F(Jobs, AsyncTimeOutsFireOnTimeAlsoWhenAnEarlierOneIsListedLater) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","drop":true})");
  testing::internal::CaptureStdout();
  const auto t0 = steady_clock::now();
  ASSERT_TRUE(Async("long", 2000));
  std::this_thread::sleep_for(milliseconds(100));
  const auto t1 = steady_clock::now();
  ASSERT_TRUE(Async("short", 200));
  ASSERT_TRUE(WaitUntil([] { return Elapsed("short") < 0; }, seconds(5)));
  const long long shortMs = MsSince(t1);
  EXPECT_GE(Elapsed("long"), 0);
  ASSERT_TRUE(WaitUntil([] { return Elapsed("long") < 0; }, seconds(5)));
  const long long longMs = MsSince(t0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(shortMs, 200);
  EXPECT_LT(shortMs, 700);
  EXPECT_GE(longMs, 2000);
  EXPECT_LT(longMs, 2700);
  const size_t s = out.find("MQTT request token:short TIMEOUT!!!\n");
  const size_t l = out.find("MQTT request token:long TIMEOUT!!!\n");
  ASSERT_NE(s, std::string::npos) << out;
  ASSERT_NE(l, std::string::npos) << out;
  EXPECT_LT(s, l);
  EXPECT_EQ(g_asyncCalls.load(), 0);
}

// MQTT_ProcessTimeout may be called by anyone at any rate: a job's elapsed
// is the time it has been listed, in steps of 10 ms, however often it runs.
TEST_F(Jobs, AsyncJobsCountMillisecondsNotScans) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","drop":true})");
  testing::internal::CaptureStdout();
  const auto t0 = steady_clock::now();
  ASSERT_TRUE(Async("counted", 500));
  for (int i = 0; i < 1000; ++i) MQTT_ProcessTimeout();
  EXPECT_GE(Elapsed("counted"), 0);
  std::this_thread::sleep_for(milliseconds(200));
  MQTT_ProcessTimeout();
  const int elapsed = Elapsed("counted");
  const long long ms = MsSince(t0);
  EXPECT_GE(elapsed, 150);
  EXPECT_LE(elapsed, ms + 10);
  EXPECT_EQ(elapsed % 10, 0);
  ASSERT_TRUE(WaitUntil([] { return Elapsed("counted") < 0; }, seconds(5)));
  EXPECT_GE(MsSince(t0), 500);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("MQTT request token:counted TIMEOUT!!!\n"), std::string::npos) << out;
}

// Between connection attempts the task still removes jobs on time.
TEST_F(Jobs, AsyncTimeOutsFireOnTimeWhileTheBrokerIsAway) {
  Start();
  peer.reset();
  broker.stop();
  ASSERT_TRUE(WaitUntil([] { return MQTT_GetConnectionStatus() == 0; }, seconds(10)));
  testing::internal::CaptureStdout();
  const auto t0 = steady_clock::now();
  ASSERT_TRUE(Async("away", 300));
  ASSERT_TRUE(WaitUntil([] { return Elapsed("away") < 0; }, seconds(5)));
  const long long ms = MsSince(t0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(ms, 300);
  EXPECT_LT(ms, 900);
  EXPECT_NE(out.find("MQTT request token:away TIMEOUT!!!\n"), std::string::npos) << out;
}

TEST_F(Jobs, AsyncJobIsCompletedOnTheReceiveThread) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","json":{"v":2}})");
  ASSERT_EQ(MQTT_RequestAsync(kQ, 0, "async-2", nullptr, AsyncCallback, nullptr, 5000, nullptr,
                              nullptr, 0),
            1);
  ASSERT_TRUE(WaitUntil([] { return g_asyncCalls.load() == 1; }, seconds(3)));
  EXPECT_TRUE(WaitUntil([] { return JobCount() == 0; }, seconds(1)));
  Json j = Parse(g_asyncJson);
  EXPECT_EQ(Str(j.get(), "token"), "async-2");
  EXPECT_EQ(cJSON_GetObjectItem(j.get(), "v")->valueint, 2);
}

TEST_F(Jobs, AxdrRequestGetsTheWholeResponseMessage) {
  Start();
  // 20 bytes; ttusim puts the request's token into bytes 1 and 2.
  const std::string hex = "04000000112233445566778899AABBCCDDEEFF10";
  Control(R"({"cmd":"respond","topic":"app1/peer/A-XDR","axdr":")" + hex + "\"}");
  const unsigned char request[] = {0x05, 0x01, 0x00, 0x40, 0x00};
  unsigned char out[64];
  memset(out, 0xEE, sizeof out);
  int length = sizeof out;
  ASSERT_EQ(MQTT_SendRequestAXDRData("app1/peer/A-XDR", 0, request, sizeof request, out, &length,
                                     2000),
            1)
      << sim.output();
  ASSERT_EQ(length, 20);
  const unsigned char expected[20] = {0x04, 0x01, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                                      0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x10};
  EXPECT_EQ(memcmp(out, expected, 20), 0);
  EXPECT_EQ(out[20], 0xEE);

  // More bytes than the buffer takes: refused, nothing written.
  unsigned char small[10];
  memset(small, 0xEE, sizeof small);
  length = sizeof small;
  EXPECT_EQ(MQTT_SendRequestAXDRData("app1/peer/A-XDR", 0, request, sizeof request, small, &length,
                                     2000),
            0);
  EXPECT_EQ(length, 10);
  for (unsigned char b : small) EXPECT_EQ(b, 0xEE);

  // No token without bytes 1 and 2, no output without a buffer.
  EXPECT_EQ(MQTT_SendRequestAXDRData("app1/peer/A-XDR", 0, request, 2, out, &length, 100), 0);
  EXPECT_EQ(MQTT_SendRequestAXDRData("app1/peer/A-XDR", 0, request, 5, nullptr, &length, 100), 0);
  EXPECT_EQ(MQTT_SendRequestAXDRData("app1/peer/A-XDR", 0, nullptr, 5, out, &length, 100), 0);
}

// Any app can echo a token it saw: an answer completes a job only when its
// topic's first level is the app the request went to and its format is the
// request's. Our token followed by a NUL is not our token. Each answer below
// is followed by a flush, so an answer that wrongly completed the job would
// have done so before the job count is looked at.
TEST_F(Jobs, OnlyTheRequestsPeerInTheRequestsFormatCompletesAJob) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  g_asyncCalls = 0;
  ASSERT_EQ(MQTT_RequestAsync(kQ, 0, "513", nullptr, AsyncCallback, nullptr, 20000, nullptr,
                              nullptr, 0),
            1);
  const std::string axdr513("\x04\x01\x02\x00", 4);  // a response, token 0x0201
  const struct {
    const char *topic;
    std::string payload;
  } foreign[] = {
      {"intruder/app1/JSON/get/response/q", R"({"token":"513","v":"intruder"})"},
      {"app1/app1/JSON/get/response/q", R"({"token":"513"})"},
      {"peer/app1/A-XDR", axdr513},                            // the right peer, A-XDR
      {"peer/app1/JSON/get/response/q", R"({"token":"513\u0000"})"},
      {"peer/app1/JSON/get/response/q", R"({"token":"513\u0000junk"})"},
  };
  for (const auto &f : foreign) {
    SCOPED_TRACE(f.topic);
    peer->publish(f.topic, f.payload);
    ASSERT_TRUE(FlushPeer());
    EXPECT_EQ(JobCount(), 1);
    EXPECT_EQ(g_asyncCalls.load(), 0);
  }
  peer->publish("peer/app1/JSON/get/response/q", R"({"token":"513","v":"peer"})");
  ASSERT_TRUE(WaitUntil([] { return g_asyncCalls.load() == 1; }, seconds(3)));
  EXPECT_NE(g_asyncJson.find("\"peer\""), std::string::npos) << g_asyncJson;
  EXPECT_EQ(JobCount(), 0);

  // An A-XDR request to the data center: neither a JSON answer with its
  // token and data nor another app's A-XDR answer completes it.
  const unsigned char request[] = {0x05, 0x07, 0x00, 0x40, 0x00};
  unsigned char out[64];
  int length = sizeof out;
  int result = -1;
  std::thread caller([&] {
    result = MQTT_SendRequestAXDRData("app1/dataCenter/A-XDR", 0, request, sizeof request, out,
                                      &length, 10000);
  });
  ASSERT_TRUE(WaitUntil([] { return JobCount() == 1; }, seconds(3)));
  peer->publish("dataCenter/app1/JSON/get/response/A-XDR",
                R"({"token":"7","format":"A-XDR","data":"0407000000"})");
  peer->publish("intruder/app1/A-XDR", std::string("\x04\x07\x00\xEE", 4));
  ASSERT_TRUE(FlushPeer());
  EXPECT_EQ(JobCount(), 1);
  peer->publish("dataCenter/app1/A-XDR", std::string("\x04\x07\x00\x11", 4));
  caller.join();
  EXPECT_EQ(result, 1);
  ASSERT_EQ(length, 4);
  EXPECT_EQ(out[3], 0x11);
}

TEST_F(Jobs, SixteenThreadsEachGetTheirOwnAnswer) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","delay":300,"echo":true})");
  constexpr int kThreads = 16;
  int results[kThreads];
  std::string whos[kThreads], tokens[kThreads], sent[kThreads];
  std::vector<std::thread> threads;
  const auto t0 = steady_clock::now();
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      Json req(cJSON_CreateObject());
      const int token = GetTokenValue();
      sent[i] = std::to_string(token);
      cJSON_AddNumberToObject(req.get(), "token", token);
      cJSON_AddItemToObject(req.get(), "body", cJSON_CreateObject());
      cJSON_AddNumberToObject(cJSON_GetObjectItem(req.get(), "body"), "who", i);
      cJSON *got = nullptr;
      results[i] = MQTT_SendRequestJsonData(kQ, 0, req.get(), &got, 5000);
      Json answer(got);
      const cJSON *who = cJSON_GetObjectItem(cJSON_GetObjectItem(answer.get(), "body"), "who");
      whos[i] = cJSON_IsNumber(who) ? std::to_string(who->valueint) : "";
      const cJSON *t = cJSON_GetObjectItem(answer.get(), "token");
      tokens[i] = cJSON_IsNumber(t) ? std::to_string(t->valueint) : "";
    });
  // All sixteen are outstanding together.
  EXPECT_TRUE(WaitUntil([] { return JobCount() == kThreads; }, seconds(3)));
  for (auto &t : threads) t.join();
  const long long ms = MsSince(t0);
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i], 1);
    EXPECT_EQ(whos[i], std::to_string(i));
    EXPECT_EQ(tokens[i], sent[i]);
  }
  EXPECT_LT(ms, 2000);  // waited together, not one after another (16 x 300 ms)
  EXPECT_EQ(JobCount(), 0);
}

TEST_F(Jobs, WaitEndsWhenTheResponseIsHandled) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q"})");
  Json req = Request("quick");
  const auto t0 = steady_clock::now();
  constexpr int kRounds = 50;
  for (int i = 0; i < kRounds; ++i) ASSERT_EQ(MQTT_SendRequestJsonData(kQ, 0, req.get(), nullptr, 1000), 1);
  // Sleeping in 10 ms steps would take at least 500 ms.
  EXPECT_LT(MsSince(t0), 400);
}

// A caller that gave up has unlisted its job: a response coming at that
// moment either completed it first (result 1, with the copy) or finds no job;
// nothing is written into the caller's cell afterwards (checked by the
// address sanitizer: each cell is freed right after its call).
TEST_F(Jobs, ResponsesAroundTheTimeOutNeverReachAGoneCaller) {
  Start();
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","delay":30})");
  constexpr int kRounds = 40;
  int answered = 0, timedOut = 0;
  for (int i = 0; i < kRounds; ++i) {
    auto *cell = new cJSON *(nullptr);
    Json req = Request(("edge" + std::to_string(i)).c_str());
    const int r = MQTT_SendRequestJsonData(kQ, 0, req.get(), cell, 30 + (i % 3) * 10);
    if (r == 1) {
      EXPECT_NE(*cell, nullptr);
      ++answered;
    } else {
      EXPECT_EQ(*cell, nullptr);
      ++timedOut;
    }
    cJSON_Delete(*cell);
    delete cell;
  }
  ASSERT_TRUE(WaitUntil([&] { return Answered(Control(R"({"cmd":"stats"})"), kQ) == kRounds; },
                        seconds(10)));
  MQTT_AddOnRequestCb(RecordRequest);
  ASSERT_TRUE(FlushSim());
  EXPECT_EQ(JobCount(), 0);
  EXPECT_EQ(answered + timedOut, kRounds);
}

TEST_F(Jobs, TestEntryRunsOneSyncAndOneAsyncRequest) {
  Start();
  testing::internal::CaptureStdout();
  testMqtt();
  // The asynchronous job is done once it has left the list.
  const bool done = WaitUntil([] { return JobCount() == 0; }, seconds(5));
  std::this_thread::sleep_for(milliseconds(50));
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(done) << out;
  EXPECT_NE(out.find("SYNC JOB RESULT: 1 \n"), std::string::npos) << out;
  EXPECT_NE(out.find("ASYNC JOB RESULT: 1 \n"), std::string::npos) << out;
  size_t lines = 0;
  for (size_t p = out.find("test_DoResponseJob rcv JSON: {\"token\":\"123\""); p != std::string::npos;
       p = out.find("test_DoResponseJob rcv JSON: {\"token\":\"123\"", p + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << out;
  EXPECT_NE(out.find("\"vendorId\":\"ttusim\""), std::string::npos) << out;
}

}  // namespace
}  // namespace mqtttest
