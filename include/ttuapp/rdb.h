/** @file
 * Local real-time database: the app's device instances and their points in
 * memory (telemetry YC, telesignal YX and setting items), change marking and
 * upload to the data center, thresholds and ratios, creation from 104 files
 * and from JSON reference files, and composite signals.
 *
 * Results, the same across this header unless a call says otherwise:
 * - Point and setting access by key: 1 found (and done), 0 not found; value
 *   getters give 0 and pointer getters null when not found; setters of a
 *   key that matches nothing do nothing.
 * - Loaders: 1 the file was read and is JSON, 0 not. Creation of the local
 *   database: 0 success, -1 failure.
 * - Requests to the data center (registration, values, parameters): 1 done,
 *   0 not; the calls that take no time-out use the data-center client's
 *   global one (DBC_GetGlobalTimeout), parameter reads 3000 ms. A time-out
 *   of 0 or less sends without waiting and counts as done, with nothing
 *   read. Calls that hand on a data-center result (DBC_RegDevInst,
 *   RDB104_UpdateDevListDbByVt) keep its 0 / -1 / -2.
 * - Uploads return nothing: a failed one leaves the items as they were.
 * - Not found in the data center: a point, parameter or device it does not
 *   know is left out of its answer, so the record keeps its value (a device
 *   name stays empty).
 *
 * Ownership: every table is allocated by the library, zero-filled, and
 * never freed, so item pointers stay valid for the life of the process.
 * Texts and records passed in are read during the call only, except the
 * reference database given to EXP_Init. Only SearchDP hands out memory the
 * caller frees.
 *
 * Threads: every call runs on the caller's thread; none starts a thread or
 * calls back. The tables have no lock: build them before other threads use
 * them, and keep the writers and readers of one instance or database apart.
 * Keyed lookups of the local database may run on several threads at once. */
#ifndef TTUAPP_RDB_H
#define TTUAPP_RDB_H

#include <stdint.h>

#include <cjson/cJSON.h>

#include "dbc.h"
#include "export.h"
#include "hdb.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

/** @name Point model and real-time tables
 * The local database g_localDB holds the app's device instances, each keyed
 * by device number and instance number and named by model and device name
 * (dev, the name the data center knows). An instance owns three tables:
 * telemetry items (TYcItem: an engineering value and its storage format in
 * raw), telesignal items (TYxItem: a state) and settings (TSettingItem: a
 * text). Items are keyed by id within their instance. The setters record in
 * each item's status what changed since the last report; the uploads send
 * and clear it. Records are packed C structs; texts are terminated within
 * their width. */
/** @{ */

/** Storage formats of TYcItem.raw (valueType). */
#define RDB_VT_FLOAT 0    /**< float32; the value field itself is the value */
#define RDB_VT_INT32 1    /**< int32 = value x g_fDotMultArray[dotIndex] */
#define RDB_VT_UINT32 2   /**< uint32, scaled the same way */
#define RDB_VT_DOUBLE 3   /**< float64 */
#define RDB_VT_INT64 4    /**< int64, scaled */
#define RDB_VT_UINT64 5   /**< uint64, scaled */
#define RDB_VT_DATETIME 6 /**< year uint16, month, day, (unused), hour, minute, second */
#define RDB_VT_DATE 7     /**< same layout; year, month and day */
#define RDB_VT_TIME 8     /**< same layout; hour, minute and second */
#define RDB_VT_TEXT 9     /**< decimal text */

#define RDB_DOT_INDEX_MAX 12 /**< last index of g_fDotMultArray */

/** TYcItem.attr and TYxItem.attr: marked for change reports. */
#define RDB_ATTR_REPORT 0x02
/** TYcItem.status and TYxItem.status: set by the setters, cleared by an
 * accepted active report (RDB_UpdateYcToDB, RDB_UpdateYxToDB). */
#define RDB_STATUS_UPDATED 0x02  /**< set since the last report */
#define RDB_STATUS_CHANGED 0x04  /**< changed by more than 1e-6 (YX: changed) */
#define RDB_STATUS_DEADZONE 0x08 /**< YC: changed by more than deadzone */
/** TSettingItem.flag: written locally through an RTDB_SetSettingValue* call. */
#define RDB_SETTING_LOCAL 0x01

/** Rows of g_DataTypeArray. */
#define RDB_DATA_TYPE_COUNT 13

#pragma pack(push, 1)

/** One telemetry point. Texts are NUL-terminated within their width. */
typedef struct TYcItem {
  char name[64];
  int16_t devNo;        /**< copy of the instance's device number */
  int16_t instNo;       /**< copy of the instance's instance number */
  int16_t id;           /**< key within the instance */
  uint8_t valueType;    /**< RDB_VT_* */
  uint8_t dotIndex;     /**< index into g_fDotMultArray for the scaled formats */
  float prevValue;      /**< value before the last set */
  float value;          /**< current engineering value */
  float deadzone;       /**< dead zone in effect */
  int32_t updateSecond; /**< local seconds since midnight of the last set */
  float cfgDeadzone;    /**< dead zone as configured in the point file */
  uint8_t reserved[4];
  uint8_t attr;         /**< RDB_ATTR_* */
  uint8_t status;       /**< RDB_STATUS_* */
  uint8_t raw[64];      /**< the value in its storage format */
} TYcItem;

/** One telesignal point. */
typedef struct TYxItem {
  char name[64];
  int16_t devNo;
  int16_t instNo;
  int16_t id;
  uint8_t prevValue;    /**< state before the last set */
  uint8_t value;        /**< current state */
  uint8_t reserved[5];
  int32_t updateSecond; /**< local seconds since midnight of the last set */
  int32_t changeSec;    /**< wall-clock time of the last change */
  int32_t changeUsec;
  uint8_t attr;         /**< RDB_ATTR_* */
  uint8_t status;       /**< RDB_STATUS_UPDATED, RDB_STATUS_CHANGED */
} TYxItem;

/** One setting, held as text. */
typedef struct TSettingItem {
  int16_t devNo;
  int16_t instNo;
  int16_t id;
  uint8_t dataType;     /**< type code of g_DataTypeArray */
  uint8_t flag;         /**< RDB_SETTING_LOCAL */
  char name[64];
  char val[64];
  char unit[32];
} TSettingItem;

/** One device instance. model and dev name the upload topics; dev is the
 * device name the data center knows. */
typedef struct TDevInst {
  char model[64];
  char dev[64];
  int32_t devNo;        /**< first lookup key */
  int32_t instNo;       /**< second lookup key */
  uint8_t reserved[4];
  int32_t ycCount;
  TYcItem *ycItems;
  int32_t yxCount;
  TYxItem *yxItems;
  int32_t settingCount;
  TSettingItem *settingItems;
} TDevInst;

/** The root of the local database. */
typedef struct TLocalDB {
  int32_t count;        /**< device instances */
  TDevInst *items;
} TLocalDB;

/** One row of g_DataTypeArray. */
typedef struct TDataTypeDef {
  const char *name;     /**< "Float" */
  const char *alias;    /**< "float" */
  uint8_t type;         /**< local type code */
  uint8_t type104;      /**< type code of the 104 parameter exchange */
} TDataTypeDef;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TYcItem) == 162, "TYcItem is 162 bytes");
TTU_STATIC_ASSERT(sizeof(TYxItem) == 91, "TYxItem is 91 bytes");
TTU_STATIC_ASSERT(sizeof(TSettingItem) == 168, "TSettingItem is 168 bytes");
TTU_STATIC_ASSERT(sizeof(TDevInst) == 152 + 3 * sizeof(void *), "TDevInst layout");
TTU_STATIC_ASSERT(sizeof(TLocalDB) == 4 + sizeof(void *), "TLocalDB layout");
TTU_STATIC_ASSERT(sizeof(TDataTypeDef) == 2 + 2 * sizeof(void *), "TDataTypeDef layout");

/** The local database. Built once at start-up (RDB_CreateLocalDB, then
 * RDB_CreateDevInst per instance) before other threads use it; afterwards
 * its arrays keep their shape and only item contents change. The tables
 * have no lock: the app keeps writers and readers of one instance apart. */
TTU_API extern TLocalDB g_localDB;
/** Data-type rows "Tiny" .. "Boolean"; lookups take the first matching row. */
TTU_API extern const TDataTypeDef g_DataTypeArray[RDB_DATA_TYPE_COUNT];
/** The number of rows of g_DataTypeArray (RDB_DATA_TYPE_COUNT). */
TTU_API extern const int32_t g_nDataTypeArrayCount;
/** 1, 10, ... 1000000, 0.1, ... 0.000001 (index 0 to 12). */
TTU_API extern const float g_fDotMultArray[RDB_DOT_INDEX_MAX + 1];

/** @} */

/** @name Creation and lookup
 * Arrays come from the library (zero-filled) and are never freed: item
 * pointers stay valid for the life of the process (a table created again
 * keeps its old arrays allocated). Keyed access goes through an index of the
 * tables that follows these creation calls and the item overwrites below;
 * keys or arrays changed by hand after the first keyed access may be missed
 * until the next creation call. Creation runs on the caller's thread before
 * other threads use the database; the files are read whole (smaller than
 * 2 MiB) and texts longer than their fields are cut, terminated. */
/** @{ */

/** Clears g_localDB and allocates count zero-filled instances, to be filled
 * with RDB_CreateDevInst. The instances of an earlier call stay allocated
 * (pointers into them stay valid) but are no longer in g_localDB.
 * @param count the number of instances; 0 or less, or no memory, leaves
 *        g_localDB empty (count 0, items null) */
