#include "calc/astro/event_searches.h"

#include <cmath>
#include <string>

#include "calc/astro/ephemeris.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/place_value.h"
#include "core/time_value.h"

namespace {

// The Sun needs three or four steps, the Moon five or six; a search still
// running after this many has met a case it cannot solve.
constexpr int kMaxSearchSteps = 50;

constexpr double kSunTolerance = 1e-5;   // degrees
constexpr double kMoonTolerance = 1e-4;  // degrees

[[noreturn]] void SearchFailed(const std::string& what) {
  throw EMathError(what + ": keine Lösung gefunden");
}

double Finite(double x, const char* what) {
  if (!std::isfinite(x)) SearchFailed(what);
  return x;
}

void SunAt(double jd, double& longitude, double& speed, const char* what) {
  if (GetSunPosition(jd, longitude, speed) != 0) SearchFailed(what);
}

void MoonAt(double jd, double& longitude, double& speed, const char* what) {
  if (GetMoonPosition(jd, longitude, speed) != 0) SearchFailed(what);
}

// Sun and Moon with their computed daily motions, distances in AU.
struct TLights {
  double sunLongitude = 0, sunSpeed = 0, sunDistance = 0;
  double moonLongitude = 0, moonSpeed = 0, moonLatitude = 0, moonDistance = 0;
};

constexpr double kAuPerEarthRadius = 6378.169 / 149598000.0;

TLights LightsAt(double jd, const char* what) {
  TLights l;
  double latitude;
  if (CalcPlanet(1, kMoonMotion, jd, l.sunLongitude, l.sunSpeed, latitude, l.sunDistance) != 0 ||
      CalcPlanet(2, kMoonMotion, jd, l.moonLongitude, l.moonSpeed, l.moonLatitude, l.moonDistance) != 0)
    SearchFailed(what);
  l.moonDistance *= kAuPerEarthRadius;
  return l;
}

double TrueNodeAt(double jd, const char* what) {
  double longitude, speed, latitude, distance;
  if (CalcPlanet(15, kMoonMotion, jd, longitude, speed, latitude, distance) != 0) SearchFailed(what);
  return longitude;
}

// The node or its opposite point, whichever lies nearer the longitude.
double NearerNodePoint(double node, double longitude) { return NormRange(node, longitude - 90, longitude + 90); }

}  // namespace

// ---------------------------------------------------------------- the lights

int GetSunPosition(double julianDay, double& longitude, double& speed) {
  double latitude, distance;
  return CalcPlanet(1, 0, julianDay, longitude, speed, latitude, distance);
}

int GetMoonPosition(double julianDay, double& longitude, double& speed) {
  double before, unused, latitude, distance;
  const int result = CalcPlanet(2, 0, julianDay - 0.001, before, unused, latitude, distance);
  if (result != 0) return result;
  double now;
  const int resultNow = CalcPlanet(2, 0, julianDay, now, unused, latitude, distance);
  if (resultNow != 0) return resultNow;
  longitude = now;
  speed = Norm360(now - before) * 1000;
  return 0;
}

// ---------------------------------------------------------------- longitudes

void FindSunLongitude(int mode, CTime& time, double target) {
  const char* what = "Suche der Sonnenlänge";
  Finite(target, what);
  double jd = time.GetJulianDay();
  double longitude, speed;
  SunAt(jd, longitude, speed, what);
  switch (mode) {
    case kSunNearest: longitude = NormRange(longitude, target - 180, target + 180); break;
    case kSunNext: longitude = NormRange(longitude, target - 360, target); break;
    case kSunPrevious: longitude = NormRange(longitude, target, target + 360); break;
    default: break;
  }
  for (int step = 0;; ++step) {
    if (step == kMaxSearchSteps || speed == 0) SearchFailed(what);
    jd = Finite(jd + (target - longitude) / speed, what);
    SunAt(jd, longitude, speed, what);
    longitude = NormRange(longitude, target - 180, target + 180);
    if (std::fabs(longitude - target) < kSunTolerance) break;
  }
  time.SetJulianDay(jd);
}

