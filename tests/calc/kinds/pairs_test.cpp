// The pair kinds: composite midpoints and houses, combin moment and place,
// SVH houses, the member list, and the record bytes of every pair kind.

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "tests/calc/aaf_text.h"
#include "calc/aaf_format.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_groups.h"
#include "calc/kinds/pairs.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/dialogs.h"
#include "core/text_services.h"
#include "tests/calc/horoscope_fixture.h"

namespace {

// Members whose every point stands at one longitude, chosen by surname.
std::map<std::string, double>& FixedLongitudes() {
  // The table is one static shared by the whole test program, so TearDown empties it. A surname
  // left over would fix the positions of a later test's person.
  static std::map<std::string, double> table;
  return table;
}

// Looks up the surname at each call and falls back to the real computation when it is not in the
// table. One class thus serves both the tests with invented longitudes and those with true
// positions.
class TFixedHoroscope : public THorBasis {
 public:
  explicit TFixedHoroscope(int kind) : THorBasis(kind) { Clear(); }
  double PlanetLongitude(int p) override {
    const auto it = FixedLongitudes().find(GetNachname());
    return it != FixedLongitudes().end() ? it->second : THorBasis::PlanetLongitude(p);
  }
};

class TPairEnvironment : public TTestEnvironment {
 public:
  // Kinds that are no pair come out as the fixed class, so a horoscope created through the
  // environment still answers from the table of longitudes.
  std::unique_ptr<THorBasis> CreateHoroscope(int kind) override {
    ++Created;
    if (auto pair = CreatePairKind(kind)) return pair;
    return std::make_unique<TFixedHoroscope>(kind);
  }
};

class TPairSettings : public TDefaultHoroscopeSettings {
 public:
  // The mode shows in the name of a combin's place: 0 gives "A+B", 1 gives "A-B".
  int PlaceMode = 0;
  // The axis an SVH holds fixed: 1 for the AC, 10 for the MC. Another value such as 5 ends up as
  // 1.
  int Axis = 1;
  // Builds the defaults anew at each call, so a test may change the two fields above between
  // creating one pair and the next.
  TEntryDefaults EntryDefaults() const override {
    TEntryDefaults d = TDefaultHoroscopeSettings::EntryDefaults();
    d.CombinPlace = static_cast<std::uint8_t>(PlaceMode);
    d.SvhFixedAxis = static_cast<std::uint8_t>(Axis);
    return d;
  }
};

// Wraps the difference before taking its size, so the result lies between 0 and 180. For 359.9 and
// 0.1 it gives 0.2, where a plain subtraction would give 359.8.
double AngleDiff(double a, double b) { return std::fabs(NormRange(a - b, -180.0, 180.0)); }

class PairKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With every point selected in the settings, a point reported as unselected must have been
    // dropped by the horoscope itself.
    settings_.Selection.fill(true);
    SetHoroscopeSettings(&settings_);
    SetHoroscopeEnvironment(&env_);
  }
  void TearDown() override {
    FixedLongitudes().clear();
    SetHoroscopeEnvironment(nullptr);
    SetHoroscopeSettings(nullptr);
  }

  std::unique_ptr<THorBasis> Person(const std::string& surname, double julianDayUt = 2451545.0,
                                    double longitude = 11.58, double latitude = 48.14,
                                    const std::string& place = "München") {
    auto h = std::make_unique<TFixedHoroscope>(0);
    h->SetNames("", surname);
    h->GetOrt().SetName(place);
    h->GetOrt().SetLongitude(longitude);
    h->GetOrt().SetLatitude(latitude);
    h->GetTime().SetJulianDay(julianDayUt);
    // Marked as stored, so that freeing the person raises no question about saving.
    h->SetStored(1);
    return h;
  }

  TPairSettings settings_;
  TPairEnvironment env_;
};

// --- composite midpoints ------------------------------------------------------

struct TMidpointCase {
  // Longitudes in the order of adding. The order matters where the vectors cancel, since the
  // running mean is then the result.
  std::vector<double> Members;
  double Expected;
};

TEST_F(PairKindsTest, CompositePointsAreTheMidpointsNearestTheVectorSum) {
  // For 350 and 10 the plain mean is 180, but the vector sum points to 0, so the opposite midpoint
  // counts. For 350, 10 and 30 the mean is 130; steps of 360/3 from it reach 250 and 10, and 10
  // lies on the vector sum. For 200 and 20 the sum has no direction, and the mean of 110 stays.
  const TMidpointCase cases[] = {
      {{90, 110}, 100},       // read with x and y swapped this gave 280
      {{100, 120, 140}, 120},
      {{350, 10}, 0},         // across 0 degrees, not 180
      {{10, 350}, 0},
      {{300, 60}, 0},
      {{170, 200}, 185},
      {{350, 10, 30}, 10},
      {{359, 1, 3}, 1},
      {{0, 180}, 90},         // a sum of length 0 leaves the running mean
      {{200, 20}, 110},
      {{45}, 45},
  };
  for (const auto& c : cases) {
    THorXComposit composite;
    for (std::size_t i = 0; i < c.Members.size(); ++i) {
      const std::string name = "M" + std::to_string(i);
      FixedLongitudes()[name] = c.Members[i];
      auto member = Person(name);
      composite.AddMember(member.get());
    }
    // Adding one member leaves the count at 2, which would make the composite incomplete. The
    // count is set by hand to allow a composite of one.
    if (c.Members.size() == 1) composite.MemberCount = 1;
    ASSERT_TRUE(composite.MembersComplete());
    // Every point of a member stands at the same longitude, so any of these positions must give
    // the same midpoint.
    for (int p : {1, 2, 10, 20}) {
      EXPECT_LT(AngleDiff(composite.PlanetLongitude(p), c.Expected), 1e-9)
          << "members " << c.Members.front() << "... position " << p;
    }
    FixedLongitudes().clear();
  }
}

