// OS management calls: one row per command of the OS management service (the
// command word, the body members taken from the record, the answer members
// copied back), one request function and one filler that walk the rows. The
// status fields every record ends with are written by the filler for all.
#include "mqtt/oss_calls.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "mqtt/service_call.h"
#include "ttuapp/mqtt.h"
#include "wire/fields.h"
#include "wire/json.h"
#include "wire/status.h"
#include "wire/text.h"

namespace ttu::mqtt {

namespace {

using wire::Field;
using wire::Fields;

// What an answer fills besides the status fields.
enum class Answer : uint8_t {
  Status,   // nothing more
  Body,     // "body" members into the record's fields
  List,     // "body".<member>, an array of objects, into the record's entries
  BodyList, // "body" itself is the array of objects
  Strings,  // "body".<member>, an array of texts, into an allocated list
};

struct List {
  const char *member = nullptr;  // member of "body" holding the array
  size_t entries = 0;            // offset of the first entry
  size_t entrySize = 0;
  int capacity = 0;
  size_t count = 0;              // offset of the int32 count
};

constexpr size_t kNoRecord = SIZE_MAX;

struct OsCommand {
  const char *word;
  Fields request;      // "body" members from the record
  bool onlyWithText;   // the body only when one of its texts is not empty
  Answer answer;
  Fields fields;       // the record's (Body) or one entry's (lists) fields
  List list;
  size_t status;       // offset of statusCode, statusDesc right after; kNoRecord: no record
  size_t size;         // of the record
};

// Where a record's status fields are; statusDesc must follow statusCode.
#define OS_STATUS(R)                                                              \
  offsetof(R, statusCode), sizeof(R)
#define OS_LIST(R, member, array, Entry, cap) \
  List { member, offsetof(R, array), sizeof(Entry), cap, offsetof(R, count) }

template <class R>
constexpr bool StatusFollows() {
  return offsetof(R, statusDesc) == offsetof(R, statusCode) + 1 &&
         sizeof(R::statusDesc) == TTU_OSS_DESC_LEN;
}
static_assert(StatusFollows<TOssRegisterList>() && StatusFollows<TOssRegisterApp>() &&
                  StatusFollows<TOssDevInfo>() && StatusFollows<TOssPowerStatus>() &&
                  StatusFollows<TOssEthCfg>() && StatusFollows<TOssSetEthCfg>() &&
                  StatusFollows<TOssAppInfo>() && StatusFollows<TOssStatus>() &&
                  StatusFollows<TOssContainerInfoList>() && StatusFollows<TOssAppInfoList>() &&
                  StatusFollows<TOssAppIdList>() && StatusFollows<TOssRouteList>() &&
                  StatusFollows<TOssRouteCfg>() && StatusFollows<TOssSntpCfg>() &&
                  StatusFollows<TOssTrafficList>(),
              "every OS record ends with statusCode and statusDesc");

// ---- Field tables -----------------------------------------------------------

constexpr Field kRegisterAppIn[] = {TTU_TEXT(TOssRegisterApp, name)};
constexpr Field kRegisterApp[] = {TTU_INT(TOssRegisterApp, version),
                                  TTU_TEXT(TOssRegisterApp, releaseDate)};

constexpr Field kDevInfo[] = {
    TTU_TEXT(TOssDevInfo, vendorId),      TTU_TEXT(TOssDevInfo, devSn),
    TTU_TEXT(TOssDevInfo, esn),           TTU_TEXT(TOssDevInfo, osName),
    TTU_TEXT(TOssDevInfo, osVer),         TTU_TEXT(TOssDevInfo, osPatchVer),
    TTU_TEXT(TOssDevInfo, osKernelVer),   TTU_TEXT(TOssDevInfo, hardwareModel),
    TTU_TEXT(TOssDevInfo, hardwareVersion), TTU_TEXT(TOssDevInfo, maunfDate),
    TTU_INT(TOssDevInfo, cpuFreq),        TTU_INT(TOssDevInfo, cpuCoreNumber),
    TTU_TEXT(TOssDevInfo, cpuArch),       TTU_INT(TOssDevInfo, cpuCache),
    TTU_INT(TOssDevInfo, diskSize),       TTU_INT(TOssDevInfo, memSize),
    TTU_INT(TOssDevInfo, virtMemSize),
};

constexpr Field kPowerStatus[] = {TTU_INT(TOssPowerStatus, status)};

constexpr Field kEthCfg[] = {TTU_INT(TOssEthCfg, mode),     TTU_TEXT(TOssEthCfg, ifName),
                             TTU_TEXT(TOssEthCfg, ip),      TTU_TEXT(TOssEthCfg, netMask),
                             TTU_TEXT(TOssEthCfg, gateway), TTU_TEXT(TOssEthCfg, mac)};

constexpr Field kSetEthCfgIn[] = {TTU_INT(TOssSetEthCfg, mode), TTU_TEXT(TOssSetEthCfg, ip),
                                  TTU_TEXT(TOssSetEthCfg, netMask),
                                  TTU_TEXT(TOssSetEthCfg, gateway)};

constexpr Field kAppInfoIn[] = {TTU_TEXT(TOssAppInfo, appName)};
constexpr Field kAppInfo[] = {TTU_TEXT(TOssAppInfo, container), TTU_TEXT(TOssAppInfo, appVer)};

constexpr Field kContainer[] = {
    TTU_TEXT(TOssContainerInfo, id),          TTU_TEXT(TOssContainerInfo, name),
    TTU_TEXT(TOssContainerInfo, status),      TTU_FLOAT(TOssContainerInfo, cpu_num),
    TTU_TEXT(TOssContainerInfo, mem_limit),   TTU_TEXT(TOssContainerInfo, disk_limit),
    TTU_TEXT(TOssContainerInfo, mount_dir),   TTU_TEXT(TOssContainerInfo, dev),
    TTU_FLOAT(TOssContainerInfo, cpu_usage),  TTU_FLOAT(TOssContainerInfo, mem_usage),
    TTU_FLOAT(TOssContainerInfo, disk_usage), TTU_TEXT(TOssContainerInfo, ip),
    TTU_TEXT(TOssContainerInfo, img_name),    TTU_TEXT(TOssContainerInfo, create_time),
    TTU_TEXT(TOssContainerInfo, start_time),  TTU_FLOAT(TOssContainerInfo, run_time),
    TTU_TEXT(TOssContainerInfo, app_path),
};

constexpr Field kAppInfoListIn[] = {TTU_TEXT(TOssAppInfoList, container)};
constexpr Field kAppItem[] = {
    TTU_INT(TOssAppInfoItem, appId),           TTU_TEXT(TOssAppInfoItem, appName),
    TTU_TEXT(TOssAppInfoItem, container),      TTU_TEXT(TOssAppInfoItem, appVer),
    TTU_TEXT(TOssAppInfoItem, appHash),        TTU_INT(TOssAppInfoItem, isEnable),
    TTU_INT(TOssAppInfoItem, appStatus),       TTU_FLOAT(TOssAppInfoItem, appCpuUsageLmt),
    TTU_FLOAT(TOssAppInfoItem, appCpuUsage),   TTU_FLOAT(TOssAppInfoItem, appMemUsage),
    TTU_TEXT(TOssAppInfoItem, appStartTime),
};

constexpr Field kAppId[] = {TTU_TEXT(TOssAppId, appName), TTU_TEXT(TOssAppId, appId)};

constexpr Field kRouteListIn[] = {TTU_TEXT(TOssRouteList, interface)};
constexpr Field kRoute[] = {TTU_TEXT(TOssRoute, destIp), TTU_TEXT(TOssRoute, netMask),
                            TTU_TEXT(TOssRoute, gateway)};
constexpr Field kRouteCfgIn[] = {TTU_TEXT(TOssRouteCfg, interface), TTU_TEXT(TOssRouteCfg, destIp),
                                 TTU_TEXT(TOssRouteCfg, netMask), TTU_TEXT(TOssRouteCfg, gateway)};

constexpr Field kSntpCfg[] = {TTU_INT(TOssSntpCfg, isEnable), TTU_TEXT(TOssSntpCfg, sntpAddr),
                              TTU_INT(TOssSntpCfg, interval)};

constexpr Field kTraffic[] = {TTU_TEXT(TOssTraffic, type), TTU_TEXT(TOssTraffic, name),
                              TTU_INT(TOssTraffic, sum)};

// ---- The commands, in OsCommandId order ---------------------------------------

const OsCommand kCommands[] = {
    {"register", {}, false, Answer::Status, {}, {}, kNoRecord, 0},
    {"unRegister", {}, false, Answer::Status, {}, {}, kNoRecord, 0},
    {"getRegisterList", {}, false, Answer::Strings, {}, List{"list"},
     OS_STATUS(TOssRegisterList)},
    {"getRegisterApp", kRegisterAppIn, false, Answer::Body, kRegisterApp, {},
     OS_STATUS(TOssRegisterApp)},
    {"devInfo", {}, false, Answer::Body, kDevInfo, {}, OS_STATUS(TOssDevInfo)},
    {"powerStatus", {}, false, Answer::Body, kPowerStatus, {}, OS_STATUS(TOssPowerStatus)},
    {"getEthCfg", {}, false, Answer::Body, kEthCfg, {}, OS_STATUS(TOssEthCfg)},
    {"setEthCfg", kSetEthCfgIn, false, Answer::Status, {}, {}, OS_STATUS(TOssSetEthCfg)},
    {"getAppInfo", kAppInfoIn, false, Answer::Body, kAppInfo, {}, OS_STATUS(TOssAppInfo)},
    {"restartApp", {}, false, Answer::Status, {}, {}, OS_STATUS(TOssStatus)},
    {"getContainerInfoList", {}, false, Answer::List, kContainer,
     OS_LIST(TOssContainerInfoList, "containerList", items, TOssContainerInfo, TTU_OSS_CONTAINERS),
     OS_STATUS(TOssContainerInfoList)},
    {"getAppInfoList", kAppInfoListIn, true, Answer::List, kAppItem,
     OS_LIST(TOssAppInfoList, "appList", items, TOssAppInfoItem, TTU_OSS_APPS),
     OS_STATUS(TOssAppInfoList)},
    {"getAppId", {}, false, Answer::List, kAppId,
     OS_LIST(TOssAppIdList, "appList", items, TOssAppId, TTU_OSS_APP_IDS),
     OS_STATUS(TOssAppIdList)},
    {"getRoute", kRouteListIn, false, Answer::List, kRoute,
     OS_LIST(TOssRouteList, "route", items, TOssRoute, TTU_OSS_ROUTES), OS_STATUS(TOssRouteList)},
    {"addRoute", kRouteCfgIn, false, Answer::Status, {}, {}, OS_STATUS(TOssRouteCfg)},
    {"delRoute", kRouteCfgIn, false, Answer::Status, {}, {}, OS_STATUS(TOssRouteCfg)},
    {"getSntpCfg", {}, false, Answer::Body, kSntpCfg, {}, OS_STATUS(TOssSntpCfg)},
    {"setSntpCfg", kSntpCfg, false, Answer::Status, {}, {}, OS_STATUS(TOssSntpCfg)},
    {"traffic", {}, false, Answer::BodyList, kTraffic,
     OS_LIST(TOssTrafficList, nullptr, items, TOssTraffic, TTU_OSS_TRAFFIC),
     OS_STATUS(TOssTrafficList)},
    {"setTime", {}, false, Answer::Status, {}, {}, kNoRecord, 0},
    {"reboot", {}, false, Answer::Status, {}, {}, kNoRecord, 0},
};
static_assert(sizeof kCommands / sizeof kCommands[0] == static_cast<size_t>(OsCommandId::Count),
              "one row per command");

const OsCommand &Row(OsCommandId id) { return kCommands[static_cast<int>(id)]; }

ServiceCall OsCall(const OsCommand &c) {
  return ServiceCall{"OS-system",         nullptr,          c.word, TopicOrder::OsSystem,
                     Shape::Object,       TokenKind::Number, StatusRule::Code0};
}

// Members a command adds to its body beyond those of its record.
using Extra = std::function<void(cJSON *body)>;

bool AnyText(const void *record, Fields fields) {
  const auto *base = static_cast<const char *>(record);
  for (const Field &f : fields)
    if (f.kind == wire::FieldKind::Text && FieldLength(base + f.offset, f.width) > 0) return true;
  return false;
}

void Build(const OsCommand &c, const void *record, cJSON *request, const Extra &extra) {
  const bool fromRecord = c.request.size > 0 && (!c.onlyWithText || AnyText(record, c.request));
  if (!fromRecord && !extra) return;
  cJSON *body = cJSON_AddObjectToObject(request, "body");
  if (fromRecord) wire::AddFields(body, record, c.request);
  if (extra) extra(body);
}

// The list of registered apps, allocated: one text per element (an element
// that is not a text is an empty one). False when memory ran out.
bool FillStrings(TOssRegisterList *out, const cJSON *array) {
  const int n = cJSON_GetArraySize(array);
  char **list = n > 0 ? static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)))
                      : nullptr;
  if (n > 0 && !list) return false;
  int i = 0;
  for (const cJSON *e = array->child; e && i < n; e = e->next, ++i) {
    const char *t = wire::TextOf(e);
    list[i] = strdup(t ? t : "");
    if (!list[i]) {
      for (int k = 0; k < i; ++k) free(list[k]);
      free(list);
      return false;
    }
  }
  out->list = list;
  out->count = i;
  return true;
}

