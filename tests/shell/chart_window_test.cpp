// The chart window as the main window opens it: its horoscope slots, the
// save questions, the caption, the back-buffer and its size rules.
#include "chart/graf_form.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/returns.h"
#include "chart/hit_objects.h"
#include "core/exceptions.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/ui/ext_basis.h"
#include "tests/calc/astro/mundane_reference.h"
#include "tests/shell/main_form_fixture.h"

#include <QDateTime>
#include <QDir>

#include <cmath>

namespace {

class ChartWindowTest : public MainFormTest {
protected:
  TGrafForm* Open(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer = nullptr)
  {
    Main->ShowChartWindow(std::move(inner), std::move(outer));
    QApplication::processEvents();
    return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  }
  // Pixels of the picture inside a rectangle that differ from the corner's colour.
  static int Drawn(const QImage& image, const QRect& area)
  {
    const QRgb background = image.pixel(0, 0);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.valid(x, y) && image.pixel(x, y) != background) ++n;
    return n;
  }
  static TDisplaySettings& Display() { return DisplayStateOf(*Parameter())->Display; }
  static void Save(const QImage& image, const char* name)
  {
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
  }
};

TEST_F(ChartWindowTest, TheWheelOfOneHoroscopeStandsInTheBackBuffer)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr) << "the chart subsystem registered its window";
  EXPECT_EQ(chart->windowTitle(), "Horoskop : Anna Muster");
  EXPECT_EQ(chart->HoroscopeCount(), 1);
  const QImage& picture = chart->Picture();
  ASSERT_FALSE(picture.isNull());
  Save(picture, "chart_window_radix.png");
  Save(Main->grab().toImage(), "chart_window_in_main.png");
  const QRect wheel = chart->Wheels()[0];
  EXPECT_EQ(wheel.width() - 1, chart->ChartSize());
  EXPECT_GE(chart->ChartSize(), 240);
  // The wheel's rim crosses the horizontal middle near both sides; the AC line
  // runs in from the left.
  const int middle = wheel.center().y();
  EXPECT_GT(Drawn(picture, QRect(wheel.left(), middle - 3, wheel.width() / 8, 7)), 0);
  EXPECT_GT(Drawn(picture, QRect(wheel.right() - wheel.width() / 8, middle - 3, wheel.width() / 8, 7)), 0);
  EXPECT_GT(Drawn(picture, wheel), wheel.width() * 4) << "more than a circle";
  EXPECT_EQ(Drawn(picture, QRect(0, wheel.bottom() + 2, picture.width(), picture.height())), 0)
      << "nothing below the chart square";
  // The time box stands in the top-left corner.
  EXPECT_EQ(chart->TimeBoxes()[0].topLeft(), QPoint(1, 1));
  EXPECT_TRUE(chart->TimeBoxes()[1].isNull());

  // A second horoscope inside: its time box grows left from the right edge.
  chart->SetChartHoroscope(1, Person("Bert", "Beispiel"));
  chart->DrawChart();
  const int right = 2 * chart->Margin() + chart->ChartSize() - 1;
  EXPECT_EQ(chart->TimeBoxes()[1].topRight(), QPoint(right, 1));
}

