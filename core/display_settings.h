#pragma once
// GRAFIK.INI: the configurable planet table, the colours, the formulas of
// the formula points, two planet sets, per-layout display values, chart
// functions and options, and the planet selections of the two chart
// horoscopes; and section "Elemente" of the main INI (the weights of the
// element table), which is exchanged together with the planet colours.

#include "core/ini_file.h"
#include "core/texts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int kPlanetTableSize = 40;

// Default codes of the planet table; positions 0..13 always hold 0..13.
inline constexpr std::array<PointCode, kPlanetTableSize> kDefaultPlanetTable = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 19, 20, 21,
    22, 23, 24, 27, 28, 70, 59, 60, 68, 69, 29, 30, 31, 32, 33, 34, 35, 36, 18, 17};

struct TPlanetTable {
  std::array<PointCode, kPlanetTableSize> Codes = kDefaultPlanetTable;
  // Position of a code: 1..13 are their own position, others are looked up
  // in 14..39; 0 when absent.
  int PositionOf(PointCode code) const;
};

// Colour slots of section "Farben".
enum : int {
  kColourSlotSigns = 0,      // 0..11 the twelve signs
  kColourSlotCustom = 24,    // 24..39 sixteen custom colours
  kColourSlotNamed = 40,     // 40..51 the named colours (numbered texts 462..473)
  kColourSlotCount = 52,
};

struct TPlanetColours {
  std::array<int32_t, kPlanetTableSize> Points{};  // by planet-table position
  std::array<int32_t, kColourSlotCount> Slots{};
  bool RulerColours = false;
};

// Section "Elemente" of the main INI.
struct TElementWeights {
  bool PointsInSigns = false;
  bool PointsInHouses = false;
  bool Crosses = false;
  bool Elements = false;
  bool Qualities = false;
  std::array<std::array<int32_t, 2>, kPlanetTableSize> Pairs{};  // by position
  std::array<int32_t, 2> RulerOfAc{}, RulerOfSun{}, SignRulerOfSun{}, RulerOfMc{};
  // Two shares in percent followed by their complements to 100.
  std::array<int32_t, 4> SharePluto{}, ShareUranus{}, ShareNeptune{};
};

// One planet set of the planet-selection dialog ("Satz1." and "Satz2.").
struct TPlanetSetDefaults {
  int32_t Kind = 0;
  uint8_t SolarArcKey = 0;
  uint8_t PrimaryKey = 0;
  double DegreeKey = 0;
  uint8_t LunarArcKey = 0;
  uint8_t TertiaryKey = 0;
  uint8_t MultiKey = 0;
  std::string MultiDegree;
  int8_t Direction = 0;
};

// What the chart can use of the numbers of GRAFIK.INI; a value read outside
// takes the key's default. Where the chart's dialogs take a number, these are
// their limits.
inline constexpr double kMinSymbolSize = 1, kMaxSymbolSize = 8;  // "PlanSize-"
inline constexpr int32_t kMinRotationMode = -10;                 // "w0-" (..360)
inline constexpr int32_t kMaxDivisor = 360;        // harmonic and dial divisors (1..)
inline constexpr int32_t kMaxRhythmCycles = 100;   // "Rhythmus-Startzyklus", either way
// Units of a rhythm in one house: each draws a line in the rhythm ring.
inline constexpr double kMaxRhythmUnits = 10000;
// Steps of the time correction and the event method, counted in their unit
// (years down to seconds).
inline constexpr double kMinTimeStep = 0.05, kMaxTimeStep = 10000;

struct TDisplaySettings {
  std::array<std::string, 21> Formulas;  // formula points 71..91
  std::array<TPlanetSetDefaults, 2> PlanetSets;
  uint8_t FortFutu = 0;
  // Per-layout values, indexed by GetLayoutSettingsIndex.
  std::array<int32_t, 10> LayoutW{};
  std::array<uint8_t, 10> LayoutB{};
  std::array<double, 10> SymbolSize{};
  uint8_t OppositionView = 0;
  // "Funktionen"
  double HarmonicDivisor = 0;       // "TeilerG" and "Harmonic"
  double HarmonicDivisorStart = 0;  // "TeilerG" as read
  uint8_t HouseSystem2 = 0;
  uint8_t StartHouseRotation = 0;
  int32_t DegreeDivisor = 0;        // "TeilerA" and "XXGradTeiler"
  uint8_t EventUnit = 0;
  double EventStep = 0;
  uint8_t CorrectionUnit = 0;
  double CorrectionStep = 0;
  uint8_t AspectFlags = 0;
  int32_t RulerSystem = 0;          // 0 modern, 1 traditional
  uint8_t PointAspectFlags = 0;
  uint8_t MidpointFlags = 0;
  uint8_t RhythmUnit = 0;
  double RhythmNumber = 0;
  int8_t RhythmSign = 0;
  // "Optionen"
  uint8_t Layout = 0;               // current chart layout 1..14
  uint8_t Function = 0;
  uint8_t Method = 0;
  uint16_t Columns = 0;
  bool Heliocentric = false;
  bool ShowRetrograde = false;
  bool SaveDerived = false;
  bool DrawAcMc = false;
  int32_t RhythmStartCycle = 0;
  double RhythmStartDate = 0;
  int32_t RhythmDisplay = 0;
  // "PlanetenAnzeige"
  std::vector<uint8_t> Chart1Points, Chart2Points;
  bool HourRuler = false;
  bool ShowWeekday = false;
  bool ShowZone = false;
  bool StandardAspectLines = false;
  // XOR colours of the time-line graph, "NAME=value", read only.
  std::vector<std::string> XorColours;
};

// Index 0..9 of the per-layout values for a chart layout number.
int GetLayoutSettingsIndex(int layout);

// The harmonic factor a chart of a layout number is drawn with: "Harmonic"
// for the harmonic charts (Teiler, Teiler-D), 1 for every other layout, which
// draws the radix. The setting itself stays for the next harmonic chart.
double HarmonicOfLayout(const TDisplaySettings& settings, int layout);

// The short name of the code at a planet-table position, for
// TMyIniFile::PlanetTableShortName.
std::string PlanetTableShort(const TPlanetTable& table, int position);

// Planet table (only when asked for) and point colours from GRAFIK.INI, and
// section "Elemente" from the main INI, in one mode.
void ExchangePlanetColours(TMyIniFile& grafik, TMyIniFile& mainIni, uint8_t mode,
                           bool withPlanetTable, TPlanetTable& table, TPlanetColours& colours,
                           TElementWeights& weights);

// What the display settings hand on: the current layout number to the chart
// graphics, and the ayanamsa list of the main INI, exchanged at the end.
struct TDisplayHooks {
  std::function<void(int layout)> SetCurrentLayout;
  std::function<void(uint8_t mode)> ExchangeAyanamsas;
};

// Everything else of GRAFIK.INI, in one mode.
void ExchangeDisplaySettings(TMyIniFile& grafik, uint8_t mode, const TPlanetTable& table,
                             TPlanetColours& colours, TDisplaySettings& s,
                             const TDisplayHooks& hooks);
