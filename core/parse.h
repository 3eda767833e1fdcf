#pragma once
// Readers for numbers, angles, clock times, zone offsets, zodiac positions, geographic
// coordinates and calendar dates as users type them and files store them.
//
// Every reader returns its value together with an error integer: 0 means accepted, any
// other value failure (callers only ever test against 0). Where the text shows where the
// fault is, the error is its 1-based character position in the normalised text.
// Texts are UTF-8; the decimal separator is always "." whatever the locale.

#include <cstdint>
#include <optional>
#include <string_view>

// Where a text comes from. What a user types is held to the clock and the calendar: a
// minute or second of 60 or more and a day its month lacks are refused. Texts read from
// files keep the reading that carries them over (12:60 is 13:00, 31.2.1999 is 3 March),
// so that no stored record changes or is lost on reading.
enum TTextOrigin : uint8_t { kTypedText, kStoredText };

// Token classes of the angle reader.
enum : uint8_t {
  kTokHemiPos = 1,        // positive hemisphere letter: N, O, E
  kTokPlus = 3,           // leading "+"
  kTokDirPos = 4,         // positive direction that marks the degrees/hours ("HE", "HO")
  kTokHemiNeg = 9,        // negative hemisphere letter: S, W
  kTokMinus = 11,         // leading "-"
  kTokDirNeg = 12,        // negative direction that marks the hours ("HW")
  kTokSeparator = 17,     // blank, "," and ":"
  kTokDegreeMark = 19,    // "G", degree sign, "H"
  kTokMinuteMark = 20,    // "M", "'"
  kTokSecondMark = 21,    // "S", double quote
  kTokInt2 = 24,          // integer of 1 or 2 digits
  kTokInt3 = 25,          // integer of 3 digits
  kTokPacked4 = 26,       // 4 to 7 digits: packed degrees, minutes, seconds
  kTokPacked7 = 29,
  kTokDecimalLong = 30,   // decimal number whose point is not the 2nd or 3rd character
  kTokDecimalShort = 31,  // decimal number with 1 or 2 digits before the point
  kTokSign1 = 33,         // zodiac sign 1..12 = 33..44
  kTokSign12 = 44,
};

// Kinds of ParseAngleText.
enum : int {
  kAngleNumber = 1,
  kAngleTime = 2,
  kAngleLongitude = 3,
  kAngleLatitude = 4,
  kAngleZone = 5,
  kAngleZodiac = 6,
  kAngleZodiacEn = 7,
};

// Plain decimal number: optional leading blanks, optional sign, digits, optional "."
// and digits, optional exponent; nothing after it. error = 1-based position of the
// first character that breaks the syntax (or 1 for a number out of range).
double ReadFloatText(std::string_view text, int32_t& error);
// A plain decimal number as a user types it: its decimal separator a comma or
// a point, blanks around it allowed. Nothing for any other text and for a
// value too large to hold.
std::optional<double> ReadDecimalText(std::string_view text);
// The same without point and exponent, into a signed 32-bit integer.
int32_t ReadIntText(std::string_view text, int32_t& error);

// The integer; 0 and error 1 when the text is no integer or lies outside min..max.
int32_t StrToIntRange(std::string_view text, int32_t min, int32_t max, int32_t& error);

bool HasAllBits(uint8_t flags, uint8_t mask);

// Flag bits of StrToFloatChecked.
enum : uint8_t {
  kCheckNotZero = 0x01,
  kCheckNotLo = 0x02,
  kCheckNotHi = 0x04,
  kCheckNoLowerBound = 0x08,
  kCheckNoUpperBound = 0x10,
  kCheckFailToHi = 0x80,  // a failure returns hi instead of lo
};
double StrToFloatChecked(std::string_view text, uint8_t flags, int32_t& error, double lo,
                         double hi);

// A share: "50" and "50%" give 0.5; "0.5" stays 0.5; values above 100 stay as they are.
void StrToFraction(std::string_view text, double& value, int32_t& error);

void ParseAngleText(std::string_view text, double& value, int kind, int32_t& error,
                    TTextOrigin origin = kTypedText);
// Each reader below takes what a user types; the forms with an origin also read texts
// stored in files.
void ParseNumberText(std::string_view text, double& value, int32_t& error);
void ParseNumberText(std::string_view text, double& value, int32_t& error, TTextOrigin origin);
// "." is read as ":" (12.30 is half past twelve); 0..24 hours.
void ParseTimeText(std::string_view text, double& hours, int32_t& error);
void ParseTimeText(std::string_view text, double& hours, int32_t& error, TTextOrigin origin);
// -180..360, folded into [-180, 180); east positive.
void ParseLongitudeText(std::string_view text, double& degrees, int32_t& error);
void ParseLongitudeText(std::string_view text, double& degrees, int32_t& error, TTextOrigin origin);
// -90..90, north positive.
void ParseLatitudeText(std::string_view text, double& degrees, int32_t& error);
void ParseLatitudeText(std::string_view text, double& degrees, int32_t& error, TTextOrigin origin);
// -24..24 hours, east positive ("1HE30" is 1.5).
void ParseZoneText(std::string_view text, double& hours, int32_t& error);
void ParseZoneText(std::string_view text, double& hours, int32_t& error, TTextOrigin origin);
// 0..360 with German sign abbreviations ("12Sti30").
void ParseZodiacPosText(std::string_view text, double& longitude, int32_t& error);
void ParseZodiacPosText(std::string_view text, double& longitude, int32_t& error, TTextOrigin origin);
// 0..360 with English sign abbreviations ("12Ar30:15").
void ParseZodiacPosTextEn(std::string_view text, double& longitude, int32_t& error);
void ParseZodiacPosTextEn(std::string_view text, double& longitude, int32_t& error, TTextOrigin origin);

// Reads "d.m.y" (also "/" or packed "ddmmyy") with an optional calendar letter G or J.
// error 1 for a bad text, 2 for a year outside -5251..3200, 3 for a typed day that its
// month does not have in the date's calendar. calendar (1 Julian, 2 Gregorian) is written
// only on success. twoDigitYear: the year had two digits and was taken as 19yy;
// gregorianChosen: twoDigitYear, no calendar letter and the date fell into the Gregorian
// calendar.
void ParseDateText(std::string_view text, int& day, int& month, int& year, uint8_t& calendar,
                   int32_t& error, bool& twoDigitYear, bool& gregorianChosen,
                   TTextOrigin origin = kTypedText);
void DateTextToJDCal(std::string_view text, double& jd, uint8_t& calendar, int32_t& error,
                     bool& twoDigitYear, bool& gregorianChosen, TTextOrigin origin = kTypedText);
void DateTextToJD(std::string_view text, double& jd, int32_t& error, TTextOrigin origin = kTypedText);

// What made a typed date text fail, so that the user can be told.
enum class TDateFault : uint8_t {
  None,
  Text,        // not a date text
  Day,         // a day outside 1..31
  Month,       // a month outside 1..12
  Year,        // a year outside -5251..3200
  DayOfMonth,  // a day the month does not have
};
TDateFault DateTextFault(std::string_view text);
constexpr int kFirstDateYear = -5251;
constexpr int kLastDateYear = 3200;

// A size (inhabitants) as a one-byte logarithmic code, 20 steps per decade; empty or 0
// gives 255 (unknown).
void StrToLogCode(std::string_view text, uint8_t& code, int32_t& error);

// An integer 0..$2FFFFFF, or "$" followed by hexadecimal digits.
int32_t StrToIntOrHex(std::string_view text, int32_t& error);
