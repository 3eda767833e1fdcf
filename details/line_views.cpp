/*
 * Two scrollable widgets that show markup lines. TLineListView sets them in one or two columns
 * with a highlighted current row; TColumnView flows a list or a half-sum tree into columns, or
 * shows a staircase grid of fixed size. Both leave the painting to an inner box: new lines are
 * measured on a measure-only canvas, the tab stops and sizes are stored and the box is resized,
 * and its paint event later draws from that stored state. MarkupDrawFlags is shared by the drawing
 * code, so it goes back to 0 when a paint ends.
 */
#include "details/line_views.h"

#include "core/frame_lines.h"
#include "details/detail_lines.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/ui/list_columns_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// Qt reports a point size of -1 for a font sized in pixels, and then 9 points stand in. The height
// is converted at a fixed 96 dots per inch and negated: 9 points give -12.
TCanvasFont CanvasFontOf(const QFont& font)
{
  TCanvasFont f;
  f.Name = font.family().toStdString();
  const int points = font.pointSize() > 0 ? font.pointSize() : 9;
  f.Height = -static_cast<int32_t>(std::lround(points * 96.0 / 72.0));
  return f;
}

namespace {

// Packs red into the lowest byte and blue into the third, the reverse of Qt's own QRgb order.
int32_t ColourOf(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

void StoreLines(TMegaStringList& list, const std::vector<std::string>& lines)
{
  // The long lines of the last build are owned by the list.
  list.FreeAndClear();
  for (const std::string& line : lines) list.Add(line);
}

}  // namespace

// --- line list ---------------------------------------------------------------------------

class TLineListBox : public QWidget {
public:
  explicit TLineListBox(TLineListView& view) : View_(view) { setAutoFillBackground(false); }

protected:
  void paintEvent(QPaintEvent* event) override
  {
    QPainter painter(this);
    View_.PaintLines(painter, event->rect());
  }
  void mousePressEvent(QMouseEvent* event) override
  {
    // With an odd number of lines the left column takes the extra one: 7 lines split into 4 and 3.
    // Relayout and RowRect split the same way and must stay in step.
    const int columnRows = View_.TwoColumns_ ? (static_cast<int>(View_.Lines_.size()) + 1) / 2
                                             : static_cast<int>(View_.Lines_.size());
    const QPoint p = event->position().toPoint();
    // The 2 is the top margin that RowRect puts above the first row; the maximum avoids a division
    // by a row height of 0.
    int row = (p.y() - 2) / std::max(1, View_.RowHeight_);
    if (View_.TwoColumns_ && p.x() > width() / 2) row += columnRows;
    if (row >= 0 && row < static_cast<int>(View_.Lines_.size())) View_.SetCurrentRow(row);
  }

private:
  TLineListView& View_;
};

TLineListView::TLineListView(QWidget* parent) : QScrollArea(parent)
{
  Box_ = new TLineListBox(*this);
  setWidget(Box_);
  setWidgetResizable(false);
  setBackgroundRole(QPalette::Button);
}

// With blocks on, a first byte of 1 to 5 names the tab set of a line and is not shown. The old
// current row is dropped, as it would point into the new lines.
void TLineListView::SetLines(std::vector<std::string> lines, bool blocks)
{
  Lines_ = std::move(lines);
  Blocks_On_ = blocks;
  Current_ = -1;
  Relayout();
}

void TLineListView::SetTwoColumns(bool on)
{
  TwoColumns_ = on;
  Relayout();
}

// Has to run after any change to the lines or the column mode, since painting, clicks and
// scrolling rely on the sizes it stores.
void TLineListView::Relayout()
{
  TCanvas canvas(*Box_, TCanvas::kMeasureOnly);
  canvas.SetFont(CanvasFontOf(Box_->font()));
  RowHeight_ = std::abs(canvas.FontHeight()) + 2 + 4;
  Tabs_.Clear();
  for (TTabListe& t : Blocks_) t.Clear();
  TStringList plain;
  std::array<TStringList, 6> blocks;
  for (const std::string& line : Lines_) {
    // Block lines are gathered without their leading byte, just as PaintLines draws them, so the
    // byte adds nothing to the first column. Columns line up within a block but not across blocks.
    const auto first = line.empty() ? 0 : static_cast<uint8_t>(line[0]);
    if (Blocks_On_ && first >= 1 && first <= 5) blocks[first].Add(line.substr(1));
    else if (!Blocks_On_) plain.Add(line);
  }
  int width = 0;
  if (Blocks_On_) {
    for (int b = 1; b <= 5; ++b)
      if (blocks[static_cast<size_t>(b)].GetCount())
        width = std::max<int>(width, MeasureColumnsWide(canvas, Blocks_[static_cast<size_t>(b)], blocks[static_cast<size_t>(b)]));
    // Lines without a block byte are measured as running text and can widen the column too. A lone
    // "-" is left out because it becomes a rule as long as the line above.
    for (const std::string& line : Lines_)
      if (!line.empty() && static_cast<uint8_t>(line[0]) > 5 && line != "-")
        width = std::max<int>(width, DrawMarkupText(canvas, -1, -1, line));
  } else if (plain.GetCount()) {
    width = MeasureColumnsWide(canvas, Tabs_, plain);
  }
  // Leaves 12 pixels on either side of the widest line; PaintLines starts its text at that left
  // margin.
  ColumnWidth_ = width + 24;
  const int n = static_cast<int>(Lines_.size());
  const int rows = TwoColumns_ ? (n + 1) / 2 : n;
  // The box fills at least the viewport, so its background covers the area beside and below a
  // short list.
  Box_->resize(std::max(ColumnWidth_ * (TwoColumns_ ? 2 : 1), viewport()->width()),
               std::max(rows * RowHeight_ + 4, viewport()->height()));
  Box_->update();
}

// With 7 lines in two columns, row 5 is past the 4 rows on the left, so it lands in the right
// column at index 1.
QRect TLineListView::RowRect(int row) const
{
  const int n = static_cast<int>(Lines_.size());
  const int rows = TwoColumns_ ? (n + 1) / 2 : n;
  const int column = TwoColumns_ && row >= rows ? 1 : 0;
  const int r = column ? row - rows : row;
  return QRect(column * ColumnWidth_, 2 + r * RowHeight_, ColumnWidth_, RowHeight_);
}

// A row of -1 clears the highlight without scrolling. Otherwise the vertical margin of one row
// keeps a neighbouring line in view.
void TLineListView::SetCurrentRow(int row)
{
  Current_ = row;
  if (row >= 0) ensureVisible(RowRect(row).center().x(), RowRect(row).center().y(), 0, RowHeight_);
  Box_->update();
}

// The scroll bar itself limits values beyond its range, so a row near the end may not reach the
// top.
void TLineListView::SetTopRow(int row) { verticalScrollBar()->setValue(std::max(0, row) * RowHeight_); }

int TLineListView::TopRow() const { return verticalScrollBar()->value() / std::max(1, RowHeight_); }

void TLineListView::PaintLines(QPainter& painter, const QRect& area)
{
  TCanvas canvas(painter);
  canvas.SetFont(CanvasFontOf(Box_->font()));
  const QPalette pal = palette();
  painter.fillRect(area, pal.color(QPalette::Button));
  const int32_t text = ColourOf(pal.color(QPalette::ButtonText));
  const int n = static_cast<int>(Lines_.size());
  // Set for the whole loop and cleared after it; a return added in between would leave the colour
  // flags on for later drawing.
  MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
  for (int i = 0; i < n; ++i) {
    const QRect r = RowRect(i);
    if (!r.intersects(area)) continue;
    const std::string& line = Lines_[static_cast<size_t>(i)];
    if (i == Current_) painter.fillRect(r, pal.color(QPalette::Highlight));
    TCanvasFont font = canvas.Font();
    // Set afresh for each row, because the highlighted row changes the canvas font's colour and
    // the next row must not inherit it.
    font.Colour = i == Current_ ? ColourOf(pal.color(QPalette::HighlightedText)) : text;
    canvas.SetFont(font);
    const int x = r.left() + 12, y = r.top() + 2;
    const auto first = line.empty() ? 0 : static_cast<uint8_t>(line[0]);
    if (!Blocks_On_) {
      DrawTabbedText(canvas, x, y, Tabs_, line);
    } else if (first >= 1 && first <= 5) {
      DrawTabbedText(canvas, x, y, Blocks_[first], std::string_view(line).substr(1));
    } else if (line == "-" && i > 0) {
      const std::string& above = Lines_[static_cast<size_t>(i - 1)];
      const auto b = above.empty() ? 0 : static_cast<uint8_t>(above[0]);
      int w = 0;
      {
        // The line above is measured again on a separate canvas that does not paint, with the same
        // font and tab stops, so the rule matches its drawn width.
        TCanvas measure(*Box_, TCanvas::kMeasureOnly);
        measure.SetFont(canvas.Font());
        w = b >= 1 && b <= 5 ? DrawTabbedText(measure, -1, -1, Blocks_[b], std::string_view(above).substr(1))
                             : DrawMarkupText(measure, -1, -1, above);
      }
      const int m = (r.top() + r.bottom()) / 2;
      painter.setPen(pal.color(QPalette::Dark));
      // A dark line with a light one directly below it gives the rule an engraved look.
      painter.drawLine(r.left() + 13, m - 1, r.left() + 11 + w, m - 1);
      painter.setPen(pal.color(QPalette::Light));
      painter.drawLine(r.left() + 13, m, r.left() + 11 + w, m);
    } else if (!line.empty()) {
      DrawMarkupText(canvas, x, y, line);
    }
  }
  MarkupDrawFlags = 0;
}

// --- columns -----------------------------------------------------------------------------

class TColumnBox : public QWidget {
public:
  explicit TColumnBox(TColumnView& view) : View_(view) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    TCanvas canvas(painter);
    canvas.SetFont(CanvasFontOf(font()));
    if (View_.Grid_) View_.PaintGrid(canvas);
    else PaintListColumns(View_.Lines_, *this, View_, View_.Layout_, View_.Tabs_, canvas);
    MarkupDrawFlags = 0;
  }

private:
  TColumnView& View_;
};

