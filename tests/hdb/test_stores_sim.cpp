// The event and freeze stores with the default hooks over a real broker
// against ttusim: events and snapshots carry the values the simulated data
// center answers, a silent data center leaves empty values but the rows are
// stored, and the refresh of a task's report data takes only what the
// answer lists.
#include <string>
#include <vector>

#include "tests/dbc/dbc_fixture.h"
#include "tests/hdb/store_helpers.h"

namespace ttutest {
namespace {

using namespace storetest;

// The tests set values in ttusim by control commands, then let the stores fetch them over the
// broker and compare the result with the database or the report buffers. The 300 ms time-out keeps
// the tests with a silent data center short. The history directory is a member, so it exists
// before SetUp connects and is removed only after TearDown has disconnected.
class StoresSim : public DbcTest {
 protected:
  void SetUp() override {
    Start({"--quiet"});
    DBC_SetGlobalTimeout(300);
  }
  void TearDown() override { DBC_disconnect(); }

  // A control command that ttusim must accept.
  void Accepted(const std::string &json) {
    // The last message received is taken as the answer to this command. A failed ASSERT here
    // leaves only this helper; the test itself goes on.
    Control(json);
    ASSERT_NE(control, nullptr);
    const auto msgs = control->messages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_NE(msgs.back().payload.find("\"ok\":true"), std::string::npos) << msgs.back().payload;
  }
  // Both arguments are pasted into the command as they are: pointsJson must be a complete JSON
  // array, and dev must need no escaping.
  void SetValues(const std::string &dev, const std::string &pointsJson) {
    Accepted(R"({"cmd":"realtime","dev":")" + dev + R"(","points":)" + pointsJson + "}");
  }

