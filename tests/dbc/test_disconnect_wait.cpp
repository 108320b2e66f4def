// DBC_disconnect_wait: the connection task and its client are gone when it
// returns 1, within its bound; an exchange under way holds the end up (0 at
// the time-out, 1 once it is over); with no task it neither waits nor leaves
// a request behind that would end the next task.
#include <thread>

#include "dbc_fixture.h"

namespace ttutest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST_F(DbcTest, DisconnectWaitReturnsWithTheTaskAndClientGone) {
  Start();
  TDbcVersion v;
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  const auto t0 = Clock::now();
  ASSERT_EQ(DBC_disconnect_wait(3000), 1);
  EXPECT_LT(ElapsedMs(t0), 1500);
  EXPECT_FALSE(TaskListed("t_dbcMQTT"));
  EXPECT_EQ(DBC_get_runningstate(), 0);
  EXPECT_EQ(get_dbc_client_struct()->hMqtt, nullptr);
  EXPECT_EQ(DBC_get_version(&v, 200), -1);
  EXPECT_EQ(DBC_disconnect_wait(0), 1);  // nothing left to end

  // A new connection afterwards stays up.
  TDbcInitParam p = InitParam(broker.address(), "app1");
  DBC_mqtt_init(&p);
  ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(10)));
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(DBC_get_version(&v, 2000), 0);
  EXPECT_EQ(DBC_disconnect_wait(3000), 1);
}

TEST_F(DbcTest, DisconnectWaitTimesOutWhileAnExchangeHoldsTheClient) {
  Start({"--fault", "version:drop"});
  std::thread caller([] {
    TDbcVersion v;
    EXPECT_EQ(DBC_get_version(&v, 1500), -2);
  });
  std::this_thread::sleep_for(milliseconds(300));  // the exchange is waiting
  auto t0 = Clock::now();
  EXPECT_EQ(DBC_disconnect_wait(200), 0);
  EXPECT_GE(ElapsedMs(t0), 190);
  EXPECT_LT(ElapsedMs(t0), 800);
  EXPECT_TRUE(TaskListed("t_dbcMQTT"));
  t0 = Clock::now();
  EXPECT_EQ(DBC_disconnect_wait(5000), 1);  // once the exchange has given up
  EXPECT_LT(ElapsedMs(t0), 3000);
  EXPECT_FALSE(TaskListed("t_dbcMQTT"));
  caller.join();
}

TEST_F(DbcTest, DisconnectWaitEndsATaskThatCannotConnect) {
  broker.stop();
  TDbcInitParam p = InitParam(broker.address(), "app1");
  DBC_mqtt_init(&p);
  std::this_thread::sleep_for(milliseconds(300));  // into the pause between attempts
  const auto t0 = Clock::now();
  EXPECT_EQ(DBC_disconnect_wait(3000), 1);
  EXPECT_LT(ElapsedMs(t0), 1500);
  EXPECT_FALSE(TaskListed("t_dbcMQTT"));
}

TEST(DbcDisconnectWait, WithoutATaskReturnsAtOnceAndLeavesNoRequest) {
  EXPECT_EQ(DBC_disconnect_wait(0), 1);
  EXPECT_EQ(DBC_disconnect_wait(5000), 1);
  EXPECT_EQ(g_bDBC_Exit_request, 0);
}

}  // namespace
}  // namespace ttutest
