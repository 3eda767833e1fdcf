// The pair window: caption and headers, the aspect list and grid, the
// half-sums and their dialog, and the notifications with the details window.
#include "calc/aspects.h"
#include "calc/global_data.h"
#include "calc/kinds/kind_factory.h"
#include "core/format.h"
#include "core/settings_display.h"
#include "details/line_views.h"
#include "details/pair_form.h"
#include "details/table_dialogs.h"
#include "tests/details/details_fixture.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>
#include <random>

namespace {

// Tests of the pair window, run against a real window that the registered factory makes inside the
// main window's MDI area. A test sets the shared aspect or half-sum settings, opens the window
// with two charts built in memory, and then reads back the lines, tab stops and sizes that its
// views have built. Settings, point selections and the global aspect set are shared by the whole
// program, so the fixture puts back the settings and selections, while a test that changes an orb
// puts that back itself. Settings must stand before the window is opened; a later change shows
// once the page is rebuilt. The half-sum positions are also checked without a window, against a
// second calculation written here.
class PairFormTest : public DetailsTest {
protected:
  PairFormTest()
  {
    // Tests write straight into the shared parameters, so copies are taken before a test body
    // runs; without them one test's options would carry over into the next.
    SavedAspects = Parameter()->Main.AspectLists;
    SavedMidpoints = Parameter()->Main.Midpoints;
    SavedInner = Inner();
    SavedOuter = Outer();
  }
  ~PairFormTest() override
  {
    Parameter()->Main.AspectLists = SavedAspects;
    Parameter()->Main.Midpoints = SavedMidpoints;
    Inner() = SavedInner;
    Outer() = SavedOuter;
  }
  // The charts' point selections, which the pair window shows for A and B.
  static std::vector<uint8_t>& Inner() { return DisplayStateOf(*Parameter())->Display.Chart1Points; }
  // Returned by reference, so that a test can switch one point with Outer()[14] = 1 or replace the
  // whole selection, and the destructor can assign the saved copy back.
  static std::vector<uint8_t>& Outer() { return DisplayStateOf(*Parameter())->Display.Chart2Points; }
  // The transit chart of W for 1 January 2000, 0:00 UT.
  static std::unique_ptr<THorBasis> Transit()
  {
    auto radix = W();
    // The factory can answer null for this kind; the caller then skips its test instead of
    // failing.
    std::unique_ptr<THorBasis> t = MakeHoroscope(10);
    if (!t) return t;
    t->TakeOverBase(*radix);
    CTime time;
    time.SetJulianDay(2451544.5);
    t->SetTime(time);
    t->SetStored(1);
    return t;
  }
  // A second chart made from W by changing the name, place and time, so the two differ in their
  // positions. The latitude 51 + 28 / 60 is 51.467 degrees north on the zero meridian, and the
  // Julian day is 25 March 2000, 0:00 UT.
  static std::unique_ptr<THorBasis> P()
  {
    auto p = W();
    p->SetNames("P", "Greenwich");
    p->GetOrt().SetLongitude(0);
    p->GetOrt().SetLatitude(51 + 28 / 60.0);
    p->GetTime().SetJulianDay(2451628.5);
    p->SetStored(1);
    return p;
  }
  // Builds the window as the program does, through the registered factory, and answers null if no
  // factory is registered or it makes another type. The window takes ownership of both charts, so
  // a test that needs them later must ask the window for them.
  TPaarForm* Open(std::unique_ptr<THorBasis> a, std::unique_ptr<THorBasis> b, int page = 0)
  {
    IPairWindow* w = PairWindowFactory() ? PairWindowFactory()(*Main->MdiArea(), page) : nullptr;
    auto* form = dynamic_cast<TPaarForm*>(w);
    if (!form) return nullptr;
    form->resize(900, 600);
    form->SetHoroskopA(std::move(a));
    form->SetHoroskopB(std::move(b));
    // The page is shown once both charts are set, and the pending events are handled so that sizes
    // are settled before a test reads them.
    form->ShowPage(page);
    QApplication::processEvents();
    return form;
  }
  static std::vector<std::string> Lines(TMegaStringList& list)
  {
    std::vector<std::string> r;
    // The glyph tags such as <P 14> are still in this text, and the tests search for them.
    for (int i = 0; i < list.GetCount(); ++i) r.push_back(PlainText(list.Get(i)));
    return r;
  }
  // Counts lines, not occurrences: a line that holds the text twice counts once.
  static int Count(const std::vector<std::string>& lines, const std::string& text)
  {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
  }
  TAspectListSettings& Aspects() { return Parameter()->Main.AspectLists; }
  TAspectListSettings SavedAspects;
  TMidpointSettings SavedMidpoints;
  std::vector<uint8_t> SavedInner, SavedOuter;
};

TEST_F(PairFormTest, TransitOfTheSamePersonNamesBothKindsAndApplies)
{
  auto transit = Transit();
  if (!transit) GTEST_SKIP() << "no transit kind";
  // The title is read before the chart is moved into the window, since the pointer is null
  // afterwards.
  const std::string titleB = transit->GetFullKindTitle(255);
  Aspects().Staircase = false;
  Aspects().WithOrbs = true;
  TPaarForm* form = Open(W(), std::move(transit));
  ASSERT_NE(form, nullptr);
  const std::string titleA = form->HoroscopeA()->GetFullKindTitle(255);
  EXPECT_EQ(form->windowTitle().toStdString(),
            "Vergleich " + form->HoroscopeA()->DisplayName() + " : " + titleA + " - " + titleB);
  EXPECT_TRUE(form->Titles().MovingB);
  const std::vector<std::string> lines = Lines(form->ListView()->Lines());
  ASSERT_FALSE(lines.empty());
  const std::string word = GetApplicationWord(1, 2), other = GetApplicationWord(2, 2);
  int applied = 0;
  for (const std::string& line : lines)
    if (!line.empty()) {
      // A header or blank line without a degree sign would fail here, so each line that is not
      // empty must carry an orb. The application word is sought behind the sign, where a match in
      // the point names cannot count. The sign takes two bytes in UTF-8, hence its size instead of
      // 1.
      const size_t degree = line.find("°");
      ASSERT_NE(degree, std::string::npos) << line;
      const std::string after = line.substr(degree + std::string("°").size());
      applied += after.find(word) != std::string::npos || after.find(other) != std::string::npos;
    }
  EXPECT_GT(applied, 0) << "application words after the orbs";
  Save(*form, "pair-list.png");
}

TEST_F(PairFormTest, ReversedPairMemoriesAndTheAxisRule)
{
  // The memories hold the charts the other way round from the window: P is in memory A but is the
  // window's B. The headers must follow the memories, so the window's first chart is headed "B"
  // and its second "A".
  GlobalData()->Store(gsPairA, P());
  GlobalData()->Store(gsPairB, W());
  Aspects().Staircase = false;
  Aspects().OppositeAxis = false;
  Inner()[14] = 1;  // Ketu, the second end of the node axis
  Outer()[14] = 1;
  TPaarForm* form = Open(W(), P());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Vergleich : " + form->HoroscopeA()->DisplayName() + " - " +
                                                   form->HoroscopeB()->DisplayName());
  EXPECT_EQ(form->Titles().HeaderA, "B");
  EXPECT_EQ(form->Titles().HeaderB, "A");
  std::vector<std::string> lines = Lines(form->ListView()->Lines());
  // Both charts have point 14 selected, yet no line shows it while OppositeAxis is off; the rule
  // works on top of the selection.
  EXPECT_EQ(Count(lines, "<P 14>"), 0);
  EXPECT_GT(Count(lines, "<P 1> B"), 0);
  Aspects().OppositeAxis = true;
  // The option was changed behind the window's back, so the page has to be rebuilt by hand before
  // its lines are read again.
  form->UpdateAspectPage();
  lines = Lines(form->ListView()->Lines());
  EXPECT_GT(Count(lines, "<P 14>"), 0);
  // A horoscope equal to the one held is dropped.
  THorBasis* held = form->HoroscopeA();
  form->SetHoroskopA(W());
  // Compares the pointers: the window must keep the very object it held, not swap in an equal one.
  EXPECT_EQ(form->HoroscopeA(), held);
}

