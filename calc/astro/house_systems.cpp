#include "calc/astro/house_systems.h"

#include <cmath>

#include "calc/astro/angle_formulas.h"
#include "calc/astro/house_formula_hook.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/texts.h"

namespace {

THouseFormulaHook* gHouseFormulaHook = nullptr;

// Folds a longitude into [0, 360) and leaves one that is already there
// untouched: the general fold goes through a fraction and may move 330 by an
// ulp, which would put a cusp on a sign boundary into the sign before.
double Fold360(double x) {
  if (x >= 0 && x < 360) return x;
  if (x >= 360 && x < 720) return x - 360;
  if (x < 0 && x >= -360) {
    const double y = x + 360;
    return y >= 360 ? 0 : y;
  }
  const double y = Norm360(x);
  return y >= 360 ? 0 : y;
}

// The methods compute the eastern half from the MC round to the IC; step k
// lands on cusp Wrap1To12(k - 3): step 1 is cusp 10, step 4 cusp 1.
int CuspOfStep(int k) { return Wrap1To12(k - 3); }

// Cusps 1 to 12 follow each other once round the zodiac: each lies after the
// one before it, counter-clockwise, and before the next.
bool InZodiacOrder(const double (&cusps)[6]) {
  // Cusps 7 to 12 repeat 1 to 6 turned by 180 degrees, so the first half
  // decides: its five steps and the step on to cusp 7 make up half a circle.
  double round = 0;
  for (int i = 0; i < 6; ++i) {
    const double next = i < 5 ? cusps[i + 1] : cusps[0] + 180;
    const double step = Norm360(next - cusps[i]);
    if (step <= 0 || step >= 180) return false;
    round += step;
  }
  return std::fabs(round - 180) < 1e-6;
}

// Semi-arc x of the point at right ascension ramc + f x: the root of
// k sin(ramc + f x) - cos x with k = -tan(phi) tan(e). The secant method from
// both ends of the half circle settles quickly at ordinary latitudes; close to
// the polar circles it can leave the half circle, and there the root is
// bracketed and halved instead. false when there is none (beyond the polar
// circles some points of the ecliptic never rise or set).
bool PlacidusSemiArc(double ramc, double phi, double e, double f, double& x) {
  const double k = -TanDeg(phi) * TanDeg(e);
  // Beyond the polar circles the degrees about the solstices never rise or
  // never set, in either half of the ecliptic: there is no semi-arc of
  // theirs to divide, and any root found would divide a fictitious one.
  if (!(std::fabs(k) < 1)) return false;
  auto g = [&](double arc) { return k * SinDeg(ramc + f * arc) - CosDeg(arc); };
  constexpr int kMaxSteps = 100;
  constexpr double kSettled = 1e-5;
  double x0 = 1e-9;
  double x1 = 180.0000001;
  double g0 = g(x0);
  double g1 = g(x1);
  for (int step = 0; step < kMaxSteps; ++step) {
    if (!std::isfinite(g0) || !std::isfinite(g1) || g1 == g0) break;
    const double x2 = x1 - g1 * (x1 - x0) / (g1 - g0);
    if (!std::isfinite(x2)) break;
    if (std::fabs(x2 - x1) < kSettled) {
      if (x2 >= 0 && x2 <= 180 && std::fabs(g(x2)) < 1e-7) {
        x = x2;
        return true;
      }
      break;
    }
    x0 = x1;
    g0 = g1;
    x1 = x2;
    g1 = g(x1);
  }
  double lo = 0;
  double hi = 180;
  double glo = g(lo);
  const double ghi = g(hi);
  if (!std::isfinite(glo) || !std::isfinite(ghi) || (glo < 0) == (ghi < 0)) return false;
  for (int step = 0; step < kMaxSteps && hi - lo > 1e-10; ++step) {
    const double mid = 0.5 * (lo + hi);
    const double gmid = g(mid);
    if (!std::isfinite(gmid)) return false;
    if ((gmid < 0) == (glo < 0)) {
      lo = mid;
      glo = gmid;
    } else {
      hi = mid;
    }
  }
  x = 0.5 * (lo + hi);
  return true;
}

}  // namespace

