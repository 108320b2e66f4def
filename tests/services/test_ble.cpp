// Bluetooth manager calls against ttusim's btManager over a real broker:
// the requests on the wire (members at the top level), parameters read
// back, the connection list appended to within its 16 entries, refusals,
// answers without a numeric status, and the pairing password kept out of
// the publish trace.
#include <functional>

#include "services_fixture.h"

namespace svctest {
namespace {

class Ble : public ServicesTest {
 protected:
  // ttusim's connection list: n connected slots 1..n.
  void Connections(int n) {
    std::string list;
    for (int i = 1; i <= n; ++i) {
      if (i > 1) list += ",";
      list += R"({"port":)" + std::to_string(i) + R"(,"mode":)" + std::to_string(i % 2) +
              R"(,"connect":1,"mac":"AA:BB:CC:00:00:)" + (i < 10 ? "0" : "") + std::to_string(i) +
              R"("})";
    }
    Control(R"({"cmd":"ble","connections":[)" + list + "]}");
  }
};

TBleParam g_param;
TBlePort g_port;
TBleDetect g_detect;
TBleConnectInfo g_conn;
TBleData g_data;

TEST_F(Ble, RequestsOnTheWire) {
  StartServices();
  Connections(1);
  const std::string pre = "app1/btManager/JSON/";
  struct Case {
    std::function<int()> call;
    std::string topic;
    std::string members;  // the request after token and timestamp
    int result;
  } cases[] = {
      {[] {
         memset(&g_param, 0, sizeof g_param);
         snprintf(g_param.name, sizeof g_param.name, "feeder-bt");
         snprintf(g_param.mac, sizeof g_param.mac, "02:11:22:33:44:55");
         g_param.power = -4;
         g_param.Broadcastinterval = 200;
         g_param.scaninterval = 300;
         return RDB_BLE_MGNT_SetParam(&g_param, 2000);
       },
       "set/request/paramSet",
       R"("name":"feeder-bt","mac":"02:11:22:33:44:55","power":-4,"Broadcastinterval":200,"scaninterval":300})",
       1},
      {[] {
         memset(&g_param, 0, sizeof g_param);
         return RDB_BLE_MGNT_GetParam(&g_param, 2000);
       },
       "get/request/paramGet", "}", 1},
      {[] {
         memset(&g_port, 0, sizeof g_port);
         g_port.port = 2;
         g_port.mode = 1;
         snprintf(g_port.mac, sizeof g_port.mac, "AA:BB:CC:DD:EE:FF");
         g_port.pairmode = 3;
         snprintf(g_port.password, sizeof g_port.password, "123456");
         return RDB_BLE_MGNT_SetPort(&g_port, 2000);
       },
       "set/request/portSet",
       R"("port":2,"mode":1,"mac":"AA:BB:CC:DD:EE:FF","pairmode":3,"password":"123456"})", 1},
      {[] {
         memset(&g_detect, 0, sizeof g_detect);
         g_detect.detectmode = 1;
         return RDB_BLE_MGNT_SetDetectMode(&g_detect, 2000);
       },
       "set/request/detectSet", R"("detectmode":1})", 1},
      {[] {
         memset(&g_conn, 0, sizeof g_conn);
         return RDB_BLE_MGNT_GetConnectInfo(&g_conn, 2000);
       },
       "get/request/connectInfo", "}", 1},
      {[] {
         memset(&g_data, 0, sizeof g_data);
         g_data.prio = 1;
         g_data.port = 1;
         snprintf(g_data.data, sizeof g_data.data, "68 01 02\t\"x\"");
         return RDB_BLE_MGNT_SendData(&g_data, 2000);
       },
       "action/request/sendData", R"("prio":1,"port":1,"data":"68 01 02\t\"x\""})", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.topic);
    peer->clear();
    EXPECT_EQ(c.call(), c.result);
    const std::string body = c.members == "}" ? "}" : "," + c.members;
    EXPECT_EQ(Normalized(RequestOn(pre + c.topic)), R"({"token":T,"timestamp":TS)" + body);
  }
  // What ttusim kept: the parameters, the slot of port 2 (no password), the data.
  EXPECT_STREQ(g_param.name, "feeder-bt");
  EXPECT_EQ(g_param.scaninterval, 300);
  Json ack = Control(R"({"cmd":"ble"})");
  const cJSON *state = cJSON_GetObjectItem(ack.get(), "state");
  EXPECT_EQ(Print(cJSON_GetObjectItem(state, "ports")),
            R"([{"port":2,"mode":1,"mac":"AA:BB:CC:DD:EE:FF","pairmode":3,"passwordSet":true}])");
  EXPECT_EQ(Print(cJSON_GetObjectItem(state, "sent")), R"([{"prio":1,"port":1,"data":"68 01 02\t\"x\""}])");
  // The configured port joined the list, not connected.
  ASSERT_EQ(g_conn.count, 2);
  EXPECT_EQ(g_conn.entries[1].port, 2);
  EXPECT_EQ(g_conn.entries[1].connect, 0);
  EXPECT_STREQ(g_conn.entries[1].mac, "AA:BB:CC:DD:EE:FF");
}

