#include "calc/astro/event_searches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/astro/ephemeris.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/place_value.h"
#include "core/time_value.h"

namespace {

constexpr double kMinute = 1.0 / 1440;
constexpr double kSecond = 1.0 / 86400;

// Julian day of a Gregorian date and UT hour, after Meeus, Astronomical
// Algorithms, chapter 7: kept apart from the program's own calendar code so
// that the expected moments do not lean on it.
double Jd(int year, int month, int day, double hour = 0) {
  if (month <= 2) {
    --year;
    month += 12;
  }
  const int a = year / 100;
  const int b = 2 - a + a / 4;
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5 + hour / 24;
}

double Jd(int year, int month, int day, int hour, int minute) { return Jd(year, month, day, hour + minute / 60.0); }

CTime TimeAt(double jd, double zoneOffset = 0) {
  CTime t;
  t.SetZoneOffset(zoneOffset);
  t.SetJulianDay(jd);
  return t;
}

COrt PlaceAt(double longitude, double latitude) {
  COrt p;
  p.SetLongitude(longitude);
  p.SetLatitude(latitude);
  return p;
}

double SunLongitude(double jd) {
  double longitude, speed;
  EXPECT_EQ(GetSunPosition(jd, longitude, speed), 0);
  return longitude;
}

double MoonLongitude(double jd) {
  double longitude, speed;
  EXPECT_EQ(GetMoonPosition(jd, longitude, speed), 0);
  return longitude;
}

double AngleBetween(double a, double b) { return std::fabs(NormRange(a - b, -180, 180)); }

// ---------------------------------------------------------------- Sun and Moon

TEST(EventSearches, MoonMotionIsTakenOverTheLastThousandthOfADay) {
  const double jd = Jd(2000, 1, 1, 12);
  double longitude, speed;
  ASSERT_EQ(GetMoonPosition(jd, longitude, speed), 0);
  double l, v, b, r;
  ASSERT_EQ(CalcPlanet(2, 0, jd, l, v, b, r), 0);
  EXPECT_DOUBLE_EQ(longitude, l);
  // The Moon's true motion lies between about 11.8 and 15.4 degrees a day.
  EXPECT_GT(speed, 11.5);
  EXPECT_LT(speed, 15.5);
  ASSERT_EQ(CalcPlanet(2, kMoonMotion, jd, l, v, b, r), 0);
  EXPECT_NEAR(speed, v, 0.01);
}

TEST(EventSearches, FindsTheMarchEquinoxOf2000) {
  // Independent moment: 2000 March 20, 07:35 UT.
  CTime t = TimeAt(Jd(2000, 3, 10));
  FindSunLongitude(kSunNearest, t, 0);
  EXPECT_NEAR(t.GetJulianDay(), Jd(2000, 3, 20, 7, 35), 2 * kMinute);
  EXPECT_LT(AngleBetween(SunLongitude(t.GetJulianDay()), 0), 1e-5);
}

TEST(EventSearches, SunSearchModesChooseTheNearestNextOrPreviousMoment) {
  const double start = Jd(2010, 6, 1);
  const double target = SunLongitude(start) - 0.5;  // the Sun stands half a degree past it
  struct TCase {
    int mode;
    double expectedDays;
  } cases[] = {
      {kSunNext, 364.73},      // a tropical year less half a degree of travel
      {kSunPrevious, -0.522},  // half a degree at the Sun's June pace
      {kSunNearest, -0.522},
  };
  for (const TCase& c : cases) {
    CTime t = TimeAt(start);
    FindSunLongitude(c.mode, t, target);
    EXPECT_NEAR(t.GetJulianDay() - start, c.expectedDays, 0.02) << "mode " << c.mode;
    EXPECT_LT(AngleBetween(SunLongitude(t.GetJulianDay()), target), 1e-5) << "mode " << c.mode;
  }
}

TEST(EventSearches, SunSearchNotifiesTheTimeOnceAndKeepsItsZone) {
  CTime t = TimeAt(Jd(2000, 3, 10), -1);
  int notified = 0;
  t.SetChangeNotification([&] { ++notified; });
  FindSunLongitude(kSunNearest, t, 0);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(t.GetZoneOffset(), -1);
  EXPECT_EQ(t.GetDateCode(), 20000320);
  EXPECT_NEAR(t.GetLocalHour(), 8 + 35 / 60.0, 2 / 60.0);
}

// ---------------------------------------------------------------- lunar phases

struct TPhaseCase {
  int phase;
  double moment;  // independent, UT
};

const TPhaseCase kJanuary2000Phases[] = {
    {kNewMoon, Jd(2000, 1, 6, 18, 14)},
    {kFirstQuarter, Jd(2000, 1, 14, 13, 34)},
    {kFullMoon, Jd(2000, 1, 21, 4, 40)},
    {kLastQuarter, Jd(2000, 1, 28, 7, 57)},
};

TEST(EventSearches, FindsThePhasesOfJanuary2000) {
  for (const TPhaseCase& c : kJanuary2000Phases) {
    double moment, sun, moon;
    int phase = 0;
    EXPECT_TRUE(FindLunarPhase(c.moment - 1.5, c.moment + 1, moment, sun, moon, phase));
    EXPECT_EQ(phase, c.phase);
    EXPECT_NEAR(moment, c.moment, 2 * kMinute) << "phase " << c.phase;
    EXPECT_LT(AngleBetween(moon - sun, (c.phase - 1) * 45), 0.01) << "phase " << c.phase;
  }
}

TEST(EventSearches, FindsThePhasesOfJanuary2000AsElongations) {
  for (const TPhaseCase& c : kJanuary2000Phases) {
    CTime t = TimeAt(c.moment + 3);
    FindMoonLongitude(kMoonAbsoluteTarget | kMoonElongation, t, (c.phase - 1) * 45, 0);
    EXPECT_NEAR(t.GetJulianDay(), c.moment, 2 * kMinute) << "phase " << c.phase;
  }
}

TEST(EventSearches, PhaseSearchAndElongationSearchAgreeWithinASecond) {
  double moment, sun, moon;
  int phase = 0;
  const double quarter = Jd(2000, 1, 14, 13, 34);
  ASSERT_TRUE(FindLunarPhase(quarter - 2, quarter + 2.5, moment, sun, moon, phase));
  EXPECT_EQ(phase, kFirstQuarter);
  CTime t = TimeAt(quarter - 2);
  FindMoonLongitude(kMoonAbsoluteTarget | kMoonElongation, t, 90, 0);
  EXPECT_NEAR(moment, t.GetJulianDay(), kSecond);
}

TEST(EventSearches, PhaseOutsideTheIntervalIsNoAnswer) {
  // The middle lies nearest the full moon of the 21st, which the interval ends before.
  double moment = 0, sun, moon;
  int phase = 0;
  EXPECT_FALSE(FindLunarPhase(Jd(2000, 1, 20), Jd(2000, 1, 21), moment, sun, moon, phase));
  EXPECT_EQ(phase, kFullMoon);
  EXPECT_NEAR(moment, Jd(2000, 1, 21, 4, 40), 2 * kMinute);
}

TEST(EventSearches, MoonSearchFlagsChooseTheMoment) {
  const double start = Jd(2005, 5, 5, 12);
  const double moonNow = MoonLongitude(start);
  struct TCase {
    int flags;
    double target, reference;
    double wanted;  // the Moon's longitude at the answer
    double fromDays, toDays;
  } cases[] = {
      // The next moment the Moon stands 10 degrees behind its place now:
      // nearly a sidereal month later.
      {kMoonAbsoluteTarget | kMoonNext, moonNow - 10, 0, moonNow - 10, 25.5, 27.3},
      // The last moment at or before the start, 10 degrees ahead: about a month earlier.
      {kMoonAbsoluteTarget | kMoonPrevious, moonNow + 10, 0, moonNow + 10, -27.3, -25.5},
      // Nearest, 10 degrees ahead: under a day later.
      {kMoonAbsoluteTarget, moonNow + 10, 0, moonNow + 10, 0.6, 0.9},
      // Without the absolute bit the target is counted from the reference.
      {0, moonNow + 40, 30, moonNow + 10, 0.6, 0.9},
  };
  for (const TCase& c : cases) {
    CTime t = TimeAt(start);
    FindMoonLongitude(c.flags, t, c.target, c.reference);
    const double days = t.GetJulianDay() - start;
    EXPECT_GT(days, c.fromDays) << "flags " << c.flags;
    EXPECT_LT(days, c.toDays) << "flags " << c.flags;
    EXPECT_LT(AngleBetween(MoonLongitude(t.GetJulianDay()), c.wanted), 1e-4) << "flags " << c.flags;
  }
}

TEST(EventSearches, NewAndFullMoonByElongationAreTheNearestOnes) {
  const double start = Jd(2000, 1, 10);
  CTime t = TimeAt(start);
  FindMoonLongitude(kMoonAbsoluteTarget | kMoonElongation, t, 0, 0);
  EXPECT_NEAR(t.GetJulianDay(), Jd(2000, 1, 6, 18, 14), 2 * kMinute);
  t = TimeAt(start);
  FindMoonLongitude(kMoonAbsoluteTarget | kMoonElongation, t, 180, 0);
  EXPECT_NEAR(t.GetJulianDay(), Jd(2000, 1, 21, 4, 40), 2 * kMinute);
}

// ---------------------------------------------------------------- eclipses

// Greatest eclipse from the published NASA tables, in UT. The search answers
// the moment of least distance of the Moon from the Sun or the shadow, with
// the lunar path's slope taken as the orbit's inclination: for an eclipse
// far from its node (the partial ones) that alone moves the moment by up to
// a minute and a half.
struct TEclipseCase {
  const char* name;
  double moment;
  int kind;
};

const TEclipseCase kEclipses[] = {
    {"1999-08-11 total solar", Jd(1999, 8, 11, 11, 3), kTotalSolarEclipse},
    {"2005-10-03 annular", Jd(2005, 10, 3, 10, 31), kAnnularSolarEclipse},
    {"2011-01-04 partial solar", Jd(2011, 1, 4, 8, 50), kPartialSolarEclipse},
    {"2000-01-21 total lunar", Jd(2000, 1, 21, 4, 43), kTotalLunarEclipse},
    {"2008-08-16 partial lunar", Jd(2008, 8, 16, 21, 10), kPartialLunarEclipse},
    {"2020-01-10 penumbral", Jd(2020, 1, 10, 19, 10), kPenumbralLunarEclipse},
    // Close to a kind's limit. The lunar kinds follow the shadow as the
    // catalogues enlarge it for the atmosphere: umbral magnitudes 1.0001
    // (2015), 1.0095 (2021) and 0.0148 (2013), and penumbral magnitudes of
    // 0.0158 (2013) and 0.0014 (2027). The hybrid solar eclipses are total at greatest
    // eclipse, annular only near the ends of their paths.
    {"2015-04-04 total lunar, barely", Jd(2015, 4, 4, 12, 0), kTotalLunarEclipse},
    {"2021-05-26 total lunar, briefly", Jd(2021, 5, 26, 11, 18), kTotalLunarEclipse},
    {"2013-04-25 partial lunar, barely", Jd(2013, 4, 25, 20, 7), kPartialLunarEclipse},
    {"2013-05-25 penumbral, barely", Jd(2013, 5, 25, 4, 10), kPenumbralLunarEclipse},
    {"2027-07-18 penumbral, barely", Jd(2027, 7, 18, 16, 3), kPenumbralLunarEclipse},
    {"2005-04-08 hybrid", Jd(2005, 4, 8, 20, 36), kTotalSolarEclipse},
    {"2013-11-03 hybrid", Jd(2013, 11, 3, 12, 46), kTotalSolarEclipse},
    {"2023-04-20 hybrid", Jd(2023, 4, 20, 4, 17), kTotalSolarEclipse},
    {"2002-06-10 annular, barely", Jd(2002, 6, 10, 23, 44), kAnnularSolarEclipse},
    {"2020-06-21 annular, barely", Jd(2020, 6, 21, 6, 40), kAnnularSolarEclipse},
    {"2021-11-19 partial lunar, nearly total", Jd(2021, 11, 19, 9, 3), kPartialLunarEclipse},
    {"2017-02-11 penumbral, nearly partial", Jd(2017, 2, 11, 0, 43), kPenumbralLunarEclipse},
};

TEST(EventSearches, FindsEclipsesOfEveryKind) {
  for (const TEclipseCase& c : kEclipses) {
    double moment = 0, sun, moon;
    int kind = 0;
    EXPECT_TRUE(FindEclipse(c.moment - 3, c.moment + 2, moment, sun, moon, kind)) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_NEAR(moment, c.moment, 2 * kMinute) << c.name;
    const double elongation = AngleBetween(moon, sun);
    EXPECT_LT(c.kind <= kPartialSolarEclipse ? elongation : 180 - elongation, 1.5) << c.name;
  }
}

// Every new moon of 1900 to 2100 whose Sun stands within 25 degrees of a
// node (near misses included), against the classical criterion: a solar
// eclipse when the least geocentric distance of the centres is below the
// Moon's parallax less the Sun's plus both semidiameters (the penumbra
// touches the Earth), a central one when it is below the parallaxes' difference
// plus the difference of the semidiameters. Own scan for the least distance,
// own radii (Sun 696000 km, Moon 1737.4 km, Earth 6378.14 km); moments
// closer to a limit than 0.01 degrees are left out.
TEST(EventSearches, SolarEclipsesAndNearMissesFollowThePenumbrasEdge) {
  constexpr double kKmPerAu = 149597870.7, kEarthKm = 6378.14;
  constexpr double kSunKm = 696000, kMoonKm = 1737.4;
  constexpr double kMargin = 0.002;
  struct TGeometry {
    double separation, outer, inner;
  };
  const auto at = [&](double jd) {
    double ls, vs, bs, ds, lm, vm, bm, dm;
    EXPECT_EQ(CalcPlanet(1, 0, jd, ls, vs, bs, ds), 0);
    EXPECT_EQ(CalcPlanet(2, 0, jd, lm, vm, bm, dm), 0);
    const double moonKm = dm * kEarthKm, sunKm = ds * kKmPerAu;
    const double rad = 3.14159265358979323846 / 180;
    TGeometry g;
    g.separation = std::acos(std::sin(bs * rad) * std::sin(bm * rad) +
                             std::cos(bs * rad) * std::cos(bm * rad) * std::cos((lm - ls) * rad)) / rad;
    const double parallax = (std::asin(kEarthKm / moonKm) - std::asin(kEarthKm / sunKm)) / rad;
    const double sunSd = std::asin(kSunKm / sunKm) / rad, moonSd = std::asin(kMoonKm / moonKm) / rad;
    g.outer = parallax + sunSd + moonSd;
    g.inner = parallax + std::fabs(sunSd - moonSd);
    return g;
  };
  constexpr double kSynodicMonth = 29.530588853;
  const double firstNewMoon = 2451550.26;  // 2000 January 6, 18:14 UT
  int eclipses = 0, partial = 0, misses = 0, nearEdge = 0;
  for (int k = -1237; k <= 1236; ++k) {
    const double mean = firstNewMoon + k * kSynodicMonth;
    double node, speed, latitude, distance;
    ASSERT_EQ(CalcPlanet(15, 0, mean, node, speed, latitude, distance), 0);
    const double sunLongitude = SunLongitude(mean);
    if (std::min(AngleBetween(sunLongitude, node), AngleBetween(sunLongitude, node + 180)) > 25) continue;
    // The least distance of the centres, by golden section within two days
    // of the mean new moon.
    double lo = mean - 2, hi = mean + 2;
    const double r = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 40; ++i) {
      const double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
      if (at(a).separation < at(b).separation) hi = b;
      else lo = a;
    }
    const TGeometry g = at((lo + hi) / 2);
    if (std::fabs(g.separation - g.outer) < kMargin || std::fabs(g.separation - g.inner) < kMargin) {
      ++nearEdge;
      continue;
    }
    double moment, sun, moon;
    int kind = 0;
    const bool found = FindEclipse(mean - 3, mean + 3, moment, sun, moon, kind);
    const double jd = (lo + hi) / 2;
    if (g.separation > g.outer) {
      EXPECT_FALSE(found) << "JD " << jd << ": least distance " << g.separation << " beyond " << g.outer;
      ++misses;
      continue;
    }
    ++eclipses;
    EXPECT_TRUE(found) << "JD " << jd << ": least distance " << g.separation << " within " << g.outer;
    EXPECT_NEAR(moment, jd, 0.02) << "JD " << jd;
    if (g.separation > g.inner) {
      ++partial;
      EXPECT_EQ(kind, kPartialSolarEclipse) << "JD " << jd << ": " << g.separation << " beyond " << g.inner;
    } else {
      EXPECT_TRUE(kind == kTotalSolarEclipse || kind == kAnnularSolarEclipse)
          << "JD " << jd << ": " << g.separation << " within " << g.inner << ", kind " << kind;
    }
  }
  // About 2.4 solar eclipses a year, a third of them partial.
  EXPECT_GT(eclipses, 440);
  EXPECT_GT(partial, 150);
  EXPECT_GT(misses, 50);
  EXPECT_LT(nearEdge, 5);
}

