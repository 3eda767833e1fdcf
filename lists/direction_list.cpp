/*
 * Finds the moments at which a directed or progressed chart forms aspects to the radix, and turns
 * them into list rows. Prepare builds the moving chart and derives the aspects, the step and a
 * window per point. Next samples that chart at each moment the engine passes in, and Step adds a
 * raw event for every aspect inside its window. Finish takes the events back out of the result,
 * merges neighbouring samples into exact moments and writes all rows anew, so it can run
 * repeatedly during one run. Prepare must come first, because the others work on the chart,
 * windows and longitudes it leaves behind.
 */
#include "lists/direction_list.h"

#include "calc/aspects.h"
#include "calc/calculation_kinds.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/directions.h"
#include "calc/kinds/kind_factory.h"
#include "calc/kinds/transits.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "formula/sensitive_points.h"

#include <algorithm>
#include <cmath>

namespace {

TEventSettings& Settings() { return Parameter()->Main.Events; }
TFileListSettings& Shared() { return Parameter()->Main.FileList; }
TEntryDefaults& Keys() { return Parameter()->Main.Entry; }

// A position outside the selection, negative ones included, counts as not selected, so callers may
// pass positions unchecked.
bool InSet(const TPlanetSelection& set, int position)
{
  return position >= 0 && static_cast<size_t>(position) < set.size() && set[static_cast<size_t>(position)] != 0;
}

// Events carry point codes, while charts and selections are indexed by list position; this leads
// from the first to the second. Without parameters the code itself serves as the position.
int PositionOf(int code) { return Parameter() ? Parameter()->PlanetListPosition(static_cast<PointCode>(code)) : code; }

char Byte(int v) { return static_cast<char>(static_cast<uint8_t>(v)); }

// Julian days begin at noon, so a civil day begins at .5. For 2451545.2 the floor of 2451544.7 is
// 2451544, and the result is 2451544.5, the midnight before.
double DayOf(double t) { return std::floor(t - 0.5) + 0.5; }

bool IsSensitive(int code) { return code >= kFirstSensitiveCode && code < kFirstSensitiveCode + kMaxSensitivePoints; }

// The stored kinds whose charts move every longitude by one arc, so that a
// sensitive point can be directed like any other point.
bool MovesByOneArc(int stored) { return stored == 5 || stored == 9 || stored == 11 || stored == 22 || stored == 23; }

// Each pair is {box kind, stored kind}. Both number ranges overlap without agreeing (box 6 is
// stored 7, stored 6 is box 1), so a value must be converted before it crosses over. The stored
// side has to match kStored in RepairDirectionSettings.
constexpr std::pair<int, int> kKindPairs[] = {{1, 6},  {2, 5},   {3, 11},  {4, 9},   {6, 7},   {9, 14}, {10, 21},
                                              {11, 22}, {12, 23}, {16, 33}, {17, 34}, {18, 35}, {19, 36}};

// The chart is marked as stored before it is destroyed, so that it goes without the save question.
// An empty pointer passes through the same two calls.
void Drop(std::unique_ptr<THorBasis>& h)
{
  THorBasis0::SetStoredSafe(h.get(), 1);
  h.reset();
}

}  // namespace

void RepairDirectionSettings()
{
  TEventSettings& s = Settings();
  // Only the sum is tested, so a period that lies wholly on one side of today survives: -10 before
  // and 20 after runs from ten to twenty days ahead. A negative sum would put the end before the
  // start, and then both values are replaced.
  if (s.DirectionDaysBefore + s.DirectionDaysAfter < 0) {
    s.DirectionDaysBefore = 5;
    s.DirectionDaysAfter = 730;
  }
  static constexpr int kStored[] = {5, 6, 7, 9, 11, 14, 21, 22, 23, 33, 34, 35, 36};
  // An unknown kind becomes 6, which the box shows as 1, the same kind that ToBoxDirectionKind
  // falls back to.
  if (std::find(std::begin(kStored), std::end(kStored), s.Direction) == std::end(kStored)) s.Direction = 6;
  // 0 is forward only, 1 converse only, 2 both; Next and the setting text rely on this range.
  if (Shared().DirectionSense >= 3) Shared().DirectionSense = 0;
}

