/*
 * Checks a moment in time that is held in two views: a Julian day, and a civil view of date code,
 * calendar, local hour and zone offset. Setting one view must bring the other into line, with
 * universal time equal to local hour plus zone offset, so zones east of Greenwich are negative.
 * Changes are reported through a notification that belongs to the object and is not copied with
 * its value. The zone list and the clock zone are registered globally, so tests install fakes
 * through scope objects that unregister them at the end. Refused input must leave the stored value
 * as it was.
 */
#include "core/time_value.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <iomanip>
#include <ostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/julian.h"
#include "core/zone_lookup.h"

namespace {

// Noon of 1 January 2000. Julian days begin at noon, so midnights end in .5: 0h of that day is
// kJ2000 - 0.5.
constexpr double kJ2000 = 2451545.0;

// A user zone list in memory.
class FakeZoneList : public CZoneLookup {
public:
    std::map<std::string, double> zones;
    // Records the names passed to the lookup, so a test can prove that the list was not consulted.
    // It is mutable because the lookup is const.
    mutable std::vector<std::string> asked;
    std::optional<double> FindUserZone(const std::string& name) const override {
        asked.push_back(name);
        const auto it = zones.find(name);
        // An unknown name must differ from a known zone whose offset is 0, hence nullopt and not
        // 0.0.
        if (it == zones.end()) return std::nullopt;
        return it->second;
    }
};

class FakeClockZone : public CClockZoneSource {
public:
    // Hours to add to the clock's time to reach universal time, so -1 is a clock one hour ahead.
    double offset = -1.0;
    std::string name = "MEZ";
    double ClockZoneOffset() const override { return offset; }
    std::string ClockZoneName() const override { return name; }
};

// Registers a service for the length of a test.
struct ZoneLookupScope {
    // The list is passed by address, so declare it before the scope; it is then destroyed after
    // the scope has unregistered it. The destructor registers null, not the previous list, so
    // these scopes do not nest.
    explicit ZoneLookupScope(const CZoneLookup* z) { SetZoneLookup(z); }
    ~ZoneLookupScope() { SetZoneLookup(nullptr); }
};
struct ClockZoneScope {
    explicit ClockZoneScope(CClockZoneSource* c) { SetClockZoneSource(c); }
    // Without this reset, SetNowReadsTheSystemClock would meet a leftover fake instead of the
    // default zone it expects.
    ~ClockZoneScope() { SetClockZoneSource(nullptr); }
};

CTime ClearedTime() {
    CTime t;
    t.Clear();
    return t;
}

// The invariant between the two views: the Julian day follows from date code,
// calendar, local hour and zone offset.
double JulianDayOfCivilView(const CTime& t) {
    // The copy takes the recalculation, so the caller's stored Julian day remains available for
    // comparison.
    CTime copy(t);
    copy.SetDateCode(t.GetDateCode());  // forces the civil view to be authoritative
    return copy.GetJulianDay();
}

}  // namespace

TEST(TimeValue, ClearedTimeIsFirstJanuary1900AtZeroUT) {
    CEphTime t;
    // Gives Clear a different moment and zone name to wipe out.
    t.SetJulianDay(kJ2000);
    t.SetZoneName("MEZ");
    t.Clear();
    EXPECT_DOUBLE_EQ(t.GetJulianDay(), 2415020.5);
    EXPECT_EQ(t.GetDateCode(), 19000101);
    EXPECT_EQ(t.GetDateText(4), " 1. 1.1900");
    // Calendar 0 is neither Julian (1) nor Gregorian (2), but the date is still read as Gregorian:
    // 2415020.5 is 1 January 1900 in that calendar.
    EXPECT_EQ(t.GetCalendar(), 0);
    EXPECT_EQ(t.GetZoneName(), "");
    EXPECT_DOUBLE_EQ(t.GetZoneOffset(), 0.0);
    EXPECT_DOUBLE_EQ(t.GetLocalHour(), 0.0);
    EXPECT_FALSE(t.GetTimeUnknown());
    EXPECT_EQ(t.GetDay(), 1);
    EXPECT_EQ(t.GetMonth(), 1);
    EXPECT_EQ(t.GetYear(), 1900);
}

// Input is the Julian day, zone and calendar; localHour and dateCode are the expected view. For
// kJ2000 with zone 13, 12h UT minus 13 is -1h, which is 23h on the day before, so the code is
// 19991231.
struct JulianDayCase {
    double jd;
    double zone;
    std::uint8_t calendar;
    double localHour;
    std::int32_t dateCode;
};

void PrintTo(const JulianDayCase& c, std::ostream* os) {
    *os << "JD " << std::setprecision(12) << c.jd << " zone " << c.zone << " calendar " << int(c.calendar);
}

class SetJulianDayCases : public ::testing::TestWithParam<JulianDayCase> {};

TEST_P(SetJulianDayCases, GivesLocalDateAndHourInTheZone) {
    const JulianDayCase& c = GetParam();
    CTime t = ClearedTime();
    // Zone and calendar come before the Julian day because the local date and hour are derived
    // from them. Setting the zone afterwards would keep the local hour and move the moment.
    t.SetZoneOffset(c.zone);
    t.SetCalendar(c.calendar);
    t.SetJulianDay(c.jd);
    // A double near 2.45 million resolves about 4.7e-10 days, or 1.1e-8 hours, so the hour cannot
    // be expected to match exactly.
    EXPECT_NEAR(t.GetLocalHour(), c.localHour, 1e-7);
    EXPECT_EQ(t.GetDateCode(), c.dateCode);
    EXPECT_DOUBLE_EQ(t.GetJulianDay(), c.jd);
    EXPECT_NEAR(JulianDayOfCivilView(t), c.jd, 1e-8);
    EXPECT_GE(t.GetLocalHour(), 0.0);
    // 24.0 itself is not allowed. With zone -12, noon UT becomes 12 + 12 = 24, which must appear
    // as 0h with the date moved on to 2 January.
    EXPECT_LT(t.GetLocalHour(), 24.0);
}

