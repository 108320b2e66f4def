/** @file
 * Data-center client: the library's own MQTT connection to the terminal's
 * data center, its request exchange and the data-center service calls.
 *
 * Start: set the app name and broker (DBC_mqtt_init's record, or
 * DBC_set_appname and DBC_set_mqttaddr), call DBC_mqtt_init, then wait
 * (with a bound) until DBC_get_runningstate() is 1. DBC_mqtt_init returns 0
 * also when no broker is there: the task "t_dbcMQTT" keeps trying every 3 s
 * and the running state tells when it is connected. End with DBC_disconnect
 * or DBC_disconnect_wait.
 *
 * Every service call is one request exchange on the calling thread: the
 * request is published with a fresh token, and the call blocks until the
 * answer carrying that token has been handled or the time-out has passed.
 * One exchange runs at a time per process (the others wait for the client
 * lock). Results, the same for every exchange:
 * - 0: the data center answered and accepted: "status" "OK" (any letter
 *   case) for set, delete and action requests; an answer with a "body"
 *   list for queries.
 * - -1: not connected (at once, nothing printed), the request could not be
 *   made or published, or the answer refused it.
 * - -2: no answer within the time-out.
 *
 * A time-out of 0 or less publishes the request, looks once whether the
 * answer is there and returns 0 without waiting, whatever that look found:
 * the output record is then not filled (only an answer handled before that
 * one look can have written to it; one arriving later is dropped), and a
 * refusal is not seen. Every failure but "not connected" prints the call's
 * error line, "[APP] NAME() error!\\n" with APP the app name and NAME the
 * name the call gives (see each call).
 *
 * A null input record makes no request: nothing is sent, -1 with the error
 * line. A query given a null output record still sends and waits, but
 * accepts no answer: -1 once answered (-2 without an answer).
 *
 * Output records are filled from the answer and are not cleared first:
 * clear a record before the call, since what the answer lacks stays as it
 * was. A query about something the data center does not know (an unknown
 * model, device or point) is answered with an empty "body": the result is
 * 0 and the record stays empty. Fixed-size records take at most their
 * capacities (the DBC_*_MAX constants) and cut texts at their fields'
 * widths, unterminated when a text fills its field; the _v2 forms allocate
 * what the answer holds, released with their DBC_free_ call. Builders send
 * at most the capacity of each list, whatever its count says.
 *
 * Ownership: input records and texts stay the caller's and are only read
 * during the call. Output records are the caller's; what a call allocates
 * into them (the _v2 forms' arrays, a file listing's entries) belongs to the
 * caller from then on and is released as the call's comment says.
 *
 * Threads: the calls may be made from any thread. Answers and other apps'
 * messages are handled on the MQTT client library's receive thread of this
 * connection, not on "t_dbcMQTT" (which only connects, watches and ends the
 * connection); the notification callbacks run there, one at a time. A
 * callback may publish (the DBC_Notify calls), but a request exchange made
 * from it cannot receive its answer while the callback holds that thread
 * and ends with -2. Time in this module is in milliseconds; the OS layer's
 * delays count ticks of 10 ms (Osl_Delay). */
#ifndef TTUAPP_DBC_H
#define TTUAPP_DBC_H

#include <stdint.h>

#include <cjson/cJSON.h>

#include "export.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

/** The version text the data-center client prints at DBC_mqtt_init ("VELM DBC
 * VERSION: ..."). */
#define DBC_LIB_VERSION "SCU 2.0.7"
/** Rows of sCallbackHandlerTable, one per answer topic. */
#define DBC_HANDLER_ROWS 50

#pragma pack(push, 1)

/** What the app passes to DBC_mqtt_init and MQTT_Init. */
typedef struct TDbcInitParam {
  char szIpAddr[32];   /**< broker "tcp://host:port"; all 32 bytes are used,
                            a longer address is cut silently */
  char szAppName[64];  /**< the connection uses the first 31 characters */
  int32_t nDebugLevel;  /**< bit 0 traces publishes, bit 1 arrivals */
} TDbcInitParam;

/** The process's one data-center client (sDbcClient); the library fills it. */
typedef struct TDbcClient {
  char szAppName[32];    /**< at most 31 characters of DBC_APP_NAME */
  char szServerUri[256]; /**< DBC_SRV_ADDRESS when the task started */
  char szClientId[64];   /**< the MQTT client id: the app name */
  void *hMqtt;           /**< the MQTT client handle, null while none */
  void (*pfnConnLost)(void *context, char *cause);
  int (*pfnMsgArrived)(void *context, char *topicName, int topicLen, void *message);
  void (*pfnDelivered)(void *context, int token);
  OslSem *hLock;         /**< the client lock: one exchange at a time */
  int32_t nRunState;  /**< 1 while connected */
} TDbcClient;

/** The caller's tag for one exchange (service id and parameter). */
typedef struct TDbcReqTag {
  int32_t nId;
  int32_t nParam;
} TDbcReqTag;

/** The caller's response slot for one exchange: the token answered, the result
 * and the output record. */
typedef struct TDbcRespSlot {
  char szToken[64];   /**< the token of the answer handled */
  int32_t nResult;    /**< -1 until a handler accepts the answer (0) */
  int32_t bAnswered;  /**< 1 once the caller's answer was handled */
  void *pOut;         /**< the caller's output record, or null */
} TDbcRespSlot;

/** An answer handler of sCallbackHandlerTable, run on the receive thread.
 * @param topic the answer's topic
 * @param root the parsed answer
 * @param tag the waiting caller's tag, or null when no caller waits for this
 *        answer
 * @param slot the waiting caller's slot, or null
 * @return 0 when the answer is consumed; non-zero lets the next matching row
 *        see it */
typedef int32_t (*TDbcRespHandler)(const char *topic, cJSON *root, TDbcReqTag *tag,
                                   TDbcRespSlot *slot);

/** One row of sCallbackHandlerTable. */
typedef struct TDbcCallbackItem {
  int32_t nId;
  const char *szTopic;
  TDbcRespHandler pfnHandler;
  TDbcReqTag *pReq;
  TDbcRespSlot *pResp;
} TDbcCallbackItem;

/** Output of DBC_get_version: texts cut to 16 characters. */
typedef struct TDbcVersion {
  char szVersion[16];
  char szCompatible[16];
} TDbcVersion;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcInitParam) == 100, "TDbcInitParam is 100 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcReqTag) == 8, "TDbcReqTag is 8 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcRespSlot) == 72 + sizeof(void *), "TDbcRespSlot layout");
TTU_STATIC_ASSERT(sizeof(TDbcCallbackItem) == 4 + 4 * sizeof(void *), "TDbcCallbackItem layout");
TTU_STATIC_ASSERT(sizeof(TDbcClient) == 356 + 5 * sizeof(void *), "TDbcClient layout");
TTU_STATIC_ASSERT(sizeof(TDbcVersion) == 32, "TDbcVersion is 32 bytes");

/** @name Module globals */
/** @{ */

/** The broker address the next connection task uses (default
 * "tcp://localhost:1883"); set with DBC_set_mqttaddr. */
TTU_API extern char DBC_SRV_ADDRESS[64];
/** The app name (default "dbcApp"); set with DBC_set_appname. The connection
 * uses its first 31 characters. */
TTU_API extern char DBC_APP_NAME[64];
/** The terminal id of trans mode (default "TTUID"). */
TTU_API extern char g_strTTUId[64];
/** The user id of trans mode (default "USERID"). */
TTU_API extern char g_strUserId[64];
/** Trans mode: non-zero puts the user id and terminal id as two leading topic
 * levels on both connections (DBC_SetRunMode). */
TTU_API extern int g_bUseTrans;
/** The global time-out in ms (default 1000) that the local database, stores and
 * SOE calls use (DBC_SetGlobalTimeout). */
TTU_API extern int g_nGlobalTimout;
/** The data-center client's debug mask: bit 0 traces publishes ("topic:%s\\n" and
 * "message:%s\\n"), bit 1 arrivals. */
TTU_API extern int g_nDebugLevel;
/** Set by DBC_disconnect; the connection task ends when it sees it and clears
 * it. */
TTU_API extern int g_bDBC_Exit_request;
/** Set by SetSubDatabaseSOE: subscribe to other apps' SOE requests at every
 * connection. */
TTU_API extern int g_bSetSoeSubReq;
/** 1 once the SOE-request subscription is made. */
TTU_API extern int g_bSetSoeSub;
/** The data-center client's record; read DBC_get_runningstate rather than
 * nRunState. */
TTU_API extern TDbcClient sDbcClient;
/** The answer handlers, one row per service: its id, the answer topic filter
 * and the caller attached while an exchange waits (a last, empty row ends the
 * table). The library owns it; the rows' caller pointers change under its
 * hand-over lock, so apps do not write to it. */
TTU_API extern TDbcCallbackItem sCallbackHandlerTable[DBC_HANDLER_ROWS + 1];

/** @} */

/** @name Configuration and life cycle */
/** @{ */

/** Starts the data-center connection.
 *
 * Takes the app name and broker address from param (when given), prints
 * "VELM DBC VERSION: %s (Build Time: %s %s)\\n", the MQTT client library's
 * version lines and the settings, starts the task "t_dbcMQTT", then sleeps
 * 1 s (100 ticks of 10 ms) and returns. The task connects (clean session, keep-alive 20 s),
 * subscribes to "+/APP/#" and the four notification filters (and to other
 * apps' SOE requests in receiving mode), sets the running state to 1, and
 * after a loss tries again every 3 s until DBC_disconnect. A connection
 * failure is not a result: the call returns 0 without a broker, and
 * DBC_get_runningstate tells when the client is connected. Failures to create
 * the MQTT client end the process (exit(-1)).
 *
 * Widths cut silently: of szIpAddr the first 32 bytes are read (a longer
 * address is cut, a 32-character one is used whole), of szAppName the first 64;
 * the connection, its client id and its topics use the first 31 characters of
 * the app name. The app name is the MQTT client id: it must differ from the
 * framework's (MQTT_Init) and from every other client on the broker.
 * @param param app name, broker address and debug mask (nDebugLevel becomes
 *        g_nDebugLevel); null keeps the names set before
 * @return 0 */
TTU_API int DBC_mqtt_init(const TDbcInitParam *param);
/** Sets DBC_APP_NAME for the next DBC_mqtt_init; the connection uses its first
 * 31 characters.
 * @param name the app name; null or 64 characters or more are ignored */
TTU_API void DBC_set_appname(const char *name);
/** Sets DBC_SRV_ADDRESS for the next connection task.
 * @param address "tcp://host:port" (or "ws://..."); null or 64 characters or
 *        more are ignored */
TTU_API void DBC_set_mqttaddr(const char *address);
/** Sets the terminal id and user id of trans mode (each cut to 63 characters).
 * @param ttuId the terminal id; null keeps the current one
 * @param userId the user id; null keeps the current one */
TTU_API void DBC_SetTtuUser(const char *ttuId, const char *userId);
/** Sets trans mode (g_bUseTrans) for both connections: the user id and terminal
 * id go in front of every published topic and are stripped from arrivals (an
 * arrival without them is dropped); subscriptions get two leading "+" levels.
 * Set it before the connections start.
 * @param mode non-zero for trans mode, 0 for the plain topics */
TTU_API void DBC_SetRunMode(int mode);
/** Sets the global time-out of the calls that take none: the local
 * database's uploads, settings and registration, the 104 and reference
 * databases' requests, and the stores' value reads.
 * @param milliseconds the new time-out; 0 or less makes those calls send
 *        without waiting
 * @return the previous time-out */
TTU_API int DBC_SetGlobalTimeout(int milliseconds);
/** @return the global time-out in ms (default 1000) */
TTU_API int DBC_GetGlobalTimeout(void);
/** @return 1 while the client is connected and subscribed, else 0 (before
 *         DBC_mqtt_init, while connecting, after a loss and after
 * DBC_disconnect) */
TTU_API int DBC_get_runningstate(void);
/** Asks the connection task to end and returns at once. The task wakes,
 * refuses new exchanges (they return -1), lets an exchange in progress finish,
 * unsubscribes, waits for arrivals being handled, disconnects and ends (within
 * about a second when idle). DBC_disconnect_wait waits for that. Without a
 * running task the request stays set and ends the next task at once. */
