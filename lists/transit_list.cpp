#include "lists/transit_list.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/points.h"
#include "calc/turbo_transit.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/parameter.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

TEventSettings& Settings() { return Parameter()->Main.Events; }

bool InSet(const TPlanetSelection& set, int position)
{
  return position >= 0 && static_cast<size_t>(position) < set.size() && set[static_cast<size_t>(position)] != 0;
}

int PositionOf(uint8_t code) { return Parameter() ? Parameter()->PlanetListPosition(code) : code; }

int64_t SampleKey(double t) { return std::llround(t * 96); }

double DayOf(double t) { return std::floor(t - 0.5) + 0.5; }

double UtHourOf(double t) { return FracPart(t - 0.5) * 24; }

char Byte(int v) { return static_cast<char>(static_cast<uint8_t>(v)); }

}  // namespace

void RecordAspectHit(TEventListEngine& engine, uint8_t point1, uint8_t point2, uint8_t direction,
                     THorBasis0& chart, double time, int32_t flags, uint8_t chartKind)
{
  auto add = [&](int32_t code) {
    auto* e = new TEvent;
    e->Time = time;
    e->Code = code;
    e->Point1 = point1;
    e->Point2 = point2;
    e->Direction = direction;
    e->ChartKind = chartKind;
    e->Pos1 = engine.Radix ? engine.Radix->PlanetLongitude(PositionOf(point1)) : 0;
    e->Pos2 = chart.PlanetLongitude(PositionOf(point2));
    engine.Result(engine.ListType).AddObject("2", e);
  };
  if (flags & acMirror) add(acMirror);
  if (flags & acSpecial2) add(acSpecial2);
  if (flags & acSpecial3) add(acSpecial3);
  const int32_t rest = flags & ~(acMirror | acSpecial2 | acSpecial3);
  if (rest) add(rest);
}

void TTransitList::RepairSettings()
{
  TEventSettings& s = Settings();
  if (s.TransitDaysBefore + s.TransitDaysAfter < 0) {
    s.TransitDaysBefore = 5;
    s.TransitDaysAfter = 180;
  }
  if (s.TransitOrb < 0) s.TransitOrb = 1;
}

void TTransitList::Period(int& before, int& after) const
{
  before = Settings().TransitDaysBefore;
  after = Settings().TransitDaysAfter;
}

void TTransitList::Free(TEvent* e)
{
  shown_.erase(e);
  spanDone_.erase(e);
  shownIndex_.erase(e);
  delete e;
}

void TTransitList::Reset()
{
  spanDone_.clear();
  active_.clear();
  shownOrder_.clear();
  shownIndex_.clear();
  dates_.clear();
  anyRepeat_ = anyExact_ = false;
  listedCount_ = 0;
  lastListed_ = nullptr;
  shown_.clear();
  samples_.clear();
  for (auto& p : probes_) p.reset();
}

std::unique_ptr<THorBasis0> TTransitList::MakeChart(TEventListEngine& engine, bool fast)
{
  std::unique_ptr<THorBasis0> chart;
  if (fast)
    chart = std::make_unique<THorTurboTransit>();
  else
    chart = MakeHoroscope(10);
  chart->TakeOverBase(*engine.Radix);
  chart->ApplyPointSelection(Settings().TransitRunning);
  chart->SetUtHour(0);
  return chart;
}

void TTransitList::Prepare(TEventListEngine& engine)
{
  TEventSettings& s = Settings();
  TListState& state = engine.State(ltTransit);
  state.Step = 1;
  THorBasis& radix = *engine.Radix;
  for (int i = 0; i < 40; ++i) {
    CPlanBasis* point = radix.PlanetObject(i);
    const bool wanted = InSet(s.TransitRadix, i) || InSet(s.TransitRunning, i);
    radix.SetPointSelected(i, wanted && point && point->IsAvailable());
  }
  radixAspects_.clear();
  if (CAspekte* set = GlobalAspectSet()) {
    set->CalcAspectMatrix(&radix, nullptr, agRadix);
    auto inSets = [&](int p) { return InSet(s.TransitRadix, p) || InSet(s.TransitRunning, p); };
    for (int i = 1; i < 39; ++i)
      for (int j = i + 1; j < 40; ++j)
        if (inSets(i) && inSets(j))
          if (const int32_t code = set->GetAspectCode(i, j)) {
            radixAspects_[{i, j}] = code;
            radixAspects_[{j, i}] = code;
          }
  }
  THorBasis0::SetStoredSafe(engine.RunningChart.get(), 1);
  engine.RunningChart.reset();
  fast_ = AllowFastChart && TurboTransitPossible();
  engine.RunningChart = MakeChart(engine, fast_);
  // The title is that of a transit chart whichever class computes it.
  std::unique_ptr<THorBasis> titled = MakeHoroscope(10);
  kindTitle_ = titled ? titled->GetFullKindTitle(-1) : std::string();
  THorBasis0::SetStoredSafe(titled.get(), 1);
  for (auto& p : probes_) p.reset();
  if (CAspekte* set = GlobalAspectSet()) set->CurrentGroup = 0;
}

