// The horoscope base class and the horoscope class: lazy recomputation,
// change notification, house systems, selection, names, titles, links and the
// explicit release with its save question.

#include <cmath>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "calc/astro/ephemeris_files.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "horoscope_fixture.h"

namespace {

constexpr double kJd1986 = 2446636.0497;  // 1986 July 30
constexpr double kMunichLon = 11.5755, kMunichLat = 48.1372;

// Notes the change word of each RecomputePlanets call and then lets the base class do the work.
// Setting a chart up can already leave words, so tests empty Words before the step they examine.
class TRecordingHoroscope : public THorBasis {
 public:
  TRecordingHoroscope() : THorBasis(0) { Clear(); }
  std::vector<std::uint32_t> Words;
  bool RecomputePlanets(std::uint32_t w) override {
    Words.push_back(w);
    return THorBasis::RecomputePlanets(w);
  }
};

// The results are dropped: reading is what triggers the lazy computation of the 40 table positions
// and the 12 cusps.
void ReadEverything(THorBasis& h) {
  for (int p = 0; p < 40; ++p) {
    h.PlanetLongitude(p);
    h.GetSpeed(p);
    h.GetLatitude(p);
  }
  for (int c = 1; c <= 12; ++c) h.HouseCusp(c);
}

THorComputationCounters Counted(THorBasis& h) {
  // The counters are global, so they are reset before the pass. Their values stay until the next
  // reset, which lets a test check later that nothing was computed in between.
  HoroscopeComputationCounters() = {};
  ReadEverything(h);
  return HoroscopeComputationCounters();
}

using HoroscopeLaziness = HoroscopeTest;

TEST_F(HoroscopeLaziness, SecondReadComputesNothing) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  const THorComputationCounters first = Counted(*h);
  EXPECT_EQ(first.HouseComputations, 1);
  EXPECT_GT(first.PointComputations, 20);
  const THorComputationCounters second = Counted(*h);
  EXPECT_EQ(second.HouseComputations, 0);
  EXPECT_EQ(second.PointComputations, 0);
}

TEST_F(HoroscopeLaziness, ChangingThePlaceMarksWorkAndTheNextReadDoesItOnce) {
  TRecordingHoroscope h;
  h.GetOrt().SetLongitude(kMunichLon);
  h.GetTime().SetJulianDay(kJd1986);
  const THorComputationCounters full = Counted(h);
  // The flag is set to 1 so that the change of latitude has something to clear.
  h.SetStored(1);
  h.Words.clear();

  h.GetOrt().SetLatitude(52.52);
  // A radix gets place changes as birth-place changes.
  EXPECT_EQ(h.Words, std::vector<std::uint32_t>{cwBirthPlace});
  EXPECT_EQ(h.IsStored(), 0);
  EXPECT_TRUE(h.HousesDirty());
  for (int p = 0; p < 40; ++p) EXPECT_TRUE(h.PointAt(p)->IsDirty()) << p;
  // Marking computes nothing.
  EXPECT_EQ(HoroscopeComputationCounters().PointComputations, full.PointComputations);

  const THorComputationCounters again = Counted(h);
  EXPECT_EQ(again.HouseComputations, 1);
  EXPECT_EQ(again.PointComputations, full.PointComputations);
  EXPECT_EQ(Counted(h).PointComputations, 0);
}

TEST_F(HoroscopeLaziness, TimeChangesArriveAsBirthTimeChanges) {
  TRecordingHoroscope h;
  h.Words.clear();
  h.GetTime().SetUTHour(5.5);
  CEphTime other;
  other.SetJulianDay(kJd1986);
  h.SetTime(other);
  ASSERT_FALSE(h.Words.empty());
  for (std::uint32_t w : h.Words) EXPECT_EQ(w, cwBirthTime);
  EXPECT_DOUBLE_EQ(h.GetTime().GetJulianDay(), kJd1986);
  // Source and target are the same object here; clearing the time before copying it would lose the
  // value.
  h.SetTime(h.GetTime());
  EXPECT_DOUBLE_EQ(h.GetTime().GetJulianDay(), kJd1986) << "handing a horoscope its own time keeps it";
}

