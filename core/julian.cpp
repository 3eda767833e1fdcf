/*
 * Converts between calendar dates and Julian days in either calendar, chooses the calendar for a
 * date or day, and reads the current time through a replaceable clock. A day begins at midnight,
 * where the Julian day ends in .5, so 0.5 is added or subtracted before flooring. DateToJD and
 * JDToDate both step over the missing year 0 and have to stay inverses of each other. The clock
 * function is the only state kept between calls.
 */
#include "core/julian.h"

#include <QDateTime>
#include <cmath>
#include <cstdint>

namespace {

// C++ division truncates towards zero, so a quotient with a remainder and operands of opposite
// sign is lowered by one: -1 / 4 gives 0, FloorDiv(-1, 4) gives -1.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr double kDaysPer4JulianYears = 1461.0;
constexpr double kDaysPer400GregorianYears = 146097.0;
constexpr double kMaxAbsJD = 1e9;

}  // namespace

double DateToJD(int day, int month, int year, uint8_t calendar) {
  int64_t y = year;
  if (y < 0) ++y;  // no year 0: -1 is the astronomical year 0
  int64_t m = month;
  // January and February count as months 13 and 14 of the previous year, which puts the leap day
  // at the end of the counted year.
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // Floor divisions throughout, so that proleptic Gregorian years before the
  // era get their century leap days right as well.
  const int64_t b = calendar == kCalendarJulian ? -2 : FloorDiv(y, 400) - FloorDiv(y, 100);
  // 15 October 1582 Gregorian: 577825 + 336 - 12 + 15 = 578164, which returns 2299160.5. The
  // 64-bit operands keep 1461 * y from overflowing for large years.
  const int64_t days = FloorDiv(1461 * y, 4) + FloorDiv(306 * (m + 1), 10) + b + day;
  return static_cast<double>(days) + 1720996.5;
}

int DaysInMonth(int month, int year, uint8_t calendar) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month != 2) return kDays[month - 1];
  const int64_t y = year < 0 ? int64_t{year} + 1 : year;
  bool leap = y % 4 == 0;
  if (calendar != kCalendarJulian) leap = leap && (y % 100 != 0 || y % 400 == 0);
  return leap ? 29 : 28;
}

// The skipped days 5 to 14 October 1582 count as Julian.
uint8_t CalendarOfDate(int day, int month, int year) {
  if (year != 1582) return year < 1582 ? kCalendarJulian : kCalendarGregorian;
  if (month != 10) return month < 10 ? kCalendarJulian : kCalendarGregorian;
  return day < 15 ? kCalendarJulian : kCalendarGregorian;
}

uint8_t CalendarOfJD(double jd) {
  return std::floor(jd + 0.5) < kGregorianStartDayNumber ? kCalendarJulian : kCalendarGregorian;
}

bool JDToDate(double jd, uint8_t calendar, int& day, int& month, int& year) {
  if (!std::isfinite(jd) || std::fabs(jd) > kMaxAbsJD) return false;
  const bool julian = calendar == kCalendarJulian;
  // Whole cycles bring negative days into the range of the formulas; a Gregorian
  // cycle must be 400 years long, four years are not a whole number of its days.
  const double cycleDays = julian ? kDaysPer4JulianYears : kDaysPer400GregorianYears;
  const int64_t cycleYears = julian ? 4 : 400;
  double x = jd;
  int64_t shiftYears = 0;
  // For jd = -1 in the Gregorian calendar, k is 1, x becomes 146096 and 400 years are taken off
  // again below.
  if (x < 0) {
    const double k = std::ceil(-x / cycleDays);
    x += k * cycleDays;
    shiftYears = static_cast<int64_t>(k) * cycleYears;
  }
  const double z = std::floor(x + 0.5);
  double b;
  if (julian) {
    b = z + 1524;
  } else {
    const double alpha = std::floor((z - 1867216.25) / 36524.25);
    b = z + alpha - std::floor(alpha / 4) + 1525;
  }
  const double c = std::floor((b - 122.1) / 365.25);
  const double d = std::floor(365.25 * c);
  const double e = std::floor((b - d) / 30.6001);
  const int64_t dd = static_cast<int64_t>(b - d - std::floor(30.6001 * e));
  const int64_t mm = static_cast<int64_t>(e < 14 ? e - 1 : e - 13);
  int64_t yy = static_cast<int64_t>(c) - 4715 - (mm > 2 ? 1 : 0) - shiftYears;
  // Must follow the subtraction of shiftYears, because only the final astronomical year shows
  // whether to step over year 0: 0 becomes -1.
  if (yy <= 0) --yy;
  day = static_cast<int>(dd);
  month = static_cast<int>(mm);
  year = static_cast<int>(yy);
  return true;
}

bool JDToDateAuto(double jd, int& day, int& month, int& year) {
  return JDToDate(jd, CalendarOfJD(jd), day, month, year);
}

int WeekdayOfJD(double jd) {
  // Floor, not truncation: days before Julian day 0.5 must keep counting backwards.
  const double d = std::floor(jd - 0.5);
  if (!std::isfinite(d)) return 0;
  // fmod keeps the sign of its dividend, hence the 7 added below. For 2299160.5, d + 2 is 2299162
  // and the remainder 5, a Friday.
  const double w = std::fmod(d + 2, 7.0);
  return static_cast<int>(w < 0 ? w + 7 : w);
}

double DateTimeToJD(const QDateTime& dt) {
  const QDate date = dt.date();
  return DateToJD(date.day(), date.month(), date.year(), kCalendarGregorian);
}

double DateTimeToHours(const QDateTime& dt) {
  const QTime t = dt.time();
  return t.hour() + t.minute() / 60.0 + t.second() / 3600.0;
}

namespace {
// A function-local static exists from its first use, so the clock can be set even while other
// static objects are being initialised.
std::function<QDateTime()>& ClockFunction() {
  static std::function<QDateTime()> clock;
  return clock;
}
}  // namespace

QDateTime SystemNow() {
  const auto& clock = ClockFunction();
  return clock ? clock() : QDateTime::currentDateTime();
}

void SetSystemClock(std::function<QDateTime()> clock) { ClockFunction() = std::move(clock); }

double TodayJD() { return DateTimeToJD(SystemNow()); }

// Reads the clock anew, as TodayJD does; around midnight the two calls can belong to different
// days.
double CurrentTimeHours() {
  const QTime t = SystemNow().time();
  return t.hour() + (t.minute() + (t.second() + t.msec() / 1000.0) / 60.0) / 60.0;
}
