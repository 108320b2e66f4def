// The arrival path over a real broker: which receiver each kind of message
// reaches (request or event callbacks, a waiting job, nobody), A-XDR
// payloads, the hook, keep-alive probes, the operator-first orders, and
// registration while messages are being dispatched.
#include <atomic>

#include "mqtt_fixture.h"

namespace mqtttest {
namespace {

using Dispatch = MqttTest;

// The receivers a message reached.
std::string Receivers(const std::string &topic) {
  std::string r;
  for (const Seen &s : Recorder::Get().all())
    if (s.topic == topic) r += (r.empty() ? "" : "+") + s.kind;
  return r.empty() ? "none" : r;
}

std::string JsonOf(const std::string &kind, const std::string &topic) {
  for (const Seen &s : Recorder::Get().of(kind))
    if (s.topic == topic) return s.json;
  return "(not seen)";
}

TEST_F(Dispatch, ClassesReachTheirReceivers) {
  struct Case {
    const char *topic;
    std::string payload;
    const char *receivers;
    const char *json;  // compact JSON handed over, nullptr: not checked
  } cases[] = {
      {"app2/app1/JSON/get/request/x", R"({"token":"a"})", "request", R"({"token":"a"})"},
      {"app2/app1/JSON/notify/event/e", R"({"token":"b"})", "event", nullptr},
      {"app2/app1/JSON/report/notification/n", R"({"token":"c"})", "event", nullptr},
      {"app2/app1/JSON/get/response/r", R"({"token":"d"})", "none", nullptr},  // no job
      {"app2/app1/JSON/get/other/r", R"({"token":"e"})", "none", nullptr},     // code 255
      {"app2/app1/JSON/oper/event/r", R"({"token":"f"})", "event", nullptr},   // operator not read
      {"app2/app1/JSON/get", R"({"token":"g"})", "request", nullptr},          // no level 4: code 0
      {"OS-system/app1/JSON/request/getX", R"({"token":1})", "request", R"({"token":1})"},
      {"OS-system/app1/JSON/response/getX", R"({"token":2})", "none", nullptr},
      {"OS-system/app1/JSON/notify/x", R"({"token":3})", "none", nullptr},
      {"app2/app1/JSON/get/request/bad", "not json", "request", ""},  // null JSON
      {"app2/app1/JSON/notify/event/bad", "{", "event", ""},
      // A-XDR: token from bytes 1-2, request when bit 0 of byte 0 is set.
      {"app2/app1/A-XDR/get/request", std::string("\x05\x34\x12", 3), "request",
       R"({"token":"4660","format":"A-XDR","data":"053412"})"},
      {"app2/app1/A-XDR/get/request/odd", std::string("\x85\x01\x00", 3), "request",
       R"({"token":"1","format":"A-XDR","data":"850100"})"},
      {"app2/app1/A-XDR/get/response", std::string("\x04\x34\x12", 3), "none", nullptr},
      // Any format text other than JSON is A-XDR, so is a topic of two levels.
      {"app2/app1/XML/get/request", "\x01" "ab", "request",
       R"({"token":"25185","format":"A-XDR","data":"016162"})"},
      {"x/app1", std::string("\x03\xff\x00\x07", 4), "request",
       R"({"token":"255","format":"A-XDR","data":"03FF0007"})"},
      {"app2/app1/A-XDR/get/request/short", std::string("\x01", 1), "request",
       R"({"token":"0","format":"A-XDR","data":"01"})"},
  };
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  MQTT_AddOnEventCb(RecordEvent);
  for (const Case &c : cases) peer->publish(c.topic, c.payload);
  ASSERT_TRUE(FlushPeer());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.topic);
    EXPECT_EQ(Receivers(c.topic), c.receivers);
    if (c.json) {
      EXPECT_EQ(JsonOf(c.receivers, c.topic), c.json);
    }
  }
  // Callbacks get the parsed topic.
  for (const Seen &s : Recorder::Get().of("request")) {
    if (s.topic == "app2/app1/JSON/get/request/x") {
      EXPECT_EQ(s.count, 6);
    }
  }
}

// Event callbacks in registration order until one answers nonzero.
int EventA(const TTitleDef *t, cJSON *j) {
  Recorder::Get().add(FromTitle("A", t, j));
  return 0;
}
int EventB(const TTitleDef *t, cJSON *j) {
  Recorder::Get().add(FromTitle("B", t, j));
  return 1;
}
int EventC(const TTitleDef *t, cJSON *j) {
  Recorder::Get().add(FromTitle("C", t, j));
  return 1;
}

TEST_F(Dispatch, EventCallbacksInOrderUntilOneTakesIt) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  MQTT_AddOnEventCb(EventA);
  MQTT_AddOnEventCb(EventB);
  MQTT_AddOnEventCb(EventC);
  peer->publish("x/app1/JSON/notify/event/frame_ctrl", R"({"token":"z","body":{"enable":1}})");
  ASSERT_TRUE(FlushPeer());
  EXPECT_EQ(Receivers("x/app1/JSON/notify/event/frame_ctrl"), "A+B");
  EXPECT_EQ(OnMqttEvent("x/app1/JSON/notify/event/e", nullptr), 1);  // B's result
}

