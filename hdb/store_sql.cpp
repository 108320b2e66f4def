// The SQLite layer of the event and freeze stores: the history directory,
// store paths (names that would leave the directory are refused), the table
// probe, creation and emptying with their console messages, inserts with
// bound values and the time-range search with bound bounds.
#include "hdb/store_sql.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "wire/json.h"
#include "wire/text.h"
#include "osl/console.h"

extern "C" {
TTU_API char g_strHistory[HDB_HISTORY_DIR_LEN] = "/data/app/db/history";
}

namespace ttu::hdb {

namespace {

std::mutex &HistoryMutex() {
  static std::mutex *mu = new std::mutex;  // never destroyed: stores may run at exit
  return *mu;
}

// Returns a copy taken under the lock, so a path is built from one whole directory text even while
// DBC_SetHistoryDir runs on another thread.
std::string HistoryDir() {
  std::lock_guard<std::mutex> g(HistoryMutex());
  return FieldText(g_strHistory);
}

// The probe's and the statements' row printer (none of them returns rows).
int PrintRow(void *, int columns, char **values, char **names) {
  for (int i = 0; i < columns; ++i)
    ttu::ConsolePrintf("%s = %s\n", names[i], values[i] ? values[i] : "NULL");
  ttu::ConsolePrintf("\n");
  // Any other value would make sqlite3_exec stop and report SQLITE_ABORT.
  return 0;
}

// Runs a statement without outside values through the execute call; on
// failure *error holds SQLite's message.
bool Exec(sqlite3 *db, const std::string &sql, std::string *error) {
  char *message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), PrintRow, nullptr, &message);
  if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
  // SQLite allocates the message, so it is released here after the copy; after a success it is
  // null and the call does nothing.
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

// 1 created, 0 existed, -1 failed; the connection stays open.
int EnsureTable(sqlite3 *db, const std::string &path, const StoreKind &kind) {
  // The condition matches no row, so the probe only tests whether the statement compiles and runs.
  // Any failure counts as a missing table, and IF NOT EXISTS in the create statement then leaves
  // an existing one as it is.
  if (Exec(db, std::string("SELECT * FROM ") + kind.table + " where 1 = 0; ", nullptr)) return 0;
  ttu::ConsolePrintf("%s %s Table  not exist. creating a new table...\n", path.c_str(), kind.table);
  std::string error;
  if (!Exec(db, kind.create, &error)) {
    ttu::ConsolePrintf("SQL error: %s\n", error.c_str());
    return -1;
  }
  ttu::ConsolePrintf("%s %s created successfully\n", path.c_str(), kind.table);
  return 1;
}

std::string Refused(const char *name) {
  return std::string("store name refused: \"") + (name ? name : "(null)") + "\"";
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text need not outlive the call.
void BindText(sqlite3_stmt *stmt, int index, const char *text) {
  if (text)
    sqlite3_bind_text(stmt, index, text, -1, SQLITE_TRANSIENT);
  else
    sqlite3_bind_null(stmt, index);
}

}  // namespace

// The placeholders of the insert statement stand in the order in which InsertRow binds 1 to 4:
// time, milliseconds, third and fourth value. Changing the columns here means changing what
// callers put in RowValues.
const StoreKind kEventStore = {
    "evt",
    "evt_",
    "EVTDATA",
    "CREATE TABLE IF NOT EXISTS EVTDATA(ID       INTEGER PRIMARY KEY AUTOINCREMENT,TIME     "
    "DATETIME  NOT NULL,MS\t\t  INTEGER,CODE     INTEGER,VALUE\t  CHAR(8192) );",
    "INSERT INTO EVTDATA (TIME, MS, CODE, VALUE) VALUES (?, ?, ?, ?);",
    "insert evt data",
};

// This table has no CODE column, so SearchRows with a code other than 0 fails to prepare on it and
// returns 0.
const StoreKind kFreezeStore = {
    "frz",
    "frz_",
    "FRZDATA",
    "CREATE TABLE IF NOT EXISTS FRZDATA(ID       INTEGER PRIMARY KEY AUTOINCREMENT,TIME     "
    "DATETIME  NOT NULL,MS\t\t  INTEGER ,VALUE\t  CHAR(8192) ,EXT      CHAR(256) );",
    "INSERT INTO FRZDATA (TIME, MS, VALUE, EXT) VALUES (?, ?, ?, ?);",
    "insert data item",
};

// With the default directory, the event store named "a" becomes
// "/data/app/db/history/evt/evt_a.db". An empty name is accepted and gives "evt_.db".
std::optional<std::string> StorePath(const StoreKind &kind, const char *name) {
  if (!name || strchr(name, '/') || strstr(name, "..")) return std::nullopt;
  std::string path = HistoryDir() + "/" + kind.dir + "/" + kind.prefix + name + ".db";
  if (path.size() > HDB_PATH_MAX) return std::nullopt;
  return path;
}

Db::Db(const std::string &path, bool readOnly) {
  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // SQLite usually hands back a handle even when opening fails; it is kept so that error() can
  // read the reason and the destructor can release it.
  ok_ = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) == SQLITE_OK;
  if (ok_) sqlite3_busy_timeout(db_, HDB_BUSY_TIMEOUT_MS);
}

