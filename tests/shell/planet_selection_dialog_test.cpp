// The planet selection as the windows open it: pages by target window, the
// toggle buttons, the keyboard ring, OK, "&Test" and Cancel.
#include "chart/graf_form.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "data/ui/settings_dialogs.h"
#include "shell/planet_selection_dialog.h"
#include "tests/shell/main_form_fixture.h"

#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace {

// Each test reaches the dialog either through a handler, which runs while a window has it open, or
// by setting up the main window's own dialog and calling its steps directly.
class PlanetSelectionTest : public MainFormTest {
protected:
  TDisplaySettings& Display() { return DisplayStateOf(*Main->Settings())->Display; }
  // Opens a window with one to three horoscopes. ShowChartWindow takes two at most, so a third is
  // put into slot 2 afterwards. Gives nullptr if the window found is no TGrafForm. The tests
  // delete the chart themselves.
  TGrafForm* Chart(int horoscopes)
  {
    Main->ShowChartWindow(Person("Anna", "Muster"), horoscopes >= 2 ? Person("Bert", "Beispiel") : nullptr);
    QApplication::processEvents();
    auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
    if (chart && horoscopes >= 3) chart->SetChartHoroscope(2, Person("Cora", "Dritte"));
    return chart;
  }
  static QStringList Pages(const TdlgPlanetenAuswahl& d)
  {
    QStringList pages;
    for (int i = 0; i < d.TabbedNotebook1->count(); ++i) pages << d.TabbedNotebook1->tabText(i);
    return pages;
  }
  static void Key(TdlgPlanetenAuswahl& d, int key)
  {
    // Keys go to the widget that has the focus, as from a real keyboard, and to the dialog itself
    // only when nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, static_cast<Qt::Key>(key));
  }
  static void Show(TdlgPlanetenAuswahl& d)
  {
    d.show();
    d.activateWindow();
    // The dialog must be the active window for focusWidget() to name one of its controls, so this
    // comes before the first key.
    QApplication::setActiveWindow(&d);
    QApplication::processEvents();
  }
};

TEST_F(PlanetSelectionTest, PagesFollowTheChartWindow)
{
  struct TCase {
    int Horoscopes;
    QStringList Pages;
  };
  const std::vector<TCase> cases = {
      {1, {"ein/aus"}},
      {2, {"Innen-Horoskop", QString::fromUtf8("Außen-Horoskop")}},
      {3, {"Vorgabe"}},
  };
  for (const TCase& c : cases) {
    TGrafForm* chart = Chart(c.Horoscopes);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->HoroscopeCount(), c.Horoscopes);
    // Fresh in each round, so a dialog that does not open leaves an empty list and fails the
    // check.
    QStringList pages;
    bool testInPanel = false;
    Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
      auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
      pages = Pages(d);
      // The dialog is not shown here, so isVisible() would be false in any case. isVisibleTo asks
      // whether the button would appear together with the dialog.
      testInPanel = d.btTest->isVisibleTo(&d) && d.pnBtn->rect().contains(d.btTest->geometry());
      return static_cast<int>(mrCancel);
    };
    ShowChartPlanetSelection(*chart);
    EXPECT_EQ(pages, c.Pages) << c.Horoscopes;
    EXPECT_TRUE(testInPanel) << "a target window has its Test button";
    // Removed before the next round, so that the search for the active chart cannot find this one
    // again.
    delete chart;
  }

  // Without a target window "&Test" is out of sight and out of reach: the
  // keys step from OK to Cancel and back, and Down from the first row's
  // button below it finds no Test in the button row.
  bool testShown = true;
  QStringList pages;
  std::vector<int> steps;
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
    Show(d);
    pages = Pages(d);
    testShown = d.btTest->isVisible();
    // Items are counted from 0: the buttons 1 to 39 are the items 0 to 38, OK is 39 and Cancel is
    // 41. The number between them belongs to Test, so a step from 39 to 41 shows that it was
    // passed over.
    Key(d, Qt::Key_PageDown);
    steps.push_back(d.CurrentItem());
    Key(d, Qt::Key_Right);
    steps.push_back(d.CurrentItem());
    Key(d, Qt::Key_Left);
    steps.push_back(d.CurrentItem());
    // Up from the first row's button above the middle of Test's place.
    const int middle = d.btTest->mapTo(&d, QPoint(d.btTest->width() / 2, 0)).x() - d.bvFrame->x();
    int above = 1;
    while (above < 13 && d.Toggle(above + 1)->x() <= middle) ++above;
    // Goes back to the first button and then steps right above - 1 times, which makes the button
    // found by the loop current before Up is pressed.
    Key(d, Qt::Key_PageUp);
    for (int n = 1; n < above; ++n) Key(d, Qt::Key_Right);
    Key(d, Qt::Key_Up);
    steps.push_back(d.CurrentItem());
    return static_cast<int>(mrCancel);
  };
  // No target is set, which is how the dialog is asked for without a window behind it.
  TPlanetSelectionCall none;
  none.Selection1 = Display().Chart1Points;
  ShowPlanetSelectionDialog(none);
  EXPECT_EQ(pages, QStringList{"ein/aus"});
  EXPECT_FALSE(testShown);
  EXPECT_EQ(steps, (std::vector<int>{39, 41, 39, 39})) << "OK, Cancel, OK, and OK from below";
}

