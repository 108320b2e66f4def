// Point access by key: storage formats in both directions, the status bits
// of the setters, telesignal changes and their SOE records, settings and
// their text helpers, the data-type table, and the record layouts.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

#include "rdb_helpers.h"

namespace rdbtest {
namespace {

// One instance (devNo 1, instNo 1) of the given points.
class Points : public testing::Test {
 protected:
  // Replaces the whole database, so item pointers fetched before the call no longer refer to the
  // items that lookups find. It returns void because ASSERT_EQ can only be used in such functions.
  void Make(const std::vector<Point> &points, const std::vector<Setting> &settings = {}) {
    RDB_CreateLocalDB(1);
    const std::string pf = dir.File("points.json", PointsJson(points));
    const std::string sf = dir.File("settings.json", SettingsJson(settings));
    ASSERT_EQ(RDB_CreateDevInst(&g_localDB.items[0], 1, 1, "meter", "meter_1", pf.c_str(),
                                sf.c_str()),
              0);
  }
  // Gives null for an id that Make did not create. The tests dereference the result directly, so
  // they pass only ids they have made, or check for null first.
  static TYcItem *Yc(int id) { return RTDB_GetYcItemPtrByID(1, 1, static_cast<int16_t>(id), 0); }
  static TYxItem *Yx(int id) { return RTDB_GetYxItemPtrByID(1, 1, static_cast<int16_t>(id), 0); }

  ScratchDir dir;
};

// Copies the bytes instead of casting the pointer, because raw lies at offset 98 and is not
// aligned for 4- or 8-byte types. T must match the item's valueType, or the bytes are read as the
// wrong number.
template <class T>
T RawAs(const TYcItem *item) {
  T v;
  memcpy(&v, item->raw, sizeof v);
  return v;
}

// The integer formats store the value times g_fDotMultArray[dotIndex], and reading undoes the
// factor. With dotIndex 2, 12.345 becomes 1234.5, is stored as 1234 and reads back as 12.34. The
// product is a float32: 1234.5 * 1e6 should be 1234500000, but float32 steps by 128 there, so
// 1234499968 is stored.
TEST_F(Points, StorageFormatsWrittenAndReadBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int valueType, dotIndex;
    float v;
    long long raw;  // the integer stored (integer formats)
    // Also a float32, so the saturated 2147483647 reads back as 2147483648, the nearest value that
    // type can hold.
    float readBack;
  } cases[] = {
      {1, 2, 12.345f, 1234, 12.34f},     // hundredths, truncated toward zero
      {1, 8, 1500.0f, 15, 1500.0f},      // hundreds: the float product is exactly 15
      {1, 1, -7.25f, -72, -7.2f},
      {1, 0, 1e20f, INT32_MAX, 2147483648.0f},  // saturated
      {1, 0, -1e20f, INT32_MIN, -2147483648.0f},
      {1, 3, nan, 0, 0.0f},              // NaN gives 0
      {2, 0, -5.0f, 0, 0.0f},            // unsigned: saturated at 0
      {2, 2, 3.5f, 350, 3.5f},
      {4, 6, 1234.5f, 1234499968, 1234.5f},  // the float32 product, rounded
      {4, 0, -1e30f, INT64_MIN, -9.223372e18f},
      {5, 1, 25.5f, 255, 25.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.valueType << " dot " << c.dotIndex << " v "
                                    << c.v);
    // Format and dotIndex come from the point file, so each case needs an instance of its own. The
    // first case gives "0,1,0,2,1".
    Make({{"0,1,0," + std::to_string(c.dotIndex) + "," + std::to_string(c.valueType), "p"}});
    RTDB_SetYcValueByID(1, 1, 1, 0, c.v);
    long long raw = 0;
    // The stored width depends on the format: 1 and 2 take four bytes, 4 and 5 take eight. Reading
    // at the wrong width would mix in bytes that are not part of the number.
    switch (c.valueType) {
      case 1: raw = RawAs<int32_t>(Yc(1)); break;
      case 2: raw = RawAs<uint32_t>(Yc(1)); break;
      case 4: raw = RawAs<int64_t>(Yc(1)); break;
      case 5: raw = static_cast<long long>(RawAs<uint64_t>(Yc(1))); break;
    }
    EXPECT_EQ(raw, c.raw);
    EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 1, 0), c.readBack);
  }
}