TEST_F(PairFormTest, GridColumnsPositionsAndOrbTable)
{
  Aspects().Staircase = true;
  Aspects().Positions = false;
  Aspects().WithOrbs = true;
  Aspects().Extra = false;
  TPaarForm* form = Open(W(), P());
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->GridShown());
  TPairGridView* grid = form->GridView();
  const int rows = grid->Lines().GetCount();
  EXPECT_EQ(rows, 1 + 13) << "one header line, a row per point of A";
  const int x0 = grid->FirstColumnX(), d = grid->ColumnWidth();
  // Each of the 15 columns is the column width plus 7 wide, with 28 added at the end. With a width
  // of 20 that makes x0 + 27 * 15 + 28 = x0 + 433.
  EXPECT_EQ(grid->PaintBox()->width(), x0 + (d + 7) * 15 + 28) << "a column per point of B";
  EXPECT_EQ(grid->Tabs().Stop(0), x0 + 4);
  EXPECT_EQ(grid->Tabs().Stop(1) - grid->Tabs().Stop(0), d + 7);
  Save(*form, "pair-grid.png");

  // Positions: a second header row and A's positions after the labels.
  form->ToggleOption(1);
  EXPECT_EQ(grid->Lines().GetCount(), rows + 1);
  // Row 0 is the header line and row 1 the new row with B's positions. Row 2 is therefore the
  // first point of A, with its position in the cell after the label.
  EXPECT_NE(PlainText(grid->Lines().Get(1)).find("<S "), std::string::npos);
  EXPECT_NE(Cells(grid->Lines().Get(2))[1].find("<S "), std::string::npos);
  Save(*form, "pair-grid-positions.png");

  // Orbs: one line per aspect with an orb; an orb of 0 has none.
  CAspekte* set = GlobalAspectSet();
  int withOrb = 0, zero = -1;
  for (int k = 1; k <= set->Count(); ++k) {
    if (set->Aspect(k)->Orb > 0) ++withOrb;
    else if (zero < 0) zero = k;
  }
  const double saved = set->Aspect(1)->Orb;
  // The aspect set is shared by the whole program, so the orb is put back further down. The checks
  // in between are EXPECT, not ASSERT, because an early return would leave the orb at 0.
  set->SetAspectOrb(1, 0);
  form->ToggleOption(3);
  // On top of the positions row come two more lines and one per aspect with an orb. The count was
  // taken before aspect 1 lost its orb, hence the - 1: ten aspects with an orb give 14 + 1 + 2 +
  // 10 - 1 = 26 lines.
  EXPECT_EQ(grid->Lines().GetCount(), rows + 1 + 2 + withOrb - 1);
  set->SetAspectOrb(1, saved);
  Save(*form, "pair-grid-orbs.png");

  // B without points: the box is x0 + 16 wide.
  Outer().assign(40, 0);
  form->ApplyPlanetSelection();
  // The first column is asked for again, since x0 was read before the positions were switched on.
  EXPECT_EQ(grid->PaintBox()->width(), grid->FirstColumnX() + 16);
}

