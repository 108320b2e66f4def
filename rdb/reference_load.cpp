// Loading the reference databases: TRefDb (device list and point tables by
// kind, each point with its 104 address and initial value) and TRefDbV2
// (device list and model definitions, each device given a tag per name of
// its model).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rdb/db104.h"
#include "rdb/reference.h"
#include "wire/fields.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/text.h"

namespace ttu::rdb {
namespace {

using wire::Field;

constexpr Field kYc[] = {
    TTU_HEX_TEXT(TRefYcItem, addr), TTU_DEC_TEXT(TRefYcItem, devNo), TTU_TEXT(TRefYcItem, name),
    TTU_FIELD_AS(TRefYcItem, value, "val", FloatText),
};

constexpr Field kYm[] = {
    TTU_HEX_TEXT(TRefYmItem, addr), TTU_DEC_TEXT(TRefYmItem, devNo), TTU_TEXT(TRefYmItem, name),
    TTU_FIELD_AS(TRefYmItem, value, "val", FloatText),
};

// The telesignal's "val" is read like atof and kept as an integer.
constexpr Field kYx[] = {
    TTU_HEX_TEXT(TRefYxItem, addr), TTU_DEC_TEXT(TRefYxItem, devNo), TTU_TEXT(TRefYxItem, name),
};

constexpr Field kParam[] = {
    TTU_HEX_TEXT(TRefParamItem, addr), TTU_DEC_TEXT(TRefParamItem, devNo),
    TTU_TEXT(TRefParamItem, name),     TTU_DEC_TEXT(TRefParamItem, PType),
    TTU_TEXT(TRefParamItem, val),
};

constexpr Field kDevice[] = {
    TTU_TEXT(TRefDevItem, port),     TTU_TEXT(TRefDevItem, addr),
    TTU_TEXT(TRefDevItem, model),    TTU_TEXT(TRefDevItem, desc),
    TTU_TEXT(TRefDevItem, protocol), TTU_TEXT(TRefDevItem, userdefine),
};

template <class Item>
Table<Item> LoadTable(const cJSON *data, wire::Fields fields) {
  int32_t n = 0;
  Item *made = AllocateEach<Item>(data, &n, [&](Item &it, const cJSON *e) {
    wire::ReadFields(e, &it, fields);
    if constexpr (std::is_same_v<Item, TRefYxItem>) {
      if (const char *val = wire::Text(e, "val")) it.value = wire::Saturate<int32_t>(std::atof(val));
    }
  });
  return {made, made ? n : 0};
}

void LoadDataset(TRefDb &db, const cJSON *dataset) {
  for (const cJSON *e = dataset ? dataset->child : nullptr; e; e = e->next) {
    const char *kind = wire::Text(e, "datatype");
    const cJSON *data = wire::Array(e, "data");
    if (!kind || !data) continue;
    if (std::strcmp(kind, "YC") == 0) {
      const auto t = LoadTable<TRefYcItem>(data, kYc);
      db.ycItems = t.items;
      db.ycCount = t.count;
    } else if (std::strcmp(kind, "YX") == 0) {
      const auto t = LoadTable<TRefYxItem>(data, kYx);
      db.yxItems = t.items;
      db.yxCount = t.count;
    } else if (std::strcmp(kind, "DD") == 0) {
      const auto t = LoadTable<TRefYmItem>(data, kYm);
      db.ymItems = t.items;
      db.ymCount = t.count;
    } else if (std::strcmp(kind, "PARAM") == 0) {
      const auto t = LoadTable<TRefParamItem>(data, kParam);
      db.paramItems = t.items;
      db.paramCount = t.count;
    }
  }
}

using Name = char[64];

// The string elements of a name list, each cut to 63 characters.
Name *Names(const cJSON *model, const char *member, int32_t *count) {
  *count = 0;
  const cJSON *list = wire::Array(model, member);
  int n = 0;
  for (const cJSON *e = list ? list->child : nullptr; e; e = e->next)
    if (cJSON_IsString(e)) ++n;
  Name *names = AllocateArray<Name>(n);
  if (!names) return nullptr;
  Keep(names);
  *count = wire::CopyStrings(names, n, model, member, 63);
  return names;
}

// One zeroed tag per name, the names copied in order.
TRefV2Tag *Tags(const Name *names, int32_t count, int32_t *made) {
  *made = 0;
  TRefV2Tag *tags = AllocateArray<TRefV2Tag>(count);
  if (!tags) return nullptr;
  Keep(tags);
  for (int32_t i = 0; i < count; ++i) CopyFieldText(tags[i].name, names[i]);
  *made = count;
  return tags;
}

TRefV2Model *ModelNamed(TRefDbV2 &db, const char (&name)[64]) {
  if (FieldLength(name, sizeof name) == 0) return nullptr;
  for (int32_t i = 0; db.models && i < db.modelCount; ++i)
    if (FieldText(db.models[i].name) == FieldText(name)) return &db.models[i];
  return nullptr;
}

}  // namespace
}  // namespace ttu::rdb

