/*
 * Finds the symbol or longitude under the mouse and moves a copy of a picked symbol round the
 * chart. PickObject sets Picked and PickLongitude; BeginDrag copies the symbol and fixes its
 * radius, and MoveDragCopy turns PickLongitude back into a point on that circle. The objects stay
 * owned by the list, while Picked and DragSource merely point into it.
 */
#include "chart/hit_objects.h"

#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "chart/painter_support.h"
#include "core/astro_math.h"

#include <cmath>
#include <numbers>

namespace {

constexpr uint8_t kPlanetSymbolKind = 2;

}  // namespace

bool TGrafObject::HitTest(const TMyCanvas&, int, int) const { return false; }

TGrafPlanObject::TGrafPlanObject(const CAusgleichItem& item, uint8_t pointIndex) : Item(item), PointIndex(pointIndex)
{
  Kind = kPlanetSymbolKind;
}

bool TGrafPlanObject::HitTest(const TMyCanvas& canvas, int x, int y) const
{
  const double s = PainterState().SymbolSize;
  canvas.ToLogical(x, y);
  const double dx = x - std::nearbyint(Item.X), dy = y - std::nearbyint(Item.Y);
  // Compares squares to avoid a root: 324 is 18 squared, so at symbol size 1 a distance of 17 hits
  // and 18 misses.
  return dx * dx + dy * dy < 324 * s * s;
}

void TGrafObjects::PickObject()
{
  Picked = nullptr;
  if (Canvas) {
    for (const auto& object : Objects_) {
      if (object->Kind != kPlanetSymbolKind || !object->HitTest(*Canvas, MouseX, MouseY)) continue;
      Picked = object.get();
      PickLongitude = static_cast<TGrafPlanObject*>(Picked)->Item.Longitude;
      return;
    }
    // Overwrites the device point, so the next pick needs fresh mouse coordinates.
    Canvas->ToLogical(MouseX, MouseY);
  }
  const double x = MouseX, y = MouseY, r = Radius;
  if (x * x + y * y <= r * r)
    PickLongitude = Norm360(PainterState().Rotation[0] - ArcTan2Deg(y, x)) / HarmonicFactor();
  else
    Outside = true;
}

void TGrafObjects::BeginDrag()
{
  const auto* picked = dynamic_cast<const TGrafPlanObject*>(Picked);
  if (!picked) return;
  Outside = false;
  Dragging = true;
  DragSource = Picked;
  DragCopy = std::make_unique<TGrafPlanObject>(picked->Item, picked->PointIndex);
  DragCopy->Item.Retrograde = 0;
  DragRadius = static_cast<int32_t>(std::nearbyint(std::hypot(DragCopy->Item.X, DragCopy->Item.Y)));
}

void TGrafObjects::MoveDragCopy()
{
  if (!DragCopy) return;
  const double t = (PainterState().Rotation[0] - PickLongitude) * std::numbers::pi / 180.0;
  DragCopy->Item.X = DragRadius * std::cos(t);
  DragCopy->Item.Y = DragRadius * std::sin(t);
}

void TGrafObjects::EndDrag()
{
  Outside = false;
  Dragging = false;
  DragSource = nullptr;
  DragCopy.reset();
}

void TGrafObjects::ClearObjects()
{
  // Drops the pointers into the list before the objects they point to are destroyed.
  EndDrag();
  Picked = nullptr;
  Objects_.clear();
}
