/* Data-center client: the library's own MQTT connection to the terminal's
 * data center, its request exchange and the data-center service calls.
 * Calls return 0 on success, -1 when not sent or rejected, -2 on time-out. */
#ifndef TTUAPP_DBC_H
#define TTUAPP_DBC_H

#include <stdint.h>

#include <cjson/cJSON.h>

#include "export.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

#define DBC_LIB_VERSION "SCU 2.0.7"
#define DBC_HANDLER_ROWS 50

#pragma pack(push, 1)

/* What the app passes to DBC_mqtt_init. */
typedef struct TDbcInitParam {
  char szIpAddr[32];
  char szAppName[64];
  int32_t nDebugLevel;  /* bit 0 traces publishes, bit 1 arrivals */
} TDbcInitParam;

/* The process's one data-center client (sDbcClient). */
typedef struct TDbcClient {
  char szAppName[32];
  char szServerUri[256];
  char szClientId[64];
  void *hMqtt;
  void (*pfnConnLost)(void *context, char *cause);
  int (*pfnMsgArrived)(void *context, char *topicName, int topicLen, void *message);
  void (*pfnDelivered)(void *context, int token);
  OslSem *hLock;
  int32_t nRunState;  /* 1 while connected */
} TDbcClient;

/* The caller's tag for one exchange. */
typedef struct TDbcReqTag {
  int32_t nId;
  int32_t nParam;
} TDbcReqTag;

/* The caller's response slot for one exchange. */
typedef struct TDbcRespSlot {
  char szToken[64];
  int32_t nResult;
  int32_t bAnswered;
  void *pOut;
} TDbcRespSlot;

typedef int32_t (*TDbcRespHandler)(const char *topic, cJSON *root, TDbcReqTag *tag,
                                   TDbcRespSlot *slot);

/* One row of sCallbackHandlerTable. */
typedef struct TDbcCallbackItem {
  int32_t nId;
  const char *szTopic;
  TDbcRespHandler pfnHandler;
  TDbcReqTag *pReq;
  TDbcRespSlot *pResp;
} TDbcCallbackItem;

/* Output of DBC_get_version. */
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

/* ---- Module globals ---------------------------------------------------- */

TTU_API extern char DBC_SRV_ADDRESS[64];
TTU_API extern char DBC_APP_NAME[64];
TTU_API extern char g_strTTUId[64];
TTU_API extern char g_strUserId[64];
TTU_API extern int g_bUseTrans;
TTU_API extern int g_nGlobalTimout;
TTU_API extern int g_nDebugLevel;
TTU_API extern int g_bDBC_Exit_request;
TTU_API extern int g_bSetSoeSubReq;
TTU_API extern int g_bSetSoeSub;
TTU_API extern TDbcClient sDbcClient;
TTU_API extern TDbcCallbackItem sCallbackHandlerTable[DBC_HANDLER_ROWS + 1];

/* ---- Configuration and life cycle -------------------------------------- */

TTU_API int DBC_mqtt_init(const TDbcInitParam *param);
TTU_API void DBC_set_appname(const char *name);
TTU_API void DBC_set_mqttaddr(const char *address);
TTU_API void DBC_SetTtuUser(const char *ttuId, const char *userId);
TTU_API void DBC_SetRunMode(int mode);
TTU_API int DBC_SetGlobalTimeout(int milliseconds);
TTU_API int DBC_GetGlobalTimeout(void);
TTU_API int DBC_get_runningstate(void);
TTU_API void DBC_disconnect(void);
TTU_API void DBC_PrintMQTTVersion(void);
TTU_API TDbcClient *get_dbc_client_struct(void);
TTU_API void SetSubDatabaseSOE(void);

/* ---- Services ---------------------------------------------------------- */

TTU_API int DBC_get_version(TDbcVersion *version, int timeoutMs);

/* ---- Models ------------------------------------------------------------ */

/* ---- Device registration ----------------------------------------------- */

/* ---- Parameters -------------------------------------------------------- */

/* ---- Real-time data and reports ---------------------------------------- */

/* ---- SOE and history --------------------------------------------------- */

/* ---- Acquisition configuration ----------------------------------------- */

/* ---- Notifications and SOE requests ------------------------------------ */

/* ---- Information, statistics and file commands ------------------------- */

/* ---- Exchange internals, exported for the library's other subsystems ---- */

/* modelDev: two consecutive 64-char texts, model first (ids 13 and 14 only). */
TTU_API int s_generate_publish_message_topic(TDbcClient *client, int id, char *out, int size,
                                             const char *modelDev);
TTU_API int s_generate_message_token(char *out, int size);
TTU_API int s_generate_timestamp(char *out, int size);
TTU_API int s_DBC_PublishMqttMsg(TDbcClient *client, const char *topic, int qos,
                                 const void *payload, int length, int retained);
TTU_API char *s_make_request_body_null_json_string(const char *token, const char *timestamp);
TTU_API TDbcCallbackItem *s_get_callback_item_by_id(int id);
TTU_API void s_set_callback_item_param(int id, TDbcReqTag *tag, TDbcRespSlot *slot, int param,
                                       void *out);
TTU_API int s_wait_callback_respone(int id, TDbcRespSlot *slot, const char *token, int timeoutMs,
                                    int *result);
TTU_API int check_database_respone_ok(cJSON *root);
TTU_API int s_mqtt_topic_eaqul(const char *filter, const char *topic);
TTU_API void *sThread_dbc_mqtt(void *arg);
TTU_API int msgarrvd(void *context, char *topicName, int topicLen, void *message);
TTU_API void connlost(void *context, char *cause);
TTU_API void delivered(void *context, int token);
TTU_API int _DBC_MqttRecvCallback(const char *topic, cJSON *root);
TTU_API int SubDatabaseSOETitle(void);
TTU_API int SubNotifyParamChangeTitle(void);
TTU_API int32_t s_database_getversion_handler(const char *topic, cJSON *root, TDbcReqTag *tag,
                                              TDbcRespSlot *slot);

TTU_EXTERN_C_END

#endif
