#pragma once
// A long list of markup lines shown in newspaper columns: a paint box (any
// widget) inside a scroll box, as high as the view and as wide as the
// columns need.

#include "core/list_columns.h"

class QScrollArea;
class QWidget;
class TCanvas;
class TStringList;
class TTabListe;

// Sets the rows per column, the row and column counts and the repeat line of
// the layout from the scroll box's height, and sizes the paint box. The
// window sets the column width, row height and line count first.
void LayoutListColumns(TStringList& lines, QWidget& paintBox, QScrollArea& scrollBox, TListLayout& layout);
// Paints the columns on the paint box's canvas (from its paint event), with
// separators between the columns and each column's frame lines; columns
// outside the scrolled view are passed over.
void PaintListColumns(TStringList& lines, QWidget& paintBox, QScrollArea& scrollBox, const TListLayout& layout,
                      const TTabListe& tabs, TCanvas& canvas);
