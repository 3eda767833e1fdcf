// Direction kinds: uniform arcs (degree, solar-arc, lunar-arc direction)
// moving every point, axis and cusp of a known chart; the primary direction
// under each body's pole and under the house systems; the degree rate the
// record can hold; the round trips through the horoscope record and AAF; the
// kinds the family creates.

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "tests/calc/aaf_text.h"
#include "calc/aaf_format.h"
#include "calc/astro/angle_formulas.h"
#include "calc/astro/house_systems.h"
#include "calc/astro/mundane_directions.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/directions.h"
#include "calc/kinds/kind_groups.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "tests/calc/astro/mundane_reference.h"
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

// --- primary directions under the house systems ----------------------------------------

struct TSystemKind {
  int kind;
  TMundaneMeasure measure;
};

struct TSystemBirth {
  const char* name;
  double julianDay, longitude, latitude;
};

// Munich as above, and a southern birth: 9 June 2003, 2:24 UT, Sydney.
constexpr TSystemBirth kSystemBirths[] = {{"Munich", kBirth, kLongitude, kLatitude},
                                          {"Sydney", 2452799.6, 151.21, -33.87}};

class SystemDirectionTest : public DirectionTest {
 protected:
  std::unique_ptr<THorPrimaerBasis> Make(int kind, const TSystemBirth& b, double ageYears, int direction,
                                         std::uint32_t key, int system = 1) {
    std::unique_ptr<THorBasis> created = CreateDirectionKind(kind);
    auto* primary = dynamic_cast<THorPrimaerBasis*>(created.get());
    if (primary == nullptr) {
      if (created) created->SetStored(1);
      ADD_FAILURE() << "kind " << kind << " is no primary direction";
      return nullptr;
    }
    created.release();
    std::unique_ptr<THorPrimaerBasis> h(primary);
    h->GetOrt().SetLongitude(b.longitude);
    h->GetOrt().SetLatitude(b.latitude);
    h->SetHouseSystem(system);
    h->GetBirthTime().SetJulianDay(b.julianDay);
    h->GetTime().SetJulianDay(b.julianDay + ageYears * 365.25);
    h->SetDirection(direction);
    h->SetKey(key);
    h->RecomputePlanets(cwEverything);
    h->SetStored(1);
    return h;
  }
};

class HouseSystemDirection : public SystemDirectionTest, public ::testing::WithParamInterface<TSystemKind> {};

// Every point of the planet table that the kind directs itself.
bool DirectedByItsPosition(CPlanBasis* point) {
  if (point == nullptr || point->IsDerived() || !point->IsAvailable()) return false;
  const int code = point->GetCode();
  // meridian, horizon, vertex, codescendent
  return code != 13 && code != 41 && code != 12 && code != 40 && code != 27 && code != 28;
}

// The degree rising when the meridian has the right ascension ramc, at the
// geographic latitude phi, with the obliquity e (degrees):
// tan ASC = cos RAMC / -(sin RAMC cos e + tan phi sin e).
double TextbookAscendant(double ramc, double phi, double e) {
  const double r = ramc * M_PI / 180.0;
  const double p = phi * M_PI / 180.0;
  const double o = e * M_PI / 180.0;
  return Norm360(std::atan2(std::cos(r), -(std::sin(r) * std::cos(o) + std::tan(p) * std::sin(o))) * 180.0 / M_PI);
}

