#include "lists_fixture.h"

#include "core/astro_math.h"
#include "core/display_settings.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/settings_display.h"
#include "data/group_points.h"
#include "lists/rhythm_list.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

class RhythmListTest : public ListsTest {
protected:
  RhythmListTest()
  {
    // The rhythm unit, interval and direction live in the display settings.
    InstallDisplaySettingsHooks();
    Scope_.reset();
    Scope_.emplace();
    Display().RhythmUnit = 1;
    Display().RhythmNumber = 7;
    Display().RhythmSign = 1;
    Events().PlanetEvents = true;
    Events().GroupDestinyPoints = false;
    Events().AspectEvents = false;
    Events().AllPhases = false;
    RhythmRunSettings() = {};
    Settings().RhythmStartHouse = 1;
  }
  TDisplaySettings& Display() { return DisplayStateOf(Settings())->Display; }

  static constexpr double kBirth = 2447893.0 + 0.3;  // 1.1.1990, 19:12 UT

  std::vector<std::string> Run(TEventListEngine& engine, int before, int after)
  {
    Events().RhythmDaysBefore = before;
    Events().RhythmDaysAfter = after;
    engine.Radix = Radix(kBirth);
    engine.ListType = ltRhythm;
    engine.InitListPeriod(ltRhythm, 2);
    engine.RunListCalculation(0);
    engine.RunToEnd();
    return Lines(engine);
  }
  static std::vector<std::string> Lines(TEventListEngine& engine)
  {
    std::vector<std::string> lines;
    TObjectList& list = engine.Result(ltRhythm);
    for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
    return lines;
  }
  static std::vector<std::string> With(const std::vector<std::string>& lines, const std::string& text)
  {
    std::vector<std::string> found;
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) found.push_back(l);
    return found;
  }
  // The pieces of a line with tag kind k.
  static std::vector<std::string> Pieces(const std::string& line)
  {
    std::vector<std::string> pieces;
    for (size_t i = 0; i < line.size(); ++i) {
      TMarkupPiece p;
      if (static_cast<uint8_t>(line[i]) == kMarkupPiece && ReadMarkupPiece(line, i, p)) {
        pieces.push_back(line.substr(p.TextStart, p.TextLength));
        i = p.End - 1;
      }
    }
    return pieces;
  }
};

}  // namespace

TEST_F(RhythmListTest, HouseEntryAfterSevenYearsAndSettingsText)
{
  EXPECT_EQ(RhythmSettingsText(), "7 Jahre L");
  Display().RhythmNumber = 1;
  Display().RhythmUnit = 4;
  Display().RhythmSign = -1;
  EXPECT_EQ(RhythmSettingsText(), "1 Tag R");
  Display().RhythmNumber = 2.5;
  EXPECT_EQ(RhythmSettingsText(), "2.5 Tage R");
  Display().RhythmNumber = 7;
  Display().RhythmUnit = 1;
  Display().RhythmSign = 1;

  PinToday(1, 1, 1997);
  TEventListEngine engine;
  const auto lines = Run(engine, 5, 180);
  EXPECT_EQ(engine.State(ltRhythm).Step, 5113);
  const auto houses = With(lines, "Haus:\t");
  ASSERT_EQ(houses.size(), 1u);
  const std::string name = PlanetShort(59).substr(0, 3);
  EXPECT_NE(houses[0].find("Haus:\t" + name + "\t"), std::string::npos);
  const auto pieces = Pieces(houses[0]);
  ASSERT_GE(pieces.size(), 3u);
  const double jd = kBirth + 7 * 365.2425;
  EXPECT_EQ(pieces[0], DatumStr(4, jd));
  EXPECT_EQ(pieces[1], "7.0J");
  EXPECT_EQ(pieces[2], FormatZodiacPos(1, 1, engine.Radix->HouseCusp(2)));
  EXPECT_NE(lines[1].find("Datum/Alter"), std::string::npos);
}

