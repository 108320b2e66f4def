// The frame monitor: the ring on its own (overflow, refused slot counts,
// reset, print, node creation), then against ttusim's logserver: frames on
// the wire, frame_ctrl notifications, and a stress run of many producers on
// a small ring.
#include <atomic>
#include <thread>
#include <vector>

#include "mqtt_fixture.h"

namespace mqtttest {
namespace {

// A node carrying the one byte b (and the port "P<b>").
TFrameNode Frame(unsigned char b) {
  TFrameNode n;
  const std::string port = "P" + std::to_string(b);
  TFrameNode_Create(&n, port.c_str(), b, 1, &b);
  return n;
}

// The first byte of every unread frame, taking them (and freeing their data).
std::vector<int> TakeAll(TFrameQueue *q) {
  std::vector<int> out;
  TFrameNode f;
  while (TFrameQueue_GetEvent(q, &f)) {
    out.push_back(f.data ? f.data[0] : -1);
    free(f.data);
  }
  return out;
}

// A fresh ring; FreeRing gives its frames and slots back.
struct Ring {
  TFrameQueue q;
  explicit Ring(int slots) {
    memset(&q, 0, sizeof q);
    EXPECT_EQ(TFrameQueue_Init(&q, slots), 1);
  }
  ~Ring() {
    TFrameQueue_Reset_Event(&q);
    free(q.items);
  }
  void put(std::initializer_list<int> bytes) {
    for (int b : bytes) {
      TFrameNode n = Frame(static_cast<unsigned char>(b));
      EXPECT_EQ(TFrameQueue_PutFrame(&q, &n), 1);
    }
  }
};

TEST(FrameRing, AFullRingKeepsItsNewestFrames) {
  // Four slots, no reading: the three newest frames are unread each time;
  // the given-up frames' data is freed (the leak check sees it).
  {
    Ring r(4);
    r.put({1, 2, 3, 4});
    EXPECT_EQ(TFrameQueue_GetUnreadEventNum(&r.q), 3);
    EXPECT_EQ(TakeAll(&r.q), (std::vector<int>{2, 3, 4}));
  }
  {
    Ring r(4);
    r.put({1, 2, 3, 4, 5});
    EXPECT_EQ(TFrameQueue_GetUnreadEventNum(&r.q), 3);
    EXPECT_EQ(TakeAll(&r.q), (std::vector<int>{3, 4, 5}));
  }
  // A reader that took one frame: the next overflow drops only unread ones.
  {
    Ring r(4);
    r.put({1, 2, 3});
    TFrameNode f;
    ASSERT_EQ(TFrameQueue_GetEvent(&r.q, &f), 1);
    EXPECT_EQ(f.data[0], 1);
    free(f.data);
    r.put({4});
    EXPECT_EQ(TFrameQueue_GetUnreadEventNum(&r.q), 3);
    r.put({5, 6});
    EXPECT_EQ(TakeAll(&r.q), (std::vector<int>{4, 5, 6}));
    // Emptied: moving the index does not hand frames out again.
    TFrameQueue_UpdateIndex(&r.q);
    EXPECT_EQ(TFrameQueue_Search(&r.q), 0);
    EXPECT_EQ(TFrameQueue_GetEvent(&r.q, &f), 0);
  }
  // Two slots hold one frame.
  {
    Ring r(2);
    r.put({1, 2, 3});
    EXPECT_EQ(TakeAll(&r.q), (std::vector<int>{3}));
  }
}

TEST(FrameRing, SlotCountsOutsideTheRangeAreRefused) {
  struct Case {
    int slots;
    int result;
  } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {32767, 1}, {32768, 0}, {70000, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.slots);
    TFrameQueue q;
    memset(&q, 0, sizeof q);
    EXPECT_EQ(TFrameQueue_Init(&q, c.slots), c.result);
    const uint16_t slots = q.slotCount;
    EXPECT_EQ(slots, c.result ? c.slots : 0);
    EXPECT_EQ(q.items != nullptr, c.result == 1);
    free(q.items);
  }
  EXPECT_EQ(TFrameQueue_Init(nullptr, 8), 0);
  // An uninitialised ring takes nothing: the data stays the caller's.
  TFrameQueue q;
  memset(&q, 0, sizeof q);
  TFrameNode n = Frame(1);
  EXPECT_EQ(TFrameQueue_PutFrame(&q, &n), 0);
  EXPECT_EQ(TFrameQueue_GetUnreadEventNum(&q), 0);
  free(n.data);
}

TEST(FrameRing, ResetDropsAndNodesAreChecked) {
  Ring r(8);
  r.put({1, 2, 3});
  EXPECT_EQ(TFrameQueue_Search(&r.q), 1);
  int16_t read;
  memcpy(&read, TFrameQueue_GetIndex(&r.q), sizeof read);
  EXPECT_EQ(read, 0);
  TFrameQueue_Reset_Event(&r.q);
  EXPECT_EQ(TFrameQueue_Search(&r.q), 0);
  memcpy(&read, TFrameQueue_GetIndex(&r.q), sizeof read);
  EXPECT_EQ(read, 3);
  // A node whose bytes are missing is refused; a frame of no bytes is taken.
  TFrameNode bad;
  memset(&bad, 0, sizeof bad);
  bad.len = 4;
  EXPECT_EQ(TFrameQueue_PutFrame(&r.q, &bad), 0);
  EXPECT_EQ(TFrameQueue_PutFrame(&r.q, nullptr), 0);
  TFrameNode empty;
  TFrameNode_Create(&empty, "COM1", 2, 0, nullptr);
  EXPECT_EQ(TFrameQueue_PutFrame(&r.q, &empty), 1);
  EXPECT_EQ(TFrameQueue_GetUnreadEventNum(&r.q), 1);
}

TEST(FrameRing, PrintTakesEveryFrame) {
  Ring r(4);
  const unsigned char bytes[] = {0x68, 0x16};
  TFrameNode n;
  TFrameNode_Create(&n, "COM1", 1, 2, bytes);
  ASSERT_EQ(TFrameQueue_PutFrame(&r.q, &n), 1);
  r.put({0xAB});
  testing::internal::CaptureStdout();
  TFrameQueue_Print(&r.q);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "未读报文数目：2 \nnFrameType = 1 \nnFrameLen = 2 \n68 16 \n"
            "nFrameType = 171 \nnFrameLen = 1 \nAB \n\n");
  EXPECT_EQ(TFrameQueue_GetUnreadEventNum(&r.q), 0);
}

