// Composite signals: configuration files (GBK keywords) read into lists,
// every operation evaluated into local target points, the stack limits, and
// the recovery after blocks at fault.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "rdb_helpers.h"

namespace rdbtest {
namespace {

// The keywords of the file, in GBK and (to show that they are matched byte
// for byte) in UTF-8.
struct Keywords {
  std::string config, table, count, name, items, op, signal;
};
const Keywords kGbk{"[\xd7\xe9\xcc\xac\xca\xfd\xbe\xdd]",
                    "[\xb8\xb4\xba\xcf\xd0\xc5\xba\xc5\xc5\xe4\xd6\xc3\xb1\xed]",
                    "\xca\xfd\xc4\xbf=",
                    "\xc3\xfb\xb3\xc6=",
                    "\xcf\xee\xc4\xbf\xca\xfd=",
                    "\xb2\xd9\xd7\xf7=",
                    "[\xb8\xb4\xba\xcf\xd0\xc5\xba\xc5"};
const Keywords kUtf8{"[组态数据]", "[复合信号配置表]", "数目=", "名称=",
                     "项目数=",    "操作=",             "[复合信号"};

// One block: its set line and operation lines (the numbers after "操作=");
// items is its "项目数" (by default the number of lines).
struct Sig {
  std::string set;
  std::vector<std::string> ops;
  std::string items{};
};

std::string Config(const std::vector<Sig> &sigs, const Keywords &k = kGbk,
                   const std::string &count = "") {
  std::string t = "// composite signals\n" + k.config + "\n\n" + k.table + "\n{\n" + k.count +
                  (count.empty() ? std::to_string(sigs.size()) : count) + "\n";
  for (size_t i = 0; i < sigs.size(); ++i) {
    const Sig &s = sigs[i];
    t += "\n" + k.signal + std::to_string(i + 1) + "]\n{\n";
    t += "  " + k.name + "sig" + std::to_string(i + 1) + "\n";
    t += "  " + k.items + (s.items.empty() ? std::to_string(s.ops.size() + 1) : s.items) + "\n";
    t += "  " + k.op + s.set + "\n";
    for (const std::string &op : s.ops) t += "  " + k.op + op + "\n";
    t += "}\n";
  }
  return t + "}\n";
}

// Local points of device 1, instance 1 (address 257): YC and YX ids 1 to 12.
constexpr int kAddr = 257;
std::string Yc(int id) { return "0," + std::to_string(kAddr) + ",0," + std::to_string(id); }
std::string Yx(int id) { return "1," + std::to_string(kAddr) + ",1," + std::to_string(id); }
std::string Imm(const char *v) { return std::string("6,") + v + ","; }
std::string SetYc(int id) { return "0," + std::to_string(kAddr) + ",0," + std::to_string(id); }
std::string SetYx(int id) { return "1," + std::to_string(kAddr) + ",1," + std::to_string(id); }

class Composite : public testing::Test {
 protected:
  void SetUp() override {
    RDB_CreateLocalDB(1);
    const std::string pf = dir.File("points.json", PointsJson(Join(YcPoints(1, 12), YxPoints(1, 12))));
    ASSERT_EQ(RDB_CreateDevInst(&g_localDB.items[0], 1, 1, "m", "m_1", pf.c_str(), nullptr), 0);
  }
  // Reads the text as the configuration file; the console output of EXP_Init.
  std::string Init(const std::string &text, int expected = 1) {
    const std::string path = dir.File("composite.cfg", text);
    testing::internal::CaptureStdout();
    const int32_t r = EXP_Init(path.c_str(), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, expected) << out;
    return out;
  }
  static std::string Process() {
    testing::internal::CaptureStdout();
    EXP_ProcessComposite();
    return testing::internal::GetCapturedStdout();
  }
  static void SetYcValue(int id, float v) { RTDB_SetYcValueByID(1, 1, static_cast<int16_t>(id), 0, v); }
  static void SetYxValue(int id, int v) {
    RTDB_SetYxValueByID(1, 1, static_cast<int16_t>(id), 0, static_cast<uint8_t>(v));
  }
  static float YcOf(int id) { return RTDB_GetYcValueByID(1, 1, static_cast<int16_t>(id), 0); }
  static int YxOf(int id) { return RTDB_GetYxValueByID(1, 1, static_cast<int16_t>(id), 0); }
  static uint8_t YcStatus(int id) { return RTDB_GetYcItemPtrByID(1, 1, static_cast<int16_t>(id), 0)->status; }
  static uint8_t YxStatus(int id) { return RTDB_GetYxItemPtrByID(1, 1, static_cast<int16_t>(id), 0)->status; }

