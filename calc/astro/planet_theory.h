#pragma once
// The analytic theory of the Earth, Mercury, Venus and Mars: a Kepler orbit
// of date from classic mean elements, plus periodic perturbation terms in
// longitude and log10 of the radius. Also the Moon's mean elements that the
// lunar theory and the nutation are built on. Stateless: the ephemeris keeps
// the caches.

#include <cmath>

// Order of the element records.
enum TTheoryBody { kThEarth = 0, kThMoon = 1, kThMercury = 2, kThVenus = 3, kThMars = 4 };
inline constexpr int kTheoryBodyCount = 5;

// Mean orbital elements, one record of 21 doubles per body; d = days since
// the epoch, T = d / 36525; rates in arc seconds per century unless noted.
struct TMeanElements {
  double semiMajorAxis;  // AU
  double period;         // days
  double epoch;          // ephemeris day number
  double L0, Lrate, L2, L3;  // mean longitude: degrees, degrees per day, T^2, T^3
  double p0, p1, p2, p3;     // perihelion (perigee) longitude: degrees, T, T^2, T^3
  double e0, e1, e2;         // eccentricity, plain
  double k0, k1, k2, k3;     // node
  double i0, i1, i2;         // inclination
};
extern const TMeanElements kMeanElements[kTheoryBodyCount];

// Elements of date of one body, with the daily rates of the angles (the
// daily motions of a body and its perturbers come from them).
struct TElementsOfDate {
  double T = 0;  // Julian centuries since the epoch (1900)
  double L = 0, perihelion = 0, e = 0, node = 0, inclination = 0, M = 0;
  double LRate = 0, perihelionRate = 0, nodeRate = 0, MRate = 0;  // degrees per day
};
TElementsOfDate ComputeElementsOfDate(int body, double t);

// Mean anomalies of the perturbing planets (value at 1849 December 31.5 in
// degrees, degrees per Julian year).
inline constexpr int kPerturbingAnomalyCount = 20;
struct TPerturbingAnomaly {
  double epochValue, perYear;
};
extern const TPerturbingAnomaly kPerturbingAnomalies[kPerturbingAnomalyCount];
void ComputePerturbingAnomalies(double t, double (&anomalies)[kPerturbingAnomalyCount]);
// Their daily rate (degrees per day).
inline double PerturbingAnomalyRate(int index) { return kPerturbingAnomalies[index].perYear / 365.25; }

// One periodic term: argument i x (perturbing mean anomaly number index) +
// j x (mean anomaly of the perturbed body); k cos(radius phase - argument) in
// log10 r (units of 1e-9), amplitude cos(longitude phase - argument) in
// longitude (arc seconds).
struct TPerturbationTerm {
  int i, j, k, index;
  double radiusPhase, longitudePhase, longitudeAmplitude;
};
struct TPerturbationTable {
  const TPerturbationTerm* terms;
  int count;
};
// Point codes 1 (Earth), 3, 4, 5; an empty table for other codes.
TPerturbationTable PerturbationTerms(int code);

// Eccentric anomaly (radians) for the mean anomaly M (degrees) by Newton's
// iteration until a correction falls below the accuracy (degrees). False
// when it does not converge within a fixed number of steps.
bool SolveKepler(double accuracy, double e, double M, double& E);

// Adds the periodic terms of the body (point code) to longitude (degrees)
// and distance (AU). M is the perturbed body's mean anomaly; the sums start
// at the given log-radius (1e-9) and longitude (arc seconds) values.
void ApplyPerturbations(int code, double& longitude, double& distance, double M, double logRadiusStart,
                        double longitudeStart, const double (&anomalies)[kPerturbingAnomalyCount]);

// The sums of the periodic terms in log10 r (units of 1e-9) and in
// longitude (arc seconds), with their daily rates.
struct TPerturbationSums {
  double logRadius = 0, longitude = 0;
  double logRadiusRate = 0, longitudeRate = 0;  // per day
};
// Adds the terms of the body (point code) and their rates to the sums. M and
// MRate: the perturbed body's mean anomaly (degrees) and its daily rate.
void AddPerturbationTerms(int code, double M, double MRate, const double (&anomalies)[kPerturbingAnomalyCount],
                          TPerturbationSums& sums);

// Fold into [0, 360): x - floor(x / 360) x 360.
inline double Fold360(double x) { return x - std::floor(x / 360.0) * 360.0; }
