// Planetary day and hour, divisional charts, primary keys, house rhythm and
// the axes and cusps by point code.

#include <cmath>

#include <gtest/gtest.h>

#include "calc/astro_services.h"
#include "core/astro_math.h"
#include "horoscope_fixture.h"

namespace {

constexpr double kSunday0h = 2460477.5;  // 2024 June 16, a Sunday
constexpr double kMunichLon = 11.5755, kMunichLat = 48.1372;
constexpr double kJd1986 = 2446636.0497;

TEST(Weekdays, CountFromSunday) {
  EXPECT_EQ(WeekdayOfJulianDay(kSunday0h), 0);
  EXPECT_EQ(WeekdayOfJulianDay(kSunday0h + 0.9), 0);
  EXPECT_EQ(WeekdayOfJulianDay(kSunday0h - 0.1), 6);
  EXPECT_EQ(WeekdayOfJulianDay(2451544.5), 6);  // 2000 January 1, a Saturday
}

using PlanetaryHours = HoroscopeTest;

TEST_F(PlanetaryHours, RulersOfASummerSundayInMunich) {
  const struct {
    double utHour;
    int day, hour;
  } cases[] = {
      {3.5, 1, 1},     // first day hour after sunrise: the Sun
      {4.85, 1, 4},    // second: Venus
      {6.15, 1, 3},    // third: Mercury
      {11.5, 1, 5},    // around noon, the seventh day hour: Mars
      {-1.0, 7, 1},    // 1h local time: a night hour of Saturday's day, the Sun's
  };
  for (const auto& c : cases) {
    auto h = Radix(kSunday0h + c.utHour / 24, kMunichLon, kMunichLat);
    EXPECT_EQ(h->GetDayRuler(), c.day) << c.utHour;
    EXPECT_EQ(h->GetHourRuler(), c.hour) << c.utHour;
  }
}

TEST_F(PlanetaryHours, NoRulersWithoutPlaceOrInHeliocentricMode) {
  auto h = Radix(kSunday0h + 0.5, kMunichLon, kMunichLat);
  h->SetPlaceKnown(false);
  EXPECT_EQ(h->GetDayRuler(), 0);
  EXPECT_EQ(h->PlanetaryDayCache(), 255);
  h->SetPlaceKnown(true);
  h->SetHousesDirty(true);  // drops the cache
  EXPECT_EQ(h->GetDayRuler(), 1);
  h->SetHeliocentric(true);
  EXPECT_EQ(h->GetHourRuler(), 0);
}

// Near the equinoxes at high latitudes the AC races through the zodiac and
// the Sun's rising is hard to chase; beyond the polar circles the Sun may
// not rise or set at all. The rulers come from the true rising and setting,
// or are 0 where there is none, and the search never fails.
TEST_F(PlanetaryHours, HighLatitudesGiveTheRulersOfTheTrueSunriseAndSunset) {
  // 67N 18.95E, Thursday 6 April 2000, 22:33:36 UT: about 4.7 hours after
  // sunset of a 10-hour night, the sixth night hour of Jupiter's day: Venus.
  auto lapland = Radix(2451640.5 + (22 + 33.0 / 60 + 36.0 / 3600) / 24, 18.95, 67.0);
  EXPECT_EQ(lapland->GetDayRuler(), 6);
  EXPECT_EQ(lapland->GetHourRuler(), 4);

  // Reykjavik through March 2000, every nine hours: always a rising and a
  // setting, so always rulers.
  int withoutRulers = 0;
  for (int i = 0; i < 83; ++i) {
    auto h = Radix(2451604.5 + i * 9.0 / 24, -21.9426, 64.1466);
    if (h->GetDayRuler() == 0 || h->GetHourRuler() == 0) ++withoutRulers;
  }
  EXPECT_EQ(withoutRulers, 0);

  // Longyearbyen in the polar night and under the midnight sun.
  for (double jd : {2451893.5 + 0.5, 2451716.5}) {
    auto h = Radix(jd, 15.65, 78.22);
    EXPECT_EQ(h->GetDayRuler(), 0) << jd;
    EXPECT_EQ(h->GetHourRuler(), 0) << jd;
    EXPECT_EQ(h->PlanetaryDayCache(), 255) << jd;
  }
}

using DivisionalCharts = HoroscopeTest;

TEST_F(DivisionalCharts, LongitudesByNumber) {
  const struct {
    int number;
    double x, expected;
  } cases[] = {
      {3, 15, 135},  {3, 25, 255},   {24, 0, 120},  {24, 30, 90},   {2, 10, 135},  {2, 20, 105},
      {12, 10, 120}, {9, 40, 0},     {7, 10, 70},   {4, 10, 130},   {4, 25, 10},   {10, 35, 320},
      {27, 5, 135},  {40, 35, 20},   {45, 35, 345}, {45, 70, 330},  {5, 3, 15},    {5, 7, 315},
      {5, 35, 45},   {60, 0, 15},    {60, 0.5, 15}, {60, 1.0, 45},  {60, 30, 345}, {1, 77, 77},
      {33, 77, 77},
  };
  THorBasis h(0);
  h.Clear();
  for (const auto& c : cases) {
    h.DivisionalNumber = static_cast<std::uint8_t>(c.number);
    EXPECT_NEAR(h.DivisionalLongitude(c.x), c.expected, 1e-9) << c.number << " of " << c.x;
  }
}

TEST_F(DivisionalCharts, AyanamsaIsTakenOffAndChartReadsThroughTheNumber) {
  settings_.Ayanamsa = 24.0;
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  h->DivisionalNumber = 0;
  const double sun = h->PlanetLongitude(1);
  const double cusp2 = h->HouseCusp(2);
  h->DivisionalNumber = 1;
  EXPECT_NEAR(h->PlanetLongitude(1), Norm360(sun - 24.0), 1e-9);
  h->DivisionalNumber = 9;
  EXPECT_NEAR(h->PlanetLongitude(1), Norm360(9 * (sun - 24.0)), 1e-9);
  EXPECT_NEAR(h->HouseCusp(2), Norm360(9 * (cusp2 - 24.0)), 1e-9);
}

using PrimaryKeys = HoroscopeTest;

TEST_F(PrimaryKeys, FixedKeysNeedNoSearch) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  EXPECT_EQ(h->GetPrimaryKeyRate(1, 30), 1.0);
  EXPECT_DOUBLE_EQ(h->GetPrimaryKeyRate(2, 30), 0.9855555555555555);
  EXPECT_DOUBLE_EQ(h->GetPrimaryKeyRate(8, 30), 0.9828782606986298);
  EXPECT_EQ(h->GetPrimaryKeyRate(9, 30), 0.0);
  EXPECT_EQ(h->GetPrimaryKeyRate(3, 0), 0.0);
  EXPECT_TRUE(env_.Searches.empty());
}

