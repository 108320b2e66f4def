/** @file
 * History and events: the SOE record, the SOE queues with their readers and
 * the forwarding of queued SOE records to the data center. Later sections
 * hold the event store, the freeze store, the 698 object RAM and the 104 SOE
 * and operation journals. */
#ifndef TTUAPP_HDB_H
#define TTUAPP_HDB_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cjson/cJSON.h>

#include "export.h"
#include "mqtt.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

/** @name SOE record */
/** @{ */

/** Record kinds, the first byte of every TSoe. */
#define SOE_KIND_DI_EVT 0 /**< telesignal state change */
#define SOE_KIND_ACTION 1 /**< state change with extra values */
#define SOE_KIND_UNION 2  /**< external event, carried by pointer */

#define SOE_EXT_MAX 16 /**< extra values of an ACTION record */

/** Bytes a queue copies per kind. A UNION record is the kind byte followed
 * by the TEvent pointer: 5 bytes on the 32-bit terminal. */
#define SOE_DI_EVT_SIZE 139               /**< DI_EVT: kind to value */
#define SOE_ACTION_SIZE 2348              /**< ACTION: the whole TSoe */
#define SOE_UNION_SIZE (1 + sizeof(void *)) /**< UNION: kind and TEvent pointer */

#pragma pack(push, 1)

/** One extra value of an ACTION record. */
typedef struct TSoeExtData {
  uint8_t type;    /**< not forwarded to the data center */
  char name[64];   /**< unterminated when all 64 bytes are used */
  char val[64];    /**< value text, as name */
  OslClock clock;  /**< time of the value */
} TSoeExtData;

/** The SOE record. Producers fill a zeroed record of this full size; a
 * DI_EVT record is its first 139 bytes (kind to value), an ACTION record
 * all of it. A UNION record shares the first byte and is read through
 * TSoeUnion (see TSoe_SetEvent / TSoe_GetEvent). */
typedef struct TSoe {
  uint8_t kind;       /**< SOE_KIND_* */
  OslClock clock;     /**< time of the event */
  char dev[64];       /**< device name; its text before the first "_" is the model */
  char name[64];      /**< point or event name (both unterminated when full) */
  uint8_t value;      /**< new state */
  uint8_t extCount;   /**< ACTION: used entries of ext, 0 to 16 */
  TSoeExtData ext[SOE_EXT_MAX]; /**< ACTION: the extra values */
} TSoe;

/** An event record: the payload of a UNION SOE record, and the row of the
 * event store. */
typedef struct TEvent {
  uint16_t eventId; /**< event code */
  OslClock clock;   /**< time of the event */
  cJSON *body; /**< owned by the record's holder; may be null */
} TEvent;

/** The UNION layout of a TSoe. A queued UNION record owns its event: the
 * TEvent must come from malloc/calloc and its body from cJSON; both are
 * released when the record's queue slot is overwritten. */
typedef struct TSoeUnion {
  uint8_t kind; /**< SOE_KIND_UNION */
  TEvent *event; /**< the event carried (unaligned: read it with TSoe_GetEvent) */
} TSoeUnion;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TSoeExtData) == 138, "TSoeExtData is 138 bytes");
TTU_STATIC_ASSERT(sizeof(TSoe) == SOE_ACTION_SIZE, "TSoe is 2348 bytes");
TTU_STATIC_ASSERT(offsetof(TSoe, extCount) == SOE_DI_EVT_SIZE, "a DI_EVT record is 139 bytes");
TTU_STATIC_ASSERT(sizeof(TSoeUnion) == SOE_UNION_SIZE, "a UNION record is the kind and a pointer");
TTU_STATIC_ASSERT(sizeof(TEvent) == 11 + sizeof(void *), "TEvent layout");

/** Makes soe a UNION record carrying event (the rest of soe is left alone).
 * @param soe the record to change (not null)
 * @param event the event it carries; ownership passes with the record once
 *        it is queued */
static inline void TSoe_SetEvent(TSoe *soe, TEvent *event) {
  TSoeUnion u;
  u.kind = SOE_KIND_UNION;
  u.event = event;
  memcpy(soe, &u, sizeof u);
}

/** The event of a UNION record.
 * @param soe a UNION record (not null)
 * @return its event pointer (may be null); the record's holder owns it */
static inline TEvent *TSoe_GetEvent(const TSoe *soe) {
  TSoeUnion u;
  memcpy(&u, soe, sizeof u);
  return u.event;
}

/** Prints one record to standard output. DI_EVT: time, device, name and
 * value on one line left open; ACTION: time and device, then one
 * "name = val" line per extra value; UNION: "RTDB_HY_RPT_TYPE: 0x%08X " with
 * the event pointer (its low 32 bits). A null record or an unknown kind
 * prints nothing.
 * @param soe the record */
TTU_API void TSoe_Print(const TSoe *soe);

/** @} */

/** @name SOE queues
 * The SOE database g_SOE_DB holds four rings: one per record kind, and one
 * of all records pointing into the others. A ring of N slots keeps the
 * newest N - 1 records: adding to a full ring drops its oldest record (for
 * every reader, read or not). Records are read through reader handles
 * 0 to 15, each with its own position in every ring; a reader opened now
 * sees only records added from now on.
 *
 * Results: the calls answering yes/no or done/not done return 1 or 0 and
 * never -1; counts are 0 or more. The RTDB_SOE_ calls check that
 * RDB_SOE_Init has run: before it every one returns 0 (a record added is
 * dropped). The lower TSoeQueue_ and RDB_ calls do not: they work on any
 * ring and return 0 for a null or unmade ring, a closed or out-of-range
 * handle, or nothing to read. One lock inside the library covers every
 * call, so producers and readers may run on any threads; a call never
 * waits for anything but that lock (no time-outs here). Records are copied
 * in and out: the caller keeps its own record, except the event a UNION
 * record carries (see TSoeUnion). */
/** @{ */

/** Queue numbers of g_SOE_DB: one per record kind, then every kind in the
 * order added. */
#define SOE_QUEUE_DI_EVT 0 /**< DI_EVT records */
#define SOE_QUEUE_ACTION 1 /**< ACTION records */
#define SOE_QUEUE_UNION 2  /**< UNION records */
#define SOE_QUEUE_ALL 3    /**< every record, in the order added */
#define SOE_QUEUE_COUNT 4  /**< queues of g_SOE_DB */

#define SOE_DI_EVT_SLOTS 128 /**< slots of the DI_EVT queue (127 records kept) */
#define SOE_ACTION_SLOTS 256 /**< slots of the ACTION queue (255 records kept) */
#define SOE_UNION_SLOTS 512  /**< slots of the UNION queue (511 records kept) */
/** The all-events queue is no larger than the smallest kind queue: every
 * record it still holds is still held, unchanged, by its own queue. */
#define SOE_ALL_SLOTS 128

#define SOE_READER_MAX 16           /**< reader handles 0 to 15 */
#define SOE_READER_NONE 0xFFFF      /**< RTDB_SOE_OpenDatabase: no handle free */

/* The queue records keep their natural layout (not packed), so that the
 * reader indexes TSoeQueue_GetIndex hands out are aligned. */

/** One ring of SOE records. Change it only through the calls below. */
typedef struct TSoeQueue {
  uint8_t kind;   /**< kind held: 0, 1, 2, or 3 for all events */
  uint16_t size;  /**< slots */
  uint16_t oldest; /**< slot of the oldest record kept */
  uint16_t write;  /**< slot the next record goes to */
  TSoe **slots;   /**< size record pointers; kinds 0-2 point into one block
                       the ring owns, kind 3 into the other rings */
  uint16_t readers[SOE_READER_MAX]; /**< next slot per reader handle */
} TSoeQueue;

