/*
 * Drives the time-line graph from outside, through menu commands, mouse clicks, key events and
 * public methods, and checks what it computes, draws and stores. Settings are usually written
 * first and the graph opened afterwards, because opening it computes the curves from them; later
 * changes need an explicit recomputation. Expected positions come from a separately built transit
 * chart or from the radix, so the graph is not measured against its own numbers. Series are told
 * apart by number: planet positions from 1, formulas from 100, plot files from 500. Dialogs are
 * answered by script, and closed windows are gone only after the deferred deletions have been
 * delivered.
 */
#include "tests/timegraph/graph_window_fixture.h"

#include "calc/turbo_transit.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/markup.h"
#include "core/texts.h"
#include "shell/planet_menu_dialog.h"
#include "tests/core/temp_home.h"
#include "tests/output/office_fixture.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Uses floor, so the result lies in [0, 1) for negative values too. Julian days change at noon, so
// callers pass t - 0.5 to get the part of the day since 0h UT: 2451544.5 + 11/24 gives 11/24,
// which is 11 hours.
double Frac(double v) { return v - std::floor(v); }

}  // namespace

TEST_F(GraphWindowTest, MenuOpensOneWindowWithTransitCurvesOfTheRadix)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Lineargrafik : " + form->Horoscope()->DisplayName());
  EXPECT_FALSE(form->CalculationLabel()->text().isEmpty());
  // The command again raises the same window.
  Main->Action("menLineargrafik")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(LingrfForm(), form);
  int graphs = 0;
  for (QMdiSubWindow* w : Area().subWindowList()) graphs += dynamic_cast<TLingrfForm*>(w) != nullptr;
  EXPECT_EQ(graphs, 1);

  // Each sample of Sun to Mars is the transit chart's longitude at that moment.
  TXYGraph& g = *form->Graph();
  const double today = TodayJD();
  // The default period is 5 days back and 180 ahead; the zoom tests below rely on its length of
  // 185 days.
  EXPECT_DOUBLE_EQ(g.XAxis.Min, today - 5);
  EXPECT_DOUBLE_EQ(g.XAxis.Max, today + 180);
  auto transit = std::make_unique<THorTurboTransit>();
  transit->TakeOverBase(*form->Horoscope());
  for (int position = 1; position <= 5; ++position) {
    if (position == 2) {
      EXPECT_FALSE(g.HasSeries(2));  // the Moon is off by default
      continue;
    }
    ASSERT_TRUE(g.HasSeries(position)) << position;
    const TGraphSeries& s = g.AllSeries().at(position);
    EXPECT_GE(s.Points.size(), 41u);
    for (const auto& [t, longitude] : s.Points) {
      // The chart takes day and hour apart: subtracting the fraction leaves 0h UT of the day, and
      // 24 times the fraction is the hour.
      transit->SetDateJulianDay(t - Frac(t - 0.5));
      transit->SetUtHour(24 * Frac(t - 0.5));
      ASSERT_NEAR(longitude, transit->PlanetLongitude(position), 1e-9) << position << " " << t;
    }
  }
  // The radix lines stand at the radix positions.
  ASSERT_EQ(g.Marks().count(1), 1u);
  EXPECT_NEAR(g.Marks().at(1).Y, form->Horoscope()->PlanetLongitude(1), 1e-9);
  // Marks are keyed by position like the curves, so key 1 belongs to the Sun in both.
  EXPECT_EQ(g.Marks().at(1).Label, " 1");
}

TEST_F(GraphWindowTest, MoonShortensTheStepTo388SamplesInAYear)
{
  // Has to come before OpenGraph, which computes with the settings it finds.
  S().DaysBefore = 0;
  S().DaysAfter = 365;
  SetRunning(2, true);
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  const TGraphSeries& moon = form->Graph()->AllSeries().at(2);
  EXPECT_EQ(std::lround(365 / form->SampleStep()), 388);
  // 388 steps need 389 points because both ends of the period are sampled. A step is 365 / 388,
  // about 0.94 days or 22.6 hours.
  EXPECT_EQ(moon.Points.size(), 389u);
  // Samples under a day apart keep their hours.
  EXPECT_LT(form->SampleStep(), 1);
  // The second sample is read because the first merely stands at the start of the period and says
  // nothing about the step.
  EXPECT_GT(Frac(std::next(moon.Points.begin())->first - 0.5), 0);
}

