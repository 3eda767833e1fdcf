// Drawing of the map objects: visibility, thinning, the globe's rim, and the
// pens, brushes and fonts each kind of object takes.
#include "cartography/globe_core.h"

#include <algorithm>
#include <cmath>

namespace {

// Windows pen styles of the map file.
TPenStyle PenStyleOf(uint8_t style)
{
  // Style 0 and any number above 5 fall through to a solid pen, so an unknown style in the map
  // file still draws.
  switch (style) {
  case 1: return TPenStyle::Dash;
  case 2: return TPenStyle::Dot;
  case 3: return TPenStyle::DashDot;
  case 4: return TPenStyle::DashDotDot;
  case 5: return TPenStyle::Clear;
  default: return TPenStyle::Solid;
  }
}

bool Inside(const QRect& r, QPoint p) { return r.contains(p); }

}  // namespace

// Areas and lines are judged by their box, so Bounds must be current; DrawShape sees to that
// before it asks. On the globe the box is sampled point by point, on the flat map it is compared
// with the view rectangle. An outline without points is not visible, nor is a kind that is neither
// area, line nor place.
bool TGlobeObject::IsVisible(TGlobeCore& dc)
{
  const TGlobeProjector& v = dc.View;
  if (IsArea()) {
    if (Points.empty()) return false;
    if (v.Spherical()) {
      // The box is sampled every 5 degrees: a point of it in front of the
      // globe and near the drawn area makes the object worth drawing.
      for (int32_t lat = Bounds.Top;; lat += 300) {
        // Clamping to the far edge makes the last sample fall exactly on it: a box from 0 to 700
        // is tested at 0, 300, 600 and 700.
        const int32_t la = std::min(lat, Bounds.Bottom);
        for (int32_t lon = Bounds.Left;; lon += 300) {
          const int32_t lo = std::min(lon, Bounds.Right);
          const TProjected p = v.ProjectGeo({lo, la});
          if (p.Facing && Inside(dc.ClipRect, p.Pos)) return true;
          if (lo >= Bounds.Right) break;
        }
        if (la >= Bounds.Bottom) break;
      }
      return false;
    }
    const QPoint a = v.ProjectGeo({Bounds.Left, Bounds.Top}).Pos;
    const QPoint b = v.ProjectGeo({Bounds.Right, Bounds.Bottom}).Pos;
    // A box that shrinks to a single pixel column or row is not drawn. The view rectangle counts y
    // downward, so its edges are negated to compare them with latitudes: a view from -3000 to
    // -1000 shows latitudes 1000 to 3000.
    return a.x() != b.x() && a.y() != b.y() && Bounds.Right >= v.ViewRect.Left && v.ViewRect.Right >= Bounds.Left &&
           Bounds.Bottom >= -v.ViewRect.Bottom && -v.ViewRect.Top >= Bounds.Top;
  }
  if (IsPlace()) {
    if (v.Spherical()) return v.ProjectGeo(Anchor).Facing;
    return Anchor.Lon > v.ViewRect.Left && Anchor.Lon < v.ViewRect.Right && Anchor.Lat > -v.ViewRect.Bottom &&
           Anchor.Lat < -v.ViewRect.Top;
  }
  return false;
}

void TGlobeObject::Draw(TGlobeCore& dc)
{
  if (IsArea())
    DrawShape(dc);
  else if (IsPlace())
    DrawPlace(dc);
}

void TGlobeObject::DrawShape(TGlobeCore& dc)
{
  // The loop below indexes Points and Points3D with the same i, so both must have the same length.
  // CalcBounds also refreshes the box that IsVisible reads next.
  if (Points3D.size() != Points.size()) CalcBounds();
  if (!IsVisible(dc) || !dc.Canvas) return;
  TCanvas& canvas = *dc.Canvas;
  const double zoom = dc.View.Zoom;
  // Up to zoom 0.5 the outline is thinned twice: only each step-th point is looked at, and of
  // those a point within d minutes of the last one kept, in both directions, is dropped. Detail
  // level 3 at zoom 0.25 gives step 3 and d = 12.
  const size_t step = static_cast<size_t>(zoom > 0.5 ? 1 : std::max(1, dc.DetailLevel()));
  const int32_t d = static_cast<int32_t>(std::trunc(dc.DetailLevel() / zoom));
  const bool area = Kind == kKindArea;
  // The buffer belongs to the globe and is shared by all objects, so it is emptied before and
  // after use.
  std::vector<QPoint>& buffer = dc.PointBuffer;
  buffer.clear();
  bool selected = false;

  // The buffer holds kPointBufferSize points; a longer outline is drawn in
  // parts, each starting where the one before ended.
  const auto flush = [&](bool last) {
    if (buffer.size() >= 2) {
      // Pen and brush are chosen only once there is something to draw, so an outline that
      // collapses to one point leaves the canvas and the attribute cache alone.
      if (!selected) {
        SelectDrawingTools(dc, DrawKind);
        selected = true;
      }
      QPolygon poly;
      poly.reserve(static_cast<qsizetype>(buffer.size()));
      for (const QPoint& p : buffer) poly << p;
      if (area)
        canvas.Polygon(poly);
      else
        canvas.Polyline(poly);
    }
    if (last || buffer.empty()) {
      buffer.clear();
    } else {
      const QPoint keep = buffer.back();
      buffer.clear();
      buffer.push_back(keep);
    }
  };

  int32_t lastLon = 0, lastLat = 0;
  for (size_t i = 0; i < Points.size(); i += step) {
    const int32_t lon = Points[i][0], lat = Points[i][1];
    if (d != 0 && std::abs(lon - lastLon) <= d && std::abs(lat - lastLat) <= d) continue;
    lastLon = lon;
    lastLat = lat;
    const TProjected p = dc.Project(Points3D[i]);
    QPoint pos = p.Pos;
    if (!p.Facing) {
      // A point behind the globe lies on its rim, in the direction in which
      // it shows through; on screen the hidden stretch is skipped in jumps.
      // Printing puts it on the rim as well: drawn where it projects, the
      // far side of an outline would show through the near side.
      const double dx = pos.x() - dc.GlobeCentre.x(), dy = pos.y() - dc.GlobeCentre.y();
      const double len = std::hypot(dx, dy);
      // A point that projects onto the centre has no direction to the rim, and dividing by its
      // length of 0 must be avoided.
      if (len == 0) continue;
      // The offset from the centre is stretched to the globe's radius: (30, 40) has length 50, so
      // with radius 100 it becomes (60, 80).
      pos = QPoint(dc.GlobeCentre.x() + static_cast<int>(std::trunc(dx * dc.GlobeRadius / len)),
                   dc.GlobeCentre.y() + static_cast<int>(std::trunc(dy * dc.GlobeRadius / len)));
      // The loop adds its own step as well, so with step 1 a hidden point 10 is followed by point
      // 61.
      if (!dc.OutputMode()) i += 50 * step;
    }
    // Neighbouring points that fall on the same pixel are stored once.
    if (!buffer.empty() && buffer.back() == pos) continue;
    buffer.push_back(pos);
    if (buffer.size() >= static_cast<size_t>(kPointBufferSize)) flush(false);
  }
  if (buffer.size() >= 2 || selected) flush(true);
  buffer.clear();
}

