/*
 * Finds the moments of one day at which the moving axes and house cusps aspect a running point or
 * change sign, and formats them as markup lines. Prepare repairs the settings, builds the chart
 * and the point codes and stores three samples. Each call of Next then adds one sample, searches
 * the step that ends at its time and passes what it finds to Record. Points and sample ring share
 * one index, so they are built together, and Prepare must run before Next.
 */
#include "lists/axis_list.h"

#include "calc/aspects.h"
#include "calc/astro/house_systems.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/markup.h"
#include "core/parameter.h"

#include <algorithm>
#include <cmath>

namespace {

TAxisContactSettings& Settings() { return Parameter()->Main.AxisContacts; }

bool InSet(const TPlanetSelection& set, int position)
{
  return position >= 0 && static_cast<size_t>(position) < set.size() && set[static_cast<size_t>(position)] != 0;
}

char Byte(int v) { return static_cast<char>(static_cast<uint8_t>(v)); }

std::string Glyph(int markup, int value) { return std::string(1, Byte(markup)) + Byte(value); }

constexpr int kAc = 12, kMc = 13, kDc = 40, kIc = 41, kCusp1 = 57;  // cusp n: 57 + n

// Aspects whose angles add to 180 with a selected aspect report the contact
// of the opposite axis or cusp again: cleared.
std::vector<bool> WithoutOpposites(std::vector<bool> set)
{
  // Index 0 is skipped because aspect numbers start at 1. Entries are cleared while the loop runs,
  // so of a pair such as 60 and 120 only the lower index goes; 90 pairs with itself and is cleared
  // too.
  for (size_t a = 1; a < set.size(); ++a) {
    if (!set[a]) continue;
    for (size_t b = 1; b < set.size(); ++b)
      if (set[b] && std::fabs(GetGlobalAspectAngle(static_cast<int>(a)) + GetGlobalAspectAngle(static_cast<int>(b)) -
                              180) < 1e-9) {
        set[a] = false;
        break;
      }
  }
  return set;
}

std::string AxisLabel(int code)
{
  if (code == kAc || code == kMc) return Glyph(kMarkupPoint, code);
  if (code == kDc) return "DC";
  if (code == kIc) return "IC";
  if (code >= kCusp1 + 1 && code <= kCusp1 + 12) return "H" + std::to_string(code - kCusp1);
  return {};
}

}  // namespace

void TAxisList::RepairSettings()
{
  TAxisContactSettings& s = Settings();
  if (s.StartHour < 0 || s.StartHour > 24) s.StartHour = 0;
  if (s.StopHour < 0 || s.StopHour > 24) s.StopHour = 24;
  // Both hours are in range by now and only their order is left to check: 20 to 6 becomes the
  // whole day, while equal hours are kept.
  if (s.StartHour > s.StopHour) {
    s.StartHour = 0;
    s.StopHour = 24;
  }
  aspects_ = AspectsFromText(s.Aspects);
}

// Adding the zone turns local hours into UT: hours 8 to 20 with an offset of -1 run from day +
// 6/24 to day + 21/24. The hours must have been repaired before.
void TAxisList::PeriodOf(double& day, double& start, double& end, double& step)
{
  const TAxisContactSettings& s = Settings();
  const double zone = Parameter()->Main.Clock.ZoneOffset;
  day = TodayJD() + s.Date;
  start = day + (s.StartHour - 1 + zone) / 24;
  end = day + (s.StopHour + 2 + zone) / 24;
  // The lower limit of 1/96 day, a quarter of an hour, also keeps the step above zero when both
  // hours are equal.
  step = std::max((s.StopHour - s.StartHour) / 24 / 50, 1.0 / 96);
}

void TAxisList::Reset()
{
  TPointEventKind::Reset();
  ring_.clear();
}

int TAxisList::IndexOf(int code) const
{
  const auto it = std::find(points_.begin(), points_.end(), code);
  return it == points_.end() ? -1 : static_cast<int>(it - points_.begin());
}

