// Byte codecs of the service clients' members: base64 frames decoded with
// their output bounded by the field they fill (never onto the stack
// unbounded), and fixed-length addresses as hexadecimal text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ttuapp/osl.h"

namespace ttu::wire {

// The base64 text of n bytes.
inline std::string Base64(const unsigned char *data, size_t n) {
  std::string text((n + 2) / 3 * 4 + 1, '\0');
  const int len = base64_encode(data, static_cast<unsigned int>(n), &text[0]);
  text.resize(static_cast<size_t>(len));
  return text;
}

struct Decoded {
  bool ok = false;    // the text was base64 (an empty text is)
  size_t total = 0;   // bytes the text holds
  size_t stored = 0;  // bytes written to the output: min(total, capacity)
};

// Decodes a base64 text into out, keeping at most cap bytes; nothing is
// written when the text is not base64.
inline Decoded DecodeBase64(const char *text, unsigned char *out, size_t cap) {
  Decoded d;
  if (!text) return d;
  const size_t len = strlen(text);
  if (len == 0) {
    d.ok = true;
    return d;
  }
  if (len % 4 != 0) return d;
  std::vector<unsigned char> bytes(len / 4 * 3 + 1);
  const int n = base64_decode(text, static_cast<unsigned int>(len), bytes.data());
  // The decoder gives 0 for a malformed text; a text of fill characters only
  // decodes to nothing as well.
  if (n <= 0) {
    d.ok = text[0] == '=';
    return d;
  }
  d.ok = true;
  d.total = static_cast<size_t>(n);
  d.stored = d.total < cap ? d.total : cap;
  if (d.stored) memcpy(out, bytes.data(), d.stored);
  return d;
}

// Upper- or lower-case hexadecimal text of n bytes.
inline std::string Hex(const unsigned char *data, size_t n, bool lower) {
  std::string text(n * 2 + 1, '\0');
  encodeToHex(&text[0], data, static_cast<int>(n), lower ? 1 : 0);
  text.resize(n * 2);
  return text;
}

// The first 2 * n hexadecimal digits of text into out[0..n); a longer text
// is cut. False, out untouched, for a shorter text or one that is not
// hexadecimal there.
inline bool DecodeHexPrefix(const char *text, unsigned char *out, size_t n) {
  if (!text || strnlen(text, 2 * n) < 2 * n) return false;
  std::vector<unsigned char> bytes(n);
  if (!decodeFromHex(bytes.data(), text, static_cast<int>(2 * n))) return false;
  memcpy(out, bytes.data(), n);
  return true;
}

}  // namespace ttu::wire
