/** @file
 * App messaging framework: the library's second MQTT connection, used for
 * every system app other than the data center's request services. Topic
 * grammar and envelopes, connection and arrival dispatch, request jobs and
 * publish helpers, then the service calls built on them.
 * Framework calls return 1 for success and 0 for failure or time-out. */
#ifndef TTUAPP_MQTT_H
#define TTUAPP_MQTT_H

#include <stdint.h>

#include <cjson/cJSON.h>

#include "dbc.h"
#include "export.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

/** @name TTU topic grammar and message envelopes */
/** @{ */

#define TTU_TITLE_LEVELS 10 /**< levels kept of a topic */
#define TTU_TITLE_TAG_LEN 64 /**< per level: 63 characters and the terminator */

/** Level 2 (format) codes. */
#define TTU_FORMAT_AXDR 0
#define TTU_FORMAT_JSON 1
/** Level 3 (operator) codes. */
#define TTU_OPER_GET 0
#define TTU_OPER_SET 1
#define TTU_OPER_ACTION 2
#define TTU_OPER_NOTIFY 3
#define TTU_OPER_REPORT 4
#define TTU_OPER_TRANSPARANT 5
/** Level 4 (info type) codes; there is no code 3. */
#define TTU_INFO_REQUEST 0
#define TTU_INFO_RESPONSE 1
#define TTU_INFO_EVENT 2
#define TTU_INFO_NOTIFICATION 4
/** Levels 3 and 4: wildcards and unknown words. */
#define TTU_TYPE_HASH 253
#define TTU_TYPE_PLUS 254
#define TTU_TYPE_OTHER 255

#pragma pack(push, 1)
/** One level of a parsed topic; type is set for levels 2, 3 and 4 only. */
typedef struct TTitleItem {
  char tag[TTU_TITLE_TAG_LEN];
  uint8_t type;
} TTitleItem;

/** A parsed topic. A topic of more than 10 levels keeps its first 10; a level
 * of more than 63 characters keeps its first 63. */
typedef struct TTitleDef {
  TTitleItem items[TTU_TITLE_LEVELS];
  uint8_t count;
} TTitleDef;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TTitleItem) == 65, "TTitleItem is 65 bytes");
TTU_STATIC_ASSERT(sizeof(TTitleDef) == 651, "TTitleDef is 651 bytes");

/** The parse of the message being dispatched; valid on the receive thread. */
TTU_API extern TTitleDef g_theTitle;
/** The terminal's electronic serial number, filled by the device-information
 * query; empty until then. */
TTU_API extern char g_ESN[32];

/** 1 when the topic has at least 3 levels; the record is filled either way. */
TTU_API int GetTitleDefine(const char *topic, TTitleDef *out);
/** GetTitleDefine into g_theTitle. */
TTU_API int CheckTTUTopic(const char *topic);
/** Tag and type code of a level of g_theTitle ("" and 0 outside 0..9). */
TTU_API const char *GetTTUTopicItemTag(int index);
TTU_API int GetTTUTopicItemType(int index);
/** Appends the levels, joined by "/", to the text already in dest; dest must
 * have room for the whole topic (at most 639 characters). */
TTU_API void TitleDef2String(const TTitleDef *def, char *dest);
/** The response topic of a request topic: levels 0 and 1 exchanged, level 4
 * "response". Returns a 256-character buffer of the calling thread, reused by
 * its next call; empty for fewer than 3 levels or a result that does not fit. */
TTU_API char *ConvertTopicFromRequestToResponse(const char *topic);
TTU_API const char *GetThisAppName(void);
/** 0, 1, 2, ... : a process-wide counter, safe from any thread. */
TTU_API int GetTokenValue(void);
/** A "%d_%d" token text (second, pseudo-random number) into buf. */
TTU_API char *GetTokenString(char *buf, int size);
TTU_API const char *GetTTU_ESN(void);

/** @} */

/** @name Framework connection and dispatch */
/** @{ */

/** A request or event callback: the parsed topic and the message JSON (may be
 * null when the payload did not parse); nonzero means handled.
 * These callbacks, the arrival hook and job callbacks run on the MQTT client
 * library's one receive thread, which serves this connection and the
 * data-center client's alike: a callback must return soon, and a synchronous
 * request (framework or data center) made from one gets no answer before the
 * callback returns (it times out). Publishing from a callback works. */
typedef int (*TMqttMsgCallback)(const TTitleDef *title, cJSON *json);
/** The single arrival hook: topic and message JSON; nonzero means consumed
 * (nothing else then sees the message, keep-alive answers included). */
typedef int (*TMqttArrivedUserCb)(const char *topic, cJSON *json);

/** Registry entries: allocated on registration, never removed. */
typedef struct TSubTitleNode {
  TListNode node;
  char *topic;
  int32_t qos;
} TSubTitleNode;

typedef struct TMqttCbNode {
  TListNode node;
  TMqttMsgCallback callback;
} TMqttCbNode;

TTU_API extern char THIS_APP_NAME[64];    /**< client id, first level of requests */
TTU_API extern char THIS_APP_ADDRESS[64]; /**< broker, default tcp://localhost:1883 */
/** The framework's debug mask (the data-center client has its own): bit 0
 * traces every publish, bit 1 every arrival. */
