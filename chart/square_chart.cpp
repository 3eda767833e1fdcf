#include "chart/square_chart.h"

#include "calc/horoscope.h"
#include "chart/layout_elements.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "chart/painter_support.h"
#include "core/astro_math.h"
#include "core/parameter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kSlotSymbolSizes = 55;

// Per sign: the cell's x and y range as multiples of (a, b) with signs, its
// reference corner and its inward direction. Values: 0 the axis, +-1 a,
// +-2 b.
struct TCellShape {
  int X0, X1, Y0, Y1;
  int Cx, Cy;
  int Dx, Dy;
};
constexpr std::array<TCellShape, 12> kCells = {{
    {-1, 0, -2, -1, -1, -1, +1, -1},
    {0, 1, -2, -1, 0, -1, +1, -1},
    {1, 2, -2, -1, 1, -1, +1, -1},
    {1, 2, -1, 0, 1, -1, +1, +1},
    {1, 2, 0, 1, 1, 0, +1, +1},
    {1, 2, 1, 2, 1, 1, +1, +1},
    {0, 1, 1, 2, 1, 1, -1, +1},
    {-1, 0, 1, 2, 0, 1, -1, +1},
    {-2, -1, 1, 2, -1, 1, -1, +1},
    {-2, -1, 0, 1, -1, 1, -1, -1},
    {-2, -1, -1, 0, -1, 0, -1, -1},
    {-2, -1, -2, -1, -1, -1, -1, -1},
}};

int Scale(int unit, int a, int b)
{
  // The negative of the least integer is held at the greatest.
  const auto minus = [](int v) { return v == INT32_MIN ? INT32_MAX : -v; };
  switch (unit) {
  case -2: return minus(b);
  case -1: return minus(a);
  case 1: return a;
  case 2: return b;
  default: return 0;
  }
}

int SignOf(double longitude) { return std::min(static_cast<int>(std::trunc(Norm360(longitude) / 30)) + 1, 12); }

// The sign walls: the cell's left edge for signs 1 to 3, top edge for 4 to
// 6, right edge for 7 to 9 and bottom edge for 10 to 12, from the inner
// square to the outer one.
void Wall(TMyCanvas& canvas, int sign, int a, int b)
{
  const TSquareCell c = SquareCell(sign, a, b);
  const double da = a, db = b;
  if (sign <= 3)
    canvas.Line(c.Left, -da, c.Left, -db);
  else if (sign <= 6)
    canvas.Line(da, c.Top, db, c.Top);
  else if (sign <= 9)
    canvas.Line(c.Right, da, c.Right, db);
  else
    canvas.Line(-da, c.Bottom, -db, c.Bottom);
}

void FillCell(TMyCanvas& canvas, const TSquareCell& cell, const std::vector<int>& positions, int g, THorBasis* h)
{
  if (positions.empty()) return;
  // The cell comes from the layout's radii, whatever they are: its
  // arithmetic runs in 64 bits, and a cell wider than the integers has room
  // for every point anyway.
  const auto side = [](int64_t from, int64_t to) {
    return static_cast<int>(std::clamp<int64_t>(to - from, INT32_MIN, INT32_MAX));
  };
  const TCellSlots cellSlots = SquareCellSlots(side(cell.Left, cell.Right), side(cell.Top, cell.Bottom),
                                               static_cast<int>(positions.size()), g != 0, PainterState().SymbolSize);
  const int64_t e = cellSlots.Slot;
  canvas.SetSymbolSize(cellSlots.SymbolHeight, 0);
  const int64_t gx = cell.CornerX + cell.Dx * int64_t{g} / 2, gy = cell.CornerY + cell.Dy * int64_t{g} / 2;
  auto blocked = [&](int64_t x, int64_t y) {
    if (x + e / 2 > cell.Right) return true;
    const int64_t half = (g + e) / 2;
    return std::abs(x - gx) < half && std::abs(y - gy) < half;
  };
  const int64_t first = cell.Left + e / 2;
  int64_t x = first, y = cell.Top + e / 2;
  if (blocked(x, y)) {
    x += g;
    if (blocked(x, y)) {
      x = first;
      y += g;
    }
  }
  const CParameter* p = Parameter();
  for (const int position : positions) {
    const int code = p ? p->PlanetTable[static_cast<size_t>(position)] : position;
    canvas.DrawSymbol(code, gkPoint, static_cast<double>(x), static_cast<double>(y), 0, h);
    x += e;
    if (blocked(x, y)) {
      x = first;
      y += e;
      if (blocked(x, y)) x += g;
    }
  }
}

}  // namespace

