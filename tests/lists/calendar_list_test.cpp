#include "lists_fixture.h"

#include "core/format.h"
#include "core/markup.h"
#include "lists/calendar_list.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class CalendarListTest : public ListsTest {
protected:
  TCalendarListSettings& Calendar() { return Settings().Main.Calendar; }

  void AllOptions(int before, int after)
  {
    Calendar().DaysBefore = before;
    Calendar().DaysAfter = after;
    Calendar().Ingresses = true;
    Calendar().Stations = true;
    Calendar().Eclipses = true;
    Calendar().Aspects = "Konj,Opp,Quad,Trig,Sext";
  }

  void Run(TEventListEngine& engine)
  {
    engine.ListType = ltCalendar;
    engine.InitListPeriod(ltCalendar, 2);
    engine.RunListCalculation(0);
    engine.RunToEnd();
  }

  static std::vector<TEvent*> Events(TEventListEngine& engine)
  {
    std::vector<TEvent*> events;
    TObjectList& list = engine.Result(ltCalendar);
    for (int i = 0; i < list.GetCount(); ++i)
      if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) events.push_back(e);
    return events;
  }

  static std::vector<TEvent*> Matching(TEventListEngine& engine, int32_t code, int p1, int p2 = -1)
  {
    std::vector<TEvent*> found;
    for (TEvent* e : Events(engine))
      if (e->Code == code && e->Point1 == p1 && (p2 < 0 || e->Point2 == p2)) found.push_back(e);
    return found;
  }

  static std::string LineOf(TEventListEngine& engine, const TEvent* e)
  {
    TObjectList& list = engine.Result(ltCalendar);
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetObject(i) == e) return list.Get(i);
    return {};
  }
};

std::string Sign(int n) { return std::string(1, static_cast<char>(kMarkupSign)) + static_cast<char>(n); }

}  // namespace