void TAxisList::Prepare(TEventListEngine& engine)
{
  RepairSettings();
  const TAxisContactSettings& s = Settings();
  TListState& state = engine.State(ltAxes);
  PeriodOf(day_, state.Start, state.End, state.Step);
  state.Current = state.Start;
  state.Reached = state.Start;
  THorBasis0::SetStoredSafe(engine.RunningChart.get(), 1);
  engine.RunningChart.reset();
  std::unique_ptr<THorBasis> chart = MakeHoroscope(10);
  chart->SetToNow();
  const auto& table = Parameter()->PlanetTable;
  points_.clear();
  std::vector<uint8_t> selection(40, 0);
  // AC and MC are left out even when selected as planets, because they join points_ as axes below
  // and would appear twice.
  for (int j = 1; j < 40; ++j)
    if (InSet(s.AspectPlanets, j) && table[static_cast<size_t>(j)] != kAc && table[static_cast<size_t>(j)] != kMc) {
      points_.push_back(table[static_cast<size_t>(j)]);
      selection[static_cast<size_t>(j)] = 1;
    }
  if (s.AcMc) points_.insert(points_.end(), {kAc, kMc});
  if (s.Houses) {
    for (int n : {2, 3, 5, 6, 8, 9, 11, 12}) points_.push_back(kCusp1 + n);
    // Cusps 1 and 7, 10 and 4 are contacts of their own where the house
    // system does not put them on the axes.
    const CHaus& houses = chart->Houses();
    if (!houses.WritesAcCusp()) points_.insert(points_.end(), {kCusp1 + 1, kCusp1 + 7});
    if (!houses.WritesMcCusp()) points_.insert(points_.end(), {kCusp1 + 10, kCusp1 + 4});
  }
  if (s.DcIc) points_.insert(points_.end(), {kDc, kIc});
  // The set of false values keeps the lookup by aspect number valid without cusps. DC and IC lose
  // the doubled aspects only when AC and MC are there to report them.
  cuspAspects_ = s.Houses ? WithoutOpposites(aspects_) : std::vector<bool>(aspects_.size(), false);
  dcIcAspects_ = aspects_;
  if (s.DcIc && s.AcMc) dcIcAspects_ = WithoutOpposites(aspects_);
  chart->ApplyPointSelection(selection);
  engine.RunningChart = std::move(chart);
  ring_.assign(points_.size(), {});
  // Fill samples one step ahead of its argument, so these calls store Start - 2 steps, Start - 1
  // step and Start; the first Next adds Start + 1 step.
  for (int k = 3; k >= 1; --k) Fill(engine, state.Start - k * state.Step);
}

void TAxisList::Fill(TEventListEngine& engine, double x)
{
  THorBasis0& chart = *engine.RunningChart;
  const double t = x + engine.State(ltAxes).Step;
  chart.GetTime().SetJulianDay(t);
  // The oldest sample moves to slot 3 and is overwritten below. In a full ring the slots hold x -
  // 2 steps, x - 1 step, x and x + 1 step.
  for (auto& r : ring_) std::rotate(r.begin(), r.begin() + 1, r.end());
  for (size_t i = 0; i < points_.size(); ++i) {
    const int code = points_[i];
    double v = 0;
    if (code == kAc || code == kMc || code == kDc || code == kIc)
      v = THorBasis0::GetAxisOrCusp(&chart, code);
    else if (code > kCusp1 && code <= kCusp1 + 12)
      v = chart.HouseCusp(code - kCusp1);
    else
      v = chart.PlanetLongitude(Parameter()->PlanetListPosition(static_cast<PointCode>(code)));
    ring_[i][3] = v;
  }
}

