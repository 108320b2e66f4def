// The device service (esdk). Its requests put the operator first
// (APP/get/request/esdk/WORD); it answers in the canonical order with source
// and destination exchanged (esdk/APP/JSON/get/response/WORD), which the
// app's standing subscription receives. Success is "statusCode" 200. The
// answers come from documents that the control command "esdk" sets; the
// interface addresses are kept as apps add and delete them.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "documents.h"
#include "service_module.h"
#include "sim_json.h"

namespace ttusim {

namespace {

constexpr const char *kApp = "esdk";

using Doc = Documents::Doc;

// The handlers in kServices are plain functions without access to the Esdk object, so they reach
// its documents through this non-owning pointer. The constructor sets it, which must happen before
// a handler runs.
Documents *g_docs = nullptr;

// These seed the store only where a key is missing, so editing a default does not change a store
// that already holds that document. They also fix which keys the control command accepts.
const Documents::Default kDefaults[] = {
    {"deviceInfo",
     R"({"vendorId":"ttusim","serialNumber":"SIM0000000001","patchVersion":"P1",)"
     R"("hardwareModel":"SIM-TTU","hardwareVersion":"HW1.0","softwareVersion":"SW1.0",)"
     R"("esdkVersion":"1.0.0","ESN":"ESN0000000000001"})"},
    {"resourceInfo",
     R"({"cpu":{"cpuUsage":12,"memUsage":0,"diskUsage":0},)"
     R"("memory":{"cpuUsage":0,"memUsage":35,"diskUsage":0},)"
     R"("disk":{"cpuUsage":0,"memUsage":0,"diskUsage":48}})"},
    {"cellularNetworkInfo",
     R"([{"mno":"SIM-MNO","rsrp":"-90","imsi":"460000000000001","rsrq":"-10",)"
     R"("iccid":"89860000000000000001","mode":"LTE","apn":"cmnet","rssi":"-60","sinr":"12",)"
     R"("rscp":"0","ecio":"0","celluarStatus":"online","ipAddress":"10.0.0.2"}])"},
    {"cellularModuleInfo",
     R"([{"moduleName":"SIM-4G","imei":"860000000000001","firmwareVersion":"FW1.0",)"
     R"("ifName":"ppp0"}])"},
    {"apn", R"([{"apn":"cmnet","priority":1,"userName":"","authMode":"none"}])"},
    // Interface addresses: {"dev", "ip", "prefixLength", "family"}.
    {"ipAddr", R"([{"dev":"eth0","ip":"192.168.1.100","prefixLength":24,"family":"inet"}])"},
};

void SetOk(cJSON *answer) {
  cJSON_AddNumberToObject(answer, "statusCode", 200);
  cJSON_AddStringToObject(answer, "statusDesc", "OK");
}

// Returns true just as a successful handler does, so a handler can end with a refusal in one
// statement; the outcome is carried by statusCode alone.
bool Refuse(cJSON *answer, int code, const char *desc) {
  cJSON_AddNumberToObject(answer, "statusCode", code);
  cJSON_AddStringToObject(answer, "statusDesc", desc);
  return true;
}

// statusCode 200 and "body" = the document.
template <const char *Key>
bool AnswerDoc(Context &, const Request &, cJSON *answer) {
  SetOk(answer);
  // get() returns a separate parsed copy, and release() hands it to the answer, which then frees
  // it.
  cJSON_AddItemToObject(answer, "body", g_docs->get(Key).release());
  return true;
}

// Named arrays are needed because a string literal cannot be a template argument. Each text must
// match a key in kDefaults, or get() returns null and the answer has no body.
constexpr char kDeviceInfo[] = "deviceInfo";
constexpr char kResourceInfo[] = "resourceInfo";
constexpr char kNetworkInfo[] = "cellularNetworkInfo";
constexpr char kModuleInfo[] = "cellularModuleInfo";
constexpr char kApn[] = "apn";

bool SameAddress(const cJSON *a, const char *dev, const char *ip) {
  const char *d = Text(a, "dev"), *i = Text(a, "ip");
  return d && i && !strcmp(d, dev) && !strcmp(i, ip);
}

// {"operation": "add"|"delete", "addr": [{"dev", "ip", "prefixLength", "family"}]}
bool SetIpAddr(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(req.root, "body");
  const char *op = Text(body, "operation");
  const cJSON *addrs = cJSON_GetObjectItemCaseSensitive(body, "addr");
  const bool add = op && !strcmp(op, "add");
  if (!op || (!add && strcmp(op, "delete") != 0) || !cJSON_IsArray(addrs) || !addrs->child)
    return Refuse(answer, 400, "ipAddr needs \"operation\" add or delete and \"addr\"");
  // Checks the whole request before touching the document, because the update below uses dev, ip
  // and prefixLength without testing them again. A delete needs no prefixLength.
  for (const cJSON *a = addrs->child; a; a = a->next) {
    const cJSON *prefix = cJSON_GetObjectItemCaseSensitive(a, "prefixLength");
    if (!Text(a, "dev") || !Text(a, "ip") || (add && !cJSON_IsNumber(prefix)))
      return Refuse(answer, 400, "each address needs \"dev\", \"ip\" and \"prefixLength\"");
  }
  // Filled inside the update and read after it. A non-empty text makes the callback return false,
  // so the request applies completely or not at all: adding a new address together with one
  // already on eth0 answers 409 and stores neither.
  std::string problem;
  g_docs->update("ipAddr", [&](cJSON *list) {
    for (const cJSON *a = addrs->child; a && problem.empty(); a = a->next) {
      const char *dev = Text(a, "dev"), *ip = Text(a, "ip");
      int found = -1, i = 0;
      // Searches the list as already changed by the earlier addresses of this request. Naming one
      // new address twice in an add therefore fails at the second, which finds the first; a
      // repeated delete fails likewise because the entry is gone.
      for (const cJSON *e = list->child; e; e = e->next, ++i)
        if (SameAddress(e, dev, ip)) found = i;
      if (add && found >= 0) problem = std::string(ip) + " is already on " + dev;
      if (!add && found < 0) problem = std::string(ip) + " is not on " + dev;
      if (!problem.empty()) break;
      if (add) {
        cJSON *e = cJSON_CreateObject();
        cJSON_AddStringToObject(e, "dev", dev);
        cJSON_AddStringToObject(e, "ip", ip);
        cJSON_AddNumberToObject(e, "prefixLength",
                                cJSON_GetObjectItemCaseSensitive(a, "prefixLength")->valuedouble);
        const char *family = Text(a, "family");
        cJSON_AddStringToObject(e, "family", family ? family : "inet");
        cJSON_AddItemToArray(list, e);
      } else {
        // found is at least 0 here, since a delete without a match has left the loop above.
        cJSON_DeleteItemFromArray(list, found);
      }
    }
    return problem.empty();
  });
  if (!problem.empty()) return Refuse(answer, 409, problem.c_str());
  // The app name is a view with no terminator of its own, hence the explicit length.
  ctx.log.info("esdk: %s addresses for %.*s", add ? "added" : "deleted",
               static_cast<int>(req.app.size()), req.app.data());
  SetOk(answer);
  return true;
}

// {"dev": [names]}: the addresses of those interfaces (every one for none).
bool GetIpAddr(Context &, const Request &req, cJSON *answer) {
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(req.root, "body");
  const cJSON *devs = cJSON_GetObjectItemCaseSensitive(body, "dev");
  if (devs && !cJSON_IsArray(devs)) return Refuse(answer, 400, "\"dev\" must be a list of names");
  Doc list = g_docs->get("ipAddr");
  cJSON *out = cJSON_CreateArray();
  for (const cJSON *e = list ? list->child : nullptr; e; e = e->next) {
    const char *dev = Text(e, "dev");
    // A missing or empty list of names selects every interface, and the inner loop is then
    // skipped. Entries that are not texts match nothing, and a name without addresses still gives
    // 200, with an empty body if no other name matches.
    bool wanted = !devs || !devs->child;
    for (const cJSON *d = devs ? devs->child : nullptr; d && !wanted; d = d->next)
      wanted = cJSON_IsString(d) && dev && !strcmp(d->valuestring, dev);
    // A deep copy, because list still owns e and frees it on return.
    if (wanted) cJSON_AddItemToArray(out, cJSON_Duplicate(e, 1));
  }
  SetOk(answer);
  cJSON_AddItemToObject(answer, "body", out);
  return true;
}

// ipAddr appears twice as a request word; the operation, set or get, tells the two handlers apart.
constexpr Service kServices[] = {
    // name                  op     request                resp.op  response  handler
    {"deviceInfo", "get", "deviceInfo", "get", nullptr, AnswerDoc<kDeviceInfo>},
    {"resourceInfo", "get", "resourceInfo", "get", nullptr, AnswerDoc<kResourceInfo>},
    {"cellularNetworkInfo", "get", "cellularNetworkInfo", "get", nullptr, AnswerDoc<kNetworkInfo>},
    {"cellularModuleInfo", "get", "cellularModuleInfo", "get", nullptr, AnswerDoc<kModuleInfo>},
    {"apn", "get", "apn", "get", nullptr, AnswerDoc<kApn>},
    {"setIpAddr", "set", "ipAddr", "set", nullptr, SetIpAddr},
    {"getIpAddr", "get", "ipAddr", "get", nullptr, GetIpAddr},
};

class Esdk : public ServiceModule {
 public:
  explicit Esdk(Context &ctx)
      : ServiceModule(ctx, kApp, kServices, std::size(kServices)),
        docs_(ctx.store, kApp,
              std::vector<Documents::Default>(std::begin(kDefaults), std::end(kDefaults))) {
    // docs_ is fully built by now, and as a member it keeps its address for the life of the
    // module.
    g_docs = &docs_;
  }

