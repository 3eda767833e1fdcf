/*
 * Converts between longitude and latitude in arc minutes, points on a sphere, and pixels of the
 * screen or printer, and manages zoom, scrolling and the history of views. SetView derives zoom
 * and offsets from a rectangle and then rebuilds the matrix and its inverse, on which the
 * projections in both directions depend. After any other change of rotation, zoom or projection,
 * RebuildMatrix has to run before the next conversion. The offsets are not part of the matrix, so
 * scrolling needs no rebuild. In the flat mode longitude and latitude are only scaled, and no
 * point counts as hidden.
 */
#include "cartography/globe_projector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// 180 degrees are 10800 arc minutes.
constexpr double kMinutesToRadians = std::numbers::pi / 10800.0;

// Radians to whole arc minutes, cut toward zero as the map always did.
int32_t ToMinutes(double radians) { return static_cast<int32_t>(std::trunc(radians * 10800.0 / std::numbers::pi)); }

int32_t Trunc32(double v)
{
  // Converting NaN or a value outside the range of int32_t is undefined in C++, so both cases are
  // handled before the cast.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

int16_t Round16(double v) { return static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0)); }

using TMatrix = double[3][3];

// Entries this close to 0 are 0: the grid lines and map edges that the
// rotations bring exactly onto an axis then stay straight.
void Multiply(const TMatrix& a, const TMatrix& b, TMatrix& out)
{
  // The product is collected in a local matrix, so out may be one of the factors; RebuildMatrix
  // makes use of that.
  TMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
      r[i][j] = std::abs(s) < 0.0005 ? 0.0 : s;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = r[i][j];
}

void Diagonal(TMatrix& m, double a, double b, double c)
{
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = 0;
  m[0][0] = a;
  m[1][1] = b;
  m[2][2] = c;
}

}  // namespace

