// Real-time data and reports: active and frozen reports, the change report
// (published on the broadcast topic, nothing awaited), the value-event
// subscription and the three real-time reads, with their answer handlers.
#include "dbc/realtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbc/exchange.h"
#include "dbc/handlers.h"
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

void AddPointNames(cJSON *names, const TDbcRtPoint *points, int count) {
  for (int i = 0; i < count; ++i)
    cJSON_AddItemToArray(names, cJSON_CreateString(FieldText(points[i].szName).c_str()));
}

// One device object of a read: {<key>: value, "totalcall", "body": names}.
cJSON *ReadDevice(const char (&key)[64], const char (&value)[64], const char (&totalCall)[6],
                  const TDbcRtPoint *points, int count) {
  cJSON *dev = cJSON_CreateObject();
  AddField(dev, FieldText(key).c_str(), value);
  AddField(dev, "totalcall", totalCall);
  cJSON *names = cJSON_AddArrayToObject(dev, "body");
  if (FieldText(totalCall) != "1") AddPointNames(names, points, count);
  return dev;
}

// {"token", "timestamp", "data_row": "single", ["mask"], "body": []}.
cJSON *ReadEnvelope(const char *token, const char *timestamp, int mask, cJSON **devices) {
  cJSON *root = wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "data_row", "single");
  if (mask != 0) {
    char text[16];
    snprintf(text, sizeof text, "%d", mask);
    cJSON_AddStringToObject(root, "mask", text);
  }
  *devices = cJSON_AddArrayToObject(root, "body");
  return root;
}

void FillPoint(TDbcRtPoint *p, const cJSON *obj) {
  CopyMember(p->szName, obj, "name", 64);
  CopyMember(p->szVal, obj, "val", 64);
  CopyMember(p->szQuality, obj, "quality", 16);
  CopyMember(p->szTimestamp, obj, "timestamp", 32);
}

// The device name of a read's answer into the device's key and value.
template <class Dev>
void FillDevName(Dev *dev, const cJSON *d) {
  if (const char *name = wire::Text(d, "dev")) {
    CopyField(dev->szValue, name, 64);
    CopyField(dev->szKey, "dev", 3);
  }
}

// Fixed layout: at most DBC_RT_DEVS_MAX devices of DBC_RT_POINTS_MAX points;
// the device count follows each device filled.
void FillFixedRead(TDbcRtData *out, const cJSON *body) {
  wire::EachObject(body, DBC_RT_DEVS_MAX, [out](int i, const cJSON *d) {
    TDbcRtDev *dev = &out->devs[i];
    FillDevName(dev, d);
    if (const cJSON *points = wire::Array(d, "body"))
      dev->nCount = wire::FillFixed(dev->points, DBC_RT_POINTS_MAX, points, FillPoint);
    out->nCount = i + 1;
  });
}

// Allocated layout: every device object and every point object of its
// "body" (a point element of another kind keeps its zero-filled entry).
bool FillAllocatedRead(TDbcRtDataV2 *out, const cJSON *body) {
  out->nCount = 0;
  out->pDevs = nullptr;
  bool ok = true;
  auto devs = wire::FillAllocated<TDbcRtDevV2>(body, [&ok](TDbcRtDevV2 *dev, const cJSON *d) {
    FillDevName(dev, d);
    const cJSON *points = wire::Array(d, "body");
    const int n = points ? cJSON_GetArraySize(points) : 0;
    if (n == 0 || !ok) return;
    dev->pPoints = static_cast<TDbcRtPoint *>(calloc(static_cast<size_t>(n), sizeof(TDbcRtPoint)));
    if (!dev->pPoints) {
      ok = false;
      return;
    }
    dev->nCount = n;
    int i = 0;
    for (const cJSON *p = points->child; p; p = p->next, ++i)
      if (cJSON_IsObject(p)) FillPoint(&dev->pPoints[i], p);
  });
  if (!devs.ok) return false;
  out->pDevs = devs.items;
  out->nCount = devs.count;
  if (!ok) DBC_free_realtimedata_v2(out);  // nothing half-filled is left to the caller
  return ok;
}

}  // namespace
}  // namespace ttu::dbc::rt

using namespace ttu::dbc::rt;
using ttu::FieldText;
namespace wire = ttu::wire;

