// Wireless modem manager calls against ttusim's wirelessDCM over a real
// broker: the requests on the wire, answers filling records, refusals,
// answers without a status, members of the wrong type, location objects,
// time-outs, and the password kept out of the publish trace.
#include <functional>

#include "services_fixture.h"

namespace svctest {
namespace {

class Wireless : public ServicesTest {};

// Records are large; tests keep them in static storage.
TWlApn g_apn;
TWlApnDel g_del;
TWlModule g_module;
TWlModuleInfo g_info;
TWlNetRegInfo g_reg;
TWlNetInfo g_net;
TWlLocation g_loc;
TWlAtCmd g_at;
TWlUpdateFw g_fw;
TWlTextCfg g_cfg;
TWlText g_text;

template <class Rec>
Rec &Fresh(Rec &rec, int module = 1) {
  memset(&rec, 0, sizeof rec);
  rec.moduleNumber = module;
  return rec;
}

TEST_F(Wireless, RequestsOnTheWire) {
  StartServices();
  const std::string pre = "app1/wirelessDCM/JSON/";
  struct Case {
    std::function<int()> call;
    std::string topic;
    std::string body;  // the request after token and timestamp
    int result;
  } cases[] = {
      {[] {
         TWlApn &r = Fresh(g_apn);
         snprintf(r.apnName, sizeof r.apnName, "cmnet");
         snprintf(r.user, sizeof r.user, "u1");
         snprintf(r.passwd, sizeof r.passwd, "s3cret");
         r.auth = 2;
         return RDB_WIRELESS_MGNT_SetAPN(&r, 2000);
       },
       "set/request/setApn",
       R"("body":{"moduleNumber":1,"apnName":"cmnet","user":"u1","passwd":"s3cret","auth":2,"prio":0}})",
       1},
      {[] {
         TWlApnDel &r = Fresh(g_del);
         snprintf(r.apnName, sizeof r.apnName, "cmnet");
         return RDB_WIRELESS_MGNT_DelAPN(&r, 2000);
       },
       "action/request/delApn", R"("body":{"moduleNumber":1,"apnName":"cmnet","prio":0}})", 1},
      {[] { return RDB_WIRELESS_MGNT_Redial(&Fresh(g_module, 2), 2000); }, "action/request/redial",
       R"("body":{"moduleNumber":2,"prio":0}})", 1},
      {[] { return RDB_WIRELESS_MGNT_GetModuleInfo(&Fresh(g_info), 2000); },
       "get/request/moduleInfo", R"("body":{"moduleNumber":1,"prio":0}})", 1},
      {[] { return RDB_WIRELESS_MGNT_GetNetRegInfo(&Fresh(g_reg), 2000); },
       "get/request/netRegInfo", R"("body":{"moduleNumber":1,"prio":0}})", 1},
      {[] { return RDB_WIRELESS_MGNT_GetNetInfo(&Fresh(g_net), 2000); }, "get/request/netInfo",
       R"("body":{"moduleNumber":1,"prio":0}})", 1},
      {[] {
         TWlLocation &r = Fresh(g_loc);
         r.type = 1;
         return RDB_WIRELESS_MGNT_GetLocation(&r, 2000);
       },
       "get/request/getLocation", R"("body":{"moduleNumber":1,"type":1,"prio":0}})", 1},
      {[] {
         TWlAtCmd &r = Fresh(g_at);
         snprintf(r.cmd, sizeof r.cmd, "AT");
         return RDB_WIRELESS_MGNT_SendATCmd(&r, 2000);
       },
       "action/request/atCmd", R"("body":{"moduleNumber":1,"prio":0,"cmd":"AT"}})", 1},
      {[] {
         TWlUpdateFw &r = Fresh(g_fw);
         snprintf(r.fwFilePath, sizeof r.fwFilePath, "/data/fw/lte.bin");
         return RDB_WIRELESS_MGNT_SendUpdateFw(&r, 2000);
       },
       "action/request/updateFw",
       R"("body":{"moduleNumber":1,"prio":0,"fwFilePath":"/data/fw/lte.bin"}})", 1},
      {[] {  // the record's textFormat is not read: 0 goes out
         TWlTextCfg &r = Fresh(g_cfg);
         r.textFormat = 1;
         snprintf(r.textCenterNum, sizeof r.textCenterNum, "+8613800000001");
         return RDB_WIRELESS_MGNT_SetTextCfg(&r, 2000);
       },
       "set/request/setTextCfg",
       R"("body":{"moduleNumber":1,"textFormat":0,"textCenterNum":"+8613800000001"}})", 1},
      {[] { return RDB_WIRELESS_MGNT_GetTextCfg(&Fresh(g_cfg), 2000); },
       "get/request/getTextCfg", R"("body":{"moduleNumber":1,"prio":0}})", 1},
      {[] {
         TWlText &r = Fresh(g_text);
         snprintf(r.number, sizeof r.number, "10086");
         snprintf(r.text, sizeof r.text, "say \"hi\"");
         return RDB_WIRELESS_MGNT_SendText(&r, 2000);
       },
       "action/request/sendText",
       R"("body":{"moduleNumber":1,"receiverNumber":"10086","text":"say \"hi\""}})", 1},
      {[] { return RDB_WIRELESS_MGNT_RcvText(&Fresh(g_text), 2000); }, "action/request/rcvText",
       R"("body":{"moduleNumber":1,"prio":0}})", 0},  // nothing received yet
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.topic);
    peer->clear();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(Normalized(RequestOn(pre + c.topic)), R"({"token":T,"timestamp":TS,)" + c.body);
  }
  EXPECT_STREQ(g_text.statusDesc, "no text received");
}

