// Progression kinds: the planet and house times of the secondary, tertiary
// and day horoscopes, the Kepler points, and the round trips of every kind
// through the horoscope record and AAF.

#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/calc/aaf_text.h"
#include "calc/aaf_format.h"
#include "calc/astro/ephemeris.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_factory.h"
#include "calc/kinds/kind_groups.h"
#include "calc/kinds/progressions.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/julian.h"
#include "tests/calc/horoscope_fixture.h"
#include "tests/calc/astro/reference_positions.h"

namespace {

double ArcSecBetween(double a, double b) { return std::fabs(NormRange(a - b, -180.0, 180.0)) * 3600.0; }

constexpr double kBerlinLongitude = 13.4;
constexpr double kBerlinLatitude = 52.5;

class ProgressionTest : public HoroscopeTest {
 protected:
  // A progression of a birth at a Julian day (UT) seen at an event moment.
  template <class T>
  std::unique_ptr<T> Make(double birthUt, double eventUt, int direction = 1, std::uint32_t key = 1) {
    auto h = std::make_unique<T>();
    h->GetOrt().SetLongitude(kBerlinLongitude);
    h->GetOrt().SetLatitude(kBerlinLatitude);
    h->GetBirthTime().SetJulianDay(birthUt);
    h->GetTime().SetJulianDay(eventUt);
    h->SetDirection(direction);
    h->SetKey(key);
    h->RecomputePlanets(cwEverything);
    h->SetStored(1);
    return h;
  }
};

// --- secondary progression ------------------------------------------------------

struct TSecondaryCase {
  const char* name;
  int code;          // reference body
  double jdTT;       // a reference moment: the progressed moment wanted
  double ageYears;   // whole days after (or before) birth
  int direction;
  double toleranceArcSec;
};

void PrintTo(const TSecondaryCase& c, std::ostream* os) {
  *os << std::fixed << std::setprecision(4) << "code " << c.code << " at JD " << c.jdTT << " TT, age "
      << std::setprecision(0) << c.ageYears << " direction " << c.direction;
}

class SecondaryAgainstReference : public ProgressionTest,
                                  public ::testing::WithParamInterface<TSecondaryCase> {};

TEST_P(SecondaryAgainstReference, ProgressedPointEqualsPositionAtBirthPlusAgeInDays) {
  const TSecondaryCase& c = GetParam();
  const std::vector<TReferencePosition> rows = LoadReferencePositions();
  const TReferencePosition* row = nullptr;
  for (const TReferencePosition& r : rows)
    if (r.frame == 'G' && r.code == c.code && std::fabs(r.jdTT - c.jdTT) < 1e-6) row = &r;
  ASSERT_NE(row, nullptr) << c.name;
  const double progressedUt = EtToUt(c.jdTT - kEphemerisDayZero);
  // One day after birth per year of life; a converse progression goes back.
  const double birth = progressedUt - c.direction * c.ageYears;
  auto h = Make<THorSekundaer>(birth, birth + c.ageYears * 365.25, c.direction);
  EXPECT_NEAR(h->GetCalcTime().GetJulianDay(), progressedUt, 1e-6) << c.name;
  EXPECT_LE(ArcSecBetween(h->PlanetLongitude(c.code), row->longitude), c.toleranceArcSec) << c.name;
  // The rate of a progressed point is its daily motion spread over a year.
  EXPECT_NEAR(h->GetDailyRate(c.code), h->GetSpeed(c.code) * c.direction / 365.25, 1e-12) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Reference, SecondaryAgainstReference,
    ::testing::Values(TSecondaryCase{"Sun30", 1, 2446184.5852, 30, 1, 4},
                      TSecondaryCase{"Sun75", 1, 2451536.2921, 75, 1, 4},
                      TSecondaryCase{"SunConverse", 1, 2448269.4639, 40, -1, 4},
                      TSecondaryCase{"Moon", 2, 2305447.5000, 50, 1, 12}),
    [](const ::testing::TestParamInfo<TSecondaryCase>& info) { return std::string(info.param.name); });

TEST_F(ProgressionTest, SecondaryHouseTimeFollowsTheKey) {
  const double birth = 2447000.75;  // 6h UT
  const double age = 30.5;          // the progressed moment falls at 18h UT
  const double event = birth + age * 365.25;
  CEphTime birthTime;
  birthTime.Clear();
  birthTime.SetJulianDay(birth);
  const double lst = birthTime.LocalSiderealTime(kBerlinLongitude);
  const double mcBirth = RaToLongitude(lst, birthTime.GetObliquity());
  double sunBirth = 0, sunProgressed = 0, speed = 0;
  ASSERT_EQ(GetSunPosition(birth, sunBirth, speed), 0);
  ASSERT_EQ(GetSunPosition(birth + age, sunProgressed, speed), 0);

  // Key 1: the birth hour on the progressed day, with the sidereal gain of
  // the half day progressed beyond it (12 h / 24 x 0.0655 h).
  {
    auto h = Make<THorSekundaer>(birth, event, 1, 1);
    EXPECT_NEAR(h->GetHouseTime().GetJulianDay0h(), std::floor(birth + age - 0.5) + 0.5, 1e-9);
    EXPECT_NEAR(h->GetHouseTime().GetUTHour(), 6.0 + 0.5 * 0.0655304, 1e-6);
  }
  // Keys 2 and 4: the house time puts the progressed MC on the meridian.
  struct {
    std::uint32_t key;
    double mc;
  } const cases[] = {{2, Norm360(mcBirth - sunBirth + sunProgressed)}, {4, Norm360(mcBirth + age)}};
  for (const auto& c : cases) {
    auto h = Make<THorSekundaer>(birth, event, 1, c.key);
    EXPECT_NEAR(NormRange(RaToLongitude(h->GetRamc(), h->GetObliquity()) - c.mc, -180, 180), 0.0, 1e-3)
        << "key " << c.key;
    EXPECT_NEAR(NormRange(h->HouseCusp(10) - c.mc, -180, 180), 0.0, 1e-3) << "key " << c.key;
  }
  // Key 3: the MC moves by the Sun's arc in right ascension.
  {
    auto h = Make<THorSekundaer>(birth, event, 1, 3);
    double raSunBirth = 0, raSunProgressed = 0, d = 0;
    EclipticToRaDecl(sunBirth, 0, JulianCenturies(birth), raSunBirth, d);
    EclipticToRaDecl(sunProgressed, 0, JulianCenturies(birth + age), raSunProgressed, d);
    EXPECT_NEAR(NormRange(h->GetRamc() - lst - (raSunProgressed - raSunBirth), -180, 180), 0.0, 0.02);
  }
  // Any other key: 0h of the progressed day.
  {
    auto h = Make<THorSekundaer>(birth, event, 1, 9);
    EXPECT_NEAR(h->GetHouseTime().GetUTHour(), 0.0, 1e-9);
  }
}

TEST_F(ProgressionTest, HousesFollowTheHouseTimeAndPointsThePlanetTime) {
  const double birth = 2440000.7;
  auto h = Make<THorSekundaer>(birth, birth + 42.3 * 365.25);
  auto atHouseTime = Radix(h->GetHouseTime().GetJulianDay(), kBerlinLongitude, kBerlinLatitude);
  auto atPlanetTime = Radix(h->GetCalcTime().GetJulianDay(), kBerlinLongitude, kBerlinLatitude);
  for (int cusp : {1, 2, 3, 10, 11, 12})
    EXPECT_NEAR(h->HouseCusp(cusp), atHouseTime->HouseCusp(cusp), 1e-9) << "cusp " << cusp;
  for (int p = 1; p <= 10; ++p) EXPECT_NEAR(h->PlanetLongitude(p), atPlanetTime->PlanetLongitude(p), 1e-9);
  // A new event is taken on the next read.
  const double before = h->PlanetLongitude(1);
  h->GetTime().SetJulianDay(birth + 43.3 * 365.25);
  EXPECT_NEAR(NormRange(h->PlanetLongitude(1) - before, -180, 180), 1.0, 0.05);
}

// The vertex and the codescendent are points of the houses: they take the
// house time's RAMC like the cusps, not the planet time's.
TEST_F(ProgressionTest, VertexAndCodescendentFollowTheHouseTime) {
  const double birth = 2440000.7;
  std::vector<std::unique_ptr<THorSekBasis>> charts;
  charts.push_back(Make<THorSekundaer>(birth, birth + 30.5 * 365.25));
  charts.push_back(Make<THorTertiaer>(birth, birth + 30.5 * 365.25));
  charts.push_back(Make<THorTageshor>(birth, birth + 30.5 * 365.25));
  for (auto& h : charts) {
    SCOPED_TRACE(h->GetKind());
    auto atHouseTime = Radix(h->GetHouseTime().GetJulianDay(), kBerlinLongitude, kBerlinLatitude);
    for (int code : {27, 28})
      EXPECT_NEAR(h->GetPointValue(code, 0), atHouseTime->GetPointValue(code, 0), 1e-9) << "code " << code;
    EXPECT_GT(std::fabs(NormRange(h->GetPointValue(28, 0) - h->PlanetLongitude(12), -180, 180)), 1.0)
        << "the codescendent is not the AC";
    atHouseTime->SetStored(1);
  }
}

TEST_F(ProgressionTest, TakingOverARadixStartsAtTheClockDateWithTheBirthHourInGmt) {
  settings_.Time.SetJulianDay(2460000.5 + 0.9);
  auto radix = Radix(2440000.5 + 7.25 / 24, kBerlinLongitude, kBerlinLatitude);
  THorSekundaer h;
  h.TakeOverBase(*radix);
  EXPECT_EQ(h.GetTime().GetZoneName(), "GMT");
  EXPECT_DOUBLE_EQ(h.GetTime().GetZoneOffset(), 0.0);
  EXPECT_NEAR(h.GetTime().GetUTHour(), 7.25, 1e-6);
  EXPECT_NEAR(h.GetBirthTime().GetJulianDay(), radix->GetTime().GetJulianDay(), 1e-9);
  h.SetStored(1);
}

// The Sun of the reference positions at 1985 May 5, and a birth forty days
// before: a secondary progression of it shows that Sun for the event forty
// years after the birth.
struct TProgressedReference {
  double Sun = 0;      // longitude, degrees
  double Birth = 0;    // UT
  double Event = 0;    // UT, the event whose progressed moment is the reference
};

TProgressedReference SunForty() {
  TProgressedReference r;
  for (const TReferencePosition& row : LoadReferencePositions())
    if (row.frame == 'G' && row.code == 1 && std::fabs(row.jdTT - 2446184.5852) < 1e-6) {
      r.Sun = row.longitude;
      r.Birth = EtToUt(row.jdTT - kEphemerisDayZero) - 40;
      r.Event = r.Birth + 40 * 365.25;
    }
  return r;
}

// A copy, made as every window makes one (a new object of the kind with the
// original assigned to it), shows what the original shows, houses included,
// and follows a new event of its own as the event list sets it; the
// original stays where it was.
TEST_F(ProgressionTest, CopyShowsTheOriginalAndFollowsANewEventOfItsOwn) {
  const TProgressedReference ref = SunForty();
  ASSERT_NE(ref.Birth, 0.0);
  for (const std::uint32_t key : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "key " << key);
    auto original = Make<THorSekundaer>(ref.Birth, ref.Event - 800, 1, key);
    // A chart on the screen has been read before anyone copies it.
    original->PlanetLongitude(1);
    original->HouseCusp(1);
    std::unique_ptr<THorBasis> copy = CreateProgressionKind(6);
    copy->Assign(*original);
    for (int cusp = 1; cusp <= 12; ++cusp)
      EXPECT_NEAR(NormRange(copy->HouseCusp(cusp) - original->HouseCusp(cusp), -180, 180), 0, 1e-9) << "cusp " << cusp;
    for (int p = 1; p <= 13; ++p)
      EXPECT_NEAR(NormRange(copy->PlanetLongitude(p) - original->PlanetLongitude(p), -180, 180), 0, 1e-9)
          << "position " << p;
    // Stored, the copy gives the original's record: the event, the
    // progressed day and the hour of the house time.
    TARec stored, storedCopy;
    original->StoreToArec(stored);
    copy->StoreToArec(storedCopy);
    EXPECT_EQ(storedCopy, stored);
    const double before = original->PlanetLongitude(1);
    copy->GetTime().SetJulianDay(ref.Event);
    EXPECT_LE(ArcSecBetween(copy->PlanetLongitude(1), ref.Sun), 4.0);
    EXPECT_EQ(original->PlanetLongitude(1), before);
    copy->SetStored(1);
  }
}

