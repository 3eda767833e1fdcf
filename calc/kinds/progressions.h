#pragma once
// Progressions: the time since birth is mapped onto a much shorter span after
// birth and the chart is computed for that progressed moment. The family
// keeps two derived moments beside the event: the planet time (every point is
// computed for it) and the house time (RAMC and obliquity, and so every cusp,
// follow it). Both are caches of the event and birth times and are rebuilt
// whenever either has moved.
//
// The Kepler kind is related but simpler: a progressed Sun, with the Moon,
// the node and the axes moved by the solar arc.

#include <cstdint>
#include <memory>

#include "calc/kinds/derived.h"

class THorSekBasis : public THorErgBasis {
 public:
  explicit THorSekBasis(int kind);
  ~THorSekBasis() override;

  // The planet time; every point is computed for it.
  CEphTime& GetCalcTime() override;
  // The time whose RAMC and obliquity the houses take.
  virtual CEphTime& GetHouseTime();
  double GetRamc() override;
  double GetObliquity() override;
  // The event starts at the settings' date with the base's UT hour in GMT.
  void TakeOverBase(THorBasis0& base) override;
  // The other's day, at this birth's UT hour, as the take-over starts it.
  void TakeOverEvent(THorErgBasis& other) override;
  bool RecomputePlanets(std::uint32_t changeWord) override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  // The event of an AAF record is the sub-record's own moment for every
  // progression, with the zone offset its Julian day gives.
  void InitFromAaf(TChunkHead& head) override;
  void TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) override;

 protected:
  // Rebuilds both times when the event or the birth has moved since the last
  // build.
  void UpdateTimes();
  // Fills the two times from the event and the birth; the secondary rule here.
  virtual void ComputeTimes();
  // The house time of the secondary rule for keys 2 to 4: the hour at which
  // the local sidereal time of the progressed day equals the right ascension
  // of the progressed MC longitude.
  void SetHouseTimeFromMc(double mcLongitude);
  // The event of a secondary or tertiary progression read from a record.
  void SettleEventFromRecordHour(const TARec& rec);

  std::unique_ptr<CEphTime> houseTime_;
  std::unique_ptr<CEphTime> planetTime_;
  double cachedBirthJd_ = 0.0;
  double cachedEventJd_ = 0.0;
};

// Kind 6: one day after birth for each year of life.
class THorSekundaer : public THorSekBasis {
 public:
  explicit THorSekundaer(int kind = 6);
  // The progressed motion: the point's daily motion, one day per year.
  double GetDailyRate(int listPosition) override;
  void Clear() override;
};

// Kind 8: one progressed day per sidereal month (or a fraction of it, by key;
// key 6 one day per 365.25 / 27.32 days).
class THorTertiaer : public THorSekBasis {
 public:
  explicit THorTertiaer(int kind = 8);
  CEphTime& GetCalcTime() override;
  CEphTime& GetHouseTime() override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void TakeDirectionSetting(const TDirectionSetting& setting, bool withFormula) override;

  // Carried through the record only; it changes nothing in the computation.
  bool GetVariantFlag() const { return variant_ != 0; }
  void SetVariantFlag(bool on) { variant_ = on ? 1 : 0; }

 protected:
  void ComputeTimes() override;
  std::uint8_t variant_ = 0;
};

// Kind 25: the planets of the event with the houses of a day that advances
// through the year of life.
class THorTageshor : public THorSekBasis {
 public:
  explicit THorTageshor(int kind = 25);
  // The planets stand at the event: the moment itself, hour and all.
  void TakeOverEvent(THorErgBasis& other) override;
  CEphTime& GetCalcTime() override;
  CEphTime& GetHouseTime() override;
  void Clear() override;

 protected:
  void ComputeTimes() override;
};

// Kind 21: the Sun progressed one day per year; Moon, mean node and the axes
// moved by the solar arc. Only these five points are shown.
class THorKepler : public THorErgBasis {
 public:
  explicit THorKepler(int kind = 21);
  // A progression: a moving chart, and never heliocentric (its points come
  // from the Earth's view of the Sun and Moon).
  void Clear() override;
  void RestrictPointSelection() override;
  void ComputeAll(int houseArgument, bool restrict) override;
  // The chart has axes and no cusps; its houses take the turned meridian.
  void SetHouseSystem(int code) override;
  double GetRamc() override;
  double GetObliquity() override;

  double BirthSun() const { return sun0_; }
  double BirthMoon() const { return moon0_; }
  double BirthNode() const { return node0_; }

 private:
  void MarkUnavailable();
  // The progressed Sun and the meridian turned by its arc in right
  // ascension; false without an ephemeris position.
  bool ProgressedMeridian(double& sun, double& ramc);
  double sun0_ = 0.0;
  double moon0_ = 0.0;
  double node0_ = 0.0;
};
