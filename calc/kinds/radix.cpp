#include "calc/kinds/radix.h"

#include <cmath>

#include "calc/aaf_format.h"
#include "calc/astro/ephemeris.h"
#include "calc/geo_points.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_groups.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text_services.h"
#include "core/texts.h"

namespace {

constexpr int kTablePositions = 40;
constexpr int kMcPosition = 13;
// The obliquity a place horoscope turns its MC with: it has no moment.
constexpr double kPlaceObliquity = 23.43929111;
// A searched whole degree counts as reached within this many degrees.
constexpr double kDegreeTolerance = 1e-5;
constexpr int kMaxDegreeSteps = 30;
constexpr std::size_t kRecordSourceChars = 20;

bool IsTshPlanet(int code) { return code >= 1 && code <= 11; }

// The planet code of a single short planet name (So, Mo, ... Kn), 0 when the
// text is anything else.
int TshPlanetFromToken(const std::string& text) {
  const std::string token = NormalizeText(text, kNormTrimLeft | kNormTrimRight | kNormUpper);
  for (int code = 1; code <= 11; ++code)
    if (token == NormalizeText(PlanetShort(static_cast<PointCode>(code)), kNormUpper)) return code;
  return 0;
}

// The first n characters of a text, counted in the record's code page.
std::string FirstChars(const std::string& text, std::size_t n) {
  std::string oem = Utf8ToOem850(text);
  if (oem.size() > n) oem.resize(n);
  return Oem850ToUtf8(oem);
}

void MarkPointUnavailable(CPlanBasis& point) {
  point.ChangeFlags(pfAvailabilityTested, pfAvailable | pfDirty | pfLongitudeOnly | pfFromRecord);
}

void MarkPointFromFile(CPlanBasis& point) {
  point.ChangeFlags(pfAvailabilityTested | pfAvailable, pfDirty | pfLongitudeOnly | pfFromRecord);
}

}  // namespace

std::unique_ptr<THorBasis> CreateRadixKind(int kind) {
  switch (kind) {
    case hkRadix:
    case hkHeliozentrisch: return std::make_unique<THorRadix>(kind);
    case 26: return std::make_unique<THorOrt>(kind);
    case 29: return std::make_unique<THorTSH>(kind);
    default: return nullptr;
  }
}

// --- radix -------------------------------------------------------------------------

THorRadix::THorRadix(int kind) : THorBasis(kind) {
  Clear();
  if (kind == hkHeliozentrisch) {
    SetPlaceKnown(false);
    SetKind(hkRadix);
    HelioDefault = 1;
  }
}

void THorRadix::Clear() {
  THorBasis::Clear();
  TimeFromPositionAllowed = 1;
}

// --- place horoscope -------------------------------------------------------------

THorOrt::THorOrt(int kind) : THorBasis(kind) { Clear(); }

void THorOrt::SetPlaceFlags() {
  AgeFlag = 0;
  // Switched off while it is still allowed, then never again.
  SetHeliocentric(false);
  HelioAllowed = 0;
  SpeedsMeaningful = 0;
  BirthPlaceComparable = 1;
  BirthTimeComparable = 0;
  SetPlaceKnown(true);
  SetTimeKnown(false);
  ProgressedOrDirected = 0;
}

namespace {

// A place horoscope has no moment; its time stands on a fixed day in GMT.
void SetPlaceHoroscopeTime(CTime& time) {
  time.SetDateText("1.1.1900");
  time.SetZoneOffset(0.0);
  time.SetZoneName("GMT");
}

}  // namespace

void THorOrt::Clear() {
  THorBasis::Clear();
  SetPlaceFlags();
  SetPlaceHoroscopeTime(GetTime());
  // Setting the fixed time is part of clearing, not a change to be saved.
  SetStoredSafe(1);
}

void THorOrt::TakeOverBase(THorBasis0& source) {
  THorBasis::TakeOverBase(source);
  SetPlaceFlags();
  SetPlaceHoroscopeTime(GetTime());
  if (!source.IsPlaceKnown()) GetOrt().Assign(HoroscopeSettings().ClockPlace());
}

void THorOrt::Assign(THorBasis0& source) {
  Clear();
  THorBasis::Assign(source);
  if (auto* place = dynamic_cast<THorOrt*>(&source))
    GeoName = place->GeoName;
  else
    LogMsgIf(1, false, "THorOrt.Assign : SetVar hat falschen Objekttyp");
}