TEST(EventSearches, WeeklyScanFindsEveryEclipseOf2000And2001) {
  struct TFound {
    double day;  // Julian day of 0h UT
    int kind;
  };
  const std::vector<TFound> expected = {
      {Jd(2000, 1, 21), kTotalLunarEclipse},     {Jd(2000, 2, 5), kPartialSolarEclipse},
      {Jd(2000, 7, 1), kPartialSolarEclipse},    {Jd(2000, 7, 16), kTotalLunarEclipse},
      {Jd(2000, 7, 31), kPartialSolarEclipse},   {Jd(2000, 12, 25), kPartialSolarEclipse},
      {Jd(2001, 1, 9), kTotalLunarEclipse},      {Jd(2001, 6, 21), kTotalSolarEclipse},
      {Jd(2001, 7, 5), kPartialLunarEclipse},    {Jd(2001, 12, 14), kAnnularSolarEclipse},
      {Jd(2001, 12, 30), kPenumbralLunarEclipse},
  };
  std::vector<TFound> found;
  for (double start = Jd(2000, 1, 1); start < Jd(2002, 1, 1); start += 7) {
    double moment, sun, moon;
    int kind;
    if (FindEclipse(start, start + 7, moment, sun, moon, kind)) found.push_back({moment, kind});
  }
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_GE(found[i].day, expected[i].day) << i;
    EXPECT_LT(found[i].day, expected[i].day + 1) << i;
    EXPECT_EQ(found[i].kind, expected[i].kind) << i;
  }
}

