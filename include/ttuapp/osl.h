/** @file
 * Runtime support: tasks, semaphores, message queues, clock and time
 * conversions, the generic list, file/text/JSON helpers, MD5, base64,
 * CRC-16, the log writer, the bracketed configuration reader, and the
 * library's version and console.
 *
 * Time in this layer is counted in ticks of 10 ms (Osl_Delay(1) sleeps
 * 10 ms; message-queue time-outs are ticks); calendar values are local
 * time. Nothing here prints except where a call says so. */
#ifndef TTUAPP_OSL_H
#define TTUAPP_OSL_H

#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include <cjson/cJSON.h>

#include "export.h"

TTU_EXTERN_C_BEGIN

/** @name Tasks, semaphores and message queues
 * Handles are created here and released with their delete or destroy
 * call. Every call accepts a null handle and then does nothing: 0 for the
 * semaphore calls, -1 for the queue calls. */
/** @{ */

#define OSL_SEM_KIND_MUTEX 0    /**< OslSem.kind of Osl_SemMCreate: a mutex */
#define OSL_SEM_KIND_COUNTING 2 /**< OslSem.kind of Osl_SemBCreate and Osl_SemCCreate */

/** A lock or counting semaphore; callers hold only the pointer. */
typedef struct OslSem {
  int32_t kind;            /**< 0 mutex, 2 counting semaphore */
  pthread_mutex_t mutex;   /**< used when kind is 0 */
  sem_t sem;               /**< used when kind is 2 */
} OslSem;

/** A ring of fixed-size message slots (Osl_msgQCreate). */
typedef struct OslMsgQ {
  int32_t readIndex;       /**< slot of the oldest message */
  int32_t writeIndex;      /**< slot the next message goes to */
  int32_t count;           /**< messages waiting */
  unsigned char *storage;  /**< maxMsgs x msgLength bytes */
  uint16_t msgLength;      /**< bytes per slot */
  uint16_t maxMsgs;        /**< slots */
  uint16_t *lengths;       /**< byte length of the message in each slot */
} OslMsgQ;

/** The function a task runs; its result is ignored. */
typedef void *(*OslTaskFunc)(void *arg);

/** One task started by Osl_TaskSpawn. */
typedef struct OslTaskEntry {
  pthread_t thread;          /**< the thread */
  OslTaskFunc entry;         /**< the function it runs */
  void *arg;                 /**< its argument */
  struct OslTaskEntry *next; /**< the next listed task */
  char name[64];             /**< the task's name, terminated */
  int32_t stackSize;         /**< as asked for */
  int32_t priority;          /**< as asked for */
} OslTaskEntry;

/** The running tasks in the order started; an ending task removes its own
 * entry. Read it through PrintTaskList or AssembDebugTaskInfo, which hold
 * the list's lock. */
TTU_API extern OslTaskEntry *g_TaskList;
/** The step Osl_win32_TimeStampSimulate adds: 83333. */
TTU_API extern const uint64_t g_nTimeStampLD;
/** The simulated time base advanced by Osl_win32_TimeStampSimulate (from 0). */
TTU_API extern uint64_t g_TimeStampCounter;

/** Creates a counting semaphore; the library's own locks are these with a
 * count of 1, taken with Osl_SemLock and given back with Osl_SemUnlock.
 * @param initialCount the starting count (a negative count gives 0)
 * @return the handle, or null when memory runs out */
TTU_API OslSem *Osl_SemBCreate(int initialCount);
/** Creates a counting semaphore with a count of 0.
 * @param options ignored
 * @return the handle, or null when memory runs out */
TTU_API OslSem *Osl_SemCCreate(int options);
/** Creates a mutex (not recursive: the owner unlocks it).
 * @return the handle, or null when memory runs out */
TTU_API OslSem *Osl_SemMCreate(void);
/** Takes the mutex, or waits until the count is above 0 and takes one
 * (waiting on through signals).
 * @param sem the handle
 * @return 0, also for a null handle */
TTU_API int Osl_SemLock(OslSem *sem);
/** One attempt to take the lock without waiting, or Osl_SemLock when
 * timeout is -1. The result does not tell whether it was taken.
 * @param sem the handle
 * @param timeout -1 waits as Osl_SemLock; any other value tries once
 * @return 0 in every case */
TTU_API int Osl_SemTryLock(OslSem *sem, int timeout);
/** Gives the mutex back, or adds one to the count.
 * @param sem the handle
 * @return 0, also for a null handle */
TTU_API int Osl_SemUnlock(OslSem *sem);
/** Destroys the handle and frees it; nobody may hold or wait on it.
 * @param sem a handle made by this layer (others are left alone)
 * @return 0 */
