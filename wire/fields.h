// Field tables: the members of a packed record named by JSON member, kind,
// offset and width, so that a call's answer mapping (and the members it
// sends) is a table walked by one function instead of a body of copies.
// Fields are read and written by memcpy at their offsets, never through a
// pointer to a packed member.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::wire {

enum class FieldKind : uint8_t {
  Text,   // fixed-width text: read bounded and terminated
  Int32,  // 32-bit signed integer
  Float,  // 32-bit float
};

struct Field {
  const char *name;  // JSON member
  FieldKind kind;
  size_t offset;     // in the record
  size_t width;      // bytes of the field
};

// A view of a table (constexpr tables are arrays; commands keep spans).
struct Fields {
  const Field *data = nullptr;
  size_t size = 0;
  constexpr Fields() = default;
  template <size_t N>
  constexpr Fields(const Field (&table)[N]) : data(table), size(N) {}  // NOLINT: implicit view
  const Field *begin() const { return data; }
  const Field *end() const { return data + size; }
};

// Copies the table's members of obj into the record: texts bounded and
// terminated, numbers range-checked. A member that is absent, of another
// kind or out of range leaves its field as it was.
inline void ReadFields(const cJSON *obj, void *record, Fields fields) {
  if (!obj || !record) return;
  auto *base = static_cast<char *>(record);
  for (const Field &f : fields) {
    char *at = base + f.offset;
    switch (f.kind) {
      case FieldKind::Text:
        if (const char *t = Text(obj, f.name)) CopyTerminated(at, f.width, t);
        break;
      case FieldKind::Int32:
        if (auto v = Int32Member(obj, f.name)) std::memcpy(at, &*v, sizeof *v);
        break;
      case FieldKind::Float:
        if (auto v = FloatMember(obj, f.name)) std::memcpy(at, &*v, sizeof *v);
        break;
    }
  }
}

// Adds the table's fields of the record to obj: texts as strings (bounded
// by their width), numbers as numbers.
inline void AddFields(cJSON *obj, const void *record, Fields fields) {
  if (!obj || !record) return;
  const auto *base = static_cast<const char *>(record);
  for (const Field &f : fields) {
    const char *at = base + f.offset;
    switch (f.kind) {
      case FieldKind::Text:
        cJSON_AddItemToObject(obj, f.name,
                              cJSON_CreateString(FieldText(at, f.width).c_str()));
        break;
      case FieldKind::Int32: {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        cJSON_AddNumberToObject(obj, f.name, v);
        break;
      }
      case FieldKind::Float: {
        float v;
        std::memcpy(&v, at, sizeof v);
        cJSON_AddNumberToObject(obj, f.name, v);
        break;
      }
    }
  }
}

// Fills entries of entrySize bytes from the object elements of an array, at
// most cap of them, each by ReadFields; returns how many were filled.
inline int ReadEntries(const cJSON *array, void *entries, size_t entrySize, int cap,
                       Fields fields) {
  auto *base = static_cast<char *>(entries);
  return EachObject(array, cap, [&](int i, const cJSON *e) {
    ReadFields(e, base + static_cast<size_t>(i) * entrySize, fields);
  });
}

// Stores a 32-bit integer field of a record at its offset.
inline void StoreInt32(void *record, size_t offset, int32_t value) {
  std::memcpy(static_cast<char *>(record) + offset, &value, sizeof value);
}

}  // namespace ttu::wire

// A table row for member m of record R whose JSON member is named as the field.
#define TTU_FIELD(R, m, kind) \
  ::ttu::wire::Field { #m, ::ttu::wire::FieldKind::kind, offsetof(R, m), sizeof(R::m) }
#define TTU_TEXT(R, m) TTU_FIELD(R, m, Text)
#define TTU_INT(R, m) TTU_FIELD(R, m, Int32)
#define TTU_FLOAT(R, m) TTU_FIELD(R, m, Float)
