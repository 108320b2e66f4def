// The 104 database and device lists inside the library: the loaders behind
// RDB104_CreateDBFromFile and the device-list calls, taking the text of a
// file, and the readers of device objects that the reference databases
// share.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ttuapp/rdb.h"

namespace ttu::rdb {

// The whole text of a file; nothing when it is missing, unreadable or empty.
std::optional<std::string> ReadWholeFile(const char *path);

// Fills db from the text of a 104 parameter file: false when the text is
// not JSON (db is then untouched).
bool Load104Db(T104Db &db, std::string_view text);

// Where the devices of a device-list file are.
enum class DevListShape {
  InParamFile,  // "body" inside the object "devlist" (a 104 parameter file)
  TopLevel,     // the array "devlist" itself (a 104 device file)
};

// Fills list from the text of a device-list file: false when not JSON.
bool LoadDevList(TDevList &list, std::string_view text, DevListShape shape);

// A device object: "devNo" (number or decimal text), "port", "addr",
// "model", "desc", "protocol", "userdefine"; with listDefaults also
// "manuID" (default RDB104_MANUID_DEFAULT) and "isreport" (default 1).
void ReadDevice(T104DevItem &dev, const cJSON *o, bool listDefaults);

// "devNo" of a device: a JSON number, or a text read like atoi; low 16 bits.
std::optional<uint16_t> DeviceNumber(const cJSON *o);

// A table made by a loader: its records and their number (assigned to the
// packed record's fields by value, never through pointers to them).
template <class T>
struct Table {
  T *items = nullptr;
  int32_t count = 0;
};

// One zero-filled record per element of array (null for none); elements
// that are not objects keep their zero record. The array is kept for the
// life of the process.
template <class T, class Fill>
T *AllocateEach(const cJSON *array, int32_t *count, Fill fill);

}  // namespace ttu::rdb

#include "rdb/point_index.h"

namespace ttu::rdb {

template <class T, class Fill>
T *AllocateEach(const cJSON *array, int32_t *count, Fill fill) {
  *count = 0;
  const int n = cJSON_IsArray(array) ? cJSON_GetArraySize(array) : 0;
  T *items = AllocateArray<T>(n);
  if (!items) return nullptr;
  Keep(items);
  int i = 0;
  for (const cJSON *e = array->child; e && i < n; e = e->next, ++i)
    if (cJSON_IsObject(e)) fill(items[i], e);
  *count = n;
  return items;
}

}  // namespace ttu::rdb
