#include "calc/astro/rectification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "calc/astro/ephemeris.h"
#include "calc/astro/event_searches.h"
#include "calc/astro/house_systems.h"
#include "core/astro_math.h"
#include "core/place_value.h"
#include "core/time_value.h"

namespace {

COrt Berlin()
{
  COrt p;
  p.SetLongitude(13.41);
  p.SetLatitude(52.52);
  return p;
}

CTime Birth(double jd, double zoneOffset = -1, const char* zone = "MEZ")
{
  CTime t;
  t.SetZoneOffset(zoneOffset);
  t.SetZoneName(zone);
  t.SetJulianDay(jd);
  return t;
}

// The axes of a moment at a place, from the house code of the program.
class TAxes : public CHausOwner {
public:
  TAxes(const CTime& t, const COrt& p) : T(t), P(p) {}
  double GetGeoLatitude() override { return P.GetLatitude(); }
  double GetRamc() override { return T.LocalSiderealTime(P.GetLongitude()); }
  double GetObliquity() override { return T.GetObliquity(); }
  double PlanetLongitude(int) override { return 0; }
  double LunarNodeLongitude() override { return 0; }
  const CTime& T;
  const COrt& P;
};

double MCAt(double jd, const COrt& place)
{
  CTime t = Birth(jd);
  TAxes owner(t, place);
  std::unique_ptr<CHaus> houses = CreateHaus(1, &owner);
  houses->CalcHouses();
  return houses->GetMC();
}

double MoonAt(double jd)
{
  double longitude = 0, speed = 0;
  EXPECT_EQ(GetMoonPosition(jd, longitude, speed), 0);
  return longitude;
}

std::vector<TKuendigLine> Table(double jd, const COrt& place)
{
  CTime t = Birth(jd);
  std::vector<TKuendigLine> lines;
  BuildKuendigTable(t, place, lines);
  return lines;
}

}  // namespace

TEST(KuendigTest, RulersComeFromTheSignAxisOfTheMcPlusAHundredthDegree)
{
  struct Case {
    double mc;
    int first, second;
  } cases[] = {
      {10, 4, 5},  {29.995, 4, 5}, {29.98, 4, 5}, {200, 4, 5},  {45, 4, 5},    {100, 2, 7},
      {280, 2, 7}, {130, 1, 7},    {310, 1, 7},   {70, 3, 6},   {160, 3, 6},   {350, 3, 6},
      {359.995, 4, 5}, {59.995, 3, 6}, {89.995, 2, 7},
  };
  for (const Case& c : cases) {
    int a = 0, b = 0;
    KuendigRulers(c.mc, a, b);
    EXPECT_EQ(a, c.first) << c.mc;
    EXPECT_EQ(b, c.second) << c.mc;
  }
}

TEST(KuendigTest, RowsLieInTheWindowInOrderAndTheirMcIsTheHouseCodesMc)
{
  const COrt place = Berlin();
  // 15 July 2024, 11:00 UT; and a birth at 00:30 UT, whose rows before
  // midnight belong to the previous day.
  for (double jd : {2460506.958333, 2460506.520833}) {
    SCOPED_TRACE(jd);
    const std::vector<TKuendigLine> lines = Table(jd, place);
    ASSERT_GE(lines.size(), 3u);
    double previous = 0;
    for (const TKuendigLine& l : lines) {
      const TKuendig& r = *l.Row;
      EXPECT_GE(r.Cut, 0);
      EXPECT_LE(r.Cut, 10);
      EXPECT_GE(r.JulianDay, jd - 1.5 / 24 - 1e-4);
      EXPECT_LE(r.JulianDay, jd + 1.5 / 24 + 0.05);
      EXPECT_GT(r.JulianDay, previous);
      previous = r.JulianDay;
      EXPECT_NEAR(NormRange(MCAt(r.JulianDay, place) - r.MC, -180, 180), 0, 0.01);
      EXPECT_GE(r.LocalHour, 0);
      EXPECT_LT(r.LocalHour, 24);
      EXPECT_EQ(r.ZoneName, "MEZ");
      EXPECT_EQ(l.Text.substr(0, std::to_string(r.Cut).size() + 2), std::to_string(r.Cut) + "  ");
    }
  }
}

