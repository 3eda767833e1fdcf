// The chart window's panel beside the chart: the list and the method page
// sharing it, the splitter between them, the keys of the method fields, the
// point formula's value, the tool bar with its pictures, and the grey copy of
// a dragged symbol.
#include "chart/tool_icons.h"
#include "core/format.h"
#include "formula/formula_entry.h"
#include "tests/shell/chart_window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The group box of the page shown, in the coordinates of the grab panel.
QRect BoxInGrab(TGrafForm* chart, const char* name)
{
  auto* box = chart->MethodNotebook()->findChild<QGroupBox*>(name);
  return QRect(box->mapTo(chart->GrabPanel(), QPoint(0, 0)), box->size());
}

// The height the page must have for the box to show whole: the gap above it, its own height, and
// its left margin taken once more as the gap below. A box at (8, 10) that is 200 high needs 10 + 8
// + 200 = 218.
int Needed(TGrafForm* chart, const char* name)
{
  auto* box = chart->MethodNotebook()->findChild<QGroupBox*>(name);
  return box->y() + box->x() + box->height();
}

// Pixels of the area that the second picture shows in a grey of their own
// where the first showed something else.
int GreyChanges(const QImage& before, const QImage& after, const QRect& area)
{
  // The area is clipped to both pictures first, so pixel() is not asked for a point outside either
  // of them; an area wholly outside gives 0.
  int n = 0;
  const QRect r = area.intersected(after.rect()).intersected(before.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb a = after.pixel(x, y);
      if (a == before.pixel(x, y)) continue;
      // Grey means neighbouring channels less than 10 apart and green below 224. (128, 128, 128)
      // counts, (200, 120, 120) does not, and neither does white, so a symbol that gave way to
      // white background adds nothing. Black passes too.
      if (std::abs(qRed(a) - qGreen(a)) < 10 && std::abs(qGreen(a) - qBlue(a)) < 10 && qGreen(a) < 0xE0) ++n;
    }
  return n;
}

// Null when the named method field is not a line edit, for instance a button or a combo box.
QLineEdit* Edit(TGrafForm* chart, const char* name) { return dynamic_cast<QLineEdit*>(chart->MethodField(name)); }

}  // namespace

// --- Panel sharing --------------------------------------------------------------

TEST_F(ChartCommandsTest, TheMethodPageKeepsItsBoxAndTheListTakesTheRest)
{
  // The display settings are shared by the chart windows, so they are set before Open(); the chart
  // then starts without a method page.
  Display().Method = 0;
  Display().Function = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->resize(760, 620);
  QApplication::processEvents();
  const int grab = chart->GrabPanel()->height();
  // Guards the sums below: they hold while the panel has room for list, splitter and page
  // together.
  ASSERT_GT(grab, 300);
  // No method: the list fills the panel, no splitter.
  EXPECT_EQ(chart->PositionList()->height(), grab - 1);
  EXPECT_TRUE(chart->Splitter()->isHidden());

  struct TCase {
    int Method;
    const char* Box;
  };
  for (const TCase& c : {TCase{1, "gbErgKorr"}, TCase{2, "gbErgKorr"}, TCase{3, "gbAspekte"}, TCase{4, "gbRhythmus"},
                         TCase{5, "gbHalbsumme"}, TCase{6, "gbPunktAspekt"}}) {
    // Back to no method in the settings, so that the page measured comes from this click and not
    // from the round before.
    Display().Method = 0;
    chart->MethodeClick(c.Method);
    const int a = Needed(chart, c.Box);
    auto* box = chart->MethodNotebook()->findChild<QGroupBox*>(c.Box);
    EXPECT_EQ(box->height(), box->sizeHint().height()) << c.Box << ": cut to the height it needs";
    EXPECT_FALSE(chart->Splitter()->isHidden()) << c.Method;
    EXPECT_EQ(chart->Splitter()->height(), 6);
    // List, splitter and page add up to the panel exactly. With a panel of 500 and a page of 200,
    // the list gets 500 - 6 - 200 = 294.
    EXPECT_EQ(chart->PositionList()->height(), grab - 6 - a) << c.Method;
    EXPECT_EQ(chart->MethodPanel()->height(), a) << c.Method;
    // The whole box shows below the splitter.
    const QRect shown = BoxInGrab(chart, c.Box);
    EXPECT_GE(shown.top(), chart->Splitter()->geometry().bottom()) << c.Method;
    // QRect::bottom() is the last row inside the rectangle, so the last row of a panel of height
    // grab is grab - 1.
    EXPECT_LE(shown.bottom(), grab - 1) << c.Method;
  }

  // A lower window: the page keeps its height, the list gives way.
  chart->MethodeClick(2);
  // Measured before the window shrinks; the same value must still hold at the lower height, so the
  // list alone pays for the lost pixels.
  const int a = Needed(chart, "gbErgKorr");
  chart->resize(760, 520);
  QApplication::processEvents();
  const int lower = chart->GrabPanel()->height();
  EXPECT_EQ(chart->PositionList()->height(), lower - 6 - a);
  EXPECT_EQ(chart->MethodPanel()->height(), a);
}

