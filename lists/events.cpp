/*
 * Turns sampled longitudes into exact event moments, maintains the spans of lasting contacts and
 * words events for texts, charts and titles. Aspects get a linear estimate between samples 0 and
 * 1, which RefineFrom sharpens on cubics; sign and house changes take the same route against a
 * fixed longitude. Stations are found separately, from three samples and an optional rate
 * function. Plateau and span state belong to the caller, so samples must be handed over in time
 * order.
 */
#include "lists/events.h"

#include "calc/aspects.h"
#include "calc/astro/house_systems.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/texts.h"

#include <cmath>

namespace {

double Norm180(double x) { return NormRange(x, -180, 180); }

// The separation A - B in a frame where the mirror code's condition reads
// as a conjunction.
bool FractionForAngle(double angle, double a0, double a1, double b0, double b1, double& fraction)
{
  // With s0 the separation at the start and d its change over the step, f solves s0 + d * f =
  // angle.
  const double s0 = Norm180(a0 - b0);
  const double d = Norm180(a1 - a0) - Norm180(b1 - b0);
  if (d == 0) {
    fraction = 0;
    return s0 == angle;
  }
  double f = (angle - s0) / d;
  // The aspect may be formed on the other side: with A going from 10 to 12, B at 100 and angle 90,
  // s0 is -90 and d is 2, so the first try gives 90 and this one 0.
  if (f < 0 || f > 1) f = (-angle - s0) / d;
  fraction = f;
  return f >= 0 && f <= 1;
}

bool FractionOfCode(int32_t code, double a0, double a1, double b0, double b1, double& fraction)
{
  // A mirror contact holds when A + B is a multiple of 90 degrees; 4A and -4B then coincide. For A
  // = 10 and B = 80 both become 40.
  if (code == acMirror)
    return FractionForAngle(0, Norm360(4 * a0), Norm360(4 * a1), Norm360(-4 * b0), Norm360(-4 * b1), fraction);
  return FractionForAngle(GetGlobalAspectAngle(code), a0, a1, b0, b1, fraction);
}

struct TCubic {
  double C0 = 0, C1 = 0, C2 = 0, C3 = 0;
  double At(double t) const { return C0 + t * (C1 + t * (C2 + t * C3)); }
  double Slope(double t) const { return C1 + t * (2 * C2 + 3 * C3 * t); }
};

// The cubic through values at t = -1, 0, 1, 2.
TCubic CubicThrough(double vm, double v0, double v1, double v2)
{
  // The values at -1, 0 and 1 give C2, the value at 2 then gives C3, and C1 is what remains at 1.
  // The values -1, 0, 1, 8 yield C2 = 0, C3 = 1, C1 = 0.
  TCubic c;
  c.C0 = v0;
  c.C2 = (v1 + vm) / 2 - v0;
  c.C3 = (v2 - 4 * c.C2 - v0 - 2 * (v1 - c.C2 - v0)) / 6;
  c.C1 = v1 - c.C2 - v0 - c.C3;
  return c;
}

TFourSamples Unwrapped(const TFourSamples& y)
{
  TFourSamples u = y;
  // Each sample goes to the turn nearest its predecessor, so 359, 1 becomes 359, 361. This needs a
  // motion of less than 180 degrees per step.
  for (size_t i = 1; i < 4; ++i) u[i] = u[i - 1] + Norm180(y[i] - u[i - 1]);
  return u;
}

// The refinement behind RefineExactTime, for a given linear fraction.
TExactResult RefineFrom(bool mirror, double f, const TFourSamples& a, TFourSamples b)
{
  TExactResult r;
  r.Found = true;
  r.Fraction = f;
  if (mirror)
    for (double& v : b) v = -v;
  const TFourSamples ua = Unwrapped(a), ub = Unwrapped(b);
  const double sm = a[0] - b[0];
  const double s0 = ua[1] - ub[1], s1 = ua[2] - ub[2], s2 = ua[3] - ub[3];
  const TCubic s = CubicThrough(sm, s0, s1, s2);
  // The target is the separation at f in the unwrapped frame, not the aspect's angle, so it
  // already carries the right side and full turns. Newton steps then seek the t where the cubic
  // reaches it.
  const double target = s0 + (s1 - s0) * f;
  double t = f;
  for (int i = 0; i < 21; ++i) {
    const double miss = s.At(t) - target;
    if (std::fabs(miss) < 2e-12) break;
    const double slope = s.Slope(t);
    if (slope == 0 || !std::isfinite(slope)) break;
    t -= miss / slope;
    if (!std::isfinite(t)) break;
  }
  // A step that ran off leaves the linear estimate standing.
  if (!std::isfinite(t) || t < 0 || t > 1) t = f;
  r.Fraction = t;
  // Only B is read from its cubic; A follows from the target, so the two positions stand in the
  // aspect itself.
  const TCubic cb = CubicThrough(ub[0], ub[1], ub[2], ub[3]);
  const double posB = cb.At(t);
  if (mirror) {
    r.PosB = Norm360(-posB);
    r.PosA = Norm360(target + posB);
  } else {
    r.PosB = Norm360(posB);
    r.PosA = Norm360(target + posB);
  }
  return r;
}

// The first fraction at which the separation from a fixed longitude
// crosses 0, refined (conjunction with the boundary).
TExactResult CrossingOfFixed(const TFourSamples& y, double boundary)
{
  double f = 0;
  if (!FractionForAngle(0, y[1], y[2], boundary, boundary, f)) return {};
  return RefineFrom(false, f, y, {boundary, boundary, boundary, boundary});
}

}  // namespace

