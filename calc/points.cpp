/*
 * Classifies chart points by code and computes their positions on demand. A getter goes through
 * EnsureComputed, which asks the owning horoscope for a pass when the point is dirty or holds too
 * little; the compute routines then store position and flags in the point. These flags are the
 * shared state: they say whether the point is dirty, available, tested, read from a record or
 * known by longitude only. One set of fields serves geocentric and heliocentric values, so
 * changing between the two forces a new computation.
 */
#include "calc/points.h"

#include <array>
#include <cmath>

#include "calc/astro/angle_formulas.h"
#include "calc/astro/ephemeris.h"
#include "calc/astro/event_searches.h"
#include "calc/astro/minor_bodies.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "core/astro_math.h"

namespace {

// Both ends belong to the range.
bool InRange(int code, int first, int last) { return code >= first && code <= last; }

bool IsCurrentTimeCode(int f) { return InRange(f, 37, 39) || InRange(f, 92, 96); }


// Linear scales of the distance value and the speed in percent, codes 1..10 (11).
constexpr double kDistanceScale[10][2] = {
    {-2985.200665, 3035.223952}, {-10.12550193, 656.1465033}, {-110.8447553, 160.8653956},
    {-67.99164093, 118.0418074}, {-43.45312964, 116.2148615}, {-39.76802084, 256.7382525},
    {-33.34546719, 367.5903427}, {-26.32827762, 555.3222281}, {-39.65502096, 1242.254448},
    {-4.48738295, 228.5005931}};
// Each row holds slope and offset of a straight line; the row is the code less 1, and the eleventh
// row belongs to code 11.
constexpr double kSpeedScale[11][2] = {
    {1384.6154272, -1315.3846559}, {27.60736198, -324.6932517},  {27.863777081, 38.544891536},
    {52.785923878, 33.431084946},  {83.333333333, 33.796296667}, {260.86956068, 36.231883718},
    {461.53847574, 38.461538107},  {900.000009, 39.9999964},     {1384.6154272, 46.153842959},
    {782.60868204, 65.217387561},  {17999.9856, 999.99928}};

double LimitPercent(double value) {
  // Tested first, so a value next to zero reads 0.01, even a slightly negative one, while -0.5
  // falls through to 0.
  if (std::fabs(value) <= 0.01) return 0.01;
  if (value > 100.0) return 100.0;
  if (value < 0.0) return 0.0;
  return value;
}

// Sign numbers of the Multi variants 4 and 5, codes 1..13.
constexpr int kMultiSigns[2][13] = {{5, 4, 3, 2, 1, 12, 11, 11, 12, 8, 4, 1, 10},
                                    {5, 4, 6, 7, 8, 9, 10, 11, 12, 8, 4, 1, 10}};

}  // namespace

// Three blocks of thirteen codes repeat the points 1 to 13, so 98, 111 and 124 all fold to 2.
// Other codes come back unchanged.
PointCode FoldPointCode(int code) {
  if (InRange(code, 97, 109)) return static_cast<PointCode>(code - 96);
  if (InRange(code, 110, 122)) return static_cast<PointCode>(code - 109);
  if (InRange(code, 123, 135)) return static_cast<PointCode>(code - 122);
  return static_cast<PointCode>(code);
}

namespace {

std::uint32_t FlagsOfCode(int code) {
  // The tests run on the folded code, so a repeated point gets the flags of its original. Only the
  // zero point is tested by the code itself.
  const int f = FoldPointCode(code);
  std::uint32_t flags = 0;
  if (InRange(f, 0, 10) || InRange(f, 19, 26) || InRange(f, 29, 36) || InRange(f, 42, 57) || f == 70)
    flags |= pfHelioPosition;
  const bool derived = f == 17 || f == 18 || InRange(f, 71, 91);
  if (derived) flags |= pfDerived;
  // Derived points follow other points and not the ephemeris directly, and codes from 138 up are
  // left out as well. AffectedBy relies on this split.
  if (f != 0 && !derived && f < 138) flags |= pfEphemeris;
  if (f == 12 || f == 13 || f == 27 || f == 28 || f == 40 || f == 41 || InRange(f, 58, 69) || f == 136 ||
      f == 137 || IsCurrentTimeCode(f))
    flags |= pfNeedsPlace;
  if (IsCurrentTimeCode(f)) flags |= pfTimePoint | pfCurrentTime;
  if (InRange(f, 1, 10)) flags |= pfPlanet;
  if (code == 0) flags |= pfZeroPoint;
  if (InRange(f, 1, 11)) flags |= pfDailyFile;
  return flags;
}

}  // namespace

std::uint32_t PointCodeFlags(int code) {
  // Also protects the table index below.
  if (code < 0 || code > 255) return 0;
  // Every point made asks for them: a horoscope read from a record makes
  // forty.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = FlagsOfCode(c);
    return t;
  }();
  return table[static_cast<std::size_t>(code)];
}

