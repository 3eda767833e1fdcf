#pragma once
// Delta T = TT - UT, the difference between ephemeris (terrestrial) time and
// universal time.

// t: days since Julian day 2433282.0 (1949 December 31.5). Result in days.
double DeltaT(double t);

// The last year with an observed value; later years are extrapolated.
inline constexpr int kLastObservedDeltaTYear = 2024;
