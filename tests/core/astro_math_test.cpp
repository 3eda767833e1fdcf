/*
 * Checks the trigonometry, vector, frame-conversion, sidereal-time, folding and house-cusp
 * functions of the library against results obtained another way. Reference formulas built on the
 * standard math functions come first; the tests then feed the same input to both sides, or compare
 * with published and hand-worked numbers. Angles that may fall on either side of the 0/360 seam
 * are compared by their shortest difference, so 359.999 and 0.001 count as close. The tests share
 * constants and pure functions but no changing state.
 */
#include "core/astro_math.h"
#include "core/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
double Rad(double d) { return d * kPi / 180; }
double Deg(double r) { return r * 180 / kPi; }

// Smallest difference of two angles, in degrees.
double AngleDiff(double a, double b)
{
  // 350 and 10 first differ by 340, which becomes 20. A NaN passes through and makes the
  // surrounding EXPECT_NEAR fail.
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// Textbook spherical formulas, written independently of the library.
void RefEclToEqu(double lon, double lat, double eps, double& ra, double& dec)
{
  double l = Rad(lon), b = Rad(lat), e = Rad(eps);
  dec = Deg(std::asin(std::sin(b) * std::cos(e) + std::cos(b) * std::sin(e) * std::sin(l)));
  // Both arguments are divided by cos b, which is positive and so keeps the quadrant. The tangent
  // grows without bound towards latitude ±90, so callers must stay off the poles.
  ra = Deg(std::atan2(std::sin(l) * std::cos(e) - std::tan(b) * std::sin(e), std::cos(l)));
  if (ra < 0)
    ra += 360;
}

void RefEquToEcl(double ra, double dec, double eps, double& lon, double& lat)
{
  double a = Rad(ra), d = Rad(dec), e = Rad(eps);
  lat = Deg(std::asin(std::sin(d) * std::cos(e) - std::cos(d) * std::sin(e) * std::sin(a)));
  lon = Deg(std::atan2(std::sin(a) * std::cos(e) + std::tan(d) * std::sin(e), std::cos(a)));
  if (lon < 0)
    lon += 360;
}

// Altitude of an ecliptic point (latitude 0) for a sidereal time and a place,
// and the sine of its hour angle (negative in the east).
double RefAltitude(double lon, double ramc, double phi, double eps, double* sinHourAngle = nullptr)
{
  double ra, dec;
  RefEclToEqu(lon, 0, eps, ra, dec);
  double h = Rad(ramc - ra);
  if (sinHourAngle)
    *sinHourAngle = std::sin(h);
  double p = Rad(phi), d = Rad(dec);
  return Deg(std::asin(std::sin(p) * std::sin(d) + std::cos(p) * std::cos(d) * std::cos(h)));
}

// The ecliptic point on the eastern horizon, found by scanning and bisection.
double RefAscendant(double ramc, double phi, double eps)
{
  const int steps = 3600;
  for (int i = 0; i < steps; ++i) {
    double a = i * 360.0 / steps, b = (i + 1) * 360.0 / steps;
    double sa, sb;
    double fa = RefAltitude(a, ramc, phi, eps, &sa);
    double fb = RefAltitude(b, ramc, phi, eps, &sb);
    // A usable step has its ends on different sides of the horizon and starts in the east, which
    // drops the setting point. Zero altitude counts as below, so a grid point exactly on the
    // horizon gives one bracket, not two.
    if ((fa <= 0) == (fb <= 0) || sa >= 0)
      continue;
    for (int k = 0; k < 200; ++k) {
      double m = (a + b) / 2;
      double fm = RefAltitude(m, ramc, phi, eps);
      // The end on the midpoint's side is replaced, which keeps the crossing between a and b.
      if ((fm <= 0) == (fa <= 0)) {
        a = m;
        fa = fm;
      } else
        b = m;
    }
    return (a + b) / 2;
  }
  // Without an eastern crossing the NaN makes the caller's comparison fail.
  return std::numeric_limits<double>::quiet_NaN();
}

// The cusp formula exactly as it is usually printed, singular at H = 90, 270.
double LiteralCuspFromPole(double h, double e, double pole)
{
  // In doubles cos 90° is about 6e-17, not zero, so H = 90 gives a wrong number instead of an
  // error. For e = 23.44 and pole 43.9, m rounds to 90, the tan-cos product becomes 1 instead of
  // about 1.04, and the result is 111.7 instead of 110.94.
  double m = Deg(std::atan(std::tan(Rad(pole)) / std::cos(Rad(h))));
  double c = Deg(std::atan(std::tan(Rad(h)) * std::cos(Rad(m)) / std::cos(Rad(m + e))));
  // The arc tangent yields -90 to 90; the two steps lift it into the half circle that holds H. For
  // H = 210, e = 23.44 and pole 0 it is 32.18, and the negative sine of H makes that 212.18.
  if (c < 0)
    c += 180;
  if (std::sin(Rad(h)) < 0)
    c += 180;
  return c;
}

} // namespace