// On a grid of every point of the chart, arcs either way under both keys,
// and a northern and a southern birth, the directed degree stands with the
// meridian at RAMC + arc where the point stood at the birth, as the system
// measures it; the MC has the right ascension RAMC + arc.
TEST_P(HouseSystemDirection, EveryPointAxisAndCuspKeepsItsPositionInTheSystem) {
  const TSystemKind& c = GetParam();
  struct {
    double ageYears;
    int direction;
    std::uint32_t key;
    double arc;
  } const arcs[] = {{20, 1, 2, 20.0}, {20, -1, 2, -20.0}, {35, 1, 1, 35 * 0.985647222}, {71.5, 1, 2, 71.5}};
  for (const TSystemBirth& b : kSystemBirths) {
    auto radix = Radix(b.julianDay, b.longitude, b.latitude);
    const double ramc = radix->GetTime().LocalSiderealTime(b.longitude);
    const double t = radix->GetTime().GetCenturies();
    for (const auto& a : arcs) {
      auto h = Make(c.kind, b, a.ageYears, a.direction, a.key);
      ASSERT_NE(h, nullptr);
      SCOPED_TRACE(std::string(b.name) + " arc " + std::to_string(a.arc));
      h->PlanetLongitude(1);
      ASSERT_NEAR(h->GetArc(), a.arc, 1e-9);
      auto keeps = [&](double natalLongitude, double natalLatitude, double directed) {
        const double natal = mundane::Position(c.measure, mundane::Equatorial(natalLongitude, natalLatitude, t),
                                               b.latitude, ramc);
        const double turned =
            mundane::Position(c.measure, mundane::Equatorial(directed, 0, t), b.latitude, ramc + a.arc);
        return std::fabs(Diff(turned, natal));
      };
      int points = 0;
      for (int p = 1; p < 40; ++p) {
        if (!DirectedByItsPosition(radix->PlanetObject(p))) continue;
        ++points;
        EXPECT_LT(keeps(radix->PlanetLongitude(p), radix->GetLatitude(p), h->PlanetLongitude(p)), 1e-6)
            << "point " << p << " code " << int(radix->PlanetObject(p)->GetCode());
        EXPECT_EQ(h->GetLatitude(p), 0.0);
        EXPECT_EQ(h->GetSpeed(p), 0.0);
      }
      EXPECT_GE(points, 12);
      for (int cusp : {2, 3, 5, 6, 8, 9, 11, 12})
        EXPECT_LT(keeps(radix->HouseCusp(cusp), 0, h->HouseCusp(cusp)), 1e-6) << "cusp " << cusp;
      // The ascendant rises under the turned meridian, as the MC culminates:
      // it keeps its place on the horizon, which is a circle of position.
      const TMundaneMeasure horizon =
          c.measure == TMundaneMeasure::HourCircle ? TMundaneMeasure::PositionCircle : c.measure;
      auto rises = [&](double directed) {
        const double natal = mundane::Position(horizon, mundane::Equatorial(radix->HouseCusp(1), 0, t), b.latitude, ramc);
        const double turned = mundane::Position(horizon, mundane::Equatorial(directed, 0, t), b.latitude, ramc + a.arc);
        return std::fabs(Diff(turned, natal));
      };
      const double ac = TextbookAscendant(ramc + a.arc, b.latitude, radix->GetObliquity());
      const struct {
        const char* name;
        double directed;
      } axes[] = {{"AC", h->PlanetLongitude(12)},
                  {"cusp 1", h->HouseCusp(1)},
                  {"DC", Norm360(h->GetPointValue(40, 0) + 180)},
                  {"cusp 7", Norm360(h->HouseCusp(7) + 180)}};
      for (const auto& axis : axes) {
        EXPECT_LT(rises(axis.directed), 1e-6) << axis.name;
        // The houses' mean equator and the true one of the directions
        // part by a few thousandths of a degree.
        EXPECT_NEAR(Diff(axis.directed, ac), 0.0, 3e-3) << axis.name;
      }
      // The MC moves by the arc in right ascension, on the equator the
      // houses take.
      for (double mc : {h->HouseCusp(10), h->PlanetLongitude(13), Norm360(h->HouseCusp(4) + 180)}) {
        double ra = 0, decl = 0;
        EclipticToRaDecl(mc, 0, t, ra, decl);
        EXPECT_NEAR(Diff(ra, ramc + a.arc), 0.0, 1e-9);
      }
      // The vertex is that of the turned meridian.
      EXPECT_NEAR(h->GetPointValue(27, 0), VertexFromRamc(Norm360(ramc + a.arc), b.latitude, radix->GetObliquity()),
                  1e-9);
    }
  }
}