// Operator-first notifications of other apps' events ("ext_event_rpt") and of
// frame-monitor control ("frame_ctrl") reach the event callbacks with their
// JSON once subscribed; other operator-first topics stay undelivered.
TEST_F(Dispatch, OperatorFirstNotificationsAreEvents) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  MQTT_AddOnEventCb(RecordEvent);
  ASSERT_EQ(MQTT_AddSubscribe("+/notify/event/*/ext_event_rpt", 0), 0);
  ASSERT_EQ(MQTT_AddSubscribe("+/notify/event/*/frame_ctrl/#", 0), 0);
  ASSERT_EQ(MQTT_AddSubscribe("app2/set/#", 0), 0);
  const std::string rpt = R"({"token":"1","timestamp":"t","body":{"body":[{"v":1}]}})";
  const std::string ctl = R"({"token":"2","timestamp":"t","body":{"appName":"ALL","enable":1}})";
  peer->publish("app2/notify/event/*/ext_event_rpt", rpt);
  peer->publish("app2/notify/event/*/frame_ctrl", ctl);
  peer->publish("app2/set/request/app1/ipAddr", R"({"token":"3"})");  // not a notification
  ASSERT_TRUE(FlushPeer());
  const auto events = Recorder::Get().of("event");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].tag4, "ext_event_rpt");
  EXPECT_EQ(events[0].json, Print(Parse(rpt).get()));
  EXPECT_EQ(events[1].tag4, "frame_ctrl");
  EXPECT_EQ(events[1].json, Print(Parse(ctl).get()));
  // The set request keeps the plain classification: level 2 "request" is no
  // format, so it is read as A-XDR.
  EXPECT_NE(JsonOf("request", "app2/set/request/app1/ipAddr").find("\"format\":\"A-XDR\""),
            std::string::npos);
}

// Device-service answers: the canonical order ttusim uses completes the job;
// the operator-first order is not a response even when it is subscribed to.
TEST_F(Dispatch, DeviceServiceAnswerOrder) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  cJSON *got = nullptr;
  int r = MQTT_RequestAndWaitResponse("app1/get/request/esdk/deviceInfo", 0, "123", nullptr,
                                      GetJsonData_DoResponseJob, &got, 3000, nullptr, nullptr, 0);
  ASSERT_EQ(r, 1) << sim.output();
  Json answer(got);
  got = nullptr;
  EXPECT_EQ(Str(cJSON_GetObjectItem(answer.get(), "body"), "vendorId"), "ttusim");

  ASSERT_EQ(MQTT_AddSubscribe("esdk/get/response/+/#", 0), 0);
  Control(R"({"cmd":"respond","topic":"app1/get/request/esdk/deviceInfo",)"
          R"("answerTopic":"esdk/get/response/app1/deviceInfo","json":{"statusCode":200}})");
  r = MQTT_RequestAndWaitResponse("app1/get/request/esdk/deviceInfo", 0, "123", nullptr,
                                  GetJsonData_DoResponseJob, &got, 500, nullptr, nullptr, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(got, nullptr);
  ASSERT_TRUE(FlushSim());
  EXPECT_EQ(Receivers("esdk/get/response/app1/deviceInfo"), "request");  // as A-XDR
}

int HookTakesAll(const char *topic, cJSON *json) {
  RecordHook(topic, json);
  return 1;
}

TEST_F(Dispatch, HookThatTakesAMessageSuppressesEverythingElse) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  MQTT_AddOnEventCb(RecordEvent);
  MQTT_SetMqttArrivedUserCb(HookTakesAll);
  Control(R"({"cmd":"respond","topic":"app1/peer/JSON/get/request/q","json":{"v":1}})");
  peer->publish("app2/app1/JSON/get/request/x", R"({"token":"a"})");
  peer->publish("app2/app1/JSON/notify/event/e", R"({"token":"b"})");
  Control(R"({"cmd":"keepalive","app":"app1","token":42})");
  cJSON *req = cJSON_CreateObject();
  cJSON_AddStringToObject(req, "token", "hooked");
  cJSON *got = nullptr;
  EXPECT_EQ(MQTT_SendRequestJsonData("app1/peer/JSON/get/request/q", 0, req, &got, 300), 0);
  cJSON_Delete(req);
  EXPECT_EQ(got, nullptr);
  ASSERT_TRUE(FlushSim("hook"));
  EXPECT_TRUE(Recorder::Get().of("request").empty());
  EXPECT_TRUE(Recorder::Get().of("event").empty());
  EXPECT_EQ(Receivers("OS-system/app1/JSON/request/keepAlive"), "hook");
  EXPECT_EQ(Receivers("peer/app1/JSON/get/response/q"), "hook");
  EXPECT_EQ(Receivers("app2/app1/JSON/notify/event/e"), "hook");
  Json probes = Control(R"({"cmd":"keepalives"})");
  const cJSON *app = cJSON_GetObjectItem(cJSON_GetObjectItem(probes.get(), "probes"), "app1");
  EXPECT_EQ(cJSON_GetObjectItem(app, "answered")->valueint, 0);

  // Replaced by null: normal dispatch again.
  MQTT_SetMqttArrivedUserCb(nullptr);
  peer->publish("app2/app1/JSON/get/request/y", R"({"token":"c"})");
  EXPECT_TRUE(Recorder::Get().waitFor("request", "app2/app1/JSON/get/request/y", seconds(5)));
}