TEST(EventSearches, NoEclipseAtSyzygiesFarFromTheNodes) {
  // In 2000 the eclipse seasons fell in January/February and July.
  const double syzygies[] = {Jd(2000, 4, 4, 18, 12), Jd(2000, 4, 18, 17, 41)};
  for (double s : syzygies) {
    double moment, sun, moon;
    int kind = 0;
    EXPECT_FALSE(FindEclipse(s - 7, s + 7, moment, sun, moon, kind));
  }
}

TEST(EventSearches, EclipseOutsideTheIntervalIsNoAnswer) {
  double moment = 0, sun, moon;
  int kind = 0;
  EXPECT_FALSE(FindEclipse(Jd(2000, 1, 17), Jd(2000, 1, 21), moment, sun, moon, kind));
  EXPECT_TRUE(FindEclipse(Jd(2000, 1, 17), Jd(2000, 1, 22), moment, sun, moon, kind));
  EXPECT_EQ(kind, kTotalLunarEclipse);
}

// ---------------------------------------------------------------- axes

// Independent reference for the axis searches, after Meeus: mean sidereal
// time (12.4), mean obliquity (22.2), the right ascension and declination of
// an ecliptic degree, and its rising on the geometric horizon.
double MeeusSiderealTime(double jd) {
  const double t = (jd - 2451545.0) / 36525;
  return Norm360(280.46061837 + 360.98564736629 * (jd - 2451545.0) + t * t * (0.000387933 - t / 38710000));
}

