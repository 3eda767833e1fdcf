/*
 * Lists the moments at which a rhythm point, which takes the same set time to cross each house,
 * meets cusps, planets, group points and aspect places. TRhythmList is driven step by step:
 * Prepare sets the step length, Next creates a TRhythmusListe on first use and extends it up to a
 * date, and Finish puts the headings on top. TRhythmusListe holds one pending event per source,
 * writes the nearest one and then advances only that source. Its positions run on past 360 or
 * below 0, while THorRhythmus supplies cusps and longitudes within one circle.
 */
#include "lists/rhythm_list.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/kind_factory.h"
#include "calc/kinds/returns.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/display_settings.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/string_lists.h"
#include "core/texts.h"
#include "lists/events.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Ends the loops in ComputeUntil and Next when set. Next clears it at the start of each step, so
// it has to be set while a step is running.
uint8_t RhythmStopFlag = 0;

TRhythmRunSettings& RhythmRunSettings()
{
  static TRhythmRunSettings settings;
  return settings;
}

namespace {

// Days per unit, indexed by unit - 1: year, month (a twelfth of the year), week, day, hour,
// minute, second.
constexpr double kUnitDays[] = {365.2425, 30.436875, 7, 1, 1.0 / 24, 1.0 / 1440, 1.0 / 86400};

// Folds x into lo..hi, both included. The second modulo is needed because C++ gives a negative
// remainder for x below lo: Wrap(0, 1, 12) has remainder -1, then 11, and returns 12; Wrap(13, 1,
// 12) returns 1.
int Wrap(int x, int lo, int hi)
{
  const int n = hi - lo + 1;
  return ((x - lo) % n + n) % n + lo;
}

std::string Byte2(int markup, int value)
{
  return std::string(1, static_cast<char>(markup)) + static_cast<char>(static_cast<uint8_t>(value));
}

// Null when there is no parameter object or it has no display state; Unit, Interval and Direction
// then fall back to their defaults.
TDisplaySettings* Display()
{
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  return state ? &state->Display : nullptr;
}

int Unit()
{
  const TDisplaySettings* d = Display();
  const int u = d ? d->RhythmUnit : 1;
  return u >= 1 && u <= 7 ? u : 1;
}

// Below 0.1 the default of 7 applies, which also keeps zero and negative lengths out of the time
// calculation; the sense of rotation comes from Direction alone.
double Interval()
{
  const TDisplaySettings* d = Display();
  const double v = d ? d->RhythmNumber : 7;
  return v < 0.1 ? 7 : v;
}

int Direction()
{
  const TDisplaySettings* d = Display();
  return d && d->RhythmSign < 0 ? -1 : 1;
}

// Sign rulers by sign 0..11 (point codes).
constexpr int kRuler[12] = {5, 4, 3, 2, 1, 3, 4, 10, 6, 7, 8, 9};
// Degrees by which a planet event is taken back before its house is looked
// up: far above the rounding of a position, far below any house.
constexpr double kCuspMargin = 1e-6;

}  // namespace

// Moves the earlier of two equal fractions by 1e-9, up below 0.5 and down from 0.5 on, so that the
// result stays within 0..1. Two points at 0.25 become 0.250000001 and 0.25, which gives them
// separate places along the house.
void SeparateEqualFractions(double* fractions, int count)
{
  for (int i = 1; i < count; ++i)
    for (int j = 0; j < i; ++j) {
      double& g = fractions[j];
      if (std::fabs(g - fractions[i]) < 1e-10) g += g >= 0.5 ? -1e-9 : 1e-9;
    }
}

// Returns 0 for a unit outside 1..7.
double RhythmUnitDays(int unit) { return unit >= 1 && unit <= 7 ? kUnitDays[unit - 1] : 0; }

std::string RhythmSettingsText()
{
  const double v = Interval();
  char text[32];
  // Uses as few decimals as the value needs, up to two: 7 gives "7", 2.5 gives "2.5". The
  // tolerance absorbs the binary rounding of the stored number.
  if (std::fabs(v - std::round(v)) < 1e-9)
    std::snprintf(text, sizeof text, "%.0f", v);
  else if (std::fabs(v * 10 - std::round(v * 10)) < 1e-9)
    std::snprintf(text, sizeof text, "%.1f", v);
  else
    std::snprintf(text, sizeof text, "%.2f", v);
  const int unit = Unit();
  // Two runs of seven names follow each other in the resources: 332..338 for a length of exactly
  // 1, 339..345 for other lengths.
  const std::string name = GetStringFromRes(static_cast<uint16_t>((v == 1 ? 331 : 338) + unit));
  return std::string(text) + " " + name + (Direction() < 0 ? " R" : " L");
}

// ---------------------------------------------------------------------------

