#include "calc/kinds/directions.h"

#include <cmath>
#include <string>

#include "calc/aaf_format.h"
#include "calc/astro/angle_formulas.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_groups.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/log.h"
#include "core/parse.h"
#include "core/text_services.h"

namespace {

constexpr double kYearDays = 365.25;
constexpr double kNaibodRate = 0.985647222;
constexpr double kLunarArcRate = 12.5;
// The Moon's mean daily motion in longitude.
constexpr double kMoonMeanMotion = 13.176358;

// Marks every own point of a horoscope as not computable; used when the arc
// itself cannot be computed, so that no undirected position is shown as a
// directed one.
void MarkAllUnavailable(THorBasis& horoscope) {
  for (int p = 0; p < horoscope.PointCount(); ++p) {
    if (CPlanBasis* point = horoscope.PointAt(p); point != nullptr && point->BelongsTo(&horoscope)) {
      point->ChangeFlags(pfAvailabilityTested, pfAvailable | pfDirty);
    }
  }
  horoscope.RestrictPointSelection();
}

struct TPassGuard {
  bool& flag;
  explicit TPassGuard(bool& f) : flag(f) { flag = true; }
  ~TPassGuard() { flag = false; }
};

}  // namespace

// --- THorGradDirBasis --------------------------------------------------------------

THorGradDirBasis::THorGradDirBasis(int kind) : THorErgBasis(kind) {
  ProgressedOrDirected = 1;
  HelioAllowed = 0;
}

double THorGradDirBasis::DirectedYears() {
  return (GetTime().GetJulianDay() - GetBirthTime().GetJulianDay()) / kYearDays * GetDirection();
}

double THorGradDirBasis::GetDailyRate(int /*listPosition*/) { return GetDirection() * rate_ / kYearDays; }

void THorGradDirBasis::Clear() {
  THorErgBasis::Clear();
  arc_ = 0.0;
  ProgressedOrDirected = 1;
  HelioAllowed = 0;
}

