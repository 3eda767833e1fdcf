#pragma once
// The extra columns of a position list (the chart window's list and the
// printed one join them with tabs behind the longitude column), and the
// drawing colour of a point with the rulers of the four angles in the angles'
// colours.
//
// The ruler-colour horoscope is the renderer's ColourHoroscope
// (core/markup_renderer.h): the position list points it at its first
// horoscope while it draws a row (TRulerColourScope) and every point symbol
// the renderer draws meanwhile takes its colour from that horoscope's angles.

#include <array>
#include <cstdint>
#include <string>

class THorBasis;
class THorBasis0;

// Column codes of the position list (the setting "Spalten").
enum : uint16_t {
  pcSecondHoroscope = 2,   // longitude; the caller passes the second horoscope
  pcThirdHoroscope = 4,    // longitude; the caller passes the third horoscope
  pcDeclination = 8,
  pcDial = 16,
  pcSidereal = 32,
  pcDistance = 64,
  pcSpeed = 128,
  pcRhythm = 256,
  pcSpeedPercent = 512,
  pcMundane = 1024,
  pcComparisonCusps = 2048,
};

// The comparison cusps the chart window stores when the user picks a second
// house system; they belong to the first horoscope of the chart window that
// set them last and are shown by every position list.
struct TComparisonCusps {
  uint8_t System = 17;           // house system, 17 none
  uint16_t Column = 0;           // the column that shows them on the cusp rows
  bool Active = false;
  std::array<double, 12> Cusps{};  // cusp 1 to 12
};
TComparisonCusps& ComparisonCusps();

// The text of one column for one row: a point's planet-table position 0..39,
// or a house cusp as -1..-12. Markup text; empty for no horoscope. A point
// that is switched off or not available, and a cusp the house object could
// not compute, gives its text wrapped in a hidden-style piece ("h").
std::string FormatPositionColumn(THorBasis* horoscope, int row, uint16_t column);

// Pieces of the rule, for the lists that show the same values.
// Daily motion as in column 128: "1°01'", "-1°01", "13'05"; empty for 0.
std::string SpeedColumnText(double speed);
// Distance value or speed in percent (0.01..100) as in columns 64 and 512.
std::string PercentColumnText(double value);

// The colour of a planet-table position for a horoscope or none: the
// settings' point colour, or, with "Herrscherfarben" on, for the Sun to
// Saturn the colour of the first angle (MC, IC, AC, DC in this order) whose
// cusp sign the point rules by the traditional table. 0 outside 0..39.
// GetPlanetColour (core/markup_renderer.h) answers with this rule once
// InstallPlanetColours has run.
int32_t ComputePlanetColour(int position, const THorBasis0* horoscope);
void InstallPlanetColours();

// Sets the ruler-colour horoscope for the life of the object.
class TRulerColourScope {
public:
  explicit TRulerColourScope(const THorBasis0* horoscope);
  ~TRulerColourScope();
  TRulerColourScope(const TRulerColourScope&) = delete;
  TRulerColourScope& operator=(const TRulerColourScope&) = delete;

private:
  const THorBasis0* Previous_;
};