TEST(AstroMathTrig, ArcFunctionsCoverTheirRangesAndSpecialPoints)
{
  // The row with y = -0.0 asks for +180, whereas std::atan2 returns minus pi there. The first row
  // fixes the direction of a zero vector at 0.
  struct Case { double y, x, expected; } atan2Cases[] = {
    {0, 0, 0}, {0, -1, 180}, {-1, 0, -90}, {1, 0, 90}, {0, 1, 0},
    {1, 1, 45}, {1, -1, 135}, {-1, -1, -135}, {-1, 1, -45}, {-0.0, -1, 180},
    {std::sqrt(3.0), 1, 60}, {1, -std::sqrt(3.0), 150},
  };
  for (const auto& c : atan2Cases)
    EXPECT_NEAR(ArcTan2Deg(c.y, c.x), c.expected, 1e-12) << c.y << ", " << c.x;

  // 0.0625 is a power of two, so the sums are exact and the last argument is 1 itself, still
  // inside the domain of both functions.
  for (double x = -1; x <= 1.0000001; x += 0.0625) {
    EXPECT_NEAR(ArcSinDeg(x), Deg(std::asin(x)), 1e-11) << x;
    EXPECT_NEAR(ArcCosDeg(x), Deg(std::acos(x)), 1e-11) << x;
  }
  EXPECT_DOUBLE_EQ(ArcSinDeg(1), 90);
  EXPECT_DOUBLE_EQ(ArcSinDeg(-1), -90);
  EXPECT_DOUBLE_EQ(ArcCosDeg(-1), 180);
  EXPECT_DOUBLE_EQ(ArcCosDeg(1), 0);
  EXPECT_NEAR(ArcSinDeg(5e-8), Deg(5e-8), 1e-15);
  EXPECT_NEAR(TanDeg(45), 1, 1e-14);
  EXPECT_NEAR(SinDeg(30), 0.5, 1e-14);
  EXPECT_NEAR(CosDeg(60), 0.5, 1e-14);
  EXPECT_DOUBLE_EQ(FracPart(-2.75), -0.75);
  EXPECT_DOUBLE_EQ(FracPart(2.75), 0.75);
}

TEST(AstroMathErrors, DomainErrorsRaiseInsteadOfGivingNaN)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each call is wrapped in a function so that it runs inside EXPECT_THROW, not while the table is
  // built. The integer range 3 to 2 has length zero, and 1e200 squared exceeds the largest double,
  // about 1.8e308.
  struct Case { const char* what; std::function<double()> call; } cases[] = {
    {"arc sine above 1", [] { return ArcSinDeg(1.0000001); }},
    {"arc sine below -1", [] { return ArcSinDeg(-2); }},
    {"arc cosine outside", [] { return ArcCosDeg(-1.5); }},
    {"arc sine of NaN", [=] { return ArcSinDeg(nan); }},
    {"longitude from zero cosine", [] { return RaToLongitudeCos(30, 0); }},
    {"mean of zero angles", [] { return CompositeMeanAngle(0, 10, 20); }},
    {"empty integer range", [] { return double(WrapInt(5, 3, 2)); }},
    {"folding infinity", [=] { return Norm360(inf); }},
    {"folding NaN", [=] { return NormRange(nan, -180, 180); }},
    {"sine of infinity", [=] { return SinDeg(inf); }},
    {"overflowing vector length", [] { return VectorLength({1e200, 1e200, 0}); }},
  };
  for (const auto& c : cases)
    EXPECT_THROW(c.call(), EMathError) << c.what;
}

