// RDB_SOE_Stop: the forwarding task ends between two records, idle, while
// the client is away, or after the record it is sending (0 at a shorter
// time-out, 1 once that exchange is over); the records left stay queued and
// a later RDB_SOE_Init sends them.
#include <thread>

#include "tests/dbc/dbc_fixture.h"
#include "tests/hdb/soe_helpers.h"

namespace ttutest {
namespace {

using namespace soetest;
using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

int Unread(int queue) { return RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, queue); }

TEST_F(DbcTest, SoeStopEndsTheIdleTaskAndInitStartsItAgain) {
  Start();
  testing::internal::CaptureStdout();
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  TSoe first = Di("sw_1", "yx1", 1, 1);
  ASSERT_EQ(RTDB_SOE_AddSoeItem(&first), 1);
  ASSERT_TRUE(WaitUntil([] { return Unread(SOE_QUEUE_DI_EVT) == 0; }, seconds(5)));
  const auto t0 = SteadyClock::now();
  ASSERT_EQ(RDB_SOE_Stop(2000), 1);
  EXPECT_LT(ElapsedMs(t0), 500);
  EXPECT_FALSE(TaskListed("t_saveSoe"));
  EXPECT_EQ(RDB_SOE_Stop(0), 1);

  // Added while stopped: kept, and sent once the task runs again.
  TSoe later = Di("sw_1", "yx2", 0, 2);
  ASSERT_EQ(RTDB_SOE_AddSoeItem(&later), 1);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(Unread(SOE_QUEUE_DI_EVT), 1);
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  EXPECT_TRUE(WaitUntil([] { return Unread(SOE_QUEUE_DI_EVT) == 0; }, seconds(5)));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Save DI Soe: dev=sw_1 name=yx2 state=0 \n"), std::string::npos) << out;
  EXPECT_EQ(RDB_SOE_Stop(2000), 1);
}

TEST_F(DbcTest, SoeStopEndsTheTaskWaitingForTheConnection) {
  Start();
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  broker.stop();
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 0; }, seconds(5)));
  TSoe soe = Action("sw_2", "op", 1, 1);
  ASSERT_EQ(RTDB_SOE_AddSoeItem(&soe), 1);
  std::this_thread::sleep_for(milliseconds(200));
  const auto t0 = SteadyClock::now();
  ASSERT_EQ(RDB_SOE_Stop(2000), 1);
  EXPECT_LT(ElapsedMs(t0), 500);
  EXPECT_FALSE(TaskListed("t_saveSoe"));
  EXPECT_EQ(Unread(SOE_QUEUE_ACTION), 1);
}

TEST_F(DbcTest, SoeStopWaitsForTheRecordBeingSent) {
  Start({"--fault", "setSOE:delay=700"});
  testing::internal::CaptureStdout();
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  for (int i = 1; i <= 3; ++i) {
    TSoe soe = Di("sw_3", ("yx" + std::to_string(i)).c_str(), 1, i);
    ASSERT_EQ(RTDB_SOE_AddSoeItem(&soe), 1);
  }
  std::this_thread::sleep_for(milliseconds(200));  // the first exchange is waiting
  auto t0 = SteadyClock::now();
  EXPECT_EQ(RDB_SOE_Stop(100), 0);
  EXPECT_LT(ElapsedMs(t0), 400);
  EXPECT_TRUE(TaskListed("t_saveSoe"));
  t0 = SteadyClock::now();
  EXPECT_EQ(RDB_SOE_Stop(3000), 1);
  EXPECT_LT(ElapsedMs(t0), 1500);
  EXPECT_FALSE(TaskListed("t_saveSoe"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("name=yx1 "), std::string::npos) << out;
  EXPECT_EQ(out.find("name=yx2 "), std::string::npos) << out;  // ended after the first
  EXPECT_EQ(Unread(SOE_QUEUE_DI_EVT), 2);
}

TEST(SoeStop, WithoutTheTaskReturnsAtOnce) {
  EXPECT_EQ(RDB_SOE_Stop(0), 1);
  ASSERT_EQ(RDB_SOE_Init(1), 1);  // receiving mode: no forwarding task
  EXPECT_EQ(RDB_SOE_Stop(1000), 1);
  EXPECT_EQ(RDB_SOE_Init(0), 1);  // stays in receiving mode
  EXPECT_FALSE(TaskListed("t_saveSoe"));
}

}  // namespace
}  // namespace ttutest
