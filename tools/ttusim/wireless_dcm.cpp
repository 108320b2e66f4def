// The wireless modem manager (wirelessDCM): per modem module its
// identification, SIM and registration, network, location, APNs, SMS centre
// and the texts sent and received, kept in the store. Success is
// "statusCode" 0; a refusal carries another code and a "statusDesc". The
// "wireless" control command sets what the modules answer and queues
// received texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "canonical_module.h"
#include "sim_json.h"

namespace ttusim {

namespace {

constexpr const char *kApp = "wirelessDCM";
constexpr const char *kNs = "wirelessDCM";  // module number -> module state
constexpr int kDefaultModules = 2;          // modules 1 and 2 exist from the start
constexpr int kSentKept = 100;              // texts sent, the latest kept


std::mutex g_mu;  // every read-modify-write of a module's state

// The state a module starts with.
Json DefaultState(int n) {
  char text[64];
  Json s(cJSON_CreateObject());
  cJSON *info = cJSON_AddObjectToObject(s.get(), "moduleInfo");
  cJSON_AddStringToObject(info, "manufacture", "ttusim");
  snprintf(text, sizeof text, "SIM-LTE-%d", n);
  cJSON_AddStringToObject(info, "moduleName", text);
  snprintf(text, sizeof text, "8600000000000%02d", n % 100);
  cJSON_AddStringToObject(info, "imei", text);
  cJSON_AddStringToObject(info, "fwVersion", "FW1.0.0");
  cJSON_AddStringToObject(info, "hwVersion", "HW1.0");
  cJSON_AddStringToObject(info, "hwReleaseDate", "2024-01-01");
  cJSON_AddNumberToObject(info, "simPlug", 1);
  cJSON *reg = cJSON_AddObjectToObject(s.get(), "netRegInfo");
  snprintf(text, sizeof text, "4600000000000%02d", n % 100);
  cJSON_AddStringToObject(reg, "imsi", text);
  snprintf(text, sizeof text, "898600000000000000%02d", n % 100);
  cJSON_AddStringToObject(reg, "iccid", text);
  snprintf(text, sizeof text, "138000000%02d", n % 100);
  cJSON_AddStringToObject(reg, "cnum", text);
  cJSON_AddNumberToObject(reg, "mnc", 0);
  cJSON_AddNumberToObject(reg, "sysMode", 17);
  cJSON_AddStringToObject(reg, "rssi", "-71");
  cJSON_AddNumberToObject(reg, "srvDomain", 2);
  cJSON_AddNumberToObject(reg, "netType", 4);
  cJSON_AddNumberToObject(reg, "dialStatus", 1);
  cJSON *net = cJSON_AddObjectToObject(s.get(), "netInfo");
  snprintf(text, sizeof text, "10.64.0.%d", n % 250 + 1);
  cJSON_AddStringToObject(net, "ip", text);
  cJSON_AddStringToObject(net, "netMask", "255.255.255.0");
  cJSON_AddStringToObject(net, "gateway", "10.64.0.254");
  cJSON_AddNumberToObject(net, "dialType", 0);
  cJSON *loc = cJSON_AddObjectToObject(s.get(), "location");
  cJSON_AddStringToObject(loc, "utcTime", "080000.00");
  cJSON_AddNumberToObject(loc, "height", 52);
  cJSON *lon = cJSON_AddObjectToObject(loc, "longitude");
  cJSON_AddNumberToObject(lon, "direction", 0);
  cJSON_AddNumberToObject(lon, "degree", 116);
  cJSON_AddStringToObject(lon, "min", "23.4567");
  cJSON *lat = cJSON_AddObjectToObject(loc, "laitude");
  cJSON_AddNumberToObject(lat, "direction", 0);
  cJSON_AddNumberToObject(lat, "degree", 39);
  cJSON_AddStringToObject(lat, "min", "54.3210");
  cJSON *cfg = cJSON_AddObjectToObject(s.get(), "textCfg");
  cJSON_AddNumberToObject(cfg, "textFormat", 0);
  cJSON_AddStringToObject(cfg, "textCenterNum", "+8613800000000");
  cJSON_AddArrayToObject(s.get(), "apns");
  cJSON_AddArrayToObject(s.get(), "sent");
  cJSON_AddArrayToObject(s.get(), "inbox");
  cJSON_AddArrayToObject(s.get(), "firmware");
  cJSON_AddObjectToObject(s.get(), "at");
  cJSON_AddNumberToObject(s.get(), "redials", 0);
  return s;
}

std::string Key(int n) { return std::to_string(n); }

// The module's state; a default one for modules 1..kDefaultModules, null
// for a module that does not exist. Call with g_mu held.
Json Load(Context &ctx, int n) {
  std::optional<std::string> text = ctx.store.get(kNs, Key(n));
  if (text) return Json(cJSON_ParseWithLength(text->data(), text->size()));
  return n >= 1 && n <= kDefaultModules ? DefaultState(n) : nullptr;
}

void Save(Context &ctx, int n, const cJSON *state) {
  char *text = cJSON_PrintUnformatted(state);
  if (text) ctx.store.put(kNs, Key(n), text);
  cJSON_free(text);
}

void Ok(cJSON *answer) {
  cJSON_AddNumberToObject(answer, "statusCode", 0);
  cJSON_AddStringToObject(answer, "statusDesc", "OK");
}

bool Refuse(cJSON *answer, int code, const std::string &desc) {
  cJSON_AddNumberToObject(answer, "statusCode", code);
  cJSON_AddStringToObject(answer, "statusDesc", desc.c_str());
  return true;
}

// A refusal from inside a module handler: nothing to save.
bool Deny(cJSON *answer, int code, const std::string &desc) {
  Refuse(answer, code, desc);
  return false;
}

// Runs fn(state, body, answer) on the module the request names; saves the
// state when fn returns true. Unknown modules and bodies are refused.
template <class Fn>
bool OnModule(Context &ctx, const Request &req, cJSON *answer, Fn fn) {
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(req.root, "body");
  const cJSON *number = Num(body, "moduleNumber");
  if (!cJSON_IsObject(body) || !number) return Refuse(answer, 1, "no \"body\" with \"moduleNumber\"");
  const int n = number->valueint;
  std::lock_guard<std::mutex> g(g_mu);
  Json state = Load(ctx, n);
  if (!state) return Refuse(answer, 1, "module " + std::to_string(n) + " not present");
  if (fn(state.get(), body, answer)) Save(ctx, n, state.get());
  return true;
}

// A copy of one part of the state as the answer's "body".
template <const char *Part>
bool Query(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *, cJSON *a) {
    Ok(a);
    cJSON_AddItemToObject(a, "body",
                          cJSON_Duplicate(cJSON_GetObjectItemCaseSensitive(state, Part), 1));
    return false;
  });
}