TEST_F(GraphWindowTest, ReadoutTellsDateTimeAndPositionAtTheCursor)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TXYGraph& g = *form->Graph();
  // The view from 1.1.2004 0h UT (a Thursday), a quarter of an hour and half
  // a degree to the pixel: the pixel 250 right of the left edge is 3.1.2004
  // (a Saturday) 14:30 UT, 200 above the bottom 100 degrees, 10 deg Cancer.
  TGraphMapping m = g.Mapping();
  // The first mapping serves only for the size of the plot frame in pixels, from which the axis
  // ranges are derived; it has to be fetched again once the axes are changed. 96 pixels make a
  // day, so 250 pixels are 62.5 hours, or 2 days and 14:30.
  g.XAxis.Min = 2453005.5;
  g.XAxis.Max = g.XAxis.Min + (m.Right - m.Left) / 96.0;
  g.YAxis.Min = 0;
  g.YAxis.Max = (m.Bottom - m.Top) / 2.0;
  ASSERT_GE(g.YAxis.Max, 40) << "minutes of arc, not seconds";
  m = g.Mapping();
  const QPoint at(m.Left + 250, m.Bottom - 200);
  QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_NEAR(form->CursorDate(), 2453005.5 + 62.5 / 24, 1e-6);
  // The literal is split after the degree sign because a hex escape would otherwise swallow the
  // digits 00 that follow. The last byte is the number of the sign: 100 degrees is three full
  // signs and 10 degrees, hence 4.
  EXPECT_EQ(form->Readout()->Text().toStdString(), "Sa  3. 1.2004;  14:30;  10\xC2\xB0" "00'\x18\x04");
  // The same position again repaints nothing.
  QApplication::processEvents();
  // Taken after the pending events have run, so a repaint still queued from the click is not
  // counted against the second placement.
  const int repaints = form->ReadoutPaints();
  g.PlaceCursorAtPixel(at);
  QApplication::processEvents();
  EXPECT_EQ(form->ReadoutPaints(), repaints);
}

TEST_F(GraphWindowTest, ReadoutOnAMirroredAxisTellsThePositionTheAxisShows)
{
  // "von oben": the axis runs from 360° at the bottom to 0° at the top.
  S().Divisor = -1;
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TXYGraph& g = *form->Graph();
  const TGraphMapping m = g.Mapping();
  // Where the axis puts its labels 30 (Pisces) and 100 (20° Sagittarius),
  // and a row between.
  for (const double axisValue : {30.0, 100.0, 211.0}) {
    const QPoint at((m.Left + m.Right) / 2, static_cast<int>(std::lround(m.YToPixel(axisValue))));
    QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, at);
    // Computed from the whole pixel that was clicked, not from axisValue, since rounding to a
    // pixel shifts the value. Axis value 100 reads as about 260, and 211 as about 149.
    const double shown = 360 - m.PixelToY(at.y());
    // The read-out's last piece: degrees, minutes and the sign glyph.
    const std::string text = form->Readout()->Text().toStdString();
    const size_t cut = text.rfind(";  ");
    ASSERT_NE(cut, std::string::npos) << text;
    // The separator is three characters long, a semicolon and two blanks, hence the 3.
    const std::string angle = text.substr(cut + 3);
    int degrees = -1, minutes = -1;
    ASSERT_EQ(std::sscanf(angle.c_str(), "%d\xc2\xb0%d'", &degrees, &minutes), 2) << angle;
    ASSERT_GE(angle.size(), 2u);
    ASSERT_EQ(angle[angle.size() - 2], static_cast<char>(kMarkupSign)) << angle;
    const int sign = static_cast<unsigned char>(angle.back());
    // Signs count from 1, so sign 9 with 20 degrees gives 8 * 30 + 20 = 260.
    const double read = (sign - 1) * 30 + degrees + minutes / 60.0;
    // The remainder folds the difference into -180 to 180, so 359.99 and 0 count as neighbours.
    // One minute of arc is allowed because the read-out gives no finer value.
    EXPECT_LT(std::abs(std::remainder(read - shown, 360.0)), 1.0 / 60 + 1e-9)
        << "axis " << axisValue << " shows " << shown << ", the read-out " << read;
  }
}

TEST_F(GraphWindowTest, ZoomRecomputesOnlyThePlanetCurves)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TXYGraph& g = *form->Graph();
  // A copy on purpose: the zoom recomputes this series, and a reference would show the new samples
  // on both sides of the comparison.
  const TGraphSeries before = g.AllSeries().at(1);
  g.Series(600).AddPoint(g.XAxis.Min + 1, 100);  // stands for a plot file
  const size_t marks = g.Marks().size();
  const TGraphMapping m = g.Mapping();
  g.StartZoom(QPoint(m.Left + 10, m.Top + 10));
  g.FinishZoom(QPoint((m.Left + m.Right) / 2, m.Bottom - 10));
  EXPECT_LT(g.XAxis.Max - g.XAxis.Min, 185);
  const TGraphSeries& after = g.AllSeries().at(1);
  ASSERT_FALSE(after.Points.empty());
  // The new samples cover the zoomed range only, more finely.
  EXPECT_GE(after.Points.begin()->first, g.XAxis.Min - 1);
  EXPECT_LE(after.Points.rbegin()->first, g.XAxis.Max + 1e-9);
  // Compares the distance between the first two samples. With a single point there is no second to
  // read, so 0 stands in for the distance.
  EXPECT_LT(after.Points.size() > 1 ? std::next(after.Points.begin())->first - after.Points.begin()->first : 0,
            std::next(before.Points.begin())->first - before.Points.begin()->first);
  EXPECT_TRUE(g.HasSeries(600));
  EXPECT_EQ(g.Marks().size(), marks);
  // The zoom was stored: Space goes back to the whole period.
  TScriptedDialogScope dialogs;
  form->PreviousView();
  // No message means a stored view was found; without one, the command reports that none is left,
  // as the next test shows.
  EXPECT_TRUE(dialogs->Messages.empty());
  EXPECT_DOUBLE_EQ(g.XAxis.Max - g.XAxis.Min, 185);
}

