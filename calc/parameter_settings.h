#pragma once
// The horoscope settings answered from the program's settings object: the
// planet table, the clock chart of section "Uhrparameter", the notes header
// lines, the data-entry defaults and the AAF options of the main INI, and
// the point selection, formulas, planet sets and rhythm of GRAFIK.INI.
//
// The adapter reads the settings object at every call, so that a change made
// by an options dialog is seen by the next horoscope at once. Values that
// live in the display state of GRAFIK.INI fall back to the built-in defaults
// while no display state is attached (the settings object's hooks were not
// installed).

#include "calc/horoscope_services.h"

class CParameter;
struct TDisplaySettings;

class TParameterHoroscopeSettings : public IHoroscopeSettings {
 public:
  // The settings object must outlive the adapter; uninstall the adapter
  // (SetHoroscopeSettings(nullptr)) before the settings object goes.
  explicit TParameterHoroscopeSettings(const CParameter& parameter) : Parameter_(parameter) {}

  PointCode PointAtPosition(int position) const override;
  bool DefaultPointSelected(int position) const override;
  int DefaultHouseSystem() const override;
  const COrt& ClockPlace() const override;
  const CEphTime& ClockTime() const override;
  int FortFutu() const override;
  std::string FormulaText(PointCode code) const override;
  TDirectionSetting PlanetSet(int set) const override;
  int RhythmStartHouse() const override;
  int RhythmUnit() const override;
  double RhythmUnitsPerHouse() const override;
  int RhythmDirection() const override;
  double AyanamsaAt(double julianDay) const override;
  bool SaveTemporaryHoroscopes() const override;
  std::vector<std::string> InfoLines() const override;
  PointCode LunarNodeCode() const override;
  TEntryDefaults EntryDefaults() const override;
  TClockSettings ClockSettings() const override;
  int AafPositions() const override;
  int AafPositionsPerChunk() const override;

 private:
  // The display values of GRAFIK.INI; null while none are attached.
  const TDisplaySettings* Display() const;

  const CParameter& Parameter_;
  TDefaultHoroscopeSettings Defaults_;
};
