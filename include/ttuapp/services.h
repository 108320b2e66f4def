/** @file
 * Field-service clients: requests to the carrier router, the serial-port
 * manager (with virtual serial ports), the wireless modem manager and the
 * Bluetooth manager, and acquisition and meter-data requests, all over the
 * app messaging framework's connection. The framework must be running
 * (from MQTT_Init to MQTT_Disconnect); otherwise a request call sends
 * nothing and returns 0.
 *
 * Request calls are synchronous: they publish one request, block the calling
 * thread until the matching answer or the time-out, read the answer on the
 * calling thread and return 1 for success and 0 for failure (the one
 * exception, RDB_PLC_GetMonitorNodeDelay, returns a number). A time-out of T
 * ms waits T rounded down to a multiple of 10 ms; below 10 ms (0 and negative
 * values included, unless a family resolves 0 to a default) the request is
 * still published and the call returns 0 at once. On a time-out the request
 * machinery prints its "TIMEOUT!!!" line and the record is left unchanged.
 * Never make a request from a framework callback or arrival hook: the answer
 * cannot be received while the receive thread waits, so the call times out.
 *
 * Records are packed C structs filled in place; texts are fixed-width fields.
 * A text sent is read within its field's width (a full field needs no
 * terminator); a text received is copied bounded, at most the field's width
 * minus 1 characters, always terminated, longer texts cut without notice.
 * Answer members are looked up by name in any letter case; a member that is
 * missing or of another JSON type leaves its field as it was (the items the
 * library allocates start zero-filled). */
#ifndef TTUAPP_SERVICES_H
#define TTUAPP_SERVICES_H

#include <stdint.h>

#include <cjson/cJSON.h>

#include "export.h"
#include "mqtt.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

/** @name Carrier router: sizes and settings
 * Limits of the carrier router records, the task settings and the table of
 * router error codes. The calls are described in "Carrier router calls". */
/** @{ */

#define TPLC_ADDR_LEN 6            /**< bytes of a meter or module address */
#define TPLC_REASON_LEN 256        /**< the router's failure text, terminated */
#define TPLC_ACQ_FILES_MAX 256     /**< entries of the acquisition-file records */
#define TPLC_REQ_DATA_MAX 259      /**< request frame bytes of a TPlcFrame */
#define TPLC_RSP_DATA_MAX 255      /**< answer frame bytes of a TPlcFrame (8-bit length) */
#define TPLC_CONCURRENT_MAX 2048   /**< frame bytes of a TPlcConcurrent and a TConcurrentRpt */
#define TPLC_BROADCAST_MAX 256     /**< frame bytes of the broadcast records */
#define TPLC_CHIP_NODES 4          /**< chip-information elements held in place */
#define TPLC_NEIGHBOUR_NIDS 16     /**< neighbour network identifiers */
#define PLC_ERRCODE_COUNT 16       /**< rows of g_strErrCodeArr */

#pragma pack(push, 1)

/** Configuration of RDB_PLC_InitTask; only timeout is used. */
typedef struct TPlcTaskInit {
  int32_t timeout;       /**< ms, for calls given a time-out of 0 */
  uint8_t reserved[68];  /**< stored, not used */
} TPlcTaskInit;

/** One row of g_strErrCodeArr. */
typedef struct TPlcErrCode {
  int32_t code;        /**< the router's error number */
  const char *name;    /**< its name, "ID_ERRCODE_..." (a constant text) */
} TPlcErrCode;

/** @} */

/** @name Report elements (allocated by the report handler)
 * One element of a report list. The handler zero-fills each element, then
 * fills it from the list element's members of the same names (texts cut to
 * the field's width minus 1, numbers as 32-bit integers); missing members
 * stay 0. */
/** @{ */

/** One node of the network topology report ("netTopoInfo"). */
typedef struct TNetTopoNode {
  char nodeAddr[32];  /**< the node's address text, as the router gives it */
  int32_t tei;        /**< terminal equipment identifier */
  int32_t proxyTei;   /**< identifier of the node's proxy */
  int32_t nodeLevel;
  int32_t nodeRole;
} TNetTopoNode;

/** One node of the chip-information report ("chipInformation"). */
typedef struct TChipInfoNode {
  int32_t nodeSN;
  char nodeAddr[32];
  int32_t devType;
  char chipID[64];
  char chipSoftVer[16];  /**< at most 15 characters kept */
} TChipInfoNode;

/** One node of the line (phase) report ("nodeLineInformation"). */
typedef struct TNodeLineNode {
  int32_t nodeSN;
  char nodeAddr[32];
  int32_t nodeLineInfo;
} TNodeLineNode;

/** One node of the slave-module identification report ("slaveModeID"). */
typedef struct TSlaveModeNode {
  char nodeAddr[32];
  int32_t devType;
  int32_t upgFlag;
  char vendorCode[32];
  int32_t modeIDLen;
  int32_t modeIDFormat;
  char modeIDInfo[32];
} TSlaveModeNode;

/** One node of the node-version report ("nodeversion"). */
typedef struct TNodeVersionNode {
  char nodeAddr[32];
  char softVer[32];
  char softDate[32];
  char factory[32];
  char chipCode[32];
} TNodeVersionNode;

/** The multi-network block: this network, its master and its neighbours.
 * From the report's top-level "selfNID" and "selfMasterAddr" and its "body"
 * array of texts (elements that are not texts are skipped). */
typedef struct TPlcMultiNetInfo {
  char selfNID[32];
  char selfMasterAddr[32];
  char neighbourNID[TPLC_NEIGHBOUR_NIDS][32]; /**< the first 16 texts of "body"; more are dropped */
  int32_t count; /**< identifiers stored */
} TPlcMultiNetInfo;

/** The host module's identification block (top-level members of the
 * "hostModeID" report). */
typedef struct TPlcHostModeIDInfo {
  char vendorCode[32];
  int32_t modeIDLen;
  int32_t modeIDFormat;
  char modeIDInfo[32];
} TPlcHostModeIDInfo;

/** The module information block (members of the "modeInfo" report's "body"
 * object). */
typedef struct TPlcModeInfoData {
  char factory[32];
  char moduleVendorCode[32];
  char softDate[32];
  char softVer[32];
} TPlcModeInfoData;

/** @} */

/** @name The report store
 * g_CCONotifyReport holds the latest report of each kind. Each done flag is
 * 1 once a report of its kind has been stored; the query of that kind clears
 * it before sending, so only a report stored after its request satisfies it.
 * A report that cannot be stored (a list report without a "body" array, a
 * "networkSize" report without a number "netWorkSize", a "modeInfo" report
 * without a "body" object, memory short) changes nothing and leaves done 0.
 * List reports hold a new array of count element pointers per report, null
 * with count 0 for an empty list; these arrays and elements are never freed
 * (pointers handed out stay valid for the life of the process): do not free
 * them. */
/** @{ */

/** The latest "netTopoInfo" report. */
typedef struct TCcoNetTopoRpt {
  TNetTopoNode **nodes; /**< count element pointers, owned by the library */
  int32_t count;
  int32_t done;         /**< 1 once stored */
} TCcoNetTopoRpt;

/** The latest "chipInformation" report, held in place. */
typedef struct TCcoChipInfoRpt {
  TChipInfoNode nodes[TPLC_CHIP_NODES]; /**< the first 4 object elements; more are dropped */
  int32_t count; /**< elements stored, at most 4 */
  int32_t done;  /**< 1 once stored */
} TCcoChipInfoRpt;

/** The latest "multiNetInformation" report. */
typedef struct TCcoMultiNetRpt {
  TPlcMultiNetInfo info;
  int32_t done; /**< 1 once stored */
} TCcoMultiNetRpt;

/** The latest "nodeLineInformation" report. */
typedef struct TCcoNodeLineRpt {
  TNodeLineNode **nodes; /**< count element pointers, owned by the library */
  int32_t count;
  int32_t done;          /**< 1 once stored */
} TCcoNodeLineRpt;

/** The latest "networkSize" report. */
typedef struct TCcoNetworkSizeRpt {
  int32_t size; /**< the report's "netWorkSize" */
  int32_t done; /**< 1 once stored */
} TCcoNetworkSizeRpt;

/** The latest "slaveModeID" report. */
typedef struct TCcoSlaveModeRpt {
  TSlaveModeNode **nodes; /**< count element pointers, owned by the library */
  int32_t count;
  int32_t done;           /**< 1 once stored */
} TCcoSlaveModeRpt;

/** The latest "hostModeID" report. */
typedef struct TCcoHostModeIDRpt {
  TPlcHostModeIDInfo info;
  int32_t done; /**< 1 once stored */
} TCcoHostModeIDRpt;

/** The latest "modeInfo" report. */
typedef struct TCcoModeInfoRpt {
  TPlcModeInfoData info;
  int32_t done; /**< 1 once stored */
} TCcoModeInfoRpt;

/** The latest "nodeversion" report. */
typedef struct TCcoNodeVersionRpt {
  TNodeVersionNode **nodes; /**< count element pointers, owned by the library */
  int32_t count;
  int32_t done;             /**< 1 once stored */
} TCcoNodeVersionRpt;

/** The store of g_CCONotifyReport: one slot per report kind. */
typedef struct TCcoNotifyReport {
  TCcoNetTopoRpt netTopoInfo;
  TCcoChipInfoRpt chipInformation;
  TCcoMultiNetRpt multiNetInformation;
  TCcoNodeLineRpt nodeLineInformation;
  TCcoNetworkSizeRpt networkSize;
  TCcoSlaveModeRpt slaveModeID;
  TCcoHostModeIDRpt hostModeID;
  TCcoModeInfoRpt modeInfo;
  TCcoNodeVersionRpt nodeversion;
} TCcoNotifyReport;

/** @} */

/** @name Callback records (valid during the callback only)
 * Zero-filled, then filled from the report's members of the same names;
 * the record lives on the handler's stack: copy what you keep. */
/** @{ */

/** A meter found by the meter search (one per object element of the
 * "searchMeter" report's "body"). */
typedef struct TSearchMeterRpt {
  char acqAddr[32];
  char macAddr[16];   /**< at most 15 characters kept */
  int32_t proType;
  int32_t deviceType;
} TSearchMeterRpt;

/** A node gone offline (one per object element of the "nodeOffline"
 * report's "body"). */
