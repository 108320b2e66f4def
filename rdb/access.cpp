// Point access by key: the RTDB_ getters and setters of telemetry,
// telesignal and setting items, with the status bits the setters leave for
// the uploads and the SOE record a telesignal change raises.
#include <sys/time.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rdb/items.h"
#include "rdb/point_index.h"
#include "rdb/storage.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::rdb {
namespace {

// Compared as double against the absolute step. From magnitude 16 upward neighbouring floats lie
// more than 0.000001 apart, so there each differing value counts as changed; near zero smaller
// steps are ignored.
constexpr double kChangeEpsilon = 1e-6;
constexpr uint8_t kChangeBits = RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE;

// Wide enough for "%f" of any float32 (FLT_MAX takes 46 characters) and for
// every text a setting holds.
constexpr size_t kSettingText = sizeof(TSettingItem::val) + 1;

// The bit is OR-ed in, so change bits left by earlier samples stay set until something else clears
// them.
void MarkUpdated(TYcItem &item, int32_t second) {
  item.updateSecond = second;
  item.status = static_cast<uint8_t>(item.status | RDB_STATUS_UPDATED);
}

// A new sample: the change bits compare it with the one before.
void Sample(TYcItem &item, float v) {
  // The old value must be read before item.value is overwritten, since both change tests below
  // measure the step from it.
  const int32_t second = SecondsOfDay();
  const float prev = item.value;
  item.prevValue = prev;
  item.value = v;
  MarkUpdated(item, second);
  // With a NaN on either side d is NaN, both comparisons below are false and neither change bit is
  // added.
  const float d = std::fabs(v - prev);
  uint8_t status = item.status;
  if (static_cast<double>(d) > kChangeEpsilon) status |= RDB_STATUS_CHANGED;
  // The step is taken from the previous sample, not from the last one that set the bit. With a
  // deadzone of 0.5, going 10.0, 10.3, 10.6 sets CHANGED twice but never DEADZONE. A step equal to
  // the deadzone does not set it either.
  if (item.deadzone < d) status |= RDB_STATUS_DEADZONE;
  item.status = status;
}

// Copies a record over a live item (the source may be the item itself) and
// tells the index when the item's id changed.
template <class Item>
void Overwrite(Item *item, const Item *src) {
  // Saved first because the copy replaces the id. When source and item are the same record the ids
  // match and the index is not told.
  const int16_t id = item->id;
  std::memmove(item, src, sizeof *item);
  if (item->id != id) TablesChanged();
}

}  // namespace

// Both representations have to be written: YcValue answers from item.value for float items but
// decodes the raw bytes for the other types.
void SetYcValue(TYcItem &item, float v) {
  Sample(item, v);
  WriteRaw(item, v);
}

// Formats that hold no value keep it; their raw counts as changed when it
// differs from before.
void SetYcRaw(TYcItem &item, const void *data) {
  // data must supply sizeof item.raw readable bytes whatever the item's value type. The old bytes
  // are saved because the copy destroys them and the fallback below compares against them.
  uint8_t before[sizeof item.raw];
  std::memcpy(before, item.raw, sizeof before);
  std::memcpy(item.raw, data, sizeof item.raw);
  // Decodes the bytes just copied, so the copy has to come first. Raw already holds the new sample
  // here, which is why only Sample runs and nothing is written back.
  if (const std::optional<float> v = ValueInRaw(item)) {
    Sample(item, *v);
    return;
  }
  // No number can be decoded, so value stays and prevValue is set equal to it, leaving no apparent
  // step between the two.
  item.prevValue = item.value;
  MarkUpdated(item, SecondsOfDay());
  // A deadzone cannot be applied without a number, so one differing byte sets both change bits.
  if (std::memcmp(before, item.raw, sizeof before) != 0)
    item.status = static_cast<uint8_t>(item.status | kChangeBits);
}

float YcValue(const TYcItem &item) {
  if (item.valueType == RDB_VT_FLOAT) return item.value;
  return ValueInRaw(item).value_or(0.0f);
}

