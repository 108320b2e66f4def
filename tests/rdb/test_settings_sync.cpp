// Settings and registration against ttusim over a real broker: settings go
// up in requests of at most 101 and come down by name, answers of the wrong
// shape change nothing, answer texts that fill their fields are read within
// them; a device registers and learns its device name.
#include <map>
#include <thread>

#include "upload_fixture.h"

namespace ttutest {
namespace {

using std::chrono::seconds;

constexpr const char *kParamSet = "app1/dataCenter/JSON/set/request/parameter";
constexpr const char *kParamGet = "app1/dataCenter/JSON/get/request/parameter";
constexpr const char *kParamGetAnswer = "dataCenter/app1/JSON/get/response/parameter";

class Settings : public RdbFixture {
 protected:
  // Tells ttusim the model "meter" (from a point file that is also a model
  // file) and registers a device of it; the device name ttusim gave.
  std::string Register() {
    const std::string model = dir.File(
        "model.json", R"({"model":"meter","body":[{"name":"yc1","type":"float","userdefine":"0,1"}]})");
    EXPECT_EQ(DBC_setmodel_byfile(model.c_str(), 2000), 0);
    TDbcGuid guid;
    memset(&guid, 0, sizeof guid);
    EXPECT_EQ(DBC_RegDevInst("meter", "RS485-1", "000000000001", "feeder 1", "acme", 1, &guid), 0);
    return Get(guid.szDev);
  }

  static std::vector<rdbtest::Setting> Numbered(int n) {
    std::vector<rdbtest::Setting> v;
    for (int i = 1; i <= n; ++i)
      v.push_back({std::to_string(i), "s" + std::to_string(i), std::to_string(i * 10), "Float", "V"});
    return v;
  }

  // The parameters ttusim holds for the device, by name.
  std::map<std::string, std::string> Held(const std::string &dev) {
    auto req = Zeroed<TDbcParam>();
    req->nCount = 1;
    Set(req->devs[0].szDev, dev);
    Set(req->devs[0].szTotalCall, "1");
    auto out = Zeroed<TDbcParam>();
    std::map<std::string, std::string> held;
    if (DBC_get_parameter(req.get(), out.get(), 3000) != 0 || out->nCount != 1) return held;
    for (int i = 0; i < out->devs[0].nCount; ++i)
      held[Get(out->devs[0].params[i].szName)] = Get(out->devs[0].params[i].szVal);
    return held;
  }
};

TEST_F(Settings, GoUpInBatchesOf101AndKeepTheirFlags) {
  StartAll();
  const std::string dev = Register();
  ASSERT_FALSE(dev.empty());
  TDevInst &d = Make({}, Numbered(260), dev);
  for (int i = 1; i <= 250; ++i) ASSERT_EQ(RTDB_SetSettingValueInt32(1, 1, i, i), 1);

  sniff->clear();
  RDB_UpdateParamToDB(1, 1, 1);
  ASSERT_TRUE(WaitUntil([&] { return Seen("dataCenter/app1/JSON/set/response/parameter").size() == 3; },
                        seconds(5)));
  std::vector<int> sizes;
  for (const Message &m : Seen(kParamSet)) {
    Json j = Parse(m.payload);
    const cJSON *block = cJSON_GetArrayItem(cJSON_GetObjectItem(j.get(), "body"), 0);
    EXPECT_EQ(Text(block, "dev"), dev);
    sizes.push_back(cJSON_GetArraySize(cJSON_GetObjectItem(block, "body")));
    const cJSON *first = cJSON_GetArrayItem(cJSON_GetObjectItem(block, "body"), 0);
    EXPECT_EQ(Text(first, "datatype"), "Float");
    EXPECT_EQ(Text(first, "unit"), "V");
  }
  EXPECT_EQ(sizes, (std::vector<int>{101, 101, 48}));
  for (int i = 0; i < 260; ++i) ASSERT_EQ(+d.settingItems[i].flag, i < 250 ? 1 : 0) << i;

  auto held = Held(dev);
  EXPECT_EQ(held.size(), 250u);
  EXPECT_EQ(held["s1"], "1");
  EXPECT_EQ(held["s250"], "250");

  // Mask 0 sends every setting; a mask without bit 0 sends none.
  sniff->clear();
  RDB_UpdateParamToDB(1, 1, 2);
  RDB_UpdateParamToDB(1, 1, 0);
  ASSERT_TRUE(WaitUntil([&] { return Seen("dataCenter/app1/JSON/set/response/parameter").size() == 3; },
                        seconds(5)));
  EXPECT_EQ(BodySizes(kParamSet), (std::vector<int>{1, 1, 1}));  // one device block each
  EXPECT_EQ(Held(dev)["s255"], "2550");  // a read answers 256 at most
}

TEST_F(Settings, ComeDownByName) {
  StartAll();
  const std::string dev = Register();
  TDevInst &d = Make({}, Numbered(5), dev);
  RDB_UpdateParamToDB(1, 1, 0);  // the data center holds 10, 20, ... 50
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(RTDB_SetSettingValueString(1, 1, i, "local"), 1);

  sniff->clear();
  EXPECT_EQ(RDB_UpdateSingleParam(1, 1, 3), 1);
  char val[64];
  ASSERT_EQ(RTDB_GetSettingValueString(1, 1, 3, val), 1);
  EXPECT_STREQ(val, "30");
  EXPECT_EQ(+d.settingItems[2].flag, RDB_SETTING_LOCAL);  // the flag is not touched
  Json ask = WaitRequest(*sniff, kParamGet);
  ASSERT_TRUE(ask);
  const cJSON *block = cJSON_GetArrayItem(cJSON_GetObjectItem(ask.get(), "body"), 0);
  EXPECT_EQ(Text(block, "totalcall"), "0");
  EXPECT_EQ(Texts(cJSON_GetObjectItem(block, "body")), (std::vector<std::string>{"s3"}));

  sniff->clear();
  EXPECT_EQ(RDB_UpdateSingleParam(1, 1, 9), 0);  // no setting with the id: nothing asked
  EXPECT_EQ(RDB_UpdateSingleParam(2, 1, 3), 0);  // no instance
  RDB_UpdateParamFromDB(1, 1);
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(RTDB_GetSettingValueString(1, 1, i, val), 1);
    EXPECT_EQ(std::string(val), std::to_string(i * 10));
  }
  const auto asked = Seen(kParamGet);
  ASSERT_EQ(asked.size(), 1u);
  Json all = Parse(asked[0].payload);
  EXPECT_EQ(Text(cJSON_GetArrayItem(cJSON_GetObjectItem(all.get(), "body"), 0), "totalcall"), "1");
}

TEST_F(Settings, AnswersOfTheWrongShapeOrSizeAreReadSafely) {
  StartAll();
  Make({}, {{"1", "alpha", "a", "", ""}, {"2", "beta", "b", "", ""}});
  Control(R"({"cmd":"fault","service":"getParameter","mode":"drop"})");

  // Two device blocks: nothing changes.
  const std::string two =
      R"("body":[{"dev":"meter_1","body":[{"name":"alpha","val":"A"}]},)"
      R"({"dev":"other","body":[{"name":"beta","val":"B"}]}])";
  AnswerInPlaceOfSim(*sniff, kParamGet, kParamGetAnswer, two, [] {
    RDB_UpdateParamFromDB(1, 1);
    return 0;
  });
  char val[64];
  ASSERT_EQ(RTDB_GetSettingValueString(1, 1, 1, val), 1);
  EXPECT_STREQ(val, "a");
  EXPECT_EQ(AnswerInPlaceOfSim(*sniff, kParamGet, kParamGetAnswer, two,
                               [] { return RDB_UpdateSingleParam(1, 1, 1); }),
            0);

  // One device, two entries: a single read takes none of them.
  const std::string twoEntries =
      R"("body":[{"dev":"meter_1","body":[{"name":"alpha","val":"A"},{"name":"beta","val":"B"}]}])";
  EXPECT_EQ(AnswerInPlaceOfSim(*sniff, kParamGet, kParamGetAnswer, twoEntries,
                               [] { return RDB_UpdateSingleParam(1, 1, 1); }),
            0);
  // ... while a read of all takes both, and ignores names it does not have.
  AnswerInPlaceOfSim(
      *sniff, kParamGet, kParamGetAnswer,
      R"("body":[{"dev":"meter_1","body":[{"name":"alpha","val":"A"},{"name":"gamma","val":"G"},)"
      R"({"name":"beta","val":"B"}]}])",
      [] {
        RDB_UpdateParamFromDB(1, 1);
        return 0;
      });
  ASSERT_EQ(RTDB_GetSettingValueString(1, 1, 2, val), 1);
  EXPECT_STREQ(val, "B");

  // Texts that fill their fields: the value is kept to 63 characters and
  // terminated; a name of 64 characters names no setting.
  const std::string longVal(80, 'v');
  AnswerInPlaceOfSim(*sniff, kParamGet, kParamGetAnswer,
                     R"("body":[{"dev":"meter_1","body":[{"name":"alpha","val":")" + longVal +
                         R"("},{"name":")" + std::string(64, 'b') + R"(","val":"x"}]}])",
                     [] {
                       RDB_UpdateParamFromDB(1, 1);
                       return 0;
                     });
  ASSERT_EQ(RTDB_GetSettingValueString(1, 1, 1, val), 1);
  EXPECT_EQ(std::string(val), std::string(63, 'v'));
  ASSERT_EQ(RTDB_GetSettingValueString(1, 1, 2, val), 1);
  EXPECT_STREQ(val, "B");
}

