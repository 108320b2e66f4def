// What the benchmarks share: time and percentile helpers, the raw Paho
// request/response reference, the latency comparison against it, and the
// start-up of a private broker, ttusim and the library's client.
#pragma once

#include <MQTTClient.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "broker.h"
#include "ttuapp/dbc.h"
#include "ttuapp/mqtt.h"

namespace ttubench {

using Clock = std::chrono::steady_clock;

inline double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The value at fraction p of the sorted samples (p = 0.5 is v[n / 2]).
inline double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// A connected raw client whose arrivals go to cb(ctx, ...); exits on failure.
inline MQTTClient Connect(const std::string &address, const char *id, void *ctx,
                          MQTTClient_messageArrived *cb) {
  MQTTClient c = nullptr;
  MQTTClient_create(&c, address.c_str(), id, MQTTCLIENT_PERSISTENCE_NONE, nullptr);
  MQTTClient_setCallbacks(c, ctx, nullptr, cb, nullptr);
  MQTTClient_connectOptions o = MQTTClient_connectOptions_initializer;
  o.keepAliveInterval = 20;
  o.cleansession = 1;
  if (MQTTClient_connect(c, &o) != MQTTCLIENT_SUCCESS) {
    fprintf(stderr, "raw client %s cannot connect\n", id);
    exit(1);
  }
  return c;
}

inline void Close(MQTTClient *c) {
  MQTTClient_disconnect(*c, 100);
  MQTTClient_destroy(c);
}

inline void Publish(MQTTClient c, const char *topic, const std::string &payload) {
  MQTTClient_message m = MQTTClient_message_initializer;
  m.payload = const_cast<char *>(payload.data());
  m.payloadlen = static_cast<int>(payload.size());
  MQTTClient_deliveryToken dt;
  MQTTClient_publishMessage(c, topic, &m, &dt);
}

// A raw requester: one client that publishes a request and waits until its
// own subscription has received the answer.
class RawRequester {
 public:
  RawRequester(const std::string &address, const char *id, std::string requestTopic,
               const char *responseTopic)
      : request_(std::move(requestTopic)) {
    client_ = Connect(address, id, this, &RawRequester::Arrived);
    MQTTClient_subscribe(client_, responseTopic, 0);
  }
  ~RawRequester() { Close(&client_); }
  RawRequester(const RawRequester &) = delete;
  RawRequester &operator=(const RawRequester &) = delete;

  bool RoundTrip(const std::string &payload) {
    std::unique_lock<std::mutex> g(mu_);
    const long n = count_;
    g.unlock();
    Publish(client_, request_.c_str(), payload);
    g.lock();
    return cv_.wait_for(g, std::chrono::seconds(2), [&] { return count_ > n; });
  }

 private:
  static int Arrived(void *ctx, char *topic, int, MQTTClient_message *m) {
    auto *self = static_cast<RawRequester *>(ctx);
    MQTTClient_freeMessage(&m);
    MQTTClient_free(topic);
    {
      std::lock_guard<std::mutex> g(self->mu_);
      ++self->count_;
    }
    self->cv_.notify_one();
    return 1;
  }
  MQTTClient client_ = nullptr;
  std::string request_;
  std::mutex mu_;
  std::condition_variable cv_;
  long count_ = 0;
};

// A raw responder: echoes every request on the response topic.
class Echo {
 public:
  Echo(const std::string &address, const char *requestTopic, std::string responseTopic)
      : response_(std::move(responseTopic)) {
    client_ = Connect(address, "bench-responder", this, &Echo::OnRequest);
    MQTTClient_subscribe(client_, requestTopic, 0);
  }
  ~Echo() { Close(&client_); }
  Echo(const Echo &) = delete;
  Echo &operator=(const Echo &) = delete;

 private:
  static int OnRequest(void *ctx, char *topic, int, MQTTClient_message *m) {
    auto *self = static_cast<Echo *>(ctx);
    std::string payload(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
    MQTTClient_freeMessage(&m);
    MQTTClient_free(topic);
    Publish(self->client_, self->response_.c_str(), payload);
    return 1;
  }
  MQTTClient client_ = nullptr;
  std::string response_;
};

// The reference round trip: a raw requester and a raw echo on two topics.
class RawPair {
 public:
  RawPair(const std::string &address, const char *requestTopic, const char *responseTopic)
      : echo_(address, requestTopic, responseTopic),
        requester_(address, "bench-requester", requestTopic, responseTopic) {}
  bool RoundTrip(const std::string &payload) { return requester_.RoundTrip(payload); }