TEST_F(PairFormTest, DisplayOptionsRebuildTheOtherWindow)
{
  Aspects().Staircase = true;
  Aspects().Positions = false;
  Main->ShowDetailsPage(dpAspekte);
  QApplication::processEvents();
  auto* details = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
  ASSERT_NE(details, nullptr);
  details->SetHoroskop(W());
  // Copies the raw lines, tags included, so that the content before and after a rebuild can be
  // compared as a whole.
  auto text = [details] {
    std::vector<std::string> r;
    TMegaStringList& l = details->ColumnPage(dpAspekte)->Lines();
    for (int i = 0; i < l.GetCount(); ++i) r.push_back(l.Get(i));
    return r;
  };
  const std::vector<std::string> before = text();
  TPaarForm* form = Open(W(), P());
  ASSERT_NE(form, nullptr);
  const int pairRows = form->GridView()->Lines().GetCount();
  // Both windows work on the same shared options. The switch is made once from each side: the
  // details window must follow the pair window, and then the pair window must follow back to its
  // first number of rows.
  form->ToggleOption(1);
  EXPECT_TRUE(Aspects().Positions);
  EXPECT_NE(text(), before) << "the details window's page 3 was rebuilt";
  details->ToggleAspectOption(1);
  EXPECT_FALSE(Aspects().Positions);
  EXPECT_EQ(form->GridView()->Lines().GetCount(), pairRows) << "and the pair window follows back";
}