// The negative day shows why rounding must go downwards: the midnight before -1000.25 is -1000.5,
// and the remaining quarter day is 6h. The two cases around 1721423.5 show 1 January of year 1
// directly following 31 December of year -1.
INSTANTIATE_TEST_SUITE_P(
    TimeValue, SetJulianDayCases,
    ::testing::Values(
        // noon UT of 1 January 2000, seen in zones east and west of Greenwich
        JulianDayCase{kJ2000, -1.0, 2, 13.0, 20000101},
        JulianDayCase{kJ2000, 13.0, 2, 23.0, 19991231},
        JulianDayCase{kJ2000, 0.0, 2, 12.0, 20000101},
        JulianDayCase{kJ2000, -2.0, 0, 14.0, 20000101},
        // local midnight east of Greenwich is 0h of the next day, not 24h of this one
        JulianDayCase{kJ2000, -12.0, 2, 0.0, 20000102},
        JulianDayCase{kJ2000 + 0.5, 5.0, 2, 19.0, 20000101},
        // the calendar reform: consecutive days in the two calendars
        JulianDayCase{2299160.5, 0.0, 2, 0.0, 15821015},
        JulianDayCase{2299159.5, 0.0, 1, 0.0, 15821004},
        // the Julian calendar before the reform, and the years before 1
        JulianDayCase{1721423.5, 0.0, 1, 0.0, 10101},
        JulianDayCase{1721422.5, 0.0, 1, 0.0, -11231},
        JulianDayCase{1705426.0, 0.0, 1, 12.0, -440315},
        // before the start of the Julian day count
        JulianDayCase{-1000.25, 0.0, 1, 6.0, -47160406}));

TEST(TimeValue, CivilViewGivesTheJulianDay) {
    struct Case {
        int day, month, year;
        std::uint8_t calendar;
        double hour, zone, jd;
    };
    const Case cases[] = {
        {1, 1, 2000, 2, 13.0, -1.0, kJ2000},
        {31, 12, 1999, 2, 23.0, 13.0, kJ2000},
        {4, 10, 1582, 1, 0.0, 0.0, 2299159.5},
        {15, 10, 1582, 2, 0.0, 0.0, 2299160.5},
        {1, 1, 1, 1, 0.0, 0.0, 1721423.5},
        {31, 12, -1, 1, 0.0, 0.0, 1721422.5},
        {1, 1, -4713, 1, 12.0, 0.0, 0.0},
    };
    // The Julian day is read after the four civil parts are set, so it must reflect them together.
    // The calendar is set after the date and reinterprets it without changing its digits: 4
    // October 1582 is 2299159.5 as a Julian date, but would be 2299149.5 as a Gregorian one.
    for (const Case& c : cases) {
        CTime t = ClearedTime();
        t.SetDate(c.day, c.month, c.year);
        t.SetCalendar(c.calendar);
        t.SetLocalHour(c.hour);
        t.SetZoneOffset(c.zone);
        EXPECT_DOUBLE_EQ(t.GetJulianDay(), c.jd) << c.day << "." << c.month << "." << c.year;
    }
}

// The code is year * 10000 + month * 100 + day, built from the year without its sign and then
// negated as a whole: 44 * 10000 + 315 becomes -440315. Decoding has to remove the sign before
// splitting off day and month.
TEST(TimeValue, DateCodesOfYearsBeforeOneAreNegated) {
    EXPECT_EQ(MakeDateCode(15, 3, -44), -440315);
    const TCivilDate d = DecodeDateCode(-440315);
    EXPECT_EQ(d.Day, 15);
    EXPECT_EQ(d.Month, 3);
    EXPECT_EQ(d.Year, -44);

    CTime t = ClearedTime();
    t.SetDate(15, 3, -44);
    EXPECT_EQ(t.GetDateCode(), -440315);
}

TEST(TimeValue, LocalDateNeverHasYearZero) {
    // Step day by day across the turn from -1 to 1 in the Julian calendar.
    CTime t = ClearedTime();
    t.SetCalendar(1);
    t.SetDate(30, 12, -1);
    // Four dates are checked and four steps taken: 30 and 31 December -1, 1 and 2 January 1. The
    // last step ends on 3 January, code 10103.
    for (int i = 0; i < 4; ++i) {
        const int year = t.GetYear();
        EXPECT_NE(year, 0);
        EXPECT_EQ(DecodeDateCode(t.GetDateCode()).Year, year);
        t.SetJulianDay(t.GetJulianDay() + 1.0);
    }
    EXPECT_EQ(t.GetDateCode(), 10103);
    EXPECT_EQ(t.GetYear(), 1);
}