THorRhythmus::THorRhythmus(THorBasis& source, int kind, int solarNumber) : kind_(kind)
{
  // A solar number beyond 1 in size asks for a solar horoscope even if the kind is another one.
  const bool solar = kind == 1 || std::abs(solarNumber) > 1;
  const int wanted = solar ? hkSolar : source.GetKind();
  CreateHoroscope(hor_, wanted);
  if (!hor_) CreateHoroscope(hor_, hkRadix);
  // Assign is used only between horoscopes of the same kind; a different kind takes over just the
  // base and then gets its own solar number below.
  if (hor_->GetKind() == source.GetKind())
    hor_->Assign(source);
  else
    hor_->TakeOverBase(source);
  if (auto* s = dynamic_cast<THorSolar*>(hor_.get()))
    if (solarNumber != 0 && s->GetSolarNumber() != solarNumber) s->SetSolarNumber(solarNumber);
  hor_->Mundane = kind == 18 ? 1 : 0;
  hor_->SetStoredSafe(1);
}

THorRhythmus::~THorRhythmus()
{
  if (hor_) hor_->SetStoredSafe(1);
}

// Accepts house numbers outside 1..12, so callers may ask for house + 1 or house - 1 without a
// check. Kind 18 has equal houses of 30 degrees from 0: house 13 becomes 1 and gives 0, house 0
// becomes 12 and gives 330.
double THorRhythmus::Cusp(int house)
{
  house = Wrap(house, 1, 12);
  return kind_ == 18 ? (house - 1) * 30.0 : hor_->HouseCusp(house);
}

// The inverse of Cusp: for kind 18, 95 degrees gives floor(3.17) + 1 = 4. For the other kinds a
// house number outside 1..12 is replaced by 1, because callers use the result as an index.
int THorRhythmus::HouseOf(double x)
{
  if (kind_ == 18) return static_cast<int>(std::floor(Norm360(x) / 30)) + 1;
  hor_->HouseCusp(1);
  const int h = hor_->HouseOf(Norm360(x));
  return h >= 1 && h <= 12 ? h : 1;
}

double THorRhythmus::Position(int listPosition) { return hor_->PlanetLongitude(listPosition); }

// Switches the shared Mundane flag off for one query and puts it back; leaving it at 0 would turn
// later Position calls into ecliptic ones.
double THorRhythmus::EclipticPosition(int listPosition)
{
  const uint8_t m = hor_->Mundane;
  hor_->Mundane = 0;
  const double x = hor_->PlanetLongitude(listPosition);
  hor_->Mundane = m;
  return x;
}

// Returns a position that keeps its full rounds. For kind 18 the longitude is moved to the mundane
// circle: the rounds since the start cusp are counted on the ecliptic, the share of the current
// round on the mundane scale. With start house 1, one full round and a mundane place of 90, the
// result is 0 + (1 + 0.25) * 360 = 450.
double THorRhythmus::RhythmPosition(double jd, int direction)
{
  const double c = THorBasis0::RhythmLongitude(hor_.get(), direction, jd);
  if (kind_ != 18) return c;
  const int start = Wrap(Parameter() ? Parameter()->RhythmStartHouse : 1, 1, 12);
  // Read from the horoscope directly, since Cusp() would return the equal 30 degree division and c
  // is not measured on that scale.
  const double h = hor_->HouseCusp(start);
  const double d = std::floor((c - h) / 360);
  double obliquity = 0, ramc = 0, centuries = 0;
  hor_->GetObliquityAndRamc(obliquity, ramc, centuries);
  const double e = MundanePosition(Norm360(c), 0, hor_->GetOrt().GetLatitude(), ramc, centuries);
  const double cs = Cusp(start);
  const double f = (e - cs) / 360 + 1;
  return cs + (d + (f - std::floor(f))) * 360;
}

// ---------------------------------------------------------------------------

