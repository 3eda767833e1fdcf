/*
 * Finds the dated events of a progressed chart by stepping through real time and comparing
 * neighbouring samples. Prepare builds a chart holding the running points and fills three rows of
 * the ring; each call of Next adds a row, so ring_ then holds the longitudes at x - 2 steps, x -
 * step, x and x + step. That holds if Next is called in order from the start of the period, one
 * step apart. The searches return fractions of a step, which become real times and are recorded
 * when they lie in the period. DisplayLine and Heading lay out the same tab-separated columns and
 * must change together.
 */
#include "lists/progression_list.h"

#include "calc/aspects.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/kind_factory.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/parameter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kYear = 365.25;

TProgressionListSettings& Settings() { return Parameter()->Main.Progressions; }

// A position outside the stored selection counts as not selected, so a selection shorter than 40
// entries is fine.
bool InSet(const TPlanetSelection& set, int position)
{
  return position >= 0 && static_cast<size_t>(position) < set.size() && set[static_cast<size_t>(position)] != 0;
}

char Byte(int v) { return static_cast<char>(static_cast<uint8_t>(v)); }

std::string Glyph(int markup, int value) { return std::string(1, Byte(markup)) + Byte(value); }

// Julian days change at noon, so civil midnight ends in .5. This gives the midnight at or before
// t: 2451545.0 becomes 2451544.5, and 2451545.7 becomes 2451545.5.
double DayOf(double t) { return std::floor(t - 0.5) + 0.5; }

void Drop(std::unique_ptr<THorBasis>& h)
{
  THorBasis0::SetStoredSafe(h.get(), 1);
  h.reset();
}

}  // namespace

// With s = 1, a moment 3652.5 real days after birth maps to birth + 10; with s = -1 it maps to
// birth - 10. RealMoment undoes this for s of 1 or -1, because s times s is then 1.
double ProgressedMoment(double birth, double t, int s) { return birth + (t - birth) * s / kYear; }

double RealMoment(double birth, double progressed, int s) { return birth + s * (progressed - birth) * kYear; }

TProgressionList::~TProgressionList() { FreeCharts(); }

// The chart and the probes are owned here, while radix_ is borrowed from the engine and is merely
// forgotten.
void TProgressionList::FreeCharts()
{
  Drop(chart_);
  for (auto& p : probes_) Drop(p);
  radix_ = nullptr;
}

void TProgressionList::RepairSettings()
{
  TProgressionListSettings& s = Settings();
  // A single negative value is allowed, for a period that starts after today or ends before it. A
  // negative sum would put the end before the start, so both values are replaced.
  if (s.DaysBefore + s.DaysAfter < 0) {
    s.DaysBefore = 5;
    s.DaysAfter = 180;
  }
  aspects_ = AspectsFromText(s.Aspects);
}

void TProgressionList::Period(int& before, int& after) const
{
  before = Settings().DaysBefore;
  after = Settings().DaysAfter;
}

void TProgressionList::Reset()
{
  TPointEventKind::Reset();
  FreeCharts();
}

void TProgressionList::Fill(double x, double step)
{
  // The chart moves one step ahead to read the newest row and returns to x at the end. Rotating
  // first brings the oldest row to index 3, where it is overwritten; points that do not run stay 0
  // there.
  chart_->GetTime().SetJulianDay(DayOf(x + step));
  std::rotate(ring_.begin(), ring_.begin() + 1, ring_.end());
  ring_[3].fill(0);
  for (int j = 1; j < 40; ++j)
    if (running_[static_cast<size_t>(j)]) ring_[3][static_cast<size_t>(j)] = chart_->PlanetLongitude(j);
  chart_->GetTime().SetJulianDay(DayOf(x));
}

