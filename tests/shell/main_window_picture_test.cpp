// The main window as a user first sees it, drawn offscreen: tool bar, pair
// memories of two real births, the status bar with a running operation and
// the clock. Nothing may overlap or be cut off.
//
// DALVOS_MAIN_WINDOW_PNG=<file> keeps the picture (and <file>-splash.png the
// splash) for a look.
#include "main_form_fixture.h"

#include "shell/splash.h"
#include "shell/status_bar.h"
#include "shell/tool_bar.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

namespace {

int InkIn(const QImage& image, const QRect& box)
{
  int ink = 0;
  const QRgb background = image.pixel(box.right(), box.bottom());
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) ink += image.pixel(x, y) != background;
  return ink;
}

std::unique_ptr<THorBasis> Birth(const std::string& first, const std::string& last, double jd, double lon,
                                 double lat)
{
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->SetNames(first, last);
  h->GetOrt().SetLongitude(lon);
  h->GetOrt().SetLatitude(lat);
  h->GetTime().SetJulianDay(jd);
  h->SetStored(1);
  return h;
}

}  // namespace

TEST_F(MainFormTest, FirstViewShowsEveryPartOfTheFrameUncut)
{
  Main->showNormal();
  Main->resize(1000, 640);
  QApplication::processEvents();
  // Albert Einstein, Ulm, 14 March 1879 11:30 LMT; Marie Curie, Warsaw,
  // 7 November 1867.
  Main->HandOver().Store(gsPairA, Birth("Albert", "Einstein", 2407422.9646, 9.9833, 48.4));
  Main->HandOver().Store(gsPairB, Birth("Marie", "Curie", 2403643.5, 21.0, 52.25));
  Main->ShowPairMemoryNames(3);
  Main->UpdateMenuState(mePairMemoryA);
  Main->Timer2Timer();
  Main->ShowProgress(spNewText, "Datei \"klienten.dat\" wird ausgewertet|Auswertung abbrechen?", 37);
  QApplication::processEvents();
  const QImage image = Main->grab().toImage();
  if (const QByteArray keep = qgetenv("DALVOS_MAIN_WINDOW_PNG"); !keep.isEmpty()) {
    image.save(QString(keep));
    // The bars enlarged, to look at the symbols.
    const QRect statusBar(Main->StatusPanel()->mapTo(Main.get(), QPoint(0, 0)), Main->StatusPanel()->size());
    image.copy(statusBar).scaled(statusBar.size() * 2).save(QString(keep) + "-status.png");
    const QRect toolBar(Main->ToolPanel()->mapTo(Main.get(), QPoint(0, 0)), Main->ToolPanel()->size());
    image.copy(toolBar).scaled(toolBar.size() * 2).save(QString(keep) + "-tools.png");
  }

  TToolPanel* bar = Main->ToolPanel();
  EXPECT_EQ(bar->Edit1->text(), "Albert Einstein  Radix");
  EXPECT_EQ(bar->Edit2->text(), "Marie Curie  Radix");
  // Each field shows its whole text.
  for (QLineEdit* e : {bar->Edit1, bar->Edit2})
    EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), e->contentsRect().width()) << e->text().toStdString();
  // Tool buttons side by side, none over a field, each with its picture.
  QList<QWidget*> controls;
  for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) controls.append(w);
  for (int i = 0; i < controls.size(); ++i)
    for (int j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
          << controls[i]->objectName().toStdString() << " / " << controls[j]->objectName().toStdString();
  for (QToolButton* b : bar->findChildren<QToolButton*>()) {
    const QRect r(b->mapTo(Main.get(), QPoint(0, 0)), b->size());
    EXPECT_GT(InkIn(image, r.adjusted(3, 3, -3, -3)), 10) << b->objectName().toStdString();
    EXPECT_LE(b->geometry().right(), bar->width()) << b->objectName().toStdString();
  }

  TStatusBar& status = *Main->StatusPanel();
  const int clockText = status.PaintBox1->MeasureText(status.PaintBox1->Text());
  EXPECT_LE(clockText + 1, status.Panel3->width()) << "the clock fits its panel";
  const QRect clock(status.Panel3->mapTo(Main.get(), QPoint(0, 0)), status.Panel3->size());
  EXPECT_GT(InkIn(image, clock), 200);
  const QRect gauge(status.Gauge->mapTo(Main.get(), QPoint(0, 0)), status.Gauge->size());
  EXPECT_TRUE(status.pnHint->geometry().contains(status.Gauge->geometry().translated(status.pnHint->pos())));
  EXPECT_GT(InkIn(image, gauge), 50);
  const int hintText = status.pnHint->fontMetrics().horizontalAdvance(status.pnHint->text());
  EXPECT_LT(hintText, status.Gauge->x()) << "the text ends before the gauge";

  TSplash splash;
  splash.show();
  QApplication::processEvents();
  const QImage splashImage = splash.grab().toImage();
  if (const QByteArray keep = qgetenv("DALVOS_MAIN_WINDOW_PNG"); !keep.isEmpty())
    splashImage.save(QString(keep) + "-splash.png");
  EXPECT_EQ(splashImage.size(), QSize(611, 397));
  EXPECT_GT(InkIn(splashImage, splash.Label1->geometry()), 300) << "the program's name";
  splash.hide();
}
