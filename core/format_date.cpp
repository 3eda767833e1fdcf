// Date texts of Julian days.

#include <cmath>
#include <string>

#include "core/format.h"
#include "core/julian.h"
#include "core/log.h"


std::string DatumStr(uint16_t layout, double jd) {
  // A calendar day begins at midnight, where a Julian day ends in .5. Another fraction is only
  // logged, and the text is still made.
  if (std::fmod(jd, 1.0) != 0.5) LogMsg(1, "DatumStr(" + FormatFloatDot(1, 4, jd) + ")");
  int day = 0, month = 0, year = 0;
  if (!JDToDateAuto(jd, day, month, year)) return "";
  // Padded to at least four characters, so the cut for yy finds two: 1987 gives "87".
  std::string y4 = FormatFloatDot(4, 0, year);
  // Years 10..99 keep four digits, so that they are not read back as 19yy.
  if (year >= 10 && year <= 99) y4.replace(0, 2, "00");
  const std::string dd = FormatFloatDot(2, 0, day);
  const std::string mm = FormatFloatDot(2, 0, month);
  const std::string yy = y4.size() >= 4 ? y4.substr(2, 2) : y4;
  const std::string d = std::to_string(day);
  const std::string m = std::to_string(month);
  // Layout 7 has no case of its own and gives the day alone, like an unknown number.
  switch (layout) {
    case 1: return dd + mm;
    case 2: return dd + "." + mm;
    case 3: return dd + "." + mm + "." + yy;
    case 4: return dd + "." + mm + "." + y4;
    case 5: return d + "." + m + "." + yy;
    case 6: return d + "." + m + "." + std::to_string(year);
    case 8: return d + "." + m;
    case 9: return y4;
    default: return dd;
  }
}

std::string FormatDateDMY(double jd) { return DatumStr(4, jd); }

std::string WeekdayAbbrev(double jd) {
  static const char* const kNames[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  // The index is not checked: WeekdayOfJD must give 0 for Sunday to 6 for Saturday.
  return kNames[WeekdayOfJD(jd)];
}
