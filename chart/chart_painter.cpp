/*
 * Paints a chart by walking the element lists of a layout and turning the elements into polar
 * drawing around the chart centre. PaintChartWheel brings the horoscopes up to date, puts symbol
 * size and ring rotations into PainterState(), paints the planet rings, leaves the other rings and
 * the texts to PaintChartLayout, and ends with stars and dial labels. PaintChartLayout passes its
 * elements to TWalk, one method per kind. A point stands at rotation minus display longitude with
 * y growing downwards, so 180 is left and 270 is the top. Pen, font and alignment stay in the
 * canvas from one element to the next.
 */
#include "chart/chart_painter.h"

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "chart/chart_layouts.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "chart/painter_support.h"
#include "chart/planet_rings.h"
#include "chart/square_chart.h"
#include "chart/star_ring.h"
#include "chart/term_tables.h"
#include "core/astro_math.h"
#include "core/canvas.h"
#include "core/display_settings.h"
#include "core/format.h"
#include "core/layout_cache.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// House-ring flags.
enum : uint16_t {
  kHouseAtCusp = 0x01,        // "Spitze": numbers beside the cusp
  kHouseRoman = 0x02,
  kHouseSecondSystem = 0x04,  // "Haussyst2"
  kHouseAxesNamed = 0x10,     // "AC-MC"
};
// Circle flag "Quadrat"; text flags.
enum : uint16_t { kCircleSquare = 0x01 };
// With kTextCentreH, left or right aligns the lines inside a block that is itself centred on the
// anchor. Without a flag the anchor is the top left corner.
enum : uint16_t {
  kTextLeft = 0x01,
  kTextCentreH = 0x02,
  kTextRight = 0x04,
  kTextCentreV = 0x10,
  kTextBottom = 0x40,
};

// Numbers without a name stay null, and DivisionalChartName tests for that before it makes a
// string.
constexpr std::array<const char*, 61> DivisionalNames()
{
  std::array<const char*, 61> n{};
  n[1] = "Rasi-Chakra";
  n[2] = "Hora";
  n[3] = "Drekana";
  n[4] = "Turyamsha";
  n[5] = "Trimshamsha";
  n[7] = "Saptamsha";
  n[9] = "Navamsha";
  n[10] = "Dashamsha";
  n[12] = "Dvadadamsha";
  n[16] = "Shodashamsha";
  n[20] = "Vimshamsha";
  n[24] = "Siddhamsha";
  n[27] = "Saptavimshamsha";
  n[40] = "Svavedamsha";
  n[45] = "Akshvedamasha";
  n[60] = "Shashtiamsha";
  return n;
}

std::string RomanNumeral(int n)
{
  static const char* const kRoman[13] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
  return n >= 1 && n <= 12 ? kRoman[n] : std::string();
}

// The painting of one chart: its horoscopes and layout.
struct TWalk {
  TMyCanvas& C;
  THorBasis* H1;
  THorBasis* H2;
  THorBasis* H3;
  const CGdfLayout& L;
  bool Second;
  // Stays 0 for a layout without a function element; the second pass then skips every radius from
  // 0 up.
  int32_t Gate;  // the outer radius of the chart function in the second pass

  // In the second pass only what lies inside the function area is painted.
  bool Skipped(int32_t radius) const { return Second && radius >= Gate; }

  // ring and factor are results as well as parameters; the callers preset both to 1. Most painters
  // leave an element out when the horoscope is null, while Text writes it unexpanded.
  THorBasis* Of(const CBasisDef& e, int& ring, double& factor) const
  {
    return ElementHoroscope(e.Flags, H1, H2, H3, ring, factor);
  }

  void Zodiac(const CTierkreisDef& e);
  void Terms(const CGradkreisDef& e, double rotation);
  void Degrees(const CGradkreisDef& e);
  void Circle(const CKreisDef& e);
  void Ticks(const CGradStrichDef& e);
  void Houses(const CHausDef& e, int number);
  void Axes(const CAchsenDef& e);
  void Text(const CTextDef& e);
};

// Puts pen, alignment and pen colour back to what the next element expects. The font is not
// touched.
void ResetRing(TMyCanvas& c)
{
  c.SetPen(0, 1);
  c.SetTextAlign(0, 2);
  c.SetPenColor(ChartPenColour());
}

