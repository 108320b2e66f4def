// Acquisition and meter-data requests over the framework's connection: data
// initialisation, registered devices by model, acquisition files and a
// meter's real-time values, history, event count and events from the data
// center, and transparent frames through the acquisition manager. Numbers
// travel as decimal texts; answer lists are handed over as malloc'ed arrays
// of pointers to items.
#include <algorithm>
#include <cstring>
#include <vector>

#include "mqtt/service_call.h"
#include "services/answers.h"
#include "ttuapp/osl.h"
#include "ttuapp/services.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::services {

namespace {

using mqtt::ServiceCall;
using wire::Verdict;

// "<app>/<peer>/JSON/<op>/request/<word>", a token text and a format-1
// timestamp.
constexpr ServiceCall Row(const char *peer, const char *op, const char *word,
                          mqtt::StatusRule rule = mqtt::StatusRule::None) {
  return mqtt::FieldRow(peer, op, word, mqtt::TokenKind::Text, rule);
}

constexpr ServiceCall kInitData = Row("dataCenter", "action", "initData", mqtt::StatusRule::TextOk);
constexpr ServiceCall kDevRegister = Row("dataCenter", "get", "devRegister");
constexpr ServiceCall kTransTxFrm = Row("acqMgtApp", "action", "transTxFrm");
constexpr ServiceCall kAcqFiles = Row("dataCenter", "get", "acqFiles");
constexpr ServiceCall kMeterRealtime = Row("dataCenter", "get", "meterRealtime");
constexpr ServiceCall kMeterHistory = Row("dataCenter", "get", "meterHistory");
constexpr ServiceCall kMeterEventCount = Row("dataCenter", "get", "meterEventCount");
constexpr ServiceCall kMeterEvent = Row("dataCenter", "get", "meterEvent");

// A builder and a filler over one record.
template <class Rec>
struct Call {
  const ServiceCall &row;
  bool (*build)(cJSON *request, const Rec &rec);           // false: refused, nothing sent
  int (*fill)(Rec &rec, const cJSON *answer, Verdict verdict);  // the call's result
};

template <class Rec>
int Run(const Call<Rec> &call, Rec *rec, int timeoutMs) {
  if (!rec) return 0;
  return mqtt::RunServiceCall(
      call.row, timeoutMs, [&](mqtt::Request &request) { return call.build(request.object, *rec); },
      [&](const cJSON *answer, Verdict verdict) { return call.fill(*rec, answer, verdict); });
}

// The first element of a non-empty "body" array, or null.
const cJSON *FirstOfBody(const cJSON *answer) {
  const cJSON *body = wire::Array(answer, "body");
  return body ? body->child : nullptr;
}

// "body": [{"dev", "totalcall": "1", "body": []}] of the meter queries.
void AddDeviceBody(cJSON *request, const char (&dev)[32]) {
  cJSON *one = cJSON_CreateObject();
  wire::AddField(one, "dev", dev);
  cJSON_AddStringToObject(one, "totalcall", "1");
  cJSON_AddArrayToObject(one, "body");
  cJSON_AddItemToArray(cJSON_AddArrayToObject(request, "body"), one);
}

// ---- Data initialisation ------------------------------------------------

constexpr Call<TDbcInitData> kInit{
    kInitData,
    [](cJSON *o, const TDbcInitData &r) {
      wire::AddField(o, "model", r.model);
      wire::AddField(o, "Action", r.Action);
      wire::AddField(o, "data", r.data);
      return true;
    },
    [](TDbcInitData &r, const cJSON *a, Verdict v) {
      if (v != Verdict::Refused) return 1;
      wire::CopyMemberTerminated(r.status, a, "status");
      return 0;
    }};

// ---- Registered devices by model ----------------------------------------

void FillDevice(TDbcRegDevice *d, const cJSON *e) {
  wire::CopyMemberTerminated(d->guid, e, "guid");
  wire::CopyMemberTerminated(d->dev, e, "dev");
  wire::CopyMemberTerminated(d->addr, e, "addr");
  wire::CopyMemberTerminated(d->manuName, e, "manuName");
  wire::CopyMemberTerminated(d->manuID, e, "manuID");
  wire::CopyMemberTerminated(d->ProType, e, "ProType");
  wire::CopyMemberTerminated(d->nodeID, e, "nodeID");
  wire::CopyMemberTerminated(d->productID, e, "productID");
  wire::CopyMemberTerminated(d->deviceType, e, "deviceType");
  wire::CopyMemberTerminated(d->desc, e, "desc");
  if (auto v = wire::DecimalMember(e, "isReport")) d->isReport = *v;
}

void FreeModelDevices(TDbcModelDevices *m) {
  wire::FreePointers(m->devices, m->deviceCount);
  m->devices = nullptr;
  m->deviceCount = 0;
}

constexpr Call<TDbcDevRegisterQuery> kRegister{
    kDevRegister,
    [](cJSON *o, const TDbcDevRegisterQuery &r) {
      const int32_t n = r.modelCount;
      if (n < 0 || n > TTU_ACQ_MODELS_MAX) return false;
      wire::AddStrings(o, "body", r.models, n, TTU_ACQ_MODELS_MAX);
      return true;
    },
    [](TDbcDevRegisterQuery &r, const cJSON *a, Verdict) {
      const cJSON *body = wire::Array(a, "body");
      if (!body) return 1;
      bool ok = true;
      auto groups = wire::FillPointers<TDbcModelDevices>(body, [&](TDbcModelDevices *m,
                                                                   const cJSON *e) {
        wire::CopyMemberTerminated(m->model, e, "model");
        wire::CopyMemberTerminated(m->port, e, "port");
        const cJSON *devices = wire::Array(e, "body");
        if (!devices) return;
        auto list = wire::FillPointers<TDbcRegDevice>(devices, FillDevice);
        ok = ok && list.ok;
        m->devices = list.items;
        m->deviceCount = list.count;
      });
      if (!groups.ok || !ok) {
        wire::FreePointers(groups.items, groups.count, FreeModelDevices);
        return 0;
      }
      r.results = groups.items;
      r.resultCount = groups.count;
      return 1;
    }};

// ---- Transparent frames ---------------------------------------------------

constexpr char kTransMismatch[] = "TransType NOT match!";

constexpr Call<TAcqTransFrame> kTrans{
    kTransTxFrm,
    [](cJSON *o, const TAcqTransFrame &r) {
      const int32_t n = r.txLength;
      if (n < 0 || n > TTU_ACQ_FRAME_MAX) return false;
      wire::AddField(o, "TransType", r.TransType);
      cJSON *one = cJSON_CreateObject();
      wire::AddField(one, "DestAddr", r.DestAddr);
      wire::AddDecimal(one, "TimeOut", r.TimeOut);
      wire::AddDecimal(one, "RecvTimeOut", r.RecvTimeOut);
      wire::AddDecimal(one, "ByteTimeOut", r.ByteTimeOut);
      wire::AddField(one, "PortNo", r.PortNo);
      wire::AddField(one, "ProtoType", r.ProtoType);
      wire::AddDecimal(one, "baud", r.baud);
      wire::AddDecimal(one, "Prio", r.Prio);
      cJSON_AddItemToArray(cJSON_AddArrayToObject(o, "body"), one);
      char text[4 * ((TTU_ACQ_FRAME_MAX + 2) / 3) + 1];
      base64_encode(r.txData, static_cast<unsigned int>(n), text);
      cJSON_AddStringToObject(o, "TransData", text);
      return true;
    },
    [](TAcqTransFrame &r, const cJSON *a, Verdict) {
      const char *type = wire::Text(a, "TransType");
      if (!type) return 1;
      if (!FieldEquals(r.TransType, type)) {
        CopyTerminated(r.status, kTransMismatch);
        return 0;
      }
      const cJSON *first = FirstOfBody(a);
      wire::CopyMemberTerminated(r.SrcAddr, first, "SrcAddr");
      if (const char *data = wire::Text(first, "TransData")) {
        const size_t length = strlen(data);
        std::vector<unsigned char> bytes(length / 4 * 3 + 3);
        const int n = base64_decode(data, static_cast<unsigned int>(length), bytes.data());
        if (n > 0 || length == 0) {
          const int kept = std::min(n, TTU_ACQ_FRAME_MAX);
          memcpy(r.rxData, bytes.data(), static_cast<size_t>(kept));
          r.rxLength = kept;
        }
      }
      return 1;
    }};

// ---- Acquisition files ------------------------------------------------------

void FillFile(TDbcAcqFile *f, const cJSON *e) {
  wire::CopyMemberTerminated(f->szCfgSN, e, "CfgSN");
  wire::CopyMemberTerminated(f->szAcqAddr, e, "AcqAddr");
  wire::CopyMemberTerminated(f->szPort, e, "Port");
  wire::CopyMemberTerminated(f->szCommBaud, e, "CommBaud");
  wire::CopyMemberTerminated(f->szCommPSW, e, "CommPSW");
  wire::CopyMemberTerminated(f->szProType, e, "ProType");
  wire::CopyMemberTerminated(f->szDevType, e, "DevType");
  wire::CopyMemberTerminated(f->szWireType, e, "WireType");
  wire::CopyMemberTerminated(f->szRatedVolt, e, "RatedVolt");
  wire::CopyMemberTerminated(f->szRatedCurr, e, "RatedCurr");
  wire::CopyMemberTerminated(f->szCollectorAddr, e, "CollectorAddr");
  wire::CopyMemberTerminated(f->szAssetNum, e, "AssetNum");
  wire::CopyMemberTerminated(f->szRateCnt, e, "RateCnt");
  wire::CopyMemberTerminated(f->szPT, e, "PT");
  wire::CopyMemberTerminated(f->szCT, e, "CT");
  wire::CopyMemberTerminated(f->szAnnexInfo, e, "AnnexInfo");
}

constexpr Call<TDbcAcqFilesQuery> kFiles{
    kAcqFiles,
    [](cJSON *o, const TDbcAcqFilesQuery &r) {
      const int32_t type = r.checkType;
      wire::AddDecimal(o, "checkType", type);
      cJSON *one = cJSON_CreateObject();
      if (type == 0) {
        wire::AddDecimal(one, "StartCfgSN", r.StartCfgSN);
        wire::AddDecimal(one, "EndCfgSN", r.EndCfgSN);
      } else if (type == 1) {
        wire::AddField(one, "Port", r.Port);
      } else if (type == 2) {
        wire::AddField(one, "AcqAddr", r.AcqAddr);
        wire::AddField(one, "Port", r.Port);
      }
      cJSON_AddItemToArray(cJSON_AddArrayToObject(o, "body"), one);
      return true;
    },
    [](TDbcAcqFilesQuery &r, const cJSON *a, Verdict) {
      const cJSON *body = wire::Array(a, "body");
      if (!body) return 1;
      auto list = wire::FillPointers<TDbcAcqFile>(body, FillFile);
      if (!list.ok) return 0;
      r.files = list.items;
      r.fileCount = list.count;
      return 1;
    }};

// ---- Meter real-time values -------------------------------------------------

constexpr Call<TMeterRealtimeQuery> kRealtime{
    kMeterRealtime,
    [](cJSON *o, const TMeterRealtimeQuery &r) {
      wire::AddDecimal(o, "expTime", r.expTime);
      AddDeviceBody(o, r.dev);
      return true;
    },
    [](TMeterRealtimeQuery &r, const cJSON *a, Verdict) {
      const cJSON *first = FirstOfBody(a);
      if (!first) return 1;
      auto list = wire::FillPointers<TMeterValue>(first, [](TMeterValue *p, const cJSON *e) {
        wire::CopyMemberTerminated(p->name, e, "name");
        wire::CopyMemberTerminated(p->val, e, "val");
        wire::CopyMemberTerminated(p->quality, e, "quality");
        wire::CopyMemberTerminated(p->timestamp, e, "timestamp");
      });
      if (!list.ok) return 0;
      r.points = list.items;
      r.pointCount = list.count;
      return 1;
    }};

// ---- Meter history ----------------------------------------------------------

constexpr Call<TMeterHistoryQuery> kHistory{
    kMeterHistory,
    [](cJSON *o, const TMeterHistoryQuery &r) {
      wire::AddDecimal(o, "expTime", r.expTime);
      wire::AddField(o, "timeType", r.timeType);
      wire::AddField(o, "startTime", r.startTime);
      wire::AddField(o, "endTime", r.endTime);
      wire::AddField(o, "rseTimeMode", r.rseTimeMode);
      wire::AddField(o, "frozenType", r.frozenType);
      AddDeviceBody(o, r.dev);
      return true;
    },
    // "total": the items share the times of the node "body.body[0]";
    // "detail": each item has its own. Any other mode fills nothing.
    [](TMeterHistoryQuery &r, const cJSON *a, Verdict) {
      const char *mode = wire::Text(a, "resTimeMode");
      const bool total = mode && strcmp(mode, "total") == 0;
      if (!mode || (!total && strcmp(mode, "detail") != 0)) return 1;
      const cJSON *node = FindJsonByTag(const_cast<cJSON *>(a), "body.body[0]");
      const cJSON *values = wire::Array(node, "body");
      if (!values) return 1;
      TMeterHistoryValue shared;
      memset(&shared, 0, sizeof shared);
      wire::CopyMemberTerminated(shared.timestamp, node, "timestamp");
      wire::CopyMemberTerminated(shared.timestartgather, node, "timestartgather");
      wire::CopyMemberTerminated(shared.timeendgather, node, "timeendgather");
      auto list = wire::FillPointers<TMeterHistoryValue>(
          values, [&](TMeterHistoryValue *v, const cJSON *e) {
            if (total) *v = shared;
            wire::CopyMemberTerminated(v->name, e, "name");
            wire::CopyMemberTerminated(v->val, e, "val");
            if (total) return;
            wire::CopyMemberTerminated(v->timestamp, e, "timestamp");
            wire::CopyMemberTerminated(v->timestartgather, e, "timestartgather");
            wire::CopyMemberTerminated(v->timeendgather, e, "timeendgather");
          });
      if (!list.ok) return 0;
      r.items = list.items;
      r.itemCount = list.count;
      return 1;
    }};

// ---- Meter events -----------------------------------------------------------

constexpr Call<TMeterEventCountQuery> kEventCount{
    kMeterEventCount,
    [](cJSON *o, const TMeterEventCountQuery &r) {
      wire::AddDecimal(o, "expTime", r.expTime);
      wire::AddField(o, "dev", r.dev);
      wire::AddField(o, "eventType", r.eventType);
      return true;
    },
    [](TMeterEventCountQuery &r, const cJSON *a, Verdict) {
      if (auto v = wire::DecimalMember(FirstOfBody(a), "size")) r.size = *v;
      return 1;
    }};

void FreeEvent(TMeterEvent *e) { cJSON_Delete(e->data); }

constexpr Call<TMeterEventQuery> kEvents{
    kMeterEvent,
    [](cJSON *o, const TMeterEventQuery &r) {
      wire::AddDecimal(o, "expTime", r.expTime);
      wire::AddField(o, "eventType", r.eventType);
      cJSON *one = cJSON_CreateObject();
      wire::AddDecimal(one, "startPos", r.startPos);
      wire::AddDecimal(one, "endPos", r.endPos);
      cJSON_AddItemToArray(cJSON_AddArrayToObject(o, "body"), one);
      return true;
    },
    [](TMeterEventQuery &r, const cJSON *a, Verdict) {
      if (!FirstOfBody(a)) return 1;
      bool ok = true;
      auto list = wire::FillPointers<TMeterEvent>(
          wire::Array(a, "body"), [&](TMeterEvent *ev, const cJSON *e) {
            wire::CopyMemberTerminated(ev->name, e, "name");
            wire::CopyMemberTerminated(ev->dev, e, "dev");
            if (auto v = wire::DecimalMember(e, "id")) ev->id = *v;
            wire::CopyMemberTerminated(ev->startTime, e, "startTime");
            wire::CopyMemberTerminated(ev->endTime, e, "endTime");
            if (const cJSON *data = cJSON_IsObject(e) ? cJSON_GetObjectItem(e, "data") : nullptr) {
              ev->data = cJSON_Duplicate(data, 1);
              ok = ok && ev->data;
            }
          });
      if (!list.ok || !ok) {
        wire::FreePointers(list.items, list.count, FreeEvent);
        return 0;
      }
      r.events = list.items;
      r.eventCount = list.count;
      return 1;
    }};

template <class Rec>
int Offline(const Call<Rec> &call, Rec &rec, const cJSON *answer) {
  return mqtt::TakeAnswer(call.row, answer,
                          [&](const cJSON *a, Verdict v) { return call.fill(rec, a, v); });
}

// A record seeded from bytes (records without pointers), or zero-filled.
template <class Rec>
Rec Seeded(const uint8_t *seed, size_t size) {
  Rec rec;
  memset(&rec, 0, sizeof rec);
  if (seed) memcpy(&rec, seed, std::min(size, sizeof rec));
  return rec;
}

}  // namespace

