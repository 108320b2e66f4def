// OS management calls against ttusim's OS-system: every command's request
// on the wire, answers filling records, refusals, absent and wrapped status
// codes, lists beyond a record's capacity, time-outs; and the answer half on
// its own for members of the wrong type.
#include <cstdlib>

#include "mqtt/oss_calls.h"
#include "mqtt_fixture.h"

namespace mqtttest {
namespace {

using ttu::mqtt::OsCommandId;
using ttu::mqtt::TakeOsAnswer;

// N is deduced from the array itself, so the bound always matches the field; a text of N or more
// characters is cut and still terminated. A char pointer would not compile here.
template <size_t N>
void Put(char (&field)[N], const char *text) {
  snprintf(field, N, "%s", text);
}

// The request a call published: the compact object with a numeric token, a
// format-0 timestamp and the body given ("" for none), byte for byte.
void ExpectRequest(const Message &m, const std::string &body) {
  // Runs in two steps: first the members that differ from call to call are checked for type and
  // shape, then the whole text is rebuilt around them and compared.
  Json j = Parse(m.payload);
  ASSERT_TRUE(j) << m.payload;
  const cJSON *token = cJSON_GetObjectItemCaseSensitive(j.get(), "token");
  // This has to stop the function, because token->valueint is read below and a missing token is a
  // null pointer, which cJSON_IsNumber reports as false.
  ASSERT_TRUE(cJSON_IsNumber(token)) << m.payload;
  const std::string ts = Str(j.get(), "timestamp");
  EXPECT_TRUE(Shaped(ts, "####-##-##T##:##:##Z")) << ts;
  // Token and timestamp are copied from the message because they change per call; everything else
  // is fixed. With token 5 and the body {"name":"app1"} the expected text is
  // {"token":5,"timestamp":"...","body":{"name":"app1"}}, so a space, another member order or an
  // extra member fails the comparison.
  std::string expected = "{\"token\":" + std::to_string(token->valueint) + ",\"timestamp\":\"" + ts + "\"";
  if (!body.empty()) expected += ",\"body\":" + body;
  expected += "}";
  EXPECT_EQ(m.payload, expected);
}

// Fixture for the calls that go over the broker. It adds a view of what the simulator itself
// holds, so a test can check the effect of a call as well as its result.
class Oss : public MqttTest {
 protected:
  // A document of ttusim's OS-system (from the "os" command's state).
  Json OsState(const char *key) {
    // Without a "set" member the command asks only for the state and changes nothing.
    Json ack = Control(R"({"cmd":"os"})");
    const cJSON *doc = cJSON_GetObjectItem(cJSON_GetObjectItem(ack.get(), "state"), key);
    // The document belongs to ack, which is deleted on return, so the caller gets a deep copy of
    // its own (the 1 asks for the children too).
    return Json(cJSON_Duplicate(doc, 1));
  }
};

// Runs one table of calls in order against a single simulator. The order matters: "register" is
// first and "unRegister" last, so the calls between run with app1 registered, and the state checks
// at the end count what the whole table did.
TEST_F(Oss, EveryCommandSendsItsBody) {
  Start();
  // The subscription must stand before the first call, or the peer would miss that request. The
  // "#" takes in every command word.
  peer->subscribe("app1/OS-system/JSON/request/#");
  // The records are static for two reasons: they start zeroed, so a member not set below is empty
  // or 0, and the lambdas in the table can use them without a capture. The clock is an ordinary
  // local, which is why its two lambdas capture by reference.
  static TOssRegisterList regList;
  static TOssRegisterApp regApp;
  static TOssDevInfo devInfo;
  static TOssPowerStatus power;
  static TOssEthCfg eth;
  static TOssSetEthCfg setEth;
  static TOssAppInfo appInfo, quoted;
  static TOssStatus status;
  static TOssContainerInfoList containers;
  static TOssAppInfoList allApps, c1Apps;
  static TOssAppIdList ids;
  static TOssRouteList routes;
  static TOssRouteCfg route;
  static TOssSntpCfg sntp, setSntp;
  static TOssTrafficList traffic;
  Put(regApp.name, "app1");
  setEth.mode = 1;
  Put(setEth.ip, "10.0.0.5");
  Put(setEth.netMask, "255.0.0.0");
  Put(setEth.gateway, "10.0.0.1");
  Put(appInfo.appName, "app1");
  // The text is a"b\c, with one quote and one backslash; in the request both must appear with a
  // backslash before them.
  Put(quoted.appName, "a\"b\\c");
  // allApps keeps an empty container and so sends no body, while c1Apps sends {"container":"c1"}:
  // the same call covers both forms.
  Put(c1Apps.container, "c1");
  Put(routes.interface, "eth0");
  Put(route.interface, "eth0");
  Put(route.destIp, "10.1.0.0");
  Put(route.netMask, "255.255.0.0");
  Put(route.gateway, "192.168.1.254");
  setSntp.isEnable = 1;
  Put(setSntp.sntpAddr, "ntp.example");
  setSntp.interval = 600;
  // The last member, 678, has no place in the request: the expected setTime text ends at the
  // seconds.
  OslClock clock{2024, 1, 2, 3, 4, 5, 678};

  // One call with its expected request and result. The word is the last level of the request
  // topic; several words occur twice, with different records or through a second entry point.
  struct Case {
    const char *word;
    std::function<int()> call;
    const char *body;  // compact "body", "" for none
    int result;
  } cases[] = {
      {"register", [] { return MQTT_OSS_Regisiter(3, "2024-05-06", 2000); },
       R"({"name":"app1","version":3,"releaseDate":"2024-05-06"})", 1},
      {"getRegisterList", [] { return MQTT_OSS_GetRegisterList(&regList, 2000); }, "", 1},
      {"getRegisterApp", [] { return MQTT_OSS_GetRegisterApp(&regApp, 2000); }, R"({"name":"app1"})", 1},
      {"devInfo", [] { return MQTT_OSS_GetDevInfo(&devInfo, 2000); }, "", 1},
      {"powerStatus", [] { return MQTT_OSS_GetPowerStatus(&power, 2000); }, "", 1},
      {"getEthCfg", [] { return MQTT_OSS_GetEthCfg(&eth, 2000); }, "", 1},
      {"setEthCfg", [] { return MQTT_OSS_SetEthCfg(&setEth, 2000); },
       R"({"mode":1,"ip":"10.0.0.5","netMask":"255.0.0.0","gateway":"10.0.0.1"})", 1},
      {"getAppInfo", [] { return MQTT_OSS_GetAppInfo(&appInfo, 2000); }, R"({"appName":"app1"})", 1},
      // Caller texts are escaped; ttusim knows no such app.
      {"getAppInfo", [] { return MQTT_OSS_GetAppInfo(&quoted, 2000); }, R"({"appName":"a\"b\\c"})", 0},
      {"restartApp", [] { return MQTT_OSS_RestartApp(&status, 2000); }, "", 1},
      {"getContainerInfoList", [] { return MQTT_OSS_GetContainerInfoList(&containers, 2000); }, "", 1},
      {"getAppInfoList", [] { return MQTT_OSS_GetAppInfoList(&allApps, 2000); }, "", 1},
      {"getAppInfoList", [] { return MQTT_OSS_GetAppInfoList(&c1Apps, 2000); }, R"({"container":"c1"})", 1},
      {"getAppId", [] { return MQTT_OSS_GetAppId(&ids, 2000); }, "", 1},
      {"getRoute", [] { return MQTT_OSS_GetRoute(&routes, 2000); }, R"({"interface":"eth0"})", 1},
      {"addRoute", [] { return MQTT_OSS_AddRoute(&route, 2000); },
       R"({"interface":"eth0","destIp":"10.1.0.0","netMask":"255.255.0.0","gateway":"192.168.1.254"})", 1},
      {"delRoute", [] { return MQTT_OSS_DelRoute(&route, 2000); },
       R"({"interface":"eth0","destIp":"10.1.0.0","netMask":"255.255.0.0","gateway":"192.168.1.254"})", 1},
      {"getSntpCfg", [] { return MQTT_OSS_GetSntpCfg(&sntp, 2000); }, "", 1},
      {"setSntpCfg", [] { return MQTT_OSS_SetSntpCfg(&setSntp, 2000); },
       R"({"isEnable":1,"sntpAddr":"ntp.example","interval":600})", 1},
      {"traffic", [] { return MQTT_OSS_GetTraffic(&traffic, 2000); }, "", 1},
      {"setTime", [&] { return MQTT_OSS_SetTime(clock, 2000); }, R"({"setTime":"2024-01-02T03:04:05"})", 1},
      {"setTime", [&] { return MQTT_SetTTUTime(clock); }, R"({"setTime":"2024-01-02T03:04:05"})", 1},
      {"reboot", [] { return MQTT_OSS_Reboot(2000); }, R"({"delayTime":3})", 1},
      {"reboot", [] { return MQTT_RebootDevice2(2000); }, R"({"delayTime":3})", 1},
      {"unRegister", [] { return MQTT_OSS_UnRegisiter(2000); }, R"({"name":"app1"})", 1},
  };
  // The result and the request are checked separately, so a refused call, such as the getAppInfo
  // with the quoted name, must still have sent the right bytes.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.body);
    // Words repeat in the table, so without this the wait below could be met by the message of an
    // earlier row, for example the first getAppInfo's during the second.
    peer->clear();
    EXPECT_EQ(c.call(), c.result) << sim.output();
    Message m;
    // The peer is a separate client and may get its copy of the request after the call has
    // returned, hence a wait and not a plain look.
    ASSERT_TRUE(peer->waitFor(std::string("app1/OS-system/JSON/request/") + c.word, &m, seconds(5)));
    ExpectRequest(m, c.body);
  }
  // The list call hands over allocated memory: each name and then the array holding them are the
  // caller's to free.
  for (int i = 0; i < regList.count; ++i) free(regList.list[i]);
  free(regList.list);