TEST_F(ChartCommandsTest, WithoutRoomForThePageTheListAndSplitterGo)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->MethodeClick(4);
  const int a = Needed(chart, "gbRhythmus");
  // Without this the window's minimum size would stop the resize before the panel gets too low for
  // both parts.
  chart->setMinimumSize(0, 0);
  chart->resize(chart->width(), 250);
  QApplication::processEvents();
  // The precondition of the case: after the splitter's 6 pixels and the page's need, no row is
  // left for the list.
  ASSERT_LE(chart->GrabPanel()->height() - 6, a) << "the window is too low for list and page";
  EXPECT_EQ(chart->PositionList()->height(), 0);
  EXPECT_TRUE(chart->Splitter()->isHidden());
  // The page gets the full height, the splitter's 6 pixels included, because the splitter is
  // hidden here. That differs from dragging the splitter to the top, where the bar stays.
  EXPECT_EQ(chart->MethodPanel()->height(), chart->GrabPanel()->height());
}

TEST_F(ChartCommandsTest, TheMidpointBoxHidesItsButtonsWithOneHoroscope)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->resize(760, 620);
  chart->MethodeClick(5);
  auto* inner = dynamic_cast<QToolButton*>(chart->MethodField("sbInnen"));
  // Taken while the buttons are hidden, as the measure for the growth once a second horoscope
  // arrives.
  const int single = Needed(chart, "gbHalbsumme");
  // isHidden() asks for the widget's own hide flag, so the answer does not depend on whether its
  // parents are on screen at this moment.
  EXPECT_TRUE(inner->isHidden());
  EXPECT_TRUE(chart->MethodField("sbMisch")->isHidden());

  chart->DerivedButton(10)->click();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  auto* box = chart->MethodNotebook()->findChild<QGroupBox*>("gbHalbsumme");
  EXPECT_FALSE(inner->isHidden());
  EXPECT_GT(Needed(chart, "gbHalbsumme"), single) << "the box grows by the row of buttons";
  // The buttons lie inside the box, the box ends below them.
  box->layout()->activate();
  // The activate() call above carries out the pending layout at once; without it the buttons could
  // still have the geometry from before they were shown.
  EXPECT_TRUE(box->rect().contains(inner->geometry())) << "buttons inside the box";
  EXPECT_EQ(chart->MethodPanel()->height(), Needed(chart, "gbHalbsumme"));
}

