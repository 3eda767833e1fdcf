/*
 * Pins down what the readers for numbers, angles, times, zones, zodiac positions, dates, sizes and
 * hex values accept, what they give back and how they report a refusal. Tables of texts are run
 * through a reader; two shared helpers serve the readers with the plain form of text, value and
 * error, and the remaining tests loop over their own rows. An error of 0 means the text was read,
 * otherwise it is a position counted from 1 or, for dates, a code. Typed text is held to strict
 * limits, while kStoredText makes the same readers carry excess minutes, seconds and days over.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/julian.h"
#include "core/parse.h"

namespace {

// The expected literals are rounded near the thirteenth decimal, so exact comparison would fail; a
// misread second is 1/3600, about 2.8e-4, and still stands far outside this tolerance.
constexpr double kTol = 1e-9;

// The unit of value depends on the reader under test: signed degrees for angles, hours for times
// and zones, a plain ratio for StrToFraction.
struct AngleCase {
  const char* text;
  double value;
};

// Positions count characters from 1, with the two-byte degree sign as one: in 12°30'15"20 the
// refused 20 starts at 10, although its byte offset would give 11.
struct BadCase {
  const char* text;
  int32_t error;  // expected error position (or code)
};

// The pointer type has exactly three parameters, so a reader passed here needs an overload of that
// form; a fourth parameter with a default value would not convert. Both outputs start at values
// that fail the checks, so a reader must write them to pass.
void ExpectReads(void (*parse)(std::string_view, double&, int32_t&), const AngleCase& c) {
  SCOPED_TRACE(c.text);
  double v = -999;
  int32_t e = -1;
  parse(c.text, v, e);
  EXPECT_EQ(e, 0);
  EXPECT_NEAR(v, c.value, kTol);
}

// The error starts at 0, the success value, so a reader that refuses without reporting fails here.
// What happens to v after a refusal is not checked; tests that care do so themselves.
void ExpectRefuses(void (*parse)(std::string_view, double&, int32_t&), const BadCase& c) {
  SCOPED_TRACE(c.text);
  double v = 0;
  int32_t e = 0;
  parse(c.text, v, e);
  EXPECT_EQ(e, c.error);
}

TEST(NumberReader, ReadsDecimalSyntaxAndReportsFirstBadCharacter) {
  int32_t e = -1;
  // Leading blanks are skipped and an exponent is allowed: -12.5 times 100 is -1250. A trailing
  // blank is not skipped, as "12 " below fails at 3.
  EXPECT_DOUBLE_EQ(ReadFloatText("  -12.5e2", e), -1250);
  EXPECT_EQ(e, 0);
  EXPECT_DOUBLE_EQ(ReadFloatText("+.5", e), 0.5);
  EXPECT_EQ(e, 0);
  EXPECT_DOUBLE_EQ(ReadFloatText("3.", e), 3);
  EXPECT_EQ(e, 0);
  // Text that ends too early is reported one past its end: "-" gives 2, "1e" gives 3 and two
  // blanks give 3. "1e999" is well formed but exceeds the range of a double, and is reported at 1.
  const BadCase bad[] = {{"", 1}, {"  ", 3}, {"12,5", 3}, {"1.2.3", 4}, {"12 ", 3},
                         {"1e", 3}, {"e5", 1}, {"-", 2}, {"1e999", 1}, {"x", 1}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    ReadFloatText(c.text, e);
    EXPECT_EQ(e, c.error);
  }
  // The lowest 32-bit value must be readable although its digits without the minus, 2147483648,
  // exceed INT32_MAX; the same digits unsigned are refused next.
  EXPECT_EQ(ReadIntText(" -2147483648", e), INT32_MIN);
  EXPECT_EQ(e, 0);
  ReadIntText("2147483648", e);
  EXPECT_NE(e, 0);
  ReadIntText("1.0", e);
  EXPECT_EQ(e, 2);
}

TEST(NumberReader, IntRangeIsInclusiveAndFailsWithZero) {
  int32_t e = -1;
  // Both limits belong to the range, so 31 passes for 1 to 31. A failure returns 0 with error 1
  // whether the number is too large or no number at all; a caller whose range includes 0 must look
  // at e.
  EXPECT_EQ(StrToIntRange("31", 1, 31, e), 31);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(StrToIntRange("32", 1, 31, e), 0);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(StrToIntRange("abc", 1, 31, e), 0);
  EXPECT_EQ(e, 1);
}

TEST(NumberReader, CheckedFloatAppliesFlagsInOrder) {
  struct Case {
    const char* text;
    uint8_t flags;
    // The returned value is checked after failures too: lo normally, hi when flag 0x80 is set. For
    // "0" with flags 3 that is 0, the same as a valid zero, so just the error tells them apart.
    double result;
    bool ok;
  };
  // The flags combine as bits. 24 is 0x18, that is 0x08 and 0x10 together: with 0x08 alone 31 is
  // still refused above 30, with both 1e9 passes.
  const Case cases[] = {
      {"0", 3, 0, false},         // zero refused, lo returned
      {"15", 3, 15, true},
      {"30", 3, 30, true},        // hi itself is allowed with flags 3
      {"30", 4, 0, false},        // ... but not with $04
      {"-5", 0, 0, false},        // below lo
      {"31", 0, 0, false},        // above hi
      {"-5", 24, -5, true},       // no bounds
      {"1e9", 24, 1e9, true},
      {"31", 0x80, 30, false},    // a failure gives hi with $80
      {"abc", 0x80, 30, false},
      {"abc", 0, 0, false},
      {"-5", 8, -5, true},        // $08 lifts only the lower bound
      {"31", 8, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " flags " + std::to_string(c.flags));
    int32_t e = -1;
    EXPECT_DOUBLE_EQ(StrToFloatChecked(c.text, c.flags, e, 0, 30), c.result);
    EXPECT_EQ(e == 0, c.ok);
  }
  // 0x1B contains both bits of 0x18, while 0x0B has 0x08 but lacks 0x10; one matching bit is not
  // enough.
  EXPECT_TRUE(HasAllBits(0x1B, 0x18));
  EXPECT_FALSE(HasAllBits(0x0B, 0x18));
}

TEST(NumberReader, FractionTakesPercentAndSharesUpToHundred) {
  // Without a percent sign, the values from 1 to 100 are divided by 100, so "1" gives 0.01, while
  // "0.5" and "150" stay as they are. With the sign the division applies outside that span too:
  // "150%" gives 1.5 and "0.5%" gives 0.005.
  const AngleCase cases[] = {{"50", 0.5}, {"1", 0.01}, {"0.5", 0.5}, {"150", 150},
                             {"100", 1}, {" 50% ", 0.5}, {"150%", 1.5}, {"0.5%", 0.005}};
  for (const auto& c : cases) ExpectReads(StrToFraction, c);
  // The 7 must survive both refusals below: a failed read leaves the caller's value alone.
  double v = 7;
  int32_t e = 0;
  StrToFraction("x%", v, e);
  EXPECT_NE(e, 0);
  StrToFraction("5 0", v, e);
  EXPECT_NE(e, 0);
  EXPECT_EQ(v, 7);
}

TEST(AngleReader, ReadsEveryWayOfWritingAnAngle) {
  // Bare digits are split from the right into pairs for minutes and seconds: 1230 is 12 and 30,
  // 12301 is 123 and 01, 1230150 is 123, 01 and 50. A decimal point stops the split, so 1234.5
  // stays whole. A comma separates and is no decimal sign: "12,5" is 12 + 5/60. The literals are
  // broken after \xB0 because a hex escape would otherwise swallow the digits that follow.
  const AngleCase cases[] = {
      {"12\xC2\xB0" "30'15\"", 12.5041666666667},
      {"12G30M15S", 12.5041666666667},
      {"12g30m15s", 12.5041666666667},
      {"12:30:15", 12.5041666666667},
      {"12,30,15", 12.5041666666667},
      {"123015", 12.5041666666667},
      {"1230", 12.5},
      {"12301", 123.016666666667},
      {"1230150", 123 + 1 / 60.0 + 50 / 3600.0},
      {"123 45", 123.75},
      {"12,5", 12.0833333333333},
      {"12.5", 12.5},
      {"12\xC2\xB0" "30.5'", 12.5083333333333},
      {"30'", 0.5},
      {"12\xC2\xB0" "15\"", 12.0041666666667},
      {"-12.5", -12.5},
      {"+12", 12},
      {"  7  ", 7},
      {"12 30", 12.5},         // a blank between numbers separates like ","
      {"123\xC2\xB0", 123},
      {"1234.5", 1234.5},
      {".5", 0.5},
      {"12\xC2\xB0" "30", 12.5},
      {"12\xC2\xB0" "30'15", 12.5041666666667},
      {"2.5'", 2.5 / 60},
      {"- 0\xC2\xB0" "30'00\"", -0.5},  // blanks after a sign or mark vanish
      {"12\xC2\xB0 30' 15\"", 12.5041666666667},
  };
  for (const auto& c : cases) ExpectReads(ParseNumberText, c);
}

TEST(AngleReader, RefusesMalformedAnglesAtTheOffendingToken) {
  // A malformed number is reported one past its end, hence 6 for "1.2.3" and 10 for nine digits.
  // Blanks between numbers count as tokens of their own: in "1 2 3 4 5 6 7 8" the eighth token is
  // the blank at position 8.
  const BadCase cases[] = {
      {"", 1},
      {"   ", 1},
      {"12.5\xC2\xB0", 5},      // a degree mark must follow an integer
      {"123.5\xC2\xB0", 6},
      {"12,30\xC2\xB0", 6},     // marks out of order
      {"12,,30", 4},
      {"+-12", 2},            // two signs
      {"12N", 3},             // no hemisphere letters in plain numbers
      {"1.2.3", 6},           // no number
      {"123456789", 10},      // eight or more digits
      {"\xC2\xB0" "12", 1},   // a mark as the first token
      {",12", 1},
      {"12'30\xC2\xB0", 6},
      {"1,2,3,4", 6},         // a separator only stands for degrees or minutes
      {"1 2 3 4 5 6 7 8", 8},  // more than seven tokens
      {"12\xC2\xB0" "30'15\"20", 10},
      {"12.5 30", 5},
      {"12345 6", 6},
      {"12X", 3},
      {"x", 1},
  };
  for (const auto& c : cases) ExpectRefuses(ParseNumberText, c);
}

TEST(AngleReader, ReadsLatitudes) {
  // The hemisphere letter may lead, trail or stand between degrees and minutes, and it sets the
  // sign of the whole angle: 48S08 is -(48 + 8/60). Both poles are valid input.
  const AngleCase good[] = {{"48N08", 48.1333333333333}, {"48\xC2\xB0" "08'N", 48.1333333333333},
                            {"48S08", -48.1333333333333}, {"48\xC2\xB0" "08'S", -48.1333333333333},
                            {"S48", -48}, {"N 48", 48}, {"90N", 90}, {"-90", -90},
                            {"48\xC2\xB0" "08'00\"N", 48.1333333333333}};
  for (const auto& c : good) ExpectReads(ParseLatitudeText, c);
  // A value beyond 90 is reported at 1 since no single token is to blame, whereas a wrong or
  // repeated letter is reported where it stands.
  const BadCase bad[] = {{"100N", 1}, {"90.1", 1}, {"48W", 3}, {"N48N", 4}};
  for (const auto& c : bad) ExpectRefuses(ParseLatitudeText, c);
}

TEST(AngleReader, ReadsAndFoldsLongitudes) {
  // Input may run from -180 to 360 and is folded to signed degrees with east positive: 350 becomes
  // 350 - 360 = -10. The value 180 comes back as -180, so code that compares longitudes must
  // expect the negative form. O and E both mean east.
  const AngleCase good[] = {{"11O34", 11.5666666666667}, {"11E34", 11.5666666666667},
                            {"11W34", -11.5666666666667}, {"350", -10}, {"360", 0},
                            {"180", -180}, {"-180", -180}, {"11\xC2\xB0" "34'00\"W", -11.5666666666667},
                            {"W11", -11}, {"11G34W", -11.5666666666667}};
  for (const auto& c : good) ExpectReads(ParseLongitudeText, c);
  // The limits are tested on the value as typed, before folding; otherwise 361 would quietly
  // become 1.
  const BadCase bad[] = {{"361", 1}, {"-180.5", 1}, {"11N", 3}};
  for (const auto& c : bad) ExpectRefuses(ParseLongitudeText, c);
}

TEST(AngleReader, ReadsClockTimesWithPointAsColon) {
  // The point acts as a colon, so "12.30" is 12 + 30/60 = 12.5 and not 12.3. The upper end 24 is
  // kept as 24 and not wrapped to 0.
  const AngleCase good[] = {{"12.30", 12.5}, {"12:30", 12.5}, {"24", 24}, {"0", 0},
                            {"9:05:07", 9 + 5 / 60.0 + 7 / 3600.0}, {"12H30", 12.5}};
  for (const auto& c : good) ExpectReads(ParseTimeText, c);
  // "24.01" is one minute past the limit. A degree mark is refused at its own position because it
  // has no meaning in a time.
  const BadCase bad[] = {{"24.01", 1}, {"-1", 1}, {"12\xC2\xB0" "30", 3}, {"", 1}};
  for (const auto& c : bad) ExpectRefuses(ParseTimeText, c);
}

TEST(AngleReader, ReadsZoneOffsetsEastPositive) {
  // A direction letter sets the sign and may be followed by minutes and seconds: "1hW30:00" is -(1
  // + 30/60) = -1.5. With no letter, a leading minus does the same job.
  const AngleCase good[] = {{"1HE30", 1.5}, {"1HW", -1}, {"1H30W", -1.5}, {"1HO", 1},
                            {"-2", -2}, {"1hO00:00", 1}, {"1hW30:00", -1.5}, {"24", 24},
                            {"5h30E", 5.5}};
  for (const auto& c : good) ExpectReads(ParseZoneText, c);
  // H and the letter after it form one token, so "1HX" fails at 2, where the H stands, and not at
  // the X.
  const BadCase bad[] = {{"25", 1}, {"1HX", 2}, {"1HW30W", 6}};
  for (const auto& c : bad) ExpectRefuses(ParseZoneText, c);
}

TEST(AngleReader, ReadsZodiacPositionsWithGermanSigns) {
  // A sign name adds 30 degrees for each sign before it: "12Sti30" is 30 + 12 + 30/60 = 42.5 and
  // "12Fis" is 330 + 12 = 342. A name without degrees gives the start of the sign, as "LOE" gives
  // 120. A plain 360 stays 360.
  const AngleCase good[] = {
      {"12Wid30", 12.5}, {"12WID30", 12.5}, {"12GWID30", 12.5}, {"12Sti30", 42.5},
      {"L\xC3\xB6w", 120}, {"LOE", 120}, {"loe 3", 123}, {"WID12", 12}, {"12Fis", 342},
      {"12\xC2\xB0" "30'00\"Sti", 42.5}, {"12:30:00Sti", 42.5}, {"360", 360}, {"0", 0},
      {"5Kre", 95}, {"29Sko59", 239 + 59 / 60.0}};
  for (const auto& c : good) ExpectReads(ParseZodiacPosText, c);
  // A leading minus uses up the one sign a text may have, so "-12WID30" is refused at the name,
  // position 4. The two-letter English "Ar" is not recognised here.
  const BadCase bad[] = {{"L\xC3\x96W", 1},  // the capital umlaut is not a sign
                         {"-12WID30", 4}, {"12WID30STI", 8}, {"361", 1}, {"12XYZ", 3},
                         {"12Ar", 3}};
  for (const auto& c : bad) ExpectRefuses(ParseZodiacPosText, c);
}

TEST(AngleReader, ReadsZodiacPositionsWithEnglishSigns) {
  // Two-letter names work as the German ones do: Sg begins at 240, so "29Sg59:59" is 269 degrees,
  // 59 minutes and 59 seconds.
  const AngleCase good[] = {{"12AR30:15", 12.5041666666667}, {"12Ar30:15", 12.5041666666667},
                            {"0Pi0:0", 330}, {"29Sg59:59", 269 + 59 / 60.0 + 59 / 3600.0}};
  for (const auto& c : good) ExpectReads(ParseZodiacPosTextEn, c);
  // Unlike the German reader, this one refuses the minus itself, at 1. In "12:30:15" the second
  // colon, at 6, is what fails.
  const BadCase bad[] = {{"12Wid30", 3}, {"-12Ar", 1}, {"12:30:15", 6}};
  for (const auto& c : bad) ExpectRefuses(ParseZodiacPosTextEn, c);
}

// Typed minutes and seconds stay below 60 in every kind of angle, time and zone; the
// next midnight "24:00" is a time.
TEST(AngleReader, RefusesTypedMinutesAndSecondsOfSixtyOrMore) {
  using Reader = void (*)(std::string_view, double&, int32_t&);
  struct Case {
    Reader read;
    const char* text;
  };
  // The limit must hold however the parts are written, also in packed digits: 1136000 splits into
  // 113, 60 and 00, and 12360 into 123 and 60. Decimal minutes count too, so 60.5 is refused.
  const Case cases[] = {
      {ParseTimeText, "12:60"},        {ParseTimeText, "12:30:75"},  {ParseTimeText, "12.60"},
      {ParseTimeText, "1260"},         {ParseTimeText, "123075"},    {ParseTimeText, "12:59:60"},
      {ParseNumberText, "0:60.5"},     {ParseLatitudeText, "45N75"}, {ParseLatitudeText, "45\xC2\xB0" "60'N"},
      {ParseLongitudeText, "11O60"},   {ParseLongitudeText, "11E34'60\""},
      {ParseLongitudeText, "1136000"}, {ParseZoneText, "1H60"},      {ParseZoneText, "1HE75"},
      {ParseZodiacPosText, "12Wid60"}, {ParseZodiacPosTextEn, "12Ar30:60"},
      {ParseNumberText, "12,60"},      {ParseNumberText, "12:123.5"}, {ParseNumberText, "12360"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = -999;
    int32_t e = 0;
    c.read(c.text, v, e);
    // The position is left open here; a refusal of whatever number is enough.
    EXPECT_NE(e, 0);
  }
  // In a time the point is a colon, so "0:59.5" means 59 minutes and 5 seconds.
  const AngleCase good[] = {{"24:00", 24}, {"23:59:59", 23 + 59 / 60.0 + 59 / 3600.0}, {"0:59.5", 0 + 59 / 60.0 + 5 / 3600.0}};
  for (const auto& c : good) ExpectReads(ParseTimeText, c);
  // The same text as a plain number has decimal minutes, 59.5/60, which shows that the meaning of
  // the point depends on the reader.
  ExpectReads(ParseNumberText, {"0:59.5", 59.5 / 60});
}

// Files keep the reading that carries them over.
TEST(AngleReader, StoredTextsCarryMinutesAndSecondsOver) {
  double v = 0;
  int32_t e = -1;
  // The fourth argument lifts the limit of sixty: 12 + 60/60 = 13, where the same text without it
  // is an error.
  ParseTimeText("12:60", v, e, kStoredText);
  EXPECT_EQ(e, 0);
  EXPECT_DOUBLE_EQ(v, 13);
  // The 75 seconds become 1 minute and 15 seconds, giving 12:31:15.
  ParseTimeText("12:30:75", v, e, kStoredText);
  EXPECT_EQ(e, 0);
  EXPECT_NEAR(v, 12 + 31 / 60.0 + 15 / 3600.0, kTol);
  ParseLatitudeText("45N75", v, e, kStoredText);
  EXPECT_EQ(e, 0);
  EXPECT_NEAR(v, 46.25, kTol);
  // Packed digits are split first and carried afterwards: 12 and 60 give 13.
  ParseNumberText("1260", v, e, kStoredText);
  EXPECT_EQ(e, 0);
  EXPECT_DOUBLE_EQ(v, 13);
}

TEST(AngleReader, UnknownKindReadsNumbersOnly) {
  double v = 0;
  int32_t e = -1;
  ParseAngleText("12 30", v, 9, e);
  EXPECT_NE(e, 0);  // not even the blank is a separator
  // The split into pairs happens inside a single number, so it needs no separator and still gives
  // 12 + 30/60 for kind 9.
  ParseAngleText("1230", v, 9, e);
  EXPECT_EQ(e, 0);
  EXPECT_DOUBLE_EQ(v, 12.5);
}

struct DateCase {
  const char* text;
  // Years BC are negative and count without a year zero: -1 is 1 BC, a Julian leap year, and -2 is
  // not one.
  int day, month, year;
  uint8_t calendar;
  // In the rows below, gregorianChosen is true just where a two-digit year comes without a
  // calendar letter; a J or G, or a year written in full, makes it false.
  bool twoDigit, gregorianChosen;
};

TEST(DateReader, ReadsDatesWithCalendarAndReports) {
  // Without a letter the date decides the calendar: 4.10.1582 is still Julian, 15.10.1582 is
  // Gregorian. The number of year digits matters: 44 means 1944, while 0044 and 5 are taken
  // literally. The years -5251 and 3200 are the outermost ones accepted.
  const DateCase cases[] = {
      {"1.1.85", 1, 1, 1985, kCalendarGregorian, true, true},
      {"1.1.85J", 1, 1, 1985, kCalendarJulian, true, false},
      {"1.1.85g", 1, 1, 1985, kCalendarGregorian, true, false},
      {"1.1.1985", 1, 1, 1985, kCalendarGregorian, false, false},
      {"1.1.-5", 1, 1, -5, kCalendarJulian, false, false},
      {"010185", 1, 1, 1985, kCalendarGregorian, true, true},
      {"4.10.1582", 4, 10, 1582, kCalendarJulian, false, false},
      {"15.10.1582", 15, 10, 1582, kCalendarGregorian, false, false},
      {"10.10.1582G", 10, 10, 1582, kCalendarGregorian, false, false},
      {"29.2.2024", 29, 2, 2024, kCalendarGregorian, false, false},
      {"29.02.1500", 29, 2, 1500, kCalendarJulian, false, false},   // a Julian leap year
      {"29.2.1900J", 29, 2, 1900, kCalendarJulian, false, false},
      {"29.2.2000", 29, 2, 2000, kCalendarGregorian, false, false},
      {"29.2.-1", 29, 2, -1, kCalendarJulian, false, false},        // 1 BC
      {"30.4.2020", 30, 4, 2020, kCalendarGregorian, false, false},
      {"1.1.-5251", 1, 1, -5251, kCalendarJulian, false, false},
      {"31.12.3200", 31, 12, 3200, kCalendarGregorian, false, false},
      {" 1 / 2 / 2000 ", 1, 2, 2000, kCalendarGregorian, false, false},
      {"\t1. 1.   1", 1, 1, 1, kCalendarJulian, false, false},
      {"1.1.5", 1, 1, 5, kCalendarJulian, false, false},
      {"15.3.44", 15, 3, 1944, kCalendarGregorian, true, true},
      {"15.3.0044", 15, 3, 44, kCalendarJulian, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int d = 0, m = 0, y = 0;
    uint8_t cal = 0;
    int32_t e = -1;
    // Both reports start as the opposite of what is expected, so the reader has to write them in
    // either case.
    bool two = !c.twoDigit, greg = !c.gregorianChosen;
    ParseDateText(c.text, d, m, y, cal, e, two, greg);
    // A failed ASSERT leaves the whole test, so the remaining rows do not run; the checks below
    // would mean little after a failed read.
    ASSERT_EQ(e, 0);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(cal, c.calendar);
    EXPECT_EQ(two, c.twoDigit);
    EXPECT_EQ(greg, c.gregorianChosen);
  }
}

TEST(DateReader, RefusesBadDatesAndYearsOutOfRange) {
  // Error 2 means the year is out of range, 1 covers the other faults. A five-digit year is still
  // read as a year and gives 2 for 99999; six digits are no year and give 1.
  const BadCase cases[] = {{"1.1.3201", 2}, {"1.1.-5252", 2}, {"1.1.99999", 2},
                           {"1.13.2000", 1}, {"1.1.2000x", 1}, {"0.1.2000", 1},
                           {"32.1.2000", 1}, {"", 1}, {"1.1.", 1}, {"1.1.20-00", 1},
                           {"1.1.2000GJ", 1}, {"a.1.2000", 1}, {"1..1.2000", 1},
                           {"1.1.123456", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int d = 0, m = 0, y = 0;
    uint8_t cal = 77;
    int32_t e = 0;
    bool two = false, greg = false;
    ParseDateText(c.text, d, m, y, cal, e, two, greg);
    EXPECT_EQ(e, c.error);
    EXPECT_EQ(cal, 77);  // the calendar is only set on success
  }
}

// A typed day that its month lacks is refused in the date's own calendar; nothing is
// written then.
TEST(DateReader, RefusesTypedDaysTheirMonthLacks) {
  // The calendar decides the leap year: 1700 has no 29 February with G, and 1500 is Julian and
  // leap but still ends at 29. 29.02.1900 fails here, although the same day with a J is read
  // above.
  const char* const cases[] = {"29.02.2023", "31.04.2020", "29.02.1900", "31.2.1999",
                               "29.2.1582",  "29.2.1700G", "29.2.-2",   "31.6.85",
                               "30.2.1500",  "31.11.3200"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    int d = 7, m = 7, y = 7;
    uint8_t cal = 77;
    int32_t e = 0;
    bool two = true, greg = true;
    ParseDateText(text, d, m, y, cal, e, two, greg);
    EXPECT_NE(e, 0);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(cal, 77);
    // The conversion to a Julian day must refuse the same texts and leave its output untouched as
    // well.
    double jd = 123;
    DateTextToJD(text, jd, e);
    EXPECT_NE(e, 0);
    EXPECT_EQ(jd, 123);
  }
}

// Files keep the reading that carries such a day into the next month.
TEST(DateReader, StoredTextsCarryADayIntoTheNextMonth) {
  struct Case {
    const char* text;
    double jd;  // of the date carried over
  };
  // The values end in .5 because a Julian day begins at noon and these dates stand for midnight.
  const Case cases[] = {{"29.02.2023", 2460004.5},   // 1 March 2023
                        {"31.04.2020", 2458970.5},   // 1 May 2020
                        {"29.02.1900", 2415079.5}};  // 1 March 1900
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int d = 0, m = 0, y = 0;
    uint8_t cal = 0;
    int32_t e = -1;
    bool two = false, greg = false;
    ParseDateText(c.text, d, m, y, cal, e, two, greg, kStoredText);
    EXPECT_EQ(e, 0);
    // The parsed day stays as written; the carry appears in the Julian day below. The second
    // character tells "29" from "31".
    EXPECT_EQ(d, c.text[1] == '9' ? 29 : 31);
    double jd = 0;
    DateTextToJD(c.text, jd, e, kStoredText);
    EXPECT_EQ(e, 0);
    EXPECT_DOUBLE_EQ(jd, c.jd);
  }
}

TEST(DateReader, TellsWhatMadeADateFail) {
  struct Case {
    const char* text;
    TDateFault fault;
  };
  // The fault is finer than the error code, which is 1 for a bad day and a bad month alike. Day
  // means outside 1 to 31 in itself, DayOfMonth a day that this month lacks.
  const Case cases[] = {{"1.1.2000", TDateFault::None},  {"32.1.2020", TDateFault::Day},
                        {"0.1.2020", TDateFault::Day},   {"1.13.2000", TDateFault::Month},
                        {"1.0.2000", TDateFault::Month}, {"1.1.3500", TDateFault::Year},
                        {"1.1.-5252", TDateFault::Year}, {"1.1.2000x", TDateFault::Text},
                        {"", TDateFault::Text},          {"1.1.", TDateFault::Text},
                        {"a.1.2000", TDateFault::Text},  {"29.2.2023", TDateFault::DayOfMonth},
                        // A day or month left out is missing text, not a day or month out of range.
                        {".1.2000", TDateFault::Text},   {"1..2000", TDateFault::Text}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTextFault(c.text), c.fault);
  }
}

TEST(DateReader, DateTextGivesJulianDayInItsCalendar) {
  double jd = 0;
  int32_t e = -1;
  DateTextToJD("1.1.2000", jd, e);
  EXPECT_EQ(e, 0);
  EXPECT_DOUBLE_EQ(jd, 2451544.5);
  // February 1999 has 28 days, so day 31 runs three days over, to 3 March.
  DateTextToJD("31.2.1999", jd, e, kStoredText);
  EXPECT_EQ(e, 0);
  EXPECT_DOUBLE_EQ(jd, 2451240.5);  // 3 March 1999
  // The last Julian and the first Gregorian day are neighbours: their day numbers, here and below,
  // differ by exactly 1.
  DateTextToJD("4.10.1582", jd, e);
  EXPECT_DOUBLE_EQ(jd, 2299159.5);
  DateTextToJD("15.10.1582", jd, e);
  EXPECT_DOUBLE_EQ(jd, 2299160.5);
  // Day 0 begins at noon on this date, so its midnight lies half a day earlier, at -0.5.
  DateTextToJD("1.1.-4713", jd, e);
  EXPECT_DOUBLE_EQ(jd, -0.5);
  uint8_t cal = 0;
  bool two = false, greg = false;
  // The G overrides the calendar the date would get by itself: five days before 15.10.1582 gives
  // 2299160.5 - 5.
  DateTextToJDCal("10.10.1582G", jd, cal, e, two, greg);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(cal, kCalendarGregorian);
  EXPECT_DOUBLE_EQ(jd, 2299155.5);
  jd = 123;
  DateTextToJD("1.13.2000", jd, e);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(jd, 123);
}

TEST(LogCodeReader, MapsSizesToTwentyStepsPerDecade) {
  struct Case {
    const char* text;
    uint8_t code;
    bool ok;
  };
  // The code is 20 times the decimal logarithm, rounded: 1300000 gives 122.28 and so 122, and
  // 2147483647 gives 186.6 and so 187. Zero and blank text are accepted and give 255.
  const Case cases[] = {{"1300000", 122, true}, {"", 255, true},  {"  ", 255, true},
                        {"0", 255, true},       {"1", 0, true},   {"10", 20, true},
                        {"2147483647", 187, true}, {"-5", 0, false}, {"abc", 255, false},
                        {"12x", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t code = 0;
    int32_t e = -1;
    StrToLogCode(c.text, code, e);
    EXPECT_EQ(e == 0, c.ok);
    // After a failure the code is compared just where the row expects 255, as for "abc"; the 0 in
    // the other failing rows is a filler.
    if (c.ok || c.code == 255) {
      EXPECT_EQ(code, c.code);
    }
  }
}

TEST(HexReader, ReadsDecimalOrDollarHex) {
  struct Case {
    const char* text;
    int32_t value;
    int32_t error;
  };
  // Decimal input ends at 50331647, which is 0x2FFFFFF, but hex may use all 32 bits, so $FFFFFFFF
  // comes back as -1. Blanks are allowed around the dollar sign. A refused text gives 0 with error
  // 1.
  const Case cases[] = {{"$FF0000", 16711680, 0}, {"123", 123, 0},    {"$fg", 0, 1},
                        {"$FG", 0, 1},            {" $ ff ", 255, 0}, {"$", 0, 1},
                        {"$FFFFFFFF", -1, 0},     {"50331647", 0x2FFFFFF, 0},
                        {"50331648", 0, 1},       {"-1", 0, 1},       {"", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t e = -1;
    EXPECT_EQ(StrToIntOrHex(c.text, e), c.value);
    EXPECT_EQ(e, c.error);
  }
}

}  // namespace
// A text says its sign once: a second one, leading, glued to the degrees or
// trailing, of whatever kind the reader knows, is refused at its own first
// character.
TEST(AngleReader, RefusesASecondSignAtItsPosition) {
  using Reader = void (*)(std::string_view, double&, int32_t&);
  // The position is where the second sign's token begins. In "W1HE" that is 3, because H and E are
  // read together, and in "48N08S" it is 6, the S.
  const struct {
    const char* text;
    Reader parse;
    int32_t error;
  } cases[] = {
      {"-+12", ParseNumberText, 2},          {"- -12", ParseNumberText, 3},        {"+ 12 -", ParseNumberText, 6},
      {"N48S", ParseLatitudeText, 4},        {"-48N", ParseLatitudeText, 4},       {"48N08S", ParseLatitudeText, 6},
      {"S 48 N", ParseLatitudeText, 6},      {"W11O", ParseLongitudeText, 4},      {"11O34W", ParseLongitudeText, 6},
      {"+11W", ParseLongitudeText, 4},       {"1HE30W", ParseZoneText, 6},         {"-1HW", ParseZoneText, 3},
      {"W1HE", ParseZoneText, 3},            {"12WID30STI", ParseZodiacPosText, 8}, {"-12WID30", ParseZodiacPosText, 4},
      {"12AR30TA", ParseZodiacPosTextEn, 7},
  };
  // The braces build a BadCase from each row, so the shared helper can be reused; names from the
  // unnamed namespace above stay visible in the rest of the file.
  for (const auto& c : cases) ExpectRefuses(c.parse, {c.text, c.error});
}
