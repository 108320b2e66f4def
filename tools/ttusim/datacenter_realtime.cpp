// Data-center services: active and frozen reports, real-time reads (with the
// point-member mask), value-event subscriptions and the forwarding of
// broadcast change reports to subscribers; and the --load preset.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "datacenter.h"
#include "datacenter_history.h"
#include "datacenter_state.h"
#include "live.h"

namespace ttusim {
namespace {

using dc::Status;

constexpr const char *kRealtime = hist::kRealtimeNamespace;  // device -> {"model", "points": [...]}
constexpr const char *kSubscriptions = "subscription";  // app + sub_topic -> subscription

// Mask bits of a real-time read: the point members sent besides "name".
constexpr int kMaskVal = 1, kMaskQuality = 2, kMaskTimestamp = 4;

// "MODEL/DEV" (the words after "notification/" for change reports).
void SplitModelDev(std::string_view words, std::string *model, std::string *dev) {
  const size_t slash = words.find('/');
  *model = std::string(words.substr(0, slash));
  *dev = slash == std::string_view::npos ? std::string() : std::string(words.substr(slash + 1));
}

// Points of a stored device by name.
std::unordered_map<std::string, cJSON *> IndexPoints(cJSON *points) {
  std::unordered_map<std::string, cJSON *> index;
  for (cJSON *p = points ? points->child : nullptr; p; p = p->next) index[Str(p, "name")] = p;
  return index;
}

void SetText(cJSON *obj, const char *name, const char *value) {
  if (cJSON_GetObjectItemCaseSensitive(obj, name))
    cJSON_ReplaceItemInObjectCaseSensitive(obj, name, cJSON_CreateString(value));
  else
    cJSON_AddStringToObject(obj, name, value);
}

// Tells the live page the points of dev that now hold new values (all of
// them stored point objects), or that dev was forgotten (none, cleared).
void PostValues(const std::string &dev, const cJSON *model, const std::vector<cJSON *> &points,
                bool cleared = false) {
  if (!Live().enabled()) return;
  Json data(cJSON_CreateObject());
  cJSON_AddStringToObject(data.get(), "dev", dev.c_str());
  cJSON_AddStringToObject(data.get(), "model", cJSON_IsString(model) ? model->valuestring : "");
  if (cleared) cJSON_AddTrueToObject(data.get(), "cleared");
  cJSON *list = cJSON_AddArrayToObject(data.get(), "points");
  for (const cJSON *p : points) cJSON_AddItemToArray(list, cJSON_Duplicate(p, 1));
  Live().post("values", data.get());
}

// Devices loadDev1..loadDevD of model loadModel with points p1..pP.
void EnsureLoad(Context &ctx) {
  static std::once_flag once;
  std::call_once(once, [&ctx] {
    char ts[32];
    FormatTimestamp(ts);
    for (int d = 1; d <= ctx.opt.loadDevices; ++d) {
      Json doc(cJSON_CreateObject());
      cJSON_AddStringToObject(doc.get(), "model", "loadModel");
      cJSON *points = cJSON_AddArrayToObject(doc.get(), "points");
      for (int p = 1; p <= ctx.opt.loadPoints; ++p) {
        cJSON *pt = cJSON_CreateObject();
        cJSON_AddStringToObject(pt, "name", ("p" + std::to_string(p)).c_str());
        cJSON_AddStringToObject(pt, "val", std::to_string(d * 100000 + p).c_str());
        cJSON_AddStringToObject(pt, "quality", "0");
        cJSON_AddStringToObject(pt, "timestamp", ts);
        cJSON_AddItemToArray(points, pt);
      }
      Save(ctx.store, kRealtime, "loadDev" + std::to_string(d), doc.get());
    }
    if (ctx.opt.loadDevices > 0)
      ctx.log.info("loaded %d devices of %d points", ctx.opt.loadDevices, ctx.opt.loadPoints);
  });
}

// APP/dataCenter/JSON/set/request/MODEL/DEV: an active report (values kept
// per device and point) or, with "frozentype", a frozen report (history).
bool Report(Context &ctx, const Request &req, cJSON *answer) {
  EnsureLoad(ctx);
  std::string model, dev;
  SplitModelDev(req.words, &model, &dev);
  if (cJSON_GetObjectItemCaseSensitive(req.root, "frozentype"))
    return Status(answer, hist::StoreFrozenReport(ctx, dev, req.root));
  const cJSON *body = Array(req.root, "body");
  if (!body || dev.empty()) return Status(answer, false);
  Json doc = Load(ctx.store, kRealtime, dev);
  if (!doc || !Array(doc.get(), "points")) {
    doc.reset(cJSON_CreateObject());
    cJSON_AddArrayToObject(doc.get(), "points");
  }
  SetText(doc.get(), "model", model.c_str());
  cJSON *points = cJSON_GetObjectItemCaseSensitive(doc.get(), "points");
  auto index = IndexPoints(points);
  std::vector<cJSON *> touched;
  for (const cJSON *item = body->child; item; item = item->next) {
    const cJSON *name = cJSON_GetObjectItemCaseSensitive(item, "name");
    if (!cJSON_IsString(name)) continue;
    cJSON *&point = index[name->valuestring];
    if (!point) {
      point = cJSON_CreateObject();
      cJSON_AddStringToObject(point, "name", name->valuestring);
      cJSON_AddItemToArray(points, point);
    }
    for (const char *member : {"val", "quality", "timestamp"}) {
      const cJSON *v = cJSON_GetObjectItemCaseSensitive(item, member);
      if (cJSON_IsString(v)) SetText(point, member, v->valuestring);
    }
    touched.push_back(point);
  }
  const bool saved = Save(ctx.store, kRealtime, dev, doc.get());
  if (saved) PostValues(dev, cJSON_GetObjectItemCaseSensitive(doc.get(), "model"), touched);
  return Status(answer, saved);
}

cJSON *AnswerPoint(const cJSON *stored, int mask) {
  cJSON *p = cJSON_CreateObject();
  cJSON_AddStringToObject(p, "name", Str(stored, "name").c_str());
  const bool all = mask == 0;
  if (all || (mask & kMaskVal)) cJSON_AddStringToObject(p, "val", Str(stored, "val").c_str());
  if (all || (mask & kMaskQuality))
    cJSON_AddStringToObject(p, "quality", Str(stored, "quality").c_str());
  if (all || (mask & kMaskTimestamp))
    cJSON_AddStringToObject(p, "timestamp", Str(stored, "timestamp").c_str());
  return p;
}

// The selecting member of a requested device: the first text member other
// than "totalcall" (the library sends "dev").
std::string SelectedDevice(const cJSON *dev) {
  for (const cJSON *m = dev->child; m; m = m->next)
    if (m->string && strcmp(m->string, "totalcall") != 0 && cJSON_IsString(m)) return m->valuestring;
  return std::string();
}

// APP/dataCenter/JSON/get/request/realtime: the reported values by device,
// all points for "totalcall" "1", else the named ones that exist, in the
// order asked.
bool Read(Context &ctx, const Request &req, cJSON *answer) {
  EnsureLoad(ctx);
  const cJSON *m = cJSON_GetObjectItemCaseSensitive(req.root, "mask");
  const int mask = cJSON_IsString(m) ? atoi(m->valuestring) : cJSON_IsNumber(m) ? m->valueint : 0;
  cJSON *out = cJSON_AddArrayToObject(answer, "body");
  const cJSON *body = Array(req.root, "body");
  for (const cJSON *d = body ? body->child : nullptr; d; d = d->next) {
    if (!cJSON_IsObject(d)) continue;
    const std::string name = SelectedDevice(d);
    cJSON *dev = cJSON_CreateObject();
    cJSON_AddStringToObject(dev, "dev", name.c_str());
    cJSON *points = cJSON_AddArrayToObject(dev, "body");
    cJSON_AddItemToArray(out, dev);
    Json doc = Load(ctx.store, kRealtime, name);
    cJSON *stored = doc ? cJSON_GetObjectItemCaseSensitive(doc.get(), "points") : nullptr;
    if (!cJSON_IsArray(stored)) continue;
    if (Str(d, "totalcall") == "1") {
      for (const cJSON *p = stored->child; p; p = p->next)
        cJSON_AddItemToArray(points, AnswerPoint(p, mask));
      continue;
    }
    auto index = IndexPoints(stored);
    const cJSON *names = Array(d, "body");
    for (const cJSON *n = names ? names->child : nullptr; n; n = n->next) {
      if (!cJSON_IsString(n)) continue;
      auto it = index.find(n->valuestring);
      if (it != index.end()) cJSON_AddItemToArray(points, AnswerPoint(it->second, mask));
    }
  }
  return true;
}

// APP/dataCenter/JSON/get/request/subscribe: keeps the app's subscription
// to "database/notify/event/..." for the devices and points listed.
bool Subscribe(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(req.root, "body");
  const std::string topic = Str(body, "sub_topic");
  // The event topic is published as it is: wildcards would be refused.
  if (!cJSON_IsObject(body) || topic.empty() || topic.find_first_of("+#") != std::string::npos)
    return Status(answer, false);
  Json sub(cJSON_CreateObject());
  cJSON_AddStringToObject(sub.get(), "app", std::string(req.app).c_str());
  cJSON_AddStringToObject(sub.get(), "prefix", std::string(req.prefix).c_str());
  cJSON_AddStringToObject(sub.get(), "sub_topic", topic.c_str());
  cJSON_AddStringToObject(sub.get(), "timespan", Str(body, "timespan").c_str());
  cJSON *devs = cJSON_AddArrayToObject(sub.get(), "devs");
  const cJSON *list = Array(body, "body");
  for (const cJSON *d = list ? list->child : nullptr; d; d = d->next) {
    if (!cJSON_IsObject(d)) continue;
    cJSON *entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "dev", Str(d, "dev").c_str());
    const cJSON *names = Array(d, "body");
    cJSON_AddItemToObject(entry, "names", names ? cJSON_Duplicate(names, 1) : cJSON_CreateArray());
    cJSON_AddItemToArray(devs, entry);
  }
  const std::string key = std::string(req.prefix) + std::string(req.app) + "\n" + topic;
  return Status(answer, Save(ctx.store, kSubscriptions, key, sub.get()));
}

// The names a subscription takes of a device: null when it does not take
// the device, an empty array when it takes every point.
const cJSON *SubscribedNames(const cJSON *sub, const std::string &dev, bool *all) {
  const cJSON *devs = Array(sub, "devs");
  *all = !devs || cJSON_GetArraySize(devs) == 0;
  if (*all) return nullptr;
  for (const cJSON *d = devs->child; d; d = d->next) {
    if (Str(d, "dev") != dev) continue;
    const cJSON *names = Array(d, "names");
    *all = !names || cJSON_GetArraySize(names) == 0;
    return names ? names : d;
  }
  return nullptr;
}

bool NameListed(const cJSON *names, const std::string &name) {
  for (const cJSON *n = names->child; n; n = n->next)
    if (cJSON_IsString(n) && name == n->valuestring) return true;
  return false;
}

// APP/Broadcast/JSON/report/notification/MODEL/DEV: forwarded to every
// subscriber of the device, with the subscribed points only. Not answered.
// A forwarded event may land on this very filter (a subscriber "Broadcast",
// or a sub_topic "Broadcast/JSON/report/..."); those are ttusim's own, sent
// as dataCenter, and taking them again would feed them back without end.
bool ChangeReport(Context &ctx, const Request &req, cJSON *) {
  if (req.app == "dataCenter" || req.prefix.substr(0, req.prefix.find('/')) == "dataCenter")
    return false;
  std::string model, dev;
  SplitModelDev(req.words.substr(req.words.find('/') + 1), &model, &dev);
  const cJSON *items = Array(req.root, "body");
  if (!items) return false;
  static std::atomic<uint64_t> events{0};
  for (const auto &[key, text] : ctx.store.list(kSubscriptions)) {
    Json sub(cJSON_ParseWithLength(text.data(), text.size()));
    if (!sub) continue;
    bool all = false;
    const cJSON *names = SubscribedNames(sub.get(), dev, &all);
    if (!all && !names) continue;
    Json event(cJSON_CreateObject());
    char ts[32];
    FormatTimestamp(ts);
    cJSON_AddStringToObject(event.get(), "token", ("event_" + std::to_string(++events)).c_str());
    cJSON_AddStringToObject(event.get(), "timestamp", ts);
    cJSON_AddStringToObject(event.get(), "model", model.c_str());
    cJSON_AddStringToObject(event.get(), "dev", dev.c_str());
    cJSON_AddStringToObject(event.get(), "datatype", Str(req.root, "datatype").c_str());
    cJSON *body = cJSON_AddArrayToObject(event.get(), "body");
    for (const cJSON *it = items->child; it; it = it->next)
      if (cJSON_IsObject(it) && (all || NameListed(names, Str(it, "name"))))
        cJSON_AddItemToArray(body, cJSON_Duplicate(it, 1));
    if (cJSON_GetArraySize(body) == 0) continue;
    const std::string topic =
        Str(sub.get(), "prefix") + "dataCenter/" + Str(sub.get(), "app") + "/" + Str(sub.get(), "sub_topic");
    char *printed = cJSON_PrintUnformatted(event.get());
    if (printed) ctx.conn.publish(topic.c_str(), printed, strlen(printed));
    cJSON_free(printed);
  }
  return false;
}

}  // namespace