// A progression stored with a zone name that names no zone reads its event
// back with the offset 0; the UT hour the record keeps settles it, also
// where the UT date is the day after the local date (23:30 five hours west
// of Greenwich is 4:30 UT the next day) or the day before (1:30 nine hours
// east is 16:30 UT the day before). The chart read so follows a new event
// like any other.
TEST_F(ProgressionTest, RecordWithAnUnknownZoneSettlesItsEventAndFollowsANewOne) {
  const TProgressedReference ref = SunForty();
  ASSERT_NE(ref.Birth, 0.0);
  int day = 0, month = 0, year = 0;
  ASSERT_TRUE(JDToDateAuto(ref.Event - 800, day, month, year));
  const struct {
    double LocalHour, ZoneOffset;  // the offset: UT minus local time, hours
  } cases[] = {{23.5, 5.0}, {1.5, -9.0}, {12.0, 5.0}, {12.0, -9.0}};
  for (const auto& c : cases) {
    const double localHour = c.LocalHour;
    SCOPED_TRACE(testing::Message() << "local hour " << localHour << ", offset " << c.ZoneOffset);
    auto h = Make<THorSekundaer>(ref.Birth, ref.Event);
    CEphTime& event = h->GetTime();
    event.SetDate(day, month, year);
    event.SetLocalHour(localHour);
    event.SetZoneName("XYZ");
    event.SetZoneOffset(c.ZoneOffset);
    const double entered =
        DateToJD(day, month, year, CalendarOfDate(day, month, year)) + (localHour + c.ZoneOffset) / 24;
    ASSERT_NEAR(event.GetJulianDay(), entered, 1e-9);
    TARec rec;
    h->StoreToArec(rec);
    h->SetStored(1);

    std::unique_ptr<THorBasis> back = CreateProgressionKind(6);
    back->InitFromArec(rec);
    EXPECT_NEAR(back->GetTime().GetJulianDay(), entered, 1e-6);
    EXPECT_NEAR(back->GetTime().GetLocalHour(), localHour, 1e-6);
    EXPECT_NEAR(back->GetCalcTime().GetJulianDay(), ref.Birth + (entered - ref.Birth) / 365.25, 1e-6);
    back->GetTime().SetJulianDay(ref.Event);
    EXPECT_LE(ArcSecBetween(back->PlanetLongitude(1), ref.Sun), 4.0);
    back->SetStored(1);
  }
}