void THorGradDirBasis::Assign(THorBasis0& source) {
  THorErgBasis::Assign(source);
  auto* other = dynamic_cast<THorGradDirBasis*>(&source);
  if (other == nullptr) {
    LogMsg(1, "THorGradDirBasis.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  arc_ = other->arc_;
  rate_ = other->rate_;
}

double THorGradDirBasis::DirectLongitude(double longitude) const { return Norm360(longitude + arc_); }

void THorGradDirBasis::ComputeAll(int houseArgument, bool restrict) { ComputeDirected(houseArgument, restrict); }

void THorGradDirBasis::ComputeDirected(int houseArgument, bool restrict) {
  SetHousesDirty(true);
  {
    TPassGuard guard(inPass_);
    THorErgBasis::ComputeAll(houseArgument, false);
  }
  CHaus& houses = Houses();
  if (houses.HasAxes()) {
    const double ac = houses.GetAC();
    const double mc = houses.GetMC();
    houses.SetAC(Norm360(ac + arc_));
    houses.SetMC(Norm360(mc + arc_));
  }
  if (houses.HasCusps()) {
    double cusps[6];
    for (int i = 0; i < 6; ++i) cusps[i] = houses.GetCusp(i + 1);
    for (int i = 0; i < 6; ++i) houses.SetCusp(i + 1, Norm360(cusps[i] + arc_));
  }
  if (restrict) RestrictPointSelection();
}

void THorGradDirBasis::ComputePoint(CPlanBasis& point) {
  if (!inPass_) {
    // Outside the full pass the houses already hold moved axes and cusps, and
    // an axis point read from them would be moved twice: the pass computes
    // this point together with the houses.
    ComputeAll(0, false);
    if (!point.IsDirty()) return;
  }
  THorErgBasis::ComputePoint(point);
  if (point.IsDerived()) return;  // computed from points that are moved already
  point.SetLongitude(Norm360(point.GetLongitude() + arc_));
  point.SetLatitude(0.0);
  point.SetSpeed(0.0);
}

// --- THorGradDir -----------------------------------------------------------------

THorGradDir::THorGradDir(int kind) : THorGradDirBasis(kind) { Clear(); }

bool THorGradDir::RateFitsRecord(double degreesPerYear) {
  if (!std::isfinite(degreesPerYear) || std::fabs(degreesPerYear) > 18.0) return false;
  std::uint8_t code[3];
  PackAngle24(code, Norm360(degreesPerYear * 10.0));
  const double back = UnpackAngle24Signed(code) / 10.0;
  // One unit of the code is 1/432000 degree per year.
  return std::fabs(back - degreesPerYear) <= 1.0 / 432000.0;
}

bool THorGradDir::SetRate(double degreesPerYear) {
  if (!RateFitsRecord(degreesPerYear)) return false;
  if (rate_ != degreesPerYear) {
    rate_ = degreesPerYear;
    RecomputePlanets(cwEverything);
  }
  return true;
}

void THorGradDir::TakeRateSetting(double value, bool signTurnsDirection) {
  if (signTurnsDirection && value < 0) {
    value = -value;
    SetDirection(-1);
  }
  if (value == 0.0 || !RateFitsRecord(value)) {
    if (value != 0.0) LogMsg(1, "THorGradDir: Grad pro Jahr " + std::to_string(value) + " nicht speicherbar, 1.0 gilt");
    value = 1.0;
  }
  rate_ = value;
}

std::string THorGradDir::GetKindTitle(int width) const {
  if (width == -1) return THorErgBasis::GetKindTitle(width);
  if (GetDirection() == -1) return FormatAngle(0, 0x0041, -rate_) + "-Direktion";
  return FormatAngle(1, 0x0441, rate_) + "-Direktion";
}

void THorGradDir::Clear() {
  THorGradDirBasis::Clear();
  TakeRateSetting(HoroscopeSettings().EntryDefaults().DegreeDirectionKey, true);
}

void THorGradDir::TakeOverChoices(const THorErgBasis& other) {
  THorGradDirBasis::TakeOverChoices(other);
  if (const auto* grad = dynamic_cast<const THorGradDir*>(&other)) SetRate(grad->GetRate());
}

void THorGradDir::TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) {
  THorGradDirBasis::TakeDirectionSetting(setting, withFormula);
  SetDirection(setting.Direction);
  TakeRateSetting(std::fabs(setting.DegreesPerYear), false);
}

void THorGradDir::InitFromArec(const TARec& rec) {
  THorGradDirBasis::InitFromArec(rec);
  rate_ = ArecGetAngleSigned(rec, kArecSpeeds) / 10.0;
}

void THorGradDir::StoreToArec(TARec& rec) {
  THorGradDirBasis::StoreToArec(rec);
  ArecSetAngle(rec, kArecSpeeds, Norm360(rate_ * 10.0));
}

// The exchange table gives the degree direction no "Direction" value, so a
// converse degree direction came back forward; it is kept like that of the
// other directions.
void THorGradDir::ReadAafKindValues(TChunkHead& head) {
  const std::string direction =
      NormalizeText(head.GetChunkNamedValue(kAafInfo, "Direction"), kNormTrimLeft | kNormTrimRight | kNormUpper);
  SetDirection(direction == "-1" ? -1 : 1);
  const std::string text = head.GetChunkNamedValue(kAafInfo, "Deg/Year");
  double value = 0.0;
  std::int32_t error = 1;
  if (!text.empty()) ParseNumberText(text, value, error, kStoredText);
  TakeRateSetting(error == 0 ? value : 0.0, false);
}

void THorGradDir::WriteAafKindValues(TChunkHead& head) {
  if (GetDirection() == -1) head.SetChunkNamedValue(kAafInfo, "Direction", "-1");
  head.SetChunkNamedValue(kAafInfo, "Deg/Year", FormatDegrees(2, rate_));
}

void THorGradDir::ComputeAll(int houseArgument, bool /*restrict*/) {
  arc_ = DirectedYears() * rate_;
  ComputeDirected(houseArgument, true);
}

// --- THorSonnenbogen, THorMondbogen --------------------------------------------------

THorSonnenbogen::THorSonnenbogen(int kind) : THorGradDirBasis(kind) { Clear(); }

void THorSonnenbogen::Clear() {
  THorGradDirBasis::Clear();
  rate_ = 1.0;
}

void THorSonnenbogen::TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) {
  THorGradDirBasis::TakeDirectionSetting(setting, withFormula);
  SetDirection(setting.Direction);
  SetKey(setting.KeySolarArc);
}

