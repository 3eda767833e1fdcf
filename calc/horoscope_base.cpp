/*
 * Keeps the state common to horoscopes (place, time, house object, point selection and up to three
 * links) consistent while it changes. A change of a place or time ends in RecomputePlanets, which
 * here marks the horoscope as not stored and the houses dirty; the next HouseCusp then computes
 * them. Time changes are first handed on to the links that follow them, so a link is up to date
 * before its holder recomputes. Day or night and the planetary day are cached and dropped whenever
 * the houses' dirty state is set. The remaining methods answer from the house object or from
 * points that derived classes supply.
 */
#include "calc/horoscope_base.h"

#include <cmath>

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/horoscope_watcher.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/text_services.h"

THorBasis0::THorBasis0() : ort_(std::make_unique<COrt>()), time_(std::make_unique<CEphTime>()) {
  selection_.reserve(40);
  // Creates haus_, which the other methods use without a null check. Virtual calls made in the
  // constructor run this class's versions, so nothing here reaches a derived class's point list.
  SetHouseSystem(1);
  SetStoredSafe(1);
  SetHousesDirty(true);
}

THorBasis0::~THorBasis0() {
  THoroscopeWatcher::NotifyGone(this);
  ort_->ClearChangeNotification();
  time_->ClearChangeNotification();
  for (int slot = 0; slot < 3; ++slot) FreeLink(static_cast<TLinkSlot>(slot));
}

void THorBasis0::SetLink(TLinkSlot slot, std::unique_ptr<THorBasis0> link) {
  FreeLink(slot);
  links_[slot] = std::move(link);
}

void THorBasis0::FreeLink(TLinkSlot slot) {
  if (!links_[slot]) return;
  SetStoredSafe(links_[slot].get(), 1);
  links_[slot].reset();
}

void THorBasis0::SetHouseSystem(int code) {
  if (haus_ && haus_->SystemCode() == code) return;
  haus_.reset();
  if (code == hsSVH) code = HoroscopeSettings().DefaultHouseSystem();
  // A negative code, one above kLastHouseSystem and hsNone all become hsOhneHaeuser. So does hsSVH
  // when the settings' default is itself hsSVH, so that code never reaches CreateHaus.
  std::uint8_t system = (code < 0 || code > kLastHouseSystem || code == hsSVH || code == hsNone)
                            ? static_cast<std::uint8_t>(hsOhneHaeuser)
                            : static_cast<std::uint8_t>(code);
  haus_ = CreateHaus(system, this);
  SetHousesDirty(true);
}

int THorBasis0::GetHouseSystem() const { return haus_->SystemCode(); }

void THorBasis0::SetHousesDirty(bool dirty) {
  housesDirty_ = dirty ? 1 : 0;
  // Both caches are dropped even when the houses are marked clean, because new cusps may have been
  // written directly, as when a record is read.
  planetaryDay_ = 0;
  dayNight_ = 0;
  if (dirty) HousesMarkedDirty();
}

void THorBasis0::RunHouseComputation() {
  ++HoroscopeComputationCounters().HouseComputations;
  // Cleared first: equal houses from a point read that point, whose pass
  // must not start the house computation again.
  housesDirty_ = 0;
  haus_->CalcHouses();
}

void THorBasis0::SetTime(const CTime& time) {
  // Passing the horoscope's own time object skips the copy but still hooks and announces a change.
  if (&time != time_.get()) time_->Assign(time);
  HookChangeEvents(true);
  time_->Changed();
}

void THorBasis0::SetBirthOrt(const COrt& place) {
  if (&place != &GetBirthOrt()) GetBirthOrt().Assign(place);
}

void THorBasis0::SetBirthTime(const CTime& time) {
  CEphTime& birth = GetBirthTime();
  if (&time != &birth) birth.Assign(time);
  HookChangeEvents(true);
  birth.Changed();
}

