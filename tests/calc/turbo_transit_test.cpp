#include "calc/turbo_transit.h"

#include "core/astro_math.h"
#include "horoscope_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <string>

namespace {

constexpr int32_t k1990 = 2447892;  // day number of 1 January 1990
constexpr int32_t k2000 = 2451544;
constexpr int32_t k2010 = 2455197;

double Diff(double a, double b) { return std::fabs(NormRange(a - b, -180, 180)); }

// A decade file whose record n holds n in field 1 (in 1/43200 degree).
void WriteDecade(const std::string& path, int records)
{
  std::ofstream out(path, std::ios::binary);
  for (int n = 0; n < records; ++n) {
    TDailyRecord r{};
    r[0] = static_cast<uint8_t>(n & 0xFF);
    r[1] = static_cast<uint8_t>((n >> 8) & 0xFF);
    out.write(reinterpret_cast<const char*>(r.data()), kDailyRecordSize);
  }
}

int RecordOf(double longitude) { return static_cast<int>(std::lround(longitude * 43200)); }

class TurboTransitTest : public HoroscopeTest {
protected:
  // A fast chart over a radix, with the selection of the settings.
  std::unique_ptr<THorTurboTransit> Fast(const std::string& pattern, THorBasis& base)
  {
    auto t = std::make_unique<THorTurboTransit>(pattern);
    t->TakeOverBase(base);
    std::vector<uint8_t> selection(40, 0);
    for (int p = 0; p < 40; ++p) selection[static_cast<size_t>(p)] = settings_.Selection[static_cast<size_t>(p)];
    t->ApplyPointSelection(selection);
    t->SetUtHour(0);
    return t;
  }
  void SelectOnly(int last)
  {
    settings_.Selection.fill(false);
    for (int p = 1; p <= last; ++p) settings_.Selection[static_cast<size_t>(p)] = true;
  }
  void SetDay(THorTurboTransit& t, int32_t day, double hour)
  {
    t.SetDateJulianDay(day + 0.5);
    t.SetUtHour(hour);
  }
};

}  // namespace

// Positions from the file at 0h UT and computed at other hours agree with
// those of a normal horoscope of the same moment and place.
TEST_F(TurboTransitTest, PositionsEqualThoseOfANormalHoroscope)
{
  const std::string shipped = std::string(DALVOS_RESOURCE_DIR) + "/ephemeris/eph-%s.dtx";
  struct Case {
    int32_t Day;
    double Hour;
    bool FromFile;
  };
  const Case cases[] = {
      {k2000 + 200, 0, true}, {k1990 - 7000, 0, true}, {k2010 + 5000, 0, true},
      {k2000 + 200, 12, false}, {k1990 + 31, 6.25, false},
  };
  for (const Case& c : cases) {
    auto radix = Radix(c.Day + 0.5 + c.Hour / 24, 13.4, 52.5);
    auto fast = Fast(shipped, *radix);
    SetDay(*fast, c.Day, c.Hour);
    int compared = 0;
    for (int p = 1; p < 40; ++p) {
      const int code = settings_.PointTable[static_cast<size_t>(p)];
      // Derived points need the other points of a full chart; copies need links.
      if (code == 0 || code >= 97 || (PointCodeFlags(code) & pfDerived)) continue;
      const double tolerance = c.FromFile && p <= 11 ? 1e-3 : 1e-9;
      EXPECT_LT(Diff(fast->PlanetLongitude(p), radix->PlanetLongitude(p)), tolerance)
          << c.Day << " " << c.Hour << " position " << p << " code " << code;
      ++compared;
    }
    EXPECT_GT(compared, 25);
    EXPECT_EQ(fast->IsFileOpen(), c.FromFile) << c.Day;
    // Values other than the longitude come from the point objects.
    EXPECT_NEAR(fast->GetPointValue(1, 8), radix->GetSpeed(1), 1e-9);
    EXPECT_LT(Diff(fast->GetPointValue(12, 0), radix->PlanetLongitude(12)), 1e-9);
  }
}

TEST_F(TurboTransitTest, FileIsOpenedClosedAndSkippedByTheDayAndHour)
{
  SelectOnly(11);
  QTemporaryDir dir;
  const std::string pattern = dir.filePath("eph-%s.dtx").toStdString();
  WriteDecade(DailyFileName(pattern, "199"), 10);  // a short file
  auto radix = Radix(k1990 + 0.5, 13.4, 52.5);
  auto fast = Fast(pattern, *radix);

  SetDay(*fast, k1990 + 3, 0);
  EXPECT_EQ(RecordOf(fast->PlanetLongitude(1)), 3);
  EXPECT_TRUE(fast->IsFileOpen());

  // Off 0h UT the file closes and every position is computed.
  SetDay(*fast, k1990 + 3, 12);
  EXPECT_LT(Diff(fast->PlanetLongitude(1), Radix(k1990 + 3.5 + 0.5, 13.4, 52.5)->PlanetLongitude(1)), 1e-9);
  EXPECT_FALSE(fast->IsFileOpen());

  // The last record of a short file closes it; the day after is computed.
  fast = Fast(pattern, *radix);
  SetDay(*fast, k1990 + 9, 0);
  EXPECT_EQ(RecordOf(fast->PlanetLongitude(1)), 9);
  EXPECT_FALSE(fast->IsFileOpen());
  SetDay(*fast, k1990 + 10, 0);
  EXPECT_GT(RecordOf(fast->PlanetLongitude(1)), 100);
  EXPECT_FALSE(fast->IsFileOpen());

  // A missing decade file is not looked for again while the days stay in it;
  // the first day of the next decade looks for that decade's file.
  SetDay(*fast, k2000 + 5, 0);
  EXPECT_GT(RecordOf(fast->PlanetLongitude(1)), 100);
  WriteDecade(DailyFileName(pattern, "200"), 3660);
  WriteDecade(DailyFileName(pattern, "201"), 20);
  SetDay(*fast, k2000 + 6, 0);
  EXPECT_GT(RecordOf(fast->PlanetLongitude(1)), 100);
  EXPECT_FALSE(fast->IsFileOpen());
  SetDay(*fast, k2010 + 4, 0);
  EXPECT_EQ(RecordOf(fast->PlanetLongitude(1)), 4);
  EXPECT_TRUE(fast->IsFileOpen());
}

