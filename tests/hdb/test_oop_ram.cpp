// The 698 object RAM without a broker: the object table and slot layout as
// the terminal's apps rely on them, the value copies in and out of the
// slots, the readers of an answer frame, and transfers while the framework
// is not running.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "hdb/oop.h"
#include "ttuapp/hdb.h"

namespace {

using Bytes = std::vector<uint8_t>;

// GBK bytes of a UTF-8 text; empty when the C library has no GBK converter.
std::string Gbk(const std::string &utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  std::string in = utf8, out(utf8.size() * 2 + 8, '\0');
  char *src = &in[0], *dst = &out[0];
  size_t inLeft = in.size(), outLeft = out.size();
  const size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "";
  out.resize(out.size() - outLeft);
  return out;
}

struct Row {
  uint32_t oad;
  std::string name;  // UTF-8, without the leading tab of instantaneous names
  uint8_t type;
  int8_t scaler;
  uint8_t len;
  int offset;
};

// The rows as the terminal's apps know them, built from the naming rule of
// the energy and demand registers and the list of instantaneous quantities.
std::vector<Row> ExpectedRows() {
  const char *energy[] = {"正向有功电能", "反向有功电能", "组合无功1电能", "组合无功2电能",
                          "第一象限无功电能", "第二象限无功电能", "第三象限无功电能",
                          "第四象限无功电能", "正向视在电能", "反向视在电能"};
  const char *demand[] = {"正向有功最大需量", "反向有功最大需量", "组合无功1最大需量",
                          "组合无功2最大需量", "第一象限最大需量", "第二象限最大需量",
                          "第三象限最大需量", "第四象限最大需量", "正向视在最大需量",
                          "反向视在最大需量"};
  const char *phase[] = {"", "A相", "B相", "C相"};
  std::vector<Row> rows;
  rows.push_back({0x00000200, "组合有功电能", 0x65, -2, 28, 0});
  for (int k = 1; k <= 10; ++k)
    for (int p = 0; p < 4; ++p) {
      const std::string ph = k == 10 && p == 1 ? "A 相" : phase[p];
      rows.push_back({static_cast<uint32_t>((k << 4 | p) << 16 | 0x0200), ph + energy[k - 1],
                      0x65, -2, 28, static_cast<int>(rows.size()) * 28});
    }
  for (int k = 1; k <= 10; ++k)
    for (int p = 0; p < 4; ++p) {
      const std::string ph = k == 10 && p == 1 ? "A 相" : phase[p];
      rows.push_back({static_cast<uint32_t>((0x1000 | k << 4 | p) << 16 | 0x0200),
                      ph + demand[k - 1], 0x67, -4, 68,
                      1148 + (static_cast<int>(rows.size()) - 41) * 68});
    }
  const Row ins[] = {
      {0x20000200, "电压", 0x68, -1, 16, 3868},
      {0x20000400, "零序电压", 0x12, -1, 2, 3884},
      {0x20010200, "电流", 0x6A, -3, 24, 3888},
      {0x20010600, "零序电流", 0x05, -3, 4, 3912},
      {0x20020200, "电压相角", 0x68, -1, 16, 3916},
      {0x20030200, "电压电流相角", 0x68, -1, 16, 3932},
      {0x20040200, "有功功率", 0x6A, -1, 24, 3948},
      {0x20050200, "无功功率", 0x6A, -1, 24, 3972},
      {0x20060200, "视在功率", 0x6A, -1, 24, 3996},
      {0x200A0200, "功率因数", 0x69, -3, 16, 4020},
      {0x200F0200, "电网频率", 0x12, -2, 2, 4036},
      {0x20140200, "电能表运行状态字", 0x6F, 0, 24, 4040},
      {0x20260200, "电压不平衡率", 0x12, -2, 2, 4064},
      {0x20270200, "电流不平衡率", 0x12, -2, 2, 4066},
      {0x200D0200, "A相电压谐波含有率（总及2…n次）", 0x6C, 0, 52, 4116},
      {0x200D0300, "B相电压谐波含有率（总及2…n次）", 0x6C, 0, 52, 4168},
      {0x200D0400, "C相电压谐波含有率（总及2…n次）", 0x6C, 0, 52, 4220},
      {0x200E0200, "A相电流谐波含有率（总及2…n次）", 0x6C, 0, 52, 4272},
      {0x200E0300, "B相电流谐波含有率（总及2…n次）", 0x6C, 0, 52, 4324},
      {0x200E0400, "C相电流谐波含有率（总及2…n次）", 0x6C, 0, 52, 4376},
      {0x20330200, "A相电压谐波含量（2…n次）", 0x6D, -1, 52, 4428},
      {0x20330300, "B相电压谐波含量（2…n次）", 0x6D, -1, 52, 4480},
      {0x20330400, "C相电压谐波含量（2…n次）", 0x6D, -1, 52, 4532},
      {0x20340200, "A相电流谐波含量（2…n次）", 0x6D, -3, 52, 4584},
      {0x20340300, "B相电流谐波含量（2…n次）", 0x6D, -3, 52, 4676},
      {0x20340400, "C相电流谐波含量（2…n次）", 0x6D, -3, 52, 4768},
  };
  for (const Row &r : ins) rows.push_back(r);
  return rows;
}

int OffsetOf(const TObjValItem &item) {
  return static_cast<int>(item.value - g_pSCU_Ram->valueArea);
}

Bytes Slot(uint32_t oad, int size) {
  const TObjValItem *item = OOP_FindObjValItem(oad);
  if (!item) return {};
  return Bytes(item->value, item->value + size);
}

TEST(OopRam, RecordSizesForBothTargets) {
  EXPECT_EQ(sizeof(TObjValDesc), 8 + sizeof(void *));
  EXPECT_EQ(offsetof(TObjValDesc, name), 8u);
  EXPECT_EQ(sizeof(TObjValItem), 2 * sizeof(void *));
  EXPECT_EQ(offsetof(T_SCU_Ram, items), 5068u);
  EXPECT_EQ(offsetof(T_SCU_Ram, count), 5068u + 512 * sizeof(TObjValItem));
  if (sizeof(void *) == 4) {
    EXPECT_EQ(sizeof(T_SCU_Ram), 9168u);
  }
}

TEST(OopRam, TableAndSlotsAsTheAppsKnowThem) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(OOP_InitScuRam(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "sizeof(T_SCU_Ram) = " + std::to_string(sizeof(T_SCU_Ram)) + " \n");
  ASSERT_NE(g_pSCU_Ram, nullptr);

  const std::vector<Row> rows = ExpectedRows();
  ASSERT_EQ(rows.size(), 107u);
  ASSERT_EQ(g_objValDescCount, 107);
  ASSERT_EQ(g_pSCU_Ram->count, 107);
  const bool haveGbk = !Gbk("电压").empty();
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const Row &r = rows[i];
    // Packed fields are read by value, never bound to references.
    const TObjValDesc &d = g_objValDesc[i];
    const uint32_t oad = d.oad;
    const int type = d.type, scaler = d.scaler, len = d.len, spare = d.spare;
    const char *name = d.name;
    EXPECT_EQ(oad, r.oad);
    EXPECT_EQ(type, r.type);
    EXPECT_EQ(scaler, r.scaler);
    EXPECT_EQ(len, r.len);
    EXPECT_EQ(spare, 0);
    if (haveGbk) {
      EXPECT_EQ(std::string(name), (i >= 81 ? "\t" : "") + Gbk(r.name));
    }
    const TObjValItem &item = g_pSCU_Ram->items[i];
    const TObjValDesc *desc = item.desc;
    EXPECT_EQ(desc, &d);
    EXPECT_EQ(OffsetOf(item), r.offset);
    EXPECT_EQ(OOP_FindObjValItem(r.oad), &item);
    // Each slot ends where the next begins (the last at 4820) and holds its value.
    const int end = i + 1 < rows.size() ? rows[i + 1].offset : 4820;
    EXPECT_EQ(ttu::hdb::ObjectSlot(static_cast<int>(i)).offset, r.offset);
    EXPECT_EQ(ttu::hdb::ObjectSlot(static_cast<int>(i)).size, end - r.offset);
    EXPECT_GE(end - r.offset, r.len);
  }
  if (!haveGbk) GTEST_SKIP() << "no GBK converter: names not compared";
}

