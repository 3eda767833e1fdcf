#include "calc/astro/ephemeris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "calc/astro/delta_t.h"
#include "calc/astro/ephemeris_files.h"
#include "calc/astro/minor_bodies.h"
#include "calc/astro/planet_theory.h"
#include "core/astro_math.h"
#include "reference_positions.h"
#include "station_moments.h"

namespace {

constexpr double kEarthRadiiPerAu = 149598000.0 / 6378.169;

struct TPos {
  int result = 0;
  double longitude = -999, speed = -999, latitude = -999, distance = -999;
};

TPos Calc(int code, int flags, double jd) {
  TPos p;
  p.result = CalcPlanet(code, flags, jd, p.longitude, p.speed, p.latitude, p.distance);
  return p;
}

double ArcSecBetween(double a, double b) { return std::fabs(NormRange(a - b, -180, 180)) * 3600; }

bool InEarthRadii(int code) { return code == 2 || code == 11 || code == 14 || code == 15 || code == 16; }

// Largest errors of one body against the reference over 1800-2200, compared
// at the same ephemeris time (the program's own Delta T taken out).
struct TMaxErrors {
  int count = 0;
  double longitude = 0, latitude = 0, relativeDistance = 0, speed = 0;
};

TMaxErrors MeasureAgainstReference(char frame, int code) {
  static const std::vector<TReferencePosition> rows = LoadReferencePositions();
  TMaxErrors e;
  const int flags = frame == 'H' ? kHeliocentric | kMoonMotion : kMoonMotion;
  for (const TReferencePosition& r : rows) {
    if (r.frame != frame || r.code != code || r.jdTT < kJd1800 || r.jdTT > kJd2200) continue;
    const TPos p = Calc(code, flags, EtToUt(r.jdTT - kEphemerisDayZero));
    EXPECT_EQ(p.result, 0) << "code " << code << " at JD " << r.jdTT;
    if (p.result != 0) continue;
    const double au = InEarthRadii(code) ? p.distance / kEarthRadiiPerAu : p.distance;
    ++e.count;
    e.longitude = std::fmax(e.longitude, ArcSecBetween(p.longitude, r.longitude));
    e.latitude = std::fmax(e.latitude, std::fabs(p.latitude - r.latitude) * 3600);
    e.relativeDistance = std::fmax(e.relativeDistance, std::fabs(au - r.distanceAu) / r.distanceAu);
    e.speed = std::fmax(e.speed, std::fabs(p.speed - r.speed));
  }
  return e;
}

struct TAccuracyCase {
  const char* name;
  char frame;
  int code;
  double longitude;         // arc seconds
  double latitude;          // arc seconds
  double relativeDistance;  // of the distance
  double speed;             // degrees per day
};

void PrintTo(const TAccuracyCase& c, std::ostream* os) {
  *os << (c.frame == 'H' ? "heliocentric" : "geocentric") << " code " << c.code << " within " << c.longitude
      << " arcsec in longitude";
}

class EphemerisAccuracy : public ::testing::TestWithParam<TAccuracyCase> {};

TEST_P(EphemerisAccuracy, StaysWithinToleranceOfReference1800To2200) {
  const TAccuracyCase& c = GetParam();
  const TMaxErrors e = MeasureAgainstReference(c.frame, c.code);
  ASSERT_GT(e.count, 150) << c.name;
  EXPECT_LE(e.longitude, c.longitude) << c.name;
  EXPECT_LE(e.latitude, c.latitude) << c.name;
  EXPECT_LE(e.relativeDistance, c.relativeDistance) << c.name;
  EXPECT_LE(e.speed, c.speed) << c.name;
  RecordProperty("max_longitude_arcsec", std::to_string(e.longitude));
}

// Tolerances: the measured maximum over the reference moments, rounded up.
// Near opposition a heliocentric error of Mars is seen enlarged about three
// times; its terms are therefore fitted to the view from the Earth as well,
// towards the smallest largest error.
// Latitudes come from the mean elements alone (no periodic terms), hence
// several arc seconds for Mercury and Mars, and carry no aberration (up to
// 20" x sin(latitude): 6" for Pluto). The speed bounds were set when the
// motions were one-day forward differences and are kept; the motion tests
// below hold the true rates far closer. The heliocentric Moon gets no light-time term, while the
// reference has the heliocentric light time of about 20 arc seconds.
INSTANTIATE_TEST_SUITE_P(
    AnalyticTheories, EphemerisAccuracy,
    ::testing::Values(TAccuracyCase{"Sun", 'G', 1, 3, 1.5, 3e-6, 0.001},
                      TAccuracyCase{"Moon", 'G', 2, 10, 2, 2e-4, 0.001},
                      TAccuracyCase{"Mercury", 'G', 3, 5, 7, 3e-4, 0.13},
                      TAccuracyCase{"Venus", 'G', 4, 3.5, 4, 2e-4, 0.025},
                      TAccuracyCase{"Mars", 'G', 5, 2, 6, 1e-4, 0.01},
                      TAccuracyCase{"Jupiter", 'G', 6, 1, 1, 2e-5, 0.003},
                      TAccuracyCase{"Saturn", 'G', 7, 1, 1.5, 1e-5, 0.002},
                      TAccuracyCase{"Uranus", 'G', 8, 1, 1, 5e-6, 0.001},
                      TAccuracyCase{"Neptune", 'G', 9, 1, 1, 2e-6, 0.001},
                      TAccuracyCase{"Pluto", 'G', 10, 1, 7, 1e-5, 0.001},
                      TAccuracyCase{"Chiron", 'G', 19, 2, 3, 2e-5, 0.002},
                      TAccuracyCase{"MeanNode", 'G', 11, 16, 0, 0.011, 0.0002},
                      TAccuracyCase{"TrueNode", 'G', 15, 22, 0, 0.1, 0.002},
                      TAccuracyCase{"EarthHeliocentric", 'H', 1, 1, 1.5, 3e-6, 0.001},
                      TAccuracyCase{"MoonHeliocentric", 'H', 2, 23, 1.5, 1e-5, 0.001},
                      TAccuracyCase{"MercuryHeliocentric", 'H', 3, 6, 7, 5e-5, 0.001},
                      TAccuracyCase{"VenusHeliocentric", 'H', 4, 2.5, 3, 5e-6, 0.001},
                      TAccuracyCase{"MarsHeliocentric", 'H', 5, 3, 4, 2e-5, 0.001},
                      TAccuracyCase{"JupiterHeliocentric", 'H', 6, 1, 1, 5e-6, 0.001},
                      TAccuracyCase{"SaturnHeliocentric", 'H', 7, 1, 1, 5e-6, 0.001},
                      TAccuracyCase{"UranusHeliocentric", 'H', 8, 1, 1, 5e-6, 0.001},
                      TAccuracyCase{"NeptuneHeliocentric", 'H', 9, 1, 1, 5e-6, 0.001},
                      TAccuracyCase{"PlutoHeliocentric", 'H', 10, 1, 1.5, 5e-6, 0.001},
                      TAccuracyCase{"ChironHeliocentric", 'H', 19, 1, 1.5, 2e-5, 0.001}),
    [](const ::testing::TestParamInfo<TAccuracyCase>& i) { return std::string(i.param.name); });

// The daily motion is the rate of the very longitudes CalcPlanet gives,
// light time and nutation included: compared with their central difference
// over two hours at moments spread over 1800-2200.
class EphemerisMotion : public ::testing::TestWithParam<int> {};

TEST_P(EphemerisMotion, EqualsTheRateOfItsOwnLongitudes1800To2200) {
  const int flags = GetParam();
  const bool fixedMoon = !(flags & (kHeliocentric | kMoonMotion));
  constexpr int kMoments = 300;
  constexpr double kHour = 1.0 / 24;
  const double golden = (std::sqrt(5.0) - 1) / 2;
  std::vector<int> codes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 19, 25};
  for (int code = 29; code <= 36; ++code) codes.push_back(code);
  for (int code = 42; code <= 57; ++code) codes.push_back(code);
  for (int code : codes) {
    if (code == 2 && fixedMoon) continue;
    const double tolerance = code == 2 ? 0.01 : 0.001;
    double worst = 0, worstAt = 0;
    for (int k = 0; k < kMoments; ++k) {
      const double jd = kJd1800 + (kJd2200 - kJd1800) * (k + std::fmod(k * golden, 1.0)) / kMoments;
      const TPos now = Calc(code, flags, jd);
      const TPos before = Calc(code, flags, jd - kHour);
      const TPos after = Calc(code, flags, jd + kHour);
      ASSERT_EQ(now.result, 0) << code;
      ASSERT_EQ(before.result, 0) << code;
      ASSERT_EQ(after.result, 0) << code;
      const double rate = NormRange(after.longitude - before.longitude, -180, 180) / (2 * kHour);
      if (std::fabs(now.speed - rate) > worst) {
        worst = std::fabs(now.speed - rate);
        worstAt = jd;
      }
    }
    EXPECT_LE(worst, tolerance) << "code " << code << " at JD " << std::setprecision(12) << worstAt;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, EphemerisMotion,
                         ::testing::Values(kMoonMotion, kHeliocentric | kMoonMotion, 0,
                                           kNoLightTime | kNoNutation),
                         [](const ::testing::TestParamInfo<int>& i) {
                           switch (i.param) {
                             case kMoonMotion: return std::string("Geocentric");
                             case kHeliocentric | kMoonMotion: return std::string("Heliocentric");
                             case 0: return std::string("GeocentricMoonFixed");
                             default: return std::string("GeometricMeanEquinox");
                           }
                         });

// The heliocentric rates of the Earth, Mercury, Venus and Mars are those of
// the theory's own positions: the periodic terms (the Earth's monthly
// motion about the barycentre above all) and the turning orbit included.
TEST(Ephemeris, TheoryRatesAreTheChangeOfItsOwnPositions) {
  constexpr double kHour = 1.0 / 24;
  const double first = UtToEt(kJd1800), last = UtToEt(kJd2200);
  for (int code : {1, 3, 4, 5}) {
    double longitude = 0, distance = 0, height = 0;  // largest differences
    for (int k = 0; k < 200; ++k) {
      const double t = first + (last - first) * (k + 0.37) / 200;
      double l, r, z, dl, dr, dz, l1, r1, z1, l2, r2, z2, unused;
      ASSERT_EQ(CalcInnerPlanet(code, t, l, r, z, dl, dr, dz), 0);
      ASSERT_EQ(CalcInnerPlanet(code, t - kHour, l1, r1, z1, unused, unused, unused), 0);
      ASSERT_EQ(CalcInnerPlanet(code, t + kHour, l2, r2, z2, unused, unused, unused), 0);
      longitude = std::fmax(longitude, std::fabs(dl - NormRange(l2 - l1, -180, 180) / (2 * kHour)));
      distance = std::fmax(distance, std::fabs(dr - (r2 - r1) / (2 * kHour)));
      height = std::fmax(height, std::fabs(dz - (z2 - z1) / (2 * kHour)));
    }
    // (the difference itself is off by up to 1e-5 degrees a day for Mercury)
    EXPECT_LE(longitude, 5e-5) << "code " << code;
    EXPECT_LE(distance, 1e-7) << "code " << code;
    EXPECT_LE(height, 1e-7) << "code " << code;
  }
}

// Light time and nutation shift the longitude by amounts that change with
// time; the motion must carry their rates too (the light time alone moves a
// slow planet's station by as much as the light needs to reach us).
TEST(Ephemeris, MotionFollowsTheLightTimeAndNutationShifts) {
  constexpr double kHour = 1.0 / 24;
  const struct {
    int bit;
    double tolerance;  // degrees per day
  } shifts[] = {{kNoLightTime, 1e-5}, {kNoNutation, 1e-7}};
  for (int code : {1, 3, 4, 6, 10, 19, 43}) {
    for (int k = 0; k < 40; ++k) {
      const double jd = kJd1800 + k * 3652.5 + 123.4 * k;
      for (const auto& s : shifts) {
        const double shiftBefore = NormRange(Calc(code, kMoonMotion, jd - kHour).longitude -
                                                 Calc(code, kMoonMotion | s.bit, jd - kHour).longitude,
                                             -180, 180);
        const double shiftAfter = NormRange(Calc(code, kMoonMotion, jd + kHour).longitude -
                                                Calc(code, kMoonMotion | s.bit, jd + kHour).longitude,
                                            -180, 180);
        const double motionOfShift = Calc(code, kMoonMotion, jd).speed - Calc(code, kMoonMotion | s.bit, jd).speed;
        EXPECT_NEAR(motionOfShift, (shiftAfter - shiftBefore) / (2 * kHour), s.tolerance)
            << "code " << code << " at JD " << jd << (s.bit == kNoLightTime ? " light time" : " nutation");
      }
    }
  }
}

// Near a station the sign of the motion, and so the retrograde mark, must
// already be right half an hour before and after it.
class EphemerisStation : public ::testing::TestWithParam<TStation> {};

TEST_P(EphemerisStation, MotionHasTheRightSignHalfAnHourAround) {
  const TStation& s = GetParam();
  const double jd = s.JulianDayUt();
  for (int flags : {int(kMoonMotion), 0}) {
    const TPos before = Calc(s.code, flags, jd - kStationMargin);
    const TPos after = Calc(s.code, flags, jd + kStationMargin);
    ASSERT_EQ(before.result, 0);
    ASSERT_EQ(after.result, 0);
    EXPECT_EQ(before.speed < 0, !s.turnsRetrograde) << "before, speed " << before.speed;
    EXPECT_EQ(after.speed < 0, s.turnsRetrograde) << "after, speed " << after.speed;
  }
}

INSTANTIATE_TEST_SUITE_P(Of2024And2025, EphemerisStation, ::testing::ValuesIn(kStations),
                         [](const ::testing::TestParamInfo<TStation>& i) { return std::string(i.param.name); });

TEST(Ephemeris, MoonWithoutMotionBitReportsFixedTwelveDegrees) {
  const double jd = 2451545.0;
  const TPos fixed = Calc(2, 0, jd);
  const TPos computed = Calc(2, kMoonMotion, jd);
  ASSERT_EQ(fixed.result, 0);
  ASSERT_EQ(computed.result, 0);
  EXPECT_EQ(fixed.speed, 12.0);
  EXPECT_EQ(fixed.longitude, computed.longitude);
  // The true motion that day is near 12.02 degrees.
  EXPECT_NEAR(computed.speed, 12.02, 0.05);
  // Heliocentric requests compute the motion even without the bit.
  const TPos helio = Calc(2, kHeliocentric, jd);
  ASSERT_EQ(helio.result, 0);
  EXPECT_NE(helio.speed, 12.0);
  EXPECT_NEAR(helio.speed, 1.0, 0.1);
}

TEST(Ephemeris, MeanNodeHasFixedMotionAndDistance) {
  const TPos n = Calc(11, 16, 2440000.5);
  ASSERT_EQ(n.result, 0);
  EXPECT_EQ(n.speed, -0.053);
  EXPECT_EQ(n.latitude, 0.0);
  // The Moon's semi-major axis of the element table, in Earth radii.
  EXPECT_DOUBLE_EQ(n.distance, 0.0025955307 * kEarthRadiiPerAu);
  EXPECT_NEAR(n.distance, 60.88, 0.01);
}

TEST(Ephemeris, SouthNodesAreExactlyOppositeTheNorthNodes) {
  for (double jd : {2378496.5, 2440000.5, 2451545.0, 2469807.25}) {
    for (auto [north, south] : {std::pair{11, 14}, std::pair{15, 16}}) {
      const TPos n = Calc(north, 16, jd);
      const TPos s = Calc(south, 16, jd);
      ASSERT_EQ(n.result, 0);
      ASSERT_EQ(s.result, 0);
      EXPECT_EQ(s.longitude, Norm360(n.longitude + 180)) << north << " at " << jd;
      EXPECT_EQ(s.speed, n.speed);
      EXPECT_EQ(s.distance, n.distance);
    }
  }
}

TEST(Ephemeris, TrueNodeStaysContinuousAcrossZeroAries) {
  // Find the mean node's passage of 0 Aries in 1986-1988, then follow the
  // true node around it in steps of an hour.
  double passage = 0;
  for (double jd = 2446431.5; jd < 2447161.5 && passage == 0; jd += 1) {
    if (Calc(11, 16, jd).longitude < Calc(11, 16, jd + 1).longitude) passage = jd;
  }
  ASSERT_NE(passage, 0);
  double previous = Calc(15, 16, passage - 120).longitude;
  int crossings = 0;
  for (double jd = passage - 120 + 1.0 / 24; jd < passage + 120; jd += 1.0 / 24) {
    const TPos p = Calc(15, 16, jd);
    ASSERT_EQ(p.result, 0);
    ASSERT_GE(p.longitude, 0.0);
    ASSERT_LT(p.longitude, 360.0);
    const double step = NormRange(p.longitude - previous, -180, 180);
    EXPECT_LT(std::fabs(step), 0.2) << "jump at JD " << jd;
    EXPECT_LT(std::fabs(p.speed), 2.0) << "motion at JD " << jd;
    if (std::fabs(p.longitude - previous) > 180) ++crossings;
    previous = p.longitude;
  }
  EXPECT_GE(crossings, 1);
}

TEST(Ephemeris, HeliocentricSunCodeGivesTheEarth) {
  for (double jd : {2400000.5, 2451545.0, 2500000.5}) {
    const TPos earth = Calc(1, 17, jd);
    const TPos sun = Calc(1, 16, jd);
    ASSERT_EQ(earth.result, 0);
    ASSERT_EQ(sun.result, 0);
    EXPECT_NEAR(std::fabs(NormRange(earth.longitude - sun.longitude, -180, 180)), 180, 1e-9);
    EXPECT_DOUBLE_EQ(earth.distance, sun.distance);
    EXPECT_DOUBLE_EQ(earth.speed, sun.speed);
    EXPECT_DOUBLE_EQ(earth.latitude, -sun.latitude);
  }
}

TEST(Ephemeris, UnservedCodesGiveMinusOneAndWriteNothing) {
  for (int code : {12, 13, 17, 18, 20, 24, 26, 37, 40, 58, 70, 200, -1}) {
    const TPos p = Calc(code, 16, 2451545.0);
    EXPECT_EQ(p.result, -1) << code;
    EXPECT_EQ(p.longitude, -999) << code;
    EXPECT_EQ(p.speed, -999) << code;
    EXPECT_EQ(p.latitude, -999) << code;
    EXPECT_EQ(p.distance, -999) << code;
  }
  const TPos zero = Calc(0, 16, 2451545.0);
  EXPECT_EQ(zero.result, 0);
  EXPECT_EQ(zero.longitude, -999);
}

TEST(Ephemeris, HandsFileAndMinorBodiesToTheirSources) {
  const double jd = 2451545.0;
  const double t = UtToEt(jd);
  const double T = (jd - J2000) / DaysPerCentury;
  const int plain = kHeliocentric | kNoLightTime | kNoNutation;
  struct TSource {
    int code;
    int (*source)(int, double, double&, double&, double&, double&, double&, double&);
    double argument;
  };
  for (const TSource& s : {TSource{6, ReadOuterPlanets, t}, TSource{19, ReadOuterPlanets, t},
                           TSource{29, KeplerBody, T}, TSource{25, KeplerBody, T}, TSource{42, PlanetNode, T},
                           TSource{57, PlanetNode, T}}) {
    double lon, dist, z, dl, dr, dz;
    ASSERT_EQ(s.source(s.code, s.argument, lon, dist, z, dl, dr, dz), 0) << s.code;
    const TPos p = Calc(s.code, plain, jd);
    ASSERT_EQ(p.result, 0) << s.code;
    // (the moment goes through Delta T and back: equal to about 1e-9 days)
    EXPECT_NEAR(ArcSecBetween(p.longitude, Norm360(lon)), 0, 1e-4) << s.code;
    EXPECT_NEAR(p.distance, dist, 1e-9 * dist) << s.code;
    EXPECT_NEAR(p.speed, dl, 1e-9) << s.code;
    // Seen from the Earth the same source gives a different place.
    const TPos geo = Calc(s.code, kMoonMotion, jd);
    ASSERT_EQ(geo.result, 0) << s.code;
    EXPECT_GT(ArcSecBetween(geo.longitude, p.longitude), 1) << s.code;
  }
}

TEST(Ephemeris, FlagBitsSwitchLightTimeAndNutation) {
  const double jd = 2451545.0;
  const TPos full = Calc(1, 16, jd);
  const TPos noLight = Calc(1, 16 | kNoLightTime, jd);
  const TPos noNutation = Calc(1, 16 | kNoNutation, jd);
  // Aberration of the Sun: about 20.5 arc seconds, to smaller longitudes.
  EXPECT_NEAR(NormRange(full.longitude - noLight.longitude, -180, 180) * 3600, -20.5, 0.5);
  // Nutation in longitude on 2000 January 1.5: -13.9 arc seconds.
  EXPECT_NEAR(NormRange(full.longitude - noNutation.longitude, -180, 180) * 3600, -13.9, 0.3);
  // Light time never touches the Moon.
  EXPECT_EQ(Calc(2, 16, jd).longitude, Calc(2, 16 | kNoLightTime, jd).longitude);
}

TEST(Ephemeris, CachesNeverLeakBetweenMomentsAndBodies) {
  const std::vector<std::pair<int, double>> calls = {
      {2, 2451545.0}, {15, 2451545.0}, {2, 2451545.0}, {1, 2451546.3}, {5, 2451545.0},
      {2, 2451545.0001}, {16, 2451545.0}, {3, 2451545.0}, {11, 2400000.5}, {1, 2451545.0}};
  std::vector<TPos> interleaved;
  for (auto [code, jd] : calls) interleaved.push_back(Calc(code, 16, jd));
  for (size_t n = 0; n < calls.size(); ++n) {
    ResetEphemerisCaches();
    const TPos fresh = Calc(calls[n].first, 16, calls[n].second);
    EXPECT_EQ(fresh.longitude, interleaved[n].longitude) << n;
    EXPECT_EQ(fresh.speed, interleaved[n].speed) << n;
    EXPECT_EQ(fresh.latitude, interleaved[n].latitude) << n;
    EXPECT_EQ(fresh.distance, interleaved[n].distance) << n;
  }
}

TEST(Ephemeris, GeocentricFromHeliocentricIsPlaneGeometry) {
  double lon, dist;
  GeocentricFromHeliocentric(0, 1, 90, 1, 0, lon, dist);
  EXPECT_NEAR(lon, 135, 1e-12);
  EXPECT_NEAR(dist, std::sqrt(2.0), 1e-12);
  // A negated Earth distance turns a geocentric position into a heliocentric one.
  GeocentricFromHeliocentric(0, -1, 180, 0.5, 0, lon, dist);
  EXPECT_NEAR(ArcSecBetween(lon, 0), 0, 1e-9);
  EXPECT_NEAR(dist, 0.5, 1e-12);
  // Body and Earth in one line with x = 0: the longitude stays defined; the
  // body's distance includes its height above the ecliptic.
  GeocentricFromHeliocentric(90, 1, 90, 2, 0.1, lon, dist);
  EXPECT_NEAR(lon, 90, 1e-9);
  const double inPlane = std::sqrt(4 - 0.01) - 1;
  EXPECT_NEAR(dist, std::sqrt(inPlane * inPlane + 0.01), 1e-12);
}

TEST(Ephemeris, KeplerSolutionConvergesOrIsReported) {
  for (double e : {0.0, 0.0167, 0.2056, 0.6, 0.95}) {
    for (double M : {0.0, 1.0, 90.0, 179.9, 180.0, 270.0, 359.0}) {
      double E = 0;
      ASSERT_TRUE(SolveKepler(3e-7, e, M, E)) << e << " " << M;
      EXPECT_NEAR(E - e * std::sin(E), M * DegToRad, 1e-8) << e << " " << M;
    }
  }
  double E = 0;
  EXPECT_FALSE(SolveKepler(3e-7, std::nan(""), 10, E));
  EXPECT_FALSE(SolveKepler(3e-7, 0.1, INFINITY, E));
}

TEST(Ephemeris, UtAndEphemerisTimeRoundTrip) {
  for (double jd : {2305447.5, 2378496.5, 2451545.0, 2469807.5, 2597641.5}) {
    const double t = UtToEt(jd);
    EXPECT_NEAR(t - (jd - kEphemerisDayZero), DeltaT(jd - kEphemerisDayZero), 1e-10);
    EXPECT_NEAR(EtToUt(t), jd, 1e-7) << jd;
  }
}

}  // namespace
