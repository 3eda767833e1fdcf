#pragma once
// Reference positions of a birth of the year 300, before the ephemeris files
// of the outer planets begin.

// Geocentric apparent longitudes at 1 July 300 (Julian calendar), 12:00 UT,
// by swetest 2.10.03 over the files of Debian's swe-standard-data (JPL's
// long ephemeris; no light deflection, which the program does not apply), at
// Terrestrial Time = UT + 6524 s: ΔT before the year 948 is
// 1361.7 + 320 b + 44.3 b² seconds, b the centuries since 1800 (-14.995);
// the Moon would be 11' off with another ΔT. The mean node by hand from the
// Moon's mean elements of 1900 (259.183275° - 6962911.23" T + 7.48" T²
// + 0.008" T³, T = -15.99466 centuries) and the nutation (+14.6"): the
// Swiss Ephemeris bends its mean node towards JPL's Moon, 1.7' off there.
struct TReferencePoint {
  int code;
  const char* abbreviation;  // in the position lines of an exchange file
  double longitude;
};
inline constexpr TReferencePoint kYear300[] = {
    {1, "So", 98.8865453},  {2, "Mo", 75.4084126},  {3, "Me", 118.3907773},
    {4, "Ve", 56.8894509}, {5, "Ma", 117.1851992}, {11, "NN", 235.6519168},
};