// Arc 0 leaves every degree of latitude 0 (axes, cusps, nodes) where it is;
// a body off the ecliptic goes to the degree of its own position.
TEST_P(HouseSystemDirection, ArcZeroLeavesEveryDegreeWhereItIs) {
  const TSystemKind& c = GetParam();
  for (const TSystemBirth& b : kSystemBirths) {
    SCOPED_TRACE(b.name);
    auto radix = Radix(b.julianDay, b.longitude, b.latitude);
    auto h = Make(c.kind, b, 0, 1, 2);
    ASSERT_NE(h, nullptr);
    h->PlanetLongitude(1);
    ASSERT_EQ(h->GetArc(), 0.0);
    int unmoved = 0;
    for (int p = 1; p < 40; ++p) {
      CPlanBasis* point = radix->PlanetObject(p);
      // Fortune and the formula points come from the directed Moon, which
      // goes to the degree of its own position.
      if (point == nullptr || point->IsDerived() || !point->IsAvailable() || radix->GetLatitude(p) != 0.0) continue;
      ++unmoved;
      EXPECT_NEAR(Diff(h->PlanetLongitude(p), radix->PlanetLongitude(p)), 0.0, 1e-9) << "point " << p;
    }
    EXPECT_GE(unmoved, 3);  // at least the node, AC and MC
    for (int cusp = 1; cusp <= 12; ++cusp)
      EXPECT_NEAR(Diff(h->HouseCusp(cusp), radix->HouseCusp(cusp)), 0.0, 1e-9) << "cusp " << cusp;
  }
}

