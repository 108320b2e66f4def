// Real-time data and reports against ttusim over a real broker: reports read
// back in every form, the wire bodies, the capacities of the two answer
// layouts, builders that stay inside the caller's record, the change report
// and value events; and the answer handler's error paths.
#include <cstdlib>

#include "dbc/handlers.h"
#include "dbc/realtime.h"
#include "rt_helpers.h"

namespace ttutest {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Both topics are written from the client's side as app1: a request goes out under
// app1/dataCenter, and the answer comes back with those two levels swapped and "request" replaced
// by "response".
constexpr const char *kRealtimeReq = "app1/dataCenter/JSON/get/request/realtime";
constexpr const char *kRealtimeResp = "dataCenter/app1/JSON/get/response/realtime";

class DbcRealtime : public DbcTest {
 protected:
  // The peer is made after Start because it connects to broker.address(). The two filters catch
  // what app1 sends and what is addressed to app1, so one recorder sees both directions. Tests
  // call sniff->clear() before the call they examine, so that a wait can't be satisfied by an
  // earlier message on the same topic.
  void StartSniffing(const std::vector<std::string> &simArgs = {}) {
    Start(simArgs);
    sniff = std::make_unique<Peer>(broker.address(), "sniffer");
    sniff->subscribe("app1/#");
    sniff->subscribe("dataCenter/app1/#");
  }

  // Active report of points name[i] = val[i] (quality "q<i>", timestamp).
  int Report(const std::string &model, const std::string &dev,
             const std::vector<std::pair<std::string, std::string>> &points) {
    // The result is the code of DBC_active_report itself, 0 on success. The loop does not compare
    // points.size() with the size of items, so a caller must pass no more points than the record
    // holds; the largest batch here is 200.
    auto r = Zeroed<TDbcActiveReport>();
    Set(r->szDataRow, "single");
    r->nCount = static_cast<int>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      Set(r->items[i].szName, points[i].first);
      Set(r->items[i].szVal, points[i].second);
      // Quality carries the position in the report: Ua, Ub, sw become q0, q1, q2. A check can then
      // tell which reported point a value came from, whatever order the answer has.
      Set(r->items[i].szQuality, "q" + std::to_string(i));
      Set(r->items[i].szTimestamp, "2024-05-06T07:08:09.010+0800");
    }
    ModelDev md(model, dev);
    return DBC_active_report(r.get(), md.text, 2000);
  }

  std::unique_ptr<Peer> sniff;
};

// Builds a request for one device in the fixed layout. A totalCall of "0" asks for the listed
// names; "1" asks for all points of the device, and names may then be empty. At most
// DBC_RT_POINTS_MAX names fit.
std::unique_ptr<TDbcRtData> ReadRequest(const std::string &dev, const std::string &totalCall,
                                        const std::vector<std::string> &names) {
  auto req = Zeroed<TDbcRtData>();
  req->nCount = 1;
  Set(req->devs[0].szKey, "dev");
  Set(req->devs[0].szValue, dev);
  Set(req->devs[0].szTotalCall, totalCall);
  req->devs[0].nCount = static_cast<int>(names.size());
  for (size_t i = 0; i < names.size(); ++i) Set(req->devs[0].points[i].szName, names[i]);
  return req;
}

// A v2 request of one device whose points come from malloc, as
// DBC_free_realtimedata_v2 releases them.
TDbcRtDataV2 ReadRequestV2(const std::string &dev, const std::vector<std::string> &names) {
  TDbcRtDataV2 req{};
  req.nCount = 1;
  req.pDevs = static_cast<TDbcRtDevV2 *>(calloc(1, sizeof(TDbcRtDevV2)));
  Set(req.pDevs[0].szKey, "dev");
  Set(req.pDevs[0].szValue, dev);
  Set(req.pDevs[0].szTotalCall, "0");
  req.pDevs[0].nCount = static_cast<int>(names.size());
  // calloc leaves the value, quality and timestamp of each point empty, so just the names are
  // filled. The returned struct holds plain pointers: a copy shares them, and only one copy may be
  // released.
  req.pDevs[0].pPoints = static_cast<TDbcRtPoint *>(calloc(names.size(), sizeof(TDbcRtPoint)));
  for (size_t i = 0; i < names.size(); ++i) Set(req.pDevs[0].pPoints[i].szName, names[i]);
  return req;
}

