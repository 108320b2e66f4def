// Tasks and the task list, semaphores and mutexes across threads, delays
// and the tick and time-base readers.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "init_param.h"
#include "ttuapp/dbc.h"
#include "ttuapp/hdb.h"
#include "ttuapp/mqtt.h"
#include "ttuapp/osl.h"

namespace ttu::osl {
void RemovePThreadTask(OslTaskEntry *entry);  // defined in osl/task.cpp
}

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Number of listed tasks, read through the locked reporter.
int ListedTasks() {
  // Each record takes 25 bytes, so there is room for 4096 tasks. Being static, the buffer stays
  // off the stack but is shared by all calls, so this is for one thread at a time.
  static unsigned char buffer[25 * 4096];
  return AssembDebugTaskInfo(buffer) / 25;
}

// Polls about once a millisecond and gives up after 5 seconds. A task leaves the list some time
// after its gate opens, so tests cannot check the list at once.
bool WaitForListedTasks(int n) {
  const auto start = Clock::now();
  while (ListedTasks() != n) {
    if (MsSince(start) > 5000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A task body that blocks until its gate is posted, then returns.
struct Gate {
  // Created empty, so the task blocks until Open posts it; a post that comes before the wait is
  // kept. The gate must outlive its task, so tests wait for the task to leave the list before the
  // gate goes out of scope.
  OslSem *sem = Osl_SemBCreate(0);
  std::atomic<bool> started{false};
  ~Gate() { Osl_SemDestroy(sem); }
  void Open() { Osl_SemUnlock(sem); }
};

void *GatedTask(void *arg) {
  auto *gate = static_cast<Gate *>(arg);
  gate->started = true;
  Osl_SemLock(gate->sem);
  return nullptr;
}

void *ReturnAtOnce(void *) { return nullptr; }

// Walks the list without a lock, so call it only while every listed task is held at its gate.
std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (OslTaskEntry *t = g_TaskList; t != nullptr; t = t->next) names.emplace_back(t->name);
  return names;
}

// The names of the process's threads as the system shows them.
std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  DIR *dir = opendir("/proc/self/task");
  if (!dir) return names;
  while (const dirent *e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    // A thread may end after its directory entry was read; its comm file then gives no line and
    // the thread is left out.
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool ThreadNamed(const std::string &name) {
  for (const std::string &n : ThreadNames())
    if (n == name) return true;
  return false;
}

bool WaitForThreadNamed(const std::string &name) {
  const auto start = Clock::now();
  while (!ThreadNamed(name)) {
    if (MsSince(start) > 5000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST(TaskTest, ThreadCarriesTheTaskNameCutToFifteenCharacters) {
  Gate shortName, longName;
  Osl_TaskSpawn("t_short", 99, 8192, GatedTask, &shortName);
  Osl_TaskSpawn("t_a_name_longer_than_fifteen", 99, 8192, GatedTask, &longName);
  EXPECT_TRUE(WaitForThreadNamed("t_short"));
  // Linux keeps 15 characters of a thread name plus the terminator, which cuts the longer name
  // after "t_a_name_longer".
  EXPECT_TRUE(WaitForThreadNamed("t_a_name_longer"));
  shortName.Open();
  longName.Open();
  EXPECT_TRUE(WaitForListedTasks(0));
}

// The library's own tasks, started against a broker that is not there.
TEST(TaskTest, LibraryTasksCarryTheirNames) {
  TDbcInitParam p = ttutest::InitParam("tcp://127.0.0.1:1", "names");
  testing::internal::CaptureStdout();
  DBC_mqtt_init(&p);
  snprintf(p.szAppName, sizeof p.szAppName, "namesFw");
  ASSERT_NE(MQTT_Init(&p), nullptr);
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  for (const char *name : {"t_dbcMQTT", "t_MQTT", "t_saveSoe"})
    EXPECT_TRUE(WaitForThreadNamed(name)) << name;
  MQTT_Disconnect();
  const auto start = Clock::now();
  while (ThreadNamed("t_MQTT") && MsSince(start) < 5000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(ThreadNamed("t_MQTT"));  // the framework's task ends
  testing::internal::GetCapturedStdout();
}

TEST(TaskTest, SpawnRecordsTheTaskAndRunsItWithItsArgument) {
  // The closed gate keeps the task listed while the fields of its entry are read.
  Gate gate;
  OslTaskEntry *t = Osl_TaskSpawn("t_autoTask", 99, 8192, GatedTask, &gate);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "t_autoTask");
  EXPECT_EQ(t->priority, 99);
  EXPECT_EQ(t->stackSize, 8192);
  EXPECT_EQ(t->entry, &GatedTask);
  EXPECT_EQ(t->arg, &gate);
  // Holds only if the list was empty before this test: the new task is then both head and tail.
  EXPECT_EQ(g_TaskList, t);
  EXPECT_EQ(t->next, nullptr);

  const auto start = Clock::now();
  while (!gate.started && MsSince(start) < 5000) std::this_thread::yield();
  EXPECT_TRUE(gate.started);

  gate.Open();
  EXPECT_TRUE(WaitForListedTasks(0));
  EXPECT_EQ(g_TaskList, nullptr);
}

TEST(TaskTest, ReturningTasksLeaveTheListHeadFirst) {
  Gate a, b, c;
  Osl_TaskSpawn("t_first", 99, 8192, GatedTask, &a);
  Osl_TaskSpawn("t_second", 10, 0x8000, GatedTask, &b);
  Osl_TaskSpawn("t_third", 1, 0x10000, GatedTask, &c);
  ASSERT_EQ(ListedNames(), (std::vector<std::string>{"t_first", "t_second", "t_third"}));

  testing::internal::CaptureStdout();
  a.Open();  // the head
  ASSERT_TRUE(WaitForListedTasks(2));
  PrintTaskList();
  // Names are right-aligned in 16 columns. pid shows the priority in hex, 10 as 0xA, and the stack
  // size is decimal, 0x8000 as 32768.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "RemovePThreadTask OK.\n"
            "        t_second pid=0xA StackSize=32768 \n"
            "         t_third pid=0x1 StackSize=65536 \n");

  c.Open();  // the tail
  ASSERT_TRUE(WaitForListedTasks(1));
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"t_second"});
  b.Open();
  ASSERT_TRUE(WaitForListedTasks(0));
  EXPECT_EQ(g_TaskList, nullptr);
}

TEST(TaskTest, RemovingAnUnlistedEntryChangesNothingAndPrintsNothing) {
  Gate gate;
  OslTaskEntry *listed = Osl_TaskSpawn("t_listed", 99, 8192, GatedTask, &gate);
  OslTaskEntry stranger{};
  testing::internal::CaptureStdout();
  ttu::osl::RemovePThreadTask(&stranger);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(g_TaskList, listed);
  EXPECT_EQ(listed->next, nullptr);
  gate.Open();
  EXPECT_TRUE(WaitForListedTasks(0));
}

TEST(TaskTest, DebugInfoHasOneRecordOfTwentyFiveBytesPerTask) {
  EXPECT_EQ(AssembDebugTaskInfo(nullptr), 0);  // empty list writes nothing

  Gate g1, g2, g3;
  Osl_TaskSpawn("t_sendFrame", 99, 8192, GatedTask, &g1);
  // Each value here is too wide for its field: the name keeps its first 16 characters, the
  // priority its low byte (0x12C gives 0x2C) and the stack size its low two bytes, low byte first
  // (0x12345 gives 0x45, 0x23).
  Osl_TaskSpawn("a_task_name_of_21_ch", 0x12C, 0x12345, GatedTask, &g2);
  // Sixteen characters fill the name field, so no zero ends it; readers have to go by the field
  // width. The stack size 0x10000 comes out as 0.
  Osl_TaskSpawn("exactly16chars__", 7, 0x10000, GatedTask, &g3);

  unsigned char buffer[80];
  // The fill makes stray writes visible: three records end at byte 74, and bytes 75 to 79 must
  // still be 0xEE.
  std::memset(buffer, 0xEE, sizeof(buffer));
  ASSERT_EQ(AssembDebugTaskInfo(buffer), 75);

  const unsigned char expected[75] = {
      't', '_', 's', 'e', 'n', 'd', 'F', 'r', 'a', 'm', 'e', 0, 0, 0, 0, 0,  //
      0x63, 0x00, 0x20, 0, 0, 0, 0, 0, 0,                                   //
      'a', '_', 't', 'a', 's', 'k', '_', 'n', 'a', 'm', 'e', '_', 'o', 'f', '_', '2',
      0x2C, 0x45, 0x23, 0, 0, 0, 0, 0, 0,  //
      'e', 'x', 'a', 'c', 't', 'l', 'y', '1', '6', 'c', 'h', 'a', 'r', 's', '_', '_',
      0x07, 0x00, 0x00, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buffer, expected, sizeof(expected)), 0);
  for (int i = 75; i < 80; ++i) EXPECT_EQ(buffer[i], 0xEE) << "byte " << i;

  g1.Open();
  g2.Open();
  g3.Open();
  EXPECT_TRUE(WaitForListedTasks(0));
}

// Tasks that end at once, spawned from several threads: every entry must be
// listed before its thread can remove it, and no change may be lost.
TEST(TaskTest, ConcurrentSpawnsOfShortTasksLeaveAnEmptyList) {
  testing::internal::CaptureStdout();
  std::vector<std::thread> spawners;
  for (int s = 0; s < 4; ++s) {
    spawners.emplace_back([] {
      for (int i = 0; i < 50; ++i) Osl_TaskSpawn("t_short", 99, 0x4000, ReturnAtOnce, nullptr);
    });
  }
  for (auto &t : spawners) t.join();
  // Means something only after the spawners are joined, as the list may also be empty for a moment
  // between two spawns. The output is read afterwards, because tasks still listed would be short
  // of their removal lines; 4 * 50 are expected.
  EXPECT_TRUE(WaitForListedTasks(0));
  const std::string out = testing::internal::GetCapturedStdout();
  size_t removals = 0;
  for (size_t pos = 0; (pos = out.find("RemovePThreadTask OK.\n", pos)) != std::string::npos;
       ++pos) {
    ++removals;
  }
  EXPECT_EQ(removals, 200u);
}

// ---- Semaphores and mutexes ---------------------------------------------

TEST(SemTest, BinaryLockBlocksTheSecondTakeUntilAnotherThreadGivesIt) {
  OslSem *lock = Osl_SemBCreate(1);
  ASSERT_NE(lock, nullptr);
  // A binary semaphore is of the counting kind too: it is given from another thread below, which a
  // mutex does not support.
  EXPECT_EQ(lock->kind, OSL_SEM_KIND_COUNTING);
  EXPECT_EQ(Osl_SemLock(lock), 0);

  std::thread giver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Osl_SemUnlock(lock);
  });
  const auto start = Clock::now();
  EXPECT_EQ(Osl_SemLock(lock), 0);
  // 40 and not 50, because the giver may begin its sleep before start is read.
  EXPECT_GE(MsSince(start), 40);
  giver.join();
  EXPECT_EQ(Osl_SemUnlock(lock), 0);
  EXPECT_EQ(Osl_SemDestroy(lock), 0);
}

