// Freeze tasks and the freeze store without a data center (values from test
// hooks): period units and the due rule, report data, the task table,
// snapshots and their search, stores whose directory changed or appeared
// late, and the scheduler run through minutes on a scripted clock.
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hdb/freeze_scheduler.h"
#include "tests/hdb/store_helpers.h"

namespace {

using namespace storetest;

// The test compares this with the text in sqlite_master, where SQLite keeps the statement as it
// was written, so the tabs and runs of spaces count as much as the column names.
const char *const kFreezeCreate =
    "CREATE TABLE FRZDATA(ID       INTEGER PRIMARY KEY AUTOINCREMENT,TIME     DATETIME  NOT "
    "NULL,MS\t\t  INTEGER ,VALUE\t  CHAR(8192) ,EXT      CHAR(256) )";

// Keys have the form "device/tag". The map outlives each test and the fixture doesn't empty it, so
// a test that depends on values assigns the whole map first. It is allocated once and not deleted,
// which keeps it usable until the process ends.
std::map<std::string, std::string> &Values() {
  static auto *v = new std::map<std::string, std::string>;
  return *v;
}

// Stands in for the data center as the getMeasItemValue hook. It returns 1 with the text written,
// or 0 with the buffer untouched when the device is null or the map has no entry. The caller's
// buffer must hold 256 bytes.
int TestValue(THdbDevInst dev, const char *tag, char *value) {
  if (!dev) return 0;
  auto it = Values().find(std::string(static_cast<const char *>(dev)) + "/" + tag);
  if (it == Values().end()) return 0;
  snprintf(value, 256, "%s", it->second.c_str());
  return 1;
}

uint32_t Sec(const OslClock &c) { return static_cast<uint32_t>(Osl_CLOCK2SEC(&c)); }

OslClock Day(int day, int hour, int minute, int second = 0) { return At(hour, minute, second, 0, day); }

// Builds an enabled task with a period value of 1, so the unit alone sets the period. The name is
// copied, but items is only pointed to, so the caller's array must stay alive as long as the task
// or a report made from it is used.
TFrzTask Task(const char *name, uint8_t unit, TMeasDef *items = nullptr, int count = 0,
              OslClock start = Day(1, 0, 0)) {
  TFrzTask t;
  memset(&t, 0, sizeof t);
  t.enable = 1;
  snprintf(t.name, sizeof t.name, "%s", name);
  t.startTime = start;
  t.periodValue = 1;
  t.periodUnit = unit;
  t.itemCount = static_cast<uint8_t>(count);
  t.items = items;
  return t;
}

// Returns -1 when the store file doesn't exist, which keeps "no store" apart from a store with an
// empty table (0).
int Rows(const std::string &path) {
  if (!fs::exists(path)) return -1;
  return std::stoi(Query(path, "SELECT COUNT(*) FROM FRZDATA")[0][0]);
}

// The hook table is global to the process, so each test installs TestValue and puts the default
// back afterwards. GoogleTest builds a new fixture object per test, which gives each one its own
// history directory.
class FreezeStore : public ::testing::Test {
 protected:
  void SetUp() override { g_OperateFunc.getMeasItemValue = TestValue; }
  void TearDown() override { g_OperateFunc.getMeasItemValue = HDB_GetMeasItemValue; }
  HistoryDir dir_;
};

TEST(FreezeRule, PeriodMinutesByUnit) {
  // Indexed by unit. The value 7 has no effect: unit 3 gives 60, not 420. Unit 5 is 30 * 24 * 60 =
  // 43200, and the units outside 1 to 5 fall back to one minute.
  const uint32_t expected[] = {1, 1, 1, 60, 1440, 43200, 1};
  for (uint8_t unit = 0; unit <= 6; ++unit)
    EXPECT_EQ(GetPeriodMinute(7, unit), expected[unit]) << int(unit);
}

TEST(FreezeRule, DueWhenWholeMinutesSinceStartAreAMultipleOfThePeriod) {
  // With a start of 0:30 and an hourly unit, 1:30 is 60 minutes on and due, while 2:00 is 90
  // minutes on, leaves 30 and is not. Seconds are dropped, so 2:30:59 still counts as 120 minutes.
  // The period value doesn't multiply the unit, but 0 switches the task off. Unit 0 is never due
  // either, although GetPeriodMinute gives 1 for it.
  const OslClock halfPast = Day(1, 0, 30), sixFifteen = Day(1, 6, 15), midnight = Day(1, 0, 0),
                 future = Day(9, 0, 0);
  struct Case {
    const char *what;
    OslClock now;
    const OslClock *start;
    uint8_t value, unit;
    int due;
  } cases[] = {
      {"hourly on the start's minute", Day(1, 1, 30), &halfPast, 1, 3, 1},
      {"late in that minute", Day(1, 2, 30, 59), &halfPast, 1, 3, 1},
      {"not at the full hour", Day(1, 2, 0), &halfPast, 1, 3, 0},
      {"not a minute later", Day(1, 1, 31), &halfPast, 1, 3, 0},
      {"value 15, unit 2: every minute", Day(1, 1, 7, 13), &halfPast, 15, 2, 1},
      {"value 0 never", Day(1, 1, 30), &halfPast, 0, 3, 0},
      {"unit 0 never", Day(1, 1, 30), &halfPast, 1, 0, 0},
      {"daily at the start's time", Day(3, 6, 15), &sixFifteen, 2, 4, 1},
      {"daily, a minute off", Day(3, 6, 16), &sixFifteen, 1, 4, 0},
      {"unit 5 is 30 days", Day(31, 0, 0), &midnight, 1, 5, 1},
      {"not the calendar month", Day(1, 0, 0, 0), &future, 1, 5, 0},
      {"a future start with unit 1", Day(2, 3, 4), &future, 1, 1, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(IsTimeExpire(Sec(c.now), c.start, c.value, c.unit), c.due) << c.what;
}

// A's second tag comes after B in the task but must join A's existing entry, so four items make
// three devices.
TEST(FreezeReport, ItemsAreGroupedByDeviceInOrderOfFirstAppearance) {
  TMeasDef items[4] = {Meas("A", "Ua"), Meas("B", "P"), Meas("A", "Ia"), Meas("C", "Q")};
  TFrzTask task = Task("t", 1, items, 4);
  TRptData *rpt = HDB_CreateRptData(&task);
  ASSERT_NE(rpt, nullptr);
  ASSERT_EQ(Val(rpt->m_nRptDevItemCount), 3);
  TRptDevItem *a = rpt->m_pRptDevItems[0];
  EXPECT_STREQ(static_cast<const char *>(a->devInst), "A");
  ASSERT_EQ(Val(a->tagCount), 2);
  // These compare addresses, not text: the report refers to the tag inside the task's item array,
  // so that array must outlive the report.
  EXPECT_EQ(a->dataItems[0]->def, items[0].strTag);
  EXPECT_EQ(a->dataItems[1]->def, items[2].strTag);
  EXPECT_STREQ(static_cast<const char *>(rpt->m_pRptDevItems[1]->devInst), "B");
  EXPECT_EQ(Val(rpt->m_pRptDevItems[2]->tagCount), 1);
  EXPECT_EQ(HDB_GetRptDevItem(rpt, const_cast<char *>("B")), rpt->m_pRptDevItems[1]);
  EXPECT_EQ(HDB_GetRptDevItem(rpt, const_cast<char *>("Z")), nullptr);
  EXPECT_EQ(HDB_GetRptDataItem(a, "Ia"), a->dataItems[1]);
  // "P" exists, but under device B; the lookup stays within the device it is given.
  EXPECT_EQ(HDB_GetRptDataItem(a, "P"), nullptr);
  // The explicit length makes this check all 64 bytes instead of stopping at the first zero.
  EXPECT_EQ(std::string(a->dataItems[0]->value, 64), std::string(64, '\0'));

  // A value longer than the buffer is cut to fit it, terminated.
  EXPECT_EQ(HDB_SetMeasItemValue(a->dataItems[0], std::string(100, 'v').c_str()), 1);
  // 100 characters go into a 64-byte buffer: 63 are kept and the last byte is the terminator.
  EXPECT_EQ(std::string(a->dataItems[0]->value), std::string(63, 'v'));

  const std::string out = Stdout([&] { HDB_DebugPrintRptData(rpt); });
  EXPECT_TRUE(Contains(out, "================== RPT DATA ================== \n"
                            "m_nRptID=0000 m_Timestamp=0000-00-00 00:00:00 m_nRptDevItemCount=3 \n"))
      << out;
  EXPECT_TRUE(Contains(out, "================== Tag Count = 2  ================== \n")) << out;
  HDB_FreeRptData(rpt);  // the sanitizer build checks that everything went
  HDB_FreeRptData(nullptr);
  HDB_FreeRptDevItem(nullptr);
  EXPECT_EQ(HDB_CreateRptData(nullptr), nullptr);
  TFrzTask empty = Task("e", 1);
  // A task without items gives null just as a null task does, so a null report doesn't by itself
  // mean failure.
  EXPECT_EQ(HDB_CreateRptData(&empty), nullptr);
  EXPECT_EQ(HDB_AddRptDevMeasItem(nullptr, items[0].devInst, items[0].strTag), 0);
  EXPECT_EQ(HDB_AddRptDevDataItem(nullptr, items[0].strTag), 0);
}

// Offers a usable size but no definition, while EmptyBuffer offers a definition but no size. Each
// one fails a single condition, so the test shows that both are checked.
const void *NoDefinition(THdbDevInst, const void *, int *size) {
  *size = 64;
  return nullptr;
}
const void *EmptyBuffer(THdbDevInst, const void *def, int *size) {
  *size = 0;
  return def;
}

TEST(FreezeReport, DataItemNeedsADefinitionAndABuffer) {
  // HDB_FreeRptDevItem releases this struct at the end, so it comes from calloc, not new. The
  // zeroed memory also makes it a valid device with no tags yet.
  auto *dev = static_cast<TRptDevItem *>(calloc(1, sizeof(TRptDevItem)));
  dev->devInst = const_cast<char *>("A");
  g_OperateFunc.getMeasItemDef = NoDefinition;
  EXPECT_EQ(HDB_AddRptDevDataItem(dev, "Ua"), 0);
  g_OperateFunc.getMeasItemDef = EmptyBuffer;
  EXPECT_EQ(HDB_AddRptDevDataItem(dev, "Ua"), 0);
  EXPECT_EQ(Val(dev->tagCount), 0);
  g_OperateFunc.getMeasItemDef = nullptr;  // a null slot is the default
  EXPECT_EQ(HDB_AddRptDevDataItem(dev, "Ua"), 1);
  EXPECT_EQ(Val(dev->tagCount), 1);
  // This test has no fixture to restore the hook, and a null or stub left here would carry over
  // into later tests.
  g_OperateFunc.getMeasItemDef = HDB_GetMeasItemDef;
  HDB_FreeRptDevItem(dev);
}

TEST_F(FreezeStore, TaskTableHoldsEightTasks) {
  EXPECT_EQ(HDB_GetFrzTaskItem("t0"), nullptr);
  EXPECT_EQ(HDB_FRZ_TASK_Add(nullptr), 0);
  TMeasDef items[1] = {Meas("A", "Ua")};
  for (int i = 0; i < HDB_FRZ_TASKS_MAX; ++i) {
    // The eighth task repeats the name "t0" to show that names needn't be unique, and only the
    // second has items, so that entries with and without a report can be compared. The temporary
    // string lives until Task has copied the name.
    TFrzTask t = Task(i == 7 ? "t0" : ("t" + std::to_string(i)).c_str(), 1, i == 1 ? items : nullptr,
                      i == 1 ? 1 : 0);
    ASSERT_EQ(HDB_FRZ_TASK_Add(&t), 1) << i;
  }
  TFrzTask ninth = Task("t9", 1);
  EXPECT_EQ(HDB_FRZ_TASK_Add(&ninth), 0);
  ASSERT_NE(g_pTaskDeal, nullptr);
  EXPECT_EQ(Val(g_pTaskDeal->count), HDB_FRZ_TASKS_MAX);
  // The table holds its own copy of each task; the t passed in was gone after its turn of the
  // loop.
  EXPECT_EQ(HDB_GetFrzTaskItem("t0"), &g_pTaskDeal->entries[0].task);  // duplicates: the first
  EXPECT_EQ(Val(g_pTaskDeal->entries[0].rptData), nullptr);
  EXPECT_NE(Val(g_pTaskDeal->entries[1].rptData), nullptr);
  EXPECT_EQ(HDB_GetFrzTaskItem("t9"), nullptr);
  // Each task's store exists with its table once it is added.
  EXPECT_EQ(Query(dir_.frz("t3"), "SELECT sql FROM sqlite_master WHERE name = 'FRZDATA'"),
            (std::vector<std::vector<std::string>>{{kFreezeCreate}}));
}

struct Snapshots {
  std::vector<std::string> rows;  // "id body"
  std::string name;
  int stopAfter = 0;
};

// A nonzero return ends the search after the current row. With stopAfter at 0 it runs through all
// rows found.
int CollectFrz(const char *name, TFrzData *d, void *arg) {
  auto *s = static_cast<Snapshots *>(arg);
  s->name = name;
  s->rows.push_back(std::to_string(d->id) + " " + Compact(d->body));
  return s->stopAfter != 0 && static_cast<int>(s->rows.size()) >= s->stopAfter;
}

TEST_F(FreezeStore, SnapshotIsStoredWithItsJsonAndFoundAgain) {
  // The apostrophe checks that a value reaches the SQL insert unharmed. The missing B/P must
  // appear in the JSON with an empty "val" and not be dropped.
  Values() = {{"A/Ua", "it's 231.5"}, {"A/Ia", "12.04"}};  // B/P has no value
  TMeasDef items[3] = {Meas("A", "Ua"), Meas("B", "P"), Meas("A", "Ia")};
  TFrzTask t = Task("snap", 1, items, 3);
  ASSERT_EQ(HDB_FRZ_TASK_Add(&t), 1);
  const std::string out = Stdout([] {
    EXPECT_EQ(HDB_Freeze_Task("snap"), 1);
    EXPECT_EQ(HDB_Freeze_Task("snap"), 1);
  });
  EXPECT_TRUE(Contains(out, "Get Freeze Task: snap Success.\n")) << out;
  EXPECT_TRUE(Contains(out, dir_.frz("snap") + " FRZDATA insert data item ok.\n")) << out;
  EXPECT_TRUE(Contains(out, "Insert FreezeData Task: snap Success.\n")) << out;
  const std::string json = R"([{"dev":"A","items":[{"tag":"Ua","val":"it's 231.5"},)"
                           R"({"tag":"Ia","val":"12.04"}]},{"dev":"B","items":[{"tag":"P","val":""}]}])";
  const auto rows = Query(dir_.frz("snap"), "SELECT ID, VALUE, EXT, typeof(EXT), typeof(MS) FROM FRZDATA");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", json, "", "text", "integer"}));

  Snapshots all;
  EXPECT_EQ(HDB_Freeze_Search("snap", nullptr, nullptr, CollectFrz, &all), 1);
  EXPECT_EQ(all.rows, (std::vector<std::string>{"1 " + json, "2 " + json}));
  EXPECT_EQ(all.name, "snap");
  Snapshots first;
  first.stopAfter = 1;
  EXPECT_EQ(HDB_Freeze_Search("snap", nullptr, nullptr, CollectFrz, &first), 1);
  EXPECT_EQ(first.rows.size(), 1u);
  // The rows carry the time at which they were frozen, which lies after this end, so the search
  // succeeds with no rows.
  const OslClock past = Day(1, 0, 0);
  Snapshots none;
  EXPECT_EQ(HDB_Freeze_Search("snap", nullptr, &past, CollectFrz, &none), 1);
  EXPECT_TRUE(none.rows.empty());
}

TEST_F(FreezeStore, TimesOfSearchAreThoseOfTheRows) {
  TFrzTask t = Task("times", 1);
  ASSERT_EQ(HDB_FRZ_TASK_Add(&t), 1);
  for (int s : {0, 1, 2}) {
    TFrzData d;
    memset(&d, 0, sizeof d);
    d.time = At(8, 0, s, 10 * s);
    // Success is 0 here, unlike the HDB_ functions in these tests, which return 1.
    ASSERT_EQ(insertDataItemIntoTaskFrzDbFile("times", &d), 0);  // no body: VALUE NULL
  }
  // Both bounds are inclusive and work in whole seconds. The row at 8:00:01.010 is found although
  // from is 8:00:01.999, and the one at 8:00:02.020 is found although to is 8:00:02.000.
  const OslClock from = At(8, 0, 1, 999), to = At(8, 0, 2);
  std::vector<std::string> seen;
  // It captures nothing, so it converts to a plain function pointer; the vector therefore travels
  // through arg.
  auto collect = [](const char *, TFrzData *d, void *arg) {
    const OslClock c = d->time;
    char text[32];
    snprintf(text, sizeof text, "%d %02d.%03d %s", d->id, c.second, c.millisecond, d->body ? "body" : "null");
    static_cast<std::vector<std::string> *>(arg)->push_back(text);
    return 0;
  };
  EXPECT_EQ(HDB_Freeze_Search("times", &from, &to, collect, &seen), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"2 01.010 null", "3 02.020 null"}));
}

TEST_F(FreezeStore, UnknownTaskStoresNothing) {
  const std::string out = Stdout([] { EXPECT_EQ(HDB_Freeze_Task("never"), 0); });
  EXPECT_EQ(out, "Get Freeze Task: never FAIL!\n");
  EXPECT_EQ(HDB_Update_Freeze_Data("never"), 0);
  EXPECT_TRUE(dir_.files().empty());
  testing::internal::CaptureStderr();
  // The null argument does no harm because the open fails before any row could reach CollectFrz,
  // which would dereference it. The search must not create the missing database either, as the
  // empty directory below confirms.
  EXPECT_EQ(HDB_Freeze_Search("never", nullptr, nullptr, CollectFrz, nullptr), 0);
  EXPECT_TRUE(Contains(testing::internal::GetCapturedStderr(), "Can't open database: "));
  EXPECT_TRUE(dir_.files().empty());
}

TEST_F(FreezeStore, TaskWithoutItemsFreezesAnEmptyArray) {
  TFrzTask t = Task("empty", 1);
  ASSERT_EQ(HDB_FRZ_TASK_Add(&t), 1);
  EXPECT_EQ(Val(g_pTaskDeal->entries[0].rptData), nullptr);
  // Having no report is not an error for a known task: the update still returns 1, and the
  // snapshot stores "[]".
  EXPECT_EQ(HDB_Update_Freeze_Data("empty"), 1);
  EXPECT_EQ(HDB_Freeze_Task("empty"), 1);
  EXPECT_EQ(Query(dir_.frz("empty"), "SELECT VALUE FROM FRZDATA"),
            (std::vector<std::vector<std::string>>{{"[]"}}));
}

TEST_F(FreezeStore, SnapshotsFollowTheHistoryDirectory) {
  // Added while the "frz" directory is missing: the store cannot be made...
  HistoryDir late(false);
  TFrzTask a = Task("late", 1);
  // Adding succeeds even though no store can be made, so the task stays in the table for a later
  // snapshot to retry.
  ASSERT_EQ(HDB_FRZ_TASK_Add(&a), 1);
  EXPECT_TRUE(late.files().empty());
  EXPECT_EQ(HDB_Freeze_Task("late"), 0);
  // ...and once it exists, the next snapshot makes its table.
  fs::create_directory(late.root() / "frz");
  EXPECT_EQ(HDB_Freeze_Task("late"), 1);
  EXPECT_EQ(Rows(late.frz("late")), 1);
  // Pointed elsewhere, snapshots go to the new directory.
  HistoryDir other;
  EXPECT_EQ(HDB_Freeze_Task("late"), 1);
  EXPECT_EQ(Rows(other.frz("late")), 1);
  EXPECT_EQ(Rows(late.frz("late")), 1);
  // Deletion, like the snapshots, acts on the directory set at the moment of the call, here the
  // one of other.
  EXPECT_EQ(deleteAllDataItemOfTaskFrzDbFile("late"), 0);
  EXPECT_EQ(Rows(other.frz("late")), 0);
}

// A clock that jumps to each wake time plus a scripted lateness, and ends
// the scheduler after the script.
class ScriptedClock : public ttu::hdb::FreezeClock {
 public:
  ScriptedClock(int64_t start, std::vector<int64_t> lateness)
      : now_(start), lateness_(std::move(lateness)) {}
  int64_t NowMs() override { return now_; }
  // Each wake time is recorded before the script is checked, so wakes ends up one longer than
  // lateness: the last entry is the sleep that was refused. Negative lateness means waking early.
  bool SleepUntilMs(int64_t t) override {
    wakes.push_back(t);
    if (wakes.size() > lateness_.size()) return false;
    now_ = t + lateness_[wakes.size() - 1];
    return true;
  }
  std::vector<int64_t> wakes;