TEST_F(GraphWindowTest, SpaceRightAfterAComputationHasNoEarlierView)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TScriptedDialogScope dialogs;
  // The message box needs an answer, or the call would have nothing to return with.
  dialogs->Answers = {mrOk};
  form->PreviousView();
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_EQ(dialogs->Messages[0].Message, "Es sind keine weiteren Ansichten gespeichert!");
}

TEST_F(GraphWindowTest, EscapeWhileComputingAsksAndStops)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TScriptedDialogScope dialogs;
  dialogs->Answers = {mrYes};
  // The hook runs inside the computation, and sendEvent delivers the key at once, so Escape
  // arrives while the sampling loop is still on the stack.
  form->OnSample = [form](int sample) {
    if (sample == 3) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(form->Graph(), &escape);
    }
  };
  form->PeriodCommand(pcEnlarge);
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  EXPECT_EQ(dialogs->Messages[0].Message, "Möchten Sie die Berechnung abbrechen?");
  // Samples count from 0, so Escape during sample 3 leaves samples 0 to 3: the one under way is
  // kept and no further one is taken.
  EXPECT_EQ(form->Graph()->AllSeries().at(1).Points.size(), 4u);
  EXPECT_FALSE(form->StopButton()->isEnabled());
  // State 0 means that no computation is running, so the next one can start normally.
  EXPECT_EQ(form->ComputeState(), 0);
  // Outside a computation Escape asks nothing.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(form->Graph(), &escape);
  // Still the one message from before: with state 0 the key does not lead to the question.
  EXPECT_EQ(dialogs->Messages.size(), 1u);
}

TEST_F(GraphWindowTest, CloseWhileComputingClosesAfterTheSample)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  int samples = 0;
  bool stillThere = false;
  form->OnSample = [&](int sample) {
    samples = sample + 1;
    if (sample == 2) {
      form->close();
      // The form must outlive its own close here, because its computation is still on the stack
      // and would return into a deleted object. State 2 marks the close as pending.
      stillThere = LingrfForm() == form && form->ComputeState() == 2;
    }
  };
  // QPointer turns null when the form is destroyed, so it can be asked afterwards where the plain
  // pointer would dangle.
  QPointer<TLingrfForm> watch(form);
  form->PeriodCommand(pcLater);
  EXPECT_TRUE(stillThere);
  // The close came during sample 2, the third one, and no fourth was begun.
  EXPECT_EQ(samples, 3);
  QApplication::processEvents();
  // processEvents does not deliver deferred deletions, so they are sent explicitly; otherwise the
  // form would still exist at the check below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(LingrfForm(), nullptr);
}

TEST_F(GraphWindowTest, PeriodOfLengthZeroShowsTheErrorCaptionAndComputesNothing)
{
  // With both at 0 the axis would begin and end at the same date, leaving no width to divide into
  // steps or to map to pixels.
  S().DaysBefore = 0;
  S().DaysAfter = 0;
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->Graph()->HasSeries(1));
  EXPECT_EQ(form->CurveCount(), 0);
  // Drawing has to get through without a usable mapping, so a picture is rendered even though
  // there are no curves.
  const QImage image = form->RenderImage(QSize(400, 300));
  EXPECT_FALSE(form->Graph()->Mapping().Consistent());
  SaveGraphPicture(image, "lingrf_empty_period.png");
}

TEST_F(GraphWindowTest, FailedFormulaLeavesGapsInsteadOfPoints)
{
  // The second formula lacks the operand after its plus sign. Formulas take the series numbers
  // from 100 in list order, so it becomes 101.
  S().FormulaLines = {"1,Sum,So+Ma,1,0,255", "1,Bad,So+,1,0,255"};
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TXYGraph& g = *form->Graph();
  ASSERT_TRUE(g.HasSeries(100));
  EXPECT_FALSE(g.AllSeries().at(100).Points.empty());
  ASSERT_TRUE(g.HasSeries(101));
  EXPECT_TRUE(g.AllSeries().at(101).Points.empty());
}