bool IsTimePointCode(int code) { return (PointCodeFlags(code) & pfTimePoint) != 0; }

// Gives the first code of a block as the name of its group: 85 becomes 71 and 115 becomes 110. The
// codes 97 to 109 are not grouped.
int PointGroup(int code) {
  if (InRange(code, 71, 91)) return 71;
  if (InRange(code, 110, 122)) return 110;
  if (InRange(code, 123, 135)) return 123;
  return code;
}

// The code is taken as it is, without folding, and an unlisted one counts as 1 degree a day.
double TypicalDailyMotion(int code) {
  switch (code) {
    case 0: return 0.0;
    case 1:
    case 70: return 1.0222222221;
    case 2: return 13.83;
    case 3: return 2.2055555559;
    case 4: return 1.2611111111;
    case 5: return 0.79444444482;
    case 6: return 0.24444444454;
    case 7: return 0.13333333377;
    case 8: return 0.066666667117;
    case 9: return 0.038888889365;
    case 10: return 0.044444445055;
    case 11:
    case 14: return -0.055555556202;
    case 17:
    // These points are built from axis, Moon and Sun, so their motions combine likewise: 360 +
    // 13.83 - 1.0222 gives about 372.81.
    case 18: return TypicalDailyMotion(12) + TypicalDailyMotion(2) - TypicalDailyMotion(1);
    default: break;
  }
  if (code == 12 || code == 13 || code == 27 || code == 28 || code == 40 || code == 41 || InRange(code, 58, 69) ||
      code == 136 || code == 137)
    return 360.0;
  return 1.0;
}

bool HasOwnMotion(int code) {
  // The ranges 98 to 106, 111 to 119 and 124 to 132 are the codes 2 to 10 in the three repeated
  // blocks. The Sun, code 1, is not included.
  return InRange(code, 2, 10) || InRange(code, 19, 23) || InRange(code, 98, 106) || InRange(code, 111, 119) ||
         InRange(code, 124, 132) || code >= 158;
}

// Changes longitude and speed in place. For longitude 95 and 2 years, variant 1 moves by 5 degrees
// a year from 95 to 105, variant 2 by the full 95 a year to 285, and variant 3 with start 10 goes
// to 20.
void MultiShiftLongitude(int variant, double start, double years, int code, double& longitude, double& speed) {
  if (variant == 0) return;
  double base = start;
  if (variant == 1 || variant == 2) {
    base = longitude;
  } else if (variant == 4 || variant == 5) {
    const int f = FoldPointCode(code);
    if (InRange(f, 1, 13)) {
      // Sign numbers count from 1, so the 5 of code 1 gives a base of 120 degrees.
      base = 30.0 * (kMultiSigns[variant - 4][f - 1] - 1);
    } else {
      switch (f) {
        case 19: base = 150; break;
        case 25: base = 180; break;
        case 41:
        case 61:
        case 67: base = 270; break;
        case 70: base = 30; break;
        default: base = 0; break;
      }
    }
  }
  double l = longitude;
  if (variant != 2) l = NormRange(l, 0.0, 30.0);
  // The yearly step as a daily rate. A point at 0 degrees of its sign does not move, except in
  // variant 2.
  speed = l / 365.25;
  longitude = Norm360(years * l + base);
}

// ---------------------------------------------------------------------------

CPlanBasis::CPlanBasis(PointCode code, THorBasis0* owner)
    : owner_(owner), flags_(PointCodeFlags(code) | pfDirty | pfAvailable), code_(code) {}

namespace {

// Cusps lie six codes apart, 58 against 64; 0 means that there is no opposite.
PointCode OppositeOf(PointCode code) {
  switch (code) {
    case 1: return 70;
    case 70: return 1;
    case 11: return 14;
    case 14: return 11;
    case 15: return 16;
    case 16: return 15;
    case 12: return 40;
    case 40: return 12;
    case 13: return 41;
    case 41: return 13;
    default: break;
  }
  if (InRange(code, 58, 63)) return static_cast<PointCode>(code + 6);
  if (InRange(code, 64, 69)) return static_cast<PointCode>(code - 6);
  return 0;
}

// An axis and its cusp share a number: 41 and 61 are both house 4. 0 stands for a point that is no
// cusp.
int HouseNumberOf(PointCode code) {
  switch (code) {
    case 12: return 1;
    case 41: return 4;
    case 40: return 7;
    case 13: return 10;
    default: return InRange(code, 58, 69) ? code - 57 : 0;
  }
}

// A routine that finds a point impossible to compute says so until the next
// computation: the availability test then does not overrule it.
void MarkUnavailable(CPlanBasis& point) { point.ChangeFlags(pfAvailabilityTested, pfAvailable); }

// ChangeFlags takes the bits to set first and the bits to clear second. The point starts as
// available but untested, so that a later step can still withdraw it.
void StartAvailable(CPlanBasis& point) { point.ChangeFlags(pfAvailable, pfAvailabilityTested); }

// An unavailable point stays dirty, so the next read tries again.
void FinishIfAvailable(CPlanBasis& point) {
  if (point.Flags() & pfAvailable) point.ChangeFlags(0, pfDirty | pfLongitudeOnly | pfFromRecord);
}

}  // namespace