TEST_F(RhythmListTest, ClockwiseRunsTheHousesBackward)
{
  Display().RhythmSign = -1;
  Display().RhythmUnit = 4;  // days: one house a week
  PinToday(1, 1, 1990);
  Events().PlanetEvents = false;
  TEventListEngine engine;
  const auto all = Run(engine, -1, 60);
  const auto houses = With(all, "Haus:\t");
  ASSERT_GE(houses.size(), 4u);
  const int codes[] = {69, 68, 13, 66};  // houses 12, 11, 10, 9
  for (int k = 0; k < 4; ++k) EXPECT_NE(houses[static_cast<size_t>(k)].find("Haus:\t" + PlanetShort(static_cast<PointCode>(codes[k])).substr(0, 3) + "\t"), std::string::npos) << k;
  // Units of days show the clock time of the event.
  const auto pieces = Pieces(houses[0]);
  ASSERT_GE(pieces.size(), 2u);
  const double jd = kBirth + 7;
  const double frac = (jd - 0.5) - std::floor(jd - 0.5);
  EXPECT_EQ(pieces[0], DatumStr(4, jd));
  EXPECT_EQ(pieces[1], FormatClockTime(frac * 24).substr(0, 5));
  EXPECT_EQ(pieces[1].find('J'), std::string::npos);
}

TEST_F(RhythmListTest, GroupPointsCycleThroughTheRecords)
{
  std::string error;
  ASSERT_TRUE(WriteGroupPoints(GroupPointFilePath(), {{10, "Erster"}, {100, "Zweiter"}, {250, "Dritter"}}, &error)) << error;
  Events().GroupDestinyPoints = true;
  Events().PlanetEvents = false;
  Display().RhythmUnit = 4;
  Display().RhythmNumber = 1;  // a round of twelve days
  PinToday(1, 1, 1990);
  TEventListEngine engine;
  const auto groups = With(Run(engine, 0, 30), "Grup:\t");
  ASSERT_GE(groups.size(), 6u);
  std::vector<std::string> names;
  for (const auto& g : groups)
    for (const char* n : {"Erster", "Zweiter", "Dritter"})
      if (g.find(std::string("Grup:\t") + n) != std::string::npos) names.push_back(n);
  ASSERT_EQ(names.size(), groups.size());
  const auto first = std::find(std::begin({"Erster", "Zweiter", "Dritter"}), std::end({"Erster", "Zweiter", "Dritter"}), names[0]);
  (void)first;
  for (size_t i = 1; i < names.size(); ++i) {
    const std::string expected = names[i - 1] == "Erster" ? "Zweiter" : names[i - 1] == "Zweiter" ? "Dritter" : "Erster";
    EXPECT_EQ(names[i], expected) << i;
  }

  // An empty file switches the source off.
  ASSERT_TRUE(WriteGroupPoints(GroupPointFilePath(), {}, &error));
  TEventListEngine empty;
  EXPECT_TRUE(With(Run(empty, 0, 30), "Grup:").empty());
}

TEST_F(RhythmListTest, RhythmicAspectsNeedAnOrb)
{
  Events().AspectEvents = true;
  Events().PlanetEvents = false;
  Display().RhythmUnit = 4;
  PinToday(1, 1, 1990);
  {
    TEventListEngine engine;
    EXPECT_FALSE(With(Run(engine, 0, 90), "rAsp: \t").empty());
  }
  CAspekte* set = GlobalAspectSet();
  ASSERT_NE(set, nullptr);
  set->SelectGroup(3);
  for (int i = 1; i <= set->Count(); ++i) set->SetAspectOrb(i, 0);
  TEventListEngine engine;
  EXPECT_TRUE(With(Run(engine, 0, 90), "rAsp:").empty());
}

TEST(RhythmFractions, EqualFractionsStayApart)
{
  struct Case {
    double In[3];
    double Out[3];
  } cases[] = {
      {{0.25, 0.25, 0.7}, {0.25 + 1e-9, 0.25, 0.7}},
      {{0.6, 0.1, 0.6 + 5e-11}, {0.6 - 1e-9, 0.1, 0.6 + 5e-11}},
      {{0.3, 0.30000001, 0.9}, {0.3, 0.30000001, 0.9}},
  };
  for (const Case& c : cases) {
    double f[3] = {c.In[0], c.In[1], c.In[2]};
    SeparateEqualFractions(f, 3);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(f[i], c.Out[i]) << c.In[0] << " " << i;
    EXPECT_NE(f[0], f[2]);
  }
}

