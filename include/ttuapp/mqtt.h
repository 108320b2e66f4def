/** @file
 * App messaging framework: the library's second MQTT connection, used for
 * every system app other than the data center's request services. Topic
 * grammar and envelopes, connection and arrival dispatch, request jobs and
 * publish helpers, then the service calls built on them.
 *
 * Result convention of the framework's request calls: 1 answered (and
 * accepted, where the call judges a status), 0 for everything else: a bad
 * argument (nothing sent), the framework not running, a refusal, or no
 * answer within the time-out. Publish and subscribe calls instead return the
 * MQTT client library's code, 0 for success. Time-outs are in milliseconds,
 * waited in whole steps of 10 ms: below 10 (0 or less included) nothing is
 * waited for and a request returns 0 (its time-out line is printed), unless
 * its answer was handled before the wait began. */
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

/* Level 2 (format) codes: "JSON" is JSON, any other word A-XDR. */
#define TTU_FORMAT_AXDR 0 /**< level 2 is not "JSON" */
#define TTU_FORMAT_JSON 1 /**< level 2 is "JSON" */
/* Level 3 (operator) codes. */
#define TTU_OPER_GET 0         /**< "get" */
#define TTU_OPER_SET 1         /**< "set" */
#define TTU_OPER_ACTION 2      /**< "action" */
#define TTU_OPER_NOTIFY 3      /**< "notify" */
#define TTU_OPER_REPORT 4      /**< "report" */
#define TTU_OPER_TRANSPARANT 5 /**< "transparant" */
/* Level 4 (info type) codes; there is no code 3. */
#define TTU_INFO_REQUEST 0      /**< "request" */
#define TTU_INFO_RESPONSE 1     /**< "response" */
#define TTU_INFO_EVENT 2        /**< "event" */
#define TTU_INFO_NOTIFICATION 4 /**< "notification" */
/* Levels 3 and 4: wildcards and unknown words. */
#define TTU_TYPE_HASH 253  /**< "#" */
#define TTU_TYPE_PLUS 254  /**< "+" */
#define TTU_TYPE_OTHER 255 /**< any other word */

#pragma pack(push, 1)
/** One level of a parsed topic; type is set for levels 2, 3 and 4 only. */
typedef struct TTitleItem {
  char tag[TTU_TITLE_TAG_LEN]; /**< the level's text, terminated (may be "") */
  uint8_t type;                /**< TTU_FORMAT_*, TTU_OPER_*, TTU_INFO_* or TTU_TYPE_*; else 0 */
} TTitleItem;

/** A parsed topic. A topic of more than 10 levels keeps its first 10; a level
 * of more than 63 characters keeps its first 63. */
typedef struct TTitleDef {
  TTitleItem items[TTU_TITLE_LEVELS]; /**< levels 0 to count - 1; the rest zero */
  uint8_t count;                      /**< levels kept, 0 to 10 */
} TTitleDef;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TTitleItem) == 65, "TTitleItem is 65 bytes");
TTU_STATIC_ASSERT(sizeof(TTitleDef) == 651, "TTitleDef is 651 bytes");

/** The parse of the message being dispatched (CheckTTUTopic writes it). Only
 * the receive thread may read it, during dispatch; other threads use
 * GetTitleDefine into a record of their own. */
TTU_API extern TTitleDef g_theTitle;
/** The terminal's electronic serial number, filled by the device-information
 * query; empty until then. */
TTU_API extern char g_ESN[32];

/** Parses a topic into its levels (split at every "/"; an empty level counts)
 * and codes levels 2, 3 and 4.
 * @param topic the topic (null: an empty record)
 * @param out the record, zeroed and filled (nothing for null)
 * @return 1 when the topic has at least 3 levels, else 0 (the record is
 *         filled either way) */
TTU_API int GetTitleDefine(const char *topic, TTitleDef *out);
/** GetTitleDefine into g_theTitle (for the receive thread). */
TTU_API int CheckTTUTopic(const char *topic);
/** @return the tag of level index of g_theTitle; "" outside 0..9 */
TTU_API const char *GetTTUTopicItemTag(int index);
/** @return the type code of level index of g_theTitle; 0 outside 0..9 */
TTU_API int GetTTUTopicItemType(int index);
/** Appends the levels, joined by "/", to the text already in dest; dest must
 * hold a terminated text and have room for the whole topic (at most 639
 * characters more). Nothing for a null argument. */