double TTransitList::Sample(TEventListEngine& engine, double t, int position)
{
  TSample& sample = samples_[SampleKey(t)];
  const uint64_t bit = uint64_t{1} << position;
  if (sample.Valid & bit) return sample.L[static_cast<size_t>(position)];
  // Exact moments come from computed positions (the daily files keep
  // 1/43200 degree, minutes of time for a slow planet), each point by a
  // chart of its own that computes nothing else.
  auto& probe = probes_[static_cast<size_t>(position)];
  if (!probe) {
    probe = MakeChart(engine, false);
    std::vector<uint8_t> only(40, 0);
    only[static_cast<size_t>(position)] = 1;
    probe->ApplyPointSelection(only);
  }
  SetRunningChartTime(false, *probe, t);
  sample.L[static_cast<size_t>(position)] = probe->PlanetLongitude(position);
  sample.Valid |= bit;
  return sample.L[static_cast<size_t>(position)];
}

void TTransitList::Next(TEventListEngine& engine, double t)
{
  TEventSettings& s = Settings();
  THorBasis0& chart = *engine.RunningChart;
  SetRunningChartTime(false, chart, t);
  CAspekte* set = GlobalAspectSet();
  if (set) set->SelectGroup(agEreignis);
  const int count = set ? set->Count() : 0;
  const double step = engine.State(ltTransit).Step;
  const auto& table = Parameter()->PlanetTable;
  TSample* cached = fast_ ? nullptr : &samples_[SampleKey(t)];
  double running[40] = {};
  double orbs[40] = {};
  bool active[40] = {};
  for (int j = 1; j < 40; ++j) {
    if (!InSet(s.TransitRunning, j)) continue;
    running[j] = chart.PlanetLongitude(j);
    if (cached) {
      cached->L[static_cast<size_t>(j)] = running[j];
      cached->Valid |= uint64_t{1} << j;
    }
    const double motion = TypicalDailyMotion(table[static_cast<size_t>(j)]);
    // The axes and other fast points are no running points.
    if (std::fabs(motion) >= 20) continue;
    active[j] = true;
    orbs[j] = std::fabs(motion) * (step * 1.05) + std::fabs(s.TransitOrb);
  }
  // The aspects that the test can find at all, with the set looked up once
  // per step. The test is IsAspectWithinOrb's, its two separations taken
  // once per pair of points.
  struct TAspectTest {
    int Index;
    bool Mirror;
    double Angle;
  };
  std::vector<TAspectTest> aspects;
  for (int k = 1; k <= count; ++k)
    if (const CAspekt* a = set->Aspect(k); a && a->Orb != 0 && a->Kind != akSpecial2 && a->Kind != akSpecial3)
      aspects.push_back({k, a->Kind == akMirror, a->Angle});
  for (int i = 1; i < 40; ++i) {
    if (!InSet(s.TransitRadix, i)) continue;
    const double radixLongitude = engine.Radix->PlanetLongitude(i);
    for (int j = 1; j < 40; ++j) {
      if (!active[j]) continue;
      const double apart = std::fabs(NormRange(radixLongitude - running[j], -180, 180));
      const double mirrored = std::fabs(NormRange(radixLongitude + running[j], -45, 45));
      for (const TAspectTest& a : aspects)
        if ((a.Mirror ? mirrored : std::fabs(apart - a.Angle)) < orbs[j])
          RecordAspectHit(engine, table[static_cast<size_t>(i)], table[static_cast<size_t>(j)], 1, chart, t,
                          a.Mirror ? acMirror : a.Index, 0);
    }
  }
}