double MeeusObliquity(double jd) {
  const double t = (jd - 2451545.0) / 36525;
  return 23.0 + 26.0 / 60 + (21.448 - t * (46.8150 + t * (0.00059 - 0.001813 * t))) / 3600;
}

// The first moment at or after dayStart at which the local sidereal time at
// the east longitude reaches the angle.
double MomentOfSiderealTime(double dayStart, double longitude, double lst) {
  return dayStart + NormRange(lst - longitude - MeeusSiderealTime(dayStart), 0, 360) / 360.98564736629;
}

struct TEquatorial {
  double ra, declination;
};

TEquatorial OfEclipticDegree(double lambda, double obliquity) {
  const double l = lambda * DegToRad, e = obliquity * DegToRad;
  return {Norm360(std::atan2(std::sin(l) * std::cos(e), std::cos(l)) * RadToDeg),
          std::asin(std::sin(e) * std::sin(l)) * RadToDeg};
}

double IndependentCulmination(double dayStart, double longitude, double lambda) {
  return MomentOfSiderealTime(dayStart, longitude, OfEclipticDegree(lambda, MeeusObliquity(dayStart)).ra);
}

double IndependentRising(double dayStart, double longitude, double latitude, double lambda) {
  const TEquatorial q = OfEclipticDegree(lambda, MeeusObliquity(dayStart));
  const double h0 = std::acos(-std::tan(latitude * DegToRad) * std::tan(q.declination * DegToRad)) * RadToDeg;
  return MomentOfSiderealTime(dayStart, longitude, q.ra - h0);
}

