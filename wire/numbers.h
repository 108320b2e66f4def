// Numbers from answers, notifications and files for record fields,
// range-checked: a value the field cannot hold (or a member of another kind)
// gives nothing, so the caller leaves the field untouched instead of
// converting out of range. Results are values, not stores through pointers,
// since the fields are members of packed records.
#pragma once

#include <cjson/cJSON.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>

namespace ttu::wire {

// A JSON number for a 32-bit signed field (the fraction is dropped).
inline std::optional<int32_t> ToInt32(const cJSON *item) {
  if (!cJSON_IsNumber(item)) return std::nullopt;
  const double v = item->valuedouble;
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::nullopt;
  return static_cast<int32_t>(v);
}

// A JSON number for a 32-bit unsigned field.
inline std::optional<uint32_t> ToUint32(const cJSON *item) {
  if (!cJSON_IsNumber(item)) return std::nullopt;
  const double v = item->valuedouble;
  if (!(v > -1.0 && v < 4294967296.0)) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// A JSON number that is a whole number within the 64-bit range.
inline std::optional<int64_t> ToWhole(const cJSON *item) {
  if (!cJSON_IsNumber(item)) return std::nullopt;
  const double v = item->valuedouble;
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0) || std::trunc(v) != v)
    return std::nullopt;
  return static_cast<int64_t>(v);
}

inline std::optional<float> ToFloat(const cJSON *item) {
  if (!cJSON_IsNumber(item)) return std::nullopt;
  const double v = item->valuedouble;
  if (!(v >= -FLT_MAX && v <= FLT_MAX)) return std::nullopt;
  return static_cast<float>(v);
}

inline std::optional<double> ToDouble(const cJSON *item) {
  if (!cJSON_IsNumber(item)) return std::nullopt;
  return item->valuedouble;
}

// Member forms of the conversions above.
inline std::optional<int32_t> Int32Member(const cJSON *obj, const char *name) {
  return ToInt32(cJSON_GetObjectItem(obj, name));
}
inline std::optional<uint32_t> Uint32Member(const cJSON *obj, const char *name) {
  return ToUint32(cJSON_GetObjectItem(obj, name));
}
inline std::optional<float> FloatMember(const cJSON *obj, const char *name) {
  return ToFloat(cJSON_GetObjectItem(obj, name));
}

// The decimal integer a text begins with (0 when it begins with none), as
// a 32-bit value; nothing when it does not fit.
inline std::optional<int32_t> TextToInt32(const char *text) {
  if (!text) return std::nullopt;
  errno = 0;
  const long long v = strtoll(text, nullptr, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

// A number sent as its decimal text (a JSON string), as the data center's
// services take them.
inline void AddDecimal(cJSON *obj, const char *name, long long value) {
  char text[24];
  snprintf(text, sizeof text, "%lld", value);
  cJSON_AddStringToObject(obj, name, text);
}

// The decimal integer a string member begins with; nothing when the member
// is missing, not a string (a number counts as absent) or out of range.
inline std::optional<int32_t> DecimalMember(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsString(v) ? TextToInt32(v->valuestring) : std::nullopt;
}

// The low 8 bits of the integer a text begins with; texts beyond the range
// of long long count as its nearest end.
inline uint8_t TextLowByte(const char *text) {
  const long long v = text ? strtoll(text, nullptr, 10) : 0;
  return static_cast<uint8_t>(static_cast<unsigned long long>(v) & 0xFFu);
}

// The number of at most four hexadecimal digits a text begins with (after
// blanks, an optional sign or "0x" counting toward the four), as 104
// addresses are written; nothing when it begins with none.
inline std::optional<uint16_t> Hex4(const char *text) {
  unsigned v = 0;
  if (!text || sscanf(text, "%4X", &v) != 1) return std::nullopt;
  return static_cast<uint16_t>(v);
}

// The integer a decimal text begins with (0 when it begins with none), cut
// to the low bits of Int as a store into a narrower field does; texts
// beyond the range of long long count as its nearest end.
template <class Int>
Int TextLowBits(const char *text) {
  const long long v = text ? strtoll(text, nullptr, 10) : 0;
  using U = typename std::make_unsigned<Int>::type;
  return static_cast<Int>(static_cast<U>(static_cast<unsigned long long>(v)));
}

// A double narrowed to float32; beyond the float range it gives the infinity
// of its sign instead of an undefined conversion (NaN stays NaN).
inline float NarrowFloat(double v) {
  if (v > static_cast<double>(FLT_MAX)) return std::numeric_limits<float>::infinity();
  if (v < -static_cast<double>(FLT_MAX)) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// The decimal integer at text as scanf's "%d" reads it (leading white
// space, a sign, digits); *end, when not null, receives the first character
// after it. Nothing when no digits follow or the value does not fit 32 bits
// (*end is then text).
inline std::optional<int32_t> ScanInt32(const char *text, const char **end = nullptr) {
  if (end) *end = text;
  if (!text) return std::nullopt;
  char *stop = nullptr;
  errno = 0;
  const long long v = strtoll(text, &stop, 10);
  if (stop == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  if (end) *end = stop;
  return static_cast<int32_t>(v);
}

// The decimal number at text as scanf's "%f" reads it, as float32 (beyond
// the float range it is the infinity of its sign); *end as for ScanInt32.
// Nothing when no number is there.
inline std::optional<float> ScanFloat(const char *text, const char **end = nullptr) {
  if (end) *end = text;
  if (!text) return std::nullopt;
  char *stop = nullptr;
  const double v = strtod(text, &stop);
  if (stop == text) return std::nullopt;
  if (end) *end = stop;
  return NarrowFloat(v);
}

// A float converted to an integer type, saturated at the type's ends; NaN gives 0.
template <class Int>
Int Saturate(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

}  // namespace ttu::wire
