// The hexadecimal and base64 decoders, each given exactly the room its
// contract names: decodeFromHex count / 2 bytes, base64_decode length / 4 * 3,
// the bounded wire decoders a small field. Bytes 0-1 give the count handed
// to decodeFromHex and the field's size; the rest is the text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ttuapp/osl.h"
#include "wire/codec.h"

namespace {

volatile size_t g_seen;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
  const char *c = text.c_str();
  const size_t length = strlen(c);  // up to a NUL byte, as a C text

  // decodeFromHex reads at most count digits, stopping at a bad one (the
  // terminator is one).
  const int count = data[0] % (static_cast<int>(length) + 2);
  std::vector<unsigned char> hex(static_cast<size_t>(count) / 2 + 1);
  if (decodeFromHex(hex.data(), c, count)) g_seen = g_seen + hex[0];

  if (length % 4 == 0) {
    std::unique_ptr<unsigned char[]> out(new unsigned char[length / 4 * 3 + 1]);
    g_seen =
        g_seen + static_cast<size_t>(base64_decode(c, static_cast<unsigned>(length), out.get()));
  }

  const size_t cap = data[1] % 33;
  std::vector<unsigned char> field(cap + 1);
  const ttu::wire::Decoded d = ttu::wire::DecodeBase64(c, field.data(), cap);
  g_seen = g_seen + d.stored + d.total;
  std::vector<unsigned char> address(cap + 1);
  g_seen = g_seen + ttu::wire::DecodeHexPrefix(c, address.data(), cap);
  return 0;
}
