// Carrier-router calls over a real broker against ttusim's simulated
// network: the requests on the wire, answers and reports filling records,
// refusals, time-outs, and a network of 200 meters read page by page.
#include <functional>
#include <set>

#include "cco_uart_fixture.h"
#include "services/cco_store.h"

namespace fieldtest {
namespace {

using CcoCalls = FieldTest;

template <class T>
T Zeroed() {
  T rec;
  memset(&rec, 0, sizeof rec);
  return rec;
}

TEST_F(CcoCalls, RequestsOnTheWire) {
  StartField();
  struct Case {
    const char *word;  // the topic after "app1/ccoRouter/JSON/"
    std::string body;  // after {"token":N,"timestamp":T
    std::function<int()> call;
  };
  const uint8_t addr[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
  auto frame = [&](int proType) {
    auto f = Zeroed<TPlcFrame>();
    f.proType = static_cast<uint8_t>(proType);
    memcpy(f.addr, addr, 6);
    f.reqLen = 3;
    f.reqData[0] = 0x68, f.reqData[1] = 0x11, f.reqData[2] = 0x22;
    return f;
  };
  TPlcFrame f1 = frame(2), f2 = frame(2), f3 = frame(3), f4 = frame(2);
  auto master = Zeroed<TPlcMasterNode>();
  memcpy(master.addr, "\x01\x02\x03\x04\x05\x0a", 6);
  auto files = Zeroed<TPlcAcqFilesSet>();
  files.count = 2;
  memcpy(files.entries[0].addr, addr, 6);
  files.entries[0].proType = 2;
  memcpy(files.entries[1].addr, "\x00\x00\x00\x00\x00\xab", 6);
  files.entries[1].proType = 3;
  auto query = Zeroed<TPlcAcqFilesQuery>();
  query.startIndex = 4;
  query.curMeterNum = 10;
  auto del = Zeroed<TPlcAcqFilesDel>();
  del.count = 1;
  memcpy(del.addrs[0], addr, 6);
  auto result = Zeroed<TPlcResult>();
  auto search = Zeroed<TPlcSearchMeter>();
  search.prio = 3;
  snprintf(search.starttime, sizeof search.starttime, "2024-01-01 08:00:00");
  snprintf(search.schUnit, sizeof search.schUnit, "minute");
  search.schValue = 30, search.retry = 2, search.slice = 5;
  auto prio = Zeroed<TPlcPrio>();
  prio.prio = 2;
  auto conc = Zeroed<TPlcConcurrent>();
  conc.prio = 4;
  snprintf(conc.acqAddr, sizeof conc.acqAddr, "000000000002");
  conc.frame[0] = 0xFE, conc.frame[1] = 0x68;
  conc.frameLen = 2;
  auto list = Zeroed<TPlcNodeList>();
  list.prio = 5;
  auto value = Zeroed<TPlcValue>();
  value.prio = 1;
  value.value = 2;
  auto bdelay = Zeroed<TPlcBroadcastDelay>();
  bdelay.prio = 6, bdelay.proType = 2, bdelay.frameLen = 1, bdelay.frame[0] = 0xAA;
  auto ctrl = Zeroed<TPlcValue>();
  ctrl.prio = 7;
  ctrl.value = 2;
  uint8_t read[6];

  const Case cases[] = {
      {"get/request/masterNode", R"(,"prio":1})", [&] { return RDB_PLC_ReadMasterAddr(read, 0); }},
      {"set/request/masterNode", R"(,"prio":1,"masterNode":"01020304050a"})",
       [&] { return RDB_SetMasterNodeAddr(&master, 0); }},
      {"set/request/acqAddFiles",
       R"(,"prio":1,"body":[{"acqAddr":"000000000001","macAddr":"000000000000","proType":2},)"
       R"({"acqAddr":"0000000000ab","macAddr":"000000000000","proType":3}]})",
       [&] { return RDB_PLC_SetAcqFiles(&files, 0); }},
      {"get/request/acqQueryFiles", R"(,"prio":1,"startIndex":4,"curMeterNum":10})",
       [&] { return RDB_PLC_GetAcqFiles(&query, 0); }},
      {"action/request/delAcqFiles", R"(,"prio":1,"body":[{"acqAddr":"000000000001"}]})",
       [&] { return RDB_PLC_DelAcqFiles(&del, 0); }},
      {"action/request/clearAcqFiles", R"(,"prio":1})", [&] { return RDB_PLC_ClearAcqFiles(&result, 0); }},
      // Frame time-outs: seconds to the meter, tenths of seconds through the router.
      {"action/request/monitorNode",
       R"(,"prio":1,"acqAddr":"000000000001","proType":2,"frameTimeout":5,"charTimeout":50,"data":"aBEi"})",
       [&] { return RDB_PLC_MonitorNode(&f1, 5000); }},
      {"action/request/monitorNode",
       R"(,"prio":1,"acqAddr":"000000000001","proType":2,"frameTimeout":3,"charTimeout":50,"data":"aBEi"})",
       [&] { return RDB_PLC_MonitorNode(&f4, 0); }},
      {"action/request/dataTrans", R"(,"prio":1,"frameTimeout":50,"charTimeout":50,"data":"aBEi"})",
       [&] { return RDB_PLC_DataTrans(&f2, 5000); }},
      {"get/request/monitorNodeDelay", R"(,"prio":1,"acqAddr":"000000000001","proType":3,"data":"aBEi"})",
       [&] { return RDB_PLC_GetMonitorNodeDelay(&f3, 0) > 0; }},
      {"action/request/enSearchMeter",
       R"(,"prio":3,"starttime":"2024-01-01 08:00:00","schUnit":"minute","schValue":30,"retry":2,"slice":5})",
       [&] { return RDB_PLC_EnableSearchMeter(&search, 0); }},
      {"action/request/disSearchMeter", R"(,"prio":2})", [&] { return RDB_PLC_DisSearchMeter(&prio, 0); }},
      {"action/request/concurrent", R"(,"prio":4,"acqAddr":"000000000002","data":"/mg="})",
       [&] { return RDB_PLC_Concurrent(&conc, 0); }},
      {"get/request/netTopoInfo", R"(,"prio":5})", [&] { return RDB_PLC_NetTopoInfo(&list, 0); }},
      {"set/request/hplcFreq", R"(,"prio":1,"hplcFreq":2})", [&] { return RDB_PLC_SetHplcFreq(&value, 2000); }},
      {"action/request/identiAreaCfg", R"(,"prio":1,"switch":1})", [&] {
         value.value = 1;
         return RDB_PLC_IdentiAreaCfg(&value, 2000);
       }},
      {"get/request/BroadcastDelay", R"(,"prio":6,"proType":2,"data":"qg=="})",
       [&] { return RDB_PLC_BroadcastDelay(&bdelay, 2000); }},
      {"action/request/restartMetering", R"(,"prio":7})", [&] { return RDB_PLC_MeteringCtrl(&ctrl, 2000); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    peer->clear();
    EXPECT_EQ(c.call(), 1) << sim.output();
    EXPECT_EQ(Sent(std::string("app1/ccoRouter/JSON/") + c.word),
              std::string(R"({"token":N,"timestamp":T)") + c.body);
  }
}

TEST_F(CcoCalls, LengthsBeyondTheRecordSendNothing) {
  StartField();
  auto frame = Zeroed<TPlcFrame>();
  frame.reqLen = 260;
  auto files = Zeroed<TPlcAcqFilesSet>();
  files.count = 257;
  auto conc = Zeroed<TPlcConcurrent>();
  conc.frameLen = 2049;
  auto negative = Zeroed<TPlcConcurrent>();
  negative.frameLen = -1;
  auto bdelay = Zeroed<TPlcBroadcastDelay>();
  bdelay.frameLen = 257;
  auto bcmd = Zeroed<TPlcBroadcastCmd>();
  bcmd.frameLen = 300;
  auto ctrl = Zeroed<TPlcValue>();
  ctrl.value = 3;
  EXPECT_EQ(RDB_PLC_MonitorNode(&frame, 500), 0);
  EXPECT_EQ(RDB_PLC_DataTrans(&frame, 500), 0);
  EXPECT_EQ(RDB_PLC_GetMonitorNodeDelay(&frame, 500), 0);
  EXPECT_EQ(RDB_PLC_SetAcqFiles(&files, 500), 0);
  EXPECT_EQ(RDB_PLC_Concurrent(&conc, 500), 0);
  EXPECT_EQ(RDB_PLC_Concurrent(&negative, 500), 0);
  EXPECT_EQ(RDB_PLC_BroadcastDelay(&bdelay, 500), 0);
  EXPECT_EQ(RDB_PLC_BroadcastCmd(&bcmd, 500), 0);
  EXPECT_EQ(RDB_PLC_MeteringCtrl(&ctrl, 500), 0);
  EXPECT_EQ(RDB_PLC_NetTopoInfo(nullptr, 500), 0);
  // 256 files is the most a record holds; it goes out.
  files.count = 256;
  EXPECT_EQ(RDB_PLC_SetAcqFiles(&files, 2000), 1) << sim.output();
  Settle();
  EXPECT_EQ(SentCount(), 1u);
}

TEST_F(CcoCalls, AnswersFillRecords) {
  StartField();
  // Master node: set, then read back; 16 hex digits are cut to 12.
  auto master = Zeroed<TPlcMasterNode>();
  memcpy(master.addr, "\x12\x34\x56\x78\x9a\xbc", 6);
  ASSERT_EQ(RDB_SetMasterNodeAddr(&master, 2000), 1);
  uint8_t addr[6] = {0};
  ASSERT_EQ(RDB_PLC_ReadMasterAddr(addr, 2000), 1);
  EXPECT_EQ(memcmp(addr, "\x12\x34\x56\x78\x9a\xbc", 6), 0);
  Control(R"({"cmd":"respond","topic":"app1/ccoRouter/JSON/get/request/masterNode","count":1,)"
          R"("json":{"masterNode":"0102030405060708"}})");
  ASSERT_EQ(RDB_PLC_ReadMasterAddr(addr, 2000), 1);
  EXPECT_EQ(memcmp(addr, "\x01\x02\x03\x04\x05\x06", 6), 0);

  // Acquisition files: three set, a page of one from index 1, delete, clear.
  auto files = Zeroed<TPlcAcqFilesSet>();
  files.count = 3;
  for (int i = 0; i < 3; ++i) {
    files.entries[i].addr[5] = static_cast<uint8_t>(i + 1);
    files.entries[i].proType = static_cast<uint8_t>(2 + i);
  }
  ASSERT_EQ(RDB_PLC_SetAcqFiles(&files, 2000), 1);
  auto query = Zeroed<TPlcAcqFilesQuery>();
  query.startIndex = 1;
  query.curMeterNum = 1;
  memset(query.entries[0].reserved, 0x5A, 3);
  ASSERT_EQ(RDB_PLC_GetAcqFiles(&query, 2000), 1);
  EXPECT_EQ(query.count, 1);
  EXPECT_EQ(query.count8, 1);
  EXPECT_EQ(query.entries[0].addr[5], 2);
  EXPECT_EQ(query.entries[0].proType, 3);
  EXPECT_EQ(query.entries[0].reserved[0], 0x5A);  // untouched
  auto del = Zeroed<TPlcAcqFilesDel>();
  del.count = 1;
  del.addrs[0][5] = 1;
  ASSERT_EQ(RDB_PLC_DelAcqFiles(&del, 2000), 1);
  query.startIndex = 0;
  query.curMeterNum = 10;
  ASSERT_EQ(RDB_PLC_GetAcqFiles(&query, 2000), 1);
  EXPECT_EQ(query.count, 2);
  auto result = Zeroed<TPlcResult>();
  ASSERT_EQ(RDB_PLC_ClearAcqFiles(&result, 2000), 1);
  ASSERT_EQ(RDB_PLC_GetAcqFiles(&query, 2000), 1);
  EXPECT_EQ(query.count, 0);

  // A page longer than asked for stops at the page; more than 255 entries
  // keep the 8-bit count at 255.
  std::string body = R"({"status":0,"body":[)";
  for (int i = 0; i < 300; ++i) {
    char e[64];
    snprintf(e, sizeof e, R"(%s{"acqAddr":"%012d","proType":2})", i ? "," : "", i + 1);
    body += e;
  }
  body += "]}";
  Control(R"({"cmd":"respond","topic":"app1/ccoRouter/JSON/get/request/acqQueryFiles","count":2,"json":)" +
          body + "}");
  query.curMeterNum = 20;
  ASSERT_EQ(RDB_PLC_GetAcqFiles(&query, 2000), 1);
  EXPECT_EQ(query.count, 20);
  EXPECT_EQ(query.entries[19].addr[5], 0x20);  // "000000000020"
  query.curMeterNum = 0;                       // the whole record
  ASSERT_EQ(RDB_PLC_GetAcqFiles(&query, 2000), 1);
  EXPECT_EQ(query.count, 256);
  EXPECT_EQ(query.count8, 255);

  // Settings and module information.
  auto value = Zeroed<TPlcValue>();
  value.value = 3;
  ASSERT_EQ(RDB_PLC_SetHplcFreq(&value, 2000), 1);
  value.value = 0;
  ASSERT_EQ(RDB_PLC_GetHplcFreq(&value, 2000), 1);
  EXPECT_EQ(value.value, 3);
  auto ctrl = Zeroed<TPlcValue>();  // pause
  ASSERT_EQ(RDB_PLC_MeteringCtrl(&ctrl, 2000), 1);
  auto state = Zeroed<TPlcMeteringState>();
  state.initParamCount = -7;
  ASSERT_EQ(RDB_PLC_MeteringState(&state, 2000), 1);
  EXPECT_EQ(state.ctrlstat, 1);
  EXPECT_EQ(state.autoReading, 0);
  EXPECT_EQ(state.initDataCount, 1);  // the clear above
  EXPECT_EQ(state.initParamCount, 0);
  auto module = Zeroed<TPlcModuleInfo>();
  ASSERT_EQ(RDB_PLC_ModuleInfo(&module, 2000), 1);
  EXPECT_STREQ(module.communicationMode, "HPLC");
  EXPECT_STREQ(module.moduleaddr, "123456789abc");
  EXPECT_EQ(module.supportSlaveNum, 8);
  EXPECT_EQ(module.packageMaxLen, 2048);
  auto bdelay = Zeroed<TPlcBroadcastDelay>();
  bdelay.frameLen = 4;
  ASSERT_EQ(RDB_PLC_BroadcastDelay(&bdelay, 2000), 1);
  EXPECT_EQ(bdelay.delay, 500);  // one level of nodes
}

TEST_F(CcoCalls, FramesGoToTheMetersAndBack) {
  StartField();
  Control(R"({"cmd":"meter","addr":"000000000003","answer":"68030000000000689101AA16"})");
  auto f = Zeroed<TPlcFrame>();
  f.addr[5] = 3;
  f.proType = 2;
  f.reqLen = 4;
  memcpy(f.reqData, "\x68\x01\x02\x16", 4);
  memset(f.reserved2, 0x77, sizeof f.reserved2);
  ASSERT_EQ(RDB_PLC_MonitorNode(&f, 2000), 1) << sim.output();
  ASSERT_EQ(f.rspLen, 12);
  EXPECT_EQ(memcmp(f.rspData, "\x68\x03\x00\x00\x00\x00\x00\x68\x91\x01\xAA\x16", 12), 0);
  EXPECT_EQ(f.reserved2[0], 0x77);
  Json ack = Control(R"({"cmd":"meter","addr":"000000000003"})");
  EXPECT_EQ(mqtttest::Str(ack.get(), "last"), "68010216");

  // Through the router: a frame naming meter 000000000005 (low byte first) is
  // echoed by it.
  auto t = Zeroed<TPlcFrame>();
  const uint8_t frame645[] = {0x68, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x11, 0x00, 0x16};
  t.reqLen = sizeof frame645;
  memcpy(t.reqData, frame645, sizeof frame645);
  ASSERT_EQ(RDB_PLC_DataTrans(&t, 2000), 1);
  ASSERT_EQ(t.rspLen, sizeof frame645);
  EXPECT_EQ(memcmp(t.rspData, frame645, sizeof frame645), 0);
  ack = Control(R"({"cmd":"meter","addr":"000000000005"})");
  EXPECT_EQ(mqtttest::Str(ack.get(), "last"), "6805000000000068110016");

  // A node outside the network: refused with the router's reason.
  auto lost = Zeroed<TPlcFrame>();
  lost.addr[0] = 0x99;
  lost.reqLen = 1;
  EXPECT_EQ(RDB_PLC_MonitorNode(&lost, 2000), 0);
  EXPECT_STREQ(lost.reason, "node not in network");
  EXPECT_EQ(RDB_PLC_GetMonitorNodeDelay(&f, 2000), 240);  // level 1, 4 bytes

  // A 256-byte answer keeps 255 and says so.
  std::string big(256, '\x5A');
  Control(R"({"cmd":"respond","topic":"app1/ccoRouter/JSON/action/request/monitorNode","count":1,)"
          R"("json":{"status":0,"data":")" + Base64Of(big) + "\"}}");
  memset(f.reason, 0, sizeof f.reason);
  ASSERT_EQ(RDB_PLC_MonitorNode(&f, 2000), 1);
  EXPECT_EQ(f.rspLen, 255);
  EXPECT_EQ(f.rspData[254], 0x5A);
  EXPECT_EQ(f.rspData[255], 0x00);  // nothing written past the 255
  EXPECT_STREQ(f.reason, "answer frame of 256 bytes cut to 255");
}

TEST_F(CcoCalls, QueriesWaitForTheirReport) {
  StartField();
  auto list = Zeroed<TPlcNodeList>();
  ASSERT_EQ(RDB_PLC_NetTopoInfo(&list, 2000), 1) << sim.output();
  ASSERT_EQ(list.count, 8);
  TNetTopoNode **topo = static_cast<TNetTopoNode **>(list.nodes);
  EXPECT_STREQ(topo[0]->nodeAddr, "000000000001");
  EXPECT_EQ(topo[7]->tei, 9);
  EXPECT_EQ(topo[7]->proxyTei, 1);
  // Eight chip elements reported, four kept.
  auto chips = Zeroed<TPlcChipInfo>();
  ASSERT_EQ(RDB_PLC_ChipInformation(&chips, 2000), 1);
  EXPECT_EQ(chips.count, 4);
  EXPECT_STREQ(chips.nodes[3].nodeAddr, "000000000004");
  EXPECT_STREQ(chips.nodes[3].chipID, "SIMCHIP00000004");
  auto net = Zeroed<TPlcMultiNet>();
  ASSERT_EQ(RDB_PLC_MultiNetInformation(&net, 2000), 1);
  EXPECT_STREQ(net.info.selfNID, "000001");
  EXPECT_EQ(net.info.count, 2);
  EXPECT_STREQ(net.info.neighbourNID[1], "000003");
  auto lines = Zeroed<TPlcNodeList>();
  ASSERT_EQ(RDB_PLC_NodeLineInformation(&lines, 2000), 1);
  ASSERT_EQ(lines.count, 8);
  EXPECT_EQ(static_cast<TNodeLineNode **>(lines.nodes)[2]->nodeLineInfo, 3);
  auto size = Zeroed<TPlcValue>();
  ASSERT_EQ(RDB_PLC_NetworkSize(&size, 2000), 1);
  EXPECT_EQ(size.value, 8);
  auto slaves = Zeroed<TPlcNodeList>();
  ASSERT_EQ(RDB_PLC_SlaveModeID(&slaves, 2000), 1);
  EXPECT_STREQ(static_cast<TSlaveModeNode **>(slaves.nodes)[0]->vendorCode, "TS");
  auto host = Zeroed<TPlcHostModeID>();
  ASSERT_EQ(RDB_PLC_HostModeID(&host, 2000), 1);
  EXPECT_EQ(host.info.modeIDLen, 12);
  auto mode = Zeroed<TPlcModeInfo>();
  ASSERT_EQ(RDB_PLC_ModeInfo(&mode, 2000), 1);
  EXPECT_STREQ(mode.info.softVer, "3.2");
  auto versions = Zeroed<TPlcNodeList>();
  ASSERT_EQ(RDB_PLC_Nodeversion(&versions, 2000), 1);
  EXPECT_STREQ(static_cast<TNodeVersionNode **>(versions.nodes)[5]->nodeAddr, "000000000006");

  // The first list stays valid after later reports of its kind.
  ASSERT_EQ(RDB_PLC_NetTopoInfo(&list, 2000), 1);
  EXPECT_NE(+list.nodes, static_cast<void *>(topo));  // "+": a copy, the member is unaligned
  EXPECT_STREQ(topo[7]->nodeAddr, "000000000008");
}

// The stored network size, read as a query copies it.
int32_t StoredNetworkSize() {
  std::lock_guard<std::mutex> g(ttu::cco::StoreMutex());
  return g_CCONotifyReport.networkSize.size;
}

TEST_F(CcoCalls, AReportFromBeforeTheCallDoesNotCount) {
  StartField({}, 600);
  Control(R"({"cmd":"cco","reports":false})");
  // A networkSize report arrives first and is stored...
  Control(R"({"cmd":"publish","topic":"ccoRouter/app1/JSON/report/notification/networkSize",)"
          R"("payload":{"token":"r","netWorkSize":77}})");
  ASSERT_TRUE(WaitUntil([] { return ttu::cco::Done(ttu::cco::kNetworkSize); }, seconds(5)));
  // ...but the call wants one sent after its request: answered, no report.
  auto size = Zeroed<TPlcValue>();
  size.value = -1;
  const auto t0 = steady_clock::now();
  EXPECT_EQ(RDB_PLC_NetworkSize(&size, 0), 0);
  EXPECT_GE(mqtttest::MsSince(t0), 550);  // the default time-out, for the report
  EXPECT_EQ(size.value, -1);
  EXPECT_EQ(StoredNetworkSize(), 77);

  // A late report is stored when it comes, though the call has given up.
  Control(R"({"cmd":"cco","reports":true,"reportDelay":1200})");
  EXPECT_EQ(RDB_PLC_NetworkSize(&size, 600), 0);
  ASSERT_TRUE(WaitUntil([] { return ttu::cco::Done(ttu::cco::kNetworkSize); }, seconds(5)));
  EXPECT_EQ(StoredNetworkSize(), 8);
  EXPECT_EQ(size.value, -1);
  // With the report in time the call gets it.
  Control(R"({"cmd":"cco","reportDelay":100})");
  EXPECT_EQ(RDB_PLC_NetworkSize(&size, 2000), 1);
  EXPECT_EQ(size.value, 8);
}

TEST_F(CcoCalls, RefusalsAndTimeOuts) {
  StartField({}, 800);
  // A refusal: the reason is copied, the call gives 0.
  Control(R"({"cmd":"fault","service":"ccoRouter/setMasterNode","mode":"status","arg":"ID_ERRCODE_BUSY","count":1})");
  auto master = Zeroed<TPlcMasterNode>();
  master.status = 0xEE;
  EXPECT_EQ(RDB_SetMasterNodeAddr(&master, 2000), 0);
  EXPECT_STREQ(master.reason, "ID_ERRCODE_BUSY");
  EXPECT_EQ(master.status, 0xEE);  // untouched
  // A refused query does not wait for a report.
  Control(R"({"cmd":"fault","service":"ccoRouter/netTopoInfo","mode":"status","arg":"no network","count":1})");
  auto list = Zeroed<TPlcNodeList>();
  EXPECT_EQ(RDB_PLC_NetTopoInfo(&list, 2000), 0);
  EXPECT_STREQ(list.reason, "no network");
  EXPECT_EQ(+list.nodes, nullptr);
  // An answer without "status" is success; a status of another type is absent.
  Control(R"({"cmd":"respond","topic":"app1/ccoRouter/JSON/set/request/masterNode","count":2,"json":{}})");
  EXPECT_EQ(RDB_SetMasterNodeAddr(&master, 2000), 1);
  Control(R"({"cmd":"respond","topic":"app1/ccoRouter/JSON/set/request/masterNode","count":1,"json":{"status":"1"}})");
  EXPECT_EQ(RDB_SetMasterNodeAddr(&master, 2000), 1);

  // No answer: 0 after the time-out, the record untouched.
  Control(R"({"cmd":"fault","service":"ccoRouter/*","mode":"drop"})");
  Control(R"({"cmd":"fault","service":"*","mode":"drop"})");
  auto value = Zeroed<TPlcValue>();
  value.value = 42;
  auto t0 = steady_clock::now();
  EXPECT_EQ(RDB_PLC_GetHplcFreq(&value, 300), 0);
  EXPECT_GE(mqtttest::MsSince(t0), 250);
  EXPECT_EQ(value.value, 42);
  // Time-out 0 of a "default" call: the task's 800 ms.
  auto result = Zeroed<TPlcResult>();
  t0 = steady_clock::now();
  EXPECT_EQ(RDB_PLC_ClearAcqFiles(&result, 0), 0);
  EXPECT_GE(mqtttest::MsSince(t0), 750);
  // Time-out 0 of an "unchanged" call: published, and 0 at once.
  peer->clear();
  t0 = steady_clock::now();
  EXPECT_EQ(RDB_PLC_SetHplcFreq(&value, 0), 0);
  EXPECT_LT(mqtttest::MsSince(t0), 700);
  EXPECT_FALSE(Sent("app1/ccoRouter/JSON/set/request/hplcFreq").empty());
}

std::atomic<int> g_found{0}, g_offline{0}, g_concurrent{0};
std::string g_lastConcurrent;

TEST_F(CcoCalls, UnsolicitedReportsReachTheApp) {
  StartField();
  MQTT_AddOnRequestCb(mqtttest::RecordRequest);
  MQTT_AddOnEventCb(mqtttest::RecordEvent);
  PLC_SetOnSearchMeterCB([](TSearchMeterRpt *) { ++g_found; });
  PLC_SetOnNodeOfflineCB([](TNodeOfflineRpt *r) {
    if (strcmp(r->nodeAddr, "000000000004") == 0) ++g_offline;
  });
  PLC_SetOnReportConcurrentCB([](TConcurrentRpt *r) {
    g_lastConcurrent.assign(reinterpret_cast<const char *>(r->data), static_cast<size_t>(r->dataLen));
    ++g_concurrent;
  });
  auto search = Zeroed<TPlcSearchMeter>();
  snprintf(search.starttime, sizeof search.starttime, "2024-01-01 08:00:00");
  snprintf(search.schUnit, sizeof search.schUnit, "minute");
  ASSERT_EQ(RDB_PLC_EnableSearchMeter(&search, 2000), 1);
  EXPECT_TRUE(WaitUntil([] { return g_found == 8; }, seconds(5)));
  auto conc = Zeroed<TPlcConcurrent>();
  snprintf(conc.acqAddr, sizeof conc.acqAddr, "000000000002");
  memcpy(conc.frame, "\x68\x22\x16", 3);
  conc.frameLen = 3;
  ASSERT_EQ(RDB_PLC_Concurrent(&conc, 2000), 1);
  EXPECT_TRUE(WaitUntil([] { return g_concurrent == 1; }, seconds(5)));
  EXPECT_EQ(g_lastConcurrent, std::string("\x68\x22\x16", 3));
  Control(R"({"cmd":"cco","offline":["000000000004"]})");
  EXPECT_TRUE(WaitUntil([] { return g_offline == 1; }, seconds(5)));
  // Reports never reach the other handlers: the event callback saw none.
  ASSERT_TRUE(FlushSim());
  for (const mqtttest::Seen &s : mqtttest::Recorder::Get().of("event"))
    EXPECT_EQ(s.topic.find("report/notification"), std::string::npos) << s.topic;
}

TEST_F(CcoCalls, ACarrierNetworkOf200MetersReadPageByPage) {
  StartField();
  Json ack = Control(R"({"cmd":"cco","meters":200,"page":50})");
  EXPECT_EQ(mqtttest::Str(ack.get(), "error"), "");
  auto size = Zeroed<TPlcValue>();
  ASSERT_EQ(RDB_PLC_NetworkSize(&size, 3000), 1);
  ASSERT_EQ(size.value, 200);
  std::vector<std::string> addrs;
  std::vector<int> levels;
  while (static_cast<int>(addrs.size()) < size.value) {
    auto page = Zeroed<TPlcNodeList>();
    ASSERT_EQ(RDB_PLC_NetTopoInfo(&page, 3000), 1) << sim.output();
    ASSERT_EQ(page.count, 50);
    auto **nodes = static_cast<TNetTopoNode **>(page.nodes);
    for (int i = 0; i < page.count; ++i) {
      addrs.emplace_back(nodes[i]->nodeAddr);
      levels.push_back(nodes[i]->nodeLevel);
    }
  }
  ASSERT_EQ(addrs.size(), 200u);
  EXPECT_EQ(std::set<std::string>(addrs.begin(), addrs.end()).size(), 200u);
  EXPECT_EQ(addrs[199], "000000000200");
  EXPECT_EQ(levels[0], 1);
  EXPECT_EQ(levels[199], 3);
  // One frame relayed to every meter, each echoing what it got.
  for (size_t i = 0; i < addrs.size(); ++i) {
    auto f = Zeroed<TPlcFrame>();
    ASSERT_TRUE(decodeFromHex(f.addr, addrs[i].c_str(), 12));
    f.proType = 2;
    f.reqLen = 12;
    const uint8_t frame[12] = {0x68, f.addr[5], f.addr[4], f.addr[3], f.addr[2], f.addr[1],
                               f.addr[0], 0x68, 0x11, 0x00, static_cast<uint8_t>(i), 0x16};
    memcpy(f.reqData, frame, sizeof frame);
    ASSERT_EQ(RDB_PLC_MonitorNode(&f, 3000), 1) << addrs[i];
    ASSERT_EQ(f.rspLen, 12);
    ASSERT_EQ(memcmp(f.rspData, frame, 12), 0) << addrs[i];
  }
}

}  // namespace
}  // namespace fieldtest
