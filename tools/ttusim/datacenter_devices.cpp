// Data-center services: device registration, GUID lookup, the register
// listing, the devices attached to each app and 104 device lists. A device is
// kept under its GUID, which like its device name follows from its model,
// port and address, so registering the same device again keeps both.
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datacenter.h"
#include "datacenter_history.h"
#include "datacenter_state.h"

namespace ttusim {

namespace {

using namespace dc;

uint64_t Fnv1a(std::string_view s, uint64_t h) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

struct Identity {
  std::string guid;
  std::string dev;
};

// GUID "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" and device name "<model>_<12 hex>".
Identity IdentityOf(std::string_view model, std::string_view port, std::string_view addr) {
  std::string key;
  key.append(model).append(1, '\n').append(port).append(1, '\n').append(addr);
  const uint64_t a = Fnv1a(key, 14695981039346656037ull);
  const uint64_t b = Fnv1a(key, a ^ 0x9e3779b97f4a7c15ull);
  char guid[40];
  snprintf(guid, sizeof guid, "%08" PRIx32 "-%04" PRIx32 "-%04" PRIx32 "-%04" PRIx32 "-%012llx",
           static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(a >> 16) & 0xffff,
           static_cast<uint32_t>(a) & 0xffff, static_cast<uint32_t>(b >> 48),
           static_cast<unsigned long long>(b & 0xffffffffffffull));
  char tail[16];
  snprintf(tail, sizeof tail, "_%012llx", static_cast<unsigned long long>((a ^ b) & 0xffffffffffffull));
  return {guid, std::string(model) + tail};
}

// A device object names a known model and has a port and an address.
bool Describes(Context &ctx, const cJSON *o) {
  const char *model = cJSON_IsObject(o) ? Name(o, "model") : nullptr;
  return model && Text(o, "port") && Text(o, "addr") && ModelKnown(ctx.store, model);
}

Identity IdentityOf(const cJSON *o) {
  return IdentityOf(Text(o, "model"), Text(o, "port"), Text(o, "addr"));
}

// Every device record, in registration order.
std::vector<Json> AllDevices(Store &store) {
  std::vector<Json> out;
  for (const auto &kv : store.list(kDevices))
    if (Json j{cJSON_ParseWithLength(kv.second.data(), kv.second.size())}) out.push_back(std::move(j));
  auto seq = [](const Json &j) { return cJSON_GetNumberValue(cJSON_GetObjectItem(j.get(), "seq")); };
  std::stable_sort(out.begin(), out.end(), [&](const Json &x, const Json &y) { return seq(x) < seq(y); });
  return out;
}

double NextSeq(Store &store) {
  double last = 0;
  for (const Json &d : AllDevices(store))
    last = std::max(last, cJSON_GetNumberValue(cJSON_GetObjectItem(d.get(), "seq")));
  return last + 1;
}

void CopyText(cJSON *to, const cJSON *from, const char *name, const char *as = nullptr) {
  const char *v = Text(from, name);
  cJSON_AddStringToObject(to, as ? as : name, v ? v : "");
}

// Registers or updates the device the object describes for app; *seq is the
// next registration number. Returns its identity.
Identity Register(Context &ctx, const cJSON *o, std::string_view app, double *seq,
                  const char *devList = nullptr) {
  Identity id = IdentityOf(o);
  Json old = Load(ctx.store, kDevices, id.guid);
  Json rec(cJSON_CreateObject());
  for (const char *m : {"model", "port", "addr", "desc", "manuID", "manuName", "ProType",
                        "deviceType", "nodeID", "productID"})
    CopyText(rec.get(), o, m);
  if (devList) {
    cJSON_ReplaceItemInObjectCaseSensitive(rec.get(), "ProType",
                                           cJSON_CreateString(Text(o, "protocol") ? Text(o, "protocol") : ""));
    cJSON_AddStringToObject(rec.get(), "devList", devList);
    CopyText(rec.get(), o, "devNo");
  }
  const char *report = Text(o, "isreport");
  cJSON_AddStringToObject(rec.get(), "isreport", report && *report && *report != '0' ? "1" : "0");
  cJSON_AddStringToObject(rec.get(), "appname", std::string(app).c_str());
  cJSON_AddStringToObject(rec.get(), "dev", id.dev.c_str());
  cJSON_AddStringToObject(rec.get(), "guid", id.guid.c_str());
  const cJSON *oldSeq = old ? cJSON_GetObjectItem(old.get(), "seq") : nullptr;
  cJSON_AddNumberToObject(rec.get(), "seq", cJSON_IsNumber(oldSeq) ? oldSeq->valuedouble : (*seq)++);
  Save(ctx.store, kDevices, id.guid, rec.get());
  Json name(cJSON_CreateObject());
  cJSON_AddStringToObject(name.get(), "guid", id.guid.c_str());
  Save(ctx.store, kDeviceNames, id.dev, name.get());
  return id;
}

// Removes a device with its name and parameters; with fromList, also its entry
// in the 104 list it came from.
void Forget(Context &ctx, const std::string &guid, bool fromList) {
  Json rec = Load(ctx.store, kDevices, guid);
  if (!rec) return;
  const char *dev = Text(rec.get(), "dev");
  if (dev) {
    ctx.store.erase(kDeviceNames, dev);
    ctx.store.erase(kParameters, dev);
  }
  const char *list = Text(rec.get(), "devList");
  if (fromList && list) {
    if (Json l = Load(ctx.store, kDevLists, list)) {
      cJSON *devs = cJSON_GetObjectItem(l.get(), "body");
      for (cJSON *k = devs ? devs->child : nullptr, *next; k; k = next) {
        next = k->next;
        const char *g = Text(k, "guid");
        if (g && guid == g) cJSON_Delete(cJSON_DetachItemViaPointer(devs, k));
      }
      Save(ctx.store, kDevLists, list, l.get());
    }
  }
  ctx.store.erase(kDevices, guid);
}

bool SetRegister(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = Array(req.root, "body");
  bool ok = body && cJSON_GetArraySize(body) > 0;
  for (const cJSON *o = body ? body->child : nullptr; ok && o; o = o->next) ok = Describes(ctx, o);
  if (ok) {
    double seq = NextSeq(ctx.store);
    for (const cJSON *o = body->child; o; o = o->next) Register(ctx, o, req.app, &seq);
  }
  return Status(answer, ok);
}

bool Unregister(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = Array(req.root, "body");
  std::vector<std::string> guids;
  bool ok = body && cJSON_GetArraySize(body) > 0;
  for (const cJSON *o = body ? body->child : nullptr; ok && o; o = o->next) {
    ok = cJSON_IsObject(o) && Text(o, "model") && Text(o, "port") && Text(o, "addr");
    if (!ok) break;
    guids.push_back(IdentityOf(o).guid);
    ok = ctx.store.get(kDevices, guids.back()).has_value();
  }
  if (ok)
    for (const std::string &g : guids) Forget(ctx, g, true);
  return Status(answer, ok);
}

// "body": [{"dev", "guid"}] of a registered device, else [].
bool GetGuid(Context &ctx, const Request &req, cJSON *answer) {
  cJSON *body = cJSON_AddArrayToObject(answer, "body");
  const cJSON *o = cJSON_GetArrayItem(Array(req.root, "body"), 0);
  if (!cJSON_IsObject(o) || !Text(o, "model") || !Text(o, "port") || !Text(o, "addr")) return true;
  Json rec = Load(ctx.store, kDevices, IdentityOf(o).guid);
  if (!rec) return true;
  cJSON *d = cJSON_CreateObject();
  CopyText(d, rec.get(), "dev");
  CopyText(d, rec.get(), "guid");
  cJSON_AddItemToArray(body, d);
  return true;
}

// Groups devices in registration order by a key; each group is created by
// make(first device) and receives entry(device) objects in its "body".
template <typename Key, typename Make, typename Entry, typename Keep>
void Grouped(Store &store, cJSON *out, Key key, Make make, Entry entry, Keep keep) {
  std::map<std::string, cJSON *> groups;
  for (const Json &d : AllDevices(store)) {
    if (!keep(d.get())) continue;
    cJSON *&g = groups[key(d.get())];
    if (!g) {
      g = make(d.get());
      cJSON_AddArrayToObject(g, "body");
      cJSON_AddItemToArray(out, g);
    }
    cJSON_AddItemToArray(cJSON_GetObjectItem(g, "body"), entry(d.get()));
  }
}

// Groups by model and port: {"model", "port", "body": [devices]}. A "body"
// naming models (the framework's query) keeps the devices of those models.
bool GetRegister(Context &ctx, const Request &req, cJSON *answer) {
  std::set<std::string> models;
  const cJSON *wanted = Array(req.root, "body");
  for (const cJSON *m = wanted ? wanted->child : nullptr; m; m = m->next)
    if (cJSON_IsString(m)) models.insert(m->valuestring);
  Grouped(
      ctx.store, cJSON_AddArrayToObject(answer, "body"),
      [](const cJSON *d) { return Str(d, "model") + '\n' + Str(d, "port"); },
      [](const cJSON *d) {
        cJSON *g = cJSON_CreateObject();
        CopyText(g, d, "model");
        CopyText(g, d, "port");
        return g;
      },
      [](const cJSON *d) {
        cJSON *e = cJSON_CreateObject();
        for (const char *m : {"dev", "guid", "addr", "appname", "desc", "manuID", "isreport",
                              "manuName", "ProType", "nodeID", "productID", "deviceType"})
          CopyText(e, d, m);
        return e;
      },
      [&](const cJSON *d) { return models.empty() || models.count(Str(d, "model")) > 0; });
  return true;
}

// Groups by the registering app: {"appname", "body": [devices]}.
bool GetAttached(Context &ctx, const Request &, cJSON *answer) {
  Grouped(
      ctx.store, cJSON_AddArrayToObject(answer, "body"),
      [](const cJSON *d) { return Str(d, "appname"); },
      [](const cJSON *d) {
        cJSON *g = cJSON_CreateObject();
        CopyText(g, d, "appname");
        return g;
      },
      [](const cJSON *d) {
        cJSON *e = cJSON_CreateObject();
        for (const char *m : {"model", "dev", "port", "addr", "desc"}) CopyText(e, d, m);
        return e;
      },
      [](const cJSON *) { return true; });
  return true;
}

// A simulated value of a point, repeatable from the device and point names:
// bool 0 or 1, the integer types 0 to 999, anything else with two decimals.
std::string Simulated(const std::string &dev, const std::string &point, std::string type) {
  const uint64_t h = Fnv1a(dev + "/" + point, 14695981039346656037ull);
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  if (type == "bool" || type == "boolean") return std::to_string(h % 2);
  static const std::set<std::string> kIntegers = {"tiny", "short", "int", "long", "utiny", "ushort",
                                                  "uint", "ulong", "int8", "int16", "int32", "int64",
                                                  "uint8", "uint16", "uint32", "uint64"};
  if (kIntegers.count(type)) return std::to_string(h % 1000);
  char text[32];
  snprintf(text, sizeof text, "%.2f", static_cast<double>(h % 100000) / 100.0);
  return text;
}

// A device of a 104 list is acquired as on a terminal: it holds a value for
// every point of its model that holds none yet (reports and the "realtime"
// command replace them).
void SeedValues(Context &ctx, const std::string &dev, const char *model) {
  Json m = Load(ctx.store, kModels, model);
  const cJSON *items = m ? Array(m.get(), "body") : nullptr;
  if (!items) return;
  Json doc = Load(ctx.store, hist::kRealtimeNamespace, dev);
  if (!doc || !Array(doc.get(), "points")) {
    doc.reset(cJSON_CreateObject());
    cJSON_AddArrayToObject(doc.get(), "points");
  }
  if (!Text(doc.get(), "model")) cJSON_AddStringToObject(doc.get(), "model", model);
  cJSON *points = cJSON_GetObjectItemCaseSensitive(doc.get(), "points");
  std::set<std::string> held;
  for (const cJSON *p = points->child; p; p = p->next) held.insert(Str(p, "name"));
  char ts[32];
  FormatTimestamp(ts);
  for (const cJSON *item = items->child; item; item = item->next) {
    const std::string name = Str(item, "name");
    if (name.empty() || !held.insert(name).second) continue;
    cJSON *p = cJSON_CreateObject();
    cJSON_AddStringToObject(p, "name", name.c_str());
    cJSON_AddStringToObject(p, "val", Simulated(dev, name, Str(item, "type")).c_str());
    cJSON_AddStringToObject(p, "quality", "0");
    cJSON_AddStringToObject(p, "timestamp", ts);
    cJSON_AddItemToArray(points, p);
  }
  Save(ctx.store, hist::kRealtimeNamespace, dev, doc.get());
}

// Registers the devices of 104 lists; a list sent in pages grows by device
// number. Answers "status" and "body": [{"devList", "devNo", "dev"}].
bool SetDevList(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *lists = Array(req.root, "body");
  bool ok = lists != nullptr;
  for (const cJSON *l = lists ? lists->child : nullptr; ok && l; l = l->next) {
    const cJSON *devs = Array(l, "body");
    ok = Name(l, "devList") && devs;
    for (const cJSON *d = devs ? devs->child : nullptr; ok && d; d = d->next)
      ok = Describes(ctx, d) && Name(d, "devNo");
  }
  cJSON *acks = cJSON_CreateArray();
  if (ok) {
    double seq = NextSeq(ctx.store);
    for (const cJSON *l = lists->child; l; l = l->next) {
      const char *name = Text(l, "devList");
      Json rec = Load(ctx.store, kDevLists, name);
      if (!rec) {
        rec.reset(cJSON_CreateObject());
        cJSON_AddStringToObject(rec.get(), "devList", name);
        cJSON_AddArrayToObject(rec.get(), "body");
      }
      cJSON *kept = cJSON_GetObjectItem(rec.get(), "body");
      for (const cJSON *d = Array(l, "body")->child; d; d = d->next) {
        const std::string no = Text(d, "devNo");
        for (cJSON *k = kept->child, *next; k; k = next) {
          next = k->next;
          if (Str(k, "devNo") != no) continue;
          if (Str(k, "guid") != IdentityOf(d).guid) Forget(ctx, Str(k, "guid"), false);
          cJSON_Delete(cJSON_DetachItemViaPointer(kept, k));
        }
        Identity id = Register(ctx, d, req.app, &seq, name);
        SeedValues(ctx, id.dev, Text(d, "model"));
        cJSON *entry = cJSON_Duplicate(d, 1);
        cJSON_AddStringToObject(entry, "dev", id.dev.c_str());
        cJSON_AddStringToObject(entry, "guid", id.guid.c_str());
        cJSON_AddItemToArray(kept, entry);
        cJSON *ack = cJSON_CreateObject();
        cJSON_AddStringToObject(ack, "devList", name);
        cJSON_AddStringToObject(ack, "devNo", no.c_str());
        cJSON_AddStringToObject(ack, "dev", id.dev.c_str());
        cJSON_AddItemToArray(acks, ack);
      }
      Save(ctx.store, kDevLists, name, rec.get());
    }
  }
  // A refusal carries no acknowledgements: the client reads only "body" here.
  Status(answer, ok);
  if (ok)
    cJSON_AddItemToObject(answer, "body", acks);
  else
    cJSON_Delete(acks);
  return true;
}

// Deletes a 104 list and the devices it registered.
bool DeleteDevList(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *first = cJSON_GetArrayItem(Array(req.root, "body"), 0);
  const char *name = cJSON_IsString(first) ? first->valuestring : nullptr;
  Json rec = name ? Load(ctx.store, kDevLists, name) : nullptr;
  if (rec) {
    const cJSON *devs = cJSON_GetObjectItem(rec.get(), "body");
    for (const cJSON *d = devs ? devs->child : nullptr; d; d = d->next) {
      Json dev = Load(ctx.store, kDevices, Str(d, "guid"));
      if (dev && Str(dev.get(), "devList") == name) Forget(ctx, Str(d, "guid"), false);
    }
    ctx.store.erase(kDevLists, name);
  }
  return Status(answer, rec != nullptr);
}

// Answer words are those the client's handler table listens on.
constexpr Service kRows[] = {
    // name            op        request          resp.op   response         handler
    {"guid", "get", "guid", "get", "guid", GetGuid},
    {"getRegister", "get", "devRegister", "get", "devRegister", GetRegister},
    {"setRegister", "set", "devRegister", "set", "devRegister", SetRegister},
    {"devUnregister", "action", "devUnregister", "action", "devUnregister", Unregister},
    {"vT", "get", "vT", "get", "vT", GetAttached},
    {"devList", "set", "devList", "set", "devList", SetDevList},
    {"delDevList", "action", "delDevList", "action", "delDevList", DeleteDevList},
};

}  // namespace

ServiceTable DcDeviceServices() { return TableOf(kRows); }

}  // namespace ttusim

