#pragma once
// What the chart-canvas tests share: the settings loaded as at program start
// (symbol-font map, colours, chart font), a chart square of 480 pixels with a
// margin of 8 on a white 96-dpi image (shapes without antialiasing), a paint
// device that records every call with its pen, and pixel helpers. The
// process-wide values of the canvas and the renderer go back after each test.

#include "chart/hit_objects.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "core/markup_fixture.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// One call that reached the recording device, with the pen it was drawn with.
struct TChartCall {
  enum Kind { LineCall, TextCall, EllipseCall, PathCall, PolygonCall } What = LineCall;
  QPointF A, B;     // line ends; text base line point in A
  QRectF Box;       // ellipse
  QString Text;
  QFont Font;
  QPen Pen;
  QBrush Brush;
  QTransform Transform;
  QPainterPath Shape;
};

class TChartRecordingEngine : public QPaintEngine {
public:
  TChartRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& s) override
  {
    if (s.state() & DirtyPen) Pen = s.pen();
    if (s.state() & DirtyBrush) Brush = s.brush();
    if (s.state() & DirtyTransform) Transform = s.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override
  {
    TChartCall c = Make(TChartCall::TextCall);
    c.A = Transform.map(p);
    c.Text = item.text();
    c.Font = item.font();
    Calls.push_back(c);
  }
  void drawLines(const QLineF* lines, int n) override
  {
    for (int i = 0; i < n; ++i) {
      TChartCall c = Make(TChartCall::LineCall);
      c.A = Transform.map(lines[i].p1());
      c.B = Transform.map(lines[i].p2());
      Calls.push_back(c);
    }
  }
  void drawLines(const QLine* lines, int n) override
  {
    for (int i = 0; i < n; ++i) {
      const QLineF l(lines[i]);
      drawLines(&l, 1);
    }
  }
  void drawEllipse(const QRectF& r) override
  {
    TChartCall c = Make(TChartCall::EllipseCall);
    c.Box = Transform.mapRect(r);
    Calls.push_back(c);
  }
  void drawPath(const QPainterPath& path) override
  {
    TChartCall c = Make(TChartCall::PathCall);
    c.Shape = Transform.map(path);
    Calls.push_back(c);
  }
  void drawPolygon(const QPointF* points, int n, PolygonDrawMode) override
  {
    TChartCall c = Make(TChartCall::PolygonCall);
    for (int i = 0; i < n; ++i) {
      if (i == 0) c.Shape.moveTo(Transform.map(points[i]));
      else c.Shape.lineTo(Transform.map(points[i]));
    }
    Calls.push_back(c);
  }

  TChartCall Make(TChartCall::Kind kind) const
  {
    TChartCall c;
    c.What = kind;
    c.Pen = Pen;
    c.Brush = Brush;
    c.Transform = Transform;
    return c;
  }
  std::vector<TChartCall> Of(TChartCall::Kind kind) const
  {
    std::vector<TChartCall> r;
    for (const TChartCall& c : Calls)
      if (c.What == kind) r.push_back(c);
    return r;
  }

  std::vector<TChartCall> Calls;
  QPen Pen;
  QBrush Brush;
  QTransform Transform;
};

// A 4800 by 4800 device at 96 dpi: with a one-to-one mapping its units are
// the chart's logical units.
class TChartRecordingDevice : public QPaintDevice {
public:
  QPaintEngine* paintEngine() const override { return &Engine; }
  int metric(PaintDeviceMetric m) const override
  {
    switch (m) {
    case PdmWidth:
    case PdmHeight: return 4800;
    case PdmWidthMM:
    case PdmHeightMM: return 4800 * 254 / 960;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDepth: return 32;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return 0;
    }
  }
  mutable TChartRecordingEngine Engine;
};

inline constexpr double kPi = std::numbers::pi;

// The point at chart angle a (degrees, clockwise on the screen) and radius r
// about a device centre.
inline QPoint Polar(QPoint centre, double r, double a)
{
  return {static_cast<int>(std::lround(centre.x() + r * std::cos(a * kPi / 180))),
          static_cast<int>(std::lround(centre.y() + r * std::sin(a * kPi / 180)))};
}

// Whether any pixel within d of p differs from the background.
inline bool InkNear(const QImage& image, QPoint p, int d = 2, QRgb background = qRgb(255, 255, 255))
{
  for (int y = p.y() - d; y <= p.y() + d; ++y)
    for (int x = p.x() - d; x <= p.x() + d; ++x)
      if (image.rect().contains(x, y) && image.pixel(x, y) != background) return true;
  return false;
}

// Whether a pixel is the colour, or text's blend of it with white, as glyph
// edges come out where the font engine smooths them.
inline bool IsShadeOf(QRgb pixel, QRgb colour)
{
  const int channel[3][2] = {{qRed(pixel), qRed(colour)}, {qGreen(pixel), qGreen(colour)}, {qBlue(pixel), qBlue(colour)}};
  int strongest = 0;
  for (int i = 1; i < 3; ++i)
    if (255 - channel[i][1] > 255 - channel[strongest][1]) strongest = i;
  const double full = 255 - channel[strongest][1];
  if (full == 0) return pixel == colour;
  const double t = (255 - channel[strongest][0]) / full;
  for (const auto& c : channel)
    if (std::abs((255 - c[0]) - t * (255 - c[1])) > 4) return false;
  return true;
}

// Every pixel that differs from the background.
inline std::vector<QPoint> InkPixels(const QImage& image, QRgb background = qRgb(255, 255, 255))
{
  std::vector<QPoint> r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) r.emplace_back(x, y);
  return r;
}

// Settings as at program start, a 496-pixel image with the chart square
// (0, 0)-(4800, 4800) on (8, 8)-(488, 488), the canvas over it.
class ChartCanvasTest : public MarkupTest {
protected:
  ChartCanvasTest() : Image_(MakeImage(496, 496))
  {
    Canvas_ = std::make_unique<TCanvas>(Image_);
    My_ = std::make_unique<TMyCanvas>(*Canvas_);
    My_->SetMapping(8, 8, 488, 488, 0, 0, 4800, 4800);
  }
  ~ChartCanvasTest() override
  {
    My_.reset();
    Canvas_.reset();
    GlyphRatios() = {};
    PainterState() = {};
    SetFormulaDisplayHook({});
  }
  // The image as drawn so far (the painter stays active).
  QImage Snapshot() const { return Image_.copy(); }
  // Gives each sign a colour of its own and the chart pen its slot.
  void DistinctSignColours()
  {
    for (int s = 0; s < 12; ++s) Display().Colours.Slots[static_cast<size_t>(s)] = SignColour(s + 1);
    Display().Colours.Slots[kColourSlotNamed] = kPenColour;
  }
  static int32_t SignColour(int sign) { return MakeColorValue(20 * sign, 200 - 15 * sign, 40 + 10 * sign); }
  static constexpr int32_t kPenColour = MakeColorValue(10, 20, 30);

  QImage Image_;
  std::unique_ptr<TCanvas> Canvas_;
  std::unique_ptr<TMyCanvas> My_;
};
