/*
 * Turns logical chart coordinates into device integers and draws lines, arcs, texts and symbol
 * glyphs through the canvas it was given. SetMapping fixes scale and translation, SetOrigin shifts
 * the translation, and the drawing methods then pass points through ToDevice and lengths through
 * LengthToDevice, so a mapping has to be set before anything is drawn. Glyph drawing looks up the
 * symbol map and colours in the current settings, fits the font to the symbol box and remembers
 * measured proportions in one table shared by all canvases. Markup text is cut into runs and
 * glyphs, each moving the pen position to the right. Pen, font and brush live in the canvas
 * itself, so methods that borrow them put them back, except where a changed colour, font or pen is
 * meant to stay.
 */
#include "chart/my_canvas.h"

#include "chart/wmf_device.h"
#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/log.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Empty until SetFormulaDisplayHook fills it, so DrawSymbol tests it before calling. As a
// function-local static it exists from its first use, whatever the order in which other static
// objects are set up.
TFormulaDisplayHook& FormulaDisplayHook()
{
  static TFormulaDisplayHook hook;
  return hook;
}

// Half to even, as the old rounding of sizes did.
int Round(double v)
{
  // Converting a NaN or an out-of-range double to int is undefined, hence the zero and the clamp.
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::nearbyint(v), -2.0e9, 2.0e9));
}

// Toward zero; coordinates far off the device are held in the integer range.
int Trunc(double v)
{
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -2.0e9, 2.0e9));
}

std::string Utf8Char(char32_t c)
{
  std::string s;
  Utf8Append(s, c);
  return s;
}

// Null while no settings are loaded; callers then draw no glyph.
const CAstroFont* SymbolMap()
{
  const CParameter* p = Parameter();
  return p ? SymbolFontOf(*p) : nullptr;
}

const TDisplayState* Display()
{
  const CParameter* p = Parameter();
  return p ? DisplayStateOf(*p) : nullptr;
}

// Colour 0 stands in when there is no display state or the slot lies outside the table.
int32_t ColourSlot(int slot)
{
  const TDisplayState* d = Display();
  return d && slot >= 0 && slot < kColourSlotCount ? d->Colours.Slots[static_cast<size_t>(slot)] : 0;
}

// The box a glyph fills: the em square of its font, as wide as the font is
// stretched. The symbol fonts have text cells far taller than their glyphs
// (Noto Sans Symbols twice its em), so fitting the cell into the symbol box
// would shrink a glyph and stretch it sideways.
void GlyphBox(const TCanvas& canvas, bool hasGlyph, int& height, int& width)
{
  height = width = 0;
  if (!hasGlyph) return;
  const QFont& f = canvas.QtFont();
  // Qt reports a pixel size of -1 for a font that was sized in points; that counts as 0 here. A
  // stretch of 0 means none was asked for and is taken as 100 percent, so an em of 24 at stretch
  // 50 gives a box 24 high and 12 wide.
  const int em = std::max(0, f.pixelSize());
  const int stretch = f.stretch() > 0 ? f.stretch() : 100;
  height = em;
  width = Round(em * (stretch / 100.0));
}

// The middle of a glyph's ink from the top left of its text cell, where
// TCanvas::TextOut puts its point: the glyph is centred as the eye sees it.
QPointF InkCentre(const TCanvas& canvas, const std::string& ch)
{
  // The rectangle is relative to the base line, with y negative above it, so the ascent is added
  // to count from the cell's top. With ascent 20 and ink from -14 to 0, the centre lies 13 below
  // the top. A glyph without ink falls back to the middle of its cell.
  const QRectF ink = QFontMetricsF(canvas.QtFont(), &canvas.Device()).tightBoundingRect(QString::fromStdString(ch));
  if (ink.isEmpty()) return {canvas.TextWidth(ch) / 2.0, canvas.TextHeight(ch) / 2.0};
  return {ink.center().x(), canvas.Ascent() + ink.center().y()};
}

}  // namespace

