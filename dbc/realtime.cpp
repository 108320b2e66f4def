// Real-time data and reports: active and frozen reports, the change report
// (published on the broadcast topic, nothing awaited), the value-event
// subscription and the three real-time reads, with their answer handlers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbc/handlers.h"
#include "dbc/realtime.h"

namespace ttu::dbc::rt {
namespace {

constexpr int kReportId = 13;
constexpr int kChangeReportId = 14;
constexpr int kSubscribeId = 15;
constexpr int kRealtimeId = 16;

void AddPointNames(cJSON *names, const TDbcRtPoint *points, int count) {
  for (int i = 0; i < count; ++i)
    cJSON_AddItemToArray(names, cJSON_CreateString(Field(points[i].szName).c_str()));
}

// One device object of a read: {<key>: value, "totalcall", "body": names}.
cJSON *ReadDevice(const char (&key)[64], const char (&value)[64], const char (&totalCall)[6],
                  const TDbcRtPoint *points, int count) {
  cJSON *dev = cJSON_CreateObject();
  AddField(dev, Field(key).c_str(), value);
  AddField(dev, "totalcall", totalCall);
  cJSON *names = cJSON_AddArrayToObject(dev, "body");
  if (Field(totalCall) != "1") AddPointNames(names, points, count);
  return dev;
}

// {"token", "timestamp", "data_row": "single", ["mask"], "body": []}.
cJSON *ReadEnvelope(const char *token, const char *timestamp, int mask, cJSON **devices) {
  cJSON *root = Envelope(token, timestamp);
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

// Fixed layout: at most DBC_RT_DEVS_MAX devices of DBC_RT_POINTS_MAX points.
void FillFixed(TDbcRtData *out, const cJSON *body) {
  int devs = 0;
  for (const cJSON *d = body->child; d && devs < DBC_RT_DEVS_MAX; d = d->next) {
    if (!cJSON_IsObject(d)) continue;
    TDbcRtDev *dev = &out->devs[devs];
    const cJSON *name = cJSON_GetObjectItem(d, "dev");
    if (cJSON_IsString(name)) {
      CopyField(dev->szValue, name->valuestring, 64);
      CopyField(dev->szKey, "dev", 3);
    }
    if (const cJSON *points = ArrayMember(d, "body")) {
      int n = 0;
      for (const cJSON *p = points->child; p && n < DBC_RT_POINTS_MAX; p = p->next)
        if (cJSON_IsObject(p)) FillPoint(&dev->points[n++], p);
      dev->nCount = n;
    }
    out->nCount = ++devs;
  }
}

// Allocated layout: every device object and every point of its "body".
bool FillAllocated(TDbcRtDataV2 *out, const cJSON *body) {
  int devs = 0;
  for (const cJSON *d = body->child; d; d = d->next)
    if (cJSON_IsObject(d)) ++devs;
  out->nCount = 0;
  out->pDevs = nullptr;
  if (devs == 0) return true;
  auto *array = static_cast<TDbcRtDevV2 *>(calloc(static_cast<size_t>(devs), sizeof(TDbcRtDevV2)));
  if (!array) return false;
  out->pDevs = array;
  out->nCount = devs;
  int k = 0;
  for (const cJSON *d = body->child; d; d = d->next) {
    if (!cJSON_IsObject(d)) continue;
    TDbcRtDevV2 *dev = &array[k++];
    const cJSON *name = cJSON_GetObjectItem(d, "dev");
    if (cJSON_IsString(name)) {
      CopyField(dev->szValue, name->valuestring, 64);
      CopyField(dev->szKey, "dev", 3);
    }
    const cJSON *points = ArrayMember(d, "body");
    const int n = points ? cJSON_GetArraySize(points) : 0;
    if (n == 0) continue;
    dev->pPoints = static_cast<TDbcRtPoint *>(calloc(static_cast<size_t>(n), sizeof(TDbcRtPoint)));
    if (!dev->pPoints) {
      DBC_free_realtimedata_v2(out);  // nothing half-filled is left to the caller
      return false;
    }
    dev->nCount = n;
    int i = 0;
    for (const cJSON *p = points->child; p; p = p->next, ++i)
      if (cJSON_IsObject(p)) FillPoint(&dev->pPoints[i], p);
  }
  return true;
}

}  // namespace
}  // namespace ttu::dbc::rt

using namespace ttu::dbc::rt;

extern "C" {

char *s_make_activereport_json_string(const TDbcActiveReport *report, const char *token,
                                      const char *timestamp) {
  if (!report) return nullptr;
  cJSON *root = Envelope(token, timestamp);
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
  return Print(root);
}

char *s_make_activereportFreezen_json_string(const TDbcFreezeReport *report, const char *token,
                                             const char *timestamp) {
  if (!report) return nullptr;
  cJSON *root = Envelope(token, timestamp);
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
  return Print(root);
}

char *s_make_changereport_json_string(const TDbcChangeReport *report, const char *token,
                                      const char *timestamp) {
  if (!report) return nullptr;
  cJSON *root = Envelope(token, timestamp);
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
  return Print(root);
}

char *s_make_appsub_json_string(const TDbcAppSub *sub, const char *token, const char *timestamp) {
  if (!sub) return nullptr;
  cJSON *root = Envelope(token, timestamp);
  if (!root) return nullptr;
  cJSON *body = cJSON_AddObjectToObject(root, "body");
  const std::string topic =
      "database/notify/event/" + Field(sub->szTopicLevel4) + "/" + Field(sub->szTopicLevel5);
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
      cJSON_AddItemToArray(names, cJSON_CreateString(Field(dev.szNames[i]).c_str()));
    cJSON_AddItemToArray(devs, obj);
  }
  return Print(root);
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
  return Print(root);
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
  return Print(root);
}

// Answers to the reports (row 47 takes every set answer no earlier row names).
int32_t s_database_notifydatareport_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                            TDbcRespSlot *slot) {
  if (Waiting(tag, slot, kReportId) && check_database_respone_ok(root)) slot->nResult = 0;
  return 0;
}

