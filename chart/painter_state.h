#pragma once
// What the chart painter remembers of the chart it painted last, for the
// whole program: the chart window's mouse functions turn clicks into
// longitudes with it, and the next chart starts from it.

#include <array>

struct TPainterState {
  int Layout = 1;                      // the layout number painted
  int SettingsIndex = 0;               // its display-settings index
  std::array<double, 3> Rotation{};    // ring rotations R1..R3, degrees
  double SymbolSize = 5;               // "PlanSize-" of the settings index
};

TPainterState& PainterState();
