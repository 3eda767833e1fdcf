#pragma once
// The one settings object of the program.
//
// The main window creates it, loads it at once and frees it at the end; the
// destructor writes every settings block back. Everything else reads its
// fields through Parameter().
//
// Blocks that belong to other parts of the program (the display settings of
// GRAFIK.INI, the planet colours, the symbol-font map, the global aspect set)
// are reached through CParameter::Hooks(), which those parts fill in; an empty
// hook does nothing.

#include "core/ayanamsa.h"
#include "core/chart_layout.h"
#include "core/data_dirs.h"
#include "core/ini_file.h"
#include "core/place_value.h"
#include "core/settings_main.h"
#include "core/texts.h"
#include "core/time_value.h"
#include "core/zone_lookup.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CParameter;
class TUebergabe;

// A settings block of a later part: reads, writes or resets in the given mode.
using TSettingsBlock = std::function<void(CParameter&, uint8_t mode)>;

struct TParameterHooks {
  // After the owned objects are built (the global aspect set), and before they go.
  std::function<void(CParameter&)> Created;
  std::function<void(CParameter&)> Destroying;  // also closes open ephemeris files
  // The symbol-font map from FONT.INI (read only).
  std::function<void(CParameter&, const std::string& fontIni)> LoadSymbolFont;
  TSettingsBlock PlanetColours;
  // The display settings of GRAFIK.INI; the ayanamsa list that ends them is
  // exchanged by the settings object itself.
  TSettingsBlock DisplaySettings;
  TSettingsBlock AspectColours;  // written at the end only
  // The global aspect set switches to application group 1 after loading.
  std::function<void(CParameter&)> SelectAspectGroup;
};

class CParameter : private CClockZoneSource {
public:
  static constexpr int kPlanetTableSize = 40;
  static constexpr int kLayoutCacheSize = 9;

  // Builds every owned object; reads nothing. Becomes the instance of Parameter().
  CParameter();
  // Writes every block back (unless the main INI is read-only), then frees all.
  ~CParameter();
  CParameter(const CParameter&) = delete;
  CParameter& operator=(const CParameter&) = delete;

  void Load();
  void ExchangeDirectories(uint8_t mode);
  void ExchangeAyanamsas(uint8_t mode, const std::string& section,
                         std::vector<std::unique_ptr<TAyanamsa>>* list);

  PointCode GetLunarNodeCode() const { return 11; }
  // Position 0..39 in the planet table; codes 1..13 are their own position,
  // others are searched in 14..39; 0 when absent.
  int PlanetListPosition(PointCode code) const;
  // True when a write-mode block was refused because the main INI is read-only.
  bool SettingsNotSaved() const { return IniFile && IniFile->WriteWasBlocked(); }

  static TParameterHooks& Hooks();
  // The layout of the current layout number, owned here (layout_cache.cpp);
  // null while the chart graphics have installed no layout class.
  CHorDarst* ChartLayout();

  std::unique_ptr<TMyIniFile> IniFile;
  std::string IniFolder;  // with a trailing "/"
  std::array<std::string, kDataFolderCount> Folders;
  std::string FileMask;
  std::vector<std::unique_ptr<CHorDarst>> LayoutCache;  // oldest first
  std::unique_ptr<CHorDarst> HarmonicLayout;  // the copy a harmonic chart is drawn after
  std::vector<std::string> ChartPlaceholders;  // name=value
  std::string LastExportFolder;
  CEphTime ClockTime;
  TAyanamsa CurrentAyanamsa;
  std::array<PointCode, kPlanetTableSize> PlanetTable{};
  std::vector<std::string> XorColours;
  THistoryList SearchFormulas;
  // Every block of the main INI but "Verzeichnisse", "Elemente" and "Ayanamsa".
  TMainSettings Main;
  // The clock chart's place is the one value of section "Uhrparameter", so
  // that a change made here is the one written back at the end.
  COrt& ClockPlace = Main.Clock.Place;
  TSettingsServices Services;
  std::function<void()> DetailsNotify;
  std::function<void()> PairNotify;
  // The chart-type notification: the painter tells whether it draws a wheel
  // (0) or a square chart (1).
  std::function<void(TUebergabe& kind)> ChartTitleHook;
  uint8_t RhythmStartHouse = 1;
  // Slots that the parts owning them fill (symbol-font map, aspect set...).
  std::shared_ptr<void> SymbolFont;
  std::shared_ptr<void> AspectSet;

  // The zone in force at the clock place at a moment (Julian day, UT) from
  // the atlas's zone history; false when the atlas gives none.
  bool AtlasClockZone(double jdUT, std::string& zoneName, double& offset) const;

private:
  void WriteBack();
  // The system clock is read in the zone of the clock chart.
  double ClockZoneOffset() const override { return Main.Clock.ZoneOffset; }
  std::string ClockZoneName() const override { return Main.Clock.ZoneName; }
  void FollowClockZone(double jdUT) override;
  // The place and quarter hour of the last zone taken from the atlas: the
  // status-bar clock reads the time every second.
  std::string FollowedZoneKey_;
};

// The settings object while it exists; null before and after.
CParameter* Parameter();