TEST(AstroMathErrors, MathErrorIsAProgramException)
{
  try {
    ArcCosDeg(3);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(dynamic_cast<const EMathError*>(&e), nullptr);
  }
}

TEST(AstroMathVectors, PolarCartesianRoundTripAndProducts)
{
  double x, y, z, r, lat, lon;
  PolarToCartesian(2, 30, 120, x, y, z);
  EXPECT_NEAR(x, 2 * std::cos(Rad(30)) * std::cos(Rad(120)), 1e-14);
  EXPECT_NEAR(z, 1, 1e-14);
  CartesianToPolar(x, y, z, r, lat, lon);
  EXPECT_NEAR(r, 2, 1e-14);
  EXPECT_NEAR(lat, 30, 1e-12);
  EXPECT_NEAR(lon, 120, 1e-12);

  CartesianToPolar(0, -1, 0, r, lat, lon);
  EXPECT_DOUBLE_EQ(lon, 270);
  CartesianToPolar(-1, 0, 0, r, lat, lon);
  EXPECT_DOUBLE_EQ(lon, 180);
  // A longitude a hair below zero stays in [0, 360).
  CartesianToPolar(1, -1e-300, 0, r, lat, lon);
  // The raw angle is about -6e-299 degrees; adding 360 rounds to exactly 360, which the half-open
  // range excludes.
  EXPECT_GE(lon, 0);
  EXPECT_LT(lon, 360);
  CartesianToPolar(0, 0, -3, r, lat, lon);
  EXPECT_DOUBLE_EQ(lat, -90);

  // Longitude comes before latitude here.
  double sx = 1, sy = 0, sz = 0;
  // The unit vector at longitude 90 turns (1, 0, 0) into (1, 1, 0). With the angles exchanged the
  // sum would be (1, 0, 1).
  AddPolarToVector(1, 90, 0, sx, sy, sz);
  EXPECT_NEAR(sx, 1, 1e-14);
  EXPECT_NEAR(sy, 1, 1e-14);
  EXPECT_NEAR(sz, 0, 1e-14);

  TVector a{1, 0, 0}, b{0, 1, 0}, c;
  CrossProduct(a, b, c);
  EXPECT_DOUBLE_EQ(c.z, 1);
  // Stored component by component, a.x would already be 0 when z is formed from it, and z would be
  // 0 instead of 1. The result must be complete before it is stored.
  CrossProduct(a, b, a);  // the result may overwrite an argument
  EXPECT_DOUBLE_EQ(a.x, 0);
  EXPECT_DOUBLE_EQ(a.z, 1);
  TVector v{3, 4, 12};
  EXPECT_DOUBLE_EQ(VectorLength(v), 13);
  EXPECT_DOUBLE_EQ(DotProduct(v, TVector{1, 1, 1}), 19);
  ScaleVector(v, -2);
  EXPECT_DOUBLE_EQ(v.y, -8);
}

TEST(AstroMathConversions, MeanObliquityMatchesPublishedValues)
{
  EXPECT_NEAR(MeanObliquity(0), 23.4392911, 1e-7);
  // 1987 April 10, 0h TD: 23°26'27.407" (Meeus, Astronomical Algorithms, ex. 22.a).
  EXPECT_NEAR(MeanObliquity(JulianCenturies(2446895.5)), 23 + 26.0 / 60 + 27.407 / 3600, 2e-7);
  EXPECT_DOUBLE_EQ(JulianCenturies(2451545 + 36525), 1);
}

TEST(AstroMathConversions, EclipticEquatorialMatchesSphericalFormulas)
{
  const double T = 0.17;
  const double eps = MeanObliquity(T);
  for (double lon = 5; lon < 360; lon += 37)
    for (double lat : {-60.0, -5.0, 0.0, 12.5, 80.0}) {
      double ra, dec, rra, rdec;
      EclipticToRaDecl(lon, lat, T, ra, dec);
      RefEclToEqu(lon, lat, eps, rra, rdec);
      EXPECT_NEAR(AngleDiff(ra, rra), 0, 1e-10) << lon << " " << lat;
      EXPECT_NEAR(dec, rdec, 1e-10);
      EXPECT_GE(ra, 0);
      EXPECT_LT(ra, 360);

      double l2, b2, rl, rb;
      RaDeclToEcliptic(ra, dec, T, l2, b2);
      RefEquToEcl(ra, dec, eps, rl, rb);
      EXPECT_NEAR(AngleDiff(l2, lon), 0, 1e-10);
      EXPECT_NEAR(b2, lat, 1e-10);
      EXPECT_NEAR(AngleDiff(l2, rl), 0, 1e-10);
    }
}

