// Requests of the carrier router (ccoRouter): one service-call row per router
// service, a builder adding the members after token, timestamp and prio, and
// a filler reading the answer. The information queries then wait for their
// report in the store that CCO_UserMqttArrivedUserCb fills.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "mqtt/service_call.h"
#include "ttuapp/services.h"
#include "services/answers.h"
#include "services/cco_store.h"
#include "wire/codec.h"
#include "wire/fields.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"
#include "osl/console.h"

namespace {

using ttu::mqtt::Request;
using ttu::mqtt::RunServiceCall;
using ttu::mqtt::Filler;
using ttu::mqtt::ServiceCall;
using ttu::mqtt::StatusRule;
using ttu::wire::Verdict;
namespace wire = ttu::wire;
namespace cco = ttu::cco;

// Requests carry a numeric token and a format-1 timestamp; the router says
// failure with a "status" number other than 0 (a missing one is success).
constexpr ServiceCall Row(const char *op, const char *word, StatusRule rule = StatusRule::Number0) {
  return ttu::mqtt::FieldRow("ccoRouter", op, word, ttu::mqtt::TokenKind::Number, rule);
}

enum Call : int {
  kReadMasterAddr,
  kSetMasterNode,
  kSetAcqFiles,
  kGetAcqFiles,
  kDelAcqFiles,
  kClearAcqFiles,
  kMonitorNode,
  kDataTrans,
  kMonitorNodeDelay,
  kEnSearchMeter,
  kDisSearchMeter,
  kConcurrent,
  kNetTopoInfo,
  kChipInformation,
  kMultiNetInformation,
  kNodeLineInformation,
  kNetworkSize,
  kSlaveModeID,
  kHostModeID,
  kModeInfo,
  kNodeversion,
  kSetHplcFreq,
  kGetHplcFreq,
  kIdentiAreaCfg,
  kNodeOfflineCfg,
  kRefuseNodeReportCfg,
  kBroadcastDelay,
  kBroadcastCmd,
  kMeteringState,
  kPauseMetering,
  kResumeMetering,
  kRestartMetering,
  kModuleInfo,
  kCalls,
};

constexpr ServiceCall kRows[] = {
    Row("get", "masterNode", StatusRule::None),
    Row("set", "masterNode"),
    Row("set", "acqAddFiles"),
    Row("get", "acqQueryFiles", StatusRule::None),
    Row("action", "delAcqFiles"),
    Row("action", "clearAcqFiles"),
    Row("action", "monitorNode"),
    Row("action", "dataTrans"),
    Row("get", "monitorNodeDelay", StatusRule::None),
    Row("action", "enSearchMeter"),
    Row("action", "disSearchMeter"),
    Row("action", "concurrent"),
    Row("get", "netTopoInfo"),
    Row("get", "chipInformation"),
    Row("get", "multiNetInformation"),
    Row("get", "nodeLineInformation"),
    Row("get", "networkSize"),
    Row("get", "slaveModeID"),
    Row("get", "hostModeID"),
    Row("get", "modeInfo"),
    Row("get", "nodeversion"),
    Row("set", "hplcFreq"),
    Row("get", "hplcFreq"),
    Row("action", "identiAreaCfg"),
    Row("action", "nodeOfflineCfg"),
    Row("action", "refuseNodeReportCfg"),
    Row("get", "BroadcastDelay"),
    Row("action", "BroadcastCmd"),
    Row("get", "meteringState"),
    Row("action", "pauseMetering"),
    Row("action", "resumeMetering"),
    Row("action", "restartMetering"),
    Row("get", "moduleInfo"),
};
static_assert(sizeof kRows / sizeof kRows[0] == kCalls, "one row per call");

// ---- Members ----------------------------------------------------------------

void AddNumber(cJSON *obj, const char *name, double value) {
  cJSON_AddItemToObject(obj, name, cJSON_CreateNumber(value));
}

void AddText(cJSON *obj, const char *name, const std::string &text) {
  cJSON_AddItemToObject(obj, name, cJSON_CreateString(text.c_str()));
}

void AddAddress(cJSON *obj, const char *name, const uint8_t *addr) {
  AddText(obj, name, wire::Hex(addr, TPLC_ADDR_LEN, true));
}

void AddBase64(cJSON *obj, const char *name, const uint8_t *data, size_t n) {
  AddText(obj, name, wire::Base64(data, n));
}

// The builder of a request whose only member after the envelope is "prio".
ttu::mqtt::Builder Prio(int32_t prio) {
  return [prio](Request &r) {
    AddNumber(r.object, "prio", prio);
    return true;
  };
}

// The status check: a refusal copies the router's "reason" into the record.
template <size_t N>
bool Refused(const cJSON *answer, Verdict verdict, char (&reason)[N]) {
  if (verdict != Verdict::Refused) return false;
  wire::CopyMemberTerminated(reason, answer, "reason");
  return true;
}

// The answer frame into rspData/rspLen, at most the 255 bytes the 8-bit
// length can count; a longer one is cut, with a line and a note in reason.
void TakeFrame(const cJSON *answer, TPlcFrame *rec, const char *call) {
  const char *text = wire::Text(answer, "data");
  if (!text) return;
  const wire::Decoded d = wire::DecodeBase64(text, rec->rspData, TPLC_RSP_DATA_MAX);
  if (!d.ok) return;
  rec->rspLen = static_cast<uint8_t>(d.stored);
  if (d.total > d.stored) {
    ttu::ConsolePrintf("%s: answer frame of %zu bytes cut to %d\n", call, d.total,
                       TPLC_RSP_DATA_MAX);
    snprintf(rec->reason, sizeof rec->reason, "answer frame of %zu bytes cut to %d", d.total,
             TPLC_RSP_DATA_MAX);
  }
}

// ---- Fillers: the answer half of each call ------------------------------------

// An answer that is only checked.
template <class Record>
Filler CheckOnly(Record *rec) {
  return [rec](const cJSON *answer, Verdict v) { return Refused(answer, v, rec->reason) ? 0 : 1; };
}

// "masterNode": its first 12 hexadecimal digits; answered means 1.
Filler MasterAddr(uint8_t *addr) {
  return [addr](const cJSON *answer, Verdict) {
    wire::DecodeHexPrefix(wire::Text(answer, "masterNode"), addr, TPLC_ADDR_LEN);
    return 1;
  };
}

// A page of files: at most `asked` entries (the record's 256 when asked is 0
// or less); both counts are the number stored. Answered means 1.
Filler FilesPage(TPlcAcqFilesQuery *rec, int32_t asked) {
  return [rec, asked](const cJSON *answer, Verdict) {
    const cJSON *body = wire::Array(answer, "body");
    if (!body) return 1;
    const int cap = asked > 0 ? wire::Clamp(asked, TPLC_ACQ_FILES_MAX) : TPLC_ACQ_FILES_MAX;
    const int n = wire::FillFixed(rec->entries, cap, body, [](TPlcAcqFileInfo *f, const cJSON *e) {
      wire::DecodeHexPrefix(wire::Text(e, "acqAddr"), f->addr, TPLC_ADDR_LEN);
      const auto pro = wire::Int32Member(e, "proType");
      if (pro && *pro >= 0 && *pro <= 255) f->proType = static_cast<uint8_t>(*pro);
    });
    rec->count = static_cast<uint16_t>(n);
    rec->count8 = static_cast<uint8_t>(n > 255 ? 255 : n);
    return 1;
  };
}

Filler Frame(TPlcFrame *rec, const char *call) {
  return [rec, call](const cJSON *answer, Verdict v) {
    if (Refused(answer, v, rec->reason)) return 0;
    TakeFrame(answer, rec, call);
    return 1;
  };
}

// The call's result is the answer's "delay".
Filler Delay() {
  return [](const cJSON *answer, Verdict) { return wire::Int32Member(answer, "delay").value_or(0); };
}

// One number member into a field, after the check.
template <class Record, class Store>
Filler NumberInto(Record *rec, const char *member, Store store) {
  return [rec, member, store](const cJSON *answer, Verdict v) {
    if (Refused(answer, v, rec->reason)) return 0;
    if (const auto n = wire::Int32Member(answer, member)) store(*n);
    return 1;
  };
}

// The members present, after the check.
template <class Record, size_t N>
Filler Members(Record *rec, const ttu::wire::Field (&fields)[N]) {
  return [rec, &fields](const cJSON *answer, Verdict v) {
    if (Refused(answer, v, rec->reason)) return 0;
    wire::ReadFields(answer, rec, fields);
    return 1;
  };
}

// A call whose answer is only checked.
template <class Record>
int Checked(Call call, int timeoutMs, Record *rec, const ttu::mqtt::Builder &build) {
  return RunServiceCall(kRows[call], timeoutMs, build, CheckOnly(rec));
}

// A prio-only call answered by a report of `kind`: the done flag is cleared
// before sending, so only a report stored after the request counts; the wait
// for it polls every 10 ms up to the same time-out. copy() runs under the
// store's lock.
template <class Record, class Copy>
int ReportQuery(Call call, cco::Kind kind, Record *rec, int timeoutMs, Copy copy) {
  if (!rec) return 0;
  const int timeout = RDB_GetRealTimeout(timeoutMs);
  cco::SetDone(kind, false);
  if (!Checked(call, timeout, rec, Prio(rec->prio))) return 0;
  for (int elapsed = 0;;) {
    if (cco::Done(kind)) break;
    elapsed += 10;
    if (elapsed > timeout) return 0;
    Osl_Delay(1);
  }
  std::lock_guard<std::mutex> g(cco::StoreMutex());
  copy();
  return 1;
}

int FrameCall(Call call, TPlcFrame *rec, int timeoutMs, const char *name) {
  if (!rec || rec->reqLen > TPLC_REQ_DATA_MAX) return 0;
  const int timeout = RDB_GetRealTimeout(timeoutMs);
  const bool toMeter = call == kMonitorNode;
  return RunServiceCall(
      kRows[call], timeout,
      [&](Request &r) {
        AddNumber(r.object, "prio", 1);
        if (toMeter) {
          AddAddress(r.object, "acqAddr", rec->addr);
          AddNumber(r.object, "proType", rec->proType);
        }
        AddNumber(r.object, "frameTimeout", toMeter ? timeout / 1000 : timeout / 100);
        AddNumber(r.object, "charTimeout", 50);
        AddBase64(r.object, "data", rec->reqData, rec->reqLen);
        return true;
      },
      Frame(rec, name));
}

// A call sending one number member after prio; time-out unchanged.
int ValueCall(Call call, const char *member, TPlcValue *rec, int timeoutMs) {
  if (!rec) return 0;
  const int32_t value = rec->value;
  return Checked(call, timeoutMs, rec, [&](Request &r) {
    AddNumber(r.object, "prio", rec->prio);
    AddNumber(r.object, member, value);
    return true;
  });
}

// proType and the frame of a broadcast; false for a frame length outside
// the record's array.
template <class Record>
ttu::mqtt::Builder Broadcast(Record *rec) {
  return [rec](Request &r) {
    const int32_t len = rec->frameLen;
    if (len < 0 || len > TPLC_BROADCAST_MAX) return false;
    AddNumber(r.object, "prio", rec->prio);
    AddNumber(r.object, "proType", rec->proType);
    AddBase64(r.object, "data", rec->frame, static_cast<size_t>(len));
    return true;
  };
}

bool ValidLength(int32_t len, int32_t cap) { return len >= 0 && len <= cap; }

constexpr ttu::wire::Field kMeteringFields[] = {
    TTU_TEXT(TPlcMeteringState, lastReceived),
    TTU_INT(TPlcMeteringState, ctrlstat),
    TTU_INT(TPlcMeteringState, searchstat),
    TTU_INT(TPlcMeteringState, autoReading),
    TTU_INT(TPlcMeteringState, initDataCount),
    TTU_INT(TPlcMeteringState, initParamCount),
    TTU_INT(TPlcMeteringState, resetModuleCount),
    TTU_INT(TPlcMeteringState, resetRouterCount),
};

constexpr ttu::wire::Field kModuleFields[] = {
    TTU_TEXT(TPlcModuleInfo, communicationMode),
    TTU_TEXT(TPlcModuleInfo, moduleaddr),
    TTU_TEXT(TPlcModuleInfo, moduleVerInfo),
    TTU_INT(TPlcModuleInfo, slaveMonitorOvertime),
    TTU_INT(TPlcModuleInfo, BroadcastMaxOvertime),
    TTU_INT(TPlcModuleInfo, packageMaxLen),
    TTU_INT(TPlcModuleInfo, upgradeMaxPackLen),
    TTU_INT(TPlcModuleInfo, upgradeActionWaitTime),
    TTU_INT(TPlcModuleInfo, BroadcastDelaySuccess),
    TTU_INT(TPlcModuleInfo, supportMaxSlaveNum),
    TTU_INT(TPlcModuleInfo, supportSlaveNum),
};

// A call whose answer members fill the record when present.
template <class Record, size_t N>
int FillCall(Call call, Record *rec, int timeoutMs, const ttu::wire::Field (&fields)[N]) {
  if (!rec) return 0;
  return RunServiceCall(kRows[call], timeoutMs, Prio(rec->prio), Members(rec, fields));
}

template <class T>
T Zeroed() {
  T rec;
  memset(&rec, 0, sizeof rec);
  return rec;
}

}  // namespace