TTU_API extern int g_nMqttDebugLevel;
TTU_API extern int g_bConnectStatus;     /**< 1 while connected */
TTU_API extern int g_bDisconnectRequest; /**< set by MQTT_Disconnect */
TTU_API extern OslSem *g_SemMQTT;        /**< held for the whole of each publish */
TTU_API extern TList g_SubTitlesCbList;  /**< of TSubTitleNode */
TTU_API extern TList g_RequestCbList;    /**< of TMqttCbNode */
TTU_API extern TList g_EventCbList;      /**< of TMqttCbNode */
TTU_API extern TMqttArrivedUserCb g_MqttArrivedUserCb;

/** Starts the task "t_MQTT", which connects and keeps the connection; returns
 * at once. Once per process (a second call returns null). */
TTU_API OslTaskEntry *MQTT_Init(const TDbcInitParam *param);
/** Asks the task to end: outstanding requests return 0, later calls fail,
 * then the connection and the locks go. The framework cannot be restarted. */
TTU_API void MQTT_Disconnect(void);
/** Ends the framework's connection and waits until it is gone.
 *
 * Does what MQTT_Disconnect does, then waits until the task "t_MQTT" has
 * released every waiting request, unsubscribed, disconnected, destroyed its
 * MQTT client and the framework's locks, and returned. As with
 * MQTT_Disconnect the framework cannot be started again.
 *
 * @param timeoutMs the longest wait in milliseconds; 0 or less looks once
 *        without waiting
 * @return 1 when the task is gone (also when MQTT_Init was never called);
 *         0 when it still runs at the time-out (it goes on ending: call
 *         again to wait for it) */
TTU_API int MQTT_Disconnect_wait(int timeoutMs);
TTU_API int MQTT_GetConnectionStatus(void);
TTU_API void MQTT_SetMqttArrivedUserCb(TMqttArrivedUserCb hook);
/** Subscribes now and again after every (re)connection; returns the client
 * library's subscribe result (0 success). In trans mode the filter gets two
 * leading "+" levels, for the user and terminal ids of other apps' topics. */
TTU_API int MQTT_AddSubscribe(const char *topic, int qos);
TTU_API void MQTT_SubAllTitles(void);
/** Registration is safe at any time, also from a callback during dispatch. */
TTU_API void MQTT_AddOnRequestCb(TMqttMsgCallback callback);
TTU_API void MQTT_AddOnEventCb(TMqttMsgCallback callback);
/** Publishes (prefixed in trans mode); 0 on success, else the client
 * library's code. */
TTU_API int mqtt_publish(const char *topic, int qos, const void *payload, int length);
TTU_API int mqtt_subscribe(const char *topic, int qos);
/** The first nonzero result of the request or event callbacks, or 0. */
TTU_API int OnMqttRequest(const char *topic, cJSON *json);
TTU_API int OnMqttEvent(const char *topic, cJSON *json);
TTU_API void MQTT_ProcessMsgQ(void);
TTU_API void *Task_Mqtt_Main(void *arg);
/** The client library's callbacks of this connection. */
TTU_API int mqtt_msgarrvd(void *context, char *topicName, int topicLen, void *message);
TTU_API void mqtt_connlost(void *context, char *cause);
TTU_API void mqtt_delivered(void *context, int token);

/** @} */

/** @name Request jobs and publish helpers */
/** @{ */

struct TJobNode;
/** A job's response callback; runs on the receive thread with the job list
 * locked, so it must be short and must not make requests itself. */
typedef int (*TJobCallback)(struct TJobNode *job);

/** One outstanding request. Allocated and freed by the library. */
typedef struct TJobNode {
  TListNode node;
  char token[64];        /**< the request's token (first 63 characters) */
  cJSON *jsonData;       /**< the response, during the callback only */
  int32_t done;          /**< 1 once the callback has run */
  int32_t elapsed;       /**< ms counted by the time-out scan (async jobs) */
  TJobCallback doResponseJob;
  void *jobArg;          /**< the caller's output record or cell */
  int32_t result;        /**< the callback's result (1 without callback) */
  int32_t async;         /**< 1: created by MQTT_RequestAsync */
  int32_t timeout;       /**< ms, async jobs */
} TJobNode;

/** Output of MQTT_SendRequestAXDRData, the jobArg of GetAXDRData_DoResponseJob. */
typedef struct TAXDRDataCell {
  unsigned char *data;
  int32_t capacity; /**< bytes data can take */
  int32_t length;   /**< bytes of the response */
} TAXDRDataCell;

TTU_API extern TList g_ReqJobList;   /**< of TJobNode, in creation order */
TTU_API extern OslSem *g_SemJobList; /**< guards g_ReqJobList */

/* Requests; time-outs in ms. A response is matched by its whole token, the
 * app it comes from and its format (see OnMqttResponse). */
/** Publishes the compact print of request (which must hold "token"); on 1 the
 * cell (if given) holds a copy of the response, which the caller deletes. */
TTU_API int MQTT_SendRequestJsonData(const char *topic, int qos, cJSON *request, cJSON **response,
                                     int timeoutMs);
