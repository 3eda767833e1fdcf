#pragma once
// Derived kinds that are neither returns nor arcs: the transit (the sky at
// the event moment, read against the birth) with its mirror image, the
// prenatal chart (the moment as far before the birth as the event lies after
// it); the solar cycle (transit planets with houses whose RAMC runs evenly
// from one solar return to the next); and the Multi direction (every point
// moves each year by its degree within its sign, from a start chosen by the
// variant).

#include <cstdint>
#include <memory>
#include <string>

#include "calc/kinds/derived.h"

class THorTransit : public THorErgBasis {
 public:
  // Kind 10 (transit) or 13 (prenatal chart, direction -1).
  explicit THorTransit(int kind = 10);

  // The event, or with direction -1 the mirrored moment 2 x birth - event.
  CEphTime& GetCalcTime() override;
  double GetDailyRate(int listPosition) override;
  // The event becomes the clock time, shown in the clock's zone when the
  // settings ask for it.
  void TakeOverBase(THorBasis0& base) override;
  void Clear() override;

 private:
  std::unique_ptr<CEphTime> mirrored_;
};

class THorTransitSolar : public THorTransit {
 public:
  explicit THorTransitSolar(int kind = 32);

  // The house time: the moment whose local sidereal time is the RAMC
  // interpolated evenly between the solar returns before and after the
  // event. Kept until the event or the birth changes. A return search that
  // fails raises EMathError.
  const CTime& GetHouseTime();
  double GetRamc() override;
  double GetObliquity() override;

 private:
  double cachedBirth_ = 0.0;
  double cachedEvent_ = 0.0;
  CTime houseTime_;
};

class THorMulti : public THorErgBasis {
 public:
  explicit THorMulti(int kind = 14);

  // Always the axes only.
  void SetHouseSystem(int code) override;
  // The birth: every point is computed for the birth and then shifted.
  CEphTime& GetCalcTime() override { return GetBirthTime(); }
  // The variant after the title: Multi-3(0Wid).
  std::string GetKindTitle(int width) const override;
  void TakeOverBase(THorBasis0& base) override;
  void Clear() override;
  // The start degree and the start formula come on top of the common record.
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void ComputeAll(int houseArgument, bool restrict) override;
  void ComputePoint(CPlanBasis& point) override;

  // The variant is the key: 1 "Multi 1", 2 "Multi 2", 3 "Multi 3" (from the
  // start formula), 4 "Multi 0 Ost", 5 "Multi 0 West".
  int GetVariant() const { return static_cast<int>(key_); }
  double GetStartDegree() const { return startDegree_; }
  const std::string& GetStartFormula() const { return startFormula_; }
  // Sets the start formula and, for variant 3, the start degree from it: a
  // zodiac position such as "0Wid" directly, any other formula evaluated
  // against the radix of the birth. False when the formula cannot be
  // evaluated: the start degree then stays as it was, and while variant 3
  // has no valid start its points are unavailable, never shown at a guessed
  // start.
  bool SetStartFormula(const std::string& text);
  // The variant and the start formula too; the start of variant 3 is the
  // formula's value for this birth.
  void TakeOverChoices(const THorErgBasis& other) override;
  bool StartFormulaFailed() const { return startFailed_; }

 protected:
  void ReadAafKindValues(TChunkHead& head) override;
  void WriteAafKindValues(TChunkHead& head) override;

 private:
  double YearsFromBirth();
  bool StartUnusable() const { return startFailed_ && GetVariant() == 3; }

  double startDegree_ = 0.0;
  std::string startFormula_;
  bool startFailed_ = false;
};
