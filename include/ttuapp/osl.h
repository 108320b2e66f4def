/* Runtime support: tasks, semaphores, message queues, clock and time
 * conversions, the generic list, file/text/JSON helpers, MD5, base64,
 * CRC-16, the log writer and the bracketed configuration reader. */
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

/* ---- Tasks, semaphores and message queues ------------------------------ */

#define OSL_SEM_KIND_MUTEX 0
#define OSL_SEM_KIND_COUNTING 2

/* A lock or counting semaphore; callers hold only the pointer. */
typedef struct OslSem {
  int32_t kind;            /* 0 mutex, 2 counting semaphore */
  pthread_mutex_t mutex;   /* used when kind is 0 */
  sem_t sem;               /* used when kind is 2 */
} OslSem;

/* A ring of fixed-size message slots. */
typedef struct OslMsgQ {
  int32_t readIndex;
  int32_t writeIndex;
  int32_t count;
  unsigned char *storage;  /* maxMsgs x msgLength bytes */
  uint16_t msgLength;
  uint16_t maxMsgs;
  uint16_t *lengths;       /* byte length of the message in each slot */
} OslMsgQ;

typedef void *(*OslTaskFunc)(void *arg);

/* One task started by Osl_TaskSpawn. */
typedef struct OslTaskEntry {
  pthread_t thread;
  OslTaskFunc entry;
  void *arg;
  struct OslTaskEntry *next;
  char name[64];
  int32_t stackSize;
  int32_t priority;
} OslTaskEntry;

TTU_API extern OslTaskEntry *g_TaskList;
TTU_API extern const uint64_t g_nTimeStampLD;
TTU_API extern uint64_t g_TimeStampCounter;

TTU_API OslSem *Osl_SemBCreate(int initialCount);
TTU_API OslSem *Osl_SemCCreate(int options);
TTU_API OslSem *Osl_SemMCreate(void);
TTU_API int Osl_SemLock(OslSem *sem);
TTU_API int Osl_SemTryLock(OslSem *sem, int timeout);
TTU_API int Osl_SemUnlock(OslSem *sem);
TTU_API int Osl_SemDestroy(OslSem *sem);

TTU_API OslMsgQ *Osl_msgQCreate(int maxMsgs, int maxMsgLength, int options);
TTU_API int Osl_msgQSend(OslMsgQ *q, const void *buffer, unsigned int nBytes, int timeout);
TTU_API int Osl_msgQReceive(OslMsgQ *q, void *buffer, unsigned int maxNBytes, int timeout);
TTU_API int Osl_msgQNumMsgs(OslMsgQ *q);
TTU_API int Osl_msgQDelete(OslMsgQ *q);

TTU_API OslTaskEntry *Osl_TaskSpawn(const char *name, int priority, int stackSize,
                                    OslTaskFunc entry, void *arg);
TTU_API void PrintTaskList(void);
TTU_API int AssembDebugTaskInfo(unsigned char *buffer);

TTU_API void Osl_Delay(int ticks);
TTU_API unsigned long Osl_GetTickCount(void);
TTU_API int Osl_ClkRateGet(void);
TTU_API int vxTimeBaseGet(uint32_t *upper, uint32_t *lower);
TTU_API uint64_t Osl_GetTimeStamp(void);
TTU_API void Osl_win32_TimeStampSimulate(void);

/* ---- Clock and time conversions ---------------------------------------- */

#pragma pack(push, 1)
/* Local calendar time with milliseconds; copied as nine bytes. */
typedef struct OslClock {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint16_t millisecond;
} OslClock;

/* Seconds since the epoch and microseconds. */
typedef struct OslTime {
  int32_t seconds;
  int32_t microseconds;
} OslTime;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(OslClock) == 9, "OslClock is 9 bytes");
TTU_STATIC_ASSERT(sizeof(OslTime) == 8, "OslTime is 8 bytes");

TTU_API void Osl_Get_Real_Clock(OslClock *clock);
TTU_API int Osl_Set_Real_Clock(const OslClock *clock);
TTU_API void Osl_Get_Real_Time(OslTime *time);
TTU_API int Osl_Set_Real_Time(const OslTime *time);
TTU_API uint32_t Osl_Get_Second(void);

TTU_API void Osl_CLOCK2TIME(const OslClock *clock, OslTime *time);
TTU_API void Osl_TIME2CLOCK(OslClock *clock, const OslTime *time);
TTU_API int32_t Osl_CLOCK2SEC(const OslClock *clock);
TTU_API void Osl_SEC2CLOCK(OslClock *clock, int32_t seconds);
TTU_API void Osl_CLOCK2DATE(const OslClock *clock, struct tm *date);
TTU_API void Osl_DATE2CLOCK(OslClock *clock, const struct tm *date);
TTU_API void Osl_DATE2TIME(OslTime *time, struct tm *date);
TTU_API void Osl_TIME2DATE(const OslTime *time, struct tm *date);
TTU_API int32_t Osl_DATE2SEC(struct tm *date);
TTU_API void Osl_SEC2DATE(struct tm *date, int32_t seconds);
TTU_API void Osl_CLOCK2TIME_T(const OslClock *clock, time_t *seconds);

