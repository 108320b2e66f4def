// The OS management service's commands: registration, device, power,
// network, container, app, route, SNTP and traffic information answered from
// documents that the control command "os" sets, and the clock and reboot
// requests recorded. Success is "statusCode" 0.
#include "os_system.h"
#include "sim_json.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace ttusim {

namespace {

using Doc = Documents::Doc;

// Set by OsDocuments() and used by the handlers without a null check, so OsDocuments() must have
// run before the first command is dispatched.
Documents *g_docs = nullptr;

// The key of each row is the literal that the handlers pass to get(), update() or record(), so a
// renamed key must change in both places. The handlers also rely on the shapes: "registered" maps
// an app name to its entry, "routes" maps an interface to an array, and "apps" is an array of
// objects.
const Documents::Default kDefaults[] = {
    {"registered", "{}"},
    {"devInfo",
     R"({"vendorId":"ttusim","devSn":"SIMDEV0001","esn":"ESN0000000000001","osName":"SimOS",)"
     R"("osVer":"1.0","osPatchVer":"P1","osKernelVer":"5.10","hardwareModel":"SIM-TTU",)"
     R"("hardwareVersion":"HW1.0","maunfDate":"2024-01-01","cpuFreq":1000,"cpuCoreNumber":4,)"
     R"("cpuArch":"armv7l","cpuCache":512,"diskSize":8192,"memSize":1024,"virtMemSize":2048})"},
    {"powerStatus", R"({"status":1})"},
    {"ethCfg",
     R"({"ifName":"eth0","mode":0,"ip":"192.168.1.100","netMask":"255.255.255.0",)"
     R"("gateway":"192.168.1.1","mac":"02:00:00:00:00:01"})"},
    {"containers",
     R"([{"id":"c1","name":"c1","status":"running","cpu_num":1,"mem_limit":"512M",)"
     R"("disk_limit":"1G","mount_dir":"/data","dev":"/dev/ttyS1","cpu_usage":5.5,)"
     R"("mem_usage":20,"disk_usage":10,"ip":"172.17.0.2","img_name":"base",)"
     R"("create_time":"2024-01-01T00:00:00","start_time":"2024-01-01T00:00:10",)"
     R"("run_time":3600,"app_path":"/app"}])"},
    {"apps",
     R"([{"appId":1,"appName":"app1","container":"c1","appVer":"1.0.0","appHash":"a1",)"
     R"("isEnable":1,"appStatus":1,"appCpuUsageLmt":50,"appCpuUsage":2.5,"appMemUsage":10,)"
     R"("appStartTime":"2024-01-01T00:00:10"},)"
     R"({"appId":2,"appName":"app2","container":"c2","appVer":"2.0.0","appHash":"a2",)"
     R"("isEnable":0,"appStatus":0,"appCpuUsageLmt":50,"appCpuUsage":0,"appMemUsage":0,)"
     R"("appStartTime":""}])"},
    {"routes", R"({"eth0":[{"destIp":"0.0.0.0","netMask":"0.0.0.0","gateway":"192.168.1.1"}]})"},
    {"sntp", R"({"isEnable":1,"sntpAddr":"pool.ntp.org","interval":3600})"},
    {"traffic", R"([{"type":"eth","name":"eth0","sum":1024},{"type":"ppp","name":"ppp0","sum":2048}])"},
    {"timeRequests", "[]"},  // {"app", "setTime"} of every clock request, the latest 64
    {"reboots", "[]"},       // {"app", "delayTime"}
    {"restarts", "[]"},      // {"app"}
};

// Null when the request has no "body". The cJSON lookups and type tests accept null, so BodyText()
// and BodyNumber() then report every member as absent.
const cJSON *Body(const Request &req) { return cJSON_GetObjectItemCaseSensitive(req.root, "body"); }

// The text belongs to the request's JSON tree and lives only as long as that does. A member of
// another type counts as absent, while an empty text is returned as "" and has to be refused by
// the caller where it matters.
const char *BodyText(const Request &req, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(Body(req), name);
  return cJSON_IsString(v) ? v->valuestring : nullptr;
}

// Returns the node instead of a value, so that a caller can tell an absent number from 0.
const cJSON *BodyNumber(const Request &req, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(Body(req), name);
  return cJSON_IsNumber(v) ? v : nullptr;
}

// Adds members without looking for existing ones, so a handler calls it only after its last check
// that can refuse. Calling it before a Failed() would leave two "statusCode" members in the
// answer.
void SetOk(cJSON *answer) {
  cJSON_AddNumberToObject(answer, "statusCode", 0);
  cJSON_AddStringToObject(answer, "statusDesc", "OK");
}

// Returns true just as the success paths do: a refusal is also a finished answer, and the caller
// learns of it from "statusCode". This lets a handler refuse in one return statement.
bool Failed(cJSON *answer, const char *desc) {
  OsSetFailed(answer, desc);
  return true;
}

// statusCode 0 and "body" = the document.
bool AnswerDoc(cJSON *answer, const char *key) {
  // With the default documents, powerStatus answers
  // {"statusCode":0,"statusDesc":"OK","body":{"status":1}}.
  Doc doc = g_docs->get(key);
  SetOk(answer);
  // release() hands the tree to the answer, which frees it from then on. Keeping it in doc as well
  // would free it twice.
  cJSON_AddItemToObject(answer, "body", doc.release());
  return true;
}

// statusCode 0 and "body" = {member: the document}.
bool AnswerWrapped(cJSON *answer, const char *member, Doc doc) {
  // Takes over doc. A null doc becomes an empty array, so the member is present even when there is
  // nothing to list.
  SetOk(answer);
  cJSON *body = cJSON_AddObjectToObject(answer, "body");
  cJSON_AddItemToObject(body, member, doc ? doc.release() : cJSON_CreateArray());
  return true;
}

// Starts a log entry with the requesting app; the caller may add members before recording it.
// req.app is a view without a guaranteed terminator, hence the std::string, and cJSON copies the
// text before that temporary ends.
cJSON *AppEntry(const Request &req) {
  cJSON *e = cJSON_CreateObject();
  cJSON_AddStringToObject(e, "app", std::string(req.app).c_str());
  return e;
}

// ---- Registration -----------------------------------------------------------

bool Register(Context &, const Request &req, cJSON *answer) {
  const char *name = BodyText(req, "name");
  // The name becomes the key in "registered", so an empty one is refused. The version and the date
  // are optional and fall back to 0 and "".
  if (!name || !*name) return Failed(answer, "no name");
  const cJSON *version = BodyNumber(req, "version");
  const char *date = BodyText(req, "releaseDate");
  // Registering a name again replaces its entry, so an app appears once in the list. In both
  // branches the entry passes into the document's tree and must not be freed here.
  g_docs->update("registered", [&](cJSON *all) {
    cJSON *entry = cJSON_CreateObject();
    cJSON_AddNumberToObject(entry, "version", version ? version->valuedouble : 0);
    cJSON_AddStringToObject(entry, "releaseDate", date ? date : "");
    if (cJSON_GetObjectItemCaseSensitive(all, name))
      cJSON_ReplaceItemInObjectCaseSensitive(all, name, entry);
    else
      cJSON_AddItemToObject(all, name, entry);
    return true;
  });
  SetOk(answer);
  return true;
}

bool UnRegister(Context &, const Request &req, cJSON *answer) {
  const char *name = BodyText(req, "name");
  bool removed = false;
  // Without a name the update is skipped and removed stays false, which gives the same refusal as
  // an unknown name. The callback returns false when it found nothing to take out.
  if (name) g_docs->update("registered", [&](cJSON *all) {
      // Detaching first tells whether the entry existed; a plain delete by name reports nothing.
      // The detached node is no longer owned by the document, so it is deleted here, and
      // cJSON_Delete accepts null.
      cJSON *e = cJSON_DetachItemFromObjectCaseSensitive(all, name);
      removed = e != nullptr;
      cJSON_Delete(e);
      return removed;
    });
  if (!removed) return Failed(answer, "not registered");
  SetOk(answer);
  return true;
}

bool GetRegisterList(Context &, const Request &, cJSON *answer) {
  Doc all = g_docs->get("registered");
  cJSON *list = cJSON_CreateArray();
  // The names are the member keys of the object, not values inside the entries. With "a" and "b"
  // registered the body is {"list":["a","b"]}, and with none it is {"list":[]}.
  for (const cJSON *e = all ? all->child : nullptr; e; e = e->next)
    cJSON_AddItemToArray(list, cJSON_CreateString(e->string));
  return AnswerWrapped(answer, "list", Doc(list));
}

bool GetRegisterApp(Context &, const Request &req, cJSON *answer) {
  const char *name = BodyText(req, "name");
  Doc all = g_docs->get("registered");
  // entry points into all, so it is valid only while all lives.
  const cJSON *entry = name ? cJSON_GetObjectItemCaseSensitive(all.get(), name) : nullptr;
  if (!entry) return Failed(answer, "not registered");
  SetOk(answer);
  cJSON *body = cJSON_AddObjectToObject(answer, "body");
  cJSON_AddStringToObject(body, "name", name);
  // The members are duplicated because the originals belong to all, which is freed on return. A
  // member missing from the entry is left out of the body, since cJSON does not add a null item.
  cJSON_AddItemToObject(body, "version",
                        cJSON_Duplicate(cJSON_GetObjectItemCaseSensitive(entry, "version"), 1));
  cJSON_AddItemToObject(body, "releaseDate",
                        cJSON_Duplicate(cJSON_GetObjectItemCaseSensitive(entry, "releaseDate"), 1));
  return true;
}

// ---- Device, power, network ---------------------------------------------------

bool DevInfo(Context &, const Request &, cJSON *answer) { return AnswerDoc(answer, "devInfo"); }
bool PowerStatus(Context &, const Request &, cJSON *answer) {
  return AnswerDoc(answer, "powerStatus");
}
bool GetEthCfg(Context &, const Request &, cJSON *answer) { return AnswerDoc(answer, "ethCfg"); }

bool SetEthCfg(Context &, const Request &req, cJSON *answer) {
  const cJSON *mode = BodyNumber(req, "mode");
  const char *ip = BodyText(req, "ip");
  const char *mask = BodyText(req, "netMask");
  const char *gw = BodyText(req, "gateway");
  // All four are required and checked before the update, so a refused request leaves the
  // configuration as it was.
  if (!mode || !ip || !mask || !gw) return Failed(answer, "setEthCfg needs mode, ip, netMask, gateway");
  g_docs->update("ethCfg", [&](cJSON *cfg) {
    // The old members go first because the cJSON add functions append without replacing; a later
    // lookup would otherwise still find the old value. Members not named here, such as "ifName"
    // and "mac", survive. The default document ends up in the order ifName, mac, mode, ip,
    // netMask, gateway.
    cJSON_DeleteItemFromObjectCaseSensitive(cfg, "mode");
    cJSON_DeleteItemFromObjectCaseSensitive(cfg, "ip");
    cJSON_DeleteItemFromObjectCaseSensitive(cfg, "netMask");
    cJSON_DeleteItemFromObjectCaseSensitive(cfg, "gateway");
    cJSON_AddNumberToObject(cfg, "mode", mode->valuedouble);
    cJSON_AddStringToObject(cfg, "ip", ip);
    cJSON_AddStringToObject(cfg, "netMask", mask);
    cJSON_AddStringToObject(cfg, "gateway", gw);
    return true;
  });
  SetOk(answer);
  return true;
}

// ---- Containers and apps ----------------------------------------------------------

bool GetAppInfo(Context &, const Request &req, cJSON *answer) {
  const char *name = BodyText(req, "appName");
  Doc apps = g_docs->get("apps");
  // The test of name in the loop condition ends the search at once when the request gave none, so
  // that case is also answered with "no such app". The first entry with the name wins: "app1" in
  // the defaults gives container "c1" and appVer "1.0.0".
  for (const cJSON *a = apps ? apps->child : nullptr; name && a; a = a->next) {
    const char *n = Text(a, "appName");
    if (!n || strcmp(n, name) != 0) continue;
    SetOk(answer);
    cJSON *body = cJSON_AddObjectToObject(answer, "body");
    cJSON_AddStringToObject(body, "container", Text(a, "container") ? Text(a, "container") : "");
    cJSON_AddStringToObject(body, "appVer", Text(a, "appVer") ? Text(a, "appVer") : "");
    return true;
  }
  return Failed(answer, "no such app");
}

bool RestartApp(Context &, const Request &req, cJSON *answer) {
  // The request is only recorded under the sender's name. The body is not read and the "apps"
  // document is not touched, so the app's status and start time stay the same.
  g_docs->record("restarts", AppEntry(req));
  SetOk(answer);
  return true;
}

bool GetContainerInfoList(Context &, const Request &, cJSON *answer) {
  return AnswerWrapped(answer, "containerList", g_docs->get("containers"));
}

bool GetAppInfoList(Context &, const Request &req, cJSON *answer) {
  const char *container = BodyText(req, "container");
  Doc apps = g_docs->get("apps");
  cJSON *list = cJSON_CreateArray();
  for (const cJSON *a = apps ? apps->child : nullptr; a; a = a->next) {
    const char *c = Text(a, "container");
    // No container, or an empty one, selects every app. Otherwise the names must be equal, and an
    // app without a container text is passed over: "c1" gives only app1 from the defaults.
    if (container && *container && (!c || strcmp(c, container) != 0)) continue;
    // A deep copy, since the original stays part of apps and is freed with it.
    cJSON_AddItemToArray(list, cJSON_Duplicate(a, 1));
  }
  return AnswerWrapped(answer, "appList", Doc(list));
}

bool GetAppId(Context &, const Request &, cJSON *answer) {
  Doc apps = g_docs->get("apps");
  cJSON *list = cJSON_CreateArray();
  for (const cJSON *a = apps ? apps->child : nullptr; a; a = a->next) {
    cJSON *e = cJSON_CreateObject();
    const char *name = Text(a, "appName");
    cJSON_AddStringToObject(e, "appName", name ? name : "");
    const cJSON *id = cJSON_GetObjectItemCaseSensitive(a, "appId");
    // The id is answered as text whichever way it is stored: the number 1 becomes "1", a text is
    // passed on, and anything else gives "". The std::to_string temporary lasts until the end of
    // the statement, by which time cJSON has copied it.
    cJSON_AddStringToObject(e, "appId", cJSON_IsNumber(id) ? std::to_string(id->valueint).c_str()
                                        : cJSON_IsString(id) ? id->valuestring : "");
    cJSON_AddItemToArray(list, e);
  }
  return AnswerWrapped(answer, "appList", Doc(list));
}

// ---- Routes ----------------------------------------------------------------------

bool GetRoute(Context &, const Request &req, cJSON *answer) {
  const char *iface = BodyText(req, "interface");
  if (!iface || !*iface) return Failed(answer, "no interface");
  Doc routes = g_docs->get("routes");
  const cJSON *list = cJSON_GetObjectItemCaseSensitive(routes.get(), iface);
  // An interface without a route array is not an error: the null Doc makes AnswerWrapped() send
  // "route":[] with statusCode 0. Only a missing or empty interface name is refused.
  return AnswerWrapped(answer, "route", Doc(cJSON_IsArray(list) ? cJSON_Duplicate(list, 1) : nullptr));
}

// The arguments shared by AddRoute() and DelRoute(). The pointers refer to the request's own
// texts, so a RouteArgs must not outlive the request.
struct RouteArgs {
  const char *iface, *dest, *mask, *gw;
  // Must hold before matches() is called, because that compares the request's texts without
  // testing them for null. Only the interface has to be non-empty, as it is used as a key.
  bool ok() const { return iface && *iface && dest && mask && gw; }
  // Routes are equal when all three texts are identical, with no parsing of addresses. The same
  // destination through another gateway is therefore a different route, and a stored entry lacking
  // one of the texts matches nothing.
  bool matches(const cJSON *r) const {
    const char *d = Text(r, "destIp"), *m = Text(r, "netMask"), *g = Text(r, "gateway");
    return d && m && g && !strcmp(d, dest) && !strcmp(m, mask) && !strcmp(g, gw);
  }
};

RouteArgs Route(const Request &req) {
  return {BodyText(req, "interface"), BodyText(req, "destIp"), BodyText(req, "netMask"),
          BodyText(req, "gateway")};
}

bool AddRoute(Context &, const Request &req, cJSON *answer) {
  const RouteArgs r = Route(req);
  if (!r.ok()) return Failed(answer, "addRoute needs interface, destIp, netMask, gateway");
  bool added = false;
  g_docs->update("routes", [&](cJSON *all) {
    cJSON *list = cJSON_GetObjectItemCaseSensitive(all, r.iface);
    // The first route of an interface creates its array, and a value of another type is dropped
    // first so that the key is not there twice. A new array is empty, so the duplicate check below
    // can return false only when the document is unaltered.
    if (!cJSON_IsArray(list)) {
      cJSON_DeleteItemFromObjectCaseSensitive(all, r.iface);
      list = cJSON_AddArrayToObject(all, r.iface);
    }
    for (const cJSON *e = list->child; e; e = e->next)
      if (r.matches(e)) return false;
    cJSON *e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "destIp", r.dest);
    cJSON_AddStringToObject(e, "netMask", r.mask);
    cJSON_AddStringToObject(e, "gateway", r.gw);
    cJSON_AddItemToArray(list, e);
    // Assigns and returns in one step, so the callback's result and the flag read after the update
    // agree.
    return added = true;
  });
  if (!added) return Failed(answer, "route exists");
  SetOk(answer);
  return true;
}

