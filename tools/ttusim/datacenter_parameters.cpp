// Data-center services: device parameters, kept per device name in the order
// they were first set, and 698-style parameters, kept per source and
// parameter type.
#include <string>
#include <vector>

#include "datacenter.h"
#include "datacenter_state.h"

namespace ttusim {

namespace {

using namespace dc;

// The stored parameter objects of a device (an empty array when none).
Json ParamsOf(Store &store, const char *dev) {
  Json p = Load(store, kParameters, dev);
  if (!cJSON_IsArray(p.get())) p.reset(cJSON_CreateArray());
  return p;
}

int IndexOf(const cJSON *params, const char *name) {
  int i = 0;
  for (const cJSON *e = params->child; e; e = e->next, ++i) {
    const char *n = Text(e, "name");
    if (n && std::string_view(n) == name) return i;
  }
  return -1;
}

// Parameter objects as answered: "name", "val", "dataType", "unit".
cJSON *Answered(const cJSON *p) {
  cJSON *o = cJSON_CreateObject();
  for (const char *m : {"name", "val", "dataType", "unit"}) {
    const char *v = Text(p, m);
    cJSON_AddStringToObject(o, m, v ? v : "");
  }
  return o;
}

// Device blocks of a request: objects naming a known device.
bool KnownDevices(Context &ctx, const cJSON *body) {
  bool ok = body && cJSON_GetArraySize(body) > 0;
  for (const cJSON *d = body ? body->child : nullptr; ok && d; d = d->next) {
    const char *dev = cJSON_IsObject(d) ? Name(d, "dev") : nullptr;
    ok = dev && Array(d, "body") && DeviceKnown(ctx.store, dev);
  }
  return ok;
}

// "body": [{"dev", "body": [parameters]}] for known devices: every parameter
// with "totalcall" "1", else the named ones that exist.
bool GetParameters(Context &ctx, const Request &req, cJSON *answer) {
  cJSON *out = cJSON_AddArrayToObject(answer, "body");
  const cJSON *body = Array(req.root, "body");
  for (const cJSON *d = body ? body->child : nullptr; d; d = d->next) {
    const char *dev = cJSON_IsObject(d) ? Name(d, "dev") : nullptr;
    if (!dev || !DeviceKnown(ctx.store, dev)) continue;
    Json params = ParamsOf(ctx.store, dev);
    cJSON *block = cJSON_CreateObject();
    cJSON_AddStringToObject(block, "dev", dev);
    cJSON *items = cJSON_AddArrayToObject(block, "body");
    const char *total = Text(d, "totalcall");
    if (total && std::string_view(total) == "1") {
      for (const cJSON *p = params->child; p; p = p->next) cJSON_AddItemToArray(items, Answered(p));
    } else {
      const cJSON *names = Array(d, "body");
      for (const cJSON *n = names ? names->child : nullptr; n; n = n->next) {
        const int i = cJSON_IsString(n) ? IndexOf(params.get(), n->valuestring) : -1;
        if (i >= 0) cJSON_AddItemToArray(items, Answered(cJSON_GetArrayItem(params.get(), i)));
      }
    }
    cJSON_AddItemToArray(out, block);
  }
  return true;
}

// Sets named values; a parameter set again keeps its place.
bool SetParameters(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = Array(req.root, "body");
  bool ok = KnownDevices(ctx, body);
  for (const cJSON *d = ok ? body->child : nullptr; ok && d; d = d->next)
    for (const cJSON *p = Array(d, "body")->child; ok && p; p = p->next)
      ok = cJSON_IsObject(p) && Name(p, "name");
  for (const cJSON *d = ok ? body->child : nullptr; d; d = d->next) {
    const char *dev = Text(d, "dev");
    Json params = ParamsOf(ctx.store, dev);
    for (const cJSON *p = Array(d, "body")->child; p; p = p->next) {
      cJSON *kept = cJSON_CreateObject();
      cJSON_AddStringToObject(kept, "name", Text(p, "name"));
      for (const char *m : {"val", "unit"}) {
        const char *v = Text(p, m);
        cJSON_AddStringToObject(kept, m, v ? v : "");
      }
      const char *type = Text(p, "datatype") ? Text(p, "datatype") : Text(p, "dataType");
      cJSON_AddStringToObject(kept, "dataType", type ? type : "");
      const int i = IndexOf(params.get(), Text(p, "name"));
      if (i >= 0)
        cJSON_ReplaceItemInArray(params.get(), i, kept);
      else
        cJSON_AddItemToArray(params.get(), kept);
    }
    ok = Save(ctx.store, kParameters, dev, params.get()) && ok;
  }
  return Status(answer, ok);
}

// Deletes named parameters; an unknown device or name refuses the request.
bool DeleteParameters(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = Array(req.root, "body");
  bool ok = KnownDevices(ctx, body);
  for (const cJSON *d = ok ? body->child : nullptr; ok && d; d = d->next) {
    Json params = ParamsOf(ctx.store, Text(d, "dev"));
    for (const cJSON *n = Array(d, "body")->child; ok && n; n = n->next)
      ok = cJSON_IsString(n) && IndexOf(params.get(), n->valuestring) >= 0;
  }
  for (const cJSON *d = ok ? body->child : nullptr; d; d = d->next) {
    const char *dev = Text(d, "dev");
    Json params = ParamsOf(ctx.store, dev);
    for (const cJSON *n = Array(d, "body")->child; n; n = n->next) {
      const int i = IndexOf(params.get(), n->valuestring);
      if (i >= 0) cJSON_DeleteItemFromArray(params.get(), i);
    }
    Save(ctx.store, kParameters, dev, params.get());
  }
  return Status(answer, ok);
}

std::string Key698(const char *sour, const char *para) { return std::string(sour) + '\n' + para; }

// {"SourType", "body": [{"ParaType", "body"}]}: each body text kept by type.
bool Set698(Context &ctx, const Request &req, cJSON *answer) {
  const char *sour = Text(req.root, "SourType");
  const cJSON *body = Array(req.root, "body");
  bool ok = sour && body && cJSON_GetArraySize(body) > 0;
  for (const cJSON *p = ok ? body->child : nullptr; ok && p; p = p->next)
    ok = cJSON_IsObject(p) && Text(p, "ParaType") && Text(p, "body");
  for (const cJSON *p = ok ? body->child : nullptr; p; p = p->next) {
    Json v(cJSON_CreateObject());
    cJSON_AddStringToObject(v.get(), "SourType", sour);
    cJSON_AddStringToObject(v.get(), "ParaType", Text(p, "ParaType"));
    cJSON_AddStringToObject(v.get(), "body", Text(p, "body"));
    ok = Save(ctx.store, kParams698, Key698(sour, Text(p, "ParaType")), v.get()) && ok;
  }
  return Status(answer, ok);
}

// {"SourType", "ParaType", "body"}: the kept text, or "" when none is kept.
bool Get698(Context &ctx, const Request &req, cJSON *answer) {
  const char *sour = Text(req.root, "SourType");
  const char *para = Text(req.root, "ParaType");
  cJSON_AddStringToObject(answer, "SourType", sour ? sour : "");
  cJSON_AddStringToObject(answer, "ParaType", para ? para : "");
  Json v = sour && para ? Load(ctx.store, kParams698, Key698(sour, para)) : nullptr;
  const char *text = v ? Text(v.get(), "body") : nullptr;
  cJSON_AddStringToObject(answer, "body", text ? text : "");
  return true;
}

// Answer words are those the client's handler table listens on: the 698
// parameters are asked as "698parameter" and answered as "parameter698".
constexpr Service kRows[] = {
    // name               op        request         resp.op   response        handler
    {"getParameter", "get", "parameter", "get", "parameter", GetParameters},
    {"setParameter", "set", "parameter", "set", "parameter", SetParameters},
    {"delParameter", "action", "delParameter", "action", "delParameter", DeleteParameters},
    {"set698Parameter", "set", "698parameter", "set", "parameter698", Set698},
    {"get698Parameter", "get", "698parameter", "get", "parameter698", Get698},
};

}  // namespace

ServiceTable DcParameterServices() { return TableOf(kRows); }

}  // namespace ttusim
