// Reference database files of both forms: points with their initial values,
// devices, models and the tags each device takes from its model; the
// internal lookup by kind and address; GetModelName.
#include <atomic>
#include <thread>

#include "db104_helpers.h"
#include "rdb/reference.h"
#include "wire/json.h"

namespace rdbtest {
namespace {

constexpr const char *kRefFile = R"({
  "cfg": {"dataset": [
    {"datatype": "YC", "data": [{"addr": "4001", "devNo": "1", "name": "Ua", "val": "231.5"},
                                {"addr": "4002", "devNo": "2", "name": "Ua"}]},
    {"datatype": "YX", "data": [{"addr": "0001", "devNo": "1", "name": "sw", "val": "1"},
                                {"addr": "0002", "devNo": "1", "name": "door", "val": 1}]},
    {"datatype": "DD", "data": [{"addr": "6401", "devNo": "2", "name": "E", "val": "12.25"}]},
    {"datatype": "PARAM", "data": [{"addr": "8001", "devNo": "1", "name": "CT", "PType": "38",
                                    "val": "600"}]},
    {"datatype": "YK", "data": [{"addr": "6001", "devNo": "1", "name": "open"}]}]},
  "devlist": {"devList": "refList", "body": [
    {"devNo": 1, "port": "P1", "addr": "a1", "model": "meter", "desc": "d1", "protocol": "645",
     "userdefine": "x"},
    {"devNo": "2", "port": "P1", "addr": "a2", "model": "meter"}]}})";

TEST(RefFile, PointsTakeTheirInitialValues) {
  ttu::wire::Json root = ttu::wire::Parse(kRefFile);
  ASSERT_TRUE(root);
  TRefDb db;
  memset(&db, 0, sizeof db);
  ASSERT_EQ(RDBRef_CreateDBFromJson(&db, root.get()), 1);
  EXPECT_EQ(Text(db.devList), "refList");
  ASSERT_EQ(+db.ycCount, 2);
  EXPECT_EQ(+db.ycItems[0].addr, 0x4001);
  EXPECT_DOUBLE_EQ(db.ycItems[0].value, 231.5);
  EXPECT_DOUBLE_EQ(db.ycItems[1].value, 0);
  ASSERT_EQ(+db.yxCount, 2);
  EXPECT_EQ(+db.yxItems[0].value, 1);
  EXPECT_EQ(+db.yxItems[1].value, 0);  // a number is no text: absent
  ASSERT_EQ(+db.ymCount, 1);
  EXPECT_DOUBLE_EQ(db.ymItems[0].value, 12.25);
  ASSERT_EQ(+db.paramCount, 1);
  EXPECT_EQ(+db.paramItems[0].PType, 38);
  EXPECT_EQ(Text(db.paramItems[0].val), "600");
  ASSERT_EQ(+db.devCount, 2);
  EXPECT_EQ(+db.devItems[0].devNo, 1);
  EXPECT_EQ(Text(db.devItems[0].protocol), "645");
  EXPECT_EQ(Text(db.devItems[0].userdefine), "x");
  EXPECT_EQ(+db.devItems[1].devNo, 2);

  EXPECT_EQ(RDBRef_GetYcItemByAddr(&db, 0x4002), &db.ycItems[1]);
  EXPECT_EQ(RDBRef_GetYcItemByTag(&db, 2, "Ua"), &db.ycItems[1]);
  EXPECT_EQ(RDBRef_GetYxItemByTag(&db, 1, "door"), &db.yxItems[1]);
  EXPECT_EQ(RDBRef_GetYmItemByAddr(&db, 0x6401), &db.ymItems[0]);
  EXPECT_EQ(RDBRef_GetParamItemByTag(&db, 1, "CT"), &db.paramItems[0]);
  EXPECT_EQ(RDBRef_GetParamItemByAddr(&db, 0x6001), nullptr);  // "YK" is not read
  EXPECT_EQ(RDBRef_GetDevItemByDevNo(&db, 2), &db.devItems[1]);
  EXPECT_EQ(RDBRef_GetDevItemByDevNo(nullptr, 2), nullptr);
  EXPECT_EQ(RDBRef_GetDevItemByDevInst(nullptr, ""), nullptr);

  // The engine's lookup by kind and address gives the same points.
  using ttu::rdb::FindRefPoint;
  using ttu::rdb::RefKind;
  EXPECT_EQ(FindRefPoint(&db, RefKind::Telemetry, 0x4001).item, &db.ycItems[0]);
  EXPECT_DOUBLE_EQ(FindRefPoint(&db, RefKind::Telemetry, 0x4001).Value(), 231.5);
  EXPECT_DOUBLE_EQ(FindRefPoint(&db, RefKind::Telesignal, 0x0001).Value(), 1);
  EXPECT_DOUBLE_EQ(FindRefPoint(&db, RefKind::Counter, 0x6401).Value(), 12.25);
  EXPECT_FALSE(FindRefPoint(&db, RefKind::Counter, 0x4001));
  EXPECT_FALSE(FindRefPoint(nullptr, RefKind::Telemetry, 0x4001));
  EXPECT_DOUBLE_EQ(FindRefPoint(&db, RefKind::Telesignal, 0x7777).Value(), 0);

  EXPECT_EQ(RDBRef_CreateDBFromJson(&db, nullptr), 0);
  EXPECT_EQ(RDBRef_CreateDBFromJson(nullptr, root.get()), 0);
}

