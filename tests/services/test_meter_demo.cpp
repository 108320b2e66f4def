// The meter demo (examples/meter_demo.c) against ttusim on a private
// broker: it seeds one meter through the data-center client and reads its
// real-time and history values back through the framework.
#include <gtest/gtest.h>

#include <chrono>

#include "broker.h"

namespace {

TEST(MeterDemo, ReadsOneMeterAgainstTtusim) {
#ifndef TTU_METER_DEMO
  GTEST_SKIP() << "the demo is not built for this host";
#else
  ttutest::Broker broker;
  ttutest::Process sim;
  ttutest::StartSim(sim, broker);
  ttutest::Process demo;
  demo.start(TTU_METER_DEMO, {broker.address(), "meterDemo"});
  ASSERT_TRUE(demo.waitFor("meter demo finished", std::chrono::seconds(60))) << demo.output();
  EXPECT_EQ(demo.stop(0), 0) << demo.output();  // signal 0: wait for its own exit
  const std::string out = demo.output();
  EXPECT_NE(out.find("framework: meter real-time values        ok"), std::string::npos) << out;
  EXPECT_NE(out.find("  Ua   = 231.5    quality 0"), std::string::npos) << out;
  EXPECT_NE(out.find("framework: meter history (total)         ok"), std::string::npos) << out;
  EXPECT_NE(out.find("  EQa  = 812.09"), std::string::npos) << out;
  EXPECT_NE(out.find("meter demo finished: every step ok"), std::string::npos) << out;
#endif
}

}  // namespace
