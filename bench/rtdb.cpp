// The local real-time database: keyed gets and sets per second over 100
// instances x 500 telemetry points through the index, next to a linear scan
// of the same tables (the first match in array order) doing the same work,
// in the same run: sweeping every point of each instance in turn, and at
// keys drawn at random over all the tables. Then an active report of 300
// changed items (two requests, 256 and 44 items) per call, answered by
// ttusim and answered at once by a raw peer, next to two raw requests of the
// same payloads.
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "peer.h"
#include "rdb/items.h"
#include "rdb/point_index.h"
#include "ttuapp/rdb.h"

using namespace ttubench;

namespace {

constexpr int kInstances = 100;
constexpr int kPoints = 500;
constexpr int kUploadPoints = 300;

struct Key {
  int16_t devNo, instNo, id;
};

std::string PointsFile(const std::string &dir, int points) {
  std::string body;
  for (int i = 1; i <= points; ++i) {
    if (i > 1) body += ",";
    body += "{\"name\":\"p" + std::to_string(i) + "\",\"userdefine\":\"0," + std::to_string(i) +
            ",0,2,1\",\"deadzone\":\"0.5\",\"isReport\":\"1\"}";
  }
  const std::string path = dir + "/points" + std::to_string(points) + ".json";
  FILE *f = fopen(path.c_str(), "w");
  if (!f) return std::string();
  fprintf(f, "{\"body\":[%s]}", body.c_str());
  fclose(f);
  return path;
}

// Instance i has devNo 1 + i / 10 and instNo 1 + i % 10.
bool BuildTables(const std::string &file) {
  RDB_CreateLocalDB(kInstances);
  for (int i = 0; i < kInstances; ++i)
    if (RDB_CreateDevInst(&g_localDB.items[i], 1 + i / 10, 1 + i % 10, "bench", "bench_dev",
                          file.c_str(), nullptr) != 0)
      return false;
  return true;
}

// Every point of each instance in turn, as an acquisition loop sets them.
std::vector<Key> SweepKeys() {
  std::vector<Key> keys;
  for (int inst = 0; inst < kInstances; ++inst)
    for (int id = 1; id <= kPoints; ++id)
      keys.push_back({static_cast<int16_t>(1 + inst / 10), static_cast<int16_t>(1 + inst % 10),
                      static_cast<int16_t>(id)});
  return keys;
}

// Keys drawn uniformly over all the tables (8 MB of telemetry items).
std::vector<Key> RandomKeys(size_t n) {
  std::mt19937 rng(42);
  std::vector<Key> keys(n);
  for (Key &k : keys) {
    const int inst = static_cast<int>(rng() % kInstances);
    k = {static_cast<int16_t>(1 + inst / 10), static_cast<int16_t>(1 + inst % 10),
         static_cast<int16_t>(1 + rng() % kPoints)};
  }
  return keys;
}

volatile float g_sink;

// Operations per second of op over the keys, `passes` times over.
template <class Op>
double Rate(const std::vector<Key> &keys, int passes, Op op) {
  const auto t0 = Clock::now();
  float sum = 0;
  for (int p = 0; p < passes; ++p)
    for (size_t i = 0; i < keys.size(); ++i) sum += op(keys[i], static_cast<float>(i & 1023));
  g_sink = sum;
  return static_cast<double>(keys.size()) * passes / Seconds(Clock::now() - t0);
}

float IndexGet(const Key &k, float) { return RTDB_GetYcValueByID(k.devNo, k.instNo, k.id, 0); }
float ScanGet(const Key &k, float) {
  const auto f = ttu::rdb::ScanYc(k.devNo, k.instNo, k.id);
  return f ? ttu::rdb::YcValue(*f.item) : 0.0f;
}
float IndexSet(const Key &k, float v) {
  RTDB_SetYcValueByID(k.devNo, k.instNo, k.id, 0, v);
  return v;
}
float ScanSet(const Key &k, float v) {
  if (const auto f = ttu::rdb::ScanYc(k.devNo, k.instNo, k.id)) ttu::rdb::SetYcValue(*f.item, v);
  return v;
}

// Rounds of the two alternately; the median rate of each and their ratio.
template <class A, class B>
void Compare(const char *what, const std::vector<Key> &keys, A indexed, B scanned) {
  std::vector<double> fast, slow;
  Rate(keys, 1, indexed);  // warm-up: builds the index
  Rate(std::vector<Key>(keys.begin(), keys.begin() + 2000), 1, scanned);
  // The scan is timed over every 20th key (the same spread over the tables).
  std::vector<Key> few;
  for (size_t i = 0; i < keys.size(); i += 20) few.push_back(keys[i]);
  for (int r = 0; r < 7; ++r) {
    fast.push_back(Rate(keys, 4, indexed));
    slow.push_back(Rate(few, 1, scanned));
  }
  const double f = Percentile(fast, 0.5), s = Percentile(slow, 0.5);
  printf("%-13s index %11.0f /s   linear scan %9.0f /s   ratio %5.1f (target >= 10: %s)\n",
         what, f, s, f / s, f / s >= 10 ? "met" : "missed");
}

// Answers every request on a topic at once with {"token", "status":"OK"}:
// the token is cut out of the text without parsing the whole request.
class ShortAnswer {
 public:
  ShortAnswer(const std::string &address, const char *requestTopic, std::string answerTopic,
              const char *clientId)
      : answer_(std::move(answerTopic)) {
    client_ = Connect(address, clientId, this, &ShortAnswer::OnRequest);
    MQTTClient_subscribe(client_, requestTopic, 0);
  }
  // The answer to the last request may still be in publish when its
  // requester goes on: the client is closed only after that.
  ~ShortAnswer() {
    {
      std::lock_guard<std::mutex> g(mu_);
      closing_ = true;
    }
    Close(&client_);
  }
  ShortAnswer(const ShortAnswer &) = delete;
  ShortAnswer &operator=(const ShortAnswer &) = delete;

