// ttusim's framework peers on their own: the state documents of OS-system,
// esdk and the calibration app behind their control commands, the answer
// topics of the calibration app, and the frame log server's checks.
#include "sim_fixture.h"

namespace simtest {
namespace {

using namespace std::chrono;
using SimFrameworkPeers = SimFixture;

// A missing acknowledgement counts as a refusal, so callers that expect success fail without
// reading a null document.
bool Ok(const Json &ack) { return ack && cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")); }

TEST_F(SimFrameworkPeers, DocumentsAreSetOnlyWithTheirOwnType) {
  start();
  // The command is sent as it stands, and ok is the expected verdict. The rows pair a replacement
  // of the same JSON type with one of another type, and add an unknown name and a "set" that is no
  // object.
  struct Case {
    const char *command;
    bool ok;
  } cases[] = {
      {R"({"cmd":"os","set":{"powerStatus":{"status":0}}})", true},
      {R"({"cmd":"os","set":{"powerStatus":[1]}})", false},  // an object stays an object
      {R"({"cmd":"os","set":{"noSuch":{}}})", false},
      {R"({"cmd":"os","set":[1]})", false},
      {R"({"cmd":"esdk","set":{"apn":[]}})", true},
      {R"({"cmd":"calibration","set":{"adjustStatus":""}})", true},
      {R"({"cmd":"calibration","set":{"adjustStatus":1}})", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    Json ack = peer_->control(c.command);
    EXPECT_EQ(Ok(ack), c.ok) << Str(ack.get(), "error");
  }
  // A refused command changes nothing, not even its valid members.
  Json ack = peer_->control(R"({"cmd":"os","set":{"powerStatus":{"status":5},"noSuch":1}})");
  EXPECT_FALSE(Ok(ack));
  // A command without "set" only reads the state. The 0 was put there by the first row of the
  // table; a missing member would give -1.
  ack = peer_->control(R"({"cmd":"os"})");
  EXPECT_EQ(Num(ack.get(), {"state", "powerStatus", "status"}), 0);
  // The acknowledgement is a temporary that lives to the end of the full expression, so the inner
  // pointers stay valid while the array is counted.
  EXPECT_EQ(cJSON_GetArraySize(
                cJSON_GetObjectItem(cJSON_GetObjectItem(peer_->control(R"({"cmd":"esdk"})").get(), "state"), "apn")),
            0);
}

TEST_F(SimFrameworkPeers, OsCommandsAnswerWithSwappedTopics) {
  start();
  // These topics have no operation level between "JSON" and "response", unlike those of the data
  // center, so the filters of the fixture do not match them. The prefixed form needs a filter of
  // its own.
  peer_->subscribe("OS-system/app9/JSON/response/#");
  peer_->subscribe("U/T/OS-system/app9/JSON/response/#");
  peer_->publish("app9/OS-system/JSON/request/getRoute", R"({"token":4,"body":{"interface":"eth0"}})");
  Msg m = peer_->waitTopic("OS-system/app9/JSON/response/getRoute", seconds(3));
  ASSERT_FALSE(m.topic.empty()) << sim_.output();
  Json j = m.json();
  EXPECT_EQ(Num(j.get(), {"token"}), 4);
  EXPECT_EQ(Num(j.get(), {"statusCode"}), 0);
  // The known interface eth0 has exactly one route; its counterpart below is wlan9 with none.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetObjectItem(j.get(), "body"), "route")), 1);
  // Trans-mode levels are kept; an unknown interface has no routes.
  peer_->publish("U/T/app9/OS-system/JSON/request/getRoute", R"({"token":5,"body":{"interface":"wlan9"}})");
  m = peer_->waitTopic("U/T/OS-system/app9/JSON/response/getRoute", seconds(3));
  // The topic is checked first because a missing message would also give a route count of 0.
  ASSERT_FALSE(m.topic.empty()) << sim_.output();
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetObjectItem(m.json().get(), "body"), "route")), 0);
  // A bad clock text is refused.
  peer_->publish("app9/OS-system/JSON/request/setTime", R"({"token":6,"body":{"setTime":"2024-1-2 3:4:5"}})");
  m = peer_->waitTopic("OS-system/app9/JSON/response/setTime", seconds(3));
  EXPECT_EQ(Num(m.json().get(), {"statusCode"}), 1);
}

TEST_F(SimFrameworkPeers, CalibrationAppAnswersUnderAnyName) {
  start();
  // The first level is a wildcard because the answer comes from whatever name the request used,
  // here meterCal and then jc2.
  peer_->subscribe("+/app9/JSON/+/response/#");
  // The request has no "JSON" level and names the calibration app fourth; the answer puts that
  // name first, the asking app second, and adds "JSON".
  peer_->publish("app9/action/request/meterCal/DBG_ACTION", R"({"token":"a1","body":{"nAdjustAcType":4}})");
  Msg m = peer_->waitTopic("meterCal/app9/JSON/action/response/DBG_ACTION", seconds(3));
  ASSERT_FALSE(m.topic.empty()) << sim_.output();
  EXPECT_EQ(m.str("token"), "a1");
  EXPECT_EQ(m.str("status"), "OK");
  peer_->publish("app9/get/request/jc2/DBG_GetCoeff", R"({"token":"c1","body":{}})");
  m = peer_->waitTopic("jc2/app9/JSON/get/response/DBG_GetCoeff", seconds(3));
  ASSERT_FALSE(m.topic.empty());
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(m.json().get(), "body")), 3);
  Json ack = peer_->control(R"({"cmd":"calibration"})");
  const cJSON *adj = cJSON_GetObjectItem(cJSON_GetObjectItem(ack.get(), "state"), "adjustments");
  // Two requests were sent but one adjustment is listed: reading the coefficients is not recorded,
  // the action is. Its "target" is the app name taken from the topic.
  ASSERT_EQ(cJSON_GetArraySize(adj), 1);
  EXPECT_EQ(Str(cJSON_GetArrayItem(adj, 0), "target"), "meterCal");
  EXPECT_EQ(Num(cJSON_GetArrayItem(adj, 0), {"nAdjustAcType"}), 4);
}

