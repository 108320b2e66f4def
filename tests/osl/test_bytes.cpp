// CRC-16/MODBUS, packed BCD, hexadecimal text conversions and the hex dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ttuapp/osl.h"

namespace {

// Bit-by-bit CRC-16/MODBUS, independent of the table.
uint16_t BitwiseCrc(const unsigned char *data, size_t length) {
  // The register starts at all ones, so empty input returns 0xFFFF.
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // Bits leave at the low end, which is why the polynomial appears in its reflected form 0xA001;
    // it is applied only when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// The terminator is not included: "123456789" gives nine bytes.
std::vector<unsigned char> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

// Entry i is what eight shift steps make of a register holding i. For 1 the steps give A001, F001,
// D801, CC01, C601, C301, C181 and finally C0C1.
TEST(BytesTest, CrcTableMatchesPolynomial) {
  EXPECT_EQ(crc16_xtab[0], 0x0000);
  EXPECT_EQ(crc16_xtab[1], 0xC0C1);
  EXPECT_EQ(crc16_xtab[2], 0xC181);
  EXPECT_EQ(crc16_xtab[3], 0x0140);
  EXPECT_EQ(crc16_xtab[255], 0x4040);
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t reg = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ 0xA001 : reg >> 1;
    ASSERT_EQ(crc16_xtab[i], reg) << "entry " << i;
  }
}

// The single zero byte can be traced by hand: 0xFFFF selects entry 255, 0x4040, and XOR with the
// remaining high byte 0xFF gives 0x40BF. The empty row may pass a null pointer with length 0.
TEST(BytesTest, CrcVectors) {
  struct Case {
    std::vector<unsigned char> data;
    uint16_t crc;
  } cases[] = {
      {Bytes("123456789"), 0x4B37},
      {{}, 0xFFFF},
      {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xCDC5},  // Modbus read request, sent as C5 CD
      {{0x00}, 0x40BF},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(crc16(c.data.data(), static_cast<int>(c.data.size())), c.crc);
  }
}

TEST(BytesTest, CrcAgreesWithBitwiseOverLongBlock) {
  std::vector<unsigned char> data(4099);
  // 131 is odd, so the pattern runs through all 256 byte values before it repeats.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  for (size_t len : {size_t{1}, size_t{2}, size_t{255}, size_t{256}, data.size()}) {
    EXPECT_EQ(crc16(data.data(), static_cast<int>(len)), BitwiseCrc(data.data(), len))
        << "length " << len;
  }
}

// Hex2Bcd turns a number into packed decimal digits and saturates at six of them, so 1000000 gives
// 0x999999. Bcd2Hex takes eight digits and does not reject a nibble above 9 but weighs it by its
// place: 0xA0 is 10 times 10, or 100.
TEST(BytesTest, BcdConversions) {
  struct Case {
    uint32_t value;
    int bcd;
  } toBcd[] = {{0, 0},        {9, 0x9},          {10, 0x10},          {1234, 0x1234},
               {999999, 0x999999}, {1000000, 0x999999}, {0xFFFFFFFF, 0x999999},
               {205070, 0x205070}};
  for (const auto &c : toBcd) EXPECT_EQ(Hex2Bcd(c.value), c.bcd) << c.value;

  struct Back {
    uint32_t bcd;
    int value;
  } fromBcd[] = {{0x12345678, 12345678}, {0x0, 0}, {0x99999999, 99999999}, {0xA, 10},
                 {0xA0, 100},            {0x999999, 999999}};
  for (const auto &c : fromBcd) EXPECT_EQ(Bcd2Hex(c.bcd), c.value) << std::hex << c.bcd;

  // The round trip holds only up to 999999, where Hex2Bcd starts to saturate.
  for (uint32_t v : {0u, 7u, 4096u, 87654u, 999999u}) {
    EXPECT_EQ(Bcd2Hex(static_cast<uint32_t>(Hex2Bcd(v))), static_cast<int>(v));
  }
}

TEST(BytesTest, EncodeToHex) {
  const unsigned char data[] = {0x0A, 0xFF, 0x00, 0x5C};
  char out[16];
  // With no zero byte in the buffer beforehand, the string comparisons pass only if the encoder
  // writes its own terminator, which must happen for zero bytes too.
  memset(out, 'x', sizeof out);
  EXPECT_EQ(encodeToHex(out, data, 2, 0), out);
  EXPECT_STREQ(out, "0AFF");
  EXPECT_STREQ(encodeToHex(out, data, 4, 1), "0aff005c");
  EXPECT_STREQ(encodeToHex(out, data, 4, 7), "0aff005c");  // any non-zero flag
  memset(out, 'x', sizeof out);
  EXPECT_STREQ(encodeToHex(out, data, 0, 0), "");
}

