// Measures a framework request (MQTT_SendRequestJsonData against ttusim's
// responder) next to a raw Paho request/response round trip through the same
// private broker, in the same run: p50/p99 of each and their ratio, then the
// request throughput with 1, 4 and 16 threads issuing requests at once.
#include <MQTTClient.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "broker.h"
#include "peer.h"
#include "ttuapp/mqtt.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kTopic = "benchApp/bench/JSON/get/request/echo";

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
    MQTTClient_subscribe(responder_, "raw/request", 0);
    MQTTClient_subscribe(requester_, "raw/response", 0);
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
    Publish(requester_, "raw/request", payload);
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
    Publish(self->responder_, "raw/response", payload);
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

// The raw reference for throughput: one requester client shared by n
// threads (as the framework shares its client), each waiting for the echo of
// its own request on its own response topic.
class RawShared {
 public:
  RawShared(const std::string &address, int n) : slots_(static_cast<size_t>(n)) {
    Make(&responder_, address, "bench-shared-responder", &RawShared::OnRequest);
    Make(&requester_, address, "bench-shared-requester", &RawShared::OnResponse);
    MQTTClient_subscribe(responder_, "shared/request/#", 0);
    MQTTClient_subscribe(requester_, "shared/response/#", 0);
  }
  ~RawShared() {
    for (MQTTClient *c : {&requester_, &responder_}) {
      MQTTClient_disconnect(*c, 100);
      MQTTClient_destroy(c);
    }
  }
  bool RoundTrip(int i, const std::string &payload) {
    Slot &s = slots_[static_cast<size_t>(i)];
    {
      std::lock_guard<std::mutex> g(s.mu);
      s.answered = false;
    }
    {
      std::lock_guard<std::mutex> g(publishMu_);  // as the framework's publish lock
      Publish(requester_, ("shared/request/" + std::to_string(i)).c_str(), payload);
    }
    std::unique_lock<std::mutex> g(s.mu);
    return s.cv.wait_for(g, std::chrono::seconds(2), [&] { return s.answered; });
  }

 private:
  struct Slot {
    std::mutex mu;
    std::condition_variable cv;
    bool answered = false;
  };
  void Make(MQTTClient *c, const std::string &address, const char *id,
            MQTTClient_messageArrived *cb) {
    MQTTClient_create(c, address.c_str(), id, MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    MQTTClient_setCallbacks(*c, this, nullptr, cb, nullptr);
    MQTTClient_connectOptions o = MQTTClient_connectOptions_initializer;
    o.keepAliveInterval = 20;
    o.cleansession = 1;
    if (MQTTClient_connect(*c, &o) != MQTTCLIENT_SUCCESS) exit(1);
  }
  static void Publish(MQTTClient c, const char *topic, const std::string &payload) {
    MQTTClient_message m = MQTTClient_message_initializer;
    m.payload = const_cast<char *>(payload.data());
    m.payloadlen = static_cast<int>(payload.size());
    MQTTClient_deliveryToken dt;
    MQTTClient_publishMessage(c, topic, &m, &dt);
  }
  static int OnRequest(void *ctx, char *topic, int, MQTTClient_message *m) {
    auto *self = static_cast<RawShared *>(ctx);
    const std::string answer = std::string("shared/response/") + (topic + strlen("shared/request/"));
    std::string payload(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
    MQTTClient_freeMessage(&m);
    MQTTClient_free(topic);
    Publish(self->responder_, answer.c_str(), payload);
    return 1;
  }
  static int OnResponse(void *ctx, char *topic, int, MQTTClient_message *m) {
    auto *self = static_cast<RawShared *>(ctx);
    const size_t i = static_cast<size_t>(atoi(topic + strlen("shared/response/")));
    MQTTClient_freeMessage(&m);
    MQTTClient_free(topic);
    if (i < self->slots_.size()) {
      Slot &s = self->slots_[i];
      {
        std::lock_guard<std::mutex> g(s.mu);
        s.answered = true;
      }
      s.cv.notify_one();
    }
    return 1;
  }

  MQTTClient requester_ = nullptr, responder_ = nullptr;
  std::mutex publishMu_;
  std::vector<Slot> slots_;
};

double RawThroughput(const std::string &address, int n, const std::string &payload,
                     std::chrono::milliseconds length) {
  RawShared raw(address, n);
  std::atomic<bool> stop{false};
  std::atomic<long> done{0};
  std::vector<std::thread> threads;
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&, i] {
      while (!stop.load())
        if (raw.RoundTrip(i, payload)) done.fetch_add(1);
    });
  std::this_thread::sleep_for(length);
  stop = true;
  for (auto &t : threads) t.join();
  return static_cast<double>(done.load()) / std::chrono::duration<double>(Clock::now() - t0).count();
}

void Report(const char *name, const std::vector<double> &v) {
  printf("%-40s n=%-6zu p50=%8.1f us  p99=%8.1f us\n", name, v.size(), Percentile(v, 0.5),
         Percentile(v, 0.99));
}