namespace {
// Kinds that follow the event time or birth time handed to them.
bool LinkFollowsTime(int kind) {
  // Among the kinds left out are the radix (0), composite (3), combin (4) and prenatal (13): as
  // links they keep their own moment.
  return kind == 1 || kind == 2 || (kind >= 5 && kind <= 11) || kind == 14 || (kind >= 33 && kind <= 36);
}
}  // namespace

void THorBasis0::PassTimeToLinked(const CTime& time) {
  for (auto& link : links_) {
    if (!link) continue;
    if (LinkFollowsTime(link->GetKind())) link->SetTime(time);
    // A combin passes it to its second member; the pair kinds do that in
    // their own SetTime.
  }
}

void THorBasis0::OnOwnTimeChanged() {
  // The links come first, so that the recomputation finds them at the new time. Each link's
  // SetTime announces the change in turn, which carries it to links further down.
  if (IsDerivedKind()) PassTimeToLinked(*time_);
  RecomputePlanets(cwOwnTime);
}

void THorBasis0::OnBirthTimeChanged() {
  CEphTime& birth = GetBirthTime();
  // Unlike the own time, the birth time is passed on whether or not this horoscope is a derived
  // kind.
  for (auto& link : links_)
    if (link && LinkFollowsTime(link->GetKind())) link->SetBirthTime(birth);
  RecomputePlanets(cwBirthTime);
}

void THorBasis0::HookChangeEvents(bool on) {
  if (!on) {
    ort_->ClearChangeNotification();
    GetBirthOrt().ClearChangeNotification();
    time_->ClearChangeNotification();
    GetBirthTime().ClearChangeNotification();
    return;
  }
  // When the birth place or time is the own object, the second assignment
  // replaces the first: changes then arrive as birth-place or birth-time
  // changes.
  ort_->SetChangeNotification([this] { OnOwnPlaceChanged(); });
  GetBirthOrt().SetChangeNotification([this] { OnBirthPlaceChanged(); });
  time_->SetChangeNotification([this] { OnOwnTimeChanged(); });
  GetBirthTime().SetChangeNotification([this] { OnBirthTimeChanged(); });
}

// The way to read a cusp that may be out of date. Reading through Houses() skips the dirty check
// and gives whatever the house object holds.
double THorBasis0::HouseCusp(int cusp) {
  if (housesDirty_) RunHouseComputation();
  return haus_->GetCusp(cusp);
}

std::string THorBasis0::GetKindTitle(int width) const {
  // Width -1 asks for the abbreviation, 0 for the whole name, and other values for the name cut to
  // that width.
  if (width == -1) return GetKindAbbrev(kind_);
  std::string name = GetKindName(kind_);
  if (width != 0) name = TruncateWithDots(name, width);
  return name;
}

void THorBasis0::TakeOverBase(THorBasis0& source) {
  GetBirthOrt().Assign(source.GetBirthOrt());
  GetBirthTime().Assign(source.GetBirthTime());
  // The own place and time also come from the source's birth data, so the event moment of a
  // derived source is not taken over.
  ort_->Assign(source.GetBirthOrt());
  time_->Assign(source.GetBirthTime());
  SetHouseSystem(source.GetHouseSystem());
}

bool THorBasis0::RecomputePlanets(std::uint32_t changeWord) {
  // Compares the whole word, not single bits: cwCurrentTime alone (32) marks nothing, but together
  // with cwOwnTime (34) it does.
  if (changeWord != cwNoMark && changeWord != cwCurrentTime) {
    SetStoredSafe(0);
    SetHousesDirty(true);
  }
  return false;
}

double THorBasis0::GetRamc() { return GetCalcTime().LocalSiderealTime(ort_->GetLongitude()); }

double THorBasis0::GetObliquity() { return GetCalcTime().GetObliquity(); }

double THorBasis0::LunarNodeLongitude() { return GetPointValue(HoroscopeSettings().LunarNodeCode(), 0); }

std::string THorBasis0::GetZoneText() const { return timeKnown_ ? time_->GetZoneName() : std::string(); }

std::string THorBasis0::GetDateText() const { return timeKnown_ ? time_->GetDateText(4) : std::string(); }

