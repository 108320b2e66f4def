// Base64 with the standard alphabet and "=" fill: encoder and a decoder
// that stops at the first fill character.
#include "ttuapp/osl.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kInvalid = 255;
constexpr char kFirst = '+';
constexpr char kLast = 'z';

// Inverse of kAlphabet for the characters kFirst..kLast.
struct InverseTable {
  unsigned char value[kLast - kFirst + 1];
};

constexpr InverseTable MakeInverse() {
  InverseTable t{};
  for (auto &v : t.value) v = kInvalid;
  for (int i = 0; i < 64; ++i) t.value[kAlphabet[i] - kFirst] = static_cast<unsigned char>(i);
  return t;
}

constexpr InverseTable kInverse = MakeInverse();
static_assert(kInverse.value['+' - kFirst] == 62 && kInverse.value['/' - kFirst] == 63 &&
                  kInverse.value['=' - kFirst] == kInvalid,
              "base64 inverse table");

}  // namespace

extern "C" {

int base64_encode(const unsigned char *data, unsigned int length, char *out) {
  int n = 0;
  unsigned int i = 0;
  for (; i + 2 < length; i += 3) {
    const unsigned int group = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
    out[n++] = kAlphabet[(group >> 18) & 0x3F];
    out[n++] = kAlphabet[(group >> 12) & 0x3F];
    out[n++] = kAlphabet[(group >> 6) & 0x3F];
    out[n++] = kAlphabet[group & 0x3F];
  }
  if (i < length) {
    const bool two = i + 1 < length;
    const unsigned int group = data[i] << 16 | (two ? data[i + 1] << 8 : 0u);
    out[n++] = kAlphabet[(group >> 18) & 0x3F];
    out[n++] = kAlphabet[(group >> 12) & 0x3F];
    out[n++] = two ? kAlphabet[(group >> 6) & 0x3F] : '=';
    out[n++] = '=';
  }
  out[n] = '\0';
  return n;
}

// Each character adds 6 bits; the byte in progress is written as soon as it
// has its first bits, so one byte past the counted ones may be written
// inside the last group.
int base64_decode(const char *text, unsigned int length, unsigned char *out) {
  if (length % 4 != 0) return 0;
  int n = 0;
  for (unsigned int i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '=') break;
    if (c < kFirst || c > kLast) return 0;
    const unsigned char v = kInverse.value[c - kFirst];
    if (v == kInvalid) return 0;
    switch (i % 4) {
      case 0:
        out[n] = static_cast<unsigned char>(v << 2);
        break;
      case 1:
        out[n++] |= v >> 4;
        out[n] = static_cast<unsigned char>((v & 0x0F) << 4);
        break;
      case 2:
        out[n++] |= v >> 2;
        out[n] = static_cast<unsigned char>((v & 0x03) << 6);
        break;
      default:
        out[n++] |= v;
        break;
    }
  }
  return n;
}

}  // extern "C"