TEST(AstroMathConversions, NutationMatchesPublishedExample)
{
  // 1987 April 10, 0h TD: nutation in longitude -3.788", in obliquity +9.443"
  // (Meeus, ex. 22.a). The short series is good to about half an arc second.
  const double T = JulianCenturies(2446895.5);
  // (1, 0, 0) points to the equinox, which the ecliptic and equatorial frames share, so it needs
  // no conversion before nutation is applied in the equatorial frame.
  double x = 1, y = 0, z = 0, r, lat, lon;
  ApplyNutation(x, y, z, T);
  EquatorialToEcliptic(x, y, z, T);
  CartesianToPolar(x, y, z, r, lat, lon);
  EXPECT_NEAR(NormRange(lon, -180, 180) * 3600, -3.788, 0.5);

  // The ecliptic point at 90° is lifted off the mean ecliptic by the nutation
  // in obliquity.
  PolarToCartesian(1, 0, 90, x, y, z);
  // At 90° the frames differ, so the point goes to the equator before nutation and back
  // afterwards. The equinox could not show this part, since a turn about the x axis leaves it in
  // place.
  EclipticToEquatorial(x, y, z, T);
  ApplyNutation(x, y, z, T);
  EquatorialToEcliptic(x, y, z, T);
  CartesianToPolar(x, y, z, r, lat, lon);
  EXPECT_NEAR(lat * 3600, 9.443, 0.3);
}

TEST(AstroMathConversions, HorizonMatchesHourAngleFormulas)
{
  const double T = -0.05;
  for (double lon : {10.0, 100.0, 200.0, 333.0})
    for (double phi : {-33.9, 0.0, 48.1, 65.0})
      for (double ramc : {0.0, 77.0, 250.0}) {
        double az, alt, ra, dec;
        EclipticToHorizon(lon, 2, 1, ramc, phi, T, az, alt);
        // The reference starts from the library's own apparent right ascension and declination, so
        // the comparison covers just the turn from equator to horizon.
        EclipticToApparentRaDecl(lon, 2, 1, T, ra, dec);
        double h = Rad(ramc - ra), p = Rad(phi), d = Rad(dec);
        double refAlt =
          Deg(std::asin(std::sin(p) * std::sin(d) + std::cos(p) * std::cos(d) * std::cos(h)));
        // Azimuth counts from south through west: a body on the equator at hour angle 90° gets 90,
        // and one culminating south of the zenith gets 0.
        double refAz =
          Deg(std::atan2(std::sin(h), std::cos(h) * std::sin(p) - std::tan(d) * std::cos(p)));
        EXPECT_NEAR(alt, refAlt, 1e-10) << lon << " " << phi << " " << ramc;
        EXPECT_NEAR(AngleDiff(az, refAz), 0, 1e-9);
        EXPECT_GE(az, 0);
        EXPECT_LT(az, 360);
      }
}

// The second argument is universal time in hours and the result is in degrees, so dividing by 15
// gives hours.
TEST(AstroMathTime, SiderealTimeMatchesPublishedValues)
{
  // 2000 January 1, 12h UT: 18.697375 h.
  EXPECT_NEAR(SiderealTime(2451545.0, 12) / 15, 18.697375, 2e-6);
  // 1987 April 10, 0h UT: 13h 10m 46.3668s (Meeus, ex. 12.a).
  EXPECT_NEAR(SiderealTime(2446895.5, 0) / 15, 13 + 10.0 / 60 + 46.3668 / 3600, 1e-5);
  EXPECT_NEAR(SiderealTime(2445700.5, 0), 15 * 6.656306, 1e-9);
}

