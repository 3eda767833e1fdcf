#pragma once
// The root of every horoscope object: its own place and time, the house
// object, the point selection, three optional linked horoscopes, the kind
// code and the state flags, with the virtual interface through which the rest
// of the program reads a horoscope.
//
// Recalculation is lazy: a change of the place or time reaches the horoscope
// through the change notification of its place and time objects, becomes a
// change word and only marks points and houses dirty; reading a position or a
// cusp runs the computation pass for what is dirty.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/astro/house_systems.h"
#include "core/place_value.h"
#include "core/texts.h"
#include "core/time_value.h"

class CPlanBasis;
class THorBasis;

// Bits of the change word of RecomputePlanets.
enum TChangeWord : std::uint32_t {
  cwNoMark = 0,          // recompute without marking the horoscope changed
  cwOwnPlace = 1,
  cwOwnTime = 2,
  cwBirthPlace = 4,
  cwBirthTime = 8,
  cwAuxiliaryTime = 16,  // the points 37..39 and 92..96 follow a new settings time
  cwCurrentTime = 32,    // only points of the settings' current time; not a change
  cwEverything = 255,
};

// Horoscope kinds by code (the kind factory maps them to classes).
enum THoroscopeKind : int {
  hkRadix = 0,
  hkSolar = 1,
  hkLunar = 2,
  hkComposit = 3,
  hkCombin = 4,
  hkSonnenbogen = 5,
  hkSekundaer = 6,
  hkPrimaerKuehr = 7,
  hkTertiaer = 8,
  hkGradDirektion = 9,
  hkTransit = 10,
  hkMondbogen = 11,
  hkPersonar = 12,
  hkPraenatal = 13,
  hkMulti = 14,
  hkSVH = 17,
  hkHeliozentrisch = 27,
  hkUhrParameter = 127,
};

// The links of a horoscope.
enum TLinkSlot : int { lsProgressed = 0, lsPlanetSet1 = 1, lsPlanetSet2 = 2 };

class THorBasis0 : public CHausOwner {
 public:
  THorBasis0();
  ~THorBasis0() override;
  THorBasis0(const THorBasis0&) = delete;
  THorBasis0& operator=(const THorBasis0&) = delete;

  // --- virtual operations, in the order of the class's table ---
  virtual void SetHouseSystem(int code);
  virtual std::string DisplayName() const { return {}; }
  virtual std::string GetCode(int /*index*/) const { return {}; }
  virtual void SetCode(int /*index*/, const std::string& /*text*/) {}
  virtual void SetTime(const CTime& time);
  virtual COrt& GetBirthOrt() { return *ort_; }
  virtual void SetBirthOrt(const COrt& place);
  virtual CEphTime& GetBirthTime() { return *time_; }
  virtual void SetBirthTime(const CTime& time);
  virtual void PassTimeToLinked(const CTime& time);
  virtual CEphTime& GetCalcTime() { return *time_; }
  double PlanetLongitude(int /*listPosition*/) override { return 0.0; }
  virtual void SetPlanetLongitude(int /*listPosition*/, double /*longitude*/) {}
  virtual double HouseCusp(int cusp);
  virtual void SetStored(std::uint8_t stored) { stored_ = stored; }
  virtual void RestrictPointSelection() {}
  virtual std::string GetKindTitle(int width) const;
  virtual void TraceStep(const std::string& /*text*/) {}
  virtual void TakeOverBase(THorBasis0& source);
  virtual CPlanBasis* PlanetObject(int /*listPosition*/) { return nullptr; }
  virtual double GetPointValue(int /*code*/, int /*selector*/) { return 0.0; }
  virtual bool RecomputePlanets(std::uint32_t changeWord);
  virtual double GetBaseJulianDay() { return GetBirthTime().GetJulianDay(); }
  virtual double GetBaseOffset() { return 0.0; }

  // --- the further operations (the house object calls the first three) ---
  double GetGeoLatitude() override { return ort_->GetLatitude(); }
  double GetRamc() override;
  double GetObliquity() override;
  double LunarNodeLongitude() override;
  // The full computation pass and the fast pass from the daily-position files.
  virtual void ComputeAll(int /*houseArgument*/, bool /*restrict*/) {}
  virtual void ComputeFromDailyFile(int /*houseArgument*/, bool /*restrict*/) {}

