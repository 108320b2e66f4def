// Composite signals over the reference database: address-0 operands read
// its telemetry, telesignal and counter points by 104 address, looked up
// again at every evaluation; reference points are never written.
#include <cjson/cJSON.h>

#include <cstring>
#include <string>

#include "rdb_helpers.h"

namespace rdbtest {
namespace {

// The labels are spelled as byte escapes, so the config text is the same whatever encoding the
// source is read in. The header ends inside an open brace, which Config() closes with its last
// line.
const std::string kConfig = "[\xd7\xe9\xcc\xac\xca\xfd\xbe\xdd]\n"
                            "[\xb8\xb4\xba\xcf\xd0\xc5\xba\xc5\xc5\xe4\xd6\xc3\xb1\xed]\n{\n";
const std::string kCount = "\xca\xfd\xc4\xbf=";
const std::string kItems = "\xcf\xee\xc4\xbf\xca\xfd=";
const std::string kOp = "\xb2\xd9\xd7\xf7=";

// Blocks of "操作=" lines (the first is the set line).
std::string Config(const std::vector<std::vector<std::string>> &blocks) {
  // Both counts come from the vectors, so they agree with the lines that follow: three blocks of
  // two lines give a count of 3 and three inner counts of 2. An empty list gives a count of 0 and
  // no block.
  std::string t = kConfig + kCount + std::to_string(blocks.size()) + "\n";
  for (const auto &b : blocks) {
    t += "[s]\n{\n\xc3\xfb\xb3\xc6=x\n" + kItems + std::to_string(b.size()) + "\n";
    for (const std::string &line : b) t += kOp + line + "\n";
    t += "}\n";
  }
  return t + "}\n";
}

// Reference points: telemetry 0x4001 (230.5) and 0x4002, telesignal 0x0001
// (1), counter 0x6401 (1000.25).
const char kRefJson[] = R"({"cfg": {"dataset": [
  {"datatype": "YC", "data": [{"addr": "4001", "devNo": "1", "name": "Ua", "val": "230.5"},
                              {"addr": "4002", "devNo": "1", "name": "Ub", "val": "-7"}]},
  {"datatype": "YX", "data": [{"addr": "0001", "devNo": "1", "name": "brk", "val": "1"}]},
  {"datatype": "DD", "data": [{"addr": "6401", "devNo": "1", "name": "Ep", "val": "1000.25"}]}
]}, "devlist": {"devList": "refList", "body": []}})";

// db is a member rather than a local of Init() because evaluations and lookups read it after
// Init() has returned.
class CompositeRef : public testing::Test {
 protected:
  // The local database must exist before the device instance is created in its items[0]. A failed
  // ASSERT here keeps the test body from running on a half-built fixture.
  void SetUp() override {
    RDB_CreateLocalDB(1);
    const std::string pf = dir.File("points.json", PointsJson(Join(YcPoints(1, 4), YxPoints(1, 4))));
    ASSERT_EQ(RDB_CreateDevInst(&g_localDB.items[0], 1, 1, "m", "m_1", pf.c_str(), nullptr), 0);
    memset(&db, 0, sizeof db);
    cJSON *root = cJSON_Parse(kRefJson);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(RDBRef_CreateDBFromJson(&db, root), 1);
    cJSON_Delete(root);
  }
  void Init(const std::string &text, TRefDb *ref) {
    const std::string path = dir.File("c.cfg", text);
    // Stdout is held back during the load, so the messages appear only when EXP_Init fails.
    testing::internal::CaptureStdout();
    const int32_t r = EXP_Init(path.c_str(), ref);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 1) << out;
  }
  ScratchDir dir;
  TRefDb db;
};