// Holds the four texts as strings so that == compares contents and a whole answer can be checked
// against a list in one EXPECT_EQ; comparing C strings with == would compare addresses.
struct Point {
  std::string name, val, quality, timestamp;
  bool operator==(const Point &o) const {
    return name == o.name && val == o.val && quality == o.quality && timestamp == o.timestamp;
  }
};

std::vector<Point> Points(const TDbcRtPoint *p, int n) {
  std::vector<Point> out;
  for (int i = 0; i < n; ++i)
    out.push_back({Get(p[i].szName), Get(p[i].szVal), Get(p[i].szQuality), Get(p[i].szTimestamp)});
  return out;
}

TEST_F(DbcRealtime, ReportThenReadBackInEveryForm) {
  StartSniffing();
  sniff->clear();
  ASSERT_EQ(Report("meter", "meter_1", {{"Ua", "220.5"}, {"Ub", "221"}, {"sw", "off"}}), 0);
  Json report = WaitRequest(*sniff, "app1/dataCenter/JSON/set/request/meter/meter_1");
  ASSERT_TRUE(report);
  EXPECT_EQ(Members(report.get()),
            (std::vector<std::string>{"token", "timestamp", "data_row", "body"}));
  EXPECT_EQ(Text(report.get(), "data_row"), "single");
  const cJSON *items = cJSON_GetObjectItem(report.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(items), 3);
  for (const cJSON *it = items->child; it; it = it->next) {
    EXPECT_EQ(Members(it),
              (std::vector<std::string>{"name", "val", "quality", "timestamp", "secret"}));
    EXPECT_EQ(Text(it, "secret"), "0");
  }

  // Listed in the order of the read request, not of the report. sw was reported third and so keeps
  // quality q2, although it comes back first.
  const std::vector<Point> want = {
      {"sw", "off", "q2", "2024-05-06T07:08:09.010+0800"},
      {"Ua", "220.5", "q0", "2024-05-06T07:08:09.010+0800"},
      {"Ub", "221", "q1", "2024-05-06T07:08:09.010+0800"},
  };
  auto req = ReadRequest("meter_1", "0", {"sw", "Ua", "Ub"});

  sniff->clear();
  auto fixed = Zeroed<TDbcRtData>();
  ASSERT_EQ(DBC_get_realtimedata_mask(req.get(), fixed.get(), 0, 2000), 0);
  // The unary plus hands gtest a temporary copy of the number; its macros take arguments by
  // reference and would otherwise bind to the record's own member.
  EXPECT_EQ(+fixed->nCount, 1);
  EXPECT_EQ(Get(fixed->devs[0].szKey), "dev");
  EXPECT_EQ(Get(fixed->devs[0].szValue), "meter_1");
  EXPECT_EQ(Points(fixed->devs[0].points, fixed->devs[0].nCount), want);
  Json read = WaitRequest(*sniff, kRealtimeReq);
  ASSERT_TRUE(read);
  EXPECT_EQ(Members(read.get()),
            (std::vector<std::string>{"token", "timestamp", "data_row", "body"}));  // no "mask"
  const cJSON *dev = cJSON_GetArrayItem(cJSON_GetObjectItem(read.get(), "body"), 0);
  EXPECT_EQ(Members(dev), (std::vector<std::string>{"dev", "totalcall", "body"}));
  EXPECT_EQ(Texts(cJSON_GetObjectItem(dev, "body")), (std::vector<std::string>{"sw", "Ua", "Ub"}));

  // The v2 record starts empty; the call allocates the devices and points, and the caller must
  // give them back with DBC_free_realtimedata_v2, which returns 1 and sets pDevs to null.
  TDbcRtDataV2 v2{};
  ASSERT_EQ(DBC_get_realtimedata_v2_mask(req.get(), &v2, 0, 2000), 0);
  ASSERT_EQ(+v2.nCount, 1);
  EXPECT_EQ(Get(v2.pDevs[0].szValue), "meter_1");
  EXPECT_EQ(Points(v2.pDevs[0].pPoints, v2.pDevs[0].nCount), want);
  EXPECT_EQ(DBC_free_realtimedata_v2(&v2), 1);
  EXPECT_EQ(static_cast<const void *>(v2.pDevs), nullptr);

  // This variant takes its request in the v2 layout too, so two records need releasing afterwards:
  // the answer and the request built here.
  TDbcRtDataV2 req2 = ReadRequestV2("meter_1", {"sw", "Ua", "Ub"});
  TDbcRtDataV2 out2{};
  ASSERT_EQ(DBC_get_realtimedata_v2_mask_2(&req2, &out2, 0, 2000), 0);
  ASSERT_EQ(+out2.nCount, 1);
  EXPECT_EQ(Points(out2.pDevs[0].pPoints, out2.pDevs[0].nCount), want);
  EXPECT_EQ(DBC_free_realtimedata_v2(&out2), 1);
  EXPECT_EQ(DBC_free_realtimedata_v2(&req2), 1);

  // Mask 3: "mask" right after "data_row"; ttusim then sends val and quality only.
  sniff->clear();
  auto masked = Zeroed<TDbcRtData>();
  ASSERT_EQ(DBC_get_realtimedata_mask(req.get(), masked.get(), 3, 2000), 0);
  read = WaitRequest(*sniff, kRealtimeReq);
  ASSERT_TRUE(read);
  EXPECT_EQ(Members(read.get()),
            (std::vector<std::string>{"token", "timestamp", "data_row", "mask", "body"}));
  EXPECT_EQ(Text(read.get(), "mask"), "3");
  // points[1] is Ua, since the answer keeps the request's order sw, Ua, Ub.
  EXPECT_EQ(Get(masked->devs[0].points[1].szVal), "220.5");
  EXPECT_EQ(Get(masked->devs[0].points[1].szTimestamp), "");  // not sent: left untouched
}

