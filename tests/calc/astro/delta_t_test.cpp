#include "calc/astro/delta_t.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Ephemeris day number of the program's year count: x years since 1800.0
// (Julian years from 1900 January 0.5).
double DayOfYear(double year) { return (year - 1800 - 100) * 365.25 - 18262; }
double Seconds(double year) { return DeltaT(DayOfYear(year)) * 86400; }

struct TDeltaTCase {
  double year;
  double seconds;
  double tolerance;
};

void PrintTo(const TDeltaTCase& c, std::ostream* os) { *os << "year " << c.year << ": " << c.seconds << " s"; }

class DeltaTValues : public ::testing::TestWithParam<TDeltaTCase> {};

TEST_P(DeltaTValues, MatchesTableAndFormulas) {
  const TDeltaTCase& c = GetParam();
  EXPECT_NEAR(Seconds(c.year), c.seconds, c.tolerance) << c.year;
}

INSTANTIATE_TEST_SUITE_P(
    Years, DeltaTValues,
    ::testing::Values(
        // yearly table
        TDeltaTCase{1637, 67.80, 1e-9}, TDeltaTCase{1650, 48.00, 1e-9}, TDeltaTCase{1700, 9.00, 1e-9},
        TDeltaTCase{1750, 13.00, 1e-9}, TDeltaTCase{1800, 13.70, 1e-9}, TDeltaTCase{1850, 7.10, 1e-9},
        TDeltaTCase{1870, 1.61, 1e-9}, TDeltaTCase{1871, 0.10, 1e-9}, TDeltaTCase{1872, -1.02, 1e-9},
        TDeltaTCase{1900, -2.72, 1e-9}, TDeltaTCase{1903, 1.24, 1e-9}, TDeltaTCase{1950, 29.15, 1e-9},
        TDeltaTCase{1990, 56.86, 1e-9}, TDeltaTCase{1995, 60.50, 1e-9},
        // halfway between two rows: linear interpolation
        TDeltaTCase{1871.5, (0.10 - 1.02) / 2, 1e-9},
        // 2000 keeps the table's value, later years the observed ones
        TDeltaTCase{2000, 63.00, 1e-9}, TDeltaTCase{2005, 64.69, 1e-9}, TDeltaTCase{2010, 66.07, 1e-9},
        TDeltaTCase{2015, 67.64, 1e-9}, TDeltaTCase{2020, 69.36, 1e-9}, TDeltaTCase{2024, 69.18, 1e-9},
        // before the table: the parabola, before 948 the early formula
        TDeltaTCase{1600, 25.5 * 4, 1e-9},
        TDeltaTCase{1000, 25.5 * 64, 1e-9}, TDeltaTCase{500, 1361.7 - 320 * 13 + 44.3 * 169, 1e-9}));

TEST(DeltaT, ObservedValuesReplaceTheOldPredictionAfter2000) {
  // The old prediction 25.5 b^2 - 39 gave about 89 s in 2024.
  const double b = 2.24;
  EXPECT_NEAR(25.5 * b * b - 39, 89, 1);
  EXPECT_LT(Seconds(2024), 70);
  EXPECT_GT(Seconds(2024), 68.5);
}

TEST(DeltaT, JoinsWithoutStepsAtEveryBoundary) {
  for (double year : {2000.0, 2001.0, double(kLastObservedDeltaTYear), 2050.0, 2150.0}) {
    const double before = Seconds(year - 1e-6);
    const double after = Seconds(year + 1e-6);
    EXPECT_NEAR(before, after, 0.01) << year;
  }
  // The parabola before the table meets the table's first row within 0.05 s.
  EXPECT_NEAR(Seconds(1637 - 1e-6), Seconds(1637 + 1e-6), 0.06);
}

TEST(DeltaT, ExtrapolationGrowsSmoothlyIntoTheFuture) {
  double previous = Seconds(kLastObservedDeltaTYear);
  double previousSlope = 0;
  for (int year = kLastObservedDeltaTYear + 5; year <= 3000; year += 5) {
    const double v = Seconds(year);
    const double slope = (v - previous) / 5;
    EXPECT_GT(slope, -0.5) << year;
    // no steps; the polynomials themselves change their slope at 2050
    EXPECT_LT(std::fabs(slope - previousSlope), 1.5) << year;
    previous = v;
    previousSlope = slope;
  }
  // Espenak-Meeus long-term parabola from 2150 on.
  const double u = (2500.0 - 1820) / 100;
  EXPECT_NEAR(Seconds(2500), -20 + 32 * u * u, 0.5);
  EXPECT_NEAR(Seconds(2100), 201, 5);
}

}  // namespace