// --- half-sums ---------------------------------------------------------------------------

TEST(PairHalfSumTest, DialPositions)
{
  // D is the divisor, which makes a dial of 360 / D degrees; Mode 1 asks for half-sums and 3 for
  // sums. For 10 and 250 the plain mean is 130, but the points lie 240 degrees apart that way, so
  // the midpoint on the shorter arc is 310.
  struct TCase {
    double A, B, D;
    int Mode;
    double Expected;
  };
  const TCase cases[] = {
      {10, 110, 4, 1, 60},    // the midpoint 60 stays 60 on the 90° dial
      {350, 10, 1, 1, 0},     // 350 and 370: 360, shown as 0
      {10, 250, 1, 1, 310},   // the nearer midpoint
      {10, 250, 1, 3, 260},   // sums
      {100, 300, 2, 3, 40},   // 200 + 240 = 440 -> 80 / 2
  };
  for (const TCase& c : cases)
    EXPECT_NEAR(PairDialPosition(c.A, c.B, c.D, c.Mode), c.Expected, 1e-9) << c.A << " " << c.B;
}

// Where a half-sum stands on the dial of every divisor: the nearer midpoint
// of the two longitudes, from the sum of their unit vectors, folded onto a
// circle of 360 / D degrees; a sum is folded the same way.
double HandDial(double x, double y, int d, bool sums)
{
  const double r = 3.14159265358979323846 / 180.0;
  // Adding unit vectors finds the shorter arc without a case for the crossing at 0: for 350 and 10
  // the sines cancel and the cosines add up, giving 0 where the plain mean would give 180. Exactly
  // opposite longitudes cancel altogether and have no nearer midpoint.
  const double v = sums ? x + y : std::atan2(std::sin(x * r) + std::sin(y * r), std::cos(x * r) + std::cos(y * r)) / r;
  const double circle = 360.0 / d;
  // The arc tangent runs from -180 to 180, and floor also brings negative values onto the dial,
  // which fmod would not. For 10 and 250 it gives -50, and with d = 1 that becomes -50 + 360 =
  // 310.
  return v - circle * std::floor(v / circle);
}

// The gap between two places on the dial's circle.
double DialGap(double a, double b, int d)
{
  const double circle = 360.0 / d;
  // The dial is closed, so the shorter way round counts: on a dial of 90 degrees, 89.9 and 0.1 lie
  // 0.2 apart, not 89.8.
  const double g = std::fmod(std::fabs(a - b), circle);
  return std::min(g, circle - g);
}