// A primary direction under a house system is drawn around its radix as a
// primary direction is: the window prepares it, and the Sun of the outer
// ring stands at the directed degree, which keeps the radix Sun's circle of
// position once the sky has turned by forty degrees.
TEST_F(ChartWindowTest, APrimaryDirectionUnderAHouseSystemIsDrawnAroundItsRadix)
{
  std::unique_ptr<THorBasis> radix = Person("Anna", "Muster");
  const double phi = radix->GetOrt().GetLatitude();
  const double ramc = radix->GetTime().LocalSiderealTime(radix->GetOrt().GetLongitude());
  const double t = radix->GetTime().GetCenturies();
  const mundane::TEquatorial sun = mundane::Equatorial(radix->PlanetLongitude(1), radix->GetLatitude(1), t);
  std::unique_ptr<THorBasis> direction = MakeHoroscope(35);
  ASSERT_NE(direction, nullptr);
  direction->TakeOverBase(*radix);
  auto* derived = dynamic_cast<THorErgBasis*>(direction.get());
  derived->SetDirection(1);
  derived->SetKey(2);
  direction->GetTime().SetJulianDay(radix->GetTime().GetJulianDay() + 40 * 365.25);
  direction->SetStored(1);
  TGrafForm* chart = Open(std::move(radix), std::move(direction));
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  Save(chart->Picture(), "chart_window_primary_campanus.png");
  // Ring 2 holds the second horoscope's symbols.
  const TGrafPlanObject* outerSun = nullptr;
  for (int i = 0; i < chart->HitList().Count(); ++i)
    if (auto* o = dynamic_cast<TGrafPlanObject*>(chart->HitList().Items(i)); o && o->PointIndex == 2 && o->Item.PointIndex == 1)
      outerSun = o;
  ASSERT_NE(outerSun, nullptr) << "the directed Sun is drawn";
  const double directed = outerSun->Item.Longitude;
  const double turned = mundane::Position(TMundaneMeasure::PositionCircle, mundane::Equatorial(directed, 0, t), phi, ramc + 40);
  EXPECT_NEAR(NormRange(turned - mundane::Position(TMundaneMeasure::PositionCircle, sun, phi, ramc), -180, 180), 0, 1e-6);
  EXPECT_GT(Drawn(chart->Picture(), chart->Wheels()[0]), chart->Wheels()[0].width() * 8) << "two rings";
}

TEST_F(ChartWindowTest, CaptionNamesTheHoroscopesOnceEach)
{
  struct TCase {
    std::vector<std::string> Surnames;
    QString Caption;
  };
  const std::vector<TCase> cases = {
      {{"Muster"}, "Horoskop : Anna Muster"},
      {{"Muster", "Muster"}, "Horoskop : Anna Muster"},
      {{"Muster", "Beispiel"}, "Horoskop : Anna Muster - Anna Beispiel"},
      {{"Muster", "Muster", "Muster"}, "Horoskop : Anna Muster"},
      {{"Muster", "Muster", "Beispiel"}, "Horoskop : Anna Muster - Anna Muster - Anna Beispiel"},
  };
  for (const TCase& c : cases) {
    TGrafForm* chart = Open(Person("Anna", c.Surnames[0]));
    ASSERT_NE(chart, nullptr);
    for (size_t n = 1; n < c.Surnames.size(); ++n)
      chart->SetChartHoroscope(static_cast<int>(n), Person("Anna", c.Surnames[n]));
    EXPECT_EQ(chart->windowTitle(), c.Caption) << c.Surnames.size();
    chart->close();
    QApplication::processEvents();
  }
}

TEST_F(ChartWindowTest, SideBySideWheelsTouchOppositeCornersOfTheSquare)
{
  EXPECT_EQ(SideBySideWheelSize(8, 480), 278);  // second wheel 210..488
  TGrafForm* chart = Open(Person("Anna", "Muster"), Person("Bert", "Beispiel"));
  ASSERT_NE(chart, nullptr);
  chart->SetSideBySide(true);
  const int m = chart->Margin();
  const int s = chart->ChartSize();
  const int k = SideBySideWheelSize(m, s);
  EXPECT_EQ(chart->Wheels()[0], QRect(QPoint(m, m), QPoint(m + k, m + k)));
  EXPECT_EQ(chart->Wheels()[1], QRect(QPoint(m + s - k, m + s - k), QPoint(m + s, m + s)));
  EXPECT_GT(Drawn(chart->Picture(), chart->Wheels()[1]), k * 2) << "the second wheel is drawn";
  EXPECT_EQ(chart->HitList().Count(), 0) << "side-by-side pictures have no pickable symbols";
  EXPECT_EQ(chart->TimeBoxes()[0].topLeft(), QPoint(1, m + k)) << "below the first wheel's corner";
  EXPECT_EQ(chart->TimeBoxes()[1].bottomRight(), QPoint(2 * m + s - 1, m + s - k)) << "above the second's";
  Save(chart->Picture(), "chart_window_side_by_side.png");

  // The side-by-side request switches the next two-horoscope drawing over once.
  chart->SetSideBySide(false);
  SideBySideRequest() = true;
  chart->DrawChart();
  EXPECT_TRUE(chart->SideBySide());
  EXPECT_FALSE(SideBySideRequest());
  // Removing the outer horoscope ends side by side.
  chart->SetChartHoroscope(1, nullptr);
  EXPECT_FALSE(chart->SideBySide());
}