TTU_API void RDB_CreateLocalDB(int32_t count);
/** Fills an instance from its point file and, when settingFile is not null,
 * its setting file (see RDB_CreateDevInstParam).
 *
 * Point files are JSON {"body": [points]} whose points carry string members
 * "userdefine" ("kind,id,attr,dotIndex,valueType"; kind 0 YC, 1 YX, others
 * and points without it are skipped), "name", "deadzone" and "isReport" (a
 * non-zero number sets RDB_ATTR_REPORT). The keys, model and dev are stored
 * even when the file fails.
 * @param inst an element of g_localDB.items
 * @param devNo the instance's device number (first key)
 * @param instNo its instance number (second key)
 * @param model the model text (cut to 63 characters; null leaves the field)
 * @param dev the device name the data center knows (cut to 63 characters;
 *        null leaves the field)
 * @param pointFile the point file
 * @param settingFile the setting file, or null for none
 * @return 0 success; -1 when inst is null, the point file cannot be read, is
 *         empty or is not JSON, memory runs out, or the setting file failed
 *         (its settings are still made when it is good and only the point
 *         file failed); the number of bytes read when the point file has no
 *         "body" and no setting file is given (no point is made) */
TTU_API int32_t RDB_CreateDevInst(TDevInst *inst, int32_t devNo, int32_t instNo,
                                  const char *model, const char *dev, const char *pointFile,
                                  const char *settingFile);
/** Fills the setting items of an instance from a JSON {"body": [settings]}
 * file whose settings carry string members "id", "name", "val", "dataType"
 * (GetDataTypeFromString) and "unit". The keys are stored even when the file
 * fails.
 * @param inst an element of g_localDB.items
 * @param devNo the instance's device number
 * @param instNo its instance number
 * @param settingFile the setting file
 * @return 0 success (also for a file without "body": no setting is made);
 *         -1 when inst or settingFile is null, the file is missing, empty or
 *         not JSON, or memory runs out */
TTU_API int32_t RDB_CreateDevInstParam(TDevInst *inst, int32_t devNo, int32_t instNo,
                                       const char *settingFile);
/** Finds an instance by its device name.
 * @param dev the name (compared with the whole dev field)
 * @return the first instance whose dev is the text; null when none is, or
 *         dev is null */
TTU_API TDevInst *RDB_GetDevInstByDev(const char *dev);
/** Finds a telemetry item of an instance by name.
 * @param inst the instance (null: not found)
 * @param name the point name
 * @return the first item with that name (live, valid for the life of the
 *         process); null when none has it, or a pointer is null */
TTU_API TYcItem *RDB_GetDevInst_YC(TDevInst *inst, const char *name);
/** Finds a telesignal item of an instance by name, as RDB_GetDevInst_YC.
 * @param inst the instance (null: not found)
 * @param name the point name
 * @return the first item with that name, or null */
TTU_API TYxItem *RDB_GetDevInst_YX(TDevInst *inst, const char *name);
/** Finds a setting item of an instance by name, as RDB_GetDevInst_YC.
 * @param inst the instance (null: not found)
 * @param name the setting name
 * @return the first setting with that name, or null */
TTU_API TSettingItem *RDB_GetDevInst_Param(TDevInst *inst, const char *name);

/** @} */

/** @name Points by key
 * An item is found by device number, instance number (the instance's keys)
 * and id: the first instance with the keys that has the id, in array order,
 * then its first item with the id. reserved is ignored (pass 0). A key that
 * matches nothing: getters give 0 or null, setters do nothing. Every call
 * runs on the caller's thread; lookups may run on several threads at once,
 * but the items have no lock: the app keeps writers and readers of one
 * instance apart. The setters stamp updateSecond with the local seconds
 * since midnight and set RDB_STATUS_UPDATED, which the uploads clear. */
/** @{ */

/** Copies a telemetry item.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @param dest receives the whole item
 * @return 1 copied; 0 not found or dest null */
TTU_API int32_t RTDB_GetYcItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                   TYcItem *dest);
/** Reads a telemetry value in the item's storage format.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @return the engineering value read from raw (the value field for
 *         RDB_VT_FLOAT); 0 when not found, for the date, time and unknown
 *         formats, and for a scaled format whose dotIndex is above 12 */
TTU_API float RTDB_GetYcValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved);
/** Sets a telemetry value: value (prevValue keeps the old one),
 * updateSecond, RDB_STATUS_UPDATED, RDB_STATUS_CHANGED when it moved by more
 * than 1e-6 and RDB_STATUS_DEADZONE when by more than deadzone, and raw in
 * the storage format (float-to-integer conversions saturate, NaN gives 0;
 * the date, time and unknown formats and a dotIndex above 12 leave raw
 * alone).
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @param value the engineering value */
TTU_API void RTDB_SetYcValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                 float value);
/** Sets a telemetry value from its storage format: copies 64 bytes into raw
 * and sets the value read from it (RDB_VT_FLOAT: the float32 at its start)
 * as RTDB_SetYcValueByID does. In the formats that hold no value the value
 * stays, the item is marked updated, and changed (both change bits) when raw
 * differs from before.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @param data 64 bytes (null: nothing is done) */
TTU_API void RTDB_SetYcValueByIDExtData(int16_t devNo, int16_t instNo, int16_t id,
                                        int16_t reserved, const void *data);
/** Overwrites a telemetry item with src (src may be the item itself); status
 * is then RDB_STATUS_UPDATED alone. A new id in src is followed by the
 * keyed lookups.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @param src the new item (null: nothing is done) */
TTU_API void RTDB_SetYcItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                const TYcItem *src);
/** Finds a live telemetry item.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @return the item (valid for the life of the process), or null */
TTU_API TYcItem *RTDB_GetYcItemPtrByID(int16_t devNo, int16_t instNo, int16_t id,
                                       int16_t reserved);

/** Copies a telesignal item.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @param dest receives the whole item
 * @return 1 copied; 0 not found or dest null */
TTU_API int32_t RTDB_GetYxItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                   TYxItem *dest);
/** Reads a telesignal state.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @return the current state; 0 when not found */
TTU_API int32_t RTDB_GetYxValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved);
/** Sets a telesignal state, updateSecond and RDB_STATUS_UPDATED; a new state
 * also sets RDB_STATUS_CHANGED and changeSec/changeUsec (wall clock) and,
 * when makeSoe is not 0, queues a DI_EVT SOE record (instance dev, item
 * name, new state, the current clock) with RTDB_SOE_AddSoeItem.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @param value the new state
 * @param makeSoe non-zero queues an SOE record on a change */
TTU_API void RTDB_SetYxValueByID2(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                  uint8_t value, int32_t makeSoe);
/** RTDB_SetYxValueByID2 without SOE.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @param value the new state */
TTU_API void RTDB_SetYxValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                 uint8_t value);
/** Overwrites a telesignal item with src, as RTDB_SetYcItemByID (status then
 * RDB_STATUS_UPDATED alone; no SOE).
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @param src the new item (null: nothing is done) */
TTU_API void RTDB_SetYxItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                const TYxItem *src);
/** Finds a live telesignal item.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id
 * @param reserved ignored
 * @return the item (valid for the life of the process), or null */
TTU_API TYxItem *RTDB_GetYxItemPtrByID(int16_t devNo, int16_t instNo, int16_t id,
                                       int16_t reserved);

/** @} */

/** @name Settings by key
 * Keys as for the points, taken as int32. Results 1 found (and done), 0 not
 * found or a null destination or source (nothing is done). The setters
 * change only the local item: RDB_UpdateParamToDB sends them. */
/** @{ */

/** Reads a setting's text.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param dest receives val, terminated: at least 64 bytes
 * @return 1 found; 0 not found or dest null */
TTU_API int32_t RTDB_GetSettingValueString(int32_t devNo, int32_t instNo, int32_t id, char *dest);
/** Reads a setting as a number, converted like atof (0 for a text that is
 * not one).
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param dest receives the number
 * @return 1 found; 0 not found or dest null */
TTU_API int32_t RTDB_GetSettingValueFloat(int32_t devNo, int32_t instNo, int32_t id, float *dest);
/** Reads a setting as a whole number, converted like atol and saturated to
 * the int32 range.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param dest receives the number
 * @return 1 found; 0 not found or dest null */
TTU_API int32_t RTDB_GetSettingValueInt32(int32_t devNo, int32_t instNo, int32_t id,
                                          int32_t *dest);
/** Copies a setting item.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param dest receives the whole item
 * @return 1 copied; 0 not found or dest null */
TTU_API int32_t RTDB_GetSettingItem(int32_t devNo, int32_t instNo, int32_t id, TSettingItem *dest);
/** Reads a setting's flag.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param dest receives the flag (RDB_SETTING_LOCAL)
 * @return 1 found; 0 not found or dest null */
TTU_API int32_t RTDB_GetSettingFlag(int32_t devNo, int32_t instNo, int32_t id, uint8_t *dest);
/** Sets a setting's text (at most 63 characters, cut silently) and sets
 * RDB_SETTING_LOCAL.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param text the new text
 * @return 1 set; 0 not found or text null */
TTU_API int32_t RTDB_SetSettingValueString(int32_t devNo, int32_t instNo, int32_t id,
                                           const char *text);
/** Sets a setting to value as "%f" (1.5 becomes "1.500000"), then as
 * RTDB_SetSettingValueString (a text above 63 characters is cut).
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param value the number
 * @return 1 set; 0 not found */
TTU_API int32_t RTDB_SetSettingValueFloat(int32_t devNo, int32_t instNo, int32_t id, float value);
/** Sets a setting to value as "%d", then as RTDB_SetSettingValueString.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param value the number
 * @return 1 set; 0 not found */
TTU_API int32_t RTDB_SetSettingValueInt32(int32_t devNo, int32_t instNo, int32_t id,
                                          int32_t value);
/** Overwrites a setting item with src, its flag included (src may be the
 * item itself; a new id is followed by the keyed lookups).
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param src the new item
 * @return 1 set; 0 not found or src null */
TTU_API int32_t RTDB_SetSettingItem(int32_t devNo, int32_t instNo, int32_t id,
                                    const TSettingItem *src);
/** Sets a setting's flag (0 clears RDB_SETTING_LOCAL, e.g. after an upload).
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @param flag the new flag
 * @return 1 set; 0 not found */
TTU_API int32_t RTDB_SetSettingFlag(int32_t devNo, int32_t instNo, int32_t id, uint8_t flag);

/** @} */

