/*
 * Turns numbers, angles and hours into text and packs angles into three-byte fields. Plain numbers
 * go through FormatFloatDot and PadLeft. Angles go through FormatAngle, which splits the value
 * into degrees, minutes and seconds, carries the rounding and then places the sign, letter or
 * zodiac sign as its flag word says; the short angle writers after it only supply flag words. No
 * state is kept between calls. FormatAngle answers an unusable value with "0", while PackAngle24
 * and FloorToInt throw.
 */
#include "core/format.h"

#include "core/astro_math.h"
#include "core/exceptions.h"

#include <charconv>
#include <cmath>
#include "core/texts.h"

#include <string>

namespace {


constexpr const char* kDegreeMark = "\xC2\xB0";
constexpr double kAngleCodeUnits = 43200.0;  // 1/12 arc second
constexpr double kMaxAngleField = 32767.0;

// Counts bytes and never cuts: a text longer than width stays whole, so a column can grow.
std::string PadLeft(std::string s, int width, char pad) {
  if (width > 0 && static_cast<int>(s.size()) < width) {
    s.insert(0, static_cast<size_t>(width) - s.size(), pad);
  }
  return s;
}

}  // namespace

std::string FormatFloatDot(int width, int8_t decimals, double value) {
  const int places = decimals < 0 ? -decimals : decimals;
  if (value == 0) value = 0;  // no "-0"
  // Room for the longest case: a minus sign, 309 digits, a point and 128 decimals.
  char buf[512];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
  std::string s = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
  return PadLeft(std::move(s), width, ' ');
}

// Taking the digits from the finished text instead of negating value also works for the lowest
// int64_t. -5 in width 4 gives "-005".
std::string FormatIntPadded(int64_t value, int width, bool blankPad) {
  if (width <= 0) return "";
  if (blankPad || value >= 0) {
    return PadLeft(std::to_string(value), width, blankPad ? ' ' : '0');
  }
  // Zeros go between the sign and the digits.
  std::string digits = std::to_string(value).substr(1);
  return "-" + PadLeft(std::move(digits), width - 1, '0');
}

std::string FormatExactDecimal(double value) {
  char text[400];  // enough for the longest fixed-point double
  const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return res.ec == std::errc() ? std::string(text, res.ptr) : std::string();
}

std::string FormatEngineering(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
  double a = std::fabs(value);
  int n = 0;
  // The lower bound keeps zero out of the loop, which would never end for it. 0.0015 becomes 1.5
  // with n = -3; 0.5 is not scaled and gets no exponent.
  if (a > 1e-37 && a < 0.1) {
    while (a < 1) {
      a *= 1000;
      n -= 3;
    }
  }
  while (a >= 1000) {
    a /= 1000;
    n += 3;
  }
  // Gives about eight significant digits. With at least five decimals the text has a point, so
  // cutting trailing zeros cannot reach the whole number: "150.00000" ends as "150".
  const int8_t decimals = a > 100 ? 5 : (a > 10 ? 6 : 7);
  std::string s = FormatFloatDot(9, decimals, a);
  s.erase(0, s.find_first_not_of(' '));
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (value < 0) s.insert(0, "-");
  if (n != 0) s += "E" + std::to_string(n);
  return s;
}

std::string FormatEngineeringCm(double value) { return FormatEngineering(value) + " cm"; }

std::string HemisphereLetter(int kind, double value) {
  const bool first = value >= 0;
  switch (kind) {
    case 1: return first ? "N" : "S";
    case 2: return first ? "O" : "W";
    case 3: return first ? "E" : "W";
    default: return "";
  }
}