int32_t RoundInt(double v)
{
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

TSpherePoint GeoTo3D(TMapPoint p, TGlobeProjection mode)
{
  if (mode == TGlobeProjection::gpMercator)
    return {static_cast<int16_t>(p.Lon), static_cast<int16_t>(p.Lat), 0};
  // Rounded, not cut toward zero: a cut moves every point up to a minute
  // toward the sphere's centre, and the map then reads places back from the
  // screen a minute or two off.
  const double lon = p.Lon * kMinutesToRadians, lat = p.Lat * kMinutesToRadians;
  // The poles lie on the Y axis, longitude 0 on positive X and 90 degrees east on positive Z.
  return {Round16(kSphereRadius * std::cos(lat) * std::cos(lon)), Round16(kSphereRadius * std::sin(lat)),
          Round16(kSphereRadius * std::cos(lat) * std::sin(lon))};
}

TMapPoint GeoFrom3D(TSpherePoint p, TGlobeProjection mode)
{
  if (mode == TGlobeProjection::gpMercator) {
    if (p.X >= -10800 && p.X <= 10800 && p.Y >= -5400 && p.Y <= 5400) return {p.X, p.Y};
    // A position outside the map gives its corner at 180 and 90 degrees instead of an error.
    return {10800, 5400};
  }
  // A point a little off the sphere (the inverse matrix is rounded) is read
  // as lying on it.
  const double s = std::clamp(p.Y / kSphereRadius, -1.0, 1.0);
  TMapPoint m;
  m.Lat = ToMinutes(std::asin(s));
  // The quotient below needs X other than 0; here the point lies at 90 degrees east or west, or on
  // a pole.
  if (p.X == 0) {
    m.Lon = p.Z > 0 ? 5400 : -5400;
  } else {
    m.Lon = ToMinutes(std::atan(static_cast<double>(p.Z) / p.X));
    // The arctangent covers only the half with positive X, so the other half is turned by 180
    // degrees: X = -1, Z = 1 gives -45, corrected to 135 degrees east.
    if (p.X < 0) m.Lon += p.Z > 0 ? 10800 : -10800;
  }
  return m;
}

TGlobeProjector::TGlobeProjector() { RebuildMatrix(); }

void TGlobeProjector::RebuildMatrix()
{
  // The inverse divides by the zoom, so 0 and non-finite values are replaced first.
  if (Zoom == 0 || !std::isfinite(Zoom)) Zoom = 1.0;
  if (!Spherical()) {
    // Y is negated because latitude grows upward and screen rows grow downward.
    Diagonal(Matrix, Zoom, -Zoom, Zoom);
    Diagonal(Inverse, 1 / Zoom, -1 / Zoom, 1 / Zoom);
    return;
  }
  const double ax = XRotation * 60 * kMinutesToRadians;
  // The quarter turn brings longitude 0 to the middle of the disc when YRotation is 0; without it
  // that meridian would lie on the rim.
  const double ay = (YRotation * 60 - 5400) * kMinutesToRadians;
  const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
  const TMatrix rx = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  const TMatrix ry = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
  const TMatrix rxT = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
  const TMatrix ryT = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
  TMatrix s, sInv;
  Diagonal(s, Zoom, -Zoom, Zoom);
  Diagonal(sInv, 1 / Zoom, -1 / Zoom, 1 / Zoom);
  // Read from right to left, a point is scaled and mirrored, turned about the polar axis, then
  // tilted about the horizontal one. The inverse undoes this in the opposite order, using the fact
  // that the inverse of a rotation is its transpose.
  Multiply(rx, ry, Matrix);
  Multiply(Matrix, s, Matrix);
  Multiply(sInv, ryT, Inverse);
  Multiply(Inverse, rxT, Inverse);
}

TProjected TGlobeProjector::ProjectPoint(TSpherePoint p) const
{
  const double v[3] = {static_cast<double>(p.X), static_cast<double>(p.Y), static_cast<double>(p.Z)};
  double row[3];
  for (int i = 0; i < 3; ++i) row[i] = Matrix[i][0] * v[0] + Matrix[i][1] * v[1] + Matrix[i][2] * v[2];
  const double sx = std::trunc(row[0]), sy = std::trunc(row[1]);
  TProjected r;
  // The viewer is on the side of negative Z; a point exactly on the rim still counts as visible.
  r.Facing = row[2] <= 0;
  if (!OutputMode) {
    r.Pos = QPoint(static_cast<int>(std::clamp(sx + OffsetX, -32768.0, 32767.0)),
                   static_cast<int>(std::clamp(sy + OffsetY, -32768.0, 32767.0)));
    return r;
  }
  const auto device = [](double v) {
    if (std::abs(v) > 32767) v = v > 0 ? 32767 : -32768;
    return static_cast<int>(std::nearbyint(v));
  };
  // The print origin is subtracted before scaling and the target's corner added after: a pixel at
  // 150 with origin 50, scale 4 and Left 20 lands at 420.
  r.Pos = QPoint(device((sx + OffsetX - OutputOrigin.x()) * OutputScale + OutputRect.Left),
                 device((sy + OffsetY - OutputOrigin.y()) * OutputScale + OutputRect.Top));
  return r;
}

bool TGlobeProjector::ScreenToGeo(int x, int y, TMapPoint& point) const
{
  if (!Spherical()) {
    point = {RoundInt((x - OffsetX) / Zoom), -RoundInt((y - OffsetY) / Zoom)};
    return true;
  }
  double lon = 0, lat = 0;
  // Outside the disc there is no place to report, so the point is set to kNoMapPoint and the
  // result is false.
  if (!PlaneToGeo((x - OffsetX) / Zoom, (y - OffsetY) / Zoom, lon, lat)) {
    point = kNoMapPoint;
    return false;
  }
  point = {RoundInt(lon), RoundInt(lat)};
  return true;
}

QPointF TGlobeProjector::ToPlane(TMapPoint p) const
{
  const TSpherePoint s = GeoTo3D(p, Projection);
  const double v[3] = {static_cast<double>(s.X), static_cast<double>(s.Y), static_cast<double>(s.Z)};
  // The matrix contains the zoom, so dividing by it leaves rotated plane coordinates that depend
  // on neither zoom nor offsets. PlaneToGeo takes the same kind of coordinates.
  return {(Matrix[0][0] * v[0] + Matrix[0][1] * v[1] + Matrix[0][2] * v[2]) / Zoom,
          (Matrix[1][0] * v[0] + Matrix[1][1] * v[1] + Matrix[1][2] * v[2]) / Zoom};
}

bool TGlobeProjector::PlaneToGeo(double x, double y, double& lonMinutes, double& latMinutes) const
{
  if (!Spherical()) {
    lonMinutes = x;
    latMinutes = -y;
    return true;
  }
  const double dx = x * Zoom, dy = y * Zoom;
  const double r = kSphereRadius * Zoom;
  // This is the squared depth of the sphere below the point, and it is negative beyond the rim.
  // With radius 100, the point (60, 0) gives 6400, a depth of 80.
  const double q = r * r - (dx * dx + dy * dy);
  if (q < 0) return false;
  // The point goes back through the inverse matrix in full precision: the
  // place under the cursor is read to the minute when the zoom allows it.
  const double v[3] = {dx, dy, -std::sqrt(q)};
  double s[3];
  for (int i = 0; i < 3; ++i) s[i] = Inverse[i][0] * v[0] + Inverse[i][1] * v[1] + Inverse[i][2] * v[2];
  constexpr double kToMinutes = 10800.0 / std::numbers::pi;
  latMinutes = std::atan2(s[1], std::hypot(s[0], s[2])) * kToMinutes;
  lonMinutes = std::atan2(s[2], s[0]) * kToMinutes;
  return true;
}

bool TGlobeProjector::SetView(TGlobeRect rect, int width, int height)
{
  const double oldZoom = Zoom;
  // A rectangle without width or height stands for the whole map, which also keeps w and h from
  // being 0.
  if (rect.Left == rect.Right || rect.Top == rect.Bottom) rect = {-HalfWidth(), -HalfHeight(), HalfWidth(), HalfHeight()};
  FitRect = {std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom), std::max(rect.Left, rect.Right),
             std::max(rect.Top, rect.Bottom)};
  const double w = static_cast<double>(FitRect.Right) - FitRect.Left;
  const double h = static_cast<double>(FitRect.Bottom) - FitRect.Top;
  // The whole rectangle, however the window's shape differs from its own:
  // the side that fills the window sets the zoom.
  double zoom = std::min(width / w, height / h);
  zoom = std::min(zoom, kMaxZoom);
  // A control of no size yet keeps the unset zoom.
  if (!(zoom > 0) || !std::isfinite(zoom)) zoom = 1.0;
  Zoom = zoom;
  const double cx = (static_cast<double>(FitRect.Left) + FitRect.Right) / 2;
  const double cy = (static_cast<double>(FitRect.Top) + FitRect.Bottom) / 2;
  // The centre of the rectangle goes to the middle of the window. For -100 to 300 in a window 800
  // wide at zoom 2, the centre 100 gives the offset 400 - 200 = 200.
  OffsetX = RoundInt(width / 2.0 - cx * Zoom);
  OffsetY = RoundInt(height / 2.0 - cy * Zoom);
  // FitRect is what was asked for, ViewRect what the window really shows; it reaches further in
  // the direction that does not set the zoom.
  ViewRect = {RoundInt(-OffsetX / Zoom), RoundInt(-OffsetY / Zoom), RoundInt((width - OffsetX) / Zoom),
              RoundInt((height - OffsetY) / Zoom)};
  RebuildMatrix();
  return Zoom != oldZoom;
}