TEST(OopRam, SlotsLargerThanTheirValuesAndTheUnusedTail) {
  ASSERT_EQ(OOP_InitScuRam(), 1);
  struct {
    int row;
    int size;
  } larger[] = {{82, 4}, {91, 4}, {94, 50}, {104, 92}, {105, 92}};
  for (const auto &c : larger) EXPECT_EQ(ttu::hdb::ObjectSlot(c.row).size, c.size) << c.row;
  for (int i = 4820; i < OOP_VALUE_AREA; ++i) ASSERT_EQ(g_pSCU_Ram->valueArea[i], 0) << i;
  for (int i = g_pSCU_Ram->count; i < OOP_ITEM_MAX; ++i) {
    const TObjValDesc *desc = g_pSCU_Ram->items[i].desc;
    const uint8_t *value = g_pSCU_Ram->items[i].value;
    ASSERT_EQ(desc, nullptr);
    ASSERT_EQ(value, nullptr);
  }
}

TEST(OopRam, TestValuesAfterInitialisation) {
  ASSERT_EQ(OOP_InitScuRam(), 1);
  const Bytes pair = {1, 0, 0, 0, 1, 0, 0, 0};
  Bytes energy = pair, demand = pair;
  energy.resize(28);
  demand.resize(68);
  EXPECT_EQ(Slot(0x00000200, 28), energy);
  EXPECT_EQ(Slot(0x00A30200, 28), energy);
  EXPECT_EQ(Slot(0x10100200, 68), demand);
  EXPECT_EQ(Slot(0x20000400, 4), (Bytes{1, 0, 0, 0}));  // 2-byte value in a 4-byte slot
  EXPECT_EQ(Slot(0x20010600, 4), (Bytes{1, 0, 0, 0}));
}

