#pragma once
// What a horoscope needs from outside the horoscope classes: the values of
// the settings object it reads, and the services of the layers above (save
// question, kind factory, list of live horoscopes, hand-over slots, formula
// language, daily-position files). The settings object and the upper layers
// install their implementations at start; until then, and in tests, the
// defaults below answer (the factory and the formula language then answer
// nothing, which leaves the points that need them unavailable).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/place_value.h"
#include "core/settings_main.h"
#include "core/texts.h"
#include "core/time_value.h"

class THorBasis;
class THorBasis0;

// The 48-byte direction setting of a planet set, unpacked.
struct TDirectionSetting {
  std::int32_t Kind = 10;             // 30 and 31: a copy of pair memory A or B
  std::uint8_t KeySolarArc = 1;       // kind 5: 1 "sekundär", 2 "Radix-Sonne"
  std::uint8_t KeyPrimary = 1;        // kinds 7, 33 to 36: 1 "naibod", 2 "1 Grad pro Jahr"
  double DegreesPerYear = 1.0;        // kind 9
  std::int8_t Direction = 1;          // -1 backward, 0 both, 1 forward
  std::uint8_t KeyLunarArc = 1;       // kind 11
  std::uint8_t KeyTertiary = 1;       // kind 8: 1 to 6
  std::uint8_t MultiVariant = 1;      // kind 14: 1 to 5
  std::string MultiFormula = "AC";    // start formula of Multi variant 3, at most 27 characters
};

// Packs and unpacks the stored 48-byte form (little-endian, the start formula
// as a length byte and up to 27 characters).
using TDirectionRecordBytes = std::array<std::uint8_t, 48>;
TDirectionRecordBytes PackDirectionSetting(const TDirectionSetting& setting);
TDirectionSetting UnpackDirectionSetting(const TDirectionRecordBytes& bytes);

// The settings a horoscope reads. The defaults are those of a fresh main INI
// and GRAFIK.INI; the settings object installs an adapter over its own
// values.
class IHoroscopeSettings {
 public:
  virtual ~IHoroscopeSettings() = default;
  // Point code at a position 0..39 of the planet table.
  virtual PointCode PointAtPosition(int position) const = 0;
  // The default point selection, one flag per position 0..39.
  virtual bool DefaultPointSelected(int position) const = 0;
  // "Haussystem" of section "Uhrparameter".
  virtual int DefaultHouseSystem() const = 0;
  // The clock place and the current time of the settings.
  virtual const COrt& ClockPlace() const = 0;
  virtual const CEphTime& ClockTime() const = 0;
  // "FortFutu": 0 by day or night, 1 always +, 2 always -.
  virtual int FortFutu() const = 0;
  // The formula text of a formula point 71..91.
  virtual std::string FormulaText(PointCode code) const = 0;
  // Planet set 1 or 2.
  virtual TDirectionSetting PlanetSet(int set) const = 0;
  // House rhythm: start house 1..12, time unit 1..7, units per house (a
  // value below 0.1 counts as 7), direction +1 or -1.
  virtual int RhythmStartHouse() const = 0;
  virtual int RhythmUnit() const = 0;
  virtual double RhythmUnitsPerHouse() const = 0;
  virtual int RhythmDirection() const = 0;
  // Value in degrees of the settings' ayanamsa at a Julian day.
  virtual double AyanamsaAt(double julianDay) const = 0;
  // Whether a newly computed horoscope of the hand-over asks to be saved.
  virtual bool SaveTemporaryHoroscopes() const = 0;
  // The info lines of section "Notizen" (keys "Zeile"), in order.
  virtual std::vector<std::string> InfoLines() const = 0;
  // The lunar node that the node houses start from (11 or 15).
  virtual PointCode LunarNodeCode() const = 0;
  // Section "Eingabe-Maske" (directions and keys of the derived kinds, the
  // Multi start formula) and section "Uhrparameter" (the clock zone of
  // transits); the defaults are those of a fresh main INI.
  virtual TEntryDefaults EntryDefaults() const {
    TEntryDefaults d;
    d.SecondaryDirection = d.SolarArcDirection = d.LunarArcDirection = d.PrimaryDirection = 1;
    d.TertiaryDirection = d.MultiDirection = 1;
    d.SolarArcKey = d.LunarArcKey = d.PrimaryKey = d.TertiaryKey = d.MultiKey = d.SvhFixedAxis = 1;
    d.EqualAscendant = "AC";
    d.MultiStart = "0Wid";
    return d;
  }
  virtual TClockSettings ClockSettings() const {
    TClockSettings c;
    c.Name = "Uhr <Datum:2> <Zeit:1>";
    c.ZoneName = "MES";
    c.ZoneOffset = -2;
    c.HouseSystem = 1;
    c.StatusBarClock = true;
    c.WaitSeconds = 10;
    return c;
  }
  // Point positions written into AAF records ("AAF-LPOS" of section
  // "Horoskop-Liste"): 0 none, 1 Sun to the node, else every position; and
  // how many values one position line holds ("AAF-LPOS-Länge").
  virtual int AafPositions() const { return 1; }
  virtual int AafPositionsPerChunk() const { return 20; }
};

// The defaults, with public fields a test or a stand-in may change.
class TDefaultHoroscopeSettings : public IHoroscopeSettings {
 public:
  TDefaultHoroscopeSettings();

