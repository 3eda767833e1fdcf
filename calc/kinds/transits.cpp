/*
 * Turns a birth and an event into chart positions in three ways. The transit kinds choose the
 * calculated moment through GetCalcTime, the solar cycle replaces only RAMC and obliquity by those
 * of a cached house time, and Multi computes at the birth and shifts each point by the years
 * elapsed. In Multi the key decides whether the start degree and the failure flag count, and its
 * ComputeAll depends on the order houses, points, axes. CreateTransitKind picks the class from the
 * kind number.
 */
#include "calc/kinds/transits.h"

#include <cmath>

#include "calc/aaf_format.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_groups.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/parse.h"

// --- transit and prenatal chart ------------------------------------------------

THorTransit::THorTransit(int kind) : THorErgBasis(kind), mirrored_(std::make_unique<CEphTime>()) {
  // Inside a constructor this binds to THorTransit::Clear, which the base constructor cannot
  // reach, so the prenatal direction is set here.
  Clear();
  // The print header shows the clock time, not the age.
  AgeFlag = 0;
}

// The prenatal kind is mirrored whatever its direction says. With a birth at 2440000.5 and an
// event at 2440010.5 the result is 2439990.5. The reference to the mirror stays the same object
// and is overwritten by the next call.
CEphTime& THorTransit::GetCalcTime() {
  if (direction_ != -1 && GetKind() != hkPraenatal) return GetTime();
  mirrored_->SetJulianDay(2.0 * GetBirthTime().GetJulianDay() - GetTime().GetJulianDay());
  return *mirrored_;
}

// The mirrored moment moves back while the event moves on, so with direction -1 a direct planet
// gets a negative rate.
double THorTransit::GetDailyRate(int listPosition) { return GetSpeed(listPosition) * direction_; }

void THorTransit::TakeOverBase(THorBasis0& base) {
  THorErgBasis::TakeOverBase(base);
  const TClockSettings clock = HoroscopeSettings().ClockSettings();
  if (!clock.TransitsUseClockZone) return;
  CEphTime& event = GetTime();
  // The Julian day is kept and set again after the zone, so that only the shown zone changes and
  // not the moment itself.
  const double julianDay = event.GetJulianDay();
  event.SetZoneName(clock.ZoneName);
  event.SetZoneOffset(clock.ZoneOffset);
  event.SetJulianDay(julianDay);
}

void THorTransit::Clear() {
  THorErgBasis::Clear();
  // The direction is set after the base has cleared, so that nothing the base does to it can
  // outlast this.
  if (GetKind() == hkPraenatal) direction_ = -1;
  ProgressedOrDirected = 1;
  TimeFromPositionAllowed = 1;
  // The base constructor clears before the mirror exists.
  if (mirrored_) mirrored_->Clear();
}

// --- solar cycle -----------------------------------------------------------------

THorTransitSolar::THorTransitSolar(int kind) : THorTransit(kind) {}

const CTime& THorTransitSolar::GetHouseTime() {
  const double event = GetTime().GetJulianDay();
  const double birth = GetBirthTime().GetJulianDay();
  // Julian days are far coarser than 1e-30 as doubles, so this asks for exactly equal values.
  if (std::fabs(event - cachedEvent_) < 1e-30 && std::fabs(birth - cachedBirth_) < 1e-30) return houseTime_;
  double longitude = 0, speed = 0;
  if (GetSunPosition(birth, longitude, speed) != 0) throw EMathError("Sonnenlänge nicht berechenbar");
  const double geoLongitude = GetOrt().GetLongitude();
  CTime search;
  search.SetJulianDay(event);
  // The search object is moved to the return found; both its day and its local sidereal time are
  // read before it is reused.
  FindSunLongitude(kSunPrevious, search, longitude);
  const double jd1 = search.GetJulianDay();
  const double s1 = search.LocalSiderealTime(geoLongitude);
  // Half a day beyond 365 puts the start close to the following return, so the nearest one is not
  // the first again.
  search.SetJulianDay(jd1 + 365.5);
  FindSunLongitude(kSunNearest, search, longitude);
  const double jd2 = search.GetJulianDay();
  const double s2 = search.LocalSiderealTime(geoLongitude);
  // Written as a negation so that a NaN is refused too; it also keeps the division below from a
  // zero span.
  if (!(jd2 > jd1)) throw EMathError("Solar-Zyklus: keine zwei Solare gefunden");
  // Only the part of the turn beyond whole circles is spread over the year. With s1 = 350, s2 = 80
  // and the event halfway, the difference is 90 and the RAMC 350 + 45 = 395, which becomes 35.
  const double ramc = Norm360(s1 + Norm360(s2 - s1) * (event - jd1) / (jd2 - jd1));
  // The hour is set on the day of the later return; only its sidereal time
  // and obliquity are read.
  search.SetFromSiderealTime(geoLongitude, ramc);
  // The cache keys are written only after everything has succeeded, so a search that throws leaves
  // the earlier house time with its own keys.
  houseTime_.Assign(search);
  cachedEvent_ = event;
  cachedBirth_ = birth;
  return houseTime_;
}

