// An app starting everything and stopping it with the calls that wait
// (DBC_disconnect_wait, MQTT_Disconnect_wait, RDB_SOE_Stop) exits clean
// under valgrind: no memory error, nothing definitely or indirectly lost.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "broker.h"

namespace {

std::string TempDir() {
  char pattern[] = "/tmp/ttu_start_stop_XXXXXX";
  const char *made = mkdtemp(pattern);
  return made ? made : "/tmp";
}

TEST(StartStop, ExitsCleanUnderValgrind) {
  ttutest::Broker broker;
  ttutest::Process sim;
  ttutest::StartSim(sim, broker, {"--quiet"});
  ttutest::Process app;
  app.start(VALGRIND_PATH, {"--error-exitcode=1", "--leak-check=full",
                            "--errors-for-leak-kinds=definite,indirect",
                            "--show-leak-kinds=definite,indirect",
                            "--suppressions=" VALGRIND_SUPPRESSIONS, "--num-callers=30",
                            START_STOP_PATH, broker.address(), TempDir()});
  const int status = app.wait(std::chrono::seconds(150));
  const std::string out = app.output();
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("start_stop: every step ok"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR SUMMARY: 0 errors"), std::string::npos) << out;
}

}  // namespace
