// Reading the points of every horoscope kind as the windows do: by list
// position and by point code, in either order, and again after the house
// system, the time or the place changed. Every kind is built by the kind
// factory, as at program start.

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/kinds/pairs.h"
#include "calc/points.h"
#include "calc/astro/house_formula_hook.h"
#include "calc/astro/house_systems.h"
#include "core/astro_math.h"
#include "formula/formula_services.h"
#include "tests/calc/astro/house_reference.h"
#include "tests/calc/horoscope_fixture.h"

namespace {

constexpr double kJd1986 = 2446636.0497;  // 1986 July 24, 13:11 UT, Munich
constexpr double kMunichLon = 11.5755, kMunichLat = 48.1372;
constexpr double kNewYorkLon = -74.006, kNewYorkLat = 40.7128;
constexpr double kClockJd = 2460371.25;      // 1 March 2024, 18h UT: the settings' current time
constexpr double kEventJd = kJd1986 + 30.5 * 365.25;

class TFactoryEnvironment : public IHoroscopeEnvironment {
 public:
  std::unique_ptr<THorBasis> CreateHoroscope(int kind) override { return MakeHoroscope(kind); }
};

// Every kind the factory builds.
const int kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21, 25, 26, 27, 28, 29, 32};

// Codes asked for by number that the planet table does not hold: the
// house-rhythm points, the life-time point, the progressed axes, the
// mutation and substance points.
const int kExtraCodes[] = {37, 38, 39, 92, 93, 94, 95, 96, 136, 137};

bool IsPair(int kind) { return kind == 3 || kind == 4 || kind == 15 || kind == 16 || kind == 17; }

// What a reader sees of one point.
struct TReading {
  double Longitude = 0;
  bool Available = false;
};

class PointReading : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.Selection.fill(true);
    settings_.Time.SetJulianDay(kClockJd);
    SetHoroscopeSettings(&settings_);
    SetHoroscopeEnvironment(&env_);
  }
  void TearDown() override {
    SetHoroscopeEnvironment(nullptr);
    SetHoroscopeSettings(nullptr);
  }

  std::unique_ptr<THorBasis> Person(double jd, double longitude, double latitude) {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->Clear();
    h->GetOrt().SetLongitude(longitude);
    h->GetOrt().SetLatitude(latitude);
    h->GetTime().SetJulianDay(jd);
    h->SetStored(1);
    return h;
  }

  // A chart of the kind for the Munich birth; derived kinds for an event
  // 30.5 years later, pairs of the Munich and a New York birth. Nothing of
  // it is read yet.
  std::unique_ptr<THorBasis> Chart(int kind, int houseSystem = 1) {
    std::unique_ptr<THorBasis> radix = Person(kJd1986, kMunichLon, kMunichLat);
    radix->SetHouseSystem(houseSystem);
    std::unique_ptr<THorBasis> h = MakeHoroscope(kind);
    if (IsPair(kind)) {
      std::unique_ptr<THorBasis> partner = Person(2448000.3, kNewYorkLon, kNewYorkLat);
      partner->SetHouseSystem(houseSystem);
      dynamic_cast<THorPaarBasis&>(*h).SetPair(radix.get(), partner.get());
    } else {
      h->TakeOverBase(*radix);
      if (h->DerivedKind) h->SetTime(EventTime());
      if (kind == 27) h->SetHeliocentric(true);
    }
    h->SetHouseSystem(houseSystem);
    h->SetStored(1);
    return h;
  }

  static CTime EventTime() {
    CTime t;
    t.SetJulianDay(kEventJd);
    return t;
  }

  TReading ByPosition(THorBasis& h, int p) {
    const double longitude = h.PlanetLongitude(p);
    return {longitude, h.PlanetObject(p)->IsAvailable()};
  }

  TReading ByCode(THorBasis& h, int code) {
    const double longitude = h.GetPointValue(code, 0);
    CPlanBasis* point = nullptr;
    for (int p = 0; p < h.PointCount() && point == nullptr; ++p)
      if (h.PointAt(p) != nullptr && h.PointAt(p)->GetCode() == code) point = h.PointAt(p);
    return {longitude, point != nullptr && point->IsAvailable()};
  }

  // Every position of the table, every extra code and every cusp, in that
  // order or with the codes first.
  struct TAllReadings {
    std::vector<TReading> Positions, Codes, Extras;
    std::vector<double> Cusps;
  };
  TAllReadings ReadAll(THorBasis& h, bool codesFirst) {
    TAllReadings r;
    r.Positions.resize(40);
    r.Codes.resize(40);
    auto positions = [&] {
      for (int p = 0; p < 40; ++p) r.Positions[static_cast<std::size_t>(p)] = ByPosition(h, p);
    };
    auto codes = [&] {
      for (int p = 0; p < 40; ++p) r.Codes[static_cast<std::size_t>(p)] = ByCode(h, settings_.PointAtPosition(p));
      for (int code : kExtraCodes) r.Extras.push_back(ByCode(h, code));
    };
    if (codesFirst) {
      codes();
      positions();
    } else {
      positions();
      codes();
    }
    for (int c = 1; c <= 12; ++c) r.Cusps.push_back(h.HouseCusp(c));
    return r;
  }

  // The readings agree point by point; where a point is not available its
  // value is nobody's position and is not compared.
  static void ExpectSame(const std::vector<TReading>& a, const std::vector<TReading>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].Available, b[i].Available) << what << " #" << i;
      if (a[i].Available && b[i].Available) {
        EXPECT_NEAR(NormRange(a[i].Longitude - b[i].Longitude, -180, 180), 0.0, 1e-9) << what << " #" << i;
      }
    }
  }
  static void ExpectSame(const TAllReadings& a, const TAllReadings& b, const std::string& what) {
    ExpectSame(a.Positions, b.Positions, what + " by position");
    ExpectSame(a.Codes, b.Codes, what + " by code");
    ExpectSame(a.Extras, b.Extras, what + " extra code");
    ASSERT_EQ(a.Cusps.size(), b.Cusps.size());
    for (std::size_t i = 0; i < a.Cusps.size(); ++i)
      EXPECT_NEAR(NormRange(a.Cusps[i] - b.Cusps[i], -180, 180), 0.0, 1e-9) << what << " cusp " << i + 1;
  }

  TDefaultHoroscopeSettings settings_;
  TFactoryEnvironment env_;
};