void SetHouseFormulaHook(THouseFormulaHook* hook) { gHouseFormulaHook = hook; }
THouseFormulaHook* GetHouseFormulaHook() { return gHouseFormulaHook; }

// ---------------------------------------------------------------- CHaus

CHaus::CHaus(std::uint8_t systemCode, CHausOwner* owner)
    : owner_(owner), system_(systemCode), setAcCusp_(systemCode != hsAzimuth) {
  for (int i = 0; i < 6; ++i) cusps_[i] = 30.0 * i;
  mc_ = 270;
}

void CHaus::Assign(const CHaus& source) {
  if (&source == this) return;
  system_ = source.system_;
  for (int i = 0; i < 6; ++i) cusps_[i] = source.cusps_[i];
  ac_ = source.ac_;
  mc_ = source.mc_;
  hasCusps_ = source.hasCusps_;
  hasAxes_ = source.hasAxes_;
  setAcCusp_ = source.setAcCusp_;
  setMcCusp_ = source.setMcCusp_;
  cuspsComputed_ = source.cuspsComputed_;
  axesComputed_ = source.axesComputed_;
  undefinedHere_ = source.undefinedHere_;
}

void CHaus::Clear() {
  system_ = 0;
  for (double& c : cusps_) c = 0;
  ac_ = 0;
  mc_ = 0;
  hasCusps_ = false;
  hasAxes_ = false;
  setAcCusp_ = false;
  setMcCusp_ = false;
  cuspsComputed_ = false;
  axesComputed_ = false;
  undefinedHere_ = false;
}

double CHaus::GetCusp(int n) const {
  if (HasCusps()) {
    if (n >= 1 && n <= 6) return cusps_[n - 1];
    if (n >= 7 && n <= 12) return Fold360(cusps_[n - 7] + 180);
    return 0;
  }
  if (HasAxes()) {
    switch (n) {
      case 1: return ac_;
      case 4: return Fold360(mc_ + 180);
      case 7: return Fold360(ac_ + 180);
      case 10: return mc_;
      default: return 0;
    }
  }
  return 0;
}

void CHaus::SetCusp(int n, double longitude) {
  if (n < 1 || n > 12 || longitude == GetCusp(n)) return;
  if (n <= 6) {
    cusps_[n - 1] = longitude;
  } else {
    cusps_[n - 7] = Fold360(longitude + 180);
  }
}

void CHaus::SetAC(double longitude) {
  if (ac_ != longitude) ac_ = longitude;
}

void CHaus::SetMC(double longitude) {
  if (mc_ != longitude) mc_ = longitude;
}

std::uint8_t CHaus::GetCuspRuler(int n, int row) const {
  if (!HasCusps() || n < 1 || n > 12 || row < 0 || row > 1) return 0;
  const int sign = static_cast<int>(GetCusp(n) / 30) + 1;
  if (sign < 1 || sign > 12) return 0;
  return kSignRulers[row][sign - 1];
}

int CHaus::HouseOf(double longitude) const {
  if (!HasCusps()) return 0;
  // From house 12 down, so that a longitude on a cusp belongs to the house
  // that begins there, except the AC itself, which closes house 12.
  for (int n = 12; n >= 1; --n) {
    const double cusp = GetCusp(n);
    const double next = GetCusp(n == 12 ? 1 : n + 1);
    if (Fold360(longitude - cusp) <= Fold360(next - cusp)) return n;
  }
  return 0;
}

std::string CHaus::GetSystemName() const { return HouseSystemName(system_); }

