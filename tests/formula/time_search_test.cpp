// The time search against real charts: the moment a formula reaches 0 in
// birth-time mode and in clock mode, and the searches that must end at once
// or give up.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "calc/aspects.h"
#include "calc/astro/ephemeris.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/kinds/radix.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/julian.h"
#include "formula/formel.h"
#include "formula/formula_entry.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_services.h"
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
