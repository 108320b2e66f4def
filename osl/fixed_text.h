// Copies into fixed-width character fields of packed records.
#pragma once

#include <cstddef>
#include <cstring>

namespace ttu {

// Copies at most `limit` characters of src into a field of `width` bytes and
// zero-fills the rest of the field. When the text fills the field there is no
// terminator, as the record layouts expect. A null src leaves the field alone.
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

// Length of a field's text, never reading past its width.
inline size_t FieldLength(const char *field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return n;
}

}  // namespace ttu