// Vienna, 15 July 1984, 6:30 UT, the Naibod key: at 60 the degree rising
// under the turned meridian is 191.957, in every system.
TEST_P(HouseSystemDirection, AscendantAtSixtyIsTheDegreeRisingUnderTheTurnedMeridian) {
  const TSystemBirth vienna{"Vienna", 2445896.5 + 6.5 / 24, 16.37, 48.21};
  auto radix = Radix(vienna.julianDay, vienna.longitude, vienna.latitude);
  const double ramc = radix->GetTime().LocalSiderealTime(vienna.longitude);
  auto h = Make(GetParam().kind, vienna, 60, 1, 1);
  ASSERT_NE(h, nullptr);
  h->PlanetLongitude(1);
  ASSERT_NEAR(h->GetArc(), 60 * 0.985647222, 1e-6);
  EXPECT_NEAR(h->PlanetLongitude(12), 191.957, 0.005);
  EXPECT_NEAR(h->PlanetLongitude(12), TextbookAscendant(ramc + h->GetArc(), vienna.latitude, radix->GetObliquity()),
              1e-3);
  EXPECT_NEAR(h->HouseCusp(1), h->PlanetLongitude(12), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(EverySystem, HouseSystemDirection,
                         ::testing::Values(TSystemKind{33, TMundaneMeasure::PositionCircle},
                                           TSystemKind{34, TMundaneMeasure::SemiArc},
                                           TSystemKind{35, TMundaneMeasure::PositionCircle},
                                           TSystemKind{36, TMundaneMeasure::HourCircle}),
                         [](const ::testing::TestParamInfo<TSystemKind>& info) {
                           return "Kind" + std::to_string(info.param.kind);
                         });

// Campanus counts a body's place in the houses on the prime vertical: the
// circle through the north and south points of the horizon that holds the
// body meets it at the angle atan2(west, up) from the zenith. Regiomontanus
// counts the same circle where it meets the equator; a point that keeps its
// circle keeps its place in both systems, so that the two directions give
// one chart.
TEST_F(SystemDirectionTest, PrimaryCampanusKeepsEveryPointsPlaceOnThePrimeVertical) {
  auto primeVertical = [](const mundane::TEquatorial& e, double phi, double ramc) {
    const double h = mundane::Rad(mundane::HourAngle(e, ramc)), d = mundane::Rad(e.decl), f = mundane::Rad(phi);
    const double west = std::cos(d) * std::sin(h);
    const double up = std::sin(f) * std::sin(d) + std::cos(f) * std::cos(d) * std::cos(h);
    return mundane::Deg(std::atan2(west, up));
  };
  for (const TSystemBirth& b : kSystemBirths) {
    auto radix = Radix(b.julianDay, b.longitude, b.latitude, hsCampanus);
    const double ramc = radix->GetTime().LocalSiderealTime(b.longitude);
    const double t = radix->GetTime().GetCenturies();
    for (const double age : {20.0, 47.5}) {
      SCOPED_TRACE(std::string(b.name) + " at " + std::to_string(age));
      auto campanus = Make(35, b, age, 1, 2, hsCampanus);
      auto regiomontanus = Make(33, b, age, 1, 2, hsCampanus);
      ASSERT_NE(campanus, nullptr);
      ASSERT_NE(regiomontanus, nullptr);
      auto keeps = [&](double natalLongitude, double natalLatitude, double directed) {
        const double natal = primeVertical(mundane::Equatorial(natalLongitude, natalLatitude, t), b.latitude, ramc);
        const double turned = primeVertical(mundane::Equatorial(directed, 0, t), b.latitude, ramc + age);
        return std::fabs(Diff(turned, natal));
      };
      for (int p = 1; p < 40; ++p) {
        if (!DirectedByItsPosition(radix->PlanetObject(p))) continue;
        EXPECT_LT(keeps(radix->PlanetLongitude(p), radix->GetLatitude(p), campanus->PlanetLongitude(p)), 1e-6)
            << "point " << p;
        EXPECT_NEAR(Diff(campanus->PlanetLongitude(p), regiomontanus->PlanetLongitude(p)), 0.0, 1e-8) << "point " << p;
      }
      // The Campanus cusps of the birth are those of the turned sky.
      for (int cusp = 1; cusp <= 12; ++cusp) {
        if (cusp != 1 && cusp != 4 && cusp != 7 && cusp != 10)
          EXPECT_LT(keeps(radix->HouseCusp(cusp), 0, campanus->HouseCusp(cusp)), 1e-6) << "cusp " << cusp;
        EXPECT_NEAR(Diff(campanus->HouseCusp(cusp), regiomontanus->HouseCusp(cusp)), 0.0, 1e-8) << "cusp " << cusp;
      }
    }
  }
}

// The houses of a place and a sidereal angle, as the chart of that moment has them.
class TTurnedSky : public CHausOwner {
 public:
  TTurnedSky(double ramc, double phi, double e) : ramc_(ramc), phi_(phi), e_(e) {}
  double GetGeoLatitude() override { return phi_; }
  double GetRamc() override { return ramc_; }
  double GetObliquity() override { return e_; }
  double PlanetLongitude(int) override { return 0; }
  double LunarNodeLongitude() override { return 0; }

 private:
  double ramc_, phi_, e_;
};

// The cusps of Regiomontanus and Campanus lie on circles of position and
// those of Placidus on lines of equal semi-arc share: in its own house
// system a kind directs the cusps to the cusps of the turned sky. The
// Regiomontanus and the Campanus kind direct every body alike and differ
// in the cusps their houses give.
TEST_F(SystemDirectionTest, CuspsOfTheKindsOwnSystemBecomeThoseOfTheTurnedSky) {
  struct {
    int kind, system;
  } const cases[] = {{33, 5}, {34, 1}, {35, 11}};
  const double arc = 23.5;
  for (const TSystemBirth& b : kSystemBirths) {
    auto radix = Radix(b.julianDay, b.longitude, b.latitude);
    const double ramc = radix->GetTime().LocalSiderealTime(b.longitude);
    const double e = radix->GetObliquity();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(b.name) + " kind " + std::to_string(c.kind));
      auto h = Make(c.kind, b, arc, 1, 2, c.system);
      ASSERT_NE(h, nullptr);
      TTurnedSky sky(Norm360(ramc + arc), b.latitude, e);
      std::unique_ptr<CHaus> turned = CreateHaus(static_cast<std::uint8_t>(c.system), &sky);
      turned->CalcHouses();
      ASSERT_TRUE(turned->HasCusps());
      // The directions take the true equator, the houses the mean one.
      for (int cusp = 1; cusp <= 12; ++cusp)
        EXPECT_NEAR(Diff(h->HouseCusp(cusp), turned->GetCusp(cusp)), 0.0, 0.02) << "cusp " << cusp;
    }
    auto regiomontanus = Make(33, b, arc, 1, 2, 5);
    auto campanus = Make(35, b, arc, 1, 2, 11);
    for (int p = 1; p <= 12; ++p)
      EXPECT_EQ(regiomontanus->PlanetLongitude(p), campanus->PlanetLongitude(p)) << b.name << " point " << p;
    EXPECT_GT(std::fabs(Diff(regiomontanus->HouseCusp(11), campanus->HouseCusp(11))), 0.5) << b.name;
  }
}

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
  EXPECT_EQ(typeid(*back), typeid(*h));
  auto* erg = dynamic_cast<THorErgBasis*>(back.get());
  EXPECT_EQ(erg->GetDirection(), c.direction);
  EXPECT_EQ(erg->GetKey(), c.key);
  if (auto* degree = dynamic_cast<THorGradDir*>(back.get())) { EXPECT_NEAR(degree->GetRate(), c.rate, 1e-5); }
  // The chart read back is directed as the one stored.
  back->RecomputePlanets(cwEverything);
  for (int p = 1; p <= 13; ++p)
    EXPECT_NEAR(Diff(back->PlanetLongitude(p), h->PlanetLongitude(p)), 0.0, 1e-6) << "point " << p;
  for (int cusp = 1; cusp <= 12; ++cusp)
    EXPECT_NEAR(Diff(back->HouseCusp(cusp), h->HouseCusp(cusp)), 0.0, 1e-6) << "cusp " << cusp;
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
                                           TRoundTripCase{11, 1, 2, 0}, TRoundTripCase{11, -1, 1, 0},
                                           TRoundTripCase{33, 1, 1, 0}, TRoundTripCase{34, -1, 2, 0},
                                           TRoundTripCase{35, 1, 2, 0}, TRoundTripCase{36, -1, 1, 0}),
                         [](const ::testing::TestParamInfo<TRoundTripCase>& info) {
                           return "Kind" + std::to_string(info.param.kind) + "_" + std::to_string(info.index);
                         });