 private:
  static int OnRequest(void *ctx, char *topic, int, MQTTClient_message *m) {
    auto *self = static_cast<ShortAnswer *>(ctx);
    const std::string payload(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
    MQTTClient_freeMessage(&m);
    MQTTClient_free(topic);
    std::string token;
    const size_t key = payload.find("\"token\"");
    const size_t open = key == std::string::npos ? key : payload.find('"', key + 7);
    const size_t close = open == std::string::npos ? open : payload.find('"', open + 1);
    if (close != std::string::npos) token = payload.substr(open + 1, close - open - 1);
    std::lock_guard<std::mutex> g(self->mu_);
    if (!self->closing_)
      Publish(self->client_, self->answer_.c_str(),
              "{\"token\":\"" + token + "\",\"status\":\"OK\"}");
    return 1;
  }
  MQTTClient client_ = nullptr;
  std::string answer_;
  std::mutex mu_;
  bool closing_ = false;
};

// Sends a control command to ttusim and waits for its acknowledgement.
void Control(SimBroker &lab, const std::string &json) {
  ttutest::Peer control(lab.address(), "bench-rtdb-control");
  control.subscribe("ttusim/control/ack");
  control.publish("ttusim/control", json);
  control.waitFor("ttusim/control/ack", nullptr, std::chrono::seconds(5));
}

// Per-call times of an active report of 300 changed items (two requests,
// 256 and 44 items): answered by ttusim, and answered at once by a raw peer
// (the library's part with the broker's); next to two raw requests of the
// same payloads answered by the same raw peer.
// The raw peers stay connected until the data-center client has stopped
// (they are kept in peers).
int UploadComparison(SimBroker &lab, const std::string &dir,
                     std::vector<std::unique_ptr<ShortAnswer>> *peers) {
  RDB_CreateLocalDB(1);
  const std::string file = PointsFile(dir, kUploadPoints);
  if (RDB_CreateDevInst(&g_localDB.items[0], 1, 1, "bench", "bench_1", file.c_str(), nullptr) != 0)
    return 1;
  auto changeAll = [](int round) {
    for (int i = 1; i <= kUploadPoints; ++i)
      RTDB_SetYcValueByID(1, 1, static_cast<int16_t>(i), 0, static_cast<float>(round * 10 + i));
  };
  // True when both reports were accepted (accepted items lose their bits).
  auto upload = [&] {
    RDB_UpdateYcToDB(1, 1, RDB_STATUS_UPDATED);
    return g_localDB.items[0].ycItems[0].status == 0 &&
           g_localDB.items[0].ycItems[kUploadPoints - 1].status == 0;
  };
  auto timed = [&](std::vector<double> *us, int *failures) {
    for (int r = 0; r < 200; ++r) {
      changeAll(r + 1);
      const auto t0 = Clock::now();
      if (!upload()) ++*failures;
      if (r >= 20) us->push_back(Us(Clock::now() - t0));  // after a warm-up
    }
  };

  // The two payloads of one upload, for the raw reference.
  std::vector<std::string> payloads;
  {
    ttutest::Peer sniff(lab.address(), "bench-rtdb-sniffer");
    sniff.subscribe("benchRtdb/dataCenter/JSON/set/request/bench/bench_1");
    changeAll(0);
    if (!upload()) return 1;
    for (int i = 0; i < 100 && payloads.size() < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      payloads.clear();
      for (const auto &m : sniff.messages()) payloads.push_back(m.payload);
    }
  }
  if (payloads.size() != 2) return 1;

  int failures = 0;
  std::vector<double> simUs, peerUs, rawUs;
  timed(&simUs, &failures);
  Control(lab, R"({"cmd":"fault","service":"report","mode":"drop"})");
  peers->push_back(std::make_unique<ShortAnswer>(
      lab.address(), "benchRtdb/dataCenter/JSON/set/request/bench/bench_1",
      "dataCenter/benchRtdb/JSON/set/response/bench/bench_1", "bench-rtdb-answer1"));
  timed(&peerUs, &failures);
  peers->push_back(std::make_unique<ShortAnswer>(lab.address(), "bench/raw/request",
                                                 "bench/raw/response", "bench-rtdb-answer2"));
  {
    RawRequester raw(lab.address(), "bench-rtdb-raw", "bench/raw/request", "bench/raw/response");
    for (int r = 0; r < 200; ++r) {
      const auto t0 = Clock::now();
      if (!raw.RoundTrip(payloads[0]) || !raw.RoundTrip(payloads[1])) ++failures;
      if (r >= 20) rawUs.push_back(Us(Clock::now() - t0));
    }
  }
  printf("\nactive report of %d changed YC items (%zu + %zu bytes), per call:\n", kUploadPoints,
         payloads[0].size(), payloads[1].size());
  Report(42, "two raw requests, answered at once", rawUs);
  Report(42, "RDB_UpdateYcToDB, answered at once", peerUs);
  Report(42, "RDB_UpdateYcToDB, answered by ttusim", simUs);
  printf("ratio p50 RDB_UpdateYcToDB/raw = %.2f (answered at once), %.2f (ttusim)\n",
         Percentile(peerUs, 0.5) / Percentile(rawUs, 0.5),
         Percentile(simUs, 0.5) / Percentile(rawUs, 0.5));
  return failures;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/ttu_bench_rtdb_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string file = PointsFile(dir, kPoints);
  if (file.empty() || !BuildTables(file)) {
    fprintf(stderr, "tables not built\n");
    return 1;
  }
  printf("%d instances x %d telemetry points\n", kInstances, kPoints);
  const std::vector<Key> sweep = SweepKeys();
  const std::vector<Key> random = RandomKeys(200000);
  Compare("gets, sweep", sweep, IndexGet, ScanGet);
  Compare("sets, sweep", sweep, IndexSet, ScanSet);
  Compare("gets, random", random, IndexGet, ScanGet);
  Compare("sets, random", random, IndexSet, ScanSet);

  SimBroker lab({"--quiet"});
  if (!StartDbc(lab.address(), "benchRtdb")) {
    fprintf(stderr, "no data-center client\n");
    return 1;
  }
  std::vector<std::unique_ptr<ShortAnswer>> peers;
  const int failures = UploadComparison(lab, dir, &peers);
  StopDbc();
  peers.clear();
  (void)!system(("rm -rf '" + dir + "'").c_str());
  if (failures) fprintf(stderr, "%d failed uploads or round trips\n", failures);
  return failures == 0 ? 0 : 1;
}
