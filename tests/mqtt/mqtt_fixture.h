// The framework connected through a private broker to ttusim, a raw peer
// for publishing arrivals and watching what the app sends, and recorders
// for the request, event and hook callbacks.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "broker.h"
#include "init_param.h"
#include "mqtt/framework.h"
#include "peer.h"
#include "ttuapp/mqtt.h"
#include "wait.h"

namespace mqtttest {

using namespace std::chrono;
using ttutest::Message;

using ttu::wire::Json;
using ttutest::InitParam;
using ttutest::WaitUntil;

inline Json Parse(const std::string &text) { return ttu::wire::Parse(text); }

inline std::string Print(const cJSON *j) {
  char *t = j ? cJSON_PrintUnformatted(j) : nullptr;
  std::string s = t ? t : "";
  cJSON_free(t);
  return s;
}

inline std::string Str(const cJSON *j, const char *member) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(j, member);
  return cJSON_IsString(v) ? v->valuestring : "";
}

// Whole-text match against a shape: '#' a digit, '%' a hexadecimal digit,
// '*' any run of characters other than a newline, anything else itself.
inline bool Shaped(const char *text, const char *shape) {
  for (;; ++text, ++shape) {
    if (*shape == '*') {
      for (const char *t = text;; ++t) {
        if (Shaped(t, shape + 1)) return true;
        if (*t == '\0' || *t == '\n') return false;
      }
    }
    if (*shape == '\0') return *text == '\0';
    const unsigned char c = static_cast<unsigned char>(*text);
    const bool ok = *shape == '#'   ? isdigit(c) != 0
                    : *shape == '%' ? isxdigit(c) != 0
                                    : c == static_cast<unsigned char>(*shape);
    if (!ok || c == '\0') return false;
  }
}
inline bool Shaped(const std::string &text, const std::string &shape) {
  return Shaped(text.c_str(), shape.c_str());
}

// True when some line of out (with its newline) has the shape.
inline bool HasLine(const std::string &out, const std::string &shape) {
  for (size_t at = 0; at < out.size();) {
    const size_t nl = out.find('\n', at);
    const size_t end = nl == std::string::npos ? out.size() : nl + 1;
    if (Shaped(out.substr(at, end - at), shape)) return true;
    at = end;
  }
  return false;
}

inline long long MsSince(steady_clock::time_point t0) {
  return duration_cast<milliseconds>(steady_clock::now() - t0).count();
}

// What one callback saw.
struct Seen {
  std::string kind;   // "request", "event" or "hook"
  std::string topic;  // the topic as handed over (levels joined for callbacks)
  std::string json;   // compact JSON, "" for null
  int count = 0;      // levels of the parsed topic (callbacks)
  std::string tag4;   // level 4 tag (callbacks)
};

// Process-wide recorder behind the plain C callbacks (one test per process).
class Recorder {
 public:
  static Recorder &Get() {
    static Recorder *r = new Recorder;
    return *r;
  }
  void add(Seen s) {
    {
      std::lock_guard<std::mutex> g(mu_);
      seen_.push_back(std::move(s));
    }
    cv_.notify_all();
  }
  std::vector<Seen> all() const {
    std::lock_guard<std::mutex> g(mu_);
    return seen_;
  }
  std::vector<Seen> of(const std::string &kind) const {
    std::vector<Seen> out;
    for (const Seen &s : all())
      if (s.kind == kind) out.push_back(s);
    return out;
  }
  // Waits until some record of kind has a topic equal to topic.
  bool waitFor(const std::string &kind, const std::string &topic, milliseconds timeout) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, timeout, [&] {
      for (const Seen &s : seen_)
        if (s.kind == kind && s.topic == topic) return true;
      return false;
    });
  }
  void clear() {
    std::lock_guard<std::mutex> g(mu_);
    seen_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Seen> seen_;
};

inline Seen FromTitle(const char *kind, const TTitleDef *t, cJSON *json) {
  Seen s;
  s.kind = kind;
  char joined[700] = {0};
  TitleDef2String(t, joined);
  s.topic = joined;
  s.json = Print(json);
  s.count = t->count;
  s.tag4 = t->items[4].tag;
  return s;
}

