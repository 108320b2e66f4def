// Clock reading and setting, the CLOCK/TIME/DATE/SEC conversions in a fixed
// zone, and the timestamp texts and their parser.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "osl/shell.h"
#include "ttuapp/osl.h"

namespace {

// The zone is process-wide state: the overwrite flag replaces an earlier TZ, and tzset() makes the
// C library take it up at once, since not all conversion functions are required to reread the
// variable themselves.
void SetZone(const char *tz) {
  setenv("TZ", tz, 1);
  tzset();
}

class ClockTest : public testing::Test {
 protected:
  // POSIX zone strings count westward, so "CST-8" is eight hours ahead of UTC, without summer
  // time. Setting it before each test also undoes a SetZone() made by the test before, so the
  // fixed second counts hold in whatever order the tests run.
  void SetUp() override { SetZone("CST-8"); }
};

class TimestampTest : public ClockTest {};

OslClock MakeClock(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  OslClock c;
  c.year = static_cast<uint16_t>(y);
  c.month = static_cast<uint8_t>(mo);
  c.day = static_cast<uint8_t>(d);
  c.hour = static_cast<uint8_t>(h);
  c.minute = static_cast<uint8_t>(mi);
  c.second = static_cast<uint8_t>(s);
  c.millisecond = static_cast<uint16_t>(ms);
  return c;
}

std::string Show(const OslClock &c) {
  char text[64];
  snprintf(text, sizeof(text), "%d-%d-%d %d:%d:%d.%d", c.year, c.month, c.day, c.hour, c.minute,
           c.second, c.millisecond);
  return text;
}

// Nine bytes is the sum of the field widths used in MakeClock: 2 for the year, five single bytes,
// 2 for the milliseconds. The comparison covers all of them only while they lie at the front of
// the struct without gaps, so a change to the layout must be matched here.
bool SameClock(const OslClock &a, const OslClock &b) { return std::memcmp(&a, &b, 9) == 0; }

}  // namespace

// Each case goes from clock to seconds and back. The wanted seconds are UTC while the clock is
// local: 2024-01-02 03:04:05 is 19:04:05 UTC the day before, thus 1704067200 + 68645 = 1704135845.
// The cases also touch the epoch, a leap day, the largest 32-bit second and a negative count.
TEST_F(ClockTest, ClockAndTimeConvertBothWaysWithMilliseconds) {
  struct Case {
    OslClock clock;
    int32_t seconds;
  };
  const Case cases[] = {
      {MakeClock(2024, 1, 2, 3, 4, 5, 678), 1704135845},
      {MakeClock(1970, 1, 1, 8, 0, 0, 0), 0},
      {MakeClock(2024, 2, 29, 23, 59, 59, 999), 1709222399},
      {MakeClock(2000, 1, 1, 0, 0, 0, 1), 946656000},
      {MakeClock(2038, 1, 19, 11, 14, 7, 500), 2147483647},
      {MakeClock(1969, 12, 31, 8, 0, 0, 0), -86400},
  };
  for (const Case &c : cases) {
    OslTime t{};
    Osl_CLOCK2TIME(&c.clock, &t);
    EXPECT_EQ(t.seconds, c.seconds) << Show(c.clock);
    EXPECT_EQ(t.microseconds, c.clock.millisecond * 1000) << Show(c.clock);
    EXPECT_EQ(Osl_CLOCK2SEC(&c.clock), c.seconds) << Show(c.clock);
    time_t tt = 0;
    Osl_CLOCK2TIME_T(&c.clock, &tt);
    EXPECT_EQ(tt, static_cast<time_t>(c.seconds)) << Show(c.clock);

    OslClock back{};
    Osl_TIME2CLOCK(&back, &t);
    EXPECT_TRUE(SameClock(back, c.clock)) << Show(back) << " vs " << Show(c.clock);

    OslClock whole{};
    Osl_SEC2CLOCK(&whole, c.seconds);
    // Whole seconds carry no fraction, so the expected clock is the given one with its
    // milliseconds cleared.
    OslClock expected = c.clock;
    expected.millisecond = 0;
    EXPECT_TRUE(SameClock(whole, expected)) << Show(whole);
  }
}