/** Token from request bytes 1 and 2 (byte 1 low-order; at least 3 bytes).
 * *outLength is the capacity of out on input and the response's byte count
 * on output; a response longer than the capacity fails (0, out and
 * *outLength untouched). */
TTU_API int MQTT_SendRequestAXDRData(const char *topic, int qos, const unsigned char *data,
                                     int length, unsigned char *out, int *outLength,
                                     int timeoutMs);
/** Publishes the key/value request envelope; the callback's result when the
 * response arrived (1 without callback), 0 on time-out. */
TTU_API int MQTT_RequestAndWaitResponse(const char *topic, int qos, const char *token,
                                        const char *body, TJobCallback callback, void *arg,
                                        int timeoutMs, const char *const *keys,
                                        const char *const *values, int count);
/** As above without waiting: 1 once queued and published (0 when the framework
 * is not running). The callback runs later on the receive thread; a job whose
 * time-out runs out is dropped without it. */
TTU_API int MQTT_RequestAsync(const char *topic, int qos, const char *token, const char *body,
                              TJobCallback callback, void *arg, int timeoutMs,
                              const char *const *keys, const char *const *values, int count);
TTU_API cJSON *GetTJobNodeJsonData(TJobNode *job);
TTU_API void *GetTJobNodeJobArg(TJobNode *job);
/** The first job not yet done whose whole token equals token; call with
 * g_SemJobList held. */
TTU_API TJobNode *FindJobNode(const char *token);
/** 1 when the message completed a job: a job not done whose whole token the
 * message carries, whose request went to the app named by the topic's first
 * level (topic without the trans-mode levels, as the arrival path passes
 * it), and whose format (JSON or A-XDR) is the one the topic grammar gives
 * the topic. A null topic completes nothing. */
TTU_API int OnMqttResponse(const char *topic, cJSON *json);
/** The time-out scan: adds the whole 10 ms steps passed since the last count
 * to each asynchronous job's elapsed and removes the jobs whose elapsed
 * exceeds their time-out. "t_MQTT" runs it whenever one is due; calling it
 * more often changes nothing. */
TTU_API void MQTT_ProcessTimeout(void);
/** jobArg: a cJSON ** cell that receives a copy of the response. */
TTU_API int GetJsonData_DoResponseJob(TJobNode *job);
/** jobArg: a TAXDRDataCell that receives the decoded "data". */
TTU_API int GetAXDRData_DoResponseJob(TJobNode *job);

/** Envelopes (timestamp format 1); texts are escaped as JSON strings, so
 * ordinary texts go out exactly as the fixed formats print them. */
TTU_API void PublishTTURequest(const char *topic, int qos, const char *token, const char *body);
TTU_API void PublishTTURequestKV(const char *topic, int qos, const char *token, const char *body,
                                 const char *const *keys, const char *const *values, int count);
/** Appends "\"k\": \"v\"" pairs joined by commas (and a trailing comma when
 * trailingComma is set) to dest, which must have room. */
TTU_API void GetKVBuffer(char *dest, const char *const *keys, const char *const *values, int count,
                         int trailingComma);
TTU_API int PublishTTUResponseOK(const char *topic, int qos, const char *token, int statusCode,
                                 const char *statusDesc);
TTU_API int PublishTTUResponseNeg(const char *topic, int qos, const char *token, int statusCode,
                                  const char *statusDesc, const char *errorDesc,
                                  const char *errorTag);
TTU_API void PublishTTUResponseData(const char *topic, int qos, const char *token, int statusCode,
                                    const char *statusDesc, const char *data);
TTU_API void PublishJson(const char *topic, int qos, cJSON *json);
TTU_API void PrintJson(cJSON *json);
/** One synchronous and one asynchronous device-information request. */
TTU_API void testMqtt(void);

/** @} */

/** @name OS management calls
 * One synchronous request per command of the OS management service
 * ("OS-system"), on "<app>/OS-system/JSON/request/<command>", matched by its
 * numeric token. Every call returns 1 when the service answered with
 * "statusCode" 0 or without "statusCode", and 0 on a null record (nothing
 * sent), on a time-out (the record is left untouched; the request machinery
 * prints "Title:%s token:%s TIMEOUT!!!\n") or on any other "statusCode",
 * also one whose low 8 bits are 0 (256). The last argument is the time-out
 * in ms; 0 or less waits for nothing (0 unless the answer is already there).
 * Calls may run on several threads at once; nothing runs on the caller's
 * behalf on another thread.
 *
 * Every record ends with the status fields: statusCode, the low 8 bits of the
 * answer's "statusCode" (stored when it is present and a whole number), and
 * statusDesc, the answer's "statusDesc", copied only when the status is not
 * 0. Only an answer with "statusCode" 0 fills the other fields. Texts from an
 * answer are copied bounded and terminated (at most width - 1 characters);
 * numbers that are absent, of another JSON type or out of range leave their
 * fields alone, as do absent members. Lists stop at the record's capacity;
 * count says how many entries were stored (elements that are not objects are
 * skipped). "in" fields are read to build the request. */
/** @{ */

