/* Local real-time database: the app's device instances and their points in
 * memory (telemetry YC, telesignal YX and setting items), change marking and
 * upload to the data center, thresholds and ratios, creation from 104 files
 * and from JSON reference files, and composite signals. */
#ifndef TTUAPP_RDB_H
#define TTUAPP_RDB_H

#include <stdint.h>

#include <cjson/cJSON.h>

#include "dbc.h"
#include "export.h"
#include "hdb.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

/* ======================================================================== */
/* ---- Point model and real-time tables ---------------------------------- */
/* ======================================================================== */

/* Storage formats of TYcItem.raw (valueType). */
#define RDB_VT_FLOAT 0    /* float32; the value field itself is the value */
#define RDB_VT_INT32 1    /* int32 = value x g_fDotMultArray[dotIndex] */
#define RDB_VT_UINT32 2   /* uint32, scaled the same way */
#define RDB_VT_DOUBLE 3   /* float64 */
#define RDB_VT_INT64 4    /* int64, scaled */
#define RDB_VT_UINT64 5   /* uint64, scaled */
#define RDB_VT_DATETIME 6 /* year uint16, month, day, (unused), hour, minute, second */
#define RDB_VT_DATE 7     /* same layout; year, month and day */
#define RDB_VT_TIME 8     /* same layout; hour, minute and second */
#define RDB_VT_TEXT 9     /* decimal text */

#define RDB_DOT_INDEX_MAX 12 /* last index of g_fDotMultArray */

/* TYcItem.attr and TYxItem.attr: marked for change reports. */
#define RDB_ATTR_REPORT 0x02
/* TYcItem.status and TYxItem.status: set by the setters, cleared by an
 * accepted active report (RDB_UpdateYcToDB, RDB_UpdateYxToDB). */
#define RDB_STATUS_UPDATED 0x02  /* set since the last report */
#define RDB_STATUS_CHANGED 0x04  /* changed by more than 1e-6 (YX: changed) */
#define RDB_STATUS_DEADZONE 0x08 /* YC: changed by more than deadzone */
/* TSettingItem.flag: written locally through an RTDB_SetSettingValue* call. */
#define RDB_SETTING_LOCAL 0x01

#define RDB_DATA_TYPE_COUNT 13

#pragma pack(push, 1)

/* One telemetry point. Texts are NUL-terminated within their width. */
typedef struct TYcItem {
  char name[64];
  int16_t devNo;        /* copy of the instance's device number */
  int16_t instNo;       /* copy of the instance's instance number */
  int16_t id;           /* key within the instance */
  uint8_t valueType;    /* RDB_VT_* */
  uint8_t dotIndex;     /* index into g_fDotMultArray for the scaled formats */
  float prevValue;      /* value before the last set */
  float value;          /* current engineering value */
  float deadzone;       /* dead zone in effect */
  int32_t updateSecond; /* local seconds since midnight of the last set */
  float cfgDeadzone;    /* dead zone as configured in the point file */
  uint8_t reserved[4];
  uint8_t attr;         /* RDB_ATTR_* */
  uint8_t status;       /* RDB_STATUS_* */
  uint8_t raw[64];      /* the value in its storage format */
} TYcItem;

/* One telesignal point. */
typedef struct TYxItem {
  char name[64];
  int16_t devNo;
  int16_t instNo;
  int16_t id;
  uint8_t prevValue;    /* state before the last set */
  uint8_t value;        /* current state */
  uint8_t reserved[5];
  int32_t updateSecond; /* local seconds since midnight of the last set */
  int32_t changeSec;    /* wall-clock time of the last change */
  int32_t changeUsec;
  uint8_t attr;         /* RDB_ATTR_* */
  uint8_t status;       /* RDB_STATUS_UPDATED, RDB_STATUS_CHANGED */
} TYxItem;

/* One setting, held as text. */
typedef struct TSettingItem {
  int16_t devNo;
  int16_t instNo;
  int16_t id;
  uint8_t dataType;     /* type code of g_DataTypeArray */
  uint8_t flag;         /* RDB_SETTING_LOCAL */
  char name[64];
  char val[64];
  char unit[32];
} TSettingItem;

/* One device instance. model and dev name the upload topics; dev is the
 * device name the data center knows. */
typedef struct TDevInst {
  char model[64];
  char dev[64];
  int32_t devNo;        /* first lookup key */
  int32_t instNo;       /* second lookup key */
  uint8_t reserved[4];
  int32_t ycCount;
  TYcItem *ycItems;
  int32_t yxCount;
  TYxItem *yxItems;
  int32_t settingCount;
  TSettingItem *settingItems;
} TDevInst;

