// The direction page as the user opens it from "&Direktionsliste" over the
// chart of the 2024 March equinox: every line and every column of the list,
// against the passes worked out by hand. A degree direction moves every
// point by the same arc, the key times the years since the birth (of 365.25
// days), so each pass of a directed point over an aspect place of a radix
// point falls at an age read off the two longitudes.
#include "tests/lists/ausl_form_fixture.h"
#include "tests/markup_cells.h"
#include "tests/written_angles.h"

#include "calc/aspects.h"
#include "core/data_dirs.h"
#include "formula/sensitive_points.h"
#include "lists/direction_dialog.h"
#include "lists/direction_list.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The orbs of the shipped radix set (KLASSIK.INI) for two points of full
// weight, and the point weights of every shipped set (resources/orbs/SOURCE.md):
// the orb of a pair is the set's orb times both weights.
struct TShippedOrb {
  double Angle, Orb;
};
constexpr TShippedOrb kClassicOrbs[] = {{0, 10}, {90, 8},  {180, 10}, {120, 8},  {60, 6},   {30, 2},
                                        {150, 3}, {45, 2}, {135, 2},  {72, 1.5}, {144, 1.5}};
double ShippedWeight(int position)
{
  switch (position) {
  case 1: case 2: return 1.0;
  case 3: case 4: case 5: case 12: case 13: return 0.9;
  case 6: case 7: return 0.8;
  case 8: case 9: case 10: return 0.7;
  case 11: return 0.6;
  default: return 0.5;
  }
}

// The code of the set's plain aspect of an angle, and how the list shows it.
int32_t AspectCodeOf(double angle)
{
  for (int k = 1; k <= GetAspectCount(); ++k)
    if (GetAspectObject(k)->Angle == angle && GetAspectKind(k) == akNormal) return GetAspectObject(k)->Code;
  return -1;
}
std::string AspectText(int32_t code) { return "<A " + std::to_string(GetAspectSymbol(code)) + ">"; }

std::string YearsText(double years)
{
  char text[16];
  std::snprintf(text, sizeof text, "%.1fJ", years);
  return text;
}

// A point of the list: a planet-table position or a sensitive point.
struct TListPoint {
  int Code;            // the point code the list shows
  int Position;        // planet-table position, 0 for a sensitive point
  double Longitude;    // in the radix
  std::string Text;    // how the list names it
};

struct TPass {
  double Time;
  int Point1, Point2;
  int32_t Code;
  int Sense;  // 1 forward, -1 converse
  std::vector<std::string> Cells;
};

class DirectionPageTest : public AuslFormTest {
protected:
  static void WriteSensitivePoints(const std::string& ini)
  {
    QFile f(QString::fromStdString(DataFilePath(kParsIniId)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini.data(), static_cast<qint64>(ini.size()));
  }
  static std::vector<uint8_t> Positions(const std::vector<int>& positions)
  {
    std::vector<uint8_t> set(40, 0);
    for (int p : positions) set[static_cast<size_t>(p)] = 1;
    return set;
  }
  // The direction list with the settings as they stand: opened with
  // "&Direktionsliste" the first time, computed anew with "Optionen" after.
  TAuslForm* RunDirections(TAuslForm* form)
  {
    if (!form) {
      Main->Action("menDirektionsliste")->trigger();
      form = TAuslForm::Instance();
      if (!form) return nullptr;
    } else {
      form->sbOptionenClick();
    }
    Settle(form);
    return form;
  }
};

}  // namespace

