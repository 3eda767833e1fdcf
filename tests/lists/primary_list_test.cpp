#include "lists_fixture.h"

#include "calc/kinds/derived.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/string_lists.h"
#include "lists/primary_list.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kRad = M_PI / 180;

class PrimaryListTest : public ListsTest {
protected:
  PrimaryListTest()
  {
    // The defaults: Placidus, Ptolemäus, latitude option 3, both directions.
    Primary() = {};
    Primary().DaysBefore = 0;
    Primary().DaysAfter = 3650;
    Primary().Significators.assign(40, 0);
    Primary().Promissors.assign(40, 0);
    for (int i : {1, 2, 3, 4, 5, 6, 7, 12, 13}) Primary().Significators[static_cast<size_t>(i)] = Primary().Promissors[static_cast<size_t>(i)] = 1;
    Primary().Aspects = "Konj,Opp,Quad,Trig,Sext";
    Primary().Methods = {true, false, false, false, false, false, false, false, false};
    Primary().Keys = {true, false, false, false, false, false, false, false};
    Primary().Latitudes = {false, false, true};
    Primary().Directions = {true, true};
  }
  TPrimaryListSettings& Primary() { return Settings().Main.Primary; }

  static constexpr double kBirth = 2447893.3;
  static std::vector<TPrimaerEvent*> Events(TStringList& lines)
  {
    std::vector<TPrimaerEvent*> events;
    for (int i = 0; i < lines.GetCount(); ++i)
      if (auto* e = dynamic_cast<TPrimaerEvent*>(lines.GetObject(i))) events.push_back(e);
    return events;
  }
  static void Free(TStringList& lines)
  {
    for (int i = 0; i < lines.GetCount(); ++i) delete lines.GetObject(i);
    lines.Clear();
  }
  static double Ramc(THorBasis& h)
  {
    double eps = 0, ramc = 0, t = 0;
    h.GetObliquityAndRamc(eps, ramc, t);
    return ramc;
  }
  static double Diff(double a, double b) { return NormRange(a - b, -180, 180); }
};

}  // namespace

TEST_F(PrimaryListTest, SpeculumOfTheAxesAndTheirPlacidusArcs)
{
  // Apparent right ascensions against the sidereal time: the axes agree
  // within the nutation in right ascension.
  constexpr double kNutation = 0.01;
  auto h = Radix(kBirth);
  const double ramc = Ramc(*h);
  const double phi = h->GetOrt().GetLatitude();
  TSignifikator mc(*h, 13, 0), ac(*h, 12, 0);
  EXPECT_NEAR(mc.Value(7), 270, kNutation);
  EXPECT_NEAR(mc.Value(13), 270, kNutation);
  EXPECT_NEAR(Diff(ac.Value(7), 0), 0, kNutation);
  EXPECT_GE(ac.Value(7), 0);
  EXPECT_LT(ac.Value(7), 360) << "wrapped, not 360";
  EXPECT_NEAR(ac.Value(8), 1, kNutation);
  EXPECT_NEAR(Diff(ac.Value(13), 0), 0, kNutation);
  for (int i : {2, 5, 6, 7}) {
    TPromissor p(*h, i, 0, 1, 0);
    TSigProm toMc(mc, p), toAc(ac, p);
    EXPECT_NEAR(Diff(toMc.Arc(2), p.Value(3) - ramc), 0, kNutation) << i;
    const double expected = p.Value(3) - std::asin(std::tan(phi * kRad) * std::tan(p.Value(4) * kRad)) / kRad - ramc - 90;
    EXPECT_NEAR(Diff(toAc.Arc(2), expected), 0, kNutation) << i;
  }
}

TEST_F(PrimaryListTest, DefaultsEvaluate1296PairsWithTheAxesAndTheSun)
{
  PinToday(1, 1, 1990);
  auto h = Radix(kBirth);
  TStringList lines;
  ComputePrimaryList(lines, *h, kBirth - 10, kBirth + 100 * 365.25);
  int sigs = 0, proms = 0;
  std::vector<int> promsPerAspect(6);
  for (int i = 0; i < lines.GetCount(); ++i) {
    TObject* o = lines.GetObject(i);
    if (auto* p = dynamic_cast<TPromissor*>(o)) {
      ++proms;
      if (std::abs(p->Aspect) <= 5) promsPerAspect[static_cast<size_t>(std::abs(p->Aspect))]++;
    } else if (dynamic_cast<TSignifikator*>(o)) {
      ++sigs;
    }
  }
  // Every selected point is a significator, the Sun, AC and MC too.
  EXPECT_EQ(sigs, 9);
  // 0° and 180° one promissor per point, the others two.
  EXPECT_EQ(proms, 9 * 8);
  for (int a = 1; a <= 5; ++a) {
    const double angle = GetGlobalAspectAngle(a);
    EXPECT_EQ(promsPerAspect[static_cast<size_t>(a)], angle == 0 || angle == 180 ? 9 : 18) << a;
  }
  EXPECT_EQ(sigs * proms * 2, 1296);
  PreparePrimaryParameters();
  EXPECT_EQ(PrimaryParameters().Estimate(), 1296);
  // Events follow the point lines, in time order.
  const auto events = Events(lines);
  ASSERT_GT(events.size(), 100u);
  EXPECT_EQ(lines.GetObject(sigs + proms), events.front());
  for (size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1]->Jd, events[i]->Jd);
  Free(lines);
}

