/*
 * Lays out, paints and prints two pages of the details window, the element tables and the dignity
 * table. For the elements, BuildElements fills the table lines, measures them on the canvas it is
 * given and widens the tab stops; Paint and Print then draw from these stored lines and stops.
 * Screen and printer share that store, so PrintLayout_ holds off screen building and painting
 * while printer measures are in it, and Print clears the flag before the screen is laid out again.
 * The dignity page leaves the layout to its table object and supplies the measuring canvas.
 */
#include "details/table_pages.h"

#include "calc/horoscope.h"
#include "core/canvas.h"
#include "core/frame_lines.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "details/line_views.h"
#include "output/print_server.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The tab list of each table: tables 1 and 2 share list 1.
int ListOf(int table) { return table == 2 ? 1 : table; }

// Measures the rows of the list whose indexes are given into the tabs,
// fills the aligned pieces of exactly these rows and answers the width.
int32_t MeasureRows(TCanvas& canvas, TTabListe& tabs, const std::vector<std::pair<TStringList*, int>>& rows)
{
  // An empty selection answers 0 and leaves the stops untouched, so the width sums of the callers
  // still work.
  TStringList tmp;
  for (const auto& [list, i] : rows) tmp.Add(list->Get(i));
  return tmp.GetCount() ? MeasureColumns(canvas, tabs, tmp) : 0;
}

// Line k of the temporary list goes back to rows[k], so one call can cover rows of several lists,
// as for tables 1 and 2. The stops are read as they stand at the call: tables 3, 4 and 5 therefore
// equalise their columns before it and add the gaps between columns after it.
void FillRows(const TTabListe& tabs, const std::vector<std::pair<TStringList*, int>>& rows)
{
  TStringList tmp;
  for (const auto& [list, i] : rows) tmp.Add(list->Get(i));
  if (tmp.GetCount()) FillAlignWidthsAll(tabs, tmp, kAlignCentre | kAlignRight);
  for (size_t k = 0; k < rows.size(); ++k) rows[k].first->Put(rows[k].second, tmp.Get(static_cast<int>(k)));
}

void CanvasFontFrom(TCanvas& canvas, const QWidget& w) { canvas.SetFont(CanvasFontOf(w.font())); }

}  // namespace

// --- page 5 ------------------------------------------------------------------------------

class TElementBox : public QWidget {
public:
  explicit TElementBox(TElementPage& page) : Page_(page) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    TCanvas canvas(painter);
    CanvasFontFrom(canvas, *this);
    Page_.Paint(canvas);
  }

private:
  TElementPage& Page_;
};

TElementPage::TElementPage(QWidget* parent) : QScrollArea(parent)
{
  Box_ = new TElementBox(*this);
  setWidget(Box_);
  // The box keeps the size BuildElements gives it instead of following the viewport; that size is
  // what the scroll bars go by.
  setWidgetResizable(false);
  Box_->resize(0, 24);
}

const TTabListe& TElementPage::TableTabs(int table) const { return Tabs_[static_cast<size_t>(ListOf(table))]; }

// Measures with the same box font that paintEvent sets, so the stops fit what is drawn later.
void TElementPage::Build()
{
  TCanvas canvas(*Box_, TCanvas::kMeasureOnly);
  CanvasFontFrom(canvas, *Box_);
  BuildElements(canvas, false);
}