std::string THorBasis0::GetTimeText() const { return timeKnown_ ? time_->GetTimeText(2) : std::string(); }

void THorBasis0::GetObliquityAndRamc(double& obliquity, double& ramc, double& centuries) const {
  // Reads the own time, whereas GetRamc and GetObliquity use GetCalcTime(), which a kind may
  // override.
  obliquity = time_->GetObliquity();
  ramc = time_->LocalSiderealTime(ort_->GetLongitude());
  centuries = time_->GetCenturies();
}

void THorBasis0::SetStoredSafe(THorBasis0* horoscope, std::uint8_t stored) {
  if (horoscope != nullptr) horoscope->SetStored(stored);
}

void THorBasis0::LoadPointSelection(const std::vector<std::uint8_t>& selection) {
  // Every horoscope loads it when it is made and again when it is read: one
  // growth of the list, not one for each position.
  if (selection_.size() < 40) selection_.resize(40, 0);
  // Positions missing from a shorter selection become unselected, and entries from 40 on are
  // ignored.
  for (std::size_t p = 0; p < 40; ++p) selection_[p] = p < selection.size() && selection[p] != 0 ? 1 : 0;
}

void THorBasis0::ApplyPointSelection(const std::vector<std::uint8_t>& selection) {
  TraceStep("LoadPBool1");
  LoadPointSelection(selection);
  TraceStep("LoadPBool2");
  // Must follow the loading, which overwrites the first 40 flags and would undo the restriction.
  RestrictPointSelection();
  TraceStep("LoadPBool3");
}

void THorBasis0::LoadSettingsPointSelection() {
  // Read straight into the list: every horoscope made or read from a record
  // does this, a search by formula once for each record of the file.
  const IHoroscopeSettings& settings = HoroscopeSettings();
  if (selection_.size() < 40) selection_.resize(40, 0);
  for (int p = 0; p < 40; ++p) selection_[static_cast<std::size_t>(p)] = settings.DefaultPointSelected(p) ? 1 : 0;
}

void THorBasis0::ApplySettingsPointSelection() {
  TraceStep("LoadPBool1");
  LoadSettingsPointSelection();
  TraceStep("LoadPBool2");
  RestrictPointSelection();
  TraceStep("LoadPBool3");
}

bool THorBasis0::IsPointSelected(int listPosition) const {
  return listPosition >= 0 && listPosition < static_cast<int>(selection_.size()) &&
         selection_[static_cast<std::size_t>(listPosition)] != 0;
}

void THorBasis0::SetPointSelected(THorBasis0* horoscope, int listPosition, bool selected) {
  if (horoscope == nullptr || listPosition < 0) return;
  auto& selection = horoscope->selection_;
  // Setting position 45 in a list of 40 grows it to 46, with 40 to 44 unselected.
  if (static_cast<int>(selection.size()) <= listPosition) selection.resize(static_cast<std::size_t>(listPosition) + 1, 0);
  selection[static_cast<std::size_t>(listPosition)] = selected ? 1 : 0;
}

double THorBasis0::GetSpeed(int listPosition) {
  CPlanBasis* point = PlanetObject(listPosition);
  return point != nullptr ? point->GetSpeed() : 0.0;
}

void THorBasis0::SetSpeed(int listPosition, double speed) {
  if (CPlanBasis* point = PlanetObject(listPosition)) point->SetSpeed(speed);
}

int THorBasis0::HouseOf(double longitude) const { return haus_->HouseOf(longitude); }

// Switches the horoscope to the asked system for one reading and back again; 0 keeps its own
// system. A real switch builds a new house object each way and leaves the houses dirty.
double THorBasis0::GetCuspInSystem(THorBasis0* horoscope, int cusp, int systemCode, bool* undefinedHere) {
  if (horoscope == nullptr) return -1.0;
  const int remembered = horoscope->GetHouseSystem();
  if (systemCode != 0) horoscope->SetHouseSystem(systemCode);
  const double value = horoscope->HouseCusp(cusp);
  // Has to be read before the switch back, which replaces the house object that knows the answer.
  if (undefinedHere != nullptr) *undefinedHere = horoscope->Houses().UndefinedHere();
  horoscope->SetHouseSystem(remembered);
  return value;
}

