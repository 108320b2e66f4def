// ttusim's programmable responder: answer topics of the request orders,
// JSON, A-XDR and raw answers, tokens, delays, counts, precedence over the
// modules, and its commands' validation.
#include "sim_fixture.h"

namespace simtest {
namespace {

using namespace std::chrono;

// Programs the simulator with answer rules at run time and checks what it sends back. A test gives
// a rule through the control channel, publishes a matching request, and compares the topic, token
// and payload of the answer. Where the absence of an answer is the point, the test lets things
// settle and reads the statistics, in which a rule has an entry named "responder/" plus its topic.
// Rules stay in force until they are used up or removed, so the order of steps within a test
// matters.
class SimResponder : public SimFixture {
 protected:
  void startListening() {
    // The three filters take the request shapes used here: app9/peer/..., U/T/app9/peer/... with
    // two levels in front, and app9/get/request/peer/... with the operator first. The peer then
    // subscribes to where the answers go, which begin with peer/ or U/T/peer/.
    start({"--listen", "+/peer/#", "--listen", "+/+/+/peer/#", "--listen", "+/get/request/peer/#"});
    peer_->subscribe("peer/#");
    peer_->subscribe("U/T/peer/#");
  }
  // rule is the text of the command's members without braces. A failed ASSERT in here returns from
  // this helper alone; the calling test runs on.
  void respond(const std::string &rule) {
    Json ack = peer_->control(R"({"cmd":"respond",)" + rule + "}");
    ASSERT_TRUE(ack && cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")))
        << rule << " " << (ack ? Str(ack.get(), "error") : "no ack");
  }
};

TEST_F(SimResponder, AnswerTopicOfEveryRequestOrder) {
  // The answer topic swaps the two names and turns request into response. With prefixLevels 2 the
  // first two levels stay put, so U/T/app9/peer becomes U/T/peer/app9. The A-XDR topic has no
  // request word, so just the names change. A given answerTopic replaces the derived one.
  struct Case {
    const char *rule;  // members after "topic"
    const char *request, *answer;
  } cases[] = {
      {"", "app9/peer/JSON/get/request/q", "peer/app9/JSON/get/response/q"},
      {"", "app9/peer/JSON/request/cmd", "peer/app9/JSON/response/cmd"},        // OS order
      {"", "app9/get/request/peer/w/x", "peer/app9/JSON/get/response/w/x"},      // operator first
      {"", "app9/peer/A-XDR", "peer/app9/A-XDR"},
      {R"(,"prefixLevels":2)", "U/T/app9/peer/JSON/set/request/q", "U/T/peer/app9/JSON/set/response/q"},
      {R"(,"answerTopic":"peer/elsewhere")", "app9/peer/JSON/get/request/z", "peer/elsewhere"},
  };
  startListening();
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.request);
    // The rule's topic is the request topic itself, without wildcards. The rules pile up over the
    // loop, but the topics differ, so one case cannot be answered by the rule of another.
    respond(std::string(R"("topic":")") + c.request + "\"" + c.rule);
    const std::string token = "tok" + std::to_string(n++);
    peer_->request(c.request, token);
    EXPECT_FALSE(answer(token, seconds(3), c.answer).topic.empty()) << sim_.output();
  }
}

TEST_F(SimResponder, JsonAnswers) {
  startListening();
  // Token and timestamp first, then the rule's members; echo copies the body.
  respond(R"("topic":"app9/peer/JSON/get/request/a","json":{"v":1,"s":"x"},"echo":true)");
  // The token is a number here, where the other JSON requests send a string, so copying must not
  // depend on its type.
  peer_->publish("app9/peer/JSON/get/request/a", R"({"token":17,"body":{"who":3}})");
  Msg m = peer_->waitTopic("peer/app9/JSON/get/response/a", seconds(3));
  ASSERT_FALSE(m.topic.empty()) << sim_.output();
  Json j = m.json();
  std::vector<std::string> names;
  // cJSON keeps members in the order of the text, so walking the list checks their order as well
  // as their presence.
  for (const cJSON *c = j->child; c; c = c->next) names.push_back(c->string);
  EXPECT_EQ(names, (std::vector<std::string>{"token", "timestamp", "v", "s", "body"}));
  EXPECT_EQ(Num(j.get(), {"token"}), 17);
  EXPECT_EQ(Num(j.get(), {"body", "who"}), 3);

  // A given token replaces the request's; null leaves it out.
  respond(R"("topic":"app9/peer/JSON/get/request/b","token":"other")");
  peer_->request("app9/peer/JSON/get/request/b", "mine");
  EXPECT_FALSE(answer("other", seconds(3), "peer/app9/JSON/get/response/b").topic.empty());
  respond(R"("topic":"app9/peer/JSON/get/request/c","token":null,"json":{"k":1})");
  peer_->request("app9/peer/JSON/get/request/c", "mine");
  // Without a token the answer cannot be matched by one, so it is awaited by topic. That works
  // because the topic is used just once.
  Msg c = peer_->waitTopic("peer/app9/JSON/get/response/c", seconds(3));
  ASSERT_FALSE(c.topic.empty());
  EXPECT_FALSE(Has(c.json().get(), "token"));
  // Raw text goes out as it is.
  respond(R"("topic":"app9/peer/JSON/get/request/d","raw":"not {json")");
  peer_->request("app9/peer/JSON/get/request/d", "mine");
  EXPECT_EQ(peer_->waitTopic("peer/app9/JSON/get/response/d", seconds(3)).payload, "not {json");
}

TEST_F(SimResponder, AxdrAnswersCarryTheToken) {
  // The rule's bytes are 04 00 00 AA, and the token fills the second and third, low byte first. A
  // request 05 34 12 gives 04 34 12 AA, and the rule's token 7 gives 07 00. The JSON token "513"
  // is 2 * 256 + 1, hence 01 02. A one-byte request has no token, and the zeros stay.
  struct Case {
    const char *rule;
    // The strings are built with explicit lengths because the bytes may include zero, which would
    // otherwise end the text early.
    std::string request;
    std::string answer;
  } cases[] = {
      {"", std::string("\x05\x34\x12", 3), std::string("\x04\x34\x12\xAA", 4)},
      {R"(,"token":7)", std::string("\x05\x34\x12", 3), std::string("\x04\x07\x00\xAA", 4)},
      {"", R"({"token":"513"})", std::string("\x04\x01\x02\xAA", 4)},
      {"", std::string("\x05", 1), std::string("\x04\x00\x00\xAA", 4)},  // no token to copy
  };
  startListening();
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    const std::string topic = "app9/peer/A-XDR/" + std::to_string(n++);
    respond(R"("topic":")" + topic + R"(","axdr":"040000AA")" + c.rule);
    peer_->publish(topic, c.request);
    // n was already raised when the request topic was built, so n - 1 is the number of this case.
    Msg m = peer_->waitTopic("peer/app9/A-XDR/" + std::to_string(n - 1), seconds(3));
    ASSERT_FALSE(m.topic.empty()) << sim_.output();
    EXPECT_EQ(m.payload, c.answer);
  }
}

TEST_F(SimResponder, DelayCountDropAndPrecedence) {
  startListening();
  respond(R"("topic":"app9/peer/JSON/get/request/slow","delay":200)");
  const auto t0 = steady_clock::now();
  peer_->request("app9/peer/JSON/get/request/slow", "s");
  Msg slow = answer("s", seconds(3), "peer/app9/JSON/get/response/slow");
  ASSERT_FALSE(slow.topic.empty());
  // t0 is taken before the request is sent, so travel time can only lengthen the span. The limit
  // allows 10 ms less than the delay of 200.
  EXPECT_GE(slow.at - t0, milliseconds(190));

  // Rules come before the services: the data center's version is answered by
  // the rule, twice, then by the data center again.
  respond(R"("topic":"+/dataCenter/JSON/get/request/version","json":{"version":"9.9"},"count":2)");
  for (const char *t : {"v1", "v2", "v3"}) peer_->request(kVersionReq, t);
  EXPECT_EQ(answer("v1").str("version"), "9.9");
  EXPECT_EQ(answer("v2").str("version"), "9.9");
  // The count of 2 was used up by v1 and v2, so the rule no longer applies and the service answers
  // with its own version.
  EXPECT_EQ(answer("v3").str("version"), "1.0.0");

  // A drop rule keeps the service from answering at all.
  respond(R"("topic":"app1/dataCenter/JSON/get/request/version","drop":true)");
  peer_->request(kVersionReq, "v4");
  Json stats = settle();
  // The three answers are those to v1, v2 and v3, so v4 added none. The statistics then show that
  // the drop rule did take the request, which rules out that it got lost.
  EXPECT_TRUE(peer_->on(kVersionResp).size() == 3);
  EXPECT_EQ(Num(stats.get(), {"services", "responder/app1/dataCenter/JSON/get/request/version",
                              "received"}),
            1);

  // Removing the rule restores the service.
  Json ack = peer_->control(R"({"cmd":"unrespond","topic":"app1/dataCenter/JSON/get/request/version"})");
  EXPECT_EQ(Num(ack.get(), {"removed"}), 1);
  peer_->request(kVersionReq, "v5");
  EXPECT_FALSE(answer("v5").topic.empty());
  // Without a topic the command removes the rules that remain. The version rule is used up and the
  // drop rule was just removed, so the slow rule is the one left.
  ack = peer_->control(R"({"cmd":"unrespond"})");
  EXPECT_EQ(Num(ack.get(), {"removed"}), 1);  // the slow rule
}

TEST_F(SimResponder, CommandsAreValidated) {
  start();
  // Among the malformed values, "0G" holds a character that is no hex digit and "012" has an odd
  // number of digits. One command gives both json and raw, which are two contents for one answer.
  const char *bad[] = {
      R"({"cmd":"respond"})",
      R"({"cmd":"respond","topic":""})",
      R"({"cmd":"respond","topic":"a/b","json":[1]})",
      R"({"cmd":"respond","topic":"a/b","axdr":"0G"})",
      R"({"cmd":"respond","topic":"a/b","axdr":"012"})",
      R"({"cmd":"respond","topic":"a/b","json":{},"raw":"x"})",
      R"({"cmd":"respond","topic":"a/b","drop":false})",
      R"({"cmd":"respond","topic":"a/b","delay":-1})",
      R"({"cmd":"respond","topic":"a/b","count":0})",
      R"({"cmd":"respond","topic":"a/b","prefixLevels":1.5})",
      R"({"cmd":"respond","topic":"a/b","echo":1})",
      R"({"cmd":"respond","topic":"a/b","answerTopic":""})",
      R"({"cmd":"respond","topic":"a/b","answerTopic":"a/#"})",
      R"({"cmd":"respond","topic":"+/peer/#","answerTopic":"x/peer/y"})",  // answers itself
      R"({"cmd":"unrespond","topic":5})",
      R"({"cmd":"publish","topic":"a/b","hex":"0"})",
  };
  for (const char *c : bad) {
    Json ack = peer_->control(c);
    ASSERT_TRUE(ack);
    EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok"))) << c;
    EXPECT_FALSE(Str(ack.get(), "error").empty()) << c;
  }
  // No rule was left behind by the rejected commands.
  Json stats = settle();
  // rfind with position 0 can match at the start of the name and nowhere else, so it returns 0
  // exactly for names beginning with "responder/".
  for (const cJSON *s = cJSON_GetObjectItem(stats.get(), "services")->child; s; s = s->next)
    EXPECT_NE(std::string(s->string).rfind("responder/", 0), 0u) << s->string;
}

// An answer on a topic of the rule's own filter would be taken as a request
// again, without end: such requests are left unanswered.
TEST_F(SimResponder, AnswerTheRuleWouldTakeAgainIsNotSent) {
  startListening();
  respond(R"("topic":"+/peer/#","json":{"Timestamp":"mine"})");
  peer_->publish("app9/peer/JSON/get/request/q", R"({"token":"a"})");
  // The answer to app9 goes to peer/app9/..., which +/peer/# does not match. Here both names are
  // peer, so swapping them changes nothing and the answer would match the filter again.
  peer_->publish("peer/peer/JSON/get/request/q", R"({"token":"b"})");
  Msg m = peer_->waitTopic("peer/app9/JSON/get/response/q", seconds(3));
  ASSERT_FALSE(m.topic.empty()) << sim_.output();
  // Members differing from the envelope's only in case are kept beside them.
  Json j = m.json();
  EXPECT_EQ(Str(j.get(), "Timestamp"), "mine");
  EXPECT_FALSE(Str(j.get(), "timestamp").empty());
  Json stats = settle();
  // Both requests were taken, one was answered. Had an answer been taken as a request, received
  // would be above 2.
  EXPECT_EQ(Num(stats.get(), {"services", "responder/+/peer/#", "received"}), 2);
  EXPECT_EQ(Num(stats.get(), {"services", "responder/+/peer/#", "answered"}), 1);
  EXPECT_TRUE(peer_->on("peer/peer/JSON/get/response/q").empty());
}

TEST_F(SimResponder, PublishesBytes) {
  start();
  peer_->subscribe("x/app1/A-XDR/get/request");
  Json ack = peer_->control(R"({"cmd":"publish","topic":"x/app1/A-XDR/get/request","hex":"05ff00"})");
  ASSERT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));
  // The expected bytes end in a zero, so the length 3 is given explicitly; this also catches a
  // payload cut short at the zero.
  EXPECT_EQ(peer_->waitTopic("x/app1/A-XDR/get/request", seconds(3)).payload,
            std::string("\x05\xff\x00", 3));
}

}  // namespace
}  // namespace simtest
