/*
 * Keeps horoscopes in four owning slots so that one part of the program can leave them for
 * another, and builds a fixed substitute record. One registered instance is reachable through
 * GlobalData. Store and the destructor pass an old occupant through Release before deleting it,
 * whereas Take moves it out without any question.
 */
#include "calc/global_data.h"

#include "calc/horoscope.h"

namespace {

TGlobalData* g_instance = nullptr;

}  // namespace

void DefaultChartRecord(TARec& rec) {
  rec = TARec{};
  ArecSetString(rec, kArecName1, 20, "Ersatz Horoskop");
  ArecSetString(rec, kArecNote, 38, "Ersatz für einen unlesbaren Datensatz");
  ArecSetString(rec, kArecSource, 20, "Ersatzdaten");
  ArecSetString(rec, kArecPlace, 20, "Greenwich           ");
  ArecSetZoneName(rec, "MES");
  ArecSetString(rec, kArecCountry, 4, "D   ");
  rec[kArecSize] = 122;
  // Julian days change at noon, so 0h UT ends in .5; the value must agree with the local date
  // 1.6.1985 written below.
  ArecSetReal48(rec, kArecDay, 2446217.5);
  ArecSetReal48(rec, kArecBirthDay, 2446217.5);
  ArecSetInt16(rec, kArecKind, 0);
  ArecSetInt16(rec, kArecNumber, 1);
  ArecSetInt16(rec, kArecHouse, 1);
  rec[kArecLocalDay] = 1;
  rec[kArecLocalMonth] = 6;
  ArecSetInt16(rec, kArecLocalYear, 1985);
  ArecSetInt16(rec, kArecSunDistance, 379);
}

void FreeOwnedHoroscope(std::unique_ptr<THorBasis>& horoscope) {
  if (!horoscope) return;
  // Must come before the reset, since the question needs the complete object.
  horoscope->Release();
  horoscope.reset();
}

TGlobalData::TGlobalData() {
  // The first instance stays registered; a second one does not replace it.
  if (g_instance == nullptr) g_instance = this;
}

TGlobalData::~TGlobalData() {
  // Runs while g_instance is still set, so code reached from a save question can still use
  // GlobalData.
  for (int slot = gsWork; slot <= gsNew; ++slot) FreeOwnedHoroscope(*Slot(slot));
  if (g_instance == this) g_instance = nullptr;
}

std::unique_ptr<THorBasis>* TGlobalData::Slot(int slot) {
  switch (slot) {
    case gsWork: return &WorkHoroscope;
    case gsPairA: return &PairMemoryA;
    case gsPairB: return &PairMemoryB;
    case gsNew: return &NewHoroscope;
    default: return nullptr;
  }
}

THorBasis* TGlobalData::Get(int slot) const {
  switch (slot) {
    case gsWork: return WorkHoroscope.get();
    case gsPairA: return PairMemoryA.get();
    case gsPairB: return PairMemoryB.get();
    case gsNew: return NewHoroscope.get();
    default: return nullptr;
  }
}

void TGlobalData::Store(int slot, std::unique_ptr<THorBasis> horoscope) {
  std::unique_ptr<THorBasis>* variable = Slot(slot);
  if (variable == nullptr) return;
  FreeOwnedHoroscope(*variable);
  *variable = std::move(horoscope);
}

std::unique_ptr<THorBasis> TGlobalData::Take(int slot) {
  std::unique_ptr<THorBasis>* variable = Slot(slot);
  // Moving from the unique_ptr leaves the slot null.
  return variable != nullptr ? std::move(*variable) : nullptr;
}

TGlobalData* GlobalData() { return g_instance; }
