/*
 * Turns one row of a position list into the text of one extra column, and finds the drawing colour
 * of a point. FormatPositionColumn resolves the row to a longitude, a point object where there is
 * one, and a dimmed flag; ColumnText then picks the rule for the column code, and a dimmed row has
 * its finished text wrapped as hidden. Rows below zero are house cusps. The comparison cusps live
 * in one record shared by the whole program, and the colour rule reaches the renderer through a
 * hook.
 */
#include "formula/position_columns.h"

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/points.h"
#include "core/astro_math.h"
#include "core/display_settings.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <cmath>

namespace {

// Tag kinds of the list's value pieces.
constexpr uint8_t kTagAngle = 3;
constexpr uint8_t kTagSpeed = 5;

// The retrograde mark in the lowered style.
const std::string kRetrogradeMark = std::string("\x15L\x17\x01\x15l", 6);

// The rhythm and dial values of the settings; the defaults of a fresh
// GRAFIK.INI and main INI while no settings object is loaded.
struct TColumnSettings {
  double RhythmNumber = 7;
  int RhythmSign = 1;
  double DialDivisor = 4;
};

TColumnSettings ColumnSettings()
{
  TColumnSettings s;
  CParameter* p = Parameter();
  if (!p) return s;
  // The dial column divides 360 by this value, so zero or less keeps the default 4.
  if (p->Main.Midpoints.AxisOrb > 0) s.DialDivisor = p->Main.Midpoints.AxisOrb;
  if (const TDisplayState* d = DisplayStateOf(*p)) {
    // The cusp rows divide a house width by this number, so values below 0.1 are refused.
    if (d->Display.RhythmNumber >= 0.1) s.RhythmNumber = d->Display.RhythmNumber;
    s.RhythmSign = d->Display.RhythmSign;
  }
  return s;
}

// The first n characters of a UTF-8 text ("°" is one character).
std::string FirstChars(const std::string& text, size_t n)
{
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == n) return text.substr(0, i);
    ++count;
  }
  return text;
}

size_t CharCount(const std::string& text)
{
  size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

const std::string kDegreeMark = "\xC2\xB0";

bool EndsWithMark(const std::string& text)
{
  if (text.empty()) return false;
  const char last = text.back();
  if (last == '\'' || last == '"') return true;
  return text.size() >= 2 && text.compare(text.size() - 2, 2, kDegreeMark) == 0;
}

void DropLastChar(std::string& text)
{
  if (text.empty()) return;
  // Steps back over continuation bytes so that both bytes of "°" go together.
  size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  text.erase(i);
}

std::string Wrapped(uint8_t kind, const std::string& text) { return MakeMarkupTag(kind, text); }

// The comparison cusps stand in the cusp rows of their own column, and 2048
// shows nothing else; another column that carries them keeps its point rows.
bool ComparisonColumn(uint16_t column, int row, std::string& text)
{
  const TComparisonCusps& record = ComparisonCusps();
  const bool own = column == pcComparisonCusps;
  const bool carried = record.Active && record.Column != 0 && column == record.Column && row < 0;
  if (!own && !carried) return false;
  text.clear();
  if (row < 0) text = Wrapped(kTagAngle, FormatAngle(1, 0x1445, record.Cusps[static_cast<size_t>(-row - 1)]));
  return true;
}

std::string RhythmText(THorBasis& h, int row, double value, const TColumnSettings& s)
{
  if (row < 0) {
    const int n = -row;
    // Norm360 keeps the width positive across 0°: from cusp 350 to cusp 20 it is 30, which at
    // rhythm 7 prints 4.3°.
    const double width = Norm360(h.HouseCusp(Wrap1To12(n + 1)) - h.HouseCusp(n));
    return FormatFloatDot(1, 1, width / s.RhythmNumber) + kDegreeMark;
  }
  const int house = h.Houses().HouseOf(value);
  double units = 0;
  if (house != 0) {
    const double next = h.HouseCusp(Wrap1To12(house + 1));
    const double width = Norm360(next - h.HouseCusp(house));
    // For a house from 350 to 20 and a point at 11, 9 / 30 * 7 leaves 2.1 units; a house of no
    // width would divide by zero.
    if (width != 0) units = Norm360(next - value) / width * s.RhythmNumber;
  }
  // The units left become the units passed: the same point then shows 7 - 2.1 = 4.90.
  if (s.RhythmSign == 1) units = s.RhythmNumber - units;
  return FormatFloatDot(1, 2, units);
}

std::string MundaneText(THorBasis& h, int row, double value)
{
  if (row < 0) return "00" + kDegreeMark + "00 " + std::to_string(-row);
  const CEphTime& time = h.GetTime();
  const double m = MundanePosition(value, h.GetLatitude(row), h.GetOrt().GetLatitude(),
                                   time.LocalSiderealTime(h.GetOrt().GetLongitude()), time.GetCenturies());
  // Each house spans 30 units: 95 becomes 5° in house 95 / 30 + 1 = 4.
  return FormatAngle(1, 0x0C01, NormRange(m, 0, 30)) + " " + std::to_string(static_cast<int>(m / 30) + 1);
}

std::string ColumnText(THorBasis& h, int row, uint16_t column, double value, CPlanBasis* point)
{
  std::string text;
  // These two columns return before the comparison cusps are looked at, so a record that names
  // column 2 or 4 does not replace them.
  if (column == pcSecondHoroscope || column == pcThirdHoroscope) {
    text = Wrapped(kTagAngle, FormatAngle(1, 0x1445, value));
    if (row > 0 && point && h.SpeedsMeaningful && point->IsRetrograde()) text += kRetrogradeMark;
    return text;
  }
  if (ComparisonColumn(column, row, text)) return text;
  const TColumnSettings s = ColumnSettings();
  switch (column) {
  case pcDeclination: {
    double declination = 0;
    if (row < 0) {
      double rightAscension = 0;
      // A cusp has no point object to ask, so its declination comes from its longitude; the right
      // ascension is discarded.
      EclipticToApparentRaDecl(value, 0, 1, h.GetTime().GetCenturies(), rightAscension, declination);
    } else if (point) {
      declination = point->GetDeclination();
    }
    return Wrapped(kTagAngle, FormatAngle(1, 0x1444, declination));
  }
  case pcRhythm: return RhythmText(h, row, value, s);
  // With divisor 4 the dial is 90° wide, and 200 shows as 20.
  case pcDial: return Wrapped(kTagAngle, FormatAngle(1, 0x0441, NormRange(value, 0, 360 / s.DialDivisor)));
  case pcSidereal:
    return Wrapped(kTagAngle, FormatAngle(1, 0x1445, value - HoroscopeSettings().AyanamsaAt(h.GetDateJulianDay())));
  case pcDistance:
    if (row > 0 && point && point->IsPlanet()) return PercentColumnText(point->GetDistanceValue());
    return {};
  case pcSpeed:
    if (row > 0 && point) {
      text = SpeedColumnText(point->GetSpeed());
      if (!text.empty()) text = Wrapped(kTagSpeed, text);
    }
    return text;
  case pcSpeedPercent:
    if (row > 0 && point && (point->IsPlanet() || row == 11)) return PercentColumnText(point->GetSpeedPercent());
    return {};
  case pcMundane: return MundaneText(h, row, value);
  default: return {};
  }
}

}  // namespace

