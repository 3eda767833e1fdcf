#include "calc/astro/delta_t.h"

#include <cmath>

namespace {

// Yearly values 1637-2000 in hundredths of a second, at the start of each
// year: the classic table of the astronomical almanacs (as Debian's
// python3-ephem carries it), in the edition whose values at 1637, 1650, 1995
// and 2000 this program has always used. tools/reference/make_delta_t.py
// regenerates it.
constexpr int kFirstTableYear = 1637;
constexpr int kTable[] = {
    6780, 6628, 6475, 6323, 6171, 6018, 5866, 5714, 5562, 5409,  // 1637
    5257, 5105, 4952, 4800, 4722, 4644, 4566, 4488, 4410, 4332,  // 1647
    4254, 4176, 4098, 4020, 3942, 3864, 3786, 3708, 3630, 3552,  // 1657
    3474, 3396, 3318, 3240, 3162, 3084, 3006, 2928, 2850, 2772,  // 1667
    2694, 2616, 2538, 2460, 2382, 2304, 2226, 2148, 2070, 1992,  // 1677
    1914, 1836, 1758, 1680, 1602, 1524, 1446, 1368, 1290, 1212,  // 1687
    1134, 1056, 978, 900, 900, 900, 900, 900, 900, 900,  // 1697
    900, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000,  // 1707
    1100, 1100, 1100, 1100, 1100, 1100, 1100, 1100, 1100, 1100,  // 1717
    1100, 1100, 1100, 1100, 1100, 1100, 1100, 1200, 1200, 1200,  // 1727
    1200, 1200, 1200, 1200, 1200, 1200, 1200, 1300, 1300, 1300,  // 1737
    1300, 1300, 1300, 1300, 1400, 1400, 1400, 1400, 1400, 1400,  // 1747
    1400, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1600, 1600,  // 1757
    1600, 1600, 1600, 1600, 1600, 1600, 1600, 1600, 1700, 1700,  // 1767
    1700, 1700, 1700, 1700, 1700, 1700, 1700, 1700, 1700, 1700,  // 1777
    1700, 1700, 1700, 1700, 1700, 1600, 1600, 1600, 1600, 1500,  // 1787
    1500, 1400, 1400, 1370, 1340, 1310, 1290, 1270, 1260, 1250,  // 1797
    1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250, 1250,  // 1807
    1240, 1230, 1220, 1200, 1170, 1140, 1110, 1060, 1020, 960,  // 1817
    910, 860, 800, 750, 700, 660, 630, 600, 580, 570,  // 1827
    560, 560, 560, 570, 580, 590, 610, 620, 630, 650,  // 1837
    660, 680, 690, 710, 720, 730, 740, 750, 760, 770,  // 1847
    770, 780, 780, 788, 782, 754, 697, 640, 602, 541,  // 1857
    410, 292, 182, 161, 10, -102, -128, -269, -324, -364,  // 1867
    -454, -471, -511, -540, -542, -520, -546, -546, -579, -563,  // 1877
    -564, -580, -566, -587, -601, -619, -664, -644, -647, -609,  // 1887
    -576, -466, -374, -272, -154, -2, 124, 264, 386, 537,  // 1897
    614, 775, 913, 1046, 1153, 1336, 1465, 1601, 1720, 1824,  // 1907
    1906, 2025, 2095, 2116, 2225, 2241, 2303, 2349, 2362, 2386,  // 1917
    2449, 2434, 2408, 2402, 2400, 2387, 2395, 2386, 2393, 2373,  // 1927
    2392, 2396, 2402, 2433, 2483, 2530, 2570, 2624, 2677, 2728,  // 1937
    2778, 2825, 2871, 2915, 2957, 2997, 3036, 3072, 3107, 3135,  // 1947
    3168, 3218, 3268, 3315, 3359, 3400, 3447, 3503, 3573, 3654,  // 1957
    3743, 3829, 3920, 4018, 4117, 4223, 4337, 4449, 4548, 4646,  // 1967
    4752, 4853, 4959, 5054, 5138, 5217, 5296, 5379, 5434, 5487,  // 1977
    5532, 5582, 5630, 5686, 5751, 5820, 5895, 5976, 6050, 6124,  // 1987
    6180, 6236, 6275, 6300,  // 1997
};
constexpr int kLastTableYear = kFirstTableYear + int(sizeof(kTable) / sizeof(kTable[0])) - 1;
static_assert(kLastTableYear == 2000);

// Observed values after 2000 (hundredths of a second, 1 January), published
// by the IERS and the US Naval Observatory (2001-2018 as python3-ephem
// carries them). The first entry is the table's own value at 2000, so that
// the two join without a step.
constexpr int kObserved[] = {
    6300,                                                        // 2000
    6409, 6430, 6447, 6457, 6469, 6485, 6515, 6546, 6578, 6607,  // 2001
    6632, 6660, 6691, 6728, 6764, 6810, 6859, 6897, 6922, 6936,  // 2011
    6936, 6929, 6920, 6918,                                      // 2021
};
static_assert(2000 + int(sizeof(kObserved) / sizeof(kObserved[0])) - 1 == kLastObservedDeltaTYear);

// Espenak and Meeus (NASA eclipse pages, 2006): the polynomials for 2005 to
// 2050, 2050 to 2150 and later, in seconds for the decimal year y.
double EspenakMeeus(double y) {
  if (y < 2050) {
    const double t = y - 2000;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
  }
  const double u = (y - 1820) / 100;
  if (y < 2150) return -20 + 32 * u * u - 0.5628 * (2150 - y);
  return -20 + 32 * u * u;
}

constexpr double kFadeEndYear = 2150;

}  // namespace

double DeltaT(double t) {
  const double x = (t + 18262) / 365.25 + 100;  // years since 1800.0
  const double b = x / 100;                     // centuries since 1800
  const double fx = std::floor(x);
  const int year = int(fx) + 1800;
  double seconds;
  if (year >= kFirstTableYear && year < kLastTableYear) {
    const int i = year - kFirstTableYear;
    seconds = ((x - fx) * (kTable[i + 1] - kTable[i]) + kTable[i]) * 0.01;
  } else if (year >= kLastTableYear && year < kLastObservedDeltaTYear) {
    // The old prediction 25.5 b^2 - 39 s drifted far from the observed
    // values (about 89 s in 2024 against 69 s); the observations are used.
    const int i = year - 2000;
    seconds = ((x - fx) * (kObserved[i + 1] - kObserved[i]) + kObserved[i]) * 0.01;
  } else if (year >= kLastObservedDeltaTYear) {
    // Extrapolation: the Espenak-Meeus polynomials, shifted to meet the last
    // observed value; the shift fades out by 2150, where the long-term
    // parabola holds alone.
    const double y = 1800 + x;
    const double last = kObserved[kLastObservedDeltaTYear - 2000] * 0.01;
    const double shift = last - EspenakMeeus(kLastObservedDeltaTYear);
    double weight = (kFadeEndYear - y) / (kFadeEndYear - kLastObservedDeltaTYear);
    if (weight < 0) weight = 0;
    seconds = EspenakMeeus(y) + shift * weight;
  } else if (year >= 948) {
    seconds = 25.5 * b * b;
  } else {
    seconds = 1361.7 + 320 * b + 44.3 * b * b;
  }
  return seconds / 86400.0;
}