TEST_F(Settings, RegistrationGivesTheDeviceName) {
  StartAll();
  const std::string dev = Register();
  EXPECT_EQ(dev.rfind("meter_", 0), 0u) << dev;
  Json reg = WaitRequest(*sniff, "app1/dataCenter/JSON/set/request/devRegister");
  ASSERT_TRUE(reg);
  const cJSON *d = cJSON_GetArrayItem(cJSON_GetObjectItem(reg.get(), "body"), 0);
  EXPECT_EQ(Text(d, "port"), "RS485-1");
  EXPECT_EQ(Text(d, "manuID"), "acme");

  // The second form sends the further texts; an unknown model fails the
  // registration and no GUID is asked for.
  TDbcGuid guid;
  memset(&guid, 0, sizeof guid);
  ASSERT_EQ(DBC_RegDevInst2("meter", "RS485-2", "2", "d", "m", 0, "maker", "modbus", "meter",
                            "n1", "p1", &guid),
            0);
  EXPECT_EQ(Get(guid.szDev).rfind("meter_", 0), 0u);
  EXPECT_NE(Get(guid.szDev), dev);
  EXPECT_FALSE(Get(guid.szGuid).empty());
  // The sniffer may see the two GUID requests so far after their answers.
  ASSERT_TRUE(WaitUntil(
      [&] { return Seen("app1/dataCenter/JSON/get/request/guid").size() == 2; },
      std::chrono::seconds(5)));
  sniff->clear();
  memset(&guid, 0, sizeof guid);
  EXPECT_EQ(DBC_RegDevInst("nomodel", "p", "a", "d", "m", 0, &guid), -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Seen("app1/dataCenter/JSON/get/request/guid").size(), 0u);
  EXPECT_EQ(Get(guid.szDev), "");
}

}  // namespace
}  // namespace ttutest
