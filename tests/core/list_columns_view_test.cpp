/*
 * Checks how a list is broken into columns inside a scroll area and how those columns are painted.
 * A test fills Lines_, sizes the view, lets LayoutListColumns work out rows, columns and box size,
 * and then paints with the same Layout_, so the layout step has to come before painting. Texts are
 * checked through a recording device, whose coordinates Paint() turns back into columns and rows;
 * separators, frames and bars are checked as pixels of an image. The metafile test is the
 * exception: it draws one column without the layout step.
 */
#include "core/ui/list_columns_view.h"

#include "core/string_lists.h"
#include "core/tab_list.h"
#include "markup_fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <map>

namespace {

constexpr int kRowHeight = 20;
constexpr int kColumnWidth = 100;

std::string Name(int i)
{
  return "Zeile " + std::string(i < 10 ? "0" : "") + std::to_string(i);
}

// The tag's value is a single zero byte, so the string is built by length; a plain literal would
// end before it.
const std::string kRepeatMark = MakeMarkupTag('k', std::string(1, '\0'));
const std::string kHeaderMark = MakeMarkupTag('K', std::string(1, '\0'));

class ListColumns : public MarkupTest {
protected:
  ListColumns()
  {
    Box_ = new QWidget;
    // The scroll area takes ownership of the box, so the fixture never deletes it.
    Scroll_.setWidget(Box_);
    Layout_.ColumnWidth = kColumnWidth;
    Layout_.RowHeight = kRowHeight;
  }
  // n lines; line 0 the repeat line when asked.
  void MakeLines(int n, bool repeat)
  {
    Lines_.Clear();
    for (int i = 0; i < n; ++i) Lines_.Add((repeat && i == 0 ? kRepeatMark : std::string()) + Name(i));
    // The layout has its own line count beside the list; tests that fill Lines_ themselves have to
    // set it too.
    Layout_.LineCount = n;
  }
  // A view whose inner height takes the rows, and the given inner width.
  void SizeView(int rows, int innerWidth = 3000)
  {
    const int frame = Scroll_.frameWidth();
    // 24 is the margin of 12 above and below. The 10 spare pixels are less than a row, so 10 rows
    // give 234 pixels and (234 - 24) / 20 is 10 again.
    Scroll_.resize(innerWidth + 2 * frame, 24 + rows * kRowHeight + 10 + 2 * frame);
  }
  // Where each drawn line landed: its text, column and row.
  struct TPlace {
    std::string Text;
    int Column, Row;
  };
  // Paints the list and maps each text back to the grid. Columns repeat every 128 pixels and start
  // at 12, so x 140 is column 1, and a top of 72 is row 3. A text off the grid fails the test
  // here.
  std::vector<TPlace> Paint()
  {
    TRecordingDevice device;
    {
      // The canvas lives in a block of its own, so painting is finished before the recorded calls
      // are read.
      TCanvas c(device);
      c.SetFont(PinnedFont());
      PaintListColumns(Lines_, *Box_, Scroll_, Layout_, Tabs_, c);
    }
    // Recorded text positions lie on the base line; subtracting the ascent of the same font gives
    // the top of the row.
    const int ascent = [&] {
      TCanvas c(device, TCanvas::kMeasureOnly);
      c.SetFont(PinnedFont());
      return c.Ascent();
    }();
    std::vector<TPlace> r;
    for (const TDrawCall& call : device.Texts()) {
      const int x = static_cast<int>(call.At.x()), top = static_cast<int>(call.At.y()) - ascent;
      EXPECT_EQ((x - 12) % (kColumnWidth + 28), 0) << call.Utf8();
      EXPECT_EQ((top - 12) % kRowHeight, 0) << call.Utf8();
      r.push_back({call.Utf8(), (x - 12) / (kColumnWidth + 28), (top - 12) / kRowHeight});
    }
    return r;
  }

