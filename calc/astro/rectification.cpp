#include "calc/astro/rectification.h"

#include "calc/astro/ephemeris.h"
#include "calc/astro/event_searches.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/codepage.h"
#include "core/text_services.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kSiderealMonth = 27.32166;
// Days from one culmination of a degree to the next.
constexpr double kSiderealDay = 0.99726957;
// Far more rows than three hours of MC motion can give; a guard, never reached.
constexpr int kMaxKuendigSteps = 2000;
// Newton steps of the Moon on an axis; the Moon settles in three or four.
constexpr int kMaxMoonSteps = 50;

int SignOf(double x) { return Wrap1To12(static_cast<int32_t>(std::trunc(x / 30))); }

std::string Cut5(const std::string& text) { return Utf8Length(text) > 5 ? Utf8Left(text, 5) : text; }

// The state of one table search.
struct TKuendigSearch {
  CTime& T;
  CTime C;
  double L;
  double Phi;
  double Eps;
  double CosEps;
  double A = 0, B = 0, W = 0;
  int S = 0;

  double RA(double x) const { return ScaleTanAngle(x, CosEps); }

  // The moment the degree culminates on the day of T, kept within half a
  // day of the previous moment C: a culmination just past 0h UT belongs to
  // the next day, one just before it to the day before. A UT day can hold
  // two culminations of a degree (one near each midnight), so the moment
  // moves by whole sidereal days; comparing only the two clock hours would
  // move a moment that already lies before midnight a whole day too far.
  void SetCulmination(double m)
  {
    T.SetUTHour(CulminationHour(m, L, T.GetJulianDay0h(), Eps));
    double jd = T.GetJulianDay();
    const double previous = C.GetJulianDay();
    for (int i = 0; i < 3 && jd - previous > 0.5; ++i) jd -= kSiderealDay;
    for (int i = 0; i < 3 && jd - previous < -0.5; ++i) jd += kSiderealDay;
    if (jd != T.GetJulianDay()) T.SetJulianDay(jd);
  }

  bool Cut(double m, double h)
  {
    int r1 = 0, r2 = 0;
    KuendigRulers(m, r1, r2);
    SetCulmination(m);
    C.SetJulianDay0h(T.GetJulianDay0h());
    C.SetUTHour(T.GetUTHour());
    double l1 = 0, l2 = 0, speed = 0, lat = 0, dist = 0;
    if (CalcPlanet(r1, 16, T.GetJulianDay(), l1, speed, lat, dist) != 0) return false;
    if (CalcPlanet(r2, 16, T.GetJulianDay(), l2, speed, lat, dist) != 0) return false;
    m += h;
    double d = Norm360(RA(l2) - RA(l1));
    if (d > 180) d = 360 - d;
    A = NormRange(l1 - m, -180, 180) * NormRange(l2 - m, -180, 180) > 0 ? 180 - d : d;
    const double p = NormRange(m - l2, -180, 0) > NormRange(m - l1, -180, 0) ? l1 : l2;
    B = RA(p);
    if (Norm360(m - p) > 180) B -= 180;
    W = A / 10;
    if (A < 10) {
      S = 10;
    } else {
      S = 10;
      for (int s = 0; s <= 40; ++s)
        if (NormRange(s * W + B - RA(m), -180, 180) > 0) {
          S = s;
          break;
        }
    }
    return std::isfinite(A) && std::isfinite(B);
  }
};

}  // namespace

void KuendigRulers(double mc, int& first, int& second)
{
  const int g = static_cast<int>(std::trunc(NormRange((mc + 30.01) / 30, 0, 6)));
  switch (g) {
  case 1:
  case 2: first = 4, second = 5; break;
  case 4: first = 2, second = 7; break;
  case 5: first = 1, second = 7; break;
  default: first = 3, second = 6; break;
  }
}