  // ttusim recorded the clock, reboot and restart requests.
  Json times = OsState("timeRequests");
  // The table sets the time twice, through MQTT_OSS_SetTime and MQTT_SetTTUTime. Index 1 is
  // therefore the request of the second function.
  ASSERT_EQ(cJSON_GetArraySize(times.get()), 2);
  EXPECT_EQ(Str(cJSON_GetArrayItem(times.get(), 1), "setTime"), "2024-01-02T03:04:05");
  EXPECT_EQ(Str(cJSON_GetArrayItem(times.get(), 1), "app"), "app1");
  // One entry each from MQTT_OSS_Reboot and MQTT_RebootDevice2. The temporary document lives until
  // the end of the expression, long enough for its size to be read.
  EXPECT_EQ(cJSON_GetArraySize(OsState("reboots").get()), 2);
  EXPECT_EQ(cJSON_GetArraySize(OsState("restarts").get()), 1);
  // And kept the settings.
  Json ethDoc = OsState("ethCfg");
  // This is the address sent by the setEthCfg row. The getEthCfg row runs before it and so does
  // not show the change.
  EXPECT_EQ(Str(ethDoc.get(), "ip"), "10.0.0.5");
  EXPECT_EQ(Str(OsState("sntp").get(), "sntpAddr"), "ntp.example");
}

