// Device-service, address and calibration calls against ttusim's esdk and
// calibration app: the bodies on the wire, status 200 against 0, lists that
// shrink between answers, the identity and the terminal id, the address
// table; and the answer halves on their own.
#include <thread>

#include "hdb/journal_id.h"
#include "mqtt/device_service.h"
#include "mqtt_fixture.h"

namespace mqtttest {
namespace {

using ttu::mqtt::EsdkQuery;
using ttu::mqtt::IpListSnapshot;
using ttu::mqtt::TakeEsdkAnswer;

// The fixture for calls that go through a live broker to ttusim. What the answers say lands in
// process-wide state (g_ESDK, the address table, the journal's terminal id), which outlives a
// single call, so the steps inside a test build on each other and can't be reordered freely.
class Esdk : public MqttTest {
 protected:
  // The envelope a call published ("{"token": T,"timestamp": S,"body": B}",
  // timestamp format 1) with the body text given, byte for byte.
  void ExpectEnvelope(const Message &m, const std::string &body) {
    // Token and timestamp differ on every run, so they are read out of the message and put back
    // into the expected text. The final comparison then covers all the rest: member order, the
    // space after each colon, and no extra members. A failing ASSERT here leaves only this helper;
    // the calling test goes on.
    Json j = Parse(m.payload);
    ASSERT_TRUE(j) << m.payload;
    const std::string token = Str(j.get(), "token"), ts = Str(j.get(), "timestamp");
    EXPECT_FALSE(token.empty()) << m.payload;
    EXPECT_TRUE(Shaped(ts, "####-##-##T##:##:##.###+0800")) << ts;
    std::string expected = "{\"token\": \"" + token + "\",\"timestamp\": \"" + ts + "\"";
    // An empty body text means that the envelope must have no body member at all.
    if (!body.empty()) expected += ",\"body\": " + body;
    EXPECT_EQ(m.payload, expected + "}");
  }
  // The argument is pasted in unescaped and must be a complete JSON object; only the brace of the
  // surrounding command is added here.
  void SetEsdk(const std::string &documents) {
    Control(R"({"cmd":"esdk","set":)" + documents + "}");
  }
};

// Captures do not nest, so fn must not start one of its own. A gtest failure inside fn is printed
// to stdout too and so ends up in the returned text, but it still counts against the test.
std::string Captured(const std::function<void()> &fn) {
  testing::internal::CaptureStdout();
  fn();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST_F(Esdk, AddressCallsSendTheirBodies) {
  Start();
  // The + level covers both set and get, so one subscription sees every address request the app
  // sends.
  peer->subscribe("app1/+/request/esdk/ipAddr");
  // The cases run in order against one simulator: the delete succeeds because the case before it
  // added that same address. The prefix length 8 in the third case is accepted, while 7 is refused
  // further down.
  struct Case {
    const char *topic;
    std::function<int()> call;
    const char *body;
  } cases[] = {
      {"app1/set/request/esdk/ipAddr", [] { return MQTT_AddDevIP("eth0", "10.0.0.9", 24); },
       R"({"operation": "add","addr":[{"dev": "eth0", "ip":"10.0.0.9", "prefixLength":24 ,"family": "inet"}]})"},
      {"app1/set/request/esdk/ipAddr", [] { return MQTT_DelDevIP("eth0", "10.0.0.9", 24); },
       R"({"operation": "delete","addr":[{"dev": "eth0", "ip":"10.0.0.9", "prefixLength":24 ,"family": "inet"}]})"},
      // Caller texts are escaped, so they cannot add members.
      {"app1/set/request/esdk/ipAddr", [] { return MQTT_AddDevIP("e\"th", "1.2.3.4\\", 8); },
       R"({"operation": "add","addr":[{"dev": "e\"th", "ip":"1.2.3.4\\", "prefixLength":8 ,"family": "inet"}]})"},
      {"app1/get/request/esdk/ipAddr", [] { return MQTT_GetDevIP("eth0"); }, R"({"dev":["eth0"]})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    // Three cases share the set topic; without clearing, the wait below could be met by the
    // message of an earlier case.
    peer->clear();
    EXPECT_EQ(c.call(), 1) << sim.output();
    Message m;
    ASSERT_TRUE(peer->waitFor(c.topic, &m, seconds(5)));
    ExpectEnvelope(m, c.body);
  }

