// Report data of a freeze task: its points grouped by device, each with a
// value buffer the refresh fills. The library keeps a registry of the
// blocks it allocates here: it knows the size of every value buffer, so
// that values are copied within it, and the blocks stay reachable for leak
// checkers although the packed records hold their pointers unaligned.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "hdb/hooks.h"
#include "osl/console.h"

namespace ttu::hdb {
namespace {

struct Blocks {
  std::mutex mu;
  std::unordered_map<const void *, size_t> live;  // block -> value buffer size (0: other)
};

Blocks &Registry() {
  static Blocks *b = new Blocks;  // never destroyed: blocks may be freed at exit
  return *b;
}

void Track(const void *block, size_t valueSize = 0) {
  if (!block) return;
  std::lock_guard<std::mutex> g(Registry().mu);
  Registry().live[block] = valueSize;
}

void Release(void *block) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> g(Registry().mu);
    Registry().live.erase(block);
  }
  free(block);
}

template <class T>
T *New(size_t valueSize = 0) {
  void *p = calloc(1, valueSize ? valueSize : sizeof(T));
  Track(p, valueSize);
  return static_cast<T *>(p);
}

// Appends p to a malloc'ed array of n pointers (a new block each time, the
// old one released); false when memory runs out.
template <class T>
bool Append(T ***array, int32_t n, T *p) {
  T **grown = static_cast<T **>(malloc((static_cast<size_t>(n) + 1) * sizeof(T *)));
  if (!grown) return false;
  if (n > 0 && *array) memcpy(grown, *array, static_cast<size_t>(n) * sizeof(T *));
  grown[n] = p;
  Track(grown);
  Release(*array);
  *array = grown;
  return true;
}

}  // namespace

size_t ValueCapacity(const char *value) {
  std::lock_guard<std::mutex> g(Registry().mu);
  auto it = Registry().live.find(value);
  return it == Registry().live.end() ? 0 : it->second;
}

}  // namespace ttu::hdb

extern "C" {

TTU_API TRptData *HDB_CreateRptData(const TFrzTask *task) {
  if (!task || task->itemCount == 0 || !task->items) return nullptr;
  auto *rpt = ttu::hdb::New<TRptData>();
  if (!rpt) return nullptr;
  const TMeasDef *items = task->items;
  for (int i = 0; i < task->itemCount; ++i)
    HDB_AddRptDevMeasItem(rpt, items[i].devInst, items[i].strTag);
  return rpt;
}

TTU_API int HDB_AddRptDevMeasItem(TRptData *rpt, THdbDevInst dev, const void *measDef) {
  if (!rpt) return 0;
  TRptDevItem *item = HDB_GetRptDevItem(rpt, dev);
  if (!item) {
    item = ttu::hdb::New<TRptDevItem>();
    TRptDevItem **items = rpt->m_pRptDevItems;
    const int32_t n = rpt->m_nRptDevItemCount;
    if (!item || !ttu::hdb::Append(&items, n, item)) {
      ttu::hdb::Release(item);
      return 0;
    }
    item->devInst = dev;
    rpt->m_pRptDevItems = items;
    rpt->m_nRptDevItemCount = n + 1;
  }
  HDB_AddRptDevDataItem(item, measDef);
  return 1;
}

TTU_API int HDB_AddRptDevDataItem(TRptDevItem *devItem, const void *measDef) {
  if (!devItem) return 0;
  const TOperateFunc hooks = ttu::hdb::Hooks();
  int size = 0;
  const void *def = hooks.getMeasItemDef(devItem->devInst, measDef, &size);
  if (!def || size < 1) return 0;
  auto *data = ttu::hdb::New<TRptDataItem>();
  char *value = data ? ttu::hdb::New<char>(static_cast<size_t>(size)) : nullptr;
  TRptDataItem **items = devItem->dataItems;
  const int32_t n = devItem->tagCount;
  if (!value || !ttu::hdb::Append(&items, n, data)) {
    ttu::hdb::Release(value);
    ttu::hdb::Release(data);
    return 0;
  }
  data->def = def;
  data->value = value;
  devItem->dataItems = items;
  devItem->tagCount = n + 1;
  return 1;
}

TTU_API TRptDevItem *HDB_GetRptDevItem(TRptData *rpt, THdbDevInst dev) {
  if (!rpt || !rpt->m_pRptDevItems) return nullptr;
  const TOperateFunc hooks = ttu::hdb::Hooks();
  TRptDevItem **items = rpt->m_pRptDevItems;
  for (int32_t i = 0; i < rpt->m_nRptDevItemCount; ++i)
    if (items[i] && hooks.cmpDevInst(items[i]->devInst, dev)) return items[i];
  return nullptr;
}

TTU_API TRptDataItem *HDB_GetRptDataItem(TRptDevItem *devItem, const char *tag) {
  if (!devItem || !tag || !devItem->dataItems) return nullptr;
  const TOperateFunc hooks = ttu::hdb::Hooks();
  TRptDataItem **items = devItem->dataItems;
  for (int32_t i = 0; i < devItem->tagCount; ++i) {
    if (!items[i]) continue;
    const char *own = hooks.getMeasDefTag(items[i]->def);
    if (own && strcmp(own, tag) == 0) return items[i];
  }
  return nullptr;
}

TTU_API void HDB_FreeRptDevItem(TRptDevItem *devItem) {
  if (!devItem) return;
  TRptDataItem **items = devItem->dataItems;
  for (int32_t i = 0; items && i < devItem->tagCount; ++i) {
    if (!items[i]) continue;
    ttu::hdb::Release(items[i]->value);
    ttu::hdb::Release(items[i]);
  }
  ttu::hdb::Release(items);
  ttu::hdb::Release(devItem);
}

TTU_API void HDB_FreeRptData(TRptData *rpt) {
  if (!rpt) return;
  TRptDevItem **items = rpt->m_pRptDevItems;
  for (int32_t i = 0; items && i < rpt->m_nRptDevItemCount; ++i) HDB_FreeRptDevItem(items[i]);
  ttu::hdb::Release(items);
  ttu::hdb::Release(rpt);
}

TTU_API void HDB_DebugPrintRptData(const TRptData *rpt) {
  if (!rpt) return;
  const OslClock t = rpt->m_Timestamp;
  ttu::ConsolePuts("================== RPT DATA ================== ");
  ttu::ConsolePrintf(
      "m_nRptID=%04X m_Timestamp=%04d-%02d-%02d %02d:%02d:%02d m_nRptDevItemCount=%d \n",
      rpt->m_nRptID, t.year, t.month, t.day, t.hour, t.minute, t.second, rpt->m_nRptDevItemCount);
  TRptDevItem **items = rpt->m_pRptDevItems;
  for (int32_t i = 0; items && i < rpt->m_nRptDevItemCount; ++i) HDB_DebugPrintRptDevItem(items[i]);
}

TTU_API void HDB_DebugPrintRptDevItem(const TRptDevItem *devItem) {
  if (!devItem) return;
  ttu::ConsolePrintf("===> devInst = %08" PRIXPTR " \n",
                     reinterpret_cast<uintptr_t>(devItem->devInst));
  if (devItem->tagCount == 0) return;
  ttu::ConsolePrintf("================== Tag Count = %d  ================== \n", devItem->tagCount);
  TRptDataItem **items = devItem->dataItems;
  for (int32_t i = 0; items && i < devItem->tagCount; ++i) HDB_DebugPrintRptDataItem(items[i]);
}

TTU_API void HDB_DebugPrintRptDataItem(const TRptDataItem *) {}

}  // extern "C"