TEST(TimeValue, DayAndHourOfVeryEarlyDatesStayOnTheirDay) {
    CTime t = ClearedTime();
    t.SetCalendar(1);
    t.SetDate(1, 3, -5000);
    t.SetLocalHour(6.0);
    const double jd = t.GetJulianDay();
    ASSERT_LT(jd, 0.0);
    EXPECT_EQ(t.GetDay(), 1);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetYear(), -5000);
    EXPECT_NEAR(t.GetUTHour(), 6.0, 1e-6);
    // 6h is a quarter day, so 0h lies 0.25 earlier. This also holds for a negative Julian day,
    // where cutting off the fraction would round towards zero and land on the wrong day.
    EXPECT_DOUBLE_EQ(t.GetJulianDay0h(), jd - 0.25);
}

TEST(TimeValue, DayParts) {
    CTime t = ClearedTime();
    t.SetZoneOffset(-2.0);
    t.SetJulianDay(kJ2000 + 0.5 - 1.0 / 24.0);  // 23h UT on 1 January, 1h local on 2 January
    EXPECT_DOUBLE_EQ(t.GetJulianDay0h(), kJ2000 - 0.5);
    EXPECT_NEAR(t.GetUTHour(), 23.0, 1e-7);
    // This is 0h of the local date, 2 January, counted without the zone. The UT day above is still
    // 1 January, so the two values differ by a whole day.
    EXPECT_DOUBLE_EQ(t.GetLocalDayJulianDay(), kJ2000 + 0.5);
    EXPECT_EQ(t.GetDay(), 2);

    // 6h UT on 1 January is 8h local, so the local date goes back from the 2nd to the 1st.
    t.SetUTHour(6.0);  // stays on the UT day
    EXPECT_NEAR(t.GetJulianDay(), kJ2000 - 0.25, 1e-9);
    EXPECT_NEAR(t.GetLocalHour(), 8.0, 1e-7);
    EXPECT_EQ(t.GetDateCode(), 20000101);

    // kJ2000 + 9.5 is 0h on 11 January; adding the kept 6h, a quarter day, gives 9.75.
    t.SetJulianDay0h(kJ2000 + 9.5);  // keeps the UT hour
    EXPECT_NEAR(t.GetJulianDay(), kJ2000 + 9.75, 1e-9);
    EXPECT_EQ(t.GetDateCode(), 20000111);
}

TEST(TimeValue, KeepLocalLetsTheZoneAbsorbTheDifference) {
    CTime t = ClearedTime();
    t.SetDate(1, 1, 2000);
    t.SetLocalHour(13.0);
    // Date and hour stay as typed and the offset is solved for: 12h UT minus 13h local gives -1.
    // The calendar, 0 until now, is settled in the same call.
    t.SetJulianDayKeepLocal(kJ2000);
    EXPECT_NEAR(t.GetZoneOffset(), -1.0, 1e-7);
    EXPECT_EQ(t.GetCalendar(), 2);
    EXPECT_EQ(t.GetDateCode(), 20000101);
    EXPECT_DOUBLE_EQ(t.GetJulianDay(), kJ2000);

    // A stored date that only fits in the Julian calendar.
    CTime old = ClearedTime();
    old.SetDate(1, 1, 1500);
    old.SetLocalHour(0.0);
    const double jd = 2268932.5 + 1.0 / 24.0;  // 1 January 1500 (Julian), 1h UT
    // The calendar is found by which reading gives a plausible zone. Read as Julian, the date
    // leaves an offset of 1 hour; read as Gregorian it would lie nine days earlier and need 217
    // hours.
    old.SetJulianDayKeepLocal(jd);
    EXPECT_EQ(old.GetCalendar(), 1);
    EXPECT_NEAR(old.GetZoneOffset(), 1.0, 1e-7);
    EXPECT_EQ(old.GetDateCode(), 15000101);
    EXPECT_DOUBLE_EQ(old.GetJulianDay(), jd);
}

TEST(TimeValue, UniversalTimeAndChosenCalendar) {
    CTime t = ClearedTime();
    t.SetZoneName("MEZ");
    t.SetZoneOffset(-1.0);
    // Replaces name and offset together, so the "MEZ" and -1 set above must not survive.
    t.SetUniversalTime(kJ2000 + 0.25);
    EXPECT_EQ(t.GetZoneName(), "GMT");
    EXPECT_DOUBLE_EQ(t.GetZoneOffset(), 0.0);
    EXPECT_EQ(t.GetCalendar(), 2);
    EXPECT_EQ(t.GetDateCode(), 20000101);
    EXPECT_NEAR(t.GetLocalHour(), 18.0, 1e-7);
    EXPECT_DOUBLE_EQ(t.GetJulianDay(), kJ2000 + 0.25);

    t.SetUniversalTime(2299159.5);
    // Decides by the Julian day. 2299159.5 is the last day of the Julian calendar, 4 October 1582,
    // and the next day is 15 October in the Gregorian one.
    t.ChooseCalendar();
    EXPECT_EQ(t.GetCalendar(), 1);
    EXPECT_EQ(t.GetDateCode(), 15821004);
    t.SetUniversalTime(2299160.5);
    t.ChooseCalendar();
    EXPECT_EQ(t.GetCalendar(), 2);
    EXPECT_EQ(t.GetDateCode(), 15821015);
}