void THorOrt::InitFromArec(const TARec& rec) {
  THorBasis::InitFromArec(rec);
  GeoName = ArecGetString(rec, kArecSource, kRecordSourceChars);
  // The points come from the reference file, as they did when the chart was
  // stored: a point the file does not give stands in the record at 0°, and
  // read from there it would be drawn at 0° Aries.
  for (int i = 0; i <= 13; ++i) PlanetObject(i)->ChangeFlags(pfDirty, pfFromRecord);
  SetHousesDirty(true);
}

void THorOrt::StoreToArec(TARec& rec) {
  THorBasis::StoreToArec(rec);
  // The reference file takes the source field; the source text is not kept.
  SetRecordSource(rec, FirstChars(GeoName, kRecordSourceChars));
}

void THorOrt::InitFromAaf(TChunkHead& head) {
  THorBasis::InitFromAaf(head);
  GeoName = head.GetChunkNamedValue(kAafInfo, "GEO");
}

void THorOrt::StoreToAaf(std::unique_ptr<TChunkHead>& chunk) {
  THorBasis::StoreToAaf(chunk);
  if (chunk) chunk->SetChunkNamedValue(kAafInfo, "GEO", GeoName);
}

double THorOrt::GetRamc() {
  CPlanBasis* mc = PlanetObject(kMcPosition);
  const double longitude = mc != nullptr ? mc->GetLongitude() : 0.0;
  return ScaleTanAngle(longitude, CosDeg(GetObliquity()));
}

double THorOrt::GetObliquity() { return kPlaceObliquity; }

void THorOrt::ComputeAll(int /*houseArgument*/, bool /*restrict*/) {
  GeoCalcPositions(*this);
  // The houses follow the MC of the reference file, so they come after it.
  if (HousesDirty()) RunHouseComputation();
  RestrictPointSelection();
}

void GeoCalcPositions(THorOrt& horoscope) {
  for (int p = 1; p < kTablePositions; ++p) horoscope.SetPlanetLongitude(p, 0.0);
  std::array<TGeoPoint, kGeoRecordCount> points{};
  try {
    points = GeoLoadPoints(horoscope.GeoName);
  } catch (const EInOutError& e) {
    // A cache that cannot be rebuilt leaves the chart without points; the
    // getter that asked for a position must not fail over it.
    LogMsg(2, std::string("GeoCalcPositions : ") + e.what());
  }
  const COrt& place = horoscope.GetOrt();
  for (int p = 0; p < kTablePositions; ++p) {
    CPlanBasis* point = horoscope.PlanetObject(p);
    if (point == nullptr) continue;
    const int code = point->GetCode();
    double longitude = 0.0;
    if (code < kGeoRecordCount &&
        GeoPointLongitude(points[static_cast<std::size_t>(code)], place.GetLongitude(), place.GetLatitude(),
                          longitude)) {
      point->SetLongitude(longitude);
      MarkPointFromFile(*point);
    } else {
      MarkPointUnavailable(*point);
    }
  }
  // Points asked for by code behind the table have no place in the file.
  for (int p = kTablePositions; p < horoscope.PointCount(); ++p)
    if (CPlanBasis* point = horoscope.PointAt(p)) MarkPointUnavailable(*point);
}

// --- TSH -------------------------------------------------------------------------------

THorTSH::THorTSH(int kind) : THorBasis(kind) { Clear(); }

void THorTSH::Clear() {
  THorBasis::Clear();
  TshPlanet = 1;
  TshDegree = -3;
  search_ = TTshSearch::None;
}

void THorTSH::Assign(THorBasis0& source) {
  THorBasis::Assign(source);
  if (auto* tsh = dynamic_cast<THorTSH*>(&source)) {
    TshPlanet = tsh->TshPlanet;
    TshDegree = tsh->TshDegree;
    search_ = tsh->search_;
  } else {
    LogMsgIf(1, false, "THorTSH.Assign : SetVar hat falschen Objekttyp");
  }
}

CEphTime& THorTSH::GetCalcTime() {
  if (TshDegree == -1 || (TshDegree >= 0 && TshDegree <= 359)) {
    const int degree = TshDegree;
    TshDegree = -3;
    FindDegreeByFormula(degree);
  }
  return GetTime();
}

std::string THorTSH::GetKindTitle(int width) const {
  const std::string title = THorBasis0::GetKindTitle(width);
  if (width == -1) return title;
  return TruncateWithDots(PlanetShort(TshPlanet) + "-" + title, width);
}

bool THorTSH::StepNext() {
  if (!THorBasis::StepNext()) return false;
  // A degree that was not reached ends the series instead of showing a
  // moment that is none.
  return FindNextWholeDegree();
}

