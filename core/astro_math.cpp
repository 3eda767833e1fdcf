#include "core/astro_math.h"

#include <cmath>
#include <limits>

#include "core/exceptions.h"

namespace {

[[noreturn]] void RaiseMath(const char* what)
{
  throw EMathError(what);
}

inline double Checked(double v)
{
  if (!std::isfinite(v))
    RaiseMath("Gleitkommaüberlauf");
  return v;
}

inline double Divide(double a, double b)
{
  if (b == 0)
    RaiseMath("Gleitkommadivision durch Null");
  return Checked(a / b);
}

inline void CheckArg(double x)
{
  if (!std::isfinite(x))
    RaiseMath("Ungültige Gleitkommaoperation");
}

} // namespace

// ---------------------------------------------------------------- trigonometry

double SinDeg(double angle)
{
  CheckArg(angle);
  return std::sin(angle * DegToRad);
}

double CosDeg(double angle)
{
  CheckArg(angle);
  return std::cos(angle * DegToRad);
}

double TanDeg(double angle)
{
  CheckArg(angle);
  double r = angle * DegToRad;
  return Divide(std::sin(r), std::cos(r));
}

double ArcTanDeg(double x)
{
  if (std::isnan(x))
    RaiseMath("Ungültige Gleitkommaoperation");
  return std::atan(x) * RadToDeg;
}

double ArcSinDeg(double x)
{
  if (std::isnan(x))
    RaiseMath("Ungültige Gleitkommaoperation");
  if (std::fabs(x) == 1)
    return 90 * x;
  if (std::fabs(x) <= 1e-7)
    return x * RadToDeg;
  double q = (1 - x) * (1 + x);
  if (q < 0)
    RaiseMath("Ungültige Gleitkommaoperation");
  return std::atan(x / std::sqrt(q)) * RadToDeg;
}

double ArcCosDeg(double x)
{
  if (std::isnan(x))
    RaiseMath("Ungültige Gleitkommaoperation");
  if (std::fabs(x) == 1)
    return 90 - 90 * x;
  return 90 - ArcSinDeg(x);
}

double ArcTan2Deg(double y, double x)
{
  if (std::isnan(x) || std::isnan(y))
    RaiseMath("Ungültige Gleitkommaoperation");
  if (x == 0 && y == 0)
    return 0;
  double f = std::fabs(x);
  double g = std::fabs(y);
  double h;
  // The quotient never exceeds 1, so the arc tangent stays well conditioned.
  if (f > g)
    h = std::atan(g / f) * RadToDeg;
  else
    h = 90 - std::atan(f / g) * RadToDeg;
  if (x < 0)
    h = 180 - h;
  if (y < 0)
    h = -h;
  return h;
}

double FracPart(double x)
{
  return x - std::trunc(x);
}

// ---------------------------------------------------------------- vectors

void PolarToCartesian(double radius, double latitude, double longitude, double& x, double& y,
                      double& z)
{
  double cb = CosDeg(latitude);
  x = Checked(radius * cb * CosDeg(longitude));
  y = Checked(radius * cb * SinDeg(longitude));
  z = Checked(radius * SinDeg(latitude));
}

void AddPolarToVector(double radius, double longitude, double latitude, double& x, double& y,
                      double& z)
{
  double dx, dy, dz;
  PolarToCartesian(radius, latitude, longitude, dx, dy, dz);
  x = Checked(x + dx);
  y = Checked(y + dy);
  z = Checked(z + dz);
}

void CartesianToPolar(double x, double y, double z, double& radius, double& latitude,
                      double& longitude)
{
  double rho2 = Checked(x * x + y * y);
  radius = std::sqrt(Checked(rho2 + z * z));
  double lon = ArcTan2Deg(y, x);
  if (lon < 0) {
    lon += 360;
    // A longitude a hair below 0 would round up to 360 itself.
    if (lon >= 360)
      lon = 0;
  }
  longitude = lon;
  latitude = ArcTan2Deg(z, std::sqrt(rho2));
}

void CrossProduct(const TVector& a, const TVector& b, TVector& c)
{
  TVector r;
  r.x = Checked(a.y * b.z - a.z * b.y);
  r.y = Checked(a.z * b.x - a.x * b.z);
  r.z = Checked(a.x * b.y - a.y * b.x);
  c = r;
}

double DotProduct(const TVector& a, const TVector& b)
{
  return Checked(a.x * b.x + a.y * b.y + a.z * b.z);
}

void ScaleVector(TVector& v, double factor)
{
  v.x = Checked(v.x * factor);
  v.y = Checked(v.y * factor);
  v.z = Checked(v.z * factor);
}

double VectorLength(const TVector& v)
{
  return std::sqrt(DotProduct(v, v));
}

// ---------------------------------------------------------------- rotations

double MeanObliquity(double T)
{
  return 23.43929111 - T * (46.815 + T * (0.00059 - 0.001813 * T)) / 3600;
}

void EclipticToEquatorial(double& x, double& y, double& z, double T)
{
  (void)x;
  double e = MeanObliquity(T);
  double c = CosDeg(e), s = SinDeg(e);
  double y1 = y * c - z * s;
  double z1 = y * s + z * c;
  y = y1;
  z = z1;
}

