#include "core/time_value.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/parse.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "core/zone_lookup.h"

namespace {

constexpr std::uint16_t kTextUniversalTimeZone = 28;  // "GMT"
constexpr double kJulianDayOf1900 = 2415020.5;
constexpr std::int32_t kDateCodeOf1900 = 19000101;
constexpr double kGregorianReformJD = 2299160.5;  // 15 October 1582, 0h UT
constexpr double kUnixEpochJD = 2440587.5;        // 1 January 1970, 0h UT
constexpr std::uint8_t kJulian = kCalendarJulian;
constexpr std::uint8_t kGregorian = kCalendarGregorian;

// Defaults of the clock zone in the settings, used until a source is registered.
constexpr double kDefaultClockZoneOffset = -2.0;
constexpr const char* kDefaultClockZoneName = "MES";

const CZoneLookup* g_zoneLookup = nullptr;
CClockZoneSource* g_clockZoneSource = nullptr;

double ClockZoneOffset() {
    return g_clockZoneSource ? g_clockZoneSource->ClockZoneOffset() : kDefaultClockZoneOffset;
}

std::string ClockZoneName() {
    return g_clockZoneSource ? g_clockZoneSource->ClockZoneName() : std::string(kDefaultClockZoneName);
}

// The day number of 0h UT and the hour of the UT day. Floor rather than
// truncation, so that Julian days below 0.5 (the years before -4712 that the
// date reader accepts) land on their own day with a hour in [0, 24).
double DayStart(double jd) {
    return std::floor(jd - 0.5) + 0.5;
}

double HoursOfDay(double jd) {
    return (jd - DayStart(jd)) * 24.0;
}

double JulianDayOfDateCode(std::int32_t dateCode, std::uint8_t calendar) {
    const TCivilDate d = DecodeDateCode(dateCode);
    return DateToJD(d.Day, d.Month, d.Year, calendar);
}

// The date code of the civil day that holds a Julian day. A moment that is no
// finite number, or lies in a year beyond what the date code holds, cannot
// become a date; it is raised as a math error like any other value that
// cannot be computed.
std::int32_t DateCodeOfJD(double jd, std::uint8_t calendar) {
    int day = 0;
    int month = 0;
    int year = 0;
    if (!JDToDate(jd, calendar, day, month, year) || std::abs(year) > kMaxDateCodeYear)
        throw EMathError("Ungültiger Zeitpunkt");
    return MakeDateCode(day, month, year);
}

TCivilDate CivilDateOfJD(double jd, std::uint8_t calendar) {
    TCivilDate d;
    if (!JDToDate(jd, calendar, d.Day, d.Month, d.Year)) throw EMathError("Ungültiger Zeitpunkt");
    return d;
}

std::string TwoWide(int n) {
    return FormatFloatDot(2, 0, n);
}

}  // namespace

// ---- registration of the zone services --------------------------------------

void SetZoneLookup(const CZoneLookup* lookup) { g_zoneLookup = lookup; }
const CZoneLookup* GetZoneLookup() { return g_zoneLookup; }
void SetClockZoneSource(CClockZoneSource* source) { g_clockZoneSource = source; }
const CClockZoneSource* GetClockZoneSource() { return g_clockZoneSource; }

// ---- free helpers -----------------------------------------------------------

static_assert(kMaxDateCodeYear * 10000LL + 1231 <= INT32_MAX, "the last day of the year must fit the date code");

std::int32_t MakeDateCode(int day, int month, int year) {
    const std::int32_t code = std::abs(year) * 10000 + month * 100 + day;
    return year < 0 ? -code : code;
}

TCivilDate DecodeDateCode(std::int32_t dateCode) {
    const std::int32_t c = std::abs(dateCode);
    TCivilDate d;
    d.Day = c % 100;
    d.Month = (c / 100) % 100;
    d.Year = c / 10000;
    if (dateCode < 0) d.Year = -d.Year;
    return d;
}

// ---- CTime ------------------------------------------------------------------

CTime::CTime(const CTime& other) { CopyFieldsFrom(other); }

CTime& CTime::operator=(const CTime& other) {
    if (this != &other) CopyFieldsFrom(other);
    return *this;
}