namespace ttu::cco {

void TakeAnswers(const cJSON *answer) {
  auto take = [answer](Call call, const Filler &fill) { mqtt::TakeAnswer(kRows[call], answer, fill); };
  uint8_t addr[TPLC_ADDR_LEN] = {0};
  auto master = Zeroed<TPlcMasterNode>();
  auto page = Zeroed<TPlcAcqFilesQuery>();
  auto all = Zeroed<TPlcAcqFilesQuery>();
  auto frame = Zeroed<TPlcFrame>();
  auto value = Zeroed<TPlcValue>();
  auto broadcast = Zeroed<TPlcBroadcastDelay>();
  auto state = Zeroed<TPlcMeteringState>();
  auto module = Zeroed<TPlcModuleInfo>();
  take(kReadMasterAddr, MasterAddr(addr));
  take(kSetMasterNode, CheckOnly(&master));
  take(kGetAcqFiles, FilesPage(&page, 5));
  take(kGetAcqFiles, FilesPage(&all, 0));
  take(kMonitorNode, Frame(&frame, "RDB_PLC_MonitorNode"));
  take(kMonitorNodeDelay, Delay());
  take(kGetHplcFreq, NumberInto(&value, "hplcFreq", [&value](int32_t n) { value.value = n; }));
  take(kBroadcastDelay, NumberInto(&broadcast, "delay", [&broadcast](int32_t n) { broadcast.delay = n; }));
  take(kMeteringState, Members(&state, kMeteringFields));
  take(kModuleInfo, Members(&module, kModuleFields));
}

}  // namespace ttu::cco