TTU_API void TitleDef2String(const TTitleDef *def, char *dest);
/** The response topic of a request topic: levels 0 and 1 exchanged, level 4
 * (when the topic has one) "response".
 * @return a 256-byte buffer of the calling thread, reused by its next call
 *         (never free it); "" for fewer than 3 levels or a result of 256
 *         characters or more */
TTU_API char *ConvertTopicFromRequestToResponse(const char *topic);
/** @return THIS_APP_NAME ("" before MQTT_Init) */
TTU_API const char *GetThisAppName(void);
/** @return 0, 1, 2, ... : a process-wide counter, safe from any thread */
TTU_API int GetTokenValue(void);
/** Writes a "%d_%d" token text (the current second, a pseudo-random number)
 * into buf, cut to size - 1 characters.
 * @return buf (nothing written for a null buf or a size below 1) */
TTU_API char *GetTokenString(char *buf, int size);
/** @return g_ESN ("" until a device-information query filled it) */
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
 * callback returns (it times out). Publishing from a callback works. The
 * title and json belong to the library and are deleted when dispatch
 * returns: do not delete or keep them (cJSON_Duplicate what must last). */
typedef int (*TMqttMsgCallback)(const TTitleDef *title, cJSON *json);
/** The single arrival hook: topic and message JSON; nonzero means consumed
 * (nothing else then sees the message, keep-alive answers included). */
typedef int (*TMqttArrivedUserCb)(const char *topic, cJSON *json);

/** Registry entries: allocated on registration, never removed. */
typedef struct TSubTitleNode {
  TListNode node;  /**< list link */
  char *topic;     /**< the filter as registered (a copy of the library's) */
  int32_t qos;     /**< its QoS */
} TSubTitleNode;

/** A registered request or event callback. */
typedef struct TMqttCbNode {
  TListNode node;            /**< list link */
  TMqttMsgCallback callback; /**< the callback */
} TMqttCbNode;

/** The app name: client id and first level of requests; MQTT_Init copies
 * szAppName into it, cut to 63 characters. */
TTU_API extern char THIS_APP_NAME[64];
/** The broker's URI, "tcp://localhost:1883" until MQTT_Init replaces it with
 * szIpAddr whatever that holds (at most 32 characters; empty included). */
TTU_API extern char THIS_APP_ADDRESS[64];
/** The framework's debug mask (the data-center client has its own): bit 0
 * traces every publish, bit 1 every arrival. */
TTU_API extern int g_nMqttDebugLevel;
TTU_API extern int g_bConnectStatus;     /**< 1 while connected and subscribed; read it with MQTT_GetConnectionStatus */
TTU_API extern int g_bDisconnectRequest; /**< set by MQTT_Disconnect until the task ends */
TTU_API extern OslSem *g_SemMQTT;        /**< held while a publish is handed to the client library; null before MQTT_Init and after the end */
TTU_API extern TList g_SubTitlesCbList;  /**< of TSubTitleNode */
TTU_API extern TList g_RequestCbList;    /**< of TMqttCbNode */
TTU_API extern TList g_EventCbList;      /**< of TMqttCbNode */
/** The arrival hook (null: none); set it with MQTT_SetMqttArrivedUserCb. */
TTU_API extern TMqttArrivedUserCb g_MqttArrivedUserCb;

/** Starts the framework: takes the app name, broker and debug mask from
 * param and starts the task "t_MQTT", which connects, subscribes
 * "+/<app>/#" and the registered filters, and keeps the connection; the call
 * returns at once, before any connection.
 *
 * Without a broker nothing fails here: "t_MQTT" prints "MGNT Failed to
 * connect, return code %d\\n" and tries again every second, for as long as
 * the framework runs; after a lost connection it reconnects and subscribes
 * again the same way. The app learns the state from
 * MQTT_GetConnectionStatus. While not connected a request is still listed
 * and waits its whole time-out (its publish fails), then returns 0.
 * @param param the init record (the data center's); the app name must not be
 *        the data-center client's (both connections would use one client id
 *        and close each other: a warning is printed)
 * @return the task's entry; null for a null param, a second call (once per
 *         process, also after MQTT_Disconnect) or when the task cannot start */
