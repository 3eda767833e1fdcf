#pragma once

// Primary directions measured in the sense of a house system. A point is
// directed to the ecliptic degree that, once the sky has turned by the arc
// (the meridian at RAMC + arc), stands where the point stood at the birth:
// on the same circle of position, the same hour circle or at the same share
// of its semi-arc. Angles in degrees; phi is the geographic latitude, t the
// Julian centuries since J2000. Right ascension and declination are those of
// the true equator of the date (with nutation), as the primary-direction
// list takes them.

enum class TMundaneMeasure {
  // The great circle through the north and south points of the horizon that
  // holds the point (Regiomontanus, Campanus).
  PositionCircle,
  // The point's circle of right ascension (Alcabitius).
  HourCircle,
  // The point's share of its diurnal or nocturnal semi-arc (Placidus).
  SemiArc,
};

// The semi-arc position of a body of right ascension ra and declination
// decl while the meridian has right ascension ramc, in quadrants of 90
// degrees: rising 0, lower culmination 90, setting 180, upper culmination
// 270, in [0, 360). A body that never rises or never sets is given the
// semi-arcs of the equator. NaN for a position that is not finite.
double SemiArcPosition(double ra, double decl, double phi, double ramc);

// The longitude in [0, 360) of the ecliptic degree that stands, with the
// meridian at ramc + arc, at the position the point (longitude, latitude)
// has with the meridian at ramc. Where the measure cannot tell a position
// (a point in the north or south point of the horizon, a circle that is the
// ecliptic itself), the point is directed on its hour circle.
double MundaneDirectedLongitude(TMundaneMeasure measure, double longitude, double latitude, double phi, double ramc,
                                double t, double arc);