TEST_F(ChartWindowTest, ANarrowWindowStillDrawsA240PixelChart)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->showNormal();
  // Narrower than 2m + 240, as when the position panel takes the room.
  chart->setMinimumSize(0, 0);
  chart->resize(200, 200);
  QApplication::processEvents();
  EXPECT_EQ(chart->ChartSize(), 240);
  EXPECT_EQ(chart->PaintBox()->width(), 240 + 2 * chart->Margin()) << "the paint box grows instead";
  chart->resize(700, 600);
  QApplication::processEvents();
  EXPECT_GT(chart->ChartSize(), 240);
}

// A chart in full screen or maximised has no frame around it: what the
// wheel draws at its rim (the planet rings of the modern and harmonic layouts
// outside their circle, the star labels, the thick axis ends) still lies
// whole inside the picture, at a small and a large size, alone, as a pair in
// one wheel and side by side. The picture's outermost pixels show the
// background, except where an information box stands.
TEST_F(ChartWindowTest, AChartWithoutFrameDrawsNothingPastThePicturesEdge)
{
  struct TCase {
    int Layout;
    bool Pair, SideBySide;
  };
  const std::vector<TCase> cases = {{3, false, false}, {4, false, false}, {3, true, false}, {4, true, false},
                                    {3, true, true},   {4, true, true},   {8, false, false}, {14, false, false}};
  const int32_t background = DisplayStateOf(*Parameter())->Colours.Slots[41];
  const QRgb paper = qRgb(background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF);
  // The main window's size, or none for full screen.
  for (const QSize frame : {QSize(), QSize(560, 480), QSize(1300, 1100)})
    for (const TCase& c : cases) {
      const std::string name = std::to_string(c.Layout) + (c.Pair ? "_pair" : "") + (c.SideBySide ? "_side" : "") +
                               "_" + (frame.isEmpty() ? std::string("full") : std::to_string(frame.width()));
      SCOPED_TRACE(name);
      if (!frame.isEmpty()) {
        Main->showNormal();
        Main->resize(frame);
        QApplication::processEvents();
      }
      Display().Function = 1;
      Display().Layout = static_cast<uint8_t>(c.Layout);
      TGrafForm* chart = Open(Person("Anna", "Muster"), c.Pair ? Person("Bert", "Beispiel") : nullptr);
      ASSERT_NE(chart, nullptr);
      if (c.SideBySide) chart->SetSideBySide(true);
      if (frame.isEmpty()) {
        chart->menVollbildClick();
        ASSERT_TRUE(chart->FullScreen());
      } else {
        chart->showMaximized();
      }
      QApplication::processEvents();
      const QImage& picture = chart->Picture();
      auto inBox = [&](QPoint p) {
        for (const auto* boxes : {&chart->TimeBoxes(), &chart->TitleBoxes(), &chart->HouseBoxes()})
          for (const QRect& r : *boxes)
            if (r.adjusted(0, 0, 1, 1).contains(p)) return true;
        return chart->RulerBox().adjusted(0, 0, 1, 1).contains(p);
      };
      int cut = 0;
      QPoint first;
      const int w = picture.width(), h = picture.height();
      for (int i = 0; i < std::max(w, h); ++i)
        for (const QPoint p : {QPoint(i, 0), QPoint(i, h - 1), QPoint(0, i), QPoint(w - 1, i)})
          if (picture.valid(p) && !inBox(p) && picture.pixel(p) != paper && cut++ == 0) first = p;
      EXPECT_EQ(cut, 0) << "first at " << first.x() << "," << first.y() << " of " << w;
      EXPECT_GT(Drawn(picture, QRect(0, 0, w, h)), w * 4) << "a wheel is drawn";
      Save(picture, ("chart_window_frameless_" + name + ".png").c_str());
      if (frame.isEmpty()) chart->menVollbildClick();
      chart->close();
      QApplication::processEvents();
    }
}