int32_t s_database_getsubscribe_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                        TDbcRespSlot *slot) {
  if (Waiting(tag, slot, kSubscribeId) && check_database_respone_ok(root)) slot->nResult = 0;
  return 0;
}

int32_t s_database_getrealtime_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kRealtimeId) || !slot->pOut) return 0;
  const cJSON *body = ArrayMember(root, "body");
  if (!body) {
    puts("mqtt getrealtime json packet error");
    return 0;
  }
  if (tag->nParam == 1) {
    if (!FillAllocated(static_cast<TDbcRtDataV2 *>(slot->pOut), body)) return 0;
  } else {
    FillFixed(static_cast<TDbcRtData *>(slot->pOut), body);
  }
  slot->nResult = 0;
  return 0;
}

TTU_API int DBC_active_report(const TDbcActiveReport *report, const char *modelDev, int timeoutMs) {
  ttu::dbc::ExchangeCall call{kReportId, "DBC_active_report"};
  call.modelDev = modelDev;
  return ttu::dbc::RunExchange(call, timeoutMs, [report](const char *tok, const char *ts) {
    return s_make_activereport_json_string(report, tok, ts);
  });
}

TTU_API int DBC_active_report_freezen(const TDbcFreezeReport *report, const char *modelDev,
                                      int timeoutMs) {
  ttu::dbc::ExchangeCall call{kReportId, "DBC_active_report_freezen"};
  call.modelDev = modelDev;
  return ttu::dbc::RunExchange(call, timeoutMs, [report](const char *tok, const char *ts) {
    return s_make_activereportFreezen_json_string(report, tok, ts);
  });
}

TTU_API int DBC_change_report(const TDbcChangeReport *report, const char *modelDev, int) {
  TDbcClient *client = &sDbcClient;
  if (ttu::dbc::RunState() == 0) return -1;
  char topic[256];
  char token[65];
  char timestamp[32];
  if (s_generate_publish_message_topic(client, kChangeReportId, topic, sizeof topic, modelDev) != 0 ||
      s_generate_message_token(token, sizeof token) != 0 ||
      s_generate_timestamp(timestamp, sizeof timestamp) != 0)
    return -1;
  char *body = s_make_changereport_json_string(report, token, timestamp);
  if (!body) return -1;
  Osl_SemLock(client->hLock);
  const int rc = s_DBC_PublishMqttMsg(client, topic, 0, body, static_cast<int>(strlen(body)), 0);
  Osl_SemUnlock(client->hLock);
  cJSON_free(body);
  return rc;
}

TTU_API int DBC_app_sub(const TDbcAppSub *sub, int timeoutMs) {
  ttu::dbc::ExchangeCall call{kSubscribeId, "DBC_appsub"};
  return ttu::dbc::RunExchange(call, timeoutMs, [sub](const char *tok, const char *ts) {
    return s_make_appsub_json_string(sub, tok, ts);
  });
}

TTU_API int DBC_get_realtimedata_mask(const TDbcRtData *req, TDbcRtData *out, int mask,
                                      int timeoutMs) {
  ttu::dbc::ExchangeCall call{kRealtimeId, "DBC_getrealtimedata", 0, out};
  return ttu::dbc::RunExchange(call, timeoutMs, [req, mask](const char *tok, const char *ts) {
    return s_make_getrealtimedata_json_string(req, tok, ts, mask);
  });
}

TTU_API int DBC_get_realtimedata_v2_mask(const TDbcRtData *req, TDbcRtDataV2 *out, int mask,
                                         int timeoutMs) {
  ttu::dbc::ExchangeCall call{kRealtimeId, "DBC_get_realtimedata_v2_mask", 1, out};
  return ttu::dbc::RunExchange(call, timeoutMs, [req, mask](const char *tok, const char *ts) {
    return s_make_getrealtimedata_json_string(req, tok, ts, mask);
  });
}

TTU_API int DBC_get_realtimedata_v2_mask_2(const TDbcRtDataV2 *req, TDbcRtDataV2 *out, int mask,
                                           int timeoutMs) {
  ttu::dbc::ExchangeCall call{kRealtimeId, "DBC_get_realtimedata_v2_mask_2", 1, out};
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