TEST_F(PlanetSelectionTest, OkStoresTheEditedPagesButNeverTheThirdSlot)
{
  TGrafForm* chart = Chart(2);
  // Copies from before the dialog; the checks compare against them after OK has changed the
  // settings.
  std::vector<uint8_t> first = Display().Chart1Points, second = Display().Chart2Points;
  ASSERT_EQ(first.size(), 40u);
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
    d.Toggle(1)->click();                 // page 0: the Sun
    d.TabbedNotebook1->setCurrentIndex(1);
    EXPECT_EQ(d.Toggle(12)->isChecked(), second[12] != 0) << "page 1 shows the second selection";
    d.Toggle(12)->click();                // page 1: the MC
    d.btOkClick();
    return d.result();
  };
  EXPECT_EQ(ShowChartPlanetSelection(*chart), mrOk);
  // One click turns the entry over, whichever state it had: 1 becomes 0 and 0 becomes 1.
  EXPECT_EQ(Display().Chart1Points[1], first[1] ? 0 : 1);
  EXPECT_EQ(Display().Chart2Points[12], second[12] ? 0 : 1);
  // The click on the second page must not have reached the same position of the first selection.
  EXPECT_EQ(Display().Chart1Points[12], first[12]);
  delete chart;

  // Three horoscopes: one page for the first selection; slot 2 is handed in
  // but never stored.
  chart = Chart(3);
  // Read again, because the first half of the test has just changed position 12.
  second = Display().Chart2Points;
  TPlanetSelectionCall call;
  call.Target = TSelectionTarget::Chart;
  call.HoroscopeCount = 3;
  call.Selection1 = Display().Chart1Points;
  call.Selection2 = second;
  // All positions on, unlike an ordinary selection, so it would be noticed if this slot were
  // stored as the second one.
  call.Selection3 = std::vector<uint8_t>(40, 1);
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
    qobject_cast<TdlgPlanetenAuswahl*>(o)->btOkClick();
    return static_cast<int>(mrOk);
  };
  ShowPlanetSelectionDialog(call);
  EXPECT_EQ(Display().Chart2Points, second);
  delete chart;
}

TEST_F(PlanetSelectionTest, TestStoresAndRedrawsAndALaterCancelKeepsIt)
{
  TGrafForm* chart = Chart(1);
  // The picture and the Moon's entry are both taken before the dialog opens, as the button Test
  // changes both.
  const QImage before = chart->Picture();
  const uint8_t moon = Display().Chart1Points[2];
  QImage during;
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
    d.Toggle(2)->click();
    d.btTest->click();
    // Taken while the dialog is still open, which shows that the redrawing came from Test and not
    // from closing.
    during = chart->Picture();
    d.btCancel->click();
    return d.result();
  };
  EXPECT_EQ(ShowChartPlanetSelection(*chart), mrCancel);
  EXPECT_NE(Display().Chart1Points[2], moon) << "what Test stored stays";
  EXPECT_NE(during, before) << "the chart was drawn again with the Moon switched";
  delete chart;
}

TEST_F(PlanetSelectionTest, ButtonsArePlacedFromTheFrameHeight)
{
  // These values belong to a frame 172 high, the height the dialog's own frame is checked for
  // below; other heights scale them.
  const TToggleMetrics m = ToggleMetricsFor(172);
  EXPECT_EQ(m.S, 30);
  EXPECT_EQ(m.M, 16);
  EXPECT_EQ(m.T, 16);
  EXPECT_EQ(m.G, 24);
  // Halves go to the even neighbour: 30·86/172 = 15, 16·43/172 = 4, 24·43/172 = 6.
  EXPECT_EQ(ToggleMetricsFor(43).M, 4);
  EXPECT_EQ(ToggleMetricsFor(43).G, 6);

  TdlgPlanetenAuswahl& d = *Main->PlanetenAuswahlDialog();
  TPlanetSelectionCall call;
  call.Selection1 = Display().Chart1Points;
  d.SetupForWindow(call);
  // The dialog is not run as a modal one here, so the setup and the show step are called by hand,
  // in this order.
  d.FormShow();
  ASSERT_EQ(d.bvFrame->height(), 172);
  struct TPlace {
    int Position, X, Y;
  };
  // Button 1 is current and sits one pixel inside its frame.
  for (const TPlace& p : std::vector<TPlace>{{1, 17, 17}, {2, 46, 16}, {13, 376, 16}, {14, 16, 70}, {39, 376, 124}})
    EXPECT_EQ(d.Toggle(p.Position)->pos(), QPoint(p.X, p.Y)) << p.Position;
  // Thirteen buttons of 30 and a margin of 16 on either side make 422 for the frame, with the
  // frame's own offset added left and right. The places above follow from the same numbers: button
  // 13 stands at 16 + 12·30 = 376, and the rows at 16, 70 and 124, each 30 + 24 below the last.
  EXPECT_EQ(d.width(), 2 * d.bvFrame->x() + 13 * 30 + 2 * 16);
  EXPECT_EQ(d.Toggle(1)->toolTip(), "Sonne");
  Show(d);
  if (const char* dir = getenv("DALVOS_PICTURES")) d.grab().save(QDir(dir).filePath("planet_selection.png"));
  d.done(mrCancel);
}