// {"cmd":"realtime","dev":D[,"model":M],"points":[{"name":N[,"val":V]
// [,"quality":Q][,"timestamp":T]}]} sets the values later reads answer, as an
// active report would; {"cmd":"realtime","dev":D,"clear":true} forgets the
// device. The ack carries "points", the number the device now holds.
bool DcRealtimeCommand(Context &ctx, std::string_view name, const cJSON *cmd, cJSON *ack,
                       std::string *error) {
  if (name != "realtime") return false;
  EnsureLoad(ctx);
  const cJSON *dev = cJSON_GetObjectItemCaseSensitive(cmd, "dev");
  if (!cJSON_IsString(dev) || !*dev->valuestring) {
    *error = "realtime needs a non-empty string member \"dev\"";
    return true;
  }
  if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(cmd, "clear"))) {
    ctx.store.erase(kRealtime, dev->valuestring);
    PostValues(dev->valuestring, nullptr, {}, true);
    cJSON_AddNumberToObject(ack, "points", 0);
    return true;
  }
  const cJSON *list = Array(cmd, "points");
  const cJSON *model = cJSON_GetObjectItemCaseSensitive(cmd, "model");
  if (!list || (model && !cJSON_IsString(model))) {
    *error = "realtime needs an array \"points\" (and a string \"model\" if any)";
    return true;
  }
  for (const cJSON *p = list->child; p; p = p->next) {
    bool ok = cJSON_IsObject(p) && cJSON_IsString(cJSON_GetObjectItemCaseSensitive(p, "name"));
    for (const char *member : {"val", "quality", "timestamp"}) {
      const cJSON *v = cJSON_GetObjectItemCaseSensitive(p, member);
      ok = ok && (!v || cJSON_IsString(v));
    }
    if (!ok) {
      *error = "each point needs a string \"name\"; \"val\", \"quality\", \"timestamp\" are texts";
      return true;
    }
  }
  Json doc = Load(ctx.store, kRealtime, dev->valuestring);
  if (!doc || !Array(doc.get(), "points")) {
    doc.reset(cJSON_CreateObject());
    cJSON_AddArrayToObject(doc.get(), "points");
  }
  if (model) SetText(doc.get(), "model", model->valuestring);
  cJSON *points = cJSON_GetObjectItemCaseSensitive(doc.get(), "points");
  auto index = IndexPoints(points);
  char ts[32];
  FormatTimestamp(ts);
  std::vector<cJSON *> touched;
  for (const cJSON *p = list->child; p; p = p->next) {
    const char *pointName = cJSON_GetObjectItemCaseSensitive(p, "name")->valuestring;
    cJSON *&point = index[pointName];
    if (!point) {
      point = cJSON_CreateObject();
      cJSON_AddStringToObject(point, "name", pointName);
      cJSON_AddStringToObject(point, "val", "");
      cJSON_AddStringToObject(point, "quality", "0");
      cJSON_AddStringToObject(point, "timestamp", ts);
      cJSON_AddItemToArray(points, point);
    }
    for (const char *member : {"val", "quality", "timestamp"}) {
      const cJSON *v = cJSON_GetObjectItemCaseSensitive(p, member);
      if (cJSON_IsString(v)) SetText(point, member, v->valuestring);
    }
    touched.push_back(point);
  }
  if (!Save(ctx.store, kRealtime, dev->valuestring, doc.get()))
    *error = "store write failed";
  else
    PostValues(dev->valuestring, cJSON_GetObjectItemCaseSensitive(doc.get(), "model"), touched);
  cJSON_AddNumberToObject(ack, "points", cJSON_GetArraySize(points));
  return true;
}

