#include "lists_fixture.h"

#include "calc/astro/ephemeris.h"
#include "core/astro_math.h"

#include <string>

namespace {

// The index of the aspect of an angle in the global set.
int AspectOfAngle(double angle)
{
  for (int k = 1; k <= GetAspectCount(); ++k)
    if (GetGlobalAspectAngle(k) == angle) return k;
  return 0;
}

double Longitude(int code, double jd)
{
  double l = 0, v = 0, b = 0, r = 0;
  EXPECT_EQ(CalcPlanet(code, 0, jd, l, v, b, r), 0);
  return l;
}

using EventsTest = ListsTest;

}  // namespace

// Conjunction (code 1) and square (code 3, 90 degrees) of the shipped set.
TEST_F(EventsTest, ExactFractionFindsTheAspectInsideTheStepOnly)
{
  ASSERT_DOUBLE_EQ(GetGlobalAspectAngle(1), 0);
  const int square = AspectOfAngle(90);
  ASSERT_GT(square, 0);
  struct Case {
    const char* What;
    int32_t Code;
    double A0, A1, B0, B1;
    bool Found;
    double Fraction;
  } cases[] = {
      {"conjunction half-way", 1, 10, 10, 9, 11, true, 0.5},
      {"across 0 Aries", 1, 0, 0, 359, 1, true, 0.5},
      {"outside the step", 1, 10, 10, 5, 7, false, 0},
      {"same separation at the angle", square, 100, 101, 10, 11, true, 0},
      {"same separation off the angle", square, 100, 101, 11, 12, false, 0},
      {"reached from the other side (-angle)", square, 10, 10, 99, 101, true, 0.5},
  };
  for (const Case& c : cases) {
    double f = -1;
    EXPECT_EQ(ExactFraction(c.Code, c.A0, c.A1, c.B0, c.B1, f), c.Found) << c.What;
    if (c.Found) { EXPECT_NEAR(f, c.Fraction, 1e-12) << c.What; }
  }
}

// Sun and Mercury near a square: the cubic over four daily samples lands
// on the true moment, where the linear fraction misses.
TEST_F(EventsTest, RefinedMomentAndPositionsOfAMovingPair)
{
  const double t0 = Jd(1, 1, 2024);
  const int square = AspectOfAngle(90);
  ASSERT_GT(square, 0);
  // Find a day with a Moon-Sun square between it and the next.
  for (int d = 0; d < 40; ++d) {
    const double t = t0 + d;
    TFourSamples a, b;
    for (int k = 0; k < 4; ++k) {
      a[k] = Longitude(1, t + k - 1);
      b[k] = Longitude(2, t + k - 1);
    }
    const TExactResult r = RefineExactTime(square, a, b);
    if (!r.Found) continue;
    const double when = t + r.Fraction;
    const double sep = std::fabs(NormRange(Longitude(1, when) - Longitude(2, when), -180, 180));
    EXPECT_NEAR(sep, 90, 0.002) << "day " << d;
    EXPECT_NEAR(NormRange(r.PosB - Longitude(2, when), -180, 180), 0, 0.002);
    EXPECT_NEAR(NormRange(r.PosA - Longitude(1, when), -180, 180), 0, 0.002);
  }
}

// Mirror points: the sum of both longitudes at a multiple of 90 degrees;
// both positions come back as the true longitudes, not the mirrored ones.
TEST_F(EventsTest, MirrorPointReportsTrueLongitudes)
{
  // A runs 1 degree a day from 40, B stands still at 49.5: the sum reaches
  // 90 at t = 0.5 (sample 0 to 1).
  const TFourSamples a{39, 40, 41, 42}, b{49.5, 49.5, 49.5, 49.5};
  const TExactResult r = RefineExactTime(acMirror, a, b);
  ASSERT_TRUE(r.Found);
  EXPECT_NEAR(r.Fraction, 0.5, 1e-9);
  EXPECT_NEAR(r.PosA, 40.5, 1e-9);
  EXPECT_NEAR(r.PosB, 49.5, 1e-9);
  // The recorded samples keep the true longitudes, too.
  TEvent e;
  e.Code = acMirror;
  e.Pos1 = 40.5, e.Pos2 = 49.5;
  EXPECT_NEAR(AspectDeviation(acMirror, e.Pos2, e.Pos1), 0, 1e-9);
}

TEST_F(EventsTest, RefinementKeepsTheLinearFractionWhenNewtonRunsOff)
{
  // Samples whose cubic has its turning point at the linear estimate.
  const TFourSamples a{0, 0, 0, 0}, b{-1, -0.5, 0.5, -1e6};
  const TExactResult r = RefineExactTime(1, a, b);
  ASSERT_TRUE(r.Found);
  EXPECT_GE(r.Fraction, 0);
  EXPECT_LE(r.Fraction, 1);
  EXPECT_TRUE(std::isfinite(r.PosA) && std::isfinite(r.PosB));
}