// The motion of one point over ten real days around t. Each point gets its own probe chart on
// first use, with that point alone selected, so chart_ keeps its moment. The normalised difference
// handles the crossing of 0 degrees: 359.9 to 0.1 gives 0.2, not -359.8.
double TProgressionList::RateAt(double t, int position)
{
  auto& probe = probes_[static_cast<size_t>(position)];
  if (!probe) {
    probe = MakeHoroscope(6);
    probe->TakeOverBase(*radix_);
    std::vector<uint8_t> only(40, 0);
    only[static_cast<size_t>(position)] = 1;
    probe->ApplyPointSelection(only);
  }
  // Ten real days are about forty progressed minutes.
  const double h = 5;
  probe->GetTime().SetJulianDay(t + h);
  const double after = probe->PlanetLongitude(position);
  probe->GetTime().SetJulianDay(t - h);
  const double before = probe->PlanetLongitude(position);
  return NormRange(after - before, -180, 180);
}

void TProgressionList::Prepare(TEventListEngine& engine)
{
  RepairSettings();
  TListState& state = engine.State(ltProgression);
  // 61 real days are 61 / 365.25 = 0.167 progressed days, about four hours.
  state.Step = 61;
  FreeCharts();
  if (!engine.Radix) {
    // Without a radix the list counts as already complete, and as chart_ stays null, Next returns
    // at once.
    state.Reached = state.End;
    return;
  }
  radix_ = engine.Radix.get();
  const TProgressionListSettings& s = Settings();
  usesAspects_ = false;
  for (size_t k = 1; k < aspects_.size(); ++k) usesAspects_ = usesAspects_ || aspects_[k];
  chart_ = MakeHoroscope(6);
  chart_->TakeOverBase(*radix_);
  std::vector<uint8_t> selection(40, 0);
  const auto& table = Parameter()->PlanetTable;
  for (int j = 0; j < 40; ++j) {
    const auto p = static_cast<size_t>(j);
    // Position 0 is never run, in line with the loops in Fill and Next, which start at 1. The
    // motion is kept without its sign, since it serves as a width in the aspect test.
    running_[p] = j > 0 && InSet(s.RunningPoints, j);
    selection[p] = running_[p];
    motion_[p] = running_[p] ? std::fabs(TypicalDailyMotion(table[p])) : 0;
  }
  chart_->ApplyPointSelection(selection);
  auto* derived = dynamic_cast<THorErgBasis*>(chart_.get());
  direction_ = derived ? derived->GetDirection() : 1;
  birth_ = chart_->GetBirthTime().GetJulianDay();
  ring_ = {};
  stationState_.fill(0);
  // Fill samples one step ahead of its argument, so these three calls read Start - 2 steps, Start
  // - step and Start. The first call of Next then adds Start + step and completes the ring.
  for (int k = 3; k >= 1; --k) Fill(state.Start - k * state.Step, state.Step);
}

