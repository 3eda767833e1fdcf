// The point aspect of a chart window chosen in its dialog as the user shows
// it: the free aspect is drawn with its own angle and orb, and the method
// box names the file that was just chosen.
#include "calc/aspects.h"
#include "chart/chart_layouts.h"
#include "chart/chart_small_dialogs.h"
#include "chart/layout_elements.h"
#include "chart/painter_state.h"
#include "shell/aspect_orb_dialog.h"
#include "core/data_dirs.h"
#include "core/texts.h"
#include "tests/shell/chart_window_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

class ChartPointAspectTest : public ChartMouseTest {
protected:
  // Answers the point-aspect dialog as shown: the free aspect with the typed
  // angle and orb, or (empty angle) the orb file.
  void AnswerPointAspect(const QString& angle, const QString& orb)
  {
    Dialogs->DialogHandlers["TdlgPunktAspekt"] = [angle, orb](QObject* object) {
      auto* d = qobject_cast<TdlgPunktAspekt*>(object);
      d->show();
      QApplication::processEvents();
      // On the round button itself: a radio button takes clicks on its
      // button and text only.
      QRadioButton* choice = angle.isEmpty() ? d->rbDatei : d->rbFrei;
      QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
      EXPECT_TRUE(choice->isChecked());
      if (!angle.isEmpty()) {
        for (auto [edit, text] : {std::pair{d->edWinkel, angle}, std::pair{d->edOrbis, orb}}) {
          edit->selectAll();
          QTest::keyClicks(edit, text);
        }
      }
      QTest::mouseClick(d->btOk, Qt::LeftButton);
      d->hide();
      return d->result();
    };
  }
  static QString PointAspectLabel(TGrafForm* chart)
  {
    return chart->MethodNotebook()->findChild<QLabel*>("stAspFileP")->text();
  }
  static void ChooseOrbs(TGrafForm* chart)
  {
    chart->MethodNotebook()->findChild<QAbstractButton*>("btAspFileP")->click();
    QApplication::processEvents();
  }
  // Whether a pixel within two of each point at a quarter, half and three
  // quarters of the chord between two longitudes on the function circle
  // differs from the chart's background.
  static bool ChordDrawn(TGrafForm* chart, double longitude1, double longitude2)
  {
    const auto* function =
        dynamic_cast<const CFunktionDef*>(AsGdfLayout(Parameter()->ChartLayout())->GetElement(lkFunction, 1));
    if (!function) return false;
    const double r = function->A, rotation = PainterState().Rotation[0];
    auto end = [&](double longitude) {
      const double t = (rotation - longitude) * M_PI / 180;
      return QPointF(r * std::cos(t), r * std::sin(t));
    };
    const QPointF a = end(longitude1), b = end(longitude2);
    const QImage& picture = chart->Picture();
    // The corner beside the wheel, clear of the title boxes.
    const QRgb background = picture.pixel(picture.width() - 2, picture.height() - 2);
    for (const double f : {0.25, 0.5, 0.75}) {
      const QPointF p = a + f * (b - a);
      const QPoint d = Device(chart, p.x(), p.y());
      bool found = false;
      for (int dx = -2; dx <= 2 && !found; ++dx)
        for (int dy = -2; dy <= 2 && !found; ++dy) found = picture.pixel(d.x() + dx, d.y() + dy) != background;
      if (!found) return false;
    }
    return true;
  }
};