void THorSonnenbogen::ComputeAll(int houseArgument, bool /*restrict*/) {
  const double jdBirth = GetBirthTime().GetJulianDay();
  const double years = DirectedYears();
  double sun0 = 0.0, speed = 0.0, sun = 0.0, unused = 0.0;
  if (GetSunPosition(jdBirth, sun0, speed) != 0 ||
      (GetKey() == 1 && GetSunPosition(jdBirth + years, sun, unused) != 0)) {
    MarkAllUnavailable(*this);
    return;
  }
  // The Sun's progress over at most a lifetime of days stays below half a
  // circle: across 0 Aries the difference of the longitudes is folded.
  arc_ = GetKey() == 1 ? NormRange(sun - sun0, -180.0, 180.0) : years * speed;
  ComputeDirected(houseArgument, true);
}

THorMondbogen::THorMondbogen(int kind) : THorGradDirBasis(kind) { Clear(); }

void THorMondbogen::Clear() {
  THorGradDirBasis::Clear();
  rate_ = kLunarArcRate;
}

void THorMondbogen::TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) {
  THorGradDirBasis::TakeDirectionSetting(setting, withFormula);
  SetDirection(setting.Direction);
  SetKey(setting.KeyLunarArc);
}

void THorMondbogen::ComputeAll(int houseArgument, bool /*restrict*/) {
  const double jdBirth = GetBirthTime().GetJulianDay();
  const double years = DirectedYears();
  double moon0 = 0.0, speed = 0.0, moon = 0.0, unused = 0.0;
  if (GetMoonPosition(jdBirth, moon0, speed) != 0 ||
      (GetKey() == 1 && GetMoonPosition(jdBirth + years, moon, unused) != 0)) {
    MarkAllUnavailable(*this);
    return;
  }
  // The Moon's progress goes round the circle several times in a life: the
  // whole turns come from its mean motion, the rest from the longitudes
  // (the true Moon stays well within half a circle of the mean one).
  if (GetKey() == 1) {
    const double mean = years * kMoonMeanMotion;
    arc_ = mean + NormRange(moon - moon0 - mean, -180.0, 180.0);
  } else {
    arc_ = years * speed;
  }
  ComputeDirected(houseArgument, true);
}

// --- THorPrimaerBasis -----------------------------------------------------------------

THorPrimaerBasis::THorPrimaerBasis(int kind) : THorErgBasis(kind) {
  ProgressedOrDirected = 1;
  HelioAllowed = 0;
}

double THorPrimaerBasis::KeyRate(std::uint32_t key) { return key == 1 ? kNaibodRate : 1.0; }

double THorPrimaerBasis::GetDailyRate(int /*listPosition*/) { return GetDirection() * KeyRate(GetKey()) / kYearDays; }

void THorPrimaerBasis::Clear() {
  THorErgBasis::Clear();
  arc_ = 0.0;
  ProgressedOrDirected = 1;
  HelioAllowed = 0;
}

