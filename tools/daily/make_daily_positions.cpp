// Writes the daily-position files eph-<stem>.dtx for a range of decades from
// the program's own ephemeris (CalcPlanet), so that a position read from a
// file and one computed agree to the file's resolution.
//
// Usage: make_daily_positions <output folder> <first stem> <last stem>
//   e.g. make_daily_positions resources/ephemeris 190 209
// Needs the outer-planet files of resources/ephemeris (found by the
// ephemeris itself).

#include "calc/astro/daily_positions.h"
#include "calc/astro/ephemeris.h"
#include "core/format.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <folder> <first stem> <last stem>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int firstStem = std::stoi(argv[2]), lastStem = std::stoi(argv[3]);
  for (int s = firstStem; s <= lastStem; ++s) {
    const std::string stem = std::to_string(s);
    const int32_t first = DailyFirstDay(stem), last = DailyLastDay(stem);
    const std::string path = folder + "/" + DailyFileName("eph-%s.dtx", stem);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int32_t d = first; d <= last; ++d) {
      TDailyRecord record{};
      for (int code = 1; code <= kDailyPointCount; ++code) {
        double lon, speed, lat, dist;
        if (CalcPlanet(code, 0, d + 0.5, lon, speed, lat, dist) != 0) {
          std::fprintf(stderr, "no position for code %d on day %d\n", code, d);
          return 1;
        }
        // A value that rounds up to 360 is stored as 0.
        if (std::nearbyint(lon * 43200.0) >= 360 * 43200.0) lon = 0;
        PackAngle24(&record[static_cast<size_t>(3 * (code - 1))], lon);
      }
      out.write(reinterpret_cast<const char*>(record.data()), kDailyRecordSize);
    }
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %d days\n", path.c_str(), last - first + 1);
  }
  return 0;
}
