// Creation of instances from point and setting files: the items made from
// each kind of point, the results of broken files, the bounds of
// "userdefine", and the 2 MiB read limit.
#include "rdb_helpers.h"

namespace rdbtest {
namespace {

// Each test starts with a database of two empty slots. Inst() looks the slot up in g_localDB on
// every call, so it stays right after a test calls RDB_CreateLocalDB again and the table is
// replaced. A reference kept across such a call would still point into the former table.
class Files : public testing::Test {
 protected:
  void SetUp() override { RDB_CreateLocalDB(2); }
  TDevInst &Inst(int i = 0) { return g_localDB.items[i]; }
  // The index i picks only the slot; the keys stay devNo 3 and instNo 4, which the lookups by id
  // below rely on. A null settings path means the instance has no setting file, and that alone
  // does not fail the call.
  int32_t Create(const std::string &points, const char *settings = nullptr, int i = 0) {
    return RDB_CreateDevInst(&Inst(i), 3, 4, "meter", "meter_3", points.c_str(), settings);
  }
  ScratchDir dir;
};

// The numbers in "userdefine" are kind, id, attr, dotIndex and valueType, and those left out count
// as 0. Kind 0 makes a telemetry item and kind 1 a telesignal item. Of the eight entries Ua and Ib
// become YC, sw and door YX; the other four are passed over without failing the call.
TEST_F(Files, PointKindsMakeTheirItems) {
  const std::string pf = dir.File(
      "p.json",
      R"({"body":[
        {"name":"Ua","userdefine":"0,10,1,2,1","deadzone":"0.5","isReport":"1","type":"float"},
        {"name":"sw","userdefine":"1,20,4","isReport":"0"},
        {"name":"dd","userdefine":"2,30"},
        {"name":"no kind"},
        {"name":"numbers","userdefine":5},
        "not an object",
        {"name":"Ib","userdefine":"0,11","isReport":"7"},
        {"name":"door","userdefine":"1,21,0,9,9,9,9,9,9,9,9,9","isReport":"1"}]})");
  ASSERT_EQ(Create(pf), 0);
  TDevInst &d = Inst();
  EXPECT_EQ(Text(d.model), "meter");
  EXPECT_EQ(Text(d.dev), "meter_3");
  // The unary plus turns the field into a temporary, so the macro binds no reference to a member
  // of the struct, and a one-byte field prints as a number instead of a character.
  EXPECT_EQ(+d.devNo, 3);
  EXPECT_EQ(+d.instNo, 4);
  ASSERT_EQ(+d.ycCount, 2);
  ASSERT_EQ(+d.yxCount, 2);
  EXPECT_EQ(+d.settingCount, 0);

  const TYcItem &ua = d.ycItems[0];
  EXPECT_EQ(Text(ua.name), "Ua");
  EXPECT_EQ(+ua.id, 10);
  EXPECT_EQ(+ua.devNo, 3);
  EXPECT_EQ(+ua.instNo, 4);
  // The 1 comes from "userdefine", the report bit from "isReport". Ib shows the bit is also set
  // for "7", while sw with "0" keeps its plain 4.
  EXPECT_EQ(+ua.attr, 1 | RDB_ATTR_REPORT);
  EXPECT_EQ(+ua.dotIndex, 2);
  EXPECT_EQ(+ua.valueType, 1);
  EXPECT_FLOAT_EQ(+ua.deadzone, 0.5f);
  EXPECT_FLOAT_EQ(+ua.cfgDeadzone, 0.5f);
  const TYcItem &ib = d.ycItems[1];
  EXPECT_EQ(+ib.id, 11);
  EXPECT_EQ(+ib.attr, RDB_ATTR_REPORT);
  EXPECT_EQ(+ib.valueType, 0);
  EXPECT_EQ(+ib.deadzone, 0.0f);

  EXPECT_EQ(Text(d.yxItems[0].name), "sw");
  EXPECT_EQ(+d.yxItems[0].id, 20);
  EXPECT_EQ(+d.yxItems[0].attr, 4);
  EXPECT_EQ(+d.yxItems[1].id, 21);
  EXPECT_EQ(+d.yxItems[1].attr, RDB_ATTR_REPORT);
  // Name lookups are separate for each kind: door is a telesignal, so the same name gives null
  // among the telemetry items.
  EXPECT_EQ(RDB_GetDevInst_YX(&d, "door"), &d.yxItems[1]);
  EXPECT_EQ(RDB_GetDevInst_YC(&d, "door"), nullptr);
  EXPECT_EQ(RDB_GetDevInstByDev("meter_3"), &d);
  EXPECT_EQ(RDB_GetDevInstByDev("meter"), nullptr);
  EXPECT_EQ(RTDB_GetYxItemPtrByID(3, 4, 21, 0), &d.yxItems[1]);
}