void TElementPage::BuildElements(TCanvas& canvas, bool printing)
{
  // A screen build that arrives during printing is dropped, as it would overwrite the printer
  // measures. The flag stays set after a printing build until Print or ClearPrintLayout resets it.
  if (PrintLayout_ && !printing) return;
  if (printing) PrintLayout_ = true;
  // Without a horoscope the previous tables stay where they are; Paint and Print test H_
  // themselves and do not show them.
  if (!H_) return;
  TElem& e = Elem_;
  e.Prepare(*H_);
  Store_.Clear();
  for (TStringList& t : Tables_) t.Clear();
  for (TTabListe& t : Tabs_) t.Clear();
  int32_t page = 0;
  const int32_t W = MeasureTextWidth(canvas, "W");
  const int32_t I = MeasureTextWidth(canvas, "I");
  auto rowsOf = [&](int table, auto get) {
    TStringList& lines = Tables_[static_cast<size_t>(table)];
    for (int r = 1; r <= e.GetRowCount(table); ++r) lines.Add(get(r));
  };
  // Widening stop s makes column s wider and moves the stops behind it along; the sums below count
  // on that.
  auto widen = [](TTabListe& t, std::initializer_list<int> stops, int32_t w) {
    for (int s : stops) t.Widen(s, w);
  };
  auto span = [](const TTabListe& t, int a, int b) { return t.GetSpan(a, b); };
  auto width = [](const TTabListe& t, int i) { return i == 0 ? t.Stop(0) : t.GetSpan(i - 1, i); };
  int32_t x4 = 0, x5 = 0, x3 = 0;

  // Table 4: element bars.
  if (e.GetRowCount(4)) {
    rowsOf(4, [&](int r) { return e.GetElementRow(r); });
    TStringList& lines = Tables_[4];
    TTabListe& t = Tabs_[4];
    std::vector<std::pair<TStringList*, int>> rows;
    // Row 0 takes no part in the measuring, so a long heading cannot widen the columns, but it is
    // aligned with the others further down.
    for (int i = 1; i < lines.GetCount(); ++i) rows.emplace_back(&lines, i);
    const int32_t b = MeasureRows(canvas, t, rows);
    const int32_t c = t.Stop(0), d = width(t, 1), ee = width(t, 2), f = width(t, 3);
    // All four columns of both halves grow to 1.5 times the widest of columns 0 to 3, less 1.
    // Widths 20, 24, 30 and 22 give 45 - 1 = 44, so the columns get 24, 20, 14 and 22 more.
    const int32_t h = static_cast<int32_t>(1.5 * std::max({c, d, ee, f})) - 1;
    if (c < h) widen(t, {0, 4}, h - c);
    if (d < h) widen(t, {1, 5}, h - d);
    if (ee < h) widen(t, {2, 6}, h - ee);
    if (f < h) widen(t, {3, 7}, h - f);
    std::vector<std::pair<TStringList*, int>> all;
    for (int i = 0; i < lines.GetCount(); ++i) all.emplace_back(&lines, i);
    FillRows(t, all);
    widen(t, {0, 1, 2}, I);
    t.Widen(3, 3 * W);
    widen(t, {4, 5, 6, 7}, I);
    page = std::max(page, 3 * W + b + 2 * (4 * h - c - d - ee - f) + 7 * I);
    x4 = t.Stop(3);
  }
  // Table 5: quality bars.
  if (e.GetRowCount(5)) {
    rowsOf(5, [&](int r) { return e.GetQualityRow(r); });
    TStringList& lines = Tables_[5];
    TTabListe& t = Tabs_[5];
    std::vector<std::pair<TStringList*, int>> rows;
    for (int i = 1; i < lines.GetCount(); ++i) rows.emplace_back(&lines, i);
    const int32_t b = MeasureRows(canvas, t, rows);
    const int32_t d = t.Stop(0), ee = width(t, 1), f = width(t, 2);
    // Here the columns only reach the widest of the three: 18, 25 and 21 give 25, so each half
    // grows by 7, 0 and 4.
    const int32_t g = std::max({d, ee, f});
    if (d < g) widen(t, {0, 3}, g - d);
    if (ee < g) widen(t, {1, 4}, g - ee);
    if (f < g) widen(t, {2, 5}, g - f);
    std::vector<std::pair<TStringList*, int>> all;
    for (int i = 0; i < lines.GetCount(); ++i) all.emplace_back(&lines, i);
    FillRows(t, all);
    widen(t, {0, 1}, I);
    t.Widen(2, 2 * W);
    widen(t, {3, 4}, I);
    page = std::max(page, 2 * (3 * g - d - ee - f) + b + 2 * W + 4 * I);
    x5 = t.Stop(2);
  }
  // Tables 1 and 2: the distributions over signs and houses.
  if (e.GetRowCount(1) || e.GetRowCount(2)) {
    // The numbers run crosswise: table 1 takes its rows from distribution 2, table 2 from
    // distribution 1.
    if (e.GetRowCount(1)) rowsOf(1, [&](int r) { return e.GetDistributionRow(2, r); });
    if (e.GetRowCount(2)) rowsOf(2, [&](int r) { return e.GetDistributionRow(1, r); });
    TTabListe& t = Tabs_[1];
    std::vector<std::pair<TStringList*, int>> rows;
    // Both tables are measured together because they share tab list 1. Rows 0 and 2 of each are
    // neither measured nor aligned.
    for (int table : {1, 2})
      for (int i = 0; i < Tables_[static_cast<size_t>(table)].GetCount(); ++i)
        if (i != 0 && i != 2) rows.emplace_back(&Tables_[static_cast<size_t>(table)], i);
    const int32_t b = MeasureRows(canvas, t, rows);
    FillRows(t, rows);
    t.Widen(0, W);
    widen(t, {1, 2}, I);
    t.Widen(3, W);
    widen(t, {4, 5}, I);
    t.Widen(6, W);
    widen(t, {7, 8}, I);
    widen(t, {9, 10, 11}, W);
    const int32_t s1 = span(t, 0, 3), s2 = span(t, 3, 6), s3 = span(t, 6, 9);
    // The three groups of three columns get equal spans by widening the last column of each. Spans
    // of 90, 100 and 84 add 10, 0 and 16, which is the 3 * h - s1 - s2 - s3 in the page width.
    const int32_t h = std::max({s1, s2, s3});
    if (s1 < h) t.Widen(2, h - s1);
    if (s2 < h) t.Widen(5, h - s2);
    if (s3 < h) t.Widen(8, h - s3);
    page = std::max(page, b + 6 * I + 6 * W + 3 * h - s1 - s2 - s3);
  }
  // Table 3: the crosses.
  if (e.GetRowCount(3)) {
    rowsOf(3, [&](int r) { return e.GetCrossRow(r); });
    TStringList& lines = Tables_[3];
    TTabListe& t = Tabs_[3];
    std::vector<std::pair<TStringList*, int>> rows;
    for (int i = 2; i + 1 < lines.GetCount(); ++i) rows.emplace_back(&lines, i);
    const int32_t b = MeasureRows(canvas, t, rows);
    // The mean of two spans is the distance from an outer stop to the middle of the centre column.
    // With stops 0, 2, 3 and 5 at 10, 50, 60 and 110, g is (40 + 50) / 2 = 45 and l is (60 + 50) /
    // 2 = 55. Bringing all four distances to v puts each centre column in the middle of its half.
    const int32_t g = (span(t, 0, 2) + span(t, 0, 3)) / 2, l = (span(t, 2, 5) + span(t, 3, 5)) / 2;
    const int32_t o = (span(t, 7, 9) + span(t, 7, 10)) / 2, u = (span(t, 9, 12) + span(t, 10, 12)) / 2;
    const int32_t v = std::max({g, l, o, u});
    if (v > g) t.Widen(2, v - g);
    if (v > l) t.Widen(4, v - l);
    if (v > o) t.Widen(9, v - o);
    if (v > u) t.Widen(11, v - u);
    std::vector<std::pair<TStringList*, int>> all;
    for (int i = 0; i < lines.GetCount(); ++i) all.emplace_back(&lines, i);
    FillRows(t, all);
    widen(t, {0, 5, 6, 7, 12}, W);
    page = std::max(page, 4 * v + 5 * W + b - g - l - o - u);
    x3 = t.Stop(6);
  }
  // The house halves of the crosses and the bar tables start at one x.
  if (e.CuspsKnown()) {
    const int32_t x = std::max({x4, x5, x3});
    if (e.GetRowCount(3) && x3 < x) Tabs_[3].Widen(6, x - x3);
    if (e.GetRowCount(4) && x4 < x) Tabs_[4].Widen(3, x - x4);
    if (e.GetRowCount(5) && x5 < x) Tabs_[5].Widen(2, x - x5);
  }
  // Same table order as in Paint, so the box height summed from the store fits the lines drawn.
  for (int table : {4, 5, 1, 2, 3})
    for (int i = 0; i < Tables_[static_cast<size_t>(table)].GetCount(); ++i) Store_.Add(Tables_[static_cast<size_t>(table)].Get(i));
  RowHeight_ = static_cast<int>(std::lround(1.4 * MeasureTextHeight(canvas, "W")));
  PageWidth_ = page;
  // Printer units must not reach the box on the screen, so a printing build ends with the stops,
  // row height and page width.
  if (printing) return;
  int height = 24;
  // Each line has its own share of the row height: at 50 percent of 21 pixels a line takes 10.5,
  // rounded to 11. The 24 to start with are the 12 pixel margins above and below.
  for (int i = 0; i < Store_.GetCount(); ++i)
    height += static_cast<int>(std::lround(GetLineHeightPercent(Store_.Get(i)) * RowHeight_ / 100.0));
  if (MarkupLineElements) MarkupLineElements->Clear();
  Box_->resize(page + 12, height);
  Box_->update();
}