TEST_F(Points, FormatsThatAreNotConverted) {
  // Float, double and text keep the value; date and time formats, codes
  // above 9 and a dotIndex above 12 neither write raw nor read from it.
  Make({{"0,1,0,0,0", "f"}, {"0,2,0,0,3", "d"}, {"0,3,0,0,9", "t"}, {"0,4,0,0,6", "dt"},
        {"0,5,0,0,7", "date"}, {"0,6,0,0,8", "time"}, {"0,7,0,0,10", "x"}, {"0,8,0,13,1", "dot13"},
        {"0,9,0,255,4", "dot255"}});
  for (int id = 1; id <= 9; ++id) {
    // A pattern other than zero shows whether raw was written at all. It also proves that the text
    // format writes its own terminator, since no zero byte is left in the field.
    memset(Yc(id)->raw, 0x5A, sizeof Yc(id)->raw);
    RTDB_SetYcValueByID(1, 1, static_cast<int16_t>(id), 0, 12.345f);
  }
  EXPECT_FLOAT_EQ(RawAs<float>(Yc(1)), 12.345f);
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 1, 0), 12.345f);
  // The double holds the widened float32, not the closer double of 12.345, so the expected value
  // takes the same detour.
  EXPECT_DOUBLE_EQ(RawAs<double>(Yc(2)), static_cast<double>(12.345f));
  EXPECT_STREQ(reinterpret_cast<const char *>(Yc(3)->raw), "12.345");
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 3, 0), 12.345f);
  for (int id = 4; id <= 9; ++id) {
    SCOPED_TRACE(id);
    for (uint8_t b : Yc(id)->raw) ASSERT_EQ(b, 0x5A);
    // The getter decodes raw and does not return the value field: it answers 0 here, although the
    // next check finds 12.345 in value.
    EXPECT_EQ(RTDB_GetYcValueByID(1, 1, static_cast<int16_t>(id), 0), 0.0f);
    EXPECT_FLOAT_EQ(Yc(id)->value, 12.345f);
  }
  EXPECT_EQ(RTDB_GetYcValueByID(1, 1, 99, 0), 0.0f);  // not found
}

// RTDB_SetYcValueByIDExtData works the other way round from the plain setter: the caller hands
// over raw bytes in the item's own format, and the value is derived from them.
TEST_F(Points, RawDataSetsTheValue) {
  Make({{"0,1,0,0,0", "f"}, {"0,2,0,1,1", "i"}, {"0,3,0,0,9", "t"}, {"0,4,0,0,6", "dt"}});
  uint8_t data[64] = {};
  const float f = 42.5f;
  memcpy(data, &f, sizeof f);
  RTDB_SetYcValueByIDExtData(1, 1, 1, 0, data);
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 1, 0), 42.5f);

  memset(data, 0, sizeof data);
  const int32_t i = 1234;
  memcpy(data, &i, sizeof i);
  RTDB_SetYcValueByIDExtData(1, 1, 2, 0, data);
  // The item has dotIndex 1, so the raw integer 1234 stands for 1234 / 10 = 123.4.
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 2, 0), 123.4f);
  EXPECT_EQ(+Yc(2)->status, RDB_STATUS_UPDATED | RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE);

  // A text that fills all 64 bytes is read within them.
  memset(data, '1', sizeof data);
  RTDB_SetYcValueByIDExtData(1, 1, 3, 0, data);
  EXPECT_TRUE(std::isinf(RTDB_GetYcValueByID(1, 1, 3, 0)));  // 1.1e63 is beyond float32

  // A date keeps the value; a new date counts as a change, the same one not.
  Yc(4)->value = 3.0f;
  memset(data, 0, sizeof data);
  const uint16_t year = 2021;
  memcpy(data, &year, 2);
  data[2] = 3, data[3] = 4, data[5] = 5, data[6] = 6, data[7] = 7;
  RTDB_SetYcValueByIDExtData(1, 1, 4, 0, data);
  EXPECT_FLOAT_EQ(+Yc(4)->value, 3.0f);
  EXPECT_EQ(+Yc(4)->status, RDB_STATUS_UPDATED | RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE);
  // The setters only add bits, so the status is cleared to see what the second, identical date
  // sets by itself.
  Yc(4)->status = 0;
  RTDB_SetYcValueByIDExtData(1, 1, 4, 0, data);
  EXPECT_EQ(+Yc(4)->status, RDB_STATUS_UPDATED);
}

