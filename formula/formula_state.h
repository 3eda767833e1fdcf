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
  bool ErrorFlag = false;
  bool NoRecompile = false;
};

TFormelGlobals& FormelGlobals();
