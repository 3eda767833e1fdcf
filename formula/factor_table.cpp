#include "formula/factor_table.h"

#include "formula/formula_state.h"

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