TEST_F(HoroscopeLaziness, CurrentTimeWordLeavesStoredFlagAndHouses) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  ReadEverything(*h);
  h->SetStored(1);
  h->RecomputePlanets(cwCurrentTime);
  EXPECT_EQ(h->IsStored(), 1);
  EXPECT_FALSE(h->HousesDirty());
  h->RecomputePlanets(cwNoMark);
  EXPECT_EQ(h->IsStored(), 1);
  // Comes last because it clears the stored flag and marks the houses, the state that the two
  // words before it must leave alone.
  h->RecomputePlanets(cwOwnPlace);
  EXPECT_EQ(h->IsStored(), 0);
  EXPECT_TRUE(h->HousesDirty());
}

TEST_F(HoroscopeTest, HouseSystemChoices) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat, 5);
  h->HouseCusp(1);
  h->SetHouseSystem(5);
  EXPECT_FALSE(h->HousesDirty()) << "the same system keeps the computed cusps";
  settings_.HouseSystem = 11;
  // 18 takes over the system from the settings, here 11. The codes 0, 25 and -3 in the loop fall
  // back to 17, the system without houses.
  h->SetHouseSystem(18);
  EXPECT_EQ(h->GetHouseSystem(), 11);
  EXPECT_TRUE(h->HousesDirty());
  for (int code : {0, 25, -3}) {
    h->SetHouseSystem(code);
    EXPECT_EQ(h->GetHouseSystem(), 17) << code;
  }
  // Cusps of "ohne Häuser" cannot be shown.
  h->ComputeAll(0, true);
  EXPECT_FALSE(h->IsPointSelected(26));
  EXPECT_FALSE(h->IsPointSelected(12));
}

TEST_F(HoroscopeTest, CuspInAnotherSystemLeavesTheOwnSystem) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat, 1);
  auto regio = Radix(kJd1986, kMunichLon, kMunichLat, 5);
  const double placidus2 = h->HouseCusp(2);
  // The expected value comes from a second chart that uses system 5 itself. Whatever the call does
  // to get the cusp, the chart's own system and its Placidus cusp must read as before.
  EXPECT_DOUBLE_EQ(THorBasis0::GetCuspInSystem(h.get(), 2, 5), regio->HouseCusp(2));
  EXPECT_EQ(h->GetHouseSystem(), 1);
  EXPECT_DOUBLE_EQ(h->HouseCusp(2), placidus2);
  EXPECT_EQ(THorBasis0::GetCuspInSystem(nullptr, 2, 5), -1);
}

TEST_F(HoroscopeTest, SelectionGrowsOnDemand) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  // 45 lies beyond the 40 table positions: reading there gives false, setting enlarges the list,
  // and the gap at 44 stays unselected.
  EXPECT_FALSE(h->IsPointSelected(45));
  h->SetPointSelected(45, true);
  EXPECT_TRUE(h->IsPointSelected(45));
  EXPECT_FALSE(h->IsPointSelected(44));
  THorBasis0::SetPointSelected(nullptr, 3, true);
}

TEST_F(HoroscopeTest, NamesCodesAndNote) {
  THorBasis h(0);
  h.Clear();
  h.SetVorname("Anna");
  h.SetNachname("");
  EXPECT_EQ(h.GetVorname(), "Anna");
  h.SetNames("", "Huber");
  EXPECT_EQ(h.DisplayName(), "Huber");
  h.SetNames("Anna", "Huber");
  EXPECT_EQ(h.DisplayName(), "Anna Huber");
  THorBasis plain(0);
  plain.Clear();
  plain.SetVorname("Anna");
  EXPECT_EQ(plain.GetNachname(), "");
  // The limit of three counts characters, not bytes: Ä takes two bytes in UTF-8 and still leaves
  // room for B and C. Index 7 has no slot, so the text is dropped and reads back empty.
  h.SetCode(2, "ÄBCD");
  EXPECT_EQ(h.GetCode(2), "ÄBC");
  h.SetCode(7, "X");
  EXPECT_EQ(h.GetCode(7), "");
  h.SetNotiz(std::string(90, 'n'));
  EXPECT_EQ(h.GetNotiz().size(), 80u);
  EXPECT_TRUE(h.HasNotes());
}

