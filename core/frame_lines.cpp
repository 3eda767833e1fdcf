/*
 * Collects the end points of lines and bars met in markup text and draws them once both ends are
 * known. TLineElements::Add checks and stores each end; Draw turns the stored offsets into pixels,
 * pairs ends with opposite letters and passes each pair to DrawFrameLine or DrawBar. The elements
 * stay stored after drawing, so Draw can run again. Frame lines take their colours from the
 * application palette, bars from a colour letter and the global MarkupDrawFlags.
 */
#include "core/frame_lines.h"

#include "core/canvas.h"
#include "core/color_value.h"
#include "core/markup.h"
#include "core/markup_renderer.h"

#include <QGuiApplication>
#include <QPalette>

#include <cmath>

// Starts null, so it must be filled before anything is added or drawn through it.
std::unique_ptr<TLineElements> MarkupLineElements;

namespace {

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c)
{
  return c == 'B' || c == 'L' || c == 'O' || c == 'R' || c == 'T' || c == 'U';
}

int32_t PaletteColour(QPalette::ColorRole role)
{
  // Read at each call and not kept, so a changed palette shows at the next drawing.
  return QColorToColorValue(QGuiApplication::palette().color(QPalette::Active, role));
}

// Each component of a colour value through f.
template <typename F>
int32_t MapComponents(int32_t colour, F f)
{
  return MakeColorValue(f(colour & 0xFF), f((colour >> 8) & 0xFF), f((colour >> 16) & 0xFF));
}

struct TBarColours {
  int32_t Face, Light, Dark;
};

// The letter's case matters: 'F' and 'f' are different colours. An unknown letter leaves base
// negative and gives the button colours. When no colour flag is set the grey value replaces the
// colour; 'b', 'f' and 'k' then all share 128.
TBarColours BarColours(int32_t letter)
{
  int32_t base = -1;
  int grey = 128;
  switch (letter) {
  case 'E': base = 0x008000; grey = 150; break;
  case 'F': base = 0x0000FF; grey = 76; break;
  case 'L': base = 0x00FFFF; grey = 226; break;
  case 'W': base = 0xFF0000; grey = 28; break;
  case 'b': base = 0xFFFFFF; break;
  case 'f': base = 0xC0C0C0; break;
  case 'k': base = 0x808080; break;
  default: break;
  }
  if (base < 0) return {ButtonFaceColour(), ButtonHighlightColour(), ButtonShadowColour()};
  const bool colourOutput = MarkupDrawFlags & (kDrawAspectColours | kDrawSignColours | kDrawPointColours);
  const int32_t face = colourOutput ? base : MakeColorValue(grey, grey, grey);
  // Light lies halfway to 255 and dark is half the component: 128 gives 191 and 64.
  return {face, MapComponents(face, [](int c) { return (c + 255) / 2; }),
          MapComponents(face, [](int c) { return c / 2; })};
}

}  // namespace

int32_t ButtonFaceColour() { return PaletteColour(QPalette::Button); }
int32_t ButtonHighlightColour() { return PaletteColour(QPalette::Light); }
int32_t ButtonShadowColour() { return PaletteColour(QPalette::Dark); }

// The text is one letter and two numbers of four characters each. Text of another length, a
// negative position or an unknown letter is dropped silently.
void TLineElements::Add(int32_t x, int32_t y, std::string_view text)
{
  if (text.size() != 9 || x < 0 || y < 0) return;
  const char letter = Upper(text[0]);
  if (!IsLetter(letter)) return;
  TLineElement e;
  e.X = x;
  e.Y = y;
  e.Letter = letter;
  e.First = ByteStringToInt(text.substr(1, 4));
  e.Second = ByteStringToInt(text.substr(5, 4));
  Elements_.push_back(e);
}

