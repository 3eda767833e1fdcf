/*
 * Compares the house objects made by CreateHaus with cusps constructed separately on the sphere,
 * and with fixed numbers for chosen skies. FakeHoroscope is both the owner from which CalcHouses
 * reads its input and the Sky handed to Reference, so both sides work from the same values. A test
 * sets the fields, calls CalcHouses, and then reads cusps, axes and flags; later changes to the
 * fields need another call. Further groups cover failed and polar computations, a start longitude
 * from a formula evaluated through a global hook, and SVH houses averaged from two member objects.
 */
#include "calc/astro/house_systems.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "calc/astro/house_formula_hook.h"
#include "house_reference.h"
#include "sphere_reference.h"

namespace {

using sphere::Fold;
using sphere::Separation;
using sphere::Vec;

// The getters return the inherited Sky fields at the moment of the call, so a test may change a
// field and calculate again with the same object. Untouched fields give latitude 48, RAMC 30 and
// obliquity 23.44, the sky behind the fixed numbers in many tests.
struct FakeHoroscope : CHausOwner, house_reference::Sky {
  double GetGeoLatitude() override { return phi; }
  double GetRamc() override { return ramc; }
  double GetObliquity() override { return eps; }
  double PlanetLongitude(int listPosition) override {
    // The sun is at list position 1 and the moon at 2; other positions answer 0.
    return listPosition == 1 ? sun : listPosition == 2 ? moon : 0;
  }
  double LunarNodeLongitude() override { return node; }
};

using house_reference::Cusps;
using house_reference::Order;
using house_reference::OrderOf;

using house_reference::Reference;

// The twelve cusps of a computed set, or of the reference.
Cusps CuspsOf(const CHaus& houses) {
  // Index 0 stays 0 and is unused, so that cusp numbers serve directly as indexes.
  Cusps c{};
  for (int n = 1; n <= 12; ++n) c[n] = houses.GetCusp(n);
  return c;
}

// The label becomes part of a gtest case name and therefore keeps to letters, digits and
// underscores.
struct Moment {
  const char* label;
  double phi;
  double ramc;
  double eps;
};

// Three latitudes, two sidereal times each. Several put a Regiomontanus or
// topocentric cusp on the oblique ascension 90 or 270, where the cusp formula
// divides by cos(H); RAMC 0 makes the Campanus quotient divide by sin(RAMC).
void PrintTo(const Moment& m, std::ostream* os) { *os << m.label; }

// Southern latitudes are negative. The 66 degree rows lie just short of the polar circle, which is
// at 90 - 23.45 = 66.55, so each degree of the ecliptic still rises and sets there.
constexpr Moment kMoments[] = {
    {"48N_ramc30", 48, 30, 23.44},     {"48N_ramc200", 48, 200, 23.44},   {"48N_ramc0", 48, 0, 23.44},
    {"35S_ramc180", -35, 180, 23.438}, {"35S_ramc300", -35, 300, 23.438},
    {"66N_ramc240", 66, 240, 23.45},   {"66N_ramc75", 66, 75, 23.45},
};

using house_reference::kComputedSystems;

// Each of the 20 computed systems meets each of the 7 moments, which makes 140 cases.
class EveryHouseSystem : public ::testing::TestWithParam<std::tuple<int, Moment>> {};

// The axes are compared first, because they must exist even where the system has no cusps. The
// order of the reference set then decides whether the object must show cusps or declare itself
// undefined.
TEST_P(EveryHouseSystem, CuspsMeetTheSystemsCirclesOnTheEcliptic) {
  const auto [code, moment] = GetParam();
  FakeHoroscope h;
  h.phi = moment.phi;
  h.ramc = moment.ramc;
  h.eps = moment.eps;
  // Sun, moon and node get different longitudes, so a system that starts from the wrong point
  // fails.
  h.sun = 263.5;
  h.moon = 17.25;
  h.node = 301.75;
  auto houses = CreateHaus(static_cast<std::uint8_t>(code), &h);
  houses->CalcHouses();
  ASSERT_TRUE(houses->HasAxes());
  // Separation measures the distance round the circle, so 359.9999 and 0.0001 count as close.
  EXPECT_LT(Separation(houses->GetMC(), sphere::Mc(h.ramc, h.eps)), 1e-3);
  EXPECT_LT(Separation(houses->GetAC(), sphere::Ascendant(h.ramc, h.phi, h.eps)), 1e-3);
  const Cusps expected = Reference(static_cast<std::uint8_t>(code), h);
  if (OrderOf(expected) == Order::OutOfOrder) {
    // Close to the polar circle the topocentric cusp 12 passes the AC at
    // some moments (66 N, RAMC 240): no division of the zodiac.
    EXPECT_FALSE(houses->HasCusps());
    EXPECT_TRUE(houses->UndefinedHere());
    return;
  }
  ASSERT_TRUE(houses->HasCusps());
  for (int n = 1; n <= 12; ++n) {
    // A reference that is no number ends the test here, so it is not mistaken for a wrong cusp.
    ASSERT_TRUE(std::isfinite(expected[n])) << "cusp " << n;
    const double cusp = houses->GetCusp(n);
    EXPECT_GE(cusp, 0) << "cusp " << n;
    EXPECT_LT(cusp, 360) << "cusp " << n;
    EXPECT_LT(Separation(cusp, expected[n]), 1e-3) << "cusp " << n << " is " << cusp << ", expected "
                                                   << expected[n];
  }
}

// Builds names such as code5_48N_ramc30. They must be unique within the suite, which the pair of
// code and label ensures.
std::string MomentName(const ::testing::TestParamInfo<std::tuple<int, Moment>>& info) {
  return "code" + std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).label;
}

INSTANTIATE_TEST_SUITE_P(ThreePlacesTwoTimes, EveryHouseSystem,
                         ::testing::Combine(::testing::ValuesIn(kComputedSystems), ::testing::ValuesIn(kMoments)),
                         MomentName);

}  // namespace