TEST_F(PrimaryKeys, SunKeysSearchTwiceThenAnswerFromTheCache) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  const double key3 = h->GetPrimaryKeyRate(3, 30);
  ASSERT_EQ(env_.Searches, (std::vector<std::string>{"So-MC", "So-MC"}));
  // The fake search leaves the time, so the key is the Sun's motion in right
  // ascension over one day.
  EXPECT_NEAR(key3, 0.98, 0.015);
  const double key6 = h->GetPrimaryKeyRate(6, 30);
  EXPECT_NEAR(key6, 0.955, 0.005);
  EXPECT_NEAR(h->GetPrimaryKeyRate(4, 30), key3 / key6, 1e-12);
  EXPECT_EQ(h->GetPrimaryKeyRate(3, 30), key3);
  EXPECT_EQ(env_.Searches.size(), 2u);
}

TEST_F(PrimaryKeys, FailedSearchGivesNoKeyAndIsTriedAgain) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  env_.SearchAnswer = false;
  EXPECT_EQ(h->GetPrimaryKeyRate(3, 30), 0.0);
  env_.SearchAnswer = true;
  EXPECT_GT(h->GetPrimaryKeyRate(3, 30), 0.9);
  EXPECT_EQ(env_.Searches.size(), 3u);
}

TEST_F(PrimaryKeys, SolarRightAscensionKeyIsNeverCached) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  h->GetPrimaryKeyRate(5, 30);
  h->GetPrimaryKeyRate(5, 30);
  ASSERT_EQ(env_.Searches.size(), 2u);
  EXPECT_EQ(env_.Searches[0].rfind("So.RA-", 0), 0u);
}

using HouseRhythm = HoroscopeTest;

