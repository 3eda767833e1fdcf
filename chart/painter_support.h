#pragma once
// What the chart painters share: the settings they read, the horoscope a
// ring element stands for, polar geometry about the chart centre and the
// two chart fonts. Internal to the chart painters.
//
// Geometry: the painter's origin is the chart centre; a point at chart angle
// t (degrees, growing clockwise on the screen) and radius r lies at
// (r cos t, r sin t); a longitude L of ring n stands at t = Rn - L.

#include <cstdint>
#include <string>
#include <vector>

class CBasisDef;
class CGdfLayout;
class CHorDarst;
class THorBasis;
class TMyCanvas;
struct TDisplaySettings;

// The display settings of GRAFIK.INI; null while no settings are loaded.
const TDisplaySettings* ChartSettings();
// Colour slots 40 and 41: the pen of all chart lines and the chart background.
int32_t ChartPenColour();
int32_t ChartBackgroundColour();
// The harmonic factor of the layout being painted: "Harmonic" (0 counts as
// 1) in a harmonic chart, 1 in every other layout.
double HarmonicFactor();
// The factor of the second horoscope's rings: the dial divisor
// "XXGradTeiler" in the dial layout (13), else the harmonic factor; 0
// counts as 1, so that no ring divides by it.
double DialDivisor();
// The ayanamsa of the settings at the date of a horoscope; 0 without one.
double AyanamsaOf(THorBasis* h);

// The horoscope an element of these flags belongs to (0x80 the third, 0x20
// the second, else the first), with its ring number 1..3 and its factor.
THorBasis* ElementHoroscope(uint16_t flags, THorBasis* h1, THorBasis* h2, THorBasis* h3, int& ring,
                            double& factor);
double RingRotation(int ring);

// Half the side of the chart square in logical units: the wheel's centre
// and the edge that nothing drawn may pass.
inline constexpr int kChartRadius = 2400;

inline constexpr int kMundaneLayout = 7;
inline constexpr int kDialLayout = 13;
bool MundaneLayout();
// The mundane position of an ecliptic point for a horoscope's place and time.
double MundaneOf(THorBasis* h, double longitude, double latitude = 0);
// Turns the longitude mundane in the mundane layout.
double DisplayLongitude(THorBasis* h, double longitude);
// Whether the houses are computed and hold cusps (computes them first).
bool HasComputedCusps(THorBasis* h);

double CosD(double degrees);
double SinD(double degrees);
// The chart angle halfway from a to the next angle b, counter-clockwise.
double MidAngle(double a, double b);
// A line along the radius at chart angle t from r1 to r2.
void RadialLine(TMyCanvas& canvas, double r1, double r2, double t);
// A whole circle about the centre.
void CircleAt(TMyCanvas& canvas, double x, double y, int radius);

// The chart text font (font 1 of section "Fonts") and the label font (font 2).
void SetChartFont(TMyCanvas& canvas);
void SetLabelFont(TMyCanvas& canvas);
std::string ChartFontName();
int ChartFontSize();

// The three labels of the dial layout's scale as the wheel writes them, in
// the chart text font (which this sets), with the box each takes: left and
// top edge, width and height in logical units about the centre.
struct TDialLabel {
  std::string Text;
  double Left = 0, Top = 0, Width = 0, Height = 0;
};
std::vector<TDialLabel> DialLabels(TMyCanvas& canvas);

// Half to even, as sizes round everywhere in the charts.
int RoundHalfEven(double v);
// Sets (an empty value removes) an entry of the settings' general
// placeholder values.
void SetChartPlaceholder(const std::string& name, const std::string& value);
