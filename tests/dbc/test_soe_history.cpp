// SOE and history against ttusim over a real broker: records stored from
// the app's records and from queued records come back from the four SOE
// queries, frozen reports from the three history queries; the wire bodies;
// the fixed time-out of queued records; and the answer handlers' limits.
#include "dbc/handlers.h"
#include "dbc/realtime.h"
#include "rt_helpers.h"

namespace ttutest {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The sniffer sees requests under the application name app1. App records and queued records are
// stored through the same set topic, so only the envelope tells them apart: ppeDataType for the
// first, SourType for the second.
constexpr const char *kSetSoeReq = "app1/dataCenter/JSON/set/request/SOE";
constexpr const char *kGetSoeReq = "app1/dataCenter/JSON/get/request/SOE";
// Shared by the three history queries, which differ in their envelope members and not in the
// topic.
constexpr const char *kHistoryReq = "app1/dataCenter/JSON/get/request/history";

// Adds a second broker client that watches what the library publishes. Tests that only need return
// codes and printed lines call Start directly; sniff is then null and must not be used.
class DbcSoe : public DbcTest {
 protected:
  // Start has to come first, because the sniffer connects to the broker's address. The
  // subscription must stand before the first request, or WaitRequest would have nothing to find.
  void StartSniffing(const std::vector<std::string> &simArgs = {}) {
    Start(simArgs);
    sniff = std::make_unique<Peer>(broker.address(), "sniffer");
    sniff->subscribe("app1/#");
  }
  std::unique_ptr<Peer> sniff;
};

// Flattens an answer to "dev/event" strings in list order, so one comparison checks count, order
// and identity. A zeroed list gives an empty vector.
std::vector<std::string> Events(const TDbcSoeList &list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.nCount; ++i)
    out.push_back(Get(list.events[i].szDev) + "/" + Get(list.events[i].szEvent));
  return out;
}

// Builds the query shared by DBC_get_SOE1 and DBC_get_SOE2; names are devices for the first and
// events for the second. A total of "0" selects by name and "1" asks for all. The one-day window
// covers both records stored at 10:00 and 10:05. The copy loop has no bound of its own, so names
// must fit szNames.
std::unique_ptr<TDbcSoeQueryList> ListQuery(const std::string &total,
                                            const std::vector<std::string> &names) {
  auto q = Zeroed<TDbcSoeQueryList>();
  Set(q->szPpeDataType, "soe");
  Set(q->szStartTime, "2024-03-01T00:00:00.000+0800");
  Set(q->szEndTime, "2024-03-02T00:00:00.000+0800");
  Set(q->szModel, "breaker");
  Set(q->szTotal, total);
  q->nCount = static_cast<int>(names.size());
  for (size_t i = 0; i < names.size(); ++i) Set(q->szNames[i], names[i]);
  return q;
}

// Fills the query shared by DBC_get_SOE3 and DBC_get_SOE4. The same number field goes out as
// occurnum in the former and as upperN in the latter, so its meaning depends on the call.
TDbcSoeQueryOne OneQuery(const std::string &dev, const std::string &number,
                         const std::string &event) {
  TDbcSoeQueryOne q{};
  Set(q.szPpeDataType, "soe");
  Set(q.szModel, "breaker");
  Set(q.szDev, dev);
  Set(q.szNumber, number);
  Set(q.szEvent, event);
  return q;
}

