// External event reports: what HDB_PublishEventItem puts on the wire, and
// reports received over a real broker (from this app and from another one)
// becoming UNION SOE records that carry their event; members of the wrong
// kind count as missing, and nothing is kept when the SOE store is not
// running.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "broker.h"
#include "peer.h"
#include "tests/dbc/dbc_fixture.h"
#include "tests/hdb/store_helpers.h"
#include "wire/json.h"

namespace {

using namespace storetest;
using std::chrono::seconds;

using Json = ttu::wire::Json;

// The returned Json owns the tree, so the tests don't delete it; text that is not JSON gives an
// empty pointer.
Json Parse(const std::string &text) { return Json(cJSON_Parse(text.c_str())); }

// A missing or non-string member gives a marker instead of a failure. "<timestamp missing>" has 19
// characters, so it also fails the length checks of 28 and 20 below.
std::string Str(const cJSON *j, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(j, name);
  return cJSON_IsString(v) ? v->valuestring : "<" + std::string(name) + " missing>";
}

// The next unread UNION record as "CODE yyyy-mm-dd hh:mm:ss.mmm body".
std::string NextUnion(uint16_t reader) {
  TSoe soe;
  memset(&soe, 0, sizeof soe);
  // Each call takes one record from this reader's queue. The markers for no record or a wrong one
  // can't equal an expected text, so a comparison fails and shows which case it was.
  if (RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_UNION, &soe) != 1) return "<none>";
  const TEvent *e = TSoe_GetEvent(&soe);
  if (soe.kind != SOE_KIND_UNION || !e) return "<not a UNION record>";
  const OslClock c = e->clock;
  char text[64];
  snprintf(text, sizeof text, "%04X %04d-%02d-%02d %02d:%02d:%02d.%03d ", e->eventId, c.year, c.month,
           c.day, c.hour, c.minute, c.second, c.millisecond);
  return text + Compact(e->body);
}

// RDB_SOE_Init has not been called here, so even a well-formed report gives 0, the same result as
// a null one.
TEST(EventReport, NothingIsKeptBeforeTheSoeStoreStarts) {
  Json report = Parse(R"({"timestamp":"2024-01-02T03:04:05Z","eventId":"3001","body":[1,2]})");
  EXPECT_EQ(HDB_RT_AddEventJson(report.get()), 0);  // the leak check sees the event go
  EXPECT_EQ(HDB_RT_AddEventJson(nullptr), 0);
}

TEST(EventReport, ReportsBecomeUnionRecordsAndWrongKindsCountAsMissing) {
  ASSERT_EQ(RDB_SOE_Init(1), 1);
  // The loop below reads each record right after adding it, so this reader has nothing unread
  // afterwards. The count of 0 further down relies on that.
  const uint16_t reader = RTDB_SOE_OpenDatabase("test");
  // The event id is a string of hex digits: "300a" gives 300A, while the number 12289, which is
  // 0x3001, counts as missing. "13001" does not fit 16 bits and gives 0000 rather than being cut
  // to 3001. A body must be an array or object, so "text" becomes null. A report with no usable
  // member at all still makes a record, with a zero clock.
  struct Case {
    const char *json;
    const char *record;
  } cases[] = {
      {R"({"timestamp":"2024-01-02T03:04:05Z","eventId":"3001","body":[{"dev":"A"}]})",
       R"(3001 2024-01-02 03:04:05.000 [{"dev":"A"}])"},
      {R"({"eventId":"300a","body":{"k":"v"}})", R"(300A 0000-00-00 00:00:00.000 {"k":"v"})"},
      {R"({"timestamp":5,"eventId":12289,"body":"text"})", "0000 0000-00-00 00:00:00.000 null"},
      {R"({"eventId":"13001"})", "0000 0000-00-00 00:00:00.000 null"},
      {R"({"eventId":"zz","body":null})", "0000 0000-00-00 00:00:00.000 null"},
      {"{}", "0000 0000-00-00 00:00:00.000 null"},
  };
  for (const Case &c : cases) {
    Json report = Parse(c.json);
    EXPECT_EQ(HDB_RT_AddEventJson(report.get()), 1) << c.json;
    EXPECT_EQ(NextUnion(reader), c.record) << c.json;
  }
  // The report itself must be an object: an array is refused, whereas the empty object above was
  // accepted.
  Json array = Parse("[1]");
  EXPECT_EQ(HDB_RT_AddEventJson(array.get()), 0);

  // The callback looks at both the title and the message. A good message under frame_ctrl is
  // refused, and so is a string body under ext_event_rpt; neither may leave a record.
  TTitleDef other, report;
  GetTitleDefine("appB/notify/event/*/frame_ctrl", &other);
  GetTitleDefine("appB/notify/event/*/ext_event_rpt", &report);
  Json message = Parse(R"({"token":"1","body":{"eventId":"0001"}})");
  Json noBody = Parse(R"({"token":"1","body":"0001"})");
  EXPECT_EQ(OnMqttUserCb_Event_ExtEventRpt(&other, message.get()), 0);
  EXPECT_EQ(OnMqttUserCb_Event_ExtEventRpt(&report, noBody.get()), 0);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_UNION), 0);
  const std::string out = Stdout([&] { EXPECT_EQ(OnMqttUserCb_Event_ExtEventRpt(&report, message.get()), 1); });
  EXPECT_EQ(out, "OnMqttUserCb_Event_ExtEventRpt enter... \n");
  EXPECT_EQ(NextUnion(reader), "0001 0000-00-00 00:00:00.000 null");
}

