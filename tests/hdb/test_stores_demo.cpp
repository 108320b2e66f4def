// The stores demo (examples/stores_demo.c) against a private broker and
// ttusim: every step succeeds and the files it leaves hold its event and
// its snapshot.
#include <signal.h>

#include <string>
#include <vector>

#include "broker.h"
#include "tests/hdb/store_helpers.h"

namespace {

using namespace storetest;

#ifdef STORES_DEMO_PATH
TEST(StoresDemo, RunsAgainstTtusim) {
  ttutest::Broker broker;
  ttutest::Process sim, demo;
  ttutest::StartSim(sim, broker, {"--quiet"});
  HistoryDir dir(false);  // the demo makes "evt" and "frz" itself
  std::vector<std::string> args{broker.address(), "storesDemo", dir.root().string()};
  const std::string emulator = STORES_DEMO_EMULATOR;
  if (emulator.empty()) {
    demo.start(STORES_DEMO_PATH, args);
  } else {
    args.insert(args.begin(), STORES_DEMO_PATH);
    demo.start(emulator, args);
  }
  EXPECT_TRUE(demo.waitFor("stores demo:", std::chrono::seconds(60))) << demo.output();
  EXPECT_EQ(demo.stop(0), 0) << demo.output();
  EXPECT_TRUE(Contains(demo.output(), "stores demo: all steps ok")) << demo.output();
  EXPECT_EQ(Query(dir.evt("demo"), "SELECT CODE, VALUE FROM EVTDATA"),
            (std::vector<std::vector<std::string>>{
                {"12289", R"([{"dev":"demoMeter_1","tag":"Ua","val":"231.5"},)"
                          R"({"dev":"demoMeter_1","tag":"Ia","val":"12.04"}])"}}));
  EXPECT_EQ(Query(dir.frz("demoFreeze"), "SELECT VALUE FROM FRZDATA"),
            (std::vector<std::vector<std::string>>{
                {R"([{"dev":"demoMeter_1","items":[{"tag":"Ua","val":"231.5"},)"
                 R"({"tag":"Ia","val":"12.04"}]}])"}}));
  EXPECT_EQ(sim.stop(SIGTERM), 0) << sim.output();
}
#endif

}  // namespace