void SetFormulaDisplayHook(TFormulaDisplayHook hook) { FormulaDisplayHook() = std::move(hook); }

TGlyphRatios& GlyphRatios()
{
  static TGlyphRatios ratios;
  return ratios;
}

void SetScaledPen(TCanvas& canvas, int style, int width, double offset, double factor)
{
  // With factor 600 and offset 0 a width of 2 becomes 1200 / 60 = 20; factor 0 leaves the width in
  // plain device units.
  if (factor != 0) width = Round((width * factor + offset) / 60.0);
  if (width < 1) width = 1;
  canvas.SetPenWidth(width);
  // The range check comes before the cast, so a style outside 0..4 draws solid instead of becoming
  // an invalid enum value.
  canvas.SetPenStyle(style >= 0 && style <= 4 ? static_cast<TPenStyle>(style) : TPenStyle::Solid);
}

// Keeps only a reference, so the canvas has to outlive this object.
TMyCanvas::TMyCanvas(TCanvas& canvas) : BackgroundColour(canvas.Brush().Colour), Canvas_(canvas) {}

void TMyCanvas::SetMapping(int dx0, int dy0, int dx1, int dy1, int lx0, int ly0, int lx1, int ly1)
{
  // A mapping without logical extent has no scale; points then stay where they are.
  Sx_ = lx1 != lx0 ? static_cast<double>(dx1 - dx0) / (lx1 - lx0) : 0;
  // Device 0..600 for logical 0..4800 gives a scale of 0.125, so logical 2400 lands on 300. Device
  // corners given in reverse order make the scale negative and mirror the axis; lengths therefore
  // use its absolute value.
  Sy_ = ly1 != ly0 ? static_cast<double>(dy1 - dy0) / (ly1 - ly0) : 0;
  Tx_ = dx0 - lx0 * Sx_;
  Ty_ = dy0 - ly0 * Sy_;
  // The C values are what points are mapped with; the T values keep the unshifted mapping, from
  // which SetOrigin starts anew.
  Cx_ = Tx_;
  Cy_ = Ty_;
}

void TMyCanvas::SetOrigin(int x, int y)
{
  // Computed from the mapping's own translation, not from the current one, so repeated calls
  // replace each other instead of adding up, and (0, 0) undoes a shift when the mapping starts at
  // logical 0.
  Cx_ = x * Sx_ + Tx_;
  Cy_ = y * Sy_ + Ty_;
}

void TMyCanvas::ToDevice(int& x, int& y) const
{
  x = Trunc(x * Sx_ + Cx_);
  y = Trunc(y * Sy_ + Cy_);
}

void TMyCanvas::ToLogical(int& x, int& y) const
{
  // A click on a chart that was never painted has no logical point: it stays.
  if (Sx_ != 0) x = Trunc((x - Cx_) / Sx_);
  // Takes back the origin shift as well. The way there and back is not exact: at scale 0.125
  // logical 2403 becomes device 300 and returns as 2400.
  if (Sy_ != 0) y = Trunc((y - Cy_) / Sy_);
}

void TMyCanvas::LengthToDevice(int& width, int& height) const
{
  width = Round(width * std::fabs(Sx_));
  height = Round(height * std::fabs(Sy_));
}

void TMyCanvas::LengthToLogical(int& width, int& height) const
{
  if (Sx_ != 0) width = Round(width / std::fabs(Sx_));
  if (Sy_ != 0) height = Round(height / std::fabs(Sy_));
}

void TMyCanvas::SetColor(int32_t colour)
{
  Canvas_.SetPenColour(colour);
  Canvas_.SetFontColour(colour);
}

void TMyCanvas::SetPen(int style, int width)
{
  // Callers that want mark-lines must therefore switch them on after choosing the pen.
  MarkLines_ = false;
  SetScaledPen(Canvas_, style, width, PenScaleOffset, PenScaleFactor);
}