extern "C" {

char *s_make_activereport_json_string(const TDbcActiveReport *report, const char *token,
                                      const char *timestamp) {
  if (!report) return nullptr;
  cJSON *root = wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddField(root, "data_row", report->szDataRow);
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int n = Clamp(report->nCount, DBC_REPORT_ITEMS_MAX);
  for (int i = 0; i < n; ++i) {
    const TDbcRtPoint &p = report->items[i];
    cJSON *item = cJSON_CreateObject();
    AddField(item, "name", p.szName);
    AddField(item, "val", p.szVal);
    AddField(item, "quality", p.szQuality);
    AddField(item, "timestamp", p.szTimestamp);
    cJSON_AddStringToObject(item, "secret", "0");
    cJSON_AddItemToArray(body, item);
  }
  return PrintAndRelease(root);
}

char *s_make_activereportFreezen_json_string(const TDbcFreezeReport *report, const char *token,
                                             const char *timestamp) {
  if (!report) return nullptr;
  cJSON *root = wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddField(root, "data_row", report->szDataRow);
  AddField(root, "frozentype", report->szFrozenType);
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int records = Clamp(report->nCount, DBC_FREEZE_RECORDS_MAX);
  for (int r = 0; r < records; ++r) {
    const TDbcFreezeRecord &rec = report->records[r];
    cJSON *obj = cJSON_CreateObject();
    AddField(obj, "timestamp", rec.szTimestamp);
    AddField(obj, "timestartgather", rec.szTimeStartGather);
    AddField(obj, "timeendgather", rec.szTimeEndGather);
    AddField(obj, "additionalcheck", rec.szAdditionalCheck);
    cJSON *values = cJSON_AddArrayToObject(obj, "body");
    const int n = Clamp(rec.nCount, DBC_FREEZE_VALUES_MAX);
    for (int i = 0; i < n; ++i) {
      cJSON *v = cJSON_CreateObject();
      AddField(v, "name", rec.values[i].szName);
      AddField(v, "val", rec.values[i].szVal);
      cJSON_AddItemToArray(values, v);
    }
    cJSON_AddItemToArray(body, obj);
  }
  return PrintAndRelease(root);
}

char *s_make_changereport_json_string(const TDbcChangeReport *report, const char *token,
                                      const char *timestamp) {
  if (!report) return nullptr;
  cJSON *root = wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddField(root, "datatype", report->szDataType);
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int n = Clamp(report->nCount, DBC_CHANGE_ITEMS_MAX);
  for (int i = 0; i < n; ++i) {
    const TDbcChangeItem &c = report->items[i];
    cJSON *item = cJSON_CreateObject();
    AddField(item, "name", c.szName);
    AddField(item, "id", c.szId);
    AddField(item, "val", c.szVal);
    cJSON_AddStringToObject(item, "unit", "");
    AddField(item, "quality", c.szQuality);
    AddField(item, "timestamp", c.szTimestamp);
    cJSON_AddItemToArray(body, item);
  }
  return PrintAndRelease(root);
}

char *s_make_appsub_json_string(const TDbcAppSub *sub, const char *token, const char *timestamp) {
  if (!sub) return nullptr;
  cJSON *root = wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON *body = cJSON_AddObjectToObject(root, "body");
  const std::string topic = "database/notify/event/" + FieldText(sub->szTopicLevel4) + "/" +
                            FieldText(sub->szTopicLevel5);
  cJSON_AddStringToObject(body, "sub_topic", topic.c_str());
  AddField(body, "timespan", sub->szTimeSpan);
  cJSON *devs = cJSON_AddArrayToObject(body, "body");
  const int n = Clamp(sub->nCount, DBC_SUB_DEVS_MAX);
  for (int d = 0; d < n; ++d) {
    const TDbcSubDev &dev = sub->devs[d];
    cJSON *obj = cJSON_CreateObject();
    AddField(obj, "dev", dev.szDev);
    cJSON *names = cJSON_AddArrayToObject(obj, "body");
    const int k = Clamp(dev.nCount, DBC_SUB_NAMES_MAX);
    for (int i = 0; i < k; ++i)
      cJSON_AddItemToArray(names, cJSON_CreateString(FieldText(dev.szNames[i]).c_str()));
    cJSON_AddItemToArray(devs, obj);
  }
  return PrintAndRelease(root);
}

char *s_make_getrealtimedata_json_string(const TDbcRtData *req, const char *token,
                                         const char *timestamp, int mask) {
  if (!req) return nullptr;
  cJSON *devices = nullptr;
  cJSON *root = ReadEnvelope(token, timestamp, mask, &devices);
  if (!root) return nullptr;
  const int n = Clamp(req->nCount, DBC_RT_DEVS_MAX);
  for (int d = 0; d < n; ++d) {
    const TDbcRtDev &dev = req->devs[d];
    cJSON_AddItemToArray(devices, ReadDevice(dev.szKey, dev.szValue, dev.szTotalCall, dev.points,
                                             Clamp(dev.nCount, DBC_RT_POINTS_MAX)));
  }
  return PrintAndRelease(root);
}

char *s_make_getrealtimedata_json_string_v2(const TDbcRtDataV2 *req, const char *token,
                                            const char *timestamp, int mask) {
  if (!req) return nullptr;
  cJSON *devices = nullptr;
  cJSON *root = ReadEnvelope(token, timestamp, mask, &devices);
  if (!root) return nullptr;
  const int n = req->pDevs && req->nCount > 0 ? req->nCount : 0;
  for (int d = 0; d < n; ++d) {
    const TDbcRtDevV2 &dev = req->pDevs[d];
    const int points = dev.pPoints ? Clamp(dev.nCount, DBC_RT_NAMES_SENT_MAX) : 0;
    cJSON_AddItemToArray(devices,
                         ReadDevice(dev.szKey, dev.szValue, dev.szTotalCall, dev.pPoints, points));
  }
  return PrintAndRelease(root);
}

// Answers to the reports (row 47 takes every set answer no earlier row names).
int32_t s_database_notifydatareport_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                            TDbcRespSlot *slot) {
  return ttu::dbc::AcceptStatus(root, tag, slot, ttu::dbc::kIdReport);
}

