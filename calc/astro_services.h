#pragma once
// Computations on top of a computed horoscope: the planetary day and hour,
// the Vedic divisional charts, the time keys of the primary directions, the
// house rhythm and the reading of an axis or cusp by point code. The
// operations themselves are members of the horoscope classes (horoscope.h,
// horoscope_base.h); this header holds the free helpers.

// Weekday of a Julian day, 0 Sunday to 6 Saturday.
int WeekdayOfJulianDay(double julianDay);

// AC, MC and the longitudes of Sun and Moon for a place and a moment (UT hour
// of the day that begins at the Julian day of 0h).
void AxesAndLightsAt(double geoLatitude, double geoLongitude, double utHour, double julianDay0h, double& ac,
                     double& mc, double& sun, double& moon);

// Days per unit of the house rhythm for the units 1 (years) to 7 (seconds).
double RhythmDaysPerUnit(int unit);