TEST_F(GraphWindowTest, AFormulaThatFailsWhileItIsEvaluatedIsSaidOnceAndDrawsNothing)
{
  // The one sound formula stands between failing ones, so it shows that a failure before it does
  // not keep it from being computed.
  S().FormulaLines = {"1,Fehlt,MO.A,1,0,255", "1,Sum,So+Ma,1,0,255", "1,Transit,SO.TRANSIT,1,0,255",
                      "1,Zelle,M[99999],1,0,255"};
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TXYGraph& g = *form->Graph();
  for (const int series : {100, 102, 103}) {
    ASSERT_TRUE(g.HasSeries(series));
    EXPECT_TRUE(g.AllSeries().at(series).Points.empty()) << series;
  }
  ASSERT_TRUE(g.HasSeries(101));
  EXPECT_FALSE(g.AllSeries().at(101).Points.empty()) << "the other curves are drawn";
  // Three formulas fail, each of them at sample after sample, yet the whole computation may raise
  // only one box.
  ASSERT_EQ(Dialogs->Messages.size(), 1u) << "one message for the computation, not one per sample";
  EXPECT_EQ(Dialogs->Messages[0].Message, "Fehler 15 beim Berechnen der Formel");
}

TEST_F(GraphWindowTest, MirrorAndRepeatReachTheGraph)
{
  S().Divisor = 4;
  S().Repetition = 30;
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TXYGraph& g = *form->Graph();
  // The divisor cuts the circle: 360 / 4 = 90 degrees from bottom to top, and the curves wrap at
  // the same 90.
  EXPECT_DOUBLE_EQ(g.YAxis.Max, 90);
  EXPECT_DOUBLE_EQ(g.WrapPeriod, 90);
  EXPECT_EQ(RepeatIndices(g.WrapPeriod, g.RepeatOffset, true).size(), 3u);
  S().Divisor = -1;
  S().Repetition = 0;
  // With the graph already open, new settings have to be announced through these flags before
  // Recompute. The radix lines are flagged as well because mirroring moves them.
  form->Changed.YRange = form->Changed.RadixLines = true;
  form->Recompute();
  EXPECT_DOUBLE_EQ(g.YAxis.Max, 360);
  // The mirrored axis keeps its full 360 degrees; the negative sign of the period carries the
  // direction, and a radix line at 100 moves to 260.
  EXPECT_DOUBLE_EQ(g.WrapPeriod, -360);
  const double sun = form->Horoscope()->PlanetLongitude(1);
  EXPECT_NEAR(g.Marks().at(1).Y, 360 - sun, 1e-9);
}

TEST_F(GraphWindowTest, PictureHasTwoLabelsPerCurveAndRadixSymbolsLinedUp)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  const QImage image = form->RenderImage(QSize(1000, 600));
  SaveGraphPicture(image, "lingrf_transits.png");
  // Filled by the rendering above, so it has to be read after RenderImage.
  const std::vector<TLabelBox>& labels = form->DrawnLabels();
  const std::array<PointCode, 40>& table = Parameter()->PlanetTable;
  auto count = [&](int position) {
    // A label is the point markup byte followed by the character of whatever point the planet
    // table holds at that position, so the count follows the table and not a fixed planet.
    const std::string text{static_cast<char>(kMarkupPoint), PlanetChar(table[static_cast<size_t>(position)])};
    int n = 0;
    for (const TLabelBox& l : labels) n += l.Text == text;
    return n;
  };
  // Four curves: two labels each, and each radix line one of its own.
  EXPECT_EQ(count(1), 3);  // Sun: curve twice, radix once
  EXPECT_EQ(count(2), 1);  // Moon: radix only
  EXPECT_EQ(count(5), 3);
  // Radix labels (the last five queued) that stand close in height line up
  // leftwards: a later one keeps 1.2 widths from each earlier one.
  ASSERT_GE(labels.size(), 5u);
  // Depends on the drawing order: radix labels are queued after the curve labels, one for each of
  // the five radix lines.
  const std::vector<TLabelBox> radix(labels.end() - 5, labels.end());
  for (size_t j = 1; j < radix.size(); ++j)
    for (size_t i = 0; i < j; ++i)
      if (std::abs(radix[i].Y - radix[j].Y) < 1.5 * radix[j].H) {
        // Only pairs less than 1.5 label heights apart are held to this, since labels further
        // apart in height cannot collide. The 1 is a pixel of slack.
        EXPECT_GE(std::abs(radix[i].X - radix[j].X), 1.2 * radix[j].W - 1) << i << " " << j;
        EXPECT_LT(radix[j].X, radix[i].X) << i << " " << j;
      }
  // The image is not empty: curve pixels in the Sun's colour (red).
  int red = 0;
  // Every second row and column is enough, which looks at about a quarter of the pixels.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) red += image.pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_GT(red, 50);
}

TEST_F(GraphWindowTest, TenCurvesGetOneLabelEach)
{
  for (int p = 1; p <= 11; ++p) SetRunning(p, true);
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  // From ten curves on, each gets a single label instead of two; the test above has four curves
  // and counts three Sun labels where this one counts two.
  EXPECT_GE(form->CurveCount(), 10);
  form->RenderImage(QSize(1000, 600));
  const std::string sun{static_cast<char>(kMarkupPoint), PlanetChar(Parameter()->PlanetTable[1])};
  int n = 0;
  for (const TLabelBox& l : form->DrawnLabels()) n += l.Text == sun;
  EXPECT_EQ(n, 2);  // one on the curve, one on the radix line
}