void TWalk::Zodiac(const CTierkreisDef& e)
{
  if (Skipped(e.A)) return;
  int ring = 1;
  double factor = 1;
  THorBasis* h = Of(e, ring, factor);
  if (!h) return;
  if (e.HasVariant(kVariantIndian)) {
    PaintSquareZodiac(C, e, h);
    return;
  }
  const double r1 = RingRotation(1);
  const double ayanamsa = e.HasVariant(kVariantAyanamsa) ? AyanamsaOf(h) : 0;
  std::array<double, 13> t{};
  // k % 12 computes the thirteenth boundary from longitude 0 again instead of 360, so the last
  // sign closes exactly on the first boundary and MidAngle has a partner for k = 11.
  for (int k = 0; k <= 12; ++k) t[static_cast<size_t>(k)] = r1 - DisplayLongitude(h, 30.0 * (k % 12) + ayanamsa);
  const bool glyphs = e.C != 0 && e.D != 0 && e.E != 0;
  if (glyphs) C.SetSymbolSize(e.E, e.D);
  for (int k = 0; k < 12; ++k) {
    const double tk = t[static_cast<size_t>(k)];
    if (e.A != 0 || e.B != 0) {
      C.SetPen(0, 1);
      RadialLine(C, e.B, e.A, tk);
    }
    if (glyphs) {
      const double mid = MidAngle(tk, t[static_cast<size_t>(k + 1)]);
      // Turns the foot of the glyph to the centre: at the top of the wheel mid is 270 and the turn
      // 360, upright; at the bottom mid is 90 and the turn 180, upside down.
      const double turn = e.HasVariant(kVariantCenterFace) ? mid + 90 : 0;
      C.DrawSymbol(k + 1, gkSign, e.C * CosD(mid), e.C * SinD(mid), turn, h);
    }
  }
  ResetRing(C);
}

void TWalk::Terms(const CGradkreisDef& e, double rotation)
{
  auto draw = [&](const TTermTable& table) {
    for (int s = 0; s < 12; ++s)
      for (int ruler = 0; ruler < kTermRulerCount; ++ruler) {
        // The span counts degrees within the sign, and equal ends mean that this ruler has no term
        // there. A span of 6 to 12 in sign index 3 covers 96 to 102; with rotation 180 the arc
        // runs from 84 to 78. DisplayLongitude is not applied here.
        const TTermSpan span = table[static_cast<size_t>(s)][static_cast<size_t>(ruler)];
        if (span.First == span.Last) continue;
        C.SetPenColor(kTermColours[static_cast<size_t>(ruler)]);
        // Counter-clockwise on the screen from the term's start to its end:
        // the arc covers the term itself.
        const double a1 = rotation - (30.0 * s + span.First), a2 = rotation - (30.0 * s + span.Last);
        C.Arc(0, 0, e.A, e.A, a1, a2);
        C.Arc(0, 0, e.B, e.B, a1, a2);
      }
  };
  if (e.HasVariant(kVariantEgypt)) draw(kEgyptianTerms);
  if (e.HasVariant(kVariantChaldean)) draw(kChaldeanTerms);
}

