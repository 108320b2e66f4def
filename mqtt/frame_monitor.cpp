// The frame monitor: a ring of captured frames (one process-wide lock around
// every ring operation, since the ring's reader is moved by its writers when
// it overflows), the task "t_sendFrame" that publishes each frame hex-encoded
// to the frame log server, and the "frame_ctrl" notifications that switch
// monitoring. The ring owns a frame's data from its put until it is taken or
// dropped, and frees a dropped frame's data once.
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "mqtt/framework.h"
#include "wire/envelope.h"
#include "wire/json.h"
#include "wire/numbers.h"
#include "wire/text.h"
#include "osl/console.h"

extern "C" {
TTU_API TFrameQueue g_FrameMonitor;
}

namespace ttu::mqtt {

namespace {

// Never destroyed: "t_sendFrame" runs for the life of the process.
std::mutex &RingMutex() {
  static std::mutex *mu = new std::mutex;
  return *mu;
}
std::condition_variable &FramePut() {
  static std::condition_variable *cv = new std::condition_variable;
  return *cv;
}
std::mutex &InitMutex() {
  static std::mutex *mu = new std::mutex;
  return *mu;
}

// The heap blocks rings own (slot arrays, queued frames' data). The packed
// records hold these pointers at unaligned places, where a leak checker does
// not look for them; this set keeps them visibly reachable. RingMutex held.
std::unordered_set<const void *> &Held() {
  static auto *held = new std::unordered_set<const void *>;
  return *held;
}

void Free(void *block) {
  if (!block) return;
  Held().erase(block);
  free(block);
}

constexpr const char *kFrameLogWords = "/set/request/logserver/framelog";

uint8_t LoadByte(const uint8_t &cell) { return __atomic_load_n(&cell, __ATOMIC_ACQUIRE); }
void StoreByte(uint8_t &cell, uint8_t v) { __atomic_store_n(&cell, v, __ATOMIC_RELEASE); }

// ---- The ring, with RingMutex held ----------------------------------------------

// An initialised ring whose indexes lie inside it (they can be moved from
// outside through TFrameQueue_GetIndex).
bool Ready(const TFrameQueue *q) {
  if (!q || !q->items || q->slotCount < TTU_FRAME_SLOTS_MIN) return false;
  const int n = q->slotCount;
  return q->oldestIndex >= 0 && q->oldestIndex < n && q->writeIndex < n && q->readIndex >= 0 &&
         q->readIndex < n;
}

int Next(const TFrameQueue *q, int index) { return (index + 1) % q->slotCount; }

void Drop(TFrameQueue *q, int index) {
  TFrameNode &slot = q->items[index];
  Free(slot.data);
  slot.data = nullptr;
}

int Unread(const TFrameQueue *q) {
  if (!Ready(q)) return 0;
  const int n = q->slotCount;
  return ((q->writeIndex - q->readIndex) % n + n) % n;
}

bool Put(TFrameQueue *q, const TFrameNode *node) {
  if (!Ready(q) || !node || (node->len > 0 && !node->data)) return false;
  const int w = q->writeIndex;
  Drop(q, w);  // holds no unread frame; only data the ring still owned
  memcpy(&q->items[w], node, sizeof *node);
  if (node->data) Held().insert(node->data);
  const int next = Next(q, w);
  const bool overflow = next == q->oldestIndex;
  if (overflow) q->oldestIndex = static_cast<int16_t>(Next(q, next));
  q->writeIndex = static_cast<uint16_t>(next);
  // A reader now on writeIndex would see an empty ring: the oldest unread
  // frame there is given up and the reader moves to the oldest kept one.
  if (overflow && q->readIndex == q->writeIndex) {
    Drop(q, q->writeIndex);
    q->readIndex = q->oldestIndex;
  }
  return true;
}

bool Get(TFrameQueue *q, TFrameNode *out) {
  if (!Ready(q) || !out || q->readIndex == q->writeIndex) return false;
  TFrameNode &slot = q->items[q->readIndex];
  memcpy(out, &slot, sizeof slot);
  Held().erase(slot.data);
  slot.data = nullptr;  // the taker owns it now
  q->readIndex = static_cast<int16_t>(Next(q, q->readIndex));
  return true;
}

void ResetLocked(TFrameQueue *q) {
  if (!Ready(q)) return;
  for (int r = q->readIndex; r != q->writeIndex; r = Next(q, r)) Drop(q, r);
  q->readIndex = static_cast<int16_t>(q->writeIndex);
}

// Frees what an old slot array still holds, and the array.
void Release(TFrameQueue *q) {
  if (!q->items) return;
  for (int i = 0; i < q->slotCount; ++i) Free(q->items[i].data);
  Free(q->items);
  q->items = nullptr;
}

bool InitLocked(TFrameQueue *q, int slots) {
  if (!q || slots < TTU_FRAME_SLOTS_MIN || slots > TTU_FRAME_SLOTS_MAX) return false;
  auto *items = static_cast<TFrameNode *>(calloc(static_cast<size_t>(slots), sizeof(TFrameNode)));
  if (!items) return false;
  Held().insert(items);
  const bool replaced = q->items != nullptr;
  Release(q);
  q->items = items;
  q->slotCount = static_cast<uint16_t>(slots);
  const auto inRing = [&](int i) { return i >= 0 && i < slots; };
  if (replaced || !inRing(q->oldestIndex) || !inRing(q->writeIndex) || !inRing(q->readIndex)) {
    q->oldestIndex = 0;
    q->writeIndex = 0;
    q->readIndex = 0;
  }
  return true;
}

// ---- Publishing -----------------------------------------------------------------

std::string ClockText(const OslClock &c) {
  char text[48];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+0800", c.year, c.month, c.day,
           c.hour, c.minute, c.second, c.millisecond);
  return text;
}

std::string FrameMessage(const char *token, const TFrameNode &node) {
  const int len = node.data ? node.len : 0;
  std::string hex(static_cast<size_t>(len) * 2 + 1, '\0');
  encodeToHex(&hex[0], node.data, len, 0);
  hex.resize(static_cast<size_t>(len) * 2);
  wire::Json body(cJSON_CreateObject());
  if (!body) return std::string();
  cJSON_AddStringToObject(body.get(), "port", FieldText(node.port).c_str());
  cJSON_AddStringToObject(body.get(), "type", std::to_string(node.type).c_str());
  cJSON_AddStringToObject(body.get(), "len", std::to_string(len).c_str());
  cJSON_AddStringToObject(body.get(), "buff", hex.c_str());
  wire::JsonText printed = wire::Print(body.get());
  if (!printed) return std::string();
  const OslClock clock = node.clock;
  return RequestEnvelope(token, ClockText(clock).c_str(), printed.get());
}

}  // namespace

}  // namespace ttu::mqtt

