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

#define DBC_MODEL_SCHEMA_MAX 256   /* names in a TDbcModelSchema */
#define DBC_MODEL_ITEMS_MAX 512    /* items in a TDbcModel */
#define DBC_CHILD_ITEMS_MAX 16     /* selections in a TDbcChildModel */
#define DBC_CHILD_NAMES_MAX 128    /* point names in one selection */

#pragma pack(push, 1)

/* Output of DBC_get_modelschema: the model names the data center knows. */
typedef struct TDbcModelSchema {
  int32_t nCount;
  char szName[DBC_MODEL_SCHEMA_MAX][32];
} TDbcModelSchema;

/* One data item (point) of a model. */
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

/* A whole model: input of DBC_set_model, output of DBC_get_model. */
typedef struct TDbcModel {
  char szModel[64];
  int32_t nCount;
  TDbcModelItem items[DBC_MODEL_ITEMS_MAX];
} TDbcModel;

/* Output of DBC_get_model_v2; pItems is released with DBC_free_model_v2. */
typedef struct TDbcModelV2 {
  char szModel[64];
  int32_t nCount;
  TDbcModelItem *pItems;
} TDbcModelV2;

/* One selection of a child model: szTotalCall "1" selects every point. */
typedef struct TDbcChildModelItem {
  char szKey[64];
  char szValue[64];
  char szTotalCall[6];
  int32_t nNameCount;
  char szNames[DBC_CHILD_NAMES_MAX][64];
} TDbcChildModelItem;

/* Input of DBC_set_childmode. */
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

TTU_API int DBC_get_modelschema(TDbcModelSchema *schema, int timeoutMs);
TTU_API int DBC_get_model(const char *model, TDbcModel *out, int timeoutMs);
TTU_API int DBC_get_model_v2(const char *model, TDbcModelV2 *out, int timeoutMs);
/* Frees pItems and leaves the record empty (null pointer, count 0). */
TTU_API int DBC_free_model_v2(TDbcModelV2 *model);
TTU_API int DBC_delete_model(const char *model, int timeoutMs);
TTU_API int DBC_set_model(const TDbcModel *model, int timeoutMs);
/* Sends the JSON text as it is; token is the one the text carries. */
TTU_API int DBC_set_model_bystring(const char *text, const char *token, int timeoutMs);
/* The file holds one JSON object of less than 2 MiB; it is sent with its
 * "version" member dropped and a token and timestamp added. */
TTU_API int DBC_setmodel_byfile(const char *path, int timeoutMs);
TTU_API int DBC_set_childmode(const TDbcChildModel *model, int timeoutMs);
TTU_API int DBC_delete_childmode(const char *name, int timeoutMs);

/* ---- Device registration ----------------------------------------------- */

#define DBC_REG_GROUPS_MAX 16      /* model/port groups in a TDbcRegister */
#define DBC_REG_DEVS_MAX 128       /* devices in one TDbcRegEntry */
#define DBC_ATTACH_APPS_MAX 16     /* apps in a TDbcAttach */
#define DBC_ATTACH_DEVS_MAX 64     /* devices in one TDbcAttachApp */
#define DBC_DEVLIST104_LISTS_MAX 2 /* lists in a TDbcDevList104Req */
#define DBC_DEVLIST104_DEVS_MAX 512 /* devices in one list, and acks in a result */

#pragma pack(push, 1)

/* A device as the app describes it (register, unregister, GUID lookup). */
typedef struct TDbcDevInfo {
  char szModel[64];
  char szPort[32];
  char szAddr[64];
  char szDesc[64];
  char szManuID[32];
  int32_t nIsReport;  /* 0 no, any other value yes */
  char szManuName[64];
  char szProType[64];
  char szDeviceType[64];
  char szNodeID[64];
  char szProductID[64];
} TDbcDevInfo;

/* Output of DBC_get_guid. */
typedef struct TDbcGuid {
  char szDev[64];
  char szGuid[64];
} TDbcGuid;

/* One registered device of a register listing. */
typedef struct TDbcRegDev {
  char szAppName[64];
  char szAddr[64];
  char szDesc[64];
  char szDev[64];
  char szGuid[64];
  char szManuID[32];
  int32_t nIsReport;
} TDbcRegDev;

/* One model/port group of a register listing. */
typedef struct TDbcRegEntry {
  char szModel[64];
  char szPort[32];
  int32_t nCount;
  TDbcRegDev devs[DBC_REG_DEVS_MAX];
} TDbcRegEntry;

/* Output of DBC_get_register. */
typedef struct TDbcRegister {
  int32_t nCount;
  TDbcRegEntry entries[DBC_REG_GROUPS_MAX];
} TDbcRegister;

