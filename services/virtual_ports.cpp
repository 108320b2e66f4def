// Virtual serial ports: byte rings, the registry of ports, writes sent to the
// serial-port manager without waiting, reads with a time-out, and the
// arrival hook that pushes the data the manager sends into a port's ring.
// A ring has one writer (the receive thread) and one reader (an app thread):
// the writer publishes writeIndex with release after storing the bytes, the
// reader loads it with acquire before taking them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ttuapp/services.h"
#include "wire/codec.h"
#include "wire/json.h"
#include "wire/status.h"
#include "wire/text.h"
#include "osl/console.h"

extern "C" {
TTU_API TVcom *g_vcom_array[TVCOM_MAX];
TTU_API int g_vcom_count = 0;
}

namespace {

// writeIndex is the record's first field. Rings inside TVcom records (and
// any record at an even address) use it atomically; a ring the app placed at
// an odd address has its index copied under a lock instead.
std::mutex &UnalignedMutex() {
  static std::mutex *mu = new std::mutex;
  return *mu;
}

uint16_t LoadWriteIndex(const TUartBuffer *buf) {
  const void *cell = buf;
  if (reinterpret_cast<uintptr_t>(cell) % alignof(uint16_t) == 0)
    return __atomic_load_n(static_cast<const uint16_t *>(cell), __ATOMIC_ACQUIRE);
  uint16_t v;
  std::lock_guard<std::mutex> g(UnalignedMutex());
  memcpy(&v, cell, sizeof v);
  return v;
}

void StoreWriteIndex(TUartBuffer *buf, uint16_t v) {
  void *cell = buf;
  if (reinterpret_cast<uintptr_t>(cell) % alignof(uint16_t) == 0) {
    __atomic_store_n(static_cast<uint16_t *>(cell), v, __ATOMIC_RELEASE);
    return;
  }
  std::lock_guard<std::mutex> g(UnalignedMutex());
  memcpy(cell, &v, sizeof v);
}

std::mutex &RegistryMutex() {
  static std::mutex *mu = new std::mutex;
  return *mu;
}

// The ports and their rings live for the process. The ring pointers sit at
// unaligned offsets of the packed records, where a leak checker does not
// look; this list keeps every block visibly reachable.
void Keep(void *block) {
  static std::vector<void *> *kept = new std::vector<void *>;
  kept->push_back(block);
}

int PortCount() { return __atomic_load_n(&g_vcom_count, __ATOMIC_ACQUIRE); }

// Pops n bytes into dest (which has room).
void PopInto(TUartBuffer *buf, uint8_t *dest, int n) {
  for (int i = 0; i < n; ++i) dest[i] = PopUartOneByte(buf);
}

constexpr int kStepTicks = 10;  // one read step: 100 ms
constexpr int kStepMs = 100;

}  // namespace

