// Acquisition and meter-data calls over the framework against ttusim's data
// center and acquisition manager on a real broker. The data center's values,
// history, events, devices and files are put there with the library's own
// data-center client calls, as an app would; odd answers come from ttusim's
// responder.
#include <functional>

#include "services_fixture.h"
#include "ttuapp/dbc.h"

namespace svctest {
namespace {

TDbcModel g_model;
TDbcActiveReport g_report;
TDbcFreezeReport g_freeze;
TDbcSoeSet g_soe;
TDbcAcqFileList g_files;

struct Value {
  const char *name, *val;
};

struct Frozen {
  const char *timestamp, *start, *end;
  std::vector<Value> values;
};

class MeterData : public ServicesTest {
 protected:
  // ttusim, the framework as app1, and the data-center client as "seeder".
  void StartWithDataCenter() {
    StartServices();
    TDbcInitParam p;
    memset(&p, 0, sizeof p);
    snprintf(p.szIpAddr, sizeof p.szIpAddr, "%s", broker.address().c_str());
    snprintf(p.szAppName, sizeof p.szAppName, "seeder");
    DBC_mqtt_init(&p);
    dbc_ = true;
    ASSERT_TRUE(WaitUntil([] { return DBC_get_runningstate() == 1; }, seconds(10)));
  }

  void TearDown() override {
    if (dbc_) {
      DBC_disconnect();
      WaitUntil([] { return DBC_get_runningstate() != 1; }, seconds(10));
    }
    ServicesTest::TearDown();
  }

  static void SetModel(const char *model, const std::vector<const char *> &names) {
    memset(&g_model, 0, sizeof g_model);
    snprintf(g_model.szModel, sizeof g_model.szModel, "%s", model);
    g_model.nCount = static_cast<int32_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      snprintf(g_model.items[i].szName, sizeof g_model.items[i].szName, "%s", names[i]);
      snprintf(g_model.items[i].szType, sizeof g_model.items[i].szType, "float");
    }
    ASSERT_EQ(DBC_set_model(&g_model, 2000), 0);
  }

  // Registers a device; returns its device name.
  static std::string Register(const char *model, const char *port, const char *addr) {
    TDbcDevInfo d;
    memset(&d, 0, sizeof d);
    snprintf(d.szModel, sizeof d.szModel, "%s", model);
    snprintf(d.szPort, sizeof d.szPort, "%s", port);
    snprintf(d.szAddr, sizeof d.szAddr, "%s", addr);
    snprintf(d.szDesc, sizeof d.szDesc, "meter %s", addr);
    snprintf(d.szManuName, sizeof d.szManuName, "ACME");
    snprintf(d.szManuID, sizeof d.szManuID, "AC");
    snprintf(d.szProType, sizeof d.szProType, "DLT645");
    snprintf(d.szDeviceType, sizeof d.szDeviceType, "meter");
    snprintf(d.szNodeID, sizeof d.szNodeID, "n%s", addr);
    snprintf(d.szProductID, sizeof d.szProductID, "p1");
    d.nIsReport = 1;
    EXPECT_EQ(DBC_set_register(&d, 2000), 0);
    TDbcGuid g;
    memset(&g, 0, sizeof g);
    EXPECT_EQ(DBC_get_guid(&d, &g, 2000), 0);
    return std::string(g.szDev, strnlen(g.szDev, sizeof g.szDev));
  }

  static std::vector<char> ModelDev(const char *model, const std::string &dev) {
    std::vector<char> md(128, 0);
    snprintf(md.data(), 64, "%s", model);
    snprintf(md.data() + 64, 64, "%s", dev.c_str());
    return md;
  }

  static void Report(const char *model, const std::string &dev, const std::vector<Value> &values) {
    memset(&g_report, 0, sizeof g_report);
    snprintf(g_report.szDataRow, sizeof g_report.szDataRow, "single");
    g_report.nCount = static_cast<int32_t>(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      TDbcRtPoint &p = g_report.items[i];
      snprintf(p.szName, sizeof p.szName, "%s", values[i].name);
      snprintf(p.szVal, sizeof p.szVal, "%s", values[i].val);
      snprintf(p.szQuality, sizeof p.szQuality, "0");
      snprintf(p.szTimestamp, sizeof p.szTimestamp, "2024-05-01T10:00:00.000+0800");
    }
    ASSERT_EQ(DBC_active_report(&g_report, ModelDev(model, dev).data(), 2000), 0);
  }

