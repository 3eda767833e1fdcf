/*
 * Draws text and shapes on a Qt paint device through a font, pen and brush that are set beforehand
 * and applied at each drawing call. Painter_ points to an own painter, a borrowed one or nothing;
 * without one the drawing calls return at once while measuring still works. Text calls go through
 * Metrics, which resolves the font description into a cached Qt font and leaves it in Current_.
 * Setters that affect the metrics clear Current_, so the next text call resolves again.
 */
#include "core/canvas.h"

#include "core/color_value.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// Round half away from zero, as the old integer scaling of font sizes did.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
  // A zero divisor yields -1 instead of a division by zero.
  if (c == 0) return -1;
  return static_cast<int32_t>(std::lround(static_cast<double>(a) * b / c));
}

QString ToQString(std::string_view text)
{
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::PenStyle QtPenStyle(TPenStyle s)
{
  switch (s) {
  case TPenStyle::Dash: return Qt::DashLine;
  case TPenStyle::Dot: return Qt::DotLine;
  case TPenStyle::DashDot: return Qt::DashDotLine;
  case TPenStyle::DashDotDot: return Qt::DashDotDotLine;
  case TPenStyle::Clear: return Qt::NoPen;
  default: return Qt::SolidLine;
  }
}

void Order(int& a, int& b)
{
  if (a > b) std::swap(a, b);
}

// The extent from a to b (a <= b) less some pixels, at least 0; corners far
// apart on either side of 0 are farther than an integer reaches.
int Extent(int a, int b, int less)
{
  return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(b) - a - less, 0, INT32_MAX));
}

}  // namespace

QColor CanvasColour(int32_t value) { return ColorValueToQColor(value); }

// If begin fails, Painter_ stays null and the canvas can still measure. The device is held by
// pointer and must outlive the canvas.
TCanvas::TCanvas(QPaintDevice& device) : Device_(&device)
{
  OwnPainter_ = std::make_unique<QPainter>();
  if (OwnPainter_->begin(&device)) {
    Painter_ = OwnPainter_.get();
    Painter_->setRenderHint(QPainter::Antialiasing, false);
    Painter_->setRenderHint(QPainter::TextAntialiasing, true);
  }
}

// The painter remains the caller's: it is not ended here, and the changed render hint stays on it.
TCanvas::TCanvas(QPainter& painter) : Device_(painter.device()), Painter_(&painter)
{
  Painter_->setRenderHint(QPainter::Antialiasing, false);
}

TCanvas::TCanvas(const QPaintDevice& device, TMeasureOnly) : Device_(&device) {}

TCanvas::~TCanvas()
{
  if (OwnPainter_ && OwnPainter_->isActive()) OwnPainter_->end();
}

int TCanvas::PixelsPerInch() const
{
  const int dpi = Device_ ? Device_->logicalDpiY() : 96;
  return dpi > 0 ? dpi : 96;
}

// Drops just the pointer. The resolved fonts stay in Resolved_, so going back to an earlier font
// finds its metrics and text widths again.
void TCanvas::FontChanged() { Current_ = nullptr; }

void TCanvas::SetFont(const TCanvasFont& font)
{
  if (font == Font_) return;
  // Colour and escapement do not affect the metrics, so a change in those alone keeps the resolved
  // font.
  const bool same = font.Name == Font_.Name && font.Height == Font_.Height &&
                    font.Style == Font_.Style && font.Width == Font_.Width;
  Font_ = font;
  if (!same) FontChanged();
}

void TCanvas::SetFontName(std::string_view name)
{
  if (Font_.Name == name) return;
  Font_.Name = std::string(name);
  FontChanged();
}

void TCanvas::SetFontHeight(int32_t height)
{
  if (Font_.Height == height) return;
  Font_.Height = height;
  FontChanged();
}

int32_t TCanvas::FontSize() const { return -MulDiv(Font_.Height, 72, PixelsPerInch()); }

// A size in points is stored as a negative height in pixels. At 96 dpi, 10 points give 13.33,
// stored as -13; FontSize turns this into 9.75 and rounds back to 10.
void TCanvas::SetFontSize(int32_t points) { SetFontHeight(-MulDiv(points, PixelsPerInch(), 72)); }

void TCanvas::SetFontStyle(uint8_t style)
{
  if (Font_.Style == style) return;
  Font_.Style = style;
  FontChanged();
}

void TCanvas::SetFontColour(int32_t colour) { Font_.Colour = colour; }

void TCanvas::SetFontWidth(int32_t width)
{
  if (Font_.Width == width) return;
  Font_.Width = width;
  FontChanged();
}

void TCanvas::SetFontEscapement(int32_t tenths) { Font_.Escapement = tenths; }

