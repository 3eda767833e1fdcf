#include "calc/astro_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "calc/astro/angle_formulas.h"
#include "calc/astro/ephemeris.h"
#include "calc/horoscope.h"
#include "core/astro_math.h"
#include "core/format.h"
#include "core/log.h"

int WeekdayOfJulianDay(double julianDay) {
  const double x = (std::trunc(julianDay - 0.5) + 0.5 + 1.5) / 7.0;
  return static_cast<int>(std::nearbyint((x - std::trunc(x)) * 7.0));
}

void AxesAndLightsAt(double geoLatitude, double geoLongitude, double utHour, double julianDay0h, double& ac,
                     double& mc, double& sun, double& moon) {
  const double jd = julianDay0h + utHour / 24.0;
  const double e = MeanObliquity(JulianCenturies(jd));
  const double ramc = AddAngles360(geoLongitude, SiderealTime(julianDay0h, utHour));
  mc = RaToLongitudeCos(ramc, CosDeg(e));
  ac = AscendantFromMc(mc, geoLatitude, ramc, SinDeg(e));
  double speed = 0, latitude = 0, distance = 0;
  sun = 0;
  moon = 0;
  CalcPlanet(1, 0, jd, sun, speed, latitude, distance);
  CalcPlanet(2, 0, jd, moon, speed, latitude, distance);
}

double RhythmDaysPerUnit(int unit) {
  switch (unit) {
    case 1: return 365.2425;
    case 2: return 30.436875;
    case 3: return 7.0;
    case 4: return 1.0;
    case 5: return 1.0 / 24.0;
    case 6: return 1.0 / 1440.0;
    case 7: return 1.0 / 86400.0;
    default: return 365.2425;
  }
}

// --- planetary day and hour -------------------------------------------------------

int THorBasis::GetDayRuler() {
  if (planetaryDay_ == 0) CalcPlanetaryHour();
  return planetaryDay_ == 255 ? 0 : planetaryDay_ / 10;
}

int THorBasis::GetHourRuler() {
  if (planetaryDay_ == 0) CalcPlanetaryHour();
  return planetaryDay_ == 255 ? 0 : planetaryDay_ % 10;
}

namespace {

// A moment at which the Sun's degree crosses the horizon.
struct THorizonCrossing {
  double Moment = 0;
  bool Rising = false;
};

// Altitude of the Sun's ecliptic degree at a moment (UT), with the mean
// obliquity and the sidereal time of the axes: it is 0 and rising exactly
// when that degree is the AC, 0 and setting when it is the DC.
double SunDegreeAltitude(double latitude, double longitude, double moment) {
  const double x = moment - 0.5;
  const double hour = (x - std::floor(x)) * 24.0;
  const double day0 = moment - hour / 24.0;
  double sun = 0, speed = 0, sunLatitude = 0, distance = 0;
  CalcPlanet(1, 0, moment, sun, speed, sunLatitude, distance);
  const double e = MeanObliquity(JulianCenturies(moment));
  const double ramc = AddAngles360(longitude, SiderealTime(day0, hour));
  const double declination = ArcSinDeg(SinDeg(e) * SinDeg(sun));
  const double rightAscension = ArcTan2Deg(CosDeg(e) * SinDeg(sun), CosDeg(sun));
  const double sinAltitude =
      SinDeg(latitude) * SinDeg(declination) + CosDeg(latitude) * CosDeg(declination) * CosDeg(ramc - rightAscension);
  return ArcSinDeg(std::clamp(sinAltitude, -1.0, 1.0));
}

// Every crossing of the horizon by the Sun's degree within a window around a
// moment. The window is scanned in quarter hours and each change of side is
// halved down to a fraction of a second, so the search is bounded and never
// leaves the window: near the equinoxes at high latitudes the AC races
// through the zodiac and a step-by-step chase of the AC runs off, and beyond
// the polar circles the Sun may not cross at all.
std::vector<THorizonCrossing> HorizonCrossings(double latitude, double longitude, double moment) {
  constexpr double kWindow = 1.25;      // days on either side: a day or night of up to 30 hours
  constexpr double kStep = 1.0 / 96.0;  // a quarter of an hour
  constexpr int kSteps = static_cast<int>(2 * kWindow / kStep);
  std::vector<THorizonCrossing> crossings;
  double t0 = moment - kWindow;
  double a0 = SunDegreeAltitude(latitude, longitude, t0);
  for (int i = 1; i <= kSteps; ++i) {
    const double t1 = moment - kWindow + i * kStep;
    const double a1 = SunDegreeAltitude(latitude, longitude, t1);
    if ((a0 < 0) != (a1 < 0)) {
      double lo = t0, hi = t1;
      for (int k = 0; k < 40 && hi - lo > 1e-8; ++k) {
        const double mid = (lo + hi) / 2;
        ((SunDegreeAltitude(latitude, longitude, mid) < 0) == (a0 < 0) ? lo : hi) = mid;
      }
      crossings.push_back({(lo + hi) / 2, a0 < 0});
    }
    t0 = t1;
    a0 = a1;
  }
  return crossings;
}

}  // namespace

