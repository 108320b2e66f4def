// Texts in fixed-width character fields of packed records: bounded copies in
// both directions, and the JSON members they travel as.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace ttu {

// Copies at most `limit` characters of src into a field of `width` bytes and
// zero-fills the rest of the field. When the text fills the field there is no
// terminator, as the record layouts of answers expect. A null src leaves the
// field alone.
inline void CopyField(char *dst, size_t width, const char *src, size_t limit) {
  if (!dst || !src || width == 0) return;
  if (limit > width) limit = width;
  size_t n = 0;
  while (n < limit && src[n] != '\0') ++n;
  std::memcpy(dst, src, n);
  if (n < width) std::memset(dst + n, 0, width - n);
}

template <size_t N>
inline void CopyField(char (&dst)[N], const char *src, size_t limit = N) {
  CopyField(dst, N, src, limit);
}

// Copies at most width - 1 characters and always terminates: for fields the
// library itself reads back as C texts. A null src leaves the field alone.
inline void CopyTerminated(char *dst, size_t width, const char *src) {
  if (!dst || !src || width == 0) return;
  CopyField(dst, width, src, width - 1);
}

template <size_t N>
inline void CopyTerminated(char (&dst)[N], const char *src) {
  CopyTerminated(dst, N, src);
}

// Length of a field's text, never reading past its width.
inline size_t FieldLength(const char *field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return n;
}

// Text of a fixed-width field, never read past its width.
inline std::string FieldText(const char *field, size_t width) {
  return std::string(field, FieldLength(field, width));
}
template <size_t N>
inline std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// True when a field holds exactly `text` (bounded by the field's width).
template <size_t N>
inline bool FieldEquals(const char (&field)[N], const char *text) {
  const size_t n = FieldLength(field, N);
  return text && std::strlen(text) == n && std::memcmp(field, text, n) == 0;
}

// Copies the text of one field into another, read within the source's width
// and cut to the destination's, always terminated: for texts of answers and
// records that may fill their fields without a terminator.
template <size_t N, size_t M>
inline void CopyFieldText(char (&dst)[N], const char (&src)[M]) {
  const size_t n = FieldLength(src, M) < N - 1 ? FieldLength(src, M) : N - 1;
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, N - n);
}

}  // namespace ttu

namespace ttu::wire {

// Adds a field's text as a string member.
template <size_t N>
inline void AddField(cJSON *obj, const char *name, const char (&field)[N]) {
  cJSON_AddItemToObject(obj, name, cJSON_CreateString(FieldText(field).c_str()));
}

// Copies a string member into a field with the handler's limit (the client's
// rule: unterminated when the text fills it); a missing or non-string member
// leaves the field untouched. True when a text was copied.
template <size_t N>
inline bool CopyMember(char (&field)[N], const cJSON *obj, const char *name, size_t limit = N) {
  const cJSON *v = cJSON_GetObjectItem(obj, name);
  if (!cJSON_IsString(v)) return false;
  CopyField(field, v->valuestring, limit);
  return true;
}

// As CopyMember, always terminated (at most N - 1 characters).
template <size_t N>
inline bool CopyMemberTerminated(char (&field)[N], const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItem(obj, name);
  if (!cJSON_IsString(v)) return false;
  CopyTerminated(field, v->valuestring);
  return true;
}

}  // namespace ttu::wire
