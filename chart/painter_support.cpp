/*
 * Gives the chart painters access to the current settings that tolerates their absence, together
 * with the angle, mundane, font and label helpers built on them. The layout number in the painter
 * state decides the harmonic factor, the dial divisor and whether longitudes turn mundane, so it
 * must be set before these are asked for. Without settings the helpers answer with fixed values
 * such as factor 1, ayanamsa 0 or Arial 10.
 */
#include "chart/painter_support.h"

#include "calc/horoscope.h"
#include "chart/layout_elements.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kRad = std::numbers::pi / 180.0;

// Zero, infinity and NaN all become 1, so callers can divide by the result.
double NonZero(double v) { return v != 0 && std::isfinite(v) ? v : 1; }

}  // namespace

const TDisplaySettings* ChartSettings()
{
  const CParameter* p = Parameter();
  const TDisplayState* s = p ? DisplayStateOf(*p) : nullptr;
  return s ? &s->Display : nullptr;
}

namespace {

int32_t Slot(int slot)
{
  const CParameter* p = Parameter();
  const TDisplayState* s = p ? DisplayStateOf(*p) : nullptr;
  // Without settings the background slot is white and the pen slot black, so a chart stays
  // readable.
  return s ? s->Colours.Slots[static_cast<size_t>(slot)] : slot == kColourSlotNamed + 1 ? 0xFFFFFF : 0;
}

}  // namespace

int32_t ChartPenColour() { return Slot(kColourSlotNamed); }
int32_t ChartBackgroundColour() { return Slot(kColourSlotNamed + 1); }

double HarmonicFactor()
{
  const TDisplaySettings* s = ChartSettings();
  return s ? HarmonicOfLayout(*s, PainterState().Layout) : 1;
}

double DialDivisor()
{
  const TDisplaySettings* s = ChartSettings();
  if (PainterState().Layout == kDialLayout) return s ? NonZero(s->DegreeDivisor) : 1;
  return HarmonicFactor();
}

double AyanamsaOf(THorBasis* h)
{
  const CParameter* p = Parameter();
  return p && h ? p->CurrentAyanamsa.GetValueAt(h->GetDateJulianDay()) : 0;
}

THorBasis* ElementHoroscope(uint16_t flags, THorBasis* h1, THorBasis* h2, THorBasis* h3, int& ring, double& factor)
{
  // The third horoscope's bit is tested first and wins if both bits are set. Only the second
  // horoscope takes the dial divisor; the other two keep the harmonic factor.
  if (flags & kVariantHoroscope3) {
    ring = 3;
    factor = HarmonicFactor();
    return h3;
  }
  if (flags & kVariantHoroscope2) {
    ring = 2;
    factor = DialDivisor();
    return h2;
  }
  ring = 1;
  factor = HarmonicFactor();
  return h1;
}

// A ring number outside 1..3 is clamped so that the index stays inside the array: 0 reads R1 and 5
// reads R3.
double RingRotation(int ring) { return PainterState().Rotation[static_cast<size_t>(std::clamp(ring, 1, 3) - 1)]; }

bool MundaneLayout() { return PainterState().Layout == kMundaneLayout; }

double MundaneOf(THorBasis* h, double longitude, double latitude)
{
  if (!h) return longitude;
  double obliquity = 0, ramc = 0, centuries = 0;
  h->GetObliquityAndRamc(obliquity, ramc, centuries);
  try {
    return MundanePosition(longitude, latitude, h->GetOrt().GetLatitude(), ramc, centuries);
  } catch (const std::exception&) {
    // A pole has no mundane positions; the ecliptic one stands in.
    return longitude;
  }
}

double DisplayLongitude(THorBasis* h, double longitude)
{
  return MundaneLayout() ? MundaneOf(h, longitude) : longitude;
}

bool HasComputedCusps(THorBasis* h)
{
  if (!h) return false;
  // Asking for one cusp makes dirty houses be computed, so HasCusps may only be read afterwards.
  if (h->HousesDirty()) h->HouseCusp(1);
  return h->Houses().HasCusps();
}

double CosD(double degrees) { return std::cos(degrees * kRad); }
double SinD(double degrees) { return std::sin(degrees * kRad); }

// Goes down from a by half the way to b, across zero if need be: a = 10 and b = 350 give 10 - 20 /
// 2 = 0. The result is not normalised: a = 10 and b = 330 give -10.
double MidAngle(double a, double b) { return a - Norm360(a - b) / 2; }

void RadialLine(TMyCanvas& canvas, double r1, double r2, double t)
{
  const double c = CosD(t), s = SinD(t);
  canvas.Line(r1 * c, r1 * s, r2 * c, r2 * s);
}

void CircleAt(TMyCanvas& canvas, double x, double y, int radius) { canvas.Arc(x, y, radius, radius, 0, 360); }

std::string ChartFontName()
{
  const CParameter* p = Parameter();
  return p ? p->Main.Fonts.Names[1] : std::string("Arial");
}

int ChartFontSize()
{
  const CParameter* p = Parameter();
  return p ? p->Main.Fonts.Sizes[1] : 10;
}

void SetChartFont(TMyCanvas& canvas)
{
  canvas.SetFont(ChartFontName(), ChartFontSize());
  canvas.Canvas().SetFontStyle(0);
}

void SetLabelFont(TMyCanvas& canvas)
{
  const CParameter* p = Parameter();
  canvas.SetFont(p ? p->Main.Fonts.Names[2] : std::string("Arial"), p ? p->Main.Fonts.Sizes[2] : 8);
  canvas.Canvas().SetFontStyle(0);
}

std::vector<TDialLabel> DialLabels(TMyCanvas& canvas)
{
  // The whole dial spans 360 / d degrees; with a divisor of 4 the labels read 90, 30 and 60.
  const double d = DialDivisor();
  // The text is measured below, so the font must be set first.
  SetChartFont(canvas);
  // The dial's zero at the top, a third and two thirds of it at the lower left and right.
  const std::vector<std::pair<std::string, std::pair<int, int>>> places = {
      {"0  " + FormatFloatDot(0, 0, 360 / d), {-160, -2300}},
      {FormatFloatDot(0, 0, 120 / d), {-2071, 1070}},
      {FormatFloatDot(0, 0, 240 / d), {1871, 1190}}};
  std::vector<TDialLabel> labels;
  for (const auto& [text, at] : places)
    labels.push_back({text, static_cast<double>(at.first), static_cast<double>(at.second),
                      static_cast<double>(canvas.TextWidthLogical(text)),
                      static_cast<double>(canvas.TextHeightLogical(text))});
  return labels;
}

int RoundHalfEven(double v)
{
  if (!std::isfinite(v)) return 0;
  // Bounding before the cast keeps the value within the range of int. Under the default rounding
  // mode 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::clamp(std::nearbyint(v), -2.0e9, 2.0e9));
}

void SetChartPlaceholder(const std::string& name, const std::string& value)
{
  CParameter* p = Parameter();
  if (!p) return;
  std::vector<std::string>& list = p->ChartPlaceholders;
  const std::string key = name + "=";
  // Old entries of this name go first, so the list holds it at most once. The "=" in the key keeps
  // a name from matching a longer one that begins alike.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const std::string& l) { return l.rfind(key, 0) == 0; }),
             list.end());
  if (!value.empty()) list.push_back(key + value);
}