void THorPrimaerBasis::Assign(THorBasis0& source) {
  THorErgBasis::Assign(source);
  auto* other = dynamic_cast<THorPrimaerBasis*>(&source);
  if (other == nullptr) {
    LogMsg(1, "THorPrimaerBasis.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  arc_ = other->arc_;
}

void THorPrimaerBasis::TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) {
  THorErgBasis::TakeDirectionSetting(setting, withFormula);
  SetDirection(setting.Direction);
  SetKey(setting.KeyPrimary);
}

double THorPrimaerBasis::DirectedLongitude(CPlanBasis* /*point*/, int /*axisCode*/, int /*cusp*/) { return 0.0; }

void THorPrimaerBasis::ComputeAll(int houseArgument, bool restrict) {
  SetHousesDirty(true);
  arc_ = (GetTime().GetJulianDay() - GetBirthTime().GetJulianDay()) * KeyRate(GetKey()) / kYearDays * GetDirection();
  {
    TPassGuard guard(inPass_);
    THorErgBasis::ComputeAll(houseArgument, false);
  }
  CHaus& houses = Houses();
  // Every directed value is taken from the birth's houses before any is set.
  if (houses.HasAxes()) {
    const double ac = DirectedLongitude(nullptr, 12, 0);
    const double mc = DirectedLongitude(nullptr, 13, 0);
    double cusps[6];
    const bool withCusps = houses.HasCusps();
    if (withCusps)
      for (int i = 0; i < 6; ++i) cusps[i] = DirectedLongitude(nullptr, 0, i + 1);
    houses.SetAC(ac);
    houses.SetMC(mc);
    if (withCusps)
      for (int i = 0; i < 6; ++i) houses.SetCusp(i + 1, cusps[i]);
  } else if (houses.HasCusps()) {
    double cusps[6];
    for (int i = 0; i < 6; ++i) cusps[i] = DirectedLongitude(nullptr, 0, i + 1);
    for (int i = 0; i < 6; ++i) houses.SetCusp(i + 1, cusps[i]);
  }
  if (restrict) RestrictPointSelection();
}

void THorPrimaerBasis::ComputePoint(CPlanBasis& point) {
  if (!inPass_) {
    ComputeAll(0, false);
    if (!point.IsDirty()) return;
  }
  THorErgBasis::ComputePoint(point);
  // Fortune and formula points come from points that are directed already;
  // directing them once more would count the arc twice.
  if (point.IsDerived() || !point.IsAvailable()) return;
  const double directed = DirectedLongitude(&point, 0, 0);
  point.SetLongitude(directed);
  point.SetLatitude(0.0);
  point.SetSpeed(0.0);
}

double THorPrimaerBasis::DirectedMeridianPoint(CPlanBasis& point, double directedRamc) {
  const double e = GetBirthTime().GetObliquity();
  const double phi = GetOrt().GetLatitude();
  if (point.GetCode() == 28) return CodescendentFromRamc(directedRamc, phi, e);
  const double vertex = VertexFromRamc(directedRamc, phi, e);
  if (vertex == -1.0) {
    point.ChangeFlags(pfAvailabilityTested, pfAvailable);
    return 0.0;
  }
  return vertex;
}

double THorPrimaerBasis::DirectedInSystem(TMundaneMeasure measure, CPlanBasis* point, int axisCode, int cusp) {
  const CEphTime& birth = GetBirthTime();
  const double e = birth.GetObliquity();
  const double phi = GetOrt().GetLatitude();
  const double ramc = birth.LocalSiderealTime(GetOrt().GetLongitude());
  const double directedRamc = Norm360(ramc + arc_);
  // The meridian of the turned sky, with the obliquity the houses take, so
  // that the arc 0 gives the MC of the birth exactly.
  const double mc = RaToLongitude(directedRamc, e);
  // The ascendant is the degree rising under the turned meridian at the
  // birth latitude, in every system. The horizon is a circle of position
  // and the line of semi-arc share 0, so those systems keep it rising;
  // carried along its hour circle it would leave the horizon, so there it
  // goes by its circle of position too.
  const TMundaneMeasure horizon =
      measure == TMundaneMeasure::HourCircle ? TMundaneMeasure::PositionCircle : measure;
  const auto ascendant = [&] {
    return MundaneDirectedLongitude(horizon, Houses().GetAC(), 0.0, phi, ramc, birth.GetCenturies(), arc_);
  };
  double longitude = 0.0;
  double latitude = 0.0;
  if (point != nullptr) {
    switch (point->GetCode()) {
      case 12: return ascendant();
      case 40: return Norm360(ascendant() + 180.0);
      case 13: return mc;
      case 41: return Norm360(mc + 180.0);
      case 27:
      case 28: return DirectedMeridianPoint(*point, directedRamc);
      default: break;
    }
    longitude = point->GetLongitude();
    latitude = point->GetLatitude();
  } else if (cusp >= 1 && cusp <= 6) {
    // Where the houses put the MC on cusp 10, cusp 4 is the IC and stays
    // opposite the directed MC.
    if (cusp == 4 && Houses().WritesMcCusp()) return Norm360(mc + 180.0);
    if (cusp == 1 && Houses().WritesAcCusp()) return ascendant();
    longitude = Houses().GetCusp(cusp);
  } else if (axisCode == 12) {
    return ascendant();
  } else if (axisCode == 13) {
    return mc;
  } else {
    return 0.0;
  }
  return MundaneDirectedLongitude(measure, longitude, latitude, phi, ramc, birth.GetCenturies(), arc_);
}

// --- THorPrimaer -----------------------------------------------------------------

THorPrimaer::THorPrimaer(int kind) : THorPrimaerBasis(kind) { Clear(); }

double THorPrimaer::DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) {
  const CEphTime& birth = GetBirthTime();
  const double e = birth.GetObliquity();
  const double phi = GetOrt().GetLatitude();
  const double ramc = birth.LocalSiderealTime(GetOrt().GetLongitude());
  double longitude = 0.0;
  double latitude = 0.0;
  if (point != nullptr) {
    const int code = point->GetCode();
    if (code == 27 || code == 28) {
      CPlanBasis* mcPoint = PlanetObject(13);
      if (mcPoint == nullptr) return 0.0;
      if (mcPoint->IsDirty()) ComputePoint(*mcPoint);
      return DirectedMeridianPoint(*point, ScaleTanAngle(mcPoint->GetLongitude(), std::cos(e * M_PI / 180.0)));
    }
    longitude = point->GetLongitude();
    latitude = point->GetLatitude();
  } else if (cusp >= 1 && cusp <= 6) {
    longitude = Houses().GetCusp(cusp);
  } else if (axisCode == 12) {
    longitude = Houses().GetAC();
  } else if (axisCode == 13) {
    longitude = Houses().GetMC();
  } else {
    return 0.0;
  }
  return PrimaryDirectionLongitude(longitude, latitude, phi, ramc, 0.0, arc_);
}