// Every set that finds its item marks it updated. The deadzone bit needs a difference strictly
// greater than the deadzone, in either direction: 10 to 10.5 passes 0.2 but not 1, and 5 to 5 does
// not pass 0. The changed bit has a small tolerance of its own, so 0.1 to 0.1000001 passes a
// deadzone of 0 without counting as changed.
TEST_F(Points, StatusBitsOfATelemetrySet) {
  struct Case {
    float from, to, deadzone;
    uint8_t status;
  } cases[] = {
      {10.0f, 10.0000001f, 1.0f, RDB_STATUS_UPDATED},  // the same float32
      {10.0f, 10.5f, 1.0f, RDB_STATUS_UPDATED | RDB_STATUS_CHANGED},
      {10.0f, 10.5f, 0.2f, RDB_STATUS_UPDATED | RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE},
      {10.0f, 9.0f, 0.0f, RDB_STATUS_UPDATED | RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE},
      {0.1f, 0.1000001f, 0.0f, RDB_STATUS_UPDATED | RDB_STATUS_DEADZONE},
      {5.0f, 5.0f, 0.0f, RDB_STATUS_UPDATED},
  };
  Make(YcPoints(1, 1));
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " dz " << c.deadzone);
    TYcItem *it = Yc(1);
    it->deadzone = c.deadzone;
    RTDB_SetYcValueByID(1, 1, 1, 0, c.from);
    // Setting the start value raises bits too; without this reset they would hide what the second
    // set does.
    it->status = 0;
    RTDB_SetYcValueByID(1, 1, 1, 0, c.to);
    EXPECT_EQ(+it->status, +c.status);
    EXPECT_FLOAT_EQ(+it->prevValue, c.from);
    EXPECT_FLOAT_EQ(+it->value, c.to);
  }
  // Bits are only ever added by the setters.
  TYcItem *it = Yc(1);
  // The last case left the value at 5, so the first set to 1 raises all three bits. The second
  // changes nothing and only adds the updated bit, and the other two must survive it.
  it->deadzone = 0.0f;
  RTDB_SetYcValueByID(1, 1, 1, 0, 1.0f);
  RTDB_SetYcValueByID(1, 1, 1, 0, 1.0f);
  EXPECT_EQ(+it->status, RDB_STATUS_UPDATED | RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE);
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // updateSecond counts the seconds since local midnight, so 01:02:03 is 3723. The tolerance of 2
  // covers the time that passes between the set and this reading.
  const int sod = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  EXPECT_LE(std::abs(+it->updateSecond - sod), 2);
}

