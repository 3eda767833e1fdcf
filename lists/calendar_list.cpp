/*
 * Samples the selected points once a day and lists their stations, sign changes, eclipses and
 * aspects within the period. Prepare picks the points, sets up the chart and stores three samples;
 * each call of Next adds one and searches the day that ends at its time, so the calls must follow
 * one another step by step. Stations need finer speeds, which RateAt gets from separate one-point
 * charts and keeps for reuse. DisplayLine builds the columns of an event, and SortByPoint
 * rearranges the finished list by point.
 */
#include "lists/calendar_list.h"

#include "calc/aspects.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/points.h"
#include "calc/turbo_transit.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/text_services.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

TCalendarListSettings& Settings() { return Parameter()->Main.Calendar; }

bool InSet(const TPlanetSelection& set, int position)
{
  return position >= 0 && static_cast<size_t>(position) < set.size() && set[static_cast<size_t>(position)] != 0;
}

char Byte(int v) { return static_cast<char>(static_cast<uint8_t>(v)); }

std::string Glyph(int markup, int value) { return std::string(1, Byte(markup)) + Byte(value); }

// Julian days begin at noon, so 0h UT lies at .5: 2460000.75 gives the day 2460000.5, and UtHourOf
// gives 6.
double DayOf(double t) { return std::floor(t - 0.5) + 0.5; }

double UtHourOf(double t) { return FracPart(t - 0.5) * 24; }

// The object of the second line of an aspect when sorted by point.
class TPointSortLine : public TObject {};

// Hundredths of a day, 14.4 minutes: events of one point within the same hundredth compare as
// simultaneous in SortByPoint.
int64_t Centi(double t) { return static_cast<int64_t>(std::floor(t * 100 + 1e-9)); }

}  // namespace

void EclipseInterval(double x, double step, double& from, double& to)
{
  from = x - step;
  to = x;
}

void TCalendarList::RepairSettings()
{
  TCalendarListSettings& s = Settings();
  // Only the sum is tested, so a single negative value may stand: -10 before and 30 after is kept.
  if (s.DaysBefore + s.DaysAfter < 0) {
    s.DaysBefore = 5;
    s.DaysAfter = 180;
  }
  // Seen from the Sun the planets do not turn retrograde, so stations need the geocentric view;
  // the change is written back to the settings.
  if (s.Stations) s.Heliocentric = false;
  aspects_ = AspectsFromText(s.Aspects);
}

void TCalendarList::Period(int& before, int& after) const
{
  before = Settings().DaysBefore;
  after = Settings().DaysAfter;
}

// A rate key holds only time and position, so rates left from one run would be returned in the
// next; Prepare does not clear them itself.
void TCalendarList::Reset()
{
  TPointEventKind::Reset();
  for (auto& p : probes_) p.reset();
  rates_.clear();
}

void TCalendarList::Fill(TEventListEngine& engine, double x)
{
  THorBasis0& chart = *engine.RunningChart;
  const double step = engine.State(ltCalendar).Step;
  const double t = x + step;
  chart.SetDateJulianDay(DayOf(t));
  chart.SetUtHour(UtHourOf(t));
  ++ChartEvaluations;
  std::rotate(ring_.begin(), ring_.begin() + 1, ring_.end());
  ring_[3].fill(0);
  for (int j = 1; j < 40; ++j)
    if (running_[static_cast<size_t>(j)] || partners_[static_cast<size_t>(j)])
      ring_[3][static_cast<size_t>(j)] = chart.PlanetLongitude(j);
}

// A key is the time in units of ten seconds, times 64, plus the position. Positions stay below 40,
// so two points cannot share a key.
double TCalendarList::RateAt(double t, int position)
{
  // The bisection halves far below a second; trial moments within ten
  // seconds share their rate.
  const int64_t key = std::llround(t * 8640) * 64 + position;
  if (const auto found = rates_.find(key); found != rates_.end()) return found->second;
  const double rate = ComputedRate(t, position);
  if (rates_.size() > 4096) rates_.clear();
  rates_.emplace(key, rate);
  return rate;
}

