/*
 * Maps the span from birth to event onto a short span after birth and supplies the moments a
 * progressed chart is computed for. In the THorSekBasis classes a read of the planet or house time
 * that goes through UpdateTimes compares the event and birth days with those of the last build,
 * and on a difference runs the virtual ComputeTimes, where each kind has its own rule. Loading,
 * clearing and RecomputePlanets zero the remembered days to force a rebuild. THorKepler keeps no
 * such times: it takes the solar arc from the ephemeris and writes its five points itself in one
 * pass.
 */
#include "calc/kinds/progressions.h"

#include <cmath>

#include "calc/aaf_format.h"
#include "calc/astro/ephemeris.h"
#include "calc/astro/event_searches.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_groups.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/log.h"

namespace {

constexpr double kYearDays = 365.25;
constexpr double kSiderealMonth = 27.322071759;
// Sidereal hours gained per hour of the progressed day (the first key of the
// secondary progression) and per day of the year (the day horoscope).
constexpr double kSiderealGainPerDay = 0.0655304;
constexpr double kSiderealGainDayHoroscope = 0.0655304078868139;

// Near a present-day Julian day two neighbouring doubles lie about 5e-10 apart, so this tolerance
// amounts to exact equality: the smallest shift of a moment counts as a change. A NaN equals
// nothing and so leads to a rebuild at every check.
bool SameJd(double a, double b) { return std::fabs(a - b) <= 1e-30; }

}  // namespace

// --- THorSekBasis --------------------------------------------------------------

THorSekBasis::THorSekBasis(int kind)
    : THorErgBasis(kind), houseTime_(std::make_unique<CEphTime>()), planetTime_(std::make_unique<CEphTime>()) {
  ProgressedOrDirected = 1;
}

THorSekBasis::~THorSekBasis() = default;

// Looks at the two days alone. A changed key, direction or place is not noticed here and needs the
// remembered days zeroed, as RecomputePlanets does.
void THorSekBasis::UpdateTimes() {
  if (SameJd(GetTime().GetJulianDay(), cachedEventJd_) && SameJd(GetBirthTime().GetJulianDay(), cachedBirthJd_))
    return;
  ComputeTimes();
}

