// Primary directions in the sense of a house system: the directed degree,
// with the meridian turned by the arc, stands at the position the point had
// at the birth, measured as each system measures it.
#include "calc/astro/mundane_directions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/astro_math.h"
#include "mundane_reference.h"
#include "sphere_reference.h"

namespace {

using mundane::Equatorial;
using mundane::Position;
using sphere::Deg;
using sphere::Rad;
using sphere::Separation;

struct TSky {
  const char* name;
  double phi;
  double ramc;
  double t;
};

class MundaneDirection : public ::testing::TestWithParam<TMundaneMeasure> {};

// A grid of bodies above and below the horizon, on and off the ecliptic
// (up to the 17 degrees a Pluto or an asteroid reaches), directed by arcs
// either way and past a quarter circle, under a northern and a southern sky.
TEST_P(MundaneDirection, DirectedDegreeStandsWhereThePointStoodAtTheBirth) {
  const TMundaneMeasure m = GetParam();
  const TSky skies[] = {{"Munich 1975", 48.14, 27.9, -0.248}, {"Sydney 2003", -33.87, 201.5, 0.031},
                        {"Quito 1990", -0.2, 310.0, -0.1}};
  const double longitudes[] = {3, 58, 121, 177.5, 236, 301, 349};
  const double latitudes[] = {0, 5.1, -4.7, 17};
  const double arcs[] = {0, 0.75, 12.5, -21, 47, 95, -130};
  int checked = 0;
  for (const TSky& s : skies)
    for (double lon : longitudes)
      for (double lat : latitudes)
        for (double arc : arcs) {
          const double directed = MundaneDirectedLongitude(m, lon, lat, s.phi, s.ramc, s.t, arc);
          ASSERT_GE(directed, 0);
          ASSERT_LT(directed, 360);
          const double natal = Position(m, Equatorial(lon, lat, s.t), s.phi, s.ramc);
          const double turned = Position(m, Equatorial(directed, 0, s.t), s.phi, s.ramc + arc);
          EXPECT_LT(Separation(turned, natal), 1e-6)
              << s.name << " point " << lon << "/" << lat << " arc " << arc << " directed " << directed;
          if (lat == 0 && arc == 0) { EXPECT_LT(Separation(directed, lon), 1e-9) << s.name << " " << lon; }
          ++checked;
        }
  EXPECT_EQ(checked, 3 * 7 * 4 * 7);
}

INSTANTIATE_TEST_SUITE_P(EverySystem, MundaneDirection,
                         ::testing::Values(TMundaneMeasure::PositionCircle, TMundaneMeasure::HourCircle,
                                           TMundaneMeasure::SemiArc),
                         [](const ::testing::TestParamInfo<TMundaneMeasure>& info) {
                           switch (info.param) {
                             case TMundaneMeasure::PositionCircle: return "CircleOfPosition";
                             case TMundaneMeasure::HourCircle: return "HourCircle";
                             case TMundaneMeasure::SemiArc: return "SemiArc";
                           }
                           return "";
                         });

// The horizon and the meridian are circles of position and lines of equal
// semi-arc share: a degree on an angle of the chart goes to the same angle
// of the turned sky, so the ascendant becomes the ascendant of RAMC + arc
// and the MC the MC; on the hour circle the MC does the same.
TEST(MundaneDirections, AnglesGoToTheAnglesOfTheTurnedSky) {
  const double t = 0.12, ramc = 145, phi = 51.5;
  const double eps = MeanObliquity(t);
  for (double arc : {8.0, 33.0, -17.0}) {
    // The reference geometry takes the mean equator; the directions the true
    // one, which nutation moves by some thousandths of a degree.
    const double turnedAc = sphere::Ascendant(ramc + arc, phi, eps);
    for (TMundaneMeasure m : {TMundaneMeasure::PositionCircle, TMundaneMeasure::SemiArc}) {
      const double ac = sphere::Ascendant(ramc, phi, eps);
      EXPECT_LT(Separation(MundaneDirectedLongitude(m, ac, 0, phi, ramc, t, arc), turnedAc), 0.02) << arc;
    }
    for (TMundaneMeasure m :
         {TMundaneMeasure::PositionCircle, TMundaneMeasure::SemiArc, TMundaneMeasure::HourCircle}) {
      const double mc = sphere::Mc(ramc, eps);
      EXPECT_LT(Separation(MundaneDirectedLongitude(m, mc, 0, phi, ramc, t, arc), sphere::Mc(ramc + arc, eps)), 0.02)
          << arc;
    }
  }
}

TEST(MundaneDirections, SemiArcPositionCountsQuadrantsFromTheRisingPoint) {
  const double phi = 48;
  const double decl = 20;
  const double diurnal = Deg(std::acos(-std::tan(Rad(phi)) * std::tan(Rad(decl))));
  struct {
    double hourAngle;  // west of the upper meridian
    double position;
  } const cases[] = {
      {0, 270},
      {30, 270 - 90 * 30 / diurnal},
      {-45, 270 + 90 * 45 / diurnal},
      {diurnal, 180},
      {180, 90},
      {-diurnal - 10, 90 * 10 / (180 - diurnal)},  // ten degrees before it rises
  };
  const double ramc = 100;
  for (const auto& c : cases)
    EXPECT_NEAR(SemiArcPosition(ramc - c.hourAngle, decl, phi, ramc), c.position, 1e-9) << c.hourAngle;
  // A body that never sets is given the semi-arcs of the equator.
  EXPECT_NEAR(SemiArcPosition(ramc - 45, 60, phi, ramc), 225, 1e-9);
  EXPECT_TRUE(std::isnan(SemiArcPosition(NAN, decl, phi, ramc)));
}

}  // namespace