TEST_F(Wireless, AnswersFillRecords) {
  StartServices();
  Control(R"({"cmd":"wireless","module":1,"moduleInfo":{"manufacture":"ACME","simPlug":0},)"
          R"("netRegInfo":{"rssi":"-85","mnc":11}})");

  TWlModuleInfo &info = Fresh(g_info);
  ASSERT_EQ(RDB_WIRELESS_MGNT_GetModuleInfo(&info, 2000), 1);
  EXPECT_STREQ(info.manufacture, "ACME");
  EXPECT_STREQ(info.moduleName, "SIM-LTE-1");
  EXPECT_EQ(strlen(info.imei), 15u);
  EXPECT_STREQ(info.hwReleaseDate, "2024-01-01");
  EXPECT_EQ(info.simPlug, 0);

  TWlNetRegInfo &reg = Fresh(g_reg);
  ASSERT_EQ(RDB_WIRELESS_MGNT_GetNetRegInfo(&reg, 2000), 1);
  EXPECT_STREQ(reg.rssi, "-85");
  EXPECT_EQ(reg.mnc, 11);
  EXPECT_EQ(reg.sysMode, 17);
  EXPECT_EQ(reg.dialStatus, 1);
  EXPECT_EQ(strlen(reg.iccid), 20u);

  TWlApn &apn = Fresh(g_apn);
  snprintf(apn.apnName, sizeof apn.apnName, "cmiot");
  ASSERT_EQ(RDB_WIRELESS_MGNT_SetAPN(&apn, 2000), 1);
  TWlNetInfo &net = Fresh(g_net);
  ASSERT_EQ(RDB_WIRELESS_MGNT_GetNetInfo(&net, 2000), 1);
  EXPECT_STREQ(net.apnName, "cmiot");
  EXPECT_STREQ(net.ip, "10.64.0.2");
  EXPECT_STREQ(net.netMask, "255.255.255.0");

  TWlLocation &loc = Fresh(g_loc);
  ASSERT_EQ(RDB_WIRELESS_MGNT_GetLocation(&loc, 2000), 1);
  EXPECT_STREQ(loc.utcTime, "080000.00");
  EXPECT_EQ(loc.height, 52);
  EXPECT_EQ(loc.lonDegree, 116);
  EXPECT_STREQ(loc.lonMin, "23.4567");
  EXPECT_EQ(loc.latDegree, 39);
  EXPECT_STREQ(loc.latMin, "54.3210");

  TWlTextCfg &cfg = Fresh(g_cfg);
  cfg.textFormat = 1;
  snprintf(cfg.textCenterNum, sizeof cfg.textCenterNum, "+8613900000000");
  ASSERT_EQ(RDB_WIRELESS_MGNT_SetTextCfg(&cfg, 2000), 1);
  Fresh(g_cfg).textFormat = 9;
  ASSERT_EQ(RDB_WIRELESS_MGNT_GetTextCfg(&g_cfg, 2000), 1);
  EXPECT_EQ(g_cfg.textFormat, 0);
  EXPECT_STREQ(g_cfg.textCenterNum, "+8613900000000");

  TWlAtCmd &at = Fresh(g_at);
  snprintf(at.cmd, sizeof at.cmd, "AT+CSQ\r");
  ASSERT_EQ(RDB_WIRELESS_MGNT_SendATCmd(&at, 2000), 1);
  EXPECT_STREQ(at.response, "+CSQ: 14,99\r\nOK");

  TWlText &out = Fresh(g_text);
  snprintf(out.number, sizeof out.number, "10086");
  snprintf(out.text, sizeof out.text, "CXLL");
  ASSERT_EQ(RDB_WIRELESS_MGNT_SendText(&out, 2000), 1);
  Json ack = Control(R"({"cmd":"wireless","module":1,"receive":[)"
                     R"({"senderNumber":"10086","text":"balance 12.5"},)"
                     R"({"senderNumber":"+8613700000000","text":"second"}]})");
  const cJSON *state = cJSON_GetObjectItem(ack.get(), "state");
  EXPECT_EQ(Print(cJSON_GetObjectItem(state, "sent")), R"([{"receiverNumber":"10086","text":"CXLL"}])");
  // The APN is kept without its password.
  EXPECT_EQ(Print(cJSON_GetObjectItem(state, "apns")),
            R"([{"apnName":"cmiot","user":"","passwdSet":false,"auth":0}])");
  for (const char *expected : {"10086/balance 12.5", "+8613700000000/second"}) {
    TWlText &in = Fresh(g_text);
    ASSERT_EQ(RDB_WIRELESS_MGNT_RcvText(&in, 2000), 1);
    EXPECT_EQ(std::string(in.number) + "/" + in.text, expected);
  }
  EXPECT_EQ(RDB_WIRELESS_MGNT_RcvText(&Fresh(g_text), 2000), 0);
}

