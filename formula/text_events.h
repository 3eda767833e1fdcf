#pragma once
// The hits of an event block of an interpretation text: every event formula
// that holds over consecutive steps of the search gives one hit with the
// first and the last step at which it held. The hits are ordered by the sort
// mode ("EVENTSORT") and each tells which earlier hit of the same formula it
// repeats, if any.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TEventHit {
  double Start = 0;   // Julian day of the first step at which the formula held
  double End = 0;     // Julian day of the last such step
  int32_t Formula = 0;      // the event formula's number in the index file
  int32_t EntryOffset = 0;  // its entry in the event index file
  // -1 when the hit is the first of its formula (or is treated so), else
  // the position, in the final order, of the hit it repeats.
  int32_t Repeats = -1;
};

class TEventHitList {
 public:
  void Clear();
  // Formula n held at Julian day t: the first hit of n that ended at
  // t - step is extended to t, else a new hit begins at t.
  void Record(int32_t formula, int32_t entryOffset, double t, double step);
  // Orders the hits: 1 by dates, repeats none; 2 by dates, each later hit of
  // a formula repeating its earliest; 3 grouped by formula (groups by their
  // earliest hit), repeats the group's first; 4 as found, repeats none; any
  // other mode as found, every hit repeating the first.
  void Sort(int mode);

  int Count() const { return static_cast<int>(Hits_.size()); }
  const TEventHit& operator[](int i) const { return Hits_[static_cast<size_t>(i)]; }
  const std::vector<TEventHit>& Hits() const { return Hits_; }

  // The text phase: the hit whose texts are written, -1 before it.
  int Current = -1;
  // The hit being written repeats an earlier one.
  bool Repeat = false;
  // The block's fields from its start record.
  int32_t FirstFormula = 0;
  int32_t LastFormula = 0;
  int32_t IndexOffset = 0;
  int32_t AfterBlock = 0;

 private:
  std::vector<TEventHit> Hits_;
};