void FindMoonLongitude(int flags, CTime& time, double target, double reference) {
  const char* what = "Suche der Mondlänge";
  Finite(target, what);
  const double goal = (flags & kMoonAbsoluteTarget) ? target : Norm360(target - Finite(reference, what));
  double jd = time.GetJulianDay();
  auto position = [&](double& longitude, double& speed) {
    MoonAt(jd, longitude, speed, what);
    if (flags & kMoonElongation) {
      double sun, sunSpeed;
      SunAt(jd, sun, sunSpeed, what);
      longitude = Norm360(longitude - sun);
    }
  };
  double longitude, speed;
  position(longitude, speed);
  switch (flags & kMoonUnfolded) {
    case 0: longitude = NormRange(longitude, goal - 180, goal + 180); break;
    case kMoonPrevious: longitude = NormRange(longitude, goal, goal + 360); break;
    case kMoonNext: longitude = NormRange(longitude, goal - 360, goal); break;
    default: break;
  }
  for (int step = 0;; ++step) {
    if (step == kMaxSearchSteps || speed == 0) SearchFailed(what);
    jd = Finite(jd + (goal - longitude) / speed, what);
    position(longitude, speed);
    longitude = NormRange(longitude, goal - 180, goal + 180);
    if (std::fabs(longitude - goal) < kMoonTolerance) break;
  }
  time.SetJulianDay(jd);
}

// ---------------------------------------------------------------- lunar phases

bool FindLunarPhase(double start, double end, double& moment, double& sunLongitude, double& moonLongitude,
                    int& phase) {
  const char* what = "Suche der Mondphase";
  constexpr double kOneSecond = 1.0 / 86400;
  double t = Finite((start + end) / 2, what);
  for (int step = 0;; ++step) {
    if (step == kMaxSearchSteps) SearchFailed(what);
    const double t0 = t;
    const TLights l = LightsAt(t0, what);
    const double d = l.moonLongitude - l.sunLongitude;
    phase = WrapInt(static_cast<int>(std::nearbyint(d / 45)) + 1, 1, 8);
    const double e = NormRange(d - (phase - 1) * 45, -180, 180);
    const double relative = l.moonSpeed - l.sunSpeed;
    if (relative == 0) SearchFailed(what);
    t = Finite(t0 - e / relative, what);
    sunLongitude = l.sunLongitude;
    moonLongitude = l.moonLongitude;
    if (std::fabs(t - t0) < kOneSecond) break;
  }
  moment = t;
  return start <= t && t <= end;
}

// ---------------------------------------------------------------- eclipses

