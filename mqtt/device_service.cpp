// The device service (esdk): identity, resource use, cellular modem and
// network data, APN settings into g_ESDK, and the interface addresses. One
// row per call (its service-call row and its filler); fillers run on the
// calling thread and write the shared records under one lock.
#include "mqtt/device_service.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "mqtt/framework.h"
#include "mqtt/service_call.h"
#include "ttuapp/hdb.h"
#include "wire/fields.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/status.h"
#include "wire/text.h"
#include "osl/console.h"

extern "C" {
TTU_API TEsdkInfo g_ESDK;
}

namespace ttu::mqtt {

namespace {

using wire::Field;
using wire::Fields;
using wire::Verdict;

TIpList gstrIPList;

// Guards g_ESDK, g_ESN and gstrIPList against two calls filling at once.
std::mutex &RecordsMutex() {
  static std::mutex *mu = new std::mutex;  // never destroyed: calls may run at exit
  return *mu;
}

constexpr Field kDeviceTexts[] = {
    TTU_TEXT(TEsdkInfo, vendorId),        TTU_TEXT(TEsdkInfo, serialNumber),
    TTU_TEXT(TEsdkInfo, patchVersion),    TTU_TEXT(TEsdkInfo, hardwareModel),
    TTU_TEXT(TEsdkInfo, hardwareVersion), TTU_TEXT(TEsdkInfo, softwareVersion),
    TTU_TEXT(TEsdkInfo, esdkVersion),
};

constexpr Field kNetwork[] = {
    TTU_TEXT(TEsdkNetwork, mno),  TTU_TEXT(TEsdkNetwork, rsrp),          TTU_TEXT(TEsdkNetwork, imsi),
    TTU_TEXT(TEsdkNetwork, rsrq), TTU_TEXT(TEsdkNetwork, iccid),         TTU_TEXT(TEsdkNetwork, mode),
    TTU_TEXT(TEsdkNetwork, apn),  TTU_TEXT(TEsdkNetwork, rssi),          TTU_TEXT(TEsdkNetwork, sinr),
    TTU_TEXT(TEsdkNetwork, rscp), TTU_TEXT(TEsdkNetwork, ecio),
    TTU_TEXT(TEsdkNetwork, celluarStatus), TTU_TEXT(TEsdkNetwork, ipAddress),
};

constexpr Field kModule[] = {TTU_TEXT(TEsdkModule, moduleName), TTU_TEXT(TEsdkModule, imei),
                             TTU_TEXT(TEsdkModule, firmwareVersion),
                             TTU_TEXT(TEsdkModule, ifName)};

// Printed in this order; priority is read apart (0 when absent).
constexpr Field kApnTexts[] = {TTU_TEXT(TEsdkApn, apn), TTU_TEXT(TEsdkApn, userName),
                               TTU_TEXT(TEsdkApn, authMode)};
constexpr Field kApnPrinted[] = {TTU_TEXT(TEsdkApn, apn), TTU_TEXT(TEsdkApn, userName),
                                 TTU_TEXT(TEsdkApn, authMode), TTU_INT(TEsdkApn, priority)};

// "name: value \n" for each field of a record, as the console lines go.
void PrintFields(const void *record, Fields fields) {
  const auto *base = static_cast<const char *>(record);
  for (const Field &f : fields) {
    const char *at = base + f.offset;
    if (f.kind == wire::FieldKind::Text) {
      ttu::ConsolePrintf("%s: %.*s \n", f.name, static_cast<int>(FieldLength(at, f.width)), at);
    } else {
      int32_t v;
      memcpy(&v, at, sizeof v);
      ttu::ConsolePrintf("%s: %d \n", f.name, v);
    }
  }
}

// "statusCode=%d statusDesc=%s" with the answer's members (0 and "" when absent).
void PrintStatus(const cJSON *answer, bool blankBeforeNewline) {
  const auto code = wire::StatusCodeValue(answer);
  const int value = code ? wire::Saturate<int>(static_cast<double>(*code)) : 0;
  const char *desc = wire::Text(answer, "statusDesc");
  if (blankBeforeNewline)
    ttu::ConsolePrintf("statusCode=%d statusDesc=%s \n", value, desc ? desc : "");
  else
    ttu::ConsolePrintf("statusCode=%d statusDesc=%s\n", value, desc ? desc : "");
}

// ---- Fillers ------------------------------------------------------------------

int FillDeviceInfo(const cJSON *answer, Verdict) {
  ttu::ConsolePrintf("GetDeviceInfo_DoResponseJob  %p...\n", static_cast<const void *>(answer));
  const cJSON *body = wire::Object(answer, "body");
  std::lock_guard<std::mutex> g(RecordsMutex());
  wire::ReadFields(body, &g_ESDK, kDeviceTexts);
  wire::CopyMemberTerminated(g_ESN, body, "ESN");
  PrintFields(&g_ESDK, kDeviceTexts);
  ttu::ConsolePrintf("ESN: %.*s \n", static_cast<int>(FieldLength(g_ESN, sizeof g_ESN)), g_ESN);
  // Only this answer's own serial number becomes the journals' terminal id.
  const char *serial = wire::Text(body, "serialNumber");
  if (serial && *serial) DBC_SetTTUId(serial);
  return 1;
}

int FillResources(const cJSON *answer, Verdict) {
  const cJSON *body = wire::Object(answer, "body");
  if (!body) return 1;
  std::lock_guard<std::mutex> g(RecordsMutex());
  int n = 0;
  for (const cJSON *m = body->child; m && n < TTU_ESDK_RESOURCES; m = m->next, ++n) {
    TEsdkResource &r = g_ESDK.resources[n];
    CopyTerminated(r.name, m->string);
    // A usage figure the resource lacks reads 0, not the figure of the
    // resource that had this entry before.
    r.cpuUsage = wire::Int32Member(m, "cpuUsage").value_or(0);
    r.memUsage = wire::Int32Member(m, "memUsage").value_or(0);
    r.diskUsage = wire::Int32Member(m, "diskUsage").value_or(0);
  }
  g_ESDK.resourceCount = n;
  return 1;
}

// The three list queries that need status 200: the objects of the "body"
// array into entries (read by read), the count stored by setCount, each
// entry printed.
template <class Entry, size_t N, class Read, class SetCount>
int FillEntries(const cJSON *answer, Verdict verdict, Entry (&entries)[N], SetCount setCount,
                Fields printed, Read read) {
  if (verdict != Verdict::Accepted) {
    PrintStatus(answer, true);
    return 0;
  }
  const cJSON *body = wire::Array(answer, "body");
  if (!body) return 1;
  std::lock_guard<std::mutex> g(RecordsMutex());
  const int n = wire::EachObject(body, static_cast<int>(N), [&](int i, const cJSON *e) {
    read(entries[i], e);
  });
  setCount(n);
  for (int i = 0; i < n; ++i) PrintFields(&entries[i], printed);
  return 1;
}

int FillNetworks(const cJSON *answer, Verdict verdict) {
  return FillEntries(answer, verdict, g_ESDK.networks, [](int n) { g_ESDK.networkCount = n; }, kNetwork,
                     [](TEsdkNetwork &n, const cJSON *e) { wire::ReadFields(e, &n, kNetwork); });
}

int FillModules(const cJSON *answer, Verdict verdict) {
  return FillEntries(answer, verdict, g_ESDK.modules, [](int n) { g_ESDK.moduleCount = n; }, kModule,
                     [](TEsdkModule &m, const cJSON *e) { wire::ReadFields(e, &m, kModule); });
}

int FillApns(const cJSON *answer, Verdict verdict) {
  return FillEntries(answer, verdict, g_ESDK.apns, [](int n) { g_ESDK.apnCount = n; }, kApnPrinted,
                     [](TEsdkApn &a, const cJSON *e) {
                       wire::ReadFields(e, &a, kApnTexts);
                       a.priority = wire::Int32Member(e, "priority").value_or(0);
                     });
}

int FillSetIp(const cJSON *answer, Verdict verdict, bool blank) {
  if (verdict == Verdict::Accepted) return 1;
  PrintStatus(answer, blank);
  return 0;
}

int FillAddIp(const cJSON *answer, Verdict verdict) { return FillSetIp(answer, verdict, false); }
int FillDelIp(const cJSON *answer, Verdict verdict) { return FillSetIp(answer, verdict, true); }

int FillGetIp(const cJSON *answer, Verdict verdict) {
  std::lock_guard<std::mutex> g(RecordsMutex());
  memset(&gstrIPList, 0, sizeof gstrIPList);
  if (verdict != Verdict::Accepted) {
    PrintStatus(answer, true);
    return 0;
  }
  const cJSON *body = wire::Array(answer, "body");
  if (!body) return 1;
  if (!body->child) return 0;
  gstrIPList.count = wire::EachObject(body, TTU_ESDK_IPS, [](int i, const cJSON *e) {
    TIpEntry &entry = gstrIPList.items[i];
    wire::CopyMemberTerminated(entry.dev, e, "dev");
    const auto prefix = wire::Int32Member(e, "prefixLength");
    if (prefix && *prefix > 0) entry.prefixLength = *prefix;
    wire::CopyMemberTerminated(entry.ip, e, "ip");
    ttu::ConsolePrintf("ethName: %s \n", entry.dev);
    ttu::ConsolePrintf("ip: %s \n", entry.ip);
    ttu::ConsolePrintf("prefixLength: %d \n", entry.prefixLength);
  });
  return 1;
}

// ---- Rows, in EsdkQuery order ---------------------------------------------------

struct EsdkRow {
  ServiceCall call;
  int (*fill)(const cJSON *answer, Verdict verdict);
};

constexpr ServiceCall Esdk(const char *op, const char *word, StatusRule rule) {
  return ServiceCall{"esdk", op, word, TopicOrder::OperatorFirst, Shape::Envelope, TokenKind::Text,
                     rule};
}

const EsdkRow kRows[] = {
    {Esdk("get", "deviceInfo", StatusRule::None), FillDeviceInfo},
    {Esdk("get", "resourceInfo", StatusRule::None), FillResources},
    {Esdk("get", "cellularNetworkInfo", StatusRule::Code200), FillNetworks},
    {Esdk("get", "cellularModuleInfo", StatusRule::Code200), FillModules},
    {Esdk("get", "apn", StatusRule::Code200), FillApns},
    {Esdk("set", "ipAddr", StatusRule::Code200), FillAddIp},
    {Esdk("set", "ipAddr", StatusRule::Code200), FillDelIp},
    {Esdk("get", "ipAddr", StatusRule::Code200), FillGetIp},
};
static_assert(sizeof kRows / sizeof kRows[0] == static_cast<size_t>(EsdkQuery::Count),
              "one row per query");

const EsdkRow &Row(EsdkQuery q) { return kRows[static_cast<int>(q)]; }

constexpr int kAddressTimeoutMs = 3000;

int Query(EsdkQuery q, int timeoutMs, const std::string &body = std::string()) {
  const EsdkRow &row = Row(q);
  return RunServiceCall(
      row.call, timeoutMs,
      [&](Request &r) {
        r.body = body;
        return true;
      },
      row.fill);
}

// The address body, as the service reads it; the texts escaped.
std::string AddressBody(const char *operation, const char *dev, const char *ip, int prefix) {
  std::string b = "{\"operation\": \"";
  b += operation;
  b += "\",\"addr\":[{\"dev\": \"";
  b += JsonEscaped(dev);
  b += "\", \"ip\":\"";
  b += JsonEscaped(ip);
  b += "\", \"prefixLength\":";
  b += std::to_string(prefix);
  b += " ,\"family\": \"inet\"}]}";
  return b;
}

int SetAddress(EsdkQuery q, const char *operation, const char *dev, const char *ip, int prefix) {
  if (!dev || !ip || prefix < 8) return 0;
  return Query(q, kAddressTimeoutMs, AddressBody(operation, dev, ip, prefix));
}

}  // namespace

int TakeEsdkAnswer(EsdkQuery query, const cJSON *answer) {
  const EsdkRow &row = Row(query);
  return TakeAnswer(row.call, answer, row.fill);
}

TIpList IpListSnapshot() {
  std::lock_guard<std::mutex> g(RecordsMutex());
  return gstrIPList;
}

}  // namespace ttu::mqtt

