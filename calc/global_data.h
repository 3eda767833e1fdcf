#pragma once
// The hand-over of horoscopes between windows and dialogs, and the fixed
// radix data set that stands in for a record of a kind without class.

#include <memory>

#include "calc/horoscope_record.h"
#include "core/time_value.h"

class THorBasis;

// Fills all 340 bytes with a fixed radix data set of kind 0: 1 June 1985,
// 0h UT, at longitude and latitude 0, zone "MES", house system 1.
void DefaultChartRecord(TARec& rec);

// The slots by number, as the horoscope services ask for them.
enum TGlobalSlot : int { gsWork = 0, gsPairA = 1, gsPairB = 2, gsNew = 3 };

// Owns what its four slots hold. Storing into a slot frees the previous
// occupant; a window that keeps a horoscope takes it out, which leaves the
// slot empty. Freeing an occupant runs its save question first (a horoscope
// marked temporary asks only when the settings say so), as freeing any owned
// horoscope does.
//
// The main window creates the one instance; the constructor makes it the
// instance that GlobalData() answers, the destructor withdraws it.
class TGlobalData {
 public:
  TGlobalData();
  ~TGlobalData();
  TGlobalData(const TGlobalData&) = delete;
  TGlobalData& operator=(const TGlobalData&) = delete;

  // The horoscope in a slot 0..3; nullptr when empty or for another number.
  THorBasis* Get(int slot) const;
  // The slot variable itself, for the kind factory which frees and refills
  // it; nullptr for a number outside 0..3.
  std::unique_ptr<THorBasis>* Slot(int slot);
  void Store(int slot, std::unique_ptr<THorBasis> horoscope);
  std::unique_ptr<THorBasis> Take(int slot);

  std::unique_ptr<THorBasis> WorkHoroscope;
  std::unique_ptr<THorBasis> PairMemoryA;
  std::unique_ptr<THorBasis> PairMemoryB;
  std::unique_ptr<THorBasis> NewHoroscope;
  // The moment of the last computed solar return (placeholder SOLARDATUM).
  CTime Time;
};

// The instance of the program; nullptr before the main window made it.
TGlobalData* GlobalData();

// Frees a horoscope the way an owner does: the save question first.
void FreeOwnedHoroscope(std::unique_ptr<THorBasis>& horoscope);
