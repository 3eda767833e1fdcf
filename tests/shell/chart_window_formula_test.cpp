// Formulas the user gives the chart window: the answer to the drag prompt,
// the rhythm and point fields, the start of the equal houses and the stored
// point formula. One that cannot be evaluated is shown in its own words, and
// the window goes on as before the input.
#include "calc/astro/ephemeris.h"
#include "calc/horoscope.h"
#include "core/astro_math.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/tab_list.h"
#include "shell/planet_menu_dialog.h"
#include "shell/planet_selection_dialog.h"
#include "tests/calc/astro/reference_positions.h"
#include "tests/formula/pass_scan.h"
#include "tests/shell/chart_window_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QTableWidget>
#include <QPointer>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

namespace {

struct TFailing {
  const char* Formula;
  const char* Message;
};

// Formulas that compile and fail while they are evaluated, as a user types
// them: a horoscope the window does not give, a derived horoscope, a memory
// cell that does not exist.
const TFailing kFailing[] = {
    {"MO.B", "Fehler 15 beim Berechnen der Formel"},
    {"SO.TRANSIT", "Fehler 14 beim Berechnen der Formel"},
    {"M[600]", "Fehler beim Berechnen der Formel"},
};

// Numbers that leave the doubles, and memory cells outside the memory.
const TFailing kOutOfRange[] = {
    {"1e308 * 1e308", "Fehler beim Berechnen der Formel"},
    {"-1e308 - 1e308", "Fehler beim Berechnen der Formel"},
    {"M[99999]", "Fehler beim Berechnen der Formel"},
    {"M[-1]", "Fehler beim Berechnen der Formel"},
    {"M[1e10] + 1", "Fehler beim Berechnen der Formel"},
};

QLineEdit* Edit(TGrafForm* chart, const char* name) { return dynamic_cast<QLineEdit*>(chart->MethodField(name)); }

class ChartFormulaTest : public ChartMouseTest {
protected:
  // Types the text into the field and takes it with Enter, as a user does.
  static void Type(QLineEdit* field, const std::string& text)
  {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(text));
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
  }
  // The messages shown since the last call.
  std::vector<std::string> NewMessages()
  {
    std::vector<std::string> texts;
    for (size_t i = Seen_; i < Dialogs->Messages.size(); ++i) texts.push_back(Dialogs->Messages[i].Message);
    Seen_ = Dialogs->Messages.size();
    return texts;
  }
  void Drag(TGrafForm* chart, int position, int ring)
  {
    const QPoint from = SymbolPoint(chart, position, ring);
    ASSERT_GE(from.x(), 0);
    QWidget* box = chart->PaintBox();
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    QTest::mouseMove(box, Turned(chart, from, -4));
    QTest::mouseMove(box, Turned(chart, from, -8));
    QTest::mouseRelease(box, Qt::LeftButton, {}, Turned(chart, from, -8));
    QApplication::processEvents();
  }

private:
  size_t Seen_ = 0;
};

}  // namespace

