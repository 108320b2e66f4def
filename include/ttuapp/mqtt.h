/* App messaging framework: the library's second MQTT connection, used for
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

/* ======================================================================== */
/* ---- TTU topic grammar and message envelopes ---------------------------- */
/* ======================================================================== */

#define TTU_TITLE_LEVELS 10 /* levels kept of a topic */
#define TTU_TITLE_TAG_LEN 64 /* per level: 63 characters and the terminator */

/* Level 2 (format) codes. */
#define TTU_FORMAT_AXDR 0
#define TTU_FORMAT_JSON 1
/* Level 3 (operator) codes. */
#define TTU_OPER_GET 0
#define TTU_OPER_SET 1
#define TTU_OPER_ACTION 2
#define TTU_OPER_NOTIFY 3
#define TTU_OPER_REPORT 4
#define TTU_OPER_TRANSPARANT 5
/* Level 4 (info type) codes; there is no code 3. */
#define TTU_INFO_REQUEST 0
#define TTU_INFO_RESPONSE 1
#define TTU_INFO_EVENT 2
#define TTU_INFO_NOTIFICATION 4
/* Levels 3 and 4: wildcards and unknown words. */
#define TTU_TYPE_HASH 253
#define TTU_TYPE_PLUS 254
#define TTU_TYPE_OTHER 255

#pragma pack(push, 1)
/* One level of a parsed topic; type is set for levels 2, 3 and 4 only. */
typedef struct TTitleItem {
  char tag[TTU_TITLE_TAG_LEN];
  uint8_t type;
} TTitleItem;

/* A parsed topic. A topic of more than 10 levels keeps its first 10; a level
 * of more than 63 characters keeps its first 63. */
typedef struct TTitleDef {
  TTitleItem items[TTU_TITLE_LEVELS];
  uint8_t count;
} TTitleDef;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TTitleItem) == 65, "TTitleItem is 65 bytes");
TTU_STATIC_ASSERT(sizeof(TTitleDef) == 651, "TTitleDef is 651 bytes");

/* The parse of the message being dispatched; valid on the receive thread. */
TTU_API extern TTitleDef g_theTitle;
/* The terminal's electronic serial number, filled by the device-information
 * query; empty until then. */
TTU_API extern char g_ESN[32];

/* 1 when the topic has at least 3 levels; the record is filled either way. */
TTU_API int GetTitleDefine(const char *topic, TTitleDef *out);
/* GetTitleDefine into g_theTitle. */
TTU_API int CheckTTUTopic(const char *topic);
/* Tag and type code of a level of g_theTitle ("" and 0 outside 0..9). */
TTU_API const char *GetTTUTopicItemTag(int index);
TTU_API int GetTTUTopicItemType(int index);
/* Appends the levels, joined by "/", to the text already in dest; dest must
 * have room for the whole topic (at most 639 characters). */
TTU_API void TitleDef2String(const TTitleDef *def, char *dest);
/* The response topic of a request topic: levels 0 and 1 exchanged, level 4
 * "response". Returns a 256-character buffer of the calling thread, reused by
 * its next call; empty for fewer than 3 levels or a result that does not fit. */
TTU_API char *ConvertTopicFromRequestToResponse(const char *topic);
TTU_API const char *GetThisAppName(void);
/* 0, 1, 2, ... : a process-wide counter, safe from any thread. */
TTU_API int GetTokenValue(void);
/* A "%d_%d" token text (second, pseudo-random number) into buf. */
TTU_API char *GetTokenString(char *buf, int size);
TTU_API const char *GetTTU_ESN(void);

/* ======================================================================== */
/* ---- Framework connection and dispatch --------------------------------- */
/* ======================================================================== */

/* A request or event callback: the parsed topic and the message JSON (may be
 * null when the payload did not parse); nonzero means handled.
 * These callbacks, the arrival hook and job callbacks run on the MQTT client
 * library's one receive thread, which serves this connection and the
 * data-center client's alike: a callback must return soon, and a synchronous
 * request (framework or data center) made from one gets no answer before the
 * callback returns (it times out). Publishing from a callback works. */
