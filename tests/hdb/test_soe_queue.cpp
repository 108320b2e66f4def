// The SOE queues without a broker: ring limits and order, independent and
// late readers, the all-events queue, peeking, the reader table, the copy
// size of each kind, the release of overwritten events and initialisation.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hdb/soe_queue.h"
#include "tests/hdb/soe_helpers.h"

namespace {

using namespace soetest;

// Each test starts from queues that SetUp has initialised, opens its own reader by name and adds
// records through the public calls. Read positions belong to a reader and a queue together, so the
// tests can drain one queue and still count on another. The tests before and after this group use
// plain TEST where initialisation is itself what they check.
class SoeQueue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RDB_SOE_Init(1), 1); }  // receiving mode: no task

  // Consumes what it returns: it reads until the call gives 0, so the handle has nothing unread in
  // that queue afterwards. Other readers keep their own positions.
  static std::vector<std::string> ReadAll(int handle, int queue) {
    std::vector<std::string> names;
    TSoe s;
    while (RTDB_SOE_GetNextSoeItem(handle, queue, &s)) names.push_back(Name(s));
    return names;
  }
};

// Both ends are included: Names("n", 73, 199) gives 127 names, and from equal to to gives one.
std::vector<std::string> Names(const char *prefix, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// Not a fixture test, because SetUp would initialise the queues first. For the same reason it
// holds only in a process where no earlier test has called RDB_SOE_Init.
TEST(SoeQueueBeforeInit, EveryCallGivesZeroAndDropsRecords) {
  TSoe s = Di("d", "n", 1);
  EXPECT_EQ(RTDB_SOE_AddSoeItem(&s), 0);
  EXPECT_EQ(RTDB_SOE_OpenDatabase("r"), 0);
  EXPECT_EQ(RTDB_SOE_CloseDatabase(0), 0);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(0, 0), 0);
  EXPECT_EQ(RTDB_SOE_GetNextSoeItem(0, 0, &s), 0);
  ASSERT_EQ(RDB_SOE_Init(1), 1);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.debugHandle, 0), 0);  // nothing was kept
}

TEST_F(SoeQueue, KeepsTheNewest127Of200InOrder) {
  const uint16_t r = RTDB_SOE_OpenDatabase("reader");
  for (int i = 0; i < 200; ++i) {
    TSoe s = Di("dev", "n" + std::to_string(i), i & 1);
    ASSERT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
  }
  // The count is already capped before the first read: 200 were added, the oldest 73 (n0 to n72)
  // are gone, and 200 - 73 = 127 are left.
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(r, SOE_QUEUE_DI_EVT), 127);
  EXPECT_EQ(ReadAll(r, SOE_QUEUE_DI_EVT), Names("n", 73, 199));
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(r, SOE_QUEUE_DI_EVT), 0);
}

TEST_F(SoeQueue, ReadersAreIndependentAndLateOnesSeeNothingOld) {
  const uint16_t a = RTDB_SOE_OpenDatabase("a");
  for (int i = 0; i < 10; ++i) {
    TSoe s = Di("dev", "n" + std::to_string(i), 1);
    RTDB_SOE_AddSoeItem(&s);
  }
  // Opened after ten records, so its positions start at the newest end: it has 0 unread here and
  // sees only n10, added below.
  const uint16_t late = RTDB_SOE_OpenDatabase("late");
  EXPECT_EQ(RTDB_SOE_OpenDatabase("a"), a);  // an open name gives its handle
  EXPECT_NE(late, a);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(late, SOE_QUEUE_DI_EVT), 0);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(late, SOE_QUEUE_ALL), 0);

  TSoe s = Di("dev", "n10", 1);
  RTDB_SOE_AddSoeItem(&s);
  EXPECT_EQ(ReadAll(late, SOE_QUEUE_DI_EVT), Names("n", 10, 10));
  TSoe first;
  // Reader a has eleven unread, n0 to n10. Taking n0 leaves the ten that are counted after the
  // other reader's reset.
  ASSERT_EQ(RTDB_SOE_GetNextSoeItem(a, SOE_QUEUE_DI_EVT, &first), 1);
  EXPECT_EQ(Name(first), "n0");
  EXPECT_EQ(TSoeQueue_Reset_Event(&g_SOE_DB.queues[SOE_QUEUE_DI_EVT], late), 1);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(a, SOE_QUEUE_DI_EVT), 10);  // untouched by the reset
  EXPECT_EQ(ReadAll(a, SOE_QUEUE_DI_EVT), Names("n", 1, 10));
}

