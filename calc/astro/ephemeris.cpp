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

// Elements of date with nutation, obliquities and perturbing anomalies.
struct TElementsCache {
  double key = kEmpty;
  TElementsOfDate body[kTheoryBodyCount];
  double dpsi = 0;  // degrees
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

  const double dE = (360.0 / mean.period) / (1 - e * std::cos(E));
  double dv;
  if (std::fabs(pi - E) < 1e-6)
    dv = dE / ratio;
  else
    dv = (CosDeg(v) + 1) * ratio * dE / (std::cos(E) + 1);
  distanceRate = std::sin(E) * dE * DegToRad * a * e;
  zRate = sinI * (SinDeg(u) * distanceRate + CosDeg(u) * r * dv * DegToRad);
  const double q = sinI * CosDeg(u) / std::cos(b);
  longitudeRate = dv / CosDeg(i) * (1 - q * q);

  double logRadiusStart = 0;
  double longitudeStart = 0;
  if (code == 4) {
    longitudeStart = (2.761 - 0.22 * T) * SinDeg(150.27 * T + 237.24) + 0.269 * SinDeg(119.05 * T + 212.2) -
                     0.208 * SinDeg(1223.5 * T + 175.8);
  } else if (code == 1) {
    // The Earth's monthly motion about the barycentre of Earth and Moon.
    const TElementsOfDate& moon = gElements.body[kThMoon];
    const double D = FoldOnce(moon.L - el.L + 180);
    const double lm = moon.M;
    const double Me = el.M;
    const double N = moon.node;
    const double Ls = el.L - 180;
    logRadiusStart = 13360 * CosDeg(D) + 30 * CosDeg(3 * D) + 370 * CosDeg(D + lm) - 1330 * CosDeg(D - lm) +
                     80 * CosDeg(3 * D - lm) - 140 * CosDeg(D + Me) + 360 * CosDeg(D - Me) -
                     30 * CosDeg(D - lm - Me) + 30 * CosDeg(2 * (Ls - N));
    longitudeStart = 0.202 * SinDeg(893.3 * T + 315.6) + 6.454 * SinDeg(D) + 0.013 * SinDeg(3 * D) +
                     0.177 * SinDeg(D + lm) - 0.424 * SinDeg(D - lm) + 0.039 * SinDeg(3 * D - lm) -
                     0.064 * SinDeg(D + Me) + 0.172 * SinDeg(D - Me) - 0.013 * SinDeg(D - lm - Me) -
                     0.013 * SinDeg(2 * (Ls - N));
  }
  distance = r;
  ApplyPerturbations(code, longitude, distance, M, logRadiusStart, longitudeStart, gElements.anomalies);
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
    dist = kMoonSemiMajorAxis;
  } else {
    // Everything but the geocentric Moon needs the Earth.
    if (code != 2 || helio) {
      EarthState(t);
      if (gEarth.key != t) return -1;
    }
    if (code == 1) {
      lon = gEarth.longitude;
      dist = gEarth.distance;
      double z = gEarth.z;
      spd = gEarth.longitudeRate;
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
      }
      lat = ArcSinDeg(z / AwayFromZero(dist));
    } else {
      double l, r, z, dl, dr, dz;
      if (CalcInnerPlanet(code, t, l, r, z, dl, dr, dz) != 0) return -1;
      if (!helio) {
        double later, laterDistance;
        GeocentricFromHeliocentric(gEarth.longitude, gEarth.distance, l, r, z, lon, dist);
        GeocentricFromHeliocentric(gEarth.longitude + gEarth.longitudeRate, gEarth.distance + gEarth.distanceRate,
                                   l + dl, r + dr, z + dz, later, laterDistance);
        spd = NormRange(later - lon, -180, 180);
      } else {
        lon = l;
        dist = r;
        spd = dl;
      }
      lat = ArcSinDeg(z / AwayFromZero(dist));
    }
    // Light time, taken from the daily motion: for a planet seen from the
    // Earth this also carries the annual aberration.
    if (!(flags & kNoLightTime) && code != 2) lon -= kLightTimePerAu * dist * spd;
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
