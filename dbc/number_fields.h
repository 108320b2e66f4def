// Numbers from answers and notifications for record fields, range-checked:
// a value the field cannot hold (or a member of another kind) gives nothing,
// so the caller leaves the field untouched instead of converting out of
// range. Results are values, not stores through pointers, since the fields
// are members of packed records.
#pragma once

#include <cjson/cJSON.h>

#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace ttu::dbc {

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

inline std::optional<float> ToFloat(const cJSON *item) {
  if (!cJSON_IsNumber(item)) return std::nullopt;
  const double v = item->valuedouble;
  if (!(v >= -FLT_MAX && v <= FLT_MAX)) return std::nullopt;
  return static_cast<float>(v);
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

// The low 8 bits of the integer a text begins with; texts beyond the range
// of long long count as its nearest end.
inline uint8_t TextLowByte(const char *text) {
  const long long v = text ? strtoll(text, nullptr, 10) : 0;
  return static_cast<uint8_t>(static_cast<unsigned long long>(v) & 0xFFu);
}

}  // namespace ttu::dbc