TEST_F(HoroscopeTest, KindTitles) {
  THorBasis combin(4);
  EXPECT_EQ(combin.GetKindTitle(-1), "R");
  THorBasis kind20(20);
  EXPECT_EQ(kind20.GetKindTitle(-1), "");
  THorBasis radix(0);
  radix.Clear();
  EXPECT_EQ(radix.GetFullKindTitle(0), "");
  radix.SetHeliocentric(true);
  EXPECT_EQ(radix.GetFullKindTitle(0), "Heliozentr.");
  THorBasis transit(10);
  transit.Clear();
  transit.SetHeliocentric(true);
  // Here -1 gives the short form and 0 the long one. The radix above has no title of its own, so
  // its heliocentric text stands without a leading space.
  EXPECT_EQ(transit.GetFullKindTitle(-1), "tr Hel");
  EXPECT_EQ(transit.GetFullKindTitle(0), "Transit Heliozentr.");
  EXPECT_EQ(GetKindName(22), "Naibod 59'8\"");
  EXPECT_EQ(GetKindLongName(26), "Orts-Horoskop nach Andersen");
  EXPECT_EQ(GetKindLongName(6), "Sekundär");
}

TEST_F(HoroscopeTest, DirectionSettingTexts) {
  TDirectionSetting s;
  s.Kind = 8;
  // The kind decides which key is shown: the tertiary key for 8, variant and formula for 14, the
  // solar arc key for 5. Direction 1 is forward, -1 backward and 0 both.
  s.KeyTertiary = 3;
  s.Direction = 0;
  EXPECT_EQ(FormatDirectionSetting(s), "Tertiaer TD2 (1M=2T) vor-/rückwärts");
  s.Kind = 14;
  s.MultiVariant = 3;
  s.MultiFormula = "AC+MC";
  s.Direction = 1;
  EXPECT_EQ(FormatDirectionSetting(s), "Multi Multi 3 AC+MC vorwärts");
  s.Kind = 5;
  // Key 9 yields no text, which leaves two spaces in the result. The formula set for kind 14 is
  // not shown for kind 5 but must survive packing.
  s.KeySolarArc = 9;
  s.Direction = -1;
  EXPECT_EQ(FormatDirectionSetting(s), "Sonnenbogen  rückwärts");
  EXPECT_EQ(UnpackDirectionSetting(PackDirectionSetting(s)).MultiFormula, "AC+MC");
}

TEST_F(HoroscopeTest, StepNextCountsDown) {
  THorBasis h(1);
  // StepNext counts down before it answers: eleven calls leave 11 to 1 and return true, the
  // twelfth reaches 0 and returns false, and a later call stays false.
  h.RemainingSteps = 12;
  int trues = 0;
  while (h.StepNext()) ++trues;
  EXPECT_EQ(trues, 11);
  EXPECT_FALSE(h.StepNext());
}

TEST_F(HoroscopeTest, HeliocentricModeRestoresTheHouseSystem) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat, 5);
  // Kept to show that leaving heliocentric mode recomputes the geocentric position instead of
  // leaving the heliocentric one in place.
  const double geoSun = h->PlanetLongitude(1);
  h->SetHeliocentric(true);
  EXPECT_EQ(h->GetHouseSystem(), 17);
  EXPECT_FALSE(h->IsPlaceKnown());
  // Reference heliocentric Earth and Mars of this moment.
  EXPECT_NEAR(h->PlanetLongitude(25), 301.3432666, 0.005);
  EXPECT_NEAR(h->PlanetLongitude(5), 296.3455642, 0.005);
  EXPECT_FALSE(h->IsPointSelected(12)) << "no AC without a place";
  h->SetHeliocentric(false);
  EXPECT_EQ(h->GetHouseSystem(), 5);
  EXPECT_TRUE(h->IsPlaceKnown());
  EXPECT_DOUBLE_EQ(h->PlanetLongitude(1), geoSun);

  // With the mode disallowed the request is ignored as a whole, so the house system must not
  // change to 17 either.
  h->HelioAllowed = 0;
  h->SetHeliocentric(true);
  EXPECT_FALSE(h->IsHeliocentric());
  EXPECT_EQ(h->GetHouseSystem(), 5);
}

