/*
 * Turns the Moon's mean elements for one instant into longitude, latitude and distance by summing
 * periodic terms. The elements first receive slow long-period corrections; tables of sines and
 * cosines of their multiples are then filled, and the three term tables are summed from them.
 * Longitude and parallax come straight from the sums, whereas latitude needs a corrected argument
 * and amplitude before its own sine is taken. Nothing is kept between calls, so the result depends
 * on the argument structure alone.
 */
#include "calc/astro/lunar_theory.h"

#include <cmath>

// Coefficients: Brown's lunar theory as condensed by Montenbruck and Pfleger
// ("Astronomy on the Personal Computer"), taken from the published term list
// that the MIT-licensed astronomy-engine package reproduces. Arguments are in
// revolutions of Julian centuries from J2000 there; here the centuries are
// counted from the days since 1900 that the rest of the ephemeris uses.

namespace {

constexpr double kPi2 = 6.283185307179586;
constexpr double kArcSecPerRadian = 206264.80624709636;
constexpr double kDegToRad = 0.017453292519943295;

// Multipliers of the Moon's mean anomaly, the Sun's mean anomaly, the
// argument of latitude and the elongation; then the coefficients (arc
// seconds) of the longitude and of the argument of latitude (sines), of the
// latitude amplitude and of the parallax (cosines).
struct TSolarTerm {
  // Integer multipliers in the order the summing code expects. The row {1, 0, 0, -2} stands for
  // the Moon's anomaly minus twice the elongation, and adds -4586.465 arc seconds times the sine
  // of that angle to the longitude. A multiplier beyond the limit passed to Fill for its column
  // would read an unfilled slot.
  int p, q, r, s;
  double longitude, latitudeArgument, latitudeAmplitude, parallax;
};

constexpr TSolarTerm kSolarTerms[] = {
    {0, 0, 0, 4, 13.9020, 14.0600, -0.0010, 0.2607},
    {0, 0, 0, 3, 0.4030, -4.0100, 0.3940, 0.0023},
    {0, 0, 0, 2, 2369.9120, 2373.3600, 0.6010, 28.2333},
    {0, 0, 0, 1, -125.1540, -112.7900, -0.7250, -0.9781},
    {1, 0, 0, 4, 1.9790, 6.9800, -0.4450, 0.0433},
    {1, 0, 0, 2, 191.9530, 192.7200, 0.0290, 3.0861},
    {1, 0, 0, 1, -8.4660, -13.5100, 0.4550, -0.1093},
    {1, 0, 0, 0, 22639.5000, 22609.1000, 0.0790, 186.5398},
    {1, 0, 0, -1, 18.6090, 3.5900, -0.0940, 0.0118},
    {1, 0, 0, -2, -4586.4650, -4578.1300, -0.0770, 34.3117},
    {1, 0, 0, -3, 3.2150, 5.4400, 0.1920, -0.0386},
    {1, 0, 0, -4, -38.4280, -38.6400, 0.0010, 0.6008},
    {1, 0, 0, -6, -0.3930, -1.4300, -0.0920, 0.0086},
    {0, 1, 0, 4, -0.2890, -1.5900, 0.1230, -0.0053},
    {0, 1, 0, 2, -24.4200, -25.1000, 0.0400, -0.3000},
    {0, 1, 0, 1, 18.0230, 17.9300, 0.0070, 0.1494},
    {0, 1, 0, 0, -668.1460, -126.9800, -1.3020, -0.3997},
    {0, 1, 0, -1, 0.5600, 0.3200, -0.0010, -0.0037},
    {0, 1, 0, -2, -165.1450, -165.0600, 0.0540, 1.9178},
    {0, 1, 0, -4, -1.8770, -6.4600, -0.4160, 0.0339},
    {2, 0, 0, 4, 0.2130, 1.0200, -0.0740, 0.0054},
    {2, 0, 0, 2, 14.3870, 14.7800, -0.0170, 0.2833},
    {2, 0, 0, 1, -0.5860, -1.2000, 0.0540, -0.0100},
    {2, 0, 0, 0, 769.0160, 767.9600, 0.1070, 10.1657},
    {2, 0, 0, -1, 1.7500, 2.0100, -0.0180, 0.0155},
    {2, 0, 0, -2, -211.6560, -152.5300, 5.6790, -0.3039},
    {2, 0, 0, -3, 1.2250, 0.9100, -0.0300, -0.0088},
    {2, 0, 0, -4, -30.7730, -34.0700, -0.3080, 0.3722},
    {2, 0, 0, -6, -0.5700, -1.4000, -0.0740, 0.0109},
    {1, 1, 0, 2, -2.9210, -11.7500, 0.7870, -0.0484},
    {1, 1, 0, 1, 1.2670, 1.5200, -0.0220, 0.0164},
    {1, 1, 0, 0, -109.6730, -115.1800, 0.4610, -0.9490},
    {1, 1, 0, -2, -205.9620, -182.3600, 2.0560, 1.4437},
    {1, 1, 0, -3, 0.2330, 0.3600, 0.0120, -0.0025},
    {1, 1, 0, -4, -4.3910, -9.6600, -0.4710, 0.0673},
    {1, -1, 0, 4, 0.2830, 1.5300, -0.1110, 0.0060},
    {1, -1, 0, 2, 14.5770, 31.7000, -1.5400, 0.2302},
    {1, -1, 0, 0, 147.6870, 138.7600, 0.6790, 1.1528},
    {1, -1, 0, -1, -1.0890, 0.5500, 0.0210, 0.0000},
    {1, -1, 0, -2, 28.4750, 23.5900, -0.4430, -0.2257},
    {1, -1, 0, -3, -0.2760, -0.3800, -0.0060, -0.0036},
    {1, -1, 0, -4, 0.6360, 2.2700, 0.1460, -0.0102},
    {0, 2, 0, 2, -0.1890, -1.6800, 0.1310, -0.0028},
    {0, 2, 0, 0, -7.4860, -0.6600, -0.0370, -0.0086},
    {0, 2, 0, -2, -8.0960, -16.3500, -0.7400, 0.0918},
    {0, 0, 2, 2, -5.7410, -0.0400, 0.0000, -0.0009},
    {0, 0, 2, 1, 0.2550, 0.0000, 0.0000, 0.0000},
    {0, 0, 2, 0, -411.6080, -0.2000, 0.0000, -0.0124},
    {0, 0, 2, -1, 0.5840, 0.8400, 0.0000, 0.0071},
    {0, 0, 2, -2, -55.1730, -52.1400, 0.0000, -0.1052},
    {0, 0, 2, -3, 0.2540, 0.2500, 0.0000, -0.0017},
    {0, 0, 2, -4, 0.0250, -1.6700, 0.0000, 0.0031},
    {3, 0, 0, 2, 1.0600, 2.9600, -0.1660, 0.0243},
    {3, 0, 0, 0, 36.1240, 50.6400, -1.3000, 0.6215},
    {3, 0, 0, -2, -13.1930, -16.4000, 0.2580, -0.1187},
    {3, 0, 0, -4, -1.1870, -0.7400, 0.0420, 0.0074},
    {3, 0, 0, -6, -0.2930, -0.3100, -0.0020, 0.0046},
    {2, 1, 0, 2, -0.2900, -1.4500, 0.1160, -0.0051},
    {2, 1, 0, 0, -7.6490, -10.5600, 0.2590, -0.1038},
    {2, 1, 0, -2, -8.6270, -7.5900, 0.0780, -0.0192},
    {2, 1, 0, -4, -2.7400, -2.5400, 0.0220, 0.0324},
    {2, -1, 0, 2, 1.1810, 3.3200, -0.2120, 0.0213},
    {2, -1, 0, 0, 9.7030, 11.6700, -0.1510, 0.1268},
    {2, -1, 0, -1, -0.3520, -0.3700, 0.0010, -0.0028},
    {2, -1, 0, -2, -2.4940, -1.1700, -0.0030, -0.0017},
    {2, -1, 0, -4, 0.3600, 0.2000, -0.0120, -0.0043},
    {1, 2, 0, 0, -1.1670, -1.2500, 0.0080, -0.0106},
    {1, 2, 0, -2, -7.4120, -6.1200, 0.1170, 0.0484},
    {1, 2, 0, -4, -0.3110, -0.6500, -0.0320, 0.0044},
    {1, -2, 0, 2, 0.7570, 1.8200, -0.1050, 0.0112},
    {1, -2, 0, 0, 2.5800, 2.3200, 0.0270, 0.0196},
    {1, -2, 0, -2, 2.5330, 2.4000, -0.0140, -0.0212},
    {0, 3, 0, -2, -0.3440, -0.5700, -0.0250, 0.0036},
    {1, 0, 2, 2, -0.9920, -0.0200, 0.0000, 0.0000},
    {1, 0, 2, 0, -45.0990, -0.0200, 0.0000, -0.0010},
    {1, 0, 2, -2, -0.1790, -9.5200, 0.0000, -0.0833},
    {1, 0, 2, -4, -0.3010, -0.3300, 0.0000, 0.0014},
    {1, 0, -2, 2, -6.3820, -3.3700, 0.0000, -0.0481},
    {1, 0, -2, 0, 39.5280, 85.1300, 0.0000, -0.7136},
    {1, 0, -2, -2, 9.3660, 0.7100, 0.0000, -0.0112},
    {1, 0, -2, -4, 0.2020, 0.0200, 0.0000, 0.0000},
    {0, 1, 2, 0, 0.4150, 0.1000, 0.0000, 0.0013},
    {0, 1, 2, -2, -2.1520, -2.2600, 0.0000, -0.0066},
    {0, 1, -2, 2, -1.4400, -1.3000, 0.0000, 0.0014},
    {0, 1, -2, -2, 0.3840, -0.0400, 0.0000, 0.0000},
    {4, 0, 0, 0, 1.9380, 3.6000, -0.1450, 0.0401},
    {4, 0, 0, -2, -0.9520, -1.5800, 0.0520, -0.0130},
    {3, 1, 0, 0, -0.5510, -0.9400, 0.0320, -0.0097},
    {3, 1, 0, -2, -0.4820, -0.5700, 0.0050, -0.0045},
    {3, -1, 0, 0, 0.6810, 0.9600, -0.0260, 0.0115},
    {2, 2, 0, -2, -0.2970, -0.2700, 0.0020, -0.0009},
    {2, -2, 0, -2, 0.2540, 0.2100, -0.0030, 0.0000},
    {1, 3, 0, -2, -0.2500, -0.2200, 0.0040, 0.0014},
    {2, 0, 2, 0, -3.9960, 0.0000, 0.0000, 0.0004},
    {2, 0, 2, -2, 0.5570, -0.7500, 0.0000, -0.0090},
    {2, 0, -2, 2, -0.4590, -0.3800, 0.0000, -0.0053},
    {2, 0, -2, 0, -1.2980, 0.7400, 0.0000, 0.0004},
    {2, 0, -2, -2, 0.5380, 1.1400, 0.0000, -0.0141},
    {1, 1, 2, 0, 0.2630, 0.0200, 0.0000, 0.0000},
    {1, 1, -2, -2, 0.4260, 0.0700, 0.0000, -0.0006},
    {1, -1, 2, 0, -0.3040, 0.0300, 0.0000, 0.0003},
    {1, -1, -2, 2, -0.3720, -0.1900, 0.0000, -0.0027},
    {0, 0, 4, 0, 0.4180, 0.0000, 0.0000, 0.0000},
    {3, 0, 2, 0, -0.3300, -0.0400, 0.0000, 0.0000},
};

// The latitude's own series in sines: multipliers as above, amplitude in arc
// seconds.
struct TLatitudeTerm {
  // Here r is 1 in every row, so these sines change sign with the argument of latitude, as a
  // latitude must.
  int p, q, r, s;
  double amplitude;
};

constexpr TLatitudeTerm kLatitudeTerms[] = {
    {0, 0, 1, -2, -526.069}, {0, 0, 1, -4, -3.352}, {1, 0, 1, -2, 44.297}, {1, 0, 1, -4, -6.000},
    {-1, 0, 1, 0, 20.599},   {-1, 0, 1, -2, -30.598}, {-2, 0, 1, 0, -24.649}, {-2, 0, 1, -2, -2.000},
    {0, 1, 1, -2, -22.571},  {0, -1, 1, -2, 10.985},
};

// Planetary terms in longitude: amplitude (arc seconds), phase and rate
// (revolutions, per Julian century from J2000).
struct TPlanetaryTerm {
  // These terms depend on time alone, not on the mean elements. A rate of 1335.8075 revolutions
  // per century, for instance, is a period of about 27.34 days.
  double amplitude, phase, rate;
};

constexpr TPlanetaryTerm kPlanetaryTerms[] = {
    {0.822, 0.7736, -62.5512}, {0.307, 0.0466, -125.1025}, {0.348, 0.5785, -25.1042},
    {0.662, 0.4591, 1335.8075}, {0.643, 0.3130, -91.5680},  {1.137, 0.1480, 1331.2898},
    {0.436, 0.5784, 1322.8595}, {0.327, 0.3132, 6.3368},
};

// Using floor rather than truncation keeps the result at zero or above for negative input too:
// -0.25 gives 0.75.
double Frac(double x) { return x - std::floor(x); }
// Whole revolutions are dropped before the multiplication by two pi, which keeps the sine's
// argument small for distant dates.
double SineOfRevolutions(double phi) { return std::sin(kPi2 * Frac(phi)); }

// cos and sin of n times an angle, with the angle's cosine and sine scaled
// by a factor per multiple (the eccentricity and inclination factors).
struct TMultiples {
  // Slot 6 + n holds multiple n, so 13 slots cover -6 to 6 and a negative multiplier can index
  // directly.
  double c[13];
  double s[13];
  void Fill(double angle, double factor, int max) {
    // Multiple 0 is the neutral element, cosine 1 and sine 0. Slots beyond max stay unset.
    c[6] = 1;
    s[6] = 0;
    c[7] = std::cos(angle) * factor;
    s[7] = std::sin(angle) * factor;
    for (int j = 2; j <= max; ++j) {
      // The addition theorem builds multiple j from multiple j - 1 and multiple 1, without further
      // calls of sin and cos. Since multiple 1 already carries the factor, multiple j carries its
      // j-th power.
      c[6 + j] = c[5 + j] * c[7] - s[5 + j] * s[7];
      s[6 + j] = s[5 + j] * c[7] + c[5 + j] * s[7];
    }
    // Cosine is even and sine is odd, so the negative side is mirrored. It keeps the same positive
    // power of the factor: -2 is scaled by the factor squared, not by its inverse.
    for (int j = 1; j <= max; ++j) {
      c[6 - j] = c[6 + j];
      s[6 - j] = -s[6 + j];
    }
  }
};

}  // namespace