void TLineElements::Draw(TCanvas& canvas, int mode)
{
  const int cw = MeasureTextWidth(canvas, "W");
  const int ch = Round(MeasureTextHeight(canvas, "W") * RowFactor);
  // First and Second are hundredths of a character width and of a row height: First = 250 at a
  // width of 8 moves the point 20 pixels left. For 'T' and 'B' First is the colour letter of the
  // bar instead, so it must not shift x.
  auto anchorX = [&](const TLineElement& e) {
    return e.Letter == 'T' || e.Letter == 'B' ? e.X : e.X - Round(e.First * static_cast<double>(cw) / 100.0);
  };
  auto anchorY = [&](const TLineElement& e) { return e.Y + Round(e.Second * static_cast<double>(ch) / 100.0); };
  // Pairs from an earlier call are forgotten, else a second Draw would find nothing to join.
  for (TLineElement& e : Elements_) e.Joined = false;

  const size_t n = Elements_.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    TLineElement& p = Elements_[i];
    // An element joins at most one partner, the first that fits in the order they were added.
    for (size_t j = i + 1; j < n && !p.Joined; ++j) {
      TLineElement& q = Elements_[j];
      if (q.Joined) continue;
      const char a = p.Letter, b = q.Letter;
      bool join = false;
      if ((a == 'O' && b == 'U') || (a == 'U' && b == 'O') || (a == 'T' && b == 'B') ||
          (a == 'B' && b == 'T')) {
        // The stored values are compared, not the pixels. A 'U' must lie above its 'O', whichever
        // was added first; 'T' and 'B' have no such test.
        join = p.X == q.X && p.First == q.First;
        if (join && a == 'O') join = anchorY(q) < anchorY(p);
        if (join && a == 'U') join = anchorY(q) > anchorY(p);
      } else if ((a == 'L' && b == 'R') || (a == 'R' && b == 'L')) {
        // The same for level lines: an 'R' must lie to the left of its 'L'.
        join = p.Y == q.Y && p.Second == q.Second;
        if (join && a == 'L') join = anchorX(q) < anchorX(p);
        if (join && a == 'R') join = anchorX(q) > anchorX(p);
      }
      if (!join) continue;
      // In other modes the pairs are only marked as joined and nothing is drawn.
      if (mode == 1) {
        if (a == 'T' || a == 'B')
          DrawBar(canvas, p.X, anchorY(p), anchorY(q), p.First, Round(0.9 * MeasureTextHeight(canvas, "W")));
        else
          DrawFrameLine(canvas, anchorX(p), anchorY(p), anchorX(q), anchorY(q), LineWidth);
      }
      p.Joined = true;
      q.Joined = true;
    }
  }
}

void DrawBar(TCanvas& canvas, int x, int y1, int y2, int32_t colourLetter, int b)
{
  // An end above the start gives a flat bar instead of one turned upside down.
  if (y2 < y1) y2 = y1;
  // Half the width, rounded up, and also the depth of the top and side faces: b = 9 gives s = 5, a
  // front from x - 5 to x + 5 and a side reaching x + 10.
  const int s = (b + 1) / 2;
  const TBarColours c = BarColours(colourLetter);
  canvas.SetPen({kColourBlack, 1, TPenStyle::Solid});
  canvas.SetBrushStyle(TBrushStyle::Solid);
  canvas.SetBrushColour(c.Light);
  canvas.Polygon(QPolygon({QPoint(x - s, y1), QPoint(x + s, y1), QPoint(x + 2 * s, y1 - s), QPoint(x, y1 - s)}));
  canvas.SetBrushColour(c.Dark);
  canvas.Polygon(
      QPolygon({QPoint(x + s, y1), QPoint(x + s, y2), QPoint(x + 2 * s, y2 - s), QPoint(x + 2 * s, y1 - s)}));
  // The front comes last, so its outline covers the edges shared with the top and side.
  canvas.SetBrushColour(c.Face);
  canvas.Rectangle(x - s, y1, x + s + 1, y2 + 1);
  canvas.SetBrushColour(kColourWhite);
}

void DrawFrameLine(TCanvas& canvas, int x1, int y1, int x2, int y2, int d)
{
  if (d <= 1) {
    canvas.SetPen({kColourBlack, 1, TPenStyle::Solid});
    canvas.Line(x1, y1, x2, y2);
    return;
  }
  const bool vertical = x1 == x2;
  // Thick lines exist only upright or level; a slanted one draws nothing.
  if (!vertical && y1 != y2) return;
  // The end offsets below count inwards from the smaller coordinate, so the ends must be in order.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int h = d / 2;
  const bool even = d % 2 == 0;
  // Shadow lines go left of or above the axis, highlight lines right of or below it. With d = 4
  // the shadow takes x1 - 1 and x1, the highlight x1 + 1 and x1 + 2; with d = 5 they take x1 - 2
  // and x1 - 1, then x1 and x1 + 1.
  for (int pass = 0; pass < 2; ++pass) {
    const bool shadow = pass == 0;
    canvas.SetPen({shadow ? ButtonShadowColour() : ButtonHighlightColour(), 1, TPenStyle::Solid});
    for (int k = 0; k < h; ++k) {
      if (vertical) {
        int x, ya, yb;
        if (even && shadow) x = x1 - h + 1 + k, ya = y1 + h + 1 - k, yb = y2 + k;
        else if (even) x = x1 + 1 + k, ya = y1 + 1 + k, yb = y2 - h - k;
        else if (shadow) x = x1 - h + k, ya = y1 + h - k, yb = y2 - h + k;
        else x = x1 + k, ya = y1 + k, yb = y2 - k;
        canvas.Line(x, ya, x, yb);
      } else {
        // As for upright lines, the ends shift by one pixel with each k, which bevels them.
        int y, xa, xb;
        if (even && shadow) y = y1 - h + 1 + k, xa = x1 + h - k, xb = x2 - h + k;
        else if (even) y = y1 + 1 + k, xa = x1 + 2 + k, xb = x2 - k;
        else if (shadow) y = y1 - h + k, xa = x1 + h + 1 - k, xb = x2 - h - 1 + k;
        else y = y1 + k, xa = x1 + 1 + k, xb = x2 - 1 - k;
        canvas.Line(xa, y, xb, y);
      }
    }
  }
}