  static void Freeze(const char *model, const std::string &dev, const char *type,
                     const std::vector<Frozen> &records) {
    memset(&g_freeze, 0, sizeof g_freeze);
    snprintf(g_freeze.szDataRow, sizeof g_freeze.szDataRow, "single");
    snprintf(g_freeze.szFrozenType, sizeof g_freeze.szFrozenType, "%s", type);
    g_freeze.nCount = static_cast<int32_t>(records.size());
    for (size_t r = 0; r < records.size(); ++r) {
      TDbcFreezeRecord &rec = g_freeze.records[r];
      snprintf(rec.szTimestamp, sizeof rec.szTimestamp, "%s", records[r].timestamp);
      snprintf(rec.szTimeStartGather, sizeof rec.szTimeStartGather, "%s", records[r].start);
      snprintf(rec.szTimeEndGather, sizeof rec.szTimeEndGather, "%s", records[r].end);
      rec.nCount = static_cast<int32_t>(records[r].values.size());
      for (size_t i = 0; i < records[r].values.size(); ++i) {
        snprintf(rec.values[i].szName, sizeof rec.values[i].szName, "%s", records[r].values[i].name);
        snprintf(rec.values[i].szVal, sizeof rec.values[i].szVal, "%s", records[r].values[i].val);
      }
    }
    ASSERT_EQ(DBC_active_report_freezen(&g_freeze, ModelDev(model, dev).data(), 2000), 0);
  }

  static void Soe(const char *model, const std::string &dev, const char *event, const char *start,
                  const char *end, const std::vector<Value> &data) {
    memset(&g_soe, 0, sizeof g_soe);
    snprintf(g_soe.szModel, sizeof g_soe.szModel, "%s", model);
    snprintf(g_soe.szDev, sizeof g_soe.szDev, "%s", dev.c_str());
    snprintf(g_soe.szEvent, sizeof g_soe.szEvent, "%s", event);
    snprintf(g_soe.szStatus, sizeof g_soe.szStatus, "1");
    snprintf(g_soe.szTimestamp, sizeof g_soe.szTimestamp, "%s", start);
    snprintf(g_soe.szEndTimestamp, sizeof g_soe.szEndTimestamp, "%s", end);
    g_soe.nCount = static_cast<int32_t>(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
      snprintf(g_soe.data[i].szName, sizeof g_soe.data[i].szName, "%s", data[i].name);
      snprintf(g_soe.data[i].szVal, sizeof g_soe.data[i].szVal, "%s", data[i].val);
    }
    ASSERT_EQ(DBC_set_SOE(&g_soe, 2000), 0);
  }

