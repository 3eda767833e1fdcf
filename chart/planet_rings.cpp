/*
 * Turns the selected points of a horoscope into placed symbols and paints them with ticks,
 * connectors and labels. PlacePlanetSymbols makes items whose Angle is the exact position after
 * the ring's factor, while X, Y and SpreadAngle say where the symbol goes; the steps that keep
 * symbols apart change only these. PaintPlanetRing finishes all placing before it draws, because
 * connectors, hit objects and labels use the final centres. Symbol size, layout and ring rotation
 * come from the shared painter state.
 */
#include "chart/planet_rings.h"

#include "calc/horoscope.h"
#include "calc/points.h"
#include "chart/hit_objects.h"
#include "chart/layout_elements.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "chart/painter_support.h"
#include "chart/square_chart.h"
#include "core/astro_math.h"
#include "core/canvas.h"
#include "core/display_settings.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/parameter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// These are point codes as CodeAt returns them, not positions in the planet table.
constexpr int kLunarNode = 11;
constexpr int kSouthNode = 14;
constexpr int32_t kGrey = 0x808080;

// Symbols may come no nearer than 55 symbol sizes; a symbol pulled inward
// stops short of the centre or when it has run off.
constexpr double kSymbolDistance = 55;
// Half the square a symbol of height 12 (in thousandths of the chart's 4800
// units) keeps its ink in, per symbol size.
constexpr double kSymbolHalf = 12 * 4.8 / 2;
constexpr int kPullRounds = 50;
constexpr double kPullStep = 0.99;
constexpr double kPullInnermost = 800;
constexpr double kPullOutermost = 50000;

PointCode CodeAt(int position)
{
  const CParameter* p = Parameter();
  // A position outside the table, or any position without settings, stands for itself as the code.
  return p && position >= 0 && position < CParameter::kPlanetTableSize ? p->PlanetTable[static_cast<size_t>(position)]
                                                                        : static_cast<PointCode>(position);
}

