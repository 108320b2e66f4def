// The frame monitor: frames per second from FrameM_AddFrame through the ring
// and "t_sendFrame" to the frame log server (ttusim's logserver, counted at
// a raw subscriber on the same topic), against a raw Paho client publishing
// the same messages in the same run; then the heap the ring holds after
// 1 000 000 frames with no reader, which its slots bound.
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ttuapp/mqtt.h"

using namespace ttubench;

namespace {

constexpr const char *kApp = "benchFrames";
constexpr const char *kTopic = "benchFrames/set/request/logserver/framelog";
constexpr int kFrameBytes = 32;

// Counts the frames arriving on kTopic.
class Counter {
 public:
  explicit Counter(const std::string &address) {
    client_ = Connect(address, "bench-frame-counter", this, &Counter::Arrived);
    MQTTClient_subscribe(client_, kTopic, 0);
  }
  ~Counter() { Close(&client_); }
  void reset() {
    std::lock_guard<std::mutex> g(mu_);
    count_ = 0;
  }
  // Waits until n frames arrived (false after the time-out).
  bool wait(long n, std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> g(mu_);
    return cv_.wait_for(g, timeout, [&] { return count_ >= n; });
  }

 private:
  static int Arrived(void *ctx, char *topic, int, MQTTClient_message *m) {
    auto *self = static_cast<Counter *>(ctx);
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
  std::mutex mu_;
  std::condition_variable cv_;
  long count_ = 0;
};

int Discard(void *, char *topic, int, MQTTClient_message *m) {
  MQTTClient_freeMessage(&m);
  MQTTClient_free(topic);
  return 1;
}

// The message the library publishes for a frame (envelope around the
// indented body), built the same way for the raw client.
std::string FrameText(const TFrameNode &n, int i) {
  std::vector<char> hex(static_cast<size_t>(n.len) * 2 + 1);
  encodeToHex(hex.data(), n.data, n.len, 0);
  cJSON *body = cJSON_CreateObject();
  cJSON_AddStringToObject(body, "port", "COM1");
  cJSON_AddStringToObject(body, "type", std::to_string(n.type).c_str());
  cJSON_AddStringToObject(body, "len", std::to_string(n.len).c_str());
  cJSON_AddStringToObject(body, "buff", hex.data());
  char *printed = cJSON_Print(body);
  const OslClock c = n.clock;
  char ts[40];
  snprintf(ts, sizeof ts, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+0800", c.year, c.month, c.day, c.hour,
           c.minute, c.second, c.millisecond);
  const std::string text = "{\"token\": \"1700000000_" + std::to_string(i) + "\",\"timestamp\": \"" +
                           ts + "\",\"body\": " + printed + "}";
  cJSON_free(printed);
  cJSON_Delete(body);
  return text;
}

std::vector<TFrameNode> Nodes(int n) {
  std::vector<TFrameNode> nodes(static_cast<size_t>(n));
  unsigned char bytes[kFrameBytes];
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < kFrameBytes; ++k) bytes[k] = static_cast<unsigned char>(i + k);
    TFrameNode_Create(&nodes[static_cast<size_t>(i)], "COM1", 1, kFrameBytes, bytes);
  }
  return nodes;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main(int argc, char **argv) {
  const int perRound = argc > 1 ? atoi(argv[1]) : 10000;
  const int rounds = 5;
  SimBroker lab({"--quiet"});
  Counter counter(lab.address());
  MQTTClient raw = Connect(lab.address(), "bench-raw-frames", nullptr, &Discard);
  if (!StartFramework(lab.address(), kApp)) {
    fprintf(stderr, "framework did not connect\n");
    return 1;
  }
  // Room for a whole round: nothing is dropped, every frame is published.
  FrameM_Init(kApp, TTU_FRAME_SLOTS_MAX);
  FrameM_Enable(1);

  int failures = 0;
  double ringSeconds = 0, rawSeconds = 0;
  long frames = 0;
  for (int r = 0; r < rounds; ++r) {
    std::vector<TFrameNode> nodes = Nodes(perRound);
    std::vector<std::string> texts;
    for (int i = 0; i < perRound; ++i) texts.push_back(FrameText(nodes[static_cast<size_t>(i)], i));

    counter.reset();
    auto t0 = Clock::now();
    for (TFrameNode &n : nodes)
      if (!FrameM_AddFrame(&n)) free(n.data);
    if (!counter.wait(perRound, std::chrono::seconds(60))) ++failures;
    ringSeconds += Seconds(Clock::now() - t0);

    counter.reset();
    t0 = Clock::now();
    for (const std::string &t : texts) Publish(raw, kTopic, t);
    if (!counter.wait(perRound, std::chrono::seconds(60))) ++failures;
    rawSeconds += Seconds(Clock::now() - t0);
    frames += perRound;
  }
  const double ringRate = static_cast<double>(frames) / ringSeconds;
  const double rawRate = static_cast<double>(frames) / rawSeconds;
  printf("frame monitor benchmark, %d rounds of %d frames of %d bytes, broker %s\n", rounds,
         perRound, kFrameBytes, lab.address().c_str());
  printf("%-44s %9.0f frames/s\n", "ring and t_sendFrame to logserver", ringRate);
  printf("%-44s %9.0f frames/s\n", "raw Paho publish of the same messages", rawRate);
  const double ratio = ringRate / rawRate;
  printf("ratio ring/raw = %.2f (target >= 0.70: %s)\n", ratio, ratio >= 0.70 ? "met" : "missed");

  // The heap a ring without a reader holds: its slots and one frame per slot.
  TFrameQueue q;
  memset(&q, 0, sizeof q);
  const int slots = 1024;
  const size_t base = HeapInUse();
  TFrameQueue_Init(&q, slots);
  unsigned char bytes[kFrameBytes] = {0};
  size_t atSlots = 0;
  for (long i = 1; i <= 1000000; ++i) {
    TFrameNode n;
    TFrameNode_Create(&n, "COM1", 1, kFrameBytes, bytes);
    TFrameQueue_PutFrame(&q, &n);
    if (i == slots) atSlots = HeapInUse() - base;
    if (i == 1000 * 1000) {
      const size_t atMillion = HeapInUse() - base;
      printf("ring of %d slots, no reader: heap %zu bytes after %d frames, %zu bytes after "
             "1000000 (x%.2f; unread %d)\n",
             slots, atSlots, slots, atMillion,
             static_cast<double>(atMillion) / static_cast<double>(atSlots),
             TFrameQueue_GetUnreadEventNum(&q));
      if (atMillion > atSlots + 4096) ++failures;
    }
  }
  TFrameQueue_Reset_Event(&q);
  free(q.items);

  printf("failures: %d\n", failures);
  Close(&raw);
  StopFramework();
  return failures == 0 ? 0 : 1;
}