TEST_F(Points, ItemOverwriteAndCopies) {
  Make(YcPoints(1, 2));
  TYcItem copy;
  ASSERT_EQ(RTDB_GetYcItemByID(1, 1, 2, 0, &copy), 1);
  EXPECT_EQ(Text(copy.name), "yc2");
  EXPECT_EQ(RTDB_GetYcItemByID(1, 1, 3, 0, &copy), 0);
  EXPECT_EQ(RTDB_GetYcItemByID(1, 2, 1, 0, &copy), 0);

  RTDB_SetYcValueByID(1, 1, 2, 0, 9.0f);
  ASSERT_EQ(RTDB_GetYcItemByID(1, 1, 2, 0, &copy), 1);
  // Only value is edited; the raw bytes in the copy remain as fetched after the set to 9. Reading
  // 77 afterwards shows that the overwrite goes by value and not by the raw bytes that came with
  // it.
  copy.value = 77.0f;
  copy.status = RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE;
  RTDB_SetYcItemByID(1, 1, 2, 0, &copy);
  EXPECT_FLOAT_EQ(RTDB_GetYcValueByID(1, 1, 2, 0), 77.0f);
  EXPECT_EQ(+Yc(2)->status, RDB_STATUS_UPDATED);  // an overwrite clears the change bits
  // Source and destination are the same memory here, and the item must come through intact.
  RTDB_SetYcItemByID(1, 1, 2, 0, Yc(2));         // from the item itself
  EXPECT_EQ(Text(Yc(2)->name), "yc2");
}

// A reader of the DI_EVT queue, opened once the queues exist (receiving
// mode: no forwarding task takes the records).
uint16_t SoeReader() {
  // EXPECT_EQ is used because a fatal assertion cannot stand in a function that returns a value.
  EXPECT_EQ(RDB_SOE_Init(1), 1);
  return RTDB_SOE_OpenDatabase("TEST");
}

// An SOE record is raised only when the state really changes and the last argument of
// RTDB_SetYxValueByID2 asks for it. The steps build on each other: 0 to 0 is no change, 0 to 1
// goes through the setter without SOE, and 1 to 0 raises the single record.
TEST_F(Points, TelesignalChangeRaisesOneSoe) {
  Make(YxPoints(1, 2));
  const uint16_t reader = SoeReader();
  TYxItem *yx = Yx(2);

  RTDB_SetYxValueByID2(1, 1, 2, 0, 0, 1);  // the present state: no change, no SOE
  EXPECT_EQ(+yx->status, RDB_STATUS_UPDATED);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_DI_EVT), 0);

  RTDB_SetYxValueByID(1, 1, 2, 0, 1);  // a change without SOE
  EXPECT_EQ(+yx->status, RDB_STATUS_UPDATED | RDB_STATUS_CHANGED);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_DI_EVT), 0);
  EXPECT_GT(+yx->changeSec, 0);

  OslClock before;
  Osl_Get_Real_Clock(&before);
  RTDB_SetYxValueByID2(1, 1, 2, 0, 0, 1);
  EXPECT_EQ(+yx->prevValue, 1);
  EXPECT_EQ(RTDB_GetYxValueByID(1, 1, 2, 0), 0);
  // Exactly one record: neither the repeated state nor the silent change before it may have left
  // one in the queue.
  ASSERT_EQ(RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_DI_EVT), 1);
  TSoe soe;
  // Reading takes the record off this reader's unread count, which the last check of the test
  // needs to find 0.
  ASSERT_EQ(RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_DI_EVT, &soe), 1);
  EXPECT_EQ(+soe.kind, SOE_KIND_DI_EVT);
  // The record carries the instance's dev text and the point's name, not the numeric keys used for
  // the set.
  EXPECT_EQ(Text(soe.dev), "meter_1");
  EXPECT_EQ(Text(soe.name), "yx2");
  EXPECT_EQ(+soe.value, 0);
  EXPECT_EQ(+soe.clock.year, +before.year);
  EXPECT_EQ(+soe.clock.day, +before.day);

  RTDB_SetYxValueByID2(1, 1, 9, 0, 1, 1);  // not found: nothing
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_DI_EVT), 0);
}

