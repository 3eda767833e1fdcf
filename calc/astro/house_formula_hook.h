#pragma once

#include <string>

class CHausOwner;

// The equal houses "Equaldef" start at the value of a formula. Formulas
// belong to the formula language, which sits above the calculation layer and
// installs its evaluator here; without one the start stays where it is.
class THouseFormulaHook {
 public:
  virtual ~THouseFormulaHook() = default;
  // Evaluates the formula text for the horoscope alone. errorCode: 0 success,
  // -1 an evaluation error, any other value the position of a syntax error
  // (value 0 then). value holds the result in degrees.
  virtual void EvalFormel(const std::string& text, CHausOwner& horoscope, int& errorCode, double& value) = 0;
};

// The process-wide evaluator; none until the formula language sets one. The
// caller keeps ownership and sets nullptr before it frees the hook.
void SetHouseFormulaHook(THouseFormulaHook* hook);
THouseFormulaHook* GetHouseFormulaHook();