TEST(AstroMathTime, AnyJulianDayOfACivilDayGivesTheSameDayTerm)
{
  // Civil days begin where the Julian day ends in .5. The negative days test rounding down:
  // -1000.25 belongs to the day begun at -1000.5, and cutting towards zero would pick a neighbour.
  for (double day0 : {2445700.5, 2451544.5, 100.5, -0.5, -1000.5, -196000.5}) {
    double ref = SiderealTime(day0, 6);
    for (double f : {0.0, 0.25, 0.5, 0.999})
      EXPECT_NEAR(AngleDiff(SiderealTime(day0 + f, 6), ref), 0, 1e-9) << day0 << " + " << f;
    // The next day advances by the daily term alone.
    EXPECT_NEAR(AngleDiff(SiderealTime(day0 + 1, 6), Norm360(ref + 15 * 0.0657098242)), 0, 1e-8)
      << day0;
  }
}

TEST(AstroMathFolding, FoldsIntoHalfOpenRanges)
{
  // The upper bound folds to the lower one, as 180 to -180. Adding 360 to -1e-20 rounds to 360, so
  // the answer must be 0. Equal bounds span nothing, and the value comes back unchanged.
  struct Case { double x, lo, hi, expected; } cases[] = {
    {-30, 0, 360, 330}, {720, 0, 360, 0}, {360, 0, 360, 0}, {359.5, 0, 360, 359.5},
    {-1e-20, 0, 360, 0}, {190, -180, 180, -170}, {180, -180, 180, -180},
    {-180, -180, 180, -180}, {100, -90, 90, -80}, {-725, 0, 360, 355}, {7.25, 5, 5, 7.25},
  };
  for (const auto& c : cases) {
    double r = NormRange(c.x, c.lo, c.hi);
    EXPECT_NEAR(r, c.expected, 1e-12) << c.x << " in [" << c.lo << ", " << c.hi << ")";
    if (c.hi != c.lo) {
      EXPECT_GE(r, c.lo);
      EXPECT_LT(r, c.hi);
    }
  }
  // Doubles just below 360 lie about 5.7e-14 apart, so this run passes from offsets that survive
  // adding 360 to ones that vanish in rounding.
  for (double x = -1e-12; x > -1e-17; x /= 3) {
    double r = Norm360(x);
    EXPECT_LT(r, 360) << x;
    EXPECT_GE(r, 0) << x;
  }
  EXPECT_NEAR(AddAngles360(350, 20), 10, 1e-12);
}

// Exact equality is meant: a needless shift by 360 could cost the last bits, and a value a hair
// under 330 would count in the sign before.
TEST(AstroMathFolding, LeavesValuesInRangeExactlyAsTheyAre)
{
  // Sign boundaries must stay on their sign: 330 is the first degree of Pisces.
  for (double x : {0.0, 30.0, 330.0, 359.99999999, 123.456789})
    EXPECT_EQ(Norm360(x), x) << x;
  EXPECT_EQ(NormRange(-180, -180, 180), -180);
  EXPECT_EQ(NormRange(89.5, -90, 90), 89.5);
}