// Stores one record through each set call, then runs the four queries over the pair. The steps
// depend on each other: the later expectations need both records present. Each query gets a
// freshly zeroed list, so events left from the previous answer can't satisfy a check.
TEST_F(DbcSoe, StoredRecordsComeBackFromEveryQuery) {
  StartSniffing();
  auto a = Zeroed<TDbcSoeSet>();
  Set(a->szPpeDataType, "soe");
  Set(a->szModel, "breaker");
  Set(a->szDev, "breaker_1");
  Set(a->szEvent, "trip");
  Set(a->szStatus, "1");
  Set(a->szTimestamp, "2024-03-01T10:00:00.000+0800");
  Set(a->szEndTimestamp, "2024-03-01T10:00:01.000+0800");
  Set(a->szOccurNum, "7");
  Set(a->szOccurSource, "relay");
  a->nCount = 2;
  // Deliberately neither 0 nor 1: the body must carry "1" for this 5 and "0" for the untouched
  // data[1], which shows that the type is sent as a flag and not as the number.
  a->data[0].bType = 5;
  Set(a->data[0].szName, "Ia");
  Set(a->data[0].szVal, "12.5");
  Set(a->data[1].szName, "Ib");
  Set(a->data[1].szVal, "11");
  // Drops what was seen before, so that WaitRequest returns the request of the next call. Clearing
  // after the call could throw that request away.
  sniff->clear();
  ASSERT_EQ(DBC_set_SOE(a.get(), 2000), 0);
  Json sent = WaitRequest(*sniff, kSetSoeReq);
  ASSERT_TRUE(sent);
  // The vectors compare in order, so these checks fix the sequence of the members on the wire as
  // well as their names.
  EXPECT_EQ(Members(sent.get()),
            (std::vector<std::string>{"token", "timestamp", "ppeDataType", "body"}));
  const cJSON *body = cJSON_GetObjectItem(sent.get(), "body");
  EXPECT_EQ(Members(body), (std::vector<std::string>{"model", "dev", "event", "status", "timestamp",
                                                     "endtimestamp", "occurnum", "occursource",
                                                     "data"}));
  const cJSON *data = cJSON_GetObjectItem(body, "data");
  EXPECT_EQ(Members(data->child), (std::vector<std::string>{"type", "name", "val", "timestamp"}));
  EXPECT_EQ(Text(cJSON_GetArrayItem(data, 0), "type"), "1");
  EXPECT_EQ(Text(cJSON_GetArrayItem(data, 1), "type"), "0");

  // The second record form adds a device type and extdata. It differs from the first in device,
  // event and occurrence number, so that each query below can single out one of the two.
  auto b = Zeroed<TDbcSoeSet2>();
  Set(b->szPpeDataType, "soe");
  Set(b->szModel, "breaker");
  Set(b->szDev, "breaker_2");
  Set(b->szDevType, "vcb");
  Set(b->szEvent, "close");
  Set(b->szStatus, "0");
  Set(b->szTimestamp, "2024-03-01T10:05:00.000+0800");
  Set(b->szOccurNum, "8");
  b->nCount = 1;
  // Set although the data elements checked below have no "type" member: this form of the store
  // leaves the flag out of the body.
  b->data[0].bType = 1;
  Set(b->data[0].szName, "U");
  Set(b->data[0].szVal, "10.2");
  // JSON text with quotes in it, to show that the caller's characters arrive unchanged in extdata.
  Set(b->szExtData, "{\"k\":1}");
  sniff->clear();
  ASSERT_EQ(DBC_set_SOE2(b.get(), 2000), 0);
  sent = WaitRequest(*sniff, kSetSoeReq);
  ASSERT_TRUE(sent);
  body = cJSON_GetObjectItem(sent.get(), "body");
  // endtimestamp and occursource are listed although the record leaves both fields empty; an empty
  // field still gets its member.
  EXPECT_EQ(Members(body),
            (std::vector<std::string>{"model", "dev", "DevType", "event", "status", "timestamp",
                                      "endtimestamp", "occurnum", "occursource", "data",
                                      "extdata"}));
  EXPECT_EQ(Members(cJSON_GetObjectItem(body, "data")->child),
            (std::vector<std::string>{"name", "val", "timestamp"}));
  EXPECT_EQ(Text(body, "extdata"), "{\"k\":1}");

  auto list = Zeroed<TDbcSoeList>();
  sniff->clear();
  // The temporary query lives until the end of the full expression, so the pointer from get()
  // stays valid for the whole blocking call.
  ASSERT_EQ(DBC_get_SOE1(ListQuery("0", {"breaker_1"}).get(), list.get(), 2000), 0);
  EXPECT_EQ(Events(*list), std::vector<std::string>{"breaker_1/trip"});
  const TDbcSoeEvent &e = list->events[0];
  EXPECT_EQ(Get(e.szModel), "breaker");
  EXPECT_EQ(Get(e.szTimestamp), "2024-03-01T10:00:00.000+0800");
  EXPECT_EQ(Get(e.szEndTimestamp), "2024-03-01T10:00:01.000+0800");
  EXPECT_EQ(Get(e.szOccurNum), "7");
  EXPECT_EQ(Get(e.szOccurSource), "relay");
  // The unary plus makes a temporary value, so the macro's reference parameter binds to that copy
  // and not to the field. This matters for fields of packed records, which can't be bound to a
  // reference.
  ASSERT_EQ(+e.nCount, 2);
  EXPECT_EQ(Get(e.data[0].szName), "Ia");
  EXPECT_EQ(Get(e.data[0].szVal), "12.5");
  sent = WaitRequest(*sniff, kGetSoeReq);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Members(sent.get()),  // no "timestamp"
            (std::vector<std::string>{"token", "start_time", "end_time", "ppeDataType", "body"}));
  EXPECT_EQ(Members(cJSON_GetObjectItem(sent.get(), "body")),
            (std::vector<std::string>{"model", "totaldev", "dev"}));

  sniff->clear();
  list = Zeroed<TDbcSoeList>();
  // With total "1" the given name must have no effect: both records come back in the order they
  // were stored, and the request's dev array is empty.
  ASSERT_EQ(DBC_get_SOE1(ListQuery("1", {"ignored"}).get(), list.get(), 2000), 0);
  EXPECT_EQ(Events(*list), (std::vector<std::string>{"breaker_1/trip", "breaker_2/close"}));
  sent = WaitRequest(*sniff, kGetSoeReq);
  ASSERT_TRUE(sent);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetObjectItem(sent.get(), "body"), "dev")), 0);

  sniff->clear();
  list = Zeroed<TDbcSoeList>();
  // Selects by event name. The names still travel in the member called "dev"; only totalevent in
  // place of totaldev marks them as events.
  ASSERT_EQ(DBC_get_SOE2(ListQuery("0", {"close"}).get(), list.get(), 2000), 0);
  EXPECT_EQ(Events(*list), std::vector<std::string>{"breaker_2/close"});
  sent = WaitRequest(*sniff, kGetSoeReq);
  ASSERT_TRUE(sent);
  const cJSON *qbody = cJSON_GetObjectItem(sent.get(), "body");
  EXPECT_EQ(Members(qbody), (std::vector<std::string>{"model", "totalevent", "dev"}));
  EXPECT_EQ(Texts(cJSON_GetObjectItem(qbody, "dev")), std::vector<std::string>{"close"});

  sniff->clear();
  list = Zeroed<TDbcSoeList>();
  // Device, occurrence number and event all agree with the first record, which was stored with
  // occurrence "7".
  TDbcSoeQueryOne three = OneQuery("breaker_1", "7", "trip");
  ASSERT_EQ(DBC_get_SOE3(&three, list.get(), 2000), 0);
  EXPECT_EQ(Events(*list), std::vector<std::string>{"breaker_1/trip"});
  sent = WaitRequest(*sniff, kGetSoeReq);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Members(cJSON_GetObjectItem(sent.get(), "body")),
            (std::vector<std::string>{"model", "dev", "occurnum", "event"}));

  sniff->clear();
  list = Zeroed<TDbcSoeList>();
  // breaker_2 was stored with occurrence "8", so a hit with "5" shows that this number isn't
  // compared with it; it goes out as upperN. The empty event doesn't narrow the result, but its
  // member is still sent.
  TDbcSoeQueryOne four = OneQuery("breaker_2", "5", "");
  ASSERT_EQ(DBC_get_SOE4(&four, list.get(), 2000), 0);
  EXPECT_EQ(Events(*list), std::vector<std::string>{"breaker_2/close"});
  EXPECT_EQ(Get(list->events[0].szExtData), "");  // not filled by the answer
  sent = WaitRequest(*sniff, kGetSoeReq);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Members(cJSON_GetObjectItem(sent.get(), "body")),
            (std::vector<std::string>{"model", "dev", "upperN", "event"}));
}