// Each row's MC stands on a cut of the arc between the rulers of its sign
// axis: RA(MC) = B + s w for its cut number s, where the arc A (in right
// ascension, or its supplement when both rulers lie on one side of the MC),
// the base B (the axis of the ruler the MC passed last) and w = A / 10 come
// from the rulers' places. These are hand-computed: the Sun from the
// low-precision solar theory, Mercury, Jupiter and Saturn from mean orbital
// elements, at each birth with their daily motions. Rows whose axis is ruled
// by the Moon, Venus or Mars are not checked here.
TEST(KuendigTest, EachRowsRightAscensionLiesOnACutOfItsRulerArc)
{
  const COrt place = Berlin();
  struct TRuler {
    double Longitude, Speed;  // degrees, degrees a day
  };
  struct TBirth {
    double JulianDay;
    TRuler Sun, Mercury, Jupiter, Saturn;
  };
  const TBirth births[] = {{2460506.958333, {113.451, 0.9539}, {139.340, 1.2506}, {71.214, 0.2016}, {349.306, -0.0257}},
                           {2460506.520833, {113.033, 0.9539}, {138.788, 1.2681}, {71.126, 0.2021}, {349.317, -0.0250}}};
  const double eps = 23.4361 * M_PI / 180;
  const auto ra = [eps](double longitude) {
    const double l = longitude * M_PI / 180;
    return Norm360(std::atan2(std::sin(l) * std::cos(eps), std::cos(l)) * 180 / M_PI);
  };
  int checked = 0;
  for (const TBirth& b : births) {
    SCOPED_TRACE(b.JulianDay);
    for (const TKuendigLine& l : Table(b.JulianDay, place)) {
      const TKuendig& r = *l.Row;
      const int g = static_cast<int>(NormRange((r.MC + 30.01) / 30, 0, 6));
      TRuler first{}, second{};
      if (g == 5) first = b.Sun, second = b.Saturn;
      else if (g == 0 || g == 3) first = b.Mercury, second = b.Jupiter;
      else continue;
      const double l1 = first.Longitude + first.Speed * (r.JulianDay - b.JulianDay);
      const double l2 = second.Longitude + second.Speed * (r.JulianDay - b.JulianDay);
      const double m = r.MC - 1;  // the cut is sought a degree behind
      double d = Norm360(ra(l2) - ra(l1));
      if (d > 180) d = 360 - d;
      const double arc = NormRange(l1 - m, -180, 180) * NormRange(l2 - m, -180, 180) > 0 ? 180 - d : d;
      // The ruler whose axis (itself or its opposite point) lies the least
      // way behind the MC.
      const auto behind = [m](double l) { return std::fmod(std::fmod(m - l, 180) + 180, 180); };
      const double last = behind(l1) < behind(l2) ? l1 : l2;
      const double base = ra(last) - (Norm360(m - last) > 180 ? 180 : 0);
      const double cuts = NormRange(ra(r.MC) - base, -180, 180) / (arc / 10);
      EXPECT_NEAR(cuts, r.Cut, 0.03) << "MC " << r.MC << " at " << r.JulianDay;
      ++checked;
    }
  }
  EXPECT_GE(checked, 3);
}

TEST(KuendigTest, NoRowAtASignChangeAndTheTimeEndsAtTheLastRow)
{
  const COrt place = Berlin();
  // Find a moment whose window sees the MC enter a new sign.
  double jd = 2460506.5;
  while (std::floor(MCAt(jd - 1.5 / 24, place) / 30) == std::floor(MCAt(jd + 1.5 / 24, place) / 30)) jd += 0.02;
  CTime t = Birth(jd);
  std::vector<TKuendigLine> lines;
  BuildKuendigTable(t, place, lines);
  ASSERT_FALSE(lines.empty());
  bool before = false, after = false;
  const double change = std::floor(MCAt(jd + 1.5 / 24, place) / 30) * 30;
  for (const TKuendigLine& l : lines) {
    const double inSign = std::fmod(l.Row->MC, 30.0);
    EXPECT_GT(std::min(inSign, 30 - inSign), 1e-6);
    if (NormRange(l.Row->MC - change, -180, 180) < 0) before = true;
    else after = true;
  }
  EXPECT_TRUE(before && after);
  EXPECT_NEAR(t.GetJulianDay(), lines.back().Row->JulianDay, 1e-6);
}