namespace {

// Radii in AU.
constexpr double kEarthRadius = 4.266415500538213e-05;
constexpr double kMoonRadius = 1.16254036598493e-05;
constexpr double kSunRadius = 0.004652271259418729817;
constexpr double kLunarInclination = 5.145277777777777;  // degrees
constexpr double kDanjonEnlargement = 1.01;
constexpr int kMaxEclipseSteps = 21;
constexpr double kEclipseTolerance = 1e-5;  // degrees

int SolarEclipseKind(double gamma, const TLights& l) {
  const double dS = l.sunDistance, dM = l.moonDistance;
  // Radii of the Moon's umbra cone (negative: the cone ends before the
  // Earth) and penumbra at the Earth's distance, and how far the shadow's
  // axis passes outside the Earth.
  const double umbra = (kMoonRadius * dS - kSunRadius * dM) / (dS - dM);
  const double penumbra = (kMoonRadius * dS + kSunRadius * dM) / (dS - dM);
  const double axis = SinDeg(gamma) * dM * dS / (dS - dM);
  const double miss = axis - kEarthRadius;
  if (miss <= std::fabs(umbra)) {
    // The kind at greatest eclipse, where the axis meets the ground: the
    // surface lies nearer the Moon than the plane through the Earth's
    // centre, and the cone is wider there. A hybrid eclipse whose cone ends
    // between the two is total at greatest eclipse.
    const double nearer = axis < kEarthRadius ? std::sqrt(kEarthRadius * kEarthRadius - axis * axis) : 0;
    const double atSurface = umbra + nearer * (kSunRadius - kMoonRadius) / (dS - dM);
    return atSurface >= 0 ? kTotalSolarEclipse : kAnnularSolarEclipse;
  }
  if (miss < penumbra) return kPartialSolarEclipse;
  return 0;
}

int LunarEclipseKind(double gamma, const TLights& l) {
  const double dS = l.sunDistance, dM = l.moonDistance;
  // Radii of the Earth's umbra and penumbra at the Moon's distance, and how
  // far from the shadow's axis the Moon's farther limb lies. The atmosphere
  // widens the shadow: by Danjon's rule, which the eclipse canons use, the
  // Earth's radius grows by 1/85 and shrinks by its flattening, so that the
  // Moon's parallax counts 1.01 times.
  const double earth = kDanjonEnlargement * kEarthRadius;
  const double umbra = (earth * dS + kEarthRadius * dM - kSunRadius * dM) / dS;
  const double penumbra = (earth * dS + kEarthRadius * dM + kSunRadius * dM) / dS;
  const double farLimb = SinDeg(gamma) * dM + kMoonRadius;
  if (farLimb <= umbra) return kTotalLunarEclipse;
  if (farLimb - 2 * kMoonRadius < umbra) return kPartialLunarEclipse;
  if (farLimb - 2 * kMoonRadius < penumbra) return kPenumbralLunarEclipse;
  return 0;
}

}  // namespace

bool FindEclipse(double start, double end, double& moment, double& sunLongitude, double& moonLongitude,
                 int& kind) {
  const char* what = "Suche der Finsternis";
  const double middle = Finite((start + end) / 2, what);
  const double halfWidth = 1.2 * (end - start) / 2;
  TLights l = LightsAt(middle, what);
  const double node = TrueNodeAt(middle, what);
  sunLongitude = l.sunLongitude;
  moonLongitude = l.moonLongitude;

  // Quick rejections: the Sun cannot come near enough to a node, or the Moon
  // cannot reach conjunction or opposition within the interval.
  if (halfWidth * l.sunSpeed < std::fabs(l.sunLongitude - NearerNodePoint(node, l.sunLongitude)) - 30) return false;
  const double syzygy = NormRange(l.moonLongitude, l.sunLongitude - 90, l.sunLongitude + 90);
  if (halfWidth * (l.sunSpeed + l.moonSpeed) < std::fabs(l.sunLongitude - syzygy)) return false;

  // The least distance of the Moon from the Sun (or the shadow) lies apart
  // from the syzygy in longitude by about the Moon's latitude times the
  // slope of its path: ahead of it before the node, behind it after.
  const double nodeNearMoon = NearerNodePoint(node, l.moonLongitude);
  const double slope = TanDeg(kLunarInclination);
  double t = middle;
  double q = syzygy - l.sunLongitude;
  bool settled = false;
  for (int step = 0; step < kMaxEclipseSteps; ++step) {
    const double relative = l.sunSpeed - l.moonSpeed;
    if (relative == 0) SearchFailed(what);
    t = Finite(t + q / relative, what);
    l = LightsAt(t, what);
    const double shadow = NormRange(l.sunLongitude, l.moonLongitude - 90, l.moonLongitude + 90);
    const double offset = std::fabs(l.moonLatitude * slope);
    // Before or after the node, measured as a signed difference so that a
    // crossing of 0 Aries during the search does not flip the side.
    const bool beforeNode = NormRange(l.moonLongitude - nodeNearMoon, -90, 90) < 0;
    q = l.moonLongitude - (beforeNode ? shadow + offset : shadow - offset);
    if (std::fabs(q) < kEclipseTolerance) {
      settled = true;
      break;
    }
  }
  sunLongitude = l.sunLongitude;
  moonLongitude = l.moonLongitude;
  moment = t;
  if (!settled) SearchFailed(what);

  const double gamma =
      std::fabs(ArcCosDeg(CosDeg(l.moonLatitude) * CosDeg(l.moonLongitude - l.sunLongitude)));
  if (t < start || t > end) return false;

  const double nodeAtT = TrueNodeAt(t, what);
  const double nodeNearSun = NearerNodePoint(nodeAtT, l.sunLongitude);
  const double nodeNearMoonAtT = NearerNodePoint(nodeAtT, l.moonLongitude);
  const bool newMoon = std::fabs(NormRange(nodeNearMoonAtT - nodeNearSun, -180, 180)) < 90;
  kind = newMoon ? SolarEclipseKind(gamma, l) : LunarEclipseKind(gamma, l);
  return kind != 0;
}