// Record and decline (0), so later callbacks see the message too.
inline int RecordRequest(const TTitleDef *t, cJSON *json) {
  Recorder::Get().add(FromTitle("request", t, json));
  return 0;
}
inline int RecordEvent(const TTitleDef *t, cJSON *json) {
  Recorder::Get().add(FromTitle("event", t, json));
  return 0;
}
inline int RecordHook(const char *topic, cJSON *json) {
  Seen s;
  s.kind = "hook";
  s.topic = topic;
  s.json = Print(json);
  Recorder::Get().add(s);
  return 0;
}

class MqttTest : public ::testing::Test {
 protected:
  // Starts ttusim (with extra options) and the framework as app.
  void Start(const std::vector<std::string> &simArgs = {}, const char *app = "app1",
             int debug = 0) {
    // Requests to the pseudo app "peer" are ttusim's to answer by rules.
    std::vector<std::string> args{"--listen", "+/peer/#", "--listen", "+/+/+/peer/#"};
    args.insert(args.end(), simArgs.begin(), simArgs.end());
    ttutest::StartSim(sim, broker, args);
    peer = std::make_unique<ttutest::Peer>(broker.address(), "test-peer");
    peer->subscribe("ttusim/control/ack");
    TDbcInitParam p = InitParam(broker.address(), app, debug);
    ASSERT_NE(MQTT_Init(&p), nullptr);
    ASSERT_TRUE(WaitUntil([] { return MQTT_GetConnectionStatus() == 1; }, seconds(10)));
  }

  void TearDown() override {
    // Every test ends the framework, so the end runs under the sanitizers too.
    if (ttu::mqtt::CurrentPhase() == ttu::mqtt::kRunning) {
      MQTT_Disconnect();
      EXPECT_TRUE(WaitUntil([] { return ttu::mqtt::CurrentPhase() == ttu::mqtt::kEnded; },
                            seconds(15)));
    }
  }

  // Sends a control command to ttusim; returns its acknowledgement.
  Json Control(const std::string &command) {
    Json cmd = Parse(command);
    EXPECT_TRUE(cmd) << command;
    if (!cmd) return nullptr;
    const int id = ++controlId_;
    cJSON_AddNumberToObject(cmd.get(), "id", id);
    peer->publish("ttusim/control", Print(cmd.get()));
    Json ack;
    WaitUntil(
        [&] {
          for (const Message &m : peer->messages()) {
            if (m.topic != "ttusim/control/ack") continue;
            Json j = Parse(m.payload);
            const cJSON *v = cJSON_GetObjectItemCaseSensitive(j.get(), "id");
            if (cJSON_IsNumber(v) && v->valueint == id) {
              ack = std::move(j);
              return true;
            }
          }
          return false;
        },
        seconds(5));
    EXPECT_TRUE(ack) << "no ack for " << command << "\n" << sim.output();
    EXPECT_TRUE(ack && cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")))
        << Print(ack.get()) << " for " << command;
    return ack;
  }

  // A round trip through ttusim's control topic: messages ttusim published
  // before it have reached the broker, and (given a little slack for the
  // app's own receive thread) the app.
  void Settle() {
    Control(R"({"cmd":"stats"})");
    std::this_thread::sleep_for(milliseconds(100));
  }

  // Everything published before a sentinel on the same connection has been
  // dispatched once the sentinel is seen: one publisher's messages arrive in
  // order and the receive thread handles them one at a time. The sentinel is
  // a request, so RecordRequest (or the recording hook, kind "hook") must be
  // installed. FlushPeer covers the peer's messages, FlushSim ttusim's.
  bool FlushPeer(const char *kind = "request") {
    const std::string topic = "sentinel/app1/JSON/get/request/flush" + std::to_string(++flushId_);
    peer->publish(transPrefix + topic, "{\"token\":\"flush\"}");
    return Recorder::Get().waitFor(kind, topic, seconds(5));
  }
  bool FlushSim(const char *kind = "request") {
    const std::string topic = "sentinel/app1/JSON/get/request/flush" + std::to_string(++flushId_);
    Control(R"({"cmd":"publish","topic":")" + transPrefix + topic +
            R"(","payload":{"token":"flush"}})");
    return Recorder::Get().waitFor(kind, topic, seconds(5));
  }

  ttutest::Broker broker;
  ttutest::Process sim;
  std::unique_ptr<ttutest::Peer> peer;
  std::string transPrefix;  // "USERID/TTUID/" in trans mode
  int controlId_ = 0;
  int flushId_ = 0;
};

}  // namespace mqtttest