TEST_F(PairKindsTest, CompositeOfTwoPersonsTakesNamesPlaceAndFlagsFromThePair) {
  FixedLongitudes() = {{"Meier", 350.0}, {"Huber", 10.0}};
  auto a = Person("Meier", 2451545.0, 11.58, 48.14, "München");
  auto b = Person("Huber", 2451000.0, 13.40, 52.52, "Berlin");
  b->SetNames("Eva", "Huber");
  THorComposit composite;
  composite.SetPair(a.get(), b.get());
  // The name joins the surname of the first with the full name of the second. The place is that of
  // the first alone, which is why Berlin appears nowhere below.
  EXPECT_EQ(composite.GetNachname(), JoinShortened("Meier", "/", "Eva Huber"));
  EXPECT_EQ(composite.GetVorname(), "");
  EXPECT_EQ(composite.GetOrt().GetName(), "München");
  EXPECT_DOUBLE_EQ(composite.GetOrt().GetLatitude(), 48.14);
  EXPECT_EQ(composite.GetTime().GetZoneName(), "GMT");
  EXPECT_TRUE(composite.IsPlaceKnown());
  EXPECT_FALSE(composite.IsTimeKnown());
  EXPECT_FALSE(composite.RhythmAllowed());
  // One sum checks five flags at once. With flags of 0 or 1 it is 0 only when each of them is off.
  EXPECT_EQ(composite.SpeedsMeaningful + composite.HelioAllowed + composite.BirthPlaceComparable +
                composite.BirthTimeComparable + composite.DerivedKind,
            0);
  EXPECT_LT(AngleDiff(composite.PlanetLongitude(1), 0.0), 1e-9);
  // A midpoint has no real distance, so the point carries a constant 1.
  EXPECT_DOUBLE_EQ(composite.PlanetObject(1)->GetDistance(), 1.0);
}

TEST_F(PairKindsTest, CompositeHousesComeFromTheCompositeMidheavenAtTheFixedObliquity) {
  // The DC and the IC are put into the table before the horoscopes are made, so that the loop over
  // the positions below meets them.
  settings_.PointTable[38] = 40;  // DC
  settings_.PointTable[39] = 41;  // IC
  auto a = Person("Meier", 2446636.0497, 11.5755, 48.1372);
  auto b = Person("Huber", 2448000.25, -74.0, 40.7);
  THorComposit composite;
  composite.SetPair(a.get(), b.get());
  ASSERT_EQ(composite.MemberListCount(), 2);
  // Position 13 is the MC and position 12 the AC. The midpoint of the two MCs is the root from
  // which the other house values are derived.
  const double mc = CompositeMeanAngle(2, a->PlanetLongitude(13), b->PlanetLongitude(13));
  // Turns ecliptic longitude into right ascension by tan(ra) = tan(mc) * cos(obliquity). An MC at
  // 45 degrees gives about 42.54.
  const double ramc = ScaleTanAngle(mc, CosDeg(kCompositeObliquity));

  EXPECT_DOUBLE_EQ(composite.GetObliquity(), 23.43929111);
  EXPECT_LT(AngleDiff(composite.GetRamc(), ramc), 1e-9);
  EXPECT_LT(AngleDiff(composite.PlanetLongitude(13), mc), 1e-6);
  // The latitude is that of the first person. The 40.7 of the second does not enter the houses.
  const double ac = AscendantFromRamc(ramc, 48.1372, kCompositeObliquity);
  EXPECT_LT(AngleDiff(composite.PlanetLongitude(12), ac), 1e-6);
  EXPECT_LT(AngleDiff(composite.HouseCusp(1), ac), 1e-6);
  EXPECT_LT(AngleDiff(composite.HouseCusp(10), mc), 1e-6);
  for (int p = 0; p < 40; ++p) {
    const CPlanBasis* point = composite.PlanetObject(p);
    const int code = point->GetCode();
    // Points outside the cases below are compared with themselves and pass. The Moon is therefore
    // checked against its own midpoint after the loop.
    double expected = composite.PlanetLongitude(p);
    if (code == 40) expected = ac + 180;
    if (code == 41) expected = mc + 180;
    // Codes 58 to 69 are the cusps 1 to 12, so 58 - 57 gives cusp 1 and 69 - 57 gives cusp 12.
    if (code >= 58 && code <= 69) expected = composite.HouseCusp(code - 57);
    EXPECT_LT(AngleDiff(composite.PlanetLongitude(p), expected), 1e-6) << code;
  }
  // Points other than the houses are plain midpoints of the real members.
  EXPECT_LT(AngleDiff(composite.PlanetLongitude(2),
                      CompositeMeanAngle(2, a->PlanetLongitude(2), b->PlanetLongitude(2))),
            1e-9);
}

TEST_F(PairKindsTest, MidpointWithAMemberWithoutThatPointIsNoPosition) {
  // A person entered without houses has no axes.
  auto noHouses = Person("Ohne", 2446636.0497), full = Person("Voll", 2451545.0);
  noHouses->SetHouseSystem(hsOhneHaeuser);
  // Asking for the longitude computes the point, and its availability is read after that.
  noHouses->PlanetLongitude(13);
  ASSERT_FALSE(noHouses->PlanetObject(13)->IsAvailable());
  THorComposit composite;
  composite.SetPair(noHouses.get(), full.get());
  composite.ComputeAll(0, true);
  EXPECT_FALSE(composite.PlanetObject(13)->IsAvailable());
  // The settings select every point, so this shows that a missing midpoint also takes the point
  // out of the selection.
  EXPECT_FALSE(composite.IsPointSelected(13));
  EXPECT_TRUE(composite.PlanetObject(1)->IsAvailable());
  EXPECT_TRUE(composite.IsPointSelected(1));
}