// Refusals copy "statusDesc" bounded and terminated; success does not.
TEST_F(Wireless, RefusalsCopyTheirDescription) {
  StartServices();
  TWlModule &m = Fresh(g_module, 7);
  EXPECT_EQ(RDB_WIRELESS_MGNT_Redial(&m, 2000), 0);
  EXPECT_STREQ(m.statusDesc, "module 7 not present");
  EXPECT_EQ(m.status, 0);  // the status byte is not written

  const std::string topic = "app1/wirelessDCM/JSON/get/request/netRegInfo";
  Answer(topic, R"({"statusCode":3,"statusDesc":"SIM not ready","body":{"imsi":"x"}})");
  TWlNetRegInfo &reg = Fresh(g_reg);
  EXPECT_EQ(RDB_WIRELESS_MGNT_GetNetRegInfo(&reg, 2000), 0);
  EXPECT_STREQ(reg.statusDesc, "SIM not ready");
  EXPECT_STREQ(reg.imsi, "");  // a refusal fills nothing else

  const std::string longDesc(300, 'd');
  Answer(topic, R"({"statusCode":1,"statusDesc":")" + longDesc + R"("})");
  Mark(reg);
  reg.moduleNumber = 1;
  EXPECT_EQ(RDB_WIRELESS_MGNT_GetNetRegInfo(&reg, 2000), 0);
  EXPECT_EQ(std::string(reg.statusDesc), longDesc.substr(0, TTU_WL_DESC_LEN - 1));

  Answer(topic, R"({"statusCode":0,"statusDesc":"OK","body":{"imsi":"460"}})");
  Fresh(g_reg);
  snprintf(g_reg.statusDesc, sizeof g_reg.statusDesc, "earlier");
  EXPECT_EQ(RDB_WIRELESS_MGNT_GetNetRegInfo(&g_reg, 2000), 1);
  EXPECT_STREQ(g_reg.imsi, "460");
  EXPECT_STREQ(g_reg.statusDesc, "earlier");
}

// Answers ttusim's responder gives in place of the manager: what each one
// leaves in the module-information record.
TEST_F(Wireless, AnswersWithoutStatusOrWithWrongTypes) {
  StartServices();
  const std::string topic = "app1/wirelessDCM/JSON/get/request/moduleInfo";
  struct Case {
    const char *members;
    int result;
    const char *imei;  // null: the record is untouched
    int simPlug;
  } cases[] = {
      // No "statusCode": 1 and nothing filled, although there is a body.
      {R"({"body":{"imei":"861","simPlug":1}})", 1, nullptr, 0},
      // A number for a text and a text for a number are absent.
      {R"({"statusCode":0,"body":{"imei":861,"simPlug":"1","moduleName":"M"}})", 1, "", 0},
      // A text longer than the field is cut and terminated.
      {R"({"statusCode":0,"body":{"imei":"0123456789012345678901234567890123456789012345678901234567890123456789","simPlug":1}})",
       1, "012345678901234567890123456789012345678901234567890123456789012", 1},
      // "body" that is not an object gives nothing.
      {R"({"statusCode":0,"body":["imei"]})", 1, "", 0},
      // A status code that is not a number is a refusal.
      {R"({"statusCode":"0","body":{"imei":"1"}})", 0, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.members);
    Answer(topic, c.members);
    TWlModuleInfo &info = g_info;
    if (c.imei) {
      Fresh(info);
    } else {
      Mark(info);
      info.moduleNumber = 0x5A5A5A5A;
    }
    EXPECT_EQ(RDB_WIRELESS_MGNT_GetModuleInfo(&info, 2000), c.result);
    if (!c.imei) {
      EXPECT_TRUE(Unchanged(info));
      continue;
    }
    EXPECT_STREQ(info.imei, c.imei);
    EXPECT_EQ(info.simPlug, c.simPlug);
  }
  EXPECT_STREQ(g_info.moduleName, "");
}