// Layouts 5 and 6 drop the padding that 1 to 4 and 7 put before day and month. Two-digit years are
// filled with zeros ("05"), four-place years with blanks ("   5"). Layout numbers without a
// definition, here 0 and 9, give the day alone.
TEST(TimeValue, DateTextLayouts) {
    struct Case {
        std::int32_t code;
        int layout;
        const char* text;
    };
    const Case cases[] = {
        {20000101, 1, " 1 1"},       {20000101, 2, " 1. 1"},     {20000101, 3, " 1. 1.00"},
        {20000101, 4, " 1. 1.2000"}, {20000101, 5, "1.1.00"},    {20000101, 6, "1.1.2000"},
        {20000101, 7, " 1. 1."},     {20000101, 0, " 1"},        {20000101, 9, " 1"},
        {19851231, 4, "31.12.1985"}, {50101, 3, " 1. 1.05"},     {50101, 4, " 1. 1.   5"},
        {440315, 5, "15.3.44"},      {-440315, 6, "15.3.-44"},   {-440315, 4, "15. 3. -44"},
    };
    for (const Case& c : cases) {
        CTime t = ClearedTime();
        t.SetDateCode(c.code);
        EXPECT_EQ(t.GetDateText(c.layout), c.text) << c.code << " layout " << c.layout;
    }
}

TEST(TimeValue, CalendarText) {
    CTime t = ClearedTime();
    EXPECT_EQ(t.GetCalendarText(), "");
    t.SetCalendar(1);
    EXPECT_EQ(t.GetCalendarText(), "jul.");
    t.SetCalendar(2);
    EXPECT_EQ(t.GetCalendarText(), "greg.");
}

// Reading a date text depends on the date already stored, so a case holds the stored code and
// calendar beside the text, followed by the expected code and calendar.
struct DateTextCase {
    std::int32_t storedCode;
    std::uint8_t storedCalendar;
    const char* text;
    std::int32_t code;
    std::uint8_t calendar;
};

void PrintTo(const DateTextCase& c, std::ostream* os) {
    *os << "\"" << c.text << "\" on " << c.storedCode;
}

class TwoDigitYearCases : public ::testing::TestWithParam<DateTextCase> {};

// A two-digit year means 19xx, unless the text names the very first-century date that is stored.
// With 440315 stored, "15.3.44" stays in year 44; with 440316 stored, the same text becomes
// 19440315. Without the exception, confirming a displayed date unchanged would move it by 1900
// years.
TEST_P(TwoDigitYearCases, SetDateTextKeepsFirstCenturyDatesTypedBack) {
    const DateTextCase& c = GetParam();
    CTime t = ClearedTime();
    t.SetDateCode(c.storedCode);
    t.SetCalendar(c.storedCalendar);
    ASSERT_TRUE(t.SetDateText(c.text));
    EXPECT_EQ(t.GetDateCode(), c.code);
    EXPECT_EQ(t.GetCalendar(), c.calendar);
}

// A one-digit or negative year is taken as it stands, so "1.1.5" is year 5. Without a letter, the
// calendar follows the reform: 4 October 1582 is Julian and 15 October Gregorian. A trailing J or
// G overrides that, which lets 10.10.1582G through.
INSTANTIATE_TEST_SUITE_P(
    TimeValue, TwoDigitYearCases,
    ::testing::Values(
        // the first century, shown with two digits and typed back
        DateTextCase{440315, 1, "15.3.44", 440315, 1},
        DateTextCase{440315, 1, "15. 3.44", 440315, 1},
        DateTextCase{50101, 1, "1.1.05", 50101, 1},
        DateTextCase{440315, 1, "15.3.44J", 440315, 1},
        // two digits on another date mean the 20th century
        DateTextCase{19991231, 2, "15.3.44", 19440315, 2},
        DateTextCase{440316, 1, "15.3.44", 19440315, 2},
        DateTextCase{19991231, 2, "1.1.85", 19850101, 2},
        // four digits, calendar letters and the reform
        DateTextCase{440315, 1, "15.3.1944", 19440315, 2},
        DateTextCase{20000101, 2, "15.3.44G", 19440315, 2},
        DateTextCase{20000101, 2, "4.10.1582", 15821004, 1},
        DateTextCase{20000101, 2, "15.10.1582", 15821015, 2},
        DateTextCase{20000101, 2, "10.10.1582G", 15821010, 2},
        DateTextCase{20000101, 2, "15.3.-44", -440315, 1},
        DateTextCase{20000101, 2, "1.1.5", 50101, 1}));

TEST(TimeValue, UnreadableDateTextChangesNothing) {
    // A month out of range, a trailing letter, a year that is too large, empty text and text
    // without digits. A reader that stored the parts as it went would leave a half-changed date
    // behind.
    for (const char* text : {"1.13.2000", "1.1.2000x", "1.1.3201", "", "abc"}) {
        CTime t = ClearedTime();
        t.SetDate(2, 3, 1990);
        t.SetCalendar(2);
        const double jd = t.GetJulianDay();
        int notified = 0;
        t.SetChangeNotification([&] { ++notified; });
        EXPECT_FALSE(t.SetDateText(text)) << text;
        EXPECT_EQ(t.GetDateCode(), 19900302);
        EXPECT_EQ(t.GetCalendar(), 2);
        EXPECT_DOUBLE_EQ(t.GetJulianDay(), jd);
    }
}

TEST(TimeValue, DateTextMovesTheJulianDay) {
    CTime t = ClearedTime();
    t.SetLocalHour(12.0);
    t.SetZoneOffset(-1.0);
    ASSERT_TRUE(t.SetDateText("1.1.2000"));
    // The text replaces the date but keeps hour and zone: 12h local at offset -1 is 11h UT, one
    // hour before kJ2000.
    EXPECT_DOUBLE_EQ(t.GetJulianDay(), kJ2000 - 1.0 / 24.0);
}

