// Change upload against ttusim over a real broker: active reports in
// batches of 256, each sent after the previous one was answered, items
// selected by status bits whose bits are cleared only by an accepted
// report; change reports of marked points; and a telesignal change that
// reaches the data center as an SOE record through the forwarding task.
#include "upload_fixture.h"

namespace ttutest {
namespace {

using std::chrono::seconds;

// Values i + 0.5 for ids 1..n (every item then has all three status bits).
void SetAll(int n, float offset = 0.5f) {
  for (int i = 1; i <= n; ++i) RTDB_SetYcValueByID(1, 1, static_cast<int16_t>(i), 0, i + offset);
}

bool NoStatusLeft(const TDevInst &d) {
  for (int i = 0; i < d.ycCount; ++i)
    if (d.ycItems[i].status != 0) return false;
  return true;
}

TEST_F(RdbFixture, ThreeHundredItemsGoOutAs256Then44) {
  StartAll();
  TDevInst &d = Make(rdbtest::YcPoints(1, 300));
  SetAll(300);
  sniff->clear();
  RDB_UpdateYcToDB(1, 1, 0);
  ASSERT_TRUE(WaitUntil([&] { return Seen(kReportAnswers).size() == 2; }, seconds(5)));

  // Request, its answer, then the next request.
  std::vector<std::string> order;
  for (const Message &m : sniff->messages()) {
    if (m.topic == kReportRequest) order.push_back("request");
    if (m.topic == kReportAnswers) order.push_back("answer");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"request", "answer", "request", "answer"}));
  EXPECT_EQ(BodySizes(kReportRequest), (std::vector<int>{256, 44}));
  EXPECT_TRUE(NoStatusLeft(d));

  // The data center now holds every value.
  auto req = Zeroed<TDbcRtData>();
  req->nCount = 1;
  Set(req->devs[0].szKey, "dev");
  Set(req->devs[0].szValue, "meter_1");
  Set(req->devs[0].szTotalCall, "1");
  TDbcRtDataV2 out{};
  ASSERT_EQ(DBC_get_realtimedata_v2_mask(req.get(), &out, 0, 3000), 0);
  ASSERT_EQ(+out.nCount, 1);
  ASSERT_EQ(+out.pDevs[0].nCount, 300);
  EXPECT_EQ(Get(out.pDevs[0].pPoints[0].szName), "yc1");
  EXPECT_EQ(Get(out.pDevs[0].pPoints[0].szVal), "1.5");
  EXPECT_EQ(Get(out.pDevs[0].pPoints[299].szVal), "300.5");
  DBC_free_realtimedata_v2(&out);

  // Nothing is sent for keys that match no instance, or with nothing selected.
  sniff->clear();
  RDB_UpdateYcToDB(9, 9, 0);
  RDB_UpdateYcToDB(1, 1, RDB_STATUS_UPDATED);
  RDB_NotifyYc(9, 9, 0);
  RDB_UpdateParamToDB(9, 9, 0);
  RDB_UpdateYxToDB(1, 1, 0);  // no YX items
  RDB_UpdateYcToDB(1, 1, 0);  // a marker that does go out
  ASSERT_TRUE(WaitUntil([&] { return Seen(kReportAnswers).size() == 2; }, seconds(5)));
  EXPECT_EQ(BodySizes(kReportRequest), (std::vector<int>{256, 44}));
  EXPECT_EQ(Seen("app1/Broadcast/#").size(), 0u);
  EXPECT_EQ(Seen("app1/dataCenter/JSON/set/request/parameter").size(), 0u);
}