TEST_F(Ble, ConnectionListAppendsWithinSixteenEntries) {
  StartServices();
  Connections(3);
  TBleConnectInfo &info = g_conn;
  memset(&info, 0, sizeof info);
  ASSERT_EQ(RDB_BLE_MGNT_GetConnectInfo(&info, 2000), 1);
  ASSERT_EQ(info.count, 3);
  EXPECT_EQ(info.entries[2].port, 3);
  EXPECT_EQ(info.entries[2].mode, 1);
  EXPECT_EQ(info.entries[2].connect, 1);
  EXPECT_STREQ(info.entries[2].mac, "AA:BB:CC:00:00:03");

  // Not reset: the next answer is appended.
  Connections(2);
  ASSERT_EQ(RDB_BLE_MGNT_GetConnectInfo(&info, 2000), 1);
  EXPECT_EQ(info.count, 5);
  EXPECT_EQ(info.entries[3].port, 1);
  EXPECT_EQ(info.entries[4].port, 2);

  Connections(20);
  memset(&info, 0, sizeof info);
  info.statusDesc[0] = 'k';
  ASSERT_EQ(RDB_BLE_MGNT_GetConnectInfo(&info, 2000), 1);
  EXPECT_EQ(info.count, TTU_BLE_CONNECTIONS);
  EXPECT_EQ(info.entries[15].port, 16);
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.statusDesc[0], 'k');  // the entries did not run over

  // A full, stale or negative count writes nothing.
  for (int32_t count : {16, 17, -1, INT32_MIN}) {
    SCOPED_TRACE(count);
    Mark(info);
    info.count = count;
    ASSERT_EQ(RDB_BLE_MGNT_GetConnectInfo(&info, 2000), 1);
    EXPECT_EQ(info.count, count);
    info.count = 0x5A5A5A5A;
    EXPECT_TRUE(Unchanged(info));
  }
}

// Answers of ttusim's responder in place of the manager, for the
// parameter query.
TEST_F(Ble, ParameterAnswers) {
  StartServices();
  const std::string topic = "app1/btManager/JSON/get/request/paramGet";
  struct Case {
    const char *members;
    int result;
    int32_t power;         // after the call (the record starts with 7)
    const char *name;      // after the call (starts "before")
    const char *desc;      // statusDesc after the call (starts "")
  } cases[] = {
      {R"({"status":0,"power":4})", 1, 4, "before", ""},  // only power changes
      {R"({"status":0,"power":"4","name":5,"mac":"m"})", 1, 7, "before", ""},  // wrong types
      {R"({"status":2,"statusDesc":"module busy","power":1})", 0, 7, "before", "module busy"},
      {R"({"status":1})", 0, 7, "before", ""},  // no description to copy
      {R"({"power":9,"name":"x"})", 1, 7, "before", ""},  // no status: nothing taken
      {R"({"status":"0","power":9})", 1, 7, "before", ""},  // a text status counts as none
      {R"({"status":0,"name":"0123456789012345678901234567890123456789012345678901234567890123456789"})",
       1, 7, "012345678901234567890123456789012345678901234567890123456789012", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.members);
    Answer(topic, c.members);
    memset(&g_param, 0, sizeof g_param);
    g_param.power = 7;
    g_param.Broadcastinterval = 8;
    snprintf(g_param.name, sizeof g_param.name, "before");
    EXPECT_EQ(RDB_BLE_MGNT_GetParam(&g_param, 2000), c.result);
    EXPECT_EQ(g_param.power, c.power);
    EXPECT_STREQ(g_param.name, c.name);
    EXPECT_STREQ(g_param.statusDesc, c.desc);
    EXPECT_EQ(g_param.Broadcastinterval, 8);
  }
}

TEST_F(Ble, RefusalsAndTimeOuts) {
  StartServices();
  Connections(1);
  memset(&g_data, 0, sizeof g_data);
  g_data.port = 3;
  snprintf(g_data.data, sizeof g_data.data, "x");
  EXPECT_EQ(RDB_BLE_MGNT_SendData(&g_data, 2000), 0);
  EXPECT_STREQ(g_data.statusDesc, "port 3 not connected");
  EXPECT_EQ(g_data.status, 0);

  Control(R"({"cmd":"fault","service":"btManager/detectSet","mode":"drop"})");
  Mark(g_detect);
  g_detect.detectmode = 2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(RDB_BLE_MGNT_SetDetectMode(&g_detect, 250), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Title:app1/btManager/JSON/set/request/detectSet"),
            std::string::npos);
  g_detect.detectmode = 0x5A5A5A5A;
  EXPECT_TRUE(Unchanged(g_detect));
  EXPECT_EQ(RDB_BLE_MGNT_SetDetectMode(nullptr, 250), 0);
}

TEST_F(Ble, PublishTraceMasksThePairingPassword) {
  StartServices({}, 1);
  memset(&g_port, 0, sizeof g_port);
  g_port.port = 1;
  snprintf(g_port.mac, sizeof g_port.mac, "AA:BB:CC:DD:EE:01");
  snprintf(g_port.password, sizeof g_port.password, "pair-9876");
  peer->clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(RDB_BLE_MGNT_SetPort(&g_port, 2000), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("pair-9876"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("pairmode":0,"password":"***"})"), std::string::npos) << out;
  EXPECT_NE(RequestOn("app1/btManager/JSON/set/request/portSet").find(R"("password":"pair-9876")"),
            std::string::npos);
}

}  // namespace
}  // namespace svctest