CPlanAchse::CPlanAchse(PointCode code, THorBasis0* owner) : CPlanBasis(code, owner), opposite_(OppositeOf(code)) {}

CPlanHaus::CPlanHaus(PointCode code, THorBasis0* owner) : CPlanAchse(code, owner), house_(HouseNumberOf(code)) {
  if (InRange(code, 58, 69)) ChangeFlags(pfCusp, 0);
  if (code == 12 || code == 13 || code == 40 || code == 41) ChangeFlags(pfAxis, 0);
}

// The class follows from the code alone. The owner is kept as a plain pointer and used at every
// later computation, so it has to outlive the point.
std::unique_ptr<CPlanBasis> CreatePoint(PointCode code, THorBasis0* owner) {
  switch (code) {
    case 1:
    case 11:
    case 14:
    case 15:
    case 16:
    case 70: return std::make_unique<CPlanAchse>(code, owner);
    case 12:
    case 13:
    case 40:
    case 41: return std::make_unique<CPlanHaus>(code, owner);
    default: break;
  }
  if (InRange(code, 58, 69)) return std::make_unique<CPlanHaus>(code, owner);
  if (InRange(code, 97, 135)) return std::make_unique<CPlanDeriv>(code, owner);
  return std::make_unique<CPlanBasis>(code, owner);
}

std::string CPlanBasis::GetName() const { return PlanetName(code_); }

int CPlanBasis::DependOn() const {
  // Tested first, because the current-time points carry the ephemeris and place flags too and
  // would otherwise answer 2.
  if (flags_ & pfCurrentTime) return 3;
  if ((flags_ & pfEphemeris) && (flags_ & pfNeedsPlace)) return 2;
  return 1;
}

bool CPlanBasis::AffectedBy(std::uint32_t w) const {
  // An exact comparison, unlike the bit tests below.
  if (w == cwEverything) return true;
  // A derived point may rest on any other point, so every kind of change reaches it.
  if (flags_ & pfDerived) return (flags_ & pfZeroPoint) == 0;
  return ((w & (cwOwnPlace | cwBirthPlace)) && (flags_ & pfNeedsPlace)) ||
         ((w & (cwOwnTime | cwBirthTime)) && (flags_ & pfEphemeris)) ||
         ((w & cwAuxiliaryTime) && (flags_ & pfTimePoint)) || ((w & cwCurrentTime) && (flags_ & pfCurrentTime));
}

bool CPlanBasis::IsAvailable() {
  // The answer is remembered until a computation clears the tested flag, which also lets a
  // routine's own refusal stand.
  if (flags_ & pfAvailabilityTested) return (flags_ & pfAvailable) != 0;
  bool available = owner_ != nullptr;
  if (available) {
    const int f = GetBaseCode();
    const CHaus& houses = owner_->Houses();
    if ((f == 12 || f == 13 || f == 17 || f == 18 || f == 40 || f == 41) && !houses.HasAxes()) available = false;
    // Multi shifts only the axes 12 and 13, so their opposites are not offered there.
    if ((f == 40 || f == 41) && owner_->GetKind() == hkMulti) available = false;
    if (InRange(code_, 58, 69) && !houses.HasCusps()) available = false;
    // The addresses are compared, not the values: the point needs an owner whose event time is the
    // very object of its birth time, or a solar.
    if (available && DependOn() == 3)
      available = owner_->GetKind() == hkSolar || &owner_->GetBirthTime() == &owner_->GetTime();
  }
  ChangeFlags(pfAvailabilityTested | (available ? pfAvailable : 0), available ? 0 : pfAvailable);
  return available;
}

bool CPlanBasis::IsRetrograde() {
  // Some of these run backward by definition, with a negative speed, which is no retrograde
  // motion.
  if (InRange(code_, 37, 39) || InRange(code_, 93, 96)) return false;
  return GetSpeed() < 0.0;
}