/** @name Data types
 * Lookups in g_DataTypeArray, first matching row; the texts returned are
 * the table's own (static, never to be freed or changed). */
/** @{ */

/** Maps a type name to its local type code.
 * @param text the alias or name of a row ("float" and "Float" give 8)
 * @return the row's type; 10 ("String") when no row has the text, or text
 *         is null */
TTU_API uint8_t GetDataTypeFromString(const char *text);
/** Names a local type code.
 * @param type the code; its low byte counts
 * @return the name of the first row with that type; "" when none */
TTU_API const char *GetDataType104String(int32_t type);
/** Names a type code of the 104 parameter exchange.
 * @param type104 the code; its low byte counts
 * @return the name of the first row with that type104; "" when none */
TTU_API const char *Get104DataTypeString(int32_t type104);

/** @} */

/** @name Change detection and upload
 * The setters mark what changed in each item's status (RDB_STATUS_*); these
 * calls send one instance's items to the data center: active reports store
 * values there and clear the bits they sent, change reports tell other apps
 * and clear nothing. Each call works on the first instance of g_localDB with
 * the keys devNo and instNo; nothing is sent when no instance matches or no
 * item is selected, and none of them reports a result: a failed request
 * leaves the items (and their status bits) as they were, and the
 * data-center client prints its error line. Calls run on the caller's thread
 * and block: requests go through the data-center client with its global
 * time-out (DBC_GetGlobalTimeout), up to one time-out per batch. A time-out
 * of 0 or less sends without waiting, and the data-center client then
 * counts the request as accepted (an active report then clears the bits it
 * sent; a read brings nothing). Entries carry quality "1" and the
 * timestamp of the item's updateSecond on today's date; telemetry values of
 * the integer formats go as the raw scaled integer. The items are read
 * without a lock while the request is made: keep the instance's writers
 * apart meanwhile. */
/** @{ */

/** Stores telemetry values in the data center: active reports of 256 items
 * at most each, in array order. The status bits of a batch's items are
 * cleared once its report is accepted; a refused or unanswered report leaves
 * them for the next call.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param mask 0 sends every item; else the items whose status has a bit of
 *        mask (RDB_STATUS_UPDATED, RDB_STATUS_CHANGED, RDB_STATUS_DEADZONE) */
TTU_API void RDB_UpdateYcToDB(int32_t devNo, int32_t instNo, uint8_t mask);
/** Stores telesignal states in the data center, as RDB_UpdateYcToDB.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param mask 0 sends every item; else the items whose status has a bit of
 *        mask */
TTU_API void RDB_UpdateYxToDB(int32_t devNo, int32_t instNo, uint8_t mask);
/** Publishes change reports (data type "0", 256 items at most each, without
 * waiting) of the telemetry items marked RDB_ATTR_REPORT; status is not
 * cleared.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param onlyChanged non-zero: only the items with RDB_STATUS_CHANGED or
 *        RDB_STATUS_DEADZONE */
TTU_API void RDB_NotifyYc(int32_t devNo, int32_t instNo, uint8_t onlyChanged);
/** Publishes change reports (data type "1") of the telesignal items marked
 * RDB_ATTR_REPORT, as RDB_NotifyYc.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param onlyChanged non-zero: only the items with RDB_STATUS_CHANGED */
TTU_API void RDB_NotifyYx(int32_t devNo, int32_t instNo, uint8_t onlyChanged);
/** Publishes a change report of the one telesignal found by key, whatever
 * its attr and status, then prints "RDB_NotifySingleYx： devNo, instNo, id"
 * (nothing when the key matches nothing).
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the item's id */
TTU_API void RDB_NotifySingleYx(int32_t devNo, int32_t instNo, int32_t id);
/** Sets the instance's settings in the data center (DBC_set_parameter), in
 * requests of 101 at most, each with the type name of its dataType
 * (GetDataType104String). Flags stay as they are: clear RDB_SETTING_LOCAL
 * with RTDB_SetSettingFlag when they should.
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param mask 0 sends every setting; with bit 0 (RDB_SETTING_LOCAL) set only
 *        the settings that have that flag; other masks send nothing */
TTU_API void RDB_UpdateParamToDB(int32_t devNo, int32_t instNo, uint8_t mask);
/** Reads one setting from the data center into its val, trying the
 * instances with the keys in array order (an instance without a setting of
 * that id is passed over, nothing asked for it).
 * @param devNo the instance's device number
 * @param instNo the instance number
 * @param id the setting's id
 * @return 1 refreshed; 0 not: no instance with a setting of that id, a
 *         failed request, an answer that is not one device with one entry,
 *         or an entry naming no setting of the instance */
TTU_API int32_t RDB_UpdateSingleParam(int32_t devNo, int32_t instNo, int32_t id);
/** Reads every setting of the instance from the data center (3000 ms
 * time-out, not the global one): each returned entry sets the val of the
 * instance's first setting of that name; names it lacks are passed over.
 * An answer that is not exactly one device, and a failed request, change
 * nothing.
 * @param devNo the instance's device number
 * @param instNo the instance number */
TTU_API void RDB_UpdateParamFromDB(int32_t devNo, int32_t instNo);

/** Registers a device (DBC_set_register) and reads its device name and GUID
 * into guid (DBC_get_guid, from model, port, addr and desc), both with the
 * global time-out. Texts are cut to their field widths (terminated); null
 * texts are sent empty; the other fields of the device go empty.
 * @param model the model
 * @param port the port
 * @param addr the device address
 * @param desc the description
 * @param manuID the manufacturer id
 * @param isReport sent as "isreport" ("1" when non-zero)
 * @param guid receives "dev" and "guid"; a device the data center does not
 *        list leaves it as it was with result 0 (clear it first)
 * @return the result of the first failing call (-1 not connected, not sent
 *         or refused; -2 no answer in time), else 0 */
TTU_API int32_t DBC_RegDevInst(const char *model, const char *port, const char *addr,
                               const char *desc, const char *manuID, int32_t isReport,
                               TDbcGuid *guid);
/** As DBC_RegDevInst with the five further texts of TDbcDevInfo.
 * @param model the model
 * @param port the port
 * @param addr the device address
 * @param desc the description
 * @param manuID the manufacturer id
 * @param isReport sent as "isreport"
 * @param manuName the manufacturer's name
 * @param ProType the protocol type
 * @param deviceType the device type
 * @param nodeID the node id
 * @param productID the product id
 * @param guid receives "dev" and "guid" (as for DBC_RegDevInst)
 * @return as DBC_RegDevInst */
TTU_API int32_t DBC_RegDevInst2(const char *model, const char *port, const char *addr,
                                const char *desc, const char *manuID, int32_t isReport,
                                const char *manuName, const char *ProType,
                                const char *deviceType, const char *nodeID,
                                const char *productID, TDbcGuid *guid);

/** @} */

/** @name Thresholds and ratios
 * Telemetry and counter points of the 104 database carry a threshold text
 * ("value[%],address,number") and a ratio text ("ratio,numerator,
 * denominator", where a numerator or denominator is a constant or "@" and
 * the hexadecimal address of a parameter item whose value is the factor).
 * Both are parsed when the 104 parameter file is loaded; the effective
 * ratio realRatio is computed on request. Fields are separated by ","; empty
 * fields do not count; texts are read up to 255 characters. Every call runs
 * on the caller's thread; none allocates. */
/** @{ */

/* Values of thrType (T104YcItem, T104YmItem). */
#define RDB104_THR_NONE 0     /**< no threshold (its value is 0) */
#define RDB104_THR_PERCENT 1  /**< a percentage: the text holds "%" */
#define RDB104_THR_ABSOLUTE 2 /**< an absolute value */

#pragma pack(push, 1)

/** One part of a point's ratio (ratioNum multiplies, ratioDen divides). */
typedef struct TRatioRef {
  uint8_t set;        /**< 1 when this part of the ratio is given */
  uint16_t paramAddr; /**< 104 address of the parameter item whose value is
                           the factor; 0 for a constant */
  float factor;       /**< the constant factor (1 when paramAddr is used) */
} TRatioRef;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TRatioRef) == 7, "TRatioRef is 7 bytes");

struct T104Db;
struct T104YcItem;
struct T104YmItem;

/** RDB104_THR_NONE when the text's leading number is 0 (|v| < 1e-6) or text
 * is null; else RDB104_THR_PERCENT when it holds "%" anywhere, else
 * RDB104_THR_ABSOLUTE.
 * @param text a threshold field, e.g. "5%" (null: none)
 * @return RDB104_THR_NONE, RDB104_THR_PERCENT or RDB104_THR_ABSOLUTE */
TTU_API int32_t GetThresholdType(const char *text);
/** Parses a threshold text "value[%],address,number": field 0 gives *thrType
 * (GetThresholdType), field 1 *thrAddr (at most four hexadecimal digits, 0
 * when it begins with none), field 2 *thrArg (decimal, low 8 bits). A
 * missing field leaves its destination unchanged, and so does a null
 * destination; a null text changes nothing. Destinations may point into
 * packed records (they are written bytewise).
 * @param text the threshold text
 * @param thrType receives the threshold type
 * @param thrAddr receives the address
 * @param thrArg receives the number */
TTU_API void GetThresholdSettingFromString(const char *text, uint8_t *thrType, uint16_t *thrAddr,
                                           uint8_t *thrArg);
/** Parses one part of a ratio: factor <- the text's leading number (0 when
 * it has none), set <- 1; with "@", paramAddr <- the hexadecimal number
 * after it (0 when none) and factor <- 1. Without "@" paramAddr keeps what
 * it held: parse into a zeroed record.
 * @param text the part, a constant or "@" and an address (null: nothing is
 *        done)
 * @param ref receives the part (null: nothing is done) */
TTU_API void GetRefArg(const char *text, TRatioRef *ref);
/** Parses a ratio text "ratio,numerator,denominator": clears set of both,
 * skips field 0 (the ratio itself, read by the loader), fills ratioNum from
 * field 1 and ratioDen from field 2 with GetRefArg; a missing field leaves
 * its part unset.
 * @param text the ratio text (null: both parts unset)
 * @param ratioNum receives the numerator (may be null)
 * @param ratioDen receives the denominator (may be null) */
