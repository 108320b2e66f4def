// Task spawning and the process-wide list of spawned tasks (g_TaskList).
// One lock guards the list: spawn appends, an ending task removes its own
// entry, and the two reports walk it. Threads are detached and carry the
// task's name (cut to 15 characters) in the system.
#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "osl/task.h"
#include "ttuapp/osl.h"
#include "osl/console.h"

extern "C" {
OslTaskEntry *g_TaskList = nullptr;
}

namespace ttu::osl {

void RemovePThreadTask(OslTaskEntry *entry);
void *TaskEntry_t(void *arg);

namespace {

std::mutex g_taskListLock;
// Notified (under g_taskListLock) whenever an ending task left the list.
// Never destroyed: a detached task may still be notifying while the
// process exits.
std::condition_variable &TaskEnded() {
  static auto *ended = new std::condition_variable;
  return *ended;
}

// Entries of ended tasks are kept (callers may still hold the pointer that
// Osl_TaskSpawn returned); this keeps them reachable instead of leaked.
std::vector<OslTaskEntry *> &RetiredEntries() {
  static auto *retired = new std::vector<OslTaskEntry *>();
  return *retired;
}

void AppendLocked(OslTaskEntry *entry) {
  OslTaskEntry **link = &g_TaskList;
  while (*link != nullptr) link = &(*link)->next;
  *link = entry;
}

}  // namespace

void RemovePThreadTask(OslTaskEntry *entry) {
  std::lock_guard<std::mutex> guard(g_taskListLock);
  for (OslTaskEntry **link = &g_TaskList; *link != nullptr; link = &(*link)->next) {
    if (*link == entry) {
      *link = entry->next;
      RetiredEntries().push_back(entry);
      ttu::ConsolePuts("RemovePThreadTask OK.");
      TaskEnded().notify_all();
      return;
    }
  }
}

void *TaskEntry_t(void *arg) {
  auto *entry = static_cast<OslTaskEntry *>(arg);
  // The system shows the task's name for its thread (top -H, ps -L,
  // debuggers); it takes at most 15 characters.
  char name[16] = {0};
  std::memcpy(name, entry->name, strnlen(entry->name, sizeof name - 1));
  if (name[0] != '\0') pthread_setname_np(pthread_self(), name);
  entry->entry(entry->arg);
  RemovePThreadTask(entry);
  return nullptr;
}

bool WaitTaskEnded(const OslTaskEntry *task, std::chrono::steady_clock::time_point deadline) {
  auto listed = [task] {
    for (const OslTaskEntry *t = g_TaskList; t != nullptr; t = t->next)
      if (t == task) return true;
    return false;
  };
  std::unique_lock<std::mutex> guard(g_taskListLock);
  return TaskEnded().wait_until(guard, deadline, [&] { return !listed(); });
}

}  // namespace ttu::osl

extern "C" {

OslTaskEntry *Osl_TaskSpawn(const char *name, int priority, int stackSize, OslTaskFunc entry,
                            void *arg) {
  auto *task = new (std::nothrow) OslTaskEntry{};
  if (task == nullptr) return nullptr;
  task->entry = entry;
  task->arg = arg;
  if (name != nullptr) std::strncpy(task->name, name, sizeof(task->name) - 1);
  task->stackSize = stackSize;
  task->priority = priority;

  // Policy and priority only take effect if the scheduler is not inherited
  // (it is, by default); a refused stack size leaves the default one.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
  sched_param param{};
  param.sched_priority = priority;
  pthread_attr_setschedparam(&attr, &param);
  if (stackSize > 0) pthread_attr_setstacksize(&attr, static_cast<size_t>(stackSize));
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);

  {
    // The entry is listed before the thread can end and remove it.
    std::lock_guard<std::mutex> guard(ttu::osl::g_taskListLock);
    ttu::osl::AppendLocked(task);
    if (pthread_create(&task->thread, &attr, ttu::osl::TaskEntry_t, task) != 0) {
      ttu::ConsolePrintf("create Thread Error");
    }
  }
  pthread_attr_destroy(&attr);
  return task;
}

void PrintTaskList(void) {
  std::lock_guard<std::mutex> guard(ttu::osl::g_taskListLock);
  for (const OslTaskEntry *t = g_TaskList; t != nullptr; t = t->next) {
    ttu::ConsolePrintf("%16s pid=0x%X StackSize=%d \n", t->name,
                       static_cast<unsigned int>(t->priority), t->stackSize);
  }
}

// 25 bytes per task: name (16, zero-padded, not terminated when 16 or
// longer), priority (1), stack size (2, little-endian), zeros (6).
int AssembDebugTaskInfo(unsigned char *buffer) {
  constexpr int kRecordSize = 25;
  constexpr size_t kNameSize = 16;
  std::lock_guard<std::mutex> guard(ttu::osl::g_taskListLock);
  int written = 0;
  for (const OslTaskEntry *t = g_TaskList; t != nullptr; t = t->next) {
    unsigned char *rec = buffer + written;
    std::memset(rec, 0, kRecordSize);
    std::memcpy(rec, t->name, strnlen(t->name, kNameSize));
    rec[16] = static_cast<unsigned char>(t->priority & 0xFF);
    rec[17] = static_cast<unsigned char>(t->stackSize & 0xFF);
    rec[18] = static_cast<unsigned char>((t->stackSize >> 8) & 0xFF);
    written += kRecordSize;
  }
  return written;
}

}  // extern "C"
