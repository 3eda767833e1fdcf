#pragma once
// Positions of the Sun, the Moon, the planets, Chiron, the lunar nodes, the
// planetary nodes and the hypothetical bodies for a moment in universal time.
//
// Sun, Moon, Mercury, Venus and Mars come from the analytic theories of
// planet_theory and lunar_theory; Jupiter to Pluto and Chiron from the
// ephemeris files; the rest from minor_bodies. Positions refer to the mean
// ecliptic and equinox of date, with the nutation in longitude added unless
// switched off. The module keeps caches keyed by the ephemeris day number
// (days of ephemeris time since JD 2433282.0); it is meant for the user
// interface thread only.

// Flag bits of CalcPlanet.
enum TCalcPlanetFlag : int {
  kHeliocentric = 1,   // no conversion to the Earth
  kNoLightTime = 2,    // no light-time correction
  kNoNutation = 4,     // mean equinox of date
  kMoonMotion = 16,    // compute the Moon's daily motion (else 12.0)
};

// Julian day of ephemeris day number 0 (1949 December 31.5).
inline constexpr double kEphemerisDayZero = 2433282.0;

// Longitude in [0, 360), daily motion (degrees per day), latitude (degrees),
// distance (AU; Earth radii for the Moon and the lunar nodes) of the body
// with the point code at the Julian day (UT). 0 on success, -1 when the code
// is not served or the position cannot be computed (nothing is written
// then). Ephemeris-file errors raise EEphemerisError.
int CalcPlanet(int code, int flags, double julianDay, double& longitude, double& speed, double& latitude,
               double& distance);

// Ephemeris day number of a Julian day (UT) and back.
double UtToEt(double julianDay);
double EtToUt(double t);

// Fills the caches of the elements of date (with nutation, obliquity and the
// perturbing mean anomalies) for the ephemeris day number.
void ElementsOfDate(double t);

// Heliocentric longitude (degrees), distance and z (AU) with their daily
// rates, of the point code at the ephemeris day number; -1 when the code is
// not served or the orbit cannot be solved.
int CalcInnerPlanet(int code, double t, double& longitude, double& distance, double& z, double& longitudeRate,
                    double& distanceRate, double& zRate);

// The Moon's geocentric longitude (degrees), distance (AU) and z (AU) at the
// ephemeris day number of the current elements of date.
void CalcMoon(double& longitude, double& distance, double& z);

// Longitude and distance of a body seen from the Earth (the Earth taken in
// the ecliptic plane).
void GeocentricFromHeliocentric(double earthLongitude, double earthDistance, double bodyLongitude,
                                double bodyDistance, double bodyZ, double& longitude, double& distance);

// Empties every cache of the module (the files' windows excepted).
void ResetEphemerisCaches();
