/*
 * Draws the chosen chart function in the middle of a wheel. PaintAspectLines is the entry: it sets
 * the global colour flags, clears a disc, branches on the function number and has the layout
 * painted again on top. The aspect, midpoint and free-point functions each fill the matrix of the
 * one global aspect set and then call PaintAspectMatrix, so a matrix must be drawn before the next
 * is calculated. Angles on the wheel are the ring rotation minus a longitude, in degrees.
 */
#include "chart/chart_functions.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/points.h"
#include "chart/chart_layouts.h"
#include "chart/chart_painter.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "chart/painter_support.h"
#include "core/astro_font.h"
#include "core/astro_math.h"
#include "core/canvas.h"
#include "core/display_settings.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// Markers of the aspect matrix that stand for an aspect of their own, in
// the order their pens are set.
constexpr std::array<int32_t, 4> kMarkers = {acMirror, acHarmonicHit, acSpecial3, acSpecial2};
constexpr int kOppositionNumber = 3;
constexpr int kRulersModern = 19;
constexpr int kRulersTraditional = 21;
constexpr int kMarkerRadius = 30;
constexpr int kBoxHalf = 100;
constexpr int kRotationRing = 260;

// The radii of the layout's first function element and its inner circle. F1 and F2 stay 0 when the
// layout has no such element, and PaintAspectLines then draws nothing.
struct TArea {
  double F1 = 0, F2 = 0;
  double Inner = 0;  // the layout's inner circle
};

TArea AreaOf(const CGdfLayout& l)
{
  TArea a;
  if (const auto* f = dynamic_cast<const CFunktionDef*>(l.GetElement(lkFunction, 1))) {
    a.F1 = f->A;
    a.F2 = f->B;
  }
  a.Inner = l.InnerCircleRadius;
  return a;
}

// The pen of an aspect: solid and thin when all aspect lines look alike,
// else the aspect's own; its colour when aspects are drawn in colour.
void SetAspectPen(TMyCanvas& canvas, const TDisplaySettings& s, int32_t code)
{
  const CParameter* p = Parameter();
  const CAstroFont* font = p ? SymbolFontOf(*p) : nullptr;
  const int index = GetAspectSymbol(code);
  if (s.StandardAspectLines || !font)
    canvas.SetPen(0, 1);
  else
    canvas.SetPen(font->GetAspectLineStyle(index), font->GetAspectLineWidth(index));
  // Colour is chosen apart from style, so uniform lines can still be coloured. Without the flag
  // the caller's pen colour stays.
  if (font && (MarkupDrawFlags & kDrawAspectColours)) canvas.SetPenColor(font->GetAspectColour(index));
}

// Draws one matrix entry between the chart angles ti and tj. The code can hold the exact flag,
// marker bits and an aspect together; they are stripped one after another until only the aspect is
// left, or 0.
void AspectLine(TMyCanvas& canvas, const TDisplaySettings& s, const TArea& area, CAspekte& set, int32_t code,
                double ti, double tj)
{
  const bool close = code & acExact;
  code &= ~acExact;
  // Each marker found sets the pen anew, so the last one in kMarkers wins, and an aspect left in
  // the code overrides them all.
  for (const int32_t marker : kMarkers)
    if (code & marker) {
      SetAspectPen(canvas, s, marker);
      code &= ~marker;
    }
  if (code != 0) SetAspectPen(canvas, s, code);
  if (s.StandardAspectLines && close) canvas.SetMarkLines(true);
  // Without an inner circle there is nothing for the shortened lines to end at, and an opposition
  // is drawn right across like other aspects.
  if (s.OppositionView != 0 && code != 0 && set.IsAspectNumber(kOppositionNumber, code) && area.Inner != 0) {
    if (s.OppositionView == 1) {
      RadialLine(canvas, area.F1, area.Inner, ti);
      RadialLine(canvas, area.F1, area.Inner, tj);
    } else if (s.OppositionView == 2) {
      // The chord of 12 degrees on the inner circle: with a radius of 1000 it is 2000 x sin 6,
      // rounded 209. The radial line stops that far outside the circle and forks to the two points
      // 12 degrees to either side.
      const double g = RoundHalfEven(area.Inner * 2 * SinD(6));
      RadialLine(canvas, area.F1, area.Inner + g, ti);
      RadialLine(canvas, area.F1, area.Inner + g, tj);
      canvas.SetPen(0, 1);
      for (const double t : {ti, tj})
        for (const double side : {-12.0, 12.0})
          canvas.Line(area.Inner * CosD(t + side), area.Inner * SinD(t + side), (area.Inner + g) * CosD(t),
                      (area.Inner + g) * SinD(t));
    }
  } else {
    canvas.Line(area.F1 * CosD(ti), area.F1 * SinD(ti), area.F1 * CosD(tj), area.F1 * SinD(tj));
  }
  // Only style and width go back; the colour may still be the aspect's, which is why
  // PaintAspectMatrix sets it again before its next line.
  canvas.SetPen(0, 1);
}