struct TAxisCase {
  const char* name;
  double longitude, latitude, zoneOffset;
  int year, month, day;  // local date
  double degree;
};

const TAxisCase kAxisCases[] = {
    {"Berlin", 13.4, 52.5, -1, 1990, 3, 14, 123.4},
    {"Berlin summer", 13.4, 52.5, -2, 1990, 7, 14, 300},
    {"Sydney", 151.2, -33.87, -10, 2003, 11, 2, 15},
    {"Quito", -78.5, -0.22, 5, 1975, 1, 30, 200},
    {"New York", -74.0, 40.7, 5, 2024, 12, 31, 271},
    // Near 0 Aries at 60 degrees and more the AC runs over four times as
    // fast as the MC: the damped step alone overshoots there.
    {"Oslo", 10.75, 59.9, -1, 2000, 6, 1, 0.5},
    {"Reykjavik", -21.9, 64.1, 0, 2000, 6, 1, 359.5},
    {"Anchorage", -149.9, 61.2, 8, 1985, 9, 23, 2},
};

double LocalDayStart(const TAxisCase& c) { return Jd(c.year, c.month, c.day) + c.zoneOffset / 24; }

CTime NoonOf(const TAxisCase& c) {
  CTime t = TimeAt(LocalDayStart(c) + 0.5, c.zoneOffset);
  EXPECT_EQ(t.GetDateCode(), c.year * 10000 + c.month * 100 + c.day);
  return t;
}

TEST(EventSearches, FindsTheCulminationOfADegreeOnTheLocalDay) {
  for (const TAxisCase& c : kAxisCases) {
    CTime t = NoonOf(c);
    FindTimeOfMidheaven(PlaceAt(c.longitude, c.latitude), t, c.degree);
    EXPECT_NEAR(t.GetJulianDay(), IndependentCulmination(LocalDayStart(c), c.longitude, c.degree), kSecond)
        << c.name;
    EXPECT_EQ(t.GetDateCode(), c.year * 10000 + c.month * 100 + c.day) << c.name;
    EXPECT_EQ(t.GetZoneOffset(), c.zoneOffset) << c.name;
  }
}