TEST_F(ChartFormulaTest, ADragAnsweredWithAFormulaThatFailsIsReportedAndMovesNothing)
{
  // The event time moves the transit's Moon, the birth time the radix's.
  for (const int method : {2, 1}) {
    TGrafForm* chart = PairWithTransit();
    ASSERT_EQ(chart->HoroscopeCount(), 2);
    if (method == 1) chart->MethodeClick(1);
    const int ring = method == 2 ? 2 : 1;
    QPointer<TGrafForm> alive(chart);
    THorBasis* radix = chart->GetChartHoroscope(0);
    THorBasis* transit = chart->GetChartHoroscope(1);
    const double event = transit->GetTime().GetJulianDay();
    const double birth = radix->GetBirthTime().GetJulianDay();
    const double clock = Parameter()->ClockTime.GetJulianDay();
    const QImage picture = chart->Picture().copy();
    for (const TFailing& c : kFailing) {
      std::string prompt;
      AnswerPrompt(c.Formula, &prompt);
      Drag(chart, 2, ring);
      Save(chart->Picture(), "chart_after_failed_drag.png");
      EXPECT_TRUE(chart->Picture() == picture) << c.Formula << ": the chart as before, no grey copy left";
      ASSERT_TRUE(alive) << c.Formula;
      EXPECT_EQ(prompt, method == 2 ? "Methode \"Ereignis\"; setze Mo.C auf :" : "Methode \"Korrektur\"; setze Mo auf :");
      EXPECT_EQ(NewMessages(), std::vector<std::string>{c.Message}) << c.Formula;
      EXPECT_EQ(transit->GetTime().GetJulianDay(), event) << c.Formula;
      EXPECT_EQ(radix->GetBirthTime().GetJulianDay(), birth) << c.Formula;
      EXPECT_EQ(Parameter()->ClockTime.GetJulianDay(), clock) << c.Formula;
      EXPECT_FALSE(chart->HitList().Dragging);
    }
    // The window still drags: a place the Moon reaches moves the time.
    THorBasis* moved = chart->GetChartHoroscope(ring - 1);
    const double target = std::fmod(moved->PlanetLongitude(2) + 10, 360);
    AnswerPrompt(FormatZodiacPos(1, 0, target));
    Drag(chart, 2, ring);
    EXPECT_TRUE(NewMessages().empty());
    EXPECT_NEAR(std::remainder(moved->PlanetLongitude(2) - target, 360.0), 0, 0.02) << method;
    chart->close();
    QApplication::processEvents();
  }
}

TEST_F(ChartFormulaTest, TheRhythmPointFieldReportsAFailingFormulaAndShowsThePointAgain)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->MethodeClick(4);
  QLineEdit* field = Edit(chart, "edPunktRh");
  const QString shown = field->text();
  ASSERT_FALSE(shown.isEmpty());
  const double clock = Parameter()->ClockTime.GetJulianDay();
  for (const TFailing& c : kFailing) {
    Type(field, c.Formula);
    EXPECT_EQ(NewMessages(), std::vector<std::string>{c.Message}) << c.Formula;
    EXPECT_EQ(field->text(), shown) << c.Formula;
    EXPECT_EQ(Parameter()->ClockTime.GetJulianDay(), clock) << c.Formula;
  }
}

TEST_F(ChartFormulaTest, ThePointFieldsReportAFailingFormulaAndKeepTheStoredOne)
{
  struct TPage {
    int Method;
    bool Pair;
    const char* Field;
  };
  const TPage pages[] = {{5, false, "edPunktHS"}, {6, false, "edPunktPA"}, {6, true, "edPunktPA7"}};
  for (const TPage& page : pages) {
    Display().Method = 0;
    Display().Function = 0;
    Parameter()->Main.Midpoints.Formula = "Ma";
    Parameter()->Main.Midpoints.FormulaValue = 123.0;
    TGrafForm* chart = Open(Person("Anna", "Muster"));
    ASSERT_NE(chart, nullptr);
    if (page.Pair) chart->DerivedButton(10)->click();
    chart->MethodeClick(page.Method);
    QLineEdit* field = Edit(chart, page.Field);
    ASSERT_TRUE(field->isVisibleTo(chart)) << page.Field;
    std::vector<TFailing> cases(std::begin(kFailing), std::end(kFailing));
    cases.insert(cases.end(), std::begin(kOutOfRange), std::end(kOutOfRange));
    for (const TFailing& c : cases) {
      Type(field, c.Formula);
      EXPECT_EQ(NewMessages(), std::vector<std::string>{c.Message}) << page.Field << " " << c.Formula;
      EXPECT_EQ(Parameter()->Main.Midpoints.Formula, "Ma") << c.Formula;
      ASSERT_TRUE(Parameter()->Main.Midpoints.FormulaValue);
      EXPECT_EQ(*Parameter()->Main.Midpoints.FormulaValue, 123.0) << c.Formula;
      EXPECT_EQ(field->text(), "Ma") << c.Formula;
    }
    chart->close();
    QApplication::processEvents();
  }
}

