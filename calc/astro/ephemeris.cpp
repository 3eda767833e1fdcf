#include "calc/astro/ephemeris.h"

#include <cmath>

#include "calc/astro/delta_t.h"
#include "calc/astro/ephemeris_files.h"
#include "calc/astro/lunar_theory.h"
#include "calc/astro/minor_bodies.h"
#include "calc/astro/planet_theory.h"
#include "core/astro_math.h"

namespace {

constexpr double kEmpty = 1.6e38;
constexpr double kMoonSemiMajorAxis = 0.0025955307;  // AU
constexpr double kMeanNodeMotion = -0.053;           // degrees per day
constexpr double kFixedMoonMotion = 12.0;            // degrees per day
constexpr double kLightTimePerAu = 0.0057683;        // days
constexpr double kKmPerAu = 149598000.0;
constexpr double kEarthRadiusKm = 6378.169;
constexpr double kNodeStep = 0.005;                  // days
constexpr double kMoonStep = 0.0001;                 // days
constexpr double kTiny = 1e-16;
constexpr double kSunGravity = 2.9591220828559e-4;  // the Gaussian constant squared, AU^3 per day^2

// Elements of date with nutation, obliquities and perturbing anomalies.
struct TElementsCache {
  double key = kEmpty;
  TElementsOfDate body[kTheoryBodyCount];
  double dpsi = 0;  // degrees
  double dpsiRate = 0;  // degrees per day, once dpsiRateKnown
  bool dpsiRateKnown = false;
  double meanObliquity = 0;
  double trueObliquity = 0;
  double anomalies[kPerturbingAnomalyCount] = {};
};

struct THelioState {
  double key = kEmpty;
  double longitude = 0, distance = 0, z = 0, longitudeRate = 0, distanceRate = 0, zRate = 0;
};

struct TMoonCache {
  double key = kEmpty;
  double longitude = 0, distance = 0, z = 0;
};

struct TUtCache {
  double julianDay = kEmpty;
  double t = 0;
};

TElementsCache gElements;
THelioState gEarth;
TMoonCache gMoon;
TUtCache gUt;

double FoldOnce(double x) {
  if (x < 0) return x + 360.0;
  if (x >= 360.0) return x - 360.0;
  return x;
}

// A divisor that could vanish is kept at 1e-16 or more in magnitude.
double AwayFromZero(double x) {
  if (std::fabs(x) >= kTiny) return x;
  return x < 0 ? -kTiny : kTiny;
}

void ComputeNutation(TElementsCache& c) {
  const TElementsOfDate& moon = c.body[kThMoon];
  const TElementsOfDate& earth = c.body[kThEarth];
  const double T = moon.T;
  const double N = moon.node;
  const double L = moon.L;
  const double l = moon.M;
  const double Me = earth.M;
  const double Ls = earth.L - 180.0;  // the Sun's mean longitude
  const double twoL = 2 * L;
  const double twoLs = 2 * Ls;
  const double twoD = twoL - twoLs;
  c.meanObliquity = 23.452294 - 46.845 * T / 3600 - 0.0059 * T * T / 3600 + 0.00181 * T * T * T / 3600;
  c.trueObliquity =
      c.meanObliquity + (9.21 * CosDeg(N) - 0.0904 * CosDeg(2 * N) + 0.0183 * CosDeg(twoL - N) +
                         0.0884 * CosDeg(twoL) + 0.0113 * CosDeg(twoL + l) + 0.5522 * CosDeg(twoLs) +
                         0.0216 * CosDeg(twoLs + Me)) /
                            3600;
  c.dpsi = ((-17.2327 - 0.01737 * T) * SinDeg(N) + 0.2088 * SinDeg(2 * N) + 0.0675 * SinDeg(l) -
            0.0149 * SinDeg(l - twoD) - 0.0342 * SinDeg(twoL - N) + 0.0114 * SinDeg(twoL - l) -
            0.2037 * SinDeg(twoL) - 0.0261 * SinDeg(twoL + l) + 0.0124 * SinDeg(twoLs - N) +
            0.0214 * SinDeg(twoLs - Me) - 1.2729 * SinDeg(twoLs) - 0.0497 * SinDeg(twoLs + Me) +
            0.1261 * SinDeg(Me)) /
           3600;
}

// The daily rate of the nutation in longitude. Small (below 0.0001 degrees a
// day), yet a slow planet near its station turns a few minutes earlier or
// later with it; only the bodies whose motion is computed ask for it.
double NutationRate(TElementsCache& c) {
  if (c.dpsiRateKnown) return c.dpsiRate;
  const TElementsOfDate& moon = c.body[kThMoon];
  const TElementsOfDate& earth = c.body[kThEarth];
  const double T = moon.T;
  const double N = moon.node, dN = moon.nodeRate;
  const double L = moon.L, dL = moon.LRate;
  const double l = moon.M, dl = moon.MRate;
  const double Me = earth.M, dMe = earth.MRate;
  const double Ls = earth.L - 180.0, dLs = earth.LRate;
  const double twoD = 2 * L - 2 * Ls, dTwoD = 2 * dL - 2 * dLs;
  struct TTerm {
    double amplitude, argument, rate;
  };
  const TTerm terms[] = {{-17.2327 - 0.01737 * T, N, dN},
                         {0.2088, 2 * N, 2 * dN},
                         {0.0675, l, dl},
                         {-0.0149, l - twoD, dl - dTwoD},
                         {-0.0342, 2 * L - N, 2 * dL - dN},
                         {0.0114, 2 * L - l, 2 * dL - dl},
                         {-0.2037, 2 * L, 2 * dL},
                         {-0.0261, 2 * L + l, 2 * dL + dl},
                         {0.0124, 2 * Ls - N, 2 * dLs - dN},
                         {0.0214, 2 * Ls - Me, 2 * dLs - dMe},
                         {-1.2729, 2 * Ls, 2 * dLs},
                         {-0.0497, 2 * Ls + Me, 2 * dLs + dMe},
                         {0.1261, Me, dMe}};
  double rate = 0;
  for (const TTerm& term : terms) rate += term.amplitude * CosDeg(term.argument) * term.rate * DegToRad;
  c.dpsiRate = rate / 3600;
  c.dpsiRateKnown = true;
  return c.dpsiRate;
}

// The Earth's monthly motion about the barycentre of Earth and Moon: terms
// in log10 r (1e-9) and longitude (arc seconds) with arguments of the
// elongation D, the Moon's anomaly l, the Earth's anomaly Me and the Sun's
// distance from the Moon's node Ls - N.
struct TMonthlyTerm {
  int D, l, Me, LsN;
  double logRadius, longitude;
};
constexpr TMonthlyTerm kMonthlyTerms[] = {
    {1, 0, 0, 0, 13360, 6.454},  {3, 0, 0, 0, 30, 0.013},     {1, 1, 0, 0, 370, 0.177},
    {1, -1, 0, 0, -1330, -0.424}, {3, -1, 0, 0, 80, 0.039},    {1, 0, 1, 0, -140, -0.064},
    {1, 0, -1, 0, 360, 0.172},   {1, -1, -1, 0, -30, -0.013}, {0, 0, 0, 2, 30, -0.013},
};

// Kepler orbit of date plus perturbations for the codes 1, 3, 4 and 5.
int KeplerPlanet(int code, double& longitude, double& distance, double& z, double& longitudeRate,
                 double& distanceRate, double& zRate) {
  const int body = code == 1 ? kThEarth : code == 3 ? kThMercury : code == 4 ? kThVenus : kThMars;
  const TElementsOfDate& el = gElements.body[body];
  const TMeanElements& mean = kMeanElements[body];
  const double T = el.T;
  const double e = el.e;
  double M = el.M;
  if (code == 1) {
    M += (0.266 * SinDeg(119 * T + 31.8) + 6.4 * SinDeg(20.2 * T + 231.19) +
          (1.882 - 0.016 * T) * SinDeg(150.27 * T + 57.24)) /
         3600;
  } else if (code == 5) {
    M += (0.606 * SinDeg(119.051 * T + 212.87) + 52.49 * SinDeg(19.771 * T + 47.48) +
          0.319 * SinDeg(773.444 * T + 116.88) + 0.13 * SinDeg(163 * T + 74) + 0.28 * SinDeg(40.8 * T + 300) -
          (13.5 * T + 37.05)) /
         3600;
  }
  double E = 0;
  if (!SolveKepler(3e-7, e, M, E)) return -1;
  const double a = mean.semiMajorAxis;
  const double r = a * (1 - e * std::cos(E));
  const double ratio = std::sqrt((1 + e) / (1 - e));
  const double pi = 3.14159265358979323846;
  const double v = std::fabs(pi - E) < 1e-10 ? E * RadToDeg : 2 * std::atan(ratio * std::tan(E / 2)) * RadToDeg;
  const double u = FoldOnce(Fold360(v + el.perihelion - el.node));
  const double i = el.inclination;
  const double sinI = SinDeg(i);
  double l;
  if (sinI == 0 || std::fabs(u - 90) < 1e-10 || std::fabs(u - 270) < 1e-10) {
    l = u;
  } else {
    l = std::atan(TanDeg(u) * CosDeg(i)) * RadToDeg;
    if (u > 90 && u < 270) l += 180;
  }
  longitude = FoldOnce(l + el.node);
  z = sinI * r * SinDeg(u);
  const double b = std::asin(sinI * SinDeg(u));

  // The rates are those of the formulas above: the mean anomaly moves at
  // the rate of its elements (not at 360 / period, the sidereal motion), and
  // the turning perihelion and node move the orbit under the body.
  const double dE = el.MRate / (1 - e * std::cos(E));
  double dv;
  if (std::fabs(pi - E) < 1e-6)
    dv = dE / ratio;
  else
    dv = (CosDeg(v) + 1) * ratio * dE / (std::cos(E) + 1);
  const double du = dv + el.perihelionRate - el.nodeRate;
  distanceRate = std::sin(E) * dE * DegToRad * a * e;
  zRate = sinI * (SinDeg(u) * distanceRate + CosDeg(u) * r * du * DegToRad);
  const double q = sinI * CosDeg(u) / std::cos(b);
  longitudeRate = el.nodeRate + du / CosDeg(i) * (1 - q * q);

  // The perturbations and their rates; the sums start at the Venus and
  // Earth terms of their own.
  TPerturbationSums sums;
  if (code == 4) {
    constexpr double kPerCentury = DegToRad / 36525;
    sums.longitude = (2.761 - 0.22 * T) * SinDeg(150.27 * T + 237.24) + 0.269 * SinDeg(119.05 * T + 212.2) -
                     0.208 * SinDeg(1223.5 * T + 175.8);
    sums.longitudeRate = ((2.761 - 0.22 * T) * CosDeg(150.27 * T + 237.24) * 150.27 +
                          0.269 * CosDeg(119.05 * T + 212.2) * 119.05 - 0.208 * CosDeg(1223.5 * T + 175.8) * 1223.5) *
                             kPerCentury -
                         0.22 / 36525 * SinDeg(150.27 * T + 237.24);
  } else if (code == 1) {
    const TElementsOfDate& moon = gElements.body[kThMoon];
    const double D = FoldOnce(moon.L - el.L + 180);
    const double dD = moon.LRate - el.LRate;
    const double LsN = (el.L - 180) - moon.node;
    const double dLsN = el.LRate - moon.nodeRate;
    sums.longitude = 0.202 * SinDeg(893.3 * T + 315.6);
    sums.longitudeRate = 0.202 * CosDeg(893.3 * T + 315.6) * 893.3 / 36525 * DegToRad;
    for (const TMonthlyTerm& m : kMonthlyTerms) {
      const double argument = m.D * D + m.l * moon.M + m.Me * el.M + m.LsN * LsN;
      const double rate = (m.D * dD + m.l * moon.MRate + m.Me * el.MRate + m.LsN * dLsN) * DegToRad;
      const double c = CosDeg(argument), s = SinDeg(argument);
      sums.logRadius += m.logRadius * c;
      sums.longitude += m.longitude * s;
      sums.logRadiusRate -= m.logRadius * s * rate;
      sums.longitudeRate += m.longitude * c * rate;
    }
  }
  AddPerturbationTerms(code, M, el.MRate, gElements.anomalies, sums);
  const double radiusFactor = std::pow(10.0, sums.logRadius * 1e-9);
  distance = r * radiusFactor;
  distanceRate = distanceRate * radiusFactor + distance * std::log(10.0) * 1e-9 * sums.logRadiusRate;
  longitude += sums.longitude / 3600.0;
  longitudeRate += sums.longitudeRate / 3600.0;
  if (!std::isfinite(longitude) || !std::isfinite(distance) || !std::isfinite(z)) return -1;
  return 0;
}

void EarthState(double t) {
  if (gEarth.key == t) return;
  THelioState s;
  if (CalcInnerPlanet(1, t, s.longitude, s.distance, s.z, s.longitudeRate, s.distanceRate, s.zRate) != 0) {
    gEarth.key = kEmpty;
    return;
  }
  s.key = t;
  gEarth = s;
}

struct TNodePoint {
  double x, y, z;
};

TNodePoint NodePoint(double longitude, double r, double z) {
  const double rho = std::sqrt(r * r - z * z);
  return {rho * CosDeg(longitude), rho * SinDeg(longitude), z};
}

// The node of the orbit plane through the origin and two Moon positions.
double NodeOfPlane(const TNodePoint& p, const TNodePoint& q) {
  const double n = AwayFromZero(p.x * q.y - q.x * p.y);
  const double a = (p.y * q.z - p.z * q.y) / n;
  const double b = AwayFromZero((p.x * q.z - p.z * q.x) / n);
  return FoldOnce(ArcTan2Deg(a, b));
}

// How fast a body's longitude turns as seen from a point: the rate (degrees
// per day), its change (degrees per day^2) and the rate of the distance
// (AU per day). The change enters the motion through the light time.
struct TSeenMotion {
  double rate = 0, change = 0, distanceRate = 0;
};

// Heliocentric position and velocity in ecliptic co-ordinates (AU, AU per
// day), and the acceleration in the ecliptic plane.
struct TMotionVector {
  double x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0, ax = 0, ay = 0;
};

// pulled: the body follows the Sun's attraction (not so the nodes of the
// planets, points that stand nearly still).
TMotionVector MotionVector(double longitude, double distance, double z, double longitudeRate,
                           double distanceRate, double zRate, bool pulled) {
  TMotionVector m;
  const double rho = std::sqrt(std::fmax(distance * distance - z * z, 0.0));
  const double rhoRate = rho > 0 ? (distance * distanceRate - z * zRate) / rho : distanceRate;
  const double c = CosDeg(longitude), s = SinDeg(longitude);
  const double w = longitudeRate * DegToRad;
  m.x = rho * c;
  m.y = rho * s;
  m.z = z;
  m.vx = rhoRate * c - m.y * w;
  m.vy = rhoRate * s + m.x * w;
  m.vz = zRate;
  if (pulled && distance > 0) {
    const double g = -kSunGravity / (distance * distance * distance);
    m.ax = g * m.x;
    m.ay = g * m.y;
  }
  return m;
}

TSeenMotion SeenFrom(const TMotionVector& body, const TMotionVector& observer) {
  const double x = body.x - observer.x, y = body.y - observer.y, z = body.z - observer.z;
  const double vx = body.vx - observer.vx, vy = body.vy - observer.vy, vz = body.vz - observer.vz;
  const double ax = body.ax - observer.ax, ay = body.ay - observer.ay;
  const double plane = AwayFromZero(x * x + y * y);
  const double distance = AwayFromZero(std::sqrt(plane + z * z));
  TSeenMotion m;
  const double rate = (x * vy - y * vx) / plane;
  m.rate = rate * RadToDeg;
  m.change = ((x * ay - y * ax) / plane - 2 * rate * (x * vx + y * vy) / plane) * RadToDeg;
  m.distanceRate = (x * vx + y * vy + z * vz) / distance;
  return m;
}

// Seen from the Sun the longitude turns at the body's own rate.
TSeenMotion SeenFromTheSun(const TMotionVector& body, double longitudeRate) {
  TSeenMotion m = SeenFrom(body, TMotionVector());
  m.rate = longitudeRate;
  return m;
}

}  // namespace

