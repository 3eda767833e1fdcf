// The time search against real charts: the moment a formula reaches 0 in
// birth-time mode and in clock mode, and the searches that must end at once
// or give up.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calc/aspects.h"
#include "calc/astro/ephemeris.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/kinds/radix.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/julian.h"
#include "formula/formel.h"
#include "formula/formula_entry.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_services.h"
#include "pass_scan.h"
#include "program_settings_scope.h"
#include "tests/calc/astro/reference_positions.h"
#include "temp_folder_fixture.h"

namespace {

constexpr double kTwoMinutes = 2.0 / 1440;
// Passes of a degree lie days apart; near a station a few thousandths of a
// degree take an hour.
constexpr double kSamePass = 0.1;

double JulianDay(int year, int month, int day, double hours)
{
  return DateToJD(day, month, year, 2) + hours / 24.0;
}

class TimeSearchTest : public TTempFolderTest {
 public:
  // A radix at Greenwich for a moment in UT.
  static std::unique_ptr<THorBasis> Greenwich(double jd)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->GetOrt().SetLongitude(0);
    h->GetOrt().SetLatitude(51.48);
    h->GetTime().SetZoneName("GMT");
    h->GetTime().SetZoneOffset(0);
    h->GetTime().SetJulianDay(jd);
    h->SetStored(1);
    return h;
  }

 protected:
  void SetUp() override
  {
    SetHoroscopeSettings(&Settings);
    Aspects.FilePattern = P("%s.INI");
    ASSERT_TRUE(Aspects.LoadAspektSet("STANDARD", 0));
    SetGlobalAspectSet(&Aspects);
  }
  void TearDown() override
  {
    FreeSharedFormel();
    SetGlobalAspectSet(nullptr);
    SetHoroscopeSettings(nullptr);
  }
  TDefaultHoroscopeSettings Settings;
  CAspekte Aspects;
};

TEST_F(TimeSearchTest, BirthTimeMovesToTheMomentTheFormulaIsZero)
{
  struct TCase {
    const char* Formula;
    double Start;
    double Expected;
  };
  const TCase cases[] = {
      // The vernal equinox of 2000 and the new moon of 6 January 2000.
      {"SO", JulianDay(2000, 3, 10, 0), JulianDay(2000, 3, 20, 7 + 35.0 / 60)},
      {"MO-SO", JulianDay(2000, 1, 4, 0), JulianDay(2000, 1, 6, 18 + 14.0 / 60)},
  };
  for (const TCase& c : cases) {
    auto h = Greenwich(c.Start);
    std::vector<std::string> progress;
    const bool found =
        SearchFormelTime(h.get(), nullptr, c.Formula, 1, [&](int, const std::string& text) { progress.push_back(text); });
    EXPECT_TRUE(found) << c.Formula;
    EXPECT_NEAR(h->GetBirthTime().GetJulianDay(), c.Expected, kTwoMinutes) << c.Formula;
    ASSERT_FALSE(progress.empty()) << c.Formula;
    EXPECT_EQ(progress.back().rfind(std::string(c.Formula) + " = ", 0), 0u) << progress.back();
  }
}

TEST_F(TimeSearchTest, SecondHoroscopeOfTheSameMomentMovesAlong)
{
  auto first = Greenwich(JulianDay(2000, 3, 10, 0));
  auto second = Greenwich(JulianDay(2000, 3, 10, 0));
  auto other = Greenwich(JulianDay(1990, 1, 1, 0));
  ASSERT_TRUE(SearchFormelTime(first.get(), second.get(), "SO", 1));
  EXPECT_NEAR(second->GetBirthTime().GetJulianDay(), first->GetBirthTime().GetJulianDay(), 1e-9);
  // A second horoscope of another moment stays where it is and serves as A.
  first = Greenwich(JulianDay(2000, 3, 10, 0));
  ASSERT_TRUE(SearchFormelTime(first.get(), other.get(), "SO - SO.A", 1));
  EXPECT_NEAR(other->GetBirthTime().GetJulianDay(), JulianDay(1990, 1, 1, 0), 1e-9);
  EXPECT_NEAR(NormRange(first->PlanetLongitude(1) - other->PlanetLongitude(1), -180, 180), 0, 0.01);
}