// The house middles of a horoscope as chart angles, houses 1..12.
std::array<double, 13> HouseMiddles(THorBasis* h, double rotation)
{
  std::array<double, 13> m{};
  for (int i = 1; i <= 12; ++i) {
    const double c = h->HouseCusp(i), next = h->HouseCusp(i % 12 + 1);
    // Norm360 keeps the width of a house positive where it crosses 0 degrees: cusps at 350 and 20
    // give 30, so the middle lies 15 past the first cusp. Entry 0 of the array is unused.
    m[static_cast<size_t>(i)] = rotation - c - Norm360(next - c) / 2;
  }
  return m;
}

void PaintAspects(TMyCanvas& canvas, const TDisplaySettings& s, THorBasis* h1, THorBasis* h2, THorBasis* h3,
                  const CHorDarst* layout)
{
  CAspekte* set = GlobalAspectSet();
  if (!set) return;
  const uint8_t flags = s.AspectFlags;
  const bool mundane = MundaneLayout();
  auto pair = [&](THorBasis* a, THorBasis* b) {
    // Both values are saved before either is changed, and go back only after drawing, so that the
    // matrix and the lines rest on the same setting.
    const uint8_t savedA = a->Mundane, savedB = b ? b->Mundane : 0;
    if (mundane) {
      a->Mundane = 1;
      if (b) b->Mundane = 1;
    }
    // The set is shared, so MarkExact is on for this one calculation only.
    const uint8_t exact = set->MarkExact;
    set->MarkExact = 1;
    set->CalcAspectMatrix(a, b, 0);
    set->MarkExact = exact;
    PaintAspectMatrix(canvas, a, b, layout);
    a->Mundane = savedA;
    if (b) b->Mundane = savedB;
  };
  // A single chart has a bit of its own, 64; bit 1 counts for the first chart only beside a
  // second. Bits 2 and 4 are the other charts alone, 8, 16 and 32 the pairs.
  if (flags & (h2 ? 1 : 64)) pair(h1, nullptr);
  if ((flags & 2) && h2) pair(h2, nullptr);
  if ((flags & 4) && h3) pair(h3, nullptr);
  if ((flags & 8) && h2) pair(h1, h2);
  if ((flags & 16) && h3) pair(h1, h3);
  if ((flags & 32) && h2 && h3) pair(h2, h3);
}