// Settings are kept as text, and the typed getters and setters convert on each call. The fields
// given here are id, name, value, data type and unit.
TEST_F(Points, SettingsAndTheirTexts) {
  Make({}, {{"1", "ratio", "1.5", "Float", "A"}, {"2", "mode", "3", "int32", ""},
            {"3", "label", "abc", "real", ""}});
  char text[64];
  ASSERT_EQ(RTDB_GetSettingValueString(1, 1, 1, text), 1);
  EXPECT_STREQ(text, "1.5");
  TSettingItem item;
  ASSERT_EQ(RTDB_GetSettingItem(1, 1, 3, &item), 1);
  EXPECT_EQ(+item.dataType, 10);  // unknown type names give "String"
  EXPECT_EQ(RTDB_GetSettingValueString(1, 1, 4, text), 0);
  EXPECT_EQ(RTDB_GetSettingValueString(2, 1, 1, text), 0);

  // Preset to a value the call must replace, so that an untouched output cannot pass as flag 0.
  uint8_t flag = 0xFF;
  ASSERT_EQ(RTDB_GetSettingFlag(1, 1, 1, &flag), 1);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(RTDB_SetSettingValueFloat(1, 1, 1, 2.5f), 1);
  ASSERT_EQ(RTDB_GetSettingValueString(1, 1, 1, text), 1);
  // The float setter writes six decimals. The integer getter then reads the same text and drops
  // the fraction, giving 2.
  EXPECT_STREQ(text, "2.500000");
  int32_t i = 0;
  ASSERT_EQ(RTDB_GetSettingValueInt32(1, 1, 1, &i), 1);
  EXPECT_EQ(i, 2);
  float f = 0;
  ASSERT_EQ(RTDB_GetSettingValueFloat(1, 1, 1, &f), 1);
  EXPECT_FLOAT_EQ(f, 2.5f);
  ASSERT_EQ(RTDB_GetSettingFlag(1, 1, 1, &flag), 1);
  // Setting a value through one of the setters marks the setting as locally changed; it was 0
  // after loading.
  EXPECT_EQ(flag, RDB_SETTING_LOCAL);

  // Large values are not cut; integers beyond the range saturate.
  ASSERT_EQ(RTDB_SetSettingValueFloat(1, 1, 2, -FLT_MAX), 1);
  ASSERT_EQ(RTDB_GetSettingValueString(1, 1, 2, text), 1);
  // This is the longest text a finite float can give: sign, 39 digits, point and 6 decimals make
  // 47 characters, which fits the 64-byte buffer. As no digit is lost, it reads back exactly.
  EXPECT_EQ(std::string(text), "-340282346638528859811704183484516925440.000000");
  ASSERT_EQ(RTDB_GetSettingValueFloat(1, 1, 2, &f), 1);
  EXPECT_EQ(f, -FLT_MAX);
  ASSERT_EQ(RTDB_SetSettingValueString(1, 1, 2, "99999999999"), 1);
  ASSERT_EQ(RTDB_GetSettingValueInt32(1, 1, 2, &i), 1);
  EXPECT_EQ(i, INT32_MAX);
  ASSERT_EQ(RTDB_SetSettingValueInt32(1, 1, 2, INT32_MIN), 1);
  ASSERT_EQ(RTDB_GetSettingValueInt32(1, 1, 2, &i), 1);
  EXPECT_EQ(i, INT32_MIN);

  // A text longer than the field is cut and terminated.
  ASSERT_EQ(RTDB_SetSettingValueString(1, 1, 3, std::string(100, 'x').c_str()), 1);
  ASSERT_EQ(RTDB_GetSettingValueString(1, 1, 3, text), 1);
  EXPECT_EQ(std::string(text), std::string(63, 'x'));

  // Clears the flag that the string setter above has raised, so the 1 found below can only come
  // from the overwriting item.
  ASSERT_EQ(RTDB_SetSettingFlag(1, 1, 3, 0), 1);
  item.flag = 1;
  ASSERT_EQ(RTDB_SetSettingItem(1, 1, 3, &item), 1);
  ASSERT_EQ(RTDB_GetSettingFlag(1, 1, 3, &flag), 1);
  EXPECT_EQ(flag, 1);  // from the source
  EXPECT_EQ(RTDB_SetSettingValueString(1, 1, 9, "1"), 0);
}