TEST_F(PrimaryListTest, KeysTurnArcsIntoDatesAndTheBoundsHold)
{
  auto h = Radix(kBirth);
  struct Case {
    int Key;
    double DegreesPerYear;
  } cases[] = {{1, 1.0}, {2, 0.98555555555556}};
  for (const Case& c : cases) {
    Primary().Keys = {};
    Primary().Keys[static_cast<size_t>(c.Key - 1)] = true;
    TStringList lines;
    ComputePrimaryList(lines, *h, kBirth, kBirth + 90 * 365.25);
    const auto events = Events(lines);
    ASSERT_FALSE(events.empty());
    for (TPrimaerEvent* e : events) {
      EXPECT_EQ(e->Key, c.Key);
      EXPECT_NEAR(e->Jd, kBirth + e->ArcValue / c.DegreesPerYear * kPrimaryYear, 1e-6);
    }
    // The line carries the Julian day, the age, the date and the arc.
    const std::string line = lines.Get(lines.IndexOfObject(events.front()));
    EXPECT_NE(line.find(c.Key == 1 ? "Ptolemäus" : "Naibod"), std::string::npos);
    EXPECT_NE(line.find("Plac."), std::string::npos);
    EXPECT_NE(line.find(FormatAngle(3, kFmtSigned, events.front()->ArcValue)), std::string::npos);
    Free(lines);
  }

  // A start bound equal to an event's moment lists it; an end just before
  // it does not.
  Primary().Keys = {true};
  TStringList wide;
  ComputePrimaryList(wide, *h, kBirth, kBirth + 50 * 365.25);
  TPrimaerEvent* some = Events(wide).at(Events(wide).size() / 2);
  const double at = some->Jd, arc = some->ArcValue;
  TStringList from, before;
  ComputePrimaryList(from, *h, at, at + 10);
  ComputePrimaryList(before, *h, at - 10, at - 1e-6);
  auto has = [&](TStringList& l) {
    for (TPrimaerEvent* e : Events(l))
      if (std::fabs(e->ArcValue - arc) < 1e-9) return true;
    return false;
  };
  EXPECT_TRUE(has(from));
  EXPECT_FALSE(has(before));
  Free(wide);
  Free(from);
  Free(before);
}

TEST_F(PrimaryListTest, APeriodBeforeBirthGivesConverseEvents)
{
  auto h = Radix(kBirth);
  TStringList lines;
  ComputePrimaryList(lines, *h, kBirth - 60 * 365.25, kBirth - 1);
  const auto events = Events(lines);
  ASSERT_FALSE(events.empty());
  int converse = 0;
  for (TPrimaerEvent* e : events) {
    EXPECT_LT(e->Jd, kBirth);
    EXPECT_LT(e->ArcValue, 0);
    converse += e->Dir == 2;
  }
  EXPECT_GT(converse, 0);
  Free(lines);
}

TEST_F(PrimaryListTest, HighLatitudeGivesNoEventsWithoutAFiniteArc)
{
  Primary().Methods.fill(true);
  Primary().Latitudes = {true, true, true};
  auto h = Radix(kBirth);
  h->GetOrt().SetLatitude(75);
  TStringList lines;
  ComputePrimaryList(lines, *h, kBirth, kBirth + 100 * 365.25);
  const auto events = Events(lines);
  ASSERT_FALSE(events.empty());
  std::array<int, 10> perSystem{};
  for (TPrimaerEvent* e : events) {
    EXPECT_TRUE(std::isfinite(e->ArcValue));
    EXPECT_TRUE(std::isfinite(e->Jd));
    perSystem[static_cast<size_t>(e->System)]++;
  }
  for (int i = 0; i < lines.GetCount(); ++i) EXPECT_EQ(lines.Get(i).find("nan"), std::string::npos) << i;
  // Where the semi-arc fails (circumpolar promissors), Placidus lists fewer
  // events than the systems of right ascension.
  EXPECT_LT(perSystem[1], perSystem[7]);
  Free(lines);
}