TEST(RefFile, FromFileNeedsJson) {
  ScratchDir dir;
  TRefDb db;
  memset(&db, 0, sizeof db);
  EXPECT_EQ(RDBRef_CreateDBFromFile(&db, dir.File("ref.json", kRefFile).c_str()), 1);
  EXPECT_EQ(+db.ycCount, 2);
  TRefDb other;
  memset(&other, 0, sizeof other);
  EXPECT_EQ(RDBRef_CreateDBFromFile(&other, dir.File("bad.json", "{\"cfg\"").c_str()), 0);
  EXPECT_EQ(RDBRef_CreateDBFromFile(&other, (dir.path + "/none").c_str()), 0);
  EXPECT_EQ(RDBRef_CreateDBFromFile(&other, dir.File("empty.json", "").c_str()), 0);
  EXPECT_EQ(RDBRef_CreateDBFromFile(&other, dir.File("list.json", "[]").c_str()), 1);
  EXPECT_EQ(other.ycCount + other.devCount, 0);
}

std::string V2File(const std::string &userdefine) {
  return R"({"devlist": {"body": [
      {"devNo": "1", "port": "P1", "addr": "a1", "model": "meter", "userdefine": )" +
         Quote(userdefine) + R"(},
      {"devNo": "2", "port": "P1", "addr": "a2", "model": "unknown"},
      {"devNo": "3", "port": "P2", "addr": "a3", "model": "switch", "manuID": "M3", "isreport": "0"}]},
    "model_list": [
      {"name": "meter", "tag_list": ["Ua", "Ia", 7, "P"], "tag_list_param": ["CT"]},
      {"name": "switch", "tag_list": ["closed"]},
      {"name": "meter", "tag_list": ["second definition"]}]})";
}

