// The second reference form TRefDbV2: model definitions, the tag tables of
// its devices (kept beside the device records), and the values and
// parameter values of a device's tags pulled and written by device number.
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "rdb/fetch.h"
#include "rdb/lookup.h"
#include "rdb/reference.h"

namespace ttu::rdb {
namespace {

// The tag tables of one loaded device array.
struct TagTables {
  const T104DevItem *devs;
  int32_t count;
  std::vector<TRefV2DevTags *> tags;
};

struct Registry {
  std::mutex mu;
  std::vector<TagTables> arrays;
};

Registry &Tables() {
  static Registry *r = new Registry;  // never destroyed: lookups may run at exit
  return *r;
}

T104DevItem *Device(TRefDbV2 *db, int16_t devNo) {
  if (!db || !db->devItems || db->devCount <= 0) return nullptr;
  TDevList list = {db->devCount, db->devItems};
  return RDB104_FindDevItemByDevNo(&list, devNo);
}

std::vector<TRefV2Tag *> All(TRefV2Tag *tags, int32_t count) {
  std::vector<TRefV2Tag *> v;
  for (int32_t i = 0; tags && i < count; ++i) v.push_back(&tags[i]);
  return v;
}

TRefV2Tag *Named(TRefV2Tag *tags, int32_t count, const char *name) {
  if (!name) return nullptr;
  return FindFirst(tags, count, [name](const TRefV2Tag &t) { return FieldEquals(t.name, name); });
}

}  // namespace

void KeepDeviceTags(const T104DevItem *devs, int32_t count, TRefV2DevTags *const *tags) {
  if (!devs || count <= 0 || !tags) return;
  Registry &r = Tables();
  std::lock_guard<std::mutex> g(r.mu);
  r.arrays.push_back({devs, count, std::vector<TRefV2DevTags *>(tags, tags + count)});
}

TRefV2DevTags *DeviceTags(const T104DevItem *dev) {
  if (!dev) return nullptr;
  Registry &r = Tables();
  std::lock_guard<std::mutex> g(r.mu);
  const std::less<const T104DevItem *> before;
  // Newest first: an array loaded later is the one alive at its address.
  for (auto t = r.arrays.rbegin(); t != r.arrays.rend(); ++t)
    if (!before(dev, t->devs) && before(dev, t->devs + t->count))
      return t->tags[static_cast<size_t>(dev - t->devs)];
  return nullptr;
}

void ForgetDeviceTags(const T104DevItem *devs) {
  Registry &r = Tables();
  std::lock_guard<std::mutex> g(r.mu);
  r.arrays.erase(std::remove_if(r.arrays.begin(), r.arrays.end(),
                                [devs](const TagTables &t) { return t.devs == devs; }),
                 r.arrays.end());
}

}  // namespace ttu::rdb

using ttu::rdb::DeviceTags;

extern "C" {

TTU_API TRefV2Model *RDBRef_V2_GetModelDefFromName(TRefDbV2 *db, const char *name) {
  if (!db || !name) return nullptr;
  return ttu::rdb::FindFirst(db->models, db->modelCount,
                             [name](const TRefV2Model &m) { return ttu::FieldEquals(m.name, name); });
}

TTU_API int32_t RDBRef_V2_GetRtValuesByDevNoMask(TRefDbV2 *db, int16_t devNo, int32_t mask) {
  const T104DevItem *dev = ttu::rdb::Device(db, devNo);
  if (!ttu::rdb::Usable(dev)) return 0;
  const TRefV2DevTags *t = DeviceTags(dev);
  return ttu::rdb::FetchDevice(dev, t ? ttu::rdb::All(t->tags, t->tagCount) : std::vector<TRefV2Tag *>{},
                               mask);
}

TTU_API int32_t RDBRef_V2_GetParmValuesByDevNo(TRefDbV2 *db, int16_t devNo) {
  const T104DevItem *dev = ttu::rdb::Device(db, devNo);
  if (!ttu::rdb::Usable(dev)) return 0;
  const TRefV2DevTags *t = DeviceTags(dev);
  const std::vector<TRefV2Tag *> params = t ? ttu::rdb::All(t->params, t->paramCount)
                                            : std::vector<TRefV2Tag *>{};
  if (params.empty()) return 1;
  if (params.size() > static_cast<size_t>(DBC_PARAM_ITEMS_MAX)) return 0;
  return ttu::rdb::ReadParams(*dev, params) ? 1 : 0;
}

TTU_API int32_t RDBRef_V2_SetParmItemValueToDB(TRefDbV2 *db, int16_t devNo, TRefV2Tag *tag) {
  if (!tag) return 0;
  return ttu::rdb::WriteParam(ttu::rdb::Device(db, devNo), tag->name, tag->val, "Float");
}

TTU_API TRefV2Tag *RDBRef_V2_GetYcItemByTag(TRefDbV2 *db, int16_t devNo, const char *name) {
  return RDBRef_V2_GetYcItemByTag2(ttu::rdb::Device(db, devNo), name);
}

TTU_API TRefV2Tag *RDBRef_V2_GetParamItemByTag(TRefDbV2 *db, int16_t devNo, const char *name) {
  return RDBRef_V2_GetParamItemByTag2(ttu::rdb::Device(db, devNo), name);
}

TTU_API TRefV2Tag *RDBRef_V2_GetYcItemByTag2(T104DevItem *dev, const char *name) {
  const TRefV2DevTags *t = DeviceTags(dev);
  return t ? ttu::rdb::Named(t->tags, t->tagCount, name) : nullptr;
}

TTU_API TRefV2Tag *RDBRef_V2_GetParamItemByTag2(T104DevItem *dev, const char *name) {
  const TRefV2DevTags *t = DeviceTags(dev);
  return t ? ttu::rdb::Named(t->params, t->paramCount, name) : nullptr;
}

}  // extern "C"
