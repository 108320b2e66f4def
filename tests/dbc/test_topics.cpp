// Topic grammar of the data-center client: the filter matcher, request
// topics, tokens, timestamps, status checks and the handler table's order.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "ttuapp/dbc.h"

namespace {

// True when text has the shape of pattern: '9' stands for any digit, '*' for
// one or more digits, every other character for itself.
bool Shaped(const char *text, const char *pattern) {
  // A star takes all the digits it can: for "12_34" against "*_*" the first one stops at the
  // underscore. A '9' straight after a star could therefore never match.
  for (; *pattern; ++pattern) {
    if (*pattern == '9') {
      // The cast matters because isdigit is undefined for negative values other than EOF. A text
      // that ends early fails here, as its terminator is not a digit.
      if (!isdigit(static_cast<unsigned char>(*text++))) return false;
    } else if (*pattern == '*') {
      if (!isdigit(static_cast<unsigned char>(*text))) return false;
      while (isdigit(static_cast<unsigned char>(*text))) ++text;
    } else if (*text++ != *pattern) {
      // A short text also stops at this point, since the terminator differs from the pattern
      // character; the loop never reads beyond it.
      return false;
    }
  }
  // Rejects text with anything left over once the pattern is used up.
  return *text == '\0';
}

struct MatchCase {
  const char *filter;
  const char *topic;
  int expected;
};

// The grammar is not quite MQTT's. Here '+' and '#' need at least one character, so an empty level
// fails and "a/#" matches neither "a" nor "a/". A '+' may follow literal text within a level, as
// "ab+" against "abc" shows, but never crosses a slash. A '*' is an ordinary character.
TEST(DbcTopicMatch, FilterGrammar) {
  const MatchCase cases[] = {
      {"dataCenter/+/JSON/get/response/version", "dataCenter/app1/JSON/get/response/version", 1},
      {"dataCenter/+/JSON/get/response/version", "dataCenter//JSON/get/response/version", 0},
      {"dataCenter/+/JSON/get/response/version", "dataCenter/app1/JSON/get/response/versionX", 0},
      {"dataCenter/+/JSON/get/response/version", "dataCenter/app1/JSON/get/response", 0},
      {"+/notify/event/*/parameter/#", "app1/notify/event/*/parameter/m1/d1", 1},
      {"+/notify/event/*/parameter/#", "app1/notify/event/x/parameter/m1/d1", 0},
      {"+/notify/event/*/parameter/#", "app1/notify/event/*/parameter_read/m1/d1", 0},
      {"a/#", "a/b/c", 1},
      {"a/#", "a/", 0},
      {"a/#", "a", 0},
      {"ab+", "abc", 1},
      {"ab+", "ab", 0},
      {"+", "abc", 1},
      {"+", "a/b", 0},
      {"dataCenter/+/JSON/set/response/#", "dataCenter/app/JSON/set/response/m/d", 1},
      {"exact", "exact", 1},
      {"exact", "exac", 0},
      {"", "x", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(s_mqtt_topic_eaqul(c.filter, c.topic), c.expected)
        << c.filter << " vs " << c.topic;
}

// The topic has 302 characters. A filter of 2 + 253 = 255 matches because the rest of the topic is
// ignored; one more "x" makes 256, which has nothing left to match against.
TEST(DbcTopicMatch, OnlyFirst255TopicCharactersCount) {
  std::string topic = "a/" + std::string(300, 'x');
  EXPECT_EQ(s_mqtt_topic_eaqul("a/#", topic.c_str()), 1);
  std::string filter = "a/" + std::string(253, 'x');
  EXPECT_EQ(s_mqtt_topic_eaqul(filter.c_str(), topic.c_str()), 1);
  filter += "x";
  EXPECT_EQ(s_mqtt_topic_eaqul(filter.c_str(), topic.c_str()), 0);
}

// Zeroing first and copying one byte less than the field keeps the name terminated, even when it
// is too long and gets cut.
TDbcClient ClientNamed(const char *app) {
  TDbcClient c;
  memset(&c, 0, sizeof c);
  strncpy(c.szAppName, app, sizeof c.szAppName - 1);
  return c;
}

TEST(DbcRequestTopic, EveryServiceId) {
  TDbcClient c = ClientNamed("app1");
  struct {
    int id;
    const char *topic;
  } cases[] = {
      {1, "app1/dataCenter/JSON/get/request/version"},
      {5, "app1/dataCenter/JSON/set/request/model"},
      {9, "app1/dataCenter/JSON/action/request/devUnregister"},
      {27, "app1/dataCenter/JSON/set/request/698parameter"},
      {28, "app1/dataCenter/JSON/get/request/698parameter"},
      {30, "app1/dataCenter/JSON/action/request/AcqMgtApp/TransTxFrm"},
      {51, "app1/dataCenter/JSON/action/request/file"},
  };
  for (const auto &k : cases) {
    char out[256];
    // None of the ids listed here needs a model and device, so the pair may be null.
    ASSERT_EQ(s_generate_publish_message_topic(&c, k.id, out, sizeof out, nullptr), 0) << k.id;
    EXPECT_STREQ(out, k.topic);
  }
  int known = 0;
  for (int id = 1; id <= 51; ++id) {
    char out[256];
    // The pair is one buffer with the model at byte 0 and the device at byte 64. The initializer
    // zeroes the rest, which ends the model string. With the pair given, ids 13 and 14 count as
    // known too.
    char pair[128] = "m";
    strcpy(pair + 64, "d");
    // Swallows the error text printed for the ids that have no request topic.
    testing::internal::CaptureStdout();
    if (s_generate_publish_message_topic(&c, id, out, sizeof out, pair) == 0) ++known;
    testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(known, 49);  // every id but the inbound-only 29 and 49
}

// Both ids append model and device as the last two levels, but 14 goes out as a broadcast report
// and not as a request to the data center.
TEST(DbcRequestTopic, ModelAndDevicePair) {
  TDbcClient c = ClientNamed("app1");
  char pair[128] = {0};
  strcpy(pair, "meter");
  strcpy(pair + 64, "dev_01");
  char out[256];
  ASSERT_EQ(s_generate_publish_message_topic(&c, 13, out, sizeof out, pair), 0);
  EXPECT_STREQ(out, "app1/dataCenter/JSON/set/request/meter/dev_01");
  ASSERT_EQ(s_generate_publish_message_topic(&c, 14, out, sizeof out, pair), 0);
  EXPECT_STREQ(out, "app1/Broadcast/JSON/report/notification/meter/dev_01");
}

TEST(DbcRequestTopic, Errors) {
  TDbcClient c = ClientNamed("app1");
  char out[256];
  EXPECT_EQ(s_generate_publish_message_topic(nullptr, 1, out, sizeof out, nullptr), -1);
  EXPECT_EQ(s_generate_publish_message_topic(&c, 1, nullptr, 10, nullptr), -1);
  EXPECT_EQ(s_generate_publish_message_topic(&c, 1, out, -1, nullptr), -1);
  // Three kinds of failure share one message: 0 and 52 lie outside the id range, 29 and 49 have no
  // request topic, and 13 and 14 need the pair, which is null here.
  for (int id : {0, 29, 49, 52, 13, 14}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(s_generate_publish_message_topic(&c, id, out, sizeof out, nullptr), -1) << id;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DBC_generate_publish_message_topic() error!!!");
  }
}

// The size of 10 includes the terminator, so nine characters remain and the call still returns 0.
// The array is two bytes larger and filled with 'Z' to show that nothing is written past the given
// size.
TEST(DbcRequestTopic, CutToBufferSize) {
  TDbcClient c = ClientNamed("app1");
  char out[12];
  memset(out, 'Z', sizeof out);
  ASSERT_EQ(s_generate_publish_message_topic(&c, 1, out, 10, nullptr), 0);
  EXPECT_STREQ(out, "app1/data");
  EXPECT_EQ(out[10], 'Z');
}

TEST(DbcToken, ShapeAndErrors) {
  char token[65];
  ASSERT_EQ(s_generate_message_token(token, sizeof token), 0);
  EXPECT_TRUE(Shaped(token, "*_*")) << token;
  testing::internal::CaptureStdout();
  EXPECT_EQ(s_generate_message_token(token, 0), -1);
  EXPECT_EQ(s_generate_message_token(nullptr, 10), -1);
  // The message has no line end, so the two failures, a zero size and a null buffer, print back to
  // back.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "s_DBC_generate_message_token() error!!!s_DBC_generate_message_token() error!!!");
}

TEST(DbcTimestamp, Shape) {
  char ts[32];
  ASSERT_EQ(s_generate_timestamp(ts, sizeof ts), 0);
  // The zone is matched literally, so the offset must read +0800 on whatever machine runs the
  // test. The stamp is 28 characters long and fits the buffer with its terminator.
  EXPECT_TRUE(Shaped(ts, "9999-99-99T99:99:99.999+0800")) << ts;
}

// The whole word has to match: "OKAY" fails although it begins with OK. A status that is a number,
// a missing status and a null root all count as not ok.
TEST(DbcStatus, OkIgnoringCase) {
  struct {
    const char *json;
    int ok;
  } cases[] = {{R"({"status":"OK"})", 1},  {R"({"status":"ok"})", 1},
               {R"({"status":"Ok"})", 1},  {R"({"status":"FAIL"})", 0},
               {R"({"status":"OKAY"})", 0}, {R"({"status":1})", 0},
               {R"({"token":"1"})", 0}};
  for (const auto &c : cases) {
    cJSON *root = cJSON_Parse(c.json);
    EXPECT_EQ(check_database_respone_ok(root), c.ok) << c.json;
    cJSON_Delete(root);
  }
  EXPECT_EQ(check_database_respone_ok(nullptr), 0);
}

// Positions are checked along with names, because the order of the members is part of the
// envelope. The text and the parsed tree are separate allocations, and each is released by its own
// call.
TEST(DbcRequestBody, EmptyBodyEnvelope) {
  char *text = s_make_request_body_null_json_string("12_34", "2024-01-02T03:04:05.678+0800");
  ASSERT_NE(text, nullptr);
  cJSON *root = cJSON_Parse(text);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(cJSON_GetArraySize(root), 3);
  EXPECT_STREQ(cJSON_GetArrayItem(root, 0)->string, "token");
  EXPECT_STREQ(cJSON_GetArrayItem(root, 0)->valuestring, "12_34");
  EXPECT_STREQ(cJSON_GetArrayItem(root, 1)->string, "timestamp");
  EXPECT_TRUE(cJSON_IsArray(cJSON_GetArrayItem(root, 2)));
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetArrayItem(root, 2)), 0);
  EXPECT_NE(strchr(text, '\n'), nullptr);  // printed in the indented form
  cJSON_Delete(root);
  cJSON_free(text);
}

// Answers are dispatched to the first row whose filter matches, so the row order is part of the
// behaviour. The table ends with a row of id 0, which DBC_HANDLER_ROWS doesn't count.
TEST(DbcHandlerTable, FiftyRowsFirstMatchWins) {
  int rows = 0;
  while (sCallbackHandlerTable[rows].nId != 0) ++rows;
  EXPECT_EQ(rows, DBC_HANDLER_ROWS);
  const char *endTopic = sCallbackHandlerTable[DBC_HANDLER_ROWS].szTopic;  // packed: copy
  EXPECT_EQ(endTopic, nullptr);
  // Row order as the ids stand in the table (28 before 27, 13 near the end).
  const int ids[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 15, 16, 17, 18, 19,
                     20, 21, 22, 23, 24, 25, 26, 28, 27, 29, 30, 31, 32, 33, 34, 35, 36,
                     37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 13, 50, 51};
  for (int i = 0; i < DBC_HANDLER_ROWS; ++i) {
    const TDbcCallbackItem row = sCallbackHandlerTable[i];  // packed: compare copies
    const int id = row.nId;
    const TDbcRespHandler handler = row.pfnHandler;
    const TDbcReqTag *req = row.pReq;
    EXPECT_EQ(id, ids[i]) << "row " << i;
    EXPECT_NE(handler, nullptr) << "row " << i;
    EXPECT_EQ(req, nullptr);
  }
  // Id 13 stands in row 47, so a lookup must search by id and not index with it. Id 14 has no row
  // at all and gives null.
  EXPECT_EQ(s_get_callback_item_by_id(13), &sCallbackHandlerTable[47]);
  EXPECT_EQ(s_get_callback_item_by_id(14), nullptr);
  // A model set response belongs to row 4, not to the catch-all set row.
  const char *topic = "dataCenter/app/JSON/set/response/model";
  // Stays -1 if nothing matches, and the loop condition ends the search at the first hit. Row 4
  // holds id 5, the model set request.
  int first = -1;
  for (int i = 0; i < DBC_HANDLER_ROWS && first < 0; ++i)
    if (s_mqtt_topic_eaqul(sCallbackHandlerTable[i].szTopic, topic)) first = i;
  EXPECT_EQ(first, 4);
}

// An oversized value is ignored whole, leaving the previous one in place. A 40-character name is
// kept in full in DBC_APP_NAME but cut to 31 in the client's copy. These settings are global and
// stay changed for tests that run later in the same process.
TEST(DbcConfig, AppNameAndAddressLimits) {
  std::string name40(40, 'n');
  DBC_set_appname(name40.c_str());
  EXPECT_EQ(std::string(DBC_APP_NAME), name40);
  EXPECT_EQ(std::string(sDbcClient.szAppName), std::string(31, 'n'));
  std::string name64(64, 'x');
  DBC_set_appname(name64.c_str());
  EXPECT_EQ(std::string(DBC_APP_NAME), name40);  // ignored
  std::string addr64(64, 'a');
  DBC_set_mqttaddr("tcp://10.0.0.1:1883");
  DBC_set_mqttaddr(addr64.c_str());
  EXPECT_STREQ(DBC_SRV_ADDRESS, "tcp://10.0.0.1:1883");
  // The setter returns the previous value. The expected 1000 therefore holds only as long as
  // nothing earlier in the process has set another time-out.
  EXPECT_EQ(DBC_SetGlobalTimeout(250), 1000);
  EXPECT_EQ(DBC_GetGlobalTimeout(), 250);
  DBC_SetTtuUser("T1", "U1");
  EXPECT_STREQ(g_strTTUId, "T1");
  EXPECT_STREQ(g_strUserId, "U1");
}

// No connection is made here, so the call must fail without printing. The 0x5A fill shows that a
// failed call leaves the start of the caller's version text untouched.
TEST(DbcExchange, NotConnectedFailsAtOnceWithoutMessage) {
  TDbcVersion v;
  memset(&v, 0x5A, sizeof v);
  testing::internal::CaptureStdout();
  EXPECT_EQ(DBC_get_version(&v, 1000), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(static_cast<unsigned char>(v.szVersion[0]), 0x5A);
}

}  // namespace
