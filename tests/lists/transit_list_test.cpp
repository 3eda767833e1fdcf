#include "lists_fixture.h"

#include "calc/turbo_transit.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/markup.h"

#include <algorithm>
#include <string>

namespace {

class TransitListTest : public ListsTest {
protected:
  // The running points and radix points of a test, as point codes.
  void Sets(std::initializer_list<int> radix, std::initializer_list<int> running)
  {
    Events().TransitRadix.assign(40, 0);
    Events().TransitRunning.assign(40, 0);
    for (int p : radix) Events().TransitRadix[static_cast<size_t>(p)] = 1;
    for (int p : running) Events().TransitRunning[static_cast<size_t>(p)] = 1;
  }
  std::string LineOf(TEventListEngine& engine, const TEvent* e)
  {
    TObjectList& list = engine.Result(ltTransit);
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetObject(i) == e) return list.Get(i);
    return {};
  }
};

double HourOf(double jd) { return FracPart(jd - 0.5) * 24; }

}  // namespace

// Radix at the March equinox 2024: the Sun's return to it in 2025 is one
// span around 20.03.2025 with its exact pass at the 2025 equinox.
TEST_F(TransitListTest, SlowTransitBecomesOneSpanWithItsExactPass)
{
  PinToday(10, 3, 2025);
  Events().TransitDaysBefore = 5;
  Events().TransitDaysAfter = 30;
  TEventListEngine engine;
  RunTransits(engine, Jd(20, 3, 2024, 3 + 6 / 60.0 + 26 / 3600.0));
  int spans = 0;
  const TEventSpan* span = nullptr;
  for (TEvent* e : Shown(engine))
    if (e->Point1 == 1 && e->Point2 == 1 && e->Code == 1) {
      ++spans;
      ASSERT_EQ(e->State, esSpan);
      span = static_cast<const TEventSpan*>(e);
    }
  ASSERT_EQ(spans, 1);
  EXPECT_LT(span->Time, Jd(20, 3, 2025));
  EXPECT_GT(span->LastDay, Jd(20, 3, 2025));
  EXPECT_NEAR(Minutes(span->Exact1 - Jd(20, 3, 2025, 9 + 1 / 60.0)), 0, 1);
  EXPECT_EQ(span->Exact2, 0);
  const std::string line = LineOf(engine, span);
  EXPECT_NE(line.find("exakt " + DatumStr(2, Jd(20, 3, 2025))), std::string::npos);
  EXPECT_NE(line.find(DatumStr(4, std::floor(span->Time - 0.5) + 0.5)), std::string::npos);
  // The heading shows the column of exact passes; the period line its dates.
  const TObjectList& list = engine.Result(ltTransit);
  EXPECT_NE(list.Get(1).find("Exakt"), std::string::npos);
  EXPECT_NE(list.Get(0).find(MakeMarkupTag(2, DatumStr(4, Jd(5, 3, 2025)))), std::string::npos);
  EXPECT_EQ(engine.PeriodText, DatumStr(4, Jd(5, 3, 2025)) + "  -  " + DatumStr(4, Jd(9, 4, 2025)));
}

// A new moon as radix moment: the running Moon's conjunction with the radix
// Sun comes out as one exact line with its clock time.
TEST_F(TransitListTest, MoonTransitBecomesOneExactLine)
{
  PinToday(10, 4, 2024);
  Events().TransitDaysBefore = 5;
  Events().TransitDaysAfter = 3;
  Sets({1}, {2});
  TEventListEngine engine;
  RunTransits(engine, Jd(8, 4, 2024, 18 + 21 / 60.0));
  std::vector<TEvent*> moon;
  for (TEvent* e : Shown(engine))
    if (e->Point1 == 1 && e->Point2 == 2 && e->Code == 1) moon.push_back(e);
  ASSERT_EQ(moon.size(), 1u);
  EXPECT_EQ(moon[0]->State, esExactMoon);
  EXPECT_NEAR(Minutes(moon[0]->Time - Jd(8, 4, 2024, 18 + 21 / 60.0)), 0, 1);
  EXPECT_NEAR(moon[0]->Pos1, HourOf(moon[0]->Time), 1e-9);
  EXPECT_NE(LineOf(engine, moon[0]).find(MakeMarkupTag(1, "18:21")), std::string::npos);
  // Lone Moon samples (other aspects caught once) are not shown.
  for (TEvent* e : Shown(engine)) EXPECT_NE(e->State, esRaw);
}