bool THorBasis0::HousesUndefinedHere(THorBasis0* horoscope, int systemCode) {
  bool undefined = false;
  // The cusp's value is not used; asking for it makes the houses compute, which settles whether
  // they are undefined.
  GetCuspInSystem(horoscope, 1, systemCode, &undefined);
  return undefined;
}

namespace {
PointCode RulerOfSign(int row, int sign) { return kSignRulers[row][(sign - 1) % 12]; }
}  // namespace

// Has no dirty check, so the houses must be computed beforehand. Kinds 19 and 21 give the ruler of
// the cusp's sign, 20 and 22 that of a sign enclosed in the house without a cusp.
PointCode THorBasis0::GetHouseRuler(int cusp, int rulerKind) const {
  switch (rulerKind) {
    case 19: return haus_->GetCuspRuler(cusp, kRulerRowModern);
    case 21: return haus_->GetCuspRuler(cusp, kRulerRowClassic);
    case 20:
    case 22: {
      if (!haus_->HasCusps() || cusp < 1 || cusp > 12) return 0;
      const int s1 = static_cast<int>(std::trunc(Norm360(haus_->GetCusp(cusp)) / 30.0)) + 1;
      const int s2 = static_cast<int>(std::trunc(Norm360(haus_->GetCusp(Wrap1To12(cusp + 1))) / 30.0)) + 1;
      // Cusps at 25° and 65° lie in signs 1 and 3; the difference 2 means sign 2 is enclosed.
      // Across the end of the zodiac, signs 12 and 2 give -10, which wraps to 2, and the enclosed
      // sign is 1. A larger gap still yields only the first sign after s1.
      if (WrapInt(s2 - s1, 0, 11) >= 2)
        return RulerOfSign(rulerKind == 20 ? kRulerRowModern : kRulerRowClassic, Wrap1To12(s1 + 1));
      return 0;
    }
    default: return 0;
  }
}

PointCode SignRuler(int rulerKind, double longitude) {
  // Signs count from 1: 29.9° gives 1, 30° gives 2, and -10° is normalised to 350° and gives 12.
  const int sign = static_cast<int>(std::trunc(Norm360(longitude) / 30.0)) + 1;
  return RulerOfSign(rulerKind == 19 ? kRulerRowModern : kRulerRowClassic, sign);
}

int THorBasis0::IsDayChart() {
  if (dayNight_ == 1 || dayNight_ == -1) return dayNight_;
  // Position 1 is the Sun and 12 the Ascendant. With the Ascendant at 100°, a Sun at 20° gives
  // 280, above the horizon, so day (1); a Sun at 130° gives 30, so night (-1). The cached 0 means
  // not yet determined.
  dayNight_ = Norm360(PlanetLongitude(1) - PlanetLongitude(12)) >= 180.0 ? 1 : -1;
  return dayNight_;
}

// Several kinds share an abbreviation, so it cannot be turned back into a kind code; unknown kinds
// give an empty text.
std::string THorBasis0::GetKindAbbrev(int kind) {
  switch (kind) {
    case 0:
    case 4:
    case 16: return "R";
    case 1: return "So";
    case 2: return "L";
    case 3:
    case 15: return "Cp";
    case 5: return "Sb";
    case 6: return "pr";
    case 7: return "PK";
    case 8:
    case 10: return "tr";
    case 9: return "G";
    case 11: return "Mb";
    case 12: return "Ps";
    case 13: return "pn";
    case 14: return "Mu";
    case 17: return "SVH";
    case 25: return "th";
    case 26: return "Ort";
    case 27: return "Hel";
    case 28: return "ln";
    case 29: return "TSH";
    case 33: return "PR";
    case 34: return "PP";
    case 35: return "PC";
    case 36: return "PA";
    default: return {};
  }
}