// --- tertiary progression and day horoscope ---------------------------------------

struct TTertiaryCase {
  std::uint32_t key;
  int direction;
  double eventDays;      // days from the birth's 0h to the event's 0h
  double progressedDays;
};

TEST_F(ProgressionTest, TertiaryMovesByWholeDaysAtTheBirthHour) {
  const TTertiaryCase cases[] = {
      {1, 1, 27, 0},     {1, 1, 28, 1},      {1, -1, 28, -1},   {1, 1, 3653, 133},
      {2, 1, 14, 1},     {3, 1, 13, 1},      {4, 1, 100, 43},   {5, 1, 24, 21},
      {6, 1, 365, 27},   {6, -1, 365, -27},
  };
  const double birth0h = 2445000.5;
  const double birthHour = 15.5;
  for (const TTertiaryCase& c : cases) {
    // The event's own hour plays no part, only its date.
    auto h = Make<THorTertiaer>(birth0h + birthHour / 24, birth0h + c.eventDays + 0.9, c.direction, c.key);
    EXPECT_NEAR(h->GetCalcTime().GetJulianDay(), birth0h + c.progressedDays + birthHour / 24, 1e-9)
        << "key " << c.key << " days " << c.eventDays;
    EXPECT_NEAR(h->GetHouseTime().GetJulianDay(), h->GetCalcTime().GetJulianDay(), 1e-9);
  }
}