 private:
  bool dbc_ = false;
};

TDbcInitData g_init;
TDbcDevRegisterQuery g_reg;
TAcqTransFrame g_frame;
TDbcAcqFilesQuery g_fileq;
TMeterRealtimeQuery g_rt;
TMeterHistoryQuery g_hist;
TMeterEventCountQuery g_count;
TMeterEventQuery g_events;

// A pointer field of a packed record, read by value (never bound to a
// reference, which its alignment may not allow).
template <class T>
T *Ptr(T *p) {
  return p;
}

template <class Rec>
Rec &Zero(Rec &rec) {
  memset(&rec, 0, sizeof rec);
  return rec;
}

template <size_t N>
void Put(char (&field)[N], const char *text) {
  snprintf(field, N, "%s", text);
}

TEST_F(MeterData, RequestsOnTheWire) {
  StartServices();
  const std::string dc = "app1/dataCenter/JSON/";
  struct Case {
    std::function<int()> call;
    std::string topic;
    std::string members;  // the request after token and timestamp
    int result;
  } cases[] = {
      {[] {
         Put(Zero(g_init).model, "m");
         Put(g_init.Action, "clear");
         Put(g_init.data, "realtime");
         return MQTT_DBC_InitData(&g_init, 2000);
       },
       dc + "action/request/initData", R"("model":"m","Action":"clear","data":"realtime"})", 0},
      {[] {
         Put(Zero(g_reg).models[0], "meterA");
         Put(g_reg.models[1], "meterB");
         g_reg.modelCount = 2;
         return MQTT_DBC_devRegister(&g_reg, 2000);
       },
       dc + "get/request/devRegister", R"("body":["meterA","meterB"]})", 1},
      {[] {  // three bytes go out as four base64 characters
         TAcqTransFrame &f = Zero(g_frame);
         Put(f.TransType, "01");
         Put(f.DestAddr, "000000000001");
         f.TimeOut = 3000;
         f.RecvTimeOut = 500;
         f.ByteTimeOut = 50;
         Put(f.PortNo, "RS485-1");
         Put(f.ProtoType, "DLT645");
         f.baud = 2400;
         f.Prio = 1;
         f.txData[0] = 0x68;
         f.txData[1] = 0x11;
         f.txData[2] = 0x16;
         f.txLength = 3;
         return MQTT_ACQ_TransTxFrm(&f, 2000);
       },
       "app1/acqMgtApp/JSON/action/request/transTxFrm",
       R"("TransType":"01","body":[{"DestAddr":"000000000001","TimeOut":"3000","RecvTimeOut":"500",)"
       R"("ByteTimeOut":"50","PortNo":"RS485-1","ProtoType":"DLT645","baud":"2400","Prio":"1"}],)"
       R"("TransData":"aBEW"})",
       1},
      {[] {
         TDbcAcqFilesQuery &q = Zero(g_fileq);
         q.StartCfgSN = 1;
         q.EndCfgSN = 9;
         Put(q.Port, "RS485-1");
         return MQTT_DBC_acqFiles(&q, 2000);
       },
       dc + "get/request/acqFiles", R"("checkType":"0","body":[{"StartCfgSN":"1","EndCfgSN":"9"}]})",
       1},
      {[] {
         g_fileq.checkType = 1;
         Put(g_fileq.AcqAddr, "000000000001");
         return MQTT_DBC_acqFiles(&g_fileq, 2000);
       },
       dc + "get/request/acqFiles", R"("checkType":"1","body":[{"Port":"RS485-1"}]})", 1},
      {[] {
         g_fileq.checkType = 2;
         return MQTT_DBC_acqFiles(&g_fileq, 2000);
       },
       dc + "get/request/acqFiles",
       R"("checkType":"2","body":[{"AcqAddr":"000000000001","Port":"RS485-1"}]})", 1},
      {[] {
         g_fileq.checkType = 5;
         return MQTT_DBC_acqFiles(&g_fileq, 2000);
       },
       dc + "get/request/acqFiles", R"("checkType":"5","body":[{}]})", 1},
      {[] {
         Zero(g_rt).expTime = 60;
         Put(g_rt.dev, "meter_1");
         return MQTT_DBC_meterRealtime(&g_rt, 2000);
       },
       dc + "get/request/meterRealtime",
       R"("expTime":"60","body":[{"dev":"meter_1","totalcall":"1","body":[]}]})", 1},
      {[] {
         TMeterHistoryQuery &q = Zero(g_hist);
         Put(q.dev, "meter_1");
         Put(q.timeType, "day");
         Put(q.startTime, "2024-05-01 00:00:00");
         Put(q.endTime, "2024-05-02 00:00:00");
         Put(q.rseTimeMode, "total");
         Put(q.frozenType, "day");
         return MQTT_DBC_meterHistory(&q, 2000);
       },
       dc + "get/request/meterHistory",
       R"("expTime":"0","timeType":"day","startTime":"2024-05-01 00:00:00","endTime":"2024-05-02 00:00:00",)"
       R"("rseTimeMode":"total","frozenType":"day","body":[{"dev":"meter_1","totalcall":"1","body":[]}]})",
       1},
      {[] {
         Put(Zero(g_count).dev, "meter_1");
         Put(g_count.eventType, "powerDown");
         return MQTT_DBC_meterEventCount(&g_count, 2000);
       },
       dc + "get/request/meterEventCount", R"("expTime":"0","dev":"meter_1","eventType":"powerDown"})",
       1},
      {[] {
         Put(Zero(g_events).eventType, "powerDown");
         g_events.endPos = 9;
         g_events.eventCount = 77;
         return MQTT_DBC_meterEvent(&g_events, 2000);
       },
       dc + "get/request/meterEvent",
       R"("expTime":"0","eventType":"powerDown","body":[{"startPos":"0","endPos":"9"}]})", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.topic);
    peer->clear();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(Normalized(RequestOn(c.topic)), R"({"token":T,"timestamp":TS,)" + c.members);
  }
  EXPECT_STREQ(g_init.status, "ERR");  // no such model
  EXPECT_EQ(g_reg.resultCount, 0);     // no devices registered
  EXPECT_EQ(Ptr(g_reg.results), nullptr);
  EXPECT_EQ(g_events.eventCount, 77);  // an empty "body" leaves it
  EXPECT_EQ(Ptr(g_events.events), nullptr);
}

TEST_F(MeterData, RefusedArgumentsSendNothing) {
  StartServices();
  peer->clear();
  Zero(g_reg).modelCount = TTU_ACQ_MODELS_MAX + 1;
  EXPECT_EQ(MQTT_DBC_devRegister(&g_reg, 2000), 0);
  g_reg.modelCount = -1;
  EXPECT_EQ(MQTT_DBC_devRegister(&g_reg, 2000), 0);
  for (int32_t length : {TTU_ACQ_FRAME_MAX + 1, -1, INT32_MAX}) {
    Zero(g_frame).txLength = length;
    EXPECT_EQ(MQTT_ACQ_TransTxFrm(&g_frame, 2000), 0);
  }
  EXPECT_EQ(MQTT_DBC_meterRealtime(nullptr, 2000), 0);
  EXPECT_EQ(MQTT_DBC_meterEvent(nullptr, 2000), 0);
  MQTT_DBC_free_meterEvent(nullptr);
  // The next request is the first one the peer sees.
  Zero(g_reg).modelCount = TTU_ACQ_MODELS_MAX;
  for (int i = 0; i < TTU_ACQ_MODELS_MAX; ++i) Put(g_reg.models[i], ("m" + std::to_string(i)).c_str());
  EXPECT_EQ(MQTT_DBC_devRegister(&g_reg, 2000), 1);
  EXPECT_EQ(Normalized(RequestOn("app1/dataCenter/JSON/get/request/devRegister")),
            R"({"token":T,"timestamp":TS,"body":["m0","m1","m2","m3","m4","m5","m6","m7"]})");
  EXPECT_EQ(RequestCount(), 1u);
}

TEST_F(MeterData, RealtimeAndHistoryOfAReportedMeter) {
  StartWithDataCenter();
  SetModel("meterA", {"Ua", "Ia", "P"});
  const std::string dev = Register("meterA", "RS485-1", "000000000001");
  ASSERT_FALSE(dev.empty());
  Report("meterA", dev, {{"Ua", "231.5"}, {"Ia", "12.04"}, {"P", "2.78"}});
  Freeze("meterA", dev, "day",
         {{"2024-05-01T00:00:00.000+0800", "2024-04-30T00:00:00.000+0800",
           "2024-05-01T00:00:00.000+0800", {{"EPa", "1024.5"}, {"EQa", "88.1"}}},
          {"2024-05-02T00:00:00.000+0800", "2024-05-01T00:00:00.000+0800",
           "2024-05-02T00:00:00.000+0800", {{"EPa", "1030.0"}}}});

  TMeterRealtimeQuery &rt = Zero(g_rt);
  Put(rt.dev, dev.c_str());
  ASSERT_EQ(MQTT_DBC_meterRealtime(&rt, 2000), 1);
  ASSERT_EQ(rt.pointCount, 3);
  EXPECT_STREQ(rt.points[0]->name, "Ua");
  EXPECT_STREQ(rt.points[0]->val, "231.5");
  EXPECT_STREQ(rt.points[2]->quality, "0");
  EXPECT_STREQ(rt.points[2]->timestamp, "2024-05-01T10:00:00.000+0800");
  MQTT_DBC_free_meterRealtime(&rt);
  EXPECT_EQ(Ptr(rt.points), nullptr);
  EXPECT_EQ(rt.pointCount, 0);

  // A meter that reported nothing: answered, outputs as they were.
  Put(rt.dev, "noSuchMeter");
  rt.pointCount = -7;
  EXPECT_EQ(MQTT_DBC_meterRealtime(&rt, 2000), 1);
  EXPECT_EQ(rt.pointCount, -7);
  EXPECT_EQ(Ptr(rt.points), nullptr);

  TMeterHistoryQuery &h = Zero(g_hist);
  Put(h.dev, dev.c_str());
  Put(h.frozenType, "day");
  Put(h.startTime, "2024-05-01T00:00:00");
  Put(h.endTime, "2024-05-03T00:00:00");
  Put(h.rseTimeMode, "total");
  ASSERT_EQ(MQTT_DBC_meterHistory(&h, 2000), 1);
  ASSERT_EQ(h.itemCount, 2);  // the first record's two values, its times shared
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(h.items[i]->timestamp, "2024-05-01T00:00:00.000+0800");
    EXPECT_STREQ(h.items[i]->timestartgather, "2024-04-30T00:00:00.000+0800");
    EXPECT_STREQ(h.items[i]->timeendgather, "2024-05-01T00:00:00.000+0800");
  }
  EXPECT_STREQ(h.items[1]->name, "EQa");
  EXPECT_STREQ(h.items[1]->val, "88.1");
  MQTT_DBC_free_meterHistory(&h);

