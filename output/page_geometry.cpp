/*
 * Turns the paper size a printer reports into a page frame in printer pixels, and draws header,
 * footer, borders and the product mark on the page. ReadPageMetrics comes first, then
 * ApplyPageOrientation, then ComputePageFrame, as each builds on the metrics the step before left
 * behind. The margins are fetched from the page settings whenever a frame is computed, so a
 * changed margin shows only in frames computed after it.
 */
#include "output/page_geometry.h"

#include "chart/my_canvas.h"
#include "core/canvas.h"
#include "core/data_dirs.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_main.h"
#include "formula/placeholders.h"

#include <QPainter>
#include <QPrinter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kHalfPageFactor = 0.7071067;
constexpr double kDefaultMargins[7] = {1.5, 2, 2.5, 2.5, 1.25, 1.25, 2};

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

const TPageSettings& DefaultPageSettings()
{
  static const TPageSettings defaults = [] {
    TPageSettings s;
    s.Orientation = 1;
    s.MapOrientation = 2;
    s.TimeGraphOrientation = 2;
    std::copy(std::begin(kDefaultMargins), std::end(kDefaultMargins), s.Margins.begin());
    s.ColourPrint = true;
    s.NoteWithChart = true;
    s.HeaderBox = true;
    s.TextLine = true;
    s.PositionBox = 1;
    s.FontName = "Arial";
    s.FontSize = 10;
    return s;
  }();
  return defaults;
}

}  // namespace

const TPageSettings& PageSettings()
{
  if (CParameter* p = Parameter()) return p->Main.Page;
  return DefaultPageSettings();
}

int CurrentPageMode()
{
  const int mode = PageSettings().Orientation;
  return mode >= 1 && mode <= 3 ? mode : 1;
}

// The index must lie in 0..6, as it goes straight into both arrays. NaN, infinity and negative
// numbers give way to the default; 0 is kept.
double PageMargin(int index)
{
  const double v = PageSettings().Margins[static_cast<size_t>(index)];
  return std::isfinite(v) && v >= 0 ? v : kDefaultMargins[index];
}

void ReadPageMetrics(const QPrinter& printer, PageMetrics& metrics)
{
  metrics.Swapped = false;
  const int res = printer.resolution();
  const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
  const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
  const int horzRes = std::max(1, printer.width());
  const int vertRes = std::max(1, printer.height());
  // The printable area in millimetres as the device reports it; with none,
  // the resolution stands in.
  double horzSize = printer.widthMM();
  double vertSize = printer.heightMM();
  if (horzSize <= 0 || vertSize <= 0) {
    horzSize = horzRes * 25.4 / std::max(1, res);
    vertSize = vertRes * 25.4 / std::max(1, res);
  }
  // Centimetres per pixel, averaged over both axes so that one factor serves widths and heights;
  // the 10 turns millimetres into centimetres. 210 x 297 mm at 4960 x 7016 pixels gives 507 /
  // 11976 / 10 = 0.00423, or about 236 pixels per centimetre.
  const double scale = (horzSize + vertSize) / (horzRes + vertRes) / 10;
  const int offsetX = page.left() - paper.left();
  const int offsetY = page.top() - paper.top();
  metrics.PaperWidth = paper.width() * scale;
  metrics.PaperHeight = paper.height() * scale;
  metrics.LeftOffset = offsetX * scale;
  metrics.TopOffset = offsetY * scale;
  // The far strips are what remains of the paper after the near strip and the printable pixels:
  // 5000 - 100 - 4800 leaves 100.
  metrics.RightOffset = (paper.width() - offsetX - horzRes) * scale;
  metrics.BottomOffset = (paper.height() - offsetY - vertRes) * scale;
  metrics.UnitsPerCm = 1 / scale;
}