// Each case opens the page with its settings and reads every line: the
// direction setting, the period, the column heading, and one line per pass
// with age, day, directed point with the kind, aspect, radix point, the
// directed point's place and, where the two points stand in an aspect in
// the radix, "W" with that aspect. The shipped set lists eleven aspects
// (the septiles, noviles and deciles have the orb 0) with the narrow orb of
// 0.75 degrees, since the biquintile stands six degrees from the quincunx;
// without the quincunx the list takes the wide orb of 1.5 degrees and steps
// twice as far. Two sensitive points take part as radix
// and as directed points, named by their first ten letters; a third, not
// selected, stays out. The light-axis arc is the degree direction at its own
// key of 7 1/12 degrees a year; there the semisquare has the orb 1, which
// the list treats as any orb but 0.
TEST_F(DirectionPageTest, EveryPassOfTheDirectedPointsWithItsColumns)
{
  struct TCase {
    const char* Name;
    int Stored;
    double Key;
    uint8_t Sense;
    std::vector<TShippedOrb> Orbs;  // changed in the set
    int DaysAfter;
    const char* Setting;
  } const cases[] = {
      {"forward, narrow orb", 9, 1, 0, {}, 4380, "Grad-Direktion  1°00' vorwärts"},
      {"both ways, wide orb", 9, 1, 2, {{150, 0}}, 4380, "Grad-Direktion  1°00' vor-/rückwärts"},
      {"light-axis arc converse", 23, 7.083333333, 1, {{45, 1}}, 1100, "Lichterachsenb. 7°5' rückwärts"},
  };
  WriteSensitivePoints("[sensitive Punkte]\r\nSonnensextil=*,SO+60\r\nMondplus15=*,MO+15\r\nAus=SO+100\r\n");
  const std::vector<int> radixPositions = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  const std::vector<int> runningPositions = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  TEventSettings& settings = Parameter()->Main.Events;
  settings.DirectionRadix = Positions(radixPositions);
  settings.DirectionRunning = Positions(runningPositions);
  settings.DirectionDaysBefore = 0;
  Parameter()->Main.FileList.DirectSensitiveRadix = true;
  Parameter()->Main.FileList.DirectSensitiveRunning = true;
  Dialogs->DialogHandlers["dlgDirektionsParameter"] = [](QObject*) { return static_cast<int>(mrOk); };
  OpenChart();
  TAuslForm* form = nullptr;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    settings.Direction = c.Stored;
    settings.DirectionDaysAfter = c.DaysAfter;
    Parameter()->Main.Entry.DegreeDirectionKey = c.Key;
    Parameter()->Main.FileList.DirectionSense = c.Sense;
    // The orbs as the orb dialog stores them in the radix set.
    std::vector<TShippedOrb> orbs(std::begin(kClassicOrbs), std::end(kClassicOrbs));
    for (const TShippedOrb& changed : c.Orbs)
      for (TShippedOrb& o : orbs)
        if (o.Angle == changed.Angle) o.Orb = changed.Orb;
    CAspekte* set = GlobalAspectSet();
    ASSERT_NE(set, nullptr);
    set->SelectGroup(agRadix);
    for (int k = 1; k <= set->Count(); ++k)
      for (const TShippedOrb& o : orbs)
        if (set->Aspect(k)->Angle == o.Angle && set->Aspect(k)->Kind == akNormal) set->SetAspectOrb(k, o.Orb);
    ASSERT_TRUE(set->SaveSetByName(set->CurrentSetName));
    form = RunDirections(form);
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(form->Engine.Running());
    THorBasis& radix = *form->Engine.Radix;
    const double birth = radix.GetBirthTime().GetJulianDay();

    // The points, the aspects and the passes, by hand.
    std::vector<TListPoint> radixPoints, running;
    for (int p : radixPositions)
      radixPoints.push_back({p, p, radix.PlanetLongitude(p), "<P " + std::to_string(p) + ">"});
    for (int p : runningPositions)
      running.push_back({p, p, radix.PlanetLongitude(p), "<P " + std::to_string(p) + ">"});
    const TListPoint sensitive[] = {{kFirstSensitiveCode, 0, radix.PlanetLongitude(1) + 60, "Sonnensext"},
                                    {kFirstSensitiveCode + 1, 0, radix.PlanetLongitude(2) + 15, "Mondplus15"}};
    for (const TListPoint& s : sensitive) {
      radixPoints.push_back(s);
      running.push_back(s);
    }
    std::vector<std::pair<double, int32_t>> aspects;
    for (const TShippedOrb& o : orbs)
      if (o.Orb != 0) aspects.emplace_back(o.Angle, AspectCodeOf(o.Angle));
    auto radixAspect = [&](const TListPoint& a, const TListPoint& b) -> int32_t {
      if (!a.Position || !b.Position || a.Position == b.Position) return 0;
      double apart = std::fabs(a.Longitude - b.Longitude);
      if (apart > 180) apart = 360 - apart;
      for (const TShippedOrb& o : orbs)
        if (std::fabs(apart - o.Angle) <= o.Orb * ShippedWeight(a.Position) * ShippedWeight(b.Position))
          return AspectCodeOf(o.Angle);
      return 0;
    };
    const double start = TodayJD();
    const double end = TodayJD() + c.DaysAfter + 1;
    const double first = (start - birth) / 365.25, last = (end - birth) / 365.25;
    std::vector<TPass> passes;
    bool repeat = false;
    for (int sense : {1, -1}) {
      if ((c.Sense == 0 && sense == -1) || (c.Sense == 1 && sense == 1)) continue;
      for (const TListPoint& r : radixPoints)
        for (const TListPoint& d : running)
          for (const auto& [angle, code] : aspects)
            for (int side : {1, -1}) {
              if (side == -1 && (angle == 0 || angle == 180)) continue;
              const double arc = sense * (r.Longitude + side * angle - d.Longitude);
              for (double years = (arc - 360 * std::floor(arc / 360)) / c.Key; years < last; years += 360 / c.Key) {
                if (years < first) continue;
                TPass pass{birth + years * 365.25, r.Code, d.Code, code, sense, {}};
                const int32_t w = radixAspect(r, d);
                repeat = repeat || w != 0;
                pass.Cells = {YearsText(years) + " ",
                              DayText(pass.Time) + " ",
                              "",
                              d.Text + " " + (c.Sense == 0 ? "" : sense == 1 ? "+" : "-") + "G",
                              AspectText(code),
                              r.Text + " ",
                              ZodiacText(d.Longitude + sense * years * c.Key) + (w ? ", " : ""),
                              w ? "W" + AspectText(w) : ""};
                passes.push_back(pass);
              }
            }
    }
    // By the hundredth of a day, then by the points and the aspect.
    std::stable_sort(passes.begin(), passes.end(), [](const TPass& a, const TPass& b) {
      const auto key = [](const TPass& p) {
        return std::make_tuple(std::llround(p.Time * 100), p.Point1 * 256 + p.Point2, p.Code);
      };
      return key(a) < key(b);
    });
    ASSERT_GT(passes.size(), 20u);

    const std::vector<std::string>& items = form->Model(ltDirection)->Items();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items.size(), passes.size() + 3);
    EXPECT_EQ(Cells(items[0]), (std::vector<std::string>{c.Setting, ""}));
    EXPECT_EQ(Cells(items[1]), (std::vector<std::string>{DayText(start) + "  -  " + DayText(end - 1), ""}));
    std::vector<std::string> heading = {"Alter ", "Datum", "Direktion", "Pos."};
    if (repeat) heading.push_back("Wdh.");
    heading.insert(heading.end(), {"", "", ""});
    EXPECT_EQ(Cells(items[2]), heading);
    for (size_t i = 0; i < passes.size() || i + 3 < items.size(); ++i) {
      const std::vector<std::string> shown = i + 3 < items.size() ? Cells(items[i + 3]) : std::vector<std::string>{};
      const std::vector<std::string> expected = i < passes.size() ? passes[i].Cells : std::vector<std::string>{};
      EXPECT_EQ(shown, expected) << "line " << i + 3;
    }
    EXPECT_EQ(form->Engine.PeriodText, DayText(start) + "  -  " + DayText(end - 1) + "\t" + c.Setting);
  }
}