void EquatorialToEcliptic(double& x, double& y, double& z, double T)
{
  (void)x;
  double e = MeanObliquity(T);
  double c = CosDeg(e), s = SinDeg(e);
  double y1 = y * c + z * s;
  double z1 = -y * s + z * c;
  y = y1;
  z = z1;
}

void ApplyNutation(double& x, double& y, double& z, double T)
{
  constexpr double P2 = 6.283185307;
  constexpr double ArcSecPerRad = 206264.8062;
  double M = P2 * FracPart(0.993133 + 99.997306 * T);
  double D = P2 * FracPart(0.827362 + 1236.853087 * T);
  double F = P2 * FracPart(0.259089 + 1342.227826 * T);
  double N = P2 * FracPart(0.347346 - 5.372447 * T);
  double eps = 0.4090928 - 0.00022696 * T;

  double dpsi = (-17.2 * std::sin(N) - 1.319 * std::sin(2 * (F - D + N)) -
                 0.227 * std::sin(2 * (F + N)) + 0.206 * std::sin(2 * N) + 0.143 * std::sin(M)) /
                ArcSecPerRad;
  double deps = (9.203 * std::cos(N) + 0.574 * std::cos(2 * (F - D + N)) +
                 0.098 * std::cos(2 * (F + N)) - 0.09 * std::cos(2 * N)) /
                ArcSecPerRad;

  double c = std::cos(eps) * dpsi;
  double s = std::sin(eps) * dpsi;
  double dx = -(c * y + s * z);
  double dy = c * x - deps * z;
  double dz = s * x + deps * y;
  x = Checked(x + dx);
  y = Checked(y + dy);
  z = Checked(z + dz);
}

void RotateByColatitude(double& x, double& y, double& z, double latitude)
{
  (void)y;
  double s = SinDeg(latitude), c = CosDeg(latitude);
  double x1 = x * s - z * c;
  double z1 = z * s + x * c;
  x = x1;
  z = z1;
}

void EclipticToRaDecl(double longitude, double latitude, double T, double& rightAscension,
                      double& declination)
{
  double x, y, z, r;
  PolarToCartesian(1, latitude, longitude, x, y, z);
  EclipticToEquatorial(x, y, z, T);
  CartesianToPolar(x, y, z, r, declination, rightAscension);
}

void RaDeclToEcliptic(double rightAscension, double declination, double T, double& longitude,
                      double& latitude)
{
  double x, y, z, r;
  PolarToCartesian(1, declination, rightAscension, x, y, z);
  EquatorialToEcliptic(x, y, z, T);
  CartesianToPolar(x, y, z, r, latitude, longitude);
}

void EclipticToApparentRaDecl(double longitude, double latitude, double distance, double T,
                              double& rightAscension, double& declination)
{
  double x, y, z, r;
  PolarToCartesian(distance, latitude, longitude, x, y, z);
  EclipticToEquatorial(x, y, z, T);
  ApplyNutation(x, y, z, T);
  CartesianToPolar(x, y, z, r, declination, rightAscension);
}

void EclipticToHorizon(double longitude, double latitude, double distance, double ramc,
                       double geoLatitude, double T, double& azimuth, double& altitude)
{
  double ra, decl, x, y, z, r;
  EclipticToApparentRaDecl(longitude, latitude, distance, T, ra, decl);
  PolarToCartesian(distance, decl, ramc - ra, x, y, z);
  RotateByColatitude(x, y, z, geoLatitude);
  CartesianToPolar(x, y, z, r, altitude, azimuth);
}

double MundanePosition(double longitude, double latitude, double geoLatitude, double ramc,
                       double T)
{
  double x, y, z, r, ra, d;
  PolarToCartesian(1, latitude, longitude, x, y, z);
  EclipticToEquatorial(x, y, z, T);
  CartesianToPolar(x, y, z, r, d, ra);

  double h = NormRange(ra - ramc, -180, 180);
  double q = Checked(-TanDeg(geoLatitude) * TanDeg(d));
  // A circumpolar body gets the semi-arc 0 ...
  double m = std::fabs(q) <= 1 ? ArcCosDeg(q) : 0;
  m = Norm360(m);
  // ... which is then lifted a little so that it never divides by zero.
  for (int step = 0; m < 1e-30 && step < 64; ++step)
    m = (m + 5e-39) * 10;

  double p;
  if (std::fabs(h) > std::fabs(m))
    p = 90 - Divide(90 * NormRange(180 - h, -180, 180), NormRange(180 - m, -180, 180));
  else
    p = Divide(90 * h, m) - 90;
  return Norm360(p);
}

// ---------------------------------------------------------------- folding