TTU_API void DBC_disconnect(void);
/** Ends the data-center connection and waits until it is gone.
 *
 * Asks each task "t_dbcMQTT" that DBC_mqtt_init started to end, as
 * DBC_disconnect does, and waits until it has unsubscribed, disconnected,
 * destroyed its MQTT client and returned. An exchange in progress finishes
 * first (it holds the client lock); exchanges called meanwhile return -1.
 * Afterwards DBC_mqtt_init may start a new connection. Not to be called
 * together with DBC_mqtt_init from another thread.
 *
 * @param timeoutMs the longest wait in milliseconds; 0 or less looks once
 *        without waiting
 * @return 1 when no connection task is left (also when none was started);
 *         0 when one still runs at the time-out (it goes on ending: call
 *         again to wait for it) */
TTU_API int DBC_disconnect_wait(int timeoutMs);
/** Prints the MQTT client library's version information, one "%s:%s\\n" line per
 * entry, then an empty line. */
TTU_API void DBC_PrintMQTTVersion(void);
/** @return the address of sDbcClient */
TTU_API TDbcClient *get_dbc_client_struct(void);
/** Asks for receiving mode of SOE requests: from the next connection on, the
 * client subscribes to "+/set/request/database/SOE" and queues other apps' SOE
 * requests (RDB_SOE_Init(1) does this). */
TTU_API void SetSubDatabaseSOE(void);

/** @} */

/** @name Services */
/** @{ */

/** Asks the data center for its version.
 * @param version receives "version" and "Compatible" (16 characters each)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered; -1 not connected or not sent; -2 no answer in time.
 *         Error line "[APP] DBC_get_version() error!\\n" */
TTU_API int DBC_get_version(TDbcVersion *version, int timeoutMs);

/** @} */

/** @name Models */
/** @{ */

#define DBC_MODEL_SCHEMA_MAX 256   /**< names in a TDbcModelSchema */
#define DBC_MODEL_ITEMS_MAX 512    /**< items in a TDbcModel */
#define DBC_CHILD_ITEMS_MAX 16     /**< selections in a TDbcChildModel */
#define DBC_CHILD_NAMES_MAX 128    /**< point names in one selection */

#pragma pack(push, 1)

/** Output of DBC_get_modelschema: the model names the data center knows, each
 * cut to 32 characters. */
typedef struct TDbcModelSchema {
  int32_t nCount;
  char szName[DBC_MODEL_SCHEMA_MAX][32];
} TDbcModelSchema;

/** One data item (point) of a model; the answer's "name" is cut to 32
 * characters, the other texts to their fields. */
typedef struct TDbcModelItem {
  char szName[64];
  char szType[16];
  char szUnit[16];
  float fDeadzone;
  float fRatio;
  uint8_t bIsReport;
  char szUserDefine[64];
  char szDesc[64];
} TDbcModelItem;

/** A whole model: input of DBC_set_model, output of DBC_get_model. */
typedef struct TDbcModel {
  char szModel[64];
  int32_t nCount;
  TDbcModelItem items[DBC_MODEL_ITEMS_MAX];
} TDbcModel;

/** Output of DBC_get_model_v2; pItems is released with DBC_free_model_v2. */
typedef struct TDbcModelV2 {
  char szModel[64];
  int32_t nCount;
  TDbcModelItem *pItems;
} TDbcModelV2;

/** One selection of a child model: szTotalCall "1" selects every point, else the
 * nNameCount names. */
typedef struct TDbcChildModelItem {
  char szKey[64];
  char szValue[64];
  char szTotalCall[6];
  int32_t nNameCount;
  char szNames[DBC_CHILD_NAMES_MAX][64];
} TDbcChildModelItem;

/** Input of DBC_set_childmode. */
typedef struct TDbcChildModel {
  char szModelName[64];
  int32_t nCount;
  TDbcChildModelItem items[DBC_CHILD_ITEMS_MAX];
} TDbcChildModel;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcModelSchema) == 8196, "TDbcModelSchema is 8196 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcModelItem) == 233, "TDbcModelItem is 233 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcModel) == 68 + 233 * DBC_MODEL_ITEMS_MAX, "TDbcModel layout");
TTU_STATIC_ASSERT(sizeof(TDbcModelV2) == 68 + sizeof(void *), "TDbcModelV2 layout");
TTU_STATIC_ASSERT(sizeof(TDbcChildModelItem) == 8330, "TDbcChildModelItem is 8330 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcChildModel) == 68 + 8330 * DBC_CHILD_ITEMS_MAX, "TDbcChildModel layout");

/** Lists the model names the data center knows.
 * @param schema receives up to DBC_MODEL_SCHEMA_MAX names and their count
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *        without one; -2 no answer in time.
 *         Error line "[APP] DBC_get_modelschema() error!\\n" */
TTU_API int DBC_get_modelschema(TDbcModelSchema *schema, int timeoutMs);
/** Reads one model.
 * @param model the model's name
 * @param out receives szModel and up to DBC_MODEL_ITEMS_MAX items with their
 *        count; an unknown model gives 0 with nothing filled (an empty body)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered; -1 not connected, not sent or answered without a body; -2
 *        no answer in time.
 *         Error line "[APP] DBC_get_model() error!\\n" */
TTU_API int DBC_get_model(const char *model, TDbcModel *out, int timeoutMs);
/** Reads one model with every item, allocated.
 * @param model the model's name
 * @param out an empty record: receives szModel and an array of every item
 *        (pItems, nCount), released with DBC_free_model_v2; an unknown model
 *        gives 0 with nothing allocated
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered; -1 not connected, not sent, answered without a body or
 *         memory ran out; -2 no answer in time. Error line "[APP]
 * DBC_get_model_v2() error!\\n" */
TTU_API int DBC_get_model_v2(const char *model, TDbcModelV2 *out, int timeoutMs);
/** Frees pItems and leaves the record empty (null pointer, count 0).
 * @param model a record filled by DBC_get_model_v2, or null
 * @return 0 */
TTU_API int DBC_free_model_v2(TDbcModelV2 *model);
/** Deletes a model.
 * @param model the model's name
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused (an unknown model
 *         is refused); -2 no answer in time. Error line "[APP]
 * DBC_delete_model() error!\\n" */
TTU_API int DBC_delete_model(const char *model, int timeoutMs);
/** Creates or replaces a model: "model" and the first nCount items (at most
 * DBC_MODEL_ITEMS_MAX).
 * @param model the model
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused (then also
 *         "s_database_setmodel_handler FAIL!!!\\n"); -2 no answer in time.
 *         Error line "[APP] DBC_set_model() error!\\n" */
TTU_API int DBC_set_model(const TDbcModel *model, int timeoutMs);
/** Sends the JSON text as it is as a set-model request and waits for the answer
 * carrying token (the token the text holds). No error line except
 * "s_wait_callback_respone FAIL!!!\\n" when the publish fails.
 * @param text the whole request; an empty text sends nothing and gives 0
 * @param token the token the text carries
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no answer in
 *        time */
TTU_API int DBC_set_model_bystring(const char *text, const char *token, int timeoutMs);
/** Sends a model file as a set-model request: the file holds one JSON object of
 * less than 2 MiB; it is sent with its "version" member dropped and its own
 * "token" and "timestamp" replaced by new ones (added last).
 * @param path the model file
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return as DBC_set_model_bystring; -1 also when the file cannot be read
 *         ("LoadFromFile %s FAIL !!! \\n") or is not one JSON object
 *         ("DBC_setmodel_byfile parse %s FAIL !!! \\n") */
TTU_API int DBC_setmodel_byfile(const char *path, int timeoutMs);
/** Sets a child model: "modelname" and one selection object per item.
 * @param model the child model (at most DBC_CHILD_ITEMS_MAX selections of
 *        DBC_CHILD_NAMES_MAX names)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no answer in
 *        time.
 *         Error line "[APP] DBC_setchildmode() error!\\n" */
TTU_API int DBC_set_childmode(const TDbcChildModel *model, int timeoutMs);
/** Deletes a child model.
 * @param name the child model's name
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no answer in
 *        time.
 *         Error line "[APP] DBC_setchildmode() error!\\n" */
TTU_API int DBC_delete_childmode(const char *name, int timeoutMs);

/** @} */

/** @name Device registration */
/** @{ */

#define DBC_REG_GROUPS_MAX 16      /**< model/port groups in a TDbcRegister */
#define DBC_REG_DEVS_MAX 128       /**< devices in one TDbcRegEntry */
#define DBC_ATTACH_APPS_MAX 16     /**< apps in a TDbcAttach */
#define DBC_ATTACH_DEVS_MAX 64     /**< devices in one TDbcAttachApp */
#define DBC_DEVLIST104_LISTS_MAX 2 /**< lists in a TDbcDevList104Req */
#define DBC_DEVLIST104_DEVS_MAX 512 /**< devices in one list, and acks in a result */

#pragma pack(push, 1)

/** A device as the app describes it (register, unregister, GUID lookup); the
 * texts are sent as they are, up to their fields' widths. */
typedef struct TDbcDevInfo {
  char szModel[64];
  char szPort[32];
  char szAddr[64];
  char szDesc[64];
  char szManuID[32];
  int32_t nIsReport;  /**< 0 no, any other value yes */
  char szManuName[64];
  char szProType[64];
  char szDeviceType[64];
  char szNodeID[64];
  char szProductID[64];
} TDbcDevInfo;

/** Output of DBC_get_guid: the device name the data center gave and its GUID. */
typedef struct TDbcGuid {
  char szDev[64];
  char szGuid[64];
} TDbcGuid;

/** One registered device of a register listing. */
typedef struct TDbcRegDev {
  char szAppName[64];
  char szAddr[64];
  char szDesc[64];
  char szDev[64];
  char szGuid[64];
  char szManuID[32];
  int32_t nIsReport;
} TDbcRegDev;

/** One model/port group of a register listing (at most DBC_REG_DEVS_MAX
 * devices). */
typedef struct TDbcRegEntry {
  char szModel[64];
  char szPort[32];
  int32_t nCount;
  TDbcRegDev devs[DBC_REG_DEVS_MAX];
} TDbcRegEntry;

/** Output of DBC_get_register: at most DBC_REG_GROUPS_MAX groups. */
typedef struct TDbcRegister {
  int32_t nCount;
  TDbcRegEntry entries[DBC_REG_GROUPS_MAX];
} TDbcRegister;

/** One model/port group of DBC_get_register_v2, its devices allocated. */
typedef struct TDbcRegEntryV2 {
  char szModel[64];
  char szPort[32];
  int32_t nCount;
  TDbcRegDev *pDevs;
} TDbcRegEntryV2;

/** Output of DBC_get_register_v2; released with DBC_free_register_v2. */
typedef struct TDbcRegisterV2 {
  int32_t nCount;
  TDbcRegEntryV2 *pEntries;
} TDbcRegisterV2;

/** One device attached to an app. */
typedef struct TDbcAttachDev {
  char szModel[64];
  char szPort[32];
  char szAddr[64];
  char szDesc[64];
  char szDev[64];
} TDbcAttachDev;

/** The devices attached to one app (at most DBC_ATTACH_DEVS_MAX). */
typedef struct TDbcAttachApp {
  char szAppName[64];
  int32_t nCount;
  TDbcAttachDev devs[DBC_ATTACH_DEVS_MAX];
} TDbcAttachApp;

/** Output of DBC_get_attachdevice. */
typedef struct TDbcAttach {
  int32_t nCount;
  TDbcAttachApp apps[DBC_ATTACH_APPS_MAX];
} TDbcAttach;

/** The devices attached to one app, allocated (DBC_get_attachdevice_v2). */
typedef struct TDbcAttachAppV2 {
  char szAppName[64];
  int32_t nCount;
  TDbcAttachDev *pDevs;
} TDbcAttachAppV2;

/** Output of DBC_get_attachdevice_v2; released with DBC_free_attachdevice_v2. */
typedef struct TDbcAttachV2 {
  int32_t nCount;
  TDbcAttachAppV2 *pApps;
} TDbcAttachV2;

/** One device of a 104 device list, as sent. */
typedef struct TDbcDevList104Dev {
  char szDevNo[8];
  char szPort[32];
  char szAddr[64];
  char szModel[64];
  char szDesc[64];
  char szProtocol[32];
} TDbcDevList104Dev;

/** One 104 device list: its name and devices. */
typedef struct TDbcDevList104 {
  char szDevList[64];
  int32_t nCount;
  TDbcDevList104Dev devs[DBC_DEVLIST104_DEVS_MAX];
} TDbcDevList104;

/** Input of DBC_set_104Register. */
typedef struct TDbcDevList104Req {
  int32_t nCount;
  TDbcDevList104 lists[DBC_DEVLIST104_LISTS_MAX];
} TDbcDevList104Req;

/** One registered device of a 104 list, with the name the data center gave. */
typedef struct TDbcDevList104Ack {
  char szDevList[64];
  char szDevNo[8];
  char szDev[64];
} TDbcDevList104Ack;

/** Output of DBC_set_104Register. */
typedef struct TDbcDevList104Result {
  int32_t nCount;
  TDbcDevList104Ack entries[DBC_DEVLIST104_DEVS_MAX];
} TDbcDevList104Result;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcDevInfo) == 580, "TDbcDevInfo is 580 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcGuid) == 128, "TDbcGuid is 128 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcRegDev) == 356, "TDbcRegDev is 356 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcRegEntry) == 100 + 356 * DBC_REG_DEVS_MAX, "TDbcRegEntry layout");
TTU_STATIC_ASSERT(sizeof(TDbcRegister) == 4 + sizeof(TDbcRegEntry) * DBC_REG_GROUPS_MAX,
                  "TDbcRegister layout");