TEST(PairHalfSumTest, EveryDivisorPutsTheNearerMidpointOnItsDial)
{
  // The fixed seed gives the same generator sequence in each run, so a failing pair can be found
  // again.
  std::mt19937 random(8126);
  std::uniform_real_distribution<double> longitude(0.0, 360.0);
  int checked = 0;
  for (int d = 1; d <= 360; ++d)
    for (int n = 0; n < 40; ++n) {
      const double x = longitude(random), y = longitude(random);
      for (const bool sums : {false, true}) {
        const double v = PairDialPosition(x, y, d, sums ? 3 : 1);
        ASSERT_GE(v, 0) << d;
        // The small allowance admits a value that rounding has put at the dial's upper end; the
        // gap below treats that end and 0 as the same place.
        ASSERT_LT(v, 360.0 / d + 1e-9) << d;
        ASSERT_LE(DialGap(v, HandDial(x, y, d, sums), d), 1e-7)
            << (sums ? "sum" : "half-sum") << " of " << x << " and " << y << " on the dial of " << d << ": " << v;
        ++checked;
      }
    }
  EXPECT_EQ(checked, 360 * 40 * 2);
}

// Anna and Bernd of the sample in the pair memories, "Paar-Halbsummen" from
// the menu: every cross half-sum shows the midpoint of the two points on the
// dial, for the default divisor 4 and for others chosen in the dialog.
TEST_F(PairFormTest, PairHalfSumsOfTheSampleShowTheMidpointOnTheDial)
{
  // Set before the menu opens the window, because the page is built from these settings.
  Parameter()->Main.Midpoints.PairView = 1;
  Parameter()->Main.Midpoints.Sorted = false;
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  ClickRow(file, 0);
  Main->Action("menPaarspeicherA")->trigger();
  ClickRow(file, 1);
  Main->Action("menPaarspeicherB")->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(Main->Action("menPaarHalbsummen")->isEnabled());
  Main->Action("menPaarHalbsummen")->trigger();
  QApplication::processEvents();
  auto* form = dynamic_cast<TPaarForm*>(Main->FindChildWindow(fcActiveOrLast, ckPair));
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->CurrentPage(), 1);
  form->resize(900, 600);
  QApplication::processEvents();
  // The two charts are loaded from the file again, so the expected values do not depend on what
  // the window holds.
  std::unique_ptr<THorBasis> anna, bernd;
  file->Datei()->LoadHoroscope(0, anna);
  file->Datei()->LoadHoroscope(1, bernd);
  ASSERT_TRUE(anna && bernd);
  anna->SetStored(1);
  bernd->SetStored(1);
  // Reads the point number out of a cell: "<P 17> A" gives 17, as stoi stops at the bracket. A
  // cell without a point gives -1, which the checks below reject.
  const auto code = [](const std::string& cell) {
    const size_t at = cell.find("<P ");
    return at == std::string::npos ? -1 : std::stoi(cell.substr(at + 3));
  };

  // The default divisor 4 comes first, so it is checked without opening the dialog; the others go
  // through the dialog, and the ASSERT after it makes sure the value was taken over.
  for (const int d : {4, 1, 3, 8, 16, 45, 360}) {
    SCOPED_TRACE("divisor " + std::to_string(d));
    if (d != Parameter()->Main.Midpoints.AxisOrb) {
      Dialogs->DialogHandlers["dlgHalbsumme2"] = [d](QObject* o) {
        auto* dialog = static_cast<TdlgHalbsumme2*>(o);
        dialog->edTeiler->setValue(d);
        return dialog->OkClick();
      };
      form->OptionsCommand();
    }
    ASSERT_EQ(Parameter()->Main.Midpoints.AxisOrb, d);
    int pairs = 0;
    for (int i = 0; i < form->HalfSumView()->Lines().GetCount(); ++i) {
      const std::vector<std::string> cells = Cells(form->HalfSumView()->Lines().Get(i));
      // Passes over the lines of a chart's own points, which have no " / ", and leaves the cross
      // half-sums.
      if (cells.size() != 3 || cells[1].find(" / ") == std::string::npos) continue;
      const int p = code(cells[0]), q = code(cells[1]);
      ASSERT_GT(p, 0);
      ASSERT_GT(q, 0);
      // The first cell belongs to A, which is Anna, and the second to B, which is Bernd;
      // exchanging them would pair the wrong longitudes.
      const double x = anna->GetPointValue(p, 0), y = bernd->GetPointValue(q, 0);
      // For the divisor 1 the text is a position in its sign, to the minute.
      double shown = Sexagesimal(cells[2]);
      double tolerance = 1.5 / 3600;
      if (d == 1) {
        const size_t glyph = cells[2].find("<S ");
        ASSERT_NE(glyph, std::string::npos) << cells[2];
        // The text counts degrees within a sign, and the glyph's number counts signs from 1. A
        // text of 12°30' with sign 3 is 12.5 + 30 * 2 = 72.5 degrees.
        shown = Sexagesimal(cells[2].substr(0, glyph)) + 30 * (std::stoi(cells[2].substr(glyph + 3)) - 1);
        // The text ends at the minute, so it may be half a minute off, with a little added for
        // rounding.
        tolerance = 0.51 / 60;
      }
      EXPECT_LE(DialGap(shown, HandDial(x, y, d, false), d), tolerance)
          << PlainText(form->HalfSumView()->Lines().Get(i)) << ": " << x << " / " << y;
      if (d == 4 && p == 1 && q == 1) {
        // The literal is split after the degree sign because a hex escape takes in each hex digit
        // that follows: unsplit, the 26 would become part of \xB0.
        EXPECT_EQ(cells[2], " : 16\xC2\xB0" "26'44\"") << "Anna's Sun / Bernd's Sun";
      }
      ++pairs;
    }
    // Guards against a loop that skips its lines and so checks nothing: 13 by 13 points make at
    // least 169 pairs.
    EXPECT_GE(pairs, 13 * 13);
    if (d == 4) Save(*form, "pair-halfsums-sample.png");
  }
}