 private:
  Echo echo_;
  RawRequester requester_;
};

// After a warm-up of 50 each, `rounds` rounds of `perRound` raw round trips
// then `perRound` calls of subject(), timed one by one; returns the failures.
template <class Subject>
int Alternate(RawPair &raw, const std::string &payload, Subject subject, int rounds, int perRound,
              std::vector<double> *rawUs, std::vector<double> *subjectUs) {
  for (int w = 0; w < 50; ++w) {
    raw.RoundTrip(payload);
    subject();
  }
  int failures = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < perRound; ++i) {
      auto t0 = Clock::now();
      if (!raw.RoundTrip(payload)) ++failures;
      rawUs->push_back(Us(Clock::now() - t0));
    }
    for (int i = 0; i < perRound; ++i) {
      auto t0 = Clock::now();
      if (!subject()) ++failures;
      subjectUs->push_back(Us(Clock::now() - t0));
    }
  }
  return failures;
}

inline void Report(int width, const char *name, const std::vector<double> &v) {
  printf("%-*s n=%-6zu p50=%8.1f us  p99=%8.1f us\n", width, name, v.size(), Percentile(v, 0.5),
         Percentile(v, 0.99));
}

// p50/p99 of the raw reference and of the subject, and their ratios.
inline void ReportComparison(int width, const std::vector<double> &rawUs, const char *subjectName,
                             const std::vector<double> &subjectUs, const char *who) {
  Report(width, "raw Paho request/response", rawUs);
  Report(width, subjectName, subjectUs);
  const double ratio = Percentile(subjectUs, 0.5) / Percentile(rawUs, 0.5);
  printf("ratio p50 %s/raw = %.2f (target <= 1.30: %s)\n", who, ratio,
         ratio <= 1.30 ? "met" : "missed");
  printf("ratio p99 %s/raw = %.2f\n", who, Percentile(subjectUs, 0.99) / Percentile(rawUs, 0.99));
}

// A private broker with ttusim started against it (args after the broker's).
struct SimBroker {
  explicit SimBroker(const std::vector<std::string> &args) { ttutest::StartSim(sim, broker, args); }
  std::string address() const { return broker.address(); }

  ttutest::Broker broker;
  ttutest::Process sim;
};

inline TDbcInitParam InitParam(const std::string &address, const char *appName) {
  TDbcInitParam p;
  memset(&p, 0, sizeof p);
  snprintf(p.szIpAddr, sizeof p.szIpAddr, "%s", address.c_str());
  snprintf(p.szAppName, sizeof p.szAppName, "%s", appName);
  return p;
}

// Starts a client as appName with init(); true once state() says it is
// connected (within ~1 s). Stop() disconnects and waits for that to end.
template <class Init, class State>
bool Start(const std::string &address, const char *appName, Init init, State state) {
  const TDbcInitParam p = InitParam(address, appName);
  init(&p);
  for (int i = 0; i < 1000 && state() != 1; ++i) Osl_Delay(1);
  return state() == 1;
}

template <class Disconnect, class State>
void Stop(Disconnect disconnect, State state) {
  disconnect();
  for (int i = 0; i < 300 && state() == 1; ++i) Osl_Delay(1);
}

// The data-center client, and the request framework's client.
inline bool StartDbc(const std::string &address, const char *appName) {
  return Start(address, appName, DBC_mqtt_init, DBC_get_runningstate);
}
inline void StopDbc() { Stop(DBC_disconnect, DBC_get_runningstate); }
inline bool StartFramework(const std::string &address, const char *appName) {
  return Start(address, appName, MQTT_Init, MQTT_GetConnectionStatus);
}
inline void StopFramework() { Stop(MQTT_Disconnect, MQTT_GetConnectionStatus); }

}  // namespace ttubench
