// Reference databases against ttusim over a real broker: the first form's
// device list registered in pages, values and parameters pulled by device
// number; the second form's tags filled from the data center, devices of an
// undefined model skipped.
#include "db104_fixture.h"
#include "wire/json.h"

namespace ttutest {
namespace {

using rdbtest::Quote;
using ttu::CopyTerminated;

// n devices of model "meter" numbered 1..n; device 1 has telemetry Ua and
// Ia, a counter E, a parameter CT and (with telesignals) a telesignal sw;
// device 2 a telemetry Ua.
std::string RefFile(int n, bool telesignals = true) {
  std::string devs;
  for (int i = 1; i <= n; ++i)
    devs += std::string(devs.empty() ? "" : ",") + "{\"devNo\":" + std::to_string(i) +
            ",\"port\":\"P1\",\"addr\":\"r" + std::to_string(i) + "\",\"model\":\"meter\"}";
  std::string sets =
      R"({"datatype":"YC","data":[{"addr":"4001","devNo":"1","name":"Ua","val":"1"},
                                  {"addr":"4002","devNo":"1","name":"Ia"},
                                  {"addr":"4003","devNo":"2","name":"Ua"}]},
         {"datatype":"DD","data":[{"addr":"6401","devNo":"1","name":"E"}]},
         {"datatype":"PARAM","data":[{"addr":"8001","devNo":"1","name":"CT","PType":"2","val":"1"}]})";
  if (telesignals) sets += R"(,{"datatype":"YX","data":[{"addr":"0001","devNo":"1","name":"sw"}]})";
  return "{\"cfg\":{\"dataset\":[" + sets + "]},\"devlist\":{\"devList\":\"refList\",\"body\":[" +
         devs + "]}}";
}

class Reference : public Db104Test {
 protected:
  void Load(TRefDb &db, const std::string &text) {
    memset(&db, 0, sizeof db);
    ttu::wire::Json root = ttu::wire::Parse(text);
    ASSERT_EQ(RDBRef_CreateDBFromJson(&db, root.get()), 1);
  }
};

