// ttusim's control topic: acknowledgements, rejected commands, publishing
// as a system app, statistics; and requests that must be ignored.
#include "sim_fixture.h"

namespace simtest {
namespace {

using namespace std::chrono;
using SimControl = SimFixture;

// False both for a missing ack and for one without an "ok" member, since cJSON_IsTrue(null) is
// false. Tests that expect a refusal therefore assert first that the ack came at all.
bool Ok(const Json &ack) { return ack && cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")); }

// All rows run against one simulator, in table order. The accepted fault rows come before "none"
// and "clear", so the zero faults checked at the end speak for the rejected rows that follow them.
TEST_F(SimControl, AcknowledgesOrRejectsEveryCommand) {
  struct Case {
    const char *command;
    bool ok;
    // Empty for the command that has no "cmd" member to echo.
    const char *cmd;    // echoed "cmd"
    const char *error;  // part of the error text
  } cases[] = {
      {R"({"cmd":"fault","service":"version","mode":"drop","count":3})", true, "fault", ""},
      {R"({"cmd":"fault","service":"version","mode":"delay","arg":"25"})", true, "fault", ""},
      {R"({"cmd":"fault","service":"version","mode":"none"})", true, "fault", ""},
      {R"({"cmd":"clear"})", true, "clear", ""},
      {R"({"cmd":"stats"})", true, "stats", ""},
      {R"({"cmd":"publish","topic":"x/y","payload":"z"})", true, "publish", ""},
      {R"({"cmd":"explode"})", false, "explode", "unknown command"},
      {R"({"nocmd":1})", false, "", "cmd"},
      {R"({"cmd":"fault","mode":"drop"})", false, "fault", "service"},
      {R"({"cmd":"fault","service":"version","mode":"melt"})", false, "fault", "melt"},
      {R"({"cmd":"fault","service":"version","mode":"delay"})", false, "fault", "MS"},
      {R"({"cmd":"fault","service":"version","mode":"delay","arg":"soon"})", false, "fault", "soon"},
      {R"({"cmd":"fault","service":"version","mode":"drop","arg":"1"})", false, "fault", "no argument"},
      {R"({"cmd":"fault","service":"version","mode":"drop","count":0})", false, "fault", "count"},
      {R"({"cmd":"fault","service":"version","mode":"drop","count":"2"})", false, "fault", "count"},
      {R"({"cmd":"publish","payload":"z"})", false, "publish", "topic"},
  };
  start();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    Json ack = peer_->control(c.command);
    ASSERT_TRUE(ack) << sim_.output();
    EXPECT_EQ(Ok(ack), c.ok);
    EXPECT_EQ(Str(ack.get(), "cmd"), c.cmd);
    // An accepted row has "" here, which find() matches at position 0 in whatever text there is;
    // the next line is the one that ties the presence of "error" to a refusal.
    EXPECT_NE(Str(ack.get(), "error").find(c.error), std::string::npos) << Str(ack.get(), "error");
    EXPECT_EQ(Has(ack.get(), "error"), !c.ok);
  }
  // A rejected fault command leaves no fault behind.
  Json stats = settle();
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(stats.get(), "faults")), 0);
  // The drop or delay fault of a rejected row would show here: this request goes to the very
  // service those rows named.
  peer_->request(kVersionReq, "after");
  EXPECT_FALSE(answer("after").topic.empty());
}

// A wildcard or empty topic is never published (the broker would drop
// ttusim for it); the command that asked for it is refused.
TEST_F(SimControl, WildcardTopicsAreRefusedAndTheConnectionKept) {
  start();
  // The wildcard moves through the members a topic is built from: topic with text, topic with hex
  // bytes, app, prefix and answerTopic. In the last command the topic itself is plain, so the
  // refusal has to come from answerTopic.
  for (const char *c : {R"({"cmd":"publish","topic":"a/+/b","payload":"z"})",
                        R"({"cmd":"publish","topic":"a/#","hex":"00"})",
                        R"({"cmd":"keepalive","app":"ap+p"})",
                        R"({"cmd":"keepalive","app":"a","prefix":"U/#"})",
                        R"({"cmd":"respond","topic":"x/y","answerTopic":"peer/+"})"}) {
    Json ack = peer_->control(c);
    ASSERT_TRUE(ack) << c << sim_.output();
    EXPECT_FALSE(Ok(ack)) << c;
    // The error text has to quote something, as the log line checked below quotes the topic
    // "a/+/b".
    EXPECT_NE(Str(ack.get(), "error").find('"'), std::string::npos) << c << Str(ack.get(), "error");
  }
  Json report = peer_->control(R"({"cmd":"keepalives"})");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(report.get(), "probes")), 0)
      << "refused probes are not counted";
  peer_->request(kVersionReq, "after");
  EXPECT_FALSE(answer("after").topic.empty());
  const std::string out = sim_.output();
  EXPECT_NE(out.find("ERROR not published: topic \"a/+/b\""), std::string::npos) << out;
  // An answer alone would not prove that the connection was kept, because a client may reconnect
  // and then serve the request; hence the look into the log.
  EXPECT_EQ(out.find("connection lost"), std::string::npos) << out;
}