bool CHaus::CalcAxes(double& ramc, double& phi, double& e) {
  if (!owner_->HasHousePlace()) {
    cuspsComputed_ = false;
    axesComputed_ = false;
    undefinedHere_ = false;
    ac_ = 0;
    mc_ = 270;
    for (int i = 0; i < 6; ++i) cusps_[i] = 30.0 * i;
    return false;
  }
  phi = owner_->GetGeoLatitude();
  ramc = owner_->GetRamc();
  e = owner_->GetObliquity();
  cuspsComputed_ = true;
  axesComputed_ = true;
  undefinedHere_ = false;
  if (hasAxes_) {
    bool ok = true;
    try {
      // Folded once more: rounding can carry the ascendant formula onto 360.
      ac_ = Fold360(AscendantFromRamc(ramc, phi, e));
      mc_ = Fold360(RaToLongitude(ramc, e));
    } catch (const EMathError&) {
      ok = false;
    }
    if (!ok || !std::isfinite(ac_) || !std::isfinite(mc_)) {
      axesComputed_ = false;
      cuspsComputed_ = false;
      ac_ = 0;
      mc_ = 270;
    }
  } else {
    ac_ = 0;
    mc_ = 270;
  }
  for (int i = 0; i < 6; ++i) cusps_[i] = 30.0 * i;
  if (setAcCusp_) SetCusp(1, ac_);
  if (setMcCusp_) SetCusp(10, mc_);
  return HasCusps();
}

void CHaus::CalcHouses() {
  if (owner_ == nullptr) return;
  double ramc = 0;
  double phi = 0;
  double e = 0;
  if (!CalcAxes(ramc, phi, e)) return;
  bool ok = false;
  try {
    ok = ComputeSystemCusps(ramc, phi, e);
  } catch (const EMathError&) {
    // The birthplace houses at polar latitudes, and any system where a
    // tangent or divisor degenerates: no cusps, as for a failed iteration.
    ok = false;
  }
  for (int i = 0; ok && i < 6; ++i) {
    ok = std::isfinite(cusps_[i]);
    if (ok) cusps_[i] = Fold360(cusps_[i]);
  }
  // A set whose houses overlap is no division of the zodiac: at this place
  // and time the system has none (its circles meet the ecliptic in reverse
  // order, or a cusp passes the AC).
  ok = ok && InZodiacOrder(cusps_);
  if (!ok) {
    // Reported as no cusps, never as numbers: the axes stay.
    cuspsComputed_ = false;
    undefinedHere_ = true;
    for (int i = 0; i < 6; ++i) cusps_[i] = 30.0 * i;
  }
}

