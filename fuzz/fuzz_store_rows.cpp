// Rows of event and freeze store files as the searches read them: the input
// is a TIME text, a NUL byte, then the VALUE text (an MS and a CODE come from
// the first two bytes). A row is written raw into both stores, searched with
// and without bounds, and removed again (raw, without syncing, for speed).
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ttuapp/hdb.h"

namespace {

std::string g_dir;

void Put(const std::string &path, const char *sql, const std::string &time, int ms, int code,
         const std::string &value) {
  sqlite3 *db = nullptr;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, time.data(), static_cast<int>(time.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, ms);
      sqlite3_bind_int(st, 3, code);
      sqlite3_bind_text(st, 4, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
      sqlite3_step(st);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

int OnEvent(TEvent *e, void *) {
  char *text = cJSON_PrintUnformatted(e->body);
  cJSON_free(text);
  return 0;
}

int OnFreeze(const char *, TFrzData *d, void *) {
  char *text = cJSON_PrintUnformatted(d->body);
  cJSON_free(text);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_dir.empty()) {
    char tmpl[] = "/tmp/ttufuzz_rows.XXXXXX";
    if (!mkdtemp(tmpl)) return 0;
    g_dir = tmpl;
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(g_dir, ec);
    });
    mkdir((g_dir + "/evt").c_str(), 0700);
    mkdir((g_dir + "/frz").c_str(), 0700);
    DBC_SetHistoryDir(g_dir.c_str());
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    CreateEventDBFile("f");
    createTaskFrzDbFile("f");
  }
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t nul = input.find('\0');
  const std::string time = input.substr(0, nul);
  const std::string value = nul == std::string::npos ? std::string() : input.substr(nul + 1);
  const int ms = size > 0 ? data[0] * 4 : 0;
  const int code = size > 1 ? data[1] * 257 : 0;
  OslClock clock{};
  StringToFdt(time.c_str(), &clock);

  Put(g_dir + "/evt/evt_f.db", "INSERT INTO EVTDATA (TIME, MS, CODE, VALUE) VALUES (?, ?, ?, ?)",
      time, ms, code, value);
  Put(g_dir + "/frz/frz_f.db", "INSERT INTO FRZDATA (TIME, MS, EXT, VALUE) VALUES (?, ?, ?, ?)",
      time, ms, code, value);
  HDB_Event_Search("f", 0, nullptr, nullptr, OnEvent, nullptr);
  HDB_Event_Search("f", static_cast<uint16_t>(code), &clock, &clock, OnEvent, nullptr);
  HDB_Freeze_Search("f", &clock, nullptr, OnFreeze, nullptr);
  Put(g_dir + "/evt/evt_f.db", "DELETE FROM EVTDATA WHERE ?1 OR ?2 OR ?3 OR ?4 OR 1", "", 0, 0, "");
  Put(g_dir + "/frz/frz_f.db", "DELETE FROM FRZDATA WHERE ?1 OR ?2 OR ?3 OR ?4 OR 1", "", 0, 0, "");
  return 0;
}