  // Refused arguments send nothing: the next request is the only one seen.
  peer->clear();
  EXPECT_EQ(MQTT_AddDevIP("eth0", "10.0.0.9", 7), 0);
  EXPECT_EQ(MQTT_DelDevIP("eth0", "10.0.0.9", 7), 0);
  EXPECT_EQ(MQTT_AddDevIP(nullptr, "10.0.0.9", 24), 0);
  EXPECT_EQ(MQTT_DelDevIP("eth0", nullptr, 24), 0);
  EXPECT_EQ(MQTT_GetDevIP(nullptr), 0);
  EXPECT_EQ(MQTT_GetDevIP("probe"), 0);  // answered: an interface without addresses
  Settle();
  int seen = 0;
  // Each matching topic adds 1. The expected total of 1 is the query for "probe": it returns 0
  // like the refused calls, but it was sent. A refused call that published after all would raise
  // the count.
  for (const Message &m : peer->messages()) seen += m.topic.find("/request/esdk/") != std::string::npos;
  EXPECT_EQ(seen, 1);
}

TEST_F(Esdk, AddressesAreKeptAndListed) {
  Start();
  ASSERT_EQ(MQTT_AddDevIP("eth1", "10.0.0.1", 24), 1) << sim.output();
  ASSERT_EQ(MQTT_GetDevIP("eth1"), 1);
  // The snapshot is a value and does not follow the table, which is why it is taken again after
  // later queries.
  ttu::mqtt::TIpList list = IpListSnapshot();
  ASSERT_EQ(list.count, 1);
  EXPECT_STREQ(list.items[0].dev, "eth1");
  EXPECT_STREQ(list.items[0].ip, "10.0.0.1");
  EXPECT_EQ(list.items[0].prefixLength, 24);

  // The same address again, and one that is not there: refusals with their lines.
  std::string out = Captured([] { EXPECT_EQ(MQTT_AddDevIP("eth1", "10.0.0.1", 24), 0); });
  // The two refusals differ by one character: the add ends its line right after the description,
  // the delete puts a space before the line break. The * matches that space as well, so the second
  // check is needed to tell them apart.
  EXPECT_TRUE(HasLine(out, "statusCode=409 statusDesc=*\n") && !HasLine(out, "statusCode=409 statusDesc=* \n")) << out;
  ASSERT_EQ(MQTT_DelDevIP("eth1", "10.0.0.1", 24), 1);
  out = Captured([] { EXPECT_EQ(MQTT_DelDevIP("eth1", "10.0.0.1", 24), 0); });
  EXPECT_TRUE(HasLine(out, "statusCode=409 statusDesc=* \n")) << out;
  // An empty list gives 0 and clears the table.
  EXPECT_EQ(MQTT_GetDevIP("eth1"), 0);
  EXPECT_EQ(IpListSnapshot().count, 0);

  // Twelve addresses: ten are kept.
  std::string many = "[";
  for (int i = 0; i < 12; ++i)
    many += std::string(i ? "," : "") + R"({"dev":"eth0","ip":"10.0.0.)" + std::to_string(i) +
            R"(","prefixLength":16,"family":"inet"})";
  SetEsdk(R"({"ipAddr":)" + many + "]}");
  out = Captured([] { EXPECT_EQ(MQTT_GetDevIP("eth0"), 1); });
  list = IpListSnapshot();
  EXPECT_EQ(list.count, TTU_ESDK_IPS);
  EXPECT_STREQ(list.items[9].ip, "10.0.0.9");
  EXPECT_NE(out.find("ethName: eth0 \nip: 10.0.0.9 \nprefixLength: 16 \n"), std::string::npos) << out;
}