TTU_STATIC_ASSERT(sizeof(TDbcRegEntryV2) == 100 + sizeof(void *), "TDbcRegEntryV2 layout");
TTU_STATIC_ASSERT(sizeof(TDbcRegisterV2) == 4 + sizeof(void *), "TDbcRegisterV2 layout");
TTU_STATIC_ASSERT(sizeof(TDbcAttachDev) == 288, "TDbcAttachDev is 288 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcAttachApp) == 68 + 288 * DBC_ATTACH_DEVS_MAX, "TDbcAttachApp layout");
TTU_STATIC_ASSERT(sizeof(TDbcAttach) == 4 + sizeof(TDbcAttachApp) * DBC_ATTACH_APPS_MAX,
                  "TDbcAttach layout");
TTU_STATIC_ASSERT(sizeof(TDbcAttachAppV2) == 68 + sizeof(void *), "TDbcAttachAppV2 layout");
TTU_STATIC_ASSERT(sizeof(TDbcAttachV2) == 4 + sizeof(void *), "TDbcAttachV2 layout");
TTU_STATIC_ASSERT(sizeof(TDbcDevList104Dev) == 264, "TDbcDevList104Dev is 264 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcDevList104) == 68 + 264 * DBC_DEVLIST104_DEVS_MAX,
                  "TDbcDevList104 layout");
TTU_STATIC_ASSERT(sizeof(TDbcDevList104Req) == 4 + sizeof(TDbcDevList104) * DBC_DEVLIST104_LISTS_MAX,
                  "TDbcDevList104Req layout");
TTU_STATIC_ASSERT(sizeof(TDbcDevList104Ack) == 136, "TDbcDevList104Ack is 136 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcDevList104Result) == 4 + 136 * DBC_DEVLIST104_DEVS_MAX,
                  "TDbcDevList104Result layout");

/** Lists the registered devices by model and port.
 * @param out receives up to DBC_REG_GROUPS_MAX groups of up to DBC_REG_DEVS_MAX
 *        devices each; nCount counts the groups filled (an answer without any
 *        leaves it as it was)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get_register() error!\\n" */
TTU_API int DBC_get_register(TDbcRegister *out, int timeoutMs);
/** Lists every registered device, allocated.
 * @param out an empty record: receives every group and device, released with
 *        DBC_free_register_v2 (also freed, and -1, when memory runs out)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get_register() error!\\n" */
TTU_API int DBC_get_register_v2(TDbcRegisterV2 *out, int timeoutMs);
/** Frees the arrays and leaves the record empty (null pointers, counts 0).
 * @param reg a record filled by DBC_get_register_v2, or null
 * @return 0 */
TTU_API int DBC_free_register_v2(TDbcRegisterV2 *reg);
/** Registers a device: "model", "port", "addr", "desc", "manuID", "manuName",
 * "ProType", "deviceType", "nodeID", "productID" and "isreport" ("1" or "0").
 * The data center names the device "<model>_<12 hex digits>"; read the name
 * with DBC_get_guid.
 * @param dev the device
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused (an unknown model
 *        is refused); -2 no
 *         answer in time. Error line "[APP] DBC_set_register() error!\\n" */
TTU_API int DBC_set_register(const TDbcDevInfo *dev, int timeoutMs);
/** Unregisters a device, sent as DBC_set_register sends it.
 * @param dev the device
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused (an unknown device
 *        is refused); -2 no
 *         answer in time. Error line "[APP] DBC_set_unregister() error!\\n" */
TTU_API int DBC_set_unregister(const TDbcDevInfo *dev, int timeoutMs);
/** Reads the name and GUID of a registered device found by model, port, addr
 * and desc (only these are sent).
 * @param dev the device
 * @param out receives "dev" and "guid" of the answer's first entry; for a
 *        device that is not registered the answer is empty: result 0 and out
 *        as it was (clear it first)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP] DBC_getguid()
 * error!\\n" */
TTU_API int DBC_get_guid(const TDbcDevInfo *dev, TDbcGuid *out, int timeoutMs);
/** Lists the devices attached to each app.
 * @param out receives up to DBC_ATTACH_APPS_MAX apps of up to
 *        DBC_ATTACH_DEVS_MAX devices (an answer without any leaves nCount as it
 * was)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one ("mqtt gethookup json packet error\\n"); -2 no answer in
 *         time. Error line "[APP] DBC_getattachdevice() error!\\n" */
TTU_API int DBC_get_attachdevice(TDbcAttach *out, int timeoutMs);
/** Lists every attached device, allocated.
 * @param out an empty record: receives every app and device, released with
 *        DBC_free_attachdevice_v2 (also freed, and -1, when memory runs out)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_getattachdevice() error!\\n" */
TTU_API int DBC_get_attachdevice_v2(TDbcAttachV2 *out, int timeoutMs);
/** Frees the arrays and leaves the record empty.
 * @param attach a record filled by DBC_get_attachdevice_v2, or null
 * @return 1 */
TTU_API int DBC_free_attachdevice_v2(TDbcAttachV2 *attach);
/** Registers 104 device lists: per list "devList" and its devices ("devNo",
 * "port", "addr", "model", "desc", "protocol"); the data center answers the
 * device name it gave each device number.
 * @param req the lists (at most DBC_DEVLIST104_LISTS_MAX of
 *        DBC_DEVLIST104_DEVS_MAX devices)
 * @param out receives up to DBC_DEVLIST104_DEVS_MAX acknowledgements
 *        ("devList", "devNo", "dev")
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_104register() error!\\n" */
TTU_API int DBC_set_104Register(const TDbcDevList104Req *req, TDbcDevList104Result *out,
                                int timeoutMs);
/** Deletes a 104 device list.
 * @param devList the list's name
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_del_104Register() error!\\n" */
TTU_API int DBC_del_104Register(const char *devList, int timeoutMs);

/** @} */

/** @name Parameters */
/** @{ */

#define DBC_PARAM_DEVS_MAX 2       /**< devices in a TDbcParam */
#define DBC_PARAM_ITEMS_MAX 256    /**< parameters of one TDbcParamDev */
#define DBC_698PARAM_ITEMS_MAX 128 /**< items in a TDbc698Param */

#pragma pack(push, 1)

/** One parameter; the value travels as text. */
typedef struct TDbcParamItem {
  char szName[64];
  char szVal[64];
  char szDataType[16];
  char szUnit[32];
} TDbcParamItem;

/** The parameters of one device; szTotalCall "1" reads them all. */
typedef struct TDbcParamDev {
  char szDev[64];
  char szTotalCall[6];
  int32_t nCount;
  TDbcParamItem params[DBC_PARAM_ITEMS_MAX];
} TDbcParamDev;

/** Request and answer record of the parameter calls. */
typedef struct TDbcParam {
  int32_t nCount;
  TDbcParamDev devs[DBC_PARAM_DEVS_MAX];
} TDbcParam;

/** One 698 parameter: its type and its body text. */
typedef struct TDbc698ParamItem {
  char szParaType[64];
  char szBody[64];
} TDbc698ParamItem;

/** Input of DBC_set_698Param. */
typedef struct TDbc698Param {
  int32_t nCount;
  char szSourType[32];
  TDbc698ParamItem items[DBC_698PARAM_ITEMS_MAX];
} TDbc698Param;

/** Input of DBC_get_698Param. */
typedef struct TDbc698Query {
  char szSourType[64];
  char szParaType[64];
} TDbc698Query;

/** Output of DBC_get_698Param. */
typedef struct TDbc698Value {
  char szSourType[64];
  char szParaType[64];
  char szBody[64];
} TDbc698Value;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcParamItem) == 176, "TDbcParamItem is 176 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcParamDev) == 74 + 176 * DBC_PARAM_ITEMS_MAX, "TDbcParamDev layout");
TTU_STATIC_ASSERT(sizeof(TDbcParam) == 4 + sizeof(TDbcParamDev) * DBC_PARAM_DEVS_MAX,
                  "TDbcParam layout");
TTU_STATIC_ASSERT(sizeof(TDbc698ParamItem) == 128, "TDbc698ParamItem is 128 bytes");
TTU_STATIC_ASSERT(sizeof(TDbc698Param) == 36 + 128 * DBC_698PARAM_ITEMS_MAX, "TDbc698Param layout");
TTU_STATIC_ASSERT(sizeof(TDbc698Query) == 128, "TDbc698Query is 128 bytes");
TTU_STATIC_ASSERT(sizeof(TDbc698Value) == 192, "TDbc698Value is 192 bytes");

/** Reads parameters: per device (at most DBC_PARAM_DEVS_MAX) "dev",
 * "totalcall" and the names of its first nCount parameters (none when
 * szTotalCall is "1": all are read).
 * @param req the devices and names
 * @param out receives, per device answered, szDev and up to
 *        DBC_PARAM_ITEMS_MAX parameters (szName, szVal and szDataType from
 *        "dataType" or "datatype"; szUnit is not read); nCount counts the
 *        devices answered (an answer listing none leaves it as it was). An
 *        unknown device is answered with an empty body.
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP] DBC_getparam()
 * error!\\n" */
TTU_API int DBC_get_parameter(const TDbcParam *req, TDbcParam *out, int timeoutMs);
/** Writes parameters: per device "dev" and its first nCount parameters
 * ("name", "val", "datatype", "unit").
 * @param param the devices and values
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused (an unknown device
 *        is refused); -2 no
 *         answer in time. Error line "[APP] DBC_setparam() error!\\n" */
TTU_API int DBC_set_parameter(const TDbcParam *param, int timeoutMs);
/** Deletes parameters: per device "dev" and the names of its first nCount
 * parameters.
 * @param param the devices and names
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_deleteparam() error!\\n" */
TTU_API int DBC_delete_parameter(const TDbcParam *param, int timeoutMs);
/** Writes 698 parameters: "SourType" and per item "ParaType" and "body".
 * @param param the parameters (at most DBC_698PARAM_ITEMS_MAX)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_set698param() error!\\n" */
TTU_API int DBC_set_698Param(const TDbc698Param *param, int timeoutMs);
/** Reads one 698 parameter by "SourType" and "ParaType".
 * @param query the source and parameter types
 * @param out receives "SourType", "ParaType" and "body" of the answer (any
 *        answer counts)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered; -1 not connected or not sent; -2 no answer in time.
 *         Error line "[APP] DBC_set698param() error!\\n" */
TTU_API int DBC_get_698Param(const TDbc698Query *query, TDbc698Value *out, int timeoutMs);

/** @} */

/** @name Real-time data and reports */
/** @{ */

#define DBC_RT_POINTS_MAX 512      /**< points of one TDbcRtDev */
#define DBC_RT_DEVS_MAX 2          /**< devices of a TDbcRtData */
#define DBC_RT_NAMES_SENT_MAX 1024 /**< point names a read sends per device */
#define DBC_REPORT_ITEMS_MAX 256   /**< items of a TDbcActiveReport */
#define DBC_FREEZE_VALUES_MAX 256  /**< values of one TDbcFreezeRecord */
#define DBC_FREEZE_RECORDS_MAX 8   /**< records of a TDbcFreezeReport */
#define DBC_CHANGE_ITEMS_MAX 256   /**< items of a TDbcChangeReport */
#define DBC_SUB_NAMES_MAX 128      /**< point names of one TDbcSubDev */
#define DBC_SUB_DEVS_MAX 16        /**< devices of a TDbcAppSub */