// Each call refreshes the update time and UPDATED; the change time, CHANGED and the optional SOE
// record follow only when the value differs.
void SetYxValue(const TDevInst &inst, TYxItem &item, uint8_t v, bool makeSoe) {
  const int32_t second = SecondsOfDay();
  item.prevValue = item.value;
  item.value = v;
  item.updateSecond = second;
  item.status = static_cast<uint8_t>(item.status | RDB_STATUS_UPDATED);
  // prevValue already holds the old value at this point. After 0, 1, 1 the last call returns here
  // with prevValue at 1, and a CHANGED bit from the second call remains set.
  if (v == item.prevValue) return;
  item.status = static_cast<uint8_t>(item.status | RDB_STATUS_CHANGED);
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  item.changeSec = static_cast<int32_t>(tv.tv_sec);
  item.changeUsec = static_cast<int32_t>(tv.tv_usec);
  if (!makeSoe) return;
  TSoe soe;
  // Zeroes the fields that are not assigned below.
  std::memset(&soe, 0, sizeof soe);
  soe.kind = SOE_KIND_DI_EVT;
  OslClock clock;
  Osl_Get_Real_Clock(&clock);
  soe.clock = clock;
  CopyTerminated(soe.dev, inst.dev);
  CopyTerminated(soe.name, item.name);
  soe.value = v;
  RTDB_SOE_AddSoeItem(&soe);
}

}  // namespace ttu::rdb

using ttu::rdb::FindSetting;
using ttu::rdb::FindYc;
using ttu::rdb::FindYx;

extern "C" {

// ---- Telemetry --------------------------------------------------------------

TTU_API int32_t RTDB_GetYcItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t,
                                   TYcItem *dest) {
  const auto f = FindYc(devNo, instNo, id);
  if (!f || !dest) return 0;
  std::memmove(dest, f.item, sizeof *dest);
  return 1;
}

// An unknown point gives 0.0, the same as a point whose value is 0; RTDB_GetYcItemByID tells the
// two apart by its result.
TTU_API float RTDB_GetYcValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t) {
  const auto f = FindYc(devNo, instNo, id);
  return f ? ttu::rdb::YcValue(*f.item) : 0.0f;
}

TTU_API void RTDB_SetYcValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t, float value) {
  if (const auto f = FindYc(devNo, instNo, id)) ttu::rdb::SetYcValue(*f.item, value);
}

TTU_API void RTDB_SetYcValueByIDExtData(int16_t devNo, int16_t instNo, int16_t id, int16_t,
                                        const void *data) {
  const auto f = FindYc(devNo, instNo, id);
  if (f && data) ttu::rdb::SetYcRaw(*f.item, data);
}

TTU_API void RTDB_SetYcItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t,
                                const TYcItem *src) {
  const auto f = FindYc(devNo, instNo, id);
  if (!f || !src) return;
  ttu::rdb::Overwrite(f.item, src);
  // Replaces the status copied from src, so change bits are dropped. Sample is not run: prevValue
  // and updateSecond are whatever src carried.
  f.item->status = RDB_STATUS_UPDATED;
}

// Hands out the live record; writes through it bypass the status bits and the index notice.
TTU_API TYcItem *RTDB_GetYcItemPtrByID(int16_t devNo, int16_t instNo, int16_t id, int16_t) {
  return FindYc(devNo, instNo, id).item;
}

// ---- Telesignals ------------------------------------------------------------

TTU_API int32_t RTDB_GetYxItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t,
                                   TYxItem *dest) {
  const auto f = FindYx(devNo, instNo, id);
  if (!f || !dest) return 0;
  std::memmove(dest, f.item, sizeof *dest);
  return 1;
}

TTU_API int32_t RTDB_GetYxValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t) {
  const auto f = FindYx(devNo, instNo, id);
  return f ? f.item->value : 0;
}

// Any nonzero makeSoe requests an SOE record, which is still raised only if the value changes.
TTU_API void RTDB_SetYxValueByID2(int16_t devNo, int16_t instNo, int16_t id, int16_t,
                                  uint8_t value, int32_t makeSoe) {
  if (const auto f = FindYx(devNo, instNo, id))
    ttu::rdb::SetYxValue(*f.inst, *f.item, value, makeSoe != 0);
}

TTU_API void RTDB_SetYxValueByID(int16_t devNo, int16_t instNo, int16_t id, int16_t reserved,
                                 uint8_t value) {
  RTDB_SetYxValueByID2(devNo, instNo, id, reserved, value, 0);
}

TTU_API void RTDB_SetYxItemByID(int16_t devNo, int16_t instNo, int16_t id, int16_t,
                                const TYxItem *src) {
  const auto f = FindYx(devNo, instNo, id);
  if (!f || !src) return;
  ttu::rdb::Overwrite(f.item, src);
  // No comparison with the old value is made, so replacing the item neither sets CHANGED nor
  // raises an SOE record.
  f.item->status = RDB_STATUS_UPDATED;
}