double TCalendarList::ComputedRate(double t, int position)
{
  // The rate of the computed longitude: a point's own speed value is off it
  // by up to a tenth of a degree a day for Mercury.
  ++RateEvaluations;
  auto& probe = probes_[static_cast<size_t>(position)];
  // Each position gets its own chart on first use, so trial moments do not shift the time of the
  // running chart.
  if (!probe) {
    probe = MakeHoroscope(10);
    probe->SetToNow();
    std::vector<uint8_t> only(40, 0);
    only[static_cast<size_t>(position)] = 1;
    probe->ApplyPointSelection(only);
  }
  const double h = 1e-3;
  // The probe's pass would compute every point of the chart; the one point
  // is computed alone, by the same routine the pass runs for it.
  CPlanBasis* point = probe->PlanetObject(position);
  if (!point || point->DependOn() != 1 || point->IsDerived()) {
    probe->GetTime().SetJulianDay(t + h);
    const double after = probe->PlanetLongitude(position);
    probe->GetTime().SetJulianDay(t - h);
    const double before = probe->PlanetLongitude(position);
    return NormRange(after - before, -180, 180);
  }
  // Works on a copy of the probe's time; the dirty flag is cleared only for these two reads and
  // set again afterwards.
  auto longitudeAt = [&](double jd) {
    CEphTime time = probe->GetCalcTime();
    time.SetJulianDay(jd);
    ComputePosition(*point, time);
    point->SetDirty(false);
    return point->GetLongitude();
  };
  const double after = longitudeAt(t + h);
  const double before = longitudeAt(t - h);
  // The chart's own pass must not take these values for its time.
  point->SetDirty(true);
  return NormRange(after - before, -180, 180);
}

// Start must already be in the state, because the samples leading up to it are taken here; only
// Step is set.
void TCalendarList::Prepare(TEventListEngine& engine)
{
  RepairSettings();
  TCalendarListSettings& s = Settings();
  TListState& state = engine.State(ltCalendar);
  state.Step = 1;
  usesAspects_ = false;
  for (size_t k = 1; k < aspects_.size(); ++k) usesAspects_ = usesAspects_ || aspects_[k];

  std::vector<uint8_t> selection(40, 0);
  const auto& table = Parameter()->PlanetTable;
  for (int j = 0; j < 40; ++j) {
    const auto p = static_cast<size_t>(j);
    running_[p] = j > 0 && InSet(s.RunningPoints, j);
    partners_[p] = j > 0 && InSet(s.AspectPlanets, j);
    selection[p] = running_[p] || partners_[p];
    // The absolute value is needed because some points, such as the mean lunar node, run backward,
    // and Next adds two motions to get its search orb.
    motion_[p] = selection[p] ? std::fabs(TypicalDailyMotion(table[p])) : 0;
  }
  THorBasis0::SetStoredSafe(engine.RunningChart.get(), 1);
  engine.RunningChart.reset();
  std::unique_ptr<THorBasis> base = MakeHoroscope(10);
  base->SetToNow();
  if (TurboTransitPossible()) {
    auto fast = std::make_unique<THorTurboTransit>();
    fast->TakeOverBase(*base);
    engine.RunningChart = std::move(fast);
    THorBasis0::SetStoredSafe(base.get(), 1);
  } else {
    engine.RunningChart = std::move(base);
  }
  engine.RunningChart->ApplyPointSelection(selection);
  ring_ = {};
  // This state is carried from step to step by the station search, so a run must not begin with
  // values of the last one.
  stationState_.fill(0);
  // With Start at 100 this stores days 98, 99 and 100, as Fill looks one step ahead; the first
  // Next adds 101.
  for (int k = 3; k >= 1; --k) Fill(engine, state.Start - k * state.Step);
}