TEST_F(PointReading, EveryKindGivesOneValueWhicheverWayAPointIsReadFirst) {
  for (int kind : kKinds) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    std::unique_ptr<THorBasis> positionsFirst = Chart(kind);
    std::unique_ptr<THorBasis> codesFirst = Chart(kind);
    const TAllReadings a = ReadAll(*positionsFirst, false);
    const TAllReadings b = ReadAll(*codesFirst, true);
    ExpectSame(a.Positions, a.Codes, "list position against code");
    ExpectSame(b.Positions, b.Codes, "code against list position");
    ExpectSame(a, b, "positions first against codes first");
    positionsFirst->SetStored(1);
    codesFirst->SetStored(1);
  }
}

TEST_F(PointReading, CompositeAndPlaceChartGiveTheirOwnPointsWhenReadByCodeFirst) {
  std::unique_ptr<THorBasis> munich = Person(kJd1986, kMunichLon, kMunichLat);
  std::unique_ptr<THorBasis> newYork = Person(2448000.3, kNewYorkLon, kNewYorkLat);
  const double midpoint = CompositeMeanAngle(2, munich->PlanetLongitude(1), newYork->PlanetLongitude(1));
  for (int kind : {3, 15, 17}) {
    std::unique_ptr<THorBasis> composite = Chart(kind);
    EXPECT_NEAR(composite->GetPointValue(1, 0), midpoint, 1e-9) << "kind " << kind;
    EXPECT_NEAR(composite->PlanetLongitude(1), midpoint, 1e-9) << "kind " << kind;
    composite->SetStored(1);
  }
  // Without its reference file a place chart has no points, not the
  // ephemeris positions of its fixed day.
  std::unique_ptr<THorBasis> place = Chart(26);
  place->GetPointValue(1, 0);
  EXPECT_FALSE(place->PlanetObject(1)->IsAvailable());
  EXPECT_FALSE(place->IsPointSelected(1));
  place->SetStored(1);
}