void TGlobeObject::DrawPlace(TGlobeCore& dc)
{
  if (!dc.Canvas) return;
  const TProjected p = dc.View.ProjectGeo(Anchor);
  if (!p.Facing || !Inside(dc.ClipRect, p.Pos)) return;
  TCanvas& canvas = *dc.Canvas;
  // This has to come before the dot and the text: it sets the font whose height gives the dot's
  // radius, and PlaceTextSize, which is tested below.
  SelectDrawingTools(dc, DrawKind);
  const int x = p.Pos.x(), y = p.Pos.y();
  int r = 0;
  if (Kind == kKindPlaceDot) {
    // A font height of 12 gives radius 4. Heights below 6 give less than 2, and the place is
    // marked by a single white point instead of a circle.
    r = std::abs(canvas.FontHeight()) / 3;
    if (r < 2) {
      canvas.SetPenColour(kGlobeWhite);
      canvas.Line(x, y, x, y);
    } else {
      canvas.Ellipse(x - r, y - r, x + r, y + r);
    }
  }
  if (dc.PlaceTextSize >= dc.MinTextHeight()) canvas.TextOut(x + r, y, Name);
}

void TGlobeObject::SelectDrawingTools(TGlobeCore& dc, uint8_t drawKind)
{
  if (!dc.Canvas) return;
  TCanvas& canvas = *dc.Canvas;
  const bool isSelected = dc.SelectedObject() == this;
  if (IsPlace()) {
    // CachedAttribute tells what the canvas holds: an attribute index, -1 for the pen and brush
    // shared by places, or -2 for nothing reusable.
    if (dc.CachedAttribute != -1) {
      canvas.SetPen({kGlobeWhite, 1, TPenStyle::Solid});
      canvas.SetBrush({dc.CityColor, TBrushStyle::Solid});
      dc.CachedAttribute = -1;
    }
    const int key = AttributeIndex != 0 ? AttributeIndex : dc.Font().Size;
    if (key == dc.LastSizeKey) return;
    dc.LastSizeKey = key;
    // Zooming out shrinks the text, zooming in never enlarges it beyond its own size: key 10 gives
    // 5 at zoom 0.5 and stays 10 at zoom 3. The two limits are applied afterwards, the upper one
    // last.
    int size = std::min(key, static_cast<int>(std::trunc(key * dc.View.Zoom)));
    size = std::max(size, dc.MinTextHeight());
    size = std::min(size, dc.MaxTextHeight());
    dc.PlaceTextSize = size;
    dc.PlaceFont.Height = -dc.FontPixels(size);
    dc.PlaceFont.Colour = isSelected ? kGlobeRed : dc.Font().Colour;
    canvas.SetFont(dc.PlaceFont);
    return;
  }
  if (!isSelected && AttributeIndex == dc.CachedAttribute) return;
  const TGlobeAttribute* a = Overlay ? Overlay->Attribute(AttributeIndex) : nullptr;
  // TGlobeOverlay::Draw catches this, which ends the drawing of that overlay.
  if (!a) throw EGlobeException("Invalid attribute " + std::to_string(AttributeIndex));
  TCanvasPen pen{a->PenColour, 1, PenStyleOf(a->PenStyle)};
  if (isSelected) {
    pen = {kGlobeRed, 1, TPenStyle::Solid};
  } else if (dc.OutputMode()) {
    pen.Width = drawKind == kDrawCountry || drawKind == kDrawBorder ? 2 : drawKind == kDrawAkgLine ? 3 : 1;
  }
  canvas.SetPen(pen);
  int32_t fill = a->FillColour;
  if (dc.OutputMode()) {
    if (drawKind == kDrawCountry || drawKind == kDrawBorder)
      fill = kGlobeWhite;
    else if (drawKind == kDrawRiver || drawKind == kDrawLake)
      fill = kGlobeSilver;
  }
  canvas.SetBrush({fill, TBrushStyle::Solid});
  // After a selected object the canvas holds the red pen, which belongs to no attribute. Storing
  // -2 makes the next object select its own tools even if it has the same index.
  dc.CachedAttribute = isSelected ? -2 : AttributeIndex;
}