void CTime::CopyFieldsFrom(const CTime& source) {
    m_julianDay = source.m_julianDay;
    m_zoneOffset = source.m_zoneOffset;
    m_zoneName = source.m_zoneName;
    m_dateCode = source.m_dateCode;
    m_calendar = source.m_calendar;
    m_localHour = source.m_localHour;
    m_lmtLongitude = source.m_lmtLongitude;
    m_dateChanged = source.m_dateChanged;
    m_timeUnknown = source.m_timeUnknown;
}

void CTime::Assign(const CTime& source) {
    Clear();
    CopyFieldsFrom(source);
}

void CTime::Clear() {
    m_julianDay = kJulianDayOf1900;
    m_zoneOffset = 0.0;
    m_zoneName.clear();
    m_dateCode = kDateCodeOf1900;
    m_calendar = 0;
    m_localHour = 0.0;
    m_lmtLongitude = 0.0;
    m_dateChanged = false;
    m_timeUnknown = false;
}

void CTime::Changed() const {
    if (m_onChange) m_onChange();
}

void CTime::Recompute() const {
    if (!m_dateChanged) return;
    m_julianDay = JulianDayOfDateCode(m_dateCode, m_calendar) + (m_localHour + m_zoneOffset) / 24.0;
    m_dateChanged = false;
}

double CTime::GetJulianDay() const {
    Recompute();
    return m_julianDay;
}

void CTime::SetJulianDay(double jd) {
    if (jd == GetJulianDay()) return;
    double a = HoursOfDay(jd) - m_zoneOffset;
    double d = DayStart(jd);
    if (a < 0.0) {
        const double k = std::trunc(-a / 24.0);
        d -= k + 1.0;
        a += 24.0 * (k + 1.0);
    }
    // A local hour of exactly 24 belongs to 0h of the next day; keeping it would
    // let the date code and the local day of the Julian day disagree.
    if (a >= 24.0) {
        const double k = std::floor(a / 24.0);
        d += k;
        a -= 24.0 * k;
    }
    const std::int32_t code = DateCodeOfJD(d, m_calendar);
    m_julianDay = jd;
    m_localHour = a;
    m_dateCode = code;
    // The Julian day stays as given; the civil view was derived from it.
    m_dateChanged = false;
    Changed();
}

void CTime::SetJulianDayKeepLocal(double jd) {
    if (!std::isfinite(jd)) throw EMathError("Ungültiger Zeitpunkt");
    m_julianDay = jd;
    double a = JulianDayOfDateCode(m_dateCode, kGregorian) + m_localHour / 24.0;
    if (std::fabs(jd - a) >= 1.0) {
        m_calendar = kJulian;
        a = JulianDayOfDateCode(m_dateCode, kJulian) + m_localHour / 24.0;
    } else {
        m_calendar = kGregorian;
    }
    m_zoneOffset = (jd - a) * 24.0;
    m_dateChanged = false;
    Changed();
}

void CTime::SetUniversalTime(double jd) {
    const std::int32_t code = DateCodeOfJD(jd, kGregorian);
    m_julianDay = jd;
    m_calendar = kGregorian;
    m_dateCode = code;
    m_zoneOffset = 0.0;
    m_localHour = HoursOfDay(jd);
    m_zoneName = GetStringFromRes(kTextUniversalTimeZone);
    m_dateChanged = false;
    Changed();
}

void CTime::ChooseCalendar() {
    const double jd = GetJulianDay();
    const std::uint8_t calendar = jd < kGregorianReformJD ? kJulian : kGregorian;
    m_dateCode = DateCodeOfJD(jd, calendar);
    m_calendar = calendar;
}

double CTime::GetJulianDay0h() const {
    return DayStart(GetJulianDay());
}

void CTime::SetJulianDay0h(double jd0h) {
    if (jd0h == GetJulianDay0h()) return;
    SetJulianDay(jd0h + GetUTHour() / 24.0);
    Changed();
}

double CTime::GetUTHour() const {
    return HoursOfDay(GetJulianDay());
}

void CTime::SetUTHour(double hours) {
    if (hours == GetUTHour()) return;
    SetJulianDay(GetJulianDay0h() + hours / 24.0);
    Changed();
}