// The filler of every command: the status fields, then, with status 0, the
// command's members.
int Fill(const OsCommand &c, void *record, const cJSON *answer, wire::Verdict verdict) {
  if (verdict == wire::Verdict::Absent) return 1;  // no "statusCode": nothing is read
  char *base = static_cast<char *>(record);
  if (record && c.status != kNoRecord) {
    if (const auto code = wire::StatusCodeValue(answer))
      base[c.status] = static_cast<char>(static_cast<uint64_t>(*code) & 0xFFu);
    if (verdict == wire::Verdict::Refused)
      CopyTerminated(base + c.status + 1, TTU_OSS_DESC_LEN, wire::Text(answer, "statusDesc"));
  }
  if (verdict == wire::Verdict::Refused) return 0;
  if (!record || c.status == kNoRecord) return 1;

  const cJSON *body = wire::Object(answer, "body");
  switch (c.answer) {
    case Answer::Status:
      break;
    case Answer::Body:
      wire::ReadFields(body, record, c.fields);
      break;
    case Answer::List:
    case Answer::BodyList: {
      const cJSON *array = c.answer == Answer::List ? wire::Array(body, c.list.member)
                                                    : wire::Array(answer, "body");
      if (!array) break;
      const int n = wire::ReadEntries(array, base + c.list.entries, c.list.entrySize,
                                      c.list.capacity, c.fields);
      wire::StoreInt32(record, c.list.count, n);
      break;
    }
    case Answer::Strings: {
      const cJSON *array = wire::Array(body, c.list.member);
      if (array && !FillStrings(static_cast<TOssRegisterList *>(record), array)) return 0;
      break;
    }
  }
  return 1;
}