TEST_F(SimControl, CommandThatIsNotJsonIsRejected) {
  start();
  // Subscribe before publishing, or the acknowledgement could pass before the peer listens for it.
  peer_->subscribe("ttusim/control/ack");
  peer_->publish("ttusim/control", "{nope");
  Msg ack = peer_->waitTopic("ttusim/control/ack", seconds(3));
  // waitTopic() hands back a message with an empty topic when the time runs out.
  ASSERT_FALSE(ack.topic.empty()) << sim_.output();
  Json j = ack.json();
  EXPECT_FALSE(Ok(j));
  // cJSON_IsNull() is false for an absent member, so "cmd" must be there and hold a JSON null.
  EXPECT_TRUE(cJSON_IsNull(cJSON_GetObjectItem(j.get(), "cmd")));
  EXPECT_FALSE(Str(j.get(), "error").empty());
}

TEST_F(SimControl, PublishSendsTextAsIsAndJsonCompactly) {
  start();
  peer_->subscribe("dataCenter/app1/JSON/notify/event/x");
  // Takes in the second topic: + stands for "dc" and # for all that follows "event". The * in that
  // topic is an ordinary character to MQTT. The first topic has "app1" at its second level, so it
  // needs the subscription above.
  peer_->subscribe("+/notify/event/#");
  ASSERT_TRUE(Ok(peer_->control(
      R"({"cmd":"publish","topic":"dataCenter/app1/JSON/notify/event/x","payload":"raw {text"})")));
  ASSERT_TRUE(Ok(peer_->control(
      R"({"cmd":"publish","topic":"dc/notify/event/*/parameter/m/d","payload":{"a": [1, "b"]}})")));
  Msg raw = peer_->waitTopic("dataCenter/app1/JSON/notify/event/x", seconds(3));
  Msg obj = peer_->waitTopic("dc/notify/event/*/parameter/m/d", seconds(3));
  // A string payload goes out as its bare characters, without the JSON quotes.
  EXPECT_EQ(raw.payload, "raw {text");
  // The blanks of the command's {"a": [1, "b"]} are gone, so the object was printed anew and not
  // copied from the command text.
  EXPECT_EQ(obj.payload, R"({"a":[1,"b"]})");
}

TEST_F(SimControl, StatsCountRequestsPerService) {
  // One drop: "a" uses it up, "b" and "c" are answered, which makes 3 received and 2 answered.
  start({"--fault", "version:drop:1"});
  for (const char *t : {"a", "b", "c"}) peer_->request(kVersionReq, t);
  // Arrives on the version topic but counts as invalid only; "received" stays at 3, not 4.
  peer_->publish(kVersionReq, "not json");
  peer_->request("app1/dataCenter/JSON/get/request/nosuch", "u");
  // Waits for the last version request; settle() then covers the ones sent after it before the
  // counters are read.
  ASSERT_FALSE(answer("c").topic.empty()) << sim_.output();
  Json stats = settle();
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/version", "received"}), 3);
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/version", "answered"}), 2);
  EXPECT_EQ(Num(stats.get(), {"invalid"}), 1);
  EXPECT_EQ(Num(stats.get(), {"unknown"}), 1);
}

using SimRequests = SimFixture;

TEST_F(SimRequests, MalformedAndUnknownRequestsAreLoggedNotAnswered) {
  // Each payload breaks one rule on a good topic: not JSON, empty, not an object, an unclosed
  // object, no token, a number as token, null as token.
  const char *bad[] = {
      "not json", "", "[1,2]", R"({"token":"t")", R"({"timestamp":"x","body":[]})",
      R"({"token":5,"body":[]})", R"({"token":null})",
  };
  const char *unknown[] = {
      "app1/dataCenter/JSON/get/request/nosuch",
      "app1/dataCenter/JSON/set/request/version",   // known word, other operator
      "app1/dataCenter/JSON/get/request/version/extra",
      "app1/dataCenter/JSON/get/request",
  };
  start();
  for (const char *p : bad) peer_->publish(kVersionReq, p);
  // Here the payload is well formed and only the topic is wrong, so these count as unknown (4) and
  // the ones above as invalid (7).
  for (const char *t : unknown) peer_->request(t, "u");
  Json stats = settle();
  EXPECT_TRUE(peer_->answers().empty());
  EXPECT_EQ(Num(stats.get(), {"invalid"}), sizeof bad / sizeof bad[0]);
  EXPECT_EQ(Num(stats.get(), {"unknown"}), sizeof unknown / sizeof unknown[0]);
  // A request counts as received by its service only once its payload has been accepted.
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/version", "received"}), 0);
  EXPECT_TRUE(sim_.waitFor("IGNORED app1/dataCenter/JSON/get/request/version", seconds(1)));
  EXPECT_TRUE(sim_.waitFor("UNKNOWN dataCenter service get/nosuch from app1", seconds(1)));
  // Still serving.
  peer_->request(kVersionReq, "fine");
  EXPECT_FALSE(answer("fine").topic.empty()) << sim_.output();
}

}  // namespace
}  // namespace simtest
