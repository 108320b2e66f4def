// Values and parameters of 104 devices against ttusim over a real broker:
// reads by device and mask send only the device's names and store the
// answers in its points; the array form skips unusable devices; requests
// too large for their records are refused unsent; parameters read and
// written, and the effective ratio following a parameter changed at run
// time for every device that refers to it.
#include "db104_fixture.h"

namespace ttutest {
namespace {

using rdbtest::Dev;
using rdbtest::Param;
using rdbtest::Station;
using rdbtest::Yc;
using rdbtest::Ym;
using rdbtest::Yx;
using ttu::CopyTerminated;

class Values104 : public Db104Test {
 protected:
  // Devices 1 to 3 registered (device 3 then loses its name), each with Ua
  // and Ia (Ia scaled by the parameter CT of device 1), a breaker and an
  // energy counter; device 1 has the parameters CT and PT.
  void SetUpStation(const std::vector<std::string> &simArgs = {}) {
    StartAll(simArgs);
    SetModel("meter", {"Ua", "Ia", "breaker", "E"});
    Station s;
    for (int d = 1; d <= 3; ++d) {
      s.devices.push_back(Dev(d));
      s.yc.push_back(Yc(0x4000 + d * 2 - 1, d, "Ua", "1"));
      s.yc.push_back(Yc(0x4000 + d * 2, d, "Ia", "1,@8001"));
      s.yx.push_back(Yx(d, d, "breaker"));
      s.ym.push_back(Ym(0x6400 + d, d, "E", "2,@8001,@8002"));
    }
    s.params = {Param(0x8001, 1, "CT", "1"), Param(0x8002, 1, "PT", "10", "2")};
    ASSERT_TRUE(rdbtest::Load(s, db));
    ASSERT_EQ(RDB104_RegDevListWithTimeout(&db, 2000), 1);
    for (int d = 0; d < 3; ++d) names.push_back(Get(db.devItems[d].devInst));
    memset(db.devItems[2].devInst, 0, sizeof db.devItems[2].devInst);
    sniff->clear();
  }

  double YcValue(int devNo, const char *name) { return RDB104_GetYcItemByTag(&db, devNo, name)->value; }

  T104Db db{};
  std::vector<std::string> names;
};

TEST_F(Values104, MaskReadsAskForTheDevicesNamesAndStoreTheAnswers) {
  SetUpStation();
  Values(names[0], {{"Ua", "12.5"}, {"Ia", "3"}, {"breaker", "1"}, {"E", "1234.5"}});
  Values(names[1], {{"Ua", "230"}, {"breaker", "0"}});
  ASSERT_EQ(RDB104_GetRtYcValuesByDevNoMask(&db, 1, 1), 1);
  std::vector<Json> reqs = Requests(kRealtimeRequest, 1);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(Text(reqs[0].get(), "mask"), "1");
  const auto asked = ReadDevices(reqs[0].get());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, names[0]);
  EXPECT_EQ(asked[0].second, (std::vector<std::string>{"Ua", "Ia"}));
  EXPECT_EQ(Text(cJSON_GetArrayItem(cJSON_GetObjectItem(reqs[0].get(), "body"), 0), "totalcall"), "0");
  EXPECT_DOUBLE_EQ(YcValue(1, "Ua"), 12.5);
  EXPECT_DOUBLE_EQ(YcValue(1, "Ia"), 3);
  EXPECT_DOUBLE_EQ(YcValue(2, "Ua"), 0);  // another device's point

  ASSERT_EQ(RDB104_GetRtYxValuesByDevNoMask(&db, 1, 0), 1);
  EXPECT_EQ(+RDB104_GetYxItemByTag(&db, 1, "breaker")->value, 1);
  ASSERT_EQ(RDB104_GetRtYmValuesByDevNoMask(&db, 1, 7), 1);
  EXPECT_DOUBLE_EQ(RDB104_GetYmItemByTag(&db, 1, "E")->value, 1234.5);

  // A mask without the value bit answers no values: the points keep theirs.
  Values(names[0], {{"Ua", "99"}});
  ASSERT_EQ(RDB104_GetRtYcValuesByDevNoMask(&db, 1, 2), 1);
  EXPECT_DOUBLE_EQ(YcValue(1, "Ua"), 12.5);

  // Device 3 has no name, device 9 does not exist: refused, nothing sent.
  sniff->clear();
  EXPECT_EQ(RDB104_GetRtYxValuesByDevNoMask(&db, 3, 1), 0);
  EXPECT_EQ(RDB104_GetRtYcValuesByDevNoMask(&db, 9, 1), 0);
  EXPECT_TRUE(Requests(kRealtimeRequest).empty());