typedef int (*TMqttMsgCallback)(const TTitleDef *title, cJSON *json);
/* The single arrival hook: topic and message JSON; nonzero means consumed
 * (nothing else then sees the message, keep-alive answers included). */
typedef int (*TMqttArrivedUserCb)(const char *topic, cJSON *json);

/* Registry entries: allocated on registration, never removed. */
typedef struct TSubTitleNode {
  TListNode node;
  char *topic;
  int32_t qos;
} TSubTitleNode;

typedef struct TMqttCbNode {
  TListNode node;
  TMqttMsgCallback callback;
} TMqttCbNode;

TTU_API extern char THIS_APP_NAME[64];    /* client id, first level of requests */
TTU_API extern char THIS_APP_ADDRESS[64]; /* broker, default tcp://localhost:1883 */
/* The framework's debug mask (the data-center client has its own): bit 0
 * traces every publish, bit 1 every arrival. */
TTU_API extern int g_nMqttDebugLevel;
TTU_API extern int g_bConnectStatus;     /* 1 while connected */
TTU_API extern int g_bDisconnectRequest; /* set by MQTT_Disconnect */
TTU_API extern OslSem *g_SemMQTT;        /* held for the whole of each publish */
TTU_API extern TList g_SubTitlesCbList;  /* of TSubTitleNode */
TTU_API extern TList g_RequestCbList;    /* of TMqttCbNode */
TTU_API extern TList g_EventCbList;      /* of TMqttCbNode */
TTU_API extern TMqttArrivedUserCb g_MqttArrivedUserCb;

/* Starts the task "t_MQTT", which connects and keeps the connection; returns
 * at once. Once per process (a second call returns null). */
TTU_API OslTaskEntry *MQTT_Init(const TDbcInitParam *param);
/* Asks the task to end: outstanding requests return 0, later calls fail,
 * then the connection and the locks go. The framework cannot be restarted. */
TTU_API void MQTT_Disconnect(void);
TTU_API int MQTT_GetConnectionStatus(void);
TTU_API void MQTT_SetMqttArrivedUserCb(TMqttArrivedUserCb hook);
/* Subscribes now and again after every (re)connection; returns the client
 * library's subscribe result (0 success). */
TTU_API int MQTT_AddSubscribe(const char *topic, int qos);
TTU_API void MQTT_SubAllTitles(void);
/* Registration is safe at any time, also from a callback during dispatch. */
TTU_API void MQTT_AddOnRequestCb(TMqttMsgCallback callback);
TTU_API void MQTT_AddOnEventCb(TMqttMsgCallback callback);
/* Publishes (prefixed in trans mode); 0 on success, else the client
 * library's code. */
TTU_API int mqtt_publish(const char *topic, int qos, const void *payload, int length);
TTU_API int mqtt_subscribe(const char *topic, int qos);
/* The first nonzero result of the request or event callbacks, or 0. */
TTU_API int OnMqttRequest(const char *topic, cJSON *json);
TTU_API int OnMqttEvent(const char *topic, cJSON *json);
TTU_API void MQTT_ProcessMsgQ(void);
TTU_API void *Task_Mqtt_Main(void *arg);
/* The client library's callbacks of this connection. */
TTU_API int mqtt_msgarrvd(void *context, char *topicName, int topicLen, void *message);
TTU_API void mqtt_connlost(void *context, char *cause);
TTU_API void mqtt_delivered(void *context, int token);

/* ======================================================================== */
/* ---- Request jobs and publish helpers ---------------------------------- */
/* ======================================================================== */

struct TJobNode;
/* A job's response callback; runs on the receive thread with the job list
 * locked, so it must be short and must not make requests itself. */
typedef int (*TJobCallback)(struct TJobNode *job);

/* One outstanding request. Allocated and freed by the library. */
typedef struct TJobNode {
  TListNode node;
  char token[64];        /* the request's token (first 63 characters) */
  cJSON *jsonData;       /* the response, during the callback only */
  int32_t done;          /* 1 once the callback has run */
  int32_t elapsed;       /* ms counted by the time-out scan (async jobs) */
  TJobCallback doResponseJob;
  void *jobArg;          /* the caller's output record or cell */
  int32_t result;        /* the callback's result (1 without callback) */
  int32_t async;         /* 1: created by MQTT_RequestAsync */
  int32_t timeout;       /* ms, async jobs */
} TJobNode;

