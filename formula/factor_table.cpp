#include "formula/factor_table.h"

#include <cmath>
#include <map>
#include <tuple>

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/kind_factory.h"
#include "calc/points.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "formula/formel.h"
#include "formula/formula_evaluator_support.h"
#include "formula/formula_state.h"
#include "formula/text_file_records.h"

void TFactorTable::Reset(int count)
{
  Entries_.assign(static_cast<size_t>(count < 0 ? 0 : count), TFactorEntry{});
}

TFactorEntry* TFactorTable::Entry(int n)
{
  if (n < 1 || n > Count()) return nullptr;
  return &Entries_[static_cast<size_t>(n - 1)];
}

bool TFactorTable::BuildFromReferences(std::string_view references)
{
  if (references.size() % 5 != 0) return false;
  Reset(static_cast<int>(references.size() / 5));
  for (size_t i = 0; i < Entries_.size(); ++i)
    for (size_t b = 0; b < 3; ++b)
      Entries_[i].Code[b] = static_cast<uint8_t>(references[i * 5 + 2 + b]);
  return true;
}

TFormelGlobals& FormelGlobals()
{
  static TFormelGlobals globals;
  return globals;
}

namespace {

// The suffix ".laenge" names the longitude with a coordinate number of its
// own, which the points know as their coordinate 0.
constexpr uint8_t kCoordinateLaenge = 22;

// Only a body the ephemeris gives is missing when the horoscope has it not
// available: a point of the place, of the clock, of a formula or of a link
// that the chart cannot compute reads as the chart has it.
bool LeftOutByTheEphemeris(CPlanBasis& point)
{
  const uint32_t flags = point.Flags();
  return (flags & pfEphemeris) != 0 && (flags & (pfNeedsPlace | pfCurrentTime)) == 0 && point.Owner() != nullptr &&
         !point.IsAvailable();
}

double ComputeFactor(THorBasis0* horoscope, const TFactorEntry& e)
{
  if (e.IsCusp()) {
    // Cusps 1, 4, 7 and 10 are the axes, which stand wherever the system
    // has no cusps.
    bool undefined = false;
    const double value = THorBasis0::GetCuspInSystem(horoscope, e.PointCode(), e.Selector(), &undefined);
    return undefined && e.PointCode() % 3 != 1 ? kFactorMissing : value;
  }
  const uint8_t coordinate = e.Selector() == kCoordinateLaenge ? 0 : e.Selector();
  auto* full = dynamic_cast<THorBasis*>(horoscope);
  if (full == nullptr) return horoscope->GetPointValue(e.PointCode(), coordinate);
  // A point a data-file record could not hold stands there as 0 in every
  // value: it is computed again, and found missing again. Only the point
  // read is looked at; the points a record holds cost nothing.
  if (CPlanBasis* point = full->PointOfCode(e.PointCode())) full->RecomputeIfLeftOutByTheRecord(*point);
  double value = 0;
  try {
    value = full->GetPointValue(e.PointCode(), coordinate);
  } catch (const EEphemerisError&) {
    // One point beyond the ephemeris stops the whole pass: the others are
    // computed on their own, and those that cannot be stay missing.
    for (const int p : full->ComputeForRecord())
      if (CPlanBasis* point = full->PointAt(p)) point->ChangeFlags(pfAvailabilityTested, pfAvailable | pfDirty);
    value = full->GetPointValue(e.PointCode(), coordinate);
  }
  CPlanBasis* point = full->PointOfCode(e.PointCode());
  return point != nullptr && LeftOutByTheEphemeris(*point) ? kFactorUncomputable : value;
}

// The horoscope kind of a derived kind (1 to 12) and the mode value its
// variant gives (0: the kind has none).
struct TDerivedKind {
  int Kind;
  int (*Mode)(int variant);
};

int ModeOneOrTwo(int variant) { return variant == 1 ? 1 : 2; }
int ModeVariant(int variant) { return variant >= 2 && variant <= 6 ? variant : 1; }

constexpr TDerivedKind kDerivedKinds[13] = {
    {0, nullptr},          {hkTransit, nullptr},        {hkSekundaer, nullptr},      {hkPrimaerKuehr, ModeOneOrTwo},
    {hkTertiaer, ModeVariant}, {hkSonnenbogen, ModeOneOrTwo}, {hkMondbogen, ModeOneOrTwo}, {hkMulti, ModeVariant},
    {33, ModeOneOrTwo},    {34, ModeOneOrTwo},          {35, ModeOneOrTwo},          {36, ModeOneOrTwo},
    {hkSolar, nullptr}};

constexpr size_t kMaxDerived = 254;

}  // namespace