  // A failed read changes nothing and still counts as done.
  Control(R"({"cmd":"fault","service":"realtime","mode":"drop","count":1})");
  Values(names[0], {{"Ua", "77"}});
  EXPECT_EQ(RDB104_GetRtYcValuesByDevNoMask(&db, 1, 1), 1);
  EXPECT_DOUBLE_EQ(YcValue(1, "Ua"), 12.5);
}

TEST_F(Values104, ArrayReadsSkipUnusableDevicesAndKeepTheAnswerOrder) {
  SetUpStation();
  Values(names[0], {{"Ua", "101"}, {"Ia", "1.5"}, {"breaker", "1"}});
  Values(names[1], {{"Ua", "202"}, {"Ia", "2.5"}, {"breaker", "0"}});
  // Device 3 has no name and 7 does not exist: the read names devices 2 and
  // 1, and the second answer block is device 1's.
  const int16_t devNos[] = {3, 2, 7, 1};
  ASSERT_EQ(RDB104_GetRtYcValuesByDevNoArrayMask(&db, devNos, 4, 1), 1);
  std::vector<Json> reqs = Requests(kRealtimeRequest, 1);
  ASSERT_EQ(reqs.size(), 1u);
  const auto asked = ReadDevices(reqs[0].get());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first, names[1]);
  EXPECT_EQ(asked[1].first, names[0]);
  EXPECT_EQ(asked[1].second, (std::vector<std::string>{"Ua", "Ia"}));
  EXPECT_DOUBLE_EQ(YcValue(1, "Ua"), 101);
  EXPECT_DOUBLE_EQ(YcValue(1, "Ia"), 1.5);
  EXPECT_DOUBLE_EQ(YcValue(2, "Ua"), 202);
  EXPECT_DOUBLE_EQ(YcValue(2, "Ia"), 2.5);
  EXPECT_DOUBLE_EQ(YcValue(3, "Ua"), 0);
  ASSERT_EQ(RDB104_GetRtYxValuesByDevNoArrayMask(&db, devNos, 4, 1), 1);
  EXPECT_EQ(+RDB104_GetYxItemByTag(&db, 1, "breaker")->value, 1);
  EXPECT_EQ(+RDB104_GetYxItemByTag(&db, 2, "breaker")->value, 0);
  EXPECT_EQ(RDB104_GetRtYmValuesByDevNoArrayMask(&db, devNos, 4, 1), 1);

  // No usable device, no device numbers, too many of them, a failed read: 0.
  sniff->clear();
  const int16_t none[] = {3, 7};
  EXPECT_EQ(RDB104_GetRtYcValuesByDevNoArrayMask(&db, none, 2, 1), 0);
  EXPECT_EQ(RDB104_GetRtYcValuesByDevNoArrayMask(&db, nullptr, 2, 1), 0);
  EXPECT_EQ(RDB104_GetRtYcValuesByDevNoArrayMask(&db, devNos, 0, 1), 0);
  std::vector<int16_t> many(RDB104_ARRAY_DEVS_MAX + 1, 1);
  EXPECT_EQ(RDB104_GetRtYcValuesByDevNoArrayMask(&db, many.data(), static_cast<int32_t>(many.size()), 1), 0);
  EXPECT_TRUE(Requests(kRealtimeRequest).empty());
  Control(R"({"cmd":"fault","service":"realtime","mode":"drop","count":1})");
  Values(names[0], {{"Ua", "5"}});
  EXPECT_EQ(RDB104_GetRtYcValuesByDevNoArrayMask(&db, devNos, 4, 1), 0);
  EXPECT_DOUBLE_EQ(YcValue(1, "Ua"), 101);
}

TEST_F(Values104, ReadsBeyondTheirRecordsAreRefusedUnsent) {
  StartAll();
  SetModel("meter", {"p1"});
  Station s;
  s.devices = {Dev(1)};
  for (int i = 0; i <= DBC_RT_NAMES_SENT_MAX; ++i) s.yc.push_back(Yc(i, 1, "p" + std::to_string(i)));
  for (int i = 0; i <= DBC_PARAM_ITEMS_MAX; ++i) s.params.push_back(Param(i, 1, "s" + std::to_string(i), "0"));
  for (int i = 0; i <= DBC_RT_POINTS_MAX; ++i) s.yx.push_back(Yx(i, 1, "x" + std::to_string(i)));
  ASSERT_TRUE(rdbtest::Load(s, db));
  ASSERT_EQ(RDB104_RegDevListWithTimeout(&db, 2000), 1);
  sniff->clear();
  const int16_t one[] = {1};
  EXPECT_EQ(RDB104_GetRtYcValuesByDevNoMask(&db, 1, 1), 0);      // 1025 > 512 points
  EXPECT_EQ(RDB104_GetRtYxValuesByDevNoMask(&db, 1, 1), 0);      // 513 > 512
  EXPECT_EQ(RDB104_GetRtYcValuesByDevNoArrayMask(&db, one, 1, 1), 0);  // 1025 > 1024 names
  EXPECT_EQ(RDB104_GetParmValuesByDevNo(&db, 1), 0);             // 257 > 256 names
  EXPECT_TRUE(Requests(kRealtimeRequest).empty());
  EXPECT_TRUE(Requests(kParamGetRequest).empty());
  // 513 telesignals fit the array form's 1024 names.
  EXPECT_EQ(RDB104_GetRtYxValuesByDevNoArrayMask(&db, one, 1, 1), 1);
}