TColumnView::TColumnView(QWidget* parent) : QScrollArea(parent)
{
  Box_ = new TColumnBox(*this);
  setWidget(Box_);
  setWidgetResizable(false);
}

// Measures the lines, then lets Relayout flow them into columns. With no lines the measuring is
// skipped and the box shrinks to nothing.
void TColumnView::SetLines(const std::vector<std::string>& lines, double rowFactor, bool narrow, bool closingTab)
{
  Grid_ = false;
  Tree_ = false;
  StoreLines(Lines_, lines);
  Tabs_.Clear();
  TCanvas canvas(*Box_, TCanvas::kMeasureOnly);
  canvas.SetFont(CanvasFontOf(Box_->font()));
  Layout_ = TListLayout();
  if (!lines.empty()) {
    const int width = narrow ? MeasureColumnsNarrow(canvas, Tabs_, Lines_) : MeasureColumns(canvas, Tabs_, Lines_);
    Layout_.ColumnWidth = width;
    if (closingTab && Tabs_.GetCount() > 0) {
      // The last stop marks the end of the line, not a further column. It becomes the column width
      // before it is removed: stops 40, 90, 130 leave 40 and 90 with width 130. The trailing tab
      // goes too, so text and stops still match.
      Layout_.ColumnWidth = Tabs_.Stop(Tabs_.GetCount() - 1);
      Tabs_.SetCount(Tabs_.GetCount() - 1);
      for (int i = 0; i < Lines_.GetCount(); ++i) {
        std::string line = Lines_.Get(i);
        if (!line.empty() && line.back() == '\t') line.pop_back();
        Lines_.SetShortLine(i, line);
      }
    }
  }
  Layout_.RowHeight = static_cast<int32_t>(std::lround(rowFactor * MeasureTextHeight(canvas, "W")));
  Layout_.LineCount = Lines_.GetCount();
  Relayout();
}

