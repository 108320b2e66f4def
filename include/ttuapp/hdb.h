/* History and events: the SOE record, the SOE queues with their readers and
 * the forwarding of queued SOE records to the data center. Later sections
 * hold the event store, the freeze store and the 698 object RAM. */
#ifndef TTUAPP_HDB_H
#define TTUAPP_HDB_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cjson/cJSON.h>

#include "export.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

/* ---- SOE record -------------------------------------------------------- */

/* Record kinds, the first byte of every TSoe. */
#define SOE_KIND_DI_EVT 0 /* telesignal state change */
#define SOE_KIND_ACTION 1 /* state change with extra values */
#define SOE_KIND_UNION 2  /* external event, carried by pointer */

#define SOE_EXT_MAX 16 /* extra values of an ACTION record */

/* Bytes a queue copies per kind. A UNION record is the kind byte followed
 * by the TEvent pointer: 5 bytes on the 32-bit terminal. */
#define SOE_DI_EVT_SIZE 139
#define SOE_ACTION_SIZE 2348
#define SOE_UNION_SIZE (1 + sizeof(void *))

#pragma pack(push, 1)

/* One extra value of an ACTION record. */
typedef struct TSoeExtData {
  uint8_t type;
  char name[64];
  char val[64];
  OslClock clock;
} TSoeExtData;

/* The SOE record. Producers fill a zeroed record of this full size; a
 * DI_EVT record is its first 139 bytes (kind to value), an ACTION record
 * all of it. A UNION record shares the first byte and is read through
 * TSoeUnion (see TSoe_SetEvent / TSoe_GetEvent). */
typedef struct TSoe {
  uint8_t kind;       /* SOE_KIND_* */
  OslClock clock;     /* time of the event */
  char dev[64];       /* device name */
  char name[64];      /* point or event name */
  uint8_t value;      /* new state */
  uint8_t extCount;   /* ACTION: used entries of ext, 0 to 16 */
  TSoeExtData ext[SOE_EXT_MAX];
} TSoe;

/* An event record: the payload of a UNION SOE record, and the row of the
 * event store. */
typedef struct TEvent {
  uint16_t eventId;
  OslClock clock;
  cJSON *body; /* owned by the record's holder; may be null */
} TEvent;

/* The UNION layout of a TSoe. A queued UNION record owns its event: the
 * TEvent must come from malloc/calloc and its body from cJSON; both are
 * released when the record's queue slot is overwritten. */
typedef struct TSoeUnion {
  uint8_t kind; /* SOE_KIND_UNION */
  TEvent *event;
} TSoeUnion;

#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TSoeExtData) == 138, "TSoeExtData is 138 bytes");
TTU_STATIC_ASSERT(sizeof(TSoe) == SOE_ACTION_SIZE, "TSoe is 2348 bytes");
TTU_STATIC_ASSERT(offsetof(TSoe, extCount) == SOE_DI_EVT_SIZE, "a DI_EVT record is 139 bytes");
TTU_STATIC_ASSERT(sizeof(TSoeUnion) == SOE_UNION_SIZE, "a UNION record is the kind and a pointer");
TTU_STATIC_ASSERT(sizeof(TEvent) == 11 + sizeof(void *), "TEvent layout");

/* Makes soe a UNION record carrying event (the rest of soe is left alone). */
static inline void TSoe_SetEvent(TSoe *soe, TEvent *event) {
  TSoeUnion u;
  u.kind = SOE_KIND_UNION;
  u.event = event;
  memcpy(soe, &u, sizeof u);
}

/* The event of a UNION record. */
static inline TEvent *TSoe_GetEvent(const TSoe *soe) {
  TSoeUnion u;
  memcpy(&u, soe, sizeof u);
  return u.event;
}

TTU_API void TSoe_Print(const TSoe *soe);

/* ---- SOE queues -------------------------------------------------------- */

/* Queue numbers of g_SOE_DB: one per record kind, then every kind in the
 * order added. A queue of N slots keeps the newest N - 1 records. */
#define SOE_QUEUE_DI_EVT 0
#define SOE_QUEUE_ACTION 1
#define SOE_QUEUE_UNION 2
#define SOE_QUEUE_ALL 3
#define SOE_QUEUE_COUNT 4

#define SOE_DI_EVT_SLOTS 128
#define SOE_ACTION_SLOTS 256
#define SOE_UNION_SLOTS 512
/* The all-events queue is no larger than the smallest kind queue: every
 * record it still holds is still held, unchanged, by its own queue. */
#define SOE_ALL_SLOTS 128

#define SOE_READER_MAX 16           /* reader handles 0 to 15 */
#define SOE_READER_NONE 0xFFFF      /* RTDB_SOE_OpenDatabase: no handle free */

