#pragma once
// Settings blocks of the main INI file for the astro-cartography, the
// horoscope-file window, the tradition table, the event lists and the
// time-line graph. Planet sets are selections over the 40 positions of the
// planet table (one byte per position, 1 = selected).

#include "core/ini_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using TPlanetSelection = std::vector<uint8_t>;

// Section "Kartografie".
struct TCartographySettings {
  TPlanetSelection Lines;
  uint16_t Kind = 0;  // 1 Schwickert .. 6 LocalSpace
  uint8_t Projection = 0;
  double LongitudeMin = 0, LongitudeMax = 0, LatitudeMin = 0, LatitudeMax = 0;
  int32_t Detail = 0;
  int8_t SideWindow = 0;
  uint8_t InfoLine = 0;
  bool Grid = false;
  bool McLines = false;
  bool Capitals = false;
  TIniRect InfoWindow, RelocationWindow, ParanWindow;
  std::vector<std::string> ExtraLines;
  double PlaceRadius = 0;
  double PlaceDistance = 0;
  int32_t PlaceSize = 0;
  uint8_t PlaceFlags = 0;
};

// Section "Horoskop-Liste". The direction is shared with "Auslösungen".
struct TFileListSettings {
  uint8_t DirectionSense = 0;
  bool DirectSensitiveRunning = false;
  bool DirectSensitiveRadix = false;
  uint8_t FileType = 0;  // 1..2
  int32_t SortKey = 0;
  double SortDivisor = 0;
  bool SortCaseSensitive = false;
  bool SortReverse = false;
  int32_t AafPlacePosition = 0;
  int32_t AafPlaceLength = 0;
};

// Section "Traditional".
struct TTraditionSettings {
  TPlanetSelection Planets;
  bool Position = false;
  bool Qualities = false;
  bool Scores = false;
  bool Antiscia = false;
  bool NewRulers = false;
  bool Almutens = false;
  uint8_t Triplicity = 0;
  uint8_t Terms = 0;
};

// Section "Auslösungen": transits, directions, rhythm.
struct TEventSettings {
  int32_t TransitDaysBefore = 0, TransitDaysAfter = 0;
  double TransitOrb = 0;
  bool TransitPositions = false;
  TPlanetSelection TransitRadix, TransitRunning;
  int32_t DirectionDaysBefore = 0, DirectionDaysAfter = 0;
  int32_t Direction = 0;
  TPlanetSelection DirectionRadix, DirectionRunning;
  int32_t RhythmDaysBefore = 0, RhythmDaysAfter = 0;
  bool PlanetEvents = false;
  bool GroupDestinyPoints = false;
  bool AspectEvents = false;
  bool AllPhases = false;
};

// Upkeep of the line lists of the time-line graph, whose line format belongs
// to the graph. Empty hooks do nothing.
struct TTimeGraphListHooks {
  std::function<void(std::vector<std::string>&)> DeleteMissingFiles;   // plot-file lines
  std::function<void(std::vector<std::string>&)> DeleteEmptyLines;     // formula lines
  std::function<void(std::vector<std::string>&)> DeleteDefaultLines;   // planet lines
  std::function<void(std::vector<std::string>&)> BuildFromPointTable;  // planet lines
};

// Section "Lineargrafik".
struct TTimeGraphSettings {
  int32_t DaysBefore = 0, DaysAfter = 0;
  int32_t Calculation = 0;
  uint8_t Direction = 0;
  int8_t ShowSideWindow = 0;
  TIniRect SideWindow;
  int32_t Divisor = 0;
  double Repetition = 0;
  std::vector<std::string> PlotFiles;
  std::vector<std::string> FormulaLines;
  std::vector<std::string> RunningLines;
  std::vector<std::string> RadixLines;
  std::string PlotFolder;
  bool ShowXGrid = false;
  bool ShowYGrid = false;
  // Set each time the settings were exchanged; the graph clears it.
  bool Fresh = false;
};

// Section "Kalenderliste".
struct TCalendarListSettings {
  int32_t DaysBefore = 0, DaysAfter = 0;
  bool Ingresses = false;
  bool Stations = false;
  bool Heliocentric = false;
  bool Eclipses = false;
  TPlanetSelection RunningPoints, AspectPlanets;
  std::string Aspects;
};

// Section "Progressionsliste".
struct TProgressionListSettings {
  int32_t DaysBefore = 0, DaysAfter = 0;
  bool Ingresses = false;
  bool Stations = false;
  bool Houses = false;
  bool Eclipses = false;
  TPlanetSelection RunningPoints;
  std::string Aspects;
};

// Section "Primärliste".
struct TPrimaryListSettings {
  int32_t DaysBefore = 0, DaysAfter = 0;
  TPlanetSelection Significators, Promissors;
  std::string Aspects;
  std::array<bool, 9> Methods{};    // Placidus .. Azimut
  std::array<bool, 8> Keys{};       // Ptolemäus .. Wöllner
  std::array<bool, 3> Latitudes{};  // S-ja-P1-ja, S-ja-P-nein, S-nein-P-nein
  std::array<bool, 2> Directions{}; // Direkt, Convers
  int32_t AspectLatitude = 0;
  bool MoonOwnMotion = false;
};

// Section "Dasa-Liste".
struct TDasaListSettings {
  int32_t DaysBefore = 0, DaysAfter = 0;
};

// Section "Achsen-Kontakte".
struct TAxisContactSettings {
  int32_t Date = 0;
  double StartHour = 0, StopHour = 0;
  bool AcMc = false;
  bool DcIc = false;
  bool Houses = false;
  bool SignChanges = false;
  TPlanetSelection AspectPlanets;
  std::string Aspects;
};

void ExchangeCartographySettings(TMyIniFile& ini, TCartographySettings& s);
void ExchangeFileListSettings(TMyIniFile& ini, TFileListSettings& s);
void ExchangeTraditionSettings(TMyIniFile& ini, TTraditionSettings& s);
// Exchanges "DirektionsRichtung" again on the field of the file-list block:
// on reading this section's value wins, on writing both sections get it.
void ExchangeEventSettings(TMyIniFile& ini, TEventSettings& s, TFileListSettings& fileList);
void ExchangeTimeGraphSettings(TMyIniFile& ini, TTimeGraphSettings& s,
                               const std::string& textFolder, const TTimeGraphListHooks& hooks);
void ExchangeCalendarListSettings(TMyIniFile& ini, TCalendarListSettings& s);
void ExchangeProgressionListSettings(TMyIniFile& ini, TProgressionListSettings& s);
void ExchangePrimaryListSettings(TMyIniFile& ini, TPrimaryListSettings& s);
void ExchangeDasaListSettings(TMyIniFile& ini, TDasaListSettings& s);
void ExchangeAxisContactSettings(TMyIniFile& ini, TAxisContactSettings& s);
