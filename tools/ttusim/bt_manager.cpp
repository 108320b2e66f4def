// The Bluetooth manager (btManager): module parameters, port (connection
// slot) settings, the detection mode, the connection list and the data
// sent over connected ports, kept in the store. Members travel at the top
// level of requests and answers; success is the number "status" 0. The
// "ble" control command sets the parameters and the connection list.
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "canonical_module.h"
#include "sim_json.h"

namespace ttusim {

namespace {

constexpr const char *kApp = "btManager";
constexpr const char *kNs = "btManager";
constexpr const char *kKey = "state";
constexpr int kSentKept = 100;  // data sent, the latest kept


std::mutex g_mu;  // every read-modify-write of the state

Json DefaultState() {
  Json s(cJSON_CreateObject());
  cJSON *p = cJSON_AddObjectToObject(s.get(), "param");
  cJSON_AddStringToObject(p, "name", "ttusim-bt");
  cJSON_AddStringToObject(p, "mac", "02:00:00:00:00:01");
  cJSON_AddNumberToObject(p, "power", 0);
  cJSON_AddNumberToObject(p, "Broadcastinterval", 100);
  cJSON_AddNumberToObject(p, "scaninterval", 100);
  cJSON_AddNumberToObject(s.get(), "detectmode", 0);
  cJSON_AddArrayToObject(s.get(), "ports");
  cJSON_AddArrayToObject(s.get(), "connections");
  cJSON_AddArrayToObject(s.get(), "sent");
  return s;
}

Json Load(Context &ctx) {
  std::optional<std::string> text = ctx.store.get(kNs, kKey);
  Json s(text ? cJSON_ParseWithLength(text->data(), text->size()) : nullptr);
  return s ? std::move(s) : DefaultState();
}

void Save(Context &ctx, const cJSON *state) {
  char *text = cJSON_PrintUnformatted(state);
  if (text) ctx.store.put(kNs, kKey, text);
  cJSON_free(text);
}

void Ok(cJSON *answer) {
  cJSON_AddNumberToObject(answer, "status", 0);
  cJSON_AddStringToObject(answer, "statusDesc", "OK");
}

bool Deny(cJSON *answer, int code, const std::string &desc) {
  cJSON_AddNumberToObject(answer, "status", code);
  cJSON_AddStringToObject(answer, "statusDesc", desc.c_str());
  return false;
}

// Runs fn(state, request, answer) under the lock; saves when it returns true.
template <class Fn>
bool OnState(Context &ctx, const Request &req, cJSON *answer, Fn fn) {
  std::lock_guard<std::mutex> g(g_mu);
  Json state = Load(ctx);
  if (fn(state.get(), req.root, answer)) Save(ctx, state.get());
  return true;
}

// The entry of a list whose "port" is n, or null.
cJSON *ByPort(cJSON *list, int n) {
  for (cJSON *e = list ? list->child : nullptr; e; e = e->next) {
    const cJSON *p = Num(e, "port");
    if (p && p->valueint == n) return e;
  }
  return nullptr;
}

constexpr const char *kParamNumbers[] = {"power", "Broadcastinterval", "scaninterval"};

bool ParamSet(Context &ctx, const Request &req, cJSON *answer) {
  return OnState(ctx, req, answer, [](cJSON *state, const cJSON *r, cJSON *a) {
    bool ok = Text(r, "name") && Text(r, "mac");
    for (const char *m : kParamNumbers) ok = ok && Num(r, m);
    if (!ok)
      return Deny(a, 1, "paramSet needs \"name\", \"mac\", \"power\", \"Broadcastinterval\", \"scaninterval\"");
    cJSON *p = Sub(state, "param", cJSON_Object);
    Set(p, "name", cJSON_CreateString(Text(r, "name")));
    Set(p, "mac", cJSON_CreateString(Text(r, "mac")));
    for (const char *m : kParamNumbers) Set(p, m, cJSON_CreateNumber(Num(r, m)->valueint));
    Ok(a);
    return true;
  });
}

bool ParamGet(Context &ctx, const Request &req, cJSON *answer) {
  return OnState(ctx, req, answer, [](cJSON *state, const cJSON *, cJSON *a) {
    Ok(a);
    const cJSON *p = cJSON_GetObjectItemCaseSensitive(state, "param");
    for (const cJSON *m = p ? p->child : nullptr; m; m = m->next)
      if (m->string) cJSON_AddItemToObject(a, m->string, cJSON_Duplicate(m, 1));
    return false;
  });
}

// The pairing password is taken but not kept. The port's slot appears in
// the connection list, not connected until the control command says so.
bool PortSet(Context &ctx, const Request &req, cJSON *answer) {
  return OnState(ctx, req, answer, [](cJSON *state, const cJSON *r, cJSON *a) {
    const cJSON *port = Num(r, "port"), *mode = Num(r, "mode"), *pair = Num(r, "pairmode");
    const char *mac = Text(r, "mac");
    if (!port || !mode || !pair || !mac || !Text(r, "password"))
      return Deny(a, 1, "portSet needs \"port\", \"mode\", \"mac\", \"pairmode\", \"password\"");
    if (port->valueint < 0) return Deny(a, 1, "\"port\" must not be negative");
    cJSON *ports = Sub(state, "ports", cJSON_Array);
    if (cJSON *old = ByPort(ports, port->valueint)) cJSON_Delete(cJSON_DetachItemViaPointer(ports, old));
    cJSON *e = cJSON_CreateObject();
    cJSON_AddNumberToObject(e, "port", port->valueint);
    cJSON_AddNumberToObject(e, "mode", mode->valueint);
    cJSON_AddStringToObject(e, "mac", mac);
    cJSON_AddNumberToObject(e, "pairmode", pair->valueint);
    cJSON_AddBoolToObject(e, "passwordSet", *Text(r, "password") != '\0');
    cJSON_AddItemToArray(ports, e);
    cJSON *conns = Sub(state, "connections", cJSON_Array);
    cJSON *c = ByPort(conns, port->valueint);
    if (!c) {
      c = cJSON_CreateObject();
      cJSON_AddNumberToObject(c, "port", port->valueint);
      cJSON_AddNumberToObject(c, "connect", 0);
      cJSON_AddItemToArray(conns, c);
    }
    Set(c, "mode", cJSON_CreateNumber(mode->valueint));
    Set(c, "mac", cJSON_CreateString(mac));
    Ok(a);
    return true;
  });
}

bool DetectSet(Context &ctx, const Request &req, cJSON *answer) {
  return OnState(ctx, req, answer, [](cJSON *state, const cJSON *r, cJSON *a) {
    const cJSON *mode = Num(r, "detectmode");
    if (!mode) return Deny(a, 1, "detectSet needs \"detectmode\"");
    Set(state, "detectmode", cJSON_CreateNumber(mode->valueint));
    Ok(a);
    return true;
  });
}

bool ConnectInfo(Context &ctx, const Request &req, cJSON *answer) {
  return OnState(ctx, req, answer, [](cJSON *state, const cJSON *, cJSON *a) {
    Ok(a);
    cJSON *body = cJSON_AddArrayToObject(a, "body");
    const cJSON *conns = cJSON_GetObjectItemCaseSensitive(state, "connections");
    for (const cJSON *c = conns ? conns->child : nullptr; c; c = c->next) {
      cJSON *e = cJSON_CreateObject();
      for (const char *m : {"port", "mode", "connect"}) {
        const cJSON *v = Num(c, m);
        cJSON_AddNumberToObject(e, m, v ? v->valueint : 0);
      }
      cJSON_AddStringToObject(e, "mac", Text(c, "mac") ? Text(c, "mac") : "");
      cJSON_AddItemToArray(body, e);
    }
    return false;
  });
}

// Data goes out over a connected port only.
bool SendData(Context &ctx, const Request &req, cJSON *answer) {
  return OnState(ctx, req, answer, [&ctx](cJSON *state, const cJSON *r, cJSON *a) {
    const cJSON *prio = Num(r, "prio"), *port = Num(r, "port");
    const char *data = Text(r, "data");
    if (!prio || !port || !data) return Deny(a, 1, "sendData needs \"prio\", \"port\" and \"data\"");
    const cJSON *c = ByPort(cJSON_GetObjectItemCaseSensitive(state, "connections"), port->valueint);
    const cJSON *connected = c ? Num(c, "connect") : nullptr;
    if (!connected || connected->valueint != 1)
      return Deny(a, 2, "port " + std::to_string(port->valueint) + " not connected");
    cJSON *sent = Sub(state, "sent", cJSON_Array);
    cJSON *e = cJSON_CreateObject();
    cJSON_AddNumberToObject(e, "prio", prio->valueint);
    cJSON_AddNumberToObject(e, "port", port->valueint);
    cJSON_AddStringToObject(e, "data", data);
    cJSON_AddItemToArray(sent, e);
    while (cJSON_GetArraySize(sent) > kSentKept) cJSON_DeleteItemFromArray(sent, 0);
    ctx.log.info("BLE port %d sends %zu characters", port->valueint, strlen(data));
    Ok(a);
    return true;
  });
}

constexpr Service kServices[] = {
    // name          op        request        resp.op   response  handler
    {"paramSet", "set", "paramSet", "set", nullptr, ParamSet},
    {"paramGet", "get", "paramGet", "get", nullptr, ParamGet},
    {"portSet", "set", "portSet", "set", nullptr, PortSet},
    {"detectSet", "set", "detectSet", "set", nullptr, DetectSet},
    {"connectInfo", "get", "connectInfo", "get", nullptr, ConnectInfo},
    {"sendData", "action", "sendData", "action", nullptr, SendData},
};

class BtManager : public CanonicalModule {
 public:
  explicit BtManager(Context &ctx) : CanonicalModule(ctx, kApp, kServices, std::size(kServices)) {}