void TMyCanvas::SetFont(const std::string& name, int size)
{
  Canvas_.SetFontName(name);
  // At 96 pixels per inch size 10 becomes 100 logical units; a scale of 0.125 makes that 12.5,
  // rounded to even as 12. The horizontal scale alone decides the size, and without a mapping it
  // comes out as 0.
  int n = Round(size * 960.0 / Canvas_.PixelsPerInch());
  int unused = 0;
  LengthToDevice(n, unused);
  Canvas_.SetFontSize(n);
}

void TMyCanvas::SetTextAlign(int horizontal, int vertical)
{
  const THorzAlign h = horizontal == 1 ? THorzAlign::Centre : horizontal == 2 ? THorzAlign::Right : THorzAlign::Left;
  const TVertAlign v = vertical == 1 ? TVertAlign::Baseline : vertical == 2 ? TVertAlign::Top : TVertAlign::Bottom;
  Canvas_.SetTextAlign(h, v);
  // The base-line setting alone does not centre a text. TextOutStyled reads this flag and moves
  // the text down itself; TextOutAt does not.
  MiddleAlign_ = vertical == 1;
}

void TMyCanvas::SetSymbolSize(double height, double width)
{
  SymbolHeight_ = height;
  SymbolWidth_ = width;
}

void TMyCanvas::DeviceLine(double x1, double y1, double x2, double y2)
{
  // The ends are cut to whole logical units before mapping, so fractions of a logical unit never
  // reach the device.
  int ax = Trunc(x1), ay = Trunc(y1), bx = Trunc(x2), by = Trunc(y2);
  ToDevice(ax, ay);
  ToDevice(bx, by);
  Canvas_.Line(ax, ay, bx, by);
}

void TMyCanvas::Line(double x1, double y1, double x2, double y2)
{
  DeviceLine(x1, y1, x2, y2);
  if (!MarkLines_) return;
  int ax = Trunc(x1), ay = Trunc(y1), bx = Trunc(x2), by = Trunc(y2);
  ToDevice(ax, ay);
  ToDevice(bx, by);
  // The length is measured in device pixels because the pen width is too; the resulting share k is
  // then applied to the logical ends.
  const double t = std::hypot(static_cast<double>(bx) - ax, static_cast<double>(by) - ay);
  if (t == 0) return;
  const int width = Canvas_.Pen().Width;
  const double v = (PenScaleFactor == 0 ? 3.0 : 5.0) * width;
  // The thick part stays clear of both ends by w * v pixels. For pen width 1 with factor 0, v is
  // 3: a line of 100 pixels is thickened from 7.5 to 92.5 percent, while one shorter than 15
  // pixels leaves only 1.5 pixels at each end.
  const double w = t < 5 * v ? 0.5 : 2.5;
  const double k = w * v / t;
  Canvas_.SetPenWidth(width * 3);
  DeviceLine(x1 + (x2 - x1) * k, y1 + (y2 - y1) * k, x2 + (x1 - x2) * k, y2 + (y1 - y2) * k);
  Canvas_.SetPenWidth(width);
}

void TMyCanvas::LineWithGaps(double x1, double y1, double x2, double y2)
{
  const double dx = x2 - x1, dy = y2 - y1;
  const double l2 = dx * dx + dy * dy;
  // Positions run from 0 at the start to 1 at the end. Starting with 1 and 0 means no gap: the
  // first piece below then covers the whole line and the second is skipped.
  double first = 1, last = 0;
  if (l2 > 0) {
    const double length = std::sqrt(l2);
    const double r = GapRadius;
    for (size_t i = 0; i < GapX_.size(); ++i) {
      const double px = GapX_[i] - x1, py = GapY_[i] - y1;
      // The cross product over the length is the distance of the gap point from the endless line;
      // beyond the radius the line passes by untouched.
      const double d = std::fabs(px * dy - py * dx) / length;
      if (d > r) continue;
      // u is the foot of the perpendicular and v half the chord cut by the gap circle, both as
      // shares of the line. On a line from 0 to 100 a gap at 50 with radius 10 opens 0.4 to 0.6.
      const double u = (px * dx + py * dy) / l2;
      const double v = std::sqrt(r * r - d * d) / length;
      // The circle meets the endless line but not the stretch between the two ends.
      if (u + v < 0 || u - v > 1) continue;
      first = std::min(first, u - v);
      last = std::max(last, u + v);
    }
  }
  first = std::clamp(first, 0.0, 1.0);
  last = std::clamp(last, 0.0, 1.0);
  // A piece of no length would still set a pixel: an end inside a gap stays open.
  if (first > 0) Line(x1, y1, x1 + dx * first, y1 + dy * first);
  if (last > first && last < 1) Line(x1 + dx * last, y1 + dy * last, x2, y2);
}

