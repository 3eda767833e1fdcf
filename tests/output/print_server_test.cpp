#include "core/list_columns.h"
#include "core/string_lists.h"
#include "core/tab_list.h"
#include "formula/placeholders.h"
#include "tests/output/print_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <stdexcept>

namespace {

// MainWidget is a member, so it exists before the constructor body hands out its address and is
// destroyed after the destructor body has taken it back. The override is static and outlives the
// test; without the reset it would point to a dead widget.
class PrintServerTest : public PrintTest {
protected:
  PrintServerTest() { TPrintServer::MainWidgetOverride() = &MainWidget; }
  ~PrintServerTest() override { TPrintServer::MainWidgetOverride() = nullptr; }

  // Device pixels of the printer canvas to PDF points on the paper.
  static double ToPoints(int px) { return px * 72.0 / 600 + 4 / 25.4 * 72; }

  // The count includes the first line: Fill(list, 200) gives Kopf and then Z001 to Z199, so the
  // number in a text equals its index in the list.
  static void Fill(TStringList& list, int count, const std::string& first = "Kopf")
  {
    list.Add(first);
    for (int i = 1; i < count; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "Z%03d", i);
      list.Add(text);
    }
  }

  QWidget MainWidget;
};

TEST_F(PrintServerTest, ShortLinesGoIntoThreeColumnsWithTheRepeatLineOnTopOfEach)
{
  // These outlive the job, because the PDF is read only after the inner scope has closed it.
  int columns = 0, left = 0, width = 0, gap = 0, top = 0;
  {
    TPrintServer job;
    ASSERT_TRUE(job.BeginJob());
    EXPECT_FALSE(MainWidget.isEnabled());
    TStringList list;
    Fill(list, 200);
    TListLayout layout;
    // The repeat line is one of the 200, at index 0.
    layout.LineCount = 200;
    layout.RepeatLine = 0;
    // Taken before printing, since PrintLines moves Y on; this is the height at which the heads
    // must appear.
    top = job.Y;
    job.PrintLines(list, &layout);
    columns = job.Columns;
    left = job.Frame.Left;
    width = job.ColumnWidth;
    gap = job.LineHeight() / 2;
    EXPECT_EQ(job.PageCount(), 2);
  }
  EXPECT_TRUE(MainWidget.isEnabled());
  EXPECT_EQ(CurrentPrintPage, 0);
  ASSERT_EQ(columns, 3);
  ASSERT_EQ(PageCount(), 2);
  const std::vector<TPdfWord> words = Words();
  for (int page : {1, 2}) {
    const std::vector<TPdfWord> heads = Find(words, QStringLiteral("Kopf"), page);
    ASSERT_EQ(heads.size(), 3u) << "page " << page;
    for (int c = 0; c < 3; ++c) {
      // Column c starts c widths and c gaps right of the frame. ToPoints adds the 4 mm strip,
      // about 11.3 points, because job coordinates start at the printable area and the PDF's at
      // the paper's edge.
      EXPECT_NEAR(heads[static_cast<size_t>(c)].XMin, ToPoints(left + c * (width + gap)), 2) << page << "/" << c;
      EXPECT_NEAR(heads[static_cast<size_t>(c)].YMin, heads[0].YMin, 0.5);
    }
    EXPECT_NEAR(heads[0].YMin, ToPoints(top), 4);
  }
  // Every line is printed once, the repeat line aside.
  for (const char* probe : {"Z001", "Z100", "Z199"}) EXPECT_EQ(Find(words, QString::fromLatin1(probe)).size(), 1u);
  // The rules stand in the middle of the gaps.
  const QImage page = Picture(1, 150, QStringLiteral("listing.png"));
  ASSERT_FALSE(page.isNull());
  const int y = page.height() / 2;
  for (int c = 1; c < 3; ++c) {
    // The rule lies half a gap left of column c. At 150 dpi four printer pixels make one of the
    // picture, and the unprintable strip adds about 23.6 pixels.
    const double rule = (left + c * (width + gap) - gap / 2.0) * 150.0 / 600 + 4 / 25.4 * 150;
    bool dark = false;
    // One pixel to either side is allowed for, as rounding can put the hair line into a neighbour.
    for (int dx = -1; dx <= 1; ++dx) dark = dark || Inked(page, static_cast<int>(std::lround(rule)) + dx, y);
    EXPECT_TRUE(dark) << "rule " << c;
    // A whole gap left of the rule is half a gap inside the previous column, where the short lines
    // leave the paper blank. This keeps a broad dark area from passing as a rule.
    EXPECT_FALSE(Inked(page, static_cast<int>(std::lround(rule - gap * 150.0 / 600)), y));
  }
}

