// Linear lookups of the 104 and reference databases, in array order with
// the first match winning: by device number, by device name, by point
// address (over all devices) and by device number and point name. Texts of
// records are read within their fields.
#pragma once

#include <cstdint>

#include "wire/text.h"

namespace ttu::rdb {

// The first of items[0..count) for which match holds, or null.
template <class T, class Match>
T *FindFirst(T *items, int32_t count, Match match) {
  for (int32_t i = 0; items && i < count; ++i)
    if (match(items[i])) return &items[i];
  return nullptr;
}

// A point by 104 address (compared as int16, as the addresses travel).
template <class T>
T *ByAddr(T *items, int32_t count, uint16_t addr) {
  return FindFirst(items, count, [addr](const T &p) {
    return static_cast<int16_t>(p.addr) == static_cast<int16_t>(addr);
  });
}

// A point of a device by name.
template <class T>
T *ByTag(T *items, int32_t count, int16_t devNo, const char *name) {
  if (!name) return nullptr;
  return FindFirst(items, count,
                   [&](const T &p) { return p.devNo == devNo && FieldEquals(p.name, name); });
}

// A device by its data-center name.
template <class T>
T *ByDevInst(T *items, int32_t count, const char *devInst) {
  if (!devInst) return nullptr;
  return FindFirst(items, count, [&](const T &d) { return FieldEquals(d.devInst, devInst); });
}

// A device by number, compared as int16 or as uint16 (the same numbers).
template <class T>
T *ByDevNo(T *items, int32_t count, uint16_t devNo) {
  return FindFirst(items, count, [devNo](const T &d) { return d.devNo == devNo; });
}

}  // namespace ttu::rdb