  QScrollArea Scroll_;
  QWidget* Box_;
  TStringList Lines_;
  TTabListe Tabs_;
  TListLayout Layout_;
};

TEST_F(ListColumns, RepeatLineHeadsTheSecondColumn)
{
  MakeLines(19, true);
  SizeView(10);
  LayoutListColumns(Lines_, *Box_, Scroll_, Layout_);
  EXPECT_EQ(Layout_.RowsPerColumn, 10);
  // The first column takes 10 lines including the repeat line, the second has 9 rows left below
  // its copy: 10 + 9 = 19, an exact fit.
  EXPECT_EQ(Layout_.ColumnCount, 2);
  EXPECT_EQ(Layout_.RepeatLine, 0);
  EXPECT_EQ(Layout_.HeaderLineCount, 0);
  EXPECT_EQ(Box_->width(), 2 * (kColumnWidth + 28) - 4);
  EXPECT_EQ(Box_->height(), 24 + 10 * kRowHeight + 10 - 6);
  const std::vector<TPlace> placed = Paint();
  // 19 lines plus one copy of the repeat line.
  ASSERT_EQ(placed.size(), 20u);
  for (int row = 0; row < 10; ++row) {
    EXPECT_EQ(placed[static_cast<size_t>(row)].Text, Name(row));
    EXPECT_EQ(placed[static_cast<size_t>(row)].Column, 0);
    EXPECT_EQ(placed[static_cast<size_t>(row)].Row, row);
  }
  EXPECT_EQ(placed[10].Text, Name(0));
  EXPECT_EQ(placed[10].Column, 1);
  EXPECT_EQ(placed[10].Row, 0);
  for (int row = 1; row < 10; ++row) {
    EXPECT_EQ(placed[static_cast<size_t>(10 + row)].Text, Name(9 + row));
    EXPECT_EQ(placed[static_cast<size_t>(10 + row)].Column, 1);
    EXPECT_EQ(placed[static_cast<size_t>(10 + row)].Row, row);
  }
}

TEST_F(ListColumns, EveryLineIsPaintedOnce)
{
  struct TCase {
    int Lines, Rows;
    bool Repeat;
    int Columns;
  };
  // With a repeat line every further column has one row less for lines.
  const std::vector<TCase> cases = {
      {20, 10, true, 3}, {29, 10, true, 4}, {28, 10, true, 3}, {19, 10, true, 2}, {10, 10, true, 1},
      {11, 10, true, 2}, {20, 10, false, 2}, {21, 10, false, 3}, {5, 2, true, 4},  {3, 1, true, 3},
  };
  // Worked through for 10 rows: two columns hold 10 + 9 = 19 lines, so 20 lines need a third, and
  // three hold 28, so 29 need a fourth. With 2 rows, 5 lines fill 2 + 1 + 1 + 1.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Lines) + " lines, " + std::to_string(c.Rows) + " rows" +
                 (c.Repeat ? ", repeat line" : ""));
    MakeLines(c.Lines, c.Repeat);
    // The default width of 3000 has room for the widest case, four columns of 128 pixels, so no
    // column is passed over for lying outside the view.
    SizeView(c.Rows);
    LayoutListColumns(Lines_, *Box_, Scroll_, Layout_);
    EXPECT_EQ(Layout_.RowsPerColumn, c.Rows);
    EXPECT_EQ(Layout_.ColumnCount, c.Columns);
    std::map<std::string, int> count;
    int lastColumn = 0;
    for (const TPlace& p : Paint()) {
      ++count[p.Text];
      EXPECT_LT(p.Row, c.Rows);
      lastColumn = std::max(lastColumn, p.Column);
    }
    EXPECT_EQ(lastColumn + 1, c.Columns);
    for (int i = 0; i < c.Lines; ++i) {
      // With a single row a copy of the repeat line would leave no room for any other line, so it
      // is not repeated then.
      const bool repeated = c.Repeat && i == 0 && c.Rows >= 2;
      // Looking up a text that was never painted yields 0, so a lost line fails here just as a
      // doubled one does.
      EXPECT_EQ(count[Name(i)], repeated ? c.Columns : 1) << Name(i);
    }
  }
}

