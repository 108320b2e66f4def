// The SOE journal: an SQLite file (WAL) holding the records the forwarding
// task has still to send, so that they survive a restart of the app. A
// record is written before the add returns and marked sent once the data
// center has answered or refused it; whatever is unsent at start-up goes
// back into the queues, oldest first. The file is a ring of slots per kind,
// as many as its queue keeps: a sent record's slot is taken again by a later
// one, and when every slot holds an unsent record the oldest is dropped, as
// the queue drops it. So the file never holds more than the queues.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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
  // refused the record (the write is undone), otherwise the id of a
  // journalled record it dropped (0: none), which is dropped here too. A
  // record whose slot held the oldest unsent one drops that one; each drop
  // prints a console line. A record that could not be written is put with
  // id 0.
  void Add(const TSoe &soe, const std::function<int64_t(int64_t id)> &put);

  // Runs commit() under the journal lock and marks the record of the id it
  // returns (0: none) sent.
  void Sent(const std::function<int64_t()> &commit);

  // Drops a record the queue dropped outside Add.
  void Drop(int64_t id);

  // Unsent records in the file.
  int Pending() const;

 private:
  enum class Outcome { Ok, Broken, Failed };
  Outcome OpenFileL(const std::string &path, std::string *why);
  Outcome CheckRowsL(std::string *why);
  void RestoreL(const Restore &restore);
  bool MarkL(int64_t id, bool dropped);
  std::string DropLineL(int slot);
  bool ExecL(sqlite3_stmt *stmt);
  void ReportL(const char *what);
  void CloseL();

  mutable std::mutex mu_;
  std::atomic<bool> open_{false};
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *write_ = nullptr;
  sqlite3_stmt *mark_ = nullptr;
  sqlite3_stmt *select_ = nullptr;
  sqlite3_stmt *begin_ = nullptr;
  sqlite3_stmt *commit_ = nullptr;
  sqlite3_stmt *rollback_ = nullptr;
  std::string path_;
  // Per kind journalled: the slot the next record takes, and the order
  // number of the unsent record each slot holds (0: none).
  int next_[2] = {0, 0};
  std::vector<int64_t> unsent_[2];
  int64_t nextSeq_ = 1;
  int pending_ = 0;
  bool failing_ = false;
};

// The journal of the process's SOE database.
SoeJournal &Journal();

// The file RDB_SOE_Init opens (empty: none).
void SetJournalPath(const char *path);
std::string JournalPath();

}  // namespace ttu::hdb
