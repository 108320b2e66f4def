// ttusim's data-center version service: answer topic, token, values, envelope.
#include "sim_fixture.h"

namespace simtest {
namespace {

using SimVersion = SimFixture;

// "YYYY-MM-DDTHH:MM:SS.mmm+0800": '#' stands for a digit.
bool IsTimestamp(const std::string &s) {
  // Only the form is checked, so a month of 99 would pass. The offset is literal text, and any
  // other zone fails.
  const std::string shape = "####-##-##T##:##:##.###+0800";
  if (s.size() != shape.size()) return false;
  // The lengths are equal by now, so one index serves both strings. The cast is needed because
  // isdigit() is undefined for negative char values.
  for (size_t i = 0; i < s.size(); ++i)
    if (shape[i] == '#' ? !isdigit(static_cast<unsigned char>(s[i])) : s[i] != shape[i]) return false;
  return true;
}

TEST_F(SimVersion, AnswersWithRequestTokenAndConfiguredValues) {
  start({"--version", "2.3.4", "--compatible", "2.0"});
  peer_->request(kVersionReq, "1700000000_4242");
  Msg m = answer("1700000000_4242");
  // An empty topic means that no answer came; the simulator's own output is then printed to help
  // find out why.
  ASSERT_FALSE(m.topic.empty()) << sim_.output();
  Json j = m.json();
  ASSERT_TRUE(j);
  EXPECT_EQ(Str(j.get(), "version"), "2.3.4");
  EXPECT_EQ(Str(j.get(), "Compatible"), "2.0");
  EXPECT_TRUE(IsTimestamp(Str(j.get(), "timestamp"))) << m.payload;
  EXPECT_FALSE(Has(j.get(), "status"));
  // Envelope members first: token, then timestamp.
  ASSERT_TRUE(j->child && j->child->next);
  // cJSON keeps members in the order of the text, so child is the first member sent and next the
  // second. Looking them up by name would not show the order.
  EXPECT_STREQ(j->child->string, "token");
  EXPECT_STREQ(j->child->next->string, "timestamp");
}

// With no options given, the service must still fill in both values.
TEST_F(SimVersion, DefaultValues) {
  start();
  peer_->request(kVersionReq, "t1");
  Msg m = answer("t1");
  ASSERT_FALSE(m.topic.empty()) << sim_.output();
  EXPECT_EQ(m.str("version"), "1.0.0");
  EXPECT_EQ(m.str("Compatible"), "1.0");
}

// The answer swaps the two application names and turns request into response. Two levels in front
// of them are kept as they came: "u2/t2/app9/dataCenter/..." is answered on
// "u2/t2/dataCenter/app9/...".
TEST_F(SimVersion, AnswerTopicFollowsRequestingAppAndTransPrefix) {
  struct Case {
    const char *request;
    const char *response;
  } cases[] = {
      {"app1/dataCenter/JSON/get/request/version", "dataCenter/app1/JSON/get/response/version"},
      {"other-app/dataCenter/JSON/get/request/version",
       "dataCenter/other-app/JSON/get/response/version"},
      {"USERID/TTUID/app1/dataCenter/JSON/get/request/version",
       "USERID/TTUID/dataCenter/app1/JSON/get/response/version"},
      {"u2/t2/app9/dataCenter/JSON/get/request/version",
       "u2/t2/dataCenter/app9/JSON/get/response/version"},
  };
  start();
  int n = 0;
  for (const Case &c : cases) {
    // A token of its own, tok0 to tok3, ties each answer to its request, since one simulator run
    // serves all the cases.
    std::string token = "tok" + std::to_string(n++);
    peer_->request(c.request, token);
    Msg m = answer(token, std::chrono::seconds(3), c.response);
    EXPECT_FALSE(m.topic.empty()) << c.request << "\n" << sim_.output();
  }
  settle();
  // Exactly one answer per request, none on any other topic.
  for (const Case &c : cases) EXPECT_EQ(peer_->on(c.response).size(), 1u) << c.response;
  // With one answer on each of the four distinct topics, a total of four leaves no room for a
  // stray one.
  EXPECT_EQ(peer_->answers().size(), sizeof cases / sizeof cases[0]);
}

}  // namespace
}  // namespace simtest