double Distance(const CAusgleichItem& a, const CAusgleichItem& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// Each symbol stays on its own radius; a later symbol too near an earlier
// one moves inward in steps of 1 % until it is clear.
void PullInward(std::vector<CAusgleichItem>& items, double d)
{
  // Rounds repeat until one moves nothing, since a symbol pulled clear of one neighbour may land
  // near another that was already checked. The limit of kPullRounds ends the work where symbols
  // keep disturbing each other.
  bool finished = false;
  for (int round = 1; !finished; ++round) {
    finished = true;
    for (size_t i = 0; i < items.size(); ++i)
      for (size_t j = i + 1; j < items.size(); ++j) {
        CAusgleichItem& b = items[j];
        if (Distance(items[i], b) > d) continue;
        do {
          finished = false;
          // Scaling both coordinates alike keeps the symbol at its chart angle and changes only
          // its radius: one step leads from 2000 to 1980.
          b.X *= kPullStep;
          b.Y *= kPullStep;
          const double r = std::hypot(b.X, b.Y);
          // Ends the pull for this pair even if the two still overlap; otherwise a symbol could
          // shrink towards the centre without ever getting clear of one that lies there.
          if (r < kPullInnermost || r > kPullOutermost) finished = true;
        } while (Distance(items[i], b) <= d && !finished);
      }
    if (round >= kPullRounds) finished = true;
  }
}

void SpreadAlongCircle(std::vector<CAusgleichItem>& items, double d, double radius, double rotation)
{
  CAusgleich spread(static_cast<int>(items.size()));
  // Turns the wanted distance into degrees of arc: at symbol size 5, d is 275, which on a radius
  // of 2000 is about 7.9 degrees. The radius must not be 0; PlacePlanetSymbols returns before this
  // call in that case.
  spread.MinDistance = d / radius * 180.0 / std::numbers::pi;
  spread.HalfMargin = spread.MinDistance / 2;
  spread.ThirdMargin = spread.MinDistance / 3;
  spread.Lower = 0;
  spread.Upper = 360;
  spread.Circular = true;
  for (size_t i = 0; i < items.size(); ++i) spread.SetDesired(static_cast<int>(i), items[i].Angle);
  spread.Spread();
  for (size_t i = 0; i < items.size(); ++i) {
    CAusgleichItem& item = items[i];
    item.SpreadAngle = spread.GetResult(static_cast<int>(i));
    const double t = rotation - item.SpreadAngle;
    item.X = radius * CosD(t);
    item.Y = radius * SinD(t);
  }
}

// In the dial the scale's labels stand in the outer ring's band. A symbol
// spread along its circle that would cover one moves along the circle to
// the nearer end of the label, and the symbols beyond it on that side move
// on as far as they must to keep their distance.
void KeepClearOfDialLabels(std::vector<CAusgleichItem>& items, const std::vector<TDialLabel>& labels,
                           double radius, double rotation, double half, double d)
{
  constexpr double kStep = 0.25;  // degrees
  constexpr int kRounds = 20;
  // Takes the symbol as a square reaching half to each side of its centre and tests it against
  // each label's box. Edges that merely touch do not count as covering.
  auto blocked = [&](double angle) {
    const double t = rotation - angle;
    const double x = radius * CosD(t), y = radius * SinD(t);
    for (const TDialLabel& l : labels)
      if (x + half > l.Left && x - half < l.Left + l.Width && y + half > l.Top && y - half < l.Top + l.Height)
        return true;
    return false;
  };
  const double gap = d / radius * 180.0 / std::numbers::pi;
  const size_t n = items.size();
  // A neighbour that is pushed on may itself land on a label, so the pass is repeated until it
  // finds no blocked symbol, at most kRounds times. The order is sorted afresh each time because
  // the moves may have changed it.
  for (int round = 0; round < kRounds; ++round) {
    bool moved = false;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return Norm360(items[a].SpreadAngle) < Norm360(items[b].SpreadAngle);
    });
    for (size_t k = 0; k < n; ++k) {
      CAusgleichItem& item = items[order[k]];
      if (!blocked(item.SpreadAngle)) continue;
      double up = item.SpreadAngle, down = item.SpreadAngle;
      // Both directions are searched in the same steps, so the first free side is the nearer one.
      // If both become free together, the larger angle is taken.
      for (double s = kStep; s <= 180 && blocked(up) && blocked(down); s += kStep) {
        up = item.SpreadAngle + s;
        down = item.SpreadAngle - s;
      }
      const int dir = !blocked(up) ? 1 : -1;
      item.SpreadAngle = Norm360(dir > 0 ? up : down);
      moved = true;
      // The neighbours on that side, in turn, keep the distance.
      size_t at = k;
      for (size_t step = 1; step < n; ++step) {
        // The next item in sorted order on the side of the move, wrapping at the ends: with n = 5,
        // at = 0 and dir = -1 it is (0 + 5 + 4) % 5 = 4.
        const size_t next = (at + n + (dir > 0 ? 1 : n - 1)) % n;
        CAusgleichItem& a = items[order[at]];
        CAusgleichItem& b = items[order[next]];
        // The distance counted in the direction of the move, across zero if need be: a = 350, b =
        // 5 and dir = 1 give 15. It is negative when a has overtaken b, and b is then pushed on as
        // well.
        const double apart = dir * NormRange(b.SpreadAngle - a.SpreadAngle, -180, 180);
        // The first neighbour with enough room ends the chain, since the ones beyond it are not
        // affected by this move.
        if (apart >= gap) break;
        b.SpreadAngle = Norm360(a.SpreadAngle + dir * gap);
        at = next;
      }
    }
    if (!moved) break;
  }
  // Only angles were changed above, so the centres are worked out from them here; connectors and
  // hit objects would otherwise use the old places.
  for (CAusgleichItem& item : items) {
    const double t = rotation - item.SpreadAngle;
    item.X = radius * CosD(t);
    item.Y = radius * SinD(t);
  }
}

void TicksAndConnectors(TMyCanvas& canvas, const CPlanetDef& ring, const std::vector<CAusgleichItem>& items,
                        double rotation, double symbolSize)
{
  canvas.SetPenColor(ChartPenColour());
  const bool sideways = ring.HasVariant(kVariantSideWay);
  const double room = 24 * symbolSize;
  for (const CAusgleichItem& item : items) {
    // The tick uses Angle and not SpreadAngle, so it marks the exact position however far the
    // symbol was moved.
    const double t = rotation - item.Angle;
    if (sideways) {
      const double x = ring.B * CosD(t), y = ring.B * SinD(t);
      const double length = std::hypot(item.X - x, item.Y - y);
      if (length > room) {
        // Shortens the connector so that it ends before the symbol: at symbol size 5 the room is
        // 120, and a length of 300 gives k = 0.6, a line of 180. A symbol nearer than the room
        // gets no connector.
        const double k = (length - room) / length;
        canvas.Line(x, y, x + (item.X - x) * k, y + (item.Y - y) * k);
      }
    }
    RadialLine(canvas, ring.A, ring.B, t);
  }
}

