// MD5 digests (RFC 1321 vectors, incremental updates, files) and base64.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ttuapp/osl.h"

namespace {

// Two digits for each of the 16 bytes plus the terminator make 33. The std::string is built from
// the returned pointer before text goes out of scope.
std::string Hex(const unsigned char digest[16]) {
  char text[33];
  return encodeToHex(text, digest, 16, 1);
}

// Passes an explicit length, so zero bytes count as message data. The File test depends on that
// when it compares binary content with this digest.
std::string Md5(const std::string &s) {
  unsigned char d[16];
  my_md5_buffer(reinterpret_cast<const unsigned char *>(s.data()), static_cast<int>(s.size()), d);
  return Hex(d);
}

// The lengths are 0, 1, 3, 14, 26, 62 and 80 bytes. At 62 the padding byte and the 8-byte length
// no longer fit in the first 64-byte block (62 + 1 + 8 = 71), so a second block is needed although
// the message is shorter than one.
TEST(DigestTest, Rfc1321Vectors) {
  struct Case {
    std::string text;
    const char *md5;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto &c : cases) {
    unsigned char d[16];
    // The texts hold no zero byte, so the terminated-string call and the call with a length see
    // the same bytes and must agree.
    my_md5_string(c.text.c_str(), d);
    EXPECT_EQ(Hex(d), c.md5) << '"' << c.text << '"';
    EXPECT_EQ(Md5(c.text), c.md5) << '"' << c.text << '"';
  }
  // Comparing raw bytes keeps encodeToHex out of this check, so a wrong digest can be told from
  // wrong hex text.
  const unsigned char empty[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                   0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  unsigned char d[16];
  my_md5_string("", d);
  EXPECT_EQ(memcmp(d, empty, 16), 0);
}

TEST(DigestTest, MillionAs) {
  // 1000000 / 64 is exactly 15625 blocks, so the message leaves no remainder and the padding fills
  // a block of its own.
  EXPECT_EQ(Md5(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(DigestTest, IncrementalUpdateMatchesOneShot) {
  // Every split point of a 200-byte message, around and across block
  // boundaries, gives the one-shot digest.
  std::string msg;
  // The period of 53 does not divide 64, so the blocks differ: byte 0 is 'A' while byte 64 is 'A'
  // + 11 = 'L'. A block that was skipped or hashed twice would change the digest.
  for (int i = 0; i < 200; ++i) msg += static_cast<char>('A' + i % 53);
  const std::string whole = Md5(msg);
  const auto *p = reinterpret_cast<const unsigned char *>(msg.data());
  // The bound is inclusive: split 0 makes the first update empty and split 200 the second. An
  // update of length 0 must therefore leave the digest unchanged.
  for (unsigned split = 0; split <= msg.size(); ++split) {
    MD5_CTX ctx;
    my_md5_init(&ctx);
    my_md5_update(&ctx, p, split);
    my_md5_update(&ctx, p + split, static_cast<unsigned>(msg.size()) - split);
    unsigned char d[16];
    my_md5_final(d, &ctx);
    ASSERT_EQ(Hex(d), whole) << "split at " << split;
  }
  // One byte at a time, and 'a' then 'bc'.
  MD5_CTX ctx;
  my_md5_init(&ctx);
  // The 200 one-byte calls fill the 64-byte block three times and leave 8 bytes for the final
  // call. Each byte sits in c for one turn only, so the update has to take it in before it
  // returns.
  for (char c : msg) my_md5_update(&ctx, reinterpret_cast<const unsigned char *>(&c), 1);
  unsigned char d[16];
  my_md5_final(d, &ctx);
  EXPECT_EQ(Hex(d), whole);

  // my_md5_final leaves the context zeroed, without the start values, so the same ctx needs a new
  // init before the next message.
  my_md5_init(&ctx);
  my_md5_update(&ctx, reinterpret_cast<const unsigned char *>("a"), 1);
  my_md5_update(&ctx, reinterpret_cast<const unsigned char *>("bc"), 2);
  my_md5_final(d, &ctx);
  EXPECT_EQ(Hex(d), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(DigestTest, ContextStateAndFinalClears) {
  MD5_CTX ctx;
  // The 0x77 fill makes sure the values checked below were set by init and were not zero by
  // chance.
  memset(&ctx, 0x77, sizeof ctx);
  my_md5_init(&ctx);
  EXPECT_EQ(ctx.state[0], 0x67452301u);
  EXPECT_EQ(ctx.state[1], 0xEFCDAB89u);
  EXPECT_EQ(ctx.state[2], 0x98BADCFEu);
  EXPECT_EQ(ctx.state[3], 0x10325476u);
  EXPECT_EQ(ctx.count[0], 0u);
  EXPECT_EQ(ctx.count[1], 0u);
  std::vector<unsigned char> data(100, 1);
  my_md5_update(&ctx, data.data(), 100);
  // The count is kept in bits: 100 bytes * 8 = 800, with the low word in count[0].
  EXPECT_EQ(ctx.count[0], 800u);
  EXPECT_EQ(ctx.count[1], 0u);

  // A bit count that carries into the high word.
  ctx.count[0] = 0xFFFFFFF0u;
  // Four bytes add 32 bits: 0xFFFFFFF0 + 0x20 = 0x100000010, which leaves 0x10 in the low word and
  // carries 1. The digest taken afterwards is not compared, as the count no longer matches the
  // data.
  my_md5_update(&ctx, data.data(), 4);
  EXPECT_EQ(ctx.count[0], 0x10u);
  EXPECT_EQ(ctx.count[1], 1u);

  unsigned char d[16];
  my_md5_final(d, &ctx);
  const MD5_CTX zero{};
  // The comparison spans the whole record, so message bytes left in the block buffer have to be
  // wiped along with state and count.
  EXPECT_EQ(memcmp(&ctx, &zero, sizeof ctx), 0);
}

TEST(DigestTest, File) {
  // mkstemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/ttu_md5_XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  // mkstemp has already created the file. Closing it unwritten leaves the empty input for the
  // first check.
  close(fd);
  const std::string path = tmpl;

  unsigned char d[16];
  ASSERT_EQ(my_md5_file(path.c_str(), d), 0);  // empty file
  EXPECT_EQ(Hex(d), "d41d8cd98f00b204e9800998ecf8427e");

  std::string content;
  // 7 is odd, so any 256 successive bytes take every value once, zero and line feed included.
  // Reading the file as text or as a terminated string would give another digest.
  for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 7);  // spans several chunks, binary
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is hashed.
  std::ofstream(path, std::ios::binary) << content;
  ASSERT_EQ(my_md5_file(path.c_str(), d), 0);
  EXPECT_EQ(Hex(d), Md5(content));
  unlink(path.c_str());

  unsigned char untouched[16];
  // A known fill shows that a file that cannot be opened leaves the caller's digest buffer as it
  // was.
  memset(untouched, 0x3C, sizeof untouched);
  EXPECT_EQ(my_md5_file("/no/such/file", untouched), -1);
  for (unsigned char b : untouched) EXPECT_EQ(b, 0x3C);
}

// The lengths cover each remainder modulo 3, and so two, one or no '=' at the end. FB FF BF splits
// into the 6-bit values 62, 63, 62, 63, which are the last two characters of the alphabet: "+/+/".
TEST(Base64Test, EncodeVectors) {
  struct Case {
    // A std::string with an explicit length can hold the four zero bytes; a plain literal would
    // end at the first one.
    std::string data;
    const char *text;
  } cases[] = {
      {"", ""},           {"f", "Zg=="},        {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"a", "YQ=="},       {"ab", "YWI="},        {"abc", "YWJj"},
      {std::string("\xFB\xFF\xBF", 3), "+/+/"},
      {std::string("\0\0\0\0", 4), "AAAAAA=="},
  };
  for (const auto &c : cases) {
    char out[32];
    // With no zero byte in out beforehand, the string comparison passes only if base64_encode
    // writes the terminator itself, for empty input too. The returned count leaves the terminator
    // out.
    memset(out, 'x', sizeof out);
    const int n = base64_encode(reinterpret_cast<const unsigned char *>(c.data.data()),
                                static_cast<unsigned>(c.data.size()), out);
    EXPECT_EQ(n, static_cast<int>(strlen(c.text)));
    EXPECT_STREQ(out, c.text);
  }
}

TEST(Base64Test, DecodeVectors) {
  struct Case {
    const char *text;
    // The length, not the terminator, bounds the input: "YWI=" given as 3 characters is refused
    // because 3 is not a multiple of 4.
    unsigned length;
    // Zero is the result for empty input and for refused input alike, so a caller cannot tell them
    // apart by it.
    int result;
    std::string bytes;
  } cases[] = {
      {"YWI=", 4, 2, "ab"},
      {"YWI=", 3, 0, ""},
      {"YW*=", 4, 0, ""},
      {"YQ==YWJj", 8, 1, "a"},     // stops at the first '='
      {"Zm9vYmFy", 8, 6, "foobar"},
      {"Zm9vYg==", 8, 4, "foob"},
      {"", 0, 0, ""},
      {"+/+/", 4, 3, "\xFB\xFF\xBF"},
      {"Zm9v{mFy", 8, 0, ""},      // above 'z'
      {"Zm9v mFy", 8, 0, ""},      // below '+'
      {"Zm9v:mFy", 8, 0, ""},      // inside the range, not in the alphabet
      {"Zm9vYmFyZg", 10, 0, ""},
  };
  for (const auto &c : cases) {
    unsigned char out[16] = {};
    EXPECT_EQ(base64_decode(c.text, c.length, out), c.result) << c.text << "/" << c.length;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), c.bytes.size()), c.bytes) << c.text;
  }
  // Bytes decoded before an invalid character stay written.
  unsigned char out[16] = {};
  // The first group gives "foo" before '!' is met, yet the result is 0. Callers must go by the
  // result and not by what out holds.
  EXPECT_EQ(base64_decode("Zm9v!!!!", 8, out), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 3), "foo");
  // A length that is not a multiple of 4 writes nothing.
  memset(out, 0xEE, sizeof out);
  EXPECT_EQ(base64_decode("Zm9vY", 5, out), 0);
  EXPECT_EQ(out[0], 0xEE);
}

TEST(Base64Test, RoundTripOfEveryLengthAndByte) {
  std::vector<unsigned char> data(300);
  // The cast wraps after 256 elements, so the 300 bytes include every byte value.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(255 - i);
  for (unsigned len = 0; len <= data.size(); ++len) {
    // The exact size: for len 4 there are (4 + 2) / 3 = 2 groups, so 8 characters plus the
    // terminator.
    std::vector<char> text(4 * ((len + 2) / 3) + 1);
    const int n = base64_encode(data.data(), len, text.data());
    ASSERT_EQ(n, static_cast<int>(text.size()) - 1);
    std::vector<unsigned char> back(static_cast<size_t>(n) / 4 * 3, 0);  // exact size
    ASSERT_EQ(base64_decode(text.data(), static_cast<unsigned>(n), back.data()), static_cast<int>(len));
    // Only len bytes are compared, as back is sized in whole groups: len 4 gives 8 characters and
    // room for 6 bytes.
    ASSERT_TRUE(std::equal(back.begin(), back.begin() + len, data.begin())) << "length " << len;
  }
}

}  // namespace

// The context is a packed record: it may sit at any address inside a caller's
// buffer (on 32-bit ARM a word access through a misaligned pointer faults).
TEST(DigestTest, ContextAtOddAddress) {
  // The alignment of 8 makes raw + 1 an odd address for certain; without it raw itself might start
  // at an odd one. The extra byte gives the shifted record room.
  alignas(8) unsigned char raw[sizeof(MD5_CTX) + 1];
  MD5_CTX *ctx = reinterpret_cast<MD5_CTX *>(raw + 1);
  unsigned char digest[16], expected[16];
  my_md5_init(ctx);
  my_md5_update(ctx, reinterpret_cast<const unsigned char *>("abc"), 3);
  my_md5_final(digest, ctx);
  my_md5_string("abc", expected);
  EXPECT_EQ(0, memcmp(digest, expected, 16));
}
