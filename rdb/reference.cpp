// The reference database TRefDb: lookups, registration of its device list,
// and the values and parameter values of its points pulled by device.
#include "rdb/fetch.h"
#include "rdb/lookup.h"
#include "rdb/reference.h"

namespace ttu::rdb {
namespace {

constexpr int kRegisterTimeoutMs = 5000;  // RDBRef_RegDevList

DeviceList<TRefDevItem> ListOf(const TRefDb &db) {
  return {FieldText(db.devList), db.devItems, db.devCount};
}

TRefDevItem *Device(TRefDb *db, int16_t devNo) {
  return RDBRef_GetDevItemByDevNo(db, static_cast<uint16_t>(devNo));
}

// 0 at once when the database holds no point of the kind.
template <class Item>
int32_t FetchOne(TRefDb *db, int16_t devNo, Item *items, int32_t count, int32_t mask) {
  if (!db || !items || count <= 0) return 0;
  return FetchDevice(Device(db, devNo), PointsOf(items, count, devNo), mask);
}

}  // namespace

double RefPoint::Value() const {
  if (!item) return 0;
  switch (kind) {
    case RefKind::Telemetry: return static_cast<const TRefYcItem *>(item)->value;
    case RefKind::Telesignal: return static_cast<const TRefYxItem *>(item)->value;
    case RefKind::Counter: return static_cast<const TRefYmItem *>(item)->value;
  }
  return 0;
}

RefPoint FindRefPoint(TRefDb *db, RefKind kind, uint16_t addr) {
  RefPoint p;
  p.kind = kind;
  if (!db) return p;
  switch (kind) {
    case RefKind::Telemetry: p.item = ByAddr(db->ycItems, db->ycCount, addr); break;
    case RefKind::Telesignal: p.item = ByAddr(db->yxItems, db->yxCount, addr); break;
    case RefKind::Counter: p.item = ByAddr(db->ymItems, db->ymCount, addr); break;
  }
  return p;
}

}  // namespace ttu::rdb

using ttu::rdb::ByAddr;
using ttu::rdb::ByTag;
using ttu::rdb::FetchOne;
using ttu::rdb::ListOf;

extern "C" {

TTU_API TRefDevItem *RDBRef_GetDevItemByDevNo(TRefDb *db, uint16_t devNo) {
  return db ? ttu::rdb::ByDevNo(db->devItems, db->devCount, devNo) : nullptr;
}

TTU_API TRefDevItem *RDBRef_GetDevItemByDevInst(TRefDb *db, const char *devInst) {
  return db ? ttu::rdb::ByDevInst(db->devItems, db->devCount, devInst) : nullptr;
}

TTU_API TRefYcItem *RDBRef_GetYcItemByAddr(TRefDb *db, uint16_t addr) {
  return db ? ByAddr(db->ycItems, db->ycCount, addr) : nullptr;
}

TTU_API TRefYxItem *RDBRef_GetYxItemByAddr(TRefDb *db, uint16_t addr) {
  return db ? ByAddr(db->yxItems, db->yxCount, addr) : nullptr;
}

TTU_API TRefYmItem *RDBRef_GetYmItemByAddr(TRefDb *db, uint16_t addr) {
  return db ? ByAddr(db->ymItems, db->ymCount, addr) : nullptr;
}

TTU_API TRefParamItem *RDBRef_GetParamItemByAddr(TRefDb *db, uint16_t addr) {
  return db ? ByAddr(db->paramItems, db->paramCount, addr) : nullptr;
}

TTU_API TRefYcItem *RDBRef_GetYcItemByTag(TRefDb *db, int16_t devNo, const char *name) {
  return db ? ByTag(db->ycItems, db->ycCount, devNo, name) : nullptr;
}

TTU_API TRefYxItem *RDBRef_GetYxItemByTag(TRefDb *db, int16_t devNo, const char *name) {
  return db ? ByTag(db->yxItems, db->yxCount, devNo, name) : nullptr;
}

TTU_API TRefYmItem *RDBRef_GetYmItemByTag(TRefDb *db, int16_t devNo, const char *name) {
  return db ? ByTag(db->ymItems, db->ymCount, devNo, name) : nullptr;
}

TTU_API TRefParamItem *RDBRef_GetParamItemByTag(TRefDb *db, int16_t devNo, const char *name) {
  return db ? ByTag(db->paramItems, db->paramCount, devNo, name) : nullptr;
}

TTU_API int32_t RDBRef_RegDevList(TRefDb *db) {
  return RDBRef_RegDevListWithTimeout(db, ttu::rdb::kRegisterTimeoutMs);
}

TTU_API int32_t RDBRef_RegDevListWithTimeout(TRefDb *db, int32_t timeoutMs) {
  if (!db) return 0;
  const auto list = ListOf(*db);
  return ttu::rdb::RegisterAll(list, list.all(), timeoutMs);
}

TTU_API int32_t RDBRef_UpdateDevListWithTimeout(TRefDb *db, int32_t timeoutMs) {
  return db ? ttu::rdb::RegisterUnnamed(ListOf(*db), timeoutMs) : 0;
}

TTU_API int32_t RDBRef_RegDevListWithTimeoutPage(TRefDb *db, int32_t timeoutMs, int32_t pageSize) {
  return db ? ttu::rdb::RegisterPages(ListOf(*db), timeoutMs, pageSize) : 0;
}

TTU_API int32_t RDBRef_GetRtYcValuesByDevNoMask(TRefDb *db, int16_t devNo, int32_t mask) {
  return db ? FetchOne(db, devNo, db->ycItems, db->ycCount, mask) : 0;
}

TTU_API int32_t RDBRef_GetRtYxValuesByDevNoMask(TRefDb *db, int16_t devNo, int32_t mask) {
  return db ? FetchOne(db, devNo, db->yxItems, db->yxCount, mask) : 0;
}

TTU_API int32_t RDBRef_GetRtYmValuesByDevNoMask(TRefDb *db, int16_t devNo, int32_t mask) {
  return db ? FetchOne(db, devNo, db->ymItems, db->ymCount, mask) : 0;
}

TTU_API int32_t RDBRef_GetRtValuesAllByDevNoMask(TRefDb *db, int16_t devNo, uint8_t withParams,
                                                 int32_t mask) {
  RDBRef_GetRtYcValuesByDevNoMask(db, devNo, mask);
  RDBRef_GetRtYxValuesByDevNoMask(db, devNo, mask);
  const int32_t counters = RDBRef_GetRtYmValuesByDevNoMask(db, devNo, mask);
  return withParams ? RDBRef_GetParmValuesByDevNo(db, devNo) : counters;
}

TTU_API int32_t RDBRef_GetParmValuesByDevNo(TRefDb *db, int16_t devNo) {
  if (!db || !db->paramItems || db->paramCount <= 0) return 0;
  return ttu::rdb::FetchParams(ttu::rdb::Device(db, devNo), devNo, db->paramItems, db->paramCount);
}

TTU_API int32_t RDBRef_GetParmItemValueFromDB(TRefDb *db, TRefParamItem *item) {
  if (!db || !item) return 0;
  return ttu::rdb::FetchParam(ttu::rdb::Device(db, item->devNo), item);
}

TTU_API int32_t RDBRef_SetParmItemValueToDB(TRefDb *db, TRefParamItem *item) {
  if (!db || !item) return 0;
  return ttu::rdb::WriteParam(ttu::rdb::Device(db, item->devNo), item->name, item->val,
                              Get104DataTypeString(item->PType));
}

}  // extern "C"