double UtToEt(double julianDay) {
  if (julianDay == gUt.julianDay) return gUt.t;
  const double d = julianDay - kEphemerisDayZero;
  gUt.julianDay = julianDay;
  gUt.t = d + DeltaT(d);
  return gUt.t;
}

double EtToUt(double t) { return t + kEphemerisDayZero - DeltaT(t); }

void ElementsOfDate(double t) {
  if (gElements.key == t) return;
  for (int b = 0; b < kTheoryBodyCount; ++b) gElements.body[b] = ComputeElementsOfDate(b, t);
  ComputeNutation(gElements);
  gElements.dpsiRateKnown = false;
  ComputePerturbingAnomalies(t, gElements.anomalies);
  gElements.key = t;
}

int CalcInnerPlanet(int code, double t, double& longitude, double& distance, double& z, double& longitudeRate,
                    double& distanceRate, double& zRate) {
  if ((code >= 6 && code <= 10) || code == 19)
    return ReadOuterPlanets(code, t, longitude, distance, z, longitudeRate, distanceRate, zRate);
  // The hypothetical bodies and the planetary nodes count their centuries
  // from J2000 in universal time.
  const double T = (EtToUt(t) - J2000) / DaysPerCentury;
  if (code == 25 || (code >= 29 && code <= 36))
    return KeplerBody(code, T, longitude, distance, z, longitudeRate, distanceRate, zRate);
  if (code >= 42 && code <= 57)
    return PlanetNode(code, T, longitude, distance, z, longitudeRate, distanceRate, zRate);
  if (code != 1 && (code < 3 || code > 5)) return -1;
  ElementsOfDate(t);
  return KeplerPlanet(code, longitude, distance, z, longitudeRate, distanceRate, zRate);
}