bool CHaus::ComputeSystemCusps(double ramc, double phi, double e) {
  switch (system_) {
    case hsPlacidus: {
      struct Division {
        double fraction;
        int cusp;
      };
      constexpr Division kDivisions[] = {{1.0 / 3, 11}, {2.0 / 3, 12}, {-2.0 / 3, 2}, {-1.0 / 3, 3}};
      for (const Division& d : kDivisions) {
        double x = 0;
        if (!PlacidusSemiArc(ramc, phi, e, d.fraction, x)) return false;
        double cusp = Norm360(RaToLongitude(Norm360(ramc + d.fraction * x), e));
        if (d.fraction < 0) cusp = Norm360(cusp + 180);
        SetCusp(d.cusp, cusp);
      }
      return true;
    }
    case hsGOH: {
      // The birthplace houses trisect the diurnal semi-arc of the MC degree;
      // where that degree never rises or sets they do not exist. Each cusp
      // is the ascendant of a moment of that arc, the degree rising in the
      // east then.
      const double q = TanDeg(e) * SinDeg(ramc) * TanDeg(phi);
      if (!std::isfinite(q) || std::fabs(q) > 1) return false;
      const double ad = ArcSinDeg(q);
      double h = ramc - ad;
      for (int k = 1; k <= 6; ++k) {
        SetCusp(CuspOfStep(k), AscendantFromRamc(h - 90, phi, e));
        h += (ad + 90) / 3;
      }
      return true;
    }
    case hsRegiomontan:
    case hsTopozentrisch: {
      double p1 = 0;
      double p2 = 0;
      if (system_ == hsRegiomontan) {
        p1 = ArcTanDeg(TanDeg(phi) * SinDeg(30));
        p2 = ArcTanDeg(TanDeg(phi) * SinDeg(60));
      } else {
        p1 = ArcTanDeg(TanDeg(phi) / 3);
        p2 = ArcTanDeg(2 * TanDeg(phi) / 3);
      }
      for (int k = 2; k <= 6; ++k) {
        const double h = Norm360(ramc + 30.0 * (k - 1));
        const double pole = (k == 2 || k == 6) ? p1 : (k == 4 ? phi : p2);
        // The topocentric cusps are the ascendants of the moments 30 degrees
        // apart under their poles, each the degree rising in the east then.
        const double cusp =
            system_ == hsRegiomontan ? CuspFromPole(h, e, pole) : AscendantFromRamc(h - 90, pole, e);
        SetCusp(CuspOfStep(k), cusp);
      }
      return true;
    }
    case hsCampanus:
    case hsAzimuth: {
      // The azimuth houses are the Campanus construction turned so that the
      // horizon takes the place of the prime vertical: the meridian of the
      // other side and the colatitude.
      double r = ramc;
      double p = phi;
      bool fromOppositePoint = false;
      if (system_ == hsAzimuth) {
        r = Norm360(ramc + 180);
        p = NormRange(90 - phi, -90, 90);
        // Azimuth counts from the horizon point beneath the MC. The turned
        // formula counts from the point beneath the equator's culmination
        // (the south point at northern latitudes, the north point on the
        // equator and south of it). Where the MC culminates on the other side
        // of the zenith, which happens within the obliquity of the equator,
        // a cusp lies on the vertical circle of the supplementary azimuth.
        const double mcDeclination = ArcSinDeg(SinDeg(e) * SinDeg(mc_));
        fromOppositePoint = (phi > 0) == (mcDeclination > phi);
      }
      // Both angles are wanted in [0, 180) only, so the direction of their
      // components stands for the quotient: on the meridian of 0 Aries the
      // quotient would divide by sin(RAMC) = 0.
      const double b = ArcCosDeg(CosDeg(r) * SinDeg(e));
      const double d = NormRange(ArcTan2Deg(CosDeg(e), SinDeg(e) * SinDeg(r)), 0, 180);
      const double f = p + d;
      for (int k = 2; k <= 6; ++k) {
        const double a = fromOppositePoint ? 180 - 30.0 * (k - 1) : 30.0 * (k - 1);
        const double o = NormRange(
            ArcTan2Deg(SinDeg(f) * SinDeg(a), CosDeg(b) * CosDeg(f) * SinDeg(a) + SinDeg(b) * CosDeg(a)), 0, 180);
        SetCusp(CuspOfStep(k), Norm360(mc_ + o));
      }
      if (system_ == hsAzimuth) {
        const double vertex = VertexFromRamc(ramc, phi, e);
        if (vertex < 0) return false;
        SetCusp(1, Norm360(vertex + 180));
      }
      return true;
    }
    case hsAlcabitius: {
      const double a = ScaleTanAngle(ac_, CosDeg(e));
      const double s = Norm360(a - ramc);
      SetCusp(5, Norm360(RaToLongitude(ramc + s / 3, e) + 180));
      SetCusp(6, Norm360(RaToLongitude(ramc + 2 * s / 3, e) + 180));
      const double n = Norm360(ramc - (a - 180));
      SetCusp(2, Norm360(RaToLongitude(ramc - 2 * n / 3, e) + 180));
      SetCusp(3, Norm360(RaToLongitude(ramc - n / 3, e) + 180));
      return true;
    }
    case hsPorphyrios: {
      const double q = Norm360(mc_ + 180 - ac_);
      SetCusp(2, Norm360(ac_ + q / 3));
      SetCusp(3, Norm360(ac_ + 2 * q / 3));
      const double r = Norm360(ac_ - mc_);
      SetCusp(5, Norm360(mc_ + 180 + r / 3));
      SetCusp(6, Norm360(mc_ + 180 + 2 * r / 3));
      return true;
    }
    case hsMorinus: {
      // Each thirty degrees of the equator from the RAMC, carried to the
      // ecliptic along its circle of longitude.
      for (int k = 1; k <= 6; ++k) {
        const double b = Norm360(30.0 * (k - 1) + ramc);
        SetCusp(CuspOfStep(k), Norm360(ArcTan2Deg(SinDeg(b) * CosDeg(e), CosDeg(b))));
      }
      return true;
    }
    case hsMeridian:
      for (int k = 2; k <= 6; ++k) SetCusp(CuspOfStep(k), RaToLongitude(Norm360(ramc + 30.0 * (k - 1)), e));
      return true;
    default:
      return true;
  }
}