/* The root of the local database. */
typedef struct TLocalDB {
  int32_t count;        /* device instances */
  TDevInst *items;
} TLocalDB;

/* One row of g_DataTypeArray. */
typedef struct TDataTypeDef {
  const char *name;     /* "Float" */
  const char *alias;    /* "float" */
  uint8_t type;         /* local type code */
  uint8_t type104;      /* type code of the 104 parameter exchange */
} TDataTypeDef;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TYcItem) == 162, "TYcItem is 162 bytes");
TTU_STATIC_ASSERT(sizeof(TYxItem) == 91, "TYxItem is 91 bytes");
TTU_STATIC_ASSERT(sizeof(TSettingItem) == 168, "TSettingItem is 168 bytes");
TTU_STATIC_ASSERT(sizeof(TDevInst) == 152 + 3 * sizeof(void *), "TDevInst layout");
TTU_STATIC_ASSERT(sizeof(TLocalDB) == 4 + sizeof(void *), "TLocalDB layout");
TTU_STATIC_ASSERT(sizeof(TDataTypeDef) == 2 + 2 * sizeof(void *), "TDataTypeDef layout");

/* The local database. Built once at start-up (RDB_CreateLocalDB, then
 * RDB_CreateDevInst per instance) before other threads use it; afterwards
 * its arrays keep their shape and only item contents change. The tables
 * have no lock: the app keeps writers and readers of one instance apart. */
TTU_API extern TLocalDB g_localDB;
/* Data-type rows "Tiny" .. "Boolean"; lookups take the first matching row. */
TTU_API extern const TDataTypeDef g_DataTypeArray[RDB_DATA_TYPE_COUNT];
TTU_API extern const int32_t g_nDataTypeArrayCount; /* 13 */
/* 1, 10, ... 1000000, 0.1, ... 0.000001 (index 0 to 12). */
TTU_API extern const float g_fDotMultArray[RDB_DOT_INDEX_MAX + 1];

/* ---- Creation and lookup ----
 * Arrays come from the library and are never freed: item pointers stay
 * valid for the life of the process (a table created again keeps its old
 * arrays allocated). Keyed access goes through an index of the tables that
 * follows these creation calls and the item overwrites below; keys or
 * arrays changed by hand after the first keyed access may be missed until
 * the next creation call. */

/* Clears g_localDB and allocates count zero-filled instances (none when
 * count is 0 or less or memory runs out). */
TTU_API void RDB_CreateLocalDB(int32_t count);
/* Fills inst (an element of g_localDB.items) from a point file and, when
 * settingFile is not null, a setting file (see RDB_CreateDevInstParam).
 * Point files are JSON {"body": [points]} whose points carry string
 * members "userdefine" ("kind,id,attr,dotIndex,valueType"; kind 0 YC,
 * 1 YX), "name", "deadzone", "isReport". Files must be smaller than 2 MiB.
 * 0 success; -1 when inst is null, the point file cannot be read, is
 * empty or is not JSON, or the setting file failed; the number of bytes
 * read when the point file has no "body" and no setting file is given. */
TTU_API int32_t RDB_CreateDevInst(TDevInst *inst, int32_t devNo, int32_t instNo,
                                  const char *model, const char *dev, const char *pointFile,
                                  const char *settingFile);
/* Fills the setting items of inst from a JSON {"body": [settings]} file
 * whose settings carry string members "id", "name", "val", "dataType",
 * "unit". 0 success (also for a file without "body": no setting is made);
 * -1 when the file is missing, empty or not JSON. */
TTU_API int32_t RDB_CreateDevInstParam(TDevInst *inst, int32_t devNo, int32_t instNo,
                                       const char *settingFile);
/* The first instance whose dev is the text, or null. */
TTU_API TDevInst *RDB_GetDevInstByDev(const char *dev);
/* The first item of inst with that name, or null. */
TTU_API TYcItem *RDB_GetDevInst_YC(TDevInst *inst, const char *name);
TTU_API TYxItem *RDB_GetDevInst_YX(TDevInst *inst, const char *name);
TTU_API TSettingItem *RDB_GetDevInst_Param(TDevInst *inst, const char *name);

/* ---- Points by key ----
 * An item is found by device number, instance number (the instance's keys)
 * and id: the first instance with the keys that has the id, in array order,
 * then its first item with the id. reserved is ignored (pass 0). A key that
 * matches nothing: getters give 0 or null, setters do nothing. Every call
 * runs on the caller's thread. */