TTU_API OslTaskEntry *MQTT_Init(const TDbcInitParam *param);
/** Asks "t_MQTT" to end and returns at once. As the task ends, waiting
 * requests return 0 without waiting out their time-outs, later calls return
 * 0 (publishes a failure code), then the
 * subscriptions, the connection, the asynchronous jobs (without their
 * callbacks) and the locks go. Nothing when the framework is not running.
 * The framework cannot be started again. */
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
/** @return 1 while the framework is connected and its subscriptions are made;
 *          0 before, between connections (a loss prints "Connection lost")
 *          and after the end */
TTU_API int MQTT_GetConnectionStatus(void);
/** Sets the one arrival hook (null removes it); it sees every arrival first,
 * on the receive thread, and a later call replaces it. */
TTU_API void MQTT_SetMqttArrivedUserCb(TMqttArrivedUserCb hook);
/** Registers a filter (the library keeps a copy) and subscribes it now when
 * connected, and again after every (re)connection. In trans mode the filter
 * gets two leading "+" levels, for the user and terminal ids of other apps'
 * topics. A filter registered before MQTT_Init is subscribed at the first
 * connection.
 * @return the client library's subscribe result now: 0 success, another
 *         code when not connected or refused (the filter stays registered);
 *         a null topic is refused (not registered) */
TTU_API int MQTT_AddSubscribe(const char *topic, int qos);
/** Subscribes every registered filter again (as "t_MQTT" does after each
 * connection); the results are not reported. */
TTU_API void MQTT_SubAllTitles(void);
/** Appends a request callback (never removed; a null callback is skipped).
 * Requests arriving for this app are offered to the callbacks in
 * registration order until one returns nonzero. Registration is safe at any
 * time, also before MQTT_Init and from a callback during dispatch. Nothing
 * is reported when memory runs out (not registered). */
TTU_API void MQTT_AddOnRequestCb(TMqttMsgCallback callback);
/** Appends an event callback, as MQTT_AddOnRequestCb; events and
 * notifications that complete no job are offered to these. */
TTU_API void MQTT_AddOnEventCb(TMqttMsgCallback callback);
/** Publishes length bytes on topic (prefixed with the user and terminal
 * levels in trans mode) on the calling thread. A QoS above 0 waits up to
 * 3000 ms for the delivery to complete.
 * @return 0 on success, else the client library's code (also when the
 *         framework is not running, not connected, or for a null topic or
 *         null payload with a positive length) */
TTU_API int mqtt_publish(const char *topic, int qos, const void *payload, int length);
/** Subscribes the filter as given (no trans-mode levels added, not
 * registered: lost at the next reconnection).
 * @return 0 success, else the client library's code */
TTU_API int mqtt_subscribe(const char *topic, int qos);
/** Offers a message to the request callbacks in order, on the calling thread.
 * @return the first nonzero result, or 0 (none, or none took it) */
TTU_API int OnMqttRequest(const char *topic, cJSON *json);
/** Offers a message to the event callbacks, as OnMqttRequest. */
TTU_API int OnMqttEvent(const char *topic, cJSON *json);
/** Does nothing; "t_MQTT" calls it on each pass (kept for callers). */
TTU_API void MQTT_ProcessMsgQ(void);
/** The body of "t_MQTT", started by MQTT_Init; do not call it yourself.
 * @param arg unused
 * @return null, once the framework has ended */
TTU_API void *Task_Mqtt_Main(void *arg);
/** The client library's arrival callback of this connection, on its receive
 * thread: strips the trans-mode levels (in trans mode a topic without them
 * is dropped), parses the payload (a JSON topic's into its JSON; an A-XDR
 * payload into {"token", "format": "A-XDR", "data": hex}), then hands it to
 * the hook, the keep-alive answer, the job list, or the callbacks. Frees
 * the message and topic.
 * @return 1 (the message is always taken) */
TTU_API int mqtt_msgarrvd(void *context, char *topicName, int topicLen, void *message);
/** The client library's connection-lost callback: the status drops to 0,
 * "t_MQTT" is woken to reconnect, and the cause is printed. */
TTU_API void mqtt_connlost(void *context, char *cause);
/** The client library's delivery callback: prints the token. */
TTU_API void mqtt_delivered(void *context, int token);

/** @} */