  ScratchDir dir;
};

bool Has(const std::string &out, const std::string &text) {
  return out.find(text) != std::string::npos;
}

TEST_F(Composite, WorkedLogicExampleOverItsTruthTable) {
  // target 10 = (A OR B) AND NOT C, A B C the telesignals 1 2 3.
  const std::string out =
      Init(Config({{SetYx(10), {Yx(1), Yx(2), "9", Yx(3), "7", "8"}, "7"}}));
  EXPECT_TRUE(Has(out, "搜索 [复合信号配置表]  line=2 \n")) << out;
  EXPECT_TRUE(Has(out, "复合信号初始化成功!\n解析配置文件成功!\n")) << out;
  for (int abc = 0; abc < 8; ++abc) {
    const int a = abc & 1, b = (abc >> 1) & 1, c = (abc >> 2) & 1;
    SetYxValue(1, a);
    SetYxValue(2, b);
    SetYxValue(3, c);
    EXPECT_EQ(Process(), "");
    EXPECT_EQ(YxOf(10), (a | b) & !c) << a << b << c;
  }
  EXPECT_NE(YxStatus(10) & RDB_STATUS_UPDATED, 0);
}

TEST_F(Composite, UnicodeFileIsRejectedAndTheSameInGbkAccepted) {
  const std::vector<Sig> sigs{{SetYx(10), {Yx(1), "7"}}};
  Init(Config({}));  // no signal, whatever an earlier test of the process read
  SetYxValue(1, 0);
  std::string out = Init(Config(sigs, kUtf8), 0);
  EXPECT_EQ(out, "无效组态数据！\n");
  EXPECT_EQ(Process(), "");
  EXPECT_EQ(YxOf(10), 0);
  EXPECT_EQ(YxStatus(10), 0);  // no list: nothing written

  out = Init(Config(sigs));
  EXPECT_EQ(Process(), "");
  EXPECT_EQ(YxOf(10), 1);
}

// One signal per case, read and evaluated on its own; yc inputs 1..4 are
// 3, 5, 0, -2 and yx inputs 1..6 are 1 0 1 1 1 1.
struct CalcCase {
  const char *what;
  Sig sig;
  double expected;  // the target's value (YC) or state (YX)
};

void PrintTo(const CalcCase &c, std::ostream *os) { *os << c.what; }

class Calc : public Composite, public testing::WithParamInterface<CalcCase> {};

TEST_P(Calc, TargetGetsTheResult) {
  const CalcCase &c = GetParam();
  const float yc[] = {3.0f, 5.0f, 0.0f, -2.0f};
  for (int i = 0; i < 4; ++i) SetYcValue(i + 1, yc[i]);
  const int yx[] = {1, 0, 1, 1, 1, 1};
  for (int i = 0; i < 6; ++i) SetYxValue(i + 1, yx[i]);
  SetYcValue(10, 123.0f);  // targets start away from every expected value
  SetYxValue(10, 7);
  Init(Config({c.sig}));
  EXPECT_EQ(Process(), "");
  const bool yxTarget = c.sig.set.rfind("1,", 0) == 0;
  if (yxTarget)
    EXPECT_EQ(YxOf(10), c.expected);
  else
    EXPECT_FLOAT_EQ(YcOf(10), static_cast<float>(c.expected));
}

// The bits of 47 (101111) shifted in from telesignals 1..6.
std::vector<std::string> Pattern47() {
  std::vector<std::string> v{"5"};
  for (int id = 1; id <= 6; ++id) {
    v.push_back(Yx(id));
    v.push_back("23");
  }
  return v;
}
std::vector<std::string> Then(std::vector<std::string> v, const std::vector<std::string> &more) {
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

const CalcCase kCalcCases[] = {
    {"(P + Q) x 0.5", {SetYc(10), {Yc(1), Yc(2), "11", Imm("0.5"), "13"}}, 4.0},
    {"P - Q", {SetYc(10), {Yc(1), Yc(2), "12"}}, -2.0},
    {"P / Q", {SetYc(10), {Yc(1), Yc(2), "14"}}, 0.6},
    {"divided by a point of 0", {SetYc(10), {Yc(1), Yc(3), "14"}}, 0.0},
    {"divided by the constant 0", {SetYc(10), {Yc(2), Imm("0"), "14"}}, 0.0},
    {"constant", {SetYc(10), {Imm("-1.25e2")}}, -125.0},
    {"telesignal as yc", {SetYc(10), {Yx(1), Imm("2"), "13"}}, 2.0},
    {"absent point reads 0", {SetYc(10), {Yc(99), Imm("1"), "11"}}, 1.0},
    {"big", {SetYx(10), {Yc(2), Yc(1), "27"}}, 1},
    {"big, equal values", {SetYx(10), {Yc(1), Imm("3"), "27"}}, 0},
    {"bigequal", {SetYx(10), {Yc(1), Imm("3"), "28"}}, 1},
    {"less", {SetYx(10), {Yc(4), Yc(3), "29"}}, 1},
    {"lessequal", {SetYx(10), {Yc(2), Yc(1), "30"}}, 0},
    {"equal", {SetYx(10), {Yc(3), Imm("0"), "31"}}, 1},
    {"notequal", {SetYx(10), {Yc(3), Imm("0"), "32"}}, 0},
    {"xor", {SetYx(10), {Yx(1), Yx(3), "10"}}, 0},
    {"or of 0 and 0", {SetYx(10), {Yx(2), Yx(2), "9"}}, 0},
    {"not", {SetYx(10), {Yx(2), "7"}}, 1},
    {"b3 b2 b1 b0 = 1010", {SetYc(10), {"5", Yx(1), "23", Yx(2), "23", Yx(3), "23", Yx(2), "23", "25"}},
     10.0},
    {"pattern 47 as yc", {SetYc(10), Then(Pattern47(), {"25"})}, 47.0},
    {"pattern started by getyx", {SetYc(10), {Yx(1), Yx(2), "23", Yx(3), "23", "25"}}, 5.0},
    {"getb0 of 47", {SetYx(10), Then(Pattern47(), {"15"})}, 1},
    {"getb4 of 47", {SetYx(10), Then(Pattern47(), {"19"})}, 0},
    {"getb5 of 47", {SetYx(10), Then(Pattern47(), {"20"})}, 1},
    {"getb7 of 47", {SetYx(10), Then(Pattern47(), {"22"})}, 0},
    {"nstep 47 == 47", {SetYx(10), Then(Pattern47(), {Imm("47"), "24"})}, 1},
    {"nstep 47 == 47.9 (truncated)", {SetYx(10), Then(Pattern47(), {Imm("47.9"), "24"})}, 1},
    {"nstep 47 == 46", {SetYx(10), Then(Pattern47(), {Imm("46"), "24"})}, 0},
    {"nstep against a huge constant", {SetYx(10), Then(Pattern47(), {Imm("1e30"), "24"})}, 0},
    {"bcd 47 k=0: bit 0 of 7", {SetYx(10), Then(Pattern47(), {Imm("0"), "26"})}, 1},
    {"bcd 47 k=1: bit 1 of 7", {SetYx(10), Then(Pattern47(), {Imm("1"), "26"})}, 1},
    {"bcd 47 k=3: bit 3 of 7", {SetYx(10), Then(Pattern47(), {Imm("3"), "26"})}, 0},
    {"bcd 47 k=4: bit 0 of 4", {SetYx(10), Then(Pattern47(), {Imm("4"), "26"})}, 0},
    {"bcd 47 k=6: bit 2 of 4", {SetYx(10), Then(Pattern47(), {Imm("6"), "26"})}, 1},
    {"bcd 47 k=200: beyond the byte", {SetYx(10), Then(Pattern47(), {Imm("200"), "26"})}, 0},
    {"bcd 47 k=-1", {SetYx(10), Then(Pattern47(), {Imm("-1"), "26"})}, 1},  // k 0
};

INSTANTIATE_TEST_SUITE_P(Operations, Calc, testing::ValuesIn(kCalcCases),
                         [](const testing::TestParamInfo<CalcCase> &info) {
                           std::string n;
                           for (const char *p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n + "_" + std::to_string(info.index);
                         });

TEST_F(Composite, EveryEvaluationStartsFromTheStackBottom) {
  // A pattern started by getyx is the same on every evaluation, whatever
  // an earlier signal left in the slots.
  Init(Config({{SetYc(11), {"5", Yx(4), "23", Yx(4), "23"}},  // leaves yp 3 in slot 0
               {SetYc(10), {Yx(1), Yx(2), "23", Yx(3), "23", "25"}}}));
  SetYxValue(1, 1);
  SetYxValue(2, 0);
  SetYxValue(3, 1);
  SetYxValue(4, 1);
  for (int round = 0; round < 3; ++round) {
    Process();
    EXPECT_FLOAT_EQ(YcOf(10), 5.0f) << round;
  }
}

TEST_F(Composite, BlocksAtFaultArePrintedAndTheOthersStillEvaluate) {
  // Every failed block carries operation lines that would write input
  // telesignal 1 if they were read as the next block's set line.
  const std::vector<Sig> sigs{
      {SetYc(10), {Yc(1), Yc(2), "11"}},                // 1: good
      {SetYx(1), {Yx(2), "7"}, "1"},                    // 2: too few items
      {SetYx(1), {Yx(2), "7"}, "0"},                    // 3
      {SetYx(1), {Yx(2), "7"}, "-5"},                   // 4
      {"1,257,2,9", {SetYx(1), Yx(2)}},                 // 5: target of type 2
      {SetYx(11), {SetYx(1), "40", Yx(2)}},             // 6: opcode out of range
      {SetYx(1), {Yx(2)}, "2147483647"},                // 7: more items than the file holds
      {SetYc(12), {"0,257,2,1", Imm("4"), "11"}},       // 8: operand of type 2 reads 0
      {SetYx(12), {Yx(3), Yx(3), "8"}},                 // 9: good
  };
  SetYcValue(1, 2.0f);
  SetYcValue(2, 3.5f);
  SetYxValue(1, 0);
  SetYxValue(2, 1);
  SetYxValue(3, 1);
  const std::string out = Init(Config(sigs));
  // A block of m operation lines takes m + 7 lines; the first starts at line 7.
  EXPECT_TRUE(Has(out, "\n2\b[实时库]:\t表达式项目数应>1, line=21 ")) << out;
  EXPECT_TRUE(Has(out, "\n2\b[实时库]:\t表达式项目数应>1, line=30 ")) << out;
  EXPECT_TRUE(Has(out, "\n2\b[实时库]:\t表达式项目数应>1, line=39 ")) << out;
  EXPECT_TRUE(Has(out, "在数据库中找不到结果项(9),line=49\n")) << out;
  EXPECT_TRUE(Has(out, "error line=60 -- 操作码超过范围\n")) << out;
  EXPECT_TRUE(Has(out, "\n2\b[实时库]:\t申请内存失败，可能由于表达式项目数太大, line=67")) << out;
  EXPECT_TRUE(Has(out, "在数据库中找不到操作数，按无效处理,error line=77\n")) << out;
  EXPECT_TRUE(Has(out, "复合信号初始化成功!\n解析配置文件成功!\n")) << out;
  EXPECT_FALSE(Has(out, "was not found")) << out;  // every block was left at its brace

  EXPECT_EQ(Process(), "");
  EXPECT_FLOAT_EQ(YcOf(10), 5.5f);
  EXPECT_FLOAT_EQ(YcOf(12), 4.0f);
  EXPECT_EQ(YxOf(12), 1);
  EXPECT_EQ(YxOf(11), 0);
  EXPECT_EQ(YxStatus(11), 0);  // the failed block made no list
  EXPECT_EQ(YxOf(1), 0);       // the input was never written
  EXPECT_EQ(YxStatus(1) & RDB_STATUS_CHANGED, 0);
}

TEST_F(Composite, StackLimitsStopTheSignalWithoutWriting) {
  std::vector<std::string> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(Imm("1"));
  std::vector<std::string> ten(twelve.begin(), twelve.begin() + 10);
  for (int i = 0; i < 9; ++i) ten.push_back("11");
  Init(Config({
      {SetYc(1), twelve},             // 11th push
      {SetYc(2), {Imm("1"), "11"}},  // add with one entry
      {SetYx(3), {"8"}},             // and on an empty stack
      {SetYc(4), {"2"}},             // nothing pushed: no result
      {SetYc(5), ten},               // exactly ten pushes: 10
      {SetYx(6), {"7"}},             // not on an empty stack
  }));
  for (int id = 1; id <= 5; ++id) SetYcValue(id, -1.0f);
  SetYxValue(3, 5);
  SetYxValue(6, 5);
  const std::string out = Process();
  EXPECT_TRUE(Has(out, "calc -- stack overflow at opcode 6\n")) << out;
  EXPECT_TRUE(Has(out, "calc -- stack underflow at opcode 11\n")) << out;
  EXPECT_TRUE(Has(out, "calc -- stack underflow at opcode 8\n")) << out;
  EXPECT_TRUE(Has(out, "calc -- invalid oprator encountered\ncalc -- stack empty, no result to set\n"))
      << out;
  EXPECT_TRUE(Has(out, "calc -- stack underflow at opcode 7\n")) << out;
  for (int id = 1; id <= 4; ++id) EXPECT_FLOAT_EQ(YcOf(id), -1.0f) << id;
  EXPECT_EQ(YxOf(3), 5);
  EXPECT_EQ(YxOf(6), 5);
  EXPECT_FLOAT_EQ(YcOf(5), 10.0f);
}

TEST_F(Composite, UnknownOpcodesAndSetOperators) {
  Init(Config({
      {SetYc(10), {Imm("2"), "33", "-1"}},   // skipped: 2 is written
      {"7,257,0,11", {Imm("3")}},            // unknown set operator
      {"2,257,0,11", {Imm("3")}},            // setym: nothing
      {"5,257,0,11", {Imm("3")}},            // setyp: nothing
      {"3,257,0,11", {Imm("3")}},            // setyk
      {"0,257,1,11", {Imm("3")}},            // setyc on a telesignal target: nothing
      {"1,257,0,11", {Imm("3")}},            // setyx on a telemetry target: nothing
  }));
  SetYcValue(11, -1.0f);
  const std::string out = Process();
  EXPECT_TRUE(Has(out, "\n0\b[复合信号]:\t无法识别的运算苻33\n0\b[复合信号]:\t无法识别的运算苻-1"))
      << out;
  EXPECT_TRUE(Has(out, "\n0\b[复合信号]:\t无法识别的设置运算苻7")) << out;
  EXPECT_TRUE(Has(out, "calc -- invalid oprator encountered\n")) << out;
  EXPECT_FLOAT_EQ(YcOf(10), 2.0f);
  EXPECT_FLOAT_EQ(YcOf(11), -1.0f);
  EXPECT_EQ(YxOf(11), 0);
  EXPECT_EQ(YxStatus(11), 0);
}

// A list built by hand, as an app may hand one to composite_calc_hook.
struct HandList {
  explicit HandList(std::vector<TExpItem> items) {
    mem.resize(sizeof(TExpList) + items.size() * sizeof(TExpItem));
    list = reinterpret_cast<TExpList *>(mem.data());
    list->next = nullptr;
    list->target = nullptr;
    list->setOp = EXP_SET_YC;
    list->itemCount = static_cast<int32_t>(items.size());
    memcpy(mem.data() + sizeof(TExpList), items.data(), items.size() * sizeof(TExpItem));
  }
  std::vector<unsigned char> mem;
  TExpList *list;
};

TExpItem Item(int32_t opcode, float value = 0.0f) {
  TExpItem it;
  memset(&it, 0, sizeof it);
  it.opcode = opcode;
  if (opcode == EXP_OP_IMMYC) it.operand.value = value;
  return it;
}

TEST_F(Composite, HookStopsAtAnUnknownOpcodeAndReportsNullTargets) {
  TExpPoint *target = SearchDP(kAddr, 0, 10);
  ASSERT_NE(target, nullptr);
  SetYcValue(10, -1.0f);

  HandList bad({Item(EXP_OP_IMMYC, 2.0f), Item(40)});
  bad.list->target = target;
  testing::internal::CaptureStdout();
  composite_calc_hook(bad.list, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n0\b[复合信号]:\t无法识别的运算苻40");
  EXPECT_FLOAT_EQ(YcOf(10), -1.0f);
  testing::internal::CaptureStdout();
  composite_calc(bad.list);  // the same list: skipped, then written
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n0\b[复合信号]:\t无法识别的运算苻40");
  EXPECT_FLOAT_EQ(YcOf(10), 2.0f);

  HandList null({Item(EXP_OP_IMMYC, 1.0f)});
  const struct {
    int32_t setOp;
    bool hook;
    const char *message;
  } cases[] = {
      {EXP_SET_YC, false, "\n0\b[复合信号]:\tsetyc 无效参数"},
      {EXP_SET_YX, false, "\n0\b[复合信号]:\tsetyx 无效参数"},
      {EXP_SET_YX, true, "\n0\b[复合信号]:\tmy_setyx 无效参数"},
      {EXP_SET_YM, false, "\n0\b[复合信号]:\tsetym 无效参数"},
      {EXP_SET_YP, true, "\n0\b[复合信号]:\tsetyp 无效参数"},
      {EXP_SET_YT, false, "calc -- invalid oprator encountered\n"},
  };
  for (const auto &c : cases) {
    null.list->setOp = c.setOp;
    testing::internal::CaptureStdout();
    if (c.hook)
      composite_calc_hook(null.list, nullptr);
    else
      composite_calc(null.list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.setOp << c.hook;
  }
  composite_calc_hook(nullptr, nullptr);
  free(target);
}

TEST_F(Composite, SearchDPResolvesPointReferences) {
  TDevInst *inst = &g_localDB.items[0];
  const struct {
    int32_t addr, type, id;
    bool made;
    int kind;
    void *item;
    int dev, instNo;
  } cases[] = {
      {kAddr, 0, 3, true, EXP_KIND_LOCAL_YC, &inst->ycItems[2], 1, 1},
      {kAddr, 1, 4, true, EXP_KIND_LOCAL_YX, &inst->yxItems[3], 1, 1},
      {kAddr, 0, 99, true, EXP_KIND_LOCAL_YC, nullptr, 1, 1},  // not in the database
      {kAddr, 0, 65536 + 3, true, EXP_KIND_LOCAL_YC, nullptr, 1, 1},  // beyond int16
      {0x0203, 1, 1, true, EXP_KIND_LOCAL_YX, nullptr, 2, 3},
      {kAddr, 2, 1, false, 0, nullptr, 0, 0},
      {kAddr, -1, 1, false, 0, nullptr, 0, 0},
      {0, 0, 0x4001, true, EXP_KIND_REF_YC, nullptr, 0, 0},
      {0, 1, 1, true, EXP_KIND_REF_YX, nullptr, 0, 0},
      {0, 2, 0x6401, true, EXP_KIND_REF_YM, nullptr, 0, 0},
      {0, 3, 1, false, 0, nullptr, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.addr << " " << c.type << " " << c.id);
    TExpPoint *p = SearchDP(c.addr, c.type, c.id);
    ASSERT_EQ(p != nullptr, c.made);
    if (!p) continue;
    TExpPoint got;  // packed: compared by value
    memcpy(&got, p, sizeof got);
    const int kind = got.kind, dev = got.dev, instNo = got.inst, type = got.type, id = got.id;
    void *const item = got.item;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(dev, c.dev);
    EXPECT_EQ(instNo, c.instNo);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(id, c.id);
    free(p);
  }
}

TEST_F(Composite, FilesThatEndEarlyOrAreNotCompositeConfigurations) {
  const std::string whole = Config({{SetYc(10), {Imm("7")}}, {SetYc(11), {Imm("8")}}});
  // Cut inside the second block: the first signal is kept.
  const std::string cut = whole.substr(0, whole.rfind(kGbk.op));
  std::string out = Init(cut, 0);
  EXPECT_TRUE(Has(out, "Unexpected file end reached!")) << out;
  EXPECT_FALSE(Has(out, "解析配置文件成功!")) << out;
  Process();
  EXPECT_FLOAT_EQ(YcOf(10), 7.0f);
  EXPECT_FLOAT_EQ(YcOf(11), 0.0f);

  // No section: the chain read before stays.
  SetYcValue(10, 0.0f);
  out = Init(kGbk.config + "\n[other]\n{\n}\n", 0);
  EXPECT_TRUE(Has(out, "Unexpected file end reached!")) << out;
  Process();
  EXPECT_FLOAT_EQ(YcOf(10), 7.0f);

  out = Init("\n\n// nothing\n", 0);
  EXPECT_EQ(out, "Unexpected file end reached! line=3\n无效组态数据！\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(EXP_Init((dir.path + "/missing.cfg").c_str(), nullptr), 0);
  EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), "File open failed path="));

  // A second file replaces the signals of the first.
  SetYcValue(10, 0.0f);
  Init(Config({{SetYc(11), {Imm("9")}}}));
  Process();
  EXPECT_FLOAT_EQ(YcOf(10), 0.0f);
  EXPECT_FLOAT_EQ(YcOf(11), 9.0f);
}

TEST_F(Composite, NumbersOutOfRangeAreNotConverted) {
  // A count beyond int32 reads as no count; an item count beyond int32 as
  // no item count (rejected like 1).
  std::string out = Init(Config({{SetYc(10), {Imm("7")}}}, kGbk, "99999999999"));
  Process();
  EXPECT_FLOAT_EQ(YcOf(10), 0.0f);
  out = Init(Config({{SetYc(10), {Imm("7")}, "99999999999"}, {SetYc(11), {Imm("8")}}}));
  EXPECT_TRUE(Has(out, "\n2\b[实时库]:\t表达式项目数应>1, line=11 ")) << out;
  Process();
  EXPECT_FLOAT_EQ(YcOf(10), 0.0f);
  EXPECT_FLOAT_EQ(YcOf(11), 8.0f);
}

}  // namespace
}  // namespace rdbtest