TSquareCell SquareCell(int sign, int a, int b)
{
  TSquareCell c;
  if (sign < 1 || sign > 12) return c;
  const TCellShape& s = kCells[static_cast<size_t>(sign - 1)];
  c.Left = Scale(s.X0, a, b);
  c.Right = Scale(s.X1, a, b);
  c.Top = Scale(s.Y0, a, b);
  c.Bottom = Scale(s.Y1, a, b);
  c.CornerX = Scale(s.Cx, a, b);
  c.CornerY = Scale(s.Cy, a, b);
  c.Dx = s.Dx;
  c.Dy = s.Dy;
  return c;
}

TCellSlots SquareCellSlots(int width, int height, int count, bool keepsGlyphSquare, double symbolSize)
{
  const int normal = std::max(1, RoundHalfEven(kSlotSymbolSizes * symbolSize));
  auto free = [&](int q) { return (int64_t{width} / q) * (height / q) - (keepsGlyphSquare ? 1 : 0); };
  TCellSlots r;
  if (free(normal) >= count) {
    r.Slot = normal;
    r.SymbolHeight = RoundHalfEven(12 * symbolSize);
    return r;
  }
  // More columns (then rows) until the points fit, the slot shrinking with
  // them; it stops at 1. The slot shrinks only with a column that does not
  // fit beside the others: the columns that still fit are passed over at
  // once, and a side as long as the integers is not walked column by column.
  auto shrink = [&](int side) {
    if (side <= 0) return 1;
    int q = normal;
    for (int64_t n = side / q; free(q) < count && q > 1;) {
      n = std::max<int64_t>(n + 1, side / q + 1);
      q = static_cast<int>(std::clamp<int64_t>(side / n, 1, q));
    }
    return q;
  };
  const int c = shrink(width);
  const int e = std::max(shrink(height), c);
  r.Slot = e;
  r.SymbolHeight = RoundHalfEven(e * 12.0 / kSlotSymbolSizes);
  return r;
}

void PaintSquareZodiac(TMyCanvas& canvas, const CTierkreisDef& zodiac, THorBasis* h)
{
  const int a = zodiac.A, b = zodiac.B, g = zodiac.C;
  if (b == 0) return;
  canvas.SetPen(0, 1);
  if (g != 0) canvas.SetSymbolSize(zodiac.E, zodiac.D);
  for (int sign = 1; sign <= 12; ++sign) {
    Wall(canvas, sign, a, b);
    if (g == 0) continue;
    const TSquareCell c = SquareCell(sign, a, b);
    const double inward = static_cast<double>(g) - a;
    canvas.DrawSymbol(sign, gkSign, c.CornerX + c.Dx * inward, c.CornerY + c.Dy * inward, 0, h);
  }
}

void PaintSquarePlanetCells(TMyCanvas& canvas, const CPlanetDef& ring, THorBasis* h)
{
  if (!h) return;
  if (h->DivisionalNumber == 0) h->DivisionalNumber = 1;
  std::array<std::vector<int>, 13> lists;
  for (int p = 0; p < CParameter::kPlanetTableSize; ++p)
    if (h->IsPointSelected(p)) lists[static_cast<size_t>(SignOf(h->PlanetLongitude(p)))].push_back(p);
  if (ring.B == 0) return;
  for (int sign = 1; sign <= 12; ++sign)
    FillCell(canvas, SquareCell(sign, ring.A, ring.B), lists[static_cast<size_t>(sign)], ring.C, h);
}

void PaintSquareAscendant(TMyCanvas& canvas, const CAchsenDef& axes, THorBasis* h)
{
  if (!h) return;
  if (h->DivisionalNumber == 0) h->DivisionalNumber = 1;
  // The tropical ascendant: the cusp as the house object keeps it, before a
  // divisional chart maps it.
  const double ac = HasComputedCusps(h) ? h->THorBasis0::HouseCusp(1) : h->Houses().GetAC();
  const double shown = axes.HasVariant(kVariantAyanamsa) ? h->DivisionalLongitude(ac) : ac;
  const TSquareCell c = SquareCell(SignOf(shown), axes.A, axes.B);
  canvas.Line(c.Left, c.Bottom, c.Right, c.Top);
}
