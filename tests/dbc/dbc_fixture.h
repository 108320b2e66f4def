// A data-center client connected through a private broker to ttusim.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "broker.h"
#include "init_param.h"
#include "peer.h"
#include "tasks.h"
#include "ttuapp/dbc.h"
#include "wait.h"

namespace ttutest {

inline long long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

class DbcTest : public ::testing::Test {
 protected:
  // Starts ttusim with extra options and the client under the app name.
  void Start(const std::vector<std::string> &simArgs = {}, const char *app = "app1",
             int debug = 0) {
    StartSim(sim, broker, simArgs);
    TDbcInitParam p = InitParam(broker.address(), app, debug);
    DBC_mqtt_init(&p);
    ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, std::chrono::seconds(10)));
  }

  // Sends a control command to ttusim and waits for its acknowledgement.
  void Control(const std::string &json) {
    if (!control) {
      control = std::make_unique<Peer>(broker.address(), "test-control");
      control->subscribe("ttusim/control/ack");
    }
    control->clear();
    control->publish("ttusim/control", json);
    ASSERT_TRUE(control->waitFor("ttusim/control/ack", nullptr, std::chrono::seconds(5)));
  }

  Broker broker;
  Process sim;
  std::unique_ptr<Peer> control;
};

}  // namespace ttutest