TEST_F(Esdk, ListQueriesNeedStatus200) {
  Start();
  const std::string two =
      R"([{"mno":"A","ipAddress":"10.9.0.1"},{"mno":"B","celluarStatus":"online"}])";
  // The count column is what g_ESDK holds after the case, not what the answer carried. It stays at
  // 2 through the refused answers and the one without a body, and falls to 1 only when a list of
  // one arrives with status 200.
  struct Case {
    std::string json;  // answer programmed on the responder; "" for ttusim's own
    std::string fault;
    int result;
    int count;
  } cases[] = {
      {R"({"statusCode":200,"body":)" + two + "}", "", 1, 2},
      {R"({"statusCode":0,"statusDesc":"zero","body":)" + two + "}", "", 0, 2},
      {"", "status", 0, 2},
      {R"({"statusCode":200})", "", 1, 2},
      {R"({"statusCode":200,"body":[{"mno":"C"}]})", "", 1, 1},
      {R"({"body":[{"mno":"D"}]})", "", 0, 1},  // no status is not 200
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json + c.fault);
    if (!c.json.empty())
      Control(R"({"cmd":"respond","topic":"app1/get/request/esdk/cellularNetworkInfo","count":1,"json":)" +
              c.json + "}");
    // A count of 1 uses the fault up on this query, so the next case gets a normal answer.
    if (!c.fault.empty())
      Control(R"({"cmd":"fault","service":"esdk/cellularNetworkInfo","mode":"status","arg":"busy","count":1})");
    const std::string out = Captured([&] { EXPECT_EQ(MQTT_GetCellularNetworkInfo2(2000), c.result); });
    EXPECT_EQ(g_ESDK.networkCount, c.count);
    if (c.result == 0) {
      EXPECT_TRUE(HasLine(out, "statusCode=* statusDesc=* \n")) << out;
    }
  }
  // C and not D: the last answer had no status, so its list was not taken. Entries are overwritten
  // member by member and those past networkCount are not wiped, so a reader must go by the count.
  EXPECT_STREQ(g_ESDK.networks[0].mno, "C");
  EXPECT_STREQ(g_ESDK.networks[1].mno, "B");  // kept from the longer answer
  EXPECT_STREQ(g_ESDK.networks[0].ipAddress, "10.9.0.1");  // absent member: kept

  // ttusim's own modules and APNs; a priority that is absent reads 0.
  SetEsdk(R"({"apn":[{"apn":"a1","priority":3,"userName":"u","authMode":"pap"},{"apn":"a2"}]})");
  const std::string out = Captured([] {
    EXPECT_EQ(MQTT_GetCellularModuleInfo2(2000), 1);
    EXPECT_EQ(MQTT_GetAPNInfo2(2000), 1);
  });
  EXPECT_EQ(g_ESDK.moduleCount, 1);
  EXPECT_STREQ(g_ESDK.modules[0].ifName, "ppp0");
  ASSERT_EQ(g_ESDK.apnCount, 2);
  EXPECT_EQ(g_ESDK.apns[0].priority, 3);
  EXPECT_EQ(g_ESDK.apns[1].priority, 0);
  EXPECT_NE(out.find("apn: a1 \nuserName: u \nauthMode: pap \npriority: 3 \n"), std::string::npos) << out;
  EXPECT_NE(out.find("moduleName: SIM-4G \nimei: 860000000000001 \n"), std::string::npos) << out;
}