double NormRange(double x, double lo, double hi)
{
  if (hi == lo)
    return x;
  CheckArg(x);
  // A value already in range stays exactly as it is: the fraction formula
  // would turn 330 into 329.99999999999994 and move it into the sign before.
  if (hi > lo ? (x >= lo && x < hi) : (x <= lo && x > hi))
    return x;
  double w = hi - lo;
  double r = lo + w * FracPart(FracPart((x - lo) / w) + 1);
  // Rounding can land exactly on the upper end, which belongs to the next turn.
  if (w > 0 ? r >= hi : r <= hi)
    r = lo;
  return r;
}

double Norm360(double x)
{
  return NormRange(x, 0, 360);
}

double AddAngles360(double a, double b)
{
  return Norm360(a + b);
}

int32_t WrapInt(int32_t n, int32_t first, int32_t last)
{
  int64_t m = static_cast<int64_t>(last) - first + 1;
  if (m == 0)
    RaiseMath("Division durch Null");
  int64_t k = ((static_cast<int64_t>(n) - first) % m + m) % m;
  return static_cast<int32_t>(first + k);
}

int32_t Wrap1To12(int32_t n)
{
  return WrapInt(n, 1, 12);
}

// ---------------------------------------------------------------- angle formulas

double ScaleTanAngle(double angle, double k)
{
  if (angle < 0 || angle > 360)
    angle = Norm360(angle);
  double r;
  if (angle == 90 || angle == 270)
    r = angle;
  else {
    r = ArcTanDeg(Checked(TanDeg(angle) * k));
    if (angle > 90 && angle < 270)
      r += 180;
    else if (angle > 270)
      r += 360;
  }
  return Norm360(r);
}

double RaToLongitude(double rightAscension, double obliquity)
{
  return ScaleTanAngle(rightAscension, Divide(1, CosDeg(obliquity)));
}

double RaToLongitudeCos(double angle, double k)
{
  return ScaleTanAngle(angle, Divide(1, k));
}

// The quotient c / d with its half-turn rule is the direction of (d, c); as a
// direction it also has the limit where d is 0 (RAMC 0 on the equator gives
// 90, not a division by zero). Only when both vanish, the ecliptic lying in
// the horizon, is there no ascendant.
// The ecliptic meets the horizon in two opposite degrees, and the ascendant
// is the one in the east: the half of the ecliptic after the MC, whose right
// ascensions follow the RAMC. The half-turn rule finds it wherever the MC
// culminates above the horizon; beyond the polar circles, where it may
// culminate below, the rule points to the western degree, and the ascendant
// and descendant are exchanged.
double AscendantFromRamc(double ramc, double geoLatitude, double obliquity)
{
  double c = CosDeg(ramc);
  double d = -(SinDeg(obliquity) * TanDeg(geoLatitude) + CosDeg(obliquity) * SinDeg(ramc));
  if (c == 0 && d == 0)
    RaiseMath("Gleitkommadivision durch Null");
  const double ac = Norm360(ArcTan2Deg(c, Checked(d)));
  const double fromMc = Norm360(ac - RaToLongitude(ramc, obliquity));
  return fromMc > 0 && fromMc < 180 ? ac : Norm360(ac + 180);
}

// The textbook form M = atan(tan(pole) / cos H), c = atan(tan H cos M /
// cos(M + e)) divides by cos H and loses all precision near H = 90 and 270.
// Multiplying through by cos H / cos M gives the same angle as the direction
// of (sin H, cos H cos e - tan(pole) sin e): the ascendant of RAMC H - 90
// under the pole. The half turn is chosen by the sign of sin H as before.
double CuspFromPole(double h, double obliquity, double pole)
{
  double sh = SinDeg(h);
  double d = CosDeg(h) * CosDeg(obliquity) - TanDeg(pole) * SinDeg(obliquity);
  return Norm360(ArcTan2Deg(sh, Checked(d)));
}

double CompositeMeanAngle(int32_t n, double previousMean, double newAngle)
{
  if (n == 1)
    return newAngle;
  if (n <= 0)
    RaiseMath("Division durch Null");
  double a = previousMean, b = newAngle;
  double f = ((n - 1) * a + b) / n;
  double limit = (n - 1) * 360.0 / n;
  auto spread = [&](double c) {
    return (n - 1) * std::fabs(NormRange(a - c, -180, 180)) + std::fabs(NormRange(b - c, -180, 180));
  };
  // At most n candidates 360/n apart; the one on the shorter arc between a
  // and b passes. Should rounding reject all of them, the closest one is kept.
  double best = f, bestSpread = spread(f);
  for (int32_t i = 0; i < n; ++i) {
    double s = spread(f);
    if (s <= limit)
      return f;
    if (s < bestSpread) {
      best = f;
      bestSpread = s;
    }
    f = Norm360(f + 360.0 / n);
  }
  return best;
}

// ---------------------------------------------------------------- time

double JulianCenturies(double jd)
{
  return (jd - 2451545) / 36525;
}

double SiderealTime(double jd, double utHours)
{
  // The day number of 0h UT of the civil day. floor rather than truncation,
  // so that days before Julian day 0.5 (before 4713 BC) get their own 0h too.
  double day0 = std::floor(jd - 0.5);
  return Norm360(15 * (6.656306 + 0.0657098242 * (day0 - 2445700) + 1.0027379093 * utHours));
}
