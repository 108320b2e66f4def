// The carrier router's reports: the store of the latest report of each kind,
// the arrival hook that fills it and hands unsolicited reports (found meters,
// offline nodes, concurrent-read results) to the app's callbacks, the task
// settings and the error-code names.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "services/cco_store.h"
#include "wire/codec.h"
#include "wire/fields.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"

extern "C" {
TTU_API TPlcTaskInit g_TaskInit;
// Aligned so that the done flags (at multiples of 4) can be used atomically.
TTU_API TCcoNotifyReport g_CCONotifyReport __attribute__((aligned(8)));
TTU_API TPlcSearchMeterCb g_cb_onSearchMeter = nullptr;
TTU_API TPlcConcurrentCb g_cb_onReportConcurrent = nullptr;
TTU_API TPlcNodeOfflineCb g_cb_nodeOffline = nullptr;

const TPlcErrCode g_strErrCodeArr[PLC_ERRCODE_COUNT] = {
    {0, "ID_ERRCODE_TIMEOUT"},
    {1, "ID_ERRCODE_DATAUNIT"},
    {2, "ID_ERRCODE_LEN"},
    {3, "ID_ERRCODE_CHECKSUM"},
    {4, "ID_ERRCODE_AFN_NOT_EXIST"},
    {5, "ID_ERRCODE_FORMAT"},
    {6, "ID_ERRCODE_METER_ADDR_REPEAT"},
    {7, "ID_ERRCODE_METER_NOT_EXIST"},
    {8, "ID_ERRCODE_METER_APP_NOT_RESPONSE"},
    {9, "ID_ERRCODE_BUSY"},
    {10, "ID_ERRCODE_NOT_SUPPORTED"},
    {11, "ID_ERRCODE_NODE_NOT_RESPONSE"},
    {12, "ID_ERRCODE_NOT_IN_NETWORK"},
    {109, "ID_ERRCODE_OVER_COCURRENT_COUNT"},
    {110, "ID_ERRCODE_OVER_645FRAME_COUNT"},
    {111, "ID_ERRCODE_OVER_METERING"},
};
const int g_strErrCodeArrCount = PLC_ERRCODE_COUNT;
}

