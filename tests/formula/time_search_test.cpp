// The time search against real charts: the moment a formula reaches 0 in
// birth-time mode and in clock mode, and the searches that must end at once
// or give up.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/astro_math.h"
#include "core/julian.h"
#include "formula/formel.h"
#include "formula/formula_entry.h"
#include "formula/formula_evaluator_support.h"
#include "temp_folder_fixture.h"

namespace {

constexpr double kTwoMinutes = 2.0 / 1440;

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

}  // namespace
