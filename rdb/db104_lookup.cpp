// Lookups of the 104 database and of device lists.
#include "rdb/lookup.h"
#include "ttuapp/rdb.h"

using ttu::rdb::ByAddr;
using ttu::rdb::ByDevInst;
using ttu::rdb::ByDevNo;
using ttu::rdb::ByTag;

extern "C" {

TTU_API T104DevItem *RDB104_GetDevItemByDevNo(T104Db *db, uint16_t devNo) {
  return db ? ByDevNo(db->devItems, db->devCount, devNo) : nullptr;
}

TTU_API T104DevItem *RDB104_GetDevItemByDevInst(T104Db *db, const char *devInst) {
  return db ? ByDevInst(db->devItems, db->devCount, devInst) : nullptr;
}

TTU_API T104YcItem *RDB104_GetYcItemByAddr(T104Db *db, uint16_t addr) {
  return db ? ByAddr(db->ycItems, db->ycCount, addr) : nullptr;
}

TTU_API T104YxItem *RDB104_GetYxItemByAddr(T104Db *db, uint16_t addr) {
  return db ? ByAddr(db->yxItems, db->yxCount, addr) : nullptr;
}

TTU_API T104YmItem *RDB104_GetYmItemByAddr(T104Db *db, uint16_t addr) {
  return db ? ByAddr(db->ymItems, db->ymCount, addr) : nullptr;
}

TTU_API T104ParamItem *RDB104_GetParamItemByAddr(T104Db *db, uint16_t addr) {
  return db ? ByAddr(db->paramItems, db->paramCount, addr) : nullptr;
}

TTU_API T104YkItem *RDB104_GetYkItemByAddr(T104Db *db, uint16_t addr) {
  return db ? ByAddr(db->ykItems, db->ykCount, addr) : nullptr;
}

TTU_API T104YcItem *RDB104_GetYcItemByTag(T104Db *db, int16_t devNo, const char *name) {
  return db ? ByTag(db->ycItems, db->ycCount, devNo, name) : nullptr;
}

TTU_API T104YxItem *RDB104_GetYxItemByTag(T104Db *db, int16_t devNo, const char *name) {
  return db ? ByTag(db->yxItems, db->yxCount, devNo, name) : nullptr;
}

TTU_API T104YmItem *RDB104_GetYmItemByTag(T104Db *db, int16_t devNo, const char *name) {
  return db ? ByTag(db->ymItems, db->ymCount, devNo, name) : nullptr;
}

TTU_API T104ParamItem *RDB104_GetParamItemByTag(T104Db *db, int16_t devNo, const char *name) {
  return db ? ByTag(db->paramItems, db->paramCount, devNo, name) : nullptr;
}

TTU_API T104YkItem *RDB104_GetYkItemByTag(T104Db *db, int16_t devNo, const char *name) {
  return db ? ByTag(db->ykItems, db->ykCount, devNo, name) : nullptr;
}

TTU_API T104DevItem *RDB104_GetDevItemByDevNo_L(TDevList *list, uint16_t devNo) {
  return list ? ByDevNo(list->items, list->count, devNo) : nullptr;
}

TTU_API T104DevItem *RDB104_FindDevItemByDevNo(TDevList *list, int16_t devNo) {
  return list ? ByDevNo(list->items, list->count, static_cast<uint16_t>(devNo)) : nullptr;
}

TTU_API T104DevItem *RDB104_FindDevItemByAddr(TDevList *list, const char *addr) {
  if (!list || !addr) return nullptr;
  return ttu::rdb::FindFirst(list->items, list->count,
                             [addr](const T104DevItem &d) { return ttu::FieldEquals(d.addr, addr); });
}

TTU_API T104DevItem *RDB104_FindDevItemByDevInst(TDevList *list, const char *devInst) {
  return list ? ByDevInst(list->items, list->count, devInst) : nullptr;
}

}  // extern "C"