TTU_API int Osl_SemDestroy(OslSem *sem);

/** Creates a ring of maxMsgs slots of maxMsgLength bytes each. Prints
 * "msgQCreate : maxMsgs=%d  maxMsgLength=%d \n".
 * @param maxMsgs number of slots (cut to 16 bits)
 * @param maxMsgLength bytes per slot (cut to 16 bits)
 * @param options ignored
 * @return the handle, or null when memory runs out */
TTU_API OslMsgQ *Osl_msgQCreate(int maxMsgs, int maxMsgLength, int options);
/** Copies a message into the next free slot; a longer message is cut to
 * the slot's length. While the ring is full it tries again after each tick.
 * @param q the queue
 * @param buffer the message
 * @param nBytes its length
 * @param timeout in ticks: 0, one attempt; n > 0, at most n attempts, each
 *        failed one followed by a tick's pause; negative, one attempt and
 *        a tick's pause when it fails
 * @return 0 when stored, -1 when the ring stayed full or q is null */
TTU_API int Osl_msgQSend(OslMsgQ *q, const void *buffer, unsigned int nBytes, int timeout);
/** Takes the oldest message, copying at most maxNBytes of it (the rest of a
 * longer message is dropped with it). While the ring is empty it tries
 * again after each tick, as Osl_msgQSend.
 * @param q the queue
 * @param buffer receives the message
 * @param maxNBytes room in buffer
 * @param timeout as for Osl_msgQSend, in ticks
 * @return the bytes copied, or -1 when the ring stayed empty or q is null */
TTU_API int Osl_msgQReceive(OslMsgQ *q, void *buffer, unsigned int maxNBytes, int timeout);
/** @param q the queue
 * @return the number of messages waiting, or -1 for a null queue */
TTU_API int Osl_msgQNumMsgs(OslMsgQ *q);
/** Frees the queue; nobody may use it any more. Prints "msgQDelete... \n".
 * @param q the queue
 * @return 0, or -1 for a null queue */
TTU_API int Osl_msgQDelete(OslMsgQ *q);

/** Starts a detached thread that runs entry(arg), listed in g_TaskList
 * until entry returns. The system shows the name for the thread (cut to 15
 * characters: top -H, ps -L, debuggers). When the thread ends it prints
 * "RemovePThreadTask OK.\n"; when it cannot be created, "create Thread
 * Error" (the entry then stays listed).
 * @param name task name, kept to 63 characters
 * @param priority asked for with SCHED_FIFO; without privileges the
 *        system's default scheduling applies
 * @param stackSize stack bytes; 0 or a size the system refuses gives the
 *        default stack
 * @param entry the function to run
 * @param arg its argument
 * @return the task's entry (kept for the life of the process, also after
 *         the task ended), or null when memory runs out */
TTU_API OslTaskEntry *Osl_TaskSpawn(const char *name, int priority, int stackSize,
                                    OslTaskFunc entry, void *arg);
/** Prints one line per listed task: "%16s pid=0x%X StackSize=%d \n" with
 * the name, the priority and the stack size. */
TTU_API void PrintTaskList(void);
/** Writes 25 bytes per listed task: the name (16 bytes, zero-padded, not
 * terminated when 16 or longer), the priority (1 byte), the stack size
 * (2 bytes, little-endian) and 6 zero bytes.
 * @param buffer room for 25 bytes per task
 * @return the bytes written */
TTU_API int AssembDebugTaskInfo(unsigned char *buffer);

/** Sleeps the calling thread for the given ticks of 10 ms.
 * @param ticks 0 or less returns at once */
TTU_API void Osl_Delay(int ticks);
/** @return the system's clock-tick counter (times(2)), which counts
 *          Osl_ClkRateGet ticks per second */
TTU_API unsigned long Osl_GetTickCount(void);
/** @return the clock ticks per second of Osl_GetTickCount (sysconf) */
TTU_API int Osl_ClkRateGet(void);
/** Reads the monotonic clock.
 * @param upper receives the seconds (cut to 32 bits)
 * @param lower receives the fraction of the second in units of 10 ns
 * @return 0, or -1 when the clock cannot be read */
TTU_API int vxTimeBaseGet(uint32_t *upper, uint32_t *lower);
/** @return the monotonic time base in units of 10 ns, as a 32-bit count
 *          that wraps every 2^32 units (about 42.95 s) */
TTU_API uint64_t Osl_GetTimeStamp(void);
/** Adds g_nTimeStampLD to g_TimeStampCounter (unsynchronised). */
TTU_API void Osl_win32_TimeStampSimulate(void);

/** @} */

/** @name Clock and time conversions */
/** @{ */