TEST_F(PairKindsTest, MultipleCompositeWithoutItsMembersShowsNoPositions) {
  THorXComposit composite;
  EXPECT_FALSE(composite.MembersComplete());
  composite.PlanetLongitude(1);
  EXPECT_FALSE(composite.PlanetObject(1)->IsAvailable());
  composite.ComputeAll(0, true);
  EXPECT_FALSE(composite.IsPointSelected(1));
  // One member against a count of two: still incomplete.
  FixedLongitudes()["A"] = 50.0;
  auto a = Person("A");
  composite.AddMember(a.get());
  // The count stays at 2 with a single member. Completeness compares the count with the members
  // really held, so the positions stay hidden until the second one comes.
  EXPECT_EQ(composite.MemberCount, 2);
  EXPECT_FALSE(composite.MembersComplete());
  composite.PlanetLongitude(1);
  EXPECT_FALSE(composite.PlanetObject(1)->IsAvailable());
}

TEST_F(PairKindsTest, EleventhMemberOfAMultipleCompositeIsRefusedWithAMessage) {
  // Catches the message in a list, so the test can read it and no real dialog waits for an answer.
  TScriptedDialogScope dialogs;
  THorXComposit composite;
  std::vector<std::unique_ptr<THorBasis>> people;
  for (int i = 0; i < 11; ++i) {
    // The ten accepted members stand at 0 to 90, the refused one at 100, so a member let in by
    // mistake would move the midpoint.
    FixedLongitudes()["P" + std::to_string(i)] = 10.0 * i;
    people.push_back(Person("P" + std::to_string(i)));
    composite.AddMember(people.back().get());
  }
  EXPECT_EQ(composite.MemberListCount(), 10);
  EXPECT_EQ(composite.MemberCount, 10);
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_NE(dialogs->Messages[0].Message.find("höchstens 10"), std::string::npos);
  EXPECT_EQ(composite.GetNachname(), "10er Composit");
  EXPECT_EQ(composite.GetKindTitle(0), "10er Composit");
  // P10 is missing here: the refused member leaves no trace in the notes either.
  EXPECT_EQ(composite.GetNotiz(), "P0/P1/P2/P3/P4/P5/P6/P7/P8/P9");
  EXPECT_TRUE(composite.PlanetObject(1)->IsAvailable());
  // 0 to 90 in steps of 10 average 45. With the eleventh at 100 the result would be 50.
  EXPECT_LT(AngleDiff(composite.PlanetLongitude(1), 45.0), 1e-9);
}

// --- members -------------------------------------------------------------------

TEST_F(PairKindsTest, MembersAreCopiesThatMoveTheMidpointsWhenAddedAndGoWithThePair) {
  FixedLongitudes() = {{"A", 10.0}, {"B", 30.0}, {"C", 50.0}};
  auto a = Person("A"), b = Person("B"), c = Person("C");
  THorXComposit composite;
  // Null is ignored, so a caller may pass on an empty choice.
  composite.AddMember(nullptr);
  EXPECT_EQ(composite.MemberListCount(), 0);
  composite.AddMember(a.get());
  composite.AddMember(b.get());
  EXPECT_EQ(composite.MemberCount, 2);
  EXPECT_LT(AngleDiff(composite.PlanetLongitude(1), 20.0), 1e-9);
  EXPECT_NE(composite.Member(0), a.get());
  // Renaming the original must not reach the member. The copy keeps the surname A and with it the
  // table's longitude of 10.
  a->SetNames("", "Anders");
  EXPECT_EQ(composite.Member(0)->GetNachname(), "A");

  composite.AddMember(c.get());
  EXPECT_EQ(composite.MemberCount, 3);
  EXPECT_EQ(composite.GetKindTitle(-1), "3er Composit");
  // The position was already asked for with two members. The new member has to make the composite
  // compute it again: 20 becomes 30.
  EXPECT_LT(AngleDiff(composite.PlanetLongitude(1), 30.0), 1e-9);

  THorXComposit copy;
  copy.Assign(composite);
  ASSERT_EQ(copy.MemberListCount(), 3);
  // Assign copies the members deeply. With shared pointers, clearing one composite would pull the
  // members away from the other.
  EXPECT_NE(copy.Member(2), composite.Member(2));
  EXPECT_EQ(copy.Member(2)->GetNachname(), "C");
  EXPECT_EQ(copy.MemberCount, 3);
  EXPECT_LT(AngleDiff(copy.PlanetLongitude(1), 30.0), 1e-9);

  // The member alone is marked unsaved; marking the pair as stored must reach down to it.
  composite.Member(1)->SetStored(0);
  composite.SetStored(1);
  EXPECT_EQ(composite.Member(1)->IsStored(), 1);

  composite.Clear();
  EXPECT_EQ(composite.MemberListCount(), 0);
  // Clear leaves the count at 1, while a newly created pair starts at 2.
  EXPECT_EQ(composite.MemberCount, 1);
}

TEST_F(PairKindsTest, AssigningAPlainHoroscopeToAPairLogsAndLeavesNoMembers) {
  auto a = Person("A");
  THorComposit composite;
  // The same person may stand on both sides, because the pair holds two copies.
  composite.SetPair(a.get(), a.get());
  // A plain horoscope has no members to take over, so the old ones are dropped and not kept beside
  // foreign data.
  composite.Assign(*a);
  EXPECT_EQ(composite.MemberListCount(), 0);
}

// --- combin -------------------------------------------------------------------------

struct TCombinPlaceCase {
  // Two places and the expected mean in degrees, longitude first. Mode goes into the settings, and
  // Name shows by its sign which mode was used.
  double LonA, LatA, LonB, LatB;
  int Mode;
  double Lon, Lat;
  const char* Name;
};