void TGlobeProjector::ScrollView(int dx, int dy)
{
  // The whole view moves, so that it stays what is on screen; a view that
  // already reaches past a limit does not move further out.
  const auto hold = [](int d, int32_t lo, int32_t hi, int limit) {
    // With limit 100 and the left edge at -90, a move of -30 is cut to -10; with the edge already
    // at -120 it becomes 0.
    if (d < 0) return std::max(d, std::min(0, -limit - lo));
    if (d > 0) return std::min(d, std::max(0, limit - hi));
    return 0;
  };
  dx = hold(dx, ViewRect.Left, ViewRect.Right, ScrollLimitX());
  dy = hold(dy, ViewRect.Top, ViewRect.Bottom, ScrollLimitY());
  // FitRect moves along, so a later PushView records the scrolled position.
  for (TGlobeRect* r : {&ViewRect, &FitRect}) {
    r->Left += dx;
    r->Right += dx;
    r->Top += dy;
    r->Bottom += dy;
  }
  OffsetX -= Trunc32(dx * Zoom);
  OffsetY -= Trunc32(dy * Zoom);
}

// The window's left edge in map units, counted from -kSphereRadius, so a view that starts there
// has position 0.
int TGlobeProjector::ScrollPosX() const { return -Trunc32(OffsetX / Zoom - kSphereRadius); }
int TGlobeProjector::ScrollPosY() const { return -Trunc32(OffsetY / Zoom - kSphereRadius); }