#pragma pack(push, 1)
/** Local calendar time with milliseconds; copied as nine bytes. */
typedef struct OslClock {
  uint16_t year;        /**< e.g. 2024 */
  uint8_t month;        /**< 1 to 12 */
  uint8_t day;          /**< 1 to 31 */
  uint8_t hour;         /**< 0 to 23 */
  uint8_t minute;       /**< 0 to 59 */
  uint8_t second;       /**< 0 to 59 */
  uint16_t millisecond; /**< 0 to 999 */
} OslClock;

/** Seconds since the epoch and microseconds. */
typedef struct OslTime {
  int32_t seconds;      /**< since 1970-01-01 00:00:00 UTC; -1 out of range */
  int32_t microseconds; /**< within the second */
} OslTime;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(OslClock) == 9, "OslClock is 9 bytes");
TTU_STATIC_ASSERT(sizeof(OslTime) == 8, "OslTime is 8 bytes");

/** Reads the wall clock as local time.
 * @param clock receives the time, with milliseconds */
TTU_API void Osl_Get_Real_Clock(OslClock *clock);
/** Sets the system clock and then the hardware clock by running
 * "date -s \"%04d-%02d-%02d %02d:%02d:%02d\"" and "hwclock -w" through the
 * shell (milliseconds are not set).
 * @param clock the local time to set
 * @return the status of the "hwclock -w" command (0 when it succeeded) */
TTU_API int Osl_Set_Real_Clock(const OslClock *clock);
/** Reads the wall clock.
 * @param time receives seconds since the epoch and the milliseconds as
 *        microseconds */
TTU_API void Osl_Get_Real_Time(OslTime *time);
/** Osl_Set_Real_Clock of the local time of time.
 * @param time the time to set
 * @return as Osl_Set_Real_Clock */
TTU_API int Osl_Set_Real_Time(const OslTime *time);
/** @return the wall clock's seconds since the epoch (-1 seen as unsigned,
 *          4294967295, once they no longer fit 32 signed bits) */
TTU_API uint32_t Osl_Get_Second(void);

/** Local calendar time to seconds (daylight saving as the zone says).
 * @param clock the calendar time
 * @param time receives the seconds (-1 outside the 32-bit range) and the
 *        milliseconds as microseconds */
TTU_API void Osl_CLOCK2TIME(const OslClock *clock, OslTime *time);
/** Seconds to local calendar time.
 * @param clock receives the calendar time; milliseconds from microseconds
 * @param time the time */
TTU_API void Osl_TIME2CLOCK(OslClock *clock, const OslTime *time);
/** @param clock local calendar time
 *  @return its seconds since the epoch, -1 outside the 32-bit range */
TTU_API int32_t Osl_CLOCK2SEC(const OslClock *clock);
/** @param clock receives the local calendar time, milliseconds 0
 *  @param seconds since the epoch */
TTU_API void Osl_SEC2CLOCK(OslClock *clock, int32_t seconds);
/** Writes the six calendar fields of date (tm_sec to tm_year); the other
 * members are left as they are.
 * @param clock the calendar time
 * @param date receives the fields */
TTU_API void Osl_CLOCK2DATE(const OslClock *clock, struct tm *date);
/** @param clock receives the calendar fields of date, milliseconds 0
 *  @param date the broken-down time */
TTU_API void Osl_DATE2CLOCK(OslClock *clock, const struct tm *date);
/** mktime of date (which normalises date).
 * @param time receives the seconds (-1 outside the 32-bit range),
 *        microseconds 0
 * @param date the local broken-down time */
TTU_API void Osl_DATE2TIME(OslTime *time, struct tm *date);
/** @param time the time
 *  @param date receives its local broken-down time */
TTU_API void Osl_TIME2DATE(const OslTime *time, struct tm *date);
/** mktime of date (which normalises date).
 * @param date the local broken-down time
 * @return its seconds, -1 outside the 32-bit range */
TTU_API int32_t Osl_DATE2SEC(struct tm *date);
/** @param date receives the local broken-down time
 *  @param seconds since the epoch */
TTU_API void Osl_SEC2DATE(struct tm *date, int32_t seconds);
/** @param clock local calendar time
 *  @param seconds receives its time_t (the C library's width, not cut) */
TTU_API void Osl_CLOCK2TIME_T(const OslClock *clock, time_t *seconds);

/** The current local time as a timestamp text, as the library's messages
 * carry it.
 * @param buffer room for 29 bytes
 * @param format 0: "YYYY-MM-DDThh:mm:ssZ"; 1: "YYYY-MM-DDThh:mm:ss.mmm+0800"
 *        (both local time with a fixed suffix); another value leaves
 *        buffer untouched
 * @return buffer */
