// The example app of the local database runs against ttusim through a
// private broker and finishes with every step ok.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "broker.h"

namespace ttutest {
namespace {

TEST(RdbDemo, RunsAgainstTtusim) {
#ifndef RDB_DEMO_PATH
  GTEST_SKIP() << "the example is not built";
#else
  Broker broker;
  Process sim;
  StartSim(sim, broker);
  Process demo;
  const std::string emulator = RDB_DEMO_EMULATOR;
  std::vector<std::string> args{broker.address(), "rdbDemoTest", RDB_DEMO_DATA};
  if (emulator.empty()) {
    demo.start(RDB_DEMO_PATH, args);
  } else {
    args.insert(args.begin(), RDB_DEMO_PATH);
    demo.start(emulator, args);
  }
  const int status = demo.wait(std::chrono::seconds(60));
  const std::string out = demo.output();
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("rdb demo finished: every step ok"), std::string::npos) << out;
  EXPECT_NE(out.find("5 telemetry (YC), 2 telesignal (YX), 3 settings"), std::string::npos) << out;
  EXPECT_NE(out.find(" breaker at "), std::string::npos) << out;  // the SOE record read back
#endif
}

// The 104 station example: its station file loads, the device list
// registers, values and the changed current-transformer ratio come through.
TEST(Rdb104Demo, RunsAgainstTtusim) {
#if !defined(RDB104_DEMO_PATH) || !defined(RDB_DEMO_DATA)
  GTEST_SKIP() << "the example is not built";
#else
  Broker broker;
  Process sim;
  StartSim(sim, broker);
  Process demo;
  const std::string emulator = RDB104_DEMO_EMULATOR;
  std::vector<std::string> args{broker.address(), "rdb104DemoTest", RDB_DEMO_DATA};
  if (emulator.empty()) {
    demo.start(RDB104_DEMO_PATH, args);
  } else {
    args.insert(args.begin(), RDB104_DEMO_PATH);
    demo.start(emulator, args);
  }
  const int status = demo.wait(std::chrono::seconds(60));
  const std::string out = demo.output();
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("rdb104 demo finished: every step ok"), std::string::npos) << out;
  EXPECT_NE(out.find("list station104: 3 devices; 6 YC, 4 YX, 2 DD, 2 YK, 2 parameters"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("-> demo104Meter_"), std::string::npos) << out;
  EXPECT_NE(out.find("CTRatio now 600"), std::string::npos) << out;
#endif
}

}  // namespace
}  // namespace ttutest