/** The SOE database: the four queues and the two readers opened at start. */
typedef struct TSoeDB {
  TSoeQueue queues[SOE_QUEUE_COUNT]; /**< indexed by SOE_QUEUE_* */
  uint16_t debugHandle; /**< reader "DEBUG" */
  uint16_t zxdbHandle;  /**< reader "ZXDB", used by the forwarding task */
} TSoeDB;

TTU_STATIC_ASSERT(offsetof(TSoeQueue, slots) == 8, "TSoeQueue layout");
TTU_STATIC_ASSERT(sizeof(TSoeQueue) == 40 + sizeof(void *), "TSoeQueue layout");
TTU_STATIC_ASSERT(offsetof(TSoeDB, debugHandle) == 4 * sizeof(TSoeQueue), "TSoeDB layout");
TTU_STATIC_ASSERT(offsetof(TSoeDB, zxdbHandle) == 4 * sizeof(TSoeQueue) + 2, "TSoeDB layout");

/** The SOE database: zero until RDB_SOE_Init (or RDB_Init) makes its rings;
 * never freed. Read its fields only through the calls below. */
TTU_API extern TSoeDB g_SOE_DB;

/** Starts the SOE database once per process: makes the four rings and opens
 * the readers "DEBUG" and "ZXDB" (RDB_Init), then starts one of two modes.
 *
 * Forwarding mode (receiveMode 0): the app's own records are sent to the
 * data center. The journal set by RDB_SOE_SetJournal is opened and its
 * unsent records queued again, then the task "t_saveSoe" starts: it reads
 * the DI_EVT and ACTION queues through "ZXDB" and sends each record in one
 * exchange of up to 1000 ms on the data-center connection (as
 * RDB_AddDiSoeToDB and RDB_AddActSoeToDB build it). A record is consumed
 * once the data center answered, accepted or refused (a refused record is
 * not sent again); one that found the client not connected, failed to
 * publish or got no answer stays first in its queue and is sent again, in
 * order, 20 ms later or once the connection is back. Without a connection
 * the records wait (up to the queue's capacity). UNION records are never
 * forwarded.
 *
 * Receiving mode (receiveMode not 0): no task and no journal. The
 * data-center client subscribes to other apps' SOE requests
 * "+/set/request/database/SOE" (now when connected, else at its next
 * connection; see SetSubDatabaseSOE) and every usable element of such a
 * request becomes a DI_EVT record (empty "extdata") or an ACTION record in
 * these queues, added on the client library's receive thread.
 *
 * A second call changes no mode and returns 1; in forwarding mode it starts
 * "t_saveSoe" again when RDB_SOE_Stop had ended it (not for receiveMode not 0).
 * @param receiveMode 0 forwarding mode, any other value receiving mode
 * @return 1 initialised (or already); 0 when the rings could not be allocated
 *         (nothing started; a later call tries again) */
TTU_API int32_t RDB_SOE_Init(int32_t receiveMode);
/** Opens a reader of every queue, standing at the queue's newest end.
 * @param name the reader's name (first 64 bytes; null is ""): a reader
 *        already open under this name is returned again, with its positions
 * @return the handle 0 to 15; SOE_READER_NONE when all 16 are open; 0 before
 *         RDB_SOE_Init (which is also a valid handle afterwards: handle 0 is
 *         "DEBUG") */
TTU_API uint16_t RTDB_SOE_OpenDatabase(const char *name);
/** Closes a reader (its handle may be handed out again).
 * @param handle a handle of RTDB_SOE_OpenDatabase
 * @return 1 for a handle 0 to 15 (open or not); 0 out of range or before
 *         RDB_SOE_Init */
TTU_API int32_t RTDB_SOE_CloseDatabase(int32_t handle);
/** Adds a copy of the record to its kind's queue and to SOE_QUEUE_ALL, and
 * wakes the forwarding task. With a journal (forwarding mode) a DI_EVT or
 * ACTION record is in the file before the call returns.
 * @param soe the record: SOE_DI_EVT_SIZE, SOE_ACTION_SIZE or SOE_UNION_SIZE
 *        bytes are copied by its kind; the caller keeps soe. A queued UNION
 *        record's event is the queue's from now on (freed with
 *        free()/cJSON_Delete when its slot is reused)
 * @return 1 queued; 0 for a null record, an unknown kind, or before
 *         RDB_SOE_Init (nothing kept: a UNION record's event stays the
 *         caller's) */
TTU_API int32_t RTDB_SOE_AddSoeItem(const TSoe *soe);
/** Records the reader has still to read in a queue.
 * @param handle an open reader
 * @param queue SOE_QUEUE_DI_EVT to SOE_QUEUE_ALL
 * @return the count; 0 for a closed reader, a bad queue or before
 *         RDB_SOE_Init */
TTU_API int32_t RTDB_SOE_GetUnreadSoeCount(int32_t handle, int32_t queue);
/** Takes the reader's next record of a queue and advances the reader.
 * @param handle an open reader
 * @param queue SOE_QUEUE_DI_EVT to SOE_QUEUE_ALL
 * @param dest receives the record's bytes (as many as its kind has; room for
 *        a whole TSoe). A UNION record's event stays the queue's: use it only
 *        while the record is still kept
 * @return 1 taken; 0 nothing unread, closed reader, bad queue, null dest or
 *         before RDB_SOE_Init (dest untouched) */
TTU_API int32_t RTDB_SOE_GetNextSoeItem(int32_t handle, int32_t queue, TSoe *dest);
/** TSoeQueue_Print of a queue of g_SOE_DB; nothing for a bad queue or before
 * RDB_SOE_Init.
 * @param queue SOE_QUEUE_DI_EVT to SOE_QUEUE_ALL */
TTU_API void RTDB_SOE_PrintUnread(int32_t queue);

/** SOE journal: keeps the records the forwarding task has still to send in an
 * SQLite file, so that they survive a restart or a crash of the app.
 *
 * Call before RDB_SOE_Init. Result 1: path is taken (a null path, the
 * default, means no journal: the queues live in memory only, as without
 * this call); 0: refused and nothing changes (the SOE database is already
 * initialised, path is empty, or path is SOE_JOURNAL_PATH_MAX bytes or
 * longer). The library copies path; the caller keeps its string.
 *
 * RDB_SOE_Init in forwarding mode opens or creates the file (WAL, exclusive
 * lock: one app per file) and puts its unsent records back into their
 * queues in the order they were added, ahead of any new record, so the
 * forwarding task sends them first. From then on every DI_EVT and ACTION
 * record is written to the file before RTDB_SOE_AddSoeItem returns (on the
 * caller's thread), and marked sent once the data center has answered or
 * refused it. UNION records are not journalled (they are not forwarded).
 * The file holds as many records as the queues keep (127 DI_EVT, 255
 * ACTION; about 620 KB when all are in use): a sent record's place is taken
 * by a later one, and when a full queue drops its oldest unsent record the
 * journal drops it too, with a console line. A file that is not a sound SOE
 * journal is renamed to "<path>.broken.N" with a console line and a new one
 * is started; a file that cannot be opened at all (no access, in use by
 * another app) gives a console line and the records live in memory only.
 * In receiving mode the journal is not used (console line).
 *
 * Durability: the file is written with synchronous=NORMAL. A record whose
 * add has returned survives the app being killed or crashing; a power loss
 * or system crash can take back the records added (and the sent marks
 * written) since the last checkpoint, which syncs the file every few
 * hundred records. Readers the app opens after RDB_SOE_Init see only records
 * added after they opened, as before: restored records go to the readers
 * opened at initialisation ("ZXDB", the forwarding task's, and "DEBUG"). */
