// The text and date parsers: timestamp texts, the build date and time,
// comma-separated integers, hexadecimal byte lists and decimal members,
// and the clock conversions of whatever they parsed. The input is one text,
// or a date and a time separated by a NUL byte.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ttuapp/osl.h"
#include "wire/numbers.h"

namespace {

volatile int64_t g_seen;

void Convert(const OslClock &clock) {
  OslTime time;
  Osl_CLOCK2TIME(&clock, &time);
  OslClock back;
  Osl_TIME2CLOCK(&back, &time);
  struct tm date {};  // the conversion writes six fields only
  Osl_CLOCK2DATE(&clock, &date);
  g_seen = g_seen + Osl_CLOCK2SEC(&clock) + Osl_DATE2SEC(&date) + back.year;
  time_t seconds;
  Osl_CLOCK2TIME_T(&clock, &seconds);
  g_seen = g_seen + static_cast<int64_t>(seconds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t nul = input.find('\0');
  const std::string first = input.substr(0, nul);
  const std::string second = nul == std::string::npos ? first : input.substr(nul + 1);
  const std::string secondText = second.substr(0, second.find('\0'));

  OslClock stamp{};
  GetTimeStampFromString(&stamp, first.c_str());
  Convert(stamp);
  Convert(ParseDateTimeString(first.c_str(), secondText.c_str()));

  // At most 128 numbers: the list is read from its first 255 characters.
  int numbers[128];
  int count = 0;
  GetIntArrayFromString(first.c_str(), numbers, &count);
  for (int i = 0; i < count; ++i) g_seen = g_seen + numbers[i];

  // One byte per blank-separated token: at most (length + 1) / 2 of them.
  std::vector<char> text(first.begin(), first.end());
  text.push_back('\0');
  std::vector<unsigned char> bytes((first.size() + 1) / 2 + 1);
  GetHexArrayFromString(text.data(), bytes.data(), &count);
  for (int i = 0; i < count; ++i) g_seen = g_seen + bytes[static_cast<size_t>(i)];

  if (auto v = ttu::wire::TextToInt32(first.c_str())) g_seen = g_seen + *v;
  g_seen = g_seen + ttu::wire::TextLowByte(first.c_str());
  return 0;
}