TEST_F(GraphWindowTest, SideWindowFollowsTheCursorAndClosesByItsBox)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TdlgLingrfZusatz* side = ClickSideButton(form);
  ASSERT_NE(side, nullptr);
  EXPECT_TRUE(side->isVisible());
  // 0 stands for shown and -1 for hidden, as the check after closing confirms.
  EXPECT_EQ(S().ShowSideWindow, 0);
  const double x = form->CursorDate() + 0.3;
  side->SetDate(x);
  const int paints = side->Paints;
  // Half a minute, as a day has 1440 minutes. Moves this small must not repaint, while the two
  // minutes below must paint exactly once. The counter is read right after the call, so the
  // painting has to happen within it.
  side->SetDate(x + 0.5 / 1440);  // under a minute
  EXPECT_EQ(side->Paints, paints);
  side->SetDate(x + 2.0 / 1440);
  EXPECT_EQ(side->Paints, paints + 1);

  // The size of the window decides what it draws: at 300 by 250 the table without the wheel, at
  // 500 by 500 no table.
  side->resize(300, 250);
  side->repaint();
  EXPECT_TRUE(side->TableDrawn);
  EXPECT_FALSE(side->WheelDrawn);
  side->resize(500, 500);
  side->repaint();
  EXPECT_FALSE(side->TableDrawn);
  SaveGraphPicture(side->grab().toImage(), "lingrf_side.png");

  side->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TdlgLingrfZusatz::Instance(), nullptr);
  EXPECT_FALSE(form->SideButton()->isChecked());
  // Closing the side window by its own box withdraws the wish to see it; closing the whole graph
  // does not, see ClosingTheGraphKeepsTheSideWindowWish.
  EXPECT_EQ(S().ShowSideWindow, -1);
}

// The axis rows of the side window's table show the charts as they stand at
// the date under the cursor, from the first painting on. Berlin, 1 January
// 2000, 11:00 UT: sidereal time 18h35.3m, so the MC is near 278.1° (8° ♑).
TEST_F(GraphWindowTest, SideWindowAxisRowsShowTheDateUnderTheCursor)
{
  S().SideWindow = {40, 40, 640, 420};  // 640 wide, 420 high: the table shows
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TdlgLingrfZusatz* side = ClickSideButton(form);
  ASSERT_NE(side, nullptr);
  const std::string mc{static_cast<char>(kMarkupPoint), PlanetChar(13)};
  const std::string ac{static_cast<char>(kMarkupPoint), PlanetChar(12)};
  auto axes = [&] {
    EXPECT_TRUE(side->TableDrawn);
    std::vector<TdlgLingrfZusatz::TDrawnRow> rows = side->DrawnRows;
    EXPECT_GE(rows.size(), 2u);
    // The lambda returns a value, so it cannot use ASSERT, which returns nothing. Padding to two
    // rows keeps rows[0] and begin() + 1 valid after a failed expectation.
    if (rows.size() < 2) rows.resize(2);
    // The MC row first, the AC after the two cusps above it.
    const auto at = std::find_if(rows.begin() + 1, rows.end(), [&](const auto& r) { return r.Label == ac; });
    EXPECT_EQ(rows[0].Label, mc);
    EXPECT_NE(at, rows.end());
    return std::pair{rows[0], at != rows.end() ? *at : rows[0]};
  };
  {
    SCOPED_TRACE("first painting");
    const auto [mcRow, acRow] = axes();
    EXPECT_NEAR(mcRow.Radix, 278.1, 0.2);
    EXPECT_NEAR(mcRow.Radix, form->Horoscope()->HouseCusp(10), 1e-9);
    EXPECT_NEAR(acRow.Radix, form->Horoscope()->HouseCusp(1), 1e-9);
  }

  // Two clicks into the graph, half a day apart at least: the rows follow
  // each, checked against a transit chart made for that moment alone.
  TXYGraph& g = *form->Graph();
  // Lies below the range of longitudes, so that the first round passes the comparison with the
  // previous MC.
  double before = -1;
  for (const double offset : {20.0, 45.5}) {
    const double target = g.XAxis.Min + offset;
    const QPoint at(static_cast<int>(std::lround(g.XToPixel(target))), g.height() / 2);
    QTest::mouseClick(&g, Qt::LeftButton, {}, at);
    const double x = form->CursorDate();
    // A pixel covers several hours at this scale, so the click rarely hits the target exactly. The
    // charts are therefore compared at the cursor's own date x.
    ASSERT_NEAR(x, target, 2);
    auto transit = std::make_unique<THorTurboTransit>();
    transit->TakeOverBase(*form->Horoscope());
    transit->SetDateJulianDay(x - Frac(x - 0.5));
    transit->SetUtHour(24 * Frac(x - 0.5));
    SCOPED_TRACE(offset);
    const auto [mcRow, acRow] = axes();
    EXPECT_NEAR(mcRow.Chart, transit->HouseCusp(10), 1e-9);
    EXPECT_NEAR(acRow.Chart, transit->HouseCusp(1), 1e-9);
    EXPECT_NEAR(mcRow.Radix, form->Horoscope()->HouseCusp(10), 1e-9);
    EXPECT_GT(std::fabs(mcRow.Chart - before), 1) << "the two moments have different MCs";
    before = mcRow.Chart;
  }
  SaveGraphPicture(side->grab().toImage(), "lingrf_side_table.png");
}