// Both clocks of a pair must give the same second, which shows that excess carries upward:
// 24:00:60 on 1 January becomes 00:01:00 on the 2nd, and day 0 of January becomes 31 December.
TEST_F(ClockTest, OutOfRangeFieldsAreNormalised) {
  struct Case {
    OslClock given, same_as;
  };
  const Case cases[] = {
      {MakeClock(2023, 13, 1, 0, 0, 0), MakeClock(2024, 1, 1, 0, 0, 0)},
      {MakeClock(2024, 1, 32, 0, 0, 0), MakeClock(2024, 2, 1, 0, 0, 0)},
      {MakeClock(2023, 2, 29, 0, 0, 0), MakeClock(2023, 3, 1, 0, 0, 0)},
      {MakeClock(2024, 1, 1, 24, 0, 60), MakeClock(2024, 1, 2, 0, 1, 0)},
      {MakeClock(2024, 1, 0, 0, 0, 0), MakeClock(2023, 12, 31, 0, 0, 0)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Osl_CLOCK2SEC(&c.given), Osl_CLOCK2SEC(&c.same_as)) << Show(c.given);
  }
}

TEST_F(ClockTest, MillisecondsAreTruncatedAndDroppedWhereTheSourceHasNone) {
  // 678999 microseconds tell truncation from rounding: cutting gives 678 milliseconds, rounding
  // would give 679.
  const OslTime t{1704135845, 678999};
  OslClock c{};
  Osl_TIME2CLOCK(&c, &t);
  EXPECT_EQ(int{c.millisecond}, 678);

  struct tm date {};
  // struct tm counts years from 1900 and months from 0, so 124 and 0 stand for January 2024.
  date.tm_year = 124;
  date.tm_mon = 0;
  date.tm_mday = 2;
  date.tm_hour = 3;
  date.tm_min = 4;
  date.tm_sec = 5;
  // Starting from non-zero fields, above all 555 milliseconds, shows that the conversion writes a
  // zero there and does not merely leave the old value alone.
  OslClock fromDate = MakeClock(1, 1, 1, 1, 1, 1, 555);
  Osl_DATE2CLOCK(&fromDate, &date);
  EXPECT_TRUE(SameClock(fromDate, MakeClock(2024, 1, 2, 3, 4, 5, 0))) << Show(fromDate);
}

TEST_F(ClockTest, ClockToDateWritesOnlyTheCalendarFields) {
  struct tm date {};
  // These markers do not fit 2 January 2024, a Tuesday with day-of-year 1, so a conversion that
  // went through a normalising call such as mktime() would overwrite them and be noticed.
  date.tm_wday = 77;
  date.tm_yday = 300;
  date.tm_isdst = 5;
  const OslClock c = MakeClock(2024, 1, 2, 3, 4, 5, 678);
  Osl_CLOCK2DATE(&c, &date);
  EXPECT_EQ(date.tm_year, 124);
  EXPECT_EQ(date.tm_mon, 0);
  EXPECT_EQ(date.tm_mday, 2);
  EXPECT_EQ(date.tm_hour, 3);
  EXPECT_EQ(date.tm_min, 4);
  EXPECT_EQ(date.tm_sec, 5);
  EXPECT_EQ(date.tm_wday, 77);
  EXPECT_EQ(date.tm_yday, 300);
  EXPECT_EQ(date.tm_isdst, 5);
}