void TMyCanvas::ClearGapPoints()
{
  GapX_.clear();
  GapY_.clear();
}

// The two vectors run in parallel: equal index, same point. Points stay until ClearGapPoints is
// called, so they affect each later LineWithGaps.
void TMyCanvas::AddGapPoint(int x, int y)
{
  GapX_.push_back(x);
  GapY_.push_back(y);
}

void TMyCanvas::FrameRect(int x1, int y1, int x2, int y2)
{
  int ax = x1, ay = y1, bx = x2, by = y2;
  ToDevice(ax, ay);
  ToDevice(bx, by);
  QPolygon p;
  // The first corner is repeated to close the outline; a polyline leaves the inside unfilled.
  p << QPoint(ax, ay) << QPoint(bx, ay) << QPoint(bx, by) << QPoint(ax, by) << QPoint(ax, ay);
  Canvas_.Polyline(p);
}

void TMyCanvas::FillRect(int x1, int y1, int x2, int y2)
{
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  ToDevice(x1, y1);
  ToDevice(x2, y2);
  Canvas_.FillRect(x1, y1, x2, y2);
}

void TMyCanvas::FillEllipse(int cx, int cy, int rx, int ry)
{
  ToDevice(cx, cy);
  LengthToDevice(rx, ry);
  // The outline is suppressed through the pen style, so the whole pen is saved and put back for
  // the caller.
  const TCanvasPen pen = Canvas_.Pen();
  Canvas_.SetPenStyle(TPenStyle::Clear);
  Canvas_.Ellipse(cx - rx, cy - ry, cx + rx, cy + ry);
  Canvas_.SetPen(pen);
}

void TMyCanvas::Arc(double cx, double cy, int rx, int ry, double a1, double a2)
{
  int x = Trunc(cx), y = Trunc(cy);
  ToDevice(x, y);
  LengthToDevice(rx, ry);
  // Both angles turn up by whole circles until neither is negative.
  const double lowest = std::min(a1, a2);
  if (lowest < 0 && std::isfinite(lowest)) {
    // Adding the same whole turns to both keeps the span: -30 to 60 becomes 330 to 420.
    const double turns = std::ceil(-lowest / 360.0);
    a1 += 360.0 * turns;
    a2 += 360.0 * turns;
  }
  // Start and end rays would coincide for a full turn, so it is drawn as an ellipse, with the
  // brush cleared to keep the inside unfilled.
  if (a2 - a1 == 360.0) {
    const TCanvasBrush brush = Canvas_.Brush();
    Canvas_.SetBrushStyle(TBrushStyle::Clear);
    Canvas_.Ellipse(x - rx, y - ry, x + rx, y + ry);
    Canvas_.SetBrush(brush);
    return;
  }
  const double r1 = a1 * kDegToRad, r2 = a2 * kDegToRad;
  // The rays are given by points 10000 pixels from the centre, so cutting them to integers hardly
  // turns them. Device y grows downward, which makes increasing angles run clockwise.
  const int xs = x + Trunc(10000 * std::cos(r1)), ys = y + Trunc(10000 * std::sin(r1));
  const int xe = x + Trunc(10000 * std::cos(r2)), ye = y + Trunc(10000 * std::sin(r2));
  // The metafile keeps the arc as an arc; it is told before the painter draws it.
  if (const auto* wmf = dynamic_cast<const TWmfDevice*>(&Canvas_.Device()))
    wmf->AnnounceArc(QRect(QPoint(x - rx, y - ry), QPoint(x + rx, y + ry)), QPoint(xs, ys), QPoint(xe, ye));
  Canvas_.Arc(x - rx, y - ry, x + rx, y + ry, xs, ys, xe, ye);
}