void CPlanBasis::EnsureComputed(int mode, std::uint32_t need) {
  // Mode 0 is geocentric and 1 heliocentric. Without an owner nothing could recompute the point,
  // so the mode stays.
  if (mode != mode_ && owner_ != nullptr) {
    mode_ = mode;
    SetDirty(true);
  }
  // The needs are graded: a position from a record will do for latitude and speed but not for
  // everything, and one from the daily file only for the longitude.
  if (need == pnEverything && (flags_ & (pfLongitudeOnly | pfFromRecord))) SetDirty(true);
  if (need == pnLatitudeSpeed && (flags_ & pfLongitudeOnly)) SetDirty(true);
  if (!IsDirty()) return;
  if (need == pnLongitude && HasDailyFilePosition())
    ComputeFastViaOwner();
  else
    ComputeViaOwner();
}

namespace {
// Clears the busy flag however the owner's pass ends.
struct TBusyGuard {
  bool& busy;
  explicit TBusyGuard(bool& flag) : busy(flag) { busy = true; }
  ~TBusyGuard() { busy = false; }
};

// A point read again while the pass its first read started is running: the
// houses of that pass read it (the Sun of the Sun houses, a body or an axis
// in the start formula of equal houses) before the pass came to it. It is
// computed on its own now, or they would take its old value.
void ComputeDuringOwnPass(CPlanBasis& point) {
  if (!point.IsDirty()) return;
  // Only a THorBasis can compute a single point; with another owner the point keeps its present
  // values.
  if (auto* horoscope = dynamic_cast<THorBasis*>(point.Owner())) horoscope->ComputePoint(point);
}
}  // namespace

void CPlanBasis::ComputeViaOwner() {
  if (owner_ == nullptr) {
    MarkUnavailable(*this);
    return;
  }
  if (busy_) {
    ComputeDuringOwnPass(*this);
    return;
  }
  TBusyGuard guard(busy_);
  // One read computes the owner's points together. The busy flag stops that pass from starting
  // another when it reads this point.
  owner_->ComputeAll(0, true);
}

void CPlanBasis::ComputeFastViaOwner() {
  if (owner_ == nullptr) {
    MarkUnavailable(*this);
    return;
  }
  if (busy_) {
    ComputeDuringOwnPass(*this);
    return;
  }
  {
    // The inner block ends the guard before the fallback below; with the flag still set,
    // ComputeViaOwner would compute only this point instead of running the full pass.
    TBusyGuard guard(busy_);
    owner_->ComputeFromDailyFile(0, true);
  }
  // The fast pass reads only the selected points; any other point asked for
  // needs the full pass.
  if (IsDirty()) ComputeViaOwner();
}

double CPlanBasis::GetLongitude() {
  // The display flag turns the ordinary getters into the heliocentric ones, for latitude and speed
  // as well.
  if (flags_ & pfHelioDisplay) return GetHelioLongitude();
  EnsureComputed(0, pnLongitude);
  return longitude_;
}

double CPlanBasis::GetLatitude() {
  if (flags_ & pfHelioDisplay) return GetHelioLatitude();
  EnsureComputed(0, pnLatitudeSpeed);
  return latitude_;
}

double CPlanBasis::GetSpeed() {
  if (flags_ & pfHelioDisplay) return GetHelioSpeed();
  EnsureComputed(0, pnLatitudeSpeed);
  return speed_;
}

double CPlanBasis::GetDistance() {
  // -1 means that no distance was ever computed. The other flags may still look up to date, so the
  // point is made dirty by hand.
  if (distance_ == -1.0) SetDirty(true);
  EnsureComputed(0, pnEverything);
  return distance_;
}

double CPlanBasis::GetHelioLongitude() {
  EnsureComputed(1, pnEverything);
  return longitude_;
}

double CPlanBasis::GetHelioLatitude() {
  EnsureComputed(1, pnEverything);
  return latitude_;
}

double CPlanBasis::GetHelioSpeed() {
  EnsureComputed(1, pnEverything);
  return speed_;
}

namespace {
struct TFrame {
  double T = 0, phi = 0, ramc = 0;
};

// Unknown time or place leaves zeros, that is T = 0 and the equator. The sidereal time needs both.
TFrame FrameOf(THorBasis0* owner) {
  TFrame frame;
  if (owner == nullptr) return frame;
  if (owner->IsTimeKnown()) frame.T = owner->GetTime().GetCenturies();
  if (owner->IsPlaceKnown()) frame.phi = owner->GetOrt().GetLatitude();
  if (owner->IsTimeKnown() && owner->IsPlaceKnown())
    frame.ramc = owner->GetTime().LocalSiderealTime(owner->GetOrt().GetLongitude());
  return frame;
}
}  // namespace

// The conversions turn a direction: they take a unit radius, not the
// distance. A point read from a file record, and the axes, have no distance
// of their own (it stays -1 until someone asks for it), and a radius of -1
// would give the coordinates of the opposite point.
void CPlanBasis::GetEquatorial(double& rightAscension, double& declination) {
  EnsureComputed(0, pnLatitudeSpeed);
  EclipticToApparentRaDecl(longitude_, latitude_, 1.0, FrameOf(owner_).T, rightAscension, declination);
}

