/* Field-service clients: requests to the carrier router, the serial-port
 * manager (with virtual serial ports), the wireless modem manager and the
 * Bluetooth manager, and acquisition and meter-data requests, all over the
 * app messaging framework's connection. Calls return 1 for success and 0
 * for failure or time-out. */
#ifndef TTUAPP_SERVICES_H
#define TTUAPP_SERVICES_H

#include <stdint.h>

#include <cjson/cJSON.h>

#include "export.h"
#include "mqtt.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

/* ======================================================================== */
/* ---- Carrier router requests and reports ------------------------------- */
/* ======================================================================== */



/* ======================================================================== */
/* ---- Serial-port manager and virtual serial ports ---------------------- */
/* ======================================================================== */



/* ======================================================================== */
/* ---- Wireless modem manager requests ----------------------------------- */
/* ======================================================================== */

/* Requests to the wireless modem manager (wirelessDCM), one per service, on
 * "<app>/wirelessDCM/JSON/<op>/request/<word>". Every call takes its record
 * and a time-out in ms and blocks the calling thread until the answer or the
 * time-out (0 or less: the request is published and the call fails at once).
 * Result 1: answered with "statusCode" 0, or without "statusCode" (then
 * nothing is filled). Result 0: null record, framework not running, no
 * answer in time (record unchanged) or a refusal (any other "statusCode":
 * its "statusDesc" goes to statusDesc). On "statusCode" 0 the members listed
 * for the call are taken from the answer's "body" object; a member that is
 * missing or of another JSON type leaves its field as it was. Texts are
 * copied bounded and always terminated (at most the field's width - 1
 * characters). The status byte is never written. No callback, no state:
 * calls may run on several threads at once. */

#define TTU_WL_TEXT_LEN 64
#define TTU_WL_CMD_LEN 256
#define TTU_WL_SMS_LEN 1024
#define TTU_WL_DESC_LEN 256 /* statusDesc of every record */

#pragma pack(push, 1)

