// The framework demo, run as an app would run it against ttusim: identity,
// one OS query and two monitored frames, each step reported ok.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "broker.h"

namespace {

TEST(FrameworkDemo, RunsAgainstTtusim) {
#ifndef FRAMEWORK_DEMO_PATH
  GTEST_SKIP() << "framework_demo is not built";
#else
  ttutest::Broker broker;
  ttutest::Process sim;
  ttutest::StartSim(sim, broker, {"--quiet"});
  ttutest::Process demo;
  demo.start(FRAMEWORK_DEMO_PATH, {broker.address(), "frameDemo"});
  ASSERT_TRUE(demo.waitFor("framework demo finished", std::chrono::seconds(30))) << demo.output();
  EXPECT_EQ(demo.stop(0), 0) << demo.output();
  const std::string out = demo.output();
  EXPECT_NE(out.find("framework demo finished: every step ok"), std::string::npos) << out;
  EXPECT_NE(out.find("serial number SIM0000000001, ESN ESN0000000000001"), std::string::npos) << out;
  EXPECT_NE(out.find("0.0.0.0/0.0.0.0 via 192.168.1.1"), std::string::npos) << out;
  EXPECT_NE(out.find("frames at the log server    2"), std::string::npos) << out;
#endif
}

}  // namespace