TTU_API char *GetTimestampString(char *buffer, int format);
/** As GetTimestampString for today's date at a time of day.
 * @param buffer room for 29 bytes
 * @param secondsOfDay the time of day in seconds (hour = secondsOfDay / 3600)
 * @param format as for GetTimestampString
 * @return buffer */
TTU_API char *GetUpdateTimestampString(char *buffer, int secondsOfDay, int format);
/** Reads "YYYY-MM-DDThh:mm:ss.mmm" by fixed positions (the separators are
 * not checked); a field that is missing or stops at a non-digit gives what
 * its digits gave so far (0 for none).
 * @param clock receives the fields
 * @param text the timestamp text (null counts as empty)
 * @return clock */
TTU_API OslClock *GetTimeStampFromString(OslClock *clock, const char *text);

/** @} */

/** @name Generic list
 * An intrusive, counted doubly linked list: each node record starts with a
 * TListNode. The caller owns the header and the nodes and does its own
 * locking; nothing here allocates or frees. */
/** @{ */

/** The two link fields at the start of every node record. */
typedef struct TListNode {
  struct TListNode *next;     /**< null at the end */
  struct TListNode *previous; /**< null at the start */
} TListNode;

/** A list header. */
typedef struct TList {
  TListNode *head;  /**< first node, null when empty */
  TListNode *tail;  /**< last node */
  int32_t count;    /**< number of nodes */
} TList;

/** Makes the list empty (head, tail null, count 0).
 * @param list the header */
TTU_API void lstInit(TList *list);
/** As lstInit: empties the header only; the nodes keep their links and are
 * not freed.
 * @param list the header */
TTU_API void lstFree(TList *list);
/** @param list the header
 *  @return the first node, or null when empty */
TTU_API TListNode *lstFirst(TList *list);
/** @param list the header
 *  @return the last node (walked from the head), or null when empty */
TTU_API TListNode *lstLast(TList *list);
/** @param node a node, or null
 *  @return the node after it, or null */
TTU_API TListNode *lstNext(TListNode *node);
/** @param node a node, or null
 *  @return the node before it, or null */
TTU_API TListNode *lstPrevious(TListNode *node);
/** @param node a node, or null
 *  @param steps how many nodes to move forward (0 or less: none)
 *  @return the node that many steps on, or null past the end */
TTU_API TListNode *lstNStep(TListNode *node, int steps);
/** @param list the header
 *  @param index 0 for the first node
 *  @return the node at index, or null past the end */
TTU_API TListNode *lstNth(TList *list, int index);
/** @param list the header, or null
 *  @return its count (0 for null) */
TTU_API int lstCount(TList *list);
/** @param list the header
 *  @param node the node looked for
 *  @return 1 when node is in the list, else 0 */
TTU_API int lstFind(TList *list, TListNode *node);
/** Appends node at the end.
 * @param list the header
 * @param node a node not in any list */
TTU_API void lstAdd(TList *list, TListNode *node);
/** Inserts node after previous.
 * @param list the header
 * @param previous a node of the list, or null to insert at the start
 * @param node a node not in any list */
TTU_API void lstInsert(TList *list, TListNode *previous, TListNode *node);
/** Takes the first node off the list; the node keeps its own links.
 * @param list the header
 * @return the node, or null when empty */
TTU_API TListNode *lstGet(TList *list);
/** Unlinks node when it is in the list; the node keeps its own links.
 * @param list the header
 * @param node the node
 * @return 1 when it was in the list, else 0 */
TTU_API int lstDelete(TList *list, TListNode *node);

/** @} */

/** @name File, text and JSON helpers
 * The file helpers return 1 for success and 0 for failure unless a call
 * says otherwise; a null path fails (DirExist excepted). */
/** @{ */

/** The reflected CRC-16 table of polynomial 0xA001 used by crc16. */
TTU_API extern const uint16_t crc16_xtab[256];

/** @param path a file or directory
 *  @return 1 when it exists (stat succeeds), else 0 */
TTU_API int FileExist(const char *path);
/** @param path a path
 *  @return 1 when it exists (of any kind), else 0; 1 for a null path */
TTU_API int DirExist(const char *path);
/** Reads the start of a file; the buffer is not terminated.
 * @param path the file
 * @param buffer receives up to maxBytes bytes
 * @param maxBytes room in buffer
 * @return the bytes read; 0 when the file cannot be opened or maxBytes is
 *         0 or less */
TTU_API int LoadFromFile(const char *path, char *buffer, int maxBytes);
/** Replaces the file with the text (without its terminator).
 * @param path the file, created when missing
 * @param content the text; null writes an empty file
 * @return 1, or 0 when the file cannot be opened for writing */
