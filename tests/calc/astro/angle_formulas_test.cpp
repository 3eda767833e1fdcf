#include "calc/astro/angle_formulas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sphere_reference.h"

namespace {

using sphere::Fold;
using sphere::Separation;

struct Place {
  double ramc;
  double phi;
  double eps;
};

constexpr Place kPlaces[] = {
    {30, 48, 23.44}, {200, 52, 23.44}, {300, 10, 23.44}, {120, -35, 23.438}, {250, 66, 23.45}, {5, -60, 23.44},
};

TEST(AngleFormulas, VertexIsTheWesternMeetingOfPrimeVerticalAndEcliptic) {
  EXPECT_NEAR(VertexFromRamc(30, 48, 23.44), 276.62, 0.005);
  EXPECT_NEAR(VertexFromRamc(200, 52, 23.44), 123.61, 0.005);
  EXPECT_NEAR(VertexFromRamc(300, 10, 23.44), 189.31, 0.005);
  for (const Place& p : kPlaces) {
    EXPECT_LT(Separation(VertexFromRamc(p.ramc, p.phi, p.eps), sphere::Vertex(p.ramc, p.phi, p.eps)), 1e-6)
        << p.ramc << " " << p.phi;
  }
}

TEST(AngleFormulas, VertexWithoutObliquityIsNotComputable) {
  EXPECT_EQ(VertexFromRamc(30, 48, 0), -1);
  EXPECT_EQ(VertexFromRamc(200, -20, 0), -1);
}

TEST(AngleFormulas, CodescendentIsTheAscendantOfTheOppositeMeridian) {
  for (const Place& p : kPlaces) {
    EXPECT_LT(Separation(CodescendentFromRamc(p.ramc, p.phi, p.eps),
                         sphere::Ascendant(p.ramc + 180, p.phi, p.eps)),
              1e-6)
        << p.ramc << " " << p.phi;
  }
}

TEST(AngleFormulas, AscendantFromMcAgreesWithTheHorizon) {
  EXPECT_NEAR(AscendantFromMc(32.181, 48, 30, std::sin(sphere::Rad(23.44))), 136.12, 0.005);
  for (const Place& p : kPlaces) {
    const double mc = sphere::Mc(p.ramc, p.eps);
    EXPECT_LT(Separation(AscendantFromMc(mc, p.phi, p.ramc, std::sin(sphere::Rad(p.eps))),
                         sphere::Ascendant(p.ramc, p.phi, p.eps)),
              1e-6)
        << p.ramc << " " << p.phi;
  }
}

TEST(AngleFormulas, MutationAndSubstancePointsStandOnTheirPoleCircles) {
  // The point is the ascendant, taken opposite, of the circle with the
  // birthplace's pole at oblique ascension H.
  for (const Place& p : kPlaces) {
    const double g = std::tan(sphere::Rad(p.phi)) * std::tan(sphere::Rad(p.eps)) * std::sin(sphere::Rad(p.ramc));
    const double d = sphere::Deg(std::asin(g));
    double mutation = -1;
    double substance = -1;
    ASSERT_TRUE(MutationSubstancePoint(mutation, true, p.ramc, p.eps, p.phi));
    ASSERT_TRUE(MutationSubstancePoint(substance, false, p.ramc, p.eps, p.phi));
    const double hm = p.ramc + 45 - d / 2;
    const double hs = p.ramc + 135 + d / 2;
    EXPECT_LT(Separation(mutation, sphere::Ascendant(hm - 90, p.phi, p.eps) + 180), 1e-6) << p.ramc;
    EXPECT_LT(Separation(substance, sphere::Ascendant(hs - 90, p.phi, p.eps)), 1e-6) << p.ramc;
  }
}

TEST(AngleFormulas, MutationPointDoesNotExistWhereThePoleCircleMissesTheEcliptic) {
  double longitude = 99;
  EXPECT_FALSE(MutationSubstancePoint(longitude, true, 90, 23.44, 70));
  EXPECT_EQ(longitude, 0);
  longitude = 99;
  EXPECT_FALSE(MutationSubstancePoint(longitude, false, 270, 23.44, -75));
  EXPECT_EQ(longitude, 0);
}

TEST(AngleFormulas, HorizonLatitudePutsThePointOnTheHorizon) {
  const struct {
    double lon, lat, ramc;
  } cases[] = {{10, 0, 30}, {100, 3, 200}, {250, -5, 300}, {181, 1.5, 95}};
  const double eps = 23.44;
  for (const auto& c : cases) {
    const double phi = HorizonLatitude(c.lon, c.ramc, eps, c.lat);
    EXPECT_GE(phi, -90);
    EXPECT_LT(phi, 90);
    const sphere::Sky sky(c.ramc, phi);
    EXPECT_NEAR(sphere::Dot(sphere::Ecliptic(c.lon, eps, c.lat), sky.zenith), 0, 1e-9) << c.lon;
  }
}

TEST(AngleFormulas, RightAscensionOffsetAndDeclinationOfEclipticPoints) {
  const struct {
    double lon, lat;
  } cases[] = {{0, 0}, {45, 2}, {135, -4}, {200, 5}, {315, -1}};
  const double eps = 23.44;
  for (const auto& c : cases) {
    const sphere::Vec v = sphere::Ecliptic(c.lon, eps, c.lat);
    const double offset = RaOffsetFromEcliptic(c.lon, 100, eps, c.lat);
    EXPECT_GE(offset, -180);
    EXPECT_LT(offset, 180);
    EXPECT_LT(Separation(offset + 100, sphere::RightAscension(v)), 1e-9) << c.lon;
    EXPECT_NEAR(EclipticToDeclination(c.lon, eps, c.lat), sphere::Declination(v), 1e-9) << c.lon;
  }
}

// Directed points are compared with the mean obliquity of the epoch and
// without nutation, which the formula applies to the body; 0.01 degree
// covers that.
constexpr double kJ2000 = 0;
constexpr double kDirectionTolerance = 0.01;

TEST(AngleFormulas, BodyOnTheMcIsDirectedAlongItsHourCircle) {
  // On the meridian the body's pole is 0: oblique ascension is right ascension.
  const double eps = 23.43929111;
  const double ramc = 40;
  const double mc = sphere::Mc(ramc, eps);
  for (double arc : {0.0, 10.0, 47.5}) {
    const double directed = PrimaryDirectionLongitude(mc, 0, 48, ramc, kJ2000, arc);
    EXPECT_LT(Separation(directed, sphere::LongitudeOfRa(ramc + arc, eps)), kDirectionTolerance) << arc;
  }
}

TEST(AngleFormulas, BodyOnTheAscendantIsDirectedUnderTheBirthplacePole) {
  // On the horizon the body's pole is the geographic latitude: directing by
  // an arc gives the ascendant of the meridian moved by that arc.
  const double eps = 23.43929111;
  const double ramc = 40;
  const double phi = 48;
  const double ac = sphere::Ascendant(ramc, phi, eps);
  for (double arc : {0.0, 12.0, 30.0}) {
    const double directed = PrimaryDirectionLongitude(ac, 0, phi, ramc, kJ2000, arc);
    EXPECT_LT(Separation(directed, sphere::Ascendant(ramc + arc, phi, eps)), kDirectionTolerance) << arc;
  }
}

TEST(AngleFormulas, BodyOnTheEquatorIsDirectedWithoutFailing) {
  // Declination 0 would divide by tan(0); the body is taken just off the
  // equator, so its pole is a right angle.
  for (double ramc : {10.0, 100.0, 200.0, 350.0}) {
    const double directed = PrimaryDirectionLongitude(0, 0, 48, ramc, kJ2000, 20);
    EXPECT_TRUE(std::isfinite(directed)) << ramc;
    EXPECT_GE(directed, 0);
    EXPECT_LT(directed, 360);
  }
}

TEST(AngleFormulas, ZeroArcLeavesTheBodyWhereItIs) {
  // Far north the oblique ascension magnifies the nutation that the body's
  // place carries; 0.03 degree allows for it.
  for (const Place& p : kPlaces) {
    for (double lon : {15.0, 95.0, 170.0, 260.0, 333.0}) {
      EXPECT_LT(Separation(PrimaryDirectionLongitude(lon, 0, p.phi, p.ramc, kJ2000, 0), lon), 0.03)
          << lon << " at " << p.ramc << "/" << p.phi;
    }
  }
}

}  // namespace