TEST(DirectionKinds, FamilyCreatesItsKindsWithTheirClasses) {
  for (int kind = -1; kind <= 128; ++kind) {
    std::unique_ptr<THorBasis> h = CreateDirectionKind(kind);
    const bool own = kind == 5 || kind == 7 || kind == 9 || kind == 11 || (kind >= 33 && kind <= 36);
    ASSERT_EQ(h != nullptr, own) << kind;
    if (h) {
      EXPECT_EQ(h->GetKind(), kind);
      const bool primary = kind == 7 || kind >= 33;
      EXPECT_EQ(dynamic_cast<THorPrimaerBasis*>(h.get()) != nullptr, primary) << kind;
      switch (kind) {
        case 33: EXPECT_EQ(typeid(*h), typeid(THorPrimaerRegiomontan)); break;
        case 34: EXPECT_EQ(typeid(*h), typeid(THorPrimaerPlacidus)); break;
        case 35: EXPECT_EQ(typeid(*h), typeid(THorPrimaerCampanus)); break;
        case 36: EXPECT_EQ(typeid(*h), typeid(THorPrimaerAlcabitius)); break;
        default: break;
      }
      EXPECT_NE(h->ProgressedOrDirected, 0);
      EXPECT_EQ(h->HelioAllowed, 0);
      EXPECT_NE(h->DerivedKind, 0);
      h->SetStored(1);
    }
  }
}

}  // namespace