/** @name Request jobs and publish helpers
 * A request is a job listed in g_ReqJobList until its answer arrives or its
 * time-out passes. Synchronous calls block the calling thread; their job
 * lives on that thread's behalf and is unlisted by it. Asynchronous jobs
 * are the library's and are dropped by the time-out scan of "t_MQTT".
 * Every request call returns 0 at once, nothing sent, when the framework is
 * not running (before MQTT_Init or once MQTT_Disconnect was asked). The
 * publish result of a request is not looked at: a request that could not be
 * published (not connected) waits its whole time-out. */
/** @{ */

struct TJobNode;
/** A job's response callback; runs on the receive thread with the job list
 * locked, so it must be short and must not make requests itself (nor call
 * anything that takes g_SemJobList). job->jsonData is the answer, valid
 * during the call only; job->jobArg is the caller's argument. Its result is
 * the job's result (for synchronous calls, the call's). */
typedef int (*TJobCallback)(struct TJobNode *job);

/** One outstanding request. Allocated and freed by the library: a job given
 * to a callback is valid during the call only. */
typedef struct TJobNode {
  TListNode node;        /**< link of g_ReqJobList */
  char token[64];        /**< the request's token (first 63 characters; longer tokens are matched whole all the same) */
  cJSON *jsonData;       /**< the response, during the callback only */
  int32_t done;          /**< 1 once the callback has run */
  int32_t elapsed;       /**< ms, counted in whole 10 ms steps by the time-out scan (async jobs) */
  TJobCallback doResponseJob; /**< run on the answer; null: none */
  void *jobArg;          /**< the caller's output record or cell */
  int32_t result;        /**< the callback's result (1 without callback) */
  int32_t async;         /**< 1: created by MQTT_RequestAsync */
  int32_t timeout;       /**< ms, async jobs */
} TJobNode;

/** Output of MQTT_SendRequestAXDRData, the jobArg of GetAXDRData_DoResponseJob. */
typedef struct TAXDRDataCell {
  unsigned char *data; /**< the caller's buffer */
  int32_t capacity; /**< bytes data can take */
  int32_t length;   /**< bytes of the response */
} TAXDRDataCell;

TTU_API extern TList g_ReqJobList;   /**< of TJobNode, in creation order; walk it only with g_SemJobList held */
TTU_API extern OslSem *g_SemJobList; /**< guards g_ReqJobList */

/* Requests; time-outs in ms. A response is matched by its whole token, the
 * app it comes from and its format (see OnMqttResponse). A synchronous call
 * that gets no answer in time prints "Title:%s token:%s TIMEOUT!!!\\n". */
/** Publishes the compact print of request and waits for its answer.
 * @param topic the request topic (its destination app is level 1, or level
 *        3 for "<app>/<op>/request/<peer>/<word>")
 * @param qos the publish QoS
 * @param request the request object; it must hold "token" (a text or a
 *        number). It stays the caller's
 * @param response null, or a cell that receives a copy of the answer on 1;
 *        the caller deletes it with cJSON_Delete (untouched on 0)
 * @param timeoutMs the longest wait
 * @return 1 answered; 0 for a null request, one without a usable "token"
 *         (nothing sent), the framework not running, or no answer in time */
TTU_API int MQTT_SendRequestJsonData(const char *topic, int qos, cJSON *request, cJSON **response,
                                     int timeoutMs);
/** Publishes an A-XDR request and waits for the answer carrying its token,
 * taken from request bytes 1 and 2 (byte 1 low-order).
 * @param topic the request topic
 * @param qos the publish QoS
 * @param data the request, at least 3 bytes; the caller's
 * @param length its byte count
 * @param out receives the answer's bytes (the hex "data" of the answer
 *        object, decoded)
 * @param outLength the capacity of out on input, the answer's byte count on
 *        output (only on 1)
 * @param timeoutMs the longest wait
 * @return 1 answered and stored; 0 for a null argument or fewer than 3
 *         bytes (nothing sent), no answer in time, or an answer longer than
 *         the capacity or not hexadecimal (out and *outLength untouched) */
TTU_API int MQTT_SendRequestAXDRData(const char *topic, int qos, const unsigned char *data,
                                     int length, unsigned char *out, int *outLength,
                                     int timeoutMs);
/** Publishes the key/value request envelope (PublishTTURequestKV, QoS 0
 * whatever qos says) and waits for the answer.
 * @param topic the request topic
 * @param qos ignored
 * @param token the request's token (null: ""), matched whole
 * @param body the "body" member's JSON text, inserted as it stands (null or
 *        "": no body)
 * @param callback run on the answer (receive thread); null: the answer is
 *        not looked at
 * @param arg the job's jobArg for the callback
 * @param timeoutMs the longest wait
 * @param keys the names of count extra text members of the envelope
 * @param values their values
 * @param count how many (0 or less: none)
 * @return the callback's result when the answer arrived (1 without
 *         callback); 0 on time-out or when the framework is not running */
