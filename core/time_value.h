#pragma once

// The moment of a horoscope, of the clock and of the hand-over: one moment kept
// in two views, the Julian day in Universal Time that the astronomy uses and
// the civil view that the user types and reads (local date, local clock hour,
// zone offset, zone name, calendar).
//
// Zone offsets follow UT = local + offset, so zones east of Greenwich are
// negative (Central European Time -1, its summer time "MES" -2) and a
// local-mean-time zone has -longitude/15. Calendars: 1 Julian, 2 Gregorian,
// 0 not set (treated as Gregorian). There is no year 0: the year before 1 is -1.

#include <cstdint>
#include <functional>
#include <string>

class QDateTime;

// A civil date; the year is never 0.
struct TCivilDate {
    int Day = 0;
    int Month = 0;
    int Year = 0;
};

// Date code yyyymmdd of a civil date; years before 1 give the code of the
// absolute year, negated (15 March -44 is -440315). The code holds the years
// up to kMaxDateCodeYear either side of the era.
inline constexpr int kMaxDateCodeYear = 214748;
std::int32_t MakeDateCode(int day, int month, int year);
TCivilDate DecodeDateCode(std::int32_t dateCode);

class CTime {
public:
    using ChangeHandler = std::function<void()>;

    CTime() = default;
    // Copies carry every field but the change notification: a copy never
    // reports to the owner of its source.
    CTime(const CTime& other);
    CTime& operator=(const CTime& other);
    virtual ~CTime() = default;

    // Clears, then copies every field except the change notification. Does not
    // notify: an owner that assigns a time calls Changed itself.
    virtual void Assign(const CTime& source);
    // 1 January 1900, 0h UT, no zone. Does not notify; keeps the notification.
    virtual void Clear();

    // The owner's change handler; owners clear it before giving the object away.
    void SetChangeNotification(ChangeHandler handler) { m_onChange = std::move(handler); }
    void ClearChangeNotification() { m_onChange = nullptr; }
    bool HasChangeNotification() const { return static_cast<bool>(m_onChange); }
    void Changed() const;

    // Universal-Time view. A Julian day that is no finite number (or lies in
    // a year the date code cannot hold) raises EMathError and leaves the time
    // as it was.
    double GetJulianDay() const;
    void SetJulianDay(double julianDay);
    void SetJulianDayKeepLocal(double julianDay);
    void SetUniversalTime(double julianDay);
    void ChooseCalendar();
    double GetJulianDay0h() const;
    void SetJulianDay0h(double julianDay0h);
    double GetUTHour() const;
    void SetUTHour(double hours);
    double GetLocalDayJulianDay() const;

    // Civil view.
    std::int32_t GetDateCode() const { return m_dateCode; }
    void SetDateCode(std::int32_t dateCode);
    void SetDate(int day, int month, int year);
    std::uint8_t GetCalendar() const { return m_calendar; }
    void SetCalendar(std::uint8_t calendar);
    double GetLocalHour() const { return m_localHour; }
    void SetLocalHour(double hours);
    double GetZoneOffset() const { return m_zoneOffset; }
    void SetZoneOffset(double hours);
    const std::string& GetZoneName() const { return m_zoneName; }
    void SetZoneName(const std::string& name);
    double GetLMTLongitude() const { return m_lmtLongitude; }
    void SetLMTLongitude(double degrees);
    bool IsLocalMeanTime() const;
    // 2 local-mean-time zone, 1 known zone, 0 unknown name (nothing changed).
    int SetZoneByName(const std::string& text);

    bool GetTimeUnknown() const { return m_timeUnknown; }
    void SetTimeUnknown(bool unknown) { m_timeUnknown = unknown; }

    int GetDay() const;
    int GetMonth() const;
    int GetYear() const;

    // Texts.
    std::string GetCalendarText() const;
    std::string GetDateText(int layout) const;
    bool SetDateText(const std::string& text);
    std::string GetTimeText(int precision) const;
    bool SetTimeText(const std::string& text);
    void UpdateTimeUnknown();

    // The present moment from the system clock, shown in the clock zone of
    // the settings (date and hour as a clock in that zone shows them).
    void SetToday();
    void SetTimeNow();
    void SetNow();
    // The same from one given reading of the system clock; the reading's own
    // zone (the machine's) only says which moment it is.
    void SetTodayFrom(const QDateTime& now);
    void SetTimeNowFrom(const QDateTime& now);
    // Days from the moment of a system date-time to this time.
    double DaysSinceDateTime(const QDateTime& dateTime) const;

    // Astronomy of the moment.
    double GetCenturies() const;
    double GetObliquity() const;
    double SiderealTime0h(double longitude) const;
    double LocalSiderealTime(double longitude) const;
    void SetFromSiderealTime(double longitude, double siderealTime);
    double GetDeltaT() const;

private:
    void Recompute() const;
    void CopyFieldsFrom(const CTime& source);

    ChangeHandler m_onChange;
    mutable double m_julianDay = 0.0;
    double m_zoneOffset = 0.0;
    std::string m_zoneName;
    std::int32_t m_dateCode = 0;
    std::uint8_t m_calendar = 0;
    double m_localHour = 0.0;
    double m_lmtLongitude = 0.0;
    mutable bool m_dateChanged = false;
    bool m_timeUnknown = false;
};

// The time of horoscopes and of the settings; the same value under its own name.
class CEphTime : public CTime {
public:
    using CTime::CTime;
};