// The records differ in kind and size, and a single reader must get them back in the order of
// adding, across kinds.
TEST_F(SoeQueue, AllEventsQueueInterleavesKindsInOrderEachWithItsSize) {
  const uint16_t r = RTDB_SOE_OpenDatabase("all");
  TSoe records[] = {Di("d", "a", 1), Action("d", "b", 0, 3), Di("d", "c", 0), Union(0x31),
                    Action("d", "e", 1, 1)};
  for (TSoe &s : records) ASSERT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(r, SOE_QUEUE_ALL), 5);
  for (const TSoe &want : records) {
    TSoe got;
    // A filler pattern makes the copy length visible: the first SoeRecordSize bytes must equal the
    // record, and each byte after them must still be 0x5C. Copying a whole TSoe for a shorter kind
    // would overwrite the filler.
    memset(&got, 0x5C, sizeof got);
    ASSERT_EQ(RTDB_SOE_GetNextSoeItem(r, SOE_QUEUE_ALL, &got), 1);
    const size_t n = ttu::hdb::SoeRecordSize(want.kind);
    EXPECT_EQ(memcmp(&got, &want, n), 0) << "kind " << int(want.kind);
    for (size_t i = n; i < sizeof got; ++i)
      ASSERT_EQ(reinterpret_cast<unsigned char *>(&got)[i], 0x5C) << "byte " << i << " of kind "
                                                                 << int(want.kind);
  }
  // The kind queues hold their own records only.
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(r, SOE_QUEUE_DI_EVT), 2);
  // Draining the all-events queue has not moved this reader's positions in the kind queues, so its
  // records there still count as unread.
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(r, SOE_QUEUE_ACTION), 2);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(r, SOE_QUEUE_UNION), 1);
}

// The all-events queue points into the kind queues: it must never hand out
// a slot whose record its own queue has already overwritten.
TEST_F(SoeQueue, AllEventsQueueNeverHandsOutAnOverwrittenRecord) {
  const uint16_t r = RTDB_SOE_OpenDatabase("all");
  for (int i = 0; i < 300; ++i) {
    TSoe s = Di("dev", "n" + std::to_string(i), 1);
    RTDB_SOE_AddSoeItem(&s);
  }
  // With one kind only, the all-events queue can give no more than the DI queue still holds: 300 -
  // 127 = 173, so n173 is the first name.
  EXPECT_EQ(ReadAll(r, SOE_QUEUE_ALL), Names("n", 173, 299));
}

TEST_F(SoeQueue, NewestEventPeeksWithoutAdvancing) {
  const uint16_t r = RTDB_SOE_OpenDatabase("peek");
  TSoeQueue *q = &g_SOE_DB.queues[SOE_QUEUE_ACTION];
  TSoe got;
  EXPECT_EQ(TSoeQueue_GetNewestEvent(q, r, &got), 0);  // nothing unread
  for (int i = 0; i < 3; ++i) {
    TSoe s = Action("d", "n" + std::to_string(i), 1, 2);
    RTDB_SOE_AddSoeItem(&s);
  }
  // Peeking twice must give the same newest record, n2, and the three records stay unread
  // afterwards.
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(TSoeQueue_GetNewestEvent(q, r, &got), 1);
    EXPECT_EQ(Name(got), "n2");
    // The unary plus promotes the field to int, so a failure prints a number even if the field is
    // a character type.
    EXPECT_EQ(+got.extCount, 2);
  }
  EXPECT_EQ(TSoeQueue_GetUnreadEventNum(q, r), 3);
  EXPECT_EQ(TSoeQueue_SearchSoe(q, r), 1);
  // A null output gives 0 although three records are unread.
  EXPECT_EQ(TSoeQueue_GetNewestEvent(q, r, nullptr), 0);
}