void ApplyPageOrientation(const QPrinter& printer, PageMetrics& metrics, int pageMode)
{
  // Starts again from the printer's own orientation, so that a second call with another mode does
  // not build on an earlier swap. Square paper meets neither condition below and stays as it is.
  if (metrics.Swapped) ReadPageMetrics(printer, metrics);
  if ((metrics.PaperWidth > metrics.PaperHeight && pageMode == 1) ||
      (metrics.PaperWidth < metrics.PaperHeight && pageMode != 1)) {
    metrics.Swapped = true;
    std::swap(metrics.PaperWidth, metrics.PaperHeight);
    std::swap(metrics.LeftOffset, metrics.TopOffset);
    std::swap(metrics.RightOffset, metrics.BottomOffset);
  }
}

void ComputePageFrame(int part, const PageMetrics& metrics, PageFrame& frame, int pageMode)
{
  const double d = metrics.UnitsPerCm;
  frame.PaperWidth = Round(metrics.PaperWidth * d);
  frame.PaperHeight = Round(metrics.PaperHeight * d);
  const int oL = Round(metrics.LeftOffset * d);
  const int oT = Round(metrics.TopOffset * d);
  // Margins count from the paper's edge, the frame from the printable area, hence the strip is
  // taken off. At 236 pixels per centimetre a margin of 2.5 and a strip of 0.5 give 590 - 118 =
  // 472; a margin narrower than the strip gives a negative edge.
  frame.Left = Round(d * PageMargin(2)) - oL;
  frame.Top = Round(d * PageMargin(0)) - oT;
  frame.Right = Round(frame.PaperWidth - d * PageMargin(3)) - oL;
  frame.Bottom = Round(frame.PaperHeight - d * PageMargin(1)) - oT;
  frame.HeaderLine = Round(d * PageMargin(4)) - oT;
  frame.FooterLine = frame.PaperHeight - Round(d * PageMargin(5)) - oT;
  if (pageMode == 3) {
    const double gap = d * PageMargin(6);
    // Both halves work from the full frame: edges 0 and 1000 with a gap of 100 end the left column
    // at 450 and start the right one at 550.
    if (part == 1) frame.Right = frame.Left + Round((frame.Right - frame.Left - gap) / 2);
    else if (part == 2) frame.Left = frame.Left + Round((gap + frame.Right - frame.Left) / 2);
  }
}

std::string CutAtTab(std::string& text)
{
  const size_t tab = text.find('\t');
  // Without a tab the length is npos, so the whole text is returned and the rest becomes empty;
  // further calls then return empty pieces.
  std::string piece = text.substr(0, tab);
  text = tab == std::string::npos ? std::string() : text.substr(tab + 1);
  return piece;
}

void DrawTemplateLine(TCanvas& canvas, int left, int right, int y, const std::string& expanded)
{
  std::string rest = expanded;
  std::replace(rest.begin(), rest.end(), '\\', ' ');
  // Clamped before the cast, since a negative width would wrap: -5 would become 65531.
  const uint16_t width = static_cast<uint16_t>(std::clamp(right - left, 0, 65535));
  const std::string first = CutAtTab(rest);
  if (!first.empty()) DrawMarkupText(canvas, left, y, first);
  const std::string second = CutAtTab(rest);
  if (!second.empty()) DrawMarkupText(canvas, left, y, MakeMarkupTag(kPieceCentre, PrefixWidth(width, second)));
  // The pieces all start at the left edge; the width inside the tag places the centred and right
  // ones. Text after a third tab is dropped.
  const std::string third = CutAtTab(rest);
  if (!third.empty()) DrawMarkupText(canvas, left, y, MakeMarkupTag(kPieceRight, PrefixWidth(width, third)));
}

