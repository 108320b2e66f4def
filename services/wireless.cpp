// Wireless modem manager requests: one row per service of wirelessDCM, the
// "body" members each request sends after "moduleNumber", and the members
// each query takes from the answer's "body" once "statusCode" says 0.
#include <algorithm>
#include <cstring>

#include "mqtt/service_call.h"
#include "services/answers.h"
#include "ttuapp/services.h"
#include "wire/json.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::services {

namespace {

using mqtt::ServiceCall;
using wire::Verdict;

// "<app>/wirelessDCM/JSON/<op>/request/<word>", a numeric token and a
// format-1 timestamp; success is "statusCode" 0.
constexpr ServiceCall Row(const char *op, const char *word) {
  return mqtt::FieldRow("wirelessDCM", op, word, mqtt::TokenKind::Number, mqtt::StatusRule::Code0);
}

template <class Rec>
struct Call {
  ServiceCall row;
  void (*add)(cJSON *body, const Rec &rec);   // the members after "moduleNumber"
  void (*take)(Rec &rec, const cJSON *body);  // from the answer's "body"; null: nothing
};

void Prio(cJSON *body) { cJSON_AddNumberToObject(body, "prio", 0); }

// A refusal leaves its description; an answer without "statusCode" fills
// nothing; "statusCode" 0 lets the query take its members.
template <class Rec>
int Take(const Call<Rec> &call, Rec &rec, const cJSON *answer, Verdict verdict) {
  if (verdict == Verdict::Refused) {
    wire::CopyMemberTerminated(rec.statusDesc, answer, "statusDesc");
    return 0;
  }
  if (verdict == Verdict::Accepted && call.take)
    if (const cJSON *body = wire::Object(answer, "body")) call.take(rec, body);
  return 1;
}

template <class Rec>
int Run(const Call<Rec> &call, Rec *rec, int timeoutMs) {
  if (!rec) return 0;
  return mqtt::RunServiceCall(
      call.row, timeoutMs,
      [&](mqtt::Request &request) {
        cJSON *body = cJSON_AddObjectToObject(request.object, "body");
        if (!body) return false;
        cJSON_AddNumberToObject(body, "moduleNumber", rec->moduleNumber);
        call.add(body, *rec);
        return true;
      },
      [&](const cJSON *answer, Verdict verdict) { return Take(call, *rec, answer, verdict); });
}

// {"direction", "degree", "min"} of "longitude" or "laitude".
struct Coordinate {
  std::optional<int32_t> direction, degree;
};

Coordinate TakeCoordinate(const cJSON *obj, char (&min)[TTU_WL_TEXT_LEN]) {
  if (!obj) return {};
  wire::CopyMemberTerminated(min, obj, "min");
  return {wire::Int32Member(obj, "direction"), wire::Int32Member(obj, "degree")};
}

constexpr Call<TWlApn> kSetApn{
    Row("set", "setApn"),
    [](cJSON *b, const TWlApn &r) {
      wire::AddField(b, "apnName", r.apnName);
      wire::AddField(b, "user", r.user);
      wire::AddField(b, "passwd", r.passwd);
      cJSON_AddNumberToObject(b, "auth", r.auth);
      Prio(b);
    },
    nullptr};

constexpr Call<TWlApnDel> kDelApn{Row("action", "delApn"),
                                  [](cJSON *b, const TWlApnDel &r) {
                                    wire::AddField(b, "apnName", r.apnName);
                                    Prio(b);
                                  },
                                  nullptr};

constexpr Call<TWlModule> kRedial{Row("action", "redial"),
                                  [](cJSON *b, const TWlModule &) { Prio(b); }, nullptr};

constexpr Call<TWlModuleInfo> kModuleInfo{
    Row("get", "moduleInfo"), [](cJSON *b, const TWlModuleInfo &) { Prio(b); },
    [](TWlModuleInfo &r, const cJSON *b) {
      wire::CopyMemberTerminated(r.manufacture, b, "manufacture");
      wire::CopyMemberTerminated(r.moduleName, b, "moduleName");
      wire::CopyMemberTerminated(r.imei, b, "imei");
      wire::CopyMemberTerminated(r.fwVersion, b, "fwVersion");
      wire::CopyMemberTerminated(r.hwVersion, b, "hwVersion");
      wire::CopyMemberTerminated(r.hwReleaseDate, b, "hwReleaseDate");
      if (auto v = wire::Int32Member(b, "simPlug")) r.simPlug = *v;
    }};

constexpr Call<TWlNetRegInfo> kNetRegInfo{
    Row("get", "netRegInfo"), [](cJSON *b, const TWlNetRegInfo &) { Prio(b); },
    [](TWlNetRegInfo &r, const cJSON *b) {
      wire::CopyMemberTerminated(r.imsi, b, "imsi");
      wire::CopyMemberTerminated(r.iccid, b, "iccid");
      wire::CopyMemberTerminated(r.cnum, b, "cnum");
      if (auto v = wire::Int32Member(b, "mnc")) r.mnc = *v;
      if (auto v = wire::Int32Member(b, "sysMode")) r.sysMode = *v;
      wire::CopyMemberTerminated(r.rssi, b, "rssi");
      if (auto v = wire::Int32Member(b, "srvDomain")) r.srvDomain = *v;
      if (auto v = wire::Int32Member(b, "netType")) r.netType = *v;
      if (auto v = wire::Int32Member(b, "dialStatus")) r.dialStatus = *v;
    }};

constexpr Call<TWlNetInfo> kNetInfo{Row("get", "netInfo"),
                                    [](cJSON *b, const TWlNetInfo &) { Prio(b); },
                                    [](TWlNetInfo &r, const cJSON *b) {
                                      wire::CopyMemberTerminated(r.apnName, b, "apnName");
                                      wire::CopyMemberTerminated(r.ip, b, "ip");
                                      wire::CopyMemberTerminated(r.netMask, b, "netMask");
                                      wire::CopyMemberTerminated(r.gateway, b, "gateway");
                                      if (auto v = wire::Int32Member(b, "dialType"))
                                        r.dialType = *v;
                                    }};

// The two coordinates come from their own objects only: members of the
// same names at the level of "body" are not read.
constexpr Call<TWlLocation> kLocation{
    Row("get", "getLocation"),
    [](cJSON *b, const TWlLocation &r) {
      cJSON_AddNumberToObject(b, "type", r.type);
      Prio(b);
    },
    [](TWlLocation &r, const cJSON *b) {
      wire::CopyMemberTerminated(r.utcTime, b, "utcTime");
      if (auto v = wire::Int32Member(b, "height")) r.height = *v;
      const Coordinate lon = TakeCoordinate(wire::Object(b, "longitude"), r.lonMin);
      if (lon.direction) r.lonDirection = *lon.direction;
      if (lon.degree) r.lonDegree = *lon.degree;
      const Coordinate lat = TakeCoordinate(wire::Object(b, "laitude"), r.latMin);
      if (lat.direction) r.latDirection = *lat.direction;
      if (lat.degree) r.latDegree = *lat.degree;
    }};

constexpr Call<TWlAtCmd> kAtCmd{Row("action", "atCmd"),
                                [](cJSON *b, const TWlAtCmd &r) {
                                  Prio(b);
                                  wire::AddField(b, "cmd", r.cmd);
                                },
                                [](TWlAtCmd &r, const cJSON *b) {
                                  wire::CopyMemberTerminated(r.response, b, "response");
                                }};

constexpr Call<TWlUpdateFw> kUpdateFw{Row("action", "updateFw"),
                                      [](cJSON *b, const TWlUpdateFw &r) {
                                        Prio(b);
                                        wire::AddField(b, "fwFilePath", r.fwFilePath);
                                      },
                                      nullptr};

// "textFormat" is always 0, whatever the record holds; no "prio".
constexpr Call<TWlTextCfg> kSetTextCfg{Row("set", "setTextCfg"),
                                       [](cJSON *b, const TWlTextCfg &r) {
                                         cJSON_AddNumberToObject(b, "textFormat", 0);
                                         wire::AddField(b, "textCenterNum", r.textCenterNum);
                                       },
                                       nullptr};

constexpr Call<TWlTextCfg> kGetTextCfg{
    Row("get", "getTextCfg"), [](cJSON *b, const TWlTextCfg &) { Prio(b); },
    [](TWlTextCfg &r, const cJSON *b) {
      if (auto v = wire::Int32Member(b, "textFormat")) r.textFormat = *v;
      wire::CopyMemberTerminated(r.textCenterNum, b, "textCenterNum");
    }};

constexpr Call<TWlText> kSendText{Row("action", "sendText"),
                                  [](cJSON *b, const TWlText &r) {
                                    wire::AddField(b, "receiverNumber", r.number);
                                    wire::AddField(b, "text", r.text);
                                  },
                                  nullptr};

constexpr Call<TWlText> kRcvText{Row("action", "rcvText"),
                                 [](cJSON *b, const TWlText &) { Prio(b); },
                                 [](TWlText &r, const cJSON *b) {
                                   wire::CopyMemberTerminated(r.number, b, "senderNumber");
                                   wire::CopyMemberTerminated(r.text, b, "text");
                                 }};

template <class Rec>
int Offline(const Call<Rec> &call, const cJSON *answer, const uint8_t *seed, size_t size) {
  Rec rec;
  memset(&rec, 0, sizeof rec);
  if (seed) memcpy(&rec, seed, std::min(size, sizeof rec));
  return mqtt::TakeAnswer(call.row, answer,
                          [&](const cJSON *a, Verdict v) { return Take(call, rec, a, v); });
}

}  // namespace