void TWalk::Degrees(const CGradkreisDef& e)
{
  if (Skipped(e.A)) return;
  int ring = 1;
  double factor = 1;
  THorBasis* h = Of(e, ring, factor);
  if (!h) return;
  const double rotation = RingRotation(ring);
  if (e.HasVariant(kVariantEgypt) || e.HasVariant(kVariantChaldean)) {
    Terms(e, rotation);
    ResetRing(C);
    return;
  }
  // Two zero bounds mean no scale; the fallback step below would divide by their sum.
  if (e.Lower == 0 && e.Upper == 0) return;
  const double offset = e.HasVariant(kVariantAyanamsa) ? AyanamsaOf(h) : 0;
  C.SetTextAlign(1, 1);
  // The scale length needs the size of the factor alone. Its sign is kept for the placing of the
  // marks, where a negative factor reverses their direction.
  const double f = std::fabs(factor);
  const double span = 360.0 / f;
  double c1 = 0, c5 = 0, c10 = 0;
  // Looks for a number of divisions that gives a whole step, later finds replacing earlier ones.
  // For 8 to 12 divisions of 360 the whole steps are 45, 40, 36 and 30; the last multiple of ten
  // wins, so the step is 30.
  for (int n = e.Lower; n <= e.Upper; ++n) {
    if (n == 0) continue;
    const double v = span / n;
    if (v != std::floor(v)) continue;
    c1 = v;
    if (std::fmod(v, 5.0) == 0) c5 = v;
    if (std::fmod(v, 10.0) == 0) c10 = v;
  }
  // Without a whole step, the scale is divided by the mean of both bounds and rounded. Factor 7
  // with bounds 4 and 6 gives 720 / 7 / 10 = 10.29, hence steps of 10.
  double step = c10 != 0 ? c10 : c5 != 0 ? c5 : c1 != 0 ? c1 : RoundHalfEven(720.0 / f / (e.Lower + e.Upper));
  if (step < 1) step = 1;
  int count = static_cast<int>(std::trunc(span / step));
  // A last mark at the full circle would fall on the first: step 30 gives count 12, and 12 * 30 =
  // 360 lowers it to 11.
  if (count * step * f == 360.0) --count;
  for (int d = 0; d <= count; ++d) {
    // The label counts in the shortened scale, the place in the full circle: with factor 4 and
    // step 10, mark 3 is labelled 30 but stands at 120 before offset and display conversion.
    const double p = DisplayLongitude(h, d * step * factor + offset);
    const double t = rotation - p;
    if (e.A != 0 || e.B != 0) RadialLine(C, e.B, e.A, t);
    if (e.C != 0)
      C.TextOutStyled(0, std::to_string(RoundHalfEven(d * step)), e.C * CosD(t), e.C * SinD(t));
  }
  ResetRing(C);
}

void TWalk::Circle(const CKreisDef& e)
{
  // A width below 0 (only a broken layout file has one) draws no circle
  // either, and no pen is wider than the chart.
  if (Skipped(e.A) || e.B <= 0) return;
  C.SetPen(0, std::min(e.B, 2400));
  if (e.HasVariant(kCircleSquare)) {
    // The least integer has no negative: the square is a unit smaller.
    const int a = std::max(e.A, -INT32_MAX);
    // A is half the side here, so 1000 gives a square from -1000 to 1000.
    C.FrameRect(a, a, -a, -a);
  } else {
    CircleAt(C, 0, 0, e.A);
  }
}

void TWalk::Ticks(const CGradStrichDef& e)
{
  // The step e.C is a divisor below, so 0 must be turned away first.
  if (Skipped(e.B) || e.C <= 0 || e.C > 360 || !H1) return;
  // On the dial, ticks flagged for horoscope 2 follow ring 2 and the dial divisor, and are placed
  // directly, without ayanamsa or DisplayLongitude.
  const bool dial = PainterState().Layout == kDialLayout && e.HasVariant(kVariantHoroscope2);
  const double factor = dial ? DialDivisor() : HarmonicFactor();
  const double rotation = RingRotation(dial ? 2 : 1);
  const double ayanamsa = !dial && e.HasVariant(kVariantAyanamsa) ? AyanamsaOf(H1) : 0;
  const int count = 360 / e.C;
  // Starts at 1 because the tick at 360 also serves as the one at 0. With e.C = 5 and factor 4 the
  // ticks lie 20 apart and the loop ends after c = 18, although count is 72.
  for (int c = 1; c <= count; ++c) {
    if (e.C * factor * c > 360) break;
    double p = e.C * factor * c;
    if (!dial) p = DisplayLongitude(H1, p + ayanamsa);
    RadialLine(C, e.A, e.B, rotation - p);
  }
}