void PaintMidpointTree(TMyCanvas& canvas, const TDisplaySettings& s, const TArea& area, THorBasis* h1,
                       THorBasis* h2, THorBasis* h3, const CHorDarst* layout)
{
  const CParameter* p = Parameter();
  CAspekte* set = GlobalAspectSet();
  if (!p) return;
  const double point = p->Main.Midpoints.FormulaValue.value_or(0), h = HarmonicFactor();
  const double axes = p->Main.Midpoints.AxisOrb, orb = p->Main.Midpoints.Orb;
  const double rotation = RingRotation(1);
  canvas.SetPenColor(ChartPenColour());
  canvas.SetPen(1, 1);
  // AxisOrb serves as the number of divisions here. With 8 and harmonic 1 the spokes stand every
  // 45 degrees from the point, the eighth falling on the main axis, which is drawn over it next.
  // Zero draws none.
  if (axes > 0)
    for (int i = 1; i <= static_cast<int>(std::trunc(axes)); ++i)
      RadialLine(canvas, 0, area.F1, rotation - point * h + h * (360.0 / axes) * i);
  canvas.SetPen(0, 1);
  const double t0 = rotation - point * h;
  RadialLine(canvas, 0, area.F1, t0);
  // The arrow head. Its half angle shrinks as the radius grows, so its width stays about the same:
  // a radius of 1000 gives 4 degrees, 4000 gives 1. The test keeps a zero radius out of the
  // division.
  if (area.F1 != 0)
    for (const double side : {-1.0, 1.0}) {
      const double t = t0 + side * 4000.0 / area.F1;
      canvas.Line(area.F1 * CosD(t0), area.F1 * SinD(t0), (area.F1 - 80) * CosD(t), (area.F1 - 80) * SinD(t));
    }
  // The axes above need no aspect set, so they are drawn even when there is none.
  if (!set) return;
  const uint8_t flags = s.MidpointFlags;
  auto pair = [&](THorBasis* a, THorBasis* b) {
    set->CalcHarmonicMidpointHits(a, b, orb, axes, h, point);
    PaintAspectMatrix(canvas, a, b, layout);
  };
  // A chart without a partner is drawn whatever the flags say.
  if ((flags & 1) || !h2) pair(h1, nullptr);
  if ((flags & 2) && h2) pair(h2, nullptr);
  if ((flags & 4) && h3) pair(h3, nullptr);
  if ((flags & 8) && h2) pair(h1, h2);
  if ((flags & 16) && h3) pair(h1, h3);
  if ((flags & 32) && h2 && h3) pair(h2, h3);
}

void PaintPointAspects(TMyCanvas& canvas, const TDisplaySettings& s, THorBasis* h1, THorBasis* h2,
                       const CHorDarst* layout)
{
  CAspekte* set = GlobalAspectSet();
  const CParameter* p = Parameter();
  if (!set || !p) return;
  const double point = p->Main.Midpoints.FormulaValue.value_or(0);
  // The free point borrows the first list position (the Aries point) only
  // while its aspects are drawn: the horoscope keeps its own point for the
  // wheel, the lists and every later function.
  auto aspects = [&](THorBasis* h) {
    // Selection and longitude are noted before they are overwritten. They may go back only after
    // PaintAspectMatrix, which reads both again for position 0.
    const bool selected = h->IsPointSelected(0);
    CPlanBasis* own = h->PlanetObject(0);
    const double longitude = own ? own->GetLongitude() : 0;
    h->SetPointSelected(0, true);
    h->SetPlanetLongitude(0, point);
    set->CalcAspectsToLongitude(h, agPunktAspekt, point);
    PaintAspectMatrix(canvas, h, nullptr, layout);
    if (own) own->SetLongitude(longitude);
    h->SetPointSelected(0, selected);
  };
  if ((s.PointAspectFlags & 1) || !h2) aspects(h1);
  if ((s.PointAspectFlags & 2) && h2) aspects(h2);
}