void TColumnView::SetTreeLines(std::vector<std::string> lines)
{
  Grid_ = false;
  Tree_ = true;
  StoreLines(Lines_, lines);
  Tabs_.Clear();
  TCanvas canvas(*Box_, TCanvas::kMeasureOnly);
  canvas.SetFont(CanvasFontOf(Box_->font()));
  Layout_ = TListLayout();
  Layout_.RowHeight = static_cast<int32_t>(std::lround(1.4 * MeasureTextHeight(canvas, "W")));
  // Emptied before the early return, so that a later resize does not bring the previous tree back.
  TreeLines_.clear();
  if (lines.empty()) {
    Box_->resize(0, 0);
    return;
  }
  MeasureColumns(canvas, Tabs_, Lines_);
  while (Tabs_.GetCount() < 9) Tabs_.AddInt(Tabs_.GetCount() ? Tabs_.Stop(Tabs_.GetCount() - 1) : 0);
  // At least nine stops exist now, with column 4 in the middle and four branch columns on either
  // side. The widest branch cell sets a common width for both sides.
  const int32_t w = std::max(Tabs_.GetMaxColumnWidth(0, 3), Tabs_.GetMaxColumnWidth(5, 8));
  // The highest branch level in use.
  int levels = 0;
  for (const std::string& line : lines) {
    const std::string key = LineKey(line);
    if (key.size() < 13 || (key.substr(0, 3) == key.substr(7, 3) && key.substr(0, 3) == key.substr(10, 3))) continue;
    // Characters 3 to 6 of the key must start with a number, or std::stoi throws. The distance
    // from 1000 gives the level: 700 and 1300 both yield 1.2, cut to 1, hence level 2, and 0 would
    // yield 5 but is held at 4.
    const int k = std::stoi(key.substr(3, 4));
    levels = std::max(levels, std::min(4, static_cast<int>(std::abs(k - 1000) / 1000.0 * 4) + 1));
  }
  for (int i = 1; i <= levels; ++i) {
    // Widens the columns in pairs outwards from the middle, level 1 being columns 3 and 5. Unused
    // levels keep their measured width.
    Tabs_.SetColumnWidth(4 - i, w);
    Tabs_.SetColumnWidth(4 + i, w);
  }
  if (w > 0) Tabs_.SetColumnWidth(4, 2 * w);
  const int32_t wWidth = MeasureTextWidth(canvas, "W");
  AddHalfSumTreeLines(lines, 4 * w, wWidth);
  // The preceding call works on the vector, so the list is filled again from it before the
  // alignment widths are worked out against the final stops.
  StoreLines(Lines_, lines);
  FillAlignWidthsAll(Tabs_, Lines_, kAlignCentre | kAlignRight);
  // The aligned text goes back into the vector because LayoutTree refills the list from TreeLines_
  // and would otherwise lose the widths.
  for (int i = 0; i < Lines_.GetCount(); ++i) lines[static_cast<size_t>(i)] = ListLineText(Lines_, i);
  Tabs_.Widen(8, wWidth);
  Layout_.ColumnWidth = Tabs_.Stop(Tabs_.GetCount() - 1);
  TreeLines_ = std::move(lines);
  LayoutTree();
}