TEST(FrameRing, NodeCreation) {
  OslClock now;
  Osl_Get_Real_Clock(&now);
  std::vector<unsigned char> big(70000, 0x5A);
  TFrameNode n;
  ASSERT_EQ(TFrameNode_Create(&n, std::string(40, 'p').c_str(), 0x1FF, 70000, big.data()), &n);
  EXPECT_EQ(n.type, 0xFF);
  const uint16_t kept = n.len;
  EXPECT_EQ(kept, 70000 & 0xFFFF);  // the length is kept in 16 bits, and so is the copy
  EXPECT_EQ(std::string(n.port, sizeof n.port), std::string(32, 'p'));
  const OslClock c = n.clock;
  EXPECT_EQ(c.year, now.year);
  EXPECT_EQ(c.month, now.month);
  free(n.data);
  ASSERT_EQ(TFrameNode_Create(&n, nullptr, 1, 5, nullptr), &n);
  const uint16_t len = n.len;
  const unsigned char *data = n.data;  // packed members are read by value
  EXPECT_EQ(len, 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(n.port[0], 0);
  EXPECT_EQ(TFrameNode_Create(nullptr, "p", 1, 1, big.data()), nullptr);
}

uint8_t Enabled() { return __atomic_load_n(&g_FrameMonitor.enable, __ATOMIC_ACQUIRE); }

constexpr const char *kFrameLog = "app1/set/request/logserver/framelog";

// The text the library publishes for a frame: the envelope around the
// indented print of the body.
std::string ExpectedFrame(const std::string &token, const TFrameNode &n, const std::string &buff) {
  const OslClock c = n.clock;
  char ts[40];
  snprintf(ts, sizeof ts, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+0800", c.year, c.month, c.day, c.hour,
           c.minute, c.second, c.millisecond);
  Json body(cJSON_CreateObject());
  cJSON_AddStringToObject(body.get(), "port", std::string(n.port, strnlen(n.port, 32)).c_str());
  cJSON_AddStringToObject(body.get(), "type", std::to_string(n.type).c_str());
  cJSON_AddStringToObject(body.get(), "len", std::to_string(n.len).c_str());
  cJSON_AddStringToObject(body.get(), "buff", buff.c_str());
  char *printed = cJSON_Print(body.get());
  const std::string text =
      "{\"token\": \"" + token + "\",\"timestamp\": \"" + ts + "\",\"body\": " + printed + "}";
  cJSON_free(printed);
  return text;
}

using FrameMonitor = MqttTest;

TEST_F(FrameMonitor, FramesReachTheLogServer) {
  Start();
  peer->subscribe(kFrameLog);
  TFrameNode n;
  const unsigned char bytes[] = {0x68, 0x16};
  TFrameNode_Create(&n, "COM1", 1, 2, bytes);
  // Before the monitor exists, and before it is enabled, nothing is queued
  // and the data stays the caller's.
  EXPECT_EQ(FrameM_AddFrame(&n), 0);
  EXPECT_EQ(FrameM_Init(nullptr, 16), 0);
  EXPECT_EQ(FrameM_Init("app1", 1), 0);
  ASSERT_EQ(FrameM_Init("app1", 16), 1);
  EXPECT_EQ(FrameM_AddFrame(&n), 0);
  // A second start keeps the first ring and task.
  EXPECT_EQ(FrameM_Init("other", 4), 1);
  const uint16_t slots = g_FrameMonitor.slotCount;
  EXPECT_EQ(slots, 16);
  EXPECT_STREQ(g_FrameMonitor.appName, "app1");

  FrameM_Enable(1);
  ASSERT_EQ(FrameM_AddFrame(&n), 1);  // the ring owns the data now
  Message m;
  ASSERT_TRUE(peer->waitFor(kFrameLog, &m, seconds(5))) << sim.output();
  Json j = Parse(m.payload);
  EXPECT_EQ(m.payload, ExpectedFrame(Str(j.get(), "token"), n, "6816"));
  EXPECT_FALSE(Str(j.get(), "token").empty());

  // A 65535-byte frame goes out whole; frames queued before a disable are
  // still sent.
  std::vector<unsigned char> big(65535);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
  TFrameNode_Create(&n, "PLC", 2, 65535, big.data());
  peer->clear();
  ASSERT_EQ(FrameM_AddFrame(&n), 1);
  FrameM_Enable(0);
  ASSERT_TRUE(peer->waitFor(kFrameLog, &m, seconds(5)));
  j = Parse(m.payload);
  const cJSON *body = cJSON_GetObjectItem(j.get(), "body");
  EXPECT_EQ(Str(body, "len"), "65535");
  const std::string buff = Str(body, "buff");
  ASSERT_EQ(buff.size(), 131070u);
  std::vector<char> hex(buff.size() + 1);
  encodeToHex(hex.data(), big.data(), 65535, 0);
  EXPECT_EQ(buff, std::string(hex.data()));
  TFrameNode_Create(&n, "COM1", 1, 2, bytes);
  EXPECT_EQ(FrameM_AddFrame(&n), 0);
  free(n.data);

  Json frames = Control(R"({"cmd":"frames"})");
  EXPECT_EQ(cJSON_GetObjectItem(frames.get(), "count")->valueint, 2);
  EXPECT_EQ(cJSON_GetObjectItem(frames.get(), "invalid")->valueint, 0);
  const cJSON *first = cJSON_GetArrayItem(cJSON_GetObjectItem(frames.get(), "frames"), 0);
  EXPECT_EQ(Str(first, "app"), "app1");
  EXPECT_EQ(Str(cJSON_GetObjectItem(first, "body"), "buff"), "6816");
}

TEST_F(FrameMonitor, FrameCtrlSwitchesMonitoring) {
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  ASSERT_EQ(FrameM_Init("app1", 8), 1);
  // The subscription is made at once (the framework is connected).
  Settle();
  auto ctrl = [&](const std::string &body) {
    peer->publish("app2/notify/event/*/frame_ctrl", R"({"token":"c1","timestamp":"t","body":)" + body + "}");
    ASSERT_TRUE(FlushPeer());
  };
  struct Case {
    const char *body;
    int enabled;
  } cases[] = {
      {R"({"appName":"app1","enable":1})", 1},
      {R"({"appName":"app3","enable":0})", 1},  // another app: nothing changes
      {R"({"appName":"ALL","enable":0})", 0},
      {R"({"enable":1})", 1},                    // no name: this app
      {R"({"appName":"app1","enable":"0"})", 0},  // a text is no number: absent, 0
      {R"({"appName":"ALL","enable":256})", 1},  // not 0 is on
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    ctrl(c.body);
    EXPECT_EQ(Enabled(), c.enabled);
  }

  // The callback itself: handled for any frame_ctrl, not for other words.
  TTitleDef title;
  GetTitleDefine("app2/notify/event/*/frame_ctrl", &title);
  Json other = Parse(R"({"body":{"appName":"app3","enable":0}})");
  EXPECT_EQ(OnMqttUserCb_Mgnt_Frame(&title, other.get()), 1);
  EXPECT_EQ(Enabled(), 1);
  GetTitleDefine("app2/notify/event/*/parameter", &title);
  EXPECT_EQ(OnMqttUserCb_Mgnt_Frame(&title, other.get()), 0);
  EXPECT_EQ(OnMqttUserCb_Mgnt_Frame(nullptr, other.get()), 0);

  // This app's own notification: on the wire as the envelope, and it
  // reaches this app too ("ALL").
  peer->subscribe("app1/notify/event/*/frame_ctrl");
  ASSERT_EQ(FrameM_EnableFrameMonitor("ALL", 0), 0);
  Message m;
  ASSERT_TRUE(peer->waitFor("app1/notify/event/*/frame_ctrl", &m, seconds(5)));
  Json j = Parse(m.payload);
  const std::string token = Str(j.get(), "token"), ts = Str(j.get(), "timestamp");
  EXPECT_TRUE(Shaped(ts, "####-##-##T##:##:##.###+0800")) << ts;
  EXPECT_EQ(m.payload, "{\"token\": \"" + token + "\",\"timestamp\": \"" + ts +
                           "\",\"body\": {\n\t\"appName\":\t\"ALL\",\n\t\"enable\":\t0\n}}");
  EXPECT_TRUE(WaitUntil([] { return Enabled() == 0; }, seconds(5)));
  EXPECT_NE(FrameM_EnableFrameMonitor(nullptr, 1), 0);
}

// In trans mode the frame_ctrl notifications come under the user and
// terminal levels and still switch monitoring.
TEST_F(FrameMonitor, FrameCtrlArrivesInTransMode) {
  DBC_SetRunMode(1);
  transPrefix = "USERID/TTUID/";
  Start();
  MQTT_AddOnRequestCb(RecordRequest);
  ASSERT_EQ(FrameM_Init("app1", 8), 1);
  Settle();
  peer->publish("USERID/TTUID/app2/notify/event/*/frame_ctrl",
                R"({"token":"c1","timestamp":"t","body":{"appName":"app1","enable":1}})");
  ASSERT_TRUE(FlushPeer());
  EXPECT_TRUE(WaitUntil([] { return Enabled() == 1; }, seconds(5)));
  DBC_SetRunMode(0);
}

TEST_F(FrameMonitor, ManyProducersOnASmallRing) {
  Start({"--quiet"});
  std::atomic<long> received{0}, mismatched{0};
  peer->onMessage([&](const Message &m) {
    if (m.topic != kFrameLog) return;
    Json j = Parse(m.payload);
    const cJSON *body = cJSON_GetObjectItem(j.get(), "body");
    const std::string len = Str(body, "len"), buff = Str(body, "buff");
    if (len.empty() || std::to_string(buff.size() / 2) != len || buff.size() % 2) ++mismatched;
    ++received;
  });
  peer->subscribe(kFrameLog);
  ASSERT_EQ(FrameM_Init("app1", 8), 1);
  FrameM_Enable(1);

  constexpr int kThreads = 4, kFrames = 100000 / kThreads;
  std::atomic<long> queued{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      unsigned char bytes[64];
      for (int i = 0; i < kFrames; ++i) {
        const unsigned len = static_cast<unsigned>((i * 7 + t) % 64);
        for (unsigned k = 0; k < len; ++k) bytes[k] = static_cast<unsigned char>(i + k);
        TFrameNode n;
        TFrameNode_Create(&n, "COM2", t, len, bytes);
        if (FrameM_AddFrame(&n)) ++queued;
        else free(n.data);  // not queued: still ours
      }
    });
  // Monitoring switched meanwhile, as frame_ctrl events would.
  std::thread toggler([&] {
    for (int i = 0; !done.load(); ++i) {
      FrameM_Enable(i % 4 != 3);
      std::this_thread::sleep_for(milliseconds(1));
    }
  });
  for (auto &p : producers) p.join();
  done = true;
  toggler.join();
  FrameM_Enable(0);

  EXPECT_GT(queued.load(), 0);
  ASSERT_TRUE(WaitUntil([] { return TFrameQueue_Search(&g_FrameMonitor) == 0; }, seconds(20)));
  Settle();
  const long got = received.load();
  RecordProperty("frames_queued", static_cast<int>(queued.load()));
  RecordProperty("frames_published", static_cast<int>(got));
  EXPECT_GT(got, 0);
  EXPECT_LE(got, queued.load());
  EXPECT_EQ(mismatched.load(), 0);
  Json frames = Control(R"({"cmd":"frames"})");
  EXPECT_EQ(cJSON_GetObjectItem(frames.get(), "invalid")->valueint, 0);
  EXPECT_GT(cJSON_GetObjectItem(frames.get(), "count")->valueint, 0);
}

}  // namespace
}  // namespace mqtttest
