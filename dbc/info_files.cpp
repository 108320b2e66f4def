// Information services of the data-center client: the data center's own
// summary, its interface statistics, and the file commands on its storage
// (list, remove, rename). Request builders and answer handlers side by side.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbc/exchange.h"
#include "dbc/handlers.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"
#include "osl/console.h"

namespace {

using namespace ttu::dbc;
using ttu::FieldText;
using ttu::wire::CopyMember;

// The tag parameter of the file service: which command was sent.
enum FileCmd { kList = 0, kRemove = 1, kRename = 2 };

// {"token", "timestamp", "body": {"cmd", "data": {"name"[, "new_name"]}}}
char *FileCmdBody(const char *token, const char *timestamp, const char *cmd, const char *name,
                  const char *newName) {
  if (!name) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON *body = cJSON_AddObjectToObject(root, "body");
  cJSON_AddStringToObject(body, "cmd", cmd);
  cJSON *data = cJSON_AddObjectToObject(body, "data");
  cJSON_AddStringToObject(data, "name", name);
  if (newName) cJSON_AddStringToObject(data, "new_name", newName);
  return ttu::wire::PrintAndRelease(root);
}

char *s_make_getFileList_json_string(const char *token, const char *timestamp,
                                     const TDbcFileList *list) {
  return list ? FileCmdBody(token, timestamp, "GET_LIST", FieldText(list->szName).c_str(), nullptr)
              : nullptr;
}

char *s_make_removeFile_json_string(const char *token, const char *timestamp, const char *name) {
  return FileCmdBody(token, timestamp, "REMOVE", name, nullptr);
}

char *s_make_renameFile_json_string(const char *token, const char *timestamp, const char *name,
                                    const char *newName) {
  return newName ? FileCmdBody(token, timestamp, "RENAME", name, newName) : nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One listing line, "drwxr-xr-x 4096 2021-11-19 12:35:24 logs": kind, size,
// date and time, name; the text is data, never a format.
void ParseEntry(TDbcFileEntry &e, const char *line) {
  char text[256];
  ttu::CopyField(text, sizeof text, line, 255);
  char *p = text;
  for (int word = 1; word <= 5; ++word) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') return;
    char *start = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
    if (*p != '\0') *p++ = '\0';
    switch (word) {
      case 1:
        e.bIsDir = start[0] == 'd' ? 1 : 0;
        break;
      case 2:
        if (auto size = ttu::wire::TextToInt32(start)) e.nSize = *size;
        break;
      case 3:
        ttu::CopyField(e.szTime, start, 31);
        break;
      case 4: {
        const size_t used = ttu::FieldLength(e.szTime, sizeof e.szTime);
        if (used < 31) {
          e.szTime[used] = ' ';
          ttu::CopyField(e.szTime + used + 1, sizeof e.szTime - used - 1, start, 31 - used - 1);
        }
        break;
      }
      case 5:
        start[strcspn(start, "\r\n")] = '\0';
        ttu::CopyField(e.szName, start, 64);
        break;
    }
  }
}

// One entry per element of "body" (entries of other elements stay zero),
// at most DBC_FILE_ENTRIES_MAX.
void FillFileList(TDbcFileList &list, const cJSON *body) {
  const int n = ttu::wire::Clamp(cJSON_GetArraySize(body), DBC_FILE_ENTRIES_MAX);
  list.nCount = 0;
  list.pEntries = nullptr;
  if (n <= 0) return;
  auto *entries =
      static_cast<TDbcFileEntry *>(calloc(static_cast<size_t>(n), sizeof(TDbcFileEntry)));
  if (!entries) return;
  int i = 0;
  for (const cJSON *e = body->child; e && i < n; e = e->next, ++i)
    if (cJSON_IsString(e)) ParseEntry(entries[i], e->valuestring);
  list.nCount = n;
  list.pEntries = entries;
}

}  // namespace

