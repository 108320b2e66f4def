// Text splitters: hexadecimal byte lists, comma-separated integers and the
// compiler-style build date and time ("Sep  5 2021", "13:07:59").
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ttuapp/osl.h"

namespace {

constexpr const char *kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr size_t kIntListBuffer = 256;   // working copy of GetIntArrayFromString
constexpr size_t kDateTimeBuffer = 20;   // working copy of ParseDateTimeString

// Copies at most size - 1 characters of text (null counts as empty) and
// terminates; longer input is cut.
void CopyBounded(char *dest, size_t size, const char *text) {
  size_t n = 0;
  if (text) {
    while (n + 1 < size && text[n] != '\0') ++n;
    std::memcpy(dest, text, n);
  }
  dest[n] = '\0';
}

// Leading decimal digits of a token (with optional sign), 0 when none.
// 64-bit on every target, so a long field is cut the same way on 32-bit ARM.
long long DecimalPrefix(const char *token) {
  return token ? std::strtoll(token, nullptr, 10) : 0;
}

}  // namespace

extern "C" {

// A token that is not a hexadecimal number stores 0.
void GetHexArrayFromString(char *text, unsigned char *dest, int *count) {
  int n = 0;
  char *save = nullptr;
  for (char *tok = text ? strtok_r(text, " \t", &save) : nullptr; tok;
       tok = strtok_r(nullptr, " \t", &save)) {
    unsigned int value = 0;
    if (std::sscanf(tok, "%2X", &value) != 1) value = 0;
    dest[n++] = static_cast<unsigned char>(value & 0xFFu);
  }
  *count = n;
}

// Input beyond 255 characters is cut; a token that is not a number stores 0.
void GetIntArrayFromString(const char *text, int *dest, int *count) {
  char work[kIntListBuffer];
  CopyBounded(work, sizeof work, text);
  int n = 0;
  char *save = nullptr;
  for (char *tok = strtok_r(work, ",", &save); tok; tok = strtok_r(nullptr, ",", &save)) {
    int value = 0;
    if (std::sscanf(tok, "%d", &value) != 1) value = 0;
    dest[n++] = value;
  }
  *count = n;
}

// Each text is cut to 19 characters; fields that are missing give 0.
OslClock ParseDateTimeString(const char *dateText, const char *timeText) {
  OslClock clock{};
  char work[kDateTimeBuffer];
  char *save = nullptr;

  CopyBounded(work, sizeof work, dateText);
  const char *month = strtok_r(work, " ", &save);
  const char *day = month ? strtok_r(nullptr, " ", &save) : nullptr;
  const char *year = day ? strtok_r(nullptr, " ", &save) : nullptr;
  if (month) {
    for (int i = 0; i < 12; ++i) {
      if (std::strcmp(month, kMonths[i]) == 0) {
        clock.month = static_cast<uint8_t>(i + 1);
        break;
      }
    }
  }
  clock.day = static_cast<uint8_t>(DecimalPrefix(day));
  clock.year = static_cast<uint16_t>(DecimalPrefix(year));

  CopyBounded(work, sizeof work, timeText);
  save = nullptr;
  const char *hour = strtok_r(work, ":", &save);
  const char *minute = hour ? strtok_r(nullptr, ":", &save) : nullptr;
  const char *second = minute ? strtok_r(nullptr, ":", &save) : nullptr;
  clock.hour = static_cast<uint8_t>(DecimalPrefix(hour));
  clock.minute = static_cast<uint8_t>(DecimalPrefix(minute));
  clock.second = static_cast<uint8_t>(DecimalPrefix(second));
  clock.millisecond = 0;
  return clock;
}

}  // extern "C"