void TMyCanvas::TextOutAt(int x, int y, std::string_view text)
{
  ToDevice(x, y);
  Canvas_.TextOut(x, y, text);
}

void TMyCanvas::TextOutStyled(uint8_t flags, std::string_view text, double x, double y)
{
  int dx = Trunc(x), dy = Trunc(y);
  ToDevice(dx, dy);
  // The chart font set here stays on the canvas afterwards; OutTextXYC_ relies on that when it
  // measures a run just after drawing it.
  if (!(flags & kTextOwnFont)) {
    const CParameter* p = Parameter();
    SetFont(p ? p->Main.Fonts.Names[1] : std::string("Arial"), p ? p->Main.Fonts.Sizes[1] : 10);
  }
  if (MiddleAlign_) {
    // The shift is made in device pixels, after mapping. A device that reports no text height gets
    // an estimate from the font height.
    int h = Canvas_.TextHeight(text);
    if (h == 0) h = Round(std::abs(Canvas_.FontHeight()) * 1.2);
    dy += h / 3;
  }
  if (flags & kTextLowered) dy += Canvas_.TextHeight("A") / 3;
  Canvas_.TextOut(dx, dy, text);
}

int TMyCanvas::TextWidth(std::string_view text) const
{
  const int w = Canvas_.TextWidth(text);
  // When the device measures nothing, the width is estimated per character, not per byte, so UTF-8
  // sequences count once.
  if (w == 0 && !text.empty()) return std::abs(Canvas_.FontHeight()) * static_cast<int>(Utf8Length(text)) * 2;
  return w;
}

int TMyCanvas::TextHeight(std::string_view text) const
{
  const int h = Canvas_.TextHeight(text);
  if (h != 0) return h;
  return Round(std::abs(Canvas_.FontHeight()) * 1.52);
}

// Width and height are measured together because LengthToLogical converts a pair, each axis by its
// own scale.
int TMyCanvas::TextWidthLogical(std::string_view text) const
{
  int w = TextWidth(text), h = TextHeight(text);
  LengthToLogical(w, h);
  return w;
}

int TMyCanvas::TextHeightLogical(std::string_view text) const
{
  int w = TextWidth(text), h = TextHeight(text);
  LengthToLogical(w, h);
  return h;
}

