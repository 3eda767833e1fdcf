/*
 * Splits a long list of lines into side-by-side columns that scroll sideways. LayoutListColumns
 * must run first: it fills the layout and sizes the paint box, and PaintListColumns then reads
 * both without changing them. The two share the global MarkupLineElements, which is drawn and
 * emptied at each column change so that one column's elements do not mix with the next one's.
 */
#include "core/ui/list_columns_view.h"

#include "core/canvas.h"
#include "core/frame_lines.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/string_lists.h"
#include "core/tab_list.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {

int InnerHeight(const QScrollArea& box) { return box.height() - 2 * box.frameWidth(); }
int InnerWidth(const QScrollArea& box) { return box.width() - 2 * box.frameWidth(); }

// RowFactor is the row height in units of the text height: rows of 18 over a text height of 15
// give 1.2. A measured height of 0 gives 0 instead of a division by zero.
void FinishColumn(TCanvas& canvas, const TListLayout& layout)
{
  const int32_t h = MeasureTextHeight(canvas, "W");
  MarkupLineElements->RowFactor = h > 0 ? static_cast<double>(layout.RowHeight) / h : 0;
  MarkupLineElements->Draw(canvas, 1);
  MarkupLineElements->Clear();
}

}  // namespace

void LayoutListColumns(TStringList& lines, QWidget& paintBox, QScrollArea& scrollBox, TListLayout& layout)
{
  if (layout.RowHeight == 0 || lines.GetCount() == 0) return;
  FindListHeader(lines, layout);
  int h = InnerHeight(scrollBox);
  if (!ComputeListRows(layout, h)) {
    paintBox.resize(paintBox.width(), h - 6);
    return;
  }
  int width = ListColumnsWidth(layout, layout.ColumnCount);
  if (InnerWidth(scrollBox) < width) {
    // A horizontal scroll bar will take room below the columns.
    h -= scrollBox.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &scrollBox);
    if (!ComputeListRows(layout, h)) {
      paintBox.resize(paintBox.width(), h - 6);
      return;
    }
    // Shorter columns can mean more of them, so the width from the first pass no longer holds.
    width = ListColumnsWidth(layout, layout.ColumnCount);
    if (layout.ColumnWidth != 0) scrollBox.horizontalScrollBar()->setSingleStep(layout.ColumnWidth / 2);
  }
  paintBox.resize(width, h - 6);
  if (MarkupLineElements) MarkupLineElements->Clear();
}

void PaintListColumns(TStringList& lines, QWidget& paintBox, QScrollArea& scrollBox, const TListLayout& layout,
                      const TTabListe& tabs, TCanvas& canvas)
{
  MarkupDrawFlags = 15;
  if (!MarkupLineElements) MarkupLineElements = std::make_unique<TLineElements>();
  MarkupLineElements->Clear();
  const int rows = layout.RowsPerColumn;
  // With one row per column the repeated line would fill every later column and n would stop
  // advancing.
  const bool repeat = layout.RepeatLine >= 0 && rows >= 2;
  // Columns beyond the view are left out while the view scrolls sideways.
  const bool scrolled = paintBox.width() > InnerWidth(scrollBox);
  const int scrollPos = scrollBox.horizontalScrollBar()->value();
  // Starting at rows makes the first pass open column 0.
  int r = rows;
  int c = -1;
  int n = 0;
  int x = 0;
  for (int row = 0; rows > 0 && row < layout.RowCount; ++row) {
    int line;
    if (r >= rows) {
      r = 0;
      ++c;
      x = (layout.ColumnWidth + kListColumnGap) * c + kListMargin;
      if (c > 0) DrawFrameLine(canvas, x - 14, kListMargin, x - 14, paintBox.height() - kListMargin, 4);
      line = c > 0 && repeat ? layout.RepeatLine : n++;
      FinishColumn(canvas, layout);
    } else {
      line = n++;
    }
    const bool visible = !scrolled || (x <= scrollPos + scrollBox.width() &&
                                       x >= scrollPos - layout.ColumnWidth - 50);
    // n has already moved past a skipped line, so columns out of view do not shift the text of
    // those in view.
    if (line < lines.GetCount() && visible)
      DrawTabbedText(canvas, x, r * layout.RowHeight + kListMargin, tabs, ListLineText(lines, line));
    ++r;
  }
  // The last column's bars are drawn while the colour flags still hold, as
  // those of the columns before it are.
  FinishColumn(canvas, layout);
  MarkupDrawFlags = 0;
}