std::string FormatAngle(uint8_t precision, uint32_t flags, double x) {
  int prec = precision > 2 ? 2 : precision;
  if (flags & kFmtDropZeroParts) {
    // The order lets a value pass both tests: 12 drops from seconds to minutes and then to
    // degrees, 12.5 stops at minutes.
    if (prec == 2 && std::fmod(60 * x, 1.0) == 0) prec = 1;
    if (prec == 1 && std::fmod(x, 1.0) == 0) prec = 0;
  }
  // Must stand before the casts to long below, which are undefined for values that do not fit.
  if (!(std::fabs(x) <= kMaxAngleField)) return "0";  // also for NaN
  const int kind = static_cast<int>(flags & kFmtKindMask);
  // Negated before the letter is chosen, so a zone offset of -1 becomes 1 and gets "O" or "E".
  if (kind == kFmtZone || kind == kFmtZodiacNeg) x = -x;
  if (kind == kFmtClock) flags |= kFmtDropLastMark;
  const bool english = flags & kFmtEnglish;

  const int degWidth = (flags & kFmtDegWidth3) ? 3 : ((flags & kFmtDegWidth1) ? 1 : 2);
  int minWidth = (flags & kFmtMinSecWidth1) ? 1 : 2;
  int secWidth = minWidth;
  if (prec < 2) secWidth = 0;
  if (prec < 1) minWidth = 0;

  std::string signText;
  const bool zodiac = kind == kFmtZodiac || kind == kFmtZodiacNeg;
  if (kind == kFmtLongitude || kind == kFmtZone) {
    signText = HemisphereLetter(english ? 3 : 2, x);
  } else if (kind == kFmtLatitude) {
    signText = HemisphereLetter(1, x);
  } else {
    if (zodiac) x = NormRange(x, 0, 360);
    if (x < 0) signText = "-";
  }

  const double ax = std::fabs(x);
  // Degrees and minutes are cut, only the seconds are rounded: 12.5125 gives 12, 30 and 45.
  long d = static_cast<long>(ax);
  double rest = (ax - d) * 60;
  long m = static_cast<long>(rest);
  long s = static_cast<long>(std::nearbyint((rest - m) * 60));
  // Carries: a value is never shown rounded up to 60 minutes or seconds. Below the
  // seconds, half a minute (or second) and less rounds down.
  if (prec == 0 && m > 30) {
    // 12.5 has m = 30 and stays 12; 12.75 has m = 45 and becomes 13.
    ++d;
    m = 0;
  }
  if (prec == 1 && s > 30) {
    // Clearing s as well keeps the test for 60 seconds from carrying a second time.
    ++m;
    s = 0;
  }
  // Seconds carry before minutes, so that 59 minutes and 60 seconds reach the degrees.
  if (s == 60) {
    ++m;
    s = 0;
  }
  if (m == 60) {
    ++d;
    m = 0;
  }

  // The sign is taken after the carries: 29.99999 with seconds has become d = 30 and shows as 0
  // degrees of the second sign. Just below 360 the count reaches 13, hence the wrap.
  if (zodiac) {
    const int sign = Wrap1To12(static_cast<int>(d / 30) + 1);
    d %= 30;
    if (flags & kFmtSignGerman) {
      signText = SignAbbrev3(sign);
    } else if (english) {
      signText = SignAbbrevEn(sign);
    } else {
      signText = std::string(1, '\x18') + static_cast<char>(sign);
    }
  }

  std::string mark1, mark2, mark3;
  if (!(flags & kFmtNoMarks)) {
    const bool colons = kind == kFmtClock || kind == kFmtZone || english;
    if (kind == kFmtZone && (english || (flags & kFmtSignAsFirstMark))) signText = "h" + signText;
    if (colons) {
      mark1 = ":";
      mark2 = ":";
    } else {
      mark1 = kDegreeMark;
      mark2 = "'";
      mark3 = "\"";
    }
    // A part that is not written gets no mark. Dropping the last mark lowers p by one more, so a
    // clock time at precision 1 reads "12:30" and not "12:30:".
    const int p = prec - ((flags & kFmtDropLastMark) ? 1 : 0);
    if (p < 2) mark3.clear();
    if (p < 1) mark2.clear();
    if (p < 0) mark1.clear();
  }

  std::string lead = signText;
  std::string trail;
  // Set after the marks are cleared, so the sign shows even with kFmtNoMarks; this flag also wins
  // over kFmtSignAtEnd.
  if (flags & kFmtSignAsFirstMark) {
    mark1 = signText;
    lead.clear();
  } else if (flags & kFmtSignAtEnd) {
    trail = signText;
    if (flags & kFmtHalfBlankBeforeSign) trail.insert(0, "\x16s\x01\x01");
    lead.clear();
  }

  std::string out = lead;
  out += PadLeft(std::to_string(d), degWidth, (flags & kFmtDegBlankPad) ? ' ' : '0');
  out += mark1;
  const char msPad = (flags & kFmtMinSecBlankPad) ? ' ' : '0';
  if (minWidth > 0) out += PadLeft(std::to_string(m), minWidth, msPad);
  out += mark2;
  if (secWidth > 0) out += PadLeft(std::to_string(s), secWidth, msPad);
  out += mark3;
  out += trail;
  return out;
}