TEST_F(ProgressionTest, DayHoroscopeHasTheEventsPlanetsAndAHouseDayOfTheYearOfLife) {
  const double birth0h = 2444000.5;
  const double birthHour = 9.0;
  constexpr double kGain = 0.0655304078868139;  // sidereal hours per day
  struct {
    int eventDays;     // from the birth's 0h to the event's 0h
    double houseHour;  // UT hour of the house time, counted from the event's 0h
  } const cases[] = {
      {0, birthHour},
      // About half a year: 12 hours later, less the sidereal gain of the days.
      {183, birthHour + 24.0 * 183 / 365.25 - 183 * kGain},
      // A year and a quarter: a quarter of a day past the whole year, less the
      // gain of the days beyond the one of the whole year; below 0h, so the
      // house time falls on the day before the event.
      {457, birthHour + 24.0 * (457 / 365.25 - 1) + (1 - 457) * kGain},
  };
  for (const auto& c : cases) {
    const double event = birth0h + c.eventDays + 0.6;
    auto h = Make<THorTageshor>(birth0h + birthHour / 24, event);
    EXPECT_NEAR(h->GetHouseTime().GetJulianDay(), birth0h + c.eventDays + c.houseHour / 24, 1e-9) << c.eventDays;
    EXPECT_NEAR(h->GetCalcTime().GetJulianDay(), event, 1e-12);
    auto radix = Radix(event, kBerlinLongitude, kBerlinLatitude);
    EXPECT_NEAR(h->PlanetLongitude(1), radix->PlanetLongitude(1), 1e-9);
    EXPECT_NEAR(h->PlanetLongitude(2), radix->PlanetLongitude(2), 1e-9);
    auto atHouseTime = Radix(h->GetHouseTime().GetJulianDay(), kBerlinLongitude, kBerlinLatitude);
    EXPECT_NEAR(h->HouseCusp(10), atHouseTime->HouseCusp(10), 1e-9);
  }
}