TEST_F(EventsTest, SignChangesByDirection)
{
  struct Case {
    TFourSamples Y;
    bool Found;
    int32_t Kind;
    double Boundary;
  } cases[] = {
      {{358, 359, 1, 2}, true, ecSignForward, 0},     // 11 -> 0
      {{2, 1, 359, 358}, true, ecSignBackward, 0},    // 0 -> 11
      {{28, 29.5, 30.5, 31.5}, true, ecSignForward, 30},
      {{44, 46, 47, 48}, false, 0, 0},
  };
  for (const Case& c : cases) {
    const TChangeResult r = FindSignChange(c.Y);
    ASSERT_EQ(r.Found, c.Found);
    if (!c.Found) continue;
    EXPECT_EQ(r.Kind, c.Kind);
    EXPECT_NEAR(r.Boundary, c.Boundary, 1e-9);
    EXPECT_GE(r.Fraction, -1);
    EXPECT_LE(r.Fraction, 0);
  }
}

TEST_F(EventsTest, HouseChangesOneHouseAtATime)
{
  auto radix = Radix(Jd(20, 3, 2024, 3.1));
  const CHaus& houses = radix->Houses();
  radix->HouseCusp(1);
  const double c2 = houses.GetCusp(2), c3 = houses.GetCusp(3), c4 = houses.GetCusp(4);
  // Forward over cusp 3 (house 2 -> 3).
  const double mid23 = c3 - 1;
  TChangeResult r = FindHouseChange(houses, {mid23 - 1, mid23, c3 + 1, c3 + 2});
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Kind, ecHouseForward);
  EXPECT_EQ(r.House, 3);
  EXPECT_NEAR(r.Boundary, c3, 1e-9);
  // Backward over cusp 3 (house 3 -> 2).
  r = FindHouseChange(houses, {c3 + 2, c3 + 1, c3 - 1, c3 - 2});
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Kind, ecHouseBackward);
  EXPECT_EQ(r.House, 2);
  // A jump over two cusps is no change.
  r = FindHouseChange(houses, {c2 - 2, c2 - 1, c4 + 1, c4 + 2});
  EXPECT_FALSE(r.Found);
}

TEST_F(EventsTest, StationsFromThreeSamplesAndPlateaus)
{
  double state = 0;
  // Turning retrograde at the vertex of 10, 11, 10.5.
  TStationResult r = FindStation(state, 10, 11, 10.5);
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Kind, ecStationRetrograde);
  EXPECT_NEAR(r.Fraction, (-1 - (-0.5)) / (2 * (-1 + -0.5)) - 1, 1e-12);
  EXPECT_FALSE(FindStation(state, 10, 11, 12).Found);
  // A plateau 5, 6, 6, 6, 5: flat for two steps, then backward; the station
  // lies in the middle of the plateau.
  state = 0;
  EXPECT_FALSE(FindStation(state, 5, 6, 6).Found);  // Current at sample "6" #2
  EXPECT_FALSE(FindStation(state, 6, 6, 6).Found);  // Current at "6" #3
  r = FindStation(state, 6, 6, 5);                  // Current at "5"
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Kind, ecStationRetrograde);
  // The plateau runs from Current - 3 to Current - 1.
  EXPECT_DOUBLE_EQ(r.Fraction, -2);
  EXPECT_EQ(state, 0);
}

TEST_F(EventsTest, SpanKeepsThreeDistinctExactTimes)
{
  TEvent e;
  e.Time = 2460000.5;
  e.Code = 1, e.Point1 = 1, e.Point2 = 9, e.Pos1 = 10, e.Pos2 = 11, e.Direction = 1, e.ChartKind = 0;
  TEventSpan s;
  InitSpanFromEvent(s, e);
  EXPECT_EQ(s.State, esSpan);
  EXPECT_EQ(s.Direction, 0);  // not copied
  EXPECT_EQ(s.Pos2, 11);
  s.Changed = 0;
  AddSpanExactTime(s, 1);
  AddSpanExactTime(s, 1);
  AddSpanExactTime(s, 2);
  AddSpanExactTime(s, 2);
  AddSpanExactTime(s, 3);
  AddSpanExactTime(s, 4);
  EXPECT_EQ(s.Exact1, 1);
  EXPECT_EQ(s.Exact2, 2);
  EXPECT_EQ(s.Exact3, 3);
  EXPECT_EQ(s.Changed, 1);
  // A sample at 0h UT counts for the day before; any other for its own day.
  TEvent last = e;
  last.Time = 2460005.5;
  ExtendSpan(s, last);
  EXPECT_EQ(s.LastDay, 2460004.5);
  last.Time = 2460005.75;
  ExtendSpan(s, last);
  EXPECT_EQ(s.LastDay, 2460005.5);
}