void BuildKuendigTable(CTime& time, const COrt& place, std::vector<TKuendigLine>& list)
{
  TKuendigSearch k{time, CTime(time), place.GetLongitude(), place.GetLatitude(), 0, 0};
  const double u0 = time.GetUTHour();
  time.SetJulianDay(time.GetJulianDay() - 0.0625);
  k.Eps = time.GetObliquity();
  k.CosEps = CosDeg(k.Eps);
  double m = ScaleTanAngle(time.LocalSiderealTime(k.L), 1 / k.CosEps);
  bool any = false;
  double lastLocal = 0;
  for (int step = 0; step < kMaxKuendigSteps; ++step) {
    if (!k.Cut(m, 0)) break;
    double m2 = ScaleTanAngle(k.S * k.W + k.B, 1 / k.CosEps);
    if (SignOf(m2) != SignOf(m)) {
      m2 = 30 * std::trunc(m2 / 30);
    } else {
      k.SetCulmination(m2);
      bool ok = true;
      for (int i = 0; i < 2 && ok; ++i) {
        ok = k.Cut(m2, -1);
        m2 = ScaleTanAngle(k.S * k.W + k.B, 1 / k.CosEps);
        k.SetCulmination(m2);
      }
      if (!ok) break;
      auto row = std::make_unique<TKuendig>();
      row->Cut = k.S;
      row->LocalHour = NormRange(time.GetLocalHour(), 0, 24);
      row->ZoneName = Cut5(time.GetZoneName());
      row->JulianDay = time.GetJulianDay();
      row->MC = m2;
      row->AC = AscendantFromRamc(ScaleTanAngle(m2, k.CosEps), k.Phi, k.Eps);
      std::string text = std::to_string(row->Cut) + "  " + FormatClockTime(row->LocalHour) + "     " +
                         FormatZodiacPos(1, 0, row->MC) + "      " + FormatZodiacPos(1, 0, row->AC);
      lastLocal = time.GetLocalHour();
      any = true;
      list.push_back({std::move(text), std::move(row)});
      m2 += 1;
    }
    // The MC never moves back: a cut behind it would repeat the same rows.
    if (!std::isfinite(m2)) break;
    m = Norm360(m2);
    k.SetCulmination(m);
    if (NormRange(time.GetUTHour() - (u0 + 1.5), -12, 12) > 0) break;
  }
  if (any) time.SetLocalHour(lastLocal);
}

void BalanceWindow(int birthKind, int& minDays, int& maxDays)
{
  switch (birthKind) {
  case 1: minDays = 226, maxDays = 266; break;
  case 2: minDays = 196, maxDays = 236; break;
  default: minDays = 256, maxDays = 296; break;
  }
}

namespace {

struct TBalance {
  const COrt& ConceptionPlace;
  const COrt& BirthPlace;
  bool BirthDC;
  bool ConceptionDC;
  int N;
  int MinDays, MaxDays;
  double D0, H0;
  double Db = 0, Hb = 0, Dc = 0, Hc = 0;
  double Ab = 0, Ac = 0;
  int Count = 0;
  bool Failed = false;

  // A search that runs away (near the poles the axes jump) leaves the
  // moments the ephemeris can serve: such a combination has no row.
  bool Moon(double jd, double& longitude, double& speed) const
  {
    if (!std::isfinite(jd) || std::fabs(jd - D0) > 400) return false;
    try {
      return GetMoonPosition(jd, longitude, speed) == 0 && std::isfinite(longitude) && std::isfinite(speed);
    } catch (const EMathError&) {
      return false;
    }
  }

  // The AC (or DC) at a moment and place.
  static double Axis(double jd, const COrt& place, bool dc)
  {
    if (!std::isfinite(jd) || std::fabs(jd) > 1e8) return std::numeric_limits<double>::quiet_NaN();
    try {
      CTime t;
      t.SetJulianDay(jd);
      const double eps = t.GetObliquity();
      const double ac = AscendantFromRamc(t.LocalSiderealTime(place.GetLongitude()), place.GetLatitude(), eps);
      return dc ? Norm360(ac + 180) : ac;
    } catch (const EMathError&) {
      return std::numeric_limits<double>::quiet_NaN();
    }
  }

  // Returns false when the estimate leaves the window (or a value cannot be
  // computed); Count is then 0.
  bool Search(double minutes)
  {
    try {
      return SearchBody(minutes);
    } catch (const EMathError&) {
      // A value that cannot be computed: no convergence.
      Count = 0;
      return false;
    }
  }

