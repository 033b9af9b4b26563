// Date and time: the clock counts local seconds from 1904, and the date and
// time texts follow the locale's forms, with or without seconds.
#include "toolbox/core/DateTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Checks the toolbox's date and time texts and its clock against fixed wall-clock times.
// MacSeconds turns a calendar time into the toolbox's count, and Text turns the length-prefixed
// answer into a string to compare. The locale is pinned before each test and the settings are put
// back after it.
std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Local seconds from 1904 for a wall-clock time.
unsigned long MacSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm parts = {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm reads the fields without any time zone shift. The constant is the 24107 days from 1904
  // to 1970 times 86400, so the first moment of 1904 gives 0.
  return (unsigned long)timegm(&parts) + 2082844800UL;
}

class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { TBSetTimeLocale("C"); }
  void TearDown() override {
    TBSetTimeLocale(nullptr);
    TBSetDateTime(0);
  }
};

TEST_F(DateTimeTest, TheTextsFollowThePosixLocaleForms) {
  unsigned long secs = MacSeconds(2025, 12, 31, 23, 59, 58);
  Str255 text;
  DateString(secs, shortDate, text, nullptr);
  EXPECT_EQ(Text(text), "12/31/25");
  DateString(secs, longDate, text, nullptr);
  EXPECT_EQ(Text(text), "Wednesday, December 31, 2025");
  DateString(secs, abbrevDate, text, nullptr);
  EXPECT_EQ(Text(text), "Wed, Dec 31, 2025");
  TimeString(secs, true, text, nullptr);
  EXPECT_EQ(Text(text), "23:59:58");
  TimeString(secs, false, text, nullptr);
  EXPECT_EQ(Text(text), "23:59");
}

TEST_F(DateTimeTest, DatesBefore1970AndAfter2040AreTold) {
  Str255 text;
  DateString(MacSeconds(1904, 1, 1, 0, 0, 0), shortDate, text, nullptr);
  EXPECT_EQ(Text(text), "01/01/04");
  unsigned long late = MacSeconds(2041, 3, 2, 1, 2, 3);
  // A 32-bit count runs out in February 2040, so this time needs the wider type.
  EXPECT_GT(late, 0xFFFFFFFFUL);
  TimeString(late, true, text, nullptr);
  EXPECT_EQ(Text(text), "01:02:03");
}

TEST_F(DateTimeTest, AnUnknownLocaleFallsBackToThePosixForms) {
  TBSetTimeLocale("xx_NOWHERE.UTF-8");
  Str255 text;
  TimeString(MacSeconds(2000, 1, 2, 3, 4, 5), true, text, nullptr);
  EXPECT_EQ(Text(text), "03:04:05");
}

TEST_F(DateTimeTest, TheClockCountsLocalSecondsUnlessFixed) {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  // The clock counts local time, so the zone's offset is added: one hour east of UTC adds 3600.
  unsigned long expected = (unsigned long)(now + local.tm_gmtoff) + 2082844800UL;
  unsigned long secs = 0;
  GetDateTime(&secs);
  // The difference is unsigned, so a clock even one second behind wraps to a huge value and fails,
  // while up to five seconds of delay pass.
  EXPECT_LE(secs - expected, 5UL);
  TBSetDateTime(12345);
  GetDateTime(&secs);
  EXPECT_EQ(secs, 12345UL);
}

}  // namespace
