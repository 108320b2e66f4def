// Byte helpers: the CRC-16/MODBUS table and checksum, packed BCD
// conversions, hexadecimal text to and from bytes, and the hex dump.
#include <cstdio>
#include <cstring>
#include <string>

#include "ttuapp/osl.h"
#include "osl/console.h"

namespace {

// One entry of the reflected CRC-16 table (polynomial 0xA001): the register
// after shifting byte value i eight times through the polynomial.
constexpr uint16_t CrcEntry(unsigned i) {
  unsigned crc = i;
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
  return static_cast<uint16_t>(crc);
}

static_assert(CrcEntry(1) == 0xC0C1 && CrcEntry(2) == 0xC181 && CrcEntry(3) == 0x0140,
              "reflected CRC-16 table");

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

// Value of one hexadecimal digit, or -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

#define TTU_CRC_ROW(b)                                                               \
  CrcEntry(b + 0), CrcEntry(b + 1), CrcEntry(b + 2), CrcEntry(b + 3), CrcEntry(b + 4), \
      CrcEntry(b + 5), CrcEntry(b + 6), CrcEntry(b + 7), CrcEntry(b + 8), CrcEntry(b + 9), \
      CrcEntry(b + 10), CrcEntry(b + 11), CrcEntry(b + 12), CrcEntry(b + 13),            \
      CrcEntry(b + 14), CrcEntry(b + 15)

extern "C" {

// Built at compile time from CrcEntry, sixteen rows of sixteen.
const uint16_t crc16_xtab[256] = {
    TTU_CRC_ROW(0x00), TTU_CRC_ROW(0x10), TTU_CRC_ROW(0x20), TTU_CRC_ROW(0x30),
    TTU_CRC_ROW(0x40), TTU_CRC_ROW(0x50), TTU_CRC_ROW(0x60), TTU_CRC_ROW(0x70),
    TTU_CRC_ROW(0x80), TTU_CRC_ROW(0x90), TTU_CRC_ROW(0xA0), TTU_CRC_ROW(0xB0),
    TTU_CRC_ROW(0xC0), TTU_CRC_ROW(0xD0), TTU_CRC_ROW(0xE0), TTU_CRC_ROW(0xF0)};

#undef TTU_CRC_ROW

int Bcd2Hex(uint32_t bcd) {
  int result = 0;
  int weight = 1;
  for (int group = 0; group < 8; ++group) {
    result += static_cast<int>((bcd >> (4 * group)) & 0xFu) * weight;
    weight *= 10;
  }
  return result;
}

int Hex2Bcd(uint32_t value) {
  if (value > 999999u) return 0x999999;
  int result = 0;
  for (int digit = 0; digit < 6; ++digit) {
    result |= static_cast<int>(value % 10u) << (4 * digit);
    value /= 10u;
  }
  return result;
}

uint16_t crc16(const unsigned char *data, int length) {
  uint16_t crc = 0xFFFF;
  for (int i = 0; i < length; ++i) crc = (crc >> 8) ^ crc16_xtab[(crc ^ data[i]) & 0xFFu];
  return crc;
}

char *encodeToHex(char *dest, const unsigned char *data, int length, int lowerCase) {
  const char *digits = lowerCase ? kHexLower : kHexUpper;
  char *out = dest;
  for (int i = 0; i < length; ++i) {
    *out++ = digits[data[i] >> 4];
    *out++ = digits[data[i] & 0xF];
  }
  *out = '\0';
  return dest;
}

// Decodes count / 2 complete pairs; a lone last digit is dropped unexamined.
// The first digit of a pair is checked before the second is read, so a
// terminator inside the count stops decoding without reading past it.
unsigned char *decodeFromHex(unsigned char *dest, const char *hex, int count) {
  for (int i = 0; i + 1 < count; i += 2) {
    const int high = HexValue(hex[i]);
    if (high < 0) return nullptr;
    const int low = HexValue(hex[i + 1]);
    if (low < 0) return nullptr;
    dest[i / 2] = static_cast<unsigned char>((high << 4) | low);
  }
  return dest;
}

void PrintfBuffer(unsigned char tag, const char *title, const unsigned char *data, int length) {
  (void)tag;
  // Built whole, so that a console sink gets it line by line.
  std::string text(title ? title : "");
  char hex[4];
  for (int i = 0; i < length; ++i) {
    snprintf(hex, sizeof hex, "%02X ", data[i]);
    text += hex;
    if ((i + 1) % 32 == 0) text += '\n';
  }
  text += '\n';
  ttu::ConsoleWrite(text.data(), text.size());
}

}  // extern "C"