void CPlanBasis::GetHorizontal(double& azimuth, double& altitude) {
  EnsureComputed(0, pnLatitudeSpeed);
  const TFrame frame = FrameOf(owner_);
  EclipticToHorizon(longitude_, latitude_, 1.0, frame.ramc, frame.phi, frame.T, azimuth, altitude);
}

double CPlanBasis::GetRightAscension() {
  double ra, decl;
  GetEquatorial(ra, decl);
  return ra;
}

double CPlanBasis::GetDeclination() {
  double ra, decl;
  GetEquatorial(ra, decl);
  return decl;
}

double CPlanBasis::GetAzimuth() {
  double az, alt;
  GetHorizontal(az, alt);
  return az;
}

double CPlanBasis::GetAltitude() {
  double az, alt;
  GetHorizontal(az, alt);
  return alt;
}

// The order of the eight results is fixed, since GetValue picks them by index. For latitude 45,
// declination 20 and a meridian distance of 40, ad is 21.34, the semi-arcs 111.34 and 68.66, p =
// 40 / 111.34 * 21.34 = 7.67 and the pole about 20.1.
std::array<double, 8> CPlanBasis::GetSpeculum() {
  double alpha, delta;
  GetEquatorial(alpha, delta);
  const TFrame frame = FrameOf(owner_);
  const double md = NormRange(frame.ramc - alpha, -180.0, 180.0);
  const double tt = TanDeg(frame.phi) * TanDeg(delta);
  // Beyond 1 the point neither rises nor sets at this latitude and the arc sine has no value; 0
  // makes both semi-arcs 90.
  const double ad = std::fabs(tt) <= 1.0 ? ArcSinDeg(tt) : 0.0;
  const double dsa = 90.0 + ad;
  const double nsa = 180.0 - std::fabs(dsa);
  double p = std::fabs(md / dsa) * ad;
  // Below the horizon the distance counts from the lower meridian and is measured against the
  // night arc: 150 becomes 330, then -30, so 30.
  if (std::fabs(md) > std::fabs(dsa)) p = std::fabs(NormRange(md + 180.0, -180.0, 180.0) / (90.0 - ad)) * ad;
  // 1 east of the meridian, where p is subtracted, and -1 west of it, where p is added. The sign
  // of the result then marks the eastern side as negative.
  const double s = NormRange(alpha - frame.ramc, -180.0, 180.0) >= 0.0 ? 1.0 : -1.0;
  double oblique = std::fabs(NormRange(alpha - s * p, 0.0, 360.0));
  if (md < 0.0) oblique = -oblique;
  // A declination of zero would divide by a zero tangent.
  const double d = std::fabs(delta) < 1e-7 ? 1e-7 : delta;
  const double pole = ArcTanDeg(SinDeg(p) / TanDeg(d));
  return {std::fabs(md), 180.0 - std::fabs(md), ad, std::fabs(dsa), std::fabs(nsa), p, oblique, pole};
}

double CPlanBasis::GetDistanceValue() {
  if (!IsPlanet()) return 0.0;
  const int f = GetBaseCode();
  const double distance = GetDistance();
  // A planet has a base code from 1 to 10, so the row exists. The Sun at distance 1 gives -2985.20
  // + 3035.22, about 50 percent.
  return LimitPercent(kDistanceScale[f - 1][0] * distance + kDistanceScale[f - 1][1]);
}

double CPlanBasis::GetSpeedPercent() {
  const int f = GetBaseCode();
  // Code 11 is no planet but has a row of its own. The Sun at 0.985 degrees a day gives about 48.5
  // percent.
  if (!IsPlanet() && code_ != 11) return 0.0;
  const double speed = GetSpeed();
  return LimitPercent(kSpeedScale[f - 1][0] * speed + kSpeedScale[f - 1][1]);
}

double CPlanBasis::GetValue(int selector) {
  switch (selector) {
    case 0: return GetLongitude();
    case 2: return GetLatitude();
    case 3: return GetRightAscension();
    case 4: return GetDeclination();
    case 5: return GetAzimuth();
    case 6: return GetAltitude();
    case 8: return GetSpeed();
    case 9: return GetHelioLongitude();
    case 10: return GetHelioLatitude();
    case 11: return GetDistanceValue();
    case 12: return GetDistance();
    case 13: return GetHelioSpeed();
    default: break;
  }
  // The selectors 14 to 21 are the speculum in its order, so 19 reads entry 5, the value p. Unused
  // numbers such as 1 and 7 give 0.
  if (selector >= 14 && selector <= 21) return GetSpeculum()[selector - 14];
  return 0.0;
}

