// Data-center services of the framework's meter-data requests, answered
// from what the other services keep: a meter's reported real-time values,
// its frozen (history) records in "total" or "detail" time mode, the SOE
// records as its events and their counts, the acquisition files, and data
// initialisation (clearing the kept data of a model's devices).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "datacenter.h"
#include "datacenter_history.h"
#include "datacenter_state.h"

namespace ttusim {

namespace {


constexpr size_t kEventsMax = 1000;  // events one request may ask for

const cJSON *ArrayOf(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  return cJSON_IsArray(v) ? v : nullptr;
}

// The one object of the request's "body" array, or null.
const cJSON *BodyObject(const Request &req) {
  const cJSON *body = ArrayOf(req.root, "body");
  const cJSON *one = body ? body->child : nullptr;
  return cJSON_IsObject(one) ? one : nullptr;
}

std::vector<Json> LoadAll(Store &store, const std::string &ns) {
  std::vector<Json> out;
  for (const auto &[key, text] : store.list(ns))
    if (cJSON *j = cJSON_ParseWithLength(text.data(), text.size())) out.emplace_back(j);
  return out;
}

// A whole decimal number of a text member; false when it is none.
bool Whole(const cJSON *obj, const char *name, long long *out) {
  const std::string s = Str(obj, name);
  if (s.empty()) return false;
  char *end = nullptr;
  *out = strtoll(s.c_str(), &end, 10);
  return *end == '\0';
}

void Ok(cJSON *answer) { cJSON_AddStringToObject(answer, "status", "OK"); }

// ---- Real-time values -------------------------------------------------------

// "body": [[{"name", "val", "quality", "timestamp"}...]]: the device's
// reported values as one list; [] for a device that reported nothing.
bool MeterRealtime(Context &ctx, const Request &req, cJSON *answer) {
  Ok(answer);
  cJSON *out = cJSON_AddArrayToObject(answer, "body");
  const std::string dev = Str(BodyObject(req), "dev");
  std::optional<std::string> text = ctx.store.get(hist::kRealtimeNamespace, dev);
  Json doc(text ? cJSON_ParseWithLength(text->data(), text->size()) : nullptr);
  const cJSON *points = ArrayOf(doc.get(), "points");
  if (dev.empty() || !points) return true;
  cJSON *list = cJSON_CreateArray();
  for (const cJSON *p = points->child; p; p = p->next) {
    cJSON *e = cJSON_CreateObject();
    for (const char *m : {"name", "val", "quality", "timestamp"})
      cJSON_AddStringToObject(e, m, Str(p, m).c_str());
    cJSON_AddItemToArray(list, e);
  }
  cJSON_AddItemToArray(out, list);
  return true;
}

// ---- History ----------------------------------------------------------------

// The device's frozen records of the frozen type (any when empty) stamped
// within startTime..endTime, oldest first. With "rseTimeMode" "total"
// (the default) "body" {"dev", "body": [records]} lists each record with
// its times and values; with "detail" one node lists every value of those
// records, each with its record's times. Other modes are refused.
bool MeterHistory(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *root = req.root;
  std::string mode = Str(root, "rseTimeMode");
  if (mode.empty()) mode = "total";
  if (mode != "total" && mode != "detail") {
    cJSON_AddStringToObject(answer, "status", "FAIL");
    return true;
  }
  const std::string dev = Str(BodyObject(req), "dev");
  const std::string type = Str(root, "frozenType");
  const std::string start = Str(root, "startTime"), end = Str(root, "endTime");
  Ok(answer);
  cJSON_AddStringToObject(answer, "resTimeMode", mode.c_str());
  cJSON *body = cJSON_AddObjectToObject(answer, "body");
  cJSON_AddStringToObject(body, "dev", dev.c_str());
  cJSON *out = cJSON_AddArrayToObject(body, "body");
  if (dev.empty()) return true;
  cJSON *detail = nullptr;
  if (mode == "detail") {
    cJSON *node = cJSON_CreateObject();
    cJSON_AddItemToArray(out, node);
    detail = cJSON_AddArrayToObject(node, "body");
  }
  for (const Json &r : LoadAll(ctx.store, hist::HistoryNamespace(dev))) {
    const cJSON *rec = r.get();
    if (!type.empty() && Str(rec, "frozentype") != type) continue;
    if (!hist::InRange(Str(rec, "timestamp"), start, end)) continue;
    const cJSON *values = ArrayOf(rec, "body");
    if (detail) {
      for (const cJSON *v = values ? values->child : nullptr; v; v = v->next) {
        cJSON *e = cJSON_CreateObject();
        cJSON_AddStringToObject(e, "name", Str(v, "name").c_str());
        cJSON_AddStringToObject(e, "val", Str(v, "val").c_str());
        for (const char *m : {"timestamp", "timestartgather", "timeendgather"})
          cJSON_AddStringToObject(e, m, Str(rec, m).c_str());
        cJSON_AddItemToArray(detail, e);
      }
      continue;
    }
    cJSON *e = cJSON_CreateObject();
    for (const char *m : {"timestamp", "timestartgather", "timeendgather"})
      cJSON_AddStringToObject(e, m, Str(rec, m).c_str());
    cJSON *list = cJSON_AddArrayToObject(e, "body");
    for (const cJSON *v = values ? values->child : nullptr; v; v = v->next) {
      cJSON *x = cJSON_CreateObject();
      cJSON_AddStringToObject(x, "name", Str(v, "name").c_str());
      cJSON_AddStringToObject(x, "val", Str(v, "val").c_str());
      cJSON_AddItemToArray(list, x);
    }
    cJSON_AddItemToArray(out, e);
  }
  return true;
}

// ---- Events -----------------------------------------------------------------

// SOE records of the event type (any when empty), and of the device when
// one is named, in the order stored.
std::vector<Json> Events(Context &ctx, const std::string &dev, const std::string &type) {
  std::vector<Json> out;
  for (Json &r : LoadAll(ctx.store, hist::kSoeNamespace)) {
    if (!dev.empty() && Str(r.get(), "dev") != dev) continue;
    if (!type.empty() && Str(r.get(), "event") != type) continue;
    out.push_back(std::move(r));
  }
  return out;
}

// "body": [{"dev", "eventType", "size"}], the count as decimal text.
bool MeterEventCount(Context &ctx, const Request &req, cJSON *answer) {
  const std::string dev = Str(req.root, "dev"), type = Str(req.root, "eventType");
  Ok(answer);
  cJSON *e = cJSON_CreateObject();
  cJSON_AddStringToObject(e, "dev", dev.c_str());
  cJSON_AddStringToObject(e, "eventType", type.c_str());
  cJSON_AddStringToObject(e, "size", std::to_string(Events(ctx, dev, type).size()).c_str());
  cJSON_AddItemToArray(cJSON_AddArrayToObject(answer, "body"), e);
  return true;
}

// The events at positions startPos..endPos (from 0, both included) of the
// event type: {"name", "dev", "id" (the position), "startTime", "endTime",
// "data"}. Malformed or empty ranges give [].
bool MeterEvent(Context &ctx, const Request &req, cJSON *answer) {
  cJSON *out = cJSON_AddArrayToObject(answer, "body");
  const cJSON *range = BodyObject(req);
  long long first = 0, last = 0;
  constexpr long long kPosMax = 1000000000;  // positions beyond any store (and any size_t)
  if (!Whole(range, "startPos", &first) || !Whole(range, "endPos", &last) || first < 0 ||
      last < first || first > kPosMax) {
    cJSON_AddStringToObject(answer, "status", "FAIL");
    return true;
  }
  Ok(answer);
  const std::vector<Json> events = Events(ctx, std::string(), Str(req.root, "eventType"));
  const size_t from = static_cast<size_t>(first);
  const size_t to =
      std::min({events.size(), static_cast<size_t>(std::min(last, kPosMax)) + 1, from + kEventsMax});
  for (size_t i = from; i < to; ++i) {
    const cJSON *rec = events[i].get();
    cJSON *e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "name", Str(rec, "event").c_str());
    cJSON_AddStringToObject(e, "dev", Str(rec, "dev").c_str());
    cJSON_AddStringToObject(e, "id", std::to_string(i).c_str());
    cJSON_AddStringToObject(e, "startTime", Str(rec, "timestamp").c_str());
    cJSON_AddStringToObject(e, "endTime", Str(rec, "endtimestamp").c_str());
    const cJSON *data = cJSON_GetObjectItemCaseSensitive(rec, "data");
    cJSON_AddItemToObject(e, "data", data ? cJSON_Duplicate(data, 1) : cJSON_CreateArray());
    cJSON_AddItemToArray(out, e);
  }
  return true;
}

// ---- Acquisition files ------------------------------------------------------

// By "checkType": 0 serial numbers StartCfgSN..EndCfgSN, 1 "Port", 2
// "AcqAddr" and "Port"; other types select nothing. In serial-number order.
bool AcqFiles(Context &ctx, const Request &req, cJSON *answer) {
  const std::string check = Str(req.root, "checkType");
  const cJSON *sel = BodyObject(req);
  std::vector<std::pair<long long, Json>> hits;
  for (Json &f : LoadAll(ctx.store, hist::kAcqFileNamespace)) {
    long long sn = 0, lo = 0, hi = 0;
    const bool numbered = Whole(f.get(), "CfgSN", &sn);
    bool keep = false;
    if (check == "0")
      keep = numbered && Whole(sel, "StartCfgSN", &lo) && Whole(sel, "EndCfgSN", &hi) && lo <= sn &&
             sn <= hi;
    else if (check == "1")
      keep = !Str(sel, "Port").empty() && Str(f.get(), "Port") == Str(sel, "Port");
    else if (check == "2")
      keep = !Str(sel, "Port").empty() && Str(f.get(), "Port") == Str(sel, "Port") &&
             Str(f.get(), "AcqAddr") == Str(sel, "AcqAddr");
    if (keep) hits.emplace_back(numbered ? sn : 0, std::move(f));
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  Ok(answer);
  cJSON *out = cJSON_AddArrayToObject(answer, "body");
  for (auto &h : hits) cJSON_AddItemToArray(out, h.second.release());
  return true;
}

// ---- Data initialisation ----------------------------------------------------

// The devices of a model: those that reported values of it, those
// registered with it and those of its SOE records.
std::set<std::string> DevicesOf(Context &ctx, const std::string &model) {
  std::set<std::string> devs;
  for (const auto &[dev, text] : ctx.store.list(hist::kRealtimeNamespace)) {
    Json doc(cJSON_ParseWithLength(text.data(), text.size()));
    if (Str(doc.get(), "model") == model) devs.insert(dev);
  }
  for (const Json &d : LoadAll(ctx.store, dc::kDevices))
    if (Str(d.get(), "model") == model) devs.insert(Str(d.get(), "dev"));
  for (const Json &r : LoadAll(ctx.store, hist::kSoeNamespace))
    if (Str(r.get(), "model") == model) devs.insert(Str(r.get(), "dev"));
  devs.erase(std::string());
  return devs;
}

// {"model", "Action": "clear", "data": "realtime" | "history" | "event" |
// "all"}: the kept data of that kind of every device of the model goes.
// An unknown model, action or kind is answered "status" "ERR".
bool InitData(Context &ctx, const Request &req, cJSON *answer) {
  const std::string model = Str(req.root, "model"), action = Str(req.root, "Action");
  const std::string what = Str(req.root, "data");
  const bool all = what == "all";
  const bool known = what == "realtime" || what == "history" || what == "event" || all;
  const std::set<std::string> devs = model.empty() ? std::set<std::string>() : DevicesOf(ctx, model);
  if (action != "clear" || !known || (devs.empty() && !dc::ModelKnown(ctx.store, model))) {
    ctx.log.info("initData refused: model \"%s\", Action \"%s\", data \"%s\"", model.c_str(),
                 action.c_str(), what.c_str());
    cJSON_AddStringToObject(answer, "status", "ERR");
    return true;
  }
  for (const std::string &dev : devs) {
    if (all || what == "realtime") ctx.store.erase(hist::kRealtimeNamespace, dev);
    if (all || what == "history")
      for (const auto &kv : ctx.store.list(hist::HistoryNamespace(dev)))
        ctx.store.erase(hist::HistoryNamespace(dev), kv.first);
  }
  if (all || what == "event") {
    for (const auto &[key, text] : ctx.store.list(hist::kSoeNamespace)) {
      Json rec(cJSON_ParseWithLength(text.data(), text.size()));
      if (devs.count(Str(rec.get(), "dev"))) ctx.store.erase(hist::kSoeNamespace, key);
    }
  }
  Ok(answer);
  return true;
}

constexpr Service kRows[] = {
    // name             op        request            resp.op   response  handler
    {"initData", "action", "initData", "action", nullptr, InitData},
    {"acqFiles", "get", "acqFiles", "get", nullptr, AcqFiles},
    {"meterRealtime", "get", "meterRealtime", "get", nullptr, MeterRealtime},
    {"meterHistory", "get", "meterHistory", "get", nullptr, MeterHistory},
    {"meterEventCount", "get", "meterEventCount", "get", nullptr, MeterEventCount},
    {"meterEvent", "get", "meterEvent", "get", nullptr, MeterEvent},
};

}  // namespace

ServiceTable DcMeterServices() { return TableOf(kRows); }

}  // namespace ttusim
