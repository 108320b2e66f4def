// Creation of the local database: the instance array, the YC and YX items of
// an instance from its point file and its settings from a setting file, and
// the lookups of instances and items by name.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rdb/point_files.h"
#include "rdb/point_index.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::rdb {
namespace {

// Files are read whole into one buffer of 2 MiB, at most one byte less so
// that the text read stays terminated.
constexpr int kFileBuffer = 0x200000;

// "userdefine": "kind,id,attr,dotIndex,valueType[,...]"; at most eight
// numbers are used. The text is cut at 255 characters before it is split,
// and 255 characters hold at most 128 numbers.
constexpr size_t kUserDefineText = 256;
constexpr int kSplitMax = 128;
constexpr int kUserDefineUsed = 8;

constexpr int kKindYc = 0;
constexpr int kKindYx = 1;

struct FreeDeleter {
  void operator()(char *p) const { free(p); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

Buffer FileBuffer() { return Buffer(static_cast<char *>(calloc(kFileBuffer, 1))); }

// Bytes read from path into buf (0 when it cannot be read or is empty).
int ReadFile(const char *path, char *buf) {
  return path ? LoadFromFile(path, buf, kFileBuffer - 1) : 0;
}

// The numbers of an element's "userdefine" (missing ones 0); nothing when
// the element is not an object with a string "userdefine".
struct UserDefine {
  bool present = false;
  int v[kUserDefineUsed] = {};
  int kind() const { return v[0]; }
};

UserDefine ReadUserDefine(const cJSON *e) {
  UserDefine u;
  const char *text = cJSON_IsObject(e) ? wire::Text(e, "userdefine") : nullptr;
  if (!text) return u;
  u.present = true;
  char cut[kUserDefineText];
  CopyTerminated(cut, text);
  int numbers[kSplitMax] = {};
  int n = 0;
  GetIntArrayFromString(cut, numbers, &n);
  for (int i = 0; i < kUserDefineUsed && i < n; ++i) u.v[i] = numbers[i];
  return u;
}

// "isReport" is a text of a non-zero number.
bool MarkedForReports(const cJSON *e) {
  const char *text = wire::Text(e, "isReport");
  return text && std::strtoll(text, nullptr, 10) != 0;
}

void FillYc(TYcItem &it, int32_t devNo, int32_t instNo, const UserDefine &u, const cJSON *e) {
  it.devNo = static_cast<int16_t>(devNo);
  it.instNo = static_cast<int16_t>(instNo);
  it.id = static_cast<int16_t>(u.v[1]);
  it.attr = static_cast<uint8_t>(u.v[2]);
  it.dotIndex = static_cast<uint8_t>(u.v[3]);
  it.valueType = static_cast<uint8_t>(u.v[4]);
  if (const char *dz = wire::Text(e, "deadzone")) {
    const float deadzone = wire::NarrowFloat(std::atof(dz));
    it.cfgDeadzone = deadzone;
    it.deadzone = deadzone;
  }
  CopyTerminated(it.name, wire::Text(e, "name"));
  if (MarkedForReports(e)) it.attr = static_cast<uint8_t>(it.attr | RDB_ATTR_REPORT);
}

void FillYx(TYxItem &it, int32_t devNo, int32_t instNo, const UserDefine &u, const cJSON *e) {
  it.devNo = static_cast<int16_t>(devNo);
  it.instNo = static_cast<int16_t>(instNo);
  it.id = static_cast<int16_t>(u.v[1]);
  it.attr = static_cast<uint8_t>(u.v[2]);
  CopyTerminated(it.name, wire::Text(e, "name"));
  if (MarkedForReports(e)) it.attr = static_cast<uint8_t>(it.attr | RDB_ATTR_REPORT);
}

template <class Item>
Item *ByName(Item *items, int32_t count, const char *name) {
  if (!items || !name) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (FieldEquals(items[i].name, name)) return &items[i];
  return nullptr;
}

}  // namespace

int32_t LoadPoints(TDevInst &inst, int32_t devNo, int32_t instNo, std::string_view text) {
  wire::Json root = wire::Parse(text);
  if (!root) return -1;
  const cJSON *body = wire::Array(root.get(), "body");
  if (!body) return static_cast<int32_t>(text.size());

  int32_t ycCount = 0, yxCount = 0;
  for (const cJSON *e = body->child; e; e = e->next) {
    const UserDefine u = ReadUserDefine(e);
    if (!u.present) continue;
    if (u.kind() == kKindYc) ++ycCount;
    if (u.kind() == kKindYx) ++yxCount;
  }
  TYcItem *yc = AllocateArray<TYcItem>(ycCount);
  TYxItem *yx = AllocateArray<TYxItem>(yxCount);
  if ((ycCount > 0 && !yc) || (yxCount > 0 && !yx)) {
    free(yc);
    free(yx);
    return -1;
  }
  Keep(yc);
  Keep(yx);
  inst.ycItems = yc;
  inst.ycCount = ycCount;
  inst.yxItems = yx;
  inst.yxCount = yxCount;

  int32_t nextYc = 0, nextYx = 0;
  for (const cJSON *e = body->child; e; e = e->next) {
    const UserDefine u = ReadUserDefine(e);
    if (!u.present) continue;
    if (u.kind() == kKindYc) FillYc(yc[nextYc++], devNo, instNo, u, e);
    if (u.kind() == kKindYx) FillYx(yx[nextYx++], devNo, instNo, u, e);
  }
  return 0;
}

int32_t LoadSettings(TDevInst &inst, int32_t devNo, int32_t instNo, std::string_view text) {
  wire::Json root = wire::Parse(text);
  if (!root) return -1;
  const cJSON *body = wire::Array(root.get(), "body");
  if (!body) return 0;
  auto made = wire::FillAllocated<TSettingItem>(body, [&](TSettingItem *s, const cJSON *e) {
    s->devNo = static_cast<int16_t>(devNo);
    s->instNo = static_cast<int16_t>(instNo);
    s->id = static_cast<int16_t>(wire::TextToInt32(wire::Text(e, "id")).value_or(0));
    CopyTerminated(s->name, wire::Text(e, "name"));
    CopyTerminated(s->val, wire::Text(e, "val"));
    if (const char *type = wire::Text(e, "dataType")) s->dataType = GetDataTypeFromString(type);
    CopyTerminated(s->unit, wire::Text(e, "unit"));
  });
  if (!made.ok) return -1;
  Keep(made.items);
  inst.settingItems = made.items;
  inst.settingCount = made.count;
  return 0;
}

}  // namespace ttu::rdb

extern "C" {

TTU_API void RDB_CreateLocalDB(int32_t count) {
  // The old instances stay allocated: pointers into them stay valid.
  g_localDB.count = 0;
  g_localDB.items = nullptr;
  if (TDevInst *items = ttu::rdb::AllocateArray<TDevInst>(count)) {
    ttu::rdb::Keep(items);
    g_localDB.items = items;
    g_localDB.count = count;
  }
  ttu::rdb::TablesChanged();
}

TTU_API int32_t RDB_CreateDevInstParam(TDevInst *inst, int32_t devNo, int32_t instNo,
                                       const char *settingFile) {
  if (!inst) return -1;
  ttu::rdb::Buffer buf = ttu::rdb::FileBuffer();
  if (!buf) return -1;
  inst->devNo = devNo;
  inst->instNo = instNo;
  ttu::rdb::TablesChanged();
  if (!settingFile || !FileExist(settingFile)) return -1;
  const int n = ttu::rdb::ReadFile(settingFile, buf.get());
  if (n <= 0) return -1;
  const int32_t result =
      ttu::rdb::LoadSettings(*inst, devNo, instNo, std::string_view(buf.get(), static_cast<size_t>(n)));
  ttu::rdb::TablesChanged();
  return result;
}

// A broken point file fails the call even when the setting file is good
// (its settings are still created).
TTU_API int32_t RDB_CreateDevInst(TDevInst *inst, int32_t devNo, int32_t instNo,
                                  const char *model, const char *dev, const char *pointFile,
                                  const char *settingFile) {
  if (!inst) return -1;
  int32_t result = -1;
  {
    ttu::rdb::Buffer buf = ttu::rdb::FileBuffer();
    inst->devNo = devNo;
    inst->instNo = instNo;
    ttu::CopyTerminated(inst->dev, dev);
    ttu::CopyTerminated(inst->model, model);
    ttu::rdb::TablesChanged();
    if (!buf) return -1;
    const int n = ttu::rdb::ReadFile(pointFile, buf.get());
    if (n > 0)
      result = ttu::rdb::LoadPoints(*inst, devNo, instNo,
                                    std::string_view(buf.get(), static_cast<size_t>(n)));
    ttu::rdb::TablesChanged();
  }
  if (!settingFile) return result;
  const int32_t settings = RDB_CreateDevInstParam(inst, devNo, instNo, settingFile);
  return result == -1 || settings == -1 ? -1 : settings;
}

TTU_API TDevInst *RDB_GetDevInstByDev(const char *dev) {
  if (!dev || !g_localDB.items) return nullptr;
  for (int32_t i = 0; i < g_localDB.count; ++i)
    if (ttu::FieldEquals(g_localDB.items[i].dev, dev)) return &g_localDB.items[i];
  return nullptr;
}

TTU_API TYcItem *RDB_GetDevInst_YC(TDevInst *inst, const char *name) {
  return inst ? ttu::rdb::ByName(inst->ycItems, inst->ycCount, name) : nullptr;
}

TTU_API TYxItem *RDB_GetDevInst_YX(TDevInst *inst, const char *name) {
  return inst ? ttu::rdb::ByName(inst->yxItems, inst->yxCount, name) : nullptr;
}

TTU_API TSettingItem *RDB_GetDevInst_Param(TDevInst *inst, const char *name) {
  return inst ? ttu::rdb::ByName(inst->settingItems, inst->settingCount, name) : nullptr;
}

}  // extern "C"