TEST(TimeValue, TimeTexts) {
    CTime t = ClearedTime();
    // A star stands for an unknown time. Noon is stored so that calculations have an hour, and the
    // mark makes the text come back as a star, not as 12:00.
    EXPECT_TRUE(t.SetTimeText("*"));
    EXPECT_DOUBLE_EQ(t.GetLocalHour(), 12.0);
    EXPECT_TRUE(t.GetTimeUnknown());
    EXPECT_EQ(t.GetTimeText(2), "*");

    // The point separates hours from minutes, so 12.30 is 12.5 hours and not 12.3. A readable time
    // also removes the unknown mark.
    EXPECT_TRUE(t.SetTimeText("12.30"));
    EXPECT_FALSE(t.GetTimeUnknown());
    EXPECT_DOUBLE_EQ(t.GetLocalHour(), 12.5);
    EXPECT_EQ(t.GetTimeText(2), "12:30:00");
    EXPECT_EQ(t.GetTimeText(1), "12:30");

    EXPECT_TRUE(t.SetTimeText("9:05:07"));
    EXPECT_EQ(t.GetTimeText(2), " 9:05:07");

    // A failed reading leaves value and unknown mark alone.
    t.SetTimeText("*");
    EXPECT_FALSE(t.SetTimeText("24.01"));
    EXPECT_FALSE(t.SetTimeText("abc"));
    EXPECT_DOUBLE_EQ(t.GetLocalHour(), 12.0);
    EXPECT_TRUE(t.GetTimeUnknown());
}

// The mark is derived from two conditions together, noon and a local mean time zone.
// UpdateTimeUnknown also takes it away again when either one fails, as the two later steps show.
TEST(TimeValue, TimeUnknownFollowsNoonInLocalMeanTime) {
    CTime t = ClearedTime();
    t.SetLocalHour(12.0);
    t.SetZoneName("LMT");
    t.UpdateTimeUnknown();
    EXPECT_TRUE(t.GetTimeUnknown());
    t.SetZoneName("MEZ");
    t.UpdateTimeUnknown();
    EXPECT_FALSE(t.GetTimeUnknown());
    t.SetZoneName("LMT");
    t.SetLocalHour(12.5);
    t.UpdateTimeUnknown();
    EXPECT_FALSE(t.GetTimeUnknown());
}

TEST(TimeValue, LocalMeanTimeZonesTakeTheOffsetOfTheLongitude) {
    for (const char* name : {"MOZ", "LT", "LMT"}) {
        CTime t = ClearedTime();
        t.SetLMTLongitude(11.5);
        // The longitude is stored now but has no effect until the zone name asks for local mean
        // time.
        EXPECT_DOUBLE_EQ(t.GetZoneOffset(), 0.0);  // not a local-mean-time zone yet
        t.SetZoneName(name);
        EXPECT_TRUE(t.IsLocalMeanTime());
        // Fifteen degrees make one hour and east is negative: -11.5 / 15 = -0.7667. Once the zone
        // is a local mean time, a new longitude changes the offset at once, so -15 gives +1.
        EXPECT_NEAR(t.GetZoneOffset(), -0.766666666, 1e-8) << name;
        t.SetLMTLongitude(-15.0);
        EXPECT_DOUBLE_EQ(t.GetZoneOffset(), 1.0);
    }
    CTime t = ClearedTime();
    t.SetZoneOffset(-1.0);
    t.SetZoneName("MEZ");
    t.SetLMTLongitude(30.0);
    EXPECT_FALSE(t.IsLocalMeanTime());
    EXPECT_DOUBLE_EQ(t.GetZoneOffset(), -1.0);
}

TEST(TimeValue, ZoneByName) {
    FakeZoneList list;
    list.zones = {{"EST", 5.0}, {"MES", -2.0}};
    ZoneLookupScope scope(&list);

    // The answer is 2 for local mean time, 1 for another known zone and 0 for an unknown name,
    // which leaves name and offset alone. Longitude 7.5 gives local mean time the offset -7.5 / 15
    // = -0.5.
    struct Case {
        const char* text;
        int answer;
        const char* name;
        double offset;
    };
    const Case cases[] = {
        {"lmt", 2, "LMT", -0.5},  {"moz", 2, "MOZ", -0.5}, {"gmt", 1, "GMT", 0.0},
        {"Est", 1, "EST", 5.0},   {"MES", 1, "MES", -2.0}, {"XYZ", 0, "MEZ", -1.0},
        {"", 0, "MEZ", -1.0},
    };
    for (const Case& c : cases) {
        CTime t = ClearedTime();
        t.SetZoneName("MEZ");
        t.SetZoneOffset(-1.0);
        t.SetLMTLongitude(7.5);
        EXPECT_EQ(t.SetZoneByName(c.text), c.answer) << c.text;
        EXPECT_EQ(t.GetZoneName(), c.name) << c.text;
        EXPECT_DOUBLE_EQ(t.GetZoneOffset(), c.offset) << c.text;
    }
    // The built-in names lmt, moz and gmt are settled without asking the list. Other names reach
    // it in capitals, so "Est" is looked up as "EST".
    EXPECT_EQ(list.asked, (std::vector<std::string>{"EST", "MES", "XYZ", ""}));
}