// --- Kepler ---------------------------------------------------------------------

TEST_F(ProgressionTest, KeplerMovesMoonNodeAndAxesByTheProgressedSunsArc) {
  const double birth = 2441000.3;
  const double age = 25.0;
  auto h = Make<THorKepler>(birth, birth + age * 365.25);
  double sun0 = 0, sun = 0, moon0 = 0, node0 = 0, v = 0, b = 0, r = 0;
  ASSERT_EQ(CalcPlanet(1, kMoonMotion, birth, sun0, v, b, r), 0);
  ASSERT_EQ(CalcPlanet(1, kMoonMotion, birth + age, sun, v, b, r), 0);
  ASSERT_EQ(CalcPlanet(2, kMoonMotion, birth, moon0, v, b, r), 0);
  ASSERT_EQ(CalcPlanet(11, kMoonMotion, birth, node0, v, b, r), 0);
  const double arc = sun - sun0;
  EXPECT_NEAR(h->PlanetLongitude(1), sun, 1e-9);
  EXPECT_NEAR(h->PlanetLongitude(2), Norm360(moon0 + arc), 1e-9);
  EXPECT_NEAR(h->PlanetLongitude(11), Norm360(node0 + arc), 1e-9);
  // The meridian moves by the Sun's arc in right ascension.
  const CEphTime& birthTime = h->GetBirthTime();
  double raSun0 = 0, raSun = 0, d = 0;
  EclipticToRaDecl(sun0, 0, birthTime.GetCenturies(), raSun0, d);
  EclipticToRaDecl(sun, 0, birthTime.GetCenturies(), raSun, d);
  const double ramc = Norm360(birthTime.LocalSiderealTime(kBerlinLongitude) + raSun - raSun0);
  const double e = birthTime.GetObliquity();
  EXPECT_NEAR(h->PlanetLongitude(13), RaToLongitude(ramc, e), 1e-6);
  EXPECT_NEAR(h->PlanetLongitude(12), AscendantFromRamc(ramc, kBerlinLatitude, e), 1e-6);

  // Only Sun, Moon, node, AC and MC are shown; the others are not computable.
  for (int p = 0; p < 40; ++p) {
    const bool kept = p == 1 || p == 2 || p == 11 || p == 12 || p == 13;
    EXPECT_EQ(h->IsPointSelected(p), kept) << p;
  }
  EXPECT_FALSE(h->PlanetObject(3)->IsAvailable());
  EXPECT_FALSE(h->PlanetObject(3)->IsDirty());
}