// Metrics is called for its side effect: it makes Current_ valid before it is read.
const QFont& TCanvas::QtFont() const { return Metrics(), Current_->Font; }

const QFontMetricsF& TCanvas::Metrics() const
{
  if (Current_) return Current_->Metrics;
  for (const TResolvedFont& r : Resolved_)
    if (r.Height == Font_.Height && r.Style == Font_.Style && r.Width == Font_.Width && r.Name == Font_.Name) {
      Current_ = &r;
      return r.Metrics;
    }
  QFont f(QString::fromStdString(Font_.Name));
  // Runs are drawn one call each and measured alone: kerning across calls
  // would make a line's width depend on where its runs break.
  f.setKerning(false);
  int32_t px = 0;
  if (Font_.Height < 0) {
    // A negative height is the em size itself in pixels.
    px = -Font_.Height;
  } else if (Font_.Height > 0) {
    // A cell height: scale the em so that ascent + descent come out as asked.
    QFont probe = f;
    // Measured at 100 pixels and scaled down: if the probe's cell is 116 high, a wanted height of
    // 20 gives an em of 17.
    probe.setPixelSize(100);
    const double cell = QFontMetricsF(probe, Device_).height();
    px = cell > 0 ? static_cast<int32_t>(std::lround(Font_.Height * 100.0 / cell)) : Font_.Height;
  } else {
    // Height 0 means 10 points, which is 13 pixels at 96 dpi.
    px = MulDiv(10, PixelsPerInch(), 72);
  }
  f.setPixelSize(std::max(1, px));
  f.setBold(Font_.Style & kFontBold);
  f.setItalic(Font_.Style & kFontItalic);
  f.setUnderline(Font_.Style & kFontUnderline);
  f.setStrikeOut(Font_.Style & kFontStrikeOut);
  if (Font_.Width > 0) {
    // The average is measured before stretching, so the ratio is the percentage wanted: an average
    // of 8 and a width of 6 give 75.
    const double average = QFontMetricsF(f, Device_).averageCharWidth();
    if (average > 0)
      f.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * Font_.Width / average)), 1, 4000));
  }
  // Entries are never moved once a pointer to them is out: keep room.
  if (Resolved_.size() == Resolved_.capacity()) {
    // Current_ is null at this point, so clearing leaves it no stale target. References that
    // Metrics or QtFont returned earlier do end here, so callers should not hold them across a
    // font change.
    if (Resolved_.size() >= 64) Resolved_.clear();
    Resolved_.reserve(64);
  }
  Resolved_.push_back({Font_.Name, Font_.Height, Font_.Style, Font_.Width, f, QFontMetricsF(f, Device_), {}});
  Current_ = &Resolved_.back();
  return Current_->Metrics;
}

int TCanvas::TextWidth(std::string_view text) const
{
  if (text.empty()) return 0;
  Metrics();
  auto& widths = Current_->Widths;
  // The limit counts UTF-8 bytes, not characters. Longer texts are measured each time, which keeps
  // the table to short runs.
  const bool cache = text.size() <= 32;
  if (cache) {
    if (auto it = widths.find(std::string(text)); it != widths.end()) return it->second;
  }
  const int w = static_cast<int>(std::lround(Current_->Metrics.horizontalAdvance(ToQString(text))));
  if (cache) {
    if (widths.size() > 4096) widths.clear();
    widths.emplace(text, w);
  }
  return w;
}

int TCanvas::Ascent() const { return static_cast<int>(std::lround(Metrics().ascent())); }

int TCanvas::Descent() const { return static_cast<int>(std::lround(Metrics().descent())); }

// Adds the two rounded parts so that the height agrees with the baseline TextOut uses: 12.4 and
// 3.4 give 15, where rounding their sum would give 16.
int TCanvas::TextHeight(std::string_view) const { return Ascent() + Descent(); }

void TCanvas::SetTextAlign(THorzAlign horizontal, TVertAlign vertical)
{
  HorzAlign_ = horizontal;
  VertAlign_ = vertical;
}

// Gives the shift from the reference point to the top left corner of the text. Centring divides
// whole numbers, so a width of 15 moves the text left by 7.
QPointF TCanvas::AlignOffset(std::string_view text) const
{
  double dx = 0, dy = 0;
  if (HorzAlign_ == THorzAlign::Centre) dx = -TextWidth(text) / 2;
  if (HorzAlign_ == THorzAlign::Right) dx = -TextWidth(text);
  if (VertAlign_ == TVertAlign::Baseline) dy = -Ascent();
  if (VertAlign_ == TVertAlign::Bottom) dy = -TextHeight(text);
  return {dx, dy};
}