#define TTU_OSS_DESC_LEN 128  /**< statusDesc of every OS record */
#define TTU_OSS_CONTAINERS 32 /**< TOssContainerInfoList entries */
#define TTU_OSS_APPS 32       /**< TOssAppInfoList entries */
#define TTU_OSS_APP_IDS 32    /**< TOssAppIdList entries */
#define TTU_OSS_ROUTES 8      /**< TOssRouteList entries */
#define TTU_OSS_TRAFFIC 4     /**< TOssTrafficList entries */

#pragma pack(push, 1)
/** list: count texts allocated by the call (malloc; null when count is 0);
 * the caller frees every text and the array. A list element that is not a
 * text is stored as an empty text. */
typedef struct TOssRegisterList {
  char **list;
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssRegisterList;

typedef struct TOssRegisterApp {
  char name[32]; /**< in */
  int32_t version;
  char releaseDate[32];
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssRegisterApp;

typedef struct TOssDevInfo {
  char vendorId[64];
  char devSn[64];
  char esn[64];
  char osName[64];
  char osVer[64];
  char osPatchVer[64];
  char osKernelVer[64];
  char hardwareModel[64];
  char hardwareVersion[64];
  char maunfDate[64];
  int32_t cpuFreq;
  int32_t cpuCoreNumber;
  char cpuArch[64];
  int32_t cpuCache;
  int32_t diskSize;
  int32_t memSize;
  int32_t virtMemSize;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssDevInfo;

typedef struct TOssPowerStatus {
  int32_t status;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssPowerStatus;

typedef struct TOssEthCfg {
  char ifName[64];
  int32_t mode;
  char ip[64];
  char netMask[64];
  char gateway[64];
  char mac[64];
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssEthCfg;

typedef struct TOssSetEthCfg {
  int32_t mode;      /**< in */
  char ip[64];       /**< in */
  char netMask[64];  /**< in */
  char gateway[64];  /**< in */
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssSetEthCfg;

typedef struct TOssAppInfo {
  char appName[64]; /**< in */
  char container[64];
  char appVer[64];
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssAppInfo;

typedef struct TOssStatus {
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssStatus;

typedef struct TOssContainerInfo {
  char id[32];
  char name[32];
  char status[32];
  float cpu_num;
  char mem_limit[32];
  char disk_limit[32];
  char mount_dir[32];
  char dev[32];
  float cpu_usage;
  float mem_usage;
  float disk_usage;
  char ip[32];
  char img_name[32];
  char create_time[32];
  char start_time[32];
  float run_time;
  char app_path[64];
} TOssContainerInfo;

typedef struct TOssContainerInfoList {
  TOssContainerInfo items[TTU_OSS_CONTAINERS];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssContainerInfoList;

typedef struct TOssAppInfoItem {
  int32_t appId;
  char appName[32];
  char container[32];
  char appVer[32];
  char appHash[32];
  int32_t isEnable;
  int32_t appStatus;
  float appCpuUsageLmt;
  float appCpuUsage;
  float appMemUsage;
  char appStartTime[32];
} TOssAppInfoItem;

typedef struct TOssAppInfoList {
  char container[32]; /**< in; empty: every container (the request has no body) */
  TOssAppInfoItem items[TTU_OSS_APPS];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssAppInfoList;

typedef struct TOssAppId {
  char appName[32];
  char appId[32];
} TOssAppId;

typedef struct TOssAppIdList {
  TOssAppId items[TTU_OSS_APP_IDS];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssAppIdList;

typedef struct TOssRoute {
  char destIp[32];
  char netMask[32];
  char gateway[32];
} TOssRoute;

typedef struct TOssRouteList {
  char interface[64]; /**< in */
  TOssRoute items[TTU_OSS_ROUTES];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssRouteList;

typedef struct TOssRouteCfg {
  char interface[64]; /**< in */
  char destIp[32];    /**< in */
  char netMask[32];   /**< in */
  char gateway[32];   /**< in */
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssRouteCfg;

/** In for MQTT_OSS_SetSntpCfg, out for MQTT_OSS_GetSntpCfg. */
typedef struct TOssSntpCfg {
  int32_t isEnable;
  char sntpAddr[32];
  int32_t interval;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssSntpCfg;

typedef struct TOssTraffic {
  char type[32];
  char name[32];
  int32_t sum;
} TOssTraffic;

typedef struct TOssTrafficList {
  TOssTraffic items[TTU_OSS_TRAFFIC];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssTrafficList;
#pragma pack(pop)

#define TTU_OSS_STATUS_SIZE (1 + TTU_OSS_DESC_LEN)
TTU_STATIC_ASSERT(sizeof(TOssRegisterList) == sizeof(void *) + 4 + TTU_OSS_STATUS_SIZE,
                  "TOssRegisterList layout");
TTU_STATIC_ASSERT(sizeof(TOssRegisterApp) == 68 + TTU_OSS_STATUS_SIZE, "TOssRegisterApp layout");
TTU_STATIC_ASSERT(sizeof(TOssDevInfo) == 728 + TTU_OSS_STATUS_SIZE, "TOssDevInfo layout");
TTU_STATIC_ASSERT(sizeof(TOssPowerStatus) == 4 + TTU_OSS_STATUS_SIZE, "TOssPowerStatus layout");
TTU_STATIC_ASSERT(sizeof(TOssEthCfg) == 324 + TTU_OSS_STATUS_SIZE, "TOssEthCfg layout");
TTU_STATIC_ASSERT(sizeof(TOssSetEthCfg) == 196 + TTU_OSS_STATUS_SIZE, "TOssSetEthCfg layout");
TTU_STATIC_ASSERT(sizeof(TOssAppInfo) == 192 + TTU_OSS_STATUS_SIZE, "TOssAppInfo layout");
TTU_STATIC_ASSERT(sizeof(TOssStatus) == TTU_OSS_STATUS_SIZE, "TOssStatus layout");
TTU_STATIC_ASSERT(sizeof(TOssContainerInfo) == 436, "TOssContainerInfo layout");
TTU_STATIC_ASSERT(sizeof(TOssContainerInfoList) == 32 * 436 + 4 + TTU_OSS_STATUS_SIZE,
                  "TOssContainerInfoList layout");
TTU_STATIC_ASSERT(sizeof(TOssAppInfoItem) == 184, "TOssAppInfoItem layout");
TTU_STATIC_ASSERT(sizeof(TOssAppInfoList) == 32 + 32 * 184 + 4 + TTU_OSS_STATUS_SIZE,
                  "TOssAppInfoList layout");
TTU_STATIC_ASSERT(sizeof(TOssAppIdList) == 32 * 64 + 4 + TTU_OSS_STATUS_SIZE,
                  "TOssAppIdList layout");
TTU_STATIC_ASSERT(sizeof(TOssRouteList) == 64 + 8 * 96 + 4 + TTU_OSS_STATUS_SIZE,
                  "TOssRouteList layout");
TTU_STATIC_ASSERT(sizeof(TOssRouteCfg) == 160 + TTU_OSS_STATUS_SIZE, "TOssRouteCfg layout");
TTU_STATIC_ASSERT(sizeof(TOssSntpCfg) == 40 + TTU_OSS_STATUS_SIZE, "TOssSntpCfg layout");
TTU_STATIC_ASSERT(sizeof(TOssTrafficList) == 4 * 68 + 4 + TTU_OSS_STATUS_SIZE,
                  "TOssTrafficList layout");

/** "register": body "name" (this app), "version", "releaseDate" (null: ""). */
TTU_API int MQTT_OSS_Regisiter(int version, const char *releaseDate, int timeoutMs);
/** "unRegister": body "name" (this app). */
TTU_API int MQTT_OSS_UnRegisiter(int timeoutMs);
/** "getRegisterList", no body: "body"."list" into an allocated list. */
TTU_API int MQTT_OSS_GetRegisterList(TOssRegisterList *list, int timeoutMs);
/** "getRegisterApp": body "name"; "body"."version", "body"."releaseDate". */
TTU_API int MQTT_OSS_GetRegisterApp(TOssRegisterApp *app, int timeoutMs);
/** "devInfo", no body: "body" members named as the fields. */
TTU_API int MQTT_OSS_GetDevInfo(TOssDevInfo *info, int timeoutMs);
/** "powerStatus", no body: "body"."status". */
TTU_API int MQTT_OSS_GetPowerStatus(TOssPowerStatus *power, int timeoutMs);
/** "getEthCfg", no body: "body" members named as the fields. */
TTU_API int MQTT_OSS_GetEthCfg(TOssEthCfg *cfg, int timeoutMs);
/** "setEthCfg": body "mode", "ip", "netMask", "gateway". */
TTU_API int MQTT_OSS_SetEthCfg(TOssSetEthCfg *cfg, int timeoutMs);
/** "getAppInfo": body "appName"; "body"."container", "body"."appVer". */
TTU_API int MQTT_OSS_GetAppInfo(TOssAppInfo *app, int timeoutMs);
/** "restartApp", no body. */
TTU_API int MQTT_OSS_RestartApp(TOssStatus *status, int timeoutMs);
/** "getContainerInfoList", no body: "body"."containerList". */
TTU_API int MQTT_OSS_GetContainerInfoList(TOssContainerInfoList *list, int timeoutMs);
/** "getAppInfoList": body "container" when it is not empty: "body"."appList". */
TTU_API int MQTT_OSS_GetAppInfoList(TOssAppInfoList *list, int timeoutMs);
/** "getAppId", no body: "body"."appList" ("appName", "appId"). */
TTU_API int MQTT_OSS_GetAppId(TOssAppIdList *list, int timeoutMs);
/** "getRoute": body "interface": "body"."route". */
TTU_API int MQTT_OSS_GetRoute(TOssRouteList *route, int timeoutMs);
/** "addRoute", "delRoute": body "interface", "destIp", "netMask", "gateway". */
TTU_API int MQTT_OSS_AddRoute(TOssRouteCfg *route, int timeoutMs);
TTU_API int MQTT_OSS_DelRoute(TOssRouteCfg *route, int timeoutMs);
/** "getSntpCfg", no body; "setSntpCfg": body "isEnable", "sntpAddr", "interval". */
TTU_API int MQTT_OSS_GetSntpCfg(TOssSntpCfg *cfg, int timeoutMs);
TTU_API int MQTT_OSS_SetSntpCfg(TOssSntpCfg *cfg, int timeoutMs);
/** "traffic", no body: "body" is the list ("type", "name", "sum"). */
TTU_API int MQTT_OSS_GetTraffic(TOssTrafficList *list, int timeoutMs);
/** "setTime" and "reboot": MQTT_SetTTUTimeTimeout and MQTT_RebootDevice2
 * under their OS names. */
TTU_API int MQTT_OSS_SetTime(OslClock clock, int timeoutMs);
TTU_API int MQTT_OSS_Reboot(int timeoutMs);

/** Answers a keep-alive probe of the OS management service with QoS 0 on
 * "<app>/OS-system/JSON/response/keepAlive": token, timestamp (format 0),
 * "statusCode" 0, "statusDesc" "OK". Called by the arrival path on the
 * receive thread. */
TTU_API void MQTT_OSS_SendKeepAliveResp(int token);

/** @} */

/** @name Device service, time, reboot and calibration calls
 * Calls of the device service ("esdk"), of the OS management service for a
 * reboot and the clock, and of a calibration app. All are synchronous
 * requests: 1 on success, 0 on failure, on a time-out (the request
 * machinery prints its time-out line; nothing is changed) or when the
 * framework is not running. Time-outs are in ms; 0 or less waits for
 * nothing. Answers are read on the calling thread after they arrived; texts
 * are copied bounded and terminated, members of another JSON type count as
 * absent. */
/** @{ */

#define TTU_ESDK_RESOURCES 16
#define TTU_ESDK_MODULES 4
#define TTU_ESDK_NETWORKS 4
#define TTU_ESDK_APNS 8
#define TTU_ESDK_IPS 10      /**< interface addresses kept of one answer */
#define TTU_JC_COEFF_MAX 64  /**< coefficients MQTT_JcAPP_GetCoeff stores at most */
#define TTU_ZX_DESC_LEN 128  /**< statusDesc of TZxCodeDesc */

#pragma pack(push, 1)
typedef struct TEsdkResource {
  char name[32];
  int32_t cpuUsage;
  int32_t memUsage;
  int32_t diskUsage;
} TEsdkResource;

typedef struct TEsdkModule {
  char moduleName[32];
  char imei[32];
  char firmwareVersion[32];
  char ifName[16];
} TEsdkModule;

typedef struct TEsdkNetwork {
  char mno[32];
  char rsrp[32];
  char imsi[32];
  char rsrq[32];
  char iccid[32];
  char mode[32];
  char apn[80];
  char rssi[32];
  char sinr[32];
  char rscp[32];
  char ecio[32];
  char celluarStatus[16];
  char ipAddress[32];
} TEsdkNetwork;

typedef struct TEsdkApn {
  char apn[32];
  int32_t priority;
  char userName[32];
  char authMode[32];
} TEsdkApn;

typedef struct TEsdkInfo {
  char vendorId[64];
  char serialNumber[64];
  char patchVersion[64];
  char hardwareModel[64];
  char hardwareVersion[64];
  char softwareVersion[64];
  char esdkVersion[64];
  TEsdkResource resources[TTU_ESDK_RESOURCES];
  int32_t resourceCount;
  TEsdkModule modules[TTU_ESDK_MODULES];
  int32_t moduleCount;
  TEsdkNetwork networks[TTU_ESDK_NETWORKS];
  int32_t networkCount;
  TEsdkApn apns[TTU_ESDK_APNS];
  int32_t apnCount;
} TEsdkInfo;

/** One calibration coefficient; texts of at most 31 characters, terminated. */
typedef struct TJcCoeff {
  char name[32];
  char reg_addr[32];
  char value[32];
} TJcCoeff;

typedef struct TZxCodeDesc {
  int32_t statusCode;
  char statusDesc[TTU_ZX_DESC_LEN];
} TZxCodeDesc;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TEsdkResource) == 44, "TEsdkResource layout");
TTU_STATIC_ASSERT(sizeof(TEsdkModule) == 112, "TEsdkModule layout");
TTU_STATIC_ASSERT(sizeof(TEsdkNetwork) == 448, "TEsdkNetwork layout");
TTU_STATIC_ASSERT(sizeof(TEsdkApn) == 100, "TEsdkApn layout");
TTU_STATIC_ASSERT(sizeof(TEsdkInfo) == 448 + 16 * 44 + 4 + 4 * 112 + 4 + 4 * 448 + 4 + 8 * 100 + 4,
                  "TEsdkInfo layout");
TTU_STATIC_ASSERT(sizeof(TJcCoeff) == 96, "TJcCoeff layout");
TTU_STATIC_ASSERT(sizeof(TZxCodeDesc) == 4 + TTU_ZX_DESC_LEN, "TZxCodeDesc layout");

/** The device-service answers, zeroed by MQTT_Init; read it after a
 * successful query (a query running meanwhile on another thread may change
 * it). */
TTU_API extern TEsdkInfo g_ESDK;

/* Device-service queries on "<app>/get/request/esdk/<word>", token a text,
 * no body (envelope timestamp format 1). Lists restart at entry 0 with every
 * answer that has a body, stop at their capacity and count what was stored;
 * fields of absent members keep their previous content. */
/** "deviceInfo": no status check; the seven texts of "body" and "ESN" (into
 * g_ESN), printed; a non-empty "serialNumber" also goes to DBC_SetTTUId.
 * 1 whenever an answer arrived. */
TTU_API int MQTT_GetDeviceInfo2(int timeoutMs);
/** "resourceInfo": no status check; each member of the "body" object is one
 * entry named by the member (usage figures it lacks are 0). Without a body
 * object: 1, nothing changed. */
TTU_API int MQTT_GetResourceInfo2(int timeoutMs);
/** "cellularNetworkInfo", "cellularModuleInfo", "apn": "statusCode" must be
 * 200 (else "statusCode=%d statusDesc=%s \n" is printed and the result is 0);
 * each object of the "body" array is one entry, printed field by field.
 * Without a body array: 1, nothing changed. */
TTU_API int MQTT_GetCellularNetworkInfo2(int timeoutMs);
TTU_API int MQTT_GetCellularModuleInfo2(int timeoutMs);
TTU_API int MQTT_GetAPNInfo2(int timeoutMs);

/** Interface addresses on "<app>/set/request/esdk/ipAddr" and
 * "<app>/get/request/esdk/ipAddr" with a fixed time-out of 3000 ms. Texts are
 * escaped as JSON strings in the bodies. Add and delete return 0 without a
 * request when a text is null or the prefix length is below 8; 1 when the
 * answer's "statusCode" is 200, else the status line is printed and 0. */
TTU_API int MQTT_AddDevIP(const char *dev, const char *ip, int prefixLength);
TTU_API int MQTT_DelDevIP(const char *dev, const char *ip, int prefixLength);
/** The addresses of an interface (null: 0, nothing sent) into the library's
 * private address table (at most 10, printed): 1 with status 200 and a
 * non-empty body list (or no body), 0 otherwise. */
TTU_API int MQTT_GetDevIP(const char *dev);

/** OS management: "reboot" with body {"delayTime": 3}; "setTime" with body
 * "setTime" = the clock as "YYYY-MM-DDThh:mm:ss". 0 also when the answer's
 * "statusCode" is present and not 0. MQTT_SetTTUTime waits 5000 ms. */
TTU_API int MQTT_RebootDevice2(int timeoutMs);
TTU_API int MQTT_SetTTUTimeTimeout(OslClock clock, int timeoutMs);
TTU_API int MQTT_SetTTUTime(OslClock clock);

/* A calibration app named by the caller (null: 0, nothing sent); fixed
 * time-out 3000 ms; the requests are JSON objects with a text token and a
 * timestamp of format 0. */
/** "<app>/action/request/<target>/DBG_ACTION" with body {"nAdjustAcType":
 * type}: 1 for an answer "status" "OK" or "ok" or one without a text
 * "status", 0 for any other status or a time-out. */
TTU_API int MQTT_JcAPP_Adjust(const char *target, int type);
/** "<app>/get/request/<target>/DBG_GetCoeff" with body {}: the objects of the
 * answer's "body" array fill coeffs in order, at most TTU_JC_COEFF_MAX
 * (coeffs must have room for that many); *count receives the number stored
 * (0 on a time-out or without an array). 1 when an answer arrived; 0 when
 * coeffs or count is null (nothing sent). */
TTU_API int MQTT_JcAPP_GetCoeff(const char *target, TJcCoeff *coeffs, int *count);

/** "statusCode" of an answer (0 when absent or not a 32-bit integer) and
 * "statusDesc", or "status" when there is no text "statusDesc", into out
 * (at most 127 characters, terminated). Result: out->statusDesc, or null for
 * a null answer or record, or when there is neither text (the code is still
 * stored then). */
TTU_API char *GetZxCodeDesc(const cJSON *answer, TZxCodeDesc *out);

/** @} */

/** @name Frame monitor
 * Frames an app sends or receives, queued in a ring while monitoring is on
 * and published hex-encoded by the task "t_sendFrame" to the frame log
 * server on "<app>/set/request/logserver/framelog". Other apps switch an
 * app's monitoring with a "frame_ctrl" notification. */
/** @{ */

#define TTU_FRAME_SLOTS_MIN 2
#define TTU_FRAME_SLOTS_MAX 32767
#define TTU_FRAME_INIT_MARK 'U'
/** Filter of the frame_ctrl notifications of every app. */
#define TTU_FRAME_CTRL_FILTER "+/notify/event/*/frame_ctrl/#"
/** Topic of this app's frame_ctrl notifications after "<app>/". */
#define TTU_FRAME_CTRL_TOPIC "notify/event/*/frame_ctrl"

#pragma pack(push, 1)
/** One captured frame. data is a heap block of len bytes owned by the node:
 * once queued, by the ring; once taken from it, by the taker (free()). */
typedef struct TFrameNode {
  char port[32];
  OslClock clock;
  uint8_t type;
  uint16_t len;
  unsigned char *data;
} TFrameNode;

/** A ring of frames with one reader; at most slotCount - 1 unread frames
 * (from readIndex up to, not including, writeIndex). items is calloc'ed by
 * TFrameQueue_Init and released with free(). Every operation below takes
 * one process-wide ring lock, so producers on any threads and a reader may
 * use a ring at once; fields are read through the operations. */
typedef struct TFrameQueue {
  uint16_t slotCount;
  int16_t oldestIndex;
  uint16_t writeIndex;
  TFrameNode *items;
  int16_t readIndex;
  char appName[64];
  uint8_t initMark; /**< 'U' once FrameM_Init has run */
  uint8_t enable;   /**< frames are queued only while it is not 0; atomic */
} TFrameQueue;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TFrameNode) == 44 + sizeof(void *), "TFrameNode layout");
TTU_STATIC_ASSERT(sizeof(TFrameQueue) == 74 + sizeof(void *), "TFrameQueue layout");

/** The ring of the FrameM_ operations and its task. */
TTU_API extern TFrameQueue g_FrameMonitor;

/** Sets slotCount and allocates the zero-filled slots (frames still held by
 * an earlier array are freed with it); indexes outside the new ring restart
 * at 0. 1 done, 0 for a null queue, a count outside 2..32767 or no memory. */
TTU_API int TFrameQueue_Init(TFrameQueue *queue, int slotCount);
/** Copies the node into the ring, which then owns its data; when the ring is
 * full the oldest unread frame is dropped and its data freed. 1 queued, 0
 * not (null or uninitialised queue, null node, or data null with len > 0):
 * the data stays the caller's. */
TTU_API int TFrameQueue_PutFrame(TFrameQueue *queue, const TFrameNode *node);
/** The address of readIndex (may be unaligned: read it with memcpy). */
TTU_API int16_t *TFrameQueue_GetIndex(TFrameQueue *queue);
/** When readIndex equals writeIndex and the ring still holds a frame at
 * oldestIndex, moves readIndex there (a full ring does not read as empty). */
TTU_API void TFrameQueue_UpdateIndex(TFrameQueue *queue);
/** 1 when there is an unread frame, else 0. */
TTU_API int TFrameQueue_Search(TFrameQueue *queue);
/** Takes the next unread frame into out (its data now the caller's) and
 * advances readIndex: 1, or 0 when nothing is unread. */
TTU_API int TFrameQueue_GetEvent(TFrameQueue *queue, TFrameNode *out);
TTU_API int TFrameQueue_GetUnreadEventNum(TFrameQueue *queue);
/** Every frame counts as read; the unread ones are dropped (data freed). */
TTU_API void TFrameQueue_Reset_Event(TFrameQueue *queue);
/** Prints the unread count ("未读报文数目：%d \n"), then takes every unread
 * frame, printing its type, length and bytes, and frees its data. */
TTU_API void TFrameQueue_Print(TFrameQueue *queue);

/** Fills node: the capture time (Osl_Get_Real_Clock), the port text (at most
 * 32 characters), the type (8 bits), the length (16 bits) and a heap copy of
 * that many bytes (none for a null data or no memory: len 0). Result: node
 * (null for a null node). */
TTU_API TFrameNode *TFrameNode_Create(TFrameNode *node, const char *port, int type,
                                      unsigned int length, const unsigned char *data);

/** Once per process (later calls return 1 and change nothing): zeroes
 * g_FrameMonitor, makes its ring, keeps the app name, starts "t_sendFrame",
 * subscribes TTU_FRAME_CTRL_FILTER (behind two "+" levels in trans mode) and registers OnMqttUserCb_Mgnt_Frame. Monitoring starts
 * disabled. 0 for a null name or a slot count outside 2..32767. */
TTU_API int FrameM_Init(const char *appName, int slotCount);
/** Monitoring on (flag not 0) or off. */
TTU_API void FrameM_Enable(int flag);
/** Queues the node while monitoring is on (the ring then owns its data):
 * 1; otherwise nothing happens, the data stays the caller's: 0 (also before
 * FrameM_Init). */
TTU_API int FrameM_AddFrame(const TFrameNode *node);
/** Publishes with QoS 0 on "<app>/" TTU_FRAME_CTRL_TOPIC the envelope
 * with body {"appName": target ("ALL": every app), "enable": flag}. Result:
 * the publish result (0 success; a null target is refused). */
TTU_API int FrameM_EnableFrameMonitor(const char *target, int enable);
/** The "frame_ctrl" event callback (receive thread): 0 when level 4 is not
 * "frame_ctrl"; otherwise sets monitoring from "body"."enable" (0 when
 * absent) when "body"."appName" is absent, this app's name or "ALL", and
 * returns 1. */
TTU_API int OnMqttUserCb_Mgnt_Frame(const TTitleDef *title, cJSON *json);
/** Publishes the node on topic with QoS 0 (qos is ignored): envelope with
 * the token, the capture time (format 1) and body "port", "type", "len"
 * (decimal texts) and "buff" (the bytes in upper-case hexadecimal), sized
 * from the frame. Result: the publish result (0 success). */
TTU_API int PublishFrameMonitor(const char *topic, int qos, const char *token,
                                const TFrameNode *node);
/** The body of "t_sendFrame": publishes the frames of g_FrameMonitor, for the
 * life of the process. */
TTU_API void *TaskFrame_Send(void *arg);

/** @} */

TTU_EXTERN_C_END

#endif