/* Timestamp texts; the buffer must hold 29 bytes.
 * format 0: "YYYY-MM-DDThh:mm:ssZ", format 1: "YYYY-MM-DDThh:mm:ss.mmm+0800". */
TTU_API char *GetTimestampString(char *buffer, int format);
TTU_API char *GetUpdateTimestampString(char *buffer, int secondsOfDay, int format);
TTU_API OslClock *GetTimeStampFromString(OslClock *clock, const char *text);

/* ---- Generic list ------------------------------------------------------ */

/* The two link fields at the start of every node record. */
typedef struct TListNode {
  struct TListNode *next;
  struct TListNode *previous;
} TListNode;

typedef struct TList {
  TListNode *head;
  TListNode *tail;
  int32_t count;
} TList;

TTU_API void lstInit(TList *list);
TTU_API void lstFree(TList *list);
TTU_API TListNode *lstFirst(TList *list);
TTU_API TListNode *lstLast(TList *list);
TTU_API TListNode *lstNext(TListNode *node);
TTU_API TListNode *lstPrevious(TListNode *node);
TTU_API TListNode *lstNStep(TListNode *node, int steps);
TTU_API TListNode *lstNth(TList *list, int index);
TTU_API int lstCount(TList *list);
TTU_API int lstFind(TList *list, TListNode *node);
TTU_API void lstAdd(TList *list, TListNode *node);
TTU_API void lstInsert(TList *list, TListNode *previous, TListNode *node);
TTU_API TListNode *lstGet(TList *list);
TTU_API int lstDelete(TList *list, TListNode *node);

/* ---- File, text and JSON helpers --------------------------------------- */

TTU_API extern const uint16_t crc16_xtab[256];

TTU_API int FileExist(const char *path);
TTU_API int DirExist(const char *path);
TTU_API int LoadFromFile(const char *path, char *buffer, int maxBytes);
TTU_API int SaveToFile(const char *path, const char *content);
TTU_API int SaveToFileData(const char *path, const unsigned char *data, int length);
TTU_API int MyGetFileSize(const char *path);
TTU_API cJSON *LoadJsonData(const char *path);
TTU_API void CreateFolders(const char *path);

TTU_API int Bcd2Hex(uint32_t bcd);
TTU_API int Hex2Bcd(uint32_t value);
TTU_API uint16_t crc16(const unsigned char *data, int length);
TTU_API char *encodeToHex(char *dest, const unsigned char *data, int length, int lowerCase);
TTU_API unsigned char *decodeFromHex(unsigned char *dest, const char *hex, int count);
TTU_API void PrintfBuffer(unsigned char tag, const char *title, const unsigned char *data,
                          int length);

TTU_API void GetHexArrayFromString(char *text, unsigned char *dest, int *count);
TTU_API void GetIntArrayFromString(const char *text, int *dest, int *count);
TTU_API OslClock ParseDateTimeString(const char *dateText, const char *timeText);

#define TAG_MAX_LEVELS 8
#define TAG_NAME_LEN 64

#pragma pack(push, 1)
/* One level of a JSON tag path such as "body.body[0]". */
typedef struct TagLevel {
  char name[TAG_NAME_LEN];
  int32_t index;
  uint8_t isArray;
} TagLevel;

typedef struct TagDef {
  TagLevel levels[TAG_MAX_LEVELS];
  int32_t levelCount;
} TagDef;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TagLevel) == 69, "TagLevel is 69 bytes");
TTU_STATIC_ASSERT(sizeof(TagDef) == 556, "TagDef is 556 bytes");

TTU_API void TagName2TagDef(const char *path, TagDef *def);
TTU_API cJSON *FindJsonByTag(cJSON *root, const char *path);
TTU_API int GetJsonArraySizeByHandleAndTag(cJSON *root, const char *path);
TTU_API int GetJsonIntByHandleAndTag(cJSON *root, const char *path);
TTU_API double GetJsonDoubleByHandleAndTag(cJSON *root, const char *path);
TTU_API const char *GetJsonStringByHandleAndTag(cJSON *root, const char *path);
TTU_API int SetJsonIntByHandleAndTag(cJSON *root, const char *path, int value);
TTU_API int SetJsonDoubleByHandleAndTag(cJSON *root, const char *path, double value);
TTU_API int SetJsonStringByHandleAndTag(cJSON *root, const char *path, const char *value);

TTU_API int mysystem(const char *command, char *output, int size);

/* ---- MD5 digest and base64 --------------------------------------------- */

#pragma pack(push, 1)
typedef struct MD5_CTX {
  uint32_t state[4];
  uint32_t count[2];       /* bits processed, low word first */
  unsigned char buffer[64];
} MD5_CTX;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(MD5_CTX) == 88, "MD5_CTX is 88 bytes");