// Anna's chart of 1 January 2000, 18:00 UT: the Sun (the free point's
// formula "So") stands near 280.7°, Saturn near 40.4° (119.7° away, a trine
// of the shipped orb file), Jupiter near 25.2° (104.5° away, no aspect of
// that file).
TEST_F(ChartPointAspectTest, TheFreeAspectIsDrawnAndTheMethodBoxNamesTheChosenFile)
{
  Display().Method = 0;
  Display().Function = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->MethodMenu()->findChild<QAction*>("menPunktAspekt")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Display().Function, 3);
  EXPECT_EQ(PointAspectLabel(chart), "P_ASPEKT.INI") << "the orb file as it is named in its folder";

  ASSERT_EQ(PlanetName(7), "Saturn");
  THorBasis* h = chart->GetChartHoroscope(0);
  const double sun = h->PlanetLongitude(Parameter()->PlanetListPosition(1));
  const double saturn = h->PlanetLongitude(Parameter()->PlanetListPosition(7));
  const double jupiter = h->PlanetLongitude(Parameter()->PlanetListPosition(6));
  EXPECT_NEAR(sun, 280.7, 0.3);
  EXPECT_NEAR(saturn, 40.4, 0.3);
  EXPECT_NEAR(jupiter, 25.2, 0.3);

  EXPECT_TRUE(ChordDrawn(chart, sun, saturn)) << "the orb file's trine";
  EXPECT_FALSE(ChordDrawn(chart, sun, jupiter));

  AnswerPointAspect("105", "3");
  ChooseOrbs(chart);
  EXPECT_EQ(PointAspectLabel(chart), "Freier Aspekt");
  Save(chart->Picture(), "chart_free_point_aspect.png");
  Save(chart->grab().toImage(), "chart_free_point_aspect_window.png");
  EXPECT_TRUE(ChordDrawn(chart, sun, jupiter)) << "0.5° off the free angle";
  EXPECT_FALSE(ChordDrawn(chart, sun, saturn)) << "the free aspect alone";

  AnswerPointAspect("", "");
  ChooseOrbs(chart);
  EXPECT_EQ(PointAspectLabel(chart), "P_ASPEKT.INI");
  EXPECT_TRUE(ChordDrawn(chart, sun, saturn));
  EXPECT_FALSE(ChordDrawn(chart, sun, jupiter));

  // A window opened afterwards shows the same choice.
  AnswerPointAspect("105", "3");
  ChooseOrbs(chart);
  chart->close();
  QApplication::processEvents();
  TGrafForm* fresh = Open(Person("Bernd", "Muster"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(PointAspectLabel(fresh), "Freier Aspekt");
  EXPECT_TRUE(ChordDrawn(fresh, sun, jupiter));
  EXPECT_FALSE(ChordDrawn(fresh, sun, saturn));
}

// The aspect pages name the sets of the groups by their files, ones that are
// there in the orb folder: the radix group's for a radix alone and for the
// inner ring beside a transit.
TEST_F(ChartPointAspectTest, TheAspectPagesNameOrbFilesThatExist)
{
  const QDir orbs(QString::fromStdString(Parameter()->Folders[dfAspektOrben]));
  struct TCase {
    bool WithTransit;
    std::vector<const char*> Labels;
  };
  for (const TCase& c : {TCase{false, {"stAspFile41"}}, TCase{true, {"stAspFile51", "stAspFile52", "stAspFile53"}}}) {
    TGrafForm* chart = c.WithTransit ? PairWithTransit() : Open(Person("Anna", "Muster"));
    ASSERT_NE(chart, nullptr);
    Display().Method = 0;
    chart->MethodMenu()->findChild<QAction*>("menAspekt")->trigger();
    QApplication::processEvents();
    for (const char* label : c.Labels) {
      const QString shown = chart->MethodNotebook()->findChild<QLabel*>(label)->text();
      EXPECT_TRUE(!shown.isEmpty() && orbs.exists(shown)) << label << " " << shown.toStdString();
      if (label == c.Labels.front()) {
        EXPECT_EQ(shown, "KLASSIK.INI") << label;
      }
    }
    chart->close();
    QApplication::processEvents();
  }
}

// Another orb file chosen in the orb dialog from the aspect page: the page
// names it at once.
TEST_F(ChartPointAspectTest, TheAspectPageNamesTheFileChosenInTheOrbDialog)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->MethodMenu()->findChild<QAction*>("menAspekt")->trigger();
  QApplication::processEvents();
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [](QObject* o) {
    auto& d = *qobject_cast<TdlgAspektOrben*>(o);
    d.show();
    QApplication::processEvents();
    d.BitBtn3->click();  // "Neu": a copy of the radix set under a new name
    QTest::keyClicks(d.edOrbDatei, "Eigen");
    d.btOk->click();
    d.hide();
    return d.result();
  };
  chart->MethodNotebook()->findChild<QAbstractButton*>("btAspFile41")->click();
  QApplication::processEvents();
  EXPECT_EQ(Parameter()->Main.AspectOrbs.Names[agRadix - 1], "Eigen");
  const QString shown = chart->MethodNotebook()->findChild<QLabel*>("stAspFile41")->text();
  EXPECT_EQ(shown, "Eigen.INI");
  EXPECT_TRUE(QDir(QString::fromStdString(Parameter()->Folders[dfAspektOrben])).exists(shown));
}

}  // namespace
