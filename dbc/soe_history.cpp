// SOE and history: storing SOE records in the data center (from the app's
// records or from the SOE queues), the four SOE queries and the three
// history queries, with their answer handlers.
#include <cstdio>
#include <cstring>

#include "dbc/exchange.h"
#include "dbc/handlers.h"
#include "dbc/realtime.h"
#include "ttuapp/rdb.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/text.h"
#include "osl/console.h"

namespace ttu::dbc::rt {
namespace {

using wire::AddField;
using wire::Clamp;
using wire::CopyMember;
using wire::PrintAndRelease;

constexpr int kQueuedSoeTimeoutMs = 1000;

std::string ClockText(const OslClock &clock) {
  OslClock c;
  memcpy(&c, &clock, sizeof c);
  char text[40];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+0800", c.year, c.month, c.day,
           c.hour, c.minute, c.second, c.millisecond);
  return text;
}

void AddNames(cJSON *array, const char (*names)[64], int count) {
  for (int i = 0; i < count; ++i)
    cJSON_AddItemToArray(array, cJSON_CreateString(FieldText(names[i]).c_str()));
}

// The common part of the two app-record stores: "ppeDataType" and "body".
template <typename Record>
cJSON *SoeSetEnvelope(const Record &soe, const char *token, const char *timestamp,
                      cJSON **body) {
  cJSON *root = wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddField(root, "ppeDataType", soe.szPpeDataType);
  *body = cJSON_AddObjectToObject(root, "body");
  return root;
}

template <typename Record>
void AddSoeTimes(cJSON *body, const Record &soe) {
  AddField(body, "event", soe.szEvent);
  AddField(body, "status", soe.szStatus);
  AddField(body, "timestamp", soe.szTimestamp);
  AddField(body, "endtimestamp", soe.szEndTimestamp);
  AddField(body, "occurnum", soe.szOccurNum);
  AddField(body, "occursource", soe.szOccurSource);
}

// A queued record: DI_EVT sends "extdata": [], ACTION its used extra values.
char *QueuedSoeBody(const TSoe *soe, const char *token, const char *timestamp, bool action) {
  if (!soe) return nullptr;
  cJSON *root = wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "SourType", "104");
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  cJSON *e = cJSON_CreateObject();
  cJSON_AddItemToArray(body, e);
  cJSON_AddStringToObject(e, "model", GetModelName(FieldText(soe->dev).c_str()));
  AddField(e, "dev", soe->dev);
  AddField(e, "event", soe->name);
  char status[8];
  snprintf(status, sizeof status, "%d", soe->value);
  cJSON_AddStringToObject(e, "status", status);
  const std::string when = ClockText(soe->clock);
  for (const char *member :
       {"timestamp", "timestartgather", "timeendgather", "starttimestamp", "endtimestamp"})
    cJSON_AddStringToObject(e, member, when.c_str());
  cJSON_AddStringToObject(e, "HappenSrc", "00");
  cJSON_AddStringToObject(e, "IsNeedRpt", "Yes");
  cJSON_AddStringToObject(e, "occurnum", "1");
  cJSON_AddStringToObject(e, "EventLevel", "common");
  cJSON_AddStringToObject(e, "RptStatus", "");
  cJSON_AddStringToObject(e, "data", "");
  cJSON *ext = cJSON_AddArrayToObject(e, "extdata");
  const int n = action ? Clamp(soe->extCount, SOE_EXT_MAX) : 0;
  for (int i = 0; i < n; ++i) {
    const TSoeExtData &x = soe->ext[i];
    cJSON *v = cJSON_CreateObject();
    AddField(v, "name", x.name);
    AddField(v, "val", x.val);
    cJSON_AddStringToObject(v, "timestamp", ClockText(x.clock).c_str());
    cJSON_AddItemToArray(ext, v);
  }
  return PrintAndRelease(root);
}

// SOE by devices or by events: the names go under "dev" either way.
char *SoeListQuery(const TDbcSoeQueryList *q, const char *token, const char *totalMember) {
  if (!q) return nullptr;
  cJSON *root = wire::Envelope(token, nullptr).release();
  if (!root) return nullptr;
  AddField(root, "start_time", q->szStartTime);
  AddField(root, "end_time", q->szEndTime);
  AddField(root, "ppeDataType", q->szPpeDataType);
  cJSON *body = cJSON_AddObjectToObject(root, "body");
  AddField(body, "model", q->szModel);
  AddField(body, totalMember, q->szTotal);
  cJSON *names = cJSON_AddArrayToObject(body, "dev");
  if (FieldText(q->szTotal) != "1")
    AddNames(names, q->szNames, Clamp(q->nCount, DBC_SOE_NAMES_MAX));
  return PrintAndRelease(root);
}

