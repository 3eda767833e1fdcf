// The direction list without its window: the step that fits the kind, the
// exact moment of a degree direction, both directions apart, the primary
// directions under the house systems, and a radix the list cannot direct.
#include "lists_fixture.h"

#include "core/astro_math.h"
#include "core/data_dirs.h"
#include "formula/formel.h"
#include "formula/sensitive_points.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "calc/kinds/derived.h"
#include "lists/direction_list.h"

#include <QFile>

#include <string>
#include <vector>

namespace {

class DirectionListTest : public ListsTest {
protected:
  DirectionListTest()
  {
    Events().DirectionDaysBefore = 2000;
    Events().DirectionDaysAfter = 2000;
    Only(Events().DirectionRadix, 1);
    Only(Events().DirectionRunning, 1);
    Settings().Main.FileList.DirectionSense = 0;
    Settings().Main.FileList.DirectSensitiveRadix = false;
    Settings().Main.FileList.DirectSensitiveRunning = false;
  }

  static void Only(TPlanetSelection& set, int position)
  {
    set.assign(40, 0);
    set[static_cast<size_t>(position)] = 1;
  }

  TDirectionList& Kind(TEventListEngine& engine) { return *static_cast<TDirectionList*>(engine.Kind(ltDirection)); }

  void Prepare(TEventListEngine& engine, double birthJd)
  {
    engine.Radix = Radix(birthJd);
    engine.ListType = ltDirection;
    engine.InitListPeriod(ltDirection, 2);
    Kind(engine).Prepare(engine);
  }

  void Run(TEventListEngine& engine, std::unique_ptr<THorBasis> radix)
  {
    engine.Radix = std::move(radix);
    engine.ListType = ltDirection;
    engine.InitListPeriod(ltDirection, 2);
    engine.RunListCalculation(0);
    engine.RunToEnd();
  }

  static std::vector<std::pair<TEvent*, std::string>> Lines(TEventListEngine& engine)
  {
    std::vector<std::pair<TEvent*, std::string>> lines;
    TObjectList& list = engine.Result(ltDirection);
    for (int i = 0; i < list.GetCount(); ++i)
      if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) lines.emplace_back(e, list.Get(i));
    return lines;
  }

  // The sensitive points of the settings, as the data folder keeps them.
  static void WriteSensitivePoints(const std::string& ini)
  {
    QFile f(QString::fromStdString(DataFilePath(kParsIniId)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini.data(), static_cast<qint64>(ini.size()));
  }
  static void RemoveSensitivePoints()
  {
    QFile::remove(QString::fromStdString(DataFilePath(kParsIniId)));
    QFile::remove(QString::fromStdString(DataFilePath(kParsCacheId)));
  }

  static int32_t CodeOfAngle(double angle)
  {
    for (int k = 1; k <= GetAspectCount(); ++k)
      if (GetAspectObject(k)->Angle == angle && GetAspectKind(k) == akNormal) return GetAspectObject(k)->Code;
    return -1;
  }
};

const double kBirth = DateToJD(1, 1, 1965, 2) + 0.5;

}  // namespace

// The secondary progression steps 200 days with an orb of 1.5 degrees; two
// aspects closer than 9 degrees halve both.
TEST_F(DirectionListTest, SecondaryStepFollowsTheAspectSpacing)
{
  PinToday(1, 1, 2025);
  Events().Direction = 6;
  CAspekte* set = GlobalAspectSet();
  ASSERT_NE(set, nullptr);
  // The radix group's set, which the list's prepare selects as well.
  set->SelectGroup(agRadix);
  // The list reads the orbs from the set's file; the file gets its orbs
  // back at the end for the tests after this one.
  std::vector<double> saved;
  for (int k = 1; k <= set->Count(); ++k) saved.push_back(set->Aspect(k)->Orb);
  struct TRestore {
    CAspekte* Set;
    std::vector<double>& Orbs;
    ~TRestore()
    {
      for (int k = 1; k <= Set->Count(); ++k) Set->SetAspectOrb(k, Orbs[static_cast<size_t>(k - 1)]);
      Set->SaveSetByName(Set->CurrentSetName);
    }
  } restore{set, saved};
  auto orbs = [&](std::initializer_list<double> angles) {
    for (int k = 1; k <= set->Count(); ++k) {
      bool on = false;
      for (double a : angles) on = on || (set->Aspect(k)->Angle == a && set->Aspect(k)->Kind == akNormal);
      set->SetAspectOrb(k, on ? 2 : 0);
    }
    ASSERT_TRUE(set->SaveSetByName(set->CurrentSetName));
  };
  orbs({0, 60, 90, 120, 180});
  {
    TEventListEngine engine;
    Prepare(engine, kBirth);
    EXPECT_DOUBLE_EQ(Kind(engine).DirectionOrb(), 1.5);
    EXPECT_DOUBLE_EQ(engine.State(ltDirection).Step, 200);
  }
  orbs({0, 60, 90, 120, 144, 150, 180});
  TEventListEngine engine;
  Prepare(engine, kBirth);
  EXPECT_DOUBLE_EQ(Kind(engine).DirectionOrb(), 0.75);
  EXPECT_DOUBLE_EQ(engine.State(ltDirection).Step, 100);
}

