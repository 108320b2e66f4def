// Keyed access to the local database: an index of g_localDB built from the
// tables in array order, so that every key keeps its first match (first
// instance with the keys that has the id, then its first item with the id)
// while lookups take constant time. The index is rebuilt lazily after any
// change of shape (TablesChanged); readers on several threads share one
// built index without a lock. The Scan* functions give the same answers by
// walking the tables, and are the definition the index is tested against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ttuapp/rdb.h"

namespace ttu::rdb {

// An item with the instance it belongs to.
template <class Item>
struct Found {
  TDevInst *inst = nullptr;
  Item *item = nullptr;
  explicit operator bool() const { return item != nullptr; }
};

// Keys are the instance's int32 devNo and instNo and the item's id widened.
Found<TYcItem> FindYc(int32_t devNo, int32_t instNo, int32_t id);
Found<TYxItem> FindYx(int32_t devNo, int32_t instNo, int32_t id);
Found<TSettingItem> FindSetting(int32_t devNo, int32_t instNo, int32_t id);
// The first instance with the keys, or null.
TDevInst *FindInstance(int32_t devNo, int32_t instNo);

Found<TYcItem> ScanYc(int32_t devNo, int32_t instNo, int32_t id);
Found<TYxItem> ScanYx(int32_t devNo, int32_t instNo, int32_t id);
Found<TSettingItem> ScanSetting(int32_t devNo, int32_t instNo, int32_t id);
TDevInst *ScanInstance(int32_t devNo, int32_t instNo);

// The shape or the keys of g_localDB changed (instances or item arrays
// created, an id overwritten): the next keyed lookup rebuilds the index.
// Called by every creation path of the local database.
void TablesChanged();

// Records an array given to the tables. Arrays are never freed, so that
// item pointers handed out stay valid when a table is created again; the
// record also keeps them visible as in use to leak checkers, which do not
// see the unaligned pointers of the packed records.
void Keep(void *array);

// A zero-filled array of n records (calloc) for the tables; null for n <= 0
// or when memory runs out.
template <class T>
T *AllocateArray(int32_t n) {
  if (n <= 0) return nullptr;
  return static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
}

}  // namespace ttu::rdb
