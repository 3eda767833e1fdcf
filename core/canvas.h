#pragma once
// The drawing surface of every list, table, chart and printout: a canvas in
// the manner of the old device contexts (a current font, pen and brush,
// integer device pixels, y downward) over QPainter on any paint device: the
// QImage back-buffer of a window, a QPrinter page, our own metafile device.
//
// Texts are UTF-8. They are measured with the font metrics of the canvas's
// own device, so a layout measured on a device fits when drawn on it, and a
// measuring canvas over a widget stands in for the screen while a printer or
// metafile is drawn.
//
// Pixel rules, kept so that frames and bars come out as the lists expect:
// shapes are drawn without anti-aliasing; Line draws both end points;
// Rectangle, FillRect and Ellipse exclude the right and bottom edge of the
// rectangle they are given.

#include <QFont>
#include <QFontMetricsF>
#include <QPolygon>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QPaintDevice;
class QPainter;

// Font style bits.
enum : uint8_t {
  kFontBold = 1,
  kFontItalic = 2,
  kFontUnderline = 4,
  kFontStrikeOut = 8,
};

enum class TPenStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
enum class TBrushStyle : uint8_t { Solid, Clear };

// Where TextOut's point lies on the text.
enum class THorzAlign : uint8_t { Left, Centre, Right };
enum class TVertAlign : uint8_t { Top, Baseline, Bottom };

struct TCanvasFont {
  // A family name; "Arial" resolves to its metric twin through fontconfig.
  std::string Name = "Arial";
  // Pixels: negative gives the character height (the em), positive the cell
  // height (ascent + descent); 0 the size of a 10-point font.
  int32_t Height = -13;
  uint8_t Style = 0;
  int32_t Colour = 0;      // colour value, red in the low byte
  uint8_t CharSet = 1;     // 1 the default set; kept for the writers that record it
  int32_t Width = 0;       // average character width in pixels; 0 the font's own
  int32_t Escapement = 0;  // tenths of a degree, counter-clockwise

  bool operator==(const TCanvasFont&) const = default;
};

struct TCanvasPen {
  int32_t Colour = 0;
  int32_t Width = 1;
  TPenStyle Style = TPenStyle::Solid;
};

struct TCanvasBrush {
  int32_t Colour = 0x00FFFFFF;
  TBrushStyle Style = TBrushStyle::Solid;
};

class TCanvas {
public:
  // Draws on the device through a painter of its own, active while the
  // canvas lives (a QImage, a printer job, a metafile being recorded). A
  // device that refuses a painter leaves a canvas that only measures.
  explicit TCanvas(QPaintDevice& device);
  // Draws through the caller's active painter, as in a paint event.
  explicit TCanvas(QPainter& painter);
  // Measures with the device's metrics and draws nothing: a widget outside
  // its paint event, whose metrics stand for the screen.
  struct TMeasureOnly {};
  static constexpr TMeasureOnly kMeasureOnly{};
  TCanvas(const QPaintDevice& device, TMeasureOnly);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  bool CanDraw() const { return Painter_ != nullptr; }
  // The painter the canvas draws through; null on a measuring canvas.
  QPainter* Painter() { return Painter_; }
  const QPaintDevice& Device() const { return *Device_; }
  // The device's logical resolution; font sizes in points convert with it.
  int PixelsPerInch() const;

  const TCanvasFont& Font() const { return Font_; }
  void SetFont(const TCanvasFont& font);
  const std::string& FontName() const { return Font_.Name; }
  void SetFontName(std::string_view name);
  int32_t FontHeight() const { return Font_.Height; }
  void SetFontHeight(int32_t height);
  // Points: Height = -size x pixels per inch / 72, rounded; reading gives
  // -Height x 72 / pixels per inch, rounded (negative for a cell height).
  int32_t FontSize() const;
  void SetFontSize(int32_t points);
  uint8_t FontStyle() const { return Font_.Style; }
  void SetFontStyle(uint8_t style);
  int32_t FontColour() const { return Font_.Colour; }
  void SetFontColour(int32_t colour);
  uint8_t FontCharSet() const { return Font_.CharSet; }
  void SetFontCharSet(uint8_t charSet) { Font_.CharSet = charSet; }
  void SetFontWidth(int32_t width);
  void SetFontEscapement(int32_t tenths);
  // The Qt font the canvas draws and measures with.
  const QFont& QtFont() const;