int AcquisitionAnswer(int call, const cJSON *answer, const uint8_t *seed, size_t size) {
  switch (((call % kAcquisitionCalls) + kAcquisitionCalls) % kAcquisitionCalls) {
    case 0: {
      auto rec = Seeded<TDbcInitData>(seed, size);
      return Offline(kInit, rec, answer);
    }
    case 1: {
      auto rec = Seeded<TDbcDevRegisterQuery>(nullptr, 0);
      const int r = Offline(kRegister, rec, answer);
      MQTT_DBC_free_devRegister(&rec);
      return r;
    }
    case 2: {
      auto rec = Seeded<TAcqTransFrame>(seed, size);
      return Offline(kTrans, rec, answer);
    }
    case 3: {
      auto rec = Seeded<TDbcAcqFilesQuery>(nullptr, 0);
      const int r = Offline(kFiles, rec, answer);
      MQTT_DBC_free_acqFiles(&rec);
      return r;
    }
    case 4: {
      auto rec = Seeded<TMeterRealtimeQuery>(nullptr, 0);
      const int r = Offline(kRealtime, rec, answer);
      MQTT_DBC_free_meterRealtime(&rec);
      return r;
    }
    case 5: {
      auto rec = Seeded<TMeterHistoryQuery>(nullptr, 0);
      const int r = Offline(kHistory, rec, answer);
      MQTT_DBC_free_meterHistory(&rec);
      return r;
    }
    case 6: {
      auto rec = Seeded<TMeterEventCountQuery>(seed, size);
      return Offline(kEventCount, rec, answer);
    }
    default: {
      auto rec = Seeded<TMeterEventQuery>(nullptr, 0);
      const int r = Offline(kEvents, rec, answer);
      MQTT_DBC_free_meterEvent(&rec);
      return r;
    }
  }
}

}  // namespace ttu::services