int ToBoxDirectionKind(int storedKind)
{
  for (const auto& [box, stored] : kKindPairs)
    if (stored == storedKind) return box;
  return bkSecondary;
}

int ToStoredDirectionKind(int boxKind)
{
  for (const auto& [box, stored] : kKindPairs)
    if (box == boxKind) return stored;
  return -1;
}

TDirectionList::TDirectionList() = default;

TDirectionList::~TDirectionList() { FreeCharts(); }

// The sensitive points go together with the charts because each holds a pointer to the radix it
// was evaluated on. The radix belongs to the engine and is only forgotten here, not destroyed.
void TDirectionList::FreeCharts()
{
  Drop(chart_);
  sensitive_.clear();
  radix_ = nullptr;
}

void TDirectionList::Reset() { FreeCharts(); }

// The repair comes first, so the engine never receives a period with a negative length from stored
// settings.
void TDirectionList::Period(int& before, int& after) const
{
  RepairDirectionSettings();
  before = Settings().DirectionDaysBefore;
  after = Settings().DirectionDaysAfter;
}

// Rebuilds everything a run needs from the settings and the engine's radix. The order matters: the
// step depends on the orb, the windows depend on both, and the sensitive points need the radix.
void TDirectionList::Prepare(TEventListEngine& engine)
{
  RepairDirectionSettings();
  TListState& state = engine.State(ltDirection);
  FreeCharts();
  radixAspects_.clear();
  THorBasis* radix = engine.Radix.get();
  const TEventSettings& s = Settings();
  storedKind_ = s.Direction;
  // Kinds 22 and 23 run on the chart class of kind 9. storedKind_ keeps the real kind, because the
  // step, the sensitive points and the setting text still ask for it.
  const int chartKind = storedKind_ == 22 || storedKind_ == 23 ? 9 : storedKind_;
  // A radix without its birth time or place, and a kind no class builds,
  // list nothing.
  if (!radix || !radix->IsTimeKnown() || !radix->IsPlaceKnown() || !(chart_ = MakeHoroscope(chartKind))) {
    // The whole period counts as reached. chart_ is null on each way into this branch, so Next
    // would return without sampling.
    state.Reached = state.End;
    return;
  }
  radix_ = radix;
  radix->ApplyPointSelection(s.DirectionRadix);
  CAspekte* set = GlobalAspectSet();
  if (set) {
    set->CalcAspectMatrix(radix, nullptr, agRadix);
    // The set as its file holds it: another list may have changed orbs.
    if (!set->CurrentSetName.empty()) set->LoadAspektSet(set->CurrentSetName, kIniRead);
    // A pair matters if each of its points is selected on at least one side, radix or running,
    // since DisplayLine looks up one point from each.
    auto inSets = [&](int p) { return InSet(s.DirectionRadix, p) || InSet(s.DirectionRunning, p); };
    for (int i = 1; i < 39; ++i)
      for (int j = i + 1; j < 40; ++j)
        if (inSets(i) && inSets(j))
          if (const int32_t code = set->GetAspectCode(i, j)) {
            // Stored in both orders, because the lookup in DisplayLine puts the radix point first,
            // whichever position is smaller. A point paired with itself has no entry, so its
            // direction to its own radix place never shows a repeated aspect.
            radixAspects_[{i, j}] = code;
            radixAspects_[{j, i}] = code;
          }
  }

  chart_->TakeOverBase(*radix);
  chart_->ApplyPointSelection(s.DirectionRunning);
  chart_->SetUtHour(0);
  const TEntryDefaults& keys = Keys();
  TDirectionSetting setting;
  setting.Kind = chartKind;
  setting.KeySolarArc = keys.SolarArcKey;
  setting.KeyPrimary = keys.PrimaryKey;
  // The chart gets the size of the key only. The sense of movement comes from SetDirection before
  // each sample, and a negative key would mix the two.
  setting.DegreesPerYear = std::fabs(keys.DegreeDirectionKey);
  setting.KeyLunarArc = keys.LunarArcKey;
  setting.KeyTertiary = keys.TertiaryKey;
  setting.MultiVariant = keys.MultiKey;
  setting.MultiFormula = keys.MultiStart;
  setting.Direction = 1;
  chart_->TakeDirectionSetting(setting, false);
  if (auto* multi = dynamic_cast<THorMulti*>(chart_.get())) {
    multi->SetKey(keys.MultiKey);
    if (keys.MultiKey == 3) multi->SetStartFormula(keys.MultiStart);
  }
  kindTitle_ = chart_->GetFullKindTitle(-1);

  // The aspects with an orb; the list gives each the same orb.
  aspects_.clear();
  // The orb is halved when the set has aspects closer together than 9. Step and windows are both
  // computed from it, so it has to be settled before them.
  orb_ = 1.5;
  if (set) {
    if (set->GetMinAspectSpacing() < 9) orb_ = 0.75;
    for (int k = 1; k <= set->Count(); ++k)
      if (const CAspekt* a = set->Aspect(k); a && a->Orb != 0 && a->Kind != akSpecial2 && a->Kind != akSpecial3)
        aspects_.push_back(k);
    set->CurrentGroup = 0;
  }

  const double d = orb_;
  const auto& table = Parameter()->PlanetTable;
  const double sunMotion = std::fabs(TypicalDailyMotion(1));
  // Steps are in days, stated for an orb of 1.5 and scaled to the actual one: kind 5 gets 365 days
  // at 1.5 and 182.5 at 0.75. A longer step risks catching an aspect only once, and Finish needs a
  // sample on either side of exactness.
  double step = d * 200 / 1.5;
  switch (storedKind_) {
  case 5: step = d * 365 / 1.5; break;
  case 6: step = d * 200 / 1.5; break;
  case 7: case 33: case 34: case 35: case 36: step = d * 365 / 1.5; break;
  case 9: case 22: case 23: {
    // The chart moves at the stored key (Naibod and the light-axis arc
    // store their fixed keys there).
    const double rate = std::fabs(keys.DegreeDirectionKey);
    // The faster the key, the shorter the step: at orb 1.5 a key of 1 gives 1095 days and a key of
    // 2 gives 547. A key of 0 is treated as 1 to avoid dividing by zero.
    step = std::trunc(1095 / (rate > 0 ? rate : 1)) * d / 1.5;
    break;
  }
  case 11: step = d * 29.2 / 1.5; break;
  case 14: step = d * (keys.MultiKey == 1 ? 20 : 5) / 1.5; break;
  case 21: step = d * 50 / 1.5; break;
  default: break;
  }
  // A key above 1095 truncates to a step of 0, with which the engine would sample the same moment
  // for ever; one day is the least.
  state.Step = std::max(step, 1.0);
  for (int j = 0; j < 40; ++j) {
    // Step passes orb_ - 1 plus this window to the aspect test. At orb 1.5 the general window is 3
    // / 1.5 + 1.01 = 3.01, which makes 3.51 in all; at 0.75 it is 5.01, which makes 4.76.
    double w = 3 / d + 1.01;
    if (storedKind_ == 5 || storedKind_ == 11) w = sunMotion / d + 1.01;
    // A day of motion stands for a year of life, so the step in years times the daily motion is
    // the way covered per step. A point moving 13.2 degrees a day, with a step of 200 and orb 1.5,
    // gets 13.2 / 1.5 * 0.5476 + 1.01, about 5.83.
    if (storedKind_ == 6) w = std::fabs(TypicalDailyMotion(table[static_cast<size_t>(j)])) / d * (state.Step / 365.25) + 1.01;
    // Zero also marks a point that is not directed; Step skips it by this value and does not ask
    // the selection again.
    window_[static_cast<size_t>(j)] = j > 0 && InSet(s.DirectionRunning, j) ? w : 0;
  }

  // The selected sensitive points, at most twenty.
  sensRadix_ = Shared().DirectSensitiveRadix;
  // Without a common arc for all longitudes a radix value cannot simply be shifted, so for other
  // kinds the wish to direct sensitive points is ignored.
  sensDirected_ = Shared().DirectSensitiveRunning && MovesByOneArc(storedKind_);
  if (sensRadix_ || sensDirected_) {
    TSensitivePunkteListe list;
    // A failure to read the selected points does not stop the list; it goes on with what the
    // object holds.
    try {
      list.LoadSelectedPoints();
    } catch (const EInOutError&) {
    }
    sensitive_ = list.TakePoints();
    // radixSens_ and directedSens_ have room for exactly this many values, and the loops index
    // them by the size of sensitive_. The codes then end at 157 and fit the byte an event keeps
    // for a point.
    if (sensitive_.size() > kMaxSensitivePoints) sensitive_.resize(kMaxSensitivePoints);
    for (size_t i = 0; i < sensitive_.size(); ++i) {
      sensitive_[i]->Horoscope = radix;
      radixSens_[i] = sensitive_[i]->Evaluate();
    }
  }
  settingText_.clear();
}

