// ttusim's device service: requests with the operator first, answers in the
// canonical order with source and destination exchanged.
#include "sim_fixture.h"

namespace simtest {
namespace {

using namespace std::chrono;
using SimEsdk = SimFixture;

// The rows cover a text token, a number token and a topic prefix, which must come back in front of
// the answer topic.
TEST_F(SimEsdk, DeviceInfoIsAnsweredInTheCanonicalOrder) {
  struct Case {
    const char *topic, *payload, *answerTopic;
  } cases[] = {
      {"app9/get/request/esdk/deviceInfo", R"({"token":"123","timestamp":"t"})",
       "esdk/app9/JSON/get/response/deviceInfo"},
      {"app9/get/request/esdk/deviceInfo", R"({"token":77})", "esdk/app9/JSON/get/response/deviceInfo"},
      {"U/T/app9/get/request/esdk/deviceInfo", R"({"token":"t3"})",
       "U/T/esdk/app9/JSON/get/response/deviceInfo"},
  };
  start();
  peer_->subscribe("esdk/+/JSON/#");
  peer_->subscribe("U/T/esdk/+/JSON/#");
  // The order that must not be used is subscribed too; without this a wrong answer would not reach
  // the peer and the last check would prove nothing.
  peer_->subscribe("esdk/get/response/#");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.payload);
    Json req(cJSON_Parse(c.payload));
    // Points into req, which therefore has to live until the wait is over.
    const cJSON *token = cJSON_GetObjectItem(req.get(), "token");
    peer_->publish(c.topic, c.payload);
    Msg m = peer_->waitTopic(c.answerTopic, seconds(3), [&](const Msg &msg) {
      // Compares the tokens as JSON values, so 77 must return as a number and not as "77". The
      // first two rows share an answer topic, and this also keeps the second from taking the first
      // one's answer.
      return cJSON_Compare(cJSON_GetObjectItem(msg.json().get(), "token"), token, 1);
    });
    ASSERT_FALSE(m.topic.empty()) << sim_.output();
    Json j = m.json();
    EXPECT_EQ(Num(j.get(), {"statusCode"}), 200);
    const cJSON *body = cJSON_GetObjectItem(j.get(), "body");
    for (const char *member : {"vendorId", "serialNumber", "patchVersion", "hardwareModel",
                               "hardwareVersion", "softwareVersion", "esdkVersion", "ESN"})
      EXPECT_FALSE(Str(body, member).empty()) << member;
  }
  // Nothing in the operator-first answer order.
  settle();
  for (const Msg &m : peer_->answers()) EXPECT_EQ(m.topic.find("esdk/get/response"), std::string::npos);
}

TEST_F(SimEsdk, UnknownServicesAndFaults) {
  start({"--fault", "esdk/deviceInfo:drop:1"});
  peer_->subscribe("esdk/+/JSON/#");
  // Must be sent first, as the fault's count of one is used up by the first deviceInfo request.
  peer_->publish("app9/get/request/esdk/deviceInfo", R"({"token":"dropped"})");
  peer_->publish("app9/get/request/esdk/noSuch", R"({"token":"unknown"})");
  peer_->publish("app9/get/request/esdk/deviceInfo", R"({"token":"served"})");
  Msg m = peer_->waitTopic("esdk/app9/JSON/get/response/deviceInfo", seconds(3));
  ASSERT_FALSE(m.topic.empty()) << sim_.output();
  // The first answer on this topic already carries the later token.
  EXPECT_EQ(m.str("token"), "served");
  Json stats = settle();
  // The dropped request still counts as received: 2 received, 1 answered. The unknown service has
  // its own counter.
  EXPECT_EQ(Num(stats.get(), {"services", "esdk/deviceInfo", "received"}), 2);
  EXPECT_EQ(Num(stats.get(), {"services", "esdk/deviceInfo", "answered"}), 1);
  EXPECT_EQ(Num(stats.get(), {"unknown"}), 1);
  EXPECT_EQ(peer_->answers().size(), 1u);
}

}  // namespace
}  // namespace simtest