/* Copies the item into dest: 1, or 0 when not found (or dest is null). */
TTU_API int32_t RTDB_GetYcItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                   TYcItem *dest);
/* The engineering value read from raw in the item's storage format (the
 * value field for RDB_VT_FLOAT); 0 when not found, for the date, time and
 * unknown formats, and for a scaled format whose dotIndex is above 12. */
TTU_API float RTDB_GetYcValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved);
/* Sets value (prevValue keeps the old one), updateSecond and the status
 * bits, and writes raw in the storage format (float-to-integer conversions
 * saturate, NaN gives 0; the date, time and unknown formats and a dotIndex
 * above 12 leave raw alone). */
TTU_API void RTDB_SetYcValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                 float value);
/* Copies 64 bytes of data in the storage format into raw and sets the value
 * read from it (RDB_VT_FLOAT: the float32 at its start) as above. In the
 * formats that hold no value the value stays, the item is marked updated,
 * and changed (both change bits) when raw differs from before. */
TTU_API void RTDB_SetYcValueByIDExtData(int16_t devNo, int16_t instNo, int16_t id,
                                        int16_t reserved, const void *data);
/* Overwrites the item with src, then status is RDB_STATUS_UPDATED alone. */
TTU_API void RTDB_SetYcItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                const TYcItem *src);
/* The live item, or null; valid for the life of the process. */
TTU_API TYcItem *RTDB_GetYcItemPtrByID(int16_t devNo, int16_t instNo, int16_t id,
                                       int16_t reserved);

TTU_API int32_t RTDB_GetYxItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                   TYxItem *dest);
/* The current state; 0 when not found. */
TTU_API int32_t RTDB_GetYxValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved);
/* Sets the state, updateSecond and RDB_STATUS_UPDATED; a new state also
 * sets RDB_STATUS_CHANGED and changeSec/changeUsec and, when makeSoe is not
 * 0, queues a DI_EVT SOE record (instance dev, item name, new state, the
 * current clock) with RTDB_SOE_AddSoeItem. */
TTU_API void RTDB_SetYxValueByID2(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                  uint8_t value, int32_t makeSoe);
/* RTDB_SetYxValueByID2 without SOE. */
TTU_API void RTDB_SetYxValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                 uint8_t value);
TTU_API void RTDB_SetYxItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                const TYxItem *src);
TTU_API TYxItem *RTDB_GetYxItemPtrByID(int16_t devNo, int16_t instNo, int16_t id,
                                       int16_t reserved);

/* ---- Settings by key ----
 * Keys as above, taken as int32. Results 1 found, 0 not found (or a null
 * destination or source: nothing is done). */

/* dest receives val, terminated: at least 64 bytes. */
TTU_API int32_t RTDB_GetSettingValueString(int32_t devNo, int32_t instNo, int32_t id, char *dest);
/* val converted like atof. */
TTU_API int32_t RTDB_GetSettingValueFloat(int32_t devNo, int32_t instNo, int32_t id, float *dest);
/* val converted like atol, saturated to the int32 range. */
TTU_API int32_t RTDB_GetSettingValueInt32(int32_t devNo, int32_t instNo, int32_t id,
                                          int32_t *dest);
TTU_API int32_t RTDB_GetSettingItem(int32_t devNo, int32_t instNo, int32_t id, TSettingItem *dest);
TTU_API int32_t RTDB_GetSettingFlag(int32_t devNo, int32_t instNo, int32_t id, uint8_t *dest);
/* Copies text into val (at most 63 characters) and sets RDB_SETTING_LOCAL. */
TTU_API int32_t RTDB_SetSettingValueString(int32_t devNo, int32_t instNo, int32_t id,
                                           const char *text);
/* value as "%f" (1.5 becomes 1.500000), then as the string setter. */
TTU_API int32_t RTDB_SetSettingValueFloat(int32_t devNo, int32_t instNo, int32_t id, float value);
/* value as "%d", then as the string setter. */
TTU_API int32_t RTDB_SetSettingValueInt32(int32_t devNo, int32_t instNo, int32_t id,
                                          int32_t value);
/* Overwrites the item with src (its flag included). */
TTU_API int32_t RTDB_SetSettingItem(int32_t devNo, int32_t instNo, int32_t id,
                                    const TSettingItem *src);
TTU_API int32_t RTDB_SetSettingFlag(int32_t devNo, int32_t instNo, int32_t id, uint8_t flag);

/* ---- Data types ---- */

