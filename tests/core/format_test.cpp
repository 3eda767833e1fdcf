/*
 * Checks the text writers for numbers, angles, zodiac positions and dates, and the packed codes
 * for angles and sizes. The first tests compare exact output for chosen inputs, with edge cases
 * such as ties, carries, NaN and the calendar change. The ReadBack tests then send values through
 * a writer and the matching parser and compare the result with the start value. They call the
 * writers through plain function pointers, so small wrappers fix the extra arguments. A change to
 * a layout can therefore fail twice, once by its text and once by its reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/format.h"
#include "core/julian.h"
#include "core/parse.h"

namespace {

// The degree sign in UTF-8 takes two bytes. As a std::string it can be joined to the literals
// around it with +.
const std::string kDeg = "\xC2\xB0";

// The width fills up with blanks on the left and never cuts: -4713 in width 1 keeps all its
// characters. A negative count of decimals acts like the positive one, so -2 writes "2.50". Minus
// zero loses its sign. FormatIntPadded also keeps long numbers whole, yet width 0 gives an empty
// text.
TEST(NumberWriter, FixedPointAlwaysUsesPoint) {
  EXPECT_EQ(FormatFloatDot(8, 3, 3.14159), "   3.142");
  EXPECT_EQ(FormatFloatDot(0, -2, 2.5), "2.50");
  EXPECT_EQ(FormatFloatDot(4, 0, 2000), "2000");
  EXPECT_EQ(FormatFloatDot(4, 0, 85), "  85");
  EXPECT_EQ(FormatFloatDot(1, 0, -4713), "-4713");
  EXPECT_EQ(FormatFloatDot(13, 5, 2451545.0), "2451545.00000");
  EXPECT_EQ(FormatFloatDot(0, 0, 2.5), "2");  // halves to even
  EXPECT_EQ(FormatFloatDot(0, 0, 3.5), "4");
  EXPECT_EQ(FormatFloatDot(0, 2, -0.0), "0.00");
  EXPECT_EQ(FormatIntPadded(7, 3, false), "007");
  EXPECT_EQ(FormatIntPadded(7, 3, true), "  7");
  EXPECT_EQ(FormatIntPadded(1234, 2, false), "1234");
  EXPECT_EQ(FormatIntPadded(7, 0, false), "");
  EXPECT_EQ(FormatIntPadded(-5, 3, false), "-05");  // zeros after the sign
  // Always eight digits, so 0xFF0000 gets two leading zeros; -1 shows its two's complement
  // pattern.
  EXPECT_EQ(IntToHexDollar(16711680), "$00FF0000");
  EXPECT_EQ(IntToHexDollar(-1), "$FFFFFFFF");
}

TEST(NumberWriter, EngineeringExponentIsMultipleOfThree) {
  // The exponent is chosen so that one to three digits stand before the point: 0.05 becomes 50E-3
  // and -1.5e-7 becomes -150E-9. Values like 0.5 and 150 need no exponent, and 1e-40 is small
  // enough to be written as 0.
  const std::pair<double, const char*> cases[] = {
      {0.0015, "1.5E-3"}, {1234.5, "1.2345E3"}, {0.05, "50E-3"}, {0, "0"}, {-2, "-2"},
      {0.5, "0.5"},       {150, "150"},         {-1.5e-7, "-150E-9"}, {2e9, "2E9"},
      {1e-40, "0"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(FormatEngineering(v), text) << v;
  EXPECT_EQ(FormatEngineeringCm(0.0015), "1.5E-3 cm");
  EXPECT_EQ(FormatEngineering(HUGE_VAL), "INF");
}

TEST(AngleWriter, WritesCoordinatesDegreesAndZodiac) {
  // Rows that share a value and differ in the second argument show what the layout code changes:
  // for 5.5, 0x0001 writes 05°30'00", 0x0041 drops the leading zero and 0x0009 widens the degrees
  // to three digits. Positive zone values are west, so -1 is written with O or E and 1.5 with W.
  const struct {
    std::string got, want;
  } cases[] = {
      {FormatLatitude(48.1333333), "48" + kDeg + "08'00\"N"},
      {FormatLatitude(-48.1333333), "48" + kDeg + "08'00\"S"},
      {FormatLongitude(-8.25), " 8" + kDeg + "15'00\"W"},
      {FormatLongitude(-123.5), "123" + kDeg + "30'00\"W"},
      {FormatDegrees(2, 12.5041667), "12" + kDeg + "30'15\""},
      {FormatDegrees(1, 12.5041667), "12" + kDeg + "30'"},
      {FormatDegrees(0, 12.5041667), "12" + kDeg},
      {FormatDegrees(0, 12.51), "12" + kDeg},  // 30 minutes round down
      {FormatDegrees(0, 12.5167), "13" + kDeg},
      {FormatDegrees(1, 12.0 + 30.5 / 3600), "12" + kDeg + "00'"},
      {FormatDegrees(1, 12.0 + 31.0 / 3600), "12" + kDeg + "01'"},
      {FormatDegrees(2, -0.5), "- 0" + kDeg + "30'00\""},
      {FormatDegrees(2, 12.3), "12" + kDeg + "18'00\""},  // binary 12.3 must not show 17'60"
      {FormatZodiacPos(2, 0, 42.5), "12" + kDeg + "30'00\"Sti"},
      {FormatZodiacPos(2, 2, 42.5), "12:30:00Sti"},
      {FormatZodiacPos(2, 3, 42.5), "12:30:00Ta"},
      {FormatZodiacPos(2, 1, 42.5), "12" + kDeg + "30'00\"\x18\x02"},
      {FormatZodiacPos(2, 0, 359.99999), " 0" + kDeg + "00'00\"Wid"},
      {FormatZodiacPos(0, 0, -30), " 0" + kDeg + "Fis"},
      {FormatZodiacPos(0, 0, 124), " 4" + kDeg + "L\xC3\xB6w"},
      {FormatZodiacPosEn(12.5041667), "12Ar30:15"},
      {FormatClockTime(9.0852778), " 9:05:07"},
      {FormatAngle(1, 0x0822, 9.0852778), " 9:05"},
      {FormatAngle(0, 0x0822, 9.0852778), " 9"},
      {FormatAngle(1, 0x0C22, 23.999), "24:00"},
      {FormatZoneHours(-1), " 1hO00:00"},
      {FormatZoneHours(1.5), " 1hW30:00"},
      {FormatAngle(2, 0x9426, -1), " 1hE00:00"},
      {FormatAngle(2, 0x20821, 12.5), "12" + kDeg + "30'"},
      {FormatAngle(2, 0x20821, 12), "12" + kDeg},
      {FormatAngle(2, 0x0821, 32768), "0"},
      {FormatAngle(2, 0x0821, -32768), "0"},
      {FormatAngle(2, 0x0821, std::nan("")), "0"},
      {FormatAngle(2, 0x0201, 5.5), "053000"},
      {FormatAngle(2, 0x0001, 5.5), "05" + kDeg + "30'00\""},
      {FormatAngle(2, 0x0041, 5.5), "5" + kDeg + "30'00\""},
      {FormatAngle(2, 0x0009, 5.5), "005" + kDeg + "30'00\""},
      {FormatAngle(2, 0x01A1, 5.0 + 1.0 / 60 + 2.0 / 3600), " 5" + kDeg + "1'2\""},
      {FormatAngle(2, 0x00A1, 5.0 + 1.0 / 60 + 2.0 / 3600), " 5" + kDeg + " 1' 2\""},
      {FormatAngle(2, 0x9004, 48.5), "48N30:00"},
      {FormatAngle(2, 0x9003, -8.25), "08W15:00"},
      {FormatAngle(2, 0x9003, 11.5), "11E30:00"},
      {FormatAngle(1, 0x2446, -1), "1:00O"},
      {FormatAngle(0, 0x6005, 95.7), "06" + kDeg + "Kre"},
      {FormatAngle(2, 0x32025, 42.5), "12" + kDeg + "30'" + "\x16s\x01\x01" + "\x18\x02"},
      {FormatAngle(1, 0x0007, 30.5), "\x18\x0B" "29" + kDeg + "30'"},
      {HemisphereLetter(3, -1), "W"},
      {HemisphereLetter(1, 0), "N"},
      {HemisphereLetter(4, 1), ""},
  };
  // Dropped units round up only from 31: 12.51 is 12°30'36" and stays 12°, 12.5167 reaches 31
  // minutes and becomes 13°. Zodiac positions wrap around the circle: 42.5 is 12°30' in the second
  // sign, -30 counts as 330, and 359.99999 rounds to 0° of the first sign. Clock values do not
  // wrap, so 23.999 shows as 24:00. NaN and values as large as 32768 give "0".
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Julian days begin at noon, so a day starts at .5: 2451544.5 is 1 January 2000, 0h. The day after
// 4.10.1582 is 15.10.1582, and year 1 follows year -1 without a year 0. Layouts 0 and 42 fall back
// to the day alone. Layout 4 fills year 1 with blanks but writes 44 as 0044, which keeps it from
// being read as a two-digit year.
TEST(DateWriter, WritesEveryLayoutAcrossTheCalendarChange) {
  const struct {
    uint16_t layout;
    double jd;
    const char* want;
  } cases[] = {
      {1, 2451544.5, " 1 1"},          {2, 2451544.5, " 1. 1"},
      {3, 2451544.5, " 1. 1.00"},      {4, 2451544.5, " 1. 1.2000"},
      {5, 2451544.5, "1.1.00"},        {6, 2451544.5, "1.1.2000"},
      {7, 2451544.5, " 1"},            {8, 2451544.5, "1.1"},
      {9, 2451544.5, "2000"},          {0, 2451544.5, " 1"},
      {42, 2451544.5, " 1"},           {4, 2299160.5, "15.10.1582"},
      {4, 2299159.5, " 4.10.1582"},    {6, 0.5, "2.1.-4713"},
      {6, 1721057.5, "1.1.-1"},        {4, 1721423.5, " 1. 1.   1"},
      {6, -0.5, "1.1.-4713"},          {6, -1.5, "31.12.-4714"},
      {4, DateToJD(15, 3, 44, kCalendarJulian), "15. 3.0044"},
      {5, DateToJD(15, 3, 44, kCalendarJulian), "15.3.44"},
      {6, 2451545.4, "1.1.2000"},  // the date runs from 0h to 0h
      {6, 2451545.5, "2.1.2000"},
  };
  for (const auto& c : cases) EXPECT_EQ(DatumStr(c.layout, c.jd), c.want) << c.layout << " " << c.jd;
  EXPECT_EQ(FormatDateDMY(2451544.5), " 1. 1.2000");
  EXPECT_EQ(WeekdayAbbrev(2451544.5), "Sa");
  EXPECT_EQ(WeekdayAbbrev(2451545.5), "So");
  // NaN has no date, so the text is empty.
  EXPECT_EQ(DatumStr(4, std::nan("")), "");
}

// One unit is 1/43200 of a degree, so the full circle is 15552000 and fits into 24 bits. A value
// just under 360 rounds up to that number and reads back as 360, not 0. Negative angles are stored
// as their positive equivalent, -10 as 350; the signed reader brings 270 back as -90.
TEST(AngleCode, PacksThreeBytesLittleEndian) {
  uint8_t f[3] = {0, 0, 0};
  PackAngle24(f, 359.99999999);
  EXPECT_EQ(f[0] | f[1] << 8 | f[2] << 16, 15552000);
  EXPECT_DOUBLE_EQ(UnpackAngle24(f), 360);
  PackAngle24(f, 270);
  EXPECT_EQ(f[0] | f[1] << 8 | f[2] << 16, 270 * 43200);
  EXPECT_DOUBLE_EQ(UnpackAngle24Signed(f), -90);
  PackAngle24(f, -10);
  EXPECT_DOUBLE_EQ(UnpackAngle24(f), 350);
  EXPECT_NEAR(UnpackAngle24Signed(f), -10, 1e-12);
  // 11.5 degrees are 496800 units. The added half unit is a tie, and the even neighbour is 496800
  // itself, not 496801.
  StoreAngle24(f, 11.5 + 0.5 / 43200);  // half a unit: to even
  EXPECT_EQ(f[0] | f[1] << 8 | f[2] << 16, 496800);
  // The lowest byte comes first, so these bytes read as 0x030201.
  const uint8_t raw[3] = {0x01, 0x02, 0x03};
  EXPECT_DOUBLE_EQ(UnpackAngle24(raw), 0x030201 / 43200.0);
  // NaN has to be refused before the first byte is stored, so that the earlier angle survives in
  // full.
  EXPECT_ANY_THROW(PackAngle24(f, std::nan("")));
  EXPECT_EQ(f[0] | f[1] << 8 | f[2] << 16, 496800);  // unchanged
}

// The code is twenty times the decimal logarithm, and the value is rounded to two significant
// digits. Code 122 means 10^6.1 = 1258925, written as 1300000; code 61 means 10^3.05 = 1122, so
// 1100. Code 255 stands for no value: -1 as a number, blanks as text.
TEST(SizeCode, LogarithmicCodeWithTwoSignificantDigits) {
  EXPECT_EQ(LogCodeToValue(255), -1);
  EXPECT_EQ(LogCodeToValue(0), 1);
  EXPECT_EQ(LogCodeToValue(20), 10);
  EXPECT_EQ(LogCodeToValue(122), 1300000);
  EXPECT_EQ(LogCodeToValue(1), 1.1);   // 10^0.05 = 1.122
  EXPECT_EQ(LogCodeToValue(61), 1100);
  EXPECT_EQ(FormatLogCode(255), "        ");
  EXPECT_EQ(FormatLogCode(122), "1300000");
  EXPECT_EQ(FormatLogCode(40), "    100");
}

// A plain cast to int would cut towards zero and give -2 for -2.5 and 0 for -0.1. NaN has no
// integer to return, so it throws.
TEST(NumberWriter, FloorGoesDown) {
  EXPECT_EQ(FloorToInt(-2.5), -3);
  EXPECT_EQ(FloorToInt(-2), -2);
  EXPECT_EQ(FloorToInt(2.5), 2);
  EXPECT_EQ(RoundDownToInt(-0.1), -1);
  EXPECT_ANY_THROW(FloorToInt(std::nan("")));
}

// Every text the writers produce for a date, time, zone, angle or zodiac position must
// read back to the same value within the shown precision.

struct ReadBack {
  // Plain function pointers: a writer with more than one parameter fits in only through a wrapper
  // that fixes the others.
  std::string (*write)(double);
  void (*read)(std::string_view, double&, int32_t&);
  double sign;       // the zone writer shows the offset with the opposite sign
  double tolerance;  // half the last shown unit
  const char* name;
};

std::string Degrees2(double v) { return FormatDegrees(2, v); }
std::string Degrees1(double v) { return FormatDegrees(1, v); }
std::string Degrees2Width3(double v) { return FormatAngle(2, 0x0029, v); }
std::string ZodiacGerman(double v) { return FormatZodiacPos(2, 0, v); }
std::string ZodiacGermanColons(double v) { return FormatZodiacPos(2, 2, v); }
std::string ZodiacGerman1(double v) { return FormatZodiacPos(1, 0, v); }
std::string ZodiacGermanHalfBlank(double v) { return FormatAngle(2, 0x6025, v); }
std::string TimeOfTimeValue(double v) { return FormatAngle(2, 0x0C22, v); }
std::string AafLatitude(double v) { return FormatAngle(2, 0x9004, v); }
std::string AafLongitude(double v) { return FormatAngle(2, 0x9003, v); }
std::string AafZone(double v) { return FormatAngle(2, 0x9426, v); }
std::string DeltaLabel(double v) { return FormatAngle(1, 0x2446, v); }

// Half of the last shown unit is the largest error that rounding to the nearest can cause. The
// 1e-9 allows for binary rounding when a value lies right on that edge.
constexpr double kSecond = 0.5 / 3600 + 1e-9;
constexpr double kMinute = 0.5 / 60 + 1e-9;

TEST(ReadBack, WrittenAnglesTimesAndZonesReadBackToTheirValues) {
  const ReadBack pairs[] = {
      {Degrees2, ParseNumberText, 1, kSecond, "degrees"},
      {Degrees1, ParseNumberText, 1, kMinute, "degrees, minutes"},
      {Degrees2Width3, ParseNumberText, 1, kSecond, "degrees, three wide"},
      {FormatLatitude, ParseLatitudeText, 1, kSecond, "latitude"},
      {AafLatitude, ParseLatitudeText, 1, kSecond, "latitude of exchange files"},
      {FormatClockTime, ParseTimeText, 1, kSecond, "clock time"},
      {TimeOfTimeValue, ParseTimeText, 1, kSecond, "time of a time value"},
      {FormatZoneHours, ParseZoneText, -1, kSecond, "zone"},
      {AafZone, ParseZoneText, -1, kSecond, "zone of exchange files"},
      {DeltaLabel, ParseZoneText, -1, kMinute, "zone delta"},
  };
  // Chosen for carries and signs: 13.99999 and 23.9999 roll over into the next whole number, -0.5
  // has a sign but no whole degrees to carry it, and 59.5 minutes lie on the edge between two
  // minutes.
  const double values[] = {0,  0.5,  1.0 / 3600, 9.0852778, 12.5041667, 13.99999, 23.75,
                           -0.5, -1, -1.5, -8.25, -12.9999, 5.0 + 59.5 / 60, 23.9999};
  for (const auto& p : pairs) {
    for (double v : values) {
      // Clock times have no sign, so negative values are left out for both time writers. The cast
      // gives ParseTimeText the pointer type of the table for the comparison.
      if (p.read == static_cast<decltype(p.read)>(ParseTimeText) && v < 0) continue;
      const std::string text = p.write(v);
      SCOPED_TRACE(std::string(p.name) + " \"" + text + "\"");
      // Neither start value is a valid outcome, so a parser that returns without setting its
      // results fails the checks below.
      double back = -999;
      int32_t e = -1;
      p.read(text, back, e);
      ASSERT_EQ(e, 0);
      // For the zones p.sign is -1: 1.5 is written as " 1hW30:00" and has to read back as -1.5.
      EXPECT_NEAR(back, p.sign * v, p.tolerance);
    }
  }
}

// The sign of a longitude lives in its letter alone: -123.5 is written as 123°30'00"W, and the
// parser has to turn the W back into a minus. 179.99 and -179.99 test both sides of the seam.
TEST(ReadBack, WrittenLongitudesReadBackFolded) {
  std::string (*const writers[])(double) = {FormatLongitude, AafLongitude};
  for (auto write : writers) {
    for (double v : {0.0, 11.5666667, -11.5666667, -123.5, 179.99, -179.99, 8.25}) {
      const std::string text = write(v);
      SCOPED_TRACE(text);
      double back = 0;
      int32_t e = -1;
      ParseLongitudeText(text, back, e);
      ASSERT_EQ(e, 0);
      EXPECT_NEAR(back, v, kSecond);
    }
  }
}

TEST(ReadBack, WrittenZodiacPositionsReadBack) {
  const struct {
    std::string (*write)(double);
    void (*read)(std::string_view, double&, int32_t&);
    double tolerance;
  } pairs[] = {
      {ZodiacGerman, ParseZodiacPosText, kSecond},
      {ZodiacGermanColons, ParseZodiacPosText, kSecond},
      {ZodiacGerman1, ParseZodiacPosText, kMinute},
      {ZodiacGermanHalfBlank, ParseZodiacPosText, kSecond},
      {FormatZodiacPosEn, ParseZodiacPosTextEn, kSecond},
  };
  for (const auto& p : pairs) {
    // All twelve signs are tried, so each name is read back at least once. 29.99 is 29°59'24",
    // which still rounds down to 59 minutes in the shorter layout; a carry would lead into the
    // next sign, and in the last one back to 0.
    for (int sign = 0; sign < 12; ++sign) {
      for (double within : {0.0, 0.0041667, 12.5041667, 29.99}) {
        const double v = sign * 30 + within;
        const std::string text = p.write(v);
        SCOPED_TRACE(text);
        double back = 0;
        int32_t e = -1;
        p.read(text, back, e);
        ASSERT_EQ(e, 0);
        EXPECT_NEAR(back, v, p.tolerance);
      }
    }
  }
}

TEST(ReadBack, WrittenDatesReadBackToTheSameDay) {
  const struct {
    int day, month, year;
    uint8_t calendar;
  } dates[] = {
      {1, 1, 2000, kCalendarGregorian},  {29, 2, 2000, kCalendarGregorian},
      {4, 10, 1582, kCalendarJulian},    {5, 10, 1582, kCalendarJulian},   // shown as 15.10.
      {15, 10, 1582, kCalendarGregorian}, {31, 12, 1581, kCalendarJulian},
      {1, 1, 1, kCalendarJulian},        {31, 12, -1, kCalendarJulian},
      {29, 2, -1, kCalendarJulian},      {15, 3, -44, kCalendarJulian},
      {1, 1, -4713, kCalendarJulian},    {1, 1, -5251, kCalendarJulian},
      {31, 12, 3200, kCalendarGregorian}, {15, 3, 44, kCalendarJulian},
      {1, 7, 99, kCalendarJulian},       {9, 9, 9, kCalendarJulian},
      {1, 1, 1900, kCalendarGregorian},  {1, 1, 1000, kCalendarGregorian},  // shown Julian
  };
  // The years reach back to -5251, before day 0, where day numbers are negative and rounding
  // towards zero would shift the date. The table also holds both sides of the calendar change and
  // leap days.
  for (const auto& d : dates) {
    const double jd = DateToJD(d.day, d.month, d.year, d.calendar);
    for (uint16_t layout : {4, 6}) {
      // The plain year of layout 6 reads back as 19yy for the years 10..99; only the
      // four-digit field of layout 4 keeps them.
      if (layout == 6 && d.year >= 10 && d.year <= 99) continue;
      const std::string text = DatumStr(layout, jd);
      SCOPED_TRACE(text);
      double back = 0;
      int32_t e = -1;
      DateTextToJD(text, back, e);
      ASSERT_EQ(e, 0);
      // Exact equality works because these dates carry no time of day: their day numbers end in
      // .5, which a double holds without loss.
      EXPECT_EQ(back, jd);
    }
  }
  // And from other texts: a two-digit year, a calendar letter, a packed date, and a
  // day that a file carries into the next month.
  for (const char* typed : {"1.1.85", "010185", "10.10.1582G", "20.10.1582J", "1.1.-5G", "31.2.1999"}) {
    SCOPED_TRACE(typed);
    double jd = 0, back = 0;
    int32_t e = -1;
    // kStoredText lets the parser accept texts as files hold them: 31.2.1999 runs three days past
    // the end of February, to 3 March.
    DateTextToJD(typed, jd, e, kStoredText);
    ASSERT_EQ(e, 0);
    // The second reading goes without kStoredText, because DatumStr writes a real calendar date
    // with its year in full, so "1.1.85" comes back as a date in 1985.
    DateTextToJD(DatumStr(6, jd), back, e);
    ASSERT_EQ(e, 0);
    EXPECT_EQ(back, jd);
  }
}

}  // namespace