void TCalendarList::Next(TEventListEngine& engine, double x)
{
  Fill(engine, x);
  TListState& state = engine.State(ltCalendar);
  if (std::fabs(x - state.Start) < 1e-9) return;
  const TCalendarListSettings& s = Settings();
  const auto& table = Parameter()->PlanetTable;
  const double step = state.Step;
  auto inPeriod = [&](double t) { return t >= state.Start && t <= state.End; };
  auto samples = [&](int j) {
    return TFourSamples{ring_[0][static_cast<size_t>(j)], ring_[1][static_cast<size_t>(j)],
                        ring_[2][static_cast<size_t>(j)], ring_[3][static_cast<size_t>(j)]};
  };

  if (s.Stations) {
    for (int j = 1; j < 40; ++j) {
      if (!running_[static_cast<size_t>(j)]) continue;
      // The lambda captures nothing, so this struct carries what it needs. It adds f as days,
      // while the found moment is x + Fraction * step; the two agree because Prepare sets the step
      // to 1.
      struct TContext {
        TCalendarList* List;
        double Current;
        int Position;
      } context{this, x, j};
      auto rate = [](void* c, double f) {
        auto* ctx = static_cast<TContext*>(c);
        return ctx->List->RateAt(ctx->Current + f, ctx->Position);
      };
      double& st = stationState_[static_cast<size_t>(j)];
      const TStationResult r = FindStation(st, ring_[0][static_cast<size_t>(j)], ring_[1][static_cast<size_t>(j)],
                                           ring_[2][static_cast<size_t>(j)], rate, &context);
      if (r.Found && inPeriod(x + r.Fraction * step)) {
        Record(r.Kind, table[static_cast<size_t>(j)], 0, r.Position, r.Position, x + r.Fraction * step);
        engine.LinesAdded = 1;
      }
    }
  }

  if (s.Ingresses) {
    for (int j = 1; j < 40; ++j) {
      if (!running_[static_cast<size_t>(j)]) continue;
      const TChangeResult r = FindSignChange(samples(j));
      if (!r.Found) continue;
      // Crossing 30 backward enters sign 1 at its end, 30. At boundary 0 the sign becomes 1 - 1 =
      // 0, wrapped to 12, and its end at 360 is folded to 0.
      int sign = Wrap1To12(static_cast<int32_t>(std::lround(r.Boundary / 30)) + 1);
      double position = r.Boundary;
      if (r.Kind == ecSignBackward) {
        sign = Wrap1To12(sign - 1);
        position = Norm360(sign * 30.0);
      }
      const double time = x + r.Fraction * step;
      if (!inPeriod(time)) continue;
      Record(r.Kind, table[static_cast<size_t>(j)], static_cast<uint8_t>(sign), position, position, time);
      engine.LinesAdded = 1;
    }
  }

  if (s.Eclipses) {
    double from = 0, to = 0;
    EclipseInterval(x, step, from, to);
    double moment = 0, sun = 0, moon = 0;
    int kind = 0;
    // A syzygy within the step leaves the Moon less than a day's relative
    // motion past the Sun or the opposite point at its end.
    double sun0 = 0, moon0 = 0, speed = 0;
    // A nonzero return from either position call counts as near, so the search runs rather than
    // being skipped. A distance of 190 leaves 10 and is searched; 170 is not, as the opposition is
    // still ahead.
    const bool near = GetSunPosition(to, sun0, speed) != 0 || GetMoonPosition(to, moon0, speed) != 0 ||
                      std::fmod(Norm360(moon0 - sun0), 180.0) < 16.5;
    if (near) ++EclipseSearches;
    // The interval is closed at both ends; a moment on the earlier end
    // belongs to the step before.
    if (near && FindEclipse(from, to, moment, sun, moon, kind) && moment > from && inPeriod(moment) && kind >= 1 &&
        kind <= 6) {
      // Kinds 1 to 6 become codes -8 to -13; DisplayLine knows an eclipse by a code below -7 and
      // shows point 2 for kinds 4 to 6.
      Record(-7 - kind, 1, 2, sun, moon, moment);
      engine.LinesAdded = 1;
    }
  }

  if (usesAspects_) {
    const int count = static_cast<int>(aspects_.size()) - 1;
    for (int i = 1; i < 40; ++i) {
      if (!running_[static_cast<size_t>(i)]) continue;
      for (int j = 1; j < 40; ++j) {
        if (!partners_[static_cast<size_t>(j)]) continue;
        // A pair of two points in both sets is tested once.
        if (i >= j && running_[static_cast<size_t>(j)] && partners_[static_cast<size_t>(i)]) continue;
        // A cheap test before the costly refinement: an aspect exact within the step should be off
        // at its end by no more than both points typically move. Motions of 13 and 1 degree give
        // 14 * 1.05 = 14.7.
        const double orb = (motion_[static_cast<size_t>(i)] + motion_[static_cast<size_t>(j)]) * step * 1.05;
        const double li = ring_[2][static_cast<size_t>(i)], lj = ring_[2][static_cast<size_t>(j)];
        for (int k = 1; k <= count; ++k) {
          if (!aspects_[static_cast<size_t>(k)]) continue;
          const CAspekt* a = GetAspectObject(k);
          if (!a || a->Kind == akSpecial2 || a->Kind == akSpecial3) continue;
          int32_t code = k;
          bool near = false;
          // The mirror test measures the sum of longitudes from the nearest multiple of 90: 50 and
          // 42 give 92, which is 2 off. Other aspects use the shorter arc: 10 and 255 give 115, 5
          // short of 120.
          if (a->Kind == akMirror) {
            code = acMirror;
            near = std::fabs(NormRange(li + lj, -45, 45)) < orb;
          } else {
            near = std::fabs(std::fabs(NormRange(li - lj, -180, 180)) - a->Angle) < orb;
          }
          if (!near) continue;
          const TExactResult r = RefineExactTime(code, samples(i), samples(j));
          if (!r.Found) continue;
          const double time = x + (r.Fraction - 1) * step;
          if (!inPeriod(time)) continue;
          Record(code, table[static_cast<size_t>(i)], table[static_cast<size_t>(j)], r.PosA, r.PosB, time);
          engine.LinesAdded = 1;
        }
      }
    }
  }
}

