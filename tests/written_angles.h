#pragma once
// Angles and days as the lists and pages write them, worked out by hand for
// the expected lines of tests: degrees, minutes and seconds are cut, and
// the last place shown rounds up only past its half (half a minute and
// less rounds down).

#include <QDate>

#include <cmath>
#include <cstdio>
#include <string>

// A longitude to the minute: degrees of the sign, minutes, the sign's glyph.
inline std::string ZodiacText(double longitude)
{
  const double x = longitude - 360 * std::floor(longitude / 360);
  long d = static_cast<long>(x);
  const double rest = (x - d) * 60;
  long m = static_cast<long>(rest);
  if (std::nearbyint((rest - m) * 60) > 30) ++m;
  if (m == 60) {
    ++d;
    m = 0;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%2ld°%02ld'", d % 30, m);
  return text + std::string("<S ") + std::to_string(d / 30 % 12 + 1) + ">";
}

// Degrees to the second, a minus sign before a negative value.
inline std::string SignedDegreesText(double t)
{
  const double x = std::fabs(t);
  long d = static_cast<long>(x);
  long m = static_cast<long>((x - d) * 60);
  long s = static_cast<long>(std::nearbyint(((x - d) * 60 - m) * 60));
  if (s == 60) {
    ++m;
    s = 0;
  }
  if (m == 60) {
    ++d;
    m = 0;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%s%2ld°%02ld'%02ld\"", t < 0 ? "-" : "", d, m, s);
  return text;
}

// The day of a moment (UT), day and month two places wide.
inline std::string DayText(double jd)
{
  const QDate day = QDate::fromJulianDay(static_cast<qint64>(std::floor(jd + 0.5)));
  char text[16];
  std::snprintf(text, sizeof text, "%2d.%2d.%04d", day.day(), day.month(), day.year());
  return text;
}