void CPlanBasis::ApplyMultiShift(int variant, double start, double years) {
  MultiShiftLongitude(variant, start, years, code_, longitude_, speed_);
  // The shift is one of longitude only, so the shifted point is placed on the ecliptic.
  latitude_ = 0.0;
}

// ---------------------------------------------------------------------------
// Computation routines

void ComputePosition(CPlanBasis& point, const CTime& time) {
  const int f = point.GetBaseCode();
  const bool helio = point.mode_ == 1;
  const double jd = time.GetJulianDay();
  bool computed = true;
  double lon = 0, lat = 0, dist = 0, lonRate = 0, distRate = 0, zRate = 0;
  // The earlier verdict is dropped so that the test at the end looks again, unless this
  // computation itself refuses the point.
  point.ChangeFlags(0, pfAvailabilityTested);
  if (InRange(f, 1, 11) || InRange(f, 14, 16) || f == 19 || f == 70) {
    ++HoroscopeComputationCounters().PointComputations;
    const int body = f == 70 ? 1 : f;
    const int flags = helio ? kHeliocentric | kMoonMotion : kMoonMotion;
    double speed = 0;
    computed = CalcPlanet(body, flags, jd, lon, speed, lat, dist) == 0;
    if (computed) {
      // Code 70 is taken from body 1. Turning one of the two by half a circle, a different one in
      // each mode, keeps them opposite to each other.
      if ((f == 1 && helio) || (f == 70 && !helio)) lon = Norm360(lon + 180.0);
      point.longitude_ = lon;
      point.latitude_ = lat;
      point.speed_ = speed;
      point.distance_ = dist;
    }
  } else if (InRange(f, 20, 23) || f == 25 || f == 26 || InRange(f, 29, 36) || InRange(f, 42, 57)) {
    ++HoroscopeComputationCounters().PointComputations;
    const double T = time.GetCenturies();
    double latRate = 0;
    if (InRange(f, 20, 23)) {
      computed = CalcAsteroid(f, jd, lon, dist, lat, lonRate, distRate, zRate) == 0;
      // The asteroid routine delivers latitude and its rate directly, so the conversion in the
      // other branch is not needed.
      latRate = zRate;
    } else {
      // These give the distance in the ecliptic plane and the height z above
      // it; the conversion to the Earth wants latitude, radius and their rates.
      double z = 0;
      computed = (InRange(f, 42, 57) ? PlanetNode(f, T, lon, dist, z, lonRate, distRate, zRate)
                                     : KeplerBody(f, T, lon, dist, z, lonRate, distRate, zRate)) == 0;
      const double plane = dist;
      const double r2 = plane * plane + z * z;
      lat = plane != 0.0 ? ArcTanDeg(z / plane) : 0.0;
      // The derivative of arctan(z / plane). It needs the rate within the plane and so comes
      // before distRate is replaced below.
      latRate = r2 > 0.0 ? RadToDeg * (zRate * plane - z * distRate) / r2 : 0.0;
      if (r2 > 0.0) {
        // From here dist is the full radius: a plane distance of 4 and a height of 3 give 5, with
        // a latitude of 36.87 degrees. The plane distance lives on in its own variable for the
        // next line.
        dist = std::sqrt(r2);
        distRate = (plane * distRate + z * zRate) / dist;
      }
    }
    if (computed) {
      lon = Norm360(lon);
      // The rates go through the conversion too, so the speed stored below belongs to the same
      // centre as the position.
      if (!helio) HelioToGeo(f, lon, lat, dist, lonRate, latRate, distRate, jd);
      point.longitude_ = lon;
      point.latitude_ = lat;
      point.speed_ = lonRate;
      point.distance_ = dist;
    }
  } else if (point.GetCode() == 0) {
    // The zero point of Aries stands at 0 degrees whatever a kind did to it
    // before (a direction moves every point by its arc).
    point.longitude_ = 0.0;
    point.latitude_ = 0.0;
    point.speed_ = 0.0;
  } else if (f == 24) {
    // Mean lunar apogee (Lilith), a polynomial of its own.
    const double T = time.GetCenturies();
    // The eleven whole turns in a century are a term of their own, reduced before adding so that
    // the sum stays small. T = 1 gives 109.013384 + 0 + 263.353265 - 0.010325, which reduces to
    // 12.356324.
    point.longitude_ = Norm360(Norm360(109.013384 * T) + Norm360(3960.0 * T) + 263.353265 - 0.010325 * T * T);
    point.latitude_ = 0.0;
    point.speed_ = 0.10833333333;
    point.distance_ = 0.5;
  }
  // A body the ephemeris cannot give for this moment (an asteroid outside its
  // file, a missing file) is not shown rather than shown at 0 Aries.
  if (!computed) MarkUnavailable(point);
  // IsAvailable adds the tests of owner and houses. A point that fails them stays dirty.
  if (point.IsAvailable()) point.ChangeFlags(0, pfDirty | pfLongitudeOnly | pfFromRecord);
}