// 255 is -1 held in an unsigned byte. A chart not derived from THorErgBasis has no direction to
// set and is left as it is.
void TDirectionList::SetDirection(uint8_t direction)
{
  if (auto* derived = dynamic_cast<THorErgBasis*>(chart_.get())) derived->SetDirection(direction == 255 ? -1 : 1);
}

void TDirectionList::MoveChart(double t)
{
  // Through the day before, so that a changed direction alone recomputes.
  chart_->GetTime().SetJulianDay(t - 1);
  chart_->GetTime().SetJulianDay(t);
}

// Shifts the radix longitudes of the sensitive points by the arc of the chart's present moment. A
// result of -1 means there is no position, either because the chart has no arc or because the
// radix value was already negative; Step passes over such points.
void TDirectionList::DirectSensitive()
{
  auto* arc = dynamic_cast<THorGradDirBasis*>(chart_.get());
  chart_->PlanetLongitude(1);  // the arc belongs to the computed moment
  for (size_t i = 0; i < sensitive_.size(); ++i)
    directedSens_[i] = arc && radixSens_[i] >= 0 ? arc->DirectLongitude(radixSens_[i]) : -1;
}

// For a sensitive point on side 1 the answer is the value of the last DirectSensitive call, not
// one computed now, so that call must follow each change of the chart's moment.
double TDirectionList::EventPointPosition(int code, int side) const
{
  if (IsSensitive(code)) {
    const size_t i = static_cast<size_t>(code - kFirstSensitiveCode);
    if (i >= sensitive_.size()) return 0;
    return side == 0 ? radixSens_[i] : directedSens_[i];
  }
  THorBasis* h = side == 0 ? radix_ : chart_.get();
  return h ? h->PlanetLongitude(PositionOf(code)) : 0;
}