TTU_API int MQTT_RequestAndWaitResponse(const char *topic, int qos, const char *token,
                                        const char *body, TJobCallback callback, void *arg,
                                        int timeoutMs, const char *const *keys,
                                        const char *const *values, int count);
/** As MQTT_RequestAndWaitResponse without waiting. The callback runs later
 * on the receive thread, once; a job whose time-out passes is dropped by the
 * scan without it (the scan prints "MQTT request token:%s TIMEOUT!!!\\n"),
 * as are the jobs still listed when the framework ends. A time-out of 0 or
 * less drops the job at the first 10 ms step. arg must stay valid until the
 * callback has run or the job is dropped; the library does not tell which
 * (the callback is how the app learns of an answer).
 * @return 1 once listed (the publish is then tried; its failure is not
 *         reported); 0 when the framework is not running or memory ran out */
TTU_API int MQTT_RequestAsync(const char *topic, int qos, const char *token, const char *body,
                              TJobCallback callback, void *arg, int timeoutMs,
                              const char *const *keys, const char *const *values, int count);
/** @return the answer of a job inside its callback (null otherwise, or for a
 *          null job); the library's: do not delete or keep it */
TTU_API cJSON *GetTJobNodeJsonData(TJobNode *job);
/** @return the job's jobArg (null for a null job) */
TTU_API void *GetTJobNodeJobArg(TJobNode *job);
/** The first listed job not yet done whose whole token equals token; call
 * with g_SemJobList held (the job may go once it is given back).
 * @return the job, or null (none, or a null token) */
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
/** A job callback: jobArg is a cJSON ** cell (may be null) that receives a
 * copy of the answer, which the requester deletes with cJSON_Delete.
 * @return 1 with an answer, 0 without (job null or no answer) */
TTU_API int GetJsonData_DoResponseJob(TJobNode *job);
/** A job callback: jobArg is a TAXDRDataCell that receives the answer's
 * "data" hex text decoded. length is set to 0 first, then to the bytes
 * stored.
 * @return 1 stored; 0 for no cell, no text "data", a null buffer, more bytes
 *         than capacity, or a bad hex digit (data untouched) */
TTU_API int GetAXDRData_DoResponseJob(TJobNode *job);

/* Envelopes: {"token", "timestamp" (format 1, now), ...}. They go out with
 * QoS 0 whatever qos says, on the calling thread; the results that are
 * returned are mqtt_publish's (0 success). Texts are escaped as JSON
 * strings, so ordinary texts go out exactly as the fixed formats print
 * them; a null text is "". A body is a JSON text inserted as it stands. */
/** Publishes {"token", "timestamp", "body"} (no "body" for a null or empty
 * body). The publish result is not returned. */
TTU_API void PublishTTURequest(const char *topic, int qos, const char *token, const char *body);
/** As PublishTTURequest with count extra "key": "value" text members before
 * "body" (a negative count is 0; null arrays give "" texts). */
TTU_API void PublishTTURequestKV(const char *topic, int qos, const char *token, const char *body,
                                 const char *const *keys, const char *const *values, int count);
/** Appends "\"k\": \"v\"" pairs joined by commas (and a trailing comma when
 * trailingComma is set and count is above 0) to the terminated text in dest,
 * which must have room; nothing for a null dest. */
TTU_API void GetKVBuffer(char *dest, const char *const *keys, const char *const *values, int count,
                         int trailingComma);
/** Publishes {"token", "timestamp", "statusCode", "statusDesc"}.
 * @return the publish result, 0 success */
TTU_API int PublishTTUResponseOK(const char *topic, int qos, const char *token, int statusCode,
                                 const char *statusDesc);
/** As PublishTTUResponseOK with "body": {"errorDesc", "errorTag"}.
 * @return the publish result, 0 success */
TTU_API int PublishTTUResponseNeg(const char *topic, int qos, const char *token, int statusCode,
                                  const char *statusDesc, const char *errorDesc,
                                  const char *errorTag);
/** As PublishTTUResponseOK with "body": {"msgData": data}; the publish result
 * is not returned. */