TEST_F(Reference, SevenDevicesInPagesOfThreeThenValuesAndParametersByDevice) {
  StartAll();
  SetModel("meter", {"Ua", "Ia", "sw", "E"});
  TRefDb db;
  Load(db, RefFile(7));
  sniff->clear();
  int32_t rc = -1;
  const std::string out = Printed([&] { rc = RDBRef_RegDevListWithTimeoutPage(&db, 2000, 3); });
  EXPECT_EQ(rc, 1);
  std::vector<int> sizes;
  for (const Json &r : Requests(kDevListRequest, 3))
    sizes.push_back(cJSON_GetArraySize(
        cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(r.get(), "body"), 0), "body")));
  EXPECT_EQ(sizes, (std::vector<int>{3, 3, 1}));
  EXPECT_TRUE(Has(out, "DBC_set_104Register devListName=refList PageIndex=2 OK. \n")) << out;
  for (int i = 0; i < 7; ++i) EXPECT_NE(Get(db.devItems[i].devInst), "") << i;
  const std::string dev1 = Get(db.devItems[0].devInst);

  // Registered without deleting the list first; names stay.
  sniff->clear();
  ASSERT_EQ(RDBRef_RegDevList(&db), 1);
  EXPECT_TRUE(Seen(kDelDevListRequest).empty());
  EXPECT_EQ(Get(db.devItems[0].devInst), dev1);
  EXPECT_EQ(RDBRef_UpdateDevListWithTimeout(&db, 2000), 1);

  Values(dev1, {{"Ua", "231.5"}, {"Ia", "4.25"}, {"sw", "1"}, {"E", "77.5"}});
  sniff->clear();
  EXPECT_EQ(RDBRef_GetRtYcValuesByDevNoMask(&db, 1, 1), 1);
  std::vector<Json> reqs = Requests(kRealtimeRequest, 1);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(ReadDevices(reqs[0].get())[0].second, (std::vector<std::string>{"Ua", "Ia"}));
  EXPECT_DOUBLE_EQ(RDBRef_GetYcItemByTag(&db, 1, "Ua")->value, 231.5);
  EXPECT_DOUBLE_EQ(RDBRef_GetYcItemByTag(&db, 1, "Ia")->value, 4.25);
  EXPECT_DOUBLE_EQ(RDBRef_GetYcItemByTag(&db, 2, "Ua")->value, 0);
  // Telesignals, counters and the parameter in one call.
  TRefParamItem *ct = RDBRef_GetParamItemByTag(&db, 1, "CT");
  ASSERT_NE(ct, nullptr);
  TRefParamItem written = *ct;
  CopyTerminated(written.val, "42");
  ASSERT_EQ(RDBRef_SetParmItemValueToDB(&db, &written), 1);
  std::vector<Json> sets = Requests(kParamSetRequest, 1);
  ASSERT_EQ(sets.size(), 1u);
  const cJSON *item = cJSON_GetArrayItem(
      cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(sets[0].get(), "body"), 0), "body"), 0);
  EXPECT_EQ(Text(item, "datatype"), "Int");  // 104 type code 2
  std::string printed;
  printed = Printed([&] { EXPECT_EQ(RDBRef_GetRtValuesAllByDevNoMask(&db, 1, 1, 1), 1); });
  EXPECT_TRUE(Has(printed, "RDB104_GetParmValuesByDevNo devNo=1 OK. \n")) << printed;
  EXPECT_EQ(+RDBRef_GetYxItemByTag(&db, 1, "sw")->value, 1);
  EXPECT_DOUBLE_EQ(RDBRef_GetYmItemByTag(&db, 1, "E")->value, 77.5);
  EXPECT_EQ(Get(ct->val), "42");
  CopyTerminated(ct->val, "0");
  EXPECT_EQ(RDBRef_GetParmItemValueFromDB(&db, ct), 1);
  EXPECT_EQ(Get(ct->val), "42");
  // Without the parameter flag the result is the counter read's: device 2
  // has no counter (1), device 9 does not exist (0).
  EXPECT_EQ(RDBRef_GetRtValuesAllByDevNoMask(&db, 2, 0, 1), 1);
  EXPECT_EQ(RDBRef_GetRtValuesAllByDevNoMask(&db, 9, 0, 1), 0);

  // Unusable devices.
  memset(db.devItems[1].devInst, 0, sizeof db.devItems[1].devInst);
  EXPECT_EQ(RDBRef_GetRtYcValuesByDevNoMask(&db, 2, 1), 0);
  EXPECT_EQ(RDBRef_GetParmValuesByDevNo(&db, 2), 0);
  EXPECT_EQ(RDBRef_GetParmValuesByDevNo(&db, 3), 1);  // usable, nothing to read
}

TEST_F(Reference, KindsTheDatabaseLacksAreRefusedEvenForRegisteredDevices) {
  StartAll();
  SetModel("meter", {"Ua"});
  TRefDb db;
  Load(db, RefFile(1, false));
  ASSERT_EQ(RDBRef_RegDevListWithTimeout(&db, 2000), 1);
  sniff->clear();
  EXPECT_EQ(RDBRef_GetRtYxValuesByDevNoMask(&db, 1, 1), 0);
  EXPECT_TRUE(Requests(kRealtimeRequest).empty());
  TRefDb empty;
  Load(empty, "{\"devlist\":{\"devList\":\"x\",\"body\":[{\"devNo\":1}]}}");
  CopyTerminated(empty.devItems[0].devInst, Get(db.devItems[0].devInst).c_str());
  EXPECT_EQ(RDBRef_GetParmValuesByDevNo(&empty, 1), 0);
  EXPECT_EQ(RDBRef_GetRtYcValuesByDevNoMask(&empty, 1, 1), 0);
  EXPECT_EQ(RDBRef_GetRtYcValuesByDevNoMask(nullptr, 1, 1), 0);
}