TEST(EventSearches, FindsTheRisingOfADegreeOnTheLocalDay) {
  for (const TAxisCase& c : kAxisCases) {
    CTime t = NoonOf(c);
    FindTimeOfAscendant(PlaceAt(c.longitude, c.latitude), t, c.degree);
    EXPECT_NEAR(t.GetJulianDay(), IndependentRising(LocalDayStart(c), c.longitude, c.latitude, c.degree), kSecond)
        << c.name;
    EXPECT_EQ(t.GetDateCode(), c.year * 10000 + c.month * 100 + c.day) << c.name;
  }
}

TEST(EventSearches, RisingOnEveryDegreeBelowThePolarCircles) {
  // Scans the ecliptic at several latitudes, the high ones where the damped
  // step alone fails for a good part of the degrees.
  const double latitudes[] = {-60, -45, 0, 30, 50, 55, 60, 65};
  for (double latitude : latitudes) {
    for (double degree = 0.25; degree < 360; degree += 7.5) {
      const double dayStart = Jd(2000, 6, 1);
      CTime t = TimeAt(dayStart + 0.5);
      FindTimeOfAscendant(PlaceAt(10, latitude), t, degree);
      ASSERT_NEAR(t.GetJulianDay(), IndependentRising(dayStart, 10, latitude, degree), kSecond)
          << "latitude " << latitude << " degree " << degree;
    }
  }
}

TEST(EventSearches, CulminationHourIsTheFirstOfTheUtDay) {
  // 2000 January 1, 0h UT: Greenwich sidereal time 6h 39m 52.27s = 99.968 degrees.
  const double jd0h = Jd(2000, 1, 1);
  const double eps = MeeusObliquity(jd0h);
  const double lambdaAtGst = RaToLongitude(MeeusSiderealTime(jd0h), eps);
  EXPECT_NEAR(CulminationHour(lambdaAtGst, 0, jd0h, eps), 0, 1e-4);
  // A degree one sidereal hour later culminates 59m 50s after 0h.
  const double later = RaToLongitude(MeeusSiderealTime(jd0h) + 15, eps);
  EXPECT_NEAR(CulminationHour(later, 0, jd0h, eps), 1 / 1.0027379093, 1e-4);
  // One sidereal hour earlier: late on the same UT day.
  const double earlier = RaToLongitude(MeeusSiderealTime(jd0h) - 15, eps);
  EXPECT_NEAR(CulminationHour(earlier, 0, jd0h, eps), 23 / 1.0027379093, 1e-4);
  // East longitude brings the culmination forward.
  EXPECT_NEAR(CulminationHour(later, 15, jd0h, eps), 0, 1e-4);
}

TEST(EventSearches, LongitudeForMidheavenPutsTheDegreeOnTheMeridian) {
  const double degrees[] = {0, 45.5, 123.4, 200, 299.9};
  for (double degree : degrees) {
    const CTime t = TimeAt(Jd(1987, 4, 10, 15.25));
    COrt place = PlaceAt(0, 48);
    SetLongitudeForMidheaven(place, t, degree);
    EXPECT_GE(place.GetLongitude(), -180);
    EXPECT_LT(place.GetLongitude(), 180);
    const double jd = t.GetJulianDay();
    const double ramc = MeeusSiderealTime(jd) + place.GetLongitude();
    EXPECT_NEAR(NormRange(ramc - OfEclipticDegree(degree, MeeusObliquity(jd)).ra, -180, 180), 0, 1e-4) << degree;
    EXPECT_EQ(place.GetLatitude(), 48);
  }
}

TEST(EventSearches, MidheavenTimeAndLongitudeAreInverse) {
  const CTime t = TimeAt(Jd(2012, 8, 20, 14.5));
  COrt place = PlaceAt(0, 50);
  SetLongitudeForMidheaven(place, t, 77);
  CTime found = TimeAt(Jd(2012, 8, 20, 1));
  FindTimeOfMidheaven(place, found, 77);
  EXPECT_NEAR(found.GetUTHour(), 14.5, kSecond * 24);
}

// The ecliptic degree on the eastern horizon (Meeus, chapter 14).
double IndependentAscendant(double ramc, double latitude, double obliquity) {
  const double t = ramc * DegToRad, f = latitude * DegToRad, e = obliquity * DegToRad;
  return Norm360(std::atan2(std::cos(t), -(std::sin(e) * std::tan(f) + std::cos(e) * std::sin(t))) * RadToDeg);
}