// The count is in characters, not bytes, and two characters make one byte. Success returns the
// destination, failure null.
TEST(BytesTest, DecodeFromHex) {
  struct Case {
    const char *text;
    int count;
    bool ok;
    std::vector<unsigned char> written;  // bytes that must have been written
  } cases[] = {
      {"0aFF", 4, true, {0x0A, 0xFF}},
      {"0aFF", 3, true, {0x0A}},          // the lone last digit is dropped
      {"0G", 2, false, {}},               // nothing completed before the bad digit
      {"12zz", 4, false, {0x12}},         // completed bytes stay written
      {"1234", 0, true, {}},
      {"ab", 8, false, {0xAB}},           // the terminator stops the scan
      {"09afAF", 6, true, {0x09, 0xAF, 0xAF}},
  };
  for (const auto &c : cases) {
    unsigned char dest[8];
    memset(dest, 0xEE, sizeof dest);
    unsigned char *r = decodeFromHex(dest, c.text, c.count);
    EXPECT_EQ(r, c.ok ? dest : nullptr) << c.text << "/" << c.count;
    for (size_t i = 0; i < c.written.size(); ++i) EXPECT_EQ(dest[i], c.written[i]) << c.text;
    // The 0xEE fill acts as a marker just after the last completed byte; the longest row writes
    // three of the eight bytes, so the index stays in range.
    EXPECT_EQ(dest[c.written.size()], 0xEE) << c.text << ": wrote past the completed bytes";
  }
}

TEST(BytesTest, HexRoundTripOfEveryByte) {
  unsigned char all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  for (int lower : {0, 1}) {
    // Two digits for each of 256 bytes, plus the terminator.
    char text[513];
    encodeToHex(text, all, 256, lower);
    ASSERT_EQ(strlen(text), 512u);
    unsigned char back[256] = {};
    ASSERT_EQ(decodeFromHex(back, text, 512), back);
    EXPECT_EQ(memcmp(back, all, 256), 0);
  }
}

std::string Dump(const char *title, int length) {
  // The spare byte keeps the data pointer valid when the length is 0.
  std::vector<unsigned char> data(static_cast<size_t>(length) + 1);
  for (int i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i);
  // Only one stdout capture can be active at a time, so it must be fetched before the next one
  // starts.
  testing::internal::CaptureStdout();
  PrintfBuffer(0x5A, title, data.data(), length);
  return testing::internal::GetCapturedStdout();
}

// Builds the expected text for byte values from up to, but not including, to; this matches Dump,
// where each byte equals its index.
std::string Groups(int from, int to) {
  std::string s;
  // Two digits, a space and the terminator fill this exactly, so values must stay below 256.
  char g[4];
  for (int i = from; i < to; ++i) {
    snprintf(g, sizeof g, "%02X ", i);
    s += g;
  }
  return s;
}

// A break follows every 32nd byte and one more ends the dump, so a length of exactly 32 ends with
// an empty line while 33 does not. Nothing separates the title from the first byte.
TEST(BytesTest, PrintfBufferLineBreaks) {
  EXPECT_EQ(Dump("T:\n", 0), "T:\n\n");
  EXPECT_EQ(Dump("", 3), "00 01 02 \n");
  EXPECT_EQ(Dump("x", 32), "x" + Groups(0, 32) + "\n\n");  // break after the 32nd, then the final
  EXPECT_EQ(Dump("x", 33), "x" + Groups(0, 32) + "\n" + Groups(32, 33) + "\n");
  EXPECT_EQ(Dump("x", 65), "x" + Groups(0, 32) + "\n" + Groups(32, 64) + "\n" + Groups(64, 65) + "\n");
  EXPECT_EQ(Dump("100% %s %n", 1), "100% %s %n00 \n");  // title printed verbatim
}

// Letters in both digits of each byte check the case of the high and the low digit.
TEST(BytesTest, PrintfBufferUpperCase) {
  const unsigned char data[] = {0xAB, 0xCD, 0xEF};
  testing::internal::CaptureStdout();
  PrintfBuffer(0, "", data, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "AB CD EF \n");
}

}  // namespace