// On a fresh install the star layout ("Fixsterne") shows the stars of the
// list the program ships: labels fill the band between the zodiac and the
// rim, where without stars only the four axis lines cross.
TEST_F(ChartWindowTest, TheStarLayoutShowsStarsOnAFreshInstall)
{
  Display().Function = 1;
  Display().Layout = 14;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  const QImage& picture = chart->Picture();
  Save(picture, "chart_window_stars.png");
  const QRect wheel = chart->Wheels()[0];
  const QPointF centre = QRectF(wheel).center();
  const double r = wheel.width() / 2.0;
  // Between the ticks at 204 and the circles at 238 of the layout's 239.
  int band = 0;
  for (int y = wheel.top(); y <= wheel.bottom(); ++y)
    for (int x = wheel.left(); x <= wheel.right(); ++x) {
      const double d = std::hypot(x - centre.x(), y - centre.y()) / r;
      if (d > 206.0 / 239 && d < 236.0 / 239 && picture.pixel(x, y) != picture.pixel(0, 0)) ++band;
    }
  EXPECT_GT(band, 10 * r) << "star labels in the band";
}

TEST_F(ChartWindowTest, CancelInTheSaveQuestionKeepsTheWindowAndItsHoroscope)
{
  TGrafForm* chart = Open(Person("Anna", "Neu", false));
  ASSERT_NE(chart, nullptr);
  QPointer<TGrafForm> alive(chart);

  // Replacing an unsaved horoscope: Cancel keeps it, the newcomer is offered
  // without Cancel and dropped.
  SaveLog.Answer = mrCancel;
  chart->SetChartHoroscope(0, Person("Bert", "Zweiter", false));
  EXPECT_EQ(chart->GetChartHoroscope(0)->GetNachname(), "Neu");
  EXPECT_EQ(SaveLog.Asked, (std::vector<std::string>{"Anna Neu", "Bert Zweiter"}));
  EXPECT_EQ(SaveLog.CancelOffered, (std::vector<bool>{true, false}));

  chart->close();
  QApplication::processEvents();
  ASSERT_TRUE(alive) << "Cancel in the close question keeps the window";
  EXPECT_EQ(chart->GetChartHoroscope(0)->GetNachname(), "Neu");

  SaveLog.Answer = mrNo;
  chart->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
  EXPECT_EQ(SaveLog.Asked.size(), 4u) << "asked once more on each close, not again on destruction";
}

TEST_F(ChartWindowTest, AnEqualHoroscopeIsDroppedWithoutAQuestion)
{
  TGrafForm* chart = Open(Person("Anna", "Neu", false));
  ASSERT_NE(chart, nullptr);
  THorBasis* held = chart->GetChartHoroscope(0);
  chart->SetChartHoroscope(0, Person("Anna", "Neu", false));
  EXPECT_EQ(chart->GetChartHoroscope(0), held) << "the held one stands for it";
  EXPECT_TRUE(SaveLog.Asked.empty());
}

TEST_F(ChartWindowTest, TheClockMovesTheHoroscopeWithinTenMinutesOfNow)
{
  std::unique_ptr<THorBasis> radix = Person("Anna", "Muster");
  std::unique_ptr<THorBasis> recent = Person("Uhr", "Jetzt");
  recent->GetTime().SetTodayFrom(QDateTime::currentDateTime().addSecs(-5 * 60));
  recent->GetTime().SetTimeNowFrom(QDateTime::currentDateTime().addSecs(-5 * 60));
  recent->RunningClock = true;
  const double radixDay = radix->GetTime().GetJulianDay();
  TGrafForm* chart = Open(std::move(radix), std::move(recent));
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->HasRunningClock());
  chart->UpdateClockChart();
  EXPECT_DOUBLE_EQ(chart->GetChartHoroscope(0)->GetTime().GetJulianDay(), radixDay) << "the radix stays";
  EXPECT_LT(std::fabs(chart->GetChartHoroscope(1)->GetTime().DaysSinceDateTime(QDateTime::currentDateTime())),
            1.0 / 1440.0);
}

