/*
 * Converts between doubles and 6-byte reals by moving sign, exponent and fraction as integer bit
 * fields. Reading is exact because a double has room for all 39 fraction bits; writing has to
 * round.
 */
#include "calc/astro/real48.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace {
constexpr int kDoubleBias = 1023;
// With this bias 1.0 has exponent byte 129 and a zero fraction.
constexpr int kRealBias = 129;
constexpr int kDroppedBits = 52 - 39;  // fraction bits of a double the format has no room for
constexpr std::uint64_t kFraction39 = (std::uint64_t{1} << 39) - 1;
}  // namespace

double Real48ToDouble(const Real48& bytes) {
  // The exponent byte alone decides, so a set sign bit or fraction is ignored here.
  if (bytes[0] == 0) return 0.0;
  std::uint64_t fraction = 0;
  // Byte 5 enters first and ends on top, which puts the sign at bit 39.
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  const bool negative = (fraction >> 39) & 1;
  fraction &= kFraction39;
  // Every 6-byte real is a normal double: exponents 2^-128 .. 2^126.
  const std::uint64_t exponent = static_cast<std::uint64_t>(bytes[0] - kRealBias + kDoubleBias);
  const std::uint64_t bits = (std::uint64_t{negative} << 63) | (exponent << 52) | (fraction << kDroppedBits);
  return std::bit_cast<double>(bits);
}

Real48 DoubleToReal48(double value) {
  if (!std::isfinite(value)) throw std::range_error("6-byte real: value not finite");
  Real48 out{};
  if (value == 0.0) return out;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = bits >> 63;
  int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (exponent == 0) return out;  // subnormal doubles lie far below the format's range
  std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const std::uint64_t dropped = mantissa & ((std::uint64_t{1} << kDroppedBits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (kDroppedBits - 1);
  mantissa >>= kDroppedBits;
  // A tie (dropped == 4096) rounds up only when the kept mantissa is odd.
  if (dropped > half || (dropped == half && (mantissa & 1))) ++mantissa;
  if (mantissa >> 40) {  // rounding carried into a new leading bit
    mantissa >>= 1;
    ++exponent;
  }
  const int biased = exponent - kDoubleBias + kRealBias;
  // Tested after rounding, since a carry can lift 255 to 256.
  if (biased > 255) throw std::range_error("6-byte real: value out of range");
  if (biased < 1) return out;
  // The mask clears the leading 1 at bit 39, freeing that place for the sign.
  const std::uint64_t packed = (mantissa & kFraction39) | (std::uint64_t{negative} << 39);
  out[0] = static_cast<std::uint8_t>(biased);
  for (int i = 1; i <= 5; ++i) out[i] = static_cast<std::uint8_t>((packed >> (8 * (i - 1))) & 0xFF);
  return out;
}
