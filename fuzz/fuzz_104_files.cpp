// 104 parameter files and device-list files: the input is the text of a
// file. The database made is then walked as its users do (ratios and
// thresholds, lookups), and the input's bytes also serve as the records of
// data-center answers applied to it (registration acknowledgements, point
// values, parameter values), whose fields need not be terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "rdb/db104.h"
#include "rdb/fetch.h"

namespace {

template <class T>
void FillFrom(T &record, const uint8_t *data, size_t size) {
  auto *bytes = reinterpret_cast<unsigned char *>(&record);
  for (size_t i = 0; i < sizeof record; ++i) bytes[i] = size ? data[i % size] : 0;
}

void Free(T104Db &db) {
  free(db.devItems);
  free(db.ycItems);
  free(db.yxItems);
  free(db.ymItems);
  free(db.paramItems);
  free(db.ykItems);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace ttu::rdb;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  T104Db db;
  memset(&db, 0, sizeof db);
  if (Load104Db(db, text)) {
    for (int32_t i = 0; i < db.ycCount; ++i) GetYcRealRatioValue(&db, &db.ycItems[i]);
    for (int32_t i = 0; i < db.ymCount; ++i) GetYmRealRatioValue(&db, &db.ymItems[i]);
    for (int32_t i = 0; i < db.devCount; ++i) {
      const int16_t no = static_cast<int16_t>(db.devItems[i].devNo);
      RDB104_UpdateRealRadio(&db, no, 1.0f);
      (void)RDB104_GetDevItemByDevInst(&db, ttu::FieldText(db.devItems[i].devInst).c_str());
    }
    for (int32_t i = 0; i < db.paramCount; ++i)
      (void)RDB104_GetParamItemByTag(&db, db.paramItems[i].devNo,
                                     ttu::FieldText(db.paramItems[i].name).c_str());

    // Answers applied to the records.
    auto acks = Zeroed<TDbcDevList104Result>();
    FillFrom(*acks, data, size);
    ApplyNames(DeviceList<T104DevItem>{"L", db.devItems, db.devCount}, *acks);
    std::vector<TDbcRtPoint> points(8);
    for (TDbcRtPoint &p : points) FillFrom(p, data, size);
    if (db.devCount > 0) {
      const int16_t no = static_cast<int16_t>(db.devItems[0].devNo);
      ApplyValues(PointsOf(db.ycItems, db.ycCount, no), points.data(), 8);
      ApplyValues(PointsOf(db.yxItems, db.yxCount, no), points.data(), 8);
      ApplyValues(PointsOf(db.ymItems, db.ymCount, no), points.data(), 8);
    }
  }
  Free(db);

  for (DevListShape shape : {DevListShape::InParamFile, DevListShape::TopLevel}) {
    TDevList list{0, nullptr};
    if (LoadDevList(list, text, shape) && list.count > 0) {
      (void)RDB104_FindDevItemByAddr(&list, ttu::FieldText(list.items[0].addr).c_str());
      (void)RDB104_FindDevItemByDevNo(&list, static_cast<int16_t>(list.items[0].devNo));
    }
    free(list.items);
  }
  return 0;
}