// A point put into the planet table through the planet menu reaches the
// side window's table too: its row shows the new point's positions, as a
// radix and a transit made afresh from the changed table have them.
TEST_F(GraphWindowTest, SideWindowTableFollowsAPointChangedInThePlanetMenu)
{
  S().SideWindow = {40, 40, 640, 420};
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TdlgLingrfZusatz* side = ClickSideButton(form);
  ASSERT_NE(side, nullptr);
  // The menu's rows begin at position 14, and the table has 40 places. The point must be one that
  // the side window shows, or its row could not be found later.
  int position = 14;
  while (position < 40 && !side->SideRadix()->IsPointSelected(position)) ++position;
  ASSERT_LT(position, 40) << "a shown point of the menu's rows";
  PointCode code = 0;
  // Plays the user while the command has the dialog open: it picks a point, enters it in the row
  // for the position and confirms.
  Dialogs->DialogHandlers["TdlgPlanetenmenu"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgPlanetenmenu*>(o);
    // The first number not in use, so the new point is not in the table twice and its label finds
    // one row only. Codes are the pool number plus 14.
    int free = 0;
    while (d.PoolInUse(free)) ++free;
    d.sgVarFaktoren->item(position - 14, 0)->setText(QString::number(free));
    // Setting the cell's text does not by itself count as an entry; the click handler is called to
    // take it over before OK.
    d.sgVarFaktorenClick();
    code = static_cast<PointCode>(14 + free);
    d.btOkClick();
    return d.result();
  };
  Main->Action("menPlanetenAuswahl")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Parameter()->PlanetTable[static_cast<size_t>(position)], code);
  // Repaints at once, so DrawnRows below comes from a drawing made after the change.
  side->ChartBox()->repaint();

  std::unique_ptr<THorBasis> radix = Berlin();
  // The radix has to be computed before the transit takes it over as its base. Both are built
  // after the table changed, so they place the new point at the same position.
  THorBasis::ComputeIfDirty(radix.get());
  // The chart of the graph's calculation kind at the side window's moment.
  std::unique_ptr<THorBasis> transit = MakeHoroscope(S().Calculation);
  ASSERT_NE(transit, nullptr);
  transit->TakeOverBase(*radix);
  transit->SetUtHour(side->SideHour());
  transit->SetDateJulianDay(side->SideDate());
  const std::string label{static_cast<char>(kMarkupPoint), PlanetChar(code)};
  // Searched by label, since cusp rows stand among the points and the row number does not follow
  // from the position.
  const auto row = std::find_if(side->DrawnRows.begin(), side->DrawnRows.end(),
                                [&](const auto& r) { return r.Label == label; });
  ASSERT_NE(row, side->DrawnRows.end()) << PlanetName(code);
  EXPECT_NEAR(row->Radix, radix->PlanetLongitude(position), 1e-9) << PlanetName(code);
  EXPECT_NEAR(row->Chart, transit->PlanetLongitude(position), 1e-9) << PlanetName(code);
}

TEST_F(GraphWindowTest, ClosingTheGraphKeepsTheSideWindowWish)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  form->ShowSideWindow(0);
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TdlgLingrfZusatz::Instance(), nullptr);
  // The wish stays at 0 although the side window went away together with the graph.
  EXPECT_EQ(S().ShowSideWindow, 0);
}