constexpr char kModuleInfo[] = "moduleInfo";
constexpr char kNetRegInfo[] = "netRegInfo";
constexpr char kLocation[] = "location";
constexpr char kTextCfg[] = "textCfg";

// The current APN is the one set last.
const char *CurrentApn(const cJSON *state) {
  const cJSON *apns = cJSON_GetObjectItemCaseSensitive(state, "apns");
  int n = cJSON_GetArraySize(apns);
  return n > 0 ? Text(cJSON_GetArrayItem(apns, n - 1), "apnName") : nullptr;
}

bool NetInfo(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *, cJSON *a) {
    Ok(a);
    cJSON *body = cJSON_Duplicate(cJSON_GetObjectItemCaseSensitive(state, "netInfo"), 1);
    const char *apn = CurrentApn(state);
    cJSON_AddStringToObject(body, "apnName", apn ? apn : "");
    cJSON_AddItemToObject(a, "body", body);
    return false;
  });
}

// The password is taken but not kept: the state records only that one was
// given.
bool SetApn(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *b, cJSON *a) {
    const char *name = Text(b, "apnName");
    const cJSON *auth = Num(b, "auth");
    if (!name || !*name || !Text(b, "user") || !Text(b, "passwd") || !auth)
      return Deny(a, 2, "setApn needs \"apnName\", \"user\", \"passwd\" and \"auth\"");
    if (auth->valueint < 0 || auth->valueint > 3) return Deny(a, 2, "\"auth\" must be 0..3");
    cJSON *apns = Sub(state, "apns", cJSON_Array);
    for (cJSON *e = apns->child, *next; e; e = next) {
      next = e->next;
      const char *n = Text(e, "apnName");
      if (n && !strcmp(n, name)) cJSON_Delete(cJSON_DetachItemViaPointer(apns, e));
    }
    cJSON *apn = cJSON_CreateObject();
    cJSON_AddStringToObject(apn, "apnName", name);
    cJSON_AddStringToObject(apn, "user", Text(b, "user"));
    cJSON_AddBoolToObject(apn, "passwdSet", *Text(b, "passwd") != '\0');
    cJSON_AddNumberToObject(apn, "auth", auth->valueint);
    cJSON_AddItemToArray(apns, apn);
    Ok(a);
    return true;
  });
}