// Takes the calls from the simulator's answer to the members of each record. Routes and registered
// apps are set here; the other expected values are the simulator's own starting state.
TEST_F(Oss, AnswersFillRecords) {
  Start();
  // Must come before the calls: three routes and two registered apps give the lists a known length
  // and order.
  Control(R"({"cmd":"os","set":{
    "routes":{"eth0":[{"destIp":"10.0.0.0","netMask":"255.0.0.0","gateway":"10.0.0.1"},
                      {"destIp":"10.1.0.0","netMask":"255.255.0.0","gateway":"10.0.0.2"},
                      {"destIp":"10.2.0.0","netMask":"255.255.0.0","gateway":"10.0.0.3"}]},
    "registered":{"app1":{"version":3,"releaseDate":"2024-05-06"},"app9":{"version":1,"releaseDate":""}}}})");

  static TOssRouteList routes;
  // The fill is a pattern and not zero, so that a member the call leaves alone can be told from
  // one it set to 0.
  memset(&routes, 0x5A, sizeof routes);
  // Has to follow the memset, which would overwrite it: the interface is the input that selects
  // whose routes are asked for.
  Put(routes.interface, "eth0");
  ASSERT_EQ(MQTT_OSS_GetRoute(&routes, 2000), 1) << sim.output();
  EXPECT_EQ(routes.count, 3);
  EXPECT_EQ(routes.statusCode, 0);
  EXPECT_STREQ(routes.items[0].destIp, "10.0.0.0");
  EXPECT_STREQ(routes.items[2].gateway, "10.0.0.3");
  EXPECT_EQ(routes.items[3].destIp[0], 0x5A);  // entries beyond the answer stay
  EXPECT_EQ(routes.statusDesc[0], 0x5A);       // statusDesc only on a refusal

  TOssRegisterList list;
  memset(&list, 0, sizeof list);
  ASSERT_EQ(MQTT_OSS_GetRegisterList(&list, 2000), 1);
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.list[0], "app1");
  EXPECT_STREQ(list.list[1], "app9");
  for (int i = 0; i < list.count; ++i) free(list.list[i]);
  free(list.list);

  TOssRegisterApp app;
  memset(&app, 0, sizeof app);
  // The name is the question and stays in the same record that receives version and releaseDate.
  Put(app.name, "app1");
  ASSERT_EQ(MQTT_OSS_GetRegisterApp(&app, 2000), 1);
  EXPECT_EQ(app.version, 3);
  EXPECT_STREQ(app.releaseDate, "2024-05-06");

  static TOssDevInfo dev;
  ASSERT_EQ(MQTT_OSS_GetDevInfo(&dev, 2000), 1);
  EXPECT_STREQ(dev.vendorId, "ttusim");
  EXPECT_STREQ(dev.maunfDate, "2024-01-01");
  EXPECT_STREQ(dev.cpuArch, "armv7l");
  EXPECT_EQ(dev.cpuFreq, 1000);
  EXPECT_EQ(dev.virtMemSize, 2048);

  TOssEthCfg eth;
  memset(&eth, 0, sizeof eth);
  ASSERT_EQ(MQTT_OSS_GetEthCfg(&eth, 2000), 1);
  EXPECT_STREQ(eth.ifName, "eth0");
  EXPECT_STREQ(eth.mac, "02:00:00:00:00:01");

  static TOssContainerInfoList containers;
  ASSERT_EQ(MQTT_OSS_GetContainerInfoList(&containers, 2000), 1);
  ASSERT_EQ(containers.count, 1);
  EXPECT_STREQ(containers.items[0].app_path, "/app");
  EXPECT_FLOAT_EQ(containers.items[0].cpu_usage, 5.5f);
  EXPECT_FLOAT_EQ(containers.items[0].run_time, 3600.0f);

  static TOssAppInfoList apps;
  // The container is still empty here, so the apps of all containers are counted. Setting it to
  // "c1" below narrows the same record's next answer from two entries to one.
  ASSERT_EQ(MQTT_OSS_GetAppInfoList(&apps, 2000), 1);
  EXPECT_EQ(apps.count, 2);
  Put(apps.container, "c1");
  ASSERT_EQ(MQTT_OSS_GetAppInfoList(&apps, 2000), 1);
  ASSERT_EQ(apps.count, 1);
  EXPECT_STREQ(apps.items[0].appName, "app1");
  EXPECT_EQ(apps.items[0].appId, 1);
  EXPECT_FLOAT_EQ(apps.items[0].appCpuUsage, 2.5f);

  static TOssAppIdList ids;
  ASSERT_EQ(MQTT_OSS_GetAppId(&ids, 2000), 1);
  ASSERT_EQ(ids.count, 2);
  EXPECT_STREQ(ids.items[1].appName, "app2");
  // The id is a text in this record, whereas TOssAppInfoList holds it as a number.
  EXPECT_STREQ(ids.items[1].appId, "2");

  TOssAppInfo info;
  memset(&info, 0, sizeof info);
  Put(info.appName, "app2");
  ASSERT_EQ(MQTT_OSS_GetAppInfo(&info, 2000), 1);
  EXPECT_STREQ(info.container, "c2");
  EXPECT_STREQ(info.appVer, "2.0.0");

  TOssSntpCfg sntp;
  memset(&sntp, 0, sizeof sntp);
  ASSERT_EQ(MQTT_OSS_GetSntpCfg(&sntp, 2000), 1);
  EXPECT_EQ(sntp.isEnable, 1);
  EXPECT_STREQ(sntp.sntpAddr, "pool.ntp.org");
  EXPECT_EQ(sntp.interval, 3600);

  TOssPowerStatus power;
  memset(&power, 0, sizeof power);
  ASSERT_EQ(MQTT_OSS_GetPowerStatus(&power, 2000), 1);
  EXPECT_EQ(power.status, 1);

  TOssTrafficList traffic;
  memset(&traffic, 0, sizeof traffic);
  ASSERT_EQ(MQTT_OSS_GetTraffic(&traffic, 2000), 1);
  ASSERT_EQ(traffic.count, 2);
  EXPECT_STREQ(traffic.items[1].name, "ppp0");
  EXPECT_EQ(traffic.items[1].sum, 2048);
}