bool CPlanBasis::ComputeFromDailyFile(const CTime& time) {
  // The lookup works on a copy, so a failed one leaves the old longitude in place.
  double lon = longitude_;
  const bool available = HoroscopeEnvironment().DailyPosition(code_, time.GetJulianDay(), lon);
  if (available) {
    longitude_ = lon;
    // Marked as longitude only, so that the next request for latitude or speed brings a full
    // computation.
    ChangeFlags(pfAvailable | pfLongitudeOnly, pfDirty | pfFromRecord);
  } else {
    SetAvailable(false);
  }
  return available;
}

void CPlanBasis::ComputeTimePlacePoint(const CTime& time, const COrt* place) {
  StartAvailable(*this);
  latitude_ = 0.0;
  distance_ = 1.0;
  longitude_ = 0.0;
  speed_ = 0.0;
  if (place == nullptr) {
    MarkUnavailable(*this);
    return;
  }
  // These points circle the zodiac once a day.
  speed_ = 360.0;
  const int f = GetBaseCode();
  const double e = time.GetObliquity();
  const double phi = place->GetLatitude();
  const double ramc = time.LocalSiderealTime(place->GetLongitude());
  switch (f) {
    case 12:
    case 13:
    case 40:
    case 41:
      if (owner_ != nullptr) {
        // The axes are read out of the houses, so the houses have to be brought up to date first.
        if (owner_->HousesDirty()) owner_->RunHouseComputation();
      }
      if (owner_ != nullptr && owner_->Houses().HasAxes()) {
        const CHaus& houses = owner_->Houses();
        double x = (f == 12 || f == 40) ? houses.GetAC() : houses.GetMC();
        // The opposite axes are not stored: an AC at 100 puts point 40 at 280.
        if (f == 40 || f == 41) x = Norm360(x + 180.0);
        longitude_ = x;
      } else {
        MarkUnavailable(*this);
      }
      break;
    case 17:
    case 18:
      // Only the availability is settled here; ComputeDerivedPoint finds the longitude.
      if (owner_ == nullptr || !owner_->Houses().HasAxes()) MarkUnavailable(*this);
      break;
    case 27:
    case 28: {
      // From the horoscope's own RAMC and obliquity, as its houses: the
      // progressions take them from their house time, not from the planets'.
      const double ownRamc = owner_ != nullptr ? owner_->GetRamc() : ramc;
      const double ownObliquity = owner_ != nullptr ? owner_->GetObliquity() : e;
      const double x = f == 27 ? VertexFromRamc(ownRamc, phi, ownObliquity)
                               : CodescendentFromRamc(ownRamc, phi, ownObliquity);
      // -1.0 is the answer when there is no such point for this RAMC and latitude.
      if (x == -1.0) {
        longitude_ = 0.0;
        MarkUnavailable(*this);
      } else {
        longitude_ = x;
      }
      break;
    }
    case 136:
    case 137: {
      double x = 0.0;
      const double ownerRamc = owner_ != nullptr ? owner_->GetRamc() : ramc;
      if (MutationSubstancePoint(x, f == 136, ownerRamc, e, phi))
        longitude_ = x;
      else
        MarkUnavailable(*this);
      break;
    }
    default:
      // Code 58 is the cusp of house 1. The base class is named in the call so that an override of
      // HouseCusp is passed by.
      if (InRange(code_, 58, 69)) {
        if (owner_ != nullptr && owner_->Houses().HasCusps())
          longitude_ = owner_->THorBasis0::HouseCusp(code_ - 57);
        else
          MarkUnavailable(*this);
      }
      break;
  }
  FinishIfAvailable(*this);
}