TEST_F(Reference, SecondFormFillsTagsAndSkipsDevicesWithoutModel) {
  StartAll();
  SetModel("meter", {"Ua", "Ia"});
  SetModel("other", {"x"});
  const std::string text = R"({"devlist": {"body": [
        {"devNo": "1", "port": "P1", "addr": "v1", "model": "meter"},
        {"devNo": "2", "port": "P1", "addr": "v2", "model": "other"}]},
      "model_list": [{"name": "meter", "tag_list": ["Ua", "Ia", "missing"], "tag_list_param": ["CT"]}]})";
  ttu::wire::Json root = ttu::wire::Parse(text);
  TRefDbV2 db;
  memset(&db, 0, sizeof db);
  ASSERT_EQ(RDBRef_V2_CreateDBFromJson(&db, root.get()), 1);
  EXPECT_EQ(RDBRef_V2_GetRtValuesByDevNoMask(&db, 1, 1), 0);  // not registered yet
  TDevList list{db.devCount, db.devItems};
  ASSERT_EQ(RDB104_UpdateDevListDb(&list, 2000), 1);
  const std::string dev1 = Get(db.devItems[0].devInst);
  ASSERT_NE(dev1, "");

  Values(dev1, {{"Ua", "230.5"}, {"Ia", "7"}});
  sniff->clear();
  ASSERT_EQ(RDBRef_V2_GetRtValuesByDevNoMask(&db, 1, 1), 1);
  std::vector<Json> reqs = Requests(kRealtimeRequest, 1);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(ReadDevices(reqs[0].get())[0].first, dev1);
  EXPECT_EQ(ReadDevices(reqs[0].get())[0].second, (std::vector<std::string>{"Ua", "Ia", "missing"}));
  TRefV2Tag *ua = RDBRef_V2_GetYcItemByTag(&db, 1, "Ua");
  ASSERT_NE(ua, nullptr);
  EXPECT_EQ(Get(ua->val), "230.5");
  EXPECT_EQ(ua->flag & 1, 1);
  EXPECT_EQ(Get(RDBRef_V2_GetYcItemByTag2(&db.devItems[0], "Ia")->val), "7");
  EXPECT_EQ(+RDBRef_V2_GetYcItemByTag(&db, 1, "missing")->flag, 0);  // no value arrived

  // The device whose model is not listed has no tags: 1, nothing sent.
  sniff->clear();
  EXPECT_EQ(RDBRef_V2_GetRtValuesByDevNoMask(&db, 2, 1), 1);
  EXPECT_EQ(RDBRef_V2_GetParmValuesByDevNo(&db, 2), 1);
  EXPECT_TRUE(Requests(kRealtimeRequest).empty());
  EXPECT_TRUE(Requests(kParamGetRequest).empty());

  // Parameters: written as "Float", read back into the tag.
  TRefV2Tag *ct = RDBRef_V2_GetParamItemByTag(&db, 1, "CT");
  ASSERT_NE(ct, nullptr);
  CopyTerminated(ct->val, "0.5");
  ASSERT_EQ(RDBRef_V2_SetParmItemValueToDB(&db, 1, ct), 1);
  std::vector<Json> sets = Requests(kParamSetRequest, 1);
  ASSERT_EQ(sets.size(), 1u);
  const cJSON *item = cJSON_GetArrayItem(
      cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(sets[0].get(), "body"), 0), "body"), 0);
  EXPECT_EQ(Text(item, "datatype"), "Float");
  CopyTerminated(ct->val, "");
  ct->flag = 0;
  ASSERT_EQ(RDBRef_V2_GetParmValuesByDevNo(&db, 1), 1);
  EXPECT_EQ(Get(ct->val), "0.5");
  EXPECT_EQ(ct->flag & 1, 1);

  // Failures and unusable devices.
  EXPECT_EQ(RDBRef_V2_SetParmItemValueToDB(&db, 1, nullptr), 0);
  EXPECT_EQ(RDBRef_V2_SetParmItemValueToDB(&db, 9, ct), 0);
  EXPECT_EQ(RDBRef_V2_GetParmValuesByDevNo(&db, 9), 0);
  Control(R"({"cmd":"fault","service":"getParameter","mode":"drop","count":1})");
  EXPECT_EQ(RDBRef_V2_GetParmValuesByDevNo(&db, 1), 0);
  TRefDbV2 none;
  memset(&none, 0, sizeof none);
  EXPECT_EQ(RDBRef_V2_GetRtValuesByDevNoMask(&none, 1, 1), 0);
}

}  // namespace
}  // namespace ttutest