TEST_F(ListColumns, HeaderLinesComeBeforeTheRepeatLine)
{
  Lines_.Clear();
  Lines_.Add(kHeaderMark + "Titel");
  Lines_.Add(kHeaderMark + "Untertitel");
  Lines_.Add(kRepeatMark + "Kopf");
  for (int i = 3; i < 25; ++i) Lines_.Add(Name(i));
  Layout_.LineCount = 25;
  SizeView(10);
  LayoutListColumns(Lines_, *Box_, Scroll_, Layout_);
  EXPECT_EQ(Layout_.HeaderLineCount, 2);
  // The repeat line is found behind the two header lines, at index 2. Headers are painted once,
  // while the repeat line appears once in each of the three columns.
  EXPECT_EQ(Layout_.RepeatLine, 2);
  EXPECT_EQ(Layout_.ColumnCount, 3);
  const std::vector<TPlace> placed = Paint();
  EXPECT_EQ(std::count_if(placed.begin(), placed.end(), [](const TPlace& p) { return p.Text == "Titel"; }), 1);
  EXPECT_EQ(std::count_if(placed.begin(), placed.end(), [](const TPlace& p) { return p.Text == "Kopf"; }), 3);
}

TEST_F(ListColumns, ViewTooLowForARowPaintsNothing)
{
  MakeLines(5, false);
  const int frame = Scroll_.frameWidth();
  // One pixel short of a row: (43 - 24) / 20 is 0. The box still gets its height, 43 - 6 = 37.
  Scroll_.resize(400, 24 + kRowHeight - 1 + 2 * frame);
  LayoutListColumns(Lines_, *Box_, Scroll_, Layout_);
  EXPECT_EQ(Layout_.RowsPerColumn, 0);
  EXPECT_EQ(Box_->height(), 24 + kRowHeight - 1 - 6);
  TRecordingDevice device;
  {
    TCanvas c(device);
    c.SetFont(PinnedFont());
    PaintListColumns(Lines_, *Box_, Scroll_, Layout_, Tabs_, c);
  }
  // Looks at all recorded calls and not just the texts, so a stray separator or frame would fail
  // too.
  EXPECT_TRUE(device.Engine.Calls.empty());
}

TEST_F(ListColumns, NarrowViewLeavesRoomForTheScrollBar)
{
  MakeLines(40, false);
  SizeView(10, 300);
  LayoutListColumns(Lines_, *Box_, Scroll_, Layout_);
  const int bar = Scroll_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &Scroll_);
  // Four columns are wider than 300 pixels, so the horizontal scroll bar takes its height from the
  // rows. With a bar of 16, for example, h is 218, which gives 9 rows, 5 columns and a box width
  // of 5 * 128 - 4 = 636. The bar's size depends on the style, hence the calculation.
  const int h = 24 + 10 * kRowHeight + 10 - bar;
  EXPECT_EQ(Layout_.RowsPerColumn, (h - 24) / kRowHeight);
  EXPECT_EQ(Layout_.ColumnCount, (40 + Layout_.RowsPerColumn - 1) / Layout_.RowsPerColumn);
  EXPECT_EQ(Box_->height(), h - 6);
  EXPECT_EQ(Box_->width(), Layout_.ColumnCount * (kColumnWidth + 28) - 4);
  EXPECT_EQ(Scroll_.horizontalScrollBar()->singleStep(), kColumnWidth / 2);
  // Columns right of the view are passed over.
  int lastColumn = 0;
  for (const TPlace& p : Paint()) lastColumn = std::max(lastColumn, p.Column);
  // Column 2 spans 268 to 368 and is cut off by the edge of the view, but a partly visible column
  // still has to be painted.
  EXPECT_EQ(lastColumn, 2) << "x 268 lies inside 300 pixels, x 396 beyond";
}