TEST_F(ClockTest, DateToSecondsNormalisesTheCallersDate) {
  struct tm date {};
  date.tm_year = 123;
  date.tm_mon = 12;  // month 13 of 2023
  date.tm_mday = 2;
  date.tm_hour = 3;
  date.tm_min = 4;
  date.tm_sec = 5;
  // The copy is taken before the first conversion, because that one rewrites its argument;
  // Osl_DATE2SEC must get the same month 13 to show that it normalises too.
  struct tm copy = date;

  // The preset 12345 proves that the microseconds are set to zero, not left as they were.
  OslTime t{0, 12345};
  Osl_DATE2TIME(&t, &date);
  EXPECT_EQ(t.seconds, 1704135845);
  EXPECT_EQ(t.microseconds, 0);
  EXPECT_EQ(date.tm_year, 124);
  EXPECT_EQ(date.tm_mon, 0);
  EXPECT_EQ(date.tm_wday, 2);  // a Tuesday
  // Days of the year count from 0, so 2 January is day 1.
  EXPECT_EQ(date.tm_yday, 1);

  EXPECT_EQ(Osl_DATE2SEC(&copy), 1704135845);
  EXPECT_EQ(copy.tm_mon, 0);
}

TEST_F(ClockTest, SecondsBreakDownIntoAFullLocalDate) {
  for (int which = 0; which < 2; ++which) {
    struct tm date;
    // A fill pattern in place of zeros makes a field the call fails to write stand out, even those
    // whose right value is 0, such as tm_mon and tm_isdst.
    std::memset(&date, 0x5A, sizeof(date));
    if (which == 0) {
      // 999000 microseconds must not push the result on to second 6.
      const OslTime t{1704135845, 999000};
      Osl_TIME2DATE(&t, &date);
    } else {
      Osl_SEC2DATE(&date, 1704135845);
    }
    EXPECT_EQ(date.tm_year, 124);
    EXPECT_EQ(date.tm_mon, 0);
    EXPECT_EQ(date.tm_mday, 2);
    EXPECT_EQ(date.tm_hour, 3);
    EXPECT_EQ(date.tm_min, 4);
    EXPECT_EQ(date.tm_sec, 5);
    EXPECT_EQ(date.tm_wday, 2);
    EXPECT_EQ(date.tm_yday, 1);
    EXPECT_EQ(date.tm_isdst, 0);
  }

  // Signed seconds before the epoch.
  OslClock c{};
  // One second before the epoch is 23:59:59 UTC on 31 December 1969, which at eight hours ahead is
  // 07:59:59 on 1 January 1970.
  Osl_SEC2CLOCK(&c, -1);
  EXPECT_TRUE(SameClock(c, MakeClock(1970, 1, 1, 7, 59, 59))) << Show(c);
}

// A local time past 2038 does not fit the 32-bit seconds: -1, the same
// answer a 32-bit time_t gives; the time_t variant still has the value.
TEST_F(ClockTest, SecondsPast2038AreReportedAsMinusOne) {
  // 08:00 local is midnight UTC, second 2208988800, which is above the 32-bit limit of 2147483647.
  const OslClock c = MakeClock(2040, 1, 1, 8, 0, 0);
  EXPECT_EQ(Osl_CLOCK2SEC(&c), -1);
  time_t tt = 0;
  Osl_CLOCK2TIME_T(&c, &tt);
  if (sizeof(time_t) > 4) {
    EXPECT_EQ(tt, static_cast<time_t>(2208988800LL));
  }
}

// The rule string means UTC+1, and UTC+2 from the last Sunday of March to the last Sunday of
// October. The conversion has to find out by itself whether summer time applies: taking 12:00 in
// July as standard time would give 11:00 UTC and come back as 13:00.
TEST_F(ClockTest, DaylightSavingZonesRoundTrip) {
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  for (const OslClock &c : {MakeClock(2024, 7, 1, 12, 0, 0, 250), MakeClock(2024, 1, 15, 12, 0, 0)}) {
    OslTime t{};
    Osl_CLOCK2TIME(&c, &t);
    OslClock back{};
    Osl_TIME2CLOCK(&back, &t);
    EXPECT_TRUE(SameClock(back, c)) << Show(back);
  }
  const OslClock summer = MakeClock(2024, 7, 1, 12, 0, 0);
  EXPECT_EQ(Osl_CLOCK2SEC(&summer), 1719828000);  // 10:00 UTC
}