// One command: the record (null only for the commands without one) gives the
// body and takes the answer.
int RunOs(OsCommandId id, void *record, int timeoutMs, const Extra &extra = nullptr) {
  const OsCommand &c = Row(id);
  if (c.status != kNoRecord && !record) return 0;
  return RunServiceCall(
      OsCall(c), timeoutMs,
      [&](Request &r) {
        Build(c, record, r.object, extra);
        return true;
      },
      [&](const cJSON *answer, wire::Verdict v) { return Fill(c, record, answer, v); });
}

void AddThisApp(cJSON *body) {
  cJSON_AddItemToObject(body, "name", cJSON_CreateString(FieldText(THIS_APP_NAME).c_str()));
}

}  // namespace

const char *OsCommandWord(OsCommandId id) { return Row(id).word; }

size_t OsRecordSize(OsCommandId id) { return Row(id).size; }

int TakeOsAnswer(OsCommandId id, void *record, const cJSON *answer) {
  const OsCommand &c = Row(id);
  return TakeAnswer(OsCall(c), answer, [&](const cJSON *a, wire::Verdict v) {
    return Fill(c, record, a, v);
  });
}

}  // namespace ttu::mqtt

using ttu::mqtt::OsCommandId;
using ttu::mqtt::RunOs;

extern "C" {

TTU_API int MQTT_OSS_Regisiter(int version, const char *releaseDate, int timeoutMs) {
  return RunOs(OsCommandId::Register, nullptr, timeoutMs, [&](cJSON *body) {
    ttu::mqtt::AddThisApp(body);
    cJSON_AddNumberToObject(body, "version", version);
    cJSON_AddStringToObject(body, "releaseDate", releaseDate ? releaseDate : "");
  });
}

TTU_API int MQTT_OSS_UnRegisiter(int timeoutMs) {
  return RunOs(OsCommandId::UnRegister, nullptr, timeoutMs, ttu::mqtt::AddThisApp);
}

TTU_API int MQTT_OSS_GetRegisterList(TOssRegisterList *list, int timeoutMs) {
  return RunOs(OsCommandId::GetRegisterList, list, timeoutMs);
}

TTU_API int MQTT_OSS_GetRegisterApp(TOssRegisterApp *app, int timeoutMs) {
  return RunOs(OsCommandId::GetRegisterApp, app, timeoutMs);
}

TTU_API int MQTT_OSS_GetDevInfo(TOssDevInfo *info, int timeoutMs) {
  return RunOs(OsCommandId::GetDevInfo, info, timeoutMs);
}

TTU_API int MQTT_OSS_GetPowerStatus(TOssPowerStatus *power, int timeoutMs) {
  return RunOs(OsCommandId::GetPowerStatus, power, timeoutMs);
}

TTU_API int MQTT_OSS_GetEthCfg(TOssEthCfg *cfg, int timeoutMs) {
  return RunOs(OsCommandId::GetEthCfg, cfg, timeoutMs);
}

TTU_API int MQTT_OSS_SetEthCfg(TOssSetEthCfg *cfg, int timeoutMs) {
  return RunOs(OsCommandId::SetEthCfg, cfg, timeoutMs);
}

TTU_API int MQTT_OSS_GetAppInfo(TOssAppInfo *app, int timeoutMs) {
  return RunOs(OsCommandId::GetAppInfo, app, timeoutMs);
}

TTU_API int MQTT_OSS_RestartApp(TOssStatus *status, int timeoutMs) {
  return RunOs(OsCommandId::RestartApp, status, timeoutMs);
}

TTU_API int MQTT_OSS_GetContainerInfoList(TOssContainerInfoList *list, int timeoutMs) {
  return RunOs(OsCommandId::GetContainerInfoList, list, timeoutMs);
}

TTU_API int MQTT_OSS_GetAppInfoList(TOssAppInfoList *list, int timeoutMs) {
  return RunOs(OsCommandId::GetAppInfoList, list, timeoutMs);
}

TTU_API int MQTT_OSS_GetAppId(TOssAppIdList *list, int timeoutMs) {
  return RunOs(OsCommandId::GetAppId, list, timeoutMs);
}

TTU_API int MQTT_OSS_GetRoute(TOssRouteList *route, int timeoutMs) {
  return RunOs(OsCommandId::GetRoute, route, timeoutMs);
}

TTU_API int MQTT_OSS_AddRoute(TOssRouteCfg *route, int timeoutMs) {
  return RunOs(OsCommandId::AddRoute, route, timeoutMs);
}

TTU_API int MQTT_OSS_DelRoute(TOssRouteCfg *route, int timeoutMs) {
  return RunOs(OsCommandId::DelRoute, route, timeoutMs);
}

TTU_API int MQTT_OSS_GetSntpCfg(TOssSntpCfg *cfg, int timeoutMs) {
  return RunOs(OsCommandId::GetSntpCfg, cfg, timeoutMs);
}

TTU_API int MQTT_OSS_SetSntpCfg(TOssSntpCfg *cfg, int timeoutMs) {
  return RunOs(OsCommandId::SetSntpCfg, cfg, timeoutMs);
}

TTU_API int MQTT_OSS_GetTraffic(TOssTrafficList *list, int timeoutMs) {
  return RunOs(OsCommandId::GetTraffic, list, timeoutMs);
}

TTU_API int MQTT_SetTTUTimeTimeout(OslClock clock, int timeoutMs) {
  char text[32];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", clock.year, clock.month, clock.day,
           clock.hour, clock.minute, clock.second);
  return RunOs(OsCommandId::SetTime, nullptr, timeoutMs,
               [&](cJSON *body) { cJSON_AddStringToObject(body, "setTime", text); });
}

TTU_API int MQTT_SetTTUTime(OslClock clock) { return MQTT_SetTTUTimeTimeout(clock, 5000); }

TTU_API int MQTT_OSS_SetTime(OslClock clock, int timeoutMs) {
  return MQTT_SetTTUTimeTimeout(clock, timeoutMs);
}

TTU_API int MQTT_RebootDevice2(int timeoutMs) {
  return RunOs(OsCommandId::Reboot, nullptr, timeoutMs,
               [](cJSON *body) { cJSON_AddNumberToObject(body, "delayTime", 3); });
}

TTU_API int MQTT_OSS_Reboot(int timeoutMs) { return MQTT_RebootDevice2(timeoutMs); }

}  // extern "C"