// Grouping depends on the rows per column, and these depend on the number of grouped lines, so the
// two are repeated for up to four rounds. The first limit of twice the line count stands for a
// single tall column; a round that allows at least the assumed rows ends the search.
void TColumnView::LayoutTree()
{
  int rows = 2 * static_cast<int>(TreeLines_.size());
  for (int round = 0; round < 4; ++round) {
    // Each round starts from the ungrouped lines, so the changes of one grouping do not pile up in
    // the next.
    std::vector<std::string> grouped = TreeLines_;
    GroupHalfSumTree(grouped, rows);
    StoreLines(Lines_, grouped);
    Layout_.LineCount = Lines_.GetCount();
    LayoutListColumns(Lines_, *Box_, *this, Layout_);
    if (Layout_.RowsPerColumn <= 0 || Layout_.RowsPerColumn >= rows) break;
    rows = Layout_.RowsPerColumn;
  }
  Box_->update();
}

// Computes the grid's tab stops and returns the natural width of an aspect column. The measuring
// row is in the list just while the stops are taken. points must be at least 1, since the stop
// after prefix is read.
int MeasureStaircaseTabs(TCanvas& canvas, TStringList& lines, TTabListe& tabs, int prefix, int points, bool withOrbs)
{
  tabs.Clear();
  // A measuring row as wide as the widest aspect cell.
  std::string measure = " " + std::string(static_cast<size_t>(prefix), '\t') + "\t";
  // prefix: the cells before the first aspect column's left stop.
  for (int i = 0; i < points; ++i) {
    // The braces build a two-character string, the aspect marker followed by byte 3. Parentheses
    // would select the constructor that repeats a character.
    measure += std::string{static_cast<char>(kMarkupAspect), 3};
    if (withOrbs) measure += "  " + MakeMarkupTag(7, "0.0");
    measure += "\t";
  }
  lines.Add(measure);
  MeasureColumnsNarrow(canvas, tabs, lines);
  lines.Delete(lines.GetCount() - 1);
  // The frame's left line stands where a row starts: the right-aligned
  // symbols keep half a "W" clear of it (some glyphs reach left of their
  // advance), in the canvas's own measure.
  const int pad = std::max(2, MeasureTextWidth(canvas, "W") / 2);
  // Shifting all stops by the same amount widens the first cell and leaves the others as they
  // were.
  for (int k = 0; k < tabs.GetCount(); ++k) tabs.SetInt(k, tabs.Stop(k) + pad);
  FillAlignWidthsAll(tabs, lines, kAlignRight);
  const int x = tabs.Stop(prefix);
  const int d = tabs.Stop(prefix + 1) - x;
  // The right-aligned widths were filled from the unshifted stops; the aspect columns now move and
  // get an even step before the centred ones are filled. With stops 100 and 130, d is 30 and the
  // new stops are 104, 138, 172.
  tabs.SetInt(prefix, x + 4);
  for (int k = prefix + 1; k < tabs.GetCount(); ++k) tabs.SetInt(k, tabs.Stop(k - 1) + d + 4);
  FillAlignWidthsAll(tabs, lines, kAlignCentre);
  return d;
}