TEST_F(HoroscopeTest, DayChartFollowsTheTime) {
  // 11 h UT plus 11.5755 / 15 = 0.77 h for the longitude is about 11:46 local mean time. The
  // result is 1 by day and -1 by night.
  auto h = Radix(2446636.5 + 11.0 / 24, kMunichLon, kMunichLat);  // about local noon
  EXPECT_EQ(h->IsDayChart(), 1);
  h->GetTime().SetUTHour(23.0);
  EXPECT_EQ(h->IsDayChart(), -1);
}

TEST_F(HoroscopeTest, HouseRulersOfInterceptedSigns) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  // This read computes the houses first; otherwise a later lazy computation would overwrite the
  // cusps set by hand below.
  h->HouseCusp(1);
  h->Houses().SetCusp(1, 10.0);   // Aries
  h->Houses().SetCusp(2, 75.0);   // Gemini: Taurus lies between
  h->Houses().SetCusp(3, 100.0);  // Cancer, next to Gemini
  // Taurus, 30 to 60 degrees, holds no cusp between 10 and 75, so house 1 gets its ruler as well
  // as that of Aries. Between Gemini and Cancer no sign is left over, hence the 0 for house 2.
  EXPECT_EQ(h->GetHouseRuler(1, 22), 4);   // Venus rules Taurus
  EXPECT_EQ(h->GetHouseRuler(1, 20), 4);
  EXPECT_EQ(h->GetHouseRuler(2, 22), 0);
  EXPECT_EQ(h->GetHouseRuler(1, 21), 5);   // Mars rules Aries
  EXPECT_EQ(h->GetHouseRuler(1, 23), 0);
  EXPECT_EQ(SignRuler(19, 225.0), 10);     // Scorpio: Pluto, modern
  EXPECT_EQ(SignRuler(21, 225.0), 5);      // Mars, classic
}

TEST_F(HoroscopeTest, PointsAskedByCode) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  const double chiron = h->GetPointValue(19, 0);
  // Code and position differ: code 19 sits at position 17, and asking by code computes that same
  // point instead of adding another.
  ASSERT_EQ(h->PointAt(17)->GetCode(), 19);
  EXPECT_FALSE(h->PointAt(17)->IsDirty());
  EXPECT_DOUBLE_EQ(chiron, h->PlanetLongitude(17));
  const int before = h->PointCount();
  const double isis = h->GetPointValue(25, 0);
  // Code 25 is not in the table, so a point is appended at the end. The second request finds it
  // there, and the count stays.
  EXPECT_EQ(h->PointCount(), before + 1);
  EXPECT_EQ(h->PointAt(before)->GetCode(), 25);
  EXPECT_GE(before, 40);
  EXPECT_DOUBLE_EQ(h->GetPointValue(25, 0), isis);
  EXPECT_EQ(h->PointCount(), before + 1);
}

TEST_F(HoroscopeTest, ProgressedCopiesComeFromALinkThatFollowsTheBirthTime) {
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  EXPECT_DOUBLE_EQ(h->GetPointValue(97, 0), h->PlanetLongitude(1));
  ASSERT_NE(h->Link(lsProgressed), nullptr);
  EXPECT_EQ(h->Link(lsProgressed)->GetKind(), 6);
  EXPECT_EQ(env_.Created, 1);
  // Moving the birth by 40 days must reach the linked chart too, or code 97 would still give the
  // Sun of the old moment.
  h->GetTime().SetJulianDay(kJd1986 + 40.0);
  EXPECT_DOUBLE_EQ(h->GetPointValue(97, 0), h->PlanetLongitude(1));
  EXPECT_EQ(env_.Created, 1) << "the link is reused";
}

TEST_F(HoroscopeTest, PlanetSetChangesDropTheLinkAndItsPoints) {
  settings_.PointTable[35] = 110;  // the Sun of planet set 1
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  EXPECT_DOUBLE_EQ(h->PlanetLongitude(35), h->PlanetLongitude(1));
  ASSERT_NE(h->Link(lsPlanetSet1), nullptr);
  ASSERT_EQ(env_.Created, 1);
  // The link for the set is replaced within this call, before anything is read. The point at 35
  // must then belong to the new link; its old owner is gone.
  EXPECT_TRUE(h->ApplyPointSetChanges(0x00010000));
  EXPECT_EQ(env_.Created, 2) << "a new link for the changed planet set";
  EXPECT_EQ(h->PointAt(35)->Owner(), h->Link(lsPlanetSet1));
  EXPECT_DOUBLE_EQ(h->PlanetLongitude(35), h->PlanetLongitude(1));
  EXPECT_FALSE(h->ApplyPointSetChanges(0));
  EXPECT_EQ(env_.Created, 2);
}