// One hit can carry several aspect flags at once. Each special flag becomes an event of its own
// and the remaining bits share one more, because Finish pairs samples by equal Code and a mixed
// code could miss its partner. The result list holds the new events.
void TDirectionList::Add(TEventListEngine& engine, int code1, int code2, uint8_t direction, double t, int32_t flags)
{
  auto add = [&](int32_t code) {
    auto* e = new TEvent;
    e->Time = t;
    e->Code = code;
    e->Point1 = static_cast<uint8_t>(code1);
    e->Point2 = static_cast<uint8_t>(code2);
    e->Direction = direction;
    e->ChartKind = direction == 255 ? 2 : 1;
    // Both positions belong to the sampled moment. Finish works out the exact moment from the
    // positions of two such samples.
    e->Pos1 = EventPointPosition(code1, 0);
    e->Pos2 = EventPointPosition(code2, 1);
    engine.Result(ltDirection).AddObject("2", e);
  };
  if (flags & acMirror) add(acMirror);
  if (flags & acSpecial2) add(acSpecial2);
  if (flags & acSpecial3) add(acSpecial3);
  if (const int32_t rest = flags & ~(acMirror | acSpecial2 | acSpecial3)) add(rest);
}

void TDirectionList::Next(TEventListEngine& engine, double t)
{
  if (!chart_) return;
  switch (Shared().DirectionSense) {
  case 1: Step(engine, t, 255); break;
  // Both senses are sampled at the same moment, which gives two independent series of events;
  // Finish keeps them apart by Direction.
  case 2:
    Step(engine, t, 1);
    Step(engine, t, 255);
    break;
  default: Step(engine, t, 1); break;
  }
}