/* The queue records keep their natural layout (not packed), so that the
 * reader indexes TSoeQueue_GetIndex hands out are aligned. */

/* One ring of SOE records. */
typedef struct TSoeQueue {
  uint8_t kind;   /* kind held: 0, 1, 2, or 3 for all events */
  uint16_t size;  /* slots */
  uint16_t oldest;
  uint16_t write;
  TSoe **slots;   /* size record pointers */
  uint16_t readers[SOE_READER_MAX]; /* next slot per reader handle */
} TSoeQueue;

/* The SOE database: the four queues and the two readers opened at start. */
typedef struct TSoeDB {
  TSoeQueue queues[SOE_QUEUE_COUNT];
  uint16_t debugHandle; /* reader "DEBUG" */
  uint16_t zxdbHandle;  /* reader "ZXDB", used by the forwarding task */
} TSoeDB;

TTU_STATIC_ASSERT(offsetof(TSoeQueue, slots) == 8, "TSoeQueue layout");
TTU_STATIC_ASSERT(sizeof(TSoeQueue) == 40 + sizeof(void *), "TSoeQueue layout");
TTU_STATIC_ASSERT(offsetof(TSoeDB, debugHandle) == 4 * sizeof(TSoeQueue), "TSoeDB layout");
TTU_STATIC_ASSERT(offsetof(TSoeDB, zxdbHandle) == 4 * sizeof(TSoeQueue) + 2, "TSoeDB layout");

TTU_API extern TSoeDB g_SOE_DB;

/* Queue service. Before RDB_SOE_Init every call returns 0 and adding drops
 * the record. */
TTU_API int32_t RDB_SOE_Init(int32_t receiveMode);
TTU_API uint16_t RTDB_SOE_OpenDatabase(const char *name);
TTU_API int32_t RTDB_SOE_CloseDatabase(int32_t handle);
TTU_API int32_t RTDB_SOE_AddSoeItem(const TSoe *soe);
TTU_API int32_t RTDB_SOE_GetUnreadSoeCount(int32_t handle, int32_t queue);
TTU_API int32_t RTDB_SOE_GetNextSoeItem(int32_t handle, int32_t queue, TSoe *dest);
TTU_API void RTDB_SOE_PrintUnread(int32_t queue);

/* SOE journal: keeps the records the forwarding task has still to send in an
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
#define SOE_JOURNAL_PATH_MAX 4096
TTU_API int32_t RDB_SOE_SetJournal(const char *path);

/* Lower layers (no initialisation test). */
TTU_API int32_t RDB_Init(void);
TTU_API int32_t TSoeDB_Init(void);
TTU_API uint16_t RDB_Open_Database(const char *name);
TTU_API int32_t RDB_Close_Database(int32_t handle);
TTU_API int32_t TSoeQueue_Init(TSoeQueue *queue, uint8_t kind, uint16_t size);
TTU_API uint16_t *TSoeQueue_GetIndex(TSoeQueue *queue, int32_t handle);
TTU_API void TSoeQueue_UpdateIndex(TSoeQueue *queue);
TTU_API int32_t TSoeQueue_PutSoe(TSoeQueue *queue, const TSoe *soe);
TTU_API int32_t TSoeQueue_PutSoePtr(TSoeQueue *queue, TSoe *soe);
TTU_API int32_t TSoeQueue_SearchSoe(TSoeQueue *queue, int32_t handle);
TTU_API int32_t TSoeQueue_GetEvent(TSoeQueue *queue, int32_t handle, TSoe *dest);
TTU_API int32_t TSoeQueue_GetNewestEvent(TSoeQueue *queue, int32_t handle, TSoe *dest);
TTU_API int32_t TSoeQueue_GetUnreadEventNum(TSoeQueue *queue, int32_t handle);
TTU_API int32_t TSoeQueue_Reset_Event(TSoeQueue *queue, int32_t handle);
TTU_API void TSoeQueue_Print(TSoeQueue *queue);

/* The forwarding task "t_saveSoe" (started by RDB_SOE_Init outside
 * receiving mode). */
TTU_API void *TaskSaveSoeToZxDB(void *arg);

/* ---- SOE forwarding to the data center --------------------------------- */

/* Store one queued record in the data center (1000 ms time-out); 0, -1 or
 * -2 like every data-center call. */
TTU_API int RDB_AddDiSoeToDB(const TSoe *soe);  /* DI_EVT record */
TTU_API int RDB_AddActSoeToDB(const TSoe *soe); /* ACTION record */

/* ---- Event store ------------------------------------------------------- */




/* ---- Freeze tasks and freeze store ------------------------------------- */




/* ---- 698 object RAM and A-XDR transfer --------------------------------- */




/* ---- 104 SOE and operation journals ------------------------------------ */




TTU_EXTERN_C_END

#endif