TEST_F(ChartCommandsTest, DraggingTheSplitterMovesTheShareUntilTheNextResize)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->resize(760, 620);
  QApplication::processEvents();
  chart->MethodeClick(2);
  const int list = chart->PositionList()->height();
  const int page = chart->MethodPanel()->height();
  QWidget* bar = chart->Splitter();
  // Row 3 is the middle of the bar, which is 6 pixels high.
  const QPoint grip(bar->width() / 2, 3);
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  // Mouse positions are relative to the bar, not to the panel. Once the bar has moved up by 20,
  // the same local point lies 20 pixels higher in the panel.
  QTest::mouseMove(bar, grip + QPoint(0, -20));
  // The bar has followed the mouse: 20 pixels further up from there.
  QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(0, -20));
  // 20 pixels from the move and 20 from the release: a list of 300 over a page of 200 becomes 260
  // over 240, and the sum stays the same.
  EXPECT_EQ(chart->PositionList()->height(), list - 40);
  EXPECT_EQ(chart->MethodPanel()->height(), page + 40);
  EXPECT_EQ(bar->y(), list - 40) << "the splitter lies between the two";

  // Beyond the panel the list keeps at least nothing, the page all.
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  // There is no move in between, so the release position alone must set the share, and a position
  // far above the panel must be held at a list height of 0.
  QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(0, -5000));
  EXPECT_EQ(chart->PositionList()->height(), 0);
  EXPECT_EQ(chart->MethodPanel()->height(), chart->GrabPanel()->height() - 6);

  // The next resize shares the panel anew.
  chart->resize(760, 600);
  QApplication::processEvents();
  // The window is 20 pixels lower than at the start, yet the page has its first height again: the
  // dragged share is forgotten and the list takes the difference.
  EXPECT_EQ(chart->MethodPanel()->height(), page);
}

// --- Keys of the method fields --------------------------------------------------

