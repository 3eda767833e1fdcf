#pragma once
// The house rhythm on the chart: each house stands for an equal span of
// time ("RhythmusZahl" units of "EinheitRhythmus"); ticks divide the houses
// into those units, from each cusp into its house, and with
// "Rhythmusanzeige" 2 the first horoscope's houses show the date on which
// each begins. Painted after the chart function; layouts 3, 4, 10 and 11
// show no rhythm.

class CHorDarst;
class THorBasis;
class TMyCanvas;

void PaintRhythmRing(TMyCanvas& canvas, THorBasis* h1, THorBasis* h2, bool printing, const CHorDarst* layout,
                     THorBasis* h3 = nullptr);

// The Julian day (0h) of the day on which a house's rhythm span begins.
double RhythmHouseDate(int house, double start, double unitsPerHouse, double daysPerUnit, int direction);
// Where a cusp's date label stands: the cusp, or 7 degrees from the middle
// of its sign when it lies nearer, clear of the sign's glyph.
double RhythmLabelLongitude(double cusp);
