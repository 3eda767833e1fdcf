// The chart window as the main window opens it: its horoscope slots, the
// save questions, the caption, the back-buffer and its size rules.
#include "chart/graf_form.h"
#include "core/exceptions.h"
#include "tests/shell/main_form_fixture.h"

#include <QDateTime>
#include <QDir>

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

}  // namespace
