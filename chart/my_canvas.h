#pragma once
// The drawing surface of the chart graphics. Every painter draws a chart in
// logical units, the square 0..4800 by 0..4800 (radius 2400 about its centre)
// whatever the device; TMyCanvas maps that square onto the program's one
// canvas (TCanvas over a QImage back-buffer, a QPrinter page or the metafile
// device) and adds what charts need on top of it: pens that grow with the
// device's resolution, fonts in chart sizes, arcs, lines that leave gaps
// round symbols, the rotated glyphs of the symbol-font map and short markup
// texts.
//
// The mapping is kept as two scales and two translations, not as a
// QTransform: a logical point becomes trunc(x * scale + translation), cut
// toward zero, and a length is rounded half to even, exactly the integers the
// painters' pixel arithmetic expects.
//
// The canvas is not owned; the canvas's font, pen and brush are the current
// ones of the chart drawing.

#include "core/canvas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class THorBasis0;
class TGrafObjects;

// Glyph kinds of DrawGlyph and DrawSymbol.
enum : uint8_t { gkRetrograde = 0, gkSign = 1, gkAspect = 2, gkPoint = 3 };

// Style flags of TextOutStyled and OutTextXYC_. Only kTextLowered changes the
// drawing; kTextOwnFont keeps the canvas's font instead of the chart font.
enum : uint8_t {
  kTextBold = 1,
  kTextLowered = 2,
  kTextItalic = 4,
  kTextUnderline = 8,
  kTextDoubleUnderline = 16,
  kTextOwnFont = 0x20,
};

// Pen-scale factors of the metafile export (the print service sets its own
// from the page): one chart, and two charts side by side.
inline constexpr double kPenFactorMetafile = 600.0;
inline constexpr double kPenFactorMetafilePair = 200.0;

// Pen style 0..4 (solid, dash, dot, dash-dot, dash-dot-dot) and width; with a
// nonzero factor the width becomes round((width * factor + offset) / 60), so
// that lines keep their look on devices of higher resolution. Never below 1.
void SetScaledPen(TCanvas& canvas, int style, int width, double offset, double factor);

// The display form (markup) of a formula text, as the formula language makes
// it, with the general placeholders expanded. Until the formula language
// installs it, formula points are drawn as one glyph.
using TFormulaDisplayHook = std::function<std::string(const std::string& formula)>;
void SetFormulaDisplayHook(TFormulaDisplayHook hook);

// Measured height-to-width ratios of the glyphs, 0 until DrawGlyph has
// measured one: per sign 1..12 (index 0 unused) and per planet-table position.
struct TGlyphRatios {
  std::array<double, 13> Signs{};
  std::array<double, 40> Positions{};
};
TGlyphRatios& GlyphRatios();

class TMyCanvas {
public:
  // The background colour starts as the canvas's brush colour.
  explicit TMyCanvas(TCanvas& canvas);
  TMyCanvas(const TMyCanvas&) = delete;
  TMyCanvas& operator=(const TMyCanvas&) = delete;

  TCanvas& Canvas() { return Canvas_; }

  // Logical (lx0, ly0) onto device (dx0, dy0), logical (lx1, ly1) onto device
  // (dx1, dy1); ends any origin shift.
  void SetMapping(int dx0, int dy0, int dx1, int dy1, int lx0, int ly0, int lx1, int ly1);
  // Later coordinates are relative to logical (x, y) of the mapping.
  void SetOrigin(int x, int y);
  void ToDevice(int& x, int& y) const;
  // Before any mapping the point stays as it is.
  void ToLogical(int& x, int& y) const;
  void LengthToDevice(int& width, int& height) const;
  // Before any mapping the lengths stay as they are.
  void LengthToLogical(int& width, int& height) const;
  bool HasMapping() const { return Sx_ != 0 || Sy_ != 0; }