TEST_F(SoeQueue, ReaderTableAndArgumentLimits) {
  // A set, so a handle given out twice would make the final size smaller than 16. Initialisation
  // has already taken two entries, and the 14 opened below fill the table.
  std::set<uint16_t> handles{g_SOE_DB.debugHandle, g_SOE_DB.zxdbHandle};
  EXPECT_EQ(g_SOE_DB.debugHandle, 0);
  EXPECT_EQ(g_SOE_DB.zxdbHandle, 1);
  for (int i = 0; i < 14; ++i) handles.insert(RTDB_SOE_OpenDatabase(("r" + std::to_string(i)).c_str()));
  EXPECT_EQ(handles.size(), 16u);
  EXPECT_EQ(RTDB_SOE_OpenDatabase("one-too-many"), SOE_READER_NONE);
  // The table is full, so the entry freed here is the only one the next open can take; it must
  // therefore return 7.
  EXPECT_EQ(RTDB_SOE_CloseDatabase(7), 1);
  EXPECT_EQ(RTDB_SOE_OpenDatabase("reuse"), 7);

  TSoe s = Di("d", "n", 1);
  RTDB_SOE_AddSoeItem(&s);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(7, SOE_QUEUE_DI_EVT), 1);  // reopened: indexes set afresh
  // Handles run from 0 to 15, so 16 is the first one outside the table. The calls below also try
  // queue 4 and handle -1, which must give 0 rather than index past an array.
  EXPECT_EQ(RTDB_SOE_CloseDatabase(16), 0);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(16, 0), 0);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(7, 4), 0);
  EXPECT_EQ(RTDB_SOE_GetNextSoeItem(7, 4, &s), 0);
  EXPECT_EQ(RTDB_SOE_GetNextSoeItem(-1, 0, &s), 0);
  TSoe bad = Di("d", "n", 1);
  bad.kind = 3;
  EXPECT_EQ(RTDB_SOE_AddSoeItem(&bad), 0);  // no record queue of that kind
  EXPECT_EQ(RTDB_SOE_CloseDatabase(7), 1);
  EXPECT_EQ(RTDB_SOE_GetNextSoeItem(7, 0, &s), 0);  // closed
}

// Printing reads through the debug reader that initialisation opens, so the second call reports 0.
// Only its DI position moves: the same three records stay unread for it in the all-events queue.
TEST_F(SoeQueue, PrintUnreadReportsTheDebugReaderAndMarksItsRecordsRead) {
  for (int i = 0; i < 3; ++i) {
    TSoe s = Di("d", "n", 1);
    RTDB_SOE_AddSoeItem(&s);
  }
  testing::internal::CaptureStdout();
  RTDB_SOE_PrintUnread(SOE_QUEUE_DI_EVT);
  RTDB_SOE_PrintUnread(SOE_QUEUE_DI_EVT);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "DI_EVT: 未读事件数目：3 \n\nDI_EVT: 未读事件数目：0 \n\n");
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.debugHandle, SOE_QUEUE_ALL), 3);
}

// The records are printed directly, so no queue has to be initialised. Clock(5, 7) shows up as
// 03:00:05.007 in the expected line.
TEST(SoeRecordPrint, EachKindHasItsLine) {
  TSoe di = Di("sw_1", "yx3", 1);
  di.clock = Clock(5, 7);
  TSoe act = Action("sw_2", "op", 0, 2);
  act.clock = Clock(6, 8);
  TEvent ev{};
  TSoe un;
  memset(&un, 0, sizeof un);
  TSoe_SetEvent(&un, &ev);
  char evLine[64];
  // The union line shows the event's address, which differs from run to run, so the expected text
  // is built here. The cast keeps the low 32 bits, as the eight hexadecimal digits do.
  snprintf(evLine, sizeof evLine, "RTDB_HY_RPT_TYPE: 0x%08X ",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(&ev)));
  testing::internal::CaptureStdout();
  TSoe_Print(&di);
  TSoe_Print(&act);
  TSoe_Print(&un);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "2024-01-02 03:00:05.007 ms :dev=sw_1 name=yx3 val=1 "
            "2024-01-02 03:00:06.008 ms :dev=sw_2 x0 = 0 \nx1 = 10 \n" +
                std::string(evLine));
}

