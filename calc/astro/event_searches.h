#pragma once
// Moments and places found from positions: the two lights and their daily
// motion, the moment the Sun or the Moon reaches a longitude, lunar phases
// and eclipses, the moment a degree rises or culminates at a place, the place
// that puts a degree on an axis, and the conversion of heliocentric positions
// of the minor bodies to geocentric ones.
//
// Moments are Julian days in Universal Time; longitudes and latitudes are
// degrees; daily motions degrees per day. Every iteration is bounded: a
// search that does not settle, or meets a value that is no finite number,
// raises EMathError (core/exceptions.h) and leaves its time or place as it
// was; it never hands out its last guess as a result.
//
// User-interface thread only: HelioToGeo keeps the Sun of the last Julian day
// it was asked for.

class CTime;
class COrt;

// Modes of FindSunLongitude.
enum TSunSearchMode : int {
  kSunNearest = 0,
  kSunNext = 1,
  kSunPrevious = 255,
};

// Flag bits of FindMoonLongitude.
enum TMoonSearchFlag : int {
  kMoonAbsoluteTarget = 1,  // target as given; otherwise target - reference
  kMoonElongation = 2,      // search the Moon's distance from the Sun
  kMoonPrevious = 4,        // the last moment at or before the start
  kMoonNext = 8,            // the first moment after the start
  kMoonUnfolded = 12,       // both: the first step goes by the raw difference
};

// Phase numbers of FindLunarPhase: elongation (n - 1) x 45 degrees.
enum TLunarPhase : int {
  kNewMoon = 1,
  kFirstQuarter = 3,
  kFullMoon = 5,
  kLastQuarter = 7,
};

// Kinds of FindEclipse.
enum TEclipseKind : int {
  kTotalSolarEclipse = 1,    // central, the shadow cone reaches the Earth
  kAnnularSolarEclipse = 2,  // central, the cone ends before the Earth
  kPartialSolarEclipse = 3,
  kTotalLunarEclipse = 4,
  kPartialLunarEclipse = 5,  // partly in the umbra
  kPenumbralLunarEclipse = 6,
};

// Longitude and daily motion of the Sun; the result code of CalcPlanet
// (0, or -1 with nothing written).
int GetSunPosition(double julianDay, double& longitude, double& speed);

// Longitude of the Moon and its daily motion taken over the last 0.001 days;
// the result code of CalcPlanet.
int GetMoonPosition(double julianDay, double& longitude, double& speed);

// Sets the time to the moment the Sun stands at the target longitude: the
// nearest such moment, the next one or the previous one (at or before the
// start). Any other mode starts from the Sun's longitude as it is.
void FindSunLongitude(int mode, CTime& time, double target);

// Sets the time to the moment the Moon (or, with kMoonElongation, its
// elongation from the Sun) reaches the target (see TMoonSearchFlag).
void FindMoonLongitude(int flags, CTime& time, double target, double reference);

// The phase moment nearest to the middle of the interval. True when it lies
// within [start, end]; the outputs are handed out in either case.
bool FindLunarPhase(double start, double end, double& moment, double& sunLongitude, double& moonLongitude,
                    int& phase);

// The eclipse nearest to the middle of the interval: true when one lies in
// [start, end], with the moment of least distance of the Moon from the Sun
// (or from the Earth's shadow), the two longitudes there and the kind.
bool FindEclipse(double start, double end, double& moment, double& sunLongitude, double& moonLongitude,
                 int& kind);

// UT hour of the day beginning at julianDay0h at which the ecliptic degree
// culminates at the geographic longitude (east positive); the first such
// moment of that UT day.
double CulminationHour(double eclipticLongitude, double geoLongitude, double julianDay0h, double obliquity);

// Set the time to the moment of its own local day at which the degree stands
// on the MC (on the AC) at the place; the zone and calendar are kept. A
// degree that does not rise at the place raises EMathError.
void FindTimeOfMidheaven(const COrt& place, CTime& time, double eclipticLongitude);
void FindTimeOfAscendant(const COrt& place, CTime& time, double eclipticLongitude);

// Set the place's longitude (latitude) so that the degree stands on the MC
// (on the AC) at that moment. A degree that cannot be on the AC at the
// place's sidereal time, at any latitude, raises EMathError.
void SetLongitudeForMidheaven(COrt& place, const CTime& time, double eclipticLongitude);
void SetLatitudeForAscendant(COrt& place, const CTime& time, double eclipticLongitude);

// Turns a heliocentric position of a minor body (mean ecliptic and equinox
// of date) into the apparent geocentric one at the Julian day (UT): longitude
// and latitude in degrees, distance in AU, with the daily rates of the three
// (degrees and AU per day). Out: geocentric longitude, latitude, distance
// and the daily motion in longitude; the latitude and distance rates are
// left as they are. The hypothetical bodies of the Hamburg school (codes 29
// to 36) take no light time.
void HelioToGeo(int code, double& longitude, double& latitude, double& distance, double& longitudeRate,
                double& latitudeRate, double& distanceRate, double julianDay);
