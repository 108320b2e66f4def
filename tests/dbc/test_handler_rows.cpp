// Every row of the handler table against the table of hostile answers,
// without a broker: each answer goes through the dispatcher to a caller
// attached with its token and a record between guard bytes. Nothing may be
// written outside the record, an answer without the caller's token must not
// reach it, and the result must be the one the row's rule gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "answer_cases.h"
#include "handler_rows.h"
#include "dbc/exchange.h"
#include "ttuapp/dbc.h"

namespace ttutest {
namespace {

bool Accepted(Rule rule, const AnswerShape &a) {
  switch (rule) {
    case Rule::Status:
    case Rule::StatusRecord:
      return a.statusOk;
    case Rule::Array:
      return a.bodyArray;
    case Rule::Record:
      return true;
    case Rule::Info:
      return a.appsArray;
    case Rule::History:
      return a.bodyObject && a.innerArray;
    case Rule::Silent:
      return false;
  }
  return false;
}

// A topic that the row's filter takes: "+" as the app, "#" as model/device.
std::string TopicOf(const char *filter) {
  std::string t;
  for (const char *p = filter; *p; ++p) {
    if (*p == '+')
      t += "app1";
    else if (*p == '#')
      t += "m1/d1";
    else
      t += *p;
  }
  return t;
}

TEST(DbcHandlerRows, TheTableCoversEveryRow) {
  std::vector<int> seen;
  for (const Row &r : Rows())
    if (seen.empty() || seen.back() != r.row) seen.push_back(r.row);
  ASSERT_EQ(seen.size(), static_cast<size_t>(DBC_HANDLER_ROWS));
  for (int i = 0; i < DBC_HANDLER_ROWS; ++i) EXPECT_EQ(seen[i], i);
}

TEST(DbcHandlerRows, HostileAnswersStayInsideTheRecordAndGetTheRowsResult) {
  const std::string token = "12_345";
  for (const AnswerCase &c : AnswerCases()) {
    SCOPED_TRACE(c.name);
    ttu::wire::Json answer = c.make(token, StatusStyle::Text);  // one tree for every row
    for (const Row &r : Rows()) {
      const TDbcCallbackItem item = sCallbackHandlerTable[r.row];  // packed: a copy
      SCOPED_TRACE("row " + std::to_string(r.row) + " param " + std::to_string(r.param));
      GuardedBytes out(r.size ? r.size : 64);
      TDbcReqTag tag;
      TDbcRespSlot slot;
      // Rows whose calls give no record get one too: they must not write it.
      ttu::dbc::Attach(item.nId, &tag, &slot, r.param, out.record(), token.c_str());
      const std::string topic = TopicOf(item.szTopic);
      testing::internal::CaptureStdout();
      _DBC_MqttRecvCallback(topic.c_str(), answer.get());
      testing::internal::GetCapturedStdout();
      const int answered = slot.bAnswered;
      const int result = slot.nResult;
      s_wait_callback_respone(item.nId, &slot, token.c_str(), 0, nullptr);  // detach
      EXPECT_TRUE(out.intact());
      EXPECT_EQ(answered, c.shape.ours ? 1 : 0);
      EXPECT_EQ(result, c.shape.ours && Accepted(r.rule, c.shape) ? 0 : -1);
      if (r.release) r.release(out.record());
    }
  }
}

}  // namespace
}  // namespace ttutest