  std::vector<std::string> filters() const override {
    // In MQTT a trailing # also matches the parent level, so a topic ending in request/esdk
    // arrives too; parse() turns it down for its empty tail.
    return {"+/+/request/esdk/#", "+/+/+/+/request/esdk/#"};
  }

  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    if (name != "esdk") return false;
    // A rejected command still returns true: the name was recognised, and the reason is in *error.
    docs_.command(cmd, ack, error);
    return true;
  }

 protected:
  // APP/OP/request/esdk/WORDS or USER/TERMINAL/APP/OP/request/esdk/WORDS.
  bool parse(std::string_view topic, Request *req) const override {
    // For example, app1/set/request/esdk/ipAddr gives app "app1", op "set" and words "ipAddr". The
    // short form is tried first, and the fixed words request and esdk decide which form applies.
    std::string_view lv[6], tail;
    if (SplitTopic(topic, lv, 4, &tail) == 4 && lv[2] == "request" && lv[3] == kApp) {
      req->app = lv[0];
      req->op = lv[1];
    } else if (SplitTopic(topic, lv, 6, &tail) == 6 && lv[4] == "request" && lv[5] == kApp) {
      // The 2 counts the slashes after both levels, so the prefix keeps its trailing slash:
      // u/t/app1/get/request/esdk/apn gives "u/t/".
      req->prefix = topic.substr(0, lv[0].size() + lv[1].size() + 2);
      req->app = lv[2];
      req->op = lv[3];
    } else {
      return false;
    }
    req->words = tail;
    return !req->app.empty() && !tail.empty();
  }

  // Numbers are accepted as well as texts; null, booleans, lists and objects are not.
  bool validToken(const cJSON *token) const override {
    return cJSON_IsString(token) || cJSON_IsNumber(token);
  }

  void setStatus(cJSON *answer, const char *text) const override {
    // cJSON's add functions append without replacing, so old fields must go first or the answer
    // would hold duplicate names. The body goes too, so that a failure status carries no data from
    // the handler.
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "statusCode");
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "statusDesc");
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "body");
    cJSON_AddNumberToObject(answer, "statusCode", 500);
    cJSON_AddStringToObject(answer, "statusDesc", text);
  }

 private:
  Documents docs_;
};

}  // namespace

std::unique_ptr<Module> MakeEsdk(Context &ctx) { return std::make_unique<Esdk>(ctx); }

}  // namespace ttusim