TRhythmusListe::TRhythmusListe(THorBasis& horoscope, TStringList& lines) : lines_(lines)
{
  const TRhythmRunSettings& run = RhythmRunSettings();
  hor_ = std::make_unique<THorRhythmus>(horoscope, run.Kind, run.SolarNumber);
  // The rhythm runs over the cusps of the horoscope, the mundane one too:
  // where there are none (beyond the polar circles, in a system that has
  // them elsewhere) every position would be taken from cusps at 0 Aries.
  if (!THorBasis0::HasRhythm(&hor_->Horoscope())) {
    // ReachedEnd is true from now on and ComputeUntil returns at once, so the members left unset
    // below are not used for listing.
    noRhythm_ = true;
    if (THorBasis0::HousesUndefinedHere(&hor_->Horoscope())) undefinedSystem_ = hor_->Horoscope().GetHouseSystem();
    return;
  }
  const TEventSettings& ev = Parameter()->Main.Events;
  // Asking for all phases switches the planet events on as well.
  planets_ = ev.PlanetEvents || ev.AllPhases;
  groups_ = ev.GroupDestinyPoints;
  aspects_ = ev.AspectEvents;
  allPhases_ = ev.AllPhases;
  direction_ = Direction();
  interval_ = Interval();
  unit_ = Unit();
  unitDays_ = RhythmUnitDays(unit_);
  startHouse_ = Wrap(Parameter()->RhythmStartHouse, 1, 12);

  const double today = TodayJD();
  startPos_ = hor_->RhythmPosition(today - ev.RhythmDaysBefore, direction_);
  endPos_ = hor_->RhythmPosition(today + ev.RhythmDaysAfter, direction_);

  static const int kHouseCodes[12] = {12, 59, 60, 41, 62, 63, 40, 65, 66, 13, 68, 69};
  for (int h = 1; h <= 12; ++h) houseNames_[static_cast<size_t>(h)] = PlanetShort(static_cast<PointCode>(kHouseCodes[h - 1])).substr(0, 3);

  THorBasis& h = hor_->Horoscope();
  const IHoroscopeSettings& hs = HoroscopeSettings();
  // Points 12 and 13 are requested whatever the defaults say: PlanetText lists them as aspect
  // partners even without a marker, though PlanetStep gives them no event of their own.
  for (int i = 1; i <= 39; ++i) h.SetPointSelected(i, hs.DefaultPointSelected(i) || i == 12 || i == 13);
  h.RestrictPointSelection();
  for (int i = 1; i <= 39; ++i) {
    CPlanBasis* p = h.IsPointSelected(i) ? h.PlanetObject(i) : nullptr;
    selected_[static_cast<size_t>(i)] = p && !p->IsTimePoint();
  }

  if (CAspekte* set = GlobalAspectSet()) {
    set->CalcAspectMatrix(&h, &h, 3);
    // The set's matrix is shared; the list keeps its own copy.
    for (int i = 1; i <= 39; ++i)
      for (int j = 1; j <= 39; ++j) matrix_[static_cast<size_t>(i)][static_cast<size_t>(j)] = set->GetAspectCode(i, j);
  }

  for (int i = 0; i < 40; ++i) order_[static_cast<size_t>(i)] = i;
  // Turns each position into the share of its house that the rhythm has crossed on reaching it. In
  // a house from 100 to 130 a point at 110 has e = 20 / 30, so its fraction is 1/3 forwards and
  // 2/3 backwards. Sorting by it gives the order in which the points are met in every house.
  if (planets_) {
    for (int i = 1; i <= 39; ++i) {
      const double x = hor_->Position(i);
      const int hh = hor_->HouseOf(x);
      const double w = Norm360(hor_->Cusp(hh + 1) - hor_->Cusp(hh));
      const double e = w > 0 ? Norm360(hor_->Cusp(hh + 1) - x) / w : 0;
      fraction_[static_cast<size_t>(i)] = direction_ > 0 ? 1 - e : e;
    }
    // Slot 0 is left out here and in the sort, since list positions run from 1 to 39.
    SeparateEqualFractions(fraction_.data() + 1, 39);
    std::stable_sort(order_.begin() + 1, order_.end(),
                     [this](int a, int b) { return fraction_[static_cast<size_t>(a)] < fraction_[static_cast<size_t>(b)]; });
  }
  if (groups_) {
    groupPoints_ = ReadGroupPoints();
    if (groupPoints_.empty()) groups_ = false;
  }
  if (aspects_) {
    reference_ = HouseMiddle(startPos_);
    BuildCandidates(reference_);
  }
  for (int i = 1; i <= 39; ++i)
    if (selected_[static_cast<size_t>(i)]) houseOfPos_[static_cast<size_t>(i)] = hor_->HouseOf(hor_->Position(i));

  // The first event of every source: each entry is tried.
  sources_[srcHouse].On = true;
  sources_[srcPlanet].On = planets_;
  sources_[srcGroup].On = groups_;
  sources_[srcAspect].On = aspects_;
  {
    // Finds the first cusp ahead and stores the index one step before it, because HouseStep moves
    // on before it reads. Forwards, a best cusp of 1 stores 0, which the step turns into 1.
    int best = 1;
    double bestD = 1e300;
    for (int k = 1; k <= 12; ++k) {
      const double d = Norm360((hor_->Cusp(k) - startPos_) * direction_);
      if (d < bestD) bestD = d, best = k;
    }
    sources_[srcHouse].Index = best - direction_;
    HouseStep(sources_[srcHouse]);
  }
  if (planets_) {
    int best = -1;
    double bestD = 1e300;
    // PlanetStep looks at the entry after the probe's index, so best is the rank before the
    // winning point, and the committed step below lands on it. Uncommitted probes leave the
    // markers and show_ alone.
    TSource probe;
    for (int k = 1; k <= 39; ++k) {
      probe.Index = k;
      if (!PlanetStep(probe, startPos_, false)) continue;
      const double d = Norm360((probe.Next - startPos_) * direction_);
      if (d < bestD) bestD = d, best = k;
    }
    if (best < 0) {
      sources_[srcPlanet].On = false;
    } else {
      sources_[srcPlanet].Index = best;
      PlanetStep(sources_[srcPlanet], startPos_, true);
    }
  }
  if (groups_) {
    const int n = static_cast<int>(groupPoints_.size());
    int best = 0;
    double bestD = 1e300;
    for (int k = 0; k < n; ++k) {
      const double d = Norm360((groupPoints_[static_cast<size_t>(k)].Value - startPos_) * direction_);
      if (d < bestD) bestD = d, best = k;
    }
    sources_[srcGroup].Index = best - direction_;
    GroupStep(sources_[srcGroup]);
  }
  // AspectStep adds the same 1e-6 again, so the search begins exactly at the start and an aspect
  // lying on it is still found.
  if (aspects_ && !AspectStep(sources_[srcAspect], startPos_ - 1e-6 * direction_)) sources_[srcAspect].On = false;
  // The steps deliver positions within one circle; they must be unwrapped before ChooseCurrent can
  // compare them.
  for (auto& s : sources_)
    if (s.On) s.Next = Unwrap(s.Next, startPos_);
  ChooseCurrent();
  // The committed step may have built this text before any markers existed, so both are made again
  // from the house of the event.
  if (planets_ && currentSource_ == srcPlanet) {
    // The markers of the house of the first planet event.
    ComputeMarkers(current_);
    sources_[srcPlanet].Text = PlanetText(order_[static_cast<size_t>(sources_[srcPlanet].Index)]);
  }
  Batch();
}