TEST_F(PairKindsTest, CombinIsComputedForTheMeanMomentAtTheMeanPlace) {
  // The plain mean of 170 and -170 is 0, on the far side of the globe. With the order reversed the
  // result comes out as -180, the same meridian with the other sign.
  const TCombinPlaceCase cases[] = {
      {170, 10, -170, 20, 0, 180, 15, "A+B"},  // the shorter arc: 180, not 0
      {-170, 10, 170, 20, 0, -180, 15, "A+B"},
      {10, 40, 30, 50, 0, 20, 45, "A+B"},
      {0, 0, 90, 0, 1, 45, 0, "A-B"},
      {170, 0, -170, 0, 1, -180, 0, "A-B"},
      {10, 0, 50, 0, 1, 30, 0, "A-B"},
      {0, 30, 0, -10, 1, 0, 10, "A-B"},
  };
  for (const auto& c : cases) {
    settings_.PlaceMode = c.Mode;
    // Born at noon on two consecutive days: the combin stands at midnight.
    auto a = Person("Meier", 2451545.0, c.LonA, c.LatA, "A");
    auto b = Person("Huber", 2451546.0, c.LonB, c.LatB, "B");
    THorCombin combin;
    combin.SetPair(a.get(), b.get());
    // Julian days begin at noon, so a fraction of .5 is 0h UT.
    EXPECT_DOUBLE_EQ(combin.GetTime().GetJulianDay(), 2451545.5);
    EXPECT_NEAR(combin.GetTime().GetUTHour(), 0.0, 1e-6);
    EXPECT_EQ(combin.GetTime().GetZoneName(), "GMT");
    EXPECT_EQ(combin.GetNachname(), "Meier+Huber");
    EXPECT_EQ(combin.GetOrt().GetName(), c.Name);
    // The difference is wrapped first, so that 180 and -180 count as the same meridian.
    EXPECT_NEAR(NormRange(combin.GetOrt().GetLongitude() - c.Lon, -180, 180), 0.0, 1e-9)
        << c.LonA << " " << c.LonB << " mode " << c.Mode;
    EXPECT_NEAR(combin.GetOrt().GetLatitude(), c.Lat, 1e-9);
    // A combin is computed for a real moment, so its points have true speeds. The composite has
    // this flag off.
    EXPECT_EQ(combin.SpeedsMeaningful, 1);
  }
}

TEST_F(PairKindsTest, MultipleCombinTakesTheRunningMeanOfAllMembers) {
  auto a = Person("A", 2451545.0, 0, 0), b = Person("B", 2451546.0, 90, 0), c = Person("C", 2451550.0, 180, 80);
  THorXCombin combin;
  // A source text from before must not survive: adding a member clears it.
  combin.SetSource("alt");
  combin.AddMember(a.get());
  EXPECT_EQ(combin.GetSource(), "");
  EXPECT_DOUBLE_EQ(combin.GetTime().GetJulianDay(), 2451545.0);
  combin.AddMember(b.get());
  combin.AddMember(c.get());
  // The days lie 0, 1 and 5 after 2451545, so the mean is 2451547.0. The tolerance leaves room for
  // the rounding of a mean built up member by member.
  EXPECT_NEAR(combin.GetTime().GetJulianDay(), (2451545.0 + 2451546.0 + 2451550.0) / 3.0, 1e-7);
  EXPECT_EQ(combin.GetNachname(), "3er Combin");
  EXPECT_EQ(combin.GetNotiz(), "A+B+C");
  EXPECT_EQ(combin.GetOrt().GetName(), "Ortemitte-3");
  EXPECT_EQ(combin.GetKindTitle(0), "3er Combin");
  // The expected place is the direction of the sum of three unit vectors, not the mean of the
  // coordinates. That direction is near longitude 50.4 and latitude 37.2, while plain averaging
  // would give 90 and 26.7. CartesianToPolar returns the latitude before the longitude.
  double x = 0, y = 0, z = 0, r = 0, lat = 0, lon = 0;
  AddPolarToVector(1, 0, 0, x, y, z);
  AddPolarToVector(1, 90, 0, x, y, z);
  AddPolarToVector(1, 180, 80, x, y, z);
  CartesianToPolar(x, y, z, r, lat, lon);
  EXPECT_NEAR(combin.GetOrt().GetLongitude(), lon, 1e-9);
  EXPECT_NEAR(combin.GetOrt().GetLatitude(), lat, 1e-9);
}

// --- SVH ----------------------------------------------------------------------------

TEST_F(PairKindsTest, SvhComputesItsHousesOnceFromItsMembers) {
  auto a = Person("Meier", 2446636.0497, 11.5755, 48.1372);
  auto b = Person("Huber", 2448000.25, 13.4, 52.5);
  THorSVH svh;
  // The kind claims no known place, and its house system is fixed: setting another one below has
  // no effect.
  EXPECT_FALSE(svh.IsPlaceKnown());
  EXPECT_EQ(svh.GetHouseSystem(), hsSVH);
  svh.SetHouseSystem(hsPlacidus);
  EXPECT_EQ(svh.GetHouseSystem(), hsSVH);
  svh.SetPair(a.get(), b.get());
  // SetPair only marks the houses as due. The first request for a cusp computes them and clears
  // the mark.
  ASSERT_TRUE(svh.HouseRecomputeFlag());
  // Index 0 stays unused, so that the index equals the number of the cusp.
  double cusps[13];
  for (int n = 1; n <= 12; ++n) cusps[n] = svh.HouseCusp(n);
  EXPECT_FALSE(svh.HouseRecomputeFlag());
  for (int n = 1; n <= 6; ++n) {
    const double mean = CompositeMeanAngle(2, a->HouseCusp(n), b->HouseCusp(n));
    // A cusp may stand on the midpoint or opposite to it, and both ends are accepted here.
    EXPECT_TRUE(AngleDiff(cusps[n], mean) < 1e-9 || AngleDiff(cusps[n], mean + 180) < 1e-9) << n;
  }
  EXPECT_LT(AngleDiff(svh.PlanetLongitude(12), cusps[1]), 1e-9);
  EXPECT_LT(AngleDiff(svh.PlanetLongitude(13), cusps[10]), 1e-9);
  EXPECT_LT(AngleDiff(svh.PlanetLongitude(1),
                      CompositeMeanAngle(2, a->PlanetLongitude(1), b->PlanetLongitude(1))),
            1e-9);
  // A later change of place marks the houses, but they are not recomputed.
  svh.GetOrt().SetLatitude(10.0);
  EXPECT_TRUE(svh.HousesDirty());
  // Equality is exact on purpose: the cusp must be the very number from before, not one computed
  // again to nearly the same value.
  EXPECT_DOUBLE_EQ(svh.HouseCusp(2), cusps[2]);

  THorSVH copy;
  copy.Assign(svh);
  // The source is marked dirty at this moment, but the copy is not. It takes over the finished
  // cusps and need not compute them.
  EXPECT_FALSE(copy.HousesDirty());
  EXPECT_DOUBLE_EQ(copy.HouseCusp(3), cusps[3]);
  EXPECT_DOUBLE_EQ(copy.PlanetLongitude(1), svh.PlanetLongitude(1));
  EXPECT_EQ(copy.Orientation(), svh.Orientation());
}