using ttu::mqtt::EsdkQuery;

extern "C" {

TTU_API int MQTT_GetDeviceInfo2(int timeoutMs) {
  return ttu::mqtt::Query(EsdkQuery::DeviceInfo, timeoutMs);
}

TTU_API int MQTT_GetResourceInfo2(int timeoutMs) {
  return ttu::mqtt::Query(EsdkQuery::ResourceInfo, timeoutMs);
}

TTU_API int MQTT_GetCellularNetworkInfo2(int timeoutMs) {
  return ttu::mqtt::Query(EsdkQuery::CellularNetworkInfo, timeoutMs);
}

TTU_API int MQTT_GetCellularModuleInfo2(int timeoutMs) {
  return ttu::mqtt::Query(EsdkQuery::CellularModuleInfo, timeoutMs);
}

TTU_API int MQTT_GetAPNInfo2(int timeoutMs) { return ttu::mqtt::Query(EsdkQuery::Apn, timeoutMs); }

TTU_API int MQTT_AddDevIP(const char *dev, const char *ip, int prefixLength) {
  return ttu::mqtt::SetAddress(EsdkQuery::AddIp, "add", dev, ip, prefixLength);
}

TTU_API int MQTT_DelDevIP(const char *dev, const char *ip, int prefixLength) {
  return ttu::mqtt::SetAddress(EsdkQuery::DelIp, "delete", dev, ip, prefixLength);
}

TTU_API int MQTT_GetDevIP(const char *dev) {
  if (!dev) return 0;
  return ttu::mqtt::Query(EsdkQuery::GetIp, ttu::mqtt::kAddressTimeoutMs,
                          "{\"dev\":[\"" + ttu::mqtt::JsonEscaped(dev) + "\"]}");
}

}  // extern "C"
