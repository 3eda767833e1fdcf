#pragma once

// Spherical formulas of the sensitive points (vertex, codescendent, mutation
// and substance point, ascendant from the MC), of primary directions under a
// body's own pole, and the conversions the astro-cartography draws its lines
// with. Angles in degrees; e is the obliquity, phi the geographic latitude.

// Western intersection of the ecliptic with the prime vertical, in [0, 360);
// -1 when it cannot be computed (an obliquity of 0, an overflow).
double VertexFromRamc(double ramc, double phi, double e);

// The ascendant of the opposite meridian.
double CodescendentFromRamc(double ramc, double phi, double e);

// true with the longitude of the mutation point (isMutation) or the substance
// point; false with longitude 0 when the circle of the pole height does not
// meet the ecliptic.
bool MutationSubstancePoint(double& longitude, bool isMutation, double ramc, double e, double phi);

// Ascendant from a known MC longitude; sinE is sin(obliquity).
double AscendantFromMc(double mc, double phi, double ramc, double sinE);

// Longitude reached by directing the body (longitude, latitude) through arc
// under its own pole; t in Julian centuries since J2000.
double PrimaryDirectionLongitude(double longitude, double latitude, double phi, double ramc, double t,
                                 double arc);

// Geographic latitude in [-90, 90) where the ecliptic point stands on the
// horizon while the meridian has right ascension ramc.
double HorizonLatitude(double longitude, double ramc, double e, double latitude);

// Right ascension of the ecliptic point minus angle, in [-180, 180).
double RaOffsetFromEcliptic(double longitude, double angle, double e, double latitude);

// Declination of the ecliptic point.
double EclipticToDeclination(double longitude, double e, double latitude);