#pragma pack(push, 1)

/** One point value; the value travels as text. */
typedef struct TDbcRtPoint {
  char szName[64];
  char szVal[64];
  char szQuality[16];
  char szTimestamp[32];
} TDbcRtPoint;

/** One device of a real-time read: the request member szKey (the local
 * database uses "dev") selects the device szValue; szTotalCall "1" reads
 * every point, anything else the points named. */
typedef struct TDbcRtDev {
  char szKey[64];
  char szValue[64];
  char szTotalCall[6];
  int32_t nCount;
  TDbcRtPoint points[DBC_RT_POINTS_MAX];
} TDbcRtDev;

/** Request and answer of DBC_get_realtimedata_mask. */
typedef struct TDbcRtData {
  int32_t nCount;
  TDbcRtDev devs[DBC_RT_DEVS_MAX];
} TDbcRtData;

/** One device of a v2 real-time read, its points allocated. */
typedef struct TDbcRtDevV2 {
  char szKey[64];
  char szValue[64];
  char szTotalCall[6];
  int32_t nCount;
  TDbcRtPoint *pPoints; /**< nCount points */
} TDbcRtDevV2;

/** Request of DBC_get_realtimedata_v2_mask_2 (arrays of the caller's, from
 * malloc when they are released with DBC_free_realtimedata_v2) and answer
 * of both v2 reads (arrays allocated by the library; pass an empty record
 * and release it with DBC_free_realtimedata_v2). */
typedef struct TDbcRtDataV2 {
  int32_t nCount;
  TDbcRtDevV2 *pDevs; /**< nCount devices */
} TDbcRtDataV2;

/** Input of DBC_active_report. */
typedef struct TDbcActiveReport {
  char szDataRow[16]; /**< the local database sends "single" */
  int32_t nCount;
  TDbcRtPoint items[DBC_REPORT_ITEMS_MAX];
} TDbcActiveReport;

/** One value of a frozen record. */
typedef struct TDbcFreezeValue {
  char szName[64];
  char szVal[64];
} TDbcFreezeValue;

/** One frozen record. */
typedef struct TDbcFreezeRecord {
  char szTimestamp[32];
  char szTimeStartGather[32];
  char szTimeEndGather[32];
  char szAdditionalCheck[64];
  int32_t nCount;
  TDbcFreezeValue values[DBC_FREEZE_VALUES_MAX];
} TDbcFreezeRecord;

/** Input of DBC_active_report_freezen. */
typedef struct TDbcFreezeReport {
  char szDataRow[16];
  char szFrozenType[32];
  int32_t nCount;
  TDbcFreezeRecord records[DBC_FREEZE_RECORDS_MAX];
} TDbcFreezeReport;

/** One changed point. */
typedef struct TDbcChangeItem {
  char szName[64];
  char szId[64];
  char szVal[64];
  char szQuality[16];
  char szTimestamp[32];
} TDbcChangeItem;

/** Input of DBC_change_report. */
typedef struct TDbcChangeReport {
  int32_t nCount;
  char szDataType[6]; /**< "0" telemetry, "1" telesignals */
  TDbcChangeItem items[DBC_CHANGE_ITEMS_MAX];
} TDbcChangeReport;

/** One device of a value-event subscription. */
typedef struct TDbcSubDev {
  char szDev[64];
  int32_t nCount;
  char szNames[DBC_SUB_NAMES_MAX][64];
} TDbcSubDev;

/** Input of DBC_app_sub: the events of "database/notify/event/<4>/<5>". */
typedef struct TDbcAppSub {
  char szTopicLevel4[64];
  char szTopicLevel5[64];
  char szExtra[64]; /**< not sent */
  char szTimeSpan[32];
  int32_t nCount;
  TDbcSubDev devs[DBC_SUB_DEVS_MAX];
} TDbcAppSub;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcRtPoint) == 176, "TDbcRtPoint is 176 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcRtDev) == 138 + 176 * DBC_RT_POINTS_MAX, "TDbcRtDev layout");
TTU_STATIC_ASSERT(sizeof(TDbcRtData) == 4 + sizeof(TDbcRtDev) * DBC_RT_DEVS_MAX, "TDbcRtData layout");
TTU_STATIC_ASSERT(sizeof(TDbcRtDevV2) == 138 + sizeof(void *), "TDbcRtDevV2 layout");
TTU_STATIC_ASSERT(sizeof(TDbcRtDataV2) == 4 + sizeof(void *), "TDbcRtDataV2 layout");
TTU_STATIC_ASSERT(sizeof(TDbcActiveReport) == 20 + 176 * DBC_REPORT_ITEMS_MAX,
                  "TDbcActiveReport layout");
TTU_STATIC_ASSERT(sizeof(TDbcFreezeValue) == 128, "TDbcFreezeValue is 128 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcFreezeRecord) == 164 + 128 * DBC_FREEZE_VALUES_MAX,
                  "TDbcFreezeRecord layout");
TTU_STATIC_ASSERT(sizeof(TDbcFreezeReport) == 52 + sizeof(TDbcFreezeRecord) * DBC_FREEZE_RECORDS_MAX,
                  "TDbcFreezeReport layout");
TTU_STATIC_ASSERT(sizeof(TDbcChangeItem) == 240, "TDbcChangeItem is 240 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcChangeReport) == 10 + 240 * DBC_CHANGE_ITEMS_MAX,
                  "TDbcChangeReport layout");
TTU_STATIC_ASSERT(sizeof(TDbcSubDev) == 68 + 64 * DBC_SUB_NAMES_MAX, "TDbcSubDev layout");
TTU_STATIC_ASSERT(sizeof(TDbcAppSub) == 228 + sizeof(TDbcSubDev) * DBC_SUB_DEVS_MAX,
                  "TDbcAppSub layout");

/** Reports values (an active report) on the device's report topic and waits
 * for the data center's acceptance.
 * @param report the values (at most DBC_REPORT_ITEMS_MAX)
 * @param modelDev two consecutive 64-character texts, model first, naming the
 *        report topic
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_active_report() error!\\n" */
TTU_API int DBC_active_report(const TDbcActiveReport *report, const char *modelDev, int timeoutMs);
/** Reports frozen records (at most DBC_FREEZE_RECORDS_MAX of
 * DBC_FREEZE_VALUES_MAX values) as DBC_active_report does.
 * @param report the records
 * @param modelDev two consecutive 64-character texts, model first
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_active_report_freezen()
 * error!\\n" */
TTU_API int DBC_active_report_freezen(const TDbcFreezeReport *report, const char *modelDev,
                                      int timeoutMs);
/** Publishes a change report on the broadcast topic without waiting; other
 * apps subscribed to it receive it. No error line.
 * @param report the changed values (at most DBC_CHANGE_ITEMS_MAX)
 * @param modelDev two consecutive 64-character texts, model first
 * @param timeoutMs not used
 * @return 0 published; -1 not connected, not built or the publish failed */
TTU_API int DBC_change_report(const TDbcChangeReport *report, const char *modelDev, int timeoutMs);
/** Subscribes at the data center to value events of the devices named, sent on
 * "database/notify/event/<szTopicLevel4>/<szTopicLevel5>" every szTimeSpan.
 * @param sub the subscription
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_appsub() error!\\n" */
TTU_API int DBC_app_sub(const TDbcAppSub *sub, int timeoutMs);
/** Reads real-time values of up to DBC_RT_DEVS_MAX devices (per device its key
 * and value, "totalcall" and the names of its points unless szTotalCall is
 * "1").
 * @param req the devices and point names
 * @param out receives per device its name and up to DBC_RT_POINTS_MAX points
 *        ("name", "val", "quality", "timestamp"); an unknown device or point
 *        is answered with nothing for it
 * @param mask which members the data center fills (sent as "mask"; 0 sends
 *        none)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one ("mqtt getrealtime json packet error\\n"); -2 no answer in
 *         time. Error line "[APP] DBC_getrealtimedata() error!\\n" */
TTU_API int DBC_get_realtimedata_mask(const TDbcRtData *req, TDbcRtData *out, int mask,
                                      int timeoutMs);
/** As DBC_get_realtimedata_mask with every device and point of the answer
 * allocated.
 * @param req as for DBC_get_realtimedata_mask
 * @param out an empty record: receives the devices and points, released with
 *        DBC_free_realtimedata_v2
 * @param mask as for DBC_get_realtimedata_mask
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get_realtimedata_v2_mask() error!\\n" */
TTU_API int DBC_get_realtimedata_v2_mask(const TDbcRtData *req, TDbcRtDataV2 *out, int mask,
                                         int timeoutMs);
/** As DBC_get_realtimedata_v2_mask with a request of any size: every device
 * of req is sent, with at most DBC_RT_NAMES_SENT_MAX point names each.
 * @param req the devices and point names (the caller's arrays)
 * @param out an empty record: receives the devices and points, released with
 *        DBC_free_realtimedata_v2
 * @param mask as for DBC_get_realtimedata_mask
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get_realtimedata_v2_mask_2() error!\\n" */
TTU_API int DBC_get_realtimedata_v2_mask_2(const TDbcRtDataV2 *req, TDbcRtDataV2 *out, int mask,
                                           int timeoutMs);
/** Frees the arrays (free) and leaves null pointers.
 * @param data a record filled by a v2 read (or a request whose arrays came from
 *        malloc), or null
 * @return 1 */
TTU_API int DBC_free_realtimedata_v2(TDbcRtDataV2 *data);

/** @} */

/** @name SOE and history */
/** @{ */

#define DBC_SOE_DATA_MAX 64       /**< extra values of one SOE */
#define DBC_SOE_EXTDATA_LEN 128   /**< szExtData of TDbcSoeSet2 and TDbcSoeEvent */
#define DBC_SOE_EVENTS_MAX 32     /**< events of a TDbcSoeList */
#define DBC_SOE_NAMES_MAX 1024    /**< names of a TDbcSoeQueryList */
#define DBC_HIST_NAMES_MAX 1024   /**< point names of a history query */
#define DBC_HIST_VALUES_MAX 32    /**< values of one TDbcHistRecord */
#define DBC_HIST_RECORDS_MAX 96   /**< records of a TDbcHistory */

#pragma pack(push, 1)

/** One extra value of an SOE. */
typedef struct TDbcSoeData {
  uint8_t bType; /**< sent as "1" when not 0, else "0" */
  char szName[64];
  char szVal[64];
  char szTimestamp[32];
} TDbcSoeData;

/** Input of DBC_set_SOE. */
typedef struct TDbcSoeSet {
  char szPpeDataType[32];
  char szModel[64];
  char szDev[64];
  char szEvent[64];
  char szStatus[6];
  char szTimestamp[32];
  char szEndTimestamp[32];
  char szOccurNum[64];
  char szOccurSource[64];
  int32_t nCount;
  TDbcSoeData data[DBC_SOE_DATA_MAX];
} TDbcSoeSet;

/** Input of DBC_set_SOE2 (bType of the data is not sent). */
typedef struct TDbcSoeSet2 {
  char szPpeDataType[32];
  char szModel[64];
  char szDev[64];
  char szDevType[64];
  char szEvent[64];
  char szStatus[6];
  char szTimestamp[32];
  char szEndTimestamp[32];
  char szOccurNum[64];
  char szOccurSource[64];
  int32_t nCount;
  TDbcSoeData data[DBC_SOE_DATA_MAX];
  char szExtData[DBC_SOE_EXTDATA_LEN];
} TDbcSoeSet2;

/** One stored SOE of a query answer (szStatus and szExtData are not
 * filled; of the data, szName and szVal). */
typedef struct TDbcSoeEvent {
  char szModel[64];
  char szDev[64];
  char szEvent[64];
  char szStatus[6];
  char szTimestamp[32];
  char szEndTimestamp[32];
  char szOccurNum[64];
  char szOccurSource[64];
  int32_t nCount;
  TDbcSoeData data[DBC_SOE_DATA_MAX];
  char szExtData[DBC_SOE_EXTDATA_LEN];
} TDbcSoeEvent;

/** Output of the four SOE queries. */
typedef struct TDbcSoeList {
  int32_t nCount;
  TDbcSoeEvent events[DBC_SOE_EVENTS_MAX];
} TDbcSoeList;

/** Input of DBC_get_SOE1 (device names) and DBC_get_SOE2 (event names);
 * szTotal "1" asks for all. */