// Takes one sample in one direction. The direction is set before the chart is moved, since the
// recomputation that the move brings about has to use it.
void TDirectionList::Step(TEventListEngine& engine, double t, uint8_t direction)
{
  const TEventSettings& s = Settings();
  SetDirection(direction);
  MoveChart(t);
  const auto& table = Parameter()->PlanetTable;
  const double base = orb_ - 1;
  // The directed longitudes are read once per sample, because the loops below compare each of them
  // with many radix points.
  double directed[40] = {};
  for (int j = 1; j < 40; ++j)
    if (InSet(s.DirectionRunning, j)) directed[j] = chart_->PlanetLongitude(j);
  auto test = [&](double radixLongitude, double directedLongitude, double window, int code1, int code2) {
    for (int k : aspects_) {
      int32_t code = 0;
      if (IsAspectWithinOrb(k, code, base + window, radixLongitude, directedLongitude))
        Add(engine, code1, code2, direction, t, code);
    }
  };
  for (int i = 1; i < 40; ++i) {
    if (!InSet(s.DirectionRadix, i)) continue;
    const double r = radix_->PlanetLongitude(i);
    for (int j = 1; j < 40; ++j)
      if (window_[static_cast<size_t>(j)] > 0)
        test(r, directed[j], window_[static_cast<size_t>(j)], table[static_cast<size_t>(i)], table[static_cast<size_t>(j)]);
  }
  if (sensitive_.empty()) return;
  // A directed sensitive point moves like every point of the chart.
  double sensWindow = 0;
  // Sensitive points have no window of their own, so they take the widest one among the directed
  // points.
  for (double w : window_) sensWindow = std::max(sensWindow, w);
  // This must precede the tests: they read directedSens_, and so does Add when it records the
  // position of a hit.
  if (sensDirected_) DirectSensitive();
  for (size_t i = 0; i < sensitive_.size(); ++i) {
    const int sens = kFirstSensitiveCode + static_cast<int>(i);
    if (sensRadix_ && radixSens_[i] >= 0)
      for (int j = 1; j < 40; ++j)
        if (window_[static_cast<size_t>(j)] > 0)
          test(radixSens_[i], directed[j], window_[static_cast<size_t>(j)], sens, table[static_cast<size_t>(j)]);
    if (!sensDirected_ || directedSens_[i] < 0) continue;
    for (int r = 1; r < 40; ++r)
      if (InSet(s.DirectionRadix, r)) test(radix_->PlanetLongitude(r), directedSens_[i], sensWindow, table[static_cast<size_t>(r)], sens);
    if (sensRadix_)
      for (size_t r = 0; r < sensitive_.size(); ++r)
        if (radixSens_[r] >= 0)
          test(radixSens_[r], directedSens_[i], sensWindow, kFirstSensitiveCode + static_cast<int>(r), sens);
  }
}

std::string TDirectionList::PointText(int code) const
{
  if (IsSensitive(code)) {
    const size_t i = static_cast<size_t>(code - kFirstSensitiveCode);
    return i < sensitive_.size() ? sensitive_[i]->GetName().substr(0, 10) : std::string();
  }
  return std::string(1, Byte(kMarkupPoint)) + Byte(code);
}

// Builds one tab-separated row: age if the radix allows it, date, directed point with kind,
// aspect, radix point and position. repeat is only ever set to true here, so after all rows it
// tells whether any of them needs the repeat column.
std::string TDirectionList::DisplayLine(const TEvent& e, bool& repeat) const
{
  std::string line;
  if (radix_ && radix_->AllowsAge()) line += AgeText(radix_->AgeInYears(e.Time)) + " \t";
  line += MakeMarkupTag(2, DatumStr(4, DayOf(e.Time))) + " \t\t";
  std::string kind;
  // The sign appears as soon as converse directions can occur; a list that is forward only does
  // without it.
  if (Shared().DirectionSense != 0) kind = e.ChartKind == 2 ? "-" : "+";
  line += PointText(e.Point2) + MakeMarkupTag(9, " " + kind + kindTitle_) + "\t";
  line += std::string(1, Byte(kMarkupAspect)) + Byte(GetAspectSymbol(e.Code)) + "\t";
  line += PointText(e.Point1);
  line += " \t" + FormatZodiacPos(1, 1, e.Pos2);
  const auto found = radixAspects_.find({PositionOf(e.Point1), PositionOf(e.Point2)});
  if (!IsSensitive(e.Point1) && !IsSensitive(e.Point2) && found != radixAspects_.end()) {
    line += ", \tW" + std::string(1, Byte(kMarkupAspect)) + Byte(GetAspectSymbol(found->second));
    repeat = true;
  } else {
    line += "\t";
  }
  return line;
}