#define SOE_JOURNAL_PATH_MAX 4096 /**< bytes of a journal path, terminator included */
/** Sets (or, with null, unsets) the SOE journal file, as described above.
 * @param path the file's path, or null for no journal
 * @return 1 taken; 0 refused, nothing changed */
TTU_API int32_t RDB_SOE_SetJournal(const char *path);

/* Lower layers, without the initialisation test of the RTDB_SOE_ calls. */
/** TSoeDB_Init, then prints "初始化本地内存库成功. " or
 * "初始化本地内存库失败！" (no line end).
 * @return TSoeDB_Init's result */
TTU_API int32_t RDB_Init(void);
/** Makes the four rings of g_SOE_DB and opens the readers "DEBUG" and "ZXDB"
 * (their handles go to debugHandle and zxdbHandle). Does not start a task
 * and does not mark the database initialised for the RTDB_SOE_ calls.
 * @return 1 made (or made before: nothing changes); 0 out of memory (no ring
 *         kept) */
TTU_API int32_t TSoeDB_Init(void);
/** RTDB_SOE_OpenDatabase without the initialisation test (works on the reader
 * table even before the rings exist). */
TTU_API uint16_t RDB_Open_Database(const char *name);
/** RTDB_SOE_CloseDatabase without the initialisation test: 1 for 0 to 15,
 * else 0. */
TTU_API int32_t RDB_Close_Database(int32_t handle);
/** Makes a ring: zeroes *queue and allocates size slots (for kinds 0 to 2
 * also their record buffers). For a queue of g_SOE_DB once the database is
 * made, the old ring is freed first with its records (a UNION queue's
 * events, a journalled queue's unsent records leave the journal). For
 * another TSoeQueue the old contents are not freed: pass a zeroed or freshly
 * declared queue.
 * @param queue the ring
 * @param kind SOE_KIND_DI_EVT to SOE_KIND_UNION, or 3 for a ring of pointers
 * @param size slots (keeps size - 1 records)
 * @return 1 made; 0 for a null queue, a kind above 3, size 0 or no memory */
TTU_API int32_t TSoeQueue_Init(TSoeQueue *queue, uint8_t kind, uint16_t size);
/** The address of a reader's position in the ring (a slot number). Writing
 * it is not guarded by the library's lock.
 * @return the address; null for a null queue or a closed reader */
TTU_API uint16_t *TSoeQueue_GetIndex(TSoeQueue *queue, int32_t handle);
/** Advances the ring's write slot by one without writing a record (dropping
 * the oldest when full), as a put does after its copy. Nothing for a null or
 * unmade ring. */
TTU_API void TSoeQueue_UpdateIndex(TSoeQueue *queue);
/** Copies a record of the ring's kind into the next slot (kinds 0-2 only).
 * Only the ring itself gets the record (not SOE_QUEUE_ALL); a put into the
 * DI_EVT or ACTION queue of g_SOE_DB wakes the forwarding task but is not
 * journalled.
 * @return 1 put; 0 for a null or unmade ring, a ring of kind 3, a null
 *         record or one of another kind */
TTU_API int32_t TSoeQueue_PutSoe(TSoeQueue *queue, const TSoe *soe);
/** Stores the pointer itself in the next slot (no copy; the kind is not
 * checked). The record stays the caller's and must outlive its slot; a ring
 * of kind 3 is meant for this.
 * @return 1 put; 0 for a null or unmade ring or a null record */
TTU_API int32_t TSoeQueue_PutSoePtr(TSoeQueue *queue, TSoe *soe);
/** @return 1 when the reader has an unread record in the ring, else 0 */
TTU_API int32_t TSoeQueue_SearchSoe(TSoeQueue *queue, int32_t handle);
/** Takes the reader's next record into dest and advances the reader, as
 * RTDB_SOE_GetNextSoeItem.
 * @return 1 taken; 0 nothing unread (or null or closed arguments) */
TTU_API int32_t TSoeQueue_GetEvent(TSoeQueue *queue, int32_t handle, TSoe *dest);
/** Copies the ring's newest record into dest without moving the reader.
 * @return 1 copied; 0 when the reader has nothing unread (or null or closed
 *         arguments) */
TTU_API int32_t TSoeQueue_GetNewestEvent(TSoeQueue *queue, int32_t handle, TSoe *dest);
/** @return the reader's unread records in the ring; 0 for a null or unmade
 *          ring or a closed reader */
TTU_API int32_t TSoeQueue_GetUnreadEventNum(TSoeQueue *queue, int32_t handle);
/** Marks every record of the ring read for that reader (nothing is freed).
 * @return 1, also when nothing was done */
TTU_API int32_t TSoeQueue_Reset_Event(TSoeQueue *queue, int32_t handle);
/** Prints "<queue name>: 未读事件数目：<n> \\n" with the unread count of the
 * "DEBUG" reader, then reads that reader's records (they now count as read;
 * the records themselves are not printed) and ends the line. Nothing for a
 * null queue. */
TTU_API void TSoeQueue_Print(TSoeQueue *queue);

/** The body of the forwarding task "t_saveSoe", started by RDB_SOE_Init in
 * forwarding mode; runs until RDB_SOE_Stop. Do not call it yourself.
 * @param arg unused
 * @return null */
TTU_API void *TaskSaveSoeToZxDB(void *arg);

/** Ends the forwarding task "t_saveSoe" and waits until it is gone.
 *
 * The task ends after the record it is sending (its exchange takes up to
 * 1000 ms), or at once when it is idle or waiting for the data-center
 * connection. Unsent records stay in their queues (and in the journal, when
 * one is set) and records can still be added; a later RDB_SOE_Init starts
 * the task again, which sends them.
 *
 * @param timeoutMs the longest wait in milliseconds; 0 or less looks once
 *        without waiting
 * @return 1 when the task is gone (also when it was never started, as in
 *         receiving mode); 0 when it still runs at the time-out (it goes on
 *         ending: call again to wait for it) */
TTU_API int RDB_SOE_Stop(int timeoutMs);

/** @} */

/** @name SOE forwarding to the data center
 * One SOE record stored in the data center in one exchange of the
 * data-center client (see dbc.h), the exchange "t_saveSoe" makes per
 * record: a request on "<app>/dataCenter/JSON/set/request/SOE" with a
 * 1000 ms time-out, on the calling thread (it blocks up to that long).
 *
 * The request: "token", "timestamp", "SourType" "104" and a "body" array of
 * one object: "model" (the device name up to its first "_", all of it
 * without one), "dev" (the device name), "event" (the record's name),
 * "status" (its value in decimal), the record's time as
 * "YYYY-MM-DDThh:mm:ss.mmm+0800" in "timestamp", "timestartgather",
 * "timeendgather", "starttimestamp" and "endtimestamp", the fixed members
 * "HappenSrc" "00", "IsNeedRpt" "Yes", "occurnum" "1", "EventLevel"
 * "common", "RptStatus" "" and "data" "", and "extdata": an empty array for
 * DI_EVT, for ACTION one {"name", "val", "timestamp"} per extra value
 * (extCount, at most 16; the type is not sent). Texts of 64 bytes without a
 * terminator are read within their field.
 *
 * Results as every data-center exchange: 0 accepted ("status" "OK"); -1 not
 * connected (nothing sent, nothing printed), not sent, a null record, or
 * refused; -2 no answer within 1000 ms. Failures print
 * "[APP] DBC_SOE() error!\\n". The record stays the caller's. */
/** @{ */

/** Stores a DI_EVT record.
 * @param soe the record (its extra values are ignored)
 * @return 0, -1 or -2 as above */
TTU_API int RDB_AddDiSoeToDB(const TSoe *soe);
/** Stores an ACTION record with its extra values.
 * @param soe the record
 * @return 0, -1 or -2 as above */
