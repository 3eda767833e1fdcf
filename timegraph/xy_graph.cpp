/*
 * Paints a time-line graph with QPainter and turns mouse input into a cursor position or new axis
 * ranges. MappingFor derives the pixel mapping from the axes and margins, and painting, cursor and
 * zoom all go through it, so they agree on where a value lies. Render draws into whatever painter
 * and area it is given, while paintEvent adds the cursor and zoom rectangle for the widget alone.
 * Owners fill the series with plotting switched off, then call SetPlotting(true), which fires the
 * rescale callbacks and requests a repaint.
 */
#include "timegraph/xy_graph.h"

#include "core/format.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

Qt::PenStyle PenStyleOf(int style)
{
  switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

QPen PenOf(int32_t colour, int width, int style)
{
  // The width is at least 1 because Qt treats a pen of width 0 as cosmetic, one pixel wide at any
  // scale.
  QPen pen(ColourFromRgbValue(colour), std::max(1, width), PenStyleOf(style));
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

}  // namespace

QColor ColourFromRgbValue(int32_t value)
{
  // Red is the low byte: 255 gives pure red, 16711680 (0xFF0000) pure blue. The top byte is
  // ignored.
  const auto v = static_cast<uint32_t>(value);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

TXYGraph::TXYGraph(QWidget* parent) : QWidget(parent)
{
  setMouseTracking(false);
  // Qt no longer clears the widget before painting, so each path through paintEvent must fill the
  // whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  CaptionFont = font();
}

void TXYGraph::FreeSeriesRange(int first, int last)
{
  // Both ends are inclusive, and erase returns the next valid iterator. If first is greater than
  // last, nothing is removed.
  for (auto it = Series_.lower_bound(first); it != Series_.end() && it->first <= last;) it = Series_.erase(it);
}

void TXYGraph::SetPlotting(bool on)
{
  const bool was = Plotting_;
  Plotting_ = on;
  // Only the change from off to on acts; repeated calls fire no callbacks.
  if (!on || was) return;
  const bool consistent = XAxis.Min < XAxis.Max && YAxis.Min < YAxis.Max;
  if (consistent && OnRescale) OnRescale();
  // This only queues a paint event, so OnPostRescale runs before the new picture is drawn.
  update();
  if (consistent && OnPostRescale) OnPostRescale();
}

TGraphMapping TXYGraph::MappingFor(const QRect& area) const
{
  TGraphMapping m;
  m.Left = area.left() + LeftMargin;
  m.Top = area.top() + TopMargin;
  // QRect::right() is the last pixel inside, hence the + 1. An area 400 wide at 0 with margins 25
  // and 15 gives Left 25 and Right 385. Right and Bottom stay at least one pixel beyond Left and
  // Top, which the clamping in PlaceCursorAtPixel relies on.
  m.Right = std::max(m.Left + 1, area.right() + 1 - RightMargin);
  m.Bottom = std::max(m.Top + 1, area.bottom() + 1 - BottomMargin);
  m.XMin = XAxis.Min;
  m.XMax = XAxis.Max;
  m.YMin = YAxis.Min;
  m.YMax = YAxis.Max;
  return m;
}

// The cursor is stored in data units, so after a resize or zoom it still marks the same date and
// value and only its pixel changes.
QPoint TXYGraph::CursorPixel() const
{
  const TGraphMapping m = Mapping();
  return QPoint(static_cast<int>(std::lround(m.XToPixel(CursorX_))), static_cast<int>(std::lround(m.YToPixel(CursorY_))));
}

void TXYGraph::PlaceCursorAtPixel(const QPoint& p)
{
  const TGraphMapping m = Mapping();
  const int x = std::clamp(p.x(), m.Left, m.Right);
  const int y = std::clamp(p.y(), m.Top, m.Bottom);
  CursorX_ = m.PixelToX(x);
  CursorY_ = m.PixelToY(y);
  // With a zoom rectangle open, dragging the cursor also drags the rectangle's free corner.
  if (ZoomOpen_) ZoomEnd_ = QPoint(x, y);
  ReportPosition();
  update();
}

void TXYGraph::ReportPosition()
{
  if (!OnPosition) return;
  double y2 = 0;
  // Linear conversion to the second scale: with y from 0 to 360 and the second axis from 0 to 100,
  // a cursor at 90 reports 25. The range test prevents a division by zero; without a second axis 0
  // is reported.
  if (Y2Axis.Shown && YAxis.Max > YAxis.Min)
    y2 = Y2Axis.Min + (CursorY_ - YAxis.Min) / (YAxis.Max - YAxis.Min) * (Y2Axis.Max - Y2Axis.Min);
  OnPosition(CursorX_, CursorY_, y2);
}

void TXYGraph::StartZoom(const QPoint& p)
{
  ZoomOpen_ = true;
  ZoomStart_ = ZoomEnd_ = p;
  update();
}

void TXYGraph::CancelZoom()
{
  ZoomOpen_ = false;
  update();
}

void TXYGraph::FinishZoom(const QPoint& p)
{
  // After CancelZoom the release of the right button still arrives here and must leave the axes
  // alone.
  if (!ZoomOpen_) return;
  ZoomOpen_ = false;
  const TGraphMapping m = Mapping();
  const double x1 = m.PixelToX(std::min(ZoomStart_.x(), p.x())), x2 = m.PixelToX(std::max(ZoomStart_.x(), p.x()));
  // Pixel rows grow downwards, so the larger row gives the lower y value.
  const double y1 = m.PixelToY(std::max(ZoomStart_.y(), p.y())), y2 = m.PixelToY(std::min(ZoomStart_.y(), p.y()));
  // A click without a rectangle zooms nothing.
  if (std::abs(ZoomStart_.x() - p.x()) < 3 || std::abs(ZoomStart_.y() - p.y()) < 3) {
    // One short side is enough to discard the rectangle: (100, 50) to (102, 200) is only 2 pixels
    // wide. The repaint removes the dashed outline.
    update();
    return;
  }
  // Called while the axes still hold the old range, so a handler can save it.
  if (OnPreRescale) OnPreRescale();
  XAxis.Min = x1;
  XAxis.Max = x2;
  YAxis.Min = y1;
  YAxis.Max = y2;
  update();
  if (OnPostRescale) OnPostRescale();
}

void TXYGraph::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton) PlaceCursorAtPixel(e->position().toPoint());
  else if (e->button() == Qt::RightButton) StartZoom(e->position().toPoint());
}

