// Point values of the 104 database's devices from the data center, by
// device and mask (one device, or several in one read), and their parameter
// values read and written.
#include "rdb/fetch.h"

namespace ttu::rdb {
namespace {

T104DevItem *Device(T104Db *db, int16_t devNo) {
  return RDB104_GetDevItemByDevNo(db, static_cast<uint16_t>(devNo));
}

template <class Item>
int32_t FetchOne(T104Db *db, int16_t devNo, Item *items, int32_t count, int32_t mask) {
  if (!db) return 0;
  return FetchDevice(Device(db, devNo), PointsOf(items, count, devNo), mask);
}

template <class Item>
int32_t FetchMany(T104Db *db, const int16_t *devNos, int32_t n, Item *items, int32_t count,
                  int32_t mask) {
  if (!db) return 0;
  return FetchDevices(devNos, n, items, count, mask, [db](int16_t no) { return Device(db, no); });
}

}  // namespace
}  // namespace ttu::rdb

using ttu::rdb::FetchMany;
using ttu::rdb::FetchOne;

extern "C" {

TTU_API int32_t RDB104_GetRtYcValuesByDevNoMask(T104Db *db, int16_t devNo, int32_t mask) {
  return db ? FetchOne(db, devNo, db->ycItems, db->ycCount, mask) : 0;
}

TTU_API int32_t RDB104_GetRtYxValuesByDevNoMask(T104Db *db, int16_t devNo, int32_t mask) {
  return db ? FetchOne(db, devNo, db->yxItems, db->yxCount, mask) : 0;
}

TTU_API int32_t RDB104_GetRtYmValuesByDevNoMask(T104Db *db, int16_t devNo, int32_t mask) {
  return db ? FetchOne(db, devNo, db->ymItems, db->ymCount, mask) : 0;
}

TTU_API int32_t RDB104_GetRtYcValuesByDevNoArrayMask(T104Db *db, const int16_t *devNos,
                                                     int32_t count, int32_t mask) {
  return db ? FetchMany(db, devNos, count, db->ycItems, db->ycCount, mask) : 0;
}

TTU_API int32_t RDB104_GetRtYxValuesByDevNoArrayMask(T104Db *db, const int16_t *devNos,
                                                     int32_t count, int32_t mask) {
  return db ? FetchMany(db, devNos, count, db->yxItems, db->yxCount, mask) : 0;
}

TTU_API int32_t RDB104_GetRtYmValuesByDevNoArrayMask(T104Db *db, const int16_t *devNos,
                                                     int32_t count, int32_t mask) {
  return db ? FetchMany(db, devNos, count, db->ymItems, db->ymCount, mask) : 0;
}

TTU_API int32_t RDB104_GetParmValuesByDevNo(T104Db *db, int16_t devNo) {
  if (!db) return 0;
  return ttu::rdb::FetchParams(ttu::rdb::Device(db, devNo), devNo, db->paramItems, db->paramCount);
}

TTU_API int32_t RDB104_GetParmItemValueFromDB(T104Db *db, T104ParamItem *item) {
  if (!db || !item) return 0;
  return ttu::rdb::FetchParam(ttu::rdb::Device(db, item->devNo), item);
}

TTU_API int32_t RDB104_SetParmItemValueToDB(T104Db *db, T104ParamItem *item) {
  if (!db || !item) return 0;
  return ttu::rdb::WriteParam(ttu::rdb::Device(db, item->devNo), item->name, item->val,
                              Get104DataTypeString(item->PType));
}

}  // extern "C"