// The glyph of an item, without the gap point.
void DrawItemGlyph(TMyCanvas& canvas, const CAusgleichItem& item, const THorBasis* h)
{
  const double s = PainterState().SymbolSize;
  const int code = CodeAt(item.PointIndex);
  // Nodes are tested before the retrograde flag, so a node is drawn without the mark even when its
  // item carries the flag.
  if (code == kLunarNode || code == kSouthNode) {
    canvas.SetSymbolSize(10 * s, 0);
    canvas.DrawSymbol(code, gkPoint, item.X - std::trunc(s), item.Y - std::trunc(s), 0, h);
  } else if (item.Retrograde) {
    canvas.SetSymbolSize(9 * s, 0);
    // The smaller symbol moves to the upper left and leaves the lower right to the mark; at symbol
    // size 5 the shifts are 20 and 50 units.
    canvas.DrawSymbol(code, gkPoint, item.X - std::trunc(4 * s), item.Y - std::trunc(4 * s), 0, h);
    canvas.SetSymbolSize(5 * s, 0);
    canvas.DrawSymbol(1, gkRetrograde, item.X + std::trunc(10 * s), item.Y + std::trunc(10 * s), 0, h);
  } else {
    canvas.SetSymbolSize(12 * s, 0);
    canvas.DrawSymbol(code, gkPoint, item.X, item.Y, 0, h);
  }
}

}  // namespace

std::vector<CAusgleichItem> PlacePlanetSymbols(const CPlanetDef& ring, double factor, int ringNumber, THorBasis* h)
{
  std::vector<CAusgleichItem> items;
  const TDisplaySettings* settings = ChartSettings();
  if (!h || !settings) return items;
  for (int p = 0; p < CParameter::kPlanetTableSize; ++p) {
    if (!h->IsPointSelected(p)) continue;
    // Points 12 and 13 must be selected and also be allowed by DrawAcMc.
    if ((p == 12 || p == 13) && !settings->DrawAcMc) continue;
    const double longitude = h->PlanetLongitude(p);
    const double latitude = h->GetLatitude(p);
    CPlanBasis* point = h->PlanetObject(p);
    const bool retrograde = settings->ShowRetrograde && h->SpeedsMeaningful && point && point->IsRetrograde();
    CAusgleichItem item(static_cast<uint8_t>(p), retrograde ? 1 : 0, latitude, longitude);
    const double angle = MundaneLayout() ? MundaneOf(h, longitude, latitude) : longitude;
    // The factor is applied before the angle is reduced to a circle: factor 4 and angle 100 give
    // 400, so 40. The item was built with the plain longitude, which the position label prints.
    item.Angle = Norm360(factor * angle);
    items.push_back(item);
  }
  // With C at 0 the ring has no symbols. Its items keep the angle for ticks and labels, but their
  // centres are not placed and must not be used.
  if (ring.C == 0 || items.empty()) return items;
  const double rotation = RingRotation(ringNumber);
  const double d = kSymbolDistance * PainterState().SymbolSize;
  if (ring.HasVariant(kVariantSideWay)) {
    SpreadAlongCircle(items, d, ring.C, rotation);
  } else {
    for (CAusgleichItem& item : items) {
      const double t = rotation - item.Angle;
      item.X = ring.C * CosD(t);
      item.Y = ring.C * SinD(t);
      // Pulling inward changes the radius only, so the spread angle stays equal to the exact one.
      item.SpreadAngle = item.Angle;
    }
    PullInward(items, d);
  }
  return items;
}

void PaintPlanetRing(TMyCanvas& canvas, const CPlanetDef& ring, const CBeschriftungDef* label, double factor,
                     int ringNumber, THorBasis* h)
{
  if (!h) return;
  if (ring.HasVariant(kVariantIndian)) {
    PaintSquarePlanetCells(canvas, ring, h);
    return;
  }
  std::vector<CAusgleichItem> items = PlacePlanetSymbols(ring, factor, ringNumber, h);
  const double rotation = RingRotation(ringNumber);
  const double s = PainterState().SymbolSize;
  // This must come before the ticks, whose connectors run to the final centres. Symbols that are
  // pulled inward are left alone, because the clearing step would set them all back on the circle
  // of radius C.
  if (PainterState().Layout == kDialLayout && ring.C != 0 && ring.HasVariant(kVariantSideWay))
    KeepClearOfDialLabels(items, DialLabels(canvas), ring.C, rotation, kSymbolHalf * s, kSymbolDistance * s);
  TicksAndConnectors(canvas, ring, items, rotation, s);
  if (ring.C != 0) {
    // The same 24 symbol sizes that connectors leave free, 120 units at size 5.
    canvas.GapRadius = RoundHalfEven(std::fabs(24 * s));
    for (const CAusgleichItem& item : items) {
      if (canvas.HitList)
        canvas.HitList->Add(std::make_unique<TGrafPlanObject>(item, static_cast<uint8_t>(ringNumber)));
      PaintPlanetSymbol(canvas, ring, item, h, ringNumber);
    }
  }
  // Again over the symbols, so that a symbol never hides its own tick.
  TicksAndConnectors(canvas, ring, items, rotation, s);
  // With symbols, a label stands at the angle of the symbol's final centre and so follows any
  // move, while its text still gives the exact longitude.
  if (label) {
    SetLabelFont(canvas);
    // Without symbols a label stands at its point's tick.
    for (const CAusgleichItem& item : items)
      PaintPositionLabel(canvas, item.Longitude, ring.C != 0 ? ArcTan2Deg(item.Y, item.X) : rotation - item.Angle,
                         label->A);
    SetChartFont(canvas);
  }
}