void TElementPage::Paint(TCanvas& canvas)
{
  if (PrintLayout_ || !H_) return;
  if (!MarkupLineElements) MarkupLineElements = std::make_unique<TLineElements>();
  MarkupLineElements->Clear();
  // Frame lines are only collected while the text is drawn and then come out in one go, after all
  // rows are placed. The flags and the collector are shared with other markup drawing, so both are
  // emptied again at the end.
  MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours | kDrawCollectFrameLines;
  int y = 12;
  for (int table : {4, 5, 1, 2, 3}) {
    TStringList& lines = Tables_[static_cast<size_t>(table)];
    for (int i = 0; i < lines.GetCount(); ++i) DrawTabbedLineAdvance(canvas, 12, y, TableTabs(table), lines.Get(i), RowHeight_);
  }
  MarkupLineElements->RowFactor = 1.4;
  MarkupLineElements->Draw(canvas, 1);
  MarkupLineElements->Clear();
  MarkupDrawFlags = 0;
}

void TElementPage::Print(TPrintServer& job)
{
  job.PrintHeading(4, "Elemente", 0);
  QApplication::processEvents();
  if (job.Canvas() && H_) {
    // The tables share one font, so their house halves stay in line.
    job.FitListingFont([&] {
      // Runs for each font tried; the stops left by the last run are the ones PrintTable uses
      // below.
      BuildElements(*job.Canvas(), true);
      return PageWidth();
    });
    for (int table : {4, 5, 1, 2, 3}) {
      if (table == 2 && !Elem_.CuspsKnown()) continue;
      if (Tables_[static_cast<size_t>(table)].GetCount()) job.PrintTable(Tables_[static_cast<size_t>(table)], TableTabs(table));
    }
    job.RestoreListingFont();
  }
  QApplication::processEvents();
  // The flag has to fall before Build, which would otherwise return at once and leave printer
  // stops on the screen page.
  PrintLayout_ = false;
  Build();
}