// Works on its own earlier output as well as on new samples. Rows without an event, such as the
// headings, are dropped and written again; events already exact are taken over unchanged; raw ones
// are paired or kept for a later call.
void TDirectionList::Finish(TEventListEngine& engine)
{
  TObjectList& list = engine.Result(ltDirection);
  const TListState& state = engine.State(ltDirection);
  const bool finished = state.Finished();

  struct TLine {
    TEvent* Event;
    char Class;
    int64_t A, B, C, D;
    bool operator<(const TLine& o) const
    {
      if (Class != o.Class) return Class < o.Class;
      if (A != o.A) return A < o.A;
      if (B != o.B) return B < o.B;
      if (C != o.C) return C < o.C;
      return D < o.D;
    }
  };
  auto centi = [](double t) { return static_cast<int64_t>(std::llround(t * 100)); };
  std::vector<TLine> lines;
  for (int i = 0; i < list.GetCount(); ++i)
    if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) {
      // Settled events get the higher class and sort behind the raw samples, so the pairing below
      // does not touch them.
      if (e->State != esRaw && e->State != esSpan)
        lines.push_back({e, '4', 0, 0, 0, 0});
      else
        // Forward (" 1") sorts before converse ("-1").
        lines.push_back({e, '2', e->Point1 * 256 + e->Point2, e->Code, e->Direction == 255 ? 1 : 0, centi(e->Time)});
    }
  // Only the rows go here. The events live on through the pointers in lines, so from now on each
  // must be deleted or put back into the list.
  list.Clear();
  std::stable_sort(lines.begin(), lines.end());

  // Two samples of one aspect within two steps give its exact moment; a
  // sample without a partner on the far side of exactness goes.
  std::vector<TEvent*> kept;
  kept.reserve(lines.size());
  const size_t n = lines.size();
  size_t c = 0;
  while (c < n) {
    TEvent* b = lines[c].Event;
    if (!b) {
      ++c;
      continue;
    }
    TEvent* e = c + 1 < n ? lines[c + 1].Event : nullptr;
    if (lines[c].Class == '2' && e && lines[c + 1].Class == '2') {
      if (e->Point1 != b->Point1 || e->Direction != b->Direction) {
        kept.push_back(b);
        ++c;
        continue;
      }
      if (e->Code == b->Code && e->Point2 == b->Point2) {
        double f = 0;
        // Samples two steps or more apart do not belong to one passage: with a step of 200 days a
        // gap of 200 can merge, a gap of 400 cannot. ExactFraction also has to find exactness
        // between the two.
        if (2 * state.Step > std::fabs(b->Time - e->Time) && ExactFraction(b->Code, b->Pos1, e->Pos1, b->Pos2, e->Pos2, f)) {
          // Linear interpolation between the samples: times 1000 and 1200 with f = 0.25 give 1050.
          b->Time += (e->Time - b->Time) * f;
          b->State = esExactDirection;
          // The chart still has the direction of the last sample, which may be the opposite one.
          // It is not set back afterwards, since Step sets it before each sample.
          SetDirection(b->Direction);
          const double saved = chart_ ? chart_->GetTime().GetJulianDay() : 0;
          // The directed position is read again at the exact moment, and then the chart returns to
          // its sampled time. The sensitive longitudes are a separate table and have to follow
          // both moves.
          if (chart_) {
            chart_->GetTime().SetJulianDay(b->Time);
            if (IsSensitive(b->Point2)) DirectSensitive();
            b->Pos2 = EventPointPosition(b->Point2, 1);
            chart_->GetTime().SetJulianDay(saved);
            if (IsSensitive(b->Point2)) DirectSensitive();
          }
          delete e;
          lines[c + 1].Event = nullptr;
          // The last step samples beyond the period, which ends with its
          // last day.
          if (b->Time >= state.End)
            delete b;
          else
            kept.push_back(b);
          c += 2;
        } else {
          // Only the earlier sample goes; the later one is tried next against its own successor.
          // With exactness between the third and fourth sample, the first two are dropped one by
          // one and the last two merge.
          delete b;
          ++c;
        }
        continue;
      }
      kept.push_back(b);
      ++c;
      continue;
    }
    // During a run the last raw sample may still find its partner in a coming step. Once the
    // period is finished none can come.
    if (lines[c].Class == '2' && finished) {
      delete b;
    } else {
      kept.push_back(b);
    }
    ++c;
  }

  std::vector<TLine> shown, raw;
  for (TEvent* e : kept) {
    if (e->State != esRaw)
      shown.push_back({e, '1', centi(e->Time), e->Point1 * 256 + e->Point2, e->Code, 0});
    else
      raw.push_back({e, '2', 0, 0, 0, 0});
  }
  std::stable_sort(shown.begin(), shown.end());

  bool repeat = false;
  std::vector<std::string> texts;
  texts.reserve(shown.size());
  // The rows are made before the heading, which needs to know whether a repeated aspect occurred
  // in any of them.
  for (const TLine& l : shown) texts.push_back(DisplayLine(*l.Event, repeat));

  // One zero byte, given with its length: a literal "\0" would turn into an empty string.
  const std::string zero(1, '\0');
  const bool ages = radix_ && radix_->AllowsAge();
  const std::string heading = MakeMarkupTag(kPieceRepeatLine, zero) + MakeLineTag('R', 0, 80) +
                              (ages ? "Alter \t" : "") + "Datum" + MakeMarkupTag(kPieceSpan, "\x01") + "\tDirektion" +
                              MakeMarkupTag(kPieceSpan, "\x02") + "\tPos.\t" + (repeat ? "Wdh.\t" : "") + "\t\t" +
                              MakeLineTag('L', 0, 80);
  const double shownEnd = state.LastDay();
  const std::string period = MakeMarkupTag(kPieceHeader, zero) + MakeMarkupTag(2, DatumStr(4, state.Start)) +
                             "  -  " + MakeMarkupTag(2, DatumStr(4, shownEnd)) + MakeMarkupTag(kPieceSpan, "\n") +
                             "\t";
  const TEntryDefaults& keys = Keys();
  TDirectionSetting setting;
  // Unlike the setting given to the chart, this one is for the text: it names the stored kind,
  // keeps the sign of the key and describes the sense as 1, -1 or 0 for both.
  setting.Kind = storedKind_;
  setting.KeySolarArc = keys.SolarArcKey;
  setting.KeyPrimary = keys.PrimaryKey;
  setting.DegreesPerYear = keys.DegreeDirectionKey;
  const uint8_t sense = Shared().DirectionSense;
  setting.Direction = sense == 0 ? 1 : sense == 1 ? -1 : 0;
  setting.KeyLunarArc = keys.LunarArcKey;
  setting.KeyTertiary = keys.TertiaryKey;
  setting.MultiVariant = keys.MultiKey;
  setting.MultiFormula = keys.MultiStart;
  settingText_ = FormatDirectionSetting(setting);
  list.Add(settingText_ + MakeMarkupTag(kPieceSpan, "\n") + "\t");
  list.Add(period);
  list.Add(heading);
  for (size_t i = 0; i < shown.size(); ++i) list.AddObject(texts[i], shown[i].Event);
  // Samples still waiting for a partner go back behind the visible events, where the next call
  // finds them again.
  for (const TLine& l : raw) list.AddObject("2", l.Event);
  engine.PeriodText = DatumStr(4, state.Start) + "  -  " + DatumStr(4, shownEnd) + "\t" + settingText_;
}