TEST_F(EventsTest, TitlesAndTextKeys)
{
  EXPECT_EQ(EventListTitleOf(1), "Transitliste");
  EXPECT_EQ(EventListTitleOf(6), "Auslösungsliste");
  EXPECT_EQ(EventListTitleOf(0x80 | 2), "Direktionsliste");
  struct Case {
    int32_t Code;
    uint8_t P1, P2;
    std::string Key;
  } cases[] = {
      {-13, 1, 2, "H<pl{Mo}>F"}, {-12, 1, 2, "P<pl{Mo}>F"}, {-11, 1, 2, "T<pl{Mo}>F"},
      {-10, 1, 2, "P<pl{So}>F"}, {-9, 1, 2, "R<pl{So}>F"},  {-8, 1, 2, "T<pl{So}>F"},
      {-4, 3, 13, "<pl{Me}>R <tkz{Wid}>"}, {-3, 3, 2, "<pl{Me}> <tkz{Sti}>"},
      {-2, 3, 0, "<pl{Me}> D"}, {-1, 3, 0, "<pl{Me}> R"},
      {1, 1, 10, "<pl{So}><asp{" + GetAspectAbbrev(1) + "}><pl{Pl}>"},
  };
  for (const Case& c : cases) {
    TEvent e;
    e.Code = c.Code, e.Point1 = c.P1, e.Point2 = c.P2;
    EXPECT_EQ(EventTextKey(e), c.Key) << c.Code;
  }
}

// The Sun's ingresses of 2024 into the cardinal signs (UT), from daily
// samples at 0h UT.
TEST_F(EventsTest, RefinedIngressesOfTheSun2024)
{
  const double expected[] = {Jd(20, 3, 2024, 3 + 6 / 60.0), Jd(20, 6, 2024, 20 + 51 / 60.0),
                             Jd(22, 9, 2024, 12 + 44 / 60.0), Jd(21, 12, 2024, 9 + 20 / 60.0)};
  std::vector<double> found;
  const double start = Jd(1, 1, 2024);
  for (int d = 0; d < 366; ++d) {
    const double current = start + d + 1;  // sample 1
    TFourSamples y;
    for (int k = 0; k < 4; ++k) y[k] = Longitude(1, current - 2 + k);
    const TChangeResult r = FindSignChange(y);
    if (r.Found && static_cast<int>(r.Boundary) % 90 == 0) found.push_back(current + r.Fraction);
  }
  ASSERT_EQ(found.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(Minutes(found[i] - expected[i]), 0, 1) << i;
}

// Mercury's stations of 2024 (UT), the one of 2 January included: bisection on the sign of the
// longitude's rate.
TEST_F(EventsTest, RefinedStationsOfMercury2024)
{
  struct Expected {
    double Jd;
    int32_t Kind;
  } expected[] = {
      {Jd(2, 1, 2024, 3 + 7 / 60.0), ecStationDirect},
      {Jd(1, 4, 2024, 22 + 14 / 60.0), ecStationRetrograde},  {Jd(25, 4, 2024, 12 + 54 / 60.0), ecStationDirect},
      {Jd(5, 8, 2024, 4 + 56 / 60.0), ecStationRetrograde},   {Jd(28, 8, 2024, 21 + 14 / 60.0), ecStationDirect},
      {Jd(26, 11, 2024, 2 + 42 / 60.0), ecStationRetrograde}, {Jd(15, 12, 2024, 20 + 56 / 60.0), ecStationDirect},
  };
  struct Context {
    double Current;
  } ctx{};
  auto rate = [](void* c, double f) {
    const double t = static_cast<Context*>(c)->Current + f;
    const double h = 1e-3;
    return NormRange(Longitude(3, t + h) - Longitude(3, t - h), -180, 180);
  };
  std::vector<TStationResult> found;
  std::vector<double> when;
  const double start = Jd(1, 1, 2024);
  double state = 0;
  for (int d = 0; d < 366; ++d) {
    ctx.Current = start + d + 1;
    const TStationResult r = FindStation(state, Longitude(3, ctx.Current - 2), Longitude(3, ctx.Current - 1),
                                         Longitude(3, ctx.Current), rate, &ctx);
    if (!r.Found) continue;
    found.push_back(r);
    when.push_back(ctx.Current + r.Fraction);

  }
  ASSERT_EQ(found.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(found[i].Kind, expected[i].Kind) << i;
    EXPECT_NEAR(Minutes(when[i] - expected[i].Jd), 0, 2) << i;
  }
}