extern "C" {

TTU_API int32_t RDBRef_CreateDBFromJson(TRefDb *db, const cJSON *root) {
  if (!db || !root) return 0;
  if (const cJSON *cfg = ttu::wire::Object(root, "cfg"))
    ttu::rdb::LoadDataset(*db, ttu::wire::Array(cfg, "dataset"));
  if (const cJSON *list = ttu::wire::Object(root, "devlist")) {
    ttu::wire::CopyMemberTerminated(db->devList, list, "devList");
    if (const cJSON *body = ttu::wire::Array(list, "body")) {
      int32_t n = 0;
      TRefDevItem *devs = ttu::rdb::AllocateEach<TRefDevItem>(body, &n, [](TRefDevItem &d, const cJSON *o) {
        if (auto no = ttu::rdb::DeviceNumber(o)) d.devNo = *no;
        ttu::wire::ReadFields(o, &d, ttu::rdb::kDevice);
      });
      db->devItems = devs;
      db->devCount = devs ? n : 0;
    }
  }
  return 1;
}

TTU_API int32_t RDBRef_CreateDBFromFile(TRefDb *db, const char *path) {
  if (!db) return 0;
  const std::optional<std::string> text = ttu::rdb::ReadWholeFile(path);
  ttu::wire::Json root = text ? ttu::wire::Parse(*text) : nullptr;
  return root ? RDBRef_CreateDBFromJson(db, root.get()) : 0;
}

TTU_API int32_t RDBRef_V2_CreateDBFromJson(TRefDbV2 *db, const cJSON *root) {
  using namespace ttu::rdb;
  if (!db || !root) return 0;
  if (const cJSON *body = ttu::wire::Array(ttu::wire::Object(root, "devlist"), "body")) {
    int32_t n = 0;
    T104DevItem *devs = AllocateEach<T104DevItem>(
        body, &n, [](T104DevItem &d, const cJSON *o) { ReadDevice(d, o, true); });
    db->devItems = devs;
    db->devCount = devs ? n : 0;
  }
  if (const cJSON *models = ttu::wire::Array(root, "model_list")) {
    int32_t n = 0;
    TRefV2Model *made = AllocateEach<TRefV2Model>(models, &n, [](TRefV2Model &m, const cJSON *o) {
      ttu::wire::CopyMemberTerminated(m.name, o, "name");
      int32_t count = 0;
      m.tagNames = Names(o, "tag_list", &count);
      m.tagCount = count;
      m.paramTagNames = Names(o, "tag_list_param", &count);
      m.paramTagCount = count;
    });
    db->models = made;
    db->modelCount = made ? n : 0;
  }
  std::vector<TRefV2DevTags *> tags(db->devItems ? static_cast<size_t>(db->devCount) : 0, nullptr);
  for (size_t i = 0; i < tags.size(); ++i) {
    const TRefV2Model *m = ModelNamed(*db, db->devItems[i].model);
    TRefV2DevTags *t = m ? AllocateArray<TRefV2DevTags>(1) : nullptr;
    if (!t) continue;
    Keep(t);
    int32_t count = 0;
    t->tags = Tags(m->tagNames, m->tagCount, &count);
    t->tagCount = count;
    t->params = Tags(m->paramTagNames, m->paramTagCount, &count);
    t->paramCount = count;
    tags[i] = t;
  }
  if (!tags.empty()) KeepDeviceTags(db->devItems, db->devCount, tags.data());
  return 1;
}

TTU_API int32_t RDBRef_V2_CreateDBFromFile(TRefDbV2 *db, const char *path) {
  if (!db) return 0;
  const std::optional<std::string> text = ttu::rdb::ReadWholeFile(path);
  ttu::wire::Json root = text ? ttu::wire::Parse(*text) : nullptr;
  return root ? RDBRef_V2_CreateDBFromJson(db, root.get()) : 0;
}

}  // extern "C"