// Without a first horoscope the birth time of the second moves alone; the
// formula reads it as A. The summer solstice of 2000: 21 June, 1:48 UT.
TEST_F(TimeSearchTest, BirthTimeOfTheSecondHoroscopeMovesWhenThereIsNoFirst)
{
  auto second = Greenwich(JulianDay(2000, 6, 1, 0));
  ASSERT_TRUE(SearchFormelTime(nullptr, second.get(), "SO.A - 90", 1));
  EXPECT_NEAR(second->GetBirthTime().GetJulianDay(), JulianDay(2000, 6, 21, 1.8), kTwoMinutes);
  EXPECT_NEAR(second->PlanetLongitude(1), 90, 1.0 / 3600);
}

TEST_F(TimeSearchTest, ClockModeMovesTheClockAndTheTransitWithIt)
{
  auto radix = Greenwich(JulianDay(1980, 5, 5, 12));
  FormelClock().SetJulianDay(JulianDay(2000, 6, 1, 0));
  std::unique_ptr<THorBasis> transit = MakeHoroscope(10);
  transit->TakeOverBase(*radix);
  transit->SetTime(FormelClock());
  transit->SetStored(1);
  // The summer solstice of 2000: 21 June, 1:48 UT.
  ASSERT_TRUE(SearchFormelTime(transit.get(), radix.get(), "SO - 90", 2));
  EXPECT_NEAR(FormelClock().GetJulianDay(), JulianDay(2000, 6, 21, 1.8), kTwoMinutes);
  EXPECT_NEAR(transit->GetTime().GetJulianDay(), FormelClock().GetJulianDay(), 1e-9);
  EXPECT_NEAR(transit->PlanetLongitude(1), 90, 0.01);
  EXPECT_NEAR(radix->GetTime().GetJulianDay(), JulianDay(1980, 5, 5, 12), 1e-9);
}

// In clock mode a radix's points that follow the clock move with it: the
// life-time point stands at AC + 52.115337828 * ln((t - birth + 280) / 280)
// for the clock's moment t, so the search for the degree it reaches ten
// days after the clock's start ends there.
TEST_F(TimeSearchTest, ClockModeMovesTheRadixPointsThatFollowTheClock)
{
  // The program's settings: their clock is the one the search moves.
  TProgramSettingsScope program;
  const double birth = JulianDay(1980, 5, 5, 12);
  auto radix = Greenwich(birth);
  const double ac = radix->PlanetLongitude(12);
  const auto lifeTimePoint = [&](double t) { return Norm360(ac + 52.115337828 * std::log((t - birth + 280) / 280)); };
  const double start = JulianDay(2000, 6, 1, 0);
  const double expected = start + 10.3;
  FormelClock().SetJulianDay(start);
  radix->RecomputePlanets(cwAuxiliaryTime);
  char formula[64];
  std::snprintf(formula, sizeof formula, "LZ - %.9f", lifeTimePoint(expected));
  ASSERT_TRUE(SearchFormelTime(radix.get(), nullptr, formula, 2));
  // The point moves about 0.0069 degrees a day: an arc second is 0.04 days.
  EXPECT_NEAR(FormelClock().GetJulianDay(), expected, 0.04);
  EXPECT_NEAR(NormRange(lifeTimePoint(FormelClock().GetJulianDay()) - lifeTimePoint(expected), -180, 180), 0,
              1.0 / 3600);
  EXPECT_NEAR(radix->GetBirthTime().GetJulianDay(), birth, 1e-9);
}

