#pragma once
// Long lists of markup lines in newspaper columns: the layout record the
// window keeps, the column arithmetic and the one-column drawing of a list
// on a metafile. The widgets that show the columns are in
// core/ui/list_columns_view.h.
//
// A list may begin with header lines ("K" pieces); the first line after them
// may be marked ("k" piece) to head every further column again.

#include <cstdint>

class TCanvas;
class TStringList;
class TTabListe;

struct TListLayout {
  int32_t ColumnWidth = 0;    // set by the window: the width of the widest line
  int32_t RowHeight = 0;      // set by the window
  int32_t RowsPerColumn = 0;
  int32_t LineCount = 0;      // set by the window
  int32_t RowCount = 0;       // rows painted: the lines and the repeated lines
  int32_t ColumnCount = 0;
  int32_t HeaderLineCount = 0;
  int32_t RepeatLine = -1;    // -1 for none
};

// Space around and between the columns, in pixels.
inline constexpr int kListMargin = 12;
inline constexpr int kListColumnGap = 28;

// The header lines and the repeat line of the list.
void FindListHeader(TStringList& lines, TListLayout& layout);
// Columns for the lines when every column after the first begins with the
// repeat line; rows is at least 1.
int32_t ListColumnCount(int32_t lines, int32_t rows, bool repeat);
// Width of the columns side by side.
int32_t ListColumnsWidth(const TListLayout& layout, int32_t columns);
// Rows per column, row count and column count for a view of inner height h;
// false when not one row fits (the list then paints nothing).
bool ComputeListRows(TListLayout& layout, int h);

// Draws every line in one column from (12, 12) and then the frame lines.
void DrawListToMetafile(TStringList& lines, TCanvas& canvas, const TTabListe& tabs, const TListLayout& layout);