TEST_F(ClockTest, RealClockFollowsTheWallClock) {
  struct timeval before {}, after {};
  OslClock c{};
  gettimeofday(&before, nullptr);
  Osl_Get_Real_Clock(&c);
  gettimeofday(&after, nullptr);
  const int32_t s = Osl_CLOCK2SEC(&c);
  EXPECT_GE(s, before.tv_sec);
  EXPECT_LE(s, after.tv_sec);
  EXPECT_LT(int{c.millisecond}, 1000);
  // Milliseconds can be compared only within one second; across a boundary they wrap, for example
  // from 999 to 1.
  if (before.tv_sec == after.tv_sec) {
    EXPECT_GE(int{c.millisecond}, before.tv_usec / 1000);
    EXPECT_LE(int{c.millisecond}, after.tv_usec / 1000);
  }

  OslTime t{};
  Osl_Get_Real_Time(&t);
  const uint32_t second = Osl_Get_Second();
  EXPECT_EQ(t.microseconds % 1000, 0);
  EXPECT_LT(t.microseconds, 1000000);
  // The second is read after the time, so the clock may have ticked once in between; hence the
  // allowance of one.
  EXPECT_GE(second, static_cast<uint32_t>(t.seconds));
  EXPECT_LE(second, static_cast<uint32_t>(t.seconds) + 1);
}

namespace {
// Records command lines instead of running them; restores the runner after.
class RecordingShell {
 public:
  // The nth command gets the nth status, and commands beyond the list get 0. The installed lambda
  // holds this object's address, so the object must stay in place until its destructor puts the
  // previous runner back.
  explicit RecordingShell(std::vector<int> statuses) : statuses_(std::move(statuses)) {
    previous_ = ttu::osl::SetShellRunner([this](const char *command) {
      commands.emplace_back(command);
      return commands.size() <= statuses_.size() ? statuses_[commands.size() - 1] : 0;
    });
  }
  ~RecordingShell() { ttu::osl::SetShellRunner(previous_); }
  std::vector<std::string> commands;

 private:
  std::vector<int> statuses_;
  ttu::osl::ShellRunner previous_;
};
}  // namespace

TEST_F(ClockTest, SettingTheClockRunsDateThenHwclock) {
  {
    // The first command reports 7, yet hwclock still runs and its 42 is what the caller gets: a
    // failing date neither stops the sequence nor shows in the result.
    RecordingShell shell({7, 42});
    const OslClock c = MakeClock(2024, 1, 2, 3, 4, 5, 678);
    EXPECT_EQ(Osl_Set_Real_Clock(&c), 42);
    EXPECT_EQ(shell.commands,
              (std::vector<std::string>{"date -s \"2024-01-02 03:04:05\"", "hwclock -w"}));
  }
  {
    RecordingShell shell({0, -1});
    // This is the same moment as the clock above, given in seconds, so it must yield the same
    // local text; the milliseconds do not reach the command.
    const OslTime t{1704135845, 678000};
    EXPECT_EQ(Osl_Set_Real_Time(&t), -1);
    EXPECT_EQ(shell.commands,
              (std::vector<std::string>{"date -s \"2024-01-02 03:04:05\"", "hwclock -w"}));
  }
}

TEST_F(ClockTest, ShellRunnerCanBeReplacedAndRestored) {
  int calls = 0;
  ttu::osl::ShellRunner original = ttu::osl::SetShellRunner([&](const char *) { return ++calls; });
  ASSERT_TRUE(static_cast<bool>(original));
  EXPECT_EQ(ttu::osl::RunShellCommand("anything"), 1);
  // The swap hands back the lambda still callable, so calling it directly raises the count to 2.
  ttu::osl::ShellRunner mine = ttu::osl::SetShellRunner(nullptr);  // back to system()
  EXPECT_EQ(mine("x"), 2);
  // The result is a wait status as system() returns it, not the bare exit code, so it must be
  // unpacked with the W macros. The count staying at 2 below shows that this command bypassed the
  // lambda.
  const int status = ttu::osl::RunShellCommand("exit 3");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(calls, 2);
}