  bool SearchBody(double minutes)
  {
    Count = 0;
    Db = D0;
    Hb = H0 + minutes / 60;
    double jb = Db + Hb / 24;
    double lmb = 0, v = 0;
    if (!Moon(jb, lmb, v)) return false;
    Ab = Axis(jb, BirthPlace, BirthDC);
    if (!std::isfinite(Ab)) return false;
    const double jc0 = jb - N * kSiderealMonth - NormRange(lmb - Ab, -180, 180) * kSiderealMonth / 360;
    if (!std::isfinite(jc0) || Db - jc0 < MinDays || Db - jc0 > MaxDays) return false;
    Hc = (jc0 - 0.5 - std::floor(jc0 - 0.5)) * 24;
    Dc = std::trunc(jc0 - 0.5) + 0.5;
    double tc = Dc + Hc / 24;
    // The Moon of the conception onto the birth axis.
    double lmc = 0;
    if (!Moon(tc, lmc, v)) return false;
    lmc = NormRange(lmc, Ab - 180, Ab + 180);
    int steps = 0;
    while (std::fabs(lmc - Ab) >= 0.0001) {
      if (++steps > kMaxMoonSteps || v == 0) return false;
      tc += (Ab - lmc) / v;
      if (!Moon(tc, lmc, v)) return false;
      lmc = NormRange(lmc, Ab - 180, Ab + 180);
    }
    Hc = (tc - 0.5 - std::floor(tc - 0.5)) * 24;
    Dc = std::trunc(tc - 0.5) + 0.5;
    Ac = Axis(tc, ConceptionPlace, ConceptionDC);
    if (!std::isfinite(Ac)) return false;
    double k1 = 0, k2 = 0;
    double sum = 0;
    int count = 0;
    for (;;) {
      ++count;
      for (int i = 0; i < 4; ++i) {
        double s = NormRange(lmb - Ac, -180, 180) / 15;
        if (k1 != 0) s = s * 15 * k1;
        Hc += s;
        tc = Dc + Hc / 24;
        const double a = Axis(tc, ConceptionPlace, ConceptionDC);
        const double d = NormRange(a - Ac, -180, 180);
        if (std::fabs(d) > 0.01) k1 = s / d;
        Ac = a;
      }
      if (!Moon(tc, lmc, v)) return false;
      for (int i = 0; i < 4; ++i) {
        double s = NormRange(lmc - Ab, -180, 180) / 15;
        if (k2 != 0) s = s * 15 * k2;
        Hb += s;
        jb = Db + Hb / 24;
        const double a = Axis(jb, BirthPlace, BirthDC);
        const double d = NormRange(a - Ab, -180, 180);
        if (std::fabs(d) > 0.01) k2 = s / d;
        Ab = a;
      }
      if (!Moon(jb, lmb, v)) return false;
      sum = std::fabs(NormRange(lmc - Ab, -180, 180)) + std::fabs(NormRange(lmb - Ac, -180, 180));
      if (!std::isfinite(sum) || !std::isfinite(Hb) || !std::isfinite(Hc)) return false;
      if (count == 6 || sum < 0.004) break;
    }
    Count = sum < 0.004 ? 1 : 6;
    return true;
  }

  double Correction() const { return ((Db - D0) * 24 + Hb - H0) * 60; }
};

}  // namespace

std::unique_ptr<TDalvos> CalcBalanceRow(CTime& birthTime, const COrt& conceptionPlace, const COrt& birthPlace,
                                        int combination, int birthKind)
{
  TBalance b{conceptionPlace, birthPlace, (combination & 1) != 0, (combination & 2) != 0, (combination >> 2) + 6,
             0,               0,          birthTime.GetJulianDay0h(), birthTime.GetUTHour()};
  BalanceWindow(birthKind, b.MinDays, b.MaxDays);
  b.Search(0);
  const double m1 = b.Correction();
  if (b.Count != 0) {
    if (m1 < -20)
      b.Search(15);
    else if (m1 > 20)
      b.Search(-15);
    if (std::fabs(b.Correction()) > std::fabs(m1)) b.Search(0);
  }
  const double jc = b.Dc + b.Hc / 24;
  const double jb = b.Db + b.Hb / 24;
  if (std::isfinite(jb) && std::fabs(jb - b.D0) < 400) birthTime.SetJulianDay(jb);
  if (b.Count != 1) return nullptr;
  if (b.Db - b.Dc < b.MinDays || b.Db - b.Dc > b.MaxDays) return nullptr;
  auto row = std::make_unique<TDalvos>();
  const double utHour = (jb - 0.5 - std::floor(jb - 0.5)) * 24;
  row->LocalBirthHour = utHour - birthTime.GetZoneOffset();
  row->Days = static_cast<int>(std::lround(jb - jc));
  row->ZoneName = Cut5(birthTime.GetZoneName());
  row->ConceptionAxis = b.ConceptionDC ? 'D' : 'A';
  row->ConceptionValue = b.Ac;
  row->BirthAxis = b.BirthDC ? 'D' : 'A';
  row->BirthValue = b.Ab;
  row->BirthJulianDay = jb;
  row->ConceptionJulianDay = jc;
  return row;
}