void PaintPlanetSymbol(TMyCanvas& canvas, const CPlanetDef&, const CAusgleichItem& item, THorBasis* h, int)
{
  DrawItemGlyph(canvas, item, h);
  canvas.AddGapPoint(RoundHalfEven(item.X), RoundHalfEven(item.Y));
  canvas.SetPen(0, 1);
  canvas.SetPenColor(ChartPenColour());
}

void PaintDragSymbol(int mode, TMyCanvas& canvas, const CPlanetDef&, int, const CAusgleichItem& item)
{
  const int32_t text = canvas.GetFontColor();
  const int32_t pen = canvas.Canvas().Pen().Colour;
  canvas.SetColor(mode == 3 ? ChartBackgroundColour() : kGrey);
  // The symbol keeps the colour just set, not the point's own.
  const uint8_t flags = MarkupDrawFlags;
  // The flags are global, so the bit is cleared for this one glyph only and put back at once;
  // later symbols would otherwise lose their point colours.
  MarkupDrawFlags = static_cast<uint8_t>(flags & ~kDrawPointColours);
  DrawItemGlyph(canvas, item, nullptr);
  MarkupDrawFlags = flags;
  canvas.SetFontColor(text);
  canvas.SetPenColor(pen);
}

void PaintPositionLabel(TMyCanvas& canvas, double longitude, double angle, double radius)
{
  const std::string text = FormatAngle(1, 0x1545, longitude);
  // The markup byte divides the text: degrees before it, the byte and its successor as the sign,
  // the minutes after them. If it is not found, the whole text counts as degrees and the other two
  // parts stay empty.
  const size_t at = text.find(static_cast<char>(kMarkupSign));
  const std::string degrees = text.substr(0, at);
  std::string sign, minutes;
  if (at != std::string::npos && at + 1 < text.size()) {
    sign = text.substr(at, 2);
    minutes = text.substr(at + 2);
  }
  TCanvas& c = canvas.Canvas();
  const uint8_t style = c.FontStyle();
  canvas.SetTextAlign(1, 1);
  const int halfZero = canvas.TextWidth("0") / 2;
  const double cosA = CosD(angle), sinA = SinD(angle);

  c.SetFontStyle(kFontBold);
  // Measured after bold is set, since bold text has its own width. Half a zero is added as a
  // margin, and LengthToLogical converts both lengths in place.
  int wd = canvas.TextWidth(degrees) + halfZero, hd = RoundHalfEven(0.9 * canvas.TextHeight(degrees));
  canvas.LengthToLogical(wd, hd);
  // Width acts on x and height on y, so the text clears the sign in each direction by its own
  // extent: radius 2000 with wd 100 and hd 50 puts it at 2100 for angle 0 and at 2050 for angle
  // 90.
  canvas.TextOutStyled(kTextOwnFont | kTextBold, degrees, (radius + wd) * cosA, (radius + hd) * sinA);
  c.SetFontStyle(0);

  if (!sign.empty()) {
    const int32_t colour = canvas.GetFontColor();
    canvas.OutTextXYC_(RoundHalfEven(radius * cosA), RoundHalfEven(radius * sinA), colour, colour, sign);
  }
  int wm = canvas.TextWidth(minutes) + halfZero, hm = RoundHalfEven(0.9 * canvas.TextHeight(minutes));
  canvas.LengthToLogical(wm, hm);
  canvas.TextOutStyled(kTextOwnFont, minutes, (radius - wm) * cosA, (radius - hm) * sinA);
  c.SetFontStyle(style);
  canvas.SetTextAlign(0, 2);
}