double CTime::GetLocalDayJulianDay() const {
    // The small lift keeps a local midnight that rounding put a hair early on
    // its own day.
    return std::floor(GetJulianDay() - m_zoneOffset / 24.0 - 0.5 + 0.00001) + 0.5;
}

void CTime::SetDateCode(std::int32_t dateCode) {
    m_dateCode = dateCode;
    m_dateChanged = true;
    Changed();
}

void CTime::SetDate(int day, int month, int year) {
    SetDateCode(MakeDateCode(day, month, year));
}

void CTime::SetCalendar(std::uint8_t calendar) {
    m_calendar = calendar;
    m_dateChanged = true;
}

void CTime::SetLocalHour(double hours) {
    m_localHour = hours;
    m_dateChanged = true;
    Changed();
}

void CTime::SetZoneOffset(double hours) {
    m_zoneOffset = hours;
    m_dateChanged = true;
    Changed();
}

void CTime::SetZoneName(const std::string& name) {
    m_zoneName = name;
    if (IsLocalMeanTime()) SetZoneOffset(-m_lmtLongitude / 15.0);
}

void CTime::SetLMTLongitude(double degrees) {
    m_lmtLongitude = degrees;
    if (IsLocalMeanTime()) SetZoneOffset(-degrees / 15.0);
}

bool CTime::IsLocalMeanTime() const {
    return IsLocalTimeZoneName(m_zoneName);
}

int CTime::SetZoneByName(const std::string& text) {
    if (text == m_zoneName) return IsLocalMeanTime() ? 2 : 1;
    const std::string name = NormalizeText(text, 0x10);
    if (IsLocalTimeZoneName(name)) {
        SetZoneName(name);
        SetZoneOffset(-m_lmtLongitude / 15.0);
        return 2;
    }
    if (name == GetStringFromRes(kTextUniversalTimeZone)) {
        SetZoneName(name);
        SetZoneOffset(0.0);
        return 1;
    }
    if (!g_zoneLookup) return 0;
    const std::optional<double> offset = g_zoneLookup->FindUserZone(name);
    if (!offset) return 0;
    SetZoneName(name);
    SetZoneOffset(*offset);
    return 1;
}

int CTime::GetDay() const {
    return CivilDateOfJD(GetLocalDayJulianDay(), m_calendar).Day;
}

int CTime::GetMonth() const {
    return CivilDateOfJD(GetLocalDayJulianDay(), m_calendar).Month;
}

int CTime::GetYear() const {
    return CivilDateOfJD(GetLocalDayJulianDay(), m_calendar).Year;
}

std::string CTime::GetCalendarText() const {
    if (m_calendar == kJulian) return "jul.";
    if (m_calendar == kGregorian) return "greg.";
    return {};
}

std::string CTime::GetDateText(int layout) const {
    const TCivilDate d = DecodeDateCode(m_dateCode);
    const std::string dd = TwoWide(d.Day);
    const std::string mm = TwoWide(d.Month);
    const std::string fiveDigits = std::to_string(d.Year + 10000);
    const std::string yy = fiveDigits.substr(fiveDigits.size() - 2);
    const std::string yyyy = FormatFloatDot(4, 0, d.Year);
    const std::string dayPlain = std::to_string(d.Day);
    const std::string monthPlain = std::to_string(d.Month);
    switch (layout) {
        case 1: return dd + mm;
        case 2: return dd + "." + mm;
        case 3: return dd + "." + mm + "." + yy;
        case 4: return dd + "." + mm + "." + yyyy;
        case 5: return dayPlain + "." + monthPlain + "." + yy;
        case 6: return dayPlain + "." + monthPlain + "." + std::to_string(d.Year);
        case 7: return dd + "." + mm + ".";
        default: return dd;
    }
}