namespace ttu::cco {

namespace {

using wire::Field;

constexpr size_t kDoneOffsets[kKinds] = {
    offsetof(TCcoNotifyReport, netTopoInfo) + offsetof(TCcoNetTopoRpt, done),
    offsetof(TCcoNotifyReport, chipInformation) + offsetof(TCcoChipInfoRpt, done),
    offsetof(TCcoNotifyReport, multiNetInformation) + offsetof(TCcoMultiNetRpt, done),
    offsetof(TCcoNotifyReport, nodeLineInformation) + offsetof(TCcoNodeLineRpt, done),
    offsetof(TCcoNotifyReport, networkSize) + offsetof(TCcoNetworkSizeRpt, done),
    offsetof(TCcoNotifyReport, slaveModeID) + offsetof(TCcoSlaveModeRpt, done),
    offsetof(TCcoNotifyReport, hostModeID) + offsetof(TCcoHostModeIDRpt, done),
    offsetof(TCcoNotifyReport, modeInfo) + offsetof(TCcoModeInfoRpt, done),
    offsetof(TCcoNotifyReport, nodeversion) + offsetof(TCcoNodeVersionRpt, done),
};

constexpr bool AllAligned() {
  for (size_t off : kDoneOffsets)
    if (off % alignof(int32_t) != 0) return false;
  return true;
}
static_assert(AllAligned(), "every done flag of the report store is 4-aligned");

int32_t *DoneCell(Kind kind) {
  return reinterpret_cast<int32_t *>(reinterpret_cast<char *>(&g_CCONotifyReport) +
                                     kDoneOffsets[kind]);
}

// Every element array ever stored stays reachable from here: callers keep the
// pointers of earlier reports for the life of the process.
std::vector<void *> &Kept() {
  static std::vector<void *> *kept = new std::vector<void *>;
  return *kept;
}

void Keep(void *block) {
  if (block) Kept().push_back(block);
}

template <class T>
T LoadCallback(T &cell) {
  return __atomic_load_n(&cell, __ATOMIC_ACQUIRE);
}

// ---- Element tables -------------------------------------------------------

constexpr Field kNetTopoFields[] = {
    TTU_TEXT(TNetTopoNode, nodeAddr), TTU_INT(TNetTopoNode, tei),
    TTU_INT(TNetTopoNode, proxyTei), TTU_INT(TNetTopoNode, nodeLevel),
    TTU_INT(TNetTopoNode, nodeRole)};
constexpr Field kChipFields[] = {
    TTU_INT(TChipInfoNode, nodeSN), TTU_TEXT(TChipInfoNode, nodeAddr),
    TTU_INT(TChipInfoNode, devType), TTU_TEXT(TChipInfoNode, chipID),
    TTU_TEXT(TChipInfoNode, chipSoftVer)};
constexpr Field kNodeLineFields[] = {
    TTU_INT(TNodeLineNode, nodeSN), TTU_TEXT(TNodeLineNode, nodeAddr),
    TTU_INT(TNodeLineNode, nodeLineInfo)};
constexpr Field kSlaveModeFields[] = {
    TTU_TEXT(TSlaveModeNode, nodeAddr),   TTU_INT(TSlaveModeNode, devType),
    TTU_INT(TSlaveModeNode, upgFlag),     TTU_TEXT(TSlaveModeNode, vendorCode),
    TTU_INT(TSlaveModeNode, modeIDLen),   TTU_INT(TSlaveModeNode, modeIDFormat),
    TTU_TEXT(TSlaveModeNode, modeIDInfo)};
constexpr Field kNodeVersionFields[] = {
    TTU_TEXT(TNodeVersionNode, nodeAddr), TTU_TEXT(TNodeVersionNode, softVer),
    TTU_TEXT(TNodeVersionNode, softDate), TTU_TEXT(TNodeVersionNode, factory),
    TTU_TEXT(TNodeVersionNode, chipCode)};
constexpr Field kHostModeFields[] = {
    TTU_TEXT(TPlcHostModeIDInfo, vendorCode), TTU_TEXT(TPlcHostModeIDInfo, modeIDInfo),
    TTU_INT(TPlcHostModeIDInfo, modeIDLen), TTU_INT(TPlcHostModeIDInfo, modeIDFormat)};
constexpr Field kModeInfoFields[] = {
    TTU_TEXT(TPlcModeInfoData, factory), TTU_TEXT(TPlcModeInfoData, moduleVendorCode),
    TTU_TEXT(TPlcModeInfoData, softDate), TTU_TEXT(TPlcModeInfoData, softVer)};
constexpr Field kSearchFields[] = {
    TTU_TEXT(TSearchMeterRpt, acqAddr), TTU_TEXT(TSearchMeterRpt, macAddr),
    TTU_INT(TSearchMeterRpt, proType), TTU_INT(TSearchMeterRpt, deviceType)};
constexpr Field kOfflineFields[] = {
    TTU_TEXT(TNodeOfflineRpt, nodeAddr), TTU_INT(TNodeOfflineRpt, status),
    TTU_INT(TNodeOfflineRpt, offlineTime), TTU_INT(TNodeOfflineRpt, offlineReason)};
constexpr Field kConcurrentFields[] = {TTU_INT(TConcurrentRpt, proType),
                                             TTU_TEXT(TConcurrentRpt, acqAddr)};

// ---- Report handlers ------------------------------------------------------

// A new array of element pointers, one per object element of the list, each
// element zero-filled and then filled from its members; false when memory
// ran out (the store keeps the previous report).
template <class Node, size_t N>
bool NewList(const cJSON *list, const Field (&fields)[N], Node ***nodes, int32_t *count) {
  wire::Allocated<Node> items = wire::FillAllocated<Node>(
      list, [&](Node *node, const cJSON *e) { wire::ReadFields(e, node, fields); });
  if (!items.ok) return false;
  Node **array = nullptr;
  if (items.count > 0) {
    array = static_cast<Node **>(calloc(static_cast<size_t>(items.count), sizeof(Node *)));
    if (!array) {
      free(items.items);
      return false;
    }
    for (int32_t i = 0; i < items.count; ++i) array[i] = &items.items[i];
  }
  *nodes = array;
  *count = items.count;
  return true;
}

// Stores a list report of one kind: Assign(nodes, count) writes the store's
// fields under the lock.
template <class Node, size_t N, class Assign>
void StoreList(Kind kind, const cJSON *json, const Field (&fields)[N], Assign assign) {
  const cJSON *body = wire::Array(json, "body");
  if (!body) return;
  Node **nodes = nullptr;
  int32_t count = 0;
  if (!NewList(body, fields, &nodes, &count)) return;
  std::lock_guard<std::mutex> g(StoreMutex());
  if (nodes) {
    Keep(nodes[0]);
    Keep(nodes);
  }
  assign(nodes, count);
  SetDone(kind, true);
}

void OnNetTopo(const cJSON *json) {
  StoreList<TNetTopoNode>(kNetTopo, json, kNetTopoFields, [](TNetTopoNode **n, int32_t c) {
    g_CCONotifyReport.netTopoInfo.nodes = n;
    g_CCONotifyReport.netTopoInfo.count = c;
  });
}

void OnNodeLine(const cJSON *json) {
  StoreList<TNodeLineNode>(kNodeLine, json, kNodeLineFields, [](TNodeLineNode **n, int32_t c) {
    g_CCONotifyReport.nodeLineInformation.nodes = n;
    g_CCONotifyReport.nodeLineInformation.count = c;
  });
}

void OnSlaveMode(const cJSON *json) {
  StoreList<TSlaveModeNode>(kSlaveMode, json, kSlaveModeFields, [](TSlaveModeNode **n, int32_t c) {
    g_CCONotifyReport.slaveModeID.nodes = n;
    g_CCONotifyReport.slaveModeID.count = c;
  });
}

void OnNodeVersion(const cJSON *json) {
  StoreList<TNodeVersionNode>(kNodeVersion, json, kNodeVersionFields,
                              [](TNodeVersionNode **n, int32_t c) {
                                g_CCONotifyReport.nodeversion.nodes = n;
                                g_CCONotifyReport.nodeversion.count = c;
                              });
}

// At most the 4 slots held in place; the count is the number stored.
void OnChipInfo(const cJSON *json) {
  const cJSON *body = wire::Array(json, "body");
  if (!body) return;
  std::lock_guard<std::mutex> g(StoreMutex());
  TCcoChipInfoRpt &r = g_CCONotifyReport.chipInformation;
  memset(r.nodes, 0, sizeof r.nodes);
  r.count = wire::FillFixed(r.nodes, TPLC_CHIP_NODES, body, [](TChipInfoNode *node, const cJSON *e) {
    wire::ReadFields(e, node, kChipFields);
  });
  SetDone(kChipInfo, true);
}

void OnMultiNet(const cJSON *json) {
  std::lock_guard<std::mutex> g(StoreMutex());
  TPlcMultiNetInfo &info = g_CCONotifyReport.multiNetInformation.info;
  wire::CopyMemberTerminated(info.selfNID, json, "selfNID");
  wire::CopyMemberTerminated(info.selfMasterAddr, json, "selfMasterAddr");
  if (wire::Array(json, "body")) {
    memset(info.neighbourNID, 0, sizeof info.neighbourNID);
    info.count = wire::CopyStrings(info.neighbourNID, TPLC_NEIGHBOUR_NIDS, json, "body",
                                   sizeof info.neighbourNID[0] - 1);
  }
  SetDone(kMultiNet, true);
}

void OnNetworkSize(const cJSON *json) {
  const auto size = wire::Int32Member(json, "netWorkSize");
  if (!size) return;
  std::lock_guard<std::mutex> g(StoreMutex());
  g_CCONotifyReport.networkSize.size = *size;
  SetDone(kNetworkSize, true);
}

void OnHostModeID(const cJSON *json) {
  std::lock_guard<std::mutex> g(StoreMutex());
  wire::ReadFields(json, &g_CCONotifyReport.hostModeID.info, kHostModeFields);
  SetDone(kHostModeID, true);
}

void OnModeInfo(const cJSON *json) {
  const cJSON *body = wire::Object(json, "body");
  if (!body) return;
  std::lock_guard<std::mutex> g(StoreMutex());
  wire::ReadFields(body, &g_CCONotifyReport.modeInfo.info, kModeInfoFields);
  SetDone(kModeInfo, true);
}

void OnSearchMeter(const cJSON *json) {
  wire::EachObject(wire::Array(json, "body"), INT32_MAX, [](int, const cJSON *e) {
    TSearchMeterRpt report;
    memset(&report, 0, sizeof report);
    wire::ReadFields(e, &report, kSearchFields);
    if (TPlcSearchMeterCb cb = LoadCallback(g_cb_onSearchMeter)) cb(&report);
  });
}

void OnNodeOffline(const cJSON *json) {
  wire::EachObject(wire::Array(json, "body"), INT32_MAX, [](int, const cJSON *e) {
    TNodeOfflineRpt report;
    memset(&report, 0, sizeof report);
    wire::ReadFields(e, &report, kOfflineFields);
    if (TPlcNodeOfflineCb cb = LoadCallback(g_cb_nodeOffline)) cb(&report);
  });
}

// The frame travels base64 in "data", as the concurrent request sends it; at
// most the record's 2048 bytes are kept.
void OnReportConcurrent(const cJSON *json) {
  TConcurrentRpt report;
  memset(&report, 0, sizeof report);
  wire::ReadFields(json, &report, kConcurrentFields);
  const wire::Decoded d = wire::DecodeBase64(wire::Text(json, "data"), report.data,
                                             sizeof report.data);
  report.dataLen = static_cast<int32_t>(d.stored);
  if (TPlcConcurrentCb cb = LoadCallback(g_cb_onReportConcurrent)) cb(&report);
}

struct ReportRow {
  const char *name;
  void (*handle)(const cJSON *json);
};

constexpr ReportRow kReports[] = {
    {"netTopoInfo", OnNetTopo},
    {"chipInformation", OnChipInfo},
    {"multiNetInformation", OnMultiNet},
    {"nodeLineInformation", OnNodeLine},
    {"networkSize", OnNetworkSize},
    {"slaveModeID", OnSlaveMode},
    {"hostModeID", OnHostModeID},
    {"modeInfo", OnModeInfo},
    {"nodeversion", OnNodeVersion},
    {"searchMeter", OnSearchMeter},
    {"nodeOffline", OnNodeOffline},
    {"reportConcurrent", OnReportConcurrent},
};

}  // namespace

std::mutex &StoreMutex() {
  static std::mutex *mu = new std::mutex;  // never destroyed: reports may arrive at exit
  return *mu;
}

void FreeAllReports() {
  std::lock_guard<std::mutex> g(StoreMutex());
  memset(&g_CCONotifyReport, 0, sizeof g_CCONotifyReport);
  for (void *block : Kept()) free(block);
  Kept().clear();
}

bool Done(Kind kind) { return __atomic_load_n(DoneCell(kind), __ATOMIC_ACQUIRE) != 0; }

void SetDone(Kind kind, bool done) {
  __atomic_store_n(DoneCell(kind), done ? 1 : 0, __ATOMIC_RELEASE);
}

}  // namespace ttu::cco

