#pragma once

// Reference geometry for the house and angle tests: every point is found as
// the intersection of a great circle with the ecliptic, by vectors, so the
// tests never lean on the spherical trigonometry they check.

#include <cmath>
#include <functional>

namespace sphere {

inline constexpr double kPi = 3.14159265358979323846;
inline double Rad(double deg) { return deg * kPi / 180; }
inline double Deg(double rad) { return rad * 180 / kPi; }
inline double Fold(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360;
  return r >= 360 ? 0 : r;
}
// Smallest distance between two longitudes.
inline double Separation(double a, double b) {
  double d = Fold(a - b);
  return d > 180 ? 360 - d : d;
}

struct Vec {
  double x, y, z;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec Unit(Vec a) { return (1 / std::sqrt(Dot(a, a))) * a; }

// Equatorial unit vector of an ecliptic point (latitude b).
inline Vec Ecliptic(double lon, double eps, double b = 0) {
  const double x = std::cos(Rad(b)) * std::cos(Rad(lon));
  const double y = std::cos(Rad(b)) * std::sin(Rad(lon));
  const double z = std::sin(Rad(b));
  return {x, y * std::cos(Rad(eps)) - z * std::sin(Rad(eps)), y * std::sin(Rad(eps)) + z * std::cos(Rad(eps))};
}
inline double RightAscension(Vec v) { return Fold(Deg(std::atan2(v.y, v.x))); }
inline double Declination(Vec v) { return Deg(std::asin(v.z / std::sqrt(Dot(v, v)))); }
inline Vec EquatorPoint(double ra) { return {std::cos(Rad(ra)), std::sin(Rad(ra)), 0}; }

// The local sky at sidereal angle ramc and latitude phi.
struct Sky {
  Vec q;      // equator on the upper meridian
  Vec east;   // east point of the horizon
  Vec pole;   // north celestial pole
  Vec zenith;
  Vec north;  // north point of the horizon
  Sky(double ramc, double phi) {
    q = EquatorPoint(ramc);
    east = EquatorPoint(ramc + 90);
    pole = {0, 0, 1};
    zenith = std::cos(Rad(phi)) * q + std::sin(Rad(phi)) * pole;
    north = (-std::sin(Rad(phi))) * q + std::cos(Rad(phi)) * pole;
  }
};

// Height above the horizon and azimuth from the south through the west.
inline double Altitude(Vec v, const Sky& s) { return Deg(std::asin(Dot(Unit(v), s.zenith))); }
inline double Azimuth(Vec v, const Sky& s) {
  const Vec south = -1.0 * s.north, west = -1.0 * s.east;
  return Fold(Deg(std::atan2(Dot(v, west), Dot(v, south))));
}

// Mean sidereal time of Greenwich (IAU 1982) for a Julian day in UT, the
// mean obliquity of the ecliptic (IAU 1976), and the true obliquity with the
// nutation's four largest terms (Meeus, Astronomical Algorithms, ch. 22).
inline double MeanSiderealTime(double jdUt) {
  const double t = (jdUt - 2451545.0) / 36525.0;
  return Fold(280.46061837 + 360.98564736629 * (jdUt - 2451545.0) + 0.000387933 * t * t);
}
inline double MeanObliquity(double jd) { return 23.439291111 - 0.013004167 * (jd - 2451545.0) / 36525.0; }
inline double TrueObliquity(double jd) {
  const double t = (jd - 2451545.0) / 36525.0;
  const double node = Rad(125.04452 - 1934.136261 * t);
  const double sun = Rad(280.4665 + 36000.7698 * t), moon = Rad(218.3165 + 481267.8813 * t);
  const double arcSeconds = 9.20 * std::cos(node) + 0.57 * std::cos(2 * sun) + 0.10 * std::cos(2 * moon) -
                            0.09 * std::cos(2 * node);
  return MeanObliquity(jd) + arcSeconds / 3600;
}

// The two longitudes where the great circle with normal n meets the
// ecliptic; `pick` chooses one.
inline double Meet(Vec n, double eps, const std::function<bool(double)>& pick) {
  const double lon = Fold(Deg(std::atan2(-n.x, n.y * std::cos(Rad(eps)) + n.z * std::sin(Rad(eps)))));
  return pick(lon) ? lon : Fold(lon + 180);
}

inline double Mc(double ramc, double eps) {
  const Sky s(ramc, 0);
  return Meet(s.east, eps, [&](double l) { return Dot(Ecliptic(l, eps), s.q) > 0; });
}
inline double Ascendant(double ramc, double phi, double eps) {
  const Sky s(ramc, phi);
  return Meet(s.zenith, eps, [&](double l) { return Dot(Ecliptic(l, eps), s.east) > 0; });
}
// Ecliptic longitude on the hour circle of a right ascension.
inline double LongitudeOfRa(double ra, double eps) {
  const Vec p = EquatorPoint(ra);
  return Meet(Vec{-p.y, p.x, 0}, eps, [&](double l) { return Dot(Ecliptic(l, eps), p) > 0; });
}
// The intersection on the eastern half, from the MC on to the IC.
inline double EastOfMc(Vec n, double ramc, double eps) {
  const double mc = Mc(ramc, eps);
  return Meet(n, eps, [&](double l) { return Fold(l - mc) < 180; });
}
// Prime vertical meets the ecliptic: west (vertex) or east (antivertex).
inline double Vertex(double ramc, double phi, double eps, bool west = true) {
  const Sky s(ramc, phi);
  return Meet(s.north, eps, [&](double l) { return (Dot(Ecliptic(l, eps), s.east) < 0) == west; });
}

// A root of f on [a, b] (in longitude order, b may pass 360) by scanning for
// a change of sign and bisecting it.
inline double Root(const std::function<double(double)>& f, double a, double b) {
  const int steps = 720;
  const double width = (b - a) / steps;
  double x0 = a;
  double f0 = f(x0);
  for (int i = 1; i <= steps; ++i) {
    double x1 = a + width * i;
    double f1 = f(x1);
    if ((f0 <= 0) != (f1 <= 0)) {
      for (int j = 0; j < 100; ++j) {
        const double m = 0.5 * (x0 + x1);
        const double fm = f(m);
        if ((f0 <= 0) == (fm <= 0)) {
          x0 = m;
          f0 = fm;
        } else {
          x1 = m;
        }
      }
      return Fold(0.5 * (x0 + x1));
    }
    x0 = x1;
    f0 = f1;
  }
  return NAN;
}

}  // namespace sphere