TEST_F(PrintServerTest, FixedColumnCountOnePrintsOneColumn)
{
  {
    TPrintServer job;
    ASSERT_TRUE(job.BeginJob());
    // Overrides the choice by line width, which gave the same kind of short lines three columns in
    // the test above.
    job.FixedColumns = 1;
    TStringList list;
    Fill(list, 30);
    TListLayout layout;
    layout.LineCount = 30;
    layout.RepeatLine = 0;
    job.PrintLines(list, &layout);
    EXPECT_EQ(job.Columns, 1);
  }
  const std::vector<TPdfWord> words = Words();
  EXPECT_EQ(Find(words, QStringLiteral("Kopf")).size(), 1u);
  const auto first = Find(words, QStringLiteral("Z001"));
  const auto last = Find(words, QStringLiteral("Z029"));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(last.size(), 1u);
  // The same left edge for the first and the last data line, together with a single Kopf, shows
  // that no second column was begun.
  EXPECT_NEAR(first[0].XMin, last[0].XMin, 0.5);
}

TEST_F(PrintServerTest, TableMovesToANewPageOnlyWhenAWholePageHoldsItWithRoomToSpare)
{
  struct Case {
    int Lines;
    int Pages;
    int RowsOnLastPage;
  };
  // Five lines are left on the page; a page holds about fifty.
  for (const Case& c : {Case{10, 2, 10}, Case{40, 2, 35}, Case{4, 1, -1}}) {
    SCOPED_TRACE(c.Lines);
    TPrintServer job;
    ASSERT_TRUE(job.BeginJob());
    // Five and a half line heights leave room for exactly five lines, with half a line to spare
    // against rounding.
    job.Y = job.Frame.Bottom - 5 * job.LineHeight() - job.LineHeight() / 2;
    ASSERT_EQ(job.LinesLeft(), 5);
    const int startY = job.Y;
    TStringList list;
    Fill(list, c.Lines, "Zeile");
    TTabListe tabs;
    job.PrintTable(list, tabs);
    EXPECT_EQ(job.PageCount(), c.Pages);
    if (c.RowsOnLastPage >= 0) EXPECT_EQ(job.Y, job.Frame.Top + c.RowsOnLastPage * job.LineHeight());
    else EXPECT_EQ(job.Y, startY + c.Lines * job.LineHeight());
    // PrintTable leaves the job set to one column, even if it was not so before.
    EXPECT_EQ(job.FixedColumns, 1);
  }
}

TEST_F(PrintServerTest, AFontTallerThanThePagePrintsNothingAndReturns)
{
  TPrintServer job;
  ASSERT_TRUE(job.BeginJob());
  // A line of 2000 points is more than twice as high as an A4 page of 842 points, so a new page
  // gives no room either. Code that asks for pages until a line fits would not end.
  job.Font().SetSize(2000);
  ASSERT_EQ(job.LinesLeft(), 0);
  TStringList list;
  Fill(list, 20);
  TListLayout layout;
  layout.LineCount = 20;
  layout.RepeatLine = 0;
  job.PrintLines(list, &layout);
  job.PrintLines(list);
  job.PrintTable(list, TTabListe());
  job.PrintInColumns(list);
  // The four calls together may add one page at most, not one for each line or call.
  EXPECT_LE(job.PageCount(), 2);
}