  void SetPenColor(int32_t colour) { Canvas_.SetPenColour(colour); }
  void SetFontColor(int32_t colour) { Canvas_.SetFontColour(colour); }
  void SetColor(int32_t colour);
  int32_t GetFontColor() const { return Canvas_.FontColour(); }
  // Style 0..4 and width, scaled by the pen factor; switches mark-lines off.
  void SetPen(int style, int width);
  // Mark-lines: every Line also draws its middle part three times as thick.
  void SetMarkLines(bool on) { MarkLines_ = on; }
  bool MarkLines() const { return MarkLines_; }
  // A chart font: size in points of a chart 4800 units wide.
  void SetFont(const std::string& name, int size);
  // Horizontal 0 left, 1 centre, 2 right; vertical 0 bottom, 1 base line and
  // moved down by a third of the text height (about the middle), 2 top.
  void SetTextAlign(int horizontal, int vertical);
  // The glyph box in thousandths of the chart width; width 0 keeps the
  // glyph's own proportions.
  void SetSymbolSize(double height, double width);
  double SymbolHeight() const { return SymbolHeight_; }
  double SymbolWidth() const { return SymbolWidth_; }

  void Line(double x1, double y1, double x2, double y2);
  // A line that leaves out what lies within the gap radius of a gap point;
  // several gaps merge into one opening from the first to the last.
  void LineWithGaps(double x1, double y1, double x2, double y2);
  void ClearGapPoints();
  void AddGapPoint(int x, int y);
  void FrameRect(int x1, int y1, int x2, int y2);
  void FillRect(int x1, int y1, int x2, int y2);
  // Filled with the brush, without outline.
  void FillEllipse(int cx, int cy, int rx, int ry);
  // Counter-clockwise on the screen from the ray at angle a1 to the ray at a2
  // (degrees, clockwise from the x axis as chart angles run); a span of 360
  // degrees draws the whole outline, never filled.
  void Arc(double cx, double cy, int rx, int ry, double a1, double a2);

  void TextOutAt(int x, int y, std::string_view text);
  void TextOutStyled(uint8_t flags, std::string_view text, double x, double y);
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  int TextWidthLogical(std::string_view text) const;
  int TextHeightLogical(std::string_view text) const;

  // A symbol glyph whose em square fills the symbol box, its ink centred on
  // (x, y) and turned by angle degrees (clockwise on the screen). Signs and points take their own
  // colours when the symbol colour mode asks for it; the pen and font colour
  // are then colour slot 40 afterwards.
  void DrawGlyph(int code, int kind, double x, double y, double angle, const THorBasis0* horoscope);
  // As DrawGlyph; a formula point whose formula shows as "A/B" is drawn as a
  // fraction of the two point glyphs.
  void DrawSymbol(int code, int kind, double x, double y, double angle, const THorBasis0* horoscope);
  // Markup text run by run at logical (x, y) in the chart font: style codes,
  // sign, aspect and point glyphs, "@" toggles between the two colours.
  void OutTextXYC_(int x, int y, int32_t colour1, int32_t colour2, std::string_view text);
  // One glyph of a markup text; x moves past it.
  void OutFont_(int& x, int y, int index, int kind);

  // Pen scaling: 0 on the screen.
  double PenScaleFactor = 0;
  double PenScaleOffset = 0;
  int32_t BackgroundColour = 0;
  int32_t GapRadius = 0;
  // The drawn symbols of a chart window; null where nothing is picked.
  TGrafObjects* HitList = nullptr;

private:
  void DeviceLine(double x1, double y1, double x2, double y2);

  TCanvas& Canvas_;
  double Sx_ = 0, Sy_ = 0, Tx_ = 0, Ty_ = 0;
  double Cx_ = 0, Cy_ = 0;
  double SymbolHeight_ = 0, SymbolWidth_ = 0;
  bool MiddleAlign_ = false;
  bool MarkLines_ = false;
  std::vector<int> GapX_, GapY_;
};