void CalcMoon(double& longitude, double& distance, double& z) {
  const TElementsOfDate& moon = gElements.body[kThMoon];
  const TElementsOfDate& earth = gElements.body[kThEarth];
  TLunarArguments a;
  a.d = gElements.key - kMeanElements[kThMoon].epoch;
  a.meanLongitude = moon.L;
  a.moonAnomaly = moon.M;
  a.argumentOfLatitude = Fold360(moon.L - moon.node);
  a.elongation = Fold360(moon.L - earth.L + 180);
  a.sunAnomaly = earth.M;
  const TLunarPosition p = EvaluateLunarSeries(a);
  longitude = p.longitude;
  distance = p.distance;
  z = distance * SinDeg(p.latitude);
}

void GeocentricFromHeliocentric(double earthLongitude, double earthDistance, double bodyLongitude,
                                double bodyDistance, double bodyZ, double& longitude, double& distance) {
  const double rho = std::sqrt(std::fmax(bodyDistance * bodyDistance - bodyZ * bodyZ, 0.0));
  const double x = CosDeg(bodyLongitude) * rho - CosDeg(earthLongitude) * earthDistance;
  const double y = SinDeg(bodyLongitude) * rho - SinDeg(earthLongitude) * earthDistance;
  distance = std::sqrt(x * x + y * y + bodyZ * bodyZ);
  longitude = FoldOnce(ArcTan2Deg(y, AwayFromZero(x)));
}

