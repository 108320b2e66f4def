// The SOE journal (see soe_journal.h). One SQLite connection in WAL mode
// with an exclusive lock (one app per file), synchronous=NORMAL: a commit is
// in the file before the add returns, so it survives the app being killed;
// the WAL is synced at checkpoints, so a power loss can take back the newest
// commits. Rows are removed as records are answered; once a backlog has
// drained the freed pages are given back and the WAL is truncated.
#include "hdb/soe_journal.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "hdb/soe_queue.h"
#include "wire/text.h"

namespace ttu::hdb {
namespace {

constexpr int kApplicationId = 0x534F454A;  // marks the file as an SOE journal
constexpr int kFormat = 1;                  // user_version of this layout
constexpr const char *kCreate =
    "CREATE TABLE soe(seq INTEGER PRIMARY KEY, kind INTEGER NOT NULL, record BLOB NOT NULL)";
// Compaction is considered once this many rows went since the last one and
// the journal is empty; it runs when at least kFreePages pages are free.
constexpr int kCompactAfter = 32;
constexpr int kFreePages = 16;

const char *KindName(int kind) { return kind == SOE_KIND_ACTION ? "ACTION" : "DI_EVT"; }

bool Exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Renames path (and its WAL and rollback journal) to the first free
// path.broken.N; the shared-memory index is rebuilt from the WAL, so it goes.
bool MoveAside(const std::string &path, std::string *aside, std::string *why) {
  static constexpr const char *kCompanions[] = {"-wal", "-journal"};
  for (int n = 1;; ++n) {
    if (n > 999) {
      *why = "no free name to move it to";
      return false;
    }
    *aside = path + ".broken." + std::to_string(n);
    bool taken = Exists(*aside);
    for (const char *c : kCompanions) taken = taken || Exists(*aside + c);
    if (!taken) break;
  }
  if (rename(path.c_str(), aside->c_str()) != 0) {
    *why = std::string("cannot move it aside: ") + strerror(errno);
    return false;
  }
  for (const char *c : kCompanions) rename((path + c).c_str(), (*aside + c).c_str());
  unlink((path + "-shm").c_str());
  return true;
}

// One-shot statement: prepared, stepped by the caller, finalized on exit.
struct Query {
  sqlite3_stmt *stmt = nullptr;
  int rc;
  Query(sqlite3 *db, const char *sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Query() { sqlite3_finalize(stmt); }
  Query(const Query &) = delete;
  Query &operator=(const Query &) = delete;
  // SQLITE_ROW, SQLITE_DONE or the error (of the step or the prepare).
  int Step() { return stmt ? (rc = sqlite3_step(stmt)) : rc; }
  int Int(int col) const { return sqlite3_column_int(stmt, col); }
  std::string Text(int col) const {
    const unsigned char *t = sqlite3_column_text(stmt, col);
    return t ? reinterpret_cast<const char *>(t) : "";
  }
};

// A file that is not an SQLite database, or a damaged one, is broken; any
// other failure (no access, locked by another app, disk) is not the file's.
bool FileFault(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
}

// Validates a journal row and copies its record into *soe.
bool ReadRow(const Query &q, TSoe *soe) {
  const int kind = q.Int(1);
  const void *blob = sqlite3_column_blob(q.stmt, 2);
  const int bytes = sqlite3_column_bytes(q.stmt, 2);
  if (sqlite3_column_int64(q.stmt, 0) <= 0 || kind < 0 || kind > 255 ||
      !Journalled(static_cast<uint8_t>(kind)) || !blob ||
      static_cast<size_t>(bytes) != SoeRecordSize(static_cast<uint8_t>(kind)) ||
      *static_cast<const uint8_t *>(blob) != kind)
    return false;
  memset(soe, 0, sizeof *soe);
  memcpy(soe, blob, static_cast<size_t>(bytes));
  return true;
}

}  // namespace

SoeJournal::~SoeJournal() { Close(); }

bool SoeJournal::ExecL(const char *sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SoeJournal::ReportL(const char *what) {
  if (failing_) return;  // one line per spell of failures
  failing_ = true;
  printf("SOE journal %s: %s (%s)\n", path_.c_str(), what, sqlite3_errmsg(db_));
}

void SoeJournal::CloseL() {
  open_.store(false, std::memory_order_release);
  for (sqlite3_stmt **s : {&insert_, &remove_, &select_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  pending_ = 0;
  removedSinceCompact_ = 0;
  failing_ = false;
}

SoeJournal::Outcome SoeJournal::OpenFileL(const std::string &path, std::string *why) {
  auto fail = [&](int rc) {
    *why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return FileFault(rc) ? Outcome::Broken : Outcome::Failed;
  };
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  // The file is outside input: no schema code is trusted, no writable schema.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // Exclusive before WAL: no shared-memory index, and no second app on the file.
  if (!ExecL("PRAGMA locking_mode=EXCLUSIVE")) return fail(sqlite3_errcode(db_));
  int appId = 0, format = 0;
  std::vector<std::string> schema;
  {
    Query a(db_, "PRAGMA application_id");
    if (a.Step() != SQLITE_ROW) return fail(a.rc);
    appId = a.Int(0);
    Query v(db_, "PRAGMA user_version");
    if (v.Step() != SQLITE_ROW) return fail(v.rc);
    format = v.Int(0);
    Query s(db_, "SELECT type, name, sql FROM sqlite_schema");
    while (s.Step() == SQLITE_ROW) schema.push_back(s.Text(0) + " " + s.Text(1) + " " + s.Text(2));
    if (s.rc != SQLITE_DONE) return fail(s.rc);
  }
  if (appId == 0 && format == 0 && schema.empty()) {
    // A new (or empty) file. Incremental auto-vacuum must precede the table.
    char sql[256];
    snprintf(sql, sizeof sql,
             "PRAGMA auto_vacuum=INCREMENTAL; BEGIN; %s; PRAGMA application_id=%d; "
             "PRAGMA user_version=%d; COMMIT",
             kCreate, kApplicationId, kFormat);
    if (!ExecL(sql)) return fail(sqlite3_errcode(db_));
  } else if (appId != kApplicationId || format != kFormat || schema.size() != 1 ||
             schema[0] != std::string("table soe ") + kCreate) {
    *why = "not an SOE journal";
    return Outcome::Broken;
  } else {
    Query c(db_, "PRAGMA quick_check");
    if (c.Step() != SQLITE_ROW) return fail(c.rc);
    if (c.Text(0) != "ok") {
      *why = c.Text(0);
      return Outcome::Broken;
    }
    const Outcome rows = CheckRowsL(why);
    if (rows != Outcome::Ok) return rows;
  }
  // Only a file found sound is switched to WAL (a broken one is moved aside
  // as it was found).
  {
    Query q(db_, "PRAGMA journal_mode=WAL");
    if (q.Step() != SQLITE_ROW) return fail(q.rc);
    if (q.Text(0) != "wal") {
      *why = "WAL mode not available";
      return Outcome::Failed;
    }
  }
  if (!ExecL("PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=1048576"))
    return fail(sqlite3_errcode(db_));
  const struct {
    sqlite3_stmt **stmt;
    const char *sql;
  } statements[] = {
      {&insert_, "INSERT INTO soe(kind, record) VALUES(?1, ?2)"},
      {&remove_, "DELETE FROM soe WHERE seq = ?1"},
      {&select_, "SELECT kind, record FROM soe WHERE seq = ?1"},
  };
  for (const auto &s : statements) {
    rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }
  return Outcome::Ok;
}

SoeJournal::Outcome SoeJournal::CheckRowsL(std::string *why) {
  Query q(db_, "SELECT seq, kind, record FROM soe ORDER BY seq");
  auto soe = std::make_unique<TSoe>();
  int rows = 0;
  while (q.Step() == SQLITE_ROW) {
    if (!ReadRow(q, soe.get())) {
      *why = "malformed record " + std::to_string(sqlite3_column_int64(q.stmt, 0));
      return Outcome::Broken;
    }
    ++rows;
  }
  if (q.rc != SQLITE_DONE) {
    *why = sqlite3_errmsg(db_);
    return FileFault(q.rc) ? Outcome::Broken : Outcome::Failed;
  }
  pending_ = rows;
  return Outcome::Ok;
}

bool SoeJournal::RestoreL(const Restore &restore) {
  std::vector<int64_t> dropped;
  int restored = 0;
  {
    Query q(db_, "SELECT seq, kind, record FROM soe ORDER BY seq");
    auto soe = std::make_unique<TSoe>();
    while (q.Step() == SQLITE_ROW) {
      if (!ReadRow(q, soe.get())) continue;  // checked before; the file is ours
      ++restored;
      const int64_t d = restore(*soe, sqlite3_column_int64(q.stmt, 0));
      if (d > 0) dropped.push_back(d);
    }
    if (q.rc != SQLITE_DONE) ReportL("cannot read the unsent records");
  }
  ExecL("BEGIN");
  for (int64_t id : dropped) DropL(id);
  ExecL("COMMIT");
  printf("SOE journal %s opened: %d unsent records restored\n", path_.c_str(), restored);
  return true;
}

bool SoeJournal::Open(const std::string &path, const Restore &restore) {
  std::lock_guard<std::mutex> g(mu_);
  CloseL();
  path_ = path;
  std::string why;
  Outcome o = OpenFileL(path, &why);
  if (o == Outcome::Broken) {
    CloseL();
    std::string aside;
    if (MoveAside(path, &aside, &why)) {
      printf("SOE journal %s is unreadable (%s): moved to %s, a new journal is started\n",
             path.c_str(), why.c_str(), aside.c_str());
      o = OpenFileL(path, &why);
    }
    if (o != Outcome::Ok) o = Outcome::Failed;
  }
  if (o != Outcome::Ok) {
    printf("SOE journal %s cannot be used (%s): SOE records are kept in memory only\n",
           path.c_str(), why.c_str());
    CloseL();
    return false;
  }
  open_.store(true, std::memory_order_release);
  return RestoreL(restore);
}

void SoeJournal::Close() {
  std::lock_guard<std::mutex> g(mu_);
  CloseL();
}

void SoeJournal::Add(const TSoe &soe, const std::function<int64_t(int64_t id)> &put) {
  std::lock_guard<std::mutex> g(mu_);
  int64_t id = 0;
  const size_t bytes = SoeRecordSize(soe.kind);
  if (db_ && Journalled(soe.kind)) {
    sqlite3_bind_int(insert_, 1, soe.kind);
    sqlite3_bind_blob(insert_, 2, &soe, static_cast<int>(bytes), SQLITE_STATIC);
    const int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    if (rc == SQLITE_DONE) {
      id = sqlite3_last_insert_rowid(db_);
      ++pending_;
      if (failing_) printf("SOE journal %s: writing again\n", path_.c_str());
      failing_ = false;
    } else {
      ReportL("cannot write a record, it is kept in memory only");
    }
  }
  const int64_t dropped = put(id);
  if (dropped < 0) {
    if (id > 0) RemoveL(id);
  } else if (dropped > 0) {
    DropL(dropped);
  }
}

bool SoeJournal::RemoveL(int64_t id) {
  if (!db_ || id <= 0) return false;
  sqlite3_bind_int64(remove_, 1, id);
  const int rc = sqlite3_step(remove_);
  sqlite3_reset(remove_);
  if (rc != SQLITE_DONE) {
    ReportL("cannot remove a record");
    return false;
  }
  if (sqlite3_changes(db_) != 1) return false;
  --pending_;
  if (++removedSinceCompact_ >= kCompactAfter && pending_ == 0) CompactL();
  return true;
}

void SoeJournal::DropL(int64_t id) {
  if (!db_ || id <= 0) return;
  sqlite3_bind_int64(select_, 1, id);
  if (sqlite3_step(select_) == SQLITE_ROW) {
    const int kind = sqlite3_column_int(select_, 0);
    const void *blob = sqlite3_column_blob(select_, 1);
    TSoe soe;
    memset(&soe, 0, sizeof soe);
    if (blob) memcpy(&soe, blob, std::min(sizeof soe, static_cast<size_t>(sqlite3_column_bytes(select_, 1))));
    printf("SOE journal full: oldest unsent %s record dropped (dev=%s name=%s)\n", KindName(kind),
           FieldText(soe.dev).c_str(), FieldText(soe.name).c_str());
  }
  sqlite3_reset(select_);
  RemoveL(id);
}

void SoeJournal::CompactL() {
  removedSinceCompact_ = 0;
  int freePages = 0;
  {
    Query q(db_, "PRAGMA freelist_count");
    if (q.Step() == SQLITE_ROW) freePages = q.Int(0);
  }
  if (freePages < kFreePages) return;
  ExecL("PRAGMA incremental_vacuum");
  ExecL("PRAGMA wal_checkpoint(TRUNCATE)");
}

void SoeJournal::Sent(const std::function<int64_t()> &commit) {
  std::lock_guard<std::mutex> g(mu_);
  const int64_t id = commit();
  if (id > 0) RemoveL(id);
}

void SoeJournal::Drop(int64_t id) {
  std::lock_guard<std::mutex> g(mu_);
  DropL(id);
}

int SoeJournal::Pending() const {
  std::lock_guard<std::mutex> g(mu_);
  return pending_;
}

namespace {
std::mutex g_pathMu;
std::string &PathL() {
  static std::string *p = new std::string;
  return *p;
}
}  // namespace

SoeJournal &Journal() {
  static SoeJournal *j = new SoeJournal;  // never destroyed: the task may run at exit
  return *j;
}

void SetJournalPath(const char *path) {
  std::lock_guard<std::mutex> g(g_pathMu);
  PathL() = path ? path : "";
}

std::string JournalPath() {
  std::lock_guard<std::mutex> g(g_pathMu);
  return PathL();
}

}  // namespace ttu::hdb