// Counts the frees of the event bodies the test made, through cJSON's hooks.
std::set<void *> *g_bodies;
int g_bodiesFreed = 0;
// Erasing the pointer counts each body once, even if its address is allocated again later. Other
// frees pass through uncounted, and a null g_bodies turns the counting off.
void CountingFree(void *p) {
  if (g_bodies && g_bodies->erase(p)) ++g_bodiesFreed;
  free(p);
}

TEST_F(SoeQueue, OverwritingAUnionSlotReleasesItsEventOnly) {
  std::set<void *> bodies;
  g_bodies = &bodies;
  cJSON_Hooks hooks{malloc, CountingFree};
  // Must come before the first body is created, so that its release goes through CountingFree. The
  // hooks stay installed after this test.
  cJSON_InitHooks(&hooks);
  const uint16_t r = RTDB_SOE_OpenDatabase("union");
  std::vector<TEvent *> events;
  std::vector<cJSON *> order;
  for (int i = 0; i < SOE_UNION_SLOTS; ++i) {
    cJSON *body = cJSON_CreateArray();
    bodies.insert(body);
    order.push_back(body);
    TSoe s = Union(static_cast<uint16_t>(i), body);
    events.push_back(TSoe_GetEvent(&s));
    ASSERT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
  }
  EXPECT_EQ(g_bodiesFreed, 0);  // 512 records fill the 512 slots once
  TSoe got;
  // All 512 slots are filled but 511 records are readable, so the first read gives event 1. Event
  // 0 is out of reach yet still in its slot, and its body is not freed until the slot is written
  // again.
  ASSERT_EQ(RTDB_SOE_GetNextSoeItem(r, SOE_QUEUE_UNION, &got), 1);
  EXPECT_EQ(TSoe_GetEvent(&got), events[1]);  // the oldest kept; the reader gets the pointer only
  TSoe next = Union(999, nullptr);
  ASSERT_EQ(RTDB_SOE_AddSoeItem(&next), 1);  // overwrites the slot of event 0
  EXPECT_EQ(g_bodiesFreed, 1);
  EXPECT_EQ(bodies.count(order[0]), 0u);  // and it was the body of event 0
  // The set is local while the hook stays installed, so the pointer is cleared before the set goes
  // out of scope.
  g_bodies = nullptr;
}

// Takes two sizes, as calloc does, and fails every request.
void *FailingAlloc(size_t, size_t) { return nullptr; }

TEST(SoeQueueInit, FailedInitialisationDoesNotCount) {
  ttu::hdb::SetSoeAllocator(FailingAlloc);
  testing::internal::CaptureStdout();
  EXPECT_EQ(RDB_SOE_Init(1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "初始化本地内存库失败！");
  TSoe s = Di("d", "n", 1);
  EXPECT_EQ(RTDB_SOE_AddSoeItem(&s), 0);
  // Null drops the failing allocator. The next initialisation must then do its full work and
  // report success, which shows that the failed one left no mark of being done.
  ttu::hdb::SetSoeAllocator(nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(RDB_SOE_Init(1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "初始化本地内存库成功. ");
  EXPECT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
}

// The task list is a run of 25-byte entries, each starting with the name; the buffer has room for
// 64. Comparing at most 16 characters also copes with a name that fills its field without a
// terminator.
int TasksNamed(const char *name) {
  std::vector<unsigned char> buf(64 * 25);
  const int bytes = AssembDebugTaskInfo(buf.data());
  int n = 0;
  for (int off = 0; off + 25 <= bytes; off += 25)
    if (strncmp(reinterpret_cast<const char *>(&buf[off]), name, 16) == 0) ++n;
  return n;
}

// The last call asks for receiving mode, yet the task already running is neither ended nor
// doubled: exactly one is listed.
TEST(SoeQueueInit, SecondInitialisationStartsNoSecondTask) {
  EXPECT_EQ(RDB_SOE_Init(0), 1);
  EXPECT_EQ(RDB_SOE_Init(0), 1);
  EXPECT_EQ(RDB_SOE_Init(1), 1);
  EXPECT_EQ(TasksNamed("t_saveSoe"), 1);
}

}  // namespace
