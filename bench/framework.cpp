// Measures a framework request (MQTT_SendRequestJsonData against ttusim's
// responder) next to a raw Paho request/response round trip through the same
// private broker, in the same run: p50/p99 of each and their ratio, then the
// request throughput with 1, 4 and 16 threads issuing requests at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "peer.h"
#include "ttuapp/mqtt.h"

using namespace ttubench;

namespace {

constexpr const char *kTopic = "benchApp/bench/JSON/get/request/echo";

// The raw reference for throughput: one requester client shared by n
// threads (as the framework shares its client), each waiting for the echo of
// its own request on its own response topic.
class RawShared {
 public:
  RawShared(const std::string &address, int n) : slots_(static_cast<size_t>(n)) {
    responder_ = Connect(address, "bench-shared-responder", this, &RawShared::OnRequest);
    requester_ = Connect(address, "bench-shared-requester", this, &RawShared::OnResponse);
    MQTTClient_subscribe(responder_, "shared/request/#", 0);
    MQTTClient_subscribe(requester_, "shared/response/#", 0);
  }
  ~RawShared() {
    Close(&requester_);
    Close(&responder_);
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

// Successful calls per second with n threads each calling once(i) back to
// back for `length`; the unsuccessful ones are added to *failed.
template <class Once>
double Rate(int n, std::chrono::milliseconds length, Once once, long *failed) {
  std::atomic<bool> stop{false};
  std::atomic<long> done{0}, bad{0};
  std::vector<std::thread> threads;
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&, i] {
      while (!stop.load()) {
        if (once(i)) done.fetch_add(1);
        else bad.fetch_add(1);
      }
    });
  std::this_thread::sleep_for(length);
  stop = true;
  for (auto &t : threads) t.join();
  *failed += bad.load();
  return static_cast<double>(done.load()) / Seconds(Clock::now() - t0);
}

double RawThroughput(const std::string &address, int n, const std::string &payload,
                     std::chrono::milliseconds length) {
  RawShared raw(address, n);
  long ignored = 0;  // a lost raw answer only lowers the raw rate
  return Rate(n, length, [&](int i) { return raw.RoundTrip(i, payload); }, &ignored);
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

// Requests per second with n threads, each with its own request, issuing
// requests back to back.
double Throughput(int n, std::chrono::milliseconds length, int *failures) {
  std::vector<cJSON *> reqs;
  for (int i = 0; i < n; ++i) reqs.push_back(MakeRequest());
  long failed = 0;
  const double rate =
      Rate(n, length, [&](int i) { return FrameworkRequest(reqs[static_cast<size_t>(i)]); }, &failed);
  for (cJSON *r : reqs) cJSON_Delete(r);
  *failures += static_cast<int>(failed);
  return rate;
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = 10;
  const int perRound = argc > 1 ? atoi(argv[1]) : 300;
  SimBroker lab({"--quiet", "--listen", "+/bench/#"});
  {
    ttutest::Peer control(lab.address(), "bench-control");
    control.subscribe("ttusim/control/ack");
    control.publish("ttusim/control",
                    R"({"cmd":"respond","topic":"benchApp/bench/JSON/get/request/echo",)"
                    R"("json":{"statusCode":0,"statusDesc":"OK"}})");
    if (!control.waitFor("ttusim/control/ack", nullptr, std::chrono::seconds(5))) {
      fprintf(stderr, "ttusim did not take the rule\n");
      return 1;
    }
  }

  RawPair raw(lab.address(), "raw/request", "raw/response");
  if (!StartFramework(lab.address(), "benchApp")) {
    fprintf(stderr, "framework did not connect\n");
    return 1;
  }

  cJSON *req = MakeRequest();
  char *printed = cJSON_PrintUnformatted(req);
  const std::string payload = printed;  // the raw pair carries the same bytes
  cJSON_free(printed);

  std::vector<double> rawUs, fwUs;
  int failures = Alternate(raw, payload, [&] { return FrameworkRequest(req); }, rounds, perRound,
                           &rawUs, &fwUs);
  cJSON_Delete(req);
  printf("framework benchmark, %d rounds of %d, broker %s\n", rounds, perRound,
         lab.address().c_str());
  ReportComparison(40, rawUs, "MQTT_SendRequestJsonData via ttusim", fwUs, "framework");

  double one = 0, rawOne = 0;
  for (int n : {1, 4, 16}) {
    const double rate = Throughput(n, std::chrono::milliseconds(2000), &failures);
    const double rawRate = RawThroughput(lab.address(), n, payload, std::chrono::milliseconds(2000));
    if (n == 1) {
      one = rate;
      rawOne = rawRate;
    }
    printf("throughput, %2d thread%s: framework %7.0f requests/s (x%.2f)   raw Paho %7.0f/s (x%.2f)\n",
           n, n == 1 ? " " : "s", rate, one > 0 ? rate / one : 0.0, rawRate,
           rawOne > 0 ? rawRate / rawOne : 0.0);
  }
  printf("failures: %d\n", failures);
  StopFramework();
  return failures == 0 ? 0 : 1;
}