typedef struct TWlApn {
  int32_t moduleNumber;
  char apnName[TTU_WL_TEXT_LEN];
  char user[TTU_WL_TEXT_LEN];
  char passwd[TTU_WL_TEXT_LEN]; /* sent to the manager; never traced */
  int32_t auth;
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlApn;

typedef struct TWlApnDel {
  int32_t moduleNumber;
  char apnName[TTU_WL_TEXT_LEN];
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlApnDel;

typedef struct TWlModule {
  int32_t moduleNumber;
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlModule;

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

typedef struct TWlNetRegInfo {
  int32_t moduleNumber;
  char imsi[TTU_WL_TEXT_LEN];
  char iccid[TTU_WL_TEXT_LEN];
  char cnum[TTU_WL_TEXT_LEN];
  int32_t mnc;
  int32_t sysMode;
  char rssi[TTU_WL_TEXT_LEN];
  int32_t srvDomain;
  int32_t netType;
  int32_t dialStatus;
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlNetRegInfo;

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

/* type is sent; the rest is filled from "utcTime", "height" and the objects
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

typedef struct TWlAtCmd {
  int32_t moduleNumber;
  char cmd[TTU_WL_CMD_LEN];
  char response[TTU_WL_CMD_LEN];
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlAtCmd;

typedef struct TWlUpdateFw {
  int32_t moduleNumber;
  char fwFilePath[TTU_WL_CMD_LEN];
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlUpdateFw;

typedef struct TWlTextCfg {
  int32_t moduleNumber;
  int32_t textFormat; /* filled by the query; the setter always sends 0 */
  char textCenterNum[TTU_WL_TEXT_LEN];
  uint8_t status;
  char statusDesc[TTU_WL_DESC_LEN];
} TWlTextCfg;

/* number: the receiver when sending, the sender when receiving. */
typedef struct TWlText {
  int32_t moduleNumber;
  char number[TTU_WL_TEXT_LEN];
  char text[TTU_WL_SMS_LEN];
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

/* "body" members sent after "moduleNumber", in order, and what is taken
 * from the answer's "body":
 * SetAPN      set/setApn        apnName, user, passwd, auth, prio 0
 * DelAPN      action/delApn     apnName, prio 0
 * Redial      action/redial     prio 0
 * GetModuleInfo get/moduleInfo  prio 0 -> manufacture, moduleName, imei,
 *                               fwVersion, hwVersion, hwReleaseDate, simPlug
 * GetNetRegInfo get/netRegInfo  prio 0 -> imsi, iccid, cnum, mnc, sysMode,
 *                               rssi (text), srvDomain, netType, dialStatus
 * GetNetInfo  get/netInfo       prio 0 -> apnName, ip, netMask, gateway, dialType
 * GetLocation get/getLocation   type, prio 0 -> see TWlLocation
 * SendATCmd   action/atCmd      prio 0, cmd -> response
 * SendUpdateFw action/updateFw  prio 0, fwFilePath
 * SetTextCfg  set/setTextCfg    textFormat 0 (always), textCenterNum
 * GetTextCfg  get/getTextCfg    prio 0 -> textFormat, textCenterNum
 * SendText    action/sendText   receiverNumber (= number), text
 * RcvText     action/rcvText    prio 0 -> senderNumber into number, text */
TTU_API int RDB_WIRELESS_MGNT_SetAPN(TWlApn *apn, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_DelAPN(TWlApnDel *apn, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_Redial(TWlModule *module, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_GetModuleInfo(TWlModuleInfo *info, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_GetNetRegInfo(TWlNetRegInfo *info, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_GetNetInfo(TWlNetInfo *info, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_GetLocation(TWlLocation *location, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_SendATCmd(TWlAtCmd *cmd, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_SendUpdateFw(TWlUpdateFw *fw, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_SetTextCfg(TWlTextCfg *cfg, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_GetTextCfg(TWlTextCfg *cfg, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_SendText(TWlText *text, int timeoutMs);
TTU_API int RDB_WIRELESS_MGNT_RcvText(TWlText *text, int timeoutMs);

/* ======================================================================== */
/* ---- Bluetooth manager requests ---------------------------------------- */
/* ======================================================================== */

/* Requests to the Bluetooth manager (btManager) on
 * "<app>/btManager/JSON/<op>/request/<word>", members at the top level of
 * the request after "token" and "timestamp". Every call takes its record and
 * a time-out in ms and blocks the calling thread until the answer or the
 * time-out (0 or less: published, then the call fails at once).
 * Result 1: answered with the number "status" 0, or without a numeric
 * "status" (then nothing is filled). Result 0: null record, framework not
 * running, no answer in time (record unchanged) or a refusal (any other
 * "status": its "statusDesc" goes to statusDesc). Members missing or of
 * another JSON type leave their fields as they were; texts are copied
 * bounded and always terminated. The status byte is never written. No
 * callback, no state: calls may run on several threads at once. */

#define TTU_BLE_TEXT_LEN 64
#define TTU_BLE_DATA_LEN 2048
#define TTU_BLE_CONNECTIONS 16
#define TTU_BLE_DESC_LEN 256 /* statusDesc of every record */

#pragma pack(push, 1)

typedef struct TBleParam {
  char name[TTU_BLE_TEXT_LEN];
  char mac[TTU_BLE_TEXT_LEN];
  int32_t power;
  int32_t Broadcastinterval;
  int32_t scaninterval;
  uint8_t status;
  char statusDesc[TTU_BLE_DESC_LEN];
} TBleParam;

typedef struct TBlePort {
  int32_t port;
  int32_t mode;
  char mac[TTU_BLE_TEXT_LEN];
  int32_t pairmode;
  char password[TTU_BLE_TEXT_LEN]; /* the pairing password; never traced */
  uint8_t status;
  char statusDesc[TTU_BLE_DESC_LEN];
} TBlePort;

typedef struct TBleDetect {
  int32_t detectmode;
  uint8_t status;
  char statusDesc[TTU_BLE_DESC_LEN];
} TBleDetect;

typedef struct TBleConnection {
  int32_t port;
  int32_t mode;
  int32_t connect;
  char mac[TTU_BLE_TEXT_LEN];
} TBleConnection;

/* count is the caller's: set it to 0 before the call; the call appends. */
typedef struct TBleConnectInfo {
  TBleConnection entries[TTU_BLE_CONNECTIONS];
  int32_t count;
  uint8_t status;
  char statusDesc[TTU_BLE_DESC_LEN];
} TBleConnectInfo;

typedef struct TBleData {
  int32_t prio;
  int32_t port;
  char data[TTU_BLE_DATA_LEN];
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

/* Sends "name", "mac", "power", "Broadcastinterval", "scaninterval". */
TTU_API int RDB_BLE_MGNT_SetParam(TBleParam *param, int timeoutMs);
/* Takes the same five members from the top level of the answer. */
TTU_API int RDB_BLE_MGNT_GetParam(TBleParam *param, int timeoutMs);
/* Sends "port", "mode", "mac", "pairmode", "password". */
TTU_API int RDB_BLE_MGNT_SetPort(TBlePort *port, int timeoutMs);
/* Sends "detectmode". */
TTU_API int RDB_BLE_MGNT_SetDetectMode(TBleDetect *detect, int timeoutMs);
/* Each element of the answer's "body" array fills entries[count] ("port",
 * "mode", "connect", "mac", each when present) and counts one more, while
 * 0 <= count < 16: further elements are ignored, and a count outside that
 * range on entry writes nothing. Without "body" nothing is added. */
TTU_API int RDB_BLE_MGNT_GetConnectInfo(TBleConnectInfo *info, int timeoutMs);
/* Sends "prio", "port" and "data" (the record's text unchanged). */
TTU_API int RDB_BLE_MGNT_SendData(TBleData *data, int timeoutMs);

/* ======================================================================== */
/* ---- Acquisition and meter data requests ------------------------------- */
/* ======================================================================== */

/* Requests to the data center and the acquisition manager over the
 * framework's connection (not the data-center client's): data
 * initialisation, registered devices by model, transparent frames to a
 * meter, acquisition files, and a meter's real-time values, history values,
 * event count and events. Each request carries a "token" text and a
 * "timestamp"; every number the caller gives travels as its decimal text.
 * Every call takes its record and a time-out in ms and blocks the calling
 * thread until the answer or the time-out (0 or less: published, then the
 * call fails at once).
 * Result 1 when an answer arrived (except the refusals named below); 0 for
 * a null record, arguments refused (nothing sent), the framework not
 * running, or no answer in time (outputs unchanged). An answer without the
 * expected members leaves the outputs unchanged. Members of another JSON
 * type count as absent (a number where a decimal text is expected is not
 * read). Texts are copied bounded and always terminated.
 * Lists: the call allocates (malloc) an array of pointers to zero-filled
 * items and stores it with its count, overwriting the record's earlier
 * list without freeing it; the caller frees every item and the array with
 * free, or with the record's MQTT_DBC_free_ call. A list whose answer array
 * is empty is stored as null with count 0. When an allocation fails the
 * call gives 0 and leaves the outputs unchanged. No callback, no state:
 * calls may run on several threads at once. */

#define TTU_ACQ_MODELS_MAX 8   /* models of one devRegister query */
#define TTU_ACQ_FRAME_MAX 256  /* bytes of a transparent frame, each way */
#define TTU_ACQ_STATUS_LEN 64  /* status text of TDbcInitData and TAcqTransFrame */

#pragma pack(push, 1)

typedef struct TDbcInitData {
  char model[64];
  char Action[64];
  char data[64];
  uint8_t reserved; /* not written */
  char status[TTU_ACQ_STATUS_LEN]; /* the answer's "status" when it is not OK */
} TDbcInitData;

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
  int32_t isReport; /* from the decimal text "isReport" */
} TDbcRegDevice;

typedef struct TDbcModelDevices {
  char model[32];
  char port[32];
  TDbcRegDevice **devices; /* deviceCount pointers (malloc) */
  int32_t deviceCount;
} TDbcModelDevices;

typedef struct TDbcDevRegisterQuery {
  char models[TTU_ACQ_MODELS_MAX][64]; /* in */
  int32_t modelCount;                  /* in: 0..8, more is refused */
  TDbcModelDevices **results;          /* out: resultCount pointers (malloc) */
  int32_t resultCount;
} TDbcDevRegisterQuery;

typedef struct TAcqTransFrame {
  char TransType[32];
  char DestAddr[64];
  int32_t TimeOut;
  int32_t RecvTimeOut;
  int32_t ByteTimeOut;
  char PortNo[32];
  char ProtoType[32];
  int32_t baud;
  int32_t Prio;
  unsigned char txData[TTU_ACQ_FRAME_MAX];
  int32_t txLength; /* 0..256, more is refused */
  char SrcAddr[64];                        /* out */
  unsigned char rxData[TTU_ACQ_FRAME_MAX]; /* out: the first 256 bytes of the answer frame */
  int32_t rxLength;                        /* out: the bytes kept in rxData */
  uint8_t reserved;                        /* not written */
  char status[TTU_ACQ_STATUS_LEN];         /* out: "TransType NOT match!" */
} TAcqTransFrame;

/* The files of the answer fill the data-center client's TDbcAcqFile, whose
 * 16 texts of 32 chars carry the members "CfgSN" ... "AnnexInfo" in order. */
typedef struct TDbcAcqFilesQuery {
  int32_t checkType; /* 0 serial numbers, 1 port, 2 address and port */
  int32_t StartCfgSN;
  int32_t EndCfgSN;
  char AcqAddr[32];
  char Port[32];
  TDbcAcqFile **files; /* out: fileCount pointers (malloc) */
  int32_t fileCount;
} TDbcAcqFilesQuery;

typedef struct TMeterValue {
  char name[64];
  char val[64];
  char quality[16];
  char timestamp[32];
} TMeterValue;

typedef struct TMeterRealtimeQuery {
  int32_t expTime;
  char dev[32];
  TMeterValue **points; /* out: pointCount pointers (malloc) */
  int32_t pointCount;
} TMeterRealtimeQuery;

typedef struct TMeterHistoryValue {
  char name[64];
  char val[64];
  char timestamp[32];
  char timestartgather[32];
  char timeendgather[32];
} TMeterHistoryValue;

typedef struct TMeterHistoryQuery {
  int32_t expTime;
  char dev[32];
  char timeType[32];
  char startTime[32];
  char endTime[32];
  char rseTimeMode[16]; /* sent as "rseTimeMode"; the answer says "resTimeMode" */
  char frozenType[16];
  TMeterHistoryValue **items; /* out: itemCount pointers (malloc) */
  int32_t itemCount;
} TMeterHistoryQuery;

typedef struct TMeterEventCountQuery {
  int32_t expTime;
  char dev[32];
  char eventType[32];
  int32_t size; /* out */
} TMeterEventCountQuery;

typedef struct TMeterEvent {
  char name[64];
  char dev[64];
  int32_t id;
  char startTime[32];
  char endTime[64];
  cJSON *data; /* a copy of the answer's "data", or null; freed with cJSON_Delete */
} TMeterEvent;

typedef struct TMeterEventQuery {
  int32_t expTime;
  char eventType[32];
  int32_t startPos;
  int32_t endPos;
  TMeterEvent **events; /* out: eventCount pointers (malloc) */
  int32_t eventCount;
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

/* dataCenter action/initData: "model", "Action", "data". 0 when the
 * answer's "status" is a text other than "OK" (any letter case), which is
 * copied into status; 1 otherwise. */
TTU_API int MQTT_DBC_InitData(TDbcInitData *data, int timeoutMs);
/* dataCenter get/devRegister: "body" the modelCount model texts. From the
 * answer's "body" array: one TDbcModelDevices per element ("model", "port";
 * its own "body" array gives the devices). 0 and nothing sent when
 * modelCount is outside 0..8. */
TTU_API int MQTT_DBC_devRegister(TDbcDevRegisterQuery *query, int timeoutMs);
/* Frees results and every device list; sets them null and the counts 0. */
TTU_API void MQTT_DBC_free_devRegister(TDbcDevRegisterQuery *query);
/* acqMgtApp action/transTxFrm: "TransType", "body" [{"DestAddr",
 * "TimeOut", "RecvTimeOut", "ByteTimeOut", "PortNo", "ProtoType", "baud",
 * "Prio"}], "TransData" (base64 of the first txLength bytes). 0 and nothing
 * sent when txLength is outside 0..256. An answer without a "TransType"
 * text gives 1 and fills nothing; another TransType gives 0 and status
 * "TransType NOT match!"; otherwise the first element of "body" gives
 * "SrcAddr" and "TransData" (base64, decoded: the first 256 bytes into
 * rxData, rxLength their count; a text that is not base64 is not read). */
TTU_API int MQTT_ACQ_TransTxFrm(TAcqTransFrame *frame, int timeoutMs);
/* dataCenter get/acqFiles: "checkType", "body" [{by checkType: 0
 * "StartCfgSN", "EndCfgSN"; 1 "Port"; 2 "AcqAddr", "Port"; else none}].
 * One file per element of the answer's "body" array. */
TTU_API int MQTT_DBC_acqFiles(TDbcAcqFilesQuery *query, int timeoutMs);
TTU_API void MQTT_DBC_free_acqFiles(TDbcAcqFilesQuery *query);
/* dataCenter get/meterRealtime: "expTime", "body" [{"dev", "totalcall" "1",
 * "body" []}]. The children (elements or members) of the first element of
 * a non-empty "body" array are the points. */
TTU_API int MQTT_DBC_meterRealtime(TMeterRealtimeQuery *query, int timeoutMs);
TTU_API void MQTT_DBC_free_meterRealtime(TMeterRealtimeQuery *query);
/* dataCenter get/meterHistory: "expTime", "timeType", "startTime",
 * "endTime", "rseTimeMode", "frozenType", "body" [{"dev", "totalcall" "1",
 * "body" []}]. The items are the "body" array of the node "body.body[0]";
 * with "resTimeMode" "total" they share that node's "timestamp",
 * "timestartgather" and "timeendgather", with "detail" each has its own;
 * any other mode fills nothing (result 1). */
TTU_API int MQTT_DBC_meterHistory(TMeterHistoryQuery *query, int timeoutMs);
TTU_API void MQTT_DBC_free_meterHistory(TMeterHistoryQuery *query);
/* dataCenter get/meterEventCount: "expTime", "dev", "eventType". size is
 * the decimal "size" text of the first element of a non-empty "body". */
TTU_API int MQTT_DBC_meterEventCount(TMeterEventCountQuery *query, int timeoutMs);
/* dataCenter get/meterEvent: "expTime", "eventType", "body" [{"startPos",
 * "endPos"}] (paging is the caller's). A non-empty "body" array gives one
 * event per element; an empty one leaves eventCount unchanged. */
TTU_API int MQTT_DBC_meterEvent(TMeterEventQuery *query, int timeoutMs);
/* Frees every event with its data, and the array. */
TTU_API void MQTT_DBC_free_meterEvent(TMeterEventQuery *query);

TTU_EXTERN_C_END

#endif