TEST_F(ChartWindowTest, InformationBoxesFollowTheSettings)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  const int m = chart->Margin();
  const QRect plain = chart->TimeBoxes()[0];
  EXPECT_TRUE(chart->RulerBox().isNull()) << "no ruler box unless asked for";

  // The weekday widens the first line; a larger chart text font the box.
  Display().ShowWeekday = true;
  chart->DrawChart();
  EXPECT_GT(chart->TimeBoxes()[0].width(), plain.width());
  Display().ShowWeekday = false;
  Parameter()->Main.Fonts.Sizes[1] = 20;
  chart->DrawChart();
  EXPECT_GT(chart->TimeBoxes()[0].height(), plain.height() * 3 / 2) << "font number 1 of the fonts";
  Parameter()->Main.Fonts.Sizes[1] = 10;

  // The ruler box stands in the bottom-left corner with both glyphs at its right.
  Display().HourRuler = true;
  chart->DrawChart();
  const QRect ruler = chart->RulerBox();
  ASSERT_FALSE(ruler.isNull());
  const int s = chart->ChartSize();
  EXPECT_EQ(ruler.bottomLeft(), QPoint(1, 2 * m + s - 1));
  const QRect glyphs(ruler.right() - ruler.width() / 3, ruler.top() + 3, ruler.width() / 3 - 3, ruler.height() - 6);
  EXPECT_GT(Drawn(chart->Picture(), glyphs), 20) << "the rulers' glyphs";
  Save(chart->Picture(), "chart_window_ruler.png");

  // Side by side has no ruler box.
  chart->SetChartHoroscope(1, Person("Bert", "Beispiel"));
  chart->SetSideBySide(true);
  EXPECT_TRUE(chart->RulerBox().isNull());
  Display().HourRuler = false;
}

TEST_F(ChartWindowTest, ExchangedHousesNameTheOtherHoroscopeBesideItsTimeBox)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"), Person("Bert", "Beispiel"));
  ASSERT_NE(chart, nullptr);
  chart->DrawChart();
  EXPECT_TRUE(chart->HouseBoxes()[0].isNull()) << "only while the houses are exchanged";
  chart->SetHouseExchange(true);
  chart->DrawChart();
  const QRect picture = chart->Picture().rect();
  for (int n = 0; n < 2; ++n) {
    const QRect time = chart->TimeBoxes()[static_cast<size_t>(n)];
    const QRect houses = chart->HouseBoxes()[static_cast<size_t>(n)];
    ASSERT_FALSE(houses.isNull()) << n;
    EXPECT_TRUE(picture.contains(houses)) << n << ": inside the picture";
    if (n == 0)
      EXPECT_EQ(houses.left(), time.left()) << "from the left edge";
    else
      EXPECT_EQ(houses.right(), time.right()) << "ending at the right edge";
    EXPECT_EQ(houses.top(), time.bottom() + 1) << n << ": below the time box";
    EXPECT_GT(Drawn(chart->Picture(), houses.adjusted(3, 3, -3, -3)), 0) << n;
  }
  Save(chart->Picture(), "chart_window_houses.png");

  // Side by side the second one's box stands above its time box, ending at its right edge.
  chart->SetSideBySide(true);
  chart->SetHouseExchange(true);
  chart->DrawChart();
  const QRect time = chart->TimeBoxes()[1];
  const QRect houses = chart->HouseBoxes()[1];
  EXPECT_EQ(houses.right(), time.right());
  EXPECT_EQ(houses.bottom(), time.top() - 1);
  // Switching side by side off also ends the exchange.
  chart->SetSideBySide(false);
  EXPECT_FALSE(chart->HouseExchange());
}