TEST_F(SimFrameworkPeers, LogServerChecksEveryFrame) {
  start();
  const char *topic = "app9/set/request/logserver/framelog";
  // A frame is valid when its members are texts, "buff" is whole hex bytes and "len" is the number
  // of those bytes: "6816" goes with "2". The rows fail on one of these points at a time, apart
  // from the two valid ones.
  struct Case {
    const char *body;
    bool valid;
  } cases[] = {
      {R"({"port":"COM1","type":"1","len":"2","buff":"6816"})", true},
      {R"({"port":"COM1","type":"1","len":"0","buff":""})", true},
      {R"({"port":"COM1","type":"1","len":"3","buff":"6816"})", false},  // len is not the byte count
      {R"({"port":"COM1","type":"1","len":"1","buff":"6G"})", false},
      {R"({"port":"COM1","type":1,"len":"2","buff":"6816"})", false},    // not a text
      {R"({"port":"COM1","type":"1","len":"1","buff":"681"})", false},
  };
  int valid = 0;
  for (const Case &c : cases) {
    peer_->publish(topic, std::string(R"({"token": "t","timestamp": "ts","body": )") + c.body + "}");
    // The bool adds 0 or 1, so the expected numbers follow the table when rows are added; just the
    // total of 7 below is fixed. With the present rows valid ends at 2.
    valid += c.valid;
  }
  peer_->publish("U/T/app9/set/request/logserver/framelog",
                 R"({"token": "t2","timestamp": "ts","body": {"port":"P","type":"0","len":"1","buff":"AB"}})");
  // The log server sends no answers to wait for, so this round trip is what shows that all seven
  // frames have been handled.
  settle();
  Json ack = peer_->control(R"({"cmd":"frames","clear":true})");
  EXPECT_EQ(Num(ack.get(), {"count"}), 7);
  // Seven frames less the 2 valid rows and the valid prefixed one leave 4 invalid. The list holds
  // the other three, so the prefixed frame, sent last, is at index 2.
  EXPECT_EQ(Num(ack.get(), {"invalid"}), 7 - valid - 1);
  const cJSON *frames = cJSON_GetObjectItem(ack.get(), "frames");
  ASSERT_EQ(cJSON_GetArraySize(frames), valid + 1);
  EXPECT_EQ(Str(cJSON_GetArrayItem(frames, 0), "app"), "app9");
  EXPECT_EQ(Str(cJSON_GetArrayItem(frames, valid), "token"), "t2");
  // The command with "clear" returned the frames it was about to drop; this second reading finds
  // none left.
  EXPECT_EQ(Num(peer_->control(R"({"cmd":"frames"})").get(), {"count"}), 0);
  EXPECT_TRUE(peer_->answers().empty());  // the log server answers nothing
}

}  // namespace
}  // namespace simtest