void TXYGraph::mouseMoveEvent(QMouseEvent* e)
{
  if (e->buttons() & Qt::LeftButton) PlaceCursorAtPixel(e->position().toPoint());
  else if (ZoomOpen_) {
    ZoomEnd_ = e->position().toPoint();
    update();
  }
}

void TXYGraph::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() == Qt::RightButton) FinishZoom(e->position().toPoint());
}

void TXYGraph::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  // Tests the switch itself and not Plotting(), so SetReportNotPlotting does not blank the
  // picture.
  if (!Plotting_) {
    // Painting is off while series are filled: the picture stays as it was
    // only on a real screen; offscreen there is nothing to keep.
    p.fillRect(rect(), MarginColour);
    return;
  }
  Render(p, rect(), false);
  const TGraphMapping m = Mapping();
  if (m.Consistent()) {
    const QPoint c = CursorPixel();
    p.setPen(QPen(Qt::black, 1, OrientationAid ? Qt::DotLine : Qt::SolidLine));
    if (OrientationAid) {
      p.drawLine(m.Left, c.y(), m.Right, c.y());
      p.drawLine(c.x(), m.Top, c.x(), m.Bottom);
    } else {
      p.drawLine(c.x() - 6, c.y(), c.x() + 6, c.y());
      p.drawLine(c.x(), c.y() - 6, c.x(), c.y() + 6);
    }
    if (ZoomOpen_) {
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      // Dragging up or left gives a negative size, which normalized() turns round.
      p.drawRect(QRect(ZoomStart_, ZoomEnd_).normalized());
    }
  }
}

void TXYGraph::Render(QPainter& painter, const QRect& area, bool printer)
{
  const TGraphMapping m = MappingFor(area);
  // Callbacks may use CurrentPainter only during this call, so both ways out reset it to null.
  CurrentPainter_ = &painter;
  CurrentMapping_ = m;
  painter.save();
  painter.fillRect(area, printer ? QColor(Qt::white) : MarginColour);
  if (!m.Consistent()) {
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignCenter, QString::fromStdString(ErrorCaption));
    painter.restore();
    CurrentPainter_ = nullptr;
    return;
  }
  const QRect plot(QPoint(m.Left, m.Top), QPoint(m.Right - 1, m.Bottom - 1));
  painter.fillRect(plot, printer ? QColor(Qt::white) : Background);

  // Colour bands lie under everything else.
  painter.save();
  painter.setClipRect(plot);
  for (auto& [id, s] : Series_)
    if (s.Kind == 2 || s.Kind == 3) DrawSeries(painter, m, id, s, printer);
  // Lifts the clip, since tick marks and axis labels lie outside the plot rectangle.
  painter.restore();

  DrawAxes(painter, m, printer);

  painter.save();
  painter.setClipRect(plot);
  for (auto& [id, mark] : Marks_) {
    painter.setPen(PenOf(mark.Colour, mark.Width, mark.Style));
    const int y = static_cast<int>(std::lround(m.YToPixel(mark.Y)));
    painter.drawLine(m.Left, y, m.Right, y);
  }
  for (auto& [id, s] : Series_)
    if (s.Kind != 2 && s.Kind != 3) DrawSeries(painter, m, id, s, printer);
  painter.restore();

  for (auto& [id, mark] : Marks_)
    if (DrawYMarkLabel)
      DrawYMarkLabel(painter, m.Left, static_cast<int>(std::lround(m.YToPixel(mark.Y))), mark.Label);
  if (DrawLabels) DrawLabels(painter, printer, false);

  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot);
  if (DrawLabels) DrawLabels(painter, printer, true);
  painter.restore();
  CurrentPainter_ = nullptr;
}

