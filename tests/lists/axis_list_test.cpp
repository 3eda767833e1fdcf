#include "lists_fixture.h"

#include "core/format.h"
#include "core/parameter.h"
#include "calc/astro/house_systems.h"
#include "lists/axis_list.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

int AspectIndex(const std::string& abbrev)
{
  for (int k = 1; k <= GetAspectCount(); ++k)
    if (GetAspectAbbrev(k) == abbrev) return k;
  return -1;
}

class AxisListTest : public ListsTest {
protected:
  AxisListTest()
  {
    Settings().ClockPlace.SetLongitude(13.4);
    Settings().ClockPlace.SetLatitude(52 + 31 / 60.0);
    Settings().Main.Clock.ZoneOffset = -2;
    TAxisContactSettings& a = Settings().Main.AxisContacts;
    a.Date = 0;
    a.StartHour = 0;
    a.StopHour = 24;
    a.AcMc = true;
    a.DcIc = false;
    a.Houses = false;
    a.SignChanges = false;
    a.Aspects = "Konj,Opp,Quad";
    PinToday(21, 6, 2024);
  }
  TAxisContactSettings& Axes() { return Settings().Main.AxisContacts; }

  void Run(TEventListEngine& engine)
  {
    engine.ListType = ltAxes;
    engine.InitListPeriod(ltAxes, 2);
    engine.RunListCalculation(0);
    engine.RunToEnd();
  }
  static std::vector<TEvent*> Events(TEventListEngine& engine)
  {
    std::vector<TEvent*> events;
    TObjectList& list = engine.Result(ltAxes);
    for (int i = 0; i < list.GetCount(); ++i)
      if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) events.push_back(e);
    return events;
  }
  // Local clock hours of the contacts of an axis with a planet.
  static std::vector<double> LocalHours(TEventListEngine& engine, int axis, int planet, int32_t code)
  {
    std::vector<double> hours;
    for (TEvent* e : Events(engine))
      if (e->Point1 == axis && e->Point2 == planet && e->Code == code)
        hours.push_back((e->Time - Jd(21, 6, 2024)) * 24 + 2);
    return hours;
  }
};

}  // namespace

// Berlin on the summer solstice of 2024: the Sun rises and culminates.
TEST_F(AxisListTest, SunOnTheAxesAtBerlin)
{
  TEventListEngine engine;
  Run(engine);
  const std::vector<double> mc = LocalHours(engine, 13, 1, AspectIndex("Konj"));
  const std::vector<double> ac = LocalHours(engine, 12, 1, AspectIndex("Konj"));
  ASSERT_EQ(mc.size(), 1u);
  ASSERT_EQ(ac.size(), 1u);
  EXPECT_NEAR(mc[0] * 3600, (13 * 60 + 8) * 60 + 17, 30);
  EXPECT_NEAR(ac[0] * 3600, (4 * 60 + 50) * 60 + 30, 30);
  EXPECT_NE(engine.Result(ltAxes).Get(0).find(DatumStr(4, Jd(21, 6, 2024))), std::string::npos);
}

TEST_F(AxisListTest, StepsAndMargins)
{
  double day = 0, start = 0, end = 0, step = 0;
  struct Case {
    double From, To, Minutes;
  } cases[] = {{0, 24, 28.8}, {12, 12 + 10 / 60.0, 15}};
  for (const Case& c : cases) {
    Axes().StartHour = c.From;
    Axes().StopHour = c.To;
    TAxisList::PeriodOf(day, start, end, step);
    EXPECT_NEAR(step * 1440, c.Minutes, 1e-9);
  }
  // Two hours around noon: the Sun's culmination at 13:08 is outside, the
  // margins do not list it.
  Axes().StartHour = 10;
  Axes().StopHour = 12;
  TEventListEngine engine;
  Run(engine);
  for (TEvent* e : Events(engine)) {
    const double local = (e->Time - Jd(21, 6, 2024)) * 24 + 2;
    EXPECT_GE(local, 9 - 1e-6);
    EXPECT_LE(local, 14 + 1e-6);
  }
}

// With DC and IC on, an opposition to the AC is not listed again as a
// conjunction with the DC.
TEST_F(AxisListTest, OppositeAxesDoNotRepeatAContact)
{
  Axes().DcIc = true;
  TEventListEngine engine;
  Run(engine);
  EXPECT_EQ(LocalHours(engine, 12, 1, AspectIndex("Opp")).size(), 1u);  // Sun opposite AC at sunset
  EXPECT_TRUE(LocalHours(engine, 40, 1, AspectIndex("Konj")).empty());
  EXPECT_TRUE(LocalHours(engine, 41, 1, AspectIndex("Konj")).empty());
}

// Cusps 1 and 7 join the contacts where the house system does not put cusp
// 1 on the AC (Meridian houses); with Placidus they are the axes and are not
// listed apart. Cusp 10 stays the MC in both.
TEST_F(AxisListTest, CuspsOffTheAxesAreContactsOfTheirOwn)
{
  Axes().Houses = true;
  Axes().SignChanges = true;
  Axes().AspectPlanets.assign(40, 0);
  Axes().AspectPlanets[1] = 1;
  const int conjunction = AspectIndex("Konj");
  struct Case {
    uint8_t System;
    bool Listed;
  } cases[] = {{hsMeridian, true}, {hsPlacidus, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.System));
    Settings().Main.Clock.HouseSystem = c.System;
    TEventListEngine engine;
    Run(engine);
    bool h1 = false, h7 = false, h10 = false, h1Sign = false;
    for (TEvent* e : Events(engine)) {
      h1 = h1 || (e->Point1 == 58 && e->Code == conjunction && e->Point2 == 1);
      h7 = h7 || (e->Point1 == 64 && e->Point2 == 1);
      h10 = h10 || e->Point1 == 67;
      h1Sign = h1Sign || (e->Point1 == 58 && e->Code == ecSignForward);
    }
    EXPECT_EQ(h1, c.Listed);
    EXPECT_EQ(h7, c.Listed);
    EXPECT_EQ(h1Sign, c.Listed);
    EXPECT_FALSE(h10);
  }
}