typedef struct TDbcRegEntryV2 {
  char szModel[64];
  char szPort[32];
  int32_t nCount;
  TDbcRegDev *pDevs;
} TDbcRegEntryV2;

/* Output of DBC_get_register_v2; released with DBC_free_register_v2. */
typedef struct TDbcRegisterV2 {
  int32_t nCount;
  TDbcRegEntryV2 *pEntries;
} TDbcRegisterV2;

/* One device attached to an app. */
typedef struct TDbcAttachDev {
  char szModel[64];
  char szPort[32];
  char szAddr[64];
  char szDesc[64];
  char szDev[64];
} TDbcAttachDev;

typedef struct TDbcAttachApp {
  char szAppName[64];
  int32_t nCount;
  TDbcAttachDev devs[DBC_ATTACH_DEVS_MAX];
} TDbcAttachApp;

/* Output of DBC_get_attachdevice. */
typedef struct TDbcAttach {
  int32_t nCount;
  TDbcAttachApp apps[DBC_ATTACH_APPS_MAX];
} TDbcAttach;

typedef struct TDbcAttachAppV2 {
  char szAppName[64];
  int32_t nCount;
  TDbcAttachDev *pDevs;
} TDbcAttachAppV2;

/* Output of DBC_get_attachdevice_v2; released with DBC_free_attachdevice_v2. */
typedef struct TDbcAttachV2 {
  int32_t nCount;
  TDbcAttachAppV2 *pApps;
} TDbcAttachV2;

/* One device of a 104 device list. */
typedef struct TDbcDevList104Dev {
  char szDevNo[8];
  char szPort[32];
  char szAddr[64];
  char szModel[64];
  char szDesc[64];
  char szProtocol[32];
} TDbcDevList104Dev;

typedef struct TDbcDevList104 {
  char szDevList[64];
  int32_t nCount;
  TDbcDevList104Dev devs[DBC_DEVLIST104_DEVS_MAX];
} TDbcDevList104;

/* Input of DBC_set_104Register. */
typedef struct TDbcDevList104Req {
  int32_t nCount;
  TDbcDevList104 lists[DBC_DEVLIST104_LISTS_MAX];
} TDbcDevList104Req;

/* One registered device of a 104 list, with the name the data center gave. */
typedef struct TDbcDevList104Ack {
  char szDevList[64];
  char szDevNo[8];
  char szDev[64];
} TDbcDevList104Ack;

/* Output of DBC_set_104Register. */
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

TTU_API int DBC_get_register(TDbcRegister *out, int timeoutMs);
TTU_API int DBC_get_register_v2(TDbcRegisterV2 *out, int timeoutMs);
/* Frees the arrays and leaves the record empty (null pointers, counts 0). */
TTU_API int DBC_free_register_v2(TDbcRegisterV2 *reg);
TTU_API int DBC_set_register(const TDbcDevInfo *dev, int timeoutMs);
TTU_API int DBC_set_unregister(const TDbcDevInfo *dev, int timeoutMs);
TTU_API int DBC_get_guid(const TDbcDevInfo *dev, TDbcGuid *out, int timeoutMs);
TTU_API int DBC_get_attachdevice(TDbcAttach *out, int timeoutMs);
TTU_API int DBC_get_attachdevice_v2(TDbcAttachV2 *out, int timeoutMs);
/* Frees the arrays and leaves the record empty; returns 1. */
TTU_API int DBC_free_attachdevice_v2(TDbcAttachV2 *attach);
TTU_API int DBC_set_104Register(const TDbcDevList104Req *req, TDbcDevList104Result *out,
                                int timeoutMs);
TTU_API int DBC_del_104Register(const char *devList, int timeoutMs);

/* ---- Parameters -------------------------------------------------------- */

#define DBC_PARAM_DEVS_MAX 2       /* devices in a TDbcParam */
#define DBC_PARAM_ITEMS_MAX 256    /* parameters of one TDbcParamDev */
#define DBC_698PARAM_ITEMS_MAX 128 /* items in a TDbc698Param */

#pragma pack(push, 1)

/* One parameter; the value travels as text. */
typedef struct TDbcParamItem {
  char szName[64];
  char szVal[64];
  char szDataType[16];
  char szUnit[32];
} TDbcParamItem;

/* The parameters of one device; szTotalCall "1" reads them all. */
typedef struct TDbcParamDev {
  char szDev[64];
  char szTotalCall[6];
  int32_t nCount;
  TDbcParamItem params[DBC_PARAM_ITEMS_MAX];
} TDbcParamDev;

/* Request and answer record of the parameter calls. */
typedef struct TDbcParam {
  int32_t nCount;
  TDbcParamDev devs[DBC_PARAM_DEVS_MAX];
} TDbcParam;

typedef struct TDbc698ParamItem {
  char szParaType[64];
  char szBody[64];
} TDbc698ParamItem;