TEST_F(PairFormTest, HalfSumLinesSumsAndTheirDialog)
{
  Parameter()->Main.Midpoints.PairView = 0;  // repaired to half-sums
  Parameter()->Main.Midpoints.Sorted = false;
  Parameter()->Main.Midpoints.AxisOrb = 4;
  TPaarForm* form = Open(W(), P(), 1);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->CurrentPage(), 1);
  std::vector<std::string> lines;
  for (int i = 0; i < form->HalfSumView()->Lines().GetCount(); ++i) lines.push_back(form->HalfSumView()->Lines().Get(i));
  // A shows the 13 points of "Horoskop1" (So..Ra, Ch at 17, Li at 22), B
  // the 15 of "Horoskop2" (AC and MC besides).
  ASSERT_EQ(lines.size(), 13u + 15u + 13u * 15u);
  EXPECT_EQ(LineKey(lines[0]), "000001");
  EXPECT_EQ(LineKey(lines[13]), "000040") << "B's own points after A's";
  // A pair's key is the point of A and the point of B, three digits each: 001001 is point 1 with
  // point 1, and 022022 closes the list.
  EXPECT_EQ(LineKey(lines[28]), "001001");
  EXPECT_EQ(LineKey(lines.back()), "022022");
  EXPECT_NE(PlainText(lines[28]).find(" / "), std::string::npos);
  Save(*form, "pair-halfsums.png");

  // The dialog: OK without a change answers Cancel; the page is rebuilt anyway.
  int shown = 0;
  Dialogs->DialogHandlers["dlgHalbsumme2"] = [&shown](QObject* o) {
    ++shown;
    return static_cast<TdlgHalbsumme2*>(o)->OkClick();
  };
  form->OptionsCommand();
  EXPECT_EQ(shown, 1);
  Dialogs->DialogHandlers["dlgHalbsumme2"] = [](QObject* o) {
    auto* d = static_cast<TdlgHalbsumme2*>(o);
    EXPECT_TRUE(d->rbHalbsummen->isChecked());
    EXPECT_EQ(d->edTeiler->value(), 4);
    // Choosing sums stores 3 in PairView, the same mode number that the dial calculation takes.
    d->rbSummen->setChecked(true);
    d->rbGrad->setChecked(true);
    return d->OkClick();
  };
  form->OptionsCommand();
  EXPECT_EQ(Parameter()->Main.Midpoints.PairView, 3);
  lines.clear();
  for (int i = 0; i < form->HalfSumView()->Lines().GetCount(); ++i) lines.push_back(form->HalfSumView()->Lines().Get(i));
  EXPECT_EQ(lines.size(), 15u + 13u * 15u) << "sums list B's own points only";
  // After the second dialog the keys may repeat but must not fall from one line to the next.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(LineKey(lines[i - 1]), LineKey(lines[i]));
  EXPECT_EQ(Cells(lines[0]).size(), 3u);
}

