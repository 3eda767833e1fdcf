#pragma once
// The base of the derived horoscope kinds (returns, progressions,
// directions, transits, Multi): a horoscope computed for an event moment
// from somebody's birth. It keeps the birth time apart from the own time,
// which becomes the event moment; the own place serves as birth place and
// event place alike. A direction (+1 forward, -1 converse) and a key (the
// variant of the kind's time scale, its meaning belongs to the kind) come
// on top.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calc/horoscope.h"

class THorErgBasis : public THorBasis {
 public:
  explicit THorErgBasis(int kind);
  ~THorErgBasis() override;

  // The birth place is the own place object (the base's GetBirthOrt and
  // SetBirthOrt); the birth time is an object of its own, so SetBirthTime
  // and a change of it reach the horoscope as birth-time changes.
  CEphTime& GetBirthTime() override { return *birthTime_; }
  // The kind's title with "R-" in front for a converse direction (never for
  // the transit kinds, whose direction only mirrors the moment).
  std::string GetKindTitle(int width) const override;
  // The birth data of the base; the event becomes the settings' clock time.
  void TakeOverBase(THorBasis0& base) override;
  bool SameParameters(THorBasis& other) override;
  // Direction and key come from the settings of the data-entry defaults
  // where the kind has them there.
  void Clear() override;
  void Assign(THorBasis0& source) override;
  // Record byte 332 holds direction times key.
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  // An AAF record of a derived kind holds the birth data in its head and the
  // event in a sub-record; the kind's parameters are named values.
  void InitFromAaf(TChunkHead& head) override;
  void StoreToAaf(std::unique_ptr<TChunkHead>& chunk) override;

  int GetDirection() const { return direction_; }
  // Any value but -1 counts as +1.
  void SetDirection(int direction) { direction_ = direction == -1 ? -1 : 1; }
  std::uint32_t GetKey() const { return key_; }
  void SetKey(std::uint32_t key) { key_ = key; }

  // Moves this chart, of the same kind as the other but of its own birth, to
  // the moment or year the other was made for: the next person of a file
  // gets the derived chart the user chose for the one before. The moment
  // carries over as it is (a transit, a direction); the kinds that make
  // something of it (a return searched from it, a progression read at the
  // birth's hour) make the same of it for this birth.
  virtual void TakeOverEvent(THorErgBasis& other);
  // The moment a return was searched from, as asked for (none for a chart
  // read from a file, or one asked for by its year).
  std::optional<double> ChosenMoment() const { return chosenMoment_; }

 protected:
  // The named values of the kind in the AAF information chunk of the
  // record head, beyond direction and key (read after, written after them).
  virtual void ReadAafKindValues(TChunkHead& /*head*/) {}
  virtual void WriteAafKindValues(TChunkHead& /*head*/) {}
  // Sets the event to the moment (Julian day, UT), keeping the own zone.
  void SetEventMoment(double julianDay);

  std::unique_ptr<CEphTime> birthTime_;
  std::int8_t direction_ = 1;
  std::uint32_t key_ = 1;
  // What a return was asked for: the moment its search started from (the
  // date typed, or the clock's moment), or for a solar return the year. The
  // event itself is the return found, which for another birth is no longer
  // the moment asked for. Not kept in files: a chart read from one has
  // neither.
  std::optional<double> chosenMoment_;
  std::optional<int> chosenYear_;
};

// AAF named values of the direction and key of a kind (kinds 5, 6, 7, 8,
// 11, 14, 33 to 36); the reading side takes texts as stored.
void ReadAafDirectionAndKey(TChunkHead& head, int kind, int& direction, std::uint32_t& key);
void WriteAafDirectionAndKey(TChunkHead& head, int kind, int direction, std::uint32_t key);