TEST_F(PrimaryListTest, ListRunsInOneDriverStep)
{
  PinToday(1, 1, 2000);
  TEventListEngine engine;
  engine.Radix = Radix(kBirth);
  engine.ListType = ltPrimary;
  engine.InitListPeriod(ltPrimary, 2);
  engine.RunListCalculation(0);
  int ticks = 0;
  engine.SliceMs = 0;
  while (engine.Running() && ticks < 10) {
    engine.Tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 1);
  const TListState& s = engine.State(ltPrimary);
  // The period reads the last day the settings name.
  EXPECT_EQ(engine.PeriodText, DatumStr(4, s.Start) + "  -  " + DatumStr(4, TodayJD() + Settings().Main.Primary.DaysAfter));
  EXPECT_GT(engine.Result(ltPrimary).GetCount(), 81);
}

TEST_F(PrimaryListTest, TrueTimeKeyFollowsTheSunsRightAscension)
{
  auto h = Radix(kBirth);
  auto sunRa = [&](double jd) {
    auto copy = MakeHoroscope(0);
    copy->Assign(*h);
    copy->GetCalcTime().SetJulianDay(jd);
    const double ra = copy->PlanetObject(1)->GetRightAscension();
    copy->SetStoredSafe(1);
    return ra;
  };
  const double ra0 = sunRa(kBirth);
  for (double arc : {0.5, 10.0, 47.3, 200.0, -30.0}) {
    const double rate = PrimaryKeyRate(*h, 5, arc);
    ASSERT_TRUE(std::isfinite(rate)) << arc;
    EXPECT_NEAR(rate, 1.0, 0.1) << arc;  // about a day per degree
    EXPECT_NEAR(NormRange(sunRa(kBirth + rate * arc) - ra0 - arc, -180, 180), 0, 1e-6) << arc;
  }
  // Years of life are days after birth: arc · days per degree.
  EXPECT_DOUBLE_EQ(PrimaryYears(5, 10, 1.05), 10.5);
  EXPECT_DOUBLE_EQ(PrimaryArc(5, 10.5, 1.05), 10);
  EXPECT_DOUBLE_EQ(PrimaryYears(2, 10, 0.5), 20);
}

// The chart kinds of the primary directions under a house system measure
// as the list does: a significator (with its latitude) directed by the
// list's arc of the same system lands on the promissor's degree. The
// Campanus kind directs bodies as the Regiomontanus one; the list's "RA"
// is the direction on the hour circle of the Alcabitius kind.
TEST_F(PrimaryListTest, SignificatorDirectedByTheListsArcLandsOnThePromissor)
{
  ASSERT_EQ(GetGlobalAspectAngle(1), 0);  // the conjunction
  struct Case {
    int Kind;
    int Arc;
    const char* System;
  } const cases[] = {{33, 8, "Reg."}, {35, 8, "Reg."}, {34, 2, "Plac."}, {36, 13, "RA"}};
  struct Place {
    double Longitude, Latitude;
  } const places[] = {{13.4, 52.5}, {151.21, -33.87}};
  for (const Place& place : places)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.System) + " kind " + std::to_string(c.Kind) + " at " + std::to_string(place.Latitude));
      auto h = Radix(kBirth);
      h->GetOrt().SetLongitude(place.Longitude);
      h->GetOrt().SetLatitude(place.Latitude);
      int pairs = 0;
      for (int sig : {1, 2, 3, 4, 5, 6, 7, 12})
        for (int prom : {1, 2, 3, 5, 6, 7, 12, 13}) {
          if (sig == prom) continue;
          // The list's right-ascension arc carries the AC along its hour
          // circle; the Alcabitius kind keeps the AC rising, as the other
          // kinds do.
          if (sig == 12 && c.Kind == 36) continue;
          TSignifikator s(*h, sig, 1);
          TPromissor p(*h, prom, 0, 1, 0);
          TSigProm pair(s, p);
          const double arc = Diff(pair.Arc(c.Arc), 0);
          ASSERT_TRUE(std::isfinite(arc));
          std::unique_ptr<THorBasis> kind = MakeHoroscope(c.Kind);
          ASSERT_NE(kind, nullptr);
          kind->TakeOverBase(*h);
          auto* directed = dynamic_cast<THorErgBasis*>(kind.get());
          ASSERT_NE(directed, nullptr);
          directed->SetDirection(1);
          directed->SetKey(2);  // one degree a year
          kind->GetTime().SetJulianDay(kBirth + arc * 365.25);
          kind->RecomputePlanets(cwEverything);
          EXPECT_NEAR(Diff(kind->PlanetLongitude(sig), p.Value(1)), 0, 1e-6)
              << "significator " << sig << " promissor " << prom << " arc " << arc;
          kind->SetStored(1);
          ++pairs;
        }
      EXPECT_EQ(pairs, c.Kind == 36 ? 7 * 8 - 6 : 8 * 8 - 7);
    }
}