void TMyCanvas::DrawGlyph(int code, int kind, double x, double y, double angle, const THorBasis0* horoscope)
{
  if (!std::isfinite(angle)) angle = 0;
  int px = Trunc(x), py = Trunc(y);
  const CParameter* settings = Parameter();
  // The position in the planet list selects both the point's colour and its cached ratio; other
  // kinds keep 0.
  const int position = kind == gkPoint && settings ? settings->PlanetListPosition(static_cast<PointCode>(code)) : 0;
  if (kind == gkSign && (MarkupDrawFlags & kDrawSignColours) && code >= 1 && code <= 12)
    SetColor(ColourSlot(kColourSlotSigns + code - 1));
  else if (kind == gkPoint && (MarkupDrawFlags & kDrawPointColours))
    SetColor(GetPlanetColour(position, horoscope));

  // Symbol sizes are thousandths of 4800 units: 40 gives 192 logical units, or 24 pixels at scale
  // 0.125. A width of 0 stays 0 and leaves the proportions to the font.
  int w = Round(4.8 * SymbolWidth_), h = Round(4.8 * SymbolHeight_);
  LengthToDevice(w, h);
  // Saved before anything is changed, though after the symbol colour was set; the end of the
  // method restores from these.
  const TCanvasBrush brush = Canvas_.Brush();
  const TCanvasFont font = Canvas_.Font();
  const THorzAlign hAlign = Canvas_.HorzAlign();
  const TVertAlign vAlign = Canvas_.VertAlign();
  Canvas_.SetBrushStyle(TBrushStyle::Clear);

  const CAstroFont* map = SymbolMap();
  const TGlyph glyph = map && code >= 0 && code <= 255
                           ? map->GlyphFor(static_cast<uint8_t>(kind + 23), static_cast<uint8_t>(code))
                           : 0;
  const TResolvedGlyph resolved = map ? map->ResolveGlyph(glyph) : TResolvedGlyph{};
  double* cached = nullptr;
  if (kind == gkSign && code >= 1 && code <= 12) cached = &GlyphRatios().Signs[static_cast<size_t>(code)];
  if (kind == gkPoint) cached = &GlyphRatios().Positions[static_cast<size_t>(position)];
  double r = cached ? *cached : 0;
  // A known ratio widens or narrows the request at once; with 0 the plain box width is tried and
  // the result measured below.
  int fontWidth = r != 0 ? Round(w * r) : w;
  int fontHeight = h;

  TCanvasFont g = font;
  g.Name = resolved.Family.isEmpty() ? font.Name : resolved.Family.toStdString();
  g.Height = -fontHeight;  // the em of the glyph font is the box height
  g.Width = fontWidth;
  // The font's escapement counts tenths of a degree counter-clockwise while angle runs clockwise:
  // 90 becomes 270 degrees, hence 2700.
  g.Escapement = Round(Norm360(-angle) * 10);
  g.Style = 0;
  g.Colour = Canvas_.FontColour();
  g.CharSet = 1;
  Canvas_.SetFont(g);
  ToDevice(px, py);

  // An unmapped glyph leaves the string empty: nothing is drawn, but colours, font and brush are
  // still brought to their final state.
  const std::string ch = GlyphChar(glyph) != 0 ? Utf8Char(resolved.Char) : std::string();
  int th = 0, tw = 0;
  GlyphBox(Canvas_, !ch.empty(), th, tw);
  if (r == 0 && tw != 0) {
    // The factor w / h takes the requested distortion out again, leaving the glyph's own height to
    // width. A box 24 high and 12 wide that is met exactly gives 24 / 12 * 12 / 24 = 1.
    r = fontWidth == 0 || h == 0 ? static_cast<double>(th) / tw : static_cast<double>(th) / tw * w / h;
    if (cached) *cached = r;
  }
  // A requested size of 0 sets no target in that direction and so counts as met.
  const bool fills = (th == fontHeight || fontHeight == 0) && (tw == w || fontWidth == 0);
  if (!fills) {
    if (th != 0 && tw != 0) {
      // Corrects the request by the error of the first try: if 24 was asked for and wanted but 20
      // measured, the next request is 24 * 24 / 20, rounded to 29. One correction is made, without
      // further tries.
      fontWidth = Round(static_cast<double>(w) * fontWidth / tw);
      fontHeight = Round(static_cast<double>(fontHeight) * fontHeight / th);
      g.Height = -fontHeight;
      g.Width = fontWidth;
      Canvas_.SetFont(g);
      GlyphBox(Canvas_, !ch.empty(), th, tw);
    } else {
      th = fontHeight;
      // An unmeasured glyph without a cached ratio is taken as square.
      tw = w != 0 ? w : r != 0 ? Round(fontHeight / r) : fontHeight;
    }
  }

  // The glyph turns about its centre, which falls on the point.
  const QPointF centre = ch.empty() ? QPointF(tw / 2.0, th / 2.0) : InkCentre(Canvas_, ch);
  // Text is placed by its top left corner, so the centre offset is turned first and then
  // subtracted. For a centre at (8, 12) and angle 90 the corner goes to 12 right of and 8 above
  // the point.
  const double c = std::cos(-angle * kDegToRad), s = std::sin(-angle * kDegToRad);
  const int left = Round(px - (centre.x() * c + centre.y() * s));
  const int top = Round(py - (-centre.x() * s + centre.y() * c));
  if (!ch.empty()) {
    Canvas_.SetTextAlign(THorzAlign::Left, TVertAlign::Top);
    Canvas_.TextOut(left, top, ch);
    Canvas_.SetTextAlign(hAlign, vAlign);
  }

  // Retrograde glyphs, kind 0, leave the current colours alone.
  if (kind > 0) SetColor(ColourSlot(kColourSlotNamed));
  TCanvasFont back = font;
  // The saved font still holds the old colour; without this line restoring it would undo the
  // colour just chosen.
  back.Colour = Canvas_.FontColour();
  Canvas_.SetFont(back);
  Canvas_.SetBrush(brush);
}