// A year of the sky with every option: ingresses, stations, eclipses and
// aspects at their moments (UT), each where a user reads it.
TEST_F(CalendarListTest, Year2024WithAllOptions)
{
  PinToday(1, 1, 2024);
  AllOptions(0, 365);
  TEventListEngine engine;
  Run(engine);

  // The Sun's cardinal ingresses.
  struct Ingress {
    double Jd;
    int Sign;
    std::string Weekday;
  } ingresses[] = {{Jd(20, 3, 2024, 3 + 6 / 60.0), 1, "Mi"},
                   {Jd(20, 6, 2024, 20 + 51 / 60.0), 4, "Do"},
                   {Jd(22, 9, 2024, 12 + 44 / 60.0), 7, "So"},
                   {Jd(21, 12, 2024, 9 + 20 / 60.0), 10, "Sa"}};
  const std::vector<TEvent*> sun = Matching(engine, ecSignForward, 1);
  EXPECT_EQ(sun.size(), 12u);
  for (const Ingress& c : ingresses) {
    auto it = std::find_if(sun.begin(), sun.end(), [&](TEvent* e) { return e->Point2 == c.Sign; });
    ASSERT_NE(it, sun.end()) << c.Sign;
    EXPECT_NEAR(Minutes((*it)->Time - c.Jd), 0, 1) << c.Sign;
    const std::string line = LineOf(engine, *it);
    EXPECT_EQ(line.rfind(c.Weekday + " \t", 0), 0u) << line;
    EXPECT_NE(line.find(MakeMarkupTag(2, DatumStr(4, std::floor(c.Jd - 0.5) + 0.5))), std::string::npos);
    EXPECT_NE(line.find(Sign(c.Sign)), std::string::npos);
  }
  for (TEvent* e : sun)
    if (e->Point2 == 1) { EXPECT_NE(LineOf(engine, e).find(MakeMarkupTag(1, FormatAngle(1, 2082, 3 + 6 / 60.0))), std::string::npos) << LineOf(engine, e); }

  // Mercury retrograde back into Leo, at the Virgo boundary.
  const std::vector<TEvent*> back = Matching(engine, ecSignBackward, 3, 5);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_NEAR(Minutes(back[0]->Time - Jd(15, 8, 2024, 0 + 15 / 60.0)), 0, 1);
  EXPECT_DOUBLE_EQ(back[0]->Pos1, 150);

  // Jupiter conjunct Uranus, once although both lie in both point sets.
  const std::vector<TEvent*> conj = Matching(engine, 1, 6, 8);
  ASSERT_EQ(conj.size(), 1u);
  EXPECT_TRUE(Matching(engine, 1, 8, 6).empty());
  EXPECT_NEAR(Minutes(conj[0]->Time - Jd(21, 4, 2024, 2 + 27 / 60.0)), 0, 1);
  EXPECT_NEAR(conj[0]->Pos1, conj[0]->Pos2, 1e-3);

  // Mercury's stations.
  struct Station {
    double Jd;
    int32_t Kind;
  } stations[] = {
      {Jd(2, 1, 2024, 3 + 7 / 60.0), ecStationDirect},
      {Jd(1, 4, 2024, 22 + 14 / 60.0), ecStationRetrograde}, {Jd(25, 4, 2024, 12 + 54 / 60.0), ecStationDirect},
      {Jd(5, 8, 2024, 4 + 56 / 60.0), ecStationRetrograde},  {Jd(28, 8, 2024, 21 + 14 / 60.0), ecStationDirect},
      {Jd(26, 11, 2024, 2 + 42 / 60.0), ecStationRetrograde}, {Jd(15, 12, 2024, 20 + 56 / 60.0), ecStationDirect},
  };
  std::vector<TEvent*> mercury = Matching(engine, ecStationRetrograde, 3);
  for (TEvent* e : Matching(engine, ecStationDirect, 3)) mercury.push_back(e);
  ASSERT_EQ(mercury.size(), 7u);
  for (const Station& s : stations) {
    auto it = std::find_if(mercury.begin(), mercury.end(),
                           [&](TEvent* e) { return e->Code == s.Kind && std::fabs(e->Time - s.Jd) < 1; });
    ASSERT_NE(it, mercury.end()) << s.Jd;
    EXPECT_NEAR(Minutes((*it)->Time - s.Jd), 0, 2) << s.Jd;
    const std::string mark = std::string(1, static_cast<char>(kMarkupPoint)) + '\x03' +
                             (s.Kind == ecStationRetrograde ? "r " : "d ");
    EXPECT_NE(LineOf(engine, *it).find(mark), std::string::npos);
  }

  // Eclipses, with both lights' positions on their lines.
  struct Eclipse {
    double Jd;
    int32_t Code;
    std::string Text;
  } eclipses[] = {{Jd(25, 3, 2024, 7 + 13 / 60.0), -13, "penn"},
                  {Jd(8, 4, 2024, 18 + 17 / 60.0), -8, "tot."},
                  {Jd(18, 9, 2024, 2 + 44 / 60.0), -12, "part."},
                  {Jd(2, 10, 2024, 18 + 45 / 60.0), -9, "ann."}};
  int eclipseCount = 0;
  for (TEvent* e : Events(engine)) eclipseCount += e->Code < -7;
  EXPECT_EQ(eclipseCount, 4);
  for (const Eclipse& c : eclipses) {
    const std::vector<TEvent*> found = Matching(engine, c.Code, 1, 2);
    auto it = std::find_if(found.begin(), found.end(), [&](TEvent* e) { return std::fabs(e->Time - c.Jd) < 1; });
    ASSERT_NE(it, found.end()) << c.Text;
    EXPECT_NEAR(Minutes((*it)->Time - c.Jd), 0, 3) << c.Text;
    const std::string line = LineOf(engine, *it);
    EXPECT_NE(line.find("Ecl.\t" + c.Text), std::string::npos) << line;
    EXPECT_NE(line.find(std::string(1, static_cast<char>(kMarkupPoint)) + '\x02' + ":\t"), std::string::npos);
  }

  // Lines in time order under the period line and the heading.
  const std::vector<TEvent*> all = Events(engine);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](TEvent* a, TEvent* b) {
    return std::floor(a->Time * 100) < std::floor(b->Time * 100);
  }));
  TObjectList& list = engine.Result(ltCalendar);
  EXPECT_EQ(list.GetObject(0), nullptr);
  EXPECT_NE(list.Get(1).find("\tGMT\t"), std::string::npos);
  EXPECT_NE(list.Get(1).find("\tR \tD "), std::string::npos);
  EXPECT_NE(list.Get(1).find("\tAsp."), std::string::npos);
}

// Two slow planets' conjunction with its position.
TEST_F(CalendarListTest, JupiterSaturnConjunction2020)
{
  PinToday(15, 12, 2020);
  AllOptions(0, 14);
  TEventListEngine engine;
  Run(engine);
  const std::vector<TEvent*> conj = Matching(engine, 1, 6, 7);
  ASSERT_EQ(conj.size(), 1u);
  EXPECT_NEAR(Minutes(conj[0]->Time - Jd(21, 12, 2020, 18 + 20 / 60.0)), 0, 1);
  EXPECT_NEAR(conj[0]->Pos1, 300 + 29 / 60.0, 1 / 60.0);
  EXPECT_NE(LineOf(engine, conj[0]).find(MakeMarkupTag(3, FormatAngle(1, 73765, conj[0]->Pos1))), std::string::npos);
}

