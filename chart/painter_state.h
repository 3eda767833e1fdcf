#pragma once
// What the chart painter remembers of the chart it painted last, for the
// whole program: the chart window's mouse functions turn clicks into
// longitudes with it, and the next chart starts from it.
//
// The chart window and the print service write the layout number (the one
// they fetched the layout for), the point longitude of the chart functions
// and the cusps of the second house system before they paint; the painter
// writes the rest at every wheel.

#include <array>

// The cusps of a second house system, shown beside the horoscope's own.
struct TSecondHouseSystem {
  bool Available = false;
  std::array<double, 12> Cusps{};  // cusp 1 .. 12
};

struct TPainterState {
  int Layout = 1;                      // the layout number painted (7 mundane, 13 dial)
  int SettingsIndex = 0;               // its display-settings index
  std::array<double, 3> Rotation{};    // ring rotations R1..R3, degrees
  double SymbolSize = 5;               // "PlanSize-" of the settings index
  TSecondHouseSystem SecondHouses;
};

TPainterState& PainterState();
