// Wall clock access, conversions between OslClock, OslTime, struct tm and
// 32-bit seconds (all local time), and the timestamp texts of the messages.
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "osl/shell.h"
#include "ttuapp/osl.h"

namespace {

// Seconds are 32-bit signed across the interface; a local time outside that
// range reports -1, as mktime does where time_t is 32 bits.
int32_t ToSec(time_t t) {
  if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max()) {
    return -1;
  }
  return static_cast<int32_t>(t);
}

struct tm LocalBreakdown(time_t t) {
  struct tm date {};
  localtime_r(&t, &date);
  return date;
}

void FillClock(OslClock *clock, const struct tm &date, uint16_t millisecond) {
  clock->year = static_cast<uint16_t>(date.tm_year + 1900);
  clock->month = static_cast<uint8_t>(date.tm_mon + 1);
  clock->day = static_cast<uint8_t>(date.tm_mday);
  clock->hour = static_cast<uint8_t>(date.tm_hour);
  clock->minute = static_cast<uint8_t>(date.tm_min);
  clock->second = static_cast<uint8_t>(date.tm_sec);
  clock->millisecond = millisecond;
}

// Daylight saving is left for mktime to decide from the zone.
time_t ClockToTimeT(const OslClock *clock) {
  struct tm date {};
  Osl_CLOCK2DATE(clock, &date);
  date.tm_isdst = -1;
  return mktime(&date);
}

// Formats one clock reading into a 29-byte buffer; out-of-range fields
// (never produced by a clock read) are cut at the buffer's end.
char *FormatTimestamp(char *buffer, int format, const OslClock &c) {
  constexpr size_t kTimestampSize = 29;
  char text[64];
  if (format == 0) {
    snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour,
             c.minute, c.second);
  } else if (format == 1) {
    snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03d+0800", c.year, c.month,
             c.day, c.hour, c.minute, c.second, c.millisecond);
  } else {
    return buffer;
  }
  const size_t n = strnlen(text, kTimestampSize - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return buffer;
}

// Decimal digits of text[from..from+width), stopping at the first non-digit
// or at the terminator; `available` is the text length.
int FieldAt(const char *text, size_t available, size_t from, size_t width) {
  int value = 0;
  for (size_t i = from; i < from + width && i < available; ++i) {
    const char ch = text[i];
    if (ch < '0' || ch > '9') break;
    value = value * 10 + (ch - '0');
  }
  return value;
}

}  // namespace

extern "C" {

void Osl_Get_Real_Clock(OslClock *clock) {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  FillClock(clock, LocalBreakdown(tv.tv_sec), static_cast<uint16_t>(tv.tv_usec / 1000));
}

int Osl_Set_Real_Clock(const OslClock *clock) {
  char command[96];
  snprintf(command, sizeof(command), "date -s \"%04d-%02d-%02d %02d:%02d:%02d\"", clock->year,
           clock->month, clock->day, clock->hour, clock->minute, clock->second);
  ttu::osl::RunShellCommand(command);
  return ttu::osl::RunShellCommand("hwclock -w");
}

void Osl_Get_Real_Time(OslTime *time) {
  OslClock clock;
  Osl_Get_Real_Clock(&clock);
  Osl_CLOCK2TIME(&clock, time);
}

int Osl_Set_Real_Time(const OslTime *time) {
  OslClock clock;
  Osl_TIME2CLOCK(&clock, time);
  return Osl_Set_Real_Clock(&clock);
}

uint32_t Osl_Get_Second(void) {
  OslTime time;
  Osl_Get_Real_Time(&time);
  return static_cast<uint32_t>(time.seconds);
}

void Osl_CLOCK2TIME(const OslClock *clock, OslTime *time) {
  time->seconds = ToSec(ClockToTimeT(clock));
  time->microseconds = static_cast<int32_t>(clock->millisecond) * 1000;
}

void Osl_TIME2CLOCK(OslClock *clock, const OslTime *time) {
  FillClock(clock, LocalBreakdown(time->seconds),
            static_cast<uint16_t>(time->microseconds / 1000));
}

int32_t Osl_CLOCK2SEC(const OslClock *clock) { return ToSec(ClockToTimeT(clock)); }

void Osl_SEC2CLOCK(OslClock *clock, int32_t seconds) {
  FillClock(clock, LocalBreakdown(seconds), 0);
}

// Only the six calendar fields are written.
void Osl_CLOCK2DATE(const OslClock *clock, struct tm *date) {
  date->tm_sec = clock->second;
  date->tm_min = clock->minute;
  date->tm_hour = clock->hour;
  date->tm_mday = clock->day;
  date->tm_mon = clock->month - 1;
  date->tm_year = clock->year - 1900;
}

void Osl_DATE2CLOCK(OslClock *clock, const struct tm *date) { FillClock(clock, *date, 0); }

void Osl_DATE2TIME(OslTime *time, struct tm *date) {
  time->seconds = ToSec(mktime(date));
  time->microseconds = 0;
}

void Osl_TIME2DATE(const OslTime *time, struct tm *date) { *date = LocalBreakdown(time->seconds); }

int32_t Osl_DATE2SEC(struct tm *date) { return ToSec(mktime(date)); }

void Osl_SEC2DATE(struct tm *date, int32_t seconds) { *date = LocalBreakdown(seconds); }

void Osl_CLOCK2TIME_T(const OslClock *clock, time_t *seconds) { *seconds = ClockToTimeT(clock); }

char *GetTimestampString(char *buffer, int format) {
  OslClock now;
  Osl_Get_Real_Clock(&now);
  return FormatTimestamp(buffer, format, now);
}

char *GetUpdateTimestampString(char *buffer, int secondsOfDay, int format) {
  OslClock now;
  Osl_Get_Real_Clock(&now);
  now.hour = static_cast<uint8_t>(secondsOfDay / 3600);
  now.minute = static_cast<uint8_t>(secondsOfDay % 3600 / 60);
  now.second = static_cast<uint8_t>(secondsOfDay % 60);
  return FormatTimestamp(buffer, format, now);
}

// Fixed positions of "YYYY-MM-DDThh:mm:ss.mmm"; separators are not checked.
OslClock *GetTimeStampFromString(OslClock *clock, const char *text) {
  if (text == nullptr) text = "";
  const size_t n = strnlen(text, 23);
  clock->year = static_cast<uint16_t>(FieldAt(text, n, 0, 4));
  clock->month = static_cast<uint8_t>(FieldAt(text, n, 5, 2));
  clock->day = static_cast<uint8_t>(FieldAt(text, n, 8, 2));
  clock->hour = static_cast<uint8_t>(FieldAt(text, n, 11, 2));
  clock->minute = static_cast<uint8_t>(FieldAt(text, n, 14, 2));
  clock->second = static_cast<uint8_t>(FieldAt(text, n, 17, 2));
  clock->millisecond = static_cast<uint16_t>(FieldAt(text, n, 20, 3));
  return clock;
}

}  // extern "C"