void DrawHeaderFooter(TCanvas& canvas, const PageFrame& frame, THorBasis0* first, THorBasis0* second,
                      THorBasis0* third)
{
  const TPageSettings& s = PageSettings();
  canvas.SetFontName(s.FontName.empty() ? std::string("Arial") : s.FontName);
  // A size in points, as every run of the markup is drawn after its first
  // change of style: the pieces of one line print alike, on half pages too.
  canvas.SetFontSize(s.FontSize > 0 ? s.FontSize : 10);
  canvas.SetFontStyle(0);
  if (!s.Header.empty())
    DrawTemplateLine(canvas, frame.Left, frame.Right, frame.HeaderLine,
                     ExpandHoroscopePlaceholders(s.Header, first, second, third));
  if (!s.Footer.empty())
    DrawTemplateLine(canvas, frame.Left, frame.Right, frame.FooterLine - canvas.TextHeight("W"),
                     ExpandHoroscopePlaceholders(s.Footer, first, second, third));
  canvas.SetPen({0, canvas.Pen().Width, TPenStyle::Solid});
}

void SetPageFontSize(TCanvas& canvas, int size, double factor, int pageMode)
{
  if (factor == 0) factor = kHalfPageFactor;
  // MulDiv rounds.
  int h = static_cast<int>(std::nearbyint(static_cast<double>(size) * canvas.PixelsPerInch() / 72.0));
  // 10 points at 600 pixels per inch are 83 pixels, and 59 on a half page with the default factor.
  if (pageMode == 3) h = Round(h * factor);
  canvas.SetFontHeight(std::max(1, h));
}

void DrawLine(TCanvas& canvas, int x1, int y1, int x2, int y2) { canvas.Line(x1, y1, x2, y2); }

void DrawBoxSides(TCanvas& canvas, int left, int top, int right, int bottom, int sides)
{
  if (sides & 1) canvas.Line(left, top, right, top);
  if (sides & 2) canvas.Line(left, top, left, bottom);
  if (sides & 4) canvas.Line(left, bottom, right, bottom);
  if (sides & 8) canvas.Line(right, top, right, bottom);
}

void DrawPageBorder(TMyCanvas& canvas, PageFrame& frame, int gap, int border)
{
  canvas.SetPen(0, 1);
  TCanvas& c = canvas.Canvas();
  const TCanvasBrush brush = c.Brush();
  // A clear brush keeps the rectangles from painting over what they enclose. The caller's brush is
  // put back at the end, the pen is not.
  c.SetBrushStyle(TBrushStyle::Clear);
  if (border >= 1) c.Rectangle(frame.Left, frame.Top, frame.Right, frame.Bottom);
  if (border >= 2) {
    frame.Left += gap;
    frame.Top += gap;
    frame.Right -= gap;
    frame.Bottom -= gap;
    c.Rectangle(frame.Left, frame.Top, frame.Right, frame.Bottom);
  }
  c.SetBrush(brush);
}

void FitFontToHeight(TCanvas& canvas, int target)
{
  // Shrinks first, then grows to the first height that reaches the target, so the text may end
  // slightly taller than asked. The limits 4 and 20000 end the search when the target is out of
  // reach.
  while (target < canvas.TextHeight("W") && canvas.FontHeight() > 4)
    canvas.SetFontHeight(std::abs(canvas.FontHeight()) - 1);
  while (canvas.TextHeight("W") < target && std::abs(canvas.FontHeight()) < 20000)
    canvas.SetFontHeight(std::abs(canvas.FontHeight()) + 1);
}

void DrawTrademarkBox(TCanvas& canvas, int left, int top, int right, int bottom)
{
  if (QPainter* painter = canvas.Painter()) {
    QSvgRenderer logo(QString::fromStdString(FindResourceFile("logo.svg")));
    if (logo.isValid()) logo.render(painter, QRectF(QPointF(left, top), QPointF(right, bottom)));
  }
  const int w = right - left;
  FitFontToHeight(canvas, Round(w / 3.0));
  // The result is taken as the word's width in the font just fitted, so this call must follow the
  // fitting and precede the drawing that ends at the box.
  const int word = DrawMarkupText(canvas, -1, -1, "DALVOS");
  DrawMarkupText(canvas, left - word, top, "DALVOS");
  const int e = Round(w / 7.5);
  FitFontToHeight(canvas, e);
  canvas.TextOut(right - e, top, "\u00AE");
}
