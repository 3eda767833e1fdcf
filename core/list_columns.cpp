#include "core/list_columns.h"

#include "core/frame_lines.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/string_lists.h"
#include "core/tab_list.h"

#include <algorithm>

namespace {

bool BeginsWithMark(const std::string& line, char kind)
{
  return line.size() >= 4 && static_cast<uint8_t>(line[0]) == kMarkupPiece && line[1] == kind && line[2] == 1 &&
         line[3] == 0;
}

}  // namespace

void FindListHeader(TStringList& lines, TListLayout& layout)
{
  layout.HeaderLineCount = 0;
  layout.RepeatLine = -1;
  const int n = lines.GetCount();
  int i = 0;
  while (i < n && BeginsWithMark(ListLineText(lines, i), kPieceHeader)) ++i;
  if (i >= n) return;
  layout.HeaderLineCount = i;
  if (BeginsWithMark(ListLineText(lines, i), kPieceRepeatLine)) layout.RepeatLine = i;
}

int32_t ListColumnCount(int32_t lines, int32_t rows, bool repeat)
{
  if (rows < 1 || lines <= 0) return 0;
  if (!repeat || rows < 2 || lines <= rows) return (lines + rows - 1) / rows;
  // The first column holds rows lines, every further one the repeat line
  // and rows - 1 lines.
  return 1 + (lines - rows + rows - 2) / (rows - 1);
}

int32_t ListColumnsWidth(const TListLayout& layout, int32_t columns)
{
  return columns * (layout.ColumnWidth + kListColumnGap) - 4;
}

bool ComputeListRows(TListLayout& layout, int h)
{
  layout.RowsPerColumn = layout.RowHeight > 0 ? std::max(0, (h - 24) / layout.RowHeight) : 0;
  if (layout.RowsPerColumn == 0) {
    layout.RowCount = 0;
    layout.ColumnCount = 0;
    return false;
  }
  // With one row a column has no room below its repeat line.
  const bool repeat = layout.RepeatLine >= 0 && layout.RowsPerColumn >= 2;
  layout.ColumnCount = ListColumnCount(layout.LineCount, layout.RowsPerColumn, repeat);
  layout.RowCount = layout.LineCount + (repeat && layout.ColumnCount > 1 ? layout.ColumnCount - 1 : 0);
  return true;
}

void DrawListToMetafile(TStringList& lines, TCanvas& canvas, const TTabListe& tabs, const TListLayout& layout)
{
  MarkupDrawFlags = !MarkupLineElements || MarkupLineElements->Count() == 0 ? 15 : 7;
  for (int i = 0; i < layout.LineCount && i < lines.GetCount(); ++i)
    DrawTabbedText(canvas, kListMargin, i * layout.RowHeight + kListMargin, tabs, ListLineText(lines, i));
  MarkupDrawFlags = 0;
  if (MarkupLineElements) {
    const int32_t h = MeasureTextHeight(canvas, "W");
    MarkupLineElements->RowFactor = h > 0 ? static_cast<double>(layout.RowHeight) / h : 0;
    MarkupLineElements->Draw(canvas, 1);
  }
}