void TProgressionList::Next(TEventListEngine& engine, double x)
{
  if (!chart_) return;
  TListState& state = engine.State(ltProgression);
  const double step = state.Step;
  Fill(x, step);
  // At the start of the period the ring has just become full. Searching begins one step later, so
  // that the stretch searched lies after Start.
  if (std::fabs(x - state.Start) < 1e-9) return;
  const TProgressionListSettings& s = Settings();
  const auto& table = Parameter()->PlanetTable;
  auto inPeriod = [&](double t) { return t >= state.Start && t <= state.End; };
  auto samples = [&](int j) {
    return TFourSamples{ring_[0][static_cast<size_t>(j)], ring_[1][static_cast<size_t>(j)],
                        ring_[2][static_cast<size_t>(j)], ring_[3][static_cast<size_t>(j)]};
  };
  auto code = [&](int j) { return table[static_cast<size_t>(j)]; };

  for (int j = 1; j < 40; ++j) {
    if (!running_[static_cast<size_t>(j)]) continue;
    if (s.Stations) {
      struct TContext {
        TProgressionList* List;
        double Current, Step;
        int Position;
      } context{this, x, step, j};
      // The rate function receives its state through the void pointer, and f counts steps from x.
      auto rate = [](void* c, double f) {
        auto* ctx = static_cast<TContext*>(c);
        return ctx->List->RateAt(ctx->Current + f * ctx->Step, ctx->Position);
      };
      const TStationResult r = FindStation(stationState_[static_cast<size_t>(j)], ring_[0][static_cast<size_t>(j)],
                                           ring_[1][static_cast<size_t>(j)], ring_[2][static_cast<size_t>(j)], rate,
                                           &context);
      if (r.Found && inPeriod(x + r.Fraction * step))
        Record(r.Kind, code(j), 0, r.Position, r.Position, x + r.Fraction * step);
    }
    if (s.Ingresses) {
      const TChangeResult r = FindSignChange(samples(j));
      if (r.Found && inPeriod(x + r.Fraction * step)) {
        // The boundary is the start of the sign entered when moving forward: 60 / 30 + 1 gives
        // sign 3. Moving backward over the same boundary enters the sign before it, 2; over 0
        // degrees it wraps to 12.
        int sign = Wrap1To12(static_cast<int32_t>(std::lround(r.Boundary / 30)) + 1);
        if (r.Kind == ecSignBackward) sign = Wrap1To12(sign - 1);
        Record(r.Kind, code(j), static_cast<uint8_t>(sign), r.Boundary, r.Boundary, x + r.Fraction * step);
      }
    }
    if (s.Houses) {
      const TChangeResult r = FindHouseChange(radix_->Houses(), samples(j));
      if (r.Found && inPeriod(x + r.Fraction * step))
        Record(r.Kind, code(j), static_cast<uint8_t>(r.House), r.Boundary, r.Boundary, x + r.Fraction * step);
    }
  }

  if (s.Eclipses) {
    // The real step before x, as every other event of the step.
    const double a = ProgressedMoment(birth_, x - step, direction_);
    const double b = ProgressedMoment(birth_, x, direction_);
    // A converse progression runs backward in time, so a and b may come in either order.
    const double from = std::min(a, b), to = std::max(a, b);
    double moment = 0, sun = 0, moon = 0;
    int kind = 0, phase = 0;
    int32_t found = 0;
    // Demanding a moment after from keeps one that lies exactly on a shared edge from being
    // reported by two steps. An eclipse takes precedence over the phase it coincides with. Kinds 1
    // to 6 become codes -8 to -13, phases 1 to 8 become -15 to -22, and DisplayLine decodes them
    // by these ranges.
    if (FindEclipse(from, to, moment, sun, moon, kind) && moment > from && kind >= 1 && kind <= 6)
      found = -7 - kind;
    else if (FindLunarPhase(from, to, moment, sun, moon, phase) && moment > from && phase >= 1 && phase <= 8)
      found = -14 - phase;
    if (found) {
      const double t = RealMoment(birth_, moment, direction_);
      if (inPeriod(t)) Record(found, 1, 2, sun, moon, t);
    }
  }

  if (usesAspects_) {
    const int count = static_cast<int>(aspects_.size()) - 1;
    for (int i = 1; i < 40; ++i) {
      if (!running_[static_cast<size_t>(i)]) continue;
      // Starting at i + 1 takes each pair once and never pairs a point with itself.
      for (int j = i + 1; j < 40; ++j) {
        if (!running_[static_cast<size_t>(j)]) continue;
        // The progressed motion over a step, with the margin of the
        // calendar's daily test.
        const double orb =
            (motion_[static_cast<size_t>(i)] + motion_[static_cast<size_t>(j)]) * step / kYear * 1.05 + 0.01;
        // A cheap test at x comes before the exact search. With daily motions of 13 and 1 degrees
        // the orb is 14 * 61 / 365.25 * 1.05 + 0.01, about 2.47 degrees.
        const double li = ring_[2][static_cast<size_t>(i)], lj = ring_[2][static_cast<size_t>(j)];
        for (int k = 1; k <= count; ++k) {
          if (!aspects_[static_cast<size_t>(k)]) continue;
          const CAspekt* asp = GetAspectObject(k);
          if (!asp || asp->Kind == akSpecial2 || asp->Kind == akSpecial3) continue;
          int32_t c = k;
          bool near = false;
          // Mirror contacts depend on the sum of the longitudes, taken in steps of 90 degrees: 100
          // and 82 give 182, which is 2 away from a contact. Other aspects compare the shorter
          // distance: 350 and 8 are 18 apart.
          if (asp->Kind == akMirror) {
            c = acMirror;
            near = std::fabs(NormRange(li + lj, -45, 45)) < orb;
          } else {
            near = std::fabs(std::fabs(NormRange(li - lj, -180, 180)) - asp->Angle) < orb;
          }
          if (!near) continue;
          const TExactResult r = RefineExactTime(c, samples(i), samples(j));
          // This fraction counts from the sample before x, unlike those above: 0.25 gives x - 0.75
          // steps.
          const double t = x + (r.Fraction - 1) * step;
          if (r.Found && inPeriod(t)) Record(c, code(i), code(j), r.PosA, r.PosB, t);
        }
      }
    }
  }
}