// One degree a year: the directed Sun reaches the sextile of the radix Sun
// sixty years after the birth, listed at that age; with both directions the
// converse arc reaches it at the same age and is listed apart.
TEST_F(DirectionListTest, DegreeDirectionSextileAtSixtyForwardAndConverse)
{
  PinToday(1, 1, 2025);
  Events().Direction = 9;
  Settings().Main.Entry.DegreeDirectionKey = 1;
  const int32_t sextile = CodeOfAngle(60);
  ASSERT_GT(sextile, 0);
  const double exact = kBirth + 60 * 365.25;
  for (uint8_t sense : {0, 2}) {
    SCOPED_TRACE(sense);
    Settings().Main.FileList.DirectionSense = sense;
    TEventListEngine engine;
    Run(engine, Radix(kBirth));
    std::vector<std::pair<TEvent*, std::string>> hits;
    for (const auto& [e, line] : Lines(engine))
      if (e->Code == sextile && e->Point1 == 1 && e->Point2 == 1 && e->State == esExactDirection) hits.emplace_back(e, line);
    ASSERT_EQ(hits.size(), sense == 2 ? 2u : 1u);
    for (const auto& [e, line] : hits) {
      EXPECT_NEAR(e->Time, exact, 0.5);
      EXPECT_EQ(line.rfind("60.0J \t", 0), 0u) << line;
      EXPECT_NE(line.find(DatumStr(4, std::floor(exact - 0.5) + 0.5)), std::string::npos) << line;
      // The directed Sun stands 60 degrees from the radix Sun.
      EXPECT_NEAR(std::fabs(NormRange(e->Pos2 - e->Pos1, -180, 180)), 60, 0.01);
    }
    if (sense == 2) {
      const bool forwardFirst = hits[0].first->Direction == 1;
      const std::string& plus = forwardFirst ? hits[0].second : hits[1].second;
      const std::string& minus = forwardFirst ? hits[1].second : hits[0].second;
      EXPECT_NE(plus.find(" +"), std::string::npos) << plus;
      EXPECT_NE(minus.find(" -"), std::string::npos) << minus;
      EXPECT_NE(hits[0].first->Direction, hits[1].first->Direction);
    }
    // The period and the direction setting head the list.
    TObjectList& list = engine.Result(ltDirection);
    ASSERT_GE(list.GetCount(), 3);
    EXPECT_NE(list.Get(0).find("Grad"), std::string::npos) << list.Get(0);
    EXPECT_NE(engine.PeriodText.find('\t'), std::string::npos);
  }
}

