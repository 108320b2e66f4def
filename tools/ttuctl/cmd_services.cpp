// os and esdk: the queries of the OS management service (MQTT_OSS_*) and
// of the device service (MQTT_Get*2, into g_ESDK), printed from the records
// they fill. The calls answer 0 for a time-out and for a refusal alike, so
// the framework's arrival hook keeps a copy of the answer to the request:
// with it, a refusal is told from silence and its status is named.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>

#include "session.h"

namespace ttuctl {

namespace {

// ---- the answer to the one request of the run ----

class AnswerTap {
 public:
  // Keeps the last message that arrives on topic (as the framework sees it,
  // trans-mode levels taken off) until the tap goes.
  explicit AnswerTap(std::string topic) {
    {
      std::lock_guard<std::mutex> g(mu_);
      topic_ = std::move(topic);
      answer_.reset();
    }
    MQTT_SetMqttArrivedUserCb(Hook);
  }
  ~AnswerTap() { MQTT_SetMqttArrivedUserCb(nullptr); }
  AnswerTap(const AnswerTap &) = delete;
  AnswerTap &operator=(const AnswerTap &) = delete;

  Json take() {
    std::lock_guard<std::mutex> g(mu_);
    return std::move(answer_);
  }

 private:
  // On the receive thread; 0 lets the message go on to the request it answers.
  static int Hook(const char *topic, cJSON *json) {
    std::lock_guard<std::mutex> g(mu_);
    if (topic && json && topic_ == topic) answer_.reset(cJSON_Duplicate(json, 1));
    return 0;
  }
  static std::mutex mu_;
  static std::string topic_;
  static Json answer_;
};

std::mutex AnswerTap::mu_;
std::string AnswerTap::topic_;
Json AnswerTap::answer_;

// Refused when the answer carries a "statusCode" other than ok.
void CheckStatus(const cJSON *answer, int ok, const std::string &peer, const std::string &what) {
  const cJSON *code = cJSON_GetObjectItemCaseSensitive(answer, "statusCode");
  if (!code || (cJSON_IsNumber(code) && code->valuedouble == ok)) return;
  const cJSON *desc = cJSON_GetObjectItemCaseSensitive(answer, "statusDesc");
  std::string why = "statusCode " + CellText(code);
  if (cJSON_IsString(desc) && *desc->valuestring) why += ", " + std::string(desc->valuestring);
  throw Failure{kExitRefused, what + ": refused by " + peer + " (" + why + ")"};
}

// The call's result with the answer seen: success, a refusal, or silence.
void Conclude(Session &s, int rc, const cJSON *answer, int ok, const std::string &peer,
              const std::string &what) {
  if (answer) CheckStatus(answer, ok, peer, what);
  if (rc) return;
  if (answer) throw Failure{kExitRefused, what + ": refused by " + peer + " (answer not usable)"};
  s.noAnswer(peer, what);
}

void Print(Session &s, const cJSON *doc) {
  if (s.out().json())
    s.out().document(doc);
  else
    PrintBody(s.out(), doc);
}

// ---- record fields into JSON ----

template <size_t N>
void Text(cJSON *o, const char *name, const char (&field)[N]) {
  AddText(o, name, Field(field));
}

void Int(cJSON *o, const char *name, int32_t v) { cJSON_AddNumberToObject(o, name, v); }

// A float of a record as its shortest text ("0.1", not 0.100000001).
void Real(cJSON *o, const char *name, float v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  cJSON_AddNumberToObject(o, name, strtod(buf, nullptr));
}

cJSON *Row(cJSON *array) {
  cJSON *o = cJSON_CreateObject();
  cJSON_AddItemToArray(array, o);
  return o;
}

// ---- OS management queries ----

// One query: its word, its argument (null: none), whether the argument may
// be left out, the argument's longest length, and the call that fills doc.
struct Query {
  const char *word;
  const char *arg;
  bool optional;
  size_t maxArg;
  int (*call)(const std::string &arg, int timeoutMs, Json *doc);
};

template <class T>
std::unique_ptr<T> Record() {
  return std::make_unique<T>();  // zero-filled
}

template <size_t N>
void In(char (&dst)[N], const std::string &s) {
  memcpy(dst, s.data(), std::min(s.size(), N - 1));
}

int OsRegisterList(const std::string &, int t, Json *doc) {
  auto r = Record<TOssRegisterList>();
  const int rc = MQTT_OSS_GetRegisterList(r.get(), t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; r->list && i < r->count; ++i) {
    cJSON_AddItemToArray(doc->get(), cJSON_CreateString(r->list[i] ? r->list[i] : ""));
    free(r->list[i]);
  }
  free(r->list);
  return rc;
}

int OsRegisterApp(const std::string &name, int t, Json *doc) {
  auto r = Record<TOssRegisterApp>();
  In(r->name, name);
  const int rc = MQTT_OSS_GetRegisterApp(r.get(), t);
  doc->reset(cJSON_CreateObject());
  Text(doc->get(), "name", r->name);
  Int(doc->get(), "version", r->version);
  Text(doc->get(), "releaseDate", r->releaseDate);
  return rc;
}

int OsDevInfo(const std::string &, int t, Json *doc) {
  auto r = Record<TOssDevInfo>();
  const int rc = MQTT_OSS_GetDevInfo(r.get(), t);
  cJSON *o = cJSON_CreateObject();
  doc->reset(o);
  Text(o, "vendorId", r->vendorId);
  Text(o, "devSn", r->devSn);
  Text(o, "esn", r->esn);
  Text(o, "osName", r->osName);
  Text(o, "osVer", r->osVer);
  Text(o, "osPatchVer", r->osPatchVer);
  Text(o, "osKernelVer", r->osKernelVer);
  Text(o, "hardwareModel", r->hardwareModel);
  Text(o, "hardwareVersion", r->hardwareVersion);
  Text(o, "maunfDate", r->maunfDate);
  Int(o, "cpuFreq", r->cpuFreq);
  Int(o, "cpuCoreNumber", r->cpuCoreNumber);
  Text(o, "cpuArch", r->cpuArch);
  Int(o, "cpuCache", r->cpuCache);
  Int(o, "diskSize", r->diskSize);
  Int(o, "memSize", r->memSize);
  Int(o, "virtMemSize", r->virtMemSize);
  return rc;
}

int OsPowerStatus(const std::string &, int t, Json *doc) {
  auto r = Record<TOssPowerStatus>();
  const int rc = MQTT_OSS_GetPowerStatus(r.get(), t);
  doc->reset(cJSON_CreateObject());
  Int(doc->get(), "status", r->status);
  return rc;
}

int OsEthCfg(const std::string &, int t, Json *doc) {
  auto r = Record<TOssEthCfg>();
  const int rc = MQTT_OSS_GetEthCfg(r.get(), t);
  cJSON *o = cJSON_CreateObject();
  doc->reset(o);
  Text(o, "ifName", r->ifName);
  Int(o, "mode", r->mode);
  Text(o, "ip", r->ip);
  Text(o, "netMask", r->netMask);
  Text(o, "gateway", r->gateway);
  Text(o, "mac", r->mac);
  return rc;
}

int OsAppInfo(const std::string &app, int t, Json *doc) {
  auto r = Record<TOssAppInfo>();
  In(r->appName, app);
  const int rc = MQTT_OSS_GetAppInfo(r.get(), t);
  doc->reset(cJSON_CreateObject());
  Text(doc->get(), "appName", r->appName);
  Text(doc->get(), "container", r->container);
  Text(doc->get(), "appVer", r->appVer);
  return rc;
}

int OsContainers(const std::string &, int t, Json *doc) {
  auto r = Record<TOssContainerInfoList>();
  const int rc = MQTT_OSS_GetContainerInfoList(r.get(), t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; i < Clamp(r->count, TTU_OSS_CONTAINERS); ++i) {
    const TOssContainerInfo &c = r->items[i];
    cJSON *o = Row(doc->get());
    Text(o, "id", c.id);
    Text(o, "name", c.name);
    Text(o, "status", c.status);
    Real(o, "cpu_num", c.cpu_num);
    Text(o, "mem_limit", c.mem_limit);
    Text(o, "disk_limit", c.disk_limit);
    Text(o, "mount_dir", c.mount_dir);
    Text(o, "dev", c.dev);
    Real(o, "cpu_usage", c.cpu_usage);
    Real(o, "mem_usage", c.mem_usage);
    Real(o, "disk_usage", c.disk_usage);
    Text(o, "ip", c.ip);
    Text(o, "img_name", c.img_name);
    Text(o, "create_time", c.create_time);
    Text(o, "start_time", c.start_time);
    Real(o, "run_time", c.run_time);
    Text(o, "app_path", c.app_path);
  }
  return rc;
}

int OsAppList(const std::string &container, int t, Json *doc) {
  auto r = Record<TOssAppInfoList>();
  In(r->container, container);
  const int rc = MQTT_OSS_GetAppInfoList(r.get(), t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; i < Clamp(r->count, TTU_OSS_APPS); ++i) {
    const TOssAppInfoItem &a = r->items[i];
    cJSON *o = Row(doc->get());
    Int(o, "appId", a.appId);
    Text(o, "appName", a.appName);
    Text(o, "container", a.container);
    Text(o, "appVer", a.appVer);
    Text(o, "appHash", a.appHash);
    Int(o, "isEnable", a.isEnable);
    Int(o, "appStatus", a.appStatus);
    Real(o, "appCpuUsageLmt", a.appCpuUsageLmt);
    Real(o, "appCpuUsage", a.appCpuUsage);
    Real(o, "appMemUsage", a.appMemUsage);
    Text(o, "appStartTime", a.appStartTime);
  }
  return rc;
}

int OsAppIds(const std::string &, int t, Json *doc) {
  auto r = Record<TOssAppIdList>();
  const int rc = MQTT_OSS_GetAppId(r.get(), t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; i < Clamp(r->count, TTU_OSS_APP_IDS); ++i) {
    cJSON *o = Row(doc->get());
    Text(o, "appName", r->items[i].appName);
    Text(o, "appId", r->items[i].appId);
  }
  return rc;
}

int OsRoutes(const std::string &iface, int t, Json *doc) {
  auto r = Record<TOssRouteList>();
  In(r->interface, iface);
  const int rc = MQTT_OSS_GetRoute(r.get(), t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; i < Clamp(r->count, TTU_OSS_ROUTES); ++i) {
    cJSON *o = Row(doc->get());
    Text(o, "destIp", r->items[i].destIp);
    Text(o, "netMask", r->items[i].netMask);
    Text(o, "gateway", r->items[i].gateway);
  }
  return rc;
}

int OsSntpCfg(const std::string &, int t, Json *doc) {
  auto r = Record<TOssSntpCfg>();
  const int rc = MQTT_OSS_GetSntpCfg(r.get(), t);
  doc->reset(cJSON_CreateObject());
  Int(doc->get(), "isEnable", r->isEnable);
  Text(doc->get(), "sntpAddr", r->sntpAddr);
  Int(doc->get(), "interval", r->interval);
  return rc;
}

int OsTraffic(const std::string &, int t, Json *doc) {
  auto r = Record<TOssTrafficList>();
  const int rc = MQTT_OSS_GetTraffic(r.get(), t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; i < Clamp(r->count, TTU_OSS_TRAFFIC); ++i) {
    cJSON *o = Row(doc->get());
    Text(o, "type", r->items[i].type);
    Text(o, "name", r->items[i].name);
    Int(o, "sum", r->items[i].sum);
  }
  return rc;
}

constexpr Query kOsQueries[] = {
    {"getRegisterList", nullptr, false, 0, OsRegisterList},
    {"getRegisterApp", "NAME", false, 31, OsRegisterApp},
    {"devInfo", nullptr, false, 0, OsDevInfo},
    {"powerStatus", nullptr, false, 0, OsPowerStatus},
    {"getEthCfg", nullptr, false, 0, OsEthCfg},
    {"getAppInfo", "APP", false, 63, OsAppInfo},
    {"getContainerInfoList", nullptr, false, 0, OsContainers},
    {"getAppInfoList", "CONTAINER", true, 31, OsAppList},
    {"getAppId", nullptr, false, 0, OsAppIds},
    {"getRoute", "IFACE", false, 63, OsRoutes},
    {"getSntpCfg", nullptr, false, 0, OsSntpCfg},
    {"traffic", nullptr, false, 0, OsTraffic},
};

// ---- device-service queries ----

int EsdkDeviceInfo(const std::string &, int t, Json *doc) {
  const int rc = MQTT_GetDeviceInfo2(t);
  cJSON *o = cJSON_CreateObject();
  doc->reset(o);
  Text(o, "vendorId", g_ESDK.vendorId);
  Text(o, "serialNumber", g_ESDK.serialNumber);
  Text(o, "patchVersion", g_ESDK.patchVersion);
  Text(o, "hardwareModel", g_ESDK.hardwareModel);
  Text(o, "hardwareVersion", g_ESDK.hardwareVersion);
  Text(o, "softwareVersion", g_ESDK.softwareVersion);
  Text(o, "esdkVersion", g_ESDK.esdkVersion);
  AddText(o, "ESN", Field(GetTTU_ESN(), sizeof g_ESN));
  return rc;
}

int EsdkResources(const std::string &, int t, Json *doc) {
  const int rc = MQTT_GetResourceInfo2(t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; i < Clamp(g_ESDK.resourceCount, TTU_ESDK_RESOURCES); ++i) {
    const TEsdkResource &r = g_ESDK.resources[i];
    cJSON *o = Row(doc->get());
    Text(o, "name", r.name);
    Int(o, "cpuUsage", r.cpuUsage);
    Int(o, "memUsage", r.memUsage);
    Int(o, "diskUsage", r.diskUsage);
  }
  return rc;
}

int EsdkNetworks(const std::string &, int t, Json *doc) {
  const int rc = MQTT_GetCellularNetworkInfo2(t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; i < Clamp(g_ESDK.networkCount, TTU_ESDK_NETWORKS); ++i) {
    const TEsdkNetwork &n = g_ESDK.networks[i];
    cJSON *o = Row(doc->get());
    Text(o, "mno", n.mno);
    Text(o, "mode", n.mode);
    Text(o, "celluarStatus", n.celluarStatus);
    Text(o, "ipAddress", n.ipAddress);
    Text(o, "apn", n.apn);
    Text(o, "imsi", n.imsi);
    Text(o, "iccid", n.iccid);
    Text(o, "rssi", n.rssi);
    Text(o, "rsrp", n.rsrp);
    Text(o, "rsrq", n.rsrq);
    Text(o, "sinr", n.sinr);
    Text(o, "rscp", n.rscp);
    Text(o, "ecio", n.ecio);
  }
  return rc;
}

int EsdkModules(const std::string &, int t, Json *doc) {
  const int rc = MQTT_GetCellularModuleInfo2(t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; i < Clamp(g_ESDK.moduleCount, TTU_ESDK_MODULES); ++i) {
    const TEsdkModule &m = g_ESDK.modules[i];
    cJSON *o = Row(doc->get());
    Text(o, "moduleName", m.moduleName);
    Text(o, "imei", m.imei);
    Text(o, "firmwareVersion", m.firmwareVersion);
    Text(o, "ifName", m.ifName);
  }
  return rc;
}

int EsdkApns(const std::string &, int t, Json *doc) {
  const int rc = MQTT_GetAPNInfo2(t);
  doc->reset(cJSON_CreateArray());
  for (int i = 0; i < Clamp(g_ESDK.apnCount, TTU_ESDK_APNS); ++i) {
    const TEsdkApn &a = g_ESDK.apns[i];
    cJSON *o = Row(doc->get());
    Text(o, "apn", a.apn);
    Int(o, "priority", a.priority);
    Text(o, "userName", a.userName);
    Text(o, "authMode", a.authMode);
  }
  return rc;
}

// The addresses of an interface. MQTT_GetDevIP keeps them in a table of its
// own and waits a fixed 3000 ms, so this one is the framework's generic
// request on the same topic with the same body: {"dev": [IFACE]}.
int EsdkIpAddr(const std::string &iface, int t, Json *doc) {
  const std::string topic = std::string(GetThisAppName()) + "/get/request/esdk/ipAddr";
  const std::string token = "ttuctl" + std::to_string(GetTokenValue());
  Json body(cJSON_CreateObject());
  cJSON_AddItemToArray(cJSON_AddArrayToObject(body.get(), "dev"),
                       cJSON_CreateString(iface.c_str()));
  char *text = cJSON_PrintUnformatted(body.get());
  cJSON *response = nullptr;
  const int rc = MQTT_RequestAndWaitResponse(topic.c_str(), 0, token.c_str(), text,
                                             GetJsonData_DoResponseJob, &response, t, nullptr,
                                             nullptr, 0);
  cJSON_free(text);
  Json answer(response);
  cJSON *list = cJSON_DetachItemFromObjectCaseSensitive(answer.get(), "body");
  doc->reset(cJSON_IsArray(list) ? list : cJSON_CreateArray());
  if (!cJSON_IsArray(list)) cJSON_Delete(list);
  return rc;
}

constexpr Query kEsdkQueries[] = {
    {"deviceInfo", nullptr, false, 0, EsdkDeviceInfo},
    {"resourceInfo", nullptr, false, 0, EsdkResources},
    {"cellularNetworkInfo", nullptr, false, 0, EsdkNetworks},
    {"cellularModuleInfo", nullptr, false, 0, EsdkModules},
    {"apn", nullptr, false, 0, EsdkApns},
    {"ipAddr", "IFACE", false, 63, EsdkIpAddr},
};

template <size_t N>
const Query &TakeQuery(const Query (&table)[N], const char *family, Args &a, std::string *arg) {
  const std::string word = a.take("COMMAND");
  for (const Query &q : table) {
    if (word != q.word) continue;
    if (q.arg) *arg = q.optional ? a.takeOptional() : a.take(q.arg);
    a.done();
    if (arg->size() > q.maxArg)
      throw UsageError{std::string(q.arg) + " is longer than " + std::to_string(q.maxArg) +
                       " characters"};
    return q;
  }
  throw UsageError{"unknown " + std::string(family) + " command '" + word + "'"};
}

// The answer comes on PEER/APP<answerLevels><word>.
void RunQuery(Session &s, const Query &q, const std::string &arg, const std::string &peer,
              const char *answerLevels, int ok, const std::string &what) {
  s.framework();
  AnswerTap tap(peer + "/" + GetThisAppName() + answerLevels + q.word);
  Json doc;
  const int rc = q.call(arg, s.timeout(), &doc);
  const Json answer = tap.take();
  Conclude(s, rc, answer.get(), ok, peer, what);
  Print(s, doc.get());
}

std::string What(const char *family, const Query &q, const std::string &arg) {
  return std::string(family) + " " + q.word + (arg.empty() ? "" : " " + arg);
}

}  // namespace

// Success is "statusCode" 0 or none; answers on OS-system/APP/JSON/response/CMD.
void RunOs(Session &s, Args &a) {
  std::string arg;
  const Query &q = TakeQuery(kOsQueries, "os", a, &arg);
  RunQuery(s, q, arg, "OS-system", "/JSON/response/", 0, What("os", q, arg));
}

// Success is "statusCode" 200 or none; answers on esdk/APP/JSON/get/response/WORD.
void RunEsdk(Session &s, Args &a) {
  std::string arg;
  const Query &q = TakeQuery(kEsdkQueries, "esdk", a, &arg);
  RunQuery(s, q, arg, "esdk", "/JSON/get/response/", 200, What("esdk", q, arg));
}

}  // namespace ttuctl