void PaintDominants(TMyCanvas& canvas, const TDisplaySettings& s, const TArea& area, THorBasis* h)
{
  const CParameter* p = Parameter();
  if (!p || !HasComputedCusps(h)) return;
  const double r = area.F1, rotation = RingRotation(1);
  const int kind = s.RulerSystem == 1 ? kRulersTraditional : kRulersModern;
  const std::array<double, 13> middle = HouseMiddles(h, rotation);
  std::array<int, 13> ruler{};
  std::array<double, 13> longitude{};
  for (int i = 1; i <= 12; ++i) {
    const PointCode code = h->GetHouseRuler(i, kind);
    const int position = code != 0 ? p->PlanetListPosition(code) : 0;
    // 0 means no chain: the house has no ruler, or the ruler is not in the point list. Both loops
    // below test for it.
    ruler[static_cast<size_t>(i)] = code != 0 && position != 0 ? position : 0;
    if (ruler[static_cast<size_t>(i)] != 0) longitude[static_cast<size_t>(i)] = h->PlanetLongitude(position);
  }
  // Each chain a hollow double line: wide in the pen colour, then thin in
  // the background.
  for (int i = 1; i <= 12; ++i) {
    if (ruler[static_cast<size_t>(i)] == 0) continue;
    // A chain runs from the house middle at half the radius to the ruler's place at five sixths:
    // 600 and 1000 for a radius of 1200.
    const double m = middle[static_cast<size_t>(i)], u = rotation - longitude[static_cast<size_t>(i)];
    for (const int pass : {0, 1}) {
      canvas.SetPen(0, pass == 0 ? 3 : 1);
      canvas.SetPenColor(pass == 0 ? ChartPenColour() : ChartBackgroundColour());
      canvas.Line(r / 2 * CosD(m), r / 2 * SinD(m), 5 * r / 6 * CosD(u), 5 * r / 6 * SinD(u));
    }
  }
  canvas.SetPen(0, 1);
  canvas.SetPenColor(ChartPenColour());
  canvas.SetTextAlign(1, 1);
  TCanvas& c = canvas.Canvas();
  const TCanvasBrush brush = c.Brush();
  // A second loop, so that the circles and boxes cover the ends of all the lines. The circle
  // carries the house number, the box the number of the house its ruler stands in.
  for (int i = 1; i <= 12; ++i) {
    const double m = middle[static_cast<size_t>(i)];
    const int x = RoundHalfEven(r * CosD(m) / 2), y = RoundHalfEven(r * SinD(m) / 2);
    c.SetBrush({canvas.BackgroundColour, TBrushStyle::Solid});
    canvas.FillEllipse(x, y, kBoxHalf, kBoxHalf);
    c.SetBrushStyle(TBrushStyle::Clear);
    canvas.TextOutStyled(0, std::to_string(i), x, y);
    CircleAt(canvas, x, y, kBoxHalf);
    if (ruler[static_cast<size_t>(i)] == 0) continue;
    const double u = rotation - longitude[static_cast<size_t>(i)];
    const int ux = RoundHalfEven(5 * r * CosD(u) / 6), uy = RoundHalfEven(5 * r * SinD(u) / 6);
    c.SetBrush({canvas.BackgroundColour, TBrushStyle::Solid});
    canvas.FillRect(ux - kBoxHalf, uy - kBoxHalf, ux + kBoxHalf, uy + kBoxHalf);
    c.SetBrushStyle(TBrushStyle::Clear);
    canvas.TextOutStyled(0, std::to_string(h->HouseOf(longitude[static_cast<size_t>(i)])), ux, uy);
    canvas.FrameRect(ux - kBoxHalf, uy - kBoxHalf, ux + kBoxHalf, uy + kBoxHalf);
  }
  c.SetBrush(brush);
  canvas.SetTextAlign(0, 2);
}

void PaintHouseRotation(TMyCanvas& canvas, const TDisplaySettings& s, const TArea& area, THorBasis* h)
{
  if (!HasComputedCusps(h)) return;
  // The ring lies between e and d with the numbers at m, halfway: F2 of 1000 gives 740, 1000 and
  // 870. A radius of 260 or less leaves no inner circle.
  const int d = static_cast<int>(area.F2), e = d > kRotationRing ? d - kRotationRing : 0;
  const int m = static_cast<int>((static_cast<int64_t>(d) + e) / 2);
  const double rotation = RingRotation(1);
  TCanvas& c = canvas.Canvas();
  const TCanvasBrush brush = c.Brush();
  canvas.SetPenColor(ChartPenColour());
  canvas.SetTextAlign(1, 1);
  c.SetBrush({canvas.BackgroundColour, TBrushStyle::Solid});
  canvas.FillEllipse(0, 0, d, d);
  CircleAt(canvas, 0, 0, d);
  if (e > 0) CircleAt(canvas, 0, 0, e);
  const int start = s.StartHouseRotation >= 1 && s.StartHouseRotation <= 12 ? s.StartHouseRotation : 1;
  const std::array<double, 13> middle = HouseMiddles(h, rotation);
  for (int i = 1; i <= 12; ++i) {
    // The start house becomes 1 and the others follow: with start 4, house 4 is 1, house 5 is 2
    // and house 3 wraps from 0 to 12.
    const int number = Wrap1To12(i - start + 1);
    const double mi = middle[static_cast<size_t>(i)];
    canvas.TextOutStyled(0, std::to_string(number), m * CosD(mi), m * SinD(mi));
    // The new houses 1, 4, 7 and 10 get the wide cusp line, so the emphasis turns with the
    // numbering.
    canvas.SetPen(0, (number - 1) % 3 == 0 ? 3 : 1);
    RadialLine(canvas, e, d, rotation - h->HouseCusp(i));
  }
  canvas.SetPen(0, 1);
  c.SetBrush(brush);
  canvas.SetTextAlign(0, 2);
}

}  // namespace