void TWalk::Houses(const CHausDef& e, int number)
{
  if (e.HasVariant(kVariantRhythm)) return;
  int ring = 1;
  double factor = 1;
  THorBasis* h = Of(e, ring, factor);
  if (!HasComputedCusps(h)) return;
  const TSecondHouseSystem& second = PainterState().SecondHouses;
  std::array<double, 13> cusp{};
  // Cusps are moved from the 0-based second system to places 1 to 12. A ring that asks for the
  // second system while it is unavailable falls back to the horoscope's own cusps.
  if (e.HasVariant(kHouseSecondSystem) && second.Available) {
    for (int k = 1; k <= 12; ++k) cusp[static_cast<size_t>(k)] = second.Cusps[static_cast<size_t>(k - 1)];
  } else if (ChartLayoutValues().RingsValid) {
    for (int k = 1; k <= 12; ++k) cusp[static_cast<size_t>(k)] = h->HouseCusp(k);
  } else {
    return;
  }
  const double r1 = RingRotation(1);
  std::array<double, 14> t{};
  for (int k = 1; k <= 12; ++k) t[static_cast<size_t>(k)] = r1 - DisplayLongitude(h, cusp[static_cast<size_t>(k)]);
  // House 12 ends where house 1 begins; the copy lets the number loop read k + 1 without wrapping.
  t[13] = t[1];

  if (e.C > 0 && !Skipped(e.C)) {
    C.SetTextAlign(1, 1);
    for (int k = 1; k <= 12; ++k) {
      const double tk = t[static_cast<size_t>(k)];
      // The number beside a cusp is shifted by an arc of 11 units, since 3960 = 11 * 360 and 6.28
      // stands for two pi. At radius 1000 that is 0.63 degrees; subtracting moves it forward in
      // the zodiac, into the house.
      const double a = e.HasVariant(kHouseAtCusp) ? tk - 3960.0 / (e.C * 6.28) : MidAngle(tk, t[static_cast<size_t>(k + 1)]);
      std::string text = e.HasVariant(kHouseRoman) ? RomanNumeral(k) : std::to_string(k);
      if (e.HasVariant(kHouseAxesNamed)) {
        if (k == 1) text = "AC";
        if (k == 4) text = "IC";
        if (k == 7) text = "DC";
        if (k == 10) text = "MC";
      }
      C.TextOutStyled(0, text, e.C * CosD(a), e.C * SinD(a));
    }
    // ResetRing would also drop the pen that the last circle left for the cusp lines.
    C.SetTextAlign(0, 2);
  }

  if ((e.A > 0 || e.B > 0) && !Skipped(e.A)) {
    const TChartLayoutValues& v = ChartLayoutValues();
    const size_t slot = static_cast<size_t>(ring - 1);
    const bool chosen = second.Available && v.Rings[3][slot] == 1 && v.Rings[1][slot] == number;
    for (int k = 1; k <= 12; ++k) {
      const double tk = t[static_cast<size_t>(k)];
      // Marks the second system's cusp on the third of the ring next to B: A = 1500 and B = 1800
      // give a line from 1700 to 1800. The main cusp follows in full length.
      if (chosen)
        RadialLine(C, (2.0 * e.B + e.A) / 3.0, e.B, r1 - DisplayLongitude(h, second.Cusps[static_cast<size_t>(k - 1)]));
      C.LineWithGaps(e.A * CosD(tk), e.A * SinD(tk), e.B * CosD(tk), e.B * SinD(tk));
    }
  }
  if (e.LabelRing > 0 && !Skipped(e.A))
    if (const CBeschriftungDef* label = L.GetLabelRing(e.LabelRing)) {
      SetLabelFont(C);
      for (int k = 1; k <= 12; ++k)
        PaintPositionLabel(C, cusp[static_cast<size_t>(k)], t[static_cast<size_t>(k)], label->A);
      // PaintChartLayout sets the chart font once, and the numbers of the next house ring rely on
      // it.
      SetChartFont(C);
    }
}

void TWalk::Axes(const CAchsenDef& e)
{
  if (Skipped(e.A)) return;
  int ring = 1;
  double factor = 1;
  THorBasis* h = Of(e, ring, factor);
  if (!h) return;
  // Called for its effect on the houses, the result being dropped; HasAxes is asked only
  // afterwards.
  if (h->HousesDirty()) h->HouseCusp(1);
  if (!h->Houses().HasAxes()) return;
  if (e.HasVariant(kVariantIndian)) {
    PaintSquareAscendant(C, e, h);
    return;
  }
  const bool cusps = h->Houses().HasCusps();
  const double ac = cusps ? h->HouseCusp(1) : h->Houses().GetAC();
  const double mc = cusps ? h->HouseCusp(10) : h->Houses().GetMC();
  const double r1 = RingRotation(1);
  const bool arrow = e.HasVariant(kVariantArrow);
  // IC and DC are the opposite points and may pass 360, so Norm360 follows at use: an MC of 250
  // gives 430, then 70.
  const double axes[4] = {ac, mc + 180, ac + 180, mc};  // AC, IC, DC, MC
  for (int i = 0; i < 4; ++i) {
    const double t = r1 - DisplayLongitude(h, Norm360(axes[i]));
    const bool headed = arrow && (i == 0 || i == 3);
    if (e.A != e.B && (e.A > 0 || e.B > 0)) {
      C.SetPen(0, 3);
      // Leaves the tip to the arrow head. With B = 2000 the line ends at 1960, and the head joins
      // the points 2000, 1920 and 1960 to barbs at radius 1840, two degrees to either side.
      const double end = headed ? e.B - 40.0 : e.B;
      C.LineWithGaps(e.A * CosD(t), e.A * SinD(t), end * CosD(t), end * SinD(t));
    }
    if (headed) {
      // Three points on the axis, each joined to the two barbs.
      for (const double from : {0.0, -80.0, -40.0})
        for (const double side : {-2.0, 2.0}) {
          const double r = e.B + from, barb = e.B - 160.0;
          C.Line(r * CosD(t), r * SinD(t), barb * CosD(t + side), barb * SinD(t + side));
        }
    }
  }
  ResetRing(C);
}