// ---------------------------------------------------------------- axes

namespace {

constexpr double kSiderealPerSolar = 1.0027379093;

double GreenwichSiderealTime(const CTime& time) {
  const double jd = time.GetJulianDay();
  return SiderealTime(jd, time.GetUTHour());
}

// The first moment at or after the start of the time's local day at which
// the degree culminates at the geographic longitude.
double CulminationOnLocalDay(double eclipticLongitude, double geoLongitude, double obliquity, const CTime& time) {
  const double dayStart = time.GetLocalDayJulianDay() + time.GetZoneOffset() / 24;
  const double firstUtDay = std::floor(dayStart - 0.5) + 0.5;
  // The degree culminates again after each sidereal day, which is shorter
  // than a solar one.
  double moment = firstUtDay + CulminationHour(eclipticLongitude, geoLongitude, firstUtDay, obliquity) / 24;
  for (int turn = 0; turn < 2 && moment < dayStart; ++turn) moment += 1 / kSiderealPerSolar;
  return moment;
}

// The AC that belongs to an MC at the geographic latitude, the relation the
// search is built on. Beyond the polar circles it may name the degree that
// sets; TrueAscendant decides.
double AscendantOfMidheaven(double mc, double geoLatitude, double obliquity) {
  const double ra = ScaleTanAngle(mc, CosDeg(obliquity));
  const double declination = ArcSinDeg(SinDeg(obliquity) * SinDeg(mc));
  return Norm360(ArcTanDeg(SinDeg(obliquity) * CosDeg(ra) * TanDeg(geoLatitude - declination)) + mc + 90);
}

// The degree on the eastern horizon at the RAMC and latitude.
double TrueAscendant(double ramc, double geoLatitude, double obliquity) {
  return Norm360(ArcTan2Deg(CosDeg(ramc),
                            -(SinDeg(obliquity) * TanDeg(geoLatitude) + CosDeg(obliquity) * SinDeg(ramc))));
}

}  // namespace

double CulminationHour(double eclipticLongitude, double geoLongitude, double julianDay0h, double obliquity) {
  const double ra = ScaleTanAngle(eclipticLongitude, CosDeg(obliquity));
  const double siderealHour = Norm360(ra - geoLongitude) / 15;
  const double sinceMidnight = siderealHour - 6.656306 - (julianDay0h - 2445700.5) * 0.0657098242;
  return NormRange(sinceMidnight, 0, 24) / kSiderealPerSolar;
}

void FindTimeOfMidheaven(const COrt& place, CTime& time, double eclipticLongitude) {
  Finite(eclipticLongitude, "Suche der Kulmination");
  time.SetJulianDay(
      CulminationOnLocalDay(eclipticLongitude, place.GetLongitude(), time.GetObliquity(), time));
}