TTU_API int RDB_AddActSoeToDB(const TSoe *soe);

/** @} */

/** @name Event store
 * Stores are SQLite files under the history directory, one per store name:
 * "<dir>/evt/evt_<name>.db" (table EVTDATA) and "<dir>/frz/frz_<name>.db"
 * (table FRZDATA). The "evt" and "frz" directories must exist. A name
 * holding "/" or "..", or one whose path would exceed 127 characters, is
 * refused: no file is opened or created for it. Each call opens its file,
 * runs its statements and closes it; concurrent calls on one file wait for
 * each other's locks for up to HDB_BUSY_TIMEOUT_MS. Messages go to standard
 * output (a search's open failure to standard error). */
/** @{ */

#define HDB_HISTORY_DIR_LEN 128 /**< g_strHistory: at most 127 characters */
#define HDB_PATH_MAX 127        /**< longest store path */
#define HDB_EVENT_ITEMS_MAX 256 /**< entries of g_EventItemList */
#define HDB_TAG_LEN 64           /**< bytes of a measurement tag (TMeasDef.strTag) */
#define HDB_BUSY_TIMEOUT_MS 5000 /**< ms a call waits for another's lock on a store file */

/** A device instance handle. The hooks of g_OperateFunc interpret it; with
 * the default hooks it points to the device's name text (the instance name
 * the data center knows). */
typedef void *THdbDevInst;

struct TRptDataItem;

#pragma pack(push, 1)

/** One measurement of an event definition or a freeze task. A null devInst
 * in an event definition stands for the event's default device. */
typedef struct TMeasDef {
  THdbDevInst devInst;      /**< the device, interpreted by the hooks */
  char strTag[HDB_TAG_LEN]; /**< the point's tag; unterminated when all 64 bytes are used */
} TMeasDef;

/** An event definition, owned by the app (the table keeps a pointer). */
typedef struct TEventDef {
  uint16_t eventId;    /**< event code */
  TMeasDef *measDefs;  /**< MeasCount measurements, the app's */
  int32_t MeasCount;   /**< entries of measDefs */
} TEventDef;

/** One entry of the event item table; a null def ends the used part. */
typedef struct TEventItemDesc {
  const char *name; /**< for listings only */
  TEventDef *def;   /**< the definition, the app's */
} TEventItemDesc;

/** The event item table: how many entries are used, and where they are. */
typedef struct TEventListDef {
  int32_t count;          /**< entries added */
  TEventItemDesc *items;  /**< initially g_EventItemList */
} TEventListDef;

/** The six device/measurement hooks the event and freeze stores call. A
 * measurement definition is opaque to the stores; with the default hooks it
 * is the tag text. The value buffers handed to getMeasItemValue are
 * zero-filled and hold at least 256 bytes: a hook writes a terminated text
 * of at most 255 characters (the default writes at most 64). A null slot
 * stands for its default. */
typedef struct TOperateFunc {
  /** Non-zero when a and b are the same device. */
  int (*cmpDevInst)(THdbDevInst a, THdbDevInst b);
  /** The tag text of a measurement definition (read up to 64 characters). */
  const char *(*getMeasDefTag)(const void *measDef);
  /** The definition a report item keeps, and in *valueSize the bytes of its
   * value buffer; null or a size below 1 leaves the point out. */
  const void *(*getMeasItemDef)(THdbDevInst dev, const void *measDef, int *valueSize);
  /** The device's name text (read up to 63 characters), or null. */
  const char *(*getDevInst)(THdbDevInst dev);
  /** Writes the point's current value into value; the result is not used. */
  int (*getMeasItemValue)(THdbDevInst dev, const char *tag, char *value);
  /** Stores a value text into a report item; the result is not used. */
  int (*setMeasItemValue)(struct TRptDataItem *item, const char *value);
} TOperateFunc;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TMeasDef) == HDB_TAG_LEN + sizeof(void *), "TMeasDef layout");
TTU_STATIC_ASSERT(sizeof(TEventDef) == 6 + sizeof(void *), "TEventDef layout");
TTU_STATIC_ASSERT(sizeof(TEventItemDesc) == 2 * sizeof(void *), "TEventItemDesc layout");
TTU_STATIC_ASSERT(sizeof(TEventListDef) == 4 + sizeof(void *), "TEventListDef layout");
TTU_STATIC_ASSERT(sizeof(TOperateFunc) == 6 * sizeof(void *), "TOperateFunc layout");

/** The history directory, initially "/data/app/db/history"; store paths are
 * built from it at each call. */
TTU_API extern char g_strHistory[HDB_HISTORY_DIR_LEN];
/** The event item table's storage: zero entries (a null def ends the used
 * part). Fill it through HDB_EVT_AddEventItemDesc. */
TTU_API extern TEventItemDesc g_EventItemList[HDB_EVENT_ITEMS_MAX];
/** The table in use: count 0 and items g_EventItemList at start. Adders are
 * serialised; lookups take no lock, so fill the table before other threads
 * read it. */
TTU_API extern TEventListDef g_EventListDef;
/** Replace slots before using the stores (no lock guards the table). */
TTU_API extern TOperateFunc g_OperateFunc;

/** The history directory (the global itself). */
TTU_API const char *DBC_GetHistoryDir(void);
/** Copies dir into g_strHistory; a null dir or one of more than 127
 * characters is ignored (the directory stays as it was). */
TTU_API void DBC_SetHistoryDir(const char *dir);
/** Reads "%04d-%02d-%02d %02d:%02d:%02d" into the clock's six calendar
 * fields (the millisecond is not touched); the number of fields read. */
TTU_API int StringToFdt(const char *text, OslClock *clock);

/** Copies *desc to entry `count` of the table: 1, or 0 when 256 entries
 * exist already (or desc is null). */
TTU_API int HDB_EVT_AddEventItemDesc(const TEventItemDesc *desc);
/** The first entry whose definition has the code (16 bits), or null. */
TTU_API TEventItemDesc *HDB_EVT_GetEventItemDesc(int eventId);
/** Prints every definition with its measurements (the argument is unused). */
TTU_API void HDB_EVT_PrintList(int unused);

/** Fills *event from the definition: the code (with bit 3 set when flag is
 * non-zero), the time, and a new "body" array of {"dev", "tag", "val"}, one
 * per measurement, the value read through getMeasItemValue (with the
 * default hook one blocking data-center read per measurement, up to the
 * global time-out each; an empty text when none was obtained). The caller
 * owns body (cJSON_Delete). Always 1. */
TTU_API int HDB_CreateEventItem(TEvent *event, const TEventDef *def, THdbDevInst defaultDev,
                                OslClock time, uint8_t flag);
/** Appends the event to the store (creating file and table when missing):
 * 1 stored, 0 not. The body is stored as compact JSON, SQL NULL without. */
TTU_API int HDB_InsertEventItem(const TEvent *event, const char *store);
/** Publishes the event to other apps as this app's "ext_event_rpt"
 * notification (topic "<app>/notify/event/STAR/ext_event_rpt", STAR being a
 * literal asterisk) in the framework's request envelope, with "timestamp"
 * (now), "eventId" ("%04X") and a copy of the body. Nothing is awaited. */
TTU_API void HDB_PublishEventItem(const TEvent *event);

/** Row callback of HDB_Event_Search: the event is valid during the call only
 * (its body, null when the row's value is not JSON, is deleted afterwards);
 * non-zero stops the search. Runs on the searching thread. */
typedef int (*THdbEventCallback)(TEvent *event, void *arg);
/** Visits the rows in insertion order whose time lies within the bounds
 * (whole seconds, both inclusive; null means unbounded) and, for a non-zero
 * code, whose code is that code. 1 when the search ran (also without rows,
 * or without a callback, when no row is read), 0 when the store cannot be
 * opened or has no table. Opens read-only: a store never written stays
 * absent. */