TRhythmusListe::~TRhythmusListe() = default;

int TRhythmusListe::CodeOf(int i) const
{
  CPlanBasis* p = hor_->Horoscope().PlanetObject(i);
  return p ? p->GetCode() : 0;
}

// Gives the first position equal to p, apart from full rounds, at or beyond base in the rhythm's
// direction. Forwards from 725, a p of 10 becomes 725 + 5 = 730; backwards from 10, a p of 350
// becomes 10 - 20 = -10.
double TRhythmusListe::Unwrap(double p, double base) const { return base + direction_ * Norm360((p - base) * direction_); }

// Signed distance along the rhythm, positive when p is still to come. Both values must be
// unwrapped.
double TRhythmusListe::Ahead(double p, double from) const { return (p - from) * direction_; }

// The house source serves as the starting choice without a test of On, because HouseStep cannot
// fail. The strict comparison lets the cusp come first when another event falls on the same
// position.
void TRhythmusListe::ChooseCurrent()
{
  int best = srcHouse;
  for (int k = srcPlanet; k <= srcAspect; ++k)
    if (sources_[static_cast<size_t>(k)].On && Ahead(sources_[static_cast<size_t>(k)].Next, sources_[static_cast<size_t>(best)].Next) < 0)
      best = k;
  currentSource_ = best;
  current_ = sources_[static_cast<size_t>(best)].Next;
}

// An event exactly on the end is still inside; only one beyond it stops the list.
bool TRhythmusListe::ReachedEnd() const { return noRhythm_ || Ahead(current_, endPos_) > 0; }

// Replaces the end position and writes at most 5 batches of 20 events, then returns even if the
// end is not reached. The caller repeats the call, which lets the stop flag take effect between
// batches.
void TRhythmusListe::ComputeUntil(double jd)
{
  if (noRhythm_) return;
  endPos_ = hor_->RhythmPosition(jd, direction_);
  for (int b = 0; b < 5 && !RhythmStopFlag && !ReachedEnd(); ++b) Batch();
}

void TRhythmusListe::Batch()
{
  for (int n = 0; n < 20 && !ReachedEnd(); ++n) {
    WriteLine();
    Advance();
  }
}

// Steps only the source whose event was just written; the pending events of the others remain
// valid.
void TRhythmusListe::Advance()
{
  TSource& s = sources_[static_cast<size_t>(currentSource_)];
  bool ok = true;
  switch (currentSource_) {
  case srcHouse: ok = HouseStep(s); break;
  case srcPlanet: ok = PlanetStep(s, current_, true); break;
  case srcGroup: ok = GroupStep(s); break;
  default: ok = AspectStep(s, current_); break;
  }
  if (!ok) s.On = false;
  // The base lies slightly behind the current position, so an event on the same spot is not pushed
  // a round ahead. At 400, a next value of 39.999999 becomes 399.999999; with base 400 it would
  // become 759.999999.
  const double base = current_ - 0.01 * direction_;
  if (s.On) s.Next = Unwrap(s.Next, base);
  ChooseCurrent();
}