// Makes a digital-input record with one clock. Its last field is milliseconds, so 5 must appear
// padded as ".005" in the body. The value is narrowed to eight bits, so callers should stay within
// 0 to 255.
TSoe QueuedDi(const std::string &dev, int value) {
  TSoe s{};
  s.kind = SOE_KIND_DI_EVT;
  s.clock = OslClock{2021, 11, 19, 12, 35, 24, 5};
  Set(s.dev, dev);
  Set(s.name, "yx7");
  s.value = static_cast<uint8_t>(value);
  return s;
}

// Checks the body built from queued records, for both add functions and with or without extra
// values. The stored action record is then read back through a query, so the end of the test
// relies on the second case of the loop.
TEST_F(DbcSoe, QueuedRecordBodies) {
  StartSniffing();
  // The model isn't part of the queued record but is taken from the device name up to the first
  // underscore: "breaker_07_a" gives "breaker" and "sw_2" gives "sw". A name with no underscore,
  // such as "switch", is used whole.
  struct Case {
    const char *name;
    bool action;
    int extCount;
    const char *dev;
    const char *model;
  } cases[] = {
      {"DI_EVT", false, 0, "breaker_07_a", "breaker"},
      {"ACTION with two extra values", true, 2, "switch", "switch"},
      {"ACTION without extra values", true, 0, "sw_2", "sw"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSoe s = QueuedDi(c.dev, 1);
    // QueuedDi sets the digital-input kind, so an action case must change it to agree with the add
    // function called below.
    if (c.action) {
      s.kind = SOE_KIND_ACTION;
      s.extCount = static_cast<uint8_t>(c.extCount);
      for (int i = 0; i < c.extCount; ++i) {
        Set(s.ext[i].name, "e" + std::to_string(i));
        // The values start at 3, so the second one is "4", which the query at the end looks for.
        Set(s.ext[i].val, std::to_string(i + 3));
        // Differs from the record's own clock, which shows that each extra value keeps its own
        // time; 60 milliseconds must print as ".060".
        s.ext[i].clock = OslClock{2022, 1, 2, 3, 4, 5, 60};
      }
    }
    sniff->clear();
    ASSERT_EQ(c.action ? RDB_AddActSoeToDB(&s) : RDB_AddDiSoeToDB(&s), 0);
    Json sent = WaitRequest(*sniff, kSetSoeReq);
    ASSERT_TRUE(sent);
    // The body here is an array holding one record, where the stores from the app's records send a
    // plain object.
    EXPECT_EQ(Members(sent.get()),
              (std::vector<std::string>{"token", "timestamp", "SourType", "body"}));
    EXPECT_EQ(Text(sent.get(), "SourType"), "104");
    const cJSON *body = cJSON_GetObjectItem(sent.get(), "body");
    ASSERT_EQ(cJSON_GetArraySize(body), 1);
    const cJSON *e = body->child;
    EXPECT_EQ(Members(e),
              (std::vector<std::string>{"model", "dev", "event", "status", "timestamp",
                                        "timestartgather", "timeendgather", "starttimestamp",
                                        "endtimestamp", "HappenSrc", "IsNeedRpt", "occurnum",
                                        "EventLevel", "RptStatus", "data", "extdata"}));
    EXPECT_EQ(Text(e, "model"), c.model);
    EXPECT_EQ(Text(e, "dev"), c.dev);
    EXPECT_EQ(Text(e, "event"), "yx7");
    EXPECT_EQ(Text(e, "status"), "1");
    // A queued record has a single clock, and all five time members repeat it.
    for (const char *m : {"timestamp", "timestartgather", "timeendgather", "starttimestamp",
                          "endtimestamp"})
      EXPECT_EQ(Text(e, m), "2021-11-19T12:35:24.005+0800") << m;
    // QueuedDi supplies nothing for the members from here to data, so these checks pin down the
    // constants that a queued record is sent with.
    EXPECT_EQ(Text(e, "HappenSrc"), "00");
    EXPECT_EQ(Text(e, "IsNeedRpt"), "Yes");
    EXPECT_EQ(Text(e, "occurnum"), "1");
    EXPECT_EQ(Text(e, "EventLevel"), "common");
    EXPECT_EQ(Text(e, "RptStatus"), "");
    EXPECT_EQ(Text(e, "data"), "");
    const cJSON *ext = cJSON_GetObjectItem(e, "extdata");
    // extdata must be an array even when there are no extra values; it is then empty rather than
    // missing.
    ASSERT_TRUE(cJSON_IsArray(ext));
    ASSERT_EQ(cJSON_GetArraySize(ext), c.extCount);
    for (int i = 0; i < c.extCount; ++i) {
      const cJSON *x = cJSON_GetArrayItem(ext, i);
      EXPECT_EQ(Members(x), (std::vector<std::string>{"name", "val", "timestamp"}));
      EXPECT_EQ(Text(x, "name"), "e" + std::to_string(i));
      EXPECT_EQ(Text(x, "timestamp"), "2022-01-02T03:04:05.060+0800");
    }
  }
  // The queued record is now in ttusim, extra values as data.
  auto list = Zeroed<TDbcSoeList>();
  // The query helper's defaults wouldn't fit this record: its model is "switch" and its time lies
  // in 2021, outside the 2024 window. Emptying model, start and end lifts those limits and leaves
  // the device name to select.
  auto q = ListQuery("0", {"switch"});
  Set(q->szModel, "");
  Set(q->szStartTime, "");
  Set(q->szEndTime, "");
  ASSERT_EQ(DBC_get_SOE1(q.get(), list.get(), 2000), 0);
  ASSERT_EQ(+list->nCount, 1);
  EXPECT_EQ(+list->events[0].nCount, 2);
  EXPECT_EQ(Get(list->events[0].data[1].szVal), "4");
}

// The simulator drops the store answer, so the call has to run into its time-out. That is reported
// as -2, unlike a refused store, which gives -1.
TEST_F(DbcSoe, QueuedRecordWaitsAtMostOneSecond) {
  Start({"--fault", "setSOE:drop"});
  // Set far below one second to prove that the queued path doesn't follow the global time-out: if
  // it did, the call would return after about 100 ms and miss the lower bound.
  DBC_SetGlobalTimeout(100);
  TSoe s = QueuedDi("sw_1", 0);
  testing::internal::CaptureStdout();
  auto t0 = Clock::now();
  EXPECT_EQ(RDB_AddDiSoeToDB(&s), -2);
  // Taken before the captured output is read, so that reading it doesn't count as waiting time.
  const long long ms = ElapsedMs(t0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[app1] DBC_SOE() error!\n"),
            std::string::npos);
  // The lower bound leaves 10 ms for timer rounding around the one-second wait. The upper one
  // allows for a slow machine but stays under two seconds, so a second full wait would fail.
  EXPECT_GE(ms, 990);
  EXPECT_LT(ms, 1800);
}

// The simulator answers with a status other than OK. Both set calls must turn that into -1 and
// print a line that names the form of the store.
TEST_F(DbcSoe, RefusedStoreFailsWithItsLine) {
  Start({"--fault", "setSOE:status=ERR"});
  auto a = Zeroed<TDbcSoeSet>();
  Set(a->szDev, "d");
  auto b = Zeroed<TDbcSoeSet2>();
  Set(b->szDev, "d");
  testing::internal::CaptureStdout();
  auto t0 = Clock::now();
  EXPECT_EQ(DBC_set_SOE(a.get(), 3000), -1);
  EXPECT_EQ(DBC_set_SOE2(b.get(), 3000), -1);
  // The limit covers both calls together and is half of one 3000 ms time-out, so neither of them
  // can have waited its time out.
  EXPECT_LT(ElapsedMs(t0), 1500);  // refused at once, no time-out waited out
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[app1] DBC_SOE() error!\n"), std::string::npos);
  EXPECT_NE(out.find("[app1] DBC_SOE2() error!\n"), std::string::npos);
}

// Builds one report with a record per day. Values follow the index, so a result can be traced to
// its day: record 1 holds Ep 101, Eq 201 and the check text "crc1". The number of days must fit
// the records array, as the loop doesn't check it.
std::unique_ptr<TDbcFreezeReport> Frozen(const std::vector<std::string> &days) {
  auto r = Zeroed<TDbcFreezeReport>();
  Set(r->szDataRow, "single");
  Set(r->szFrozenType, "day");
  r->nCount = static_cast<int>(days.size());
  for (size_t i = 0; i < days.size(); ++i) {
    TDbcFreezeRecord &rec = r->records[i];
    Set(rec.szTimestamp, days[i] + "T00:00:00.000+0800");
    Set(rec.szTimeStartGather, days[i] + "T00:00:00.000+0800");
    Set(rec.szTimeEndGather, days[i] + "T00:15:00.000+0800");
    Set(rec.szAdditionalCheck, "crc" + std::to_string(i));
    rec.nCount = 2;
    Set(rec.values[0].szName, "Ep");
    Set(rec.values[0].szVal, std::to_string(100 + i));
    Set(rec.values[1].szName, "Eq");
    Set(rec.values[1].szVal, std::to_string(200 + i));
  }
  return r;
}

// Keeps the ten characters of the date, so the expectations can name days. An empty stamp gives an
// empty string, since substr from 0 is valid there.
std::vector<std::string> Stamps(const TDbcHistory &h) {
  std::vector<std::string> out;
  for (int i = 0; i < h.nCount; ++i) out.push_back(Get(h.records[i].szTimestamp).substr(0, 10));
  return out;
}

// Stores three daily records in one report and reads them back by time window, by position and as
// the latest few. The expected days rely on the records having been sent in ascending order.
TEST_F(DbcSoe, FrozenReportsComeBackFromTheHistoryQueries) {
  StartSniffing();
  ModelDev md("meter", "meter_1");
  sniff->clear();
  // Frozen fills in no device; model and device come from md.text and become the last two levels
  // of the topic.
  ASSERT_EQ(DBC_active_report_freezen(Frozen({"2024-03-01", "2024-03-02", "2024-03-03"}).get(),
                                      md.text, 2000),
            0);
  Json sent = WaitRequest(*sniff, "app1/dataCenter/JSON/set/request/meter/meter_1");
  ASSERT_TRUE(sent);
  EXPECT_EQ(Members(sent.get()),
            (std::vector<std::string>{"token", "timestamp", "data_row", "frozentype", "body"}));
  // There are two levels named "body": the outer one is the array of records, and each record has
  // an inner one with its name and value pairs.
  const cJSON *rec = cJSON_GetArrayItem(cJSON_GetObjectItem(sent.get(), "body"), 0);
  EXPECT_EQ(Members(rec), (std::vector<std::string>{"timestamp", "timestartgather", "timeendgather",
                                                    "additionalcheck", "body"}));
  EXPECT_EQ(Members(cJSON_GetObjectItem(rec, "body")->child),
            (std::vector<std::string>{"name", "val"}));

  auto q1 = Zeroed<TDbcHistQuery1>();
  Set(q1->szTimeType, "day");
  // The window is written without "T", milliseconds or zone, unlike the stored stamps, and must
  // still be compared with them properly. It leaves out 1 March.
  Set(q1->szStartTime, "2024-03-02 00:00:00");
  Set(q1->szEndTime, "2024-03-03 23:59:59");
  Set(q1->szTimeSpan, "1");
  Set(q1->szFrozenType, "day");
  Set(q1->szDev, "meter_1");
  q1->nCount = 1;
  Set(q1->szNames[0], "Eq");
  auto h = Zeroed<TDbcHistory>();
  sniff->clear();
  ASSERT_EQ(DBC_get_History1Data(q1.get(), h.get(), 2000), 0);
  EXPECT_EQ(Get(h->szDev), "meter_1");
  EXPECT_EQ(Stamps(*h), (std::vector<std::string>{"2024-03-02", "2024-03-03"}));
  ASSERT_EQ(+h->records[0].nCount, 1);  // the named point only
  EXPECT_EQ(Get(h->records[0].values[0].szName), "Eq");
  // The first match is 2 March, index 1 in the report, hence 200 + 1 for Eq and "crc1" below.
  EXPECT_EQ(Get(h->records[0].values[0].szVal), "201");
  EXPECT_EQ(Get(h->records[0].szTimeEndGather), "2024-03-02T00:15:00.000+0800");
  EXPECT_EQ(Get(h->records[0].szAdditionalCheck), "crc1");
  sent = WaitRequest(*sniff, kHistoryReq);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Members(sent.get()),
            (std::vector<std::string>{"token", "time_type", "start_time", "end_time", "time_span",
                                      "frozentype", "body"}));
  EXPECT_EQ(Members(cJSON_GetObjectItem(sent.get(), "body")),
            (std::vector<std::string>{"dev", "body"}));

  // The same record serves the next two calls: szNumber is sent as orderNo by DBC_get_History2Data
  // and as upperN by DBC_get_History3Data.
  auto q2 = Zeroed<TDbcHistQuery2>();
  Set(q2->szDev, "meter_1");
  Set(q2->szFrozenType, "day");
  Set(q2->szPpeDataType, "frz");
  Set(q2->szNumber, "1");
  h = Zeroed<TDbcHistory>();
  sniff->clear();
  ASSERT_EQ(DBC_get_History2Data(q2.get(), h.get(), 2000), 0);
  // Order number 1 is the earliest record. No point names are given in this query, so both Ep and
  // Eq come back.
  EXPECT_EQ(Stamps(*h), std::vector<std::string>{"2024-03-01"});
  EXPECT_EQ(+h->records[0].nCount, 2);
  sent = WaitRequest(*sniff, kHistoryReq);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Members(sent.get()),
            (std::vector<std::string>{"token", "timestamp", "dev", "frozentype", "ppeDataType",
                                      "orderNo", "body"}));

  Set(q2->szNumber, "2");
  h = Zeroed<TDbcHistory>();
  sniff->clear();
  ASSERT_EQ(DBC_get_History3Data(q2.get(), h.get(), 2000), 0);
  // An upper count of 2 gives the two latest days, still listed from older to newer.
  EXPECT_EQ(Stamps(*h), (std::vector<std::string>{"2024-03-02", "2024-03-03"}));
  sent = WaitRequest(*sniff, kHistoryReq);
  ASSERT_TRUE(sent);
  EXPECT_EQ(Members(sent.get()),
            (std::vector<std::string>{"token", "timestamp", "dev", "frozentype", "ppeDataType",
                                      "upperN", "body"}));
}