  Put(h.rseTimeMode, "detail");
  ASSERT_EQ(MQTT_DBC_meterHistory(&h, 2000), 1);
  ASSERT_EQ(h.itemCount, 3);  // every value, each with its record's times
  EXPECT_STREQ(h.items[2]->name, "EPa");
  EXPECT_STREQ(h.items[2]->val, "1030.0");
  EXPECT_STREQ(h.items[2]->timestamp, "2024-05-02T00:00:00.000+0800");
  EXPECT_STREQ(h.items[0]->timestamp, "2024-05-01T00:00:00.000+0800");
  MQTT_DBC_free_meterHistory(&h);

  // Outside the range, or of another frozen type: nothing to take.
  Put(h.rseTimeMode, "total");
  Put(h.startTime, "2024-06-01T00:00:00");
  h.itemCount = -3;
  EXPECT_EQ(MQTT_DBC_meterHistory(&h, 2000), 1);
  EXPECT_EQ(h.itemCount, -3);
  Put(h.startTime, "");
  Put(h.frozenType, "month");
  EXPECT_EQ(MQTT_DBC_meterHistory(&h, 2000), 1);
  EXPECT_EQ(h.itemCount, -3);
  EXPECT_EQ(Ptr(h.items), nullptr);
}

// History answers of the responder: the time mode decides where the times
// come from; only the node "body.body[0]" is read.
TEST_F(MeterData, HistoryTimeModes) {
  StartServices();
  const std::string topic = "app1/dataCenter/JSON/get/request/meterHistory";
  const std::string node =
      R"("body":{"dev":"d","body":[{"timestamp":"T0","timestartgather":"S0","timeendgather":"E0",)"
      R"("body":[{"name":"a","val":"1","timestamp":"T1"},{"name":"b","val":"2","timestartgather":"S2",)"
      R"("timeendgather":"E2","timestamp":"T2"}]},{"timestamp":"TX","body":[{"name":"x"}]}]})";
  struct Case {
    std::string mode;  // the "resTimeMode" member, verbatim
    int count;         // -1: nothing taken
    const char *times[2];
  } cases[] = {
      {R"("resTimeMode":"total",)", 2, {"T0/S0/E0", "T0/S0/E0"}},
      {R"("resTimeMode":"detail",)", 2, {"T1//", "T2/S2/E2"}},
      {R"("resTimeMode":"Total",)", -1, {}},
      {R"("resTimeMode":1,)", -1, {}},
      {"", -1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    Answer(topic, "{" + c.mode + node + "}");
    Zero(g_hist).itemCount = -1;
    ASSERT_EQ(MQTT_DBC_meterHistory(&g_hist, 2000), 1);
    ASSERT_EQ(g_hist.itemCount, c.count);
    for (int i = 0; i < c.count; ++i) {
      const TMeterHistoryValue &v = *g_hist.items[i];
      EXPECT_EQ(std::string(v.timestamp) + "/" + v.timestartgather + "/" + v.timeendgather, c.times[i]);
      EXPECT_STREQ(v.name, i == 0 ? "a" : "b");
    }
    MQTT_DBC_free_meterHistory(&g_hist);
  }
  // "body" as an array (no node at body.body[0]): nothing taken.
  Answer(topic, R"({"resTimeMode":"total","body":[{"body":[{"name":"a"}]}]})");
  Zero(g_hist).itemCount = -1;
  EXPECT_EQ(MQTT_DBC_meterHistory(&g_hist, 2000), 1);
  EXPECT_EQ(g_hist.itemCount, -1);
}

TEST_F(MeterData, EventCountsAndEvents) {
  StartWithDataCenter();
  Soe("meterA", "meter_1", "powerDown", "2024-05-01T01:00:00.000+0800",
      "2024-05-01T01:05:00.000+0800", {{"Ua", "0"}, {"Ub", "0"}});
  Soe("meterA", "meter_1", "overVolt", "2024-05-01T02:00:00.000+0800", "", {});
  Soe("meterA", "meter_1", "powerDown", "2024-05-02T01:00:00.000+0800",
      "2024-05-02T01:01:00.000+0800", {});
  Soe("meterA", "meter_2", "powerDown", "2024-05-03T01:00:00.000+0800", "", {});

  TMeterEventCountQuery &count = Zero(g_count);
  Put(count.dev, "meter_1");
  Put(count.eventType, "powerDown");
  ASSERT_EQ(MQTT_DBC_meterEventCount(&count, 2000), 1);
  EXPECT_EQ(count.size, 2);
  Put(count.eventType, "");
  ASSERT_EQ(MQTT_DBC_meterEventCount(&count, 2000), 1);
  EXPECT_EQ(count.size, 3);

  TMeterEventQuery &q = Zero(g_events);
  Put(q.eventType, "powerDown");
  q.startPos = 0;
  q.endPos = 9;
  ASSERT_EQ(MQTT_DBC_meterEvent(&q, 2000), 1);
  ASSERT_EQ(q.eventCount, 3);
  EXPECT_STREQ(q.events[0]->name, "powerDown");
  EXPECT_STREQ(q.events[0]->dev, "meter_1");
  EXPECT_EQ(q.events[1]->id, 1);
  EXPECT_STREQ(q.events[0]->startTime, "2024-05-01T01:00:00.000+0800");
  EXPECT_STREQ(q.events[0]->endTime, "2024-05-01T01:05:00.000+0800");
  EXPECT_STREQ(q.events[2]->dev, "meter_2");
  ASSERT_NE(Ptr(q.events[0]->data), nullptr);
  EXPECT_EQ(Print(q.events[0]->data),
            R"([{"name":"Ua","val":"0","timestamp":""},{"name":"Ub","val":"0","timestamp":""}])");
  MQTT_DBC_free_meterEvent(&q);
  EXPECT_EQ(Ptr(q.events), nullptr);

  // Paging is the caller's: the positions asked for, once.
  q.startPos = 1;
  q.endPos = 1;
  ASSERT_EQ(MQTT_DBC_meterEvent(&q, 2000), 1);
  ASSERT_EQ(q.eventCount, 1);
  EXPECT_STREQ(q.events[0]->startTime, "2024-05-02T01:00:00.000+0800");
  MQTT_DBC_free_meterEvent(&q);
}

// Counts and ids are decimal texts; a number there is not read.
TEST_F(MeterData, CountsAndIdsAreDecimalTexts) {
  StartServices();
  const std::string countTopic = "app1/dataCenter/JSON/get/request/meterEventCount";
  struct Case {
    const char *members;
    int32_t size;  // starts at 99
  } cases[] = {
      {R"({"body":[{"size":"12"}]})", 12},
      {R"({"body":[{"size":12}]})", 99},
      {R"({"body":[{"size":"abc"}]})", 0},
      {R"({"body":[{"size":"99999999999"}]})", 99},
      {R"({"body":[]})", 99},
      {R"({"body":{"size":"5"}})", 99},
      {R"({"size":"5"})", 99},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.members);
    Answer(countTopic, c.members);
    Zero(g_count).size = 99;
    EXPECT_EQ(MQTT_DBC_meterEventCount(&g_count, 2000), 1);
    EXPECT_EQ(g_count.size, c.size);
  }

  Answer("app1/dataCenter/JSON/get/request/meterEvent",
         R"({"body":[{"name":"a","id":"7","data":{"k":[1,2]}},{"name":"b","id":8},"c"]})");
  ASSERT_EQ(MQTT_DBC_meterEvent(&Zero(g_events), 2000), 1);
  ASSERT_EQ(g_events.eventCount, 3);
  EXPECT_EQ(g_events.events[0]->id, 7);
  EXPECT_EQ(Print(g_events.events[0]->data), R"({"k":[1,2]})");
  EXPECT_EQ(g_events.events[1]->id, 0);
  EXPECT_EQ(Ptr(g_events.events[1]->data), nullptr);
  EXPECT_STREQ(g_events.events[2]->name, "");  // not an object: a blank event
  MQTT_DBC_free_meterEvent(&g_events);
}