// In clock mode the charts linked to a searched radix follow the clock too:
// its progressed Sun ("SoP") stands where the Sun stood one day after the
// birth for each year from the birth to the clock's moment. A birth forty
// days before the reference moment of 5 May 1985 puts that Sun there when
// the clock reaches the fortieth birthday; the search from twenty days
// before ends on it.
TEST_F(TimeSearchTest, ClockModeMovesTheChartsLinkedToTheRadix)
{
  // The program's settings and kinds: the link is a chart of the kind
  // factory the program installs at start.
  TProgramSettingsScope program;
  InstallHoroscopeKinds();
  double sun = -1, progressed = 0;
  for (const TReferencePosition& row : LoadReferencePositions())
    if (row.frame == 'G' && row.code == 1 && std::fabs(row.jdTT - 2446184.5852) < 1e-6) {
      sun = row.longitude;
      progressed = EtToUt(row.jdTT - kEphemerisDayZero);
    }
  ASSERT_GE(sun, 0);
  const double birth = progressed - 40, expected = birth + 40 * 365.25;
  auto radix = Greenwich(birth);
  FormelClock().SetJulianDay(expected - 20);
  radix->RecomputePlanets(cwAuxiliaryTime);
  char formula[64];
  std::snprintf(formula, sizeof formula, "SOP - %.7f", sun);
  ASSERT_TRUE(SearchFormelTime(radix.get(), nullptr, formula, 2));
  // The progressed Sun moves a degree a year: the reference's arc seconds
  // are a few hours of the clock.
  EXPECT_NEAR(FormelClock().GetJulianDay(), expected, 0.5);
  EXPECT_NEAR(NormRange(radix->GetPointValue(97, 0) - sun, -180, 180), 0, 4.0 / 3600);
  EXPECT_NEAR(radix->GetBirthTime().GetJulianDay(), birth, 1e-9);
}

TEST_F(TimeSearchTest, SearchesThatEndAtOnceOrGiveUp)
{
  const double start = JulianDay(2000, 3, 10, 0);
  struct TCase {
    const char* Formula;
    bool Found;
    int MaxEvaluations;
  };
  const TCase cases[] = {
      {"SO - SO", true, 2},      // already 0
      {"90", false, 200},        // never 0: the step passes a century
      {"VE - SO + 100", false, 2000},  // swings from 53 to 147 and back, ten turns each way
      {"SO +", false, 1},        // does not compile
      {"SO.A + 1", false, 1},    // cannot be evaluated: no horoscope A
      {"SO KON MO", false, 1},   // a condition is no number
  };
  for (const TCase& c : cases) {
    auto h = Greenwich(start);
    EXPECT_EQ(SearchFormelTime(h.get(), nullptr, c.Formula, 1), c.Found) << c.Formula;
    EXPECT_NEAR(h->GetBirthTime().GetJulianDay(), start, 1e-9) << c.Formula;
    EXPECT_LE(LastSearchEvaluations(), c.MaxEvaluations) << c.Formula;
  }
}

// The planet's longitude minus the target, folded into [-180, 180).
double Miss(int planet, double jd, double target)
{
  double longitude = 0, speed = 0, latitude = 0, distance = 0;
  EXPECT_EQ(CalcPlanet(planet, kMoonMotion, jd, longitude, speed, latitude, distance), 0);
  return NormRange(longitude - target, -180, 180);
}

// The first moment after jd at which the planet passes the target: a scan
// in quarter days for a change of sign away from the opposite point, then
// halving the bracket to a hundredth of a second.
double FirstPassAfter(int planet, double jd, double target)
{
  double a = jd;
  double fa = Miss(planet, a, target);
  for (int i = 0; i < 4 * 800; ++i) {
    double b = a + 0.25;
    const double fb = Miss(planet, b, target);
    if (fa * fb <= 0 && std::fabs(fa) < 90 && std::fabs(fb) < 90) {
      while (b - a > 1e-7) {
        const double m = (a + b) / 2;
        const double fm = Miss(planet, m, target);
        if (fa * fm <= 0) {
          b = m;
        } else {
          a = m;
          fa = fm;
        }
      }
      return a;
    }
    a = b;
    fa = fb;
  }
  ADD_FAILURE() << "planet " << planet << " never reaches " << target;
  return jd;
}