extern "C" {

TTU_API int RDB_PLC_ReadMasterAddr(uint8_t *addr, int timeoutMs) {
  if (!addr) return 0;
  return RunServiceCall(kRows[kReadMasterAddr], RDB_GetRealTimeout(timeoutMs), Prio(1),
                        MasterAddr(addr));
}

TTU_API int RDB_SetMasterNodeAddr(TPlcMasterNode *rec, int timeoutMs) {
  if (!rec) return 0;
  return Checked(kSetMasterNode, RDB_GetRealTimeout(timeoutMs), rec, [rec](Request &r) {
    AddNumber(r.object, "prio", 1);
    AddAddress(r.object, "masterNode", rec->addr);
    return true;
  });
}

TTU_API int RDB_PLC_SetAcqFiles(TPlcAcqFilesSet *rec, int timeoutMs) {
  if (!rec || rec->count > TPLC_ACQ_FILES_MAX) return 0;
  return Checked(kSetAcqFiles, RDB_GetRealTimeout(timeoutMs), rec, [rec](Request &r) {
    AddNumber(r.object, "prio", 1);
    cJSON *body = cJSON_AddArrayToObject(r.object, "body");
    for (int i = 0; i < rec->count; ++i) {
      cJSON *file = cJSON_CreateObject();
      AddAddress(file, "acqAddr", rec->entries[i].addr);
      AddText(file, "macAddr", "000000000000");
      AddNumber(file, "proType", rec->entries[i].proType);
      cJSON_AddItemToArray(body, file);
    }
    return true;
  });
}

// A page: at most curMeterNum entries are stored (the record's 256 when it is
// 0 or less), and both counts are the number stored.
TTU_API int RDB_PLC_GetAcqFiles(TPlcAcqFilesQuery *rec, int timeoutMs) {
  if (!rec) return 0;
  const int32_t start = rec->startIndex, asked = rec->curMeterNum;
  return RunServiceCall(
      kRows[kGetAcqFiles], RDB_GetRealTimeout(timeoutMs),
      [&](Request &r) {
        AddNumber(r.object, "prio", 1);
        AddNumber(r.object, "startIndex", start);
        AddNumber(r.object, "curMeterNum", asked);
        return true;
      },
      FilesPage(rec, asked));
}

TTU_API int RDB_PLC_DelAcqFiles(TPlcAcqFilesDel *rec, int timeoutMs) {
  if (!rec) return 0;
  return Checked(kDelAcqFiles, RDB_GetRealTimeout(timeoutMs), rec, [rec](Request &r) {
    AddNumber(r.object, "prio", 1);
    cJSON *body = cJSON_AddArrayToObject(r.object, "body");
    for (int i = 0; i < rec->count; ++i) {
      cJSON *file = cJSON_CreateObject();
      AddAddress(file, "acqAddr", rec->addrs[i]);
      cJSON_AddItemToArray(body, file);
    }
    return true;
  });
}

TTU_API int RDB_PLC_ClearAcqFiles(TPlcResult *rec, int timeoutMs) {
  if (!rec) return 0;
  return Checked(kClearAcqFiles, RDB_GetRealTimeout(timeoutMs), rec, Prio(1));
}

TTU_API int RDB_PLC_MonitorNode(TPlcFrame *rec, int timeoutMs) {
  return FrameCall(kMonitorNode, rec, timeoutMs, "RDB_PLC_MonitorNode");
}

TTU_API int RDB_PLC_DataTrans(TPlcFrame *rec, int timeoutMs) {
  return FrameCall(kDataTrans, rec, timeoutMs, "RDB_PLC_DataTrans");
}

TTU_API int RDB_PLC_GetMonitorNodeDelay(TPlcFrame *rec, int timeoutMs) {
  if (!rec || rec->reqLen > TPLC_REQ_DATA_MAX) return 0;
  return RunServiceCall(
      kRows[kMonitorNodeDelay], RDB_GetRealTimeout(timeoutMs),
      [rec](Request &r) {
        AddNumber(r.object, "prio", 1);
        AddAddress(r.object, "acqAddr", rec->addr);
        AddNumber(r.object, "proType", rec->proType);
        AddBase64(r.object, "data", rec->reqData, rec->reqLen);
        return true;
      },
      Delay());
}

TTU_API int RDB_PLC_EnableSearchMeter(TPlcSearchMeter *rec, int timeoutMs) {
  if (!rec) return 0;
  return Checked(kEnSearchMeter, RDB_GetRealTimeout(timeoutMs), rec, [rec](Request &r) {
    AddNumber(r.object, "prio", rec->prio);
    AddText(r.object, "starttime", ttu::FieldText(rec->starttime));
    AddText(r.object, "schUnit", ttu::FieldText(rec->schUnit));
    AddNumber(r.object, "schValue", rec->schValue);
    AddNumber(r.object, "retry", rec->retry);
    AddNumber(r.object, "slice", rec->slice);
    return true;
  });
}

TTU_API int RDB_PLC_DisSearchMeter(TPlcPrio *rec, int timeoutMs) {
  if (!rec) return 0;
  return Checked(kDisSearchMeter, RDB_GetRealTimeout(timeoutMs), rec, Prio(rec->prio));
}

TTU_API int RDB_PLC_Concurrent(TPlcConcurrent *rec, int timeoutMs) {
  if (!rec || !ValidLength(rec->frameLen, TPLC_CONCURRENT_MAX)) return 0;
  return Checked(kConcurrent, RDB_GetRealTimeout(timeoutMs), rec, [rec](Request &r) {
    AddNumber(r.object, "prio", rec->prio);
    AddText(r.object, "acqAddr", ttu::FieldText(rec->acqAddr));
    AddBase64(r.object, "data", rec->frame, static_cast<size_t>(rec->frameLen));
    return true;
  });
}

TTU_API int RDB_PLC_NetTopoInfo(TPlcNodeList *rec, int timeoutMs) {
  return ReportQuery(kNetTopoInfo, cco::kNetTopo, rec, timeoutMs, [rec] {
    rec->nodes = g_CCONotifyReport.netTopoInfo.nodes;
    rec->count = g_CCONotifyReport.netTopoInfo.count;
  });
}

TTU_API int RDB_PLC_ChipInformation(TPlcChipInfo *rec, int timeoutMs) {
  return ReportQuery(kChipInformation, cco::kChipInfo, rec, timeoutMs, [rec] {
    memcpy(rec->nodes, g_CCONotifyReport.chipInformation.nodes, sizeof rec->nodes);
    rec->count = g_CCONotifyReport.chipInformation.count;
  });
}

TTU_API int RDB_PLC_MultiNetInformation(TPlcMultiNet *rec, int timeoutMs) {
  return ReportQuery(kMultiNetInformation, cco::kMultiNet, rec, timeoutMs, [rec] {
    memcpy(&rec->info, &g_CCONotifyReport.multiNetInformation.info, sizeof rec->info);
  });
}

TTU_API int RDB_PLC_NodeLineInformation(TPlcNodeList *rec, int timeoutMs) {
  return ReportQuery(kNodeLineInformation, cco::kNodeLine, rec, timeoutMs, [rec] {
    rec->nodes = g_CCONotifyReport.nodeLineInformation.nodes;
    rec->count = g_CCONotifyReport.nodeLineInformation.count;
  });
}

TTU_API int RDB_PLC_NetworkSize(TPlcValue *rec, int timeoutMs) {
  return ReportQuery(kNetworkSize, cco::kNetworkSize, rec, timeoutMs,
                     [rec] { rec->value = g_CCONotifyReport.networkSize.size; });
}

TTU_API int RDB_PLC_SlaveModeID(TPlcNodeList *rec, int timeoutMs) {
  return ReportQuery(kSlaveModeID, cco::kSlaveMode, rec, timeoutMs, [rec] {
    rec->nodes = g_CCONotifyReport.slaveModeID.nodes;
    rec->count = g_CCONotifyReport.slaveModeID.count;
  });
}

TTU_API int RDB_PLC_HostModeID(TPlcHostModeID *rec, int timeoutMs) {
  return ReportQuery(kHostModeID, cco::kHostModeID, rec, timeoutMs, [rec] {
    memcpy(&rec->info, &g_CCONotifyReport.hostModeID.info, sizeof rec->info);
  });
}

TTU_API int RDB_PLC_ModeInfo(TPlcModeInfo *rec, int timeoutMs) {
  return ReportQuery(kModeInfo, cco::kModeInfo, rec, timeoutMs, [rec] {
    memcpy(&rec->info, &g_CCONotifyReport.modeInfo.info, sizeof rec->info);
  });
}

TTU_API int RDB_PLC_Nodeversion(TPlcNodeList *rec, int timeoutMs) {
  return ReportQuery(kNodeversion, cco::kNodeVersion, rec, timeoutMs, [rec] {
    rec->nodes = g_CCONotifyReport.nodeversion.nodes;
    rec->count = g_CCONotifyReport.nodeversion.count;
  });
}

TTU_API int RDB_PLC_SetHplcFreq(TPlcValue *rec, int timeoutMs) {
  return ValueCall(kSetHplcFreq, "hplcFreq", rec, timeoutMs);
}

TTU_API int RDB_PLC_GetHplcFreq(TPlcValue *rec, int timeoutMs) {
  if (!rec) return 0;
  return RunServiceCall(kRows[kGetHplcFreq], timeoutMs, Prio(rec->prio),
                        NumberInto(rec, "hplcFreq", [rec](int32_t n) { rec->value = n; }));
}

TTU_API int RDB_PLC_IdentiAreaCfg(TPlcValue *rec, int timeoutMs) {
  return ValueCall(kIdentiAreaCfg, "switch", rec, timeoutMs);
}

TTU_API int RDB_PLC_NodeOfflineCfg(TPlcValue *rec, int timeoutMs) {
  return ValueCall(kNodeOfflineCfg, "switch", rec, timeoutMs);
}

TTU_API int RDB_PLC_RefuseNodeReportCfg(TPlcValue *rec, int timeoutMs) {
  return ValueCall(kRefuseNodeReportCfg, "switch", rec, timeoutMs);
}

TTU_API int RDB_PLC_BroadcastDelay(TPlcBroadcastDelay *rec, int timeoutMs) {
  if (!rec) return 0;
  return RunServiceCall(kRows[kBroadcastDelay], timeoutMs, Broadcast(rec),
                        NumberInto(rec, "delay", [rec](int32_t n) { rec->delay = n; }));
}

TTU_API int RDB_PLC_BroadcastCmd(TPlcBroadcastCmd *rec, int timeoutMs) {
  if (!rec) return 0;
  return Checked(kBroadcastCmd, timeoutMs, rec, Broadcast(rec));
}

TTU_API int RDB_PLC_MeteringState(TPlcMeteringState *rec, int timeoutMs) {
  return FillCall(kMeteringState, rec, timeoutMs, kMeteringFields);
}

TTU_API int RDB_PLC_MeteringCtrl(TPlcValue *rec, int timeoutMs) {
  if (!rec) return 0;
  static constexpr Call kActions[] = {kPauseMetering, kResumeMetering, kRestartMetering};
  const int32_t action = rec->value;
  if (action < 0 || action > 2) return 0;
  return Checked(kActions[action], timeoutMs, rec, Prio(rec->prio));
}

TTU_API int RDB_PLC_ModuleInfo(TPlcModuleInfo *rec, int timeoutMs) {
  return FillCall(kModuleInfo, rec, timeoutMs, kModuleFields);
}

}  // extern "C"
