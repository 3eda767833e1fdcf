// Births before the ephemeris files of the outer planets reach, entered with
// "Horoskop -> Radix..." and shown with "Grafik", as a user does: the chart
// window opens with every point that can be computed, leaves out the others
// and says once which they are.
#include "calc/astro/house_systems.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/date_edit.h"
#include "tests/calc/astro/sphere_reference.h"
#include "tests/shell/chart_window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <algorithm>
#include <set>

namespace {

// The Julian day of 0h UT of a date of the Julian calendar, the year counted
// as the program counts it (the year before 1 is -1; Meeus, Astronomical
// Algorithms, 7.1).
double JulianCalendarDay(int day, int month, int year)
{
  const int y0 = year < 0 ? year + 1 : year;
  const int y = month <= 2 ? y0 - 1 : y0;
  const int m = month <= 2 ? month + 12 : month;
  return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + day - 1524.5;
}

// The Sun's apparent longitude by the low-precision series (Meeus 25.2 to
// 25.8), for a moment in Terrestrial Time; good to a hundredth of a degree
// over these millennia.
double SunLongitude(double jdTt)
{
  const double t = (jdTt - 2451545.0) / 36525;
  const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
  const double m = sphere::Rad(357.52911 + 35999.05029 * t - 0.0001537 * t * t);
  const double c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) +
                   (0.019993 - 0.000101 * t) * std::sin(2 * m) + 0.000289 * std::sin(3 * m);
  const double omega = sphere::Rad(125.04 - 1934.136 * t);
  return sphere::Fold(l0 + c - 0.00569 - 0.00478 * std::sin(omega));
}

// ΔT in days for a year between -500 and 500 (the polynomial of Espenak
// and Meeus, after Morrison and Stephenson).
double DeltaT(double year)
{
  const double u = year / 100;
  const double seconds = 10583.6 - 1014.41 * u + 33.78311 * u * u - 5.952053 * std::pow(u, 3) -
                         0.1798452 * std::pow(u, 4) + 0.022174192 * std::pow(u, 5) + 0.0090316521 * std::pow(u, 6);
  return seconds / 86400;
}

class ChartEarlyDatesTest : public ChartCommandsTest {
protected:
  // "Radix..." with no window in front: the entry starts from now at the
  // settings' place; the date and the time typed, then "Grafik".
  TGrafForm* EnterBirth(const char* date, const char* time)
  {
    Dialogs->DialogHandlers["TdlgEingabe"] = [date, time](QObject* object) {
      auto* d = qobject_cast<TdlgEingabe*>(object);
      if (!d) return int(erCancel);
      d->edVorname->setText("Gaius");
      d->edNachname->setText("Iulius");
      d->edDatum->setFocus();
      d->edDatum->selectAll();
      QTest::keyClicks(d->edDatum, date);
      d->edZeit->setFocus();
      d->edZeit->selectAll();
      QTest::keyClicks(d->edZeit, time);
      d->btGrafikClick();
      QApplication::processEvents();
      return d->result();
    };
    Main->Action("menRadix")->trigger();
    QApplication::processEvents();
    return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  }
  // The messages shown so far, forgotten.
  std::vector<std::string> TakeMessages()
  {
    std::vector<std::string> said;
    for (const TMessageLayout& m : Dialogs->Messages) said.push_back(m.Message);
    Dialogs->Messages.clear();
    return said;
  }
  // The Sun's longitude as the position list shows it.
  static std::optional<double> ListedSun(TGrafForm& chart)
  {
    for (const std::string& line : chart.PositionLines())
      if (line.size() > 2 && static_cast<uint8_t>(line[0]) == kMarkupPoint && line[1] == 1) return ListedLongitude(line);
    return std::nullopt;
  }
};