// Names are matched without regard to case, and unknown, empty or null names fall back to 10, the
// string type.
TEST(DataTypes, TableLookups) {
  struct {
    const char *text;
    int type;
  } fromString[] = {{"Float", 8}, {"float", 8}, {"real", 10}, {"bool", 0}, {"Boolean", 0},
                    {"hex", 11},  {"Ulong", 7}, {"", 10}};
  for (const auto &c : fromString) EXPECT_EQ(GetDataTypeFromString(c.text), c.type) << c.text;
  EXPECT_EQ(GetDataTypeFromString(nullptr), 10);
  EXPECT_STREQ(GetDataType104String(0), "Tiny");
  EXPECT_STREQ(GetDataType104String(8), "Float");
  EXPECT_STREQ(GetDataType104String(12), "");
  EXPECT_STREQ(GetDataType104String(0x108), "Float");  // the low byte counts
  // This function has a numbering of its own: "String" is 4 here, while the code from
  // GetDataTypeFromString is 10.
  EXPECT_STREQ(Get104DataTypeString(4), "String");
  EXPECT_STREQ(Get104DataTypeString(1), "Boolean");
  EXPECT_STREQ(Get104DataTypeString(0), "");
  EXPECT_EQ(g_nDataTypeArrayCount, 13);
  // Indexes 0 to 6 multiply by 1 up to 1e6, and 7 to 12 by 0.1 down to 1e-6. Index 8 is therefore
  // 0.01, which stores 1500 as 15.
  const float mult[] = {1, 10, 100, 1000, 1e4f, 1e5f, 1e6f, 0.1f, 0.01f, 0.001f, 1e-4f, 1e-5f, 1e-6f};
  for (int i = 0; i <= RDB_DOT_INDEX_MAX; ++i) EXPECT_FLOAT_EQ(g_fDotMultArray[i], mult[i]) << i;
}

// Field order and widths are part of the interface (sizes are pinned in
// the header; these pin where the fields lie).
TEST(Layout, FieldOffsets) {
  EXPECT_EQ(offsetof(TYcItem, id), 68u);
  EXPECT_EQ(offsetof(TYcItem, valueType), 70u);
  EXPECT_EQ(offsetof(TYcItem, prevValue), 72u);
  EXPECT_EQ(offsetof(TYcItem, updateSecond), 84u);
  EXPECT_EQ(offsetof(TYcItem, attr), 96u);
  // Not a multiple of 4, so numbers in raw have to be copied out with memcpy.
  EXPECT_EQ(offsetof(TYcItem, raw), 98u);
  EXPECT_EQ(offsetof(TYxItem, prevValue), 70u);
  EXPECT_EQ(offsetof(TYxItem, updateSecond), 77u);
  EXPECT_EQ(offsetof(TYxItem, status), 90u);
  EXPECT_EQ(offsetof(TSettingItem, flag), 7u);
  EXPECT_EQ(offsetof(TSettingItem, val), 72u);
  EXPECT_EQ(offsetof(TDevInst, devNo), 128u);
  EXPECT_EQ(offsetof(TDevInst, ycCount), 140u);
  EXPECT_EQ(offsetof(TDevInst, ycItems), 144u);
  // Two table pointers lie before this field, so its offset depends on the platform: 168 with
  // 8-byte pointers, 160 with 4-byte ones.
  EXPECT_EQ(offsetof(TDevInst, settingItems), 152u + 2 * sizeof(void *));
}

}  // namespace
}  // namespace rdbtest