TEST(OopRam, GetAndSetValues) {
  ASSERT_EQ(OOP_InitScuRam(), 1);
  uint8_t buf[128];
  int32_t len = -1;
  EXPECT_EQ(OOP_GetObjValue(0x00100200, buf, &len), 1);
  EXPECT_EQ(len, 28);
  EXPECT_EQ(OOP_GetObjValue(0x20000400, buf, &len), 1);
  EXPECT_EQ(len, 2);
  len = -1;
  EXPECT_EQ(OOP_GetObjValue(0x12345678, buf, &len), 0);
  EXPECT_EQ(len, -1);
  EXPECT_EQ(OOP_GetObjValue(0x00100200, nullptr, &len), 0);
  EXPECT_EQ(OOP_GetObjValue(0x00100200, buf, nullptr), 0);

  Bytes v(100);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(0x80 + i);
  // A value is cut at its slot: row 82 (2 bytes in a 4-byte slot), row 94
  // (2 bytes in 50); the next slot keeps its bytes.
  const Bytes next83 = Slot(0x20010200, 24), next95 = Slot(0x200D0200, 52);
  EXPECT_EQ(OOP_SetObjValue(0x20000400, v.data(), 100), 1);
  EXPECT_EQ(Slot(0x20000400, 4), Bytes(v.begin(), v.begin() + 4));
  EXPECT_EQ(Slot(0x20010200, 24), next83);
  EXPECT_EQ(OOP_SetObjValue(0x20270200, v.data(), 100), 1);
  EXPECT_EQ(Slot(0x20270200, 50), Bytes(v.begin(), v.begin() + 50));
  EXPECT_EQ(Slot(0x200D0200, 52), next95);
  // The last slot: the unused tail stays zero.
  EXPECT_EQ(OOP_SetObjValue(0x20340400, v.data(), 100), 1);
  for (int i = 4820; i < OOP_VALUE_AREA; ++i) ASSERT_EQ(g_pSCU_Ram->valueArea[i], 0) << i;

  // Get copies the object's len, not the slot.
  memset(buf, 0xEE, sizeof buf);
  EXPECT_EQ(OOP_GetObjValue(0x20000400, buf, &len), 1);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{0x80, 0x81, 0xEE}));

  // A shorter value replaces the leading bytes only.
  const uint8_t two[] = {0x11, 0x22};
  EXPECT_EQ(OOP_SetObjValue(0x00100200, two, 2), 1);
  EXPECT_EQ(Slot(0x00100200, 5), (Bytes{0x11, 0x22, 0, 0, 1}));

  const Bytes before(g_pSCU_Ram->valueArea, g_pSCU_Ram->valueArea + OOP_VALUE_AREA);
  EXPECT_EQ(OOP_SetObjValue(0x12345678, v.data(), 4), 0);
  EXPECT_EQ(OOP_SetObjValue(0x00100200, v.data(), -1), 0);
  EXPECT_EQ(OOP_SetObjValue(0x00100200, nullptr, 4), 0);
  EXPECT_EQ(OOP_SetObjValue(0x00100200, nullptr, 0), 1);
  EXPECT_EQ(Bytes(g_pSCU_Ram->valueArea, g_pSCU_Ram->valueArea + OOP_VALUE_AREA), before);
}

