// MD5 message digest (RFC 1321): the incremental context calls and the
// one-shot digests of a text, a byte block and a file.
#include <cstdio>
#include <cstring>

#include "ttuapp/osl.h"

namespace {

// Per-step shift amounts, four per round.
constexpr unsigned kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// floor(2^32 * |sin(i + 1)|) for the 64 steps.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

constexpr unsigned char kPadding[64] = {0x80};

constexpr uint32_t RotateLeft(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

uint32_t LoadLE(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void StoreLE(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// One 64-byte block through the four rounds. The context is packed, so its
// state words are copied in and out rather than used through a pointer.
void Transform(MD5_CTX *ctx, const unsigned char block[64]) {
  uint32_t state[4];
  std::memcpy(state, &ctx->state, sizeof state);
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (unsigned i = 0; i < 64; ++i) {
    const unsigned round = i / 16;
    uint32_t f;
    unsigned g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    const uint32_t rotated = RotateLeft(a + f + kSine[i] + x[g], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  std::memcpy(&ctx->state, state, sizeof state);
}

}  // namespace

extern "C" {

void my_md5_init(MD5_CTX *ctx) {
  ctx->count[0] = ctx->count[1] = 0;
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xEFCDAB89;
  ctx->state[2] = 0x98BADCFE;
  ctx->state[3] = 0x10325476;
}

void my_md5_update(MD5_CTX *ctx, const unsigned char *data, unsigned int length) {
  unsigned int index = (ctx->count[0] >> 3) & 0x3F;
  const uint32_t bits = static_cast<uint32_t>(length) << 3;
  ctx->count[0] += bits;
  if (ctx->count[0] < bits) ++ctx->count[1];
  ctx->count[1] += static_cast<uint32_t>(length) >> 29;

  const unsigned int room = 64 - index;
  unsigned int i = 0;
  if (length >= room) {
    std::memcpy(ctx->buffer + index, data, room);
    Transform(ctx, ctx->buffer);
    for (i = room; i + 63 < length; i += 64) Transform(ctx, data + i);
    index = 0;
  }
  if (length > i) std::memcpy(ctx->buffer + index, data + i, length - i);
}

void my_md5_final(unsigned char digest[16], MD5_CTX *ctx) {
  unsigned char bits[8];
  StoreLE(bits, ctx->count[0]);
  StoreLE(bits + 4, ctx->count[1]);
  const unsigned int index = (ctx->count[0] >> 3) & 0x3F;
  const unsigned int padLength = index < 56 ? 56 - index : 120 - index;
  my_md5_update(ctx, kPadding, padLength);
  my_md5_update(ctx, bits, 8);
  for (int i = 0; i < 4; ++i) StoreLE(digest + 4 * i, ctx->state[i]);
  std::memset(ctx, 0, sizeof *ctx);
}

void my_md5_string(const char *text, unsigned char digest[16]) {
  my_md5_buffer(reinterpret_cast<const unsigned char *>(text),
                static_cast<int>(std::strlen(text)), digest);
}

void my_md5_buffer(const unsigned char *data, int length, unsigned char digest[16]) {
  MD5_CTX ctx;
  my_md5_init(&ctx);
  if (length > 0) my_md5_update(&ctx, data, static_cast<unsigned int>(length));
  my_md5_final(digest, &ctx);
}

int my_md5_file(const char *path, unsigned char digest[16]) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return -1;
  MD5_CTX ctx;
  my_md5_init(&ctx);
  unsigned char chunk[1024];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    my_md5_update(&ctx, chunk, static_cast<unsigned int>(n));
  std::fclose(f);
  my_md5_final(digest, &ctx);
  return 0;
}

}  // extern "C"