TTU_API void GetRatioSettingFromString(const char *text, TRatioRef *ratioNum, TRatioRef *ratioDen);
/** Applies a ratio: x multiplied by the numerator and divided by the
 * denominator, each when set: a constant factor, or the value (val read like
 * atof) of the parameter item at paramAddr when that value is above 1e-5.
 * A denominator constant within 1e-5 of 0, a parameter value at or below
 * 1e-5 and a parameter address no item has leave x as it is (never an
 * infinite ratio).
 * @param db the database holding the parameter items (may be null: parameter
 *        references then change nothing)
 * @param ratioNum the numerator
 * @param ratioDen the denominator
 * @param x the value to scale
 * @return the scaled value */
TTU_API float GetRealRatioValue(struct T104Db *db, TRatioRef ratioNum, TRatioRef ratioDen,
                                float x);
/** Computes a telemetry point's effective ratio: GetRealRatioValue of its
 * ratio, ratioNum and ratioDen, also stored in its realRatio.
 * @param db the database holding the parameter items (may be null)
 * @param item the point (null: nothing is done)
 * @return the effective ratio; 0 for a null item */
TTU_API float GetYcRealRatioValue(struct T104Db *db, struct T104YcItem *item);
/** Computes a counter point's effective ratio, as GetYcRealRatioValue.
 * @param db the database holding the parameter items (may be null)
 * @param item the point (null: nothing is done)
 * @return the effective ratio; 0 for a null item */
TTU_API float GetYmRealRatioValue(struct T104Db *db, struct T104YmItem *item);
/** Recomputes the effective ratios after a device's parameters changed.
 * When a device item has devNo, recomputes realRatio of every telemetry and
 * then every counter point of the whole database whose ratioNum or ratioDen
 * is set (the points of all devices: a parameter of one device may scale
 * them).
 * @param db the database (null: nothing is done)
 * @param devNo the device whose parameters changed
 * @param value returned when nothing is computed
 * @return the last ratio computed; value when nothing was computed (null db,
 *         no such device, or no point with a reference) */
TTU_API float RDB104_UpdateRealRadio(struct T104Db *db, int16_t devNo, float value);

/** @} */

/** @name 104 device list
 * A 104 station's configuration, devices and point tables (T104Db), read
 * from one JSON parameter file, and the lighter device list TDevList read
 * from a device-list file. Every point carries its 104 information object
 * address and the number of its device. The device list is registered with
 * the data center, which names each device (devInst); with that name the
 * point values and parameter values are fetched into the records and
 * parameters written back.
 *
 * Records are packed; texts are terminated within their width. Lookups scan
 * in array order and take the first match. Arrays come from the loaders
 * (zero-filled) and are never freed: they live with the database. Nothing
 * here has a lock: calls run on the caller's thread and change the records
 * in place, each request blocking for up to its time-out. Data-center
 * requests go through the data-center client, which prints its own errors;
 * failed requests leave the records unchanged. */
/** @{ */

#define RDB104_DEVLIST_NAME "104devlist" /**< list name of RDB104_UpdateDevListDb */
#define RDB104_MANUID_DEFAULT "1234"     /**< manuID of a device-list entry without one */
#define RDB104_ARRAY_DEVS_MAX 256        /**< device numbers of the ...ArrayMask reads */

#pragma pack(push, 1)

/** One device (also the element of TDevList and of TRefDbV2). */
typedef struct T104DevItem {
  uint16_t devNo;
  char port[64];
  char addr[64];        /**< the device's own address text */
  char model[64];
  char desc[64];
  char protocol[64];
  char manuID[64];      /**< device-list files only; RDB104_MANUID_DEFAULT when absent */
  int32_t isreport;     /**< device-list files only; 1 when absent */
  char userdefine[260];
  char devInst[68];     /**< data-center device name; empty until registered or resolved */
} T104DevItem;

/** One telemetry point. */
typedef struct T104YcItem {
  uint16_t addr;
  int16_t devNo;
  char name[64];
  uint8_t YCType;
  float deadZone;
  float ratio;          /**< leading number of the "ratio" text */
  float TVal;
  float upperLimit;
  float lowerLimit;
  float threshold;      /**< leading number of the "threshold" text */
  uint8_t thrType;      /**< RDB104_THR_* */
  uint16_t thrAddr;
  uint8_t thrArg;
  int16_t tStorage;
  int16_t peakCalc;
  double value;         /**< current value fetched from the data center */
  TRatioRef ratioNum;
  TRatioRef ratioDen;
  float realRatio;      /**< effective ratio: ratio after loading */
} T104YcItem;

/** One telesignal point. */
typedef struct T104YxItem {
  uint16_t addr;
  int16_t devNo;
  char name[64];
  uint8_t YXType;
  uint8_t inv;
  uint8_t enSOE;
  uint8_t enCOS;
  uint8_t bootForecast;
  uint8_t bootFailure;
  int32_t value;        /**< current state fetched from the data center */
} T104YxItem;

/** One counter point (dataset "DD"). */
typedef struct T104YmItem {
  uint16_t addr;
  int16_t devNo;
  char name[64];
  uint8_t DDType;
  float ratio;
  float threshold;
  uint8_t thrType;
  uint16_t thrAddr;
  uint8_t thrArg;
  int16_t tStorage;
  double value;
  TRatioRef ratioNum;
  TRatioRef ratioDen;
  float realRatio;
} T104YmItem;

/** One control point. */
typedef struct T104YkItem {
  uint16_t addr;
  int16_t devNo;
  char name[64];
} T104YkItem;

/** One parameter; the value is held as text. */
typedef struct T104ParamItem {
  uint16_t addr;
  int16_t devNo;
  char name[64];
  uint8_t PType;        /**< type104 code of g_DataTypeArray */
  float ratio;
  uint8_t sn;
  char val[64];
} T104ParamItem;

/** The 104 database. */
typedef struct T104Db {
  char mainIP[64];
  char resIP[64];
  uint16_t csuAddr;
  uint8_t csuAddrLen;
  uint16_t linkAddr;
  uint8_t linkAddrLen;
  int32_t infoAddr;
  uint8_t infoAddrLen;
  uint8_t transCauseLen;
  uint16_t bgScanTime;
  uint8_t YCTransType;
  uint16_t YCsAddr;     /**< start addresses of the point groups */
  uint16_t YXsAddr;
  uint16_t DDsAddr;
  uint16_t YKsAddr;
  uint16_t ParamsAddr;
  uint8_t protocolType;
  uint8_t t0;
  uint8_t t1;
  uint8_t t2;
  uint8_t t3;
  char devList[64];     /**< the device list's name at the data center */
  int32_t devCount;
  T104DevItem *devItems;
  int32_t ycCount;
  T104YcItem *ycItems;
  int32_t yxCount;
  T104YxItem *yxItems;
  int32_t ymCount;
  T104YmItem *ymItems;
  int32_t paramCount;
  T104ParamItem *paramItems;
  int32_t ykCount;
  T104YkItem *ykItems;
} T104Db;

/** A device list. */
typedef struct TDevList {
  int32_t count;
  T104DevItem *items;
} TDevList;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(T104DevItem) == 718, "T104DevItem is 718 bytes");
TTU_STATIC_ASSERT(sizeof(T104YcItem) == 127, "T104YcItem is 127 bytes");
TTU_STATIC_ASSERT(sizeof(T104YxItem) == 78, "T104YxItem is 78 bytes");
TTU_STATIC_ASSERT(sizeof(T104YmItem) == 109, "T104YmItem is 109 bytes");
TTU_STATIC_ASSERT(sizeof(T104YkItem) == 68, "T104YkItem is 68 bytes");
TTU_STATIC_ASSERT(sizeof(T104ParamItem) == 138, "T104ParamItem is 138 bytes");
TTU_STATIC_ASSERT(sizeof(T104Db) == 246 + 6 * sizeof(void *), "T104Db layout");
TTU_STATIC_ASSERT(sizeof(TDevList) == 4 + sizeof(void *), "TDevList layout");

/** @} */

/** @name Loading
 * The 104 parameter file: {"104cfg": {station keys..., "dataset": [{"datatype":
 * "YC"|"YX"|"DD"|"YK"|"PARAM", "data": [points]}]}, "devlist": {"devList":
 * name, "body": [devices]}}. Member values are JSON strings (numbers as
 * text; "addr" and the start addresses as four hexadecimal digits); "devNo"
 * of a device may also be a JSON number. A member of another kind counts as
 * absent, and absent members leave the zero of the fresh record. Texts
 * longer than their field are cut (terminated). A later dataset of the same
 * kind replaces the earlier table. Files are read whole. The loaders
 * allocate the tables (zero-filled, never freed: loading into the same
 * record again replaces the tables the file has and keeps the old arrays
 * allocated) and run on the caller's thread. Results: 1 when the file was
 * read and is JSON (also without "104cfg" or "devlist"), 0 when it is
 * missing, unreadable, empty or not JSON (or the record is null; the record
 * is then untouched). */
/** @{ */
/** Loads a 104 parameter file into db.
 * @param db the database record; zero it before the first load
 * @param path the file
 * @return 1 read; 0 not */
TTU_API int32_t RDB104_CreateDBFromFile(T104Db *db, const char *path);
/** Loads the device list of a 104 parameter file: the devices of "body"
 * inside the object "devlist", each also with "manuID" (default
 * RDB104_MANUID_DEFAULT) and "isreport" (default 1).
 * @param list the list record; zero it before the first load
 * @param path the file
 * @return 1 read (also without "devlist": the list is left as it was); 0 not */
TTU_API int32_t RDB104_CreateDevListFromParamFile(TDevList *list, const char *path);
/** Loads a 104 device file: as RDB104_CreateDevListFromParamFile, the
 * devices being the top-level array "devlist".
 * @param list the list record; zero it before the first load
 * @param path the file
 * @return 1 read; 0 not */