std::string FormatLatitude(double value) { return FormatAngle(2, 0x2024, value); }
std::string FormatLongitude(double value) { return FormatAngle(2, 0x2023, value); }
std::string FormatDegrees(uint8_t precision, double value) {
  return FormatAngle(precision, 0x0821, value);
}
// With its lowest bit flipped, style lands on the flags from kFmtSignGerman upwards: 0 gives
// 0x4000, 1 gives no flag, 2 gives 0xC000 and 3 gives 0x8000.
std::string FormatZodiacPos(uint8_t precision, uint8_t style, double value) {
  return FormatAngle(precision, 0x2025 | (((style ^ 1u) & 0x7Fu) << 14), value);
}
std::string FormatZodiacPosEn(double value) { return FormatAngle(2, 0x9005, value); }
std::string FormatClockTime(double hours) { return FormatAngle(2, 0x0822, hours); }
std::string FormatZoneHours(double hours) { return FormatAngle(2, 0x1026, hours); }

void PackAngle24(uint8_t* field, double degrees) {
  if (!std::isfinite(degrees)) throw EMathError("PackAngle24: invalid angle");
  // A full circle is 15552000 units, so even an angle rounded up to 360 fits in 24 bits. One
  // degree is 43200, stored as C0 A8 00.
  const auto code = static_cast<uint32_t>(std::nearbyint(NormRange(degrees, 0, 360) * kAngleCodeUnits));
  field[0] = static_cast<uint8_t>(code & 0xFF);
  field[1] = static_cast<uint8_t>((code >> 8) & 0xFF);
  field[2] = static_cast<uint8_t>((code >> 16) & 0xFF);
}

void StoreAngle24(uint8_t* field, double degrees) { PackAngle24(field, degrees); }

// Nothing is wrapped here: codes above 15552000 give more than 360, up to about 388.4.
double UnpackAngle24(const uint8_t* field) {
  const uint32_t code = field[0] | (static_cast<uint32_t>(field[1]) << 8) |
                        (static_cast<uint32_t>(field[2]) << 16);
  return code / kAngleCodeUnits;
}

double UnpackAngle24Signed(const uint8_t* field) {
  return NormRange(UnpackAngle24(field), -180, 180);
}

double LogCodeToValue(uint8_t code) {
  if (code == 255) return -1;
  const double e = code / 20.0;
  // Rounds to two significant digits. Code 45 has e = 2.25, so the mantissa is 18 and the value
  // 180.
  const double mantissa = std::nearbyint(10 * std::pow(10.0, e - std::trunc(e)));
  return mantissa * std::pow(10.0, std::trunc(e)) / 10;
}

std::string FormatLogCode(uint8_t code) {
  if (code == 255) return std::string(8, ' ');
  return FormatFloatDot(7, 0, LogCodeToValue(code));
}

int64_t FloorToInt(double value) {
  const double f = std::floor(value);
  // The negated test also catches NaN; the limits lie just inside the int64_t range, beyond which
  // the cast is undefined. -0.5 gives -1.
  if (!(f >= -9.2e18 && f <= 9.2e18)) throw EMathError("FloorToInt: value out of range");
  return static_cast<int64_t>(f);
}

int64_t RoundDownToInt(double value) { return FloorToInt(value); }

std::string IntToHexDollar(int32_t value) {
  static const char* const kHex = "0123456789ABCDEF";
  // Unsigned, so a negative value shows its two's complement: -1 gives "$FFFFFFFF".
  const auto u = static_cast<uint32_t>(value);
  std::string s = "$";
  for (int shift = 28; shift >= 0; shift -= 4) s += kHex[(u >> shift) & 0xF];
  return s;
}
