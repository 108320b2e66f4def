// Fixture of the ttusim integration tests: a private broker, one ttusim and
// a raw peer subscribed to every data-center answer.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "broker.h"
#include "peer.h"

namespace simtest {

using ttutest::Json;
using ttutest::Peer;
using Msg = ttutest::Message;

constexpr const char *kVersionReq = "app1/dataCenter/JSON/get/request/version";
constexpr const char *kVersionResp = "dataCenter/app1/JSON/get/response/version";

class SimFixture : public ::testing::Test {
 protected:
  void start(const std::vector<std::string> &args = {}) {
    ttutest::StartSim(sim_, broker_, args);
    connectPeer();
  }
  // Every test ends with a clean stop, so a crash or a sanitizer report in
  // ttusim fails the test that caused it.
  void TearDown() override {
    peer_.reset();
    if (sim_.running()) {
      EXPECT_EQ(sim_.stop(SIGTERM), 0) << sim_.output();
    }
  }
  void connectPeer() {
    peer_.reset();
    peer_ = std::make_unique<Peer>(broker_.address(), "simpeer");
    peer_->subscribe("dataCenter/+/JSON/+/response/#");
    peer_->subscribe("+/+/dataCenter/+/JSON/+/response/#");
  }
  // A control round trip: ttusim handles messages in order, so once the ack
  // is here every immediate answer to earlier requests has arrived too.
  Json settle() {
    Json ack = peer_->control(R"({"cmd":"stats"})");
    EXPECT_TRUE(ack) << sim_.output();
    return ack;
  }
  Msg answer(const std::string &token, std::chrono::milliseconds timeout = std::chrono::seconds(3),
             const std::string &topic = kVersionResp) {
    return peer_->waitTopic(topic, timeout, [&](const Msg &m) { return m.str("token") == token; });
  }

  ttutest::Broker broker_;
  ttutest::Process sim_;
  std::unique_ptr<Peer> peer_;
};

// Number member of a JSON object by dotted path, -1 when missing.
inline double Num(const cJSON *root, std::initializer_list<const char *> path) {
  const cJSON *v = root;
  for (const char *p : path) v = cJSON_GetObjectItemCaseSensitive(v, p);
  return cJSON_IsNumber(v) ? v->valuedouble : -1;
}

inline std::string Str(const cJSON *root, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(root, name);
  return cJSON_IsString(v) ? v->valuestring : "";
}

inline bool Has(const cJSON *root, const char *name) {
  return cJSON_GetObjectItemCaseSensitive(root, name) != nullptr;
}

}  // namespace simtest
