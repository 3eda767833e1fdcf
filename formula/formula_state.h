#pragma once
// State of the formula language that belongs to the program, not to one
// formula object: the main factor table, the formula error flag that
// formulas read and clear as "ERROR", and the no-recompilation flag that
// "NORECOMPILE" sets for the text compiler.

#include <memory>

#include "formula/factor_table.h"

class CFormel;

struct TFormelGlobals {
  // The main factor table; none until a formula builds or loads one, and
  // the formula object it belongs to. An object evaluates only on a table
  // of its own; its destructor frees it.
  std::unique_ptr<TFactorTable> MainFactors;
  const CFormel* MainFactorsOwner = nullptr;
  // The event factor table of an event block of an interpretation text, and
  // the mapping of a called text's factors; loaded by the text evaluator.
  std::unique_ptr<TFactorTable> EventFactors;
  const CFormel* EventFactorsOwner = nullptr;
  std::unique_ptr<TFactorMapping> Mapping;
  // Event mode: factor numbers above 16384 read the event table. Mapping
  // mode (with event mode): numbers are translated through the mapping.
  bool EventMode = false;
  bool MappingMode = false;
  bool ErrorFlag = false;
  bool NoRecompile = false;
};

TFormelGlobals& FormelGlobals();