TTU_API int32_t RDB104_CreateDevListFrom104DevFile(TDevList *list, const char *path);

/** @} */

/** @name Lookups
 * The first match in array order, or null (also for a null database, list
 * or text). Point addresses match over all devices; names and device names
 * are compared with the whole field. The record returned is the live one in
 * the database's array (valid as long as the database; never freed). */
/** @{ */
/** Finds a device by number.
 * @param db the database
 * @param devNo the device number
 * @return the device, or null */
TTU_API T104DevItem *RDB104_GetDevItemByDevNo(T104Db *db, uint16_t devNo);
/** Finds a device by the name the data center gave it.
 * @param db the database
 * @param devInst the device name
 * @return the device, or null (also before registration: devInst empty) */
TTU_API T104DevItem *RDB104_GetDevItemByDevInst(T104Db *db, const char *devInst);
/** Finds a telemetry point by 104 address.
 * @param db the database
 * @param addr the information object address
 * @return the point, or null */
TTU_API T104YcItem *RDB104_GetYcItemByAddr(T104Db *db, uint16_t addr);
/** Finds a telesignal point by 104 address.
 * @param db the database
 * @param addr the information object address
 * @return the point, or null */
TTU_API T104YxItem *RDB104_GetYxItemByAddr(T104Db *db, uint16_t addr);
/** Finds a counter point by 104 address.
 * @param db the database
 * @param addr the information object address
 * @return the point, or null */
TTU_API T104YmItem *RDB104_GetYmItemByAddr(T104Db *db, uint16_t addr);
/** Finds a parameter by 104 address.
 * @param db the database
 * @param addr the information object address
 * @return the parameter, or null */
TTU_API T104ParamItem *RDB104_GetParamItemByAddr(T104Db *db, uint16_t addr);
/** Finds a control point by 104 address.
 * @param db the database
 * @param addr the information object address
 * @return the point, or null */
TTU_API T104YkItem *RDB104_GetYkItemByAddr(T104Db *db, uint16_t addr);
/** Finds a telemetry point of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the point name
 * @return the point, or null */
TTU_API T104YcItem *RDB104_GetYcItemByTag(T104Db *db, int16_t devNo, const char *name);
/** Finds a telesignal point of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the point name
 * @return the point, or null */
TTU_API T104YxItem *RDB104_GetYxItemByTag(T104Db *db, int16_t devNo, const char *name);
/** Finds a counter point of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the point name
 * @return the point, or null */
TTU_API T104YmItem *RDB104_GetYmItemByTag(T104Db *db, int16_t devNo, const char *name);
/** Finds a parameter of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the parameter name
 * @return the parameter, or null */
TTU_API T104ParamItem *RDB104_GetParamItemByTag(T104Db *db, int16_t devNo, const char *name);
/** Finds a control point of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the point name
 * @return the point, or null */
TTU_API T104YkItem *RDB104_GetYkItemByTag(T104Db *db, int16_t devNo, const char *name);
/** Finds a device of a device list by number.
 * @param list the list
 * @param devNo the device number
 * @return the device, or null */
TTU_API T104DevItem *RDB104_GetDevItemByDevNo_L(TDevList *list, uint16_t devNo);
/** Finds a device of a device list by number, as RDB104_GetDevItemByDevNo_L
 * (the number taken as its 16 bits).
 * @param list the list (or a list view of a TRefDbV2's devices)
 * @param devNo the device number
 * @return the device, or null */
TTU_API T104DevItem *RDB104_FindDevItemByDevNo(TDevList *list, int16_t devNo);
/** Finds a device of a device list by its own address text.
 * @param list the list
 * @param addr the address
 * @return the device, or null */
TTU_API T104DevItem *RDB104_FindDevItemByAddr(TDevList *list, const char *addr);
/** Finds a device of a device list by the name the data center gave it.
 * @param list the list
 * @param devInst the device name
 * @return the device, or null */
TTU_API T104DevItem *RDB104_FindDevItemByDevInst(TDevList *list, const char *devInst);

/** @} */

/** @name Registration with the data center
 * A registration request (DBC_set_104Register) carries the list name and,
 * per device, its number ("%d"), port, addr, model, desc and protocol (port
 * and protocol cut to 31 characters). The data center answers a device name
 * per device number, copied into devInst of the list's first device with
 * that number (numbers not in the list change nothing). A request that
 * would carry more than 512 devices (DBC_DEVLIST104_DEVS_MAX) is refused:
 * nothing is sent, result 0. Results 1 success, 0 failure (or a null
 * database or list), unless said otherwise. A time-out of 0 or less sends
 * without waiting: the data-center client then counts the request as
 * accepted (result 1, the OK line printed) and no name arrives. Calls run
 * on the caller's thread and block up to their time-out per request. */
/** @{ */

/** Deletes the list devList at the data center (DBC_del_104Register; its
 * result is not used), then registers every device with
 * RDB104_RegDevListWithTimeout; both with the global time-out.
 * @param db the database
 * @return 1 registered; 0 not */
TTU_API int32_t RDB104_RegDevList(T104Db *db);
/** Registers every device in one request; prints "DBC_set_104Register
 * devListName=\<list\> OK. " on success.
 * @param db the database
 * @param timeoutMs wait for the answer in ms
 * @return 1 registered; 0 not (failed, refused, no answer, too many devices) */
TTU_API int32_t RDB104_RegDevListWithTimeout(T104Db *db, int32_t timeoutMs);
/** Registers in pages of pageSize devices (the last page takes the rest),
 * printing "DBC_set_104Register devListName=\<list\> PageIndex=\<i\> OK. "
 * or "... FAIL. " per page (i from 0). A failed page leaves its devices
 * unnamed and is not retried; the next pages are still sent.
 * @param db the database
 * @param timeoutMs wait for each page's answer in ms
 * @param pageSize devices per page; 0 or less: one request, as
 *        RDB104_RegDevListWithTimeout; above 512 with more than 512 devices:
 *        0 before anything is sent
 * @return 1 when every page succeeded (also for no device: nothing sent); 0
 *         when any failed */
TTU_API int32_t RDB104_RegDevListWithTimeoutPage(T104Db *db, int32_t timeoutMs, int32_t pageSize);
/** Registers, in one request, the devices whose devInst is empty.
 * @param db the database
 * @param timeoutMs wait for the answer in ms
 * @return 1 registered, or at once when no device is unnamed; 0 not */
TTU_API int32_t RDB104_UpdateDevListWithTimeout(T104Db *db, int32_t timeoutMs);
/** Registers the unnamed devices of a device list, as
 * RDB104_UpdateDevListWithTimeout, under the list name RDB104_DEVLIST_NAME.
 * @param list the device list
 * @param timeoutMs wait for the answer in ms
 * @return 1 registered or nothing to register; 0 not */
TTU_API int32_t RDB104_UpdateDevListDb(TDevList *list, int32_t timeoutMs);
/** Fills empty devInst names from the data center's attached-device listing
 * (DBC_get_attachdevice_v2, released again before the call returns): the
 * first listed device whose model, port and addr are the device's. A device
 * the listing lacks stays unnamed.
 * @param list the device list
 * @param timeoutMs wait for the listing in ms; 0 or less: nothing arrives,
 *        nothing is named, result 0
 * @return 0 success (the 0 / -1 / -2 convention of the data-center calls
 *         here, not 1 / 0); else the listing's result (-1, -2); -1 for a null
 *         list */
TTU_API int32_t RDB104_UpdateDevListDbByVt(TDevList *list, int32_t timeoutMs);
/** Fills empty devInst names by one GUID request (DBC_get_guid with model,
 * port, addr and desc) per unnamed device, in list order. A device the data
 * center does not know is answered empty: it stays unnamed and counts as
 * success.
 * @param list the device list
 * @param timeoutMs wait for each answer in ms; 0 or less: nothing is named,
 *        result 1
 * @return 1 when every request succeeded; 0 when any failed (the others are
 *         still made) or list is null */
TTU_API int32_t RDB104_UpdateDevListDbByGUID(TDevList *list, int32_t timeoutMs);

/** @} */

/** @name Values from and to the data center
 * A device is usable when it exists (devNo) and has a devInst. The reads
 * name the device's points of one kind (key "dev", the devInst, "totalcall"
 * "0", the mask as given, the global time-out) and store each answered
 * value in the device's first point of that name: telemetry and counters
 * like atof, telesignals like atoi; an empty value text (a mask without the
 * value bit) leaves the point alone, and so does a name the answer lacks (a
 * point the data center does not know keeps its value). Parameter reads
 * wait 3000 ms whatever the global time-out, writes the global time-out.
 * With a global time-out of 0 or less a value read is sent without waiting:
 * no value arrives and the call counts as done. Results 1 / 0 as each call
 * says; a failed request changes nothing (the data-center client prints its
 * error line). Calls run on the caller's thread, block up to their
 * time-out, and write the points without a lock. */
/** @{ */

/** Reads the telemetry values of one device.
 * @param db the database
 * @param devNo the device number
 * @param mask the mask of the read (which members the answer carries)
 * @return 0 when db is null, the device is not usable or has more points of
 *         the kind than one read holds (DBC_RT_POINTS_MAX: nothing is sent);
 *         else 1, also when it has no such point (nothing is sent) and when
 *         the read failed (nothing changes) */
TTU_API int32_t RDB104_GetRtYcValuesByDevNoMask(T104Db *db, int16_t devNo, int32_t mask);
/** Reads the telesignal values of one device, as
 * RDB104_GetRtYcValuesByDevNoMask.
 * @param db the database
 * @param devNo the device number
 * @param mask the mask of the read
 * @return as RDB104_GetRtYcValuesByDevNoMask */
TTU_API int32_t RDB104_GetRtYxValuesByDevNoMask(T104Db *db, int16_t devNo, int32_t mask);
/** Reads the counter values of one device, as
 * RDB104_GetRtYcValuesByDevNoMask.
 * @param db the database
 * @param devNo the device number
 * @param mask the mask of the read
 * @return as RDB104_GetRtYcValuesByDevNoMask */
