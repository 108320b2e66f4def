// The SOE journal: an SQLite file (WAL) holding the records the forwarding
// task has still to send, so that they survive a restart of the app. A row
// is written before the add returns and removed once the data center has
// answered or refused the record; whatever is left at start-up goes back into
// the queues, oldest first. The queues decide what is dropped: the journal
// removes the rows they drop, so it never holds more than they can.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "ttuapp/hdb.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ttu::hdb {

// The kinds the forwarding task sends, the only ones journalled.
inline bool Journalled(uint8_t kind) {
  return kind == SOE_KIND_DI_EVT || kind == SOE_KIND_ACTION;
}

class SoeJournal {
 public:
  SoeJournal() = default;
  ~SoeJournal();
  SoeJournal(const SoeJournal &) = delete;
  SoeJournal &operator=(const SoeJournal &) = delete;

  // Called for each unsent record, oldest first, with its journal id. Returns
  // the id of a journalled record the queue dropped to make room (0: none).
  using Restore = std::function<int64_t(const TSoe &soe, int64_t id)>;

  // Opens or creates the file and hands its unsent records to restore. A
  // file that is not a sound SOE journal is renamed aside (path.broken.N)
  // with a console line and a new one is started. False, with a console
  // line, when no journal could be opened: records then live in memory only.
  bool Open(const std::string &path, const Restore &restore);
  void Close();
  bool IsOpen() const { return open_.load(std::memory_order_acquire); }

  // Writes soe, then runs put(id) under the journal lock, so that the
  // journal and the queue keep one order. put returns -1 when the queue
  // refused the record (the row is removed again), otherwise the id of a
  // journalled record it dropped (0: none), which is removed with a console
  // line. A record that could not be written is put with id 0.
  void Add(const TSoe &soe, const std::function<int64_t(int64_t id)> &put);

  // Runs commit() under the journal lock and removes the row of the id it
  // returns (0: none): the record was answered.
  void Sent(const std::function<int64_t()> &commit);

  // Removes the row of a record the queue dropped outside Add.
  void Drop(int64_t id);

  // Rows in the file (unsent records).
  int Pending() const;

 private:
  enum class Outcome { Ok, Broken, Failed };
  Outcome OpenFileL(const std::string &path, std::string *why);
  Outcome CheckRowsL(std::string *why);
  bool RestoreL(const Restore &restore);
  bool RemoveL(int64_t id);
  void DropL(int64_t id);
  void CompactL();
  bool ExecL(const char *sql);
  void ReportL(const char *what);
  void CloseL();

  mutable std::mutex mu_;
  std::atomic<bool> open_{false};
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *insert_ = nullptr;
  sqlite3_stmt *remove_ = nullptr;
  sqlite3_stmt *select_ = nullptr;
  std::string path_;
  int pending_ = 0;
  int removedSinceCompact_ = 0;
  bool failing_ = false;
};

// The journal of the process's SOE database.
SoeJournal &Journal();

// The file RDB_SOE_Init opens (empty: none).
void SetJournalPath(const char *path);
std::string JournalPath();

}  // namespace ttu::hdb