TEST_F(Wireless, LocationTakesEachCoordinateFromItsOwnObject) {
  StartServices();
  const std::string topic = "app1/wirelessDCM/JSON/get/request/getLocation";
  Answer(topic, R"({"statusCode":0,"body":{"utcTime":"101500.00","height":-3,"min":"99.9",)"
                R"("direction":5,"longitude":{"direction":1,"degree":121,"min":"11.1"},)"
                R"("laitude":{"direction":0,"degree":31,"min":"22.2"}}})");
  TWlLocation &loc = Fresh(g_loc);
  ASSERT_EQ(RDB_WIRELESS_MGNT_GetLocation(&loc, 2000), 1);
  EXPECT_EQ(loc.height, -3);
  EXPECT_EQ(loc.lonDirection, 1);
  EXPECT_EQ(loc.lonDegree, 121);
  EXPECT_STREQ(loc.lonMin, "11.1");
  EXPECT_EQ(loc.latDirection, 0);
  EXPECT_EQ(loc.latDegree, 31);
  EXPECT_STREQ(loc.latMin, "22.2");

  // The correct spelling is not read, nor a coordinate that is no object.
  Answer(topic, R"({"statusCode":0,"body":{"latitude":{"degree":40,"min":"1"},"longitude":"E"}})");
  Mark(loc);
  loc.moduleNumber = 1;
  ASSERT_EQ(RDB_WIRELESS_MGNT_GetLocation(&loc, 2000), 1);
  EXPECT_EQ(loc.latDegree, 0x5A5A5A5A);
  EXPECT_EQ(static_cast<unsigned char>(loc.latMin[0]), 0x5A);
  EXPECT_EQ(loc.lonDegree, 0x5A5A5A5A);
}

TEST_F(Wireless, TimeOutsLeaveTheRecord) {
  StartServices();
  Control(R"({"cmd":"fault","service":"wirelessDCM/netInfo","mode":"drop"})");
  TWlNetInfo &net = g_net;
  Mark(net);
  net.moduleNumber = 1;
  testing::internal::CaptureStdout();
  const auto t0 = steady_clock::now();
  EXPECT_EQ(RDB_WIRELESS_MGNT_GetNetInfo(&net, 300), 0);
  EXPECT_GE(MsSince(t0), 290);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Title:app1/wirelessDCM/JSON/get/request/netInfo token:"), std::string::npos);
  EXPECT_NE(out.find(" TIMEOUT!!!\n"), std::string::npos);
  net.moduleNumber = 0x5A5A5A5A;
  EXPECT_TRUE(Unchanged(net));

  // A time-out of 0 publishes and fails at once when the answer is not
  // already there (it is delayed here: a fast answer taken by the receive
  // thread before the one check would count).
  Control(R"({"cmd":"clear"})");
  Control(R"({"cmd":"fault","service":"wirelessDCM/moduleInfo","mode":"delay","arg":300})");
  peer->clear();
  TWlModuleInfo &info = Fresh(g_info);
  const auto t1 = steady_clock::now();
  EXPECT_EQ(RDB_WIRELESS_MGNT_GetModuleInfo(&info, 0), 0);
  EXPECT_LT(MsSince(t1), 1000);
  EXPECT_EQ(Normalized(RequestOn("app1/wirelessDCM/JSON/get/request/moduleInfo")),
            R"({"token":T,"timestamp":TS,"body":{"moduleNumber":1,"prio":0}})");
  EXPECT_STREQ(info.manufacture, "");
  EXPECT_EQ(RDB_WIRELESS_MGNT_GetModuleInfo(nullptr, 1000), 0);
}

// With publishes traced, the APN password is shown masked; the manager
// gets it as given.
TEST_F(Wireless, PublishTraceMasksThePassword) {
  StartServices({}, 1);
  TWlApn &apn = Fresh(g_apn);
  snprintf(apn.apnName, sizeof apn.apnName, "private.apn");
  snprintf(apn.user, sizeof apn.user, "scada");
  snprintf(apn.passwd, sizeof apn.passwd, "Pa55-w0rd");
  peer->clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(RDB_WIRELESS_MGNT_SetAPN(&apn, 2000), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Pa55-w0rd"), std::string::npos) << out;
  EXPECT_NE(out.find("topic:app1/wirelessDCM/JSON/set/request/setApn\n"), std::string::npos);
  EXPECT_NE(out.find(R"("user":"scada","passwd":"***","auth":0,"prio":0}})"), std::string::npos)
      << out;
  EXPECT_NE(RequestOn("app1/wirelessDCM/JSON/set/request/setApn").find(R"("passwd":"Pa55-w0rd")"),
            std::string::npos);
}

}  // namespace
}  // namespace svctest