/* Output of MQTT_SendRequestAXDRData, the jobArg of GetAXDRData_DoResponseJob. */
typedef struct TAXDRDataCell {
  unsigned char *data;
  int32_t capacity; /* bytes data can take */
  int32_t length;   /* bytes of the response */
} TAXDRDataCell;

TTU_API extern TList g_ReqJobList;   /* of TJobNode, in creation order */
TTU_API extern OslSem *g_SemJobList; /* guards g_ReqJobList */

/* Requests; time-outs in ms. A response is matched by its whole token. */
/* Publishes the compact print of request (which must hold "token"); on 1 the
 * cell (if given) holds a copy of the response, which the caller deletes. */
TTU_API int MQTT_SendRequestJsonData(const char *topic, int qos, cJSON *request, cJSON **response,
                                     int timeoutMs);
/* Token from request bytes 1 and 2 (byte 1 low-order; at least 3 bytes).
 * *outLength is the capacity of out on input and the response's byte count
 * on output; a response longer than the capacity fails (0, out and
 * *outLength untouched). */
TTU_API int MQTT_SendRequestAXDRData(const char *topic, int qos, const unsigned char *data,
                                     int length, unsigned char *out, int *outLength,
                                     int timeoutMs);
/* Publishes the key/value request envelope; the callback's result when the
 * response arrived (1 without callback), 0 on time-out. */
TTU_API int MQTT_RequestAndWaitResponse(const char *topic, int qos, const char *token,
                                        const char *body, TJobCallback callback, void *arg,
                                        int timeoutMs, const char *const *keys,
                                        const char *const *values, int count);
/* As above without waiting: 1 once queued and published (0 when the framework
 * is not running). The callback runs later on the receive thread; a job whose
 * time-out runs out is dropped without it. */
TTU_API int MQTT_RequestAsync(const char *topic, int qos, const char *token, const char *body,
                              TJobCallback callback, void *arg, int timeoutMs,
                              const char *const *keys, const char *const *values, int count);
TTU_API cJSON *GetTJobNodeJsonData(TJobNode *job);
TTU_API void *GetTJobNodeJobArg(TJobNode *job);
/* The first job not yet done whose whole token equals token; call with
 * g_SemJobList held. */
TTU_API TJobNode *FindJobNode(const char *token);
/* 1 when the message completed a job. */
TTU_API int OnMqttResponse(const char *topic, cJSON *json);
TTU_API void MQTT_ProcessTimeout(void);
/* jobArg: a cJSON ** cell that receives a copy of the response. */
TTU_API int GetJsonData_DoResponseJob(TJobNode *job);
/* jobArg: a TAXDRDataCell that receives the decoded "data". */
TTU_API int GetAXDRData_DoResponseJob(TJobNode *job);

/* Envelopes (timestamp format 1); texts are escaped as JSON strings, so
 * ordinary texts go out exactly as the fixed formats print them. */
TTU_API void PublishTTURequest(const char *topic, int qos, const char *token, const char *body);
TTU_API void PublishTTURequestKV(const char *topic, int qos, const char *token, const char *body,
                                 const char *const *keys, const char *const *values, int count);
/* Appends "\"k\": \"v\"" pairs joined by commas (and a trailing comma when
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
/* One synchronous and one asynchronous device-information request. */
TTU_API void testMqtt(void);

/* ======================================================================== */
/* ---- OS management calls ------------------------------------------------ */
/* ======================================================================== */




/* Answers a keep-alive probe of the OS management service (called by the
 * arrival path). */
TTU_API void MQTT_OSS_SendKeepAliveResp(int token);

/* ======================================================================== */
/* ---- Device service, time, reboot and calibration calls ---------------- */
/* ======================================================================== */




/* ======================================================================== */
/* ---- Frame monitor ------------------------------------------------------ */
/* ======================================================================== */




TTU_EXTERN_C_END

#endif
