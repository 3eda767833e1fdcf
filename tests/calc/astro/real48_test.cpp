/*
 * Checks the conversion between double and a six-byte floating-point format in both directions:
 * exact bytes, rounding, precision and the ends of the range. The first byte holds the exponent
 * plus 129, the others the mantissa from its lowest byte up, with the sign in the top bit of the
 * last.
 */
#include "calc/astro/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

TEST(Real48, EncodesKnownValues) {
  // -10 is -1.25 * 2^3: the exponent byte is 3 + 129 = 0x84, and the fraction 0.25 gives 0x20,
  // which with the sign bit makes 0xA0.
  const struct {
    double value;
    Real48 bytes;
  } cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0}},
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {3.0, {0x82, 0, 0, 0, 0, 0x40}},
      {-10.0, {0x84, 0, 0, 0, 0, 0xA0}},
      {1.0 + std::ldexp(1.0, -39), {0x81, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.bytes, DoubleToReal48(c.value)) << c.value;
    EXPECT_EQ(c.value, Real48ToDouble(c.bytes)) << c.value;
  }
}

TEST(Real48, ZeroExponentReadsAsZeroWhateverTheMantissa) {
  EXPECT_EQ(0.0, Real48ToDouble({0, 0xFF, 0x12, 0x34, 0x56, 0xFF}));
}

TEST(Real48, RoundsToTheNearestWithHalvesToEven) {
  const double ulp = std::ldexp(1.0, -39);
  EXPECT_EQ(1.0, Real48ToDouble(DoubleToReal48(1.0 + ulp / 2)));
  EXPECT_EQ(1.0 + 2 * ulp, Real48ToDouble(DoubleToReal48(1.0 + 3 * ulp / 2)));
  EXPECT_EQ(1.0 + ulp, Real48ToDouble(DoubleToReal48(1.0 + ulp * 0.75)));
  // A carry out of the mantissa moves to the next power of two.
  EXPECT_EQ(2.0, Real48ToDouble(DoubleToReal48(std::nextafter(2.0, 0.0))));
}

TEST(Real48, KeepsJulianDaysAndAnglesToTwelveDigits) {
  for (double v : {2451545.5, 2415020.0, 123.456789, -0.001, 359.99999, 1e30, -3e-30}) {
    EXPECT_NEAR(v, Real48ToDouble(DoubleToReal48(v)), std::fabs(v) * 2e-12) << v;
  }
}

TEST(Real48, RefusesValuesBeyondItsRange) {
  for (double v : {1e39, -1e39, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(DoubleToReal48(v), std::range_error) << v;
  }
  // Too small a value becomes zero instead of throwing.
  EXPECT_EQ(Real48{}, DoubleToReal48(1e-40));
  // 1.7e38 lies just below 2^127, so its exponent 126 gives the highest byte, 255.
  EXPECT_EQ(0xFF, DoubleToReal48(1.7e38)[0]);
}

}  // namespace