// A connection with unfinalized statements refuses to close, so each Stmt must be gone first.
// Declaring it after its Db, as InsertRow and SearchRows do, ensures that.
Db::~Db() { sqlite3_close(db_); }

const char *Db::error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

Stmt::Stmt(sqlite3 *db, const std::string &sql) {
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

// Zero padding makes text order equal time order, which the search's comparisons rely on: 5 March
// 2024, 7:08:09 gives "2024-03-05 07:08:09". Milliseconds are left out.
std::string TimeText(const OslClock &clock) {
  char text[48];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", clock.year, clock.month, clock.day,
           clock.hour, clock.minute, clock.second);
  return text;
}

int CreateTable(const StoreKind &kind, const char *name) {
  const auto path = StorePath(kind, name);
  if (!path) {
    ttu::ConsolePrintf("Can't open database %s: %s\n", name ? name : "(null)",
                       "store name refused");
    return -1;
  }
  Db db(*path, false);
  if (!db.ok()) {
    ttu::ConsolePrintf("Can't open database %s: %s\n", path->c_str(), db.error());
    return -1;
  }
  return EnsureTable(db.get(), *path, kind);
}

int DeleteRows(const StoreKind &kind, const char *name) {
  const auto path = StorePath(kind, name);
  if (!path) {
    ttu::ConsolePrintf("Can't open database: %s\n", Refused(name).c_str());
    return -1;
  }
  Db db(*path, false);
  if (!db.ok()) {
    ttu::ConsolePrintf("Can't open database: %s\n", db.error());
    return -1;
  }
  std::string error;
  // The read-write open creates a missing file, so a store never written reaches this point
  // without a table; the DELETE then fails, the message says so, and the result is still 0.
  if (Exec(db.get(), std::string("DELETE FROM ") + kind.table + ";", &error)) {
    ttu::ConsolePrintf("%s %s Table is exist. delete all item ok.\n", path->c_str(), kind.table);
  } else {
    ttu::ConsolePrintf("SQL error: %s\n", error.c_str());
    ttu::ConsolePrintf("%s %s Table  not exist.no item need to delete\n", path->c_str(),
                       kind.table);
  }
  return 0;
}