struct TPassCase {
  const char* Label;
  int Planet;
  const char* Formula;
  double Target;
  double Start;
  const char* Name;  // the planet's name and the sign of the target
  const char* Sign;
};

// A fast planet, a retrograde one heading back to its degree, and Mercury
// from the birth of 12.07.1983 08:20 MESZ: it turns back at about 160
// degrees in August and reaches 200 only late on 20.10.1983.
const TPassCase kPassCases[] = {
    {"fast Moon", 2, "Mo-200°", 200, JulianDay(1983, 7, 12, 6 + 20.0 / 60), "Mond ", "Waa"},
    {"retrograde Mercury", 3, "Me-116°", 116, JulianDay(2019, 7, 20, 0), "Merkur ", "Kre"},
    {"Mercury after its station", 3, "Me-200°", 200, JulianDay(1983, 7, 12, 6 + 20.0 / 60), "Merkur ", "Waa"},
};

}  // namespace

// Found means the planet stands on its degree, at the moment an own search
// on the ephemeris gives: also where the planet turns back on its way.
TEST_F(TimeSearchTest, FoundWhereThePlanetStandsOnItsDegree)
{
  for (const TPassCase& c : kPassCases) {
    SCOPED_TRACE(c.Label);
    auto h = Greenwich(c.Start);
    ASSERT_TRUE(SearchFormelTime(h.get(), nullptr, c.Formula, 1));
    const double jd = h->GetBirthTime().GetJulianDay();
    EXPECT_NEAR(Miss(c.Planet, jd, c.Target), 0, 0.006) << DatumStr(4, jd);
    EXPECT_NEAR(jd, FirstPassAfter(c.Planet, c.Start, c.Target), kSamePass) << DatumStr(4, jd);
  }
}

// The TSH chart of the program: the degree search of the kind through the
// formula environment the program installs.
TEST_F(TimeSearchTest, TshChartStandsOnItsDegree)
{
  TFormelHoroscopeEnvironment environment;
  SetHoroscopeEnvironment(&environment);
  for (const TPassCase& c : kPassCases) {
    SCOPED_TRACE(c.Label);
    std::unique_ptr<THorBasis> created = MakeHoroscope(29);
    auto* tsh = dynamic_cast<THorTSH*>(created.get());
    ASSERT_NE(tsh, nullptr);
    tsh->GetOrt().SetLongitude(13.4);
    tsh->GetOrt().SetLatitude(52.52);
    tsh->GetTime().SetJulianDay(c.Start);
    tsh->TshPlanet = static_cast<std::uint8_t>(c.Planet);
    tsh->TshDegree = static_cast<std::int32_t>(c.Target);
    const double jd = tsh->GetCalcTime().GetJulianDay();
    const std::string surname = tsh->GetNachname();
    created->SetStored(1);
    ASSERT_EQ(tsh->SearchResult(), TTshSearch::Found);
    EXPECT_NEAR(jd, FirstPassAfter(c.Planet, c.Start, c.Target), kSamePass) << DatumStr(4, jd);
    EXPECT_NEAR(Miss(c.Planet, jd, c.Target), 0, 0.006);
    // The surname shows where the planet stands.
    EXPECT_EQ(surname.rfind(c.Name, 0), 0u) << surname;
    EXPECT_EQ(surname.substr(surname.size() - 3), c.Sign) << surname;
  }
  SetHoroscopeEnvironment(nullptr);
}

// ------------------------------------------------------------------ sweep