TEST(BalanceTest, RowsComeOnlyInTheWindowAndConverge)
{
  const COrt place = Berlin();
  const CTime birth = Birth(2460506.958333, -2, "MESZ");
  int rows = 0;
  for (int i = 0; i < 24; ++i) {
    CTime work(birth);
    std::unique_ptr<TDalvos> row = CalcBalanceRow(work, place, place, i, 0);
    const int months = (i >> 2) + 6;
    if (months < 9) {
      EXPECT_EQ(row, nullptr) << i;
      continue;
    }
    if (!row) continue;
    ++rows;
    EXPECT_EQ(row->BirthAxis, (i & 1) ? 'D' : 'A');
    EXPECT_EQ(row->ConceptionAxis, (i & 2) ? 'D' : 'A');
    EXPECT_GE(row->Days, 256);
    EXPECT_LE(row->Days, 296);
    EXPECT_EQ(row->ZoneName, "MESZ");
    // The Moon of each moment stands on the other moment's axis.
    const double d = std::fabs(NormRange(MoonAt(row->ConceptionJulianDay) - row->BirthValue, -180, 180)) +
                     std::fabs(NormRange(MoonAt(row->BirthJulianDay) - row->ConceptionValue, -180, 180));
    EXPECT_LT(d, 0.004) << i;
    EXPECT_NEAR(work.GetJulianDay(), row->BirthJulianDay, 1e-6);
    EXPECT_NEAR(row->LocalBirthHour, NormRange(row->LocalBirthHour, 0, 24), 1.0);
  }
  EXPECT_GT(rows, 0);
}

TEST(BalanceTest, SearchesThatRunAwayGiveNoRowAndEnd)
{
  // Near the pole the axes jump by large amounts from one step to the next:
  // the corrections run away, which ends the search without a row.
  COrt polar;
  polar.SetLongitude(13);
  polar.SetLatitude(89.99);
  for (int i = 0; i < 24; ++i) {
    CTime work = Birth(2460506.9);
    EXPECT_EQ(CalcBalanceRow(work, polar, polar, i, 0), nullptr) << i;
    EXPECT_TRUE(std::isfinite(work.GetJulianDay()));
  }
}

TEST(BalanceTest, SixMonthsOfANormalBirthGiveNoRow)
{
  CTime work = Birth(2460506.958333);
  EXPECT_EQ(CalcBalanceRow(work, Berlin(), Berlin(), 0, 0), nullptr);
  int lo = 0, hi = 0;
  for (int kind : {0, 1, 2}) {
    BalanceWindow(kind, lo, hi);
    EXPECT_EQ(hi - lo, 40);
  }
}

TEST(KuendigTest, RulersCloserThanTenDegreesGiveCutTen)
{
  // Mercury passes Jupiter in Gemini in June 2024: with the MC between them
  // the arc of the cuts is below 10 degrees.
  auto longitude = [](int code, double jd) {
    double l = 0, speed = 0, lat = 0, dist = 0;
    EXPECT_EQ(CalcPlanet(code, 16, jd, l, speed, lat, dist), 0);
    return l;
  };
  double best = 2460460.5, gap = 360;
  for (double jd = 2460460.5; jd < 2460480.5; jd += 0.25) {
    const double d = std::fabs(NormRange(longitude(3, jd) - longitude(6, jd), -180, 180));
    if (d < gap) gap = d, best = jd;
  }
  ASSERT_LT(gap, 2.0);
  const double mid = Norm360(longitude(6, best) + NormRange(longitude(3, best) - longitude(6, best), -180, 180) / 2);
  ASSERT_GE(mid, 60);
  ASSERT_LT(mid, 90);
  const COrt place = Berlin();
  CTime t = Birth(best);
  FindTimeOfMidheaven(place, t, mid);
  const std::vector<TKuendigLine> lines = Table(t.GetJulianDay(), place);
  bool cutTen = false;
  for (const TKuendigLine& l : lines) {
    if (l.Row->Cut != 10) continue;
    cutTen = true;
    // The tenth cut is the ruler ahead of the MC.
    const double m = l.Row->MC, j = l.Row->JulianDay;
    EXPECT_LT(std::min(std::fabs(NormRange(m - longitude(3, j), -180, 180)),
                       std::fabs(NormRange(m - longitude(6, j), -180, 180))),
              0.05);
  }
  EXPECT_TRUE(cutTen);
}
