#pragma once
// Small heliocentric position sources beside the main theories: the
// hypothetical bodies from fixed Kepler elements, the nodes of the planets,
// and Ceres, Pallas, Juno and Vesta interpolated from "asteroid.dtx".
//
// Each gives longitude, distance and a third co-ordinate, then the daily
// rates of the three, in this order. Result 0 when computed, -1 when not.

// The distance that marks an asteroid position as unknown (date outside the
// file's range, or no file).
inline constexpr double kUnknownAsteroidDistance = 100000.0;

// Codes 25 Isis, 26 Vulcan, 29 Cupido to 36 Poseidon. T: Julian centuries
// since J2000 of the moment (UT). The third co-ordinate is
// distance x tan(latitude). Longitude not folded.
int KeplerBody(int code, double T, double& longitude, double& distance, double& zPrime,
               double& longitudeRate, double& distanceRate, double& zPrimeRate);

// Codes 42 to 49: north nodes of Mercury to Pluto; 50 to 57 their south
// nodes. z and the distance and z rates are 0. Other codes give all
// outputs 0 and -1.
int PlanetNode(int code, double T, double& longitude, double& distance, double& z,
               double& longitudeRate, double& distanceRate, double& zRate);

// Codes 20 Ceres, 21 Pallas, 22 Juno, 23 Vesta at the Julian day (TT).
// Longitude in [0, 360), latitude in degrees; the distance and z rates are
// 0. Outside JD 2264160.5 to 2488800.5 or without the file: longitude,
// latitude and motion 0, distance kUnknownAsteroidDistance, result -1.
int CalcAsteroid(int code, double julianDay, double& longitude, double& distance,
                 double& latitude, double& longitudeRate, double& distanceRate, double& zRate);

// Drops the cached window of asteroid records (the file is read again on
// the next call).
void ForgetAsteroidWindow();
