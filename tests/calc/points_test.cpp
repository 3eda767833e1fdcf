// The point classes: code properties, change words, derived values, the
// current-time points and the points that cannot be computed.

#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "calc/points.h"
#include "core/astro_math.h"
#include "horoscope_fixture.h"
#include "tests/calc/astro/speculum_reference.h"
#include "tests/calc/astro/station_moments.h"

namespace {

constexpr double kJd1986 = 2446636.0497;

TEST(PointCodes, FoldingAndGroups) {
  const struct {
    int code, folded, group;
  } cases[] = {{97, 1, 97}, {109, 13, 109}, {110, 1, 110}, {122, 13, 110}, {123, 1, 123},
               {135, 13, 123}, {71, 71, 71}, {91, 91, 71}, {136, 136, 136}, {12, 12, 12}};
  for (const auto& c : cases) {
    EXPECT_EQ(FoldPointCode(c.code), c.folded) << c.code;
    EXPECT_EQ(PointGroup(c.code), c.group) << c.code;
  }
}

TEST(PointCodes, StaticFlags) {
  const struct {
    int code;
    std::uint32_t flags;
  } cases[] = {
      {0, pfHelioPosition | pfZeroPoint},
      {1, pfHelioPosition | pfEphemeris | pfPlanet | pfDailyFile},
      {11, pfEphemeris | pfDailyFile},
      {12, pfEphemeris | pfNeedsPlace},
      {18, pfDerived},
      {24, pfHelioPosition | pfEphemeris},
      {27, pfEphemeris | pfNeedsPlace},
      {38, pfEphemeris | pfNeedsPlace | pfTimePoint | pfCurrentTime},
      {60, pfEphemeris | pfNeedsPlace},
      {80, pfDerived},
      {98, pfHelioPosition | pfEphemeris | pfPlanet | pfDailyFile},
      {137, pfEphemeris | pfNeedsPlace},
      {140, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PointCodeFlags(c.code), c.flags) << c.code;
}

TEST(PointCodes, DependencyAndChangeWords) {
  const struct {
    int code;
    int dependOn;
    bool place, time, auxiliary, current;  // affected by 4, 8, 16, 32
  } cases[] = {
      {1, 1, false, true, false, false},  {12, 2, true, true, false, false}, {58, 2, true, true, false, false},
      {18, 1, true, true, true, true},    {0, 1, false, false, false, false}, {92, 3, true, true, true, true},
      {24, 1, false, true, false, false},
  };
  for (const auto& c : cases) {
    auto p = CreatePoint(static_cast<PointCode>(c.code), nullptr);
    EXPECT_EQ(p->DependOn(), c.dependOn) << c.code;
    EXPECT_EQ(p->AffectedBy(cwBirthPlace), c.place) << c.code;
    EXPECT_EQ(p->AffectedBy(cwBirthTime), c.time) << c.code;
    EXPECT_EQ(p->AffectedBy(cwAuxiliaryTime), c.auxiliary) << c.code;
    EXPECT_EQ(p->AffectedBy(cwCurrentTime), c.current) << c.code;
    EXPECT_TRUE(p->AffectedBy(cwEverything)) << c.code;
  }
}

TEST(PointClasses, OppositesAndHouseNumbers) {
  const struct {
    int code, opposite, house;
  } cases[] = {{1, 70, 0}, {70, 1, 0}, {11, 14, 0}, {15, 16, 0}, {12, 40, 1},
               {41, 13, 4}, {58, 64, 1}, {69, 63, 12}, {5, 0, 0}};
  for (const auto& c : cases) {
    auto p = CreatePoint(static_cast<PointCode>(c.code), nullptr);
    EXPECT_EQ(p->GetOppositeCode(), c.opposite) << c.code;
    if (auto* h = dynamic_cast<CPlanHaus*>(p.get())) {
      EXPECT_EQ(h->HouseNumber(), c.house) << c.code;
    }
  }
  EXPECT_TRUE(CreatePoint(60, nullptr)->IsCuspPoint());
  EXPECT_TRUE(CreatePoint(41, nullptr)->IsAxisPoint());
  EXPECT_NE(dynamic_cast<CPlanDeriv*>(CreatePoint(120, nullptr).get()), nullptr);
}

TEST(PointValues, SpeedInPercentAndDistanceValueAreLimited) {
  const struct {
    int code;
    double speed;
    double percent;
  } cases[] = {{11, -0.053, 46.0}, {1, 0.95, 0.01}, {1, 0.94, 0.0}, {2, 16.0, 100.0}, {19, 0.1, 0.0}};
  for (const auto& c : cases) {
    auto p = CreatePoint(static_cast<PointCode>(c.code), nullptr);
    p->SetSpeed(c.speed);
    EXPECT_NEAR(p->GetSpeedPercent(), c.percent, 0.01) << c.code << " " << c.speed;
  }
  auto sun = CreatePoint(1, nullptr);
  sun->SetDistance(3035.223952 / 2985.200665 + 1e-7);  // a result next to 0
  EXPECT_NEAR(sun->GetDistanceValue(), 0.01, 1e-9);
  sun->SetDistance(1.02);
  EXPECT_EQ(sun->GetDistanceValue(), 0.0);
  sun->SetDistance(0.9833);  // perihelion
  EXPECT_NEAR(sun->GetDistanceValue(), 99.8, 0.2);
  EXPECT_EQ(CreatePoint(12, nullptr)->GetDistanceValue(), 0.0);
}

// Each body places its distance and its speed on a line of its own, so that
// its range in the sky maps onto 0 to 100 percent: the lines as published,
// a x distance + b and a x speed + b, at values inside the range.
TEST(PointValues, EachBodyScalesDistanceAndSpeedOnItsOwnLine) {
  // One table: the distance lines (speed false), then the speed lines.
  const struct {
    bool speed;
    int code;
    double a, b, x;
  } cases[] = {{false, 1, -2985.200665, 3035.223952, 1.0},  {false, 2, -10.12550193, 656.1465033, 60.0},
               {false, 3, -110.8447553, 160.8653956, 1.0},  {false, 4, -67.99164093, 118.0418074, 1.0},
               {false, 5, -43.45312964, 116.2148615, 1.5},  {false, 6, -39.76802084, 256.7382525, 5.2},
               {false, 7, -33.34546719, 367.5903427, 10.0}, {false, 8, -26.32827762, 555.3222281, 20.0},
               {false, 9, -39.65502096, 1242.254448, 30.0}, {false, 10, -4.48738295, 228.5005931, 40.0},
               {true, 1, 1384.6154272, -1315.3846559, 1.0}, {true, 2, 27.60736198, -324.6932517, 13.2},
               {true, 3, 27.863777081, 38.544891536, 1.0},  {true, 4, 52.785923878, 33.431084946, 1.0},
               {true, 5, 83.333333333, 33.796296667, 0.5},  {true, 6, 260.86956068, 36.231883718, 0.1},
               {true, 7, 461.53847574, 38.461538107, 0.05}, {true, 8, 900.000009, 39.9999964, 0.03},
               {true, 9, 1384.6154272, 46.153842959, 0.01}, {true, 10, 782.60868204, 65.217387561, 0.02},
               {true, 11, 17999.9856, 999.99928, -0.053}};
  for (const auto& c : cases) {
    auto p = CreatePoint(static_cast<PointCode>(c.code), nullptr);
    if (c.speed) p->SetSpeed(c.x);
    else p->SetDistance(c.x);
    const double expected = c.a * c.x + c.b;
    ASSERT_GT(expected, 1.0) << c.code;
    ASSERT_LT(expected, 99.0) << c.code;
    EXPECT_NEAR(c.speed ? p->GetSpeedPercent() : p->GetDistanceValue(), expected, 1e-6)
        << c.code << (c.speed ? " speed" : " distance");
  }
  // Below one percent a value is still itself: only what is under 0.01
  // changes (to 0.01, or 0 when negative).
  auto jupiter = CreatePoint(6, nullptr);
  jupiter->SetSpeed(-0.1369);
  EXPECT_NEAR(jupiter->GetSpeedPercent(), 260.86956068 * -0.1369 + 36.231883718, 1e-6);
  jupiter->SetDistance(6.44);
  EXPECT_NEAR(jupiter->GetDistanceValue(), -39.76802084 * 6.44 + 256.7382525, 1e-6);
}

TEST(PointValues, SpeculumOfABodyOnTheEquator) {
  auto p = CreatePoint(3, nullptr);  // no owner: T, latitude and RAMC 0
  p->SetLongitude(0.0);
  p->SetLatitude(0.0);
  p->SetDistance(1.0);
  const auto s = p->GetSpeculum();
  EXPECT_NEAR(s[2], 0.0, 1e-6);  // AD
  EXPECT_NEAR(s[3], 90.0, 1e-6);  // DSA
  EXPECT_NEAR(s[4], 90.0, 1e-6);  // NSA
  EXPECT_NEAR(s[7], 0.0, 1e-6);  // pole
  EXPECT_EQ(p->GetValue(7), 0.0);
  EXPECT_EQ(p->GetValue(22), 0.0);
}

TEST(PointValues, RetrogradeAndTypicalMotion) {
  auto acH = CreatePoint(96, nullptr);
  acH->SetSpeed(-1.0);
  EXPECT_FALSE(acH->IsRetrograde());
  auto mars = CreatePoint(5, nullptr);
  mars->SetSpeed(-0.2);
  EXPECT_TRUE(mars->IsRetrograde());
  EXPECT_DOUBLE_EQ(TypicalDailyMotion(17), 360 + 13.83 - 1.0222222221);
  EXPECT_EQ(TypicalDailyMotion(64), 360.0);
  EXPECT_EQ(TypicalDailyMotion(150), 1.0);
  EXPECT_TRUE(HasOwnMotion(98));
  EXPECT_FALSE(HasOwnMotion(1));
}

TEST(PointValues, MultiShift) {
  const struct {
    int variant;
    double start, years;
    int code;
    double longitude, expected;
  } cases[] = {
      {0, 0, 2, 1, 100.0, 100.0},    // no shift
      {1, 0, 2, 1, 100.0, 120.0},    // 10 degrees in the sign, twice, from 100
      {2, 0, 2, 1, 100.0, 300.0},    // the whole longitude
      {3, 45, 1, 2, 75.0, 60.0},     // from the start value
      {4, 0, 1, 1, 15.0, 135.0},     // the Sun from Leo
      {5, 0, 1, 3, 15.0, 165.0},     // Mercury from Virgo
      {4, 0, 1, 19, 15.0, 165.0},    // Chiron from 150
      // The other sign starts of variants 4 and 5: Isis from Libra, the
      // Earth from Taurus, DC and cusps 1 and 7 from Aries, IC and cusps 4
      // and 10 from Capricorn, any other point from Aries; a copy of a point
      // of the progressed link starts where its own point does.
      {4, 0, 1, 25, 15.0, 195.0},   {5, 0, 1, 25, 15.0, 195.0},   {4, 0, 1, 70, 15.0, 45.0},
      {5, 0, 2, 70, 15.0, 60.0},    {4, 0, 1, 40, 15.0, 15.0},    {5, 0, 1, 58, 15.0, 15.0},
      {4, 0, 1, 64, 15.0, 15.0},    {5, 0, 1, 41, 15.0, 285.0},   {4, 0, 1, 61, 15.0, 285.0},
      {5, 0, 1, 67, 15.0, 285.0},   {4, 0, 1, 24, 15.0, 15.0},    {5, 0, 1, 12, 15.0, 15.0},
      {4, 0, 1, 13, 15.0, 285.0},   {4, 0, 1, 11, 15.0, 105.0},   {5, 0, 1, 100, 15.0, 195.0},
  };
  for (const auto& c : cases) {
    double lon = c.longitude, speed = -9;
    MultiShiftLongitude(c.variant, c.start, c.years, c.code, lon, speed);
    EXPECT_NEAR(lon, c.expected, 1e-9) << c.variant << " " << c.code;
  }
}

using CurrentTimePoints = HoroscopeTest;

TEST_F(CurrentTimePoints, LifeTimePointOfABirth280DaysAgo) {
  auto h = Radix(kJd1986, 11.5755, 48.1372);
  settings_.Time.SetJulianDay(kJd1986 + 280.0);
  const double ac = h->HouseCusp(1);
  EXPECT_NEAR(h->GetPointValue(92, 0), Norm360(ac + 52.115337828 * std::log(2.0)), 1e-9);
  // Before the conception range the point is not shown.
  settings_.Time.SetJulianDay(kJd1986 - 300.0);
  h->RecomputePlanets(cwCurrentTime);
  const int position = h->PointCount() - 1;
  h->GetPointValue(92, 0);
  EXPECT_FALSE(h->PointAt(position)->IsAvailable());
}

TEST_F(CurrentTimePoints, ProgressedAxesMoveOneDayPerYear) {
  auto h = Radix(kJd1986, 11.5755, 48.1372);
  settings_.Time.SetJulianDay(kJd1986 + 1461.0);
  // Four years on: the axes of the moment four days after the birth.
  auto later = Radix(kJd1986 + 4, 11.5755, 48.1372);
  EXPECT_NEAR(h->GetPointValue(94, 0), later->HouseCusp(10), 1e-6);
  EXPECT_NEAR(h->GetPointValue(93, 0), later->HouseCusp(1), 1e-6);
  EXPECT_EQ(h->GetPointValue(95, 8), -1.0);
}

using UncomputablePoints = HoroscopeTest;

TEST_F(UncomputablePoints, AreSwitchedOffNotShownAtZeroAries) {
  // Asteroids outside their file and formula points without a formula
  // language have no position.
  settings_.PointTable[30] = 71;
  auto h = Radix(2600000.5, 11.5755, 48.1372);
  EXPECT_EQ(h->PlanetLongitude(18), 0.0);
  h->PlanetLongitude(30);
  EXPECT_FALSE(h->IsPointSelected(18)) << "Ceres";
  EXPECT_FALSE(h->IsPointSelected(30)) << "formula point";
  EXPECT_TRUE(h->IsPointSelected(1));
}

using MeanLunarApogee = HoroscopeTest;

// Lilith is the mean apogee of the Moon's orbit: half a turn from the mean
// perigee of the textbook series (longitude of the Moon's mean perigee,
// 83.3532465 + 4069.0137287 T - 0.01032 T^2 - T^3/80053 + T^4/18999000).
TEST_F(MeanLunarApogee, LiesHalfATurnFromTheMeanPerigeeOfTheLunarOrbit) {
  settings_.PointTable[20] = 24;
  std::mt19937 random(2612);
  std::uniform_real_distribution<double> day(2378496.5, 2524593.5);  // 1800 to 2200
  for (int i = 0; i < 100; ++i) {
    const double jd = day(random);
    auto h = Radix(jd, 11.5755, 48.1372);
    const double T = (jd - 2451545.0) / 36525.0;
    const double perigee =
        83.3532465 + 4069.0137287 * T - 0.01032 * T * T - T * T * T / 80053 + T * T * T * T / 18999000;
    EXPECT_NEAR(NormRange(h->PlanetLongitude(20) - (perigee + 180), -180, 180), 0, 0.005) << std::fixed << jd;
  }
}

using PointReads = HoroscopeTest;

// The speculum of the Sun in May, 60 degrees north, with the RAMC
// put on either side of it by the longitude of the place: half a degree
// before and after its culmination, and far from the meridian above and
// below the horizon. Every value is the textbook's; the oblique ascension
// (negative, before the culmination) or descension is taken under the
// Sun's own pole, on its own side of the meridian.
TEST_F(PointReads, SpeculumOfTheSunOnBothSidesOfTheMeridian) {
  const double jd = 2446566.0;  // 1986 May 15, 12h UT
  for (const double hour : {-0.5, 0.5, -40.0, 40.0, -120.0, 120.0, -175.0, 175.0}) {
    SCOPED_TRACE(testing::Message() << "hour angle " << hour);
    auto h = Radix(jd, 0, 60);
    const double ra = h->PlanetObject(1)->GetRightAscension();
    const double longitude = std::remainder(ra + hour - sphere::MeanSiderealTime(jd), 360.0);
    h->GetOrt().SetLongitude(longitude);
    h->RecomputePlanets(cwOwnPlace);
    CPlanBasis& sun = *h->PlanetObject(1);
    const double decl = sun.GetDeclination();
    const sphere::TSpeculum want =
        sphere::Textbook(sun.GetRightAscension(), decl, sphere::MeanSiderealTime(jd) + longitude, 60);
    ASSERT_NEAR(want.Hour, hour, 0.01);
    const std::array<double, 8> s = sun.GetSpeculum();
    const double minute = 1.0 / 60;
    EXPECT_NEAR(s[0], want.Md, minute) << "MD.MC";
    EXPECT_NEAR(s[1], want.MdIc, minute) << "MD.IC";
    EXPECT_NEAR(s[2], want.Ad, minute) << "AD";
    EXPECT_NEAR(s[3], want.Sda, minute) << "SDA";
    EXPECT_NEAR(s[4], want.Sna, minute) << "SNA";
    EXPECT_NEAR(s[5], want.AdPole, minute) << "AD under the pole";
    EXPECT_EQ(s[6] < 0, hour < 0) << "ascension or descension";
    EXPECT_LE(sphere::Separation(std::fabs(s[6]), want.Oblique), minute) << "AO/DO";
    EXPECT_NEAR(s[7], want.Pole, minute) << "pole";
  }
}

TEST_F(PointReads, UnselectedDerivedPointsAreComputedToo) {
  auto h = Radix(kJd1986, 11.5755, 48.1372);
  h->SetPointSelected(38, false);
  const double first = h->PlanetLongitude(38);
  h->GetTime().SetJulianDay(kJd1986 + 0.5);
  const double sun = h->PlanetLongitude(1), moon = h->PlanetLongitude(2), ac = h->PlanetLongitude(12);
  const double b = Norm360(sun - ac) >= 180 ? 1 : -1;
  EXPECT_NE(h->PlanetLongitude(38), first);
  EXPECT_NEAR(h->PlanetLongitude(38), Norm360(ac - (sun - moon) * b), 1e-9);
}

// A chart whose house system is none (17) has no axes: the AC, the MC and
// the two lots taken from the AC are not shown, rather than shown from an
// AC at 0 Aries; with houses again they are, the lots from the Sun, Moon
// and AC.
TEST_F(PointReads, AxesAndLotsNeedHousesWithAxes) {
  auto h = Radix(kJd1986, 11.5755, 48.1372, 17);
  ASSERT_EQ(h->PlanetObject(38)->GetCode(), 18);
  ASSERT_EQ(h->PlanetObject(39)->GetCode(), 17);
  for (int p : {12, 13, 38, 39}) {
    h->PlanetLongitude(p);
    EXPECT_FALSE(h->PlanetObject(p)->IsAvailable()) << "position " << p;
    EXPECT_FALSE(h->IsPointSelected(p)) << "position " << p;
  }
  EXPECT_TRUE(h->IsPointSelected(1));
  h->SetHouseSystem(1);
  const double sun = h->PlanetLongitude(1), moon = h->PlanetLongitude(2), ac = h->PlanetLongitude(12);
  const double b = Norm360(sun - ac) >= 180 ? 1 : -1;
  EXPECT_TRUE(h->PlanetObject(38)->IsAvailable());
  EXPECT_NEAR(h->PlanetLongitude(38), Norm360(ac - (sun - moon) * b), 1e-9);
  EXPECT_NEAR(h->PlanetLongitude(39), Norm360(ac + (sun - moon) * b), 1e-9);
}

// The retrograde mark follows the sign of the motion right up to a station:
// a chart drawn half an hour before shows the motion it still has, one
// drawn half an hour after the new one.
class RetrogradeMarkAtStations : public HoroscopeTest, public ::testing::WithParamInterface<TStation> {};

TEST_P(RetrogradeMarkAtStations, ChangesWithTheMotionHalfAnHourAround) {
  const TStation& s = GetParam();
  int position = -1;
  for (int p = 0; p < 40; ++p) {
    if (settings_.PointTable[p] == s.code) position = p;
  }
  ASSERT_GE(position, 0);
  auto h = Radix(s.JulianDayUt() - kStationMargin, 11.5755, 48.1372);
  EXPECT_EQ(h->PlanetObject(position)->IsRetrograde(), !s.turnsRetrograde) << "before";
  h->GetTime().SetJulianDay(s.JulianDayUt() + kStationMargin);
  EXPECT_EQ(h->PlanetObject(position)->IsRetrograde(), s.turnsRetrograde) << "after";
  h->GetTime().SetJulianDay(s.JulianDayUt() - kStationMargin);
  EXPECT_EQ(h->PlanetObject(position)->IsRetrograde(), !s.turnsRetrograde) << "before again";
}

INSTANTIATE_TEST_SUITE_P(Of2024And2025, RetrogradeMarkAtStations, ::testing::ValuesIn(kStations),
                         [](const ::testing::TestParamInfo<TStation>& i) { return std::string(i.param.name); });

class TDailyFile : public TTestEnvironment {
 public:
  int Reads = 0;
  bool Covers = true;
  bool DailyPosition(int code, double, double& longitude) override {
    ++Reads;
    longitude = 10.0 * code;
    return Covers;
  }
};

TEST_F(PointReads, DailyFileGivesOnlyTheLongitudeAtZeroHour) {
  TDailyFile daily;
  SetHoroscopeEnvironment(&daily);
  auto h = Radix(2446636.5, 11.5755, 48.1372);
  for (int p = 0; p < 40; ++p) h->PlanetObject(p);
  EXPECT_DOUBLE_EQ(h->PlanetObject(1)->GetLongitude(), 10.0);
  EXPECT_TRUE(h->PlanetObject(1)->Flags() & pfLongitudeOnly);
  const int reads = daily.Reads;
  EXPECT_GT(reads, 0);
  // The latitude needs the ephemeris.
  h->PlanetObject(1)->GetLatitude();
  EXPECT_FALSE(h->PlanetObject(1)->Flags() & pfLongitudeOnly);
  EXPECT_NEAR(h->PlanetObject(1)->GetLongitude(), 121.77, 0.05);
  // Away from 0h UT the file is not asked.
  auto noon = Radix(2446637.0, 11.5755, 48.1372);
  noon->PlanetObject(1)->GetLongitude();
  EXPECT_EQ(daily.Reads, reads);
  // A date the files do not cover comes from the ephemeris.
  daily.Covers = false;
  auto uncovered = Radix(2446636.5, 11.5755, 48.1372);
  uncovered->PlanetObject(39);
  EXPECT_NEAR(uncovered->PlanetObject(1)->GetLongitude(), 121.77, 0.05);
  EXPECT_FALSE(uncovered->PlanetObject(1)->Flags() & pfLongitudeOnly);
  EXPECT_TRUE(uncovered->PlanetObject(1)->IsAvailable());
  SetHoroscopeEnvironment(&env_);
}

}  // namespace