extern "C" {

// ---- Ring buffer --------------------------------------------------------------

TTU_API TUartBuffer *InitUartBuffer(TUartBuffer *buf, int size) {
  if (!buf) return buf;
  memset(buf, 0, sizeof *buf);
  buf->size = static_cast<uint16_t>(size);
  buf->data = buf->size ? static_cast<uint8_t *>(malloc(buf->size)) : nullptr;
  return buf;
}

TTU_API TUartBuffer *PushUartBuffer(TUartBuffer *buf, const uint8_t *src, uint16_t count) {
  if (!buf || !buf->data || buf->size == 0 || (!src && count > 0)) return buf;
  uint8_t *data = buf->data;
  const uint16_t size = buf->size;
  uint16_t w = buf->writeIndex;
  for (uint16_t i = 0; i < count; ++i) {
    data[w & (size - 1)] = src[i];
    if (++w == size) w = 0;
  }
  StoreWriteIndex(buf, w);
  return buf;
}

TTU_API uint16_t GetUartBufferLeftCount(TUartBuffer *buf) {
  if (!buf) return 0;
  const uint16_t w = LoadWriteIndex(buf);
  const uint16_t r = buf->readIndex;
  if (w == r) return 0;
  if (w > r) return static_cast<uint16_t>(w - r);
  return static_cast<uint16_t>(w - r + buf->size);
}

TTU_API uint8_t PopUartOneByte(TUartBuffer *buf) {
  if (!buf || !buf->data) return 0;
  uint16_t r = buf->readIndex;
  const uint8_t v = buf->data[r];
  if (++r == buf->size) r = 0;
  buf->readIndex = r;
  return v;
}

TTU_API void EmptyUartBuffer(TUartBuffer *buf) {
  if (!buf) return;
  buf->writeIndex = 0;
  buf->readIndex = 0;
}

// ---- Virtual ports -----------------------------------------------------------

TTU_API TVcom *RDB_COM_MGNT_InitVirtualComPort(const char *name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> g(RegistryMutex());
  const int n = g_vcom_count;
  if (n >= TVCOM_MAX) {
    ttu::ConsolePrintf(
        "RDB_COM_MGNT_InitVirtualComPort: %d virtual ports exist already, %s refused\n", TVCOM_MAX,
        name);
    return nullptr;
  }
  auto *port = static_cast<TVcom *>(calloc(1, sizeof(TVcom)));
  if (!port) return nullptr;
  ttu::CopyTerminated(port->name, name);
  InitUartBuffer(&port->auxBuffer, TVCOM_BUFFER_SIZE);
  InitUartBuffer(&port->rxBuffer, TVCOM_BUFFER_SIZE);
  if (!port->auxBuffer.data || !port->rxBuffer.data) {
    free(port->auxBuffer.data);
    free(port->rxBuffer.data);
    free(port);
    return nullptr;
  }
  Keep(port->auxBuffer.data);
  Keep(port->rxBuffer.data);
  g_vcom_array[n] = port;
  __atomic_store_n(&g_vcom_count, n + 1, __ATOMIC_RELEASE);
  return port;
}

TTU_API TVcom *FindVcomMgnt(const char *name) {
  if (!name) return nullptr;
  const int n = PortCount();
  for (int i = 0; i < n; ++i) {
    TVcom *port = g_vcom_array[i];
    if (port && ttu::FieldEquals(port->name, name)) return port;
  }
  return nullptr;
}

TTU_API void RDB_COM_MGNT_WriteBytes(TVcom *port, const uint8_t *src, int count) {
  if (!port || count < 0 || count > TCOM_DATA_MAX || (!src && count > 0)) return;
  TComTrans trans;
  memset(&trans, 0, sizeof trans);
  ttu::CopyTerminated(trans.port, ttu::FieldText(port->name).c_str());
  trans.prio = 0;
  trans.prm = 1;
  trans.byteTimeout = 100;
  trans.frameTimeout = 1000;
  trans.taskTimeout = 1000;
  trans.estSize = 256;
  trans.dataLen = count;
  if (count > 0) memcpy(trans.data, src, static_cast<size_t>(count));
  RDB_COM_MGNT_DataTrans_VCOM(&trans);
}

TTU_API int RDB_COM_MGNT_ReadBytes(TVcom *port, uint8_t *dest, int *count, int timeoutMs) {
  if (!port || !dest || !count) return 0;
  TUartBuffer *rx = &port->rxBuffer;
  const int wanted = *count;
  int got = 0;
  int elapsed = 0;
  do {
    int waiting = GetUartBufferLeftCount(rx);
    while (waiting > 0) {
      if (got + waiting < wanted) {
        PopInto(rx, dest + got, waiting);
        got += waiting;
        Osl_Delay(kStepTicks);
        elapsed += kStepMs;
        if (elapsed > timeoutMs) break;
        waiting = GetUartBufferLeftCount(rx);
      } else {
        const int missing = wanted > got ? wanted - got : 0;
        PopInto(rx, dest + got, missing);
        got += missing;
        break;
      }
    }
    Osl_Delay(kStepTicks);
    elapsed += kStepMs;
  } while (elapsed <= timeoutMs);
  *count = got;
  return got > 0 ? 1 : 0;
}

// Data the manager pushes for a port: "status" "OK", "data" (base64, its
// first 2048 bytes kept) and "port" naming a registered port.
TTU_API int VCOM_UserMqttArrivedUserCb(const char *topic, cJSON *json) {
  if (!topic) return 0;
  const std::string filter =
      std::string("uartManager/") + GetThisAppName() + "/JSON/transparant/notification/+/data";
  if (!s_mqtt_topic_eaqul(filter.c_str(), topic)) return 0;
  const char *data = ttu::wire::Text(json, "data");
  if (ttu::wire::StatusText(json) != ttu::wire::Verdict::Accepted || !data) return 1;
  uint8_t bytes[TCOM_DATA_MAX];
  const ttu::wire::Decoded d = ttu::wire::DecodeBase64(data, bytes, sizeof bytes);
  const char *name = ttu::wire::Text(json, "port");
  if (!d.ok || !name) return 1;
  if (TVcom *port = FindVcomMgnt(name))
    PushUartBuffer(&port->rxBuffer, bytes, static_cast<uint16_t>(d.stored));
  return 1;
}

}  // extern "C"