TTU_API int SaveToFile(const char *path, const char *content);
/** Replaces the file with length bytes of data.
 * @param path the file, created when missing
 * @param data the bytes; null or a length of 0 or less writes an empty file
 * @param length their number
 * @return 1, or 0 when the file cannot be opened for writing */
TTU_API int SaveToFileData(const char *path, const unsigned char *data, int length);
/** @param path the file
 *  @return its size in bytes, 0 when it cannot be opened */
TTU_API int MyGetFileSize(const char *path);
/** Parses the first 512 KiB - 1 bytes of a JSON file.
 * @param path the file
 * @return the tree, which the caller frees with cJSON_Delete; null when the
 *         file cannot be opened or is not JSON */
TTU_API cJSON *LoadJsonData(const char *path);
/** Does nothing (kept for callers: it creates no directory).
 * @param path ignored */
TTU_API void CreateFolders(const char *path);

/** @param bcd eight packed BCD digits (nibbles above 9 count as their value)
 *  @return their decimal value */
TTU_API int Bcd2Hex(uint32_t bcd);
/** @param value a number
 *  @return its six lowest decimal digits as packed BCD; 0x999999 for a
 *          value above 999999 */
TTU_API int Hex2Bcd(uint32_t value);
/** CRC-16/MODBUS (initial value 0xFFFF, reflected polynomial 0xA001, no
 * final XOR).
 * @param data the bytes
 * @param length their number (0 or less: none)
 * @return the checksum; 0xFFFF for no bytes */
TTU_API uint16_t crc16(const unsigned char *data, int length);
/** Writes two hexadecimal digits per byte and a terminator.
 * @param dest room for 2 * length + 1 characters
 * @param data the bytes
 * @param length their number
 * @param lowerCase non-zero for "a".."f", else "A".."F"
 * @return dest */
TTU_API char *encodeToHex(char *dest, const unsigned char *data, int length, int lowerCase);
/** Decodes count / 2 pairs of hexadecimal digits (either case); a lone
 * last digit is ignored. Decoding stops at the first character that is not
 * a hexadecimal digit (a terminator included), after the bytes before it.
 * @param dest room for count / 2 bytes
 * @param hex the digits
 * @param count the number of digits to read
 * @return dest, or null when a non-digit was met */
TTU_API unsigned char *decodeFromHex(unsigned char *dest, const char *hex, int count);
/** Prints title (when not null), then each byte as "%02X " with a newline
 * after every 32, then a newline.
 * @param tag ignored
 * @param title printed first as it is
 * @param data the bytes
 * @param length their number */
TTU_API void PrintfBuffer(unsigned char tag, const char *title, const unsigned char *data,
                          int length);

/** Splits text at blanks and tabs and reads each token's first two
 * characters as a hexadecimal byte (a token that is not one stores 0).
 * @param text the list; modified (the tokens are cut in place)
 * @param dest receives one byte per token (room for every token)
 * @param count receives the number of bytes */
TTU_API void GetHexArrayFromString(char *text, unsigned char *dest, int *count);
/** Splits text at commas and reads each token as a decimal int (a token
 * that is not a number stores 0); text beyond 255 characters is cut.
 * @param text the list (null counts as empty)
 * @param dest receives one number per token (room for every token)
 * @param count receives the number of numbers */
TTU_API void GetIntArrayFromString(const char *text, int *dest, int *count);
/** Reads a compiler-style build date and time ("Sep  5 2021", "13:07:59").
 * Each text is cut to 19 characters; missing fields and an unknown month
 * give 0.
 * @param dateText "Mmm d yyyy"
 * @param timeText "hh:mm:ss"
 * @return the clock, milliseconds 0 */
TTU_API OslClock ParseDateTimeString(const char *dateText, const char *timeText);

#define TAG_MAX_LEVELS 8 /**< levels of a tag path */
#define TAG_NAME_LEN 64  /**< bytes of a level's name, terminator included */

#pragma pack(push, 1)
/** One level of a JSON tag path such as "body.body[0]". */
typedef struct TagLevel {
  char name[TAG_NAME_LEN]; /**< member name, terminated */
  int32_t index;           /**< the index in brackets (saturated to int32) */
  uint8_t isArray;         /**< 1 when the level has an index */
} TagLevel;

/** A parsed tag path. */
typedef struct TagDef {
  TagLevel levels[TAG_MAX_LEVELS]; /**< the levels, outermost first */
  int32_t levelCount;              /**< levels in use */
} TagDef;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TagLevel) == 69, "TagLevel is 69 bytes");
TTU_STATIC_ASSERT(sizeof(TagDef) == 556, "TagDef is 556 bytes");

