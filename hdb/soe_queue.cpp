// The SOE queues: four rings of records (one per kind, and one of all
// events pointing into the others), sixteen named readers, and the start of
// the SOE database in forwarding or receiving mode. One mutex covers adding
// and reading; each holder copies at most one record, so a slow reader
// never keeps a producer waiting for longer than one copy.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "dbc/waits.h"
#include "hdb/soe_journal.h"
#include "hdb/soe_queue.h"
#include "osl/task.h"
#include "wire/text.h"
#include "ttuapp/dbc.h"
#include "osl/console.h"

extern "C" {
TTU_API TSoeDB g_SOE_DB;
}

namespace ttu::hdb {
namespace {

constexpr uint16_t kSlots[SOE_QUEUE_COUNT] = {SOE_DI_EVT_SLOTS, SOE_ACTION_SLOTS, SOE_UNION_SLOTS,
                                              SOE_ALL_SLOTS};
constexpr const char *kQueueNames[SOE_QUEUE_COUNT] = {"DI_EVT", "ACTION", "UNION", ""};

struct Reader {
  bool open = false;
  char name[64] = {};
};

struct State {
  std::mutex mu;  // g_SOE_DB, the reader table and the bookkeeping below
  std::condition_variable added;
  uint64_t adds = 0;
  Reader readers[SOE_READER_MAX];
  bool created = false;
  // Per queue of g_SOE_DB: the put number that wrote each slot (to tell a
  // peeked record from a newer one in the same slot) and, for the UNION
  // queue, the event each slot owns. The event and its body are also kept
  // here at aligned addresses: in the packed records a leak checker cannot
  // see them.
  uint64_t puts[SOE_QUEUE_COUNT] = {};
  std::vector<uint64_t> slotPut[SOE_QUEUE_COUNT];
  struct Owned {
    TEvent *event = nullptr;
    cJSON *body = nullptr;
  };
  std::vector<Owned> ownedEvents;
  // Per slot of the DI_EVT and ACTION queues, the journal id of the record
  // it holds while the forwarding task has not sent it (0: none).
  std::vector<int64_t> journalIds[SOE_QUEUE_UNION];