// An array of n route objects (every third element a number, which is skipped).
std::string Routes(int n) {
  // Two counters run: i over the array elements, objects over the routes written. Routes(3) gives
  // route 0, route 1, the number 7, route 2. The loop ends on the routes, so Routes(10) has 14
  // elements, four of them numbers.
  std::string s = "[";
  for (int i = 0, objects = 0; objects < n; ++i) {
    if (i) s += ",";
    if (i % 3 == 2) {
      s += "7";
      continue;
    }
    s += R"({"destIp":"10.)" + std::to_string(objects++) + R"(.0.0","netMask":"255.255.0.0","gateway":"g"})";
  }
  return s + "]";
}

// Sends more entries than are expected back and checks that the count stops at the record's
// capacity and that the entries kept are the first ones, in order.
TEST_F(Oss, ListsStopAtTheRecordsCapacity) {
  Start();
  std::string traffic = "[";
  // Six entries, if0 to if5, each with its index as the sum.
  for (int i = 0; i < 6; ++i)
    traffic += std::string(i ? "," : "") + R"({"type":"eth","name":"if)" + std::to_string(i) + R"(","sum":)" +
               std::to_string(i) + "}";
  traffic += "]";
  Control(R"({"cmd":"os","set":{"routes":{"eth0":)" + Routes(10) + R"(},"traffic":)" + traffic + "}}");
  static TOssRouteList routes;
  Put(routes.interface, "eth0");
  ASSERT_EQ(MQTT_OSS_GetRoute(&routes, 2000), 1) << sim.output();
  EXPECT_EQ(routes.count, TTU_OSS_ROUTES);
  EXPECT_STREQ(routes.items[2].destIp, "10.2.0.0");  // the number between is skipped
  // The eighth route is at array index 10, since indexes 2, 5 and 8 hold numbers. Finding it in
  // items[7] shows that a skipped element uses up no place in the record.
  EXPECT_STREQ(routes.items[7].destIp, "10.7.0.0");
  TOssTrafficList list;
  memset(&list, 0, sizeof list);
  ASSERT_EQ(MQTT_OSS_GetTraffic(&list, 2000), 1);
  EXPECT_EQ(list.count, TTU_OSS_TRAFFIC);
  EXPECT_STREQ(list.items[3].name, "if3");

  // A shorter answer later: the count says how many entries are current.
  Control(R"({"cmd":"os","set":{"routes":{"eth0":)" + Routes(1) + "}}}");
  // The record is not cleared between the two calls, so a reader has to go by count and not by
  // whether an entry looks filled.
  ASSERT_EQ(MQTT_OSS_GetRoute(&routes, 2000), 1);
  EXPECT_EQ(routes.count, 1);
}