namespace {

double LongitudeAt(int planet, double jd)
{
  double longitude = 0, speed = 0, latitude = 0, distance = 0;
  CalcPlanet(planet, kMoonMotion, jd, longitude, speed, latitude, distance);
  return longitude;
}

// The bodies seen from the Earth: a bound of the daily motion, degrees a
// day, a little above the greatest from 1500 to 2450 (Moon 15.4, Mercury
// 2.2, Venus 1.26, Mars 0.79, Jupiter 0.24, Saturn 0.13, Uranus 0.063,
// Neptune 0.038, Pluto 0.041, the true node 0.26, Chiron 0.15, the
// asteroids up to 0.62, Vulcan 3.3, the hypothetical bodies 0.013 to
// 0.028), which the scan checks as it goes; and a time, days, a little
// above the longest the body takes to come back to a degree.
struct TBody {
  int Code;
  const char* Short;
  double Fastest;
  double Return;
  bool Slow = false;  // centuries to come round
};
const TBody kBodies[] = {
    {1, "So", 1.05, 370},       {2, "Mo", 16.0, 30},         {3, "Me", 2.5, 500},        {4, "Ve", 1.35, 650},
    {5, "Ma", 0.85, 870},       {6, "Ju", 0.26, 4800},       {7, "Sa", 0.14, 11200},     {8, "Ur", 0.08, 31200},
    {9, "Ne", 0.05, 60700},     {10, "Pl", 0.05, 91200},     {11, "Ra", 0.06, 6900},     {15, "RaT", 0.3, 6900},
    {19, "Ch", 0.16, 19200},    {20, "Ce", 0.7, 2000},       {21, "Pa", 0.7, 2000},      {22, "Jn", 0.7, 2000},
    {23, "Vs", 0.7, 2000},      {24, "Li", 0.12, 3300},      {26, "Vc", 3.5, 400},
    // The hypothetical bodies far out, whose loops come from the Earth's
    // motion: at most about 1/(distance - 1) radians a day besides their own.
    {25, "Is", 0.022, 252000, true},  {29, "Cu", 0.03, 97000, true},    {30, "Ha", 0.025, 133000, true},
    {31, "Ze", 0.021, 168000, true},  {32, "Kr", 0.019, 193000, true},  {33, "Ap", 0.018, 213000, true},
    {34, "Ad", 0.017, 228000, true},  {35, "Vu", 0.016, 245000, true},  {36, "Po", 0.015, 274000, true},
};

// The body's longitude at a moment (UT): the Sun to Pluto, the lunar nodes
// and Chiron straight from the ephemeris; the others (the asteroids, Lilith,
// the hypothetical bodies, which the horoscope turns from the Sun's view to
// the Earth's) as the horoscope's point computes its place.
class TBodyLongitude {
 public:
  explicit TBodyLongitude(int code) : Code_(code), Point_(CreatePoint(static_cast<PointCode>(code), nullptr)) {}
  double operator()(double jd)
  {
    if (Code_ <= 11 || Code_ == 15 || Code_ == 19) return LongitudeAt(Code_, jd);
    CTime time;
    time.SetJulianDay(jd);
    ComputePosition(*Point_, time);
    return Point_->GetLongitude();
  }

