// ttusim's OS management service: keep-alive probes and the recording of
// their answers, and the registration services in its topic order.
#include "sim_fixture.h"

namespace simtest {
namespace {

using namespace std::chrono;
using SimOs = SimFixture;

// False for a missing acknowledgement as well as for one whose "ok" is absent or not true.
bool Ok(const Json &ack) { return ack && cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")); }

// The result points into ack, so the caller must keep ack alive while using it. It is null when
// the report has no entry for app.
const cJSON *ProbesOf(const Json &ack, const char *app) {
  return cJSON_GetObjectItem(cJSON_GetObjectItem(ack.get(), "probes"), app);
}

TEST_F(SimOs, ProbesAnAppAndRecordsItsAnswers) {
  start();
  // Subscribed before the first command so that no probe is sent while nobody listens. The second
  // filter is needed because the prefixed topic has two more levels.
  peer_->subscribe("OS-system/app9/JSON/request/keepAlive");
  peer_->subscribe("U/T/OS-system/app9/JSON/request/keepAlive");
  Json ack = peer_->control(R"({"cmd":"keepalive","app":"app9","token":5})");
  ASSERT_TRUE(Ok(ack)) << sim_.output();
  EXPECT_EQ(Num(ack.get(), {"token"}), 5);
  Msg probe = peer_->waitTopic("OS-system/app9/JSON/request/keepAlive", seconds(3));
  ASSERT_FALSE(probe.topic.empty()) << sim_.output();
  Json p = probe.json();
  EXPECT_EQ(Num(p.get(), {"token"}), 5);
  EXPECT_FALSE(Str(p.get(), "timestamp").empty());

  // Without a token the probes count 1, 2, ...; with a prefix they go to
  // the trans-mode topic.
  EXPECT_EQ(Num(peer_->control(R"({"cmd":"keepalive","app":"app9"})").get(), {"token"}), 1);
  Json prefixed = peer_->control(R"({"cmd":"keepalive","app":"app9","prefix":"U/T"})");
  EXPECT_EQ(Num(prefixed.get(), {"token"}), 2);
  EXPECT_FALSE(peer_->waitTopic("U/T/OS-system/app9/JSON/request/keepAlive", seconds(3)).topic.empty());

  // Four answers follow: tokens 5 and 2 belong to probes, while 99 and the text that is not JSON
  // do not. The probe with token 1 is left unanswered.
  peer_->publish("app9/OS-system/JSON/response/keepAlive",
                 R"({"token":5,"timestamp":"t","statusCode":0,"statusDesc":"OK"})");
  peer_->publish("U/T/app9/OS-system/JSON/response/keepAlive", R"({"token":2})");
  peer_->publish("app9/OS-system/JSON/response/keepAlive", R"({"token":99})");
  peer_->publish("app9/OS-system/JSON/response/keepAlive", "not json");
  settle();
  Json report = peer_->control(R"({"cmd":"keepalives"})");
  const cJSON *r = ProbesOf(report, "app9");
  ASSERT_TRUE(r) << Str(report.get(), "error");
  EXPECT_EQ(Num(r, {"sent"}), 3);
  // Counts every answer from the app, matched or not: 2 matched plus 2 unmatched.
  EXPECT_EQ(Num(r, {"answered"}), 4);
  EXPECT_EQ(Num(r, {"unmatched"}), 2);  // token 99 and the answer without JSON
  const cJSON *answers = cJSON_GetObjectItem(r, "answers");
  ASSERT_EQ(cJSON_GetArraySize(answers), 4);
  EXPECT_EQ(Num(cJSON_GetArrayItem(answers, 0), {"token"}), 5);
  EXPECT_EQ(Str(cJSON_GetArrayItem(answers, 0), "statusDesc"), "OK");
  // An answer that does not parse keeps its place in arrival order as a JSON null.
  EXPECT_TRUE(cJSON_IsNull(cJSON_GetArrayItem(answers, 3)));
}

TEST_F(SimOs, AnswersOfAppsNeverProbedAreOnlyCounted) {
  start();
  ASSERT_TRUE(Ok(peer_->control(R"({"cmd":"keepalive","app":"app9","token":1})")));
  // stray1 answers twice, so the expected 3 shows that messages are counted and not apps, of which
  // there are two.
  for (const char *app : {"stray1", "stray2", "stray1"})
    peer_->publish(std::string(app) + "/OS-system/JSON/response/keepAlive", R"({"token":1})");
  // Text from the peer reaches the log with its control bytes escaped.
  peer_->publish("app9/OS-system/JSON/response/keepAlive", R"({"token":"\u001b[2J"})");
  settle();
  Json report = peer_->control(R"({"cmd":"keepalives"})");
  ASSERT_TRUE(Ok(report));
  // Only app9 was probed, so only it has an entry; the strays add none.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(report.get(), "probes")), 1);
  EXPECT_EQ(Num(ProbesOf(report, "app9"), {"answered"}), 1);
  EXPECT_EQ(Num(report.get(), {"unsolicited"}), 3);
  const std::string out = sim_.output();
  // Both checks are needed: the first shows that the token was logged at all, the second that no
  // raw ESC byte is anywhere in the output.
  EXPECT_NE(out.find("token \\x1B[2J"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST_F(SimOs, RejectsMalformedProbeCommands) {
  start();
  // The last two commands have a valid app, so only the token given as text or the numeric prefix
  // can cause the rejection.
  for (const char *c : {R"({"cmd":"keepalive"})", R"({"cmd":"keepalive","app":""})",
                        R"({"cmd":"keepalive","app":"a","token":"5"})",
                        R"({"cmd":"keepalive","app":"a","prefix":3})"}) {
    Json ack = peer_->control(c);
    EXPECT_FALSE(Ok(ack)) << c;
    EXPECT_FALSE(Str(ack.get(), "error").empty()) << c;
  }
}

TEST_F(SimOs, RegistrationInTheOsTopicOrder) {
  // The rows depend on their order within one simulator: the first registers app9, the second
  // removes it, and the third repeats the removal and so expects statusCode 1. The last adds the
  // trans-mode prefix and a token that is text.
  struct Case {
    const char *topic, *payload, *answerTopic;
    double statusCode;
  } cases[] = {
      {"app9/OS-system/JSON/request/register", R"({"token":3,"body":{"name":"app9"}})",
       "OS-system/app9/JSON/response/register", 0},
      {"app9/OS-system/JSON/request/unRegister", R"({"token":4,"body":{"name":"app9"}})",
       "OS-system/app9/JSON/response/unRegister", 0},
      {"app9/OS-system/JSON/request/unRegister", R"({"token":5,"body":{"name":"app9"}})",
       "OS-system/app9/JSON/response/unRegister", 1},
      {"U/T/app9/OS-system/JSON/request/register", R"({"token":"t6","body":{"name":"x"}})",
       "U/T/OS-system/app9/JSON/response/register", 0},
  };
  start();
  // "+" stands for exactly one level, so this filter does not cover the answers that begin with
  // U/T.
  peer_->subscribe("OS-system/+/JSON/response/#");
  peer_->subscribe("U/T/OS-system/+/JSON/response/#");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.payload);
    Json req(cJSON_Parse(c.payload));
    // Points into req, which therefore has to outlive the wait below.
    const cJSON *token = cJSON_GetObjectItem(req.get(), "token");
    peer_->publish(c.topic, c.payload);
    Msg m = peer_->waitTopic(c.answerTopic, seconds(3), [&](const Msg &msg) {
      Json j = msg.json();
      // Compares type as well as value, so number 3 does not match text "3", and the simulator
      // must return the token as it was sent. Rows two and three share an answer topic and are
      // told apart only by this.
      return cJSON_Compare(cJSON_GetObjectItem(j.get(), "token"), token, 1);
    });
    ASSERT_FALSE(m.topic.empty()) << sim_.output();
    Json j = m.json();
    EXPECT_EQ(Num(j.get(), {"statusCode"}), c.statusCode);
    EXPECT_TRUE(Has(j.get(), "statusDesc"));
  }
  // A status fault answers with a non-zero statusCode and the text.
  ASSERT_TRUE(Ok(peer_->control(
      R"({"cmd":"fault","service":"OS-system/register","mode":"status","arg":"busy"})")));
  peer_->publish("app9/OS-system/JSON/request/register", R"({"token":8,"body":{"name":"y"}})");
  Msg m = peer_->waitTopic("OS-system/app9/JSON/response/register", seconds(3), [](const Msg &msg) {
    // The first row's answer is still collected on this topic; without the token check it would be
    // returned instead of the faulted one.
    return Num(msg.json().get(), {"token"}) == 8;
  });
  ASSERT_FALSE(m.topic.empty());
  EXPECT_EQ(Num(m.json().get(), {"statusCode"}), 1);
  EXPECT_EQ(m.str("statusDesc"), "busy");
}

}  // namespace
}  // namespace simtest