TEST_F(ChartFormulaTest, TheEqualHousesStartReportsAFailingFormulaAndKeepsTheHouses)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  THorBasis* h = chart->GetChartHoroscope(0);
  const std::string stored = Parameter()->Main.Entry.EqualAscendant;
  const double cusp = h->HouseCusp(1);
  for (const TFailing& c : kFailing) {
    AnswerPrompt(c.Formula);
    chart->menEqualDefClick(0);
    EXPECT_EQ(NewMessages(), std::vector<std::string>{c.Message}) << c.Formula;
    EXPECT_EQ(h->GetHouseSystem(), 1) << c.Formula;
    EXPECT_EQ(h->HouseCusp(1), cusp) << c.Formula;
    EXPECT_EQ(Parameter()->Main.Entry.EqualAscendant, stored) << c.Formula;
  }
}

TEST_F(ChartFormulaTest, AStoredPointFormulaThatNoLongerFitsIsReportedOnceAndDrawsNoPoint)
{
  // Taken in a pair, where horoscope A exists ...
  Display().Method = 0;
  Display().Function = 0;
  Parameter()->Main.Midpoints.FormulaValue.reset();
  TGrafForm* pair = Open(Person("Anna", "Muster"));
  ASSERT_NE(pair, nullptr);
  pair->DerivedButton(10)->click();
  pair->MethodeClick(5);
  Type(Edit(pair, "edPunktHS"), "MO.A");
  ASSERT_EQ(Parameter()->Main.Midpoints.Formula, "MO.A");
  pair->close();
  QApplication::processEvents();
  EXPECT_TRUE(NewMessages().empty());

  // ... and drawn for one horoscope, with the value not yet known.
  Display().Method = 0;
  Display().Function = 0;
  Parameter()->Main.Midpoints.FormulaValue.reset();
  TGrafForm* chart = Open(Person("Berta", "Beispiel"));
  ASSERT_NE(chart, nullptr);
  chart->ChooseFunction(2);
  QApplication::processEvents();
  EXPECT_EQ(NewMessages(), std::vector<std::string>{"Fehler 15 beim Berechnen der Formel"});
  EXPECT_FALSE(Parameter()->Main.Midpoints.FormulaValue);
  EXPECT_EQ(chart->MethodNotebook()->currentIndex(), 5);
  // Later drawings say it no more.
  chart->DrawChart();
  chart->resize(chart->size() + QSize(20, 20));
  QApplication::processEvents();
  EXPECT_TRUE(NewMessages().empty());
}

TEST_F(ChartFormulaTest, TheLongitudeSuffixReadsTheLongitude)
{
  // Mars at a moment of the independent reference positions.
  std::optional<TReferencePosition> mars;
  for (const TReferencePosition& r : LoadReferencePositions())
    if (r.frame == 'G' && r.code == 5 && r.jdTT > 2446000 && r.jdTT < 2447000) mars = r;
  ASSERT_TRUE(mars);
  Display().Method = 0;
  Display().Function = 0;
  Parameter()->Main.Midpoints.Formula = "So";
  auto h = Person("Anna", "Muster");
  // The reference is in terrestrial time, 55 seconds ahead of universal time then.
  h->GetTime().SetJulianDay(mars->jdTT - 55.0 / 86400);
  TGrafForm* chart = Open(std::move(h));
  ASSERT_NE(chart, nullptr);
  chart->MethodeClick(5);
  for (const char* formula : {"MA.laenge", "ma.Laenge"}) {
    Parameter()->Main.Midpoints.Formula = "So";
    Type(Edit(chart, "edPunktHS"), formula);
    ASSERT_EQ(Parameter()->Main.Midpoints.Formula, formula);
    ASSERT_TRUE(Parameter()->Main.Midpoints.FormulaValue);
    EXPECT_NEAR(*Parameter()->Main.Midpoints.FormulaValue, mars->longitude, 0.005) << formula;
  }
}

TEST_F(ChartFormulaTest, ATimeSearchThatLeavesTheEphemerisEndsWhereItBegan)
{
  TGrafForm* chart = PairWithTransit();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  // The event time some decades before the outer planets' ephemeris ends
  // (14 January 2954), typed into the page's date field.
  QLineEdit* date = Edit(chart, "edDatum0");
  Type(date, "1.1.2940");
  THorBasis* transit = chart->GetChartHoroscope(1);
  const double event = transit->GetTime().GetJulianDay();
  ASSERT_NEAR(event, 2794872.5, 1.0) << "1 January 2940";
  const double clock = Parameter()->ClockTime.GetJulianDay();
  // The radix Moon does not follow the event time: the search widens its
  // steps to a century and beyond the ephemeris.
  AnswerPrompt("Mo+90");
  Dialogs->Answers = {mrOk};
  Drag(chart, 2, 1);
  EXPECT_EQ(NewMessages(), std::vector<std::string>{"Mo kann nicht auf Mo+90 geschoben werden (Methode Ereignis!)"});
  EXPECT_EQ(Parameter()->ClockTime.GetJulianDay(), clock);
  EXPECT_NEAR(transit->GetTime().GetJulianDay(), event, 1e-6);
  EXPECT_TRUE(std::isfinite(transit->PlanetLongitude(5)));
}

