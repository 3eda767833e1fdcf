/*
 * Computes sensitive points, directed longitudes and map-line coordinates by spherical
 * trigonometry, with angles in degrees. The functions keep no state, so each result depends on its
 * arguments alone, and the sine, tangent and angle-folding helpers come from the shared math unit.
 * Failure is reported in two ways: a longitude of -1, or a false return.
 */
#include "calc/astro/angle_formulas.h"

#include <cmath>

#include "core/astro_math.h"
#include "core/exceptions.h"

double VertexFromRamc(double ramc, double phi, double e) {
  // Any math error means there is no vertex: an obliquity of 0 (the ecliptic
  // is the equator), a zero divisor, an overflow.
  try {
    const double sinE = SinDeg(e);
    const double tanE = TanDeg(e);
    if (sinE == 0.0 || tanE == 0.0) return -1;
    const double denominator = CosDeg(phi) * SinDeg(ramc) - SinDeg(phi) / tanE;
    if (denominator == 0.0) return -1;
    const double h = ArcTanDeg(CosDeg(ramc) / denominator);
    const double y = SinDeg(h) * SinDeg(phi) / sinE;
    const double x = CosDeg(h) * SinDeg(ramc) + SinDeg(h) * CosDeg(phi) * CosDeg(ramc);
    if (!std::isfinite(x) || !std::isfinite(y)) return -1;
    // Normalized longitudes are never negative, so -1 stays unambiguous as the failure value.
    return Norm360(ArcTan2Deg(y, x));
  } catch (const EMathError&) {
    return -1;
  }
}

double CodescendentFromRamc(double ramc, double phi, double e) {
  return Norm360(AscendantFromRamc(Norm360(ramc + 180), phi, e));
}

bool MutationSubstancePoint(double& longitude, bool isMutation, double ramc, double e, double phi) {
  longitude = 0;
  const double g = TanDeg(phi) * TanDeg(e) * SinDeg(ramc);
  if (!std::isfinite(g) || std::fabs(g) > 1) return false;
  // The ascensional difference of the ecliptic point on the meridian; beyond |g| = 1 that point
  // neither rises nor sets.
  const double d = ArcSinDeg(g);
  const double f = isMutation ? 1.0 : 0.0;
  // Takes half of the arc 90 + d for mutation and one and a half for substance: ramc 100 and d 10
  // give h = 140 and h = 240.
  const double h = ramc - d + (90 + d) * (1.5 - f);
  longitude = Norm360(CuspFromPole(h, e, phi) + 180 + (1 - f) * 180);
  return true;
}

double AscendantFromMc(double mc, double phi, double ramc, double sinE) {
  // The inner arcsine is the declination of the MC. The arctangent stays within 90 degrees of
  // zero, which keeps the ascendant in the half circle following the MC; mc and ramc must describe
  // the same meridian.
  return Norm360(ArcTanDeg(CosDeg(ramc) * sinE * TanDeg(phi - ArcSinDeg(SinDeg(mc) * sinE))) + mc + 90);
}

double PrimaryDirectionLongitude(double longitude, double latitude, double phi, double ramc, double t,
                                 double arc) {
  double a = 0;
  double d = 0;
  EclipticToApparentRaDecl(longitude, latitude, 1, t, a, d);
  const double h = NormRange(ramc - a, -180, 180);
  const double q = TanDeg(phi) * TanDeg(d);
  // A circumpolar body has no ascensional difference; 0 gives it semi-arcs of 90 and a pole of 0.
  const double ad = std::fabs(q) > 1 ? 0.0 : ArcSinDeg(q);
  const double s = 90 + ad;
  // The share of the ascensional difference that the body has run through
  // on its semi-arc; below the horizon it is measured on the nocturnal arc.
  double x = 0;
  if (std::fabs(h) > std::fabs(s)) {
    // With ad = 20 and h = 145, the distance from the lower meridian is 35 of a 70 degree arc, so
    // x = 10. Both branches give x = ad at the horizon.
    x = std::fabs(NormRange(180 + h, -180, 180) / (90 - ad)) * ad;
  } else if (s != 0) {
    x = std::fabs(h / s) * ad;
  }
  // Keeps the division by TanDeg(d) below defined for a body on the equator, where x is 0 and so
  // is the pole.
  if (std::fabs(d) < 1e-7) d = 1e-7;
  const double pole = ArcTanDeg(SinDeg(x) / TanDeg(d));
  // East of the meridian w is 1 and x is subtracted (oblique ascension); west of it x is added
  // (oblique descension).
  const double w = NormRange(a - ramc, -180, 180) >= 0 ? 1.0 : -1.0;
  const double oblique = NormRange(a - w * x, 0, 360);
  const double target = oblique + arc;
  const double eps = MeanObliquity(t);
  // Only the solution within 90 degrees of the target counts, so the
  // direction of the two components serves as well as their quotient and
  // cannot divide by zero.
  const double l = ArcTan2Deg(-CosDeg(target - 90),
                              TanDeg(w * pole) * SinDeg(eps) + SinDeg(target - 90) * CosDeg(eps));
  return Norm360(NormRange(l, target - 90, target + 90));
}

double HorizonLatitude(double longitude, double ramc, double e, double latitude) {
  const double x = CosDeg(latitude) * CosDeg(longitude);
  const double y = CosDeg(latitude) * SinDeg(longitude) * CosDeg(e) - SinDeg(latitude) * SinDeg(e);
  const double z = SinDeg(e) * CosDeg(latitude) * SinDeg(longitude) + CosDeg(e) * SinDeg(latitude);
  // Folding by 180 degrees picks the real latitude: on the meridian, declination -30 gives -120
  // from the arctangent, hence 60.
  return NormRange(ArcTan2Deg(-(x * CosDeg(ramc) + y * SinDeg(ramc)), z), -90, 90);
}

double RaOffsetFromEcliptic(double longitude, double angle, double e, double latitude) {
  const double ra = ArcTan2Deg(SinDeg(longitude) * CosDeg(e) * CosDeg(latitude) - SinDeg(latitude) * SinDeg(e),
                               CosDeg(longitude) * CosDeg(latitude));
  return NormRange(ra - angle, -180, 180);
}

double EclipticToDeclination(double longitude, double e, double latitude) {
  double radius = 0;
  double declination = 0;
  double ra = 0;
  CartesianToPolar(CosDeg(longitude) * CosDeg(latitude),
                   CosDeg(e) * CosDeg(latitude) * SinDeg(longitude) - SinDeg(e) * SinDeg(latitude),
                   SinDeg(e) * CosDeg(latitude) * SinDeg(longitude) + CosDeg(e) * SinDeg(latitude), radius,
                   declination, ra);
  return declination;
}