void FindTimeOfAscendant(const COrt& place, CTime& time, double eclipticLongitude) {
  const char* what = "Suche des Aufgangs";
  const double target = Finite(eclipticLongitude, what);
  const double obliquity = time.GetObliquity();
  const double latitude = place.GetLatitude();
  const double cosObliquity = CosDeg(obliquity);
  auto missAt = [&](double mc) {
    return NormRange(TrueAscendant(ScaleTanAngle(mc, cosObliquity), latitude, obliquity) - target, -180, 180);
  };
  constexpr double kSquaredTolerance = 1e-9;

  double mc = Norm360(target - 90);
  bool settled = false;
  for (int step = 0; step < 31 && !settled; ++step) {
    const double miss = NormRange(target - AscendantOfMidheaven(mc, latitude, obliquity), -180, 180);
    settled = miss * miss < kSquaredTolerance;
    if (!settled) mc = Norm360(mc + miss / (std::fabs(miss) / 10 + 2));
  }
  if (!settled || missAt(mc) * missAt(mc) >= kSquaredTolerance) {
    // The damped step settles slowly from 45 degrees of latitude on and
    // overshoots for good where the AC runs more than four times as fast as
    // the MC (near 0 Aries from about 60 degrees). Below the polar circles
    // the AC grows steadily with the MC, so halving a bracket around the
    // degree's rising always finds it; beyond them a degree may never rise.
    double lo = 0, hi = 0;
    bool bracketed = false;
    double before = missAt(0);
    for (int i = 1; i <= 360 && !bracketed; ++i) {
      const double after = missAt(i);
      if (before <= 0 && after >= 0 && after - before < 90) {
        lo = i - 1;
        hi = i;
        bracketed = true;
      }
      before = after;
    }
    if (!bracketed) SearchFailed(what);
    for (int step = 0; step < 60 && hi - lo > 1e-10; ++step) {
      const double m = (lo + hi) / 2;
      (missAt(m) < 0 ? lo : hi) = m;
    }
    mc = Norm360((lo + hi) / 2);
    if (missAt(mc) * missAt(mc) >= kSquaredTolerance) SearchFailed(what);
  }
  time.SetJulianDay(CulminationOnLocalDay(mc, place.GetLongitude(), obliquity, time));
}

void SetLongitudeForMidheaven(COrt& place, const CTime& time, double eclipticLongitude) {
  Finite(eclipticLongitude, "Länge für den MC");
  const double ra = ScaleTanAngle(eclipticLongitude, CosDeg(time.GetObliquity()));
  place.SetLongitude(NormRange(ra - GreenwichSiderealTime(time), -180, 180));
}

void SetLatitudeForAscendant(COrt& place, const CTime& time, double eclipticLongitude) {
  const char* what = "Breite für den AC";
  const double target = Finite(eclipticLongitude, what);
  const double obliquity = time.GetObliquity();
  const double ramc = Norm360(place.GetLongitude() + GreenwichSiderealTime(time));
  const double mc = ScaleTanAngle(ramc, 1 / CosDeg(obliquity));
  const double declination = ArcSinDeg(SinDeg(obliquity) * SinDeg(mc));
  auto miss = [&](double latitude) {
    return std::fabs(NormRange(TrueAscendant(ramc, latitude, obliquity) - target, -180, 180));
  };
  double latitude = NormRange(
      ArcTanDeg(Finite(TanDeg(target - mc - 90) / CosDeg(ramc) / SinDeg(obliquity), what)) + declination, -90, 90);
  if (miss(latitude) > 1e-6) {
    // The relation above holds below the polar circles only; elsewhere, and
    // for a degree that can only set at this RAMC, it names a latitude where
    // the degree is not on the AC. The horizon itself answers: at a given
    // RAMC the AC runs through the half of the zodiac on the side of
    // cos RAMC as the latitude goes from pole to pole, once.
    const double c = CosDeg(ramc);
    const double s = SinDeg(target);
    if (c * s <= 0) SearchFailed(what);
    latitude =
        ArcTanDeg(Finite(-(c * CosDeg(target) / s + CosDeg(obliquity) * SinDeg(ramc)) / SinDeg(obliquity), what));
    if (miss(latitude) > 1e-6) SearchFailed(what);
  }
  place.SetLatitude(latitude);
}

