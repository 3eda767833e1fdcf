/*
 * Checks the conversion of calendar dates to Julian days and back, along with calendar choice,
 * month lengths, weekdays and the system clock. The table of known values fixes the absolute
 * numbers, and the walk over thousands of years then ties each day to its neighbour, so a constant
 * offset shows up in the first and a local slip in the second. The walk takes its leap rule and
 * month lengths from here, not from the functions it tests. A date stands for its midnight, so its
 * Julian day ends in .5.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <string>

#include "core/julian.h"

namespace {

struct DateJD {
  int day, month, year;
  uint8_t calendar;
  double jd;  // at 0h
};

// Published values (Meeus, Astronomical Algorithms, ch. 7) and the calendar change.
// Years before 1 are counted without a year 0: -4713 is the astronomical year -4712.
const DateJD kPublished[] = {
    {1, 1, 2000, kCalendarGregorian, 2451544.5},
    {4, 10, 1582, kCalendarJulian, 2299159.5},
    {15, 10, 1582, kCalendarGregorian, 2299160.5},
    {27, 1, 333, kCalendarJulian, 1842712.5},       // 12h is 1842713.0
    {1, 1, -4713, kCalendarJulian, -0.5},           // 12h is 0.0
    {27, 1, 1987, kCalendarGregorian, 2446822.5},
    {19, 6, 1987, kCalendarGregorian, 2446965.5},   // 12h is 2446966.0
    {31, 12, 1899, kCalendarGregorian, 2415019.5},  // 12h is 2415020.0
    {1, 1, 1900, kCalendarGregorian, 2415020.5},
    {10, 4, 837, kCalendarJulian, 2026871.5},       // 7h12m is 2026871.8
    {1, 1, 1600, kCalendarGregorian, 2305447.5},
    {31, 12, 1600, kCalendarGregorian, 2305812.5},
    {1, 1, 1999, kCalendarGregorian, 2451179.5},
    {27, 1, 1988, kCalendarGregorian, 2447187.5},
    {1, 1, -123, kCalendarJulian, 1676497.5},        // astronomical year -122
    {31, 12, -124, kCalendarJulian, 1676496.5},      // astronomical year -123
    {29, 2, -1001, kCalendarJulian, 1355866.5},      // astronomical year -1000, a leap year
    {12, 7, -1001, kCalendarJulian, 1356000.5},      // 12h is 1356001.0
    {17, 8, -1002, kCalendarJulian, 1355670.5},      // 21h36m is 1355671.4
    {1, 1, 1, kCalendarJulian, 1721423.5},
    {31, 12, -1, kCalendarJulian, 1721422.5},
    {1, 1, 1, kCalendarGregorian, 1721425.5},
};

TEST(JulianDay, MatchesPublishedValues) {
  for (const auto& c : kPublished) {
    SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year));
    EXPECT_DOUBLE_EQ(DateToJD(c.day, c.month, c.year, c.calendar), c.jd);
    int d = 0, m = 0, y = 0;
    // A quarter day added makes it 6h, which must still give the same date, also below zero: -0.5
    // becomes -0.25 and stays 1.1.-4713. The assertion leaves the test on a refusal, so the zeros
    // are not compared as a date.
    ASSERT_TRUE(JDToDate(c.jd + 0.25, c.calendar, d, m, y));
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(y, c.year);
  }
}

TEST(JulianDay, CalendarChangeJoinsConsecutiveDays) {
  EXPECT_EQ(DateToJD(15, 10, 1582, kCalendarGregorian) - DateToJD(4, 10, 1582, kCalendarJulian), 1.0);
  EXPECT_EQ(CalendarOfDate(4, 10, 1582), kCalendarJulian);
  // 14.10.1582 lies in the gap between the two calendars, which has no days of its own; such dates
  // count as Julian.
  EXPECT_EQ(CalendarOfDate(14, 10, 1582), kCalendarJulian);
  EXPECT_EQ(CalendarOfDate(15, 10, 1582), kCalendarGregorian);
  EXPECT_EQ(CalendarOfDate(1, 11, 1582), kCalendarGregorian);
  EXPECT_EQ(CalendarOfDate(31, 12, 1581), kCalendarJulian);
  EXPECT_EQ(CalendarOfJD(2299159.5), kCalendarJulian);
  EXPECT_EQ(CalendarOfJD(2299160.5), kCalendarGregorian);
  int d, m, y;
  ASSERT_TRUE(JDToDateAuto(2299160.5, d, m, y));
  EXPECT_EQ(d, 15);
  EXPECT_EQ(m, 10);
  EXPECT_EQ(y, 1582);
  ASSERT_TRUE(JDToDateAuto(2299159.5, d, m, y));
  EXPECT_EQ(d, 4);
  EXPECT_EQ(m, 10);
}

// Leap rule kept apart from DaysInMonth. Year -1 becomes 0 and is a leap year, as is -5, which
// becomes -4. The lambda brings C++'s negative remainders into 0..n-1: year -2 becomes -1, whose
// remainder -1 turns into 3. Gregorian 1900 fails, being divisible by 100 but not by 400.
bool IsLeap(int year, uint8_t calendar) {
  const int a = year < 0 ? year + 1 : year;  // astronomical numbering
  const auto mod = [](int x, int n) { return ((x % n) + n) % n; };
  if (calendar == kCalendarJulian) return mod(a, 4) == 0;
  return (mod(a, 4) == 0 && mod(a, 100) != 0) || mod(a, 400) == 0;
}

// Walks every day of both calendars from -5300 to 3300 with month lengths of its own:
// consecutive dates must be consecutive Julian days, and the inverse must give the date
// back. This covers BC years, the missing year 0 and proleptic Gregorian centuries.
TEST(JulianDay, EveryDayRoundTripsInBothCalendars) {
  static const int kMonthDays[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (uint8_t cal : {kCalendarJulian, kCalendarGregorian}) {
    SCOPED_TRACE(int(cal));
    // The day before the walk begins, so that 1.1.-5300 already has a predecessor to be compared
    // with.
    double prev = DateToJD(31, 12, -5301, cal);
    int failures = 0;
    // The failure count is looked at only between years, so a bad year is reported in full before
    // the walk stops.
    for (int y = -5300; y <= 3300 && failures < 5; ++y) {
      // prev still holds 31.12.-1 here, so 1.1.1 has to be the very next day: 1721422.5, then
      // 1721423.5 in the Julian calendar.
      if (y == 0) continue;
      for (int m = 1; m <= 12; ++m) {
        const int n = kMonthDays[m] + (m == 2 && IsLeap(y, cal) ? 1 : 0);
        for (int d = 1; d <= n; ++d) {
          const double jd = DateToJD(d, m, y, cal);
          int dd = 0, mm = 0, yy = 0;
          // 0.999 of a day is about 23h58m, so the inverse must not round up into the next date.
          const bool ok = JDToDate(jd + 0.999, cal, dd, mm, yy);
          if (jd != prev + 1 || !ok || dd != d || mm != m || yy != y) {
            ADD_FAILURE() << d << "." << m << "." << y << " -> " << jd << " -> " << dd << "."
                          << mm << "." << yy;
            ++failures;
          }
          // Taken over even after a failure, so one wrong day does not make all later ones fail.
          prev = jd;
        }
      }
    }
  }
}

// Surplus days run on into the next month: February 1999 has 28 days, so the 31st lands three days
// later, on 3 March.
TEST(JulianDay, DayIsNotCheckedAgainstMonth) {
  EXPECT_EQ(DateToJD(31, 2, 1999, kCalendarGregorian), DateToJD(3, 3, 1999, kCalendarGregorian));
}

TEST(JulianDay, MonthLengthsFollowEachCalendarsLeapRule) {
  struct Case {
    int month, year;
    uint8_t calendar;
    int days;
  };
  const Case cases[] = {
      {2, 2023, kCalendarGregorian, 28}, {2, 2024, kCalendarGregorian, 29},
      {2, 1900, kCalendarGregorian, 28}, {2, 1900, kCalendarJulian, 29},
      {2, 2000, kCalendarGregorian, 29}, {2, 1500, kCalendarJulian, 29},
      {2, 1582, kCalendarJulian, 28},    {2, 1700, kCalendarGregorian, 28},
      {2, -1, kCalendarJulian, 29},  // 1 BC, the astronomical year 0
      {2, -2, kCalendarJulian, 28},      {2, -5, kCalendarJulian, 29},
      {4, 2020, kCalendarGregorian, 30}, {1, 2020, kCalendarGregorian, 31},
      {12, 3200, kCalendarGregorian, 31}, {13, 2020, kCalendarGregorian, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "." + std::to_string(c.year) + " cal " + std::to_string(c.calendar));
    EXPECT_EQ(DaysInMonth(c.month, c.year, c.calendar), c.days);
  }
  // Each month is as long as the Julian days from its first to the next month's first.
  for (uint8_t cal : {kCalendarJulian, kCalendarGregorian})
    for (int y = -5300; y <= 3300; ++y) {
      if (y == 0) continue;
      for (int m = 1; m <= 12; ++m) {
        // The year after -1 is 1, so December of -1 is measured up to 1.1.1.
        const int ny = m == 12 ? (y == -1 ? 1 : y + 1) : y;
        const double length = DateToJD(1, m % 12 + 1, ny, cal) - DateToJD(1, m, y, cal);
        ASSERT_EQ(DaysInMonth(m, y, cal), length) << m << "." << y << " cal " << int(cal);
      }
    }
}

// 1e12 days are some 2.7 billion years, more than a 32-bit int can hold as a year. A refused call
// leaves the day as it was, hence the 7 at the end.
TEST(JulianDay, InverseRefusesNonFiniteDays) {
  int d = 7, m = 7, y = 7;
  EXPECT_FALSE(JDToDate(std::nan(""), kCalendarGregorian, d, m, y));
  EXPECT_FALSE(JDToDate(HUGE_VAL, kCalendarJulian, d, m, y));
  EXPECT_FALSE(JDToDate(1e12, kCalendarJulian, d, m, y));
  EXPECT_EQ(d, 7);
}

// The weekday changes at midnight, where the fraction is .5: 2451544.5 and 2451545.0 are the same
// Saturday, 2451545.5 is Sunday, 0. Across the calendar change Thursday is followed by Friday,
// with no break in the week.
TEST(JulianDay, WeekdayCountsFromSunday) {
  EXPECT_EQ(WeekdayOfJD(2451544.5), 6);  // Saturday 1.1.2000
  EXPECT_EQ(WeekdayOfJD(2451545.0), 6);
  EXPECT_EQ(WeekdayOfJD(2451545.5), 0);
  EXPECT_EQ(WeekdayOfJD(2299160.5), 5);  // Friday 15.10.1582
  EXPECT_EQ(WeekdayOfJD(2299159.5), 4);  // Thursday 4.10.1582
  // Julian day 0 at noon is a Monday; days before it keep counting backwards.
  EXPECT_EQ(WeekdayOfJD(0.0), 1);
  EXPECT_EQ(WeekdayOfJD(-0.5), 1);
  EXPECT_EQ(WeekdayOfJD(-1.0), 0);
  EXPECT_EQ(WeekdayOfJD(-7.0), 1);
}

TEST(JulianDay, SystemDateTimeGivesGregorianDayAndHours) {
  const QDateTime dt(QDate(2000, 1, 1), QTime(13, 30, 36));
  // The time of day is dropped: 13:30:36 still gives the Julian day of midnight. The hours come
  // separately, 13 + 30/60 + 36/3600 = 13.51.
  EXPECT_DOUBLE_EQ(DateTimeToJD(dt), 2451544.5);
  EXPECT_DOUBLE_EQ(DateTimeToHours(dt), 13.51);
  const double today = TodayJD();
  EXPECT_EQ(today - std::floor(today), 0.5);
  // Needs a system clock set later than February 2023, where this day number falls.
  EXPECT_GT(today, 2460000.0);
  const double h = CurrentTimeHours();
  EXPECT_GE(h, 0.0);
  EXPECT_LT(h, 24.0);
}

}  // namespace