// ---- Timestamp texts -------------------------------------------------------

namespace {
// Formats a clock the way the two timestamp texts read.
std::string Expected(const OslClock &c, int format) {
  char text[64];
  if (format == 0) {
    snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour,
             c.minute, c.second);
  } else {
    snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03d+0800", c.year, c.month,
             c.day, c.hour, c.minute, c.second, c.millisecond);
  }
  return text;
}

// Calls make(buffer) between two clock readings in the same second (retried
// until they are), and gives the two readings.
template <typename Make>
void WithinOneSecond(Make make, OslClock &before, OslClock &after) {
  // make() may run up to five times, so it must be repeatable. Readings in the same second let
  // callers compare the text with either one, and keep the milliseconds between the two in order.
  for (int attempt = 0; attempt < 5; ++attempt) {
    Osl_Get_Real_Clock(&before);
    make();
    Osl_Get_Real_Clock(&after);
    if (before.second == after.second) return;
  }
  FAIL() << "clock readings kept straddling a second";
}
}  // namespace

TEST_F(TimestampTest, FormatZeroIsLocalTimeWithAZ) {
  // 29 bytes hold the longer text, 28 characters and its terminator; format 0 needs only 21.
  char buffer[29];
  OslClock before{}, after{};
  WithinOneSecond([&] { EXPECT_EQ(GetTimestampString(buffer, 0), buffer); }, before, after);
  EXPECT_EQ(std::string(buffer), Expected(before, 0));
  EXPECT_EQ(std::strlen(buffer), 20u);
}

TEST_F(TimestampTest, FormatOneCarriesMillisecondsAndAFixedOffset) {
  SetZone("UTC0");  // the suffix stays +0800 whatever the zone
  // One byte more than the text and its terminator take: the '#' left at index 29 shows that
  // nothing was written beyond them.
  char buffer[30];
  std::memset(buffer, '#', sizeof(buffer));
  OslClock before{}, after{};
  WithinOneSecond([&] { GetTimestampString(buffer, 1); }, before, after);
  const std::string text(buffer);
  ASSERT_EQ(text.size(), 28u);
  EXPECT_EQ(buffer[29], '#');
  EXPECT_EQ(text.substr(0, 19), Expected(before, 0).substr(0, 19));
  EXPECT_EQ(text.substr(23), "+0800");
  const int ms = std::atoi(text.substr(20, 3).c_str());
  EXPECT_GE(ms, int{before.millisecond});
  EXPECT_LE(ms, int{after.millisecond});
}

TEST_F(TimestampTest, OtherFormatsLeaveTheBufferUntouched) {
  for (int format : {2, -1, 100}) {
    char buffer[29];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(GetTimestampString(buffer, format), buffer);
    EXPECT_EQ(GetUpdateTimestampString(buffer, 3725, format), buffer);
    // The untouched buffer has no terminator, so its length is passed explicitly.
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(29, 'x')) << format;
  }
}

TEST_F(TimestampTest, UpdateStampTakesTimeOfDayFromTheArgumentAndDateFromTheClock) {
  struct Case {
    int secondsOfDay;
    const char *time;
  };
  // 3725 is 1 * 3600 + 2 * 60 + 5, thus 01:02:05; 0 and 86399 are the first and last seconds of a
  // day.
  const Case cases[] = {{3725, "01:02:05"}, {0, "00:00:00"}, {86399, "23:59:59"}};
  for (const Case &c : cases) {
    for (int format : {0, 1}) {
      char buffer[29];
      OslClock before{}, after{};
      WithinOneSecond([&] { GetUpdateTimestampString(buffer, c.secondsOfDay, format); }, before,
                      after);
      const std::string text(buffer);
      const std::string date = Expected(before, 0).substr(0, 11);  // "YYYY-MM-DDT"
      if (format == 0) {
        EXPECT_EQ(text, date + c.time + "Z");
      } else {
        ASSERT_EQ(text.size(), 28u);
        EXPECT_EQ(text.substr(0, 19), date + c.time);
        // The argument has no fraction, so the milliseconds still come from the clock and must lie
        // between the two readings.
        const int ms = std::atoi(text.substr(20, 3).c_str());
        EXPECT_GE(ms, int{before.millisecond});
        EXPECT_LE(ms, int{after.millisecond});
        EXPECT_EQ(text.substr(23), "+0800");
      }
    }
  }
}

