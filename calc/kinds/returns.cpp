#include "calc/kinds/returns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "calc/aaf_format.h"
#include "calc/astro/ephemeris.h"
#include "calc/astro/event_searches.h"
#include "calc/global_data.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_groups.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text_services.h"

namespace {

// Mean time of the Moon from one return to the next used as the step of a
// series; the nearest search then settles on the return itself.
constexpr double kLunarStepDays = 27.54399387911247;
// A return up to this long after the event time is still taken.
constexpr double kReturnLeadDays = 1.0 / 96.0;

// Solar and Personar numbers against whole years after the birth year: 1 and
// -1 both mean the birth year, 0 is no number and counts as 1.
int YearsOfNumber(int n) { return n > 0 ? n - 1 : n < 0 ? n + 1 : 0; }
int NumberOfYears(std::int64_t k) { return static_cast<int>(k >= 0 ? k + 1 : k - 1); }

double SunLongitudeAt(double julianDay) {
  double longitude = 0, speed = 0;
  if (GetSunPosition(julianDay, longitude, speed) != 0) throw EMathError("Sonnenlänge nicht berechenbar");
  return longitude;
}

double MoonLongitudeAt(double julianDay) {
  double longitude = 0, speed = 0;
  if (GetMoonPosition(julianDay, longitude, speed) != 0) throw EMathError("Mondlänge nicht berechenbar");
  return longitude;
}

double PlanetLongitudeAt(int code, double julianDay) {
  double longitude = 0, speed = 0, latitude = 0, distance = 0;
  if (CalcPlanet(code, kMoonMotion, julianDay, longitude, speed, latitude, distance) != 0)
    throw EMathError("Planetenlänge nicht berechenbar");
  return longitude;
}

// Runs a search that moves the time; when it fails, the time is put back as
// it was (and announced, so the horoscope recomputes for it) and the error
// goes on to the caller.
template <class Search>
void GuardedSearch(CTime& time, Search&& search) {
  const CTime before(time);
  try {
    search();
  } catch (...) {
    time.Assign(before);
    time.Changed();
    throw;
  }
}

// Sets the event time and searches the return from it; when the search
// fails, the horoscope keeps the event it had before, not the time given.
template <class Search>
void SetTimeAndSearch(THorErgBasis& h, const CTime& time, Search&& search) {
  const CTime before(h.GetTime());
  h.THorErgBasis::SetTime(time);
  try {
    search();
  } catch (...) {
    h.GetTime().Assign(before);
    h.GetTime().Changed();
    throw;
  }
}

double RhythmUnitDays(int unit) {
  static constexpr double kDays[] = {365.2425, 30.436875, 7.0, 1.0, 1.0 / 24, 1.0 / 1440, 1.0 / 86400};
  return unit >= 1 && unit <= 7 ? kDays[unit - 1] : kDays[0];
}

// Days of one cycle of the house rhythm: twelve houses of the settings' units.
double RhythmCycleDays() {
  const IHoroscopeSettings& settings = HoroscopeSettings();
  double units = settings.RhythmUnitsPerHouse();
  if (units < 0.1) units = 7.0;
  return 12.0 * units * RhythmUnitDays(settings.RhythmUnit());
}

void HandOverTime(const CTime& time) {
  if (TGlobalData* data = GlobalData()) data->Time.Assign(time);
}

}  // namespace

// --- solar return ------------------------------------------------------------

THorSolar::THorSolar(int kind) : THorErgBasis(kind) { Clear(); }

void THorSolar::SetTime(const CTime& time) {
  SetTimeAndSearch(*this, time, [this] { RecomputeReturn(); });
}

std::string THorSolar::GetKindTitle(int width) const {
  if (width == -1) return THorErgBasis::GetKindTitle(-1);
  const std::string title = std::to_string(solarNumber_) + "." + THorErgBasis::GetKindTitle(0);
  return width != 0 ? TruncateWithDots(title, width) : title;
}

void THorSolar::TakeOverBase(THorBasis0& base) {
  THorErgBasis::TakeOverBase(base);
  RecomputeReturn();
}

double THorSolar::GetBaseJulianDay() {
  return GetBirthTime().GetJulianDay() + YearsOfNumber(solarNumber_) * RhythmCycleDays();
}

