// Measures a data-center exchange (DBC_get_version against ttusim) next to a
// raw Paho request/response round trip through the same private broker, in
// the same run, and prints p50/p99 of each and their ratio.
#include <MQTTClient.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "broker.h"
#include "ttuapp/dbc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Two raw clients: the responder echoes every request on the response topic.
class RawPair {
 public:
  explicit RawPair(const std::string &address) {
    Make(&responder_, address, "bench-responder", &RawPair::OnRequest);
    Make(&requester_, address, "bench-requester", &RawPair::OnResponse);
    MQTTClient_subscribe(responder_, "bench/request", 0);
    MQTTClient_subscribe(requester_, "bench/response", 0);
  }
  ~RawPair() {
    for (MQTTClient *c : {&requester_, &responder_}) {
      MQTTClient_disconnect(*c, 100);
      MQTTClient_destroy(c);
    }
  }

  bool RoundTrip(const std::string &payload) {
    std::unique_lock<std::mutex> g(mu_);
    answered_ = false;
    g.unlock();
    Publish(requester_, "bench/request", payload);
    g.lock();
    return cv_.wait_for(g, std::chrono::seconds(2), [&] { return answered_; });
  }

 private:
  void Make(MQTTClient *c, const std::string &address, const char *id,
            MQTTClient_messageArrived *cb) {
    MQTTClient_create(c, address.c_str(), id, MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    MQTTClient_setCallbacks(*c, this, nullptr, cb, nullptr);
    MQTTClient_connectOptions o = MQTTClient_connectOptions_initializer;
    o.keepAliveInterval = 20;
    o.cleansession = 1;
    if (MQTTClient_connect(*c, &o) != MQTTCLIENT_SUCCESS) {
      fprintf(stderr, "raw client %s cannot connect\n", id);
      exit(1);
    }
  }
  static void Publish(MQTTClient c, const char *topic, const std::string &payload) {
    MQTTClient_message m = MQTTClient_message_initializer;
    m.payload = const_cast<char *>(payload.data());
    m.payloadlen = static_cast<int>(payload.size());
    MQTTClient_deliveryToken dt;
    MQTTClient_publishMessage(c, topic, &m, &dt);
  }
  static int OnRequest(void *ctx, char *topic, int, MQTTClient_message *m) {
    auto *self = static_cast<RawPair *>(ctx);
    std::string payload(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
    MQTTClient_freeMessage(&m);
    MQTTClient_free(topic);
    Publish(self->responder_, "bench/response", payload);
    return 1;
  }
  static int OnResponse(void *ctx, char *topic, int, MQTTClient_message *m) {
    auto *self = static_cast<RawPair *>(ctx);
    MQTTClient_freeMessage(&m);
    MQTTClient_free(topic);
    {
      std::lock_guard<std::mutex> g(self->mu_);
      self->answered_ = true;
    }
    self->cv_.notify_one();
    return 1;
  }

  MQTTClient requester_ = nullptr, responder_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  bool answered_ = false;
};

void Report(const char *name, const std::vector<double> &v) {
  printf("%-34s n=%-6zu p50=%8.1f us  p99=%8.1f us\n", name, v.size(), Percentile(v, 0.5),
         Percentile(v, 0.99));
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = 10;
  const int perRound = argc > 1 ? atoi(argv[1]) : 300;
  ttutest::Broker broker;
  ttutest::Process sim;
  ttutest::StartSim(sim, broker, {"--quiet"});

  RawPair raw(broker.address());
  TDbcInitParam p;
  memset(&p, 0, sizeof p);
  snprintf(p.szIpAddr, sizeof p.szIpAddr, "%s", broker.address().c_str());
  snprintf(p.szAppName, sizeof p.szAppName, "benchApp");
  DBC_mqtt_init(&p);
  for (int i = 0; i < 1000 && DBC_get_runningstate() != 1; ++i) Osl_Delay(1);
  if (DBC_get_runningstate() != 1) {
    fprintf(stderr, "data-center client did not connect\n");
    return 1;
  }

  // A request of the size the version request has.
  char *body = s_make_request_body_null_json_string("1700000000_1234567890",
                                                    "2024-01-02T03:04:05.678+0800");
  const std::string payload = body;
  cJSON_free(body);

  std::vector<double> rawUs, dbcUs;
  int failures = 0;
  TDbcVersion v;
  for (int w = 0; w < 50; ++w) {  // warm-up
    raw.RoundTrip(payload);
    DBC_get_version(&v, 1000);
  }
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < perRound; ++i) {
      auto t0 = Clock::now();
      if (!raw.RoundTrip(payload)) ++failures;
      rawUs.push_back(Us(Clock::now() - t0));
    }
    for (int i = 0; i < perRound; ++i) {
      auto t0 = Clock::now();
      if (DBC_get_version(&v, 1000) != 0) ++failures;
      dbcUs.push_back(Us(Clock::now() - t0));
    }
  }
  printf("exchange benchmark, %d rounds of %d, broker %s\n", rounds, perRound,
         broker.address().c_str());
  Report("raw Paho request/response", rawUs);
  Report("DBC_get_version via ttusim", dbcUs);
  const double ratio = Percentile(dbcUs, 0.5) / Percentile(rawUs, 0.5);
  printf("ratio p50 DBC/raw = %.2f (target <= 1.30: %s)\n", ratio, ratio <= 1.30 ? "met" : "missed");
  printf("ratio p99 DBC/raw = %.2f\n", Percentile(dbcUs, 0.99) / Percentile(rawUs, 0.99));
  printf("failures: %d\n", failures);
  DBC_disconnect();
  for (int i = 0; i < 300 && DBC_get_runningstate() == 1; ++i) Osl_Delay(1);
  return failures == 0 ? 0 : 1;
}
