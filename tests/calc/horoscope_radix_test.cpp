// A radix horoscope for known births: every point of the planet table, the
// axes and the cusps, against the reference positions and independent
// house formulas.

#include <cmath>
#include <iomanip>
#include <map>

#include <gtest/gtest.h>

#include "calc/astro/ephemeris.h"
#include "core/astro_math.h"
#include "tests/calc/horoscope_fixture.h"
#include "tests/calc/astro/reference_positions.h"
#include "tests/calc/astro/sphere_reference.h"

namespace {

double Diff(double a, double b) { return std::fabs(NormRange(a - b, -180, 180)); }

double LongitudeOfRa(double ra, double e) {
  return Norm360(std::atan2(SinDeg(ra), CosDeg(ra) * CosDeg(e)) * RadToDeg);
}

// Placidus cusp from its share of the semi-arc, by the classic iteration on
// the right ascension of the cusp.
double PlacidusCusp(double ramc, double e, double phi, int cusp) {
  double ra = ramc + 30.0;
  double lon = 0;
  for (int i = 0; i < 50; ++i) {
    lon = LongitudeOfRa(ra, e);
    const double decl = std::asin(SinDeg(e) * SinDeg(lon)) * RadToDeg;
    const double ad = std::asin(TanDeg(phi) * TanDeg(decl)) * RadToDeg;
    switch (cusp) {
      case 11: ra = ramc + (90 + ad) / 3; break;
      case 12: ra = ramc + 2 * (90 + ad) / 3; break;
      case 2: ra = ramc + 180 - 2 * (90 - ad) / 3; break;
      case 3: ra = ramc + 180 - (90 - ad) / 3; break;
    }
  }
  return lon;
}

struct TBirth {
  const char* name;
  double jdTT;  // a moment of the reference table
  double longitude, latitude;
};

void PrintTo(const TBirth& b, std::ostream* os) {
  *os << std::fixed << std::setprecision(4) << "JD " << b.jdTT << " TT at " << b.longitude << " E "
      << b.latitude << " N";
}

class RadixBirths : public HoroscopeTest, public ::testing::WithParamInterface<TBirth> {};

// Largest deviations allowed per code, in degrees: the ephemeris' own accuracy
// with room; the asteroids go through the conversion to geocentric positions.
double ToleranceOf(int code) {
  if (code >= 20 && code <= 23) return 0.01;
  if (code == 11 || code == 15) return 0.01;
  return 0.003;
}

TEST_P(RadixBirths, EveryPointAxisAndCuspMatchesTheReference) {
  const TBirth& b = GetParam();
  const double jdUt = EtToUt(b.jdTT - kEphemerisDayZero);
  auto h = Radix(jdUt, b.longitude, b.latitude);

  std::map<int, int> positionOfCode;
  for (int p = 0; p < 40; ++p) positionOfCode[settings_.PointTable[p]] = p;

  int compared = 0;
  for (const TReferencePosition& r : LoadReferencePositions()) {
    if (r.frame != 'G' || std::fabs(r.jdTT - b.jdTT) > 1e-6) continue;
    ASSERT_TRUE(positionOfCode.count(r.code)) << r.code;
    const int p = positionOfCode[r.code];
    ASSERT_TRUE(h->IsPointSelected(p)) << "code " << r.code << " switched off";
    EXPECT_LE(Diff(h->PlanetLongitude(p), r.longitude), ToleranceOf(r.code)) << b.name << " code " << r.code;
    ++compared;
  }
  EXPECT_GE(compared, 17);

  // Points that follow from others.
  EXPECT_NEAR(Diff(h->PlanetLongitude(25), h->PlanetLongitude(1) + 180), 0, 1e-9);  // Earth
  EXPECT_NEAR(Diff(h->PlanetLongitude(14), h->PlanetLongitude(11) + 180), 0, 1e-6);  // south node
  EXPECT_NEAR(Diff(h->PlanetLongitude(16), h->PlanetLongitude(15) + 180), 0, 1e-6);

  // Axes and cusps from the independent formulas.
  const double ramc = Norm360(sphere::MeanSiderealTime(jdUt) + b.longitude);
  const double e = sphere::MeanObliquity(jdUt);
  const double mc = LongitudeOfRa(ramc, e);
  const double ac = Norm360(std::atan2(CosDeg(ramc), -(SinDeg(e) * TanDeg(b.latitude) + CosDeg(e) * SinDeg(ramc))) *
                            RadToDeg);
  const double tol = 0.003;
  EXPECT_LE(Diff(h->PlanetLongitude(12), ac), tol) << b.name;
  EXPECT_LE(Diff(h->PlanetLongitude(13), mc), tol) << b.name;
  EXPECT_LE(Diff(h->HouseCusp(1), ac), tol);
  EXPECT_LE(Diff(h->HouseCusp(10), mc), tol);
  EXPECT_LE(Diff(h->HouseCusp(4), mc + 180), tol);
  EXPECT_LE(Diff(h->HouseCusp(7), ac + 180), tol);
  for (int cusp : {11, 12, 2, 3}) {
    const double expected = PlacidusCusp(ramc, e, b.latitude, cusp);
    EXPECT_LE(Diff(h->HouseCusp(cusp), expected), tol) << b.name << " cusp " << cusp;
    EXPECT_LE(Diff(h->HouseCusp(cusp > 6 ? cusp - 6 : cusp + 6), expected + 180), tol);
  }
  // The cusp points of the table carry the cusps.
  EXPECT_DOUBLE_EQ(h->PlanetLongitude(26), h->HouseCusp(2));
  EXPECT_DOUBLE_EQ(h->PlanetLongitude(27), h->HouseCusp(3));
  EXPECT_DOUBLE_EQ(h->PlanetLongitude(28), h->HouseCusp(11));
  EXPECT_DOUBLE_EQ(h->PlanetLongitude(29), h->HouseCusp(12));

  // Pars Fortuna (code 18 at position 38) by day and by night.
  const double sun = h->PlanetLongitude(1), moon = h->PlanetLongitude(2), asc = h->PlanetLongitude(12);
  const double sign = Norm360(sun - asc) >= 180 ? 1 : -1;
  EXPECT_NEAR(Diff(h->PlanetLongitude(38), asc - (sun - moon) * sign), 0, 1e-9);
  EXPECT_NEAR(Diff(h->PlanetLongitude(39), asc + (sun - moon) * sign), 0, 1e-9);
  // Every other point of the table could be computed and stays selected.
  for (int p = 0; p < 40; ++p) EXPECT_TRUE(h->IsPointSelected(p)) << "position " << p;
}

INSTANTIATE_TEST_SUITE_P(KnownBirths, RadixBirths,
                         ::testing::Values(TBirth{"Munich1950", 2433396.2927, 11.5755, 48.1372},
                                           TBirth{"NewYork1986", 2446636.0497, -74.006, 40.7128},
                                           TBirth{"Sydney1982", 2445002.6356, 151.2093, -33.8688},
                                           TBirth{"Reykjavik2011", 2455706.0494, -21.9426, 64.1466}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
