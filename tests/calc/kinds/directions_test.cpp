// Direction kinds: uniform arcs (degree, solar-arc, lunar-arc direction)
// moving every point, axis and cusp of a known chart; the primary direction
// under each body's pole; the degree rate the record can hold; the round
// trips through the horoscope record and AAF; the kinds the family creates.

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/calc/aaf_text.h"
#include "calc/aaf_format.h"
#include "calc/astro/angle_formulas.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/directions.h"
#include "calc/kinds/kind_groups.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "tests/calc/horoscope_fixture.h"

namespace {

// A known chart: 1 March 1975, 14:20 UT, Munich.
constexpr double kBirth = 2442473.0 + 2.0 / 24 + 20.0 / 1440;
constexpr double kLongitude = 11.58;
constexpr double kLatitude = 48.14;

double Diff(double a, double b) { return NormRange(a - b, -180.0, 180.0); }

// The settings with the data-entry defaults a test may change.
class TEntrySettings : public TDefaultHoroscopeSettings {
 public:
  TEntrySettings() : Entry(IHoroscopeSettings::EntryDefaults()) { Selection.fill(true); }
  TEntryDefaults EntryDefaults() const override { return Entry; }
  TEntryDefaults Entry;
};

class DirectionTest : public HoroscopeTest {
 protected:
  void SetUp() override {
    HoroscopeTest::SetUp();
    SetHoroscopeSettings(&entry_);
  }
  TEntrySettings entry_;