bool ExactFraction(int32_t code, double a0, double a1, double b0, double b1, double& fraction)
{
  return FractionOfCode(code, a0, a1, b0, b1, fraction);
}

TExactResult RefineExactTime(int32_t code, const TFourSamples& a, const TFourSamples& b)
{
  double f = 0;
  if (!FractionOfCode(code, a[1], a[2], b[1], b[2], f)) return {};
  return RefineFrom(code == acMirror, f, a, b);
}

TStationResult FindStation(double& state, double y0, double y1, double y2, TRateAt rate, void* context)
{
  TStationResult r;
  // Both differences are taken from the middle sample: equal signs mean a turn, a minimum (direct)
  // when positive, a maximum (retrograde) when negative.
  const double d1 = Norm180(y0 - y1), d3 = Norm180(y2 - y1);
  if (d3 == 0) {
    // A plateau: count its flat steps, signed by the motion before it.
    if (state == 0)
      state = d1 > 0 ? -0.5 : 0.5;
    else
      state += state < 0 ? -0.5 : 0.5;
    return r;
  }
  if (state != 0) {
    // The motion resumes: the station lies in the middle of the plateau,
    // which ended at sample 0.
    const double flatSteps = 2 * std::fabs(state);
    state = 0;
    r.Found = true;
    // One flat step leaves a state of size 0.5: its middle lies half a step before sample 0,
    // itself one step before Current, hence -1.5.
    r.Fraction = -1 - flatSteps / 2;
    r.Kind = d3 > 0 ? ecStationDirect : ecStationRetrograde;
    r.Position = y1;
    return r;
  }
  if (d1 == 0 || d1 * d3 < 0) return r;
  r.Found = true;
  // The parabola's vertex counted from sample 0, shifted by -1 to count from Current: d1 = 3 and
  // d3 = 1 give 0.25 - 1 = -0.75.
  r.Fraction = (d1 - d3) / (2 * (d1 + d3)) - 1;
  r.Kind = d1 >= 0 ? ecStationDirect : ecStationRetrograde;
  r.Position = y1;
  if (!rate) return r;
  // The parabola's vertex misses by hours; the sign of the true rate
  // brackets the turn between samples -1 and 1.
  double lo = -2, hi = 0;
  const double rateLo = rate(context, lo), rateHi = rate(context, hi);
  // Without opposite signs there is no bracket and the parabola's estimate stands, as it does when
  // a rate is not finite. 40 halvings narrow the two steps to about 2e-12 of a step.
  if (!(rateLo * rateHi < 0)) return r;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    const double v = rate(context, mid);
    if (!std::isfinite(v)) return r;
    if ((v < 0) == (rateLo < 0))
      lo = mid;
    else
      hi = mid;
  }
  r.Fraction = (lo + hi) / 2;
  return r;
}