TEST_F(GraphWindowTest, MetafileOfTheGraph)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  const QByteArray wmf = form->MetafileBytes();
  ASSERT_GT(wmf.size(), 200);
  EXPECT_EQ(static_cast<unsigned char>(wmf[0]), 0xD7);  // placeable header

  // A drawing program plays the metafile back: each planet curve shows in
  // its colour, and the Sun's runs through the whole period.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("graph.wmf"));
  {
    // The inner block closes the file, which flushes it to disk before the converter opens it.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(wmf);
  }
  const QString png = ConvertWithOffice(file, QStringLiteral("png"), dir.filePath(QStringLiteral("office")));
  ASSERT_FALSE(png.isEmpty());
  const QImage played(png);
  ASSERT_FALSE(played.isNull());
  SaveGraphPicture(played, "lingrf_metafile.png");
  // Grows to the smallest rectangle around all pixels darker than the threshold; it is the
  // yardstick for the Sun's curve below.
  QRect drawn;
  for (int y = 0; y < played.height(); ++y)
    for (int x = 0; x < played.width(); ++x)
      if (qGray(played.pixel(x, y)) < 200) drawn |= QRect(x, y, 1, 1);
  ASSERT_TRUE(drawn.isValid());
  // The Sun's curve in its colour climbs through the signs across the whole
  // period; its radix line, in the same colour, is one row only.
  const TXYGraph& g = *form->Graph();
  ASSERT_TRUE(g.HasSeries(1));
  const int32_t c = g.AllSeries().at(1).Colour;
  // The colour holds red in the lowest byte and blue in the third, so 255 is pure red.
  const QColor colour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  ASSERT_GT(colour.saturation(), 80) << "a colour apart from the black and grey of the graph";
  QRect sun;
  for (int y = 0; y < played.height(); ++y)
    for (int x = 0; x < played.width(); ++x) {
      const QColor p = played.pixelColor(x, y);
      // The three channel differences may add up to 60, which lets in pixels blended at the edge
      // of the line but not the black and grey of the graph.
      if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) + std::abs(p.blue() - colour.blue()) <= 60)
        sun |= QRect(x, y, 1, 1);
    }
  EXPECT_GT(sun.width(), drawn.width() * 3 / 4) << "the Sun's curve crosses the graph";
  // The width alone proves little, because the radix line in the same colour also crosses the
  // graph; only the curve has height.
  EXPECT_GT(sun.height(), drawn.height() / 2) << "and climbs";
}

TEST_F(GraphWindowTest, PlotFilesDrawScaledValuesEventsAndXorBands)
{
  TempHome files;
  const double today = TodayJD();
  int d = 0, m = 0, y = 0;
  JDToDateAuto(today + 20, d, m, y);
  const std::string day = std::to_string(d) + "." + std::to_string(m) + "." + std::to_string(y);
  JDToDateAuto(today + 60, d, m, y);
  const std::string later = std::to_string(d) + "." + std::to_string(m) + "." + std::to_string(y);
  // The two header values are the readings at 0 and 360 degrees. A reading of 150 lies halfway
  // between 100 and 200 and is therefore drawn at 180, while the second axis shows the original
  // scale.
  WriteBytes(files.File("Kurs.plt"), "#y0:=100\r\n#y360:=200\r\n" + day + " 150\r\n" + later + " 120\r\n");
  WriteBytes(files.File("Ereignis.plt"), "#Typ:=1\r\n" + day + " \"Umzug nach Bern\"\r\n");
  WriteBytes(files.File("Band.plt"), "#Typ:=2\r\n" + day + " 1\r\n" + later + " blau\r\n");
  S().PlotFiles = {"1,Kurs," + files.File("Kurs.plt") + ",2,0,32768", "1,Ereignis," + files.File("Ereignis.plt") + ",1,0,0",
                   "1,Band," + files.File("Band.plt") + ",1,0,0"};
  // 16711680 is 255 in the third byte, thus pure blue. The plot file writes the name in small
  // letters and still has to find it.
  Parameter()->XorColours = {"BLAU=16711680"};
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TXYGraph& g = *form->Graph();
  ASSERT_TRUE(g.HasSeries(500));
  EXPECT_DOUBLE_EQ(g.AllSeries().at(500).Points.begin()->second, 180);
  // The second axis appears because a plot file brought its own scale.
  EXPECT_TRUE(g.Y2Axis.Shown);
  EXPECT_DOUBLE_EQ(g.Y2Axis.Min, 100);
  EXPECT_DOUBLE_EQ(g.Y2Axis.Max, 200);
  EXPECT_EQ(g.AllSeries().at(501).Kind, 1);
  EXPECT_EQ(g.AllSeries().at(502).Kind, 2);

  const QImage image = form->RenderImage(QSize(1000, 600));
  SaveGraphPicture(image, "lingrf_plot_files.png");
  // The event's label: capitals, cut to six characters.
  bool label = false;
  for (const TLabelBox& l : form->DrawnLabels()) label = label || l.Text == "UMZUG ";
  EXPECT_TRUE(label);
  // The band between the two dates: background XOR blue, under the curves.
  const TGraphMapping map = g.MappingFor(QRect(0, 0, 1000, 600));
  // Day 40 lies inside the band from day 20 to day 60; day 10, checked at the end, lies before it
  // and must keep another colour.
  const int x = static_cast<int>(map.XToPixel(today + 40));
  const QColor bg = g.Background;
  const QColor expected(bg.red(), bg.green(), bg.blue() ^ 255);
  int band = 0;
  // Looks at every seventh row and asks for more than 40 hits instead of all, since curves and
  // lines drawn over the band hide it in places.
  for (int py = map.Top + 2; py < map.Bottom - 2; py += 7) band += image.pixelColor(x, py) == expected;
  EXPECT_GT(band, 40);
  EXPECT_NE(image.pixelColor(static_cast<int>(map.XToPixel(today + 10)), map.Top + 40), expected);
}