void THorTSH::InitFromArec(const TARec& rec) {
  THorBasis::InitFromArec(rec);
  const int planet = rec[kArecKindByte];
  TshPlanet = static_cast<std::uint8_t>(IsTshPlanet(planet) ? planet : 1);
}

void THorTSH::StoreToArec(TARec& rec) {
  THorBasis::StoreToArec(rec);
  rec[kArecKindByte] = TshPlanet;
}

void THorTSH::InitFromAaf(TChunkHead& head) {
  THorBasis::InitFromAaf(head);
  TChunkHead* effective = head.EffectiveHead();
  const int planet = TshPlanetFromToken((effective != nullptr ? effective : &head)->GetChunkNamedValue(kAafInfo, "Planet"));
  TshPlanet = static_cast<std::uint8_t>(IsTshPlanet(planet) ? planet : 1);
}

void THorTSH::StoreToAaf(std::unique_ptr<TChunkHead>& chunk) {
  THorBasis::StoreToAaf(chunk);
  if (chunk) chunk->SetChunkNamedValue(kAafInfo, "Planet", PlanetShort(TshPlanet));
}

namespace {

// Longitude and daily motion of a planet from the ephemeris.
bool PlanetMotion(int planet, double julianDay, double& longitude, double& speed) {
  double latitude = 0.0;
  double distance = 0.0;
  if (CalcPlanet(planet, kMoonMotion, julianDay, longitude, speed, latitude, distance) != 0) return false;
  return std::isfinite(longitude) && std::isfinite(speed);
}

}  // namespace

int TshSearchTarget(int degree, double longitude, double speed) {
  if (degree >= 0) return degree;
  const int whole = static_cast<int>(std::trunc(longitude));
  return speed >= 0.0 ? (whole + 1) % 360 : whole;
}

TTshSearch SearchNextWholeDegree(const TPlanetMotion& motion, double& julianDay) {
  double t = julianDay;
  double longitude = 0.0;
  double speed = 0.0;
  if (!motion(t, longitude, speed)) return TTshSearch::NotFound;
  // On a whole degree, rounding gives that degree; the target is the next.
  double target = Norm360(std::nearbyint(longitude) + (speed >= 0.0 ? 1.0 : -1.0));
  double c = NormRange(longitude, target - 180.0, target + 180.0);
  double previousSpeed = 0.0;
  for (int n = 0; n <= kMaxDegreeSteps; ++n) {
    // The body turned between the last two steps: the degree it heads for
    // now lies one further in its new direction.
    if (previousSpeed * speed < 0.0) target = Norm360(target + (speed >= 0.0 ? 1.0 : -1.0));
    previousSpeed = speed;
    if (speed == 0.0) return TTshSearch::Station;
    t += (target - c) / speed;
    if (!std::isfinite(t)) return TTshSearch::Station;
    if (!motion(t, longitude, speed)) return TTshSearch::NotFound;
    c = NormRange(longitude, target - 180.0, target + 180.0);
    if (std::fabs(c - target) < kDegreeTolerance) {
      julianDay = t;
      return TTshSearch::Found;
    }
  }
  return TTshSearch::NotFound;
}

bool THorTSH::FindDegreeByFormula(int degree) {
  if (degree < -1 || degree > 359) return false;
  const double start = GetTime().GetJulianDay();
  double longitude = 0.0;
  double speed = 0.0;
  bool found = false;
  if (PlanetMotion(TshPlanet, start, longitude, speed)) {
    const int target = TshSearchTarget(degree, longitude, speed);
    // The planet's longitude minus the degree, searched for its zero.
    const std::string formula = PlanetShort(TshPlanet) + "-" + FormatDegrees(0, target);
    found = HoroscopeEnvironment().SearchFormelTime(formula, *this);
  }
  // A search that found nothing leaves the chart where it was.
  if (!found) GetTime().SetJulianDay(start);
  search_ = found ? TTshSearch::Found : TTshSearch::NotFound;
  UpdateSurname();
  return found;
}

bool THorTSH::FindNextWholeDegree() {
  double t = GetTime().GetJulianDay();
  const int planet = TshPlanet;
  search_ = SearchNextWholeDegree(
      [planet](double jd, double& longitude, double& speed) { return PlanetMotion(planet, jd, longitude, speed); },
      t);
  if (search_ == TTshSearch::Found) GetTime().SetJulianDay(t);
  UpdateSurname();
  return search_ == TTshSearch::Found;
}

void THorTSH::UpdateSurname() {
  SetNames("", PlanetName(TshPlanet) + " " + FormatAngle(0, 0x6005, PlanetLongitude(TshPlanet)));
}