void TAxisList::Next(TEventListEngine& engine, double x)
{
  Fill(engine, x);
  TListState& state = engine.State(ltAxes);
  // The first call only completes the ring, since the step ending at Start lies before the period.
  if (std::fabs(x - state.Start) < 1e-9) return;
  const TAxisContactSettings& s = Settings();
  const double step = state.Step;
  auto inPeriod = [&](double t) { return t >= state.Start && t <= state.End; };
  auto samples = [&](int index) {
    const auto& r = ring_[static_cast<size_t>(index)];
    return TFourSamples{r[0], r[1], r[2], r[3]};
  };
  std::vector<int> axes;
  for (int code : points_)
    if (code == kAc || code == kMc || code == kDc || code == kIc || code > kCusp1) axes.push_back(code);

  // The cusps below the horizon change sign with those above.
  auto signChanges = [](int axis) {
    const int n = axis - kCusp1;
    return axis <= kIc || n == 1 || n == 2 || n == 3 || n == 10 || n == 11 || n == 12;
  };
  if (s.SignChanges)
    for (int axis : axes) {
      if (!signChanges(axis)) continue;
      const TChangeResult r = FindSignChange(samples(IndexOf(axis)));
      // Fraction counts from x here, but from the sample before x in RefineExactTime below: -0.75
      // here and 0.25 there are the same moment.
      if (!r.Found || !inPeriod(x + r.Fraction * step)) continue;
      // A boundary of 60 opens sign 3; crossed backward it leads into sign 2. At 0 the backward
      // case gives 1 - 1 = 0, which wraps to 12.
      int sign = Wrap1To12(static_cast<int32_t>(std::lround(r.Boundary / 30)) + 1);
      if (r.Kind == ecSignBackward) sign = Wrap1To12(sign - 1);
      Record(r.Kind, static_cast<uint8_t>(axis), static_cast<uint8_t>(sign), r.Boundary, r.Boundary,
             x + r.Fraction * step);
    }

  const int count = static_cast<int>(aspects_.size()) - 1;
  for (size_t p = 0; p < points_.size(); ++p) {
    const int planet = points_[p];
    if (std::find(axes.begin(), axes.end(), planet) != axes.end()) continue;
    for (int k = 1; k <= count; ++k) {
      const CAspekt* a = GetAspectObject(k);
      if (!a || a->Kind != akNormal) continue;
      for (int axis : axes) {
        // Cusps 1 to 3 and 10 to 12 take the full set like AC and MC. Cusps 4 to 9 take the
        // reduced one, because cusp 5, for example, lies opposite cusp 11 and would repeat its
        // contacts.
        const bool wanted = ((axis == kAc || axis == kMc) && aspects_[static_cast<size_t>(k)]) ||
                            ((axis == kDc || axis == kIc) && dcIcAspects_[static_cast<size_t>(k)]) ||
                            (axis > kCusp1 && (axis == kCusp1 + 1 || axis == kCusp1 + 2 || axis == kCusp1 + 3 ||
                                               axis == kCusp1 + 10 || axis == kCusp1 + 11 || axis == kCusp1 + 12)
                                 ? aspects_[static_cast<size_t>(k)]
                                 : (axis > kCusp1 && cuspAspects_[static_cast<size_t>(k)]));
        if (!wanted) continue;
        const TExactResult r = RefineExactTime(k, samples(IndexOf(axis)), samples(static_cast<int>(p)));
        const double t = x + (r.Fraction - 1) * step;
        if (r.Found && inPeriod(t))
          Record(k, static_cast<uint8_t>(axis), static_cast<uint8_t>(planet), r.PosA, r.PosB, t);
      }
    }
  }
}

std::string TAxisList::DisplayLine(const TEvent& e) const
{
  const double zone = Parameter()->Main.Clock.ZoneOffset;
  // Reverses the shift of PeriodOf: half a day past day_ with an offset of -1 gives 12 + 1 = 13
  // hours.
  const double local = FracPart(e.Time - day_) * 24 - zone;
  std::string line = MakeMarkupTag(1, FormatAngle(2, 2082, local)) + " \t" + AxisLabel(e.Point1);
  const std::string pos1 = MakeMarkupTag(3, FormatAngle(1, 73765, e.Pos1));
  // Point2 is a sign number for sign changes and a point code otherwise. The doubled tab leaves
  // the aspect cell empty, so the positions stay in their column.
  if (e.Code == ecSignForward || e.Code == ecSignBackward) {
    line += "\t\t" + Glyph(kMarkupSign, e.Point2) + "    \t" + AxisLabel(e.Point1) + ":\t" + pos1;
  } else {
    line += "\t" + Glyph(kMarkupAspect, GetAspectSymbol(e.Code)) + "\t" + Glyph(kMarkupPoint, e.Point2) + "    \t" +
            AxisLabel(e.Point1) + ":\t" + pos1 + "   \t" + Glyph(kMarkupPoint, e.Point2) + ":\t" +
            MakeMarkupTag(3, FormatAngle(1, 73765, e.Pos2));
  }
  return line + "\t";
}

std::string TAxisList::Heading() const
{
  return Parameter()->Main.Clock.ZoneName + "\tAsp." + MakeMarkupTag(kPieceSpan, "\x02") + "\tPositionen" +
         MakeMarkupTag(kPieceSpan, "\x01") + "\t";
}

void TAxisList::PeriodTexts(const TEventListEngine&, std::string& line, std::string& text) const
{
  line = MakeMarkupTag(kPieceHeader, std::string(1, '\0')) + WeekdayAbbrev(day_) + " \t" +
         MakeMarkupTag(2, DatumStr(4, day_)) + "   " + MakeMarkupTag(kPieceSpan, "\n") + "\t";
  text = WeekdayAbbrev(day_) + "  " + DatumStr(4, day_);
}