 private:
  int Code_;
  std::unique_ptr<CPlanBasis> Point_;
};

const TBody& Body(int code)
{
  for (const TBody& b : kBodies)
    if (b.Code == code) return b;
  ADD_FAILURE() << "no body " << code;
  return kBodies[0];
}
const char* ShortName(int code) { return Body(code).Short; }
double Fastest(int code) { return Body(code).Fastest; }

// Uniform in [a, b) from the generator (the same numbers on every library).
double Uniform(std::mt19937& random, double a, double b)
{
  return a + (b - a) * (static_cast<double>(random()) / 4294967296.0);
}

// The moment the planet turns (its longitude stops and goes back) after
// jd: searched by days, halved to a second.
std::optional<double> NextStation(int planet, double jd, double horizon)
{
  const auto forward = [planet](double t) { return NormRange(LongitudeAt(planet, t + 1e-3) - LongitudeAt(planet, t), -180, 180) > 0; };
  const bool first = forward(jd);
  for (double b = jd + 1; b < jd + horizon; b += 1) {
    if (forward(b) == first) continue;
    double lo = b - 1, hi = b;
    while (hi - lo > 1e-5) {
      const double m = (lo + hi) / 2;
      (forward(m) == first ? lo : hi) = m;
    }
    return lo;
  }
  return std::nullopt;
}

struct TSweepCase {
  int Planet;
  double Target;
  double Start;
  std::string Kind;
};

std::string Describe(const TSweepCase& c)
{
  char text[160];
  std::snprintf(text, sizeof text, "%s %s-%.6f from %.6f (%s)", c.Kind.c_str(), ShortName(c.Planet), c.Target, c.Start,
                DatumStr(4, c.Start).c_str());
  return text;
}

// The seeded cases: the fast Moon and the Sun anywhere; Mercury, Venus and
// Mars around their stations, on degrees they pass twice within days, reach
// only at the station, come within the acceptance of, or just miss; every
// planet from Mercury out starting at a station; the outer planets a few
// degrees from where they stand, over their loops.
std::vector<TSweepCase> SweepCases(unsigned seed)
{
  std::mt19937 random(seed);
  std::vector<TSweepCase> cases;
  const double from = JulianDay(1900, 1, 1, 0);
  const double to = JulianDay(2090, 1, 1, 0);
  for (int i = 0; i < 60; ++i) cases.push_back({2, Uniform(random, 0, 360), Uniform(random, from, to), "Moon"});
  for (int i = 0; i < 20; ++i) cases.push_back({1, Uniform(random, 0, 360), Uniform(random, from, to), "Sun"});
  for (int i = 0; i < 150; ++i) {
    const int planet = 3 + i % 3;
    const std::optional<double> station = NextStation(planet, Uniform(random, from, to), 800);
    if (!station) continue;
    const double top = LongitudeAt(planet, *station);
    // The side of the station's longitude the planet comes from.
    const double side = NormRange(LongitudeAt(planet, *station - 3) - top, -180, 180) < 0 ? -1 : 1;
    double target = top;
    std::string kind;
    switch (i / 3 % 5) {
      case 0:  // passed twice, hours to days apart
        target += side * std::pow(10.0, Uniform(random, -3, -0.7));
        kind = "twice";
        break;
      case 1:  // reached only at the station: passed twice within an hour or so
        target += side * std::pow(10.0, Uniform(random, -6, -3));
        kind = "touched";
        break;
      case 2:  // not reached, but within the acceptance at the station
        target -= side * Uniform(random, 0, 0.8 * kOnDegree);
        kind = "grazed";
        break;
      case 3:  // just missed at the station: reached on a later or earlier loop
        target -= side * Uniform(random, 1.5 * kOnDegree, 0.05);
        kind = "missed";
        break;
      default:  // anywhere within the loop
        target += side * Uniform(random, 0, 12);
        kind = "loop";
        break;
    }
    cases.push_back({planet, Norm360(target), *station + Uniform(random, -25, 25), kind});
  }
  // Starting at a station, where the planet hardly moves: its degree a
  // little or much beyond, on either side.
  for (int i = 0; i < 40; ++i) {
    const int planet = 3 + i % 8;
    const std::optional<double> station = NextStation(planet, Uniform(random, from, to), 800);
    if (!station) continue;
    const double offset = (i / 8 % 2 == 0 ? 1 : -1) * std::pow(10.0, Uniform(random, -2, 0.7));
    cases.push_back({planet, Norm360(LongitudeAt(planet, *station) + offset), *station + Uniform(random, -0.01, 0.01),
                     "station"});
  }
  // From one station to a degree passed twice around the next one.
  for (int i = 0; i < 40; ++i) {
    const int planet = 3 + i % 8;
    const std::optional<double> first = NextStation(planet, Uniform(random, from, to), 800);
    if (!first) continue;
    const std::optional<double> next = NextStation(planet, *first + 2, 800);
    if (!next) continue;
    const double top = LongitudeAt(planet, *next);
    const double side = NormRange(LongitudeAt(planet, *next - 3) - top, -180, 180) < 0 ? -1 : 1;
    cases.push_back({planet, Norm360(top + side * std::pow(10.0, Uniform(random, -3, -0.5))),
                     *first + Uniform(random, -0.01, 0.01), "next station"});
  }
  for (int i = 0; i < 60; ++i) {
    const int planet = 6 + i % 5;
    const double start = Uniform(random, from, to);
    cases.push_back({planet, Norm360(LongitudeAt(planet, start) + Uniform(random, -6, 6)), start, "outer"});
  }
  return cases;
}

// Searches each case from its start in birth-time mode and counts those
// that do not land on a pass of the degree nearest to the start, as an own
// scan of the ephemeris over the horizon finds it either way (where the
// passes on the two sides lie at nearly the same distance, on either).
int MissedSearches(const std::vector<TSweepCase>& cases, const std::function<double(int)>& horizon)
{
  int failures = 0;
  for (const TSweepCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    char formula[64];
    std::snprintf(formula, sizeof formula, "%s-%.6f", ShortName(c.Planet), c.Target);
    TBodyLongitude longitude(c.Planet);
    const auto miss = [&](double jd) { return NormRange(longitude(jd) - c.Target, -180, 180); };
    const TPassScan scan(miss, Fastest(c.Planet));
    const std::vector<TPassWindow> right = scan.Expected(c.Start, horizon(c.Planet));
    EXPECT_FALSE(right.empty()) << "no pass within the horizon";

    auto h = TimeSearchTest::Greenwich(c.Start);
    const bool found = SearchFormelTime(h.get(), nullptr, formula, 1);
    const double jd = h->GetBirthTime().GetJulianDay();
    const TPassWindow* pass = nullptr;
    for (const TPassWindow& w : right)
      if (w.Contains(jd)) pass = &w;
    // On a pass the planet makes, the moment is found to an arc second (the
    // Moon's to two seconds of time); on a touch it stands within the
    // acceptance.
    const double missed = miss(jd);
    if (!found || !pass || std::fabs(missed) >= (pass->Real ? 1.0 / 3600 : kOnDegree)) {
      ++failures;
      std::string expected;
      for (const TPassWindow& w : right)
        expected += std::to_string(w.From - c.Start) + ".." + std::to_string(w.To - c.Start) + (w.Real ? " " : " (touch) ");
      ADD_FAILURE() << "found " << found << " at " << DatumStr(4, jd) << " (" << jd - c.Start << " days), miss "
                    << missed << "; expected " << expected;
    }
  }
  return failures;
}

}  // namespace