/** Parses a dotted tag path with array indexes ("body.body[0].name").
 * A path beyond the record's limits (more than TAG_MAX_LEVELS levels, a
 * name of TAG_NAME_LEN characters or more, more than 63 index digits)
 * keeps what fitted; the lookups below treat such a path as not found.
 * @param path the path (null counts as empty)
 * @param def receives the levels */
TTU_API void TagName2TagDef(const char *path, TagDef *def);
/** Follows a tag path from root: each level takes the member of that name
 * (case-insensitive, as cJSON_GetObjectItem) and, with an index, that
 * element of it.
 * @param root the tree, or null
 * @param path the tag path
 * @return the node (owned by the tree), or null when not found */
TTU_API cJSON *FindJsonByTag(cJSON *root, const char *path);
/** @param root the tree
 *  @param path the tag path
 *  @return the number of children of the node found, 0 when not found */
TTU_API int GetJsonArraySizeByHandleAndTag(cJSON *root, const char *path);
/** @param root the tree
 *  @param path the tag path
 *  @return the node's valueint, 0 when not found */
TTU_API int GetJsonIntByHandleAndTag(cJSON *root, const char *path);
/** @param root the tree
 *  @param path the tag path
 *  @return the node's valuedouble, 0 when not found */
TTU_API double GetJsonDoubleByHandleAndTag(cJSON *root, const char *path);
/** @param root the tree
 *  @param path the tag path
 *  @return the node's valuestring (owned by the tree; null for a node that
 *          holds none), or an empty text when not found */
TTU_API const char *GetJsonStringByHandleAndTag(cJSON *root, const char *path);
/** Sets valueint of an existing node (its kind and valuedouble stay).
 * @param root the tree
 * @param path the tag path
 * @param value the number
 * @return 1 when set, 0 when not found */
TTU_API int SetJsonIntByHandleAndTag(cJSON *root, const char *path, int value);
/** Sets valuedouble of an existing node (its kind and valueint stay).
 * @param root the tree
 * @param path the tag path
 * @param value the number
 * @return 1 when set, 0 when not found */
TTU_API int SetJsonDoubleByHandleAndTag(cJSON *root, const char *path, double value);
/** Replaces valuestring of an existing node with a copy of value made with
 * cJSON's allocator (so cJSON_Delete frees it); the node's kind stays.
 * @param root the tree
 * @param path the tag path
 * @param value the text
 * @return 1 when set; 0 when not found, value is null or memory runs out
 *         (the node is then unchanged) */
TTU_API int SetJsonStringByHandleAndTag(cJSON *root, const char *path, const char *value);

/** Runs command through "/bin/sh -c" in a child process and waits for it,
 * capturing its standard output.
 * @param command the command line
 * @param output cleared, then receives up to size bytes of the output (not
 *        terminated when the output fills it); may be null
 * @param size room in output
 * @return 0 once the child has ended (whatever its exit status), -1 when
 *         it could not be started or waited for */
TTU_API int mysystem(const char *command, char *output, int size);

/** @} */

/** @name MD5 digest and base64 */
/** @{ */

#pragma pack(push, 1)
/** An MD5 digest in progress (RFC 1321). */
typedef struct MD5_CTX {
  uint32_t state[4];       /**< the four state words */
  uint32_t count[2];       /**< bits processed, low word first */
  unsigned char buffer[64]; /**< the block being filled */
} MD5_CTX;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(MD5_CTX) == 88, "MD5_CTX is 88 bytes");

/** Starts a digest.
 * @param ctx the context to set up */
TTU_API void my_md5_init(MD5_CTX *ctx);
/** Adds bytes to the digest.
 * @param ctx a context set up by my_md5_init
 * @param data the bytes
 * @param length their number */
TTU_API void my_md5_update(MD5_CTX *ctx, const unsigned char *data, unsigned int length);
/** Ends the digest and clears the context.
 * @param digest receives the 16 bytes of the digest
 * @param ctx the context; set up again before reuse */
TTU_API void my_md5_final(unsigned char digest[16], MD5_CTX *ctx);
/** @param text a terminated text (its terminator is not digested)
 *  @param digest receives its 16-byte digest */
TTU_API void my_md5_string(const char *text, unsigned char digest[16]);
/** @param data the bytes
 *  @param length their number (0 or less: the digest of nothing)
 *  @param digest receives their 16-byte digest */
TTU_API void my_md5_buffer(const unsigned char *data, int length, unsigned char digest[16]);
/** @param path the file
 *  @param digest receives the 16-byte digest of its contents
 *  @return 0, or -1 when the file cannot be opened (digest untouched) */
TTU_API int my_md5_file(const char *path, unsigned char digest[16]);

/** Encodes with the standard alphabet and "=" fill, then a terminator.
 * @param data the bytes
 * @param length their number
 * @param out room for 4 * ((length + 2) / 3) + 1 characters
 * @return the characters written, terminator not counted */