// The units of a rhythm in days: the Gregorian year, its twelfth, the week,
// the day, hour, minute and second; no other unit.
TEST(RhythmUnits, EachUnitLastsItsCalendarLength)
{
  const double days[] = {0, 365.2425, 365.2425 / 12, 7, 1, 1.0 / 24, 1.0 / 1440, 1.0 / 86400, 0};
  for (int unit = 0; unit <= 8; ++unit) EXPECT_DOUBLE_EQ(RhythmUnitDays(unit), days[unit]) << unit;
}

// A partner of a planet line is marked by what ties it to the house entered:
// "d" when it stands in the house, "H" when it rules the sign on its cusp,
// "N" the next sign. One that only stands in the house is marked "d" alone.
TEST_F(RhythmListTest, APartnerStandingInTheHouseIsMarkedDAlone)
{
  Display().RhythmUnit = 4;
  Events().AllPhases = true;
  PinToday(1, 1, 1990);
  TEventListEngine engine;
  const auto planets = With(Run(engine, 0, 83), "Plan: \t");
  int alone = 0, ruling = 0;
  for (const std::string& line : planets)
    for (size_t at = line.find(static_cast<char>(kMarkupPoint), 8); at != std::string::npos;
         at = line.find(static_cast<char>(kMarkupPoint), at + 1)) {
      const std::string after = line.substr(at + 2, 5);
      alone += after.rfind(" d ", 0) == 0;
      ruling += after.rfind(" H", 0) == 0;
    }
  EXPECT_GT(alone, 0);
  EXPECT_GT(ruling, 0);
}

// A period of the birth day alone (no day before, none after) is the user's
// choice and stays, as does any other period of no length.
TEST_F(RhythmListTest, APeriodOfNoLengthStays)
{
  const struct {
    int before, after, keptBefore, keptAfter;
  } cases[] = {{0, 0, 0, 0}, {3, -3, 3, -3}};
  for (const auto& c : cases) {
    TEventListEngine engine;
    Run(engine, c.before, c.after);
    EXPECT_EQ(Events().RhythmDaysBefore, c.keptBefore) << c.before << " " << c.after;
    EXPECT_EQ(Events().RhythmDaysAfter, c.keptAfter) << c.before << " " << c.after;
  }
}

TEST_F(RhythmListTest, EveryPlanetOncePerHouse)
{
  Display().RhythmUnit = 4;
  Events().AllPhases = true;
  PinToday(1, 1, 1990);
  TEventListEngine engine;
  const auto lines = Run(engine, 0, 83);  // twelve houses of a week each
  const auto planets = With(lines, "Plan: \t");
  const auto houses = With(lines, "Haus:\t");
  ASSERT_EQ(houses.size(), 12u);
  // Each selected point but AC and MC in each house, once.
  std::map<std::string, int> count;
  for (const auto& p : planets) count[p.substr(p.find("Plan: \t") + 7, 2)]++;
  ASSERT_GE(count.size(), 8u);
  for (const auto& [point, n] : count) EXPECT_NEAR(n, 12, 1) << static_cast<int>(static_cast<uint8_t>(point[1]));
}

TEST_F(RhythmListTest, StoppedAndResumedGivesTheLinesOfAnUnbrokenRun)
{
  Display().RhythmUnit = 4;
  Events().AllPhases = true;
  Events().AspectEvents = true;
  PinToday(1, 1, 1990);
  TEventListEngine whole;
  const auto expected = Run(whole, 0, 200);

  TEventListEngine engine;
  engine.SliceMs = 0;
  Events().RhythmDaysBefore = 0;
  Events().RhythmDaysAfter = 200;
  engine.Radix = Radix(kBirth);
  engine.ListType = ltRhythm;
  engine.InitListPeriod(ltRhythm, 2);
  engine.RunListCalculation(0);
  engine.Tick();
  engine.Tick();
  engine.RunListCalculation(1);
  engine.Tick();
  ASSERT_FALSE(engine.Running());
  auto* kind = static_cast<TRhythmList*>(engine.Kind(ltRhythm));
  EXPECT_NE(kind->List(), nullptr);
  EXPECT_LT(engine.State(ltRhythm).Current, engine.State(ltRhythm).End);
  engine.RunListCalculation(0);
  engine.RunToEnd();
  EXPECT_EQ(Lines(engine), expected);
  // A complete run frees the list object.
  EXPECT_EQ(kind->List(), nullptr);
}