void THorSekBasis::ComputeTimes() {
  const double jdEvent = GetTime().GetJulianDay();
  const double jdBirth = GetBirthTime().GetJulianDay();
  // Stored before the work, so a build that stops early for want of a Sun position still counts as
  // done and is not retried until a moment moves or these days are reset.
  cachedEventJd_ = jdEvent;
  cachedBirthJd_ = jdBirth;

  // One day for each year of life: an event 10957.5 days after birth gives t = 30, thus the 30th
  // day after birth, or the 30th day before it with direction -1.
  const double t = (jdEvent - jdBirth) * GetDirection() / kYearDays;
  planetTime_->Assign(GetBirthTime());
  planetTime_->SetJulianDay(jdBirth + t);
  // The house time starts at 0h UT of the progressed day. Each known key then replaces that hour,
  // and this start is what remains when none does.
  houseTime_->Assign(*planetTime_);
  const double day0h = planetTime_->GetJulianDay0h();
  houseTime_->SetJulianDay(day0h);

  const double birthHour = GetBirthTime().GetUTHour();
  const double planetHour = planetTime_->GetUTHour();
  switch (GetKey()) {
    case 1:
      // Key 1 keeps the birth hour on the progressed day and adds a small sidereal correction.
      // With birth at 6h and planet time at 18h it is 12 / 24 * 0.0655304, about 0.0328 hours, so
      // the houses are taken for 6.0328h.
      houseTime_->SetJulianDay(day0h + (birthHour + (planetHour - birthHour) / 24.0 * kSiderealGainPerDay) / 24.0);
      break;
    case 2:
    case 3:
    case 4: {
      // Keys 2 to 4 first find the longitude of the progressed MC and then look for the hour that
      // brings it to the meridian. They differ in how far the MC has moved since birth.
      const double longitude = GetOrt().GetLongitude();
      const double birthObliquity = GetBirthTime().GetObliquity();
      const double mcBirth = RaToLongitude(GetBirthTime().LocalSiderealTime(longitude), birthObliquity);
      double x = 0.0;
      if (GetKey() == 4) {
        // Key 4 moves the MC by one degree a year without asking the ephemeris: after 30 years an
        // MC of 350 degrees stands at 20.
        x = Norm360(mcBirth + (jdEvent - jdBirth) * GetDirection() / kYearDays);
      } else {
        double sunBirth = 0.0, sunPlanet = 0.0, speed = 0.0;
        if (GetSunPosition(jdBirth, sunBirth, speed) != 0 ||
            GetSunPosition(planetTime_->GetJulianDay(), sunPlanet, speed) != 0) {
          LogMsg(1, "THorSekBasis: Sonnenposition nicht berechenbar");
          break;  // the house time stays at 0h of the progressed day
        }
        if (GetKey() == 2) {
          // Key 2 adds the Sun's arc in longitude: MC 100, Sun from 10 to 40 degrees, progressed
          // MC 130.
          x = Norm360(mcBirth - sunBirth + sunPlanet);
        } else {
          // Key 3 adds the Sun's arc in right ascension instead, so Sun and MC are converted first
          // and the sum is turned back into a longitude. The declinations are by-products and not
          // used.
          const double tBirth = GetBirthTime().GetCenturies();
          const double tEvent = GetTime().GetCenturies();
          double raSunBirth = 0.0, raMcBirth = 0.0, raSunPlanet = 0.0, declination = 0.0;
          EclipticToRaDecl(sunBirth, 0.0, tBirth, raSunBirth, declination);
          EclipticToRaDecl(mcBirth, 0.0, tBirth, raMcBirth, declination);
          EclipticToRaDecl(sunPlanet, 0.0, tEvent, raSunPlanet, declination);
          const double raProgressed = Norm360(raMcBirth - raSunBirth + raSunPlanet);
          // The progressed MC is the ecliptic point with that right
          // ascension; the point of the equator with it would lie up to
          // 2.5 degrees of right ascension away.
          x = RaToLongitude(raProgressed, MeanObliquity(tEvent));
        }
      }
      SetHouseTimeFromMc(x);
      break;
    }
    default:
      break;  // an unknown key leaves the house time at 0h of the progressed day
  }
}

void THorSekBasis::SetHouseTimeFromMc(double mcLongitude) {
  // For a point of the ecliptic tan(RA) = tan(longitude) * cos(obliquity): longitude 45 at an
  // obliquity of 23.44 gives about 42.54 degrees. The planet time must be set before this call,
  // since its obliquity is used.
  const double ra = ScaleTanAngle(mcLongitude, std::cos(planetTime_->GetObliquity() * M_PI / 180.0));
  houseTime_->SetFromSiderealTime(GetOrt().GetLongitude(), ra);
}

// The reference points into this object's cache, so its content changes with the next rebuild.
// Copy the moment if it has to outlast a change of event or birth.
CEphTime& THorSekBasis::GetCalcTime() {
  UpdateTimes();
  return *planetTime_;
}

CEphTime& THorSekBasis::GetHouseTime() {
  UpdateTimes();
  return *houseTime_;
}

double THorSekBasis::GetRamc() { return GetHouseTime().LocalSiderealTime(GetOrt().GetLongitude()); }

double THorSekBasis::GetObliquity() { return GetHouseTime().GetObliquity(); }

void THorSekBasis::TakeOverBase(THorBasis0& base) {
  THorErgBasis::TakeOverBase(base);
  const double baseHour = base.GetTime().GetUTHour();
  CEphTime& event = GetTime();
  event.SetZoneName("GMT");
  event.SetZoneOffset(0.0);
  event.SetUTHour(baseHour);
}

// The other event's hour is dropped: its day at 20h UT with a birth at 6h UT becomes 6h UT of the
// same day.
void THorSekBasis::TakeOverEvent(THorErgBasis& other) {
  SetEventMoment(other.GetTime().GetJulianDay0h() + GetBirthTime().GetUTHour() / 24.0);
}

bool THorSekBasis::RecomputePlanets(std::uint32_t changeWord) {
  const bool marked = THorErgBasis::RecomputePlanets(changeWord);
  // Dropped whether or not the base marked anything, because the change may concern something the
  // comparison of days cannot see, such as the key.
  cachedBirthJd_ = 0.0;
  cachedEventJd_ = 0.0;
  return marked;
}