int InsertRow(const StoreKind &kind, const char *name, const RowValues &row) {
  const auto path = StorePath(kind, name);
  if (!path) {
    ttu::ConsolePrintf("Can't open database: %s\n", Refused(name).c_str());
    return -1;
  }
  Db db(*path, false);
  if (!db.ok()) {
    ttu::ConsolePrintf("Can't open database: %s\n", db.error());
    return -1;
  }
  bool stored = false;
  // Both 0 (existed) and 1 (just created) go on to the insert; only -1 skips it.
  if (EnsureTable(db.get(), *path, kind) >= 0) {
    Stmt insert(db.get(), kind.insert);
    if (insert.ok()) {
      sqlite3_stmt *s = insert.get();
      sqlite3_bind_text(s, 1, row.time.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(s, 2, row.ms);
      if (row.thirdIsInt)
        sqlite3_bind_int64(s, 3, row.thirdInt);
      else
        BindText(s, 3, row.thirdText);
      BindText(s, 4, row.fourthText);
      // An INSERT returns no rows, so SQLITE_DONE is its only success code; a constraint or lock
      // error leaves stored false.
      stored = sqlite3_step(s) == SQLITE_DONE;
    }
    if (!stored) ttu::ConsolePrintf("SQL error: %s\n", sqlite3_errmsg(db.get()));
  }
  if (!stored) {
    ttu::ConsolePrintf("%s %s %s fail.\n", path->c_str(), kind.table, kind.inserted);
    return -1;
  }
  ttu::ConsolePrintf("%s %s %s ok.\n", path->c_str(), kind.table, kind.inserted);
  return 0;
}

int SearchRows(const StoreKind &kind, const char *name, const OslClock *from, const OslClock *to,
               int code, const std::function<bool(sqlite3_stmt *)> &row) {
  const auto path = StorePath(kind, name);
  if (!path) {
    ttu::ConsoleError("Can't open database: %s\n", Refused(name).c_str());
    return 0;
  }
  // Read-only: a search of a store never written creates nothing.
  Db db(*path, true);
  if (!db.ok()) {
    ttu::ConsoleError("Can't open database: %s\n", db.error());
    return 0;
  }
  const char *const lower = "DATETIME(TIME) >= ?";
  const char *const upper = "DATETIME(TIME) <= ?";
  std::string sql;
  if (from && to)
    sql = std::string("SELECT * FROM ") + kind.table + " WHERE " + lower + " and " + upper;
  else if (from || to)
    sql = std::string("SELECT *  FROM ") + kind.table + " WHERE " + (from ? lower : upper) + " ";
  else
    sql = std::string("SELECT *  FROM ") + kind.table;
  // The code condition opens the WHERE clause itself when neither bound is given.
  if (code != 0) sql += std::string(from || to ? " and " : " WHERE ") + "CODE = ?";
  Stmt query(db.get(), sql);
  if (!query.ok()) return 0;
  // Parameters are numbered in the order their conditions were appended, so index advances only
  // for those present. With only an upper bound and a code, the bound is parameter 1 and the code
  // parameter 2.
  int index = 1;
  if (from) sqlite3_bind_text(query.get(), index++, TimeText(*from).c_str(), -1, SQLITE_TRANSIENT);
  // Both bounds are inclusive to the whole second: a row at the second of the upper bound matches
  // whatever its MS value.
  if (to) sqlite3_bind_text(query.get(), index++, TimeText(*to).c_str(), -1, SQLITE_TRANSIENT);
  if (code != 0) sqlite3_bind_int(query.get(), index++, code);
  if (!row) return 1;
  // The callback sees the statement on its current row and must not keep column pointers, since
  // the next step invalidates them.
  while (sqlite3_step(query.get()) == SQLITE_ROW)
    if (row(query.get())) break;
  return 1;
}

const char *ColumnText(sqlite3_stmt *stmt, int column) {
  return reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
}

cJSON *ColumnJson(sqlite3_stmt *stmt, int column) {
  const char *text = ColumnText(stmt, column);
  if (!text) return nullptr;
  // Asked after the text was fetched, so the length is that of the UTF-8 form the pointer refers
  // to.
  const int bytes = sqlite3_column_bytes(stmt, column);
  // release() passes ownership of the parsed tree to the caller, who must delete it.
  return wire::Parse(std::string_view(text, static_cast<size_t>(bytes))).release();
}

}  // namespace ttu::hdb

extern "C" {

// Hands out the buffer itself, so a later DBC_SetHistoryDir shows through a pointer kept from
// here.
TTU_API const char *DBC_GetHistoryDir(void) { return g_strHistory; }

TTU_API void DBC_SetHistoryDir(const char *dir) {
  // The longest directory accepted is HDB_HISTORY_DIR_LEN - 1 characters, leaving room for the
  // terminator; anything longer is ignored whole, not cut.
  if (!dir || strlen(dir) >= HDB_HISTORY_DIR_LEN) return;
  std::lock_guard<std::mutex> g(ttu::hdb::HistoryMutex());
  ttu::CopyTerminated(g_strHistory, dir);
}

}  // extern "C"