// A file that cannot be read or parsed gives -1. One that parses but has no body array gives its
// length in bytes, so {"body":{}} gives 11. A positive result is therefore not a count of points
// made.
TEST_F(Files, ResultsOfBrokenPointFiles) {
  const std::string noBody = R"({"token":"1","data":[]})";
  struct Case {
    const char *what;
    std::string path;
    int32_t result;
  } cases[] = {
      {"missing", dir.path + "/none.json", -1},
      {"empty", dir.File("empty.json", ""), -1},
      {"not JSON", dir.File("bad.json", "{\"body\":[{\"name\""), -1},
      {"no body", dir.File("nobody.json", noBody), static_cast<int32_t>(noBody.size())},
      {"body not an array", dir.File("obj.json", R"({"body":{}})"), 11},
      {"empty body", dir.File("e.json", R"({"body":[]})"), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new database for each case, so that no item or key left by the case before can satisfy the
    // checks.
    RDB_CreateLocalDB(1);
    EXPECT_EQ(Create(c.path), c.result);
    EXPECT_EQ(+Inst().ycCount + +Inst().yxCount, 0);
    EXPECT_EQ(+Inst().devNo, 3);  // the keys are stored whatever the file
  }
}

// The result covers both files: -1 when either fails, though what the other file described is
// still made. The bare 3 in the settings array is skipped, which leaves two settings.
TEST_F(Files, SettingFileAndTheCombinedResult) {
  const std::string good = dir.File("p.json", PointsJson(YcPoints(1, 2)));
  const std::string bad = dir.File("bad.json", "not json");
  const std::string settings = dir.File(
      "s.json", R"({"body":[{"id":"7","name":"ratio","val":"1.5","dataType":"float","unit":"A"},
                           {"id":"8","name":"mode","val":"x"}, 3]})");
  const std::string noBody = dir.File("sn.json", R"({"x":1})");

  ASSERT_EQ(Create(good, settings.c_str()), 0);
  ASSERT_EQ(+Inst().settingCount, 2);
  const TSettingItem &s = Inst().settingItems[0];
  EXPECT_EQ(+s.id, 7);
  EXPECT_EQ(+s.devNo, 3);
  EXPECT_EQ(+s.dataType, 8);
  EXPECT_EQ(Text(s.name), "ratio");
  EXPECT_EQ(Text(s.val), "1.5");
  EXPECT_EQ(Text(s.unit), "A");
  EXPECT_EQ(+Inst().settingItems[1].dataType, 0);  // absent: 0
  EXPECT_EQ(RDB_GetDevInst_Param(&Inst(), "mode"), &Inst().settingItems[1]);

  // A broken point file fails the call though the settings are made.
  RDB_CreateLocalDB(1);
  EXPECT_EQ(Create(bad, settings.c_str()), -1);
  EXPECT_EQ(+Inst().settingCount, 2);
  EXPECT_EQ(+Inst().ycCount, 0);
  RDB_CreateLocalDB(1);
  // The reverse case: the setting file is missing, the call fails, and the two points are there
  // all the same.
  EXPECT_EQ(Create(good, (dir.path + "/none.json").c_str()), -1);
  EXPECT_EQ(+Inst().ycCount, 2);
  RDB_CreateLocalDB(1);
  // A setting file without a body counts as success with no settings, unlike a point file without
  // one, which returns its length.
  EXPECT_EQ(Create(good, noBody.c_str()), 0);
  EXPECT_EQ(+Inst().settingCount, 0);
  EXPECT_EQ(RDB_CreateDevInstParam(&Inst(), 3, 4, bad.c_str()), -1);
  EXPECT_EQ(RDB_CreateDevInstParam(&Inst(), 3, 4, dir.File("e", "").c_str()), -1);
  EXPECT_EQ(RDB_CreateDevInstParam(&Inst(), 3, 4, nullptr), -1);
  EXPECT_EQ(RDB_CreateDevInst(nullptr, 1, 1, "m", "d", good.c_str(), nullptr), -1);
}