bool DelRoute(Context &, const Request &req, cJSON *answer) {
  const RouteArgs r = Route(req);
  if (!r.ok()) return Failed(answer, "delRoute needs interface, destIp, netMask, gateway");
  bool removed = false;
  g_docs->update("routes", [&](cJSON *all) {
    cJSON *list = cJSON_GetObjectItemCaseSensitive(all, r.iface);
    int i = 0;
    // i counts along with e because cJSON deletes from an array by index.
    for (const cJSON *e = cJSON_IsArray(list) ? list->child : nullptr; e; e = e->next, ++i) {
      if (!r.matches(e)) continue;
      // This frees e, so the callback must return here instead of stepping on to e->next. An array
      // left empty stays under its interface, and GetRoute() then answers an empty list.
      cJSON_DeleteItemFromArray(list, i);
      return removed = true;
    }
    return false;
  });
  if (!removed) return Failed(answer, "no such route");
  SetOk(answer);
  return true;
}

// ---- SNTP, traffic, clock, reboot -----------------------------------------------

bool GetSntpCfg(Context &, const Request &, cJSON *answer) { return AnswerDoc(answer, "sntp"); }

bool SetSntpCfg(Context &, const Request &req, cJSON *answer) {
  const cJSON *enable = BodyNumber(req, "isEnable");
  const char *addr = BodyText(req, "sntpAddr");
  const cJSON *interval = BodyNumber(req, "interval");
  if (!enable || !addr || !interval) return Failed(answer, "setSntpCfg needs isEnable, sntpAddr, interval");
  // Unlike SetEthCfg(), this empties the whole object, so members other than the three below do
  // not survive. The object itself is kept, because the callback can change only what it was
  // handed.
  g_docs->update("sntp", [&](cJSON *cfg) {
    while (cfg->child) cJSON_Delete(cJSON_DetachItemViaPointer(cfg, cfg->child));
    cJSON_AddNumberToObject(cfg, "isEnable", enable->valuedouble);
    cJSON_AddStringToObject(cfg, "sntpAddr", addr);
    cJSON_AddNumberToObject(cfg, "interval", interval->valuedouble);
    return true;
  });
  SetOk(answer);
  return true;
}

