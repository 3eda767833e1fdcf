// Houses beyond the polar circle in the chart window: a birth entered through
// the entry dialog at Tromsø, shown in systems that have no cusps at its
// moment and in one that has, as the position list lists them.
#include "calc/astro/house_systems.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/date_edit.h"
#include "data/ui/entry_family.h"
#include "tests/calc/astro/sphere_reference.h"
#include "tests/shell/chart_window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace {

using sphere::Fold;
using sphere::Separation;

constexpr char kUndefinedGoh[] =
    "Das Häusersystem \"GOH\" ist für diese Breite und Zeit nicht definiert; das Horoskop zeigt nur die Achsen.";
constexpr char kUndefinedPlacidus[] =
    "Das Häusersystem \"Placidus\" ist für diese Breite und Zeit nicht definiert; das Horoskop zeigt nur die "
    "Achsen.";
constexpr char kUndefinedRegiomontanus[] =
    "Das Häusersystem \"Regiomontan\" ist für diese Breite und Zeit nicht definiert; das Horoskop zeigt nur die "
    "Achsen.";

// The cusp lines of the list, by the cusp they show (10 MC, 1 AC): the
// lines after the house system's name up to the first point's line.
std::map<int, double> ListedCusps(TGrafForm& chart)
{
  std::map<int, double> cusps;
  for (const std::string& line : chart.PositionLines()) {
    const std::optional<double> longitude = ListedLongitude(line);
    if (!longitude) continue;
    if (static_cast<uint8_t>(line[0]) == kMarkupPoint) {
      if (line[1] == 13)
        cusps[10] = *longitude;
      else if (line[1] == 12)
        cusps[1] = *longitude;
      else
        break;
    } else if (std::isdigit(static_cast<unsigned char>(line[0]))) {
      cusps[std::stoi(line)] = *longitude;
    }
  }
  return cusps;
}

// The local sidereal time and the obliquity of a UT moment, by the textbook
// series (Meeus, Astronomical Algorithms, 12.4 and 22.2).
double SiderealDegrees(double jd, double eastLongitude)
{
  const double t = (jd - 2451545.0) / 36525;
  return Fold(280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * t * t + eastLongitude);
}
double Obliquity(double jd)
{
  const double t = (jd - 2451545.0) / 36525;
  return 23.4392911 - 0.0130042 * t;
}

class ChartHousesTest : public ChartCommandsTest {
protected:
  // "Radix…" with a birth at Tromsø on 3.6.1990 at 2:00, the place chosen
  // from the atlas's list as the dialog offers it.
  TGrafForm* EnterTromsoBirth(const char* houseSystem)
  {
    Dialogs->DialogHandlers["TdlgEingabe"] = [houseSystem](QObject* object) {
      auto* d = qobject_cast<TdlgEingabe*>(object);
      d->edVorname->setText("Ingrid");
      d->edNachname->setText("Nordlys");
      d->edDatum->setText("3.6.1990");
      d->edZeit->setText("2:00");
      d->edOrt->setText("Tromso");
      d->cbHaussystem->setCurrentIndex(d->cbHaussystem->findText(houseSystem));
      d->btGrafikClick();
      QApplication::processEvents();
      if (d->CurrentInputHelp() == ihPlaceList) {
        QTest::mouseClick(d->HelpControl("Ok"), Qt::LeftButton);
        QApplication::processEvents();
        d->btGrafikClick();
      }
      return d->result();
    };
    Main->Action("menRadix")->trigger();
    QApplication::processEvents();
    return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  }
  void ChooseHouses(TGrafForm& chart, int system)
  {
    for (QAction* a : chart.HouseMenu(0)->actions())
      if (!a->isSeparator() && a->data().toInt() == -system) a->trigger();
    QApplication::processEvents();
  }
  int Said(const std::string& text)
  {
    return static_cast<int>(std::count_if(Dialogs->Messages.begin(), Dialogs->Messages.end(),
                                          [&](const TMessageLayout& m) { return m.Message == text; }));
  }
};