// The Kepler chart has its own axes and no cusps: none of another moment
// beside them, and the axes come back from a horoscope-file record as they
// were stored. Birth 12.07.1983 08:20 MESZ in Berlin, seen at 43.
TEST_F(ProgressionTest, KeplerAxesAreTheChartsOwnAndComeBackFromTheRecord) {
  const double birth = 2445527.5 + (6 + 20.0 / 60) / 24;
  const double event = birth + 43 * 365.25;
  auto h = Make<THorKepler>(birth, event);
  // The textbook axes of the meridian turned by the Sun's arc in right
  // ascension: tan MC = tan RAMC / cos e; tan AC = cos RAMC / -(sin RAMC cos e + tan phi sin e).
  double sun0 = 0, sun = 0, v = 0, b = 0, r = 0;
  ASSERT_EQ(CalcPlanet(1, kMoonMotion, birth, sun0, v, b, r), 0);
  ASSERT_EQ(CalcPlanet(1, kMoonMotion, birth + 43, sun, v, b, r), 0);
  const CEphTime& birthTime = h->GetBirthTime();
  const double e = birthTime.GetObliquity() * M_PI / 180;
  auto ra = [e](double longitude) {
    const double l = longitude * M_PI / 180;
    return Norm360(std::atan2(std::sin(l) * std::cos(e), std::cos(l)) * 180 / M_PI);
  };
  const double ramc = Norm360(birthTime.LocalSiderealTime(kBerlinLongitude) + ra(sun) - ra(sun0)) * M_PI / 180;
  const double mc = Norm360(std::atan2(std::sin(ramc), std::cos(ramc) * std::cos(e)) * 180 / M_PI);
  const double ac = Norm360(std::atan2(std::cos(ramc), -(std::sin(ramc) * std::cos(e) +
                                                        std::tan(kBerlinLatitude * M_PI / 180) * std::sin(e))) *
                            180 / M_PI);
  // The axes as points and as the houses' axes; no cusps.
  auto showsItsAxes = [&](THorBasis& chart, double arcSeconds) {
    EXPECT_LT(ArcSecBetween(chart.PlanetLongitude(12), ac), arcSeconds);
    EXPECT_LT(ArcSecBetween(chart.PlanetLongitude(13), mc), arcSeconds);
    chart.HouseCusp(1);
    EXPECT_FALSE(chart.Houses().HasCusps());
    EXPECT_LT(ArcSecBetween(chart.Houses().GetAC(), ac), arcSeconds);
    EXPECT_LT(ArcSecBetween(chart.Houses().GetMC(), mc), arcSeconds);
  };
  // Stored as the chart stands after its points were read.
  h->PlanetLongitude(1);
  TARec rec;
  h->StoreToArec(rec);
  showsItsAxes(*h, 0.01);

  std::unique_ptr<THorBasis> back;
  ASSERT_TRUE(SetHorFromArec(back, rec));
  ASSERT_NE(dynamic_cast<THorKepler*>(back.get()), nullptr);
  back->SetStored(1);
  // The record keeps the moments to a fraction of a second.
  showsItsAxes(*back, 1);
}

// --- record and AAF ---------------------------------------------------------------

struct TRoundTripCase {
  int kind;
  int direction;
  std::uint32_t key;
  bool variant;
  const char* zone;
  double zoneOffset;
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) {
  *os << "kind " << c.kind << " direction " << c.direction << " key " << c.key << " variant " << c.variant
      << " zone " << c.zone;
}

class ProgressionRoundTrip : public ProgressionTest, public ::testing::WithParamInterface<TRoundTripCase> {
 protected:
  std::unique_ptr<THorBasis> Build(const TRoundTripCase& c) {
    std::unique_ptr<THorBasis> h = CreateProgressionKind(c.kind);
    auto* erg = dynamic_cast<THorErgBasis*>(h.get());
    h->SetNames("Anna", "Meier");
    h->SetSource("Geburtsurkunde");
    h->GetOrt().SetName("Berlin");
    h->GetOrt().SetLongitude(kBerlinLongitude);
    h->GetOrt().SetLatitude(kBerlinLatitude);
    h->GetBirthTime().SetJulianDay(2440100.5 + 0.3);
    CEphTime& event = h->GetTime();
    event.SetDate(14, 12, 2026);
    event.SetLocalHour(18.5);
    event.SetZoneName(c.zone);
    event.SetZoneOffset(c.zoneOffset);
    erg->SetDirection(c.direction);
    erg->SetKey(c.key);
    if (auto* tertiary = dynamic_cast<THorTertiaer*>(h.get())) tertiary->SetVariantFlag(c.variant);
    h->SetHouseSystem(5);  // Regiomontanus: not the system a reader falls back on
    h->RecomputePlanets(cwEverything);
    return h;
  }
};