// The axes move more than 20 degrees a day and are never running points.
TEST_F(TransitListTest, FastPointsAreNoRunningPoints)
{
  PinToday(10, 3, 2025);
  Events().TransitDaysBefore = 0;
  Events().TransitDaysAfter = 20;
  Sets({1, 2, 3, 12, 13}, {1, 3, 12, 13});
  TEventListEngine engine;
  RunTransits(engine, Jd(20, 3, 2024, 3.1));
  TObjectList& list = engine.Result(ltTransit);
  ASSERT_GT(list.GetCount(), 2);
  for (int i = 0; i < list.GetCount(); ++i)
    if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) { EXPECT_TRUE(e->Point2 != 12 && e->Point2 != 13); }
}

TEST_F(TransitListTest, PositionColumnOnlyWhenAsked)
{
  PinToday(10, 3, 2025);
  Events().TransitDaysBefore = 5;
  Events().TransitDaysAfter = 30;
  for (bool positions : {false, true}) {
    Events().TransitPositions = positions;
    TEventListEngine engine;
    RunTransits(engine, Jd(20, 3, 2024, 3.1));
    TObjectList& list = engine.Result(ltTransit);
    EXPECT_EQ(list.Get(1).find("Position") != std::string::npos, positions);
    const std::string line = list.Get(2);
    EXPECT_EQ(line.find(std::string(1, char(22)) + char(3)) != std::string::npos, positions);
  }
}

// The formatter runs every ten steps on a partly computed list: a span grows
// and keeps its exact passes without repeating them.
TEST_F(TransitListTest, SpansGrowAcrossFormatterPasses)
{
  PinToday(10, 3, 2025);
  Events().TransitDaysBefore = 5;
  Events().TransitDaysAfter = 30;
  Sets({1}, {1});
  TEventListEngine engine;
  engine.Radix = Radix(Jd(20, 3, 2024, 3.1));
  engine.ListType = ltTransit;
  engine.InitListPeriod(ltTransit, 2);
  engine.SliceMs = 0;
  engine.RunListCalculation(0);
  double lastDay = 0;
  int formatted = 0;
  while (engine.Running()) {
    engine.Tick();
    const auto shown = Shown(engine);
    if (shown.empty()) continue;
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0]->State, esSpan);
    auto* span = static_cast<TEventSpan*>(shown[0]);
    EXPECT_GE(span->LastDay, lastDay);
    lastDay = span->LastDay;
    EXPECT_EQ(span->Exact2, 0);
    ++formatted;
  }
  EXPECT_GT(formatted, 1);
  EXPECT_GE(lastDay, Jd(21, 3, 2025));
}

// Within a period, a transit in orb on exactly two days is one exact line
// once the calculation has gone two days past it: Mars to the radix Sun
// where Mars moves fast enough to be in the wide orb for two samples only.
TEST_F(TransitListTest, TwoSampleRunBecomesAnExactLine)
{
  PinToday(10, 3, 2025);
  Events().TransitDaysBefore = 5;
  Events().TransitDaysAfter = 180;
  Events().TransitOrb = 0.1;
  Sets({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 3, 4, 5});
  TEventListEngine engine;
  RunTransits(engine, Jd(20, 3, 2024, 3.1));
  int exactTwo = 0;
  for (TEvent* e : Shown(engine))
    if (e->State == esExactTwoSamples) {
      ++exactTwo;
      const std::string line = LineOf(engine, e);
      EXPECT_NE(line.find(MakeMarkupTag(1, FormatClockTime(e->Pos1).substr(0, 5))), std::string::npos);
    }
  EXPECT_GT(exactTwo, 0);
}