// SOE by occurrence number or the last N.
char *SoeOneQuery(const TDbcSoeQueryOne *q, const char *token, const char *numberMember) {
  if (!q) return nullptr;
  cJSON *root = wire::Envelope(token, nullptr).release();
  if (!root) return nullptr;
  AddField(root, "start_time", q->szStartTime);
  AddField(root, "end_time", q->szEndTime);
  AddField(root, "ppeDataType", q->szPpeDataType);
  cJSON *body = cJSON_AddObjectToObject(root, "body");
  AddField(body, "model", q->szModel);
  AddField(body, "dev", q->szDev);
  AddField(body, numberMember, q->szNumber);
  AddField(body, "event", q->szEvent);
  return PrintAndRelease(root);
}

// History by order number or the last N.
char *HistoryNumberQuery(const TDbcHistQuery2 *q, const char *token, const char *timestamp,
                         const char *numberMember) {
  if (!q) return nullptr;
  cJSON *root = wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddField(root, "dev", q->szDev);
  AddField(root, "frozentype", q->szFrozenType);
  AddField(root, "ppeDataType", q->szPpeDataType);
  AddField(root, numberMember, q->szNumber);
  AddNames(cJSON_AddArrayToObject(root, "body"), q->szNames, Clamp(q->nCount, DBC_HIST_NAMES_MAX));
  return PrintAndRelease(root);
}

void FillNameVal(TDbcSoeData *d, const cJSON *obj) {
  CopyMember(d->szName, obj, "name", 64);
  CopyMember(d->szVal, obj, "val", 64);
}

void FillSoeEvent(TDbcSoeEvent *ev, const cJSON *obj) {
  CopyMember(ev->szModel, obj, "model", 64);
  CopyMember(ev->szDev, obj, "dev", 64);
  CopyMember(ev->szEvent, obj, "event", 64);
  CopyMember(ev->szTimestamp, obj, "timestamp", 32);
  CopyMember(ev->szEndTimestamp, obj, "endtimestamp", 32);
  CopyMember(ev->szOccurNum, obj, "occurnum", 64);
  CopyMember(ev->szOccurSource, obj, "occursource", 64);
  if (const cJSON *data = wire::Array(obj, "data"))
    ev->nCount = wire::FillFixed(ev->data, DBC_SOE_DATA_MAX, data, FillNameVal);
}

void FillHistRecord(TDbcHistRecord *rec, const cJSON *obj) {
  CopyMember(rec->szTimestamp, obj, "timestamp", 32);
  CopyMember(rec->szTimeStartGather, obj, "timestartgather", 32);
  CopyMember(rec->szTimeEndGather, obj, "timeendgather", 32);
  CopyMember(rec->szAdditionalCheck, obj, "additionalcheck", 64);
  if (const cJSON *values = wire::Array(obj, "body")) {
    rec->nCount = wire::FillFixed(rec->values, DBC_HIST_VALUES_MAX, values,
                                  [](TDbcFreezeValue *v, const cJSON *o) {
                                    CopyMember(v->szName, o, "name", 64);
                                    CopyMember(v->szVal, o, "val", 64);
                                  });
  }
}

// One queued record as RDB_AddActSoeToDB (action) or RDB_AddDiSoeToDB.
int SendQueuedSoe(const TSoe *soe, bool action, ExchangeOutcome *outcome) {
  ExchangeCall call{kIdSetSoe, "DBC_SOE"};
  call.outcome = outcome;
  return RunExchange(call, kQueuedSoeTimeoutMs, [soe, action](const char *tok, const char *ts) {
    return QueuedSoeBody(soe, tok, ts, action);
  });
}

}  // namespace
}  // namespace ttu::dbc::rt

using namespace ttu::dbc::rt;
using ttu::FieldText;
namespace wire = ttu::wire;
using ttu::dbc::ExchangeCall;
using ttu::dbc::RunExchange;