TEST_F(Files, UserdefineBounds) {
  // Many numbers, a text beyond 255 characters and kinds of any size: only
  // the first eight numbers count, the split stays inside its buffer.
  std::string many = "0,5,1,3,1";
  // This text grows to 9 + 200 * 10 = 2009 characters, and the one with the commas to 404.
  for (int i = 0; i < 200; ++i) many += ",123456789";
  std::string commas = "1,6" + std::string(400, ',') + "9";
  const std::string pf = dir.File(
      "p.json", "{\"body\":[{\"name\":\"many\",\"userdefine\":\"" + many +
                    "\"},{\"name\":\"commas\",\"userdefine\":\"" + commas +
                    "\"},{\"name\":\"big\",\"userdefine\":\"99999999999,1\"},"
                    "{\"name\":\"dot\",\"userdefine\":\"0,7,0,200,1\"}]}");
  ASSERT_EQ(Create(pf), 0);
  ASSERT_EQ(+Inst().ycCount, 2);
  EXPECT_EQ(+Inst().ycItems[0].id, 5);
  EXPECT_EQ(+Inst().ycItems[0].dotIndex, 3);
  // The point "big" has a kind beyond 32 bits and makes no item, so the four points give two YC
  // and one YX.
  ASSERT_EQ(+Inst().yxCount, 1);
  EXPECT_EQ(+Inst().yxItems[0].id, 6);
  EXPECT_EQ(+Inst().ycItems[1].dotIndex, 200);
  RTDB_SetYcValueByID(3, 4, 7, 0, 5.0f);  // a dotIndex out of range writes nothing
  EXPECT_EQ(Inst().ycItems[1].raw[0], 0);
}

TEST_F(Files, TextsAreCutToTheirFields) {
  const std::string pf = dir.File(
      "p.json", "{\"body\":[{\"name\":\"" + std::string(80, 'n') + "\",\"userdefine\":\"0,1\"}]}");
  ASSERT_EQ(RDB_CreateDevInst(&Inst(), 1, 1, std::string(70, 'm').c_str(),
                              std::string(70, 'd').c_str(), pf.c_str(), nullptr),
            0);
  // 63 characters are kept, which leaves room for the terminator in each field.
  EXPECT_EQ(Text(Inst().model), std::string(63, 'm'));
  EXPECT_EQ(Text(Inst().dev), std::string(63, 'd'));
  EXPECT_EQ(Text(Inst().ycItems[0].name), std::string(63, 'n'));
}

// A file is read to one byte less than 2 MiB: up to that size it is whole.
TEST_F(Files, FilesAreReadToJustUnder2MiB) {
  const size_t limit = 0x200000 - 1;
  // Builds valid JSON of exactly the given size. The filler lies before the closing quote and
  // brace, so losing even the last byte leaves the text unparsable.
  auto padded = [](size_t total) {
    std::string head = R"({"body":[{"name":"a","userdefine":"0,1"}],"pad":")";
    std::string tail = "\"}";
    return head + std::string(total - head.size() - tail.size(), 'x') + tail;
  };
  EXPECT_EQ(Create(dir.File("fits.json", padded(limit))), 0);
  EXPECT_EQ(+Inst().ycCount, 1);
  RDB_CreateLocalDB(1);
  EXPECT_EQ(Create(dir.File("over.json", padded(limit + 1))), -1);  // its last byte is cut
}

// Callers may hold item pointers while an instance or the whole database is made anew. The old
// tables must stay allocated, while lookups find only the new ones.
TEST_F(Files, RecreatedTablesKeepOldItemsValid) {
  const std::string pf = dir.File("p.json", PointsJson(YcPoints(1, 3)));
  ASSERT_EQ(Create(pf), 0);
  TYcItem *old = RTDB_GetYcItemPtrByID(3, 4, 2, 0);
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(Create(dir.File("q.json", PointsJson(YcPoints(2, 1)))), 0);
  TYcItem *now = RTDB_GetYcItemPtrByID(3, 4, 2, 0);
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, old);
  EXPECT_EQ(RTDB_GetYcItemPtrByID(3, 4, 1, 0), nullptr);
  old->value = 1.0f;  // still allocated
  RDB_CreateLocalDB(3);
  EXPECT_EQ(RTDB_GetYcItemPtrByID(3, 4, 2, 0), nullptr);
  now->value = 2.0f;
  EXPECT_EQ(+g_localDB.count, 3);
  // Size 0 leaves a null table, and lookups must then answer null.
  RDB_CreateLocalDB(0);
  EXPECT_EQ(+g_localDB.count, 0);
  EXPECT_EQ(+g_localDB.items, nullptr);
  EXPECT_EQ(RTDB_GetYcItemPtrByID(3, 4, 2, 0), nullptr);
}

}  // namespace
}  // namespace rdbtest