void TMyCanvas::DrawSymbol(int code, int kind, double x, double y, double angle, const THorBasis0* horoscope)
{
  const TDisplayState* d = Display();
  // Formula points occupy codes 71 to 91, stored from index 0 on, so code 73 reads formula 2.
  if (kind == gkPoint && code >= 71 && code <= 91 && d && FormulaDisplayHook()) {
    const std::string& formula = d->Display.Formulas[static_cast<size_t>(code - 71)];
    if (formula.find('/') != std::string::npos) {
      const std::string shown = FormulaDisplayHook()(formula);
      // Exactly two point glyphs round a slash qualify: marker, code, slash, marker, code. Any
      // other form falls through to the single glyph.
      if (shown.size() == 5 && shown[0] == kMarkupPoint && shown[2] == '/' && shown[3] == kMarkupPoint) {
        // Half the box height enlarged by 1.8... at height 40 this is 43.2 logical units. At angle
        // 0 the first glyph sits up and to the left by these offsets, the second down and to the
        // right.
        const double a = SymbolHeight_ * 4.8 / 8 * 1.8;
        double b = SymbolWidth_ * 4.8 / 8 * 1.8;
        if (b == 0) b = a;
        const double t = angle * kDegToRad;
        const double u = a * std::cos(t) - b * std::sin(t);
        const double v = -a * std::sin(t) + b * std::cos(t);
        const double savedHeight = SymbolHeight_, savedWidth = SymbolWidth_;
        // DrawGlyph reads the size from the members, so they are reduced for the two calls and
        // restored before returning.
        SymbolHeight_ /= 1.8;
        SymbolWidth_ /= 1.8;
        DrawGlyph(static_cast<uint8_t>(shown[1]), gkPoint, x - u, y - v, angle, horoscope);
        DrawGlyph(static_cast<uint8_t>(shown[4]), gkPoint, x + u, y + v, angle, horoscope);
        // The stroke takes the pen colour DrawGlyph left behind. Afterwards the pen is solid with
        // width 1 and mark-lines are off.
        SetPen(0, 2);
        Line(x - 0.9 * u, y + 0.9 * v, x + 0.9 * u, y - 0.9 * v);
        SetPen(0, 1);
        SymbolHeight_ = savedHeight;
        SymbolWidth_ = savedWidth;
        return;
      }
    }
  }
  DrawGlyph(code, kind, x, y, angle, horoscope);
}