void TColumnView::SetGridLines(const std::vector<std::string>& lines, int prefix, int points, bool withOrbs,
                               bool orbTable)
{
  Grid_ = true;
  GridPrefix_ = prefix;
  GridPoints_ = points;
  GridOrbs_ = withOrbs;
  Tree_ = false;
  StoreLines(Lines_, lines);
  Tabs_.Clear();
  TCanvas canvas(*Box_, TCanvas::kMeasureOnly);
  canvas.SetFont(CanvasFontOf(Box_->font()));
  Layout_ = TListLayout();
  Layout_.RowHeight = static_cast<int32_t>(std::lround(1.4 * MeasureTextHeight(canvas, "W")));
  Layout_.LineCount = Lines_.GetCount();
  // Returns before the measuring, which needs at least one aspect column.
  if (lines.empty() || points == 0) {
    GridSize_ = QSize(0, 0);
    Box_->resize(GridSize_);
    return;
  }
  const int d = MeasureStaircaseTabs(canvas, Lines_, Tabs_, prefix, points, withOrbs);
  const int x = Tabs_.Stop(prefix) - 4;
  // The 16 is the left margin of 12 plus the 4 by which the first aspect stop was moved. With x =
  // 100, d = 30 and 5 points the width is 100 + 16 + 136 + 12 = 264, and an orb table adds another
  // 34.
  GridSize_ = QSize(x + 16 + (points - 1) * (d + 4) + (orbTable ? d + 4 : 0) + 12, Lines_.GetCount() * (Layout_.RowHeight + 4) + 24);
  Box_->resize(GridSize_);
  Box_->update();
}

// Fills the caller's tabs for another canvas from the shape that SetGridLines remembered, leaving
// Tabs_ alone. Without a grid they come back empty.
void TColumnView::MeasureGrid(TCanvas& canvas, TTabListe& tabs)
{
  tabs.Clear();
  if (Grid_ && GridPoints_ > 0 && Lines_.GetCount() > 0)
    MeasureStaircaseTabs(canvas, Lines_, tabs, GridPrefix_, GridPoints_, GridOrbs_);
}

void TColumnView::PaintGrid(TCanvas& canvas)
{
  // With the collect flag, frame lines gather in MarkupLineElements while the text is drawn and
  // are painted together after the last row. The collection is shared, hence cleared before and
  // after.
  MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours | kDrawCollectFrameLines;
  if (!MarkupLineElements) MarkupLineElements = std::make_unique<TLineElements>();
  MarkupLineElements->Clear();
  for (int a = 0; a < Lines_.GetCount(); ++a)
    DrawTabbedLine(canvas, 12, a * (Layout_.RowHeight + 4) + 12, Tabs_, ListLineText(Lines_, a));
  // Must match the factor 1.4 that SetGridLines uses for the row height.
  MarkupLineElements->RowFactor = 1.4;
  MarkupLineElements->Draw(canvas, 1);
  MarkupLineElements->Clear();
}

// A grid keeps its size whatever the viewport. A tree is regrouped because its grouping depends on
// the rows per column, while a plain list just flows anew.
void TColumnView::Relayout()
{
  if (Grid_) return;
  if (Tree_) {
    if (!TreeLines_.empty()) LayoutTree();
    return;
  }
  if (Lines_.GetCount() == 0) {
    Box_->resize(0, 0);
    return;
  }
  LayoutListColumns(Lines_, *Box_, *this, Layout_);
  Box_->update();
}

void TColumnView::resizeEvent(QResizeEvent* event)
{
  QScrollArea::resizeEvent(event);
  Relayout();
}