TEST_F(TurboTransitTest, DayIsLoadedOnlyAfterAChange)
{
  SelectOnly(11);
  QTemporaryDir dir;
  const std::string pattern = dir.filePath("eph-%s.dtx").toStdString();
  WriteDecade(DailyFileName(pattern, "199"), 3652);
  auto radix = Radix(k1990 + 0.5, 13.4, 52.5);
  auto fast = Fast(pattern, *radix);
  SetDay(*fast, k1990 + 100, 0);
  const int before = fast->LoadCount();
  const long computed = HoroscopeComputationCounters().PointComputations;
  EXPECT_EQ(RecordOf(fast->PlanetLongitude(1)), 100);
  EXPECT_EQ(RecordOf(fast->PlanetLongitude(1)), 100);
  fast->PlanetLongitude(5);
  EXPECT_EQ(fast->LoadCount(), before + 1);
  // From the file nothing of positions 1 to 11 is computed.
  EXPECT_EQ(HoroscopeComputationCounters().PointComputations, computed);
  SetDay(*fast, k1990 + 101, 0);
  EXPECT_EQ(RecordOf(fast->PlanetLongitude(1)), 101);
  EXPECT_EQ(fast->LoadCount(), before + 2);
  // A position selected later gets its longitude at the next change.
  EXPECT_DOUBLE_EQ(fast->PlanetLongitude(19), 0);
  fast->SetPointSelected(19, true);
  fast->RestrictPointSelection();
  EXPECT_DOUBLE_EQ(fast->PlanetLongitude(19), 0);
  SetDay(*fast, k1990 + 102, 0);
  EXPECT_GT(fast->PlanetLongitude(19), 0);
}

// Fortuna and Futurorum are made of the Sun, the Moon and the AC of the
// same day, also where those are not shown; a formula point needs a full
// horoscope and is not available here rather than shown at 0 Aries.
TEST_F(TurboTransitTest, PartsAreThoseOfAFullChartAndFormulaPointsAreNotAvailable)
{
  struct TFormulaAnswer : TTestEnvironment {
    TFormulaResult EvalFormel(const std::string&, THorBasis*, THorBasis*, THorBasis*, THorBasis*) override {
      return {0, 42.0, false, 0.0};
    }
  } formulas;
  SetHoroscopeEnvironment(&formulas);
  settings_.PointTable[20] = 71;
  const std::string shipped = std::string(DALVOS_RESOURCE_DIR) + "/ephemeris/eph-%s.dtx";
  struct Case {
    double Hour;
    bool OnlyTheParts;
  };
  for (const Case c : {Case{0, false}, Case{12, false}, Case{0, true}, Case{12, true}}) {
    settings_.Selection.fill(!c.OnlyTheParts);
    settings_.Selection[20] = settings_.Selection[38] = settings_.Selection[39] = true;
    auto radix = Radix(k2000 + 200.5 + c.Hour / 24, 13.4, 52.5);
    auto fast = Fast(shipped, *radix);
    SetDay(*fast, k2000 + 200, c.Hour);
    for (int p : {38, 39}) {
      EXPECT_LT(Diff(fast->PlanetLongitude(p), radix->PlanetLongitude(p)), 1e-3) << c.Hour << " position " << p;
      EXPECT_TRUE(fast->PlanetObject(p)->IsAvailable()) << p;
    }
    EXPECT_TRUE(radix->PlanetObject(20)->IsAvailable());
    EXPECT_FALSE(fast->PlanetObject(20)->IsAvailable());
  }
  SetHoroscopeEnvironment(&env_);
}

TEST_F(TurboTransitTest, PossibleOnlyWithoutCopiesOfLinkedPoints)
{
  struct Case {
    int Position;
    PointCode Code;
    bool Possible;
  };
  const Case cases[] = {
      {0, 0, true},       // the default table
      {20, 100, false},   // a copy served by the progressed link
      {39, 135, false},
      {25, 97, false},
      {25, 96, true},
      {25, 136, true},
  };
  for (const Case& c : cases) {
    TDefaultHoroscopeSettings s;
    if (c.Position) s.PointTable[static_cast<size_t>(c.Position)] = c.Code;
    SetHoroscopeSettings(&s);
    EXPECT_EQ(TurboTransitPossible(), c.Possible) << c.Position << " " << int(c.Code);
    SetHoroscopeSettings(&settings_);
  }
}
