// The composite-signal example app reads the GBK sample file and finishes
// with every scene's targets as expected.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "broker.h"

namespace ttutest {
namespace {

TEST(CompositeDemo, ComputesEveryScene) {
#ifndef COMPOSITE_DEMO_PATH
  GTEST_SKIP() << "the example is not built";
#else
  Process demo;
  const std::string emulator = COMPOSITE_DEMO_EMULATOR;
  // No broker is needed: the address argument is not used.
  std::vector<std::string> args{"tcp://127.0.0.1:1", "compositeDemoTest", COMPOSITE_DEMO_DATA};
  if (emulator.empty()) {
    demo.start(COMPOSITE_DEMO_PATH, args);
  } else {
    args.insert(args.begin(), COMPOSITE_DEMO_PATH);
    demo.start(emulator, args);
  }
  const int status = demo.wait(std::chrono::seconds(60));
  const std::string out = demo.output();
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("composite demo finished: every step ok"), std::string::npos) << out;
  EXPECT_NE(out.find("解析配置文件成功!"), std::string::npos) << out;
  EXPECT_NE(out.find("-> trip=1 "), std::string::npos) << out;
  EXPECT_NE(out.find("Uavg=244 overvoltage=1"), std::string::npos) << out;
#endif
}

}  // namespace
}  // namespace ttutest