TEST(TimeValue, ZoneByNameOfTheStoredNameChangesNothing) {
    FakeZoneList list;
    ZoneLookupScope scope(&list);
    CTime t = ClearedTime();
    t.SetZoneName("ABC");
    t.SetZoneOffset(3.0);
    // The list is empty, so a lookup would answer 0. The answer 1 shows that a name equal to the
    // stored one is accepted before any lookup.
    EXPECT_EQ(t.SetZoneByName("ABC"), 1);
    EXPECT_DOUBLE_EQ(t.GetZoneOffset(), 3.0);
    EXPECT_TRUE(list.asked.empty());

    t.SetLMTLongitude(15.0);
    t.SetZoneName("LT");
    // The longitude of 15 would give -1. Naming the same zone again must not overwrite an offset
    // that was entered by hand.
    t.SetZoneOffset(4.0);  // set by hand after the name
    EXPECT_EQ(t.SetZoneByName("LT"), 2);
    EXPECT_DOUBLE_EQ(t.GetZoneOffset(), 4.0);
}

TEST(TimeValue, ZoneByNameWithoutAZoneListKnowsOnlyItsOwnNames) {
    CTime t = ClearedTime();
    EXPECT_EQ(t.SetZoneByName("EST"), 0);
    EXPECT_EQ(t.GetZoneName(), "");
    EXPECT_EQ(t.SetZoneByName("GMT"), 1);
}

TEST(TimeValue, SettersNotifyAndSameValuesDoNot) {
    CTime t = ClearedTime();
    int notified = 0;
    t.SetChangeNotification([&] { ++notified; });

    t.SetJulianDay(kJ2000);
    // At least one call is required, not exactly one, because a setter may report more than once
    // while it works.
    EXPECT_GE(notified, 1);
    notified = 0;
    t.SetJulianDay(kJ2000);
    // Writing back a value just read must count as no change, even though it passes through a
    // conversion to hours or days.
    t.SetUTHour(t.GetUTHour());
    t.SetJulianDay0h(t.GetJulianDay0h());
    EXPECT_EQ(notified, 0);

    struct Setter {
        const char* name;
        std::function<void(CTime&)> run;
    };
    // The setters run in turn on the same object, so each starts from what the one before left.
    // When adding or reordering entries, keep the new value different from the current one.
    const Setter notifying[] = {
        {"SetDateCode", [](CTime& x) { x.SetDateCode(20010101); }},
        {"SetDate", [](CTime& x) { x.SetDate(2, 1, 2001); }},
        {"SetLocalHour", [](CTime& x) { x.SetLocalHour(3.0); }},
        {"SetZoneOffset", [](CTime& x) { x.SetZoneOffset(-1.0); }},
        {"SetUTHour", [](CTime& x) { x.SetUTHour(5.0); }},
        {"SetJulianDay0h", [](CTime& x) { x.SetJulianDay0h(kJ2000 + 10.5); }},
        {"SetJulianDayKeepLocal", [](CTime& x) { x.SetJulianDayKeepLocal(kJ2000 + 0.1); }},
        {"SetUniversalTime", [](CTime& x) { x.SetUniversalTime(kJ2000 + 0.2); }},
        {"SetDateText", [](CTime& x) { x.SetDateText("3.4.1999"); }},
        {"SetTimeText", [](CTime& x) { x.SetTimeText("10:00"); }},
        {"SetZoneName LMT", [](CTime& x) { x.SetZoneName("LMT"); }},
        {"SetFromSiderealTime", [](CTime& x) { x.SetFromSiderealTime(0.0, 100.0); }},
    };
    for (const Setter& s : notifying) {
        notified = 0;
        s.run(t);
        EXPECT_GE(notified, 1) << s.name;
    }

    // Order matters here too. The previous list left the zone at LMT, where a new longitude
    // changes the offset; naming it "MEZ" first makes the longitude a stored value only.
    const Setter silent[] = {
        {"SetCalendar", [](CTime& x) { x.SetCalendar(1); }},
        {"SetZoneName", [](CTime& x) { x.SetZoneName("MEZ"); }},
        {"SetLMTLongitude", [](CTime& x) { x.SetLMTLongitude(10.0); }},
        {"Clear", [](CTime& x) { x.Clear(); }},
        {"Assign", [](CTime& x) { x.Assign(ClearedTime()); }},
        {"ChooseCalendar", [](CTime& x) { x.ChooseCalendar(); }},
    };
    for (const Setter& s : silent) {
        notified = 0;
        s.run(t);
        EXPECT_EQ(notified, 0) << s.name;
    }
    // The notification belongs to the object, not to its value, so Clear and Assign must leave it
    // connected.
    EXPECT_TRUE(t.HasChangeNotification());
}

TEST(TimeValue, ReceiverReadingDuringNotificationSeesTheFinishedValue) {
    // Owners may read the time from their handler; every read must give the
    // new moment, never a half-set one, and reading must not disturb it.
    CTime t = ClearedTime();
    t.SetZoneOffset(-1.0);
    std::vector<double> seen;
    std::vector<std::int32_t> codes;
    t.SetChangeNotification([&] {
        seen.push_back(t.GetJulianDay());
        codes.push_back(t.GetDateCode());
    });
    // 123 days after 1 January is 3 May, and .456789 past noon is about 22.96h UT, or 23.96h in
    // this zone. So close to midnight, a mistake in the zone or the fraction would show in the
    // date code.
    const double target = kJ2000 + 123.456789;
    t.SetJulianDay(target);
    ASSERT_FALSE(seen.empty());
    for (double v : seen) EXPECT_DOUBLE_EQ(v, target);
    for (std::int32_t c : codes) EXPECT_EQ(c, 20000503);
    EXPECT_DOUBLE_EQ(t.GetJulianDay(), target);

    seen.clear();
    t.SetUTHour(3.0);
    ASSERT_FALSE(seen.empty());
    // The UT day of the target starts at kJ2000 + 122.5, and 3h are counted from there.
    for (double v : seen) EXPECT_NEAR(v, kJ2000 + 122.5 + 3.0 / 24.0, 1e-9);
}