TTU_API int base64_encode(const unsigned char *data, unsigned int length, char *out);
/** Decodes standard base64 up to the first "=".
 * @param text the characters
 * @param length their number, a multiple of 4
 * @param out room for 3 * length / 4 bytes (one byte past the decoded ones
 *        may be written inside the last group)
 * @return the bytes decoded; 0 when length is not a multiple of 4 or a
 *         character outside the alphabet comes before the first "=" */
TTU_API int base64_decode(const char *text, unsigned int length, unsigned char *out);

/** @} */

/** @name Bracketed configuration stream reader
 * A line reader for hand-written configuration files of keyword lines,
 * [section] titles, { } blocks and "//" comment lines. One stream record
 * exists for the whole process: every sys_openstream reuses it, so one file
 * is read at a time, by one thread. Callers parse the current line
 * themselves from buf + pos, which after sys_strseeknext is the first
 * non-blank character of a significant line. Failures print their message
 * and give -1; no function allocates memory. */
/** @{ */

#define SYS_STREAM_LINE 1000 /**< buf: lines longer than 999 come in pieces */

#pragma pack(push, 1)
/** The process's one stream record (sys_openstream). */
typedef struct TSysStream {
  FILE *file;              /**< the open file; null after sys_strclose */
  int32_t line;            /**< lines read so far: the number of the line in buf */
  int32_t pos;             /**< index of the current character in buf */
  int32_t lineStart;       /**< file offset of the line in buf */
  char buf[SYS_STREAM_LINE]; /**< the current line with its newline, terminated */
} TSysStream;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TSysStream) == 1012 + sizeof(void *), "TSysStream layout");

/** Opens path with the fopen mode into the process's stream record (a file
 * still open there is closed first). The record, or null after printing
 * "File open failed path=%s.\n". The record is not to be freed. */
TTU_API TSysStream *sys_openstream(const char *path, const char *mode);
/** Closes the file if one is open and clears the handle. */
TTU_API void sys_strclose(TSysStream *stream);
/** Moves to the next significant line, skipping the rest of the current one,
 * blank lines and lines whose first non-blank characters are "//": 0 with
 * pos on its first non-blank character, -1 at the end of the file (after
 * printing "Unexpected file end reached! line=%d\n"). */
TTU_API int32_t sys_strseeknext(TSysStream *stream);
/** The file offset just after the current line (pos moves to its end);
 * *line, when not null, receives the line number for sys_strfseek. */
TTU_API int32_t sys_strftell(TSysStream *stream, int32_t *line);
/** Seeks to offset, numbering the line there line + 1: the next
 * sys_strseeknext reads it. The result of fseek (0 done, -1 not). */
TTU_API int32_t sys_strfseek(TSysStream *stream, int32_t offset, int32_t line);
/** 0 when the next significant line begins with "{" (pos stays on it), else
 * -1 after printing "line= %d, '{' was not found,is %d\n". */
TTU_API int32_t sys_checkLBrkt(TSysStream *stream);
/** As sys_checkLBrkt for "}", moving pos past it; the failure message is
 * "\nline= %d, '}' was not found,is %d\n". */
TTU_API int32_t sys_checkRBrkt(TSysStream *stream);
/** 0 when pattern occurs in text, else -1 (also for a null text or
 * pattern). The stream is not used. */
TTU_API int32_t sys_strfind(TSysStream *stream, const char *text, const char *pattern);
/** Copies the text between the first "[" and the first "]" into dest (65
 * bytes), terminated: 0; an empty text when the "]" comes first. -1 after
 * printing "Unexpected string! line=%d\n" when either is missing, and -1
 * when the contents are longer than 64 characters (dest then holds the
 * first 64). */
TTU_API int32_t sys_strcpy(TSysStream *stream, const char *text, char *dest);
/** Copies the next double-quoted value of the current line, from pos, into
 * dest (64 bytes): at most 63 characters, always terminated; pos moves past
 * the closing quote. The value ends at the end of the line when the quote
 * is not closed there; without an opening quote dest is empty and pos
 * moves to the end of the line. */
TTU_API void sys_strscanf(TSysStream *stream, char *dest);
/** Removes trailing spaces, tabs, carriage returns and newlines and leading
 * spaces and tabs, in place: the remaining length (0 for a null text). */
TTU_API int32_t sys_str_trim(char *text);

/** @} */

/** @name Log writer */
/** @{ */

#define ILOG_TRACE 1 /**< level tag "[TRACE]" */
#define ILOG_DEBUG 2 /**< level tag "[DEBUG]" */
#define ILOG_INFO 3  /**< level tag "[INFO ]" */
#define ILOG_WARN 4  /**< level tag "[WARN ]" */
#define ILOG_ERROR 5 /**< level tag "[ERROR]" */