TEST(AstroMathFolding, WrapsIntegersCyclically)
{
  // Both ends belong to the range, so 1 to 12 has period 12: -11 becomes 1, and 0 becomes 12.
  struct Case { int n, first, last, expected; } cases[] = {
    {0, 1, 12, 12}, {13, 1, 12, 1}, {-11, 1, 12, 1}, {12, 1, 12, 12}, {25, 1, 12, 1},
    {-12, 1, 12, 12}, {7, 0, 6, 0}, {-1, 0, 6, 6}, {5, 5, 5, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrapInt(c.n, c.first, c.last), c.expected) << c.n;
  EXPECT_EQ(Wrap1To12(0), 12);
  EXPECT_EQ(Wrap1To12(14), 2);
}

TEST(AstroMathAngles, ScaleTanAngleKeepsQuadrant)
{
  for (double k : {0.3, 0.9, 1.0, 1.09, 5.0}) {
    EXPECT_DOUBLE_EQ(ScaleTanAngle(90, k), 90);
    EXPECT_DOUBLE_EQ(ScaleTanAngle(270, k), 270);
    for (double a = 0.5; a < 360; a += 13) {
      if (std::fabs(std::fmod(a, 90.0)) < 1e-9)
        continue;
      // A positive k changes neither sign, so scaling just the sine keeps the quadrant.
      double ref = Deg(std::atan2(std::sin(Rad(a)) * k, std::cos(Rad(a))));
      EXPECT_NEAR(AngleDiff(ScaleTanAngle(a, k), ref), 0, 1e-10) << a << " " << k;
      EXPECT_NEAR(AngleDiff(ScaleTanAngle(a - 720, k), ref), 0, 1e-10);
    }
  }
  EXPECT_DOUBLE_EQ(ScaleTanAngle(-90, 0.9), 270);
  EXPECT_NEAR(AngleDiff(ScaleTanAngle(360, 0.9), 0), 0, 1e-9);
}

TEST(AstroMathAngles, LongitudeFromRightAscension)
{
  EXPECT_NEAR(RaToLongitude(30, 23.44), 32.18, 0.005);
  for (double ra = 1; ra < 360; ra += 29) {
    double lon, lat;
    RefEquToEcl(ra, 0, 23.44, lon, lat);  // ecliptic point whose RA is ra
    double ecRa, ecDec;
    RefEclToEqu(RaToLongitude(ra, 23.44), 0, 23.44, ecRa, ecDec);
    EXPECT_NEAR(AngleDiff(ecRa, ra), 0, 1e-9) << ra;
    EXPECT_NEAR(AngleDiff(RaToLongitudeCos(ra, std::cos(Rad(23.44))), RaToLongitude(ra, 23.44)),
                0, 1e-10);
  }
}

TEST(AstroMathAngles, AscendantIsTheEclipticPointRisingInTheEast)
{
  // By hand: cos 30° = 0.866 over -(sin 30° cos 23.44° + tan 48° sin 23.44°) = -0.9005 lies in the
  // second quadrant, giving 180 - 43.88 = 136.12.
  EXPECT_NEAR(AscendantFromRamc(30, 48, 23.44), 136.12, 0.005);
  // Where the quotient's divisor vanishes the ascendant is its limit value:
  // RAMC 0 on the equator, or with the ecliptic in the equator.
  const struct { double ramc, phi, e, asc; } limits[] = {
    {0, 0, 23.44, 90}, {0, 48, 0, 90}, {180, 0, 0, 270}, {0, -35, 0, 90},
  };
  for (const auto& l : limits) {
    EXPECT_NEAR(AngleDiff(AscendantFromRamc(l.ramc, l.phi, l.e), l.asc), 0, 1e-9) << l.ramc << " " << l.phi;
    EXPECT_NEAR(AngleDiff(AscendantFromRamc(l.ramc + 1e-7, l.phi, l.e), l.asc), 0, 1e-5) << "next to it";
  }
  // Beyond the polar circles too, where the MC may culminate below the
  // horizon and the quotient then points to the western meeting point.
  for (double phi : {-89.0, -75.0, -55.0, -20.0, 0.0, 35.0, 48.0, 60.0, 66.0, 69.65, 75.0, 89.0})
    for (double ramc = 3; ramc < 360; ramc += 31) {
      double asc = AscendantFromRamc(ramc, phi, 23.44);
      EXPECT_GE(asc, 0);
      EXPECT_LT(asc, 360);
      EXPECT_NEAR(AngleDiff(asc, RefAscendant(ramc, phi, 23.44)), 0, 1e-8)
        << "RAMC " << ramc << " latitude " << phi;
    }
}

TEST(AstroMathAngles, CuspFromPoleIsRegularAtRightAngles)
{
  // Regiomontanus cusp 12 at RAMC 30, latitude 48: H = RAMC + 60 = 90 and the
  // pole of the house circle. The printed formula divides by cos 90° there.
  const double e = 23.44;
  const double pole12 = Deg(std::atan(std::tan(Rad(48)) * std::sin(Rad(60))));
  const double cusp12 = CuspFromPole(90, e, pole12);
  EXPECT_NEAR(cusp12, 110.937, 0.0005);
  // The cusp is the ascendant of a place whose latitude is the pole and whose RAMC is H - 90, here
  // 0. This reference has no singularity at H = 90.
  EXPECT_NEAR(cusp12, RefAscendant(0, pole12, e), 1e-8);
  EXPECT_GT(AngleDiff(LiteralCuspFromPole(90, e, pole12), cusp12), 0.5);

  for (double h : {90.0, 270.0, 89.9999999, 270.0000001})
    for (double pole : {-50.0, 0.0, 20.0, 41.0, 60.0})
      EXPECT_NEAR(AngleDiff(CuspFromPole(h, e, pole), RefAscendant(h - 90, pole, e)), 0, 1e-7)
        << "H " << h << " pole " << pole;
}

TEST(AstroMathAngles, CuspFromPoleEqualsPrintedFormulaAwayFromRightAngles)
{
  for (double e : {23.44, 23.5})
    for (double pole = -60; pole <= 60; pole += 7.5)
      for (double h = 0.25; h < 360; h += 3.7) {
        if (std::fabs(std::cos(Rad(h))) < 1e-3)
          continue;
        double c = CuspFromPole(h, e, pole);
        EXPECT_NEAR(AngleDiff(c, LiteralCuspFromPole(h, e, pole)), 0, 1e-9)
          << "H " << h << " pole " << pole;
        EXPECT_GE(c, 0);
        EXPECT_LT(c, 360);
      }
  // Pole 0 is the meridian circle: the longitude of that right ascension.
  EXPECT_NEAR(CuspFromPole(30, 23.44, 0), RaToLongitude(30, 23.44), 1e-10);
}

TEST(AstroMathAngles, MundanePositionDividesTheSemiArcs)
{
  const double T = 0.1, phi = 48, ramc = 40;
  const double e = MeanObliquity(T);
  const double asc = AscendantFromRamc(ramc, phi, e);
  const double mc = RaToLongitude(ramc, e);
  // Positions run from 0 at the ascendant through 90 at the lower meridian and 180 at the
  // descendant to 270 at the MC. Rounding can leave the first just under 360, hence the angular
  // comparison.
  EXPECT_NEAR(AngleDiff(MundanePosition(asc, 0, phi, ramc, T), 0), 0, 1e-8);
  EXPECT_NEAR(MundanePosition(mc, 0, phi, ramc, T), 270, 1e-8);
  EXPECT_NEAR(MundanePosition(Norm360(asc + 180), 0, phi, ramc, T), 180, 1e-8);
  EXPECT_NEAR(MundanePosition(Norm360(mc + 180), 0, phi, ramc, T), 90, 1e-8);

  // A body halfway along its diurnal semi-arc from rising to culmination, and
  // halfway along its nocturnal semi-arc from lower culmination to rising.
  const double dec = 15;
  const double semiArc = Deg(std::acos(-std::tan(Rad(phi)) * std::tan(Rad(dec))));
  // The semi-arc is about 107.3°. At hour angle -53.7 the body is midway between 360 and 270,
  // hence 315; at -143.7 it is midway between lower culmination at -180 and rising at -107.3,
  // hence 45.
  struct Case { double hourAngle, expected; } cases[] = {
    {-semiArc / 2, 315}, {semiArc / 2, 225}, {-(180 + semiArc) / 2, 45}, {0, 270},
  };
  for (const auto& c : cases) {
    double lon, lat;
    RefEquToEcl(Norm360(ramc - c.hourAngle), dec, e, lon, lat);
    EXPECT_NEAR(MundanePosition(lon, lat, phi, ramc, T), c.expected, 1e-8) << c.hourAngle;
  }

  // Circumpolar: the semi-arc counts as zero and nothing divides by zero.
  double lon, lat;
  // tan 60° tan 70° is about 4.76, outside the domain of the arc cosine, because declination 70
  // never sets at latitude 60.
  RefEquToEcl(Norm360(ramc + 90), 70, e, lon, lat);
  EXPECT_NEAR(MundanePosition(lon, lat, 60, ramc, T), 135, 1e-8);
}

TEST(AstroMathAngles, CompositeMeanTakesTheShorterArc)
{
  // The count includes the new angle, which moves the running mean by the shorter difference
  // divided by n. In the last row 200 lies 160 back from 0, and -160 / 4 = -40 gives 320.
  struct Case { int n; double mean, angle, expected; } cases[] = {
    {1, 123, 77, 77}, {2, 350, 10, 0}, {2, 10, 350, 0}, {2, 100, 200, 150},
    {3, 0, 30, 10}, {3, 350, 320, 340}, {4, 0, 200, 320},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(AngleDiff(CompositeMeanAngle(c.n, c.mean, c.angle), c.expected), 0, 1e-10)
      << c.n << " " << c.mean << " " << c.angle;
}
