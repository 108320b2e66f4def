// The carrier router's report handler without a broker: report messages
// handed to CCO_UserMqttArrivedUserCb fill the store or reach the callbacks,
// bounded by the records; topics of other apps are not taken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ttuapp/services.h"
#include "wire/json.h"

namespace {

using ttu::wire::Json;
using ttu::wire::Parse;

class CcoReports : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(THIS_APP_NAME, sizeof THIS_APP_NAME, "app1");
    TPlcTaskInit init;
    memset(&init, 0, sizeof init);
    init.timeout = 1000;
    ASSERT_EQ(RDB_PLC_InitTask(&init), 1);
  }
  // Hands a report of name to the hook as the router would send it.
  static int Report(const std::string &name, const std::string &json) {
    Json j = Parse(json);
    EXPECT_TRUE(j || json.empty()) << json;
    const std::string topic = "ccoRouter/app1/JSON/report/notification/" + name;
    return CCO_UserMqttArrivedUserCb(topic.c_str(), j.get());
  }
};

TEST_F(CcoReports, TopicsAreTakenOnlyWhenTheyAreReportsToThisApp) {
  struct Case {
    const char *topic;
    int result;
  } cases[] = {
      {"ccoRouter/app1/JSON/report/notification/netTopoInfo", 1},
      {"ccoRouter/app1/JSON/report/notification/noSuchReport", 1},  // taken, nothing stored
      {"ccoRouter/app2/JSON/report/notification/netTopoInfo", 0},   // another app's
      {"ccoRouter/app1/JSON/get/response/netTopoInfo", 0},          // an answer, for the job
      {"uartManager/app1/JSON/report/notification/netTopoInfo", 0},
      {"ccoRouter/app1/JSON/report/notification", 0},  // the matcher wants a name level
      {"", 0},
  };
  Json body = Parse(R"({"body":[{"nodeAddr":"000000000001","tei":2}]})");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.topic);
    EXPECT_EQ(CCO_UserMqttArrivedUserCb(c.topic, body.get()), c.result);
  }
  EXPECT_EQ(CCO_UserMqttArrivedUserCb(nullptr, body.get()), 0);
  // Only the first topic stored anything.
  EXPECT_EQ(g_CCONotifyReport.netTopoInfo.count, 1);
  EXPECT_EQ(g_CCONotifyReport.netTopoInfo.done, 1);
  // A message that did not parse is taken and changes nothing.
  EXPECT_EQ(CCO_UserMqttArrivedUserCb("ccoRouter/app1/JSON/report/notification/chipInformation",
                                      nullptr),
            1);
  EXPECT_EQ(g_CCONotifyReport.chipInformation.done, 0);
}