TEST(EventSearches, LatitudeForAscendantPutsTheDegreeOnTheHorizon) {
  const double jd = Jd(1995, 2, 2, 9.5);
  const CTime t = TimeAt(jd);
  const double eps = MeeusObliquity(jd);
  // Two RAMCs, one on either side of cos RAMC = 0; each degree of the half of
  // the zodiac that can be the AC there, polar latitudes included.
  const double longitudes[] = {8.7, 8.7 + 180};
  for (double longitude : longitudes) {
    const double ramc = Norm360(MeeusSiderealTime(jd) + longitude);
    for (double degree = 2.5; degree < 360; degree += 5) {
      if (std::cos(ramc * DegToRad) * std::sin(degree * DegToRad) <= 0) continue;
      COrt place = PlaceAt(NormRange(longitude, -180, 180), 0);
      SetLatitudeForAscendant(place, t, degree);
      const double phi = place.GetLatitude();
      ASSERT_GT(phi, -90);
      ASSERT_LT(phi, 90);
      EXPECT_LT(AngleBetween(IndependentAscendant(ramc, phi, eps), degree), 1e-4) << degree;
      const TEquatorial q = OfEclipticDegree(degree, eps);
      const double sinAltitude =
          std::sin(phi * DegToRad) * std::sin(q.declination * DegToRad) +
          std::cos(phi * DegToRad) * std::cos(q.declination * DegToRad) * std::cos((ramc - q.ra) * DegToRad);
      EXPECT_NEAR(sinAltitude, 0, 1e-5) << degree;
    }
  }
}

// ---------------------------------------------------------------- searches that fail

TEST(EventSearches, DegreeThatCannotBeAscendantIsReportedNotReturned) {
  // At a given RAMC the AC passes only through the half of the zodiac on the
  // side of cos RAMC, whatever the latitude; the formula alone would hand
  // out a latitude at which such a degree sets.
  const CTime t = TimeAt(Jd(1995, 2, 2, 9.5));
  COrt place = PlaceAt(8.7, 47.25);
  const double ramc = Norm360(MeeusSiderealTime(t.GetJulianDay()) + 8.7);
  const double side = std::cos(ramc * DegToRad) > 0 ? 180 : 0;
  const double unreachable[] = {side + 10, side + 90, side + 170};
  for (double degree : unreachable) {
    EXPECT_THROW(SetLatitudeForAscendant(place, t, degree), EMathError) << degree;
    EXPECT_EQ(place.GetLatitude(), 47.25);
  }
}

TEST(EventSearches, DegreeThatNeverRisesIsReportedAndLeavesTheTime) {
  // At 80 degrees north the degrees south of -10 declination stay below the horizon.
  const double jd = Jd(2000, 12, 1, 10);
  CTime t = TimeAt(jd);
  EXPECT_THROW(FindTimeOfAscendant(PlaceAt(15, 80), t, 270), EMathError);
  EXPECT_EQ(t.GetJulianDay(), jd);
}

TEST(EventSearches, SearchesWithoutAnAnswerRaiseInsteadOfLooping) {
  const double nan = std::nan("");
  const double jd = Jd(2000, 1, 1);
  CTime t = TimeAt(jd);
  EXPECT_THROW(FindSunLongitude(kSunNearest, t, nan), EMathError);
  EXPECT_THROW(FindMoonLongitude(kMoonAbsoluteTarget, t, nan, 0), EMathError);
  EXPECT_THROW(FindMoonLongitude(0, t, 10, INFINITY), EMathError);
  EXPECT_THROW(FindTimeOfMidheaven(PlaceAt(0, 0), t, nan), EMathError);
  EXPECT_THROW(FindTimeOfAscendant(PlaceAt(0, 0), t, nan), EMathError);
  EXPECT_EQ(t.GetJulianDay(), jd);
  double moment, sun, moon;
  int n;
  EXPECT_THROW(FindLunarPhase(nan, jd, moment, sun, moon, n), EMathError);
  EXPECT_THROW(FindEclipse(jd, nan, moment, sun, moon, n), EMathError);
  COrt place = PlaceAt(5, 6);
  EXPECT_THROW(SetLongitudeForMidheaven(place, t, nan), EMathError);
  EXPECT_THROW(SetLatitudeForAscendant(place, t, nan), EMathError);
  EXPECT_EQ(place.GetLongitude(), 5);
  EXPECT_EQ(place.GetLatitude(), 6);
}

// ---------------------------------------------------------------- heliocentric to geocentric

struct THelio {
  double longitude, latitude, distance, longitudeRate, latitudeRate, distanceRate;
};

// Mars from the heliocentric theory at the moment's ephemeris time, with
// rates from central differences.
THelio MarsHeliocentric(double jd) {
  const double t = UtToEt(jd);
  auto at = [](double et, double& l, double& b, double& r) {
    double z, dl, dr, dz;
    EXPECT_EQ(CalcInnerPlanet(5, et, l, r, z, dl, dr, dz), 0);
    b = std::asin(z / r) * RadToDeg;
  };
  THelio h{};
  double l1, b1, r1, l2, b2, r2;
  at(t - 0.5, l1, b1, r1);
  at(t + 0.5, l2, b2, r2);
  at(t, h.longitude, h.latitude, h.distance);
  h.longitudeRate = NormRange(l2 - l1, -180, 180);
  h.latitudeRate = b2 - b1;
  h.distanceRate = r2 - r1;
  return h;
}

