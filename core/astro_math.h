#pragma once
// Astronomy math: trigonometry in degrees, vectors, rotations between the
// ecliptic, equatorial and horizon systems, nutation, obliquity, sidereal
// time, folding of angles and the spherical formulas of houses and angles.
//
// Angles are degrees unless a function says otherwise; times are Julian days
// or Julian centuries since J2000 (T). No state is kept.
//
// Domain errors (arc sine or arc cosine of a value outside [-1, 1], a zero
// divisor, a result that overflows, a non-finite argument) raise EMathError
// instead of letting NaN or infinity through.

#include <cstdint>

// Cartesian vector; spherical co-ordinates are (radius, latitude, longitude),
// the longitude counted from the x axis towards the y axis.
struct TVector
{
  double x = 0;
  double y = 0;
  double z = 0;
};

inline constexpr double DegToRad = 0.0174532925199433;
inline constexpr double RadToDeg = 57.2957795130823;
inline constexpr double J2000 = 2451545.0;
inline constexpr double DaysPerCentury = 36525.0;

// Trigonometry in degrees
double SinDeg(double angle);
double CosDeg(double angle);
double TanDeg(double angle);
double ArcTanDeg(double x);               // (-90, 90)
double ArcSinDeg(double x);               // [-90, 90]; |x| > 1 raises
double ArcCosDeg(double x);               // [0, 180]; |x| > 1 raises
double ArcTan2Deg(double y, double x);    // (-180, 180]; 0 for (0, 0)
double FracPart(double x);                // keeps the sign of x

// Vectors
void PolarToCartesian(double radius, double latitude, double longitude, double& x, double& y,
                      double& z);
// Note the order: longitude before latitude. Sums the places of two persons
// for a combined chart.
void AddPolarToVector(double radius, double longitude, double latitude, double& x, double& y,
                      double& z);
// Longitude in [0, 360), latitude in [-90, 90].
void CartesianToPolar(double x, double y, double z, double& radius, double& latitude,
                      double& longitude);
void CrossProduct(const TVector& a, const TVector& b, TVector& c);
double DotProduct(const TVector& a, const TVector& b);
void ScaleVector(TVector& v, double factor);
double VectorLength(const TVector& v);

// Rotations and conversions
double MeanObliquity(double T);
void EclipticToEquatorial(double& x, double& y, double& z, double T);
void EquatorialToEcliptic(double& x, double& y, double& z, double T);
// First-order nutation of an equatorial vector (five terms in longitude,
// four in obliquity).
void ApplyNutation(double& x, double& y, double& z, double T);
// Turns hour-angle axes into horizon axes; y is not changed.
void RotateByColatitude(double& x, double& y, double& z, double latitude);
// Mean equinox, no nutation; right ascension in [0, 360).
void EclipticToRaDecl(double longitude, double latitude, double T, double& rightAscension,
                      double& declination);
void RaDeclToEcliptic(double rightAscension, double declination, double T, double& longitude,
                      double& latitude);
void EclipticToApparentRaDecl(double longitude, double latitude, double distance, double T,
                              double& rightAscension, double& declination);
// Azimuth in [0, 360) counted from the south through the west.
void EclipticToHorizon(double longitude, double latitude, double distance, double ramc,
                       double geoLatitude, double T, double& azimuth, double& altitude);
// Semi-arc position in [0, 360): rising 0, lower culmination 90, setting 180,
// upper culmination 270.
double MundanePosition(double longitude, double latitude, double geoLatitude, double ramc,
                       double T);

// Folding and wrapping
double NormRange(double x, double lo, double hi);   // [lo, hi); x when hi = lo
double Norm360(double x);                           // [0, 360)
double AddAngles360(double a, double b);
int32_t WrapInt(int32_t n, int32_t first, int32_t last);  // first..last inclusive
int32_t Wrap1To12(int32_t n);

// Angle formulas
double ScaleTanAngle(double angle, double k);
double RaToLongitude(double rightAscension, double obliquity);
double RaToLongitudeCos(double angle, double k);
double AscendantFromRamc(double ramc, double geoLatitude, double obliquity);
double CuspFromPole(double h, double obliquity, double pole);
double CompositeMeanAngle(int32_t n, double previousMean, double newAngle);

// Time
double JulianCenturies(double jd);
// Greenwich sidereal time in degrees.
double SiderealTime(double jd, double utHours);