TEST_F(PairKindsTest, SvhTitleShowsItsFixedAxis) {
  THorSVH ac;
  EXPECT_EQ(ac.GetKindTitle(-1), "SVH AC fest");
  // The axis is taken from the settings when an SVH is created, so the change counts for the next
  // object.
  settings_.Axis = 10;
  THorSVH mc;
  EXPECT_EQ(mc.GetKindTitle(0), "SVH MC fest");
  // A positive argument limits the length of the title. Both 0 and -1 give it in full.
  EXPECT_EQ(mc.GetKindTitle(5), TruncateWithDots("SVH MC fest", 5));
  settings_.Axis = 5;
  THorSVH other;
  EXPECT_EQ(other.Orientation(), 1);
  // Without a fixed axis the title names none.
  other.SetOrientation(0);
  EXPECT_EQ(other.GetKindTitle(0), "SVH");
}

// --- records -------------------------------------------------------------------------

TEST_F(PairKindsTest, EveryPairKindCreatesItsClassAndNoOther) {
  // The loop goes beyond the codes in use at both ends, so a kind claimed by mistake shows up as
  // well as a missing one.
  for (int kind = -1; kind <= 130; ++kind) {
    auto h = CreatePairKind(kind);
    const bool pair = kind == 3 || kind == 4 || kind == 15 || kind == 16 || kind == 17;
    ASSERT_EQ(h != nullptr, pair) << kind;
    if (h) {
      EXPECT_EQ(h->GetKind(), kind);
      // The multiple kinds 15 and 16 start with a count of 2 as well, although they hold no member
      // yet.
      EXPECT_EQ(h->MemberCount, 2);
    }
  }
}

// Gives the Julian day of the last 0h UT. For 2451545.7 that is 2451545.5; for 2446636.0497,
// shortly after noon, it is 2446635.5.
double Day0h(double jd) { return std::floor(jd - 0.5) + 0.5; }

TEST_F(PairKindsTest, CompositeKindsKeepTheirMembersMomentsInTheRecord) {
  const double moments[] = {2446636.0497, 2448000.25, 2451545.7, 2440000.9};
  for (int kind : {3, 15, 17}) {
    const int count = kind == 15 ? 4 : 2;
    auto pair = CreatePairKind(kind);
    auto* paar = dynamic_cast<THorPaarBasis*>(pair.get());
    std::vector<std::unique_ptr<THorBasis>> people;
    for (int m = 0; m < count; ++m) {
      people.push_back(Person("P" + std::to_string(m), moments[m]));
      // SetPair needs both people at once and waits for the second. The multiple composite takes
      // them one by one.
      if (kind != 15 && m == 1) paar->SetPair(people[0].get(), people[1].get());
      if (kind == 15) paar->AddMember(people.back().get());
    }
    TARec rec;
    pair->StoreToArec(rec);
    // Member m: the day number at 286 + 3m, the UT hour at 316 or 256 + 3m.
    for (int m = 0; m < count; ++m) {
      const std::size_t d = 286 + 3 * static_cast<std::size_t>(m);
      // Three bytes, the lowest first, hold the whole day number. The half of 0h is dropped in the
      // record, so 2451545.5 is stored as 2451545.
      const double day = rec[d] | (rec[d + 1] << 8) | (rec[d + 2] << 16);
      EXPECT_EQ(day, std::trunc(Day0h(moments[m]))) << kind << " member " << m;
      // The first hour stands apart from the others: member 0 at 316, then 259, 262 and 265.
      const std::size_t h = m == 0 ? 316 : 256 + 3 * static_cast<std::size_t>(m);
      // For 2451545.7 the hour is 0.2 * 24 = 4.8.
      EXPECT_NEAR(ArecGetAngle(rec, h), (moments[m] - Day0h(moments[m])) * 24.0, 1e-4);
    }
    // The same six bytes stand at 177 and again at 183, whatever members the composite has.
    const std::uint8_t fixedDay[6] = {0x96, 0x00, 0x00, 0x86, 0xE1, 0x14};
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(rec[177 + i], fixedDay[i]);
      EXPECT_EQ(rec[183 + i], fixedDay[i]);
    }
    for (std::size_t i = 195; i <= 201; ++i) EXPECT_EQ(rec[i], 0) << i;
    // The SVH keeps its axis state there, which its house computation set.
    EXPECT_EQ(rec[332], kind == 17 ? dynamic_cast<THorSVH*>(pair.get())->Orientation() : count);

    auto back = CreatePairKind(kind);
    back->InitFromArec(rec);
    auto* read = dynamic_cast<THorPaarBasis*>(back.get());
    ASSERT_EQ(read->MemberListCount(), count) << kind;
    EXPECT_EQ(back->MemberCount, count);
    // The cusps start at 208 with three bytes each, so 217 holds cusp 4. The point opposite to it
    // is the MC that a rebuilt member must show.
    for (int m = 0; m < count; ++m) {
      EXPECT_NEAR(read->Member(m)->GetTime().GetJulianDay(), moments[m], 1e-6) << kind << " member " << m;
      EXPECT_EQ(read->Member(m)->IsStored(), 1);
      // The member's place is set so that the composite MC culminates then.
      EXPECT_LT(AngleDiff(read->Member(m)->PlanetLongitude(13), Norm360(ArecGetAngle(rec, 217) + 180)), 1e-3);
    }
  }
}