TEST_F(PlanetSelectionTest, KeysMoveRoundTheRing)
{
  TdlgPlanetenAuswahl& d = *Main->PlanetenAuswahlDialog();
  TPlanetSelectionCall call;
  call.Target = TSelectionTarget::Details;
  // Starts with every button off, so that a button found on was switched by a key.
  call.Selection1 = std::vector<uint8_t>(40, 0);
  d.SetupForWindow(call);
  d.FormShow();
  Show(d);
  ASSERT_EQ(d.CurrentItem(), 0);
  // Space, plus and minus act on the current button and then move one on. Button 3 was off
  // already, so for minus it is the step to item 3 that shows the key was taken.
  Key(d, Qt::Key_Space);
  EXPECT_TRUE(d.Toggle(1)->isChecked());
  EXPECT_EQ(d.CurrentItem(), 1);
  QTest::keyClicks(QApplication::focusWidget(), "+");
  EXPECT_TRUE(d.Toggle(2)->isChecked());
  QTest::keyClicks(QApplication::focusWidget(), "-");
  EXPECT_FALSE(d.Toggle(3)->isChecked());
  EXPECT_EQ(d.CurrentItem(), 3);
  Key(d, Qt::Key_Left);
  EXPECT_EQ(d.CurrentItem(), 2);
  Key(d, Qt::Key_PageDown);
  EXPECT_EQ(d.CurrentItem(), 39);
  EXPECT_EQ(QApplication::focusWidget(), d.btOk);
  // Three steps are more than the way from OK to Cancel needs, so the last one must stay at 41.
  Key(d, Qt::Key_Right);
  Key(d, Qt::Key_Right);
  Key(d, Qt::Key_Right);
  EXPECT_EQ(d.CurrentItem(), 41) << "no move past Cancel";
  // Down from Cancel: the first row's button nearest below its place.
  const int left = d.btCancel->mapTo(&d, QPoint(0, 0)).x();
  // Turns Cancel's left edge into the nearest column: with left at 316, (316 - 16) / 30 gives
  // column 10, which is also the item number in the first row. The lower bound of 0 covers a place
  // left of the first button.
  const int column = std::max(0, static_cast<int>(std::nearbyint((left - 16) / 30.0)));
  Key(d, Qt::Key_Down);
  EXPECT_EQ(d.CurrentItem(), column) << left;
  // Up from the first row: the OK-Test-Cancel row.
  Key(d, Qt::Key_Up);
  // Which of the three buttons is reached depends on the column, so only the row is checked.
  EXPECT_GE(d.CurrentItem(), 39);
  Key(d, Qt::Key_PageUp);
  EXPECT_EQ(d.CurrentItem(), 0);
  Key(d, Qt::Key_Left);
  EXPECT_EQ(d.CurrentItem(), 0) << "no move before the first button";
  Key(d, Qt::Key_Up);
  EXPECT_GE(d.CurrentItem(), 39);
  d.done(mrCancel);
}

TEST_F(PlanetSelectionTest, AFormulaPointShowsItsFormulaAsHint)
{
  CParameter& p = *Main->Settings();
  const int position = 20;
  // Codes from 71 on are formula points, and 73 - 71 = 2 is the index of its formula. The hint
  // therefore begins with "F2:" and goes on with the text stored there.
  p.PlanetTable[position] = 73;
  Display().Formulas[2] = "So+Mo-AC";
  TdlgPlanetenAuswahl& d = *Main->PlanetenAuswahlDialog();
  TPlanetSelectionCall call;
  call.Selection1 = Display().Chart1Points;
  // Table and formula are changed before this call, so that the dialog is set up with the new
  // point.
  d.SetupForWindow(call);
  d.FormShow();
  EXPECT_EQ(d.Toggle(position)->toolTip(), "F2:So+Mo-AC");
}

}  // namespace