  // --- non-virtual operations ---
  COrt& GetOrt() { return *ort_; }
  const COrt& GetOrt() const { return *ort_; }
  CEphTime& GetTime() { return *time_; }
  const CEphTime& GetTime() const { return *time_; }
  double GetUtHour() const { return time_->GetUTHour(); }
  void SetUtHour(double hours) { time_->SetUTHour(hours); }
  double GetDateJulianDay() const { return time_->GetJulianDay0h(); }
  void SetDateJulianDay(double julianDay0h) { time_->SetJulianDay0h(julianDay0h); }
  std::string GetZoneText() const;
  std::string GetDateText() const;
  std::string GetTimeText() const;
  void GetObliquityAndRamc(double& obliquity, double& ramc, double& centuries) const;
  // Hooks the change notifications of the own and birth place and time. The
  // constructors hook before a kind's own birth objects exist: a kind with
  // its own birth time hooks again at the end of its constructor.
  void HookChangeEvents(bool on);
  int GetHouseSystem() const;
  void SetHousesDirty(bool dirty);
  bool HousesDirty() const { return housesDirty_; }
  static void SetStoredSafe(THorBasis0* horoscope, std::uint8_t stored);
  void SetStoredSafe(std::uint8_t stored) { SetStoredSafe(this, stored); }
  std::uint8_t IsStored() const { return stored_; }
  void LoadPointSelection(const std::vector<std::uint8_t>& selection);
  void ApplyPointSelection(const std::vector<std::uint8_t>& selection);
  // The same with the selection a new chart takes from the settings, one
  // flag per list position.
  void LoadSettingsPointSelection();
  void ApplySettingsPointSelection();
  const std::vector<std::uint8_t>& PointSelection() const { return selection_; }
  bool IsPointSelected(int listPosition) const;
  static void SetPointSelected(THorBasis0* horoscope, int listPosition, bool selected);
  void SetPointSelected(int listPosition, bool selected) { SetPointSelected(this, listPosition, selected); }
  double GetSpeed(int listPosition);
  void SetSpeed(int listPosition, double speed);
  int HouseOf(double longitude) const;
  // undefinedHere, when given, tells whether the system has only its axes
  // at the horoscope's latitude and moment (HousesUndefinedHere).
  static double GetCuspInSystem(THorBasis0* horoscope, int cusp, int systemCode, bool* undefinedHere = nullptr);
  // Whether a house system (0: the horoscope's own) has no cusps at the
  // horoscope's latitude and moment, though it has them elsewhere: only its
  // axes are valid there, and its other cusps are to be shown as none.
  static bool HousesUndefinedHere(THorBasis0* horoscope, int systemCode = 0);
  PointCode GetHouseRuler(int cusp, int rulerKind) const;
  int IsDayChart();
  static std::string GetKindAbbrev(int kind);

  // The services of astro_services.cpp that work on any horoscope.
  // Whether the house rhythm runs on the horoscope: it has cusps and allows
  // it. Otherwise the three below answer 0.
  static bool HasRhythm(THorBasis0* horoscope);
  static double RhythmRate(THorBasis0* horoscope, int direction, double longitude);
  static double RhythmLongitude(THorBasis0* horoscope, int direction, double julianDay);
  static double RhythmDate(THorBasis0* horoscope, double longitude);
  static double GetAxisOrCusp(const THorBasis0* horoscope, int code);

  // Fields read and set by the kinds.
  int GetKind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }
  bool IsPlaceKnown() const { return placeKnown_; }
  void SetPlaceKnown(bool known) { placeKnown_ = known; }
  bool IsTimeKnown() const { return timeKnown_; }
  void SetTimeKnown(bool known) { timeKnown_ = known; }
  bool RhythmAllowed() const { return rhythmAllowed_; }
  void SetRhythmAllowed(bool allowed) { rhythmAllowed_ = allowed; }
  CHaus& Houses() { return *haus_; }
  const CHaus& Houses() const { return *haus_; }
  THorBasis0* Link(TLinkSlot slot) const { return links_[slot].get(); }
  void SetLink(TLinkSlot slot, std::unique_ptr<THorBasis0> link);
  // Frees a link (marked stored first, so it never asks to be saved).
  void FreeLink(TLinkSlot slot);
  std::uint8_t PlanetaryDayCache() const { return planetaryDay_; }
  // Runs the house object's computation and clears the dirty flag.
  void RunHouseComputation();

 protected:
  // The handlers of the change notifications.
  void OnOwnPlaceChanged() { RecomputePlanets(cwOwnPlace); }
  void OnBirthPlaceChanged() { RecomputePlanets(cwBirthPlace); }
  void OnOwnTimeChanged();
  void OnBirthTimeChanged();
  // Whether this horoscope is a derived kind (it then passes its event time
  // to its links before it recomputes).
  virtual bool IsDerivedKind() const { return false; }
  // Called whenever the houses are marked dirty: points taken from the
  // houses must not keep the values of the old ones.
  virtual void HousesMarkedDirty() {}
  std::uint8_t housesDirty_ = 1;
  std::uint8_t stored_ = 1;
  std::unique_ptr<COrt> ort_;
  std::unique_ptr<CEphTime> time_;
  std::uint8_t planetaryDay_ = 0;
  std::vector<std::uint8_t> selection_;
  std::int8_t dayNight_ = 0;
  std::unique_ptr<THorBasis0> links_[3];
  int kind_ = 0;
  bool placeKnown_ = true;
  bool timeKnown_ = true;
  std::unique_ptr<CHaus> haus_;
  bool rhythmAllowed_ = true;
};

// The ruler of the sign of a longitude: modern row for ruler kind 19, classic
// row otherwise.
PointCode SignRuler(int rulerKind, double longitude);