// ------------------------------------------------------- main table

void CFormel::BuildMainFactorTable()
{
  std::unique_ptr<TFactorTable>& table = FormelGlobals().MainFactors;
  if (!table) table = std::make_unique<TFactorTable>();
  FormelGlobals().MainFactorsOwner = this;
  if (!table->BuildFromReferences(References_)) FormelPlainError();
  // A formula of its own reads the four base horoscopes only.
  for (const TFactorEntry& e : table->Entries())
    if (e.Code[2] != 0) FormelNumberedError(14);
}

bool CFormel::ComputeFactorTable()
{
  TFactorTable* table = FormelGlobals().MainFactors.get();
  if (table == nullptr) return false;
  TFormelBusy busy(*this);
  std::vector<TFactorEntry>& entries = table->Entries();
  for (TFactorEntry& e : entries) e.Value = kFactorPending;
  for (int i = 0; i < 4; ++i) {
    for (TFactorEntry& e : entries) {
      if (e.Value <= kFactorNotComputed || e.Horoscope() != i || e.Code[2] != 0) continue;
      e.Value = ComputeFactor(NeedHoroscope(i), e);
    }
  }
  CommonFactorPass(*table);
  return true;
}

bool CFormel::ComputeEventFactorTable()
{
  TFactorTable* table = FormelGlobals().EventFactors.get();
  if (table == nullptr) return false;
  TFormelBusy busy(*this);
  for (TFactorEntry& e : table->Entries()) e.Value = kFactorPending;
  CommonFactorPass(*table);
  return true;
}

void CFormel::CommonFactorPass(TFactorTable& table)
{
  for (auto& derived : Derived_) {
    derived->SetTime(FormelClock());
    derived->SetStored(1);
  }
  std::vector<TFactorEntry>& entries = table.Entries();
  for (const TFactorEntry& e : entries) {
    if (e.Slot == kFactorSlotNone) {
      BuildDerivedList();
      break;
    }
  }
  if (THorBasis0* main = Horoscopes_[0]) {
    auto* full = dynamic_cast<THorBasis*>(main);
    for (int position = 1; position < 40; ++position) {
      // A point the horoscope has not made yet is made from the point table,
      // and made dirty: its code tells, without making it, whether it
      // follows the time.
      if (full != nullptr && full->PointAt(position) == nullptr &&
          (PointCodeFlags(HoroscopeSettings().PointAtPosition(position)) & (pfCurrentTime | pfTimePoint)) == 0)
        continue;
      CPlanBasis* point = main->PlanetObject(position);
      if (point == nullptr || (point->Flags() & (pfCurrentTime | pfTimePoint)) == 0) continue;
      for (THorBasis0* h : Horoscopes_)
        if (h != nullptr)
          if (CPlanBasis* p = h->PlanetObject(position)) p->SetDirty(true);
    }
  }
  for (TFactorEntry& e : entries) {
    if (e.Value <= kFactorNotComputed) continue;
    if (e.Slot == kFactorSlotBase || e.Slot == kFactorSlotNone) e.Value = ComputeFactor(NeedHoroscope(e.Horoscope()), e);
    else if (e.Slot < Derived_.size()) e.Value = ComputeFactor(Derived_[e.Slot].get(), e);
    else FormelNumberedError(14);
  }
}

void CFormel::BuildDerivedList()
{
  for (auto& derived : Derived_) derived->SetStored(1);
  Derived_.clear();
  TFormelGlobals& g = FormelGlobals();
  TFactorTable* tables[] = {g.EventFactors.get(), g.MainFactors.get()};
  // Slots into the freed list would name horoscopes that are gone, or
  // others: every derived factor of both tables is assigned anew.
  for (TFactorTable* table : tables)
    if (table != nullptr)
      for (TFactorEntry& e : table->Entries())
        if (e.Slot < kFactorSlotBase) e.Slot = kFactorSlotNone;
  std::map<std::tuple<int, int, int, bool>, uint8_t> made;
  for (TFactorTable* table : tables) {
    if (table == nullptr) continue;
    for (TFactorEntry& e : table->Entries()) {
      if (e.Slot != kFactorSlotNone) continue;
      const int h = e.Horoscope();
      const int d = e.DerivedKind();
      if (d > 12) {
        LogMsg(2, FormatMessageArgs("Falsche Planeten-Referenz : Hor = %d, Dir = %d", {h, d}));
        FormelNumberedError(14);
      }
      if (d == 0) {
        e.Slot = kFactorSlotBase;
        continue;
      }
      const auto key = std::make_tuple(h, d, static_cast<int>(e.Variant()), e.DirectionMinus());
      if (const auto it = made.find(key); it != made.end()) {
        e.Slot = it->second;
        continue;
      }
      if (Derived_.size() >= kMaxDerived) FormelNumberedError(14);
      const TDerivedKind& kind = kDerivedKinds[d];
      std::unique_ptr<THorBasis> horoscope = MakeHoroscope(kind.Kind);
      if (!horoscope) FormelNumberedError(14);
      horoscope->TakeOverBase(*NeedHoroscope(h));
      if (auto* erg = dynamic_cast<THorErgBasis*>(horoscope.get())) {
        erg->SetDirection(e.DirectionMinus() ? -1 : 1);
        if (kind.Mode != nullptr) erg->SetKey(static_cast<uint32_t>(kind.Mode(e.Variant())));
      }
      horoscope->SetTime(FormelClock());
      horoscope->RecomputePlanets(cwEverything);
      horoscope->SetStored(1);
      Derived_.push_back(std::move(horoscope));
      e.Slot = static_cast<uint8_t>(Derived_.size() - 1);
      made.emplace(key, e.Slot);
    }
  }
}