TEST_F(CcoReports, ListReportsAllocateOneElementPerEntry) {
  ASSERT_EQ(Report("netTopoInfo", R"({"startIndex":1,"body":[
      {"nodeAddr":"000000000002","tei":3,"proxyTei":1,"nodeLevel":1,"nodeRole":2},
      {"nodeAddr":"000000000003","tei":"4","nodeLevel":2.7},
      {"nodeAddr":"0123456789012345678901234567890123456789","tei":5}]})"),
            1);
  const TCcoNetTopoRpt &topo = g_CCONotifyReport.netTopoInfo;
  ASSERT_EQ(topo.count, 3);
  ASSERT_NE(topo.nodes, nullptr);
  EXPECT_STREQ(topo.nodes[0]->nodeAddr, "000000000002");  // startIndex does not move them
  EXPECT_EQ(topo.nodes[0]->tei, 3);
  EXPECT_EQ(topo.nodes[0]->nodeRole, 2);
  EXPECT_EQ(topo.nodes[1]->tei, 0);        // a text where a number belongs is absent
  EXPECT_EQ(topo.nodes[1]->nodeLevel, 2);  // numbers as integers
  EXPECT_EQ(topo.nodes[1]->proxyTei, 0);   // missing members stay zero
  EXPECT_EQ(strlen(topo.nodes[2]->nodeAddr), 31u);  // cut and terminated
  TNetTopoNode **first = topo.nodes;
  TNetTopoNode *kept = first[0];

  // The next report gets a new array; the earlier one stays valid.
  ASSERT_EQ(Report("netTopoInfo", R"({"body":[{"nodeAddr":"0000000000aa"}]})"), 1);
  EXPECT_NE(g_CCONotifyReport.netTopoInfo.nodes, first);
  EXPECT_EQ(g_CCONotifyReport.netTopoInfo.count, 1);
  EXPECT_STREQ(kept->nodeAddr, "000000000002");

  struct Case {
    const char *name, *json;
  } kinds[] = {
      {"nodeLineInformation", R"({"body":[{"nodeSN":7,"nodeAddr":"a1","nodeLineInfo":3}]})"},
      {"slaveModeID", R"({"body":[{"nodeAddr":"a1","devType":1,"upgFlag":1,"vendorCode":"TS",
                         "modeIDLen":12,"modeIDFormat":1,"modeIDInfo":"x"}]})"},
      {"nodeversion", R"({"body":[{"nodeAddr":"a1","softVer":"2.1","softDate":"d","factory":"f",
                         "chipCode":"c"}]})"},
  };
  for (const Case &k : kinds) ASSERT_EQ(Report(k.name, k.json), 1) << k.name;
  EXPECT_EQ(g_CCONotifyReport.nodeLineInformation.nodes[0]->nodeLineInfo, 3);
  EXPECT_EQ(g_CCONotifyReport.nodeLineInformation.nodes[0]->nodeSN, 7);
  EXPECT_STREQ(g_CCONotifyReport.slaveModeID.nodes[0]->vendorCode, "TS");
  EXPECT_EQ(g_CCONotifyReport.slaveModeID.nodes[0]->modeIDLen, 12);
  EXPECT_STREQ(g_CCONotifyReport.nodeversion.nodes[0]->softVer, "2.1");
  EXPECT_EQ(g_CCONotifyReport.nodeversion.done, 1);

  // Without "body", or with one that is not an array, nothing changes.
  TNodeLineNode **lines = g_CCONotifyReport.nodeLineInformation.nodes;
  g_CCONotifyReport.nodeLineInformation.done = 0;
  ASSERT_EQ(Report("nodeLineInformation", R"({"body":{"nodeSN":1}})"), 1);
  ASSERT_EQ(Report("nodeLineInformation", R"({})"), 1);
  EXPECT_EQ(g_CCONotifyReport.nodeLineInformation.nodes, lines);
  EXPECT_EQ(g_CCONotifyReport.nodeLineInformation.done, 0);
}