// After a first read a window changes the house system, the time or the
// place and reads again: every point must be what a chart made with the new
// values shows.
TEST_F(PointReading, ChangesAfterAFirstReadRenewEveryPointThatDependsOnThem) {
  struct TChange {
    const char* Name;
    int HouseSystem;
    double Jd;  // the time that changes: the birth of a radix, the event of a derived chart
    double Longitude, Latitude;
  };
  const TChange changes[] = {
      {"Regiomontanus", 5, 0, kMunichLon, kMunichLat},
      {"time", 1, 0.75, kMunichLon, kMunichLat},
      {"New York", 1, 0, kNewYorkLon, kNewYorkLat},
  };
  for (int kind : {0, 5, 6, 10, 25}) {
    for (const TChange& change : changes) {
      SCOPED_TRACE(std::string("kind ") + std::to_string(kind) + ", " + change.Name);
      auto apply = [&](THorBasis& h) {
        h.SetHouseSystem(change.HouseSystem);
        if (change.Jd != 0) h.GetTime().SetJulianDay(h.GetTime().GetJulianDay() + change.Jd);
        h.GetOrt().SetLongitude(change.Longitude);
        h.GetOrt().SetLatitude(change.Latitude);
      };
      std::unique_ptr<THorBasis> read = Chart(kind);
      ReadAll(*read, false);
      apply(*read);
      std::unique_ptr<THorBasis> fresh = Chart(kind);
      apply(*fresh);
      ExpectSame(ReadAll(*read, false), ReadAll(*fresh, true), "changed after a read against made with it");
      read->SetStored(1);
      fresh->SetStored(1);
    }
  }
}

// The house-rhythm points count through the houses of the chart's own
// house system: after a change of system they are those of a chart made
// with the new one, not those of the old houses.
TEST_F(PointReading, HouseRhythmPointsFollowAChangeOfHouseSystem) {
  std::unique_ptr<THorBasis> h = Chart(0, 1);
  double placidus[3];
  for (int code : {37, 38, 39}) placidus[code - 37] = ByCode(*h, code).Longitude;
  h->SetHouseSystem(5);
  std::unique_ptr<THorBasis> fresh = Chart(0, 5);
  int moved = 0;
  for (int code : {37, 38, 39}) {
    const TReading changed = ByCode(*h, code);
    const TReading made = ByCode(*fresh, code);
    ASSERT_TRUE(changed.Available) << code;
    EXPECT_NEAR(NormRange(changed.Longitude - made.Longitude, -180, 180), 0.0, 1e-9) << code;
    if (std::fabs(NormRange(changed.Longitude - placidus[code - 37], -180, 180)) > 0.01) ++moved;
  }
  EXPECT_GT(moved, 0) << "the two house systems give the same rhythm points";
  h->SetStored(1);
  fresh->SetStored(1);
}

// The life-time point stands on the AC of the chart as it is, fresh or
// moved, whichever point was read before.
TEST_F(PointReading, LifeTimePointStartsFromTheCurrentAc) {
  auto expected = [&](THorBasis& h) {
    const double b = kClockJd - h.GetBirthTime().GetJulianDay() + 280.0;
    return Norm360(h.PlanetLongitude(12) + 52.115337828 * std::log(b / 280.0));
  };
  // Read by code behind the table, and at a table position where a user
  // put it, each way first.
  const struct {
    const char* Name;
    bool InTable, ByCode;
  } ways[] = {{"behind the table", false, true}, {"in the table, by code", true, true},
              {"in the table, by position", true, false}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    TDefaultHoroscopeSettings settings;
    settings.Selection.fill(true);
    settings.Time.SetJulianDay(kClockJd);
    if (way.InTable) settings.PointTable[20] = 92;
    SetHoroscopeSettings(&settings);
    auto read = [&](THorBasis& chart) {
      return way.ByCode || !way.InTable ? chart.GetPointValue(92, 0) : chart.PlanetLongitude(20);
    };
    std::unique_ptr<THorBasis> chart = Chart(0);
    const double fresh = read(*chart);
    EXPECT_NEAR(fresh, expected(*chart), 1e-9);
    chart->GetOrt().SetLongitude(kNewYorkLon);
    chart->GetOrt().SetLatitude(kNewYorkLat);
    const double moved = read(*chart);
    EXPECT_GT(std::fabs(NormRange(moved - fresh, -180, 180)), 10.0);
    EXPECT_NEAR(moved, expected(*chart), 1e-9);
    chart->SetStored(1);
    chart.reset();
    SetHoroscopeSettings(&settings_);
  }
  // Without axes there is no AC to start from.
  std::unique_ptr<THorBasis> h = Chart(0);
  h->SetHouseSystem(17);
  h->GetPointValue(92, 0);
  CPlanBasis* point = nullptr;
  for (int p = 40; p < h->PointCount() && point == nullptr; ++p)
    if (h->PointAt(p) != nullptr && h->PointAt(p)->GetCode() == 92) point = h->PointAt(p);
  ASSERT_NE(point, nullptr);
  EXPECT_FALSE(point->IsAvailable());
  h->SetStored(1);
}