void THorSekBasis::Clear() {
  THorErgBasis::Clear();
  houseTime_->Clear();
  planetTime_->Clear();
  cachedBirthJd_ = 0.0;
  cachedEventJd_ = 0.0;
  ProgressedOrDirected = 1;
}

void THorSekBasis::Assign(THorBasis0& source) {
  THorErgBasis::Assign(source);
  auto* other = dynamic_cast<THorSekBasis*>(&source);
  if (other == nullptr) {
    LogMsg(1, "THorSekBasis.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  // The times travel together with the days they were built from. Copying one without the other
  // could make stale times pass as current.
  houseTime_->Assign(*other->houseTime_);
  planetTime_->Assign(*other->planetTime_);
  cachedBirthJd_ = other->cachedBirthJd_;
  cachedEventJd_ = other->cachedEventJd_;
  HookChangeEvents(true);
}

void THorSekBasis::InitFromArec(const TARec& rec) {
  THorErgBasis::InitFromArec(rec);
  if (GetKind() == 6 || GetKind() == 8) SettleEventFromRecordHour(rec);
  // A record with version byte 0 is not asked for its hour; the birth hour stands in.
  const double hour = rec[kArecVersion] != 0 ? ArecGetAngleSigned(rec, kArecKindHour) : GetBirthTime().GetUTHour();
  houseTime_->Assign(GetTime());
  houseTime_->SetUTHour(hour);
  cachedBirthJd_ = 0.0;
  cachedEventJd_ = 0.0;
}

void THorSekBasis::SettleEventFromRecordHour(const TARec& rec) {
  // The day at offset 177 holds the progressed date, so the event is read
  // from its local date, hour and zone name. A zone name that names no known
  // zone would leave the offset 0 and move the event; the UT hour at 319
  // (from 0h of the event's own UT date) settles it: of the moments with
  // that UT hour on the days around the local date, the one nearest to the
  // moment read is taken, so that a zone read correctly stays as it is.
  CEphTime& event = GetTime();
  const double read = event.GetJulianDay();
  const double utHour = ArecGetAngleSigned(rec, kArecUtHour);
  // Julian days begin at noon, so 0h UT falls on a half: 2451545.25 gives 2451544.5.
  const double day0h = std::floor(read - 0.5) + 0.5;
  double best = read;
  double bestDistance = 2.0;
  // For example, a moment read as 2451545.0 with UT hour 23 has candidates about 0.54 day before,
  // 0.46 day after and 1.46 days after it; the second wins. Candidates two days away or more, or
  // not a number, leave the moment as read.
  for (int k = -1; k <= 1; ++k) {
    const double candidate = day0h + k + utHour / 24.0;
    if (std::fabs(candidate - read) < bestDistance) {
      bestDistance = std::fabs(candidate - read);
      best = candidate;
    }
  }
  if (std::isfinite(best) && best != read) {
    // The change hooks are off while the event is corrected and must be switched on again
    // afterwards, so keep the two calls paired.
    HookChangeEvents(false);
    event.SetJulianDayKeepLocal(best);
    HookChangeEvents(true);
  }
}

void THorSekBasis::InitFromAaf(TChunkHead& head) {
  THorErgBasis::InitFromAaf(head);
  // The exchange record keeps the event itself (not the progressed date), so
  // its Julian day holds for the secondary progression as for every kind;
  // without it a zone name that names no known zone would move the event.
  if (GetKind() == 6) {
    const TAafValue julianDay = GetAafB93Value(&head, 2);
    if (julianDay.Ok() && julianDay.Value != GetTime().GetJulianDay()) {
      HookChangeEvents(false);
      GetTime().SetJulianDayKeepLocal(julianDay.Value);
      HookChangeEvents(true);
    }
  }
  cachedBirthJd_ = 0.0;
  cachedEventJd_ = 0.0;
}

void THorSekBasis::StoreToArec(TARec& rec) {
  THorErgBasis::StoreToArec(rec);
  ArecSetAngle(rec, kArecKindHour, GetHouseTime().GetUTHour());
  // InitFromArec ignores the hour stored above when the version byte is 0, so the byte has to be
  // filled for that hour to be read back.
  if (rec[kArecVersion] == 0) rec[kArecVersion] = kArecCurrentVersion;
  // Must follow the base's store, as it puts the progressed date into the day field.
  // SettleEventFromRecordHour relies on the event being recovered from other fields.
  ArecSetReal48(rec, kArecDay, GetCalcTime().GetJulianDay0h());
}

void THorSekBasis::TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) {
  THorErgBasis::TakeDirectionSetting(setting, withFormula);
  SetDirection(setting.Direction);
}

// --- THorSekundaer -----------------------------------------------------------------

THorSekundaer::THorSekundaer(int kind) : THorSekBasis(kind) { Clear(); }

void THorSekundaer::Clear() {
  THorSekBasis::Clear();
  HelioAllowed = 0;
}

double THorSekundaer::GetDailyRate(int listPosition) {
  // The rate per day of life, not per progressed day: a Sun moving 0.9856 degrees a day yields
  // about 0.0027, and a converse direction turns the sign.
  return GetSpeed(listPosition) * GetDirection() / kYearDays;
}

// --- THorTertiaer -----------------------------------------------------------------

THorTertiaer::THorTertiaer(int kind) : THorSekBasis(kind) { Clear(); }

void THorTertiaer::ComputeTimes() {
  const double jdEvent = GetTime().GetJulianDay();
  const double jdBirth = GetBirthTime().GetJulianDay();
  cachedEventJd_ = jdEvent;
  cachedBirthJd_ = jdBirth;

  const double direction = GetDirection();
  // The number of days of life that make one progressed day, negative for a converse direction.
  // Keys without a case below use the whole sidereal month.
  double a = direction * kSiderealMonth;
  switch (GetKey()) {
    case 2: a /= 2.0; break;
    case 3: a /= 4.0; break;
    case 4: a /= 12.0; break;
    case 5: a /= 24.0; break;
    case 6: a = kYearDays / (direction * kSiderealMonth); break;
    default: break;
  }
  const double birthDay = GetBirthDateJulianDay();
  // Only whole progressed days count, so the chart advances in steps of one day at the birth hour.
  // With key 1, 10000 days of life / 27.322 = 366.01 gives 366 days; with key 6 the divisor is
  // 13.368 and the result 748. Truncation towards zero makes converse steps mirror the direct
  // ones.
  const double days = std::trunc((GetTime().GetJulianDay0h() - birthDay) / a);
  const double birthHour = GetBirthTime().GetUTHour();
  planetTime_->Assign(GetBirthTime());
  planetTime_->SetJulianDay(birthDay + days + birthHour / 24.0);
  houseTime_->Assign(*planetTime_);
  houseTime_->SetUTHour(birthHour);
}

CEphTime& THorTertiaer::GetCalcTime() {
  UpdateTimes();
  return *planetTime_;
}

CEphTime& THorTertiaer::GetHouseTime() {
  UpdateTimes();
  return *houseTime_;
}

void THorTertiaer::Clear() {
  THorSekBasis::Clear();
  variant_ = 0;
  ProgressedOrDirected = 1;
  HelioAllowed = 1;
}

void THorTertiaer::Assign(THorBasis0& source) {
  THorSekBasis::Assign(source);
  auto* other = dynamic_cast<THorTertiaer*>(&source);
  if (other == nullptr) {
    LogMsg(1, "THorTertiaer.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  variant_ = other->variant_;
}

void THorTertiaer::InitFromArec(const TARec& rec) {
  THorSekBasis::InitFromArec(rec);
  // Undoes the packing of StoreToArec, where the variant adds 10 to the key: 13 means key 3 with
  // the variant set.
  if (GetKey() > 10) {
    variant_ = 1;
    SetKey(GetKey() - 10);
  }
}

void THorTertiaer::StoreToArec(TARec& rec) {
  THorSekBasis::StoreToArec(rec);
  // Key, variant and direction share one signed byte: key 3 with the variant and direction -1 is
  // stored as -13. The value has to stay within -128 to 127.
  const int value = (static_cast<int>(GetKey()) + 10 * variant_) * GetDirection();
  rec[kArecKindByte] = static_cast<std::uint8_t>(static_cast<std::int8_t>(value));
}

void THorTertiaer::TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) {
  // The base goes first, so that the tertiary's own key setting is the one that stands.
  THorSekBasis::TakeDirectionSetting(setting, withFormula);
  SetKey(setting.KeyTertiary);
}

// --- THorTageshor -----------------------------------------------------------------

THorTageshor::THorTageshor(int kind) : THorSekBasis(kind) { Clear(); }

void THorTageshor::TakeOverEvent(THorErgBasis& other) { THorErgBasis::TakeOverEvent(other); }

void THorTageshor::Clear() {
  THorSekBasis::Clear();
  HelioAllowed = 0;
}

void THorTageshor::ComputeTimes() {
  const double jdEvent = GetTime().GetJulianDay();
  const double jdBirth = GetBirthTime().GetJulianDay();
  cachedEventJd_ = jdEvent;
  cachedBirthJd_ = jdBirth;

  const double event0h = GetTime().GetJulianDay0h();
  const double birth0h = GetBirthTime().GetJulianDay0h();
  const double years = (event0h - birth0h) / kYearDays;
  const double whole = std::trunc(years);
  // The fraction of the current year becomes hours added to the birth hour. The last term carries
  // the sidereal time of the progressed day over to the event's date. With birth at 6h and 10000
  // days of life there are 27 whole years, and the hour is 6 + 9.08 - 9973 * 0.06553, about
  // -638.5, which puts the house time some 26.6 days before 0h of the event.
  const double hour = GetBirthTime().GetUTHour() + (years - whole) * 24.0 +
                      (birth0h + whole - event0h) * kSiderealGainDayHoroscope;
  planetTime_->Assign(GetTime());
  houseTime_->Assign(GetTime());
  // An hour outside 0 to 24 moves the date.
  houseTime_->SetJulianDay(event0h + hour / 24.0);
}

// This is the event itself and not a derived copy, so writing through the reference moves the
// event.
CEphTime& THorTageshor::GetCalcTime() { return GetTime(); }

CEphTime& THorTageshor::GetHouseTime() {
  UpdateTimes();
  return *houseTime_;
}

// --- THorKepler -----------------------------------------------------------------

THorKepler::THorKepler(int kind) : THorErgBasis(kind) { Clear(); }

void THorKepler::Clear() {
  THorErgBasis::Clear();
  ProgressedOrDirected = 1;
  HelioAllowed = 0;
  SetHouseSystem(hsHauptachsen);
}

// The requested code is ignored on purpose of the kind: whichever system a caller asks for, the
// main axes are set.
void THorKepler::SetHouseSystem(int /*code*/) { THorErgBasis::SetHouseSystem(hsHauptachsen); }

double THorKepler::GetObliquity() { return GetBirthTime().GetObliquity(); }

double THorKepler::GetRamc() {
  double sun = 0.0;
  double ramc = 0.0;
  // Without an ephemeris position the base's RAMC is returned, so a caller cannot tell the two
  // cases apart from the value.
  if (!ProgressedMeridian(sun, ramc)) return THorErgBasis::GetRamc();
  return ramc;
}

bool THorKepler::ProgressedMeridian(double& sun, double& ramc) {
  const double jdBirth = GetBirthTime().GetJulianDay();
  const double jdEvent = GetTime().GetJulianDay();
  double speed = 0.0, latitude = 0.0, distance = 0.0, sun0 = 0.0;
  if (CalcPlanet(1, kMoonMotion, jdBirth, sun0, speed, latitude, distance) != 0 ||
      CalcPlanet(1, kMoonMotion, jdBirth + (jdEvent - jdBirth) * GetDirection() / kYearDays, sun, speed, latitude,
                 distance) != 0)
    return false;
  const double cosE = std::cos(GetBirthTime().GetObliquity() * M_PI / 180.0);
  // The difference may come out a full turn off when the Sun passes 0 degrees, for instance -330
  // in place of 30. The Norm360 below absorbs that, so the arc needs no range of its own here.
  const double raArc = ScaleTanAngle(sun, cosE) - ScaleTanAngle(sun0, cosE);
  ramc = Norm360(GetBirthTime().LocalSiderealTime(GetOrt().GetLongitude()) + raArc);
  return true;
}

// Only takes selections away; whether the Sun, the Moon, the node and the two axes are shown stays
// as it was.
void THorKepler::RestrictPointSelection() {
  for (int p = 0; p < 40; ++p)
    if (p != 1 && p != 2 && p != 11 && p != 12 && p != 13) SetPointSelected(p, false);
}

void THorKepler::MarkUnavailable() {
  for (int p = 0; p < PointCount(); ++p) {
    if (CPlanBasis* point = PointAt(p); point != nullptr && point->BelongsTo(this)) {
      // The first argument names the flags to set, the second those to clear. Clearing the dirty
      // flag as well lets the failure stand as a finished result. Points owned by another
      // horoscope are left alone.
      point->ChangeFlags(pfAvailabilityTested, pfAvailable | pfDirty);
    }
  }
}

void THorKepler::ComputeAll(int /*houseArgument*/, bool /*restrict*/) {
  // Every position first, so that all of them end computed (or unavailable)
  // and no read of another position runs this pass again.
  PlanetObject(13);
  const double jdBirth = GetBirthTime().GetJulianDay();
  double speed = 0.0, latitude = 0.0, distance = 0.0, sun = 0.0, ramc = 0.0;
  // The birth positions go straight into the fields that BirthSun, BirthMoon and BirthNode return,
  // so those are meaningful only after a successful pass.
  if (CalcPlanet(1, kMoonMotion, jdBirth, sun0_, speed, latitude, distance) != 0 ||
      CalcPlanet(2, kMoonMotion, jdBirth, moon0_, speed, latitude, distance) != 0 ||
      CalcPlanet(11, kMoonMotion, jdBirth, node0_, speed, latitude, distance) != 0 ||
      !ProgressedMeridian(sun, ramc)) {
    MarkUnavailable();
    RestrictPointSelection();
    return;
  }
  // Brought to the shorter way round: from 350 to 20 degrees is 30, not -330.
  const double arc = NormRange(sun - sun0_, -180.0, 180.0);
  const double e = GetBirthTime().GetObliquity();
  const double cosE = std::cos(e * M_PI / 180.0);
  // The inverse of the conversion in ProgressedMeridian: dividing by the cosine leads from right
  // ascension back to longitude.
  const double mc = ScaleTanAngle(ramc, 1.0 / cosE);
  const double ac = AscendantFromRamc(ramc, GetOrt().GetLatitude(), e);

  // The two arrays run in parallel: entry i of one belongs to entry i of the other, so change them
  // together.
  const double longitudes[5] = {sun, Norm360(moon0_ + arc), Norm360(node0_ + arc), ac, mc};
  const int positions[5] = {1, 2, 11, 12, 13};
  for (int p = 0; p < PointCount(); ++p) {
    CPlanBasis* point = PointAt(p);
    if (point == nullptr || !point->BelongsTo(this)) continue;
    int i = 0;
    while (i < 5 && positions[i] != p) ++i;
    if (i == 5) {
      // Kepler has no other points: they are reported as not computable
      // rather than shown with values of nobody's time.
      point->ChangeFlags(pfAvailabilityTested, pfAvailable);
    } else {
      // Clears the mark of a value taken from a record, since the computed one replaces it. Moving
      // a point by the arc yields a longitude alone, hence latitude and speed 0.
      point->ChangeFlags(pfAvailable, pfAvailabilityTested | pfLongitudeOnly | pfFromRecord);
      point->SetLongitude(longitudes[i]);
      point->SetLatitude(0.0);
      point->SetSpeed(0.0);
    }
    point->SetDirty(false);
  }
  // The axes of the houses are the chart's: a record stores them from there.
  if (HousesDirty()) RunHouseComputation();
  RestrictPointSelection();
}

// --- the family's creator -----------------------------------------------------------------

std::unique_ptr<THorBasis> CreateProgressionKind(int kind) {
  // The caller owns the new object and must expect nullptr for a kind outside this family.
  switch (kind) {
    case 6: return std::make_unique<THorSekundaer>(kind);
    case 8: return std::make_unique<THorTertiaer>(kind);
    case 21: return std::make_unique<THorKepler>(kind);
    case 25: return std::make_unique<THorTageshor>(kind);
    default: return nullptr;
  }
}