int CalcPlanet(int code, int flags, double julianDay, double& longitude, double& speed, double& latitude,
               double& distance) {
  const bool helio = (flags & kHeliocentric) != 0;
  const double t = UtToEt(julianDay);
  ElementsOfDate(t);
  if (code == 0) return 0;

  double lon = 0, spd = 0, lat = 0, dist = 0;
  if (code == 11 || code == 14) {
    lon = FoldOnce(gElements.body[kThMoon].node);
    dist = kMoonSemiMajorAxis;
    spd = kMeanNodeMotion;
  } else if (code == 15 || code == 16) {
    double l1, r1, z1, l2, r2, z2, l3, r3, z3;
    ElementsOfDate(t + kNodeStep);
    CalcMoon(l1, r1, z1);
    ElementsOfDate(t - kNodeStep);
    CalcMoon(l2, r2, z2);
    ElementsOfDate(t);
    if (gMoon.key == t) {
      l3 = gMoon.longitude;
      r3 = gMoon.distance;
      z3 = gMoon.z;
    } else {
      CalcMoon(l3, r3, z3);
      gMoon = {t, l3, r3, z3};
    }
    const TNodePoint p1 = NodePoint(l1, r1, z1);
    const TNodePoint p2 = NodePoint(l2, r2, z2);
    const TNodePoint p3 = NodePoint(l3, r3, z3);
    const double node1 = NodeOfPlane(p3, p1);
    const double node2 = NodeOfPlane(p2, p3);
    const double half = NormRange(node1 - node2, -180, 180);
    lon = Norm360(node2 + half / 2);
    spd = half / kNodeStep;
    if (!(flags & kNoNutation)) spd += NutationRate(gElements);
    dist = kMoonSemiMajorAxis;
  } else {
    // Everything but the geocentric Moon needs the Earth.
    if (code != 2 || helio) {
      EarthState(t);
      if (gEarth.key != t) return -1;
    }
    TSeenMotion motion;
    if (code == 1) {
      lon = gEarth.longitude;
      dist = gEarth.distance;
      double z = gEarth.z;
      // The Sun seen from the Earth turns as the Earth does seen from the Sun.
      const TMotionVector earth = MotionVector(gEarth.longitude, gEarth.distance, gEarth.z, gEarth.longitudeRate,
                                               gEarth.distanceRate, gEarth.zRate, true);
      motion = SeenFromTheSun(earth, gEarth.longitudeRate);
      if (!helio) {
        lon = FoldOnce(lon + 180);
        z = -z;
      }
      lat = ArcSinDeg(z / AwayFromZero(dist));
    } else if (code == 2) {
      double z;
      CalcMoon(lon, dist, z);
      gMoon = {t, lon, dist, z};
      spd = kFixedMoonMotion;
      if (helio || (flags & kMoonMotion)) {
        double lon2, dist2, z2;
        ElementsOfDate(t + kMoonStep);
        CalcMoon(lon2, dist2, z2);
        ElementsOfDate(t);
        if (helio) {
          GeocentricFromHeliocentric(gEarth.longitude, -gEarth.distance, lon, dist, z, lon, dist);
          GeocentricFromHeliocentric(gEarth.longitude + kMoonStep * gEarth.longitudeRate,
                                     -(gEarth.distance + kMoonStep * gEarth.distanceRate), lon2, dist2, z2, lon2,
                                     dist2);
        }
        spd = NormRange(lon2 - lon, -180, 180) / kMoonStep;
        if (!(flags & kNoNutation)) spd += NutationRate(gElements);
      }
      lat = ArcSinDeg(z / AwayFromZero(dist));
    } else {
      double l, r, z, dl, dr, dz;
      if (CalcInnerPlanet(code, t, l, r, z, dl, dr, dz) != 0) return -1;
      const bool pulled = code < 42 || code > 57;
      const TMotionVector body = MotionVector(l, r, z, dl, dr, dz, pulled);
      if (!helio) {
        GeocentricFromHeliocentric(gEarth.longitude, gEarth.distance, l, r, z, lon, dist);
        // The Earth is taken in the ecliptic plane, as for the position.
        const TMotionVector earth = MotionVector(gEarth.longitude, gEarth.distance, 0, gEarth.longitudeRate,
                                                 gEarth.distanceRate, 0, true);
        motion = SeenFrom(body, earth);
      } else {
        lon = l;
        dist = r;
        motion = SeenFromTheSun(body, dl);
      }
      lat = ArcSinDeg(z / AwayFromZero(dist));
    }
    if (code != 2) {
      // Light time, taken from the daily motion: for a planet seen from the
      // Earth this also carries the annual aberration. The light time
      // itself changes with the distance and the motion, and so moves the
      // longitude that is shown.
      spd = motion.rate;
      if (!(flags & kNoLightTime)) {
        lon -= kLightTimePerAu * dist * motion.rate;
        spd -= kLightTimePerAu * (motion.distanceRate * motion.rate + dist * motion.change);
      }
      if (!(flags & kNoNutation)) spd += NutationRate(gElements);
      spd = NormRange(spd, -180, 180);
    }
  }
  if (!(flags & kNoNutation)) lon += gElements.dpsi;
  lon = FoldOnce(lon);
  if (code == 2 || code == 11 || code == 14 || code == 15 || code == 16)
    dist = dist * kKmPerAu / kEarthRadiusKm;
  if (code == 14 || code == 16) lon = Norm360(lon + 180);
  if (!std::isfinite(lon) || !std::isfinite(spd) || !std::isfinite(lat) || !std::isfinite(dist)) return -1;
  longitude = lon;
  speed = spd;
  latitude = lat;
  distance = dist;
  return 0;
}

void ResetEphemerisCaches() {
  gElements = TElementsCache();
  gEarth = THelioState();
  gMoon = TMoonCache();
  gUt = TUtCache();
}