TEST(OopRam, NothingBeforeInitialisation) {
  uint8_t buf[68];
  int32_t len = 0;
  const uint8_t v[2] = {1, 2};
  EXPECT_EQ(g_pSCU_Ram, nullptr);
  EXPECT_EQ(OOP_FindObjValItem(0x00100200), nullptr);
  EXPECT_EQ(OOP_GetObjValue(0x00100200, buf, &len), 0);
  EXPECT_EQ(OOP_SetObjValue(0x00100200, v, 2), 0);
  EXPECT_EQ(OOP_WriteSingleToDB(0x00100200), 0);
  TestDebugRam(nullptr);  // no effect, no crash
}

// ---- Frames and answers ----------------------------------------------------

TEST(OopFrames, RequestFrameLayout) {
  const uint8_t data[] = {0xAA, 0xBB};
  uint8_t frame[OOP_AXDR_HEADER + 2];
  ASSERT_EQ(ttu::hdb::BuildFrame(1, 5, 16, 0x1234, data, 2, frame), sizeof frame);
  const Bytes expected = {0x03, 0x34, 0x12, 0x00, 0x00, 'a',  'c',  'M',  'e',  't', 'e',
                          'r',  0x00, 'd',  'a',  't',  'a',  'C',  'e',  'n',  't', 'e',
                          'r',  0x00, 0x10, 0x00, 0x05, 0x00, 0x02, 0xAA, 0xBB};
  EXPECT_EQ(Bytes(frame, frame + sizeof frame), expected);
}

TEST(OopFrames, ObjectRequestData) {
  uint8_t out[12 + 255];
  ASSERT_EQ(ttu::hdb::ReadRequest(0x20000200, out), 9u);
  EXPECT_EQ(Bytes(out, out + 9), (Bytes{0x01, 0x00, 0x00, 0x01, 0x20, 0x00, 0x02, 0x00, 0x00}));
  const uint8_t value[3] = {7, 8, 9};
  ASSERT_EQ(ttu::hdb::WriteRequest(0x20000200, value, 3, out), 15u);
  EXPECT_EQ(Bytes(out, out + 15), (Bytes{0x01, 0x00, 0x00, 0x01, 0x20, 0x00, 0x02, 0x00, 0x00,
                                         0x00, 0x03, 0x03, 7, 8, 9}));
}

TEST(OopFrames, AnswerDataIsBoundedByTheBytesReceived) {
  struct Case {
    const char *what;
    int size;
    uint8_t lengthByte;
    int expected;
  } cases[] = {
      {"empty", 0, 0, 0},
      {"28 bytes: no length byte", 28, 0, 0},
      {"29 bytes claiming 5", 29, 5, 0},
      {"5 of 11 bytes", 40, 5, 5},
      {"all 11 bytes", 40, 11, 11},
      {"claims 200, 11 came", 40, 200, 11},
      {"claims 0", 40, 0, 0},
  };
  uint8_t message[64] = {0};
  for (const Case &c : cases) {
    message[28] = c.lengthByte;
    const uint8_t *data = nullptr;
    EXPECT_EQ(ttu::hdb::AnswerData(message, c.size, &data), c.expected) << c.what;
    if (c.expected > 0) {
      EXPECT_EQ(data, message + 29) << c.what;
    }
  }
}