using namespace ttu::services;

extern "C" {

TTU_API int MQTT_DBC_InitData(TDbcInitData *data, int timeoutMs) {
  return Run(kInit, data, timeoutMs);
}

TTU_API int MQTT_DBC_devRegister(TDbcDevRegisterQuery *query, int timeoutMs) {
  return Run(kRegister, query, timeoutMs);
}

TTU_API void MQTT_DBC_free_devRegister(TDbcDevRegisterQuery *query) {
  if (!query) return;
  ttu::wire::FreePointers(query->results, query->resultCount, FreeModelDevices);
  query->results = nullptr;
  query->resultCount = 0;
}

TTU_API int MQTT_ACQ_TransTxFrm(TAcqTransFrame *frame, int timeoutMs) {
  return Run(kTrans, frame, timeoutMs);
}

TTU_API int MQTT_DBC_acqFiles(TDbcAcqFilesQuery *query, int timeoutMs) {
  return Run(kFiles, query, timeoutMs);
}

TTU_API void MQTT_DBC_free_acqFiles(TDbcAcqFilesQuery *query) {
  if (!query) return;
  ttu::wire::FreePointers(query->files, query->fileCount);
  query->files = nullptr;
  query->fileCount = 0;
}

TTU_API int MQTT_DBC_meterRealtime(TMeterRealtimeQuery *query, int timeoutMs) {
  return Run(kRealtime, query, timeoutMs);
}

TTU_API void MQTT_DBC_free_meterRealtime(TMeterRealtimeQuery *query) {
  if (!query) return;
  ttu::wire::FreePointers(query->points, query->pointCount);
  query->points = nullptr;
  query->pointCount = 0;
}

TTU_API int MQTT_DBC_meterHistory(TMeterHistoryQuery *query, int timeoutMs) {
  return Run(kHistory, query, timeoutMs);
}

TTU_API void MQTT_DBC_free_meterHistory(TMeterHistoryQuery *query) {
  if (!query) return;
  ttu::wire::FreePointers(query->items, query->itemCount);
  query->items = nullptr;
  query->itemCount = 0;
}

TTU_API int MQTT_DBC_meterEventCount(TMeterEventCountQuery *query, int timeoutMs) {
  return Run(kEventCount, query, timeoutMs);
}

TTU_API int MQTT_DBC_meterEvent(TMeterEventQuery *query, int timeoutMs) {
  return Run(kEvents, query, timeoutMs);
}

TTU_API void MQTT_DBC_free_meterEvent(TMeterEventQuery *query) {
  if (!query) return;
  ttu::wire::FreePointers(query->events, query->eventCount, FreeEvent);
  query->events = nullptr;
  query->eventCount = 0;
}

}  // extern "C"