void TXYGraph::DrawAxes(QPainter& p, const TGraphMapping& m, bool printer)
{
  const QFontMetrics fm(p.font());
  const QColor grid = printer ? QColor(160, 160, 160) : QColor(128, 128, 128);
  // Time axis.
  const int type = DateTickType == kDateTickCustom ? ChooseDateTickType(m.XMax - m.XMin) : DateTickType;
  for (double t : DateTicks(m.XMin, m.XMax, type)) {
    const int x = static_cast<int>(std::lround(m.XToPixel(t)));
    if (XAxis.Grid) {
      p.setPen(QPen(grid, 1, Qt::DotLine));
      p.drawLine(x, m.Top, x, m.Bottom);
    }
    p.setPen(Qt::black);
    p.drawLine(x, m.Bottom, x, m.Bottom + 4);
    const QString text = QString::fromStdString(FormatTickDate(t, DateFormat));
    const int w = fm.horizontalAdvance(text);
    p.drawText(x - w / 2, m.Bottom + 5 + fm.ascent(), text);
  }
  // Degree axis.
  const double step = YAxis.Step > 0 ? YAxis.Step : NiceStep(m.YMax - m.YMin, YAxis.MinSteps);
  std::vector<double> values = StepValues(m.YMin, m.YMax, step);
  for (double v : values) {
    const int y = static_cast<int>(std::lround(m.YToPixel(v)));
    // A grid line at the minimum would fall on the lower edge of the plot, so it is left out.
    if (YAxis.Grid && v > m.YMin) {
      p.setPen(QPen(grid, 1, Qt::DotLine));
      p.drawLine(m.Left, y, m.Right, y);
    }
    p.setPen(Qt::black);
    p.drawLine(m.Left - 4, y, m.Left, y);
    if (DrawYAxisLabel) DrawYAxisLabel(p, m.Left - 5, y, v);
  }
  // Second axis on the right.
  if (Y2Axis.Shown && Y2Axis.Min < Y2Axis.Max) {
    const double step2 = NiceStep(Y2Axis.Max - Y2Axis.Min, 5);
    for (double v : StepValues(Y2Axis.Min, Y2Axis.Max, step2)) {
      // The value is converted to units of the first axis to share its mapping, the inverse of
      // ReportPosition: 50 on a scale of 0 to 100 lands at 180 on 0 to 360.
      const double yy = m.YMin + (v - Y2Axis.Min) / (Y2Axis.Max - Y2Axis.Min) * (m.YMax - m.YMin);
      const int y = static_cast<int>(std::lround(m.YToPixel(yy)));
      p.setPen(Qt::black);
      p.drawLine(m.Right, y, m.Right + 4, y);
      const QString text = QString::fromStdString(FormatFloatDot(1, 0, v));
      p.drawText(m.Right + 6, y + fm.ascent() / 2 - 1, text);
    }
  }
}

