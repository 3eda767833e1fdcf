#include "calc/astro/mundane_directions.h"

#include <cmath>
#include <limits>

#include "core/astro_math.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TVector Unit(double latitude, double longitude) {
  TVector v;
  PolarToCartesian(1, latitude, longitude, v.x, v.y, v.z);
  return v;
}

TVector Cross(const TVector& a, const TVector& b) {
  TVector c;
  CrossProduct(a, b, c);
  return c;
}

// The ecliptic of the date seen from the true equator: where its axes go.
// The nutation is applied to first order, so the images are not quite
// orthonormal; every ecliptic degree is still a combination of the two.
class TTrueEcliptic {
 public:
  explicit TTrueEcliptic(double t) : t_(t), x_(Image(1, 0, 0)), y_(Image(0, 1, 0)), normal_(Cross(x_, y_)) {}

  const TVector& Normal() const { return normal_; }

  // The equatorial direction of the ecliptic degree.
  TVector Degree(double longitude) const {
    const double c = CosDeg(longitude), s = SinDeg(longitude);
    return {c * x_.x + s * y_.x, c * x_.y + s * y_.y, c * x_.z + s * y_.z};
  }

  // The longitude of a direction in the plane of the ecliptic: the
  // solution of direction = u x + v y, scaled by the (positive) determinant.
  double Longitude(const TVector& direction) const {
    const double xx = DotProduct(x_, x_), xy = DotProduct(x_, y_), yy = DotProduct(y_, y_);
    const double cx = DotProduct(direction, x_), cy = DotProduct(direction, y_);
    return Norm360(ArcTan2Deg(cy * xx - cx * xy, cx * yy - cy * xy));
  }

 private:
  TVector Image(double x, double y, double z) const {
    EclipticToEquatorial(x, y, z, t_);
    ApplyNutation(x, y, z, t_);
    return {x, y, z};
  }

  double t_;
  TVector x_, y_, normal_;
};

// The ecliptic degree on the great circle through the axis point and the
// point, on the half of the circle that holds the point (the halves meet in
// the axis point and its opposite). NaN when the two points do not fix a
// circle or the circle is the ecliptic.
double OnGreatCircle(const TVector& axis, const TVector& point, const TTrueEcliptic& ecliptic) {
  constexpr double kDegenerate = 1e-12;
  const TVector normal = Cross(axis, point);
  if (VectorLength(normal) < kDegenerate) return kNaN;
  const TVector towardsPoint = Cross(normal, axis);
  TVector meet = Cross(normal, ecliptic.Normal());
  if (VectorLength(meet) < kDegenerate) return kNaN;
  if (DotProduct(meet, towardsPoint) < 0) ScaleVector(meet, -1);
  return ecliptic.Longitude(meet);
}

// The ecliptic degree of right ascension ra.
double OnHourCircle(double ra, const TTrueEcliptic& ecliptic) {
  return OnGreatCircle(TVector{0, 0, 1}, Unit(0, ra), ecliptic);
}

// The ecliptic degree whose semi-arc position with the meridian at ramc is
// the target. The position grows with the longitude wherever every degree
// rises and sets, so the search brackets the degree where the difference
// turns from below to above and narrows it; where it could turn more than
// once (beyond the polar circles) the bracket next to the guess is taken.
double OnSemiArc(double target, double phi, double ramc, double guess, const TTrueEcliptic& ecliptic) {
  auto difference = [&](double longitude) {
    double radius = 0, decl = 0, ra = 0;
    const TVector v = ecliptic.Degree(longitude);
    CartesianToPolar(v.x, v.y, v.z, radius, decl, ra);
    const double position = SemiArcPosition(ra, decl, phi, ramc);
    return std::isfinite(position) ? NormRange(position - target, -180, 180) : kNaN;
  };
  constexpr int kSamples = 36;
  constexpr double kStep = 360.0 / kSamples;
  double low = kNaN, gLow = 0, high = 0, gHigh = 0, nearest = 360;
  double a = guess - 180, ga = difference(a);
  for (int k = 1; k <= kSamples; ++k) {
    const double b = guess - 180 + k * kStep, gb = difference(b);
    if (ga <= 0 && gb > 0) {
      const double distance = std::fabs(NormRange(a + kStep / 2 - guess, -180, 180));
      if (distance < nearest) {
        nearest = distance;
        low = a, gLow = ga, high = b, gHigh = gb;
      }
    }
    a = b, ga = gb;
  }
  if (!std::isfinite(low)) return kNaN;
  // Regula falsi with the Illinois step keeps the bracket and converges fast.
  int side = 0;
  for (int i = 0; i < 100 && high - low > 1e-12; ++i) {
    const double x = gHigh - gLow > 0 ? low - gLow * (high - low) / (gHigh - gLow) : (low + high) / 2;
    const double gx = difference(x);
    if (!std::isfinite(gx)) return kNaN;
    if (gx == 0) return Norm360(x);
    if (gx < 0) {
      low = x, gLow = gx;
      if (side == -1) gHigh /= 2;
      side = -1;
    } else {
      high = x, gHigh = gx;
      if (side == 1) gLow /= 2;
      side = 1;
    }
  }
  return Norm360(std::fabs(gLow) < std::fabs(gHigh) ? low : high);
}

}  // namespace

double SemiArcPosition(double ra, double decl, double phi, double ramc) {
  if (!std::isfinite(ra) || !std::isfinite(decl) || !std::isfinite(phi) || !std::isfinite(ramc)) return kNaN;
  const double q = TanDeg(phi) * TanDeg(decl);
  const double ad = std::fabs(q) > 1 ? 0.0 : ArcSinDeg(q);
  const bool above = q + CosDeg(ra - ramc) >= 0;
  const double p = above ? (NormRange(ra - ramc, -180, 180) / (ad + 90) + 3) * 90
                         : (NormRange(ra - ramc + 180, -180, 180) / (90 - ad) + 1) * 90;
  // A body on the rising horizon comes out at 360.
  return std::isfinite(p) ? Norm360(p) : kNaN;
}

double MundaneDirectedLongitude(TMundaneMeasure measure, double longitude, double latitude, double phi, double ramc,
                                double t, double arc) {
  const TTrueEcliptic ecliptic(t);
  double ra = 0, decl = 0;
  EclipticToApparentRaDecl(longitude, latitude, 1, t, ra, decl);
  const double byHourCircle = OnHourCircle(ra + arc, ecliptic);
  double directed = kNaN;
  switch (measure) {
    case TMundaneMeasure::HourCircle: return byHourCircle;
    case TMundaneMeasure::PositionCircle: {
      // The circles of position turn with the horizon: the point and the
      // south point of the horizon (or its north point, which lies on the
      // same circles) are carried along by the arc.
      const double turned = ramc + arc;
      const TVector south{SinDeg(phi) * CosDeg(turned), SinDeg(phi) * SinDeg(turned), -CosDeg(phi)};
      directed = OnGreatCircle(south, Unit(decl, ra + arc), ecliptic);
      break;
    }
    case TMundaneMeasure::SemiArc:
      directed = OnSemiArc(SemiArcPosition(ra, decl, phi, ramc), phi, ramc + arc, byHourCircle, ecliptic);
      break;
  }
  return std::isfinite(directed) ? directed : byHourCircle;
}
