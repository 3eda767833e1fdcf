#pragma once
// Writers for numbers, angles, clock times, zone offsets, zodiac positions, geographic
// coordinates and dates, independent of the locale (the decimal point is always ".").
// The readers of core/parse.h read every angle, time and date text written here back to
// the same value within the shown precision. Results are UTF-8; the zodiac symbol of
// FormatAngle is the markup pair of bytes 24 and the sign number.

#include <cstdint>
#include <string>

// FormatAngle flag word.
enum : uint32_t {
  kFmtKindMask = 0x0007,
  kFmtPlain = 0x0000,      // 0 or 1: signed plain value
  kFmtSigned = 0x0001,
  kFmtClock = 0x0002,      // clock time (drops the last mark)
  kFmtLongitude = 0x0003,  // letter O/W (E/W in English style)
  kFmtLatitude = 0x0004,   // letter N/S
  kFmtZodiac = 0x0005,     // value modulo 360 with the zodiac sign
  kFmtZone = 0x0006,       // value negated, then like a longitude with ":" marks
  kFmtZodiacNeg = 0x0007,  // value negated, then like kFmtZodiac
  kFmtDegWidth3 = 0x0008,
  kFmtDegBlankPad = 0x0020,
  kFmtDegWidth1 = 0x0040,
  kFmtMinSecBlankPad = 0x0080,
  kFmtMinSecWidth1 = 0x0100,
  kFmtNoMarks = 0x0200,
  kFmtDropLastMark = 0x0400,
  kFmtNoEffect = 0x0800,
  kFmtSignAsFirstMark = 0x1000,
  kFmtSignAtEnd = 0x2000,
  kFmtSignGerman = 0x4000,
  kFmtEnglish = 0x8000,
  kFmtHalfBlankBeforeSign = 0x10000,
  kFmtDropZeroParts = 0x20000,
};

// Fixed-point text right-aligned in width with |decimals| decimals (no point for 0).
std::string FormatFloatDot(int width, int8_t decimals, double value);
// Integer right-aligned in width, padded with "0" (or blanks); "" for width 0.
std::string FormatIntPadded(int64_t value, int width, bool blankPad);
// Mantissa and an exponent that is a multiple of 3: "1.5E-3", "1.2345E3", "150".
std::string FormatEngineering(double value);
std::string FormatEngineeringCm(double value);
// The shortest fixed-point text that reads back as exactly the same value:
// "7.5", "3600", "0.1". For counts a user types and reads again.
std::string FormatExactDecimal(double value);
// kind 1 "N"/"S", 2 "O"/"W", 3 "E"/"W" (the first for value >= 0); "" for other kinds.
std::string HemisphereLetter(int kind, double value);

// Sexagesimal text; precision 0 degrees only, 1 with minutes, 2 (and more) with seconds.
std::string FormatAngle(uint8_t precision, uint32_t flags, double x);
std::string FormatLatitude(double value);
std::string FormatLongitude(double value);
std::string FormatDegrees(uint8_t precision, double value);
// style 0 German abbreviation, 1 symbol glyph, 2 German abbreviation with ":" marks,
// 3 English abbreviation with ":" marks.
std::string FormatZodiacPos(uint8_t precision, uint8_t style, double value);
std::string FormatZodiacPosEn(double value);
std::string FormatClockTime(double hours);
// The zone offset (UT = local + offset) shown as hours east or west: -1 is " 1hO00:00".
std::string FormatZoneHours(double hours);

// Date texts of a Julian day; the calendar changes between Julian days 2299160 and 2299161.
// Layouts: 1 "dd mm", 2 "dd.mm", 3 "dd.mm.yy", 4 "dd.mm.yyyy", 5 "d.m.yy", 6 "d.m.y",
// 8 "d.m", 9 "yyyy", others "dd" (dd, mm blank-padded to two places).
std::string DatumStr(uint16_t layout, double jd);
std::string FormatDateDMY(double jd);
// "So", "Mo", ... by WeekdayOfJD.
std::string WeekdayAbbrev(double jd);

// Three-byte angle code of the place and daily-position files: unsigned 24 bits, low byte
// first, in units of 1/43200 degree. A non-finite angle throws.
void PackAngle24(uint8_t* field, double degrees);
void StoreAngle24(uint8_t* field, double degrees);
double UnpackAngle24(const uint8_t* field);
double UnpackAngle24Signed(const uint8_t* field);

// One-byte logarithmic size code: c stands for about 10^(c/20); 255 unknown (-1).
double LogCodeToValue(uint8_t code);
std::string FormatLogCode(uint8_t code);

int64_t FloorToInt(double value);
int64_t RoundDownToInt(double value);
// "$" + 8 upper-case hexadecimal digits.
std::string IntToHexDollar(int32_t value);