// --- the house-system kinds -----------------------------------------------------------

THorPrimaerRegiomontan::THorPrimaerRegiomontan(int kind) : THorPrimaerBasis(kind) { Clear(); }

double THorPrimaerRegiomontan::DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) {
  return DirectedInSystem(TMundaneMeasure::PositionCircle, point, axisCode, cusp);
}

THorPrimaerPlacidus::THorPrimaerPlacidus(int kind) : THorPrimaerBasis(kind) { Clear(); }

double THorPrimaerPlacidus::DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) {
  return DirectedInSystem(TMundaneMeasure::SemiArc, point, axisCode, cusp);
}

THorPrimaerCampanus::THorPrimaerCampanus(int kind) : THorPrimaerBasis(kind) { Clear(); }

double THorPrimaerCampanus::DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) {
  return DirectedInSystem(TMundaneMeasure::PositionCircle, point, axisCode, cusp);
}

THorPrimaerAlcabitius::THorPrimaerAlcabitius(int kind) : THorPrimaerBasis(kind) { Clear(); }

double THorPrimaerAlcabitius::DirectedLongitude(CPlanBasis* point, int axisCode, int cusp) {
  return DirectedInSystem(TMundaneMeasure::HourCircle, point, axisCode, cusp);
}

// --- the family's creator -----------------------------------------------------------------

std::unique_ptr<THorBasis> CreateDirectionKind(int kind) {
  switch (kind) {
    case 5: return std::make_unique<THorSonnenbogen>(kind);
    case 7: return std::make_unique<THorPrimaer>(kind);
    case 9: return std::make_unique<THorGradDir>(kind);
    case 11: return std::make_unique<THorMondbogen>(kind);
    case 33: return std::make_unique<THorPrimaerRegiomontan>(kind);
    case 34: return std::make_unique<THorPrimaerPlacidus>(kind);
    case 35: return std::make_unique<THorPrimaerCampanus>(kind);
    case 36: return std::make_unique<THorPrimaerAlcabitius>(kind);
    default: return nullptr;
  }
}