// The Sun's apparent longitude after the low-precision formula of the
// astronomical almanacs (within 0.01 degree from 1900 to 2100).
double AlmanacSun(double jdUt) {
  const double t = (jdUt - 2451545.0) / 36525.0;
  const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
  const double m = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * M_PI / 180;
  const double c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) +
                   (0.019993 - 0.000101 * t) * std::sin(2 * m) + 0.000289 * std::sin(3 * m);
  const double omega = (125.04 - 1934.136 * t) * M_PI / 180;
  return Norm360(l0 + c - 0.00569 - 0.00478 * std::sin(omega));
}

// A chart is one chart whatever a window, a list, a formula or a record
// reads of it first: a cusp, a body, an axis, a latitude, a point by code, a
// derived point. Houses that start from a body (the Sun, Moon and node
// houses, Vehlow from the Sun, equal houses from a formula) read it while
// they are computed, also when that body's own read started the
// computation. Every house system, seeded births and places, radix and
// derived kinds; the houses that start from the Sun or the AC against the
// almanac's Sun and the spherical AC.
TEST_F(PointReading, EveryHouseSystemGivesOneChartWhateverIsReadFirst) {
  InstallFormulaServices();
  SetHoroscopeEnvironment(&env_);
  struct TFirstRead {
    const char* Name;
    std::function<void(THorBasis&)> Read;
  };
  const TFirstRead firsts[] = {
      {"cusp 1", [](THorBasis& h) { h.HouseCusp(1); }},
      {"the Sun", [](THorBasis& h) { h.PlanetLongitude(1); }},
      {"the Sun's latitude", [](THorBasis& h) { h.GetLatitude(1); }},
      {"the Sun by code", [](THorBasis& h) { h.GetPointValue(1, 0); }},
      {"the Moon", [](THorBasis& h) { h.PlanetLongitude(2); }},
      {"the node", [&](THorBasis& h) { h.GetPointValue(settings_.LunarNodeCode(), 0); }},
      {"the AC", [](THorBasis& h) { h.PlanetLongitude(12); }},
      {"the MC by code", [](THorBasis& h) { h.GetPointValue(13, 0); }},
      {"the second cusp's point", [](THorBasis& h) { h.PlanetLongitude(26); }},
      {"the Fortune", [](THorBasis& h) { h.PlanetLongitude(39); }},
  };
  // Equal houses from a start formula: the Sun, the AC.
  const char* const formulas[] = {"So", "AC"};
  struct TSystem {
    int Code;
    const char* Formula;
  };
  std::vector<TSystem> systems;
  for (int code = 0; code <= kLastHouseSystem; ++code)
    if (code != hsEqualdef) systems.push_back({code, nullptr});
  for (const char* formula : formulas) systems.push_back({hsEqualdef, formula});

  std::mt19937 random(104);
  std::uniform_real_distribution<double> jd(2415020.5, 2488069.5), lon(-180, 180), lat(-60, 60);
  for (int birth = 0; birth < 3; ++birth) {
    const double birthJd = jd(random), birthLon = lon(random), birthLat = lat(random);
    for (int kind : {0, 1, 6, 10}) {
      for (const TSystem& system : systems) {
        auto make = [&] {
          std::unique_ptr<THorBasis> radix = Person(birthJd, birthLon, birthLat);
          std::unique_ptr<THorBasis> h = MakeHoroscope(kind);
          h->TakeOverBase(*radix);
          if (h->DerivedKind) h->SetTime(EventTime());
          h->SetHouseSystem(system.Code);
          if (system.Formula != nullptr) {
            auto* equal = dynamic_cast<CHausEqual*>(&h->Houses());
            EXPECT_NE(equal, nullptr);
            if (equal != nullptr) equal->SetFormulaText(system.Formula);
          }
          h->RecomputePlanets(cwEverything);
          h->SetStored(1);
          return h;
        };
        const std::string chart = "birth " + std::to_string(birth) + ", kind " + std::to_string(kind) +
                                  ", house system " + std::to_string(system.Code) +
                                  (system.Formula ? std::string(" from ") + system.Formula : std::string());
        std::unique_ptr<THorBasis> reference = make();
        firsts[0].Read(*reference);
        const TAllReadings expected = ReadAll(*reference, false);
        for (const TFirstRead& first : firsts) {
          std::unique_ptr<THorBasis> h = make();
          first.Read(*h);
          ExpectSame(ReadAll(*h, false), expected, chart + ", " + first.Name + " read first");
          if (kind != 0) continue;
          // The start of the houses against the almanac's Sun and the AC.
          house_reference::Sky sky = house_reference::SkyAtBirth(birthJd, birthLat, birthLon);
          sky.sun = AlmanacSun(birthJd);
          const bool fromSun = system.Code == hsSonnenHaeuser || system.Code == hsVehlowSo ||
                               (system.Formula != nullptr && std::string(system.Formula) == "So");
          const bool fromAc = system.Code == hsACHaeuser || system.Code == hsVehlowAC ||
                              (system.Formula != nullptr && std::string(system.Formula) == "AC");
          if (!fromSun && !fromAc) continue;
          const house_reference::Cusps cusps =
              system.Formula != nullptr
                  ? house_reference::Equal(fromSun ? sky.sun : sphere::Ascendant(sky.ramc, sky.phi, sky.eps))
                  : house_reference::Reference(system.Code, sky);
          for (int c = 1; c <= 12; ++c)
            EXPECT_NEAR(NormRange(h->HouseCusp(c) - cusps[static_cast<std::size_t>(c)], -180, 180), 0.0, 0.01)
                << chart << ", " << first.Name << " read first: cusp " << c;
        }
      }
    }
  }
  SetHouseFormulaHook(nullptr);
}