TEST_F(PrintServerTest, RepeatLineWithRoomForOneRowMovesToTheNextPage)
{
  TPrintServer job;
  ASSERT_TRUE(job.BeginJob());
  TStringList list;
  Fill(list, 80);
  TListLayout layout;
  layout.LineCount = 80;
  layout.RepeatLine = 0;
  job.FixedColumns = 1;
  job.PrintLines(list, &layout);
  const int pages = job.PageCount();
  // The next listing starts with one row left on the page.
  job.Y = job.Frame.Bottom - job.LineHeight() - 1;
  // That one row would take the repeat line and leave nothing for a data row below it.
  ASSERT_EQ(job.LinesLeft(), 1);
  job.PrintLines(list, &layout);
  EXPECT_GT(job.PageCount(), pages);
}

TEST_F(PrintServerTest, TextWrapKeepsEmptyLinesBreaksAfterBlanksAndCutsLongWordsHard)
{
  // No job is needed here: the tiny image only lends its canvas for measuring text.
  QImage image(10, 10, QImage::Format_RGB32);
  TCanvas canvas(image);
  canvas.SetFontSize(10);
  // The limit is measured rather than fixed, so it follows the font in use: "Ein Satz mit " fits,
  // but the word "sechs" after it does not.
  const int width = canvas.TextWidth("Ein Satz mit so");
  const std::string text = "Ein Satz mit sechs Wörtern darin\r\n\r\nDonaudampfschifffahrtsgesellschaftskapitän\nEnde";
  const std::vector<std::string> lines = BreakTextLines(canvas, width, true, text);
  // The least is the first line, one for its rest, the empty one, two for the long word and Ende.
  // The exact number depends on the font.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Ein Satz mit ");
  std::string joined;
  size_t k = 1;
  // Joins the pieces up to the empty line. The blank stays at the end of the line it breaks, so
  // plain joining restores the sentence.
  for (; k < lines.size() && !lines[k].empty(); ++k) joined += lines[k];
  EXPECT_EQ(joined, "sechs Wörtern darin");
  ASSERT_LT(k, lines.size());
  EXPECT_TRUE(lines[k].empty());
  std::string word;
  // Steps over the empty line and stops before the last, which is Ende; what lies between are the
  // pieces of the long word.
  for (++k; k < lines.size() - 1; ++k) {
    EXPECT_LE(canvas.TextWidth(lines[k]), width) << lines[k];
    EXPECT_GE(lines[k].size(), 5u);
    word += lines[k];
  }
  EXPECT_EQ(word, "Donaudampfschifffahrtsgesellschaftskapitän");
  EXPECT_EQ(lines.back(), "Ende");
  // Without wrap only the line breaks count.
  EXPECT_EQ(BreakTextLines(canvas, width, false, text),
            (std::vector<std::string>{"Ein Satz mit sechs Wörtern darin", "", "Donaudampfschifffahrtsgesellschaftskapitän",
                                      "Ende"}));
}

TEST_F(PrintServerTest, ColumnTablesDropTheirEmptyLinesAndSeparateGroupsByTheFirstFourCharacters)
{
  // The empty line between the two abcd lines goes, one is put in where abcd changes to abce, and
  // the one before xy stands for that change. The tab counts as a character: the last key is "xy",
  // tab and "4".
  EXPECT_EQ(GroupColumnLines({"abcd\t1", "", "abcd\t2", "abce\t3", "", "xy\t4"}),
            (std::vector<std::string>{"abcd\t1", "abcd\t2", "", "abce\t3", "", "xy\t4"}));
  EXPECT_TRUE(GroupColumnLines({"", ""}).empty());
}