TComparisonCusps& ComparisonCusps()
{
  static TComparisonCusps record;
  return record;
}

// Shortens the absolute value from the left and then from the right. The sign is added between the
// two steps, because a leading "-" would stop the stripping of zeros.
std::string SpeedColumnText(double speed)
{
  std::string all = FormatDegrees(2, std::fabs(speed));
  std::string text;
  for (char c : all)
    if (c != ' ') text += c;
  // Leading zeros and the marks behind them go: 0°13'05" becomes 13'05", and a text of nothing but
  // zeros becomes empty.
  while (!text.empty()) {
    if (text[0] == '0' || text[0] == '"' || text[0] == '\'') text.erase(0, 1);
    else if (text.compare(0, 2, kDegreeMark) == 0) text.erase(0, 2);
    else break;
  }
  if (text.empty()) return text;
  if (speed < 0) text = "-" + text;
  // Six characters of 1°01'23" are 1°01'2, and the loop below drops the half number to leave
  // 1°01'.
  text = FirstChars(text, 6);
  while (!text.empty() && !EndsWithMark(text)) DropLastChar(text);
  // A sixth character can only be the closing mark here, so -1°01' becomes -1°01.
  if (EndsWithMark(text) && CharCount(text) > 5) DropLastChar(text);
  return text;
}

std::string PercentColumnText(double value)
{
  // Values that one decimal would round up to 100.0 get the shorter text; 99.94 still prints
  // 99.9%.
  if (value < 99.949) return FormatFloatDot(4, 1, value) + "%";
  return "100%";
}

std::string FormatPositionColumn(THorBasis* horoscope, int row, uint16_t column)
{
  if (!horoscope) return {};
  THorBasis& h = *horoscope;
  double value = 0;
  bool dimmed = false;
  CPlanBasis* point = nullptr;
  if (row < 0) {
    const int n = -row;
    value = h.HouseCusp(n);
    const CHaus& houses = h.Houses();
    // Cusps 1 and 10 are axes as well, so they stay visible when the house object has axes but no
    // cusps.
    dimmed = (n == 1 || n == 10) ? !houses.HasCusps() && !houses.HasAxes() : !houses.HasCusps();
  } else {
    point = h.PlanetObject(row);
    dimmed = !h.IsPointSelected(row) || !point || !point->IsAvailable();
    value = h.PlanetLongitude(row);
  }
  std::string text = ColumnText(h, row, column, value, point);
  if (dimmed) text = MakeMarkupTag(kPieceHidden, text);
  return text;
}

int32_t ComputePlanetColour(int position, const THorBasis0* horoscope)
{
  if (position < 0 || position >= kPlanetTableSize) return 0;
  CParameter* p = Parameter();
  const TDisplayState* s = p ? DisplayStateOf(*p) : nullptr;
  if (!s) return 0;
  const TPlanetColours& colours = s->Colours;
  if (position >= 1 && position <= 7 && colours.RulerColours && horoscope) {
    // A planet that rules two angles takes the colour of the first of MC,
    // IC, AC, DC.
    for (int house : {10, 4, 1, 7}) {
      // Integer division gives the four angles their own slots: 10 goes to 51, 4 to 49, 1 to 48
      // and 7 to 50.
      if (horoscope->GetHouseRuler(house, 21) == position)
        return colours.Slots[static_cast<size_t>(48 + house / 3)];
    }
  }
  return colours.Points[static_cast<size_t>(position)];
}

void InstallPlanetColours() { SetPlanetColourHook(&ComputePlanetColour); }

// Keeps the pointer found on entry, so nested scopes restore each other in reverse order; the
// horoscope is not owned and must outlive the scope.
TRulerColourScope::TRulerColourScope(const THorBasis0* horoscope) : Previous_(ColourHoroscope)
{
  ColourHoroscope = horoscope;
}

TRulerColourScope::~TRulerColourScope() { ColourHoroscope = Previous_; }