bool CTime::SetDateText(const std::string& text) {
    double jd = 0.0;
    std::uint8_t calendar = 0;
    std::int32_t error = 0;
    bool twoDigit = false;
    bool chosenGregorian = false;
    DateTextToJDCal(text, jd, calendar, error, twoDigit, chosenGregorian);
    if (error != 0) {
        Changed();
        return false;
    }
    std::int32_t code = DateCodeOfJD(jd, calendar);
    // A date of the years 1 to 99 is shown with two digits by the short
    // layouts; typed back unchanged the reader makes it 19yy. Keep the stored
    // date then, and its Julian calendar when the reader picked Gregorian only
    // because of the 19yy.
    if (twoDigit && code == m_dateCode + 19000000) {
        code = m_dateCode;
        if (chosenGregorian) calendar = kJulian;
    }
    SetCalendar(calendar);
    SetDateCode(code);
    Changed();
    return true;
}

std::string CTime::GetTimeText(int precision) const {
    if (m_timeUnknown) return "*";
    return FormatAngle(precision, 0x0C22, m_localHour);
}

bool CTime::SetTimeText(const std::string& text) {
    if (text == "*") {
        m_timeUnknown = true;
        SetLocalHour(12.0);
        return true;
    }
    double hours = 0.0;
    std::int32_t error = 0;
    ParseTimeText(text, hours, error);
    if (error != 0) {
        Changed();
        return false;
    }
    m_timeUnknown = false;
    SetLocalHour(hours);
    Changed();
    return true;
}

void CTime::UpdateTimeUnknown() {
    m_timeUnknown = m_localHour == 12.0 && IsLocalMeanTime();
}

namespace {

// A reading of the system clock as the wall clock of the settings' clock zone
// shows it. The reading carries its own zone (the machine's), so the moment is
// the true one whatever zone the machine runs in.
QDateTime InClockZone(const QDateTime& reading) {
    if (g_clockZoneSource)
        g_clockZoneSource->FollowClockZone(kUnixEpochJD + static_cast<double>(reading.toMSecsSinceEpoch()) / 86400000.0);
    const qint64 ms = reading.toMSecsSinceEpoch() - std::llround(ClockZoneOffset() * 3600000.0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

}  // namespace

void CTime::SetTodayFrom(const QDateTime& now) {
    const QDate date = InClockZone(now).date();
    SetDate(date.day(), date.month(), date.year());
    SetCalendar(kGregorian);
}

void CTime::SetTimeNowFrom(const QDateTime& now) {
    const QTime time = InClockZone(now).time();
    m_timeUnknown = false;
    SetLocalHour(time.hour() + time.minute() / 60.0 + (time.second() + time.msec() / 1000.0) / 3600.0);
    SetZoneOffset(ClockZoneOffset());
    SetZoneName(ClockZoneName());
}

void CTime::SetToday() { SetTodayFrom(SystemNow()); }

void CTime::SetTimeNow() { SetTimeNowFrom(SystemNow()); }

void CTime::SetNow() {
    const QDateTime now = SystemNow();
    SetTodayFrom(now);
    SetTimeNowFrom(now);
}

double CTime::DaysSinceDateTime(const QDateTime& dateTime) const {
    return GetJulianDay() - (kUnixEpochJD + static_cast<double>(dateTime.toMSecsSinceEpoch()) / 86400000.0);
}

double CTime::GetCenturies() const {
    return JulianCenturies(GetJulianDay());
}

double CTime::GetObliquity() const {
    return MeanObliquity(GetCenturies());
}

double CTime::SiderealTime0h(double longitude) const {
    return Norm360(((GetJulianDay0h() - 2445700.5) * 0.0657098242 + 6.656306) * 15.0 + longitude);
}

double CTime::LocalSiderealTime(double longitude) const {
    return Norm360(SiderealTime0h(longitude) + GetUTHour() * 15.0410686395);
}

void CTime::SetFromSiderealTime(double longitude, double siderealTime) {
    // The angle is folded before it becomes an hour: a sidereal day is shorter
    // than 24 hours, so folding the hour into 24 would miss the wanted
    // sidereal time by about one degree whenever it lies below that of 0h.
    const double angle = Norm360(siderealTime - SiderealTime0h(longitude));
    SetUTHour(NormRange(angle / 15.0 / 1.0027379093, 0.0, 24.0));
}

double CTime::GetDeltaT() const {
    const double t = GetCenturies();
    return (71.28 + t * (92.23 + t * (-160.22 + t * (-516.52 - 339.84 * t)))) / 3600.0;
}