TEST_F(Values104, ParametersAndTheRatioThatFollowsThem) {
  SetUpStation();
  T104ParamItem *ct = RDB104_GetParamItemByTag(&db, 1, "CT");
  T104ParamItem *pt = RDB104_GetParamItemByTag(&db, 1, "PT");
  ASSERT_TRUE(ct && pt);

  // Written with the type name of its 104 type code and an empty unit.
  T104ParamItem written = *ct;
  CopyTerminated(written.val, "600");
  ASSERT_EQ(RDB104_SetParmItemValueToDB(&db, &written), 1);
  std::vector<Json> sets = Requests(kParamSetRequest, 1);
  ASSERT_EQ(sets.size(), 1u);
  const cJSON *dev = cJSON_GetArrayItem(cJSON_GetObjectItem(sets[0].get(), "body"), 0);
  EXPECT_EQ(Text(dev, "dev"), names[0]);
  const cJSON *item = cJSON_GetArrayItem(cJSON_GetObjectItem(dev, "body"), 0);
  EXPECT_EQ(Text(item, "name"), "CT");
  EXPECT_EQ(Text(item, "val"), "600");
  EXPECT_EQ(Text(item, "datatype"), "Float");
  EXPECT_EQ(Text(item, "unit"), "");
  EXPECT_EQ(Get(ct->val), "1");  // the database's own item is not touched by a write

  // Read back: every parameter of the device; PT is not at the data center.
  std::string out = Printed([&] { EXPECT_EQ(RDB104_GetParmValuesByDevNo(&db, 1), 1); });
  EXPECT_TRUE(Has(out, "RDB104_GetParmValuesByDevNo devNo=1 OK. \n")) << out;
  EXPECT_EQ(Get(ct->val), "600");
  EXPECT_EQ(Get(pt->val), "10");
  std::vector<Json> gets = Requests(kParamGetRequest, 1);
  ASSERT_FALSE(gets.empty());
  const cJSON *asked = cJSON_GetArrayItem(cJSON_GetObjectItem(gets[0].get(), "body"), 0);
  EXPECT_EQ(Texts(cJSON_GetObjectItem(asked, "body")), (std::vector<std::string>{"CT", "PT"}));

  // Every device's Ia refers to CT: all follow; E divides by PT (10).
  RDB104_UpdateRealRadio(&db, 1, 0);
  for (int d = 1; d <= 3; ++d) {
    EXPECT_FLOAT_EQ(RDB104_GetYcItemByTag(&db, d, "Ia")->realRatio, 600) << d;
    EXPECT_FLOAT_EQ(RDB104_GetYmItemByTag(&db, d, "E")->realRatio, 120) << d;
    EXPECT_FLOAT_EQ(RDB104_GetYcItemByTag(&db, d, "Ua")->realRatio, 1) << d;
  }

  // One parameter: refreshed when the answer has it.
  CopyTerminated(ct->val, "0");
  out = Printed([&] { EXPECT_EQ(RDB104_GetParmItemValueFromDB(&db, ct), 1); });
  EXPECT_TRUE(Has(out, "RDB104_GetParmItemValueFromDB devNo=1 name=CT OK. \n")) << out;
  EXPECT_EQ(Get(ct->val), "600");
  EXPECT_EQ(RDB104_GetParmItemValueFromDB(&db, pt), 0);
  EXPECT_EQ(Get(pt->val), "10");

  // Devices that are not usable.
  T104ParamItem orphan = *ct;
  orphan.devNo = 3;
  EXPECT_EQ(RDB104_SetParmItemValueToDB(&db, &orphan), 0);
  EXPECT_EQ(RDB104_GetParmItemValueFromDB(&db, &orphan), 0);
  EXPECT_EQ(RDB104_GetParmValuesByDevNo(&db, 3), 0);
  EXPECT_EQ(RDB104_GetParmValuesByDevNo(&db, 2), 1);  // usable, no parameters
  EXPECT_EQ(RDB104_SetParmItemValueToDB(&db, nullptr), 0);
  Control(R"({"cmd":"fault","service":"setParameter","mode":"status","count":1})");
  EXPECT_EQ(RDB104_SetParmItemValueToDB(&db, &written), 0);
}

}  // namespace
}  // namespace ttutest