/* Input of DBC_set_698Param. */
typedef struct TDbc698Param {
  int32_t nCount;
  char szSourType[32];
  TDbc698ParamItem items[DBC_698PARAM_ITEMS_MAX];
} TDbc698Param;

/* Input of DBC_get_698Param. */
typedef struct TDbc698Query {
  char szSourType[64];
  char szParaType[64];
} TDbc698Query;

/* Output of DBC_get_698Param. */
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

/* The answer fills szName, szVal and szDataType of each parameter (szUnit is
 * not read) and sets out->nCount to the devices it lists (an answer listing
 * none leaves it as it was). */
TTU_API int DBC_get_parameter(const TDbcParam *req, TDbcParam *out, int timeoutMs);
TTU_API int DBC_set_parameter(const TDbcParam *param, int timeoutMs);
TTU_API int DBC_delete_parameter(const TDbcParam *param, int timeoutMs);
TTU_API int DBC_set_698Param(const TDbc698Param *param, int timeoutMs);
TTU_API int DBC_get_698Param(const TDbc698Query *query, TDbc698Value *out, int timeoutMs);

/* ---- Real-time data and reports ---------------------------------------- */

#define DBC_RT_POINTS_MAX 512      /* points of one TDbcRtDev */
#define DBC_RT_DEVS_MAX 2          /* devices of a TDbcRtData */
#define DBC_RT_NAMES_SENT_MAX 1024 /* point names a read sends per device */
#define DBC_REPORT_ITEMS_MAX 256   /* items of a TDbcActiveReport */
#define DBC_FREEZE_VALUES_MAX 256  /* values of one TDbcFreezeRecord */
#define DBC_FREEZE_RECORDS_MAX 8   /* records of a TDbcFreezeReport */
#define DBC_CHANGE_ITEMS_MAX 256   /* items of a TDbcChangeReport */
#define DBC_SUB_NAMES_MAX 128      /* point names of one TDbcSubDev */
#define DBC_SUB_DEVS_MAX 16        /* devices of a TDbcAppSub */

#pragma pack(push, 1)

/* One point value; the value travels as text. */
typedef struct TDbcRtPoint {
  char szName[64];
  char szVal[64];
  char szQuality[16];
  char szTimestamp[32];
} TDbcRtPoint;

/* One device of a real-time read: the request member szKey (the local
 * database uses "dev") selects the device szValue; szTotalCall "1" reads
 * every point, anything else the points named. */
typedef struct TDbcRtDev {
  char szKey[64];
  char szValue[64];
  char szTotalCall[6];
  int32_t nCount;
  TDbcRtPoint points[DBC_RT_POINTS_MAX];
} TDbcRtDev;

/* Request and answer of DBC_get_realtimedata_mask. */
typedef struct TDbcRtData {
  int32_t nCount;
  TDbcRtDev devs[DBC_RT_DEVS_MAX];
} TDbcRtData;

typedef struct TDbcRtDevV2 {
  char szKey[64];
  char szValue[64];
  char szTotalCall[6];
  int32_t nCount;
  TDbcRtPoint *pPoints; /* nCount points */
} TDbcRtDevV2;

/* Request of DBC_get_realtimedata_v2_mask_2 (arrays of the caller's, from
 * malloc when they are released with DBC_free_realtimedata_v2) and answer
 * of both v2 reads (arrays allocated by the library; pass an empty record
 * and release it with DBC_free_realtimedata_v2). */
typedef struct TDbcRtDataV2 {
  int32_t nCount;
  TDbcRtDevV2 *pDevs; /* nCount devices */
} TDbcRtDataV2;

/* Input of DBC_active_report. */
typedef struct TDbcActiveReport {
  char szDataRow[16]; /* the local database sends "single" */
  int32_t nCount;
  TDbcRtPoint items[DBC_REPORT_ITEMS_MAX];
} TDbcActiveReport;

typedef struct TDbcFreezeValue {
  char szName[64];
  char szVal[64];
} TDbcFreezeValue;

/* One frozen record. */
typedef struct TDbcFreezeRecord {
  char szTimestamp[32];
  char szTimeStartGather[32];
  char szTimeEndGather[32];
  char szAdditionalCheck[64];
  int32_t nCount;
  TDbcFreezeValue values[DBC_FREEZE_VALUES_MAX];
} TDbcFreezeRecord;

/* Input of DBC_active_report_freezen. */
typedef struct TDbcFreezeReport {
  char szDataRow[16];
  char szFrozenType[32];
  int32_t nCount;
  TDbcFreezeRecord records[DBC_FREEZE_RECORDS_MAX];
} TDbcFreezeReport;

/* One changed point. */
typedef struct TDbcChangeItem {
  char szName[64];
  char szId[64];
  char szVal[64];
  char szQuality[16];
  char szTimestamp[32];
} TDbcChangeItem;