TEST_F(RhythmListTest, MundaneRhythmRunsThroughEqualSectors)
{
  RhythmRunSettings().Kind = 18;
  Display().RhythmUnit = 4;
  Events().PlanetEvents = false;
  PinToday(1, 1, 1990);
  TEventListEngine engine;
  const auto houses = With(Run(engine, 0, 90), "Haus:\t");
  ASSERT_GE(houses.size(), 10u);
  std::vector<std::string> sectors;
  for (int k = 0; k < 12; ++k) sectors.push_back(FormatZodiacPos(1, 1, k * 30.0));
  for (const auto& h : houses) {
    const auto pieces = Pieces(h);
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_NE(std::find(sectors.begin(), sectors.end(), pieces[2]), sectors.end()) << pieces[2];
  }
  RhythmRunSettings() = {};
}

// One week a house: the house entries of the weeks before the birth come at
// ages of -21, -14 and -7 days. An age that rounds to zero reads as the age
// zero does, "0.0J", before the birth as after it.
TEST_F(RhythmListTest, AgesBeforeTheBirthThatRoundToZeroReadAsZero)
{
  Display().RhythmUnit = 3;
  Display().RhythmNumber = 1;
  Events().PlanetEvents = false;
  PinToday(1, 1, 1990);
  TEventListEngine engine;
  const auto houses = With(Run(engine, 25, 10), "Haus:\t");
  struct Case {
    double Days;  // from the birth
    std::string Age;
  } cases[] = {{-21, "-0.1J"}, {-14, "0.0J"}, {-7, "0.0J"}, {0, "0.0J"}, {7, "0.0J"}};
  ASSERT_EQ(houses.size(), std::size(cases));
  for (size_t i = 0; i < houses.size(); ++i) {
    const auto pieces = Pieces(houses[i]);
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], DatumStr(4, std::floor(kBirth + cases[i].Days - 0.5) + 0.5)) << i;
    EXPECT_EQ(pieces[1], cases[i].Age) << i;
  }
}

namespace {

constexpr double kRhythmYear = 365.2425;

// A planet event the rhythm list should give: the point's code and the
// moment the rhythm point passes the point's share of its house.
struct TExpectedPass {
  int Code;
  double Jd;
};

// Every pass of the selected points (AC and MC aside) in the period, for a
// rhythm of seven years a house: the rhythm point passes a point in every
// house at the share of the house that the point has behind it in its own
// house, seen in the direction of the rhythm: 7 (n + f) years after the
// birth. A house is entered counter-clockwise from cusp h, clockwise from
// cusp h + 1.
std::vector<TExpectedPass> ExpectedPasses(THorBasis& radix, int direction, double start, double end)
{
  const double birth = radix.GetTime().GetJulianDay();
  std::vector<TExpectedPass> passes;
  for (int i = 1; i <= 39; ++i) {
    CPlanBasis* p = radix.PlanetObject(i);
    if (i == 12 || i == 13 || p == nullptr || !p->IsAvailable() || p->IsTimePoint()) continue;
    const double x = radix.PlanetLongitude(i);
    int h = 1;
    for (int k = 1; k <= 12; ++k) {
      const double from = radix.HouseCusp(k);
      const double width = Norm360(radix.HouseCusp(k % 12 + 1) - from);
      if (Norm360(x - from) < width) h = k;
    }
    const double entry = radix.HouseCusp(h % 12 + 1);
    const double width = Norm360(entry - radix.HouseCusp(h));
    const double toEntry = Norm360(entry - x) / width;
    const double f = direction > 0 ? 1 - toEntry : toEntry;
    for (int n = -12; n < 240; ++n) {
      const double jd = birth + 7 * (n + f) * kRhythmYear;
      if (jd >= start && jd < end) passes.push_back({p->GetCode(), jd});
    }
  }
  return passes;
}

}  // namespace