void CPlanBasis::ComputeDerivedPoint() {
  latitude_ = 0.0;
  distance_ = 1.0;
  longitude_ = 0.0;
  speed_ = 0.0;
  if (owner_ == nullptr) {
    MarkUnavailable(*this);
    return;
  }
  StartAvailable(*this);
  if (code_ == 17 || code_ == 18) {
    if (owner_->Houses().HasAxes()) {
      const double sun = owner_->PlanetLongitude(1);
      const double moon = owner_->PlanetLongitude(2);
      const double ac = owner_->PlanetLongitude(12);
      const int setting = HoroscopeSettings().FortFutu();
      // Settings 1 and 2 fix the sign; otherwise it depends on whether the Sun is above the
      // horizon. With the Sun at 200 and the AC at 10 the difference is 190, so b is 1. A Moon at
      // 50 then puts point 18 at 10 - 150, which is 220, and point 17 at 160.
      double b = setting == 1 ? 1.0 : setting == 2 ? -1.0 : (Norm360(sun - ac) >= 180.0 ? 1.0 : -1.0);
      if (code_ == 17) b = -b;
      longitude_ = Norm360(ac - (sun - moon) * b);
      speed_ = Norm360(owner_->GetSpeed(12) - (owner_->GetSpeed(1) - owner_->GetSpeed(2)) * b);
    } else {
      MarkUnavailable(*this);
    }
  } else if (InRange(code_, 71, 91)) {
    IHoroscopeEnvironment& env = HoroscopeEnvironment();
    auto* horoscope = dynamic_cast<THorBasis*>(owner_);
    // Formulas are evaluated against a full horoscope; the fast transit
    // chart is none.
    const TFormulaResult result =
        horoscope != nullptr ? env.EvalFormel(HoroscopeSettings().FormulaText(code_), horoscope, env.HandOverSlot(1),
                                              env.HandOverSlot(2), env.HandOverSlot(3))
                             : TFormulaResult{};
    // A formula that cannot be evaluated gives no point, not a point at 0 Aries.
    if (result.Error == 0) {
      longitude_ = result.Value;
      if (result.HasLatitude) latitude_ = result.Latitude;
    } else {
      MarkUnavailable(*this);
    }
  }
  ChangeFlags(0, pfLongitudeOnly | pfFromRecord);
}

void CPlanBasis::ComputeCurrentTimePoint(const CTime* time) {
  latitude_ = 0.0;
  distance_ = 1.0;
  longitude_ = 0.0;
  speed_ = 0.0;
  // The same condition as in IsAvailable, repeated because this routine sets the availability
  // itself.
  if (owner_ == nullptr || time == nullptr ||
      !(owner_->GetKind() == hkSolar || &owner_->GetBirthTime() == &owner_->GetTime())) {
    MarkUnavailable(*this);
    return;
  }
  StartAvailable(*this);
  const int f = code_;
  if (InRange(f, 37, 39)) {
    // 37 runs forward, 38 backward and 39 as the settings say.
    const int d = f == 37 ? 1 : f == 38 ? -1 : HoroscopeSettings().RhythmDirection();
    longitude_ = Norm360(THorBasis0::RhythmLongitude(owner_, d, time->GetJulianDay()));
    speed_ = THorBasis0::RhythmRate(owner_, d, longitude_);
    // A rate of zero means that there is no rhythm to show.
    if (speed_ == 0.0) MarkUnavailable(*this);
  } else if (f == 92) {
    // Days counted from 280 days before the birth, so b is 280 at the birth itself.
    const double b = time->GetJulianDay() - owner_->GetBirthTime().GetJulianDay() + 280.0;
    // The AC of the houses as they are now, not as they were last computed.
    if (owner_->HousesDirty()) owner_->RunHouseComputation();
    const double ac = owner_->Houses().GetAC();
    if (!owner_->Houses().HasAxes()) {
      MarkUnavailable(*this);
    } else if (b > 0.0) {
      // The scale is logarithmic: at the birth the point stands on the AC, and each tenfold b adds
      // 120 degrees. 27720 days after the birth b is 28000 and the point stands 240 degrees past
      // the AC. The logarithm needs the test for b above 0.
      longitude_ = Norm360(ac + 52.115337828 * std::log(b / 280.0));
    } else {
      longitude_ = Norm360(ac - 120.0);
      MarkUnavailable(*this);
    }
  } else if (InRange(f, 93, 96)) {
    const CEphTime& birth = owner_->GetBirthTime();
    // One day after the birth stands for one year of life, and the codes 95 and 96 count the days
    // before the birth.
    double d = (time->GetJulianDay0h() - birth.GetJulianDay0h()) / 365.25;
    if (f == 95 || f == 96) d = -d;
    CTime moment(*time);
    const double whole = std::trunc(d);
    // Whole years move the date and the rest moves the hour. For d = 10.5 and a birth at 6h UT
    // this gives 10 days and 18 hours after 0h of the birth day; for -10.5 the hour is -6, which
    // lands 10.25 days before it.
    moment.SetJulianDay(birth.GetJulianDay0h() + whole + (birth.GetUTHour() + (d - whole) * 24.0) / 24.0);
    const double e = moment.GetObliquity();
    const double lst = moment.LocalSiderealTime(owner_->GetOrt().GetLongitude());
    // 94 and 95 take the ecliptic degree on the meridian, 93 and 96 the ascendant.
    if (f == 94 || f == 95)
      longitude_ = RaToLongitude(lst, e);
    else
      longitude_ = AscendantFromRamc(lst, owner_->GetOrt().GetLatitude(), e);
    // Only the sign carries meaning here: it tells the backward pair from the forward one.
    speed_ = (f == 95 || f == 96) ? -1.0 : 1.0;
  }
  FinishIfAvailable(*this);
}