bool DelApn(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *b, cJSON *a) {
    const char *name = Text(b, "apnName");
    cJSON *apns = Sub(state, "apns", cJSON_Array);
    for (cJSON *e = apns->child; name && e; e = e->next) {
      const char *n = Text(e, "apnName");
      if (n && !strcmp(n, name)) {
        cJSON_Delete(cJSON_DetachItemViaPointer(apns, e));
        Ok(a);
        return true;
      }
    }
    return Deny(a, 2, std::string("no APN \"") + (name ? name : "") + "\"");
  });
}

bool Redial(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *, cJSON *a) {
    const cJSON *n = Num(state, "redials");
    Set(state, "redials", cJSON_CreateNumber(n ? n->valuedouble + 1 : 1));
    Set(Sub(state, "netRegInfo", cJSON_Object), "dialStatus", cJSON_CreateNumber(1));
    Ok(a);
    return true;
  });
}

// A few commands a modem knows, answers set by the control command first.
std::string AtResponse(const cJSON *state, const std::string &cmd) {
  if (const char *set = Text(cJSON_GetObjectItemCaseSensitive(state, "at"), cmd.c_str())) return set;
  const cJSON *info = cJSON_GetObjectItemCaseSensitive(state, "moduleInfo");
  const cJSON *reg = cJSON_GetObjectItemCaseSensitive(state, "netRegInfo");
  if (cmd == "AT") return "OK";
  if (cmd == "ATI") return std::string(Text(info, "moduleName") ? Text(info, "moduleName") : "") + "\r\nOK";
  if (cmd == "AT+CGSN") return std::string(Text(info, "imei") ? Text(info, "imei") : "") + "\r\nOK";
  if (cmd == "AT+CSQ") {
    const char *rssi = Text(reg, "rssi");
    const int dbm = rssi ? atoi(rssi) : -113;
    const int csq = dbm <= -113 ? 0 : dbm >= -51 ? 31 : (dbm + 113) / 2;
    return "+CSQ: " + std::to_string(csq) + ",99\r\nOK";
  }
  return "ERROR";
}

bool AtCmd(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *b, cJSON *a) {
    const char *cmd = Text(b, "cmd");
    if (!cmd || !*cmd) return Deny(a, 2, "atCmd needs \"cmd\"");
    std::string c(cmd);
    while (!c.empty() && (c.back() == '\r' || c.back() == '\n' || c.back() == ' ')) c.pop_back();
    Ok(a);
    cJSON_AddStringToObject(cJSON_AddObjectToObject(a, "body"), "response", AtResponse(state, c).c_str());
    return false;
  });
}

// The path is recorded; no file is read.
bool UpdateFw(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *b, cJSON *a) {
    const char *path = Text(b, "fwFilePath");
    if (!path || !*path) return Deny(a, 3, "no firmware file");
    cJSON_AddItemToArray(Sub(state, "firmware", cJSON_Array), cJSON_CreateString(path));
    Ok(a);
    return true;
  });
}

bool SetTextCfg(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *b, cJSON *a) {
    const cJSON *format = Num(b, "textFormat");
    const char *centre = Text(b, "textCenterNum");
    if (!format || !centre) return Deny(a, 2, "setTextCfg needs \"textFormat\" and \"textCenterNum\"");
    cJSON *cfg = Sub(state, "textCfg", cJSON_Object);
    Set(cfg, "textFormat", cJSON_CreateNumber(format->valueint));
    Set(cfg, "textCenterNum", cJSON_CreateString(centre));
    Ok(a);
    return true;
  });
}

bool SendText(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *b, cJSON *a) {
    const char *to = Text(b, "receiverNumber");
    const char *text = Text(b, "text");
    if (!to || !*to || !text) return Deny(a, 2, "sendText needs \"receiverNumber\" and \"text\"");
    cJSON *sent = Sub(state, "sent", cJSON_Array);
    cJSON *e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "receiverNumber", to);
    cJSON_AddStringToObject(e, "text", text);
    cJSON_AddItemToArray(sent, e);
    while (cJSON_GetArraySize(sent) > kSentKept) cJSON_DeleteItemFromArray(sent, 0);
    Ok(a);
    return true;
  });
}

// The oldest text received, taken off the inbox.
bool RcvText(Context &ctx, const Request &req, cJSON *answer) {
  return OnModule(ctx, req, answer, [](cJSON *state, const cJSON *, cJSON *a) {
    cJSON *inbox = Sub(state, "inbox", cJSON_Array);
    if (!inbox->child) return Deny(a, 4, "no text received");
    Ok(a);
    cJSON_AddItemToObject(a, "body", cJSON_DetachItemFromArray(inbox, 0));
    return true;
  });
}