// A composite read from its record shows the stored chart: its points, axes
// and cusps as stored, and every point beyond the record's own the midpoint
// of the members the record gives. Read into a composite that showed
// another pair, it shows the same, nothing left from the members it had
// before. With the DC and the IC in the table too.
TEST_F(PairKindsTest, CompositeThatReadsAnotherRecordShowsThatCompositeWhole) {
  settings_.PointTable[36] = 40;  // DC
  settings_.PointTable[37] = 41;  // IC
  auto a = Person("Meier", 2446636.0497, 11.5755, 48.1372), b = Person("Huber", 2448000.25, -74.0, 40.7);
  auto c = Person("Kurz", 2440123.6, 13.4, 52.5), d = Person("Lang", 2452345.1, 2.35, 48.85);
  THorComposit stored;
  stored.SetPair(c.get(), d.get());
  std::vector<double> shown(40);
  // The longitudes are noted before the record is written, so they can be compared later with what
  // comes back from it.
  for (int p = 0; p < 40; ++p) shown[static_cast<std::size_t>(p)] = stored.PlanetLongitude(p);
  TARec rec;
  stored.StoreToArec(rec);

  THorComposit composite;
  composite.SetPair(a.get(), b.get());
  // Asks for every point of the first pair, so that anything the composite keeps from it is in
  // place when the record is read.
  for (int p = 0; p < 40; ++p) composite.PlanetLongitude(p);
  composite.InitFromArec(rec);
  ASSERT_EQ(composite.MemberListCount(), 2);
  THorComposit fresh;
  fresh.InitFromArec(rec);
  for (int p = 0; p < 40; ++p) {
    const int code = composite.PlanetObject(p)->GetCode();
    // Both objects read the same bytes, so the values must be equal without tolerance. The
    // smallest remainder of the first pair would show here.
    EXPECT_EQ(composite.PlanetLongitude(p), fresh.PlanetLongitude(p)) << "position " << p << ", code " << code;
    EXPECT_TRUE(composite.PlanetObject(p)->IsAvailable()) << "position " << p << ", code " << code;
    // The record keeps angles to a ten-thousandth of a degree. The members
    // it rebuilds stand where the composite MC culminates, not at their
    // own places: the points of the place beside the axes (vertex,
    // codescendent, the parts) are not the stored chart's.
    if (code != 17 && code != 18 && code != 27 && code != 28) {
      EXPECT_LT(AngleDiff(composite.PlanetLongitude(p), shown[static_cast<std::size_t>(p)]), 1e-3)
          << "position " << p << ", code " << code;
    }
    // From position 14 on the record holds no longitude. The axes and cusps are left out, because
    // they follow from the composite MC and not from the members.
    if (p >= 14 && code != 40 && code != 41 && (code < 58 || code > 69)) {
      const double m0 = composite.Member(0)->PlanetLongitude(p), m1 = composite.Member(1)->PlanetLongitude(p);
      // The remainder takes the shorter way round: for 350 and 10 it is 20, so the midpoint is
      // 360, the same as 0.
      EXPECT_LT(AngleDiff(composite.PlanetLongitude(p), m0 + std::remainder(m1 - m0, 360.0) / 2), 1e-6)
          << "position " << p << ", code " << code;
    }
  }
  EXPECT_LT(AngleDiff(composite.PlanetLongitude(36), composite.HouseCusp(1) + 180), 1e-9);
  EXPECT_LT(AngleDiff(composite.PlanetLongitude(37), composite.HouseCusp(10) + 180), 1e-9);
  // Marked as stored, so that the three composites go at the end of the test without a save
  // question.
  stored.SetStored(1);
  composite.SetStored(1);
  fresh.SetStored(1);
}

// A composite that showed a pair with a member beyond the asteroid files
// (no Ceres and the like there), read from a record of another pair, shows
// those points again as a composite read afresh does: available, selected
// and at the midpoints of the members the record gives, asked in any order.
TEST_F(PairKindsTest, CompositeReadOverAPairThatLackedPointsShowsThemAgain) {
  // The second date lies in the year 2406, far enough out that some points have no position for
  // that person.
  auto a = Person("Meier", 2446636.0497, 11.5755, 48.1372), far = Person("Fern", 2600000.5, 13.4, 52.5);
  auto c = Person("Kurz", 2440123.6, 13.4, 52.5), d = Person("Lang", 2452345.1, 2.35, 48.85);
  THorComposit stored;
  stored.SetPair(c.get(), d.get());
  for (int p = 0; p < 40; ++p) stored.PlanetLongitude(p);
  TARec rec;
  stored.StoreToArec(rec);

  THorComposit composite;
  composite.SetPair(a.get(), far.get());
  std::vector<int> lacking;
  for (int p = 0; p < 40; ++p) {
    composite.PlanetLongitude(p);
    if (!composite.PlanetObject(p)->IsAvailable()) lacking.push_back(p);
  }
  // If no point were lacking, the rest of the test would prove nothing, so it stops here.
  ASSERT_FALSE(lacking.empty());
  composite.InitFromArec(rec);
  THorComposit fresh;
  fresh.InitFromArec(rec);
  for (int p = 0; p < 40; ++p) {
    SCOPED_TRACE(testing::Message() << "position " << p << ", code " << composite.PlanetObject(p)->GetCode());
    // Selection and availability are asked before the longitude, so reading the record must
    // already have set them right for this position.
    EXPECT_EQ(composite.IsPointSelected(p), fresh.IsPointSelected(p));
    EXPECT_EQ(composite.PlanetObject(p)->IsAvailable(), fresh.PlanetObject(p)->IsAvailable());
    EXPECT_EQ(composite.PlanetLongitude(p), fresh.PlanetLongitude(p));
  }
  for (int p : lacking) {
    EXPECT_TRUE(composite.IsPointSelected(p)) << "position " << p;
    EXPECT_TRUE(composite.PlanetObject(p)->IsAvailable()) << "position " << p;
  }
  stored.SetStored(1);
  composite.SetStored(1);
  fresh.SetStored(1);
}