// Covers the answers that leave the entries of a record alone, all through getRoute: a refusal, an
// answer without a status, status values outside a byte, and no answer at all.
TEST_F(Oss, RefusalsAbsentStatusAndTimeOuts) {
  Start();
  static TOssRouteList routes, before;
  memset(&routes, 0x5A, sizeof routes);
  Put(routes.interface, "eth0");
  // A value neither the fill pattern nor these answers would produce, so a changed count shows.
  routes.count = 5;
  before = routes;

  // A refusal: result 0, the status fields set, the entries as they were.
  Control(R"({"cmd":"fault","service":"OS-system/getRoute","mode":"status","arg":"failed","count":1})");
  // The fault has a count of 1 and is used up by this call.
  EXPECT_EQ(MQTT_OSS_GetRoute(&routes, 2000), 0);
  EXPECT_EQ(routes.statusCode, 1);
  EXPECT_STREQ(routes.statusDesc, "failed");
  EXPECT_EQ(routes.count, 5);
  // Only the entries are compared, because the status members have just been changed by the
  // refusal.
  EXPECT_EQ(memcmp(routes.items, before.items, sizeof routes.items), 0);

  // Answers programmed on the responder: no status fills nothing; 256 is
  // not success though its low 8 bits are 0.
  struct Case {
    // The status is judged at full width but stored in a byte: 256 is refused and stored as 0, -1
    // is refused and stored as 255. In the first row the result is 1 although nothing was filled,
    // so a result of 1 alone does not prove that the record holds new data.
    const char *json;
    int result;
    uint8_t statusCode;
    const char *statusDesc;  // null: untouched
  } cases[] = {
      {R"({"body":{"route":[{"destIp":"1.1.1.1"}]}})", 1, 0x5A, nullptr},
      {R"({"statusCode":256,"statusDesc":"wrapped","body":{"route":[{"destIp":"1.1.1.1"}]}})", 0, 0,
       "wrapped"},
      {R"({"statusCode":-1})", 0, 255, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    // Each row needs a fresh pattern, as the row before may have written the status members.
    memset(&routes, 0x5A, sizeof routes);
    Put(routes.interface, "eth0");
    routes.count = 5;
    Control(R"({"cmd":"respond","topic":"app1/OS-system/JSON/request/getRoute","count":1,"json":)" +
            std::string(c.json) + "}");
    EXPECT_EQ(MQTT_OSS_GetRoute(&routes, 2000), c.result);
    EXPECT_EQ(routes.statusCode, c.statusCode);
    // A null expectation means the answer carried no statusDesc; the first byte must then still be
    // the pattern.
    if (c.statusDesc) EXPECT_STREQ(routes.statusDesc, c.statusDesc);
    else EXPECT_EQ(routes.statusDesc[0], 0x5A);
    EXPECT_EQ(routes.count, 5);
    EXPECT_EQ(routes.items[0].destIp[0], 0x5A);
  }

  // No answer: 0, the record byte for byte as it was, the time-out line.
  memset(&routes, 0x5A, sizeof routes);
  Put(routes.interface, "eth0");
  // Taken after the interface is set, so that the snapshot equals the record exactly as it is
  // passed in.
  before = routes;
  Control(R"({"cmd":"fault","service":"OS-system/getRoute","mode":"drop","count":1})");
  testing::internal::CaptureStdout();
  // The answer is dropped, so the call runs for its full time-out; 200 ms keeps the test short.
  EXPECT_EQ(MQTT_OSS_GetRoute(&routes, 200), 0);
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  // The token is made up inside the call and not known here, so a * stands in its place.
  EXPECT_TRUE(HasLine(out, "Title:app1/OS-system/JSON/request/getRoute token:* TIMEOUT!!!\n"))
      << out;
  // Stricter than after a refusal: here the status members must be unchanged too.
  EXPECT_EQ(memcmp(&routes, &before, sizeof routes), 0);
  // A null record sends nothing.
  EXPECT_EQ(MQTT_OSS_GetRoute(nullptr, 200), 0);
}

// Needs neither broker nor simulator: parsed answers go straight to TakeOsAnswer, which allows
// texts that the simulator would have to be programmed to send.
TEST(OssAnswers, MembersOfTheWrongTypeCountAsAbsent) {
  // Each row lists the record after the answer; "old", 9 and 0xEE are the values set beforehand
  // and mean untouched. A status of the wrong type differs from a missing one: "0" as a text and
  // 1.5 give result 0, {} gives 1, and the stored code stays 0xEE in all three. 513 is refused and
  // stored as its low byte, 1.
  struct Case {
    const char *answer;
    int result;
    const char *vendorId;  // expected texts
    int32_t cpuFreq;
    uint8_t statusCode;
    const char *statusDesc;
  } cases[] = {
      {R"({"statusCode":0,"body":{"vendorId":"v","cpuFreq":7}})", 1, "v", 7, 0, ""},
      {R"({"statusCode":0,"body":{"vendorId":5,"cpuFreq":"7"}})", 1, "old", 9, 0, ""},
      {R"({"statusCode":0,"body":{"cpuFreq":1e12}})", 1, "old", 9, 0, ""},  // out of range
      {R"({"statusCode":0,"body":[1,2]})", 1, "old", 9, 0, ""},             // body not an object
      {R"({"statusCode":"0","statusDesc":"text code"})", 0, "old", 9, 0xEE, "text code"},
      {R"({"statusCode":1.5,"statusDesc":7})", 0, "old", 9, 0xEE, ""},
      {R"({"statusCode":513,"statusDesc":"x"})", 0, "old", 9, 1, "x"},
      {"{}", 1, "old", 9, 0xEE, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    TOssDevInfo dev;
    memset(&dev, 0, sizeof dev);
    Put(dev.vendorId, "old");
    dev.cpuFreq = 9;
    // Neither 0 nor a code that any row stores, so an untouched status is recognizable.
    dev.statusCode = 0xEE;
    Json a = Parse(c.answer);
    EXPECT_EQ(TakeOsAnswer(OsCommandId::GetDevInfo, &dev, a.get()), c.result);
    EXPECT_STREQ(dev.vendorId, c.vendorId);
    EXPECT_EQ(dev.cpuFreq, c.cpuFreq);
    EXPECT_EQ(dev.statusCode, c.statusCode);
    EXPECT_STREQ(dev.statusDesc, c.statusDesc);
  }

  // A text that fills the field is cut to leave its terminator.
  TOssDevInfo dev;
  // With a nonzero fill a missing terminator would show: the text would run on into the 0x5A bytes
  // and no longer equal the 63 letters expected below.
  memset(&dev, 0x5A, sizeof dev);
  const std::string longText(100, 'z');
  Json a = Parse(R"({"statusCode":0,"body":{"osName":")" + longText + "\"}}");
  EXPECT_EQ(TakeOsAnswer(OsCommandId::GetDevInfo, &dev, a.get()), 1);
  // Of the 100 letters 63 are kept, and the byte after them is the terminator.
  EXPECT_EQ(std::string(dev.osName), std::string(63, 'z'));

  // A list element that is not a text is an empty text: count and list agree.
  TOssRegisterList list;
  memset(&list, 0, sizeof list);
  a = Parse(R"({"statusCode":0,"body":{"list":["a",3,null,"b"]}})");
  ASSERT_EQ(TakeOsAnswer(OsCommandId::GetRegisterList, &list, a.get()), 1);
  // Four elements give four entries, the number and the null included. Dropping them would move
  // "b" from index 3 to index 1.
  ASSERT_EQ(list.count, 4);
  EXPECT_STREQ(list.list[0], "a");
  EXPECT_STREQ(list.list[1], "");
  EXPECT_STREQ(list.list[2], "");
  EXPECT_STREQ(list.list[3], "b");
  // The empty texts at indexes 1 and 2 are freed like the others.
  for (int i = 0; i < list.count; ++i) free(list.list[i]);
  free(list.list);
}

}  // namespace
}  // namespace mqtttest