// Three births before the first file of the outer planets (the Ides of
// March of 43 BC and two more, Julian calendar): each chart opens, lists and
// draws Sun to Mars at their places, leaves Jupiter to Pluto out, and one
// message names the points left out. Redrawing the chart (another house
// system) says nothing more; a birth inside the files opens with every point
// and no word.
TEST_F(ChartEarlyDatesTest, ABirthBeforeTheOuterPlanetFilesOpensWithoutThemAndSaysSoOnce)
{
  const struct {
    const char* Date;
    int Day, Month, Year;
    const char* Picture;
  } births[] = {{"15.3.-43", 15, 3, -43, "early_date_-43.png"},
                {"1.1.-500", 1, 1, -500, "early_date_-500.png"},
                {"1.7.300", 1, 7, 300, "early_date_300.png"}};
  // Jupiter to Pluto and Chiron come from the files that start later.
  const std::vector<int> outer = {6, 7, 8, 9, 10, 19};
  for (const auto& b : births) {
    SCOPED_TRACE(b.Date);
    TGrafForm* chart = EnterBirth(b.Date, "12:00");
    ASSERT_NE(chart, nullptr) << "the chart window opens";
    THorBasis* h = chart->GetChartHoroscope(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->DisplayName(), "Gaius Iulius");
    const double jd = h->GetTime().GetJulianDay();
    EXPECT_NEAR(h->GetTime().GetLocalDayJulianDay(), JulianCalendarDay(b.Day, b.Month, b.Year), 1e-6)
        << "the date typed, in the Julian calendar";
    Save(chart->Picture(), b.Picture);

    const std::vector<int> listed = ListedPoints(*chart);
    for (int code = 1; code <= 5; ++code)
      EXPECT_NE(std::find(listed.begin(), listed.end(), code), listed.end()) << PlanetName(code) << " is listed";
    for (const int code : outer)
      EXPECT_EQ(std::find(listed.begin(), listed.end(), code), listed.end()) << PlanetName(code) << " is left out";
    const std::optional<double> sun = ListedSun(*chart);
    ASSERT_TRUE(sun.has_value());
    EXPECT_LT(sphere::Separation(*sun, SunLongitude(jd + DeltaT(b.Year))), 3.0 / 60) << "the Sun at " << *sun;

    // The picture holds the wheel: many pixels of other colours than the background.
    const QImage& picture = chart->Picture();
    ASSERT_FALSE(picture.isNull());
    const QRgb background = picture.pixel(1, 1);
    int drawn = 0;
    for (int y = 0; y < picture.height(); y += 2)
      for (int x = 0; x < picture.width(); x += 2) drawn += picture.pixel(x, y) != background;
    EXPECT_GT(drawn, 2000);

    std::vector<std::string> said = TakeMessages();
    ASSERT_EQ(said.size(), 1u) << "one word on the points left out";
    for (const int code : outer) EXPECT_NE(said[0].find(PlanetName(code)), std::string::npos) << said[0];
    for (int code = 1; code <= 5; ++code) EXPECT_EQ(said[0].find(PlanetName(code)), std::string::npos) << said[0];

    // Another house system draws the chart again; nothing more is said.
    for (QAction* a : chart->HouseMenu(0)->actions())
      if (!a->isSeparator() && a->data().toInt() == -hsRegiomontan) a->trigger();
    QApplication::processEvents();
    EXPECT_EQ(h, chart->GetChartHoroscope(0));
    EXPECT_EQ(h->GetHouseSystem(), hsRegiomontan);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    EXPECT_EQ(ListedPoints(*chart), listed);
  }

  // A birth of 1950 in the same window: every planet, no word.
  TGrafForm* chart = EnterBirth("1.6.1950", "12:00");
  ASSERT_NE(chart, nullptr);
  Save(chart->Picture(), "early_date_1950.png");
  const std::vector<int> listed = ListedPoints(*chart);
  for (int code = 1; code <= 10; ++code)
    EXPECT_NE(std::find(listed.begin(), listed.end(), code), listed.end()) << PlanetName(code);
  EXPECT_NE(std::find(listed.begin(), listed.end(), 19), listed.end()) << PlanetName(19);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
}

}  // namespace
