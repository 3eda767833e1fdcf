#pragma once
// The formula language as the file search uses it: compile a condition,
// test a horoscope with it, check a typed formula and read a typed point.
// The formula layer installs its implementation at start; until then the
// stand-in refuses every formula, so that a formula search ends as after a
// compile error.

#include <memory>
#include <string>

class THorBasis;

class ISearchFormula {
public:
  virtual ~ISearchFormula() = default;
  // Compiles the condition; false (after the formula service's own report)
  // when it does not compile.
  virtual bool Compile(const std::string& /*formula*/) { return false; }
  // The compiled condition for the horoscope.
  virtual bool Matches(THorBasis& /*horoscope*/) { return false; }
  // 0 when the condition compiles, else the position of the error (1-based)
  // and the message that names the formula, the position and the reason.
  virtual int Check(const std::string& /*formula*/, std::string& /*message*/) { return 1; }
  // The display text of a typed single point; false when the text is no
  // single point.
  virtual bool PointDisplay(const std::string& /*text*/, std::string& /*display*/) { return false; }
};

ISearchFormula& SearchFormula();
// The caller keeps ownership; nullptr puts the stand-in back.
void SetSearchFormula(ISearchFormula* formula);
