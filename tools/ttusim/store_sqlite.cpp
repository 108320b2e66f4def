// SQLite store backend: one table of (ns, key, value), prepared statements
// with bound parameters, serialised by a lock.
#include <sqlite3.h>

#include <mutex>

#include "store.h"

namespace ttusim {

namespace {

// Keeps the store in one SQLite table and runs each operation through a statement prepared once at
// opening. OpenSqliteStore hands out a store only after the file is open, the table exists and the
// statements are compiled, in that order. Each operation then takes the lock, binds its arguments,
// steps the shared statement and copies results out before the statement is reset.
constexpr const char *kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    " ns TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY (ns, key))";
// The conflict target relies on the table's primary key (ns, key); excluded.value is the value the
// insert tried to write.
constexpr const char *kPut =
    "INSERT INTO kv (ns, key, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (ns, key) DO UPDATE SET value = excluded.value";
constexpr const char *kGet = "SELECT value FROM kv WHERE ns = ?1 AND key = ?2";
constexpr const char *kErase = "DELETE FROM kv WHERE ns = ?1 AND key = ?2";
constexpr const char *kList = "SELECT key, value FROM kv WHERE ns = ?1 ORDER BY key";

// The length comes from SQLite rather than from a terminator, and is asked for after the text
// call, since that call may convert the column.
std::string Column(sqlite3_stmt *st, int i) {
  const unsigned char *p = sqlite3_column_text(st, i);
  return p ? std::string(reinterpret_cast<const char *>(p),
                         static_cast<size_t>(sqlite3_column_bytes(st, i)))
           : std::string();
}

// Resets a statement and its bindings when a call is done with it.
struct Use {
  explicit Use(sqlite3_stmt *s) : st(s) {}
  ~Use() {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  // SQLITE_STATIC makes no copy, so the viewed text must stay alive until the bindings are
  // cleared. An empty view may have a null data(), which would bind SQL NULL and break the NOT
  // NULL columns, hence "".
  void bind(int i, std::string_view v) {
    sqlite3_bind_text(st, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  sqlite3_stmt *st;
};

class SqliteStore : public Store {
 public:
  ~SqliteStore() override {
    // Statements go first, because sqlite3_close refuses a connection that still has some. Null
    // pointers are harmless in both calls, so this also cleans up after a failed open().
    for (sqlite3_stmt *s : {put_, get_, erase_, list_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  bool open(const std::string &path, std::string *error) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        !prepare(kPut, &put_) || !prepare(kGet, &get_) || !prepare(kErase, &erase_) ||
        !prepare(kList, &list_)) {
      *error = db_ ? sqlite3_errmsg(db_) : "out of memory";
      return false;
    }
    return true;
  }

  bool put(std::string_view ns, std::string_view key, std::string_view json) override {
    if (!IsJsonText(json)) return false;
    std::lock_guard<std::mutex> g(mu_);
    // Declared after the lock guard, so it is destroyed first and the reset still happens under
    // the lock.
    Use u(put_);
    u.bind(1, ns);
    u.bind(2, key);
    u.bind(3, json);
    return sqlite3_step(put_) == SQLITE_DONE;
  }

  std::optional<std::string> get(std::string_view ns, std::string_view key) override {
    std::lock_guard<std::mutex> g(mu_);
    Use u(get_);
    u.bind(1, ns);
    u.bind(2, key);
    if (sqlite3_step(get_) != SQLITE_ROW) return std::nullopt;
    return Column(get_, 0);
  }

  bool erase(std::string_view ns, std::string_view key) override {
    std::lock_guard<std::mutex> g(mu_);
    Use u(erase_);
    u.bind(1, ns);
    u.bind(2, key);
    // A DELETE that matches nothing also ends with SQLITE_DONE, so the change count decides. That
    // count belongs to the connection and must be read before the lock is released.
    return sqlite3_step(erase_) == SQLITE_DONE && sqlite3_changes(db_) > 0;
  }

  std::vector<std::pair<std::string, std::string>> list(std::string_view ns) override {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::pair<std::string, std::string>> out;
    Use u(list_);
    u.bind(1, ns);
    while (sqlite3_step(list_) == SQLITE_ROW) out.emplace_back(Column(list_, 0), Column(list_, 1));
    return out;
  }

 private:
  bool prepare(const char *sql, sqlite3_stmt **st) {
    return sqlite3_prepare_v2(db_, sql, -1, st, nullptr) == SQLITE_OK;
  }

  std::mutex mu_;
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *put_ = nullptr;
  sqlite3_stmt *get_ = nullptr;
  sqlite3_stmt *erase_ = nullptr;
  sqlite3_stmt *list_ = nullptr;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string &path, std::string *error) {
  auto s = std::make_unique<SqliteStore>();
  if (!s->open(path, error)) return nullptr;
  return s;
}

}  // namespace ttusim