TEST_F(PairFormTest, HalfSumDialogRepairsAndReportsChanges)
{
  TMidpointSettings s;
  s.PairView = 2;
  s.AxisOrb = 500;
  s.Orb = -40;
  // The constructor repairs the settings it is given, in place: the unknown view 2 becomes 1, the
  // divisor 500 is cut to 360 and the orb -40 becomes 30.
  TdlgHalbsumme2 d(s);
  EXPECT_EQ(s.PairView, 1);
  EXPECT_EQ(s.AxisOrb, 360);
  EXPECT_EQ(s.Orb, 30);
  // OK compares with the repaired values, so the repair alone does not count as a change and the
  // answer is Rejected.
  EXPECT_EQ(d.OkClick(), QDialog::Rejected);
  d.edTeiler->setValue(8);
  EXPECT_EQ(d.OkClick(), QDialog::Accepted);
  EXPECT_EQ(s.AxisOrb, 8);
}

}  // namespace

namespace {

TEST_F(PairFormTest, TheMainWindowOpensOnePairWindowFromThePairMemories)
{
  // The window is filled from these two memories, so they must be stored before it is opened.
  GlobalData()->Store(gsPairA, W());
  GlobalData()->Store(gsPairB, P());
  auto* form = dynamic_cast<TPaarForm*>(Main->ShowPairWindow(1));
  ASSERT_NE(form, nullptr) << "the details subsystem registered the pair window";
  EXPECT_EQ(form->CurrentPage(), 1);
  EXPECT_EQ(form->Titles().HeaderA, "A");
  EXPECT_EQ(form->Titles().HeaderB, "B");
  EXPECT_NE(form->HoroscopeA(), GlobalData()->Get(gsPairA)) << "a copy";
  EXPECT_GT(form->HalfSumView()->Lines().GetCount(), 0);
  // Asking for another page must not open a second window; the same one comes back, turned to page
  // 0.
  EXPECT_EQ(Main->ShowPairWindow(0), form);
  EXPECT_EQ(form->CurrentPage(), 0);
  form->NextPage(1);
  EXPECT_EQ(form->CurrentPage(), 1);
  // There are two pages, so a step forward from page 1 wraps round to page 0.
  form->NextPage(1);
  EXPECT_EQ(form->CurrentPage(), 0);
}

}  // namespace