TEST_P(ProgressionRoundTrip, RecordStoresFillsAndStoresTheSameBytes) {
  const TRoundTripCase& c = GetParam();
  auto h = Build(c);
  TARec first;
  h->StoreToArec(first);
  std::unique_ptr<THorBasis> back = CreateProgressionKind(c.kind);
  back->InitFromArec(first);
  TARec second;
  back->StoreToArec(second);
  EXPECT_EQ(first, second);
  // The event comes back, not the progressed date the record also keeps.
  EXPECT_NEAR(back->GetTime().GetJulianDay(), h->GetTime().GetJulianDay(), 1e-6);
  auto* erg = dynamic_cast<THorErgBasis*>(back.get());
  EXPECT_EQ(erg->GetDirection(), c.direction);
  EXPECT_EQ(erg->GetKey(), c.key);
  if (c.kind == 6 || c.kind == 8) {
    EXPECT_NEAR(ArecGetReal48(first, kArecDay), h->GetCalcTime().GetJulianDay0h(), 1e-6);
  }
  if (auto* tertiary = dynamic_cast<THorTertiaer*>(back.get())) {
    EXPECT_EQ(tertiary->GetVariantFlag(), c.variant);
    EXPECT_EQ(static_cast<std::int8_t>(first[kArecKindByte]),
              static_cast<int>(c.key + (c.variant ? 10 : 0)) * c.direction);
  }
  h->SetStored(1);
  back->SetStored(1);
}

TEST_P(ProgressionRoundTrip, AafStoresFillsAndStoresTheSameText) {
  const TRoundTripCase& c = GetParam();
  // The exchange format has no kind word for the Kepler chart: its record
  // reads back as a radix of the birth.
  if (c.kind == 21) GTEST_SKIP() << "no exchange kind word for kind 21";
  auto h = Build(c);
  std::unique_ptr<THorBasis> back = CreateProgressionKind(c.kind);
  const TAafRoundTrip trip = AafRoundTrip(*h, *back);
  ASSERT_NE(trip.Parsed, nullptr);
  auto* erg = dynamic_cast<THorErgBasis*>(back.get());
  EXPECT_EQ(erg->GetDirection(), c.direction);
  if (c.kind == 8) { EXPECT_EQ(erg->GetKey(), c.key); }
  h->SetStored(1);
  back->SetStored(1);
  // The birth stands in the record head and the event in a sub-record.
  EXPECT_NE(trip.Text.find("#SUB1_"), std::string::npos) << trip.Text;
  EXPECT_NEAR(back->GetBirthTime().GetJulianDay(), h->GetBirthTime().GetJulianDay(), 1e-5);
  EXPECT_NE(trip.Text.find("#HPOS:RE,"), std::string::npos) << trip.Text;
  EXPECT_EQ(back->GetHouseSystem(), 5);
  EXPECT_EQ(trip.Again, trip.Text);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, ProgressionRoundTrip,
    ::testing::Values(TRoundTripCase{6, 1, 1, false, "GMT", 0}, TRoundTripCase{6, -1, 1, false, "MEZ", -1},
                      TRoundTripCase{8, -1, 3, true, "MEZ", -1}, TRoundTripCase{8, 1, 6, false, "GMT", 0},
                      TRoundTripCase{21, 1, 1, false, "GMT", 0}, TRoundTripCase{25, 1, 1, false, "MES", -2}),
    [](const ::testing::TestParamInfo<TRoundTripCase>& info) {
      return "Kind" + std::to_string(info.param.kind) + "_" + std::to_string(info.index);
    });

TEST(ProgressionKinds, FamilyCreatesItsFourKindsOnly) {
  for (int kind = -1; kind <= 128; ++kind) {
    std::unique_ptr<THorBasis> h = CreateProgressionKind(kind);
    const bool own = kind == 6 || kind == 8 || kind == 21 || kind == 25;
    ASSERT_EQ(h != nullptr, own) << kind;
    if (h) {
      EXPECT_EQ(h->GetKind(), kind);
      EXPECT_NE(h->ProgressedOrDirected, 0) << kind;
      EXPECT_EQ(h->HelioAllowed != 0, kind == 8) << kind;
      EXPECT_NE(h->DerivedKind, 0) << kind;
      h->SetStored(1);
    }
  }
}

}  // namespace
