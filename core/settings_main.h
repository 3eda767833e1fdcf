#pragma once
// The settings blocks of the main INI file that come first in the pass of
// ExchangeMainSettings: the clock chart, the file search, the main window's
// switches, the notes, the fonts of the details window, the chart-layout
// files and the defaults of the data-entry dialog. Each block has one
// exchange routine that reads, writes or resets every key of its section.
//
// ExchangeMainSettings runs the whole pass over all blocks (this file and
// settings_lists.h, settings_output.h) in the order the file keeps them.

#include "core/ini_file.h"
#include "core/place_value.h"
#include "core/settings_lists.h"
#include "core/settings_output.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTextsMenuHost;

// What the blocks need from the rest of the program. Folders end with a
// path separator. Every hook may be empty; an empty hook does nothing (a
// formula check then accepts every formula).
struct TSettingsServices {
  std::string ProgramFolder;    // the program's own folder
  std::string HoroscopeFolder;  // key "HoroskopDateien" of "Verzeichnisse"
  std::string TextFolder;       // key "Text-Dateien" of "Verzeichnisse"
  // Compiles a formula and returns 0 when it is valid (formula language).
  std::function<int32_t(const std::string& formula)> CheckFormula;
  // The zone in force at a place at a moment (Julian day, UT) from the
  // atlas's zone history; false when the atlas knows none.
  std::function<bool(const COrt& place, double jdUT, std::string& zoneName, double& offset)> ZoneAtPlace;
  // Asks the user for the file of the notes journal (main window); an empty
  // result means none was chosen.
  std::function<std::string()> AskNotesJournalFile;
  // The "Texte" menu of the main window.
  TTextsMenuHost* TextsMenu = nullptr;
  // Upkeep of the line lists of the time-line graph.
  TTimeGraphListHooks TimeGraph;
};

// Section "Uhrparameter": the place, zone and house system of the live clock chart.
struct TClockSettings {
  std::string Name;          // display name with placeholders
  // The clock place (name, country code, coordinates): the settings object's
  // ClockPlace, read and written here and nowhere else.
  COrt Place;
  std::string ZoneName;
  double ZoneOffset = 0;     // hours, UT = local time + offset
  // A zone the user chose stays; otherwise the clock shows the zone in force
  // at its place on its date (winter and summer time), and the file keeps no
  // zone, so that it follows the place again at the next start.
  bool ZoneFixed = false;
  uint8_t HouseSystem = 0;
  bool StatusBarClock = false;
  bool TransitsUseClockZone = false;
  uint16_t WaitSeconds = 0;  // between two updates of the live clock chart
};

// Section "Recherche": search in horoscope files.
struct TSearchSettings {
  std::string Text;
  uint8_t FieldNo = 0;
  uint8_t FormulaNo = 0;
  bool CaseSensitive = false;
  uint8_t SearchIn = 0;
  uint8_t Hits = 0;
  uint8_t Page = 0;
  THistoryList Formulas;
};

// Section "Fenster" (the keys that are not window places).
struct TWindowSettings {
  bool DetailsWithChart = false;
  uint8_t FileWindowView = 0;   // 0..3
  int32_t DetailsPage = 0;      // 0..11
  bool ReopenLastFile = false;
  bool Discreet = false;
  bool ToolBar = false;
  std::string LastFile;
  int32_t LastFilePosition = 0;
  int32_t RecentFilesMax = 0;   // key "FileMenuMax", exchanged at the end of the pass
};

// Section "Notizen".
struct TNotesSettings {
  std::string JournalFile;
  bool HasJournal = false;
  std::vector<std::string> HeaderLines;
  bool WordWrap = false;
};

// Section "Fonts": the three fonts of the details window and list options.
struct TDetailFontSettings {
  std::array<std::string, 3> Names;
  std::array<int32_t, 3> Sizes{};
  bool Heliocentric = false;
  uint8_t SensitivePointSort = 0;  // 1..4
  uint8_t AspectPositionSort = 0;  // 1..3
  double FixedStarMinMagnitude = 0;
  double FixedStarMaxLatitude = 0;
};

// Section "Grafikdefinitionen": file base names of the 14 chart layouts,
// index 0 for layout number 1.
struct TLayoutFileSettings {
  std::array<std::string, 14> Files;
};

// Section "Eingabe-Maske": defaults of the data-entry dialog and the derived kinds.
struct TEntryDefaults {
  uint8_t CombinPlace = 0;
  int8_t SecondaryDirection = 0;
  int8_t SolarArcDirection = 0;
  uint8_t SolarArcKey = 0;
  int8_t LunarArcDirection = 0;
  uint8_t LunarArcKey = 0;
  int8_t PrimaryDirection = 0;
  uint8_t PrimaryKey = 0;
  uint8_t TertiaryKey = 0;
  uint8_t TertiaryKind = 0;
  int8_t TertiaryDirection = 0;  // no key of its own
  double DegreeDirectionKey = 0;
  uint8_t SvhFixedAxis = 0;
  std::string EqualAscendant;
  int8_t MultiDirection = 0;
  uint8_t MultiKey = 0;
  std::string MultiStart;
};

void ExchangeClockSettings(TMyIniFile& ini, TClockSettings& s);
void ExchangeSearchSettings(TMyIniFile& ini, TSearchSettings& s);
void ExchangeWindowSettings(TMyIniFile& ini, TWindowSettings& s, const TSettingsServices& services);
void ExchangeNotesSettings(TMyIniFile& ini, TNotesSettings& s, const TSettingsServices& services);
void ExchangeDetailFontSettings(TMyIniFile& ini, TDetailFontSettings& s);
void ExchangeLayoutFileSettings(TMyIniFile& ini, TLayoutFileSettings& s);
void ExchangeEntryDefaults(TMyIniFile& ini, TEntryDefaults& s, const TSettingsServices& services);

// Every block of the main INI file except "Verzeichnisse", "Elemente" and "Ayanamsa".
struct TMainSettings {
  TClockSettings Clock;
  TSearchSettings Search;
  TWindowSettings Windows;
  TNotesSettings Notes;
  TDetailFontSettings Fonts;
  TLayoutFileSettings Layouts;
  TEntryDefaults Entry;
  TCartographySettings Cartography;
  TFileListSettings FileList;
  TTraditionSettings Tradition;
  TEventSettings Events;
  TTimeGraphSettings TimeGraph;
  TCalendarListSettings Calendar;
  TProgressionListSettings Progressions;
  TPrimaryListSettings Primary;
  TDasaListSettings Dasa;
  TAxisContactSettings AxisContacts;
  TMidpointSettings Midpoints;
  TOverallListSettings OverallList;
  TPairWindowSettings PairWindow;
  TPageSettings Page;
  TAstronomicalDetailSettings AstronomicalDetails;
  TAspectListSettings AspectLists;
  TAspectOrbSetNames AspectOrbs;
};

// The whole pass in one mode: sets the mode once and the section before each
// block, in the order the file keeps them.
void ExchangeMainSettings(TMyIniFile& ini, uint8_t mode, TMainSettings& s,
                          const TSettingsServices& services);