// Every event of every day of the period is listed, the first day's and the
// last day's included, and none of the day after: the penumbral eclipse of
// 25.03.2024 07:13 UT on a first day, the total solar eclipse of 08.04.2024
// 18:17 UT on a last day and on a day of its own.
TEST_F(CalendarListTest, EclipsesOfTheFirstAndTheLastDayAndNotOfTheDayAfter)
{
  double from = 0, to = 0;
  EclipseInterval(Jd(26, 3, 2024), 1, from, to);
  EXPECT_EQ(from, Jd(25, 3, 2024));
  EXPECT_EQ(to, Jd(26, 3, 2024));

  Calendar().Ingresses = Calendar().Stations = false;
  Calendar().Eclipses = true;
  Calendar().Aspects = "";
  struct Case {
    int Day, Month;  // the first day
    int Days;        // after the first
    size_t Lines;
    int32_t Code;
  } cases[] = {{25, 3, 2, 1, -13}, {6, 4, 2, 1, -8}, {8, 4, 0, 1, -8}, {6, 4, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Day) + "." + std::to_string(c.Month) + " +" + std::to_string(c.Days));
    PinToday(c.Day, c.Month, 2024);
    Calendar().DaysBefore = 0;
    Calendar().DaysAfter = c.Days;
    TEventListEngine engine;
    Run(engine);
    EXPECT_EQ(Events(engine).size(), c.Lines);
    for (TEvent* e : Events(engine)) EXPECT_EQ(e->Code, c.Code);
    // The period line reads the first and the last day.
    const double first = Jd(c.Day, c.Month, 2024);
    EXPECT_EQ(engine.PeriodText, DatumStr(4, first) + "  -  " + DatumStr(4, first + c.Days));
    EXPECT_NE(engine.Result(ltCalendar).Get(0).find(MakeMarkupTag(2, DatumStr(4, first + c.Days))), std::string::npos);
    // Without ingresses, stations or aspects only the eclipse columns.
    EXPECT_EQ(engine.Result(ltCalendar).Get(1).find("Asp."), std::string::npos);
  }
}

// Eclipses near a kind's limit read their kind as the eclipse canons give
// it: the total lunar eclipses of 04.04.2015 and 26.05.2021, the partial one
// of 25.04.2013, the hybrid solar eclipses of 08.04.2005 and 20.04.2023,
// total at greatest eclipse.
TEST_F(CalendarListTest, EclipsesNearTheLimitOfTheirKind)
{
  Calendar().Ingresses = Calendar().Stations = false;
  Calendar().Eclipses = true;
  Calendar().Aspects = "";
  Calendar().DaysBefore = Calendar().DaysAfter = 0;
  struct Case {
    int Day, Month, Year;
    int32_t Code;
    std::string Text;
  } cases[] = {{4, 4, 2015, -11, "tot."}, {26, 5, 2021, -11, "tot."}, {25, 4, 2013, -12, "part."},
               {8, 4, 2005, -8, "tot."},  {20, 4, 2023, -8, "tot."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Day) + "." + std::to_string(c.Month) + "." + std::to_string(c.Year));
    PinToday(c.Day, c.Month, c.Year);
    TEventListEngine engine;
    Run(engine);
    const std::vector<TEvent*> found = Events(engine);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Code, c.Code);
    EXPECT_NE(LineOf(engine, found[0]).find("Ecl.\t" + c.Text), std::string::npos) << LineOf(engine, found[0]);
  }
}

// Sorting by point waits for the end of a run; then each aspect stands
// under both its points, each group in time order.
TEST_F(CalendarListTest, SortByPointAfterTheRun)
{
  PinToday(1, 4, 2024);
  AllOptions(0, 30);
  TEventListEngine engine;
  engine.ListType = ltCalendar;
  engine.InitListPeriod(ltCalendar, 2);
  engine.RunListCalculation(0);
  auto* kind = static_cast<TCalendarList*>(engine.Kind(ltCalendar));
  std::string error;
  EXPECT_FALSE(kind->SortByPoint(engine, error));
  EXPECT_EQ(error, "Sortierung erst nach Ende der Berechnung möglich");
  engine.RunToEnd();
  TEvent* conj = Matching(engine, 1, 6, 8).at(0);
  const int eventCount = static_cast<int>(Events(engine).size());
  ASSERT_TRUE(kind->SortByPoint(engine, error));
  TObjectList& list = engine.Result(ltCalendar);
  std::vector<int> rows;
  for (int i = 2; i < list.GetCount(); ++i)
    if (list.Get(i) == LineOf(engine, conj)) rows.push_back(i);
  EXPECT_EQ(rows.size(), 2u);
  // Sorting again does not add more lines.
  const int count = list.GetCount();
  ASSERT_TRUE(kind->SortByPoint(engine, error));
  EXPECT_EQ(list.GetCount(), count);
  EXPECT_EQ(static_cast<int>(Events(engine).size()), eventCount);
  // Released: computed again in time order.
  engine.InitListPeriod(ltCalendar, 1);
  Run(engine);
  EXPECT_EQ(static_cast<int>(Events(engine).size()), eventCount);
  EXPECT_EQ(engine.Result(ltCalendar).GetCount(), eventCount + 2);
}

// The aspect selection from its text, either case, and back.
TEST_F(CalendarListTest, AspectSelectionText)
{
  const std::vector<bool> sel = AspectsFromText("konj,OPP");
  int selected = 0;
  for (size_t k = 1; k < sel.size(); ++k) selected += sel[k];
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(AspectsFromText(AspectsToText(sel)), sel);
}