TEST_F(CcoReports, FixedBlocksKeepTheirCapacity) {
  // Six chip elements: four stored, and the count says four.
  std::string chips = R"({"body":[)";
  for (int i = 0; i < 6; ++i)
    chips += std::string(i ? "," : "") + R"({"nodeSN":)" + std::to_string(i + 1) +
             R"(,"nodeAddr":"n)" + std::to_string(i + 1) + R"(","chipID":"c","chipSoftVer":"0123456789abcdefXYZ"})";
  chips += "]}";
  ASSERT_EQ(Report("chipInformation", chips), 1);
  const TCcoChipInfoRpt &chip = g_CCONotifyReport.chipInformation;
  EXPECT_EQ(chip.count, 4);
  EXPECT_EQ(chip.done, 1);
  EXPECT_EQ(chip.nodes[3].nodeSN, 4);
  EXPECT_STREQ(chip.nodes[3].nodeAddr, "n4");
  EXPECT_STREQ(chip.nodes[0].chipSoftVer, "0123456789abcde");  // 15 and the terminator
  // A shorter report leaves no elements of the longer one behind.
  ASSERT_EQ(Report("chipInformation", R"({"body":[{"nodeSN":9}]})"), 1);
  EXPECT_EQ(chip.count, 1);
  EXPECT_EQ(chip.nodes[1].nodeSN, 0);

  // Twenty neighbours: sixteen stored; strings only.
  std::string nets = R"({"selfNID":"000001","selfMasterAddr":"0000000000a0","body":[7,)";
  for (int i = 0; i < 20; ++i) nets += std::string(i ? "," : "") + "\"nid" + std::to_string(i) + "\"";
  nets += "]}";
  ASSERT_EQ(Report("multiNetInformation", nets), 1);
  const TPlcMultiNetInfo &net = g_CCONotifyReport.multiNetInformation.info;
  EXPECT_STREQ(net.selfNID, "000001");
  EXPECT_STREQ(net.selfMasterAddr, "0000000000a0");
  EXPECT_EQ(net.count, 16);
  EXPECT_STREQ(net.neighbourNID[0], "nid0");
  EXPECT_STREQ(net.neighbourNID[15], "nid15");
  // Without "body" the texts still change and the report counts as stored.
  g_CCONotifyReport.multiNetInformation.done = 0;
  ASSERT_EQ(Report("multiNetInformation", R"({"selfNID":"000002"})"), 1);
  EXPECT_STREQ(net.selfNID, "000002");
  EXPECT_EQ(net.count, 16);
  EXPECT_EQ(g_CCONotifyReport.multiNetInformation.done, 1);

  // networkSize needs its number; a text leaves everything as it was.
  ASSERT_EQ(Report("networkSize", R"({"netWorkSize":"200"})"), 1);
  EXPECT_EQ(g_CCONotifyReport.networkSize.done, 0);
  ASSERT_EQ(Report("networkSize", R"({"netWorkSize":200})"), 1);
  EXPECT_EQ(g_CCONotifyReport.networkSize.size, 200);
  EXPECT_EQ(g_CCONotifyReport.networkSize.done, 1);

  ASSERT_EQ(Report("hostModeID", R"({"vendorCode":"TS","modeIDLen":12,"modeIDFormat":"1"})"), 1);
  EXPECT_STREQ(g_CCONotifyReport.hostModeID.info.vendorCode, "TS");
  EXPECT_EQ(g_CCONotifyReport.hostModeID.info.modeIDLen, 12);
  EXPECT_EQ(g_CCONotifyReport.hostModeID.info.modeIDFormat, 0);
  EXPECT_EQ(g_CCONotifyReport.hostModeID.done, 1);

  // modeInfo wants its "body" object.
  ASSERT_EQ(Report("modeInfo", R"({"factory":"top level"})"), 1);
  EXPECT_EQ(g_CCONotifyReport.modeInfo.done, 0);
  ASSERT_EQ(Report("modeInfo", R"({"body":{"factory":"ttusim","softVer":"3.2"}})"), 1);
  EXPECT_STREQ(g_CCONotifyReport.modeInfo.info.factory, "ttusim");
  EXPECT_STREQ(g_CCONotifyReport.modeInfo.info.softVer, "3.2");
  EXPECT_EQ(g_CCONotifyReport.modeInfo.done, 1);

  // InitTask empties the store again.
  TPlcTaskInit init;
  memset(&init, 0, sizeof init);
  ASSERT_EQ(RDB_PLC_InitTask(&init), 1);
  EXPECT_EQ(g_CCONotifyReport.modeInfo.done, 0);
  EXPECT_EQ(g_CCONotifyReport.chipInformation.count, 0);
  EXPECT_EQ(RDB_PLC_InitTask(nullptr), 0);
}

std::vector<TSearchMeterRpt> g_found;
std::vector<TNodeOfflineRpt> g_offline;
std::vector<std::vector<uint8_t>> g_frames;
std::vector<std::string> g_frameAddrs;

