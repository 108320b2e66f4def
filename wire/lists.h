// Lists between JSON arrays and records: counts clamped to a capacity, fixed
// arrays filled up to their capacity, arrays allocated for every element,
// and string arrays to and from fixed-width fields.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdlib>

#include "wire/json.h"
#include "wire/text.h"

namespace ttu::wire {

// A caller's count limited to 0..capacity.
inline int Clamp(int count, int capacity) {
  return count < 0 ? 0 : count > capacity ? capacity : count;
}

// Calls fill(index, element) for the object elements of an array, at most
// cap of them (other elements are skipped); returns how many were filled.
template <class Fill>
int EachObject(const cJSON *array, int cap, Fill fill) {
  int n = 0;
  for (const cJSON *e = array ? array->child : nullptr; e && n < cap; e = e->next) {
    if (!cJSON_IsObject(e)) continue;
    fill(n, e);
    ++n;
  }
  return n;
}

// Fills out[0..cap) with the object elements of list; returns the number filled.
template <typename T, typename Fill>
int FillFixed(T *out, int cap, const cJSON *list, Fill fill) {
  return EachObject(list, cap, [&](int i, const cJSON *e) { fill(&out[i], e); });
}

// A zero-filled array with an entry for every object element of a list.
template <typename T>
struct Allocated {
  T *items = nullptr;  // malloc'ed; null when the list has no object element
  int32_t count = 0;
  bool ok = true;      // false when the allocation failed (items null, count 0)
};

// Allocates (calloc) and fills one entry per object element, in order.
template <typename T, typename Fill>
Allocated<T> FillAllocated(const cJSON *list, Fill fill) {
  Allocated<T> r;
  const int n = CountObjects(list);
  if (n == 0) return r;
  r.items = static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
  if (!r.items) {
    r.ok = false;
    return r;
  }
  EachObject(list, n, [&](int i, const cJSON *e) { fill(&r.items[i], e); });
  r.count = n;
  return r;
}

// A list handed to a caller as an array of pointers to items, both from
// the C allocator (items zero-filled): one item per child of a JSON array
// or object (elements of every kind count; fill sees each child and reads
// what it can). No children: items null, count 0. On an allocation
// failure nothing stays allocated and ok is false.
template <typename T, typename Fill>
Allocated<T *> FillPointers(const cJSON *parent, Fill fill) {
  Allocated<T *> r;
  int n = 0;
  for (const cJSON *c = parent ? parent->child : nullptr; c; c = c->next) ++n;
  if (n == 0) return r;
  r.items = static_cast<T **>(calloc(static_cast<size_t>(n), sizeof(T *)));
  if (!r.items) {
    r.ok = false;
    return r;
  }
  int i = 0;
  for (const cJSON *c = parent->child; c; c = c->next, ++i) {
    r.items[i] = static_cast<T *>(calloc(1, sizeof(T)));
    if (!r.items[i]) {
      for (int k = 0; k < i; ++k) free(r.items[k]);
      free(r.items);
      return Allocated<T *>{nullptr, 0, false};
    }
    fill(r.items[i], c);
  }
  r.count = n;
  return r;
}

// Frees a list of FillPointers: release(item) first when given, then each
// item and the array. A null array or a count below 0 frees the array only.
template <typename T, typename Release>
void FreePointers(T **items, int count, Release release) {
  for (int i = 0; items && i < count; ++i) {
    if (!items[i]) continue;
    release(items[i]);
    free(items[i]);
  }
  free(items);
}
template <typename T>
void FreePointers(T **items, int count) {
  FreePointers(items, count, [](T *) {});
}

// The texts of fixed-width fields as a string array member (at most cap).
template <size_t W>
void AddStrings(cJSON *obj, const char *name, const char (*texts)[W], int count, int cap) {
  cJSON *array = cJSON_AddArrayToObject(obj, name);
  const int n = Clamp(count, cap);
  for (int i = 0; i < n; ++i)
    cJSON_AddItemToArray(array, cJSON_CreateString(FieldText(texts[i]).c_str()));
}

// The string elements of an array into fixed-width fields (at most cap,
// each cut to `limit` characters, W by default; other elements are skipped);
// returns the number
// stored.
template <size_t W>
int CopyStringElements(char (*texts)[W], int cap, const cJSON *array, size_t limit = W) {
  int n = 0;
  for (const cJSON *e = array ? array->child : nullptr; e && n < cap; e = e->next)
    if (cJSON_IsString(e)) CopyField(texts[n++], e->valuestring, limit);
  return n;
}

// The string elements of an array member into fixed-width fields (at most
// cap, each cut to `limit` characters, W by default; W - 1 keeps every text
// terminated); returns the number stored, or -1 when the member is not an
// array (the caller then leaves its count alone).
template <size_t W>
int CopyStrings(char (*texts)[W], int cap, const cJSON *obj, const char *name, size_t limit = W) {
  const cJSON *array = Array(obj, name);
  return array ? CopyStringElements(texts, cap, array, limit) : -1;
}

}  // namespace ttu::wire
