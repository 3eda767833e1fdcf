/*
 * Turns a kind number into a horoscope object and fills it from a stored record or an AAF head. A
 * table leads from the kind to its family's creator, and the result is kept only if it reports the
 * expected kind. The two readers replace the caller's object before loading; for a kind that
 * yields no object they load a default chart and return false. The former object is freed before
 * its successor is built, so a failed creation leaves the variable empty.
 */
#include "calc/kinds/kind_factory.h"

#include <string>

#include "calc/aaf_format.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/horoscope_record.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/kind_groups.h"
#include "core/log.h"

namespace {

using TKindCreator = std::unique_ptr<THorBasis> (*)(int);

struct TKindEntry {
  int Kind;
  TKindCreator Creator;
};

// The codes with a class and the family that builds them. 22 and 23 are
// direction kinds of the event lists that exist only as names; 30 and 31
// stand for copies of the pair memories inside the planet sets, which are
// built with the memory's own kind.
constexpr TKindEntry kKinds[] = {
    {0, CreateRadixKind},        {1, CreateReturnKind},       {2, CreateReturnKind},
    {3, CreatePairKind},         {4, CreatePairKind},         {5, CreateDirectionKind},
    {6, CreateProgressionKind},  {7, CreateDirectionKind},    {8, CreateProgressionKind},
    {9, CreateDirectionKind},    {10, CreateTransitKind},     {11, CreateDirectionKind},
    {12, CreateReturnKind},      {13, CreateTransitKind},     {14, CreateTransitKind},
    {15, CreatePairKind},        {16, CreatePairKind},        {17, CreatePairKind},
    {21, CreateProgressionKind}, {25, CreateProgressionKind}, {26, CreateRadixKind},
    {27, CreateRadixKind},       {28, CreateReturnKind},      {29, CreateRadixKind},
    {32, CreateTransitKind},     {33, CreateDirectionKind},   {34, CreateDirectionKind},
    {35, CreateDirectionKind},   {36, CreateDirectionKind},  {127, CreateClockKind},
};

// A kind absent from the table, such as 22, gives null, which MakeHoroscope passes on as an empty
// result.
TKindCreator CreatorOf(int kind) {
  for (const TKindEntry& entry : kKinds)
    if (entry.Kind == kind) return entry.Creator;
  return nullptr;
}

// The heliocentric radix is a radix: it stores 0 in its constructor.
int ExpectedKind(int kind) { return kind == hkHeliozentrisch ? hkRadix : kind; }

// The variable has the wider type THorBasis0, so Release is called only where the object proves to
// be a THorBasis; an empty variable fails the cast and is simply reset.
void FreeVariable(std::unique_ptr<THorBasis0>& variable) {
  if (auto* horoscope = dynamic_cast<THorBasis*>(variable.get())) horoscope->Release();
  variable.reset();
}

// The radix of the fixed data set for a record that cannot be read.
void SetFallbackRadix(std::unique_ptr<THorBasis>& variable, int kind, const char* reader) {
  LogMsg(2, std::string(reader) + " : Horoskopart " + std::to_string(kind) +
                " unbekannt, Ersatzdaten statt des Datensatzes");
  TARec fallback;
  DefaultChartRecord(fallback);
  // The kind comes from the default record, not from the failed request; if this creation fails
  // too, the variable stays empty and no further fallback is tried.
  CreateHoroscope(variable, ArecGetInt16(fallback, kArecKind));
  if (variable) variable->InitFromArec(fallback);
}

}  // namespace

std::unique_ptr<THorBasis> MakeHoroscope(int kind) {
  const TKindCreator creator = CreatorOf(kind);
  if (creator == nullptr) return nullptr;
  std::unique_ptr<THorBasis> horoscope = creator(kind);
  // Table and creator choose by the number separately, so the object is checked: 33 must come back
  // as kind 33. A null from the creator skips the check and is returned.
  if (horoscope && horoscope->GetKind() != ExpectedKind(kind)) {
    LogMsg(2, "CreateHoroscope : Horoskopart " + std::to_string(kind) + " ergab ein Objekt der Art " +
                  std::to_string(horoscope->GetKind()) + ", verworfen");
    horoscope->SetStored(1);
    return nullptr;
  }
  return horoscope;
}

void InstallHoroscopeKinds() { SetHoroscopeFactory(&MakeHoroscope); }

void CreateHoroscope(std::unique_ptr<THorBasis>& variable, int kind) {
  FreeOwnedHoroscope(variable);
  variable = MakeHoroscope(kind);
}

void RecreateHoroscope(std::unique_ptr<THorBasis0>& variable, int kind) {
  FreeVariable(variable);
  std::unique_ptr<THorBasis> created = MakeHoroscope(kind);
  variable = std::move(created);
}

// False does not mean an empty variable: it can hold the default chart instead of the record's
// data, so callers must test the result.
bool SetHorFromArec(std::unique_ptr<THorBasis>& variable, const TARec& rec) {
  const int kind = ArecGetInt16(rec, kArecKind);
  CreateHoroscope(variable, kind);
  if (!variable) {
    SetFallbackRadix(variable, kind, "SetHorFromArec");
    return false;
  }
  variable->InitFromArec(rec);
  return true;
}

bool SetHorFromAaf(std::unique_ptr<THorBasis>& variable, TChunkHead& head) {
  const int kind = head.GetHorKind();
  CreateHoroscope(variable, kind);
  if (!variable) {
    SetFallbackRadix(variable, kind, "SetHorFromAaf");
    return false;
  }
  variable->InitFromAaf(head);
  return true;
}