TEST_F(PrintServerTest, HeadingsOfTheListingKinds)
{
  std::unique_ptr<THorBasis> h = MakeRadix();
  h->SetNames("Anna", "Muster");
  h->GetOrt().SetName("München");
  int yBefore14 = 0, yAfter14 = 0;
  std::vector<std::string> jobTexts;
  {
    TPrintServer job;
    job.SetHoroscopes(h.get(), nullptr);
    ASSERT_TRUE(job.BeginJob());
    job.PrintHeading(0, "kunden", 0);
    jobTexts.push_back(job.JobText());
    job.PrintHeading(5, "Halbsummen\t1.5", '\t');
    jobTexts.push_back(job.JobText());
    // With two values the first is the orb and the second the half axes; with the single value
    // above, it is the half axes. The expected texts below show 1.5 alone, then 2.0 with 1.0.
    job.PrintHeading(5, "Halbsummen\t1.0\t2.0", '\t');
    job.PrintHeading(10, "\t01.05.1990\t1.5", '\t');
    job.PrintHeading(21, "01.01.2000", 0);
    jobTexts.push_back(job.JobText());
    yBefore14 = job.Y;
    job.PrintHeading(14, "Linien", 0);
    yAfter14 = job.Y;
  }
  EXPECT_EQ(jobTexts[0], "Datei kunden");
  EXPECT_EQ(jobTexts[1], "Halbsummen für \"Anna Muster\"");
  EXPECT_EQ(jobTexts[2], "Dasa-Liste für \"Anna Muster\"");
  // The box of kind 14 stands above the position, which stays.
  EXPECT_EQ(yAfter14, yBefore14);
  QString text = Text();
  // The layout mode of pdftotext pads with blanks to keep positions, so runs of them are reduced
  // to one before comparing.
  text.replace(QRegularExpression(QStringLiteral("[ ]+")), QStringLiteral(" "));
  for (const char* expected : {"Horoskopliste der Datei kunden", "Halbsummen für Anna Muster; Halbachsen : 1.5",
                               "Halbachsen : 2.0; Orbis : 1.0", "Transitliste vom 01.05.1990", "Orbis:1.5",
                               "München", "Dasa-Liste", "vom 01.01.2000", "Astrokartografie für Anna Muster", "Linien"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  // Kind 14 drew its box over the lines above it: its title stands above the
  // dasa heading's last line position.
  const std::vector<TPdfWord> words = Words();
  const auto akg = Find(words, QStringLiteral("Astrokartografie"));
  const auto dasa = Find(words, QStringLiteral("Dasa-Liste"));
  ASSERT_EQ(akg.size(), 1u);
  ASSERT_EQ(dasa.size(), 1u);
  EXPECT_LT(akg[0].YMin, ToPoints(yBefore14));
}

TEST_F(PrintServerTest, NineColumnTablesPrintInBalancedColumnsAndStopOnAbort)
{
  TStringList list;
  for (int i = 0; i < 120; ++i) {
    const std::string group = i < 60 ? "AAAA" : "BBBB";
    // Only the middle cell differs from line to line, so m0 to m119 can each be looked up as a
    // word of their own.
    list.Add(group + "\ta\tb\tc\tm" + std::to_string(i) + "\tc\tb\ta\tz");
    if (i % 10 == 0) list.Add("");
  }
  int columns = 0;
  {
    TPrintServer job;
    ASSERT_TRUE(job.BeginJob());
    job.Font().SetSize(6);
    job.PrintInColumns(list);
    columns = job.Columns;
  }
  EXPECT_GE(columns, 2);
  const std::vector<TPdfWord> words = Words();
  for (const char* probe : {"m0", "m59", "m60", "m119"}) EXPECT_EQ(Find(words, QString::fromLatin1(probe)).size(), 1u) << probe;
  // The first cell fills its column, so the reader joins it with the next one.
  const auto grouped = [](const TPdfWord& w) {
    return w.Text.startsWith(QStringLiteral("AAAA")) || w.Text.startsWith(QStringLiteral("BBBB"));
  };
  // All 120 lines arrive once; the twelve empty ones in the list add no row.
  EXPECT_EQ(std::count_if(words.begin(), words.end(), grouped), 120);
  // The first line of each page column stands at the same height.
  const auto first = Find(words, QStringLiteral("m0"));
  ASSERT_EQ(first.size(), 1u);
  int tops = 0;
  for (const TPdfWord& w : words)
    if (std::abs(w.YMin - first[0].YMin) < 0.5 && grouped(w))
      ++tops;
  // As many rows at the height of m0 as there are columns means that each column is used and
  // starts at the top.
  EXPECT_EQ(tops, columns);

  // This job goes to the same PDF path, so it comes after the words of the first have been read.
  TPrintServer job;
  ASSERT_TRUE(job.BeginJob());
  job.Abort();
  const int y = job.Y;
  job.PrintInColumns(list);
  EXPECT_EQ(job.Y, y);
  EXPECT_EQ(job.PageCount(), 1);
}

TEST_F(PrintServerTest, CancelledPrintDialogLeavesNoDocumentAndTheMainWindowEnabled)
{
  // The dialog handler reads the flag when the dialog opens, so it must be set before BeginJob.
  CancelPrintDialog = true;
  {
    TPrintServer job;
    EXPECT_FALSE(job.BeginJob());
    EXPECT_EQ(job.AbortWindow(), nullptr);
    EXPECT_TRUE(MainWidget.isEnabled());
  }
  EXPECT_EQ(PrintDialogs, 1);
  EXPECT_FALSE(QFile::exists(Pdf));
  EXPECT_TRUE(MainWidget.isEnabled());
}

TEST_F(PrintServerTest, CancelDuringPageTwoStopsEveryLaterOperationAndLeavesNoPdf)
{
  QString labelPage1, labelPage2;
  int pagesAtCancel = 0, pagesAtEnd = 0;
  {
    TPrintServer job;
    ASSERT_TRUE(job.BeginJob());
    ASSERT_NE(job.AbortWindow(), nullptr);
    EXPECT_TRUE(job.AbortWindow()->isVisible());
    labelPage1 = job.AbortWindow()->Label1->text();
    // With interval 0 the timer fires whenever events are handled. The click can therefore only
    // come while PrintLines lets events through.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // The test for Aborted keeps the click and the recorded values to a single time.
      if (job.PageCount() >= 2 && !job.Aborted()) {
        labelPage2 = job.AbortWindow()->Label1->text();
        pagesAtCancel = job.PageCount();
        job.AbortWindow()->CancelBtn->click();
      }
    });
    poll.start(0);
    TStringList list;
    for (int i = 0; i < 1500; ++i) list.Add("Zeile " + std::to_string(i) + "\tmit einer langen Spalte, die drei Spalten verhindert");
    job.PrintLines(list);
    poll.stop();
    EXPECT_TRUE(job.Aborted());
    // Each of these calls comes after the cancel and must neither add a page nor write anything.
    job.StartPage();
    job.PrintHeading(0, "danach", 0);
    job.PrintLines(list);
    job.PrintTable(list, TTabListe());
    pagesAtEnd = job.PageCount();
    // The main window stays locked as long as the job object lives, even after a cancel.
    EXPECT_FALSE(MainWidget.isEnabled());
  }
  EXPECT_EQ(pagesAtCancel, 2);
  EXPECT_EQ(pagesAtEnd, pagesAtCancel);
  EXPECT_TRUE(labelPage1.contains(QStringLiteral("Drucke")));
  EXPECT_FALSE(labelPage1.contains(QStringLiteral("Seite")));
  EXPECT_TRUE(labelPage2.contains(QStringLiteral("Seite 2"))) << labelPage2.toStdString();
  EXPECT_FALSE(QFile::exists(Pdf));
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 0) << "no half-written file stays";
  EXPECT_TRUE(MainWidget.isEnabled());
}

TEST_F(PrintServerTest, AnExceptionDuringTheJobStillGivesTheMainWindowBack)
{
  try {
    TPrintServer job;
    ASSERT_TRUE(job.BeginJob());
    EXPECT_FALSE(MainWidget.isEnabled());
    // Unwinding destroys the job without any closing call, so its destructor alone must enable the
    // window and reset the page number.
    throw std::runtime_error("mitten im Druck");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(MainWidget.isEnabled());
  EXPECT_EQ(CurrentPrintPage, 0);
}

}  // namespace
