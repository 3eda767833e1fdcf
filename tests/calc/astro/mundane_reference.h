#pragma once

// Reference positions for the primary directions under house systems, each
// from its own textbook formula on right ascension and declination: the
// circle of position, the hour angle and the share of the semi-arc.

#include <cmath>

#include "calc/astro/mundane_directions.h"
#include "core/astro_math.h"

namespace mundane {

inline constexpr double kPi = 3.14159265358979323846;
inline double Rad(double deg) { return deg * kPi / 180; }
inline double Deg(double rad) { return rad * 180 / kPi; }

// Right ascension and declination on the true equator of the date.
struct TEquatorial {
  double ra, decl;
};
inline TEquatorial Equatorial(double longitude, double latitude, double t) {
  TEquatorial e{};
  EclipticToApparentRaDecl(longitude, latitude, 1, t, e.ra, e.decl);
  return e;
}

// Counted westward from the upper meridian.
inline double HourAngle(const TEquatorial& e, double ramc) { return ramc - e.ra; }

// The circle through the north and south points of the horizon that holds
// the body meets the equator at this hour angle; the sign of the altitude
// picks the half of the circle, so the angle runs the full circle.
inline double PositionCircle(const TEquatorial& e, double phi, double ramc) {
  const double h = Rad(HourAngle(e, ramc)), d = Rad(e.decl), f = Rad(phi);
  return Deg(std::atan2(std::cos(f) * std::cos(d) * std::sin(h),
                        std::sin(f) * std::sin(d) + std::cos(f) * std::cos(d) * std::cos(h)));
}

// The share of the semi-arc in quadrants: 0 on the upper meridian, 1 at the
// setting, 2 on the lower meridian, -1 at the rising.
inline double SemiArcShare(const TEquatorial& e, double phi, double ramc) {
  const double h = Rad(std::remainder(HourAngle(e, ramc), 360.0)), d = Rad(e.decl), f = Rad(phi);
  const double diurnal = std::acos(-std::tan(f) * std::tan(d));
  const double nocturnal = kPi - diurnal;
  const bool above = std::sin(f) * std::sin(d) + std::cos(f) * std::cos(d) * std::cos(h) >= 0;
  if (above) return h / diurnal;
  return (h >= 0 ? 1 : -1) * (2 - (kPi - std::fabs(h)) / nocturnal);
}

// The position in degrees, to be compared modulo 360.
inline double Position(TMundaneMeasure m, const TEquatorial& e, double phi, double ramc) {
  switch (m) {
    case TMundaneMeasure::PositionCircle: return PositionCircle(e, phi, ramc);
    case TMundaneMeasure::HourCircle: return HourAngle(e, ramc);
    case TMundaneMeasure::SemiArc: return 90 * SemiArcShare(e, phi, ramc);
  }
  return NAN;
}

}  // namespace mundane