TFourSamples TTransitList::RunningSamples(TEventListEngine& engine, int position, double t0, double t1)
{
  const double step = t1 - t0;
  return {Sample(engine, t0 - step, position), Sample(engine, t0, position), Sample(engine, t1, position),
          Sample(engine, t1 + step, position)};
}

// The exact pass between two samples of one transit, refined over the
// running point's four daily samples around them.
bool TTransitList::RefinedPass(TEventListEngine& engine, const TEvent& k, const TEvent& m, double& time,
                               double& pos2)
{
  double f = 0;
  if (!ExactFraction(k.Code, k.Pos1, m.Pos1, k.Pos2, m.Pos2, f)) return false;
  time = k.Time + (m.Time - k.Time) * f;
  pos2 = k.Pos2 + (m.Pos2 - k.Pos2) * f;
  const int position = PositionOf(k.Point2);
  if (position <= 0) return true;
  const double radix = engine.Radix ? engine.Radix->PlanetLongitude(PositionOf(k.Point1)) : k.Pos1;
  const TExactResult r =
      RefineExactTime(k.Code, {radix, radix, radix, radix}, RunningSamples(engine, position, k.Time, m.Time));
  if (!r.Found) return true;
  time = k.Time + (m.Time - k.Time) * r.Fraction;
  pos2 = r.PosB;
  return true;
}

const std::string& TTransitList::Date(uint16_t layout, double day) const
{
  // A year's lines name each day many times.
  const int64_t key = std::llround(day) * 8 + layout;
  auto found = dates_.find(key);
  if (found == dates_.end()) found = dates_.emplace(key, DatumStr(layout, day)).first;
  return found->second;
}

std::string TTransitList::DisplayLine(const TEvent& e, bool& repeat, bool& exact) const
{
  const TEventSettings& s = Settings();
  std::string line = MakeMarkupTag(2, Date(4, DayOf(e.Time)));
  if (e.State == esExactMoon || e.State == esExactTwoSamples) {
    line += "\t" + MakeMarkupTag(1, FormatClockTime(e.Pos1).substr(0, 5)) + "\t";
  } else if (e.State == esSpan) {
    const auto& span = static_cast<const TEventSpan&>(e);
    line += " - \t" + MakeMarkupTag(2, Date(4, span.LastDay)) + "  \t";
  } else {
    line += "\t\t";
  }
  line += std::string(1, Byte(kMarkupPoint)) + Byte(e.Point2) + MakeMarkupTag(9, " " + kindTitle_) + "\t";
  line += std::string(1, Byte(kMarkupAspect)) + Byte(GetAspectSymbol(e.Code)) + "\t";
  line += std::string(1, Byte(kMarkupPoint)) + Byte(e.Point1);
  const auto found = radixAspects_.find({PositionOf(e.Point1), PositionOf(e.Point2)});
  if (found != radixAspects_.end()) {
    line += ", \tW" + std::string(1, Byte(kMarkupAspect)) + Byte(GetAspectSymbol(found->second));
    repeat = true;
  } else {
    line += "\t";
  }
  if (e.State == esSpan) {
    const auto& span = static_cast<const TEventSpan&>(e);
    if (span.Exact1 != 0) {
      exact = true;
      line += "\t exakt " + Date(2, DayOf(span.Exact1));
      if (span.Exact2 != 0) line += ",\t " + Date(2, DayOf(span.Exact2));
      if (span.Exact3 != 0) line += ",\t " + Date(2, DayOf(span.Exact3));
    } else {
      line += "\t";
    }
  }
  if (s.TransitPositions)
    line += "    \t" + std::string(1, Byte(kMarkupPoint)) + Byte(e.Point2) + ":\t" +
            MakeMarkupTag(3, FormatAngle(1, 73765, e.Pos2));
  return line;
}