  HistoryDir dir_;
};

struct Rows {
  std::vector<std::string> bodies;
};

// Gets the Rows through arg and keeps the body as text, so the check after the search does not
// depend on the event handed to the callback.
int CollectEvent(TEvent *e, void *arg) {
  static_cast<Rows *>(arg)->bodies.push_back(Compact(e->body));
  return 0;
}

TEST_F(StoresSim, EventsCarryTheDataCentersValues) {
  const std::string full(64, '7');  // fills the answer's field: no terminator there
  SetValues("meter1", R"([{"name":"Ua","val":"231.5"},{"name":"Ia","val":"it's 12"}])");
  SetValues("meter2", R"([{"name":"P","val":")" + full + R"("}])");
  // The entry with a null device takes the one passed to HDB_CreateEventItem, "meter1". The point
  // the data center does not know keeps its place in the list with an empty value.
  TMeasDef meas[4] = {Meas("meter1", "Ua"), Meas(nullptr, "Ia"), Meas("meter2", "P"),
                      Meas("meter1", "absent")};
  TEventDef def;
  memset(&def, 0, sizeof def);
  def.eventId = 0x3001;
  def.measDefs = meas;
  def.MeasCount = 4;
  TEvent e;
  memset(&e, 0, sizeof e);
  ASSERT_EQ(HDB_CreateEventItem(&e, &def, const_cast<char *>("meter1"), At(12, 0, 3, 5), 0), 1);
  const std::string expected = R"([{"dev":"meter1","tag":"Ua","val":"231.5"},)"
                               R"({"dev":"meter1","tag":"Ia","val":"it's 12"},)"
                               R"({"dev":"meter2","tag":"P","val":")" + full + R"("},)"
                               R"({"dev":"meter1","tag":"absent","val":""}])";
  EXPECT_EQ(Compact(e.body), expected);
  // The apostrophe in "it's 12" has to survive the SQL insert; the search below must give back
  // exactly the body that was stored.
  EXPECT_EQ(HDB_InsertEventItem(&e, "grid"), 1);
  // The body still belongs to the caller after the insert, so it is deleted here.
  cJSON_Delete(e.body);
  Rows rows;
  EXPECT_EQ(HDB_Event_Search("grid", 0x3001, nullptr, nullptr, CollectEvent, &rows), 1);
  EXPECT_EQ(rows.bodies, std::vector<std::string>{expected});

  char value[256];
  EXPECT_EQ(HDB_GetMeasItemValue(const_cast<char *>("meter1"), "Ua", value), 1);
  EXPECT_STREQ(value, "231.5");
  // The buffer still holds "231.5" from the call before. An unknown device must give 0 and also
  // empty the buffer, so no stale value is left.
  EXPECT_EQ(HDB_GetMeasItemValue(const_cast<char *>("nodev"), "Ua", value), 0);
  EXPECT_STREQ(value, "");
}

TEST_F(StoresSim, SilentDataCenterGivesEmptyValuesAndTheEventIsStored) {
  // The value exists before the data center falls silent, so the empty one in the event can only
  // come from the missing answer.
  SetValues("meter1", R"([{"name":"Ua","val":"231.5"}])");
  Accepted(R"({"cmd":"fault","service":"realtime","mode":"drop"})");
  TMeasDef meas[2] = {Meas("meter1", "Ua"), Meas("meter1", "Ia")};
  TEventDef def;
  memset(&def, 0, sizeof def);
  def.eventId = 0x2002;
  def.measDefs = meas;
  def.MeasCount = 2;
  TEvent e;
  memset(&e, 0, sizeof e);
  // Creation still gives 1 without an answer. No default device is needed, as both points name
  // their own.
  ASSERT_EQ(HDB_CreateEventItem(&e, &def, nullptr, At(1, 2, 3), 0), 1);
  const std::string expected =
      R"([{"dev":"meter1","tag":"Ua","val":""},{"dev":"meter1","tag":"Ia","val":""}])";
  EXPECT_EQ(Compact(e.body), expected);
  EXPECT_EQ(HDB_InsertEventItem(&e, "quiet"), 1);
  cJSON_Delete(e.body);
  Rows rows;
  // Event id 0 with null times finds the event stored under 0x2002, so 0 does not have to match
  // the id.
  EXPECT_EQ(HDB_Event_Search("quiet", 0, nullptr, nullptr, CollectEvent, &rows), 1);
  EXPECT_EQ(rows.bodies, std::vector<std::string>{expected});
}

TEST_F(StoresSim, SnapshotOfThreePointsHoldsTheirValues) {
  SetValues("meter1", R"([{"name":"Ua","val":"231.5"},{"name":"Ia","val":"12.04"}])");
  SetValues("meter2", R"([{"name":"P","val":"2.78"}])");
  // The two meter1 points are deliberately apart. The snapshot groups by device in order of first
  // appearance, so Ia joins Ua under meter1, ahead of meter2.
  TMeasDef items[3] = {Meas("meter1", "Ua"), Meas("meter2", "P"), Meas("meter1", "Ia")};
  TFrzTask t;
  memset(&t, 0, sizeof t);
  t.enable = 1;
  snprintf(t.name, sizeof t.name, "%s", "feeder");
  t.periodValue = 15;
  t.periodUnit = 2;
  t.itemCount = 3;
  t.items = items;
  ASSERT_EQ(HDB_FRZ_TASK_Add(&t), 1);
  ASSERT_EQ(HDB_Freeze_Task("feeder"), 1);
  EXPECT_EQ(Query(dir_.frz("feeder"), "SELECT ID, VALUE, EXT FROM FRZDATA"),
            (std::vector<std::vector<std::string>>{
                {"1",
                 R"([{"dev":"meter1","items":[{"tag":"Ua","val":"231.5"},{"tag":"Ia","val":"12.04"}]},)"
                 R"({"dev":"meter2","items":[{"tag":"P","val":"2.78"}]}])",
                 ""}}));

  // The snapshot reads values at that moment, not from the report data.
  SetValues("meter2", R"([{"name":"P","val":"3.01"}])");
  // The second snapshot becomes a new row with ID 2, the one selected below.
  ASSERT_EQ(HDB_Freeze_Task("feeder"), 1);
  EXPECT_NE(Query(dir_.frz("feeder"), "SELECT VALUE FROM FRZDATA WHERE ID = 2")[0][0].find("3.01"),
            std::string::npos);
}

TEST_F(StoresSim, RefreshTakesWhatTheAnswerListsAndKeepsTheRest) {
  const std::string full(64, '9');
  SetValues("meter1", R"([{"name":"Ua","val":"1"},{"name":"Ia","val":"2"}])");
  TMeasDef items[4] = {Meas("meter1", "Ua"), Meas("meter1", "Ia"), Meas("meter1", "gone"),
                       Meas("meter3", "W")};
  TFrzTask t;
  memset(&t, 0, sizeof t);
  t.enable = 1;
  snprintf(t.name, sizeof t.name, "%s", "rpt");
  t.periodValue = 1;
  t.periodUnit = 1;
  t.itemCount = 4;
  t.items = items;
  ASSERT_EQ(HDB_FRZ_TASK_Add(&t), 1);
  // The task just added is the first one, so its report data is in entry 0.
  TRptData *rpt = g_pTaskDeal->entries[0].rptData;
  ASSERT_NE(rpt, nullptr);
  TRptDevItem *m1 = HDB_GetRptDevItem(rpt, items[0].devInst);
  TRptDevItem *m3 = HDB_GetRptDevItem(rpt, items[3].devInst);
  ASSERT_TRUE(m1 && m3);
  auto value = [](TRptDevItem *dev, const char *tag) {
    TRptDataItem *item = HDB_GetRptDataItem(dev, tag);
    return item ? std::string(item->value) : std::string("<none>");
  };
  // A value set beforehand shows whether a point absent from the answer is kept or cleared; an
  // empty buffer could not tell the two apart.
  HDB_SetMeasItemValue(HDB_GetRptDataItem(m1, "gone"), "old");

  EXPECT_EQ(HDB_Update_Freeze_Data("rpt"), 1);
  EXPECT_EQ(value(m1, "Ua"), "1");
  EXPECT_EQ(value(m1, "Ia"), "2");
  EXPECT_EQ(value(m1, "gone"), "old");  // not in the answer
  EXPECT_EQ(value(m3, "W"), "");        // device unknown to the data center

  // Changed values are taken; a value filling the answer's field is cut to
  // the 64-byte buffer, terminated.
  SetValues("meter1", R"([{"name":"Ua","val":")" + full + R"("}])");
  SetValues("meter3", R"([{"name":"W","val":"5"}])");
  EXPECT_EQ(HDB_Update_Freeze_Data("rpt"), 1);
  // The answer carries 64 nines. The buffer has 64 bytes, one of them for the terminator, so 63
  // remain.
  EXPECT_EQ(value(m1, "Ua"), full.substr(0, 63));
  EXPECT_EQ(value(m1, "Ia"), "2");
  EXPECT_EQ(value(m3, "W"), "5");

  // A data center that does not answer leaves every buffer as it was.
  SetValues("meter1", R"([{"name":"Ia","val":"20"}])");
  // By now the data center holds 20 for Ia, so finding 2 afterwards proves that nothing was taken.
  Accepted(R"({"cmd":"fault","service":"realtime","mode":"drop"})");
  // The result is 1 even without an answer, so it does not tell the caller whether the values are
  // fresh.
  EXPECT_EQ(HDB_Update_Freeze_Data("rpt"), 1);
  EXPECT_EQ(value(m1, "Ia"), "2");
}

}  // namespace
}  // namespace ttutest