// Both directions pass every point once in every house: over a whole round
// of twelve houses and over forty years, each point's lines are those of
// its passes, on their days.
TEST_F(RhythmListTest, BothDirectionsPassEveryPointOncePerHouse)
{
  Display().Chart1Points.assign(40, 1);
  Events().AllPhases = true;
  struct TPeriod {
    const char* Label;
    int Day, Month, Year;  // today
    int Before, After;
  };
  // Periods that begin after the birth: points on a cusp are passed when
  // the rhythm point enters a house, at the birth among others.
  const TPeriod periods[] = {
      {"a whole round", 1, 7, 1990, 0, static_cast<int>(84 * kRhythmYear)},
      {"1990 to 2030", 1, 3, 1990, 0, static_cast<int>(Jd(31, 12, 2030) - Jd(1, 3, 1990))},
  };
  for (const int direction : {1, -1})
    for (const TPeriod& period : periods) {
      SCOPED_TRACE(std::string(period.Label) + (direction > 0 ? " L" : " R"));
      Display().RhythmSign = direction;
      PinToday(period.Day, period.Month, period.Year);
      TEventListEngine engine;
      const auto lines = Run(engine, period.Before, period.After);
      const TListState& state = engine.State(ltRhythm);
      const std::vector<TExpectedPass> expected = ExpectedPasses(*engine.Radix, direction, state.Start, state.End);
      std::map<int, int> wanted;
      for (const TExpectedPass& e : expected) {
        ++wanted[e.Code];
        // A pass on the edge of the period would make the count depend on
        // the hour the list starts.
        ASSERT_GT(e.Jd - state.Start, 1) << e.Code;
        ASSERT_GT(state.End - e.Jd, 1) << e.Code;
      }
      ASSERT_GE(wanted.size(), 12u);
      std::map<int, int> listed;
      for (const auto& line : With(lines, "Plan: \t")) {
        const int code = static_cast<uint8_t>(line[line.find("Plan: \t") + 8]);
        ++listed[code];
        const std::string date = Pieces(line).at(0);
        bool onItsDay = false;
        for (const TExpectedPass& e : expected)
          if (e.Code == code && std::fabs(e.Jd - Jd(std::stoi(date.substr(0, 2)), std::stoi(date.substr(3, 2)),
                                                    std::stoi(date.substr(6, 4)))) < 1.01)
            onItsDay = true;
        EXPECT_TRUE(onItsDay) << code << " " << date;
      }
      EXPECT_EQ(listed, wanted);
      size_t houses = 0;
      for (int n = 1; n <= 13; ++n) {
        const double entry = kBirth + 7 * n * kRhythmYear;
        if (entry >= state.Start && entry < state.End) ++houses;
      }
      EXPECT_EQ(With(lines, "Haus:\t").size(), houses);
    }
}

// At 75 degrees north Placidus has no cusps for the birth of 1.1.1990: the
// rhythm point has no houses to run through, and the list holds its period
// and heading alone instead of events dated seventy years before the birth.
TEST_F(RhythmListTest, AChartWithoutCuspsListsNothing)
{
  PinToday(1, 1, 1997);
  Events().RhythmDaysBefore = 5;
  Events().RhythmDaysAfter = 3650;
  TEventListEngine engine;
  engine.Radix = Radix(kBirth);
  engine.Radix->GetOrt().SetLatitude(75);
  engine.Radix->HouseCusp(1);
  ASSERT_FALSE(engine.Radix->Houses().HasCusps());
  engine.ListType = ltRhythm;
  engine.InitListPeriod(ltRhythm, 2);
  engine.RunListCalculation(0);
  engine.RunToEnd();
  const auto lines = Lines(engine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(DatumStr(4, TodayJD() - 5)), std::string::npos);
  EXPECT_NE(lines[1].find("Datum/Alter"), std::string::npos);
  EXPECT_TRUE(engine.State(ltRhythm).Finished());

  // Back at 52.5 degrees the same chart has its houses and its events again.
  engine.Radix->GetOrt().SetLatitude(52.5);
  engine.InitListPeriod(ltRhythm, 2);
  engine.RunListCalculation(0);
  engine.RunToEnd();
  EXPECT_FALSE(With(Lines(engine), "Haus:\t").empty());
}