void PaintAspectMatrix(TMyCanvas& canvas, THorBasis* a, THorBasis* b, const CHorDarst* layout)
{
  const CGdfLayout* l = AsGdfLayout(layout);
  const TDisplaySettings* s = ChartSettings();
  CAspekte* set = GlobalAspectSet();
  if (!l || !s || !set || !a) return;
  const TArea area = AreaOf(*l);
  const double rotation = RingRotation(1), h = HarmonicFactor();
  THorBasis* other = b ? b : a;
  const int32_t pen = ChartPenColour();
  for (int i = 0; i < CAspekte::kMatrixSize; ++i) {
    if (!a->IsPointSelected(i)) continue;
    // The harmonic multiplies the longitude before it is placed: 100 degrees in harmonic 4 becomes
    // 400, which is drawn at 40.
    const double ti = rotation - h * a->PlanetLongitude(i);
    canvas.SetPenColor(pen);
    RadialLine(canvas, area.F1, area.F2, ti);
    // The diagonal is a point's hit with itself; it has no line to draw, so a small circle marks
    // it. The cast keeps a set top bit from spreading as a sign.
    if (!b && (static_cast<uint16_t>(set->GetAspect(i, i)) & acHarmonicHit))
      CircleAt(canvas, area.F1 * CosD(ti), area.F1 * SinD(ti), kMarkerRadius);
    // Within one chart the pairs start at the diagonal, so that each is drawn once; between two
    // charts every combination counts.
    for (int j = b ? 0 : i; j < CAspekte::kMatrixSize; ++j) {
      const int32_t code = static_cast<uint16_t>(set->GetAspect(i, j));
      if (code == 0 || !other->IsPointSelected(j)) continue;
      const double tj = rotation - h * other->PlanetLongitude(j);
      canvas.SetPenColor(pen);
      RadialLine(canvas, area.F1, area.F2, tj);
      AspectLine(canvas, *s, area, *set, code, ti, tj);
    }
  }
  canvas.SetPenColor(pen);
}

void PaintAspectLines(TMyCanvas& canvas, THorBasis* h1, THorBasis* h2, bool printing, const CHorDarst* layout,
                      THorBasis* h3)
{
  const CGdfLayout* l = AsGdfLayout(layout);
  const TDisplaySettings* s = ChartSettings();
  const CParameter* p = Parameter();
  if (!l || !s || !p || !h1) return;
  const int function = s->Function;
  // Of all the functions only the aspect lines are drawn in a mundane layout.
  if (MundaneLayout() && function != kFunctionAspects) return;
  // A global that the drawing code reads, so it is set before any function runs, and it keeps this
  // value after the return.
  MarkupDrawFlags = printing && !p->Main.Page.ColourPrint
                        ? 0
                        : static_cast<uint8_t>(kDrawAspectColours | kDrawSignColours | kDrawPointColours);
  const TArea area = AreaOf(*l);
  if ((area.F1 == 0 && area.F2 == 0) || function == kFunctionNone) return;

  TCanvas& c = canvas.Canvas();
  const TCanvasBrush brush = c.Brush();
  c.SetBrush({canvas.BackgroundColour, TBrushStyle::Solid});
  // Between the two radii, so an integer whatever they are.
  const int clear = static_cast<int>((7 * static_cast<int64_t>(area.F2) + 3 * static_cast<int64_t>(area.F1)) / 10);
  // The disc reaches seven tenths of the way from F1 to F2: radii of 900 and 1000 clear up to 970.
  canvas.FillEllipse(0, 0, clear, clear);
  c.SetBrush(brush);

  switch (function) {
  case kFunctionAspects: PaintAspects(canvas, *s, h1, h2, h3, layout); break;
  case kFunctionMidpointTree: PaintMidpointTree(canvas, *s, area, h1, h2, h3, layout); break;
  case kFunctionPointAspects: PaintPointAspects(canvas, *s, h1, h2, layout); break;
  case kFunctionDominants: PaintDominants(canvas, *s, area, h1); break;
  case kFunctionHouseRotation: PaintHouseRotation(canvas, *s, area, h1); break;
  default: break;
  }
  canvas.SetPenColor(ChartPenColour());
  PaintChartLayout(canvas, h1, h2, true, layout, h3);
}