extern "C" {

// "body": the four texts; "appstatus": one entry per app. Without
// "appstatus" the texts are kept but the answer is not accepted.
int32_t s_database_getDBinfo_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                     TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdDbInfo) || !slot->pOut) return 0;
  TDbcDbInfo &out = *static_cast<TDbcDbInfo *>(slot->pOut);
  const cJSON *body = cJSON_GetObjectItem(root, "body");
  CopyMember(out.szRuntime, body, "runtime", 32);
  CopyMember(out.szMemory, body, "memory", 32);
  CopyMember(out.szFlash, body, "flash", 32);
  CopyMember(out.szLoadSize, body, "loadsize", 32);
  const cJSON *apps = ttu::wire::Array(root, "appstatus");
  if (!apps) {
    ttu::ConsolePuts("mqtt getdb json packet error");
    return 0;
  }
  ttu::wire::EachObject(apps, DBC_DBINFO_APPS_MAX, [&out](int i, const cJSON *e) {
    CopyMember(out.apps[i].szAppName, e, "appname", 64);
    CopyMember(out.apps[i].szWriteFlashSize, e, "writeflashsize", 64);
    out.nCount = i + 1;
  });
  slot->nResult = 0;
  return 0;
}

// Accepted by status; the record is filled from "body" either way.
int32_t s_database_getStatistics_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdStatistics)) return 0;
  if (auto *out = static_cast<TDbcStatistics *>(slot->pOut)) {
    const cJSON *body = cJSON_GetObjectItem(root, "body");
    CopyMember(out->szPowerOnTime, body, "PowerOnTime", 31);
    using ttu::wire::Uint32Member;
    if (auto v = Uint32Member(body, "APICallCount")) out->nApiCallCount = *v;
    if (auto v = Uint32Member(body, "TotalTxBytes")) out->nTotalTxBytes = *v;
    if (auto v = Uint32Member(body, "TotalRxBytes")) out->nTotalRxBytes = *v;
    if (auto v = ttu::wire::FloatMember(body, "APICallFreq")) out->fApiCallFreq = *v;
  }
  if (check_database_respone_ok(root)) slot->nResult = 0;
  return 0;
}

// Accepted by status; a listing's "body" fills the caller's list either way.
int32_t s_database_filecmd_handler(const char *, cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdFile)) return 0;
  if (tag->nParam == kList && slot->pOut) {
    if (const cJSON *body = ttu::wire::Array(root, "body"))
      FillFileList(*static_cast<TDbcFileList *>(slot->pOut), body);
  }
  if (check_database_respone_ok(root)) slot->nResult = 0;
  return 0;
}

TTU_API int DBC_get_DBinfo(TDbcDbInfo *out, int timeoutMs) {
  return RunExchange({kIdDbInfo, "DBC_getDBinfo", 0, out}, timeoutMs,
                     s_make_request_body_null_json_string);
}

TTU_API int DBC_GetStatistics(TDbcStatistics *out, int timeoutMs) {
  return RunExchange({kIdStatistics, "DBC_GetStatistics", 0, out}, timeoutMs,
                     s_make_request_body_null_json_string);
}

TTU_API int DBC_GetFileList(TDbcFileList *list, int timeoutMs) {
  return RunExchange(
      {kIdFile, "DBC_GetFileList", kList, list}, timeoutMs,
      [=](const char *t, const char *ts) { return s_make_getFileList_json_string(t, ts, list); });
}

TTU_API int DBC_RemoveFile(const char *name, int timeoutMs) {
  return RunExchange(
      {kIdFile, "DBC_RemoveFile", kRemove, nullptr}, timeoutMs,
      [=](const char *t, const char *ts) { return s_make_removeFile_json_string(t, ts, name); });
}

TTU_API int DBC_RenameFile(const char *name, const char *newName, int timeoutMs) {
  return RunExchange({kIdFile, "DBC_RenameFile", kRename, nullptr}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return s_make_renameFile_json_string(t, ts, name, newName);
                     });
}

}  // extern "C"