constexpr Service kServices[] = {
    // name          op        request       resp.op   response  handler
    {"setApn", "set", "setApn", "set", nullptr, SetApn},
    {"delApn", "action", "delApn", "action", nullptr, DelApn},
    {"redial", "action", "redial", "action", nullptr, Redial},
    {"moduleInfo", "get", "moduleInfo", "get", nullptr, Query<kModuleInfo>},
    {"netRegInfo", "get", "netRegInfo", "get", nullptr, Query<kNetRegInfo>},
    {"netInfo", "get", "netInfo", "get", nullptr, NetInfo},
    {"getLocation", "get", "getLocation", "get", nullptr, Query<kLocation>},
    {"atCmd", "action", "atCmd", "action", nullptr, AtCmd},
    {"updateFw", "action", "updateFw", "action", nullptr, UpdateFw},
    {"setTextCfg", "set", "setTextCfg", "set", nullptr, SetTextCfg},
    {"getTextCfg", "get", "getTextCfg", "get", nullptr, Query<kTextCfg>},
    {"sendText", "action", "sendText", "action", nullptr, SendText},
    {"rcvText", "action", "rcvText", "action", nullptr, RcvText},
};

// Members of the command's objects replace the module's, one by one.
void Merge(cJSON *state, const char *part, const cJSON *from) {
  cJSON *to = Sub(state, part, cJSON_Object);
  for (const cJSON *m = from->child; m; m = m->next)
    if (m->string) Set(to, m->string, cJSON_Duplicate(m, 1));
}

class WirelessDcm : public CanonicalModule {
 public:
  explicit WirelessDcm(Context &ctx) : CanonicalModule(ctx, kApp, kServices, std::size(kServices)) {}

  // {"cmd":"wireless"[,"module":N][,"moduleInfo"|"netRegInfo"|"netInfo"|
  //  "location"|"textCfg"|"at":{...}][,"receive":{"senderNumber","text"} or
  //  an array of them][,"reset":true]}: the ack's "state" is the module's.
  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    if (name != "wireless") return false;
    const cJSON *module = cJSON_GetObjectItemCaseSensitive(cmd, "module");
    if (module && !cJSON_IsNumber(module)) {
      *error = "\"module\" must be a number";
      return true;
    }
    const int n = module ? module->valueint : 1;
    std::lock_guard<std::mutex> g(g_mu);
    Json state = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(cmd, "reset")) ? DefaultState(n)
                                                                              : Load(ctx_, n);
    if (!state) state = DefaultState(n);  // a command brings a module into being
    for (const char *part : {"moduleInfo", "netRegInfo", "netInfo", "location", "textCfg", "at"}) {
      const cJSON *from = cJSON_GetObjectItemCaseSensitive(cmd, part);
      if (from && !cJSON_IsObject(from)) {
        *error = std::string("\"") + part + "\" must be an object";
        return true;
      }
      if (from) Merge(state.get(), part, from);
    }
    const cJSON *receive = cJSON_GetObjectItemCaseSensitive(cmd, "receive");
    cJSON *inbox = Sub(state.get(), "inbox", cJSON_Array);
    const cJSON *texts = cJSON_IsArray(receive) ? receive->child : receive;
    for (const cJSON *t = texts; t; t = cJSON_IsArray(receive) ? t->next : nullptr) {
      if (!Text(t, "senderNumber") || !Text(t, "text")) {
        *error = "\"receive\" texts need \"senderNumber\" and \"text\"";
        return true;
      }
      cJSON *e = cJSON_CreateObject();
      cJSON_AddStringToObject(e, "senderNumber", Text(t, "senderNumber"));
      cJSON_AddStringToObject(e, "text", Text(t, "text"));
      cJSON_AddItemToArray(inbox, e);
    }
    Save(ctx_, n, state.get());
    cJSON_AddItemToObject(ack, "state", state.release());
    return true;
  }

 protected:
  void setStatus(cJSON *answer, const char *text) const override {
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "statusCode");
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "statusDesc");
    cJSON_AddNumberToObject(answer, "statusCode", 1);
    cJSON_AddStringToObject(answer, "statusDesc", text);
  }
};

}  // namespace

std::unique_ptr<Module> MakeWirelessDcm(Context &ctx) { return std::make_unique<WirelessDcm>(ctx); }

}  // namespace ttusim
