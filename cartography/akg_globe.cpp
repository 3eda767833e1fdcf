#include "cartography/akg_globe.h"

#include "core/astro_math.h"
#include "core/markup_renderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kLabelFill = 0xE6E6E6;  // RGB(230, 230, 230)
// Printing draws at 1.8 times the screen's scale.
constexpr double kPrintScale = 1.8;

// Saves the canvas font and gives it back.
struct TFontKeeper {
  TCanvas& C;
  TCanvasFont Saved;
  explicit TFontKeeper(TCanvas& c) : C(c), Saved(c.Font()) {}
  ~TFontKeeper() { C.SetFont(Saved); }
};

// The drawn width of a label: its symbol in the symbol font, not the code
// bytes in the text font.
int32_t LabelWidth(TCanvas& canvas, const std::string& text)
{
  TFontKeeper keep(canvas);
  return DrawMarkupText(canvas, -1, -1, text);
}

}  // namespace

TAKGGlobe::TAKGGlobe(QWidget* parent) : TGlobe(parent) {}

void TAKGGlobe::SetBirthPlace(double latitude, double longitude)
{
  BirthLatitude_ = latitude;
  BirthLongitude_ = longitude;
  MapChanged();
}

void TAKGGlobe::SetShowCursor(bool show)
{
  ShowCursor_ = show;
  CursorChanged();
}

// ---------------------------------------------------------------- cursor

void TAKGGlobe::CursorChanged()
{
  const bool visible = ShowCursor_ && CursorShown_;
  if (visible != PaintedShown_ || (visible && CursorPoint != PaintedPoint_)) viewport()->update();
}

void TAKGGlobe::HideCursor()
{
  CursorShown_ = false;
  CursorChanged();
}

void TAKGGlobe::MoveCursor(int x, int y, int dx, int dy)
{
  QPoint target = dx != 0 || dy != 0 ? CursorPoint + QPoint(dx, dy) : QPoint(x, y);
  HideCursor();
  TMapPoint g;
  if (!ScreenToGeo(target.x(), target.y(), g)) {
    if (!CursorShown_ && !ScreenToGeo(CursorPoint.x(), CursorPoint.y(), g)) return;
    // Halve the way from the last point, on the globe, to the target, off
    // it, until the two ends touch: the end on the globe is on the rim.
    QPoint on = CursorPoint, off = target;
    for (int i = 0; i < 64; ++i) {
      const QPoint mid((on.x() + off.x()) / 2, (on.y() + off.y()) / 2);
      if ((mid.x() == on.x() || mid.x() == off.x()) && (mid.y() == on.y() || mid.y() == off.y())) break;
      if (ScreenToGeo(mid.x(), mid.y(), g))
        on = mid;
      else
        off = mid;
    }
    target = on;
  }
  CursorPoint = target;
  CursorShown_ = true;
  CursorChanged();
}

void TAKGGlobe::PaintOverlay(QPainter& painter)
{
  PaintedShown_ = ShowCursor_ && CursorShown_;
  PaintedPoint_ = CursorPoint;
  if (!PaintedShown_) return;
  const int x = CursorPoint.x(), y = CursorPoint.y();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  QPen pen(Qt::black, 2, Qt::DotLine);
  painter.setPen(pen);
  painter.drawLine(x - 7, y, x + 7, y);
  painter.drawLine(x, y - 7, x, y + 7);
  painter.restore();
}

// ---------------------------------------------------------------- view box

bool TAKGGlobe::SetViewRect(const TGlobeRect& box)
{
  if (box == View.ViewRect) return false;
  if (!View.Spherical()) {
    SetView({box.Left, -box.Bottom, box.Right, -box.Top});
    return true;
  }
  const int32_t centreLon = (box.Left + box.Right) / 2, centreLat = (box.Top + box.Bottom) / 2;
  SetYRotation(-centreLon / 60);
  SetXRotation(centreLat / 60);
  const double width = (box.Right - box.Left) / 60.0, height = (box.Bottom - box.Top) / 60.0;
  if (width > 160 || height > 160) {
    SetView({});
  } else {
    const double h = SinDeg(height / 2) * kSphereRadius;
    const double u = SinDeg(width / 2) * kSphereRadius * CosDeg(std::abs(centreLat / 60.0));
    const int32_t tu = static_cast<int32_t>(std::trunc(u)), th = static_cast<int32_t>(std::trunc(h));
    SetView({-tu, -th, tu, th});
  }
  View.RebuildMatrix();
  MapChanged();
  return true;
}