TEST_F(CcoReports, UnsolicitedReportsReachTheirCallbacks) {
  // Without callbacks the reports are taken and dropped.
  EXPECT_EQ(Report("searchMeter", R"({"body":[{"acqAddr":"000000000001"}]})"), 1);
  EXPECT_EQ(PLC_SetOnSearchMeterCB([](TSearchMeterRpt *r) { g_found.push_back(*r); }) != 0, true);
  PLC_SetOnNodeOfflineCB([](TNodeOfflineRpt *r) { g_offline.push_back(*r); });
  PLC_SetOnReportConcurrentCB([](TConcurrentRpt *r) {
    g_frames.emplace_back(r->data, r->data + r->dataLen);
    g_frameAddrs.emplace_back(r->acqAddr);
  });

  ASSERT_EQ(Report("searchMeter", R"({"body":[
      {"acqAddr":"000000000001","macAddr":"0123456789abcdef0123","proType":2,"deviceType":1},
      "not an element",
      {"acqAddr":"000000000002","proType":"3"}]})"),
            1);
  ASSERT_EQ(g_found.size(), 2u);
  EXPECT_STREQ(g_found[0].acqAddr, "000000000001");
  EXPECT_STREQ(g_found[0].macAddr, "0123456789abcde");  // 16 bytes, terminated
  EXPECT_EQ(g_found[0].proType, 2);
  EXPECT_EQ(g_found[0].deviceType, 1);
  EXPECT_EQ(g_found[1].proType, 0);

  ASSERT_EQ(Report("nodeOffline", R"({"body":[{"nodeAddr":"000000000007","status":1,
      "offlineTime":60,"offlineReason":2}]})"),
            1);
  ASSERT_EQ(g_offline.size(), 1u);
  EXPECT_STREQ(g_offline[0].nodeAddr, "000000000007");
  EXPECT_EQ(g_offline[0].offlineTime, 60);
  EXPECT_EQ(g_offline[0].offlineReason, 2);

  // The frame in "data", at most 2048 decoded bytes; text that is not base64
  // gives an empty frame.
  std::string big(3000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i);
  std::string b64((big.size() + 2) / 3 * 4 + 1, '\0');
  b64.resize(static_cast<size_t>(base64_encode(reinterpret_cast<const unsigned char *>(big.data()),
                                               static_cast<unsigned>(big.size()), &b64[0])));
  ASSERT_EQ(Report("reportConcurrent", R"({"acqAddr":"000000000003","proType":2,"data":"aBEi"})"), 1);
  ASSERT_EQ(Report("reportConcurrent", R"({"acqAddr":"000000000004","data":")" + b64 + "\"}"), 1);
  ASSERT_EQ(Report("reportConcurrent", R"({"acqAddr":"000000000005","data":"not base64!"})"), 1);
  ASSERT_EQ(g_frames.size(), 3u);
  EXPECT_EQ(g_frames[0], (std::vector<uint8_t>{0x68, 0x11, 0x22}));
  EXPECT_EQ(g_frameAddrs[0], "000000000003");
  ASSERT_EQ(g_frames[1].size(), 2048u);
  EXPECT_EQ(g_frames[1][2047], static_cast<uint8_t>(2047 & 0xFF));
  EXPECT_TRUE(g_frames[2].empty());

  // Removed callbacks are not called.
  EXPECT_EQ(PLC_SetOnSearchMeterCB(nullptr), 0);
  ASSERT_EQ(Report("searchMeter", R"({"body":[{"acqAddr":"000000000009"}]})"), 1);
  EXPECT_EQ(g_found.size(), 2u);
}

TEST(CcoErrorCodes, NamesAndTimeouts) {
  EXPECT_EQ(g_strErrCodeArrCount, 16);
  EXPECT_STREQ(PLC_GetLastErrorCodeString(0), "ID_ERRCODE_TIMEOUT");
  EXPECT_STREQ(PLC_GetLastErrorCodeString(12), "ID_ERRCODE_NOT_IN_NETWORK");
  EXPECT_STREQ(PLC_GetLastErrorCodeString(109), "ID_ERRCODE_OVER_COCURRENT_COUNT");
  EXPECT_STREQ(PLC_GetLastErrorCodeString(111), "ID_ERRCODE_OVER_METERING");
  EXPECT_STREQ(PLC_GetLastErrorCodeString(13), "");
  EXPECT_STREQ(PLC_GetLastErrorCodeString(-1), "");

  TPlcTaskInit init;
  memset(&init, 0, sizeof init);
  init.timeout = 3000;
  RDB_PLC_InitTask(&init);
  EXPECT_EQ(RDB_GetRealTimeout(0), 3000);
  EXPECT_EQ(RDB_GetRealTimeout(250), 250);
  EXPECT_EQ(RDB_GetRealTimeout(-5), -5);
}

}  // namespace