TEST_F(DbcRealtime, AnswerCapacityOfTheTwoLayouts) {
  StartSniffing();
  // The numbering runs on across the reports: r = 2 with i = 200 gives p600. Reports for the same
  // device add up, so big_1 ends with p1 to p600.
  for (int r = 0; r < 3; ++r) {  // 600 points in three reports of 200
    std::vector<std::pair<std::string, std::string>> points;
    for (int i = 1; i <= 200; ++i) points.push_back({"p" + std::to_string(r * 200 + i), "v"});
    ASSERT_EQ(Report("meter", "big_1", points), 0);
  }
  auto req = ReadRequest("big_1", "1", {});
  auto fixed = Zeroed<TDbcRtData>();
  ASSERT_EQ(DBC_get_realtimedata_mask(req.get(), fixed.get(), 0, 3000), 0);
  // The first 512 points are kept and the other 88 dropped, yet the call returned 0, so the return
  // code does not reveal a shortened answer. The v2 layout below returns all 600.
  EXPECT_EQ(+fixed->devs[0].nCount, 512);
  EXPECT_EQ(Get(fixed->devs[0].points[511].szName), "p512");
  TDbcRtDataV2 v2{};
  ASSERT_EQ(DBC_get_realtimedata_v2_mask(req.get(), &v2, 0, 3000), 0);
  ASSERT_EQ(+v2.nCount, 1);
  EXPECT_EQ(+v2.pDevs[0].nCount, 600);
  EXPECT_EQ(Get(v2.pDevs[0].pPoints[599].szName), "p600");
  DBC_free_realtimedata_v2(&v2);

  // Three devices in one answer: the fixed layout keeps two.
  Control(R"({"cmd":"fault","service":"realtime","mode":"drop"})");
  auto three = Zeroed<TDbcRtData>();
  // The simulator has been told to drop realtime requests, so the answer written here is the one
  // the call receives. The request still names big_1 while the answer lists a, b and c: devices
  // are stored as they arrive, without being matched against the request.
  const int rc = AnswerInPlaceOfSim(
      *sniff, kRealtimeReq, kRealtimeResp,
      R"("body":[{"dev":"a","body":[{"name":"x","val":"1"}]},{"dev":"b","body":[]},)"
      R"({"dev":"c","body":[{"name":"z","val":"3"}]}])",
      [&] { return DBC_get_realtimedata_mask(req.get(), three.get(), 0, 3000); });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(+three->nCount, 2);
  EXPECT_EQ(Get(three->devs[0].szValue), "a");
  EXPECT_EQ(+three->devs[0].nCount, 1);
  EXPECT_EQ(Get(three->devs[1].szValue), "b");
  // A device with an empty body still takes a slot, with zero points; c then finds no slot left
  // and is dropped.
  EXPECT_EQ(+three->devs[1].nCount, 0);
}

