// The 104 database's and device lists' devices at the data center:
// registration of the list (whole, by pages, or the devices still without a
// name) and resolution of names from the attached-device listing or by GUID
// requests.
#include <cstring>

#include "rdb/devlist.h"

namespace ttu::rdb {
namespace {

DeviceList<T104DevItem> ListOf(const T104Db &db) {
  return {FieldText(db.devList), db.devItems, db.devCount};
}

DeviceList<T104DevItem> ListOf(const TDevList &list) {
  return {RDB104_DEVLIST_NAME, list.items, list.count};
}

bool Unnamed(const T104DevItem &d) { return FieldLength(d.devInst, sizeof d.devInst) == 0; }

// The first listed device of the same model, port and address.
const TDbcAttachDev *Attached(const TDbcAttachV2 &listing, const T104DevItem &d) {
  for (int32_t a = 0; listing.pApps && a < listing.nCount; ++a) {
    const TDbcAttachAppV2 &app = listing.pApps[a];
    for (int32_t k = 0; app.pDevs && k < app.nCount; ++k) {
      const TDbcAttachDev &x = app.pDevs[k];
      if (FieldText(x.szModel) == FieldText(d.model) && FieldText(x.szPort) == FieldText(d.port) &&
          FieldText(x.szAddr) == FieldText(d.addr))
        return &x;
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace ttu::rdb

using ttu::rdb::ListOf;

extern "C" {

TTU_API int32_t RDB104_RegDevList(T104Db *db) {
  if (!db) return 0;
  const int timeout = DBC_GetGlobalTimeout();
  DBC_del_104Register(ttu::FieldText(db->devList).c_str(), timeout);
  return RDB104_RegDevListWithTimeout(db, timeout);
}

TTU_API int32_t RDB104_RegDevListWithTimeout(T104Db *db, int32_t timeoutMs) {
  if (!db) return 0;
  const auto list = ListOf(*db);
  return ttu::rdb::RegisterAll(list, list.all(), timeoutMs);
}

TTU_API int32_t RDB104_RegDevListWithTimeoutPage(T104Db *db, int32_t timeoutMs, int32_t pageSize) {
  return db ? ttu::rdb::RegisterPages(ListOf(*db), timeoutMs, pageSize) : 0;
}

TTU_API int32_t RDB104_UpdateDevListWithTimeout(T104Db *db, int32_t timeoutMs) {
  return db ? ttu::rdb::RegisterUnnamed(ListOf(*db), timeoutMs) : 0;
}

TTU_API int32_t RDB104_UpdateDevListDb(TDevList *list, int32_t timeoutMs) {
  return list ? ttu::rdb::RegisterUnnamed(ListOf(*list), timeoutMs) : 0;
}

TTU_API int32_t RDB104_UpdateDevListDbByVt(TDevList *list, int32_t timeoutMs) {
  if (!list) return -1;
  TDbcAttachV2 listing;
  memset(&listing, 0, sizeof listing);
  const int rc = DBC_get_attachdevice_v2(&listing, timeoutMs);
  if (rc != 0) {
    DBC_free_attachdevice_v2(&listing);
    return rc;
  }
  for (int32_t i = 0; list->items && i < list->count; ++i) {
    T104DevItem &d = list->items[i];
    if (!ttu::rdb::Unnamed(d)) continue;
    if (const TDbcAttachDev *x = ttu::rdb::Attached(listing, d)) ttu::CopyFieldText(d.devInst, x->szDev);
  }
  DBC_free_attachdevice_v2(&listing);
  return 0;
}

TTU_API int32_t RDB104_UpdateDevListDbByGUID(TDevList *list, int32_t timeoutMs) {
  if (!list) return 0;
  int32_t result = 1;
  for (int32_t i = 0; list->items && i < list->count; ++i) {
    T104DevItem &d = list->items[i];
    if (!ttu::rdb::Unnamed(d)) continue;
    TDbcDevInfo info;
    memset(&info, 0, sizeof info);
    ttu::CopyFieldText(info.szModel, d.model);
    ttu::CopyFieldText(info.szPort, d.port);
    ttu::CopyFieldText(info.szAddr, d.addr);
    ttu::CopyFieldText(info.szDesc, d.desc);
    TDbcGuid guid;
    memset(&guid, 0, sizeof guid);
    if (DBC_get_guid(&info, &guid, timeoutMs) == 0)
      ttu::CopyFieldText(d.devInst, guid.szDev);
    else
      result = 0;
  }
  return result;
}

}  // extern "C"