// A seeded sweep of planets, degrees and starts: the search lands on the
// pass of the degree nearest to the start, also where the planet passes the
// degree three times over a loop or twice within hours at a station.
TEST_F(TimeSearchTest, SweepLandsOnTheNearestPassOfTheDegree)
{
  const std::vector<TSweepCase> cases = SweepCases(75031);
  // Far enough for every case of the sweep (the outer planets need years
  // for a few degrees over their loops).
  const auto horizon = [](int planet) { return planet >= 6 ? 9000.0 : planet == 1 ? 400.0 : 1500.0; };
  EXPECT_EQ(MissedSearches(cases, horizon), 0) << "of " << cases.size() << " searches";
}

// Degrees anywhere up to half a turn from where each body of the ephemeris
// stands at a seeded start: the search reaches the pass nearest to the
// start however far within the body's return it lies, also where the value
// turns at a station on the way or the first bracket it finds is the jump
// half a turn away. Among them three that once ended as not found: Venus
// passes 262.322648° 187 days before 1.7.1914 and 212 days after, 136.898614°
// 201 days either side of 8.3.1860, and Mars 163.467827° 339 days before
// 29.10.1997 and 365 after.
TEST_F(TimeSearchTest, FarDegreesAreFoundWithinTheBodysReturn)
{
  std::vector<TSweepCase> cases = {
      {4, 262.322648, JulianDay(1914, 7, 1, 7 + 47.0 / 60), "reported"},
      {4, 136.898614, JulianDay(1860, 3, 8, 13 + 33.0 / 60), "reported"},
      {5, 163.467827, JulianDay(1997, 10, 29, 22 + 11.0 / 60), "reported"},
  };
  std::mt19937 random(81203);
  const double from = JulianDay(1850, 1, 1, 0);
  // The asteroids' table ends early in 2101.
  const double to = JulianDay(2090, 1, 1, 0);
  // The slow bodies, whose searches walk for centuries, every third round.
  for (int round = 0; cases.size() < 1000; ++round) {
    for (const TBody& body : kBodies) {
      if (body.Slow && round % 3 != 0) continue;
      const double start = Uniform(random, from, to);
      TBodyLongitude longitude(body.Code);
      cases.push_back({body.Code, Norm360(longitude(start) + Uniform(random, -180, 180)), start, "far"});
    }
  }
  const auto horizon = [](int code) { return Body(code).Return; };
  EXPECT_EQ(MissedSearches(cases, horizon), 0) << "of " << cases.size() << " searches";
}