double THorTransitSolar::GetRamc() {
  try {
    return GetHouseTime().LocalSiderealTime(GetOrt().GetLongitude());
  } catch (...) {
    // The house pass counts as done before it asks; it must run again.
    SetHousesDirty(true);
    throw;
  }
}

double THorTransitSolar::GetObliquity() {
  try {
    return GetHouseTime().GetObliquity();
  } catch (...) {
    // As in GetRamc, a failure must leave the houses marked for another run.
    SetHousesDirty(true);
    throw;
  }
}

// --- Multi direction -------------------------------------------------------------

namespace {

// Record field of the start formula: bytes 292 to 318 (the daily motions of
// points 3 to 11, which a Multi recomputes from its birth anyway), the text
// in ASCII padded with zero bytes.
constexpr std::size_t kMultiFormulaOffset = 292;
// Nine motions of three bytes each, 292 to 318 inclusive. A formula of the full 27 characters has
// no closing zero byte.
constexpr std::size_t kMultiFormulaBytes = 27;
// The start degree takes the three bytes 289 to 291, directly in front of the formula.
constexpr std::size_t kMultiStartOffset = 289;

// Read as unsigned so that bytes from 128 up are refused and do not turn negative. An empty text
// passes and is stored as zero bytes.
bool IsStorableFormula(const std::string& text) {
  if (text.size() > kMultiFormulaBytes) return false;
  for (unsigned char c : text)
    if (c < 32 || c >= 128) return false;
  return true;
}

// Any key outside 1 to 5 counts as variant 1, which keeps the suffix index in GetKindTitle within
// its table.
int ValidVariant(std::uint32_t key) { return key >= 1 && key <= 5 ? static_cast<int>(key) : 1; }

}  // namespace

THorMulti::THorMulti(int kind) : THorErgBasis(kind) { Clear(); }

void THorMulti::SetHouseSystem(int /*code*/) { THorErgBasis::SetHouseSystem(hsHauptachsen); }

std::string THorMulti::GetKindTitle(int width) const {
  std::string title = THorErgBasis::GetKindTitle(width);
  // Width -1 asks for the bare title. Otherwise the suffix is added to what the base made of the
  // width, for example -3(0Wid).
  if (width == -1) return title;
  static const char* const kSuffix[] = {"-1", "-2", "-3", "-0E", "-0W"};
  title += kSuffix[ValidVariant(key_) - 1];
  if (key_ == 3 && !startFormula_.empty()) title += "(" + startFormula_ + ")";
  return title;
}

void THorMulti::TakeOverBase(THorBasis0& base) {
  THorErgBasis::TakeOverBase(base);
  if (key_ == 3) SetStartFormula(HoroscopeSettings().EntryDefaults().MultiStart);
}

void THorMulti::Clear() {
  THorErgBasis::Clear();
  key_ = static_cast<std::uint32_t>(ValidVariant(key_));
  startDegree_ = 0.0;
  startFormula_.clear();
  startFailed_ = false;
  ProgressedOrDirected = 1;
  HelioAllowed = 0;
  SetHouseSystem(hsHauptachsen);
}

void THorMulti::InitFromArec(const TARec& rec) {
  THorErgBasis::InitFromArec(rec);
  const std::uint32_t code = rec[kMultiStartOffset] | (static_cast<std::uint32_t>(rec[kMultiStartOffset + 1]) << 8) |
                             (static_cast<std::uint32_t>(rec[kMultiStartOffset + 2]) << 16);
  // One unit is 1/43200 degree, a twelfth of an arc second.
  startDegree_ = code / 43200.0;
  std::string formula;
  for (std::size_t i = 0; i < kMultiFormulaBytes && rec[kMultiFormulaOffset + i] != 0; ++i)
    formula += static_cast<char>(rec[kMultiFormulaOffset + i]);
  // The field may hold motions instead of a text, so one control or non-ASCII byte discards it
  // whole. The formula is not evaluated here; the stored degree counts.
  startFormula_ = IsStorableFormula(formula) ? formula : std::string();
  startFailed_ = false;
  SetHouseSystem(hsHauptachsen);
}

void THorMulti::StoreToArec(TARec& rec) {
  // The base writes first, so that the start degree and the formula replace whatever it put into
  // these bytes.
  THorErgBasis::StoreToArec(rec);
  // The plain degree (no tenfold scaling): every start from 0 to 360 fits.
  const double degree = startDegree_ >= 0.0 && startDegree_ <= 360.0 ? startDegree_ : Norm360(startDegree_);
  // 360 degrees give 15552000, which still fits into 24 bits. 12.5 degrees give 540000, stored low
  // byte first as 0x60, 0x3D, 0x08.
  const auto code = static_cast<std::uint32_t>(std::nearbyint(degree * 43200.0));
  rec[kMultiStartOffset] = static_cast<std::uint8_t>(code & 0xFF);
  rec[kMultiStartOffset + 1] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
  rec[kMultiStartOffset + 2] = static_cast<std::uint8_t>((code >> 16) & 0xFF);
  // A formula that does not fit is left out rather than cut into another
  // formula; the start degree it gave is kept above.
  const std::string formula = IsStorableFormula(startFormula_) ? startFormula_ : std::string();
  for (std::size_t i = 0; i < kMultiFormulaBytes; ++i)
    rec[kMultiFormulaOffset + i] = i < formula.size() ? static_cast<std::uint8_t>(formula[i]) : 0;
}