// Returns the age in years at an unwrapped position. With 7 years per house, no base offset and a
// position halfway through the second house from the start, it is 7 * (0 + 1 + 0.5) = 10.5.
double TRhythmusListe::YearsAt(double x)
{
  // The houses counted from the start cusp along the rhythm, the share of
  // the house being crossed measured from the way already gone: a cusp or
  // the end of a round falls on one moment, whichever side of it rounding
  // puts the position.
  const double cs = hor_->Cusp(startHouse_);
  const double gone = (x - cs) * direction_;
  const double a = std::floor(gone / 360);
  const double r = gone - 360 * a;
  double passed = 0;
  int h = 0;
  double g = 0;
  for (int k = 0; k < 12; ++k) {
    const int entry = startHouse_ + direction_ * k;
    const double w = Norm360((hor_->Cusp(entry + direction_) - hor_->Cusp(entry)) * direction_);
    // The twelfth house takes whatever is left, so a remainder that rounding puts just past the
    // summed widths still finds a house; the clamp then holds its share at 1.
    if (k == 11 || r < passed + w) {
      h = k;
      g = w > 0 ? std::clamp((r - passed) / w, 0.0, 1.0) : 0;
      break;
    }
    passed += w;
  }
  return hor_->Horoscope().GetBaseOffset() / 365.2425 + interval_ * unitDays_ / 365.2425 * (12 * a + h + g);
}

double TRhythmusListe::JulianDayAt(double x)
{
  THorBasis& h = hor_->Horoscope();
  return YearsAt(x) * 365.2425 + h.GetBirthUtHour() / 24 + h.GetBirthDateJulianDay();
}

void TRhythmusListe::WriteLine()
{
  TSource& s = sources_[static_cast<size_t>(currentSource_)];
  // PlanetText sets show_ when it builds the pending text. A hidden event writes nothing, but
  // Batch still advances past it.
  if (currentSource_ == srcPlanet && !show_) return;
  const double jd = JulianDayAt(current_);
  // Julian days change at noon, so the half day is taken off to measure from midnight. For 100.75
  // the fraction is 0.25, which is 6 o'clock, and jd - frac = 100.5 is the midnight that starts
  // the date.
  const double frac = (jd - 0.5) - std::floor(jd - 0.5);
  std::string second;
  // Intervals in years, months or weeks show the age; with shorter units the time of day is shown
  // instead.
  if (unit_ <= 3) {
    second = AgeText(YearsAt(current_));
  } else {
    second = FormatClockTime(frac * 24).substr(0, 5);
  }
  const std::string line = MakeMarkupTag(2, DatumStr(4, jd - frac)) + "  \t" + MakeMarkupTag(3, second) + "  \t" +
                           MakeMarkupTag(3, FormatZodiacPos(1, 1, Norm360(current_))) + "  \t" + s.Text;
  if (currentSource_ == srcHouse) lines_.Add("");
  lines_.Add(line);
}

bool TRhythmusListe::HouseStep(TSource& s)
{
  s.Index = Wrap(s.Index + direction_, 1, 12);
  s.Next = hor_->Cusp(s.Index);
  s.Text = "Haus:\t" + houseNames_[static_cast<size_t>(s.Index)] + "\t\t\t\t";
  return true;
}