  template <class T>
  std::unique_ptr<T> Make(double ageYears, int direction, std::uint32_t key, int system = 1) {
    auto h = std::make_unique<T>();
    h->GetOrt().SetLongitude(kLongitude);
    h->GetOrt().SetLatitude(kLatitude);
    h->SetHouseSystem(system);
    h->GetBirthTime().SetJulianDay(kBirth);
    h->GetTime().SetJulianDay(kBirth + ageYears * 365.25);
    h->SetDirection(direction);
    h->SetKey(key);
    h->RecomputePlanets(cwEverything);
    h->SetStored(1);
    return h;
  }
};

// --- uniform arcs ---------------------------------------------------------------

enum TArcRule { kSunProgressed, kSunRate, kMoonProgressed, kMoonRate, kRate };

struct TUniformCase {
  const char* name;
  int kind;
  std::uint32_t key;
  int direction;
  double ageYears;
  TArcRule rule;
  double rate;  // kind 9
};

void PrintTo(const TUniformCase& c, std::ostream* os) {
  *os << "kind " << c.kind << " direction " << c.direction << " key " << c.key << " age " << c.ageYears << " rate "
      << c.rate;
}

class UniformDirection : public DirectionTest, public ::testing::WithParamInterface<TUniformCase> {};

TEST_P(UniformDirection, MovesEveryPointAxisAndCuspByTheArc) {
  const TUniformCase& c = GetParam();
  std::unique_ptr<THorGradDirBasis> h;
  switch (c.kind) {
    case 5: h = Make<THorSonnenbogen>(c.ageYears, c.direction, c.key); break;
    case 11: h = Make<THorMondbogen>(c.ageYears, c.direction, c.key); break;
    default: {
      auto g = Make<THorGradDir>(c.ageYears, c.direction, c.key);
      ASSERT_TRUE(g->SetRate(c.rate));
      g->SetStored(1);
      h = std::move(g);
    }
  }
  const double years = c.ageYears * c.direction;
  double l0 = 0, w = 0, l = 0, unused = 0;
  const bool sun = c.rule == kSunProgressed || c.rule == kSunRate;
  ASSERT_EQ(sun ? GetSunPosition(kBirth, l0, w) : GetMoonPosition(kBirth, l0, w), 0);
  ASSERT_EQ(sun ? GetSunPosition(kBirth + years, l, unused) : GetMoonPosition(kBirth + years, l, unused), 0);
  double arc = 0;
  switch (c.rule) {
    case kSunProgressed:
    case kMoonProgressed: arc = l - l0; break;
    case kSunRate:
    case kMoonRate: arc = years * w; break;
    case kRate: arc = years * c.rate; break;
  }
  auto radix = Radix(kBirth, kLongitude, kLatitude);
  EXPECT_NEAR(Diff(h->PlanetLongitude(1), h->PlanetLongitude(1)), 0, 0);  // computes the pass
  EXPECT_NEAR(Diff(h->GetArc(), arc), 0.0, 1e-9) << c.name;
  for (int p = 1; p <= 13; ++p) {
    EXPECT_NEAR(Diff(h->PlanetLongitude(p), radix->PlanetLongitude(p) + arc), 0.0, 1e-9) << c.name << " " << p;
    EXPECT_EQ(h->GetLatitude(p), 0.0);
    EXPECT_EQ(h->GetSpeed(p), 0.0);
  }
  for (int cusp = 1; cusp <= 12; ++cusp)
    EXPECT_NEAR(Diff(h->HouseCusp(cusp), radix->HouseCusp(cusp) + arc), 0.0, 1e-9) << c.name << " cusp " << cusp;
  EXPECT_NEAR(Diff(h->DirectLongitude(100.0), 100.0 + arc), 0.0, 1e-12);
  // The part of fortune comes from directed points and is not moved again.
  EXPECT_NEAR(Diff(h->GetPointValue(17, 0), radix->GetPointValue(17, 0) + arc), 0.0, 1e-9) << c.name;
  // Reading an axis point asked by code after the pass does not move it twice.
  EXPECT_NEAR(Diff(h->GetPointValue(60, 0), radix->GetPointValue(60, 0) + arc), 0.0, 1e-9) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    KnownChart, UniformDirection,
    ::testing::Values(TUniformCase{"SolarArcSecondary", 5, 1, 1, 10, kSunProgressed, 0},
                      TUniformCase{"SolarArcRadixSpeed", 5, 2, 1, 10, kSunRate, 0},
                      TUniformCase{"SolarArcConverse", 5, 1, -1, 33.5, kSunProgressed, 0},
                      TUniformCase{"LunarArcSecondary", 11, 1, 1, 20, kMoonProgressed, 0},
                      TUniformCase{"LunarArcRadixSpeed", 11, 2, -1, 7, kMoonRate, 0},
                      TUniformCase{"DegreeDirection", 9, 1, 1, 41, kRate, 1.5},
                      TUniformCase{"DegreeDirectionConverse", 9, 1, -1, 12, kRate, 0.75}),
    [](const ::testing::TestParamInfo<TUniformCase>& info) { return std::string(info.param.name); });

// The arc is the body's progress, also where its longitude passes 0 Aries:
// the Sun of this birth (340.7 degrees) crosses it after about 19 days, and
// the Moon goes round the circle about once a month.
TEST_F(DirectionTest, ArcIsTheProgressOfTheBodyAcrossZeroAries) {
  struct {
    int kind;
    int direction;
    double ageYears;
    double low, high;  // where the arc must lie
  } cases[] = {
      {5, 1, 20, 19, 21},
      {5, -1, 20, -21, -19},
      {11, 1, 20, 20 * 12, 20 * 14.5},
      {11, 1, 70, 70 * 12, 70 * 14.5},
      {11, -1, 45, -45 * 14.5, -45 * 12},
  };
  for (const auto& c : cases) {
    std::unique_ptr<THorGradDirBasis> h;
    if (c.kind == 5)
      h = Make<THorSonnenbogen>(c.ageYears, c.direction, 1);
    else
      h = Make<THorMondbogen>(c.ageYears, c.direction, 1);
    const double years = c.ageYears * c.direction;
    double l0 = 0, l = 0, unused = 0;
    if (c.kind == 5) {
      ASSERT_EQ(GetSunPosition(kBirth, l0, unused), 0);
      ASSERT_EQ(GetSunPosition(kBirth + years, l, unused), 0);
    } else {
      ASSERT_EQ(GetMoonPosition(kBirth, l0, unused), 0);
      ASSERT_EQ(GetMoonPosition(kBirth + years, l, unused), 0);
    }
    h->PlanetLongitude(1);
    EXPECT_GT(h->GetArc(), c.low) << c.kind << " " << years;
    EXPECT_LT(h->GetArc(), c.high) << c.kind << " " << years;
    EXPECT_NEAR(Diff(h->GetArc(), l - l0), 0.0, 1e-9) << c.kind << " " << years;
  }
}

TEST_F(DirectionTest, DailyRatesFollowTheKindAndKey) {
  struct {
    std::unique_ptr<THorBasis> h;
    double rate;
  } cases[] = {
      {Make<THorMondbogen>(5, -1, 1), -12.5 / 365.25},
      {Make<THorMondbogen>(5, 1, 2), 12.5 / 365.25},
      {Make<THorSonnenbogen>(5, 1, 2), 1.0 / 365.25},
      {Make<THorPrimaer>(5, 1, 1), 0.985647222 / 365.25},
      {Make<THorPrimaer>(5, -1, 2), -1.0 / 365.25},
  };
  for (auto& c : cases) {
    for (int p : {1, 2, 12}) EXPECT_NEAR(c.h->GetDailyRate(p), c.rate, 1e-15) << c.h->GetKind();
  }
  EXPECT_NEAR(cases[3].h->GetDailyRate(1), 0.0027, 0.00002);
}

// --- degree direction -------------------------------------------------------------

TEST_F(DirectionTest, DegreeDirectionTakesItsRateFromTheSettings) {
  struct {
    double setting;
    double rate;
    int direction;
  } const cases[] = {
      {-1.5, 1.5, -1},
      {2.25, 2.25, 1},
      {0.0, 1.0, 1},
      // A rate the record cannot hold is not taken (it would come back
      // wrapped from every file).
      {25.0, 1.0, 1},
      {-18.5, 1.0, -1},
  };
  for (const auto& c : cases) {
    entry_.Entry.DegreeDirectionKey = c.setting;
    THorGradDir h;
    EXPECT_DOUBLE_EQ(h.GetRate(), c.rate) << c.setting;
    EXPECT_EQ(h.GetDirection(), c.direction) << c.setting;
  }
  entry_.Entry.DegreeDirectionKey = -1.5;
  THorGradDir converse;
  EXPECT_EQ(converse.GetKindTitle(0), FormatAngle(0, 0x0041, -1.5) + "-Direktion");
  EXPECT_EQ(converse.GetKindTitle(-1), "G");
  converse.SetDirection(1);
  EXPECT_EQ(converse.GetKindTitle(20), FormatAngle(1, 0x0441, 1.5) + "-Direktion");
}

TEST_F(DirectionTest, DegreeRateIsRefusedWhereTheRecordCannotHoldIt) {
  struct {
    double rate;
    bool taken;
  } const cases[] = {
      {1.0, true},     {17.99, true},  {-18.0, true}, {0.0, true},
      {18.0, false},   {19.5, false},  {-18.01, false}, {std::numeric_limits<double>::quiet_NaN(), false},
      {std::numeric_limits<double>::infinity(), false},
  };
  for (const auto& c : cases) {
    THorGradDir h;
    ASSERT_TRUE(h.SetRate(3.0));
    EXPECT_EQ(h.SetRate(c.rate), c.taken) << c.rate;
    if (!c.taken) {
      EXPECT_EQ(h.GetRate(), 3.0) << c.rate;
      continue;
    }
    TARec rec;
    h.StoreToArec(rec);
    THorGradDir back;
    back.InitFromArec(rec);
    EXPECT_NEAR(back.GetRate(), c.rate, 1.0 / 432000) << c.rate;
    h.SetStored(1);
    back.SetStored(1);
  }
}

// --- primary direction ------------------------------------------------------------

struct TPrimaryCase {
  const char* name;
  std::uint32_t key;
  int direction;
  double ageYears;
  double arc;
};

void PrintTo(const TPrimaryCase& c, std::ostream* os) {
  *os << "direction " << c.direction << " key " << c.key << " age " << c.ageYears << " arc " << c.arc;
}

class PrimaryDirection : public DirectionTest, public ::testing::WithParamInterface<TPrimaryCase> {};

TEST_P(PrimaryDirection, DirectsEachPointUnderItsPoleByTheKeysArc) {
  const TPrimaryCase& c = GetParam();
  auto h = Make<THorPrimaer>(c.ageYears, c.direction, c.key);
  auto radix = Radix(kBirth, kLongitude, kLatitude);
  const double ramc = radix->GetTime().LocalSiderealTime(kLongitude);
  const double e = radix->GetTime().GetObliquity();
  h->PlanetLongitude(1);
  EXPECT_NEAR(h->GetArc(), c.arc, 1e-9) << c.name;
  for (int p = 1; p <= 11; ++p) {
    const double expected =
        PrimaryDirectionLongitude(radix->PlanetLongitude(p), radix->GetLatitude(p), kLatitude, ramc, 0, c.arc);
    EXPECT_NEAR(Diff(h->PlanetLongitude(p), expected), 0.0, 1e-9) << c.name << " " << p;
    EXPECT_EQ(h->GetLatitude(p), 0.0);
  }
  // The MC has no pole: it moves by the arc in right ascension.
  const double mc = RaToLongitude(Norm360(ramc + c.arc), e);
  EXPECT_NEAR(Diff(h->HouseCusp(10), mc), 0.0, 0.02) << c.name;
  EXPECT_NEAR(Diff(h->PlanetLongitude(13), mc), 0.0, 0.02) << c.name;
  for (int cusp = 1; cusp <= 6; ++cusp) {
    const double expected = PrimaryDirectionLongitude(radix->HouseCusp(cusp), 0, kLatitude, ramc, 0, c.arc);
    EXPECT_NEAR(Diff(h->HouseCusp(cusp), expected), 0.0, 1e-9) << c.name << " cusp " << cusp;
  }
  // The vertex is that of the directed meridian.
  const double ramcDirected = ScaleTanAngle(h->PlanetLongitude(13), std::cos(e * M_PI / 180));
  EXPECT_NEAR(h->GetPointValue(27, 0), VertexFromRamc(ramcDirected, kLatitude, e), 1e-9) << c.name;
  // Fortune comes from directed points and is not directed once more.
  const double sun = h->PlanetLongitude(1), moon = h->PlanetLongitude(2), ac = h->PlanetLongitude(12);
  const double fortune = h->GetPointValue(17, 0);
  EXPECT_TRUE(std::fabs(Diff(fortune, ac + moon - sun)) < 1e-9 || std::fabs(Diff(fortune, ac - moon + sun)) < 1e-9)
      << c.name;
}

INSTANTIATE_TEST_SUITE_P(KnownChart, PrimaryDirection,
                         ::testing::Values(TPrimaryCase{"OneDegreeAYear", 2, 1, 20, 20.0},
                                           TPrimaryCase{"OneDegreeConverse", 2, -1, 20, -20.0},
                                           TPrimaryCase{"Naibod", 1, 1, 35, 35 * 0.985647222}),
                         [](const ::testing::TestParamInfo<TPrimaryCase>& info) {
                           return std::string(info.param.name);
                         });

// --- record, AAF and the family ------------------------------------------------------

struct TRoundTripCase {
  int kind;
  int direction;
  std::uint32_t key;
  double rate;  // kind 9
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) {
  *os << "kind " << c.kind << " direction " << c.direction << " key " << c.key << " rate " << c.rate;
}

class DirectionRoundTrip : public DirectionTest, public ::testing::WithParamInterface<TRoundTripCase> {
 protected:
  std::unique_ptr<THorBasis> Build(const TRoundTripCase& c) {
    std::unique_ptr<THorBasis> h = CreateDirectionKind(c.kind);
    h->SetNames("Anna", "Meier");
    h->GetOrt().SetName("München");
    h->GetOrt().SetLongitude(kLongitude);
    h->GetOrt().SetLatitude(kLatitude);
    // A birth whose Julian day the exchange record holds exactly (five
    // decimals), so that the chart read back is the same to the second.
    h->GetBirthTime().SetJulianDay(2442473.1);
    CEphTime& event = h->GetTime();
    event.SetDate(14, 12, 2026);
    event.SetLocalHour(18.5);
    event.SetZoneName("MEZ");
    event.SetZoneOffset(-1);
    auto* erg = dynamic_cast<THorErgBasis*>(h.get());
    erg->SetDirection(c.direction);
    erg->SetKey(c.key);
    if (auto* degree = dynamic_cast<THorGradDir*>(h.get())) { EXPECT_TRUE(degree->SetRate(c.rate)); }
    h->SetHouseSystem(5);  // Regiomontanus: not the system a reader falls back on
    h->RecomputePlanets(cwEverything);
    return h;
  }
};

TEST_P(DirectionRoundTrip, RecordStoresFillsAndStoresTheSameBytes) {
  const TRoundTripCase& c = GetParam();
  auto h = Build(c);
  TARec first;
  h->StoreToArec(first);
  std::unique_ptr<THorBasis> back = CreateDirectionKind(c.kind);
  back->InitFromArec(first);
  TARec second;
  back->StoreToArec(second);
  EXPECT_EQ(first, second);
  auto* erg = dynamic_cast<THorErgBasis*>(back.get());
  EXPECT_EQ(erg->GetDirection(), c.direction);
  EXPECT_EQ(erg->GetKey(), c.key);
  if (auto* degree = dynamic_cast<THorGradDir*>(back.get())) { EXPECT_NEAR(degree->GetRate(), c.rate, 1e-5); }
  h->SetStored(1);
  back->SetStored(1);
}

TEST_P(DirectionRoundTrip, AafStoresFillsAndStoresTheSameText) {
  const TRoundTripCase& c = GetParam();
  auto h = Build(c);
  std::unique_ptr<THorBasis> back = CreateDirectionKind(c.kind);
  const TAafRoundTrip trip = AafRoundTrip(*h, *back);
  ASSERT_NE(trip.Parsed, nullptr);
  auto* erg = dynamic_cast<THorErgBasis*>(back.get());
  EXPECT_EQ(erg->GetDirection(), c.direction);
  if (c.kind != 9) { EXPECT_EQ(erg->GetKey(), c.key); }
  if (auto* degree = dynamic_cast<THorGradDir*>(back.get())) { EXPECT_NEAR(degree->GetRate(), c.rate, 0.005); }
  h->SetStored(1);
  back->SetStored(1);
  // The birth stands in the record head and the event in a sub-record.
  EXPECT_NE(trip.Text.find("#SUB1_"), std::string::npos) << trip.Text;
  EXPECT_EQ(trip.Parsed->GetHorKind(), c.kind);
  EXPECT_NEAR(back->GetBirthTime().GetJulianDay(), h->GetBirthTime().GetJulianDay(), 1e-5);
  EXPECT_NE(trip.Text.find("#HPOS:RE,"), std::string::npos) << trip.Text;
  EXPECT_EQ(back->GetHouseSystem(), 5);
  EXPECT_EQ(trip.Again, trip.Text);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DirectionRoundTrip,
                         ::testing::Values(TRoundTripCase{5, 1, 1, 0}, TRoundTripCase{5, -1, 2, 0},
                                           TRoundTripCase{7, 1, 1, 0}, TRoundTripCase{7, -1, 2, 0},
                                           TRoundTripCase{9, 1, 1, 2.25}, TRoundTripCase{9, -1, 1, 17.5},
                                           TRoundTripCase{11, 1, 2, 0}, TRoundTripCase{11, -1, 1, 0}),
                         [](const ::testing::TestParamInfo<TRoundTripCase>& info) {
                           return "Kind" + std::to_string(info.param.kind) + "_" + std::to_string(info.index);
                         });

TEST(DirectionKinds, FamilyCreatesItsKindsAndNoneWithoutADirectionRule) {
  for (int kind = -1; kind <= 128; ++kind) {
    std::unique_ptr<THorBasis> h = CreateDirectionKind(kind);
    // 33 to 36 have no rule for directing a point and are not offered.
    const bool own = kind == 5 || kind == 7 || kind == 9 || kind == 11;
    ASSERT_EQ(h != nullptr, own) << kind;
    if (h) {
      EXPECT_EQ(h->GetKind(), kind);
      EXPECT_NE(h->ProgressedOrDirected, 0);
      EXPECT_EQ(h->HelioAllowed, 0);
      EXPECT_NE(h->DerivedKind, 0);
      h->SetStored(1);
    }
  }
}

}  // namespace