THelio Geocentric(int code, THelio h, double jd) {
  HelioToGeo(code, h.longitude, h.latitude, h.distance, h.longitudeRate, h.latitudeRate, h.distanceRate, jd);
  return h;
}

TEST(EventSearches, HelioToGeoAgreesWithTheEphemerisForMars) {
  const double days[] = {Jd(1990, 1, 1), Jd(2003, 8, 28), Jd(2018, 7, 27), Jd(2020, 3, 15)};
  for (double jd : days) {
    const THelio g = Geocentric(5, MarsHeliocentric(jd), jd);
    double l, v, b, r;
    ASSERT_EQ(CalcPlanet(5, kMoonMotion, jd, l, v, b, r), 0);
    EXPECT_LT(AngleBetween(g.longitude, l) * 3600, 3) << jd;
    // The nutation is applied on the equator and turned back with the mean
    // obliquity, which tilts the latitude by up to the nutation in obliquity;
    // the distance is that of the light time, the ephemeris gives the geometric one.
    EXPECT_NEAR(g.latitude, b, 10.0 / 3600) << jd;
    EXPECT_NEAR(g.distance, r, 3e-4) << jd;
    // Daily motion against the change of the converted longitude over a day.
    const THelio before = Geocentric(5, MarsHeliocentric(jd - 0.5), jd - 0.5);
    const THelio after = Geocentric(5, MarsHeliocentric(jd + 0.5), jd + 0.5);
    EXPECT_NEAR(g.longitudeRate, NormRange(after.longitude - before.longitude, -180, 180), 0.002) << jd;
  }
}

TEST(EventSearches, BodyAtTheSunsCentreAppearsAtTheSunsApparentPlace) {
  const double jd = Jd(2001, 9, 9, 6);
  const THelio g = Geocentric(20, THelio{0, 0, 0, 0, 0, 0}, jd);
  double l, v, b, r;
  ASSERT_EQ(CalcPlanet(1, 0, jd, l, v, b, r), 0);
  EXPECT_LT(AngleBetween(g.longitude, l) * 3600, 1.5);
  EXPECT_NEAR(g.distance, r, 1e-5);  // the light time's distance against the geometric one
  EXPECT_NEAR(g.longitudeRate, v, 0.005);
}

TEST(EventSearches, HamburgBodiesTakeNoLightTime) {
  // A motionless body far beyond the Sun: light time with the Earth's motion
  // shifts it by the constant of aberration, 20.5 seconds of arc, against
  // the Sun's motion.
  const double jd = Jd(2001, 9, 9, 6);
  const double sun = SunLongitude(jd);
  const THelio far{Norm360(sun), 0, 70, 0, 0, 0};
  const THelio asteroid = Geocentric(20, far, jd);
  const THelio hamburg = Geocentric(33, far, jd);
  EXPECT_NEAR(NormRange(asteroid.longitude - hamburg.longitude, -180, 180) * 3600, -20.5, 0.3);
  // The light time also shortens the distance by the Earth's radial motion.
  EXPECT_NEAR(asteroid.distance, hamburg.distance, 3e-4);
}

// A body on a steep orbit: its latitude changes fast, and the daily motion seen
// from the Earth must still be the change of the longitude seen from the Earth.
THelio SteepOrbit(double jd) {
  // A circle of 1.5 AU inclined by 60 degrees, its ascending node at 0 Aries,
  // 0.6 degrees a day along the orbit.
  auto at = [](double t, double& l, double& b) {
    const double u = (40 + 0.6 * (t - 2451545.0)) * DegToRad, i = 60 * DegToRad;
    l = Norm360(std::atan2(std::sin(u) * std::cos(i), std::cos(u)) * RadToDeg);
    b = std::asin(std::sin(u) * std::sin(i)) * RadToDeg;
  };
  THelio h{};
  h.distance = 1.5;
  at(jd, h.longitude, h.latitude);
  double l1, b1, l2, b2;
  const double step = 1e-3;
  at(jd - step, l1, b1);
  at(jd + step, l2, b2);
  h.longitudeRate = NormRange(l2 - l1, -180, 180) / (2 * step);
  h.latitudeRate = (b2 - b1) / (2 * step);
  return h;
}

TEST(EventSearches, HelioToGeoMotionFollowsABodyWithAFastChangingLatitude) {
  for (double days = 0; days < 600; days += 75) {
    const double jd = 2451545.0 + days;
    const THelio g = Geocentric(33, SteepOrbit(jd), jd);
    const double h = 0.05;
    const THelio before = Geocentric(33, SteepOrbit(jd - h), jd - h);
    const THelio after = Geocentric(33, SteepOrbit(jd + h), jd + h);
    EXPECT_NEAR(g.longitudeRate, NormRange(after.longitude - before.longitude, -180, 180) / (2 * h), 1e-3)
        << days << " days, latitude " << g.latitude;
  }
}

}  // namespace