TEST_F(MeterData, DevicesByModel) {
  StartWithDataCenter();
  SetModel("meterA", {"Ua"});
  SetModel("meterB", {"Ua"});
  std::vector<std::string> devs;
  for (const char *addr : {"000000000001", "000000000002", "000000000003"})
    devs.push_back(Register("meterA", "RS485-1", addr));
  Register("meterB", "RS485-2", "000000000009");

  TDbcDevRegisterQuery &q = Zero(g_reg);
  Put(q.models[0], "meterA");
  q.modelCount = 1;
  ASSERT_EQ(MQTT_DBC_devRegister(&q, 2000), 1);
  ASSERT_EQ(q.resultCount, 1);
  const TDbcModelDevices &m = *q.results[0];
  EXPECT_STREQ(m.model, "meterA");
  EXPECT_STREQ(m.port, "RS485-1");
  ASSERT_EQ(m.deviceCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.devices[i]->dev, devs[static_cast<size_t>(i)]);
  const TDbcRegDevice &d = *m.devices[1];
  EXPECT_EQ(strlen(d.guid), 36u);
  EXPECT_STREQ(d.addr, "000000000002");
  EXPECT_STREQ(d.manuName, "ACME");
  EXPECT_STREQ(d.manuID, "AC");
  EXPECT_STREQ(d.ProType, "DLT645");
  EXPECT_STREQ(d.nodeID, "n000000000002");
  EXPECT_STREQ(d.productID, "p1");
  EXPECT_STREQ(d.deviceType, "meter");
  EXPECT_STREQ(d.desc, "meter 000000000002");
  EXPECT_EQ(d.isReport, 1);
  MQTT_DBC_free_devRegister(&q);
  EXPECT_EQ(Ptr(q.results), nullptr);
  EXPECT_EQ(q.resultCount, 0);
}