TTU_API int HDB_Event_Search(const char *store, uint16_t eventId, const OslClock *from,
                             const OslClock *to, THdbEventCallback callback, void *arg);
/** A row callback that prints the event; returns 0. */
TTU_API int USR_CB_EventDB_Print(TEvent *event, void *arg);

/** Queues the event of a received report {"timestamp", "eventId", "body"} as
 * a UNION SOE record (members of another kind count as missing). The result
 * of the add: 1 queued (the queue then owns the event), 0 for a null or
 * non-object argument or when the SOE store is not initialised (nothing is
 * kept). */
TTU_API int HDB_RT_AddEventJson(const cJSON *json);
/** Event callback for MQTT_AddOnEventCb: 0 when the topic's level 4 is not
 * "ext_event_rpt", else HDB_RT_AddEventJson of the message's "body". Runs on
 * the framework's receive thread; it only queues. Not registered by the
 * library. */
TTU_API int OnMqttUserCb_Event_ExtEventRpt(const TTitleDef *title, cJSON *json);

/* Store operations of the event store; unlike the HDB_ calls they give 0 for
 * success and -1 for failure. */
/** Creates the store's file and table EVTDATA when missing.
 * @return 1 table created, 0 it existed, -1 refused name or file not opened */
TTU_API int CreateEventDBFile(const char *store);
/** Deletes every row of the store (creating an empty file when there was
 * none).
 * @return 0 the file opened (with or without a table: console line either
 *         way), -1 refused name or file not opened */
TTU_API int DeleteEventDBData(const char *store);
/** Appends one row (creating a missing table first).
 * @return 0 stored, -1 not (null event, refused name, file not opened or
 *         SQL error) */
TTU_API int InsertEventItem(const TEvent *event, const char *store);

/* The default hooks: a device handle is its name text, a measurement
 * definition its tag text. */
/** cmpDevInst: 1 when both names are equal (or both null), else 0. */
TTU_API int HDB_CmpDevInst_ValueString(THdbDevInst a, THdbDevInst b);
/** 1 when both tag texts are equal (or both null), else 0; not a slot of
 * TOperateFunc. */
TTU_API int HDB_CmpMeasDefInst_ValueString(const void *a, const void *b);
/** getMeasDefTag: the definition itself, as text. */
TTU_API const char *HDB_GetMeasDefTag(const void *measDef);
/** getMeasItemDef: measDef itself, with *valueSize 64 (when valueSize is not
 * null). */
TTU_API const void *HDB_GetMeasItemDef(THdbDevInst dev, const void *measDef, int *valueSize);
/** getDevInst: the handle itself, as text. */
TTU_API const char *HDB_GetDevInst(THdbDevInst dev);
/** getMeasItemValue: reads the point's value from the data center
 * (DBC_get_realtimedata_v2_mask_2 for the one device and point, with the
 * global time-out; blocks the calling thread up to that long).
 * @param dev the device name
 * @param tag the point's name
 * @param value receives the value, terminated (room for 65 bytes)
 * @return 1 read; 0 not (a null argument, no answer or no such point),
 *         value then "" (untouched for a null value) */
TTU_API int HDB_GetMeasItemValue(THdbDevInst dev, const char *tag, char *value);
/** setMeasItemValue: copies value into item->value, cut to the buffer's size
 * less one when the library made the buffer (HDB_AddRptDevDataItem); a
 * buffer the app put there takes the whole text. Always 1 (nothing happens
 * for a null item, buffer or value). */
TTU_API int HDB_SetMeasItemValue(struct TRptDataItem *item, const char *value);

/** @} */

/** @name Freeze tasks and freeze store
 * A freeze task names points (devices and tags) whose values are taken as
 * one snapshot row at every due minute and appended to the task's store
 * "<dir>/frz/frz_<name>.db" (see the event store for paths, refused names
 * and locking). The HDB_ calls return 1 for done and 0 for not done or not
 * found; the lower store operations 0 and -1 as those of the event store.
 * Values are read through the hooks of g_OperateFunc (by default one
 * blocking data-center read per point or device). */
/** @{ */

#define HDB_FRZ_TASKS_MAX 8  /**< tasks the table holds */
#define HDB_FRZ_NAME_LEN 64  /**< bytes of a task name (63 characters compared) */

#pragma pack(push, 1)

/** A freeze task, copied whole when added. items stays the app's: it must
 * stay valid and unchanged while the task exists, and every item names its
 * device. */
typedef struct TFrzTask {
  uint8_t enable;               /**< non-zero: active */
  char name[HDB_FRZ_NAME_LEN];  /**< also names the store */
  OslClock startTime;           /**< periods are counted from it */
  uint8_t periodValue;          /**< 0 switches the task off */
  uint8_t periodUnit;           /**< 1, 2 minute, 3 hour, 4 day, 5 30 days; 0 off */
  uint8_t itemCount;            /**< entries of items */
  TMeasDef *items;              /**< the task's points, the app's */
} TFrzTask;

/** One point of a task's report data; value is a zero-filled buffer of the
 * size getMeasItemDef gave (64 with the default hooks). */
typedef struct TRptDataItem {
  const void *def; /**< the definition getMeasItemDef gave */
  char *value;     /**< the value text, a heap block of the record */
} TRptDataItem;

/** The points of one device. */
typedef struct TRptDevItem {
  THdbDevInst devInst;       /**< the device */
  int32_t tagCount;          /**< entries of dataItems */
  TRptDataItem **dataItems;  /**< heap array of heap items */
} TRptDevItem;

/** A task's report data: its points grouped by device. */
typedef struct TRptData {
  uint32_t m_nRptID;     /**< 0 */
  OslClock m_Timestamp;  /**< zero */
  int32_t m_nRptDevItemCount;   /**< entries of m_pRptDevItems */
  TRptDevItem **m_pRptDevItems; /**< heap array, one per device, in order met */
} TRptData;

/** One task of the table: the stored copy and its report data (owned by the
 * table, never freed). */
typedef struct TTaskDealEntry {
  TFrzTask task;
  TRptData *rptData; /**< null for a task without items */
} TTaskDealEntry;

/** The freeze task table. */
typedef struct TTaskDeal {
  uint8_t count; /**< complete entries */
  TTaskDealEntry entries[HDB_FRZ_TASKS_MAX];
} TTaskDeal;

/** One snapshot row. */
typedef struct TFrzData {
  int32_t id;    /**< the row's ID (0 when building) */
  OslClock time; /**< when the snapshot was taken */
  cJSON *body;   /**< [{"dev", "items": [{"tag", "val"}]}] */
} TFrzData;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TFrzTask) == 77 + sizeof(void *), "TFrzTask layout");
TTU_STATIC_ASSERT(sizeof(TRptDataItem) == 2 * sizeof(void *), "TRptDataItem layout");
TTU_STATIC_ASSERT(sizeof(TRptDevItem) == 4 + 2 * sizeof(void *), "TRptDevItem layout");
TTU_STATIC_ASSERT(sizeof(TRptData) == 17 + sizeof(void *), "TRptData layout");
TTU_STATIC_ASSERT(sizeof(TTaskDealEntry) == 77 + 2 * sizeof(void *), "TTaskDealEntry layout");
TTU_STATIC_ASSERT(sizeof(TTaskDeal) == 1 + HDB_FRZ_TASKS_MAX * sizeof(TTaskDealEntry),
                  "TTaskDeal layout");
TTU_STATIC_ASSERT(sizeof(TFrzData) == 13 + sizeof(void *), "TFrzData layout");