TEST_F(Dispatch, KeepAliveIsAnsweredWithTheProbesTokenAndReachesNoCallback) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  MQTT_AddOnEventCb(RecordEvent);
  MQTT_SetMqttArrivedUserCb(RecordHook);  // sees it, declines
  peer->subscribe("app1/OS-system/JSON/response/keepAlive");
  Control(R"({"cmd":"keepalive","app":"app1","token":42})");
  Control(R"({"cmd":"keepalive","app":"app1","token":7})");
  Message m;
  ASSERT_TRUE(peer->waitFor("app1/OS-system/JSON/response/keepAlive", &m, seconds(5)));
  ASSERT_TRUE(FlushSim());
  Json j = Parse(m.payload);
  ASSERT_TRUE(j) << m.payload;
  std::vector<std::string> names;
  for (const cJSON *c = j->child; c; c = c->next) names.push_back(c->string);
  EXPECT_EQ(names, (std::vector<std::string>{"token", "timestamp", "statusCode", "statusDesc"}));
  EXPECT_EQ(cJSON_GetObjectItem(j.get(), "token")->valueint, 42);
  EXPECT_EQ(cJSON_GetObjectItem(j.get(), "statusCode")->valueint, 0);
  EXPECT_EQ(Str(j.get(), "statusDesc"), "OK");
  const std::string ts = Str(j.get(), "timestamp");  // format 0
  EXPECT_EQ(ts.size(), 20u) << ts;
  EXPECT_EQ(ts.back(), 'Z') << ts;

  Json probes;
  const cJSON *app = nullptr;
  WaitUntil(
      [&] {
        probes = Control(R"({"cmd":"keepalives"})");
        app = cJSON_GetObjectItem(cJSON_GetObjectItem(probes.get(), "probes"), "app1");
        return cJSON_GetObjectItem(app, "answered")->valueint == 2;
      },
      seconds(5));
  EXPECT_EQ(cJSON_GetObjectItem(app, "sent")->valueint, 2);
  EXPECT_EQ(cJSON_GetObjectItem(app, "answered")->valueint, 2);
  EXPECT_EQ(cJSON_GetObjectItem(app, "unmatched")->valueint, 0);
  EXPECT_EQ(Receivers("OS-system/app1/JSON/request/keepAlive"), "hook+hook");
  EXPECT_TRUE(Recorder::Get().of("event").empty());
}

// Registration from a callback and from another thread while the receive
// thread walks the registries.
std::atomic<int> g_counted{0};
int CountEvent(const TTitleDef *, cJSON *) {
  g_counted.fetch_add(1);
  return 0;
}
int RegisterOnEvent(const TTitleDef *t, cJSON *j) {
  if (strcmp(t->items[4].tag, "event") == 0) MQTT_AddOnEventCb(CountEvent);
  return RecordEvent(t, j);
}
int Decline(const TTitleDef *, cJSON *) { return 0; }

TEST_F(Dispatch, RegistrationDuringDispatch) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  MQTT_AddOnEventCb(RegisterOnEvent);
  constexpr int kEvents = 60;
  std::atomic<bool> stop{false};
  std::thread registrar([&] {
    int n = 0;
    while (!stop.load() && n < 5000) {
      MQTT_AddOnRequestCb(Decline);
      ++n;
    }
  });
  for (int i = 0; i < kEvents; ++i) {
    peer->publish("app2/app1/JSON/notify/event/e" + std::to_string(i), R"({"token":"e"})");
    peer->publish("app2/app1/JSON/get/request/r" + std::to_string(i), R"({"token":"r"})");
  }
  ASSERT_TRUE(FlushPeer());
  stop = true;
  registrar.join();
  // Event i reaches the i counters registered by the events before it, and
  // none registered by itself.
  EXPECT_EQ(g_counted.load(), kEvents * (kEvents - 1) / 2);
  EXPECT_EQ(Recorder::Get().of("event").size(), static_cast<size_t>(kEvents));
  EXPECT_EQ(Recorder::Get().of("request").size(), static_cast<size_t>(kEvents) + 1);
}

}  // namespace
}  // namespace mqtttest