TEST_F(ChartFormulaTest, AFormulaPointThatOverflowsIsNoPointOfTheList)
{
  struct TCase {
    const char* Formula;
    bool Listed;
  };
  for (const TCase c : {TCase{"So + 10", true}, TCase{"1e308 * 1e308", false}, TCase{"MO.B", false}}) {
    // The first formula point (code 71, pool entry 57) put into the first
    // row of the planet menu, its formula typed into the formula page ...
    Dialogs->DialogHandlers["TdlgPlanetenmenu"] = [&c](QObject* o) {
      auto& d = *qobject_cast<TdlgPlanetenmenu*>(o);
      if (!d.PoolInUse(57)) {
        d.sgVarFaktoren->item(0, 0)->setText("57");
        d.sgVarFaktorenClick();
      }
      d.sgFormeln->item(0, 1)->setText(c.Formula);
      d.sgFormelnClick();
      d.btOkClick();
      return d.result();
    };
    Main->Action("menPlanetenAuswahl")->trigger();
    ASSERT_EQ(Parameter()->PlanetTable[14], 71);
    ASSERT_EQ(Display().Formulas[0], c.Formula);
    // ... and switched on in a chart's point selection.
    TGrafForm* chooser = Open(Person("Anna", "Muster"));
    ASSERT_NE(chooser, nullptr);
    Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [](QObject* o) {
      auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
      if (!d.Toggle(14)->isChecked()) d.Toggle(14)->click();
      d.btOkClick();
      return d.result();
    };
    chooser->findChild<QToolButton*>("sbPlaneten")->click();
    chooser->close();
    QApplication::processEvents();

    TGrafForm* chart = Open(Person("Anna", "Muster"));
    ASSERT_NE(chart, nullptr);
    const std::vector<int> listed = ListedPoints(*chart);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 71), c.Listed ? 1 : 0) << c.Formula;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 1), 1) << "the other points stand";
    if (c.Listed) {
      THorBasis* h = chart->GetChartHoroscope(0);
      EXPECT_NEAR(std::remainder(h->PlanetLongitude(14) - h->PlanetLongitude(1) - 10, 360.0), 0, 1e-9);
    }
    chart->close();
    QApplication::processEvents();
  }
}