// The fast chart reads the daily-position files; the transit chart computes
// each point. Both give the same events over a year, the moments within the
// second: the exact moments come from computed positions in both.
TEST_F(TransitListTest, FastAndComputedChartGiveTheSameEvents)
{
  ASSERT_TRUE(TurboTransitPossible());
  PinToday(1, 1, 2025);
  Events().TransitDaysBefore = 0;
  Events().TransitDaysAfter = 365;
  TEventListEngine fast, computed;
  RunTransits(fast, Jd(20, 3, 2024, 3.1), true);
  RunTransits(computed, Jd(20, 3, 2024, 3.1), false);
  EXPECT_TRUE(static_cast<TTransitList*>(fast.Kind(ltTransit))->UsesFastChart());
  EXPECT_FALSE(static_cast<TTransitList*>(computed.Kind(ltTransit))->UsesFastChart());
  const auto a = Shown(fast), b = Shown(computed);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 20u);
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->Point1, b[i]->Point1);
    EXPECT_EQ(a[i]->Point2, b[i]->Point2);
    EXPECT_EQ(a[i]->Code, b[i]->Code);
    EXPECT_EQ(a[i]->State, b[i]->State);
    if (a[i]->State != esSpan) worst = std::max(worst, std::fabs(a[i]->Time - b[i]->Time));
    else {
      auto* sa = static_cast<TEventSpan*>(a[i]);
      auto* sb = static_cast<TEventSpan*>(b[i]);
      EXPECT_EQ(sa->LastDay, sb->LastDay);
      for (auto [x, y] : {std::pair{sa->Exact1, sb->Exact1}, {sa->Exact2, sb->Exact2}, {sa->Exact3, sb->Exact3}}) {
        EXPECT_EQ(x == 0, y == 0);
        if (x != 0 && y != 0) worst = std::max(worst, std::fabs(x - y));
      }
    }
  }
  RecordProperty("worst_seconds", std::to_string(worst * 86400));
  EXPECT_LT(worst * 86400, 1) << "worst " << worst * 86400 << " s";
}

// The formatter takes up only what changed since its last pass; the lines
// it leaves after the passes of a long run read as one pass over all of it
// gives them, every line in its place, for the default points and with the
// Moon running, the positions shown and no extra orb (runs of two samples,
// spans that become exact lines a pass later).
TEST_F(TransitListTest, PassesOfALongRunGiveTheLinesOfOnePass)
{
  PinToday(1, 1, 2025);
  Events().TransitDaysBefore = 0;
  const TEventSettings defaults = Events();
  for (bool moon : {false, true}) {
    SCOPED_TRACE(moon);
    Events() = defaults;
    Events().TransitDaysAfter = 3 * 365;
    Events().TransitRunning[2] = moon ? 1 : 0;
    Events().TransitPositions = moon;
    Events().TransitOrb = moon ? 0 : 1;
    TEventListEngine engine;
    RunTransits(engine, 2446636.0497);
    // The lines the list box shows: up to the last that is not a raw sample.
    auto shown = [&] {
      std::vector<std::pair<std::string, const TObject*>> all;
      TObjectList& list = engine.Result(ltTransit);
      for (int i = 0; i < list.GetCount(); ++i) all.emplace_back(list.Get(i), list.GetObject(i));
      while (!all.empty() && all.back().first == "2") all.pop_back();
      return all;
    };
    const auto passes = shown();
    ASSERT_GT(passes.size(), 2000u);
    // One pass over the finished list, knowing nothing of the earlier ones.
    engine.Kind(ltTransit)->Reset();
    engine.Kind(ltTransit)->Finish(engine);
    const auto once = shown();
    ASSERT_EQ(passes.size(), once.size());
    for (size_t i = 0; i < once.size(); ++i) {
      EXPECT_EQ(passes[i].first, once[i].first) << i;
      EXPECT_EQ(passes[i].second, once[i].second) << i;
    }
  }
}