void THorBasis::CalcPlanetaryHour() {
  planetaryDay_ = 255;
  if (!IsTimeKnown() || !IsPlaceKnown() || IsHeliocentric()) return;
  const double day0 = GetTime().GetJulianDay0h();
  const double hour = GetTime().GetUTHour();
  const double latitude = GetOrt().GetLatitude();
  const double longitude = GetOrt().GetLongitude();
  // The rising and setting that enclose the moment: the last crossing
  // before it and the first at or after it. Without one of each the Sun
  // neither rises nor sets there, and there are no planetary hours.
  const double m = day0 + hour / 24.0;
  const std::vector<THorizonCrossing> crossings = HorizonCrossings(latitude, longitude, m);
  const THorizonCrossing* before = nullptr;
  const THorizonCrossing* after = nullptr;
  for (const THorizonCrossing& c : crossings) {
    if (c.Moment < m) before = &c;
    if (c.Moment >= m && after == nullptr) after = &c;
  }
  if (before == nullptr || after == nullptr || before->Rising == after->Rising) return;
  const double rise = before->Rising ? before->Moment : after->Moment;
  const double set = before->Rising ? after->Moment : before->Moment;

  static constexpr int kDayRulers[7] = {1, 2, 5, 3, 6, 4, 7};  // Sunday to Saturday
  const int dayRuler = kDayRulers[WeekdayOfJulianDay(set + longitude / 15.0 / 24.0)];
  int w = 0;
  if (rise < m && m <= set)
    w = static_cast<int>(std::trunc((m - rise) / (set - rise) * 12.0));
  else if (set <= m && m < rise)
    w = static_cast<int>(std::trunc((m - set) / (rise - set) * 12.0)) + 12;
  // The Chaldean order, and where each day ruler's first hour stands in it.
  static constexpr int kChain[8] = {0, 2, 7, 6, 5, 1, 4, 3};
  static constexpr int kOffset[8] = {0, 5, 1, 7, 6, 4, 3, 2};
  const int hourRuler = kChain[WrapInt(w + kOffset[dayRuler], 1, 7)];
  planetaryDay_ = static_cast<std::uint8_t>(dayRuler * 10 + hourRuler);
}

// --- divisional charts -----------------------------------------------------------

namespace {
// Folding into [0, n) without the rounding of a fraction: the divisional
// charts cut at whole degrees, where 30 must stay 30 and not become
// 29.99999999999997.
double Fold(double x, double n) {
  double r = std::fmod(x, n);
  if (r < 0.0) r += n;
  return r >= n ? 0.0 : r;
}
}  // namespace