TEST_F(MeterData, RegisterAnswerShapes) {
  StartServices();
  Answer("app1/dataCenter/JSON/get/request/devRegister",
         R"({"body":[{"model":"a","port":"p","body":[{"dev":"d1","isReport":1},{"dev":"d2","isReport":"0"}]},)"
         R"({"model":"b","body":"none"},{"model":"0123456789012345678901234567890123456789"}]})");
  TDbcDevRegisterQuery &q = Zero(g_reg);
  ASSERT_EQ(MQTT_DBC_devRegister(&q, 2000), 1);
  ASSERT_EQ(q.resultCount, 3);
  ASSERT_EQ(q.results[0]->deviceCount, 2);
  EXPECT_EQ(q.results[0]->devices[0]->isReport, 0);  // a number is not the decimal text
  EXPECT_STREQ(q.results[0]->devices[1]->dev, "d2");
  EXPECT_EQ(q.results[1]->deviceCount, 0);
  EXPECT_EQ(Ptr(q.results[1]->devices), nullptr);
  EXPECT_STREQ(q.results[2]->model, "0123456789012345678901234567890");  // 31 and the terminator
  MQTT_DBC_free_devRegister(&q);
}

TEST_F(MeterData, TransparentFrames) {
  StartServices();
  Control(R"({"cmd":"meter","addr":"000000000001","answer":"68AA0116"})");
  TAcqTransFrame &f = Zero(g_frame);
  Put(f.TransType, "01");
  Put(f.DestAddr, "000000000001");
  f.txData[0] = 0x68;
  f.txLength = 1;
  ASSERT_EQ(MQTT_ACQ_TransTxFrm(&f, 2000), 1);
  EXPECT_STREQ(f.SrcAddr, "000000000001");
  ASSERT_EQ(f.rxLength, 4);
  EXPECT_EQ(std::vector<unsigned char>(f.rxData, f.rxData + 4),
            (std::vector<unsigned char>{0x68, 0xAA, 0x01, 0x16}));
  Json ack = Control(R"({"cmd":"meter","addr":"000000000001"})");
  EXPECT_EQ(Str(ack.get(), "last"), "68");

  // Another meter echoes; an empty frame comes back empty.
  Put(f.DestAddr, "000000000002");
  for (int i = 0; i < TTU_ACQ_FRAME_MAX; ++i) f.txData[i] = static_cast<unsigned char>(i);
  f.txLength = TTU_ACQ_FRAME_MAX;
  ASSERT_EQ(MQTT_ACQ_TransTxFrm(&f, 2000), 1);
  ASSERT_EQ(f.rxLength, TTU_ACQ_FRAME_MAX);
  EXPECT_EQ(memcmp(f.rxData, f.txData, TTU_ACQ_FRAME_MAX), 0);
  f.txLength = 0;
  ASSERT_EQ(MQTT_ACQ_TransTxFrm(&f, 2000), 1);
  EXPECT_EQ(f.rxLength, 0);

  // Answers of the responder.
  const std::string topic = "app1/acqMgtApp/JSON/action/request/transTxFrm";
  const std::string big(400, 'A');  // 300 bytes of zeros
  struct Case {
    std::string members;
    int result;
    int32_t rxLength;    // -1: untouched
    const char *status;  // "" when untouched
  } cases[] = {
      {R"({"TransType":"02","body":[{"SrcAddr":"x","TransData":"aGk="}]})", 0, -1,
       "TransType NOT match!"},
      {R"({"body":[{"SrcAddr":"x","TransData":"aGk="}]})", 1, -1, ""},
      {R"({"TransType":1,"body":[{"TransData":"aGk="}]})", 1, -1, ""},
      {R"({"TransType":"01","body":[{"TransData":")" + big + R"("}]})", 1, TTU_ACQ_FRAME_MAX, ""},
      {R"({"TransType":"01","body":[{"TransData":"not base64!"}]})", 1, -1, ""},
      {R"({"TransType":"01"})", 1, -1, ""},
      {R"({"TransType":"01","body":[{"TransData":"aGk="}]})", 1, 2, ""},  // last: "hi" below
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.members);
    Answer(topic, c.members);
    Zero(g_frame).rxLength = -1;
    Put(g_frame.TransType, "01");
    EXPECT_EQ(MQTT_ACQ_TransTxFrm(&g_frame, 2000), c.result);
    EXPECT_EQ(g_frame.rxLength, c.rxLength);
    EXPECT_STREQ(g_frame.status, c.status);
    EXPECT_STREQ(g_frame.SrcAddr, "");
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(g_frame.rxData), 2), "hi");
}