typedef struct TDbcSoeQueryList {
  char szPpeDataType[32];
  char szStartTime[32];
  char szEndTime[32];
  char szModel[64];
  char szTotal[6];
  int32_t nCount;
  char szNames[DBC_SOE_NAMES_MAX][64];
} TDbcSoeQueryList;

/** Input of DBC_get_SOE3 (szNumber: occurrence number) and DBC_get_SOE4
 * (szNumber: the last N). */
typedef struct TDbcSoeQueryOne {
  char szPpeDataType[32];
  char szStartTime[32];
  char szEndTime[32];
  char szModel[64];
  char szDev[64];
  char szNumber[32];
  char szEvent[64];
} TDbcSoeQueryOne;

/** Input of DBC_get_History1Data. */
typedef struct TDbcHistQuery1 {
  char szTimeType[64];
  char szStartTime[64];
  char szEndTime[64];
  char szTimeSpan[32];
  char szFrozenType[16];
  char szDev[64];
  int32_t nCount;
  char szNames[DBC_HIST_NAMES_MAX][64];
} TDbcHistQuery1;

/** Input of DBC_get_History2Data (szNumber: order number) and
 * DBC_get_History3Data (szNumber: the last N). */
typedef struct TDbcHistQuery2 {
  char szDev[64];
  char szFrozenType[16];
  char szPpeDataType[32];
  char szNumber[32];
  int32_t nCount;
  char szNames[DBC_HIST_NAMES_MAX][64];
} TDbcHistQuery2;

/** One frozen record of a history answer. */
typedef struct TDbcHistRecord {
  char szTimestamp[32];
  char szTimeStartGather[32];
  char szTimeEndGather[32];
  char szAdditionalCheck[64];
  int32_t nCount;
  TDbcFreezeValue values[DBC_HIST_VALUES_MAX];
} TDbcHistRecord;

/** Output of the history queries. */
typedef struct TDbcHistory {
  char szDev[64];
  int32_t nCount;
  TDbcHistRecord records[DBC_HIST_RECORDS_MAX];
} TDbcHistory;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcSoeData) == 161, "TDbcSoeData is 161 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcSoeSet) == 426 + 161 * DBC_SOE_DATA_MAX, "TDbcSoeSet layout");
TTU_STATIC_ASSERT(sizeof(TDbcSoeSet2) == 490 + 161 * DBC_SOE_DATA_MAX + DBC_SOE_EXTDATA_LEN,
                  "TDbcSoeSet2 layout");
TTU_STATIC_ASSERT(sizeof(TDbcSoeEvent) == 394 + 161 * DBC_SOE_DATA_MAX + DBC_SOE_EXTDATA_LEN,
                  "TDbcSoeEvent layout");
TTU_STATIC_ASSERT(sizeof(TDbcSoeList) == 4 + sizeof(TDbcSoeEvent) * DBC_SOE_EVENTS_MAX,
                  "TDbcSoeList layout");
TTU_STATIC_ASSERT(sizeof(TDbcSoeQueryList) == 170 + 64 * DBC_SOE_NAMES_MAX,
                  "TDbcSoeQueryList layout");