// Builders send at most a list's capacity, whatever the caller's count.
TEST(DbcSoeBuilders, CountsAreClampedToTheRecord) {
  // The count is far larger than the names array. Without the clamp the builder would read past
  // the end of the record.
  auto q = Zeroed<TDbcSoeQueryList>();
  q->nCount = 1 << 20;
  char *text = s_make_getSOE1_json_string(q.get(), "t");
  Json sent(cJSON_Parse(text));
  // The builder's text belongs to the caller and is released with cJSON's own function. The parsed
  // tree has its own copies, so the text can go before the checks.
  cJSON_free(text);
  ASSERT_TRUE(sent);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetObjectItem(sent.get(), "body"), "dev")),
            DBC_SOE_NAMES_MAX);
  auto h = Zeroed<TDbcHistQuery2>();
  // A negative count must act as zero and give an empty array, not a missing one.
  h->nCount = -5;
  text = s_make_getHistory3_json_string(h.get(), "t", "ts");
  sent.reset(cJSON_Parse(text));
  cJSON_free(text);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(sent.get(), "body")), 0);
  auto set = Zeroed<TDbcSoeSet>();
  set->nCount = 1000;
  text = s_make_setSOE_json_string(set.get(), "t", "ts");
  sent.reset(cJSON_Parse(text));
  cJSON_free(text);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetObjectItem(sent.get(), "body"), "data")),
            DBC_SOE_DATA_MAX);
  auto frz = Zeroed<TDbcFreezeReport>();
  frz->nCount = 1000;
  // Records and the values within a record are clamped separately. Only the first record gets an
  // oversized count; the others stay at zero.
  frz->records[0].nCount = 1000;
  text = s_make_activereportFreezen_json_string(frz.get(), "t", "ts");
  sent.reset(cJSON_Parse(text));
  cJSON_free(text);
  const cJSON *records = cJSON_GetObjectItem(sent.get(), "body");
  EXPECT_EQ(cJSON_GetArraySize(records), DBC_FREEZE_RECORDS_MAX);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(records->child, "body")), DBC_FREEZE_VALUES_MAX);
}