TTU_API int32_t RDB104_GetRtYmValuesByDevNoMask(T104Db *db, int16_t devNo, int32_t mask);
/** Reads the telemetry values of several devices in one read: the usable
 * devices among devNos[0..count), in that order (others are left out and
 * the next device takes their place in the answer); answer block k goes to
 * the k-th device kept. The request and answer are allocated and released
 * inside the call.
 * @param db the database
 * @param devNos the device numbers (read during the call only)
 * @param count their number
 * @param mask the mask of the read
 * @return 1 values fetched (or sent without waiting); 0 when db or devNos is
 *         null, count is 0 or less or above RDB104_ARRAY_DEVS_MAX, no device
 *         is usable, a device has more points of the kind than one read
 *         sends (DBC_RT_NAMES_SENT_MAX; nothing is sent), memory runs out or
 *         the read failed */
TTU_API int32_t RDB104_GetRtYcValuesByDevNoArrayMask(T104Db *db, const int16_t *devNos,
                                                     int32_t count, int32_t mask);
/** Reads the telesignal values of several devices in one read, as
 * RDB104_GetRtYcValuesByDevNoArrayMask.
 * @param db the database
 * @param devNos the device numbers
 * @param count their number
 * @param mask the mask of the read
 * @return as RDB104_GetRtYcValuesByDevNoArrayMask */
TTU_API int32_t RDB104_GetRtYxValuesByDevNoArrayMask(T104Db *db, const int16_t *devNos,
                                                     int32_t count, int32_t mask);
/** Reads the counter values of several devices in one read, as
 * RDB104_GetRtYcValuesByDevNoArrayMask.
 * @param db the database
 * @param devNos the device numbers
 * @param count their number
 * @param mask the mask of the read
 * @return as RDB104_GetRtYcValuesByDevNoArrayMask */
TTU_API int32_t RDB104_GetRtYmValuesByDevNoArrayMask(T104Db *db, const int16_t *devNos,
                                                     int32_t count, int32_t mask);
/** Reads the values of all parameter items of the device (3000 ms); on
 * success prints "RDB104_GetParmValuesByDevNo devNo=\<n\> OK. " and, when the
 * answer holds one device, each answered item sets the val of the device's
 * first parameter of that name (texts of the answer's width, terminated).
 * @param db the database
 * @param devNo the device number
 * @return 0 when db is null, the device is not usable or has more parameters
 *         than one request holds (DBC_PARAM_ITEMS_MAX: nothing is sent);
 *         else 1, also when the read failed */
TTU_API int32_t RDB104_GetParmValuesByDevNo(T104Db *db, int16_t devNo);
/** Reads one parameter (3000 ms) of the item's device; on success prints
 * "RDB104_GetParmItemValueFromDB devNo=\<n\> name=\<name\> OK. ".
 * @param db the database
 * @param item the parameter (an item of db; its devNo names the device)
 * @return 1 when the answer (one device with an entry of that name)
 *         refreshed val; 0 otherwise (null db or item, device not usable,
 *         failed request, or the entry missing: val unchanged) */
TTU_API int32_t RDB104_GetParmItemValueFromDB(T104Db *db, T104ParamItem *item);
/** Writes one parameter to the data center: name and val with the type name
 * of PType (Get104DataTypeString) and an empty unit, global time-out.
 * @param db the database
 * @param item the parameter (its devNo names the device)
 * @return 1 written (accepted, or sent without waiting); 0 not (null db or
 *         item, device not usable, or the request failed) */
TTU_API int32_t RDB104_SetParmItemValueToDB(T104Db *db, T104ParamItem *item);

/** @} */

/** @name Reference database from JSON
 * A reference database mirrors, inside the app, points that other apps own
 * at the data center: devices and their points named in a JSON file,
 * registered or resolved at the data center, whose values and parameter
 * values are then pulled by device number. Two forms: TRefDb, a device list
 * with point tables by kind, each point with its 104 address (the operand
 * source of the composite signals); and TRefDbV2, a device list with model
 * definitions whose point and parameter names each device takes, values
 * held as text per device. Unless said otherwise the calls behave as the
 * like-named RDB104_ calls (results, capacities, printed lines, no lock).
 * Arrays come from the loaders and are never freed. */
/** @{ */

#pragma pack(push, 1)

/** One device of a TRefDb. */
typedef struct TRefDevItem {
  uint16_t devNo;       /**< the device number the points name */
  char port[64];
  char addr[64];
  char model[64];
  char desc[64];
  char protocol[64];
  char userdefine[260];
  char devInst[64];     /**< data-center device name; empty until registered */
} TRefDevItem;

/** One telemetry point of a TRefDb. */
typedef struct TRefYcItem {
  uint16_t addr;        /**< 104 information object address */
  int16_t devNo;        /**< the device it belongs to */
  char name[64];
  double value;         /**< initial "val", then the value fetched */
} TRefYcItem;

/** One telesignal point of a TRefDb. */
typedef struct TRefYxItem {
  uint16_t addr;        /**< 104 information object address */
  int16_t devNo;        /**< the device it belongs to */
  char name[64];
  int32_t value;        /**< initial "val", then the state fetched */
} TRefYxItem;

/** One counter point (dataset "DD") of a TRefDb. */
typedef struct TRefYmItem {
  uint16_t addr;        /**< 104 information object address */
  int16_t devNo;        /**< the device it belongs to */
  char name[64];
  double value;         /**< initial "val", then the value fetched */
} TRefYmItem;

/** One parameter of a TRefDb; the value is held as text. */
typedef struct TRefParamItem {
  uint16_t addr;        /**< 104 information object address */
  int16_t devNo;
  char name[64];
  uint8_t PType;        /**< type104 code of g_DataTypeArray */
  char val[64];
} TRefParamItem;

/** The first reference form: a device list and point tables by kind. */
typedef struct TRefDb {
  char devList[64];     /**< the list name at the data center */
  int32_t devCount;
  TRefDevItem *devItems;
  int32_t ycCount;
  TRefYcItem *ycItems;
  int32_t yxCount;
  TRefYxItem *yxItems;
  int32_t ymCount;
  TRefYmItem *ymItems;  /**< dataset "DD" */
  int32_t paramCount;
  TRefParamItem *paramItems;
} TRefDb;

/** One point or parameter of a TRefDbV2 device. */
typedef struct TRefV2Tag {
  char name[64];
  char val[64];         /**< value as text */
  int32_t flag;         /**< bit 0 set whenever a value arrives */
} TRefV2Tag;

/** The tags of one device whose model is defined. */
typedef struct TRefV2DevTags {
  int32_t tagCount;
  TRefV2Tag *tags;
  int32_t paramCount;
  TRefV2Tag *params;
} TRefV2DevTags;

/** One model definition of a TRefDbV2: the point and parameter names every
 * device of the model takes. */
typedef struct TRefV2Model {
  char name[64];
  int32_t tagCount;
  char (*tagNames)[64];      /**< "tag_list" */
  int32_t paramTagCount;
  char (*paramTagNames)[64]; /**< "tag_list_param" */
} TRefV2Model;

/** The second reference form: a device list and model definitions. */
typedef struct TRefDbV2 {
  int32_t devCount;
  T104DevItem *devItems;
  int32_t modelCount;
  TRefV2Model *models;
} TRefDbV2;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TRefDevItem) == 646, "TRefDevItem is 646 bytes");
TTU_STATIC_ASSERT(sizeof(TRefYcItem) == 76, "TRefYcItem is 76 bytes");
TTU_STATIC_ASSERT(sizeof(TRefYxItem) == 72, "TRefYxItem is 72 bytes");
TTU_STATIC_ASSERT(sizeof(TRefYmItem) == 76, "TRefYmItem is 76 bytes");
TTU_STATIC_ASSERT(sizeof(TRefParamItem) == 133, "TRefParamItem is 133 bytes");
TTU_STATIC_ASSERT(sizeof(TRefDb) == 84 + 5 * sizeof(void *), "TRefDb layout");
TTU_STATIC_ASSERT(sizeof(TRefV2Tag) == 132, "TRefV2Tag is 132 bytes");
TTU_STATIC_ASSERT(sizeof(TRefV2DevTags) == 8 + 2 * sizeof(void *), "TRefV2DevTags layout");
TTU_STATIC_ASSERT(sizeof(TRefV2Model) == 72 + 2 * sizeof(void *), "TRefV2Model layout");
TTU_STATIC_ASSERT(sizeof(TRefDbV2) == 8 + 2 * sizeof(void *), "TRefDbV2 layout");

/** @} */

/** @name TRefDb
 * Results, capacities, printed lines and time-outs as the like-named RDB104_
 * calls; lookups the first match in array order or null (also for a null
 * database or text), the live record returned. */
/** @{ */

/** Loads the file {"cfg": {"dataset": [{"datatype": "YC"|"YX"|"DD"|"PARAM",
 * "data": [{"addr" (hexadecimal), "devNo", "name", "val"[, "PType"]}]}]},
 * "devlist": {"devList": name, "body": [{"devNo", "port", "addr", "model",
 * "desc", "protocol", "userdefine"}]}}; values are texts ("devNo" of a
 * device may be a number), "val" the initial value (the text itself for
 * parameters). The file is read whole; tables are allocated (never freed)
 * and replace those of an earlier load that the file has.
 * @param db the database record; zero it before the first load
 * @param path the file
 * @return 1 the file is JSON (also without "cfg" or "devlist"); 0 missing,
 *         unreadable, empty or not JSON, or db null */
TTU_API int32_t RDBRef_CreateDBFromFile(TRefDb *db, const char *path);
/** Loads a TRefDb from a parsed file, as RDBRef_CreateDBFromFile.
 * @param db the database record
 * @param root the parsed file; the caller keeps and frees it (nothing of it
 *        is kept)
 * @return 1; 0 for a null root or db */
TTU_API int32_t RDBRef_CreateDBFromJson(TRefDb *db, const cJSON *root);

/** Finds a device by number.
 * @param db the database
 * @param devNo the device number
 * @return the device, or null */