TTU_API void PublishTTUResponseData(const char *topic, int qos, const char *token, int statusCode,
                                    const char *statusDesc, const char *data);
/** Publishes the compact print of json with the given QoS (json stays the
 * caller's; nothing for null). The result is not returned. */
TTU_API void PublishJson(const char *topic, int qos, cJSON *json);
/** Prints the compact form of json to standard output, without a line end;
 * nothing for null. */
TTU_API void PrintJson(cJSON *json);
/** A self-test on "app1/get/request/esdk/deviceInfo" (app "app1", token
 * "123", whatever this app is called): one synchronous request (up to
 * 10000 ms on the calling thread) and one asynchronous one (10000 ms), each
 * answer printed, then "SYNC JOB RESULT: %d \\n" and
 * "ASYNC JOB RESULT: %d \\n". */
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
  char **list;    /**< count texts, the caller's to free */
  int32_t count;  /**< entries of list */
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssRegisterList;

/** Of MQTT_OSS_GetRegisterApp: the app asked for by name, its registration. */
typedef struct TOssRegisterApp {
  char name[32]; /**< in */
  int32_t version;
  char releaseDate[32];
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssRegisterApp;

/** Of MQTT_OSS_GetDevInfo: "body" members named as the fields. */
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

/** Of MQTT_OSS_GetPowerStatus. */
typedef struct TOssPowerStatus {
  int32_t status;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssPowerStatus;

/** Of MQTT_OSS_GetEthCfg: "body" members named as the fields. */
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

/** Input of MQTT_OSS_SetEthCfg, with its status. */
typedef struct TOssSetEthCfg {
  int32_t mode;      /**< in */
  char ip[64];       /**< in */
  char netMask[64];  /**< in */
  char gateway[64];  /**< in */
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssSetEthCfg;

/** Of MQTT_OSS_GetAppInfo: the app asked for by name, where it runs. */
typedef struct TOssAppInfo {
  char appName[64]; /**< in */
  char container[64];
  char appVer[64];
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssAppInfo;

/** The status fields alone (MQTT_OSS_RestartApp). */
typedef struct TOssStatus {
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssStatus;

/** One container of "containerList": members named as the fields. */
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

/** Of MQTT_OSS_GetContainerInfoList. */
typedef struct TOssContainerInfoList {
  TOssContainerInfo items[TTU_OSS_CONTAINERS];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssContainerInfoList;

/** One app of "appList": members named as the fields. */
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

/** Of MQTT_OSS_GetAppInfoList. */
typedef struct TOssAppInfoList {
  char container[32]; /**< in; empty: every container (the request has no body) */
  TOssAppInfoItem items[TTU_OSS_APPS];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssAppInfoList;

/** One entry of MQTT_OSS_GetAppId's "appList". */
typedef struct TOssAppId {
  char appName[32];
  char appId[32];
} TOssAppId;

/** Of MQTT_OSS_GetAppId. */
typedef struct TOssAppIdList {
  TOssAppId items[TTU_OSS_APP_IDS];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssAppIdList;

/** One route of "route": members named as the fields. */
typedef struct TOssRoute {
  char destIp[32];
  char netMask[32];
  char gateway[32];
} TOssRoute;

/** Of MQTT_OSS_GetRoute: the routes of one interface. */
typedef struct TOssRouteList {
  char interface[64]; /**< in */
  TOssRoute items[TTU_OSS_ROUTES];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssRouteList;

/** Input of MQTT_OSS_AddRoute and MQTT_OSS_DelRoute, with its status. */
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

/** One traffic counter. */
typedef struct TOssTraffic {
  char type[32];
  char name[32];
  int32_t sum;
} TOssTraffic;

/** Of MQTT_OSS_GetTraffic. */
typedef struct TOssTrafficList {
  TOssTraffic items[TTU_OSS_TRAFFIC];
  int32_t count;
  uint8_t statusCode;
  char statusDesc[TTU_OSS_DESC_LEN];
} TOssTrafficList;
#pragma pack(pop)

#define TTU_OSS_STATUS_SIZE (1 + TTU_OSS_DESC_LEN) /**< bytes of the status fields ending every OS record */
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
/** "addRoute": body "interface", "destIp", "netMask", "gateway". */
TTU_API int MQTT_OSS_AddRoute(TOssRouteCfg *route, int timeoutMs);
/** "delRoute": body "interface", "destIp", "netMask", "gateway". */
TTU_API int MQTT_OSS_DelRoute(TOssRouteCfg *route, int timeoutMs);
/** "getSntpCfg", no body: "body" members named as the fields. */
TTU_API int MQTT_OSS_GetSntpCfg(TOssSntpCfg *cfg, int timeoutMs);
/** "setSntpCfg": body "isEnable", "sntpAddr", "interval". */
TTU_API int MQTT_OSS_SetSntpCfg(TOssSntpCfg *cfg, int timeoutMs);
/** "traffic", no body: "body" is the list ("type", "name", "sum"). */
TTU_API int MQTT_OSS_GetTraffic(TOssTrafficList *list, int timeoutMs);
/** "setTime": MQTT_SetTTUTimeTimeout under its OS name. */
TTU_API int MQTT_OSS_SetTime(OslClock clock, int timeoutMs);
/** "reboot": MQTT_RebootDevice2 under its OS name. */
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

#define TTU_ESDK_RESOURCES 16 /**< resources kept of a "resourceInfo" answer */
#define TTU_ESDK_MODULES 4    /**< modules kept of a "cellularModuleInfo" answer */
#define TTU_ESDK_NETWORKS 4   /**< networks kept of a "cellularNetworkInfo" answer */
#define TTU_ESDK_APNS 8       /**< APNs kept of an "apn" answer */
#define TTU_ESDK_IPS 10      /**< interface addresses kept of one answer */
#define TTU_JC_COEFF_MAX 64  /**< coefficients MQTT_JcAPP_GetCoeff stores at most */
#define TTU_ZX_DESC_LEN 128  /**< statusDesc of TZxCodeDesc */

#pragma pack(push, 1)
/** One resource of "resourceInfo": the member's name and its usage figures. */
typedef struct TEsdkResource {
  char name[32];
  int32_t cpuUsage;
  int32_t memUsage;
  int32_t diskUsage;
} TEsdkResource;

/** One cellular module: members named as the fields. */
typedef struct TEsdkModule {
  char moduleName[32];
  char imei[32];
  char firmwareVersion[32];
  char ifName[16];
} TEsdkModule;

/** One cellular network: members named as the fields. */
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

/** One APN setting: members named as the fields ("priority" 0 when absent). */
typedef struct TEsdkApn {
  char apn[32];
  int32_t priority;
  char userName[32];
  char authMode[32];
} TEsdkApn;

/** The device-service answers (g_ESDK). Texts are terminated (at most
 * width - 1 characters). */
typedef struct TEsdkInfo {
  char vendorId[64];
  char serialNumber[64];
  char patchVersion[64];
  char hardwareModel[64];
  char hardwareVersion[64];
  char softwareVersion[64];
  char esdkVersion[64];
  TEsdkResource resources[TTU_ESDK_RESOURCES];
  int32_t resourceCount; /**< entries of resources stored by the last answer */
  TEsdkModule modules[TTU_ESDK_MODULES];
  int32_t moduleCount;   /**< entries of modules */
  TEsdkNetwork networks[TTU_ESDK_NETWORKS];
  int32_t networkCount;  /**< entries of networks */
  TEsdkApn apns[TTU_ESDK_APNS];
  int32_t apnCount;      /**< entries of apns */
} TEsdkInfo;

/** One calibration coefficient; texts of at most 31 characters, terminated. */
typedef struct TJcCoeff {
  char name[32];
  char reg_addr[32];
  char value[32];
} TJcCoeff;

/** The status of an answer, as GetZxCodeDesc reads it. */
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
/** "cellularModuleInfo" into g_ESDK.modules, as MQTT_GetCellularNetworkInfo2. */
TTU_API int MQTT_GetCellularModuleInfo2(int timeoutMs);
/** "apn" into g_ESDK.apns, as MQTT_GetCellularNetworkInfo2. */
TTU_API int MQTT_GetAPNInfo2(int timeoutMs);

/** Interface addresses on "<app>/set/request/esdk/ipAddr" and
 * "<app>/get/request/esdk/ipAddr" with a fixed time-out of 3000 ms. Texts are
 * escaped as JSON strings in the bodies. Add and delete return 0 without a
 * request when a text is null or the prefix length is below 8; 1 when the
 * answer's "statusCode" is 200, else the status line is printed and 0. */
TTU_API int MQTT_AddDevIP(const char *dev, const char *ip, int prefixLength);
/** Deletes an interface address, as MQTT_AddDevIP adds one. */
TTU_API int MQTT_DelDevIP(const char *dev, const char *ip, int prefixLength);
/** The addresses of an interface (null: 0, nothing sent) into the library's
 * private address table (at most 10, printed): 1 with status 200 and a
 * non-empty body list (or no body), 0 otherwise. */
TTU_API int MQTT_GetDevIP(const char *dev);

/** OS management: "reboot" with body {"delayTime": 3}; "setTime" with body
 * "setTime" = the clock as "YYYY-MM-DDThh:mm:ss". 0 also when the answer's
 * "statusCode" is present and not 0. MQTT_SetTTUTime waits 5000 ms. */
TTU_API int MQTT_RebootDevice2(int timeoutMs);
/** "setTime" with the clock (its millisecond is not sent). */
TTU_API int MQTT_SetTTUTimeTimeout(OslClock clock, int timeoutMs);
/** MQTT_SetTTUTimeTimeout with 5000 ms. */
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

#define TTU_FRAME_SLOTS_MIN 2     /**< smallest ring (one frame kept) */
#define TTU_FRAME_SLOTS_MAX 32767 /**< largest ring */
#define TTU_FRAME_INIT_MARK 'U'   /**< TFrameQueue.initMark once FrameM_Init has run */
/** Filter of the frame_ctrl notifications of every app. */
#define TTU_FRAME_CTRL_FILTER "+/notify/event/*/frame_ctrl/#"
/** Topic of this app's frame_ctrl notifications after "<app>/". */
#define TTU_FRAME_CTRL_TOPIC "notify/event/*/frame_ctrl"

#pragma pack(push, 1)
/** One captured frame. data is a heap block of len bytes owned by the node:
 * once queued, by the ring; once taken from it, by the taker (free()). */
typedef struct TFrameNode {
  char port[32];       /**< the port's name; unterminated when all 32 bytes are used */
  OslClock clock;      /**< capture time */
  uint8_t type;        /**< the app's frame type (sent as a decimal text) */
  uint16_t len;        /**< bytes of data */
  unsigned char *data; /**< heap block of len bytes (null when len is 0) */
} TFrameNode;

/** A ring of frames with one reader; at most slotCount - 1 unread frames
 * (from readIndex up to, not including, writeIndex). items is calloc'ed by
 * TFrameQueue_Init and released with free(). Every operation below takes
 * one process-wide ring lock, so producers on any threads and a reader may
 * use a ring at once; fields are read through the operations. */
typedef struct TFrameQueue {
  uint16_t slotCount;   /**< slots of items */
  int16_t oldestIndex;  /**< slot of the oldest frame kept */
  uint16_t writeIndex;  /**< slot the next frame goes to */
  TFrameNode *items;    /**< slotCount slots */
  int16_t readIndex;    /**< slot of the next unread frame */
  char appName[64];     /**< the app's name for frame_ctrl (g_FrameMonitor) */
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
/** @return the unread frames of the ring; 0 for a null or uninitialised ring */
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
 * g_FrameMonitor, makes its ring, keeps the app name (at most 63
 * characters), starts "t_sendFrame", registers the filter
 * TTU_FRAME_CTRL_FILTER with MQTT_AddSubscribe and the event callback
 * OnMqttUserCb_Mgnt_Frame. Monitoring starts disabled. In trans mode the
 * filter is handed to MQTT_AddSubscribe with its two "+" levels already
 * added, and MQTT_AddSubscribe adds two more, so the subscription does not
 * match trans-mode frame_ctrl topics.
 * @param appName the name frame_ctrl notifications address
 * @param slotCount slots of the ring (keeps slotCount - 1 frames)
 * @return 1 started (or started before); 0 for a null name, a slot count
 *         outside 2..32767 or no memory (nothing started) */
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
/** The body of "t_sendFrame", started by FrameM_Init; do not call it
 * yourself. For the life of the process it sleeps until a frame is queued,
 * takes it and publishes it with PublishFrameMonitor on
 * "<app>/set/request/logserver/framelog" (a fresh text token), then frees
 * its data. Nothing is awaited: a frame whose publish fails (no connection)
 * is lost.
 * @param arg unused
 * @return never returns */
TTU_API void *TaskFrame_Send(void *arg);

/** @} */

TTU_EXTERN_C_END

#endif