TEST_F(ChartWindowTest, AnArrivingHoroscopeIsPreparedForTheWindow)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  EXPECT_FALSE(Display().Heliocentric);

  // A horoscope that asks to be heliocentric becomes it, and the setting follows.
  std::unique_ptr<THorBasis> helio = Person("Anna", "Helio");
  helio->HelioDefault = 1;
  chart->SetChartHoroscope(0, std::move(helio));
  EXPECT_TRUE(chart->GetChartHoroscope(0)->IsHeliocentric());
  EXPECT_TRUE(Display().Heliocentric);
  chart->SetChartHoroscope(0, Person("Anna", "Muster"));
  EXPECT_FALSE(Display().Heliocentric);

  // A second horoscope takes the second selection and switches its column on.
  Display().Columns = 0;
  std::vector<uint8_t> second(Display().Chart2Points.size(), 0);
  ASSERT_GT(second.size(), 2u);
  second[0] = second[1] = 1;
  Display().Chart2Points = second;
  chart->SetChartHoroscope(1, Person("Bert", "Beispiel"));
  EXPECT_EQ(Display().Columns & 2, 2);
  EXPECT_TRUE(chart->GetChartHoroscope(1)->IsPointSelected(1));
  EXPECT_FALSE(chart->GetChartHoroscope(1)->IsPointSelected(2)) << "the second selection, not the first";
  chart->SetChartHoroscope(1, nullptr);
  EXPECT_EQ(Display().Columns & 2, 0);

  // A solar return takes the window's rhythm flag.
  chart->SetSolarRhythm(true);
  std::unique_ptr<THorBasis> solar = MakeHoroscope(hkSolar);
  solar->SetNames("Anna", "Solar");
  solar->SetStored(1);
  chart->SetChartHoroscope(1, std::move(solar));
  auto* shown = dynamic_cast<THorSolar*>(chart->GetChartHoroscope(1));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->RhythmCycle);
}

TEST_F(ChartWindowTest, PointSelectionAndAspectLinesAreRedrawnOnRequest)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  const QRect wheel = chart->Wheels()[0];
  const QRect centre(wheel.center() - QPoint(wheel.width() / 6, wheel.width() / 6),
                     QSize(wheel.width() / 3, wheel.width() / 3));
  // The orbs changed with the aspects on: the lines come over the picture as it is.
  Display().Function = 1;
  Display().AspectFlags = 0;
  chart->DrawChart();
  const int noLines = Drawn(chart->Picture(), centre);
  const QRect timeBox = chart->TimeBoxes()[0];
  const int boxPixels = Drawn(chart->Picture(), timeBox);
  Display().AspectFlags = 72;
  chart->RedrawAspectLines();
  EXPECT_GT(Drawn(chart->Picture(), centre), noLines + 50) << "aspect lines in the centre";
  EXPECT_EQ(Drawn(chart->Picture(), timeBox), boxPixels) << "nothing cleared";
  Save(chart->Picture(), "chart_window_aspects.png");

  // A new first selection reaches the shown horoscope.
  std::vector<uint8_t> first(Display().Chart1Points.size(), 0);
  ASSERT_GT(first.size(), 3u);
  first[1] = 1;
  Display().Chart1Points = first;
  chart->ReloadPlanetSelection();
  EXPECT_TRUE(chart->GetChartHoroscope(0)->IsPointSelected(1));
  EXPECT_FALSE(chart->GetChartHoroscope(0)->IsPointSelected(3));
  Display().Function = 0;
}

TEST_F(ChartWindowTest, RedrawnAspectLinesKeepTheirWheelAfterOtherChartsWerePainted)
{
  Display().Function = 1;
  std::unique_ptr<THorBasis> later = Person("Bert", "Beispiel");
  later->GetTime().SetJulianDay(2451545.25 + 100.3);
  TGrafForm* pair = Open(Person("Anna", "Muster"), std::move(later));
  ASSERT_NE(pair, nullptr);
  for (const bool sideBySide : {false, true}) {
    pair->SetSideBySide(sideBySide);
    pair->DrawChart();
    const QImage full = pair->Picture().copy();
    // Another chart painted since: its rotation and layout are the painter's now.
    std::unique_ptr<THorBasis> other = Person("Clara", "Anders");
    other->GetTime().SetJulianDay(2440000.6);
    other->GetOrt().SetLatitude(-33.9);
    IChartWindow* second = ChartWindowFactory()(Area(), std::move(other), nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, pair);
    second->DrawChart();
    pair->RedrawAspectLines();
    EXPECT_TRUE(pair->Picture() == full) << "side by side " << sideBySide;
    delete second->MdiWindow();
  }
  Display().Function = 0;
}