using namespace ttu::cco;

extern "C" {

TTU_API int RDB_PLC_InitTask(const TPlcTaskInit *init) {
  if (!init) return 0;
  std::lock_guard<std::mutex> g(StoreMutex());
  memcpy(&g_TaskInit, init, sizeof g_TaskInit);
  memset(&g_CCONotifyReport, 0, sizeof g_CCONotifyReport);
  return 1;
}

TTU_API int RDB_GetRealTimeout(int timeoutMs) {
  return timeoutMs != 0 ? timeoutMs : g_TaskInit.timeout;
}

TTU_API const char *PLC_GetLastErrorCodeString(int code) {
  for (const TPlcErrCode &row : g_strErrCodeArr)
    if (row.code == code) return row.name;
  return "";
}

TTU_API int PLC_SetOnSearchMeterCB(TPlcSearchMeterCb callback) {
  __atomic_store_n(&g_cb_onSearchMeter, callback, __ATOMIC_RELEASE);
  return static_cast<int>(reinterpret_cast<intptr_t>(callback));
}

TTU_API int PLC_SetOnReportConcurrentCB(TPlcConcurrentCb callback) {
  __atomic_store_n(&g_cb_onReportConcurrent, callback, __ATOMIC_RELEASE);
  return static_cast<int>(reinterpret_cast<intptr_t>(callback));
}

TTU_API int PLC_SetOnNodeOfflineCB(TPlcNodeOfflineCb callback) {
  __atomic_store_n(&g_cb_nodeOffline, callback, __ATOMIC_RELEASE);
  return static_cast<int>(reinterpret_cast<intptr_t>(callback));
}

TTU_API int CCO_UserMqttArrivedUserCb(const char *topic, cJSON *json) {
  if (!topic) return 0;
  TTitleDef title;
  GetTitleDefine(topic, &title);
  const std::string filter =
      std::string("ccoRouter/") + GetThisAppName() + "/JSON/report/notification/#";
  if (!s_mqtt_topic_eaqul(filter.c_str(), topic)) return 0;
  if (title.count <= 5) return 1;
  const char *name = title.items[5].tag;
  for (const ReportRow &row : kReports) {
    if (strcmp(row.name, name) == 0) {
      row.handle(json);
      break;
    }
  }
  return 1;
}

}  // extern "C"