TEST(SemTest, SemaphoresCreatedEmptyBlockUntilPosted) {
  // One creator is given 0, the other 123, and both block at once: the argument of Osl_SemCCreate
  // does not become the count.
  for (OslSem *sem : {Osl_SemBCreate(0), Osl_SemCCreate(123)}) {
    ASSERT_NE(sem, nullptr);
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
      Osl_SemLock(sem);
      taken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(taken);
    Osl_SemUnlock(sem);
    waiter.join();
    EXPECT_TRUE(taken);
    Osl_SemDestroy(sem);
  }
}

TEST(SemTest, TryLockMakesOneAttemptUnlessTheTimeOutIsMinusOne) {
  OslSem *mutex = Osl_SemMCreate();
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(mutex->kind, OSL_SEM_KIND_MUTEX);
  Osl_SemLock(mutex);
  std::thread other([&] {
    const auto start = Clock::now();
    // The result is 0 although this thread gets nothing, so callers cannot learn from it whether
    // they hold the lock. Even a wait of 100 ms would break the 20 ms limit below.
    EXPECT_EQ(Osl_SemTryLock(mutex, 0), 0);
    EXPECT_EQ(Osl_SemTryLock(mutex, 100), 0);
    EXPECT_LT(MsSince(start), 20);
  });
  other.join();
  Osl_SemUnlock(mutex);
  // The failed attempts took nothing: another thread can lock it now.
  std::thread after([&] {
    // Asks pthread itself, as Osl_SemTryLock would return 0 either way.
    EXPECT_EQ(pthread_mutex_trylock(&mutex->mutex), 0);
    pthread_mutex_unlock(&mutex->mutex);
  });
  after.join();
  Osl_SemDestroy(mutex);

  OslSem *sem = Osl_SemBCreate(1);
  int value = -1;
  EXPECT_EQ(Osl_SemTryLock(sem, 0), 0);  // succeeds and takes the count
  sem_getvalue(&sem->sem, &value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Osl_SemTryLock(sem, 0), 0);  // fails, count stays 0
  sem_getvalue(&sem->sem, &value);
  EXPECT_EQ(value, 0);

  std::atomic<bool> taken{false};
  std::thread blocker([&] {
    Osl_SemTryLock(sem, -1);
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(taken);
  Osl_SemUnlock(sem);
  blocker.join();
  EXPECT_TRUE(taken);
  Osl_SemDestroy(sem);
}

TEST(SemTest, NullAndForeignHandlesAreIgnored) {
  EXPECT_EQ(Osl_SemLock(nullptr), 0);
  EXPECT_EQ(Osl_SemTryLock(nullptr, -1), 0);
  EXPECT_EQ(Osl_SemUnlock(nullptr), 0);
  EXPECT_EQ(Osl_SemDestroy(nullptr), 0);

  // A kind this layer does not make: nothing blocks, nothing is freed.
  OslSem foreign{};
  foreign.kind = 1;
  EXPECT_EQ(Osl_SemLock(&foreign), 0);
  EXPECT_EQ(Osl_SemTryLock(&foreign, -1), 0);
  EXPECT_EQ(Osl_SemUnlock(&foreign), 0);
  EXPECT_EQ(Osl_SemDestroy(&foreign), 0);
}

namespace {
// A signal handler can take no captures, so the count lives at file scope; it is atomic because
// the handler runs on the waiter's thread.
std::atomic<int> g_signals{0};
void CountSignal(int) { ++g_signals; }
}  // namespace

TEST(SemTest, WaitingSurvivesSignals) {
  g_signals = 0;
  struct sigaction action {};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: sem_wait returns EINTR
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  OslSem *sem = Osl_SemBCreate(0);
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    Osl_SemLock(sem);
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (int i = 0; i < 3; ++i) {
    // Aimed at the waiter, not at the process, where another thread could take it. The pauses
    // matter too: pending SIGUSR1 signals are not queued, so two sent close together could count
    // as one.
    pthread_kill(waiter.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(g_signals, 3);
  // Each interrupted wait has to start again; returning on EINTR would let the waiter through
  // without a post.
  EXPECT_FALSE(taken);
  Osl_SemUnlock(sem);
  waiter.join();
  EXPECT_TRUE(taken);
  Osl_SemDestroy(sem);
  sigaction(SIGUSR1, &previous, nullptr);
}

// ---- Delays, ticks and time bases ----------------------------------------

TEST(TimeBaseTest, DelaySleepsTenMillisecondsPerTick) {
  struct Case {
    int ticks;
    long minMs, maxMs;
  };
  // 3 ticks are 30 ms and 100 are 1000 ms; zero and negative counts return at once. The minimum is
  // the full time, as a delay may run long but not short.
  for (const Case &c : {Case{0, 0, 5}, Case{-3, 0, 5}, Case{3, 30, 150}, Case{100, 1000, 1500}}) {
    const auto start = Clock::now();
    Osl_Delay(c.ticks);
    const long ms = MsSince(start);
    EXPECT_GE(ms, c.minMs) << c.ticks << " ticks";
    EXPECT_LE(ms, c.maxMs) << c.ticks << " ticks";
  }
}

TEST(TimeBaseTest, TickCountAdvancesAtTheClockRate) {
  const int rate = Osl_ClkRateGet();
  EXPECT_EQ(rate, sysconf(_SC_CLK_TCK));
  const unsigned long before = Osl_GetTickCount();
  Osl_Delay(30);
  const unsigned long elapsed = Osl_GetTickCount() - before;
  // 30 ticks of delay are 300 ms. At a rate of 100 that is about 30 counts, inside the accepted 20
  // to 100, which stand for 0.2 to 1 second.
  EXPECT_GE(elapsed, static_cast<unsigned long>(rate) * 2 / 10);
  EXPECT_LE(elapsed, static_cast<unsigned long>(rate));
}

TEST(TimeBaseTest, TimeBaseSplitsTheMonotonicClockIntoSecondsAndTenNanoseconds) {
  struct timespec before {}, after {};
  uint32_t upper = 0, lower = 0;
  clock_gettime(CLOCK_MONOTONIC, &before);
  EXPECT_EQ(vxTimeBaseGet(&upper, &lower), 0);
  clock_gettime(CLOCK_MONOTONIC, &after);
  // The two clock readings enclose the call, so its result has to lie between them without any
  // tolerance.
  EXPECT_GE(upper, static_cast<uint32_t>(before.tv_sec));
  EXPECT_LE(upper, static_cast<uint32_t>(after.tv_sec));
  EXPECT_LT(lower, 100000000u);
  // Joined in 64 bits, since 43 seconds already pass 2^32 units. 12 s and 345 ns give 1200000034.
  const uint64_t units = uint64_t{upper} * 100000000u + lower;
  EXPECT_GE(units, static_cast<uint64_t>(before.tv_sec) * 100000000u + before.tv_nsec / 10);
  EXPECT_LE(units, static_cast<uint64_t>(after.tv_sec) * 100000000u + after.tv_nsec / 10);
}

// The time stamp is the 10 ns count taken modulo 2^32.
TEST(TimeBaseTest, TimeStampWrapsAtThirtyTwoBits) {
  uint32_t u1 = 0, l1 = 0, u2 = 0, l2 = 0;
  vxTimeBaseGet(&u1, &l1);
  const uint64_t stamp = Osl_GetTimeStamp();
  vxTimeBaseGet(&u2, &l2);
  EXPECT_EQ(stamp >> 32, 0u);
  const uint32_t w1 = u1 * 100000000u + l1;
  const uint32_t w2 = u2 * 100000000u + l2;
  // Unsigned distances from w1 stay right across the wrap: with w1 = 4294967290 and a stamp of 5
  // the distance is 11. A plain w1 <= stamp would fail there.
  EXPECT_LE(static_cast<uint32_t>(static_cast<uint32_t>(stamp) - w1),
            static_cast<uint32_t>(w2 - w1));
}

TEST(TimeBaseTest, SimulatedTimeStampAddsItsStep) {
  EXPECT_EQ(g_nTimeStampLD, 83333u);
  const uint64_t before = g_TimeStampCounter;
  Osl_win32_TimeStampSimulate();
  Osl_win32_TimeStampSimulate();
  // Only the growth is checked, so the counter need not start at 0: two steps add 166666.
  EXPECT_EQ(g_TimeStampCounter - before, 2 * 83333u);
}