namespace {

// The sort keys as numbers: class, points, code and time to 1/100 day order
// exactly as their fixed-width texts would.
struct TLine {
  TEvent* Event;
  char Class;
  int64_t A, B, C;
  bool operator<(const TLine& o) const
  {
    if (Class != o.Class) return Class < o.Class;
    if (A != o.A) return A < o.A;
    if (B != o.B) return B < o.B;
    return C < o.C;
  }
};

int64_t Centi(double t) { return static_cast<int64_t>(std::llround(t * 100)); }

// Merging order: exact lines last, the Moon's samples by radix point, code
// and time, the others (samples and spans) by both points, code and time.
TLine GroupLine(TEvent* e)
{
  if (e->State == esExactMoon || e->State == esExactTwoSamples) return {e, '4', 0, 0, 0};
  if (e->Point2 == 2) return {e, '1', e->Point1, e->Code, Centi(e->Time)};
  return {e, '3', e->Point1 * 256 + e->Point2, e->Code, Centi(e->Time)};
}

// Display order: by time, points and code.
TLine ShownLine(TEvent* e) { return {e, '1', Centi(e->Time), e->Point1 * 256 + e->Point2, e->Code}; }

bool SameTransit(const TEvent& a, const TEvent& b)
{
  return a.Point1 == b.Point1 && a.Code == b.Code && a.Point2 == b.Point2;
}

}  // namespace

