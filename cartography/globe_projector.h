#pragma once
// The geometry of the globe control: map points in whole arc minutes, sphere
// points on a sphere of 3437.7 arc minutes (one radian) radius, the rotation
// matrix of the orthographic view or the scale of the flat map, the view
// rectangle in plane units, the zoom and the screen offset, and the history
// of views. No drawing and no widgets: the control asks it where a point goes.
//
// Plane units are the arc minutes of the first two rotated components; y
// grows downward, so north is up. On screen a plane point lands at
// plane x zoom + offset; in output mode (printing, metafiles) that pixel is
// scaled by OutputScale and moved to OutputRect's corner.

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <deque>

enum class TGlobeProjection : uint8_t { gpSpherical, gpMercator };

struct TMapPoint {
  int32_t Lon = 0;  // arc minutes, east positive
  int32_t Lat = 0;  // arc minutes, north positive
  bool operator==(const TMapPoint&) const = default;
};

struct TSpherePoint {
  int16_t X = 0, Y = 0, Z = 0;
};

// Left, top, right, bottom; the meaning of the numbers is the user's (plane
// units, device pixels, or a box of longitudes and latitudes).
struct TGlobeRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TGlobeRect&) const = default;
};

inline constexpr double kSphereRadius = 3437.7;   // arc minutes per radian, as the map has it
inline constexpr double kMaxZoom = 5.0;
inline constexpr int kViewHistoryMax = 9;
// Off the globe, ScreenToGeo and GeoFrom3D answer with these.
inline constexpr TMapPoint kNoMapPoint{10800, 10800};

// Round as the map always has: half to even; held within 32 bits, and 0
// for what is no number.
int32_t RoundInt(double v);

TSpherePoint GeoTo3D(TMapPoint p, TGlobeProjection mode);
TMapPoint GeoFrom3D(TSpherePoint p, TGlobeProjection mode);

// Where a projected point lies and whether it faces the viewer.
struct TProjected {
  QPoint Pos;
  bool Facing = false;
};

class TGlobeProjector {
public:
  TGlobeProjector();

  TGlobeProjection Projection = TGlobeProjection::gpSpherical;
  int XRotation = 30;   // degrees: the latitude brought to the centre
  int YRotation = 0;    // degrees: minus the longitude brought to the centre
  double Zoom = 1.0;    // screen pixels per plane unit
  // The pixel of the plane origin. Kept in 32 bits: at the highest zoom the
  // offsets of views near the map's edges pass 16 bits.
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
  // The plane area on screen: from the client's top-left pixel to its far
  // corner. It reaches past the map where the window's shape is not the map's.
  TGlobeRect ViewRect;
  // The plane rectangle the view was set to. It is shown whole and centred,
  // and fitted again when the window changes its shape.
  TGlobeRect FitRect;

  bool OutputMode = false;
  TGlobeRect OutputRect;
  double OutputScale = 1.0;
  // The client pixel that lands on OutputRect's top-left corner.
  QPoint OutputOrigin;

  bool Spherical() const { return Projection == TGlobeProjection::gpSpherical; }
  int HalfWidth() const { return Spherical() ? 3438 : 10800; }
  int HalfHeight() const { return Spherical() ? 3438 : 5400; }
  // How far the view may scroll: the map's half extents, twice the radius on
  // the sphere.
  int ScrollLimitX() const { return Spherical() ? 6874 : 10800; }
  int ScrollLimitY() const { return Spherical() ? 6874 : 5400; }

  // After every change of rotation, zoom or projection.
  void RebuildMatrix();
  TProjected ProjectPoint(TSpherePoint p) const;
  TProjected ProjectGeo(TMapPoint p) const { return ProjectPoint(GeoTo3D(p, Projection)); }
  // The map point under a client pixel; false (and kNoMapPoint) off the globe.
  bool ScreenToGeo(int x, int y, TMapPoint& point) const;
  // A map point in plane units, and a plane point back to arc minutes
  // (false off the globe): without the screen's pixels, to the fraction.
  QPointF ToPlane(TMapPoint p) const;
  bool PlaneToGeo(double x, double y, double& lonMinutes, double& latMinutes) const;

  // Fits a plane rectangle whole into width x height pixels, its middle in
  // the middle; an empty rectangle shows everything. True when the zoom
  // changed.
  bool SetView(TGlobeRect rect, int width, int height);
  // Moves the view by plane units; it stops where an edge would pass the
  // scroll limits.
  void ScrollView(int dx, int dy);
  // The scroll-bar positions that belong to the offsets.
  int ScrollPosX() const;
  int ScrollPosY() const;
  // The plane rectangle of a rectangle of client pixels, held within the map.
  TGlobeRect ZoomTarget(const QRect& pixels) const;
  // The area being drawn on screen: the part of the client that the map or
  // the globe's square covers.
  TGlobeRect ScreenDrawRect() const;

  // The view history, newest first, at most kViewHistoryMax entries. A
  // rotation is kept as (x, y, x, y).
  void PushRotation();
  void PushView();
  bool PopView(TGlobeRect& entry);
  void ClearViewHistory() { History.clear(); }
  static bool IsRotationEntry(const TGlobeRect& e) { return e.Left == e.Right; }
  const std::deque<TGlobeRect>& ViewHistory() const { return History; }

  double Matrix[3][3];
  double Inverse[3][3];

private:
  void Push(const TGlobeRect& entry);
  std::deque<TGlobeRect> History;
};