TTU_API TRefDevItem *RDBRef_GetDevItemByDevNo(TRefDb *db, uint16_t devNo);
/** Finds a device by the name the data center gave it.
 * @param db the database
 * @param devInst the device name
 * @return the device, or null */
TTU_API TRefDevItem *RDBRef_GetDevItemByDevInst(TRefDb *db, const char *devInst);
/** Finds a telemetry point by 104 address (over all devices).
 * @param db the database
 * @param addr the address
 * @return the point, or null */
TTU_API TRefYcItem *RDBRef_GetYcItemByAddr(TRefDb *db, uint16_t addr);
/** Finds a telesignal point by 104 address.
 * @param db the database
 * @param addr the address
 * @return the point, or null */
TTU_API TRefYxItem *RDBRef_GetYxItemByAddr(TRefDb *db, uint16_t addr);
/** Finds a counter point by 104 address.
 * @param db the database
 * @param addr the address
 * @return the point, or null */
TTU_API TRefYmItem *RDBRef_GetYmItemByAddr(TRefDb *db, uint16_t addr);
/** Finds a parameter by 104 address.
 * @param db the database
 * @param addr the address
 * @return the parameter, or null */
TTU_API TRefParamItem *RDBRef_GetParamItemByAddr(TRefDb *db, uint16_t addr);
/** Finds a telemetry point of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the point name
 * @return the point, or null */
TTU_API TRefYcItem *RDBRef_GetYcItemByTag(TRefDb *db, int16_t devNo, const char *name);
/** Finds a telesignal point of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the point name
 * @return the point, or null */
TTU_API TRefYxItem *RDBRef_GetYxItemByTag(TRefDb *db, int16_t devNo, const char *name);
/** Finds a counter point of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the point name
 * @return the point, or null */
TTU_API TRefYmItem *RDBRef_GetYmItemByTag(TRefDb *db, int16_t devNo, const char *name);
/** Finds a parameter of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the parameter name
 * @return the parameter, or null */
TTU_API TRefParamItem *RDBRef_GetParamItemByTag(TRefDb *db, int16_t devNo, const char *name);

/** Registers every device: RDBRef_RegDevListWithTimeout with 5000 ms (the
 * list is not deleted first).
 * @param db the database
 * @return 1 registered; 0 not */
TTU_API int32_t RDBRef_RegDevList(TRefDb *db);
/** Registers every device in one request under devList, as
 * RDB104_RegDevListWithTimeout; the data center's names are cut to 63
 * characters to fit devInst.
 * @param db the database
 * @param timeoutMs wait for the answer in ms; 0 or less: sent, 1, no names
 * @return 1 registered; 0 not */
TTU_API int32_t RDBRef_RegDevListWithTimeout(TRefDb *db, int32_t timeoutMs);
/** Registers the devices whose devInst is empty, as
 * RDB104_UpdateDevListWithTimeout.
 * @param db the database
 * @param timeoutMs wait for the answer in ms
 * @return 1 registered or nothing to register; 0 not */
TTU_API int32_t RDBRef_UpdateDevListWithTimeout(TRefDb *db, int32_t timeoutMs);
/** Registers in pages, as RDB104_RegDevListWithTimeoutPage.
 * @param db the database
 * @param timeoutMs wait for each page's answer in ms
 * @param pageSize devices per page (0 or less: one request)
 * @return 1 when every page succeeded; 0 when any failed */
TTU_API int32_t RDBRef_RegDevListWithTimeoutPage(TRefDb *db, int32_t timeoutMs, int32_t pageSize);

/** Reads the telemetry values of one device, as
 * RDB104_GetRtYcValuesByDevNoMask.
 * @param db the database
 * @param devNo the device number
 * @param mask the mask of the read
 * @return 0 at once when the database has no telemetry point, else as
 *         RDB104_GetRtYcValuesByDevNoMask */
TTU_API int32_t RDBRef_GetRtYcValuesByDevNoMask(TRefDb *db, int16_t devNo, int32_t mask);
/** Reads the telesignal values of one device, as
 * RDBRef_GetRtYcValuesByDevNoMask.
 * @param db the database
 * @param devNo the device number
 * @param mask the mask of the read
 * @return 0 at once when the database has no telesignal point, else as
 *         RDB104_GetRtYxValuesByDevNoMask */
TTU_API int32_t RDBRef_GetRtYxValuesByDevNoMask(TRefDb *db, int16_t devNo, int32_t mask);
/** Reads the counter values of one device, as
 * RDBRef_GetRtYcValuesByDevNoMask.
 * @param db the database
 * @param devNo the device number
 * @param mask the mask of the read
 * @return 0 at once when the database has no counter point, else as
 *         RDB104_GetRtYmValuesByDevNoMask */
TTU_API int32_t RDBRef_GetRtYmValuesByDevNoMask(TRefDb *db, int16_t devNo, int32_t mask);
/** Reads the telemetry, telesignal and counter values of one device, then
 * its parameters when withParams is not 0 (up to four requests).
 * @param db the database
 * @param devNo the device number
 * @param withParams non-zero adds RDBRef_GetParmValuesByDevNo
 * @param mask the mask of the value reads
 * @return the parameter read's result when withParams is not 0, else the
 *         counter read's (the other results are not reported) */
TTU_API int32_t RDBRef_GetRtValuesAllByDevNoMask(TRefDb *db, int16_t devNo, uint8_t withParams,
                                                 int32_t mask);
/** Reads every parameter of one device, as RDB104_GetParmValuesByDevNo (and
 * its printed line).
 * @param db the database
 * @param devNo the device number
 * @return 0 at once when the database has no parameter, else as
 *         RDB104_GetParmValuesByDevNo */
TTU_API int32_t RDBRef_GetParmValuesByDevNo(TRefDb *db, int16_t devNo);
/** Reads one parameter (3000 ms), as RDB104_GetParmItemValueFromDB.
 * @param db the database
 * @param item the parameter (its devNo names the device)
 * @return 1 val refreshed; 0 not */
TTU_API int32_t RDBRef_GetParmItemValueFromDB(TRefDb *db, TRefParamItem *item);
/** Writes one parameter (global time-out), as RDB104_SetParmItemValueToDB.
 * @param db the database
 * @param item the parameter (its devNo names the device)
 * @return 1 written; 0 not */
TTU_API int32_t RDBRef_SetParmItemValueToDB(TRefDb *db, TRefParamItem *item);

/** @} */

/** @name TRefDbV2
 * Devices are found by number with RDB104_FindDevItemByDevNo on the device
 * array (the first with the number). The tags of a device are kept beside it
 * (userdefine stays the file's text): they are found from an element of the
 * database's own device array, so a copy of a device record has none. Tags
 * are allocated by the loader and never freed. Values arrive as text into
 * val, with flag bit 0 set. Calls run on the caller's thread; the tag
 * tables are found under a lock of their own, the tags are written without
 * one. */
/** @{ */

/** Loads the file {"devlist": {"body": [devices as in device-list files]},
 * "model_list": [{"name", "tag_list": [names], "tag_list_param": [names]}]};
 * each device whose model is listed gets a zeroed tag per name (names cut to
 * 63 characters). The file is read whole.
 * @param db the database record; zero it before the first load
 * @param path the file
 * @return 1 the file is JSON (also without either member); 0 missing,
 *         unreadable, empty or not JSON, or db null */
TTU_API int32_t RDBRef_V2_CreateDBFromFile(TRefDbV2 *db, const char *path);
/** Loads a TRefDbV2 from a parsed file, as RDBRef_V2_CreateDBFromFile.
 * @param db the database record
 * @param root the parsed file; the caller keeps and frees it
 * @return 1; 0 for a null root or db */
TTU_API int32_t RDBRef_V2_CreateDBFromJson(TRefDbV2 *db, const cJSON *root);
/** Finds a model definition by name.
 * @param db the database
 * @param name the model name
 * @return the first model of that name, or null (also for a null db or name) */
TTU_API TRefV2Model *RDBRef_V2_GetModelDefFromName(TRefDbV2 *db, const char *name);
/** Reads the values of all the device's point tags into their val (flag bit
 * 0 set), as RDB104_GetRtYcValuesByDevNoMask.
 * @param db the database
 * @param devNo the device number
 * @param mask the mask of the read
 * @return 0 when there are no devices or the device is not usable or has
 *         more tags than one read holds (DBC_RT_POINTS_MAX); else 1, also
 *         without tags (nothing is sent) and when the read failed */
TTU_API int32_t RDBRef_V2_GetRtValuesByDevNoMask(TRefDbV2 *db, int16_t devNo, int32_t mask);
/** Reads the device's parameter tags (3000 ms) into their val (flag bit 0
 * set).
 * @param db the database
 * @param devNo the device number
 * @return 1 fetched or nothing to fetch (no parameter tag: nothing sent); 0
 *         no devices, device not usable, too many tags (DBC_PARAM_ITEMS_MAX)
 *         or the request failed */
TTU_API int32_t RDBRef_V2_GetParmValuesByDevNo(TRefDbV2 *db, int16_t devNo);
/** Writes the tag's name and val as a "Float" parameter of the device,
 * global time-out.
 * @param db the database
 * @param devNo the device number
 * @param tag the tag (any record with a name and val)
 * @return 1 written (accepted, or sent without waiting); 0 not (null tag,
 *         device not usable, request failed) */
TTU_API int32_t RDBRef_V2_SetParmItemValueToDB(TRefDbV2 *db, int16_t devNo, TRefV2Tag *tag);
/** Finds a point tag of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the tag name
 * @return the tag, or null (no such device, model not defined, no such tag) */
TTU_API TRefV2Tag *RDBRef_V2_GetYcItemByTag(TRefDbV2 *db, int16_t devNo, const char *name);
/** Finds a parameter tag of a device by name.
 * @param db the database
 * @param devNo the device number
 * @param name the tag name
 * @return the tag, or null */