// The body is an object whose member names become the resource names. Unlike the network list, an
// entry is not merged with what its slot held before.
TEST_F(Esdk, ResourceListsShrinkBetweenAnswers) {
  Start();
  ASSERT_EQ(MQTT_GetResourceInfo2(2000), 1) << sim.output();
  ASSERT_EQ(g_ESDK.resourceCount, 3);
  EXPECT_STREQ(g_ESDK.resources[0].name, "cpu");
  EXPECT_EQ(g_ESDK.resources[0].cpuUsage, 12);
  EXPECT_EQ(g_ESDK.resources[2].diskUsage, 48);

  SetEsdk(R"({"resourceInfo":{"cpu1":{"cpuUsage":70}}})");
  ASSERT_EQ(MQTT_GetResourceInfo2(2000), 1);
  EXPECT_EQ(g_ESDK.resourceCount, 1);
  EXPECT_STREQ(g_ESDK.resources[0].name, "cpu1");
  EXPECT_EQ(g_ESDK.resources[0].cpuUsage, 70);
  EXPECT_EQ(g_ESDK.resources[0].diskUsage, 0);  // absent: 0, not the old entry's

  std::string many = "{";
  // Twenty entries are more than the table takes; the first ones are kept in document order, so
  // slot 15 holds r15.
  for (int i = 0; i < 20; ++i)
    many += std::string(i ? "," : "") + "\"r" + std::to_string(i) + R"(":{"memUsage":)" + std::to_string(i) + "}";
  SetEsdk(R"({"resourceInfo":)" + many + "}}");
  ASSERT_EQ(MQTT_GetResourceInfo2(2000), 1);
  EXPECT_EQ(g_ESDK.resourceCount, TTU_ESDK_RESOURCES);
  EXPECT_STREQ(g_ESDK.resources[15].name, "r15");
}