/** The task table: null until the first add, then never freed. An entry is
 * counted only once it is complete. */
TTU_API extern TTaskDeal *g_pTaskDeal;

/** Adds a copy of the task with its report data and creates its store: 1,
 * or 0 when eight tasks exist (or task is null). Duplicate names are
 * accepted; lookups find the first. */
TTU_API int HDB_FRZ_TASK_Add(const TFrzTask *task);
/** The stored copy of the first task of that name (its rptData follows it
 * in the entry), or null. */
TTU_API TFrzTask *HDB_GetFrzTaskItem(const char *name);
/** Starts "t_autoTask", which wakes at every minute boundary and freezes the
 * due tasks (refreshing their report data first when update is non-zero);
 * Osl_TaskSpawn's result. The thread ends at once when no task was added. */
TTU_API OslTaskEntry *HDB_StartFreezeTask(int update);
/** The body of "t_autoTask": runs the freeze passes for the life of the
 * process (it does not end while tasks exist; there is no stop call). A
 * pass after a clock change, or one that ran past minute boundaries,
 * checks the missed minutes too (a bounded number).
 * @param update non-zero (as a pointer-sized integer) to refresh the report
 *        data before each freeze
 * @return null, at once when no task was added */
TTU_API void *TaskEntry_FrzTask(void *update);
/** Minutes of one period: units 3, 4, 5 give 60, 1440, 43200, others 1. */
TTU_API uint32_t GetPeriodMinute(uint8_t periodValue, uint8_t periodUnit);
/** 1 when the whole minutes from start to now (seconds, unsigned difference)
 * are a multiple of the period's minutes; 0 when value or unit is 0. */
TTU_API int IsTimeExpire(uint32_t now, const OslClock *start, uint8_t periodValue,
                         uint8_t periodUnit);
/** Takes a snapshot of the task's points now and appends it to its store.
 * Every value is read afresh through getMeasItemValue (by default one
 * blocking data-center read per point); the values held in the task's
 * report data (HDB_Update_Freeze_Data) are not what is stored. Prints
 * "Get Freeze Task: ..." and "Insert FreezeData Task: ..." lines.
 * @return 1 stored, 0 not (unknown task included) */
TTU_API int HDB_Freeze_Task(const char *name);
/** Refreshes the task's report data, one data-center read per device: 0 for
 * an unknown task, else 1. Values the answer lacks keep their text. */
TTU_API int HDB_Update_Freeze_Data(const char *name);

/** Row callback of HDB_Freeze_Search: the task name, the row (valid during
 * the call; body, null when not JSON, is deleted afterwards); non-zero stops.
 * Runs on the searching thread. */
typedef int (*THdbFreezeCallback)(const char *name, TFrzData *data, void *arg);
/** As HDB_Event_Search, without a code: 1 ran, 0 not opened or no table. */
TTU_API int HDB_Freeze_Search(const char *name, const OslClock *from, const OslClock *to,
                              THdbFreezeCallback callback, void *arg);

/** Creates the task's store and table FRZDATA when missing.
 * @return 1 created, 0 existed, -1 refused name or file not opened */
TTU_API int createTaskFrzDbFile(const char *name);
/** Deletes every row of the task's store.
 * @return 0 the file opened (table or not), -1 refused name or not opened */
TTU_API int deleteAllDataItemOfTaskFrzDbFile(const char *name);
/** Appends the row: time, millisecond, the name and the body as compact
 * JSON (SQL NULL for a null body), creating a missing table first.
 * @return 0 stored, -1 not (null data included) */
TTU_API int insertDataItemIntoTaskFrzDbFile(const char *name, const TFrzData *data);

/** Report data. HDB_CreateRptData: a new record of the task's items (free it
 * with HDB_FreeRptData), null for a null task or one without items. The add
 * calls give 0 for a null record or item (HDB_AddRptDevDataItem also when
 * the hook gives no definition or a size below 1, or memory runs out), else
 * 1. Lookups give the first match or null. */
TTU_API TRptData *HDB_CreateRptData(const TFrzTask *task);
/** Adds a point to the record: to the device's entry (found with
 * cmpDevInst), which is appended first when the device is new.
 * @return 1 added; 0 not (null record, no memory, or as HDB_AddRptDevDataItem) */
TTU_API int HDB_AddRptDevMeasItem(TRptData *rpt, THdbDevInst dev, const void *measDef);
/** Appends a point to a device entry with a zeroed value buffer of the size
 * getMeasItemDef gives.
 * @return 1 added; 0 for a null entry, no definition, a size below 1 or no
 *         memory (nothing added) */
TTU_API int HDB_AddRptDevDataItem(TRptDevItem *devItem, const void *measDef);
/** @return the record's first entry of the device (cmpDevInst), or null;
 *          it belongs to the record */
TTU_API TRptDevItem *HDB_GetRptDevItem(TRptData *rpt, THdbDevInst dev);
/** @return the entry's first point whose tag equals tag, or null (also for a
 *          null tag); it belongs to the record */
TTU_API TRptDataItem *HDB_GetRptDataItem(TRptDevItem *devItem, const char *tag);
/** Frees a device entry with its points and value buffers; nothing for null.
 * Do not free an entry still listed in a record (HDB_FreeRptData frees it). */
TTU_API void HDB_FreeRptDevItem(TRptDevItem *devItem);
/** Frees a record made by HDB_CreateRptData with every entry; nothing for
 * null. Not for the report data of a table entry, which the table keeps. */
TTU_API void HDB_FreeRptData(TRptData *rpt);
/** Prints the record's header line and each device entry; nothing for null. */
TTU_API void HDB_DebugPrintRptData(const TRptData *rpt);
/** Prints the device handle in hexadecimal and, when it has points, their
 * count; nothing for null. */
TTU_API void HDB_DebugPrintRptDevItem(const TRptDevItem *devItem);
/** Prints nothing (kept for callers of the listing). */
TTU_API void HDB_DebugPrintRptDataItem(const TRptDataItem *item);

/** @} */

/** @name 698 object RAM and A-XDR transfer
 * The AC meter's 107 data objects (41 energy, 40 maximum-demand and 26
 * instantaneous registers) in one RAM image, each in a fixed slot, read from
 * and written to the data center as A-XDR frames on the framework
 * connection. Values are opaque bytes, kept as the data center sends them.
 * The RAM has no lock: one thread at a time (or the app's own lock). */
/** @{ */

#define OOP_OBJ_COUNT 107   /**< rows of g_objValDesc */
#define OOP_ITEM_MAX 512    /**< items a T_SCU_Ram can register */
#define OOP_VALUE_AREA 5068 /**< bytes of the object slots */

/** Frame fields of the object transfers (MQTT_AXDR_DBC_SRD arguments). */
#define OOP_AXDR_KIND 1   /**< first argument: byte 0 of the frame is 2 * 1 + 1 */
#define OOP_AXDR_CLASS 5  /**< second argument, bytes 26-27 */
#define OOP_AXDR_READ 16  /**< third argument, bytes 24-25: read an object */
#define OOP_AXDR_WRITE 17 /**< third argument: write an object */
#define OOP_AXDR_HEADER 29     /**< frame bytes before the data */
#define OOP_AXDR_DATA_MAX 255  /**< data bytes of a frame (its byte 28) */
#define OOP_TRANSFER_TIMEOUT 3000 /**< ms per object transfer */

#pragma pack(push, 1)

/** One row of the object table. */
typedef struct TObjValDesc {
  uint32_t oad;     /**< identifier * 65536 + attribute * 256 + element index */
  uint8_t type;     /**< 0x05 double-long, 0x12 long-unsigned, 0x65-0x6F composite */
  int8_t scaler;    /**< decimal scaler (power of ten) */
  uint8_t len;      /**< value bytes */
  uint8_t spare;    /**< 0 */
  const char *name; /**< GBK; instantaneous names begin with a tab */
} TObjValDesc;

