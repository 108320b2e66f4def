// Service-call rows without a broker: the request topic of each order, and
// the answer half (status rule, then filler) on a table of answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "answer_cases.h"
#include "mqtt/service_call.h"
#include "ttuapp/mqtt.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/text.h"

namespace {

using namespace ttu::mqtt;
using ttu::wire::Verdict;

TEST(ServiceCall, RequestTopicOfEachOrder) {
  snprintf(THIS_APP_NAME, sizeof THIS_APP_NAME, "app1");
  const ServiceCall canonical{"ccoRouter", "get", "topo", TopicOrder::Canonical, Shape::Object,
                              TokenKind::Number, StatusRule::Code0};
  const ServiceCall os{"OS-system", nullptr, "getRoute", TopicOrder::OsSystem, Shape::Object,
                       TokenKind::Number, StatusRule::Code0};
  const ServiceCall first{"esdk", "set", "ipAddr", TopicOrder::OperatorFirst, Shape::Envelope,
                          TokenKind::Text, StatusRule::Code200};
  const ServiceCall targeted{nullptr, "action", "DBG_ACTION", TopicOrder::OperatorFirst,
                             Shape::Object, TokenKind::Text, StatusRule::TextOk};
  EXPECT_EQ(RequestTopic(canonical), "app1/ccoRouter/JSON/get/request/topo");
  EXPECT_EQ(RequestTopic(os), "app1/OS-system/JSON/request/getRoute");
  EXPECT_EQ(RequestTopic(first), "app1/set/request/esdk/ipAddr");
  EXPECT_EQ(RequestTopic(targeted, "jcApp"), "app1/action/request/jcApp/DBG_ACTION");
  EXPECT_EQ(RequestTopic(targeted), "");  // no target: no topic
  // A row with a peer takes the target into the "%s" of its word, and may
  // name another info level.
  const ServiceCall port{"uartManager", "transparant", "%s/data", TopicOrder::Canonical,
                         Shape::Object, TokenKind::Number, StatusRule::TextOk, nullptr, nullptr,
                         1, "notification"};
  EXPECT_EQ(RequestTopic(port, "RS485-1"), "app1/uartManager/JSON/transparant/notification/RS485-1/data");
  EXPECT_EQ(RequestTopic(port), "");
}

TEST(ServiceCall, AnswerIsJudgedThenFilled) {
  const ServiceCall row{"OS-system", nullptr, "getRoute", TopicOrder::OsSystem, Shape::Object,
                        TokenKind::Number, StatusRule::Code0};
  struct Case {
    const char *answer;
    int result;
    CallOutcome outcome;
    Verdict seen;
  } cases[] = {
      {R"({"statusCode":0,"body":{}})", 1, CallOutcome::Accepted, Verdict::Accepted},
      {R"({"statusCode":1,"statusDesc":"failed"})", 0, CallOutcome::Refused, Verdict::Refused},
      {R"({"statusCode":256})", 0, CallOutcome::Refused, Verdict::Refused},
      {R"({"body":{}})", 1, CallOutcome::Accepted, Verdict::Absent},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    ttu::wire::Json a = ttu::wire::Parse(c.answer);
    Verdict seen = Verdict::Absent;
    CallOutcome how = CallOutcome::NoAnswer;
    const int r = TakeAnswer(row, a.get(),
                             [&](const cJSON *, Verdict v) {
                               seen = v;
                               return AcceptUnlessRefused(nullptr, v);
                             },
                             &how);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(how, c.outcome);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(TakeAnswer(row, a.get(), nullptr), c.result);  // the default filler agrees
  }
}

// The shape of a filler of the service calls to come: members of the
// answer's "body" object into a packed record. The table of hostile answers
// that every data-center row meets is run through the answer half of a call
// in each status rule: nothing lands outside the record, and a call is
// accepted only when its status says success and its body is an object.
#pragma pack(push, 1)
struct SampleRecord {
  char szName[16];
  int32_t nCount;
  char szItems[8][16];
};
#pragma pack(pop)

TEST(ServiceCall, HostileAnswersStayInsideTheFillersRecord) {
  for (const ttutest::StatusStyle style :
       {ttutest::StatusStyle::Code0, ttutest::StatusStyle::Code200, ttutest::StatusStyle::Text}) {
    const ServiceCall row{"OS-system",
                          nullptr,
                          "getSample",
                          TopicOrder::OsSystem,
                          Shape::Object,
                          TokenKind::Number,
                          style == ttutest::StatusStyle::Code0     ? StatusRule::Code0
                          : style == ttutest::StatusStyle::Code200 ? StatusRule::Code200
                                                                   : StatusRule::TextOk};
    for (const ttutest::AnswerCase &c : ttutest::AnswerCases()) {
      SCOPED_TRACE(c.name);
      ttu::wire::Json answer = c.make("1", style);
      ttutest::GuardedBytes out(sizeof(SampleRecord));
      auto *rec = out.as<SampleRecord>();
      CallOutcome how = CallOutcome::NoAnswer;
      const int r = TakeAnswer(
          row, answer.get(),
          [rec](const cJSON *a, Verdict v) {
            const cJSON *body = ttu::wire::Object(a, "body");
            if (v == Verdict::Refused || !body) return 0;
            ttu::wire::CopyMember(rec->szName, body, "name");
            const int n = ttu::wire::CopyStrings(rec->szItems, 8, body, "DevType");
            if (n >= 0) rec->nCount = n;
            return 1;
          },
          &how);
      EXPECT_TRUE(out.intact());
      const bool accepted = c.shape.statusOk && c.shape.bodyObject;
      EXPECT_EQ(r, accepted ? 1 : 0);
      EXPECT_EQ(how, accepted ? CallOutcome::Accepted : CallOutcome::Refused);
    }
  }
}

TEST(ServiceCall, NotRunningSendsNothing) {
  const ServiceCall row{"esdk", "get", "deviceInfo", TopicOrder::OperatorFirst, Shape::Envelope,
                        TokenKind::Text, StatusRule::None};
  bool built = false;
  CallOutcome how = CallOutcome::Accepted;
  EXPECT_EQ(RunServiceCall(row, 100, [&](Request &) { return built = true; }, nullptr, nullptr,
                           &how),
            0);
  EXPECT_FALSE(built);
  EXPECT_EQ(how, CallOutcome::NotRunning);
}

}  // namespace