  // {"cmd":"ble"[,"param":{...}][,"connections":[{"port","mode","connect",
  //  "mac"}...]][,"reset":true]}: the ack's "state" is the manager's.
  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    if (name != "ble") return false;
    const cJSON *param = cJSON_GetObjectItemCaseSensitive(cmd, "param");
    const cJSON *conns = cJSON_GetObjectItemCaseSensitive(cmd, "connections");
    if ((param && !cJSON_IsObject(param)) || (conns && !cJSON_IsArray(conns))) {
      *error = "\"param\" must be an object and \"connections\" an array";
      return true;
    }
    for (const cJSON *c = conns ? conns->child : nullptr; c; c = c->next) {
      if (!cJSON_IsObject(c) || !Num(c, "port")) {
        *error = "each connection needs a number \"port\"";
        return true;
      }
    }
    std::lock_guard<std::mutex> g(g_mu);
    Json state = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(cmd, "reset")) ? DefaultState()
                                                                              : Load(ctx_);
    if (param) {
      cJSON *to = Sub(state.get(), "param", cJSON_Object);
      for (const cJSON *m = param->child; m; m = m->next)
        if (m->string) Set(to, m->string, cJSON_Duplicate(m, 1));
    }
    if (conns) Set(state.get(), "connections", cJSON_Duplicate(conns, 1));
    Save(ctx_, state.get());
    cJSON_AddItemToObject(ack, "state", state.release());
    return true;
  }

 protected:
  void setStatus(cJSON *answer, const char *text) const override {
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "status");
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "statusDesc");
    cJSON_AddNumberToObject(answer, "status", 1);
    cJSON_AddStringToObject(answer, "statusDesc", text);
  }
};

}  // namespace

std::unique_ptr<Module> MakeBtManager(Context &ctx) { return std::make_unique<BtManager>(ctx); }

}  // namespace ttusim