TEST(TimeValue, CopiesDoNotReportToTheSourceOwner) {
    CTime source = ClearedTime();
    int sourceNotified = 0;
    source.SetChangeNotification([&] { ++sourceNotified; });
    source.SetJulianDay(kJ2000);
    source.SetZoneName("MEZ");
    source.SetTimeUnknown(true);
    sourceNotified = 0;

    CEphTime target;
    int targetNotified = 0;
    target.SetChangeNotification([&] { ++targetNotified; });
    target.Assign(source);
    EXPECT_EQ(targetNotified, 0);
    // Assign takes over value, zone name and unknown mark but keeps the target's own receiver. A
    // copy made by the constructor has no receiver, so changing either one cannot reach the
    // source's owner.
    EXPECT_TRUE(target.HasChangeNotification());
    EXPECT_DOUBLE_EQ(target.GetJulianDay(), kJ2000);
    EXPECT_EQ(target.GetZoneName(), "MEZ");
    EXPECT_TRUE(target.GetTimeUnknown());
    EXPECT_EQ(target.GetDateCode(), source.GetDateCode());

    CTime copy(source);
    EXPECT_FALSE(copy.HasChangeNotification());
    copy.SetJulianDay(kJ2000 + 1.0);
    target.SetJulianDay(kJ2000 + 2.0);
    EXPECT_EQ(sourceNotified, 0);
}

TEST(TimeValue, PresentMomentIsTheTrueMomentShownInTheClockZone) {
    // One moment, 1 January 2000 12:30:15.5 UT, read from machines that run in
    // other zones: the time is the same moment, shown as a clock in the
    // settings' zone ("MEZ", -1 h) shows it.
    FakeClockZone clock;
    clock.offset = -1.0;
    clock.name = "MEZ";
    ClockZoneScope scope(&clock);

    const struct {
        const char* machine;
        QTime wallClock;
        int offsetSeconds;
    } readings[] = {
        {"UTC", QTime(12, 30, 15, 500), 0},
        {"New York", QTime(7, 30, 15, 500), -5 * 3600},
        {"Berlin", QTime(13, 30, 15, 500), 3600},
        {"Tokio", QTime(21, 30, 15, 500), 9 * 3600},
    };
    for (const auto& r : readings) {
        const QDateTime now(QDate(2000, 1, 1), r.wallClock, Qt::OffsetFromUTC, r.offsetSeconds);
        CTime t = ClearedTime();
        // Marks the time as unknown first, so the later check proves that taking the present time
        // removes the mark.
        t.SetTimeText("*");
        t.SetTodayFrom(now);
        t.SetTimeNowFrom(now);
        EXPECT_EQ(t.GetDateCode(), 20000101) << r.machine;
        EXPECT_EQ(t.GetCalendar(), 2) << r.machine;
        EXPECT_FALSE(t.GetTimeUnknown()) << r.machine;
        EXPECT_NEAR(t.GetLocalHour(), 13.5 + 15.5 / 3600.0, 1e-9) << r.machine;
        EXPECT_DOUBLE_EQ(t.GetZoneOffset(), -1.0) << r.machine;
        EXPECT_EQ(t.GetZoneName(), "MEZ") << r.machine;
        EXPECT_NEAR(t.GetJulianDay(), kJ2000 + (0.5 + 15.5 / 3600.0) / 24.0, 1e-9) << r.machine;
        EXPECT_NEAR(t.DaysSinceDateTime(now), 0.0, 1e-9) << r.machine;
        // The result is this moment minus the given one, so a reading one hour earlier gives +1/24
        // day.
        EXPECT_NEAR(t.DaysSinceDateTime(now.addSecs(-3600)), 1.0 / 24.0, 1e-9) << r.machine;
    }
}

TEST(TimeValue, PresentDateIsTheDateInTheClockZone) {
    // Shortly before midnight UT it is already the next day on a clock two
    // hours east, and still the day before on one five hours west.
    const QDateTime now(QDate(2024, 6, 30), QTime(23, 15), Qt::UTC);
    // Local hour is UT minus offset: 23.25 + 2 = 25.25 becomes 1.25h on 1 July, while 23.25 - 5 =
    // 18.25h stays on 30 June.
    const struct {
        double offset;
        std::int32_t dateCode;
        double hour;
    } cases[] = {{-2.0, 20240701, 1.25}, {0.0, 20240630, 23.25}, {5.0, 20240630, 18.25}};
    for (const auto& c : cases) {
        FakeClockZone clock;
        clock.offset = c.offset;
        clock.name = "Z";
        // Declared after the clock, so on each pass it unregisters the fake before the fake is
        // destroyed.
        ClockZoneScope scope(&clock);
        CTime t = ClearedTime();
        t.SetTodayFrom(now);
        t.SetTimeNowFrom(now.toOffsetFromUtc(-3 * 3600));  // the machine's zone does not matter
        EXPECT_EQ(t.GetDateCode(), c.dateCode) << c.offset;
        EXPECT_NEAR(t.GetLocalHour(), c.hour, 1e-9) << c.offset;
        EXPECT_NEAR(t.DaysSinceDateTime(now), 0.0, 1e-9) << c.offset;
    }
}