TEST_F(MeterData, InitDataAnswers) {
  StartWithDataCenter();
  SetModel("meterA", {"Ua"});
  const std::string dev = Register("meterA", "RS485-1", "000000000001");
  Report("meterA", dev, {{"Ua", "231.5"}});
  TDbcInitData &init = Zero(g_init);
  Put(init.model, "meterA");
  Put(init.Action, "clear");
  Put(init.data, "realtime");
  ASSERT_EQ(MQTT_DBC_InitData(&init, 2000), 1);
  EXPECT_STREQ(init.status, "");
  Put(Zero(g_rt).dev, dev.c_str());
  ASSERT_EQ(MQTT_DBC_meterRealtime(&g_rt, 2000), 1);
  EXPECT_EQ(g_rt.pointCount, 0);  // the values are gone
  Put(init.Action, "reboot");
  EXPECT_EQ(MQTT_DBC_InitData(&init, 2000), 0);
  EXPECT_STREQ(init.status, "ERR");
  EXPECT_EQ(init.reserved, 0);

  const std::string topic = "app1/dataCenter/JSON/action/request/initData";
  struct Case {
    const char *members;
    int result;
    const char *status;
  } cases[] = {
      {R"({"status":"OK"})", 1, ""},
      {R"({"status":"ok"})", 1, ""},
      {R"({})", 1, ""},
      {R"({"status":0})", 1, ""},
      {R"({"status":"BUSY"})", 0, "BUSY"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.members);
    Answer(topic, c.members);
    Zero(g_init);
    EXPECT_EQ(MQTT_DBC_InitData(&g_init, 2000), c.result);
    EXPECT_STREQ(g_init.status, c.status);
  }
}