// ---------------------------------------------------------------- heliocentric to geocentric

namespace {

// The geometric Sun of one Julian day, mean equinox of date: nutation and
// light time are applied to the body's geocentric position as a whole.
struct TSunCache {
  double julianDay = 0;
  double T = 0;
  double x = 0, y = 0, z = 0;  // AU
  double u = 0, v = 0;         // AU per day
};

TSunCache gSun;

constexpr double kLightDaysPerAu = 0.0057755183;

bool TakesLightTime(int code) { return code < 29 || code > 36; }

}  // namespace

void HelioToGeo(int code, double& longitude, double& latitude, double& distance, double& longitudeRate,
                double& latitudeRate, double& distanceRate, double julianDay) {
  const char* what = "Geozentrische Position";
  Finite(julianDay, what);
  if (julianDay != gSun.julianDay) {
    double lon, speed, lat, r;
    if (CalcPlanet(1, kNoLightTime | kNoNutation, julianDay, lon, speed, lat, r) != 0) SearchFailed(what);
    // The Sun's distance changes by up to 0.0003 AU a day, which moves a
    // body near the Earth by a hundredth of a degree a day.
    double earthLongitude, earthDistance, z, longitudeRate, distanceRate, zRate;
    if (CalcInnerPlanet(1, UtToEt(julianDay), earthLongitude, earthDistance, z, longitudeRate, distanceRate,
                        zRate) != 0)
      SearchFailed(what);
    TSunCache s;
    s.julianDay = julianDay;
    s.T = (julianDay - J2000) / DaysPerCentury;
    s.x = r * CosDeg(lon);
    s.y = r * SinDeg(lon);
    s.z = 0;
    const double rate = speed * DegToRad;
    s.u = -rate * r * SinDeg(lon) + distanceRate * CosDeg(lon);
    s.v = rate * r * CosDeg(lon) + distanceRate * SinDeg(lon);
    gSun = s;
  }

  const double cl = CosDeg(longitude), sl = SinDeg(longitude);
  const double cb = CosDeg(latitude), sb = SinDeg(latitude);
  const double x = distance * cb * cl, y = distance * cb * sl, z = distance * sb;
  const double dl = longitudeRate * DegToRad, db = latitudeRate * DegToRad;
  const double vx = distanceRate * cb * cl - dl * distance * cb * sl - db * distance * sb * cl;
  const double vy = distanceRate * cb * sl + dl * distance * cb * cl - db * distance * sb * sl;
  const double vz = distanceRate * sb + db * distance * cb;

  double gx = x + gSun.x, gy = y + gSun.y, gz = z + gSun.z;
  const double wx = vx + gSun.u, wy = vy + gSun.v, wz = vz;
  const double plane = gx * gx + gy * gy;
  const double motion = plane != 0 ? (gx * wy - gy * wx) / plane * RadToDeg : 0;

  if (TakesLightTime(code)) {
    // Seen where it stood when its light left it.
    const double tau = kLightDaysPerAu * std::sqrt(plane + gz * gz);
    gx -= wx * tau;
    gy -= wy * tau;
    gz -= wz * tau;
  }
  EclipticToEquatorial(gx, gy, gz, gSun.T);
  ApplyNutation(gx, gy, gz, gSun.T);
  EquatorialToEcliptic(gx, gy, gz, gSun.T);
  double r, lat, lon;
  CartesianToPolar(gx, gy, gz, r, lat, lon);
  longitude = Finite(lon, what);
  latitude = Finite(lat, what);
  distance = Finite(r, what);
  longitudeRate = Finite(motion, what);
}
