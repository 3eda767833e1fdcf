#pragma once
// Reference positions of tests/calc/astro/data/reference.csv (swetest over the
// Swiss Ephemeris files, times in TT): see tools/reference/make_reference.py.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct TReferencePosition {
  char frame = 'G';  // G geocentric (apparent), H heliocentric
  int code = 0;
  double jdTT = 0;
  double longitude = 0, latitude = 0, distanceAu = 0, speed = 0;
};

inline std::vector<TReferencePosition> LoadReferencePositions() {
  std::vector<TReferencePosition> rows;
  // The horoscope tests read them too, from a test program of their own.
  std::ifstream in(std::string(DALVOS_TEST_SOURCE_DIR) + "/calc/astro/data/reference.csv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string f[7];
    for (std::string& s : f) std::getline(ss, s, ',');
    TReferencePosition r;
    r.frame = f[0].empty() ? '?' : f[0][0];
    r.code = std::stoi(f[1]);
    r.jdTT = std::stod(f[2]);
    r.longitude = std::stod(f[3]);
    r.latitude = std::stod(f[4]);
    r.distanceAu = std::stod(f[5]);
    r.speed = std::stod(f[6]);
    rows.push_back(r);
  }
  return rows;
}

// Julian days of 1800 January 1 and 2200 January 1.
inline constexpr double kJd1800 = 2378496.5;
inline constexpr double kJd2200 = 2524593.5;