// Four years before the ephemeris of the outer planets ends (14 January
// 2954): Saturn's degree a third of a turn behind it, passed some years
// before. The walk towards the end cannot go on beyond it; the search still
// lands on the pass before the start, as an own scan finds it.
TEST_F(TimeSearchTest, NearTheEndOfTheEphemerisThePassBeforeTheStartIsFound)
{
  const double start = JulianDay(2950, 1, 1, 0);
  const double target = Norm360(LongitudeAt(7, start) - 120);
  const TPassScan scan([target](double jd) { return Miss(7, jd, target); }, Fastest(7));
  const std::optional<TPassWindow> before = scan.FirstPass(start, -1, Body(7).Return, true);
  ASSERT_TRUE(before);
  char formula[64];
  std::snprintf(formula, sizeof formula, "Sa-%.6f", target);
  auto h = Greenwich(start);
  ASSERT_TRUE(SearchFormelTime(h.get(), nullptr, formula, 1));
  const double jd = h->GetBirthTime().GetJulianDay();
  EXPECT_TRUE(before->Contains(jd)) << DatumStr(4, jd) << ", the pass " << DatumStr(4, before->From);
  EXPECT_LT(std::fabs(Miss(7, jd, target)), 1.0 / 3600);
}

// The shared formula keeps the horoscopes of the last search after it; one
// that goes afterwards is forgotten, so a formula run on the shared object
// without handing horoscopes (as a plot file's lines are) reports the
// missing horoscope instead of reading one that is gone.
TEST_F(TimeSearchTest, AHoroscopeThatGoesAfterASearchIsForgottenByTheSharedFormula)
{
  {
    auto first = Greenwich(JulianDay(2000, 3, 10, 0));
    auto second = Greenwich(JulianDay(1990, 1, 1, 0));
    ASSERT_TRUE(SearchFormelTime(first.get(), second.get(), "SO - SO.A", 1));
    ASSERT_EQ(SharedFormel().Horoscope(0), first.get());
    ASSERT_EQ(SharedFormel().Horoscope(1), second.get());
  }
  for (int i = 0; i < 4; ++i) ASSERT_EQ(SharedFormel().Horoscope(i), nullptr) << i;
  EXPECT_THROW(SharedFormel().EvalNumber(), EFunkError);
}