namespace ttusim {

// {"models": [{"model", "points": N}], "devices": [records in registration
// order], and with "model" M also "model": {"model": M, "found", and the page
// of its points as "body"}}.
void DcDevicesView(Context &ctx, const ViewQuery &query, cJSON *out) {
  const std::string wanted = query.text("model");
  cJSON *models = cJSON_AddArrayToObject(out, "models");
  for (const auto &kv : ctx.store.list(kModels)) {
    Json model(cJSON_ParseWithLength(kv.second.data(), kv.second.size()));
    const cJSON *items = model ? Array(model.get(), "body") : nullptr;
    cJSON *m = cJSON_CreateObject();
    cJSON_AddStringToObject(m, "model", kv.first.c_str());
    cJSON_AddNumberToObject(m, "points", items ? cJSON_GetArraySize(items) : 0);
    cJSON_AddItemToArray(models, m);
  }
  cJSON *devices = cJSON_AddArrayToObject(out, "devices");
  for (Json &d : AllDevices(ctx.store)) {
    cJSON_DeleteItemFromObjectCaseSensitive(d.get(), "seq");
    cJSON_AddItemToArray(devices, d.release());
  }
  if (wanted.empty()) return;
  cJSON *detail = cJSON_AddObjectToObject(out, "model");
  cJSON_AddStringToObject(detail, "model", wanted.c_str());
  Json model = Load(ctx.store, kModels, wanted);
  cJSON_AddBoolToObject(detail, "found", model != nullptr);
  AddPage(model ? Array(model.get(), "body") : nullptr, query, detail, "body");
}

}  // namespace ttusim
