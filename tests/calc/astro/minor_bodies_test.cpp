/*
 * Checks positions of bodies computed from orbital elements, of planetary nodes, and of asteroids
 * read from a data file. Wrappers gather the output parameters of each call into one value, so
 * results for different codes and dates can be compared directly. Expected values come from closed
 * formulas, constants or a CSV table, and daily rates are held against the difference of two calls
 * a day apart. The asteroid tests depend on state that outlives a call, the path resolver and the
 * data last read, so the order of calls matters there.
 */
#include "calc/astro/minor_bodies.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calc/astro/ephemeris_files.h"

namespace {

struct Result {
  int status;
  double longitude, distance, third, longitudeRate, distanceRate, thirdRate;
};

// T counts Julian centuries of 36525 days from J2000, while the rates come back per day.
Result Kepler(int code, double T) {
  Result r{};
  r.status = KeplerBody(code, T, r.longitude, r.distance, r.third, r.longitudeRate, r.distanceRate,
                        r.thirdRate);
  return r;
}

Result Node(int code, double T) {
  Result r{};
  r.status = PlanetNode(code, T, r.longitude, r.distance, r.third, r.longitudeRate, r.distanceRate,
                        r.thirdRate);
  return r;
}

Result Asteroid(int code, double jd) {
  Result r{};
  r.status = CalcAsteroid(code, jd, r.longitude, r.distance, r.third, r.longitudeRate, r.distanceRate,
                          r.thirdRate);
  return r;
}

// The remainder lies within -180 to 180, so 359.9 and 0.1 are 0.2 apart and the result never
// exceeds 180.
double Apart(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

TEST(KeplerBody, CircularBodiesMoveUniformlyFromNodeAndPerihelion) {
  // Apollon to Poseidon: e = 0, i = 0, M = 0 at 1900: K + P + (M1 + K1) t.
  const struct {
    int code;
    double perihelion, motion;
  } cases[] = {{33, 138.0533, 61.0765}, {34, 351.335, 56.98245}, {35, 55.8983, 53.015987},
               {36, 165.5163, 47.03868}};
  for (const auto& c : cases) {
    for (double T : {-1.0, -0.3, 0.0, 0.26}) {
      const Result r = Kepler(c.code, T);
      ASSERT_EQ(0, r.status);
      // The elements count from 1900, a century before T = 0. For code 33 at T = 0, t is 1 and the
      // expected longitude is 138.0533 + 62.4725 = 200.5258.
      const double t = T + 1.0;
      EXPECT_NEAR(0.0, Apart(r.longitude, c.perihelion + (c.motion + 1.396) * t), 1e-9) << c.code;
      EXPECT_NEAR((c.motion + 1.396) / 36525.0, r.longitudeRate, 1e-9) << c.code;
      EXPECT_EQ(0.0, r.third);
    }
  }
}

TEST(KeplerBody, VulcanKeepsItsDailyMotionWhenPassingOppositeItsNode) {
  double previous = Kepler(26, 0.0).longitude;
  for (int step = 1; step <= 400; ++step) {
    // A tenth of a day moves the body 19.3715 / 10 = 1.937 degrees. The 400 steps cover about 775
    // degrees, more than two turns, so the point opposite the node is passed whatever the starting
    // longitude.
    const double T = step * 0.1 / 36525.0;
    const Result r = Kepler(26, T);
    ASSERT_EQ(0, r.status);
    EXPECT_NEAR(707544.124 / 36525.0, r.longitudeRate, 1e-6) << step;
    EXPECT_NEAR(1.937, Apart(r.longitude, previous), 1e-3) << step;
    previous = r.longitude;
  }
}

TEST(KeplerBody, EccentricBodiesStayBetweenPerihelionAndAphelion) {
  const struct {
    int code;
    double a, e;
  } cases[] = {{29, 40.99837, 0.0046}, {30, 50.66744, 0.00245}, {25, 76.0374983, 0.2844}};
  for (const auto& c : cases) {
    for (double T : {-5.0, -1.2, 0.0, 0.7, 3.3}) {
      const Result r = Kepler(c.code, T);
      ASSERT_EQ(0, r.status);
      // For code 29 the bounds are 40.99837 * 0.9954 = 40.8098 and 40.99837 * 1.0046 = 41.1870.
      EXPECT_GE(r.distance, c.a * (1 - c.e) - 1e-9) << c.code;
      EXPECT_LE(r.distance, c.a * (1 + c.e) + 1e-9) << c.code;
      const Result later = Kepler(c.code, T + 1.0 / 36525.0);
      EXPECT_NEAR(later.distance - r.distance, r.distanceRate, 1e-6) << c.code;
      // The remainder keeps the daily step small when the longitude wraps from 360 to 0 between
      // the two calls.
      EXPECT_NEAR(std::remainder(later.longitude - r.longitude, 360.0), r.longitudeRate, 1e-6) << c.code;
    }
  }
  // Cupido's orbit is inclined: it leaves the ecliptic.
  EXPECT_GT(std::fabs(Kepler(29, 0.3).third), 0.01);
}

TEST(KeplerBody, RefusesCodesThatAreNotHypotheticalBodies) {
  // 24 and 37 lie just outside the accepted codes, 27 and 28 in the gap between 26 and 29, and 42
  // is a node code.
  for (int code : {0, 6, 24, 27, 28, 37, 42}) EXPECT_EQ(-1, Kepler(code, 0.0).status) << code;
}

TEST(PlanetNode, NorthNodesAtJ2000MatchTheMeanElements) {
  const double j2000[] = {48.331, 76.680, 49.558, 100.464, 113.666, 74.006, 131.784, 110.299};
  for (int i = 0; i < 8; ++i) {
    const Result north = Node(42 + i, 0.0);
    ASSERT_EQ(0, north.status);
    EXPECT_NEAR(j2000[i], north.longitude, 0.05) << 42 + i;
  }
}

TEST(PlanetNode, SouthNodeIsOppositeWithTheSameDistance) {
  for (int code = 42; code <= 49; ++code) {
    for (double T : {-3.0, 0.0, 0.24}) {
      const Result north = Node(code, T);
      // A south node has the code of its north node plus 8, so 42 to 49 pair with 50 to 57.
      const Result south = Node(code + 8, T);
      ASSERT_EQ(0, south.status);
      EXPECT_NEAR(180.0, Apart(south.longitude, north.longitude), 1e-9) << code;
      EXPECT_EQ(north.distance, south.distance) << code;
      EXPECT_EQ(north.longitudeRate, south.longitudeRate) << code;
      // Two zero distances would also compare equal; this bound rules them out.
      EXPECT_GT(north.distance, 0.3);
      EXPECT_EQ(0.0, south.third);
    }
  }
}

TEST(PlanetNode, OtherCodesGiveZeros) {
  for (int code : {41, 58, 6}) {
    const Result r = Node(code, 0.0);
    EXPECT_EQ(-1, r.status);
    EXPECT_EQ(0.0, r.longitude);
    EXPECT_EQ(0.0, r.distance);
    EXPECT_EQ(0.0, r.longitudeRate);
  }
}

// The resolver is shared by the whole test program, so it is reset on both sides of a test;
// otherwise one test's temporary path would reach the next.
class AsteroidFile : public ::testing::Test {
 protected:
  void SetUp() override { SetEphemerisPathResolver({}); }
  void TearDown() override { SetEphemerisPathResolver({}); }
};

TEST_F(AsteroidFile, InterpolatesWithinAFractionOfAnArcsecond) {
  std::ifstream in(std::string(DALVOS_TEST_DATA) + "/asteroids_offgrid.csv");
  std::string line;
  std::getline(in, line);
  int rows = 0;
  std::map<int, double> worst;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    int code = 0;
    double jd = 0, lon = 0, lat = 0, dist = 0;
    char comma = 0;
    // The columns are code, Julian day, longitude, latitude and distance; the char swallows each
    // separator.
    s >> code >> comma >> jd >> comma >> lon >> comma >> lat >> comma >> dist;
    const Result r = Asteroid(code, jd);
    ASSERT_EQ(0, r.status) << line;
    // Degrees become arcseconds here, so the limit of 0.5 below is about 0.00014 degrees.
    const double error = Apart(r.longitude, lon) * 3600.0;
    worst[code] = std::max(worst[code], error);
    EXPECT_LT(error, 0.5) << line;
    EXPECT_NEAR(lat, r.third, 0.5 / 3600.0) << line;
    EXPECT_NEAR(dist, r.distance, 2e-6) << line;
    EXPECT_GE(r.longitude, 0.0);
    EXPECT_LT(r.longitude, 360.0);
    ++rows;
  }
  // If the table could not be opened the loop would run zero times and check nothing; the row
  // count makes that a failure.
  EXPECT_GT(rows, 150);
  for (const auto& [code, error] : worst) {
    RecordProperty("worst_arcsec_" + std::to_string(code), std::to_string(error));
  }
}

TEST_F(AsteroidFile, DailyMotionMatchesTheChangeOfLongitude) {
  for (int code = 20; code <= 23; ++code) {
    for (double jd : {2400000.5, 2451545.0, 2460310.2}) {
      const Result now = Asteroid(code, jd);
      const Result later = Asteroid(code, jd + 1.0);
      EXPECT_NEAR(std::remainder(later.longitude - now.longitude, 360.0), now.longitudeRate, 2e-4)
          << code << " " << jd;
      EXPECT_EQ(0.0, now.distanceRate);
      EXPECT_EQ(0.0, now.thirdRate);
    }
  }
}

TEST_F(AsteroidFile, DatesOutsideTheRangeAreUnknown) {
  // Both ends of the range belong to it, and one day beyond either end is unknown. NaN must be
  // refused as well, although it compares false with every bound.
  const struct {
    double jd;
    bool known;
  } cases[] = {{2264160.5, true}, {2264159.5, false}, {2488800.5, true}, {2488801.5, false},
               {2488830.0, false}, {std::nan(""), false}};
  for (const auto& c : cases) {
    // The date just past the end stays unknown even right after its
    // neighbour has filled the window.
    Asteroid(21, 2488800.5);
    const Result r = Asteroid(21, c.jd);
    EXPECT_EQ(c.known ? 0 : -1, r.status) << c.jd;
    if (!c.known) {
      EXPECT_EQ(kUnknownAsteroidDistance, r.distance);
      EXPECT_EQ(0.0, r.longitude);
      EXPECT_EQ(0.0, r.third);
      EXPECT_EQ(0.0, r.longitudeRate);
    } else {
      EXPECT_LT(r.distance, 5.0);
    }
  }
  // The date is valid here, so only the codes, one on each side of 20 to 23, can cause the
  // refusal.
  EXPECT_EQ(-1, Asteroid(19, 2451545.0).status);
  EXPECT_EQ(-1, Asteroid(24, 2451545.0).status);
}

TEST_F(AsteroidFile, RequestsWithinOneStepReadTheFileOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.path().toStdString() + "/asteroid.dtx";
  std::filesystem::copy_file(std::string(DALVOS_RESOURCE_DIR) + "/ephemeris/asteroid.dtx", path);
  SetEphemerisPathResolver([&](int id) { return id == kAsteroidFileId ? path : std::string(); });

  const Result first = Asteroid(20, 2451545.0);
  ASSERT_EQ(0, first.status);
  // With the file gone, the calls below can succeed only from data kept in memory, and the first
  // read must have brought in all four asteroids.
  std::filesystem::remove(path);
  // 2451545.0 lies in the step from 2451520.5 to 2451560.5.
  for (int code = 20; code <= 23; ++code) EXPECT_EQ(0, Asteroid(code, 2451560.0).status) << code;
  EXPECT_EQ(first.longitude, Asteroid(20, 2451545.0).longitude);
  // A missing file is no error: the position is unknown.
  const Result missing = Asteroid(20, 2451561.0);
  // 2451561.0 is half a day past the end of the step, so the kept data no longer covers it and the
  // file is needed again.
  EXPECT_EQ(-1, missing.status);
  EXPECT_EQ(kUnknownAsteroidDistance, missing.distance);
}

}  // namespace
