// Splitting texts into byte and integer lists, and the build date/time parser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ttuapp/osl.h"

namespace {

std::vector<int> HexList(std::string text) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  unsigned char dest[64];
  int count = -1;
  GetHexArrayFromString(buf.data(), dest, &count);
  return std::vector<int>(dest, dest + count);
}

std::vector<int> IntList(const std::string &text) {
  int dest[300];
  int count = -1;
  GetIntArrayFromString(text.c_str(), dest, &count);
  return std::vector<int>(dest, dest + count);
}

TEST(TextTest, HexArrayFromString) {
  struct Case {
    const char *text;
    std::vector<int> bytes;
  } cases[] = {
      {"01 a0\tFF", {0x01, 0xA0, 0xFF}},
      {"", {}},
      {"  \t ", {}},
      {"  7\t\t 3f  ", {0x07, 0x3F}},
      {"123", {0x12}},       // at most two digits are read
      {"zz 05", {0, 0x05}},  // a token that is not a number stores 0
  };
  for (const auto &c : cases) EXPECT_EQ(HexList(c.text), c.bytes) << c.text;
}

TEST(TextTest, IntArrayFromString) {
  struct Case {
    std::string text;
    std::vector<int> values;
  } cases[] = {
      {"1,,-2", {1, -2}},
      {"1,2,3", {1, 2, 3}},
      {"", {}},
      {",,,", {}},
      {" 42 ,x,7", {42, 0, 7}},  // a token that is not a number stores 0
      {"2147483647,-2147483648", {2147483647, -2147483647 - 1}},
  };
  for (const auto &c : cases) EXPECT_EQ(IntList(c.text), c.values) << c.text;
}

TEST(TextTest, IntArrayCutsInputAt255Characters) {
  // 127 "1," pairs fill 254 characters; character 255 is the next '9', then
  // "99" lies beyond the working copy.
  std::string text;
  for (int i = 0; i < 127; ++i) text += "1,";
  text += "999";
  ASSERT_EQ(text.size(), 257u);
  std::vector<int> values = IntList(text);
  ASSERT_EQ(values.size(), 128u);
  EXPECT_EQ(values.back(), 9);

  std::vector<int> big = IntList(std::string(5000, ','));
  EXPECT_TRUE(big.empty());
}

TEST(TextTest, SplittersLeaveCallersTokenizerAlone) {
  char mine[] = "a b c";
  ASSERT_STREQ(strtok(mine, " "), "a");
  EXPECT_EQ(IntList("5,6"), (std::vector<int>{5, 6}));
  EXPECT_EQ(HexList("0a 0b"), (std::vector<int>{0x0A, 0x0B}));
  OslClock c = ParseDateTimeString("Jan  1 2000", "00:00:00");
  EXPECT_EQ(unsigned{c.year}, 2000u);
  EXPECT_STREQ(strtok(nullptr, " "), "b");
  EXPECT_STREQ(strtok(nullptr, " "), "c");
}

struct DateCase {
  const char *date;
  const char *time;
  unsigned year, month, day, hour, minute, second;
};

TEST(TextTest, ParseDateTimeString) {
  const DateCase cases[] = {
      {"Sep  5 2021", "13:07:59", 2021, 9, 5, 13, 7, 59},
      {"sep  5 2021", "13:07:59", 2021, 0, 5, 13, 7, 59},  // case-sensitive month
      {"Jan 31 1999", "00:00:00", 1999, 1, 31, 0, 0, 0},
      {"Dec 24 2030", "23:59:58", 2030, 12, 24, 23, 59, 58},
      {"Sept 5 2021", "1:2:3", 2021, 0, 5, 1, 2, 3},
      {"Mar 3", "12:30", 0, 3, 3, 12, 30, 0},  // missing fields give 0
      {"", "", 0, 0, 0, 0, 0, 0},
      {"Feb 10 70000", "300:256:01", 70000 & 0xFFFF, 2, 10, 300 & 0xFF, 0, 1},  // cut to width
  };
  for (const auto &c : cases) {
    OslClock k = ParseDateTimeString(c.date, c.time);
    SCOPED_TRACE(std::string(c.date) + " / " + c.time);
    EXPECT_EQ(unsigned{k.year}, c.year);
    EXPECT_EQ(unsigned{k.month}, c.month);
    EXPECT_EQ(unsigned{k.day}, c.day);
    EXPECT_EQ(unsigned{k.hour}, c.hour);
    EXPECT_EQ(unsigned{k.minute}, c.minute);
    EXPECT_EQ(unsigned{k.second}, c.second);
    EXPECT_EQ(unsigned{k.millisecond}, 0u);
  }
}

TEST(TextTest, ParseDateTimeCutsLongInputAt19Characters) {
  // Only the first 19 characters of each text are parsed.
  const std::string longDate = "Oct  1 2024" + std::string(200, ' ') + "99";
  OslClock k = ParseDateTimeString(longDate.c_str(), "10:11:12:13:14:15:16:17:18:19");
  EXPECT_EQ(unsigned{k.month}, 10u);
  EXPECT_EQ(unsigned{k.day}, 1u);
  EXPECT_EQ(unsigned{k.year}, 2024u);  // the far "99" is not read
  EXPECT_EQ(unsigned{k.hour}, 10u);
  EXPECT_EQ(unsigned{k.minute}, 11u);
  EXPECT_EQ(unsigned{k.second}, 12u);

  // A year token that crosses the 19th character keeps its first 12 digits.
  k = ParseDateTimeString("Oct  1 123456789012345", "01:02:03");
  EXPECT_EQ(unsigned{k.year}, static_cast<unsigned>(static_cast<uint16_t>(123456789012LL)));
}

TEST(TextTest, ParseMatchesCompilerBuildDate) {
  OslClock k = ParseDateTimeString(__DATE__, __TIME__);
  EXPECT_GE(unsigned{k.year}, 2020u);
  EXPECT_GE(unsigned{k.month}, 1u);
  EXPECT_LE(unsigned{k.month}, 12u);
  EXPECT_GE(unsigned{k.day}, 1u);
  EXPECT_LE(unsigned{k.day}, 31u);
  EXPECT_LE(unsigned{k.hour}, 23u);
}

}  // namespace