namespace {

TEST_F(PairFormTest, PrintingTheGridKeepsTheScreenGrid)
{
  Aspects().Staircase = true;
  Aspects().Positions = true;
  TPaarForm* form = Open(W(), P());
  ASSERT_NE(form, nullptr);
  // Size and first column are noted before printing at 300 dots per inch, to show that the
  // printer's layout does not stay behind in the screen grid.
  const QSize box = form->GridView()->PaintBox()->size();
  const int x0 = form->GridView()->FirstColumnX();
  QTemporaryDir dir;
  const QString pdf = dir.filePath("pair.pdf");
  // Stands in for the user's answer to the print dialog: the job goes to a PDF in the temporary
  // folder, which is removed when the test ends.
  Dialogs->DialogHandlers["QPrintDialog"] = [pdf](QObject* dialog) {
    auto* d = qobject_cast<QPrintDialog*>(dialog);
    if (!d) return int(mrCancel);
    d->printer()->setOutputFormat(QPrinter::PdfFormat);
    d->printer()->setOutputFileName(pdf);
    d->printer()->setResolution(300);
    return int(mrOk);
  };
  form->PrintPage();
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_EQ(form->GridView()->PaintBox()->size(), box);
  EXPECT_EQ(form->GridView()->FirstColumnX(), x0);
  EXPECT_FALSE(form->GridView()->Printing);
}

}  // namespace

namespace {

TEST_F(PairFormTest, AnAspectWithTheMirrorFlagGivesTwoLines)
{
  Aspects().Staircase = false;
  TPaarForm* form = Open(W(), P());
  ASSERT_NE(form, nullptr);
  // The pair's aspect group is selected now; its mirror point gets an orb.
  CAspekte* set = GlobalAspectSet();
  ASSERT_NE(set, nullptr);
  int mirror = 0;
  for (int k = 1; k <= set->Count(); ++k)
    if (set->Aspect(k)->Kind == akMirror) mirror = k;
  ASSERT_GT(mirror, 0);
  const double saved = set->Aspect(mirror)->Orb;
  set->SetAspectOrb(mirror, 12);
  form->UpdateAspectPage();
  // The lines are already built at this point, so the shared orb is put back before the checks
  // below, some of which could end the test.
  set->SetAspectOrb(mirror, saved);
  const std::string symbol = "<A " + std::to_string(GetAspectSymbol(acMirror)) + ">";
  const std::vector<std::string> lines = Lines(form->ListView()->Lines());
  int pairs = 0;
  // Starts at 1 because each line is compared with the one above it. A match has the same two
  // points in cells 0 and 2, with the mirror symbol in the lower line and another aspect in the
  // upper one.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> here = Cells(lines[i]), above = Cells(lines[i - 1]);
    if (here.size() < 3 || above.size() < 3 || here[1].find(symbol) == std::string::npos) continue;
    pairs += here[0] == above[0] && here[2] == above[2] && above[1].find(symbol) == std::string::npos;
  }
  EXPECT_GT(pairs, 0) << "a normal aspect and the mirror point of one pair, one line each";
}

}  // namespace

namespace {

TEST_F(PairFormTest, HalfSumOnTheQuarterDialShowsPlainDegrees)
{
  auto a = W();
  auto b = P();
  // With one point in each chart the list is as short as it can be with a pair in it: A's point,
  // B's point and their half-sum, which makes three lines with the pair at index 2.
  Select(*a, {1});
  Select(*b, {2});
  // The arguments after the titles ask for half-sums, unsorted, with the divisor 4, and so for a
  // dial of 90 degrees. The default titles label the charts 1 and 2, as the cells below show.
  const TLines lines = BuildPairHalfSumLines(*a, *b, TPairTitles(), 1, false, 4);
  ASSERT_EQ(lines.size(), 3u);
  const double v = PairDialPosition(a->PlanetLongitude(1), b->PlanetLongitude(2), 4, 1);
  ASSERT_LT(v, 90);
  const std::vector<std::string> cells = Cells(lines[2]);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0], "<P 1> 1");
  EXPECT_EQ(cells[1], " / <P 2> 2");
  // The whole cell has to match, so a sign glyph between or behind the numbers would fail; at
  // least one blank must stand after the colon.
  EXPECT_TRUE(std::regex_match(cells[2], std::regex(R"( : +\d+°\d\d'\d\d")"))) << cells[2];
  EXPECT_NEAR(Sexagesimal(cells[2]), v, 1.0 / 3600);
}

}  // namespace
