#pragma once
// The 6-byte real of the stored records: byte 0 is the exponent with bias
// 129 (0 means the value 0), bytes 1 to 5 the 39 fraction bits of a
// mantissa with a hidden leading 1, least significant byte first, and the
// top bit of byte 5 the sign.

#include <array>
#include <cstdint>

using Real48 = std::array<std::uint8_t, 6>;

double Real48ToDouble(const Real48& bytes);

// Rounds to the nearest 6-byte real (halves to even). Values too small for
// the format become 0. Throws std::range_error for a value that the format
// cannot hold (infinite, not a number, or beyond about 1.7e38).
Real48 DoubleToReal48(double value);