int WirelessAnswer(int call, const cJSON *answer, const uint8_t *seed, size_t size) {
  switch (((call % kWirelessCalls) + kWirelessCalls) % kWirelessCalls) {
    case 0: return Offline(kSetApn, answer, seed, size);
    case 1: return Offline(kDelApn, answer, seed, size);
    case 2: return Offline(kRedial, answer, seed, size);
    case 3: return Offline(kModuleInfo, answer, seed, size);
    case 4: return Offline(kNetRegInfo, answer, seed, size);
    case 5: return Offline(kNetInfo, answer, seed, size);
    case 6: return Offline(kLocation, answer, seed, size);
    case 7: return Offline(kAtCmd, answer, seed, size);
    case 8: return Offline(kUpdateFw, answer, seed, size);
    case 9: return Offline(kSetTextCfg, answer, seed, size);
    case 10: return Offline(kGetTextCfg, answer, seed, size);
    case 11: return Offline(kSendText, answer, seed, size);
    default: return Offline(kRcvText, answer, seed, size);
  }
}

}  // namespace ttu::services

using namespace ttu::services;

extern "C" {

TTU_API int RDB_WIRELESS_MGNT_SetAPN(TWlApn *apn, int timeoutMs) { return Run(kSetApn, apn, timeoutMs); }
TTU_API int RDB_WIRELESS_MGNT_DelAPN(TWlApnDel *apn, int timeoutMs) {
  return Run(kDelApn, apn, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_Redial(TWlModule *module, int timeoutMs) {
  return Run(kRedial, module, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_GetModuleInfo(TWlModuleInfo *info, int timeoutMs) {
  return Run(kModuleInfo, info, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_GetNetRegInfo(TWlNetRegInfo *info, int timeoutMs) {
  return Run(kNetRegInfo, info, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_GetNetInfo(TWlNetInfo *info, int timeoutMs) {
  return Run(kNetInfo, info, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_GetLocation(TWlLocation *location, int timeoutMs) {
  return Run(kLocation, location, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_SendATCmd(TWlAtCmd *cmd, int timeoutMs) {
  return Run(kAtCmd, cmd, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_SendUpdateFw(TWlUpdateFw *fw, int timeoutMs) {
  return Run(kUpdateFw, fw, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_SetTextCfg(TWlTextCfg *cfg, int timeoutMs) {
  return Run(kSetTextCfg, cfg, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_GetTextCfg(TWlTextCfg *cfg, int timeoutMs) {
  return Run(kGetTextCfg, cfg, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_SendText(TWlText *text, int timeoutMs) {
  return Run(kSendText, text, timeoutMs);
}
TTU_API int RDB_WIRELESS_MGNT_RcvText(TWlText *text, int timeoutMs) {
  return Run(kRcvText, text, timeoutMs);
}

}  // extern "C"