TEST_F(HoroscopeTest, AssignCopiesDataAndRecomputes) {
  auto source = Radix(kJd1986, kMunichLon, kMunichLat, 11);
  source->SetNames("Eva", "Muster");
  // Gives the source a progressed link, so that the missing link in the target shows that links
  // are not copied.
  source->GetPointValue(97, 0);
  auto target = Radix(kJd1986 - 3000, 0, 0);
  // Leaves a computed Sun in the target, which Assign must mark for recomputation or the old
  // longitude would be returned.
  target->PlanetLongitude(1);
  target->Assign(*source);
  EXPECT_EQ(target->DisplayName(), "Eva Muster");
  EXPECT_EQ(target->GetHouseSystem(), 11);
  EXPECT_EQ(target->Link(lsProgressed), nullptr);
  EXPECT_DOUBLE_EQ(target->PlanetLongitude(1), source->PlanetLongitude(1));
  EXPECT_DOUBLE_EQ(target->HouseCusp(2), source->HouseCusp(2));
}

TEST_F(HoroscopeTest, AssignFromAnotherClassLeavesTheTargetCleared) {
  class TOther : public THorBasis0 {};
  TOther other;
  auto target = Radix(kJd1986, kMunichLon, kMunichLat);
  target->SetNames("A", "B");
  target->Assign(other);
  EXPECT_EQ(target->DisplayName(), "");
}

using HoroscopeRelease = HoroscopeTest;

// Destroying an unsaved chart asks nothing; the question belongs to Release. After it the chart
// counts as stored, so a second Release stays silent. The object itself lives on until its pointer
// is destroyed.
TEST_F(HoroscopeRelease, FreeingNeverAsksAndReleaseAsksOnce) {
  {
    auto h = Radix(kJd1986, kMunichLon, kMunichLat);
    h->GetTime().SetUTHour(3.0);
    ASSERT_EQ(h->IsStored(), 0);
  }
  EXPECT_TRUE(env_.SaveQuestions.empty());

  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  h->GetTime().SetUTHour(3.0);
  h->Release();
  h->Release();
  ASSERT_EQ(env_.SaveQuestions.size(), 1u);
  EXPECT_EQ(env_.SaveQuestions[0], h.get());
  EXPECT_EQ(h->IsStored(), 1);
}

TEST_F(HoroscopeRelease, TemporaryHoroscopeAsksOnlyWhenTheSettingsSaySo) {
  for (bool save : {false, true}) {
    settings_.SaveTemporary = save;
    env_.SaveQuestions.clear();
    auto h = Radix(kJd1986, kMunichLon, kMunichLat);
    h->Temporary = 1;
    h->GetTime().SetUTHour(3.0);
    h->Release();
    EXPECT_EQ(env_.SaveQuestions.size(), save ? 1u : 0u) << save;
  }
}

TEST_F(HoroscopeTest, EphemerisErrorReachesTheReaderAndTheNextReadTriesAgain) {
  QTemporaryDir empty;
  const std::string folder = empty.path().toStdString() + "/";
  // The resolver is global and has to be reset below, or later tests would look in the empty
  // folder. EXPECT_THROW does not end the test on failure, so the reset is still reached.
  SetEphemerisPathResolver([folder](int) { return folder + "none"; });
  auto h = Radix(kJd1986, kMunichLon, kMunichLat);
  EXPECT_THROW(h->PlanetLongitude(6), EEphemerisError);
  SetEphemerisPathResolver({});
  // The failed read must leave the point dirty and selected: a missing file is an error to retry,
  // not a point that cannot be computed.
  EXPECT_NO_THROW(h->PlanetLongitude(6));
  EXPECT_FALSE(h->PointAt(6)->IsDirty());
  EXPECT_TRUE(h->IsPointSelected(6));
}

}  // namespace
