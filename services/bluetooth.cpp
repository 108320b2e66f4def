// Bluetooth manager requests: one row per service of btManager, the members
// each request puts at the top level after "token" and "timestamp", and what
// the two queries take from the answer once its numeric "status" says 0.
#include <algorithm>
#include <cstring>

#include "mqtt/service_call.h"
#include "services/answers.h"
#include "ttuapp/services.h"
#include "wire/json.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::services {

namespace {

using mqtt::ServiceCall;
using wire::Verdict;

// "<app>/btManager/JSON/<op>/request/<word>", a numeric token and a
// format-1 timestamp; success is the number "status" 0.
constexpr ServiceCall Row(const char *op, const char *word) {
  return mqtt::FieldRow("btManager", op, word, mqtt::TokenKind::Number, mqtt::StatusRule::Number0);
}

template <class Rec>
struct Call {
  ServiceCall row;
  void (*add)(cJSON *request, const Rec &rec);  // null: no members
  void (*take)(Rec &rec, const cJSON *answer);  // null: nothing taken
};

template <class Rec>
int Take(const Call<Rec> &call, Rec &rec, const cJSON *answer, Verdict verdict) {
  if (verdict == Verdict::Refused) {
    wire::CopyMemberTerminated(rec.statusDesc, answer, "statusDesc");
    return 0;
  }
  if (verdict == Verdict::Accepted && call.take) call.take(rec, answer);
  return 1;
}

template <class Rec>
int Run(const Call<Rec> &call, Rec *rec, int timeoutMs) {
  if (!rec) return 0;
  return mqtt::RunServiceCall(
      call.row, timeoutMs,
      [&](mqtt::Request &request) {
        if (call.add) call.add(request.object, *rec);
        return true;
      },
      [&](const cJSON *answer, Verdict verdict) { return Take(call, *rec, answer, verdict); });
}

constexpr Call<TBleParam> kSetParam{Row("set", "paramSet"),
                                    [](cJSON *o, const TBleParam &r) {
                                      wire::AddField(o, "name", r.name);
                                      wire::AddField(o, "mac", r.mac);
                                      cJSON_AddNumberToObject(o, "power", r.power);
                                      cJSON_AddNumberToObject(o, "Broadcastinterval",
                                                              r.Broadcastinterval);
                                      cJSON_AddNumberToObject(o, "scaninterval", r.scaninterval);
                                    },
                                    nullptr};

// From the top level of the answer, each member only when present.
constexpr Call<TBleParam> kGetParam{
    Row("get", "paramGet"), nullptr, [](TBleParam &r, const cJSON *a) {
      wire::CopyMemberTerminated(r.name, a, "name");
      wire::CopyMemberTerminated(r.mac, a, "mac");
      if (auto v = wire::Int32Member(a, "power")) r.power = *v;
      if (auto v = wire::Int32Member(a, "Broadcastinterval")) r.Broadcastinterval = *v;
      if (auto v = wire::Int32Member(a, "scaninterval")) r.scaninterval = *v;
    }};

constexpr Call<TBlePort> kSetPort{Row("set", "portSet"),
                                  [](cJSON *o, const TBlePort &r) {
                                    cJSON_AddNumberToObject(o, "port", r.port);
                                    cJSON_AddNumberToObject(o, "mode", r.mode);
                                    wire::AddField(o, "mac", r.mac);
                                    cJSON_AddNumberToObject(o, "pairmode", r.pairmode);
                                    wire::AddField(o, "password", r.password);
                                  },
                                  nullptr};

constexpr Call<TBleDetect> kSetDetect{Row("set", "detectSet"),
                                      [](cJSON *o, const TBleDetect &r) {
                                        cJSON_AddNumberToObject(o, "detectmode", r.detectmode);
                                      },
                                      nullptr};

// Appends one entry per element of "body" at position count while count
// stays within 0..15; a count outside that range on entry adds nothing.
constexpr Call<TBleConnectInfo> kConnectInfo{
    Row("get", "connectInfo"), nullptr, [](TBleConnectInfo &r, const cJSON *a) {
      const cJSON *body = wire::Array(a, "body");
      int32_t count = r.count;
      for (const cJSON *e = body ? body->child : nullptr;
           e && count >= 0 && count < TTU_BLE_CONNECTIONS; e = e->next, ++count) {
        TBleConnection &c = r.entries[count];
        if (auto v = wire::Int32Member(e, "port")) c.port = *v;
        if (auto v = wire::Int32Member(e, "mode")) c.mode = *v;
        if (auto v = wire::Int32Member(e, "connect")) c.connect = *v;
        wire::CopyMemberTerminated(c.mac, e, "mac");
      }
      r.count = count;
    }};

constexpr Call<TBleData> kSendData{Row("action", "sendData"),
                                   [](cJSON *o, const TBleData &r) {
                                     cJSON_AddNumberToObject(o, "prio", r.prio);
                                     cJSON_AddNumberToObject(o, "port", r.port);
                                     wire::AddField(o, "data", r.data);
                                   },
                                   nullptr};

template <class Rec>
int Offline(const Call<Rec> &call, const cJSON *answer, const uint8_t *seed, size_t size) {
  Rec rec;
  memset(&rec, 0, sizeof rec);
  if (seed) memcpy(&rec, seed, std::min(size, sizeof rec));
  return mqtt::TakeAnswer(call.row, answer,
                          [&](const cJSON *a, Verdict v) { return Take(call, rec, a, v); });
}

}  // namespace

int BleAnswer(int call, const cJSON *answer, const uint8_t *seed, size_t size) {
  switch (((call % kBleCalls) + kBleCalls) % kBleCalls) {
    case 0: return Offline(kSetParam, answer, seed, size);
    case 1: return Offline(kGetParam, answer, seed, size);
    case 2: return Offline(kSetPort, answer, seed, size);
    case 3: return Offline(kSetDetect, answer, seed, size);
    case 4: return Offline(kConnectInfo, answer, seed, size);
    default: return Offline(kSendData, answer, seed, size);
  }
}

}  // namespace ttu::services

using namespace ttu::services;

extern "C" {

TTU_API int RDB_BLE_MGNT_SetParam(TBleParam *param, int timeoutMs) {
  return Run(kSetParam, param, timeoutMs);
}
TTU_API int RDB_BLE_MGNT_GetParam(TBleParam *param, int timeoutMs) {
  return Run(kGetParam, param, timeoutMs);
}
TTU_API int RDB_BLE_MGNT_SetPort(TBlePort *port, int timeoutMs) {
  return Run(kSetPort, port, timeoutMs);
}
TTU_API int RDB_BLE_MGNT_SetDetectMode(TBleDetect *detect, int timeoutMs) {
  return Run(kSetDetect, detect, timeoutMs);
}
TTU_API int RDB_BLE_MGNT_GetConnectInfo(TBleConnectInfo *info, int timeoutMs) {
  return Run(kConnectInfo, info, timeoutMs);
}
TTU_API int RDB_BLE_MGNT_SendData(TBleData *data, int timeoutMs) {
  return Run(kSendData, data, timeoutMs);
}

}  // extern "C"