TTU_API void my_md5_init(MD5_CTX *ctx);
TTU_API void my_md5_update(MD5_CTX *ctx, const unsigned char *data, unsigned int length);
TTU_API void my_md5_final(unsigned char digest[16], MD5_CTX *ctx);
TTU_API void my_md5_string(const char *text, unsigned char digest[16]);
TTU_API void my_md5_buffer(const unsigned char *data, int length, unsigned char digest[16]);
TTU_API int my_md5_file(const char *path, unsigned char digest[16]);

TTU_API int base64_encode(const unsigned char *data, unsigned int length, char *out);
TTU_API int base64_decode(const char *text, unsigned int length, unsigned char *out);

/* ---- Bracketed configuration stream reader ----------------------------- */

/* A line reader for hand-written configuration files of keyword lines,
 * [section] titles, { } blocks and "//" comment lines. One stream record
 * exists for the whole process: every sys_openstream reuses it, so one file
 * is read at a time, by one thread. Callers parse the current line
 * themselves from buf + pos, which after sys_strseeknext is the first
 * non-blank character of a significant line. Failures print their message
 * and give -1; no function allocates memory. */

#define SYS_STREAM_LINE 1000 /* buf: lines longer than 999 come in pieces */

#pragma pack(push, 1)
typedef struct TSysStream {
  FILE *file;              /* the open file; null after sys_strclose */
  int32_t line;            /* lines read so far: the number of the line in buf */
  int32_t pos;             /* index of the current character in buf */
  int32_t lineStart;       /* file offset of the line in buf */
  char buf[SYS_STREAM_LINE]; /* the current line with its newline, terminated */
} TSysStream;
#pragma pack(pop)

TTU_STATIC_ASSERT(sizeof(TSysStream) == 1012 + sizeof(void *), "TSysStream layout");

/* Opens path with the fopen mode into the process's stream record (a file
 * still open there is closed first). The record, or null after printing
 * "File open failed path=%s.\n". The record is not to be freed. */
TTU_API TSysStream *sys_openstream(const char *path, const char *mode);
/* Closes the file if one is open and clears the handle. */
TTU_API void sys_strclose(TSysStream *stream);
/* Moves to the next significant line, skipping the rest of the current one,
 * blank lines and lines whose first non-blank characters are "//": 0 with
 * pos on its first non-blank character, -1 at the end of the file (after
 * printing "Unexpected file end reached! line=%d\n"). */
TTU_API int32_t sys_strseeknext(TSysStream *stream);
/* The file offset just after the current line (pos moves to its end);
 * *line, when not null, receives the line number for sys_strfseek. */
TTU_API int32_t sys_strftell(TSysStream *stream, int32_t *line);
/* Seeks to offset, numbering the line there line + 1: the next
 * sys_strseeknext reads it. The result of fseek (0 done, -1 not). */
TTU_API int32_t sys_strfseek(TSysStream *stream, int32_t offset, int32_t line);
/* 0 when the next significant line begins with "{" (pos stays on it), else
 * -1 after printing "line= %d, '{' was not found,is %d\n". */
TTU_API int32_t sys_checkLBrkt(TSysStream *stream);
/* As sys_checkLBrkt for "}", moving pos past it; the failure message is
 * "\nline= %d, '}' was not found,is %d\n". */
TTU_API int32_t sys_checkRBrkt(TSysStream *stream);
/* 0 when pattern occurs in text, else -1 (also for a null text or
 * pattern). The stream is not used. */
TTU_API int32_t sys_strfind(TSysStream *stream, const char *text, const char *pattern);
/* Copies the text between the first "[" and the first "]" into dest (65
 * bytes), terminated: 0; an empty text when the "]" comes first. -1 after
 * printing "Unexpected string! line=%d\n" when either is missing, and -1
 * when the contents are longer than 64 characters (dest then holds the
 * first 64). */
TTU_API int32_t sys_strcpy(TSysStream *stream, const char *text, char *dest);
/* Copies the next double-quoted value of the current line, from pos, into
 * dest (64 bytes): at most 63 characters, always terminated; pos moves past
 * the closing quote. The value ends at the end of the line when the quote
 * is not closed there; without an opening quote dest is empty and pos
 * moves to the end of the line. */
TTU_API void sys_strscanf(TSysStream *stream, char *dest);
/* Removes trailing spaces, tabs, carriage returns and newlines and leading
 * spaces and tabs, in place: the remaining length (0 for a null text). */
TTU_API int32_t sys_str_trim(char *text);

/* ---- Log writer -------------------------------------------------------- */

#define ILOG_TRACE 1
#define ILOG_DEBUG 2
#define ILOG_INFO 3
#define ILOG_WARN 4
#define ILOG_ERROR 5

typedef struct LoggerCfg {
  char logDir[128];
  char logName[64];
  FILE *file;
  pthread_mutex_t mutex;
  unsigned int level;
  int inited;
  unsigned int maxFileSize;
  unsigned int maxFileCount;
} LoggerCfg;

TTU_API extern LoggerCfg g_logger_cfg;

TTU_API int ILog_Init(const char *dir, const char *fileName, unsigned int level);
TTU_API void ILog_WriteLog(unsigned int level, int raw, const char *srcFile, int srcLine,
                           const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;

TTU_EXTERN_C_END

#endif