// ----------------------------------------------------------- reading

void CFormel::ReadFactor(uint16_t reference, TFormelValue& record, bool cusp)
{
  record.Aux2 = reference;
  record.Type = cusp ? vtHouse : vtPoint;
  const TFormelGlobals& g = FormelGlobals();
  int r = reference;
  if (g.EventMode && g.MappingMode && g.Mapping && g.Mapping->Position != 0) {
    if (r > kEventFactorBase - 1) r -= kEventFactorBase;
    if (r >= 1 && r <= static_cast<int>(g.Mapping->Numbers.size()))
      r = g.Mapping->Numbers[static_cast<size_t>(r - 1)] & 0xFFFF;
  }
  TFactorTable* table = g.EventMode && r > kEventFactorBase ? g.EventFactors.get() : g.MainFactors.get();
  if (r > kEventFactorBase) r -= kEventFactorBase;
  const TFactorEntry* e = table ? table->Entry(r) : nullptr;
  if (e == nullptr) {
    record.Value = 0;
    record.Integer = 0;
    record.Horoscope = 0;
    return;
  }
  if (std::isnan(e->Value)) FormelNumberedError(kFormelErrorNoPlace);
  if (e->Value == kFactorUncomputable) FormelNumberedError(kFormelErrorNoTime);
  record.Value = e->Value;
  record.Integer = e->PointCode();
  record.Horoscope = e->Horoscope();
}

// ----------------------------------------------------------- loading

bool CFormel::LoadFactorTable(const std::string& fileName, TFactorTableKind kind, std::string_view firstBlock)
{
  if (RecordType(firstBlock) == rtMapping) return false;
  std::vector<TFactorCode> codes;
  if (!ReadFactorChain(fileName, firstBlock, &codes, nullptr)) return false;
  TFormelGlobals& g = FormelGlobals();
  std::unique_ptr<TFactorTable>& table = kind == TFactorTableKind::Main ? g.MainFactors : g.EventFactors;
  if (!table) table = std::make_unique<TFactorTable>();
  (kind == TFactorTableKind::Main ? g.MainFactorsOwner : g.EventFactorsOwner) = this;
  table->Reset(static_cast<int>(codes.size()));
  for (size_t i = 0; i < codes.size(); ++i) table->Entries()[i].Code = codes[i];
  return true;
}

bool CFormel::LoadFactorMapping(const std::string& fileName, int32_t callPosition)
{
  std::unique_ptr<TFactorMapping>& mapping = FormelGlobals().Mapping;
  if (!mapping) mapping = std::make_unique<TFactorMapping>();
  mapping->Position = 0;
  mapping->Numbers.clear();
  if (callPosition == 0) return true;
  TTextRecordReader reader;
  if (!reader.Open(fileName)) throw EInOutError("Datei " + fileName + " kann nicht geöffnet werden", 2);
  std::string call;
  std::string first;
  if (!reader.ReadAt(callPosition, 0, call) || RecordType(call) != rtDirective) return false;
  if (!reader.ReadAt(callPosition + static_cast<int64_t>(call.size()), kMappingBlockLength, first) ||
      RecordType(first) != rtMapping)
    return false;
  std::vector<int32_t> numbers;
  if (!ReadFactorChain(fileName, first, nullptr, &numbers)) return false;
  mapping->Position = callPosition;
  mapping->Numbers = std::move(numbers);
  return true;
}
