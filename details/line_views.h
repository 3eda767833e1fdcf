#pragma once
// The two kinds of views the details pages draw their markup lines on: a
// list of lines one below the other (with block tab lists for lines that
// start with a block byte), and newspaper columns in a scroll box.

#include "core/canvas.h"
#include "core/list_columns.h"
#include "core/string_lists.h"
#include "core/tab_list.h"

#include <QScrollArea>
#include <QWidget>

#include <array>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

// A canvas font for a widget's font.
TCanvasFont CanvasFontOf(const QFont& font);

// Lines one below the other at x = 12 in the page's tab list; a line whose
// first byte is 1..5 takes the block tab list of that number without that
// byte, "-" draws a double rule under the line above it, and other lines
// draw as plain markup. Optional selection of one row and two columns.
class TLineListView : public QScrollArea {
public:
  explicit TLineListView(QWidget* parent = nullptr);
  void SetLines(std::vector<std::string> lines, bool blocks);
  const std::vector<std::string>& Lines() const { return Lines_; }
  void SetTwoColumns(bool on);
  bool TwoColumns() const { return TwoColumns_; }
  void SetCurrentRow(int row);
  int CurrentRow() const { return Current_; }
  void SetTopRow(int row);
  int TopRow() const;
  int RowHeight() const { return RowHeight_; }
  const TTabListe& Tabs() const { return Tabs_; }
  const TTabListe& BlockTabs(int block) const { return Blocks_[static_cast<size_t>(block)]; }
  // Where a line stands in the view's canvas (the row's rectangle).
  QRect RowRect(int row) const;

private:
  friend class TLineListBox;
  void Relayout();
  void PaintLines(QPainter& painter, const QRect& area);

  QWidget* Box_ = nullptr;
  std::vector<std::string> Lines_;
  bool Blocks_On_ = false;
  bool TwoColumns_ = false;
  int Current_ = -1;
  int RowHeight_ = 16;
  int ColumnWidth_ = 0;
  TTabListe Tabs_;
  std::array<TTabListe, 6> Blocks_;
};

// The aspect staircase's stops on a canvas: the cells measured, then every
// point column as wide as the widest aspect cell; returns that width.
int MeasureStaircaseTabs(TCanvas& canvas, TStringList& lines, TTabListe& tabs, int prefix, int points, bool withOrbs);

// Newspaper columns of the line store with the page tab list.
class TColumnView : public QScrollArea {
public:
  explicit TColumnView(QWidget* parent = nullptr);
  // Measures the lines (narrow), sets the row height from factor x the
  // height of "W", and lays the columns out.
  // Lines that end in a tab: the last stop is the column width and goes,
  // with the closing tabs.
  void SetLines(const std::vector<std::string>& lines, double rowFactor, bool narrow = true,
                bool closingTab = false);
  // The aspect staircase: one column of the lines, the point columns made
  // equal; prefix is the number of cells between the symbol and the first
  // aspect column (1 with the positions, else 0).
  void SetGridLines(const std::vector<std::string>& lines, int prefix, int points, bool withOrbs,
                    bool orbTable = false);
  bool IsGrid() const { return Grid_; }
  // The staircase's stops measured on another canvas (the printer's).
  void MeasureGrid(TCanvas& canvas, TTabListe& tabs);
  // The half-sum tree: equal branch columns, stems and branches, and each
  // point's group kept within one column where it fits.
  void SetTreeLines(std::vector<std::string> lines);
  TMegaStringList& Lines() { return Lines_; }
  TTabListe& Tabs() { return Tabs_; }
  TListLayout& Layout() { return Layout_; }
  QWidget* PaintBox() const { return Box_; }
  void Relayout();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  friend class TColumnBox;
  void PaintGrid(TCanvas& canvas);

  QWidget* Box_ = nullptr;
  TMegaStringList Lines_;
  TTabListe Tabs_;
  TListLayout Layout_;
  void LayoutTree();

  bool Grid_ = false;
  int GridPrefix_ = 0;
  int GridPoints_ = 0;
  bool GridOrbs_ = false;
  bool Tree_ = false;
  std::vector<std::string> TreeLines_;
  QSize GridSize_;
};