TChangeResult FindSignChange(const TFourSamples& y)
{
  TChangeResult r;
  const int s0 = static_cast<int>(Norm360(y[1]) / 30), s1 = static_cast<int>(Norm360(y[2]) / 30);
  if (s0 == s1) return r;
  // The difference is brought to -5..6, the short way round: from sign 11 to 0, -11 becomes 1
  // (forward); from 0 to 11, 11 becomes -1 (backward).
  int diff = s1 - s0;
  while (diff < -5) diff += 12;
  while (diff > 6) diff -= 12;
  const bool forward = diff >= 0;
  // The boundary crossed: the start of the sign entered forwards, of the
  // sign left backwards.
  r.Boundary = Norm360((forward ? s1 : s0) * 30.0);
  const TExactResult e = CrossingOfFixed(y, r.Boundary);
  if (!e.Found) return r;
  r.Found = true;
  r.Fraction = e.Fraction - 1;
  r.Kind = forward ? ecSignForward : ecSignBackward;
  return r;
}

TChangeResult FindHouseChange(const CHaus& houses, const TFourSamples& y)
{
  TChangeResult r;
  const int h0 = houses.HouseOf(y[1]), h1 = houses.HouseOf(y[2]);
  if (h0 == h1 || h0 == 0 || h1 == 0) return r;
  double cusp = 0;
  // Only neighbouring houses count, 12 and 1 included (difference 11); a larger jump yields no
  // event. Forwards the cusp of the house entered is crossed, backwards that of the house left.
  if (h1 == h0 + 1 || h0 - h1 == 11) {
    r.Kind = ecHouseForward;
    cusp = houses.GetCusp(h1);
  } else if (h0 - h1 == 1 || h1 - h0 == 11) {
    r.Kind = ecHouseBackward;
    cusp = houses.GetCusp(h0);
  } else {
    return r;
  }
  const TExactResult e = CrossingOfFixed(y, cusp);
  if (!e.Found) return r;
  r.Found = true;
  r.Fraction = e.Fraction - 1;
  r.Boundary = cusp;
  r.House = h1;
  return r;
}

double AspectDeviation(int32_t code, double running, double radix)
{
  double r = radix, l = running, a = 0;
  if (code == acMirror) {
    r = Norm360(4 * radix) / 4;
    l = Norm360(-4 * running) / 4;
  } else {
    a = GetGlobalAspectAngle(code);
  }
  // d and e measure against the aspect on either side, and the smaller one counts. Angle 90, radix
  // 10 and running 281 give d = 179 and e = -1, so the result is -1.
  const double d = Norm180(r - l + a);
  const double e = Norm180(d - 2 * a);
  return std::fabs(e) < std::fabs(d) ? e : d;
}

bool IsNearOrCrossing(const TEvent* a, const TEvent* b, double orb)
{
  double da = 0, db = 0;
  if (a) {
    da = AspectDeviation(a->Code, a->Pos2, a->Pos1);
    if (std::fabs(da) < orb) return true;
  }
  if (b) {
    db = AspectDeviation(b->Code, b->Pos2, b->Pos1);
    if (std::fabs(db) < orb) return true;
  }
  // A fast point can jump over the whole orb between two samples; the change of sign catches it.
  return a && b && da * db < 0;
}

void InitSpanFromEvent(TEventSpan& span, const TEvent& event)
{
  span.Time = event.Time;
  span.Code = event.Code;
  span.Point1 = event.Point1;
  span.Point2 = event.Point2;
  span.Pos1 = event.Pos1;
  span.Pos2 = event.Pos2;
  span.ChartKind = event.ChartKind;
  span.State = esSpan;
  span.Changed = 1;
}

void ExtendSpan(TEventSpan& span, const TEvent& event)
{
  // Julian days begin at noon, so 0h UT falls on .5: 2451545.25 gives f = 0.75 and the day
  // 2451544.5.
  const double f = FracPart(event.Time - 0.5);
  // A sample exactly at 0h UT counts for the day before.
  const double day = f == 0 ? event.Time - 1 : event.Time - f;
  if (span.LastDay != day) {
    span.LastDay = day;
    span.Changed = 1;
  }
}