// One report makes two trips: this app publishes it and gets it back from the broker, then appB
// sends the same payload under its own name. Both must end as UNION records.
TEST(EventReport, PublishedBetweenTwoAppsOverTheBroker) {
  ttutest::Broker broker;
  ASSERT_EQ(RDB_SOE_Init(1), 1);
  const uint16_t reader = RTDB_SOE_OpenDatabase("test");
  TDbcInitParam p;
  memset(&p, 0, sizeof p);
  snprintf(p.szIpAddr, sizeof p.szIpAddr, "%s", broker.address().c_str());
  snprintf(p.szAppName, sizeof p.szAppName, "%s", "appA");
  ASSERT_NE(MQTT_Init(&p), nullptr);
  ASSERT_TRUE(ttutest::WaitUntil([] { return MQTT_GetConnectionStatus() == 1; }, seconds(10)));
  // The callback is set before subscribing, so no report can arrive without a handler. The leading
  // '+' matches every app name, this app's included, while '*' is an ordinary character in MQTT
  // topics.
  MQTT_AddOnEventCb(OnMqttUserCb_Event_ExtEventRpt);
  ASSERT_EQ(MQTT_AddSubscribe("+/notify/event/*/ext_event_rpt", 0), 0);
  ttutest::Peer appB(broker.address(), "appB");
  appB.subscribe("appA/notify/event/*/ext_event_rpt");

  TEvent e;
  memset(&e, 0, sizeof e);
  e.eventId = 0x3001;
  e.clock = At(12, 0, 3);
  // The test keeps ownership of this body: it is compared several times below and deleted only
  // after the last use.
  e.body = cJSON_Parse(R"([{"dev":"meter1","tag":"Ua","val":"it's 231.5"}])");
  HDB_PublishEventItem(&e);
  ttutest::Message m;
  ASSERT_TRUE(appB.waitFor("appA/notify/event/*/ext_event_rpt", &m, seconds(5)));
  Json wire = Parse(m.payload);
  ASSERT_TRUE(wire) << m.payload;
  EXPECT_EQ(Str(wire.get(), "timestamp").size(), 28u);  // the envelope's own, format 1
  EXPECT_FALSE(Str(wire.get(), "token").empty());
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(wire.get(), "body");
  ASSERT_TRUE(cJSON_IsObject(body)) << m.payload;
  const std::string stamp = Str(body, "timestamp");
  ASSERT_EQ(stamp.size(), 20u) << m.payload;  // publishing time, format 0
  EXPECT_EQ(stamp.back(), 'Z');
  EXPECT_EQ(Str(body, "eventId"), "3001");
  // The event travels as a body inside the envelope's body, and the array must come through
  // unchanged, apostrophe included.
  EXPECT_EQ(Compact(cJSON_GetObjectItemCaseSensitive(body, "body")), Compact(e.body));
  // cJSON links members in the order of the text, so walking the child list checks the order on
  // the wire.
  EXPECT_EQ(std::string(body->child->string) + "," + body->child->next->string + "," +
                body->child->next->next->string,
            "timestamp,eventId,body");

  // The other app sends the same report under its own name.
  appB.publish("appB/notify/event/*/ext_event_rpt", m.payload);
  ASSERT_TRUE(ttutest::WaitUntil(
      [&] { return RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_UNION) == 2; }, seconds(5)));
  // The time comes from the report's stamp, not from e.clock. For example, 2024-01-02T03:04:05Z
  // gives "2024-01-02" and "03:04:05"; the stamp has no milliseconds, hence ".000". Both records
  // have this same text, so their order of arrival does not matter.
  const std::string expected = "3001 " + stamp.substr(0, 10) + " " + stamp.substr(11, 8) + ".000 " +
                               Compact(e.body);
  EXPECT_EQ(NextUnion(reader), expected);  // this app's own, back from the broker
  EXPECT_EQ(NextUnion(reader), expected);  // appB's
  cJSON_Delete(e.body);
  MQTT_Disconnect();
  // Waits for the connection to end while the broker is still alive; it is destroyed when the test
  // returns.
  EXPECT_TRUE(ttutest::WaitUntil([] { return MQTT_GetConnectionStatus() == 0; }, seconds(10)));
}

}  // namespace