// An answer of n elements, each made by item(i).
std::string Array(int n, const std::function<std::string(int)> &item) {
  // Puts a comma before each element but the first, so n = 2 gives "[a,b]" and n = 0 gives "[]".
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + item(i);
  return s + "]";
}

// The handlers alone: lists stop at their capacity; rejected answers.
TEST(DbcSoeHandlers, ListsStopAtTheirCapacity) {
  auto list = Zeroed<TDbcSoeList>();
  // The first field is the service id: 19 is the SOE query here, 17 the history query further
  // down.
  TDbcReqTag tag{19, 0};
  TDbcRespSlot slot{};
  // Starts as a failure, so the 0 checked below can only come from the handler having accepted the
  // answer.
  slot.nResult = -1;
  slot.pOut = list.get();
  const std::string data = Array(100, [](int i) { return "{\"name\":\"n" + std::to_string(i) + "\",\"val\":\"v\"}"; });
  // Eight events more than fit, each with 100 data items, so both limits are exceeded in one
  // answer.
  Json root = Parse("{\"body\":" + Array(DBC_SOE_EVENTS_MAX + 8, [&](int i) {
                      return "{\"dev\":\"d" + std::to_string(i) + "\",\"data\":" + data + "}";
                    }) + "}");
  s_database_getSOE_handler("t", root.get(), &tag, &slot);
  EXPECT_EQ(+slot.nResult, 0);
  EXPECT_EQ(+list->nCount, DBC_SOE_EVENTS_MAX);
  EXPECT_EQ(+list->events[DBC_SOE_EVENTS_MAX - 1].nCount, DBC_SOE_DATA_MAX);
  // The name in the last slot shows that the first events are kept in order and the surplus is
  // dropped, not written over earlier entries.
  EXPECT_EQ(Get(list->events[DBC_SOE_EVENTS_MAX - 1].szDev), "d" + std::to_string(DBC_SOE_EVENTS_MAX - 1));

  auto hist = Zeroed<TDbcHistory>();
  TDbcReqTag htag{17, 0};
  TDbcRespSlot hslot{};
  hslot.nResult = -1;
  hslot.pOut = hist.get();
  const std::string values = Array(50, [](int i) { return "{\"name\":\"p" + std::to_string(i) + "\",\"val\":\"1\"}"; });
  // A history answer nests its list one level deeper than an SOE answer: the body is an object
  // with the device and an inner body array.
  root = Parse("{\"body\":{\"dev\":\"m\",\"body\":" + Array(DBC_HIST_RECORDS_MAX + 4, [&](int) {
                 return "{\"timestamp\":\"t\",\"body\":" + values + "}";
               }) + "}}");
  s_database_gethistory_handler("t", root.get(), &htag, &hslot);
  EXPECT_EQ(+hslot.nResult, 0);
  EXPECT_EQ(+hist->nCount, DBC_HIST_RECORDS_MAX);
  EXPECT_EQ(+hist->records[DBC_HIST_RECORDS_MAX - 1].nCount, DBC_HIST_VALUES_MAX);
}