TTU_STATIC_ASSERT(sizeof(TDbcSoeQueryOne) == 320, "TDbcSoeQueryOne is 320 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcHistQuery1) == 308 + 64 * DBC_HIST_NAMES_MAX, "TDbcHistQuery1 layout");
TTU_STATIC_ASSERT(sizeof(TDbcHistQuery2) == 148 + 64 * DBC_HIST_NAMES_MAX, "TDbcHistQuery2 layout");
TTU_STATIC_ASSERT(sizeof(TDbcHistRecord) == 164 + 128 * DBC_HIST_VALUES_MAX, "TDbcHistRecord layout");
TTU_STATIC_ASSERT(sizeof(TDbcHistory) == 68 + sizeof(TDbcHistRecord) * DBC_HIST_RECORDS_MAX,
                  "TDbcHistory layout");

/** Stores an SOE record of the app's own: "ppeDataType" and in "body" the
 * model, device, event, status, times, occurrence number and source and the
 * first nCount extra values ("name", "val").
 * @param soe the record
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_SOE() error!\\n" */
TTU_API int DBC_set_SOE(const TDbcSoeSet *soe, int timeoutMs);
/** As DBC_set_SOE with the extra-data text szExtData.
 * @param soe the record
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_SOE2() error!\\n" */
TTU_API int DBC_set_SOE2(const TDbcSoeSet2 *soe, int timeoutMs);
/** Stored SOE records of the devices named (or all, szTotal "1") within the time
 * range.
 * @param query the devices, the model, the time range and ppeDataType
 * @param out receives up to DBC_SOE_EVENTS_MAX events and their count
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one ("mqtt getsSOE json packet error\\n"); -2 no answer in
 * time. Error line "[APP] DBC_GET_SOE1() error!\\n" */
TTU_API int DBC_get_SOE1(const TDbcSoeQueryList *query, TDbcSoeList *out, int timeoutMs);
/** Stored SOE records of the events named (or all, szTotal "1") within the time
 * range.
 * @param query the events (sent as "dev" names), the model, the time range and
 *        ppeDataType
 * @param out receives up to DBC_SOE_EVENTS_MAX events and their count
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one ("mqtt getsSOE json packet error\\n"); -2 no answer in
 * time. Error line "[APP] DBC_GET_SOE2() error!\\n" */
TTU_API int DBC_get_SOE2(const TDbcSoeQueryList *query, TDbcSoeList *out, int timeoutMs);
/** The stored SOE record of one device and event with the occurrence number
 * szNumber.
 * @param query the device, event, number, model, time range and ppeDataType
 * @param out receives the events answered (at most DBC_SOE_EVENTS_MAX)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one ("mqtt getsSOE json packet error\\n"); -2 no answer in
 * time. Error line "[APP] DBC_GET_SOE3() error!\\n" */
TTU_API int DBC_get_SOE3(const TDbcSoeQueryOne *query, TDbcSoeList *out, int timeoutMs);
/** The last szNumber stored SOE records of one device and event.
 * @param query the device, event, number, model, time range and ppeDataType
 * @param out receives the events answered (at most DBC_SOE_EVENTS_MAX)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one ("mqtt getsSOE json packet error\\n"); -2 no answer in
 * time. Error line "[APP] DBC_GET_SOE4() error!\\n" */
TTU_API int DBC_get_SOE4(const TDbcSoeQueryOne *query, TDbcSoeList *out, int timeoutMs);
/** Frozen records of one device within a time range.
 * @param query the device, frozen type, time range and point names
 * @param out receives up to DBC_HIST_RECORDS_MAX records of up to
 *        DBC_HIST_VALUES_MAX values
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one ("mqtt gethistory json packet error\\n"); -2 no answer in
 * time. Error line "[APP] DBC_gehistory1() error!\\n" */
TTU_API int DBC_get_History1Data(const TDbcHistQuery1 *query, TDbcHistory *out, int timeoutMs);
/** The frozen record of one device with the order number szNumber.
 * @param query the device, frozen type, number and point names
 * @param out receives the records answered (at most DBC_HIST_RECORDS_MAX)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one ("mqtt gethistory json packet error\\n"); -2 no answer in
 * time. Error line "[APP] DBC_gehistory2() error!\\n" */
TTU_API int DBC_get_History2Data(const TDbcHistQuery2 *query, TDbcHistory *out, int timeoutMs);
/** The last szNumber frozen records of one device.
 * @param query the device, frozen type, number and point names
 * @param out receives the records answered (at most DBC_HIST_RECORDS_MAX)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one ("mqtt gethistory json packet error\\n"); -2 no answer in
 * time. Error line "[APP] DBC_gehistory2() error!\\n" */
TTU_API int DBC_get_History3Data(const TDbcHistQuery2 *query, TDbcHistory *out, int timeoutMs);

/** @} */

/** @name Acquisition configuration */
/** @{ */

/** Entries of the list records. Builders send at most the capacity whatever
 * nCount says; answers fill at most the capacity. */
#define DBC_TRANS_TX_MAX 16        /**< frames of a TDbcTransTxList */
#define DBC_ACQ_FILES_MAX 64       /**< files of a TDbcAcqFileList */
#define DBC_ACQ_RANGES_MAX 16      /**< ranges of a TDbcRangeList */
#define DBC_ACQ_KEYS_MAX 1024      /**< keys of a TDbcKey16List or TDbcKey64List */
#define DBC_ACQ_RUNS_MAX 64        /**< run periods of one TDbcAcqTask */
#define DBC_ACQ_TASKS_MAX 32       /**< tasks of a TDbcAcqTaskList */
#define DBC_SCH_ITEMS_MAX 64       /**< device types, ids or contents of one scheme */
#define DBC_COM_SCHS_MAX 16        /**< schemes of a TDbcComAcqSchList */
#define DBC_EVT_SCHS_MAX 16        /**< schemes of a TDbcEvtAcqSchList */
#define DBC_TRANS_PACKETS_MAX 64   /**< packets of one TDbcTransContent */
#define DBC_TRANS_CONTENTS_MAX 64  /**< contents of one TDbcTransAcqSch */
#define DBC_TRANS_SCHS_MAX 4       /**< schemes of a TDbcTransAcqSchList */

#pragma pack(push, 1)

/** One frame to forward to a field device, every member as text. */
typedef struct TDbcTransTx {
  char szDestAddr[32];
  char szTimeOut[32];
  char szRecvTimeOut[32];
  char szByteTimeOut[32];
  char szPortNo[32];
  char szProtoType[32];
  char szbaud[32];
  char szPrio[32];
  char szTransData[32];
} TDbcTransTx;

/** Input of DBC_set_TransTxFrm (at most DBC_TRANS_TX_MAX frames). */
typedef struct TDbcTransTxList {
  int32_t nCount;
  TDbcTransTx frames[DBC_TRANS_TX_MAX];
} TDbcTransTxList;

/** Output of DBC_set_TransTxFrm: the device's answer frame. */
typedef struct TDbcTransRx {
  int32_t nReserved; /**< not written by the answer */
  char szSrcAddr[32];
  char szTransData[64];
} TDbcTransRx;

/** One acquisition file (metered point). */
typedef struct TDbcAcqFile {
  char szCfgSN[32];
  char szAcqAddr[32];
  char szPort[32];
  char szCommBaud[32];
  char szCommPSW[32];
  char szProType[32];
  char szDevType[32];
  char szWireType[32];
  char szRatedVolt[32];
  char szRatedCurr[32];
  char szCollectorAddr[32];
  char szAssetNum[32];
  char szRateCnt[32];
  char szPT[32];
  char szCT[32];
  char szAnnexInfo[32];
} TDbcAcqFile;

/** Input of DBC_set_AcqFiles; output of the file queries (first file only). */
typedef struct TDbcAcqFileList {
  int32_t nCount;
  TDbcAcqFile files[DBC_ACQ_FILES_MAX];
} TDbcAcqFileList;

/** A range of serial or scheme numbers, both ends included. */
typedef struct TDbcRange {
  char szStart[16];
  char szEnd[16];
} TDbcRange;

/** Ranges of serial or scheme numbers (at most DBC_ACQ_RANGES_MAX). */
typedef struct TDbcRangeList {
  int32_t nCount;
  TDbcRange ranges[DBC_ACQ_RANGES_MAX];
} TDbcRangeList;

/** A key of up to 15 characters (a port or an acquisition address). */
typedef struct TDbcKey16 {
  char szKey[16];
} TDbcKey16;

/** Keys of up to 15 characters (at most DBC_ACQ_KEYS_MAX). */
typedef struct TDbcKey16List {
  int32_t nCount;
  TDbcKey16 keys[DBC_ACQ_KEYS_MAX];
} TDbcKey16List;

/** A key of up to 63 characters (a mail address, task id, order number or
 * event). */
typedef struct TDbcKey64 {
  char szKey[64];
} TDbcKey64;

/** Keys of up to 63 characters (at most DBC_ACQ_KEYS_MAX). */
typedef struct TDbcKey64List {
  int32_t nCount;
  TDbcKey64 keys[DBC_ACQ_KEYS_MAX];
} TDbcKey64List;

/** One run period of an acquisition task. */
typedef struct TDbcAcqRun {
  char szStartTime[16];
  char szEnableEndTime[16];
} TDbcAcqRun;

/** One acquisition task; the runs are sent after the other members. */
typedef struct TDbcAcqTask {
  int32_t nRunCount; /**< 0 to DBC_ACQ_RUNS_MAX */
  TDbcAcqRun runs[DBC_ACQ_RUNS_MAX];
  char szTaskID[16];
  char szInvUnit[16];
  char szInvValue[16];
  char szDelayUnit[16];
  char szDelayValue[16];
  char szPrio[16];
  char szAcqSchType[16];
  char szAcqSchNo[16];
} TDbcAcqTask;

/** Input of DBC_set_AcqTask and output of DBC_get_acqtask (at most
 * DBC_ACQ_TASKS_MAX tasks). */
typedef struct TDbcAcqTaskList {
  int32_t nCount;
  TDbcAcqTask tasks[DBC_ACQ_TASKS_MAX];
} TDbcAcqTaskList;

/** A common acquisition scheme. */
typedef struct TDbcComAcqSch {
  char szSchNo[16];
  char szStoreDepth[16];
  char szAcqMode[16];
  char szAcqContent[64];
  char szAcqIDType[16];
  char szStoreTimeFlag[16];
  int32_t nDevTypeCount; /**< 0 to DBC_SCH_ITEMS_MAX */
  char szDevType[DBC_SCH_ITEMS_MAX][64];
  int32_t nAcqIDCount;   /**< 0 to DBC_SCH_ITEMS_MAX */
  char szAcqID[DBC_SCH_ITEMS_MAX][64];
} TDbcComAcqSch;

/** Input of DBC_set_ComAcqSchs and output of DBC_get_ComAcqSchs (at most
 * DBC_COM_SCHS_MAX). */
typedef struct TDbcComAcqSchList {
  int32_t nCount;
  TDbcComAcqSch schemes[DBC_COM_SCHS_MAX];
} TDbcComAcqSchList;

/** An event acquisition scheme. */
typedef struct TDbcEvtAcqSch {
  char szSchNo[16];
  char szAcqMode[16];
  char szIsNeedRpt[16];
  char szStoreDepth[64];
  int32_t nDevTypeCount; /**< 0 to DBC_SCH_ITEMS_MAX */
  char szDevType[DBC_SCH_ITEMS_MAX][64];
  int32_t nContentCount; /**< 0 to DBC_SCH_ITEMS_MAX */
  char szAcqContent[DBC_SCH_ITEMS_MAX][64];
} TDbcEvtAcqSch;

/** Input of DBC_set_EvtAcqSchs and output of DBC_get_EvtAcqSchs (at most
 * DBC_EVT_SCHS_MAX). */
typedef struct TDbcEvtAcqSchList {
  int32_t nCount;
  TDbcEvtAcqSch schemes[DBC_EVT_SCHS_MAX];
} TDbcEvtAcqSchList;

/** One packet of a transparent scheme. */
typedef struct TDbcTransPacket {
  char szPacketSN[16];
  char szContent[64];
} TDbcTransPacket;

/** The packets sent to one communication address. */
typedef struct TDbcTransContent {
  char szSN[16];
  char szComAddr[64];
  int32_t nPacketCount; /**< 0 to DBC_TRANS_PACKETS_MAX */
  TDbcTransPacket packets[DBC_TRANS_PACKETS_MAX];
} TDbcTransContent;

/** A transparent acquisition scheme (333140 bytes: allocate lists of these). */
typedef struct TDbcTransAcqSch {
  char szSchNo[16];
  char szStoreDepth[64];
  int32_t nContentCount; /**< 0 to DBC_TRANS_CONTENTS_MAX */
  TDbcTransContent contents[DBC_TRANS_CONTENTS_MAX];
} TDbcTransAcqSch;

/** Input of DBC_set_TransAcqSchs and output of DBC_get_TransAcqSchs (at most
 * DBC_TRANS_SCHS_MAX). */
typedef struct TDbcTransAcqSchList {
  int32_t nCount;
  TDbcTransAcqSch schemes[DBC_TRANS_SCHS_MAX];
} TDbcTransAcqSchList;

/** The status of a reporting task. */
typedef struct TDbcStatus {
  char szMailAddr[32];
  char szPort[32];
  char szTaskId[32];
  char szOrderNo[32];
  char szBody[64];
} TDbcStatus;

/** Output of the status queries (the first status found). */
typedef struct TDbcStatusResult {
  int32_t nReserved; /**< not written by the answer */
  char szMailAddr[32];
  char szPort[32];
  char szTaskId[32];
  char szOrderNo[32];
  char szBody[64];
} TDbcStatusResult;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcTransTx) == 288, "TDbcTransTx is 288 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcTransTxList) == 4 + 288 * DBC_TRANS_TX_MAX, "TDbcTransTxList layout");
TTU_STATIC_ASSERT(sizeof(TDbcTransRx) == 100, "TDbcTransRx is 100 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcAcqFile) == 512, "TDbcAcqFile is 512 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcAcqFileList) == 4 + 512 * DBC_ACQ_FILES_MAX, "TDbcAcqFileList layout");
TTU_STATIC_ASSERT(sizeof(TDbcRange) == 32, "TDbcRange is 32 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcRangeList) == 4 + 32 * DBC_ACQ_RANGES_MAX, "TDbcRangeList layout");
TTU_STATIC_ASSERT(sizeof(TDbcKey16List) == 4 + 16 * DBC_ACQ_KEYS_MAX, "TDbcKey16List layout");
TTU_STATIC_ASSERT(sizeof(TDbcKey64List) == 4 + 64 * DBC_ACQ_KEYS_MAX, "TDbcKey64List layout");
TTU_STATIC_ASSERT(sizeof(TDbcAcqRun) == 32, "TDbcAcqRun is 32 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcAcqTask) == 132 + 32 * DBC_ACQ_RUNS_MAX, "TDbcAcqTask layout");
TTU_STATIC_ASSERT(sizeof(TDbcAcqTaskList) == 4 + sizeof(TDbcAcqTask) * DBC_ACQ_TASKS_MAX,
                  "TDbcAcqTaskList layout");
TTU_STATIC_ASSERT(sizeof(TDbcComAcqSch) == 152 + 2 * 64 * DBC_SCH_ITEMS_MAX, "TDbcComAcqSch layout");
TTU_STATIC_ASSERT(sizeof(TDbcComAcqSchList) == 4 + sizeof(TDbcComAcqSch) * DBC_COM_SCHS_MAX,
                  "TDbcComAcqSchList layout");
TTU_STATIC_ASSERT(sizeof(TDbcEvtAcqSch) == 120 + 2 * 64 * DBC_SCH_ITEMS_MAX, "TDbcEvtAcqSch layout");
TTU_STATIC_ASSERT(sizeof(TDbcEvtAcqSchList) == 4 + sizeof(TDbcEvtAcqSch) * DBC_EVT_SCHS_MAX,
                  "TDbcEvtAcqSchList layout");
TTU_STATIC_ASSERT(sizeof(TDbcTransPacket) == 80, "TDbcTransPacket is 80 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcTransContent) == 84 + 80 * DBC_TRANS_PACKETS_MAX,
                  "TDbcTransContent layout");
TTU_STATIC_ASSERT(sizeof(TDbcTransAcqSch) == 84 + sizeof(TDbcTransContent) * DBC_TRANS_CONTENTS_MAX,
                  "TDbcTransAcqSch layout");
TTU_STATIC_ASSERT(sizeof(TDbcTransAcqSchList) == 4 + sizeof(TDbcTransAcqSch) * DBC_TRANS_SCHS_MAX,
                  "TDbcTransAcqSchList layout");
TTU_STATIC_ASSERT(sizeof(TDbcStatus) == 192, "TDbcStatus is 192 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcStatusResult) == 196, "TDbcStatusResult is 196 bytes");

/** Forwards the frames to the field device and returns its answer frame.
 * @param frames the frames
 * @param out receives "SrcAddr" and "TransData" of the answer's first entry
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_setTransTxFrm() error!\\n" */
TTU_API int DBC_set_TransTxFrm(const TDbcTransTxList *frames, TDbcTransRx *out, int timeoutMs);
/** Stores acquisition files (metered points).
 * @param files the files (at most DBC_ACQ_FILES_MAX)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_setAcqFiles() error!\\n" */
TTU_API int DBC_set_AcqFiles(const TDbcAcqFileList *files, int timeoutMs);
/** The acquisition file of the serial-number ranges. The answer's first file
 * goes to out->files[0]; out->nCount is not written and szRateCnt is not read.
 * @param ranges the ranges
 * @param out receives the first file
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_setAcqFiles() error!\\n" */
TTU_API int DBC_get_AcqFiles_1(const TDbcRangeList *ranges, TDbcAcqFileList *out, int timeoutMs);
/** The acquisition file of the ports, as DBC_get_AcqFiles_1.
 * @param ports the ports
 * @param out receives the first file
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_setAcqFiles2() error!\\n" */
TTU_API int DBC_get_AcqFiles_2(const TDbcKey16List *ports, TDbcAcqFileList *out, int timeoutMs);
/** The acquisition file of the acquisition addresses, as DBC_get_AcqFiles_1.
 * @param addrs the addresses
 * @param out receives the first file
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_setAcqFiles2() error!\\n" */
TTU_API int DBC_get_AcqFiles_3(const TDbcKey16List *addrs, TDbcAcqFileList *out, int timeoutMs);
/** Deletes the acquisition files of the serial-number ranges.
 * @param ranges the ranges
 * @param unused not written
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_delAcqFiles1() error!\\n" */
TTU_API int DBC_del_AcqFiles_1(const TDbcRangeList *ranges, void *unused, int timeoutMs);
/** Deletes the acquisition files of the ports.
 * @param ports the ports
 * @param unused not written
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_delAcqFiles2() error!\\n" */
TTU_API int DBC_del_AcqFiles_2(const TDbcKey16List *ports, void *unused, int timeoutMs);
/** Stores acquisition tasks; each task's runs are sent after its other members.
 * @param tasks the tasks
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_set_AcqTask() error!\\n" */
TTU_API int DBC_set_AcqTask(const TDbcAcqTaskList *tasks, int timeoutMs);
/** The acquisition tasks of the ranges. The list is filled from its first
 * entry, nCount set after each entry (an answer without entries leaves it as it
 * was).
 * @param ranges the task-number ranges
 * @param out receives the tasks
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get_acqtask() error!\\n" */
TTU_API int DBC_get_acqtask(const TDbcRangeList *ranges, TDbcAcqTaskList *out, int timeoutMs);
/** Deletes the acquisition tasks of the ranges.
 * @param ranges the ranges
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_del_acqtask() error!\\n" */
TTU_API int DBC_del_acqtask(const TDbcRangeList *ranges, int timeoutMs);
/** Stores common acquisition schemes.
 * @param schemes the schemes
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_set_ComAcqSchs() error!\\n" */
TTU_API int DBC_set_ComAcqSchs(const TDbcComAcqSchList *schemes, int timeoutMs);
/** The common acquisition schemes of the ranges (filled as DBC_get_acqtask
 * fills).
 * @param ranges the scheme-number ranges
 * @param out receives the schemes
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get_ComAcqSchs() error!\\n" */
TTU_API int DBC_get_ComAcqSchs(const TDbcRangeList *ranges, TDbcComAcqSchList *out, int timeoutMs);
/** Deletes the common acquisition schemes of the ranges.
 * @param ranges the ranges
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_del_ComAcqSchs() error!\\n" */
TTU_API int DBC_del_ComAcqSchs(const TDbcRangeList *ranges, int timeoutMs);
/** Stores event acquisition schemes.
 * @param schemes the schemes
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_set_EvtAcqSchs() error!\\n" */
TTU_API int DBC_set_EvtAcqSchs(const TDbcEvtAcqSchList *schemes, int timeoutMs);
/** The event acquisition schemes of the ranges (filled as DBC_get_acqtask
 * fills).
 * @param ranges the scheme-number ranges
 * @param out receives the schemes
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get_EvtAcqSchs() error!\\n" */
TTU_API int DBC_get_EvtAcqSchs(const TDbcRangeList *ranges, TDbcEvtAcqSchList *out, int timeoutMs);
/** Deletes the event acquisition schemes of the ranges.
 * @param ranges the ranges
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_del_EvtAcqSchs() error!\\n" */
TTU_API int DBC_del_EvtAcqSchs(const TDbcRangeList *ranges, int timeoutMs);
/** Stores transparent acquisition schemes.
 * @param schemes the schemes (allocate the list: each scheme is 333140 bytes)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_set_TransAcqSchs() error!\\n" */
TTU_API int DBC_set_TransAcqSchs(const TDbcTransAcqSchList *schemes, int timeoutMs);
/** The transparent acquisition schemes of the ranges (filled as DBC_get_acqtask
 * fills).
 * @param ranges the scheme-number ranges
 * @param out receives the schemes (allocate it: see TDbcTransAcqSch)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get_TransAcqSchs() error!\\n" */
TTU_API int DBC_get_TransAcqSchs(const TDbcRangeList *ranges, TDbcTransAcqSchList *out,
                                 int timeoutMs);
/** Deletes the transparent acquisition schemes of the ranges.
 * @param ranges the ranges
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_del_TransAcqSchs() error!\\n" */
TTU_API int DBC_del_TransAcqSchs(const TDbcRangeList *ranges, int timeoutMs);
/** Stores the status of a reporting task.
 * @param status the status
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_set_statusArray() error!\\n" */
TTU_API int DBC_set_statusArray(const TDbcStatus *status, int timeoutMs);
/** The status of a reporting task by mail address.
 * @param mailAddrs the mail addresses
 * @param out receives the first status found
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get_statusArray() error!\\n" */
TTU_API int DBC_get1_statusArray(const TDbcKey64List *mailAddrs, TDbcStatusResult *out,
                                 int timeoutMs);
/** The status of a reporting task by task id.
 * @param taskIds the task ids
 * @param out receives the first status found
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get2_statusArray() error!\\n" */
TTU_API int DBC_get2_statusArray(const TDbcKey64List *taskIds, TDbcStatusResult *out,
                                 int timeoutMs);
/** The status of a reporting task by order number.
 * @param orderNos the order numbers
 * @param out receives the first status found
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered (a "body" list); -1 not connected, not sent or answered
 *         without one; -2 no answer in time. Error line "[APP]
 * DBC_get3_statusArray() error!\\n" */
TTU_API int DBC_get3_statusArray(const TDbcKey64List *orderNos, TDbcStatusResult *out,
                                 int timeoutMs);
/** Subscribes to the event reports named.
 * @param events the event names
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_subevtrpt() error!\\n" */
TTU_API int DBC_set_SubEvtRpt(const TDbcKey64List *events, int timeoutMs);

/** @} */

/** @name Notifications and SOE requests */
/** @{ */
/* Notifications are published without waiting for anything; the kinds an app
 * registered a callback for are handed to it on the receive thread of the
 * data-center connection (see the file comment). The texts and records a
 * callback receives live only until it returns: copy what is kept. */

#define DBC_NOTIFY_PAIRS_MAX 128   /**< pairs of a TDbcParamNotify */

#pragma pack(push, 1)

/** One name/value pair of a parameter notification. */
typedef struct TDbcNameValue {
  char szName[64];
  char szValue[64];
} TDbcNameValue;

/** What the read-parameter and write-parameter callbacks receive. */
typedef struct TDbcParamNotify {
  int32_t bIsResponse; /**< 1 when "type" is "response" */
  int32_t nCount;      /**< 0 to DBC_NOTIFY_PAIRS_MAX */
  TDbcNameValue items[DBC_NOTIFY_PAIRS_MAX];
} TDbcParamNotify;

/** What the device-control callback receives. */
typedef struct TDbcDevCtrl {
  int32_t bIsResponse;
  char szModel[64];
  char szDev[64];
  char szCmdObj[64];
  char szCmdCode[64];
  int32_t nResultCode;
} TDbcDevCtrl;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcNameValue) == 128, "TDbcNameValue is 128 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcParamNotify) == 8 + 128 * DBC_NOTIFY_PAIRS_MAX,
                  "TDbcParamNotify layout");
TTU_STATIC_ASSERT(sizeof(TDbcDevCtrl) == 264, "TDbcDevCtrl is 264 bytes");

/** Callback of a "parameter" notification (another app changed a device's
 * parameters); runs on the connection's receive thread, the texts valid until
 * it returns.
 * @param model the topic's sixth level
 * @param dev the topic's seventh level */
typedef void (*TDbcParamChangedFunc)(const char *model, const char *dev);
/** Callback of a "parameter_read" or "parameter_write" notification; runs
 * on the connection's receive thread, the texts and the record valid until it
 * returns.
 * @param model the topic's sixth level
 * @param dev the topic's seventh level
 * @param notify the pairs, and whether it is a request or a response */
typedef void (*TDbcParamNotifyFunc)(const char *model, const char *dev, TDbcParamNotify *notify);
/** Callback of a "control" notification; runs on the connection's receive
 * thread, the record valid until it returns.
 * @param ctrl the model, device, command object and code, and for a response
 *        its result code */
typedef void (*TDbcDevCtrlFunc)(TDbcDevCtrl *ctrl);

/** The "parameter" callback (DBC_SetParamNotifyFunPtr). */
TTU_API extern TDbcParamChangedFunc g_Func_NotifyParamChanged;
/** The "parameter_read" callback (DBC_SetParamReadNotifyFunPtr). */
TTU_API extern TDbcParamNotifyFunc g_Func_NotifyParamRead;
/** The "parameter_write" callback (DBC_SetParamWriteNotifyFunPtr). */
TTU_API extern TDbcParamNotifyFunc g_Func_NotifyParamWrite;
/** The "control" callback (DBC_SetDevCtrlNotifyFunPtr). */
TTU_API extern TDbcDevCtrlFunc g_Func_NotifyDevCtrl;

/** Registers the callback of "parameter" notifications; safe from any thread.
 * @param fn the callback; null unregisters */
TTU_API void DBC_SetParamNotifyFunPtr(TDbcParamChangedFunc fn);
/** Registers the callback of "parameter_read" notifications; safe from any
 * thread.
 * @param fn the callback; null unregisters */
TTU_API void DBC_SetParamReadNotifyFunPtr(TDbcParamNotifyFunc fn);
/** Registers the callback of "parameter_write" notifications; safe from any
 * thread.
 * @param fn the callback; null unregisters */
TTU_API void DBC_SetParamWriteNotifyFunPtr(TDbcParamNotifyFunc fn);
/** Registers the callback of "control" notifications; safe from any thread.
 * @param fn the callback; null unregisters */
TTU_API void DBC_SetDevCtrlNotifyFunPtr(TDbcDevCtrlFunc fn);

/** Tells other apps that a device's parameters changed: publishes an empty body
 * without waiting, on the topic of levels APP, "notify", "event", "*",
 * "parameter", model, dev (APP: DBC_APP_NAME).
 * @param model the model
 * @param dev the device
 * @return 0 published; -1 not connected (no line), model or dev null, or the
 *         publish failed. Error line "[APP] DBC_NotifyParamChanged() error!\\n" */
TTU_API int DBC_NotifyParamChanged(const char *model, const char *dev);
/** Asks another app to read a device's parameters: publishes "type"
 * "request" and the pairs ("name", "value") without waiting, on the topic of
 * levels APP, "notify", "event", "*", "parameter_read", model, dev.
 * @param model the model
 * @param dev the device
 * @param pairs the pairs (may be null when count is 0)
 * @param count their number (negative: none)
 * @return 0 published; -1 not connected (no line), model or dev null, or the
 *         publish failed. Error line "[APP] DBC_NotifyReadDevParam() error!\\n" */
TTU_API int DBC_NotifyReadDevParam(const char *model, const char *dev, const TDbcNameValue *pairs,
                                   int count);
/** As DBC_NotifyReadDevParam with "type" "response": the answer to a read
 * request.
 * @param model the model
 * @param dev the device
 * @param pairs the pairs read
 * @param count their number
 * @return 0 published; -1 not connected (no line), model or dev null, or the
 *         publish failed. Error line "[APP] DBC_NotifyReadDevParam()
 * error!\\n" */
TTU_API int DBC_NotifyReadDevParamResp(const char *model, const char *dev,
                                       const TDbcNameValue *pairs, int count);
/** Asks another app to write a device's parameters, as DBC_NotifyReadDevParam
 * on "parameter_write".
 * @param model the model
 * @param dev the device
 * @param pairs the pairs to write
 * @param count their number
 * @return 0 published; -1 not connected (no line), model or dev null, or the
 *         publish failed. Error line "[APP] DBC_NotifyWriteDevParam()
 * error!\\n" */
TTU_API int DBC_NotifyWriteDevParam(const char *model, const char *dev, const TDbcNameValue *pairs,
                                    int count);
/** As DBC_NotifyWriteDevParam with "type" "response".
 * @param model the model
 * @param dev the device
 * @param pairs the pairs written
 * @param count their number
 * @return 0 published; -1 not connected (no line), model or dev null, or the
 *         publish failed. Error line "[APP] DBC_NotifyWriteDevParam()
 * error!\\n" */
TTU_API int DBC_NotifyWriteDevParamResp(const char *model, const char *dev,
                                        const TDbcNameValue *pairs, int count);
/** Sends a device-control request to another app: "type" "request" and
 * "body" {"cmd_obj", "cmd_code"}, on the topic of levels APP, "notify",
 * "event", "*", "control", model, dev.
 * @param model the model
 * @param dev the device
 * @param cmdObj the command object (null: nothing sent, -1)
 * @param cmdCode the command code (null: nothing sent, -1)
 * @return 0 published; -1 not connected (no line), model or dev null, or the
 *         publish failed. Error line "[APP] DBC_NotifyDevCtrl() error!\\n" */
TTU_API int DBC_NotifyDevCtrl(const char *model, const char *dev, const char *cmdObj,
                              const char *cmdCode);
/** Answers a device-control request: as DBC_NotifyDevCtrl with "type"
 * "response" and the number "result_code".
 * @param model the model
 * @param dev the device
 * @param cmdObj the command object
 * @param cmdCode the command code
 * @param resultCode the result
 * @return 0 published; -1 not connected (no line), model or dev null, or the
 *         publish failed. Error line "[APP] DBC_NotifyDevCtrl() error!\\n" */
TTU_API int DBC_NotifyDevCtrlResp(const char *model, const char *dev, const char *cmdObj,
                                  const char *cmdCode, int resultCode);

/** Reads the model (sixth level) and device (seventh level) of a notification
 * topic into 64-character fields (unterminated when full).
 * @param topic the topic
 * @param model receives the sixth level
 * @param dev receives the seventh level
 * @return 1 when the topic has more than two levels, else 0 (fields left alone) */
TTU_API int GetNotifyParamModelAndDev(const char *topic, char *model, char *dev);
/** Queues the SOE request of another app (what receiving mode does with each
 * arrival on "+/set/request/database/SOE"): each usable element of "body"
 * becomes a record of the SOE queues.
 * @param topic the request's topic
 * @param root the parsed request
 * @return the number of records queued */
TTU_API int OnSetDevSoeData(const char *topic, cJSON *root);

/** @} */

/** @name Information, statistics and file commands */
/** @{ */

#define DBC_DBINFO_APPS_MAX 64     /**< apps of a TDbcDbInfo */

#pragma pack(push, 1)

/** Bytes written to flash by one app (DBC_get_DBinfo). */
typedef struct TDbcAppFlash {
  char szAppName[64];
  char szWriteFlashSize[64];
} TDbcAppFlash;

/** Output of DBC_get_DBinfo. */
typedef struct TDbcDbInfo {
  char szRuntime[32];
  char szMemory[32];
  char szFlash[32];
  char szLoadSize[32];
  int32_t nCount; /**< apps filled, 0 to DBC_DBINFO_APPS_MAX */
  TDbcAppFlash apps[DBC_DBINFO_APPS_MAX];
} TDbcDbInfo;

/** Output of DBC_GetStatistics. */
typedef struct TDbcStatistics {
  char szPowerOnTime[32];
  uint32_t nApiCallCount;
  uint32_t nTotalTxBytes;
  uint32_t nTotalRxBytes;
  float fApiCallFreq;
} TDbcStatistics;

/** One directory entry of a file listing. */
typedef struct TDbcFileEntry {
  uint8_t bIsDir;
  int32_t nSize;
  char szTime[32]; /**< date and time joined by one blank */
  char szName[64];
} TDbcFileEntry;

#define DBC_FILE_ENTRIES_MAX 1024 /**< entries of a TDbcFileList */

/** Argument of DBC_GetFileList: szName is asked for; the answer sets nCount
 * (at most DBC_FILE_ENTRIES_MAX: a longer listing is cut) and pEntries, an
 * array from malloc that the caller releases with free whenever it is not
 * null (also after a refused listing). */
typedef struct TDbcFileList {
  char szName[128];
  int32_t nCount;
  TDbcFileEntry *pEntries;
} TDbcFileList;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TDbcAppFlash) == 128, "TDbcAppFlash is 128 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcDbInfo) == 132 + 128 * DBC_DBINFO_APPS_MAX, "TDbcDbInfo layout");
TTU_STATIC_ASSERT(sizeof(TDbcStatistics) == 48, "TDbcStatistics is 48 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcFileEntry) == 101, "TDbcFileEntry is 101 bytes");
TTU_STATIC_ASSERT(sizeof(TDbcFileList) == 132 + sizeof(void *), "TDbcFileList layout");

/** The data center's run time, memory, free flash, load size and flash bytes
 * written per app.
 * @param out receives the four texts of "body" (32 characters each) and up to
 *        DBC_DBINFO_APPS_MAX apps of "appstatus"
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 answered with "appstatus"; -1 not connected, not sent or answered
 *         without it ("mqtt getdb json packet error\\n"; the texts are filled
 *         anyway); -2 no answer in time. Error line "[APP] DBC_getDBinfo()
 * error!\\n" */
TTU_API int DBC_get_DBinfo(TDbcDbInfo *out, int timeoutMs);
/** The data center's statistics: power-on time, API calls, bytes sent and
 * received, calls per second.
 * @param out receives the members of "body" (also when the status refuses)
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once,
 *        record not filled
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_GetStatistics() error!\\n" */
TTU_API int DBC_GetStatistics(TDbcStatistics *out, int timeoutMs);
/** Lists a directory of the data center's storage; the answer's entries ("ls
 * -l" lines) are parsed into allocated TDbcFileEntry records.
 * @param list szName is the directory asked for; receives nCount and
 *        pEntries (from malloc: free it whenever it is not null, also after a
 *        refused listing). An answer overwrites pEntries without freeing
 *        what it held: set it to null (freeing an earlier listing) before
 *        the call; unanswered, or with a time-out of 0 or less, it stays as
 *        it was
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_GetFileList() error!\\n" */
TTU_API int DBC_GetFileList(TDbcFileList *list, int timeoutMs);
/** Removes a file of the data center's storage.
 * @param name the file
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_RemoveFile() error!\\n" */
TTU_API int DBC_RemoveFile(const char *name, int timeoutMs);
/** Renames a file of the data center's storage.
 * @param name the file
 * @param newName its new name
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 0 at once
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no
 *         answer in time. Error line "[APP] DBC_RenameFile() error!\\n" */
TTU_API int DBC_RenameFile(const char *name, const char *newName, int timeoutMs);

/** @} */

/** @name Exchange internals, exported for the library's other subsystems */
/** @{ */

/* These serve the library's own request exchanges and the SOE forwarding
 * task; apps use the service calls above. None of them waits unless it says
 * so, and none takes the client lock unless it says so. */

/** Makes the request topic of a data-center service,
 * "<app>/dataCenter/JSON/<kind>/request/<name>" with the client's app name
 * (ids 13 and 14: ".../<model>/<dev>" of a report and
 * "<app>/Broadcast/JSON/report/notification/<model>/<dev>").
 * @param client the client whose app name is used (sDbcClient)
 * @param id the service id of the request
 * @param out receives the topic, cut to size - 1 characters (at most 255)
 *        and terminated; size 0 writes nothing
 * @param size the size of out in bytes
 * @param modelDev for ids 13 and 14: two consecutive 64-character fields,
 *        model first (read whole, each may be unterminated); else ignored
 * @return 0 made; -1 client or out null, size negative, an unknown id, or
 *         modelDev null where it is needed ("DBC_generate_publish_message_topic()
 *         error!!!", no line end) */
TTU_API int s_generate_publish_message_topic(TDbcClient *client, int id, char *out, int size,
                                             const char *modelDev);
/** Makes a fresh message token, "<seconds>_<random number>", cut to fit.
 * @param out receives the terminated token
 * @param size the size of out in bytes
 * @return 0 made; -1 out null or size 0 or less
 *         ("s_DBC_generate_message_token() error!!!", no line end) */
TTU_API int s_generate_message_token(char *out, int size);
/** Makes the local time as "YYYY-MM-DDThh:mm:ss.mmm+0800", cut to fit.
 * @param out receives the terminated text; null writes nothing
 * @param size the size of out in bytes (0 or less writes nothing)
 * @return 0, also when nothing was written */
TTU_API int s_generate_timestamp(char *out, int size);
/** Publishes one message on the data-center connection and waits up to 3 s
 * for the client library to complete it (trans mode puts its two levels in
 * front of the topic). Serialised with the other publishes by a short lock of
 * its own, not the client lock, so a receive-thread callback may call it.
 * @param client the client (sDbcClient)
 * @param topic the topic
 * @param qos the MQTT quality of service
 * @param payload the bytes to send (read during the call only)
 * @param length their number
 * @param retained non-zero asks the broker to retain the message
 * @return 0 published and completed; -1 not connected ("s_DBC_PublishMqttMsg:
 *         NOT CONNECTED."), client or topic null, or the publish failed or
 *         did not complete in time ("MQTTClient_waitForCompletion: FAIL!!! ") */
TTU_API int s_DBC_PublishMqttMsg(TDbcClient *client, const char *topic, int qos,
                                 const void *payload, int length, int retained);
/** Makes the request text {"token", "timestamp", "body": []} of the services
 * that send no data.
 * @param token the message token (null: no text is made)
 * @param timestamp the timestamp (null: the member is left out)
 * @return the text, allocated by the JSON library: release it with cJSON_free;
 *         null when token is null or memory runs out */
TTU_API char *s_make_request_body_null_json_string(const char *token, const char *timestamp);
/** Finds the row of sCallbackHandlerTable for a service id.
 * @param id the service id
 * @return the row (owned by the table); null for an id without one */
TTU_API TDbcCallbackItem *s_get_callback_item_by_id(int id);
/** Attaches a caller to the row of a service id before its request is sent:
 * clears tag and slot, stores id, param and out in them (nResult -1, not
 * answered) and points the row at them. The token to wait for is given to
 * s_wait_callback_respone, which must follow on the same thread and detaches
 * the row again; an answer arriving before that wait goes the no-caller way.
 * Hold the client lock across both, as the exchanges do.
 * @param id the service id
 * @param tag the caller's tag (tag and slot null: the row is detached)
 * @param slot the caller's slot
 * @param param the parameter the answer handler receives in tag
 * @param out the output record the answer handler fills (may be null) */
TTU_API void s_set_callback_item_param(int id, TDbcReqTag *tag, TDbcRespSlot *slot, int param,
                                       void *out);
/** Waits until the answer that carries token has been handled into slot, or
 * the time-out has passed, then detaches the row (after this no answer
 * touches tag, slot or out).
 * @param id the service id
 * @param slot the slot attached by s_set_callback_item_param
 * @param token the request's token (64 characters count)
 * @param timeoutMs the longest wait in ms; 0 or less looks once
 * @param result receives the same code as the return (may be null)
 * @return the handler's result for the answer (0 accepted, -1 refused or
 *         unusable) when it was handled; -2 when not (no answer in time, or
 *         slot or token null) */
TTU_API int s_wait_callback_respone(int id, TDbcRespSlot *slot, const char *token, int timeoutMs,
                                    int *result);
/** Tells whether an answer accepts its request.
 * @param root the parsed answer (may be null)
 * @return 1 when its "status" is "OK" in any letter case, else 0 */
TTU_API int check_database_respone_ok(cJSON *root);
/** Matches a topic against a subscription filter: "+" stands for one level
 * of one or more characters (not an empty one), "#" for the rest of the topic;
 * only the first 255 characters of the topic count.
 * @param filter the filter
 * @param topic the topic
 * @return 1 when they match; 0 when not or either is null */
TTU_API int s_mqtt_topic_eaqul(const char *filter, const char *topic);
/** The body of the task "t_dbcMQTT" that DBC_mqtt_init starts: creates the
 * MQTT client (exit(-1) when it cannot), connects, subscribes and watches the
 * connection until DBC_disconnect, as described there. Not to be called by
 * apps.
 * @param arg unused
 * @return null when the task ends */
TTU_API void *sThread_dbc_mqtt(void *arg);
/** The client library's arrival callback, run on its receive thread: parses
 * the payload (an unparsable one is handed on as null and dropped), strips
 * the trans-mode levels (dropping an arrival without them), hands the message
 * to _DBC_MqttRecvCallback and frees message and topic. Arrivals after the
 * teardown began are only freed.
 * @param context unused
 * @param topicName the topic (terminated; freed here)
 * @param topicLen unused
 * @param message the MQTTClient_message (freed here)
 * @return 1: the message is consumed */
TTU_API int msgarrvd(void *context, char *topicName, int topicLen, void *message);
/** The client library's connection-loss callback: sets the running state to
 * 0, which wakes "t_dbcMQTT" to connect again; prints "\\nConnection lost\\n"
 * and the cause.
 * @param context unused
 * @param cause the cause, or null */
TTU_API void connlost(void *context, char *cause);
/** The client library's delivery callback: prints "Message with token value
 * %d delivery confirmed\\n".
 * @param context unused
 * @param token the delivery token */
TTU_API void delivered(void *context, int token);
/** Dispatches one arrival, on the receive thread: another app's SOE request
 * (in receiving mode) goes to the SOE queues, the four notification kinds to
 * their callbacks, everything else to the matching rows of
 * sCallbackHandlerTable (an answer fills a waiting caller's record only when
 * it carries that caller's token).
 * @param topic the topic without trans-mode levels
 * @param root the parsed message (null: dropped)
 * @return 0 */
TTU_API int _DBC_MqttRecvCallback(const char *topic, cJSON *root);
/** Subscribes the live connection to other apps' SOE requests
 * ("+/set/request/database/SOE"; sets g_bSetSoeSub when done). Takes the
 * client lock.
 * @return 0 subscribed; the client library's error code otherwise (also when
 *         there is no connection) */
TTU_API int SubDatabaseSOETitle(void);
/** Subscribes the live connection to the four notification kinds. Takes the
 * client lock.
 * @return the client library's code of the last subscription (0 done) */
TTU_API int SubNotifyParamChangeTitle(void);
/** The answer handler of the version service (row 0): fills the waiting
 * caller's TDbcVersion from "version" and "Compatible".
 * @param topic the answer's topic
 * @param root the parsed answer
 * @param tag the waiting caller's tag, or null
 * @param slot the waiting caller's slot, or null
 * @return 0 */
TTU_API int32_t s_database_getversion_handler(const char *topic, cJSON *root, TDbcReqTag *tag,
                                              TDbcRespSlot *slot);

/** How a request exchange ended, for callers that must tell a refusal from a
 * transport failure (both give -1). */
typedef enum TDbcOutcome {
  DBC_OUTCOME_ACCEPTED = 0,       /**< accepted (time-out <= 0: published) */
  DBC_OUTCOME_NOT_CONNECTED = 1,  /**< not connected, nothing published */
  DBC_OUTCOME_NOT_BUILT = 2,      /**< topic, token, timestamp or body not made */
  DBC_OUTCOME_PUBLISH_FAILED = 3, /**< the publish failed */
  DBC_OUTCOME_REFUSED = 4,        /**< answered, and the answer was refused */
  DBC_OUTCOME_NO_ANSWER = 5       /**< no answer within the time-out */
} TDbcOutcome;

/** 1 for the outcomes after which the same request may succeed later (not
 * connected, publish failed, no answer), else 0. */
TTU_API int s_outcome_is_transport_failure(TDbcOutcome outcome);

struct TSoe;
/** Stores one queued SOE record in the data center as RDB_AddActSoeToDB
 * (action non-zero) or RDB_AddDiSoeToDB does: one exchange with a 1 s
 * time-out on the calling thread. Result 0, -1 or -2 as theirs; *outcome
 * (when given) receives how the exchange ended. Used by the SOE forwarding
 * task.
 * @param soe the queued record
 * @param action non-zero for an action SOE, 0 for a DI SOE
 * @param outcome receives how the exchange ended (may be null)
 * @return 0 accepted; -1 not connected, not sent or refused; -2 no answer */
TTU_API int s_send_queued_soe(const struct TSoe *soe, int action, TDbcOutcome *outcome);

/** Sleeps until the data-center client is connected (running state 1) or
 * timeoutMs ms have passed (negative: no limit); 1 when connected, else 0.
 * Used by the SOE forwarding task while the client is not connected. */
TTU_API int s_wait_dbc_connected(int timeoutMs);

/** @} */

TTU_EXTERN_C_END

#endif