// One answer item: descriptor, a byte, a 16-bit number, length, value.
Bytes Item(uint32_t oad, const Bytes &value, int claimedLength = -1) {
  Bytes b = {static_cast<uint8_t>(oad >> 24), static_cast<uint8_t>(oad >> 16),
             static_cast<uint8_t>(oad >> 8), static_cast<uint8_t>(oad), 0x01, 0x00, 0x00,
             static_cast<uint8_t>(claimedLength < 0 ? value.size() : claimedLength)};
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

Bytes Answer(uint8_t count, const std::vector<Bytes> &items) {
  Bytes b = {count};
  for (const Bytes &i : items) b.insert(b.end(), i.begin(), i.end());
  return b;
}

TEST(OopFrames, ReadAnswerWalk) {
  const Bytes v2 = {0x11, 0x22}, v4 = {0xA1, 0xA2, 0xA3, 0xA4};
  const Bytes long10 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    const char *what;
    Bytes data;
    int stored;
    Bytes row82;  // first 4 bytes of the slot of 0x20000400 afterwards
    Bytes row84;  // first 4 bytes of the slot of 0x20010600 afterwards
  } cases[] = {
      {"one item", Answer(1, {Item(0x20000400, v2)}), 1, {0x11, 0x22, 0, 0}, {1, 0, 0, 0}},
      {"two items", Answer(2, {Item(0x20000400, v2), Item(0x20010600, v4)}), 2,
       {0x11, 0x22, 0, 0}, v4},
      {"unknown item skipped", Answer(2, {Item(0x12345678, v4), Item(0x20010600, v4)}), 1,
       {1, 0, 0, 0}, v4},
      {"count below the items", Answer(1, {Item(0x20000400, v2), Item(0x20010600, v4)}), 1,
       {0x11, 0x22, 0, 0}, {1, 0, 0, 0}},
      {"count above the items", Answer(5, {Item(0x20000400, v2)}), 1, {0x11, 0x22, 0, 0},
       {1, 0, 0, 0}},
      {"no items", Answer(0, {Item(0x20000400, v2)}), 0, {1, 0, 0, 0}, {1, 0, 0, 0}},
      {"value longer than the slot", Answer(1, {Item(0x20000400, long10)}), 1, {1, 2, 3, 4},
       {1, 0, 0, 0}},
      {"value length beyond the bytes", Answer(1, {Item(0x20000400, v2, 64)}), 0,
       {1, 0, 0, 0}, {1, 0, 0, 0}},
      {"second value cut off", Answer(2, {Item(0x20000400, v2), Item(0x20010600, v4, 5)}), 1,
       {0x11, 0x22, 0, 0}, {1, 0, 0, 0}},
      {"item head cut off", Bytes{1, 0x20, 0x00, 0x04, 0x00, 0x01, 0x00}, 0, {1, 0, 0, 0},
       {1, 0, 0, 0}},
      {"count only", Bytes{3}, 0, {1, 0, 0, 0}, {1, 0, 0, 0}},
      {"nothing", Bytes{}, 0, {1, 0, 0, 0}, {1, 0, 0, 0}},
  };
  ASSERT_EQ(OOP_InitScuRam(), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    memset(g_pSCU_Ram->valueArea, 0, OOP_VALUE_AREA);
    TestDebugRam(g_pSCU_Ram);
    const Bytes row83 = Slot(0x20010200, 24);
    EXPECT_EQ(ttu::hdb::StoreReadAnswer(c.data.data(), static_cast<int>(c.data.size())),
              c.stored);
    EXPECT_EQ(Slot(0x20000400, 4), c.row82);
    EXPECT_EQ(Slot(0x20010600, 4), c.row84);
    EXPECT_EQ(Slot(0x20010200, 24), row83);  // between the two: never touched
  }
}

TEST(OopFrames, TransfersWithoutTheFrameworkAreNotAnswered) {
  ASSERT_EQ(OOP_InitScuRam(), 1);
  const Bytes before(g_pSCU_Ram->valueArea, g_pSCU_Ram->valueArea + OOP_VALUE_AREA);
  EXPECT_EQ(OOP_ReadSingleFromDB(0x00100200), 0);
  EXPECT_EQ(OOP_WriteSingleToDB(0x00100200), 0);
  EXPECT_EQ(OOP_ReadEnergyBlockFromDB(), 1);
  EXPECT_EQ(OOP_WriteInsBlockToDB(), 1);
  uint8_t n = 0xEE, data[255];
  const uint8_t request[1] = {0};
  EXPECT_EQ(MQTT_AXDR_DBC_SRD(1, 5, 16, 1, request, &n, data, 100), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(MQTT_AXDR_DBC_SRD(1, 5, 16, 1, nullptr, &n, data, 100), 0);  // data missing
  EXPECT_EQ(Bytes(g_pSCU_Ram->valueArea, g_pSCU_Ram->valueArea + OOP_VALUE_AREA), before);
}

}  // namespace