void TTransitList::Finish(TEventListEngine& engine)
{
  TObjectList& list = engine.Result(ltTransit);
  const TListState& state = engine.State(ltTransit);
  const bool finished = state.Finished();
  const double orb = Settings().TransitOrb;

  // Only what the steps appended since the last pass is new; the lines of
  // that pass stay where they are. A list changed otherwise is taken whole.
  const bool incremental = listedCount_ >= 2 && list.GetCount() >= listedCount_ &&
                           list.GetObject(listedCount_ - 1) == lastListed_ && !list.GetObject(0) && !list.GetObject(1);
  std::vector<TLine> fresh;
  if (incremental) {
    for (int i = listedCount_; i < list.GetCount(); ++i)
      if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) fresh.push_back(GroupLine(e));
  } else {
    for (int i = 0; i < list.GetCount(); ++i)
      if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) fresh.push_back(GroupLine(e));
    active_.clear();
    shownOrder_.clear();
    shownIndex_.clear();
    anyRepeat_ = anyExact_ = false;
  }
  std::stable_sort(fresh.begin(), fresh.end());
  // The events that can still change, in merging order, and the new ones.
  std::vector<TLine> lines;
  lines.reserve(active_.size() + fresh.size());
  {
    std::vector<TLine> old;
    old.reserve(active_.size());
    for (TEvent* e : active_) old.push_back(GroupLine(e));
    std::merge(old.begin(), old.end(), fresh.begin(), fresh.end(), std::back_inserter(lines));
  }

  std::vector<TEvent*> out;
  out.reserve(lines.size());
  // Spans of an earlier pass that became exact lines: their place changes.
  std::vector<TEvent*> moved;
  // Spans that no sample of their transit joined in this pass.
  std::unordered_set<const TEvent*> alone;
  const size_t n = lines.size();
  size_t c = 0;
  while (c < n) {
    TEvent* b = lines[c].Event;
    const char kb = lines[c].Class;
    TEvent* e = c + 1 < n ? lines[c + 1].Event : nullptr;
    const char ke = e ? lines[c + 1].Class : 0;
    if (kb == '1' && ke == '1') {
      if (SameTransit(*b, *e) && e->Time - b->Time < 1.1) {
        double time = 0, pos2 = 0;
        if (RefinedPass(engine, *b, *e, time, pos2)) {
          b->Time = time;
          b->Pos1 = UtHourOf(time);
          b->Pos2 = pos2;
          b->State = esExactMoon;
          shown_.erase(b);
          Free(e);
          out.push_back(b);
          c += 2;
        } else {
          Free(b);
          c += 1;
        }
      } else {
        out.push_back(b);
        c += 1;
      }
      continue;
    }
    if (kb == '3' && ke == '3' && SameTransit(*b, *e)) {
      // The run of consecutive samples of this transit.
      size_t g = c;
      while (g + 1 < n && lines[g + 1].Class == '3' && SameTransit(*b, *lines[g + 1].Event)) {
        const double t = lines[g + 1].Event->Time;
        const bool consecutive = std::fabs(t - (lines[g].Event->Time + state.Step)) < 1e-4;
        const bool inSpan = b->IsSpan() && t >= b->Time && t <= static_cast<TEventSpan*>(b)->LastDay;
        if (!consecutive && !inSpan) break;
        ++g;
      }
      // Samples neither near exactness nor next to a crossing are dropped
      // at the edge of the run.
      std::vector<TEvent*> kept;
      const TEvent* previous = nullptr;
      size_t next = g + 1;
      bool firstFailed = false;
      for (size_t w = c; w <= g; ++w) {
        TEvent* sample = lines[w].Event;
        const TEvent* after = w < g ? lines[w + 1].Event : nullptr;
        if (sample->IsSpan() || IsNearOrCrossing(previous, sample, orb) || IsNearOrCrossing(sample, after, orb)) {
          kept.push_back(sample);
          previous = sample;
          continue;
        }
        Free(sample);
        firstFailed = w == c;
        next = w + 1;
        break;
      }
      if (firstFailed) {
        c = next;
        continue;
      }
      // A run whose next day was computed without this transit is closed:
      // its raw samples can change nothing any more and are never shown, so
      // they go now rather than be walked again at every pass.
      const bool closed = state.Current - (kept.back()->Time + state.Step) > state.Step / 2;
      auto keep = [&] {
        for (TEvent* k : kept)
          if (closed && k->State == esRaw)
            Free(k);
          else
            out.push_back(k);
      };
      if (kept.size() == 1) {
        if (kept[0]->IsSpan()) alone.insert(kept[0]);
        keep();
        c = next;
        continue;
      }
      TEvent* second = kept.size() == 2 ? kept[1] : nullptr;
      if (second && (state.Current - 2 > second->Time || second->Time == state.End || finished)) {
        double time = 0, pos2 = 0;
        if (RefinedPass(engine, *b, *second, time, pos2)) {
          b->Time = time;
          b->Pos1 = UtHourOf(time);
          b->Pos2 = pos2;
          b->State = esExactTwoSamples;
          shown_.erase(b);
          if (shownIndex_.count(b)) moved.push_back(b);
          keep();
          c = next;
          continue;
        }
      }
      TEventSpan* span = b->IsSpan() ? static_cast<TEventSpan*>(b) : nullptr;
      if (!span) {
        span = new TEventSpan;
        InitSpanFromEvent(*span, *b);
        Free(b);
        kept[0] = span;
      }
      ExtendSpan(*span, *kept.back());
      // Pairs of an earlier pass gave their passes already; the same pair
      // gives the same moment, which the span would not take twice.
      double& done = spanDone_[span];
      for (size_t i = 0; i + 1 < kept.size(); ++i) {
        const TEvent& k = *kept[i];
        const TEvent& m = *kept[i + 1];
        if (m.Time <= done) continue;
        double time = 0, pos2 = 0;
        if (m.Time - k.Time < 1.1 && RefinedPass(engine, k, m, time, pos2)) AddSpanExactTime(*span, time);
      }
      done = std::max(done, kept.back()->Time);
      keep();
      c = next;
      continue;
    }
    if ((kb == '1' || kb == '3') && finished && !b->IsSpan()) {
      Free(b);
    } else {
      if (b->IsSpan()) alone.insert(b);
      out.push_back(b);
    }
    c += 1;
  }

  // Exact lines change no more, and neither does a span that ended days
  // ago and that no sample joined: the lines of its transit around it stay
  // apart from it, and a sample to come lies past its last day and is no
  // neighbour of its first. They leave the merging; what is new among the
  // lines joins the lines shown.
  auto exact = [](const TEvent* e) { return e->State == esExactMoon || e->State == esExactTwoSamples; };
  size_t from = shownOrder_.size();
  if (!moved.empty()) {
    for (TEvent* m : moved) {
      const auto at = shownIndex_.find(m);
      from = std::min(from, at->second);
      shownIndex_.erase(at);
    }
    shownOrder_.erase(std::remove_if(shownOrder_.begin() + static_cast<std::ptrdiff_t>(from), shownOrder_.end(),
                                     [&](TEvent* e) { return !shownIndex_.count(e); }),
                      shownOrder_.end());
  }
  std::vector<TLine> shownNew;
  std::vector<TEvent*> settled;
  active_.clear();
  for (TEvent* e : out) {
    const bool done = exact(e) || (alone.count(e) && state.Current - static_cast<const TEventSpan*>(e)->LastDay > 3 * state.Step);
    if (done && e->IsSpan()) settled.push_back(e);
    if (!done) active_.push_back(e);
    if (e->State != esRaw && !shownIndex_.count(e)) shownNew.push_back(ShownLine(e));
  }
  std::stable_sort(shownNew.begin(), shownNew.end());
  // The first place that changes: new lines go in by time, which is that
  // of the last days for all but a few.
  if (!shownNew.empty()) {
    auto before = [](const TLine& a, TEvent* b) { return a < ShownLine(b); };
    from = std::min(from, static_cast<size_t>(std::upper_bound(shownOrder_.begin(), shownOrder_.end(),
                                                               shownNew.front(), before) -
                                              shownOrder_.begin()));
    std::vector<TLine> tail;
    for (size_t i = from; i < shownOrder_.size(); ++i) tail.push_back(ShownLine(shownOrder_[i]));
    shownOrder_.resize(from);
    std::vector<TLine> merged;
    std::merge(tail.begin(), tail.end(), shownNew.begin(), shownNew.end(), std::back_inserter(merged));
    for (const TLine& l : merged) shownOrder_.push_back(l.Event);
  }

  // A display line is made again only when its event changed.
  auto text = [&](TEvent* e) -> const std::string& {
    auto* span = e->IsSpan() ? static_cast<TEventSpan*>(e) : nullptr;
    auto cached = shown_.find(e);
    if (cached == shown_.end() || (span && span->Changed)) {
      TShownLine& s = shown_[e];
      s.Repeat = s.Exact = false;
      s.Text = DisplayLine(*e, s.Repeat, s.Exact);
      if (span) span->Changed = 0;
      cached = shown_.find(e);
    }
    anyRepeat_ = anyRepeat_ || cached->second.Repeat;
    anyExact_ = anyExact_ || cached->second.Exact;
    return cached->second.Text;
  };
  // Changed spans before that place are rewritten where they stand.
  if (incremental)
    for (TEvent* e : active_)
      if (e->IsSpan() && static_cast<TEventSpan*>(e)->Changed)
        if (const auto at = shownIndex_.find(e); at != shownIndex_.end() && at->second < from)
          list.Put(static_cast<int>(at->second) + 2, text(e));
  for (TEvent* e : settled)
    if (static_cast<TEventSpan*>(e)->Changed)
      if (const auto at = shownIndex_.find(e); at != shownIndex_.end() && at->second < from)
        list.Put(static_cast<int>(at->second) + 2, text(e));

  // The lines from that place on, then the raw samples, are written anew.
  if (!incremental) {
    list.Clear();
    list.Add(std::string());
    list.Add(std::string());
    from = 0;
  }
  while (list.GetCount() > static_cast<int>(from) + 2) list.Delete(list.GetCount() - 1);
  for (size_t i = from; i < shownOrder_.size(); ++i) {
    TEvent* e = shownOrder_[i];
    shownIndex_[e] = i;
    list.AddObject(text(e), e);
  }
  static const std::string rawText = "2";
  for (TEvent* e : active_)
    if (e->State == esRaw) list.AddObject(rawText, e);

  const std::string zero(1, '\0');
  std::string heading = MakeMarkupTag(kPieceRepeatLine, zero) + MakeLineTag('R', 0, 80) + "Datum" +
                        MakeMarkupTag(kPieceSpan, "\x01") + "\tTransit" + MakeMarkupTag(kPieceSpan, "\x02") + "\t" +
                        (anyRepeat_ ? "Wdh." : "") + "\t" + (anyExact_ ? "Exakt" : "");
  if (Settings().TransitPositions) heading += "\tPosition" + MakeMarkupTag(kPieceSpan, "\x01") + "\t";
  heading += "\t\t" + MakeLineTag('L', 0, 80);
  const double shownEnd = state.LastDay();
  const std::string period = MakeMarkupTag(kPieceHeader, zero) + MakeMarkupTag(2, DatumStr(4, state.Start)) +
                             "  -  " + MakeMarkupTag(2, DatumStr(4, shownEnd)) + MakeMarkupTag(kPieceSpan, "\n") +
                             "\t";
  list.Put(0, period);
  list.Put(1, heading);
  listedCount_ = list.GetCount();
  lastListed_ = list.GetObject(listedCount_ - 1);
  engine.PeriodText = DatumStr(4, state.Start) + "  -  " + DatumStr(4, shownEnd);
}
