#pragma once
// Calendar dates and Julian days.
//
// Years are counted the historical way: there is no year 0, the year before 1 is -1.
// A date without an explicit calendar is Julian before 15 October 1582 and Gregorian
// from that day on; both calendars are also available proleptically.

#include <cstdint>
#include <functional>

class QDateTime;

// Calendar bytes as they are stored with a time value.
constexpr uint8_t kCalendarJulian = 1;
constexpr uint8_t kCalendarGregorian = 2;

// First Julian day number (at noon) of the Gregorian calendar: 15 October 1582.
constexpr int32_t kGregorianStartDayNumber = 2299161;

// Julian day at 0h of a calendar date. calendar 1 is Julian, anything else Gregorian.
// The day is not checked against the month: 31.2.1999 is 3 March 1999.
double DateToJD(int day, int month, int year, uint8_t calendar);

// The number of days of a month (1..12) in the calendar (1 Julian, anything else
// Gregorian). Every fourth year is a leap year, counted from the astronomical year 0
// (the year -1), so -1, -5, ... are leap years; the Gregorian calendar leaves out the
// century years that 400 does not divide.
int DaysInMonth(int month, int year, uint8_t calendar);

// The calendar a date without a calendar letter belongs to (1 before 15.10.1582, else 2).
uint8_t CalendarOfDate(int day, int month, int year);

// The calendar a Julian day is shown in: Julian before day number 2299161, else Gregorian.
uint8_t CalendarOfJD(double jd);

// The inverse of DateToJD: the calendar date that contains the Julian day jd in the given
// calendar (1 Julian, anything else Gregorian). Returns false and leaves the outputs alone
// when jd is not a finite number within +-1e9 days.
bool JDToDate(double jd, uint8_t calendar, int& day, int& month, int& year);

// JDToDate in the calendar of CalendarOfJD.
bool JDToDateAuto(double jd, int& day, int& month, int& year);

// 0..6, 0 = Sunday.
int WeekdayOfJD(double jd);

// The reading of the system clock that every "now" and "today" of the program
// starts from. Tests pin it with SetSystemClock; an empty function gives the
// real clock back.
QDateTime SystemNow();
void SetSystemClock(std::function<QDateTime()> clock);

// Today's local date as Julian day at 0h (Gregorian).
double TodayJD();
// The local clock time as decimal hours, with milliseconds.
double CurrentTimeHours();
// The date of a system date-time as Julian day at 0h (Gregorian).
double DateTimeToJD(const QDateTime& dt);
// The time of day of a system date-time as decimal hours.
double DateTimeToHours(const QDateTime& dt);