using namespace ttu::mqtt;

extern "C" {

// ---- Ring operations --------------------------------------------------------------

TTU_API int TFrameQueue_Init(TFrameQueue *queue, int slotCount) {
  std::lock_guard<std::mutex> g(RingMutex());
  return InitLocked(queue, slotCount) ? 1 : 0;
}

TTU_API int TFrameQueue_PutFrame(TFrameQueue *queue, const TFrameNode *node) {
  bool put;
  {
    std::lock_guard<std::mutex> g(RingMutex());
    put = Put(queue, node);
  }
  if (put) FramePut().notify_all();
  return put ? 1 : 0;
}

TTU_API int16_t *TFrameQueue_GetIndex(TFrameQueue *queue) {
  if (!queue) return nullptr;
  return reinterpret_cast<int16_t *>(reinterpret_cast<char *>(queue) +
                                     offsetof(TFrameQueue, readIndex));
}

TTU_API void TFrameQueue_UpdateIndex(TFrameQueue *queue) {
  {
    std::lock_guard<std::mutex> g(RingMutex());
    if (!Ready(queue) || queue->readIndex != queue->writeIndex) return;
    // Only a ring that still holds the frame at oldestIndex is full; an
    // emptied one would hand its frames out a second time.
    if (queue->oldestIndex == queue->writeIndex || !queue->items[queue->oldestIndex].data) return;
    queue->readIndex = queue->oldestIndex;
  }
  FramePut().notify_all();  // frames to send again
}

TTU_API int TFrameQueue_Search(TFrameQueue *queue) {
  std::lock_guard<std::mutex> g(RingMutex());
  return Ready(queue) && queue->readIndex != queue->writeIndex ? 1 : 0;
}

TTU_API int TFrameQueue_GetEvent(TFrameQueue *queue, TFrameNode *out) {
  std::lock_guard<std::mutex> g(RingMutex());
  return Get(queue, out) ? 1 : 0;
}

TTU_API int TFrameQueue_GetUnreadEventNum(TFrameQueue *queue) {
  std::lock_guard<std::mutex> g(RingMutex());
  return Unread(queue);
}

TTU_API void TFrameQueue_Reset_Event(TFrameQueue *queue) {
  std::lock_guard<std::mutex> g(RingMutex());
  ResetLocked(queue);
}

TTU_API void TFrameQueue_Print(TFrameQueue *queue) {
  std::lock_guard<std::mutex> g(RingMutex());
  ttu::ConsolePrintf("未读报文数目：%d \n", Unread(queue));
  TFrameNode frame;
  while (Get(queue, &frame)) {
    ttu::ConsolePrintf("nFrameType = %d \n", frame.type);
    ttu::ConsolePrintf("nFrameLen = %d \n", frame.len);
    PrintfBuffer(0, "", frame.data, frame.data ? frame.len : 0);
    free(frame.data);
  }
  ttu::ConsolePrintf("\n");
}

TTU_API TFrameNode *TFrameNode_Create(TFrameNode *node, const char *port, int type,
                                      unsigned int length, const unsigned char *data) {
  if (!node) return nullptr;
  OslClock clock;
  Osl_Get_Real_Clock(&clock);
  node->clock = clock;
  memset(node->port, 0, sizeof node->port);
  ttu::CopyField(node->port, port);
  node->type = static_cast<uint8_t>(type);
  node->len = 0;
  node->data = nullptr;
  const auto len = static_cast<uint16_t>(length);
  if (data && len > 0) {
    auto *copy = static_cast<unsigned char *>(malloc(len));
    if (copy) {
      memcpy(copy, data, len);
      node->data = copy;
      node->len = len;
    }
  }
  return node;
}

// ---- Monitor -----------------------------------------------------------------------

TTU_API int FrameM_Init(const char *appName, int slotCount) {
  std::lock_guard<std::mutex> once(InitMutex());
  if (LoadByte(g_FrameMonitor.initMark) == TTU_FRAME_INIT_MARK) return 1;
  if (!appName) return 0;
  {
    std::lock_guard<std::mutex> g(RingMutex());
    if (slotCount < TTU_FRAME_SLOTS_MIN || slotCount > TTU_FRAME_SLOTS_MAX) return 0;
    Release(&g_FrameMonitor);
    g_FrameMonitor.slotCount = 0;
    g_FrameMonitor.oldestIndex = 0;
    g_FrameMonitor.writeIndex = 0;
    g_FrameMonitor.readIndex = 0;
    StoreByte(g_FrameMonitor.enable, 0);
    if (!InitLocked(&g_FrameMonitor, slotCount)) return 0;
    ttu::CopyTerminated(g_FrameMonitor.appName, appName);
  }
  Osl_TaskSpawn("t_sendFrame", 99, 8192, TaskFrame_Send, nullptr);
  StoreByte(g_FrameMonitor.initMark, TTU_FRAME_INIT_MARK);
  MQTT_AddSubscribe(TTU_FRAME_CTRL_FILTER, 0);  // it adds the trans-mode levels itself
  MQTT_AddOnEventCb(OnMqttUserCb_Mgnt_Frame);
  return 1;
}

TTU_API void FrameM_Enable(int flag) { StoreByte(g_FrameMonitor.enable, flag != 0 ? 1 : 0); }

TTU_API int FrameM_AddFrame(const TFrameNode *node) {
  if (LoadByte(g_FrameMonitor.initMark) != TTU_FRAME_INIT_MARK) return 0;
  if (!LoadByte(g_FrameMonitor.enable)) return 0;
  return TFrameQueue_PutFrame(&g_FrameMonitor, node);
}

TTU_API int FrameM_EnableFrameMonitor(const char *target, int enable) {
  if (!target) return MQTTCLIENT_NULL_PARAMETER;
  ttu::wire::Json body(cJSON_CreateObject());
  if (!body) return MQTTCLIENT_FAILURE;
  cJSON_AddStringToObject(body.get(), "appName", target);
  cJSON_AddNumberToObject(body.get(), "enable", enable);
  ttu::wire::JsonText printed = ttu::wire::Print(body.get());
  if (!printed) return MQTTCLIENT_FAILURE;
  char token[64] = {0};
  GetTokenString(token, sizeof token);
  char ts[32] = {0};
  GetTimestampString(ts, 1);
  const std::string message = RequestEnvelope(token, ts, printed.get());
  const std::string topic = ttu::FieldText(THIS_APP_NAME) + "/" + TTU_FRAME_CTRL_TOPIC;
  return mqtt_publish(topic.c_str(), 0, message.data(), static_cast<int>(message.size()));
}

TTU_API int OnMqttUserCb_Mgnt_Frame(const TTitleDef *title, cJSON *json) {
  if (!title || title->count <= 4 || !ttu::FieldEquals(title->items[4].tag, "frame_ctrl"))
    return 0;
  const cJSON *body = ttu::wire::Object(json, "body");
  const int enable = ttu::wire::Int32Member(body, "enable").value_or(0);
  const char *name = ttu::wire::Text(body, "appName");
  bool mine = !name || strcmp(name, "ALL") == 0;
  if (!mine) {
    std::lock_guard<std::mutex> g(RingMutex());
    mine = ttu::FieldEquals(g_FrameMonitor.appName, name);
  }
  if (mine) FrameM_Enable(enable);
  return 1;
}

TTU_API int PublishFrameMonitor(const char *topic, int, const char *token, const TFrameNode *node) {
  if (!topic || !node) return MQTTCLIENT_NULL_PARAMETER;
  const std::string message = FrameMessage(token ? token : "", *node);
  if (message.empty()) return MQTTCLIENT_FAILURE;
  return mqtt_publish(topic, 0, message.data(), static_cast<int>(message.size()));
}

TTU_API void *TaskFrame_Send(void *) {
  std::string topic;
  {
    std::lock_guard<std::mutex> g(RingMutex());
    topic = ttu::FieldText(g_FrameMonitor.appName) + kFrameLogWords;
  }
  for (;;) {
    TFrameNode frame;
    {
      // Sleeps until there is a frame to send: a put (or an index moved
      // back by TFrameQueue_UpdateIndex) wakes the task.
      std::unique_lock<std::mutex> lk(RingMutex());
      FramePut().wait(lk, [] { return Unread(&g_FrameMonitor) > 0; });
      if (!Get(&g_FrameMonitor, &frame)) continue;
    }
    char token[64] = {0};
    GetTokenString(token, sizeof token);
    PublishFrameMonitor(topic.c_str(), 0, token, &frame);
    free(frame.data);
  }
  return nullptr;
}

}  // extern "C"