double THorSolar::GetBaseOffset() { return GetBaseJulianDay() - GetBirthTime().GetJulianDay(); }

void THorSolar::Clear() {
  THorErgBasis::Clear();
  solarNumber_ = 0;
}

void THorSolar::Assign(THorBasis0& source0) {
  THorErgBasis::Assign(source0);
  auto* source = dynamic_cast<THorSolar*>(&source0);
  if (source == nullptr) {
    LogMsg(1, "THorSolar.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  solarNumber_ = source->solarNumber_;
}

void THorSolar::InitFromArec(const TARec& rec) {
  THorErgBasis::InitFromArec(rec);
  solarNumber_ = ArecGetInt16(rec, kArecNumber);
}

void THorSolar::StoreToArec(TARec& rec) {
  // The number first: bringing it in line may move the event, which the
  // record must then show.
  const int number = GetSolarNumber();
  THorErgBasis::StoreToArec(rec);
  ArecSetInt16(rec, kArecNumber, static_cast<std::int16_t>(number));
}

bool THorSolar::StepNext() {
  if (!THorErgBasis::StepNext()) return false;
  // The next number rather than the calendar year after the return's: a
  // birth late on 31 December has returns that fall on 1 January, and
  // counting by their calendar year would skip one.
  SearchReturn(NumberOfYears(YearsOfNumber(GetSolarNumber()) + 1));
  ChooseYear(GetReturnYear());
  return true;
}

// A year asked for (or a number, which names the year of its return) gives
// the return in that year; a moment gives the return in force at it; a
// chart read from a file, which keeps neither, is taken by its year.
void THorSolar::TakeOverEvent(THorErgBasis& other) {
  auto* solar = dynamic_cast<THorSolar*>(&other);
  if (solar && solar->chosenMoment_) {
    const double moment = *solar->chosenMoment_;
    SetEventMoment(moment);
    chosenMoment_ = moment;
    chosenYear_.reset();
    return;
  }
  SetSolarYear(solar && solar->chosenYear_ ? *solar->chosenYear_ : other.GetTime().GetYear());
}

void THorSolar::ChooseYear(int year) {
  chosenYear_ = year;
  chosenMoment_.reset();
}

int THorSolar::GetSolarNumber() {
  SyncSolarNumber();
  return solarNumber_;
}

void THorSolar::SetSolarNumber(int n) {
  SearchReturn(ToSolarNumber(1, n));
  ChooseYear(GetReturnYear());
}

void THorSolar::SetSolarYear(int year) {
  SearchReturn(ToSolarNumber(2, year - GetBirthTime().GetYear()));
  ChooseYear(year);
}

int THorSolar::GetReturnYear() const { return GetTime().GetYear(); }

void THorSolar::RecomputeReturn() {
  const double birth = GetBirthTime().GetJulianDay();
  const double event = GetTime().GetJulianDay();
  if (std::fabs(NormRange(SunLongitudeAt(event) - SunLongitudeAt(birth), -180.0, 180.0)) < 1e-5) return;
  SearchReturn(ToSolarNumber(3, std::nearbyint(event - birth)));
  chosenMoment_ = event;
  chosenYear_.reset();
}

void THorSolar::SyncSolarNumber() {
  const double k = YearsOfNumber(solarNumber_);
  const double days = GetTime().GetJulianDay() - GetBirthTime().GetJulianDay();
  if (std::fabs(std::nearbyint(k * 365.25) - std::nearbyint(days)) > 1.0) RecomputeReturn();
}

int THorSolar::ToSolarNumber(int mode, double value) const {
  if (mode == 3) {
    const double years = value / (RhythmCycle ? RhythmCycleDays() : 365.25);
    if (!std::isfinite(years)) throw EMathError("Solarnummer nicht berechenbar");
    value = static_cast<double>(FloorToInt(years));
    mode = 2;
  }
  if (mode == 2) return NumberOfYears(static_cast<std::int64_t>(value));
  const int n = static_cast<int>(value);
  return n == 0 ? 1 : n;
}

void THorSolar::SearchReturn(int n) {
  CEphTime& time = GetTime();
  GuardedSearch(time, [&] {
    const double birth = GetBirthTime().GetJulianDay();
    const double target = SunLongitudeAt(birth);
    time.SetJulianDay(birth + YearsOfNumber(n) * 365.25);
    FindSunLongitude(kSunNearest, time, target);
  });
  solarNumber_ = n;
  HandOverTime(time);
}

void THorSolar::ReadAafKindValues(TChunkHead& /*head*/) {
  // Exchange files carry no number: it follows from the day distance. An
  // event within half a year after the birth gives -1, which counts as 1.
  // A damaged record may put the event millions of years away: the number
  // stays within what a count of returns can be.
  const double h =
      std::clamp(std::nearbyint((GetTime().GetJulianDay() - GetBirthTime().GetJulianDay()) / 365.25), -1.0e6, 1.0e6);
  solarNumber_ = h > 0 ? static_cast<int>(h) + 1 : static_cast<int>(h) - 1;
}

// --- lunar return ------------------------------------------------------------

THorLunar::THorLunar(int kind) : THorErgBasis(kind) { Clear(); }

void THorLunar::SetTime(const CTime& time) {
  SetTimeAndSearch(*this, time, [this] { SearchReturn(); });
}

void THorLunar::TakeOverBase(THorBasis0& base) {
  THorErgBasis::TakeOverBase(base);
  SearchReturn();
}

bool THorLunar::StepNext() {
  if (!THorErgBasis::StepNext()) return false;
  CEphTime& time = GetTime();
  GuardedSearch(time, [&] {
    const double target = MoonLongitudeAt(GetBirthTime().GetJulianDay());
    time.SetJulianDay(time.GetJulianDay() + kLunarStepDays);
    FindMoonLongitude(kMoonAbsoluteTarget, time, target, 0.0);
  });
  return true;
}

void THorLunar::TakeOverEvent(THorErgBasis& other) {
  SetEventMoment(other.ChosenMoment().value_or(other.GetTime().GetJulianDay()));
}

void THorLunar::SearchReturn() {
  CEphTime& time = GetTime();
  const double from = time.GetJulianDay();
  GuardedSearch(time, [&] {
    const double target = MoonLongitudeAt(GetBirthTime().GetJulianDay());
    time.SetJulianDay(time.GetJulianDay() + kReturnLeadDays);
    FindMoonLongitude(kMoonAbsoluteTarget | kMoonPrevious, time, target, 0.0);
  });
  chosenMoment_ = from;
}

// --- lunation return ---------------------------------------------------------

THorLunation::THorLunation(int kind) : THorErgBasis(kind) { Clear(); }

void THorLunation::SetTime(const CTime& time) {
  SetTimeAndSearch(*this, time, [this] { SearchReturn(); });
}

void THorLunation::TakeOverBase(THorBasis0& base) {
  THorErgBasis::TakeOverBase(base);
  SearchReturn();
}

bool THorLunation::StepNext() {
  if (!THorErgBasis::StepNext()) return false;
  CEphTime& time = GetTime();
  GuardedSearch(time, [&] {
    const double birth = GetBirthTime().GetJulianDay();
    const double sun = SunLongitudeAt(birth);
    const double moon = MoonLongitudeAt(birth);
    time.SetJulianDay(time.GetJulianDay() + kLunarStepDays);
    FindMoonLongitude(kMoonElongation, time, moon, sun);
  });
  return true;
}

void THorLunation::TakeOverEvent(THorErgBasis& other) {
  SetEventMoment(other.ChosenMoment().value_or(other.GetTime().GetJulianDay()));
}

void THorLunation::SearchReturn() {
  CEphTime& time = GetTime();
  const double from = time.GetJulianDay();
  GuardedSearch(time, [&] {
    const double birth = GetBirthTime().GetJulianDay();
    const double sun = SunLongitudeAt(birth);
    const double moon = MoonLongitudeAt(birth);
    time.SetJulianDay(time.GetJulianDay() + kReturnLeadDays);
    FindMoonLongitude(kMoonElongation | kMoonPrevious, time, moon, sun);
  });
  chosenMoment_ = from;
}

// --- Personar ----------------------------------------------------------------

THorPersonar::THorPersonar(int kind) : THorErgBasis(kind) { Clear(); }

std::string THorPersonar::GetKindTitle(int width) const {
  if (width == -1) return THorErgBasis::GetKindTitle(-1);
  const std::string title =
      std::to_string(number_) + "." + PlanetShort(planet_) + "-" + THorErgBasis::GetKindTitle(0);
  return width != 0 ? TruncateWithDots(title, width) : title;
}

void THorPersonar::Clear() {
  THorErgBasis::Clear();
  planet_ = 1;
  number_ = 1;
}

void THorPersonar::Assign(THorBasis0& source0) {
  THorErgBasis::Assign(source0);
  auto* source = dynamic_cast<THorPersonar*>(&source0);
  if (source == nullptr) {
    LogMsg(1, "THorPersonar.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  planet_ = source->planet_;
  number_ = source->number_;
}

void THorPersonar::InitFromArec(const TARec& rec) {
  THorErgBasis::InitFromArec(rec);
  number_ = ArecGetInt16(rec, kArecNumber);
  planet_ = rec[kArecKindByte];
  // Byte 332 is the planet here, not direction and key.
  direction_ = 1;
  key_ = 1;
}

void THorPersonar::StoreToArec(TARec& rec) {
  THorErgBasis::StoreToArec(rec);
  ArecSetInt16(rec, kArecNumber, static_cast<std::int16_t>(number_));
  rec[kArecKindByte] = planet_;
}

bool THorPersonar::StepNext() {
  if (!THorErgBasis::StepNext()) return false;
  if (planet_ == 14) return false;
  planet_ = planet_ == 11 ? 14 : static_cast<PointCode>(planet_ + 1);
  SearchReturn();
  return true;
}

void THorPersonar::TakeOverEvent(THorErgBasis& other) {
  auto* personar = dynamic_cast<THorPersonar*>(&other);
  if (!personar) return;
  planet_ = personar->planet_;
  SetPersonarYear(personar->GetBirthTime().GetYear() + YearsOfNumber(personar->number_));
}

void THorPersonar::SetPersonarYear(int year) {
  const int k = year - GetBirthTime().GetYear();
  const int before = number_;
  number_ = k + 1 > 0 ? k + 1 : k - 1;
  if (planet_ == 1) return;
  try {
    SearchReturn();
  } catch (...) {
    number_ = before;
    throw;
  }
}

void THorPersonar::SearchReturn() {
  CEphTime& time = GetTime();
  GuardedSearch(time, [&] {
    const double birth = GetBirthTime().GetJulianDay();
    const double sun = PlanetLongitudeAt(1, birth);
    const double planet = PlanetLongitudeAt(planet_, birth);
    time.SetJulianDay(birth + (Norm360(planet - sun) / 360.0 + YearsOfNumber(number_)) * 365.25);
    FindSunLongitude(kSunNearest, time, planet);
  });
}

namespace {

bool IsPersonarPlanet(int code) { return (code >= 2 && code <= 11) || code == 14; }

std::string Normalized(const std::string& text) {
  return NormalizeText(text, kNormTrimLeft | kNormTrimRight | kNormUpper);
}

}  // namespace

void THorPersonar::ReadAafKindValues(TChunkHead& head) {
  // The planet is written by its short name; anything else is no planet.
  const std::string planet = Normalized(head.GetChunkNamedValue(kAafInfo, "Planet"));
  planet_ = 1;
  for (int code = 2; code <= 14; ++code)
    if (IsPersonarPlanet(code) && !planet.empty() && planet == Normalized(PlanetShort(static_cast<PointCode>(code))))
      planet_ = static_cast<PointCode>(code);
  const std::string text = Normalized(head.GetChunkNamedValue(kAafInfo, "Personar"));
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool readable = error == std::errc() && end == text.data() + text.size() && std::abs(value) <= 2000;
  number_ = readable ? value : 1;
}

void THorPersonar::WriteAafKindValues(TChunkHead& head) {
  head.SetChunkNamedValue(kAafInfo, "Planet", PlanetShort(planet_));
  head.SetChunkNamedValue(kAafInfo, "Personar", std::to_string(number_));
}

// --- the family's creator ----------------------------------------------------

std::unique_ptr<THorBasis> CreateReturnKind(int kind) {
  switch (kind) {
    case 1: return std::make_unique<THorSolar>(kind);
    case 2: return std::make_unique<THorLunar>(kind);
    case 12: return std::make_unique<THorPersonar>(kind);
    case 28: return std::make_unique<THorLunation>(kind);
    default: return nullptr;
  }
}