/** A registered object: its row and its slot in valueArea. */
typedef struct TObjValItem {
  const TObjValDesc *desc;
  uint8_t *value;
} TObjValItem;

/** The RAM image: 9168 bytes on the 32-bit terminal. Energy row i has its slot
 * at i * 28, demand row i at 1148 + (i - 41) * 68, the instantaneous rows
 * from 3868 on; bytes 4820 to 5067 belong to no row. */
typedef struct T_SCU_Ram {
  uint8_t valueArea[OOP_VALUE_AREA];
  TObjValItem items[OOP_ITEM_MAX]; /**< in registration order */
  int32_t count;                   /**< used items: 107 after OOP_InitScuRam */
} T_SCU_Ram;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TObjValDesc) == 8 + sizeof(void *), "TObjValDesc layout");
TTU_STATIC_ASSERT(sizeof(TObjValItem) == 2 * sizeof(void *), "TObjValItem layout");
TTU_STATIC_ASSERT(sizeof(T_SCU_Ram) == OOP_VALUE_AREA + OOP_ITEM_MAX * 2 * sizeof(void *) + 4,
                  "T_SCU_Ram is 9168 bytes on a 32-bit target");

/** The object table, in row order (energy 0-40, demand 41-80,
 * instantaneous 81-106); g_objValDescCount is 107. */
TTU_API extern const TObjValDesc g_objValDesc[OOP_OBJ_COUNT];
/** The rows of g_objValDesc: 107. */
TTU_API extern const int32_t g_objValDescCount;
/** The RAM; null before OOP_InitScuRam, then owned by the library for the
 * life of the process (never freed). */
TTU_API extern T_SCU_Ram *g_pSCU_Ram;

/** Allocates and zeroes a RAM, stores it in g_pSCU_Ram, registers the 107
 * objects and writes the test values of TestDebugRam; 1, or 0 when the RAM
 * cannot be allocated. Meant to be called once: a later call allocates a
 * new RAM and leaves the earlier one (and pointers into it) alive. */
TTU_API int32_t OOP_InitScuRam(void);
/** Writes recognisable values into every slot: energy and demand slots begin
 * with the little-endian int32 values 1 and 1, shorter values with the first
 * bytes of that pattern. No effect on null. */
TTU_API void TestDebugRam(T_SCU_Ram *ram);

/** The item of an object, or null when it is not registered (or before
 * OOP_InitScuRam). Points into g_pSCU_Ram. */
TTU_API TObjValItem *OOP_FindObjValItem(uint32_t oad);
/** Copies length bytes from src into the object's slot, at most the slot's
 * size (longer values are cut; the rest of the slot keeps its bytes).
 * 1 stored; 0 for an object not in the table, a negative length, or a null
 * src with a positive length (nothing stored). */
TTU_API int32_t OOP_SetObjValue(uint32_t oad, const uint8_t *src, int32_t length);
/** Copies the object's len bytes into dest (room for the object's len, at
 * most 68) and stores len in *length. 1 copied; 0 for an object not in the
 * table or a null argument (nothing written). */
TTU_API int32_t OOP_GetObjValue(uint32_t oad, uint8_t *dest, int32_t *length);

/** One object read from the data center (3000 ms): 1 when answered, the
 * answer's items stored into their slots (items of objects not in the
 * table, and items the answer's bytes do not hold whole, are skipped);
 * 0 when not answered, the RAM unchanged. Blocks the calling thread. */
TTU_API int32_t OOP_ReadSingleFromDB(uint32_t oad);
/** One object's slot written to the data center (3000 ms): 1 when answered
 * (the answer is not examined), 0 when not answered. An object not in the
 * table sends nothing and gives 0. */
TTU_API int32_t OOP_WriteSingleToDB(uint32_t oad);
/* Block transfers: the single transfers of a block's rows in row order,
 * one after the other on the calling thread (up to 3 s per object, so up to
 * about 2 minutes per block without a data center). The single results are
 * not used: every block call returns 1, answered or not. */
/** OOP_ReadSingleFromDB for the energy rows 0-40. @return 1 */
TTU_API int32_t OOP_ReadEnergyBlockFromDB(void);
/** OOP_ReadSingleFromDB for the demand rows 41-80. @return 1 */
TTU_API int32_t OOP_ReadDemandBlockFromDB(void);
/** OOP_ReadSingleFromDB for the instantaneous rows 81-106. @return 1 */
TTU_API int32_t OOP_ReadInsBlockFromDB(void);
/** OOP_WriteSingleToDB for the energy rows 0-40. @return 1 */
TTU_API int32_t OOP_WriteEnergyBlockToDB(void);
/** OOP_WriteSingleToDB for the demand rows 41-80. @return 1 */
TTU_API int32_t OOP_WriteDemandBlockToDB(void);
/** OOP_WriteSingleToDB for the instantaneous rows 81-106. @return 1 */
TTU_API int32_t OOP_WriteInsBlockToDB(void);

/** Sends one A-XDR frame to the data center on "<app>/dataCenter/A-XDR" and
 * waits for the answer that carries its frame number (bytes 1-2, a
 * process-wide counter advanced for every frame, the first being 1).
 * kind, cls and op go to bytes 0 (2 * kind + 1), 26-27 and 24-25; data (may
 * be null when length is 0) follows byte 28. On an answer, *answerLength is
 * the answer's byte 28 bounded by the bytes received after it (0 for an
 * answer of 29 bytes or fewer) and answerData (room for 255 bytes) holds
 * that many bytes; either destination may be null. Time-out in ms; 0 or
 * less waits for nothing. Result: 1 answered; 0 not answered (time-out, the
 * framework not running), *answerLength then 0 and answerData untouched. */
TTU_API int32_t MQTT_AXDR_DBC_SRD(uint8_t kind, uint16_t cls, uint16_t op, uint8_t length,
                                  const uint8_t *data, uint8_t *answerLength,
                                  uint8_t *answerData, int32_t timeoutMs);




/** @} */

/** @name 104 SOE and operation journals
 * Two journals of 1024 items for 104 operation: the SOE journal (104
 * address, state, time of telesignal changes) and the operation log. Each is
 * a binary image in the working directory (".//soe.bin", ".//log.bin"),
 * stored byte for byte (little-endian), and a text file rewritten whole at
 * every entry: "<root>/SOE/soe.msg" and "<root>/ULOG/ulog.msg", the root
 * being "/mnt/nand/VELM/HISTORY" unless HDB104_SetJournalRoot chose another.
 * The directories are not created; a text file that cannot be opened is
 * skipped without a word (the in-memory journal keeps the item).
 *
 * Text files, lines ending in CR LF: "<name>,v1.0", then "<terminal id>,NNNN,02"
 * (the id cut to 31 characters, NNNN the item count: 1024 once wrapped, else
 * the write index), then the items in slot order:
 *   soe.msg:  "0x1001,1,2021-03-04 05:06:07.089"
 *   ulog.msg: "01,2021-03-04 05:06:07.089,104APP started.,1"
 *
 * The journals have no lock: one thread at a time writes them (the app's
 * own rule). The images are loaded only by the loaders (HDB104_Init). */
/** @{ */

#define HDB104_JOURNAL_ITEMS 1024                       /**< items of either journal */
#define HDB104_JOURNAL_ROOT "/mnt/nand/VELM/HISTORY"    /**< default text-file root */
#define HDB104_JOURNAL_ROOT_LEN 128                     /**< roots of at most 127 characters */
#define HDB104_LOG_TEXT_MAX 64                          /**< characters of a log text */
#define HDB104_SOE_IMAGE_SIZE 14340 /**< bytes of ".//soe.bin" (TSoeJournal) */
#define HDB104_LOG_IMAGE_SIZE 77828 /**< bytes of ".//log.bin" (TLogJournal) */