// The progressed points (97 to 109) of a derived chart belong to its own
// event from the first read on; those of a radix to the current time.
TEST_F(PointReading, ProgressedPointsFollowTheChartsOwnMoment) {
  std::unique_ptr<THorBasis> radix = Person(kJd1986, kMunichLon, kMunichLat);
  auto progressedSun = [&](double eventJd) {
    std::unique_ptr<THorBasis> progression = MakeHoroscope(6);
    progression->TakeOverBase(*radix);
    CTime event;
    event.SetJulianDay(eventJd);
    progression->SetTime(event);
    const double sun = progression->PlanetLongitude(1);
    progression->SetStored(1);
    return sun;
  };
  const double jd2000 = 2451544.5;
  std::unique_ptr<THorBasis> transit = MakeHoroscope(10);
  transit->TakeOverBase(*radix);
  CTime event;
  event.SetJulianDay(jd2000);
  transit->SetTime(event);
  EXPECT_NEAR(transit->GetPointValue(97, 0), progressedSun(jd2000), 1e-9);
  transit->GetTime().SetJulianDay(jd2000 + 3 * 365.25);
  EXPECT_NEAR(transit->GetPointValue(97, 0), progressedSun(jd2000 + 3 * 365.25), 1e-9);
  // A radix progresses to the settings' date, at the hour of the birth.
  auto day0 = [](double jd) { return std::floor(jd - 0.5) + 0.5; };
  EXPECT_NEAR(radix->GetPointValue(97, 0), progressedSun(day0(kClockJd) + kJd1986 - day0(kJd1986)), 1e-9);
  transit->SetStored(1);
}

}  // namespace