extern "C" {

char *s_make_setSOE_json_string(const TDbcSoeSet *soe, const char *token, const char *timestamp) {
  if (!soe) return nullptr;
  cJSON *body = nullptr;
  cJSON *root = SoeSetEnvelope(*soe, token, timestamp, &body);
  if (!root) return nullptr;
  AddField(body, "model", soe->szModel);
  AddField(body, "dev", soe->szDev);
  AddSoeTimes(body, *soe);
  cJSON *data = cJSON_AddArrayToObject(body, "data");
  const int n = Clamp(soe->nCount, DBC_SOE_DATA_MAX);
  for (int i = 0; i < n; ++i) {
    const TDbcSoeData &d = soe->data[i];
    cJSON *v = cJSON_CreateObject();
    cJSON_AddStringToObject(v, "type", d.bType ? "1" : "0");
    AddField(v, "name", d.szName);
    AddField(v, "val", d.szVal);
    AddField(v, "timestamp", d.szTimestamp);
    cJSON_AddItemToArray(data, v);
  }
  return PrintAndRelease(root);
}

char *s_make_setSOE2_json_string(const TDbcSoeSet2 *soe, const char *token, const char *timestamp) {
  if (!soe) return nullptr;
  cJSON *body = nullptr;
  cJSON *root = SoeSetEnvelope(*soe, token, timestamp, &body);
  if (!root) return nullptr;
  AddField(body, "model", soe->szModel);
  AddField(body, "dev", soe->szDev);
  AddField(body, "DevType", soe->szDevType);
  AddSoeTimes(body, *soe);
  cJSON *data = cJSON_AddArrayToObject(body, "data");
  const int n = Clamp(soe->nCount, DBC_SOE_DATA_MAX);
  for (int i = 0; i < n; ++i) {
    const TDbcSoeData &d = soe->data[i];
    cJSON *v = cJSON_CreateObject();
    AddField(v, "name", d.szName);
    AddField(v, "val", d.szVal);
    AddField(v, "timestamp", d.szTimestamp);
    cJSON_AddItemToArray(data, v);
  }
  AddField(body, "extdata", soe->szExtData);
  return PrintAndRelease(root);
}

char *s_make_set_DISOE_json_string(const TSoe *soe, const char *token, const char *timestamp) {
  return QueuedSoeBody(soe, token, timestamp, false);
}

char *s_make_set_ACT_SOE_json_string(const TSoe *soe, const char *token, const char *timestamp) {
  return QueuedSoeBody(soe, token, timestamp, true);
}

char *s_make_getSOE1_json_string(const TDbcSoeQueryList *q, const char *token) {
  return SoeListQuery(q, token, "totaldev");
}

char *s_make_getSOE2_json_string(const TDbcSoeQueryList *q, const char *token) {
  return SoeListQuery(q, token, "totalevent");
}

char *s_make_getSOE3_json_string(const TDbcSoeQueryOne *q, const char *token) {
  return SoeOneQuery(q, token, "occurnum");
}

char *s_make_getSOE4_json_string(const TDbcSoeQueryOne *q, const char *token) {
  return SoeOneQuery(q, token, "upperN");
}

char *s_make_getHistory1_json_string(const TDbcHistQuery1 *q, const char *token) {
  if (!q) return nullptr;
  cJSON *root = wire::Envelope(token, nullptr).release();
  if (!root) return nullptr;
  AddField(root, "time_type", q->szTimeType);
  AddField(root, "start_time", q->szStartTime);
  AddField(root, "end_time", q->szEndTime);
  AddField(root, "time_span", q->szTimeSpan);
  AddField(root, "frozentype", q->szFrozenType);
  cJSON *body = cJSON_AddObjectToObject(root, "body");
  AddField(body, "dev", q->szDev);
  AddNames(cJSON_AddArrayToObject(body, "body"), q->szNames, Clamp(q->nCount, DBC_HIST_NAMES_MAX));
  return PrintAndRelease(root);
}

char *s_make_getHistory2_json_string(const TDbcHistQuery2 *q, const char *token,
                                     const char *timestamp) {
  return HistoryNumberQuery(q, token, timestamp, "orderNo");
}

char *s_make_getHistory3_json_string(const TDbcHistQuery2 *q, const char *token,
                                     const char *timestamp) {
  return HistoryNumberQuery(q, token, timestamp, "upperN");
}

int32_t s_database_setSOE_handler(const char *, cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot) {
  return ttu::dbc::AcceptStatus(root, tag, slot, ttu::dbc::kIdSetSoe);
}

int32_t s_database_getSOE_handler(const char *, cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot) {
  if (!ttu::dbc::Waiting(tag, slot, ttu::dbc::kIdGetSoe) || !slot->pOut) return 0;
  const cJSON *body = ttu::wire::Array(root, "body");
  if (!body) {
    ttu::ConsolePuts("mqtt getsSOE json packet error");
    return 0;
  }
  auto *list = static_cast<TDbcSoeList *>(slot->pOut);
  ttu::wire::EachObject(body, DBC_SOE_EVENTS_MAX, [list](int i, const cJSON *e) {
    FillSoeEvent(&list->events[i], e);
    list->nCount = i + 1;
  });
  slot->nResult = 0;
  return 0;
}

int32_t s_database_gethistory_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                      TDbcRespSlot *slot) {
  if (!ttu::dbc::Waiting(tag, slot, ttu::dbc::kIdHistory)) return 0;
  if (!slot->pOut) {
    ttu::ConsolePuts("mqtt gethistory json packet error");
    return 0;
  }
  const cJSON *outer = ttu::wire::Object(root, "body");
  if (!outer) return 0;
  auto *hist = static_cast<TDbcHistory *>(slot->pOut);
  CopyMember(hist->szDev, outer, "dev", 64);
  const cJSON *records = ttu::wire::Array(outer, "body");
  if (!records) {
    ttu::ConsolePuts("mqtt gethistory json packet error");
    return 0;
  }
  ttu::wire::EachObject(records, DBC_HIST_RECORDS_MAX, [hist](int i, const cJSON *r) {
    FillHistRecord(&hist->records[i], r);
    hist->nCount = i + 1;
  });
  slot->nResult = 0;
  return 0;
}

