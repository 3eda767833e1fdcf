/*
 * Computes positions and daily motions for three kinds of points, selected by point code:
 * hypothetical bodies on Kepler orbits, the nodes of the planets, and four asteroids interpolated
 * from a data file. The first two are worked out from constant tables alone. The asteroid path
 * keeps eight consecutive file records in memory and reads the file again when a date leaves the
 * middle interval of that window. The three public calculations return 0 on success and -1 for an
 * unsuitable code or a result they cannot produce.
 */
#include "calc/astro/minor_bodies.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "calc/astro/ephemeris_files.h"
#include "core/astro_math.h"

namespace {

// Kepler elements of the hypothetical bodies: each element is
// c0 + c1 t + c2 t^2 with t in Julian centuries.
struct KeplerElements {
  int code;
  // The linear part is the mean motion per century: 707544.124 degrees for code 26 is about 19.37
  // degrees a day.
  double m0, m1, m2;  // mean anomaly (degrees)
  double e0, e1, e2;  // eccentricity
  double a;           // semi-major axis (AU)
  double p0, p1, p2;  // argument of perihelion, from the node (degrees)
  double k0, k1, k2;  // node (degrees)
  double i0, i1, i2;  // inclination (degrees)
};

// The eight transneptunian points of the Hamburg School, then Isis and Vulcan.
constexpr std::array<KeplerElements, 10> kHypothetical{{
    {29, 163.7409, 137.1364, 0, 0.0046, 0, 0, 40.99837, 171.4333, 0, 0, 129.8325, 1.396, 0, 1.0833, 0, 0},
    {30, 27.6496, 99.81803, 0, 0.00245, 0, 0, 50.66744, 148.1796, 0, 0, 161.3339, 1.396, 0, 1.05, 0, 0},
    {31, 165.1232, 79.00633, 0, 0.0012, 0, 0, 59.21436, 299.044, 0, 0, 0, 1.396, 0, 0, 0, 0},
    {32, 169.0193, 68.98746, 0, 0.00305, 0, 0, 64.8169, 208.8801, 0, 0, 0, 1.396, 0, 0, 0, 0},
    {33, 0, 61.0765, 0, 0, 0, 0, 70.29949, 138.0533, 0, 0, 0, 1.396, 0, 0, 0, 0},
    {34, 0, 56.98245, 0, 0, 0, 0, 73.62765, 351.335, 0, 0, 0, 1.396, 0, 0, 0, 0},
    {35, 0, 53.015987, 0, 0, 0, 0, 77.25568, 55.8983, 0, 0, 0, 1.396, 0, 0, 0, 0},
    {36, 0, 47.03868, 0, 0, 0, 0, 83.66907, 165.5163, 0, 0, 0, 1.396, 0, 0, 0, 0},
    {25, 68.61017082, 54.29409128, 0, 0.2844, 0, 0, 76.0374983, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {26, 273.1, 707544.124, 0, 0, 0, 0, 0.13744, 0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

// Half a day in Julian centuries.
constexpr double kHalfDay = 1.3689253935660506e-05;

// zPrime is the distance times the tangent of the latitude, not the height above the ecliptic,
// which would use the sine.
struct KeplerPosition {
  double longitude, distance, zPrime;
};

KeplerPosition EvaluateKepler(const KeplerElements& el, double t) {
  const double t2 = t * t;
  const double m = Norm360(el.m0 + el.m1 * t + el.m2 * t2);
  const double e = el.e0 + el.e1 * t + el.e2 * t2;
  const double p = Norm360(el.p0 + el.p1 * t + el.p2 * t2);
  const double k = Norm360(el.k0 + el.k1 * t + el.k2 * t2);
  const double i = el.i0 + el.i1 * t + el.i2 * t2;
  // A fixed five steps of the fixed-point form of Kepler's equation.
  double ecc = m;
  // The constant turns e from radians into degrees, the unit of ecc. The remaining error shrinks
  // at least by the factor e per step; for the largest e in the table, 0.2844, five steps leave
  // less than about 0.03 degrees.
  for (int step = 0; step < 5; ++step) ecc = m + e * 57.2957795130823 * SinDeg(ecc);
  const double r = el.a * (1.0 - e * CosDeg(ecc));
  // The half-angle form needs e below 1. For ecc = 270 and e = 0 the arctangent is -45, doubled
  // -90, and the reduction restores 270.
  const double v = Norm360(2.0 * ArcTanDeg(std::sqrt((1.0 + e) / (1.0 - e)) * TanDeg(ecc / 2.0)));
  const double u = p + v;
  // Projects the orbital angle u onto the ecliptic; with no inclination this is simply k + u. The
  // sum is not reduced to one turn here.
  const double longitude = k + ArcTan2Deg(CosDeg(i) * SinDeg(u), CosDeg(u));
  const double zPrime = r * TanDeg(ArcSinDeg(SinDeg(i) * SinDeg(u)));
  return {longitude, r, zPrime};
}

// Elements of the planets for their nodes; t in Julian centuries from
// JD 2433282.0, rates per century.
struct NodeElements {
  // Unlike in KeplerElements, the perihelion is a longitude from the equinox, so the node has to
  // be subtracted from it. The rows follow the point codes from 42 upwards.
  double a, e0, e1, node, nodeRate, perihelion, perihelionRate;
};
constexpr std::array<NodeElements, 8> kNodeElements{{
    {0.387099, 0.205624, 2e-05, 47.739, 1.185, 76.6775, 1.5555},
    {0.723332, 0.006797, -4.8e-05, 76.23, 0.9, 130.8678, 1.408},
    {1.523692, 0.093359, 9.2e-05, 49.172, 0.771, 335.1386, 1.8408},
    {5.202561, 0.048374, -1.6e-05, 99.949, 1.058, 14.0112, 2.3966},
    {9.554747, 0.054126, -0.000205, 113.239, 0.826, 91.9924, 0.5092},
    {19.21814, 0.047026, 0.000418, 73.784, 0.524, 170.496, 2.575},
    {30.10957, 0.008492, -0.000127, 131.234, 1.1, 44.5862, -20.5324},
    {39.539, 0.249423, 0.002899, 109.631, 1.374, 223.2719, 1.5826},
}};

// The asteroid file: 48-byte records of x, y, z for the four asteroids,
// record n at JD 2263880.5 + 40 n.
constexpr double kAsteroidStep = 40.0;
// The date of record 4. Whole steps counted from here give the record just before the wanted date,
// which must land in slot 3 of the window.
constexpr double kAsteroidCentreBase = 2264040.5;
constexpr double kAsteroidFirst = 2264160.5;  // 1486 December 8
constexpr double kAsteroidLast = 2488800.5;   // 2102 January 2
// Four bodies times three coordinates times four bytes.
constexpr int kAsteroidRecord = 48;
// Sixth differences at slots 3 and 4 reach three records to either side, hence slots 0 to 7.
constexpr int kAsteroidWindow = 8;

struct AsteroidWindow {
  double first = -1.0;  // Julian day of the first record, -1: empty
  // Indexed by record, body, coordinate.
  std::array<std::array<std::array<double, 3>, 4>, kAsteroidWindow> xyz{};
};

AsteroidWindow& Window() {
  static AsteroidWindow window;
  return window;
}

// Assembling the bytes by shifts makes the result independent of the machine's byte order.
float LittleEndianFloat(const unsigned char* p) {
  const std::uint32_t u = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                          (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
  return std::bit_cast<float>(u);
}

bool LoadAsteroidWindow(long k, double first) {
  AsteroidWindow& w = Window();
  // The window counts as empty until the load has fully succeeded, so a failure halfway cannot
  // leave mixed records in use.
  w.first = -1.0;
  std::FILE* file = std::fopen(EphemerisDataFilePath(kAsteroidFileId).c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char raw[kAsteroidRecord * kAsteroidWindow];
  // For k = 3 this seeks to record 4, dated 2264040.5, the same date the caller passes as first. A
  // short read counts as failure because all eight records are needed.
  const bool ok = std::fseek(file, (k + 1) * kAsteroidRecord, SEEK_SET) == 0 &&
                  std::fread(raw, 1, sizeof raw, file) == sizeof raw;
  std::fclose(file);
  if (!ok) return false;
  for (int r = 0; r < kAsteroidWindow; ++r) {
    for (int body = 0; body < 4; ++body) {
      for (int c = 0; c < 3; ++c) {
        const double v = LittleEndianFloat(raw + r * kAsteroidRecord + body * 12 + c * 4);
        if (!std::isfinite(v)) return false;
        w.xyz[r][body][c] = v;
      }
    }
  }
  w.first = first;
  return true;
}

// Everett's formula to sixth differences between f[3] and f[4]; the
// derivative is per grid step.
void Everett8(const std::array<double, 8>& f, double p, double& value, double& derivative) {
  std::array<double, 8> d2{};
  // Each order of differences loses one slot at either end: second differences exist for 1 to 6,
  // fourth for 2 to 5, and the sixth for 3 and 4.
  for (int k = 1; k <= 6; ++k) d2[k] = f[k + 1] - 2.0 * f[k] + f[k - 1];
  std::array<double, 8> d4{};
  for (int k = 2; k <= 5; ++k) d4[k] = d2[k + 1] - 2.0 * d2[k] + d2[k - 1];
  const double d6a = d4[4] - 2.0 * d4[3] + d4[2];
  const double d6b = d4[5] - 2.0 * d4[4] + d4[3];
  const double q = 1.0 - p;
  // These weights vanish at 0 and 1, so p = 0 returns f[3] exactly and neighbouring intervals join
  // without a jump.
  auto e2 = [](double x) { return x * (x + 1.0) * (x - 1.0) / 6.0; };
  auto e4 = [&](double x) { return e2(x) * (x + 2.0) * (x - 2.0) / 20.0; };
  auto e6 = [&](double x) { return e4(x) * (x + 3.0) * (x - 3.0) / 42.0; };
  // The derivatives of e2, e4 and e6, multiplied out; a change to one set must be matched in the
  // other.
  auto de2 = [](double x) { return (3.0 * x * x - 1.0) / 6.0; };
  auto de4 = [](double x) { return (5.0 * std::pow(x, 4) - 15.0 * x * x + 4.0) / 120.0; };
  auto de6 = [](double x) {
    return (7.0 * std::pow(x, 6) - 70.0 * std::pow(x, 4) + 147.0 * x * x - 36.0) / 5040.0;
  };
  value = q * f[3] + p * f[4] + e2(q) * d2[3] + e2(p) * d2[4] + e4(q) * d4[3] + e4(p) * d4[4] +
          e6(q) * d6a + e6(p) * d6b;
  // Terms in q enter with a minus sign because q falls as p grows.
  derivative = f[4] - f[3] + d2[4] * de2(p) - d2[3] * de2(q) + d4[4] * de4(p) - d4[3] * de4(q) +
               d6b * de6(p) - d6a * de6(q);
}

}  // namespace

int KeplerBody(int code, double T, double& longitude, double& distance, double& zPrime,
               double& longitudeRate, double& distanceRate, double& zPrimeRate) {
  const KeplerElements* el = nullptr;
  for (const KeplerElements& candidate : kHypothetical) {
    if (candidate.code == code) el = &candidate;
  }
  if (el == nullptr) return -1;
  // The Hamburg bodies count from JD 2415020.0, Isis and Vulcan from 2415019.0.
  const double t = T + ((code == 25 || code == 26) ? 1.0000273785078713 : 1.0);
  // Positions half a day before and after give the motion per day as a plain difference.
  const KeplerPosition before = EvaluateKepler(*el, t - kHalfDay);
  const KeplerPosition after = EvaluateKepler(*el, t + kHalfDay);
  const KeplerPosition now = EvaluateKepler(*el, t);
  const double values[] = {now.longitude, now.distance, now.zPrime, after.longitude - before.longitude,
                           after.distance - before.distance, after.zPrime - before.zPrime};
  // All values are tested before any output is written, so on -1 the caller's variables stay as
  // they were.
  for (double v : values) {
    if (!std::isfinite(v)) return -1;
  }
  longitude = now.longitude;
  distance = now.distance;
  zPrime = now.zPrime;
  // The difference may cross 0 Aries: from 359.9 to 0.1 it is -359.8, which becomes 0.2.
  longitudeRate = NormRange(values[3], -180.0, 180.0);
  distanceRate = values[4];
  zPrimeRate = values[5];
  return 0;
}

int PlanetNode(int code, double T, double& longitude, double& distance, double& z,
               double& longitudeRate, double& distanceRate, double& zRate) {
  // Clearing first gives zeros on failure. On success z and the last two rates remain zero, since
  // a node lies in the ecliptic.
  longitude = distance = z = longitudeRate = distanceRate = zRate = 0.0;
  if (code < 42 || code > 57) return -1;
  const bool south = code >= 50;
  // Codes 50 to 57 share the rows of 42 to 49: code 50 uses row 0, like 42.
  const NodeElements& el = kNodeElements[(south ? code - 8 : code) - 42];
  // Shifts the epoch from JD 2451545.0 to that of the table, 18263 days earlier.
  const double t = T + 0.50001368925393566;
  const double node = el.node + el.nodeRate * t;
  const double e = el.e0 + el.e1 * t;
  const double perihelion = el.perihelion + el.perihelionRate * t;
  // The heliocentric distance of the orbit point at the ascending node.
  const double r = (1.0 - e * e) * el.a / (e * CosDeg(perihelion - node) + 1.0);
  if (!std::isfinite(node) || !std::isfinite(r)) return -1;
  longitude = south ? Norm360(node + 180.0) : node;
  distance = r;
  longitudeRate = el.nodeRate / 36525.0;
  return 0;
}

int CalcAsteroid(int code, double julianDay, double& longitude, double& distance,
                 double& latitude, double& longitudeRate, double& distanceRate, double& zRate) {
  longitude = latitude = longitudeRate = distanceRate = zRate = 0.0;
  distance = kUnknownAsteroidDistance;
  if (code < 20 || code > 23) return -1;
  // The range is tested before the cached window, so that a date beyond it
  // is unknown whatever was asked for before.
  if (!(julianDay >= kAsteroidFirst && julianDay <= kAsteroidLast)) return -1;

  // The range test above keeps c between 3 and 5619, so truncation rounds down and p lies in [0,
  // 1). JD 2451545.0 gives c = 4687.6125, hence k = 4687 and p = 0.6125.
  const double c = (julianDay - kAsteroidCentreBase) / kAsteroidStep;
  const long k = static_cast<long>(std::trunc(c));
  const double p = c - static_cast<double>(k);
  AsteroidWindow& w = Window();
  // The window is reused only while the date lies between its slots 3 and 4, where the
  // interpolation is centred. For the example above it starts at 2451400.5 and serves dates from
  // 2451520.5 up to, but not including, 2451560.5.
  if (!(w.first >= 0.0 && w.first + 3 * kAsteroidStep <= julianDay &&
        julianDay < w.first + 4 * kAsteroidStep)) {
    if (!LoadAsteroidWindow(k, static_cast<double>(k - 3) * kAsteroidStep + kAsteroidCentreBase)) {
      return -1;
    }
  }

  const int body = code - 20;
  std::array<double, 3> pos{};
  std::array<double, 3> rate{};
  for (int comp = 0; comp < 3; ++comp) {
    std::array<double, 8> f{};
    for (int r = 0; r < kAsteroidWindow; ++r) f[r] = w.xyz[r][body][comp];
    double derivative = 0.0;
    Everett8(f, p, pos[comp], derivative);
    // Everett8 gives the change per 40-day step; dividing yields the change per day.
    rate[comp] = derivative / kAsteroidStep;
  }
  const double r = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
  // Written as a negation so that a NaN is refused along with zero, before the division below.
  if (!(r > 0.0)) return -1;
  longitude = Norm360(ArcTan2Deg(pos[1], pos[0]));
  // The daily motion is the angle to the position moved on by one day's rate, wrapped so that
  // passing 0 Aries gives a small step.
  longitudeRate = NormRange(ArcTan2Deg(pos[1] + rate[1], pos[0] + rate[0]) - longitude, -180.0, 180.0);
  distance = r;
  latitude = ArcSinDeg(pos[2] / r);
  return 0;
}

// Marks the window empty without clearing its numbers; the next asteroid request within the date
// range reads the file again.
void ForgetAsteroidWindow() { Window().first = -1.0; }