  std::mutex initMu;  // RDB_SOE_Init, RDB_SOE_Stop and the fields below
  std::atomic<bool> initialised{false};
  bool forwarding = false;          // initialised with the forwarding task
  OslTaskEntry *task = nullptr;     // the forwarding task while it runs
  std::atomic<bool> stop{false};    // asks the forwarding task to end
};

// Never destroyed: the forwarding task may still run while the process exits.
State &S() {
  static State *s = new State;
  return *s;
}

SoeAllocator g_alloc = calloc;

bool Initialised() { return S().initialised.load(std::memory_order_acquire); }

// Starts "t_saveSoe"; the caller holds initMu.
void StartForwarding() {
  S().task = Osl_TaskSpawn("t_saveSoe", 99, 8192, TaskSaveSoeToZxDB, nullptr);
}

int GlobalIndex(const TSoeQueue *q) {
  for (int i = 0; i < SOE_QUEUE_COUNT; ++i)
    if (q == &g_SOE_DB.queues[i]) return i;
  return -1;
}

bool Usable(const TSoeQueue *q) { return q && q->slots && q->size > 0; }

bool ReaderOpen(int handle) {
  return handle >= 0 && handle < SOE_READER_MAX && S().readers[handle].open;
}

void ReleaseEvent(TEvent *ev) {
  if (!ev) return;
  cJSON_Delete(ev->body);
  free(ev);
}

// ---- Ring operations; the caller holds S().mu. ----

void FreeQueueL(TSoeQueue *q) {
  if (q->slots && q->kind <= SOE_KIND_UNION) free(q->slots[0]);  // one block of buffers
  free(q->slots);
  memset(q, 0, sizeof *q);
}

bool InitQueueL(TSoeQueue *q, uint8_t kind, uint16_t size) {
  memset(q, 0, sizeof *q);
  q->kind = kind;
  if (size == 0) return false;
  auto **slots = static_cast<TSoe **>(g_alloc(size, sizeof(TSoe *)));
  if (!slots) return false;
  if (kind <= SOE_KIND_UNION) {
    const size_t bytes = SoeRecordSize(kind);
    auto *buffers = static_cast<unsigned char *>(g_alloc(size, bytes));
    if (!buffers) {
      free(slots);
      return false;
    }
    for (uint16_t i = 0; i < size; ++i) {
      slots[i] = reinterpret_cast<TSoe *>(buffers + i * bytes);
      slots[i]->kind = kind;
    }
  }
  q->slots = slots;
  q->size = size;
  return true;
}

void AdvanceWriteL(TSoeQueue *q) {
  q->write = static_cast<uint16_t>((q->write + 1) % q->size);
  if (q->write != q->oldest) return;
  q->oldest = static_cast<uint16_t>((q->oldest + 1) % q->size);
  for (int h = 0; h < SOE_READER_MAX; ++h)
    if (S().readers[h].open && q->readers[h] == q->write) q->readers[h] = q->oldest;
}

void NotePutL(const TSoeQueue *q) {
  const int qi = GlobalIndex(q);
  if (qi >= 0 && !S().slotPut[qi].empty()) S().slotPut[qi][q->write] = ++S().puts[qi];
}

std::vector<int64_t> *JournalIdsL(const TSoeQueue *q) {
  const int qi = GlobalIndex(q);
  if (qi < 0 || qi >= SOE_QUEUE_UNION || S().journalIds[qi].empty()) return nullptr;
  return &S().journalIds[qi];
}

// Keeps the journal id of the record put at write. When the put pushes the
// oldest record out of a full queue, that record's id goes to *dropped, so
// that the journal drops it too.
void NoteJournalL(const TSoeQueue *q, int64_t id, int64_t *dropped) {
  std::vector<int64_t> *ids = JournalIdsL(q);
  if (!ids) return;
  (*ids)[q->write] = id;
  const uint16_t next = static_cast<uint16_t>((q->write + 1) % q->size);
  if (next != q->oldest) return;
  *dropped = (*ids)[next];
  (*ids)[next] = 0;
}

// Copies the record into the slot at write and advances; returns the
// slot's buffer, or null when the queue cannot take this record. *released
// receives the event the slot owned before (UNION), to be freed unlocked;
// *dropped the journal id of a record the put pushed out (0: none).
TSoe *PutL(TSoeQueue *q, const TSoe *soe, TEvent **released, int64_t journalId,
           int64_t *dropped) {
  if (!Usable(q) || !soe || q->kind > SOE_KIND_UNION || soe->kind != q->kind) return nullptr;
  TSoe *buf = q->slots[q->write];
  if (q->kind == SOE_KIND_UNION) {
    State &s = S();
    const bool global = GlobalIndex(q) == SOE_QUEUE_UNION && !s.ownedEvents.empty();
    *released = global ? s.ownedEvents[q->write].event : TSoe_GetEvent(buf);
    TSoe_SetEvent(buf, nullptr);
    if (global) {
      TEvent *ev = TSoe_GetEvent(soe);
      s.ownedEvents[q->write] = {ev, ev ? ev->body : nullptr};
    }
  }
  memcpy(buf, soe, SoeRecordSize(q->kind));
  NotePutL(q);
  NoteJournalL(q, journalId, dropped);
  AdvanceWriteL(q);
  return buf;
}

bool PutPtrL(TSoeQueue *q, TSoe *soe) {
  if (!Usable(q) || !soe) return false;
  q->slots[q->write] = soe;
  NotePutL(q);
  AdvanceWriteL(q);
  return true;
}

int UnreadL(const TSoeQueue *q, int handle) {
  if (!Usable(q) || !ReaderOpen(handle)) return 0;
  return (q->write - q->readers[handle] + q->size) % q->size;
}

bool CopyOutL(const TSoeQueue *q, uint16_t slot, TSoe *dest) {
  const TSoe *src = q->slots[slot];
  if (!src) return false;
  const size_t n = SoeRecordSize(src->kind);
  if (n == 0) return false;
  memcpy(dest, src, n);
  return true;
}

bool GetL(TSoeQueue *q, int handle, TSoe *dest) {
  if (!dest || UnreadL(q, handle) == 0) return false;
  const uint16_t index = q->readers[handle];
  if (!CopyOutL(q, index, dest)) return false;
  q->readers[handle] = static_cast<uint16_t>((index + 1) % q->size);
  return true;
}

uint16_t OpenL(const char *name) {
  State &s = S();
  char key[64] = {};
  CopyField(key, name ? name : "", 64);
  for (int h = 0; h < SOE_READER_MAX; ++h)
    if (s.readers[h].open && memcmp(s.readers[h].name, key, sizeof key) == 0)
      return static_cast<uint16_t>(h);
  for (int h = 0; h < SOE_READER_MAX; ++h) {
    if (s.readers[h].open) continue;
    s.readers[h].open = true;
    memcpy(s.readers[h].name, key, sizeof key);
    for (TSoeQueue &q : g_SOE_DB.queues) q.readers[h] = q.write;
    return static_cast<uint16_t>(h);
  }
  return SOE_READER_NONE;
}

// Adds a record to its queue and the all-events queue; -1 when its queue
// cannot take it, else the journal id of a record pushed out (0: none).
int64_t AddL(const TSoe *soe, int64_t journalId, TEvent **released) {
  State &s = S();
  int64_t dropped = 0;
  TSoe *buf = PutL(&g_SOE_DB.queues[soe->kind], soe, released, journalId, &dropped);
  if (!buf) return -1;
  PutPtrL(&g_SOE_DB.queues[SOE_QUEUE_ALL], buf);
  ++s.adds;
  return dropped;
}

// Puts the journal's unsent records back into their queues, oldest first,
// before any new record can be added.
void OpenJournal() {
  const std::string path = JournalPath();
  if (path.empty()) return;
  Journal().Open(path, [](const TSoe &soe, int64_t id) -> int64_t {
    TEvent *released = nullptr;  // never set: journalled records are not UNION
    std::lock_guard<std::mutex> g(S().mu);
    const int64_t dropped = AddL(&soe, id, &released);
    return dropped < 0 ? 0 : dropped;
  });
}

TSoeQueue *QueueOf(int queue) {
  return queue >= 0 && queue < SOE_QUEUE_COUNT ? &g_SOE_DB.queues[queue] : nullptr;
}

}  // namespace

void SetSoeAllocator(SoeAllocator alloc) { g_alloc = alloc ? alloc : calloc; }

bool PeekNextSoe(int handle, int queue, TSoe *dest, SoeTicket *ticket) {
  if (queue < 0 || queue > SOE_QUEUE_UNION || !dest || !ticket) return false;
  State &s = S();
  std::lock_guard<std::mutex> g(s.mu);
  TSoeQueue *q = &g_SOE_DB.queues[queue];
  if (UnreadL(q, handle) == 0 || s.slotPut[queue].empty()) return false;
  const uint16_t slot = q->readers[handle];
  if (!CopyOutL(q, slot, dest)) return false;
  ticket->slot = slot;
  ticket->put = s.slotPut[queue][slot];
  return true;
}

void CommitSoe(int handle, int queue, const SoeTicket &ticket) {
  if (queue < 0 || queue > SOE_QUEUE_UNION) return;
  // Returns the journal id of the record the forwarding reader consumed.
  auto commit = [&]() -> int64_t {
    State &s = S();
    std::lock_guard<std::mutex> g(s.mu);
    TSoeQueue *q = &g_SOE_DB.queues[queue];
    if (UnreadL(q, handle) == 0 || q->readers[handle] != ticket.slot ||
        s.slotPut[queue][ticket.slot] != ticket.put)
      return 0;
    q->readers[handle] = static_cast<uint16_t>((ticket.slot + 1) % q->size);
    std::vector<int64_t> *ids = JournalIdsL(q);
    if (!ids || handle != g_SOE_DB.zxdbHandle) return 0;
    const int64_t id = (*ids)[ticket.slot];
    (*ids)[ticket.slot] = 0;
    return id;
  };
  if (Journal().IsOpen())
    Journal().Sent(commit);
  else
    commit();
}

uint64_t SoeAddCount() {
  State &s = S();
  std::lock_guard<std::mutex> g(s.mu);
  return s.adds;
}

void WaitForSoe(uint64_t seen) {
  State &s = S();
  std::unique_lock<std::mutex> g(s.mu);
  s.added.wait(g, [&] { return s.adds != seen || SoeStopRequested(); });
}

bool SoeStopRequested() { return S().stop.load(std::memory_order_acquire); }

}  // namespace ttu::hdb