// --- page 6 ------------------------------------------------------------------------------

class TTraditionBox : public QWidget {
public:
  explicit TTraditionBox(TTraditionPage& page) : Page_(page) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (Page_.PrintLayout_ || !Page_.H_) return;
    TCanvas canvas(painter);
    CanvasFontFrom(canvas, *this);
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
    if (Page_.Table_.GetWidth() > 0 || Page_.Table_.Lines().GetCount()) Page_.Table_.PaintOn(canvas, 12, 12);
    MarkupDrawFlags = 0;
  }

private:
  TTraditionPage& Page_;
};

TTraditionPage::TTraditionPage(QWidget* parent) : QScrollArea(parent)
{
  Box_ = new TTraditionBox(*this);
  setWidget(Box_);
  setWidgetResizable(false);
  Box_->resize(0, 24);
}

void TTraditionPage::SetHoroskop(THorBasis* h)
{
  // Page and table each hold the bare pointer, so both change together; the owner passes nullptr
  // before it frees the horoscope.
  H_ = h;
  Table_.SetHoroskop(h);
}

void TTraditionPage::ShowTradition()
{
  if (PrintLayout_) return;
  // The canvas is a member because the table's size calls take no canvas of their own and work
  // with the one set here, also after this method has returned.
  Measure_ = std::make_unique<TCanvas>(*Box_, TCanvas::kMeasureOnly);
  CanvasFontFrom(*Measure_, *Box_);
  Table_.SetHoroskop(H_);
  Table_.SetCanvas(Measure_.get());
  if (!H_) {
    Box_->resize(0, 24);
    return;
  }
  Box_->resize(Table_.GetWidth() + 24, Table_.GetHeight() + 24);
  Box_->update();
}

void TTraditionPage::Print(TPrintServer& job)
{
  job.PrintHeading(16, "Traditionelle Würden", 0);
  QApplication::processEvents();
  if (job.Canvas() && H_) {
    PrintLayout_ = true;
    Table_.GetWidth();
    TTabListe tabs;
    job.FitListingFont([&] {
      // Each font tried needs fresh stops, so those of the previous try are dropped first.
      tabs.Clear();
      MeasureColumnsWide(*job.Canvas(), tabs, Table_.Lines());
      return job.DrawnWidth(Table_.Lines(), tabs);
    });
    job.PrintTable(Table_.Lines(), tabs);
    job.RestoreListingFont();
  }
  QApplication::processEvents();
  // While the flag was set, paintEvent drew only the background, so the box needs a new paint once
  // it is cleared.
  PrintLayout_ = false;
  Box_->update();
}