 private:
  int64_t now_;
  std::vector<int64_t> lateness_;
};

TEST_F(FreezeStore, SchedulerWakesAtMinuteBoundariesAndChecksMinutesItMissed) {
  // Widened before multiplying, since the seconds times 1000 would overflow 32 bits.
  const int64_t t0 = int64_t(Sec(At(10, 0, 30))) * 1000;
  const int64_t minute = 60000, base = t0 - 30000;  // 10:00:00
  TFrzTask every = Task("every", 1), hourly = Task("hourly", 3, nullptr, 0, At(9, 2, 0)),
           off = Task("off", 1);
  off.enable = 0;
  for (TFrzTask *t : {&every, &hourly, &off}) ASSERT_EQ(HDB_FRZ_TASK_Add(t), 1);
  // Passes at 10:00:30, 10:01; woken at 10:04:30 (the minutes 10:02 to 10:04
  // were missed, hourly was due at 10:02); woken early at 10:04:40 (same
  // minute: no pass); 10:05.
  ScriptedClock clock(t0, {0, 150000, -20000, 0});
  Stdout([&] { ttu::hdb::RunFreezeScheduler(1, clock); });
  // 10:05 appears twice because the early wake at 10:04:40 only leads to another sleep until the
  // same boundary. The last entry, 10:06, is where the script ends.
  EXPECT_EQ(clock.wakes, (std::vector<int64_t>{base + minute, base + 2 * minute, base + 5 * minute,
                                               base + 5 * minute, base + 6 * minute}));
  // The three missed minutes yield one snapshot, not three: the four passes are at 10:00:30,
  // 10:01, 10:04:30 and 10:05.
  EXPECT_EQ(Rows(dir_.frz("every")), 4);
  EXPECT_EQ(Rows(dir_.frz("hourly")), 1);
  // 0 and not -1: a disabled task still gets its store and table, but no rows.
  EXPECT_EQ(Rows(dir_.frz("off")), 0);
}

TEST_F(FreezeStore, SchedulerEndsAtOnceWithoutTasks) {
  ScriptedClock clock(0, {0, 0});
  ttu::hdb::RunFreezeScheduler(0, clock);
  EXPECT_TRUE(clock.wakes.empty());
  EXPECT_EQ(TaskEntry_FrzTask(nullptr), nullptr);
}

// A clock a minute further at each wake, without waiting.
class RacingClock : public ttu::hdb::FreezeClock {
 public:
  int64_t NowMs() override { return now_.load(); }
  bool SleepUntilMs(int64_t t) override {
    now_.store(t);
    std::this_thread::yield();
    // Returning false at the 60th wake ends the scheduler. The plain counter is enough because
    // only the scheduler's thread sleeps on this clock.
    return ++wakes_ < 60;
  }