// Steps of a year and a half (one degree a year, the narrow orb of the
// shipped aspects) with the sextile of 01.01.2025 12h UT after the last
// sample before the period's end: listed when that day is the period's last,
// and not when the period ends the day before.
TEST_F(DirectionListTest, ExactDirectionOfTheLastDayAndNotOfTheDayAfter)
{
  Events().Direction = 9;
  Settings().Main.Entry.DegreeDirectionKey = 1;
  const int32_t sextile = CodeOfAngle(60);
  const double exact = kBirth + 60 * 365.25;
  struct Case {
    int Day, Month, Year;  // the last day
    size_t Lines;
  } cases[] = {{1, 1, 2025, 1}, {31, 12, 2024, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Day);
    PinToday(c.Day, c.Month, c.Year);
    Events().DirectionDaysBefore = 548;
    Events().DirectionDaysAfter = 0;
    TEventListEngine engine;
    Run(engine, Radix(kBirth));
    ASSERT_DOUBLE_EQ(engine.State(ltDirection).Step, 547.5);
    size_t lines = 0;
    for (const auto& [e, line] : Lines(engine)) {
      EXPECT_LT(e->Time, Jd(c.Day, c.Month, c.Year) + 1) << "after the last day";
      if (e->Code != sextile || e->State != esExactDirection) continue;
      ++lines;
      EXPECT_NEAR(e->Time, exact, 0.5);
      EXPECT_EQ(line.rfind("60.0J \t", 0), 0u) << line;
    }
    EXPECT_EQ(lines, c.Lines);
    const double last = Jd(c.Day, c.Month, c.Year);
    EXPECT_EQ(engine.PeriodText.substr(0, engine.PeriodText.find('\t')), DatumStr(4, last - 548) + "  -  " + DatumStr(4, last));
  }
}

// A radix without its birth time lists nothing and raises nothing.
TEST_F(DirectionListTest, NothingForAnIncompleteRadix)
{
  PinToday(1, 1, 2025);
  Settings().Main.Entry.DegreeDirectionKey = 1;
  for (int stored : {9, 34}) {
    SCOPED_TRACE(stored);
    Events().Direction = stored;
    std::unique_ptr<THorBasis> radix = Radix(kBirth);
    radix->SetTimeKnown(false);
    TEventListEngine engine;
    Run(engine, std::move(radix));
    EXPECT_EQ(engine.Result(ltDirection).GetCount(), 0);
    EXPECT_FALSE(engine.Running());
  }
}

// The primary directions under the house systems are listed as the
// primary direction is. Between 60 and 73 years the Naibod arc carries the
// Sun of this noon birth (in Capricorn, its circle of position far west of
// the meridian) sixty degrees on in each system, sooner on its hour circle
// than on its circle of position; each exact sextile of the directed Sun to
// the radix Sun is listed when that kind's chart of the moment shows it.
TEST_F(DirectionListTest, PrimaryDirectionsUnderTheHouseSystemsAreListed)
{
  PinToday(1, 7, 2031);
  Events().DirectionDaysBefore = 2300;
  Events().DirectionDaysAfter = 2300;
  const int32_t sextile = CodeOfAngle(60);
  ASSERT_GT(sextile, 0);
  for (int stored : {33, 34, 35, 36}) {
    SCOPED_TRACE(stored);
    Events().Direction = stored;
    TEventListEngine engine;
    Run(engine, Radix(kBirth));
    int exact = 0;
    for (const auto& [e, line] : Lines(engine)) {
      if (e->Code != sextile || e->Point1 != 1 || e->Point2 != 1 || e->State != esExactDirection) continue;
      ++exact;
      std::unique_ptr<THorBasis> radix = Radix(kBirth);
      std::unique_ptr<THorBasis> chart = MakeHoroscope(stored);
      ASSERT_NE(chart, nullptr);
      chart->TakeOverBase(*radix);
      auto* directed = dynamic_cast<THorErgBasis*>(chart.get());
      directed->SetDirection(1);
      directed->SetKey(Settings().Main.Entry.PrimaryKey);
      chart->GetTime().SetJulianDay(e->Time);
      chart->RecomputePlanets(cwEverything);
      EXPECT_NEAR(std::fabs(NormRange(chart->PlanetLongitude(1) - radix->PlanetLongitude(1), -180, 180)), 60, 0.01)
          << line;
      EXPECT_NEAR(std::fabs(NormRange(e->Pos2 - e->Pos1, -180, 180)), 60, 0.01) << line;
      chart->SetStored(1);
    }
    EXPECT_GE(exact, 1);
  }
}