/* Input of DBC_change_report. */
typedef struct TDbcChangeReport {
  int32_t nCount;
  char szDataType[6]; /* "0" telemetry, "1" telesignals */
  TDbcChangeItem items[DBC_CHANGE_ITEMS_MAX];
} TDbcChangeReport;

/* One device of a value-event subscription. */
typedef struct TDbcSubDev {
  char szDev[64];
  int32_t nCount;
  char szNames[DBC_SUB_NAMES_MAX][64];
} TDbcSubDev;

/* Input of DBC_app_sub: the events of "database/notify/event/<4>/<5>". */
typedef struct TDbcAppSub {
  char szTopicLevel4[64];
  char szTopicLevel5[64];
  char szExtra[64]; /* not sent */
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

/* modelDev: two consecutive 64-char texts, model first; they name the
 * request topic. Builders send at most the capacity of each list, whatever
 * nCount says. */
TTU_API int DBC_active_report(const TDbcActiveReport *report, const char *modelDev, int timeoutMs);
TTU_API int DBC_active_report_freezen(const TDbcFreezeReport *report, const char *modelDev,
                                      int timeoutMs);
/* Published on the broadcast topic without waiting (timeoutMs is not used). */
TTU_API int DBC_change_report(const TDbcChangeReport *report, const char *modelDev, int timeoutMs);
TTU_API int DBC_app_sub(const TDbcAppSub *sub, int timeoutMs);
/* mask 0 sends no "mask" member. */
TTU_API int DBC_get_realtimedata_mask(const TDbcRtData *req, TDbcRtData *out, int mask,
                                      int timeoutMs);
TTU_API int DBC_get_realtimedata_v2_mask(const TDbcRtData *req, TDbcRtDataV2 *out, int mask,
                                         int timeoutMs);
TTU_API int DBC_get_realtimedata_v2_mask_2(const TDbcRtDataV2 *req, TDbcRtDataV2 *out, int mask,
                                           int timeoutMs);
/* Frees the arrays (free) and leaves null pointers; returns 1. */
TTU_API int DBC_free_realtimedata_v2(TDbcRtDataV2 *data);

/* ---- SOE and history --------------------------------------------------- */

#define DBC_SOE_DATA_MAX 64       /* extra values of one SOE */
#define DBC_SOE_EXTDATA_LEN 128   /* szExtData of TDbcSoeSet2 and TDbcSoeEvent */
#define DBC_SOE_EVENTS_MAX 32     /* events of a TDbcSoeList */
#define DBC_SOE_NAMES_MAX 1024    /* names of a TDbcSoeQueryList */
#define DBC_HIST_NAMES_MAX 1024   /* point names of a history query */
#define DBC_HIST_VALUES_MAX 32    /* values of one TDbcHistRecord */
#define DBC_HIST_RECORDS_MAX 96   /* records of a TDbcHistory */

#pragma pack(push, 1)

/* One extra value of an SOE. */
typedef struct TDbcSoeData {
  uint8_t bType; /* sent as "1" when not 0, else "0" */
  char szName[64];
  char szVal[64];
  char szTimestamp[32];
} TDbcSoeData;

/* Input of DBC_set_SOE. */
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

/* Input of DBC_set_SOE2 (bType of the data is not sent). */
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

/* One stored SOE of a query answer (szStatus and szExtData are not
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

/* Output of the four SOE queries. */
typedef struct TDbcSoeList {
  int32_t nCount;
  TDbcSoeEvent events[DBC_SOE_EVENTS_MAX];
} TDbcSoeList;

/* Input of DBC_get_SOE1 (device names) and DBC_get_SOE2 (event names);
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

/* Input of DBC_get_SOE3 (szNumber: occurrence number) and DBC_get_SOE4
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

/* Input of DBC_get_History1Data. */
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

/* Input of DBC_get_History2Data (szNumber: order number) and
 * DBC_get_History3Data (szNumber: the last N). */
typedef struct TDbcHistQuery2 {
  char szDev[64];
  char szFrozenType[16];
  char szPpeDataType[32];
  char szNumber[32];
  int32_t nCount;
  char szNames[DBC_HIST_NAMES_MAX][64];
} TDbcHistQuery2;

/* One frozen record of a history answer. */
typedef struct TDbcHistRecord {
  char szTimestamp[32];
  char szTimeStartGather[32];
  char szTimeEndGather[32];
  char szAdditionalCheck[64];
  int32_t nCount;
  TDbcFreezeValue values[DBC_HIST_VALUES_MAX];
} TDbcHistRecord;

/* Output of the history queries. */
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

/* Storing SOE records. The queued records of the SOE queues are stored
 * with RDB_AddDiSoeToDB and RDB_AddActSoeToDB (ttuapp/hdb.h). */
TTU_API int DBC_set_SOE(const TDbcSoeSet *soe, int timeoutMs);
TTU_API int DBC_set_SOE2(const TDbcSoeSet2 *soe, int timeoutMs);
/* SOE queries: by devices, by events, by occurrence number, the last N.
 * Answers fill at most DBC_SOE_EVENTS_MAX events. */
TTU_API int DBC_get_SOE1(const TDbcSoeQueryList *query, TDbcSoeList *out, int timeoutMs);
TTU_API int DBC_get_SOE2(const TDbcSoeQueryList *query, TDbcSoeList *out, int timeoutMs);
TTU_API int DBC_get_SOE3(const TDbcSoeQueryOne *query, TDbcSoeList *out, int timeoutMs);
TTU_API int DBC_get_SOE4(const TDbcSoeQueryOne *query, TDbcSoeList *out, int timeoutMs);
/* History queries: by time range, by order number, the last N. Answers
 * fill at most DBC_HIST_RECORDS_MAX records. */
TTU_API int DBC_get_History1Data(const TDbcHistQuery1 *query, TDbcHistory *out, int timeoutMs);
TTU_API int DBC_get_History2Data(const TDbcHistQuery2 *query, TDbcHistory *out, int timeoutMs);
TTU_API int DBC_get_History3Data(const TDbcHistQuery2 *query, TDbcHistory *out, int timeoutMs);

/* ---- Acquisition configuration ----------------------------------------- */

/* Entries of the list records. Builders send at most the capacity whatever
 * nCount says; answers fill at most the capacity. */
#define DBC_TRANS_TX_MAX 16        /* frames of a TDbcTransTxList */
#define DBC_ACQ_FILES_MAX 64       /* files of a TDbcAcqFileList */
#define DBC_ACQ_RANGES_MAX 16      /* ranges of a TDbcRangeList */
#define DBC_ACQ_KEYS_MAX 1024      /* keys of a TDbcKey16List or TDbcKey64List */
#define DBC_ACQ_RUNS_MAX 64        /* run periods of one TDbcAcqTask */
#define DBC_ACQ_TASKS_MAX 32       /* tasks of a TDbcAcqTaskList */
#define DBC_SCH_ITEMS_MAX 64       /* device types, ids or contents of one scheme */
#define DBC_COM_SCHS_MAX 16        /* schemes of a TDbcComAcqSchList */
#define DBC_EVT_SCHS_MAX 16        /* schemes of a TDbcEvtAcqSchList */
#define DBC_TRANS_PACKETS_MAX 64   /* packets of one TDbcTransContent */
#define DBC_TRANS_CONTENTS_MAX 64  /* contents of one TDbcTransAcqSch */
#define DBC_TRANS_SCHS_MAX 4       /* schemes of a TDbcTransAcqSchList */

#pragma pack(push, 1)

/* One frame to forward to a field device. */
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

typedef struct TDbcTransTxList {
  int32_t nCount;
  TDbcTransTx frames[DBC_TRANS_TX_MAX];
} TDbcTransTxList;

/* Output of DBC_set_TransTxFrm: the device's answer frame. */
typedef struct TDbcTransRx {
  int32_t nReserved; /* not written by the answer */
  char szSrcAddr[32];
  char szTransData[64];
} TDbcTransRx;

/* One acquisition file (metered point). */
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

/* Input of DBC_set_AcqFiles; output of the file queries (first file only). */
typedef struct TDbcAcqFileList {
  int32_t nCount;
  TDbcAcqFile files[DBC_ACQ_FILES_MAX];
} TDbcAcqFileList;

/* A range of serial or scheme numbers, both ends included. */
typedef struct TDbcRange {
  char szStart[16];
  char szEnd[16];
} TDbcRange;

typedef struct TDbcRangeList {
  int32_t nCount;
  TDbcRange ranges[DBC_ACQ_RANGES_MAX];
} TDbcRangeList;

typedef struct TDbcKey16 {
  char szKey[16];
} TDbcKey16;

typedef struct TDbcKey16List {
  int32_t nCount;
  TDbcKey16 keys[DBC_ACQ_KEYS_MAX];
} TDbcKey16List;

typedef struct TDbcKey64 {
  char szKey[64];
} TDbcKey64;

typedef struct TDbcKey64List {
  int32_t nCount;
  TDbcKey64 keys[DBC_ACQ_KEYS_MAX];
} TDbcKey64List;

/* One run period of an acquisition task. */
typedef struct TDbcAcqRun {
  char szStartTime[16];
  char szEnableEndTime[16];
} TDbcAcqRun;

/* One acquisition task; the runs are sent after the other members. */
typedef struct TDbcAcqTask {
  int32_t nRunCount; /* 0 to DBC_ACQ_RUNS_MAX */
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

typedef struct TDbcAcqTaskList {
  int32_t nCount;
  TDbcAcqTask tasks[DBC_ACQ_TASKS_MAX];
} TDbcAcqTaskList;

/* A common acquisition scheme. */
typedef struct TDbcComAcqSch {
  char szSchNo[16];
  char szStoreDepth[16];
  char szAcqMode[16];
  char szAcqContent[64];
  char szAcqIDType[16];
  char szStoreTimeFlag[16];
  int32_t nDevTypeCount; /* 0 to DBC_SCH_ITEMS_MAX */
  char szDevType[DBC_SCH_ITEMS_MAX][64];
  int32_t nAcqIDCount;   /* 0 to DBC_SCH_ITEMS_MAX */
  char szAcqID[DBC_SCH_ITEMS_MAX][64];
} TDbcComAcqSch;

typedef struct TDbcComAcqSchList {
  int32_t nCount;
  TDbcComAcqSch schemes[DBC_COM_SCHS_MAX];
} TDbcComAcqSchList;

/* An event acquisition scheme. */
typedef struct TDbcEvtAcqSch {
  char szSchNo[16];
  char szAcqMode[16];
  char szIsNeedRpt[16];
  char szStoreDepth[64];
  int32_t nDevTypeCount; /* 0 to DBC_SCH_ITEMS_MAX */
  char szDevType[DBC_SCH_ITEMS_MAX][64];
  int32_t nContentCount; /* 0 to DBC_SCH_ITEMS_MAX */
  char szAcqContent[DBC_SCH_ITEMS_MAX][64];
} TDbcEvtAcqSch;

typedef struct TDbcEvtAcqSchList {
  int32_t nCount;
  TDbcEvtAcqSch schemes[DBC_EVT_SCHS_MAX];
} TDbcEvtAcqSchList;

typedef struct TDbcTransPacket {
  char szPacketSN[16];
  char szContent[64];
} TDbcTransPacket;

/* The packets sent to one communication address. */
typedef struct TDbcTransContent {
  char szSN[16];
  char szComAddr[64];
  int32_t nPacketCount; /* 0 to DBC_TRANS_PACKETS_MAX */
  TDbcTransPacket packets[DBC_TRANS_PACKETS_MAX];
} TDbcTransContent;

/* A transparent acquisition scheme (333140 bytes: allocate lists of these). */
typedef struct TDbcTransAcqSch {
  char szSchNo[16];
  char szStoreDepth[64];
  int32_t nContentCount; /* 0 to DBC_TRANS_CONTENTS_MAX */
  TDbcTransContent contents[DBC_TRANS_CONTENTS_MAX];
} TDbcTransAcqSch;

typedef struct TDbcTransAcqSchList {
  int32_t nCount;
  TDbcTransAcqSch schemes[DBC_TRANS_SCHS_MAX];
} TDbcTransAcqSchList;

/* The status of a reporting task. */
typedef struct TDbcStatus {
  char szMailAddr[32];
  char szPort[32];
  char szTaskId[32];
  char szOrderNo[32];
  char szBody[64];
} TDbcStatus;

/* Output of the status queries (the first status found). */
typedef struct TDbcStatusResult {
  int32_t nReserved; /* not written by the answer */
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

/* Forwards the frames to the field device and returns its answer frame. */
TTU_API int DBC_set_TransTxFrm(const TDbcTransTxList *frames, TDbcTransRx *out, int timeoutMs);
TTU_API int DBC_set_AcqFiles(const TDbcAcqFileList *files, int timeoutMs);
/* File queries by serial-number range, by port, by acquisition address. The
 * answer's first file goes to out->files[0]; out->nCount is not written and
 * szRateCnt is not read. */
TTU_API int DBC_get_AcqFiles_1(const TDbcRangeList *ranges, TDbcAcqFileList *out, int timeoutMs);
TTU_API int DBC_get_AcqFiles_2(const TDbcKey16List *ports, TDbcAcqFileList *out, int timeoutMs);
TTU_API int DBC_get_AcqFiles_3(const TDbcKey16List *addrs, TDbcAcqFileList *out, int timeoutMs);
/* Deletes by serial-number range or by port; unused is not written. */
TTU_API int DBC_del_AcqFiles_1(const TDbcRangeList *ranges, void *unused, int timeoutMs);
TTU_API int DBC_del_AcqFiles_2(const TDbcKey16List *ports, void *unused, int timeoutMs);
TTU_API int DBC_set_AcqTask(const TDbcAcqTaskList *tasks, int timeoutMs);
/* Query answers fill the lists from their first entry and set nCount after
 * each entry filled (an answer without entries leaves nCount as it was). */
TTU_API int DBC_get_acqtask(const TDbcRangeList *ranges, TDbcAcqTaskList *out, int timeoutMs);
TTU_API int DBC_del_acqtask(const TDbcRangeList *ranges, int timeoutMs);
TTU_API int DBC_set_ComAcqSchs(const TDbcComAcqSchList *schemes, int timeoutMs);
TTU_API int DBC_get_ComAcqSchs(const TDbcRangeList *ranges, TDbcComAcqSchList *out, int timeoutMs);
TTU_API int DBC_del_ComAcqSchs(const TDbcRangeList *ranges, int timeoutMs);
TTU_API int DBC_set_EvtAcqSchs(const TDbcEvtAcqSchList *schemes, int timeoutMs);
TTU_API int DBC_get_EvtAcqSchs(const TDbcRangeList *ranges, TDbcEvtAcqSchList *out, int timeoutMs);
TTU_API int DBC_del_EvtAcqSchs(const TDbcRangeList *ranges, int timeoutMs);
TTU_API int DBC_set_TransAcqSchs(const TDbcTransAcqSchList *schemes, int timeoutMs);
TTU_API int DBC_get_TransAcqSchs(const TDbcRangeList *ranges, TDbcTransAcqSchList *out,
                                 int timeoutMs);
TTU_API int DBC_del_TransAcqSchs(const TDbcRangeList *ranges, int timeoutMs);
TTU_API int DBC_set_statusArray(const TDbcStatus *status, int timeoutMs);
/* Status queries by mail address, by task id, by order number. */
TTU_API int DBC_get1_statusArray(const TDbcKey64List *mailAddrs, TDbcStatusResult *out,
                                 int timeoutMs);
TTU_API int DBC_get2_statusArray(const TDbcKey64List *taskIds, TDbcStatusResult *out,
                                 int timeoutMs);
TTU_API int DBC_get3_statusArray(const TDbcKey64List *orderNos, TDbcStatusResult *out,
                                 int timeoutMs);
/* Subscribes to the event reports named. */
TTU_API int DBC_set_SubEvtRpt(const TDbcKey64List *events, int timeoutMs);

/* ---- Notifications and SOE requests ------------------------------------ */

#define DBC_NOTIFY_PAIRS_MAX 128   /* pairs of a TDbcParamNotify */

#pragma pack(push, 1)

typedef struct TDbcNameValue {
  char szName[64];
  char szValue[64];
} TDbcNameValue;

/* What the read-parameter and write-parameter callbacks receive. */
typedef struct TDbcParamNotify {
  int32_t bIsResponse; /* 1 when "type" is "response" */
  int32_t nCount;      /* 0 to DBC_NOTIFY_PAIRS_MAX */
  TDbcNameValue items[DBC_NOTIFY_PAIRS_MAX];
} TDbcParamNotify;

/* What the device-control callback receives. */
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

/* Notification callbacks. They run on the MQTT client library's one receive
 * thread, which also delivers the answers of data-center calls and all of
 * the messaging framework's traffic: a callback must return soon, and a
 * synchronous call made from one (data center or framework) gets no answer
 * before it returns (it times out).
 * Publishing a notification from a callback works. The records are valid
 * only during the call. */
typedef void (*TDbcParamChangedFunc)(const char *model, const char *dev);
typedef void (*TDbcParamNotifyFunc)(const char *model, const char *dev, TDbcParamNotify *notify);
typedef void (*TDbcDevCtrlFunc)(TDbcDevCtrl *ctrl);

TTU_API extern TDbcParamChangedFunc g_Func_NotifyParamChanged;
TTU_API extern TDbcParamNotifyFunc g_Func_NotifyParamRead;
TTU_API extern TDbcParamNotifyFunc g_Func_NotifyParamWrite;
TTU_API extern TDbcDevCtrlFunc g_Func_NotifyDevCtrl;

/* Registration; a null pointer unregisters. */
TTU_API void DBC_SetParamNotifyFunPtr(TDbcParamChangedFunc fn);
TTU_API void DBC_SetParamReadNotifyFunPtr(TDbcParamNotifyFunc fn);
TTU_API void DBC_SetParamWriteNotifyFunPtr(TDbcParamNotifyFunc fn);
TTU_API void DBC_SetDevCtrlNotifyFunPtr(TDbcDevCtrlFunc fn);

/* Publishing notifications (topic levels: the app name, "notify", "event",
 * "*", the kind, model, device); 0 when published, -1 otherwise. Nothing is
 * waited for. */
TTU_API int DBC_NotifyParamChanged(const char *model, const char *dev);
TTU_API int DBC_NotifyReadDevParam(const char *model, const char *dev, const TDbcNameValue *pairs,
                                   int count);
TTU_API int DBC_NotifyReadDevParamResp(const char *model, const char *dev,
                                       const TDbcNameValue *pairs, int count);
TTU_API int DBC_NotifyWriteDevParam(const char *model, const char *dev, const TDbcNameValue *pairs,
                                    int count);
TTU_API int DBC_NotifyWriteDevParamResp(const char *model, const char *dev,
                                        const TDbcNameValue *pairs, int count);
TTU_API int DBC_NotifyDevCtrl(const char *model, const char *dev, const char *cmdObj,
                              const char *cmdCode);
TTU_API int DBC_NotifyDevCtrlResp(const char *model, const char *dev, const char *cmdObj,
                                  const char *cmdCode, int resultCode);

/* Model (sixth level) and device (seventh) of a notification topic into
 * 64-char fields; 1 when the topic has more than two levels, else 0 and the
 * fields are left alone. */
TTU_API int GetNotifyParamModelAndDev(const char *topic, char *model, char *dev);
/* One SOE request of another app: its usable elements go to the SOE queues.
 * Returns the number of records queued. */
TTU_API int OnSetDevSoeData(const char *topic, cJSON *root);

/* ---- Information, statistics and file commands ------------------------- */

#define DBC_DBINFO_APPS_MAX 64     /* apps of a TDbcDbInfo */

#pragma pack(push, 1)

typedef struct TDbcAppFlash {
  char szAppName[64];
  char szWriteFlashSize[64];
} TDbcAppFlash;

/* Output of DBC_get_DBinfo. */
typedef struct TDbcDbInfo {
  char szRuntime[32];
  char szMemory[32];
  char szFlash[32];
  char szLoadSize[32];
  int32_t nCount; /* apps filled, 0 to DBC_DBINFO_APPS_MAX */
  TDbcAppFlash apps[DBC_DBINFO_APPS_MAX];
} TDbcDbInfo;

/* Output of DBC_GetStatistics. */
typedef struct TDbcStatistics {
  char szPowerOnTime[32];
  uint32_t nApiCallCount;
  uint32_t nTotalTxBytes;
  uint32_t nTotalRxBytes;
  float fApiCallFreq;
} TDbcStatistics;

/* One directory entry of a file listing. */
typedef struct TDbcFileEntry {
  uint8_t bIsDir;
  int32_t nSize;
  char szTime[32]; /* date and time joined by one blank */
  char szName[64];
} TDbcFileEntry;

#define DBC_FILE_ENTRIES_MAX 1024 /* entries of a TDbcFileList */

/* Argument of DBC_GetFileList: szName is asked for; the answer sets nCount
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

TTU_API int DBC_get_DBinfo(TDbcDbInfo *out, int timeoutMs);
/* The record is filled from the answer even when its status is refused. */
TTU_API int DBC_GetStatistics(TDbcStatistics *out, int timeoutMs);
/* File commands on the data center's storage. */
TTU_API int DBC_GetFileList(TDbcFileList *list, int timeoutMs);
TTU_API int DBC_RemoveFile(const char *name, int timeoutMs);
TTU_API int DBC_RenameFile(const char *name, const char *newName, int timeoutMs);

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

/* How a request exchange ended, for callers that must tell a refusal from a
 * transport failure (both give -1). */
typedef enum TDbcOutcome {
  DBC_OUTCOME_ACCEPTED = 0,       /* accepted (time-out <= 0: published) */
  DBC_OUTCOME_NOT_CONNECTED = 1,  /* not connected, nothing published */
  DBC_OUTCOME_NOT_BUILT = 2,      /* topic, token, timestamp or body not made */
  DBC_OUTCOME_PUBLISH_FAILED = 3, /* the publish failed */
  DBC_OUTCOME_REFUSED = 4,        /* answered, and the answer was refused */
  DBC_OUTCOME_NO_ANSWER = 5       /* no answer within the time-out */
} TDbcOutcome;

/* 1 for the outcomes after which the same request may succeed later (not
 * connected, publish failed, no answer), else 0. */
TTU_API int s_outcome_is_transport_failure(TDbcOutcome outcome);

/* Stores one queued SOE record in the data center as RDB_AddActSoeToDB
 * (action non-zero) or RDB_AddDiSoeToDB does: one exchange with a 1 s
 * time-out on the calling thread. Result 0, -1 or -2 as theirs; *outcome
 * (when given) receives how the exchange ended. Used by the SOE forwarding
 * task. */
struct TSoe;
TTU_API int s_send_queued_soe(const struct TSoe *soe, int action, TDbcOutcome *outcome);

/* Sleeps until the data-center client is connected (running state 1) or
 * timeoutMs ms have passed (negative: no limit); 1 when connected, else 0.
 * Used by the SOE forwarding task while the client is not connected. */
TTU_API int s_wait_dbc_connected(int timeoutMs);

TTU_EXTERN_C_END

#endif