// In an operand line the last three fields are address, type and point number: "0,0,2,25601" is
// address 0, type 2, number 0x6401. Lines starting with 6 push a constant.
TEST_F(CompositeRef, OperandsReadEveryKindAndFollowTheDatabase) {
  Init(Config({
           {"0,257,0,1", "0,0,0,16385", "0,0,2,25601", "11"},  // Ua + Ep
           {"1,257,1,1", "1,0,1,1", "7"},                      // NOT brk
           {"0,257,0,2", "1,0,1,1", "0,0,0,16386", "13"},      // brk (as yc) x Ub
           {"0,257,0,3", "0,0,0,81921", "6,1,", "11"},         // 0x14001: no point
           {"0,257,0,4", "0,0,1,1", "6,2,", "13"},             // telesignal as yc: 0
       }),
       &db);
  // The target starts at 1, so the 0 expected below can only come from the evaluation.
  RTDB_SetYxValueByID(1, 1, 1, 0, 1);
  EXP_ProcessComposite();
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 1, 0), 1230.75f);
  EXPECT_EQ(RTDB_GetYxValueByID(1, 1, 1, 0), 0);
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 2, 0), -7.0f);
  // The missing point reads 0, so the sum is 0 + 1. Cutting 0x14001 to 16 bits would find Ua and
  // give 231.5.
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 3, 0), 1.0f);
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 4, 0), 0.0f);

  // New values in the reference database are read at the next evaluation.
  TRefYcItem *ua = RDBRef_GetYcItemByAddr(&db, 0x4001);
  TRefYxItem *brk = RDBRef_GetYxItemByAddr(&db, 0x0001);
  ASSERT_NE(ua, nullptr);
  ASSERT_NE(brk, nullptr);
  // The records are changed in place and EXP_Init is not run again, so 10 + 1000.25 shows that
  // operands are not captured at load time.
  ua->value = 10.0;
  brk->value = 0;
  EXP_ProcessComposite();
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 1, 0), 1010.25f);
  EXPECT_EQ(RTDB_GetYxValueByID(1, 1, 1, 0), 1);
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 2, 0), 0.0f);
}

TEST_F(CompositeRef, ReferenceTargetsAreNeverWritten) {
  // Each constant differs from the value its point holds (5 against 230.5, 0 against 1, 5 against
  // 1000.25), so a write would show.
  Init(Config({{"0,0,0,16385", "6,5,"}, {"1,0,1,1", "6,0,"}, {"0,0,2,25601", "6,5,"}}), &db);
  EXP_ProcessComposite();
  const TRefYcItem *ua = RDBRef_GetYcItemByAddr(&db, 0x4001);
  const TRefYxItem *brk = RDBRef_GetYxItemByAddr(&db, 0x0001);
  const TRefYmItem *ep = RDBRef_GetYmItemByAddr(&db, 0x6401);
  const double uaValue = ua->value, epValue = ep->value;
  const int32_t brkValue = brk->value;
  EXPECT_EQ(uaValue, 230.5);
  EXPECT_EQ(brkValue, 1);
  EXPECT_EQ(epValue, 1000.25);
}

TEST_F(CompositeRef, PointReferencesHoldTheRecordsFound) {
  Init(Config({}), &db);  // keeps db for SearchDP
  const struct {
    int32_t type, id;
    int kind;
    const void *item;
  } cases[] = {
      {0, 0x4002, EXP_KIND_REF_YC, RDBRef_GetYcItemByAddr(&db, 0x4002)},
      {1, 0x0001, EXP_KIND_REF_YX, RDBRef_GetYxItemByAddr(&db, 0x0001)},
      {2, 0x6401, EXP_KIND_REF_YM, RDBRef_GetYmItemByAddr(&db, 0x6401)},
      {0, 0x6401, EXP_KIND_REF_YC, nullptr},  // a counter's address is no telemetry
      {0, 0x14002, EXP_KIND_REF_YC, nullptr},  // beyond 16 bits: not cut to 0x4002
      {0, -1, EXP_KIND_REF_YC, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    TExpPoint *p = SearchDP(0, c.type, c.id);
    // A point comes back even when no record matches: the type alone decides its kind, and item is
    // null.
    ASSERT_NE(p, nullptr);
    TExpPoint got;
    memcpy(&got, p, sizeof got);
    const int kind = got.kind;
    const void *item = got.item;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(item, c.item);
    // Each search result is the caller's to free; the record that item points to stays with db.
    free(p);
  }
}

TEST_F(CompositeRef, WithoutADatabaseReferenceOperandsReadZero) {
  // A null database is accepted at load. The operand reads 0, giving 0 + 3; with the database it
  // would be 233.5.
  Init(Config({{"0,257,0,1", "0,0,0,16385", "6,3,", "11"}}), nullptr);
  EXP_ProcessComposite();
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 1, 0), 3.0f);
}

}  // namespace
}  // namespace rdbtest