TEST_F(ChartCommandsTest, EnterAppliesAFieldAndLeavingTheWindowAppliesWhatWasTyped)
{
  Display().Method = 0;
  // A second window to activate later, so that the chart can lose the activation with a field half
  // edited.
  TFakeFile* file = FileWindowWith({"Muster", "Beispiel"});
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->MethodeClick(5);
  // A known value that differs from what is typed next, so the check after Enter cannot pass on a
  // leftover setting.
  Parameter()->Main.Midpoints.Orb = 0.5;
  QLineEdit* orb = Edit(chart, "edOrbis");
  orb->setFocus();
  // Selecting first makes the typed text replace the old content instead of being inserted into
  // it.
  orb->selectAll();
  QTest::keyClicks(orb, "1.5");
  QTest::keyClick(orb, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(Parameter()->Main.Midpoints.Orb, 1.5) << "Enter applied the field";
  // The field is rewritten in the program's number format, so the text is compared with the
  // formatter's result and not with the typed "1.5".
  EXPECT_EQ(orb->text(), QString::fromStdString(FormatEngineering(1.5)));
  EXPECT_EQ(orb->selectedText(), orb->text()) << "the field keeps the focus, selected";

  // A date typed and taken by Enter moves the clock to that day.
  chart->MethodeClick(2);
  QLineEdit* date = Edit(chart, "edDatum0");
  date->setFocus();
  date->selectAll();
  QTest::keyClicks(date, "3.4.2001");
  // The keypad's Enter is a key code of its own in Qt, apart from Key_Return used above; both have
  // to apply the field.
  QTest::keyClick(date, Qt::Key_Enter, Qt::KeypadModifier);
  // Compared with the field's text after Enter, which may be written differently from the typed
  // date. The year is checked separately below, so that two equal but unchanged texts would not
  // pass.
  EXPECT_EQ(Parameter()->ClockTime.GetDateText(4), date->text().toStdString());
  EXPECT_NE(date->text().indexOf("2001"), -1);

  // Typed, not taken, then another window is activated: the field applies.
  chart->MethodeClick(5);
  orb = Edit(chart, "edOrbis");
  orb->setFocus();
  orb->selectAll();
  QTest::keyClicks(orb, "2.5");
  // Typing alone must not touch the setting; it still holds the value from the Enter above.
  EXPECT_DOUBLE_EQ(Parameter()->Main.Midpoints.Orb, 1.5);
  Activate(file);
  EXPECT_DOUBLE_EQ(Parameter()->Main.Midpoints.Orb, 2.5);
  // Leaving again without typing changes nothing.
  Parameter()->Main.Midpoints.Orb = 0.75;
  // The setting was changed behind the field's back. If leaving the window applied an untouched
  // field as well, an older number such as 2.5 could overwrite the 0.75.
  Activate(chart);
  Activate(file);
  EXPECT_DOUBLE_EQ(Parameter()->Main.Midpoints.Orb, 0.75);
}

// --- The point formula's value --------------------------------------------------

TEST_F(ChartCommandsTest, ThePointFormulasValueIsKeptBesideTheFormula)
{
  Display().Method = 0;
  Display().Function = 0;
  // The formula is stored without a value, the state in which the first drawing of the tree has to
  // evaluate it.
  Parameter()->Main.Midpoints.Formula = "So";
  Parameter()->Main.Midpoints.FormulaValue.reset();
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  THorBasis* radix = chart->GetChartHoroscope(0);
  EXPECT_FALSE(Parameter()->Main.Midpoints.FormulaValue) << "no tree, nothing evaluated";

  // The midpoint tree centres on the stored formula at its first drawing.
  chart->ChooseFunction(2);
  EXPECT_EQ(chart->MethodNotebook()->currentIndex(), 5) << "the tree brings its method's page";
  EXPECT_EQ(chart->MouseMode(), 2) << "a click picks the point";
  // An assertion, not an expectation, because the next line dereferences the optional, which is
  // undefined when it is empty.
  ASSERT_TRUE(Parameter()->Main.Midpoints.FormulaValue);
  // The formula "So" has to give the longitude of planet 1 of the window's first horoscope; "Ma"
  // below stands for planet 5.
  EXPECT_NEAR(*Parameter()->Main.Midpoints.FormulaValue, radix->PlanetLongitude(1), 1e-9);

  // A new formula in the field: formula and value change together.
  QLineEdit* field = Edit(chart, "edPunktHS");
  field->setText("Ma");
  // setText() does not count as an edit by the user, so the change handler is called directly,
  // with the field as its sender.
  chart->ctrlMethodeChange(field);
  EXPECT_EQ(Parameter()->Main.Midpoints.Formula, "Ma");
  EXPECT_NEAR(*Parameter()->Main.Midpoints.FormulaValue, radix->PlanetLongitude(5), 1e-9);

  // An invalid formula leaves both.
  field->setText("Xy(");
  chart->ctrlMethodeChange(field);
  EXPECT_EQ(Parameter()->Main.Midpoints.Formula, "Ma");
  EXPECT_NEAR(*Parameter()->Main.Midpoints.FormulaValue, radix->PlanetLongitude(5), 1e-9);
  // The rejected text does not stay in the field either; it shows the stored formula again, so
  // field, formula and value agree.
  EXPECT_EQ(field->text(), "Ma");

  // The value is kept: another horoscope's chart centres on the same point.
  auto other = Person("Berta", "Beispiel");
  other->GetTime().SetJulianDay(2440000.5);
  // The planets have to be computed again for the new moment. With the first chart's positions the
  // check at the end could not tell a kept value from one evaluated anew.
  other->RecomputePlanets(cwEverything);
  const double mars = radix->PlanetLongitude(5);
  TGrafForm* second = Open(std::move(other));
  ASSERT_NE(second, nullptr);
  // Makes sure the second window really shows the other moment before the kept value is compared.
  ASSERT_EQ(second->GetChartHoroscope(0)->GetTime().GetJulianDay(), 2440000.5);
  EXPECT_NEAR(*Parameter()->Main.Midpoints.FormulaValue, mars, 1e-9);
}

// --- Tool bar ---------------------------------------------------------------------

TEST_F(ChartCommandsTest, WerkzeugeShowsAndHidesTheToolBarWithItsCheckMark)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  QAction* item = chart->EditItem("menWerkzeuge");
  ASSERT_TRUE(item->isChecked());
  ASSERT_FALSE(chart->ToolBar()->isHidden());
  // Remembered so that showing the tool bar again can be checked to restore exactly this position.
  const int below = chart->GrabPanel()->y();
  EXPECT_GE(below, chart->ToolBar()->height()) << "the list starts below the tool bar";

  item->trigger();
  EXPECT_FALSE(item->isChecked());
  EXPECT_TRUE(chart->ToolBar()->isHidden());
  EXPECT_EQ(chart->GrabPanel()->y(), 0) << "the list moves up";
  // The Edit menu's own handler runs here; it must leave the mark in step with the hidden tool bar
  // and not set it again.
  chart->menBearbeitenClick();
  EXPECT_FALSE(chart->EditItem("menWerkzeuge")->isChecked());

  item->trigger();
  EXPECT_TRUE(item->isChecked());
  EXPECT_FALSE(chart->ToolBar()->isHidden());
  EXPECT_EQ(chart->GrabPanel()->y(), below);

  // "P&ositionskasten" of the same menu hides and shows the whole panel.
  QAction* panel = chart->EditItem("menPositionskasten");
  panel->trigger();
  EXPECT_FALSE(panel->isChecked());
  EXPECT_TRUE(chart->PositionPanel()->isHidden());
  panel->trigger();
  EXPECT_FALSE(chart->PositionPanel()->isHidden());
}

