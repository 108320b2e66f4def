// param, realtime, report, soe and history: the values the data center keeps
// per device, read and written through the records of the library's calls.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <ttuapp/dbc.h>
#include <ttuapp/osl.h>

#include "registry.h"

namespace ttuctl {

namespace {

using Assignments = std::vector<std::pair<std::string, std::string>>;

Assignments TakeAssignments(Args &a, size_t max) {
  Assignments list;
  for (const std::string &word : a.rest()) {
    std::string name, value;
    SplitAssignment(word, &name, &value);
    list.emplace_back(std::move(name), std::move(value));
  }
  if (list.empty()) throw UsageError{"missing NAME=VALUE"};
  if (list.size() > max) throw UsageError{"at most " + std::to_string(max) + " values at once"};
  return list;
}

// A parameter read of one device: every parameter, or the names given.
std::unique_ptr<TDbcParam> ParamRequest(const std::string &dev,
                                        const std::vector<std::string> &names) {
  if (names.size() > DBC_PARAM_ITEMS_MAX)
    throw UsageError{"at most " + std::to_string(DBC_PARAM_ITEMS_MAX) + " names at once"};
  auto req = std::make_unique<TDbcParam>();
  req->nCount = 1;
  TDbcParamDev &d = req->devs[0];
  Put(d.szDev, dev, "DEV");
  Put(d.szTotalCall, names.empty() ? "1" : "0", "totalcall");
  d.nCount = static_cast<int32_t>(names.size());
  for (size_t i = 0; i < names.size(); ++i) Put(d.params[i].szName, names[i], "NAME");
  return req;
}

// Reads the parameters; a device the answer does not list ends the run.
std::unique_ptr<TDbcParam> ReadParams(Session &s, const TDbcParam &req, const std::string &dev,
                                      const std::string &what) {
  auto out = std::make_unique<TDbcParam>();
  s.check(DBC_get_parameter(&req, out.get(), s.timeout()), what);
  if (out->nCount < 1) throw Failure{kExitRefused, what + ": dataCenter knows no device " + dev};
  return out;
}

void PrintParams(Session &s, const std::string &dev, const TDbcParamDev &d) {
  const int n = Clamp(d.nCount, DBC_PARAM_ITEMS_MAX);
  if (s.out().json()) {
    Json doc(cJSON_CreateObject());
    AddText(doc.get(), "dev", dev);
    cJSON *list = cJSON_AddArrayToObject(doc.get(), "params");
    for (int i = 0; i < n; ++i) {
      cJSON *o = cJSON_CreateObject();
      AddText(o, "name", Field(d.params[i].szName));
      AddText(o, "value", Field(d.params[i].szVal));
      AddText(o, "dataType", Field(d.params[i].szDataType));
      cJSON_AddItemToArray(list, o);
    }
    s.out().document(doc.get());
    return;
  }
  Table t{{"name", "value", "type"}, {}};
  for (int i = 0; i < n; ++i)
    t.add({Field(d.params[i].szName), Field(d.params[i].szVal), Field(d.params[i].szDataType)});
  s.out().table(t);
}

void ParamGet(Session &s, Args &a) {
  const std::string dev = a.take("DEV");
  const auto req = ParamRequest(dev, a.rest());
  s.dataCenter();
  const auto out = ReadParams(s, *req, dev, "param get " + dev);
  PrintParams(s, dev, out->devs[0]);
}

// Reads the parameters named first, so that each keeps the data type the
// data center holds for it. Units cannot be kept: the read answers none, and
// the write sends the (empty) unit of the record.
void ParamSet(Session &s, Args &a) {
  const std::string dev = a.take("DEV");
  const Assignments values = TakeAssignments(a, DBC_PARAM_ITEMS_MAX);
  std::vector<std::string> names;
  for (const auto &v : values) names.push_back(v.first);
  const auto query = ParamRequest(dev, names);
  auto req = std::make_unique<TDbcParam>();
  req->nCount = 1;
  TDbcParamDev &d = req->devs[0];
  Put(d.szDev, dev, "DEV");
  d.nCount = static_cast<int32_t>(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    Put(d.params[i].szName, values[i].first, "NAME");
    Put(d.params[i].szVal, values[i].second, "VALUE");
  }

  const std::string what = "param set " + dev;
  s.dataCenter();
  const auto known = ReadParams(s, *query, dev, what);
  std::map<std::string, const TDbcParamItem *> held;
  const TDbcParamDev &k = known->devs[0];
  for (int i = 0; i < Clamp(k.nCount, DBC_PARAM_ITEMS_MAX); ++i)
    held[Field(k.params[i].szName)] = &k.params[i];
  for (int i = 0; i < d.nCount; ++i) {
    auto it = held.find(Field(d.params[i].szName));
    if (it == held.end()) continue;
    memcpy(d.params[i].szDataType, it->second->szDataType, sizeof d.params[i].szDataType);
  }
  s.check(DBC_set_parameter(req.get(), s.timeout()), what);
  PrintParams(s, dev, d);
}

void PrintPoints(Session &s, const std::string &dev, const TDbcRtPoint *points, int n) {
  if (s.out().json()) {
    Json doc(cJSON_CreateObject());
    AddText(doc.get(), "dev", dev);
    cJSON *list = cJSON_AddArrayToObject(doc.get(), "points");
    for (int i = 0; i < n; ++i) {
      cJSON *o = cJSON_CreateObject();
      AddText(o, "name", Field(points[i].szName));
      AddText(o, "value", Field(points[i].szVal));
      AddText(o, "quality", Field(points[i].szQuality));
      AddText(o, "timestamp", Field(points[i].szTimestamp));
      cJSON_AddItemToArray(list, o);
    }
    s.out().document(doc.get());
    return;
  }
  Table t{{"name", "value", "quality", "timestamp"}, {}};
  for (int i = 0; i < n; ++i)
    t.add({Field(points[i].szName), Field(points[i].szVal), Field(points[i].szQuality),
           Field(points[i].szTimestamp)});
  s.out().table(t);
}

// A time text of the history query: a date first, at most 63 characters.
std::string TimeText(const std::string &t, const char *what) {
  bool ok = t.size() >= 10 && t.size() <= 63 && t[4] == '-' && t[7] == '-';
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    ok = ok && i < t.size() && t[i] >= '0' && t[i] <= '9';
  if (!ok) throw UsageError{std::string(what) + " takes a time text such as 2024-05-01T08:00:00Z, "
                            "not '" + t + "'"};
  return t;
}

}  // namespace

void RunParam(Session &s, Args &a) {
  static const Sub subs[] = {{"get", ParamGet}, {"set", ParamSet}};
  RunSub(subs, std::size(subs), "param operation", s, a);
}

void RunRealtime(Session &s, Args &a) {
  const std::string dev = a.take("DEV");
  const std::vector<std::string> names = a.rest();
  if (names.size() > DBC_RT_NAMES_SENT_MAX)
    throw UsageError{"at most " + std::to_string(DBC_RT_NAMES_SENT_MAX) + " points at once"};
  std::vector<TDbcRtPoint> asked(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    memset(&asked[i], 0, sizeof asked[i]);
    Put(asked[i].szName, names[i], "POINT");
  }
  TDbcRtDevV2 d;
  memset(&d, 0, sizeof d);
  Put(d.szKey, "dev", "key");
  Put(d.szValue, dev, "DEV");
  Put(d.szTotalCall, names.empty() ? "1" : "0", "totalcall");
  d.nCount = static_cast<int32_t>(asked.size());
  d.pPoints = asked.empty() ? nullptr : asked.data();
  TDbcRtDataV2 req{1, &d};

  s.dataCenter();
  TDbcRtDataV2 out{0, nullptr};
  const int rc = DBC_get_realtimedata_v2_mask_2(&req, &out, 0, s.timeout());
  std::unique_ptr<TDbcRtDataV2, int (*)(TDbcRtDataV2 *)> release(&out, DBC_free_realtimedata_v2);
  s.check(rc, "realtime " + dev);
  const TDbcRtDevV2 *got = out.nCount > 0 && out.pDevs ? &out.pDevs[0] : nullptr;
  PrintPoints(s, dev, got ? got->pPoints : nullptr, got && got->pPoints ? got->nCount : 0);
}

void RunReport(Session &s, Args &a) {
  const std::string dev = a.take("DEV");
  const Assignments values = TakeAssignments(a, DBC_REPORT_ITEMS_MAX);
  auto report = std::make_unique<TDbcActiveReport>();
  Put(report->szDataRow, "single", "data row");
  char stamp[32] = {0};
  GetTimestampString(stamp, 1);
  report->nCount = static_cast<int32_t>(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    TDbcRtPoint &p = report->items[i];
    Put(p.szName, values[i].first, "NAME");
    Put(p.szVal, values[i].second, "VALUE");
    Put(p.szQuality, "0", "quality");
    Put(p.szTimestamp, stamp, "timestamp");
  }
  char modelDev[128] = {0};
  if (dev.size() > 63) throw UsageError{"DEV is longer than 63 characters"};
  memcpy(modelDev + 64, dev.data(), dev.size());

  const std::string what = "report " + dev;
  s.dataCenter();
  const RegisteredDevice d = LookUpDevice(s, dev, what);
  memcpy(modelDev, d.model.data(), std::min<size_t>(d.model.size(), 63));
  s.check(DBC_active_report(report.get(), modelDev, s.timeout()), what);
  if (s.out().json()) {
    Json doc(cJSON_CreateObject());
    AddText(doc.get(), "dev", dev);
    AddText(doc.get(), "model", d.model);
    cJSON *list = cJSON_AddArrayToObject(doc.get(), "points");
    for (const auto &[name, value] : values) {
      cJSON *o = cJSON_CreateObject();
      AddText(o, "name", name);
      AddText(o, "value", value);
      AddText(o, "timestamp", stamp);
      cJSON_AddItemToArray(list, o);
    }
    s.out().document(doc.get());
  } else {
    s.out().text("reported " + std::to_string(values.size()) + " value" +
                 (values.size() == 1 ? "" : "s") + " of " + dev + " (model " + d.model + ")");
  }
}

void RunSoe(Session &s, Args &a) {
  const std::string last = a.option("last");
  const std::string dev = a.take("DEV");
  a.done();
  const int n = last.empty() ? 0 : PositiveNumber(last, "--last", DBC_SOE_EVENTS_MAX);
  auto out = std::make_unique<TDbcSoeList>();
  int rc;
  if (n > 0) {
    TDbcSoeQueryOne q;
    memset(&q, 0, sizeof q);
    Put(q.szDev, dev, "DEV");
    Put(q.szNumber, std::to_string(n), "N");
    s.dataCenter();
    rc = DBC_get_SOE4(&q, out.get(), s.timeout());
  } else {
    auto q = std::make_unique<TDbcSoeQueryList>();
    Put(q->szTotal, "0", "total");
    q->nCount = 1;
    Put(q->szNames[0], dev, "DEV");
    s.dataCenter();
    rc = DBC_get_SOE1(q.get(), out.get(), s.timeout());
  }
  s.check(rc, "soe " + dev);

  const int count = Clamp(out->nCount, DBC_SOE_EVENTS_MAX);
  Json doc(cJSON_CreateObject());
  AddText(doc.get(), "dev", dev);
  cJSON *records = cJSON_AddArrayToObject(doc.get(), "records");
  Table t{{"timestamp", "event", "model", "occurnum", "source", "end", "data"}, {}};
  for (int i = 0; i < count; ++i) {
    const TDbcSoeEvent &e = out->events[i];
    cJSON *o = cJSON_CreateObject();
    AddText(o, "timestamp", Field(e.szTimestamp));
    AddText(o, "endTimestamp", Field(e.szEndTimestamp));
    AddText(o, "model", Field(e.szModel));
    AddText(o, "dev", Field(e.szDev));
    AddText(o, "event", Field(e.szEvent));
    AddText(o, "occurNum", Field(e.szOccurNum));
    AddText(o, "occurSource", Field(e.szOccurSource));
    cJSON *data = cJSON_AddArrayToObject(o, "data");
    std::string text;
    for (int k = 0; k < Clamp(e.nCount, DBC_SOE_DATA_MAX); ++k) {
      cJSON *v = cJSON_CreateObject();
      AddText(v, "name", Field(e.data[k].szName));
      AddText(v, "value", Field(e.data[k].szVal));
      cJSON_AddItemToArray(data, v);
      text += (text.empty() ? "" : " ") + Field(e.data[k].szName) + "=" + Field(e.data[k].szVal);
    }
    cJSON_AddItemToArray(records, o);
    t.add({Field(e.szTimestamp), Field(e.szEvent), Field(e.szModel), Field(e.szOccurNum),
           Field(e.szOccurSource), Field(e.szEndTimestamp), text});
  }
  if (s.out().json())
    s.out().document(doc.get());
  else
    s.out().table(t);
}

void RunHistory(Session &s, Args &a) {
  const std::string from = a.option("from");
  const std::string to = a.option("to");
  const std::string dev = a.take("DEV");
  if (from.empty()) throw UsageError{"missing --from T"};
  if (to.empty()) throw UsageError{"missing --to T"};
  const std::vector<std::string> names = a.rest();
  if (names.size() > DBC_HIST_NAMES_MAX)
    throw UsageError{"at most " + std::to_string(DBC_HIST_NAMES_MAX) + " points at once"};
  auto q = std::make_unique<TDbcHistQuery1>();
  Put(q->szStartTime, TimeText(from, "--from"), "--from");
  Put(q->szEndTime, TimeText(to, "--to"), "--to");
  Put(q->szDev, dev, "DEV");
  q->nCount = static_cast<int32_t>(names.size());
  for (size_t i = 0; i < names.size(); ++i) Put(q->szNames[i], names[i], "POINT");

  s.dataCenter();
  auto out = std::make_unique<TDbcHistory>();
  s.check(DBC_get_History1Data(q.get(), out.get(), s.timeout()), "history " + dev);

  Json doc(cJSON_CreateObject());
  AddText(doc.get(), "dev", dev);
  cJSON *records = cJSON_AddArrayToObject(doc.get(), "records");
  Table t{{"timestamp", "name", "value"}, {}};
  for (int i = 0; i < Clamp(out->nCount, DBC_HIST_RECORDS_MAX); ++i) {
    const TDbcHistRecord &r = out->records[i];
    cJSON *o = cJSON_CreateObject();
    AddText(o, "timestamp", Field(r.szTimestamp));
    AddText(o, "timeStartGather", Field(r.szTimeStartGather));
    AddText(o, "timeEndGather", Field(r.szTimeEndGather));
    AddText(o, "additionalCheck", Field(r.szAdditionalCheck));
    cJSON *values = cJSON_AddArrayToObject(o, "values");
    for (int k = 0; k < Clamp(r.nCount, DBC_HIST_VALUES_MAX); ++k) {
      cJSON *v = cJSON_CreateObject();
      AddText(v, "name", Field(r.values[k].szName));
      AddText(v, "value", Field(r.values[k].szVal));
      cJSON_AddItemToArray(values, v);
      t.add({Field(r.szTimestamp), Field(r.values[k].szName), Field(r.values[k].szVal)});
    }
    cJSON_AddItemToArray(records, o);
  }
  if (s.out().json())
    s.out().document(doc.get());
  else
    s.out().table(t);
}

}  // namespace ttuctl