namespace {

struct Expected {
  int cusp;
  double longitude;
};

// The tolerance of 1e-3 degrees is 3.6 arc seconds. The difference is not taken round the circle:
// a cusp expected at 0 but returned as 359.9999 would fail.
void ExpectCusps(const CHaus& houses, std::initializer_list<Expected> cusps) {
  for (const Expected& e : cusps) {
    EXPECT_NEAR(houses.GetCusp(e.cusp), e.longitude, 1e-3) << "cusp " << e.cusp;
  }
}

// The MC can be followed by hand: tan(30) / cos(23.44) = 0.57735 / 0.91748 = 0.6293, whose arc
// tangent is 32.181. MC and AC are the same for the systems here, while their intermediate cusps
// differ.
TEST(HouseSystems, KnownCuspsAtRamc30Latitude48) {
  FakeHoroscope h;  // RAMC 30, latitude 48, obliquity 23.44
  auto goh = CreateHaus(hsGOH, &h);
  goh->CalcHouses();
  EXPECT_NEAR(goh->GetMC(), 32.181, 1e-3);
  EXPECT_NEAR(goh->GetAC(), 136.119, 1e-3);
  ExpectCusps(*goh, {{10, 32.181}, {11, 79.806}, {12, 110.240}, {1, 136.119}, {2, 161.378}, {3, 186.831}});

  auto campanus = CreateHaus(hsCampanus, &h);
  campanus->CalcHouses();
  ExpectCusps(*campanus, {{10, 32.181}, {11, 61.844}, {12, 99.407}, {1, 136.119}, {2, 164.677}, {3, 188.240}});

  // The azimuth houses start at the antivertex, not at the AC.
  auto azimuth = CreateHaus(hsAzimuth, &h);
  azimuth->CalcHouses();
  // Cusp 7 lies opposite cusp 1, 96.624 + 180 = 276.624, and the MC remains cusp 10. GetAC still
  // answers the real ascendant, although no cusp stands on it.
  ExpectCusps(*azimuth, {{1, 96.624}, {7, 276.624}, {10, 32.181}});
  EXPECT_NEAR(azimuth->GetAC(), 136.119, 1e-3);
}

TEST(HouseSystems, RegiomontanusCuspOnObliqueAscension90IsExact) {
  // Cusp 12 at RAMC 30 lies on the circle of oblique ascension 90, where
  // the pole formula divides by cos(H).
  FakeHoroscope h;
  // Cusp 12 belongs to the equator point 60 degrees after the RAMC, so 30 + 60 gives exactly 90.
  auto regio = CreateHaus(hsRegiomontan, &h);
  regio->CalcHouses();
  EXPECT_NEAR(regio->GetCusp(12), 110.937, 1e-3);
  EXPECT_NEAR(regio->GetCusp(6), 290.937, 1e-3);
}

TEST(HouseSystems, MorinusProjectsAlongCirclesOfLongitude) {
  // tan(cusp) = tan(b) cos(e); the meridian houses divide by cos(e) instead.
  FakeHoroscope h;
  auto morinus = CreateHaus(hsMorinus, &h);
  auto meridian = CreateHaus(hsMeridian, &h);
  morinus->CalcHouses();
  meridian->CalcHouses();
  const double e = sphere::Rad(h.eps);
  const double expected11 = sphere::Deg(std::atan(std::tan(sphere::Rad(60)) * std::cos(e)));
  // Cusp 11 comes from right ascension 30 + 30 = 60: 1.73205 * 0.91748 = 1.5891, whose arc tangent
  // is 57.82. The meridian houses get about 62.09 from the division, so one degree is enough to
  // tell the two apart below.
  EXPECT_NEAR(morinus->GetCusp(11), expected11, 1e-6);
  // Cusp 10 is projected too and lands near 27.91, not on the MC at 32.181.
  EXPECT_NEAR(morinus->GetCusp(10), sphere::Deg(std::atan(std::tan(sphere::Rad(30)) * std::cos(e))), 1e-6);
  EXPECT_GT(std::fabs(morinus->GetCusp(11) - meridian->GetCusp(11)), 1.0);
  // Morinus keeps its own cusp 1 (the projection of RA 120), not the AC.
  const double expected1 = Fold(sphere::Deg(std::atan2(std::sin(sphere::Rad(120)) * std::cos(e), std::cos(sphere::Rad(120)))));
  // Right ascension 120 lies in the second quadrant, so the expected value needs atan2. It comes
  // to about 122.18, well away from the AC at 136.119.
  EXPECT_NEAR(morinus->GetCusp(1), expected1, 1e-6);
  EXPECT_GT(Separation(morinus->GetCusp(1), morinus->GetAC()), 1.0);
}

TEST(HouseSystems, EqualHousesStartWhereTheirCodeSays) {
  FakeHoroscope h;
  h.sun = 263.5;
  h.moon = 17.25;
  h.node = 301.75;
  // These are the axes of the default sky rounded to three places, which the tolerance of 1e-3
  // allows for.
  const double ac = 136.119;
  const double mc = 32.181;
  // A start at MC + 90 puts cusp 10 back on the MC, because 90 + 270 is a full turn. The Vehlow
  // systems start 15 degrees early, so their point stands in the middle of house 1: the sun at
  // 263.5 gives 248.5.
  const struct {
    std::uint8_t code;
    double start;
  } cases[] = {
      {hsZodiakal, 0},           {hsEqualDefiniert, mc},        {hsACHaeuser, ac},  {hsMCHaeuser, mc + 90},
      {hsSonnenHaeuser, 263.5},  {hsMondHaeuser, 17.25},        {hsKnotenHaeuser, 301.75},
      {hsErdhaeuser, 180},       {hsVehlowAC, ac - 15},         {hsVehlowSo, 248.5},
  };
  for (const auto& c : cases) {
    auto houses = CreateHaus(c.code, &h);
    houses->CalcHouses();
    ASSERT_TRUE(houses->HasCusps()) << int(c.code);
    for (int n = 1; n <= 12; ++n) {
      EXPECT_LT(Separation(houses->GetCusp(n), Fold(c.start + 30.0 * (n - 1))), 1e-3)
          << "code " << int(c.code) << " cusp " << n;
    }
    // The axes do not follow the start longitude; they stay those of the sky.
    EXPECT_NEAR(houses->GetAC(), ac, 1e-3);
    EXPECT_NEAR(houses->GetMC(), mc, 1e-3);
  }
}

// No CalcHouses is called here, so the flags tested are those set when the object is created.
// Codes for which CreateHaus has no system of its own, such as hsSVH or 25, come back as an object
// with the code hsOhneHaeuser.
TEST(HouseSystems, ClassAndFlagsFollowTheSystemCode) {
  FakeHoroscope h;
  const struct {
    std::uint8_t code;
    std::uint8_t storedCode;
    bool cusps;
    bool axes;
    bool acCusp;
    bool mcCusp;
  } cases[] = {
      {hsPlacidus, hsPlacidus, true, true, true, true},
      {hsAzimuth, hsAzimuth, true, true, false, true},
      {hsMorinus, hsMorinus, true, true, false, true},
      {hsMeridian, hsMeridian, true, true, false, true},
      {hsACHaeuser, hsACHaeuser, true, true, true, false},
      {hsMCHaeuser, hsMCHaeuser, true, true, false, true},
      {hsZodiakal, hsZodiakal, true, true, false, false},
      {hsHauptachsen, hsHauptachsen, false, true, true, true},
      {hsOhneHaeuser, hsOhneHaeuser, false, false, false, false},
      {hsNone, hsOhneHaeuser, false, false, false, false},
      {hsSVH, hsOhneHaeuser, false, false, false, false},
      {25, hsOhneHaeuser, false, false, false, false},
  };
  for (const auto& c : cases) {
    auto houses = CreateHaus(c.code, &h);
    EXPECT_EQ(houses->SystemCode(), c.storedCode) << int(c.code);
    EXPECT_EQ(houses->HasCusps(), c.cusps) << int(c.code);
    EXPECT_EQ(houses->HasAxes(), c.axes) << int(c.code);
    EXPECT_EQ(houses->WritesAcCusp(), c.acCusp) << int(c.code);
    EXPECT_EQ(houses->WritesMcCusp(), c.mcCusp) << int(c.code);
  }
  // The temporary object lives until the end of the statement, so the cast pointer is compared
  // with null and not kept.
  EXPECT_NE(dynamic_cast<CHausEqual*>(CreateHaus(hsEqualdef, &h).get()), nullptr);
  EXPECT_NE(dynamic_cast<CHausMeridian*>(CreateHaus(hsMorinus, &h).get()), nullptr);
  EXPECT_NE(dynamic_cast<CHausLeer*>(CreateHaus(hsHauptachsen, &h).get()), nullptr);
}

TEST(HouseSystems, SystemNamesAreTheNumberedTexts) {
  // The name depends on the code alone and needs no owner; hsNone gives an empty text.
  EXPECT_EQ(CHaus(hsPlacidus, nullptr).GetSystemName(), "Placidus");
  EXPECT_EQ(CHaus(hsAzimuth, nullptr).GetSystemName(), "Azimuth-Hs");
  EXPECT_EQ(CHausLeer(hsOhneHaeuser, nullptr).GetSystemName(), "ohne Häuser");
  EXPECT_EQ(CHaus(hsNone, nullptr).GetSystemName(), "");
}

// With hsHauptachsen the four angles answer as cusps 1, 4, 7 and 10: the AC at 136.119 gives
// 316.119 opposite, the MC at 32.181 gives 212.181. Other cusp numbers answer 0, as does HouseOf,
// because axes alone divide nothing into houses.
TEST(HouseSystems, AxesOnlyObjectsAnswerTheAxesAndZeroElsewhere) {
  FakeHoroscope h;
  CHausLeer axes(hsHauptachsen, &h);
  axes.CalcHouses();
  EXPECT_NEAR(axes.GetCusp(1), 136.119, 1e-3);
  EXPECT_NEAR(axes.GetCusp(7), 316.119, 1e-3);
  EXPECT_NEAR(axes.GetCusp(10), 32.181, 1e-3);
  EXPECT_NEAR(axes.GetCusp(4), 212.181, 1e-3);
  EXPECT_EQ(axes.GetCusp(2), 0);
  EXPECT_EQ(axes.GetCusp(0), 0);
  EXPECT_EQ(axes.HouseOf(100), 0);

  CHausLeer none(hsOhneHaeuser, &h);
  none.CalcHouses();
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(none.GetCusp(n), 0) << n;
  EXPECT_EQ(none.GetAC(), 0);
  // Without houses the object reports AC 0 and MC 270, but the cusp numbers 1 and 10 do not show
  // them, as the loop above checks.
  EXPECT_EQ(none.GetMC(), 270);
}

TEST(HouseSystems, WithoutOwnerNothingIsComputed) {
  CHaus houses(hsPlacidus, nullptr);
  // The value 77 is a marker: CalcHouses without an owner must leave it untouched instead of
  // clearing it.
  houses.SetCusp(2, 77);
  houses.CalcHouses();
  EXPECT_EQ(houses.GetCusp(2), 77);
  CHausEqual equal(hsSonnenHaeuser, nullptr);
  equal.CalcHouses();
  EXPECT_EQ(equal.StartLongitude(), 0);
}

// Setting one cusp of an opposite pair sets both, so 10 on cusp 8 gives 190 on cusp 2, and 355 on
// cusp 3 gives 355 + 180 - 360 = 175 on cusp 9. Numbers outside 1 to 12 are ignored when set and
// answer 0 when read.
TEST(HouseSystems, SetCuspStoresOppositeCuspsThroughTheirPartner) {
  CHaus houses(hsPlacidus, nullptr);
  houses.SetCusp(8, 10);
  EXPECT_DOUBLE_EQ(houses.GetCusp(2), 190);
  EXPECT_DOUBLE_EQ(houses.GetCusp(8), 10);
  houses.SetCusp(3, 355);
  EXPECT_DOUBLE_EQ(houses.GetCusp(9), 175);
  houses.SetCusp(13, 1);
  houses.SetCusp(0, 1);
  EXPECT_EQ(houses.GetCusp(13), 0);
  // Cusp 2 still holds its value, so the two calls with a wrong number did not write into another
  // cusp.
  EXPECT_DOUBLE_EQ(houses.GetCusp(2), 190);
}

class HouseOfPlacidus : public ::testing::TestWithParam<int> {};

// A house includes its own cusp and ends before the next one. House 1 is the exception: the point
// exactly on the AC counts to house 12, and house 1 begins just after it.
TEST_P(HouseOfPlacidus, LongitudesOnAndAroundEachCusp) {
  FakeHoroscope h;
  auto houses = CreateHaus(hsPlacidus, &h);
  houses->CalcHouses();
  const int n = GetParam();
  const double cusp = houses->GetCusp(n);
  // The house before the first is the twelfth.
  const int before = n == 1 ? 12 : n - 1;
  // On cusp 1 the AC still closes house 12 (tested first, end included).
  EXPECT_EQ(houses->HouseOf(cusp), n == 1 ? 12 : n);
  // Fold keeps the shifted longitude within 0 to 360 where the small step crosses 0 Aries.
  EXPECT_EQ(houses->HouseOf(Fold(cusp + 1e-6)), n);
  EXPECT_EQ(houses->HouseOf(Fold(cusp - 1e-6)), before);
}

// Range leaves out its upper bound, so 13 gives the cusps 1 to 12.
INSTANTIATE_TEST_SUITE_P(EveryCusp, HouseOfPlacidus, ::testing::Range(1, 13));

// The houses start at 180, so cusp 7 falls on 360, that is 0, and house 6 ends at the jump from
// 359.9999 to 0. A plain comparison of start and end would fail for house 6.
TEST(HouseSystems, HouseOfAcrossZeroAries) {
  FakeHoroscope h;
  auto houses = CreateHaus(hsErdhaeuser, &h);  // cusp 7 at 0 Aries
  houses->CalcHouses();
  EXPECT_EQ(houses->HouseOf(0), 7);
  EXPECT_EQ(houses->HouseOf(359.9999), 6);
  EXPECT_EQ(houses->HouseOf(29.9999), 7);
}

// The ruler follows from the sign in which the cusp stands. Cusp 8 lies at 30 * 7 = 210, the start
// of Scorpio, and the chosen row decides between Mars and Pluto.
TEST(HouseSystems, CuspRulersFromTheSignOnTheCusp) {
  FakeHoroscope h;
  auto houses = CreateHaus(hsZodiakal, &h);  // cusp n in sign n
  houses->CalcHouses();
  EXPECT_EQ(houses->GetCuspRuler(1, kRulerRowClassic), 5);   // Aries: Mars
  EXPECT_EQ(houses->GetCuspRuler(8, kRulerRowClassic), 5);   // Scorpio: Mars
  EXPECT_EQ(houses->GetCuspRuler(8, kRulerRowModern), 10);   // Scorpio: Pluto
  EXPECT_EQ(houses->GetCuspRuler(11, kRulerRowModern), 8);   // Aquarius: Uranus
  EXPECT_EQ(houses->GetCuspRuler(12, kRulerRowClassic), 6);  // Pisces: Jupiter
  // Cusp numbers outside 1 to 12 answer 0, which here means that there is no ruler.
  EXPECT_EQ(houses->GetCuspRuler(0, kRulerRowClassic), 0);
  EXPECT_EQ(houses->GetCuspRuler(13, kRulerRowClassic), 0);
  CHausLeer none(hsHauptachsen, &h);
  none.CalcHouses();
  // Cusp 1 of such an object does answer the AC, yet it is given no ruler, because the object has
  // no house cusps.
  EXPECT_EQ(none.GetCuspRuler(1, kRulerRowClassic), 0);
}

// A row outside the table answers 0, just as a wrong cusp number does. Cusp 1 has the same ruler
// in both valid rows, so its zeros come from the row check and not from the sign.
TEST(HouseSystems, CuspRulersOnlyFromTheTwoRowsOfTheTable) {
  FakeHoroscope h;
  auto houses = CreateHaus(hsZodiakal, &h);  // cusp n in sign n
  houses->CalcHouses();
  const struct {
    int cusp;
    int row;
    int ruler;
  } cases[] = {
      {8, kRulerRowClassic, 5}, {8, kRulerRowModern, 10}, {8, -1, 0},  {8, 2, 0},
      {1, kRulerRowClassic, 5}, {1, kRulerRowModern, 5},  {1, -1, 0},  {1, 2, 0},
      {12, kRulerRowModern, 9}, {12, 2, 0},               {12, 99, 0}, {5, -99, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(houses->GetCuspRuler(c.cusp, c.row), c.ruler) << "cusp " << c.cusp << " row " << c.row;
}

TEST(HouseSystems, AssignCopiesCuspsAxesAndFlags) {
  FakeHoroscope h;
  auto source = CreateHaus(hsCampanus, &h);
  source->CalcHouses();
  // The target differs from the source in class, code and owner, so what it answers afterwards
  // must come from the copy. The cusps are compared exactly, since nothing may be recalculated.
  CHausLeer target(hsOhneHaeuser, nullptr);
  target.Assign(*source);
  EXPECT_EQ(target.SystemCode(), hsCampanus);
  EXPECT_TRUE(target.HasCusps());
  EXPECT_TRUE(target.HasAxes());
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(target.GetCusp(n), source->GetCusp(n)) << n;
  EXPECT_EQ(target.GetAC(), source->GetAC());

  target.Clear();
  EXPECT_EQ(target.SystemCode(), 0);
  EXPECT_FALSE(target.HasCusps());
  EXPECT_FALSE(target.HasAxes());
  EXPECT_EQ(target.GetCusp(1), 0);
  // Clear sets the MC to 0. This differs from the 270 that a calculation without axes leaves
  // behind.
  EXPECT_EQ(target.GetMC(), 0);
}

// ---------------------------------------------------------------- polar and failed computations

TEST(HouseSystems, PolarLatitudesLeaveGohAndPlacidusWithAxesOnly) {
  // At 70 N the MC degree of RAMC 90 never sets (no semi-arc to divide), and
  // at RAMC 0 no point of the ecliptic east of the meridian has the share of
  // its semi-arc that Placidus asks for.
  const struct {
    std::uint8_t code;
    double ramc;
  } cases[] = {{hsGOH, 90}, {hsPlacidus, 0}};
  for (const auto& c : cases) {
    FakeHoroscope h;
    // At 70 N a point with a declination above 90 - 70 = 20 degrees stays over the horizon. At
    // RAMC 90 the MC has the full obliquity, 23.44, as its declination and so has no setting
    // point.
    h.phi = 70;
    h.ramc = c.ramc;
    auto houses = CreateHaus(c.code, &h);
    houses->CalcHouses();
    EXPECT_FALSE(houses->HasCusps()) << int(c.code);
    EXPECT_TRUE(houses->HasAxes()) << int(c.code);
    // When cusps fail, the object behaves like one with axes only: the angles still answer, other
    // cusps are 0 and no house or ruler is found.
    EXPECT_EQ(houses->GetCusp(1), houses->GetAC()) << int(c.code);
    EXPECT_EQ(houses->GetCusp(10), houses->GetMC()) << int(c.code);
    EXPECT_EQ(houses->GetCusp(2), 0) << int(c.code);
    EXPECT_EQ(houses->HouseOf(10), 0) << int(c.code);
    EXPECT_EQ(houses->GetCuspRuler(2, kRulerRowClassic), 0) << int(c.code);  // no cusp, no ruler
  }
}

// A place or time that is no number gives no axes: every system then holds
// what a chart without axes holds, AC 0 and MC 270, and no cusp at all.
TEST(HouseSystems, WithoutComputableAxesEverySystemFallsBackToAc0AndMc270) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  // Each row spoils one input, so each of the three values must be caught by itself.
  const struct {
    double phi, ramc, eps;
  } places[] = {{nan, 30, 23.44}, {inf, 30, 23.44}, {48, nan, 23.44}, {48, 30, inf}};
  for (const auto& p : places) {
    for (std::uint8_t code = 1; code <= kLastHouseSystem; ++code) {
      // Codes without computed cusps are left out; axes-only objects have their own check after
      // the loop.
      if (code == hsSVH || code == hsHauptachsen || code == hsOhneHaeuser) continue;
      FakeHoroscope h;
      h.phi = p.phi;
      h.ramc = p.ramc;
      h.eps = p.eps;
      h.sun = 100;
      auto houses = CreateHaus(code, &h);
      houses->CalcHouses();
      // The trace names code and place in each failure message of this pass, which the nested
      // loops would otherwise leave unclear.
      SCOPED_TRACE("code " + std::to_string(code) + " phi " + std::to_string(p.phi) + " ramc " +
                   std::to_string(p.ramc) + " eps " + std::to_string(p.eps));
      EXPECT_FALSE(houses->HasAxes());
      EXPECT_EQ(houses->GetAC(), 0);
      EXPECT_EQ(houses->GetMC(), 270);
      // Equal houses from 0 Aries, 0 Libra or a point do not need the axes.
      const bool needsAxes = code != hsZodiakal && code != hsErdhaeuser && code != hsSonnenHaeuser &&
                             code != hsMondHaeuser && code != hsKnotenHaeuser && code != hsEqualdef &&
                             code != hsVehlowSo;
      // The remaining systems can still compute cusps from their own starting point, so for them
      // the test stops at the fallback of the axes.
      if (!needsAxes) continue;
      EXPECT_FALSE(houses->HasCusps());
      for (int n = 1; n <= 12; ++n) EXPECT_EQ(houses->GetCusp(n), 0) << n;
      EXPECT_EQ(houses->HouseOf(100), 0);
    }
  }
  // Axes only: the same fallback, and a copy of such an object has no axes either.
  FakeHoroscope h;
  h.phi = nan;
  CHausLeer axes(hsHauptachsen, &h);
  axes.CalcHouses();
  EXPECT_FALSE(axes.HasAxes());
  EXPECT_EQ(axes.GetAC(), 0);
  EXPECT_EQ(axes.GetMC(), 270);
  // Cusp 10 answers 0 while GetMC answers 270, so the fallback value does not appear as a cusp.
  EXPECT_EQ(axes.GetCusp(10), 0);
  // The copy has no owner and gets its state from Assign alone, so the missing axes must travel
  // with it.
  CHausLeer copy(hsHauptachsen, nullptr);
  copy.Assign(axes);
  EXPECT_FALSE(copy.HasAxes());
  EXPECT_EQ(copy.GetCusp(10), 0);
}

// Axes set from outside (a directed or transit chart sets its own) are the
// ones an object with axes only shows on its four angles.
TEST(HouseSystems, AxesSetFromOutsideShowOnTheAngles) {
  // The pair 0 and 270 equals the fallback values, yet it must show on the angles when it is set
  // on an object that has axes. In the last row the sums pass 360: 280.25 + 180 gives 100.25.
  const struct {
    double ac, mc;
  } cases[] = {{100, 10}, {0, 270}, {359.5, 280.25}};
  for (const auto& c : cases) {
    FakeHoroscope h;
    CHausLeer axes(hsHauptachsen, &h);
    axes.CalcHouses();
    // The axes are set after CalcHouses, because a calculation writes the axes of the owner's sky.
    axes.SetAC(c.ac);
    axes.SetMC(c.mc);
    EXPECT_EQ(axes.GetAC(), c.ac);
    EXPECT_EQ(axes.GetMC(), c.mc);
    EXPECT_EQ(axes.GetCusp(1), c.ac);
    EXPECT_EQ(axes.GetCusp(10), c.mc);
    EXPECT_DOUBLE_EQ(axes.GetCusp(4), Fold(c.mc + 180));
    EXPECT_DOUBLE_EQ(axes.GetCusp(7), Fold(c.ac + 180));
  }
}

TEST(HouseSystems, PlacidusAtThePolarCircleMatchesTheSemiArcs) {
  // Just inside the polar circle the semi-arcs near the solstices approach
  // 0 and 180 degrees; the iteration must still find the cusp on its arc.
  FakeHoroscope h;
  // The polar circle lies at 90 - 23.44 = 66.56. The product tan(66.5) * tan(23.44) is about
  // 0.997, still below 1, so semi-arcs run from about 4 to 176 degrees and remain defined.
  h.phi = 66.5;
  for (double ramc = 0; ramc < 360; ramc += 15) {
    h.ramc = ramc;
    auto houses = CreateHaus(hsPlacidus, &h);
    houses->CalcHouses();
    ASSERT_TRUE(houses->HasCusps()) << "ramc " << ramc;
    const Cusps expected = Reference(hsPlacidus, h);
    // Cusps 1 and 10 are the axes, and the others lie opposite those compared, so these four are
    // the ones that Placidus has to find by iteration.
    for (int n : {11, 12, 2, 3}) {
      EXPECT_LT(Separation(houses->GetCusp(n), expected[n]), 1e-3)
          << "ramc " << ramc << " cusp " << n << " is " << houses->GetCusp(n) << ", expected " << expected[n];
    }
  }
}

// Goes through each code, including those without cusps, whose zeros also pass. Both poles are
// included because the tangent of the latitude grows without bound there.
TEST(HouseSystems, NoNanCuspAnywhereUpToThePole) {
  FakeHoroscope h;
  for (std::uint8_t code = 1; code <= kLastHouseSystem; ++code) {
    for (double phi : {66.0, 67.0, 75.0, 85.0, 89.9, 90.0, -80.0, -90.0}) {
      for (double ramc = 0; ramc < 360; ramc += 15) {
        h.phi = phi;
        h.ramc = ramc;
        auto houses = CreateHaus(code, &h);
        houses->CalcHouses();
        for (int n = 1; n <= 12; ++n) {
          const double c = houses->GetCusp(n);
          ASSERT_TRUE(std::isfinite(c) && c >= 0 && c < 360)
              << "code " << int(code) << " phi " << phi << " ramc " << ramc << " cusp " << n << " = " << c;
        }
      }
    }
  }
}

// The same object is calculated twice. A first failure must not stick: the second CalcHouses reads
// the new place and has to set the cusp flag again.
TEST(HouseSystems, CuspsReturnWhenThePlaceLeavesThePolarRegion) {
  FakeHoroscope h;
  h.phi = 70;
  h.ramc = 90;
  auto houses = CreateHaus(hsGOH, &h);
  houses->CalcHouses();
  ASSERT_FALSE(houses->HasCusps());
  h.phi = 48;
  h.ramc = 30;
  houses->CalcHouses();
  EXPECT_TRUE(houses->HasCusps());
  EXPECT_NEAR(houses->GetCusp(11), 79.806, 1e-3);
}

TEST(HouseSystems, AzimuthHousesRunInOrderFromTheMcNearAndSouthOfTheEquator) {
  // Near the equator the MC culminates north or south of the zenith as the
  // sidereal time goes round; far south it always culminates north.
  for (const double phi : {-35.0, -10.0, 0.0, 10.0}) {
    for (double ramc = 0; ramc < 360; ramc += 15) {
      FakeHoroscope h;
      h.phi = phi;
      h.ramc = ramc;
      // The MC is taken before the houses are built because the next check skips skies in which it
      // stands within half a degree of the zenith.
      const double mc = sphere::Mc(ramc, h.eps);
      // With the MC in the zenith every vertical circle runs through it.
      if (std::fabs(sphere::Declination(sphere::Ecliptic(mc, h.eps)) - phi) < 0.5) continue;
      auto houses = CreateHaus(hsAzimuth, &h);
      houses->CalcHouses();
      ASSERT_TRUE(houses->HasCusps()) << "latitude " << phi << " RAMC " << ramc;
      // Cusp 10 must be the MC itself and not a point near it or opposite, hence a much closer
      // tolerance than for the other cusps.
      EXPECT_LT(Separation(houses->GetCusp(10), mc), 1e-9) << "latitude " << phi << " RAMC " << ramc;
      const Cusps expected = Reference(hsAzimuth, h);
      double round = 0;
      for (int n = 1; n <= 12; ++n) {
        EXPECT_LT(Separation(houses->GetCusp(n), expected[n]), 1e-3)
            << "latitude " << phi << " RAMC " << ramc << " cusp " << n << " is " << houses->GetCusp(n)
            << ", expected " << expected[n];
        // The expression n % 12 + 1 leads from cusp 12 back to cusp 1. Folded steps of a set in
        // order add up to 360, while the same cusps in reverse order would give 12 * 360 - 360 =
        // 3960.
        round += Fold(houses->GetCusp(n % 12 + 1) - houses->GetCusp(n));
      }
      // Cusp 1 to cusp 12 and back to 1 once round the zodiac.
      EXPECT_NEAR(round, 360, 1e-6) << "latitude " << phi << " RAMC " << ramc;
    }
  }
}

TEST(HouseSystems, FailedVertexLeavesAzimuthHousesWithoutCusps) {
  // With no obliquity the prime vertical has no defined meeting point.
  FakeHoroscope h;
  // Obliquity 0 makes the ecliptic coincide with the equator.
  h.eps = 0;
  auto houses = CreateHaus(hsAzimuth, &h);
  houses->CalcHouses();
  EXPECT_FALSE(houses->HasCusps());
  EXPECT_TRUE(houses->HasAxes());
  // Cusp 1 would be the antivertex; as that cannot be found, the number answers the AC like other
  // objects left with axes only.
  EXPECT_EQ(houses->GetCusp(1), houses->GetAC());
  EXPECT_NE(houses->GetCusp(1), 179);
}

// ---------------------------------------------------------------- every latitude, every moment

using house_reference::EveryDegreeRisesAndSets;

// Systems whose cusp 1 is the AC and whose cusp 10 is the MC.
bool AcOnCusp1(int code) {
  // The azimuth, meridian and Morinus systems are missing here because their cusp 1 is a point of
  // their own construction.
  for (int c : {hsPlacidus, hsGOH, hsRegiomontan, hsACHaeuser, hsCampanus, hsTopozentrisch, hsAlcabitius,
                hsPorphyrios})
    if (c == code) return true;
  return false;
}
// The meridian and azimuth systems keep the MC as cusp 10 although their cusp 1 is not the AC.
// Morinus is in neither list, since it projects both points.
bool McOnCusp10(int code) {
  for (int c : {hsPlacidus, hsGOH, hsRegiomontan, hsMCHaeuser, hsCampanus, hsTopozentrisch, hsMeridian,
                hsAlcabitius, hsPorphyrios, hsAzimuth})
    if (c == code) return true;
  return false;
}

// Every system over the latitudes from pole to pole and the whole circle of
// the sidereal time, for obliquities of the last and the next millennia. The
// AC is the degree on the eastern horizon, whichever side of the meridian the
// formula's quotient points to. A set is shown only in zodiac order and then
// is the set of the system's own construction; where that construction gives
// no set in order (a degree without semi-arc, circles that meet the ecliptic
// in reverse order where the MC culminates below the horizon) only the axes
// are shown.
TEST(HouseSystems, EveryLatitudeAndMomentGivesCuspsInOrderOrTheAxesOnly) {
  // The loop below runs from -89 in steps of 4 and ends at 87, so 89 is given here. With the two
  // latitudes of 69.65 degrees there are 48 in all.
  std::vector<double> latitudes = {69.65, -69.65, 89};
  for (double phi = -89; phi < 89; phi += 4) latitudes.push_back(phi);
  // The fixed seed gives the same offsets on each run of one build, so a failing sky can be
  // reproduced.
  std::mt19937 random(75);
  std::uniform_real_distribution<double> offset(0, 7.5);
  // Counts per system how often cusps were shown and how often only axes, so that the end of the
  // test can prove that both outcomes occurred where they should.
  struct Tally {
    int shown = 0, axesOnly = 0;
  };
  std::map<int, Tally> tally;
  for (const double eps : {23.44, 22.8, 24.1}) {
    for (const double phi : latitudes) {
      // Each latitude gets its own offset into the 7.5 degree grid. The 48 steps then cover the
      // whole circle, and the tests are not confined to round sidereal times.
      const double start = offset(random);
      for (int i = 0; i < 48; ++i) {
        FakeHoroscope h;
        h.phi = phi;
        h.ramc = start + 7.5 * i;
        h.eps = eps;
        h.sun = 263.5;
        h.moon = 17.25;
        h.node = 301.75;
        // The axes depend on the sky alone, so they are computed once for all systems of this
        // moment.
        const double ac = sphere::Ascendant(h.ramc, phi, eps);
        const double mc = sphere::Mc(h.ramc, eps);
        for (int code : kComputedSystems) {
          auto houses = CreateHaus(static_cast<std::uint8_t>(code), &h);
          houses->CalcHouses();
          const std::string where = "code " + std::to_string(code) + " latitude " + std::to_string(phi) +
                                    " RAMC " + std::to_string(h.ramc) + " obliquity " + std::to_string(eps);
          // Axes are required at each of these latitudes, including those where the system itself
          // has no cusps.
          ASSERT_TRUE(houses->HasAxes()) << where;
          ASSERT_LT(Separation(houses->GetAC(), ac), 1e-6) << where << ": AC " << houses->GetAC() << ", east " << ac;
          ASSERT_LT(Separation(houses->GetMC(), mc), 1e-6) << where;

          Cusps expected{};
          // OrderOf reports a set with NaN as out of order. Placidus beyond the polar circle keeps
          // these values, since Reference has no semi-arc to work with there, and is thereby
          // expected to show axes only.
          for (double& c : expected) c = NAN;
          if (code != hsPlacidus || EveryDegreeRisesAndSets(phi, eps)) expected = Reference(code, h);
          const Order order = OrderOf(expected);
          // With two cusps within 1e-4 degrees of each other, rounding decides which comes first,
          // so neither answer is required.
          if (order == Order::Open) continue;
          if (houses->HasCusps()) {
            ++tally[code].shown;
            const Cusps cusps = CuspsOf(*houses);
            // The object's own cusps must be in order independently of the reference, since both
            // could agree and still be wrong.
            ASSERT_EQ(OrderOf(cusps), Order::InOrder) << where;
            if (AcOnCusp1(code)) {
              ASSERT_LT(Separation(cusps[1], ac), 1e-6) << where;
            }
            if (McOnCusp10(code)) {
              ASSERT_LT(Separation(cusps[10], mc), 1e-6) << where;
            }
          } else {
            ++tally[code].axesOnly;
            ASSERT_EQ(houses->GetCusp(1), houses->GetAC()) << where;
            ASSERT_LT(Separation(houses->GetCusp(7), ac + 180), 1e-9) << where;
            ASSERT_EQ(houses->GetCusp(10), houses->GetMC()) << where;
            ASSERT_LT(Separation(houses->GetCusp(4), mc + 180), 1e-9) << where;
            // These eight numbers are not angles and must answer 0, so that no leftover cusp of an
            // earlier step is shown.
            for (int n : {2, 3, 5, 6, 8, 9, 11, 12}) ASSERT_EQ(houses->GetCusp(n), 0) << where << " cusp " << n;
            ASSERT_EQ(houses->HouseOf(ac), 0) << where;
          }
          // This works in both directions: cusps withheld from an orderly set fail just like cusps
          // shown for a disorderly one.
          ASSERT_EQ(houses->HasCusps(), order == Order::InOrder)
              << where << (order == Order::InOrder ? ": the system's set is in order" : ": no set in order");
          ASSERT_EQ(houses->UndefinedHere(), !houses->HasCusps()) << where;
          // Without an orderly reference there is nothing to compare the cusps with.
          if (order != Order::InOrder) continue;
          for (int n = 1; n <= 12; ++n) {
            ASSERT_LT(Separation(houses->GetCusp(n), expected[n]), 1e-3)
                << where << " cusp " << n << " is " << houses->GetCusp(n) << ", expected " << expected[n];
          }
        }
      }
    }
  }
  // Where the formula points west the exchanged axes still carry the systems
  // built on them alone, and the semi-arc systems end at the polar circles.
  EXPECT_EQ(tally[hsPorphyrios].axesOnly, 0);
  // Alcabitius and Porphyrios build their cusps from the axes and keep them at each latitude
  // tested. The two zeros also mean that no sky in the loop drove them into the axes-only branch.
  EXPECT_EQ(tally[hsAlcabitius].axesOnly, 0);
  EXPECT_GT(tally[hsPlacidus].axesOnly, 0);
  EXPECT_GT(tally[hsGOH].axesOnly, 0);
}

// ---------------------------------------------------------------- formula start

struct FakeFormula : THouseFormulaHook {
  // The tests set result and error to choose the next answer, and read the other fields to see
  // whether and with what the evaluator was called.
  double result = 0;
  int error = 0;
  int calls = 0;
  std::string lastText;
  CHausOwner* lastHoroscope = nullptr;
  void EvalFormel(const std::string& text, CHausOwner& horoscope, int& errorCode, double& value) override {
    ++calls;
    lastText = text;
    lastHoroscope = &horoscope;
    errorCode = error;
    // An error code above 0 gives the value 0, whatever result holds.
    value = error > 0 ? 0 : result;
  }
};

class FormulaHouses : public ::testing::Test {
 protected:
  void SetUp() override { SetHouseFormulaHook(&formula); }
  // The hook is a global pointer to a member of this fixture. It must be taken back before the
  // fixture is destroyed, or a later test would call into a dead object.
  void TearDown() override { SetHouseFormulaHook(nullptr); }
  FakeFormula formula;
  FakeHoroscope h;
};

TEST_F(FormulaHouses, StartFollowsTheFormulaOnlyWhenItsTextChanges) {
  CHausEqual houses(hsEqualdef, &h);
  houses.SetFormulaText("So + 10");
  formula.result = 273.5;
  houses.CalcHouses();
  EXPECT_EQ(formula.calls, 1);
  EXPECT_EQ(formula.lastText, "So + 10");
  EXPECT_EQ(formula.lastHoroscope, &h);
  EXPECT_DOUBLE_EQ(houses.GetCusp(1), 273.5);
  EXPECT_NEAR(houses.GetCusp(4), 3.5, 1e-9);

  // The evaluator would now answer 100, but the text is the same, so the old start must remain
  // until the text changes below.
  formula.result = 100;
  houses.CalcHouses();
  EXPECT_EQ(formula.calls, 1);
  EXPECT_DOUBLE_EQ(houses.GetCusp(1), 273.5);

  houses.SetFormulaText("Mo");
  houses.CalcHouses();
  EXPECT_EQ(formula.calls, 2);
  EXPECT_DOUBLE_EQ(houses.GetCusp(1), 100);
  EXPECT_EQ(houses.LastFormulaText(), "Mo");
}

TEST_F(FormulaHouses, SyntaxErrorStartsAtZeroAries) {
  CHausEqual houses(hsEqualdef, &h);
  houses.SetFormulaText("So +");
  formula.error = 4;
  houses.CalcHouses();
  EXPECT_DOUBLE_EQ(houses.GetCusp(1), 0);
  // A formula with an error still leaves a complete set of equal houses, counted from 0.
  EXPECT_TRUE(houses.HasCusps());
}

TEST_F(FormulaHouses, WithoutEvaluatorTheStartStays) {
  SetHouseFormulaHook(nullptr);
  CHausEqual houses(hsEqualdef, &h);
  houses.SetFormulaText("So");
  houses.CalcHouses();
  EXPECT_EQ(houses.StartLongitude(), 0);
  // The text was not evaluated, so it must not be recorded as such. Otherwise the calculation
  // after the hook is set would take it for unchanged and keep the start at 0 instead of 45.
  EXPECT_EQ(houses.LastFormulaText(), "");
  SetHouseFormulaHook(&formula);
  formula.result = 45;
  houses.CalcHouses();
  EXPECT_DOUBLE_EQ(houses.GetCusp(1), 45);
}

TEST_F(FormulaHouses, AssignAndClearCarryStartAndTexts) {
  CHausEqual source(hsEqualdef, &h);
  source.SetFormulaText("Ve");
  formula.result = 12;
  source.CalcHouses();
  CHausEqual copy(hsEqualdef, &h);
  copy.Assign(source);
  EXPECT_EQ(copy.StartLongitude(), 12);
  EXPECT_EQ(copy.FormulaText(), "Ve");
  EXPECT_EQ(copy.LastFormulaText(), "Ve");
  copy.CalcHouses();
  // Assign also copied the last evaluated text, so the copy finds its formula unchanged and the
  // only call remains that of the source.
  EXPECT_EQ(formula.calls, 1);
  EXPECT_NEAR(copy.GetCusp(1), 12, 1e-9);

  copy.Clear();
  EXPECT_EQ(copy.StartLongitude(), 0);
  EXPECT_EQ(copy.FormulaText(), "");
  // With this text empty again, a formula set later counts as new even if it is the same as
  // before.
  EXPECT_EQ(copy.LastFormulaText(), "");
}

// ---------------------------------------------------------------- SVH

struct FakePair : CHausSVHOwner {
  // The pair owns its member objects and hands out plain pointers, so it must outlive the CHausSVH
  // that reads them.
  std::unique_ptr<CHaus> members[2];
  // Counts the refresh requests per member. The members themselves are not recalculated, so they
  // keep the cusps a test gave them.
  int refreshed[2] = {0, 0};
  bool recompute = true;
  // Works as input and output. Before the calculation it names the axis to hold, 1 for the AC and
  // 10 for the MC; afterwards it keeps that value if the other axis was turned and becomes 0 if
  // none was.
  std::uint8_t orientation = 1;
  double GetGeoLatitude() override { return 0; }
  double GetRamc() override { return 0; }
  double GetObliquity() override { return 23.44; }
  double PlanetLongitude(int) override { return 0; }
  double LunarNodeLongitude() override { return 0; }
  CHaus* SvhMemberHouses(int member) override { return members[member].get(); }
  void SvhRefreshMemberHouses(int member) override { ++refreshed[member]; }
  bool SvhRecomputeFlag() override { return recompute; }
  void SetSvhRecomputeFlag(bool on) override { recompute = on; }
  std::uint8_t SvhOrientation() override { return orientation; }
  void SetSvhOrientation(std::uint8_t state) override { orientation = state; }
};

// Takes the cusps from 1 upward; six are enough, because each SetCusp also fixes the opposite one.
// The system code provides the flag for having cusps, and without an owner a calculation cannot
// overwrite the values.
std::unique_ptr<CHaus> MemberWithCusps(std::initializer_list<double> cusps) {
  auto houses = std::make_unique<CHaus>(hsPorphyrios, nullptr);
  int n = 1;
  for (double c : cusps) houses->SetCusp(n++, c);
  return houses;
}

TEST(SvhHouses, TwoEqualMembersGiveTheirOwnHouses) {
  FakeHoroscope h;
  FakePair pair;
  for (auto& m : pair.members) {
    m = CreateHaus(hsPlacidus, &h);
    m->CalcHouses();
  }
  CHausSVH svh(&pair);
  svh.CalcHouses();
  ASSERT_TRUE(svh.HasCusps());
  // The mean of two equal cusps is the cusp itself; the tolerance allows for rounding in the
  // averaging.
  for (int n = 1; n <= 12; ++n) EXPECT_NEAR(svh.GetCusp(n), pair.members[0]->GetCusp(n), 1e-9) << n;
  EXPECT_NEAR(svh.GetAC(), pair.members[0]->GetAC(), 1e-9);
  EXPECT_NEAR(svh.GetMC(), pair.members[0]->GetMC(), 1e-9);
  // A finished calculation clears the request, so the next CalcHouses does nothing until the flag
  // is set again.
  EXPECT_FALSE(pair.recompute);
  EXPECT_EQ(pair.orientation, 0);
  EXPECT_EQ(pair.refreshed[0], 1);
  EXPECT_EQ(pair.refreshed[1], 1);
  EXPECT_EQ(svh.SystemCode(), hsSVH);
}

// For cusp 1 the members have 350 and 10: the plain mean of 180 would lie on the far side, and the
// shorter arc gives 0. The MC follows from the IC, 90 + 180 = 270.
TEST(SvhHouses, MidpointsTakeTheShorterArc) {
  FakePair pair;
  pair.members[0] = MemberWithCusps({350, 20, 50, 80, 110, 140});
  pair.members[1] = MemberWithCusps({10, 40, 70, 100, 130, 160});
  CHausSVH svh(&pair);
  svh.CalcHouses();
  ExpectCusps(svh, {{1, 0}, {2, 30}, {3, 60}, {4, 90}, {5, 120}, {6, 150}, {7, 180}, {10, 270}});
  EXPECT_NEAR(svh.GetMC(), 270, 1e-9);
}

TEST(SvhHouses, TurnedAxisFollowsTheFixedAxis) {
  // The members' midpoints put the IC (5) before the AC (85).
  const std::initializer_list<double> first = {0, 30, 60, 90, 120, 150};
  // The AC midpoint is (0 + 170) / 2 = 85. The ICs 90 and 280 are 190 apart, so the shorter arc
  // puts their midpoint at 5 instead of 185. From AC to IC that is 280 degrees, more than half a
  // turn.
  const std::initializer_list<double> second = {170, 200, 230, 280, 310, 340};

  FakePair acFixed;
  acFixed.orientation = 1;
  acFixed.members[0] = MemberWithCusps(first);
  acFixed.members[1] = MemberWithCusps(second);
  CHausSVH a(&acFixed);
  a.CalcHouses();
  // With the AC held, cusps 4 to 6 are turned by 180: 5, 35 and 65 become 185, 215 and 245.
  ExpectCusps(a, {{1, 85}, {2, 115}, {3, 145}, {4, 185}, {5, 215}, {6, 245}});
  EXPECT_NEAR(a.GetAC(), 85, 1e-9);
  EXPECT_NEAR(a.GetMC(), 5, 1e-9);
  EXPECT_EQ(acFixed.orientation, 1);

  FakePair mcFixed;
  mcFixed.orientation = 10;
  mcFixed.members[0] = MemberWithCusps(first);
  mcFixed.members[1] = MemberWithCusps(second);
  CHausSVH m(&mcFixed);
  m.CalcHouses();
  // With the MC held, cusps 1 to 3 are turned instead: 85, 115 and 145 become 265, 295 and 325.
  ExpectCusps(m, {{1, 265}, {2, 295}, {3, 325}, {4, 5}, {5, 35}, {6, 65}});
  EXPECT_NEAR(m.GetAC(), 265, 1e-9);
  EXPECT_NEAR(m.GetMC(), 185, 1e-9);
  EXPECT_EQ(mcFixed.orientation, 10);
}

// The IC may lie up to half a turn after the AC; only beyond that is an axis
// turned round, however little beyond.
TEST(SvhHouses, AnAxisTurnsOnlyWhenTheIcLiesMoreThanHalfATurnAfterTheAc) {
  // The ICs 180 and 200 average to 190, exactly 180 after the AC at 10, and nothing turns. With
  // 201 the mean is 190.5, half a degree more, and the AC moves to 190.
  const struct {
    double secondIc;  // the members' ICs 180 and this: the midpoint IC
    double ac;        // the mean AC is 10; turned round, 190
    std::uint8_t orientation;
  } cases[] = {{200, 10, 0}, {201, 190, 10}};
  for (const auto& c : cases) {
    FakePair pair;
    pair.orientation = 10;  // the MC held fixed: the AC is the one turned
    pair.members[0] = MemberWithCusps({0, 60, 120, 180, 200, 220});
    pair.members[1] = MemberWithCusps({20, 80, 140, c.secondIc, 220, 240});
    CHausSVH svh(&pair);
    svh.CalcHouses();
    // The plain mean is enough here because both values lie close together and away from 0.
    const double ic = (180 + c.secondIc) / 2;
    EXPECT_NEAR(svh.GetAC(), c.ac, 1e-9) << "IC " << ic;
    EXPECT_NEAR(svh.GetCusp(4), ic, 1e-9) << "IC " << ic;
    EXPECT_EQ(pair.orientation, c.orientation) << "IC " << ic;
  }
}

TEST(SvhHouses, NothingHappensWithoutTheRecomputeFlagOrMemberCusps) {
  FakeHoroscope h;
  FakePair pair;
  pair.recompute = false;
  pair.members[0] = MemberWithCusps({10, 40, 70, 100, 130, 160});
  pair.members[1] = MemberWithCusps({10, 40, 70, 100, 130, 160});
  CHausSVH svh(&pair);
  svh.SetCusp(2, 77);
  svh.CalcHouses();
  EXPECT_EQ(svh.GetCusp(2), 77);
  // Without the flag the calculation returns before it even asks for refreshed members.
  EXPECT_EQ(pair.refreshed[0], 0);

  pair.recompute = true;
  // An object with axes only has no cusps to average, and one such member is enough to leave the
  // SVH object without cusps.
  pair.members[1] = CreateHaus(hsHauptachsen, &h);
  pair.members[1]->CalcHouses();
  svh.CalcHouses();
  EXPECT_FALSE(svh.HasCusps());
  EXPECT_TRUE(svh.HasAxes());
  // The request stays set, so a later call can complete the calculation once both members have
  // cusps.
  EXPECT_TRUE(pair.recompute);
}

// An SVH house object whose last state said "no cusps" (cleared, or taken
// over from houses that could not be computed) shows the mean of its
// members again once the pair asks for a new calculation.
TEST(SvhHouses, ANewCalculationShowsCuspsAndAxesWhateverTheStateBefore) {
  FakeHoroscope polar;
  polar.phi = 80;  // Placidus has no cusps here, the axes stay
  auto noCusps = CreateHaus(hsPlacidus, &polar);
  noCusps->CalcHouses();
  ASSERT_FALSE(noCusps->HasCusps());
  ASSERT_TRUE(noCusps->HasAxes());

  struct TBefore {
    const char* name;
    // Brings the object into the state to be overcome. The second entry calls Assign of the base
    // class by name, so the state without cusps arrives by the plain copy.
    std::function<void(CHausSVH&)> make;
  } const befores[] = {
      {"cleared", [](CHausSVH& svh) { svh.Clear(); }},
      {"without cusps", [&](CHausSVH& svh) { svh.CHaus::Assign(*noCusps); }},
  };
  for (const TBefore& before : befores) {
    SCOPED_TRACE(before.name);
    FakePair pair;
    pair.members[0] = MemberWithCusps({350, 20, 50, 80, 110, 140});
    pair.members[1] = MemberWithCusps({10, 40, 70, 100, 130, 160});
    CHausSVH svh(&pair);
    before.make(svh);
    // Makes sure that the starting state really lacks something. The cleared object has neither
    // flag, the copied one has axes but no cusps.
    ASSERT_FALSE(svh.HasCusps() && svh.HasAxes());
    pair.recompute = true;
    svh.CalcHouses();
    EXPECT_TRUE(svh.HasCusps());
    EXPECT_TRUE(svh.HasAxes());
    ExpectCusps(svh, {{1, 0}, {2, 30}, {3, 60}, {4, 90}, {5, 120}, {6, 150}, {7, 180}, {10, 270}});
    EXPECT_NEAR(svh.GetAC(), 0, 1e-9);
    EXPECT_NEAR(svh.GetMC(), 270, 1e-9);
    // 45 lies between cusp 2 at 30 and cusp 3 at 60. HouseOf answers 0 for an object without
    // cusps, so this also shows that the restored flag takes effect.
    EXPECT_EQ(svh.HouseOf(45), 2);
    EXPECT_FALSE(pair.recompute);
  }
}

}  // namespace
