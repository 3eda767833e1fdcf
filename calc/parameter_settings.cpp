/*
 * Answers each question of the horoscope code by a fresh lookup and keeps no value of its own.
 * Getters for clock, notes, entry and AAF values read the settings object directly. Those for
 * display values ask Display() first and pass the same question to Defaults_ when it returns null,
 * so a new getter of that group needs the same test before it uses the pointer.
 */
#include "calc/parameter_settings.h"

#include "core/display_settings.h"
#include "core/parameter.h"
#include "core/settings_display.h"

const TDisplaySettings* TParameterHoroscopeSettings::Display() const {
  // Looked up at each call and not stored, because the state can be attached or removed between
  // two calls.
  const TDisplayState* state = DisplayStateOf(Parameter_);
  return state ? &state->Display : nullptr;
}

PointCode TParameterHoroscopeSettings::PointAtPosition(int position) const {
  // A position outside the table gives code 0 instead of reading past the array.
  return position >= 0 && position < CParameter::kPlanetTableSize ? Parameter_.PlanetTable[position] : 0;
}

// New horoscopes start with the selection of the first chart horoscope
// ("Horoskop1" of "PlanetenAnzeige").
bool TParameterHoroscopeSettings::DefaultPointSelected(int position) const {
  const TDisplaySettings* display = Display();
  if (!display) return Defaults_.DefaultPointSelected(position);
  const std::vector<uint8_t>& selection = display->Chart1Points;
  // The sign is tested before the cast, which would turn a negative position into a huge index.
  // Positions beyond the end of the list count as not selected.
  return position >= 0 && static_cast<std::size_t>(position) < selection.size() && selection[position] != 0;
}

int TParameterHoroscopeSettings::DefaultHouseSystem() const { return Parameter_.Main.Clock.HouseSystem; }

// This and ClockTime hand out references into the settings object, so a caller that keeps one sees
// later changes and depends on that object's lifetime.
const COrt& TParameterHoroscopeSettings::ClockPlace() const { return Parameter_.ClockPlace; }

const CEphTime& TParameterHoroscopeSettings::ClockTime() const { return Parameter_.ClockTime; }

int TParameterHoroscopeSettings::FortFutu() const {
  const TDisplaySettings* display = Display();
  return display ? display->FortFutu : Defaults_.FortFutu();
}

std::string TParameterHoroscopeSettings::FormulaText(PointCode code) const {
  const TDisplaySettings* display = Display();
  if (!display) return Defaults_.FormulaText(code);
  // The 21 codes 71 to 91 map to the entries 0 to 20, so code 73 reads Formulas[2]. Other codes
  // have no formula and give an empty text.
  return code >= 71 && code <= 91 ? display->Formulas[code - 71] : std::string();
}

TDirectionSetting TParameterHoroscopeSettings::PlanetSet(int set) const {
  const TDisplaySettings* display = Display();
  if (!display) return Defaults_.PlanetSet(set);
  // Only 2 selects the second set; every other number falls to the first, so the index stays 0 or
  // 1.
  const TPlanetSetDefaults& s = display->PlanetSets[set == 2 ? 1 : 0];
  TDirectionSetting d;
  d.Kind = s.Kind;
  d.KeySolarArc = s.SolarArcKey;
  d.KeyPrimary = s.PrimaryKey;
  d.DegreesPerYear = s.DegreeKey;
  d.Direction = s.Direction;
  d.KeyLunarArc = s.LunarArcKey;
  d.KeyTertiary = s.TertiaryKey;
  d.MultiVariant = s.MultiKey;
  // Copied field by field since the two structures name their fields differently; a field added to
  // one has to be added here as well.
  d.MultiFormula = s.MultiDegree;
  return d;
}

int TParameterHoroscopeSettings::RhythmStartHouse() const { return Parameter_.RhythmStartHouse; }

int TParameterHoroscopeSettings::RhythmUnit() const {
  const TDisplaySettings* display = Display();
  return display ? display->RhythmUnit : Defaults_.RhythmUnit();
}

double TParameterHoroscopeSettings::RhythmUnitsPerHouse() const {
  const TDisplaySettings* display = Display();
  return display ? display->RhythmNumber : Defaults_.RhythmUnitsPerHouse();
}

// "vorzRhythmus" is stored as a signed number; the rhythm runs backward for a
// negative one and forward otherwise.
int TParameterHoroscopeSettings::RhythmDirection() const {
  const TDisplaySettings* display = Display();
  if (!display) return Defaults_.RhythmDirection();
  return display->RhythmSign < 0 ? -1 : 1;
}

double TParameterHoroscopeSettings::AyanamsaAt(double julianDay) const {
  return Parameter_.CurrentAyanamsa.GetValueAt(julianDay);
}

// The newly computed horoscope of the hand-over is a derived chart; it asks
// to be saved when "SaveDerived" of "Optionen" is set.
bool TParameterHoroscopeSettings::SaveTemporaryHoroscopes() const {
  const TDisplaySettings* display = Display();
  return display ? display->SaveDerived : Defaults_.SaveTemporaryHoroscopes();
}

std::vector<std::string> TParameterHoroscopeSettings::InfoLines() const { return Parameter_.Main.Notes.HeaderLines; }

PointCode TParameterHoroscopeSettings::LunarNodeCode() const { return Parameter_.GetLunarNodeCode(); }

// Returned by value, as are the clock settings below, so the caller holds a snapshot.
TEntryDefaults TParameterHoroscopeSettings::EntryDefaults() const { return Parameter_.Main.Entry; }

TClockSettings TParameterHoroscopeSettings::ClockSettings() const { return Parameter_.Main.Clock; }

int TParameterHoroscopeSettings::AafPositions() const { return Parameter_.Main.FileList.AafPlacePosition; }

int TParameterHoroscopeSettings::AafPositionsPerChunk() const { return Parameter_.Main.FileList.AafPlaceLength; }
