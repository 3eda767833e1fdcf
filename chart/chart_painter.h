#pragma once
// The chart painter: draws a chart wheel (one, two or three horoscopes on
// their rings) or an Indian square chart after a chart layout, on a chart
// canvas whose mapping the caller has set (logical square 0..4800).
//
// A chart is painted in this order, each step by the caller:
//   PaintChartWheel   the planet rings, the layout's other rings, the stars;
//   PaintAspectLines  the chart function in the centre, then the inner
//                     rings again (chart_functions.h);
//   PaintRhythmRing   the house rhythm (rhythm_ring.h).
// The horoscopes belong to the caller; horoscopes 2 and 3 may be null, and
// rings of a missing horoscope are left out. The painter keeps what it needs
// between the steps in PainterState(); the caller sets its layout number
// first. Drawing is in logical units relative to the chart centre, which
// PaintChartWheel makes the canvas origin.

#include <string>

class CHorDarst;
class TCanvas;
class THorBasis;
class TMyCanvas;

void PaintChartWheel(TMyCanvas& canvas, THorBasis* h1, THorBasis* h2, const CHorDarst* layout,
                     THorBasis* h3 = nullptr);

// The layout's rings other than planet and star rings, then its free texts.
// The second pass (after a chart function) paints only what lies inside the
// function area.
void PaintChartLayout(TMyCanvas& canvas, THorBasis* h1, THorBasis* h2, bool secondPass, const CHorDarst* layout,
                      THorBasis* h3 = nullptr);

// The rotation R1 of the first ring by the rotation mode of the display
// settings ("w0-"): -1 the AC on the left, -2 the sign boundary nearest to
// it, -3 the nearest cardinal point, -10 the MC at the top; any other value
// is the rotation itself (0 puts 0 Aries on the right).
double WheelRotation(int mode, double ac, double mc);

// The name of a divisional chart ("Navamsha" for 9), empty for a number
// that has none.
std::string DivisionalChartName(int divisionalNumber);
// Sets the placeholder "GRAFIKTYP" to the divisional chart's name (cleared
// for a wheel or a number without name) and tells the settings' chart-type
// notification whether a square chart (1) or a wheel (0) is drawn.
void SetDivisionalChartTitle(bool squareChart, int divisionalNumber);

// A box in device pixels filled with the button face, framed in three
// dimensions (light top left, shadow bottom right) frameWidth pixels wide.
void DrawButtonFaceBox(TCanvas& canvas, int left, int top, int right, int bottom, int frameWidth);