bool Traffic(Context &, const Request &, cJSON *answer) { return AnswerDoc(answer, "traffic"); }

// "YYYY-MM-DDThh:mm:ss" exactly.
bool ClockText(const char *t) {
  // In the pattern "d" stands for a digit and every other character for itself.
  static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
  // sizeof counts the terminator, so the length asked for is 19. With the length settled first,
  // the loop can index t by the pattern's positions without running past its end.
  if (!t || strlen(t) != sizeof kShape - 1) return false;
  for (size_t i = 0; kShape[i]; ++i)
    if (kShape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != kShape[i]) return false;
  return true;
}

bool SetTime(Context &ctx, const Request &req, cJSON *answer) {
  const char *t = BodyText(req, "setTime");
  // ClockText() returns false for null, so a missing "setTime" is refused here too and t can be
  // used freely below.
  if (!ClockText(t)) return Failed(answer, "setTime needs YYYY-MM-DDThh:mm:ss");
  cJSON *e = AppEntry(req);
  cJSON_AddStringToObject(e, "setTime", t);
  // Recording and logging are all that happens; the simulator's own clock is not set.
  g_docs->record("timeRequests", e);
  // The app name is a view, so it is printed with an explicit length, which printf takes as an
  // int.
  ctx.log.info("OS-system: %.*s sets the clock to %s", static_cast<int>(req.app.size()),
               req.app.data(), t);
  SetOk(answer);
  return true;
}