double THorBasis::DivisionalLongitude(double longitude) const {
  const double x = Fold(longitude - HoroscopeSettings().AyanamsaAt(GetTime().GetJulianDay0h()), 360.0);
  const double s = Fold(x, 30.0);
  const double S = std::nearbyint(x - s);
  auto k = [](double a) { return std::nearbyint((a - Fold(a, 30.0)) / 30.0); };
  auto t = [x](double n) { return Fold(x, n); };
  auto mirrored = [&t] {
    double u = t(60.0);
    return u > 30.0 ? 60.0 - u : u;
  };
  double r = x;
  switch (DivisionalNumber) {
    case 2: r = NormRange(x - 15.0, 0.0, 60.0) > 30.0 ? 135.0 : 105.0; break;
    case 3: r = 90.0 * k(3.0 * s) + S + 3.0 * s; break;
    case 4: r = 90.0 * k(4.0 * s) + S + 4.0 * s; break;
    case 5: {
      const double u = mirrored();
      r = u < 5.0 ? 15.0 : u < 10.0 ? 315.0 : u < 18.0 ? 345.0 : u < 25.0 ? 75.0 : 45.0;
      break;
    }
    case 7:
    case 9:
    case 16:
    case 20: r = DivisionalNumber * x; break;
    case 10: r = (t(60.0) > 30.0 ? 240.0 : 0.0) + S + 10.0 * s; break;
    case 12: r = S + 12.0 * s; break;
    case 24: r = (t(60.0) < 30.0 ? 30.0 : 0.0) + 24.0 * s + 90.0; break;
    case 27: r = S + 27.0 * s; break;
    case 40: r = (t(60.0) > 30.0 ? 180.0 : 0.0) + 40.0 * s; break;
    case 45: r = (t(90.0) > 30.0 ? 120.0 : 0.0) + 45.0 * s + (t(90.0) > 60.0 ? 120.0 : 0.0); break;
    case 60: {
      const double u = mirrored();
      const int j = static_cast<int>(std::nearbyint((60.0 * u - Fold(60.0 * u, 30.0)) / 30.0));
      static constexpr int kFifteen[] = {0,  1,  6,  7,  8,  9,  10, 11, 14, 26, 29, 30, 31,
                                         32, 33, 34, 35, 39, 40, 42, 43, 48, 49, 51, 58};
      r = 45.0;
      for (int v : kFifteen)
        if (v == j) r = 15.0;
      if (j == 60) r = -15.0;
      break;
    }
    default: break;
  }
  return Fold(r, 360.0);
}

// --- primary keys -----------------------------------------------------------------

double THorBasis::GetPrimaryKeyRate(int key, double arc) {
  double value = 0.0;
  switch (key) {
    case 1: value = 1.0; break;
    case 2: value = 0.9855555555555555; break;
    case 7: value = 0.9863013698630136; break;
    case 8: value = 0.9828782606986298; break;
    case 3: value = primaryKeys_[0]; break;
    case 4: value = primaryKeys_[1]; break;
    case 6: value = primaryKeys_[3]; break;
    default: break;
  }
  if (value != 0.0 || arc == 0.0) return value;
  if (key != 3 && key != 4 && key != 5 && key != 6) return 0.0;

  IHoroscopeEnvironment& env = HoroscopeEnvironment();
  std::unique_ptr<THorBasis> copy = env.CreateHoroscope(kind_);
  if (!copy) return 0.0;
  copy->Assign(*this);
  CPlanBasis* sun = copy->PlanetObject(1);
  if (key == 5) {
    const double j0 = copy->GetCalcTime().GetJulianDay();
    const double a0 = sun->GetRightAscension();
    copy->GetCalcTime().SetJulianDay(j0 + arc);
    const std::string formula = "So.RA-" + FormatAngle(2, 0x0401, Norm360(a0 + arc));
    if (env.SearchFormelTime(formula, *copy)) value = (copy->GetCalcTime().GetJulianDay() - j0) / arc;
  } else if (env.SearchFormelTime("So-MC", *copy)) {
    const double l0 = sun->GetLongitude();
    const double a0 = sun->GetRightAscension();
    copy->GetCalcTime().SetJulianDay(copy->GetCalcTime().GetJulianDay() + 1.0);
    if (env.SearchFormelTime("So-MC", *copy)) {
      // Differences over one day, taken across 0 Aries the short way.
      const double da = NormRange(sun->GetRightAscension() - a0, -180.0, 180.0);
      const double dl = NormRange(sun->GetLongitude() - l0, -180.0, 180.0);
      primaryKeys_[0] = da;
      primaryKeys_[3] = dl;
      primaryKeys_[1] = dl != 0.0 ? da / dl : 0.0;
      value = key == 3 ? primaryKeys_[0] : key == 4 ? primaryKeys_[1] : primaryKeys_[3];
    }
  }
  copy->SetStored(1);
  return value;
}

