// Reference database files of both forms: the input is the text of a file,
// loaded as each form. The databases made are then looked up as the
// composite signals and the apps do (points by kind and address, tags of
// each device, models by name).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "rdb/reference.h"
#include "wire/json.h"
#include "wire/text.h"

namespace {

void Free(TRefDb &db) {
  free(db.devItems);
  free(db.ycItems);
  free(db.yxItems);
  free(db.ymItems);
  free(db.paramItems);
}

void Free(TRefDbV2 &db) {
  for (int32_t i = 0; i < db.devCount; ++i) {
    TRefV2DevTags *t = ttu::rdb::DeviceTags(&db.devItems[i]);
    if (!t) continue;
    free(t->tags);
    free(t->params);
    free(t);
  }
  ttu::rdb::ForgetDeviceTags(db.devItems);
  free(db.devItems);
  for (int32_t i = 0; i < db.modelCount; ++i) {
    free(db.models[i].tagNames);
    free(db.models[i].paramTagNames);
  }
  free(db.models);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace ttu::rdb;
  ttu::wire::Json root = ttu::wire::Parse(std::string_view(reinterpret_cast<const char *>(data), size));
  if (!root) return 0;

  TRefDb db;
  memset(&db, 0, sizeof db);
  RDBRef_CreateDBFromJson(&db, root.get());
  for (int32_t i = 0; i < db.ycCount; ++i) (void)FindRefPoint(&db, RefKind::Telemetry, db.ycItems[i].addr).Value();
  for (int32_t i = 0; i < db.yxCount; ++i) (void)FindRefPoint(&db, RefKind::Telesignal, db.yxItems[i].addr).Value();
  for (int32_t i = 0; i < db.ymCount; ++i) (void)FindRefPoint(&db, RefKind::Counter, db.ymItems[i].addr).Value();
  for (int32_t i = 0; i < db.paramCount; ++i)
    (void)RDBRef_GetParamItemByTag(&db, db.paramItems[i].devNo,
                                   ttu::FieldText(db.paramItems[i].name).c_str());
  Free(db);

  TRefDbV2 v2;
  memset(&v2, 0, sizeof v2);
  RDBRef_V2_CreateDBFromJson(&v2, root.get());
  for (int32_t i = 0; i < v2.devCount; ++i) {
    T104DevItem &d = v2.devItems[i];
    (void)RDBRef_V2_GetModelDefFromName(&v2, ttu::FieldText(d.model).c_str());
    if (const TRefV2DevTags *t = DeviceTags(&d)) {
      for (int32_t k = 0; k < t->tagCount; ++k)
        (void)RDBRef_V2_GetYcItemByTag2(&d, ttu::FieldText(t->tags[k].name).c_str());
      for (int32_t k = 0; k < t->paramCount; ++k)
        (void)RDBRef_V2_GetParamItemByTag(&v2, static_cast<int16_t>(d.devNo),
                                          ttu::FieldText(t->params[k].name).c_str());
    }
  }
  Free(v2);
  return 0;
}
