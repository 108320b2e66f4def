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
#include "dbc/exchange.h"
#include "ttuapp/dbc.h"

namespace ttutest {
namespace {

// How a row decides.
enum class Rule {
  Status,        // "status" OK (any letter case); nothing is written
  StatusRecord,  // the same, and the record is filled either way
  Array,         // "body" must be an array
  Record,        // any answer fills the record and is accepted
  Info,          // "appstatus" must be an array
  History,       // "body" must be an object holding a "body" array
  Silent,        // never accepted
};

struct Row {
  int row;
  int param;
  size_t size;  // the output record; 0: the call gives none (a small one is given anyway)
  Rule rule;
  void (*release)(void *out) = nullptr;  // frees what an allocated form holds
};

void FreeModel(void *p) { DBC_free_model_v2(static_cast<TDbcModelV2 *>(p)); }
void FreeRegister(void *p) { DBC_free_register_v2(static_cast<TDbcRegisterV2 *>(p)); }
void FreeRealtime(void *p) { DBC_free_realtimedata_v2(static_cast<TDbcRtDataV2 *>(p)); }
void FreeAttach(void *p) { DBC_free_attachdevice_v2(static_cast<TDbcAttachV2 *>(p)); }
void FreeFiles(void *p) {
  auto *list = static_cast<TDbcFileList *>(p);
  free(list->pEntries);
  list->pEntries = nullptr;
}

// Every row in table order; the allocated (v2) forms and the file command's
// three parameters each once more.
const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {0, 0, sizeof(TDbcVersion), Rule::Record},
      {1, 0, sizeof(TDbcModelSchema), Rule::Array},
      {2, 0, 0, Rule::Status},
      {3, 0, sizeof(TDbcModel), Rule::Array},
      {3, 1, sizeof(TDbcModelV2), Rule::Array, FreeModel},
      {4, 0, 0, Rule::Status},
      {5, 0, sizeof(TDbcGuid), Rule::Array},
      {6, 0, sizeof(TDbcRegister), Rule::Array},
      {6, 1, sizeof(TDbcRegisterV2), Rule::Array, FreeRegister},
      {7, 0, 0, Rule::Status},
      {8, 0, 0, Rule::Status},
      {9, 0, sizeof(TDbcParam), Rule::Array},
      {10, 0, 0, Rule::Status},
      {11, 0, 0, Rule::Status},
      {12, 0, 0, Rule::Status},
      {13, 0, sizeof(TDbcRtData), Rule::Array},
      {13, 1, sizeof(TDbcRtDataV2), Rule::Array, FreeRealtime},
      {14, 0, sizeof(TDbcHistory), Rule::History},
      {15, 0, 0, Rule::Status},
      {16, 0, sizeof(TDbcSoeList), Rule::Array},
      {17, 0, sizeof(TDbcAttach), Rule::Array},
      {17, 1, sizeof(TDbcAttachV2), Rule::Array, FreeAttach},
      {18, 0, sizeof(TDbcDbInfo), Rule::Info},
      {19, 0, 0, Rule::Status},
      {20, 0, 0, Rule::Silent},
      {21, 0, 0, Rule::Status},
      {22, 0, sizeof(TDbcDevList104Result), Rule::Array},
      {23, 0, 0, Rule::Status},
      {24, 0, sizeof(TDbc698Value), Rule::Record},
      {25, 0, 0, Rule::Status},
      {26, 0, 0, Rule::Silent},
      {27, 0, sizeof(TDbcTransRx), Rule::Array},
      {28, 0, 0, Rule::Status},
      {29, 0, sizeof(TDbcAcqFileList), Rule::Array},
      {30, 0, 0, Rule::Status},
      {31, 0, 0, Rule::Status},
      {32, 0, sizeof(TDbcAcqTaskList), Rule::Array},
      {33, 0, 0, Rule::Status},
      {34, 0, 0, Rule::Status},
      {35, 0, sizeof(TDbcComAcqSchList), Rule::Array},
      {36, 0, 0, Rule::Status},
      {37, 0, 0, Rule::Status},
      {38, 0, sizeof(TDbcEvtAcqSchList), Rule::Array},
      {39, 0, 0, Rule::Status},
      {40, 0, 0, Rule::Status},
      {41, 0, sizeof(TDbcTransAcqSchList), Rule::Array},
      {42, 0, 0, Rule::Status},
      {43, 0, 0, Rule::Status},
      {44, 0, sizeof(TDbcStatusResult), Rule::Array},
      {45, 0, 0, Rule::Status},
      {46, 0, 0, Rule::Silent},
      {47, 0, 0, Rule::Status},
      {48, 0, sizeof(TDbcStatistics), Rule::StatusRecord},
      {49, 0, sizeof(TDbcFileList), Rule::StatusRecord, FreeFiles},
      {49, 1, 0, Rule::Status},
      {49, 2, 0, Rule::Status},
  };
  return rows;
}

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
