#pragma once
// The drawn point symbols of a chart window, for picking and dragging them
// with the mouse. The window owns one TGrafObjects and hands it to its
// canvas (TMyCanvas::HitList); the painter registers each planet symbol it
// draws there, so a printout or picture, whose canvas has no list, registers
// nothing. A pick turns the mouse point into the symbol under it or, inside
// the chart circle, into the longitude it points at; a drag moves a copy of
// the picked symbol along its own circle.
//
// Positions are logical units from the chart centre (the painter's origin);
// the rotation of ring 1 and the symbol size come from the painter state of
// the chart painted last.

#include "chart/symbol_spreading.h"

#include <cstdint>
#include <memory>
#include <vector>

class TMyCanvas;

class TGrafObject {
public:
  TGrafObject() = default;
  virtual ~TGrafObject() = default;
  // Whether the device point hits the object; a plain object is never hit.
  virtual bool HitTest(const TMyCanvas& canvas, int x, int y) const;
  uint8_t Kind = 0;  // 2 for a planet symbol
};

class TGrafPlanObject : public TGrafObject {
public:
  TGrafPlanObject(const CAusgleichItem& item, uint8_t pointIndex);
  // Within 18 symbol sizes of the symbol's centre, strictly.
  bool HitTest(const TMyCanvas& canvas, int x, int y) const override;
  CAusgleichItem Item;
  uint8_t PointIndex;
};

class TGrafObjects {
public:
  TGrafObjects() = default;
  ~TGrafObjects() { ClearObjects(); }
  TGrafObjects(const TGrafObjects&) = delete;
  TGrafObjects& operator=(const TGrafObjects&) = delete;

  void Add(std::unique_ptr<TGrafObject> object) { Objects_.push_back(std::move(object)); }
  int Count() const { return static_cast<int>(Objects_.size()); }
  TGrafObject* Items(int index) const { return Objects_[static_cast<size_t>(index)].get(); }

  // The first symbol under MouseX, MouseY (a device point) becomes Picked
  // and PickLongitude its longitude. Otherwise the mouse point becomes
  // logical, and inside the chart circle (its rim included) PickLongitude is
  // the longitude there; outside, Outside is set and PickLongitude kept.
  void PickObject();
  // Starts dragging a copy of the picked symbol (without its retrograde
  // mark); nothing happens while no symbol is picked.
  void BeginDrag();
  // The copy moves to PickLongitude on its own circle.
  void MoveDragCopy();
  void EndDrag();
  void ClearObjects();

  int32_t Radius = 2400;          // the chart radius, logical units
  TGrafObject* Picked = nullptr;
  TGrafObject* DragSource = nullptr;
  std::unique_ptr<TGrafPlanObject> DragCopy;
  int32_t DragRadius = 0;
  double PickLongitude = 0;
  int MouseX = 0, MouseY = 0;
  TMyCanvas* Canvas = nullptr;
  bool Outside = false;
  bool Dragging = false;

private:
  std::vector<std::unique_ptr<TGrafObject>> Objects_;
};