void TWalk::Text(const CTextDef& e)
{
  int ring = 1;
  double factor = 1;
  THorBasis* h = Of(e, ring, factor);
  const std::string text = h ? HoroscopeEnvironment().ExpandHoroscopePlaceholders(e.Text, *h) : e.Text;
  std::vector<std::string> lines;
  for (size_t from = 0;;) {
    // The line mark is two characters, byte 0x14 and "L", hence at + 2 below. Even an empty text
    // yields one line.
    const size_t at = text.find("\x14L", from);
    lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 2;
  }
  SetChartFont(C);
  C.SetTextAlign(0, 2);
  TCanvas& canvas = C.Canvas();
  int x = e.A, y = e.B;
  // From here on everything is in device pixels, which DrawMarkupText and the line height share.
  C.ToDevice(x, y);
  const int lineHeight = C.TextHeight("W");
  std::vector<int> widths;
  int widest = 0;
  for (const std::string& line : lines) {
    // This call serves for the returned width alone; the widest line must be known before any line
    // is placed.
    widths.push_back(DrawMarkupText(canvas, 0, -1, line));
    widest = std::max(widest, widths.back());
  }
  const int n = static_cast<int>(lines.size());
  const uint8_t style = canvas.FontStyle();
  const int32_t colour = canvas.FontColour();
  for (int a = 0; a < n; ++a) {
    const int w = widths[static_cast<size_t>(a)];
    int left = x;
    if (e.Flags & kTextCentreH) {
      if (e.Flags & kTextLeft)
        left = x - widest / 2;
      else if (e.Flags & kTextRight)
        left = x + widest / 2 - w;
      else
        left = x - w / 2;
    } else if (e.Flags & kTextRight) {
      left = x - w;
    }
    // Three lines of height 20 at y = 300 have their tops at 300, 320, 340 by default, at 240,
    // 260, 280 for bottom and at 270, 290, 310 for centre. Bottom wins if both flags are set.
    int top = y + a * lineHeight;
    if (e.Flags & kTextBottom)
      top = y - (n - a) * lineHeight;
    else if (e.Flags & kTextCentreV)
      top = y + a * lineHeight - n * lineHeight / 2;
    DrawMarkupText(canvas, left, top, lines[static_cast<size_t>(a)]);
    // The renderer leaves the style and colour of its last run.
    canvas.SetFontStyle(style);
    canvas.SetFontColour(colour);
  }
}

// The placeholder "GRADKREIS": the circle a harmonic chart shows.
void SetDegreeCirclePlaceholder()
{
  const double h = HarmonicFactor();
  if (h == 1) {
    SetChartPlaceholder("GRADKREIS", "<>");
    return;
  }
  const double circle = 360.0 / h;
  // Harmonic 4 gives 90 without decimals, harmonic 16 gives 22.5 with one.
  const bool fraction = circle != std::trunc(circle);
  SetChartPlaceholder("GRADKREIS", FormatFloatDot(0, fraction ? 1 : 0, circle) + "°-Kreis");
}

// A single element with the Indian variant makes the whole chart count as square for title and
// divisional number; the drawing itself is decided element by element.
bool HasSquareElement(const CGdfLayout& layout)
{
  return std::any_of(layout.Elements().begin(), layout.Elements().end(),
                     [](const auto& e) { return e->HasVariant(kVariantIndian); });
}

}  // namespace

// For an AC of 130, mode -1 gives 310, -2 rounds 10.33 signs to 300, and -3 rounds 3.44 quarters
// to 270. The result is not brought into 0 to 360: an MC of 10 in mode -10 gives -80.
double WheelRotation(int mode, double ac, double mc)
{
  switch (mode) {
  case -1: return ac + 180;
  case -2: return RoundHalfEven((ac + 180) / 30) * 30.0;
  case -3: return RoundHalfEven((ac + 180) / 90) * 90.0;
  case -10: return mc - 90;
  default: return mode;
  }
}

