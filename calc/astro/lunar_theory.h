#pragma once
// The Moon's geocentric position from a truncated form of Brown's lunar
// theory, in the arrangement published by Montenbruck and Pfleger: periodic
// series in the mean elements of the Moon and the Sun of date.

// Mean elements of date, in degrees: the Moon's mean longitude, its mean
// anomaly, the argument of latitude (mean longitude minus node), the mean
// elongation from the Sun, and the Sun's mean anomaly.
struct TLunarArguments {
  double d = 0;             // days since JD 2415020.0 (ephemeris time)
  double meanLongitude = 0;
  double moonAnomaly = 0;
  double argumentOfLatitude = 0;
  double elongation = 0;
  double sunAnomaly = 0;
};

struct TLunarPosition {
  double longitude = 0;  // degrees, [0, 360), mean equinox of date
  double latitude = 0;   // degrees
  double distance = 0;   // AU
};

TLunarPosition EvaluateLunarSeries(const TLunarArguments& a);