TEST_F(TimestampTest, ParsingReadsFixedPositions) {
  struct Case {
    const char *text;
    OslClock expected;
  };
  // Fields start at offsets 0, 5, 8, 11, 14, 17 and 20, and each takes digits until its width ends
  // or another character comes. So "1x" gives 1, ".6" gives 6 and not 600, and the zone suffix
  // changes nothing.
  const Case cases[] = {
      {"2024-01-02T03:04:05.678+0800", MakeClock(2024, 1, 2, 3, 4, 5, 678)},
      {"2024-01-02T03:04:05Z", MakeClock(2024, 1, 2, 3, 4, 5, 0)},
      {"2024/01/02 03.04.05,678", MakeClock(2024, 1, 2, 3, 4, 5, 678)},  // separators ignored
      {"2024-01-02T03:04:05.6", MakeClock(2024, 1, 2, 3, 4, 5, 6)},
      {"2024-1x-02T0a:04:05.678", MakeClock(2024, 1, 2, 0, 4, 5, 678)},  // stops at non-digits
      {"abcd-01-02T03:04:05", MakeClock(0, 1, 2, 3, 4, 5, 0)},
      {"2024", MakeClock(2024, 0, 0, 0, 0, 0, 0)},
      {"", MakeClock(0, 0, 0, 0, 0, 0, 0)},
      {"-123-+1- 2T", MakeClock(0, 0, 0, 0, 0, 0, 0)},  // no signs, no blanks
  };
  for (const Case &c : cases) {
    // The nines show that a field without digits is set to 0, not skipped.
    OslClock got = MakeClock(9, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(GetTimeStampFromString(&got, c.text), &got);
    EXPECT_TRUE(SameClock(got, c.expected)) << '"' << c.text << "\" gave " << Show(got);
  }
}

// Short texts in allocations of exactly their size: a read past the
// terminator is caught by the address sanitizer.
TEST_F(TimestampTest, ParsingStopsAtTheTerminator) {
  const char *texts[] = {"2", "2024-01-0", "2024-01-02T03:04:05.", "2024-01-02T03:04:05.67"};
  for (const char *text : texts) {
    const size_t n = std::strlen(text) + 1;
    std::unique_ptr<char[]> exact(new char[n]);
    std::memcpy(exact.get(), text, n);
    OslClock got{};
    GetTimeStampFromString(&got, exact.get());
    OslClock padded{};
    // The added zero bytes put the fixed offsets inside the string, so this parse gives the
    // reference result that the exactly sized one must match.
    std::string longer = std::string(text) + std::string(30, '\0');
    GetTimeStampFromString(&padded, longer.c_str());
    EXPECT_TRUE(SameClock(got, padded)) << text;
  }
  OslClock last{};
  GetTimeStampFromString(&last, "2024-01-02T03:04:05.67");
  EXPECT_EQ(int{last.millisecond}, 67);
}

TEST_F(TimestampTest, ParsedTextGivesBackTheClockItWasMadeFrom) {
  char buffer[29];
  OslClock before{}, after{};
  WithinOneSecond([&] { GetTimestampString(buffer, 1); }, before, after);
  OslClock parsed{};
  GetTimeStampFromString(&parsed, buffer);
  OslClock expected = before;
  // The text was made somewhere between the readings, so its milliseconds are known only as a
  // range; they are taken over here for the comparison and checked against both bounds below.
  expected.millisecond = parsed.millisecond;
  EXPECT_TRUE(SameClock(parsed, expected)) << Show(parsed);
  EXPECT_GE(int{parsed.millisecond}, int{before.millisecond});
  EXPECT_LE(int{parsed.millisecond}, int{after.millisecond});
}