namespace {

constexpr Service kRealtimeServices[] = {
    // name           op        request             resp.op  response     handler
    {"subscribe", "get", "subscribe", "get", "subscribe", Subscribe},
    {"realtime", "get", "realtime", "get", "realtime", Read},
    {"changeReport", "report", "notification/+/+", "report", nullptr, ChangeReport},
    {"report", "set", "+/+", "set", nullptr, Report},
};

}  // namespace

ServiceTable DcRealtimeServices() { return TableOf(kRealtimeServices); }

// Without "dev": {"devices": [{"dev", "model", "points": N}]}. With "dev" D:
// {"dev": D, "model", "found", and the page of its points as "points"}.
void DcValuesView(Context &ctx, const ViewQuery &query, cJSON *out) {
  EnsureLoad(ctx);
  const std::string dev = query.text("dev");
  if (dev.empty()) {
    cJSON *devices = cJSON_AddArrayToObject(out, "devices");
    for (const auto &[name, text] : ctx.store.list(kRealtime)) {
      Json doc(cJSON_ParseWithLength(text.data(), text.size()));
      cJSON *d = cJSON_CreateObject();
      cJSON_AddStringToObject(d, "dev", name.c_str());
      cJSON_AddStringToObject(d, "model", Str(doc.get(), "model").c_str());
      cJSON_AddNumberToObject(d, "points", cJSON_GetArraySize(Array(doc.get(), "points")));
      cJSON_AddItemToArray(devices, d);
    }
    return;
  }
  Json doc = Load(ctx.store, kRealtime, dev);
  cJSON_AddStringToObject(out, "dev", dev.c_str());
  cJSON_AddStringToObject(out, "model", Str(doc.get(), "model").c_str());
  cJSON_AddBoolToObject(out, "found", doc != nullptr);
  AddPage(Array(doc.get(), "points"), query, out, "points");
}

}  // namespace ttusim