TEST_F(MeterData, AcquisitionFilesByCheckType) {
  StartWithDataCenter();
  memset(&g_files, 0, sizeof g_files);
  const char *files[][3] = {{"1", "000000000001", "RS485-1"},
                            {"2", "000000000002", "RS485-1"},
                            {"3", "000000000003", "RS485-2"}};
  g_files.nCount = 3;
  for (int i = 0; i < 3; ++i) {
    TDbcAcqFile &f = g_files.files[i];
    Put(f.szCfgSN, files[i][0]);
    Put(f.szAcqAddr, files[i][1]);
    Put(f.szPort, files[i][2]);
    Put(f.szProType, "DLT645");
    Put(f.szRateCnt, "4");
    Put(f.szAnnexInfo, "annex");
  }
  ASSERT_EQ(DBC_set_AcqFiles(&g_files, 2000), 0);

  struct Case {
    int32_t checkType, start, end;
    const char *addr, *port;
    std::vector<std::string> cfgSNs;
  } cases[] = {
      {0, 2, 3, "", "", {"2", "3"}},
      {1, 0, 0, "", "RS485-1", {"1", "2"}},
      {2, 0, 0, "000000000002", "RS485-1", {"2"}},
      {2, 0, 0, "000000000003", "RS485-1", {}},
      {5, 0, 0, "", "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.checkType);
    TDbcAcqFilesQuery &q = Zero(g_fileq);
    q.checkType = c.checkType;
    q.StartCfgSN = c.start;
    q.EndCfgSN = c.end;
    Put(q.AcqAddr, c.addr);
    Put(q.Port, c.port);
    q.fileCount = -1;
    ASSERT_EQ(MQTT_DBC_acqFiles(&q, 2000), 1);
    ASSERT_EQ(q.fileCount, static_cast<int32_t>(c.cfgSNs.size()));
    for (size_t i = 0; i < c.cfgSNs.size(); ++i) {
      EXPECT_EQ(q.files[i]->szCfgSN, c.cfgSNs[i]);
      EXPECT_STREQ(q.files[i]->szRateCnt, "4");
      EXPECT_STREQ(q.files[i]->szAnnexInfo, "annex");
    }
    if (c.cfgSNs.empty()) {
      EXPECT_EQ(Ptr(q.files), nullptr);
    }
    MQTT_DBC_free_acqFiles(&q);
  }
}

TEST_F(MeterData, TimeOutLeavesOutputs) {
  StartServices();
  Control(R"({"cmd":"fault","service":"dataCenter/meterRealtime","mode":"drop"})");
  TMeterRealtimeQuery &rt = Zero(g_rt);
  Put(rt.dev, "meter_1");
  rt.pointCount = 42;
  testing::internal::CaptureStdout();
  EXPECT_EQ(MQTT_DBC_meterRealtime(&rt, 250), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "Title:app1/dataCenter/JSON/get/request/meterRealtime token:"),
            std::string::npos);
  EXPECT_EQ(rt.pointCount, 42);
  EXPECT_EQ(Ptr(rt.points), nullptr);
}

// In trans mode the requests of every peer carry the user and terminal ids
// as leading levels, and ttusim's prefixed answers complete them.
TEST_F(MeterData, EveryPeerAnswersInTransMode) {
  DBC_SetRunMode(1);
  transPrefix = "USERID/TTUID/";
  StartServices();
  peer->subscribe("USERID/TTUID/app1/+/JSON/+/request/#");
  TWlModuleInfo info;
  memset(&info, 0, sizeof info);
  info.moduleNumber = 2;
  EXPECT_EQ(RDB_WIRELESS_MGNT_GetModuleInfo(&info, 2000), 1);
  EXPECT_STREQ(info.moduleName, "SIM-LTE-2");
  TBleParam param;
  memset(&param, 0, sizeof param);
  EXPECT_EQ(RDB_BLE_MGNT_GetParam(&param, 2000), 1);
  EXPECT_STREQ(param.name, "ttusim-bt");
  TAcqTransFrame &f = Zero(g_frame);
  Put(f.TransType, "01");
  Put(f.DestAddr, "7");
  f.txLength = 2;
  f.txData[0] = 0xAB;
  f.txData[1] = 0xCD;
  EXPECT_EQ(MQTT_ACQ_TransTxFrm(&f, 2000), 1);
  EXPECT_EQ(f.rxLength, 2);
  EXPECT_STREQ(f.SrcAddr, "7");
  Zero(g_count).size = -1;
  EXPECT_EQ(MQTT_DBC_meterEventCount(&g_count, 2000), 1);
  EXPECT_EQ(g_count.size, 0);
  EXPECT_NE(RequestOn("USERID/TTUID/app1/dataCenter/JSON/get/request/meterEventCount").find("\"dev\":\"\""),
            std::string::npos);
  DBC_SetRunMode(0);
}

}  // namespace
}  // namespace svctest