void TCanvas::TextOut(int x, int y, std::string_view text)
{
  if (!Painter_ || text.empty()) return;
  Painter_->setFont(QtFont());
  Painter_->setPen(CanvasColour(Font_.Colour));
  // Qt places text by its baseline, so the ascent is added to the top edge. With baseline
  // alignment the two cancel out and y is the baseline itself.
  const QPointF offset = AlignOffset(text) + QPointF(0, Ascent());
  if (Font_.Escapement == 0) {
    Painter_->drawText(QPointF(x, y) + offset, ToQString(text));
    return;
  }
  Painter_->save();
  Painter_->translate(x, y);
  // Escapement counts tenths of a degree counter-clockwise, while Qt turns clockwise, hence the
  // sign: 900 makes text run upward. The offset is applied after the rotation, so the alignment
  // turns with the text.
  Painter_->rotate(-Font_.Escapement / 10.0);
  Painter_->drawText(offset, ToQString(text));
  Painter_->restore();
}

// Runs before each outline because TextOut sets the painter's pen to the font colour. Widths below
// 1 are drawn as 1. Painter_ must not be null, which the callers check.
void TCanvas::ApplyPen()
{
  QPen pen(CanvasColour(Pen_.Colour));
  pen.setStyle(QtPenStyle(Pen_.Style));
  if (Pen_.Width > 1) {
    pen.setWidth(Pen_.Width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  } else {
    pen.setWidth(1);
  }
  Painter_->setPen(pen);
}

void TCanvas::ApplyBrush()
{
  if (Brush_.Style == TBrushStyle::Clear)
    Painter_->setBrush(Qt::NoBrush);
  else
    Painter_->setBrush(CanvasColour(Brush_.Colour));
}

void TCanvas::Line(int x1, int y1, int x2, int y2)
{
  if (!Painter_) return;
  ApplyPen();
  Painter_->drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

void TCanvas::Polyline(const QPolygon& points)
{
  if (!Painter_ || points.size() < 2) return;
  ApplyPen();
  Painter_->drawPolyline(points);
}

void TCanvas::Polygon(const QPolygon& points)
{
  if (!Painter_ || points.size() < 2) return;
  ApplyPen();
  ApplyBrush();
  Painter_->drawPolygon(points);
}

// The right and bottom edges are excluded: from 10 to 20 fills pixels 10 to 19. The corners may
// come in either order.
void TCanvas::FillRect(int x1, int y1, int x2, int y2)
{
  if (!Painter_ || Brush_.Style == TBrushStyle::Clear) return;
  Order(x1, x2);
  Order(y1, y2);
  if (x2 > x1 && y2 > y1) Painter_->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), CanvasColour(Brush_.Colour));
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
  if (!Painter_) return;
  Order(x1, x2);
  Order(y1, y2);
  FillRect(x1, y1, x2, y2);
  // The fill is already done here, so a clear pen leaves a plain filled area.
  if (Pen_.Style == TPenStyle::Clear || x2 - x1 < 1 || y2 - y1 < 1) return;
  ApplyPen();
  Painter_->setBrush(Qt::NoBrush);
  // Qt's outline of a w-wide rectangle covers w + 1 pixels.
  Painter_->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
  if (!Painter_) return;
  Order(x1, x2);
  Order(y1, y2);
  ApplyPen();
  ApplyBrush();
  Painter_->drawEllipse(QRect(x1, y1, Extent(x1, x2, 1), Extent(y1, y2, 1)));
}

// The start and end points need not lie on the curve; only their direction from the centre of the
// box is used.
void TCanvas::Arc(int x1, int y1, int x2, int y2, int xStart, int yStart, int xEnd, int yEnd)
{
  if (!Painter_) return;
  Order(x1, x2);
  Order(y1, y2);
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  // Angles as the eye sees them: counter-clockwise with y downward.
  const double a1 = std::atan2(cy - yStart, xStart - cx) * 180.0 / std::numbers::pi;
  const double a2 = std::atan2(cy - yEnd, xEnd - cx) * 180.0 / std::numbers::pi;
  // Adding 720 keeps the dividend positive, since the angles differ by at most 360. From the top
  // (90) to the right (0) this gives 270, the way round through left and bottom.
  double span = std::fmod(a2 - a1 + 720.0, 360.0);
  // Equal directions give a full turn, not an empty arc.
  if (span <= 0) span = 360.0;
  ApplyPen();
  Painter_->setBrush(Qt::NoBrush);
  // Qt takes angles in sixteenths of a degree, so a span of 270 is passed as 4320.
  Painter_->drawArc(QRect(x1, y1, Extent(x1, x2, 1), Extent(y1, y2, 1)),
                    static_cast<int>(std::lround(a1 * 16)), static_cast<int>(std::lround(span * 16)));
}