// Years of 365.25 days, signed by the direction: an event 3652.5 days after the birth gives 10, or
// -10 with direction -1.
double THorMulti::YearsFromBirth() {
  return (GetTime().GetJulianDay() - GetBirthTime().GetJulianDay()) * direction_ / 365.25;
}

void THorMulti::ComputePoint(CPlanBasis& point) {
  // The base must compute the point afresh before each shift, because the shift starts from the
  // stored longitude and would otherwise add up.
  THorErgBasis::ComputePoint(point);
  if (StartUnusable()) {
    point.ChangeFlags(pfAvailabilityTested, pfAvailable);
    return;
  }
  point.ApplyMultiShift(GetVariant(), startDegree_, YearsFromBirth());
}

void THorMulti::ComputeAll(int houseArgument, bool restrict) {
  // The last pass left shifted axes in the houses. They are computed anew first, or points 12 and
  // 13 would be shifted a second time.
  SetHousesDirty(true);
  // Nothing is restricted yet, since the axes are needed below even when they are not selected.
  THorErgBasis::ComputeAll(houseArgument, false);
  CHaus& houses = Houses();
  if (houses.HasAxes() && !StartUnusable()) {
    houses.SetAC(PlanetObject(12)->GetLongitude());
    houses.SetMC(PlanetObject(13)->GetLongitude());
  }
  // Marked clean so that a later house run does not put the axes of the birth back over the
  // shifted ones.
  SetHousesDirty(false);
  if (restrict) RestrictPointSelection();
}

void THorMulti::TakeOverChoices(const THorErgBasis& other) {
  THorErgBasis::TakeOverChoices(other);
  // SetStartFormula looks at the key, so it runs after the base has taken its part over. The
  // formula is evaluated again for this birth, not copied as a degree.
  if (const auto* multi = dynamic_cast<const THorMulti*>(&other)) SetStartFormula(multi->GetStartFormula());
}

bool THorMulti::SetStartFormula(const std::string& text) {
  // The text is kept for every variant and even when it fails, but only variant 3 evaluates it;
  // the others return true.
  startFormula_ = text;
  bool ok = true;
  if (key_ == 3) {
    double degree = 0;
    std::int32_t error = 0;
    ParseZodiacPosText(text, degree, error);
    if (error != 0) {
      // No zodiac position, so the text is tried as a formula against a temporary radix built from
      // this horoscope.
      std::unique_ptr<THorBasis> radix = HoroscopeEnvironment().CreateHoroscope(hkRadix);
      if (radix) {
        radix->TakeOverBase(*this);
        radix->Scratch = 1;
        radix->PlanetObject(39);
        radix->ComputeAll(0, true);
        const TFormulaResult result = HoroscopeEnvironment().EvalFormel(text, radix.get(), nullptr, nullptr, nullptr);
        radix->SetStored(1);
        error = result.Error;
        degree = result.Value;
      } else {
        error = -1;
      }
    }
    ok = error == 0 && std::isfinite(degree);
    // A result of -30 is stored as 330. On failure the old degree stays and StartUnusable keeps it
    // from being used.
    if (ok) startDegree_ = Norm360(degree);
    startFailed_ = !ok;
  }
  // Also done after a failure, since the points must then turn unavailable.
  RecomputePlanets(cwOwnTime);
  RecomputePlanets(cwBirthTime);
  return ok;
}

void THorMulti::ReadAafKindValues(TChunkHead& head) {
  startDegree_ = 0.0;
  startFormula_.clear();
  startFailed_ = false;
  // The other variants carry no start values, so the reset above is all they need.
  if (key_ != 3) return;
  double degree = 0;
  std::int32_t error = 0;
  ParseNumberText(head.GetChunkNamedValue(kAafInfo, "StartGrad"), degree, error, kStoredText);
  startDegree_ = error == 0 && std::isfinite(degree) ? degree : 0.0;
  startFormula_ = head.GetChunkNamedValue(kAafInfo, "StartFormel");
}

void THorMulti::WriteAafKindValues(TChunkHead& head) {
  if (key_ != 3) return;
  head.SetChunkNamedValue(kAafInfo, "StartGrad", FormatDegrees(2, startDegree_));
  head.SetChunkNamedValue(kAafInfo, "StartFormel", startFormula_);
}

// --- the family's creator ----------------------------------------------------------

std::unique_ptr<THorBasis> CreateTransitKind(int kind) {
  // A number outside these four gives a null pointer, which the caller has to expect.
  switch (kind) {
    case 10:
    case 13: return std::make_unique<THorTransit>(kind);
    case 14: return std::make_unique<THorMulti>(kind);
    case 32: return std::make_unique<THorTransitSolar>(kind);
    default: return nullptr;
  }
}