  std::array<PointCode, 40> PointTable{};
  std::array<bool, 40> Selection{};
  int HouseSystem = 1;
  COrt Place;
  CEphTime Time;
  int FortFutuSign = 0;
  std::array<std::string, 21> Formulas;
  TDirectionSetting Set1;
  TDirectionSetting Set2;
  int StartHouse = 1;
  int Unit = 1;
  double UnitsPerHouse = 7.0;
  int Direction = 1;
  double Ayanamsa = 0.0;  // a constant value; the settings' table varies with the date
  bool SaveTemporary = false;
  std::vector<std::string> Lines;
  PointCode NodeCode = 11;
  int AafLpos = 1;
  int AafLposLength = 20;

  PointCode PointAtPosition(int position) const override;
  bool DefaultPointSelected(int position) const override;
  int DefaultHouseSystem() const override { return HouseSystem; }
  const COrt& ClockPlace() const override { return Place; }
  const CEphTime& ClockTime() const override { return Time; }
  int FortFutu() const override { return FortFutuSign; }
  std::string FormulaText(PointCode code) const override;
  TDirectionSetting PlanetSet(int set) const override { return set == 2 ? Set2 : Set1; }
  int RhythmStartHouse() const override { return StartHouse; }
  int RhythmUnit() const override { return Unit; }
  double RhythmUnitsPerHouse() const override { return UnitsPerHouse; }
  int RhythmDirection() const override { return Direction; }
  double AyanamsaAt(double) const override { return Ayanamsa; }
  bool SaveTemporaryHoroscopes() const override { return SaveTemporary; }
  std::vector<std::string> InfoLines() const override { return Lines; }
  PointCode LunarNodeCode() const override { return NodeCode; }
  int AafPositions() const override { return AafLpos; }
  int AafPositionsPerChunk() const override { return AafLposLength; }
};

// Installed settings; never null (the defaults when none is installed). The
// caller keeps ownership and installs nullptr before it frees its object.
const IHoroscopeSettings& HoroscopeSettings();
void SetHoroscopeSettings(const IHoroscopeSettings* settings);

// Result of a formula evaluation.
struct TFormulaResult {
  int Error = -1;           // 0 success
  double Value = 0.0;
  bool HasLatitude = false;  // the formula gave a latitude too
  double Latitude = 0.0;
};

// The services of the upper layers. Every operation has a harmless default,
// so an implementer overrides only what it provides.
class IHoroscopeEnvironment {
 public:
  virtual ~IHoroscopeEnvironment() = default;

  // The save question "Horoskop sichern" for one horoscope (the main
  // window). The horoscope is marked stored afterwards by the caller.
  virtual void AskSaveHoroscope(THorBasis& /*horoscope*/, bool /*cancelAllowed*/) {}

  // The kind factory: a new horoscope of a kind code, nothing for an unknown
  // code.
  virtual std::unique_ptr<THorBasis> CreateHoroscope(int kind);

  // The list of live horoscopes and the file position it keeps per horoscope.
  virtual void RegisterHoroscope(THorBasis& /*horoscope*/) {}
  virtual void UnregisterHoroscope(THorBasis& /*horoscope*/) {}
  virtual void ResetFilePosition(THorBasis& /*horoscope*/) {}
  virtual void CopyFilePosition(THorBasis& /*target*/, const THorBasis& /*source*/) {}

  // The hand-over slots: 0 current horoscope, 1 pair memory A, 2 pair memory
  // B, 3 newly computed horoscope.
  virtual THorBasis* HandOverSlot(int slot);

  // Formula language: a formula for up to four horoscopes, the time at which
  // a formula of one horoscope becomes 0 (the horoscope's calculation time is
  // moved there; false when none was found), and the placeholders of a text.
  virtual TFormulaResult EvalFormel(const std::string& /*text*/, THorBasis* /*h1*/, THorBasis* /*h2*/,
                                    THorBasis* /*h3*/, THorBasis* /*h4*/) {
    return {};
  }
  virtual bool SearchFormelTime(const std::string& /*text*/, THorBasis& /*horoscope*/) { return false; }
  virtual std::string ExpandHoroscopePlaceholders(const std::string& text, THorBasis& /*horoscope*/) {
    return text;
  }

  // Daily-position files: the longitude of a code 1..11 at a Julian day of
  // 0h UT; false when no file covers the day.
  virtual bool DailyPosition(int /*code*/, double /*julianDay*/, double& /*longitude*/) { return false; }
};

// Installed environment; never null. The caller keeps ownership.
IHoroscopeEnvironment& HoroscopeEnvironment();
void SetHoroscopeEnvironment(IHoroscopeEnvironment* environment);

// The kind factory sits above the model (calc/kinds) and installs itself here
// at program start; until then the default CreateHoroscope builds nothing.
using THoroscopeFactory = std::unique_ptr<THorBasis> (*)(int kind);
void SetHoroscopeFactory(THoroscopeFactory factory);

// Counters of the expensive work, for tests and the benchmark: ephemeris
// computations of single points and house computations.
struct THorComputationCounters {
  long PointComputations = 0;
  long HouseComputations = 0;
};
THorComputationCounters& HoroscopeComputationCounters();