// At 2:00 MESZ (0:00 UT) the sidereal time at Tromsø is about 18 h: the MC
// in Capricorn culminates below the horizon, and the ascendant formula's
// quotient points to the west. The birthplace houses, Placidus and
// Regiomontanus have no cusps in order there; Porphyry's follow the
// ascendant rising in the east.
TEST_F(ChartHousesTest, TromsoBirthShowsAxesOnlyWithOneWordPerSystemAndPorphyryInOrder)
{
  TGrafForm* chart = EnterTromsoBirth("GOH");
  ASSERT_NE(chart, nullptr);
  THorBasis* h = chart->GetChartHoroscope(0);
  ASSERT_EQ(h->GetOrt().GetName(), "Tromsø");
  ASSERT_EQ(h->GetHouseSystem(), hsGOH);

  const double jd = 2448045.5;  // 3.6.1990, 0:00 UT
  const double phi = 69 + 39.0 / 60;
  const double ramc = SiderealDegrees(jd, 18 + 57.0 / 60);
  const double eps = Obliquity(jd);
  const double mc = sphere::Mc(ramc, eps);
  const double ac = sphere::Ascendant(ramc, phi, eps);
  ASSERT_LT(sphere::Dot(sphere::Ecliptic(mc, eps), sphere::Sky(ramc, phi).zenith), 0) << "the MC below the horizon";
  const double tolerance = 2.0 / 60;

  std::map<int, double> cusps = ListedCusps(*chart);
  ASSERT_EQ(cusps.size(), 2u) << "the axes only";
  EXPECT_LT(Separation(cusps[10], mc), tolerance) << cusps[10] << ", expected " << mc;
  EXPECT_LT(Separation(cusps[1], ac), tolerance) << cusps[1] << ", the eastern ascendant " << ac;
  Save(chart->Picture(), "polar_goh_axes_only.png");
  EXPECT_EQ(Said(kUndefinedGoh), 1);

  // Drawn again, the window says nothing more.
  chart->resize(chart->width() + 40, chart->height() + 40);
  chart->DrawChart();
  QApplication::processEvents();
  EXPECT_EQ(Said(kUndefinedGoh), 1);

  ChooseHouses(*chart, hsPlacidus);
  ASSERT_EQ(h->GetHouseSystem(), hsPlacidus);
  EXPECT_EQ(ListedCusps(*chart).size(), 2u);
  EXPECT_EQ(Said(kUndefinedPlacidus), 1);

  // Porphyry trisects the quadrants between the MC and the eastern AC.
  ChooseHouses(*chart, hsPorphyrios);
  cusps = ListedCusps(*chart);
  ASSERT_EQ(cusps.size(), 6u);
  const double upper = Fold(ac - mc);
  const double lower = 180 - upper;
  const std::map<int, double> porphyry = {{10, mc},
                                          {11, mc + upper / 3},
                                          {12, mc + 2 * upper / 3},
                                          {1, ac},
                                          {2, ac + lower / 3},
                                          {3, ac + 2 * lower / 3}};
  for (const auto& [cusp, expected] : porphyry)
    EXPECT_LT(Separation(cusps[cusp], expected), tolerance) << "cusp " << cusp << " " << cusps[cusp];
  double round = 0;
  const int order[] = {10, 11, 12, 1, 2, 3};
  for (int i = 0; i < 6; ++i) {
    const double next = i < 5 ? cusps[order[i + 1]] : cusps[10] + 180;
    const double step = Fold(next - cusps[order[i]]);
    EXPECT_GT(step, 0) << "cusp " << order[i];
    round += step;
  }
  EXPECT_NEAR(round, 180, 1e-9) << "MC to IC once, in zodiac order";
  Save(chart->Picture(), "polar_porphyry.png");

  ChooseHouses(*chart, hsRegiomontan);
  EXPECT_EQ(ListedCusps(*chart).size(), 2u);
  EXPECT_EQ(Said(kUndefinedRegiomontanus), 1);

  // Back to a system said before: no second word in this window.
  ChooseHouses(*chart, hsGOH);
  EXPECT_EQ(Said(kUndefinedGoh), 1);
  EXPECT_EQ(Dialogs->Messages.size(), 3u);
}

}  // namespace

namespace {

// Tromsø on 3.6.1990 at 0:00 UT, where Placidus has no cusps in order.
std::unique_ptr<THorBasis> PolarPlacidus()
{
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->SetNames("Ingrid", "Nordlys");
  h->GetOrt().SetLongitude(18 + 57.0 / 60);
  h->GetOrt().SetLatitude(69 + 39.0 / 60);
  h->GetTime().SetJulianDay(2448045.5);
  h->SetHouseSystem(hsPlacidus);
  h->SetStored(1);
  return h;
}

}  // namespace

// Every horoscope of the window is looked at: a polar partner outside a
// Viennese radix is named, once; a chart an export shows for a moment asks
// nothing, and neither does the window drawn again with its own horoscopes.
TEST_F(ChartHousesTest, APolarSecondHoroscopeIsNamedOnceAndAnExportsChartAsksNothing)
{
  auto inner = Person("Anna", "Muster");
  inner->SetHouseSystem(hsPlacidus);
  TGrafForm* chart = Open(std::move(inner), PolarPlacidus());
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  EXPECT_EQ(Said(kUndefinedPlacidus), 1) << "the outer ring's houses";
  EXPECT_EQ(Dialogs->Messages.size(), 1u);
  chart->DrawChart();
  QApplication::processEvents();
  EXPECT_EQ(Dialogs->Messages.size(), 1u);

  auto viennese = Person("Bernd", "Muster");
  viennese->SetHouseSystem(hsRegiomontan);
  TGrafForm* single = Open(std::move(viennese));
  ASSERT_NE(single, nullptr);
  auto polar = PolarPlacidus();
  polar->SetHouseSystem(hsRegiomontan);
  bool shown = false;
  single->ShowHoroscopeWhile(std::move(polar), [&] { shown = true; });
  QApplication::processEvents();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Said(kUndefinedRegiomontanus), 0) << "an export's chart asks nothing";
}