namespace {

double Longitude(int planet, double jd)
{
  double lon = 0, speed = 0, lat = 0, distance = 0;
  EXPECT_EQ(CalcPlanet(planet, kMoonMotion, jd, lon, speed, lat, distance), 0);
  return lon;
}

// The first moment after jd at which the planet turns back, by days,
// halved to a second (from its longitudes).
double NextStation(int planet, double jd)
{
  const auto forward = [planet](double t) {
    return NormRange(Longitude(planet, t + 1e-3) - Longitude(planet, t), -180, 180) > 0;
  };
  const bool first = forward(jd);
  double b = jd + 1;
  while (forward(b) == first) b += 1;
  double lo = b - 1;
  while (b - lo > 1e-5) {
    const double m = (lo + b) / 2;
    (forward(m) == first ? lo : b) = m;
  }
  return lo;
}

// The calendar date (Gregorian) of a Julian day, as d.m.yyyy with the day
// padded to two places: the textbook conversion.
std::string CalendarDate(double jd)
{
  const double z = std::floor(jd + 0.5);
  const double alpha = std::floor((z - 1867216.25) / 36524.25);
  const double a = z + 1 + alpha - std::floor(alpha / 4);
  const double b = a + 1524;
  const double c = std::floor((b - 122.1) / 365.25);
  const double d = std::floor(365.25 * c);
  const double e = std::floor((b - d) / 30.6001);
  const int day = static_cast<int>(b - d - std::floor(30.6001 * e));
  const int month = static_cast<int>(e < 14 ? e - 1 : e - 13);
  const int year = static_cast<int>(month > 2 ? c - 4716 : c - 4715);
  char text[32];
  std::snprintf(text, sizeof text, "%2d.%2d.%d", day, month, year);
  return text;
}

// Degrees, sign and minutes of a position column ("23", sign 11, "28").
std::optional<double> ShownLongitude(const std::string& cell)
{
  const size_t sign = cell.find('\x18');
  if (sign == std::string::npos || sign + 1 >= cell.size()) return std::nullopt;
  std::string degrees, minutes;
  for (size_t i = 0; i < sign; ++i)
    if (std::isdigit(static_cast<unsigned char>(cell[i]))) degrees += cell[i];
  for (size_t i = sign + 2; i < cell.size() && std::isdigit(static_cast<unsigned char>(cell[i])); ++i) minutes += cell[i];
  if (degrees.empty() || minutes.empty()) return std::nullopt;
  return (static_cast<uint8_t>(cell[sign + 1]) - 1) * 30.0 + std::stoi(degrees) + std::stoi(minutes) / 60.0;
}

// The longitude the position list shows in the transit's column for the
// point of a code, none when no line lists it.
std::optional<double> ShownTransitLongitude(TGrafForm* chart, int code)
{
  for (const std::string& line : chart->PositionLines()) {
    if (line.size() < 2 || line[0] != '\x1a' || line[1] != static_cast<char>(code)) continue;
    // The last column is the transit's (a sign's code may be a tab).
    size_t from = 0;
    for (;;) {
      bool complete = true;
      const size_t end = ScanMarkupCell(line, from, complete);
      if (end >= line.size()) break;
      from = end + 1;
    }
    const std::optional<double> shown = ShownLongitude(line.substr(from));
    EXPECT_TRUE(shown) << line.substr(from);
    return shown;
  }
  return std::nullopt;
}

}  // namespace

// Dragging a planet of the transit and typing where it is to stand: a
// zodiac position (for Mercury, Venus and Mars one they pass twice within
// days at a station), or, where the prompt asks for a position, a formula of
// the radix's points. The event time moves to the moment nearest to where it
// was at which the planet stands there, as an own scan of the ephemeris
// finds it; the list shows the planet there and the date field that day.
TEST_F(ChartFormulaTest, ADragToAPositionOrAFormulaMovesToTheNearestMomentThePlanetStandsThere)
{
  TGrafForm* chart = PairWithTransit();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  THorBasis* radix = chart->GetChartHoroscope(0);
  THorBasis* transit = chart->GetChartHoroscope(1);
  const double birth = radix->GetBirthTime().GetJulianDay();
  const char* const names[] = {"", "So", "Mo", "Me", "Ve", "Ma"};
  const double fastest[] = {0, 1.05, 16.0, 2.5, 1.35, 0.85};
  std::mt19937 random(7575);
  const auto uniform = [&random](double a, double b) { return a + (b - a) * (random() / 4294967296.0); };
  for (int i = 0; i < 12; ++i) {
    int planet = 2;
    std::string answer;
    double target = 0;
    if (i % 3 == 0) {
      target = std::round(uniform(0, 360) * 3600) / 3600;
      answer = FormatZodiacPos(2, 0, target);
    } else if (i % 3 == 1) {
      const int point = 1 + static_cast<int>(random() % 5);
      const int offset = static_cast<int>(random() % 360) - 180;
      answer = std::string(names[point]) + (offset < 0 ? "-" : "+") + std::to_string(std::abs(offset));
      target = Norm360(Longitude(point, birth) + offset);
    } else {
      // A degree the planet passes twice, hours to days apart, around a
      // station; the event date typed some days before or after it.
      planet = 3 + static_cast<int>(random() % 3);
      const double station = NextStation(planet, uniform(2433000, 2470000));
      const double top = Longitude(planet, station);
      const double side = NormRange(Longitude(planet, station - 3) - top, -180, 180) < 0 ? -1 : 1;
      target = std::round(Norm360(top + side * uniform(0.01, 0.2)) * 3600) / 3600;
      answer = FormatZodiacPos(2, 0, target);
      Type(Edit(chart, "edDatum0"), CalendarDate(station + uniform(-15, 15)));
    }
    const double start = transit->GetTime().GetJulianDay();
    SCOPED_TRACE(std::string(names[planet]) + " to " + answer + " from " + DatumStr(4, start));
    std::string prompt;
    AnswerPrompt(answer, &prompt);
    Drag(chart, planet, 2);
    ASSERT_EQ(prompt, std::string("Methode \"Ereignis\"; setze ") + names[planet] + ".C auf :");
    EXPECT_TRUE(NewMessages().empty());

    const double jd = transit->GetTime().GetJulianDay();
    const TPassScan scan([planet, target](double t) { return NormRange(Longitude(planet, t) - target, -180, 180); },
                         fastest[planet]);
    const std::vector<TPassWindow> passes = scan.Expected(start, 400);
    ASSERT_FALSE(passes.empty());
    EXPECT_TRUE(std::any_of(passes.begin(), passes.end(), [jd](const TPassWindow& w) { return w.Contains(jd); }))
        << "moved " << jd - start << " days, the nearest pass lies " << passes[0].From - start << " days away";
    EXPECT_LT(std::fabs(scan.Miss(jd)), 1.0 / 3600);
    // The list shows the transit's planet there, to the minute it shows.
    const std::optional<double> shown = ShownTransitLongitude(chart, planet);
    ASSERT_TRUE(shown);
    EXPECT_LE(std::fabs(NormRange(*shown - target, -180, 180)), 1.0 / 60 + 1.0 / 3600);
    EXPECT_EQ(Edit(chart, "edDatum0")->text().toStdString(),
              CalendarDate(jd - Parameter()->ClockTime.GetZoneOffset() / 24));
  }
}