TLunarPosition EvaluateLunarSeries(const TLunarArguments& a) {
  const double d = a.d;
  // Both time counts are needed below: d = 36525 gives T = 0, and some phases are written in d,
  // the others in T.
  const double T = (d - 36525.0) / 36525.0;  // centuries from J2000

  // Long-period corrections of the mean elements (arc seconds).
  const double s1 = SineOfRevolutions(0.19833 + 0.05611 * T);
  const double s2 = SineOfRevolutions(0.27869 + 0.04508 * T);
  // The rates of s3 and s4 are in revolutions per day, giving periods of about 271 years and 18.6
  // years. Passing T here would be wrong by the factor 36525 and by the shift of epoch.
  const double s3 = SineOfRevolutions(0.53733431 - 10104982e-12 * d + 191e-16 * d * d);
  const double s4 = SineOfRevolutions(0.71995354 - 147094228e-12 * d + 43e-16 * d * d);
  const double s5 = SineOfRevolutions(0.10498 - 5.37899 * T);
  const double s6 = SineOfRevolutions(0.42681 - 0.41855 * T);
  const double s7 = SineOfRevolutions(0.14943 - 5.37511 * T);
  const double dl0 = 0.84 * s1 + 0.31 * s2 + 14.27 * s3 + 7.261 * s4 + 0.282 * s5 + 0.237 * s6;
  const double dl = 2.94 * s1 + 0.31 * s2 + 14.27 * s3 + 9.34 * s4 + 1.12 * s5 + 0.83 * s6;
  const double dls = -6.40 * s1 - 1.89 * s6;
  const double df = 0.21 * s1 + 0.31 * s2 + 14.27 * s3 - 88.70 * s4 - 15.30 * s5 + 0.24 * s6 - 1.86 * s7;
  // Elongation is the Moon's longitude minus the Sun's, so its correction is the difference of
  // theirs; it must change along with dl0 or dls.
  const double dd = dl0 - dls;
  // A pure number, not arc seconds. It acts through the factor 139.978, both in the multiples of
  // the argument of latitude and in the final latitude amplitude.
  const double dgam = -3332e-9 * SineOfRevolutions(0.59734 - 5.37261 * T) -
                      539e-9 * SineOfRevolutions(0.35498 - 5.37899 * T) -
                      64e-9 * SineOfRevolutions(0.39943 - 5.37511 * T);

  // From here on the angles are in radians. They need no reduction to one turn, because they go
  // into sines and cosines or, for l0, are wrapped at the end.
  const double l0 = a.meanLongitude * kDegToRad + dl0 / kArcSecPerRadian;
  const double l = a.moonAnomaly * kDegToRad + dl / kArcSecPerRadian;
  const double ls = a.sunAnomaly * kDegToRad + dls / kArcSecPerRadian;
  const double f = a.argumentOfLatitude * kDegToRad + df / kArcSecPerRadian;
  const double dEl = a.elongation * kDegToRad + dd / kArcSecPerRadian;

  // The Sun's eccentricity shrinks by 6.832e-8 per day from 1900; the
  // inclination factor carries the long-period latitude correction.
  TMultiples m[4];
  // The last arguments, 4, 3, 4 and 6, are the largest absolute multipliers of the columns p, q, r
  // and s in both term tables. A new row with a higher multiplier needs a higher limit here, and
  // more than 6 also needs larger arrays.
  m[0].Fill(l, 1.0, 4);
  m[1].Fill(ls, 1.0 - 6.832e-8 * d, 3);
  m[2].Fill(f, 1.000002708 + 139.978 * dgam, 4);
  m[3].Fill(dEl, 1.0, 6);

  // Multiplies the chosen multiples as complex numbers, starting from 1, so x becomes the cosine
  // and y the sine of the summed angle, scaled by the factors. For {1, 0, 0, -2} x is cos l cos 2D
  // + sin l sin 2D, which is cos(l - 2D).
  auto term = [&m](int p, int q, int r, int s, double& x, double& y) {
    const int k[4] = {p, q, r, s};
    x = 1;
    y = 0;
    for (int i = 0; i < 4; ++i) {
      if (k[i] == 0) continue;
      const double c = m[i].c[6 + k[i]];
      const double sn = m[i].s[6 + k[i]];
      // The new x waits in nx because the next line still needs the old one.
      const double nx = x * c - y * sn;
      y = y * c + x * sn;
      x = nx;
    }
  };

  // The parallax sum starts from its constant part in arc seconds; with no periodic terms the
  // distance would be 8.794 / 3422.451, about 0.00257 AU.
  double dlam = 0, ds = 0, gam1c = 0, sinpi = 3422.451;
  for (const TSolarTerm& t : kSolarTerms) {
    double x, y;
    term(t.p, t.q, t.r, t.s, x, y);
    // Longitude and argument of latitude take the sine y, latitude amplitude and parallax the
    // cosine x. Swapping them would shift the terms by a quarter period.
    dlam += t.longitude * y;
    ds += t.latitudeArgument * y;
    gam1c += t.latitudeAmplitude * x;
    sinpi += t.parallax * x;
  }
  double n = 0;
  for (const TLatitudeTerm& t : kLatitudeTerms) {
    double x, y;
    term(t.p, t.q, t.r, t.s, x, y);
    n += t.amplitude * y;
  }
  for (const TPlanetaryTerm& t : kPlanetaryTerms) dlam += t.amplitude * SineOfRevolutions(t.phase + t.rate * T);

  // The argument of latitude gets its periodic part only now, after the loop has completed ds.
  const double sArg = f + ds / kArcSecPerRadian;
  // The leading amplitude, 18519.7 arc seconds, is about 5.14 degrees. The sine of the triple
  // angle refines the shape of the curve, and n is added last, outside the amplitude factor.
  const double latitudeSeconds =
      (1.000002708 + 139.978 * dgam) * (18519.7 + gam1c) * std::sin(sArg) - 6.24 * std::sin(3 * sArg) + n;

  TLunarPosition p;
  double lon = (l0 + dlam / kArcSecPerRadian) / kDegToRad;
  // Subtracting whole turns by floor also brings negative values into range: -10 becomes 350.
  p.longitude = lon - std::floor(lon / 360.0) * 360.0;
  p.latitude = latitudeSeconds / 3600.0;
  // The ratio of the Sun's parallax at 1 AU to the Moon's gives AU directly, both being in arc
  // seconds; a larger lunar parallax means a smaller distance.
  p.distance = 8.794 / sinpi;
  return p;
}
