#pragma once
// The return kinds: the solar return (the Sun back at its birth longitude,
// once a year), the lunar return (the Moon back at its birth longitude), the
// lunation return (the Moon back at its birth distance from the Sun) and the
// Personar (the Sun at the birth longitude of another planet).
//
// A return searches its moment whenever its event time is set, a base is
// taken over or its number or year is set; reading it from a file does not
// search. A search that does not converge raises EMathError
// (core/exceptions.h) and leaves the event time as it was before the search,
// so a failed search is never shown as a return.

#include <cstdint>
#include <memory>
#include <string>

#include "calc/kinds/derived.h"

class THorSolar : public THorErgBasis {
 public:
  explicit THorSolar(int kind = 1);

  void SetTime(const CTime& time) override;
  // The solar number in front: 35.Solar.
  std::string GetKindTitle(int width) const override;
  void TakeOverBase(THorBasis0& base) override;
  // The house rhythm of a solar starts at its own cycle.
  double GetBaseJulianDay() override;
  double GetBaseOffset() override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  // The return of the next year.
  bool StepNext() override;
  void TakeOverEvent(THorErgBasis& other) override;

  // 1 is the return of the birth year, 2 the next one, -2 the one before the
  // birth; -1 (only from exchange files) means the same as 1.
  int GetSolarNumber();
  void SetSolarNumber(int n);
  void SetSolarYear(int year);
  int GetReturnYear() const;
  // Searches the return anew unless the Sun already stands at its birth
  // longitude at the event time.
  void RecomputeReturn();
  // Searches the return anew when the number and the event time disagree.
  void SyncSolarNumber();
  // Mode 1: a number (0 becomes 1); mode 2: whole years after the birth
  // year; mode 3: days after the birth (cycles of the house rhythm when the
  // rhythm-cycle flag is set).
  int ToSolarNumber(int mode, double value) const;
  void SearchReturn(int n);

  // Set on a solar that a chart shows with the house rhythm; never copied.
  bool RhythmCycle = false;

 protected:
  void ReadAafKindValues(TChunkHead& head) override;

 private:
  void ChooseYear(int year);
  std::int32_t solarNumber_ = 0;
};

class THorLunar : public THorErgBasis {
 public:
  explicit THorLunar(int kind = 2);
  void SetTime(const CTime& time) override;
  void TakeOverBase(THorBasis0& base) override;
  // The return of the next month.
  bool StepNext() override;
  // The return searched from the moment the other's was searched from.
  void TakeOverEvent(THorErgBasis& other) override;
  // The last return at or before 15 minutes after the event time.
  void SearchReturn();
};

class THorLunation : public THorErgBasis {
 public:
  explicit THorLunation(int kind = 28);
  void SetTime(const CTime& time) override;
  void TakeOverBase(THorBasis0& base) override;
  bool StepNext() override;
  void TakeOverEvent(THorErgBasis& other) override;
  // The last moment at or before 15 minutes after the event time at which
  // the Moon stands as far from the Sun as at the birth.
  void SearchReturn();
};

class THorPersonar : public THorErgBasis {
 public:
  explicit THorPersonar(int kind = 12);

  // Number, planet and title: 3.Ma-Personar.
  std::string GetKindTitle(int width) const override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  // Record byte 332 holds the planet instead of direction and key.
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  // The next planet: 2, 3, ..., 11, 14, then the series ends.
  bool StepNext() override;
  // The other's planet, and its number's year.
  void TakeOverEvent(THorErgBasis& other) override;

  void SetPersonarYear(int year);
  void SearchReturn();

  // 1 for no planet; the planets are 2 to 11 and 14.
  PointCode GetPlanet() const { return planet_; }
  void SetPlanet(PointCode planet) { planet_ = planet; }
  int GetPersonarNumber() const { return number_; }
  void SetPersonarNumber(int n) { number_ = n; }

 protected:
  void ReadAafKindValues(TChunkHead& head) override;
  void WriteAafKindValues(TChunkHead& head) override;

 private:
  PointCode planet_ = 1;
  std::int32_t number_ = 1;
};