TEST_F(RdbFixture, EntriesCarryTheTextOfEachFormat) {
  StartAll();
  TDevInst &d = Make(rdbtest::Join(
      std::vector<rdbtest::Point>{{"0,1,0,2,1", "scaled"}, {"0,2,0,0,6", "stamp"},
                                  {"0,3,0,0,9", "text"}, {"0,4,0,0,0", "plain"},
                                  {"0,5,0,0,2", "u32"}, {"0,6,0,0,5", "u64"},
                                  {"0,7,0,0,3", "double"}, {"0,8,0,0,7", "date"},
                                  {"0,9,0,0,8", "time"}},
      rdbtest::YxPoints(1, 1)));
  RTDB_SetYcValueByID(1, 1, 1, 0, 12.34f);
  uint8_t raw[64] = {};
  const uint16_t year = 2021;
  memcpy(raw, &year, 2);
  raw[2] = 3, raw[3] = 4, raw[5] = 5, raw[6] = 6, raw[7] = 7;
  for (int16_t id : {2, 8, 9}) RTDB_SetYcValueByIDExtData(1, 1, id, 0, raw);
  RTDB_SetYcValueByID(1, 1, 3, 0, 12.345f);
  RTDB_SetYcValueByID(1, 1, 4, 0, 0.25f);
  RTDB_SetYcValueByID(1, 1, 5, 0, 4000000000.0f);
  const uint64_t big = 18446744073709551615ull;
  memcpy(d.ycItems[5].raw, &big, sizeof big);
  RTDB_SetYcValueByID(1, 1, 7, 0, 2.5f);
  d.ycItems[0].updateSecond = 3725;
  RTDB_SetYxValueByID(1, 1, 1, 0, 1);

  sniff->clear();
  RDB_UpdateYcToDB(1, 1, 0);
  RDB_UpdateYxToDB(1, 1, 0);
  ASSERT_TRUE(WaitUntil([&] { return Seen(kReportAnswers).size() == 2; }, seconds(5)));
  const auto reports = Seen(kReportRequest);
  Json yc = Parse(reports[0].payload);
  Json yx = Parse(reports[1].payload);
  EXPECT_EQ(Text(yc.get(), "data_row"), "single");
  std::vector<std::string> vals;
  for (const cJSON *e = cJSON_GetObjectItem(yc.get(), "body")->child; e; e = e->next) {
    vals.push_back(Text(e, "val"));
    EXPECT_EQ(Text(e, "quality"), "1");
    EXPECT_TRUE(Shaped(Text(e, "timestamp"), "####-##-##T##:##:##.###+0800")) << Text(e, "timestamp");
  }
  EXPECT_EQ(vals, (std::vector<std::string>{"1234", "2021-03-04 05:06:07", "12.345", "0.25",
                                            "4000000000", "-1", "2.5", "2021-03-04",
                                            "05:06:07"}));
  const std::string stamp = Text(cJSON_GetArrayItem(cJSON_GetObjectItem(yc.get(), "body"), 0),
                                 "timestamp");
  EXPECT_EQ(stamp.substr(10, 9), "T01:02:05") << stamp;  // the time of updateSecond
  const cJSON *sw = cJSON_GetArrayItem(cJSON_GetObjectItem(yx.get(), "body"), 0);
  EXPECT_EQ(Text(sw, "name"), "yx1");
  EXPECT_EQ(Text(sw, "val"), "1");
}

TEST_F(RdbFixture, MaskSelectsByStatusBits) {
  StartAll();
  TDevInst &d = Make(rdbtest::YcPoints(1, 6, 0, 0, "1.0"));
  for (int i = 1; i <= 6; ++i)  // odd ids beyond the dead zone, even ones within it
    RTDB_SetYcValueByID(1, 1, static_cast<int16_t>(i), 0, i % 2 ? 2.0f : 0.5f);
  sniff->clear();
  RDB_UpdateYcToDB(1, 1, RDB_STATUS_DEADZONE);
  ASSERT_TRUE(WaitUntil([&] { return Seen(kReportAnswers).size() == 1; }, seconds(5)));
  Json first = Parse(Seen(kReportRequest)[0].payload);
  std::vector<std::string> names;
  for (const cJSON *e = cJSON_GetObjectItem(first.get(), "body")->child; e; e = e->next)
    names.push_back(Text(e, "name"));
  EXPECT_EQ(names, (std::vector<std::string>{"yc1", "yc3", "yc5"}));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(+d.ycItems[i].status, i % 2 ? RDB_STATUS_UPDATED | RDB_STATUS_CHANGED : 0) << i;

  RDB_UpdateYcToDB(1, 1, RDB_STATUS_CHANGED);
  ASSERT_TRUE(WaitUntil([&] { return Seen(kReportAnswers).size() == 2; }, seconds(5)));
  EXPECT_EQ(BodySizes(kReportRequest), (std::vector<int>{3, 3}));
  EXPECT_TRUE(NoStatusLeft(d));
}

TEST_F(RdbFixture, RefusedOrUnansweredReportKeepsItsBits) {
  StartAll();
  TDevInst &d = Make(rdbtest::YcPoints(1, 300));
  SetAll(300);
  Control(R"({"cmd":"fault","service":"report","mode":"status","count":1})");
  sniff->clear();
  RDB_UpdateYcToDB(1, 1, 0);  // the first batch refused, the second accepted
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(+d.ycItems[i].status != 0, i < 256) << i;
  }

  RDB_UpdateYcToDB(1, 1, RDB_STATUS_UPDATED);  // the kept ones go out again
  ASSERT_TRUE(WaitUntil([&] { return Seen(kReportAnswers).size() == 3; }, seconds(5)));
  EXPECT_EQ(BodySizes(kReportRequest), (std::vector<int>{256, 44, 256}));
  EXPECT_TRUE(NoStatusLeft(d));

  // No answer within the time-out: the bits stay as well.
  DBC_SetGlobalTimeout(300);
  SetAll(3, 1.0f);
  Control(R"({"cmd":"fault","service":"report","mode":"drop","count":1})");
  RDB_UpdateYcToDB(1, 1, RDB_STATUS_UPDATED);
  EXPECT_EQ(+d.ycItems[0].status, RDB_STATUS_UPDATED | RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE);
  RDB_UpdateYcToDB(1, 1, RDB_STATUS_UPDATED);
  EXPECT_TRUE(NoStatusLeft(d));
}