#pragma pack(push, 1)

/** One SOE journal item (14 bytes). */
typedef struct TSoeJournalItem {
  OslClock clock;  /**< time of the change */
  uint8_t spare1;  /**< 0 */
  uint16_t addr;  /**< 104 address of the telesignal */
  uint8_t value;  /**< state */
  uint8_t spare2; /**< 0 */
} TSoeJournalItem;

/** The SOE journal, the image of "soe.bin". */
typedef struct TSoeJournal {
  uint16_t index;   /**< slot of the next entry, 0 to 1023 */
  uint16_t wrapped; /**< 1 once the index has wrapped */
  TSoeJournalItem items[HDB104_JOURNAL_ITEMS];
} TSoeJournal;

/** One operation-log item (76 bytes). */
typedef struct TLogJournalItem {
  OslClock clock;    /**< time of the operation */
  uint8_t logType;   /**< the app's operation code ("%02d" in the text file) */
  uint8_t logValue;  /**< the app's result code (last field of the line) */
  char text[HDB104_LOG_TEXT_MAX + 1]; /**< terminated when written by the library */
} TLogJournalItem;

/** The operation log, the image of "log.bin". */
typedef struct TLogJournal {
  uint16_t index;   /**< slot of the next entry, 0 to 1023 */
  uint16_t wrapped; /**< 1 once the index has wrapped */
  TLogJournalItem items[HDB104_JOURNAL_ITEMS];
} TLogJournal;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TSoeJournalItem) == 14, "TSoeJournalItem is 14 bytes");
TTU_STATIC_ASSERT(offsetof(TSoeJournalItem, addr) == 10, "TSoeJournalItem layout");
TTU_STATIC_ASSERT(offsetof(TSoeJournalItem, value) == 12, "TSoeJournalItem layout");
TTU_STATIC_ASSERT(sizeof(TLogJournalItem) == 76, "TLogJournalItem is 76 bytes");
TTU_STATIC_ASSERT(offsetof(TLogJournalItem, text) == 11, "TLogJournalItem layout");
TTU_STATIC_ASSERT(offsetof(TSoeJournal, items) == 4, "TSoeJournal layout");
TTU_STATIC_ASSERT(sizeof(TSoeJournal) == HDB104_SOE_IMAGE_SIZE, "TSoeJournal is 14340 bytes");
TTU_STATIC_ASSERT(offsetof(TLogJournal, items) == 4, "TLogJournal layout");
TTU_STATIC_ASSERT(sizeof(TLogJournal) == HDB104_LOG_IMAGE_SIZE, "TLogJournal is 77828 bytes");

/** The SOE journal: zeroed at start, then as loaded and appended. */
TTU_API extern TSoeJournal g_Save_SOE_Bin;
/** The operation log: zeroed at start, then as loaded and appended. */
TTU_API extern TLogJournal g_Save_LogSOE_Bin;

struct T104Db;

/** Replaces the root "/mnt/nand/VELM/HISTORY" of both text files (the
 * files become "<root>/SOE/soe.msg" and "<root>/ULOG/ulog.msg"). Call it
 * before HDB104_Init. A null root or one of more than 127 characters is
 * ignored with a console line; the root stays as it was. */
TTU_API void HDB104_SetJournalRoot(const char *root);

/** Loads both images from the working directory where their files exist
 * (LoadSoeBinFile, LOG_LoadSoeBinFile), then logs the current clock with
 * logType 1, logValue 1 and "104APP started." (HDB_Add_LOG). Always 1. */
TTU_API int32_t HDB104_Init(void);

/** Journals an SOE record: its dev and name are looked up in db
 * (CheckSoeExist); when found, clock, address and value are appended to
 * g_Save_SOE_Bin (SaveSoeItem) and the SOE text file rewritten (SaveSoeFile).
 * The image is not saved: the app calls SaveSoeBinFile when it chooses.
 * 1 journaled; 0 when the device or point is not in db (or an argument is
 * null), nothing journaled. */
TTU_API int32_t HDB_Add_SOE(struct T104Db *db, const TSoe *soe);
/** The same as HDB_Add_SOE. */
TTU_API int32_t MSG_SaveSoeItem(struct T104Db *db, const TSoe *soe);

/** Finds the device whose devInst is devInst, then the first telesignal of
 * that device number named name; stores its 104 address in *addr (when addr
 * is not null). 1 found, 0 not (or db null; *addr untouched). */
TTU_API int32_t CheckSoeExist(struct T104Db *db, const char *devInst, const char *name,
                              uint16_t *addr);

/** Writes clock, addr and state into the SOE journal item at the write
 * index and advances it (after slot 1023 it goes back to 0 and sets
 * wrapped). A write index out of range (a global changed by hand) counts as
 * a wrapped journal at 0. Neither file is written. A null clock appends
 * nothing. */
TTU_API void SaveSoeItem(const OslClock *clock, uint16_t addr, uint8_t state);

/** Logs an operation: clock, logType, logValue and text (cut to 64
 * characters; null is empty) into the log item at the write index, advanced
 * and wrapped as SaveSoeItem; then rewrites the log text file
 * (SaveLogSoeFile) and saves the image (LOG_SaveSoeBinFile). Result: that
 * save's, 1 written, 0 not; 0 and nothing logged for a null clock. */
TTU_API int32_t HDB_Add_LOG(const OslClock *clock, uint8_t logType, uint8_t logValue,
                            const char *text);
/** The same as HDB_Add_LOG. */
TTU_API int32_t LOG_SaveSoeItem(const OslClock *clock, uint8_t logType, uint8_t logValue,
                                const char *text);

/** Rewrites "<root>/SOE/soe.msg" from g_Save_SOE_Bin.
 * @return 0, written or not (a file that cannot be opened is skipped) */
TTU_API int32_t SaveSoeFile(void);
/** Rewrites "<root>/ULOG/ulog.msg" from g_Save_LogSOE_Bin.
 * @return 0, written or not */
TTU_API int32_t SaveLogSoeFile(void);

/** Writes the whole SOE image (14340 bytes) to ".//soe.bin".
 * @return 1 when the file could be created (a short write, such as on a
 *         full disk, is not detected), 0 when not */
TTU_API int32_t SaveSoeBinFile(void);
/** Writes the whole log image (77828 bytes) to ".//log.bin"; result as
 * SaveSoeBinFile. */
TTU_API int32_t LOG_SaveSoeBinFile(void);

/** Reads ".//soe.bin" over the start of g_Save_SOE_Bin, at most the image's
 * size. A shorter file fills only the start of the image; a write index out
 * of range (a damaged file) is taken as a wrapped journal whose next entry
 * goes to slot 0.
 * @return the number of bytes read; 0 when the file does not exist or
 *         cannot be read (the journal unchanged) */
TTU_API int32_t LoadSoeBinFile(void);
/** Reads ".//log.bin" over g_Save_LogSOE_Bin as LoadSoeBinFile does. Texts
 * of loaded items may lack their terminator: the library reads them within
 * their field, and so must the app. */
TTU_API int32_t LOG_LoadSoeBinFile(void);

/** The terminal id written in the journal text files (at most 63
 * characters kept; the files show at most 31). Result: the stored id, or
 * null (nothing stored) for a null id. The device-information query hands
 * the terminal's serial number over here. */
TTU_API const char *DBC_SetTTUId(const char *id);

/** @} */

TTU_EXTERN_C_END

#endif