void TAKGGlobe::GetViewBounds(double& lonMin, double& latMin, double& latMax, double& lonMax) const
{
  const TGlobeRect& v = View.ViewRect;
  if (!View.Spherical()) {
    lonMin = v.Left / 60.0;
    lonMax = v.Right / 60.0;
    latMax = -v.Top / 60.0;
    latMin = -v.Bottom / 60.0;
    return;
  }
  const auto half = [](double ratio) { return ratio > 0 && ratio < 1 ? ArcSinDeg(ratio) : 90.0; };
  const double c = half(((v.Right - v.Left) / kSphereRadius / 2) / CosDeg(View.XRotation));
  const double e = half((v.Bottom - v.Top) / kSphereRadius / 2);
  lonMin = -View.YRotation - c;
  lonMax = c - View.YRotation;
  double s = -View.XRotation - e, n = e - View.XRotation;
  if (lonMin < -180) {
    lonMax += -lonMin - 180;
    lonMin = -180;
  }
  if (lonMax > 180) {
    lonMin += lonMax - 180;
    lonMax = 180;
  }
  if (s < -90) {
    n += -s - 90;
    s = -90;
  }
  if (n > 90) {
    s += n - 90;
    n = 90;
  }
  // s and n are the northern and the southern edge, negated.
  latMin = -n;
  latMax = -s;
}

// ---------------------------------------------------------------- labels

void TAKGGlobe::PrepareLabels(TCanvas& canvas, int fontHeight)
{
  Labels_.Clear();
  LabelFont_ = TCanvasFont();
  LabelFont_.Name = Font().Name;
  LabelFont_.Height = std::max(1, fontHeight);
  {
    TFontKeeper keep(canvas);
    canvas.SetFont(LabelFont_);
    LabelTextHeight_ = MeasureTextHeight(canvas, "W");
  }
  ComputeLabelRows(*Overlay(kLineOverlay), DrawRect.Top, DrawRect.Bottom - DrawRect.Top);
}

void TAKGGlobe::BeforeScreenDraw(TCanvas& canvas)
{
  CursorShown_ = false;
  DrawRect = View.ScreenDrawRect();
  PrepareLabels(canvas, RoundInt(height() / 30.0));
}

void TAKGGlobe::BeforePrint(TCanvas& canvas)
{
  DrawRect = View.OutputRect;
  PrepareLabels(canvas, RoundInt((View.OutputRect.Bottom - View.OutputRect.Top) / 30.0));
}

void TAKGGlobe::BeforeRender(TCanvas&) { Labels_.Clear(); }

void TAKGGlobe::PlaceLabel(TGlobeAkgObject& line, int half, const std::vector<QPoint>& run)
{
  if (!Canvas) return;
  int32_t width;
  {
    TFontKeeper keep(*Canvas);
    Canvas->SetFont(LabelFont_);
    width = LabelWidth(*Canvas, LabelText(line, half == 2 ? kLabelSecondHalf : kLabelFirstHalf));
  }
  Labels_.Place(line, half, width, LabelTextHeight_, line.LabelRow, run, DrawRect);
}

void TAKGGlobe::DrawExtras(TCanvas& canvas)
{
  if (Labels_.Items.empty()) return;
  TFontKeeper keep(canvas);
  TCanvasFont font;
  font.Name = Font().Name;
  font.Height = -FontPixels(Font().Size);
  canvas.SetFont(font);
  const bool output = OutputMode();
  // Output measures on the screen and scales, so that a printed label has
  // the proportions of the one on screen.
  TCanvas screen(*this, TCanvas::kMeasureOnly);
  TCanvasFont screenFont = font;
  screenFont.Height = -RoundInt(Font().Size * ScreenResolution() / 72.0);
  screen.SetFont(screenFont);
  TCanvas& measure = output ? screen : canvas;
  const double scale = output ? kPrintScale : 1.0;
  const TCanvasBrush brush{Color(), TBrushStyle::Solid};
  for (TAkgLabel& label : Labels_.Items) {
    if (!label.Line) continue;
    const std::string text = LabelText(*label.Line, label.Half == 2 ? kLabelSecondHalf : kLabelFirstHalf);
    const int h = RoundInt(MeasureTextHeight(measure, "W") * scale);
    const int w = RoundInt(LabelWidth(measure, text) * scale);
    // A label put at the middle of a run that ends at the map's edge would
    // stick out of it: the box is moved in, the least needed.
    const int x = std::max(DrawRect.Left, std::min(label.X, DrawRect.Right - w - 3));
    const int y = std::max(DrawRect.Top, std::min(label.Y, DrawRect.Bottom - h));
    label.Box = QRect(QPoint(x, y), QPoint(x + w + 2, y + h - 1));
    canvas.SetPen({kGlobeBlack, 1, TPenStyle::Clear});
    canvas.SetBrush({kLabelFill, TBrushStyle::Solid});
    canvas.Rectangle(x, y, x + w + 3, y + h);
    if (output) {
      const std::string prefix = text.substr(0, 2);
      DrawMarkupText(canvas, x + 2, y, prefix);
      DrawMarkupText(canvas, x + 2 + RoundInt(MeasureTextWidth(screen, prefix) * kPrintScale), y, text.substr(2));
    } else {
      DrawMarkupText(canvas, x + 2, y, text);
    }
    canvas.SetFont(font);
    canvas.SetBrush(brush);
    const int c = h <= 3 ? 1 : h / 4;
    canvas.SetPen({kGlobeBlack, 1, TPenStyle::Solid});
    canvas.Polyline(QPolygon({QPoint(x + c, y + 1), QPoint(x + 1, y + 1), QPoint(x + 1, y + c + 1)}));
  }
}