TEST_F(ChartCommandsTest, ToolButtonsShowPicturesAndKeepTheirTextsAsTips)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  struct TCase {
    const char* Name;
    const char* Tip;
  };
  // Names ending in 1 are buttons of their own that share the tip of their namesake, such as
  // sbDruck and sbDruck1.
  for (const TCase& c : {TCase{"sbTransit", "Transit"}, TCase{"sbSekundaer", "Sekundär"}, TCase{"sbSolar", "Solar"},
                         TCase{"sbLunar", "Lunar"}, TCase{"sbSonnenbogen", "Sonnenb."}, TCase{"sbGraddir", "Grad-Dir"},
                         TCase{"sbPrimaer", "Primär"}, TCase{"sbDruck", "Druck"}, TCase{"sbVollbild", "Vollbild"},
                         TCase{"sbWord", "Rtf-Direkt-Export"}, TCase{"sbAspekte", "Aspekte"},
                         TCase{"sbAspOrb", "Aspektorben"}, TCase{"sbPlaneten", "Planeten"},
                         TCase{"sbNeben", "Paar-Darstellung nebeneinander"},
                         TCase{"sbDoppel", "Paar-Darstellung ineinander"}, TCase{"sbTausch", "Horoskope vertauschen"},
                         TCase{"sbHelp", "Hilfe"}, TCase{"sbDruck1", "Druck"}, TCase{"sbPlaneten1", "Planeten"},
                         TCase{"sbHelp1", "Hilfe"}}) {
    QToolButton* b = chart->ToolButton(c.Name);
    ASSERT_NE(b, nullptr) << c.Name;
    // The tips hold umlauts, as in "Sekundär", so the expected text is read as UTF-8.
    EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.Tip)) << c.Name;
    ASSERT_FALSE(b->icon().isNull()) << c.Name;
    const QImage picture = b->icon().pixmap(kToolIconSize, kToolIconSize).toImage();
    // Counts pixels more than half opaque. An icon can be non-null and still be fully transparent,
    // which the null check above would not notice.
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) inked += qAlpha(picture.pixel(x, y)) > 128;
    EXPECT_GT(inked, 12) << c.Name << ": the picture is drawn";
  }
  // The Sun's button shows something else than the Moon's.
  EXPECT_NE(chart->ToolButton("sbSolar")->icon().pixmap(kToolIconSize).toImage(),
            chart->ToolButton("sbLunar")->icon().pixmap(kToolIconSize).toImage());
  // This button sits on a method page and not in the tool bar, so it is fetched as a method field.
  auto* orbs = dynamic_cast<QToolButton*>(chart->MethodField("btAspFile41"));
  EXPECT_FALSE(orbs->icon().isNull());
  EXPECT_EQ(orbs->toolTip(), "Orben");
}

