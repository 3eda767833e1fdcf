// Transit and prenatal chart, solar cycle and Multi direction.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/calc/aaf_text.h"
#include "calc/aaf_format.h"
#include "calc/astro/ephemeris.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_groups.h"
#include "calc/kinds/transits.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "tests/calc/horoscope_fixture.h"
#include "tests/calc/astro/reference_positions.h"

namespace {

constexpr double kJd1986 = 2446636.0497;  // 1986 July 24, 13:11 UT
constexpr double kMunichLon = 11.5755, kMunichLat = 48.1372;
constexpr double kSunAccuracy = 3.0 / 3600;

// Settings whose answers are public fields filled with the defaults. The getters read the fields
// at each call, so a test can still change Clock or Entry after SetUp has installed the object.
class TClockSettings2 : public TDefaultHoroscopeSettings {
 public:
  TClockSettings Clock = TDefaultHoroscopeSettings().ClockSettings();
  TEntryDefaults Entry = TDefaultHoroscopeSettings().EntryDefaults();
  TClockSettings ClockSettings() const override { return Clock; }
  TEntryDefaults EntryDefaults() const override { return Entry; }
};

// Formulas answered from a table; every evaluation is recorded with the
// birth of the horoscope it ran against.
class TFormulaEnvironment : public TTestEnvironment {
 public:
  struct TCall {
    std::string text;
    double birth;
  };
  std::vector<TCall> Calls;
  // Until a test replaces it, each formula gets a value-initialised result. In the results the
  // tests build, the first member is 0 for success and 1 for a faulty formula, and the second is
  // the degree.
  std::function<TFormulaResult(const std::string&)> Answer = [](const std::string&) { return TFormulaResult{}; };
  TFormulaResult EvalFormel(const std::string& text, THorBasis* h1, THorBasis*, THorBasis*, THorBasis*) override {
    Calls.push_back({text, h1 != nullptr ? h1->GetBirthTime().GetJulianDay() : 0.0});
    return Answer(text);
  }
};

class TransitKindTest : public HoroscopeTest {
 protected:
  void SetUp() override {
    HoroscopeTest::SetUp();
    clock_.Selection.fill(true);
    SetHoroscopeSettings(&clock_);
    SetHoroscopeEnvironment(&formulas_);
  }
  TClockSettings2 clock_;
  TFormulaEnvironment formulas_;
};

// Asks the ephemeris directly, so the value does not depend on the horoscope classes it is
// compared with. A nonzero status fails the test but does not stop it.
double SunAt(double jd) {
  double longitude = 0, speed = 0;
  EXPECT_EQ(GetSunPosition(jd, longitude, speed), 0);
  return longitude;
}

// Folding the difference into -180 to 180 keeps angles on both sides of 0 degrees close together:
// 359.9 and 0.1 differ by 359.8, which folds to -0.2 and gives 0.2.
double Apart(double a, double b) { return std::fabs(NormRange(a - b, -180.0, 180.0)); }

// Builds a chart for Munich with birth and event set directly, without the clock time that
// TakeOverBase would fill in. SetStored comes last because changing a time marks the horoscope as
// changed again.
template <class Kind>
std::unique_ptr<Kind> Born(int kind, double birthUt, double eventUt) {
  auto h = std::make_unique<Kind>(kind);
  h->GetOrt().SetLongitude(kMunichLon);
  h->GetOrt().SetLatitude(kMunichLat);
  h->GetBirthTime().SetJulianDay(birthUt);
  h->GetTime().SetJulianDay(eventUt);
  h->SetStored(1);
  return h;
}

TARec StoredRecord(THorBasis& h) {
  TARec rec;
  h.StoreToArec(rec);
  return rec;
}


// --- transit and prenatal chart --------------------------------------------------

TEST_F(TransitKindTest, TransitShowsTheEventAndTheMirrorShowsTheMomentBeforeTheBirth) {
  // Reference moments serve as the moments the charts must show.
  std::vector<TReferencePosition> suns;
  for (const TReferencePosition& r : LoadReferencePositions())
    if (r.frame == 'G' && r.code == 1 && r.jdTT > kJd1800 && r.jdTT < kJd2200) suns.push_back(r);
  // Guards the loop below: with at least 11 rows the stride suns.size() / 5 is 2 or more, whereas
  // fewer than 5 rows would give a stride of 0 and a loop without end.
  ASSERT_GT(suns.size(), 10u);
  struct {
    int kind;
    int direction;
    bool mirrored;
  } cases[] = {{10, 1, false}, {10, -1, true}, {13, -1, true}, {32, 1, false}};
  for (const auto& c : cases) {
    for (std::size_t i = 2; i < suns.size(); i += suns.size() / 5) {
      // The reference times are in Terrestrial Time while the horoscope is set by universal time,
      // so the moment is converted first.
      const double shown = EtToUt(suns[i].jdTT - kEphemerisDayZero);
      const double birth = shown + (c.mirrored ? 3652.5 : -3652.5);
      // The mirror shows 2 * birth - event. Solving that for the event puts it 3652.5 days after
      // the birth, just as the shown moment lies 3652.5 days before it.
      const double event = c.mirrored ? 2 * birth - shown : shown;
      auto h = Born<THorTransit>(c.kind, birth, event);
      h->SetDirection(c.direction);
      EXPECT_NEAR(h->GetCalcTime().GetJulianDay(), shown, 1e-6) << "kind " << c.kind;
      EXPECT_DOUBLE_EQ(h->GetTime().GetJulianDay(), event) << "the event stays as entered";
      EXPECT_NEAR(h->PlanetLongitude(1), suns[i].longitude, kSunAccuracy) << "kind " << c.kind << " JD " << suns[i].jdTT;
      // In the mirror a later event shows an earlier moment, so the daily rate has the opposite
      // sign of the Sun's real speed.
      EXPECT_NEAR(h->GetDailyRate(1), c.direction * suns[i].speed, 0.001) << "kind " << c.kind;
    }
  }
}

TEST_F(TransitKindTest, PrenatalChartTenDaysAfterBirthIsComputedTenDaysBefore) {
  std::unique_ptr<THorBasis> h = CreateTransitKind(13);
  auto& prenatal = dynamic_cast<THorTransit&>(*h);
  EXPECT_EQ(prenatal.GetKind(), 13);
  EXPECT_EQ(prenatal.GetDirection(), -1);
  EXPECT_EQ(prenatal.GetKindTitle(0), "Pränatal");
  prenatal.GetBirthTime().SetJulianDay(kJd1986);
  prenatal.GetTime().SetJulianDay(kJd1986 + 10);
  EXPECT_NEAR(prenatal.GetCalcTime().GetJulianDay(), kJd1986 - 10, 1e-9);
  EXPECT_NEAR(prenatal.PlanetLongitude(1), SunAt(kJd1986 - 10), 1e-9);
  // The mirror follows a new birth at once.
  prenatal.GetBirthTime().SetJulianDay(kJd1986 + 1);
  // The birth is now one day later and the event still at day 10, so the mirror gives 2 * 1 - 10 =
  // -8 days.
  EXPECT_NEAR(prenatal.PlanetLongitude(1), SunAt(kJd1986 - 8), 1e-9);
  prenatal.Clear();
  EXPECT_EQ(prenatal.GetDirection(), -1);
  EXPECT_EQ(prenatal.ProgressedOrDirected, 1);
  EXPECT_EQ(prenatal.TimeFromPositionAllowed, 1);
  EXPECT_EQ(prenatal.AgeFlag, 0);
}

TEST_F(TransitKindTest, TransitTakesTheClockTimeInTheClocksZoneWhenAsked) {
  // Taking off 0.0497 leaves a whole Julian day number, and Julian days begin at noon.
  clock_.Time.SetUniversalTime(kJd1986 + 3000.0 - 0.0497);  // 12:00 UT
  auto radix = Radix(kJd1986, kMunichLon, kMunichLat);
  struct {
    bool clockZone;
    double localHour;
    const char* zone;
  } cases[] = {{false, 12.0, "UT"}, {true, 14.0, "MES"}};
  clock_.Clock.ZoneName = "MES";
  // The offset is counted negative east of Greenwich: the local hour is universal time minus the
  // offset, 12 - (-2) = 14.
  clock_.Clock.ZoneOffset = -2;
  for (const auto& c : cases) {
    clock_.Clock.TransitsUseClockZone = c.clockZone;
    THorTransit h(10);
    h.TakeOverBase(*radix);
    EXPECT_DOUBLE_EQ(h.GetTime().GetJulianDay(), clock_.Time.GetJulianDay());
    EXPECT_NEAR(h.GetTime().GetLocalHour(), c.localHour, 1e-9) << c.zone;
    if (c.clockZone) {
      EXPECT_EQ(h.GetTime().GetZoneName(), c.zone);
    }
    EXPECT_DOUBLE_EQ(h.GetBirthTime().GetJulianDay(), kJd1986);
  }
}

// --- solar cycle -------------------------------------------------------------------

TEST_F(TransitKindTest, SolarCycleRamcRunsEvenlyFromReturnToReturn) {
  const double birth = kJd1986;
  CTime r1, r2;
  r1.SetJulianDay(birth + 20 * 365.25);
  FindSunLongitude(kSunNearest, r1, SunAt(birth));
  // Starting 365.5 days after r1 puts the search close to the following return; the nearest one is
  // then r2 and not r1 again.
  r2.SetJulianDay(r1.GetJulianDay() + 365.5);
  FindSunLongitude(kSunNearest, r2, SunAt(birth));
  const double s1 = r1.LocalSiderealTime(kMunichLon);
  const double s2 = r2.LocalSiderealTime(kMunichLon);
  struct {
    double fraction;
  } cases[] = {{0.0}, {0.5}, {0.25}, {0.9}};
  for (const auto& c : cases) {
    const double event = r1.GetJulianDay() + c.fraction * (r2.GetJulianDay() - r1.GetJulianDay());
    auto h = Born<THorTransitSolar>(32, birth, event);
    // The inner Norm360 takes the arc forward from s1 even when s2 has passed 0 degrees. With s1 =
    // 300 and s2 = 27 the arc is 87, and half the cycle gives 343.5.
    const double expected = Norm360(s1 + Norm360(s2 - s1) * c.fraction);
    EXPECT_LT(Apart(h->GetRamc(), expected), 1e-3) << c.fraction;
    // The obliquity is that of the closing return r2, not that of the event.
    EXPECT_NEAR(h->GetObliquity(), r2.GetObliquity(), 1e-6);
    EXPECT_NEAR(h->PlanetLongitude(1), SunAt(event), 1e-9) << "planets of the event";
    // A new event renews the cached house time.
    h->GetTime().SetJulianDay(r1.GetJulianDay());
    // The event now lies on the first return, so s1 itself is expected whatever the fraction was.
    // A house time kept from the previous event would still show the old RAMC.
    EXPECT_LT(Apart(h->GetRamc(), s1), 1e-3) << c.fraction;
  }
}

// --- Multi direction -----------------------------------------------------------------

TEST_F(TransitKindTest, MultiMovesEveryPointByItsDegreeWithinTheSignEachYear) {
  const double sun = SunAt(kJd1986);
  // Degree within the sign, the yearly step of the variants other than 2. A Sun at 121 degrees has
  // 1 here: after 2.5 years variant 1 shows 123.5, while variant 2 moves by the full longitude and
  // shows 242 after one year.
  const double inSign = std::fmod(sun, 30.0);
  struct {
    int variant;
    int direction;
    double years;
    double start;
    // Longitude of the Sun after the given years. Variants 4 and 5 count from the beginning of the
    // sign, so a Sun at 121 starts from 120.
    double expected;
  } cases[] = {
      {1, 1, 1.0, 0, Norm360(sun + inSign)},
      {1, 1, 2.5, 0, Norm360(sun + 2.5 * inSign)},
      {2, 1, 1.0, 0, Norm360(2 * sun)},
      {1, -1, 1.0, 0, Norm360(sun - inSign)},
      {3, 1, 1.0, 100.0, Norm360(100 + inSign)},
      {4, 1, 0.0, 0, 120.0},  // "Multi 0 Ost" and "Multi 0 West": the Sun starts at Leo
      {5, 1, 1.0, 0, 120.0 + inSign},
  };
  for (const auto& c : cases) {
    auto h = Born<THorMulti>(14, kJd1986, kJd1986 + c.years * 365.25);
    h->SetKey(c.variant);
    h->SetDirection(c.direction);
    if (c.variant == 3) {
      formulas_.Answer = [&](const std::string&) { return TFormulaResult{0, c.start}; };
      ASSERT_TRUE(h->SetStartFormula("Pl"));
    }
    h->RecomputePlanets(cwOwnTime);
    EXPECT_LT(Apart(h->PlanetLongitude(1), c.expected), 1e-9) << "variant " << c.variant << " years " << c.years;
    // Speed in degrees a day, the yearly step spread over 365.25 days. It is expected to be
    // positive for direction -1 as well.
    EXPECT_NEAR(h->GetSpeed(1), (c.variant == 2 ? sun : inSign) / 365.25, 1e-12) << "variant " << c.variant;
    EXPECT_EQ(h->GetLatitude(1), 0.0);
  }
}

TEST_F(TransitKindTest, MultiAxesFollowTheShiftedPointsAndKeepAxesOnlyHouses) {
  auto h = Born<THorMulti>(14, kJd1986, kJd1986 + 3 * 365.25);
  h->SetHouseSystem(1);
  EXPECT_EQ(h->GetHouseSystem(), hsHauptachsen);
  EXPECT_LT(Apart(h->HouseCusp(10), h->PlanetLongitude(13)), 1e-9);
  EXPECT_LT(Apart(h->HouseCusp(1), h->PlanetLongitude(12)), 1e-9);
  auto radix = Radix(kJd1986, kMunichLon, kMunichLat, 16);
  const double mc = radix->PlanetLongitude(13);
  // An MC at 100 degrees stands 10 degrees into its sign, so three years would carry it to 130.
  EXPECT_LT(Apart(h->PlanetLongitude(13), mc + 3 * std::fmod(mc, 30.0)), 1e-6);
  EXPECT_EQ(h->HelioAllowed, 0);
  EXPECT_EQ(h->ProgressedOrDirected, 1);
}

TEST_F(TransitKindTest, MultiStartFormulaZodiacTextFormulaAndFailure) {
  auto h = Born<THorMulti>(14, kJd1986, kJd1986 + 365.25);
  h->SetKey(3);
  formulas_.Answer = [](const std::string& text) {
    return text == "So" ? TFormulaResult{0, 123.0} : TFormulaResult{1, 0.0};
  };
  EXPECT_TRUE(h->SetStartFormula("0Wid"));
  EXPECT_EQ(h->GetStartDegree(), 0.0);
  EXPECT_TRUE(formulas_.Calls.empty()) << "a zodiac position is no formula";
  EXPECT_TRUE(h->SetStartFormula("15Sti"));
  // Stier begins at 30 degrees, so 15 degrees into it is 45.
  EXPECT_DOUBLE_EQ(h->GetStartDegree(), 45.0);
  EXPECT_TRUE(h->SetStartFormula("So"));
  EXPECT_DOUBLE_EQ(h->GetStartDegree(), 123.0);
  ASSERT_EQ(formulas_.Calls.size(), 1u);
  EXPECT_DOUBLE_EQ(formulas_.Calls[0].birth, kJd1986) << "evaluated against the radix of the birth";
  EXPECT_EQ(h->GetKindTitle(0), "Multi-3(So)");

  // A faulty formula is reported; the chart shows no points at a guessed start.
  EXPECT_FALSE(h->SetStartFormula("So +"));
  EXPECT_TRUE(h->StartFormulaFailed());
  // The last good degree survives a failed formula, so StartFormulaFailed and not the degree tells
  // whether the start can be used.
  EXPECT_DOUBLE_EQ(h->GetStartDegree(), 123.0);
  // Called for its effect, so that the points are computed before their state is asked.
  h->PlanetLongitude(1);
  EXPECT_FALSE(h->PlanetObject(1)->IsAvailable());
  EXPECT_FALSE(h->IsPointSelected(1));
  // A variant without a start formula is not affected.
  h->SetKey(1);
  h->RecomputePlanets(cwOwnTime);
  h->LoadPointSelection(std::vector<std::uint8_t>(40, 1));
  h->PlanetLongitude(1);
  EXPECT_TRUE(h->PlanetObject(1)->IsAvailable());
  EXPECT_TRUE(h->IsPointSelected(1));
}

TEST_F(TransitKindTest, MultiTakesItsStartFormulaFromTheSettings) {
  clock_.Entry.MultiKey = 3;
  clock_.Entry.MultiStart = "10Zwi";
  auto radix = Radix(kJd1986, kMunichLon, kMunichLat);
  // The constructor already reads MultiKey, so the settings must be filled before it. The start
  // formula is checked after TakeOverBase.
  THorMulti h(14);
  EXPECT_EQ(h.GetVariant(), 3);
  h.TakeOverBase(*radix);
  EXPECT_EQ(h.GetStartFormula(), "10Zwi");
  EXPECT_DOUBLE_EQ(h.GetStartDegree(), 70.0);
  clock_.Entry.MultiKey = 9;
  THorMulti other(14);
  EXPECT_EQ(other.GetVariant(), 1) << "a variant outside 1 to 5 reads as 1";
  const char* titles[] = {"Multi-1", "Multi-2", "Multi-3", "Multi-0E", "Multi-0W"};
  for (int v = 1; v <= 5; ++v) {
    other.SetKey(v);
    EXPECT_EQ(other.GetKindTitle(0), titles[v - 1]);
  }
}

TEST_F(TransitKindTest, MultiRecordKeepsEveryStartDegreeAndAFormulaThatFits) {
  struct {
    double degree;
    const char* formula;
    const char* readBack;
  } cases[] = {
      {17.5, "So", "So"},
      {359.99, "AC + 3", "AC + 3"},
      {0.0, "", ""},
      {250.0, "Abcdefghijklmnopqrstuvwxyz1", "Abcdefghijklmnopqrstuvwxyz1"},  // 27 characters fit
      {200.25, "So + Mo - AC + Ju - Sa + Ma + Ve", ""},                        // 33 do not
      {12.0, "Mond\xc3\xa4", ""},                                            // not ASCII
  };
  for (const auto& c : cases) {
    auto h = Born<THorMulti>(14, kJd1986, kJd1986 + 1000);
    h->SetKey(3);
    formulas_.Answer = [&](const std::string&) { return TFormulaResult{0, c.degree}; };
    h->SetStartFormula(c.formula);
    ASSERT_FALSE(h->StartFormulaFailed()) << c.formula;
    const TARec rec = StoredRecord(*h);
    THorMulti back(14);
    back.InitFromArec(rec);
    EXPECT_EQ(back.GetVariant(), 3);
    // The allowed error is half a step of 1/43200 degree, a whole step being a twelfth of a second
    // of arc.
    EXPECT_NEAR(back.GetStartDegree(), c.degree, 0.5 / 43200) << c.formula;
    EXPECT_EQ(back.GetStartFormula(), c.readBack) << c.formula;
    EXPECT_EQ(back.GetHouseSystem(), hsHauptachsen);
    // Writing the copy again must give the same record, so a degree rounded once may not move
    // further on a second pass.
    EXPECT_EQ(StoredRecord(back), rec) << c.formula;
    EXPECT_NEAR(back.PlanetLongitude(1), h->PlanetLongitude(1), 1e-4) << "the same chart";
  }
}

// --- records and exchange records of every kind ------------------------------------------

TEST_F(TransitKindTest, EveryKindRoundTripsThroughTheFileAndTheExchangeRecord) {
  struct {
    int kind;
    int direction;
    std::uint32_t key;
  } cases[] = {{10, 1, 1}, {10, -1, 1}, {13, -1, 1}, {32, 1, 1}, {32, -1, 1}, {14, -1, 2}, {14, 1, 3}, {14, 1, 5}};
  formulas_.Answer = [](const std::string&) { return TFormulaResult{0, 77.25}; };
  for (const auto& c : cases) {
    std::unique_ptr<THorBasis> h = CreateTransitKind(c.kind);
    ASSERT_TRUE(h) << c.kind;
    auto& derived = dynamic_cast<THorErgBasis&>(*h);
    h->SetNames("Anna", "Meier");
    h->GetOrt().SetLongitude(kMunichLon);
    h->GetOrt().SetLatitude(kMunichLat);
    h->GetBirthTime().SetJulianDay(kJd1986);
    h->GetTime().SetJulianDay(kJd1986 + 4321.25);
    derived.SetDirection(c.direction);
    derived.SetKey(c.key);
    if (auto* multi = dynamic_cast<THorMulti*>(h.get()); multi && c.key == 3) multi->SetStartFormula("Pl");
    h->SetHouseSystem(5);  // Regiomontanus (kind 14 keeps its axes): not the system a reader falls back on

    const TARec rec = StoredRecord(*h);
    std::unique_ptr<THorBasis> back = CreateTransitKind(c.kind);
    back->InitFromArec(rec);
    EXPECT_EQ(StoredRecord(*back), rec) << "kind " << c.kind << " key " << c.key;
    EXPECT_EQ(dynamic_cast<THorErgBasis&>(*back).GetDirection(), c.direction);

    std::unique_ptr<TChunkHead> head = ThroughAafText(*h);
    EXPECT_EQ(head->GetHorKind(), c.kind) << "the record is recognised as its kind";
    std::unique_ptr<THorBasis> fromAaf = CreateTransitKind(c.kind);
    fromAaf->InitFromAaf(*head);
    auto& read = dynamic_cast<THorErgBasis&>(*fromAaf);
    EXPECT_NEAR(read.GetBirthTime().GetJulianDay(), kJd1986, 1e-5) << "kind " << c.kind;
    EXPECT_NEAR(read.GetTime().GetJulianDay(), kJd1986 + 4321.25, 1e-5) << "kind " << c.kind;
    EXPECT_EQ(read.DisplayName(), "Anna Meier");
    EXPECT_EQ(read.GetKey(), c.key) << "kind " << c.kind;
    EXPECT_EQ(read.GetDirection(), c.direction) << "kind " << c.kind;
    EXPECT_EQ(read.GetHouseSystem(), c.kind == 14 ? hsHauptachsen : 5) << "kind " << c.kind;
    if (c.kind == 14) {
      auto& multi = dynamic_cast<THorMulti&>(read);
      // Keys 2 and 5 carry no formula and read back a start degree of 0. For key 3 an error of one
      // second of arc is allowed, more than for the file record.
      EXPECT_NEAR(multi.GetStartDegree(), c.key == 3 ? 77.25 : 0.0, 1.0 / 3600) << "key " << c.key;
      EXPECT_EQ(multi.GetStartFormula(), c.key == 3 ? "Pl" : "");
    }
  }
}

TEST_F(TransitKindTest, FactoryOfTheFamilyKnowsOnlyItsCodes) {
  const int known[] = {10, 13, 14, 32};
  for (int kind : known) {
    std::unique_ptr<THorBasis> h = CreateTransitKind(kind);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->GetKind(), kind);
  }
  // Kind 32 must be usable as a THorTransit. The object lives until the end of the statement,
  // which is long enough for the comparison with null.
  EXPECT_NE(dynamic_cast<THorTransit*>(CreateTransitKind(32).get()), nullptr);
  const int unknown[] = {0, 1, 2, 12, 21, 28, 127};
  for (int kind : unknown) EXPECT_FALSE(CreateTransitKind(kind)) << kind;
}

}  // namespace