// The settings repair brings a stored kind, a direction and a period into
// range; the box kinds map both ways.
TEST_F(DirectionListTest, RepairAndKindMapping)
{
  Events().DirectionDaysBefore = -100;
  Events().DirectionDaysAfter = 10;
  Events().Direction = 8;
  Settings().Main.FileList.DirectionSense = 3;
  RepairDirectionSettings();
  EXPECT_EQ(Events().DirectionDaysBefore, 5);
  EXPECT_EQ(Events().DirectionDaysAfter, 730);
  EXPECT_EQ(Events().Direction, 6);
  EXPECT_EQ(Settings().Main.FileList.DirectionSense, 0);
  for (int stored : {33, 34, 35, 36, 22}) {
    Events().Direction = stored;
    RepairDirectionSettings();
    EXPECT_EQ(Events().Direction, stored);
  }
  const std::pair<int, int> pairs[] = {{1, 6},  {2, 5},   {3, 11},  {4, 9},   {6, 7},  {9, 14},
                                       {10, 21}, {11, 22}, {12, 23}, {16, 33}, {19, 36}};
  for (const auto& [box, stored] : pairs) {
    EXPECT_EQ(ToBoxDirectionKind(stored), box);
    EXPECT_EQ(ToStoredDirectionKind(box), stored);
  }
  EXPECT_EQ(ToBoxDirectionKind(8), 1);
  EXPECT_EQ(ToStoredDirectionKind(7), -1);
}

// A selected sensitive point ten degrees past the radix Sun: as a directed
// point it reaches the sextile of the radix Sun at fifty years, and of its
// own radix place at sixty; each exact line shows the directed point where
// the arc of that moment puts it, and its name.
TEST_F(DirectionListTest, SensitivePointsAsRadixAndDirectedPoints)
{
  WriteSensitivePoints("[sensitive Punkte]\r\nSonne10=*,SO+10\r\nAndere=SO+100\r\n");
  PinToday(1, 1, 2020);
  Events().Direction = 9;
  Events().DirectionDaysBefore = 5000;
  Events().DirectionDaysAfter = 5000;
  Settings().Main.Entry.DegreeDirectionKey = 1;
  Settings().Main.FileList.DirectSensitiveRadix = true;
  Settings().Main.FileList.DirectSensitiveRunning = true;
  const int32_t sextile = CodeOfAngle(60);
  TEventListEngine engine;
  Run(engine, Radix(kBirth));
  EXPECT_EQ(Kind(engine).SensitiveCount(), 1);
  const double sun = engine.Radix->PlanetLongitude(1);
  struct Case {
    int Point1;
    double Years;
  } cases[] = {{1, 50}, {kFirstSensitiveCode, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Point1);
    TEvent* found = nullptr;
    std::string text;
    for (const auto& [e, line] : Lines(engine))
      if (e->Code == sextile && e->Point1 == c.Point1 && e->Point2 == kFirstSensitiveCode && e->State == esExactDirection) {
        found = e;
        text = line;
      }
    ASSERT_NE(found, nullptr);
    EXPECT_NEAR(found->Time, kBirth + c.Years * 365.25, 0.5);
    EXPECT_NEAR(found->Pos2, Norm360(sun + 10 + c.Years), 0.01);
    EXPECT_NE(text.find("Sonne10"), std::string::npos) << text;
  }
  RemoveSensitivePoints();
}

// A sensitive point a hundredth of a degree behind the radix Sun: the Sun
// directed by one degree a year met it 3.65 days before the birth, at an age
// that rounds to zero and reads as the age zero does, "0.0J".
TEST_F(DirectionListTest, AgeBeforeTheBirthThatRoundsToZeroReadsAsZero)
{
  WriteSensitivePoints("[sensitive Punkte]\r\nVorher=*,SO-0.01\r\n");
  PinToday(1, 1, 1965);
  Events().Direction = 9;
  Events().DirectionDaysBefore = 30;
  Events().DirectionDaysAfter = 30;
  Settings().Main.Entry.DegreeDirectionKey = 1;
  Settings().Main.FileList.DirectSensitiveRadix = true;
  const int32_t conjunction = CodeOfAngle(0);
  TEventListEngine engine;
  Run(engine, Radix(kBirth));
  std::string text;
  for (const auto& [e, line] : Lines(engine))
    if (e->Code == conjunction && e->Point1 == kFirstSensitiveCode && e->Point2 == 1 && e->State == esExactDirection) {
      EXPECT_NEAR(e->Time, kBirth - 0.01 * 365.25, 0.01);
      text = line;
    }
  EXPECT_EQ(text.rfind("0.0J \t", 0), 0u) << text;
  RemoveSensitivePoints();
}