// ---------------------------------------------------------------- CHausLeer

CHausLeer::CHausLeer(std::uint8_t systemCode, CHausOwner* owner) : CHaus(systemCode, owner) {
  hasCusps_ = false;
  hasAxes_ = systemCode != hsOhneHaeuser;
  setAcCusp_ = systemCode == hsHauptachsen;
  setMcCusp_ = systemCode == hsHauptachsen;
}

// ---------------------------------------------------------------- CHausEqual

CHausEqual::CHausEqual(std::uint8_t systemCode, CHausOwner* owner) : CHaus(systemCode, owner) {
  setAcCusp_ = systemCode == hsACHaeuser;
  setMcCusp_ = systemCode == hsMCHaeuser;
}

void CHausEqual::Assign(const CHaus& source) {
  CHaus::Assign(source);
  const auto* equal = dynamic_cast<const CHausEqual*>(&source);
  if (equal == nullptr) {
    LogMsg(1, "CHausEqual.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  if (equal == this) return;
  start_ = equal->start_;
  if (system_ == hsEqualdef) {
    formula_ = equal->formula_;
    lastFormula_ = equal->lastFormula_;
  }
}

void CHausEqual::Clear() {
  CHaus::Clear();
  formula_.clear();
  lastFormula_.clear();
  start_ = 0;
}

void CHausEqual::CalcHouses() {
  if (owner_ == nullptr) return;
  hasCusps_ = false;
  CHaus::CalcHouses();
  hasCusps_ = true;
  switch (system_) {
    case hsZodiakal: start_ = 0; break;
    case hsEqualDefiniert: start_ = mc_; break;
    case hsACHaeuser: start_ = ac_; break;
    case hsMCHaeuser: start_ = Fold360(mc_ + 90); break;
    case hsSonnenHaeuser: start_ = owner_->PlanetLongitude(1); break;
    case hsMondHaeuser: start_ = owner_->PlanetLongitude(2); break;
    case hsKnotenHaeuser: start_ = owner_->LunarNodeLongitude(); break;
    case hsErdhaeuser: start_ = 180; break;
    case hsEqualdef:
      // The start follows the formula only when its text changed; a new time
      // keeps the start the formula gave.
      if (formula_ != lastFormula_ && GetHouseFormulaHook() != nullptr) {
        int error = 0;
        double value = start_;
        GetHouseFormulaHook()->EvalFormel(formula_, *owner_, error, value);
        lastFormula_ = formula_;
        start_ = value;
      }
      break;
    case hsVehlowAC: start_ = Fold360(ac_ - 15); break;
    case hsVehlowSo: start_ = Fold360(owner_->PlanetLongitude(1) - 15); break;
    default: break;
  }
  if (!std::isfinite(start_)) {
    start_ = 0;
    cuspsComputed_ = false;
    return;
  }
  for (int i = 0; i < 6; ++i) SetCusp(i + 1, Fold360(start_ + 30.0 * i));
}

// ---------------------------------------------------------------- CHausMeridian

CHausMeridian::CHausMeridian(std::uint8_t systemCode, CHausOwner* owner) : CHaus(systemCode, owner) {
  setAcCusp_ = false;
}

// ---------------------------------------------------------------- CHausSVH

CHausSVH::CHausSVH(CHausSVHOwner* owner) : CHaus(hsSVH, owner), svhOwner_(owner) {}

void CHausSVH::CalcHouses() {
  if (svhOwner_ == nullptr || !svhOwner_->SvhRecomputeFlag()) return;
  for (int i = 0; i < 6; ++i) cusps_[i] = 30.0 * i;
  ac_ = 0;
  mc_ = 270;
  cuspsComputed_ = true;
  axesComputed_ = true;
  // Members bring their own houses up to date before they are read, so that
  // the flags below describe the houses that are averaged.
  svhOwner_->SvhRefreshMemberHouses(0);
  svhOwner_->SvhRefreshMemberHouses(1);
  const CHaus* first = svhOwner_->SvhMemberHouses(0);
  const CHaus* second = svhOwner_->SvhMemberHouses(1);
  hasCusps_ = first != nullptr && second != nullptr && first->HasCusps() && second->HasCusps();
  hasAxes_ = first != nullptr && second != nullptr && first->HasAxes() && second->HasAxes();
  if (!hasCusps_) return;
  double c[7] = {0, 0, 0, 0, 0, 0, 0};
  for (int n = 1; n <= 6; ++n) c[n] = CompositeMeanAngle(2, first->GetCusp(n), second->GetCusp(n));
  // The midpoints may put the IC before the AC; one axis is turned round,
  // the one the owner does not hold fixed.
  if (Norm360(c[4] - c[1]) <= 180) {
    svhOwner_->SetSvhOrientation(0);
  } else if (svhOwner_->SvhOrientation() == 1) {
    c[4] = Norm360(c[4] + 180);
  } else {
    c[1] = Norm360(c[1] + 180);
    svhOwner_->SetSvhOrientation(10);
  }
  for (int n = 2; n <= 6; ++n) {
    if (Norm360(c[n] - c[1]) > 180) c[n] = Norm360(c[n] + 180);
  }
  for (int n = 1; n <= 6; ++n) cusps_[n - 1] = c[n];
  ac_ = c[1];
  mc_ = Norm360(c[4] + 180);
  svhOwner_->SetSvhRecomputeFlag(false);
}

// ---------------------------------------------------------------- factory

std::unique_ptr<CHaus> CreateHaus(std::uint8_t systemCode, CHausOwner* owner) {
  switch (systemCode) {
    case hsPlacidus:
    case hsGOH:
    case hsRegiomontan:
    case hsCampanus:
    case hsTopozentrisch:
    case hsAlcabitius:
    case hsPorphyrios:
    case hsAzimuth:
      return std::make_unique<CHaus>(systemCode, owner);
    case hsMorinus:
    case hsMeridian:
      return std::make_unique<CHausMeridian>(systemCode, owner);
    case hsHauptachsen:
    case hsOhneHaeuser:
      return std::make_unique<CHausLeer>(systemCode, owner);
    case hsZodiakal:
    case hsEqualDefiniert:
    case hsACHaeuser:
    case hsMCHaeuser:
    case hsSonnenHaeuser:
    case hsMondHaeuser:
    case hsKnotenHaeuser:
    case hsErdhaeuser:
    case hsEqualdef:
    case hsVehlowAC:
    case hsVehlowSo:
      return std::make_unique<CHausEqual>(systemCode, owner);
    default:
      return std::make_unique<CHausLeer>(hsOhneHaeuser, owner);
  }
}