int32_t s_database_getsubscribe_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                        TDbcRespSlot *slot) {
  return ttu::dbc::AcceptStatus(root, tag, slot, ttu::dbc::kIdSubscribe);
}

int32_t s_database_getrealtime_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  if (!ttu::dbc::Waiting(tag, slot, ttu::dbc::kIdRealtime) || !slot->pOut) return 0;
  const cJSON *body = ttu::wire::Array(root, "body");
  if (!body) {
    ttu::ConsolePuts("mqtt getrealtime json packet error");
    return 0;
  }
  if (tag->nParam == 1) {
    if (!FillAllocatedRead(static_cast<TDbcRtDataV2 *>(slot->pOut), body)) return 0;
  } else {
    FillFixedRead(static_cast<TDbcRtData *>(slot->pOut), body);
  }
  slot->nResult = 0;
  return 0;
}

TTU_API int DBC_active_report(const TDbcActiveReport *report, const char *modelDev, int timeoutMs) {
  ttu::dbc::ExchangeCall call{ttu::dbc::kIdReport, "DBC_active_report"};
  call.modelDev = modelDev;
  return ttu::dbc::RunExchange(call, timeoutMs, [report](const char *tok, const char *ts) {
    return s_make_activereport_json_string(report, tok, ts);
  });
}

TTU_API int DBC_active_report_freezen(const TDbcFreezeReport *report, const char *modelDev,
                                      int timeoutMs) {
  ttu::dbc::ExchangeCall call{ttu::dbc::kIdReport, "DBC_active_report_freezen"};
  call.modelDev = modelDev;
  return ttu::dbc::RunExchange(call, timeoutMs, [report](const char *tok, const char *ts) {
    return s_make_activereportFreezen_json_string(report, tok, ts);
  });
}

// Published on the broadcast topic under the client lock; nothing awaited.
TTU_API int DBC_change_report(const TDbcChangeReport *report, const char *modelDev, int) {
  ttu::dbc::PublishCall call;
  call.id = ttu::dbc::kIdChangeReport;
  call.modelDev = modelDev;
  call.underClientLock = true;
  return ttu::dbc::PublishOnly(call, [report](const char *tok, const char *ts) {
    return s_make_changereport_json_string(report, tok, ts);
  });
}

TTU_API int DBC_app_sub(const TDbcAppSub *sub, int timeoutMs) {
  ttu::dbc::ExchangeCall call{ttu::dbc::kIdSubscribe, "DBC_appsub"};
  return ttu::dbc::RunExchange(call, timeoutMs, [sub](const char *tok, const char *ts) {
    return s_make_appsub_json_string(sub, tok, ts);
  });
}

TTU_API int DBC_get_realtimedata_mask(const TDbcRtData *req, TDbcRtData *out, int mask,
                                      int timeoutMs) {
  ttu::dbc::ExchangeCall call{ttu::dbc::kIdRealtime, "DBC_getrealtimedata", 0, out};
  return ttu::dbc::RunExchange(call, timeoutMs, [req, mask](const char *tok, const char *ts) {
    return s_make_getrealtimedata_json_string(req, tok, ts, mask);
  });
}

TTU_API int DBC_get_realtimedata_v2_mask(const TDbcRtData *req, TDbcRtDataV2 *out, int mask,
                                         int timeoutMs) {
  ttu::dbc::ExchangeCall call{ttu::dbc::kIdRealtime, "DBC_get_realtimedata_v2_mask", 1, out};
  return ttu::dbc::RunExchange(call, timeoutMs, [req, mask](const char *tok, const char *ts) {
    return s_make_getrealtimedata_json_string(req, tok, ts, mask);
  });
}

TTU_API int DBC_get_realtimedata_v2_mask_2(const TDbcRtDataV2 *req, TDbcRtDataV2 *out, int mask,
                                           int timeoutMs) {
  ttu::dbc::ExchangeCall call{ttu::dbc::kIdRealtime, "DBC_get_realtimedata_v2_mask_2", 1, out};
  return ttu::dbc::RunExchange(call, timeoutMs, [req, mask](const char *tok, const char *ts) {
    return s_make_getrealtimedata_json_string_v2(req, tok, ts, mask);
  });
}

TTU_API int DBC_free_realtimedata_v2(TDbcRtDataV2 *data) {
  if (!data) return 1;
  if (data->pDevs) {
    for (int i = 0; i < data->nCount; ++i) {
      free(data->pDevs[i].pPoints);
      data->pDevs[i].pPoints = nullptr;
    }
    free(data->pDevs);
    data->pDevs = nullptr;
  }
  return 1;
}

}  // extern "C"
