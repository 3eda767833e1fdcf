#include "lists_fixture.h"

#include "core/format.h"
#include "core/markup.h"
#include "lists/progression_list.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ProgressionListTest : public ListsTest {
protected:
  TProgressionListSettings& Progressions() { return Settings().Main.Progressions; }

  void Run(TEventListEngine& engine, double radixJd)
  {
    engine.Radix = Radix(radixJd);
    engine.ListType = ltProgression;
    engine.InitListPeriod(ltProgression, 2);
    engine.RunListCalculation(0);
    engine.RunToEnd();
  }

  static std::vector<TEvent*> Events(TEventListEngine& engine)
  {
    std::vector<TEvent*> events;
    TObjectList& list = engine.Result(ltProgression);
    for (int i = 0; i < list.GetCount(); ++i)
      if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) events.push_back(e);
    return events;
  }

  static std::string LineOf(TEventListEngine& engine, const TEvent* e)
  {
    TObjectList& list = engine.Result(ltProgression);
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetObject(i) == e) return list.Get(i);
    return {};
  }
};

}  // namespace

// A birth on 1 March 2024: the progressed sky of a day after birth is that
// of a year of life, so the sky's events of March 2024 come decades later.
TEST_F(ProgressionListTest, StationAndNewMoonOfTheProgressedSky)
{
  const double birth = Jd(1, 3, 2024);
  struct Case {
    int Day, Month, Year;  // today, pinned
    int32_t Code;
    int Point1;
    double Expected;
    std::string Text;
  } cases[] = {
      {1, 1, 2055, ecStationRetrograde, 3, Jd(3, 2, 2056), "r "},
      {1, 1, 2033, -15, 1, Jd(16, 7, 2033), "\tNeu\t"},
  };
  Progressions().DaysBefore = 0;
  Progressions().DaysAfter = 730;
  Progressions().Stations = true;
  Progressions().Eclipses = true;
  for (const Case& c : cases) {
    PinToday(c.Day, c.Month, c.Year);
    TEventListEngine engine;
    Run(engine, birth);
    std::vector<TEvent*> found;
    for (TEvent* e : Events(engine))
      if (e->Code == c.Code && e->Point1 == c.Point1) found.push_back(e);
    ASSERT_EQ(found.size(), 1u) << c.Text;
    EXPECT_NEAR(found[0]->Time - c.Expected, 0, 1) << c.Text;
    EXPECT_NE(LineOf(engine, found[0]).find(c.Text), std::string::npos) << LineOf(engine, found[0]);
    // The sky event itself, mapped back.
    EXPECT_NEAR(RealMoment(birth, ProgressedMoment(birth, found[0]->Time, 1), 1), found[0]->Time, 1e-6);
  }
}

// A progressed planet that turns retrograde comes back direct, each once,
// with its mark.
TEST_F(ProgressionListTest, RetrogradeAndDirectStationsOfMercury)
{
  // Mercury turned direct on 25 April 2024 (progressed 55 days after the
  // birth, about 2078).
  PinToday(1, 1, 2055);
  Progressions().DaysBefore = 0;
  Progressions().DaysAfter = 365 * 30;
  Progressions().Stations = true;
  Progressions().Ingresses = true;
  TEventListEngine engine;
  Run(engine, Jd(1, 3, 2024));
  int retro = 0, direct = 0;
  for (TEvent* e : Events(engine)) {
    if (e->Point1 != 3) continue;
    retro += e->Code == ecStationRetrograde;
    direct += e->Code == ecStationDirect;
    if (e->Code == ecStationDirect) { EXPECT_NE(LineOf(engine, e).find("d "), std::string::npos); }
  }
  EXPECT_EQ(retro, 1);
  EXPECT_EQ(direct, 1);
}

// The steps of 61 days reach past the period's end: the progressed new moon
// of 16.07.2033 (the sky's new moon of 10.03.2024 09:00 UT, nine and three
// eighths days after the birth) is listed on the last day of a period of
// eleven days, and not when the period ends the day before.
TEST_F(ProgressionListTest, EventOfTheLastDayAndNotOfTheDayAfter)
{
  const double birth = Jd(1, 3, 2024);
  const double expected = birth + (Jd(10, 3, 2024, 9) - birth) * 365.25;
  Progressions().DaysBefore = 0;
  Progressions().Stations = false;
  Progressions().Ingresses = false;
  Progressions().Aspects = "";
  Progressions().Eclipses = true;
  struct Case {
    int After;
    size_t Lines;
  } cases[] = {{10, 1}, {9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.After);
    PinToday(6, 7, 2033);
    Progressions().DaysAfter = c.After;
    TEventListEngine engine;
    Run(engine, birth);
    std::vector<TEvent*> found = Events(engine);
    ASSERT_EQ(found.size(), c.Lines);
    if (c.Lines) {
      EXPECT_EQ(found[0]->Code, -15);
      EXPECT_NEAR(found[0]->Time - expected, 0, 1);
      EXPECT_NE(LineOf(engine, found[0]).find(DatumStr(4, Jd(16, 7, 2033))), std::string::npos);
    }
    EXPECT_EQ(engine.PeriodText, DatumStr(4, Jd(6, 7, 2033)) + "  -  " + DatumStr(4, Jd(6 + c.After, 7, 2033)));
  }
}