void TMyCanvas::OutTextXYC_(int x, int y, int32_t colour1, int32_t colour2, std::string_view text)
{
  SetFontColor(colour1);
  uint8_t style = 0;
  std::string run;
  size_t i = 0;
  const size_t n = text.size();
  auto dropped = [&](uint8_t b) {
    LogMsg(1, "TMyCanvas.OutTextXYC_(" + std::to_string(x) + "," + std::to_string(y) + "," +
                  std::to_string(colour1) + "," + std::to_string(colour2) + ",txt)");
    LogMsg(1, "ASCII - " + std::to_string(b) + " in '" + std::string(text) + "'");
  };
  // Drawing comes before measuring because TextOutStyled selects the chart font the width depends
  // on. An empty run changes nothing, so extra calls do no harm.
  auto flush = [&](uint8_t runStyle) {
    if (run.empty()) return;
    TextOutStyled(runStyle, run, x, y);
    x += TextWidthLogical(run);
    run.clear();
  };
  while (i < n) {
    const uint8_t b = static_cast<uint8_t>(text[i++]);
    const uint8_t before = style;
    int glyphKind = -1, glyphIndex = 0;
    if (b == kMarkupStyle && i < n) {
      bool known = true;
      switch (text[i]) {
      case 'L': style |= kTextLowered; break;
      case 'l': style &= static_cast<uint8_t>(~kTextLowered); break;
      case 'F': style |= kTextBold; break;
      case 'f': style &= static_cast<uint8_t>(~kTextBold); break;
      case 'K': style |= kTextItalic; break;
      case 'k': style &= static_cast<uint8_t>(~kTextItalic); break;
      case 'U': style = static_cast<uint8_t>((style | kTextUnderline) & ~kTextDoubleUnderline); break;
      case '2': style = static_cast<uint8_t>((style | kTextDoubleUnderline) & ~kTextUnderline); break;
      case 'u': style &= static_cast<uint8_t>(~(kTextUnderline | kTextDoubleUnderline)); break;
      // An unknown letter is not consumed; the style byte vanishes and the letter appears as
      // ordinary text.
      default: known = false;
      }
      if (known) ++i;
    } else if (b == kMarkupStyle) {
      // A style byte at the very end has no letter to act on.
    } else if (b >= kMarkupSign && b <= kMarkupPoint) {
      if (i < n) {
        // Relies on the marker bytes following kMarkupRetrograde in the order of the gk kinds. The
        // byte after the marker is the glyph's index, whatever its value.
        glyphKind = b - kMarkupRetrograde;
        glyphIndex = static_cast<uint8_t>(text[i++]);
      }
    } else if (b == kMarkupColour || b == kMarkupPiece || b == kMarkupRetrograde || b == '~') {
      dropped(b);
      // These two carry an argument byte, which has to be skipped or it would be printed.
      if ((b == kMarkupPiece || b == kMarkupRetrograde) && i < n) ++i;
    } else if (b == '@') {
      // The text before the switch keeps the colour it was written in.
      flush(style);
      SetFontColor(GetFontColor() == colour2 ? colour1 : colour2);
    } else {
      run += static_cast<char>(b);
    }
    // A run ends when the style changes, a glyph follows or the text is over. It is written in the
    // style that held before this byte, so a change affects only what comes after it.
    if (style != before || glyphKind >= 0 || i >= n) {
      flush(before);
      if (glyphKind >= 0) {
        const int32_t saved = GetFontColor();
        OutFont_(x, y, glyphIndex, glyphKind);
        SetFontColor(saved);
      }
    }
  }
  SetFontColor(colour1);
}

void TMyCanvas::OutFont_(int& x, int y, int index, int kind)
{
  LogMsg(1, "Enter TMyCanvas.OutFont_(" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                std::to_string(index) + ", " + std::to_string(kind) + ")");
  const CAstroFont* map = SymbolMap();
  // The range checks guard the narrowing casts below; on failure x stays put and the following
  // text closes up.
  if (!map || index < 0 || index > 255 || kind < 0 || kind > 3) return;
  const TGlyph glyph = map->GlyphFor(static_cast<uint8_t>(kind + 23), static_cast<uint8_t>(index));
  if (GlyphChar(glyph) == 0) return;
  const TResolvedGlyph resolved = map->ResolveGlyph(glyph);
  const std::string savedName = Canvas_.FontName();
  // Only the family is exchanged, so the glyph takes the size the canvas font has at this moment.
  // The width has to be measured before the old name returns.
  Canvas_.SetFontName(resolved.Family.toStdString());
  const std::string ch = Utf8Char(resolved.Char);
  TextOutStyled(kTextOwnFont, ch, x, y);
  x += TextWidthLogical(ch);
  Canvas_.SetFontName(savedName);
}
