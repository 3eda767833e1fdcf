#pragma once
// Planet rings of a chart: for every shown point of one horoscope a tick at
// its exact position and its symbol, placed so that symbols keep 55 symbol
// sizes apart (pulled inward, or spread along the circle with connectors to
// their ticks), an optional retrograde mark and position label; each symbol
// is registered for picking when the canvas has a hit list. A ring marked
// for the square chart fills the sign cells instead (square_chart.h).

#include "chart/symbol_spreading.h"

#include <vector>

class CBeschriftungDef;
class CPlanetDef;
class THorBasis;
class TMyCanvas;

// factor: the harmonic factor or dial divisor of the ring; ringNumber 1..3
// selects its rotation.
void PaintPlanetRing(TMyCanvas& canvas, const CPlanetDef& ring, const CBeschriftungDef* label, double factor,
                     int ringNumber, THorBasis* h);

// The symbols of a ring where they are drawn: the items of the shown points
// with their placed centres (and spread angles).
std::vector<CAusgleichItem> PlacePlanetSymbols(const CPlanetDef& ring, double factor, int ringNumber, THorBasis* h);

// One symbol at its item's centre, which becomes a gap point for the lines
// drawn after it.
void PaintPlanetSymbol(TMyCanvas& canvas, const CPlanetDef& ring, const CAusgleichItem& item, THorBasis* h,
                       int ringNumber);

// The symbol of a dragged point: mode 1 and 2 draw it in grey, mode 3 in
// the chart background (erasing it); the text colour is kept.
void PaintDragSymbol(int mode, TMyCanvas& canvas, const CPlanetDef& ring, int ringNumber, const CAusgleichItem& item);

// A zodiac position at chart angle a and radius r: the degrees (bold)
// outside, the sign's glyph on the radius, the minutes inside.
void PaintPositionLabel(TMyCanvas& canvas, double longitude, double angle, double radius);
