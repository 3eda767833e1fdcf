/*
 * Divides the houses of a chart into rhythm units with ticks and can write a date at each cusp of
 * the first horoscope. PaintRhythmRing turns the display settings into bounded values once and
 * hands them to PaintRing for each of the two horoscopes; the ring's radii come from the layout
 * and the cusps from the horoscope. A display value of 1 gives ticks alone, kDatesShown or more
 * adds the dates, and 0 draws nothing.
 */
#include "chart/rhythm_ring.h"

#include "calc/horoscope.h"
#include "chart/chart_layouts.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "chart/painter_support.h"
#include "core/astro_math.h"
#include "core/canvas.h"
#include "core/display_settings.h"
#include "core/format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

constexpr std::array<double, 7> kDaysPerUnit = {365.2425, 30.436875, 7, 1, 1.0 / 24, 1.0 / 1440, 1.0 / 86400};
constexpr int kDatesShown = 2;

bool LayoutWithoutRhythm(int layout) { return layout == 3 || layout == 4 || layout == 10 || layout == 11; }

// A date text that the lines beneath do not cross.
void OpaqueText(TMyCanvas& canvas, const std::string& text, double x, double y, bool above)
{
  TCanvas& c = canvas.Canvas();
  // The box is filled in device units while the text is placed in logical ones, so only this copy
  // of the point is converted.
  int dx = static_cast<int>(std::trunc(x)), dy = static_cast<int>(std::trunc(y));
  canvas.ToDevice(dx, dy);
  const int w = canvas.TextWidth(text), h = canvas.TextHeight(text);
  const TCanvasPen pen = c.Pen();
  c.FillRect(dx - w / 2, above ? dy - h : dy, dx - w / 2 + w, above ? dy : dy + h);
  c.SetPen(pen);
  canvas.SetTextAlign(1, above ? 0 : 2);
  canvas.TextOutStyled(0, text, x, y);
}

struct TRhythm {
  double Units = 7;
  double DaysPerUnit = 365.2425;
  int Direction = 1;
  int Display = 0;
  double StartDate = 0;
  int StartCycle = 0;
};

void PaintRing(TMyCanvas& canvas, THorBasis* h, uint16_t selector, bool first, const CGdfLayout& layout,
               const TRhythm& r)
{
  if (!h || !h->RhythmAllowed() || !HasComputedCusps(h)) return;
  const std::unique_ptr<CRhythmusDef> ring = layout.MakeRhythmDef(selector);
  if (!ring) return;
  const bool dates = first && r.Display >= kDatesShown && ring->C > 0;
  double start = 0;
  if (first && r.Display >= kDatesShown) {
    // A start date takes precedence over a start cycle. A cycle covers all twelve houses: cycle 2
    // with 7 years a house starts 2 * 84 = 168 years after the base date.
    if (r.StartDate != 0)
      start = r.StartDate;
    else if (r.StartCycle != 0)
      start = h->GetBaseJulianDay() + 12.0 * r.StartCycle * r.Units * r.DaysPerUnit;
    else
      start = h->GetBaseJulianDay();
  }
  const double rotation = RingRotation(1);
  TCanvas& c = canvas.Canvas();
  for (int i = 1; i <= 12; ++i) {
    const double cusp = h->HouseCusp(i);
    if (dates) {
      const double day = RhythmHouseDate(i, start, r.Units, r.DaysPerUnit, r.Direction);
      const double t = rotation - RhythmLabelLongitude(cusp);
      const TCanvasBrush brush = c.Brush();
      // OpaqueText fills its box with the current brush, so the background colour must be set
      // before both lines of the date.
      c.SetBrush({canvas.BackgroundColour, TBrushStyle::Solid});
      const double x = ring->C * CosD(t), y = ring->C * SinD(t);
      OpaqueText(canvas, DatumStr(8, day), x, y, true);
      OpaqueText(canvas, DatumStr(9, day), x, y, false);
      canvas.SetTextAlign(0, 2);
      c.SetBrush(brush);
    }
    if (r.Display >= 1) {
      // The house reaches to the next cusp, from 12 on to 1. A house of 28 degrees with 7 units
      // gets a tick every 4 degrees.
      const double unit = Norm360(h->HouseCusp(i % 12 + 1) - cusp) / r.Units;
      double t = rotation - cusp;
      // Only the divisions inside the house are drawn: 7 units give 6 ticks, and fewer than 2
      // units give none.
      for (int n = static_cast<int>(std::trunc(r.Units)) - 1; n > 0; --n) {
        t = Norm360(t - unit);
        RadialLine(canvas, ring->A, ring->B, t);
      }
    }
  }
}

}  // namespace

double RhythmHouseDate(int house, double start, double unitsPerHouse, double daysPerUnit, int direction)
{
  // Backwards, house 1 still has k = 0, then house 12 follows with 1, and house 2 comes last with
  // 11.
  const int k = direction > 0 ? house - 1 : Wrap1To12(2 - house) - 1;
  // For example, d = 2451545.3 is cut to 2451544.5, the midnight before it.
  const double d = k * unitsPerHouse * daysPerUnit + start;
  // The day the moment falls on, at 0h (Julian days begin at noon).
  return std::floor(d - 0.5) + 0.5;
}

double RhythmLabelLongitude(double cusp)
{
  const double inSign = Norm360(cusp) - 30 * std::floor(Norm360(cusp) / 30);
  // Labels keep 7 degrees away from the middle of a sign: a cusp at 12 degrees is labelled at 8,
  // one at exactly 15 at 22, and one at 5 stays where it is.
  if (std::fabs(inSign - 15) >= 7) return cusp;
  const double signStart = Norm360(cusp) - inSign;
  return signStart + 15 + (inSign < 15 ? -7 : 7);
}

void PaintRhythmRing(TMyCanvas& canvas, THorBasis* h1, THorBasis* h2, bool, const CHorDarst* layout, THorBasis*)
{
  const CGdfLayout* l = AsGdfLayout(layout);
  const TDisplaySettings* s = ChartSettings();
  if (!l || !s || LayoutWithoutRhythm(PainterState().Layout) || s->RhythmDisplay == 0) return;
  TRhythm r;
  // A number from elsewhere than the settings file (a formula) is held to
  // the same bounds: the ticks of a house never run into the billions.
  r.Units = s->RhythmNumber >= 0.1 ? std::min(s->RhythmNumber, kMaxRhythmUnits) : 7;
  // Units 1 to 7 select the entry, from a year down to a second; other values are clamped to the
  // nearer end.
  r.DaysPerUnit = kDaysPerUnit[static_cast<size_t>(std::clamp<int>(s->RhythmUnit, 1, 7) - 1)];
  r.Direction = s->RhythmSign > 0 ? 1 : -1;
  r.Display = s->RhythmDisplay;
  r.StartDate = s->RhythmStartDate;
  r.StartCycle = s->RhythmStartCycle;
  canvas.SetPenColor(ChartPenColour());
  PaintRing(canvas, h1, 0, true, *l, r);
  PaintRing(canvas, h2, kVariantHoroscope2, false, *l, r);
}