// Names sent per device never come from beyond the caller's record: 512 of
// a TDbcRtDev, the caller's nCount (at most 1024) of a v2 request.
TEST_F(DbcRealtime, RequestsStayInsideTheCallersRecord) {
  StartSniffing();
  auto req = Zeroed<TDbcRtData>();
  req->nCount = 5;  // the record holds 2
  for (int d = 0; d < 2; ++d) {
    Set(req->devs[d].szKey, "dev");
    Set(req->devs[d].szValue, "d" + std::to_string(d));
    for (int i = 0; i < DBC_RT_POINTS_MAX; ++i)
      Set(req->devs[d].points[i].szName, "n" + std::to_string(i));
  }
  Set(req->devs[0].szTotalCall, "0");
  // The count is far past the array, and each of its slots was given a name above, so the last
  // name sent must be n511, from slot 511.
  req->devs[0].nCount = 100000;
  Set(req->devs[1].szTotalCall, "1");  // all points: no names whatever nCount says
  req->devs[1].nCount = 7;
  auto out = Zeroed<TDbcRtData>();
  sniff->clear();
  ASSERT_EQ(DBC_get_realtimedata_mask(req.get(), out.get(), 0, 2000), 0);
  Json sent = WaitRequest(*sniff, kRealtimeReq);
  ASSERT_TRUE(sent);
  const cJSON *devs = cJSON_GetObjectItem(sent.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(devs), 2);
  const cJSON *names0 = cJSON_GetObjectItem(cJSON_GetArrayItem(devs, 0), "body");
  EXPECT_EQ(cJSON_GetArraySize(names0), DBC_RT_POINTS_MAX);
  EXPECT_STREQ(cJSON_GetArrayItem(names0, 511)->valuestring, "n511");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetArrayItem(devs, 1), "body")), 0);

  std::vector<std::string> many;
  // All 1500 names are really allocated, so the cut checked below comes from the limit on names
  // sent and not from the size of the array.
  for (int i = 0; i < 1500; ++i) many.push_back("m" + std::to_string(i));
  TDbcRtDataV2 v2 = ReadRequestV2("d0", many);
  TDbcRtDataV2 ans{};
  sniff->clear();
  ASSERT_EQ(DBC_get_realtimedata_v2_mask_2(&v2, &ans, 0, 2000), 0);
  sent = WaitRequest(*sniff, kRealtimeReq);
  ASSERT_TRUE(sent);
  const cJSON *names = cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(sent.get(), "body"), 0), "body");
  EXPECT_EQ(cJSON_GetArraySize(names), DBC_RT_NAMES_SENT_MAX);
  DBC_free_realtimedata_v2(&ans);
  v2.pDevs[0].nCount = 3;  // fewer than the array holds: exactly nCount are sent
  sniff->clear();
  ASSERT_EQ(DBC_get_realtimedata_v2_mask_2(&v2, &ans, 0, 2000), 0);
  // names still points into the tree that sent owns; assigning a new tree frees the old one, so
  // names has to be fetched again before it is used.
  sent = WaitRequest(*sniff, kRealtimeReq);
  ASSERT_TRUE(sent);
  names = cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(sent.get(), "body"), 0), "body");
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"m0", "m1", "m2"}));
  DBC_free_realtimedata_v2(&ans);
  DBC_free_realtimedata_v2(&v2);
}