using namespace ttu::hdb;

extern "C" {

TTU_API int32_t TSoeQueue_Init(TSoeQueue *queue, uint8_t kind, uint16_t size) {
  if (!queue || kind > SOE_QUEUE_ALL) return 0;
  State &s = S();
  std::vector<TEvent *> released;
  std::vector<int64_t> journalled;
  int32_t ok;
  {
    std::lock_guard<std::mutex> g(s.mu);
    const int qi = GlobalIndex(queue);
    const bool tracked = qi >= 0 && s.created;
    // One of the store's own queues made anew: its old buffers, events and
    // journalled records go, and its bookkeeping takes the new size.
    if (tracked) {
      if (qi == SOE_QUEUE_UNION)
        for (State::Owned &o : s.ownedEvents) released.push_back(o.event);
      if (std::vector<int64_t> *ids = JournalIdsL(queue))
        for (int64_t id : *ids)
          if (id > 0) journalled.push_back(id);
      FreeQueueL(queue);
    }
    ok = InitQueueL(queue, kind, size) ? 1 : 0;
    if (tracked) {
      s.slotPut[qi].assign(ok ? size : 0, 0);
      if (qi == SOE_QUEUE_UNION) s.ownedEvents.assign(ok ? size : 0, State::Owned{});
      if (qi < SOE_QUEUE_UNION) s.journalIds[qi].assign(ok ? size : 0, 0);
    }
  }
  for (TEvent *ev : released) ReleaseEvent(ev);
  for (int64_t id : journalled) Journal().Drop(id);
  return ok;
}

TTU_API int32_t TSoeDB_Init(void) {
  State &s = S();
  {
    std::lock_guard<std::mutex> g(s.mu);
    if (s.created) return 1;
    bool ok = true;
    for (int i = 0; i < SOE_QUEUE_COUNT && ok; ++i)
      ok = InitQueueL(&g_SOE_DB.queues[i], static_cast<uint8_t>(i), kSlots[i]);
    if (!ok) {
      for (TSoeQueue &q : g_SOE_DB.queues) FreeQueueL(&q);
      return 0;
    }
    for (Reader &r : s.readers) r = Reader{};
    for (int i = 0; i < SOE_QUEUE_COUNT; ++i) s.slotPut[i].assign(kSlots[i], 0);
    s.ownedEvents.assign(kSlots[SOE_QUEUE_UNION], State::Owned{});
    for (int i = 0; i < SOE_QUEUE_UNION; ++i) s.journalIds[i].assign(kSlots[i], 0);
    s.created = true;
    g_SOE_DB.debugHandle = OpenL("DEBUG");
    g_SOE_DB.zxdbHandle = OpenL("ZXDB");
  }
  return 1;
}

TTU_API int32_t RDB_Init(void) {
  const int32_t ok = TSoeDB_Init();
  ttu::ConsolePrintf(ok ? "初始化本地内存库成功. " : "初始化本地内存库失败！");
  return ok;
}

TTU_API int32_t RDB_SOE_Init(int32_t receiveMode) {
  State &s = S();
  std::lock_guard<std::mutex> init(s.initMu);
  if (Initialised()) {
    // A forwarding task ended by RDB_SOE_Stop starts again.
    if (s.forwarding && !s.task && !receiveMode) StartForwarding();
    return 1;
  }
  // A database whose queues could not be made stays uninitialised, so a
  // later call can try again.
  if (RDB_Init() == 0) return 0;
  // The journal keeps what the forwarding task has to send; receiving mode
  // has no forwarding task.
  if (!receiveMode)
    OpenJournal();
  else if (!JournalPath().empty())
    ttu::ConsolePrintf("SOE journal %s: not used in receiving mode\n", JournalPath().c_str());
  s.initialised.store(true, std::memory_order_release);
  if (receiveMode) {
    SetSubDatabaseSOE();
    // The flag is read at the next connection; a client that is already
    // connected subscribes now.
    if (DBC_get_runningstate() == 1) SubDatabaseSOETitle();
  } else {
    s.forwarding = true;
    StartForwarding();
  }
  return 1;
}

TTU_API int RDB_SOE_Stop(int timeoutMs) {
  State &s = S();
  const auto deadline = ttu::osl::DeadlineAfter(timeoutMs);
  std::lock_guard<std::mutex> init(s.initMu);
  if (!s.task) return 1;
  s.stop.store(true, std::memory_order_release);
  {
    std::lock_guard<std::mutex> g(s.mu);  // orders the flag before a sleeper's test
  }
  s.added.notify_all();
  ttu::dbc::WakeConnectionWaiters();
  if (!ttu::osl::WaitTaskEnded(s.task, deadline)) return 0;  // it ends later; asked again
  s.task = nullptr;
  s.stop.store(false, std::memory_order_release);
  return 1;
}

TTU_API int32_t RDB_SOE_SetJournal(const char *path) {
  if (path && (path[0] == '\0' || strlen(path) >= SOE_JOURNAL_PATH_MAX)) return 0;
  State &s = S();
  std::lock_guard<std::mutex> init(s.initMu);
  if (Initialised()) return 0;
  SetJournalPath(path);
  return 1;
}

TTU_API uint16_t RDB_Open_Database(const char *name) {
  std::lock_guard<std::mutex> g(S().mu);
  return OpenL(name);
}

TTU_API int32_t RDB_Close_Database(int32_t handle) {
  if (handle < 0 || handle >= SOE_READER_MAX) return 0;
  std::lock_guard<std::mutex> g(S().mu);
  S().readers[handle].open = false;
  return 1;
}

TTU_API uint16_t RTDB_SOE_OpenDatabase(const char *name) {
  return Initialised() ? RDB_Open_Database(name) : 0;
}

TTU_API int32_t RTDB_SOE_CloseDatabase(int32_t handle) {
  return Initialised() ? RDB_Close_Database(handle) : 0;
}

TTU_API int32_t RTDB_SOE_AddSoeItem(const TSoe *soe) {
  if (!soe || soe->kind > SOE_KIND_UNION) return 0;
  State &s = S();
  TEvent *released = nullptr;
  if (!Initialised()) return 0;
  bool queued = false;
  auto put = [&](int64_t journalId) -> int64_t {
    int64_t dropped;
    {
      std::lock_guard<std::mutex> g(s.mu);
      dropped = AddL(soe, journalId, &released);
    }
    queued = dropped >= 0;
    if (queued) s.added.notify_all();
    return dropped;
  };
  // With a journal the record is queued while its write is under way and is
  // in the file before this call returns (the forwarding task can mark it
  // sent only after that).
  if (Journalled(soe->kind) && Journal().IsOpen())
    Journal().Add(*soe, put);
  else
    put(0);
  ReleaseEvent(released);
  return queued ? 1 : 0;
}

TTU_API int32_t RTDB_SOE_GetUnreadSoeCount(int32_t handle, int32_t queue) {
  TSoeQueue *q = QueueOf(queue);
  if (!q || !Initialised()) return 0;
  return TSoeQueue_GetUnreadEventNum(q, handle);
}

TTU_API int32_t RTDB_SOE_GetNextSoeItem(int32_t handle, int32_t queue, TSoe *dest) {
  TSoeQueue *q = QueueOf(queue);
  if (!q || !Initialised()) return 0;
  return TSoeQueue_GetEvent(q, handle, dest);
}

TTU_API void RTDB_SOE_PrintUnread(int32_t queue) {
  TSoeQueue *q = QueueOf(queue);
  if (q && Initialised()) TSoeQueue_Print(q);
}

TTU_API uint16_t *TSoeQueue_GetIndex(TSoeQueue *queue, int32_t handle) {
  if (!queue) return nullptr;
  std::lock_guard<std::mutex> g(S().mu);
  return ReaderOpen(handle) ? &queue->readers[handle] : nullptr;
}

TTU_API void TSoeQueue_UpdateIndex(TSoeQueue *queue) {
  std::lock_guard<std::mutex> g(S().mu);
  if (Usable(queue)) AdvanceWriteL(queue);
}

TTU_API int32_t TSoeQueue_PutSoe(TSoeQueue *queue, const TSoe *soe) {
  TEvent *released = nullptr;
  int64_t dropped = 0;
  TSoe *buf;
  bool forwarded;
  {
    std::lock_guard<std::mutex> g(S().mu);
    buf = PutL(queue, soe, &released, 0, &dropped);
    // A record put straight into a forwarded queue wakes the forwarding task.
    const int index = GlobalIndex(queue);
    forwarded = buf && (index == SOE_QUEUE_DI_EVT || index == SOE_QUEUE_ACTION);
    if (forwarded) ++S().adds;
  }
  if (forwarded) S().added.notify_all();
  ReleaseEvent(released);
  if (dropped > 0) Journal().Drop(dropped);
  return buf ? 1 : 0;
}

TTU_API int32_t TSoeQueue_PutSoePtr(TSoeQueue *queue, TSoe *soe) {
  std::lock_guard<std::mutex> g(S().mu);
  return PutPtrL(queue, soe) ? 1 : 0;
}

TTU_API int32_t TSoeQueue_SearchSoe(TSoeQueue *queue, int32_t handle) {
  std::lock_guard<std::mutex> g(S().mu);
  return UnreadL(queue, handle) > 0 ? 1 : 0;
}

TTU_API int32_t TSoeQueue_GetEvent(TSoeQueue *queue, int32_t handle, TSoe *dest) {
  std::lock_guard<std::mutex> g(S().mu);
  return GetL(queue, handle, dest) ? 1 : 0;
}

TTU_API int32_t TSoeQueue_GetNewestEvent(TSoeQueue *queue, int32_t handle, TSoe *dest) {
  std::lock_guard<std::mutex> g(S().mu);
  if (!dest || UnreadL(queue, handle) == 0) return 0;
  const uint16_t newest = queue->write == 0 ? queue->size - 1 : queue->write - 1;
  return CopyOutL(queue, newest, dest) ? 1 : 0;
}

TTU_API int32_t TSoeQueue_GetUnreadEventNum(TSoeQueue *queue, int32_t handle) {
  std::lock_guard<std::mutex> g(S().mu);
  return UnreadL(queue, handle);
}

TTU_API int32_t TSoeQueue_Reset_Event(TSoeQueue *queue, int32_t handle) {
  std::lock_guard<std::mutex> g(S().mu);
  if (Usable(queue) && ReaderOpen(handle)) queue->readers[handle] = queue->write;
  return 1;
}

// The queue's unread count for the DEBUG reader, then that reader's records
// are read (so they count as read) one at a time.
TTU_API void TSoeQueue_Print(TSoeQueue *queue) {
  if (!queue) return;
  const int handle = g_SOE_DB.debugHandle;
  const char *name = queue->kind < SOE_QUEUE_COUNT ? kQueueNames[queue->kind] : "";
  ttu::ConsolePrintf("%s: 未读事件数目：%d \n", name, TSoeQueue_GetUnreadEventNum(queue, handle));
  TSoe soe;
  while (TSoeQueue_GetEvent(queue, handle, &soe)) {
  }
  ttu::ConsolePrintf("\n");
}

}  // extern "C"
