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
  delete e;
}

void TTransitList::Reset()
{
  spanDone_.clear();
  grouped_.clear();
  listed_.clear();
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
  // The aspects that the test can find at all; the test itself is
  // IsAspectWithinOrb's, with the set looked up once per step.
  std::vector<int> aspects;
  for (int k = 1; k <= count; ++k)
    if (const CAspekt* a = set->Aspect(k); a && a->Orb != 0 && a->Kind != akSpecial2 && a->Kind != akSpecial3)
      aspects.push_back(k);
  for (int i = 1; i < 40; ++i) {
    if (!InSet(s.TransitRadix, i)) continue;
    const double radixLongitude = engine.Radix->PlanetLongitude(i);
    for (int j = 1; j < 40; ++j) {
      if (!active[j]) continue;
      for (int k : aspects) {
        int32_t code = 0;
        if (IsAspectWithinOrb(k, code, orbs[j], radixLongitude, running[j]))
          RecordAspectHit(engine, table[static_cast<size_t>(i)], table[static_cast<size_t>(j)], 1, chart, t, code, 0);
      }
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

std::string TTransitList::DisplayLine(const TEvent& e, bool& repeat, bool& exact) const
{
  const TEventSettings& s = Settings();
  std::string line = MakeMarkupTag(2, DatumStr(4, DayOf(e.Time)));
  if (e.State == esExactMoon || e.State == esExactTwoSamples) {
    line += "\t" + MakeMarkupTag(1, FormatClockTime(e.Pos1).substr(0, 5)) + "\t";
  } else if (e.State == esSpan) {
    const auto& span = static_cast<const TEventSpan&>(e);
    line += " - \t" + MakeMarkupTag(2, DatumStr(4, span.LastDay)) + "  \t";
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
      line += "\t exakt " + DatumStr(2, DayOf(span.Exact1));
      if (span.Exact2 != 0) line += ",\t " + DatumStr(2, DayOf(span.Exact2));
      if (span.Exact3 != 0) line += ",\t " + DatumStr(2, DayOf(span.Exact3));
    } else {
      line += "\t";
    }
  }
  if (s.TransitPositions)
    line += "    \t" + std::string(1, Byte(kMarkupPoint)) + Byte(e.Point2) + ":\t" +
            MakeMarkupTag(3, FormatAngle(1, 73765, e.Pos2));
  return line;
}

void TTransitList::Finish(TEventListEngine& engine)
{
  TObjectList& list = engine.Result(ltTransit);
  const TListState& state = engine.State(ltTransit);
  const bool finished = state.Finished();
  const double orb = Settings().TransitOrb;

  // The sort keys as numbers: class, points, code and time to 1/100 day
  // order exactly as their fixed-width texts would.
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
  auto centi = [](double t) { return static_cast<int64_t>(std::llround(t * 100)); };
  auto groupLine = [&](TEvent* e) -> TLine {
    if (e->State == esExactMoon || e->State == esExactTwoSamples) return {e, '4', 0, 0, 0};
    if (e->Point2 == 2) return {e, '1', e->Point1, e->Code, centi(e->Time)};
    return {e, '3', e->Point1 * 256 + e->Point2, e->Code, centi(e->Time)};
  };
  std::vector<TEvent*> objects;
  objects.reserve(static_cast<size_t>(list.GetCount()));
  for (int i = 0; i < list.GetCount(); ++i)
    if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) objects.push_back(e);
  // The lines are rebuilt below; the list keeps no line of its own meanwhile.
  list.Clear();

  // The lines of the last pass are still in group order; only the samples
  // recorded since then are sorted and merged in. A list changed otherwise
  // is sorted whole.
  const bool incremental = listed_.size() <= objects.size() &&
                           std::equal(listed_.begin(), listed_.end(), objects.begin());
  std::vector<TLine> fresh;
  fresh.reserve(objects.size() - (incremental ? listed_.size() : 0));
  for (size_t i = incremental ? listed_.size() : 0; i < objects.size(); ++i) fresh.push_back(groupLine(objects[i]));
  std::stable_sort(fresh.begin(), fresh.end());
  std::vector<TLine> lines;
  lines.reserve(objects.size());
  if (incremental) {
    std::vector<TLine> old;
    old.reserve(grouped_.size());
    for (TEvent* e : grouped_) old.push_back(groupLine(e));
    std::merge(old.begin(), old.end(), fresh.begin(), fresh.end(), std::back_inserter(lines));
  } else {
    lines = std::move(fresh);
  }

  auto same = [](const TEvent& a, const TEvent& b) {
    return a.Point1 == b.Point1 && a.Code == b.Code && a.Point2 == b.Point2;
  };
  std::vector<TLine> out;
  out.reserve(lines.size());
  const size_t n = lines.size();
  size_t c = 0;
  while (c < n) {
    TEvent* b = lines[c].Event;
    const char kb = lines[c].Class;
    TEvent* e = c + 1 < n ? lines[c + 1].Event : nullptr;
    const char ke = e ? lines[c + 1].Class : 0;
    if (kb == '1' && ke == '1') {
      if (same(*b, *e) && e->Time - b->Time < 1.1) {
        double time = 0, pos2 = 0;
        if (RefinedPass(engine, *b, *e, time, pos2)) {
          b->Time = time;
          b->Pos1 = UtHourOf(time);
          b->Pos2 = pos2;
          b->State = esExactMoon;
          shown_.erase(b);
          Free(e);
          out.push_back({b, 0, 0, 0, 0});
          c += 2;
        } else {
          Free(b);
          c += 1;
        }
      } else {
        out.push_back({b, 0, 0, 0, 0});
        c += 1;
      }
      continue;
    }
    if (kb == '3' && ke == '3' && same(*b, *e)) {
      // The run of consecutive samples of this transit.
      size_t g = c;
      while (g + 1 < n && lines[g + 1].Class == '3' && same(*b, *lines[g + 1].Event)) {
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
            out.push_back({k, 0, 0, 0, 0});
      };
      if (kept.size() == 1) {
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
      out.push_back({b, 0, 0, 0, 0});
    }
    c += 1;
  }

  grouped_.clear();
  grouped_.reserve(out.size());
  for (const TLine& l : out)
    if (groupLine(l.Event).Class != '4') grouped_.push_back(l.Event);
  for (const TLine& l : out)
    if (groupLine(l.Event).Class == '4') grouped_.push_back(l.Event);

  // Exact lines and spans in time order, the raw samples after them.
  std::vector<TLine> shown, raw;
  shown.reserve(out.size());
  raw.reserve(out.size());
  for (const TLine& l : out) {
    TEvent* e = l.Event;
    if (e->State != esRaw)
      shown.push_back({e, '1', centi(e->Time), e->Point1 * 256 + e->Point2, e->Code});
    else
      raw.push_back({e, '2', 0, 0, 0});
  }
  std::stable_sort(shown.begin(), shown.end());
  out = std::move(shown);
  out.insert(out.end(), raw.begin(), raw.end());
  listed_.clear();
  listed_.reserve(out.size());
  for (const TLine& l : out) listed_.push_back(l.Event);

  // A display line is made again only when its event changed.
  bool repeat = false, exact = false;
  std::vector<const std::string*> texts(out.size());
  static const std::string rawText = "2";
  for (size_t i = 0; i < out.size(); ++i) {
    TEvent* e = out[i].Event;
    if (e->State == esRaw) {
      texts[i] = &rawText;
      continue;
    }
    auto* span = e->IsSpan() ? static_cast<TEventSpan*>(e) : nullptr;
    auto cached = shown_.find(e);
    if (cached == shown_.end() || (span && span->Changed)) {
      TShownLine& s = shown_[e];
      s.Repeat = s.Exact = false;
      s.Text = DisplayLine(*e, s.Repeat, s.Exact);
      if (span) span->Changed = 0;
      cached = shown_.find(e);
    }
    repeat = repeat || cached->second.Repeat;
    exact = exact || cached->second.Exact;
    texts[i] = &cached->second.Text;
  }

  const std::string zero(1, '\0');
  std::string heading = MakeMarkupTag(kPieceRepeatLine, zero) + MakeLineTag('R', 0, 80) + "Datum" +
                        MakeMarkupTag(kPieceSpan, "\x01") + "\tTransit" + MakeMarkupTag(kPieceSpan, "\x02") + "\t" +
                        (repeat ? "Wdh." : "") + "\t" + (exact ? "Exakt" : "");
  if (Settings().TransitPositions) heading += "\tPosition" + MakeMarkupTag(kPieceSpan, "\x01") + "\t";
  heading += "\t\t" + MakeLineTag('L', 0, 80);
  const double shownEnd = state.LastDay();
  const std::string period = MakeMarkupTag(kPieceHeader, zero) + MakeMarkupTag(2, DatumStr(4, state.Start)) +
                             "  -  " + MakeMarkupTag(2, DatumStr(4, shownEnd)) + MakeMarkupTag(kPieceSpan, "\n") +
                             "\t";
  list.Add(period);
  list.Add(heading);
  for (size_t i = 0; i < out.size(); ++i) list.AddObject(*texts[i], out[i].Event);
  engine.PeriodText = DatumStr(4, state.Start) + "  -  " + DatumStr(4, shownEnd);
}