// Solar and lunar arc move every point of the chart by one arc, so a
// sensitive point standing on the Sun (or the Moon) is directed with it: it
// meets every radix point in every aspect on the same day as the directed
// body, at the same place.
TEST_F(DirectionPageTest, ASensitivePointOnTheBodyMovesWithItsArc)
{
  struct TCase {
    const char* Name;
    int Stored;
    int Body;
    const char* Point;
    int DaysAfter;
  } const cases[] = {
      {"solar arc", 5, 1, "[sensitive Punkte]\r\nKopie=*,SO+0\r\n", 4380},
      {"lunar arc", 11, 2, "[sensitive Punkte]\r\nKopie=*,MO+0\r\n", 400},
  };
  TEventSettings& settings = Parameter()->Main.Events;
  settings.DirectionRadix = Positions({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  settings.DirectionDaysBefore = 0;
  Parameter()->Main.FileList.DirectSensitiveRadix = false;
  Parameter()->Main.FileList.DirectSensitiveRunning = true;
  Parameter()->Main.FileList.DirectionSense = 0;
  Dialogs->DialogHandlers["dlgDirektionsParameter"] = [](QObject*) { return static_cast<int>(mrOk); };
  OpenChart();
  TAuslForm* form = nullptr;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteSensitivePoints(c.Point);
    settings.Direction = c.Stored;
    settings.DirectionDaysAfter = c.DaysAfter;
    settings.DirectionRunning = Positions({c.Body});
    form = RunDirections(form);
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(form->Engine.Running());
    // Day, aspect, radix point and place of each pass, by the directed point.
    std::vector<std::vector<std::string>> body, copy;
    const std::string bodyText = "<P " + std::to_string(c.Body) + "> ";
    const std::vector<std::string>& items = form->Model(ltDirection)->Items();
    for (size_t i = 3; i < items.size(); ++i) {
      const std::vector<std::string> cells = Cells(items[i]);
      ASSERT_GE(cells.size(), 7u) << items[i];
      std::string place = cells[6];
      if (place.size() >= 2 && place.compare(place.size() - 2, 2, ", ") == 0) place.resize(place.size() - 2);
      const std::vector<std::string> pass = {cells[1], cells[4], cells[5], place};
      if (cells[3].rfind(bodyText, 0) == 0) body.push_back(pass);
      else if (cells[3].rfind("Kopie ", 0) == 0) copy.push_back(pass);
      else ADD_FAILURE() << "directed point " << cells[3];
    }
    EXPECT_GT(body.size(), 5u);
    std::sort(body.begin(), body.end());
    std::sort(copy.begin(), copy.end());
    EXPECT_EQ(copy, body);
  }
}

// The list computed with two sensitive points as radix and as directed
// points, then again after the user switches them off in the list's
// settings dialog, by unchecking both boxes or by moving every point back
// to the source list: the second run shows the first run's lines of the
// planets alone, no line of a sensitive point stays.
TEST_F(DirectionPageTest, SensitivePointsSwitchedOffLeaveNoLineOfTheirs)
{
  const std::vector<std::string> names = {"Sonnensext", "Mondplus15"};
  struct TCase {
    const char* Name;
    std::function<void(TdlgDirektionsParameter&)> SwitchOff;
  } const cases[] = {
      {"both boxes unchecked",
       [](TdlgDirektionsParameter& d) {
         QTest::mouseClick(d.ckSensPktRadix, Qt::LeftButton);
         QTest::mouseClick(d.ckSensPktLaufend, Qt::LeftButton);
       }},
      {"every point back to the source list",
       [](TdlgDirektionsParameter& d) { QTest::mouseClick(d.ExAllBtn, Qt::LeftButton); }},
  };
  WriteSensitivePoints("[sensitive Punkte]\r\nSonnensextil=*,SO+60\r\nMondplus15=*,MO+15\r\n");
  TEventSettings& settings = Parameter()->Main.Events;
  settings.Direction = 5;
  settings.DirectionDaysBefore = 0;
  settings.DirectionDaysAfter = 4380;
  Parameter()->Main.FileList.DirectionSense = 0;
  OpenChart();
  TAuslForm* form = nullptr;
  auto shown = [&] { return form->Model(ltDirection)->Items(); };
  auto namesSensitive = [&](const std::string& line) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return PlainText(line).find(name) != std::string::npos; });
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The first run: both boxes checked, both points in the target list.
    Dialogs->DialogHandlers["dlgDirektionsParameter"] = [](QObject* o) {
      auto& d = *qobject_cast<TdlgDirektionsParameter*>(o);
      d.show();
      d.tabBook->setCurrentIndex(2);
      for (int i = 0; i < d.SrcList->count(); ++i) d.SrcList->item(i)->setSelected(true);
      if (d.SrcList->count()) QTest::mouseClick(d.IncludeBtn, Qt::LeftButton);
      if (!d.ckSensPktRadix->isChecked()) QTest::mouseClick(d.ckSensPktRadix, Qt::LeftButton);
      if (!d.ckSensPktLaufend->isChecked()) QTest::mouseClick(d.ckSensPktLaufend, Qt::LeftButton);
      EXPECT_EQ(d.DstList->count(), 2);
      QTest::mouseClick(d.OKBtn, Qt::LeftButton);
      return static_cast<int>(mrOk);
    };
    form = RunDirections(form);
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(form->Engine.Running());
    const std::vector<std::string> first = shown();
    std::vector<std::string> planets;
    std::set<std::string> asRadix, asDirected;
    for (size_t i = 0; i < first.size(); ++i) {
      if (!namesSensitive(first[i])) {
        planets.push_back(first[i]);
        continue;
      }
      const std::vector<std::string> cells = Cells(first[i]);
      ASSERT_GE(cells.size(), 6u);
      for (const std::string& name : names) {
        if (cells[3].rfind(name, 0) == 0) asDirected.insert(name);
        if (cells[5].rfind(name, 0) == 0) asRadix.insert(name);
      }
    }
    EXPECT_EQ(asRadix.size(), 2u) << "both points as radix points in the first run";
    EXPECT_EQ(asDirected.size(), 2u) << "both points as directed points in the first run";
    ASSERT_GT(planets.size(), 10u);

    // The second run: switched off in the dialog.
    Dialogs->DialogHandlers["dlgDirektionsParameter"] = [&c](QObject* o) {
      auto& d = *qobject_cast<TdlgDirektionsParameter*>(o);
      d.show();
      d.tabBook->setCurrentIndex(2);
      c.SwitchOff(d);
      EXPECT_TRUE((!d.ckSensPktRadix->isChecked() && !d.ckSensPktLaufend->isChecked()) || d.DstList->count() == 0);
      QTest::mouseClick(d.OKBtn, Qt::LeftButton);
      return static_cast<int>(mrOk);
    };
    form = RunDirections(form);
    ASSERT_FALSE(form->Engine.Running());
    const std::vector<std::string> second = shown();
    for (const std::string& line : second) EXPECT_FALSE(namesSensitive(line)) << PlainText(line);
    EXPECT_EQ(second, planets);
  }
}