// --- house rhythm ---------------------------------------------------------------

namespace {

bool RhythmUsable(THorBasis0* h) {
  if (h == nullptr || !h->RhythmAllowed()) return false;
  if (h->HousesDirty()) h->HouseCusp(1);
  return h->Houses().HasCusps();
}

double UnitsPerHouse() {
  const double u = HoroscopeSettings().RhythmUnitsPerHouse();
  return u < 0.1 ? 7.0 : u;
}

}  // namespace

bool THorBasis0::HasRhythm(THorBasis0* h) { return RhythmUsable(h); }

double THorBasis0::RhythmRate(THorBasis0* h, int direction, double longitude) {
  if (!RhythmUsable(h)) return 0.0;
  const int house = h->HouseOf(longitude);
  if (house == 0) return 0.0;
  const double D = RhythmDaysPerUnit(HoroscopeSettings().RhythmUnit());
  return Norm360(h->HouseCusp(Wrap1To12(house + 1)) - h->HouseCusp(house)) / UnitsPerHouse() / D * direction;
}

double THorBasis0::RhythmLongitude(THorBasis0* h, int direction, double julianDay) {
  if (!RhythmUsable(h)) return 0.0;
  const IHoroscopeSettings& settings = HoroscopeSettings();
  if (direction == 0) direction = settings.RhythmDirection();
  const double u = UnitsPerHouse();
  const double D = RhythmDaysPerUnit(settings.RhythmUnit());
  const int start = settings.RhythmStartHouse();
  const double x = (julianDay - h->GetBaseJulianDay()) / u / D;
  const double e = NormRange(x, 0.0, 12.0);
  const int n = static_cast<int>(std::trunc(e));
  const int g = Wrap1To12(direction * n + start);
  const double cycles = (x - e) / 12.0 * 360.0;
  const double cs = h->HouseCusp(start);
  const double cg = h->HouseCusp(g);
  if (direction == -1)
    // The start cusp itself belongs to the round that begins there, as for
    // the forward direction; otherwise the value jumps by a round within it.
    return cs - Norm360(cs - cg) - cycles - (e - n) * Norm360(cg - h->HouseCusp(Wrap1To12(g - 1)));
  return NormRange(cg, cs, cs + 360.0) + cycles + (e - n) * Norm360(h->HouseCusp(Wrap1To12(g + 1)) - cg);
}

double THorBasis0::RhythmDate(THorBasis0* h, double longitude) {
  if (!RhythmUsable(h)) return 0.0;
  const IHoroscopeSettings& settings = HoroscopeSettings();
  const int a = h->HouseOf(longitude);
  if (a == 0) return 0.0;
  const double width = Norm360(h->HouseCusp(Wrap1To12(a + 1)) - h->HouseCusp(a));
  if (width == 0.0) return 0.0;
  double q = Norm360(longitude - h->HouseCusp(a)) / width;
  if (q < 0.0 || q > 1.0) {
    char text[64];
    std::snprintf(text, sizeof text, "DatumRh : HausAnt = %g", q);
    LogMsg(1, text);
  }
  if (q > 1.5) return 0.0;
  int n;
  if (settings.RhythmDirection() == -1) {
    n = WrapInt(12 - a, 0, 11);
    q = 1.0 - q;
  } else {
    n = WrapInt(a - 1, 0, 11);
  }
  return h->GetBaseJulianDay() + (n + q) * RhythmDaysPerUnit(settings.RhythmUnit()) * UnitsPerHouse();
}

double THorBasis0::GetAxisOrCusp(const THorBasis0* h, int code) {
  if (h == nullptr) return 0.0;
  const CHaus& houses = h->Houses();
  switch (code) {
    case 12: return houses.GetAC();
    case 13: return houses.GetMC();
    case 40: return Norm360(houses.GetAC() + 180.0);
    case 41: return Norm360(houses.GetMC() + 180.0);
    default: return code >= 58 && code <= 69 ? houses.GetCusp(code - 57) : 0.0;
  }
}
