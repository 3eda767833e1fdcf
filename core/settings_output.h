#pragma once
// Settings blocks of the main INI file that close the pass: the "Texte" menu,
// midpoints, the overall list, the pair window, the page setup, the
// astronomical details, the aspect lists, the length of the recent-files
// list and the names of the aspect-orb sets.

#include "core/ini_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TTextsMenuHost;

// Section "Halbsummen".
struct TMidpointSettings {
  uint8_t View = 0;
  uint8_t PairView = 0;
  bool Sorted = false;
  double AxisOrb = 0;
  double Orb = 0;
  std::string Formula;
  // The longitude the formula gave when it was last taken (not stored); the
  // midpoint tree and the point aspect centre on it. Empty until evaluated.
  std::optional<double> FormulaValue;
};

// Section "Gesamtliste".
struct TOverallListSettings {
  int32_t Divisor = 0;  // 1..360
  // Planeten, Häuser, Aspektstellen, Halbsummen, Sensitive Punkte,
  // Gruppenschicksalspunkte, Fixsterne.
  std::array<bool, 7> Show{};
  bool Sorted = false;
  bool TwoColumns = false;
};

// Section "Paar-Fenster".
struct TPairWindowSettings {
  bool Heliocentric = false;
};

// Section "Seiteneinstellung".
struct TPageSettings {
  int32_t Orientation = 0;          // 1 Hoch, 2 Quer, 3 2Spalten
  int32_t MapOrientation = 0;       // 1 Hoch, 2 Quer
  int32_t TimeGraphOrientation = 0; // 1 Hoch, 2 Quer
  // RandOben, RandUnten, RandLinks, RandRechts, AbstandKopf, AbstandFuss,
  // SpaltenAbstand (centimetres).
  std::array<double, 7> Margins{};
  std::string Header;
  std::string Footer;
  std::string User;
  std::string Address;
  bool ColourPrint = false;
  bool NoteWithChart = false;
  uint8_t Frame = 0;
  bool WithOrbs = false;
  bool HeaderBox = false;
  bool TextLine = false;
  uint8_t PositionBox = 0;
  std::string FontName;
  int32_t FontSize = 0;
};

// Section "Astronomische Details".
struct TAstronomicalDetailSettings {
  // Columns shown to the degree, to the minute and to the second.
  std::array<uint16_t, 3> Precision{};
  uint16_t SingleData = 0;
  bool HouseCusps = false;
  uint8_t HouseSystem = 0;
  bool TwelveCusps = false;
};

// Section "Aspekte".
struct TAspectListSettings {
  bool Staircase = false;
  bool OppositeAxis = false;
  bool WithOrbs = false;
  bool Positions = false;
  bool Extra = false;  // no key of its own
};

// Section "Aspektorben": the orb-set names of the seven application groups.
struct TAspectOrbSetNames {
  std::array<std::string, 7> Names;  // group 1 .. 7
};

// Reads section "Texte" (only in read mode; it is never written) and adds
// one item to the menu for every line whose file exists in the text folder.
void ExchangeTextsMenu(TMyIniFile& ini, const std::string& textFolder, TTextsMenuHost* menu);
void ExchangeMidpointSettings(TMyIniFile& ini, TMidpointSettings& s);
void ExchangeOverallListSettings(TMyIniFile& ini, TOverallListSettings& s);
void ExchangePairWindowSettings(TMyIniFile& ini, TPairWindowSettings& s);
void ExchangePageSettings(TMyIniFile& ini, TPageSettings& s);
void ExchangeAstronomicalDetailSettings(TMyIniFile& ini, TAstronomicalDetailSettings& s);
void ExchangeAspectListSettings(TMyIniFile& ini, TAspectListSettings& s);
// Key "FileMenuMax" of section "Fenster".
void ExchangeRecentFilesMax(TMyIniFile& ini, int32_t& count);
void ExchangeAspectOrbSetNames(TMyIniFile& ini, TAspectOrbSetNames& s);