std::string TProgressionList::DisplayLine(const TEvent& e) const
{
  const TProgressionListSettings& s = Settings();
  const double day = DayOf(e.Time);
  std::string line = WeekdayAbbrev(day) + " \t" + MakeMarkupTag(2, DatumStr(4, day)) + "   \t";
  if (s.Ingresses || s.Houses) {
    if (s.Ingresses && (e.Code == ecSignForward || e.Code == ecSignBackward))
      line += Glyph(kMarkupPoint, e.Point1) + "\t" + Glyph(kMarkupSign, e.Point2);
    else if (s.Houses && (e.Code == ecHouseForward || e.Code == ecHouseBackward))
      line += Glyph(kMarkupPoint, e.Point1) + "\tH" + std::to_string(e.Point2);
    else
      line += "\t";
  }
  AppendStationAndAspectCells(line, e, s.Stations, usesAspects_);
  const bool lights = e.Code < -7;
  if (s.Eclipses && lights) {
    // The cells for the lights take the place of the end of the aspect cells, so three characters
    // are cut first.
    if (usesAspects_ && line.size() >= 3) line.erase(line.size() - 3);
    if (e.Code <= -15) {
      static const char* const phases[] = {"Neu", "1/8", "1/4", "3/8", "Voll", "5/8", "3/4", "7/8"};
      // Code -15 gives p = 1, "Neu", and -19 gives p = 5, "Voll".
      const int p = -14 - e.Code;
      line += " \t" + Glyph(kMarkupPoint, 2) + "\t" + (p >= 1 && p <= 8 ? phases[p - 1] : "") + "\t";
    } else {
      line += " \t" + Glyph(kMarkupPoint, e.Code <= -11 ? 2 : 1) + "\tEcl.\t" + EclipseKindText(e.Code);
    }
  }
  line += "    \t" + Glyph(kMarkupPoint, e.Point1) + ":\t" + MakeMarkupTag(3, FormatAngle(1, 73765, e.Pos1));
  // A second position is printed for events between two points. Stations, ingresses and house
  // changes were recorded with the same position twice.
  if ((usesAspects_ && e.Code > 0) || (s.Eclipses && lights))
    line += "   \t" + Glyph(kMarkupPoint, e.Point2) + ":\t" + MakeMarkupTag(3, FormatAngle(1, 73765, e.Pos2));
  return line + "\t";
}

std::string TProgressionList::Heading() const
{
  const TProgressionListSettings& s = Settings();
  const std::string one = MakeMarkupTag(kPieceSpan, "\x01");
  std::string heading = "Datum" + one + "\t";
  // These conditions mirror those in DisplayLine; a column added in one place must be added in the
  // other.
  if (s.Ingresses && s.Houses)
    heading += "ZW/HW" + one;
  else if (s.Ingresses)
    heading += "ZW" + one;
  else if (s.Houses)
    heading += "HW" + one;
  if (s.Stations) heading += "\tR \tD ";
  if (usesAspects_)
    heading += "\tAsp." + MakeMarkupTag(kPieceSpan, "\x02");
  else if (s.Eclipses)
    heading += "\t\t\t";
  return heading + "\tPositionen" + one + "\t";
}