TEST_F(DbcRealtime, ChangeReportIsBroadcastAndReachesSubscribers) {
  StartSniffing();
  auto sub = Zeroed<TDbcAppSub>();
  Set(sub->szTopicLevel4, "meter");
  Set(sub->szTopicLevel5, "change");
  Set(sub->szExtra, "not sent");
  Set(sub->szTimeSpan, "60");
  sub->nCount = 1;
  Set(sub->devs[0].szDev, "meter_1");
  sub->devs[0].nCount = 1;
  // Ua is the one name subscribed, while the change report below carries Ua and Ub; the forwarded
  // event must therefore hold a single item.
  Set(sub->devs[0].szNames[0], "Ua");
  sniff->clear();
  ASSERT_EQ(DBC_app_sub(sub.get(), 2000), 0);
  Json subReq = WaitRequest(*sniff, "app1/dataCenter/JSON/get/request/subscribe");
  ASSERT_TRUE(subReq);
  const cJSON *body = cJSON_GetObjectItem(subReq.get(), "body");
  EXPECT_EQ(Members(body), (std::vector<std::string>{"sub_topic", "timespan", "body"}));
  EXPECT_EQ(Text(body, "sub_topic"), "database/notify/event/meter/change");
  EXPECT_EQ(Text(body, "timespan"), "60");
  const cJSON *dev = cJSON_GetArrayItem(cJSON_GetObjectItem(body, "body"), 0);
  EXPECT_EQ(Text(dev, "dev"), "meter_1");
  EXPECT_EQ(Texts(cJSON_GetObjectItem(dev, "body")), std::vector<std::string>{"Ua"});

  auto change = Zeroed<TDbcChangeReport>();
  Set(change->szDataType, "0");
  change->nCount = 2;
  const char *names[] = {"Ua", "Ub"};
  for (int i = 0; i < 2; ++i) {
    Set(change->items[i].szName, names[i]);
    Set(change->items[i].szId, std::to_string(i + 1));
    Set(change->items[i].szVal, "23" + std::to_string(i));
    Set(change->items[i].szQuality, "0");
    Set(change->items[i].szTimestamp, "2024-05-06T07:08:09.010+0800");
  }
  ModelDev md("meter", "meter_1");
  // The sniffer's copy of the subscription's answer may still be on its way.
  ASSERT_TRUE(sniff->waitFor("dataCenter/app1/JSON/get/response/subscribe", nullptr, seconds(3)));
  // The loop at the end of this test fails on any "/response/" topic, so the subscription's answer
  // must have arrived before the record is cleared; a late copy would be taken for an answer to
  // the change report.
  sniff->clear();
  ASSERT_EQ(DBC_change_report(change.get(), md.text, 1000), 0);
  Json sent = WaitRequest(*sniff, "app1/Broadcast/JSON/report/notification/meter/meter_1");
  ASSERT_TRUE(sent);
  EXPECT_EQ(Members(sent.get()),
            (std::vector<std::string>{"token", "timestamp", "datatype", "body"}));
  for (const cJSON *it = cJSON_GetObjectItem(sent.get(), "body")->child; it; it = it->next) {
    EXPECT_EQ(Members(it),
              (std::vector<std::string>{"name", "id", "val", "unit", "quality", "timestamp"}));
    EXPECT_EQ(Text(it, "unit"), "");
  }
  // ttusim forwards the subscribed point to the subscriber, and answers nothing.
  Message event;
  ASSERT_TRUE(sniff->waitFor("dataCenter/app1/database/notify/event/meter/change", &event,
                             seconds(3)));
  Json ev = Parse(event.payload);
  EXPECT_EQ(Text(ev.get(), "dev"), "meter_1");
  const cJSON *evItems = cJSON_GetObjectItem(ev.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(evItems), 1);
  EXPECT_EQ(Text(evItems->child, "name"), "Ua");
  EXPECT_EQ(Text(evItems->child, "val"), "230");
  // An absence can't be waited for, so the test leaves 200 ms for a stray answer to show up.
  std::this_thread::sleep_for(milliseconds(200));
  for (const Message &m : sniff->messages())
    EXPECT_EQ(m.topic.find("/response/"), std::string::npos) << m.topic;
}