// The true south node of the transit dragged and set on a degree some days
// or months of its motion away: the search reads the node by its own short
// name, so the chart and its list show it on that degree, not where the
// mean south node would stand on it (half a degree to more than one away).
TEST_F(ChartFormulaTest, TheTrueSouthNodeDraggedStandsOnTheDegreeTyped)
{
  constexpr int kTrueSouthNode = 16;
  TGrafForm* chart = PairWithTransit();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  const int position = Parameter()->PlanetListPosition(kTrueSouthNode);
  ASSERT_EQ(position, 16) << "the planet table of a fresh home lists the true south node";
  // Switched on for the transit on the second page of the point selection.
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [position](QObject* o) {
    auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
    d.TabbedNotebook1->setCurrentIndex(1);
    if (!d.Toggle(position)->isChecked()) d.Toggle(position)->click();
    d.btOkClick();
    return d.result();
  };
  chart->findChild<QToolButton*>("sbPlaneten")->click();
  QApplication::processEvents();
  ASSERT_GE(SymbolPoint(chart, position, 2).x(), 0) << "the transit shows it";
  THorBasis* transit = chart->GetChartHoroscope(1);
  std::mt19937 random(1681);
  for (int i = 0; i < 6; ++i) {
    const double now = transit->PlanetLongitude(position);
    const double offset = (i % 2 == 0 ? -1 : 1) * (0.5 + 10.0 * (random() / 4294967296.0));
    const double target = std::round(Norm360(now + offset) * 3600) / 3600;
    const std::string answer = FormatZodiacPos(2, 0, target);
    SCOPED_TRACE("KeT to " + answer + " from " + DatumStr(4, transit->GetTime().GetJulianDay()));
    std::string prompt;
    AnswerPrompt(answer, &prompt);
    Drag(chart, position, 2);
    ASSERT_EQ(prompt, "Methode \"Ereignis\"; setze KeT.C auf :");
    EXPECT_TRUE(NewMessages().empty());
    EXPECT_LT(std::fabs(NormRange(transit->PlanetLongitude(position) - target, -180, 180)), 1.0 / 3600);
    const std::optional<double> shown = ShownTransitLongitude(chart, kTrueSouthNode);
    ASSERT_TRUE(shown);
    EXPECT_LE(std::fabs(NormRange(*shown - target, -180, 180)), 1.0 / 60 + 1.0 / 3600);
  }
}