TTU_API int DBC_set_SOE(const TDbcSoeSet *soe, int timeoutMs) {
  ExchangeCall call{ttu::dbc::kIdSetSoe, "DBC_SOE"};
  return RunExchange(call, timeoutMs, [soe](const char *tok, const char *ts) {
    return s_make_setSOE_json_string(soe, tok, ts);
  });
}

TTU_API int DBC_set_SOE2(const TDbcSoeSet2 *soe, int timeoutMs) {
  ExchangeCall call{ttu::dbc::kIdSetSoe, "DBC_SOE2"};
  return RunExchange(call, timeoutMs, [soe](const char *tok, const char *ts) {
    return s_make_setSOE2_json_string(soe, tok, ts);
  });
}

TTU_API int RDB_AddDiSoeToDB(const TSoe *soe) { return SendQueuedSoe(soe, false, nullptr); }

TTU_API int RDB_AddActSoeToDB(const TSoe *soe) { return SendQueuedSoe(soe, true, nullptr); }

TTU_API int s_send_queued_soe(const TSoe *soe, int action, TDbcOutcome *outcome) {
  ttu::dbc::ExchangeOutcome how = ttu::dbc::ExchangeOutcome::NotBuilt;
  const int result = SendQueuedSoe(soe, action != 0, &how);
  if (outcome) *outcome = static_cast<TDbcOutcome>(how);
  return result;
}

TTU_API int DBC_get_SOE1(const TDbcSoeQueryList *query, TDbcSoeList *out, int timeoutMs) {
  ExchangeCall call{ttu::dbc::kIdGetSoe, "DBC_GET_SOE1", 0, out};
  return RunExchange(call, timeoutMs, [query](const char *tok, const char *) {
    return s_make_getSOE1_json_string(query, tok);
  });
}

TTU_API int DBC_get_SOE2(const TDbcSoeQueryList *query, TDbcSoeList *out, int timeoutMs) {
  ExchangeCall call{ttu::dbc::kIdGetSoe, "DBC_GET_SOE2", 0, out};
  return RunExchange(call, timeoutMs, [query](const char *tok, const char *) {
    return s_make_getSOE2_json_string(query, tok);
  });
}

TTU_API int DBC_get_SOE3(const TDbcSoeQueryOne *query, TDbcSoeList *out, int timeoutMs) {
  ExchangeCall call{ttu::dbc::kIdGetSoe, "DBC_GET_SOE3", 0, out};
  return RunExchange(call, timeoutMs, [query](const char *tok, const char *) {
    return s_make_getSOE3_json_string(query, tok);
  });
}

TTU_API int DBC_get_SOE4(const TDbcSoeQueryOne *query, TDbcSoeList *out, int timeoutMs) {
  ExchangeCall call{ttu::dbc::kIdGetSoe, "DBC_GET_SOE4", 0, out};
  return RunExchange(call, timeoutMs, [query](const char *tok, const char *) {
    return s_make_getSOE4_json_string(query, tok);
  });
}

TTU_API int DBC_get_History1Data(const TDbcHistQuery1 *query, TDbcHistory *out, int timeoutMs) {
  ExchangeCall call{ttu::dbc::kIdHistory, "DBC_gehistory1", 0, out};
  return RunExchange(call, timeoutMs, [query](const char *tok, const char *) {
    return s_make_getHistory1_json_string(query, tok);
  });
}

TTU_API int DBC_get_History2Data(const TDbcHistQuery2 *query, TDbcHistory *out, int timeoutMs) {
  ExchangeCall call{ttu::dbc::kIdHistory, "DBC_gehistory2", 0, out};
  return RunExchange(call, timeoutMs, [query](const char *tok, const char *ts) {
    return s_make_getHistory2_json_string(query, tok, ts);
  });
}

TTU_API int DBC_get_History3Data(const TDbcHistQuery2 *query, TDbcHistory *out, int timeoutMs) {
  ExchangeCall call{ttu::dbc::kIdHistory, "DBC_gehistory2", 0, out};
  return RunExchange(call, timeoutMs, [query](const char *tok, const char *ts) {
    return s_make_getHistory3_json_string(query, tok, ts);
  });
}

}  // extern "C"