// --- The grey copy of a dragged symbol ----------------------------------------

TEST_F(ChartMouseTest, ADraggedSymbolShowsGreyAtItsNewPlaceUntilDropped)
{
  TGrafForm* chart = PairWithTransit();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  const QPoint moon = SymbolPoint(chart, 2, 2);
  // A negative x would mean that there is no such symbol to grab, and the drag below would start
  // at a meaningless place.
  ASSERT_GE(moon.x(), 0);
  const QImage before = chart->Picture();
  // The mouse goes to the target in two steps, by way of this point, so the copy has to follow a
  // drag already under way.
  const QPoint between = Turned(chart, moon, -12);
  const QPoint target = Turned(chart, moon, -25);

  QWidget* box = chart->PaintBox();
  QTest::mousePress(box, Qt::LeftButton, {}, moon);
  QTest::mouseMove(box, between);
  QTest::mouseMove(box, target);
  // Both are asserted while the button is still down, because the lines below read the copy's
  // position through the pointer.
  ASSERT_TRUE(chart->HitList().Dragging);
  ASSERT_NE(chart->HitList().DragCopy, nullptr);
  const QImage during = chart->Picture();
  Save(during, "chart_drag_during.png");
  // The copy holds its place in the chart's coordinates; Device() turns it into picture pixels, in
  // which the mouse points are given.
  const QPoint copy = Device(chart, chart->HitList().DragCopy->Item.X, chart->HitList().DragCopy->Item.Y);
  // The distance is |dx| + |dy|: 12 and 15 pixels off give 27 and pass, 20 and 15 give 35 and
  // fail.
  EXPECT_LT((copy - target).manhattanLength(), 30) << "the copy follows the mouse";
  // A square of 21 by 21 pixels with the copy's position as its middle, 10 pixels to either side.
  const QRect atCopy(copy - QPoint(10, 10), QSize(21, 21));
  EXPECT_GT(GreyChanges(before, during, atCopy), 8) << "the grey copy at the new angle";
  EXPECT_GT(GreyChanges(before, during, QRect(moon - QPoint(10, 10), QSize(21, 21))), 8)
      << "the picked symbol greyed in its place";

  // The answer is laid ready before the release, because a prompt raised by the drop would run
  // inside that call.
  AnswerPrompt("");
  QTest::mouseRelease(box, Qt::LeftButton, {}, target);
  QApplication::processEvents();
  // The same square is compared with the picture from before the drag: a grey pixel left over from
  // the copy would count.
  EXPECT_EQ(GreyChanges(before, chart->Picture(), atCopy), 0) << "redrawn after the drop";
}

// --- Picture -----------------------------------------------------------------------

TEST_F(ChartCommandsTest, APictureOfTheToolBarAndTheMethodPage)
{
  Display().Method = 0;
  Display().Columns = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->resize(900, 640);
  chart->MethodeClick(2);
  QApplication::processEvents();
  Save(chart->grab().toImage(), "chart_window_tools.png");
  const QRect tools = chart->ToolBar()->geometry();
  EXPECT_LE(tools.width(), chart->PositionPanel()->width()) << "the tool bar fits the panel";
  for (QToolButton* b : chart->ToolBar()->findChildren<QToolButton*>()) {
    // Hidden buttons take no part in the layout, so their geometry says nothing about the fit.
    if (b->isHidden()) continue;
    // geometry() is relative to the button's parent and rect() starts at (0, 0), so the two can be
    // compared when the button is a direct child of the tool bar.
    EXPECT_TRUE(chart->ToolBar()->rect().contains(b->geometry())) << b->objectName().toStdString();
  }
}

// --- Default placement --------------------------------------------------------