typedef struct TNodeOfflineRpt {
  char nodeAddr[32];
  int32_t status;
  int32_t offlineTime;
  int32_t offlineReason;
} TNodeOfflineRpt;

/** A result of a concurrent reading ("reportConcurrent" report). */
typedef struct TConcurrentRpt {
  int32_t proType;
  char acqAddr[36];                    /**< at most 35 characters kept */
  int32_t dataLen;                     /**< bytes of data; 0 when "data" is missing or not base64 */
  uint8_t data[TPLC_CONCURRENT_MAX];  /**< the decoded frame; bytes beyond 2048 are dropped */
} TConcurrentRpt;

/** @} */

/** @name Carrier router request records
 * Addresses are 6 bytes, sent as 12 lower-case hexadecimal characters.
 * status: a byte the library leaves untouched. reason: the router's
 * "reason", copied bounded (255 characters) and terminated when it refuses;
 * left as it was when the refusal carries no "reason" text and on success.
 * prio, in the records that have one, is sent as "prio"; the calls of
 * records without one send "prio" 1. */
/** @{ */

/** Record of RDB_SetMasterNodeAddr. */
typedef struct TPlcMasterNode {
  uint8_t addr[TPLC_ADDR_LEN];
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcMasterNode;

/** One file to add: a meter address and its protocol. */
typedef struct TPlcAcqFileEntry {
  uint8_t addr[TPLC_ADDR_LEN];
  uint8_t proType;
} TPlcAcqFileEntry;

/** Record of RDB_PLC_SetAcqFiles. */
typedef struct TPlcAcqFilesSet {
  uint16_t count; /**< entries to send, at most 256 */
  TPlcAcqFileEntry entries[TPLC_ACQ_FILES_MAX];
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcAcqFilesSet;

/** One file of a RDB_PLC_GetAcqFiles page. */
typedef struct TPlcAcqFileInfo {
  uint8_t addr[TPLC_ADDR_LEN]; /**< the first 12 characters of "acqAddr"; untouched when not hexadecimal */
  uint8_t reserved[3]; /**< untouched */
  uint8_t proType;     /**< "proType" when it is 0..255, else untouched */
} TPlcAcqFileInfo;

/** A page of the router's acquisition files: curMeterNum entries from
 * startIndex. The answer fills at most curMeterNum entries (all 256 when
 * curMeterNum is 0 or less) and both counts say how many. */
typedef struct TPlcAcqFilesQuery {
  int32_t startIndex;  /**< in: sent as "startIndex" */
  int32_t curMeterNum; /**< in: sent as "curMeterNum"; also the most entries kept */
  uint8_t reserved[2]; /**< untouched */
  uint16_t count;      /**< out: entries stored */
  uint8_t count8;      /**< the count again, 255 for 255 and more */
  TPlcAcqFileInfo entries[TPLC_ACQ_FILES_MAX]; /**< out: not cleared first; fields of missing members keep their values */
} TPlcAcqFilesQuery;

/** Record of RDB_PLC_DelAcqFiles. */
typedef struct TPlcAcqFilesDel {
  uint8_t count;       /**< addresses to send (at most 255 by its width) */
  uint8_t addrs[TPLC_ACQ_FILES_MAX][TPLC_ADDR_LEN];
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcAcqFilesDel;

/** Record of a call that only reports success or failure. */
typedef struct TPlcResult {
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcResult;

/** A frame to a meter (reqLen bytes of reqData, at most 259) and its answer
 * (rspLen bytes of rspData, at most 255). */
typedef struct TPlcFrame {
  uint8_t proType;         /**< in: the meter's protocol ("proType") */
  uint8_t reserved1[2];    /**< untouched */
  uint8_t addr[TPLC_ADDR_LEN]; /**< in: the meter's address ("acqAddr") */
  uint8_t reserved2[1531]; /**< untouched */
  uint16_t reqLen;         /**< in: bytes of reqData to send, at most 259 */
  uint8_t reqData[259];    /**< in */
  uint8_t rspLen;          /**< out: bytes stored in rspData */
  uint8_t rspData[257];    /**< out: at most the first 255 bytes of the answer frame */
  char reason[TPLC_REASON_LEN]; /**< the refusal's "reason", or the note that the answer frame was cut */
} TPlcFrame;

/** Record of RDB_PLC_EnableSearchMeter; the members are sent as they are. */
typedef struct TPlcSearchMeter {
  int32_t prio;
  char starttime[64];  /**< sent as the "starttime" text */
  char schUnit[32];    /**< sent as the "schUnit" text */
  int32_t schValue;
  int32_t retry;
  int32_t slice;
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcSearchMeter;

/** Record of a call that sends only "prio". */
typedef struct TPlcPrio {
  int32_t prio;
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcPrio;

/** Record of RDB_PLC_Concurrent. */
typedef struct TPlcConcurrent {
  int32_t prio;
  char acqAddr[32];    /**< sent as the text it holds, not converted */
  uint8_t frame[TPLC_CONCURRENT_MAX];
  int32_t frameLen; /**< at most 2048 */
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcConcurrent;

/** nodes: the report's element-pointer array (TNetTopoNode **,
 * TNodeLineNode **, TSlaveModeNode ** or TNodeVersionNode ** by the call),
 * owned by the library and valid for the life of the process. */
typedef struct TPlcNodeList {
  int32_t prio;
  void *nodes;   /**< out: the store's array (null for an empty list); never free it */
  int32_t count; /**< out: element pointers in nodes */
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcNodeList;

/** Record of RDB_PLC_ChipInformation: a copy of the stored report. */
typedef struct TPlcChipInfo {
  int32_t prio;
  TChipInfoNode nodes[TPLC_CHIP_NODES]; /**< out: all 4 slots copied */
  int32_t count;                        /**< out: slots in use, at most 4 */
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcChipInfo;

/** Record of RDB_PLC_MultiNetInformation: a copy of the stored block. */
typedef struct TPlcMultiNet {
  int32_t prio;
  TPlcMultiNetInfo info; /**< out */
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcMultiNet;

/** One number in or out, by the call: the network size, the frequency
 * band, a switch, or the metering action. */
typedef struct TPlcValue {
  int32_t prio;
  int32_t value;
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcValue;

/** Record of RDB_PLC_HostModeID: a copy of the stored block. */
typedef struct TPlcHostModeID {
  int32_t prio;
  TPlcHostModeIDInfo info; /**< out */
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcHostModeID;

/** Record of RDB_PLC_ModeInfo: a copy of the stored block. */
typedef struct TPlcModeInfo {
  int32_t prio;
  TPlcModeInfoData info; /**< out */
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcModeInfo;

/** Record of RDB_PLC_BroadcastDelay. */
typedef struct TPlcBroadcastDelay {
  int32_t prio;
  int32_t proType;
  uint8_t frame[TPLC_BROADCAST_MAX];
  int32_t frameLen; /**< at most 256 */
  int32_t delay;    /**< out */
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcBroadcastDelay;

/** Record of RDB_PLC_BroadcastCmd. */
typedef struct TPlcBroadcastCmd {
  int32_t prio;
  int32_t proType;
  uint8_t frame[TPLC_BROADCAST_MAX];
  int32_t frameLen; /**< at most 256 */
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcBroadcastCmd;

/** Record of RDB_PLC_MeteringState; every field but prio is out, each
 * written only when its member is in the answer. */
typedef struct TPlcMeteringState {
  int32_t prio;
  char lastReceived[64];
  int32_t ctrlstat;
  int32_t searchstat;
  int32_t autoReading;
  int32_t initDataCount;
  int32_t initParamCount;
  int32_t resetModuleCount;
  int32_t resetRouterCount;
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcMeteringState;

/** Record of RDB_PLC_ModuleInfo; every field but prio is out, each written
 * only when its member is in the answer. */
typedef struct TPlcModuleInfo {
  int32_t prio;
  char communicationMode[32];
  int32_t slaveMonitorOvertime;
  int32_t BroadcastMaxOvertime;
  int32_t packageMaxLen;
  int32_t upgradeMaxPackLen;
  int32_t upgradeActionWaitTime;
  int32_t BroadcastDelaySuccess;
  char moduleaddr[32];
  int32_t supportMaxSlaveNum;
  int32_t supportSlaveNum;
  char moduleVerInfo[32];
  uint8_t status;
  char reason[TPLC_REASON_LEN];
} TPlcModuleInfo;

#pragma pack(pop)

/** @} */

TTU_STATIC_ASSERT(sizeof(TPlcTaskInit) == 72, "TPlcTaskInit is 72 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcErrCode) == 4 + sizeof(void *), "TPlcErrCode layout");
TTU_STATIC_ASSERT(sizeof(TNetTopoNode) == 48, "TNetTopoNode is 48 bytes");
TTU_STATIC_ASSERT(sizeof(TChipInfoNode) == 120, "TChipInfoNode is 120 bytes");
TTU_STATIC_ASSERT(sizeof(TNodeLineNode) == 40, "TNodeLineNode is 40 bytes");
TTU_STATIC_ASSERT(sizeof(TSlaveModeNode) == 112, "TSlaveModeNode is 112 bytes");
TTU_STATIC_ASSERT(sizeof(TNodeVersionNode) == 160, "TNodeVersionNode is 160 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcMultiNetInfo) == 580, "TPlcMultiNetInfo is 580 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcHostModeIDInfo) == 72, "TPlcHostModeIDInfo is 72 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcModeInfoData) == 128, "TPlcModeInfoData is 128 bytes");
TTU_STATIC_ASSERT(sizeof(TCcoNotifyReport) == 1320 + 4 * sizeof(void *), "TCcoNotifyReport layout");
TTU_STATIC_ASSERT(sizeof(TSearchMeterRpt) == 56, "TSearchMeterRpt is 56 bytes");
TTU_STATIC_ASSERT(sizeof(TNodeOfflineRpt) == 44, "TNodeOfflineRpt is 44 bytes");
TTU_STATIC_ASSERT(sizeof(TConcurrentRpt) == 2092, "TConcurrentRpt is 2092 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcMasterNode) == 263, "TPlcMasterNode is 263 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcAcqFilesSet) == 2051, "TPlcAcqFilesSet is 2051 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcAcqFilesQuery) == 2573, "TPlcAcqFilesQuery is 2573 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcAcqFilesDel) == 1794, "TPlcAcqFilesDel is 1794 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcResult) == 257, "TPlcResult is 257 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcFrame) == 2315, "TPlcFrame is 2315 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcSearchMeter) == 369, "TPlcSearchMeter is 369 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcPrio) == 261, "TPlcPrio is 261 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcConcurrent) == 2345, "TPlcConcurrent is 2345 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcNodeList) == 265 + sizeof(void *), "TPlcNodeList layout");
TTU_STATIC_ASSERT(sizeof(TPlcChipInfo) == 745, "TPlcChipInfo is 745 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcMultiNet) == 841, "TPlcMultiNet is 841 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcValue) == 265, "TPlcValue is 265 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcHostModeID) == 333, "TPlcHostModeID is 333 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcModeInfo) == 389, "TPlcModeInfo is 389 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcBroadcastDelay) == 529, "TPlcBroadcastDelay is 529 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcBroadcastCmd) == 525, "TPlcBroadcastCmd is 525 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcMeteringState) == 353, "TPlcMeteringState is 353 bytes");
TTU_STATIC_ASSERT(sizeof(TPlcModuleInfo) == 389, "TPlcModuleInfo is 389 bytes");

/** @name Carrier router calls
 * Calls of the carrier router app ("ccoRouter"): one synchronous request per
 * router service on "<app>/ccoRouter/JSON/<op>/request/<word>", members
 * "token" (a number), "timestamp" (format 1), "prio", then the service's own.
 * Frames travel as base64.
 *
 * Result of every request call unless it says otherwise: 1 when the router
 * answered and did not refuse. 0, record unchanged, for a null record, for
 * lengths beyond the record's arrays (nothing is sent), when the framework
 * is not running (nothing is sent), when no answer came in time, and when a
 * report the call waits for did not come in time; 0 with the router's
 * "reason" in the record's reason when the router refused. The router
 * refuses with a number "status" other than 0; an answer without a number
 * "status" counts as success.
 *
 * Time-outs are in ms. A call marked "time-out default" resolves it with
 * RDB_GetRealTimeout: 0 means g_TaskInit.timeout (so 0 before RDB_PLC_InitTask,
 * or with a task time-out of 0, fails at once); a negative time-out stays
 * and fails at once. A call marked "time-out unchanged" uses it as given: 0
 * or less publishes the request and fails at once.
 *
 * Queries answered by a report (RDB_PLC_NetTopoInfo ... RDB_PLC_Nodeversion)
 * clear their kind's done flag, send the request, wait for its answer, then
 * wait again, polling every 10 ms, for a report of that kind: up to twice
 * the resolved time-out in all. The report reaches the store only through
 * CCO_UserMqttArrivedUserCb, which the app must install as the framework's
 * arrival hook (MQTT_SetMqttArrivedUserCb) or call from its own hook;
 * without it these queries always give 0. Do not run two queries of one
 * kind at once: each clears the done flag the other waits for.
 *
 * Found meters, offline nodes and concurrent-read results are handed to the
 * callbacks installed with PLC_SetOnSearchMeterCB, PLC_SetOnNodeOfflineCB and
 * PLC_SetOnReportConcurrentCB. Callbacks run on the thread that runs
 * CCO_UserMqttArrivedUserCb (the framework's receive thread when it is the
 * arrival hook); they must return soon and must not make a synchronous
 * request (it cannot be answered while they run); publishing is fine. */
/** @{ */

/** A found meter; the record is valid during the call only. */
typedef void (*TPlcSearchMeterCb)(TSearchMeterRpt *report);
/** A concurrent-read result; the record is valid during the call only. */
typedef void (*TPlcConcurrentCb)(TConcurrentRpt *report);
/** A node gone offline; the record is valid during the call only. */
typedef void (*TPlcNodeOfflineCb)(TNodeOfflineRpt *report);

/** The task settings copied by RDB_PLC_InitTask; timeout is the default
 * time-out of the calls marked "time-out default" (zero until set). */
TTU_API extern TPlcTaskInit g_TaskInit;
/** The latest report of each kind. Stored by the receive thread under a lock
 * that the queries take while copying; an app reading it directly should
 * read a kind only after its done flag and while no query of it runs. */
TTU_API extern TCcoNotifyReport g_CCONotifyReport;
/** The router's error codes and their names: 0 to 12, 109, 110 and 111. */
TTU_API extern const TPlcErrCode g_strErrCodeArr[PLC_ERRCODE_COUNT];
TTU_API extern const int g_strErrCodeArrCount; /**< 16 */
/** The found-meter callback or null; set it with PLC_SetOnSearchMeterCB (a
 * plain store may race with the receive thread). */
TTU_API extern TPlcSearchMeterCb g_cb_onSearchMeter;
/** The concurrent-result callback or null; set it with
 * PLC_SetOnReportConcurrentCB. */
TTU_API extern TPlcConcurrentCb g_cb_onReportConcurrent;
/** The offline-node callback or null; set it with PLC_SetOnNodeOfflineCB. */
TTU_API extern TPlcNodeOfflineCb g_cb_nodeOffline;

/** Copies *init into g_TaskInit and zeroes g_CCONotifyReport, done flags
 * included. Earlier report arrays are dropped from the store but not freed,
 * so pointers handed out stay valid. Call it once before the other calls,
 * while no report can arrive and no query waits.
 * @param init the settings; only timeout is used
 * @return 1; 0 for a null init (nothing changed) */
TTU_API int RDB_PLC_InitTask(const TPlcTaskInit *init);
/** The time-out a "time-out default" call uses.
 * @param timeoutMs the caller's time-out in ms
 * @return timeoutMs when it is not 0, else g_TaskInit.timeout */
TTU_API int RDB_GetRealTimeout(int timeoutMs);
/** The name of a router error code. No call records a code: the app passes
 * one it got from the router.
 * @param code an error code of g_strErrCodeArr
 * @return its name ("ID_ERRCODE_..."), or "" for an unknown code; a constant
 *         text, never null, not to be freed */
TTU_API const char *PLC_GetLastErrorCodeString(int code);
/** Installs (or, with null, removes) the found-meter callback, replacing the
 * previous one; takes effect for the next report handled.
 * @param callback run once per found meter of a "searchMeter" report
 * @return the callback pointer cut to an int (0 for null); not a status */
TTU_API int PLC_SetOnSearchMeterCB(TPlcSearchMeterCb callback);
/** Installs (or, with null, removes) the concurrent-result callback,
 * replacing the previous one.
 * @param callback run once per "reportConcurrent" report
 * @return the callback pointer cut to an int (0 for null); not a status */
TTU_API int PLC_SetOnReportConcurrentCB(TPlcConcurrentCb callback);
/** Installs (or, with null, removes) the offline-node callback, replacing
 * the previous one.
 * @param callback run once per node of a "nodeOffline" report
 * @return the callback pointer cut to an int (0 for null); not a status */
TTU_API int PLC_SetOnNodeOfflineCB(TPlcNodeOfflineCb callback);
/** The router's report handler, shaped as the framework's arrival hook. A
 * report "ccoRouter/<app>/JSON/report/notification/<name>" of a stored kind
 * goes to g_CCONotifyReport; "searchMeter", "nodeOffline" and
 * "reportConcurrent" go to their callbacks (without one they are dropped);
 * reports of other names are dropped. The library does not install it:
 * pass it to MQTT_SetMqttArrivedUserCb or call it from the app's own hook.
 * Runs on the caller's thread (the receive thread as the hook) and runs the
 * callbacks there.
 * @param topic the message's topic
 * @param json the message; read, not kept or freed
 * @return 1 when the topic is a router report to this app (consumed, even
 *         when dropped), else 0 (also for a null topic) */
TTU_API int CCO_UserMqttArrivedUserCb(const char *topic, cJSON *json);

/** Reads the router's master node address (get/masterNode, "prio" 1); the
 * router's status is not examined. Time-out default.
 * @param addr 6 bytes: the first 12 hexadecimal characters of "masterNode";
 *        untouched when it is missing, shorter or not hexadecimal
 * @param timeoutMs ms
 * @return 1 whenever answered; 0 for a null addr or no answer */
TTU_API int RDB_PLC_ReadMasterAddr(uint8_t *addr, int timeoutMs);
/** Sets the master node address (set/masterNode, "masterNode" the address in
 * hex). Time-out default.
 * @param rec the address in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_SetMasterNodeAddr(TPlcMasterNode *rec, int timeoutMs);
/** Adds acquisition files (set/acqAddFiles, "body" one object per entry:
 * "acqAddr", "macAddr" "000000000000", "proType"). Time-out default.
 * @param rec count entries in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result; 0 and nothing sent when count is above 256 */
TTU_API int RDB_PLC_SetAcqFiles(TPlcAcqFilesSet *rec, int timeoutMs);
/** Reads a page of acquisition files (get/acqQueryFiles, "startIndex",
 * "curMeterNum"); the router's status is not examined. One entry per object
 * element of the answer's "body" array, at most curMeterNum (256 when it is
 * 0 or less); other elements are skipped, entries beyond are dropped. An
 * answer without a "body" array changes nothing. Time-out default.
 * @param rec startIndex and curMeterNum in; count, count8, entries out
 * @param timeoutMs ms
 * @return 1 whenever answered; 0 for a null record or no answer */
TTU_API int RDB_PLC_GetAcqFiles(TPlcAcqFilesQuery *rec, int timeoutMs);
/** Deletes acquisition files (action/delAcqFiles, "body" one object
 * {"acqAddr"} per address). Time-out default.
 * @param rec count addresses in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_DelAcqFiles(TPlcAcqFilesDel *rec, int timeoutMs);
/** Deletes all acquisition files (action/clearAcqFiles). Time-out default.
 * @param rec reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_ClearAcqFiles(TPlcResult *rec, int timeoutMs);
/** A frame to the meter at rec->addr (action/monitorNode: "acqAddr",
 * "proType", "frameTimeout" the resolved time-out in whole seconds,
 * "charTimeout" 50, "data" the base64 of reqLen bytes). On success the
 * answer's "data" (base64) goes to rspData/rspLen; an answer frame above 255
 * bytes keeps its first 255, prints a line and says so in reason (the result
 * stays 1); a missing or non-base64 "data" leaves them as they were.
 * Time-out default.
 * @param rec the frame in, the answer frame out
 * @param timeoutMs ms
 * @return the family's result; 0 and nothing sent when reqLen is above 259 */
TTU_API int RDB_PLC_MonitorNode(TPlcFrame *rec, int timeoutMs);
/** As RDB_PLC_MonitorNode through the router itself (action/dataTrans,
 * without "acqAddr" and "proType"; "frameTimeout" the resolved time-out in
 * units of 100 ms). Time-out default.
 * @param rec the frame in, the answer frame out
 * @param timeoutMs ms
 * @return the family's result; 0 and nothing sent when reqLen is above 259 */
TTU_API int RDB_PLC_DataTrans(TPlcFrame *rec, int timeoutMs);
/** The router's delay for a frame to the meter at rec->addr
 * (get/monitorNodeDelay: "acqAddr", "proType", "data"); the status is not
 * examined and nothing is written to the record. Time-out default.
 * @param rec the frame in
 * @param timeoutMs ms
 * @return the answer's "delay" (a 32-bit number); 0 without one, without an
 *         answer, for a null record or when reqLen is above 259 (nothing
 *         sent): a delay of 0 cannot be told from a failure */
TTU_API int RDB_PLC_GetMonitorNodeDelay(TPlcFrame *rec, int timeoutMs);
/** Starts the meter search (action/enSearchMeter: "starttime", "schUnit",
 * "schValue", "retry", "slice"); found meters come later as "searchMeter"
 * reports to g_cb_onSearchMeter. Time-out default.
 * @param rec the search settings in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_EnableSearchMeter(TPlcSearchMeter *rec, int timeoutMs);
/** Stops the meter search (action/disSearchMeter). Time-out default.
 * @param rec prio in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_DisSearchMeter(TPlcPrio *rec, int timeoutMs);
/** Concurrent reading (action/concurrent: "acqAddr", "data" the base64 of
 * frameLen frame bytes); results come later as "reportConcurrent" reports to
 * g_cb_onReportConcurrent. Time-out default.
 * @param rec the frame in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result; 0 and nothing sent when frameLen is outside
 *         0..2048 */
TTU_API int RDB_PLC_Concurrent(TPlcConcurrent *rec, int timeoutMs);
/** Network topology (get/netTopoInfo), answered by a report. Time-out
 * default, used for the answer and again for the report.
 * @param rec prio in; nodes (TNetTopoNode **, the library's) and count out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_NetTopoInfo(TPlcNodeList *rec, int timeoutMs);
/** Chip information (get/chipInformation), answered by a report. Time-out
 * default, used twice.
 * @param rec prio in; the 4 node slots and count copied out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_ChipInformation(TPlcChipInfo *rec, int timeoutMs);
/** Multi-network information (get/multiNetInformation), answered by a
 * report. Time-out default, used twice.
 * @param rec prio in; info copied out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_MultiNetInformation(TPlcMultiNet *rec, int timeoutMs);
/** Node line information (get/nodeLineInformation), answered by a report.
 * Time-out default, used twice.
 * @param rec prio in; nodes (TNodeLineNode **, the library's) and count out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_NodeLineInformation(TPlcNodeList *rec, int timeoutMs);
/** Network size (get/networkSize), answered by a report. Time-out default,
 * used twice.
 * @param rec prio in; value out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_NetworkSize(TPlcValue *rec, int timeoutMs);
/** Slave-module identification (get/slaveModeID), answered by a report.
 * Time-out default, used twice.
 * @param rec prio in; nodes (TSlaveModeNode **, the library's) and count out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_SlaveModeID(TPlcNodeList *rec, int timeoutMs);
/** Host module identification (get/hostModeID), answered by a report.
 * Time-out default, used twice.
 * @param rec prio in; info copied out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_HostModeID(TPlcHostModeID *rec, int timeoutMs);
/** Module information (get/modeInfo), answered by a report. Time-out
 * default, used twice.
 * @param rec prio in; info copied out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_ModeInfo(TPlcModeInfo *rec, int timeoutMs);
/** Node versions (get/nodeversion), answered by a report. Time-out default,
 * used twice.
 * @param rec prio in; nodes (TNodeVersionNode **, the library's) and count out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_Nodeversion(TPlcNodeList *rec, int timeoutMs);
/** Sets the frequency band (set/hplcFreq, "hplcFreq" the value). Time-out
 * unchanged.
 * @param rec prio and value in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_SetHplcFreq(TPlcValue *rec, int timeoutMs);
/** Reads the frequency band (get/hplcFreq): the answer's number "hplcFreq"
 * into value (unchanged without one). Time-out unchanged.
 * @param rec prio in; value out; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_GetHplcFreq(TPlcValue *rec, int timeoutMs);
/** Area identification on or off (action/identiAreaCfg, "switch" the
 * value). Time-out unchanged.
 * @param rec prio and value in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_IdentiAreaCfg(TPlcValue *rec, int timeoutMs);
/** Offline-node reports on or off (action/nodeOfflineCfg, "switch" the
 * value). Time-out unchanged.
 * @param rec prio and value in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_NodeOfflineCfg(TPlcValue *rec, int timeoutMs);
/** Refusal of node reports on or off (action/refuseNodeReportCfg, "switch"
 * the value). Time-out unchanged.
 * @param rec prio and value in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_RefuseNodeReportCfg(TPlcValue *rec, int timeoutMs);
/** The delay of a broadcast (get/BroadcastDelay: "proType", "data" the
 * base64 of frameLen bytes): the answer's number "delay" into delay
 * (unchanged without one). Time-out unchanged.
 * @param rec the frame in; delay out; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result; 0 and nothing sent when frameLen is outside
 *         0..256 */
TTU_API int RDB_PLC_BroadcastDelay(TPlcBroadcastDelay *rec, int timeoutMs);
/** A broadcast (action/BroadcastCmd: "proType", "data" the base64 of
 * frameLen bytes). Time-out unchanged.
 * @param rec the frame in; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result; 0 and nothing sent when frameLen is outside
 *         0..256 */
TTU_API int RDB_PLC_BroadcastCmd(TPlcBroadcastCmd *rec, int timeoutMs);
/** The metering state (get/meteringState): members present in the answer
 * are copied, the others stay as they were. Time-out unchanged.
 * @param rec prio in; the state out; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_MeteringState(TPlcMeteringState *rec, int timeoutMs);
/** Metering control: value 0 pauses (action/pauseMetering), 1 resumes
 * (action/resumeMetering), 2 restarts (action/restartMetering). Time-out
 * unchanged.
 * @param rec prio and the action in value; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result; 0 and nothing sent for another value */
TTU_API int RDB_PLC_MeteringCtrl(TPlcValue *rec, int timeoutMs);
/** Module information (get/moduleInfo): members present in the answer are
 * copied, the others stay as they were. Time-out unchanged.
 * @param rec prio in; the information out; reason on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_PLC_ModuleInfo(TPlcModuleInfo *rec, int timeoutMs);

/** @} */

/** @name Serial-port manager and virtual serial ports
 * Calls of the serial-port manager app ("uartManager") and virtual serial
 * ports. Requests go to "<app>/uartManager/JSON/<op>/request/<port>/<word>"
 * with "token" (a number) and "timestamp" (format 1) first; the port is the
 * record's port text, which must be a single topic level (no '/', '+' or
 * '#'; this is not checked).
 *
 * Result of every request call: 1 when the manager answered with "status"
 * "OK" (any letter case) or without a "status" text; 0, record unchanged,
 * for a null record, an empty port, lengths beyond the record's arrays
 * (nothing is sent in these three cases), the framework not running, or no
 * answer in time; 0 for a refusal (any other "status" text). Where the
 * record has a status field, the answer's "status" text is copied into it
 * (63 characters, terminated) on success and on a refusal alike. Time-outs
 * are in ms and used as given: 0 or less publishes the request and fails at
 * once. Calls block the calling thread; never call them from a framework
 * callback or arrival hook.
 *
 * Virtual ports are registered in-process: writes go to the manager without
 * waiting, and data the manager pushes for a port collects in the port's
 * rxBuffer once the app lets VCOM_UserMqttArrivedUserCb see the arrivals. */
/** @{ */

#define TCOM_STATUS_LEN 64   /**< the manager's status text, terminated */
#define TCOM_DATA_MAX 2048   /**< bytes of a transfer, each way */
#define TVCOM_MAX 6          /**< virtual ports of a process */
#define TVCOM_BUFFER_SIZE 2048 /**< bytes of each ring of a virtual port (2047 can wait) */

/** Parity codes of the line settings. */
#define TCOM_PARITY_NONE 0
#define TCOM_PARITY_ODD 1  /**< odd parity, sent as "odd" */
#define TCOM_PARITY_EVEN 2 /**< even parity, sent as "even" */

#pragma pack(push, 1)

/** Line settings and work mode. */
typedef struct TComMgnt {
  char mode[32];    /**< sent as "mode" by RDB_COM_MGNT_SetWorkMode only */
  char port[32];    /**< the port's name: topic level and "port" */
  int32_t baudRate;
  int32_t byteSize;
  int32_t parity;   /**< 0 none, 1 odd, 2 even; another value is not sent */
  int32_t stopBits;
  uint8_t reserved; /**< untouched */
  char status[TCOM_STATUS_LEN]; /**< out: the answer's "status" text */
} TComMgnt;

/** A port's settings as the manager reports them. */
typedef struct TComInfo {
  char port[32];         /**< in: the port's name */
  char mode[32];         /**< out: "mode" */
  char onlyAppName[64];  /**< out: "onlyAppName" */
  int32_t baudRate;      /**< out: "param" "baudRate" */
  int32_t byteSize;      /**< out: "param" "byteSize" */
  int32_t parity;        /**< out: 0, 1, 2 for "param" "parity" "none", "odd", "even" */
  int32_t stopBits;      /**< out: "param" "stopBits" */
} TComInfo;

/** A transparent transfer: dataLen bytes out of the port, the answer in
 * rspData/rspLen. The numbers are sent as they are, in the manager's
 * units. */
typedef struct TComTrans {
  char port[32];       /**< the port's name: topic level and "port" */
  int32_t prio;
  int32_t prm;
  int32_t byteTimeout;
  int32_t frameTimeout;
  int32_t taskTimeout;
  int32_t estSize;     /**< the expected answer size */
  int32_t baudRate;
  int32_t byteSize;
  int32_t parity;      /**< 0 none, 1 odd, 2 even; another value is not sent */
  int32_t stopBits;
  int32_t dataLen; /**< at most 2048 */
  uint8_t data[TCOM_DATA_MAX];
  int32_t rspLen;  /**< out: bytes stored in rspData */
  uint8_t rspData[TCOM_DATA_MAX]; /**< out: the first 2048 bytes of the answer frame; more are dropped */
  uint8_t reserved; /**< untouched */
  char status[TCOM_STATUS_LEN]; /**< out: the answer's "status" text */
} TComTrans;

/** Registration of this app as a user of a port. */
typedef struct TComRegister {
  char port[32];    /**< the port's name */
  uint8_t reserved; /**< untouched */
  char status[TCOM_STATUS_LEN]; /**< out: the answer's "status" text */
} TComRegister;

/** A byte ring: size a power of two; equal indexes mean empty and nothing
 * marks full, so at most size - 1 bytes wait and a writer that laps the
 * reader overwrites unread bytes. One writer and one reader at a time. */
typedef struct TUartBuffer {
  uint16_t writeIndex; /**< where the next byte goes; published by the writer */
  uint16_t readIndex;  /**< the next byte to read; the reader's */
  uint8_t *data;       /**< size bytes from malloc, or null */
  uint16_t size;       /**< bytes of data */
} TUartBuffer;

/** A virtual serial port: writes go to the manager without waiting, data the
 * manager pushes for the port collects in rxBuffer. */
typedef struct TVcom {
  char name[64];         /**< the port's name, at most 63 characters */
  TUartBuffer auxBuffer; /**< created with the port, not used by the library */
  TUartBuffer rxBuffer;  /**< 2048 bytes: data received for the port */
} TVcom;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TComMgnt) == 81 + TCOM_STATUS_LEN, "TComMgnt layout");
TTU_STATIC_ASSERT(sizeof(TComInfo) == 144, "TComInfo is 144 bytes");
TTU_STATIC_ASSERT(sizeof(TComTrans) == 4177 + TCOM_STATUS_LEN, "TComTrans layout");
TTU_STATIC_ASSERT(sizeof(TComRegister) == 33 + TCOM_STATUS_LEN, "TComRegister layout");
TTU_STATIC_ASSERT(sizeof(TUartBuffer) == 6 + sizeof(void *), "TUartBuffer layout");
TTU_STATIC_ASSERT(sizeof(TVcom) == 76 + 2 * sizeof(void *), "TVcom layout");

/** The registered virtual ports, in creation order, and their number; the
 * library's (ports are never removed or freed). Read only: the entries
 * below g_vcom_count are set. */
TTU_API extern TVcom *g_vcom_array[TVCOM_MAX];
TTU_API extern int g_vcom_count; /**< ports registered, 0..6 */

/** Prepares a ring. The record is zeroed, size is cut to 16 bits (so 65536
 * gives no storage) and size bytes are allocated with malloc, not cleared;
 * the caller frees buf->data with free. Size must be a power of two: with
 * another size the bytes come out in the wrong order. When the allocation
 * fails data stays null and the ring takes nothing.
 * @param buf the ring; null does nothing
 * @param size bytes of storage
 * @return buf */
TTU_API TUartBuffer *InitUartBuffer(TUartBuffer *buf, int size);
/** Stores count bytes at writeIndex, wrapping, without looking at readIndex
 * (a push larger than the free room overwrites unread bytes, and a push of
 * a multiple of size bytes leaves the ring looking as it was), then
 * publishes writeIndex after the bytes. The writer's call.
 * @param buf the ring; nothing for null or one without storage
 * @param src count bytes; nothing when null and count is above 0
 * @param count bytes to store
 * @return buf */
TTU_API TUartBuffer *PushUartBuffer(TUartBuffer *buf, const uint8_t *src, uint16_t count);
/** The bytes waiting: writeIndex minus readIndex, modulo size. The reader's
 * call: it reads writeIndex before the bytes.
 * @param buf the ring
 * @return 0..size - 1; 0 for null */
TTU_API uint16_t GetUartBufferLeftCount(TUartBuffer *buf);
/** Takes the byte at readIndex and advances it. It does not check for
 * emptiness: on an empty ring it returns a stale byte and the ring then
 * counts size - 1 bytes waiting, so ask GetUartBufferLeftCount first.
 * @param buf the ring
 * @return the byte; 0 for null or a ring without storage */
TTU_API uint8_t PopUartOneByte(TUartBuffer *buf);
/** Sets both indexes to 0 (the storage stays). Must not race with a writer
 * or a reader.
 * @param buf the ring; null does nothing */
TTU_API void EmptyUartBuffer(TUartBuffer *buf);

/** Line settings ("<app>/uartManager/JSON/set/request/<port>/commParam":
 * "appName" this app, "port", "param" {"baudRate", "byteSize", "stopBits",
 * "parity"}).
 * @param rec port and settings in; status out
 * @param timeoutMs ms, as given
 * @return the family's result */
TTU_API int RDB_COM_MGNT_SetCommParam(TComMgnt *rec, int timeoutMs);
/** Work mode and line settings
 * ("<app>/uartManager/JSON/set/request/<port>/workMode": "mode", then the
 * members of RDB_COM_MGNT_SetCommParam).
 * @param rec mode, port and settings in; status out
 * @param timeoutMs ms, as given
 * @return the family's result */
TTU_API int RDB_COM_MGNT_SetWorkMode(TComMgnt *rec, int timeoutMs);
/** Registers this app as a user of the port
 * ("<app>/uartManager/JSON/set/request/<port>/appRegister": "appName",
 * "port").
 * @param rec port in; status out
 * @param timeoutMs ms, as given
 * @return the family's result */
TTU_API int RDB_COM_MGNT_AppRegister(TComRegister *rec, int timeoutMs);
/** A port's settings ("<app>/uartManager/JSON/get/request/<port>/uartInfo":
 * "port"); the status is not judged. "mode" is taken when present; when the answer has a
 * "status" text (whatever it says) also "onlyAppName" and the numbers of
 * "param" that are present (a "parity" other than "none", "odd", "even"
 * leaves parity alone).
 * @param rec port in; the settings out
 * @param timeoutMs ms, as given
 * @return 1 whenever answered, a refusal included; 0 for a null record, an
 *         empty port, the framework not running or no answer */
TTU_API int RDB_COM_MGNT_GetCommParam(TComInfo *rec, int timeoutMs);
/** A transparent transfer, sent as a notification
 * ("<app>/uartManager/JSON/transparant/notification/<port>/data": "port",
 * "prio", "prm", "byteTimeout", "frameTimeout", "taskTimeout", "param",
 * "estSize", "data" the base64 of dataLen bytes) and answered on the
 * manager's response topic. On success the answer's "data" (base64) goes
 * to rspData/rspLen, its first 2048 bytes; a missing or non-base64 "data"
 * leaves them as they were.
 * @param rec the transfer in; status and the answer frame out
 * @param timeoutMs ms, as given
 * @return the family's result; 0 and nothing sent when dataLen is outside
 *         0..2048 */
TTU_API int RDB_COM_MGNT_DataTrans(TComTrans *rec, int timeoutMs);

/** Creates and registers a virtual port with two rings of 2048 bytes. The
 * port lives for the process (it cannot be removed; do not free it). Names
 * are not checked for repeats: FindVcomMgnt finds the first. Prints a line
 * when 6 ports exist already.
 * @param name the port's name, as the manager knows it; cut to 63
 *        characters (and to 31 in the requests RDB_COM_MGNT_WriteBytes sends)
 * @return the port, the library's; null for a null name, when 6 ports exist
 *         already or when memory is short */
TTU_API TVcom *RDB_COM_MGNT_InitVirtualComPort(const char *name);
/** Finds a registered port by its name (compared whole, case sensitive,
 * with the stored name).
 * @param name the name
 * @return the first registered port of that name; null when none is (or
 *         for a null name) */
TTU_API TVcom *FindVcomMgnt(const char *name);
/** Sends bytes out of the port without waiting: a transfer with prio 0, prm
 * 1, byte time-out 100, frame and task time-outs 1000 and estSize 256 given
 * to RDB_COM_MGNT_DataTrans_VCOM. Nothing tells whether it was sent.
 * @param port the port; its name is cut to 31 characters for the request
 * @param src count bytes
 * @param count at most 2048; nothing is sent for more, for a negative
 *        count, a null port or a null src with count above 0 */
TTU_API void RDB_COM_MGNT_WriteBytes(TVcom *port, const uint8_t *src, int count);
/** Publishes a transfer on the transfer topic of RDB_COM_MGNT_DataTrans
 * ("token", "timestamp", "port", "prio", "prm", "byteTimeout",
 * "frameTimeout", "taskTimeout", "data"; no "param", no "estSize") with no
 * job and no answer awaited. Nothing tells whether it was sent.
 * @param rec the transfer; nothing is sent for a null record, an empty port
 *        or a dataLen outside 0..2048 */
TTU_API void RDB_COM_MGNT_DataTrans_VCOM(const TComTrans *rec);
/** Reads up to *count bytes from the port's rxBuffer into dest, in steps:
 * take what waits, sleep 100 ms, until more than the time-out T has passed:
 * T / 100 + 1 steps, so the call lasts about T + 100 ms even when the bytes
 * came earlier; with a time-out of 0 or less it takes what waits and
 * returns after one step of 100 ms. Bytes beyond *count stay for the next
 * call.
 * Runs on the calling thread, the ring's one reader; never call it from the
 * receive thread (which fills the ring).
 * @param port the port
 * @param dest room for *count bytes
 * @param count in: the most bytes wanted; out: the bytes delivered
 * @param timeoutMs ms
 * @return 1 when at least one byte was delivered; 0 otherwise (also for a
 *         null argument, *count untouched then) */
TTU_API int RDB_COM_MGNT_ReadBytes(TVcom *port, uint8_t *dest, int *count, int timeoutMs);
/** The virtual ports' arrival hook, for the notifications the manager sends
 * a port ("uartManager/<app>/JSON/transparant/notification/<port>/data").
 * With "status" "OK" (any letter case), a base64 "data" and a "port" naming
 * a registered port (the topic's port level is not looked at), the first
 * 2048 decoded bytes are pushed into that port's rxBuffer (more are
 * dropped; see PushUartBuffer: unread bytes may be overwritten, and a push
 * of exactly 2048 bytes leaves the ring counting what it counted before, so
 * those bytes cannot be read); otherwise the message is dropped. Install it with
 * MQTT_SetMqttArrivedUserCb or call it from the app's own hook; runs on the
 * caller's thread (the receive thread as the hook), the rings' one writer.
 * @param topic the message's topic
 * @param json the message; read, not kept or freed
 * @return 1 for such a notification to this app (consumed, even when
 *         dropped), else 0 (also for a null topic) */
TTU_API int VCOM_UserMqttArrivedUserCb(const char *topic, cJSON *json);

/** @} */

/** @name Wireless modem manager requests
 * Requests to the wireless modem manager (wirelessDCM), one per service, on
 * "<app>/wirelessDCM/JSON/<op>/request/<word>": "token" (a number),
 * "timestamp" (format 1) and a "body" object that starts with
 * "moduleNumber" (the record's) and goes on with the call's members. Every
 * call takes its record and a time-out in ms and blocks the calling thread
 * until the answer or the time-out (0 or less: the request is published and
 * the call fails at once).
 *
 * Result 1: answered with "statusCode" 0, or without "statusCode" (then
 * nothing is filled). Result 0: null record, framework not running (nothing
 * sent), no answer in time (record unchanged) or a refusal (any other
 * "statusCode", one that is not a whole number included: its "statusDesc"
 * text goes to statusDesc, which stays as it was without one). On
 * "statusCode" 0 the members listed for the call are taken from the
 * answer's "body" object (nothing without one); a member that is missing or
 * of another JSON type leaves its field as it was. Texts are copied bounded
 * and always terminated (at most the field's width - 1 characters). The
 * status byte is never written. No callback, no state: calls may run on
 * several threads at once. */
/** @{ */

#define TTU_WL_TEXT_LEN 64   /**< width of the short texts (63 characters kept) */
#define TTU_WL_CMD_LEN 256   /**< width of an AT command, its response and a file path */
#define TTU_WL_SMS_LEN 1024  /**< width of a short message's text */
#define TTU_WL_DESC_LEN 256 /**< statusDesc of every record */

#pragma pack(push, 1)

/** Record of RDB_WIRELESS_MGNT_SetAPN. */
typedef struct TWlApn {
  int32_t moduleNumber; /**< the modem module, sent in every request */
  char apnName[TTU_WL_TEXT_LEN];
  char user[TTU_WL_TEXT_LEN];
  char passwd[TTU_WL_TEXT_LEN]; /**< sent to the manager; never traced */
  int32_t auth;
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlApn;

/** Record of RDB_WIRELESS_MGNT_DelAPN. */
typedef struct TWlApnDel {
  int32_t moduleNumber;
  char apnName[TTU_WL_TEXT_LEN];
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlApnDel;

/** Record of RDB_WIRELESS_MGNT_Redial. */
typedef struct TWlModule {
  int32_t moduleNumber;
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlModule;

/** Record of RDB_WIRELESS_MGNT_GetModuleInfo; all but moduleNumber out. */
typedef struct TWlModuleInfo {
  int32_t moduleNumber;
  char manufacture[TTU_WL_TEXT_LEN];
  char moduleName[TTU_WL_TEXT_LEN];
  char imei[TTU_WL_TEXT_LEN];
  char fwVersion[TTU_WL_TEXT_LEN];
  char hwVersion[TTU_WL_TEXT_LEN];
  char hwReleaseDate[TTU_WL_TEXT_LEN];
  int32_t simPlug;
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlModuleInfo;

/** Record of RDB_WIRELESS_MGNT_GetNetRegInfo; all but moduleNumber out. */
typedef struct TWlNetRegInfo {
  int32_t moduleNumber;
  char imsi[TTU_WL_TEXT_LEN];
  char iccid[TTU_WL_TEXT_LEN];
  char cnum[TTU_WL_TEXT_LEN];
  int32_t mnc;
  int32_t sysMode;
  char rssi[TTU_WL_TEXT_LEN]; /**< the signal strength as the text "rssi" */
  int32_t srvDomain;
  int32_t netType;
  int32_t dialStatus;
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlNetRegInfo;

/** Record of RDB_WIRELESS_MGNT_GetNetInfo; all but moduleNumber out. */
typedef struct TWlNetInfo {
  int32_t moduleNumber;
  char apnName[TTU_WL_TEXT_LEN];
  char ip[TTU_WL_TEXT_LEN];
  char netMask[TTU_WL_TEXT_LEN];
  char gateway[TTU_WL_TEXT_LEN];
  int32_t dialType;
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlNetInfo;

/** type is sent; the rest is filled from "utcTime", "height" and the objects
 * "longitude" and "laitude" (each {"direction", "degree", "min"}). */
typedef struct TWlLocation {
  int32_t moduleNumber;
  int32_t type;
  char utcTime[TTU_WL_TEXT_LEN];
  int32_t height;
  int32_t lonDirection;
  int32_t lonDegree;
  char lonMin[TTU_WL_TEXT_LEN];
  int32_t latDirection;
  int32_t latDegree;
  char latMin[TTU_WL_TEXT_LEN];
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlLocation;

/** Record of RDB_WIRELESS_MGNT_SendATCmd. */
typedef struct TWlAtCmd {
  int32_t moduleNumber;
  char cmd[TTU_WL_CMD_LEN];      /**< in: the command text */
  char response[TTU_WL_CMD_LEN]; /**< out: "response", at most 255 characters */
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlAtCmd;

/** Record of RDB_WIRELESS_MGNT_SendUpdateFw. */
typedef struct TWlUpdateFw {
  int32_t moduleNumber;
  char fwFilePath[TTU_WL_CMD_LEN]; /**< the firmware file's path on the terminal */
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlUpdateFw;

/** Record of the short-message settings calls. */
typedef struct TWlTextCfg {
  int32_t moduleNumber;
  int32_t textFormat; /**< filled by the query; the setter always sends 0 */
  char textCenterNum[TTU_WL_TEXT_LEN];
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlTextCfg;

/** A short message. number: the receiver when sending, the sender when
 * receiving. */
typedef struct TWlText {
  int32_t moduleNumber;
  char number[TTU_WL_TEXT_LEN];
  char text[TTU_WL_SMS_LEN]; /**< at most 1023 characters kept when received */
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlText;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TWlApn) == 457, "TWlApn layout");
TTU_STATIC_ASSERT(sizeof(TWlApnDel) == 325, "TWlApnDel layout");
TTU_STATIC_ASSERT(sizeof(TWlModule) == 261, "TWlModule layout");
TTU_STATIC_ASSERT(sizeof(TWlModuleInfo) == 649, "TWlModuleInfo layout");
TTU_STATIC_ASSERT(sizeof(TWlNetRegInfo) == 537, "TWlNetRegInfo layout");
TTU_STATIC_ASSERT(sizeof(TWlNetInfo) == 521, "TWlNetInfo layout");
TTU_STATIC_ASSERT(sizeof(TWlLocation) == 477, "TWlLocation layout");
TTU_STATIC_ASSERT(sizeof(TWlAtCmd) == 773, "TWlAtCmd layout");
TTU_STATIC_ASSERT(sizeof(TWlUpdateFw) == 517, "TWlUpdateFw layout");
TTU_STATIC_ASSERT(sizeof(TWlTextCfg) == 329, "TWlTextCfg layout");
TTU_STATIC_ASSERT(sizeof(TWlText) == 1349, "TWlText layout");

/** Sets an APN (set/setApn: "apnName", "user", "passwd", "auth", "prio" 0).
 * @param apn the settings in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_SetAPN(TWlApn *apn, int timeoutMs);
/** Deletes an APN (action/delApn: "apnName", "prio" 0).
 * @param apn the APN's name in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_DelAPN(TWlApnDel *apn, int timeoutMs);
/** Redials (action/redial: "prio" 0).
 * @param module moduleNumber in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_Redial(TWlModule *module, int timeoutMs);
/** The module's identity (get/moduleInfo: "prio" 0): "manufacture",
 * "moduleName", "imei", "fwVersion", "hwVersion", "hwReleaseDate" (texts),
 * "simPlug" (a number).
 * @param info moduleNumber in; the identity out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_GetModuleInfo(TWlModuleInfo *info, int timeoutMs);
/** The network registration (get/netRegInfo: "prio" 0): "imsi", "iccid",
 * "cnum", "rssi" (texts), "mnc", "sysMode", "srvDomain", "netType",
 * "dialStatus" (numbers).
 * @param info moduleNumber in; the registration out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_GetNetRegInfo(TWlNetRegInfo *info, int timeoutMs);
/** The data connection (get/netInfo: "prio" 0): "apnName", "ip",
 * "netMask", "gateway" (texts), "dialType" (a number).
 * @param info moduleNumber in; the connection out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_GetNetInfo(TWlNetInfo *info, int timeoutMs);
/** The position (get/getLocation: "type", "prio" 0): "utcTime", "height",
 * and "direction", "degree", "min" of the objects "longitude" and "laitude"
 * (members of those names outside the two objects are not read).
 * @param location moduleNumber and type in; the position out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_GetLocation(TWlLocation *location, int timeoutMs);
/** Sends an AT command (action/atCmd: "prio" 0, "cmd"); "response" back.
 * @param cmd the command in; response out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_SendATCmd(TWlAtCmd *cmd, int timeoutMs);
/** Starts a firmware update from a file (action/updateFw: "prio" 0,
 * "fwFilePath"); the result says the manager took the request.
 * @param fw the file's path in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_SendUpdateFw(TWlUpdateFw *fw, int timeoutMs);
/** Short-message settings (set/setTextCfg: "textFormat" always 0, whatever
 * the record holds, and "textCenterNum"; no "prio").
 * @param cfg textCenterNum in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_SetTextCfg(TWlTextCfg *cfg, int timeoutMs);
/** Reads the short-message settings (get/getTextCfg: "prio" 0):
 * "textFormat" (a number), "textCenterNum".
 * @param cfg moduleNumber in; the settings out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_GetTextCfg(TWlTextCfg *cfg, int timeoutMs);
/** Sends a short message (action/sendText: "receiverNumber" the record's
 * number, "text"; no "prio").
 * @param text the receiver and the text in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_SendText(TWlText *text, int timeoutMs);
/** Receives a short message (action/rcvText: "prio" 0): "senderNumber"
 * into number, "text" into text; an accepted answer without them leaves
 * them as they were (clear them first to tell).
 * @param text moduleNumber in; the sender and the text out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_WIRELESS_MGNT_RcvText(TWlText *text, int timeoutMs);

/** @} */

/** @name Bluetooth manager requests
 * Requests to the Bluetooth manager (btManager) on
 * "<app>/btManager/JSON/<op>/request/<word>", members at the top level of
 * the request after "token" (a number) and "timestamp" (format 1). Every
 * call takes its record and a time-out in ms and blocks the calling thread
 * until the answer or the time-out (0 or less: published, then the call
 * fails at once).
 *
 * Result 1: answered with the number "status" 0, or without a numeric
 * "status" (then nothing is filled). Result 0: null record, framework not
 * running (nothing sent), no answer in time (record unchanged) or a refusal
 * (any other number "status": its "statusDesc" text goes to statusDesc,
 * which stays as it was without one). Members missing or of another JSON
 * type leave their fields as they were; texts are copied bounded and always
 * terminated (at most the field's width - 1 characters). The status byte is
 * never written. No callback, no state: calls may run on several threads at
 * once. */
/** @{ */

#define TTU_BLE_TEXT_LEN 64     /**< width of names, addresses and the password */
#define TTU_BLE_DATA_LEN 2048   /**< width of the data text of TBleData */
#define TTU_BLE_CONNECTIONS 16  /**< entries of TBleConnectInfo */
#define TTU_BLE_DESC_LEN 256 /**< statusDesc of every record */

#pragma pack(push, 1)

/** The Bluetooth module's own settings (set and get). */
typedef struct TBleParam {
  char name[TTU_BLE_TEXT_LEN];
  char mac[TTU_BLE_TEXT_LEN];
  int32_t power;
  int32_t Broadcastinterval;
  int32_t scaninterval;
  uint8_t status;
  char statusDesc[TTU_BLE_DESC_LEN];
} TBleParam;

/** A port's connection settings (RDB_BLE_MGNT_SetPort). */
typedef struct TBlePort {
  int32_t port;
  int32_t mode;
  char mac[TTU_BLE_TEXT_LEN];
  int32_t pairmode;
  char password[TTU_BLE_TEXT_LEN]; /**< the pairing password; never traced */
  uint8_t status;
  char statusDesc[TTU_BLE_DESC_LEN];
} TBlePort;

/** Record of RDB_BLE_MGNT_SetDetectMode. */
typedef struct TBleDetect {
  int32_t detectmode;
  uint8_t status;
  char statusDesc[TTU_BLE_DESC_LEN];
} TBleDetect;

/** One connection of RDB_BLE_MGNT_GetConnectInfo. */
typedef struct TBleConnection {
  int32_t port;
  int32_t mode;
  int32_t connect;
  char mac[TTU_BLE_TEXT_LEN];
} TBleConnection;

/** count is the caller's: set it to 0 before the call; the call appends. */
typedef struct TBleConnectInfo {
  TBleConnection entries[TTU_BLE_CONNECTIONS];
  int32_t count;
  uint8_t status;
  char statusDesc[TTU_BLE_DESC_LEN];
} TBleConnectInfo;

/** Data sent through a port (RDB_BLE_MGNT_SendData). */
typedef struct TBleData {
  int32_t prio;
  int32_t port;
  char data[TTU_BLE_DATA_LEN]; /**< a text: sent up to its terminator or the field's end */
  uint8_t status;
  char statusDesc[TTU_BLE_DESC_LEN];
} TBleData;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TBleParam) == 397, "TBleParam layout");
TTU_STATIC_ASSERT(sizeof(TBlePort) == 397, "TBlePort layout");
TTU_STATIC_ASSERT(sizeof(TBleDetect) == 261, "TBleDetect layout");
TTU_STATIC_ASSERT(sizeof(TBleConnection) == 76, "TBleConnection layout");
TTU_STATIC_ASSERT(sizeof(TBleConnectInfo) == 1477, "TBleConnectInfo layout");
TTU_STATIC_ASSERT(sizeof(TBleData) == 2313, "TBleData layout");

/** Sets the module's parameters (set/paramSet: "name", "mac", "power",
 * "Broadcastinterval", "scaninterval").
 * @param param the settings in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_BLE_MGNT_SetParam(TBleParam *param, int timeoutMs);
/** Reads the module's parameters (get/paramGet, no members): the same five
 * members from the top level of the answer.
 * @param param the settings out; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_BLE_MGNT_GetParam(TBleParam *param, int timeoutMs);
/** Sets a port's connection (set/portSet: "port", "mode", "mac",
 * "pairmode", "password").
 * @param port the settings in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_BLE_MGNT_SetPort(TBlePort *port, int timeoutMs);
/** Sets the detection mode (set/detectSet: "detectmode").
 * @param detect the mode in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_BLE_MGNT_SetDetectMode(TBleDetect *detect, int timeoutMs);
/** The connections (get/connectInfo, no members). Each element of the
 * answer's "body" array, of whatever JSON type, fills entries[count]
 * ("port", "mode", "connect", "mac", each when present; the entry is not
 * cleared first) and counts one more, while 0 <= count < 16: further
 * elements are dropped without notice, and a count outside that range on
 * entry writes nothing. Without "body" nothing is added.
 * @param info count in (set it to 0); entries and count out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_BLE_MGNT_GetConnectInfo(TBleConnectInfo *info, int timeoutMs);
/** Sends data through a port (action/sendData: "prio", "port" and "data",
 * the record's text unchanged).
 * @param data the data in; statusDesc on a refusal
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int RDB_BLE_MGNT_SendData(TBleData *data, int timeoutMs);

/** @} */

/** @name Acquisition and meter data requests
 * Requests to the data center and the acquisition manager over the
 * framework's connection (not the data-center client's): data
 * initialisation, registered devices by model, transparent frames to a
 * meter, acquisition files, and a meter's real-time values, history values,
 * event count and events. Requests go to
 * "<app>/dataCenter/JSON/<op>/request/<word>" (the acquisition manager's
 * to "<app>/acqMgtApp/JSON/<op>/request/<word>"); each carries a "token"
 * text and a "timestamp" (format 1); every number the caller gives travels
 * as its decimal text. Every call takes its record and a time-out in ms and
 * blocks the calling thread until the answer or the time-out (0 or less:
 * published, then the call fails at once).
 *
 * Result 1 when an answer arrived (except the refusals named below); the
 * answer's status is not judged except where a call says so. 0 for a null
 * record, arguments refused (nothing sent), the framework not running
 * (nothing sent), or no answer in time (outputs unchanged). An answer
 * without the expected members leaves the outputs unchanged (result 1: an
 * empty answer cannot be told from "nothing found" but by the outputs).
 * Members of another JSON type count as absent (a number where a decimal
 * text is expected is not read; a decimal text that begins with no digit
 * reads as 0, one beyond 32 bits is not read). Texts are copied bounded
 * and always terminated (at most the field's width - 1 characters).
 *
 * Lists: the call allocates (calloc) an array of pointers to zero-filled
 * items, one item per element of the answer's array (an element that is not
 * an object gives an item left zero), and stores it with its count,
 * overwriting the record's earlier list without freeing it: free the earlier
 * list first or it leaks. The caller owns the list: free it with the
 * record's MQTT_DBC_free_ call, or free every item and the array with free
 * (devRegister: each result's devices first; meterEvent: each event's data
 * with cJSON_Delete first). A list whose answer array is empty is stored as
 * null with count 0 (except where a call says so). When an allocation fails
 * the call gives 0, frees what it allocated and leaves the outputs
 * unchanged. No callback, no state: calls may run on several threads at
 * once. */
/** @{ */

#define TTU_ACQ_MODELS_MAX 8   /**< models of one devRegister query */
#define TTU_ACQ_FRAME_MAX 256  /**< bytes of a transparent frame, each way */
#define TTU_ACQ_STATUS_LEN 64  /**< status text of TDbcInitData and TAcqTransFrame (63 characters kept) */

#pragma pack(push, 1)

/** Record of MQTT_DBC_InitData: three texts sent as they are. */
typedef struct TDbcInitData {
  char model[64];
  char Action[64];
  char data[64];
  uint8_t reserved; /**< not written */
  char status[TTU_ACQ_STATUS_LEN]; /**< the answer's "status" when it is not OK */
} TDbcInitData;

/** One registered device of a devRegister answer, from the element's
 * members of the same names. */
typedef struct TDbcRegDevice {
  char guid[64];
  char dev[64];
  char addr[32];
  char manuName[32];
  char manuID[32];
  char ProType[32];
  char nodeID[32];
  char productID[32];
  char deviceType[32];
  char desc[64];
  int32_t isReport; /**< from the decimal text "isReport" */
} TDbcRegDevice;

/** The devices of one model: one element of a devRegister answer. */
typedef struct TDbcModelDevices {
  char model[32];          /**< the element's "model" */
  char port[32];           /**< the element's "port" */
  TDbcRegDevice **devices; /**< deviceCount pointers (malloc) */
  int32_t deviceCount;
} TDbcModelDevices;

/** Record of MQTT_DBC_devRegister; free its results with
 * MQTT_DBC_free_devRegister. */
typedef struct TDbcDevRegisterQuery {
  char models[TTU_ACQ_MODELS_MAX][64]; /**< in */
  int32_t modelCount;                  /**< in: 0..8, more is refused */
  TDbcModelDevices **results;          /**< out: resultCount pointers (malloc) */
  int32_t resultCount;                 /**< out */
} TDbcDevRegisterQuery;

/** A transparent frame to a meter through the acquisition manager and its
 * answer. The numbers are sent as decimal texts, in the manager's units. */
typedef struct TAcqTransFrame {
  char TransType[32];      /**< sent; the answer's must match it */
  char DestAddr[64];
  int32_t TimeOut;
  int32_t RecvTimeOut;
  int32_t ByteTimeOut;
  char PortNo[32];
  char ProtoType[32];
  int32_t baud;
  int32_t Prio;
  unsigned char txData[TTU_ACQ_FRAME_MAX]; /**< in: the frame */
  int32_t txLength; /**< 0..256, more is refused */
  char SrcAddr[64];                        /**< out */
  unsigned char rxData[TTU_ACQ_FRAME_MAX]; /**< out: the first 256 bytes of the answer frame */
  int32_t rxLength;                        /**< out: the bytes kept in rxData */
  uint8_t reserved;                        /**< not written */
  char status[TTU_ACQ_STATUS_LEN];         /**< out: "TransType NOT match!" */
} TAcqTransFrame;

/** The files of the answer fill the data-center client's TDbcAcqFile, whose
 * 16 texts of 32 chars carry the members "CfgSN" ... "AnnexInfo" in order. */
typedef struct TDbcAcqFilesQuery {
  int32_t checkType; /**< 0 serial numbers, 1 port, 2 address and port */
  int32_t StartCfgSN;
  int32_t EndCfgSN;
  char AcqAddr[32];
  char Port[32];
  TDbcAcqFile **files; /**< out: fileCount pointers (malloc) */
  int32_t fileCount;   /**< out */
} TDbcAcqFilesQuery;

/** One real-time value of a meter, from the point's members of the same
 * names. */
typedef struct TMeterValue {
  char name[64];
  char val[64];
  char quality[16];
  char timestamp[32];
} TMeterValue;

/** Record of MQTT_DBC_meterRealtime; free its points with
 * MQTT_DBC_free_meterRealtime. */
typedef struct TMeterRealtimeQuery {
  int32_t expTime;  /**< in: sent as "expTime" */
  char dev[32];     /**< in: the meter's device name */
  TMeterValue **points; /**< out: pointCount pointers (malloc) */
  int32_t pointCount;   /**< out */
} TMeterRealtimeQuery;

/** One history value of a meter. */
typedef struct TMeterHistoryValue {
  char name[64];
  char val[64];
  char timestamp[32];
  char timestartgather[32];
  char timeendgather[32];
} TMeterHistoryValue;

/** Record of MQTT_DBC_meterHistory; free its items with
 * MQTT_DBC_free_meterHistory. The texts are sent as they are. */
typedef struct TMeterHistoryQuery {
  int32_t expTime;  /**< in: sent as "expTime" */
  char dev[32];     /**< in: the meter's device name */
  char timeType[32];
  char startTime[32];
  char endTime[32];
  char rseTimeMode[16]; /**< sent as "rseTimeMode"; the answer says "resTimeMode" */
  char frozenType[16];
  TMeterHistoryValue **items; /**< out: itemCount pointers (malloc) */
  int32_t itemCount;          /**< out */
} TMeterHistoryQuery;

/** Record of MQTT_DBC_meterEventCount. */
typedef struct TMeterEventCountQuery {
  int32_t expTime;
  char dev[32];
  char eventType[32];
  int32_t size; /**< out */
} TMeterEventCountQuery;

/** One event of a meter, from the element's members of the same names. */
typedef struct TMeterEvent {
  char name[64];
  char dev[64];
  int32_t id;        /**< from the decimal text "id" */
  char startTime[32];
  char endTime[64];
  cJSON *data; /**< a copy of the answer's "data", or null; freed with cJSON_Delete */
} TMeterEvent;

/** Record of MQTT_DBC_meterEvent; free its events with
 * MQTT_DBC_free_meterEvent. */
typedef struct TMeterEventQuery {
  int32_t expTime;
  char eventType[32];
  int32_t startPos;
  int32_t endPos;
  TMeterEvent **events; /**< out: eventCount pointers (malloc) */
  int32_t eventCount;   /**< out */
} TMeterEventQuery;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcInitData) == 257, "TDbcInitData layout");
TTU_STATIC_ASSERT(sizeof(TDbcRegDevice) == 420, "TDbcRegDevice layout");
TTU_STATIC_ASSERT(sizeof(TDbcModelDevices) == 68 + sizeof(void *), "TDbcModelDevices layout");
TTU_STATIC_ASSERT(sizeof(TDbcDevRegisterQuery) == 520 + sizeof(void *),
                  "TDbcDevRegisterQuery layout");
TTU_STATIC_ASSERT(sizeof(TAcqTransFrame) == 829, "TAcqTransFrame layout");
TTU_STATIC_ASSERT(sizeof(TDbcAcqFilesQuery) == 80 + sizeof(void *), "TDbcAcqFilesQuery layout");
TTU_STATIC_ASSERT(sizeof(TMeterValue) == 176, "TMeterValue layout");
TTU_STATIC_ASSERT(sizeof(TMeterRealtimeQuery) == 40 + sizeof(void *),
                  "TMeterRealtimeQuery layout");
TTU_STATIC_ASSERT(sizeof(TMeterHistoryValue) == 224, "TMeterHistoryValue layout");
TTU_STATIC_ASSERT(sizeof(TMeterHistoryQuery) == 168 + sizeof(void *),
                  "TMeterHistoryQuery layout");
TTU_STATIC_ASSERT(sizeof(TMeterEventCountQuery) == 72, "TMeterEventCountQuery layout");
TTU_STATIC_ASSERT(sizeof(TMeterEvent) == 228 + sizeof(void *), "TMeterEvent layout");
TTU_STATIC_ASSERT(sizeof(TMeterEventQuery) == 48 + sizeof(void *), "TMeterEventQuery layout");

/** Data initialisation (dataCenter action/initData: "model", "Action",
 * "data").
 * @param data the three texts in; status out on a refusal
 * @param timeoutMs ms
 * @return 0 when the answer's "status" is a text other than "OK" (any
 *         letter case), which is copied into status; 1 for any other
 *         answer; else the family's 0 */
TTU_API int MQTT_DBC_InitData(TDbcInitData *data, int timeoutMs);
/** Registered devices by model (dataCenter get/devRegister: "body" the
 * modelCount model texts). From the answer's "body" array: one
 * TDbcModelDevices per element ("model", "port"; its own "body" array gives
 * the devices, a list of their own; without one, devices null and
 * deviceCount 0). An answer without a "body" array changes nothing.
 * @param query models and modelCount in; results and resultCount out (the
 *        caller's, see MQTT_DBC_free_devRegister)
 * @param timeoutMs ms
 * @return the family's result; 0 and nothing sent when modelCount is
 *         outside 0..8 */
TTU_API int MQTT_DBC_devRegister(TDbcDevRegisterQuery *query, int timeoutMs);
/** Frees results, every group's device list and every device; sets results
 * null and resultCount 0. Call it once per list received.
 * @param query the record; null does nothing */
TTU_API void MQTT_DBC_free_devRegister(TDbcDevRegisterQuery *query);
/** A transparent frame (acqMgtApp action/transTxFrm: "TransType", "body"
 * [{"DestAddr", "TimeOut", "RecvTimeOut", "ByteTimeOut", "PortNo",
 * "ProtoType", "baud", "Prio"}], "TransData" (base64 of the first txLength
 * bytes)). An answer without a "TransType" text gives 1 and fills nothing;
 * another TransType (compared exactly) gives 0 and status
 * "TransType NOT match!"; otherwise the first element of "body" gives
 * "SrcAddr" and "TransData" (base64, decoded: the first 256 bytes into
 * rxData, more dropped without notice, rxLength their count; a text that is
 * not base64 is not read).
 * @param frame the frame in; SrcAddr, rxData, rxLength or status out
 * @param timeoutMs ms
 * @return as above; 0 and nothing sent when txLength is outside 0..256;
 *         else the family's 0 */
TTU_API int MQTT_ACQ_TransTxFrm(TAcqTransFrame *frame, int timeoutMs);
/** Acquisition files (dataCenter get/acqFiles: "checkType", "body" [{by
 * checkType: 0 "StartCfgSN", "EndCfgSN"; 1 "Port"; 2 "AcqAddr", "Port";
 * else none}]). One file per element of the answer's "body" array; an
 * answer without one changes nothing.
 * @param query the selection in; files and fileCount out (the caller's,
 *        see MQTT_DBC_free_acqFiles)
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int MQTT_DBC_acqFiles(TDbcAcqFilesQuery *query, int timeoutMs);
/** Frees files and every file; sets files null and fileCount 0.
 * @param query the record; null does nothing */
TTU_API void MQTT_DBC_free_acqFiles(TDbcAcqFilesQuery *query);
/** A meter's real-time values (dataCenter get/meterRealtime: "expTime",
 * "body" [{"dev", "totalcall" "1", "body" []}]). The children (elements or
 * members) of the first element of a non-empty "body" array are the
 * points; an answer without a non-empty "body" array changes nothing.
 * @param query expTime and dev in; points and pointCount out (the caller's,
 *        see MQTT_DBC_free_meterRealtime)
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int MQTT_DBC_meterRealtime(TMeterRealtimeQuery *query, int timeoutMs);
/** Frees points and every point; sets points null and pointCount 0.
 * @param query the record; null does nothing */
TTU_API void MQTT_DBC_free_meterRealtime(TMeterRealtimeQuery *query);
/** A meter's history (dataCenter get/meterHistory: "expTime", "timeType",
 * "startTime", "endTime", "rseTimeMode", "frozenType", "body" [{"dev",
 * "totalcall" "1", "body" []}]). The items are the "body" array of the node
 * "body.body[0]"; with the answer's "resTimeMode" "total" they share that
 * node's "timestamp", "timestartgather" and "timeendgather", with "detail"
 * each has its own (both compared exactly); another or no mode, or no such
 * array, fills nothing (result 1).
 * @param query the selection in; items and itemCount out (the caller's, see
 *        MQTT_DBC_free_meterHistory)
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int MQTT_DBC_meterHistory(TMeterHistoryQuery *query, int timeoutMs);
/** Frees items and every item; sets items null and itemCount 0.
 * @param query the record; null does nothing */
TTU_API void MQTT_DBC_free_meterHistory(TMeterHistoryQuery *query);
/** A meter's event count (dataCenter get/meterEventCount: "expTime", "dev",
 * "eventType"). size is the decimal "size" text of the first element of a
 * non-empty "body"; without one size stays as it was (result 1).
 * @param query the selection in; size out
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int MQTT_DBC_meterEventCount(TMeterEventCountQuery *query, int timeoutMs);
/** A meter's events (dataCenter get/meterEvent: "expTime", "eventType",
 * "body" [{"startPos", "endPos"}]; paging is the caller's). A non-empty
 * "body" array gives one event per element, each with a deep copy of its
 * "data" member (any JSON type) or null; an empty or missing one leaves
 * events and eventCount unchanged.
 * @param query the selection in; events and eventCount out (the caller's,
 *        see MQTT_DBC_free_meterEvent)
 * @param timeoutMs ms
 * @return the family's result */
TTU_API int MQTT_DBC_meterEvent(TMeterEventQuery *query, int timeoutMs);
/** Frees every event with its data (cJSON_Delete), and the array; sets
 * events null and eventCount 0.
 * @param query the record; null does nothing */
TTU_API void MQTT_DBC_free_meterEvent(TMeterEventQuery *query);

/** @} */

TTU_EXTERN_C_END

#endif