void AddSpanExactTime(TEventSpan& span, double time)
{
  if (time == span.Exact1 || time == span.Exact2 || time == span.Exact3) return;
  // 0 marks a free slot; once three times are stored, a further one is dropped.
  for (double* slot : {&span.Exact1, &span.Exact2, &span.Exact3})
    if (*slot == 0) {
      *slot = time;
      span.Changed = 1;
      return;
    }
}

namespace {

std::string AspectAbbrevOfCode(int32_t code)
{
  CAspekte* set = GlobalAspectSet();
  if (!set) return {};
  const CAspekt* a = set->Aspect(set->FindAspectByCode(code));
  return a ? a->Abbrev : std::string();
}

// C++ remainders of negative numbers are not positive, hence the added 12: 0 becomes 12, 13
// becomes 1.
int WrapSign(int s) { return ((s - 1) % 12 + 12) % 12 + 1; }

}  // namespace

std::string EventTextKey(const TEvent& e)
{
  switch (e.Code) {
  case -13: return "H<pl{Mo}>F";
  case -12: return "P<pl{Mo}>F";
  case -11: return "T<pl{Mo}>F";
  case -10: return "P<pl{So}>F";
  case -9: return "R<pl{So}>F";
  case -8: return "T<pl{So}>F";
  case ecSignBackward:
    return "<pl{" + PlanetShort(e.Point1) + "}>R <tkz{" + SignAbbrev3(WrapSign(e.Point2)) + "}>";
  case ecSignForward:
    return "<pl{" + PlanetShort(e.Point1) + "}> <tkz{" + SignAbbrev3(WrapSign(e.Point2)) + "}>";
  case ecStationDirect: return "<pl{" + PlanetShort(e.Point1) + "}> D";
  case ecStationRetrograde: return "<pl{" + PlanetShort(e.Point1) + "}> R";
  default:
    return "<pl{" + PlanetShort(e.Point1) + "}><asp{" + AspectAbbrevOfCode(e.Code) + "}><pl{" +
           PlanetShort(e.Point2) + "}>";
  }
}

std::unique_ptr<THorBasis> EventChart(const TEvent& e)
{
  if (e.ChartKind != 3) return nullptr;
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  if (!h) return nullptr;
  h->SetToNow();
  CEphTime& time = h->GetTime();
  time.SetJulianDayKeepLocal(e.Time);
  time.SetZoneOffset(0);
  time.SetZoneName("GMT");
  time.SetJulianDay(e.Time);
  std::string text;
  switch (e.Code) {
  case -13: text = "Mo Ecl.penn"; break;
  case -12: text = "Mo Ecl.part."; break;
  case -11: text = "Mo Ecl.tot."; break;
  case -10: text = "So Ecl.part."; break;
  case -9: text = "So Ecl.ann."; break;
  case -8: text = "So Ecl.tot."; break;
  case ecSignBackward:
  case ecSignForward: text = PlanetShort(e.Point1) + " ZW " + SignAbbrev3(WrapSign(e.Point2)); break;
  case ecStationDirect: text = PlanetShort(e.Point1) + " D"; break;
  case ecStationRetrograde: text = PlanetShort(e.Point1) + " R"; break;
  default: text = PlanetShort(e.Point1) + " " + AspectAbbrevOfCode(e.Code) + " " + PlanetShort(e.Point2);
  }
  h->SetVorname("");
  h->SetNachname(text);
  return h;
}

std::string EventListTitleOf(int listType)
{
  // The top bit is ignored, so 0x81 gets the title of 1.
  switch (listType & 0x7F) {
  case 1: return "Transitliste";
  case 2: return "Direktionsliste";
  case 3: return "Mundanliste";
  case 4: return "Achsenkontakte";
  case 5: return "Rhythmusliste";
  case 7: return "Progressions-Liste";
  case 8: return "Dasa-Liste";
  default: return "Auslösungsliste";
  }
}

void SetRunningChartTime(bool dateOnly, THorBasis0& chart, double t)
{
  if (dateOnly)
    chart.SetDateJulianDay(t);
  else
    chart.GetTime().SetJulianDay(t);
}

std::string AgeText(double years)
{
  std::string text = FormatFloatDot(1, 1, years);
  if (text == "-0.0") text = "0.0";
  return text + "J";
}