// Finds the next selected point after rank s.Index in order_ and places it in the house being
// crossed or the following one. Without commit only s.Next changes; with commit the index, markers
// and text follow. Returns false when no point can have an event.
bool TRhythmusListe::PlanetStep(TSource& s, double current, bool commit)
{
  // The fractions count the part of the house behind the rhythm point in
  // its own direction, so the ascending order is the order of passing in
  // either direction.
  const int old = s.Index;
  int i = old;
  bool found = false;
  for (int n = 0; n < 39; ++n) {
    i = Wrap(i + 1, 1, 39);
    const int pos = order_[static_cast<size_t>(i)];
    if (Selected(pos) && pos != 12 && pos != 13) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  const int pos = order_[static_cast<size_t>(i)];
  // The house being crossed, taken a hair back against the rhythm: an
  // event on the cusp that ends a house (clockwise, a point on a cusp) must
  // not count as standing in the next one, or a whole house is skipped.
  int d = hor_->HouseOf(current - direction_ * kCuspMargin);
  // Backwards a house is named by the cusp where the rhythm enters it, its upper one; width and
  // the event position below count down from there.
  if (direction_ < 0) d = Wrap(d + 1, 1, 12);
  // Coming round to the same or a lower rank means that all points of this house are done, so the
  // event belongs to the next house. This also covers a single selected point.
  const bool wrapped = i <= old;
  auto width = [&](int house) {
    return direction_ > 0 ? Norm360(hor_->Cusp(house + 1) - hor_->Cusp(house))
                          : Norm360(hor_->Cusp(house) - hor_->Cusp(house - 1));
  };
  auto middle = [&](int house) { return hor_->Cusp(house) + direction_ * width(house) / 2; };
  int markerHouse = -1;
  if (wrapped) {
    d = Wrap(d + direction_, 1, 12);
    markerHouse = d;
  }
  const double f = fraction_[static_cast<size_t>(pos)];
  double ev = hor_->Cusp(d) + direction_ * width(d) * f;
  // The current position goes on beyond 360 (or below 0): an event on it,
  // as the next of several points on one cusp, must not read as a whole
  // round behind, or the next house is skipped.
  if (NormRange((ev - current) * direction_, -180, 180) < -kCuspMargin) {
    d = Wrap(d + direction_, 1, 12);
    ev = hor_->Cusp(d) + direction_ * width(d) * f;
    markerHouse = d;
  }
  s.Next = Norm360(ev);
  if (!commit) return true;
  s.Index = i;
  // The markers change only on entering another house and must be ready before PlanetText reads
  // them. The middle of the house is used because it cannot be mistaken for a neighbouring house
  // at a cusp.
  if (markerHouse > 0) ComputeMarkers(middle(markerHouse));
  s.Text = PlanetText(pos);
  return true;
}

// Sets three bits per point: 1 for standing in the house, 2 for ruling the sign on the cusp where
// the rhythm enters, 4 for ruling a sign enclosed in the house.
void TRhythmusListe::ComputeMarkers(double position)
{
  markers_.fill(0);
  const int h = hor_->HouseOf(position);
  planetHouse_ = h;
  for (int i = 1; i <= 39; ++i)
    if (Selected(i) && houseOfPos_[static_cast<size_t>(i)] == h) markers_[static_cast<size_t>(i)] |= 1;
  const int e = direction_ > 0 ? h : Wrap(h + 1, 1, 12);
  const int signE = static_cast<int>(std::floor(Norm360(hor_->Cusp(e)) / 30));
  const int signNext = static_cast<int>(std::floor(Norm360(hor_->Cusp(e + direction_)) / 30));
  auto mark = [&](int sign, uint8_t bit) {
    const int code = kRuler[Wrap(sign, 0, 11)];
    for (int i = 1; i <= 39; ++i)
      if (Selected(i) && CodeOf(i) == code) markers_[static_cast<size_t>(i)] += bit;
  };
  mark(signE, 2);
  // Counts the signs from one cusp to the other, both included, and marks the following sign only
  // if there are more than two. Forwards from sign 11 to sign 1, -10 + 1 wraps to 3, so sign 0
  // lies enclosed and its ruler gets the 4.
  if (Wrap(direction_ * (signNext - signE) + 1, 1, 12) > 2) mark(signE + direction_, 4);
}

// Bit 2 takes precedence over bit 4, and a "d" is added for bit 1. The blank is stripped, so a
// point that only stands in the house gives "d" and an unmarked one gives nothing.
std::string TRhythmusListe::MarkerText(int position) const
{
  const uint8_t m = markers_[static_cast<size_t>(position)];
  std::string t = (m & 2) ? "H" : (m & 4) ? "N" : " ";
  if (m & 1) t += "d";
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

// Builds the text and, as a side effect, decides in show_ whether WriteLine prints it. Unless all
// phases are wanted, the point needs a marker of its own or an aspect to a marked point or to 12
// or 13.
std::string TRhythmusListe::PlanetText(int position)
{
  show_ = allPhases_;
  const uint8_t m = markers_[static_cast<size_t>(position)];
  std::string t = "Plan: \t" + Byte2(kMarkupPoint, CodeOf(position));
  if (m & 1)
    t += "\t d ";
  else
    t += "\t(" + MakeMarkupTag(3, FormatAngle(1, 0x1025, hor_->EclipticPosition(position))) + ")";
  t += (m & 2) ? "H" : (m & 4) ? "N" : " ";
  t += ": \t";
  if (m != 0) show_ = true;
  for (int c = 1; c <= 39; ++c) {
    if (c == position || !Selected(c)) continue;
    const int32_t entry = matrix_[static_cast<size_t>(position)][static_cast<size_t>(c)];
    if (entry == 0) continue;
    if (markers_[static_cast<size_t>(c)] == 0 && c != 12 && c != 13) continue;
    show_ = true;
    t += " " + Byte2(kMarkupPoint, CodeOf(c)) + " " + MarkerText(c) + " ";
    // An entry can carry several of the high bits; the highest one picks the symbol, so 4096 +
    // 1024 counts as 4096. Other entries are passed on unchanged.
    const int32_t reduced = (entry & 4096) ? 4096 : (entry & 2048) ? 2048 : (entry & 1024) ? 1024 : entry;
    t += Byte2(kMarkupAspect, GetAspectSymbol(reduced)) + ",";
  }
  return t;
}

bool TRhythmusListe::GroupStep(TSource& s)
{
  const int n = static_cast<int>(groupPoints_.size());
  if (n == 0) return false;
  // Walks the points by index in the rhythm's direction, which relies on ascending values: a point
  // out of order would be unwrapped almost a full round ahead.
  s.Index = Wrap(s.Index + direction_, 0, n - 1);
  const TGroupPoint& p = groupPoints_[static_cast<size_t>(s.Index)];
  s.Next = std::fabs(p.Value) < 1e-15 ? 0 : p.Value;
  s.Text = "Grup:\t" + p.Text + MakeMarkupTag(kPieceSpan, "\x03") + "\t";
  return true;
}

double TRhythmusListe::HouseMiddle(double x)
{
  const int h = hor_->HouseOf(x);
  const double c = hor_->Cusp(h);
  // Lifts the next cusp above this one before averaging: cusps at 350 and 20 give (350 + 380) / 2
  // = 365, returned as 5.
  const double n = NormRange(hor_->Cusp(h + 1), c, c + 360);
  double m = (c + n) / 2;
  if (m - c > 90) m += 180;
  return Norm360(m);
}

// Stores for each point five places, as offsets from the reference, where the rhythm makes an
// aspect to it. The side of the point is chosen by its position relative to the reference, so the
// table suits only the house around it, and AspectStep rebuilds it for another house.
void TRhythmusListe::BuildCandidates(double reference)
{
  reference_ = reference;
  std::vector<double> seen;
  for (int i = 1; i <= 39; ++i) {
    if (!Selected(i)) continue;
    const double p = hor_->Position(i);
    const double a = NormRange(p - reference, -180, 180);
    auto& row = offsets_[static_cast<size_t>(i)];
    for (int j = 1; j <= 4; ++j) {
      const double angle = GetGlobalAspectAngle(j);
      row[static_cast<size_t>(j - 1)] = a > 0 ? a - angle : a + angle;
    }
    // The mirror place: rhythm and point then add up to a multiple of 90. With reference 100 and a
    // point at 50, -150 folds to 30, and 130 + 50 = 180.
    row[4] = NormRange(-(reference + p), -45, 45);
    for (double& o : row) {
      // Coinciding places are pulled apart by 1e-6; otherwise AspectStep, which skips the place it
      // reported last, would drop the second event.
      for (double q : seen)
        if (std::fabs(q - o) < 1e-7) o -= 1e-6;
      seen.push_back(o);
    }
  }
}

// Takes the nearest aspect place ahead, leaving out aspects whose orb is 0. Returns false when
// there is none or the tries run out, which switches the source off.
bool TRhythmusListe::AspectStep(TSource& s, double current)
{
  CAspekte* set = GlobalAspectSet();
  if (set) set->SelectGroup(3);
  bool retried = false;
  double cur = current + 1e-6 * direction_;
  for (int guard = 0; guard < 30; ++guard) {
    int bestI = 0, bestJ = 0;
    double bestD = 1e300, bestC = 0;
    for (int i = 1; i <= 39; ++i) {
      if (!Selected(i)) continue;
      for (int j = 1; j <= 5; ++j) {
        const int32_t code = j <= 4 ? j : 4096;
        if (GetAspectOrbByCode(code) == 0) continue;
        const double c = reference_ + offsets_[static_cast<size_t>(i)][static_cast<size_t>(j - 1)];
        if (std::fabs(NormRange(c - lastAspectPos_, -180, 180)) < 1e-9) continue;
        const double d = Norm360((c - cur) * direction_);
        if (d < bestD) bestD = d, bestI = i, bestJ = j, bestC = c;
      }
    }
    if (bestI == 0) return false;
    // The offsets hold only for the reference's house. If the nearest place lies in another one,
    // the table is rebuilt around that house's middle and the search repeated from the same
    // position.
    if (hor_->HouseOf(bestC) != hor_->HouseOf(reference_)) {
      BuildCandidates(HouseMiddle(bestC));
      continue;
    }
    const int32_t code = bestJ <= 4 ? bestJ : 4096;
    const std::string text = "rAsp: \t" + Byte2(kMarkupAspect, GetAspectSymbol(code)) + "  \t" + Byte2(kMarkupPoint, CodeOf(bestI));
    // The same aspect to the same point straight after itself may be the old event at a slightly
    // shifted place, so the search moves on by 1e-5 once. If the text comes up again, it is
    // accepted.
    if (text == lastAspectText_ && !retried) {
      retried = true;
      cur += 1e-5 * direction_;
      continue;
    }
    lastAspectText_ = text;
    lastAspectPos_ = Norm360(bestC);
    s.Text = text;
    s.Next = Norm360(bestC);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

TRhythmList::~TRhythmList() = default;

// A negative number of days is allowed as long as the period is not reversed: -5 before and 10
// after stay, while -10 and 5 add up to -5 and are replaced by the defaults.
void TRhythmList::RepairSettings()
{
  TEventSettings& ev = Parameter()->Main.Events;
  if (ev.RhythmDaysBefore + ev.RhythmDaysAfter < 0) ev.RhythmDaysBefore = 5, ev.RhythmDaysAfter = 730;
}

void TRhythmList::Period(int& before, int& after) const
{
  const TEventSettings& ev = Parameter()->Main.Events;
  before = ev.RhythmDaysBefore;
  after = ev.RhythmDaysAfter;
}

void TRhythmList::Reset() { list_.reset(); }

void TRhythmList::Prepare(TEventListEngine& engine)
{
  RepairSettings();
  // A step spans two intervals in whole days: 7 years give 2 * 365.2425 * 7, rounded to 5113.
  // Intervals of seconds or minutes can round to 0, so the step is held at 1 day or more and the
  // run moves forward.
  engine.State(ltRhythm).Step = std::round(2 * RhythmUnitDays(Unit()) * Interval());
  if (engine.State(ltRhythm).Step < 1) engine.State(ltRhythm).Step = 1;
  // A resumed run keeps its list; a new run starts at the period's start.
  if (engine.State(ltRhythm).Current <= engine.State(ltRhythm).Start) list_.reset();
}

void TRhythmList::Next(TEventListEngine& engine, double t)
{
  RhythmStopFlag = 0;
  const TListState& s = engine.State(ltRhythm);
  const double until = std::min(t + s.Step, s.End);
  // Created with the first step and kept between steps, so later calls continue at the pending
  // events instead of starting over.
  if (!list_) {
    list_ = std::make_unique<TRhythmusListe>(*engine.Radix, engine.Result(ltRhythm));
    if (const int system = list_->UndefinedHouseSystem()) undefinedHouses_.Report(system, QCoreApplication::instance());
  }
  // Every event up to the step's end is listed before the driver moves on,
  // so a long step loses none; the driver's ticks keep the window alive.
  do
    list_->ComputeUntil(until);
  while (!RhythmStopFlag && !engine.StopRequested && !list_->ReachedEnd());
}

// May run again after a resumed run: leading blank lines and old headings are removed first, so
// they do not pile up.
void TRhythmList::Finish(TEventListEngine& engine)
{
  TObjectList& list = engine.Result(ltRhythm);
  while (list.GetCount() > 0) {
    const std::string& line = list.Get(0);
    TMarkupPiece piece;
    const bool header = line.empty() || (ReadMarkupPiece(line, 0, piece) &&
                                         (piece.Kind == kPieceHeader || piece.Kind == kPieceRepeatLine));
    if (!header) break;
    list.Delete(0);
  }
  TListState& s = engine.State(ltRhythm);
  if (s.Current > s.End) s.Current = s.End;
  const std::string zero(1, '\0');
  const std::string heading = MakeMarkupTag(kPieceRepeatLine, zero) + MakeLineTag('R', 0, 80) + "Datum/Alter" +
                              MakeMarkupTag(kPieceSpan, "\x01") + "\tGrad\tAuslösung" + MakeMarkupTag(kPieceSpan, "\x03") +
                              MakeLineTag('L', 0, 80);
  const double shownEnd = s.LastDay();
  const std::string period = MakeMarkupTag(kPieceHeader, zero) + MakeMarkupTag(2, DatumStr(4, s.Start)) + "  -  " +
                             MakeMarkupTag(2, DatumStr(4, shownEnd)) + MakeMarkupTag(kPieceSpan, "\n") + "\t";
  // Both go in at the top, so the heading is inserted first and the period ends up above it.
  list.Insert(0, heading);
  list.Insert(0, period);
  engine.PeriodText = DatumStr(4, s.Start) + "  -  " + DatumStr(4, shownEnd);
  // The start house falls back to 1 after a finished or stopped run. Only a finished run frees the
  // list; a stopped one keeps it so that it can be resumed.
  if (s.Finished() || engine.StopRequested) {
    if (Parameter()) Parameter()->RhythmStartHouse = 1;
    if (s.Finished()) list_.reset();
  }
}

// Drops the kept list so that the next step builds a new one from the current settings; does
// nothing if the engine's entry is not a TRhythmList.
void FreeRhythmList(TEventListEngine& engine)
{
  if (auto* k = dynamic_cast<TRhythmList*>(engine.Kind(ltRhythm))) k->Reset();
}