TEST_F(HouseRhythm, LongitudeStartsAtTheStartHouseAndDateInvertsIt) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  const double birth = h->GetTime().GetJulianDay();
  const double year = 365.2425;
  EXPECT_NEAR(THorBasis0::RhythmLongitude(h.get(), 1, birth), h->HouseCusp(1), 1e-9);
  EXPECT_NEAR(Norm360(THorBasis0::RhythmLongitude(h.get(), 1, birth + 7 * year)), h->HouseCusp(2), 1e-9);
  EXPECT_NEAR(Norm360(THorBasis0::RhythmLongitude(h.get(), -1, birth + 7 * year)), h->HouseCusp(12), 1e-9);
  // A full cycle of twelve houses comes back 360 degrees on.
  EXPECT_NEAR(THorBasis0::RhythmLongitude(h.get(), 1, birth + 84 * year), h->HouseCusp(1) + 360, 1e-9);
  for (double years : {3.0, 10.5, 40.0, 80.0}) {
    const double jd = birth + years * year;
    const double lon = Norm360(THorBasis0::RhythmLongitude(h.get(), 1, jd));
    EXPECT_NEAR(THorBasis0::RhythmDate(h.get(), lon), jd, 1e-6) << years;
  }
  // Both directions run without jumps: one round of twelve houses is
  // exactly 360 degrees, and the value moves steadily in between.
  for (int direction : {1, -1}) {
    EXPECT_NEAR(THorBasis0::RhythmLongitude(h.get(), direction, birth), h->HouseCusp(1), 1e-9) << direction;
    EXPECT_NEAR(THorBasis0::RhythmLongitude(h.get(), direction, birth + 84 * year), h->HouseCusp(1) + direction * 360.0, 1e-9);
    double last = THorBasis0::RhythmLongitude(h.get(), direction, birth);
    for (double years = 0.5; years <= 90; years += 0.5) {
      const double next = THorBasis0::RhythmLongitude(h.get(), direction, birth + years * year);
      EXPECT_GT((next - last) * direction, 0) << direction << " " << years;
      EXPECT_LT((next - last) * direction, 30) << direction << " " << years;
      last = next;
    }
  }
  const double width1 = Norm360(h->HouseCusp(2) - h->HouseCusp(1));
  EXPECT_NEAR(THorBasis0::RhythmRate(h.get(), 1, h->HouseCusp(1) + 0.1), width1 / 7 / year, 1e-12);
  settings_.StartHouse = 4;
  EXPECT_NEAR(THorBasis0::RhythmLongitude(h.get(), 1, birth), h->HouseCusp(4), 1e-9);
}

TEST_F(HouseRhythm, RhythmPointsFollowTheCurrentTime) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  settings_.Time.SetJulianDay(kJd1986 + 3000);
  EXPECT_NEAR(h->GetPointValue(37, 0), Norm360(THorBasis0::RhythmLongitude(h.get(), 1, kJd1986 + 3000)), 1e-9);
  EXPECT_NEAR(h->GetPointValue(38, 0), Norm360(THorBasis0::RhythmLongitude(h.get(), -1, kJd1986 + 3000)), 1e-9);
}

TEST_F(HouseRhythm, NothingWithoutCuspsOrPermission) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat, 17);
  EXPECT_EQ(THorBasis0::RhythmLongitude(h.get(), 1, kJd1986 + 100), 0.0);
  EXPECT_EQ(THorBasis0::RhythmDate(h.get(), 10.0), 0.0);
  auto composite = Radix(kJd1986, kMunichLon, kMunichLat);
  composite->SetRhythmAllowed(false);
  EXPECT_EQ(THorBasis0::RhythmRate(composite.get(), 1, 10.0), 0.0);
  EXPECT_EQ(THorBasis0::RhythmRate(nullptr, 1, 10.0), 0.0);
}

TEST_F(HoroscopeTest, AxesAndCuspsByCode) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  h->HouseCusp(1);
  EXPECT_DOUBLE_EQ(THorBasis0::GetAxisOrCusp(h.get(), 12), h->HouseCusp(1));
  EXPECT_DOUBLE_EQ(THorBasis0::GetAxisOrCusp(h.get(), 41), Norm360(h->HouseCusp(10) + 180));
  EXPECT_DOUBLE_EQ(THorBasis0::GetAxisOrCusp(h.get(), 60), h->HouseCusp(3));
  EXPECT_EQ(THorBasis0::GetAxisOrCusp(h.get(), 5), 0.0);
  EXPECT_EQ(THorBasis0::GetAxisOrCusp(nullptr, 12), 0.0);
}

}  // namespace