std::string DivisionalChartName(int n)
{
  static constexpr auto kNames = DivisionalNames();
  return n >= 0 && n < static_cast<int>(kNames.size()) && kNames[static_cast<size_t>(n)] ? kNames[static_cast<size_t>(n)]
                                                                                        : std::string();
}

void SetDivisionalChartTitle(bool squareChart, int divisionalNumber)
{
  // The placeholder is set before the hook runs, so that a handler reading it finds the new title.
  SetChartPlaceholder("GRAFIKTYP", squareChart ? DivisionalChartName(divisionalNumber) : std::string());
  CParameter* p = Parameter();
  if (p && p->ChartTitleHook) {
    TUebergabe kind(squareChart ? 1 : 0);
    p->ChartTitleHook(kind);
  }
}

void PaintChartLayout(TMyCanvas& canvas, THorBasis* h1, THorBasis* h2, bool secondPass, const CHorDarst* layout,
                      THorBasis* h3)
{
  const CGdfLayout* l = AsGdfLayout(layout);
  if (!l || !ChartSettings()) return;
  const CBasisDef* function = l->GetElement(lkFunction, 1);
  const int32_t gate = function ? static_cast<const CFunktionDef*>(function)->B : 0;
  TWalk walk{canvas, h1, h2, h3, *l, secondPass, gate};
  SetChartFont(canvas);
  canvas.SetPen(0, 1);
  canvas.SetPenColor(ChartPenColour());
  // Elements are numbered from 1. The order of the loops matters, because later kinds draw over
  // earlier ones and inherit their pen.
  for (int n = 1; n <= l->Count(lkZodiac); ++n)
    if (const auto* e = dynamic_cast<const CTierkreisDef*>(l->GetElement(lkZodiac, n))) walk.Zodiac(*e);
  for (int n = 1; n <= l->Count(lkDegreeRing); ++n)
    if (const auto* e = dynamic_cast<const CGradkreisDef*>(l->GetElement(lkDegreeRing, n))) walk.Degrees(*e);
  // The pen of the last circle stays for the ticks, numbers and cusps.
  for (int n = 1; n <= l->Count(lkCircle); ++n)
    if (const auto* e = dynamic_cast<const CKreisDef*>(l->GetElement(lkCircle, n))) walk.Circle(*e);
  for (int n = 1; n <= l->Count(lkTicks); ++n)
    if (const auto* e = dynamic_cast<const CGradStrichDef*>(l->GetElement(lkTicks, n))) walk.Ticks(*e);
  for (int n = 1; n <= l->Count(lkHouseRing); ++n)
    if (const auto* e = dynamic_cast<const CHausDef*>(l->GetElement(lkHouseRing, n))) walk.Houses(*e, n);
  for (int n = 1; n <= l->Count(lkAxisSet); ++n)
    if (const auto* e = dynamic_cast<const CAchsenDef*>(l->GetElement(lkAxisSet, n))) walk.Axes(*e);
  // Must precede the texts, which may contain this placeholder.
  SetDegreeCirclePlaceholder();
  for (int n = l->Count(lkText); n >= 1; --n)
    if (const auto* e = dynamic_cast<const CTextDef*>(l->GetElement(lkText, n))) walk.Text(*e);
  ResetRing(canvas);
}