TGlobeRect TGlobeProjector::ZoomTarget(const QRect& r) const
{
  TGlobeRect v;
  v.Left = Trunc32(r.left() / Zoom) + ViewRect.Left;
  v.Top = Trunc32(r.top() / Zoom) + ViewRect.Top;
  // QRect::right() is the last pixel inside the rectangle, so 1 is added to get its far edge.
  v.Right = Trunc32((r.right() + 1) / Zoom) + ViewRect.Left;
  v.Bottom = Trunc32((r.bottom() + 1) / Zoom) + ViewRect.Top;
  const auto hold = [](int32_t& lo, int32_t& hi, int32_t half) {
    const int32_t w = std::min(hi - lo, 2 * half);
    // The selection is moved back into the map with its size kept where possible: with half = 100,
    // the range 90 to 120 becomes 70 to 100.
    lo = std::max(-half, lo);
    hi = std::min(half, lo + w);
    lo = std::max(-half, hi - w);
  };
  hold(v.Left, v.Right, HalfWidth());
  hold(v.Top, v.Bottom, HalfHeight());
  return v;
}

TGlobeRect TGlobeProjector::ScreenDrawRect() const
{
  const auto pixel = [this](double plane, int32_t offset) { return RoundInt(plane * Zoom + offset); };
  // Left and top stop at the window's edge, right and bottom at whichever ends first, the view or
  // the map.
  return {std::max(0, pixel(-HalfWidth(), OffsetX)), std::max(0, pixel(-HalfHeight(), OffsetY)),
          pixel(std::min(ViewRect.Right, HalfWidth()), OffsetX), pixel(std::min(ViewRect.Bottom, HalfHeight()), OffsetY)};
}

void TGlobeProjector::Push(const TGlobeRect& entry)
{
  // The newest entry is in front, so the oldest ones drop off the back when the history is full.
  History.push_front(entry);
  while (History.size() > static_cast<size_t>(kViewHistoryMax)) History.pop_back();
}

// Rotations share the history with views. Their opposite edges are equal, which a FitRect made by
// SetView never has, so the two kinds can be told apart.
void TGlobeProjector::PushRotation() { Push({XRotation, YRotation, XRotation, YRotation}); }

// FitRect is stored because SetView, given it again in a window of the same size, arrives at the
// same zoom.
void TGlobeProjector::PushView() { Push(FitRect); }

bool TGlobeProjector::PopView(TGlobeRect& entry)
{
  // With an empty history the caller's entry stays unchanged.
  if (History.empty()) return false;
  entry = History.front();
  History.pop_front();
  return true;
}