TEST(RefV2File, DevicesTakeTheTagsOfTheirModel) {
  // "userdefine" texts up to the field's 259 characters stay whole: the tags
  // are kept beside the device.
  const std::string userdefine(259, 'u');
  ttu::wire::Json root = ttu::wire::Parse(V2File(userdefine + "cut"));
  ASSERT_TRUE(root);
  TRefDbV2 db;
  memset(&db, 0, sizeof db);
  ASSERT_EQ(RDBRef_V2_CreateDBFromJson(&db, root.get()), 1);
  ASSERT_EQ(+db.devCount, 3);
  ASSERT_EQ(+db.modelCount, 3);
  EXPECT_EQ(Text(db.devItems[0].userdefine), userdefine);
  EXPECT_EQ(Text(db.devItems[0].manuID), RDB104_MANUID_DEFAULT);
  EXPECT_EQ(+db.devItems[0].isreport, 1);
  EXPECT_EQ(Text(db.devItems[2].manuID), "M3");
  EXPECT_EQ(+db.devItems[2].isreport, 0);

  TRefV2Model *meter = RDBRef_V2_GetModelDefFromName(&db, "meter");
  ASSERT_EQ(meter, &db.models[0]);
  ASSERT_EQ(+meter->tagCount, 3);  // strings only
  EXPECT_EQ(Text(meter->tagNames[2]), "P");
  ASSERT_EQ(+meter->paramTagCount, 1);
  EXPECT_EQ(Text(meter->paramTagNames[0]), "CT");
  EXPECT_EQ(+RDBRef_V2_GetModelDefFromName(&db, "switch")->paramTagCount, 0);
  EXPECT_EQ(RDBRef_V2_GetModelDefFromName(&db, "none"), nullptr);

  TRefV2Tag *ia = RDBRef_V2_GetYcItemByTag(&db, 1, "Ia");
  ASSERT_NE(ia, nullptr);
  EXPECT_EQ(Text(ia->val), "");
  EXPECT_EQ(+ia->flag, 0);
  EXPECT_EQ(RDBRef_V2_GetYcItemByTag2(&db.devItems[0], "Ia"), ia);
  EXPECT_NE(RDBRef_V2_GetParamItemByTag(&db, 1, "CT"), nullptr);
  EXPECT_EQ(RDBRef_V2_GetParamItemByTag(&db, 1, "Ia"), nullptr);
  EXPECT_EQ(RDBRef_V2_GetYcItemByTag(&db, 2, "Ia"), nullptr);  // model not defined: no tags
  EXPECT_EQ(RDBRef_V2_GetYcItemByTag2(&db.devItems[1], "Ia"), nullptr);
  EXPECT_NE(RDBRef_V2_GetYcItemByTag(&db, 3, "closed"), nullptr);
  EXPECT_EQ(RDBRef_V2_GetYcItemByTag(&db, 9, "Ia"), nullptr);

  // A copy of a device record is no element of the database.
  T104DevItem copy = db.devItems[0];
  EXPECT_EQ(RDBRef_V2_GetYcItemByTag2(&copy, "Ia"), nullptr);
  EXPECT_EQ(RDBRef_V2_GetYcItemByTag2(nullptr, "Ia"), nullptr);

  // A second database keeps its own tags.
  TRefDbV2 other;
  memset(&other, 0, sizeof other);
  ASSERT_EQ(RDBRef_V2_CreateDBFromJson(&other, root.get()), 1);
  EXPECT_NE(RDBRef_V2_GetYcItemByTag(&other, 1, "Ia"), ia);
  EXPECT_EQ(RDBRef_V2_GetYcItemByTag(&db, 1, "Ia"), ia);
}

TEST(RefV2File, FromFileNeedsJson) {
  ScratchDir dir;
  TRefDbV2 db;
  memset(&db, 0, sizeof db);
  EXPECT_EQ(RDBRef_V2_CreateDBFromFile(&db, dir.File("v2.json", V2File("u")).c_str()), 1);
  EXPECT_EQ(+db.devCount, 3);
  TRefDbV2 other;
  memset(&other, 0, sizeof other);
  EXPECT_EQ(RDBRef_V2_CreateDBFromFile(&other, dir.File("bad.json", "{").c_str()), 0);
  EXPECT_EQ(RDBRef_V2_CreateDBFromFile(&other, nullptr), 0);
  EXPECT_EQ(RDBRef_V2_CreateDBFromJson(&other, nullptr), 0);
  EXPECT_EQ(RDBRef_V2_CreateDBFromFile(&other, dir.File("none.json", "{}").c_str()), 1);
  EXPECT_EQ(other.devCount + other.modelCount, 0);
}

TEST(ModelName, TextBeforeTheFirstUnderscore) {
  struct Case {
    const char *dev, *model;
  } cases[] = {
      {"meter_07_a", "meter"}, {"meter", "meter"}, {"_x", ""}, {"", ""}, {nullptr, ""},
  };
  for (const Case &c : cases) EXPECT_STREQ(GetModelName(c.dev), c.model) << (c.dev ? c.dev : "null");
  const std::string longName(100, 'm');
  EXPECT_EQ(std::string(GetModelName(longName.c_str())), std::string(63, 'm'));
}

TEST(ModelName, EachThreadKeepsItsOwnResult) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      const std::string model = "model" + std::to_string(t);
      const std::string dev = model + "_0123456789ab";
      for (int i = 0; i < 20000; ++i) {
        const char *got = GetModelName(dev.c_str());
        if (model != got) ++wrong;
      }
    });
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace rdbtest
