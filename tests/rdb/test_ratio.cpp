// Thresholds and ratios of 104 points: the texts as they are parsed, the
// effective ratio from constants and parameter items, and its recomputation
// for every device when a parameter changes.
#include <cmath>

#include "db104_helpers.h"

namespace rdbtest {
namespace {

TEST(Thresholds, TextsGiveTypeAddressAndNumber) {
  struct Case {
    const char *text;
    int type, addr, arg;  // addr/arg -1: left as they were (0x7777 / 77)
  } cases[] = {
      {"0", RDB104_THR_NONE, -1, -1},
      {"0.0000001%", RDB104_THR_NONE, -1, -1},
      {"5%", RDB104_THR_PERCENT, -1, -1},
      {"0.5", RDB104_THR_ABSOLUTE, -1, -1},
      {"-2", RDB104_THR_ABSOLUTE, -1, -1},
      {"5%,4001,3", RDB104_THR_PERCENT, 0x4001, 3},
      {"5,,4001,,3", RDB104_THR_ABSOLUTE, 0x4001, 3},  // empty fields do not count
      {"1,40012,300", RDB104_THR_ABSOLUTE, 0x4001, 300 & 0xFF},  // four digits; low byte
      {"7,x", RDB104_THR_ABSOLUTE, 0, -1},
      {"", 0x55, -1, -1},  // no field: nothing changes
  };
  for (const Case &c : cases) {
    uint8_t type = 0x55, arg = 77;
    uint16_t addr = 0x7777;
    GetThresholdSettingFromString(c.text, &type, &addr, &arg);
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(addr, c.addr < 0 ? 0x7777 : c.addr) << c.text;
    EXPECT_EQ(arg, c.arg < 0 ? 77 : c.arg) << c.text;
  }
  EXPECT_EQ(GetThresholdType(nullptr), RDB104_THR_NONE);
  GetThresholdSettingFromString("5%,4001,3", nullptr, nullptr, nullptr);  // nothing to write
}

TEST(Thresholds, DestinationsInsidePackedRecords) {
  T104YcItem item;
  memset(&item, 0, sizeof item);
  uint8_t *base = reinterpret_cast<uint8_t *>(&item);
  GetThresholdSettingFromString("5%,ABCD,9", base + offsetof(T104YcItem, thrType),
                                reinterpret_cast<uint16_t *>(base + offsetof(T104YcItem, thrAddr)),
                                base + offsetof(T104YcItem, thrArg));
  EXPECT_EQ(+item.thrType, RDB104_THR_PERCENT);
  EXPECT_EQ(+item.thrAddr, 0xABCD);
  EXPECT_EQ(+item.thrArg, 9);
}

TEST(Ratios, TextsGiveTheirReferences) {
  struct Case {
    const char *text;
    int numSet, numAddr;
    float numFactor;
    int denSet, denAddr;
    float denFactor;
  } cases[] = {
      {"200", 0, 0, 0, 0, 0, 0},
      {"1,@8001", 1, 0x8001, 1, 0, 0, 0},
      {"1,100,5", 1, 0, 100, 1, 0, 5},
      {"1,,@8002", 1, 0x8002, 1, 0, 0, 0},
      {"1,2.5,@8003,9", 1, 0, 2.5f, 1, 0x8003, 1},
      {"1,@", 1, 0, 1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    TRatioRef num{9, 0, 9}, den{9, 0, 9};
    GetRatioSettingFromString(c.text, &num, &den);
    EXPECT_EQ(+num.set, c.numSet) << c.text;
    EXPECT_EQ(+den.set, c.denSet) << c.text;
    if (c.numSet) {
      EXPECT_EQ(+num.paramAddr, c.numAddr) << c.text;
      EXPECT_FLOAT_EQ(num.factor, c.numFactor) << c.text;
    }
    if (c.denSet) {
      EXPECT_EQ(+den.paramAddr, c.denAddr) << c.text;
      EXPECT_FLOAT_EQ(den.factor, c.denFactor) << c.text;
    }
  }
  // Without "@" the address is kept.
  TRatioRef r{0, 0x1234, 0};
  GetRefArg("3", &r);
  EXPECT_EQ(+r.set, 1);
  EXPECT_EQ(+r.paramAddr, 0x1234);
  EXPECT_FLOAT_EQ(r.factor, 3);
}

// A database with parameters at 0x8001 (600), 0x8002 (0) and 0x8003 (-5).
class RealRatio : public testing::Test {
 protected:
  void SetUp() override {
    Station s;
    s.devices = {Dev(1), Dev(2)};
    s.params = {Param(0x8001, 1, "CT", "600"), Param(0x8002, 1, "zero", "0"),
                Param(0x8003, 2, "negative", "-5")};
    s.yc = {Yc(0x4001, 1, "Ia", "1,@8001"), Yc(0x4002, 2, "Ib", "2,@8001,100"),
            Yc(0x4003, 2, "Uc", "200"), Yc(0x4004, 1, "zeroDen", "3,1,0")};
    s.ym = {Ym(0x6401, 2, "E", "1,@8001")};
    ASSERT_TRUE(Load(s, db));
  }
  T104Db db{};
};

TEST_F(RealRatio, ConstantsAndParametersScaleTheRatio) {
  auto ratio = [&](const char *text, float x) {
    TRatioRef num{}, den{};
    GetRatioSettingFromString(text, &num, &den);
    return GetRealRatioValue(&db, num, den, x);
  };
  struct Case {
    const char *text;
    float x, expected;
  } cases[] = {
      {"200", 200, 200},
      {"1,@8001", 1, 600},
      {"1,@8002", 1, 1},       // a parameter of 0 changes nothing
      {"1,@8003", 1, 1},       // nor does one below 0
      {"1,@9999", 4, 4},       // nor an address no parameter has
      {"1,100,5", 1, 20},
      {"1,,@8001", 2, 1200},
      {"1,1,@8001", 1200, 2},
      {"1,1,0", 7, 7},         // a zero divisor leaves the value (no infinity)
      {"1,1,0.000001", 7, 7},
      {"1,1,-2", 7, -3.5f},
      {"1,0", 7, 0},           // a zero multiplier is a plain product
  };
  for (const Case &c : cases) {
    const float got = ratio(c.text, c.x);
    EXPECT_TRUE(std::isfinite(got)) << c.text;
    EXPECT_FLOAT_EQ(got, c.expected) << c.text;
  }
  TRatioRef num{}, den{};
  GetRatioSettingFromString("1,@8001", &num, &den);
  EXPECT_FLOAT_EQ(GetRealRatioValue(nullptr, num, den, 3), 3);  // no database: no parameter
}

TEST_F(RealRatio, PointsStartWithTheirRatioAndFollowTheParameter) {
  T104YcItem *ia = RDB104_GetYcItemByTag(&db, 1, "Ia");
  T104YcItem *ib = RDB104_GetYcItemByTag(&db, 2, "Ib");
  T104YcItem *uc = RDB104_GetYcItemByTag(&db, 2, "Uc");
  T104YmItem *e = RDB104_GetYmItemByTag(&db, 2, "E");
  ASSERT_TRUE(ia && ib && uc && e);
  EXPECT_FLOAT_EQ(ia->realRatio, 1);  // the ratio itself until computed
  EXPECT_FLOAT_EQ(ib->realRatio, 2);
  EXPECT_FLOAT_EQ(uc->realRatio, 200);

  EXPECT_FLOAT_EQ(GetYcRealRatioValue(&db, ia), 600);
  EXPECT_FLOAT_EQ(ia->realRatio, 600);
  EXPECT_FLOAT_EQ(GetYcRealRatioValue(&db, RDB104_GetYcItemByTag(&db, 1, "zeroDen")), 3);

  // A parameter of device 1 changed at run time: asking for device 2 (or 1)
  // recomputes the points of every device that refer to it.
  CopyTerminated(RDB104_GetParamItemByAddr(&db, 0x8001)->val, "50");
  const float last = RDB104_UpdateRealRadio(&db, 2, -1);
  EXPECT_FLOAT_EQ(ia->realRatio, 50);
  EXPECT_FLOAT_EQ(ib->realRatio, 1);  // 2 x 50 / 100
  EXPECT_FLOAT_EQ(e->realRatio, 50);
  EXPECT_FLOAT_EQ(uc->realRatio, 200);  // no reference: not recomputed
  EXPECT_FLOAT_EQ(last, 50);  // the counter, computed last

  // A device number no device has changes nothing.
  CopyTerminated(RDB104_GetParamItemByAddr(&db, 0x8001)->val, "7");
  EXPECT_FLOAT_EQ(RDB104_UpdateRealRadio(&db, 9, 1.25f), 1.25f);
  EXPECT_FLOAT_EQ(ia->realRatio, 50);
  EXPECT_FLOAT_EQ(RDB104_UpdateRealRadio(nullptr, 1, 2.5f), 2.5f);
  EXPECT_FLOAT_EQ(GetYcRealRatioValue(&db, nullptr), 0);
}

}  // namespace
}  // namespace rdbtest