TEST_F(ListColumns, ColumnsAreSeparatedAndFramedColumnByColumn)
{
  QPalette saved = QGuiApplication::palette();
  QPalette p = saved;
  p.setColor(QPalette::Dark, QColor(255, 0, 0));
  p.setColor(QPalette::Light, QColor(0, 0, 255));
  // Pure red for the shadow and pure blue for the highlight let single pixels tell the two apart.
  QGuiApplication::setPalette(p);
  // A vertical frame line from row 1 to row 3 in each of two columns.
  MakeLines(16, false);
  Lines_.Put(1, MakeLineTag('U', 0, 0) + Name(1));
  Lines_.Put(3, MakeLineTag('O', 0, 0) + Name(3));
  Lines_.Put(9, MakeLineTag('U', 0, 0) + Name(9));
  Lines_.Put(12, MakeLineTag('O', 0, 0) + Name(12));
  SizeView(8);
  LayoutListColumns(Lines_, *Box_, Scroll_, Layout_);
  ASSERT_EQ(Layout_.ColumnCount, 2);
  QImage image = MakeImage(Box_->width(), Box_->height());
  {
    TCanvas c(image);
    c.SetFont(PinnedFont());
    PaintListColumns(Lines_, *Box_, Scroll_, Layout_, Tabs_, c);
  }
  QGuiApplication::setPalette(saved);
  // The draw flags are process-wide; painting must leave them cleared for the next user of the
  // renderer.
  EXPECT_EQ(MarkupDrawFlags, 0);
  // The separator of width 4 at x = 128 + 12 - 14.
  EXPECT_EQ(image.pixelColor(126, Box_->height() / 2), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(127, Box_->height() / 2), QColor(0, 0, 255));
  // The frame lines: shadow at x - 1 and x, highlight at x + 1 and x + 2.
  EXPECT_EQ(image.pixelColor(12, 12 + 2 * kRowHeight), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(13, 12 + 2 * kRowHeight), QColor(0, 0, 255));
  // The second column starts at 12 + 128 = 140, so its frame has to be drawn with that column's
  // offset. The height 12 + 40 = 52 is the top of row 2.
  EXPECT_EQ(image.pixelColor(140, 12 + 2 * kRowHeight), QColor(255, 0, 0));
}

TEST_F(ListColumns, BarsLookAlikeInEveryColumn)
{
  // A green bar from row 1 to row 3 in each of two columns.
  MakeLines(16, false);
  Lines_.Put(1, Name(1) + "\t" + MakeLineTag('T', 'E', 0));
  Lines_.Put(3, Name(3) + "\t" + MakeLineTag('B', 'E', 0));
  Lines_.Put(9, Name(9) + "\t" + MakeLineTag('T', 'E', 0));
  Lines_.Put(11, Name(11) + "\t" + MakeLineTag('B', 'E', 0));
  Tabs_.AddInt(80);
  SizeView(8);
  LayoutListColumns(Lines_, *Box_, Scroll_, Layout_);
  ASSERT_EQ(Layout_.ColumnCount, 2);
  QImage image = MakeImage(Box_->width(), Box_->height());
  {
    TCanvas c(image);
    c.SetFont(PinnedFont());
    PaintListColumns(Lines_, *Box_, Scroll_, Layout_, Tabs_, c);
  }
  // The bars stand at x 12 + 80 and 140 + 80; their fronts in the colour of
  // "E" in both columns.
  EXPECT_EQ(image.pixelColor(92, 12 + 2 * kRowHeight), QColor(0, 128, 0));
  // The tab stop of 80 counts from the left edge of the column: 140 + 80 = 220.
  EXPECT_EQ(image.pixelColor(220, 12 + 2 * kRowHeight), QColor(0, 128, 0));
}

TEST_F(ListColumns, MetafileGetsOneColumnWithItsFrames)
{
  MakeLines(6, true);
  // The R tag before the text starts a horizontal frame line and the L tag after it ends the line.
  Lines_.Put(2, MakeLineTag('R', 0, 0) + Name(2) + MakeLineTag('L', 0, 0));
  Layout_.LineCount = 6;
  TRecordingDevice device;
  {
    TCanvas c(device);
    c.SetFont(PinnedFont());
    // Frame lines are gathered in this shared collection and drawn later; without the reset,
    // leftovers could be counted below.
    MarkupLineElements.reset();
    DrawListToMetafile(Lines_, c, Tabs_, Layout_);
  }
  EXPECT_EQ(MarkupDrawFlags, 0);
  std::vector<std::pair<std::string, int>> texts;
  for (const TDrawCall& call : device.Texts()) texts.emplace_back(call.Utf8(), static_cast<int>(call.At.x()));
  ASSERT_EQ(texts.size(), 6u);
  // There is just one column, so the repeat line comes once, in its place, and all texts start at
  // the margin of 12.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(texts[static_cast<size_t>(i)], std::make_pair(Name(i), 12));
  // The horizontal frame line of line 2 was collected and drawn.
  int lines = 0;
  for (const TDrawCall& call : device.Engine.Calls)
    if (call.What == TDrawCall::LineCall && call.At.y() == call.To.y()) ++lines;
  // One frame line consists of four strokes, two of shadow and two of highlight. The recording
  // engine stores each stroke as its own call, even when several are drawn at once.
  EXPECT_EQ(lines, 4);
}

}  // namespace