TEST_F(ChartCommandsTest, TheDefaultPlaceLeavesRoomForTheChartAndEveryMethodBox)
{
  Display().Method = 0;
  Display().Function = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  auto* box = chart->MethodNotebook()->findChild<QGroupBox*>("gbErgKorr");
  ASSERT_NE(box, nullptr);
  // What the window's frame takes from its height; the remainder is the height left for the chart.
  const int frame = chart->height() - chart->contentsRect().height();
  const int margin = TGrafForm::kMethodBoxMargin;
  struct TCase {
    QRect Area;
    bool Narrow;  // the width is cut to nine tenths of the area
  };
  for (const TCase& c : {TCase{QRect(0, 0, 1600, 800), false}, TCase{QRect(0, 0, 1200, 700), false},
                         TCase{QRect(0, 0, 600, 800), true}}) {
    chart->SetDefaultPlacement(c.Area);
    QApplication::processEvents();
    const int ch = c.Area.height(), cw = c.Area.width();
    // Beside the chart the box with its margins, or the tool bar when it is wider.
    const int panel = std::max(2 * margin + box->sizeHint().width() + 3 * chart->GrabPanel()->x(),
                               chart->ToolBar()->sizeHint().width());
    // The chart is to be square: its width is the window's height, nine tenths of the area, less
    // the frame, and the panel comes on top. For an area 800 high that is 720 - frame + panel.
    const int wanted = ch * 9 / 10 - frame + panel;
    const int width = std::min(cw * 9 / 10, wanted);
    // Checks the case itself: the area marked narrow must really reach the limit, and the others
    // must stay below it. For a width of 600 the limit is 540.
    EXPECT_EQ(c.Narrow, width == cw * 9 / 10) << cw << "x" << ch;
    // Centred across the area, with half of the free tenth above: in 1600 x 800 the window is 720
    // high and starts at y = 40.
    EXPECT_EQ(chart->geometry(), QRect((cw - width) / 2, ch / 20, width, ch * 9 / 10)) << cw << "x" << ch;
    // With the width cut, chart and box need not fit side by side, so the checks below are left to
    // the wider areas.
    if (c.Narrow) continue;
    // A user choosing a method sees its whole box beside the chart, every
    // field at least as wide as it needs.
    for (const auto& [method, name] : {std::pair{2, "gbErgKorr"}, std::pair{3, "gbAspekte"}, std::pair{4, "gbRhythmus"},
                                       std::pair{5, "gbHalbsumme"}, std::pair{6, "gbPunktAspekt"}}) {
      Display().Method = 0;
      chart->MethodeClick(method);
      QApplication::processEvents();
      auto* shown = chart->MethodNotebook()->findChild<QGroupBox*>(name);
      const QRect inWindow(shown->mapTo(chart, QPoint(0, 0)), shown->size());
      EXPECT_LE(inWindow.right(), chart->contentsRect().right()) << name << " " << cw << "x" << ch;
      // The box may not cover the chart: its left edge lies at or beyond the paint box's last
      // column.
      EXPECT_GE(inWindow.left(), chart->PaintBox()->geometry().right()) << name << " " << cw << "x" << ch;
      for (QWidget* field : shown->findChildren<QWidget*>()) {
        // isVisibleTo() leaves out fields hidden within the box, such as those not in use for this
        // method, whose geometry may be stale. Labels and buttons are passed over as well.
        if (!field->isVisibleTo(shown) || !(qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field))) continue;
        EXPECT_TRUE(shown->rect().contains(field->geometry())) << name << "/" << field->objectName().toStdString();
        // minimumSizeHint() is the width Qt asks for to keep the field usable; a box squeezed into
        // the panel would push its fields below it.
        EXPECT_GE(field->width(), field->minimumSizeHint().width()) << name << "/" << field->objectName().toStdString();
      }
    }
    // The next area starts without a method again, as the first one did, so its placement is not
    // measured with a page open.
    Display().Method = 0;
    chart->MethodeClick(0);
  }
}