void TXYGraph::DrawSeries(QPainter& p, const TGraphMapping& m, int id, TGraphSeries& s, bool printer)
{
  std::vector<TGraphPoint> points;
  points.reserve(s.Points.size());
  for (const auto& [x, y] : s.Points) points.push_back({x, y});
  const QPen pen = PenOf(s.Colour, s.Width, s.Style);
  auto px = [&](double x) { return m.XToPixel(x); };
  auto py = [&](double y) { return m.YToPixel(y); };
  const QColor background = printer ? QColor(Qt::white) : Background;

  switch (s.Kind) {
    case 1: {  // events: vertical lines over the whole height
      p.setPen(pen);
      for (const TGraphPoint& pt : points) {
        const double x = px(pt.X);
        p.drawLine(QPointF(x, m.Top), QPointF(x, m.Bottom));
        if (s.Paint) s.Paint(id, kPaintPoint, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(py(pt.Y))), pt.X);
      }
      return;
    }
    case 2: {  // colour bands: background XOR value, so paper and metafile agree with the screen
      // A point's value colours the stretch from the previous point up to it, so the first point
      // only marks a start.
      for (size_t i = 1; i < points.size(); ++i) {
        const double value = points[i].Y;
        // Values from -1 to 1 leave a gap. The negated test also catches NaN, and infinity is
        // excluded because it cannot be converted to an integer.
        if (!(std::fabs(value) > 1) || !std::isfinite(value)) continue;
        const auto rgb = static_cast<uint32_t>(static_cast<int64_t>(std::fabs(value)));
        const QColor band = ColourFromRgbValue(static_cast<int32_t>(rgb));
        // On the grey background (192, 192, 192) a band value of 255 gives (63, 192, 192).
        const QColor mixed(background.red() ^ band.red(), background.green() ^ band.green(), background.blue() ^ band.blue());
        const double x1 = px(points[i - 1].X), x2 = px(points[i].X);
        p.fillRect(QRectF(x1, m.Top, x2 - x1 + 1, m.Bottom - m.Top), mixed);
      }
      return;
    }
    case 3: {  // bars along both edges
      for (size_t i = 1; i < points.size(); ++i) {
        // A bar needs a pair, a positive colour value followed directly by its exact negative: 255
        // then -255 draws red between the two dates. Other neighbours draw nothing.
        if (!(points[i].Y < 0) || points[i].Y != -points[i - 1].Y) continue;
        const QColor c = ColourFromRgbValue(static_cast<int32_t>(std::fabs(points[i].Y)));
        const double x1 = px(points[i - 1].X), x2 = px(points[i].X);
        p.fillRect(QRectF(x1, m.Bottom - 30, x2 - x1 + 1, 30), c);
        p.fillRect(QRectF(x1, m.Top, x2 - x1 + 1, 30), c);
      }
      return;
    }
    case 4: {  // candles: open, high, low, close at quarter days
      p.setPen(pen);
      // Points are grouped purely by position, so a missing one shifts all later candles. An
      // incomplete group at the end is skipped: 10 points give two candles.
      for (size_t i = 0; i + 3 < points.size(); i += 4) {
        const double open = points[i].Y, high = points[i + 1].Y, low = points[i + 2].Y, close = points[i + 3].Y;
        const double x1 = px(points[i].X), x2 = px(points[i + 3].X);
        const double xm = (x1 + x2) / 2;
        p.drawLine(QPointF(xm, py(high)), QPointF(xm, py(std::max(open, close))));
        p.drawLine(QPointF(xm, py(low)), QPointF(xm, py(std::min(open, close))));
        const QRectF body(QPointF(x1, py(std::max(open, close))), QPointF(std::max(x2, x1 + 2), py(std::min(open, close))));
        // A falling candle is filled; a rising or unchanged one stays hollow.
        p.setBrush(close < open ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
        p.drawRect(body);
      }
      // The painter is shared with the series drawn next, whose markers would otherwise be filled
      // black.
      p.setBrush(Qt::NoBrush);
      return;
    }
    // Kind 0 and unknown kinds continue below as lines, the only form that is wrapped and
    // repeated.
    default: break;
  }

  if (s.Paint) s.Paint(id, kPaintBefore, 0, 0, 0);
  p.setPen(pen);
  for (int q : RepeatIndices(WrapPeriod, RepeatOffset, s.AllowRepeat)) {
    for (const TGraphPiece& piece : WrapPieces(points, WrapPeriod, RepeatOffset, q)) {
      // Each piece gets its own path, so no stroke joins the two sides of a wrap.
      QPainterPath path;
      for (size_t i = 0; i < piece.size(); ++i) {
        const QPointF at(px(piece[i].X), py(piece[i].Y));
        if (i == 0) path.moveTo(at);
        else path.lineTo(at);
      }
      // A path holding only a moveTo paints nothing, so a lone point is drawn explicitly.
      if (piece.size() == 1) p.drawPoint(QPointF(px(piece[0].X), py(piece[0].Y)));
      else p.drawPath(path);
      if (s.Markers)
        for (const TGraphPoint& pt : piece) p.drawEllipse(QPointF(px(pt.X), py(pt.Y)), 2, 2);
    }
  }
  if (s.Paint) {
    // The labels follow the line as it is seen, wrapped but not repeated.
    for (const TGraphPoint& pt : points) {
      // Rounding NaN or infinity to a pixel has no defined result.
      if (!std::isfinite(pt.Y)) continue;
      const double y = WrapValue(pt.Y, WrapPeriod, RepeatOffset, 0);
      s.Paint(id, kPaintPoint, static_cast<int>(std::lround(px(pt.X))), static_cast<int>(std::lround(py(y))), pt.X);
    }
    s.Paint(id, kPaintAfter, 0, 0, 0);
  }
}