TEST_F(ChartWindowTest, ThePainterReportsAWheelOrASquareChart)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->ChartType(), 0);
  EXPECT_EQ(chart->GetChartHoroscope(0)->DivisionalNumber, 0);
  EXPECT_FALSE(Parameter()->ChartTitleHook) << "registered only while painting";

  Parameter()->Main.Layouts.Files[0] = "indisch";
  chart->DrawChart();
  EXPECT_EQ(chart->ChartType(), 1);
  EXPECT_EQ(chart->GetChartHoroscope(0)->DivisionalNumber, 1) << "the rasi chart";
  Save(chart->Picture(), "chart_window_square.png");
  chart->GetChartHoroscope(0)->DivisionalNumber = 9;
  chart->DrawChart();
  EXPECT_EQ(chart->GetChartHoroscope(0)->DivisionalNumber, 9) << "a chosen division stays";
  Parameter()->Main.Layouts.Files[0] = "";
}

TEST_F(ChartWindowTest, FirstOpeningTakesTheDefaultPlaceAndLaterTheStoredOne)
{
  const QRect area = Main->GetClientArea();
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->height(), area.height() * 9 / 10);
  EXPECT_EQ(chart->y(), area.height() / 20);
  EXPECT_LE(chart->width(), area.width() * 9 / 10);
  EXPECT_LE(std::abs(chart->x() * 2 + chart->width() - area.width()), 1) << "centred";
  // The chart square as high as the window, unless the width reached its cap.
  if (chart->width() < area.width() * 9 / 10 - 1)
    EXPECT_LE(std::abs(chart->PaintBox()->width() - chart->contentsRect().height()), chart->Margin() * 2);
  else
    EXPECT_GE(chart->width(), area.width() * 9 / 10 - 1);
  EXPECT_LE(chart->PositionPanel()->geometry().right(), chart->contentsRect().right() + 1)
      << "the position panel beside it fits";
  EXPECT_GE(chart->PositionPanel()->width(), 160);

  chart->setGeometry(20, 30, 400, 380);
  chart->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  chart = Open(Person("Bert", "Beispiel"));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->geometry(), QRect(20, 30, 400, 380)) << "the stored place";
}

TEST_F(ChartWindowTest, ANewHoroscopeBringsAHiddenChartToTheFront)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->setGeometry(20, 20, 360, 360);
  auto* cover = Add<TFakeFile>("Datei : test");
  cover->setGeometry(0, 0, 500, 500);
  Activate(cover);
  ASSERT_EQ(Area().subWindowList(QMdiArea::StackingOrder).last(), cover);
  chart->SetChartHoroscope(0, Person("Bert", "Beispiel"));
  EXPECT_EQ(Area().subWindowList(QMdiArea::StackingOrder).last(), chart);

  // A window that only partly lies under the active one stays behind it.
  chart->setGeometry(300, 300, 360, 360);
  cover->raise();
  ASSERT_EQ(Area().subWindowList(QMdiArea::StackingOrder).last(), cover);
  chart->SetChartHoroscope(0, Person("Clara", "Beispiel"));
  EXPECT_EQ(Area().subWindowList(QMdiArea::StackingOrder).last(), cover);
}

TEST_F(ChartWindowTest, SignsKeepTheirColoursAfterAListSwitchedThemOff)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  // A list drawn in between leaves the program-wide colour mode off.
  MarkupDrawFlags = 0;
  chart->DrawChart();
  const QImage& picture = chart->Picture();
  int red = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
    }
  EXPECT_GT(red, 30) << "the fire signs in red";
}

TEST_F(ChartWindowTest, TheClockTakesTheNameOfItsTemplate)
{
  std::unique_ptr<THorBasis> clock = Person("Anna", "Muster");
  clock->GetTime().SetTodayFrom(QDateTime::currentDateTime());
  clock->GetTime().SetTimeNowFrom(QDateTime::currentDateTime());
  clock->RunningClock = true;
  TGrafForm* chart = Open(std::move(clock));
  ASSERT_NE(chart, nullptr);
  Parameter()->Main.Clock.Name = "Jetzt <Datum:2>";
  chart->UpdateClockChart();
  THorBasis* h = chart->GetChartHoroscope(0);
  EXPECT_EQ(h->GetVorname(), "");
  EXPECT_EQ(h->GetNachname().rfind("Jetzt ", 0), 0u) << h->GetNachname();
  EXPECT_EQ(h->GetNachname().find('<'), std::string::npos) << "the date filled in: " << h->GetNachname();
  EXPECT_EQ(chart->windowTitle(), QString::fromStdString("Horoskop : " + h->DisplayName()));
}

}  // namespace