TTU_API TYxItem *RTDB_GetYxItemPtrByID(int16_t devNo, int16_t instNo, int16_t id, int16_t) {
  return FindYx(devNo, instNo, id).item;
}

// ---- Settings ---------------------------------------------------------------

TTU_API int32_t RTDB_GetSettingValueString(int32_t devNo, int32_t instNo, int32_t id, char *dest) {
  const auto f = FindSetting(devNo, instNo, id);
  if (!f || !dest) return 0;
  // dest must have room for sizeof val characters; the caller passes no size.
  ttu::CopyTerminated(dest, sizeof f.item->val, f.item->val);
  return 1;
}

TTU_API int32_t RTDB_GetSettingValueFloat(int32_t devNo, int32_t instNo, int32_t id, float *dest) {
  const auto f = FindSetting(devNo, instNo, id);
  if (!f || !dest) return 0;
  // One byte longer than val, so a text that fills val completely still gets its terminator.
  char text[ttu::rdb::kSettingText] = "0";
  ttu::CopyTerminated(text, f.item->val);
  *dest = ttu::wire::NarrowFloat(std::atof(text));
  return 1;
}

TTU_API int32_t RTDB_GetSettingValueInt32(int32_t devNo, int32_t instNo, int32_t id,
                                          int32_t *dest) {
  const auto f = FindSetting(devNo, instNo, id);
  if (!f || !dest) return 0;
  char text[ttu::rdb::kSettingText] = "0";
  ttu::CopyTerminated(text, f.item->val);
  // Parsed in 64 bits and then clamped: "3000000000" gives 2147483647. Parsing stops at the first
  // non-digit, so "12.7" gives 12, and text without a number gives 0 with a result of 1.
  const long long v = std::strtoll(text, nullptr, 10);
  *dest = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  return 1;
}

TTU_API int32_t RTDB_GetSettingItem(int32_t devNo, int32_t instNo, int32_t id, TSettingItem *dest) {
  const auto f = FindSetting(devNo, instNo, id);
  if (!f || !dest) return 0;
  std::memmove(dest, f.item, sizeof *dest);
  return 1;
}

TTU_API int32_t RTDB_GetSettingFlag(int32_t devNo, int32_t instNo, int32_t id, uint8_t *dest) {
  const auto f = FindSetting(devNo, instNo, id);
  if (!f || !dest) return 0;
  *dest = f.item->flag;
  return 1;
}

TTU_API int32_t RTDB_SetSettingValueString(int32_t devNo, int32_t instNo, int32_t id,
                                           const char *text) {
  const auto f = FindSetting(devNo, instNo, id);
  if (!f || !text) return 0;
  ttu::CopyTerminated(f.item->val, text);
  // The float and int32 setters end up here too, so they also mark the setting local; other flag
  // bits are kept.
  f.item->flag = static_cast<uint8_t>(f.item->flag | RDB_SETTING_LOCAL);
  return 1;
}

TTU_API int32_t RTDB_SetSettingValueFloat(int32_t devNo, int32_t instNo, int32_t id, float value) {
  char text[ttu::rdb::kSettingText];
  // Six decimals are stored, so 0.0000001 becomes "0.000000" and reads back as 0.
  snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return RTDB_SetSettingValueString(devNo, instNo, id, text);
}

TTU_API int32_t RTDB_SetSettingValueInt32(int32_t devNo, int32_t instNo, int32_t id,
                                          int32_t value) {
  char text[ttu::rdb::kSettingText];
  snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return RTDB_SetSettingValueString(devNo, instNo, id, text);
}

TTU_API int32_t RTDB_SetSettingItem(int32_t devNo, int32_t instNo, int32_t id,
                                    const TSettingItem *src) {
  const auto f = FindSetting(devNo, instNo, id);
  if (!f || !src) return 0;
  // The flag comes from src as it is; RDB_SETTING_LOCAL is not added here, unlike in the value
  // setters.
  ttu::rdb::Overwrite(f.item, src);
  return 1;
}

TTU_API int32_t RTDB_SetSettingFlag(int32_t devNo, int32_t instNo, int32_t id, uint8_t flag) {
  const auto f = FindSetting(devNo, instNo, id);
  if (!f) return 0;
  // Replaces the whole byte, so RDB_SETTING_LOCAL is lost unless flag includes it.
  f.item->flag = flag;
  return 1;
}

}  // extern "C"