/** The log writer's settings and state (g_logger_cfg). */
typedef struct LoggerCfg {
  char logDir[128];          /**< directory, at most 126 characters kept */
  char logName[64];          /**< file name, at most 62 characters kept */
  FILE *file;                /**< the open log file */
  pthread_mutex_t mutex;     /**< held while a line is written */
  unsigned int level;        /**< lines below this level are dropped */
  int inited;                /**< 1 after ILog_Init succeeded */
  unsigned int maxFileSize;  /**< bytes before rotation (default 1 MiB) */
  unsigned int maxFileCount; /**< rotated files kept: name.0 .. name.(count - 1) (default 8) */
} LoggerCfg;

/** The app's one log writer; maxFileSize and maxFileCount may be set
 * before the first line. */
TTU_API extern LoggerCfg g_logger_cfg;

/** Opens the app's log file "dir/fileName" for appending, creating dir
 * (mode 0744) when missing. A second call only changes the level.
 * @param dir the directory
 * @param fileName the file's name
 * @param level the lowest level written (ILOG_TRACE to ILOG_ERROR)
 * @return 1 when the log is open, 0 when an argument is null, the
 *         directory cannot be made or the file cannot be opened */
TTU_API int ILog_Init(const char *dir, const char *fileName, unsigned int level);
/** Formats one log line, prints it (through the console, see
 * ttuapp_set_console) and appends it to the log file. Before the file
 * reaches maxFileSize it is renamed to name.0 (name.0 to name.1, and so on,
 * the oldest dropped) and a new one is started. Thread-safe.
 *
 * Lines are stamped "YYYY/MM/DD hh:mm:ss" (local time) after the level tag:
 * TRACE, DEBUG and INFO "%s %s | %s\n"; WARN and ERROR
 * "%s %s- %s:%d | %s\n" with the source file and line; other levels add
 * the process and thread ids. The message is cut to 10238 characters.
 * Safe from a console sink: a line logged from inside the sink during a log
 * write is written to the file at once and echoed to standard output.
 * @param level the line's level; below g_logger_cfg.level, or before
 *        ILog_Init, nothing is written
 * @param raw non-zero writes the message alone, without tag, stamp or newline
 * @param srcFile the source file named in WARN and ERROR lines (null: empty)
 * @param srcLine its line
 * @param format printf format of the message, then its arguments */
TTU_API void ILog_WriteLog(unsigned int level, int raw, const char *srcFile, int srcLine,
                           const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;

/** @} */

/** @name Library version and console */
/** @{ */

/** The library's version, "MAJOR.MINOR.PATCH" (the version it was built as).
 * @return a static text, never null */
TTU_API const char *ttuapp_version(void);

/** The type of a console sink: receives one text the library printed.
 * @param line the text, terminated (see ttuapp_set_console)
 * @param ctx the context given to ttuapp_set_console */
typedef void (*TtuConsoleSink)(const char *line, void *ctx);

/** Routes the library's console to the app.
 *
 * Every diagnostic text the library prints (the lines this reference quotes,
 * the traces the debug masks turn on) goes through one console: by default
 * standard output, written exactly as printf would write it (and the SQLite
 * store's open failures to standard error, as before). Once a sink is set,
 * the texts go to the sink instead. Each sink call gets one line, ending
 * with its newline, or the part of a line that one print produced: a print
 * ending without a newline hands its text without one, and the next print
 * continues that line. The texts handed over, put together, are exactly
 * what standard output would have received (a NUL byte in a printed
 * payload ends the text the sink sees).
 *
 * The sink runs on the thread that prints: an app thread, a library task
 * ("t_dbcMQTT", "t_MQTT", "t_saveSoe", ...) or the MQTT client's receive
 * thread, so it must not block for long. Calls are serialised: the sink is
 * never called by two threads at once, and the lines of one print reach it
 * together. Once this call returns, the previous sink is neither running nor
 * called again. Library texts printed from inside the sink, on its thread,
 * go to standard output. Safe from any thread, also from inside the sink.
 *
 * A sink may log through ILog_WriteLog and publish through the framework:
 * the log writer holds the console while it writes, and the publish traces
 * are printed outside the publish lock. Some lines are printed while a
 * subsystem holds its own lock (the SOE queue and journal lines, the event
 * and freeze stores' lines); a sink must not call that subsystem back.
 *
 * @param sink the function to call, or null to restore standard output
 * @param ctx passed to every call of sink */
TTU_API void ttuapp_set_console(void (*sink)(const char *line, void *ctx), void *ctx);

/** @} */

TTU_EXTERN_C_END

#endif