TEST_F(RdbFixture, ChangeReportsOfMarkedPoints) {
  StartAll();
  // Ids 1-4 marked for reporting, 5-6 not; YX 1-2 marked, 3 not.
  TDevInst &d = Make(rdbtest::Join(rdbtest::YcPoints(1, 4), rdbtest::YcPoints(5, 2, 0, 0, "0", false),
                                   rdbtest::YxPoints(1, 2), rdbtest::YxPoints(3, 1, false)));
  for (int16_t id : {2, 3, 6}) RTDB_SetYcValueByID(1, 1, id, 0, 5.0f);
  sniff->clear();
  RDB_NotifyYc(1, 1, 1);
  RDB_NotifyYc(1, 1, 1);  // the same items again: nothing clears their bits
  ASSERT_TRUE(WaitUntil([&] { return Seen(kChangeReports).size() == 2; }, seconds(5)));
  for (const Message &m : Seen(kChangeReports)) {
    Json j = Parse(m.payload);
    EXPECT_EQ(Text(j.get(), "datatype"), "0");
    std::vector<std::string> ids;
    for (const cJSON *e = cJSON_GetObjectItem(j.get(), "body")->child; e; e = e->next)
      ids.push_back(Text(e, "id") + "=" + Text(e, "val"));
    EXPECT_EQ(ids, (std::vector<std::string>{"2=5", "3=5"}));
  }
  EXPECT_EQ(+d.ycItems[1].status, RDB_STATUS_UPDATED | RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE);

  // After an active report only a notification of every marked point has any.
  RDB_UpdateYcToDB(1, 1, 0);
  sniff->clear();
  RDB_NotifyYc(1, 1, 1);
  RDB_NotifyYc(1, 1, 0);
  ASSERT_TRUE(WaitUntil([&] { return Seen(kChangeReports).size() == 1; }, seconds(5)));
  EXPECT_EQ(BodySizes(kChangeReports), (std::vector<int>{4}));

  // Telesignals: datatype "1"; a single one goes out whatever its mark.
  RTDB_SetYxValueByID(1, 1, 2, 0, 1);
  RTDB_SetYxValueByID(1, 1, 3, 0, 1);
  sniff->clear();
  RDB_NotifyYx(1, 1, 1);
  testing::internal::CaptureStdout();
  RDB_NotifySingleYx(1, 1, 9);  // no such id: nothing sent, nothing printed
  RDB_NotifySingleYx(1, 1, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "RDB_NotifySingleYx\xEF\xBC\x9A 1, 1, 3 \n");
  ASSERT_TRUE(WaitUntil([&] { return Seen(kChangeReports).size() == 2; }, seconds(5)));
  const auto reports = Seen(kChangeReports);
  Json yx = Parse(reports[0].payload);
  Json single = Parse(reports[1].payload);
  EXPECT_EQ(Text(yx.get(), "datatype"), "1");
  const cJSON *only = cJSON_GetArrayItem(cJSON_GetObjectItem(yx.get(), "body"), 0);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(yx.get(), "body")), 1);
  EXPECT_EQ(Text(only, "name"), "yx2");
  EXPECT_EQ(Text(single.get(), "datatype"), "1");
  EXPECT_EQ(Text(cJSON_GetArrayItem(cJSON_GetObjectItem(single.get(), "body"), 0), "name"), "yx3");
}

TEST_F(RdbFixture, TelesignalChangeReachesTheDataCenterAsSoe) {
  StartAll();
  Make(rdbtest::YxPoints(1, 3));
  ASSERT_EQ(RDB_SOE_Init(0), 1);  // starts "t_saveSoe"
  sniff->clear();
  RTDB_SetYxValueByID2(1, 1, 2, 0, 1, 1);
  RTDB_SetYxValueByID2(1, 1, 2, 0, 1, 1);  // no change: no second record
  RTDB_SetYxValueByID(1, 1, 3, 0, 1);      // no SOE asked
  ASSERT_TRUE(WaitUntil(
      [] { return RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT) == 0; },
      seconds(10)));
  ASSERT_TRUE(WaitUntil(
      [&] { return Seen("dataCenter/app1/JSON/set/response/SOE").size() == 1; }, seconds(5)));
  EXPECT_EQ(Seen("app1/dataCenter/JSON/set/request/SOE").size(), 1u);

  auto q = Zeroed<TDbcSoeQueryList>();
  Set(q->szStartTime, "2000-01-01T00:00:00");
  Set(q->szEndTime, "2099-12-31T23:59:59");
  q->szTotal[0] = '1';
  auto list = Zeroed<TDbcSoeList>();
  ASSERT_EQ(DBC_get_SOE1(q.get(), list.get(), 2000), 0);
  ASSERT_EQ(+list->nCount, 1);
  EXPECT_EQ(Get(list->events[0].szDev), "meter_1");
  EXPECT_EQ(Get(list->events[0].szEvent), "yx2");
}

}  // namespace
}  // namespace ttutest
