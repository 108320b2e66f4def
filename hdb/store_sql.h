// What the event store and the freeze store share: the history directory and
// the store paths built from it, the SQLite handles, the table probe and
// creation with their messages, row inserts with bound values and the
// time-range search. The two stores differ only in the StoreKind row.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>

#include "ttuapp/hdb.h"

namespace ttu::hdb {

// One kind of store: its directory, file prefix, table and statements.
struct StoreKind {
  const char *dir;     // under the history directory
  const char *prefix;  // of the file name
  const char *table;
  const char *create;  // CREATE TABLE statement
  const char *insert;  // INSERT with four parameters
  const char *inserted;  // "insert evt data" / "insert data item" in the messages
};

extern const StoreKind kEventStore;
extern const StoreKind kFreezeStore;

// "<history>/<dir>/<prefix><name>.db"; nothing when the name holds "/" or
// "..", or the path would exceed HDB_PATH_MAX characters.
std::optional<std::string> StorePath(const StoreKind &kind, const char *name);

// An open SQLite connection, closed on destruction.
class Db {
 public:
  // Opens the file (read-only, or read-write creating it) with the busy
  // time-out set; check with ok(), the reason in error().
  Db(const std::string &path, bool readOnly);
  ~Db();
  Db(const Db &) = delete;
  Db &operator=(const Db &) = delete;
  bool ok() const { return ok_; }
  sqlite3 *get() const { return db_; }
  const char *error() const;

 private:
  sqlite3 *db_ = nullptr;
  bool ok_ = false;
};

// A prepared statement, finalized on destruction.
class Stmt {
 public:
  Stmt(sqlite3 *db, const std::string &sql);
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt &) = delete;
  Stmt &operator=(const Stmt &) = delete;
  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt *get() const { return stmt_; }

 private:
  sqlite3_stmt *stmt_ = nullptr;
};

// The TIME column text of a clock: "YYYY-MM-DD hh:mm:ss".
std::string TimeText(const OslClock &clock);

// CreateEventDBFile / createTaskFrzDbFile: 1 created, 0 existed, -1 failed.
int CreateTable(const StoreKind &kind, const char *name);
// DeleteEventDBData / deleteAllDataItemOfTaskFrzDbFile: 0 run, -1 not opened.
int DeleteRows(const StoreKind &kind, const char *name);

// Values of one row: TIME text, MS, then the kind's third and fourth
// columns (CODE and VALUE, or VALUE and EXT). A null text binds SQL NULL.
struct RowValues {
  std::string time;
  int ms = 0;
  bool thirdIsInt = false;
  long long thirdInt = 0;
  const char *thirdText = nullptr;
  const char *fourthText = nullptr;
};

// Appends one row, creating the table first when it is missing: 0 stored,
// -1 failed (with the kind's messages).
int InsertRow(const StoreKind &kind, const char *name, const RowValues &row);

// Runs the time-range search, calling row(stmt) for each row until it
// returns true; a code other than 0 adds "CODE = code". Without a row
// function no row is read. 1 when the search ran, 0 when the store cannot
// be opened or the query cannot be prepared.
int SearchRows(const StoreKind &kind, const char *name, const OslClock *from, const OslClock *to,
               int code, const std::function<bool(sqlite3_stmt *)> &row);

// A column's text (null for SQL NULL) and the JSON parsed from it (null
// when it is not JSON).
const char *ColumnText(sqlite3_stmt *stmt, int column);
cJSON *ColumnJson(sqlite3_stmt *stmt, int column);

}  // namespace ttu::hdb