// In each case the slot must keep its starting -1. Whether a line is printed depends on the
// failure: a wrong type or a null output is reported, while a history answer with no body or a
// refused store stays silent.
TEST(DbcSoeHandlers, RejectedAnswers) {
  struct Case {
    const char *name;
    int id;
    bool withOut;
    const char *answer;
    const char *line;  // printed, or null for silence
  } cases[] = {
      {"SOE body not an array", 19, true, R"({"body":{}})", "mqtt getsSOE json packet error"},
      {"history without output", 17, false, R"({"body":{"body":[]}})",
       "mqtt gethistory json packet error"},
      {"history without body", 17, true, R"({"token":"t"})", nullptr},
      {"history inner body not an array", 17, true, R"({"body":{"dev":"m"}})",
       "mqtt gethistory json packet error"},
      {"SOE store refused", 18, false, R"({"status":"FAIL"})", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto out = Zeroed<TDbcHistory>();  // large enough for either output
    TDbcReqTag tag{c.id, 0};
    TDbcRespSlot slot{};
    slot.nResult = -1;
    slot.pOut = c.withOut ? out.get() : nullptr;
    Json root = Parse(c.answer);
    testing::internal::CaptureStdout();
    // The case's id picks exactly one handler, so anything captured was printed by it.
    if (c.id == 19) s_database_getSOE_handler("t", root.get(), &tag, &slot);
    if (c.id == 17) s_database_gethistory_handler("t", root.get(), &tag, &slot);
    if (c.id == 18) s_database_setSOE_handler("t", root.get(), &tag, &slot);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(+slot.nResult, -1);
    if (c.line)
      EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
    else
      EXPECT_EQ(printed, "");
  }
}

}  // namespace
}  // namespace ttutest