TEST(TimeValue, SetNowReadsTheSystemClock) {
    CTime t = ClearedTime();
    t.SetNow();
    // The default clock zone of the settings ("MES", -2 hours).
    EXPECT_EQ(t.GetZoneName(), "MES");
    EXPECT_DOUBLE_EQ(t.GetZoneOffset(), -2.0);
    // The clock runs on between SetNow and this reading, so a minute of difference is allowed, and
    // two seconds in the stricter check below.
    EXPECT_NEAR(t.DaysSinceDateTime(QDateTime::currentDateTime()), 0.0, 1.0 / 1440.0);
    // The true moment, whatever zone the machine runs in.
    const double unixNow = 2440587.5 + static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
    EXPECT_NEAR(t.GetJulianDay(), unixNow, 2.0 / 86400.0);
}

TEST(TimeValue, AstronomyOfTheMoment) {
    CTime t = ClearedTime();
    t.SetUniversalTime(kJ2000);
    EXPECT_DOUBLE_EQ(t.GetCenturies(), 0.0);
    EXPECT_NEAR(t.GetObliquity(), 23.43929111, 1e-9);
    // Delta T is returned in hours, while the figures here are seconds, hence the division by
    // 3600.
    EXPECT_DOUBLE_EQ(t.GetDeltaT(), 71.28 / 3600.0);
    // Greenwich mean sidereal time at J2000 is 280.4606 degrees.
    EXPECT_NEAR(t.LocalSiderealTime(0.0), 280.4606, 0.002);
    // Eastern longitude is added in degrees: 280.4606 + 11.5 = 291.9606.
    EXPECT_NEAR(t.LocalSiderealTime(11.5), 291.9606, 0.002);

    t.SetUniversalTime(kJ2000 + 36525.0);
    // 36525 days are one century, so the powers of the time are 1 and the coefficients simply add
    // up.
    EXPECT_NEAR(t.GetDeltaT(), (71.28 + 92.23 - 160.22 - 516.52 - 339.84) / 3600.0, 1e-12);
}

TEST(TimeValue, SiderealTimeSetsTheHourOfTheSameDay) {
    for (double target : {0.0, 45.0, 123.4, 280.0, 359.9}) {
        CTime t = ClearedTime();
        t.SetUniversalTime(kJ2000 + 40.3);
        const double day = t.GetJulianDay0h();
        t.SetFromSiderealTime(11.5, target);
        EXPECT_DOUBLE_EQ(t.GetJulianDay0h(), day) << target;
        // remainder folds the difference into -180 to 180 degrees. Without it, 359.9999 against a
        // target of 0 would look like an error of almost a full circle.
        const double diff = std::remainder(t.LocalSiderealTime(11.5) - target, 360.0);
        EXPECT_NEAR(diff, 0.0, 1e-6) << target;
    }
}

TEST(TimeValue, YearsTheDateCodeCannotHoldAreRefused) {
    // The last day either side of the era that the date code holds, at noon,
    // and the first day beyond it.
    const double lastDay = DateToJD(31, 12, kMaxDateCodeYear, kCalendarGregorian) + 0.5;
    const double firstDay = DateToJD(1, 1, -kMaxDateCodeYear, kCalendarGregorian) + 0.5;
    const struct {
        double jd;
        std::int32_t dateCode;  // 0: refused
    } cases[] = {
        {lastDay, 2147481231},
        {lastDay + 1, 0},
        {firstDay, -2147480101},
        {firstDay - 1, 0},
        {kJ2000 + 4e8, 0},
        {kJ2000 - 4e8, 0},
    };
    for (const auto& c : cases) {
        CTime t = ClearedTime();
        t.SetJulianDay(kJ2000);
        int notified = 0;
        t.SetChangeNotification([&] { ++notified; });
        if (c.dateCode == 0) {
            // The range must be checked before anything is stored: after the exception the old
            // moment is intact and the receiver has heard nothing.
            EXPECT_THROW(t.SetJulianDay(c.jd), EMathError) << std::setprecision(12) << c.jd;
            EXPECT_THROW(t.SetUniversalTime(c.jd), EMathError) << std::setprecision(12) << c.jd;
            EXPECT_EQ(notified, 0);
            EXPECT_DOUBLE_EQ(t.GetJulianDay(), kJ2000);
            EXPECT_EQ(t.GetDateCode(), 20000101);
        } else {
            t.SetJulianDay(c.jd);
            EXPECT_EQ(t.GetDateCode(), c.dateCode);
            EXPECT_DOUBLE_EQ(t.GetLocalHour(), 12.0);
            t.SetUniversalTime(c.jd);
            EXPECT_EQ(t.GetDateCode(), c.dateCode);
        }
    }
}

TEST(TimeValue, MomentsThatAreNoNumberAreRefused) {
    CTime t = ClearedTime();
    t.SetJulianDay(kJ2000);
    int notified = 0;
    t.SetChangeNotification([&] { ++notified; });
    // NaN compares false with any limit, so a test for "too small or too large" would let it pass.
    // 1e300 is finite, but converting it to an integer day is undefined.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
        EXPECT_THROW(t.SetJulianDay(bad), EMathError) << bad;
        EXPECT_THROW(t.SetUniversalTime(bad), EMathError) << bad;
    }
    // This setter derives a zone offset from its argument, so a NaN accepted here would spoil the
    // offset as well as the Julian day.
    EXPECT_THROW(t.SetJulianDayKeepLocal(std::nan("")), EMathError);
    EXPECT_EQ(notified, 0);
    EXPECT_DOUBLE_EQ(t.GetJulianDay(), kJ2000);
    EXPECT_EQ(t.GetDateCode(), 20000101);
    EXPECT_DOUBLE_EQ(t.GetLocalHour(), 12.0);
}