// A plain TEST without the fixture, so nothing here opens a connection. Releasing an empty v2
// record needs none and still returns 1.
TEST(DbcRealtimeOffline, CallsWithoutConnectionFailAtOnce) {
  auto change = Zeroed<TDbcChangeReport>();
  ModelDev md("m", "d");
  EXPECT_EQ(DBC_change_report(change.get(), md.text, 0), -1);
  auto req = Zeroed<TDbcRtData>();
  EXPECT_EQ(DBC_get_realtimedata_mask(req.get(), req.get(), 0, 100), -1);
  TDbcRtDataV2 empty{};
  EXPECT_EQ(DBC_free_realtimedata_v2(&empty), 1);
}

// The answer handler alone: rejected answers, the two layouts' limits.
TEST(DbcRealtimeHandler, AnswersIntoEachLayout) {
  // param picks the layout, 0 for fixed and 1 for v2. result is the value expected in the slot,
  // not the handler's return value, which is 0 in each case.
  struct Case {
    const char *name;
    int param;
    const char *answer;
    int result;
    bool packetError;
  } cases[] = {
      {"body not an array", 0, R"({"body":{}})", -1, true},
      {"no body", 1, R"({"token":"t"})", -1, true},
      {"empty list", 0, R"({"body":[]})", 0, false},
      {"non-object devices and points skipped", 0,
       R"({"body":[7,{"dev":"a","body":[1,{"name":"x"}]}]})", 0, false},
      {"v2 allocates every device object", 1,
       R"({"body":[{"dev":"a","body":[{"name":"x"},{"name":"y"}]},"s",{"dev":"b"}]})", 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto fixed = Zeroed<TDbcRtData>();
    TDbcRtDataV2 v2{};
    TDbcReqTag tag{16, c.param};
    TDbcRespSlot slot{};
    // The slot starts as a failure, so a 0 found afterwards must have been set by the handler. A
    // rejected answer has to end with -1, an accepted one with 0 even when its list is empty.
    slot.nResult = -1;
    // pOut carries no type, so it must point to the layout that param names. The cast gives both
    // arms of the conditional a common type.
    slot.pOut = c.param ? static_cast<void *>(&v2) : fixed.get();
    Json root = Parse(c.answer);
    testing::internal::CaptureStdout();
    EXPECT_EQ(s_database_getrealtime_handler("t", root.get(), &tag, &slot), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(+slot.nResult, c.result);
    EXPECT_EQ(out.find("mqtt getrealtime json packet error") != std::string::npos, c.packetError);
    if (std::string(c.name) == "non-object devices and points skipped") {
      EXPECT_EQ(+fixed->nCount, 1);
      EXPECT_EQ(+fixed->devs[0].nCount, 1);
      EXPECT_EQ(Get(fixed->devs[0].points[0].szName), "x");
    }
    if (c.param == 1 && c.result == 0) {
      // The text "s" is not an object and is skipped, leaving a and b. Device b has no body, so
      // its pPoints stays null.
      ASSERT_EQ(+v2.nCount, 2);
      EXPECT_EQ(+v2.pDevs[0].nCount, 2);
      EXPECT_EQ(Get(v2.pDevs[0].pPoints[1].szName), "y");
      EXPECT_EQ(Get(v2.pDevs[1].szValue), "b");
      EXPECT_EQ(static_cast<const void *>(v2.pDevs[1].pPoints), nullptr);
    }
    DBC_free_realtimedata_v2(&v2);
  }
  // Another service's caller, or nobody waiting: nothing is touched.
  TDbcReqTag other{15, 0};
  TDbcRespSlot slot{};
  slot.nResult = -1;
  // The answer is one that would be accepted, so it must be the tag, 15 in place of 16, that keeps
  // the slot and the record untouched. The second call passes neither tag nor slot and must simply
  // return.
  Json root = Parse(R"({"body":[{"dev":"a"}]})");
  auto fixed = Zeroed<TDbcRtData>();
  slot.pOut = fixed.get();
  s_database_getrealtime_handler("t", root.get(), &other, &slot);
  s_database_getrealtime_handler("t", root.get(), nullptr, nullptr);
  EXPECT_EQ(+slot.nResult, -1);
  EXPECT_EQ(+fixed->nCount, 0);
}

}  // namespace
}  // namespace ttutest