// A request of the framework's shape: numeric token, timestamp, small body.
cJSON *MakeRequest() {
  cJSON *r = cJSON_CreateObject();
  cJSON_AddNumberToObject(r, "token", GetTokenValue());
  cJSON_AddStringToObject(r, "timestamp", "2024-01-02T03:04:05Z");
  cJSON *body = cJSON_AddObjectToObject(r, "body");
  cJSON_AddStringToObject(body, "interface", "eth0");
  return r;
}

bool FrameworkRequest(cJSON *req) {
  cJSON_ReplaceItemInObjectCaseSensitive(req, "token", cJSON_CreateNumber(GetTokenValue()));
  cJSON *answer = nullptr;
  const int r = MQTT_SendRequestJsonData(kTopic, 0, req, &answer, 2000);
  cJSON_Delete(answer);
  return r == 1;
}

// Requests per second with n threads each issuing requests back to back.
double Throughput(int n, std::chrono::milliseconds length, int *failures) {
  std::atomic<bool> stop{false};
  std::atomic<long> done{0}, failed{0};
  std::vector<std::thread> threads;
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&] {
      cJSON *req = MakeRequest();
      while (!stop.load()) {
        if (FrameworkRequest(req)) done.fetch_add(1);
        else failed.fetch_add(1);
      }
      cJSON_Delete(req);
    });
  std::this_thread::sleep_for(length);
  stop = true;
  for (auto &t : threads) t.join();
  *failures += static_cast<int>(failed.load());
  return static_cast<double>(done.load()) / std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = 10;
  const int perRound = argc > 1 ? atoi(argv[1]) : 300;
  ttutest::Broker broker;
  ttutest::Process sim;
  ttutest::StartSim(sim, broker, {"--quiet", "--listen", "+/bench/#"});
  {
    ttutest::Peer control(broker.address(), "bench-control");
    control.subscribe("ttusim/control/ack");
    control.publish("ttusim/control",
                    R"({"cmd":"respond","topic":"benchApp/bench/JSON/get/request/echo",)"
                    R"("json":{"statusCode":0,"statusDesc":"OK"}})");
    if (!control.waitFor("ttusim/control/ack", nullptr, std::chrono::seconds(5))) {
      fprintf(stderr, "ttusim did not take the rule\n");
      return 1;
    }
  }

  RawPair raw(broker.address());
  TDbcInitParam p;
  memset(&p, 0, sizeof p);
  snprintf(p.szIpAddr, sizeof p.szIpAddr, "%s", broker.address().c_str());
  snprintf(p.szAppName, sizeof p.szAppName, "benchApp");
  MQTT_Init(&p);
  for (int i = 0; i < 1000 && MQTT_GetConnectionStatus() != 1; ++i) Osl_Delay(1);
  if (MQTT_GetConnectionStatus() != 1) {
    fprintf(stderr, "framework did not connect\n");
    return 1;
  }

  cJSON *req = MakeRequest();
  char *printed = cJSON_PrintUnformatted(req);
  const std::string payload = printed;  // the raw pair carries the same bytes
  cJSON_free(printed);

  std::vector<double> rawUs, fwUs;
  int failures = 0;
  for (int w = 0; w < 50; ++w) {  // warm-up
    raw.RoundTrip(payload);
    FrameworkRequest(req);
  }
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < perRound; ++i) {
      auto t0 = Clock::now();
      if (!raw.RoundTrip(payload)) ++failures;
      rawUs.push_back(Us(Clock::now() - t0));
    }
    for (int i = 0; i < perRound; ++i) {
      auto t0 = Clock::now();
      if (!FrameworkRequest(req)) ++failures;
      fwUs.push_back(Us(Clock::now() - t0));
    }
  }
  cJSON_Delete(req);
  printf("framework benchmark, %d rounds of %d, broker %s\n", rounds, perRound,
         broker.address().c_str());
  Report("raw Paho request/response", rawUs);
  Report("MQTT_SendRequestJsonData via ttusim", fwUs);
  const double ratio = Percentile(fwUs, 0.5) / Percentile(rawUs, 0.5);
  printf("ratio p50 framework/raw = %.2f (target <= 1.30: %s)\n", ratio,
         ratio <= 1.30 ? "met" : "missed");
  printf("ratio p99 framework/raw = %.2f\n", Percentile(fwUs, 0.99) / Percentile(rawUs, 0.99));

  double one = 0, rawOne = 0;
  for (int n : {1, 4, 16}) {
    const double rate = Throughput(n, std::chrono::milliseconds(2000), &failures);
    const double rawRate = RawThroughput(broker.address(), n, payload, std::chrono::milliseconds(2000));
    if (n == 1) {
      one = rate;
      rawOne = rawRate;
    }
    printf("throughput, %2d thread%s: framework %7.0f requests/s (x%.2f)   raw Paho %7.0f/s (x%.2f)\n",
           n, n == 1 ? " " : "s", rate, one > 0 ? rate / one : 0.0, rawRate,
           rawOne > 0 ? rawRate / rawOne : 0.0);
  }
  printf("failures: %d\n", failures);
  MQTT_Disconnect();
  for (int i = 0; i < 300 && MQTT_GetConnectionStatus() == 1; ++i) Osl_Delay(1);
  return failures == 0 ? 0 : 1;
}
