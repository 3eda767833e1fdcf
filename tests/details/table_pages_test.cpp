// Pages "Elemente" and "Traditional" of the details window, their option
// dialogs and their printing.
#include "core/settings_display.h"
#include "details/table_dialogs.h"
#include "details/table_pages.h"
#include "tests/details/details_fixture.h"

#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QLabel>

#include <map>

namespace {

// Opens the details window on its two painted table pages and checks what settings and horoscope
// turn into: table lines, tab stops, box sizes, bar pixels and PDF output. A test changes the
// settings first, opens the page through the fixture, then reads the tables back from the page
// object. Option dialogs are tested directly on a local copy of the settings, or through the page
// with a handler that answers for the user and must be registered before the command that opens
// the dialog. Element weights and tradition settings outlive a single test, so the fixture saves
// them on construction and puts them back on destruction.
class TablePagesTest : public DetailsTest {
protected:
  TablePagesTest()
  {
    Saved = Weights();
    SavedTradition = Parameter()->Main.Tradition;
  }
  ~TablePagesTest() override
  {
    Weights() = Saved;
    Parameter()->Main.Tradition = SavedTradition;
  }
  // Hands out a reference to the live weights, so an assignment through it changes what the next
  // build of the element page reads.
  static TElementWeights& Weights() { return DisplayStateOf(*Parameter())->Weights; }
  // Returns null when no details window of the expected type turns up, so callers assert before
  // using it. Events are processed after opening and again after the new size and horoscope are
  // set, so that measurements see a finished layout.
  TTextForm* OpenWithW(int page)
  {
    Main->ShowDetailsPage(page);
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (form) {
      form->resize(1000, 700);
      form->SetHoroskop(W());
      QApplication::processEvents();
    }
    return form;
  }
  // Only registers the answer to the print dialog; the file is written when the test calls
  // PrintPage afterwards. The file name is captured by value because the handler runs after this
  // method has returned.
  void PrintToPdf(const QString& file)
  {
    Dialogs->DialogHandlers["QPrintDialog"] = [file](QObject* dialog) {
      auto* d = qobject_cast<QPrintDialog*>(dialog);
      if (!d) return int(mrCancel);
      d->printer()->setOutputFormat(QPrinter::PdfFormat);
      d->printer()->setOutputFileName(file);
      d->printer()->setResolution(300);
      return int(mrOk);
    };
  }
  TElementWeights Saved;
  TTraditionSettings SavedTradition;
};

// Lengths of the tall vertical runs of non-background pixels in a band, one
// per cluster of neighbouring columns, left to right.
std::vector<int> BarHeights(const QImage& image, int top, int bottom, int minimum)
{
  // The bottom right pixel stands for the background, so the image must be unpainted in that
  // corner.
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  std::vector<int> heights;
  int current = 0;
  for (int x = 0; x < image.width(); ++x) {
    int longest = 0, run = 0;
    for (int y = top; y < bottom && y < image.height(); ++y) {
      // A background pixel resets the run, so a column counts with its longest unbroken stretch
      // and not with the sum of its pixels.
      run = image.pixel(x, y) != background ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    // Neighbouring columns that reach the minimum merge into one entry with the greatest height.
    // With a minimum of 40, columns of 50, 52, 51 and 10 give the single entry 52, pushed when the
    // 10 ends the cluster.
    if (longest >= minimum) {
      current = std::max(current, longest);
    } else if (current) {
      heights.push_back(current);
      current = 0;
    }
  }
  return heights;
}

TEST_F(TablePagesTest, PageFiveOfWShowsTheDefaultTablesWithScaledBars)
{
  TTextForm* form = OpenWithW(dpElemente);
  ASSERT_NE(form, nullptr);
  TElementPage* page = form->ElementPage();
  EXPECT_EQ(page->TableLines(4).GetCount(), 7);
  EXPECT_EQ(page->TableLines(5).GetCount(), 7);
  EXPECT_EQ(page->TableLines(1).GetCount(), 12);
  EXPECT_EQ(page->TableLines(2).GetCount(), 0);
  EXPECT_EQ(page->TableLines(3).GetCount(), 0);
  // The store holds the lines of all five tables together: 7 + 7 + 12 + 0 + 0 = 26.
  EXPECT_EQ(page->Store().GetCount(), 26);
  EXPECT_EQ(page->PaintBox()->width(), page->PageWidth() + 12);
  // The box keeps 24 pixels beyond its lines. Each line is rounded on its own before adding: at a
  // row height of 25, two lines of 150 % take 38 + 38 = 76 pixels, while rounding their sum would
  // give 75.
  int height = 24;
  for (int i = 0; i < page->Store().GetCount(); ++i)
    height += static_cast<int>(std::lround(GetLineHeightPercent(page->Store().Get(i)) * page->RowHeight() / 100.0));
  EXPECT_EQ(page->PaintBox()->height(), height);
  // The element bars: Feuer 300 %, Wasser 96 % of a row.
  const QImage image = page->PaintBox()->grab().toImage();
  Save(*page->PaintBox(), "details-page5.png");
  // The band starts below the upper margin of 12 and spans the seven lines of table 4 alone, so
  // that strokes of the other tables are not measured as bars.
  int bandBottom = 12;
  for (int i = 0; i < 7; ++i)
    bandBottom += static_cast<int>(std::lround(GetLineHeightPercent(page->TableLines(4).Get(i)) * page->RowHeight() / 100.0));
  // Three quarters of a row as the minimum lets the lowest bar used below, 96 %, pass and drops
  // shorter strokes.
  const std::vector<int> bars = BarHeights(image, 12, bandBottom, page->RowHeight() * 3 / 4);
  ASSERT_GE(bars.size(), 4u);
  // The faces differ by the scaled scores; the caps on top are alike.
  EXPECT_NEAR(bars[0] - bars[3], (300 - 96) * page->RowHeight() / 100.0, 2) << bars[0] << " " << bars[3];
  // Taking differences cancels the height of the caps. At a row height of 20 the two bars would
  // differ by 140 * 20 / 100 = 28 pixels.
  EXPECT_NEAR(bars[0] - bars[1], (300 - 160) * page->RowHeight() / 100.0, 2) << bars[0] << " " << bars[1];
}

TEST_F(TablePagesTest, HouseHalvesStartAtOneXAndEverythingOffLeavesAnEmptyBox)
{
  Weights().Crosses = true;
  Weights().PointsInHouses = true;
  TTextForm* form = OpenWithW(dpElemente);
  ASSERT_NE(form, nullptr);
  TElementPage* page = form->ElementPage();
  EXPECT_EQ(page->TableLines(2).GetCount(), 12);
  EXPECT_EQ(page->TableLines(3).GetCount(), 14);
  // The stop where the second half of table 3 begins must recur in tables 4 and 5, though at
  // another index in each because their columns differ.
  const int x = page->TableTabs(3).Stop(6);
  EXPECT_EQ(page->TableTabs(4).Stop(3), x);
  EXPECT_EQ(page->TableTabs(5).Stop(2), x);
  Save(*page->PaintBox(), "details-page5-all.png");
  // Without cusps the halves are not aligned and the house tables go.
  auto none = W(17);
  form->SetHoroskop(std::move(none));
  EXPECT_EQ(page->TableLines(2).GetCount(), 0);

  Weights().Crosses = Weights().PointsInHouses = Weights().PointsInSigns = Weights().Elements = Weights().Qualities = false;
  form->SetHoroskop(W());
  EXPECT_EQ(page->Store().GetCount(), 0);
  // With no line left, only the 24 pixels of margin remain.
  EXPECT_EQ(page->PaintBox()->height(), 24);
}

TEST_F(TablePagesTest, PrintingKeepsTheScreenLayout)
{
  TTextForm* form = OpenWithW(dpElemente);
  ASSERT_NE(form, nullptr);
  TElementPage* page = form->ElementPage();
  const QSize before = page->PaintBox()->size();
  // The stops are copied out as numbers before printing, since the tab object itself would show
  // any change made by the printing and the comparison would prove nothing.
  const std::vector<int32_t> stops4 = [&] {
    std::vector<int32_t> r;
    for (int i = 0; i < page->TableTabs(4).GetCount(); ++i) r.push_back(page->TableTabs(4).Stop(i));
    return r;
  }();
  QTemporaryDir dir;
  const QString pdf = dir.filePath("page5.pdf");
  PrintToPdf(pdf);
  form->PrintPage();
  EXPECT_TRUE(QFile::exists(pdf));
  // The size check rules out a file that was created but left empty.
  EXPECT_GT(QFile(pdf).size(), 1000);
  EXPECT_EQ(page->PaintBox()->size(), before);
  std::vector<int32_t> after;
  for (int i = 0; i < page->TableTabs(4).GetCount(); ++i) after.push_back(page->TableTabs(4).Stop(i));
  EXPECT_EQ(after, stops4);

  form->ShowPage(dpTraditional);
  QApplication::processEvents();
  const QString pdf6 = dir.filePath("page6.pdf");
  // Registering again replaces the handler, otherwise the second page would go into the first
  // file.
  PrintToPdf(pdf6);
  const QSize box6 = form->TraditionPage()->PaintBox()->size();
  form->PrintPage();
  EXPECT_TRUE(QFile::exists(pdf6));
  EXPECT_EQ(form->TraditionPage()->PaintBox()->size(), box6);
}

TEST_F(TablePagesTest, PageSixOfWIsLaidOutWithItsMargins)
{
  TTextForm* form = OpenWithW(dpTraditional);
  ASSERT_NE(form, nullptr);
  TTraditionPage* page = form->TraditionPage();
  EXPECT_EQ(page->Table().Lines().GetCount(), 11);
  EXPECT_EQ(page->PaintBox()->width(), page->Table().GetWidth() + 24);
  EXPECT_EQ(page->PaintBox()->height(), page->Table().GetHeight() + 24);
  Save(*page->PaintBox(), "details-page6.png");
  // The options dialog: OK rebuilds the table with the new columns.
  Dialogs->DialogHandlers["dlgTradition"] = [](QObject* o) {
    auto* d = static_cast<TdlgTradition*>(o);
    d->cklbOptionen->item(3)->setCheckState(Qt::Unchecked);  // Antiszien
    // The result of OkClick becomes the result of the dialog, so the page sees an accepted dialog
    // and rebuilds its table.
    return d->OkClick();
  };
  form->ShowPageOptions();
  EXPECT_FALSE(Parameter()->Main.Tradition.Antiscia);
  EXPECT_EQ(Cells(page->Table().Lines().Get(0)).size(), 11u);
}

// --- dialogs -----------------------------------------------------------------------------

TEST_F(TablePagesTest, ElementDialogChecksItsCells)
{
  // The dialog writes into this copy, which lets the test tell the edited values from the live
  // settings at the end.
  TElementWeights s = Weights();
  TdlgElementParam d(s, Parameter()->PlanetTable);
  EXPECT_EQ(d.Notebook->tabText(1), "Punkte-Zeichen");
  EXPECT_EQ(d.sgTkzPunkte->item(0, 1)->text(), "16");
  EXPECT_EQ(d.sgHsPunkte->item(0, 1)->text(), "21");
  EXPECT_EQ(d.sgTkzZusatz->item(4, 0)->text(), "Sko:Herr Ma");
  EXPECT_EQ(d.sgTkzZusatz->item(5, 1)->text(), "40%");
  EXPECT_EQ(d.stTkzSumme->text(), "Summe : 100");  // 90 points, 5 + 5 for the rulers
  // A partner row of -1 marks a cell that has no counterpart to check.
  struct TCase {
    QTableWidget* Grid;
    int Row;
    const char* Entered;
    const char* Shown;
    int PartnerRow;
    const char* Partner;
  };
  // Shares come in pairs that add up to 100, so entering 75 in row 6 turns row 7 into 25. The
  // order matters for rows 4 and 5: the valid 30 first moves row 4 to 70, and the invalid 150 then
  // brings back the stored 60, not that 70.
  const TCase cases[] = {
      {d.sgTkzZusatz, 6, "75", "75%", 7, "25%"},
      {d.sgTkzZusatz, 8, "0.6", "60%", 9, "40%"},
      {d.sgTkzZusatz, 5, "30 %", "30%", 4, "70%"},
      {d.sgTkzZusatz, 4, "150", "60%", 5, "40%"},  // invalid: the stored value
      {d.sgTkzPunkte, 0, "2500", "16", -1, ""},
      {d.sgTkzPunkte, 1, "abc", "16", -1, ""},
      {d.sgHsZusatz, 0, "12", "12", -1, ""},
  };
  for (const TCase& c : cases) {
    c.Grid->item(c.Row, 1)->setText(c.Entered);
    EXPECT_EQ(c.Grid->item(c.Row, 1)->text(), c.Shown) << c.Entered;
    if (c.PartnerRow >= 0) { EXPECT_EQ(c.Grid->item(c.PartnerRow, 1)->text(), c.Partner) << c.Entered; }
  }
  EXPECT_EQ(d.stHsSumme->text(), "Summe : 105");  // 86 + 12 + 7
  // Row 13 belongs to index 14 of the pairs, as the check after OK shows. It held 0, so the sum
  // grows from 100 to 104.
  d.sgTkzPunkte->item(13, 1)->setText("4");
  EXPECT_EQ(d.stTkzSumme->text(), "Summe : 104");
  // Cancel: nothing reaches the settings.
  EXPECT_EQ(s.ShareUranus[1], 60);
  // "Standard" on the house page leaves the sign page alone.
  d.Notebook->setCurrentIndex(2);
  // The button acts on the current notebook page only: the 12 entered for the houses returns to 7,
  // while the 4 and the 75% of the sign page stay.
  d.StandardClick();
  EXPECT_EQ(d.sgHsZusatz->item(0, 1)->text(), "7");
  EXPECT_EQ(d.sgTkzPunkte->item(13, 1)->text(), "4");
  EXPECT_EQ(d.sgTkzZusatz->item(6, 1)->text(), "75%");
  d.cklbAnzeige->item(4)->setCheckState(Qt::Checked);
  EXPECT_EQ(d.OkClick(), QDialog::Accepted);
  EXPECT_TRUE(s.Crosses);
  // Rows 6 and 7 of the grid end up in elements 1 and 3 of this array.
  EXPECT_EQ(s.ShareUranus[1], 75);
  EXPECT_EQ(s.ShareUranus[3], 25);
  EXPECT_EQ(s.Pairs[14][1], 4);
  EXPECT_EQ(s.RulerOfAc[0], 7);
  EXPECT_EQ(Weights().Pairs[14][1], 0) << "the dialog wrote into its own copy";
}

TEST_F(TablePagesTest, PercentAndScoreCells)
{
  // A value such as 0.6 is read as a share of one and gives 60, with point or comma. Whole numbers
  // are taken as percent from 0 to 100; 101, negative, empty and non-numeric text yield no value.
  const std::map<std::string, std::optional<int>> percents = {
      {"60", 60}, {"60%", 60}, {"0.6", 60}, {"0,25", 25}, {"100", 100}, {"0", 0}, {"101", std::nullopt},
      {"-5", std::nullopt}, {"", std::nullopt}, {"x%", std::nullopt}};
  for (const auto& [text, value] : percents) EXPECT_EQ(ParsePercentCell(text), value) << text;
  // 2000 is the highest score accepted, and blanks around the number are ignored.
  EXPECT_EQ(ParseScoreCell("2000"), 2000);
  EXPECT_EQ(ParseScoreCell("2001"), std::nullopt);
  EXPECT_EQ(ParseScoreCell("-1"), std::nullopt);
  EXPECT_EQ(ParseScoreCell(" 7 "), 7);
}

TEST_F(TablePagesTest, ElementDialogThroughThePageRebuildsOnOk)
{
  TTextForm* form = OpenWithW(dpElemente);
  ASSERT_NE(form, nullptr);
  Dialogs->DialogHandlers["dlgElementParam"] = [](QObject* o) {
    auto* d = static_cast<TdlgElementParam*>(o);
    d->cklbAnzeige->item(4)->setCheckState(Qt::Checked);
    return d->OkClick();
  };
  form->ShowPageOptions();
  EXPECT_TRUE(Weights().Crosses);
  EXPECT_EQ(form->ElementPage()->TableLines(3).GetCount(), 14);
  // This handler changes a check box but rejects without calling OkClick, which is what Cancel
  // amounts to.
  Dialogs->DialogHandlers["dlgElementParam"] = [](QObject* o) {
    auto* d = static_cast<TdlgElementParam*>(o);
    d->cklbAnzeige->item(0)->setCheckState(Qt::Unchecked);
    return int(QDialog::Rejected);
  };
  form->ShowPageOptions();
  EXPECT_TRUE(Weights().Elements) << "Cancel changes nothing";
}

TEST_F(TablePagesTest, TraditionDialogRepairsStoredValues)
{
  TTraditionSettings s = Parameter()->Main.Tradition;
  // Both values lie outside the choices on offer, so the dialog falls back to the first button of
  // each group.
  s.Terms = 5;
  s.Triplicity = 9;
  TdlgTradition d(s, Parameter()->PlanetTable);
  EXPECT_TRUE(d.rgTerms[0]->isChecked());
  EXPECT_EQ(d.rgTerms[0]->text(), "Chaldäisch");
  EXPECT_TRUE(d.rgTriplicity[0]->isChecked());
  EXPECT_EQ(d.cklbPlaneten->count(), 39);
  EXPECT_EQ(d.cklbPlaneten->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(d.cklbPlaneten->item(13)->checkState(), Qt::Unchecked) << "Ketu";
  // List item 13 stands for planet index 14, since the list counts from 0 and the settings from 1.
  d.cklbPlaneten->item(13)->setCheckState(Qt::Checked);
  d.rgTriplicity[2]->setChecked(true);
  EXPECT_EQ(d.OkClick(), QDialog::Accepted);
  // The repaired value is written back on OK even though nobody touched this group.
  EXPECT_EQ(s.Terms, 0);
  EXPECT_EQ(s.Triplicity, 2);
  EXPECT_EQ(s.Planets[14], 1);
}

}  // namespace