std::string TCalendarList::DisplayLine(const TEvent& e) const
{
  const TCalendarListSettings& s = Settings();
  const double day = DayOf(e.Time);
  std::string line = WeekdayAbbrev(day) + " \t" + MakeMarkupTag(2, DatumStr(4, day)) + "   \t" +
                     MakeMarkupTag(1, FormatAngle(1, 2082, UtHourOf(e.Time))) + "  \t";
  // Both branches add one tab, so the columns after it line up whatever the event.
  if (s.Ingresses) {
    if (e.Code == ecSignForward || e.Code == ecSignBackward)
      line += Glyph(kMarkupPoint, e.Point1) + "\t" + Glyph(kMarkupSign, e.Point2);
    else
      line += "\t";
  }
  AppendStationAndAspectCells(line, e, s.Stations, usesAspects_);
  const bool eclipse = e.Code < -7;
  if (s.Eclipses && eclipse) {
    // The eclipse cells replace the last three characters written so far; the size test keeps the
    // erase position from wrapping below zero.
    if (usesAspects_ && line.size() >= 3) line.erase(line.size() - 3);
    const int light = e.Code <= -11 ? 2 : 1;
    line += " \t" + Glyph(kMarkupPoint, light) + "\tEcl.\t" + EclipseKindText(e.Code);
  }
  line += "    \t" + Glyph(kMarkupPoint, e.Point1) + ":\t" + MakeMarkupTag(3, FormatAngle(1, 73765, e.Pos1));
  // Point2 is 0 for a station and a sign number for a sign change, so it is drawn as a point only
  // for aspects and eclipses.
  if ((usesAspects_ && e.Code > 0) || (s.Eclipses && eclipse))
    line += "   \t" + Glyph(kMarkupPoint, e.Point2) + ":\t" + MakeMarkupTag(3, FormatAngle(1, 73765, e.Pos2));
  line += "\t";
  return line;
}

std::string TCalendarList::Heading() const
{
  const TCalendarListSettings& s = Settings();
  std::string heading = "Datum" + MakeMarkupTag(kPieceSpan, "\x01") + "\tGMT\t";
  if (s.Ingresses) heading += "ZW" + MakeMarkupTag(kPieceSpan, "\x01");
  if (s.Stations) heading += "\tR \tD ";
  if (usesAspects_)
    heading += "\tAsp." + MakeMarkupTag(kPieceSpan, "\x02");
  else if (s.Eclipses)
    heading += "\t\t\t";
  return heading + "\tPositionen" + MakeMarkupTag(kPieceSpan, "\x01") + "\t";
}

bool TCalendarList::SortByPoint(TEventListEngine& engine, std::string& error)
{
  if (engine.Running()) {
    error = "Sortierung erst nach Ende der Berechnung möglich";
    return false;
  }
  TObjectList& list = engine.Result(ltCalendar);
  if (list.GetCount() < 2) return true;
  const std::string period = list.Get(0), heading = list.Get(1);
  struct TLine {
    int Point;
    int64_t Time;
    size_t Order;
    std::string Text;
    TObject* Object;
  };
  std::vector<TLine> lines;
  std::vector<TLine> placeholders;
  size_t order = 0;
  for (int i = 2; i < list.GetCount(); ++i) {
    TObject* o = list.GetObject(i);
    // Helper lines of an earlier sort go; their events are listed anyway.
    if (dynamic_cast<TPointSortLine*>(o)) {
      delete o;
      continue;
    }
    const std::string text = StripInfoPieces(list.Get(i));
    auto* e = dynamic_cast<TEvent*>(o);
    // Entries without an event have no point to sort by and go to the end in their old order.
    if (text == "2" || !e) {
      placeholders.push_back({0, 0, order++, text, o});
      continue;
    }
    lines.push_back({e->Point1, Centi(e->Time), order++, text, e});
    // An aspect is listed under both its points. The second line gets a helper object instead of
    // the event, so that no event pointer is in the list twice.
    if (e->Code > 0) lines.push_back({e->Point2, Centi(e->Time), order++, text, new TPointSortLine});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) {
    return a.Point != b.Point ? a.Point < b.Point : a.Time < b.Time;
  });
  // Clear must leave the objects alive, since the same pointers are added again below.
  list.Clear();
  list.Add(period);
  list.Add(heading);
  for (TLine& l : lines) list.AddObject(l.Text, l.Object);
  for (TLine& l : placeholders) list.AddObject(l.Text, l.Object);
  // A later run lists the events in time order again.
  ReorderNextPass();
  return true;
}