/* The type of the first row whose alias or name is the text ("float" and
 * "Float" give 8); 10 ("String") when none is (or text is null). */
TTU_API uint8_t GetDataTypeFromString(const char *text);
/* The name of the first row whose type is the low byte of type; "" when none. */
TTU_API const char *GetDataType104String(int32_t type);
/* The name of the first row whose type104 is the low byte of type104; "" when none. */
TTU_API const char *Get104DataTypeString(int32_t type104);

/* ======================================================================== */
/* ---- Change detection and upload --------------------------------------- */
/* ======================================================================== */

/* Each call works on the first instance of g_localDB with the keys devNo and
 * instNo and runs on the caller's thread. Requests go through the
 * data-center client with its global time-out (DBC_GetGlobalTimeout), so a
 * call blocks for up to one time-out per batch (a time-out of 0 or less
 * sends without waiting, and the data-center client then counts the request
 * as accepted); nothing is sent when no instance matches or no item is
 * selected. Entries carry quality "1" and
 * the timestamp of the item's updateSecond on today's date; telemetry
 * values of the integer formats go as the raw scaled integer. */

/* Active reports of 256 items at most each, in array order: every item for
 * mask 0, else the items whose status has a bit of mask. The status bits of
 * a batch's items are cleared once its report is accepted; a refused or
 * unanswered report leaves them for the next call. */
TTU_API void RDB_UpdateYcToDB(int32_t devNo, int32_t instNo, uint8_t mask);
TTU_API void RDB_UpdateYxToDB(int32_t devNo, int32_t instNo, uint8_t mask);
/* Change reports (published without waiting) of the items marked
 * RDB_ATTR_REPORT, only those changed (RDB_STATUS_CHANGED or
 * RDB_STATUS_DEADZONE) when onlyChanged is not 0; status is not cleared. */
TTU_API void RDB_NotifyYc(int32_t devNo, int32_t instNo, uint8_t onlyChanged);
TTU_API void RDB_NotifyYx(int32_t devNo, int32_t instNo, uint8_t onlyChanged);
/* A change report of the one telesignal found by key, whatever its attr and
 * status; prints "RDB_NotifySingleYx： devNo, instNo, id". */
TTU_API void RDB_NotifySingleYx(int32_t devNo, int32_t instNo, int32_t id);
/* Sets the instance's settings in the data center, in requests of 101 at
 * most: all for mask 0, those with RDB_SETTING_LOCAL when mask bit 0 is set.
 * Flags stay as they are. */
TTU_API void RDB_UpdateParamToDB(int32_t devNo, int32_t instNo, uint8_t mask);
/* Reads the setting with the id from the data center into val, trying the
 * instances with the keys in order: 1 refreshed, 0 not (no instance with a
 * setting of that id, failed request, an answer that is not one device with
 * one entry, or an entry naming no setting of the instance). */
TTU_API int32_t RDB_UpdateSingleParam(int32_t devNo, int32_t instNo, int32_t id);
/* Reads every setting of the instance (3000 ms time-out): each returned
 * entry sets the val of the first setting of that name. An answer that is
 * not exactly one device changes nothing. */
TTU_API void RDB_UpdateParamFromDB(int32_t devNo, int32_t instNo);

/* Registers a device (DBC_set_register) and reads its device name and GUID
 * into guid (DBC_get_guid, from model, port, addr and desc). Texts are cut
 * to their field widths; null texts are sent empty. Result of the first
 * failing call, else 0 (0 / -1 / -2 like every data-center call). */
TTU_API int32_t DBC_RegDevInst(const char *model, const char *port, const char *addr,
                               const char *desc, const char *manuID, int32_t isReport,
                               TDbcGuid *guid);
/* As DBC_RegDevInst with the five further texts of TDbcDevInfo. */
TTU_API int32_t DBC_RegDevInst2(const char *model, const char *port, const char *addr,
                                const char *desc, const char *manuID, int32_t isReport,
                                const char *manuName, const char *ProType,
                                const char *deviceType, const char *nodeID,
                                const char *productID, TDbcGuid *guid);

/* ======================================================================== */
/* ---- Thresholds and ratios --------------------------------------------- */
/* ======================================================================== */



/* ======================================================================== */
/* ---- 104 device list ---------------------------------------------------- */
/* ======================================================================== */



/* ======================================================================== */
/* ---- Reference database from JSON -------------------------------------- */
/* ======================================================================== */



/* ======================================================================== */
/* ---- Composite signal engine ------------------------------------------- */
/* ======================================================================== */



TTU_EXTERN_C_END

#endif