TTU_API TRefV2Tag *RDBRef_V2_GetParamItemByTag(TRefDbV2 *db, int16_t devNo, const char *name);
/** Finds a point tag of a device by name, from the device record.
 * @param dev an element of a TRefDbV2's device array (another record: null)
 * @param name the tag name
 * @return the tag, or null */
TTU_API TRefV2Tag *RDBRef_V2_GetYcItemByTag2(T104DevItem *dev, const char *name);
/** Finds a parameter tag of a device by name, from the device record.
 * @param dev an element of a TRefDbV2's device array (another record: null)
 * @param name the tag name
 * @return the tag, or null */
TTU_API TRefV2Tag *RDBRef_V2_GetParamItemByTag2(T104DevItem *dev, const char *name);

/** The model of a device name: its text before the first "_" (all of it
 * without one), at most 63 characters. Safe from any thread.
 * @param dev the device name (null: "")
 * @return a buffer of the calling thread, overwritten by its next call (do
 *         not free it) */
TTU_API char *GetModelName(const char *dev);

/** @} */

/** @name Composite signal engine
 * A composite signal is a point computed from other points: a postfix
 * sequence of operations read from a configuration file (EXP_Init) and
 * evaluated on request (EXP_ProcessComposite), its result written into a
 * target point of the local database. Operands name local points by
 * address (device number x 256 + instance number) and id, or, with address
 * 0, points of the reference database by kind and 104 address.
 *
 * The chain of signals, the evaluation stack and the reference database
 * given to EXP_Init are process-wide and unguarded: evaluations must not
 * run on two threads at once, nor beside writers of the points they use. */
/** @{ */

/** TExpPoint.kind */
#define EXP_KIND_LOCAL_YC 0 /**< local telemetry (point type 0, address not 0) */
#define EXP_KIND_LOCAL_YX 1 /**< local telesignal (point type 1) */
#define EXP_KIND_REF_YC 2   /**< reference telemetry (address 0, point type 0) */
#define EXP_KIND_REF_YX 3   /**< reference telesignal (address 0, point type 1) */
#define EXP_KIND_REF_YM 4   /**< reference counter (address 0, point type 2) */

/** Opcodes of the operation lines. a and b are the second and the top entry
 * of the stack; a binary operation pops b and leaves its result in a. */
#define EXP_OP_GETYC 0       /**< push yc = telemetry value of the operand */
#define EXP_OP_GETYX 1       /**< push yx = telesignal state, yc = the same */
#define EXP_OP_GETYP 5       /**< push yp = 0 (2 to 4 are not used) */
#define EXP_OP_IMMYC 6       /**< push yc = the constant */
#define EXP_OP_NOT 7         /**< top yx ^= 1 */
#define EXP_OP_AND 8         /**< a.yx &= b.yx */
#define EXP_OP_OR 9          /**< a.yx |= b.yx */
#define EXP_OP_XOR 10        /**< a.yx ^= b.yx */
#define EXP_OP_ADD 11        /**< a.yc += b.yc */
#define EXP_OP_SUB 12        /**< a.yc -= b.yc */
#define EXP_OP_MUL 13        /**< a.yc *= b.yc */
#define EXP_OP_DIV 14        /**< a.yc /= b.yc; 0 when b.yc is 0 */
#define EXP_OP_GETB0 15      /**< 15 + k: top yx = bit k of the low byte of top yp */
#define EXP_OP_YXTOYP 23     /**< a.yp = a.yp << 1 | (b.yx & 1) */
#define EXP_OP_YPTOYXNSTEP 24 /**< a.yx = a.yp == (int32) b.yc */
#define EXP_OP_YPTOYC 25     /**< top yc = top yp as unsigned */
#define EXP_OP_YPTOYXBCD 26  /**< a.yx = bit k (k = b.yc) of the BCD digits of a.yp */
#define EXP_OP_BIG 27        /**< a.yx = a.yc > b.yc */
#define EXP_OP_BIGEQUAL 28   /**< >= */
#define EXP_OP_LESS 29       /**< < */
#define EXP_OP_LESSEQUAL 30  /**< <= */
#define EXP_OP_EQUAL 31      /**< == */
#define EXP_OP_NOTEQUAL 32   /**< != */
#define EXP_OP_COUNT 33      /**< opcodes are 0 to 32 */

/** Set operators of the set line: what the result is written as. */
#define EXP_SET_YC 0 /**< bottom yc into a local telemetry target */
#define EXP_SET_YX 1 /**< bottom yx into a local telesignal target (no SOE) */
#define EXP_SET_YM 2 /**< nothing */
#define EXP_SET_YK 3 /**< not supported */
#define EXP_SET_YT 4 /**< not supported */
#define EXP_SET_YP 5 /**< nothing */
#define EXP_SET_COUNT 6 /**< set operators are 0 to 5 */

#define EXP_STACK_DEPTH 10 /**< entries an evaluation may push */

#pragma pack(push, 1)

/** A resolved point reference. */
typedef struct TExpPoint {
  int32_t dev;       /**< bits 8 to 15 of the address */
  int32_t inst;      /**< bits 0 to 7 of the address */
  int32_t type;      /**< point type from the file: 0 YC, 1 YX, 2 YM */
  int32_t id;        /**< point id; for the reference database its 104 address */
  uint8_t kind;      /**< EXP_KIND_* */
  void *item;        /**< the point found when the file was read, or null;
                        evaluation looks points up again by key */
} TExpPoint;

/** The operand of an operation: a point for opcodes 0 to 5 (null when the
 * reference names no point: the operation works on 0), the constant for
 * EXP_OP_IMMYC; not used by the other opcodes. */
typedef union TExpOperand {
  TExpPoint *point;
  float value;
} TExpOperand;

/** One operation of a composite signal. */
typedef struct TExpItem {
  TExpOperand operand;
  int32_t opcode;    /**< EXP_OP_* */
} TExpItem;

/** One composite signal, allocated in one piece with its items. */
typedef struct TExpList {
  struct TExpList *next; /**< next signal, null at the end */
  int32_t setOp;         /**< EXP_SET_* */
  TExpPoint *target;     /**< where the result goes */
  int32_t itemCount;
  TExpItem items[];      /**< itemCount operations in postfix order */
} TExpList;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TExpPoint) == 17 + sizeof(void *), "TExpPoint layout");
TTU_STATIC_ASSERT(sizeof(TExpOperand) == sizeof(void *), "TExpOperand is one word");
TTU_STATIC_ASSERT(sizeof(TExpItem) == 4 + sizeof(void *), "TExpItem layout");
TTU_STATIC_ASSERT(sizeof(TExpList) == 8 + 2 * sizeof(void *), "TExpList layout");

/** Reads the composite signals of a configuration file.
 *
 * The file is GBK text whose first significant line holds "[组态数据]" and
 * whose section "[复合信号配置表]" holds "数目=n" and n blocks of "名称=",
 * "项目数=" and "操作=" lines. Once the section is found, its signals
 * replace those of an earlier call (the old chain is freed: evaluations
 * must not run meanwhile). Ids that the point records cannot hold (local:
 * beyond int16; reference: beyond 16 bits) name no point. Each line at
 * fault is reported on standard output; a block at fault gives no signal,
 * and reading goes on after its closing brace. The file stays open in the
 * process's one stream record of sys_openstream (closed by its next use).
 * Runs on the caller's thread.
 * @param path the configuration file
 * @param refDb the reference database of the reference operands (address
 *        0); kept, not copied: it must stay valid while signals are
 *        evaluated; may be null (reference operands then read 0)
 * @return 1 read; 0 when the file cannot be opened or is not a composite
 *         configuration (no "[组态数据]" first, or no section: the earlier
 *         signals stay), or when it ends inside the section (the signals
 *         read whole before the end are kept) */
TTU_API int32_t EXP_Init(const char *path, TRefDb *refDb);
/** Evaluates every composite signal in file order, writing each result into
 * its target point of the local database (as the point setters do: status
 * bits, no SOE). A signal whose sequence pushes more than EXP_STACK_DEPTH
 * entries, takes more entries than the stack holds or leaves none writes
 * nothing (a line is printed). Runs on the caller's thread; not on two
 * threads at once. */
TTU_API void EXP_ProcessComposite(void);
/** EXP_ProcessComposite, in the shape of a task entry, for a task the app
 * starts to evaluate periodically.
 * @param arg ignored */
TTU_API void ProcessRDBComposite(void *arg);
/** Evaluates the signals from first to the end of its chain, as
 * EXP_ProcessComposite. Opcodes outside 0 to 32 are reported and skipped.
 * @param first a signal of the chain (valid until the next EXP_Init or
 *        createExpLists replaces the chain) or a list the app built; null:
 *        the first of the chain */
TTU_API void composite_calc(TExpList *first);
/** Evaluates one signal list alone (not the ones after it); an opcode
 * outside 0 to 32 stops it without writing.
 * @param list the signal (null: nothing is done)
 * @param arg ignored */
TTU_API void composite_calc_hook(TExpList *list, void *arg);
/** Reads the section "[复合信号配置表]" and its blocks from the current
 * position of stream (as EXP_Init does after the first line); once the
 * section is found the signals read replace the chain (the old one is
 * freed). The reference database is the one EXP_Init was last given.
 * @param stream the stream record (null: nothing is done) */
TTU_API void createExpLists(TSysStream *stream);
/** Makes a point reference for an address, point type and id. The point is
 * looked up now (item; null when absent) and again by key at every
 * evaluation.
 * @param addr device number x 256 + instance number of a local point; 0 for
 *        a reference point (of the database EXP_Init was last given)
 * @param type 0 YC, 1 YX, and for reference points 2 YM
 * @param id the local item's id, or the reference point's 104 address
 * @return a new record from malloc that the caller frees with free; null when
 *         they name no point (a local address with a type other than 0 and
 *         1, address 0 with a type other than 0, 1 and 2) or memory runs
 *         out. A reference to a point that is not in the database is still
 *         made, with a null item. */
TTU_API TExpPoint *SearchDP(int32_t addr, int32_t type, int32_t id);

/** @} */

TTU_EXTERN_C_END

#endif
