// Field tables: the members of a packed record named by JSON member, kind,
// offset and width, so that a call's answer mapping (and the members it
// sends) is a table walked by one function instead of a body of copies.
// Fields are read and written by memcpy at their offsets, never through a
// pointer to a packed member.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::wire {

enum class FieldKind : uint8_t {
  Text,   // fixed-width text: read bounded and terminated
  Int32,  // 32-bit signed integer
  Float,  // 32-bit float
  // Numbers written as texts (definition files): an integer field of 1, 2,
  // 4 or 8 bytes takes the low bits of the number, as a store of atoi's
  // result would; a float field of 4 or 8 bytes takes atof's.
  IntText,    // signed decimal text
  UintText,   // unsigned decimal text
  HexText,    // at most four hexadecimal digits (an address)
  FloatText,  // decimal text read like atof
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

namespace detail {

// The low bytes of v into an integer field of width bytes, by value (so
// independent of byte order).
inline void StoreLow(char *at, size_t width, unsigned long long v) {
  switch (width) {
    case 1: { const uint8_t x = static_cast<uint8_t>(v); std::memcpy(at, &x, 1); break; }
    case 2: { const uint16_t x = static_cast<uint16_t>(v); std::memcpy(at, &x, 2); break; }
    case 4: { const uint32_t x = static_cast<uint32_t>(v); std::memcpy(at, &x, 4); break; }
    case 8: std::memcpy(at, &v, 8); break;
    default: break;
  }
}

// An integer field of width bytes, zero- or sign-extended.
inline long long LoadInt(const char *at, size_t width, bool isSigned) {
  switch (width) {
    case 1: { uint8_t x; std::memcpy(&x, at, 1); return isSigned ? static_cast<int8_t>(x) : x; }
    case 2: { uint16_t x; std::memcpy(&x, at, 2); return isSigned ? static_cast<int16_t>(x) : x; }
    case 4: { uint32_t x; std::memcpy(&x, at, 4); return isSigned ? static_cast<int32_t>(x) : static_cast<long long>(x); }
    case 8: { long long x; std::memcpy(&x, at, 8); return x; }
    default: return 0;
  }
}

inline void StoreFloatText(char *at, size_t width, const char *text) {
  const double v = std::strtod(text, nullptr);
  if (width == sizeof(float)) {
    const float f = NarrowFloat(v);
    std::memcpy(at, &f, sizeof f);
  } else if (width == sizeof(double)) {
    std::memcpy(at, &v, sizeof v);
  }
}

inline double LoadFloat(const char *at, size_t width) {
  if (width == sizeof(float)) {
    float f;
    std::memcpy(&f, at, sizeof f);
    return f;
  }
  double d = 0;
  if (width == sizeof(double)) std::memcpy(&d, at, sizeof d);
  return d;
}

}  // namespace detail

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
      case FieldKind::IntText:
      case FieldKind::UintText:
        if (const char *t = Text(obj, f.name))
          detail::StoreLow(at, f.width, static_cast<unsigned long long>(std::strtoll(t, nullptr, 10)));
        break;
      case FieldKind::HexText:
        if (const char *t = Text(obj, f.name))
          if (auto v = Hex4(t)) detail::StoreLow(at, f.width, *v);
        break;
      case FieldKind::FloatText:
        if (const char *t = Text(obj, f.name)) detail::StoreFloatText(at, f.width, t);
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
      case FieldKind::IntText:
      case FieldKind::UintText: {
        char text[24];
        snprintf(text, sizeof text, "%lld",
                 detail::LoadInt(at, f.width, f.kind == FieldKind::IntText));
        cJSON_AddStringToObject(obj, f.name, text);
        break;
      }
      case FieldKind::HexText: {
        char text[24];
        snprintf(text, sizeof text, "%04llX",
                 static_cast<unsigned long long>(detail::LoadInt(at, f.width, false)));
        cJSON_AddStringToObject(obj, f.name, text);
        break;
      }
      case FieldKind::FloatText: {
        char text[40];
        snprintf(text, sizeof text, "%g", detail::LoadFloat(at, f.width));
        cJSON_AddStringToObject(obj, f.name, text);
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
// Rows of numbers written as texts; TTU_DEC_TEXT takes the field's sign.
#define TTU_DEC_TEXT(R, m)                                                             \
  ::ttu::wire::Field {                                                                 \
    #m,                                                                                \
        std::is_signed<decltype(R::m)>::value ? ::ttu::wire::FieldKind::IntText        \
                                              : ::ttu::wire::FieldKind::UintText,      \
        offsetof(R, m), sizeof(R::m)                                                   \
  }
#define TTU_HEX_TEXT(R, m) TTU_FIELD(R, m, HexText)
#define TTU_FLOAT_TEXT(R, m) TTU_FIELD(R, m, FloatText)
// A row whose JSON member has another name than the field.
#define TTU_FIELD_AS(R, m, member, kind) \
  ::ttu::wire::Field { member, ::ttu::wire::FieldKind::kind, offsetof(R, m), sizeof(R::m) }