 private:
  std::atomic<int64_t> now_{0};
  int wakes_ = 0;
};

TEST_F(FreezeStore, TasksAddedWhileTheSchedulerRunsAreFrozenWhole) {
  Values() = {{"A/Ua", "1"}, {"B/P", "2"}};
  TMeasDef items[2] = {Meas("A", "Ua"), Meas("B", "P")};
  TFrzTask first = Task("race0", 1, items, 2);
  // One task must be in the table before the thread starts, because the scheduler ends at once
  // when it finds none.
  ASSERT_EQ(HDB_FRZ_TASK_Add(&first), 1);
  RacingClock clock;
  Stdout([&] {
    std::thread scheduler([&] { ttu::hdb::RunFreezeScheduler(0, clock); });
    for (int i = 1; i < HDB_FRZ_TASKS_MAX; ++i) {
      TFrzTask t = Task(("race" + std::to_string(i)).c_str(), 1, items, 2);
      EXPECT_EQ(HDB_FRZ_TASK_Add(&t), 1);
      // Spreads the additions over several scheduler passes, so that some fall while a pass is
      // running.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Joined inside the capture, so the scheduler's output is caught and the thread is finished
    // before the stores are read.
    scheduler.join();
  });
  const std::string whole = R"([{"dev":"A","items":[{"tag":"Ua","val":"1"}]},)"
                            R"({"dev":"B","items":[{"tag":"P","val":"2"}]}])";
  int later = 0;  // snapshots of tasks added while it ran
  for (int i = 0; i < HDB_FRZ_TASKS_MAX; ++i) {
    const auto rows = Query(dir_.frz("race" + std::to_string(i)), "SELECT VALUE FROM FRZDATA");
    if (i > 0) later += static_cast<int>(rows.size());
    // A row with a device, tag or value missing would mean that the scheduler had seen a task
    // before its report was complete.
    for (const auto &row : rows) EXPECT_EQ(row[0], whole) << i;
  }
  // Without this the test could pass with no overlap at all, if the scheduler had ended before any
  // later task was frozen.
  EXPECT_GT(later, 0);
}

// The scheduler's own clock sleeps to the time given (a timer of the
// real-time clock): not sooner, nor much later; a time already passed returns
// at once.
TEST(FreezeClock, SystemClockSleepsUntilTheTimeGiven) {
  ttu::hdb::FreezeClock &clock = ttu::hdb::SystemFreezeClock();
  // One wait is shorter than a second and one is longer, so both the whole seconds and the
  // remainder of the wake time matter.
  for (int64_t ahead : {300, 1300}) {
    const int64_t t = clock.NowMs() + ahead;
    // The duration is taken from the steady clock, which adjustments of the real-time clock don't
    // move.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(clock.SleepUntilMs(t));
    const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - t0)
                           .count();
    EXPECT_GE(clock.NowMs(), t);
    EXPECT_LT(slept, ahead + 1000) << ahead;
  }
  const auto t0 = std::chrono::steady_clock::now();
  // A time already passed must still return true, since false tells the scheduler to end.
  EXPECT_TRUE(clock.SleepUntilMs(clock.NowMs() - 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
}

}  // namespace
