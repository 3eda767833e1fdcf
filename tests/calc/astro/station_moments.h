#pragma once
// Stations of Mercury, Mars and Jupiter in 2024 and 2025 (UT, to the
// minute; from the modern ephemeris, apparent geocentric longitude): the
// moments where a planet's motion changes its sign.

#include <iomanip>
#include <ostream>

#include "core/julian.h"

struct TStation {
  const char* name;
  int code;
  int day, month, year, hour, minute;
  bool turnsRetrograde;  // else it turns direct

  double JulianDayUt() const {
    return DateToJD(day, month, year, kCalendarGregorian) + (hour + minute / 60.0) / 24.0;
  }
};

inline void PrintTo(const TStation& s, std::ostream* os) {
  *os << s.name << " (code " << s.code << ", " << s.day << "." << s.month << "." << s.year << " "
      << std::setfill('0') << std::setw(2) << s.hour << ":" << std::setw(2) << s.minute << " UT)";
}

inline constexpr TStation kStations[] = {
    {"MercuryRetrogradeApril2024", 3, 1, 4, 2024, 22, 14, true},
    {"MercuryDirectApril2024", 3, 25, 4, 2024, 12, 54, false},
    {"MercuryRetrogradeAugust2024", 3, 5, 8, 2024, 4, 56, true},
    {"MercuryDirectAugust2024", 3, 28, 8, 2024, 21, 14, false},
    {"MercuryRetrogradeNovember2024", 3, 26, 11, 2024, 2, 42, true},
    {"MercuryDirectDecember2024", 3, 15, 12, 2024, 20, 56, false},
    {"MarsRetrogradeDecember2024", 5, 6, 12, 2024, 23, 33, true},
    {"MarsDirectFebruary2025", 5, 24, 2, 2025, 2, 0, false},
    {"JupiterRetrogradeOctober2024", 6, 9, 10, 2024, 7, 5, true},
    {"JupiterDirectFebruary2025", 6, 4, 2, 2025, 9, 40, false},
};

// How far before and after a station the sign must already be right.
inline constexpr double kStationMargin = 30.0 / 1440.0;  // days
