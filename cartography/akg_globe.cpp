#include "cartography/akg_globe.h"

#include "core/astro_math.h"
#include "core/markup.h"
#include "core/markup_renderer.h"

#include <QPainter>
#include <QScopeGuard>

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

namespace {

// Samples along each edge of a box and across a section of the globe.
constexpr int kEdgeSamples = 96;
constexpr int kSectionSamples = 48;

}  // namespace

bool TAKGGlobe::SetViewRect(const TGlobeRect& box)
{
  if (box == View.ViewRect) return false;
  if (!View.Spherical()) {
    SetView({box.Left, -box.Bottom, box.Right, -box.Top});
  } else {
    const int32_t centreLon = (box.Left + box.Right) / 2, centreLat = (box.Top + box.Bottom) / 2;
    SetYRotation(-centreLon / 60);
    SetXRotation(centreLat / 60);
    const double width = (box.Right - box.Left) / 60.0, height = (box.Bottom - box.Top) / 60.0;
    if (width > 160 || height > 160) {
      SetView({});
    } else {
      // The box's outline on the turned globe: its parallels bow toward the
      // pole and its meridians are widest nearest the equator, so the
      // rectangle around the outline holds the whole box.
      double left = kSphereRadius, right = -kSphereRadius, top = kSphereRadius, bottom = -kSphereRadius;
      const auto add = [&](double lon, double lat) {
        const QPointF p = View.ToPlane({RoundInt(lon), RoundInt(lat)});
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
      };
      for (int i = 0; i <= kEdgeSamples; ++i) {
        const double f = static_cast<double>(i) / kEdgeSamples;
        const double lon = box.Left + f * (box.Right - box.Left), lat = box.Top + f * (box.Bottom - box.Top);
        add(lon, box.Top);
        add(lon, box.Bottom);
        add(box.Left, lat);
        add(box.Right, lat);
      }
      SetView({static_cast<int32_t>(std::floor(left)), static_cast<int32_t>(std::floor(top)),
               static_cast<int32_t>(std::ceil(right)), static_cast<int32_t>(std::ceil(bottom))});
    }
    View.RebuildMatrix();
  }
  Shown_ = {box, View.FitRect, View.XRotation, View.YRotation, View.Projection, true};
  MapChanged();
  return true;
}

void TAKGGlobe::GetViewBounds(double& lonMin, double& latMin, double& latMax, double& lonMax) const
{
  // The box last shown, while the view still shows it: the map opens on it
  // again however often it is closed.
  if (Shown_.Valid && Shown_.Fit == View.FitRect && Shown_.XRotation == View.XRotation &&
      Shown_.YRotation == View.YRotation && Shown_.Projection == View.Projection) {
    lonMin = Shown_.Box.Left / 60.0;
    latMin = Shown_.Box.Top / 60.0;
    lonMax = Shown_.Box.Right / 60.0;
    latMax = Shown_.Box.Bottom / 60.0;
    return;
  }
  const TGlobeRect& f = View.FitRect;
  if (!View.Spherical()) {
    lonMin = std::max(-180.0, f.Left / 60.0);
    lonMax = std::min(180.0, f.Right / 60.0);
    latMax = std::min(90.0, -f.Top / 60.0);
    latMin = std::max(-90.0, -f.Bottom / 60.0);
    return;
  }
  // The section's middle, or the rim's point nearest to it, and the
  // longitudes and latitudes that the section reaches on the globe.
  double cx = (static_cast<double>(f.Left) + f.Right) / 2, cy = (static_cast<double>(f.Top) + f.Bottom) / 2;
  if (const double d = std::hypot(cx, cy); d > kSphereRadius * 0.999) {
    cx *= kSphereRadius * 0.999 / d;
    cy *= kSphereRadius * 0.999 / d;
  }
  double centreLon = 0, centreLat = 0;
  View.PlaneToGeo(cx, cy, centreLon, centreLat);
  centreLon /= 60;
  double west = 180, east = -180, south = 90, north = -90;
  for (int i = 0; i <= kSectionSamples; ++i)
    for (int j = 0; j <= kSectionSamples; ++j) {
      double lon = 0, lat = 0;
      const double x = f.Left + (f.Right - f.Left) * static_cast<double>(i) / kSectionSamples;
      const double y = f.Top + (f.Bottom - f.Top) * static_cast<double>(j) / kSectionSamples;
      if (!View.PlaneToGeo(x, y, lon, lat)) continue;
      lon = centreLon + NormRange(lon / 60 - centreLon, -180, 180);
      west = std::min(west, lon);
      east = std::max(east, lon);
      south = std::min(south, lat / 60);
      north = std::max(north, lat / 60);
    }
  // A pole inside the section takes in every longitude.
  for (const int pole : {5400, -5400}) {
    const TProjected p = View.ProjectGeo({0, pole});
    const QPointF at = View.ToPlane({0, pole});
    if (p.Facing && at.x() >= f.Left && at.x() <= f.Right && at.y() >= f.Top && at.y() <= f.Bottom) {
      (pole > 0 ? north : south) = pole / 60.0;
      west = centreLon - 180;
      east = centreLon + 180;
    }
  }
  if (west > east) {
    west = east = centreLon;
    south = north = centreLat / 60;
  }
  // A box past the edge of the map is moved back onto it, its size kept.
  const auto moveOnto = [](double& low, double& high, double limit) {
    if (low < -limit) {
      high += -low - limit;
      low = -limit;
    }
    if (high > limit) {
      low += high - limit;
      high = limit;
    }
  };
  moveOnto(west, east, 180);
  moveOnto(south, north, 90);
  // Whole arc minutes, as the box is shown again.
  const auto minute = [](double degrees) { return std::nearbyint(degrees * 60) / 60; };
  lonMin = minute(std::max(-180.0, west));
  lonMax = minute(std::min(180.0, east));
  latMin = minute(std::max(-90.0, south));
  latMax = minute(std::min(90.0, north));
}

void TAKGGlobe::resizeEvent(QResizeEvent* event)
{
  TGlobe::resizeEvent(event);
  if (!CursorPlaced) {
    const QSize size = ClientSize();
    CursorPoint = QPoint(size.width() / 2, size.height() / 2);
  }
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
  // The labels are black, whatever another window left the markup colours at.
  const uint8_t flags = MarkupDrawFlags;
  MarkupDrawFlags = 0;
  const auto restore = qScopeGuard([flags] { MarkupDrawFlags = flags; });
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