void PaintChartWheel(TMyCanvas& canvas, THorBasis* h1, THorBasis* h2, const CHorDarst* layout, THorBasis* h3)
{
  const CGdfLayout* l = AsGdfLayout(layout);
  const TDisplaySettings* settings = ChartSettings();
  if (!l || !settings || !h1) return;
  TPainterState& state = PainterState();
  for (THorBasis* h : {h1, h2, h3}) THorBasis::ComputeIfDirty(h);

  const int index = GetLayoutSettingsIndex(state.Layout);
  state.SettingsIndex = index;
  // One bit per horoscope switches its point 0: a value of 5 selects it in horoscopes 1 and 3 and
  // clears it in 2.
  const uint8_t pointZero = settings->LayoutB[static_cast<size_t>(index)];
  THorBasis0::SetPointSelected(h1, 0, pointZero & 1);
  THorBasis0::SetPointSelected(h2, 0, pointZero & 2);
  THorBasis0::SetPointSelected(h3, 0, pointZero & 4);
  state.SymbolSize = settings->SymbolSize[static_cast<size_t>(index)];

  const bool square = HasSquareElement(*l);
  // The square chart's cells make a divisional number of 0 the rasi chart
  // (1) only after the title is set; the title takes it as such already, so
  // that the first painting of a chart is titled as every later one.
  const int divisional = square && h1->DivisionalNumber == 0 ? 1 : h1->DivisionalNumber;
  SetDivisionalChartTitle(square, divisional);

  double r1 = WheelRotation(settings->LayoutW[static_cast<size_t>(index)], h1->HouseCusp(1), h1->HouseCusp(10));
  if (state.Layout == kMundaneLayout) r1 = MundaneOf(h1, r1);
  // On the dial, ring 2 is fixed with its zero at the top (270) while rings 1 and 3 keep the
  // chart's rotation.
  state.Rotation = {r1, state.Layout == kDialLayout ? 270.0 : r1, r1};

  canvas.SetOrigin(kChartRadius, kChartRadius);
  SetDivisionalChartTitle(square, divisional);
  // Points from an earlier painting must not reach the house and axis lines drawn with
  // LineWithGaps. The list is cleared again only after PaintChartLayout has drawn those lines.
  canvas.ClearGapPoints();
  TCanvas& c = canvas.Canvas();
  const TCanvasBrush brush = c.Brush();
  // The planet rings are painted with a solid brush in the background colour; the caller's brush
  // returns before the other rings.
  c.SetBrush({canvas.BackgroundColour, TBrushStyle::Solid});

  for (int n = l->Count(lkPlanetRing); n >= 1; --n) {
    const auto* e = dynamic_cast<const CPlanetDef*>(l->GetElement(lkPlanetRing, n));
    if (!e) continue;
    int ring = 1;
    double factor = 1;
    THorBasis* h = ElementHoroscope(e->Flags, h1, h2, h3, ring, factor);
    if (!h) continue;
    const CBeschriftungDef* label = e->LabelRing > 0 ? l->GetLabelRing(e->LabelRing) : nullptr;
    PaintPlanetRing(canvas, *e, label, factor, ring, h);
  }
  c.SetBrush(brush);

  PaintChartLayout(canvas, h1, h2, false, layout, h3);

  canvas.ClearGapPoints();
  for (int n = l->Count(lkStarRing); n >= 1; --n) {
    const auto* e = dynamic_cast<const CFixDef*>(l->GetElement(lkStarRing, n));
    if (!e) continue;
    int ring = 1;
    double factor = 1;
    if (THorBasis* h = ElementHoroscope(e->Flags, h1, h2, h3, ring, factor)) PaintStarRing(canvas, *e, h, ring);
  }

  if (state.Layout == kDialLayout) {
    const std::vector<TDialLabel> labels = DialLabels(canvas);
    canvas.SetTextAlign(0, 2);
    for (const TDialLabel& l : labels) canvas.TextOutStyled(0, l.Text, l.Left, l.Top);
  }
}

void DrawButtonFaceBox(TCanvas& canvas, int left, int top, int right, int bottom, int frameWidth)
{
  const TCanvasBrush brush = canvas.Brush();
  const TCanvasPen pen = canvas.Pen();
  canvas.SetBrush({-15, TBrushStyle::Solid});  // button face
  canvas.FillRect(left, top, right, bottom);
  canvas.SetPen({-20, 1, TPenStyle::Solid});   // button highlight
  // Each pass draws one pixel further in. Right and bottom are exclusive, so a box of 0 to 100 has
  // its outer shadow at 99. The shadow comes second and covers the corners it shares with the
  // light edges.
  for (int i = 0; i < frameWidth; ++i) {
    canvas.Line(left + i, bottom - 1 - i, left + i, top + i);
    canvas.Line(left + i, top + i, right - 1 - i, top + i);
  }
  canvas.SetPen({-16, 1, TPenStyle::Solid});   // button shadow
  for (int i = 0; i < frameWidth; ++i) {
    canvas.Line(right - 1 - i, top + i, right - 1 - i, bottom - 1 - i);
    canvas.Line(left + i, bottom - 1 - i, right - 1 - i, bottom - 1 - i);
  }
  canvas.SetBrush(brush);
  canvas.SetPen(pen);
}