  const TCanvasPen& Pen() const { return Pen_; }
  void SetPen(const TCanvasPen& pen) { Pen_ = pen; }
  void SetPenColour(int32_t colour) { Pen_.Colour = colour; }
  void SetPenWidth(int32_t width) { Pen_.Width = width; }
  void SetPenStyle(TPenStyle style) { Pen_.Style = style; }
  const TCanvasBrush& Brush() const { return Brush_; }
  void SetBrush(const TCanvasBrush& brush) { Brush_ = brush; }
  void SetBrushColour(int32_t colour) { Brush_.Colour = colour; }
  void SetBrushStyle(TBrushStyle style) { Brush_.Style = style; }

  void SetTextAlign(THorzAlign horizontal, TVertAlign vertical);
  THorzAlign HorzAlign() const { return HorzAlign_; }
  TVertAlign VertAlign() const { return VertAlign_; }

  // Writes the text in the font colour; with the default alignment (x, y) is
  // the top left corner of the text's cell. The escapement turns the text
  // about that point.
  void TextOut(int x, int y, std::string_view text);
  // The advance of the text in whole pixels; 0 for an empty text.
  int TextWidth(std::string_view text) const;
  // The font's cell height (ascent + descent), whatever the text.
  int TextHeight(std::string_view text) const;
  int Ascent() const;
  int Descent() const;

  void Line(int x1, int y1, int x2, int y2);
  void Polyline(const QPolygon& points);
  // Filled with the brush, outlined with the pen.
  void Polygon(const QPolygon& points);
  // Corners in any order; outline with the pen, inside with the brush.
  void Rectangle(int x1, int y1, int x2, int y2);
  // The brush alone.
  void FillRect(int x1, int y1, int x2, int y2);
  void Ellipse(int x1, int y1, int x2, int y2);
  // The outline of the ellipse in the box, counter-clockwise on the screen
  // from the ray through (xStart, yStart) to the ray through (xEnd, yEnd);
  // the whole ellipse when the rays coincide.
  void Arc(int x1, int y1, int x2, int y2, int xStart, int yStart, int xEnd, int yEnd);

private:
  void FontChanged();
  const QFontMetricsF& Metrics() const;
  void ApplyPen();
  void ApplyBrush();
  // Top left of a text's cell for the alignment.
  QPointF AlignOffset(std::string_view text) const;

  const QPaintDevice* Device_ = nullptr;
  QPainter* Painter_ = nullptr;
  std::unique_ptr<QPainter> OwnPainter_;
  TCanvasFont Font_;
  TCanvasPen Pen_;
  TCanvasBrush Brush_;
  THorzAlign HorzAlign_ = THorzAlign::Left;
  TVertAlign VertAlign_ = TVertAlign::Top;
  // The fonts a list switches between (styles, symbol fonts, smaller
  // pieces) are few: each is resolved once per canvas.
  struct TResolvedFont {
    std::string Name;
    int32_t Height;
    uint8_t Style;
    int32_t Width;
    QFont Font;
    QFontMetricsF Metrics;
    // Lists measure the same short texts over and over (digits, masks,
    // symbols, names).
    mutable std::unordered_map<std::string, int> Widths;
  };
  mutable std::vector<TResolvedFont> Resolved_;
  mutable const TResolvedFont* Current_ = nullptr;
};

// The Qt colour of a colour value (system colours from the palette).
QColor CanvasColour(int32_t value);