TEST_F(GraphWindowTest, PlanetMenuChangesRecomputeOnlyWhenASetChanged)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TXYGraph& g = *form->Graph();
  SetRunning(2, true);
  // The first flag stands for the radix lines, the second for the running curves. With neither
  // set, the Moon switched on above must not appear yet.
  form->ApplyPlanetChanges(false, false);
  EXPECT_FALSE(g.HasSeries(2));
  form->ApplyPlanetChanges(false, true);
  EXPECT_TRUE(g.HasSeries(2));
  // The list counts from 0 and the positions from 1, so entry 0 removes the mark with key 1.
  TLgfPlStrings(S().RadixLines).SetOn(0, 0);
  form->ApplyPlanetChanges(true, false);
  EXPECT_EQ(g.Marks().count(1), 0u);
  // "Radix-Linien" off: the marks go.
  form->menRadixLinienClick();
  EXPECT_TRUE(g.Marks().empty());
  EXPECT_FALSE(TimeGraphRadixLines());
}

TEST_F(GraphWindowTest, CursorKeysAccelerateAndEnterZooms)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  TXYGraph& g = *form->Graph();
  const TGraphMapping m = g.Mapping();
  // Starts in the middle, so that the accelerated steps do not run into the edge of the graph and
  // hide their speed.
  g.PlaceCursorAtPixel(QPoint((m.Left + m.Right) / 2, (m.Top + m.Bottom) / 2));
  auto press = [&](int key) {
    // The last argument marks the press as auto-repeat, as a held key sends it.
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&g, &down);
  };
  const int x0 = g.CursorPixel().x();
  for (int i = 0; i < 10; ++i) press(Qt::Key_Right);
  const int held = g.CursorPixel().x() - x0;
  EXPECT_GT(held, 10);  // faster than a pixel a step
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
  // The release ends the acceleration; without it the single press below would carry on at the
  // speed reached.
  QApplication::sendEvent(&g, &up);
  const int x1 = g.CursorPixel().x();
  press(Qt::Key_Right);
  EXPECT_EQ(g.CursorPixel().x() - x1, 1);  // a new press starts slowly
  // Enter opens a zoom rectangle at the cursor, Enter again carries it out.
  press(Qt::Key_Return);
  EXPECT_TRUE(g.ZoomOpen());
  // Moves the corner away from the point where Enter opened the rectangle, giving it a height and
  // a width to zoom into.
  for (int i = 0; i < 12; ++i) press(Qt::Key_Down);
  for (int i = 0; i < 12; ++i) press(Qt::Key_Right);
  press(Qt::Key_Return);
  EXPECT_FALSE(g.ZoomOpen());
  EXPECT_LT(g.XAxis.Max - g.XAxis.Min, 185);
  // The view before the zoom is stored: Space returns to it.
  EXPECT_GE(form->Views().size(), 2u);
  form->PreviousView();
  EXPECT_DOUBLE_EQ(g.XAxis.Max - g.XAxis.Min, 185);
}

TEST_F(GraphWindowTest, ToolPanelIsLaidOutByTheMainToolBarWithHelpAtTheRightEnd)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  QWidget* panel = form->findChild<QWidget*>("pnToolLingrf");
  ASSERT_NE(panel, nullptr);
  auto* help = panel->findChild<QToolButton*>("sbHelp");
  ASSERT_NE(help, nullptr);
  // Goes wider and then narrower, so the buttons have to be laid out anew in both directions.
  for (const int width : {700, 1000, 520}) {
    form->resize(width, 500);
    QApplication::processEvents();
    EXPECT_EQ(panel->height(), 33);
    // Start values at the opposite ends, so the first shown button replaces both.
    int left = panel->width(), right = 0;
    for (QToolButton* b : panel->findChildren<QToolButton*>()) {
      EXPECT_EQ(b->y(), 3) << b->objectName().toStdString();
      EXPECT_EQ(b->height(), 25) << b->objectName().toStdString();
      if (b == help || b->isHidden()) continue;
      left = std::min(left, b->x());
      // QRect::right() is the last pixel inside, x + width - 1, so 1 is added to get the edge.
      right = std::max(right, b->geometry().right() + 1);
      // The shown buttons stand apart.
      for (QToolButton* other : panel->findChildren<QToolButton*>())
        if (other != b && !other->isHidden()) {
          EXPECT_FALSE(b->geometry().intersects(other->geometry()))
              << b->objectName().toStdString() << " and " << other->objectName().toStdString();
        }
    }
    // The help button keeps the same margin on the right as the first button on the left: with a
    // left margin of 4 in a panel 700 wide, its edge is at 696.
    EXPECT_EQ(help->geometry().right() + 1, panel->width() - left) << width;
    EXPECT_GT(help->x(), right) << width;
  }
}