TEST_F(PairKindsTest, SvhRecordKeepsItsOrientationAndItsCusps) {
  auto a = Person("Meier", 2446636.0497, 11.5755, 48.1372);
  auto b = Person("Huber", 2448000.25, 13.4, 52.5);
  THorSVH svh;
  svh.SetPair(a.get(), b.get());
  // The cusps are computed first, because that computation sets the orientation. In the other
  // order it could overwrite the 10.
  svh.HouseCusp(1);
  svh.SetOrientation(10);
  TARec rec;
  svh.StoreToArec(rec);
  EXPECT_EQ(rec[332], 10);
  // Cusps that no midpoint of the members gives: the record's stand.
  rec[208] ^= 0x40;
  THorSVH back;
  back.InitFromArec(rec);
  EXPECT_EQ(back.Orientation(), 10);
  // With the mark off, the cusps are not computed from the members, which would replace the stored
  // ones.
  EXPECT_FALSE(back.HouseRecomputeFlag());
  EXPECT_EQ(back.MemberListCount(), 2);
  for (int n = 1; n <= 6; ++n) EXPECT_DOUBLE_EQ(back.HouseCusp(n), ArecGetAngle(rec, 208 + 3 * (n - 1))) << n;
  // A point beyond the stored ones is computed through the members. The cusps from the record must
  // survive that, as the next check shows.
  back.PlanetLongitude(20);
  EXPECT_DOUBLE_EQ(back.HouseCusp(1), ArecGetAngle(rec, 208));
  EXPECT_EQ(back.GetNachname(), svh.GetNachname());
}

TEST_F(PairKindsTest, MultipleCompositeRecordWithoutAUsableCountShowsNoPositions) {
  // A multiple composite holds at most 10 members. 0 and 11 lie just outside, and 200 is far off
  // but still fits the byte.
  for (int count : {0, 11, 200}) {
    FixedLongitudes() = {{"A", 10.0}, {"B", 30.0}};
    auto a = Person("A"), b = Person("B");
    THorXComposit composite;
    composite.AddMember(a.get());
    composite.AddMember(b.get());
    composite.PlanetLongitude(20);
    TARec rec;
    composite.StoreToArec(rec);
    // The count is changed in the finished record, because AddMember would not let such a number
    // arise.
    rec[332] = static_cast<std::uint8_t>(count);
    THorXComposit back;
    back.InitFromArec(rec);
    // The unusable count is kept as read and not corrected, so writing the record again gives the
    // same byte.
    EXPECT_EQ(back.MemberCount, count);
    EXPECT_FALSE(back.MembersComplete());
    // Starts at 14, where a position can come from the members alone.
    for (int p = 14; p < 40; ++p) EXPECT_FALSE(back.PlanetObject(p)->IsAvailable()) << count << " " << p;
    TARec again;
    back.StoreToArec(again);
    EXPECT_EQ(again[332], count);
  }
}

TEST_F(PairKindsTest, CombinKindsKeepTheirMemberCountInTheRecord) {
  auto a = Person("A", 2451545.0, 10, 40), b = Person("B", 2451546.0, 20, 50), c = Person("C", 2451547.0, 30, 60);
  THorCombin combin;
  combin.SetPair(a.get(), b.get());
  TARec rec;
  combin.StoreToArec(rec);
  EXPECT_EQ(rec[332], 2);
  THorCombin combinBack;
  combinBack.InitFromArec(rec);
  ASSERT_EQ(combinBack.MemberListCount(), 2);
  for (int m = 0; m < 2; ++m) {
    // The record of a combin does not give back the birth data of its members. Both are rebuilt
    // with the moment and place of the combin itself.
    EXPECT_EQ(combinBack.Member(m)->GetTime().GetJulianDay(), combinBack.GetTime().GetJulianDay());
    EXPECT_EQ(combinBack.Member(m)->GetOrt().GetLongitude(), combinBack.GetOrt().GetLongitude());
  }

  THorXCombin many;
  for (auto* h : {a.get(), b.get(), c.get()}) many.AddMember(h);
  many.StoreToArec(rec);
  EXPECT_EQ(rec[332], 3);
  THorXCombin manyBack;
  manyBack.InitFromArec(rec);
  EXPECT_EQ(manyBack.MemberCount, 3);
  // The multiple combin comes back with its count but without members. Code that walks the list
  // must not rely on the count; the title needs only the count.
  EXPECT_EQ(manyBack.MemberListCount(), 0);
  EXPECT_EQ(manyBack.GetKindTitle(0), "3er Combin");
}


