#pragma once
// What the renderer tests share: the settings loaded as at program start (the
// symbol-font map and the colours come from them), a pinned font at a pinned
// resolution, a paint device that records what is drawn, and images for
// pixel facts. The renderer's process-wide values are put back after each
// test.

#include "core/canvas.h"
#include "core/color_value.h"
#include "core/data_dirs.h"
#include "core/frame_lines.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "temp_home.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// One call that reached the paint device.
struct TDrawCall {
  enum Kind { TextCall, LineCall, PolygonCall, RectCall } What = TextCall;
  QPointF At;        // text: the base line point; line: its start
  QPointF To;        // line: its end
  QString Text;
  QFont Font;
  QColor Colour;     // text and lines: the pen; polygons and rectangles: the brush
  QPolygonF Points;
  QRectF Box;
  std::string Utf8() const { return Text.toStdString(); }
};

class TRecordingEngine : public QPaintEngine {
public:
  TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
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
    TDrawCall c;
    c.At = Transform.map(p);
    c.Text = item.text();
    c.Font = item.font();
    c.Colour = Pen.color();
    Calls.push_back(c);
  }
  void drawLines(const QLineF* lines, int n) override
  {
    for (int i = 0; i < n; ++i) {
      TDrawCall c;
      c.What = TDrawCall::LineCall;
      c.At = Transform.map(lines[i].p1());
      c.To = Transform.map(lines[i].p2());
      c.Colour = Pen.color();
      Calls.push_back(c);
    }
  }
  void drawLines(const QLine* lines, int n) override
  {
    for (int i = 0; i < n; ++i) drawLines(std::vector<QLineF>{QLineF(lines[i])}.data(), 1);
  }
  void drawPolygon(const QPointF* points, int n, PolygonDrawMode) override
  {
    TDrawCall c;
    c.What = TDrawCall::PolygonCall;
    for (int i = 0; i < n; ++i) c.Points << Transform.map(points[i]);
    c.Colour = Brush.color();
    Calls.push_back(c);
  }
  void drawPolygon(const QPoint* points, int n, PolygonDrawMode mode) override
  {
    std::vector<QPointF> f(points, points + n);
    drawPolygon(f.data(), n, mode);
  }
  void drawRects(const QRectF* rects, int n) override
  {
    for (int i = 0; i < n; ++i) {
      TDrawCall c;
      c.What = TDrawCall::RectCall;
      c.Box = Transform.mapRect(rects[i]);
      c.Colour = Brush.color();
      Calls.push_back(c);
    }
  }
  void drawRects(const QRect* rects, int n) override
  {
    for (int i = 0; i < n; ++i) drawRects(std::vector<QRectF>{QRectF(rects[i])}.data(), 1);
  }

  std::vector<TDrawCall> Calls;
  QPen Pen;
  QBrush Brush;
  QTransform Transform;
};

// A 96-dpi device that keeps what is drawn on it.
class TRecordingDevice : public QPaintDevice {
public:
  QPaintEngine* paintEngine() const override { return &Engine; }
  int metric(PaintDeviceMetric m) const override
  {
    switch (m) {
    case PdmWidth:
    case PdmHeight: return 4000;
    case PdmWidthMM:
    case PdmHeightMM: return 4000 * 254 / 960;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDepth: return 32;
    case PdmNumColors: return 0;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return 0;
    }
  }
  std::vector<TDrawCall> Texts() const
  {
    std::vector<TDrawCall> r;
    for (const TDrawCall& c : Engine.Calls)
      if (c.What == TDrawCall::TextCall) r.push_back(c);
    return r;
  }
  mutable TRecordingEngine Engine;
};

// A white image at 96 dpi.
inline QImage MakeImage(int w, int h)
{
  QImage image(w, h, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::white);
  return image;
}

// The font every renderer test starts with: Arial 12 points (16 pixels), black.
inline TCanvasFont PinnedFont()
{
  TCanvasFont f;
  f.Name = "Arial";
  f.Height = -16;
  return f;
}

class MarkupTest : public ::testing::Test {
protected:
  MarkupTest() : SavedHooks_(CParameter::Hooks())
  {
    SetProgramArguments({});
    InstallDisplaySettingsHooks();
    Settings_ = std::make_unique<CParameter>();
    Settings_->Load();
  }
  ~MarkupTest() override
  {
    MarkupDrawFlags = 0;
    MarkupSkipStops = 0;
    MeasureCanvas = nullptr;
    SpareCanvas = nullptr;
    StartupScreenActive = false;
    ColourHoroscope = nullptr;
    SetPlanetColourHook({});
    MarkupLineElements.reset();
    Settings_.reset();
    CParameter::Hooks() = SavedHooks_;
  }
  TDisplayState& Display() { return *DisplayStateOf(*Settings_); }
  const CAstroFont& Symbols() { return *SymbolFontOf(*Settings_); }

  TempHome Home_;
  TParameterHooks SavedHooks_;
  std::unique_ptr<CParameter> Settings_;
};

// Markup bytes.
inline std::string Colour(int32_t value) { return std::string(1, '\x13') + IntToByteString(value); }
inline std::string Style(char letter) { return std::string(1, '\x15') + letter; }
inline std::string Symbol(uint8_t code, uint8_t index) { return std::string{static_cast<char>(code), static_cast<char>(index)}; }
