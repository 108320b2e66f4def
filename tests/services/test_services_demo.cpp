// The field-services example app, run against a private broker and ttusim.
#include <gtest/gtest.h>

#include <chrono>

#include "broker.h"

namespace {

TEST(FieldDemo, RunsAgainstTtusim) {
#ifndef SERVICES_CCO_DEMO
  GTEST_SKIP() << "the example apps are not built";
#else
  ttutest::Broker broker;
  ttutest::Process sim, demo;
  ttutest::StartSim(sim, broker);
  demo.start(SERVICES_CCO_DEMO, {broker.address(), "ccoDemo"});
  EXPECT_TRUE(demo.waitFor("field demo finished", std::chrono::seconds(60))) << demo.output();
  EXPECT_EQ(demo.stop(0), 0) << demo.output();  // signal 0: only wait for the exit
  const std::string out = demo.output();
  EXPECT_NE(out.find("field demo finished: every step ok"), std::string::npos) << out;
  EXPECT_NE(out.find("  000000000008 tei   9"), std::string::npos) << out;
  EXPECT_NE(out.find("frame relayed to the first meter   ok"), std::string::npos) << out;
  EXPECT_NE(out.find("virtual port RS485-2 echo          ok"), std::string::npos) << out;
  EXPECT_EQ(sim.stop(), 0) << sim.output();
#endif
}

}  // namespace