TEST_F(Esdk, DeviceInfoGivesIdentityAndTerminalId) {
  Start();
  peer->subscribe("app1/get/request/esdk/deviceInfo");
  // Read before the query, so that the later check proves the id was changed by this answer and
  // not left behind by an earlier test.
  const std::string before = ttu::hdb::JournalTerminalId();
  std::string out = Captured([] { EXPECT_EQ(MQTT_GetDeviceInfo2(2000), 1); });
  EXPECT_STREQ(g_ESDK.serialNumber, "SIM0000000001");
  EXPECT_STREQ(g_ESDK.esdkVersion, "1.0.0");
  EXPECT_STREQ(GetTTU_ESN(), "ESN0000000000001");
  EXPECT_EQ(ttu::hdb::JournalTerminalId(), "SIM0000000001");
  EXPECT_NE(before, "SIM0000000001");
  EXPECT_TRUE(HasLine(out, "GetDeviceInfo_DoResponseJob  0x*...\n")) << out;
  EXPECT_NE(out.find("serialNumber: SIM0000000001 \n"), std::string::npos) << out;
  EXPECT_NE(out.find("ESN: ESN0000000000001 \n"), std::string::npos) << out;
  // The token is a generated one, like the other queries'.
  Message m;
  ASSERT_TRUE(peer->waitFor("app1/get/request/esdk/deviceInfo", &m, seconds(5)));
  Json req = Parse(m.payload);
  EXPECT_NE(Str(req.get(), "token"), "123");
  EXPECT_NE(Str(req.get(), "token"), "");

  // Only a non-empty serial number of the answer itself becomes the id.
  SetEsdk(R"({"deviceInfo":{"vendorId":"v2","serialNumber":""}})");
  ASSERT_EQ(MQTT_GetDeviceInfo2(2000), 1);
  EXPECT_STREQ(g_ESDK.vendorId, "v2");
  EXPECT_STREQ(g_ESDK.serialNumber, "");
  SetEsdk(R"({"deviceInfo":{"vendorId":"v3","serialNumber":7}})");
  ASSERT_EQ(MQTT_GetDeviceInfo2(2000), 1);
  EXPECT_STREQ(g_ESDK.vendorId, "v3");
  EXPECT_EQ(ttu::hdb::JournalTerminalId(), "SIM0000000001");
  SetEsdk(R"({"deviceInfo":{"serialNumber":"SN-2"}})");
  ASSERT_EQ(MQTT_GetDeviceInfo2(2000), 1);
  EXPECT_EQ(ttu::hdb::JournalTerminalId(), "SN-2");
  EXPECT_STREQ(g_ESDK.vendorId, "v3");  // absent: kept

  // Two queries at once are told apart by their tokens.
  int a = 0, b = 0;
  // The thread writes a, so a may be read only after the join.
  std::thread t([&] { a = MQTT_GetDeviceInfo2(3000); });
  b = MQTT_GetDeviceInfo2(3000);
  t.join();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

TEST_F(Esdk, CalibrationAppAdjustsAndReadsCoefficients) {
  Start();
  peer->subscribe("app1/+/request/jcApp/#");
  EXPECT_EQ(MQTT_JcAPP_Adjust("jcApp", 2), 1) << sim.output();
  Message m;
  ASSERT_TRUE(peer->waitFor("app1/action/request/jcApp/DBG_ACTION", &m, seconds(5)));
  Json req = Parse(m.payload);
  const std::string token = Str(req.get(), "token"), ts = Str(req.get(), "timestamp");
  EXPECT_FALSE(token.empty());
  // This envelope is compact, with no space after the colons, unlike the one ExpectEnvelope
  // checks.
  EXPECT_EQ(m.payload, "{\"token\":\"" + token + "\",\"timestamp\":\"" + ts + "\",\"body\":{\"nAdjustAcType\":2}}");
  // Without "set" the command only reports the simulator's state. It has to come before the loop
  // below, whose calls add further adjustments. The adj pointer belongs to ack, which must stay
  // alive while it is used.
  Json ack = Control(R"({"cmd":"calibration"})");
  const cJSON *adj = cJSON_GetObjectItem(cJSON_GetObjectItem(ack.get(), "state"), "adjustments");
  ASSERT_EQ(cJSON_GetArraySize(adj), 1);
  EXPECT_EQ(Str(cJSON_GetArrayItem(adj, 0), "target"), "jcApp");
  EXPECT_EQ(Str(cJSON_GetArrayItem(adj, 0), "app"), "app1");

  // The comparison is case-sensitive: "ok" succeeds, "Ok" does not.
  for (const auto &[status, result] : std::vector<std::pair<const char *, int>>{
           {"ok", 1}, {"FAIL", 0}, {"Ok", 0}, {"", 1}}) {
    SCOPED_TRACE(status);
    Control(std::string(R"({"cmd":"calibration","set":{"adjustStatus":")") + status + "\"}}");
    EXPECT_EQ(MQTT_JcAPP_Adjust("jcApp", 1), result);
  }
  EXPECT_EQ(MQTT_JcAPP_Adjust(nullptr, 1), 0);

  // The call is given no array size, so the caller's array must have room for TTU_JC_COEFF_MAX
  // entries.
  static TJcCoeff coeffs[TTU_JC_COEFF_MAX];
  int count = -1;
  peer->clear();
  ASSERT_EQ(MQTT_JcAPP_GetCoeff("jcApp", coeffs, &count), 1);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(coeffs[1].name, "Ia_gain");
  EXPECT_STREQ(coeffs[1].reg_addr, "0x11");
  EXPECT_STREQ(coeffs[2].value, "0.0031");
  ASSERT_TRUE(peer->waitFor("app1/get/request/jcApp/DBG_GetCoeff", &m, seconds(5)));
  EXPECT_NE(m.payload.find(",\"body\":{}}"), std::string::npos) << m.payload;

  // More coefficients than the named maximum: the call stops there.
  std::string many = "[";
  // With a maximum of 64 this makes 70 coefficients, k0 to k69; the last one kept is k63.
  for (int i = 0; i < TTU_JC_COEFF_MAX + 6; ++i)
    many += std::string(i ? "," : "") + R"({"name":"k)" + std::to_string(i) + R"(","value":"1"})";
  Control(R"({"cmd":"calibration","set":{"coefficients":)" + many + "]}}");
  ASSERT_EQ(MQTT_JcAPP_GetCoeff("jcApp", coeffs, &count), 1);
  EXPECT_EQ(count, TTU_JC_COEFF_MAX);
  EXPECT_STREQ(coeffs[TTU_JC_COEFF_MAX - 1].name, "k63");
  // Even with no array to fill, the count is written, as 0.
  EXPECT_EQ(MQTT_JcAPP_GetCoeff("jcApp", nullptr, &count), 0);
  EXPECT_EQ(count, 0);

  // No answer: 0 and a count of 0.
  Control(R"({"cmd":"fault","service":"calibration/DBG_GetCoeff","mode":"drop","count":1})");
  // Set back to -1 because the call before left 0, which would hide a count that was never
  // written.
  count = -1;
  EXPECT_EQ(MQTT_JcAPP_GetCoeff("jcApp", coeffs, &count), 0);
  EXPECT_EQ(count, 0);
}

// No broker or simulator is involved: parsed answers go straight to the functions that take them
// apart. g_ESDK is cleared first since other tests in the same process may have filled it.
TEST(EsdkAnswers, WrongTypesAndStatusTexts) {
  memset(&g_ESDK, 0, sizeof g_ESDK);
  snprintf(g_ESDK.networks[0].mno, sizeof g_ESDK.networks[0].mno, "old");
  g_ESDK.networkCount = 1;
  // In the second case the number 5 is not a text, so slot 0 keeps "old"; the bare "x" is not an
  // object and uses up no slot, so "y" lands in slot 1 and the count is 2. In the third the status
  // is the text "200", which is not the number 200, so the empty list is not applied.
  struct Case {
    EsdkQuery query;
    const char *answer;
    int result;
    int networks;
    const char *mno;
  } cases[] = {
      {EsdkQuery::CellularNetworkInfo, R"({"statusCode":200,"body":{"mno":"x"}})", 1, 1, "old"},
      {EsdkQuery::CellularNetworkInfo, R"({"statusCode":200,"body":[{"mno":5},"x",{"mno":"y"}]})", 1, 2,
       "old"},
      {EsdkQuery::CellularNetworkInfo, R"({"statusCode":"200","body":[]})", 0, 2, "old"},
      {EsdkQuery::ResourceInfo, R"({"body":[1]})", 1, 2, "old"},
      {EsdkQuery::DeviceInfo, R"({"statusCode":500})", 1, 2, "old"},  // no status check
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    Json a = Parse(c.answer);
    EXPECT_EQ(TakeEsdkAnswer(c.query, a.get()), c.result);
    EXPECT_EQ(g_ESDK.networkCount, c.networks);
    EXPECT_STREQ(g_ESDK.networks[0].mno, c.mno);
  }
  EXPECT_STREQ(g_ESDK.networks[1].mno, "y");

  // A text statusDesc wins over status; if it is missing or not a text, status is used, and with
  // neither the result is null. A code that is missing or not a number reads 0.
  struct Zx {
    const char *answer;
    int32_t code;
    const char *desc;  // null: null result
  } zx[] = {
      {R"({"statusCode":3,"status":"busy"})", 3, "busy"},
      {R"({"statusCode":4,"statusDesc":"d","status":"s"})", 4, "d"},
      {R"({"statusDesc":5,"status":"s"})", 0, "s"},
      {R"({"statusCode":"7"})", 0, nullptr},
  };
  for (const Zx &c : zx) {
    SCOPED_TRACE(c.answer);
    TZxCodeDesc out;
    memset(&out, 0, sizeof out);
    // Preset to a value no case expects, so a 0 below shows that the code was written and not just
    // left.
    out.statusCode = 99;
    Json a = Parse(c.answer);
    const char *r = GetZxCodeDesc(a.get(), &out);
    EXPECT_EQ(out.statusCode, c.code);
    if (c.desc) {
      // This compares addresses: the returned text is the buffer inside out, valid only as long as
      // out is.
      ASSERT_EQ(r, out.statusDesc);
      EXPECT_STREQ(r, c.desc);
    } else {
      EXPECT_EQ(r, nullptr);
    }
  }
  TZxCodeDesc out;
  EXPECT_EQ(GetZxCodeDesc(nullptr, &out), nullptr);
}

}  // namespace
}  // namespace mqtttest