TEST_F(PairKindsTest, EveryPairKindComesBackFromItsExchangeRecordWithEachMemberFromItsSubRecord) {
  // Kinds 3 and 15 share the word CH, and 4 and 16 share KO, so the word alone does not settle the
  // kind.
  const struct {
    int Kind;
    int Members;
    const char* Word;
  } cases[] = {{3, 2, "CH"}, {4, 2, "KO"}, {17, 2, "CO"}, {15, 3, "CH"}, {16, 3, "KO"}};
  std::vector<std::unique_ptr<THorBasis>> people;
  people.push_back(Person("Meier", 2446636.0497, 11.5755, 48.1372, "München"));
  people.push_back(Person("Huber", 2448000.25, 13.4, 52.52, "Berlin"));
  people.push_back(Person("Kurz", 2440000.75, -74.0, 40.7, "New York"));
  for (const auto& c : cases) {
    auto pair = CreatePairKind(c.Kind);
    auto* paar = dynamic_cast<THorPaarBasis*>(pair.get());
    if (c.Members == 2)
      paar->SetPair(people[0].get(), people[1].get());
    else
      for (int m = 0; m < c.Members; ++m) paar->AddMember(people[static_cast<std::size_t>(m)].get());
    std::unique_ptr<TChunkHead> record;
    pair->StoreToAaf(record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetValue(3), c.Word);
    // Goes through the written text and not through the object, so writing and parsing are tested
    // together.
    const std::string text = AafRecordText(*record);
    EXPECT_NE(text.find("#SUB1_PA:"), std::string::npos) << text;

    auto head = ParseAafText(text);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->GetHorKind(), c.Kind) << text;
    auto back = CreatePairKind(c.Kind);
    back->InitFromAaf(*head);
    auto* read = dynamic_cast<THorPaarBasis*>(back.get());
    ASSERT_EQ(read->MemberListCount(), c.Members) << c.Kind;
    EXPECT_EQ(back->MemberCount, c.Members);
    EXPECT_EQ(back->GetNachname(), pair->GetNachname());
    for (int m = 0; m < c.Members; ++m) {
      const THorBasis& from = *people[static_cast<std::size_t>(m)];
      const THorBasis& to = *read->Member(m);
      EXPECT_EQ(to.GetNachname(), from.GetNachname()) << c.Kind;
      EXPECT_EQ(to.GetOrt().GetName(), from.GetOrt().GetName());
      // 1e-5 of a day is a little under one second, and 0.01 degrees are 36 seconds of arc.
      EXPECT_NEAR(to.GetTime().GetJulianDay(), from.GetTime().GetJulianDay(), 1e-5);
      EXPECT_NEAR(to.GetOrt().GetLongitude(), from.GetOrt().GetLongitude(), 0.01);
      EXPECT_NEAR(to.GetOrt().GetLatitude(), from.GetOrt().GetLatitude(), 0.01);
    }
    if (c.Kind != 4 && c.Kind != 16) {
      EXPECT_LT(AngleDiff(back->PlanetLongitude(1), pair->PlanetLongitude(1)), 1e-3) << c.Kind;
    }
  }
}

TEST(PairDayNumbers, OldDayNumbersAreCorrectedWhereTheRoundingTellsAndDoubtedElsewhere) {
  struct {
    double Day, Expected;
    bool Certain;
  } cases[] = {
      {2451545.5, 2451544.5, true},  // an odd number can only have been rounded up
      {2451544.5, 2451544.5, false},
      {2440001.5, 2440000.5, true},
      {2440000.5, 2440000.5, false},
  };
  for (auto c : cases) {
    // The function corrects its argument in place, so each case works on a copy. True means that
    // the day is settled, false that it is left as it was and stays in doubt.
    double day = c.Day;
    EXPECT_EQ(THorPaarBasis::CheckOldDayNumber(day), c.Certain) << c.Day;
    EXPECT_EQ(day, c.Expected);
  }
}

// A composite record of version 11 whose first member's day was rounded up
// by one: the Moon of the composite finds the day again.
TEST_F(PairKindsTest, OldCompositeRecordFindsTheRoundedDayThroughTheMoon) {
  // Takes the longitude from the Moon computation and drops the second result.
  auto moonAt = [](double jd) {
    double l = 0, s = 0;
    GetMoonPosition(jd, l, s);
    return l;
  };
  const double second = 2448000.75;  // day number 2448000, even: its old day is certain
  // wrapped: the sum of the two Moons lies just below 360, the stored
  // composite Moon just past 0.
  for (bool wrapped : {false, true}) {
    double first = 0;
    // Searches in steps of half an hour for a moment that suits the case.
    for (double jd = 2446601.0; jd < 2447001.0; jd += 1.0 / 48.0) {
      const double day = std::trunc(Day0h(jd));
      // An odd day becomes even when one is added. Even numbers are the doubtful ones, so the
      // reader has to ask the Moon.
      if (std::fmod(day, 2.0) != 1.0) continue;
      const double sum = Norm360(moonAt(jd) + moonAt(second));
      // Adding 0.6 to a sum between 359.45 and 359.9 carries it past 360, to between 0.05 and 0.5.
      if (!wrapped || (sum > 359.45 && sum < 359.9)) {
        first = jd;
        break;
      }
    }
    // Zero means that the search found no moment, and the test could not go on sensibly.
    ASSERT_NE(first, 0.0);
    auto a = Person("A", first), b = Person("B", second);
    THorComposit composite;
    composite.SetPair(a.get(), b.get());
    TARec rec;
    composite.StoreToArec(rec);
    const double sum = Norm360(moonAt(first) + moonAt(second));
    // The stored Moon is half the sum. A sum of 359.6 gives 179.8, but raised by 0.6 it wraps to
    // 0.2 and gives 0.1, nearly opposite. The reader must see both as close. The shift itself is
    // only 0.3 degrees, while a wrong day moves the composite Moon by about 6.
    ArecSetAngle(rec, 229, Norm360(sum + (wrapped ? 0.6 : 0.0)) / 2.0);
    // The old writer rounded the day of 0h up to the next whole number.
    for (std::size_t d : {std::size_t{286}, std::size_t{289}}) {
      // Joins the three bytes, adds one and splits the number again, so that a carry reaches the
      // higher bytes.
      const std::uint32_t raw = (rec[d] | (rec[d + 1] << 8) | (rec[d + 2] << 16)) + 1u;
      rec[d] = raw & 0xFF;
      rec[d + 1] = (raw >> 8) & 0xFF;
      rec[d + 2] = (raw >> 16) & 0xFF;
    }
    // Byte 333 holds the version. With 11 the reader takes the day numbers as possibly rounded.
    rec[333] = 11;
    THorComposit back;
    back.InitFromArec(rec);
    ASSERT_EQ(back.MemberListCount(), 2);
    // The first day is found through the Moon. The second, now the odd number 2448001, is
    // corrected by the parity rule alone.
    EXPECT_NEAR(back.Member(0)->GetTime().GetJulianDay(), first, 1e-6) << wrapped;
    EXPECT_NEAR(back.Member(1)->GetTime().GetJulianDay(), second, 1e-6) << wrapped;
  }
}

}  // namespace