bool Reboot(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *delay = BodyNumber(req, "delayTime");
  cJSON *e = AppEntry(req);
  // The delay is optional and recorded as 0 when absent. It is not waited for.
  cJSON_AddNumberToObject(e, "delayTime", delay ? delay->valuedouble : 0);
  g_docs->record("reboots", e);
  ctx.log.info("OS-system: %.*s asks for a reboot", static_cast<int>(req.app.size()), req.app.data());
  SetOk(answer);
  return true;
}

// A new command needs its handler and a row here; OsServiceCount() follows from the array's size.
constexpr Service kServices[] = {
    // name                  op         request                 resp.op     response handler
    {"register", "request", "register", "response", nullptr, Register},
    {"unRegister", "request", "unRegister", "response", nullptr, UnRegister},
    {"getRegisterList", "request", "getRegisterList", "response", nullptr, GetRegisterList},
    {"getRegisterApp", "request", "getRegisterApp", "response", nullptr, GetRegisterApp},
    {"devInfo", "request", "devInfo", "response", nullptr, DevInfo},
    {"powerStatus", "request", "powerStatus", "response", nullptr, PowerStatus},
    {"getEthCfg", "request", "getEthCfg", "response", nullptr, GetEthCfg},
    {"setEthCfg", "request", "setEthCfg", "response", nullptr, SetEthCfg},
    {"getAppInfo", "request", "getAppInfo", "response", nullptr, GetAppInfo},
    {"restartApp", "request", "restartApp", "response", nullptr, RestartApp},
    {"getContainerInfoList", "request", "getContainerInfoList", "response", nullptr,
     GetContainerInfoList},
    {"getAppInfoList", "request", "getAppInfoList", "response", nullptr, GetAppInfoList},
    {"getAppId", "request", "getAppId", "response", nullptr, GetAppId},
    {"getRoute", "request", "getRoute", "response", nullptr, GetRoute},
    {"addRoute", "request", "addRoute", "response", nullptr, AddRoute},
    {"delRoute", "request", "delRoute", "response", nullptr, DelRoute},
    {"getSntpCfg", "request", "getSntpCfg", "response", nullptr, GetSntpCfg},
    {"setSntpCfg", "request", "setSntpCfg", "response", nullptr, SetSntpCfg},
    {"traffic", "request", "traffic", "response", nullptr, Traffic},
    {"setTime", "request", "setTime", "response", nullptr, SetTime},
    {"reboot", "request", "reboot", "response", nullptr, Reboot},
};

}  // namespace

// Appends like SetOk(), so it belongs on an answer that has no status yet. No "body" is added.
void OsSetFailed(cJSON *answer, const char *desc) {
  cJSON_AddNumberToObject(answer, "statusCode", 1);
  cJSON_AddStringToObject(answer, "statusDesc", desc);
}

const Service *OsServices() { return kServices; }

size_t OsServiceCount() { return sizeof kServices / sizeof kServices[0]; }

Documents &OsDocuments(Store &store) {
  // Created once, with the store of the first call; the store argument of later calls is ignored.
  // The object is never deleted, so the returned reference and g_docs stay valid until the process
  // ends.
  static Documents *docs = new Documents(
      store, "OS-system", std::vector<Documents::Default>(std::begin(kDefaults), std::end(kDefaults)));
  g_docs = docs;
  return *docs;
}

}  // namespace ttusim
