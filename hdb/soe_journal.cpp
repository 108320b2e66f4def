// The SOE journal (see soe_journal.h). One SQLite connection in WAL mode
// with an exclusive lock (one app per file), synchronous=NORMAL: a commit is
// in the file before the add returns, so it survives the app being killed;
// the WAL is synced at checkpoints, so a power loss can take back the newest
// commits. Each slot is one row, written over in place, so a record and
// later its sent mark each write one page: slot = kind * 256 + index.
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
#include "osl/console.h"

namespace ttu::hdb {
namespace {

constexpr int kApplicationId = 0x534F454A;  // marks the file as an SOE journal
constexpr int kFormat = 1;                  // user_version of this layout
constexpr const char *kCreate =
    "CREATE TABLE soe(slot INTEGER PRIMARY KEY, seq INTEGER NOT NULL, pending INTEGER NOT NULL, "
    "record BLOB NOT NULL)";
constexpr int kSlotsPerKind = 256;
constexpr int kIdSlots = 2 * kSlotsPerKind;  // id = seq * kIdSlots + slot

// Slots per kind: as many records as its queue keeps.
int Capacity(int kind) { return kind == SOE_KIND_DI_EVT ? SOE_DI_EVT_SLOTS - 1 : SOE_ACTION_SLOTS - 1; }
static_assert(SOE_ACTION_SLOTS - 1 <= kSlotsPerKind && SOE_DI_EVT_SLOTS - 1 <= kSlotsPerKind,
              "a kind's slots fit its range");

int64_t IdOf(int64_t seq, int slot) { return seq * kIdSlots + slot; }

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
  int64_t Int64(int col) const { return sqlite3_column_int64(stmt, col); }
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

// A slot's row as found in the file.
struct Row {
  int kind = 0, index = 0;
  int64_t seq = 0;
  bool pending = false;
};

// Validates the row (slot, seq, pending, record) at the statement's columns
// and copies its record into *soe.
bool ReadRow(sqlite3_stmt *q, Row *row, TSoe *soe) {
  if (sqlite3_column_type(q, 0) != SQLITE_INTEGER || sqlite3_column_type(q, 1) != SQLITE_INTEGER ||
      sqlite3_column_type(q, 2) != SQLITE_INTEGER || sqlite3_column_type(q, 3) != SQLITE_BLOB)
    return false;
  const int64_t slot = sqlite3_column_int64(q, 0);
  const int64_t pending = sqlite3_column_int64(q, 2);
  if (slot < 0 || slot >= kIdSlots || (pending != 0 && pending != 1)) return false;
  row->kind = static_cast<int>(slot / kSlotsPerKind);
  row->index = static_cast<int>(slot % kSlotsPerKind);
  row->seq = sqlite3_column_int64(q, 1);
  row->pending = pending == 1;
  const void *blob = sqlite3_column_blob(q, 3);
  const int bytes = sqlite3_column_bytes(q, 3);
  const uint8_t kind = static_cast<uint8_t>(row->kind);
  if (!Journalled(kind) || row->index >= Capacity(kind) || row->seq <= 0 ||
      row->seq > INT64_MAX / kIdSlots - 1 || !blob ||
      static_cast<size_t>(bytes) != SoeRecordSize(kind) ||
      *static_cast<const uint8_t *>(blob) != kind)
    return false;
  memset(soe, 0, sizeof *soe);
  memcpy(soe, blob, static_cast<size_t>(bytes));
  return true;
}

}  // namespace

SoeJournal::~SoeJournal() { Close(); }

bool SoeJournal::ExecL(sqlite3_stmt *stmt) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void SoeJournal::ReportL(const char *what) {
  if (failing_) return;  // one line per spell of failures
  failing_ = true;
  ttu::ConsolePrintf("SOE journal %s: %s (%s)\n", path_.c_str(), what, sqlite3_errmsg(db_));
}

void SoeJournal::CloseL() {
  open_.store(false, std::memory_order_release);
  for (sqlite3_stmt **s : {&write_, &mark_, &select_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  for (int k = 0; k < 2; ++k) {
    next_[k] = 0;
    unsent_[k].assign(static_cast<size_t>(Capacity(k)), 0);
  }
  nextSeq_ = 1;
  pending_ = 0;
  failing_ = false;
}

SoeJournal::Outcome SoeJournal::OpenFileL(const std::string &path, std::string *why) {
  auto fail = [&](int rc) {
    *why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return FileFault(rc) ? Outcome::Broken : Outcome::Failed;
  };
  auto exec = [&](const char *sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); };
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  // The file is outside input: no schema code is trusted, no writable schema.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // Exclusive before WAL: no shared-memory index, and no second app on the file.
  if ((rc = exec("PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK) return fail(rc);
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
    // A new (or empty) file. Small pages: every record and every sent mark
    // writes one page (an ACTION record three) to the WAL, so the page size
    // sets what each costs and how often the WAL is checkpointed.
    char sql[320];
    snprintf(sql, sizeof sql,
             "PRAGMA page_size=1024; BEGIN; %s; PRAGMA application_id=%d; PRAGMA user_version=%d; "
             "COMMIT",
             kCreate, kApplicationId, kFormat);
    if ((rc = exec(sql)) != SQLITE_OK) return fail(rc);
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
  // The WAL is checkpointed at its default 1000 pages (about 1 MB) and kept
  // at that size afterwards, so that it is not grown anew every time.
  if ((rc = exec("PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=2097152")) != SQLITE_OK)
    return fail(rc);
  const struct {
    sqlite3_stmt **stmt;
    const char *sql;
  } statements[] = {
      {&write_,
       "INSERT INTO soe(slot, seq, pending, record) VALUES(?1, ?2, 1, ?3) ON CONFLICT(slot) DO "
       "UPDATE SET seq = excluded.seq, pending = 1, record = excluded.record"},
      {&mark_, "UPDATE soe SET pending = 0 WHERE slot = ?1 AND seq = ?2"},
      {&select_, "SELECT record FROM soe WHERE slot = ?1"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (const auto &s : statements) {
    rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }
  return Outcome::Ok;
}

// Checks every slot and takes up where the file left off: the slot after the
// newest record of each kind, the next order number, the unsent records.
SoeJournal::Outcome SoeJournal::CheckRowsL(std::string *why) {
  Query q(db_, "SELECT slot, seq, pending, record FROM soe");
  auto soe = std::make_unique<TSoe>();
  int64_t newest[2] = {0, 0};
  while (q.Step() == SQLITE_ROW) {
    Row row;
    if (!ReadRow(q.stmt, &row, soe.get())) {
      *why = "malformed record in slot " + std::to_string(q.Int64(0));
      return Outcome::Broken;
    }
    if (row.seq > newest[row.kind]) {
      newest[row.kind] = row.seq;
      next_[row.kind] = (row.index + 1) % Capacity(row.kind);
    }
    nextSeq_ = std::max(nextSeq_, row.seq + 1);
    if (row.pending) {
      unsent_[row.kind][static_cast<size_t>(row.index)] = row.seq;
      ++pending_;
    }
  }
  if (q.rc != SQLITE_DONE) {
    *why = sqlite3_errmsg(db_);
    return FileFault(q.rc) ? Outcome::Broken : Outcome::Failed;
  }
  return Outcome::Ok;
}

void SoeJournal::RestoreL(const Restore &restore) {
  std::vector<int64_t> dropped;
  int restored = 0;
  {
    Query q(db_, "SELECT slot, seq, pending, record FROM soe WHERE pending = 1 ORDER BY seq");
    auto soe = std::make_unique<TSoe>();
    while (q.Step() == SQLITE_ROW) {
      Row row;
      if (!ReadRow(q.stmt, &row, soe.get())) continue;  // checked at open
      ++restored;
      const int64_t d = restore(*soe, IdOf(row.seq, static_cast<int>(q.Int64(0))));
      if (d > 0) dropped.push_back(d);
    }
    if (q.rc != SQLITE_DONE) ReportL("cannot read the unsent records");
  }
  for (int64_t id : dropped) MarkL(id, true);
  ttu::ConsolePrintf("SOE journal %s opened: %d unsent records restored\n", path_.c_str(),
                     restored);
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
      ttu::ConsolePrintf(
          "SOE journal %s is unreadable (%s): moved to %s, a new journal is started\n",
          path.c_str(), why.c_str(), aside.c_str());
      o = OpenFileL(path, &why);
    }
    if (o != Outcome::Ok) o = Outcome::Failed;
  }
  if (o != Outcome::Ok) {
    ttu::ConsolePrintf("SOE journal %s cannot be used (%s): SOE records are kept in memory only\n",
                       path.c_str(), why.c_str());
    CloseL();
    return false;
  }
  open_.store(true, std::memory_order_release);
  RestoreL(restore);
  return true;
}

void SoeJournal::Close() {
  std::lock_guard<std::mutex> g(mu_);
  CloseL();
}

void SoeJournal::Add(const TSoe &soe, const std::function<int64_t(int64_t id)> &put) {
  std::lock_guard<std::mutex> g(mu_);
  if (!db_ || !Journalled(soe.kind)) {
    const int64_t dropped = put(0);
    if (dropped > 0) MarkL(dropped, true);
    return;
  }
  const int kind = soe.kind;
  const int index = next_[kind];
  const int slot = kind * kSlotsPerKind + index;
  const int64_t seq = nextSeq_++;  // never reused, even when the write fails
  int64_t &holder = unsent_[kind][static_cast<size_t>(index)];
  // The slot may still hold the oldest unsent record: it is dropped, as the
  // queue drops it for this one.
  std::string dropLine;
  bool written = ExecL(begin_);
  if (written && holder != 0) dropLine = DropLineL(slot);
  if (written) {
    sqlite3_bind_int(write_, 1, slot);
    sqlite3_bind_int64(write_, 2, seq);
    sqlite3_bind_blob(write_, 3, &soe, static_cast<int>(SoeRecordSize(soe.kind)), SQLITE_STATIC);
    written = ExecL(write_);
  }
  if (!written) {
    ReportL("cannot write a record, it is kept in memory only");
    if (!sqlite3_get_autocommit(db_)) ExecL(rollback_);
    const int64_t dropped = put(0);
    if (dropped > 0) MarkL(dropped, true);
    return;
  }
  const int64_t dropped = put(IdOf(seq, slot));
  if (dropped < 0) {  // the queue refused it: the slot keeps what it held
    ExecL(rollback_);
    return;
  }
  if (!ExecL(commit_)) {
    ReportL("cannot write a record, it is kept in memory only");
    if (!sqlite3_get_autocommit(db_)) ExecL(rollback_);
    if (dropped > 0) MarkL(dropped, true);
    return;
  }
  if (failing_) ttu::ConsolePrintf("SOE journal %s: writing again\n", path_.c_str());
  failing_ = false;
  if (holder != 0) {
    ttu::ConsoleWrite(dropLine.data(), dropLine.size());
    --pending_;
  }
  holder = seq;
  ++pending_;
  next_[kind] = (index + 1) % Capacity(kind);
  if (dropped > 0) MarkL(dropped, true);  // already written over when in step
}

bool SoeJournal::MarkL(int64_t id, bool dropped) {
  if (!db_ || id <= 0) return false;
  const int slot = static_cast<int>(id % kIdSlots);
  const int64_t seq = id / kIdSlots;
  const int kind = slot / kSlotsPerKind, index = slot % kSlotsPerKind;
  if (!Journalled(static_cast<uint8_t>(kind)) || index >= Capacity(kind)) return false;
  int64_t &holder = unsent_[kind][static_cast<size_t>(index)];
  if (holder != seq) return false;  // sent, dropped or written over already
  const std::string dropLine = dropped ? DropLineL(slot) : "";
  sqlite3_bind_int(mark_, 1, slot);
  sqlite3_bind_int64(mark_, 2, seq);
  if (!ExecL(mark_)) {
    ReportL("cannot mark a record sent");
    return false;
  }
  ttu::ConsoleWrite(dropLine.data(), dropLine.size());
  holder = 0;
  --pending_;
  return true;
}

// The console line for dropping the unsent record in slot.
std::string SoeJournal::DropLineL(int slot) {
  TSoe old;
  memset(&old, 0, sizeof old);
  sqlite3_bind_int(select_, 1, slot);
  if (sqlite3_step(select_) == SQLITE_ROW) {
    const size_t n = static_cast<size_t>(sqlite3_column_bytes(select_, 0));
    if (const void *blob = sqlite3_column_blob(select_, 0)) memcpy(&old, blob, std::min(n, sizeof old));
  }
  sqlite3_reset(select_);
  return "SOE journal full: oldest unsent " + std::string(KindName(slot / kSlotsPerKind)) +
         " record dropped (dev=" + FieldText(old.dev) + " name=" + FieldText(old.name) + ")\n";
}

void SoeJournal::Sent(const std::function<int64_t()> &commit) {
  std::lock_guard<std::mutex> g(mu_);
  const int64_t id = commit();
  if (id > 0) MarkL(id, false);
}

void SoeJournal::Drop(int64_t id) {
  std::lock_guard<std::mutex> g(mu_);
  MarkL(id, true);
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
