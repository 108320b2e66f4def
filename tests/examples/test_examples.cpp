// Every example app, run as a user runs it: against a private broker and
// ttusim, to its own exit. Each row names the program, its arguments after
// the broker address, and lines its output must hold; a few rows also look
// at what the app left behind. In a cross build the programs run under the
// emulator.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "broker.h"
#include "ttuapp/osl.h"
#include "tests/hdb/store_helpers.h"

namespace {

// What a row's extra check gets: the history directory the app was given.
using AfterRun = void (*)(const storetest::HistoryDir &history);

struct Example {
  const char *name;               // program in the examples directory
  std::vector<std::string> args;  // after the broker address; "@DATA" the examples
                                  // sources, "@HISTORY" a fresh history directory
  bool sim;                       // needs ttusim
  std::vector<std::string> expect;
  AfterRun after;
};

// The stores demo's event and snapshot, read straight from its files.
void StoresFiles(const storetest::HistoryDir &dir) {
  using storetest::Query;
  EXPECT_EQ(Query(dir.evt("demo"), "SELECT CODE, VALUE FROM EVTDATA"),
            (std::vector<std::vector<std::string>>{
                {"12289", R"([{"dev":"demoMeter_1","tag":"Ua","val":"231.5"},)"
                          R"({"dev":"demoMeter_1","tag":"Ia","val":"12.04"}])"}}));
  EXPECT_EQ(Query(dir.frz("demoFreeze"), "SELECT VALUE FROM FRZDATA"),
            (std::vector<std::vector<std::string>>{
                {R"([{"dev":"demoMeter_1","items":[{"tag":"Ua","val":"231.5"},)"
                 R"({"tag":"Ia","val":"12.04"}]}])"}}));
}

const Example kExamples[] = {
    {"demo_app", {"demoAppTest"}, true,
     {"demo finished: every step ok", "ttuapp @VERSION", "  version ",
      "device information                 ok", "  Ua   = 231.5"},
     nullptr},
    {"framework_demo", {"frameDemo"}, true,
     {"framework demo finished: every step ok", "serial number SIM0000000001, ESN ESN0000000000001",
      "0.0.0.0/0.0.0.0 via 192.168.1.1", "frames at the log server    2"},
     nullptr},
    {"meter_demo", {"meterDemo"}, true,
     {"framework: meter real-time values        ok", "  Ua   = 231.5    quality 0",
      "framework: meter history (total)         ok", "  EQa  = 812.09",
      "meter demo finished: every step ok"},
     nullptr},
    {"soe_demo", {"soeDemoTest"}, true,
     {"soe demo finished: every step ok", "  unread: DI_EVT 1, ACTION 1, all 2",
      "  ACTION soeDemoFeeder_1 overcurrentTrip = 1, 2 extra values",
      "  soeDemoFeeder_1 overcurrentTrip at ", "door still queued, not sent"},
     nullptr},
    {"rdb_demo", {"rdbDemoTest", "@DATA"}, true,
     {"rdb demo finished: every step ok", "5 telemetry (YC), 2 telesignal (YX), 3 settings",
      " breaker at "},  // the SOE record read back
     nullptr},
    {"rdb104_demo", {"rdb104DemoTest", "@DATA"}, true,
     {"rdb104 demo finished: every step ok",
      "list station104: 3 devices; 6 YC, 4 YX, 2 DD, 2 YK, 2 parameters", "-> demo104Meter_",
      "CTRatio now 600"},
     nullptr},
    // No broker is needed: the address argument is not used.
    {"composite_demo", {"compositeDemoTest", "@DATA"}, false,
     {"composite demo finished: every step ok", "解析配置文件成功!", "-> trip=1 ",
      "Uavg=244 overvoltage=1"},
     nullptr},
    {"stores_demo", {"storesDemo", "@HISTORY"}, true, {"stores demo: all steps ok"},
     StoresFiles},
    {"objects_demo", {"objectsDemoTest"}, true,
     {"objects demo finished: every step ok", "  first energy object: OAD ",
      "  value      10 11 12 13"},
     nullptr},
    {"services_cco_demo", {"ccoDemo"}, true,
     {"field demo finished: every step ok", "  000000000008 tei   9",
      "frame relayed to the first meter   ok", "virtual port RS485-2 echo          ok"},
     nullptr},
};

// Test names and failure messages show the program's name.
void PrintTo(const Example &ex, std::ostream *os) { *os << ex.name; }

class ExampleRun : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleRun, FinishesWithEveryStepOk) {
#ifndef TTU_EXAMPLES_DIR
  GTEST_SKIP() << "the examples are not built";
#else
  const Example &ex = GetParam();
  const std::string emulator = TTU_EXAMPLES_EMULATOR;

  ttutest::Broker broker;
  ttutest::Process sim;
  if (ex.sim) ttutest::StartSim(sim, broker, {"--quiet"});
  storetest::HistoryDir history(false);  // the stores demo makes "evt" and "frz" itself

  std::vector<std::string> args{ex.sim ? broker.address() : "tcp://127.0.0.1:1"};
  for (const std::string &a : ex.args)
    args.push_back(a == "@DATA"      ? std::string(TTU_EXAMPLES_DATA)
                   : a == "@HISTORY" ? history.root().string()
                                     : a);
  const std::string program = std::string(TTU_EXAMPLES_DIR) + "/" + ex.name;
  ttutest::Process app;
  if (emulator.empty()) {
    app.start(program, args);
  } else {
    args.insert(args.begin(), program);
    app.start(emulator, args);
  }
  const int status = app.wait(std::chrono::seconds(90));
  const std::string out = app.output();
  EXPECT_EQ(status, 0) << out;
  for (std::string line : ex.expect) {
    const size_t at = line.find("@VERSION");
    if (at != std::string::npos) line.replace(at, 8, ttuapp_version());
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  if (ex.after) ex.after(history);
  if (ex.sim) {
    EXPECT_EQ(sim.stop(SIGTERM), 0) << sim.output();
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
